// What the tests of the drawn gauge kinds share: a page of the gauge tree fixture whose gauges
// draw into a pixel buffer, and a picture of the buffer a person can open.
#pragma once

#include "gauges/test_gaugetree.h"
#include "gauges/test_renderersupport.h"

#include "gauges/setup_gaugerenderer.h"
#include "graphics/setup_pixelbuffer.h"

#include "cache/kelm_pngfile.h"
#include "system/kelm_clock.h"
#include "system/kelm_path.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace gaugetest {

// A clock the test sets, for kinds that animate or flash on the millisecond timer.
class ManualClock : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return now; }
    std::uint64_t counter() override { return now; }
    std::int64_t counterFrequency() override { return 1000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return now; }

    std::uint32_t now = 0;
};

inline PixelBgr pixelOf(GaugeColour c)
{
    return PixelBgr{c.blue, c.green, c.red};
}

// Four times as large, in the test run's screenshot folder.
inline void saveForViewing(const PixelBuffer& buffer, const std::string& name)
{
    const std::filesystem::path folder = testsupport::screenshotFolder();
    std::filesystem::create_directories(folder);
    // Every handler, not PNG alone: later tests that find PNG assume the rest came with it.
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxInitAllImageHandlers();
    kelm::EnsurePngHandler();
    const wxImage image = buffer.toImage();
    kelm::SavePngImage(image.Scale(image.GetWidth() * 4, image.GetHeight() * 4, wxIMAGE_QUALITY_NEAREST),
                       kelm::pathFromFs(folder / (name + ".png")));
}

// One edit of a kind's setting and how the gauge shows it.
template <class Kind>
struct EditCase
{
    const char* what;
    std::function<void(Kind&)> set;
    std::function<std::string(const Kind&)> get;
};

// Display type 9: an 800 x 480 screen with a 720 x 576 camera.
class GaugeKindFixture : public GaugeTreeFixture
{
protected:
    // Each edit on a gauge of its own is one undo step that changes what the gauge shows, is
    // undone and redone, and shows the same again once the page's gauges are made from storage.
    template <class Kind, std::size_t N>
    void expectEditsAreStepsThatSurviveReopening(const EditCase<Kind> (&cases)[N],
                                                 const std::function<std::shared_ptr<Kind>()>& make)
    {
        std::vector<std::pair<std::string, std::string>> shown;
        for (const EditCase<Kind>& c : cases) {
            const std::shared_ptr<Kind> gauge = make();
            ASSERT_NE(gauge, nullptr);
            const std::string before = c.get(*gauge);
            const std::int32_t steps = m_history.undoPosition();
            c.set(*gauge);
            const std::string after = c.get(*gauge);
            EXPECT_NE(after, before) << c.what;
            EXPECT_EQ(m_history.undoPosition(), steps + 1) << c.what;
            m_history.undo();
            EXPECT_EQ(c.get(*gauge), before) << c.what;
            m_history.redo();
            EXPECT_EQ(c.get(*gauge), after) << c.what;
            shown.emplace_back(gauge->name().toUtf8(), after);
        }
        makeModel();
        ASSERT_EQ(root().childCount(), static_cast<int>(N));
        for (int row = 0; row < root().childCount(); ++row) {
            const auto again = std::dynamic_pointer_cast<Kind>(top(row));
            ASSERT_NE(again, nullptr);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                if (shown[i].first == again->name().toUtf8()) {
                    EXPECT_EQ(cases[i].get(*again), shown[i].second) << cases[i].what;
                }
            }
        }
    }

    void SetUp() override
    {
        GaugeTreeFixture::SetUp();
        useDisplayType(9);
    }
    void useDisplayType(std::uint16_t type)
    {
        TearDown();
        m_setup = newSetupModel(type);
        m_setup->setUndoHandler(&m_history);
        m_pageItem = m_setup->setupItem()->appendChild(TID_SCREEN_PAGES);
        m_pageItem->insertValueT(VID_IDNUM, std::uint16_t{3});
        m_page = std::make_unique<ScreenPage>(*m_setup, m_pageItem);
    }
    // The display's capabilities as a test wants them.
    DisplayDefinition& definition() { return const_cast<DisplayDefinition&>(m_setup->displayDefinition()); }

    // The gauge drawn alone, at the buffer's origin unless told otherwise.
    PixelBuffer drawn(Gauge& gauge, int width, int height, wxPoint origin = {0, 0})
    {
        PixelBuffer buffer(width, height);
        GaugeRenderer renderer(m_fonts);
        renderer.setAntiAlias(false);
        renderer.selectTargetBitmap(buffer);
        renderer.setClip(wxRect(0, 0, width, height));
        renderer.setOrigin(origin);
        gauge.draw(renderer);
        renderer.releaseTarget();
        return buffer;
    }
    template <class Kind>
    std::shared_ptr<Kind> added(std::uint16_t code, GaugeRect r, bool creationDefaults = false)
    {
        if (!m_gauges)
            makeModel();
        return std::dynamic_pointer_cast<Kind>(m_gauges->addGauge(code, r, creationDefaults));
    }
    // The page's gauges made again from storage; the first top-level one.
    template <class Kind>
    std::shared_ptr<Kind> reloaded()
    {
        makeModel();
        return std::dynamic_pointer_cast<Kind>(top(0));
    }

    FontManagerWx m_fonts{nullptr, FontManagerWx::Mode::Screen};
};

} // namespace gaugetest
