/*
 * Matches a driver output to its gauge item by a linear walk of page 0's gauge group, and fills
 * the driver and channel names into the undo texts.
 */
#include "pages/setuppanels_lowsidedriverrules.h"

#include "catalogue/setup_displaytables.h"
#include "document/setup_node.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"

#include <cstdint>

namespace setuppanels {

kelm::RCPtr<SetupItem> findDriverItem(const Setup* setup, const LowSideDriver& driver)
{
    if (setup == nullptr)
        return {};
    const kelm::RCPtr<SetupItemImpl> page = setup->page(0);
    if (!page)
        return {};
    const kelm::RCPtr<SetupGroup> gauges = page->childGroup(TID_GAUGE, true);
    if (!gauges)
        return {};
    const std::int32_t count = gauges->size();
    for (std::int32_t index = 0; index < count; ++index) {
        const kelm::RCPtr<SetupItem> item = gauges->itemAt(index);
        if (!item)
            continue;
        // A missing value fails the test instead of counting as zero. For a driver of type 7 and
        // id 2, an item (7, 1) passes here, fails on its id, and the walk goes on to (7, 2).
        const auto gaugeType = item->storedValueTP<std::uint16_t>(VID_GAUGE);
        if (!gaugeType || *gaugeType != driver.gaugeType)
            continue;
        const auto id = item->storedValueTP<std::uint16_t>(VID_IDNUM);
        if (id && *id == driver.id)
            return item;
    }
    return {};
}

kelm::String setDriverChannelStepName(const kelm::String& driverName, const kelm::String& channelName)
{
    // The fixed pattern is the translation key, so names must not be in it yet.
    return kelm::translate(L"Set Low Side Driver '%0' input channel to '%1'.").arg(driverName).arg(channelName);
}

kelm::String clearDriverStepName(const kelm::String& driverName)
{
    return kelm::translate(L"Clear Low Side Driver '%0'").arg(driverName);
}

} // namespace setuppanels
