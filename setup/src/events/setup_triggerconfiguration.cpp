/*
 * Holds, page by page, the actions that trigger one effect of an item, and writes them back as
 * keypad events. load fills a page from the setup, store replaces a page's actions with an
 * editor's choice, and apply compares each held page with the setup's events; pages not held are
 * not touched. Button actions are kept by key and click kind, channel actions by name, so apply
 * has to look the channels up again. The setup is passed into each call and not kept.
 */
#include "events/setup_triggerconfiguration.h"

#include "channels/setup_channel.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_setup.h"
#include "events/setup_monitorgauges.h"
#include "events/setup_triggersummary.h"
#include "events/setup_userevents.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

// One shared empty list lets actions() return a reference even for a page that is not held.
const std::vector<EventAction>& noActions()
{
    static const std::vector<EventAction> none;
    return none;
}

EventAction buttonAction(std::uint8_t key, std::uint8_t clickKind)
{
    EventAction action;
    action.key = key;
    action.clickKind = clickKind;
    return action;
}

// The name alone tells the two kinds apart: buttonAction leaves it empty, and load skips channels
// whose name is empty.
bool isChannelAction(const EventAction& action)
{
    return !action.name.empty();
}

// The name the trigger channel lists know the item's channel by; empty when the setup has no
// channel for it.
kelm::String channelNameOf(Setup& setup, const kelm::RCPtr<SetupItem>& item)
{
    const kelm::GuardedPtr<SetupChannel> channel = setup.channelOf(item);
    if (!channel)
        return {};
    // The unified channel's name comes first, since applyChannels finds the channel again by name
    // in a list of unified channels.
    const kelm::GuardedPtr<UnifiedChannel> unified = channel->unifiedChannel();
    return unified ? unified->name() : channel->name();
}

void removeAll(const std::vector<kelm::RCPtr<SetupItem>>& events)
{
    for (const kelm::RCPtr<SetupItem>& event : events)
        event->removeFromParent();
}

// Handles one key at a time. A key without wanted actions still has to come here, as that is how
// its old events get removed.
void applyButtons(Setup& setup, SetupItem& item, std::uint8_t effectKind, std::uint16_t page, std::uint8_t key,
                  const std::vector<EventAction>& actions)
{
    std::vector<std::uint16_t> wanted;
    for (const EventAction& action : actions)
        if (!isChannelAction(action) && action.key == key)
            wanted.push_back(action.clickKind);
    const std::vector<kelm::RCPtr<SetupItem>> existing = collectKeypadEvents(setup, page, item, effectKind, key);
    // Order does not matter: stored clicks 0 and 2 match wanted 2 and 0. With only 2 wanted the
    // sizes differ, so both events go and one is made anew.
    const bool same = existing.size() == wanted.size() &&
                      std::all_of(existing.begin(), existing.end(), [&](const kelm::RCPtr<SetupItem>& event) {
                          // An event without a click kind reads as 65535, which no wanted click
                          // equals, as those are made from 8-bit values; the key's events are then
                          // rebuilt.
                          const std::uint16_t click = event->storedValueTP<std::uint16_t>(VID_IDNUM).value_or(65535);
                          return std::find(wanted.begin(), wanted.end(), click) != wanted.end();
                      });
    if (same)
        return;
    removeAll(existing);
    for (const std::uint16_t click : wanted)
        ensureKeypadEvent(setup, page, effectKind, key, click, &item);
}

void applyChannels(Setup& setup, SetupItem& item, const kelm::String& channelName, std::uint8_t effectKind,
                   std::uint16_t page, const std::vector<EventAction>& actions)
{
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> channels = setup.channelFilterModel(TriggerChannelFilter);
    std::vector<kelm::GuardedPtr<UnifiedChannel>> wanted;
    bool anyWanted = false;
    for (const EventAction& action : actions) {
        if (!isChannelAction(action))
            continue;
        // Set before the lookup: a name that finds no channel adds nothing to wanted but still
        // selects the set branch and its undo text.
        anyWanted = true;
        if (kelm::GuardedPtr<UnifiedChannel> found = channels ? channels->findByName(action.name) : nullptr)
            wanted.push_back(std::move(found));
    }
    const kelm::String name = anyWanted ? kelm::translate(L"Set Trigger Channels on %0").arg(channelName)
                                        : kelm::translate(L"Clear Trigger Channels on %0").arg(channelName);
    kelm::SetupUndoScope scope(setup, name);
    // Taken before new events are made, so the removal below only goes over events that were there
    // at the start.
    const std::vector<kelm::RCPtr<SetupItem>> existing =
        collectKeypadEvents(setup, page, item, effectKind, KeypadEventKeys::UserEvents);
    if (anyWanted) {
        std::vector<std::uint8_t> slots;
        MonitorGauges monitors(setup);
        for (const kelm::GuardedPtr<UnifiedChannel>& channel : wanted) {
            const kelm::GuardedPtr<Channel> source = channel ? channel->asKind(TriggerSourceFilter) : nullptr;
            SetupChannel* resolved = source ? source->resolved() : nullptr;
            // A channel that does not resolve to a stored item gets neither slot nor gauge and is
            // passed over.
            if (!resolved || !resolved->item())
                continue;
            SetupItem& sourceItem = *resolved->item();
            const std::uint8_t slot = userEventSlotFor(setup, sourceItem);
            // The result is not needed: null is also the answer for a source that has its monitor
            // gauge already.
            monitors.ensure(sourceItem);
            // Slots are kept once each, so two wanted channels that share a slot lead to one
            // event.
            if (std::find(slots.begin(), slots.end(), slot) == slots.end())
                slots.push_back(slot);
        }
        // Only events of slots no longer wanted go. With events on slots 3 and 5 and slots 5 and 7
        // wanted, 3 is removed, 5 stays, and 7 is asked for in the loop below.
        for (const kelm::RCPtr<SetupItem>& event : existing) {
            const std::uint8_t key = event->storedValueTP<std::uint8_t>(VID_KEY_ID).value_or(NoKey);
            if (std::find(slots.begin(), slots.end(), key) == slots.end())
                event->removeFromParent();
        }
        for (const std::uint8_t slot : slots)
            ensureKeypadEvent(setup, page, effectKind, slot, OutputEventClick, &item);
    } else {
        removeAll(existing);
    }
    // Has to come last, when the page's events are in their final state, as it judges which event
    // gauges are still used.
    removeUnusedEventGauges(setup, page);
}

} // namespace

TriggerConfiguration::TriggerConfiguration(std::vector<std::uint8_t> buttonKeys) : m_buttonKeys(std::move(buttonKeys)) {}

const std::vector<EventAction>& TriggerConfiguration::actions(std::uint16_t page) const
{
    const auto found = m_pages.find(page);
    return found == m_pages.end() ? noActions() : found->second;
}

void TriggerConfiguration::load(Setup& setup, SetupItem& triggeredItem, std::uint8_t effectKind, std::uint16_t page)
{
    // A page already loaded is not read again, so actions held for it are not overwritten by the
    // setup's state.
    if (isLoaded(page))
        return;
    std::vector<EventAction> actions;
    for (const std::uint8_t key : m_buttonKeys)
        for (const kelm::RCPtr<SetupItem>& event : collectKeypadEvents(setup, page, triggeredItem, effectKind, key))
            if (const std::optional<std::uint16_t> click = event->storedValueTP<std::uint16_t>(VID_IDNUM))
                actions.push_back(buttonAction(key, static_cast<std::uint8_t>(*click)));
    const TriggerSummary summary(setup, triggeredItem, effectKind);
    for (const kelm::RCPtr<SetupItem>& source : summary.pageTriggerChannels(page)) {
        const kelm::String name = channelNameOf(setup, source);
        if (!name.empty())
            actions.push_back(channelActionEntry(name));
    }
    // The page is entered even when no action was found, and apply then goes over it too.
    m_pages.emplace(page, std::move(actions));
}

void TriggerConfiguration::store(std::uint16_t page, const std::vector<std::vector<std::uint8_t>>& rowClickKinds,
                                 const std::vector<kelm::String>& channelNames)
{
    std::vector<EventAction> actions;
    // Row n belongs to the n-th button key; rows beyond the keys are dropped. With keys 5 and 7,
    // the rows {0, 2} and {1} give key 5 with clicks 0 and 2, and key 7 with click 1.
    for (std::size_t row = 0; row < rowClickKinds.size() && row < m_buttonKeys.size(); ++row)
        for (const std::uint8_t click : rowClickKinds[row])
            actions.push_back(buttonAction(m_buttonKeys[row], click));
    for (const kelm::String& name : channelNames)
        actions.push_back(channelActionEntry(name));
    // Replaces the page's whole list, channel actions included, so the caller has to pass the full
    // choice and not just what changed.
    m_pages[page] = std::move(actions);
}

void TriggerConfiguration::apply(Setup& setup, SetupItem& triggeredItem, const kelm::String& channelName,
                                 std::uint8_t effectKind) const
{
    // Stays open over all pages, so the scopes that applyChannels opens for each page lie inside
    // it.
    kelm::SetupUndoScope scope(setup, kelm::translate(L"Set Trigger"));
    for (const auto& [page, actions] : m_pages) {
        // Goes through all configured keys and not just those with actions, so a key whose clicks
        // were all cleared loses its events.
        for (const std::uint8_t key : m_buttonKeys)
            applyButtons(setup, triggeredItem, effectKind, page, key, actions);
        applyChannels(setup, triggeredItem, channelName, effectKind, page, actions);
    }
}

std::uint16_t shownTriggerPage(const std::vector<std::uint16_t>& selectedPages)
{
    // Two or more pages raise logic_error, so callers have to rule out a multiple selection first;
    // an empty selection means page 0.
    if (selectedPages.size() >= 2)
        throw std::logic_error("multselect not implemented");
    return selectedPages.empty() ? 0 : selectedPages.front();
}
