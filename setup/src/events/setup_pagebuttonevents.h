// The keypad events that let a single-button display step through its pages: the first
// events of a page, fixed by the page's number. Both write inside whatever undo step the
// caller has open.
#pragma once

#include "document/setup_node.h"

#include <cstdint>

// Makes the page's keypad event at index carry key 5, the event type, the key type, priority
// 0 and, for event type 6, the screen; the keypad event group is made and grown as needed.
// True when anything was added or written.
bool setKeypadEvent(SetupItem& page, std::uint16_t keyType, std::uint8_t eventType, std::uint16_t screen,
                    std::int32_t index);

// Pages 1 to 3 show the next page, page 4 the first; pages 5 and 6 get event type 29 on a click
// and page 1 on a hold. Any other page is left alone. True when anything changed.
bool fixPageButtonEvents(SetupItem& page);
