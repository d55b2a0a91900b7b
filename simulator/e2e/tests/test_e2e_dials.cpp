// A page of dials designed in code, exported and run through the host program with the real
// plug-in: a round tacho on one CAN channel, a needle over a background graphic (a PNG file
// made here) on another, and a bitmap gauge over a graphic selector of two graphics switched
// by a third. The copied frame is written for a person to look at and compared with its
// golden, exactly outside the anti-aliased needle, hub and labels; the needles and the chosen
// picture are checked by position as well.
#include "e2e_design.h"
#include "e2e_frame.h"
#include "e2e_run.h"

#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "gauges/setup_backgroundgraphic.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugebitmap.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugeneedle.h"
#include "gauges/setup_gaugeroundtacho.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicmodels.h"
#include "graphics/setup_graphicsource.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "cache/kelm_pngfile.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double Pi = 3.14159265358979323846;

constexpr std::uint32_t CanSpeed = 0x310;
constexpr std::uint32_t CanBoost = 0x311;
constexpr std::uint32_t CanGear = 0x312;

// Colours a 16-bit store keeps exactly, so that the display shows them as given.
constexpr std::uint32_t Rim = 0xFFFFFF;
constexpr std::uint32_t Dial = 0x212021;
constexpr std::uint32_t TachoNeedle = 0xFF0000;
constexpr std::uint32_t Labels = 0xFFFF00;
constexpr std::uint32_t FaceNeedle = 0x00FF00;
constexpr std::uint32_t FaceDark = 0x000000;
constexpr std::uint32_t FaceLight = 0x424142;
constexpr std::uint32_t FirstPicture = 0x0000FF;
constexpr std::uint32_t SecondLeft = 0xFF00FF;
constexpr std::uint32_t SecondRight = 0x00FFFF;

constexpr GaugeRect TachoBox{{20, 40}, {300, 300}};
constexpr GaugePoint FacePlace{360, 40};
constexpr int FaceSide = 200;
constexpr GaugePoint PicturePlace{600, 40};
constexpr int PictureWidth = 160;
constexpr int PictureHeight = 100;

// The tacho from 0 to 240 in steps of 20, labelled every 40; the needle from 0 to 100 over
// 45 to 315 degrees round the face's centre.
constexpr double TachoEnd = 240;
constexpr double TachoStep = 20;
constexpr double NeedleEnd = 100;
constexpr int NeedleStartAngle = 45;
constexpr int NeedleEndAngle = 315;
constexpr int NeedleOffset = 10;
constexpr int NeedleLength = 90;
constexpr int NeedleHalfWidth = 6;

GaugeColour colourOf(std::uint32_t rgb)
{
    return GaugeColour{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                       static_cast<std::uint8_t>(rgb), 0xFF};
}

// The face: rings of 20 pixels round its centre.
std::uint32_t faceColour(int x, int y)
{
    const int dx = x - FaceSide / 2;
    const int dy = y - FaceSide / 2;
    return (dx * dx + dy * dy) / 400 % 2 == 0 ? FaceDark : FaceLight;
}

class EndToEndDials : public e2e::DesignedSetupTest
{
protected:
    // A PNG file of the picture written into the test's folder, added as a graphic.
    kelm::GuardedPtr<Graphic> graphic(SetupModel& setup, const std::string& name, int width, int height,
                                      const std::function<std::uint32_t(int, int)>& colourAt)
    {
        wxImage image(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const std::uint32_t c = colourAt(x, y);
                image.SetRGB(x, y, static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                             static_cast<unsigned char>(c));
            }
        const fs::path path = folder() / name;
        kelm::EnsurePngHandler();
        EXPECT_TRUE(kelm::SavePngImage(image, kelm::String(path.wstring()))) << path;
        GraphicModel* const graphics = graphicModelOf(setup);
        EXPECT_NE(graphics, nullptr);
        if (!graphics)
            return {};
        const kelm::GuardedPtr<GraphicSource> source =
            graphics->addGraphicFromFile(kelm::String(path.wstring()), kelm::String::fromUtf8(name));
        EXPECT_TRUE(source) << name;
        return source ? source->graphicAt(0) : kelm::GuardedPtr<Graphic>();
    }

    static void setInput(SetupModel& setup, Gauge& gauge, const kelm::RCPtr<SetupItem>& channel)
    {
        const kelm::GuardedPtr<SetupChannel> input = setup.channelOf(channel);
        EXPECT_TRUE(input);
        kelm::SetupUndoScope scope(setup, kelm::String(L"Set gauge input"));
        gauge.setInput(kelm::GuardedPtr<Channel>(input));
    }

    std::vector<std::uint8_t> designAndExport()
    {
        SetupModel& setup = newSetup();
        if (testing::Test::HasFailure())
            return {};
        const kelm::RCPtr<SetupItem> speed = receiveChannel(setup, L"Speed", CanSpeed);
        const kelm::RCPtr<SetupItem> boost = receiveChannel(setup, L"Boost", CanBoost);
        const kelm::RCPtr<SetupItem> gear = receiveChannel(setup, L"Gear", CanGear);
        const std::optional<kelm::GaugeFont> font = embeddedFont(setup, 16);
        if (!font)
            return {};

        const kelm::GuardedPtr<Graphic> face = graphic(setup, "face.png", FaceSide, FaceSide, faceColour);
        const kelm::GuardedPtr<Graphic> first =
            graphic(setup, "first.png", PictureWidth, PictureHeight, [](int, int) { return FirstPicture; });
        const kelm::GuardedPtr<Graphic> second = graphic(setup, "second.png", PictureWidth, PictureHeight,
                                                         [](int x, int) { return x < PictureWidth / 2 ? SecondLeft : SecondRight; });
        if (!face || !first || !second)
            return {};

        // The selector: entries 0 and 1 (a new selector's), showing the two graphics, by Gear.
        const kelm::RCPtr<SetupItem> selector(setup.addChannelWithTID(TID_BITMAP_SEL, L"GearPicture").get());
        EXPECT_TRUE(selector);
        if (!selector)
            return {};
        setup.flushNodeEvents();
        const kelm::GuardedPtr<UnifiedChannel> unified = setup.unifiedChannelOfItem(selector);
        EXPECT_TRUE(unified);
        if (unified)
            unified->setSource(1, kelm::GuardedPtr<Channel>(setup.channelOf(gear)));
        GraphicInputModel* const inputs = graphicInputModelOf(setup);
        EXPECT_NE(inputs, nullptr);
        if (!inputs)
            return {};
        const kelm::GuardedPtr<GraphicSource> chosen = inputs->sourceForItem(selector);
        const kelm::GuardedPtr<GraphicSourceInput> input = chosen ? chosen->asInput() : nullptr;
        EXPECT_TRUE(input);
        if (!input)
            return {};
        {
            kelm::SetupUndoScope scope(setup, kelm::String(L"Modify Graphic Selector"));
            input->setGraphicAt(0, first);
            input->setGraphicAt(1, second);
        }
        EXPECT_EQ(input->count(), 2);
        EXPECT_EQ(input->valueAt(1), 1.0);

        kelm::RCPtr<SetupItemImpl> pageItem = setup.page(0);
        EXPECT_TRUE(pageItem);
        if (!pageItem)
            return {};
        ScreenPage page(setup, pageItem);
        GaugeModel gauges(page);
        page.setGaugeModel(&gauges);
        gauges.reload();

        const std::shared_ptr<Gauge> tachoGauge = addGauge(gauges, RoundTachoGauge::TypeCode, TachoBox);
        auto* const tacho = dynamic_cast<RoundTachoGauge*>(tachoGauge.get());
        EXPECT_NE(tacho, nullptr);
        if (tacho)
        {
            setInput(setup, *tacho, speed);
            tacho->setStartValue(0);
            tacho->setEndValue(TachoEnd);
            tacho->setGraticuleSize(TachoStep);
            tacho->setLineColour(colourOf(Rim));
            tacho->setBackgroundColour(colourOf(Dial));
            tacho->setFillColour(colourOf(TachoNeedle));
            tacho->setLabelColour(colourOf(Labels));
            tacho->setLabelFrequency(2);
            tacho->setLabelDivisor(1);
            tacho->setFormatText(L"###");
            tacho->setLabelFont(*font);
            // The dial as the display gets it: its corner and diameter.
            std::uint16_t x = 0, y = 0, diameter = 0;
            EXPECT_TRUE(tacho->item()->getValueTP(VID_POSX, x) && tacho->item()->getValueTP(VID_POSY, y) &&
                        tacho->item()->getValueTP(VID_SIZE, diameter));
            m_tacho = {{x, y}, {diameter, diameter}};
        }

        const std::shared_ptr<Gauge> needleGauge =
            addGauge(gauges, NeedleGauge::NeedleCode, {FacePlace, {FaceSide, FaceSide}});
        auto* const needle = dynamic_cast<NeedleGauge*>(needleGauge.get());
        EXPECT_NE(needle, nullptr);
        if (needle)
        {
            setInput(setup, *needle, boost);
            needle->background().setGraphic(face);
            needle->setValue(needle->startValue, 0.0);
            needle->setValue(needle->endValue, NeedleEnd);
            needle->setValue(needle->centreX, std::int16_t{FaceSide / 2});
            needle->setValue(needle->centreY, std::int16_t{FaceSide / 2});
            needle->setValue(needle->centreOffset, std::int16_t{NeedleOffset});
            needle->setValue(needle->length, std::int16_t{NeedleLength});
            needle->setValue(needle->startAngle, std::uint16_t{NeedleStartAngle});
            needle->setValue(needle->endAngle, std::uint16_t{NeedleEndAngle});
            needle->setValue(needle->baseWidth, std::uint16_t{NeedleHalfWidth});
            needle->setValue(needle->drawCentre, true);
            needle->setLineColour(colourOf(FaceNeedle));
            m_face = needle->rectangle();
        }

        const std::shared_ptr<Gauge> pictureGauge = addGauge(gauges, BitmapGauge::TypeCode, {PicturePlace, {40, 40}});
        auto* const bitmap = dynamic_cast<BitmapGauge*>(pictureGauge.get());
        EXPECT_NE(bitmap, nullptr);
        if (bitmap)
        {
            bitmap->setGraphicSource(chosen);
            m_picture = bitmap->rectangle();
        }
        page.setGaugeModel(nullptr);
        return saveAndExport(setup, "dials.vzve9.vqt");
    }

    GaugeRect m_tacho{};
    GaugeRect m_face{};
    GaugeRect m_picture{};
};

TEST_F(EndToEndDials, TheDialPageRunsAndShowsItsValuesAndTheChosenPicture)
{
    const std::vector<std::uint8_t> binary = designAndExport();
    ASSERT_FALSE(testing::Test::HasFailure());
    ASSERT_GE(binary.size(), 14u);
    // The designer lays the needle and the picture out at their graphics' sizes.
    EXPECT_EQ(m_face.size.width, FaceSide);
    EXPECT_EQ(m_picture.size.width, PictureWidth);
    EXPECT_EQ(m_picture.size.height, PictureHeight);

    e2e::Run run(pipeName("dials"), e2e::HostPath, e2e::PluginPath, hostFolder());
    ASSERT_TRUE(run.start(binary));
    // Speed 130 points the tacho at 140 (steps of 20); Boost 50 the needle straight up; Gear
    // 1 chooses the second picture.
    ASSERT_TRUE(run.send({{0, 8, CanSpeed, {130}}, {0, 8, CanBoost, {50}}, {0, 8, CanGear, {1}}}));
    const std::optional<SharedFrame> chosen = run.frameAfter();
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(run.send({{0, 8, CanGear, {0}}}));
    const std::optional<SharedFrame> back = run.frameAfter();
    ASSERT_TRUE(back);
    ASSERT_TRUE(run.stop());

    const e2e::Picture picture = e2e::pictureOf(*chosen);
    // The loose boxes: the tacho's labels (a box round each place on the circle of 2/5 of the
    // diameter), the face's needle and hub.
    std::vector<e2e::Box> loose;
    const int side = m_tacho.size.width;
    const double cx = m_tacho.position.x + side / 2.0;
    const double cy = m_tacho.position.y + side / 2.0;
    for (int i = 0; i <= 12; i += 2)
    {
        const double t = i * (3 * Pi / 2) / 12 + 7 * Pi / 4;
        loose.push_back({static_cast<int>(cx - std::sin(t) * side * 2 / 5) - 8,
                         static_cast<int>(cy + std::cos(t) * side * 2 / 5) - 16, 48, 32});
    }
    const int px = m_face.position.x + FaceSide / 2;
    const int py = m_face.position.y + FaceSide / 2;
    loose.push_back({px - NeedleHalfWidth - 12, py - NeedleLength - 4, 2 * NeedleHalfWidth + 24, NeedleLength + 24});
    EXPECT_TRUE(e2e::matchesGolden(picture, "e2e_dials.png", loose, 24, 0.99));

    // The tacho's needle along 140 of 240 over 270 degrees from the lower right; not along 120.
    const int tx = m_tacho.position.x + side / 2;
    const int ty = m_tacho.position.y + side / 2;
    const auto along = [&](double value, double r) {
        const double angle = value * (3 * Pi / 2) / TachoEnd + 7 * Pi / 4;
        return picture.at(static_cast<int>(std::trunc(tx - r * std::sin(angle))), static_cast<int>(std::trunc(ty + r * std::cos(angle))));
    };
    for (double r : {30.0, 80.0, 120.0})
        EXPECT_EQ(along(140, r), TachoNeedle) << r;
    EXPECT_EQ(along(120, 80), Dial);
    // The face's needle straight up from its pivot, the face's rings elsewhere.
    for (int r : {20, 40, 60})
        EXPECT_EQ(picture.at(px, py - r), FaceNeedle) << r;
    EXPECT_EQ(picture.at(px, py + 30), faceColour(FaceSide / 2, FaceSide / 2 + 30));
    EXPECT_EQ(picture.at(m_face.position.x + 5, m_face.position.y + 5), faceColour(5, 5));
    // The chosen picture, then the first one once Gear is 0.
    const int left = m_picture.position.x + 10;
    const int right = m_picture.position.x + PictureWidth - 10;
    const int middle = m_picture.position.y + PictureHeight / 2;
    EXPECT_EQ(picture.at(left, middle), SecondLeft);
    EXPECT_EQ(picture.at(right, middle), SecondRight);
    const e2e::Picture later = e2e::pictureOf(*back);
    EXPECT_EQ(later.at(left, middle), FirstPicture);
    EXPECT_EQ(later.at(right, middle), FirstPicture);
}

} // namespace
