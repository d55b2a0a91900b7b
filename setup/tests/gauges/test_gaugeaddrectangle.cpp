// A gauge added with a rectangle takes it: the rectangle's corner, and its size wherever the
// kind's size can be set, kept on the display and stored in the page, so that the gauges made
// again from storage (what a save keeps) are where and as large as the designer shows them.
#include "gauges/test_gaugefixture.h"

#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugefactory.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "model/setup_setupfactory.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace gaugetest;

std::string text(const GaugeRect& r)
{
    return "(" + std::to_string(r.position.x) + ", " + std::to_string(r.position.y) + ") " +
           std::to_string(r.size.width) + " x " + std::to_string(r.size.height);
}

// Display type 9: 800 x 480, a 720 x 576 camera.
class GaugeAddRectangle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureHelpTexts();
        m_setup = newSetupModel(9);
        m_setup->setUndoHandler(&m_history);
        m_pageItem = m_setup->setupItem()->appendChild(TID_SCREEN_PAGES);
        m_pageItem->insertValueT(VID_IDNUM, std::uint16_t{3});
        m_page = std::make_unique<ScreenPage>(*m_setup, m_pageItem);
        m_gauges = open();
    }
    void TearDown() override
    {
        m_gauges.reset();
        m_page.reset();
        m_setup->setUndoHandler(nullptr);
    }

    // The page's gauges made again from what its items hold.
    std::unique_ptr<GaugeModel> open()
    {
        auto gauges = std::make_unique<GaugeModel>(*m_page);
        m_page->setGaugeModel(gauges.get());
        gauges->reload();
        return gauges;
    }

    // As the screen editor adds one: one undo step around the model's add.
    std::shared_ptr<Gauge> add(std::uint16_t code, const GaugeRect& rectangle)
    {
        kelm::SetupUndoScope scope(*m_setup, kelm::String(L"Add Gauge"));
        return m_gauges->addGauge(code, rectangle);
    }

    // The rectangle of the top-level gauge at row as the page's gauges give it once made
    // again from storage.
    GaugeRect reopened(int row)
    {
        m_gauges.reset();
        m_gauges = open();
        const std::shared_ptr<Gauge> gauge = m_gauges->root().childAt(row);
        return gauge ? gauge->rectangle() : GaugeRect{};
    }

    kelm::CommandHistory m_history;
    std::shared_ptr<SetupModel> m_setup;
    kelm::RCPtr<SetupItemImpl> m_pageItem;
    std::unique_ptr<ScreenPage> m_page;
    std::unique_ptr<GaugeModel> m_gauges;
};

// Every kind lands at the corner it was asked for, with the position and size the designer
// shows stored in its item.
TEST_F(GaugeAddRectangle, EveryKindLandsAtTheRectanglesCornerAndStoresWhatItShows)
{
    const GaugeRect asked{{420, 350}, {120, 100}};
    int kinds = 0;
    for (std::uint16_t code = 1; code < 64; ++code) {
        if (!gaugeFactoryMakes(code) || code == GaugeGroup::TypeCode)
            continue;
        ++kinds;
        SCOPED_TRACE("gauge kind " + std::to_string(code));
        const std::shared_ptr<Gauge> gauge = add(code, asked);
        ASSERT_NE(gauge, nullptr);
        const GaugeRect shown = gauge->rectangle();
        EXPECT_EQ(shown.position, asked.position) << text(shown);
        EXPECT_EQ(gauge->storedSize(), gauge->size());
        const int row = m_gauges->root().childCount() - 1;
        EXPECT_EQ(reopened(row), shown) << "shown " << text(shown);
        m_gauges->deleteGauge(m_gauges->root().childAt(row));
    }
    EXPECT_EQ(kinds, 25);
}

// The size drawn is the size made, for the kinds whose size is set; the kinds of square lights
// or a round dial take the largest that the rectangle holds; the camera keeps its picture's
// aspect ratio. Each is one undo step that gives the page back as it was.
TEST_F(GaugeAddRectangle, TheRectanglesSizeIsTakenAsFarAsTheKindAllows)
{
    const struct
    {
        const char* what;
        std::uint16_t code;
        GaugeRect asked;
        GaugeRect made;
    } cases[] = {
        {"vertical segmented bar", 3, {{20, 40}, {60, 400}}, {{20, 40}, {60, 400}}},
        {"vertical triangular bar", 1, {{20, 40}, {60, 400}}, {{20, 40}, {60, 400}}},
        {"horizontal segmented bar", 4, {{100, 20}, {400, 30}}, {{100, 20}, {400, 30}}},
        {"horizontal triangular bar", 2, {{100, 20}, {400, 30}}, {{100, 20}, {400, 30}}},
        {"bar tacho", 5, {{10, 10}, {300, 90}}, {{10, 10}, {300, 90}}},
        {"warning", 12, {{420, 140}, {200, 80}}, {{420, 140}, {200, 80}}},
        {"shape", 14, {{30, 30}, {90, 70}}, {{30, 30}, {90, 70}}},
        {"graph", 23, {{0, 200}, {320, 120}}, {{0, 200}, {320, 120}}},
        {"file explorer", 40, {{50, 60}, {200, 150}}, {{50, 60}, {200, 150}}},
        {"menu", 31, {{50, 60}, {200, 150}}, {{50, 60}, {200, 150}}},
        {"cross-hair", 15, {{50, 60}, {64, 48}}, {{50, 60}, {64, 48}}},
        {"needle", 28, {{360, 40}, {200, 200}}, {{360, 40}, {200, 200}}},
        {"limiter: lights as high as the rectangle", 8, {{420, 40}, {340, 40}}, {{420, 40}, {126, 40}}},
        {"limiter: lights as wide as the rectangle allows", 8, {{420, 40}, {99, 40}}, {{420, 40}, {99, 31}}},
        {"round tacho: the square the rectangle holds", 11, {{20, 40}, {300, 200}}, {{20, 40}, {200, 200}}},
        {"camera: the width, the aspect ratio's height", 34, {{10, 20}, {360, 100}}, {{10, 20}, {360, 288}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t before = m_history.undoPosition();
        const std::shared_ptr<Gauge> gauge = add(c.code, c.asked);
        ASSERT_NE(gauge, nullptr);
        EXPECT_EQ(gauge->rectangle(), c.made) << text(gauge->rectangle());
        EXPECT_EQ(m_history.undoPosition(), before + 1);
        EXPECT_EQ(reopened(m_gauges->root().childCount() - 1), c.made);
        m_history.undo();
        EXPECT_EQ(m_pageItem->childCount(TID_GAUGE), 0);
        m_history.redo();
        m_gauges.reset();
        m_gauges = open();
        ASSERT_EQ(m_gauges->root().childCount(), 1);
        EXPECT_EQ(m_gauges->root().childAt(0)->rectangle(), c.made) << "after redo";
        m_gauges->deleteGauge(m_gauges->root().childAt(0));
    }
}

// A rectangle reaching past the display is brought onto it: its size cut to the display,
// then its corner moved so that the whole gauge is on it.
TEST_F(GaugeAddRectangle, ARectanglePastTheDisplayIsKeptOnIt)
{
    const struct
    {
        const char* what;
        std::uint16_t code;
        GaugeRect asked;
        GaugeRect made;
    } cases[] = {
        {"past the right and bottom edges", 12, {{700, 400}, {300, 200}}, {{500, 280}, {300, 200}}},
        {"before the left and top edges", 12, {{-40, -10}, {100, 50}}, {{0, 0}, {100, 50}}},
        {"wider and higher than the display", 3, {{100, 50}, {2000, 900}}, {{0, 0}, {800, 480}}},
        {"a bit gauge at the bottom right corner", 39, {{790, 470}, {80, 20}}, {{745, 465}, {55, 15}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<Gauge> gauge = add(c.code, c.asked);
        ASSERT_NE(gauge, nullptr);
        EXPECT_EQ(gauge->rectangle(), c.made) << text(gauge->rectangle());
        EXPECT_EQ(reopened(m_gauges->root().childCount() - 1), c.made);
        m_gauges->deleteGauge(m_gauges->root().childAt(m_gauges->root().childCount() - 1));
    }
}

// setRectangle is the call that sizes and moves a gauge so that it stays so: what the page
// shows is what its item holds afterwards.
TEST_F(GaugeAddRectangle, SetRectangleStoresThePositionAndTheSize)
{
    const std::shared_ptr<Gauge> bar = add(3, {{20, 40}, {40, 100}});
    ASSERT_NE(bar, nullptr);
    const std::uint32_t before = m_history.undoPosition();
    {
        kelm::SetupUndoScope scope(*m_setup, kelm::String(L"Resize Gauge"));
        bar->setRectangle({{30, 50}, {60, 400}});
    }
    EXPECT_EQ(bar->rectangle(), (GaugeRect{{30, 50}, {60, 400}}));
    EXPECT_EQ(m_history.undoPosition(), before + 1);
    EXPECT_EQ(reopened(0), (GaugeRect{{30, 50}, {60, 400}}));
}

} // namespace
