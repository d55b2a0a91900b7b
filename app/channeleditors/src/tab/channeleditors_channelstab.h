// ChannelsTab: the configure tab's Channels page. The setup's general channels are listed on
// the left and the selected one is edited on the right; the splitter between them keeps its
// position in the user settings. The tab holds no channel logic of its own.
#pragma once

#include "panel/mainframe_apppanel.h"

#include <memory>

class ChannelEditor;
class ChannelListPanel;
class Setup;

namespace kelm::gui::wx {
class Splitter;
}

class ChannelsTab : public AppPanel
{
public:
    static constexpr const wchar_t* SplitterSetting = L"ChannelsTab/splitter/main";
    // The list's width on first start, in pixels at 96 DPI.
    static constexpr int ListWidth = 250;

    explicit ChannelsTab(wxWindow* parent);
    // Writes the splitter's state to the user settings.
    ~ChannelsTab() override;

    // The editor is told first: it is a grandchild and would not hear of it otherwise.
    bool Show(bool show = true) override;

    // The tab, the list, then the editor.
    void setSetup(std::shared_ptr<Setup> setup) override;
    // The list's answer: the item's channel selected alone, or false and nothing changed.
    bool showSetupItem(const kelm::RCPtr<SetupItem>& item) override;
    // The edited channel's sensor onto the clipboard; true also when there is nothing to copy.
    bool copySensor() override;
    // The editor's paste; always true.
    bool pasteSensor() override;

    kelm::gui::wx::Splitter* splitter() const noexcept { return m_splitter; }
    ChannelListPanel* channelList() const noexcept { return m_list; }
    ChannelEditor* editor() const noexcept { return m_editor; }

private:
    kelm::gui::wx::Splitter* m_splitter = nullptr;
    ChannelListPanel* m_list = nullptr;
    ChannelEditor* m_editor = nullptr;
};
