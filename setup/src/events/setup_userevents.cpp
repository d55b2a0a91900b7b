/*
 * Reads and edits the keypad events and event gauges stored on the setup's pages. An event ties a
 * key and click kind to an effect, often on a referenced item. Keys from a base that depends on
 * the display serve as user event slots: a gauge with the same key refers to the channel that
 * raises the event. The key is the only link between the two. New slots are chosen by the gauges
 * of page 0, and a slot is taken once its gauge exists. Two clean-up functions remove event gauges
 * whose key no event uses, and user events whose key no gauge of page 0 carries.
 */
#include "events/setup_userevents.h"

#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

namespace {

// The stored value when it has the width of T, else the fallback.
template <class T>
T storedOr(SetupItem& item, std::uint16_t vid, T fallback)
{
    return item.storedValueTP<T>(vid).value_or(fallback);
}

// Storing the value an item already has makes no edit. A missing value is unequal to every value,
// so even 0 is written when nothing is stored.
template <class T>
void storeIfDifferent(SetupItem& item, std::uint16_t vid, T value)
{
    if (item.storedValueTP<T>(vid) != value)
        item.insertValueT<T>(vid, value);
}

// An item without a key reads as NoKey, which isUserEventKey rejects, so it is never taken for a
// user event slot.
std::uint8_t keyOf(SetupItem& item)
{
    return storedOr<std::uint8_t>(item, VID_KEY_ID, NoKey);
}

// Goes by child order, so of several items with the key only the first is found. Asking for NoKey
// also finds an item that stores no key.
kelm::RCPtr<SetupItem> firstWithKey(SetupItem& page, std::uint16_t typeId, std::uint8_t key)
{
    const std::int32_t count = page.childCount(typeId);
    for (std::int32_t i = 0; i < count; ++i) {
        const kelm::RCPtr<SetupItem> child = page.childAt(typeId, i);
        if (child && keyOf(*child) == key)
            return child;
    }
    return {};
}

// The keys the keypad events of the pages 0 to the screen count carry (missing: 255).
std::unordered_set<std::uint8_t> keysUsedOnAnyPage(Setup& setup)
{
    std::unordered_set<std::uint8_t> keys;
    const std::uint32_t last = setup.displayDefinition().nScreens;
    // The screen count is itself a page number, because page 0 comes before the screens; the loop
    // therefore includes it.
    for (std::uint32_t number = 0; number <= last; ++number) {
        const kelm::RCPtr<SetupItemImpl> page = setup.page(static_cast<int>(number));
        if (!page)
            continue;
        const std::int32_t count = page->childCount(TID_KEYPAD_EVENT);
        for (std::int32_t i = 0; i < count; ++i)
            if (const kelm::RCPtr<SetupItem> event = page->childAt(TID_KEYPAD_EVENT, i))
                keys.insert(keyOf(*event));
    }
    return keys;
}

// The scan behind both forms of collectKeypadEvents. It returns the matches in child order as a
// list of their own, so that a caller can remove them without disturbing a running index.
template <class KeepKey>
std::vector<kelm::RCPtr<SetupItem>> keypadEventsOf(Setup& setup, int page, SetupItem& item, std::uint8_t effectKind,
                                                   KeepKey keepKey)
{
    std::vector<kelm::RCPtr<SetupItem>> found;
    const kelm::RCPtr<SetupItemImpl> pageItem = setup.page(page);
    if (!pageItem)
        return found;
    const std::int32_t count = pageItem->childCount(TID_KEYPAD_EVENT);
    for (std::int32_t i = 0; i < count; ++i) {
        kelm::RCPtr<SetupItem> event = pageItem->childAt(TID_KEYPAD_EVENT, i);
        // An event without a stored effect kind is an empty optional here and never matches. The
        // reference is looked up only for events that pass these tests.
        if (!event || event->storedValueTP<std::uint8_t>(VID_EVENT_TYPE) != effectKind || !keepKey(keyOf(*event)))
            continue;
        // Identity decides, not the name: another item with the same name does not match.
        if (event->getReference(TriggeredItemReference).get() == &item)
            found.push_back(std::move(event));
    }
    return found;
}

} // namespace

kelm::String buttonName(const Setup& setup, std::uint8_t key)
{
    switch (key) {
    case 1:
        return kelm::translate(L"Reset Button");
    case 2:
        return kelm::translate(L"Select Button");
    case 4:
        return kelm::translate(L"Down Button");
    // The name of key 5 is the only one here that depends on the display.
    case 5:
        return setup.displayDefinition().isType8Family() ? kelm::translate(L"Page Button")
                                                         : kelm::translate(L"Up Button");
    // Other keys show their number, so key 3 becomes "Button3". The cast passes the key on as a
    // number rather than as a character type.
    default:
        return kelm::translate(L"Button%0").arg(static_cast<unsigned>(key));
    }
}

kelm::String clickKindName(std::uint16_t kind)
{
    switch (kind) {
    case 0:
        return kelm::translate(L"Click");
    case 1:
        return kelm::translate(L"Long Click");
    case 2:
        return kelm::translate(L"Hold");
    case 3:
        return kelm::translate(L"Output Event");
    case 4:
        return kelm::translate(L"Long Hold");
    // A kind without a name appears as its bare number, 7 as "7".
    default:
        return kelm::translate(L"%0").arg(static_cast<unsigned>(kind));
    }
}

// The first key of the user event slots. It differs between display families, so a key number
// alone does not tell whether it belongs to a user event.
std::uint8_t userEventSlotBase(const Setup& setup)
{
    return setup.displayDefinition().isType8Family() ? FirstUserKeyOfType8 : FirstUserKey;
}

// LastUserKey plays no part here; that limit is checked when a slot is allocated.
bool isUserEventKey(const Setup& setup, std::uint8_t key)
{
    return key >= userEventSlotBase(setup) && key != NoKey;
}

// This bound is the same for every display, unlike the first user event key.
bool isButtonKey(std::uint8_t key)
{
    return key < FirstNonButtonKey;
}

std::vector<kelm::RCPtr<SetupItem>> collectKeypadEvents(Setup& setup, int page, SetupItem& item,
                                                        std::uint8_t effectKind, KeypadEventKeys keys)
{
    switch (keys) {
    case KeypadEventKeys::UserEvents: {
        // The base is looked up once for the whole scan; the test in the lambda is the one
        // isUserEventKey makes.
        const std::uint8_t base = userEventSlotBase(setup);
        return keypadEventsOf(setup, page, item, effectKind,
                              [base](std::uint8_t key) { return key >= base && key != NoKey; });
    }
    // This choice ignores the page argument and reads page 0.
    case KeypadEventKeys::AllScreensButtons:
        return keypadEventsOf(setup, 0, item, effectKind, [](std::uint8_t key) { return isButtonKey(key); });
    case KeypadEventKeys::Any:
        break;
    }
    return keypadEventsOf(setup, page, item, effectKind, [](std::uint8_t) { return true; });
}

// With NoKey this also collects the events that store no key.
std::vector<kelm::RCPtr<SetupItem>> collectKeypadEvents(Setup& setup, int page, SetupItem& item,
                                                        std::uint8_t effectKind, std::uint8_t key)
{
    return keypadEventsOf(setup, page, item, effectKind, [key](std::uint8_t stored) { return stored == key; });
}

// A null item is no wildcard: it asks for an event whose triggered item reference yields nothing,
// the kind setOutputEvent works with. An event that refers to an item is then passed over.
kelm::RCPtr<SetupItem> findKeypadEvent(SetupItem& page, std::uint8_t effectKind, std::uint8_t key,
                                       std::uint16_t clickKind, SetupItem* item)
{
    const std::int32_t count = page.childCount(TID_KEYPAD_EVENT);
    for (std::int32_t i = 0; i < count; ++i) {
        const kelm::RCPtr<SetupItem> event = page.childAt(TID_KEYPAD_EVENT, i);
        // Missing values read as NoKey, 255 and 65535, so an incomplete event does not match a
        // search for ordinary values.
        if (!event || keyOf(*event) != key ||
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
    // A new event ranks one above the highest priority on the page, whatever keys and items the
    // others have: beside 4, 10 and 7 it gets 11, and on a page without events it gets 1.
    std::uint16_t highest = 0;
    const std::int32_t count = pageItem->childCount(TID_KEYPAD_EVENT);
    for (std::int32_t i = 0; i < count; ++i)
        if (const kelm::RCPtr<SetupItem> event = pageItem->childAt(TID_KEYPAD_EVENT, i))
            highest = std::max(highest, storedOr<std::uint16_t>(*event, VID_PRIORITY, 0));
    const kelm::RCPtr<SetupItem> event = pageItem->insertChild(TID_KEYPAD_EVENT, -1);
    if (!event)
        return {};
    // Key, effect kind, click kind and item are what findKeypadEvent compares, so they all have to
    // be set for a second call with the same arguments to return this event rather than add
    // another.
    event->insertValueT<std::uint8_t>(VID_KEY_ID, key);
    event->insertValueT<std::uint8_t>(VID_EVENT_TYPE, effectKind);
    event->insertValueT<std::uint16_t>(VID_IDNUM, clickKind);
    event->insertValueT<std::uint16_t>(VID_PRIORITY, static_cast<std::uint16_t>(highest + 1));
    if (item)
        event->setReference(TriggeredItemReference, VID_NAME, *item);
    return event;
}

// Passes no item, so the event is identified by key, effect kind and output click alone. Calling
// it again updates priority and count of the same event.
void setOutputEvent(Setup& setup, int page, std::uint8_t effectKind, std::uint8_t key, std::uint16_t priority,
                    std::uint16_t count)
{
    const kelm::RCPtr<SetupItem> event = ensureKeypadEvent(setup, page, effectKind, key, OutputEventClick, nullptr);
    if (!event)
        return;
    // Replaces the priority that ensureKeypadEvent worked out for a new event.
    storeIfDifferent<std::uint16_t>(*event, VID_PRIORITY, priority);
    storeIfDifferent<std::uint16_t>(*event, VID_COUNT, count);
}

// The key alone decides whether the page already has the gauge. An existing one is returned
// unchanged, so the name is used only for a new gauge.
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
    // This kind marks the gauge as an event gauge; eventGaugesFor, removeEventGaugesOf and
    // removeUnusedEventGauges pass over gauges of any other kind.
    gauge->insertValueT<std::uint16_t>(VID_GAUGE, EventGaugeKind);
    gauge->insertValueT<std::uint8_t>(VID_REL_RATE, 1);
    gauge->insertValueT<std::uint8_t>(VID_KEY_ID, key);
    return gauge;
}

void addUserEventSource(Setup& setup, SetupItem& source, int page, std::uint8_t key)
{
    const kelm::String name = kelm::String(L"Event: ") + source.getString(VID_NAME);
    const kelm::RCPtr<SetupItem> gauge = ensureEventGauge(setup, page, key, name);
    // A slot has one source: a gauge that refers to another channel is bound to this one, which
    // then stands behind each event using the key. An unchanged source is not written again.
    if (gauge && gauge->getReference(EventSourceReference).get() != &source)
        gauge->setReference(EventSourceReference, VID_NAME, source);
}

// Makes both halves of a user event: the gauge that names the source and the event that carries
// the effect. They belong together only through the key, so both calls must get the same one.
void addUserEvent(Setup& setup, SetupItem& source, int page, std::uint8_t effectKind, std::uint8_t key,
                  std::uint16_t priority, std::uint16_t count)
{
    addUserEventSource(setup, source, page, key);
    setOutputEvent(setup, page, effectKind, key, priority, count);
}

// Removes at most one gauge and one event, the first of each with the key; either may be missing.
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

// Returns true when at least one gauge was removed. An item that is not attached gives false
// before its dependents are read.
bool removeEventGaugesOf(SetupItem& channelItem)
{
    if (!channelItem.isAttached())
        return false;
    std::vector<kelm::RCPtr<SetupItem>> gauges;
    for (const kelm::RCPtr<SetupItem>& record : channelItem.collectDependents()) {
        // The dependents are records below the items that refer to the channel, so the parent of a
        // record is the candidate gauge.
        kelm::RCPtr<SetupItem> gauge = record->parentItem();
        if (!gauge || !gauge->isAttached() || gauge->typeId() != TID_GAUGE ||
            storedOr<std::uint16_t>(*gauge, VID_GAUGE, 0) != EventGaugeKind)
            continue;
        // A gauge may refer to the channel through several records; listing it once keeps it from
        // being removed twice.
        if (std::find(gauges.begin(), gauges.end(), gauge) == gauges.end())
            gauges.push_back(std::move(gauge));
    }
    for (const kelm::RCPtr<SetupItem>& gauge : gauges) {
        const std::uint8_t key = storedOr<std::uint8_t>(*gauge, VID_KEY_ID, 0);
        kelm::RCPtr<SetupItem> page = gauge->parentItem();
        // Climbs from the gauge to the page that holds it. This has to happen before the gauge is
        // removed, since the way up starts at its parent.
        while (page && page->typeId() != TID_SCREEN_PAGES)
            page = page->parentItem();
        if (page)
            if (const kelm::RCPtr<SetupItem> event = firstWithKey(*page, TID_KEYPAD_EVENT, key))
                event->removeFromParent();
        gauge->removeFromParent();
    }
    return !gauges.empty();
}

// Only page 0 is searched, and a gauge has to be of the event kind, carry a user event key and
// refer to this very item. The result is in child order, so userEventSlotFor takes the first slot.
std::vector<kelm::RCPtr<SetupItem>> eventGaugesFor(Setup& setup, SetupItem& source)
{
    std::vector<kelm::RCPtr<SetupItem>> found;
    const kelm::RCPtr<SetupItemImpl> page = setup.page(0);
    if (!page)
        return found;
    const std::int32_t count = page->childCount(TID_GAUGE);
    for (std::int32_t i = 0; i < count; ++i) {
        kelm::RCPtr<SetupItem> gauge = page->childAt(TID_GAUGE, i);
        if (!gauge || gauge->storedValueTP<std::uint16_t>(VID_GAUGE) != EventGaugeKind ||
            !isUserEventKey(setup, keyOf(*gauge)))
            continue;
        if (gauge->getReference(EventSourceReference).get() == &source)
            found.push_back(std::move(gauge));
    }
    return found;
}

// The gauge's kind does not matter, just as in allocateUserEventSlot: any gauge of page 0 with the
// key occupies the slot.
bool hasEventGauge(Setup& setup, std::uint8_t slot)
{
    const kelm::RCPtr<SetupItemImpl> page = setup.page(0);
    return page && firstWithKey(*page, TID_GAUGE, slot);
}

std::uint8_t allocateUserEventSlot(Setup& setup)
{
    const kelm::RCPtr<SetupItemImpl> page = setup.page(0);
    if (!page)
        throw kelm::Exception(kelm::translate(L"Invalid screen ID"));
    const unsigned base = userEventSlotBase(setup);
    const std::int32_t count = page->childCount(TID_GAUGE);
    // One bit per gauge: n gauges can block at most n slots, so one of the first n + 1 is free.
    std::vector<bool> taken(static_cast<std::size_t>(count), false);
    for (std::int32_t i = 0; i < count; ++i) {
        const kelm::RCPtr<SetupItem> gauge = page->childAt(TID_GAUGE, i);
        if (!gauge)
            continue;
        const unsigned key = keyOf(*gauge);
        // Testing against the base first keeps the unsigned difference from wrapping for button
        // keys. Keys beyond the vector can be ignored, as a lower slot is then free.
        if (key >= base && key - base < taken.size())
            taken[key - base] = true;
    }
    // With gauges at base, base + 1 and base + 3, three bits are kept, the first two are set and
    // the result is base + 2. With gauges at base to base + 2 the search reaches the end, which
    // gives base + 3.
    const auto free = std::find(taken.begin(), taken.end(), false);
    const unsigned slot = base + static_cast<unsigned>(free - taken.begin());
    // Compared as unsigned, before the cast to eight bits could cut off a number that is too
    // large.
    if (slot > LastUserKey)
        throw kelm::Exception(kelm::translate(L"No more event slots available"));
    return static_cast<std::uint8_t>(slot);
}

std::uint8_t userEventSlotFor(Setup& setup, SetupItem& source)
{
    const std::vector<kelm::RCPtr<SetupItem>> gauges = eventGaugesFor(setup, source);
    if (!gauges.empty())
        return keyOf(*gauges.front());
    // The gauge has to be added right after the allocation: until it exists the slot still counts
    // as free, and the next allocation would return the same one. When no slot is left, the
    // exception passes to the caller before anything is added.
    const std::uint8_t slot = allocateUserEventSlot(setup);
    addUserEventSource(setup, source, 0, slot);
    return slot;
}

// Reads the events of every page on each call; removeUnusedEventGauges, which tests many keys,
// takes the whole set once instead.
bool isKeyUsedOnAnyPage(Setup& setup, std::uint8_t key)
{
    return keysUsedOnAnyPage(setup).contains(key);
}

// A gauge is kept when an event on any page carries its key, not just on its own page: a gauge of
// page 0 used only by an event on page 3 stays. Gauges of another kind or without a user event key
// are left alone.
void removeUnusedEventGauges(Setup& setup, int page)
{
    const kelm::RCPtr<SetupItemImpl> pageItem = setup.page(page);
    if (!pageItem)
        return;
    std::unordered_set<std::uint8_t> used;
    const std::int32_t events = pageItem->childCount(TID_KEYPAD_EVENT);
    for (std::int32_t i = 0; i < events; ++i)
        if (const kelm::RCPtr<SetupItem> event = pageItem->childAt(TID_KEYPAD_EVENT, i))
            if (const std::uint8_t key = keyOf(*event); isUserEventKey(setup, key))
                used.insert(key);
    // The other pages are read once, and only when a gauge is not used on its own page.
    std::optional<std::unordered_set<std::uint8_t>> usedAnywhere;
    std::vector<kelm::RCPtr<SetupItem>> unused;
    const std::int32_t gauges = pageItem->childCount(TID_GAUGE);
    for (std::int32_t i = 0; i < gauges; ++i) {
        kelm::RCPtr<SetupItem> gauge = pageItem->childAt(TID_GAUGE, i);
        if (!gauge || gauge->storedValueTP<std::uint16_t>(VID_GAUGE) != EventGaugeKind)
            continue;
        const std::uint8_t key = keyOf(*gauge);
        if (!isUserEventKey(setup, key) || used.contains(key))
            continue;
        if (!usedAnywhere)
            usedAnywhere = keysUsedOnAnyPage(setup);
        if (!usedAnywhere->contains(key))
            unused.push_back(std::move(gauge));
    }
    // Removal waits until the scan is over, because the scan walks the children by index.
    for (const kelm::RCPtr<SetupItem>& gauge : unused)
        if (gauge->isAttached())
            gauge->removeFromParent();
}

bool removeInvalidUserEvents(Setup& setup, int page)
{
    const kelm::RCPtr<SetupItem> pageItem = setup.page(page);
    if (!pageItem)
        return false;
    std::vector<kelm::RCPtr<SetupItem>> invalid;
    std::unordered_set<std::uint8_t> raised;
    // Tells "not read yet" from "read and empty", so a page 0 without gauges is not read again for
    // every event.
    bool raisedRead = false;
    const std::int32_t count = pageItem->childCount(TID_KEYPAD_EVENT);
    for (std::int32_t i = 0; i < count; ++i) {
        kelm::RCPtr<SetupItem> event = pageItem->childAt(TID_KEYPAD_EVENT, i);
        if (!event)
            continue;
        const std::uint8_t key = keyOf(*event);
        if (!isUserEventKey(setup, key))
            continue;
        // The keys the gauges of all screens carry (hasEventGauge for every key at once),
        // read once and only when a user key is met.
        if (!raisedRead) {
            raisedRead = true;
            if (const kelm::RCPtr<SetupItem> allScreens = setup.page(0)) {
                const std::int32_t gauges = allScreens->childCount(TID_GAUGE);
                for (std::int32_t g = 0; g < gauges; ++g)
                    if (const kelm::RCPtr<SetupItem> gauge = allScreens->childAt(TID_GAUGE, g))
                        raised.insert(keyOf(*gauge));
            }
        }
        // Only the gauges of page 0 count, whichever page is being checked.
        if (!raised.contains(key))
            invalid.push_back(std::move(event));
    }
    // Leaves before the undo scope is opened, so a page with nothing to remove gets no undo step.
    if (invalid.empty())
        return false;
    const kelm::SetupUndoScope scope(setup, kelm::translate(L"Remove invalid user events on screen %0").arg(page));
    for (const kelm::RCPtr<SetupItem>& event : invalid)
        if (event->isAttached())
            event->removeFromParent();
    return true;
}
