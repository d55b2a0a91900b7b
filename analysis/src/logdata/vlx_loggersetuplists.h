// The lists a logger setup keeps its channel information, sensor information and XCP groups
// in, and the widening of an empty value range that its limits calculation applies. Rows are
// shared with the rest of the logger setup, never private copies.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_logsensorinfo.h"

#include <memory>
#include <utility>

namespace vlx {

// One untitled column: the display text (role 5) is the information's name, every other
// role's text is empty. Finding and sorting compare names.
class LogChannelInfoModelTraits : public kelm::ModelTraits<std::shared_ptr<LogChannelInfo>>
{
public:
    LogChannelInfoModelTraits();

    kelm::String getDisplayText(const Row& row, int column) const override;
};

class LogChannelInfoList : public kelm::DequeModel<std::shared_ptr<LogChannelInfo>, LogChannelInfoModelTraits>
{
public:
    LogChannelInfoList() = default;
    // The same shared rows in the same order.
    LogChannelInfoList(const LogChannelInfoList&) = default;

    // Removes every row that holds info, keeping the order of the rest: rowsRemoved for the
    // former tail (from the new count to the old count - 1) and a reset when any went, then
    // a reset in every case.
    void removeInfo(const LogChannelInfo* info);
};

// The same for sensor information: role 5 the sensor's name.
class LogSensorInfoModelTraits : public kelm::ModelTraits<kelm::RCPtr<LogSensorInfo>>
{
public:
    LogSensorInfoModelTraits();

    kelm::String getDisplayText(const Row& row, int column) const override;
};

using LogSensorInfoList = kelm::DequeModel<kelm::RCPtr<LogSensorInfo>, LogSensorInfoModelTraits>;

// An XCP group of a logger setup: a name and a channel list of its own. Its destruction drops
// the list's shares of the channel information and releases nothing else.
class LoggerSetupXcpGroup : public kelm::RCObject
{
public:
    LoggerSetupXcpGroup() = default;
    explicit LoggerSetupXcpGroup(kelm::String groupName) : name(std::move(groupName)) {}

    LogChannelInfoList& channels() noexcept { return m_channels; }
    const LogChannelInfoList& channels() const noexcept { return m_channels; }

    kelm::String name;

private:
    LogChannelInfoList m_channels;
};

// One column "Name" (translated): the cell text is the group's name; setting the display or
// edit text renames the group, which the model announces as a change of that cell.
class LoggerSetupXcpGroupTraits : public kelm::ModelTraits<kelm::RCPtr<LoggerSetupXcpGroup>>
{
public:
    LoggerSetupXcpGroupTraits();

    kelm::String getDisplayText(const Row& row, int column) const override;
};

using LoggerSetupXcpGroupList = kelm::DequeModel<kelm::RCPtr<LoggerSetupXcpGroup>, LoggerSetupXcpGroupTraits>;

// An empty or reversed range [low, high] made into one a scale can show: a reversed or
// single value is opened by 1 on either side, and a range near 0 keeps 0 as one end. A range
// with high above low, or with a NaN end, stays as it is.
std::pair<double, double> widenRange(double low, double high);

} // namespace vlx
