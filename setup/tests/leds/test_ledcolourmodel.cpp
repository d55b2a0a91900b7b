// The LED colour list of each catalogue display, its look-ups by value and by name, the
// single-colour rule, the swatches, and the colour property policy.
#include "leds/setup_ledcolourmodel.h"

#include "leds/test_ledfixture.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

constexpr std::uint32_t Black = 0xFF000000u;

class LedColourTest : public LedFixture
{
protected:
    LedColourTest() : LedFixture(ledtest::Vqt9) {}

    LEDColourModel& colours()
    {
        m_colours.loadDisplayColours(m_model.get());
        return m_colours;
    }

    static std::vector<std::string> names(const LEDColourModel& list)
    {
        std::vector<std::string> found;
        for (const LEDColourModel::Row& row : list.rows())
            found.push_back(row.name.toUtf8());
        return found;
    }
    static std::vector<int> flagged(const LEDColourModel& list)
    {
        std::vector<int> found;
        for (const LEDColourModel::Row& row : list.rows()) {
            if (row.isChannelColour)
                found.push_back(row.value);
        }
        return found;
    }

    LEDColourModel m_colours;
};

TEST_F(LedColourTest, EachDisplayListsItsColourTable)
{
    const std::vector<std::string> standard{"OFF",     "Red",    "Green", "Blue",  "Orange",
                                            "Magenta", "Yellow", "Cyan",  "White", "Channel"};
    std::vector<std::string> withRgb = standard;
    withRgb.push_back("Channel RGB111");
    struct Case
    {
        std::uint16_t display;
        std::vector<std::string> names;
        std::vector<int> flagged;
    };
    const Case cases[] = {
        {ledtest::Vqt9, standard, {9}},
        {ledtest::TorvelWheel, standard, {9}},
        {ledtest::Jft, standard, {9}},
        {ledtest::Px4_68, withRgb, {9, 10}},
        {ledtest::Qmb255, withRgb, {9, 10}},
        {ledtest::Qmb255Gt, withRgb, {9, 10}},
        // The monochrome display's "Off" and eight colours; nothing comes from a channel.
        {ledtest::Monochrome, {"Off", "Red", "Green", "Blue", "Orange", "Magenta", "Yellow", "Cyan", "White"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        open(c.display);
        const LEDColourModel& list = colours();
        EXPECT_EQ(names(list), c.names);
        EXPECT_EQ(flagged(list), c.flagged);
        for (int row = 0; row < list.rowCount(); ++row)
            EXPECT_EQ(list.rowAt(row).value, row);
        // The list's one column shows the names.
        EXPECT_EQ(list.columnTitle(0, kelm::ModelIndex::invalid()).toUtf8(), "LED");
        EXPECT_EQ(list.displayText(kelm::ModelIndex(1, 0), kelm::ValueRole::DisplayText).toUtf8(), c.names[1]);
    }
}

TEST_F(LedColourTest, TheBuiltInColoursHaveTheirValuesAndSwatches)
{
    open(ledtest::Px4_68);
    const LEDColourModel& list = colours();
    struct Case
    {
        const char* name;
        std::uint16_t value;
        std::uint32_t rgba;
        bool channel;
    };
    const Case cases[] = {
        {"OFF", 0, Black, false},           {"Red", 1, 0xFF0000FFu, false},
        {"Orange", 4, 0xFF007FFFu, false},  {"Cyan", 7, 0xFFFFFF00u, false},
        {"Channel", 9, Black, true},        {"Channel RGB111", 10, Black, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list.valueOf(kelm::String::fromUtf8(c.name)), c.value);
        EXPECT_EQ(list.colourOf(c.value), c.rgba);
        EXPECT_EQ(list.isChannelColour(c.value), c.channel);
        EXPECT_EQ(list.entryOf(c.value).name.toUtf8(), c.name);
        EXPECT_EQ(list.rowOf(c.value), kelm::ModelIndex(c.value, 0));
    }
}

TEST_F(LedColourTest, NamesAreFoundWithoutRegardToCase)
{
    const LEDColourModel& list = colours();
    for (const wchar_t* text : {L"red", L"RED", L"Red", L"rEd"})
        EXPECT_EQ(list.valueOf(text), 1) << kelm::String(text).toUtf8();
    for (const wchar_t* text : {L"Purple", L"", L"Red ", L"Re"})
        EXPECT_EQ(list.valueOf(text), LEDColourModel::NoValue) << kelm::String(text).toUtf8();
}

TEST_F(LedColourTest, AValueNoRowHasHasNoNameAndABlackSwatch)
{
    const LEDColourModel& list = colours();
    for (const std::uint16_t value : {std::uint16_t{11}, std::uint16_t{0x8000}, std::uint16_t{0xFFFF}}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(list.rowOf(value).isInvalid());
        EXPECT_EQ(list.colourOf(value), Black);
        EXPECT_FALSE(list.isChannelColour(value));
        const LEDColourModel::Row empty = list.entryOf(value);
        EXPECT_TRUE(empty.name.empty());
        EXPECT_EQ(empty.value, 0);
        EXPECT_EQ(empty.rgba, Black);
    }
    EXPECT_EQ(list.colourAt(-1), Black);
    EXPECT_EQ(list.colourAt(list.rowCount()), Black);
}

TEST_F(LedColourTest, ValuesCompareAsSixteenBits)
{
    LEDColourModel list;
    list.addColour(L"Minus one", -1, 0xFF112233u, false);
    EXPECT_EQ(list.rowOf(0xFFFF), kelm::ModelIndex(0, 0));
    EXPECT_EQ(list.colourOf(0xFFFF), 0xFF112233u);
}

TEST_F(LedColourTest, LoadingReplacesTheListAndASetupWithoutLedsGivesNone)
{
    LEDColourModel& list = colours();
    list.addColour(L"Extra", 42, Black, false);
    colours();
    EXPECT_EQ(list.rowCount(), 10);
    list.loadDisplayColours(nullptr);
    EXPECT_EQ(list.rowCount(), 0);

    // Display type 9 has no LED set.
    useSetup(newSetupModel(9));
    ASSERT_FALSE(m_model->displayDefinition().leds);
    EXPECT_EQ(colours().rowCount(), 0);
}

TEST_F(LedColourTest, TwoRowsMakeASingleColourList)
{
    LEDColourModel single;
    single.addColour(L"OFF", 0, Black, false);
    single.addColour(L"ON", 6, 0xFF00FFFFu, false);
    const struct
    {
        std::uint16_t given;
        std::uint16_t taken;
    } cases[] = {{0, 0}, {1, 6}, {6, 6}, {9, 6}, {0xFFFF, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(single.singleColourValue(c.given), c.taken) << c.given;

    // One row, or three, keep every value.
    LEDColourModel one;
    one.addColour(L"OFF", 0, Black, false);
    EXPECT_EQ(one.singleColourValue(5), 5);
    const LEDColourModel& many = colours();
    EXPECT_EQ(many.singleColourValue(5), 5);
}

TEST_F(LedColourTest, AChannelColourSwatchRunsRedGreenBlue)
{
    open(ledtest::Px4_68);
    const LEDColourModel& list = colours();
    LEDSwatch swatch;
    ASSERT_TRUE(list.drawSwatch(9, swatch));
    EXPECT_THAT(swatch.stops, ElementsAre(LEDSwatch::Stop{0.0, 0xFF0000FFu}, LEDSwatch::Stop{0.5, 0xFF00FF00u},
                                          LEDSwatch::Stop{1.0, 0xFFFF0000u}));
    ASSERT_TRUE(list.drawSwatch(10, swatch));
    EXPECT_EQ(swatch.stops.size(), 3u);
    ASSERT_TRUE(list.drawSwatch(4, swatch));
    EXPECT_THAT(swatch.stops, ElementsAre(LEDSwatch::Stop{0.0, 0xFF007FFFu}, LEDSwatch::Stop{1.0, 0xFF007FFFu}));

    const LEDSwatch before = swatch;
    EXPECT_FALSE(list.drawSwatch(11, swatch));
    EXPECT_FALSE(list.drawSwatch(-1, swatch));
    EXPECT_EQ(swatch.stops, before.stops);

    // Without a channel colour every swatch is solid.
    open(ledtest::Monochrome);
    const LEDColourModel& mono = colours();
    for (int row = 0; row < mono.rowCount(); ++row) {
        ASSERT_TRUE(mono.drawSwatch(row, swatch));
        EXPECT_EQ(swatch.stops.size(), 2u) << row;
    }
}

TEST_F(LedColourTest, ThePolicyNamesValuesAndReadsOnlyKnownNames)
{
    LEDColourPropertyPolicy policy;
    EXPECT_EQ(policy.textOf(1).toUtf8(), "");
    EXPECT_FALSE(policy.parseText(L"Red"));

    const auto list = std::make_shared<LEDColourModel>();
    list->loadDisplayColours(m_model.get());
    policy.colours = list;
    EXPECT_EQ(policy.textOf(1).toUtf8(), "Red");
    EXPECT_EQ(policy.textOf(42).toUtf8(), "");
    EXPECT_EQ(policy.parseText(L"green"), std::optional<std::uint16_t>(2));
    EXPECT_FALSE(policy.parseText(L"Purple"));
    EXPECT_EQ(policy.variantOf(3).toString().toUtf8(), "Blue");
    EXPECT_EQ(policy.parseVariant(kelm::Variant(kelm::String(L"white"))), std::optional<std::uint16_t>(8));
    EXPECT_EQ(policy.parseVariant(kelm::Variant(std::int32_t{5})), std::optional<std::uint16_t>(5));
    EXPECT_FALSE(policy.parseVariant(kelm::Variant(std::int32_t{70000})));
    EXPECT_FALSE(policy.parseVariant(kelm::Variant(std::int32_t{-1})));
}

} // namespace
