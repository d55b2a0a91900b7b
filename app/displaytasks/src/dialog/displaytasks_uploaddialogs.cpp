#include "dialog/displaytasks_uploaddialogs.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_settings.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/edits/kelm_gui_wx_filebrowseedit.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/sizer.h>

namespace displaytasks {

namespace gui = kelm::gui::wx;

namespace {

DisplayTaskDialogTexts uploadTexts()
{
    DisplayTaskDialogTexts texts;
    texts.startLabel = L"Upload";
    texts.abortHeading = L"Abort Upload?";
    texts.abortText = L"An upload is currently in progress.\r\nClosing the upload window will abort it.";
    texts.abortLabel = L"Abort upload";
    texts.abortNote = L"The upload will be terminated.";
    return texts;
}

DisplayTaskDialogTexts uploadSetupTexts()
{
    DisplayTaskDialogTexts texts = uploadTexts();
    texts.windowName = L"UploadSetupDialog";
    texts.startIcon = "upload-go.png";
    texts.startHelpId = "UploadSetup/upload";
    texts.cancelHelpId = "UploadSetup/cancel";
    texts.closeOkHelpId = "UploadSetup/closeOk";
    texts.closeErrorHelpId = "UploadSetup/closeError";
    texts.displayBoxHelpId = nullptr;
    texts.geometryKey = L"UploadSetupDialog/geometry";
    return texts;
}

DisplayTaskDialogTexts uploadFirmwareTexts()
{
    DisplayTaskDialogTexts texts = uploadTexts();
    texts.startIcon = "firmware-upload.png";
    texts.startHelpId = "UploadFirmware/upload";
    texts.cancelHelpId = "UploadFirmware/cancel";
    texts.closeOkHelpId = "UploadFirmware/closeOk";
    texts.closeErrorHelpId = "UploadFirmware/closeError";
    texts.displayBoxHelpId = nullptr;
    texts.geometryKey = L"UploadFirmwareDialog/geometry";
    return texts;
}

} // namespace

// ---- Upload setup

UploadSetupOptionsPage::UploadSetupOptionsPage(wxWindow* parent, Display::DriverController& controller)
    : DisplayTaskOptionsPage(parent, controller,
                             [this] { return this->controller().createUploadSetupTask(options()); })
{
    m_optionsHeading = new gui::LabelDivider(this, kelm::translate(L"Upload Options"));
    m_uploadOriginal = new gui::CheckBox(this, kelm::translate(L"Upload original setup"));
    gui::AssignHelpId("UploadSetup/uploadOriginal", m_uploadOriginal);
    m_uploadOriginal->SetToolTip(kelm::translate(
        L"Stores the original setup in the display for later downloading.  Increases the upload time."));

    const int padding = gui::standardPadding();
    optionsSizer()->Add(m_optionsHeading, 0, wxEXPAND | wxTOP | wxBOTTOM, padding);
    optionsSizer()->Add(m_uploadOriginal, 0, wxEXPAND | wxTOP | wxBOTTOM, padding);

    m_uploadOriginal->toggled.connect(this, [this](bool) { saveOptions(); });
    m_setupConnection = controller.setupChanged.connect(this, &UploadSetupOptionsPage::updateOriginalSetupOption);
    updateOriginalSetupOption();
}

UploadSetupOptionsPage::~UploadSetupOptionsPage()
{
    saveOptions();
    m_setupConnection.disconnect();
}

Display::UploadSetupOptions UploadSetupOptionsPage::options() const
{
    Display::UploadSetupOptions options;
    options.uploadOriginalSetup = controller().canUploadOriginalSetup() && m_uploadOriginal->GetValue();
    options.checkFirmware = true;
    return options;
}

void UploadSetupOptionsPage::updateOriginalSetupOption()
{
    const bool possible = controller().canUploadOriginalSetup();
    m_uploadOriginal->Enable(possible);
    if (!possible)
        m_uploadOriginal->SetValue(false);
    loadOptions();
}

void UploadSetupOptionsPage::loadOptions()
{
    kelm::ISettings* const settings = kelm::applicationSettings();
    if (settings == nullptr || !controller().canUploadOriginalSetup())
        return;
    m_uploadOriginal->SetValue(settings->value(UploadOriginalKey, kelm::Variant(false)).toBool());
}

void UploadSetupOptionsPage::saveOptions()
{
    kelm::ISettings* const settings = kelm::applicationSettings();
    if (settings == nullptr || !controller().canUploadOriginalSetup())
        return;
    settings->setValue(UploadOriginalKey, kelm::Variant(m_uploadOriginal->GetValue()));
}

UploadSetupDialog::UploadSetupDialog(wxWindow* parent, Display::DriverController& controller)
    : DisplayTaskDialog(parent, kelm::translate(L"Upload Setup"), uploadSetupTexts(), [&controller](wxWindow* pageParent) {
          return new UploadSetupOptionsPage(pageParent, controller);
      })
{
}

UploadSetupOptionsPage* UploadSetupDialog::uploadOptions() const
{
    return static_cast<UploadSetupOptionsPage*>(optionsPage());
}

// ---- Upload firmware

UploadFirmwareOptionsPage::UploadFirmwareOptionsPage(wxWindow* parent, Display::DriverController& controller)
    : DisplayTaskOptionsPage(parent, controller,
                             [this] { return this->controller().createUploadFirmwareTask(firmwarePath()); })
{
    m_optionsHeading = new gui::LabelDivider(this, kelm::translate(L"Upload Options"));
    m_label = new gui::Label(this, kelm::translate(L"Firmware Filename"));
    m_fileEdit = new gui::FileBrowseEdit(this, L"...");
    m_fileEdit->options.wildcard = kelm::translate(L"Firmware Files (*.bin)|*.bin|All Files (*.*)|*");
    m_fileEdit->options.extension = L"bin";
    m_fileEdit->options.title = kelm::translate(L"Select Firmware Binary");
    m_fileEdit->options.directory = Display::DriverController::firmwareFolder();
    gui::AssignHelpId("UploadFirmware/filenameLabel", m_label);
    gui::AssignHelpId("UploadFirmware/filenamePicker", m_fileEdit);

    const int padding = gui::standardPadding();
    auto* const row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, padding);
    row->Add(m_fileEdit, 1, wxALIGN_CENTER_VERTICAL);
    optionsSizer()->Add(m_optionsHeading, 0, wxEXPAND | wxTOP | wxBOTTOM, padding);
    optionsSizer()->Add(row, 0, wxEXPAND | wxTOP | wxBOTTOM, padding);

    loadOptions();
}

UploadFirmwareOptionsPage::~UploadFirmwareOptionsPage()
{
    saveOptions();
}

bool UploadFirmwareOptionsPage::isValid() const
{
    const kelm::String path = firmwarePath();
    return !path.empty() && kelm::PathExists(path);
}

kelm::String UploadFirmwareOptionsPage::firmwarePath() const
{
    return m_fileEdit->path();
}

std::shared_ptr<Display::Task> UploadFirmwareOptionsPage::createTask()
{
    if (!isValid()) {
        gui::msgbox::showErrorBox(firmwarePath().empty() ? kelm::translate(L"No firmware file selected")
                                                 : kelm::translate(L"Selected firmware file does not exist"),
                          this);
        return nullptr;
    }
    return DisplayTaskOptionsPage::createTask();
}

void UploadFirmwareOptionsPage::loadOptions()
{
    kelm::ISettings* const settings = kelm::applicationSettings();
    if (settings == nullptr)
        return;
    const kelm::String path = settings->value(FilenameKey, kelm::Variant(kelm::String())).toString();
    m_fileEdit->setPath(path);
    if (!path.empty()) {
        const kelm::String folder = kelm::ParentFolder(path);
        if (!folder.empty())
            m_fileEdit->options.directory = folder;
    }
}

void UploadFirmwareOptionsPage::saveOptions()
{
    if (kelm::ISettings* const settings = kelm::applicationSettings())
        settings->setValue(FilenameKey, kelm::Variant(firmwarePath()));
}

UploadFirmwareDialog::UploadFirmwareDialog(wxWindow* parent, Display::DriverController& controller)
    : DisplayTaskDialog(parent, kelm::translate(L"Upload Firmware"), uploadFirmwareTexts(),
                        [&controller](wxWindow* pageParent) { return new UploadFirmwareOptionsPage(pageParent, controller); })
{
}

UploadFirmwareOptionsPage* UploadFirmwareDialog::firmwareOptions() const
{
    return static_cast<UploadFirmwareOptionsPage*>(optionsPage());
}

} // namespace displaytasks
