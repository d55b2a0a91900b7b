// The desktop clipboard of copied gauges between two setups' canvases, and the repaint freeze
// the area installs.
#include "canvas/test_canvasfixture.h"

#include "install/screens_gaugeclipboard.h"
#include "install/screens_install.h"

#include "gauges/setup_gaugeclipboard.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_repaintfreeze.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ScreensClipboard = canvastest::CanvasFixture;

// The process's clipboard for the scope, then the one before.
class ClipboardScope
{
public:
    explicit ClipboardScope(std::unique_ptr<GaugeClipboard> clipboard)
        : m_previous(GaugeClipboard::install(std::move(clipboard)))
    {
    }
    ~ClipboardScope() { GaugeClipboard::install(std::move(m_previous)); }
    ClipboardScope(const ClipboardScope&) = delete;
    ClipboardScope& operator=(const ClipboardScope&) = delete;

private:
    std::unique_ptr<GaugeClipboard> m_previous;
};

} // namespace

TEST_F(ScreensClipboard, GaugesCopiedInOneSetupArePastedIntoAnother)
{
    const ClipboardScope desktop(std::make_unique<ToolkitGaugeClipboard>());
    setuptest::GaugeGridPage& first = showGridPage();
    auto* const other = new ScreenPanel(m_frame.get(), nullptr, m_clock);
    auto second = std::make_unique<setuptest::GaugeGridPage>();
    ASSERT_TRUE(second->ok());
    other->setSetup(second->model);
    other->setPage(setuptest::GaugeGridPage::PageNumber);

    // The bar of cell 6 of the first setup, copied.
    const std::shared_ptr<Gauge> copied = first.gauge(6);
    selectCells({6});
    selection().copy();
    ASSERT_TRUE(GaugeClipboard::instance().offers());
    {
        const wxClipboardLocker lock;
        ASSERT_TRUE(!!lock);
        EXPECT_TRUE(wxTheClipboard->IsSupported(wxDataFormat(L"GaugeCopyData-4927AC75E668")));
    }

    // Pasted by the other setup's canvas: one more gauge there, of the copied kind and place.
    GaugeModel& target = *second->page->gaugeModel();
    const int before = target.root().childCount();
    other->selection()->paste();
    ASSERT_EQ(target.root().childCount(), before + 1);
    ASSERT_EQ(other->selection()->size(), 1U);
    const std::shared_ptr<Gauge> pasted = other->selection()->first();
    EXPECT_EQ(pasted->typeCode(), copied->typeCode());
    EXPECT_EQ(pasted->rectangle().size, copied->rectangle().size);
    EXPECT_EQ(first.page->gaugeModel()->root().childCount(), before) << "the source is left as it was";

    other->setSetup(nullptr);
    other->Destroy();
    testsupport::runPendingEvents();
}

TEST(ScreensRepaintFreeze, AFreezeHoldsTheTopWindowItFoundUntilItsThaw)
{
    installTopWindowRepaintFreeze();
    const std::unique_ptr<wxFrame> top(new wxFrame(nullptr, wxID_ANY, L"top"));
    const std::unique_ptr<wxFrame> later(new wxFrame(nullptr, wxID_ANY, L"later"));
    wxWindow* const previous = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(top.get());
    {
        const RepaintFreeze outer;
        EXPECT_TRUE(top->IsFrozen());
        // Another window on top meanwhile: each thaw releases the window its freeze held.
        wxTheApp->SetTopWindow(later.get());
        {
            const RepaintFreeze inner;
            EXPECT_TRUE(later->IsFrozen());
        }
        EXPECT_FALSE(later->IsFrozen());
        EXPECT_TRUE(top->IsFrozen());
    }
    EXPECT_FALSE(top->IsFrozen());
    wxTheApp->SetTopWindow(previous);
    RepaintFreeze::setHook({});
}
