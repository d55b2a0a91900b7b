// The gauge factory's table, type codes from their names, and the unknown gauge that keeps an
// item no kind handles.
#include "gauges/setup_gaugefactory.h"

#include "gauges/test_gaugetree.h"
#include "gauges/test_renderersupport.h"

#include "fonts/setup_fontmanager.h"
#include "gauges/setup_gaugekinds.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_unknowngauge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using gaugetest::GaugeTreeFixture;

// Returning 0 is also how a failed lookup shows: "VALUES" and "VALU" both give 0 because a name
// must match in full, neither longer nor shorter. The empty string and "unknown" end there too.
TEST(GaugeTypeFromName, WholeNamesMatchIgnoringAsciiCase)
{
    struct Case
    {
        const char* name;
        std::uint16_t code;
    };
    const std::vector<Case> cases{
        {"value", 6},      {"Value", 6},      {"VALUE", 6},       {"VALUES", 0},        {"VALU", 0},
        {"", 0},           {"vt_bar", 1},     {"OnScreen_Led", 45}, {"hidden", 10},     {"group", 38},
        {"rtacho_bmp", 28}, {"arc", 42},       {"unknown", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gaugeTypeFromName(c.name), c.code) << c.name;
    // Every named code comes back from its own name.
    for (std::uint16_t code = 0; code < 64; ++code) {
        const std::string name = gaugeTypeCodeName(code);
        // Codes without a name give an empty string and are skipped. For the rest, the round trip
        // also proves that no two codes below 64 share a name when case is ignored.
        if (!name.empty()) {
            EXPECT_EQ(gaugeTypeFromName(name), code) << name;
        }
    }
}

// The names are looked up in a table folded once: every spelling of every name, and every
// name cut short, lengthened or with one letter changed, finds what comparing each code's name
// letter by letter finds.
TEST(GaugeTypeFromName, FoldedTableAgreesWithComparingEveryName)
{
    // Folds the letters A to Z by hand and leaves other bytes as they are, so the result does not
    // depend on a locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The slow reference the table is judged against. It returns the lowest matching code. The
    // sizes are compared before std::equal, which reads as many characters from text as name has
    // and would run past the end of a shorter text.
    const auto scan = [&lower](const std::string& text) -> std::uint16_t {
        for (std::uint16_t code = 0; code < 64; ++code) {
            const std::string name = gaugeTypeCodeName(code);
            if (!name.empty() && name.size() == text.size() &&
                std::equal(name.begin(), name.end(), text.begin(),
                           [&lower](char a, char b) { return lower(a) == lower(b); }))
                return code;
        }
        return 0;
    };
    // Edge cases no real name supplies: a non-ASCII character of two bytes, a six-character
    // "value" with a null inside, which a lookup stopping at the null would wrongly take for 6,
    // and a long text.
    std::vector<std::string> texts{"", "_", "\xC3\x89", std::string("value\0", 6), "TEXT_HISTORY_AND_MORE_THAN_SSO_HOLDS"};
    for (std::uint16_t code = 0; code < 64; ++code) {
        const std::string name = gaugeTypeCodeName(code);
        if (name.empty())
            continue;
        std::string mixed = name;
        // Lowers every second letter from the first on, so VALUE is tried as vAlUe.
        for (std::size_t i = 0; i < mixed.size(); i += 2)
            mixed[i] = lower(mixed[i]);
        std::string changed = name;
        // The replacement must differ from the letter it replaces, so a name already ending in X
        // gets Y: VALUE becomes VALUX.
        changed.back() = changed.back() == 'X' ? 'Y' : 'X';
        // The '@' put in place of the first letter is the character just before 'A' in ASCII,
        // which catches a fold whose lower bound is one too low.
        texts.insert(texts.end(), {name, mixed, name.substr(0, name.size() - 1), name + "S", changed,
                                   std::string(1, '@') + name.substr(1)});
    }
    // The expected code comes from scan and not from a fixed 0, so a variant that happens to spell
    // another name is still judged correctly.
    for (const std::string& text : texts)
        EXPECT_EQ(gaugeTypeFromName(text), scan(text)) << text;
}

TEST(GaugeFactoryTable, OnlyTheFactoryCodesTakeMakers)
{
    // Having a name is not enough to be listed: 10 is "hidden" in the name test above, yet it
    // takes no maker.
    const std::vector<std::uint16_t> codes{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 20,
                                           23, 25, 28, 31, 34, 35, 38, 39, 40, 42, 45};
    for (std::uint16_t code = 0; code < 64; ++code) {
        const bool listed = std::find(codes.begin(), codes.end(), code) != codes.end();
        EXPECT_EQ(isGaugeFactoryCode(code), listed) << code;
    }
    // Both refusals throw the same type: 10 has a name but is not a factory code, and 99 lies
    // beyond the range of 64 that the loop covers.
    EXPECT_THROW(setGaugeMaker(10, gaugetest::swatchMaker()), std::invalid_argument);
    EXPECT_THROW(setGaugeMaker(99, gaugetest::swatchMaker()), std::invalid_argument);
    EXPECT_TRUE(gaugeFactoryMakes(38)) << "groups are built in";
    EXPECT_FALSE(gaugeFactoryMakes(99));
}

TEST(GaugeFactoryTable, KindsServingTwoCodesAreHandedTheCodeAsked)
{
    std::vector<std::uint16_t> asked;
    // Passes the code it is handed on to the gauge and notes it, so the test sees both what was
    // asked and what was built. It holds asked by reference; the two scopes below are declared
    // after that vector and so end before it.
    const GaugeMaker recorder = [&](GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t code) {
        asked.push_back(code);
        return std::make_shared<gaugetest::SwatchGauge>(model, item, code);
    };
    gaugetest::KindScope limiter(8, recorder);
    gaugetest::KindScope led(45, recorder);
    EXPECT_EQ(gaugeFactory(nullptr, {}, 45)->typeCode(), 45);
    EXPECT_EQ(gaugeFactory(nullptr, {}, 8)->typeCode(), 8);
    EXPECT_EQ(gaugeFactory(nullptr, {}, 16), nullptr);
    // Code 16 is missing here: its null result came without the recorder being called.
    EXPECT_EQ(asked, (std::vector<std::uint16_t>{45, 8}));
}

using UnknownGaugeTest = GaugeTreeFixture;

// The item's code 99 has no maker, so the gauge on the page is the unknown one. At (2, 3) with
// size 6 by 4 it covers x 2 to 7 and y 3 to 6.
TEST_F(UnknownGaugeTest, DrawsARedOutlineOfItsSize)
{
    addItem(99, "Mystery", {{2, 3}, {6, 4}});
    makeModel();
    const std::shared_ptr<Gauge> gauge = top(0);
    rendertest::Resources resources(false, {});
    FontManagerWx fonts(&resources, FontManagerWx::Mode::Screen);
    GaugeRenderer renderer(fonts);
    PixelBuffer page(16, 12);
    renderer.selectTargetBitmap(page);
    renderer.setClip(wxRect(0, 0, 16, 12));
    // The gauge is drawn directly and not through its parent, so the test sets the origin to the
    // gauge's position itself.
    renderer.setOrigin(wxPoint(gauge->position().x, gauge->position().y));
    gauge->draw(renderer);

    // Taking the inner 4 by 2 pixels from the full 6 by 4 leaves a border one pixel wide, 24 - 8 =
    // 16 pixels, with nothing drawn inside.
    rendertest::Pixels outline = rendertest::box(2, 3, 7, 6);
    const rendertest::Pixels inside = rendertest::box(3, 4, 6, 5);
    for (const auto& p : inside)
        outline.erase(p);
    EXPECT_EQ(rendertest::inked(page), outline);
    const PixelBgr corner = page.at(2, 3);
    EXPECT_EQ(corner.red, 0xFF);
    EXPECT_EQ(corner.green, 0x00);
    EXPECT_EQ(corner.blue, 0x00);
}

TEST_F(UnknownGaugeTest, ShowsOnlyItsNameAndPositionAndRefusesToBeAdded)
{
    const auto item = addItem(99, "Mystery");
    makeModel();
    const std::shared_ptr<Gauge> gauge = top(0);
    EXPECT_EQ(gauge->classId().toUtf8(), "gaugeClass/Unknown");
    // The size suffix goes between the icon's stem and ".png"; the svg name takes none.
    EXPECT_EQ(gauge->icon(kelm::String(L".16x16")).toUtf8(), "gauge-unknown.16x16.png");
    EXPECT_EQ(gauge->svgIcon().toUtf8(), "gauge-unknown.svg");
    EXPECT_EQ(gauge->defaultSize(), (GaugeSize{30, 30}));
    std::vector<std::string> rows;
    std::vector<bool> editable;
    for (const auto& row : gauge->properties().flatList().rows()) {
        rows.push_back(row->property->name().toUtf8());
        editable.push_back(row->property->isEditable());
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"gauge/name", "gauge/left", "gauge/top"}));
    EXPECT_EQ(editable, (std::vector<bool>{true, true, true}));

    // Counted before the attempt, so that the comparison after the throw shows add failed without
    // leaving values behind.
    const std::size_t values = item->valueIdList().size();
    try {
        gauge->add({{0, 0}, {5, 5}});
        FAIL() << "no throw";
    } catch (const std::domain_error& e) {
        EXPECT_EQ(std::string(e.what()), "Should not be able to add an UnknownGauge");
    }
    EXPECT_EQ(item->valueIdList().size(), values) << "nothing written";
    // The item keeps its own code 99.
    EXPECT_EQ(setuptest::number16(*item, VID_GAUGE), 99);
}

} // namespace
