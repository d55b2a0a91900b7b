/*
 * Keeps two parallel lists in step: the message items under the sensor and the link items under
 * the channel item, where link i carries VID_IDNUM i. validateMessages restores that rule by
 * trimming, sorting, filling gaps and cutting the surplus, within an undo macro its caller has
 * opened. Adding, removing and setting a time open steps of their own. Removal takes the same
 * positions out of both lists, so it relies on the rule. Without a sensor item, counts and times
 * read as 0 and those edits do nothing.
 */
#include "logic/setup_notificationmessages.h"

#include "channels/setup_setupchannel.h"
#include "document/setup_setup.h"
#include "logic/setup_logicchannelinfo.h"
#include "sensors/setup_sensoritems.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undohandler.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

// The build stops if one of these ids changes its number, since the three times are stored under
// them.
static_assert(VID_ON_TIME == 12001 && VID_OFF_TIME == 12002 && VID_MIN == 1005);

namespace {

std::optional<std::uint16_t> idOf(SetupItem& item)
{
    return item.storedValueTP<std::uint16_t>(VID_IDNUM);
}

} // namespace

void trimById(SetupGroup& group, std::int32_t count)
{
    // Runs from the back, so a removal doesn't shift the items still to be visited. With count 3
    // the numbers 0, 1 and 2 stay, while 3 and an item without a number go; duplicates below the
    // count stay too.
    for (std::int32_t i = group.size() - 1; i >= 0; --i) {
        const kelm::RCPtr<SetupItem> item = group.itemAt(i);
        if (!item)
            continue;
        const std::optional<std::uint16_t> id = idOf(*item);
        if (!id || *id >= count)
            item->removeFromParent();
    }
}

void sortById(SetupGroup& group, std::uint16_t missingNumber)
{
    const std::int32_t size = group.size();
    std::vector<kelm::RCPtr<SetupItem>> items;
    std::vector<std::uint16_t> numbers;
    items.reserve(static_cast<std::size_t>(size));
    for (std::int32_t i = 0; i < size; ++i) {
        kelm::RCPtr<SetupItem> item = group.itemAt(i);
        numbers.push_back(item ? idOf(*item).value_or(missingNumber) : missingNumber);
        items.push_back(std::move(item));
    }
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so items with equal numbers keep their order. Those without a number sort as
    // missingNumber.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return numbers[a] < numbers[b]; });
    // All taken before any moves, then each put in its place from the front.
    for (std::size_t place = 0; place < order.size(); ++place) {
        // The places before this one are final, and the index is read afresh because earlier moves
        // shift the rest. Numbers 2, 0, 1 become 0, 2, 1 after the first move and 0, 1, 2 after
        // the second; the last item is then in place.
        const kelm::RCPtr<SetupItem>& item = items[order[place]];
        if (item && item->indexInGroup() != static_cast<std::int32_t>(place))
            item->moveToIndex(static_cast<std::int32_t>(place));
    }
}

NotificationMessages::NotificationMessages(kelm::RCPtr<SetupItem> channelItem, kelm::RCPtr<SetupItem> sensorItem,
                                           kelm::String name)
    : m_channelItem(std::move(channelItem)), m_sensorItem(std::move(sensorItem)), m_name(std::move(name))
{
}

// The link items come from the resolved primary channel, the sensor from the channel as given.
// Either can be null, and the methods test for that.
NotificationMessages NotificationMessages::forChannel(const kelm::GuardedPtr<Channel>& channel)
{
    if (!channel)
        return NotificationMessages(nullptr, nullptr, kelm::String());
    const kelm::GuardedPtr<SetupChannel> primary = channel->primaryChannel();
    SetupChannel* const resolved = primary ? primary->resolved() : nullptr;
    return NotificationMessages(resolved ? resolved->item() : nullptr, channel->sensorItem(), channel->name());
}

int NotificationMessages::messageCount() const
{
    return m_sensorItem ? m_sensorItem->childCount(TID_GROUP) : 0;
}

void NotificationMessages::validateMessages()
{
    if (!m_channelItem || !m_channelItem->isAttached())
        return;
    const kelm::RCPtr<SetupGroup> links = m_channelItem->childGroup(TID_GROUP, true);
    const kelm::UndoHandler* handler = m_channelItem->setup()->undoHandler();
    // A setup without an undo handler is let through; with one, the changes below must join a
    // macro that is already open.
    if (handler && !handler->isInUndoMacro())
        throw kelm::InternalException(L"Active undo scope expected.");
    if (!links)
        return;
    if (!m_sensorItem) {
        links->removeAll();
        return;
    }
    const std::int32_t count = messageCount();
    trimById(*links, count);
    sortById(*links, std::numeric_limits<std::uint16_t>::max());
    // With 4 messages and links 0, 2, 2, 5, trimming drops 5. At place 1 a new link 1 goes in
    // before the 2, at place 3 a new link 3 before the second 2, and the loop below cuts that
    // leftover 2.
    for (std::int32_t i = 0; i < count; ++i) {
        kelm::RCPtr<SetupItem> link;
        if (i >= links->size()) {
            link = links->insertAt(-1);
        } else {
            const kelm::RCPtr<SetupItem> present = links->itemAt(i);
            if (present && idOf(*present).value_or(0) == i)
                continue;
            link = links->insertAt(i);
        }
        if (link)
            link->insertValueT(VID_IDNUM, static_cast<std::uint16_t>(i));
    }
    // Two stored links of one number leave the second past the end: one link per message.
    while (links->size() > count)
        links->removeAt(links->size() - 1);
}

void NotificationMessages::addMessage()
{
    if (!m_sensorItem || !m_channelItem)
        return;
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*m_sensorItem->setup(), [this] {
        return kelm::String(kelm::translate(L"Add notification message (%0)").arg(m_name));
    });
    appendNotificationMessage(*m_channelItem);
}

int NotificationMessages::removeMessages(std::vector<int> rows)
{
    const int count = messageCount();
    std::erase_if(rows, [count](int row) { return row < 0 || row >= count; });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Without a sensor item the count is 0 and the rows have all been dropped, so m_sensorItem is
    // not null past this point.
    if (rows.empty() || !m_channelItem)
        return -1;
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*m_sensorItem->setup(), [this] {
        return kelm::String(kelm::translate(L"Remove logic condition(s) (%0)").arg(m_name));
    });
    const kelm::RCPtr<SetupGroup> messages = m_sensorItem->childGroup(TID_GROUP, true);
    const kelm::RCPtr<SetupGroup> links = m_channelItem->childGroup(TID_GROUP, true);
    // The place that the row after the last removed one moves up to. Removing rows 1 and 3 of 5
    // gives 3 - 2 + 1 = 2, where old row 4 now stands.
    const int current = rows.back() - static_cast<int>(rows.size()) + 1;
    // From the back, so the smaller row numbers still fit both lists after each removal.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (messages && *row < messages->size())
            messages->removeAt(*row);
        if (links && *row < links->size())
            links->removeAt(*row);
    }
    const std::int32_t linkCount = links ? links->size() : 0;
    // Closes the gaps in the numbers: links 0, 1, 2 without the middle one are 0, 2, and the
    // second is rewritten to 1. Links that already match are not written.
    for (std::int32_t i = 0; i < linkCount; ++i) {
        const kelm::RCPtr<SetupItem> link = links->itemAt(i);
        if (link && idOf(*link) != std::optional<std::uint16_t>(static_cast<std::uint16_t>(i)))
            link->insertValueT(VID_IDNUM, static_cast<std::uint16_t>(i));
    }
    // When the end of the list was removed, the last row left is returned instead; with no rows
    // left that is -1.
    const int left = messageCount();
    if (current >= 0 && current < left)
        return current;
    return left - 1;
}

double NotificationMessages::timeOf(std::uint16_t vid) const
{
    // Stored in milliseconds and returned in seconds: 1500 reads as 1.5, a missing value as 0.
    return m_sensorItem ? m_sensorItem->storedValueTP<double>(vid).value_or(0.0) / 1000.0 : 0.0;
}

void NotificationMessages::setTime(std::uint16_t vid, const wchar_t* name, double seconds)
{
    if (!m_sensorItem)
        return;
    // The name is the text of the undo step and needs a %0 for the channel's name.
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(
        *m_sensorItem->setup(), [&] { return kelm::String(kelm::translate(name).arg(m_name)); });
    const auto milliseconds = logicTimeMilliseconds(seconds, std::numeric_limits<std::uint32_t>::max());
    // Cast to double because timeOf reads the value back as one.
    m_sensorItem->insertValueT(vid, static_cast<double>(milliseconds));
}

void NotificationMessages::setOnTime(double seconds)
{
    setTime(VID_ON_TIME, L"Set notification message 'on time' (%0)", seconds);
}

void NotificationMessages::setOffTime(double seconds)
{
    setTime(VID_OFF_TIME, L"Set notification message 'off time' (%0)", seconds);
}

void NotificationMessages::setMinOnTime(double seconds)
{
    setTime(VID_MIN, L"Set notification message 'min on time' (%0)", seconds);
}
