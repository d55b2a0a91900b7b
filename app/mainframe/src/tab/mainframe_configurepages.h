// The fourteen pages of the configure tab as data: their ids, names, titles and icons in the
// sidebar's order, and which of them the open setup offers. Window-free, so the offering rules
// are tested without building a page.
#pragma once

#include "base/kelm_string.h"

#include <array>
#include <cstdint>

class DisplayDefinition;

namespace configure {

// The ids follow the table's order: the tab hands them out from 1 as it registers the pages.
enum PageId : std::int32_t
{
    ScreensPage = 1,
    DesignPage,
    SimulatorPage,
    ChannelsPage,
    LogicPage,
    NotificationsPage,
    TimersPage,
    CanPage,
    LoggerPage,
    ImagesPage,
    ImageSelectorsPage,
    SetupPage,
    EventsPage,
    FileInfoPage,
};

inline constexpr int PageCount = 14;

struct PageEntry
{
    std::int32_t id;
    const wchar_t* title;   // untranslated
    const wchar_t* name;
    const char* icon;
    // Built with the tab, not on first use.
    bool builtWithTab;
};

const std::array<PageEntry, PageCount>& pageTable();
// Null for an id outside the table.
const PageEntry* pageEntry(std::int32_t id);

// What the open setup's display definition offers of the pages that depend on it; all true
// while no setup is open.
struct PageOffering
{
    bool logger = true;
    bool events = true;
    bool timers = true;
    bool imageSelectors = true;
    bool logic = true;
    bool notifications = true;

    bool operator==(const PageOffering&) const = default;
};

PageOffering pageOfferingFor(const DisplayDefinition& definition);

// A locked setup offers only Screens and File Info; otherwise File Info never, the six
// dependent pages by their flags, every other id (unknown ones too) always.
bool isPageOffered(std::int32_t id, const PageOffering& offering, bool lockedSetup);

// Screens and gauges live on the Design page, so an item of these types is offered to it
// before the other pages are walked.
bool showsOnDesignPageFirst(std::uint16_t typeId);

} // namespace configure
