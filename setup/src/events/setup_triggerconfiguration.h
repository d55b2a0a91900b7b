// The trigger dialog's working copy of a trigger: per page, which click kinds of which display
// buttons and which trigger channels (alarm and on-change channels, by name) raise one effect
// kind of the triggered item. A page is read from the setup the first time it is shown and
// kept from then on; apply writes every page read so far back as one undo step.
#pragma once

#include "document/setup_channelfilterflags.h"
#include "document/setup_node.h"
#include "events/setup_eventeffects.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <map>
#include <vector>

class Setup;

// The channels that can trigger: alarm (logic) and on-change channels.
inline constexpr ChannelFilterFlags TriggerChannelFilter = ChannelFilterFlag::Alarm | ChannelFilterFlag::OnChange;
// The part of a trigger channel whose item an event gauge binds to its slot.
inline constexpr ChannelFilterFlags TriggerSourceFilter = ChannelFilterFlag::NumericOutput;

class TriggerConfiguration
{
public:
    // The display's buttons the dialog shows a row for, in row order.
    explicit TriggerConfiguration(std::vector<std::uint8_t> buttonKeys);

    const std::vector<std::uint8_t>& buttonKeys() const { return m_buttonKeys; }
    bool isLoaded(std::uint16_t page) const { return m_pages.count(page) != 0; }
    // The page's actions; empty for a page not loaded.
    const std::vector<EventAction>& actions(std::uint16_t page) const;
    const std::map<std::uint16_t, std::vector<EventAction>>& pages() const { return m_pages; }

    // Reads the page from the setup unless it was read before: a button action per stored
    // click kind of each row's key, then a channel action per trigger channel of the page
    // that the setup still has a channel for.
    void load(Setup& setup, SetupItem& triggeredItem, std::uint8_t effectKind, std::uint16_t page);
    // Replaces the page's actions by what the dialog shows: per row (in the order of the
    // button keys) its selected click kinds, then the trigger channels by name.
    void store(std::uint16_t page, const std::vector<std::vector<std::uint8_t>>& rowClickKinds,
               const std::vector<kelm::String>& channelNames);

    // One undo step "Set Trigger" over the pages read, ascending: the button events of a row
    // are replaced only when they differ from the wanted click kinds; the trigger channels in
    // a nested step "Set Trigger Channels on <name>" (or "Clear Trigger Channels on <name>"),
    // each bound to its event slot and kept computed by a monitor gauge. Channels the setup no
    // longer has are skipped. kelm::Exception "No more event slots available" leaves with the
    // edits made so far kept.
    void apply(Setup& setup, SetupItem& triggeredItem, const kelm::String& channelName, std::uint8_t effectKind) const;

private:
    std::vector<std::uint8_t> m_buttonKeys;
    std::map<std::uint16_t, std::vector<EventAction>> m_pages;
};

// The one page the dialog edits of the selected ones: page 0 when none is selected;
// std::logic_error "multselect not implemented" for two or more.
std::uint16_t shownTriggerPage(const std::vector<std::uint16_t>& selectedPages);
