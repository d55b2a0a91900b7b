#include "channels/setup_channelreferrers.h"

#include "channels/setup_setupchannel.h"
#include "document/setup_setup.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_undoproxy.h"

#include <obsidia5/obsidia5_records.h>

#include <utility>

namespace {

// The record's reference id when the record counts as an input reference: the engine also
// resolves records with no reference id or the type id 0, which no owner ever asks for.
bool isCountedInputRecord(OB5_Item record)
{
    std::uint16_t rid = 0;
    std::uint16_t ref = 0;
    return Obsidia5::getValueExact(record, VID_RID, &rid, sizeof rid) && rid != 0 &&
           Obsidia5::getValueExact(record, VID_REF, &ref, sizeof ref) && ref != 0 && isInputReference(rid);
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
    // Pre-order by hand: an item, then its children group by group in type list order.
    std::vector<OB5_Item> pending{setup.storageRoot()};
    std::vector<std::uint16_t> typeIds;
    while (!pending.empty()) {
        const OB5_Item item = pending.back();
        pending.pop_back();
        if (OB5_getTid(item, nullptr) == TID_REFERENCE) {
            const OB5_Item holder = OB5_getParent(item);
            if (holder && OB5_getTid(holder, nullptr) == TID_OUTPUT && isCountedInputRecord(item)) {
                if (const OB5_Item target = OB5_resolveRecord(item)) {
                    if (kelm::RCPtr<SetupItem> node = setup.itemFor(holder))
                        m_byTarget[target].push_back(std::move(node));
                }
            }
        }
        const std::int32_t groups = OB5_getTypeList(item, nullptr, 0);
        if (groups <= 0)
            continue;
        typeIds.resize(static_cast<std::size_t>(groups));
        OB5_getTypeList(item, typeIds.data(), groups);
        // Pushed last child first, so the first child comes off the stack next.
        for (std::size_t g = typeIds.size(); g-- > 0;) {
            for (std::int32_t k = OB5_getItemCount(item, typeIds[g]); k-- > 0;) {
                if (const OB5_Item child = OB5_getItem(item, typeIds[g], k))
                    pending.push_back(child);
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
