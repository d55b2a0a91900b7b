// A new basic cell renderer: margins of 2 and 2 that narrow the content rectangle by as much
// on every side, the default pen and brush, and no reference held by anyone yet.

#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"

#include "gui/grid/kelm_gui_wx_modelgrid.h"

#include "test_gui_app.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <memory>

using namespace kelm::gui::wx;

TEST(BasicGridCellRendererRules, NewRendererHasMarginsTwoAndTwoDefaultsAndNoReference)
{
    const auto basic = std::make_unique<BasicGridCellRenderer>();
    EXPECT_EQ(basic->policy.paddingX, 2);
    EXPECT_EQ(basic->policy.paddingY, 2);
    EXPECT_FALSE(basic->policy.pen.IsOk());
    EXPECT_FALSE(basic->policy.brush.IsOk());
    EXPECT_EQ(basic->refCount(), 0);

    // The first holder counts one; its release ends the renderer.
    const GridCellRendererPtr held = kelm::makeRC<BasicGridCellRenderer>();
    EXPECT_EQ(held->refCount(), 1);
}

TEST(BasicGridCellRendererRules, MarginsNarrowTheContentOnEverySide)
{
    const testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"cells"));
    auto* const grid = new ModelGrid(frame.get());
    wxBitmap canvas(120, 30, 24);
    wxMemoryDC dc(canvas);
    GridCellRenderInfo info(*grid, dc, wxRect(10, 4, 100, 20), 0, 0, 0);
    BasicGridCellRenderer renderer;
    renderer.drawParts(info, DrawPart::Padding);
    EXPECT_EQ(info.contentRect, wxRect(12, 6, 96, 16));
    EXPECT_EQ(info.cellRect, wxRect(10, 4, 100, 20));
}
