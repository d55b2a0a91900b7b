/*
 * Maps a page's number to one or two keypad events at fixed positions in the page's event group.
 * Values are compared before they are written, so a second run over a page that is already right
 * writes no value and answers false.
 */
#include "events/setup_pagebuttonevents.h"

#include "storage_ids.h"

namespace {

constexpr std::uint8_t ButtonKey = 5;
constexpr std::uint8_t ShowScreenEvent = 6;
constexpr std::uint8_t HoldPageEvent = 29;
constexpr std::uint16_t ClickKeyType = 0;
constexpr std::uint16_t HoldKeyType = 2;

template <class T>
bool writeIfDifferent(SetupItem& item, std::uint16_t vid, T value)
{
    T stored{};
    if (item.getValueTP(vid, stored) && stored == value)
        return false;
    return item.insertValueT<T>(vid, value);
}

} // namespace

bool setKeypadEvent(SetupItem& page, std::uint16_t keyType, std::uint8_t eventType, std::uint16_t screen,
                    std::int32_t index)
{
    const kelm::RCPtr<SetupGroup> group = page.childGroup(TID_KEYPAD_EVENT, true);
    if (!group || index < 0)
        return false;
    bool changed = false;
    // Grows the group just far enough: index 1 in an empty group makes two events, the first left
    // for its own call to fill.
    if (group->size() <= index)
        changed = static_cast<SetupGroupImpl*>(group.get())->resize(index + 1) || changed;
    const kelm::RCPtr<SetupItem> event = group->itemAt(index);
    if (!event)
        return changed;
    // The write stands left of the || in each of these lines; the other way round, an earlier
    // change would short-circuit the later writes.
    changed = writeIfDifferent<std::uint8_t>(*event, VID_KEY_ID, ButtonKey) || changed;
    changed = writeIfDifferent<std::uint8_t>(*event, VID_EVENT_TYPE, eventType) || changed;
    changed = writeIfDifferent<std::uint16_t>(*event, VID_IDNUM, keyType) || changed;
    changed = writeIfDifferent<std::uint16_t>(*event, VID_PRIORITY, 0) || changed;
    // For other event types the screen argument is ignored and a stored VID_COUNT stays, so the 0
    // passed with event type 29 is never written.
    if (eventType == ShowScreenEvent)
        changed = writeIfDifferent<std::uint16_t>(*event, VID_COUNT, screen) || changed;
    return changed;
}

bool fixPageButtonEvents(SetupItem& page)
{
    std::uint16_t number = 0;
    // A page without a number counts as 0 and ends in the default case, untouched.
    if (!page.getValueTP(VID_IDNUM, number))
        number = 0;
    switch (number) {
    case 1:
    case 2:
    case 3:
        return setKeypadEvent(page, ClickKeyType, ShowScreenEvent, static_cast<std::uint16_t>(number + 1), 0);
    case 4:
        return setKeypadEvent(page, ClickKeyType, ShowScreenEvent, 1, 0);
    case 5:
    case 6: {
        // Both events are set whatever the first answered.
        const bool first = setKeypadEvent(page, ClickKeyType, HoldPageEvent, 0, 0);
        // The hold event takes index 1, as index 0 holds the click event.
        const bool second = setKeypadEvent(page, HoldKeyType, ShowScreenEvent, 1, 1);
        return first || second;
    }
    default:
        return false;
    }
}
