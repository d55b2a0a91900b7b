// The designer's picture of a page is the display's: one page holding a gauge of every kind
// that both draw, designed in code, drawn headless by the designer's screen image and run
// through the host program with the real plug-in. Both pictures are written for a person to
// look at, and compared: exactly, except in the boxes of the anti-aliased text and of the
// bars' sloped edges.
#include "e2e_design.h"
#include "e2e_frame.h"
#include "e2e_run.h"

#include "channels/setup_setupchannel.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugebarbase.h"
#include "gauges/setup_gaugebit.h"
#include "gauges/setup_gaugelimiter.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugeshape.h"
#include "gauges/setup_gaugetext.h"
#include "gauges/setup_gaugevalue.h"
#include "gauges/setup_gaugewarning.h"
#include "graphics/setup_pixelbuffer.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenimage.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t CanValue = 0x240;
// What the page's input shows on both sides: the CAN value, and the designer's preview.
constexpr int Shown = 5;

// Colours a 16-bit store keeps exactly, so that the display shows them as given.
const GaugeColour White{0xFF, 0xFF, 0xFF, 0xFF};
const GaugeColour Blue{0x00, 0x00, 0xFF, 0xFF};
const GaugeColour Yellow{0xFF, 0xFF, 0x00, 0xFF};
const GaugeColour Green{0x00, 0xFF, 0x00, 0xFF};
const GaugeColour Grey{0x42, 0x41, 0x42, 0xFF};
const GaugeColour Red{0xFF, 0x00, 0x00, 0xFF};

constexpr std::uint16_t VerticalThermometer = 1;
constexpr std::uint16_t HorizontalThermometer = 2;
constexpr std::uint16_t VerticalSegments = 3;
constexpr std::uint16_t HorizontalSegments = 4;

// One gauge of the page: its kind, the rectangle it is made in, whether its input is the
// page's channel, what else it is given, and whether its pixels are compared loosely: text is
// anti-aliased on both sides, and the bars' sloped edges (the thermometers' sides, the
// segments' slanted first segment) are set by two different polygon rasterisers: the
// display's polygon walk is not shared with the designer yet.
struct Placed
{
    const char* what;
    std::uint16_t code;
    GaugeRect box;
    bool input;
    std::function<void(Gauge&)> settings;
    bool loose = false;
};

void shapeOf(Gauge& gauge, std::uint8_t shape, GaugeColour line, GaugeColour fill, std::uint16_t radius = 0)
{
    auto& s = dynamic_cast<ShapeGauge&>(gauge);
    s.setShapeType(shape);
    s.setValue(s.lineColour, line);
    s.setValue(s.fillColour, fill);
    if (radius != 0)
        s.setValue(s.cornerRadius, radius);
}

void barOf(Gauge& gauge)
{
    auto& bar = dynamic_cast<BarBaseGauge&>(gauge);
    bar.setStartValue(0);
    bar.setEndValue(10);
    bar.setLineColour(White);
    bar.setBackgroundColour(Grey);
    bar.setFillColour(Green);
    bar.setPreviewValue(Shown);
}

class EndToEndDesignerPicture : public e2e::DesignedSetupTest
{
protected:
    // Every kind, on page 0 of the setup, each in its rectangle.
    std::vector<Placed> page() const
    {
        return {
            {"rectangle", ShapeGauge::TypeCode, {{20, 20}, {100, 60}}, false,
             [](Gauge& g) { shapeOf(g, ShapeGauge::Rectangle, White, Blue); }},
            {"ellipse", ShapeGauge::TypeCode, {{140, 20}, {100, 60}}, false,
             [](Gauge& g) { shapeOf(g, ShapeGauge::Ellipse, Yellow, Blue); }},
            {"rounded rectangle", ShapeGauge::TypeCode, {{260, 20}, {100, 60}}, false,
             [](Gauge& g) { shapeOf(g, ShapeGauge::RoundedRectangle, White, Grey, 12); }},
            {"bits", BitGauge::TypeCode, {{380, 20}, {90, 60}}, true,
             [](Gauge& g) {
                 auto& bits = dynamic_cast<BitGauge&>(g);
                 bits.setValue(bits.onColour, Green);
                 bits.setValue(bits.offColour, Grey);
                 bits.inputValue = Shown;
             }},
            {"lamps", LimiterGauge::TypeCode, {{500, 20}, {240, 60}}, true,
             [](Gauge& g) {
                 auto& lamps = dynamic_cast<LimiterGauge&>(g);
                 lamps.setStart(2);
                 lamps.setIncrement(2);
                 lamps.setLineColour(White);
                 lamps.setBackgroundColour(Grey);
                 lamps.setFillColour(Green);
                 lamps.setPreviewValue(Shown);
             }},
            {"vertical segments", VerticalSegments, {{20, 120}, {40, 200}}, true, barOf, true},
            {"vertical thermometer", VerticalThermometer, {{80, 120}, {40, 200}}, true, barOf, true},
            {"horizontal segments", HorizontalSegments, {{140, 120}, {200, 40}}, true, barOf, true},
            {"horizontal thermometer", HorizontalThermometer, {{140, 180}, {200, 40}}, true, barOf, true},
            {"warning", WarningGauge::TypeCode, {{380, 120}, {100, 60}}, true,
             [](Gauge& g) {
                 auto& warning = dynamic_cast<WarningGauge&>(g);
                 warning.setLineColour(White);
                 warning.setBackgroundColour(Grey);
                 warning.setFillColour(Red);
                 warning.setPreviewValue(Shown);
             }},
            {"text", TextGauge::TypeCode, {{380, 240}, {200, 40}}, false,
             [this](Gauge& g) {
                 auto& text = dynamic_cast<TextGauge&>(g);
                 text.setCaption(L"Oil");
                 text.setFont(*m_font);
             },
             true},
            {"value", ValueGauge::TypeCode, {{20, 360}, {200, 60}}, true,
             [this](Gauge& g) {
                 auto& value = dynamic_cast<ValueGauge&>(g);
                 value.setFormatText(L"###.#");
                 value.setFont(*m_font);
                 // The designer shows its preview value where the display shows the input's.
                 value.setPreviewValue(Shown);
                 value.updateLayout();
             },
             true},
        };
    }

    // The setup designed, saved and exported; the designer's picture of page 0 is taken
    // before the setup goes. Empty when something failed.
    std::vector<std::uint8_t> designAndExport()
    {
        SetupModel* const setup = &newSetup();
        if (testing::Test::HasFailure())
            return {};
        const kelm::RCPtr<SetupItem> input = receiveChannel(*setup, L"Input", CanValue);
        m_font = embeddedFont(*setup, 24);
        if (!m_font)
            return {};
        kelm::RCPtr<SetupItemImpl> pageItem = setup->page(0);
        EXPECT_TRUE(pageItem);
        if (!pageItem)
            return {};
        ScreenPage screen(*setup, pageItem);
        GaugeModel gauges(screen);
        screen.setGaugeModel(&gauges);
        gauges.reload();
        for (const Placed& p : page()) {
            const std::shared_ptr<Gauge> gauge = gauges.addGauge(p.code, p.box);
            EXPECT_NE(gauge, nullptr) << p.what;
            if (!gauge)
                continue;
            if (p.input) {
                kelm::SetupUndoScope scope(*setup, kelm::String(L"Set gauge input"));
                gauge->setInput(kelm::GuardedPtr<Channel>(setup->channelOf(input)));
            }
            p.settings(*gauge);
            // Placed by the call the screen editor moves and sizes gauges with, which stores
            // both; the kinds that size themselves keep their size, in the middle of the box.
            if (gauge->isResizable()) {
                gauge->setRectangle(p.box);
            } else {
                const GaugeSize own = gauge->size();
                gauge->setRectangle({{p.box.position.x + (p.box.size.width - own.width) / 2,
                                      p.box.position.y + (p.box.size.height - own.height) / 2},
                                     own});
            }
            EXPECT_EQ(gauge->storedSize(), gauge->size()) << p.what;
            if (p.loose) {
                constexpr int Margin = 4;
                const GaugeRect r = gauge->rectangle();
                m_looseBoxes.push_back({r.position.x - Margin, r.position.y - Margin, r.size.width + 2 * Margin,
                                       r.size.height + 2 * Margin});
            }
        }
        setup->flushNodeEvents();

        ScreenGraphicsWxGdi graphics(*setup);
        ScreenImage image(graphics);
        image.resize(setup->displayDefinition());
        image.render(screen);
        m_designed = pictureOf(image.bitmap());
        screen.setGaugeModel(nullptr);
        return saveAndExport(*setup, "designer-picture.vzve9.vqt");
    }

    static e2e::Picture pictureOf(const PixelBuffer& pixels)
    {
        e2e::Picture picture;
        picture.width = pixels.width();
        picture.height = pixels.height();
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                const PixelBgr p = pixels.at(x, y);
                picture.pixels.push_back(std::uint32_t{p.red} << 16 | std::uint32_t{p.green} << 8 | p.blue);
            }
        return picture;
    }

    // The part of the frame the display's screen covers.
    static e2e::Picture screenOf(const e2e::Picture& frame, int width, int height)
    {
        e2e::Picture picture;
        picture.width = std::min(width, frame.width);
        picture.height = std::min(height, frame.height);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                picture.pixels.push_back(frame.at(x, y));
        return picture;
    }

    std::optional<kelm::GaugeFont> m_font;
    std::vector<e2e::Box> m_looseBoxes;
    e2e::Picture m_designed;
};

} // namespace

TEST_F(EndToEndDesignerPicture, TheDesignerDrawsEveryKindAsTheDisplayDoes)
{
    const std::vector<std::uint8_t> binary = designAndExport();
    ASSERT_FALSE(testing::Test::HasFailure());
    ASSERT_GE(binary.size(), 14u);

    e2e::Run run(pipeName("designer-picture"), e2e::HostPath, e2e::PluginPath, hostFolder());
    ASSERT_TRUE(run.start(binary));
    ASSERT_TRUE(run.send({{0, 8, CanValue, {static_cast<std::uint8_t>(Shown)}}}));
    const std::optional<SharedFrame> frame = run.frameAfter();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(run.stop());

    const e2e::Picture shown = screenOf(e2e::pictureOf(*frame), m_designed.width, m_designed.height);
    const std::filesystem::path folder(E2E_FRAME_FOLDER);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(e2e::writePicture(shown, folder / "e2e_designer_display.png"));
    ASSERT_TRUE(e2e::writePicture(m_designed, folder / "e2e_designer_designed.png"));
    std::cout << "pictures written to " << folder.string() << std::endl;

    const e2e::Comparison comparison = e2e::compare(shown, m_designed, m_looseBoxes, 24);
    ASSERT_TRUE(comparison.sameSize) << shown.width << " x " << shown.height << " against " << m_designed.width
                                     << " x " << m_designed.height;
    // The bars' sloped edges are some 1.6 % of the loose boxes' pixels.
    constexpr double LooseFraction = 0.98;
    if (!comparison.passes(LooseFraction))
        e2e::writePicture(comparison.diff, folder / "e2e_designer_diff.png");
    EXPECT_EQ(comparison.exactMismatches, 0u) << "pixels outside the loose boxes that differ";
    EXPECT_GE(comparison.looseFraction(), LooseFraction) << "pixels of the loose boxes within 24 of each other";
}
