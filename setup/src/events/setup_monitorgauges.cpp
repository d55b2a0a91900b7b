/*
 * Works on one cached gauge group: the constructor and the operations all go through group(),
 * which takes the group again once the cached page is detached. Constructing an object can
 * therefore already write to the setup, as the group is made when page 0 lacks it. ensure builds
 * on add and add on find, so a channel that has a gauge gets no second one.
 */
#include "events/setup_monitorgauges.h"

#include "document/setup_setup.h"

#include "storage_ids.h"

#include <string>
#include <vector>

namespace {

template <class T>
T storedOr(SetupItem& item, std::uint16_t vid, T fallback)
{
    T value{};
    return item.getValue(vid, &value, sizeof value) ? value : fallback;
}

// A reference record of the id on the item, whether or not it resolves.
bool hasRecord(SetupItem& item, std::uint16_t referenceId)
{
    const kelm::RCPtr<SetupGroup> records = item.childGroup(TID_REFERENCE, false);
    const std::int32_t count = records ? records->size() : 0;
    for (std::int32_t i = 0; i < count; ++i)
        if (const kelm::RCPtr<SetupItem> record = records->itemAt(i);
            record && storedOr<std::uint16_t>(*record, VID_RID, 0) == referenceId)
            return true;
    return false;
}

} // namespace

MonitorGauges::MonitorGauges(Setup& setup) : m_setup(setup)
{
    group();
}

const kelm::RCPtr<SetupGroup>& MonitorGauges::group()
{
    // The cached pair counts only while its page is attached; a group that is still null is asked
    // for again on the next call.
    if (m_page && m_page->isAttached() && m_group)
        return m_group;
    // Both are cleared first, so a setup without page 0 answers null and not the group of the page
    // that has gone.
    m_page = nullptr;
    m_group = nullptr;
    if (kelm::RCPtr<SetupItemImpl> page = m_setup.page(0)) {
        m_group = page->childGroup(TID_GAUGE, true);
        m_page = kelm::RCPtr<SetupItem>(page.get());
    }
    return m_group;
}

bool MonitorGauges::removeDangling(std::uint16_t gaugeKind, std::uint16_t referenceId)
{
    const kelm::RCPtr<SetupGroup>& gauges = group();
    if (!gauges)
        return false;
    // Gathered first and removed afterwards, as removing inside the loop would shift the indexes
    // still to be visited.
    std::vector<kelm::RCPtr<SetupItem>> dangling;
    const std::int32_t count = gauges->size();
    for (std::int32_t i = 0; i < count; ++i) {
        kelm::RCPtr<SetupItem> gauge = gauges->itemAt(i);
        if (!gauge || storedOr<std::uint16_t>(*gauge, VID_GAUGE, 0) != gaugeKind)
            continue;
        // A null reference alone cannot tell a broken reference from one never set; hasRecord can,
        // so a gauge without a record of the id stays.
        if (!gauge->getReference(referenceId) && hasRecord(*gauge, referenceId))
            dangling.push_back(std::move(gauge));
    }
    for (const kelm::RCPtr<SetupItem>& gauge : dangling)
        if (gauge->isAttached())
            gauge->removeFromParent();
    return !dangling.empty();
}

kelm::RCPtr<SetupItem> MonitorGauges::find(SetupItem& channel)
{
    const kelm::RCPtr<SetupGroup>& gauges = group();
    if (!gauges || !channel.isAttached())
        return nullptr;
    // The channel's referrers are indexed; the group may hold a gauge for every channel. Of
    // those in the group, the first in group order answers.
    kelm::RCPtr<SetupItem> first;
    std::int32_t firstIndex = 0;
    for (const kelm::RCPtr<SetupItem>& record : channel.collectDependents()) {
        if (storedOr<std::uint16_t>(*record, VID_RID, 0) != MonitorChannelReference)
            continue;
        kelm::RCPtr<SetupItem> gauge = record->parentItem();
        if (!gauge || !gauge->isAttached() || gauge->parentGroup().get() != gauges.get() ||
            gauge->getReference(MonitorChannelReference).get() != &channel)
            continue;
        const std::int32_t index = gauge->indexInGroup();
        // The order of the dependents is not relied on: gauges met at indexes 7, 3 and 5 give the
        // one at 3.
        if (!first || index < firstIndex) {
            first = std::move(gauge);
            firstIndex = index;
        }
    }
    return first;
}

kelm::RCPtr<SetupItem> MonitorGauges::add(SetupItem& channel)
{
    const kelm::RCPtr<SetupGroup>& gauges = group();
    std::string name;
    // The name is read before the insertion, so a channel without one leaves no half-filled gauge
    // behind.
    if (!gauges || !channel.isAttached() || !channel.getUtf8(VID_NAME, name) || find(channel))
        return nullptr;
    const kelm::RCPtr<SetupItem> gauge = gauges->insertAt(-1);
    if (!gauge)
        return nullptr;
    gauge->insertValueT<std::uint16_t>(VID_GAUGE, MonitorGaugeKind);
    gauge->setUtf8(VID_NAME, name.c_str());
    gauge->insertValueT<std::uint8_t>(VID_REL_RATE, 1);
    gauge->setReference(MonitorChannelReference, VID_NAME, channel);
    return gauge;
}

kelm::RCPtr<SetupItem> MonitorGauges::ensure(SetupItem& channel)
{
    // Null also when the channel had a gauge already; that gauge then keeps its VID_AUTO as it
    // was.
    kelm::RCPtr<SetupItem> gauge = add(channel);
    if (gauge)
        gauge->insertValueT<bool>(VID_AUTO, true);
    return gauge;
}
