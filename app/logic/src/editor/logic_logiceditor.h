// LogicEditor: edits one channel of the logic family. It shows the channel's name in an edit
// and below it the page that fits the channel's kind (the logic channel page, the
// notification page, or none), renames the channel, and copies and pastes its sensor through
// the clipboard. It follows the setup's updates, so a channel changed or deleted elsewhere is
// shown again. Hosts give it the setup and the channel; used alone it takes the setup of its
// first live channel. GUI thread only.
#pragma once

#include "document/setup_nodeevent.h"

#include "core/kelm_guardedobject.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <memory>
#include <utility>
#include <vector>

class Channel;
class ChannelEditorPage;
class LEDSetup;
class LogicEditorPageChannel;
class LogicEditorPageNotification;
class Setup;
class wxContextMenuEvent;

namespace kelm::gui::wx {
class Label;
class MenuPopup;
class PageContainer;
class TextEdit;
} // namespace kelm::gui::wx

class LogicEditor : public kelm::gui::wx::Panel, public SetupUpdateListener
{
public:
    explicit LogicEditor(wxWindow* parent);
    // Leaves the setup's listeners, unbinds both pages, then lets the references go.
    ~LogicEditor() override;

    // An empty or gone pointer shows "No Channel Selected".
    void setChannel(const kelm::GuardedPtr<Channel>& channel);
    void setSetup(std::shared_ptr<Setup> setup);
    // To the logic channel page; null: none.
    void setLedSetup(LEDSetup* ledSetup);
    // A channel is bound, alive and not predefined.
    bool canEditChannel() const;
    // The bound channel's sensor onto the clipboard as text; nothing without one.
    void copySensor();
    // The clipboard's sensor onto the bound channel; refusals are shown in a warning box.
    void pasteSensor();
    // Shows the bound channel again: the name row, the name, the page.
    void refresh();
    // The context menu's two actions, enabled for the bound channel and the clipboard.
    std::unique_ptr<kelm::gui::wx::MenuPopup> makeContextMenu();

    // SetupUpdateListener: an update that changed something shows the channel again.
    void onSetupUpdateBegin() override {}
    void onSetupUpdateEnd(bool changed) override;

    // The name edit's commit.
    void onNameCommitted(const kelm::String& text);

    const kelm::GuardedPtr<Channel>& channel() const noexcept { return m_channel; }
    const std::shared_ptr<Setup>& setup() const noexcept { return m_setup; }
    kelm::gui::wx::Label* nameLabel() const noexcept { return m_nameLabel; }
    kelm::gui::wx::TextEdit* nameEdit() const noexcept { return m_nameEdit; }
    kelm::gui::wx::Label* noChannelLabel() const noexcept { return m_noChannelLabel; }
    kelm::gui::wx::PageContainer* pages() const noexcept { return m_pages; }
    LogicEditorPageChannel* channelPage() const noexcept { return m_channelPage; }
    LogicEditorPageNotification* notificationPage() const noexcept { return m_notificationPage; }
    // The page shown; null for none.
    ChannelEditorPage* currentPage() const noexcept { return m_current; }

private:
    void onContextMenu(wxContextMenuEvent& event);
    void showName();

    std::shared_ptr<Setup> m_setup;
    kelm::GuardedPtr<Channel> m_channel;
    kelm::gui::wx::Panel* m_namePanel = nullptr;
    kelm::gui::wx::Label* m_nameLabel = nullptr;
    kelm::gui::wx::TextEdit* m_nameEdit = nullptr;
    kelm::gui::wx::Label* m_noChannelLabel = nullptr;
    kelm::gui::wx::PageContainer* m_pages = nullptr;
    // (kind number, page): 0 the logic channel page, 1 the notification page.
    std::vector<std::pair<int, ChannelEditorPage*>> m_pageList;
    LogicEditorPageChannel* m_channelPage = nullptr;
    LogicEditorPageNotification* m_notificationPage = nullptr;
    ChannelEditorPage* m_current = nullptr;
    bool m_updating = false;
};
