#include "events/setup_userevents.h"

#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::uint16_t TriggeredItemReference = 66;
constexpr std::uint16_t SourceReference = 1;

// The stored value when it has the width of T, else the fallback.
template <class T>
T storedOr(SetupItem& item, std::uint16_t vid, T fallback)
{
    T value{};
    return item.getValue(vid, &value, sizeof value) ? value : fallback;
}

template <class T>
void storeIfDifferent(SetupItem& item, std::uint16_t vid, T value)
{
    T stored{};
    if (!item.getValue(vid, &stored, sizeof stored) || stored != value)
        item.insertValueT<T>(vid, value);
}

kelm::RCPtr<SetupItem> firstWithKey(SetupItem& page, std::uint16_t typeId, std::uint8_t key)
{
    const std::int32_t count = page.childCount(typeId);
    for (std::int32_t i = 0; i < count; ++i) {
        const kelm::RCPtr<SetupItem> child = page.childAt(typeId, i);
        if (child && storedOr<std::uint8_t>(*child, VID_KEY_ID, NoKey) == key)
            return child;
    }
    return {};
}

} // namespace

kelm::RCPtr<SetupItem> findKeypadEvent(SetupItem& page, std::uint8_t effectKind, std::uint8_t key,
                                       std::uint16_t clickKind, SetupItem* item)
{
    const std::int32_t count = page.childCount(TID_KEYPAD_EVENT);
    for (std::int32_t i = 0; i < count; ++i) {
        const kelm::RCPtr<SetupItem> event = page.childAt(TID_KEYPAD_EVENT, i);
        if (!event || storedOr<std::uint8_t>(*event, VID_KEY_ID, NoKey) != key ||
            storedOr<std::uint8_t>(*event, VID_EVENT_TYPE, 255) != effectKind ||
            storedOr<std::uint16_t>(*event, VID_IDNUM, 65535) != clickKind)
            continue;
        if (event->getReference(TriggeredItemReference).get() == item)
            return event;
    }
    return {};
}

kelm::RCPtr<SetupItem> ensureKeypadEvent(Setup& setup, int page, std::uint8_t effectKind, std::uint8_t key,
                                         std::uint16_t clickKind, SetupItem* item)
{
    const kelm::RCPtr<SetupItem> pageItem = setup.page(page);
    if (!pageItem)
        return {};
    if (kelm::RCPtr<SetupItem> found = findKeypadEvent(*pageItem, effectKind, key, clickKind, item))
        return found;
    std::uint16_t highest = 0;
    const std::int32_t count = pageItem->childCount(TID_KEYPAD_EVENT);
    for (std::int32_t i = 0; i < count; ++i)
        if (const kelm::RCPtr<SetupItem> event = pageItem->childAt(TID_KEYPAD_EVENT, i))
            highest = std::max(highest, storedOr<std::uint16_t>(*event, VID_PRIORITY, 0));
    const kelm::RCPtr<SetupItem> event = pageItem->insertChild(TID_KEYPAD_EVENT, -1);
    if (!event)
        return {};
    event->insertValueT<std::uint8_t>(VID_KEY_ID, key);
    event->insertValueT<std::uint8_t>(VID_EVENT_TYPE, effectKind);
    event->insertValueT<std::uint16_t>(VID_IDNUM, clickKind);
    event->insertValueT<std::uint16_t>(VID_PRIORITY, static_cast<std::uint16_t>(highest + 1));
    if (item)
        event->setReference(TriggeredItemReference, VID_NAME, *item);
    return event;
}

void setOutputEvent(Setup& setup, int page, std::uint8_t effectKind, std::uint8_t key, std::uint16_t priority,
                    std::uint16_t count)
{
    const kelm::RCPtr<SetupItem> event = ensureKeypadEvent(setup, page, effectKind, key, OutputEventClick, nullptr);
    if (!event)
        return;
    storeIfDifferent<std::uint16_t>(*event, VID_PRIORITY, priority);
    storeIfDifferent<std::uint16_t>(*event, VID_COUNT, count);
}

kelm::RCPtr<SetupItem> ensureEventGauge(Setup& setup, int page, std::uint8_t key, const kelm::String& name)
{
    const kelm::RCPtr<SetupItem> pageItem = setup.page(page);
    if (!pageItem)
        return {};
    if (kelm::RCPtr<SetupItem> found = firstWithKey(*pageItem, TID_GAUGE, key))
        return found;
    const kelm::RCPtr<SetupItem> gauge = pageItem->insertChild(TID_GAUGE, -1);
    if (!gauge)
        return {};
    if (!name.empty())
        gauge->setString(VID_NAME, name);
    gauge->insertValueT<std::uint16_t>(VID_GAUGE, EventGaugeKind);
    gauge->insertValueT<std::uint8_t>(VID_REL_RATE, 1);
    gauge->insertValueT<std::uint8_t>(VID_KEY_ID, key);
    return gauge;
}

void addUserEventSource(Setup& setup, SetupItem& source, int page, std::uint8_t key)
{
    const kelm::String name = kelm::String(L"Event: ") + source.getString(VID_NAME);
    const kelm::RCPtr<SetupItem> gauge = ensureEventGauge(setup, page, key, name);
    if (gauge && gauge->getReference(SourceReference).get() != &source)
        gauge->setReference(SourceReference, VID_NAME, source);
}

void addUserEvent(Setup& setup, SetupItem& source, int page, std::uint8_t effectKind, std::uint8_t key,
                  std::uint16_t priority, std::uint16_t count)
{
    addUserEventSource(setup, source, page, key);
    setOutputEvent(setup, page, effectKind, key, priority, count);
}

void removeUserEvent(Setup& setup, int page, std::uint8_t key)
{
    const kelm::RCPtr<SetupItem> pageItem = setup.page(page);
    if (!pageItem)
        return;
    if (const kelm::RCPtr<SetupItem> gauge = firstWithKey(*pageItem, TID_GAUGE, key))
        gauge->removeFromParent();
    if (const kelm::RCPtr<SetupItem> event = firstWithKey(*pageItem, TID_KEYPAD_EVENT, key))
        event->removeFromParent();
}

bool removeEventGauges(SetupItem& channelItem)
{
    if (!channelItem.isAttached())
        return false;
    std::vector<kelm::RCPtr<SetupItem>> gauges;
    for (const kelm::RCPtr<SetupItem>& record : channelItem.collectDependents()) {
        kelm::RCPtr<SetupItem> gauge = record->parentItem();
        if (!gauge || !gauge->isAttached() || gauge->typeId() != TID_GAUGE ||
            storedOr<std::uint16_t>(*gauge, VID_GAUGE, 0) != EventGaugeKind)
            continue;
        if (std::find(gauges.begin(), gauges.end(), gauge) == gauges.end())
            gauges.push_back(std::move(gauge));
    }
    for (const kelm::RCPtr<SetupItem>& gauge : gauges) {
        const std::uint8_t key = storedOr<std::uint8_t>(*gauge, VID_KEY_ID, 0);
        kelm::RCPtr<SetupItem> page = gauge->parentItem();
        while (page && page->typeId() != TID_SCREEN_PAGES)
            page = page->parentItem();
        if (page)
            if (const kelm::RCPtr<SetupItem> event = firstWithKey(*page, TID_KEYPAD_EVENT, key))
                event->removeFromParent();
        gauge->removeFromParent();
    }
    return !gauges.empty();
}

bool removeInvalidUserEvents(Setup& setup, int page)
{
    const kelm::RCPtr<SetupItem> pageItem = setup.page(page);
    if (!pageItem)
        return false;
    const std::uint8_t first =
        setup.displayDefinition().displayTypeId == 8 ? FirstUserKeyOfType8 : FirstUserKey;
    const auto isUserKey = [first](std::uint8_t key) { return key >= first && key <= LastUserKey; };
    std::vector<kelm::RCPtr<SetupItem>> invalid;
    std::unordered_set<std::uint8_t> raised;
    bool raisedRead = false;
    const std::int32_t count = pageItem->childCount(TID_KEYPAD_EVENT);
    for (std::int32_t i = 0; i < count; ++i) {
        kelm::RCPtr<SetupItem> event = pageItem->childAt(TID_KEYPAD_EVENT, i);
        if (!event)
            continue;
        const std::uint8_t key = storedOr<std::uint8_t>(*event, VID_KEY_ID, NoKey);
        if (!isUserKey(key))
            continue;
        // The keys the gauges of all screens carry, read once and only when a user key is met.
        if (!raisedRead) {
            raisedRead = true;
            if (const kelm::RCPtr<SetupItem> allScreens = setup.page(0)) {
                const std::int32_t gauges = allScreens->childCount(TID_GAUGE);
                for (std::int32_t g = 0; g < gauges; ++g)
                    if (const kelm::RCPtr<SetupItem> gauge = allScreens->childAt(TID_GAUGE, g))
                        raised.insert(storedOr<std::uint8_t>(*gauge, VID_KEY_ID, NoKey));
            }
        }
        if (!raised.contains(key))
            invalid.push_back(std::move(event));
    }
    if (invalid.empty())
        return false;
    const kelm::SetupUndoScope scope(setup, kelm::translate(L"Remove invalid user events on screen %0").arg(page));
    for (const kelm::RCPtr<SetupItem>& event : invalid)
        if (event->isAttached())
            event->removeFromParent();
    return true;
}
