/*
 * Checks how a setup comes by its graphics back end and what the renderers of one back end have in
 * common. The process-wide companion table holds the factory: the first test empties the entry,
 * installs the real one and compares setups made before and after. The second test builds a back
 * end directly on a setup and watches the font cache while two renderers measure text.
 */
#include "screens/setup_screengraphics.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_companions.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "data/kelm_gaugefont.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Puts the process-wide companion table back after each test.
class ScreenGraphicsTest : public ::testing::Test
{
protected:
    ~ScreenGraphicsTest() override { setupCompanionFactories() = m_saved; }

    // A copy by value, taken while the fixture is constructed and so before the test body changes
    // the table.
    SetupCompanionFactories m_saved = setupCompanionFactories();
};

TEST_F(ScreenGraphicsTest, SetupsMadeAfterInstallingGetTheirOwnSharedBackEnd)
{
    // Emptied first, so that the null result below holds even if the factory was installed before
    // this test ran.
    setupCompanionFactories().screenGraphics = nullptr;
    const std::shared_ptr<SetupModel> without = newSetupModel(23);
    EXPECT_EQ(screenGraphicsOf(*without), nullptr);

    installScreenGraphicsCompanion();
    const std::shared_ptr<SetupModel> first = newSetupModel(23);
    const std::shared_ptr<SetupModel> second = newSetupModel(9);
    const std::shared_ptr<ScreenGraphics> a = screenGraphicsOf(*first);
    const std::shared_ptr<ScreenGraphics> b = screenGraphicsOf(*second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(screenGraphicsOf(*first), a) << "asked twice, made twice";
    // The downcast gives access to the font manager, whose resources must be the very setup the
    // back end was made for.
    auto* wx = dynamic_cast<ScreenGraphicsWxGdi*>(a.get());
    ASSERT_NE(wx, nullptr);
    EXPECT_EQ(wx->fontManager().resources(), first.get()) << "the fonts read another setup's resources";
}

// Every renderer measures through the one font manager, so metrics and native fonts are
// cached once per setup; each renderer is its own (state set on one stays off the other).
TEST_F(ScreenGraphicsTest, RenderersShareTheBackEndsFontsAndNothingElse)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(23);
    // Set before the renderers are created, since the test expects a new renderer to report it.
    const_cast<DisplayDefinition&>(setup->displayDefinition()).supportsAntiAlias = true;
    ScreenGraphicsWxGdi graphics(*setup);
    const std::unique_ptr<GaugeRenderer> one = graphics.createRenderer();
    const std::unique_ptr<GaugeRenderer> two = graphics.createRenderer();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(one, two);
    EXPECT_TRUE(one->aaSupported()) << "the renderer does not see the setup's display";

    const kelm::GaugeFont font(L"DejaVu Sans", 14);
    one->setFont(font, {255, 255, 255, 255});
    one->textExtent(L"Oil");
    const std::size_t cached = graphics.fontManager().cacheSize();
    EXPECT_GE(cached, 1u);
    // Same font, different text: a cache kept per renderer or per text would grow here.
    two->setFont(font, {255, 255, 255, 255});
    two->textExtent(L"Water");
    EXPECT_EQ(graphics.fontManager().cacheSize(), cached) << "a second renderer cached the font again";
    EXPECT_EQ(graphics.fontMetrics(font), graphics.fontManager().metrics(font));
    EXPECT_EQ(graphics.fontMetrics(font), graphics.fontMetrics(kelm::GaugeFont(L"DejaVu Sans", 14)));

    one->setHideOverlay(true);
    one->setOrigin({5, 6});
    EXPECT_FALSE(two->hideOverlay());
    EXPECT_EQ(two->origin(), wxPoint(0, 0));
}

} // namespace
