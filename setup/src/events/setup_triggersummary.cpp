/*
 * Turns the keypad events stored for one item and effect kind into the texts of the trigger
 * selector, and makes the selector's two edits. Button events are worded from their key and click
 * kind. A user event leads to its channel only through its key, which is matched against the
 * gauges of page 0 to follow the gauge's reference. Texts over several pages read those gauges
 * once and pass them down to the page functions. The edits remove events before gauges, because a
 * gauge stays as long as an event uses its key.
 */
#include "events/setup_triggersummary.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_setup.h"
#include "events/setup_userevents.h"
#include "sensors/setup_conditionchoices.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace {

// The reference of a trigger channel's item under which alarmOf looks for the alarm sensor.
constexpr std::uint16_t SensorReference = 65;
// The key that buttonName calls the Reset Button.
constexpr std::uint16_t TimerTriggerKey = 1;
constexpr std::uint16_t TimerTriggerPriority = 10;

// T has to match the width the value is stored in; a value of another width gives the fallback,
// just as a missing one does.
template <class T>
T storedOr(SetupItem& item, std::uint16_t vid, T fallback)
{
    return item.storedValueTP<T>(vid).value_or(fallback);
}

// The highest page number, to be included in loops: page 0 stands for all screens and the screens
// follow from 1, so with 3 screens the pages 0, 1, 2 and 3 are visited.
int lastPage(const Setup& setup)
{
    return static_cast<int>(setup.displayDefinition().nScreens);
}

// The alarm sensor behind a trigger channel; null when the channel is no alarm.
kelm::RCPtr<SetupItem> alarmOf(SetupItem& source)
{
    kelm::RCPtr<SetupItem> sensor = source.getReference(SensorReference);
    if (sensor && sensor->typeId() == TID_ALARM)
        return sensor;
    return {};
}

// A missing flag counts as not automatic, so the name of such a channel is shown before its
// conditions.
bool madeAutomatically(SetupItem& source)
{
    return storedOr<std::uint8_t>(source, VID_AUTO, 0) != 0;
}

// Takes a list collected beforehand, so that no child index is in use while the events leave their
// page.
void removeAll(const std::vector<kelm::RCPtr<SetupItem>>& events)
{
    for (const kelm::RCPtr<SetupItem>& event : events)
        event->removeFromParent();
}

// The user event triggers of every page, each page's event gauges that nothing uses any more
// cleaned up after it.
void removeUserEventTriggers(Setup& setup, SetupItem& item, std::uint8_t effectKind)
{
    // Both callers already hold a scope when this one opens, so the removal becomes part of their
    // single undo step.
    kelm::SetupUndoScope scope(setup, kelm::translate(L"Reset Timer Trigger"));
    for (int page = 0; page <= lastPage(setup); ++page) {
        if (!setup.page(page))
            continue;
        // The events have to go first: a gauge counts as unused only when no event on any page
        // still carries its key.
        removeAll(collectKeypadEvents(setup, page, item, effectKind, KeypadEventKeys::UserEvents));
        removeUnusedEventGauges(setup, page);
    }
}

} // namespace

TriggerSummary::TriggerSummary(Setup& setup, SetupItem& triggeredItem, std::uint8_t effectKind)
    : m_setup(setup), m_item(&triggeredItem), m_effectKind(effectKind)
{
}

kelm::String TriggerSummary::pageName(int page) const
{
    const kelm::RCPtr<SetupItemImpl> item = m_setup.page(page);
    return item ? m_setup.pageDisplayName(*item) : kelm::String();
}

kelm::String TriggerSummary::summaryText() const
{
    const KeyedGauges gauges = allScreensGauges();
    kelm::String text;
    // Page 0 is a valid result, so -1 stands for no page with a trigger found yet.
    int firstPage = -1;
    bool several = false;
    for (int page = 0; page <= lastPage(m_setup); ++page) {
        if (!m_setup.page(page))
            continue;
        const kelm::String summary = pageSummary(page, gauges);
        if (summary.empty())
            continue;
        if (firstPage < 0) {
            text = summary;
            firstPage = page;
            continue;
        }
        several = true;
        // The first summary is the one the others are compared with. Once the marker has replaced
        // it, a later page cannot bring it back: the summaries A, B, A on three pages give A, then
        // the marker, then the marker again.
        if (summary != text)
            text = kelm::translate(L"{ Mixed Configurations }");
    }
    if (firstPage < 0)
        return {};
    if (several)
        return kelm::translate(L"Multiple Screens: %0").arg(text);
    return kelm::translate(L"%0: %1").arg(pageName(firstPage)).arg(text);
}

kelm::String TriggerSummary::detailsText() const
{
    const KeyedGauges gauges = allScreensGauges();
    kelm::String text;
    bool first = true;
    for (int page = 0; page <= lastPage(m_setup); ++page) {
        if (!m_setup.page(page))
            continue;
        const kelm::String details = pageDetails(page, gauges);
        if (details.empty())
            continue;
        if (!first)
            text += L"\n\n";
        first = false;
        text += kelm::translate(L"%0:\n").arg(pageName(page));
        text += details;
    }
    return text;
}

// Reads the gauges of page 0 for this one call; loops over pages use the overload that takes
// gauges read once.
kelm::String TriggerSummary::pageSummary(int page) const
{
    return pageSummary(page, allScreensGauges());
}

kelm::String TriggerSummary::pageSummary(int page, const KeyedGauges& gauges) const
{
    kelm::String text = buttonTriggersText(page);
    const std::vector<kelm::RCPtr<SetupItem>> channels = pageTriggerChannels(page, gauges);
    if (channels.empty())
        return text;
    if (!text.empty())
        text += L" ";
    if (channels.size() == 1)
        text += triggerChannelText(*channels.front());
    else
        text += kelm::translate(L"{ Multiple Alarms }");
    return text;
}

kelm::String TriggerSummary::pageDetails(int page) const
{
    return pageDetails(page, allScreensGauges());
}

kelm::String TriggerSummary::pageDetails(int page, const KeyedGauges& gauges) const
{
    kelm::String text = buttonTriggersText(page);
    for (const kelm::RCPtr<SetupItem>& source : pageTriggerChannels(page, gauges)) {
        text += L"\n";
        const kelm::RCPtr<SetupItem> alarm = alarmOf(*source);
        if (!alarm) {
            text += source->getString(VID_NAME);
            continue;
        }
        if (!madeAutomatically(*source))
            text += source->getString(VID_NAME) + L":";
        // Unlike triggerChannelText, this does not shorten the list: an alarm with four
        // conditions, a mere marker in the summary, gets four lines here.
        const std::int32_t conditions = alarm->childCount(TID_GROUP);
        for (std::int32_t i = 0; i < conditions; ++i)
            if (const kelm::RCPtr<SetupItem> condition = alarm->childAt(TID_GROUP, i))
                text += L"\n" + conditionText(*alarm, *condition);
    }
    return text;
}

kelm::String TriggerSummary::buttonTriggersText(int page) const
{
    // Keys ascending, click kinds in the order of the events.
    std::map<std::uint8_t, std::vector<std::uint16_t>> clicks;
    for (const kelm::RCPtr<SetupItem>& event : collectKeypadEvents(m_setup, page, *m_item, m_effectKind)) {
        const std::optional<std::uint16_t> click = event->storedValueTP<std::uint16_t>(VID_IDNUM);
        const std::optional<std::uint8_t> key = event->storedValueTP<std::uint8_t>(VID_KEY_ID);
        // User event keys stand for channels, which pageTriggerChannels finds separately; without
        // this test a channel trigger would also be listed as a button.
        if (!click || !key || isUserEventKey(m_setup, *key))
            continue;
        clicks[*key].push_back(*click);
    }
    kelm::String text;
    // Key 1 with the click kinds 0 and 2, and key 4 with 1, give "Reset Button [Click, Hold], Down
    // Button [Long Click]" before translation.
    for (const auto& [key, kinds] : clicks) {
        if (!text.empty())
            text += L", ";
        text += buttonName(m_setup, key) + L" [";
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            if (i > 0)
                text += L", ";
            text += clickKindName(kinds[i]);
        }
        text += L"]";
    }
    return text;
}

TriggerSummary::KeyedGauges TriggerSummary::allScreensGauges() const
{
    KeyedGauges keyed;
    const kelm::RCPtr<SetupItemImpl> allScreens = m_setup.page(0);
    if (!allScreens)
        return keyed;
    const std::int32_t gauges = allScreens->childCount(TID_GAUGE);
    keyed.reserve(static_cast<std::size_t>(std::max(gauges, 0)));
    for (std::int32_t i = 0; i < gauges; ++i) {
        kelm::RCPtr<SetupItem> gauge = allScreens->childAt(TID_GAUGE, i);
        // std::move is only a cast here: the pointer is moved when the pair is built inside
        // emplace_back, after the key has been read through it.
        if (gauge)
            keyed.emplace_back(gauge->storedValueTP<std::uint8_t>(VID_KEY_ID), std::move(gauge));
    }
    return keyed;
}

std::vector<kelm::RCPtr<SetupItem>> TriggerSummary::pageTriggerChannels(int page) const
{
    return pageTriggerChannels(page, allScreensGauges());
}

std::vector<kelm::RCPtr<SetupItem>> TriggerSummary::pageTriggerChannels(int page, const KeyedGauges& gauges) const
{
    std::vector<kelm::RCPtr<SetupItem>> sources;
    // Without gauges no user event can lead to a channel, so the page's events are not even
    // collected.
    if (gauges.empty())
        return sources;
    for (const kelm::RCPtr<SetupItem>& event :
         collectKeypadEvents(m_setup, page, *m_item, m_effectKind, KeypadEventKeys::UserEvents)) {
        const std::uint8_t key = storedOr<std::uint8_t>(*event, VID_KEY_ID, NoKey);
        for (const auto& [gaugeKey, gauge] : gauges) {
            // A gauge without a stored key holds an empty optional, which is unequal to every key
            // and so never matches.
            if (gaugeKey != key)
                continue;
            // The search goes on after a match, as several gauges may carry the key. Sources are
            // not compared with those already found, so a channel reached twice is listed twice.
            if (kelm::RCPtr<SetupItem> source = gauge->getReference(EventSourceReference))
                sources.push_back(std::move(source));
        }
    }
    return sources;
}

kelm::String TriggerSummary::triggerChannelText(SetupItem& source) const
{
    const kelm::RCPtr<SetupItem> alarm = alarmOf(source);
    if (!alarm)
        return source.getString(VID_NAME);
    kelm::String text;
    const std::int32_t conditions = alarm->childCount(TID_GROUP);
    if (conditions >= 3) {
        text = kelm::translate(L"{ multiple conditions }");
    } else {
        for (std::int32_t i = 0; i < conditions; ++i) {
            const kelm::RCPtr<SetupItem> condition = alarm->childAt(TID_GROUP, i);
            if (!condition)
                continue;
            if (!text.empty())
                text += L" ";
            // conditionText puts a condition's logic operator at its end, so a space is enough to
            // join it to the next condition.
            text += conditionText(*alarm, *condition);
        }
    }
    if (!madeAutomatically(source))
        text = source.getString(VID_NAME) + L": " + text;
    return text;
}

kelm::String TriggerSummary::conditionText(SetupItem& alarm, SetupItem& condition) const
{
    // The condition's index among the alarm's groups tells which reference holds its input: index
    // 0 reads reference 1, index 2 reads reference 3. The condition has to be a child of this
    // alarm; otherwise the search stops at the count and the reference after the last condition's
    // is read.
    std::int32_t position = 0;
    const std::int32_t conditions = alarm.childCount(TID_GROUP);
    while (position < conditions && alarm.childAt(TID_GROUP, position).get() != &condition)
        ++position;
    kelm::String input = L"?";
    if (const kelm::RCPtr<SetupItem> inputItem = alarm.getReference(static_cast<std::uint16_t>(position + 1))) {
        const kelm::GuardedPtr<SetupChannel> channel = m_setup.channelOf(inputItem);
        const kelm::GuardedPtr<UnifiedChannel> unified = channel ? channel->unifiedChannel() : nullptr;
        // The unified channel's name comes first; the item's own name serves when there is no
        // channel, no unified channel or only an empty name.
        input = unified ? unified->name() : kelm::String();
        if (input.empty())
            input = inputItem->getString(VID_NAME);
    }
    std::wostringstream limit;
    // The stream's default format shows up to six significant digits and drops trailing zeros, so
    // 90.0 becomes 90 and 12.5 stays 12.5.
    limit << storedOr<double>(condition, VID_DOUBLE, 0.0);
    kelm::String text = input + L" " + comparatorText(storedOr<std::uint8_t>(condition, VID_COMPARATOR, 0)) + L" " +
                        kelm::String(limit.str());
    // A missing operator reads as 0, which adds nothing to the text.
    const std::uint8_t logic = storedOr<std::uint8_t>(condition, VID_LOGIC, 0);
    if (logic != 0)
        text += L" " + logicOperatorText(logic);
    return text;
}

TriggerDisplayMode triggerDisplayMode(const Setup& setup, ChannelFilterFlags mainKindFlags)
{
    if (!setup.displayDefinition().hasEditableScreenSelector && mainKindFlags.has(ChannelFilterFlag::Predefined))
        return TriggerDisplayMode::Label;
    return TriggerDisplayMode::Link;
}

// The flags keep the defaults of TriggerView: the link is shown and the clear button hidden, as
// there is nothing to clear.
TriggerView emptyTriggerView()
{
    TriggerView view;
    view.linkText = kelm::translate(L"configure...");
    return view;
}

TriggerView triggerView(TriggerDisplayMode mode, const kelm::String& summary, const kelm::String& details)
{
    // Label mode does not use the details: link text and tool tip stay empty, and an empty summary
    // hides the whole control.
    if (mode == TriggerDisplayMode::Label) {
        TriggerView view;
        view.linkShown = false;
        view.clearShown = false;
        view.labelText = summary;
        view.labelShown = !summary.empty();
        view.controlShown = !summary.empty();
        return view;
    }
    if (summary.empty())
        return emptyTriggerView();
    TriggerView view;
    view.linkText = summary;
    view.toolTip = details;
    view.clearShown = true;
    return view;
}

void clearTrigger(Setup& setup, SetupItem& triggeredItem, std::uint8_t effectKind)
{
    kelm::SetupUndoScope scope(setup, kelm::translate(L"Reset Timer Trigger"));
    removeUserEventTriggers(setup, triggeredItem, effectKind);
    removeAll(collectKeypadEvents(setup, 0, triggeredItem, effectKind, KeypadEventKeys::AllScreensButtons));
    // Page 0 was the first page cleaned by removeUserEventTriggers, when events of later pages
    // could still hold its gauges. With those events gone, this second pass can remove such
    // gauges.
    removeUnusedEventGauges(setup, 0);
}

// Button events the item already has are kept, and ensureKeypadEvent returns a matching one
// instead of adding another, so a repeated call does not pile up events.
void setTimerTriggerKey(Setup& setup, SetupItem& triggeredItem, std::uint8_t effectKind)
{
    kelm::SetupUndoScope scope(setup, kelm::translate(L"Set Timer Trigger Key"));
    removeUserEventTriggers(setup, triggeredItem, effectKind);
    for (const std::uint16_t click : {0, 1, 2}) {
        const kelm::RCPtr<SetupItem> event =
            ensureKeypadEvent(setup, 0, effectKind, TimerTriggerKey, click, &triggeredItem);
        // A new event comes with the page's highest priority plus 1 and is set to 10 here; one
        // that already has 10 is not written again. The event is null when page 0 does not exist
        // or the insertion fails.
        if (event && event->storedValueTP<std::uint16_t>(VID_PRIORITY) != TimerTriggerPriority)
            event->insertValueT<std::uint16_t>(VID_PRIORITY, TimerTriggerPriority);
    }
}
