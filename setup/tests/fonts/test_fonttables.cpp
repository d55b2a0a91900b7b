/*
 * Checks how FontTableBuilder turns the fonts of a stored setup into bitmap font tables. The
 * fixture tests store pages, gauges and group members under a display root, run a build and read
 * back the font addresses, the table items and the code page definition. An address is the index
 * of the item's font in the builder's list and also the position of its table, so equal fonts
 * share both. A successful build replaces the earlier tables and addresses, so results must be
 * read before the next one. The last test covers childrenHolding, which lists the children holding
 * a given value.
 */
#include "fonts/setup_fonttables.h"

#include "fonts/setup_bitmapfontbuilder.h"
#include "fonts/setup_fontmanager.h"
#include "fonts/setup_gaugefontvalues.h"

#include "fonts/test_bitmapfontdecoder.h"
#include "fonts/test_fontconfigscope.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "data/kelm_gaugefont.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using bitmapfonttest::Bytes;
using bitmapfonttest::displayDecode;
using bitmapfonttest::u32At;
using setuptest::addChild;
using setuptest::memorySave;

// An address left over from an earlier build. No test here stores more than seven different fonts
// in a setup, which could at most take the indexes 0 to 6, so a 7 found after a build was not
// written by it.
constexpr std::uint32_t StaleAddress = 7;

// Two of these fonts are equal, and so share a table, only if size and offsetY both match. The
// face has to be one that the fixture's font configuration can find.
kelm::GaugeFont dejaVu(std::uint16_t size, std::int16_t offsetY = 0)
{
    kelm::GaugeFont font(L"DejaVu Sans", size);
    font.offsetY = offsetY;
    return font;
}

// Returns nullopt when the item has no address of four bytes. That has to stay apart from 0, which
// is a real address: the one of the first font.
std::optional<std::uint32_t> fontAddressOf(OB5_Item item)
{
    std::uint32_t address = 0;
    if (!Obsidia5::getValueExact(item, VID_FONT_ADDR, &address, sizeof address))
        return std::nullopt;
    return address;
}

// A failed ASSERT leaves only this function, not the test that called it, so the test goes on with
// the failure recorded.
void setFontAddress(OB5_Item item, std::uint32_t address)
{
    ASSERT_EQ(OB5_setValue(item, VID_FONT_ADDR, &address, sizeof address), OB5_OK);
}

// Holds one session with a display root directly under the storage root, and the results of the
// last call to build.
class FontTablesTest : public ::testing::Test
{
protected:
    // Without a number the page gets no VID_IDNUM at all, which the builder treats differently
    // from page 0: it passes the page over. The check is an EXPECT because an ASSERT cannot be
    // used in a function that returns a value.
    OB5_Item addPage(std::optional<std::uint16_t> number)
    {
        const OB5_Item page = addChild(m_displayRoot, TID_SCREEN_PAGES);
        if (number) {
            EXPECT_EQ(OB5_setValue(page, VID_IDNUM, &*number, sizeof *number), OB5_OK);
        }
        return page;
    }

    // Without a font the item is stored bare, with no font values at all. The parent decides the
    // role: a TID_GAUGE belongs under a page, a TID_GROUP under a gauge.
    static OB5_Item addFontItem(OB5_Item parent, std::uint16_t typeId, const std::optional<kelm::GaugeFont>& font)
    {
        const OB5_Item item = addChild(parent, typeId);
        if (font)
            toStorageItem(*font, item);
        return item;
    }

    static OB5_Item addGauge(OB5_Item page, const std::optional<kelm::GaugeFont>& font)
    {
        return addFontItem(page, TID_GAUGE, font);
    }

    // The VID_DATA of every font table, in order.
    std::vector<Bytes> tables() const
    {
        // The position of a table in this vector is the address that its font's items must hold,
        // so the order must not be changed.
        std::vector<Bytes> out;
        Obsidia5::ItemIterator items(m_displayRoot, TID_FONT_TABLE);
        while (const OB5_Item item = items.next())
            out.push_back(Obsidia5::getBytes(item, VID_DATA));
        return out;
    }

    // Runs a new builder over the fixture's session and copies its results into the members, since
    // the builder is gone when this returns. They are copied after a failure too, so that a test
    // can check what a failed build reports.
    Display::Error build(bool vectorFontsOnDisplay = false)
    {
        FontTableBuilder builder(m_session);
        builder.setVectorFontsOnDisplay(vectorFontsOnDisplay);
        const Display::Error status = builder.build();
        m_fonts = builder.fonts();
        m_totalSize = builder.totalSize();
        m_codePage = builder.codePage();
        return status;
    }

    // Members are initialised in the order they are declared: the root needs the session's handle
    // and the display root needs the root. The font configuration comes first, so it is in place
    // before any build and is the last to be undone.
    FontConfigScope m_config{{DejaVuFolder}};
    Obsidia5::Session m_session;
    OB5_Item m_root = OB5_getRoot(m_session.handle());
    OB5_Item m_displayRoot = addChild(m_root, EQUIP_PX76);
    std::vector<kelm::GaugeFont> m_fonts;
    std::uint64_t m_totalSize = 0;
    FontCodePageTable m_codePage;
};

} // namespace

TEST_F(FontTablesTest, OneFontOnTwoScreensGivesOneTableAndEqualAddresses)
{
    const OB5_Item first = addGauge(addPage(1), dejaVu(12));
    const OB5_Item second = addGauge(addPage(2), dejaVu(12));

    const Display::Error status = build();
    EXPECT_EQ(status.code, Display::Error::Succeeded);
    EXPECT_TRUE(status.message.empty());
    // Both gauges hold index 0 because the second font equals the one already listed and adds no
    // entry.
    EXPECT_EQ(fontAddressOf(first), 0U);
    EXPECT_EQ(fontAddressOf(second), 0U);
    ASSERT_EQ(m_fonts, std::vector<kelm::GaugeFont>{dejaVu(12)});

    const std::vector<Bytes> written = tables();
    ASSERT_EQ(written.size(), 1U);
    // The table is the compressed stream; its header's size is the uncompressed total.
    const Bytes stream = displayDecode(written[0]);
    // The first word of a table is its uncompressed size and the second its stored size, header
    // included. That is why the second is compared with the length of the whole VID_DATA, and the
    // total with the first.
    EXPECT_EQ(m_totalSize, u32At(written[0], 0));
    EXPECT_EQ(stream.size(), BitmapFontStream::streamSize(u32At(stream, 0), u32At(stream, 4)));
    EXPECT_EQ(u32At(written[0], 4), written[0].size());
}

TEST_F(FontTablesTest, DistinctFontsGetTablesInIndexOrderRenderedWithTheSetupCodePage)
{
    // Pages are walked in order, and a gauge comes before its members. The gauge's font takes
    // index 0 and its member's index 1; the gauge on page 2 has the member's font and finds index
    // 1 again.
    const OB5_Item page = addPage(1);
    OB5_setUtf8(page, VID_LONG_VARSTR, "\xE2\x82\xAC");   // the euro sign: base page 1252
    const OB5_Item gauge = addGauge(page, dejaVu(12));
    // Differs only in offsetY: a font of its own.
    const OB5_Item member = addFontItem(gauge, TID_GROUP, dejaVu(12, 1));
    // Group members of group members are not the display's: one level only.
    const OB5_Item nested = addFontItem(member, TID_GROUP, dejaVu(20));
    const OB5_Item later = addGauge(addPage(2), dejaVu(12, 1));

    ASSERT_EQ(build().code, Display::Error::Succeeded);
    EXPECT_EQ(fontAddressOf(gauge), 0U);
    EXPECT_EQ(fontAddressOf(member), 1U);
    EXPECT_EQ(fontAddressOf(nested), std::nullopt);
    EXPECT_EQ(fontAddressOf(later), 1U);
    ASSERT_EQ(m_fonts, (std::vector<kelm::GaugeFont>{dejaVu(12), dejaVu(12, 1)}));
    EXPECT_EQ(m_codePage.codePage, 1252);

    // Each table is what the bitmap font builder makes of its font with the setup's code page.
    FontManagerWx manager(nullptr, FontManagerWx::Mode::Display);
    const std::vector<Bytes> written = tables();
    ASSERT_EQ(written.size(), 2U);
    std::uint64_t totalSize = 0;
    for (std::size_t index = 0; index < written.size(); ++index) {
        BitmapFontBuilder expected;
        expected.build(m_fonts[index], m_codePage, *manager.createFont(m_fonts[index]));
        EXPECT_EQ(written[index], expected.compressed()) << index;
        // The total counts uncompressed stream sizes, not the lengths of the stored tables.
        totalSize += expected.streamSize();
    }
    EXPECT_EQ(m_totalSize, totalSize);
}

TEST_F(FontTablesTest, VectorFontsOnTheDisplayTakeNoTable)
{
    // A vector font is left out only when the display draws vector fonts itself. With the option
    // off the same font is rendered to a table like the others.
    kelm::GaugeFont vector = dejaVu(14);
    vector.embedded = true;   // written as VID_ANTI_ALIASED_FONT 1
    struct Case
    {
        bool vectorFontsOnDisplay;
        std::optional<std::uint32_t> address;
        std::size_t tables;
    } cases[] = {
        {true, std::nullopt, 0},
        {false, 0, 1},
    };
    for (const Case& c : cases) {
        // Each case has a session of its own, so that the tables and addresses of one cannot pass
        // for the result of the other.
        Obsidia5::Session session;
        const OB5_Item displayRoot = addChild(OB5_getRoot(session.handle()), EQUIP_PX76);
        const OB5_Item page = addChild(displayRoot, TID_SCREEN_PAGES);
        // The page needs a number that is drawn. An unnumbered page would be passed over, and the
        // gauge would keep its stale address in both cases.
        const std::uint16_t number = 1;
        OB5_setValue(page, VID_IDNUM, &number, sizeof number);
        const OB5_Item gauge = addGauge(page, vector);
        setFontAddress(gauge, StaleAddress);

        FontTableBuilder builder(session);
        builder.setVectorFontsOnDisplay(c.vectorFontsOnDisplay);
        ASSERT_EQ(builder.build().code, Display::Error::Succeeded);
        EXPECT_EQ(fontAddressOf(gauge), c.address) << c.vectorFontsOnDisplay;
        EXPECT_EQ(OB5_getItemCount(displayRoot, TID_FONT_TABLE), static_cast<std::int32_t>(c.tables));
        // The total has to be zero exactly when no table is written; its value is not checked
        // here.
        EXPECT_EQ(builder.totalSize() == 0, c.tables == 0);
    }
}

// The display draws the screens' gauges and, on every screen, those of page 0.
TEST_F(FontTablesTest, OnlyGaugesOfDrawnPagesGetAddresses)
{
    // Drawn pages are numbered 0 to 0x3FFE, and the cases sit on both sides of the upper limit:
    // 0x3FFE gets an address, 0x3FFF does not. A page without a number is not drawn either.
    struct Case
    {
        std::optional<std::uint16_t> number;
        bool addressed;
    } cases[] = {
        {std::nullopt, false}, {0, true},       {0x7FFF, false}, {1, true},
        {0x3FFE, true},        {0x3FFF, false}, {0x8000, false},
    };
    std::vector<OB5_Item> gauges;
    for (const Case& c : cases) {
        gauges.push_back(addGauge(addPage(c.number), dejaVu(12)));
        setFontAddress(gauges.back(), StaleAddress);
    }

    ASSERT_EQ(build().code, Display::Error::Succeeded);
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        // A page that is passed over keeps whatever it had.
        const std::optional<std::uint32_t> want = cases[i].addressed ? 0 : StaleAddress;
        EXPECT_EQ(fontAddressOf(gauges[i]), want) << i;
    }
    // The three addressed gauges have the same font, so they share one table.
    EXPECT_EQ(tables().size(), 1U);
}

TEST_F(FontTablesTest, ASetupWithoutFontsGetsTheCodePageAndNoTable)
{
    // The page holds no text and its gauge no font, yet the code page definition must still be
    // written.
    const OB5_Item page = addPage(1);
    const OB5_Item shape = addGauge(page, std::nullopt);
    // An existing definition item is reused, whatever it held.
    const OB5_Item definition = addChild(m_displayRoot, TID_CODEPAGE_DEF);
    OB5_setUtf8(definition, VID_DATA, "old");

    ASSERT_EQ(build().code, Display::Error::Succeeded);
    EXPECT_TRUE(m_fonts.empty());
    EXPECT_EQ(m_totalSize, 0U);
    EXPECT_EQ(OB5_getItemCount(m_displayRoot, TID_FONT_TABLE), 0);
    EXPECT_EQ(fontAddressOf(shape), std::nullopt);

    ASSERT_EQ(OB5_getItemCount(m_displayRoot, TID_CODEPAGE_DEF), 1);
    // Starts at a value that is no code page, so that a failed read cannot pass for a stored one.
    std::int32_t codePage = -1;
    EXPECT_TRUE(Obsidia5::getValueExact(definition, VID_CODEPAGE, &codePage, sizeof codePage));
    EXPECT_EQ(codePage, 28591);
    const Bytes stored = Obsidia5::getBytes(definition, VID_DATA);
    // The stored bytes must be the serialised form of the table the builder reports, and reading
    // them back must give an equal table.
    EXPECT_EQ(stored, m_codePage.serialize());
    EXPECT_EQ(Obsidia5::getU32Or(definition, VID_DATA_SIZE, 0), FontCodePageTable::DefinitionSize);
    EXPECT_EQ(FontCodePageTable::deserialize(stored), buildTextCodePage(""));
}

TEST_F(FontTablesTest, ASecondBuildReplacesTheTablesOfTheFirst)
{
    const OB5_Item page = addPage(1);
    const OB5_Item first = addGauge(page, dejaVu(12));
    const OB5_Item second = addGauge(page, dejaVu(16));
    ASSERT_EQ(build().code, Display::Error::Succeeded);
    ASSERT_EQ(tables().size(), 2U);
    // Kept as a copy, because the next build replaces the table items. The font of size 16 then
    // moves from index 1 to 0, and its table must come out byte for byte the same.
    const Bytes sixteen = tables()[1];

    // The first gauge loses its font: its old address goes, and so does its table.
    OB5_deleteValue(first, VID_FONT);
    ASSERT_EQ(build().code, Display::Error::Succeeded);
    EXPECT_EQ(fontAddressOf(first), std::nullopt);
    EXPECT_EQ(fontAddressOf(second), 0U);
    EXPECT_EQ(tables(), std::vector<Bytes>{sixteen});
    EXPECT_EQ(OB5_getItemCount(m_displayRoot, TID_CODEPAGE_DEF), 1);

    // One builder built twice starts from an empty font list each time.
    FontTableBuilder builder(m_session);
    ASSERT_EQ(builder.build().code, Display::Error::Succeeded);
    ASSERT_EQ(builder.build().code, Display::Error::Succeeded);
    EXPECT_EQ(builder.fonts().size(), 1U);
    EXPECT_EQ(tables(), std::vector<Bytes>{sixteen});
}

TEST_F(FontTablesTest, ItemsWithoutAValidFontLoseAStaleAddressOnly)
{
    // Size 0 and an empty face name each make a font invalid. The item then gets no table and
    // loses its old address, but its font values are not touched.
    kelm::GaugeFont sizeZero = dejaVu(12);
    sizeZero.size = 0;
    kelm::GaugeFont noFace = dejaVu(12);
    noFace.name.clear();
    const OB5_Item page = addPage(1);
    const OB5_Item zero = addGauge(page, sizeZero);
    const OB5_Item unnamed = addGauge(page, noFace);
    // No size value at all reads as 14.
    const OB5_Item defaultSize = addGauge(page, dejaVu(12));
    // Deleting the size is not the same as storing 0: the missing value falls back to 14, so the
    // gauge stored with size 12 is listed as dejaVu(14).
    OB5_deleteValue(defaultSize, VID_FONT_POINT_SIZE);
    for (const OB5_Item item : {zero, unnamed, defaultSize})
        setFontAddress(item, StaleAddress);

    ASSERT_EQ(build().code, Display::Error::Succeeded);
    EXPECT_EQ(fontAddressOf(zero), std::nullopt);
    EXPECT_EQ(fontAddressOf(unnamed), std::nullopt);
    // The fallback of 99 tells a size still stored as 0 from one that was removed.
    EXPECT_EQ(Obsidia5::getU16Or(zero, VID_FONT_POINT_SIZE, 99), 0);   // the font itself stays
    EXPECT_EQ(fontAddressOf(defaultSize), 0U);
    EXPECT_EQ(m_fonts, std::vector<kelm::GaugeFont>{dejaVu(14)});
}

TEST_F(FontTablesTest, FailuresLeaveTheSessionUnchanged)
{
    // No display root: none at all, or one that is not a child of the storage root.
    {
        Obsidia5::Session session;
        // The display root is nested under another item here, so the search among the storage
        // root's own children does not find it.
        const OB5_Item other = addChild(OB5_getRoot(session.handle()), TID_GAUGE);
        addChild(other, EQUIP_PX76);
        // The whole session is saved to memory before and after, so a change to any saved item or
        // value makes the two differ.
        const std::vector<std::uint8_t> before = memorySave(session.handle());
        FontTableBuilder builder(session);
        const Display::Error status = builder.build();
        EXPECT_EQ(status.code, Display::Error::Failed);
        EXPECT_EQ(status.message, kelm::String(L"Could not open display root"));
        EXPECT_EQ(memorySave(session.handle()), before);
    }

    // A stored crop that would ask for a sheet taller than any table may be.
    kelm::GaugeFont huge = dejaVu(12);
    huge.cropY = 1000;
    const OB5_Item page = addPage(1);
    // The usable font comes before the oversized one. A builder that wrote each result as it went
    // would have changed the session by the time it failed. The stale address and the old table
    // item are there to show that nothing is cleared early either.
    const OB5_Item gauge = addGauge(page, dejaVu(12));
    setFontAddress(gauge, StaleAddress);
    addGauge(page, huge);
    addChild(m_displayRoot, TID_FONT_TABLE);
    const std::vector<std::uint8_t> before = memorySave(m_session.handle());

    const Display::Error status = build();
    EXPECT_EQ(status.code, Display::Error::Failed);
    EXPECT_EQ(status.message, L"Font too large for a bitmap font table: " + huge.displayText());
    // The total stays 0 although the first font alone would fit a table.
    EXPECT_EQ(m_totalSize, 0U);
    EXPECT_EQ(memorySave(m_session.handle()), before);
}

TEST_F(FontTablesTest, TheFirstDisplayRootAndItsFirstCodePageItemAreWritten)
{
    // Only the first display root counts, and in it only the first code page definition is
    // written. The second definition holds a text of its own, which must come through the build
    // untouched.
    const OB5_Item gauge = addGauge(addPage(1), dejaVu(12));
    const OB5_Item firstDefinition = addChild(m_displayRoot, TID_CODEPAGE_DEF);
    const OB5_Item secondDefinition = addChild(m_displayRoot, TID_CODEPAGE_DEF);
    OB5_setUtf8(secondDefinition, VID_DATA, "kept");
    // A later display root is no display's: its pages are not looked at.
    const OB5_Item laterRoot = addChild(m_root, EQUIP_PX76);
    const OB5_Item laterPage = addChild(laterRoot, TID_SCREEN_PAGES);
    const std::uint16_t number = 1;
    OB5_setValue(laterPage, VID_IDNUM, &number, sizeof number);
    // This gauge has another size and sits on a page with a number that would be drawn, so looking
    // at the later root would add a second font.
    const OB5_Item laterGauge = addGauge(laterPage, dejaVu(16));

    ASSERT_EQ(findDisplayRoot(m_root), m_displayRoot);
    ASSERT_EQ(build().code, Display::Error::Succeeded);
    EXPECT_EQ(fontAddressOf(gauge), 0U);
    EXPECT_EQ(fontAddressOf(laterGauge), std::nullopt);
    EXPECT_EQ(m_fonts, std::vector<kelm::GaugeFont>{dejaVu(12)});
    EXPECT_EQ(OB5_getItemCount(laterRoot, TID_FONT_TABLE), 0);
    EXPECT_EQ(OB5_getItemCount(laterRoot, TID_CODEPAGE_DEF), 0);
    EXPECT_EQ(OB5_getItemCount(m_displayRoot, TID_CODEPAGE_DEF), 2);
    EXPECT_EQ(Obsidia5::getBytes(firstDefinition, VID_DATA), m_codePage.serialize());
    EXPECT_EQ(Obsidia5::getUtf8(secondDefinition, VID_DATA), "kept");
}

// Which gauges hold a font or an address is asked for a whole page at once: each gauge and
// member must still get what its own values say, in order, whatever its neighbours hold.
TEST_F(FontTablesTest, EveryGaugeAndMemberIsJudgedByItsOwnFontAndAddress)
{
    // Stored as a vector font. The build below runs with vector fonts on the display, so this
    // gauge must lose its address and leave no entry in the list.
    kelm::GaugeFont vector = dejaVu(16);
    vector.embedded = true;
    kelm::GaugeFont unnamed = dejaVu(12);
    unnamed.name.clear();
    // New fonts are numbered as they are met, gauge before members: 12 takes index 0, 14 takes 1
    // and 20 takes 2. The gauge called "nothing" holds neither font nor address, but its two
    // members must still be visited. The last member trades its stale 7 for 2.
    struct Case
    {
        const char* what;
        std::optional<kelm::GaugeFont> font;
        bool staleAddress;
        bool member;   // a group member of the gauge before
        std::optional<std::uint32_t> address;
    } cases[] = {
        {"address, no font", std::nullopt, true, false, std::nullopt},
        {"font, no address", dejaVu(12), false, false, 0},
        {"nothing", std::nullopt, false, false, std::nullopt},
        {"member with a second font", dejaVu(14), false, true, 1},
        {"member with an address only", std::nullopt, true, true, std::nullopt},
        {"vector font and address", vector, true, false, std::nullopt},
        {"no face and address", unnamed, true, false, std::nullopt},
        {"first font again", dejaVu(12), true, false, 0},
        {"member, first font", dejaVu(12), false, true, 0},
        {"member, a third font", dejaVu(20), true, true, 2},
        {"address, no font, last", std::nullopt, true, false, std::nullopt},
    };
    const OB5_Item page = addPage(1);
    // The gauge that the next members are added to. The first case must therefore be a gauge, or
    // its item would get a null parent.
    OB5_Item gauge = nullptr;
    std::vector<OB5_Item> items;
    for (const Case& c : cases) {
        const OB5_Item item = c.member ? addFontItem(gauge, TID_GROUP, c.font) : addGauge(page, c.font);
        if (!c.member)
            gauge = item;
        if (c.staleAddress)
            setFontAddress(item, StaleAddress);
        items.push_back(item);
    }

    ASSERT_EQ(build(true).code, Display::Error::Succeeded);
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(fontAddressOf(items[i]), cases[i].address) << cases[i].what;
    EXPECT_EQ(m_fonts, (std::vector<kelm::GaugeFont>{dejaVu(12), dejaVu(14), dejaVu(20)}));
    EXPECT_EQ(tables().size(), 3U);
}

// Gauges deleted before the build (first, between others, last, several in a row) leave
// the page: every gauge still on it gets the address its own font gives, in order.
TEST_F(FontTablesTest, GaugesDeletedBeforeTheBuildLeaveTheRestJudgedInOrder)
{
    // Each deleted gauge has a size that no other case uses, so one that was still looked at would
    // add a font and shift the addresses behind it. In "stale address kept" it is the gauge that
    // stays on the page; its address has no font and goes.
    struct Case
    {
        const char* what;
        std::optional<kelm::GaugeFont> font;
        bool deleted;
        std::optional<std::uint32_t> address;
    } cases[] = {
        {"deleted first", dejaVu(30), true, std::nullopt},
        {"first kept", dejaVu(12), false, 0},
        {"deleted between", dejaVu(32), true, std::nullopt},
        {"stale address kept", std::nullopt, false, std::nullopt},
        {"deleted twice in a row", dejaVu(34), true, std::nullopt},
        {"deleted twice in a row, second", dejaVu(36), true, std::nullopt},
        {"second font kept", dejaVu(14), false, 1},
        {"first font again", dejaVu(12), false, 0},
        {"deleted last", dejaVu(38), true, std::nullopt},
    };
    const OB5_Item page = addPage(1);
    std::vector<OB5_Item> items;
    for (const Case& c : cases) {
        const OB5_Item gauge = addGauge(page, c.font);
        setFontAddress(gauge, StaleAddress);
        items.push_back(gauge);
    }
    // Deleting starts only when all gauges are stored, so that the gaps lie between, before and
    // behind the ones that stay.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (cases[i].deleted) {
            ASSERT_EQ(OB5_deleteItem(items[i]), OB5_OK) << cases[i].what;
        }

    ASSERT_EQ(build(true).code, Display::Error::Succeeded);
    // Only the gauges still on the page are read back, since the build has nothing to say about
    // the others.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!cases[i].deleted) {
            EXPECT_EQ(fontAddressOf(items[i]), cases[i].address) << cases[i].what;
        }
    EXPECT_EQ(m_fonts, (std::vector<kelm::GaugeFont>{dejaVu(12), dejaVu(14)}));
    EXPECT_EQ(tables().size(), 2U);
}

// A child is listed when it has the asked type and holds the value at all, whatever the value's
// size: the one-byte address counts although fontAddressOf asks for four bytes. A child of another
// type is left out even with a full address.
TEST(FontTableChildren, ChildrenHoldingAValueAreListedInStoreOrder)
{
    Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    const OB5_Item page = addChild(root, TID_SCREEN_PAGES);
    const std::uint32_t address = 1;
    const std::uint8_t byte = 0;
    struct Stored
    {
        const char* what;
        std::uint16_t typeId;
        const void* bytes;   // null: no value
        std::size_t size;
        bool listed;
    } children[] = {
        {"four bytes", TID_GAUGE, &address, sizeof address, true},
        {"none", TID_GAUGE, nullptr, 0, false},
        {"one byte", TID_GAUGE, &byte, 1, true},
        {"other type", TID_GROUP, &address, sizeof address, false},
        {"none again", TID_GAUGE, nullptr, 0, false},
        {"last", TID_GAUGE, &address, sizeof address, true},
    };
    // Filled in the order the children are added, which is the order the list must have.
    std::vector<OB5_Item> expected;
    for (const Stored& c : children) {
        const OB5_Item child = addChild(page, c.typeId);
        if (c.bytes != nullptr) {
            ASSERT_EQ(OB5_setValue(child, VID_FONT_ADDR, c.bytes, c.size), OB5_OK) << c.what;
        }
        if (c.listed)
            expected.push_back(child);
    }
    // A text value counts however short; the list is refilled, not added to.
    const OB5_Item text = addChild(page, TID_GAUGE);
    OB5_setUtf8(text, VID_FONT, "");
    // The list starts with an item that does not belong in it, so a call that only appended would
    // be caught. The gauge with the text has no address, so it is missing from the first list and
    // alone in the second.
    std::vector<OB5_Item> found{page};
    childrenHolding(page, TID_GAUGE, VID_FONT_ADDR, found);
    EXPECT_EQ(found, expected);
    childrenHolding(page, TID_GAUGE, VID_FONT, found);
    EXPECT_EQ(found, std::vector<OB5_Item>{text});
    childrenHolding(page, TID_GAUGE, VID_NAME, found);
    EXPECT_TRUE(found.empty());

    // Null and detached items have no children.
    found = {page};
    // The list is given an entry before each of these calls, since it must come back empty even
    // when there is no parent to search.
    childrenHolding(nullptr, TID_GAUGE, VID_FONT_ADDR, found);
    EXPECT_TRUE(found.empty());
    // The page had matching children until now, so the empty list comes from its being detached
    // and not from a lack of matches.
    OB5_deleteItem(page);
    ASSERT_TRUE(OB5_isItemDetached(page));
    found = {root};
    childrenHolding(page, TID_GAUGE, VID_FONT_ADDR, found);
    EXPECT_TRUE(found.empty());
}
