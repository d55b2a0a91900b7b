/*
 * Checks a screen page from both sides: the values stored under its item and what the page and its
 * property list report for them. The first tests construct a ScreenPage directly over a single
 * stored item; the later ones build pages through ScreenFixture and fetch them from m_screen. Data
 * goes in as raw stored values inside edit() or as text through a property, and is then compared
 * with the getters, the stored value and the undo history. The pages must be built before anything
 * is looked up, because the results of screenPage() and propertyOf() are mostly dereferenced
 * unchecked.
 */
#include "screens/test_screenfixture.h"
#include "support/test_setupfixture.h"

#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "base/kelm_miscexceptions.h"
#include "model/kelm_properties.h"
#include "model/kelm_valuepolicies.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <cstdint>
#include <memory>

namespace {

// The width stored is the size of T, so callers spell the type out: std::uint16_t{3} writes two
// bytes, std::uint32_t{...} four.
template <class T>
void setNumber(OB5_Item item, std::uint16_t vid, T value)
{
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(OB5_setValue(item, vid, &value, sizeof value), OB5_OK);
}

// Holds the model and history for one page constructed outside the screens model. Call makePage()
// before using the page, since the model it creates must outlive the page's use.
class ScreenPageTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // A test may end before makePage() ran, so the model can be null. m_history is declared
        // after m_model and therefore destroyed first; clearing the handler here means the model
        // no longer refers to a history when that happens.
        if (m_model)
            m_model->setUndoHandler(nullptr);
    }

    // A setup with one page item that the fill function completes.
    ScreenPage makePage(const std::function<void(OB5_Item page)>& fill)
    {
        m_model = setuptest::modelOverStore(
            [&](OB5_Item, OB5_Item setup) { fill(setuptest::addChild(setup, TID_SCREEN_PAGES)); }, m_history);
        // Index 0 is the page item added by the lambda above, after fill has completed it.
        return ScreenPage(*m_model, m_model->setupItem()->implChildAt(TID_SCREEN_PAGES, 0));
    }

    std::shared_ptr<SetupModel> m_model;
    kelm::CommandHistory m_history;
};

TEST_F(ScreenPageTest, ReadsItsNumberAndStoredColoursAndKeepsTheBuiltInsForTheRest)
{
    const ScreenPage page = makePage([](OB5_Item item) {
        setNumber(item, VID_IDNUM, std::uint16_t{3});
        setNumber(item, VID_FILL_RGB, std::uint32_t{0xFF563412});   // top byte ignored
        setNumber(item, VID_SCREEN_RGB, std::uint32_t{0x00102030});
    });
    EXPECT_EQ(page.number(), 3);
    EXPECT_EQ(page.messageName().toUtf8(), "Screen 3");
    using C = GaugePageDefaults::Colour;
    // Red sits in the lowest stored byte, then green, then blue: 0xFF563412 reads as 0x12, 0x34,
    // 0x56. Alpha reads 0xFF whatever the top byte holds, as the screen colour with top byte 0x00
    // shows.
    EXPECT_EQ(page.defaults().fill, (C{0x12, 0x34, 0x56, 0xFF}));
    EXPECT_EQ(page.defaults().screen, (C{0x30, 0x20, 0x10, 0xFF}));
    const GaugePageDefaults builtIn;
    // Nothing was stored for these four, so they are compared with a default-constructed object
    // instead of literal colours.
    EXPECT_EQ(page.defaults().background, builtIn.background);
    EXPECT_EQ(page.defaults().line, builtIn.line);
    EXPECT_EQ(page.defaults().text, builtIn.text);
    EXPECT_EQ(page.defaults().warning, builtIn.warning);
    EXPECT_EQ(page.gaugeModel(), nullptr);
}

TEST_F(ScreenPageTest, APageWithoutNumberIsTheAllScreensPageWithBuiltInDefaults)
{
    // The empty fill leaves the item without VID_IDNUM. The number then falls back to 0, and 0 has
    // a name of its own instead of "Screen 0".
    const ScreenPage page = makePage([](OB5_Item) {});
    EXPECT_EQ(page.number(), 0);
    EXPECT_EQ(page.messageName().toUtf8(), "All Screens");
    const GaugePageDefaults builtIn;
    EXPECT_EQ(page.defaults().screen, builtIn.screen);
    EXPECT_EQ(page.defaults().fill, builtIn.fill);
}

} // namespace

// ---- pages of the screens model ----

namespace {

using screentest::ScreenFixture;

// Returns the ids in row order, so comparing with an expected list checks the order as well as the
// membership.
std::vector<std::string> propertyIds(ScreenPage& page)
{
    kelm::FlatPropertyModel& list = page.properties().flatList();
    std::vector<std::string> ids;
    for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
        ids.push_back(list.rowAt(row)->property->name().toUtf8());
    return ids;
}

// Linear search that returns the first match, or null when the page has no such row. The pointer
// is borrowed from the row; a caller that needs the property beyond the page's life must take its
// own reference.
kelm::Property* propertyOf(ScreenPage& page, const std::string& id)
{
    kelm::FlatPropertyModel& list = page.properties().flatList();
    for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row) {
        if (list.rowAt(row)->property->name().toUtf8() == id)
            return list.rowAt(row)->property.get();
    }
    return nullptr;
}

// A 24-bit BMP of width x 1 pixels, all of one colour.
std::vector<std::uint8_t> bmpBytes(std::uint32_t width, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // BMP rows are padded to a multiple of four bytes: width 5 needs 15 bytes and gets 16, width 4
    // needs 12 and stays at 12.
    const std::uint32_t rowBytes = (width * 3 + 3) / 4 * 4;
    // 14 bytes of file header and 40 of info header precede the pixels; a 24-bit image needs no
    // colour table. Width 5 gives 70 bytes.
    const std::uint32_t size = 54 + rowBytes;
    std::vector<std::uint8_t> bytes(size, 0);
    // Writes little-endian byte by byte, which BMP requires, regardless of the host's byte order
    // or alignment: 70 becomes 46 00 00 00.
    const auto put32 = [&bytes](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, 1);
    // Planes and bits per pixel are 16-bit fields. Both values fit the low byte, and the high byte
    // is already zero from the fill.
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, rowBytes);
    // Pixels are stored blue, green, red. With width 5 the last pixel takes bytes 66 to 68, and
    // byte 69 stays zero as padding.
    for (std::uint32_t x = 0; x < width; ++x) {
        bytes[54 + 3 * x] = blue;
        bytes[55 + 3 * x] = green;
        bytes[56 + 3 * x] = red;
    }
    return bytes;
}

TEST_F(ScreenFixture, ThePropertyListDependsOnThePageAndTheDisplay)
{
    const std::vector<std::string> common{"screen/defaultBgColour",   "screen/defaultLineColour",
                                          "screen/defaultFillColour", "screen/defaultTextColour",
                                          "screen/defaultWarningColour", "screen/defaultFont"};
    // Puts the common ids after the page's own and the anti-aliasing ids last. The head is taken
    // by value so it can be extended and returned.
    const auto list = [&common](std::vector<std::string> head, std::vector<std::string> tail = {}) {
        head.insert(head.end(), common.begin(), common.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case
    {
        std::uint16_t displayType;
        bool antiAlias;
        std::uint16_t number;
        std::vector<std::string> ids;
    };
    // The enabled row is missing for page 0 on both display types and, on type 8, also for 5, 6
    // and 253. The splash duration appears for 253 on both types, the alarm and change triggers
    // only on type 8.
    const Case cases[] = {
        {0, false, 3, list({"screen/screenId", "screen/name", "screen/colour", "screen/enabled", "screen/tags",
                            "screen/favourite"})},
        {0, true, 3, list({"screen/screenId", "screen/name", "screen/colour", "screen/enabled", "screen/tags",
                           "screen/favourite"},
                          {"gauge/enableAA", "gauge/enableFontAA"})},
        {0, false, 0, list({"screen/screenId", "screen/name", "screen/colour", "screen/tags", "screen/favourite"})},
        {0, false, 253, list({"screen/screenId", "screen/name", "screen/colour", "screen/enabled", "screen/tags",
                              "screen/favourite", "screen/splashDuration"})},
        {8, false, 3, list({"screen/screenId", "screen/name", "screen/colour", "screen/enabled", "screen/tags",
                            "screen/favourite"})},
        {8, false, 5, list({"screen/screenId", "screen/name", "screen/colour", "screen/tags", "screen/favourite",
                            "screen/alarmTriggers"})},
        {8, false, 6, list({"screen/screenId", "screen/name", "screen/colour", "screen/tags", "screen/favourite",
                            "screen/onChangeTriggers"})},
        {8, false, 0, list({"screen/screenId", "screen/name", "screen/colour", "screen/tags", "screen/favourite"})},
        {8, false, 4, list({"screen/screenId", "screen/name", "screen/colour", "screen/enabled", "screen/tags",
                            "screen/favourite"})},
        {8, false, 253, list({"screen/screenId", "screen/name", "screen/colour", "screen/tags", "screen/favourite",
                              "screen/splashDuration"})},
        {0, false, 252, list({"screen/screenId", "screen/name", "screen/colour", "screen/enabled", "screen/tags",
                              "screen/favourite"})},
        {0, true, 0, list({"screen/screenId", "screen/name", "screen/colour", "screen/tags", "screen/favourite"},
                          {"gauge/enableAA", "gauge/enableFontAA"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.displayType) + "/" + std::to_string(c.number));
        buildPages({{c.number, ""}}, c.displayType);
        // Must be set before the first properties() call: the list is built once, so a later
        // change would not add the anti-aliasing rows.
        definition().supportsAntiAlias = c.antiAlias;
        ScreenPage& page = *m_screen->screenPage(c.number);
        EXPECT_EQ(propertyIds(page), c.ids);
        // Built once and kept.
        EXPECT_EQ(&page.properties(), &page.properties());
        if (c.displayType == 8 && c.number == 5) {
            EXPECT_EQ(propertyOf(page, "screen/alarmTriggers")->valueText().toUtf8(), "{alarms}");
        }
        if (c.displayType == 8 && c.number == 6) {
            EXPECT_EQ(propertyOf(page, "screen/onChangeTriggers")->valueText().toUtf8(), "{triggers}");
        }
    }
}

TEST_F(ScreenFixture, PagePropertiesWriteThroughThePageInOneStepEach)
{
    build({3});
    ScreenPage& page = *m_screen->screenPage(3);
    EXPECT_EQ(propertyOf(page, "screen/screenId")->valueText().toUtf8(), "3");
    propertyOf(page, "screen/colour")->setValueText(kelm::String(L"#102030"));
    EXPECT_EQ(page.screenColour(), (ScreenPage::Colour{0x10, 0x20, 0x30, 0xFF}));
    // The text is red, green, blue while the stored word has red lowest, so #102030 becomes
    // 0x00302010. The top byte is written as 0 although the colour reads back with alpha 0xFF.
    EXPECT_EQ(page.pageItem()->storedValueTP<std::uint32_t>(VID_SCREEN_RGB).value_or(0), 0x00302010U);
    propertyOf(page, "screen/defaultWarningColour")->setValueText(kelm::String(L"#00FF00"));
    EXPECT_EQ(page.warningColour(), (ScreenPage::Colour{0x00, 0xFF, 0x00, 0xFF}));
    // Taken after the two colour writes, so the difference below counts the name edit alone.
    const std::uint32_t steps = m_history->undoPosition();
    propertyOf(page, "screen/name")->setValueText(kelm::String(L"Main"));
    EXPECT_EQ(page.name().toUtf8(), "Main");
    EXPECT_EQ(m_history->undoPosition(), steps + 1);
    propertyOf(page, "screen/enabled")->setValueText(kelm::String(L"false"));
    propertyOf(page, "screen/favourite")->setValueText(kelm::String(L"true"));
    EXPECT_FALSE(page.isEnabled());
    EXPECT_TRUE(page.isFavourite());

    // A property of a page that is gone reads nothing.
    kelm::RCPtr<kelm::Property> name(propertyOf(page, "screen/name"));
    // The reference taken above keeps the property alive while its page goes away. It must then
    // report itself detached and throw on reading instead of reaching for the page. The page
    // variable is not usable from here on.
    m_screen.reset();
    EXPECT_TRUE(name->isDetached());
    EXPECT_THROW(name->valueText(), kelm::ObjectExpiredException);
}

TEST_F(ScreenFixture, UndoingAPagePropertyEditPutsThePageSettingBack)
{
    build({3});
    ScreenPage& page = *m_screen->screenPage(3);
    const ScreenPage::Colour screen = page.screenColour();
    const ScreenPage::Colour line = page.lineColour();
    const struct
    {
        const char* id;
        const wchar_t* text;
    } edits[] = {
        {"screen/colour", L"#102030"}, {"screen/defaultLineColour", L"#405060"}, {"screen/name", L"Main"},
        {"screen/enabled", L"false"},  {"screen/favourite", L"true"},
    };
    for (const auto& e : edits)
        propertyOf(page, e.id)->setValueText(kelm::String(e.text));
    // Makes sure the edits took effect; otherwise the checks after the undos would pass without
    // proving anything.
    ASSERT_NE(page.screenColour(), screen);
    // One undo per edit, which relies on each property write being exactly one step: five edits,
    // five undos.
    for (std::size_t i = 0; i < std::size(edits); ++i)
        m_history->undo();
    EXPECT_EQ(page.screenColour(), screen);
    EXPECT_EQ(page.lineColour(), line);
    EXPECT_EQ(page.name().toUtf8(), "p3");
    EXPECT_TRUE(page.isEnabled());
    EXPECT_FALSE(page.isFavourite());
    // The property's text has to follow the undo as well, not just the page's getter. No pending
    // events are run in between, so both must be right as soon as undo() returns.
    EXPECT_EQ(propertyOf(page, "screen/colour")->valueText(), kelm::ColourPropertyPolicy().textOf(screen));
}

TEST_F(ScreenFixture, TheSplashDurationLivesOnTheEventManagerChannel)
{
    struct Case
    {
        const wchar_t* seconds;
        std::uint16_t stored;
        double reads;
    };
    // Seconds are stored as 16-bit milliseconds, limited to that range: 70 s would be 70000 and is
    // held at 65535, and -1 becomes 0. Fractions of a millisecond are cut off, so 2.0009 stores
    // 2000, not 2001.
    const Case cases[] = {
        {L"70", 65535, 65.535}, {L"-1", 0, 0.0}, {L"1.5", 1500, 1.5}, {L"2.0009", 2000, 2.0},
    };
    for (const Case& c : cases) {
        build({253});
        edit([this] {
            // The duration is kept on an output item with this name, not on the page, so the
            // channel must exist before the write.
            const kelm::RCPtr<SetupItemImpl> channel = m_model->setupItem()->appendChild(TID_OUTPUT);
            channel->setUtf8(VID_NAME, "EVENT MGR");
        });
        kelm::Property& duration = *propertyOf(*m_screen->screenPage(253), "screen/splashDuration");
        duration.setValueText(kelm::String(c.seconds));
        const kelm::RCPtr<SetupItem> channel = m_model->eventManagerChannel();
        // 12345 matches no case, so a missing value cannot pass for the stored 0.
        EXPECT_EQ(channel->storedValueTP<std::uint16_t>(VID_MILLISECS).value_or(12345), c.stored);
        EXPECT_DOUBLE_EQ(duration.toVariant().toDouble(), c.reads);
    }

    // Without the channel the duration reads 0 and a write goes nowhere.
    build({253});
    kelm::Property& duration = *propertyOf(*m_screen->screenPage(253), "screen/splashDuration");
    // Comparing the whole saved store shows a stray write anywhere in it, not just on the page.
    const std::vector<std::uint8_t> stored = setuptest::memorySave(m_model->session().handle());
    duration.setValueText(kelm::String(L"5"));
    EXPECT_EQ(duration.toVariant().toDouble(), 0.0);
    EXPECT_EQ(setuptest::memorySave(m_model->session().handle()), stored);
}

TEST_F(ScreenFixture, TheSplashDurationReadBackStoresTheSameMilliseconds)
{
    build({253});
    edit([this] {
        const kelm::RCPtr<SetupItemImpl> channel = m_model->setupItem()->appendChild(TID_OUTPUT);
        channel->setUtf8(VID_NAME, "EVENT MGR");
    });
    const kelm::RCPtr<SetupItem> channel = m_model->eventManagerChannel();
    kelm::Property& duration = *propertyOf(*m_screen->screenPage(253), "screen/splashDuration");
    // Millisecond counts whose seconds are no exact binary fraction, and their texts.
    const struct
    {
        // Plain truncation of seconds * 1000 would lose a millisecond here: in doubles 1.001 *
        // 1000 comes out just below 1001. The exact count must survive, although real fractions
        // such as 2.0009 are still cut.
        std::uint16_t milliseconds;
        const wchar_t* seconds;
    } cases[] = {
        {1, L"0.001"},    {29, L"0.029"},     {290, L"0.29"},      {1001, L"1.001"},    {1003, L"1.003"},
        {2002, L"2.002"}, {4097, L"4.097"},   {32769, L"32.769"},  {65535, L"65.535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        // Back to 0 before each case, so a write that does nothing cannot pass on the previous
        // case's value.
        edit([&] { channel->insertValueT(VID_MILLISECS, std::uint16_t{0}); });
        duration.setValueText(kelm::String(c.seconds));
        EXPECT_EQ(channel->storedValueTP<std::uint16_t>(VID_MILLISECS).value_or(0), c.milliseconds);
        // What the row shows, set back, stores the same count.
        const kelm::Variant shown = duration.toVariant();
        // This time the value arrives as a variant instead of text, so the second way in is
        // checked with the same count.
        duration.setFromVariant(shown);
        EXPECT_EQ(channel->storedValueTP<std::uint16_t>(VID_MILLISECS).value_or(0), c.milliseconds);
    }
}

TEST_F(ScreenFixture, ThumbnailsDecodeFromTheStoredImageOrAreEmpty)
{
    build({1, 2, 3});
    const std::vector<std::uint8_t> picture = bmpBytes(5, 0x11, 0x22, 0x33);
    std::vector<std::uint8_t> damaged = picture;
    // Keeps the signature and the start of the headers but loses the rest, unlike the noise, which
    // has no BMP signature at all.
    damaged.resize(20);
    const std::vector<std::uint8_t> noise{'x', 'y', 'z', 0, 1, 2, 3};
    edit([&] {
        m_screen->page(1)->setData(static_cast<std::uint32_t>(picture.size()), picture.data());
        m_screen->page(2)->setData(static_cast<std::uint32_t>(noise.size()), noise.data());
        m_screen->page(3)->setData(static_cast<std::uint32_t>(damaged.size()), damaged.data());
    });
    const wxImage thumbnail = m_screen->screenPage(1)->thumbnail();
    ASSERT_TRUE(thumbnail.IsOk());
    EXPECT_EQ(thumbnail.GetWidth(), 5);
    // The last pixel is read, and red and blue differ, so a swapped channel order or a wrong row
    // length would show.
    EXPECT_EQ(thumbnail.GetRed(4, 0), 0x11);
    EXPECT_EQ(thumbnail.GetBlue(4, 0), 0x33);
    EXPECT_FALSE(m_screen->screenPage(2)->thumbnail().IsOk());
    EXPECT_FALSE(m_screen->screenPage(3)->thumbnail().IsOk());
    // A newly built page has no image stored, which gives the same empty result as an undecodable
    // one.
    build({1});
    EXPECT_FALSE(m_screen->screenPage(1)->thumbnail().IsOk());
}

TEST_F(ScreenFixture, ADefaultPageHoldsOnlyItsNumberedTextGauge)
{
    struct Case
    {
        std::vector<std::pair<std::uint16_t, const char*>> gauges;
        bool isDefault;
    };
    // On page 4 the match needs exactly one gauge, of kind 7, with the text "4.". Another number,
    // another kind, a second identical gauge or no gauge at all each make the page an ordinary
    // one.
    const Case cases[] = {
        {{{7, "4."}}, true},
        {{{7, "3."}}, false},
        {{{6, "4."}}, false},
        {{{7, "4."}, {7, "4."}}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        build({4});
        edit([&] {
            for (const auto& [kind, text] : c.gauges) {
                const kelm::RCPtr<SetupItemImpl> gauge = m_screen->page(4)->appendChild(TID_GAUGE);
                gauge->insertValueT(VID_GAUGE, kind);
                gauge->setUtf8(VID_VARSTR, text);
            }
        });
        EXPECT_EQ(m_screen->screenPage(4)->isDefaultPage(), c.isDefault);
    }
}

TEST_F(ScreenFixture, APageKnowsItsKeypadEventsAndTheDisplaySize)
{
    build({1, 2});
    definition().width = 800;
    definition().height = 480;
    // Only page 2 gets the event, so page 1 shows that a page looks at its own children and not at
    // the whole setup.
    edit([this] { m_screen->page(2)->appendChild(TID_KEYPAD_EVENT); });
    EXPECT_FALSE(m_screen->screenPage(1)->hasKeypadEvents());
    EXPECT_TRUE(m_screen->screenPage(2)->hasKeypadEvents());
    // The size comes from the display definition set above, not from anything stored on the page.
    EXPECT_EQ(m_screen->screenPage(1)->screenSize(), (std::pair<std::uint32_t, std::uint32_t>{800, 480}));
    EXPECT_TRUE(m_screen->screenPage(1)->isInUse());
    edit([this] { m_screen->page(1)->insertValueT(VID_ITEM_IN_USE, std::uint8_t{0}); });
    EXPECT_FALSE(m_screen->screenPage(1)->isInUse());
}

TEST_F(ScreenFixture, ClearingAPageIsOneNamedStep)
{
    build({2});
    edit([this] {
        const kelm::RCPtr<SetupItemImpl> gauge = m_screen->page(2)->appendChild(TID_GAUGE);
        gauge->insertValueT(VID_GAUGE, std::uint16_t{7});
    });
    // The gauge was appended straight to the stored item, so the pages are loaded again before
    // being asked for their contents. The ASSERT then confirms there is something to clear.
    m_screen->loadPages();
    ASSERT_FALSE(m_screen->screenPage(2)->isEmpty());
    m_screen->screenPage(2)->clear();
    // The undo position counts the steps done, so the newest one sits at position - 1. Its text
    // carries the page's number.
    EXPECT_EQ(m_history->entryCommand(m_history->undoPosition() - 1)->text().toUtf8(), "Clear Screen 2");
    EXPECT_TRUE(m_screen->screenPage(2)->isEmpty());
}

} // namespace
