#include "channels/setup_channelreferrers.h"

#include "channels/setup_setupchannel.h"
#include "document/setup_setup.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_undoproxy.h"

#include <obsidia5/obsidia5_records.h>
#include <obsidia5/obsidia5_walks.h>

#include <algorithm>
#include <utility>

namespace {

// Whether the record counts as an input reference: the engine also resolves records with no
// reference id or with the type id 0, which no owner ever asks for.
bool isCountedInputRecord(OB5_Item record)
{
    std::uint16_t rid = 0;
    std::uint16_t ref = 0;
    return Obsidia5::getValueExact(record, VID_RID, &rid, sizeof rid) && isInputReference(rid) &&
           Obsidia5::getValueExact(record, VID_REF, &ref, sizeof ref) && ref != 0;
}

const ReferrerTable* g_current = nullptr;

} // namespace

std::vector<kelm::RCPtr<SetupItem>> referringOutputsOf(const SetupItem& item)
{
    std::vector<kelm::RCPtr<SetupItem>> holders;
    if (!item.isAttached())
        return holders;
    for (const kelm::RCPtr<SetupItem>& record : item.collectDependents()) {
        kelm::RCPtr<SetupItem> holder = record->parentItem();
        std::uint16_t rid = 0;
        record->getValue(VID_RID, &rid, sizeof rid);
        if (isInputReference(rid) && holder && holder->typeId() == TID_OUTPUT)
            holders.push_back(std::move(holder));
    }
    return holders;
}

ReferrerTable::ReferrerTable(Setup& setup) : m_setup(setup), m_revision(setup.storage().revision())
{
    // Pre-order by hand: an item, then its children group by group in type list order. Each
    // entry carries what its parent already knew, the type ids, so no item is asked twice.
    struct Pending
    {
        OB5_Item item;
        OB5_Item parent;
        std::uint16_t typeId;
        bool inOutput;
    };
    std::vector<Pending> pending{{setup.storageRoot(), nullptr, 0, false}};
    std::vector<std::uint16_t> typeIds(16);
    std::vector<OB5_Item> children(64);
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (next.typeId == TID_REFERENCE && next.inOutput && isCountedInputRecord(next.item)) {
            if (const OB5_Item target = OB5_resolveRecord(next.item)) {
                if (kelm::RCPtr<SetupItem> holder = setup.itemFor(next.parent))
                    m_byTarget[target].push_back(std::move(holder));
            }
        }
        std::int32_t groups = OB5_getTypeList(next.item, typeIds.data(), static_cast<std::int32_t>(typeIds.size()));
        if (groups > static_cast<std::int32_t>(typeIds.size())) {
            typeIds.resize(static_cast<std::size_t>(groups));
            groups = OB5_getTypeList(next.item, typeIds.data(), groups);
        }
        const auto groupCount =
            static_cast<std::size_t>(std::clamp<std::int32_t>(groups, 0, static_cast<std::int32_t>(typeIds.size())));
        const bool output = next.typeId == TID_OUTPUT;
        // Pushed last child first, so the first child comes off the stack next. A group's
        // handles come in one call.
        for (std::size_t g = groupCount; g-- > 0;) {
            std::int32_t count = OB5_getItems(next.item, typeIds[g], children.data(), static_cast<std::int32_t>(children.size()));
            if (count > static_cast<std::int32_t>(children.size())) {
                children.resize(static_cast<std::size_t>(count));
                count = OB5_getItems(next.item, typeIds[g], children.data(), count);
            }
            for (std::int32_t k = std::min(count, static_cast<std::int32_t>(children.size())); k-- > 0;) {
                if (const OB5_Item child = children[static_cast<std::size_t>(k)])
                    pending.push_back({child, next.item, typeIds[g], output});
            }
        }
    }
}

const std::vector<kelm::RCPtr<SetupItem>>& ReferrerTable::referringOutputsOf(const SetupItem& item) const
{
    if (!item.isAttached())
        return m_none;
    const auto found = m_byTarget.find(item.storageItem());
    return found == m_byTarget.end() ? m_none : found->second;
}

ReferrerTableScope::ReferrerTableScope(const ReferrerTable& table)
{
    g_current = &table;
}

ReferrerTableScope::~ReferrerTableScope()
{
    g_current = nullptr;
}

const ReferrerTable* currentReferrerTable(const Setup& setup)
{
    if (!g_current || &g_current->setup() != &setup)
        return nullptr;
    return g_current->revision() == setup.storage().revision() ? g_current : nullptr;
}
