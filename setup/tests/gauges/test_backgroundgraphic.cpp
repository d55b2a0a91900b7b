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
#include "support/test_channelcompanionfixture.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using gaugetest::GaugeKindFixture;
using gaugetest::saveForViewing;

// PixelBgr lists blue, green, red, so {0, 0, 255} is red, while wxImage::SetRGB takes red first
// and the same colour is 255, 0, 0 there.
constexpr PixelBgr RedPixel{0, 0, 255};
constexpr PixelBgr BluePixel{255, 0, 0};

// Shared base for the tests below: it supplies a picture whose two halves tell left from right,
// and a needle drawn so small that it stays clear of the sampled pixels.
class BackgroundGraphicTest : public GaugeKindFixture
{
protected:
    // The setup's graphic models come with the companions; the channel companion scope puts
    // the process-wide factories back after the test.
    void SetUp() override
    {
        // This goes before the base SetUp so that the setup made there gets its graphic models;
        // without them graphicModelOf() has nothing to give graphic().
        installGraphicModelCompanions();
        GaugeKindFixture::SetUp();
    }
    void TearDown() override
    {
        // m_setup is inherited, so left alone it would be destroyed after m_companions, a member
        // of this class. Resetting it here ends the setup while the companions still stand.
        GaugeKindFixture::TearDown();
        // While the companions are still the ones the setup was made with.
        m_setup.reset();
    }

    // A 40 x 40 graphic of the setup: the left half red, the right half blue.
    kelm::GuardedPtr<Graphic> graphic(const char* name)
    {
        // The two rectangles cover columns 0 to 19 and 20 to 39, so all pixels are set and none
        // keeps the black that the tests read as "nothing drawn".
        wxImage image(40, 40);
        image.SetRGB(wxRect(0, 0, 20, 40), 255, 0, 0);
        image.SetRGB(wxRect(20, 0, 20, 40), 0, 0, 255);
        GraphicModel* const graphics = graphicModelOf(*m_setup);
        EXPECT_NE(graphics, nullptr);
        const kelm::GuardedPtr<GraphicSource> source =
            graphics->addTemporaryGraphic(Graphic::temporaryFromBitmap(kelm::String::fromUtf8(name), wxBitmap(image)));
        // The model hands back a general source, and the graphic hangs on the file kind of source.
        // Any other kind, or no source, gives an empty pointer instead of a bad dereference.
        auto* const file = dynamic_cast<GraphicSourceFile*>(source.get());
        return kelm::GuardedPtr<Graphic>(file == nullptr ? nullptr : file->graphic());
    }

    // A needle out of the way: short, pointing into the lower left, no centre circle.
    std::shared_ptr<NeedleGauge> needle()
    {
        // The gauge has the size of the picture, 40 x 40, so a buffer pixel of an unturned
        // background is the image pixel at the same place.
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

    // Lives as long as the fixture object, which gtest destroys after TearDown, so the factories
    // go back once the setup is gone.
    ScopedChannelCompanion m_companions;
};

TEST_F(BackgroundGraphicTest, TheReferencedGraphicIsDrawnAndReloaded)
{
    const kelm::GuardedPtr<Graphic> picture = graphic("dial.png");
    ASSERT_NE(picture.get(), nullptr);
    std::shared_ptr<NeedleGauge> g = needle();
    g->background().setGraphic(picture);
    // The comparison is by item identity: the reference has to lead to the picture's own item, not
    // merely to one with an equal name.
    EXPECT_EQ(g->item()->getReference(BackgroundGraphic::GraphicReference).get(), picture->item().get());
    EXPECT_EQ(g->background().graphicName().toUtf8(), "dial.png");
    const PixelBuffer shown = drawnAs(*g, "plain");
    // Column 5 is in the red half (below 20) and column 35 in the blue one, so the two samples
    // also show that the image is not mirrored.
    EXPECT_EQ(shown.at(5, 5), RedPixel);
    EXPECT_EQ(shown.at(35, 35), BluePixel);

    // From here g is a new gauge made from the stored item, so what it shows has come through load
    // and not through setGraphic. It must find the same Graphic object again, not a copy.
    g = reloaded<NeedleGauge>();
    EXPECT_EQ(g->background().graphic().get(), picture.get());
    EXPECT_EQ(g->background().graphicName().toUtf8(), "dial.png");
    EXPECT_EQ(drawn(*g, 40, 40).at(5, 5), RedPixel);
}

TEST_F(BackgroundGraphicTest, AReferenceNoGraphicAnswersLoadsNoBackground)
{
    std::shared_ptr<NeedleGauge> g = needle();
    // The reference is written on the item itself, past the background's setter, because the
    // setter takes a Graphic and can't express a name that has none. The pointer is used again
    // after the reloads below, which make a new gauge over the same item.
    auto* const impl = dynamic_cast<SetupItemImpl*>(g->item().get());
    ASSERT_NE(impl, nullptr);
    impl->setBitmapReference(BackgroundGraphic::GraphicReference, kelm::String(L"gone.png"));
    g = reloaded<NeedleGauge>();
    EXPECT_EQ(g->background().graphic().get(), nullptr);
    EXPECT_TRUE(g->background().graphicName().empty());
    // With no graphic there is no bitmap to draw from, so draw has to cope with one that is not
    // Ok.
    EXPECT_FALSE(g->background().bitmap().IsOk());
    EXPECT_NO_THROW(drawn(*g, 40, 40));

    // A bitmap item whose data does not decode.
    const kelm::RCPtr<SetupItemImpl> broken = m_setup->setupItem()->appendChild(TID_BITMAP);
    // The file name is what the reference below looks the item up by, so it has to match
    // "broken.png" there.
    broken->setString(VID_FILE_NAME, kelm::String(L"broken.png"));
    const std::uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
    broken->setData(sizeof garbage, garbage);
    impl->setBitmapReference(BackgroundGraphic::GraphicReference, kelm::String(L"broken.png"));
    // This makes sure the reference does resolve to an item. Otherwise the case would only repeat
    // the unknown name above and would not reach the undecodable data.
    ASSERT_TRUE(g->item()->getReference(BackgroundGraphic::GraphicReference));
    g = reloaded<NeedleGauge>();
    EXPECT_EQ(g->background().graphic().get(), nullptr);
    EXPECT_TRUE(g->background().graphicName().empty());
    EXPECT_NO_THROW(drawn(*g, 40, 40));

    // A reference to an item of another kind is no background either, nor is the input.
    graphic("input.png");
    // The page item exists and the reference can find it, but it holds no bitmap, so the kind of
    // the item is what has to turn it away.
    impl->setReference(BackgroundGraphic::GraphicReference, VID_IDNUM, *m_pageItem);
    g = reloaded<NeedleGauge>();
    EXPECT_EQ(g->background().graphic().get(), nullptr);
    EXPECT_FALSE(g->background().bitmap().IsOk());
    const PixelBuffer none = drawn(*g, 40, 40);
    // Black in both halves means the buffer was left as it started; the picture itself contains no
    // black.
    EXPECT_EQ(none.at(5, 5), rendertest::Black);
    EXPECT_EQ(none.at(35, 35), rendertest::Black);
}

TEST_F(BackgroundGraphicTest, TheTransparentColourIsLeftOutAndRebuiltOnChange)
{
    const kelm::GuardedPtr<Graphic> picture = graphic("dial.png");
    const std::shared_ptr<NeedleGauge> g = needle();
    g->background().setGraphic(picture);
    // The colour is set while the flag is still off, to show that the colour alone leaves nothing
    // out.
    g->background().setTransparentColour(GaugeColour{255, 0, 0, 255});
    // Off, the colour is drawn.
    EXPECT_EQ(drawn(*g, 40, 40).at(5, 5), RedPixel);
    g->background().setTransparent(true);
    // A missing value reads as 0 here, so the check fails for a flag that was not stored as well
    // as for one stored as off.
    EXPECT_EQ(g->item()->storedValueTP<std::uint8_t>(VID_TRANSPARENT).value_or(0), 1);
    // No events are flushed before this drawing, so the setter itself has to have rebuilt the
    // bitmap.
    const PixelBuffer noRed = drawnAs(*g, "transparent-red");
    EXPECT_EQ(noRed.at(5, 5), rendertest::Black);
    EXPECT_EQ(noRed.at(35, 35), BluePixel);

    g->background().setTransparentColour(GaugeColour{0, 0, 255, 255});
    // The stored number keeps red in the lowest byte and blue in the third: blue 255 gives
    // 0xFF0000, where red 255 would give 0x0000FF.
    EXPECT_EQ(g->item()->storedValueTP<std::uint32_t>(VID_BK_RGB).value_or(0), 0xFF0000u);
    const PixelBuffer noBlue = drawnAs(*g, "transparent-blue");
    // Red is back although the previous bitmap had lost it, so a rebuild has to start from the
    // graphic and not from the bitmap that was already cut.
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
    // Read after the image was set, so the difference below counts the clearing alone.
    const std::int32_t before = m_history.undoPosition();
    g->background().setGraphic(kelm::GuardedPtr<Graphic>());
    EXPECT_EQ(m_history.undoPosition(), before + 1);
    EXPECT_EQ(lastStep(), "Gauge Property Change");
    // The reference is gone from the item altogether, rather than left in place with an empty
    // name.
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
    // Collects the rows in display order, because the test is about which rows follow one another
    // and not just about their presence.
    for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
        names.push_back(list.rowAt(row)->property->name().toUtf8());
    const auto at = std::find(names.begin(), names.end(), "gauge/backgroundImage");
    ASSERT_NE(at, names.end());
    // The image row and the two after it must exist before at + 1 and at + 2 are read. Both checks
    // are ASSERTs, so the test stops here rather than reading past the end.
    ASSERT_GE(names.end() - at, 3);
    EXPECT_EQ(*(at + 1), "gauge/transparentColour");
    EXPECT_EQ(*(at + 2), "gauge/transparent");

    GraphicPropertyPolicy policy;
    // The policy turns text into a graphic by looking the name up in this setup, so it has to be
    // given before parseText is called.
    policy.setup = m_setup.get();
    // There are two levels of "nothing": the optional says whether the text could be taken at all,
    // and the pointer inside it may still be empty for a name without a graphic.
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
    // Turned about (20, 20), image pixel (5, 35) lands on (5, 5) and (5, 5) lands on (35, 5). Both
    // come from the red half, so the whole top is red; the blue half goes to the bottom in the
    // same way.
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{35, 5}}) {
        // Bounds are used instead of an exact colour, because turning an image may blend
        // neighbouring pixels.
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
    // Black here rules out a fallback to the unturned image, which would show red at this place.
    EXPECT_EQ(drawn(*g, 40, 40).at(5, 5), rendertest::Black);
}

} // namespace

namespace {

// The background as the property view, the undo history and the storage events drive it.
class BackgroundEditTest : public BackgroundGraphicTest
{
protected:
    // A 40 x 40 graphic of one colour.
    kelm::GuardedPtr<Graphic> plain(const char* name, unsigned char r, unsigned char g, unsigned char b)
    {
        wxImage image(40, 40);
        image.SetRGB(wxRect(0, 0, 40, 40), r, g, b);
        // The model is reached through the setup, so the graphic belongs to the setup that the
        // gauge under test looks names up in.
        GraphicModel* const graphics = graphicModelOf(*m_setup);
        const kelm::GuardedPtr<GraphicSource> source =
            graphics->addTemporaryGraphic(Graphic::temporaryFromBitmap(kelm::String::fromUtf8(name), wxBitmap(image)));
        auto* const file = dynamic_cast<GraphicSourceFile*>(source.get());
        return kelm::GuardedPtr<Graphic>(file == nullptr ? nullptr : file->graphic());
    }
    // Finds a property row by its name. The result shares ownership of the property, so a test can
    // keep it while the gauge changes.
    static kelm::RCPtr<kelm::Property> row(NeedleGauge& g, const char* name)
    {
        kelm::FlatPropertyModel& list = g.properties().flatList();
        for (int i = 0; i < list.rowCount(kelm::ModelIndex()); ++i) {
            if (list.rowAt(i)->property->name().toUtf8() == name)
                return list.rowAt(i)->property;
        }
        // No row of that name gives an empty pointer, which the caller has to check before use.
        return {};
    }
};

TEST_F(BackgroundEditTest, TheImagePropertyTakesAGraphicByName)
{
    const kelm::GuardedPtr<Graphic> picture = graphic("dial.png");
    std::shared_ptr<NeedleGauge> g = needle();
    // The same property object serves for the whole test, so its text has to follow the gauge
    // after each change rather than keep what it held when fetched.
    const kelm::RCPtr<kelm::Property> image = row(*g, "gauge/backgroundImage");
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->valueText().empty());

    // Taken after the fixture's own edits, so the counts below are those of the two text changes.
    const std::int32_t steps = m_history.undoPosition();
    image->setValueText(kelm::String(L"dial.png"));
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    // Setting text has to end in the same stored reference as setGraphic with the picture itself.
    EXPECT_EQ(g->item()->getReference(BackgroundGraphic::GraphicReference).get(), picture->item().get());
    EXPECT_EQ(g->background().graphicName().toUtf8(), "dial.png");
    EXPECT_EQ(image->valueText().toUtf8(), "dial.png");
    EXPECT_EQ(drawn(*g, 40, 40).at(5, 5), RedPixel);

    // An unknown name is none: the reference goes in one more step.
    image->setValueText(kelm::String(L"nothing.png"));
    // The count runs from the same start: one step for the image, a second for its removal.
    EXPECT_EQ(m_history.undoPosition(), steps + 2);
    EXPECT_FALSE(g->item()->getReference(BackgroundGraphic::GraphicReference));
    EXPECT_TRUE(image->valueText().empty());
    EXPECT_EQ(drawn(*g, 40, 40).at(5, 5), rendertest::Black);
}

TEST_F(BackgroundEditTest, AnotherImageOrAnUndoRebuildsTheBitmap)
{
    const kelm::GuardedPtr<Graphic> red = plain("red.png", 255, 0, 0);
    const kelm::GuardedPtr<Graphic> blue = plain("blue.png", 0, 0, 255);
    const std::shared_ptr<NeedleGauge> g = needle();
    g->background().setGraphic(red);
    // Delivers the pending storage events of the change just made. The drawing after it shows that
    // the gauge still has the right image once it has heard of its own edit.
    m_setup->flushNodeEvents();
    EXPECT_EQ(drawn(*g, 40, 40).at(30, 30), RedPixel);
    g->background().setGraphic(blue);
    m_setup->flushNodeEvents();
    EXPECT_EQ(g->background().graphicName().toUtf8(), "blue.png");
    EXPECT_EQ(drawn(*g, 40, 40).at(30, 30), BluePixel);

    // Cleared, then the clearing undone: the live gauge follows its item back.
    g->background().setGraphic(kelm::GuardedPtr<Graphic>());
    m_setup->flushNodeEvents();
    // The old bitmap must go with the reference; a stale one would still show blue here.
    EXPECT_EQ(drawn(*g, 40, 40).at(30, 30), rendertest::Black);
    // The history now holds three steps: red, blue, cleared. This takes back the clearing and the
    // next undo takes back blue, so the images return in reverse order.
    m_history.undo();
    // The undo works on the stored item, and the gauge learns of it through these events, so they
    // are flushed before its name and drawing are checked.
    m_setup->flushNodeEvents();
    EXPECT_EQ(g->item()->getReference(BackgroundGraphic::GraphicReference).get(), blue->item().get());
    EXPECT_EQ(g->background().graphicName().toUtf8(), "blue.png");
    EXPECT_EQ(drawn(*g, 40, 40).at(30, 30), BluePixel);
    m_history.undo();
    m_setup->flushNodeEvents();
    EXPECT_EQ(g->background().graphicName().toUtf8(), "red.png");
    EXPECT_EQ(drawn(*g, 40, 40).at(30, 30), RedPixel);
    // Two redos pass through blue and end at cleared. The events of both are delivered together,
    // and only the final state may be left in the gauge.
    m_history.redo();
    m_history.redo();
    m_setup->flushNodeEvents();
    EXPECT_FALSE(g->item()->getReference(BackgroundGraphic::GraphicReference));
    EXPECT_EQ(drawn(*g, 40, 40).at(30, 30), rendertest::Black);
}

TEST_F(BackgroundEditTest, TransparencyFollowsUndoAndEachSetIsOneStep)
{
    const kelm::GuardedPtr<Graphic> picture = graphic("dial.png");
    const std::shared_ptr<NeedleGauge> g = needle();
    g->background().setGraphic(picture);
    g->background().setTransparentColour(GaugeColour{255, 0, 0, 255});
    // Read after the colour was set, so that the flag is the one change counted.
    const std::int32_t steps = m_history.undoPosition();
    g->background().setTransparent(true);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Gauge Property Change");
    EXPECT_EQ(drawn(*g, 40, 40).at(5, 5), rendertest::Black);
    // The same flag again is no step.
    g->background().setTransparent(true);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);

    // The undo restores the flag, and the bitmap has to be rebuilt with it: red shows again,
    // though no setter was called on the gauge.
    m_history.undo();
    m_setup->flushNodeEvents();
    EXPECT_FALSE(g->background().transparent());
    EXPECT_EQ(drawn(*g, 40, 40).at(5, 5), RedPixel);
    m_history.redo();
    m_setup->flushNodeEvents();
    EXPECT_TRUE(g->background().transparent());
    EXPECT_EQ(drawn(*g, 40, 40).at(5, 5), rendertest::Black);

    // A black transparent colour leaves black out and nothing else.
    const kelm::GuardedPtr<Graphic> dark = plain("dark.png", 0, 0, 0);
    // The flag is still on after the redo, so the new image is cut as soon as its colour is set.
    g->background().setGraphic(dark);
    g->background().setTransparentColour(GaugeColour{0, 0, 0, 255});
    // A drawing can't decide this case, since a black image and an empty buffer look alike. The
    // bitmap is examined directly instead.
    const wxImage shown = g->background().bitmap().ConvertToImage();
    ASSERT_TRUE(shown.IsOk());
    // Transparency may come back as an alpha channel or as a mask, and either counts. Each is
    // asked for first, because GetAlpha and IsTransparent rely on the matching data being there.
    EXPECT_TRUE((shown.HasAlpha() && shown.GetAlpha(5, 5) == 0) || (shown.HasMask() && shown.IsTransparent(5, 5)));
}

TEST_F(BackgroundEditTest, TheInputIsNeverTheBackground)
{
    // A graphic selector channel as the needle's input 1, which a gauge that shows graphics
    // by input would draw; the background reads reference 69 alone.
    const kelm::GuardedPtr<Graphic> picture = graphic("dial.png");
    kelm::RCPtr<SetupItemImpl> channel;
    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"Fixture"));
        channel = m_setup->addChannel(10, kelm::String(L"Sel"));
    }
    ASSERT_TRUE(channel);
    GraphicInputModel* const inputs = graphicInputModelOf(*m_setup);
    ASSERT_NE(inputs, nullptr);
    // Looks the channel up by the name it was added with, so the row doesn't depend on what else
    // the model lists.
    const kelm::ModelIndex at = inputs->indexOfName(kelm::String(L"Sel"));
    ASSERT_TRUE(at.isValid());
    GraphicSourceInput* const input = inputs->sourceAt(at.row()).get()->asInput().get();
    ASSERT_NE(input, nullptr);
    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"Fixture"));
        // The entry count comes first, since index 0 exists only once there is one entry.
        input->setEntryCount(1);
        input->setGraphicAt(0, picture);
    }
    std::shared_ptr<NeedleGauge> g = needle();
    auto* const impl = dynamic_cast<SetupItemImpl*>(g->item().get());
    ASSERT_NE(impl, nullptr);
    // Set on the item, as a stored page would hold it; the reload below then meets an input
    // reference and no background reference.
    impl->setReference(NeedleGauge::InputReference, VID_NAME, *channel);
    ASSERT_TRUE(g->item()->getReference(NeedleGauge::InputReference));
    g = reloaded<NeedleGauge>();
    EXPECT_EQ(g->background().graphic().get(), nullptr);
    EXPECT_FALSE(g->background().bitmap().IsOk());
    // The entry's graphic is red at this place, so black proves that it was not taken from the
    // input.
    EXPECT_EQ(drawn(*g, 40, 40).at(5, 5), rendertest::Black);
}

TEST_F(BackgroundEditTest, TheBackgroundLandsAtTheGaugeOriginTurnedOrNot)
{
    const kelm::GuardedPtr<Graphic> picture = graphic("dial.png");
    const std::shared_ptr<NeedleGauge> g = needle();
    g->background().setGraphic(picture);
    // Unturned, (5, 5) is red as part of the left half and (35, 35) blue as part of the right.
    // Turned, they are so as part of the top and the bottom, so the same checks serve both angles.
    for (const double turn : {0.0, 90.0}) {
        g->setValue(g->rotationDegrees, turn);
        // With its origin at (20, 10) the 40 x 40 gauge covers columns 20 to 59 and rows 10 to 49.
        // Buffer (25, 15) is therefore gauge pixel (5, 5), and (55, 45) is (35, 35).
        const PixelBuffer b = drawn(*g, 80, 60, {20, 10});
        saveForViewing(b, "background-origin-" + std::to_string(int(turn)));
        // This point and the next lie outside that area, one before it and one beyond it, so an
        // image drawn at the buffer's corner or spilling over would show.
        EXPECT_EQ(b.at(5, 5), rendertest::Black) << turn;
        EXPECT_EQ(b.at(70, 55), rendertest::Black) << turn;
        // Red stays top left; blue is bottom right.
        EXPECT_GT(b.at(25, 15).red, 200) << turn;
        EXPECT_GT(b.at(55, 45).blue, 200) << turn;
    }
}

TEST_F(BackgroundEditTest, ATurnedBackgroundKeepsItsTransparentColourOut)
{
    const kelm::GuardedPtr<Graphic> picture = graphic("dial.png");
    const std::shared_ptr<NeedleGauge> g = needle();
    g->background().setGraphic(picture);
    g->background().setTransparentColour(GaugeColour{255, 0, 0, 255});
    g->background().setTransparent(true);
    g->setValue(g->rotationDegrees, 90.0);
    const PixelBuffer b = drawnAs(*g, "rotated-transparent");
    // The red half, turned to the top, is left out; the blue half at the bottom is drawn.
    EXPECT_LT(b.at(5, 5).red, 30);
    // A small remainder of red is allowed for blending, but a half drawn in full would be far
    // above it.
    EXPECT_LT(b.at(35, 5).red, 30);
    EXPECT_GT(b.at(5, 35).blue, 200);
    EXPECT_GT(b.at(35, 35).blue, 200);
}

} // namespace

namespace {

// A kind of fixed size over a background, for the owners whose size does not follow the image;
// its layout can also rebuild the bitmap on its way, as an owner may. It borrows a code of the
// factory (the animation's) while a test runs.
class FixedBackdropGauge : public Gauge
{
public:
    // The code has to be the one registered by BackgroundSizeTest's kind scope; otherwise a reload
    // would build a different class from the stored item.
    static constexpr std::uint16_t Code = 35;

    // The background gets the gauge it belongs to, which is possible here because the Gauge base
    // is complete before the member is made.
    FixedBackdropGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t code)
        : Gauge(model, item, code), backdrop(*this, GaugeColour{0, 0, 0, 0xFF})
    {
        setResizable(false);
    }

    kelm::String classId() const override { return kelm::String(L"gaugeClass/Needle"); }
    kelm::String icon(const kelm::String& suffix) const override
    {
        return kelm::String(L"gauge-needle") + suffix + kelm::String(L".png");
    }
    kelm::String svgIcon() const override { return kelm::String(L"gauge-needle.svg"); }
    void initDefaults(const GaugeRect& rectangle) override { setRectangle(rectangle); }
    GaugeSize defaultSize() const override { return {40, 40}; }
    void draw(GaugeRenderer& renderer) override { backdrop.draw(renderer); }
    kelm::String description() const override { return {}; }
    // Position and size are both in place before either is applied, so applying one does not work
    // with an old value of the other.
    void add(const GaugeRect& rectangle) override
    {
        addBase();
        setPosition(rectangle.position);
        setSizeQuietly(rectangle.size.width, rectangle.size.height);
        applyPosition();
        applySize();
    }
    // The base values are read first, because loading the background lays the gauge out and that
    // layout works with them.
    void load() override
    {
        loadBase();
        backdrop.load();
    }
    // Counts how deeply layouts are nested. With rebuildInLayout set, the rebuild may call back
    // into this method, and the recursion ends only because the background refuses to start a
    // layout within its own.
    void updateLayout() override
    {
        ++depth;
        deepest = std::max(deepest, depth);
        backdrop.fitGaugeToImage();
        if (rebuildInLayout)
            backdrop.rebuildBitmap();
        // While loading, or without an item, nothing is written, so a layout on the way in does
        // not store a half-read size.
        if (!isLoading() && item())
            saveSizeIfChanged();
        --depth;
    }

    BackgroundGraphic backdrop;
    // Off by default; a test switches it on after the gauge exists, so adding the gauge runs with
    // plain layouts.
    bool rebuildInLayout = false;
    // Layouts running now, and the most that ever ran inside one another.
    int depth = 0;
    int deepest = 0;
};

// The owner's size following its background image.
class BackgroundSizeTest : public BackgroundEditTest
{
protected:
    // A 64 x 48 graphic of one colour.
    kelm::GuardedPtr<Graphic> wide(const char* name)
    {
        GraphicModel* const graphics = graphicModelOf(*m_setup);
        EXPECT_NE(graphics, nullptr);
        // Both sides differ from the gauge's 40 x 40 and from each other, so a size that was not
        // taken over, or was taken with its sides swapped, is noticed.
        wxImage image(64, 48);
        image.SetRGB(wxRect(0, 0, 64, 48), 0, 200, 0);
        const kelm::GuardedPtr<GraphicSource> source =
            graphics->addTemporaryGraphic(Graphic::temporaryFromBitmap(kelm::String::fromUtf8(name), wxBitmap(image)));
        auto* const file = dynamic_cast<GraphicSourceFile*>(source.get());
        return kelm::GuardedPtr<Graphic>(file == nullptr ? nullptr : file->graphic());
    }
    // Reads the size from the item rather than from the gauge, so tests can see whether a change
    // was also stored. A missing value gives -1, which matches no expected size.
    static GaugeSize stored(const Gauge& g)
    {
        return {g.item()->storedValueTP<std::int16_t>(VID_SIZEX).value_or(-1),
                g.item()->storedValueTP<std::int16_t>(VID_SIZEY).value_or(-1)};
    }
    std::shared_ptr<FixedBackdropGauge> fixed()
    {
        return added<FixedBackdropGauge>(FixedBackdropGauge::Code, {{100, 100}, {40, 40}});
    }

    // Registers the builder for as long as the fixture lives, so gauges made by a reload in the
    // middle of a test are of this class too.
    gaugetest::KindScope m_fixedKind{FixedBackdropGauge::Code,
                                     [](GaugeModel* model, const kelm::RCPtr<SetupItem>& item,
                                        std::uint16_t code) -> std::shared_ptr<Gauge> {
                                         return std::make_shared<FixedBackdropGauge>(model, item, code);
                                     }};
};

TEST_F(BackgroundSizeTest, TheNeedleTakesTheImageSizeWhenSetLoadedUndoneAndRedone)
{
    const kelm::GuardedPtr<Graphic> picture = wide("wide.png");
    ASSERT_NE(picture.get(), nullptr);
    std::shared_ptr<NeedleGauge> g = needle();
    ASSERT_EQ(g->size(), (GaugeSize{40, 40}));
    // Auto-size ties the needle's centre to the gauge size, which the reload below uses to check
    // that the centre was worked out from the new size.
    g->setValue(g->autoSize, true);

    // The reference and the size in one step.
    const std::int32_t steps = m_history.undoPosition();
    g->background().setGraphic(picture);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(g->size(), (GaugeSize{64, 48}));
    EXPECT_EQ(stored(*g), (GaugeSize{64, 48}));
    // The gauge now hears of its own edit; handling those events must not change the size a second
    // time.
    m_setup->flushNodeEvents();
    EXPECT_EQ(g->size(), (GaugeSize{64, 48}));

    // Reopened: the size and the auto-sized centre of that size.
    g = reloaded<NeedleGauge>();
    EXPECT_EQ(g->size(), (GaugeSize{64, 48}));
    // Half of 64 x 48 is 32 and 24. With the old size both would be 20.
    EXPECT_EQ(g->centreX.value, 32);
    EXPECT_EQ(g->centreY.value, 24);

    // One undo takes back both the reference and the size, as they were stored in one step. It
    // acts on the reloaded gauge, so the history has to outlast the reload.
    m_history.undo();
    m_setup->flushNodeEvents();
    EXPECT_FALSE(g->item()->getReference(BackgroundGraphic::GraphicReference));
    EXPECT_EQ(g->size(), (GaugeSize{40, 40}));
    EXPECT_EQ(stored(*g), (GaugeSize{40, 40}));
    m_history.redo();
    m_setup->flushNodeEvents();
    EXPECT_EQ(g->background().graphic().get(), picture.get());
    EXPECT_EQ(g->size(), (GaugeSize{64, 48}));
    EXPECT_EQ(stored(*g), (GaugeSize{64, 48}));
}

TEST_F(BackgroundSizeTest, AnItemOfAnotherSizeIsBroughtInLineWithoutAStep)
{
    const kelm::GuardedPtr<Graphic> picture = wide("wide.png");
    std::shared_ptr<NeedleGauge> g = needle();
    auto* const impl = dynamic_cast<SetupItemImpl*>(g->item().get());
    ASSERT_NE(impl, nullptr);
    // As an older file holds it: the reference, and the size of the image before it changed.
    impl->setBitmapReference(BackgroundGraphic::GraphicReference, kelm::String(L"wide.png"));
    // Written straight to the item, so no gauge is asked to fit the image and the stored size
    // really disagrees with it.
    impl->insertValueT(VID_SIZEX, std::int16_t{40});
    impl->insertValueT(VID_SIZEY, std::int16_t{40});
    ASSERT_EQ(stored(*g), (GaugeSize{40, 40}));
    // Read after the item was prepared, so any step found later can only come from the reload.
    const std::int32_t steps = m_history.undoPosition();
    g = reloaded<NeedleGauge>();
    EXPECT_EQ(g->background().graphic().get(), picture.get());
    EXPECT_EQ(g->size(), (GaugeSize{64, 48}));
    EXPECT_EQ(stored(*g), (GaugeSize{64, 48}));
    // The stored size was corrected on load, yet opening a page is no edit of the user's: there
    // must be nothing new to undo.
    EXPECT_EQ(m_history.undoPosition(), steps);
}

TEST_F(BackgroundSizeTest, NoLiveImageLeavesTheSizeAlone)
{
    const kelm::GuardedPtr<Graphic> picture = wide("wide.png");
    // A bitmap item whose data does not decode.
    const kelm::RCPtr<SetupItemImpl> broken = m_setup->setupItem()->appendChild(TID_BITMAP);
    broken->setString(VID_FILE_NAME, kelm::String(L"broken.png"));
    const std::uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
    broken->setData(sizeof garbage, garbage);

    struct Case
    {
        const char* what;
        const wchar_t* reference; // by name; null for none
    } const cases[] = {{"no reference", nullptr}, {"a name no graphic has", L"gone.png"}, {"undecodable", L"broken.png"}};
    std::shared_ptr<NeedleGauge> g = needle();
    auto* const impl = dynamic_cast<SetupItemImpl*>(g->item().get());
    ASSERT_NE(impl, nullptr);
    for (const Case& c : cases) {
        // Each case replaces what the previous one left on the same item, so the cases don't build
        // on one another.
        if (c.reference != nullptr)
            impl->setBitmapReference(BackgroundGraphic::GraphicReference, kelm::String(c.reference));
        else
            impl->removeReference(BackgroundGraphic::GraphicReference);
        g = reloaded<NeedleGauge>();
        EXPECT_EQ(g->background().graphic().get(), nullptr) << c.what;
        EXPECT_EQ(g->size(), (GaugeSize{40, 40})) << c.what;
        EXPECT_EQ(stored(*g), (GaugeSize{40, 40})) << c.what;
        // Rebuilding without a graphic lays the gauge out, which keeps its size.
        g->background().rebuildBitmap();
        // False says that the gauge was not resized, since there is no image to take a size from.
        EXPECT_FALSE(g->background().fitGaugeToImage()) << c.what;
        EXPECT_EQ(g->size(), (GaugeSize{40, 40})) << c.what;
        EXPECT_EQ(stored(*g), (GaugeSize{40, 40})) << c.what;
    }

    // Cleared, the gauge keeps the size the image gave it; undoing the clearing too.
    g = needle();
    // The image brings the gauge to 64 x 48. Clearing it afterwards does not go back to 40 x 40,
    // because the earlier size is not remembered by the background.
    g->background().setGraphic(picture);
    g->background().setGraphic(kelm::GuardedPtr<Graphic>());
    EXPECT_EQ(g->size(), (GaugeSize{64, 48}));
    EXPECT_EQ(stored(*g), (GaugeSize{64, 48}));
    m_history.undo();
    m_setup->flushNodeEvents();
    EXPECT_EQ(g->background().graphic().get(), picture.get());
    EXPECT_EQ(g->size(), (GaugeSize{64, 48}));
}

TEST_F(BackgroundSizeTest, AGaugeWhoseSizeDoesNotFollowItsImageKeepsIt)
{
    const kelm::GuardedPtr<Graphic> picture = wide("wide.png");
    std::shared_ptr<FixedBackdropGauge> g = fixed();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->size(), (GaugeSize{40, 40}));
    g->backdrop.setGraphic(picture);
    EXPECT_EQ(g->backdrop.graphic().get(), picture.get());
    // Here an image is live, unlike in the test above, so the false comes from the owner keeping
    // its own size.
    EXPECT_FALSE(g->backdrop.fitGaugeToImage());
    EXPECT_EQ(g->size(), (GaugeSize{40, 40}));
    EXPECT_EQ(stored(*g), (GaugeSize{40, 40}));
    g = reloaded<FixedBackdropGauge>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->backdrop.graphic().get(), picture.get());
    EXPECT_EQ(g->size(), (GaugeSize{40, 40}));
}

TEST_F(BackgroundSizeTest, ALayoutThatRebuildsTheBitmapRunsOnce)
{
    const kelm::GuardedPtr<Graphic> picture = wide("wide.png");
    const std::shared_ptr<FixedBackdropGauge> g = fixed();
    ASSERT_NE(g, nullptr);
    g->rebuildInLayout = true;
    int step = 0;
    // The changes run one after another on the same gauge, so the later ones work with the image
    // the first one set. They capture by reference, which holds because they are called within
    // this loop.
    for (const auto& change : std::initializer_list<std::function<void()>>{
             [&] { g->backdrop.setGraphic(picture); }, [&] { g->backdrop.rebuildBitmap(); },
             [&] { g->backdrop.setTransparent(true); }, [&] { g->backdrop.load(); }}) {
        // Only the maximum is reset. The running depth is left alone, so that the check for 0
        // shows each layout was also left again.
        g->deepest = 0;
        change();
        // Laid out, and it ends: a rebuild starts no layout from inside the layout it started,
        // so a layout entered elsewhere (a reload) sees at most one more inside it.
        EXPECT_GE(g->deepest, 1) << step;
        EXPECT_LE(g->deepest, 2) << step;
        EXPECT_EQ(g->depth, 0) << step;
        ++step;
    }
    // The guard against nested layouts must not cost the result: after all four changes there is
    // still a usable bitmap.
    EXPECT_TRUE(g->backdrop.bitmap().IsOk());
}

} // namespace
