// The Low Side Drivers page's decisions without a window: the setup item that carries an
// output's settings, and the names of the page's two undo steps.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

class Setup;
class SetupItem;
struct LowSideDriver;

namespace setuppanels {

// The first gauge of page 0, in group order, whose VID_GAUGE and VID_IDNUM (two bytes each)
// are the driver's gauge type and id; an item lacking either never matches. Page 0's gauge
// group is made when missing. Empty without a setup, page 0 or a match.
kelm::RCPtr<SetupItem> findDriverItem(const Setup* setup, const LowSideDriver& driver);

// The translated step names, the item names put in after translation.
kelm::String setDriverChannelStepName(const kelm::String& driverName, const kelm::String& channelName);
kelm::String clearDriverStepName(const kelm::String& driverName);

} // namespace setuppanels
