// The condition rows of one logic channel, by row: row n is child n of type TID_GROUP of the
// channel's logic sensor (comparison VID_COMPARATOR, limit VID_DOUBLE with its units
// VID_UNITS, tolerance VID_TOLERANCE, operator to the next row VID_LOGIC), and its input is
// reference n + 1 of the channel's own output item. References 65 (the sensor) and 67 (the
// latch reset channel) live beside the inputs and are never renumbered. The last row's
// operator is 0 and every other row's is not, which appending and removing keep.
//
// Each edit is one named undo step, or joins the step open already (a setup-check step). The
// object holds no listener and may be made for each operation.
#pragma once

#include "channels/setup_channel.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "units/kelm_units.h"

#include <cstdint>
#include <vector>

class LogicChannelInfo;
class SetupChannel;

class AlarmConditionList
{
public:
    // Only references 1 to 64 are inputs.
    static constexpr int MaxConditions = 64;

    AlarmConditionList(kelm::RCPtr<SetupItem> channelItem, kelm::RCPtr<SetupItem> sensorItem, kelm::String channelName);
    // The info's channel item, sensor item and channel name.
    explicit AlarmConditionList(const LogicChannelInfo& info);

    const kelm::RCPtr<SetupItem>& channelItem() const { return m_channelItem; }
    const kelm::RCPtr<SetupItem>& sensorItem() const { return m_sensorItem; }
    const kelm::String& channelName() const { return m_channelName; }

    // 0 without a sensor item.
    int count() const;
    // Null at or past the end.
    kelm::RCPtr<SetupItem> conditionItem(int row) const;

    // The operations below take a row below count(). Reads of a value stored with another
    // width raise the typed-value internal error.
    // 1 ("<") when absent.
    std::uint8_t comparator(int row) const;
    // 0.0 when absent.
    double limit(int row) const;
    void setLimit(int row, double limit);
    // Empty when absent.
    kelm::units::UnitID limitUnits(int row) const;
    void setLimitUnits(int row, const kelm::units::UnitID& units);
    // The channel of the item behind reference row + 1; null when none.
    kelm::GuardedPtr<SetupChannel> input(int row) const;
    // Nothing for an empty or gone channel, or for the logic channel itself.
    void setInput(int row, const kelm::GuardedPtr<Channel>& channel);

    // A new last row (input none, "<", limit 0, operator 0), the row before it joined by
    // "AND". kelm::Exception "A logic channel can have at most 64 conditions", with nothing
    // written and no step, on a list of 64 rows.
    kelm::RCPtr<SetupItem> add();
    void remove(int row);
    // Rows outside the list and repeats are passed over; several rows are one step.
    void removeRows(std::vector<int> rows);

private:
    void removeOne(int row);
    void removeRowAndInput(int row);
    void renumberInputs(const std::vector<int>& removedRows);
    void closeRemoval();

    kelm::RCPtr<SetupItem> m_channelItem;
    kelm::RCPtr<SetupItem> m_sensorItem;
    kelm::String m_channelName;
};
