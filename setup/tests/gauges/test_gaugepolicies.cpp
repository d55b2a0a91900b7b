// The gauge-side policies: a graphic named among the setup's graphics, and the item lists of
// the menu and bit gauges, which have no text and refuse variants.
#include "gauges/setup_gaugepolicies.h"

#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicmodels.h"
#include "graphics/setup_graphicsource.h"

#include "base/kelm_miscexceptions.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Runs the conversion and turns its outcome into text that can be compared. A PropertyError yields
// its message and a normal return yields "nothing thrown", so a missing refusal shows up as a
// plain mismatch. Exceptions of other types pass through and fail the test.
std::string refusal(const std::function<void()>& conversion)
{
    try {
        conversion();
    } catch (const kelm::PropertyError& e) {
        return e.message().toUtf8();
    }
    return "nothing thrown";
}

TEST(GaugeItemListPolicies, HaveNoTextAndRefuseVariants)
{
    const MenuGaugeItemsPolicy menu;
    const BitGaugeItemsPolicy bits;
    EXPECT_TRUE(menu.textOf(nullptr).empty());
    // An empty optional means the text was refused, unlike an optional that holds a null pointer,
    // which is how the graphic policy below answers.
    EXPECT_FALSE(menu.parseText(kelm::String(L"x")).has_value());
    EXPECT_TRUE(bits.textOf(nullptr).empty());
    EXPECT_FALSE(bits.parseText(kelm::String(L"x")).has_value());
    EXPECT_EQ(refusal([&] { (void)menu.variantOf(nullptr); }), "Menu Gauge Item: Property not convertable to variant");
    EXPECT_EQ(refusal([&] { (void)menu.parseVariant(kelm::Variant(1)); }),
              "Menu Gauge Item: Property not convertable from variant");
    EXPECT_EQ(refusal([&] { (void)bits.variantOf(nullptr); }), "BitGauge: Property not convertable to variant");
    EXPECT_EQ(refusal([&] { (void)bits.parseVariant(kelm::Variant(1)); }),
              "BitGauge: Property not convertable from variant");
}

// With its setup left at the default, the policy still accepts a name: the optional has a value,
// and that value is a null graphic.
TEST(GraphicPropertyPolicyAlone, WithoutSetupOrGraphicEveryTextIsNone)
{
    const GraphicPropertyPolicy policy;
    EXPECT_TRUE(policy.textOf({}).empty());
    const auto parsed = policy.parseText(kelm::String(L"logo.png"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->get(), nullptr);
}

class GraphicPropertyPolicyTest : public SetupChannelTest
{
protected:
    static void SetUpTestSuite()
    {
        // Handlers are global to the process, so they are registered only if no earlier suite has
        // already done it.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxInitAllImageHandlers();
    }

    GraphicPropertyPolicyTest()
    {
        installGraphicModelCompanions();
        useSetup(newSetupModel(DisplayType));
    }

    kelm::GuardedPtr<GraphicSource> addBitmap(const char* name)
    {
        // The false skips clearing the new pixels; the SetRGB call then covers the whole 8 by 8
        // area, so none stays uninitialised.
        wxImage image(8, 8, false);
        image.SetRGB(wxRect(0, 0, 8, 8), 200, 10, 10);
        std::unique_ptr<Graphic> graphic =
            edit([&] { return Graphic::newFromBitmap(model(), kelm::String::fromUtf8(name), wxBitmap(image)); });
        // The local Graphic is destroyed on return, so the caller gets the source that the graphic
        // model keeps for its item.
        return graphicModelOf(model())->sourceForItem(graphic->item());
    }

    // Being a member, it is constructed before the constructor body makes the setup model, and
    // destroyed before the base fixture.
    ScopedChannelCompanion m_channels;
};

TEST_F(GraphicPropertyPolicyTest, ANameFindsTheGraphicOfItsSourceAndReadsBack)
{
    const kelm::GuardedPtr<GraphicSource> logo = addBitmap("logo.png");
    ASSERT_TRUE(logo);
    GraphicPropertyPolicy policy;
    policy.setup = &model();
    const auto found = policy.parseText(kelm::String(L"logo.png"));
    ASSERT_TRUE(found.has_value());
    ASSERT_NE(found->get(), nullptr);
    // Compares addresses: the name must lead to the very graphic the source hands out, not to an
    // equal copy.
    EXPECT_EQ(found->get(), logo->graphicAt(0).get());
    EXPECT_EQ(policy.textOf(*found).toUtf8(), "logo.png");
    EXPECT_EQ(policy.variantOf(*found).toString().toUtf8(), "logo.png");
    const auto fromVariant = policy.parseVariant(kelm::Variant(kelm::String(L"logo.png")));
    EXPECT_EQ(fromVariant->get(), found->get());

    const auto unknown = policy.parseText(kelm::String(L"other.png"));
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->get(), nullptr) << "an unknown name sets no graphic";
}

} // namespace
