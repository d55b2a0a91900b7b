#include "defaults/setup_gaugegroupfix.h"

#include "document/setup_node.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include <cstddef>

namespace {

constexpr std::uint16_t GaugeGroupReference = 95;
constexpr DesignerVersion FirstXrefVersion = {2, 20, 0, 0};

int compareSigned(std::int32_t a, std::int32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The minor number as the digits after a decimal point: each is scaled to ten digits, the
// most an int holds, so that 4 (0.4) is above 20 (0.20) and 2 equals 20.
int compareMinor(std::int32_t a, std::int32_t b)
{
    if (a < 0 || b < 0)
        return compareSigned(a, b);
    const auto fraction = [](std::int64_t digits) {
        while (digits != 0 && digits < 1'000'000'000)
            digits *= 10;
        return digits;
    };
    const std::int64_t x = fraction(a);
    const std::int64_t y = fraction(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

bool savedBefore(const DesignerVersion& savedBy, const DesignerVersion& version)
{
    for (std::size_t i = 0; i < savedBy.size(); ++i) {
        const int order = i == 1 ? compareMinor(savedBy[i], version[i]) : compareSigned(savedBy[i], version[i]);
        if (order != 0)
            return order < 0;
    }
    return false;
}

bool needsGaugeGroupFix(const DesignerVersion& savedBy)
{
    return savedBefore(savedBy, FirstXrefVersion);
}

void fixGaugeGroupReferences(Setup& setup, const DesignerVersion& savedBy)
{
    const kelm::RCPtr<SetupItemImpl> setupItem = setup.setupItem();
    if (!setupItem || !needsGaugeGroupFix(savedBy))
        return;
    for (std::int32_t p = 0; p < setupItem->childCount(TID_SCREEN_PAGES); ++p) {
        const kelm::RCPtr<SetupItemImpl> page = setupItem->implChildAt(TID_SCREEN_PAGES, p);
        for (std::int32_t g = 0; page && g < page->childCount(TID_GAUGE); ++g) {
            const kelm::RCPtr<SetupItemImpl> gauge = page->implChildAt(TID_GAUGE, g);
            const kelm::RCPtr<SetupItem> group = gauge ? gauge->getReference(GaugeGroupReference) : nullptr;
            // Checked first: the reference write makes the TID_XREF child before it finds
            // the key missing.
            if (!group || group->storedSize(VID_UUID_STR) == 0)
                continue;
            if (gauge->setXrefReference(GaugeGroupReference, VID_UUID_STR, *group))
                gauge->removeReference(GaugeGroupReference);
        }
    }
}
