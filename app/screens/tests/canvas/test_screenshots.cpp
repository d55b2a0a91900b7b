// Pictures for people to look at (nothing compares them): the 60-gauge page of the test display
// on the canvas, fitted and at 250 % with a selection, unlocked and locked, and the zoom strip.
#include "canvas/test_canvasfixture.h"

#include "gui/buttons/kelm_gui_wx_bitmapbutton.h"
#include "gui/edits/kelm_gui_wx_zoomcontrols.h"
#include "gui/layout/kelm_gui_viewtransform.h"

#include <wx/frame.h>

#include <gtest/gtest.h>

#include <memory>

using canvastest::CanvasFixture;
using kelm::gui::wx::ViewTransform;

namespace {

using CanvasScreenshots = CanvasFixture;

// A zoom that only keeps what it is told.
struct FixedTarget : kelm::gui::wx::ZoomControlsTarget
{
    double zoom() const override { return scale; }
    void setZoom(double value) override
    {
        scale = value;
        fit = false;
    }
    bool isFitMode() const override { return fit; }
    void setFitMode(bool on) override { fit = on; }

    double scale = 1.5;
    bool fit = false;
};

} // namespace

TEST_F(CanvasScreenshots, TheFittedPage)
{
    showGridPage();
    m_canvas->setFitMode(true);
    testsupport::runPendingEvents();
    EXPECT_DOUBLE_EQ(m_canvas->zoom(), 1.225);
    testsupport::saveScreenshot(m_frame.get(), "screencanvas-fit");
}

TEST_F(CanvasScreenshots, TheSelectionAt250PercentUnlockedAndLocked)
{
    showGridPage();
    m_canvas->setFixedTransform(ViewTransform{2.5, 30, 30});
    // A value gauge, a bar and, below the first, a needle.
    selectCells({0, 1, 12});
    ASSERT_TRUE(selection().anyResizable());
    testsupport::runPendingEvents();
    EXPECT_TRUE(m_canvas->showsHandles());
    testsupport::saveScreenshot(m_frame.get(), "screencanvas-zoom250-selection");

    setLayoutLocked(true);
    testsupport::runPendingEvents();
    EXPECT_FALSE(m_canvas->showsHandles());
    testsupport::saveScreenshot(m_frame.get(), "screencanvas-locked");
    setLayoutLocked(false);
}

TEST(ZoomControlsScreenshot, TheStripAt150Percent)
{
    actions_test::loadShippedIcons();
    const std::unique_ptr<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"zoom controls", wxPoint(40, 40)));
    auto* const controls = new kelm::gui::wx::ZoomControls(frame.get());
    FixedTarget target;
    controls->setTarget(&target);
    EXPECT_EQ(controls->zoomPercent(), 150);
    EXPECT_EQ(controls->fitToggle().selectedValue(), 0);
    frame->SetClientSize(controls->GetBestSize());
    controls->SetSize(frame->GetClientSize());
    frame->Show();
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "zoomcontrols");
    controls->setTarget(nullptr);
}
