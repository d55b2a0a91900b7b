/*
 * Checks the export steps that replace gauges by simpler ones: rotated dials and needles get a
 * ready-turned picture, and value gauges with a placeholder format become plain text gauges. Most
 * tests build gauges on the fixture's live store, hand a single step to run() and read the same
 * items again, since a gauge is converted in place and keeps its handle. A few run the whole
 * export to see how a step works with the clean-ups and the image count. Steps must also leave
 * alone what they cannot convert, so many cases expect no change, no new bitmap and no log line.
 */
#include "export/setup_exportcleanups.h"

#include "export/setup_exportcontent.h"
#include "export/setup_exportitems.h"
#include "export/test_exportfixture.h"
#include "graphics/setup_graphic.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_valueinterface.h"

#include "cache/kelm_pngfile.h"
#include "units/kelm_units.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

using namespace exporttest;
using namespace Display::exportitems;
using Level = kelm::logging::Level;

namespace {

// Values of VID_GAUGE that the steps read and write: 11 turns into 28, and 6 turns into 7.
constexpr std::uint16_t RoundTacho = 11;
constexpr std::uint16_t BitmapNeedle = 28;
constexpr std::uint16_t ValueGauge = 6;
constexpr std::uint16_t TextGauge = 7;

// PNG keeps all pixels and the alpha channel, so what a step decodes is exactly the picture the
// test drew.
Bytes pngOf(const wxImage& image)
{
    kelm::EnsureImageHandlers();
    wxMemoryOutputStream stream;
    EXPECT_TRUE(image.SaveFile(stream, wxBITMAP_TYPE_PNG));
    Bytes bytes(stream.GetSize());
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

std::int16_t i16(OB5_Item item, std::uint16_t vid)
{
    // None of the tests expects -1, so a value that could not be read shows up as a mismatch.
    std::int16_t value = -1;
    Obsidia5::getValueExact(item, vid, &value, sizeof value);
    return value;
}

std::string text(OB5_Item item, std::uint16_t vid)
{
    StorageItemValues values(item);
    return values.getString(vid).toUtf8();
}

// Fixture with one ordinary page and builders for the gauges and bitmaps the steps look for.
class ExportConversions : public ExportFixture
{
protected:
    ExportConversions() : m_page(addPage(1)) {}

    // Runs one step on the live store, taking anything callable with an export context. The info
    // is thrown away, so tests that need the image size use the whole export. Log lines add up in
    // m_sink over several runs; loops that check them clear it first.
    template <class Step>
    void run(Step step)
    {
        Obsidia5::LegacySession session;
        Display::ExportedSetupInfo info;
        m_params.progress = &m_sink;
        Display::ExportContext context{session, m_root, m_setup, m_definition, m_params, info};
        step(context);
    }

    // Builds a dial with the full set of values a conversion has to read, move or remove. The
    // angle is the only thing that makes it rotated.
    OB5_Item addTacho(OB5_Item page, const std::string& name, double angle)
    {
        const OB5_Item gauge = addGauge(page, RoundTacho, name);
        set<std::uint16_t>(gauge, VID_SIZEX, 120);
        set<std::uint16_t>(gauge, VID_SIZEY, 100);
        set<double>(gauge, VID_ANGLE_DEGREES, angle);
        set<std::uint32_t>(gauge, VID_BK_RGB, 0x00FFFFFF);
        set<std::uint32_t>(gauge, VID_LINE_RGB, 0x00000000);
        // The colours have red in the lowest byte: 0x000000FF is read back as red 255 and green 0
        // from the drawn hub.
        set<std::uint32_t>(gauge, VID_FILL_RGB, 0x000000FF);
        set<std::uint32_t>(gauge, VID_TEXT_RGB, 0x0000FF00);
        set<double>(gauge, VID_GRATICULE_SIZE, 2.0);
        set<std::uint16_t>(gauge, VID_GRTCL_LABEL_FREQ, 2);
        set<std::uint32_t>(gauge, VID_DIVISOR, 1);
        set<std::uint8_t>(gauge, VID_SMOOTH, 1);
        return gauge;
    }

    // Puts the PNG on a child stream item, with the file name and the size in pixels on the
    // bitmap. Gauges refer to a bitmap by that file name, so two bitmaps in one test need
    // different names.
    OB5_Item addBitmap(const std::string& name, const wxImage& image)
    {
        const OB5_Item bitmap = add(m_setup, TID_BITMAP);
        setText(bitmap, VID_FILE_NAME, name);
        set<std::uint16_t>(bitmap, VID_SIZEX, static_cast<std::uint16_t>(image.GetWidth()));
        set<std::uint16_t>(bitmap, VID_SIZEY, static_cast<std::uint16_t>(image.GetHeight()));
        const Bytes png = pngOf(image);
        const OB5_Item stream = add(bitmap, TID_GRAPHIC_STREAM);
        setBytes(stream, VID_DATA, png);
        set<std::uint32_t>(stream, VID_DATA_SIZE, static_cast<std::uint32_t>(png.size()));
        return bitmap;
    }

    // A needle sweeping from 20 to 340 degrees about (10, 10), the middle pixel of the 21 x 21
    // test picture. Without a bitmap no reference is made, which leaves just the angles to
    // convert.
    OB5_Item addNeedle(const std::string& name, double angle, OB5_Item bitmap)
    {
        const OB5_Item gauge = addGauge(m_page, BitmapNeedle, name);
        set<double>(gauge, VID_ANGLE_DEGREES, angle);
        set<std::uint16_t>(gauge, VID_RT_START_ANGLE, 20);
        set<std::uint16_t>(gauge, VID_RT_END_ANGLE, 340);
        set<std::int16_t>(gauge, VID_RT_X_CENTRE, 10);
        set<std::int16_t>(gauge, VID_RT_Y_CENTRE, 10);
        if (bitmap != nullptr) {
            // Reference 69 leads from the gauge to its picture, by way of the bitmap's file name.
            EXPECT_EQ(OB5_createReference(gauge, 69, VID_FILE_NAME, bitmap), OB5_OK);
        }
        return gauge;
    }

    static wxImage decoded(OB5_Item bitmap) { return decodeImageBytes(Display::dataOf(bitmap)); }

    // A white square with a red block above the centre (10, 10).
    static wxImage needleImage()
    {
        wxImage image(21, 21);
        image.SetRGB(wxRect(0, 0, 21, 21), 255, 255, 255);
        // The block covers x 9 to 11 and y 1 to 3, so its middle is (10, 2), eight pixels above
        // the centre. It is off the centre so that a turn moves it.
        image.SetRGB(wxRect(9, 1, 3, 3), 255, 0, 0);
        return image;
    }

    static bool isRed(const wxImage& image, int x, int y)
    {
        // Leaves room for the blending of pixels when a picture is turned. The red value alone
        // would not do, as white has it at 255 too; the low green value tells them apart.
        return image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 100;
    }

    OB5_Item m_page;
};

TEST_F(ExportConversions, RotatedRoundTachoBecomesANeedleOverItsDial)
{
    const OB5_Item gauge = addTacho(m_page, "Dial", 30);
    run(Display::convertRotatedGauges);

    EXPECT_EQ(u16Or(gauge, VID_GAUGE, 0), BitmapNeedle);
    // The turn of 30 degrees is now part of both angles and of the drawn dial. That is why the
    // gauge's own angle must be 0 afterwards: left in place, it would be applied a second time.
    EXPECT_EQ(u16Or(gauge, VID_RT_START_ANGLE, 0), 345);
    EXPECT_EQ(u16Or(gauge, VID_RT_END_ANGLE, 0), 255);
    // The fallback of -1 keeps a missing value from passing as 0. The other reads here use
    // fallbacks that differ from the expected number for the same reason.
    EXPECT_EQ(doubleOr(gauge, VID_ANGLE_DEGREES, -1), 0.0);
    EXPECT_EQ(u32Or(gauge, VID_LINE_RGB, 1), 0x000000FFu);   // the old hub colour
    EXPECT_EQ(u16Or(gauge, VID_SIZEX, 0), 120);
    EXPECT_EQ(u16Or(gauge, VID_SIZEY, 0), 100);
    // The needle turns about the middle of the dial: 120 / 2 = 60 and 100 / 2 = 50.
    EXPECT_EQ(i16(gauge, VID_RT_X_CENTRE), 60);
    EXPECT_EQ(i16(gauge, VID_RT_Y_CENTRE), 50);
    EXPECT_EQ(u16Or(gauge, VID_NEEDLE_WIDTH, 0), 4);
    // The length is 50, half of the shorter side, so the needle stays within the dial in every
    // direction.
    EXPECT_EQ(i16(gauge, VID_SIZE), 50);
    EXPECT_EQ(i16(gauge, VID_RT_CENTRE_OFFSET), 0);
    EXPECT_EQ(u8Or(gauge, VID_DRAW_CENTRE, 1), 0);
    // These values describe the dial's face, which is now in the picture, or have moved to another
    // value, as the fill colour did. They must be absent and not merely 0.
    for (const std::uint16_t gone : {VID_TEXT_RGB, VID_GRTCL_LABEL_FREQ, VID_DIVISOR, VID_BK_RGB, VID_FILL_RGB,
                                     VID_GRATICULE_SIZE, VID_SMOOTH})
        EXPECT_FALSE(has(gauge, gone)) << gone;

    const OB5_Item bitmap = target(gauge, 69);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Obsidia5::getTid(bitmap), TID_BITMAP);
    // The picture hangs under the setup like any other bitmap and not under the gauge, so the
    // later graphics step finds it.
    EXPECT_EQ(Obsidia5::getParent(bitmap), m_setup);
    EXPECT_EQ(OB5_getReferenceVid(gauge, 69), VID_FILE_NAME);
    const std::string name = text(bitmap, VID_FILE_NAME);
    // The file name is a new GUID with an ending. References go by file name, so a name already in
    // use could lead the gauge to the wrong picture.
    EXPECT_TRUE(std::regex_match(name, std::regex("[0-9a-fA-F]{8}-([0-9a-fA-F]{4}-){3}[0-9a-fA-F]{12}\\.png"))) << name;
    EXPECT_EQ(u16Or(bitmap, VID_SIZEX, 0), 120);
    EXPECT_EQ(u16Or(bitmap, VID_SIZEY, 0), 100);
    const wxImage image = decoded(bitmap);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), wxSize(120, 100));
    EXPECT_TRUE(image.HasAlpha());
    // The corner lies outside the circle and must let the screen behind the gauge show through.
    EXPECT_EQ(image.GetAlpha(0, 0), 0);       // outside the dial's circle
    EXPECT_EQ(image.GetAlpha(60, 50), 255);   // the hub, in the fill colour
    EXPECT_EQ(image.GetRed(60, 50), 255);
    EXPECT_EQ(image.GetGreen(60, 50), 0);
    EXPECT_TRUE(reported(Level::Info, "Converted rotated Round Tacho gauge to Needle gauge: Dial"));
}

// Each case breaks one condition: the angle is 0, the page is page 0, or the angle is no usable
// number.
TEST_F(ExportConversions, OnlyRotatedTachosOffTheAllScreensPageAreConverted)
{
    struct Case
    {
        const char* name;
        std::uint16_t page;
        double angle;
    } cases[] = {
        {"unrotated", 1, 0},
        {"on page 0", 0, 30},
        {"not finite", 1, std::numeric_limits<double>::quiet_NaN()},
        {"infinite", 1, std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        // Page 0 is added only for the case that needs it; the others share the fixture's page.
        const OB5_Item gauge = addTacho(c.page == 0 ? addPage(0) : m_page, c.name, c.angle);
        run(Display::convertRotatedGauges);
        EXPECT_EQ(u16Or(gauge, VID_GAUGE, 0), RoundTacho) << c.name;
        EXPECT_EQ(target(gauge, 69), nullptr) << c.name;
    }
    // Checked once after the loop: the cases stay in the store together, so a picture or log line
    // from one of them would still be here.
    EXPECT_TRUE(children(m_setup, TID_BITMAP).empty());
    EXPECT_TRUE(m_sink.lines.empty());
}

// The designer keeps every gauge within the screen; a damaged file's larger dial would be
// drawn at up to the picture limit.
TEST_F(ExportConversions, RotatedTachoLargerThanTheScreenStays)
{
    // A small screen, so that sizes just at and just over the limit are easy to write down.
    m_definition.width = 200;
    m_definition.height = 150;
    struct Case
    {
        // A dial may be as large as the screen but not one pixel larger. With width and height
        // both 0 the single size stands for both sides: 160 fits the width of 200 but not the
        // height of 150, so it is refused, while 150 fits.
        const char* name;
        std::uint16_t width;
        std::uint16_t height;
        std::uint16_t size;
        bool converted;
    } cases[] = {
        {"screen size", 200, 150, 0, true},
        {"too wide", 201, 100, 0, false},
        {"too high", 100, 151, 0, false},
        {"single size too high", 0, 0, 160, false},
        {"single size within", 0, 0, 150, true},
    };
    for (const Case& c : cases) {
        const OB5_Item gauge = addTacho(m_page, c.name, 30);
        set<std::uint16_t>(gauge, VID_SIZEX, c.width);
        set<std::uint16_t>(gauge, VID_SIZEY, c.height);
        set<std::uint16_t>(gauge, VID_SIZE, c.size);
        // Gauges of earlier cases are still on the page. The converted ones are needles with angle
        // 0 by now, and the refused ones are refused again, so they do not disturb this case.
        run(Display::convertRotatedGauges);
        EXPECT_EQ(u16Or(gauge, VID_GAUGE, 0), c.converted ? BitmapNeedle : RoundTacho) << c.name;
        EXPECT_EQ(target(gauge, 69) != nullptr, c.converted) << c.name;
        EXPECT_EQ(doubleOr(gauge, VID_ANGLE_DEGREES, 0), c.converted ? 0.0 : 30.0) << c.name;
    }
    // One picture for each of the two cases that convert; the refused ones must leave none behind.
    EXPECT_EQ(children(m_setup, TID_BITMAP).size(), 2u);
}

// The clean-ups delete disabled gauges and empty disabled screens; a picture made for one
// would stay behind in the binary and count towards the display's image memory.
TEST_F(ExportConversions, DisabledRotatedGaugesAreNotConverted)
{
    const OB5_Item needleBitmap = addBitmap("needle.png", needleImage());
    // Three ways to be disabled: a dial and a needle by their own flag, and a dial that is itself
    // enabled but sits on a disabled page.
    const OB5_Item offTacho = addTacho(m_page, "Off tacho", 30);
    set<std::uint8_t>(offTacho, VID_ENABLED, 0);
    const OB5_Item offNeedle = addNeedle("Off needle", 90, needleBitmap);
    set<std::uint8_t>(offNeedle, VID_ENABLED, 0);
    const OB5_Item offPage = addPage(2);
    set<std::uint8_t>(offPage, VID_ENABLED, 0);
    addTacho(offPage, "Hidden tacho", 30);

    // Needs the whole export, because the point is how the conversion and the later clean-ups fit
    // together.
    const Display::ExportResult result = exportIt();
    ASSERT_TRUE(result.first.succeeded()) << result.first.text().toUtf8();
    EXPECT_FALSE(reported(Level::Info, "Converted rotated Round Tacho gauge to Needle gauge: Off tacho"));
    EXPECT_FALSE(reported(Level::Info, "Converted rotated Round Tacho gauge to Needle gauge: Hidden tacho"));
    EXPECT_FALSE(reported(Level::Info, "Pre-rotated Needle gauge: Off needle"));
    // Only the user's needle bitmap is counted.
    EXPECT_EQ(result.second.imageSize, 21u * 21u * 4u);
}

TEST_F(ExportConversions, RotatedTachoExportsWithItsBitmap)
{
    addTacho(m_page, "Dial", 30);
    // The conversion has to come before the graphics step; the other way round the new dial would
    // be missing from the 48000 bytes expected below.
    const Display::ExportResult result = exportIt();
    ASSERT_TRUE(result.first.succeeded()) << result.first.text().toUtf8();
    EXPECT_TRUE(reported(Level::Info, "Converted rotated Round Tacho gauge to Needle gauge: Dial"));
    // The graphics step counts the new dial.
    EXPECT_EQ(result.second.imageSize, 120u * 100u * 4u);
}

TEST_F(ExportConversions, NeedleAnglesTurnByTheWholeDegrees)
{
    // The fraction is cut off and the sums are brought back into a whole turn. For 15.7 the start
    // is 20 + 15 = 35. For -30 it is 20 - 30 = -10, stored as 350. For 90 the end is 340 + 90 =
    // 430, stored as 70. For -400 the start is -380, and two turns more make 340.
    struct Case
    {
        double angle;
        int start;
        int end;
    } cases[] = {
        {15.7, 35, 355},
        {-30, 350, 310},
        {90, 110, 70},   // past a whole turn
        {-400, 340, 300},
    };
    for (const Case& c : cases) {
        // No picture is attached: the angles must turn all the same.
        const OB5_Item gauge = addNeedle("Needle", c.angle, nullptr);
        // All cases use the same gauge name, so a line logged for an earlier case would satisfy
        // the check below. The earlier needles have angle 0 and are not reported again.
        m_sink.lines.clear();
        run(Display::convertRotatedGauges);
        EXPECT_EQ(u16Or(gauge, VID_RT_START_ANGLE, 0), c.start) << c.angle;
        EXPECT_EQ(u16Or(gauge, VID_RT_END_ANGLE, 0), c.end) << c.angle;
        EXPECT_EQ(doubleOr(gauge, VID_ANGLE_DEGREES, -1), 0.0) << c.angle;
        EXPECT_TRUE(reported(Level::Info, "Pre-rotated Needle gauge: Needle")) << c.angle;
    }
}

TEST_F(ExportConversions, NeedleBitmapIsTurnedAboutTheCentre)
{
    const OB5_Item old = addBitmap("needle.png", needleImage());
    const OB5_Item gauge = addNeedle("Needle", 90, old);
    // A quarter turn clockwise about (10, 10) takes the middle of the block from (10, 2), eight
    // above the centre, to (18, 10), eight to the right of it.
    run(Display::convertRotatedGauges);

    const OB5_Item bitmap = target(gauge, 69);
    ASSERT_NE(bitmap, nullptr);
    // 36 characters is the length of a GUID with its hyphens: the turned picture is a new bitmap
    // and does not take over the old name.
    EXPECT_TRUE(std::regex_match(text(bitmap, VID_FILE_NAME), std::regex(".{36}\\.png")));
    const wxImage image = decoded(bitmap);
    ASSERT_TRUE(image.IsOk());
    // The picture keeps its size, so the centre stored on the gauge stays valid.
    EXPECT_EQ(image.GetSize(), wxSize(21, 21));
    // The block above the centre now stands right of it.
    EXPECT_TRUE(isRed(image, 18, 10));
    EXPECT_FALSE(isRed(image, 10, 2));
    // The 20 degrees of the start angle plus the turn of 90.
    EXPECT_EQ(u16Or(gauge, VID_RT_START_ANGLE, 0), 110);
    // Nothing else used the old bitmap.
    EXPECT_EQ(children(m_setup, TID_BITMAP), std::vector<OB5_Item>{bitmap});
}

TEST_F(ExportConversions, OldNeedleBitmapStaysWhileAnotherGaugeUsesIt)
{
    const OB5_Item old = addBitmap("needle.png", needleImage());
    const OB5_Item turned = addNeedle("Turned", 90, old);
    // Angle 0 leaves nothing to turn, so this gauge keeps its reference and with it the old
    // bitmap.
    const OB5_Item upright = addNeedle("Upright", 0, old);
    run(Display::convertRotatedGauges);

    // The turned needle gets a picture of its own. Turning the shared one in place would have
    // turned the upright needle as well.
    EXPECT_NE(target(turned, 69), old);
    EXPECT_EQ(target(upright, 69), old);
    EXPECT_EQ(children(m_setup, TID_BITMAP).size(), 2u);
}

TEST_F(ExportConversions, NeedleThatCannotBeTurnedKeepsItsAngles)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A needle is converted completely or not at all: turned angles with an unturned picture would
    // point the wrong way.
    struct Case
    {
        const char* name;
        double angle;
        bool decodable;
    } cases[] = {
        {"angle not finite", nan, true},
        {"angle infinite", std::numeric_limits<double>::infinity(), true},
        {"bitmap does not decode", 30, false},
    };
    for (const Case& c : cases) {
        // References name bitmaps by file name: each case has its own.
        const OB5_Item old = addBitmap(std::string(c.name) + ".png", needleImage());
        if (!c.decodable) {
            // Spoils only the coded bytes. The name, the size in pixels and the reference stay
            // good, so the failure comes from the decoding alone.
            const OB5_Item stream = Obsidia5::firstChild(old, TID_GRAPHIC_STREAM);
            setBytes(stream, VID_DATA, Bytes{1, 2, 3});
            set<std::uint32_t>(stream, VID_DATA_SIZE, 3);
        }
        const OB5_Item gauge = addNeedle(c.name, c.angle, old);
        // Counted anew in each case, because the bitmaps of earlier cases are still in the setup.
        const std::size_t bitmaps = children(m_setup, TID_BITMAP).size();
        m_sink.lines.clear();
        run(Display::convertRotatedGauges);
        EXPECT_EQ(u16Or(gauge, VID_RT_START_ANGLE, 0), 20) << c.name;
        EXPECT_EQ(u16Or(gauge, VID_RT_END_ANGLE, 0), 340) << c.name;
        const double angle = doubleOr(gauge, VID_ANGLE_DEGREES, 0);
        // NaN does not equal itself, so the first comparison cannot hold for that case and it
        // needs a test of its own. The fallback of 0 differs from all the case angles.
        EXPECT_TRUE(angle == c.angle || (std::isnan(angle) && std::isnan(c.angle))) << c.name;
        EXPECT_EQ(target(gauge, 69), old) << c.name;
        EXPECT_EQ(children(m_setup, TID_BITMAP).size(), bitmaps) << c.name;
        // A needle left as it was must not be reported as pre-rotated.
        EXPECT_TRUE(m_sink.lines.empty()) << c.name;
    }
}

TEST_F(ExportConversions, PlaceholderValueGaugesBecomeTextGauges)
{
    // Reference 66 leads to the channel whose name or unit the gauge shows; reference 1 is a
    // second input of the gauge.
    const OB5_Item channel = addChannel("Oil Temp");
    setText(channel, VID_UNITS, "Temperature:degC");
    const OB5_Item input = addChannel("Input");
    const kelm::units::UnitsModel& units = kelm::units::builtinUnits();
    struct Case
    {
        // A format starting with @ that is neither of the two known words still makes a text
        // gauge, with the text !FORMAT. The expected unit comes from the unit table, so the test
        // does not depend on how the symbol is spelt.
        const char* format;
        std::string shown;
    } cases[] = {
        {"@units", units.symbolOf(kelm::units::UnitID(kelm::String(L"Temperature:degC"))).toUtf8()},
        {"@name", "Oil Temp"},
        {"@other", "!FORMAT"},
    };
    for (const Case& c : cases) {
        const OB5_Item gauge = addGauge(m_page, ValueGauge, c.format);
        setText(gauge, VID_FORMAT, c.format);
        refer(gauge, 66, channel);
        refer(gauge, 1, input);
        run(Display::convertNameAndUnitGauges);
        EXPECT_EQ(u16Or(gauge, VID_GAUGE, 0), TextGauge) << c.format;
        EXPECT_EQ(text(gauge, VID_VARSTR), c.shown) << c.format;
        // The text is fixed from now on, so the input reference is dropped, while the channel
        // reference stays.
        EXPECT_EQ(target(gauge, 1), nullptr) << c.format;
        EXPECT_EQ(target(gauge, 66), channel) << c.format;
    }
    // Keeps the units case meaningful: with an empty symbol, a gauge without any text would pass
    // as well.
    EXPECT_NE(cases[0].shown, "");
}

TEST_F(ExportConversions, PlaceholdersFollowPassThroughChannels)
{
    // The channels form a chain: Passed leads to Modifier, then to Gradient, then to Engine Speed.
    // The first three hand a value on without changing its meaning, so the gauge shows the name at
    // the far end.
    const OB5_Item source = addChannel("Engine Speed");
    setText(source, VID_UNITS, "Frequency:rpm");
    const OB5_Item gradient = addChannel("Gradient", TID_COLOUR_GRADIENT);
    refer(gradient, 1, source);
    const OB5_Item modifier = addChannel("Modifier");
    set<std::uint8_t>(modifier, VID_RZ_MOD_TYPE, 3);
    // This value decides for a modifier of type 3: with it the walk goes on to the input, without
    // it the walk stops. Type 2, used below, is followed without it.
    set<std::uint8_t>(modifier, VID_AUTO, 1);
    refer(modifier, 1, gradient);
    const OB5_Item passed = addChannel("Passed");
    set<std::uint8_t>(passed, VID_RZ_MOD_TYPE, 2);
    refer(passed, 1, modifier);
    // A modifier that is not automatic shows its own name.
    const OB5_Item own = addChannel("Own");
    set<std::uint8_t>(own, VID_RZ_MOD_TYPE, 3);
    // Has the same source as the gradient, so the only reason for showing its own name is the
    // missing automatic flag.
    refer(own, 1, source);

    struct Case
    {
        OB5_Item channel;
        const char* shown;
    } cases[] = {{passed, "Engine Speed"}, {own, "Own"}};
    for (const Case& c : cases) {
        const OB5_Item gauge = addGauge(m_page, ValueGauge, c.shown);
        setText(gauge, VID_FORMAT, "@name");
        refer(gauge, 66, c.channel);
        run(Display::convertNameAndUnitGauges);
        EXPECT_EQ(text(gauge, VID_VARSTR), c.shown);
    }
}

TEST_F(ExportConversions, PlaceholderWalkEndsInALoop)
{
    const OB5_Item a = addChannel("A");
    const OB5_Item b = addChannel("B");
    set<std::uint8_t>(a, VID_RZ_MOD_TYPE, 2);
    set<std::uint8_t>(b, VID_RZ_MOD_TYPE, 2);
    // A leads to B and B back to A. A walk that did not notice this would never return, and the
    // test would hang instead of failing.
    refer(a, 1, b);
    refer(b, 1, a);
    const OB5_Item gauge = addGauge(m_page, ValueGauge, "Looped");
    setText(gauge, VID_FORMAT, "@name");
    refer(gauge, 66, a);
    run(Display::convertNameAndUnitGauges);
    EXPECT_EQ(u16Or(gauge, VID_GAUGE, 0), TextGauge);
    // The walk ends with the name of A, the channel it started from, and the gauge is still
    // converted.
    EXPECT_EQ(text(gauge, VID_VARSTR), "A");
}

TEST_F(ExportConversions, OtherValueGaugesStay)
{
    const OB5_Item channel = addChannel("Oil Temp");
    // Each case lacks one condition for the conversion: a placeholder format, a page other than 0,
    // or a channel to take the name from.
    struct Case
    {
        const char* name;
        std::uint16_t page;
        const char* format;
        bool withChannel;
    } cases[] = {
        {"number format", 1, "#.#", true},
        {"on page 0", 0, "@name", true},
        {"without a channel", 1, "@name", false},
    };
    for (const Case& c : cases) {
        const OB5_Item gauge = addGauge(c.page == 0 ? addPage(0) : m_page, ValueGauge, c.name);
        setText(gauge, VID_FORMAT, c.format);
        if (c.withChannel)
            refer(gauge, 66, channel);
        run(Display::convertNameAndUnitGauges);
        EXPECT_EQ(u16Or(gauge, VID_GAUGE, 0), ValueGauge) << c.name;
        // A text value on a gauge that stayed a value gauge would mean that the step had begun the
        // conversion before checking all conditions.
        EXPECT_FALSE(has(gauge, VID_VARSTR)) << c.name;
    }
}

} // namespace
