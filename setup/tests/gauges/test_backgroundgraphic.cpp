// The background image of a gauge, through the needle that owns one: reference 69 followed at
// load (and nothing for a name the setup lacks or another kind of item), the transparent
// colour left out and rebuilt on change, clearing the image deleting the reference, the
// property rows, and the needle's rotated background.
#include "gauges/setup_backgroundgraphic.h"

#include "gauges/setup_gaugeneedle.h"
#include "gauges/setup_gaugepolicies.h"
#include "gauges/test_gaugekindsupport.h"

#include "channels/setup_unifiedchannelmodel.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicmodels.h"
#include "graphics/setup_graphicsource.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using gaugetest::GaugeKindFixture;
using gaugetest::saveForViewing;

constexpr PixelBgr RedPixel{0, 0, 255};
constexpr PixelBgr BluePixel{255, 0, 0};

class BackgroundGraphicTest : public GaugeKindFixture
{
protected:
    void SetUp() override
    {
        installUnifiedChannelModelCompanion();
        installGraphicModelCompanions();
        GaugeKindFixture::SetUp();
    }

    // A 40 x 40 graphic of the setup: the left half red, the right half blue.
    kelm::GuardedPtr<Graphic> graphic(const char* name)
    {
        wxImage image(40, 40);
        image.SetRGB(wxRect(0, 0, 20, 40), 255, 0, 0);
        image.SetRGB(wxRect(20, 0, 20, 40), 0, 0, 255);
        GraphicModel* const graphics = graphicModelOf(*m_setup);
        EXPECT_NE(graphics, nullptr);
        const kelm::GuardedPtr<GraphicSource> source =
            graphics->addTemporaryGraphic(Graphic::temporaryFromBitmap(kelm::String::fromUtf8(name), wxBitmap(image)));
        auto* const file = dynamic_cast<GraphicSourceFile*>(source.get());
        return kelm::GuardedPtr<Graphic>(file == nullptr ? nullptr : file->graphic());
    }

    // A needle out of the way: short, pointing into the lower left, no centre circle.
    std::shared_ptr<NeedleGauge> needle()
    {
        const std::shared_ptr<NeedleGauge> g = added<NeedleGauge>(NeedleGauge::NeedleCode, {{100, 100}, {40, 40}}, true);
        g->setValue(g->length, std::int16_t{2});
        g->setValue(g->drawCentre, false);
        return g;
    }
    PixelBuffer drawnAs(NeedleGauge& g, const std::string& name)
    {
        PixelBuffer buffer = drawn(g, 40, 40);
        saveForViewing(buffer, "background-" + name);
        return buffer;
    }
};

TEST_F(BackgroundGraphicTest, TheReferencedGraphicIsDrawnAndReloaded)
{
    const kelm::GuardedPtr<Graphic> picture = graphic("dial.png");
    ASSERT_NE(picture.get(), nullptr);
    std::shared_ptr<NeedleGauge> g = needle();
    g->background().setGraphic(picture);
    EXPECT_EQ(g->item()->getReference(BackgroundGraphic::GraphicReference).get(), picture->item().get());
    EXPECT_EQ(g->background().graphicName().toUtf8(), "dial.png");
    const PixelBuffer shown = drawnAs(*g, "plain");
    EXPECT_EQ(shown.at(5, 5), RedPixel);
    EXPECT_EQ(shown.at(35, 35), BluePixel);

    g = reloaded<NeedleGauge>();
    EXPECT_EQ(g->background().graphic().get(), picture.get());
    EXPECT_EQ(g->background().graphicName().toUtf8(), "dial.png");
    EXPECT_EQ(drawn(*g, 40, 40).at(5, 5), RedPixel);
}

TEST_F(BackgroundGraphicTest, AReferenceNoGraphicAnswersLoadsNoBackground)
{
    std::shared_ptr<NeedleGauge> g = needle();
    auto* const impl = dynamic_cast<SetupItemImpl*>(g->item().get());
    ASSERT_NE(impl, nullptr);
    impl->setBitmapReference(BackgroundGraphic::GraphicReference, kelm::String(L"gone.png"));
    g = reloaded<NeedleGauge>();
    EXPECT_EQ(g->background().graphic().get(), nullptr);
    EXPECT_TRUE(g->background().graphicName().empty());
    EXPECT_FALSE(g->background().bitmap().IsOk());
    EXPECT_NO_THROW(drawn(*g, 40, 40));

    // A bitmap item whose data does not decode.
    const kelm::RCPtr<SetupItemImpl> broken = m_setup->setupItem()->appendChild(TID_BITMAP);
    broken->setString(VID_FILE_NAME, kelm::String(L"broken.png"));
    const std::uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
    broken->setData(sizeof garbage, garbage);
    impl->setBitmapReference(BackgroundGraphic::GraphicReference, kelm::String(L"broken.png"));
    ASSERT_TRUE(g->item()->getReference(BackgroundGraphic::GraphicReference));
    g = reloaded<NeedleGauge>();
    EXPECT_EQ(g->background().graphic().get(), nullptr);
    EXPECT_TRUE(g->background().graphicName().empty());
    EXPECT_NO_THROW(drawn(*g, 40, 40));

    // A reference to an item of another kind is no background either, nor is the input.
    graphic("input.png");
    impl->setReference(BackgroundGraphic::GraphicReference, VID_IDNUM, *m_pageItem);
    g = reloaded<NeedleGauge>();
    EXPECT_EQ(g->background().graphic().get(), nullptr);
    EXPECT_FALSE(g->background().bitmap().IsOk());
    const PixelBuffer none = drawn(*g, 40, 40);
    EXPECT_EQ(none.at(5, 5), rendertest::Black);
    EXPECT_EQ(none.at(35, 35), rendertest::Black);
}

TEST_F(BackgroundGraphicTest, TheTransparentColourIsLeftOutAndRebuiltOnChange)
{
    const kelm::GuardedPtr<Graphic> picture = graphic("dial.png");
    const std::shared_ptr<NeedleGauge> g = needle();
    g->background().setGraphic(picture);
    g->background().setTransparentColour(GaugeColour{255, 0, 0, 255});
    // Off, the colour is drawn.
    EXPECT_EQ(drawn(*g, 40, 40).at(5, 5), RedPixel);
    g->background().setTransparent(true);
    EXPECT_EQ(g->item()->storedValueTP<std::uint8_t>(VID_TRANSPARENT).value_or(0), 1);
    const PixelBuffer noRed = drawnAs(*g, "transparent-red");
    EXPECT_EQ(noRed.at(5, 5), rendertest::Black);
    EXPECT_EQ(noRed.at(35, 35), BluePixel);

    g->background().setTransparentColour(GaugeColour{0, 0, 255, 255});
    EXPECT_EQ(g->item()->storedValueTP<std::uint32_t>(VID_BK_RGB).value_or(0), 0xFF0000u);
    const PixelBuffer noBlue = drawnAs(*g, "transparent-blue");
    EXPECT_EQ(noBlue.at(5, 5), RedPixel);
    EXPECT_EQ(noBlue.at(35, 35), rendertest::Black);

    // The flag and the colour come back with the page.
    const std::shared_ptr<NeedleGauge> again = reloaded<NeedleGauge>();
    EXPECT_TRUE(again->background().transparent());
    EXPECT_EQ(drawn(*again, 40, 40).at(35, 35), rendertest::Black);
}

TEST_F(BackgroundGraphicTest, ClearingTheImageDeletesTheReferenceInOneStep)
{
    const kelm::GuardedPtr<Graphic> picture = graphic("dial.png");
    const std::shared_ptr<NeedleGauge> g = needle();
    g->background().setGraphic(picture);
    const std::int32_t before = m_history.undoPosition();
    g->background().setGraphic(kelm::GuardedPtr<Graphic>());
    EXPECT_EQ(m_history.undoPosition(), before + 1);
    EXPECT_EQ(lastStep(), "Gauge Property Change");
    EXPECT_FALSE(g->item()->getReference(BackgroundGraphic::GraphicReference));
    EXPECT_TRUE(g->background().graphicName().empty());
    EXPECT_FALSE(g->background().bitmap().IsOk());
    // The same (empty) graphic again changes nothing.
    g->background().setGraphic(kelm::GuardedPtr<Graphic>());
    EXPECT_EQ(m_history.undoPosition(), before + 1);
}

TEST_F(BackgroundGraphicTest, PropertyRowsAndTheGraphicByName)
{
    const kelm::GuardedPtr<Graphic> picture = graphic("dial.png");
    const std::shared_ptr<NeedleGauge> g = needle();
    kelm::FlatPropertyModel& list = g->properties().flatList();
    std::vector<std::string> names;
    for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
        names.push_back(list.rowAt(row)->property->name().toUtf8());
    const auto at = std::find(names.begin(), names.end(), "gauge/backgroundImage");
    ASSERT_NE(at, names.end());
    ASSERT_GE(names.end() - at, 3);
    EXPECT_EQ(*(at + 1), "gauge/transparentColour");
    EXPECT_EQ(*(at + 2), "gauge/transparent");

    GraphicPropertyPolicy policy;
    policy.setup = m_setup.get();
    const std::optional<kelm::GuardedPtr<Graphic>> found = policy.parseText(kelm::String(L"dial.png"));
    ASSERT_TRUE(found.has_value());
    g->background().setGraphic(*found);
    EXPECT_EQ(policy.textOf(g->background().graphic()).toUtf8(), "dial.png");
    // An unknown name is no graphic: the background goes.
    g->background().setGraphic(*policy.parseText(kelm::String(L"nothing.png")));
    EXPECT_FALSE(g->item()->getReference(BackgroundGraphic::GraphicReference));
}

TEST_F(BackgroundGraphicTest, TheNeedleTurnsItsBackgroundAboutItsCentre)
{
    const kelm::GuardedPtr<Graphic> picture = graphic("dial.png");
    const std::shared_ptr<NeedleGauge> g = needle();
    g->background().setGraphic(picture);
    g->setValue(g->rotationDegrees, 90.0);
    // Clockwise by a quarter: the red left half is now on top.
    const PixelBuffer turned = drawnAs(*g, "rotated");
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{35, 5}}) {
        EXPECT_GT(turned.at(x, y).red, 200) << x << ',' << y;
        EXPECT_LT(turned.at(x, y).blue, 50) << x << ',' << y;
    }
    for (const auto& [x, y] : {std::pair{5, 35}, std::pair{35, 35}}) {
        EXPECT_GT(turned.at(x, y).blue, 200) << x << ',' << y;
        EXPECT_LT(turned.at(x, y).red, 50) << x << ',' << y;
    }
    // A rotation that is no number draws no background at all.
    g->setValue(g->rotationDegrees, std::numeric_limits<double>::quiet_NaN());
    EXPECT_NO_THROW(drawn(*g, 40, 40));
    EXPECT_EQ(drawn(*g, 40, 40).at(5, 5), rendertest::Black);
}

} // namespace
