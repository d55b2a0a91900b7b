#include "tab/mainframe_configurepages.h"

#include "catalogue/setup_displaydefinition.h"

#include "storage_ids.h"

namespace configure {

namespace {

constexpr std::array<PageEntry, PageCount> Pages{{
    {ScreensPage, L"Screens", L"screens", "display-all.png", true},
    {DesignPage, L"Design", L"design", "display.png", false},
    {SimulatorPage, L"Simulator", L"simulator", "simulator.png", false},
    {ChannelsPage, L"Channels", L"channels", "channels.png", false},
    {LogicPage, L"Logic Channels", L"logic", "logic.png", false},
    {NotificationsPage, L"Notifications", L"notifications", "warningmsg.png", false},
    {TimersPage, L"Timers", L"timers", "timer.png", false},
    {CanPage, L"CAN", L"can", "can-bus.png", false},
    {LoggerPage, L"Logger", L"logger", "logger.png", true},
    {ImagesPage, L"Images", L"images", "graphic-single.png", false},
    {ImageSelectorsPage, L"Image Selectors", L"image_selectors", "graphic-multi.png", false},
    {SetupPage, L"Setup", L"setup", "wrench.png", false},
    {EventsPage, L"Events", L"events", "events.png", false},
    {FileInfoPage, L"File Info", L"file_info", "info.png", false},
}};

} // namespace

const std::array<PageEntry, PageCount>& pageTable()
{
    return Pages;
}

const PageEntry* pageEntry(std::int32_t id)
{
    for (const PageEntry& entry : Pages) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

PageOffering pageOfferingFor(const DisplayDefinition& definition)
{
    PageOffering offering;
    offering.logger = definition.hasLogging;
    offering.events = definition.hasConfigurableEvents;
    offering.timers = definition.hasTypeId(TID_PX_TIMER_SSR) || definition.hasTypeId(TID_STOPWATCH) ||
                      definition.hasTypeId(TID_PERFORMANCE_TIMER);
    offering.imageSelectors = definition.hasTypeId(TID_BITMAP_SEL);
    offering.notifications = definition.hasTypeId(TID_ERROR_STRING);
    offering.logic = definition.hasTypeId(TID_ALARM);
    return offering;
}

bool isPageOffered(std::int32_t id, const PageOffering& offering, bool lockedSetup)
{
    if (lockedSetup)
        return id == ScreensPage || id == FileInfoPage;
    switch (id) {
    case FileInfoPage:
        return false;
    case NotificationsPage:
        return offering.notifications;
    case LogicPage:
        return offering.logic;
    case LoggerPage:
        return offering.logger;
    case EventsPage:
        return offering.events;
    case TimersPage:
        return offering.timers;
    case ImageSelectorsPage:
        return offering.imageSelectors;
    default:
        return true;
    }
}

bool showsOnDesignPageFirst(std::uint16_t typeId)
{
    return typeId == TID_SCREEN_PAGES || typeId == TID_GAUGE;
}

} // namespace configure
