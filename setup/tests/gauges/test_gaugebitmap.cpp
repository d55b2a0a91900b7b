// The image gauge: its size following the chosen graphic in the same step, the setup check's
// missing and oversized graphics, the placeholder, and the graphic property's look-up by name.
#include "gauges/setup_gaugebitmap.h"

#include "gauges/test_gaugekindsupport.h"

#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_checkmodel.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicmodels.h"
#include "graphics/setup_graphicsource.h"
#include "model/setup_setupmodel.h"
#include "support/test_channelcompanionfixture.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using gaugetest::GaugeKindFixture;

// Tests a gauge that shows one graphic of the setup by following it through choosing, checking,
// drawing, reloading, deleting and undo. The fixture makes one-colour graphics and a channel that
// selects between two of them, and collects the texts of a setup check, so that a test can state
// an expected size, pixel or message exactly. The graphic companions have to be installed before
// the base fixture makes the setup, and the setup has to go before they do. Undo positions are
// noted before an action and compared after it, because the number of steps is part of what is
// tested.
class BitmapGaugeTest : public GaugeKindFixture
{
protected:
    // The setup's graphic models come with the companions; the channel companion scope puts
    // the process-wide factories back after the test.
    void SetUp() override
    {
        // Has to come before the base SetUp, which makes the setup: graphicModelOf() and
        // graphicInputModelOf() later look for models that exist only if the companions were there
        // at that moment.
        installGraphicModelCompanions();
        GaugeKindFixture::SetUp();
    }
    void TearDown() override
    {
        GaugeKindFixture::TearDown();
        // While the companions are still the ones the setup was made with.
        m_setup.reset();
    }

    // The 10 by 10 asked for here does not last: without a graphic the gauge takes its own 80 by
    // 70.
    std::shared_ptr<BitmapGauge> newImage() { return added<BitmapGauge>(BitmapGauge::TypeCode, {{0, 0}, {10, 10}}); }

    // A graphic of the setup, one colour, as the graphic model's source.
    kelm::GuardedPtr<GraphicSource> graphic(const char* name, int width, int height)
    {
        wxImage image(width, height);
        // Given as red, green, blue. The drawing test reads the same colour back as PixelBgr{10,
        // 40, 200}, with the order turned round.
        image.SetRGB(wxRect(0, 0, width, height), 200, 40, 10);
        GraphicModel* const graphics = graphicModelOf(*m_setup);
        // EXPECT and not ASSERT, because ASSERT leaves with a plain return, which does not compile
        // in a function that returns a value. The same holds in selector().
        EXPECT_NE(graphics, nullptr);
        kelm::GuardedPtr<GraphicSource> source =
            graphics->addTemporaryGraphic(Graphic::temporaryFromBitmap(kelm::String::fromUtf8(name), wxBitmap(image)));
        EXPECT_NE(source.get(), nullptr);
        return source;
    }

    static kelm::GuardedPtr<Graphic> graphicOf(const kelm::GuardedPtr<GraphicSource>& source)
    {
        // A source that is not a file, such as the channel selector, has no graphic of its own and
        // gives an empty pointer here.
        auto* const file = dynamic_cast<GraphicSourceFile*>(source.get());
        return kelm::GuardedPtr<Graphic>(file == nullptr ? nullptr : file->graphic());
    }

    // A graphic selector channel "Sel" showing the first graphic for 0, the second for 1.
    kelm::GuardedPtr<GraphicSource> selector(const kelm::GuardedPtr<GraphicSource>& first,
                                             const kelm::GuardedPtr<GraphicSource>& second)
    {
        {
            // The inner block ends this undo scope before the input model is asked for the new
            // channel. The entries are then filled in under a second scope.
            const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"Fixture"));
            m_setup->addChannel(10, kelm::String(L"Sel"));
        }
        const GraphicInputModel* const inputs = graphicInputModelOf(*m_setup);
        EXPECT_NE(inputs, nullptr);
        if (inputs == nullptr)
            return {};
        // Looked up by name, so the helper does not depend on where the new channel lands among
        // the inputs.
        const kelm::ModelIndex row = inputs->indexOfName(kelm::String(L"Sel"));
        EXPECT_TRUE(row.isValid());
        if (!row.isValid())
            return {};
        kelm::GuardedPtr<GraphicSource> source = inputs->sourceAt(row.row());
        GraphicSourceInput* const input = source.get() == nullptr ? nullptr : source.get()->asInput().get();
        EXPECT_NE(input, nullptr);
        if (input == nullptr)
            return {};
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"Fixture"));
        // The count goes first, so that entries 0 and 1 are there when their graphics are set.
        input->setEntryCount(2);
        input->setGraphicAt(0, graphicOf(first));
        input->setGraphicAt(1, graphicOf(second));
        return source;
    }

    std::vector<std::string> checkTexts(Gauge& gauge)
    {
        // A new check model for each call, so messages of an earlier check cannot be counted
        // again.
        PassiveSetupCheckModel checks;
        gauge.checkSetup(checks);
        std::vector<std::string> texts;
        for (const PassiveSetupCheckModel::Message& m : checks.messages())
            texts.push_back(m.text.toUtf8());
        return texts;
    }

    // Installs the channel companion before the setup is made, saving the factories first.
    ScopedChannelCompanion m_companions;
};

TEST_F(BitmapGaugeTest, WithoutAGraphicItIsEightyBySeventyAndTheCheckSaysSo)
{
    const std::shared_ptr<BitmapGauge> gauge = newImage();
    ASSERT_NE(gauge, nullptr);
    // The size asked for was 10 by 10, so 80 by 70 can only come from the gauge itself.
    EXPECT_EQ(gauge->size(), (GaugeSize{80, 70}));
    // No graphic is expressed by the shared null source, not by an empty pointer, so the
    // comparison is with that object.
    EXPECT_EQ(gauge->graphicSource().get(), GraphicSource::nullSource().get());
    const std::vector<std::string> texts = checkTexts(*gauge);
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_NE(texts[0].find("Graphic missing"), std::string::npos) << texts[0];

    // The buffer is 10 pixels larger than the gauge both ways. (0, 0) is on the white edge, (40,
    // 10) in the grey fill, and (85, 75) lies outside 80 by 70 and must stay black.
    const PixelBuffer buffer = drawn(*gauge, 90, 80);
    gaugetest::saveForViewing(buffer, "imagegauge-placeholder");
    EXPECT_EQ(buffer.at(0, 0), (PixelBgr{255, 255, 255}));
    EXPECT_EQ(buffer.at(40, 10), (PixelBgr{0x7F, 0x7F, 0x7F}));
    EXPECT_EQ(buffer.at(85, 75), rendertest::Black);
}

TEST_F(BitmapGaugeTest, ChoosingAGraphicTakesItsSizeInOneStep)
{
    const std::shared_ptr<BitmapGauge> gauge = newImage();
    ASSERT_NE(gauge, nullptr);
    const kelm::GuardedPtr<GraphicSource> source = graphic("wide.png", 120, 40);
    // Noted after the graphic was added, so the difference below counts the choosing alone.
    const std::int32_t steps = m_history.undoPosition();
    gauge->setGraphicSource(source);
    EXPECT_EQ(gauge->size(), (GaugeSize{120, 40}));
    // Both stored values are read as well as size(), since the new size has to reach the storage
    // and not just the gauge object.
    EXPECT_EQ(gauge->item()->storedValueTP<std::int16_t>(VID_SIZEX), 120);
    EXPECT_EQ(gauge->item()->storedValueTP<std::int16_t>(VID_SIZEY), 40);
    // Source, width and height change together in one undo step. With separate steps, one undo
    // would leave the new graphic with the old size or the reverse.
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Gauge Property Change");
    EXPECT_TRUE(checkTexts(*gauge).empty());

    const PixelBuffer buffer = drawn(*gauge, 130, 50);
    EXPECT_EQ(buffer.at(60, 20), (PixelBgr{10, 40, 200}));
    EXPECT_EQ(buffer.at(125, 45), rendertest::Black);

    // One undo is enough to bring back the stored width of the gauge without a graphic.
    m_history.undo();
    EXPECT_EQ(gauge->item()->storedValueTP<std::int16_t>(VID_SIZEX), 80);

    // An empty pointer is refused with an exception. It is not another way to say "no graphic",
    // for which the gauge reports nullSource().
    EXPECT_THROW(gauge->setGraphicSource({}), std::logic_error);
}

TEST_F(BitmapGaugeTest, AGraphicLargerThanTheScreenIsAnError)
{
    struct Case
    {
        const char* name;
        int width;
        int height;
        bool error;
    };
    // One side beyond the screen is enough: 1024 exceeds 800 although 100 is well within 480. The
    // second case sits exactly on the limit, 800 by 480, and must pass, so the comparison has to
    // be "larger than" and not "at least".
    for (const Case c : {Case{"huge.png", 1024, 100, true}, Case{"exact.png", 800, 480, false}}) {
        const std::shared_ptr<BitmapGauge> gauge = newImage();
        ASSERT_NE(gauge, nullptr);
        gauge->setGraphicSource(graphic(c.name, c.width, c.height));
        const std::vector<std::string> texts = checkTexts(*gauge);
        if (!c.error) {
            EXPECT_TRUE(texts.empty()) << c.name;
            // Leaves before the message test, whose text has the numbers of the failing case
            // written into it.
            continue;
        }
        ASSERT_EQ(texts.size(), 1U) << c.name;
        EXPECT_NE(texts[0].find("Graphic will not display because its size (1024x100) is larger than the screen (800x480)."),
                  std::string::npos)
            << texts[0];
    }
}

TEST_F(BitmapGaugeTest, TheGraphicPropertyFindsGraphicsByName)
{
    const kelm::GuardedPtr<GraphicSource> source = graphic("logo.png", 20, 10);
    GraphicSourcePropertyPolicy policy;
    // Without a setup there is nothing to search, and the policy answers with an empty optional,
    // as it does for an unknown name further down.
    EXPECT_FALSE(policy.parseText(kelm::String(L"logo.png")).has_value()) << "no setup";
    policy.setup = m_setup.get();
    const auto found = policy.parseText(kelm::String(L"logo.png"));
    ASSERT_TRUE(found.has_value());
    // Compares addresses: the look-up must give the setup's own source object, not a second one
    // for the same graphic.
    EXPECT_EQ(found->get(), source.get());
    // The way back from source to text gives the same name, so a text shown by the property can be
    // parsed again.
    EXPECT_EQ(policy.textOf(*found).toUtf8(), "logo.png");
    EXPECT_FALSE(policy.parseText(kelm::String(L"nothing.png")).has_value());
}

TEST_F(BitmapGaugeTest, AStaleStoredSizeIsRepairedOnLoadWithoutAStep)
{
    const std::shared_ptr<BitmapGauge> gauge = newImage();
    ASSERT_NE(gauge, nullptr);
    gauge->setGraphicSource(graphic("stale.png", 30, 20));
    // Written straight into the item, past the gauge, so the storage says 99 while the graphic is
    // 30 wide.
    gauge->item()->insertValueT(VID_SIZEX, std::int16_t{99});
    // Noted after the stale value was written, so that whatever changes from here on was done by
    // the reload.
    const std::int32_t steps = m_history.undoPosition();
    const bool modified = m_setup->isModified();
    const auto again = reloaded<BitmapGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->size(), (GaugeSize{30, 20}));
    // The repair goes into the storage too, but without an undo step and without changing the
    // modified flag: loading a setup must not look like an edit by the user.
    EXPECT_EQ(again->item()->storedValueTP<std::int16_t>(VID_SIZEX), 30);
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(m_setup->isModified(), modified);
}

TEST_F(BitmapGaugeTest, AReloadedGaugeKeepsItsGraphicAndCreationDefaults)
{
    const auto gauge = added<BitmapGauge>(BitmapGauge::TypeCode, {{10, 20}, {30, 30}}, true);
    ASSERT_NE(gauge, nullptr);
    gauge->setGraphicSource(graphic("kept.png", 64, 32));
    // Taken after the graphic was set, so it holds the 64 by 32 of the graphic and not the 30 by
    // 30 asked for at creation.
    const GaugeRect rect = gauge->rectangle();
    const auto again = reloaded<BitmapGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->rectangle(), rect);
    EXPECT_EQ(again->size(), (GaugeSize{64, 32}));
    // The description follows the graphic's name and must be the same after the gauge was built
    // again from its item.
    EXPECT_EQ(again->description().toUtf8(), "kept.png");
}

TEST_F(BitmapGaugeTest, AnInputSelectedGraphicFollowsThePreviewValue)
{
    const std::shared_ptr<BitmapGauge> gauge = newImage();
    ASSERT_NE(gauge, nullptr);
    const kelm::GuardedPtr<GraphicSource> square = graphic("square.png", 20, 20);
    const kelm::GuardedPtr<GraphicSource> wide = graphic("wide.png", 60, 30);
    const kelm::GuardedPtr<GraphicSource> chosen = selector(square, wide);
    ASSERT_NE(chosen.get(), nullptr);
    GraphicSourcePropertyPolicy policy;
    policy.setup = m_setup.get();
    const auto named = policy.parseText(kelm::String(L"Sel"));
    ASSERT_TRUE(named.has_value());
    // The policy finds a channel selector by the channel's name in the same way as it finds a file
    // by the graphic's name.
    EXPECT_EQ(named->get(), chosen.get());
    gauge->setGraphicSource(chosen);
    EXPECT_EQ(gauge->description().toUtf8(), "Sel");
    EXPECT_TRUE(checkTexts(*gauge).empty());

    // A value no entry has, NaN included, shows entry 0's graphic.
    struct Case
    {
        double value;
        GaugeSize size;
    };
    // The values move between the entries on purpose. From 1.0, which shows 60 by 30, to 7.0 the
    // size must go back to 20 by 20, which shows that an unknown value falls back to entry 0 and
    // does not keep the last graphic.
    for (const Case c : {Case{1.0, {60, 30}}, Case{0.0, {20, 20}}, Case{1.0, {60, 30}}, Case{7.0, {20, 20}},
                         Case{std::numeric_limits<double>::quiet_NaN(), {20, 20}}}) {
        gauge->setPreviewValue(c.value);
        // Stops the test here if there is no bitmap, as the width of an invalid wxBitmap must not
        // be asked for.
        ASSERT_TRUE(gauge->currentBitmap().IsOk()) << c.value;
        EXPECT_EQ(gauge->currentBitmap().GetWidth(), c.size.width) << c.value;
        // The gauge's size follows the graphic in view, so a preview value alone can resize it.
        EXPECT_EQ(gauge->size(), c.size) << c.value;
    }

    // The source survives a reload as the selector, not as one of its graphics.
    const auto again = reloaded<BitmapGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->graphicSource().get(), chosen.get());
    EXPECT_EQ(again->description().toUtf8(), "Sel");
}

TEST_F(BitmapGaugeTest, ADeletedGraphicLeavesThePlaceholderAndUndoBringsItBack)
{
    const std::shared_ptr<BitmapGauge> gauge = newImage();
    ASSERT_NE(gauge, nullptr);
    const kelm::GuardedPtr<GraphicSource> source = graphic("gone.png", 40, 30);
    gauge->setGraphicSource(source);
    ASSERT_TRUE(gauge->currentBitmap().IsOk());
    // Taken while the source still leads to the graphic, since the graphic's own item is what has
    // to be removed.
    const kelm::GuardedPtr<Graphic> shown = graphicOf(source);
    ASSERT_NE(shown.get(), nullptr);
    {
        // The removal runs in an undo scope, which makes it a step that the undo at the end can
        // take back.
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"Delete"));
        shown.get()->item()->removeFromParent();
    }
    EXPECT_FALSE(gauge->currentBitmap().IsOk());
    // The gauge was not told of the deletion, yet it has to answer with the null source and not
    // with the one chosen before.
    EXPECT_EQ(gauge->graphicSource().get(), GraphicSource::nullSource().get());
    // Declared outside because EXPECT_NO_THROW puts its statement in a block of its own, and the
    // texts are needed after it.
    std::vector<std::string> texts;
    EXPECT_NO_THROW(texts = checkTexts(*gauge));
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_NE(texts[0].find("Graphic missing"), std::string::npos) << texts[0];
    const PixelBuffer buffer = drawn(*gauge, 50, 40);
    gaugetest::saveForViewing(buffer, "imagegauge-deleted");
    EXPECT_EQ(buffer.at(20, 5), (PixelBgr{0x7F, 0x7F, 0x7F}));

    // Takes back the deletion, which is still the last step: checking and drawing the gauge in
    // between made none. The gauge then finds its graphic again without being set anew.
    m_history.undo();
    EXPECT_TRUE(gauge->currentBitmap().IsOk());
    EXPECT_EQ(gauge->size(), (GaugeSize{40, 30}));
    EXPECT_TRUE(checkTexts(*gauge).empty());
}

} // namespace
