/*
 * Exercises the layer bitmap, the two rectangle copies and the canvas on real wxWidgets bitmaps
 * and windows, judging them by pixel colours and by how often each drawing delegate ran. The
 * fixture shows a 120 × 80 child window. A canvas test attaches delegates to that window, changes
 * its size or marks layers dirty, and then paints, mostly into an off-screen white bitmap. In
 * those tests red means the base layer, blue the overlay, green the window's background and white
 * a pixel nobody painted, so one pixel read tells which path ran.
 */
#include "gui/paint/kelm_gui_wx_canvas.h"

#include "test_gui_app.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <memory>

using kelm::gui::wx::Canvas;
using kelm::gui::wx::CanvasDraw;
using kelm::gui::wx::copyRectBetweenBitmaps;
using kelm::gui::wx::copyRectToDC;
using kelm::gui::wx::LayerBitmap;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

// Converts the whole bitmap for each pixel read, which is slow but fine for a few probes. The
// point must lie inside the bitmap.
wxColour pixelAt(const wxBitmap& bitmap, int x, int y)
{
    const wxImage image = bitmap.ConvertToImage();
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

void fill(wxBitmap& bitmap, const wxColour& colour)
{
    // The DC is local so that its destructor deselects the bitmap, leaving it free for the next DC
    // or for reading.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
}

TEST(LayerBitmap, GrowsItsAllocationAndOnlyChangesTheLogicalSizeWhenSmaller)
{
    LayerBitmap layer;
    EXPECT_TRUE(layer.resize(100, 50));
    EXPECT_EQ(layer.bitmap().GetSize(), wxSize(100, 50));
    // Each axis grows on its own: width 80 fits in the allocated 100, height 60 exceeds 50, so the
    // allocation becomes 100 × 60.
    EXPECT_TRUE(layer.resize(80, 60));
    EXPECT_EQ(layer.bitmap().GetSize(), wxSize(100, 60));
    EXPECT_EQ(layer.size(), wxSize(80, 60));

    const wxBitmap before = layer.bitmap();
    // The result tells whether the logical size changed, not whether a bitmap was made: repeating
    // 80 × 60 gives false, shrinking to 30 × 20 gives true on the old bitmap.
    EXPECT_FALSE(layer.resize(80, 60));
    EXPECT_TRUE(layer.resize(30, 20));
    EXPECT_TRUE(layer.bitmap().IsSameAs(before));   // no new bitmap
    EXPECT_EQ(layer.allocatedSize(), wxSize(100, 60));
    EXPECT_EQ(layer.size(), wxSize(30, 20));

    layer.release();
    EXPECT_FALSE(layer.isValid());
    EXPECT_TRUE(layer.resize(10, 10));
    EXPECT_TRUE(layer.isValid());
}

TEST(LayerBitmap, SizesThatCannotBeMadeLeaveItInvalidAndTryAgainLater)
{
    LayerBitmap layer;
    EXPECT_FALSE(layer.resize(0, 0));
    EXPECT_FALSE(layer.isValid());
    // True again means only "size changed", so callers must ask isValid() before drawing. The
    // first call gave false because a new layer already has size 0 × 0.
    EXPECT_TRUE(layer.resize(-5, 20));
    EXPECT_FALSE(layer.isValid());
    EXPECT_TRUE(layer.resize(100'000, 100'000));
    EXPECT_FALSE(layer.isValid());
    EXPECT_TRUE(layer.resize(40, 30));
    EXPECT_TRUE(layer.isValid());
    EXPECT_EQ(layer.allocatedSize(), wxSize(40, 30));
}

TEST(CanvasCopies, CopyOneRectangleToTheSamePlace)
{
    wxBitmap source(20, 20, 24);
    wxBitmap target(20, 20, 24);
    fill(source, *wxRED);
    fill(target, *wxBLUE);
    // The rectangle covers 5 to 8 on both axes, so (8, 8) is its last pixel and (9, 9) the first
    // beyond it.
    copyRectBetweenBitmaps(source, target, wxRect(5, 5, 4, 4));
    EXPECT_EQ(pixelAt(target, 5, 5), *wxRED);
    EXPECT_EQ(pixelAt(target, 8, 8), *wxRED);
    EXPECT_EQ(pixelAt(target, 9, 9), *wxBLUE);
    EXPECT_EQ(pixelAt(target, 4, 5), *wxBLUE);

    wxBitmap shown(20, 20, 24);
    fill(shown, *wxGREEN);
    {
        wxMemoryDC dc(shown);
        copyRectToDC(source, dc, wxRect(0, 10, 20, 10));
    }
    EXPECT_EQ(pixelAt(shown, 3, 9), *wxGREEN);
    EXPECT_EQ(pixelAt(shown, 3, 10), *wxRED);
}

// A canvas on a child window, with delegates that count their calls and fill their layer.
class CanvasTest : public ::testing::Test
{
protected:
    // The frame is shown and its events handled before the canvas exists, so the window's first
    // size and paint events cannot disturb the delegate counts.
    CanvasTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"canvas", wxPoint(30, 30), wxSize(400, 300)))
    {
        // Not the frame's only child, which the frame would stretch over its client area.
        auto* const holder = new wxPanel(m_frame.get());
        m_window = new wxWindow(holder, wxID_ANY, wxPoint(0, 0), wxSize(120, 80));
        m_window->SetBackgroundColour(*wxGREEN);
        m_frame->Show();
        runPendingEvents();
        m_canvas = std::make_unique<Canvas>();
    }
    ~CanvasTest() override { m_canvas.reset(); }

    // The delegate keeps a reference to the counter, so the counter must outlive the canvas's use
    // of it. It fills only the size it is given, because the bitmap may be larger after a shrink.
    CanvasDraw counting(int& calls, wxColour colour)
    {
        return [&calls, colour](wxBitmap& bitmap, const wxSize& size) {
            ++calls;
            lastSize = size;
            wxMemoryDC dc(bitmap);
            dc.SetBrush(wxBrush(colour));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(wxPoint(0, 0), size);
        };
    }
    // The overlay marks only its top-left 10 × 10 corner.
    CanvasDraw corner(int& calls)
    {
        return [&calls](wxBitmap& bitmap, const wxSize&) {
            ++calls;
            wxMemoryDC dc(bitmap);
            dc.SetBrush(*wxBLUE_BRUSH);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(0, 0, 10, 10);
        };
    }

    // Paints into a 200 × 200 white bitmap.
    wxBitmap paintOnce()
    {
        wxBitmap target(200, 200, 24);
        fill(target, *wxWHITE);
        wxMemoryDC dc(target);
        m_canvas->paint(dc, false);
        // Deselects the bitmap before it is returned, since the local DC would otherwise still
        // hold it while the result is handed over.
        dc.SelectObject(wxNullBitmap);
        return target;
    }

    // Static, so the delegates can write it without capturing the fixture. It is not reset between
    // tests and means something only after a draw.
    static inline wxSize lastSize;
    Owned<wxFrame> m_frame;
    wxWindow* m_window = nullptr;
    std::unique_ptr<Canvas> m_canvas;
    int m_base = 0;
    int m_overlay = 0;
};

TEST_F(CanvasTest, OverlayInvalidationKeepsTheBaseAndShowsTheOverlayOnIt)
{
    m_canvas->attach(m_window, counting(m_base, *wxRED), corner(m_overlay));
    wxBitmap shown = paintOnce();
    EXPECT_EQ(m_base, 1);
    EXPECT_EQ(m_overlay, 1);
    EXPECT_EQ(pixelAt(shown, 2, 2), *wxBLUE);
    EXPECT_EQ(pixelAt(shown, 50, 50), *wxRED);
    EXPECT_EQ(m_canvas->dirtyRect(), wxRect(0, 0, 0, 0));

    paintOnce();   // nothing dirty: nothing drawn again
    EXPECT_EQ(m_base, 1);
    EXPECT_EQ(m_overlay, 1);

    m_canvas->invalidate();
    EXPECT_EQ(m_canvas->dirtyRect(), wxRect(0, 0, 120, 80));
    shown = paintOnce();
    EXPECT_EQ(m_base, 1);   // a base change needs invalidateAll
    EXPECT_EQ(m_overlay, 2);
    EXPECT_EQ(pixelAt(shown, 50, 50), *wxRED);

    // Redrawing the base also redraws the overlay, whose bitmap carries the base beneath its own
    // marks; hence the overlay count goes from 2 to 3.
    m_canvas->invalidateAll();
    paintOnce();
    EXPECT_EQ(m_base, 2);
    EXPECT_EQ(m_overlay, 3);
}

TEST_F(CanvasTest, GrowingTheWindowRedrawsBothLayers)
{
    m_canvas->attach(m_window, counting(m_base, *wxRED), corner(m_overlay));
    paintOnce();
    m_window->SetSize(160, 100);
    wxBitmap shown = paintOnce();
    EXPECT_EQ(m_base, 2);
    EXPECT_EQ(m_overlay, 2);
    EXPECT_EQ(lastSize, wxSize(160, 100));
    EXPECT_EQ(pixelAt(shown, 2, 2), *wxBLUE);
    EXPECT_EQ(pixelAt(shown, 150, 95), *wxRED);   // the grown part shows the base too

    // Growths the canvas is not told of (an owner's later size handler swallows the event),
    // with and without an overlay change before: the overlay still lies on the whole base.
    m_window->Bind(wxEVT_SIZE, [](wxSizeEvent&) {});
    const struct
    {
        bool invalidate;
        wxSize size;
    } growths[] = {{false, {180, 120}}, {true, {196, 150}}};
    for (const auto& growth : growths) {
        if (growth.invalidate)
            m_canvas->invalidate();
        // With the size event swallowed, the next paint has to notice the new size by itself.
        m_window->SetSize(growth.size);
        shown = paintOnce();
        EXPECT_EQ(pixelAt(shown, 2, 2), *wxBLUE) << growth.size.x;
        // Probes ground that is new in each round: (175, 115) lies outside the earlier 160 × 100,
        // and (191, 145) outside 180 × 120.
        EXPECT_EQ(pixelAt(shown, growth.size.x - 5, growth.size.y - 5), *wxRED) << growth.size.x;
        EXPECT_EQ(pixelAt(shown, 100, 50), *wxRED) << growth.size.x;
    }
}

TEST_F(CanvasTest, BaseOnlyCanvasShowsTheBaseBitmap)
{
    m_canvas->attach(m_window, counting(m_base, *wxRED), CanvasDraw());
    const wxBitmap shown = paintOnce();
    EXPECT_EQ(m_base, 1);
    EXPECT_EQ(pixelAt(shown, 119, 79), *wxRED);
    EXPECT_EQ(pixelAt(shown, 120, 79), *wxWHITE);   // only the client area is painted
    EXPECT_FALSE(m_canvas->overlayLayer().bitmap.isValid());
}

TEST_F(CanvasTest, OverlayOnlyCanvasShowsTheOverlay)
{
    m_canvas->attach(m_window, CanvasDraw(), counting(m_overlay, *wxBLUE));
    const wxBitmap shown = paintOnce();
    EXPECT_EQ(m_overlay, 1);
    EXPECT_EQ(pixelAt(shown, 60, 40), *wxBLUE);
    EXPECT_FALSE(m_canvas->baseLayer().bitmap.isValid());
}

TEST_F(CanvasTest, ShrinkingKeepsTheAllocationAndPaintsOnlyTheNewClientSize)
{
    m_canvas->attach(m_window, counting(m_base, *wxRED), corner(m_overlay));
    paintOnce();
    m_window->SetSize(60, 40);
    const wxBitmap shown = paintOnce();
    // Still the bitmap of the larger size (a copy held here would be unshared by drawing).
    EXPECT_EQ(m_canvas->baseLayer().bitmap.bitmap().GetSize(), wxSize(120, 80));
    EXPECT_EQ(m_canvas->baseLayer().bitmap.allocatedSize(), wxSize(120, 80));
    EXPECT_EQ(m_base, 2);   // the size changed: drawn again at 60 × 40
    EXPECT_EQ(pixelAt(shown, 59, 39), *wxRED);
    // The base bitmap still has 120 × 80 pixels, so white here shows that the copy stops at the
    // client size, not at the allocation.
    EXPECT_EQ(pixelAt(shown, 60, 20), *wxWHITE);
    EXPECT_EQ(pixelAt(shown, 20, 40), *wxWHITE);
}

TEST_F(CanvasTest, ZeroSizedWindowPaintsNothingAndUnmakeableBitmapClears)
{
    m_canvas->attach(m_window, counting(m_base, *wxRED), corner(m_overlay));
    // An empty client area leaves the DC untouched, without even clearing it, although both layers
    // are still dirty.
    m_window->SetSize(0, 0);
    wxBitmap shown = paintOnce();
    EXPECT_EQ(m_base, 0);
    EXPECT_EQ(pixelAt(shown, 0, 0), *wxWHITE);

    // A client area too large for a bitmap: the DC is cleared in the window's colour.
    m_window->SetSize(9000, 8000);
    shown = paintOnce();
    EXPECT_EQ(m_base, 0);
    EXPECT_EQ(pixelAt(shown, 5, 5), *wxGREEN);

    Canvas unattached;
    wxBitmap target(10, 10, 24);
    fill(target, *wxWHITE);
    {
        wxMemoryDC dc(target);
        // With no window attached there is neither a size nor a background colour, so painting and
        // invalidating must both do nothing.
        unattached.paint(dc, true);
        unattached.invalidateAll();
    }
    EXPECT_EQ(pixelAt(target, 5, 5), *wxWHITE);
}

TEST_F(CanvasTest, EraseEventsPaintOnlyWhileEraseIsEnabled)
{
    // Set before attach, because attach chooses the background style: without this call the window
    // gets wxBG_STYLE_PAINT, and erase events would not be used.
    m_canvas->setEraseEnabled(true);
    m_canvas->attach(m_window, counting(m_base, *wxRED), CanvasDraw());
    EXPECT_NE(m_window->GetBackgroundStyle(), wxBG_STYLE_PAINT);
    const auto erase = [this] {
        wxBitmap target(200, 200, 24);
        fill(target, *wxWHITE);
        {
            wxMemoryDC dc(target);
            wxEraseEvent event(m_window->GetId(), &dc);
            m_canvas->onEraseBackground(event);
        }
        return target;
    };
    wxBitmap shown = erase();
    EXPECT_EQ(m_base, 1);
    EXPECT_EQ(pixelAt(shown, 10, 10), *wxRED);
    EXPECT_EQ(pixelAt(shown, 150, 150), *wxGREEN);   // the rest of the DC in the window's colour
    EXPECT_FALSE(m_canvas->eraseEnabled());
    EXPECT_EQ(m_window->GetBackgroundStyle(), wxBG_STYLE_PAINT);

    // Makes the base dirty first, so an unchanged count proves that the erase event was ignored
    // and not merely served from a clean layer.
    m_canvas->invalidateAll();
    shown = erase();   // from now on erasing does nothing
    EXPECT_EQ(m_base, 1);
    EXPECT_EQ(pixelAt(shown, 10, 10), *wxWHITE);
}

TEST_F(CanvasTest, PaintEventsOfTheWindowReachTheCanvas)
{
    m_canvas->attach(m_window, counting(m_base, *wxRED), corner(m_overlay));
    EXPECT_EQ(m_window->GetBackgroundStyle(), wxBG_STYLE_PAINT);
    m_window->Refresh();
    m_window->Update();
    // The paint event may arrive only once the event loop runs, so the test waits for the count
    // instead of relying on Update().
    testsupport::runEventLoopUntil([this] { return m_base > 0; });
    EXPECT_EQ(m_base, 1);
    EXPECT_EQ(m_overlay, 1);

    m_window->SetSize(130, 90);   // the size event invalidates both layers
    m_window->Update();
    testsupport::runEventLoopUntil([this] { return m_base > 1; });
    EXPECT_EQ(m_base, 2);
    EXPECT_EQ(lastSize, wxSize(130, 90));
    testsupport::saveScreenshot(m_frame.get(), "canvas_two_layers");
}

} // namespace
