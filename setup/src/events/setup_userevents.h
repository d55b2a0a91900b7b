// User events: a trigger channel reaches the keypad events it raises through a numbered event
// slot. An event gauge (VID_GAUGE 16) on a page binds the slot to its source channel, and the
// page's keypad events that carry the slot with click kind 3 ("Output Event") are the effects.
// The operations write inside whatever undo step the caller has open. A page number the
// setup lacks makes each of them do nothing.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <vector>

class Setup;

inline constexpr std::uint8_t NoKey = 255;
inline constexpr std::uint16_t OutputEventClick = 3;
inline constexpr std::uint16_t EventGaugeKind = 16;
// The keys a user event can carry: from 100 (102 on display type 8, whose first two are the
// display's own) up to 254.
inline constexpr std::uint8_t FirstUserKey = 100;
inline constexpr std::uint8_t FirstUserKeyOfType8 = 102;
inline constexpr std::uint8_t LastUserKey = 254;
// Keys below this are display buttons on every display type.
inline constexpr std::uint8_t FirstNonButtonKey = 100;
// What a keypad event's reference 66 and an event gauge's reference 1 point at.
inline constexpr std::uint16_t TriggeredItemReference = 66;
inline constexpr std::uint16_t EventSourceReference = 1;

// ---- names and tests of keys ----

// "Reset Button" (1), "Select Button" (2), "Down Button" (4), "Up Button" (5; "Page Button"
// on display type 8), else "Button<key>".
kelm::String buttonName(const Setup& setup, std::uint8_t key);
// "Click", "Long Click", "Hold", "Output Event", "Long Hold" for 0 to 4, else the number.
kelm::String clickKindName(std::uint16_t kind);
// 100, or 102 on display type 8.
std::uint8_t userEventSlotBase(const Setup& setup);
// At or above the slot base and not 255.
bool isUserEventKey(const Setup& setup, std::uint8_t key);
// Below 100, whatever the display type.
bool isButtonKey(std::uint8_t key);

// ---- keypad event queries ----

// Which keys collectKeypadEvents keeps. AllScreensButtons looks at page 0 whatever page is
// given and keeps keys 0 to 99.
enum class KeypadEventKeys
{
    Any,
    UserEvents,
    AllScreensButtons,
};

// The keypad events of the page, in child order, whose effect kind is the kind (an event
// without one never matches) and whose reference 66 is the item; a missing key counts as 255.
std::vector<kelm::RCPtr<SetupItem>> collectKeypadEvents(Setup& setup, int page, SetupItem& item,
                                                        std::uint8_t effectKind,
                                                        KeypadEventKeys keys = KeypadEventKeys::Any);
// The same, keeping the events of one key.
std::vector<kelm::RCPtr<SetupItem>> collectKeypadEvents(Setup& setup, int page, SetupItem& item,
                                                        std::uint8_t effectKind, std::uint8_t key);

// The first keypad event of the page whose key (missing: 255), effect kind (missing: 255),
// click kind (missing: 65535) and reference 66 all match; a null item matches events without
// reference 66.
kelm::RCPtr<SetupItem> findKeypadEvent(SetupItem& page, std::uint8_t effectKind, std::uint8_t key,
                                       std::uint16_t clickKind, SetupItem* item);
// findKeypadEvent, else a new keypad event at the end of the page's keypad events with the
// key, effect kind, click kind, the page's highest priority plus one (1 when none has one) and,
// for an item, reference 66.
kelm::RCPtr<SetupItem> ensureKeypadEvent(Setup& setup, int page, std::uint8_t effectKind, std::uint8_t key,
                                         std::uint16_t clickKind, SetupItem* item);
// ensureKeypadEvent with click kind 3 and no item; then the priority and the count, each
// written only when missing or different.
void setOutputEvent(Setup& setup, int page, std::uint8_t effectKind, std::uint8_t key, std::uint16_t priority,
                    std::uint16_t count);
// The page's first gauge with the key, else a new event gauge of it.
kelm::RCPtr<SetupItem> ensureEventGauge(Setup& setup, int page, std::uint8_t key, const kelm::String& name);
// The event gauge "Event: <source name>" of the key, its reference 1 at the source.
void addUserEventSource(Setup& setup, SetupItem& source, int page, std::uint8_t key);
void addUserEvent(Setup& setup, SetupItem& source, int page, std::uint8_t effectKind, std::uint8_t key,
                  std::uint16_t priority, std::uint16_t count);
// The page's first gauge with the key, then its first keypad event with the key.
void removeUserEvent(Setup& setup, int page, std::uint8_t key);
// The event gauges (VID_GAUGE 16) of page 0 with a user event key whose reference 1 is the
// source, in child order.
std::vector<kelm::RCPtr<SetupItem>> eventGaugesFor(Setup& setup, SetupItem& source);
// Page 0 has a gauge of any kind carrying the slot.
bool hasEventGauge(Setup& setup, std::uint8_t slot);
// The lowest slot from the base that no gauge of page 0 carries, whatever its kind.
// kelm::Exception "Invalid screen ID" without page 0, "No more event slots available" past 254.
std::uint8_t allocateUserEventSlot(Setup& setup);
// The key of the source's first event gauge (255 when it has none); without one, a newly
// allocated slot bound to the source by an event gauge on page 0.
std::uint8_t userEventSlotFor(Setup& setup, SetupItem& source);
// A keypad event of one of the pages 0 to the screen count carries the key (missing: 255).
bool isKeyUsedOnAnyPage(Setup& setup, std::uint8_t key);
// Removes the page's event gauges whose user event key no keypad event of the page, nor of
// any page 0 to the screen count, carries.
void removeUnusedEventGauges(Setup& setup, int page);
// Removes every attached event gauge (VID_GAUGE 16) that holds a reference to the channel
// item, each after the first keypad event of its key (0 when it has none) on its own page,
// which the key raised; true when any went. Nothing for a detached item.
bool removeEventGaugesOf(SetupItem& channelItem);
// Removes the page's keypad events whose key (missing: 255) is a user event key that no gauge
// of the "All Screens" page (page 0) carries, so that nothing can raise them, in one undo step
// "Remove invalid user events on screen <page number>"; true when any went. Nothing for a
// page the setup lacks.
bool removeInvalidUserEvents(Setup& setup, int page);
