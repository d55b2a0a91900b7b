// The channel lists of the logic channels tab and the notifications tab: proxies over the
// tab's filtered channel list that show each channel's name and, on the logic list of a
// display with alarm LEDs, one check column per alarm LED ("Left: Yellow", "Right: Red"):
// ticked when the row's channel is a trigger of that LED, and ticking it makes it one.
#pragma once

#include "channels/setup_channel.h"
#include "channels/setup_channelfiltermodel.h"

#include "core/kelm_guardedobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_modelproxy.h"

class LEDSetup;

// The column set of the two lists: plain columns over the row's channel.
class ChannelListTraits : public kelm::ModelTraits<kelm::GuardedPtr<Channel>>
{
};

class LogicChannelsModelProxy final : public kelm::ModelProxyTraits<ChannelFilterModel, ChannelListTraits>
{
public:
    // The cell flags of an LED cell of a logic channel (checkable, the standard bits).
    static constexpr int LedCellFlags = 0x24;

    // The name column only, no LED setup.
    LogicChannelsModelProxy();
    ~LogicChannelsModelProxy() override;
    LogicChannelsModelProxy(const LogicChannelsModelProxy&) = delete;
    LogicChannelsModelProxy& operator=(const LogicChannelsModelProxy&) = delete;

    // Not owned; the tab gives none before it lets the setup go. Follows the LED setup's
    // trigger changes with a reset, builds the columns again (the LED columns when its LED
    // set has alarm LEDs) and resets once.
    void setLedSetup(LEDSetup* ledSetup);
    LEDSetup* ledSetup() const { return m_ledSetup; }

private:
    void columnName();
    void columnLed(const wchar_t* title, const char* key, int index, int led);

    LEDSetup* m_ledSetup = nullptr;
};

class NotificationsModelProxy final : public kelm::ModelProxyTraits<ChannelFilterModel, ChannelListTraits>
{
public:
    NotificationsModelProxy();
    ~NotificationsModelProxy() override;
};
