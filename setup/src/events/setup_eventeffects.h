// Effects and actions of the events tab. An action is a press of a display button in one way
// (click, long click, hold, long hold) or the event output of an alarm or on-change channel;
// each action carries, per page, an ordered list of effects, each a keypad event of the page.
// Here: the effect kinds with their texts, the actions of a display, the rule that matches a
// stored keypad event to an action, the effects a setup offers, and adding, renumbering and
// removing effects. The edits write inside whatever undo step the caller has open.
#pragma once

#include "document/setup_node.h"
#include "events/setup_triggerchannels.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

class Setup;

// The effect kinds (VID_EVENT_TYPE) the designer names beside OpenScreenEffect (6); the codes
// are the firmware's.
inline constexpr std::uint8_t RevertEffect = 5;
inline constexpr std::uint8_t AnalogueCalibrationEffect = 18;
inline constexpr std::uint8_t PreviousScreenEffect = 29;
// The click kind of every channel action.
inline constexpr std::uint8_t ChannelActionClick = 3;

// One effect as the lists show it. The display text is made once and kept; only an "Open
// screen" row makes it again, when the setup's revision moved (screen titles change it).
struct EffectRow
{
    EffectRow() = default;
    EffectRow(kelm::String base, std::uint8_t effectKind, std::uint16_t order = 0)
        : baseText(std::move(base)), kind(effectKind), priority(order)
    {
    }

    kelm::String baseText;
    std::uint8_t kind = 0;
    std::uint16_t priority = 0;
    kelm::String cachedText;
    std::int64_t revision = -1;
};

// A button action has an empty name, the button as key and its click kind; a channel action
// the channel's name, key 255 and click kind 3. The empty action stands for none selected.
struct EventAction
{
    kelm::String name;
    kelm::String text;
    std::uint8_t key = 0;
    std::uint8_t clickKind = 0;

    bool isEmpty() const { return name.empty() && text.empty() && key == 0 && clickKind == 0; }
    friend bool operator==(const EventAction&, const EventAction&) = default;
};

// ---- texts ----

// "Reset", "Select", "Down", "Up" for the buttons 1, 2, 4, 5; empty for any other.
kelm::String eventButtonText(std::uint8_t button);
// "click", "long click", "hold", "long hold" for 0, 1, 2, 4; empty for 3 and any other.
kelm::String eventClickText(std::uint8_t clickKind);
// The text of an effect of the kind with the base text: the base text and a " : " suffix for
// the channel kinds, the fixed text of a fixed kind, "Open screen " and the base text for 6,
// the base text alone for a kind the designer does not know.
kelm::String effectKindText(std::uint8_t kind, const kelm::String& baseText);
// Kinds 5, 6, 18 and 25 to 29 act on no channel.
bool effectNeedsTarget(std::uint8_t kind);
// The row's text with the setup at hand (see EffectRow): for kind 6, "Open screen %0" with the
// title of the screen the base text numbers while that page exists.
kelm::String displayText(EffectRow& row, const Setup& setup);

// ---- actions ----

// Every pair of the display's event buttons and click kinds, buttons outside, click kinds
// inside, both ascending; texts "%0 %1".
std::vector<EventAction> buttonActions(const Setup& setup);
// The action of a channel: its name, "%0 actioned", key 255, click kind 3.
EventAction channelActionEntry(const kelm::String& channelName);

// ---- matching stored effects ----

// Which keypad events belong to one action. The keys a channel action's events carry are its
// channel's event slots, looked up once here. A keypad event belongs when its effect kind,
// key and click kind are present, the click kind is the action's, and a key below 100 is the
// action's key, a key from 100 up one of the slots (the bound 100 holds on every display).
class EffectMatch
{
public:
    EffectMatch(Setup& setup, const EventAction& action);

    bool belongs(SetupItem& event) const;

private:
    std::uint8_t m_key;
    std::uint16_t m_clickKind;
    std::unordered_set<std::uint8_t> m_slots;
};

bool belongsToAction(Setup& setup, SetupItem& event, const EventAction& action);
// The base text of a stored effect: "Revert" (5), "Previous" (29), "Analogue Cal Mode" (18),
// the kind's text for 25 to 28, VID_COUNT in decimal for 6, else the VID_NAME of the item
// reference 66 points at. Empty (the effect is not listed) when that is missing.
kelm::String storedBaseText(SetupItem& event);
// The same with the event's kind (VID_EVENT_TYPE) read already.
kelm::String storedBaseText(SetupItem& event, std::optional<std::uint8_t> kind);
// The event of the page that belongs to the action with the row's kind and base text.
kelm::RCPtr<SetupItem> findEffectItem(Setup& setup, SetupItem& page, const EventAction& action, const EffectRow& row);

// ---- offered effects and edits ----

// The effects the setup offers: for each event-target channel the kinds of its sensor type,
// then "Open screen" for the screens 1 to N - 1, Revert, Previous, and on display type 3 the
// analogue calibration mode.
std::vector<EffectRow> offeredEffects(Setup& setup);
// The action has an effect of the row's kind and base text on the page.
bool isAlreadyPresent(Setup& setup, SetupItem& page, const EventAction& action, const EffectRow& row);
// Adds the offered row to the action's list on the page (-1: none), then renumbers the list
// and removes the page's event gauges no keypad event uses. Nothing for the empty action, no
// page, a row already present; a row whose target channel is gone only cleans up. A channel
// action whose channel is no alarm or on-change channel any more raises kelm::Exception
// "Could not find action output channel node". True when an effect was added.
bool addEffect(Setup& setup, int page, const EventAction& action, std::vector<EffectRow>& list,
               const EffectRow& row);
// Writes VID_PRIORITY = position for every row of the list whose priority differs.
void renumber(Setup& setup, int page, const EventAction& action, std::vector<EffectRow>& list);
// Deletes the row's item from the page; the others keep their priorities. True when found.
bool removeEffect(Setup& setup, int page, const EventAction& action, const EffectRow& row);
