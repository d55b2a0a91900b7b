// A setup designed in code with a splash page and a page 1, each holding a text gauge, the
// splash duration set on the page: exported and run through the host program with the real
// plug-in. A frame copied during the splash shows the splash text, one copied after it page 1's;
// both are written for a person to look at and compared with their goldens, loosely only round
// the anti-aliased texts.
#include "e2e_design.h"
#include "e2e_frame.h"
#include "e2e_run.h"

#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugetext.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint16_t TextKind = 7;
constexpr int SplashPage = 253;
// Long enough that a frame copied at once is surely inside it on a loaded machine.
constexpr double SplashSeconds = 4.0;

class EndToEndSplash : public e2e::DesignedSetupTest
{
protected:
    // The text gauge on the page, its laid-out box kept for the loose comparison.
    void placeText(SetupModel& setup, int number, const wchar_t* caption, const kelm::GaugeFont& font)
    {
        const kelm::RCPtr<SetupItemImpl> pageItem = setup.page(number);
        ASSERT_TRUE(pageItem) << "page " << number;
        ScreenPage page(setup, pageItem);
        GaugeModel gauges(page);
        page.setGaugeModel(&gauges);
        gauges.reload();
        const std::shared_ptr<Gauge> gauge = addGauge(gauges, TextKind, {{120, 140}, {400, 40}});
        ASSERT_NE(gauge, nullptr);
        auto* text = dynamic_cast<TextGauge*>(gauge.get());
        ASSERT_NE(text, nullptr);
        text->setCaption(caption);
        text->setFont(font);
        m_boxes.push_back(gauge->rectangle());
        if (number == SplashPage)
        {
            // Where the splash page's duration property keeps it: on "EVENT MGR", in ms.
            const kelm::RCPtr<SetupItem> events = setup.eventManagerChannel();
            ASSERT_TRUE(events);
            kelm::SetupUndoScope scope(setup, kelm::String(L"Set splash duration"));
            events->insertValueT(VID_MILLISECS, static_cast<std::uint16_t>(SplashSeconds * 1000));
        }
        page.setGaugeModel(nullptr);
    }

    std::vector<std::uint8_t> designAndExport()
    {
        SetupModel& setup = newSetup();
        if (testing::Test::HasFailure())
            return {};
        const std::optional<kelm::GaugeFont> font = embeddedFont(setup, 24);
        if (!font)
            return {};
        placeText(setup, SplashPage, L"Splash", *font);
        placeText(setup, 1, L"Page one", *font);
        setup.flushNodeEvents();
        return saveAndExport(setup, "splash.vzve9.vqt");
    }

    std::vector<e2e::Box> looseBoxes() const
    {
        constexpr int Margin = 4;
        std::vector<e2e::Box> boxes;
        for (const GaugeRect& box : m_boxes)
            boxes.push_back({box.position.x - Margin, box.position.y - Margin, box.size.width + 2 * Margin,
                             box.size.height + 2 * Margin});
        return boxes;
    }

    std::vector<GaugeRect> m_boxes;
};

} // namespace

TEST_F(EndToEndSplash, TheSplashPageShowsForItsTimeThenPageOne)
{
    const std::vector<std::uint8_t> binary = designAndExport();
    ASSERT_FALSE(testing::Test::HasFailure());
    ASSERT_GE(binary.size(), 14u);

    e2e::Run run(pipeName("splash"), e2e::HostPath, e2e::PluginPath, hostFolder());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.start(binary));
    const std::optional<SharedFrame> during = run.frameAfter();
    ASSERT_TRUE(during);
    ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::duration<double>(SplashSeconds))
        << "the splash frame came too late to be sure of the splash";
    EXPECT_TRUE(e2e::matchesGolden(e2e::pictureOf(*during), "e2e_splash.png", looseBoxes(), 24, 0.995));

    // The splash time counts the display's own milliseconds from its start, then the latch's 50 ms.
    std::this_thread::sleep_until(started + std::chrono::duration<double>(SplashSeconds + 1.5));
    const std::optional<SharedFrame> after = run.frameAfter();
    ASSERT_TRUE(after);
    EXPECT_TRUE(e2e::matchesGolden(e2e::pictureOf(*after), "e2e_splash_page1.png", looseBoxes(), 24, 0.995));
    EXPECT_TRUE(run.stop());
}
