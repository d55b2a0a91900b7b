// A new setup of a display with logic channels and the two alarm LEDs, every companion a
// designer's setup has installed, and the small builders the logic tests share: logic and
// notification channels as the setup adds them, their channels, their condition rows.
#pragma once

#include "channels/setup_channel.h"
#include "channels/setup_setupchannel.h"
#include "logic/setup_alarmconditionlist.h"
#include "logic/setup_logicchannelinfo.h"
#include "model/setup_setupfactory.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include <cstdint>
#include <string>
#include <vector>

class LogicTest : public SetupChannelTest
{
protected:
    // Display type 8: logic channels, notification channels and the two alarm LEDs.
    static constexpr std::uint16_t AlarmLedDisplay = 8;
    static constexpr std::uint16_t LatchResetReference = 67;

    LogicTest() { useSetup(newSetupModel(AlarmLedDisplay)); }

    kelm::RCPtr<SetupItem> logic(const char* name) { return output(name, 8); }
    kelm::RCPtr<SetupItem> notification(const char* name) { return output(name, 9); }

    // The unified channel listed for the item: what the tabs and pickers hand out.
    kelm::GuardedPtr<Channel> channel(const kelm::RCPtr<SetupItem>& item)
    {
        return kelm::GuardedPtr<Channel>(model().unifiedChannelOfItem(item).get());
    }
    kelm::RCPtr<SetupItem> sensorOf(const kelm::RCPtr<SetupItem>& item) { return item->getReference(SensorReference); }
    kelm::RCPtr<SetupItem> row(const kelm::RCPtr<SetupItem>& item, int index)
    {
        return sensorOf(item)->childAt(TID_GROUP, index);
    }
    AlarmConditionList conditions(const kelm::RCPtr<SetupItem>& item)
    {
        return AlarmConditionList(LogicChannelInfo(channel(item)));
    }
    // The logic channel with count rows, row n reading input n (made as outputs In1, In2 ...),
    // and the history cleared.
    kelm::RCPtr<SetupItem> logicWithRows(const char* name, int count, std::vector<kelm::RCPtr<SetupItem>>& inputs)
    {
        const kelm::RCPtr<SetupItem> item = logic(name);
        // Each input its own step: a channel is listed once the step that made it ends.
        while (inputs.size() < static_cast<std::size_t>(count))
            inputs.push_back(output((std::string(name) + "In" + std::to_string(inputs.size() + 1)).c_str()));
        edit([&] {
            AlarmConditionList rows = conditions(item);
            for (int n = 0; n < count; ++n) {
                if (n > 0)
                    rows.add();
                rows.setInput(n, channel(inputs[static_cast<std::size_t>(n)]));
            }
        });
        m_history.clearUndo();
        return item;
    }
    std::uint16_t byte(const kelm::RCPtr<SetupItem>& item, std::uint16_t vid)
    {
        return item->storedValueTP<std::uint8_t>(vid).value_or(0xFF);
    }
    std::string lastStep() { return history().empty() ? std::string() : history().back(); }

    EveryCompanion m_companions;
};
