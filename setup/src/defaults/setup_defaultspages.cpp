// Screen pages: one page item per screen of the display, plus page 0 (the home of channel,
// event, logger and LED gauge items, never decorated), the splash page and the no-CAN page.
#include "defaults/setup_defaultsbuilder.h"

#include "defaults/setup_defaultsstorage.h"
#include "fonts/setup_gaugefontvalues.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "data/kelm_gaugefont.h"

#include <obsidia5/obsidia5_walks.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using defaults::isAlive;

namespace {

constexpr std::uint16_t SplashPage = 253;
constexpr std::uint16_t NoCanPage = 252;
// Treated like page 0: no colours, font or labels.
constexpr std::uint16_t UndecoratedPage = 0x7FFF;

// Colours are stored as 0x00BBGGRR.
constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t Red = 0x0000FF;
constexpr std::uint32_t Grey = 0xC0C0C0;

struct PageColour
{
    std::uint16_t vid;
    std::uint32_t colour;
};

// In the order they are written.
constexpr PageColour PageColours[] = {
    {VID_SCREEN_RGB, Black},
    {VID_BK_RGB, 0x1F1D16},
    {VID_LINE_RGB, Grey},
    {VID_FILL_RGB, 0x13B8FD},
    {VID_TEXT_RGB, Grey},
    {VID_WARNING_RGB, Red},
};

const wchar_t* const DefaultFace = L"Arial";
constexpr std::uint16_t SmallPoints = 14;
constexpr std::uint16_t PagePoints = 18;
constexpr std::uint16_t LargePoints = 36;

// The page number label sits this far from the bottom right corner.
constexpr std::int32_t NumberLabelInsetX = 22;
constexpr std::int32_t NumberLabelInsetY = 15;

} // namespace

void SetupDefaultsBuilder::ensurePages()
{
    std::vector<std::uint16_t> numbers;
    for (std::uint32_t number = 0; number <= m_display.nScreens; ++number)
        numbers.push_back(static_cast<std::uint16_t>(number));
    numbers.push_back(SplashPage);
    if (m_display.hasNoCANScreen)
        numbers.push_back(NoCanPage);

    // The numbers the pages hold, from one look at every page: a search for each number
    // would read all the pages before its own, for every page of a display with many.
    // A page matches as a search by number matches it: a 2-byte number of that value.
    std::vector<bool> present(std::size_t{1} << 16);
    const auto take = [](void* context, OB5_Item, std::uint16_t, const void* bytes, std::uint32_t size) {
        if (size == sizeof(std::uint16_t)) {
            std::uint16_t number = 0;
            std::memcpy(&number, bytes, sizeof(number));
            (*static_cast<std::vector<bool>*>(context))[number] = true;
        }
    };
    if (OB5_visitChildValues(setupItem(), TID_SCREEN_PAGES, VID_IDNUM, take, &present) != OB5_OK) {
        for (const std::uint16_t number : numbers)
            ensurePage(number);
        return;
    }
    // Only a page created here adds a number, so what was seen stays true meanwhile.
    for (const std::uint16_t number : numbers) {
        if (!present[number] && createPage(number))
            present[number] = true;
    }
}

OB5_Item SetupDefaultsBuilder::ensurePage(std::uint16_t number)
{
    const OB5_Item found = OB5_findShallow(setupItem(), TID_SCREEN_PAGES, VID_IDNUM, &number);
    return isAlive(found) ? found : createPage(number);
}

OB5_Item SetupDefaultsBuilder::appendPage(std::uint16_t number)
{
    const OB5_Item page = Obsidia5::appendItem(setupItem(), TID_SCREEN_PAGES);
    defaults::setU16(page, VID_IDNUM, number);
    return page;
}

OB5_Item SetupDefaultsBuilder::createPage(std::uint16_t number)
{
    const OB5_Item page = appendPage(number);
    decoratePage(page, number);
    return page;
}

void SetupDefaultsBuilder::decoratePage(OB5_Item page, std::uint16_t number)
{
    if (number == 0 || number == UndecoratedPage)
        return;
    for (const PageColour& colour : PageColours)
        OB5_setValue(page, colour.vid, &colour.colour, sizeof(colour.colour));
    toStorageItem(kelm::GaugeFont(DefaultFace, PagePoints), page);
    if (m_noPageLabels)
        return;

    if (number <= m_display.nScreens) {
        const std::string label = std::to_string(number) + ".";
        appendLabel(page, label, static_cast<std::int32_t>(m_display.width) - NumberLabelInsetX,
                    static_cast<std::int32_t>(m_display.height) - NumberLabelInsetY, Grey, label, SmallPoints);
    }
    if (number == SplashPage) {
        appendLabel(page, "Splash", 10, 10, Red,
                    "Set the splash screen Duration property to a non-zero value to display", PagePoints);
    }
    if (number == NoCanPage) {
        appendLabel(page, "No CAN", 40, 40, Red, "NO CAN DATA RECEIVED", LargePoints);
        appendLabel(page, "No CAN 2", 40, 80, Grey, "Applies to monitored channels only", LargePoints);
    }
}

void SetupDefaultsBuilder::appendLabel(OB5_Item page, const std::string& name, std::int32_t x, std::int32_t y,
                                       std::uint32_t colour, const std::string& text, std::uint16_t pointSize)
{
    const OB5_Item label = appendGauge(page, name, TextGaugeKind);
    defaults::setU16(label, VID_POSX, static_cast<std::uint16_t>(x));
    defaults::setU16(label, VID_POSY, static_cast<std::uint16_t>(y));
    OB5_setValue(label, VID_TEXT_RGB, &colour, sizeof(colour));
    OB5_setUtf8(label, VID_VARSTR, text.c_str());
    const std::uint8_t leftToRight = 0;
    OB5_setValue(label, VID_DIRECTION, &leftToRight, 1);
    toStorageItem(kelm::GaugeFont(DefaultFace, pointSize), label);
}
