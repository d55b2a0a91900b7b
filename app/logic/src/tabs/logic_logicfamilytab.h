// The common part of the Logic Channels and Notifications tabs: the channel list of one
// channel kind on the left, the logic editor on the right, each selection change handing the
// list's current channel to the editor. The splitters keep their places in the user
// settings. The two tabs differ only in what Config says.
#pragma once

#include "panel/mainframe_apppanel.h"

#include "base/kelm_string.h"
#include "document/setup_channelfilterflags.h"

#include <memory>
#include <vector>

class ChannelListPanel;
class LEDSetup;
class LogicEditor;
class Setup;

namespace kelm {
class ModelProxy;
}

namespace kelm::gui::wx {
class SplitterLayout;
}

class LogicFamilyTab : public AppPanel
{
public:
    // The first parts' sizes at 96 DPI: the list, and the editor beside an empty area.
    static constexpr int ListWidth = 250;
    static constexpr int EditorWidth = 600;

    struct Config
    {
        const wchar_t* panelName = L"";
        ChannelFilterFlags filter;
        int newChannelKind = 0;
        const wchar_t* emptyText = L"";
        const wchar_t* mainSplitterKey = L"";
        const wchar_t* rightSplitterKey = L"";
        std::vector<float> columnProportions;
        // The list's columns follow the setup's LED setup (the logic list's LED columns).
        bool ledColumns = false;
    };

    LogicFamilyTab(wxWindow* parent, Config config, std::unique_ptr<kelm::ModelProxy> proxy);
    // Saves both splitters' state texts, then lets the proxy go.
    ~LogicFamilyTab() override;

    void setSetup(std::shared_ptr<Setup> setup) override;
    // The list's select-by-item.
    bool showSetupItem(const kelm::RCPtr<SetupItem>& item) override;
    // To the editor; both answer true.
    bool copySensor() override;
    bool pasteSensor() override;

    ChannelListPanel* channelList() const noexcept { return m_list; }
    LogicEditor* editor() const noexcept { return m_editor; }
    kelm::gui::wx::SplitterLayout* mainSplitter() const noexcept { return m_mainSplitter; }
    kelm::gui::wx::SplitterLayout* rightSplitter() const noexcept { return m_rightSplitter; }
    LEDSetup* ledSetup() const noexcept { return m_ledSetup; }

protected:
    // The LED setup to the list's proxy; only the logic list shows LED columns.
    virtual void giveProxyLedSetup(LEDSetup* ledSetup);
    kelm::ModelProxy* proxy() const noexcept { return m_proxy.get(); }

private:
    Config m_config;
    kelm::gui::wx::SplitterLayout* m_mainSplitter = nullptr;
    kelm::gui::wx::SplitterLayout* m_rightSplitter = nullptr;
    ChannelListPanel* m_list = nullptr;
    LogicEditor* m_editor = nullptr;
    std::unique_ptr<kelm::ModelProxy> m_proxy;
    LEDSetup* m_ledSetup = nullptr;
};

// The setup's logic channels ("LogicChannelsTab"): Add makes a logic channel.
class LogicChannelsTab : public LogicFamilyTab
{
public:
    static constexpr const wchar_t* MainSplitterKey = L"LogicChannelsTab/splitter/main";
    static constexpr const wchar_t* RightSplitterKey = L"LogicChannelsTab/splitter/right";

    explicit LogicChannelsTab(wxWindow* parent);

protected:
    void giveProxyLedSetup(LEDSetup* ledSetup) override;
};

// The setup's notification channels ("NotificationsTab"): Add makes a notification channel.
class NotificationsTab : public LogicFamilyTab
{
public:
    static constexpr const wchar_t* MainSplitterKey = L"NotificationsTab/splitter/main";
    static constexpr const wchar_t* RightSplitterKey = L"NotificationsTab/splitter/right";

    explicit NotificationsTab(wxWindow* parent);
};
