#include "support/test_setupfixture.h"

#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

template <class T>
void setNumber(OB5_Item item, std::uint16_t vid, T value)
{
    ASSERT_EQ(OB5_setValue(item, vid, &value, sizeof value), OB5_OK);
}

class ScreenPageTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (m_model)
            m_model->setUndoHandler(nullptr);
    }

    // A setup with one page item that the fill function completes.
    ScreenPage makePage(const std::function<void(OB5_Item page)>& fill)
    {
        m_model = setuptest::modelOverStore(
            [&](OB5_Item, OB5_Item setup) { fill(setuptest::addChild(setup, TID_SCREEN_PAGES)); }, m_history);
        return ScreenPage(*m_model, m_model->setupItem()->implChildAt(TID_SCREEN_PAGES, 0));
    }

    std::shared_ptr<SetupModel> m_model;
    kelm::CommandHistory m_history;
};

TEST_F(ScreenPageTest, ReadsItsNumberAndStoredColoursAndKeepsTheBuiltInsForTheRest)
{
    const ScreenPage page = makePage([](OB5_Item item) {
        setNumber(item, VID_IDNUM, std::uint16_t{3});
        setNumber(item, VID_FILL_RGB, std::uint32_t{0xFF563412});   // top byte ignored
        setNumber(item, VID_SCREEN_RGB, std::uint32_t{0x00102030});
    });
    EXPECT_EQ(page.number(), 3);
    EXPECT_EQ(page.messageName().toUtf8(), "Screen 3");
    using C = GaugePageDefaults::Colour;
    EXPECT_EQ(page.defaults().fill, (C{0x12, 0x34, 0x56, 0xFF}));
    EXPECT_EQ(page.defaults().screen, (C{0x30, 0x20, 0x10, 0xFF}));
    const GaugePageDefaults builtIn;
    EXPECT_EQ(page.defaults().background, builtIn.background);
    EXPECT_EQ(page.defaults().line, builtIn.line);
    EXPECT_EQ(page.defaults().text, builtIn.text);
    EXPECT_EQ(page.defaults().warning, builtIn.warning);
    EXPECT_EQ(page.gaugeModel(), nullptr);
}

TEST_F(ScreenPageTest, APageWithoutNumberIsTheAllScreensPageWithBuiltInDefaults)
{
    const ScreenPage page = makePage([](OB5_Item) {});
    EXPECT_EQ(page.number(), 0);
    EXPECT_EQ(page.messageName().toUtf8(), "All Screens");
    const GaugePageDefaults builtIn;
    EXPECT_EQ(page.defaults().screen, builtIn.screen);
    EXPECT_EQ(page.defaults().fill, builtIn.fill);
}

} // namespace
