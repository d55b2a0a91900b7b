/*
 * Checks how a warning gauge paints its box, keeps its settings in the setup item, follows undo
 * and lists its property rows. The fixture builds one 20 x 10 gauge from an item and gives it
 * three distinct colours, so that a single pixel tells which setting was painted. Drawing tests
 * change settings, render into a small buffer and compare pixels; each buffer is also saved as an
 * enlarged picture. Storage tests write or delete values in the item and call load(), or call
 * add() and read the item. After an undo or redo, the pending node events must be flushed before
 * the gauge is looked at.
 */
#include "gauges/setup_gaugewarning.h"

#include "document/setup_checkmodel.h"
#include "gauges/setup_gaugerenderer.h"
#include "graphics/setup_pixelbuffer.h"

#include "cache/kelm_pngfile.h"
#include "system/kelm_path.h"

#include "gauges/test_gaugetree.h"
#include "gauges/test_renderersupport.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Colour = GaugeColour;
constexpr Colour Red{255, 0, 0, 255};
constexpr Colour Green{0, 255, 0, 255};
constexpr Colour Blue{0, 0, 255, 255};
// Pixels list blue first and gauge colours list red first, so the same red is {255, 0, 0, 255}
// above and {0, 0, 255} here.
constexpr PixelBgr RedPixel{0, 0, 255};
constexpr PixelBgr GreenPixel{0, 255, 0};
constexpr PixelBgr BluePixel{255, 0, 0};

// Writes the picture for a person to look at; no check reads it back. The folder is created first,
// and the PNG handler must be registered before an image can be saved as PNG.
void saveForViewing(const PixelBuffer& buffer, const std::string& name)
{
    const std::filesystem::path folder = testsupport::screenshotFolder();
    std::filesystem::create_directories(folder);
    kelm::EnsurePngHandler();
    const wxImage image = buffer.toImage();
    // Enlarges four times with nearest-neighbour sampling, so each pixel becomes a plain 4 x 4
    // block and edges are not blurred: 24 x 14 becomes 96 x 56.
    kelm::SavePngImage(image.Scale(image.GetWidth() * 4, image.GetHeight() * 4, wxIMAGE_QUALITY_NEAREST),
                       kelm::pathFromFs(folder / (name + ".png")));
}

// Holds one warning gauge together with the item behind it, so a test can change either side and
// check the other.
class WarningGaugeTest : public gaugetest::GaugeTreeFixture
{
protected:
    void SetUp() override
    {
        GaugeTreeFixture::SetUp();
        m_item = addItem(WarningGauge::TypeCode, "Warn", {{0, 0}, {20, 10}});
        // The item has to exist before the model is made, because the gauge is then fetched from
        // the model as its first top-level entry.
        makeModel();
        m_gauge = std::dynamic_pointer_cast<WarningGauge>(top(0));
        ASSERT_NE(m_gauge, nullptr);
        m_gauge->setLineColour(Red);
        m_gauge->setBackgroundColour(Green);
        m_gauge->setFillColour(Blue);
    }
    void TearDown() override
    {
        // Lets go of the test's own reference before the base class takes the gauge tree apart.
        m_gauge.reset();
        GaugeTreeFixture::TearDown();
    }

    // Renders the gauge as it is set at this moment into a fresh buffer. The box covers 21 x 11
    // pixels, so 24 x 14 leaves three columns and three rows in which painting outside the box
    // would show.
    PixelBuffer drawn(const std::string& name)
    {
        PixelBuffer buffer(24, 14);
        GaugeRenderer renderer(m_fonts);
        renderer.selectTargetBitmap(buffer);
        m_gauge->draw(renderer);
        saveForViewing(buffer, "warning-" + name);
        return buffer;
    }

    rendertest::Resources m_resources{false, std::string()};
    // Takes a pointer to m_resources, which must therefore stay declared before it: members are
    // constructed in order and destroyed in reverse.
    FontManagerWx m_fonts{&m_resources, FontManagerWx::Mode::Screen};
    kelm::RCPtr<SetupItemImpl> m_item;
    std::shared_ptr<WarningGauge> m_gauge;
};

TEST_F(WarningGaugeTest, OffShowsTheBackgroundFramedAndOnShowsTheFill)
{
    struct Case
    {
        const char* name;
        // 0 means off. The other values tried, 1, NaN and -3, all mean on, so the test is for
        // being different from zero and not for being positive.
        double preview;
        bool borderless;
        // Without a border the corner takes the inside colour, so the fill reaches the edge and no
        // gap is left where the frame was.
        PixelBgr frame;
        PixelBgr inside;
    } cases[] = {
        {"off", 0.0, false, RedPixel, GreenPixel},
        {"on", 1.0, false, RedPixel, BluePixel},
        {"nan", std::nan(""), false, RedPixel, BluePixel},
        {"off-borderless", 0.0, true, GreenPixel, GreenPixel},
        {"on-borderless", -3.0, true, BluePixel, BluePixel},
    };
    for (const Case& c : cases) {
        // The same gauge serves all the cases, so both settings are set again each time and
        // nothing carries over from the case before.
        m_gauge->setPreviewValue(c.preview);
        m_gauge->setBorderless(c.borderless);
        const PixelBuffer buffer = drawn(c.name);
        // The display's box: corners inclusive, one pixel more than the 20 x 10 size each way.
        EXPECT_EQ(buffer.at(0, 0), c.frame) << c.name;
        // With inclusive corners, (20, 10) is the last painted pixel and (21, 11) the first one
        // left black.
        EXPECT_EQ(buffer.at(20, 10), c.frame) << c.name;
        EXPECT_EQ(buffer.at(10, 5), c.inside) << c.name;
        EXPECT_EQ(buffer.at(21, 11), rendertest::Black) << c.name;
    }
}

// In direct mode the input value is itself the colour, and the line, background and fill colours
// are not used.
TEST_F(WarningGaugeTest, DirectColourFillsWithTheValueAndNoFrame)
{
    m_gauge->setDirectColour(true);
    std::uint8_t stored = 0;
    // The switch is kept in the item as a one-byte VID_BOOL, so the setter has to write it and not
    // just change the object.
    EXPECT_TRUE(m_item->getValueTP(VID_BOOL, stored));
    EXPECT_EQ(stored, 1);
    m_gauge->setPreviewValue(255.0);
    const PixelBuffer buffer = drawn("direct");
    // 255 is 0x0000FF, pure blue. The blue pixels must make up the whole box including its edge,
    // which also shows that the red frame is left out.
    EXPECT_EQ(rendertest::pixelsWhere(buffer, [](PixelBgr p) { return p == BluePixel; }), rendertest::box(0, 0, 20, 10));
    // 0x00FF00 through a map of style None is green.
    m_gauge->setPreviewValue(65280.0);
    EXPECT_EQ(drawn("direct-green").at(0, 0), GreenPixel);

    // The value is truncated toward zero, not rounded, and its bytes are red, green, blue.
    const std::pair<double, PixelBgr> packed[] = {{255.9, BluePixel}, {0x123456, PixelBgr{0x56, 0x34, 0x12}}};
    // 255.9 is cut to 255 and stays blue; rounding would give 256, 0x000100, a nearly black green.
    // 0x123456 splits into red 0x12, green 0x34 and blue 0x56, which the pixel lists in reverse.
    for (const auto& [preview, pixel] : packed) {
        m_gauge->setPreviewValue(preview);
        EXPECT_EQ(drawn("direct-packed").at(10, 5), pixel) << preview;
    }
}

// A radius of 4 cuts the corner pixel out of the shape, so it stays black. This is checked for the
// framed drawing and again for the direct one.
TEST_F(WarningGaugeTest, RoundedCornersLeaveTheCornerPixel)
{
    m_gauge->setPreviewValue(1.0);
    m_gauge->setValue(m_gauge->cornerRadiusSetting, std::uint16_t{4});
    const PixelBuffer rounded = drawn("rounded");
    EXPECT_EQ(rounded.at(0, 0), rendertest::Black);
    EXPECT_EQ(rounded.at(10, 5), BluePixel);
    m_gauge->setDirectColour(true);
    // Red sits in the high byte of a packed value, the opposite of the stored colour settings,
    // where red is the low byte.
    m_gauge->setPreviewValue(0xFF0000);
    const PixelBuffer direct = drawn("rounded-direct");
    EXPECT_EQ(direct.at(0, 0), rendertest::Black);
    EXPECT_EQ(direct.at(10, 5), RedPixel);
}

// The map and the direct switch are tied together: setting a map with a style turns direct colour
// on, and turning direct colour off puts the map back to style None with the range 0 to 100.
TEST_F(WarningGaugeTest, SwitchingDirectOffResetsTheColourMap)
{
    ColourMap map;
    map.setStyle(ColourMap::Colour5);
    m_gauge->setColourMap(map);
    EXPECT_EQ(m_gauge->colourMap().style, ColourMap::Colour5);
    EXPECT_TRUE(m_gauge->directColour());
    m_gauge->setDirectColour(false);
    EXPECT_EQ(m_gauge->colourMap().style, ColourMap::None);
    EXPECT_EQ(m_gauge->colourMap().start, 0.0);
    EXPECT_EQ(m_gauge->colourMap().end, 100.0);
    EXPECT_FALSE(m_gauge->directColour());
    // Already off: reset again.
    m_gauge->setColourMap(map);
    m_gauge->setDirectColour(false);
    EXPECT_EQ(m_gauge->colourMap().style, ColourMap::None);
}

TEST_F(WarningGaugeTest, NewGaugeTakesItsRectangleAndSettingsReload)
{
    m_gauge->initDefaults({{10, 10}, {100, 50}});
    EXPECT_EQ(m_gauge->rectangle().position.x, 10);
    EXPECT_EQ(m_gauge->rectangle().position.y, 10);
    EXPECT_EQ(m_gauge->rectangle().size.width, 100);
    EXPECT_EQ(m_gauge->rectangle().size.height, 50);
    EXPECT_EQ(m_gauge->lineColour(), (Colour{0x33, 0x33, 0x33, 0xFF}));
    EXPECT_EQ(m_gauge->fillColour(), (Colour{0xFF, 0x33, 0x33, 0xFF}));
    // Background and fill start with the same colour, so a new gauge gets its visible on and off
    // difference only once one of them is changed.
    EXPECT_EQ(m_gauge->backgroundColour(), (Colour{0xFF, 0x33, 0x33, 0xFF}));

    m_gauge->setBorderless(true);
    m_gauge->setValue(m_gauge->flash, true);
    m_gauge->setValue(m_gauge->cornerRadiusSetting, std::uint16_t{3});
    m_gauge->setPreviewValue(7.0);
    // Reads everything back from the item. The values set above survive only because their setters
    // stored them.
    m_gauge->load();
    EXPECT_TRUE(m_gauge->borderless());
    EXPECT_TRUE(m_gauge->flash.value);
    EXPECT_EQ(m_gauge->cornerRadius(), 3);
    EXPECT_EQ(m_gauge->fillColour(), (Colour{0xFF, 0x33, 0x33, 0xFF}));
    // The preview lives only in the object.
    EXPECT_EQ(m_gauge->previewValue(), 7.0);
}

// With a styled map the preview is looked up in the map's range and not unpacked as a colour: 50
// is the middle of 0 to 100, where without a map it would be the dark blue 0x000032.
TEST_F(WarningGaugeTest, DirectColourWithAMapUsesTheMapColourAtThePreview)
{
    ColourMap map;
    map.setStyle(ColourMap::BlueRed);
    map.start = 0.0;
    map.end = 100.0;
    m_gauge->setColourMap(map);
    m_gauge->setDirectColour(true);
    for (const double preview : {0.0, 50.0, 100.0}) {
        m_gauge->setPreviewValue(preview);
        // The expected colour comes from the gauge's own map, so the test fixes that the gauge
        // paints what the map gives, not what the map's colours are.
        const ColourMapColour want = m_gauge->colourMap().colourAtValue(preview);
        const PixelBuffer buffer = drawn("direct-map");
        EXPECT_EQ(buffer.at(0, 0), (PixelBgr{want.blue, want.green, want.red})) << preview;
        EXPECT_EQ(buffer.at(10, 5), (PixelBgr{want.blue, want.green, want.red})) << preview;
    }
}

TEST_F(WarningGaugeTest, LoadReadsEveryStoredSettingAndDefaultsWhatIsAbsent)
{
    // Packs a colour as it is stored, red lowest: rgb(1, 2, 3) is 1 + 512 + 196608 = 0x030201.
    const auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r + g * 256 + b * 65536; };
    // These values go into the item and not through the gauge's setters, so that load() alone has
    // to bring them in.
    m_item->insertValueT(VID_LINE_RGB, rgb(1, 2, 3));
    m_item->insertValueT(VID_BK_RGB, rgb(4, 5, 6));
    m_item->insertValueT(VID_FILL_RGB, rgb(7, 8, 9));
    m_item->insertValueT(VID_BOOL, std::uint8_t{1});
    m_item->insertValueT(VID_BORDERLESS, std::uint8_t{1});
    m_item->insertValueT(VID_RADIUS, std::uint16_t{7});
    m_item->insertValueT(VID_FLASH_ALL, std::uint8_t{1});
    m_gauge->load();
    EXPECT_EQ(m_gauge->lineColour(), (Colour{1, 2, 3, 0xFF}));
    EXPECT_EQ(m_gauge->backgroundColour(), (Colour{4, 5, 6, 0xFF}));
    EXPECT_EQ(m_gauge->fillColour(), (Colour{7, 8, 9, 0xFF}));
    EXPECT_TRUE(m_gauge->directColour());
    EXPECT_TRUE(m_gauge->borderless());
    EXPECT_EQ(m_gauge->cornerRadius(), 7);
    EXPECT_TRUE(m_gauge->flash.value);

    for (const std::uint16_t vid :
         {VID_LINE_RGB, VID_BK_RGB, VID_FILL_RGB, VID_BOOL, VID_BORDERLESS, VID_RADIUS, VID_FLASH_ALL})
        m_item->deleteValue(vid);
    // The gauge still holds the values read above. Loading must replace each one whose stored
    // value is gone, not leave it as it was.
    m_gauge->load();
    const GaugePageDefaults& page = m_gauge->pageDefaults();
    // Missing colours come from the page's defaults; the flags fall back to off and the radius to
    // 0.
    EXPECT_EQ(m_gauge->lineColour(), page.line);
    EXPECT_EQ(m_gauge->backgroundColour(), page.background);
    EXPECT_EQ(m_gauge->fillColour(), page.fill);
    EXPECT_FALSE(m_gauge->directColour());
    EXPECT_FALSE(m_gauge->borderless());
    EXPECT_EQ(m_gauge->cornerRadius(), 0);
    EXPECT_FALSE(m_gauge->flash.value);
}

// Shows that add() writes from the object: the stored values are deleted, and borderless and the
// radius of 5 must come back from the gauge. A load() between the two steps would lose them.
TEST_F(WarningGaugeTest, AddWritesEverySetting)
{
    m_gauge->setBorderless(true);
    m_gauge->setValue(m_gauge->cornerRadiusSetting, std::uint16_t{5});
    for (const std::uint16_t vid :
         {VID_LINE_RGB, VID_BK_RGB, VID_FILL_RGB, VID_BOOL, VID_BORDERLESS, VID_RADIUS, VID_FLASH_ALL})
        m_item->deleteValue(vid);
    m_gauge->add({{3, 4}, {30, 20}});
    // Only the presence of the three colours is checked; borderless, the radius and the position
    // are also checked by value.
    std::uint32_t colour = 0;
    EXPECT_TRUE(m_item->getValueTP(VID_LINE_RGB, colour));
    EXPECT_TRUE(m_item->getValueTP(VID_BK_RGB, colour));
    EXPECT_TRUE(m_item->getValueTP(VID_FILL_RGB, colour));
    std::uint8_t flag = 0;
    EXPECT_TRUE(m_item->getValueTP(VID_BOOL, flag));
    EXPECT_TRUE(m_item->getValueTP(VID_BORDERLESS, flag));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(m_item->getValueTP(VID_FLASH_ALL, flag));
    std::uint16_t radius = 0;
    EXPECT_TRUE(m_item->getValueTP(VID_RADIUS, radius));
    EXPECT_EQ(radius, 5);
    EXPECT_EQ(m_gauge->rectangle().position.x, 3);
    EXPECT_EQ(m_gauge->rectangle().position.y, 4);
}

// The warning gauge sets no shape of its own on the rectangle it is given. Only the base's minimum
// applies, as when a width of 0 becomes 1.
TEST_F(WarningGaugeTest, NewGaugeDefaultsAreStoredAndNarrowSidesStay)
{
    struct Case
    {
        GaugeRect given;
        GaugeRect want;
    } cases[] = {
        {{{10, 10}, {100, 50}}, {{10, 10}, {100, 50}}},
        // Narrow for its height, it keeps its width; the base keeps every side at least 1 wide.
        {{{10, 10}, {6, 50}}, {{10, 10}, {6, 50}}},
        {{{0, 0}, {40, 9}}, {{0, 0}, {40, 9}}},
        {{{0, 0}, {0, 9}}, {{0, 0}, {1, 9}}},
        {{{0, 0}, {40, 19}}, {{0, 0}, {40, 19}}},
    };
    for (const Case& c : cases) {
        m_gauge->initDefaults(c.given);
        const GaugeRect got = m_gauge->rectangle();
        EXPECT_EQ(got.position.x, c.want.position.x) << c.given.size.width << 'x' << c.given.size.height;
        EXPECT_EQ(got.position.y, c.want.position.y) << c.given.size.width << 'x' << c.given.size.height;
        EXPECT_EQ(got.size.width, c.want.size.width) << c.given.size.width << 'x' << c.given.size.height;
        EXPECT_EQ(got.size.height, c.want.size.height) << c.given.size.width << 'x' << c.given.size.height;
    }
    std::uint32_t stored = 0;
    ASSERT_TRUE(m_item->getValueTP(VID_LINE_RGB, stored));
    EXPECT_EQ(stored, 0x333333u);
    ASSERT_TRUE(m_item->getValueTP(VID_FILL_RGB, stored));
    // The colour FF3333 has its red, 0xFF, in the low byte, so the stored number is 0x3333FF.
    EXPECT_EQ(stored, 0x3333FFu);
    ASSERT_TRUE(m_item->getValueTP(VID_BK_RGB, stored));
    EXPECT_EQ(stored, 0x3333FFu);
}

// Undo changes the item; the gauge's own copy follows when the node events are delivered. Without
// the flush after undo or redo, the checks could still see the old values.
TEST_F(WarningGaugeTest, UndoBringsBackTheFlagsAndTheMap)
{
    // Delivers what the setup left pending, so the events that follow belong to the edits of this
    // test.
    m_setup->flushNodeEvents();
    m_gauge->setBorderless(true);
    m_setup->flushNodeEvents();
    m_history.undo();
    m_setup->flushNodeEvents();
    EXPECT_FALSE(m_gauge->borderless());

    ColourMap map;
    map.setStyle(ColourMap::Colour7);
    m_gauge->setColourMap(map);
    m_setup->flushNodeEvents();
    ASSERT_TRUE(m_gauge->directColour());
    // One undo takes back both the map and the direct colour that came with it, so the two were
    // stored as one step; redo brings both back.
    m_history.undo();
    m_setup->flushNodeEvents();
    EXPECT_EQ(m_gauge->colourMap().style, ColourMap::None);
    EXPECT_FALSE(m_gauge->directColour());
    m_history.redo();
    m_setup->flushNodeEvents();
    EXPECT_EQ(m_gauge->colourMap().style, ColourMap::Colour7);
    EXPECT_TRUE(m_gauge->directColour());
}

// The fixture never links an input to its gauge, so the setup check must complain. The search is
// for part of the text, since other messages may be present too.
TEST_F(WarningGaugeTest, MissingInputIsReported)
{
    PassiveSetupCheckModel checks;
    m_gauge->checkSetup(checks);
    bool missing = false;
    for (const auto& message : checks.messages())
        missing = missing || message.text.toUtf8().find("Missing input") != std::string::npos;
    EXPECT_TRUE(missing);
}

TEST_F(WarningGaugeTest, PropertyRowsInOrder)
{
    kelm::Properties& properties = m_gauge->properties();
    kelm::FlatPropertyModel& list = properties.flatList();
    std::vector<std::string> names;
    for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
        names.push_back(list.rowAt(row)->property->name().toUtf8());
    // Must hold before the next line steps back four entries from the end; a shorter list would
    // put that iterator out of range.
    ASSERT_GE(names.size(), 8u);
    const std::vector<std::string> tail(names.end() - 4, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"gauge/cornerRadius", "gauge/Warning/direct", "gauge/colourMap",
                                              "gauge/Warning/flash"}));
    EXPECT_EQ(list.rowAt(list.rowCount(kelm::ModelIndex()) - 1)->property->label().toUtf8(), "Flash");

    // The kind's own rows keep the table's order among the base rows.
    const std::vector<std::string> own{"gauge/input",       "gauge/inputFilter",      "gauge/inputPreviewValue",
                                       "gauge/lineColour",  "gauge/backgroundColour", "gauge/fillColour",
                                       "gauge/Warning/borderless", "gauge/cornerRadius", "gauge/Warning/direct",
                                       "gauge/colourMap",   "gauge/Warning/flash"};
    // Keeps only the expected names, in the order they were found. Base rows in between are
    // ignored, but a missing, repeated or swapped row makes the comparison fail.
    std::vector<std::string> found;
    for (const std::string& name : names) {
        if (std::find(own.begin(), own.end(), name) != own.end())
            found.push_back(name);
    }
    EXPECT_EQ(found, own);
    // This loop checks labels only where a name matches. It can rely on both rows being there
    // because the comparison above has already required them.
    for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row) {
        const auto& property = list.rowAt(row)->property;
        if (property->name().toUtf8() == "gauge/Warning/borderless") {
            EXPECT_EQ(property->label().toUtf8(), "Borderless");
        }
        if (property->name().toUtf8() == "gauge/Warning/direct") {
            EXPECT_EQ(property->label().toUtf8(), "Color from input value");
        }
    }
}

} // namespace
