// User events: a trigger channel reaches the keypad events it raises through a numbered event
// slot. An event gauge (VID_GAUGE 16) on a page binds the slot to its source channel, and the
// page's keypad events that carry the slot with click kind 3 ("Output Event") are the effects.
// The operations write inside whatever undo step the caller has open. A page number the
// setup lacks makes each of them do nothing.
#pragma once

#include "document/setup_node.h"

#include "core/kelm_rcobject.h"

#include <cstdint>

class Setup;

inline constexpr std::uint8_t NoKey = 255;
inline constexpr std::uint16_t OutputEventClick = 3;
inline constexpr std::uint16_t EventGaugeKind = 16;
// The keys a user event can carry: from 100 (102 on display type 8, whose first two are the
// display's own) up to 254.
inline constexpr std::uint8_t FirstUserKey = 100;
inline constexpr std::uint8_t FirstUserKeyOfType8 = 102;
inline constexpr std::uint8_t LastUserKey = 254;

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
// Removes every attached event gauge (VID_GAUGE 16) that holds a reference to the channel
// item, each after the first keypad event of its key (0 when it has none) on its own page,
// which the key raised; true when any went. Nothing for a detached item.
bool removeEventGauges(SetupItem& channelItem);
// Removes the page's keypad events whose key (missing: 255) is a user key that no gauge of the
// "All Screens" page (page 0) carries, so that nothing can raise them, in one undo step
// "Remove invalid user events on screen <page number>"; true when any went. Nothing for a
// page the setup lacks.
bool removeInvalidUserEvents(Setup& setup, int page);
