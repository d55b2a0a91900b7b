// What triggers one effect kind of one channel, as the trigger selector shows it: a one-line
// summary ("All Screens: Reset Button [Click]"), the several-line form of its tool tip, and
// how the selector presents them. Also the two edits the selector makes itself: clearing the
// trigger and the default timer trigger. The texts are made from the stored keypad events
// each time they are asked for; nothing is cached.
#pragma once

#include "document/setup_channelfilterflags.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class Setup;

// The trigger of the effect kind that the keypad events of the pages 0 to the screen count
// record for the triggered item (reference 66 of each event).
class TriggerSummary
{
public:
    TriggerSummary(Setup& setup, SetupItem& triggeredItem, std::uint8_t effectKind);

    // The first non-empty page summary with its page's display name ("%0: %1"); "Multiple
    // Screens: %0" when further pages have one, with "{ Mixed Configurations }" when any of
    // them differs. Empty when no page has a trigger.
    kelm::String summaryText() const;
    // The page details of every page that has some, each under "<page name>:", pages apart by
    // an empty line.
    kelm::String detailsText() const;

    // The button triggers, then the one trigger channel's text or "{ Multiple Alarms }".
    kelm::String pageSummary(int page) const;
    // The button triggers, then a line per trigger channel (an alarm's conditions one a line).
    kelm::String pageDetails(int page) const;
    // "<button> [<click kind>, ...]" per button key, keys ascending, ", " between them; events
    // without a click kind or a key, and user event keys, are left out.
    kelm::String buttonTriggersText(int page) const;
    // The channel items whose user events raise the trigger on the page: per user-key event in
    // order, the reference 1 items of page 0's gauges of that key.
    std::vector<kelm::RCPtr<SetupItem>> pageTriggerChannels(int page) const;
    // The name of a channel that is no alarm; else its conditions ("{ multiple conditions }"
    // from three on), after "<name>: " unless the channel was made automatically.
    kelm::String triggerChannelText(SetupItem& source) const;
    // "<input> <comparator> <limit>" and " <operator>" when the condition has one; the input
    // is "?" when the alarm has no reference for it.
    kelm::String conditionText(SetupItem& alarm, SetupItem& condition) const;

private:
    // Page 0's gauges with their keys, in index order: every page's user events are matched
    // against them, so a whole summary or details text reads them once.
    using KeyedGauges = std::vector<std::pair<std::optional<std::uint8_t>, kelm::RCPtr<SetupItem>>>;
    KeyedGauges allScreensGauges() const;
    std::vector<kelm::RCPtr<SetupItem>> pageTriggerChannels(int page, const KeyedGauges& gauges) const;
    kelm::String pageSummary(int page, const KeyedGauges& gauges) const;
    kelm::String pageDetails(int page, const KeyedGauges& gauges) const;
    kelm::String pageName(int page) const;

    Setup& m_setup;
    kelm::RCPtr<SetupItem> m_item;
    std::uint8_t m_effectKind;
};

// ---- how the selector shows a summary ----

// Link mode: an editable trigger behind a "configure..." link and a clear button. Label mode:
// a read-only text, for a channel the display itself provides on a display whose screen
// selector cannot be edited.
enum class TriggerDisplayMode
{
    Link,
    Label,
};

// Label mode when the display's screen selector is not editable and the kind flags (of the
// channel's main channel) mark a predefined channel; else link mode.
TriggerDisplayMode triggerDisplayMode(const Setup& setup, ChannelFilterFlags mainKindFlags);

// What the selector's controls show for a summary in a mode.
struct TriggerView
{
    kelm::String linkText;
    kelm::String toolTip;
    kelm::String labelText;
    bool linkShown = true;
    bool clearShown = false;
    bool labelShown = false;
    // False only when the whole control, with the label that names it, is hidden.
    bool controlShown = true;

    friend bool operator==(const TriggerView&, const TriggerView&) = default;
};

// The empty trigger in link mode: "configure..." alone, no tool tip.
TriggerView emptyTriggerView();
TriggerView triggerView(TriggerDisplayMode mode, const kelm::String& summary, const kelm::String& details);

// ---- edits ----

// One undo step "Reset Timer Trigger": the user event triggers of every page (each page's
// unused event gauges cleaned up after), then the button triggers of page 0. Button triggers
// of the screens stay.
void clearTrigger(Setup& setup, SetupItem& triggeredItem, std::uint8_t effectKind);
// One undo step "Set Timer Trigger Key": the user event triggers removed as clearTrigger
// does, then a click, a long click and a hold of the reset button on page 0, each with
// priority 10.
void setTimerTriggerKey(Setup& setup, SetupItem& triggeredItem, std::uint8_t effectKind);
