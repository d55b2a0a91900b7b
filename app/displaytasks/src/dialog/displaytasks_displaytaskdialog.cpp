/*
 * Runs one display task from a single dialog: the options page picks the display and makes the
 * task, and the progress page follows it. The finished signal then brings the final state back
 * through onTaskFinished to taskEnded. A non-null m_task means that a task is under way, and the
 * cancel button and onClose decide by it whether to cancel or to close. The page shown is the
 * other piece of state: starting and enabling the start button work only while the options page is
 * current.
 */
#include "dialog/displaytasks_displaytaskdialog.h"

#include "devicelist/displaytasks_devicelistui.h"
#include "progress/displaytasks_taskprogresspage.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/sizer.h>

namespace displaytasks {

namespace gui = kelm::gui::wx;

// The list has the sizer's only stretch factor, so it takes the extra height when the dialog
// grows. m_optionsSizer stays empty here; a derived page fills it after this constructor has run.
DisplayTaskOptionsPage::DisplayTaskOptionsPage(wxWindow* parent, Display::DriverController& controller,
                                               TaskFactory factory)
    : Panel(parent), m_controller(&controller), m_factory(std::move(factory))
{
    m_heading = new gui::LabelDivider(this, kelm::translate(L"Display Selection"));
    m_deviceList = new DeviceListUI(this, controller.deviceModel());
    m_closing = new gui::LabelDivider(this, kelm::String());

    const int padding = gui::standardPadding();
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_heading, 0, wxEXPAND | wxALL, padding);
    sizer->Add(m_deviceList, 1, wxEXPAND | wxLEFT | wxRIGHT, padding);
    m_optionsSizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_optionsSizer, 0, wxEXPAND | wxLEFT | wxRIGHT, padding);
    sizer->Add(m_closing, 0, wxEXPAND | wxALL, padding);
    SetSizer(sizer);
}

DisplayTaskOptionsPage::~DisplayTaskOptionsPage() = default;

std::shared_ptr<Display::Task> DisplayTaskOptionsPage::createTask()
{
    // Without a selection the controller keeps its current device. The device is set before the
    // factory runs because the factories of this family name no display when they ask the
    // controller for a task.
    Display::DriverFactoryPtr device = m_deviceList->selectedDevice();
    if (!device)
        return nullptr;
    m_controller->setCurrentDevice(std::move(device));
    return m_factory ? m_factory() : nullptr;
}

bool DisplayTaskOptionsPage::hasSelection() const
{
    return m_deviceList->hasSelection();
}

// The lambda may capture the parameters by reference and move factory out because the delegated
// constructor calls makePage once, before it returns. The page then owns the factory.
DisplayTaskDialog::DisplayTaskDialog(wxWindow* parent, const kelm::String& title,
                                     Display::DriverController& controller, TaskFactory factory)
    : DisplayTaskDialog(parent, title, DisplayTaskDialogTexts{},
                        [&controller, &factory](wxWindow* pageParent) {
                            return new DisplayTaskOptionsPage(pageParent, controller, std::move(factory));
                        })
{
}

// The base class is initialised before m_texts, so texts.windowName is read before texts is moved
// from. The body must use m_texts. The windows made here are held as raw pointers, since wxWidgets
// deletes children with their parent.
DisplayTaskDialog::DisplayTaskDialog(wxWindow* parent, const kelm::String& title, DisplayTaskDialogTexts texts,
                                     const PageMaker& makePage)
    : Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, texts.windowName), m_texts(std::move(texts))
{
    m_pages = new gui::PageContainer(this);
    m_optionsPage = makePage(m_pages);
    m_progressPage = new TaskProgressPage(m_pages);
    m_pages->addPage(m_optionsPage);
    m_pages->addPage(m_progressPage);

    m_startButton = new gui::Button(this, gui::findIcon(m_texts.startIcon), kelm::translate(m_texts.startLabel));
    m_startButton->Disable();
    m_cancelButton = gui::createCancelButton(this);

    const int padding = gui::standardPadding();
    auto* const buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    buttons->Add(m_startButton, 0, wxRIGHT, padding);
    buttons->Add(m_cancelButton, 0);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pages, 1, wxEXPAND);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, padding);
    SetSizer(sizer);

    m_optionsPage->deviceList()->selectionChanged.connect(this, &DisplayTaskDialog::updateStartButton);
    m_optionsPage->deviceList()->activated.connect(this, &DisplayTaskDialog::onStart);
    m_startButton->clicked.connect(this, &DisplayTaskDialog::onStart);
    m_cancelButton->clicked.connect(this, &DisplayTaskDialog::onCancel);

    SetSize(gui::dpiScaleSize(this, wxSize(Width, Height)));
    if (parent != nullptr)
        CentreOnParent(wxBOTH);
    else
        Centre(wxBOTH);

    gui::AssignHelpId(m_texts.startHelpId, m_startButton);
    gui::AssignHelpId(m_texts.cancelHelpId, m_cancelButton);
    if (m_texts.displayBoxHelpId != nullptr)
        gui::AssignHelpId(m_texts.displayBoxHelpId, m_optionsPage->heading());

    // Loaded after the default size and the centring, so that a stored geometry replaces both.
    kelm::SettingsProperties settings;
    settings.add(geometrySetting(m_texts.geometryKey));
    settings.loadFromApp();

    // Sets the button for a selection the list may already have had before its signal was
    // connected.
    updateStartButton();
}

// The geometry is saved under the key the constructor loads. The connection is cut before the task
// is released, so a task that others still hold cannot call into a dialog that is gone.
DisplayTaskDialog::~DisplayTaskDialog()
{
    kelm::SettingsProperties settings;
    settings.add(geometrySetting(m_texts.geometryKey));
    settings.saveToApp();
    m_finishedConnection.disconnect();
    m_task.reset();
}

void DisplayTaskDialog::updateStartButton()
{
    // A change of selection after the start must not enable the button again.
    if (m_pages->currentPage() != m_optionsPage)
        return;
    m_startButton->Enable(m_optionsPage->hasSelection());
}

void DisplayTaskDialog::onStart()
{
    // A second activation of the list while the task runs starts nothing.
    if (m_pages->currentPage() != m_optionsPage)
        return;
    m_finishedConnection.disconnect();
    // A null task leaves the options page current and the button enabled, so the user can try
    // again; closing then asks nothing.
    m_task = m_optionsPage->createTask();
    if (!m_task)
        return;
    // Before the page's own handler, so that the result icon counts the lines written so far.
    m_finishedConnection = m_task->finished.connect(this, &DisplayTaskDialog::onTaskFinished);
    m_startButton->Disable();
    m_progressPage->setDisplayTask(m_task);
    m_pages->setCurrentPage(m_progressPage);
    // Started last: the handler, the page and the disabled button are in place even if the task
    // ends at once.
    m_task->start();
}

void DisplayTaskDialog::onCancel()
{
    // Cancelling leaves the dialog open until the task reports its end. By then m_task is null, so
    // the next click on the same button closes.
    if (m_task)
        m_task->cancel();
    else
        Close(false);
}

void DisplayTaskDialog::onTaskFinished()
{
    if (!m_task)
        return;
    // The state is read before the task is let go, and the task is let go before taskEnded, so
    // that an override can call Close without meeting the abort prompt.
    const int state = m_task->state().load();
    m_finishedConnection.disconnect();
    m_task.reset();
    taskEnded(state);
}

// Every final state other than Succeeded, a cancelled task included, ends with the error icon.
void DisplayTaskDialog::taskEnded(int state)
{
    showResult(state == Job::Succeeded);
}

void DisplayTaskDialog::showResult(bool succeeded)
{
    if (succeeded) {
        m_cancelButton->setIcon(m_progressPage->resultIcon());
        gui::AssignHelpId(m_texts.closeOkHelpId, m_cancelButton);
    } else {
        m_cancelButton->setIcon(gui::findIcon("error.png"));
        gui::AssignHelpId(m_texts.closeErrorHelpId, m_cancelButton);
    }
}

// The texts are kept untranslated and are translated here. onClose goes on only for AbortId; any
// other answer leaves the task running.
gui::TaskDialog::Config DisplayTaskDialog::abortPromptConfig(const kelm::String& caption,
                                                             const DisplayTaskDialogTexts& texts)
{
    gui::TaskDialog::Config config;
    config.title = caption;
    config.mainInstruction = kelm::translate(texts.abortHeading);
    config.content = kelm::translate(texts.abortText);
    config.icon = gui::FindPng("warning.48x48.png");
    gui::TaskDialog::Button abort;
    abort.id = AbortId;
    abort.label = kelm::translate(texts.abortLabel);
    abort.icon = gui::findIcon("cross.png");
    abort.note = kelm::translate(texts.abortNote);
    config.commandLinks.push_back(abort);
    gui::TaskDialog::Button cancel;
    cancel.id = CancelId;
    cancel.label = kelm::translate(L"Cancel");
    config.commandLinks.push_back(cancel);
    return config;
}

bool DisplayTaskDialog::onEscape()
{
    Close();
    return true;
}

void DisplayTaskDialog::onClose(wxCloseEvent& event)
{
    if (!m_task) {
        Dialog::onClose(event);
        return;
    }
    // A close that cannot be refused (the program ends) asks nothing: the task goes.
    if (!event.CanVeto()) {
        m_task->cancel();
        Dialog::onClose(event);
        return;
    }
    // Vetoed before the prompt opens, so confirming the abort cancels the task but keeps the
    // window, which then shows the result.
    event.Veto();
    gui::TaskDialog prompt(this, abortPromptConfig(GetTitle(), m_texts));
    if (gui::presentModal(prompt) != AbortId)
        return;
    // The task may have ended while the prompt was open: nothing is left to abort then.
    if (m_task)
        m_task->cancel();
    else
        Close(false);
}

} // namespace displaytasks
