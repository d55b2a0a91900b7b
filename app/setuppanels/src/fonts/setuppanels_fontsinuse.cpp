/*
 * Walks the pages of a setup item and their gauges, reading the font of an item to list, find,
 * replace or delete its uses. Two fonts are the same when GaugeFont's equality says so. The
 * queries return font copies or counted handles to items, while the two edits take the Setup and
 * wrap their writes in an undo scope. The clipboard pair passes a font through a temporary storage
 * session as prefixed XML.
 */
#include "fonts/setuppanels_fontsinuse.h"

#include "document/setup_setup.h"
#include "fonts/setup_fonts.h"
#include "fonts/setup_gaugefontvalues.h"

#include "storage_ids.h"
#include "storage_session.h"
#include "storage_xml.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <obsidia5/obsidia5.h>

#include <algorithm>
#include <cstdint>

using kelm::GaugeFont;
using kelm::String;

// The column's function and getDisplayText() give the same text, so a change to what a font shows
// belongs in both.
GaugeFontModelTraits::GaugeFontModelTraits()
{
    Column& fonts = addColumn(String());
    fonts.displayText = [](const GaugeFont& font) { return font.displayText(); };
}

String GaugeFontModelTraits::getDisplayText(const GaugeFont& font, int /*column*/) const
{
    return font.displayText();
}

namespace setuppanels {

namespace {

constexpr std::uint16_t FirstScreen = 1;
constexpr std::uint16_t LastScreen = 0x3FFE;

bool isScreen(SetupItem& page)
{
    // A page without a stored number is no screen. Both ends count: 1 and 0x3FFE pass, 0 and
    // 0x3FFF do not.
    const std::optional<std::uint16_t> id = page.storedValueTP<std::uint16_t>(VID_IDNUM);
    return id && *id >= FirstScreen && *id <= LastScreen;
}

template <class Visit>
void forEachPage(SetupItem& setupItem, Visit&& visit)
{
    // The count is read once, so visit must not add or remove pages: with page 0 removed, the next
    // page would move to index 0 while the walk went on to 1 and skipped it.
    const std::int32_t pages = setupItem.childCount(TID_SCREEN_PAGES);
    for (std::int32_t index = 0; index < pages; ++index) {
        if (const kelm::RCPtr<SetupItem> page = setupItem.childAt(TID_SCREEN_PAGES, index))
            visit(page);
    }
}

template <class Visit>
void forEachGauge(SetupItem& page, Visit&& visit)
{
    const std::int32_t gauges = page.childCount(TID_GAUGE);
    for (std::int32_t index = 0; index < gauges; ++index) {
        if (const kelm::RCPtr<SetupItem> gauge = page.childAt(TID_GAUGE, index))
            visit(gauge);
    }
}

// A linear search in which the first occurrence keeps its place.
void addDistinct(std::vector<GaugeFont>& fonts, const GaugeFont& font)
{
    if (!font.isValid())
        return;
    for (const GaugeFont& listed : fonts) {
        if (listed == font)
            return;
    }
    fonts.push_back(font);
}

void moveBy(SetupItem& gauge, std::uint16_t vid, int delta)
{
    // A missing position counts as 0: position 10 with delta -3 becomes 7, a missing one becomes
    // -3.
    const std::int16_t position = gauge.storedValueTP<std::int16_t>(vid).value_or(0);
    gauge.insertValueT(vid, static_cast<std::int16_t>(position + delta));
}

} // namespace

std::vector<GaugeFont> distinctFonts(SetupItem& setupItem)
{
    std::vector<GaugeFont> fonts;
    forEachPage(setupItem, [&fonts](const kelm::RCPtr<SetupItem>& page) {
        // Leaving here passes over the page's gauges as well, so a font used only on other pages
        // is not listed.
        if (!isScreen(*page))
            return;
        addDistinct(fonts, fromSetupItem(*page));
        forEachGauge(*page, [&fonts](const kelm::RCPtr<SetupItem>& gauge) { addDistinct(fonts, fromSetupItem(*gauge)); });
    });
    return fonts;
}

bool replaceFonts(GaugeFontModel& model, const std::vector<GaugeFont>& fonts)
{
    const auto& rows = model.rows();
    // The size test comes first because std::equal reads fonts for as many entries as rows has.
    // Order matters too: the same fonts in a new order still reset the model.
    if (rows.size() == fonts.size() && std::equal(rows.begin(), rows.end(), fonts.begin()))
        return false;
    model.rows().assign(fonts.begin(), fonts.end());
    model.emitReset();
    return true;
}

std::vector<kelm::RCPtr<SetupItem>> gaugesWithFont(SetupItem& setupItem, const GaugeFont& font)
{
    std::vector<kelm::RCPtr<SetupItem>> gauges;
    forEachPage(setupItem, [&](const kelm::RCPtr<SetupItem>& page) {
        forEachGauge(*page, [&](const kelm::RCPtr<SetupItem>& gauge) {
            if (fromSetupItem(*gauge) == font)
                gauges.push_back(gauge);
        });
    });
    return gauges;
}

std::vector<kelm::RCPtr<SetupItem>> pagesWithFont(SetupItem& setupItem, const GaugeFont& font)
{
    std::vector<kelm::RCPtr<SetupItem>> pages;
    forEachPage(setupItem, [&](const kelm::RCPtr<SetupItem>& page) {
        if (fromSetupItem(*page) == font)
            pages.push_back(page);
    });
    return pages;
}

void updateFontDefinitions(Setup& setup, const GaugeFont& oldFont, const GaugeFont& newFont)
{
    const kelm::RCPtr<SetupItemImpl> setupItem = setup.setupItem();
    if (!setupItem)
        return;
    // Held to the end of the function, so that all the writes below fall into one scope.
    const kelm::SetupUndoScope scope(setup, kelm::translate(L"Update Font Definitions"));
    forEachPage(*setupItem, [&](const kelm::RCPtr<SetupItem>& page) {
        if (fromSetupItem(*page) == oldFont)
            toItem(newFont, *page);
        forEachGauge(*page, [&](const kelm::RCPtr<SetupItem>& gauge) {
            if (!(fromSetupItem(*gauge) == oldFont))
                return;
            // The gauge moves against the change of offset: offsetX going from 2 to 5 gives 2 - 5
            // = -3, so a gauge at 100 goes to 97, and 97 + 5 equals the former 100 + 2.
            if (newFont.offsetX != oldFont.offsetX)
                moveBy(*gauge, VID_POSX, oldFont.offsetX - newFont.offsetX);
            if (newFont.offsetY != oldFont.offsetY)
                moveBy(*gauge, VID_POSY, oldFont.offsetY - newFont.offsetY);
            toItem(newFont, *gauge);
        });
    });
}

std::vector<FontLocationRow> fontLocations(SetupItem& setupItem, const GaugeFont& font)
{
    std::vector<FontLocationRow> rows;
    for (const kelm::RCPtr<SetupItem>& gauge : gaugesWithFont(setupItem, font))
        rows.emplace_back(kelm::translate(L"Gauge: %0").arg(gauge->getString(VID_NAME)), SetupLocation{gauge, 0, {}});
    for (const kelm::RCPtr<SetupItem>& page : pagesWithFont(setupItem, font))
        rows.emplace_back(kelm::translate(L"Screen: %0").arg(page->getString(VID_NAME)), SetupLocation{page, 0, {}});
    return rows;
}

bool deleteGaugesWithFont(Setup& setup, const GaugeFont& font)
{
    const kelm::RCPtr<SetupItemImpl> setupItem = setup.setupItem();
    if (!setupItem || !font.isValid())
        return false;
    // Collected first: removing shifts the indexes the walk would use.
    const std::vector<kelm::RCPtr<SetupItem>> gauges = gaugesWithFont(*setupItem, font);
    if (gauges.empty())
        return false;
    const kelm::SetupUndoScope scope(setup, kelm::translate(L"Delete Gauges with font %0").arg(font.keyText()));
    for (const kelm::RCPtr<SetupItem>& gauge : gauges) {
        // The collected handles keep a removed gauge's object alive; a gauge that is no longer
        // attached is passed over.
        if (gauge->isAttached())
            gauge->removeFromParent();
    }
    return true;
}

String fontClipboardText(const GaugeFont& font)
{
    // root comes from this session, which has to stay open until the XML has been written.
    const Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    toStorageItem(font, root);
    return String(FontClipboardPrefix) + ObsidiaXmlExport::write(root);
}

std::optional<GaugeFont> fontFromClipboardText(const String& text)
{
    const String prefix(FontClipboardPrefix);
    // Other text is an ordinary case and gives no font and no error. Past this point the text
    // claims to be a font, and a failure to read it throws.
    if (!text.startsWith(prefix))
        return std::nullopt;
    const Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    ObsidiaXmlImport::parse(root, text.mid(prefix.length()));
    // A missing point size reads as a default; a pasted font must name its own.
    const StoredFont stored = fromStorageItemHolding(root, VID_FONT_POINT_SIZE);
    if (!stored.holds || !stored.font.isValid())
        throw kelm::Exception(kelm::translate(L"invalid font"));
    return stored.font;
}

} // namespace setuppanels
