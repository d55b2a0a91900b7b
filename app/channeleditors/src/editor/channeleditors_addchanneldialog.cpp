/*
 * Adds a channel to a setup, shows an editor for it in a modal dialog, and leaves either one undo
 * step or none of the dialog's edits. The constructor notes the undo position before it adds the
 * channel, and that number then sets how far undo may go, where accept starts combining and where
 * reject rolls back to. The editor comes from a replaceable factory, which has to be installed
 * before a dialog is built. exec receives the accepted channel through a signal.
 */
#include "editor/channeleditors_addchanneldialog.h"

#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_setup.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undohandler.h"

#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

namespace {

// A local static is built on first use, so a library can install its factory even during its own
// static initialisation. It starts empty, which the constructor treats as an unsupported type.
AddChannelEditorFactory& editorFactory()
{
    static AddChannelEditorFactory factory;
    return factory;
}

// The application's action's label, help and icon, else the given label with its shortcut.
void setUpLike(gui::Action& action, wxWindow* window, const gui::Action* like, const wchar_t* fallback)
{
    if (like != nullptr)
        gui::setupAction(action, window, like->label, like->help, like->icon);
    else
        gui::setupAction(action, window, kelm::translate(fallback), kelm::String(), kelm::gui::wx::Icon());
}

} // namespace

AddChannelEditorFactory setAddChannelEditorFactory(AddChannelEditorFactory factory)
{
    return std::exchange(editorFactory(), std::move(factory));
}

kelm::GuardedPtr<Channel> AddChannelDialog::exec(wxWindow* parent, const std::shared_ptr<Setup>& setup, int type)
{
    // Declared before the dialog, so that it outlives the handler that captures it by reference.
    // It stays empty unless accepted fires.
    kelm::GuardedPtr<Channel> result;
    // Modal and gone when the call ends: the editor is unbound before the caller goes on.
    AddChannelDialog dialog(parent, setup, type);
    dialog.accepted.connect(&dialog, [&result, &dialog] { result = dialog.channel(); });
    gui::presentModal(dialog);
    return result;
}

AddChannelDialog::AddChannelDialog(wxWindow* parent, const std::shared_ptr<Setup>& setup, int type)
    : Dialog(parent, kelm::translate(L"Add Channel"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER), m_setup(setup)
{
    // Refused before anything is made, so that a refusal leaves the setup as it was.
    const AddChannelEditorFactory factory = editorFactory();
    if ((type != LogicType && type != NotificationType) || !factory)
        throw kelm::Exception(kelm::translate(L"Channel type not supported"));
    auto* model = dynamic_cast<SetupModel*>(m_setup.get());
    UnifiedChannelModel* channels = model != nullptr ? model->unifiedChannelModel() : nullptr;
    if (channels == nullptr)
        throw kelm::Exception(kelm::translate(L"Could not create channel"));

    // Taken before the creation step, so it names the setup without the channel. If it is 5, the
    // creation makes it 6 and the first edit 7.
    m_openingPosition = m_setup->undoPosition();
    {
        // The creation is the first step of the dialog: undo inside it stops after this one.
        const kelm::SetupUndoScope step(*m_setup, kelm::translate(L"Add Channel"));
        m_channel = kelm::GuardedPtr<Channel>(channels->addChannel(type).get());
    }
    if (!m_channel)
        throw kelm::Exception(kelm::translate(L"Could not create channel"));

    // The destructor does not run for an object whose constructor throws, so the new channel has
    // to be rolled back here.
    try {
        m_editor = factory(this, m_channel);
    } catch (...) {
        m_setup->rollbackUndo(m_openingPosition);
        throw;
    }
    auto* divider = new gui::LabelDivider(this, kelm::String());
    auto* ok = gui::createOkButton(this);
    auto* cancel = gui::createCancelButton(this);
    const int s = gui::standardPadding();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok);
    buttons->AddSpacer(s);
    buttons->Add(cancel);
    auto* column = new wxBoxSizer(wxVERTICAL);
    if (m_editor.window != nullptr)
        column->Add(m_editor.window, 1, wxEXPAND | wxALL, s);
    column->Add(divider, 0, wxEXPAND | wxLEFT | wxRIGHT, s);
    column->Add(buttons, 0, wxEXPAND | wxALL, s);
    SetSizerAndFit(column);
    Centre();

    const actions::ActionRegistry* registry = actions::ActionRegistry::current();
    setUpLike(m_undo, this, registry != nullptr ? &registry->undo : nullptr, L"&Undo\tCtrl+Z");
    setUpLike(m_redo, this, registry != nullptr ? &registry->redo : nullptr, L"&Redo\tCtrl+Y");
    m_undo.triggered.connect(this, [this](bool, gui::ActionEventArgs& args) {
        onUndo();
        args.handled = true;
    });
    m_redo.triggered.connect(this, [this](bool, gui::ActionEventArgs& args) {
        onRedo();
        args.handled = true;
    });
    gui::ActionHandler::instance().addHandler(this);
}

AddChannelDialog::~AddChannelDialog()
{
    // Both steps run before the base class destroys the child windows, so the editor's window
    // still exists while it is unbound.
    gui::ActionHandler::instance().removeHandler(this);
    if (m_editor.unbind)
        m_editor.unbind();
}

// With an opening position of 5, undo at 7 takes back the first edit, but at 6, where only the
// channel has been made, it does nothing.
void AddChannelDialog::onUndo()
{
    if (m_setup->undoHandler() != nullptr && m_setup->undoPosition() > m_openingPosition + 1)
        m_setup->undoHandler()->undo();
}

void AddChannelDialog::onRedo()
{
    if (kelm::UndoHandler* handler = m_setup->undoHandler())
        handler->redo();
}

// The name is read only now, so the step carries the name given in the dialog and not the one at
// creation.
void AddChannelDialog::accept()
{
    const kelm::String name = m_channel ? m_channel->name() : kelm::String();
    m_setup->combineUndo(m_openingPosition, kelm::String(kelm::translate(L"Add Channel %0").arg(name)));
    endDialog(okId());
}

void AddChannelDialog::reject()
{
    m_setup->rollbackUndo(m_openingPosition);
    endDialog(cancelId());
}
