#include "channels/setup_channelreferrers.h"

#include "channels/setup_setupchannel.h"
#include "document/setup_setup.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_undoproxy.h"

#include <obsidia5/obsidia5_records.h>
#include <obsidia5/obsidia5_walks.h>

#include <exception>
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
    // The reference records in pre-order, met in one walk of the engine; those held by an
    // output below the root count. No exception may cross the engine: the first is kept,
    // the rest of the walk passes over, and it is thrown again here.
    struct Collect
    {
        ReferrerTable& table;
        OB5_Item root;
        std::exception_ptr failure;
    } collect{*this, setup.storageRoot(), nullptr};
    const auto visit = [](void* context, OB5_Item record, OB5_Item parent, std::uint16_t parentTid) {
        auto& state = *static_cast<Collect*>(context);
        if (state.failure || parentTid != TID_OUTPUT || parent == state.root)
            return;
        try {
            if (!isCountedInputRecord(record))
                return;
            if (const OB5_Item target = OB5_resolveRecord(record)) {
                if (kelm::RCPtr<SetupItem> holder = state.table.m_setup.itemFor(parent))
                    state.table.m_byTarget[target].push_back(std::move(holder));
            }
        } catch (...) {
            state.failure = std::current_exception();
        }
    };
    OB5_visitItemsOfType(collect.root, TID_REFERENCE, visit, &collect);
    if (collect.failure)
        std::rethrow_exception(collect.failure);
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
