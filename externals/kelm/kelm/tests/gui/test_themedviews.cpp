/*
 * Checks how tree expanders are measured and drawn by swapping the process-wide native renderer
 * for one that reports a chosen size and records its draw calls. Scope guards install that
 * renderer and a DPI override, then put the former values back, so the tests don't affect each
 * other. The size tests cover the toolkit's own renderer, a usable size passed through unchanged,
 * and the scaled square used otherwise. The drawing test compares the recorded call with the
 * arguments given.
 */
#include "gui/edits/kelm_gui_wx_themedviews.h"

#include "test_gui_app.h"

#include "gui/app/kelm_gui_wx_dpi.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/renderer.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// Answers a fixed expander size and records the expanders it is asked to draw.
class RecordingRenderer : public wxDelegateRendererNative
{
public:
    struct Drawn
    {
        wxWindow* window;
        wxRect rect;
        int flags;
    };

    // The default base constructor delegates to the generic renderer, so calls that aren't
    // overridden here still work.
    explicit RecordingRenderer(wxSize expander) : m_expander(expander) {}

    wxSize GetExpanderSize(wxWindow* /*window*/) override { return m_expander; }
    void DrawTreeItemButton(wxWindow* window, wxDC& /*dc*/, const wxRect& rect, int flags) override
    {
        drawn.push_back({window, rect, flags});
    }

    std::vector<Drawn> drawn;

private:
    wxSize m_expander;
};

// The renderer every native drawing goes through, for a scope.
class ScopedRenderer
{
public:
    explicit ScopedRenderer(wxSize expander) : m_renderer(new RecordingRenderer(expander))
    {
        // The first Get() of a process installs the toolkit's own renderer over any set before.
        wxRendererNative::Get();
        m_previous = wxRendererNative::Set(m_renderer);
    }
    // Set() hands back the renderer it replaces, here the recording one, and the temporary
    // unique_ptr deletes it once the former renderer is back in place.
    ~ScopedRenderer() { std::unique_ptr<wxRendererNative>(wxRendererNative::Set(m_previous)); }
    ScopedRenderer(const ScopedRenderer&) = delete;
    ScopedRenderer& operator=(const ScopedRenderer&) = delete;

    RecordingRenderer& operator*() const { return *m_renderer; }

private:
    RecordingRenderer* m_renderer;   // the toolkit's while set
    wxRendererNative* m_previous = nullptr;
};

// Overrides the DPI for a scope. The setter returns the override it replaces, so nested scopes
// unwind in the right order.
class ScopedDpi
{
public:
    explicit ScopedDpi(unsigned dpi) : m_previous(setDpiOverride(dpi)) {}
    ~ScopedDpi() { setDpiOverride(m_previous); }
    ScopedDpi(const ScopedDpi&) = delete;
    ScopedDpi& operator=(const ScopedDpi&) = delete;

private:
    unsigned m_previous;
};

TEST(ThemedViews, TheNativeExpanderIsAPositiveSize)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"tree"));
    const wxSize size = treeExpanderSize(frame.get());
    EXPECT_GT(size.x, 0);
    EXPECT_GT(size.y, 0);
}

TEST(ThemedViews, WithoutANativeExpanderSizeASquareOfTenPixelsIsScaled)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"tree"));
    // A native size counts only if both sides are positive: 0 x 12 gives the whole 10 x 10 square,
    // not a mix. The square scales by dpi / 96, so 144 gives 15 and 120 gives 12 from 12.5. At 5
    // dpi the result is 1, not 0. A native 16 x 14 stays as it is at 144.
    const struct
    {
        wxSize native;
        unsigned dpi;
        wxSize expected;
    } cases[] = {
        {{16, 14}, 96, {16, 14}},  {{16, 14}, 144, {16, 14}}, {{0, 0}, 96, {10, 10}}, {{0, 0}, 144, {15, 15}},
        {{0, 0}, 192, {20, 20}},   {{0, 12}, 96, {10, 10}},   {{12, 0}, 96, {10, 10}}, {{-1, -1}, 120, {12, 12}},
        {{0, 0}, 5, {1, 1}},
    };
    for (const auto& c : cases) {
        // Both guards live for one row only, so each row starts from the real renderer and DPI.
        const ScopedRenderer renderer(c.native);
        const ScopedDpi dpi(c.dpi);
        EXPECT_EQ(treeExpanderSize(frame.get()), c.expected) << c.native.x << "x" << c.native.y << " at " << c.dpi;
    }
}

TEST(ThemedViews, TheExpanderIsDrawnByTheNativeRendererWithTheGivenFlags)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"tree"));
    wxBitmap bitmap(40, 40);
    wxMemoryDC dc(bitmap);
    const ScopedRenderer renderer(wxSize(9, 9));
    drawTreeExpander(frame.get(), dc, wxRect(3, 4, 9, 9), wxCONTROL_EXPANDED | wxCONTROL_CURRENT);
    // Asserted, not just expected, because the lines below index the first element.
    ASSERT_EQ((*renderer).drawn.size(), 1u);
    EXPECT_EQ((*renderer).drawn[0].window, frame.get());
    EXPECT_EQ((*renderer).drawn[0].rect, wxRect(3, 4, 9, 9));
    EXPECT_EQ((*renderer).drawn[0].flags, wxCONTROL_EXPANDED | wxCONTROL_CURRENT);
}

} // namespace
