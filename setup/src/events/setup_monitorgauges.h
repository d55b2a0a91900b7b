// The gauges of the "All Screens" page (page 0) that no screen shows: hidden monitor gauges
// (VID_GAUGE 10), which keep a channel computed on every screen through their reference 66,
// and event gauges (VID_GAUGE 16). The group is the page's TID_GAUGE child group, taken from
// the setup (made when the page lacks it) and taken again once the page held has gone. The
// operations write inside whatever undo step the caller has open.
#pragma once

#include "document/setup_node.h"

#include "core/kelm_rcobject.h"

#include <cstdint>

class Setup;

inline constexpr std::uint16_t MonitorGaugeKind = 10;
inline constexpr std::uint16_t MonitorChannelReference = 66;

// Finds, adds and cleans up the monitor gauges of the "All Screens" page's gauge group.
// SetupModel::addMonitorChannel makes the same gauges (reference 66 at the channel), so each
// finds the other's.
class MonitorGauges
{
public:
    explicit MonitorGauges(Setup& setup);

    // The group; null while the setup has no page 0.
    const kelm::RCPtr<SetupGroup>& group();

    // The first gauge of the group, whatever its kind, whose reference 66 resolves to the
    // channel item; null when none.
    kelm::RCPtr<SetupItem> find(SetupItem& channel);
    bool has(SetupItem& channel) { return static_cast<bool>(find(channel)); }
    // Appends a monitor gauge for the channel: VID_GAUGE 10, the channel's VID_NAME,
    // VID_REL_RATE 1, reference 66 to the channel. Nothing (null) for a channel without a
    // VID_NAME, without the group, or with a gauge already.
    kelm::RCPtr<SetupItem> add(SetupItem& channel);
    // add, and VID_AUTO true on the new gauge.
    kelm::RCPtr<SetupItem> ensure(SetupItem& channel);
    // Removes every gauge of the kind (missing: 0) whose reference of the id exists but
    // resolves to nothing; true when any went.
    bool removeDangling(std::uint16_t gaugeKind, std::uint16_t referenceId);

private:
    Setup& m_setup;
    kelm::RCPtr<SetupItem> m_page;
    kelm::RCPtr<SetupGroup> m_group;
};

// The name the setup check knew the service by.
using MonitorGaugeGroup = MonitorGauges;
