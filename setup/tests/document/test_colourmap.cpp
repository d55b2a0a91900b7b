// The colour map value: colours at positions and values, the built-in gradients, the style
// and colour texts, and the XML form.
#include "document/setup_colourmap.h"

#include "base/kelm_exception.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_archivexmldoc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Colour = ColourMapColour;

// NaN never equals itself, so a test that checks NaN positions with plain double comparison would
// fail even when the map is right. The cases below compare colours, printed texts or whole maps
// instead.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// EXPECT_EQ has no readable print for a colour of this type here, so the failure messages carry
// this text. The channels go through std::to_string as numbers; streamed as unsigned char they
// would come out as characters.
std::string show(Colour c)
{
    return "(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + ","
           + std::to_string(c.alpha) + ")";
}

// Goes through setStyle rather than the bare style field, because setStyle also fills the
// breakpoint list that belongs to a built-in style. Start and end keep the values of a fresh map,
// 0 and 100.
ColourMap styled(std::int32_t style)
{
    ColourMap map;
    map.setStyle(style);
    return map;
}

// The points may come in any order, since insertBreakpoint sorts them in. The first insertion also
// turns the style to Custom; with an empty list the map keeps the None style it was built with.
ColourMap custom(std::initializer_list<ColourMapBreakpoint> points)
{
    ColourMap map;
    for (const ColourMapBreakpoint& point : points)
        map.insertBreakpoint(point);
    return map;
}

// The map comes by value because serialize serves both directions and may change its object, while
// callers pass constants and temporaries. The "map" element is opened around the call since
// serialize writes its elements straight into the current one.
std::string writeXml(ColourMap map)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    archive.beginElement(L"map");
    map.serialize(archive);
    archive.endElement();
    std::string text;
    archive.toUtf8(text);
    return text;
}

// Reads into the caller's object rather than returning a new one, so that a test can still look at
// the map after serialize has thrown. A new archive is parsed for each call, and "map" must be
// entered before serialize can find its elements.
void readInto(const std::string& text, ColourMap& map)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    archive.parse(text.data(), text.data() + text.size());
    archive.beginElement(L"map");
    map.serialize(archive);
    archive.endElement();
}

// The second argument is what the map holds before reading. Fields that the text leaves out keep
// that value, so tests pass a prepared map to see what survives. When reading throws, this copy is
// lost; such tests call readInto.
ColourMap readXml(const std::string& text, ColourMap map = {})
{
    readInto(text, map);
    return map;
}

std::string mapXml(const std::string& inner)
{
    return "<map>" + inner + "</map>";
}

// The names of the elements directly inside "map".
std::vector<std::string> elementNames(const std::string& text)
{
    // The names are taken by parsing the text again, so the tests check which elements stand there
    // and in what order, without depending on white space or on how the values are formatted.
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    archive.parse(text.data(), text.data() + text.size());
    archive.beginElement(L"map");
    std::vector<std::string> names;
    while (archive.enterNextChild()) {
        const std::string name = archive.currentElementName().toUtf8();
        // A child with an empty name adds nothing to the list, but it was entered like the others
        // and still has to be left with endElement, or the next step would start from inside it.
        if (!name.empty())
            names.push_back(name);
        archive.endElement();
    }
    return names;
}

} // namespace

TEST(ColourMapColourAt, Table)
{
    // The maps are named locals because the table below keeps references to them; they must stay
    // alive and unchanged until the loop has run.
    const ColourMap empty;
    const ColourMap stepped = styled(ColourMap::SteppedColours);
    ColourMap point = styled(ColourMap::BlueRed);
    // A range of zero width would divide by zero when a value is turned into a position. The three
    // cases on this map fix the result: a value above 50 gives the last colour, 50 itself or less
    // gives the first.
    point.start = 50.0;
    point.end = 50.0;
    // Three breakpoints share one position. At or below 0.5 the first of them decides and above it
    // the last; the middle one is never seen by these cases.
    const ColourMap stacked = custom({{{10, 20, 30, 40}, 0.5}, {{1, 2, 3, 4}, 0.5}, {{200, 100, 50, 25}, 0.5}});
    const ColourMap ramp = custom({{{0, 0, 0, 0}, 0.0}, {{200, 100, 255, 255}, 1.0}});
    // Green falls by a single step, from 101 to 100. Halfway it is 100.5, which must become 100,
    // while red at 127.5 becomes 127. Truncating the difference instead of the sum would give 101
    // and 128.
    const ColourMap falling = custom({{{255, 255, 101, 255}, 0.0}, {{0, 0, 100, 0}, 1.0}});

    // byValue picks the entry point: colourAtValue takes a value in the units of start and end,
    // colourAt a position from 0 to 1. A map without breakpoints answers opaque red to both, NaN
    // included. For the stepped map, 0.2505 lies halfway between 0.25 and 0.251, so blue 89
    // becomes 44 and green 127.
    struct Case
    {
        const char* what;
        const ColourMap& map;
        bool byValue;
        double at;
        Colour want;
    } cases[] = {
        {"no breakpoints at 0", empty, false, 0.0, {255, 0, 0, 255}},
        {"no breakpoints below", empty, false, -5.0, {255, 0, 0, 255}},
        {"no breakpoints at NaN", empty, false, NaN, {255, 0, 0, 255}},
        {"no breakpoints by value", empty, true, 1e9, {255, 0, 0, 255}},
        {"stepped at 0.25", stepped, false, 0.25, {0, 0, 89, 255}},
        {"stepped at 0.2505", stepped, false, 0.2505, {0, 127, 44, 255}},
        {"stepped at 0.251", stepped, false, 0.251, {0, 255, 0, 255}},
        {"stepped at 0.501", stepped, false, 0.501, {255, 242, 0, 255}},
        {"stepped beyond the end", stepped, false, 7.0, {255, 0, 0, 255}},
        {"start = end, value above", point, true, 51.0, {255, 0, 0, 255}},
        {"start = end, value below", point, true, 49.0, {0, 0, 255, 255}},
        {"start = end, the value", point, true, 50.0, {0, 0, 255, 255}},
        {"one position, at it", stacked, false, 0.5, {10, 20, 30, 40}},
        {"one position, below", stacked, false, 0.1, {10, 20, 30, 40}},
        {"one position, above", stacked, false, 0.9, {200, 100, 50, 25}},
        // Each channel, alpha too, truncated toward zero.
        {"ramp at 0.5", ramp, false, 0.5, {100, 50, 127, 127}},
        {"ramp at 0.999", ramp, false, 0.999, {199, 99, 254, 254}},
        // Falling channels truncate toward zero too, never round up.
        {"falling at the middle", falling, false, 0.5, {127, 127, 100, 127}},
        {"falling near its end", falling, false, 0.9999, {0, 0, 100, 0}},
        {"falling below its first", falling, false, -1.0, {255, 255, 101, 255}},
    };
    for (const Case& c : cases) {
        const Colour got = c.byValue ? c.map.colourAtValue(c.at) : c.map.colourAt(c.at);
        EXPECT_EQ(got, c.want) << c.what << ": " << show(got);
    }
}

TEST(ColourMapColourAt, ValueMapsOntoTheRange)
{
    ColourMap map = styled(ColourMap::Monochrome);
    map.start = 100.0;
    map.end = 300.0;
    // The value 200 in the range 100 to 300 is position (200 - 100) / 200 = 0.5, and half of 255
    // truncates to 127.
    EXPECT_EQ(map.colourAtValue(200.0), (Colour{127, 127, 127, 255}));
    EXPECT_EQ(map.colourAtValue(100.0), (Colour{0, 0, 0, 255}));
    // A falling range runs the gradient backwards.
    std::swap(map.start, map.end);
    // With start 300 and end 100 the value 100 is position (100 - 300) / (100 - 300) = 1, the
    // white end. The formula needs no special case for a falling range as long as the signed width
    // is kept.
    EXPECT_EQ(map.colourAtValue(100.0), (Colour{255, 255, 255, 255}));
}

// Interpolating between such positions can give NaN or huge factors, and converting those to a
// byte is undefined in C++. The test asks that the colour still lies between colours of the list.
TEST(ColourMapColourAt, NonFinitePositionsStayInsideTheList)
{
    // Lists in any order, with NaN and infinite positions, as a damaged file can give them.
    const std::vector<std::vector<ColourMapBreakpoint>> lists = {
        {{{10, 10, 10, 10}, NaN}},
        {{{10, 10, 10, 10}, NaN}, {{20, 20, 20, 20}, 0.5}, {{30, 30, 30, 30}, NaN}},
        {{{10, 10, 10, 10}, 0.5}, {{20, 20, 20, 20}, NaN}, {{30, 30, 30, 30}, 0.2}},
        {{{10, 10, 10, 10}, -Inf}, {{20, 20, 20, 20}, 0.5}, {{30, 30, 30, 30}, Inf}},
        {{{10, 10, 10, 10}, Inf}, {{20, 20, 20, 20}, -Inf}, {{30, 30, 30, 30}, NaN}, {{40, 40, 40, 40}, 1.0}},
        {{{10, 10, 10, 10}, 1.0}, {{20, 20, 20, 20}, 0.0}},
    };
    const double positions[] = {NaN, Inf, -Inf, -1.0, 0.0, 0.2, 0.5, 0.75, 1.0, 2.0, 1e308, -1e308};
    for (std::size_t l = 0; l < lists.size(); ++l) {
        ColourMap map;
        map.style = ColourMap::Custom;
        // The list is assigned directly because insertBreakpoint would sort it, and the disorder
        // is the point of the test. The style is set by hand for the same reason.
        map.breakpoints = lists[l];
        // The bounds start crossed, 255 for the lowest and 0 for the highest, so the first
        // breakpoint sets both.
        unsigned char low = 255;
        unsigned char high = 0;
        for (const ColourMapBreakpoint& point : map.breakpoints) {
            low = std::min(low, point.colour.red);
            high = std::max(high, point.colour.red);
        }
        for (const double position : positions) {
            const Colour got = map.colourAt(position);
            // Every breakpoint in the lists has red equal to alpha, so an interpolated colour must
            // have them equal too. The highest red is 40, which also rules out the opaque red that
            // an empty map gives.
            EXPECT_TRUE(got.red >= low && got.red <= high && got.red == got.alpha)
                << "list " << l << " at " << position << ": " << show(got);
        }
        // With start equal to end a value cannot be scaled to a position, so the same odd numbers
        // are now sent through that special path. Here the check is against the lower bound alone.
        map.start = 1.0;
        map.end = 1.0;
        for (const double value : positions)
            EXPECT_GE(map.colourAtValue(value).red, low) << "list " << l << " at value " << value;
    }
}

TEST(ColourMapStyles, BuiltInGradientsHoldExactlyTheirTable)
{
    using Points = std::vector<ColourMapBreakpoint>;
    const auto at = [](unsigned char r, unsigned char g, unsigned char b, double position) {
        return ColourMapBreakpoint{{r, g, b, 255}, position};
    };
    // Row n holds the breakpoints of style n + 1, because the built-in styles run from 1 (Colour5)
    // to 12 (VisibleSpectrum) and None, at 0, has no row. A style added to that run needs a row in
    // the same place, or the lookup below reads a wrong one or runs past the table.
    const Points table[] = {
        {at(0, 0, 255, 0), at(0, 255, 255, 0.25), at(0, 255, 0, 0.5), at(255, 255, 0, 0.75), at(255, 0, 0, 1)},
        {at(0, 0, 0, 0), at(0, 0, 255, 1.0 / 6.0), at(0, 255, 255, 1.0 / 3.0), at(0, 255, 0, 0.5),
         at(255, 255, 0, 2.0 / 3.0), at(255, 0, 0, 5.0 / 6.0), at(255, 255, 255, 1)},
        {at(0, 0, 0, 0), at(255, 255, 255, 1)},
        {at(0, 0, 255, 0), at(255, 0, 0, 1)},
        {at(0, 0, 0, 0), at(0, 255, 255, 0.5), at(255, 255, 255, 1)},
        {at(0, 0, 0, 0), at(24, 53, 103, 0.6), at(46, 100, 158, 0.75), at(23, 173, 203, 0.9), at(0, 250, 250, 1)},
        {at(0, 0, 89, 0), at(0, 0, 255, 0.25), at(0, 255, 0, 0.5), at(255, 242, 0, 0.75), at(255, 0, 0, 1)},
        {at(0, 0, 0, 0), at(145, 23, 0, 0.33), at(255, 242, 0, 0.66), at(255, 255, 255, 1)},
        {at(0, 0, 0, 0), at(103, 4, 103, 0.4), at(255, 0, 0, 0.6), at(255, 242, 0, 0.8), at(255, 255, 255, 1)},
        {at(255, 0, 0, 0), at(255, 242, 0, 0.66), at(255, 255, 255, 1)},
        {at(0, 0, 89, 0), at(0, 0, 89, 0.25), at(0, 255, 0, 0.251), at(0, 255, 0, 0.5), at(255, 242, 0, 0.501),
         at(255, 242, 0, 0.75), at(255, 0, 0, 0.751), at(255, 0, 0, 1)},
        {at(255, 0, 255, 0), at(0, 0, 255, 0.25), at(0, 255, 0, 0.5), at(255, 255, 0, 0.75), at(255, 0, 0, 1)},
    };
    for (std::int32_t style = ColourMap::Colour5; style <= ColourMap::VisibleSpectrum; ++style) {
        // Starts from a foreign breakpoint in the middle, so a setStyle that appended to the list
        // or left it alone would show up as a difference from the table.
        ColourMap map = custom({at(9, 9, 9, 0.5)});
        map.presetName = L"stale";
        map.setStyle(style);
        EXPECT_EQ(map.style, style);
        EXPECT_EQ(map.breakpoints, table[style - 1]) << style;
        // The built-in list replaces whatever was there; the name is not the style's business.
        ColourMap again = map;
        // Rebuilding a list that is already right must give the same list, so callers can rebuild
        // without first asking whether it is needed.
        again.rebuildBreakpoints();
        EXPECT_EQ(again.breakpoints, table[style - 1]) << style;
    }
}

TEST(ColourMapStyles, RebuildFollowsTheStyle)
{
    ColourMap withList = custom({{{1, 2, 3, 255}, 0.4}});
    withList.presetName = L"old";

    ColourMap asCustom = withList;
    // A custom map is the owner of its list, so rebuilding must not touch the breakpoints. What
    // goes is the preset name, which means something for a shared preset but is left over here.
    asCustom.rebuildBreakpoints();
    EXPECT_EQ(asCustom.style, ColourMap::Custom);
    EXPECT_EQ(asCustom.breakpoints, withList.breakpoints);
    EXPECT_TRUE(asCustom.presetName.empty());

    ColourMap asPreset = withList;
    asPreset.style = ColourMap::SharedPreset;
    // For a shared preset the name is the link to the preset, so it stays along with the list the
    // map last held.
    asPreset.rebuildBreakpoints();
    EXPECT_EQ(asPreset.breakpoints, withList.breakpoints);
    EXPECT_EQ(asPreset.presetName, kelm::String(L"old"));

    // 14 is the highest style, SharedPreset, so 15 is the first number past the end and -1 the
    // first below None. Such numbers become None with an empty list instead of being stored as
    // they are.
    for (const std::int32_t style : {0, -1, 15, 1000}) {
        ColourMap map = withList;
        map.setStyle(style);
        EXPECT_EQ(map.style, ColourMap::None) << style;
        EXPECT_TRUE(map.breakpoints.empty()) << style;
    }

    ColourMap builtIn = withList;
    builtIn.setStyle(ColourMap::Sunrise);
    // Equality takes in the preset name as well as the list, so this also shows that "old" did not
    // survive the change to a built-in style.
    EXPECT_EQ(builtIn, styled(ColourMap::Sunrise));
}

TEST(ColourMapStyles, InsertedBreakpointsStaySortedAndTiesKeepTheirOrder)
{
    ColourMap map = styled(ColourMap::BlueRed);
    // The red channel serves as a label for the order of insertion. 1, 2 and 4 share position 0.5
    // and must stay in that order, 3 goes before them at 0.25, and the two ends of the gradient
    // keep 0 and 255.
    map.insertBreakpoint({1, 0, 0, 255}, 0.5);
    map.insertBreakpoint({2, 0, 0, 255}, 0.5);
    map.insertBreakpoint({3, 0, 0, 255}, 0.25);
    map.insertBreakpoint({4, 0, 0, 255}, 0.5);
    EXPECT_EQ(map.style, ColourMap::Custom);
    std::vector<int> reds;
    for (const ColourMapBreakpoint& point : map.breakpoints)
        reds.push_back(point.colour.red);
    EXPECT_THAT(reds, ::testing::ElementsAre(0, 3, 1, 2, 4, 255));

    // NaN positions go after every number, in insertion order, whatever comes later.
    ColourMap odd;
    // A comparison with NaN is false both ways, so sorting by plain less-than would have no
    // consistent order. The rule tested gives NaN a fixed place at the end, behind even infinity.
    for (const double position : {NaN, 0.3, NaN, -Inf, 0.2, Inf})
        odd.insertBreakpoint({0, 0, 0, 255}, position);
    std::vector<std::string> order;
    // Positions are compared as text because the two NaN entries would not be equal to anything as
    // numbers.
    for (const ColourMapBreakpoint& point : odd.breakpoints)
        order.push_back(std::to_string(point.position));
    EXPECT_THAT(order, ::testing::ElementsAre("-inf", "0.200000", "0.300000", "inf", "nan", "nan"));
    ColourMap again;
    for (const ColourMapBreakpoint& point : odd.breakpoints)
        again.insertBreakpoint(point);
    // Inserting the points of a sorted list one by one gives the same list again. Reading a stored
    // map relies on this kind of stability for ties and NaN positions.
    EXPECT_EQ(again, odd);
}

TEST(ColourMapStyles, SharedPresetKeepsItsList)
{
    ColourMap map = styled(ColourMap::Colour5);
    map.setSharedPreset(L"Heat");
    EXPECT_EQ(map.style, ColourMap::SharedPreset);
    EXPECT_EQ(map.presetName, kelm::String(L"Heat"));
    // setSharedPreset receives a name alone and has no way to reach the preset's colours, so the
    // map goes on holding the list it had before.
    EXPECT_EQ(map.breakpoints, styled(ColourMap::Colour5).breakpoints);
}

TEST(ColourMapTexts, StyleTexts)
{
    struct Case
    {
        std::int32_t style;
        const wchar_t* display;
        const wchar_t* xml;
    } cases[] = {
        {0, L"{None}", L"None"},
        {1, L"5 Colour", L"Colour5"},
        {4, L"Blue - Red", L"BlueRed"},
        {5, L"Black - Cyan - White", L"BlackCyanWhite"},
        {11, L"Stepped Colours", L"SteppedColours"},
        {12, L"Visible Spectrum", L"VisibleSpectrum"},
        {13, L"Custom", L"Custom"},
        {14, L"{Shared Preset}", L"SharedPreset"},
        {15, L"", L""},
        {-1, L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColourMap::styleText(c.style), kelm::String(c.display)) << c.style;
        EXPECT_EQ(ColourMap::xmlStyleText(c.style), kelm::String(c.xml)) << c.style;
    }
    // Each style must survive the way to its XML text and back. This fails if two styles share a
    // text or one is missing from the lookup.
    for (std::int32_t style = 0; style <= ColourMap::SharedPreset; ++style)
        EXPECT_EQ(ColourMap::styleFromXmlText(ColourMap::xmlStyleText(style)), style);
    // The match is exact: other case, the spaced form, the style's number and a trailing space are
    // refused and read as None.
    for (const wchar_t* unknown : {L"", L"colour5", L"Colour 5", L"13", L"Custom "})
        EXPECT_EQ(ColourMap::styleFromXmlText(unknown), ColourMap::None) << unknown;
}

TEST(ColourMapTexts, ColourTexts)
{
    // Three pairs are red, green, blue with alpha 255; with a fourth, alpha comes first, so
    // #80FF0000 is red at alpha 128. Fewer than three usable pairs give opaque black: #12345G has
    // 12 and 34, then 5G stops the reading.
    struct Read
    {
        const wchar_t* text;
        Colour want;
    } reads[] = {
        {L"#00FF00", {0, 255, 0, 255}},
        {L"#80FF0000", {255, 0, 0, 128}},
        {L"#80ff0000", {255, 0, 0, 128}},
        {L"#abcdef", {0xAB, 0xCD, 0xEF, 255}},
        {L"#12", {0, 0, 0, 255}},
        {L"00FF00", {0, 0, 0, 255}},
        {L"", {0, 0, 0, 255}},
        {L"#", {0, 0, 0, 255}},
        {L"#12345G", {0, 0, 0, 255}},
        {L"red", {0, 0, 0, 255}},
        // At most four pairs, stopping before an incomplete or foreign pair; the rest is ignored.
        {L"#FF80", {0, 0, 0, 255}},
        {L"#FF8000F", {255, 128, 0, 255}},
        {L"#FF8000xyz", {255, 128, 0, 255}},
        {L"#0102030405", {2, 3, 4, 1}},
        {L" #FF8000", {0, 0, 0, 255}},
    };
    for (const Read& r : reads)
        EXPECT_EQ(ColourMap::colourFromText(r.text), r.want) << r.text;

    // Alpha is written in front only when it is not 255, so opaque colours take the short form.
    // Digits are upper case and a small channel keeps its leading zero, 0x0c as 0C; without it the
    // pairs would shift.
    EXPECT_EQ(ColourMap::colourText({255, 0, 0, 128}), kelm::String(L"#80FF0000"));
    EXPECT_EQ(ColourMap::colourText({1, 2, 3, 255}), kelm::String(L"#010203"));
    EXPECT_EQ(ColourMap::colourText({0xAB, 0xCD, 0xEF, 0}), kelm::String(L"#00ABCDEF"));
    EXPECT_EQ(ColourMap::colourText({0xab, 0x0c, 0xff, 0xfe}), kelm::String(L"#FEAB0CFF"));
    // What is written reads back, alpha included.
    for (const Colour colour : {Colour{0, 0, 0, 0}, Colour{255, 255, 255, 255}, Colour{18, 52, 86, 120}})
        EXPECT_EQ(ColourMap::colourFromText(ColourMap::colourText(colour)), colour) << show(colour);
}

TEST(ColourMapEquality, EveryFieldCounts)
{
    const ColourMap base = custom({{{1, 2, 3, 4}, 0.25}, {{5, 6, 7, 8}, 0.75}});
    EXPECT_EQ(base, base);
    // Seven copies of the base, each changed in exactly one place, so a field left out of the
    // comparison is named by its index. A new field in the map calls for another copy here.
    std::vector<ColourMap> changed(7, base);
    changed[0].style = ColourMap::SharedPreset;
    changed[1].start = 0.5;
    changed[2].end = 99.0;
    changed[3].usePresetMinMax = true;
    changed[4].presetName = L"x";
    changed[5].breakpoints[1].colour.alpha = 9;
    changed[6].breakpoints[0].position = 0.3;
    for (std::size_t i = 0; i < changed.size(); ++i)
        EXPECT_FALSE(changed[i] == base) << i;

    ColourMap withNaN = base;
    withNaN.breakpoints[0].position = NaN;
    withNaN.start = NaN;
    // Equality treats a NaN as the same as a NaN, unlike the double operator. Without that, a map
    // with a NaN in it would differ from its own copy and look changed each time it is compared.
    EXPECT_EQ(withNaN, ColourMap(withNaN));
    EXPECT_FALSE(withNaN == base);
}

TEST(ColourMapXml, BuiltInStylesWriteOnlyStyleAndRange)
{
    for (std::int32_t style = ColourMap::None; style <= ColourMap::VisibleSpectrum; ++style) {
        ColourMap map = styled(style);
        // Both numbers differ from the defaults 0 and 100, so the reading below has to take them
        // from the text. The list is not in the text; the map compares equal because reading
        // builds it again from the style.
        map.start = -12.5;
        map.end = 250.0;
        const std::string text = writeXml(map);
        EXPECT_THAT(elementNames(text), ::testing::ElementsAre("style", "start", "end")) << text;
        EXPECT_EQ(readXml(text), map) << text;
    }
}

TEST(ColourMapXml, CustomWritesItsBreakpoints)
{
    // Two points share position 0.5, so the round trip also shows that ties are written and read
    // in list order. The first colour has alpha 128 and needs the long text, the others the short
    // one.
    const ColourMap map = custom({{{255, 0, 0, 128}, 0.0}, {{1, 2, 3, 255}, 0.5}, {{4, 5, 6, 255}, 0.5}});
    const std::string text = writeXml(map);
    EXPECT_THAT(elementNames(text), ::testing::ElementsAre("style", "start", "end", "g"));
    EXPECT_NE(text.find("<style>Custom</style>"), std::string::npos) << text;
    EXPECT_NE(text.find("<p v=\"0.0\" c=\"#80FF0000\""), std::string::npos) << text;
    EXPECT_NE(text.find("<p v=\"0.5\" c=\"#010203\""), std::string::npos) << text;
    EXPECT_EQ(readXml(text), map) << text;
}

TEST(ColourMapXml, SharedPresetWritesNameAndFlag)
{
    ColourMap map = styled(ColourMap::Colour5);
    // The name contains angle brackets, which have to be escaped in the text and restored on
    // reading.
    map.setSharedPreset(L"Oil <hot>");
    map.usePresetMinMax = true;
    const std::string text = writeXml(map);
    EXPECT_THAT(elementNames(text), ::testing::ElementsAre("style", "start", "end", "preset", "use_preset_min_max"));

    ColourMap back = readXml(text);
    EXPECT_EQ(back.style, ColourMap::SharedPreset);
    EXPECT_EQ(back.presetName, kelm::String(L"Oil <hot>"));
    EXPECT_TRUE(back.usePresetMinMax);
    // The preset's breakpoints are not part of the text.
    EXPECT_TRUE(back.breakpoints.empty());
}

TEST(ColourMapXml, SharedPresetReadsItsElementsWhereverTheyStand)
{
    for (const char* inner : {"<style>SharedPreset</style><use_preset_min_max>true</use_preset_min_max>"
                              "<preset>Oil</preset>",
                              "<style>SharedPreset</style><preset>Oil</preset>"
                              "<use_preset_min_max>true</use_preset_min_max>"}) {
        // The map read into has a list of its own and another style. Both orders of the two
        // elements must give the same result, so reading looks elements up by name and does not
        // depend on their sequence.
        const ColourMap map = readXml(mapXml(inner), styled(ColourMap::Colour5));
        EXPECT_EQ(map.style, ColourMap::SharedPreset) << inner;
        EXPECT_EQ(map.presetName, kelm::String(L"Oil")) << inner;
        EXPECT_TRUE(map.usePresetMinMax) << inner;
        // The list is the preset's business: what the map held stays.
        EXPECT_EQ(map.breakpoints, styled(ColourMap::Colour5).breakpoints) << inner;
    }
}

TEST(ColourMapXml, BreakpointsReadSortedWithTiesInFileOrder)
{
    // The file lists 0.75, 0.25 and 0.75 again, so the two equal positions show the tie rule: blue
    // before red, as in the file. A point without "v" goes to position 0, and one without "c" is
    // opaque black.
    const ColourMap map = readXml(mapXml("<style>Custom</style><g>"
                                         "<p v=\"0.75\" c=\"#0000FF\"/><p v=\"0.25\" c=\"#00FF00\"/>"
                                         "<p v=\"0.75\" c=\"#FF0000\"/><p c=\"#ffffff\"/><p v=\"0.5\"/></g>"));
    EXPECT_EQ(map.style, ColourMap::Custom);
    const std::vector<ColourMapBreakpoint> want = {{{255, 255, 255, 255}, 0.0},
                                                   {{0, 255, 0, 255}, 0.25},
                                                   {{0, 0, 0, 255}, 0.5},
                                                   {{0, 0, 255, 255}, 0.75},
                                                   {{255, 0, 0, 255}, 0.75}};
    EXPECT_EQ(map.breakpoints, want);
}

TEST(ColourMapXml, MissingAndUnknownContent)
{
    // The map starts with a style, a list and a range that all differ from a fresh map, which lets
    // the cases below tell kept fields from reset ones.
    ColourMap before = styled(ColourMap::Colour5);
    before.start = 3.0;
    before.end = 4.0;

    // No range: the fields stay.
    const ColourMap noRange = readXml(mapXml("<style>BlueRed</style>"), before);
    EXPECT_EQ(noRange.start, 3.0);
    EXPECT_EQ(noRange.end, 4.0);
    EXPECT_EQ(noRange.breakpoints, styled(ColourMap::BlueRed).breakpoints);

    // An unknown style reads as None, whatever else is there.
    const ColourMap unknown =
        readXml(mapXml("<style>Plaid</style><start>1</start><g><p v=\"0.5\" c=\"#FFFFFF\"/></g><x/>"), before);
    // The start of 1 is still taken from the text although the style is unknown, so an unknown
    // style clears the style and list without ending the reading.
    EXPECT_EQ(unknown.style, ColourMap::None);
    EXPECT_TRUE(unknown.breakpoints.empty());
    EXPECT_EQ(unknown.start, 1.0);

    // Custom without "g" has no breakpoints.
    EXPECT_TRUE(readXml(mapXml("<style>Custom</style>"), before).breakpoints.empty());

    // A built-in style ignores breakpoints in the file.
    EXPECT_EQ(readXml(mapXml("<style>Sunrise</style><g><p v=\"0.5\"/></g>")).breakpoints,
              styled(ColourMap::Sunrise).breakpoints);

    // A number text that is no number raises the archive's conversion error and leaves the map.
    ColourMap malformed = before;
    EXPECT_THROW(readInto(mapXml("<style>Colour5</style><start>abc</start>"), malformed), kelm::BadStringConversion);
    // The style stands before the bad number in the text, yet the map is still equal to its old
    // value. Reading therefore must not store into the map until the last element has been read.
    EXPECT_EQ(malformed, before);

    // A position the file gives as NaN or infinity is kept, and colours stay in the list.
    const ColourMap odd = readXml(mapXml("<style>Custom</style><g><p v=\"nan\" c=\"#FF0000\"/>"
                                         "<p v=\"inf\" c=\"#00FF00\"/><p v=\"-inf\" c=\"#0000FF\"/></g>"));
    EXPECT_EQ(odd.breakpoints.size(), 3u);
    EXPECT_EQ(odd.colourAt(0.5).alpha, 255);
}

TEST(ColourMapXml, AnArchiveErrorLeavesTheMap)
{
    ColourMap before = custom({{{1, 2, 3, 255}, 0.5}});
    ColourMap map = before;
    // The error comes from the last element, after a valid style and start, and must leave neither
    // of them behind.
    EXPECT_THROW(readInto(mapXml("<style>SharedPreset</style><start>7</start>"
                                 "<use_preset_min_max>maybe</use_preset_min_max>"),
                          map),
                 kelm::Exception);
    EXPECT_EQ(map, before);
}

TEST(ColourMapXml, StreamArchiveRoundTrip)
{
    ColourMap preset = styled(ColourMap::Colour5);
    preset.setSharedPreset(L"Heat");
    preset.usePresetMinMax = true;
    // A shared preset is stored without its breakpoints, so a map that still held the Colour5 list
    // could not come back equal.
    preset.breakpoints.clear();
    ColourMap withRange = styled(ColourMap::DeepSea);
    withRange.start = -1.0;
    withRange.end = 1e6;

    for (const ColourMap& map :
         {withRange, preset, custom({{{9, 8, 7, 6}, 0.1}, {{1, 2, 3, 255}, 0.9}}), styled(ColourMap::None)}) {
        std::stringstream bytes;
        {
            // The block ends the saving archive before the loading one opens the same bytes. A
            // string stream is both an input and an output stream, and the cast picks the side the
            // archive is to use.
            kelm::Archive out(static_cast<std::ostream&>(bytes), kelm::Archive::Save);
            ColourMap copy = map;
            copy.serialize(out);
        }
        kelm::Archive in(static_cast<std::istream&>(bytes), kelm::Archive::Load);
        ColourMap back;
        back.serialize(in);
        EXPECT_EQ(back, map) << map.style;
    }
}

// With style None the value itself is the colour, read as 0xRRGGBB: 0x123456 gives 0x12, 0x34,
// 0x56. The fraction is dropped, the number is held between black and white, and NaN gives black.
// The result is always opaque in these cases.
TEST(ColourMapGauge, DrawingRule)
{
    const ColourMap none;
    struct Case
    {
        double value;
        Colour want;
    } cases[] = {
        {double(0x123456), {0x12, 0x34, 0x56, 255}},
        {double(0xFF8000) + 0.9, {0xFF, 0x80, 0x00, 255}},
        {0.0, {0, 0, 0, 255}},
        {-5.0, {0, 0, 0, 255}},
        {1e12, {255, 255, 255, 255}},
        {NaN, {0, 0, 0, 255}},
        {Inf, {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gaugeColourForValue(none, c.value), c.want) << c.value;

    ColourMap map = styled(ColourMap::Monochrome);
    map.end = 200.0;
    EXPECT_EQ(gaugeColourForValue(map, 100.0), map.colourAtValue(100.0));
    // Once a map is set the same value is no longer a packed colour. 0x123456 is 1193046, far
    // above the end of 200, so it takes the last colour, white.
    EXPECT_EQ(gaugeColourForValue(map, double(0x123456)), (Colour{255, 255, 255, 255}));
}
