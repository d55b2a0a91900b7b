/*
 * Binds one channel to a name row and to whichever of two pages suits its kind. What shows is
 * decided in refresh(), which runs at the end of construction, after setChannel() and when the
 * setup reports a change; it asks the rules for a view and gives the channel to the chosen page,
 * the other getting an empty pointer. The channel is held by a guarded pointer and may be gone at
 * a later call. m_updating marks the editor's own writes to its controls, so that they do not
 * count as renames.
 */
#include "editor/logic_logiceditor.h"

#include "editor/logic_editorrules.h"
#include "editor/logic_logiceditorpagechannel.h"
#include "editor/logic_logiceditorpagenotification.h"

#include "editor/channeleditors_sensorclipboard.h"
#include "helpids_tables.h"
#include "registry/actions_registry.h"

#include "channels/setup_channel.h"
#include "document/setup_setup.h"
#include "logic/setup_logicsensorsteps.h"

#include "core/kelm_scopedflag.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"

#include <wx/sizer.h>
#include <wx/toplevel.h>

namespace gui = kelm::gui::wx;

LogicEditor::LogicEditor(wxWindow* parent) : Panel(parent, 0)
{
    m_namePanel = new gui::Panel(this, 0);
    m_nameLabel = new gui::Label(m_namePanel, kelm::translate(L"Channel Name"));
    m_nameEdit = new gui::TextEdit(m_namePanel, kelm::String());
    // Measured from a text, so the least width follows the font; -1 leaves the height to the
    // control.
    m_nameEdit->SetMinSize(wxSize(GetTextExtent(L"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA").GetWidth() + 8, -1));
    m_noChannelLabel = new gui::Label(m_namePanel, kelm::translate(L"No Channel Selected"));
    wxFont bold = m_noChannelLabel->GetFont();
    bold.SetNumericWeight(700);
    m_noChannelLabel->SetFont(bold);

    m_pages = new gui::PageContainer(this);
    m_channelPage = new LogicEditorPageChannel(m_pages);
    m_notificationPage = new LogicEditorPageNotification(m_pages);
    m_pages->addPage(m_channelPage);
    m_pages->addPage(m_notificationPage);
    // Lets refresh() and the destructor treat both pages alike.
    m_pageList = {{0, m_channelPage}, {1, m_notificationPage}};

    const int padding = gui::standardPadding();
    auto* nameGrid = new wxFlexGridSizer(2, padding, padding);
    nameGrid->AddGrowableCol(1);
    nameGrid->Add(m_nameLabel, 0, wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL);
    nameGrid->Add(m_nameEdit, 1, wxEXPAND);
    nameGrid->Add(m_noChannelLabel, 0, wxALIGN_CENTRE_VERTICAL);
    m_namePanel->SetSizer(nameGrid);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_namePanel, 0, wxEXPAND | wxALL, padding);
    sizer->Add(m_pages, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, padding);
    SetSizer(sizer);

    const auto& ids = app::helpIds().LogicEditor;
    gui::AssignHelpId(*ids.channelNameLabel, m_nameLabel);
    gui::AssignHelpId(*ids.channelName, m_nameEdit);
    gui::AssignHelpId(*ids.noChannelSelectedLabel, m_noChannelLabel);

    m_nameEdit->valueChanged.connect(this, &LogicEditor::onNameCommitted);
    Bind(wxEVT_CONTEXT_MENU, &LogicEditor::onContextMenu, this);
    // Comes last, as it uses the controls, the pages and the page list.
    refresh();
}

LogicEditor::~LogicEditor()
{
    // Otherwise the setup would go on calling an editor that no longer exists.
    if (m_setup)
        m_setup->removeUpdateListener(this);
    // The edit is a child window and outlives this body, so it must stop calling here first. The
    // pages then let go of the channel while the setup is still held.
    m_nameEdit->valueChanged.disconnectReceiver(this);
    for (const auto& entry : m_pageList)
        entry.second->setChannel(kelm::GuardedPtr<Channel>());
    m_channel = kelm::GuardedPtr<Channel>();
    m_setup.reset();
}

void LogicEditor::setChannel(const kelm::GuardedPtr<Channel>& channel)
{
    m_channel = channel;
    // The first live channel brings its setup along. One already set is kept, whatever setup a
    // later channel belongs to.
    if (Channel* live = m_channel.get(); live != nullptr && !m_setup && live->setup() != nullptr)
        setSetup(live->setup()->shared_from_this());
    refresh();
}

void LogicEditor::setSetup(std::shared_ptr<Setup> setup)
{
    // Returning early keeps the listener from being added twice for one setup. The caller
    // refreshes; this method does not.
    if (setup == m_setup)
        return;
    if (m_setup)
        m_setup->removeUpdateListener(this);
    m_setup = std::move(setup);
    if (m_setup)
        m_setup->addUpdateListener(this);
}

void LogicEditor::setLedSetup(LEDSetup* ledSetup)
{
    m_channelPage->setLedSetup(ledSetup);
}

bool LogicEditor::canEditChannel() const
{
    return logic::editorView(m_channel.get()).nameEnabled;
}

void LogicEditor::refresh()
{
    // Covers the whole method, so a commit set off by showing, hiding or filling controls renames
    // nothing.
    const kelm::ScopedFlag updating(m_updating);
    const logic::EditorView view = logic::editorView(m_channel.get());

    bool changed = false;
    // Touches only windows whose state differs, so a refresh that shows the same things causes no
    // new layout.
    const auto show = [&changed](wxWindow* window, bool shown) {
        if (window->IsShown() != shown) {
            window->Show(shown);
            changed = true;
        }
    };
    show(m_noChannelLabel, !view.alive);
    show(m_nameLabel, view.alive);
    show(m_nameEdit, view.alive);
    show(m_pages, view.alive);
    if (changed) {
        // The name row's height changes with what it shows: every window up to the frame
        // lays out again.
        for (wxWindow* window = m_noChannelLabel; window != nullptr; window = window->GetParent()) {
            window->Layout();
            if (window->IsTopLevel())
                break;
        }
    }

    showName();

    // Stays null for a channel of neither kind: both pages are then unbound, though the name row
    // still shows.
    ChannelEditorPage* chosen = nullptr;
    if (view.page == logic::EditorPage::Channel)
        chosen = m_channelPage;
    else if (view.page == logic::EditorPage::Notification)
        chosen = m_notificationPage;
    for (const auto& entry : m_pageList)
        entry.second->setChannel(entry.second == chosen ? m_channel : kelm::GuardedPtr<Channel>());
    m_current = chosen;
    // After the binding, so the page that comes up already has its channel.
    m_pages->setCurrentPage(chosen);
}

void LogicEditor::showName()
{
    const logic::EditorView view = logic::editorView(m_channel.get());
    // Set here as well because onNameCommitted() calls this method outside refresh().
    const kelm::ScopedFlag updating(m_updating);
    if (view.alive) {
        m_nameEdit->setValue(m_channel->name());
        m_nameEdit->Enable(view.nameEnabled);
    } else {
        m_nameEdit->setValue(kelm::String());
        m_nameEdit->Enable(false);
    }
}

void LogicEditor::onNameCommitted(const kelm::String& text)
{
    Channel* live = m_channel.get();
    // Committing "Gear" over "Gear" ends here; "gear" goes on, as case counts.
    if (!logic::shouldRename(live != nullptr, m_updating, live != nullptr ? live->name() : kelm::String(), text))
        return;
    live->setName(text);
    // Reads the name back, so the edit shows what the channel has now, not what was typed.
    showName();
}

void LogicEditor::onSetupUpdateEnd(bool changed)
{
    if (changed)
        refresh();
}

std::unique_ptr<gui::MenuPopup> LogicEditor::makeContextMenu()
{
    auto menu = std::make_unique<gui::MenuPopup>();
    actions::ActionRegistry* const registry = actions::ActionRegistry::current();
    // An empty menu, which onContextMenu() does not open.
    if (registry == nullptr)
        return menu;
    const logic::EditorView view = logic::editorView(m_channel.get());
    // The clipboard is read only when paste could be enabled at all.
    const logic::ContextMenuEnabling enabling =
        logic::contextMenuEnabling(view, view.nameEnabled ? readClipboardText() : std::nullopt);
    if (gui::Action* const copy = registry->find(L"actions/context/copySensor")) {
        // The state is set on this menu's item and not on the action, which the registry shares.
        if (gui::MenuItem* const item = gui::appendActionToMenu(*copy, *menu))
            item->Enable(enabling.copy);
    }
    if (gui::Action* const paste = registry->find(L"actions/context/pasteSensor")) {
        if (gui::MenuItem* const item = gui::appendActionToMenu(*paste, *menu))
            item->Enable(enabling.paste);
    }
    return menu;
}

void LogicEditor::onContextMenu(wxContextMenuEvent& /*event*/)
{
    const std::unique_ptr<gui::MenuPopup> menu = makeContextMenu();
    // PopupMenu returns only when the menu has closed, so the local pointer keeps it alive long
    // enough.
    if (menu->GetMenuItemCount() > 0)
        PopupMenu(menu.get());
}

void LogicEditor::copySensor()
{
    copySensorToClipboard(m_channel);
}

void LogicEditor::pasteSensor()
{
    // Checked again, as the call need not come from the menu. It also ensures that the channel
    // dereferenced below exists.
    if (!canEditChannel())
        return;
    const std::optional<kelm::String> text = readClipboardText();
    if (!text)
        return;
    kelm::String error;
    // Only a refusal is reported; other results end without a message.
    if (pasteLogicSensor(*m_channel, *text, error) == SensorPasteResult::Refused)
        gui::msgbox::showWarningBox(error, wxOK, this);
}
