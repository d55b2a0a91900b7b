#include "defaults/setup_gaugegroupfix.h"

#include "document/setup_node.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include <algorithm>

namespace {

constexpr std::uint16_t GaugeGroupReference = 95;
constexpr DesignerVersion FirstXrefVersion = {2, 20, 0, 0};

} // namespace

bool needsGaugeGroupFix(const DesignerVersion& savedBy)
{
    return std::lexicographical_compare(savedBy.begin(), savedBy.end(), FirstXrefVersion.begin(),
                                        FirstXrefVersion.end());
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
