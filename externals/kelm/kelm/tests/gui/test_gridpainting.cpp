// The colour rules of cells and what a render repaints after scrolls, resizes and dirty cells.
#include "gui/grid/kelm_gui_gridgeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace kelm::gui;

// The colours differ from role to role, so a mix-up shows. selectionText is a single blue step
// away from background: 254 against 255.
const GridColours kColours{
    .background = {255, 255, 255}, .text = {0, 0, 0}, .alternateRow = {240, 240, 250},
    .selection = {0, 120, 215}, .selectionText = {255, 255, 254},
    .disabledBackground = {200, 200, 200}, .disabledText = {109, 109, 109},
    .disabledSelection = {190, 195, 205}, .disabledSelectionText = {100, 100, 110}};

TEST(GridCellColours, HalfwayMixTruncatesPerChannel)
{
    // Channel by channel: (0 + 255) / 2 = 127.5 becomes 127, (120 + 255) / 2 = 187.5 becomes 187,
    // and (215 + 255) / 2 = 235. Swapping the arguments must not change this.
    EXPECT_EQ(halfwayMix({0, 120, 215}, {255, 255, 255}), wxColour(127, 187, 235));
    EXPECT_EQ(halfwayMix({255, 255, 255}, {0, 120, 215}), wxColour(127, 187, 235));
    EXPECT_EQ(halfwayMix({10, 10, 11}, {10, 10, 10}), wxColour(10, 10, 10));
    // The result is opaque even when both inputs are fully transparent.
    EXPECT_EQ(halfwayMix(wxColour(1, 2, 3, 0), wxColour(1, 2, 3, 0)).Alpha(), 255);
}

TEST(GridCellColours, NormalAndDisabledLooks)
{
    const wxColour unfocusedSelection = halfwayMix(kColours.selection, kColours.background);
    // States combine by adding bits: 0x60 is selected and disabled, 0xC0 hovered and selected. A
    // disabled cell changes its text but not its background. Without the normal look, hovering and
    // alternate rows have no effect, while a selection still shows unless it is hidden.
    struct Case {
        const char* name;
        GridColourFlags flags;
        int row, state;
        wxColour background, text;
    } cases[] = {
        {"plain", {}, 0, 0, kColours.background, kColours.text},
        {"alternate odd", {.alternateRows = true}, 1, 0, kColours.alternateRow, kColours.text},
        {"alternate even", {.alternateRows = true}, 2, 0, kColours.background, kColours.text},
        {"selected focused", {.hasFocus = true}, 0, 0x40, kColours.selection, kColours.selectionText},
        {"selected unfocused", {}, 0, 0x40, unfocusedSelection, kColours.selectionText},
        {"selected unfocused hidden", {.hideSelectionWhenUnfocused = true}, 0, 0x40, kColours.background,
         kColours.text},
        {"selected unfocused undimmed", {.dimSelectionWhenUnfocused = false}, 0, 0x40, kColours.selection,
         kColours.selectionText},
        {"disabled cell", {}, 0, 0x20, kColours.background, kColours.disabledText},
        {"disabled selected cell", {.hasFocus = true}, 0, 0x60, kColours.selection,
         kColours.disabledSelectionText},
        {"hovered", {}, 0, 0x80, halfwayMix(kColours.selection, kColours.background), kColours.text},
        {"hovered alternate", {.alternateRows = true}, 1, 0x80,
         halfwayMix(kColours.selection, kColours.alternateRow), kColours.text},
        {"hovered selected", {.hasFocus = true}, 0, 0xC0, halfwayMix(kColours.background, kColours.selection),
         kColours.selectionText},
        {"grid disabled", {.normalLook = false}, 0, 0, kColours.disabledBackground, kColours.disabledText},
        {"grid disabled odd row", {.normalLook = false, .alternateRows = true}, 1, 0x80,
         kColours.disabledBackground, kColours.disabledText},
        {"grid disabled selected", {.normalLook = false}, 0, 0x40, kColours.disabledSelection,
         kColours.disabledSelectionText},
        {"grid disabled selected hidden", {.normalLook = false, .hideSelectionWhenUnfocused = true}, 0, 0x40,
         kColours.disabledBackground, kColours.disabledText},
    };
    for (const auto& c : cases) {
        const auto [background, text] = cellColourRule(kColours, c.flags, c.row, c.state);
        EXPECT_EQ(background, c.background) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(GridCellColours, ResultsAreOpaque)
{
    GridColours translucent = kColours;
    // Alpha 40 and alpha 0 must both come out as 255 with red, green and blue untouched; the
    // colour is not blended.
    translucent.background = wxColour(10, 20, 30, 40);
    translucent.text = wxColour(1, 2, 3, 0);
    const auto [background, text] = cellColourRule(translucent, {}, 0, 0);
    EXPECT_EQ(background, wxColour(10, 20, 30, 255));
    EXPECT_EQ(text, wxColour(1, 2, 3, 255));
}

// A view with nothing to do: the offset equals the last one, and client, held picture and buffer
// are all 300 by 200. Tests change single fields, so a step in the plan comes from that change.
RenderInput settled()
{
    RenderInput in;
    in.ox = 0;
    in.oy = 160;
    in.lastX = 0;
    in.lastY = 160;
    in.cw = in.heldWidth = in.bufferWidth = 300;
    in.ch = in.heldHeight = in.bufferHeight = 200;
    return in;
}

TEST(GridRenderPlan, ScrollsPaintOnlyTheExposedStrip)
{
    struct Case {
        const char* name;
        int dx, dy;
        // Rectangles are x, y, width, height in content coordinates, and the flag asks for
        // clearing first. Scrolling down 16 shows content 176 to 376, of which the last 16 pixels,
        // from 360, are new. The diagonal strips overlap in the corner.
        std::vector<RenderStep> steps;
    } cases[] = {
        {"down one row", 0, 16, {{{0, 160 + 16 + 200 - 16, 300, 16}, true}}},
        {"up one row", 0, -16, {{{0, 144, 300, 16}, true}}},
        {"right", 20, 0, {{{20 + 300 - 20, 160, 20, 200}, true}}},
        {"left", -20, 0, {{{-20, 160, 20, 200}, true}}},
        {"diagonal", 5, 16, {{{305 - 5, 176, 5, 200}, true}, {{5, 176 + 200 - 16, 300, 16}, true}}},
    };
    for (const auto& c : cases) {
        RenderInput in = settled();
        in.ox += c.dx;
        in.oy += c.dy;
        const RenderPlan plan = planRender(in);
        EXPECT_FALSE(plan.full) << c.name;
        EXPECT_TRUE(plan.shift) << c.name;
        EXPECT_EQ(plan.dx, c.dx) << c.name;
        EXPECT_EQ(plan.dy, c.dy) << c.name;
        EXPECT_FALSE(plan.recreate) << c.name;
        EXPECT_EQ(plan.steps, c.steps) << c.name;
    }
}

TEST(GridRenderPlan, LargeScrollsAndInvalidationRepaintEverything)
{
    // At 200, the full height of the view, no line of the old picture stays visible, so there is
    // nothing to shift. The full repaint covers 301 by 201, one pixel more each way.
    for (int dy : {200, -200, 1000}) {
        RenderInput in = settled();
        in.oy += dy;
        const RenderPlan plan = planRender(in);
        EXPECT_TRUE(plan.full) << dy;
        EXPECT_FALSE(plan.shift) << dy;
        EXPECT_EQ(plan.steps, (std::vector<RenderStep>{{{0, 160 + dy, 301, 201}, true}})) << dy;
    }
    RenderInput in = settled();
    in.fullRepaint = true;
    EXPECT_TRUE(planRender(in).full);

    // Scrolled and resized at once: a shifted picture would keep a stale edge.
    RenderInput both = settled();
    both.oy += 16;
    both.ch = 260;
    // The 260 high client does not fit the 200 high buffer, so a new one is needed as well as the
    // full repaint.
    const RenderPlan plan = planRender(both);
    EXPECT_TRUE(plan.full);
    EXPECT_TRUE(plan.recreate);
    EXPECT_EQ(plan.bufferHeight, 260);
}

TEST(GridRenderPlan, DirtyCellsPaintTheHeldAreaWithoutClearing)
{
    RenderInput in = settled();
    in.haveDirtyCells = true;
    // Dirty cells are painted over the existing picture, so the step spans the held 300 by 200 and
    // its clear flag is false.
    EXPECT_EQ(planRender(in).steps, (std::vector<RenderStep>{{{0, 160, 300, 200}, false}}));
    in.haveDirtyCells = false;
    EXPECT_TRUE(planRender(in).steps.empty());
}

TEST(GridRenderPlan, BufferGrowsOnlyAndKeepsItsPicture)
{
    // First render: no buffer yet.
    RenderInput first;
    first.cw = 300;
    first.ch = 200;
    first.fullRepaint = true;
    RenderPlan plan = planRender(first);
    EXPECT_TRUE(plan.recreate);
    EXPECT_EQ(plan.bufferWidth, 300);
    EXPECT_EQ(plan.bufferHeight, 200);

    // Shrinking keeps the buffer; growing back within its size does not recreate it.
    RenderInput shrink = settled();
    // A client of 200 still fits the 300 wide buffer and exposes nothing, so there are no steps.
    shrink.cw = 200;
    plan = planRender(shrink);
    EXPECT_FALSE(plan.recreate);
    EXPECT_TRUE(plan.steps.empty());
    RenderInput regrow = settled();
    // The picture is valid up to 200 while the buffer is 300 wide, so the strip from x = 200, 100
    // wide, is painted without a new buffer.
    regrow.heldWidth = 200;
    plan = planRender(regrow);
    EXPECT_FALSE(plan.recreate);
    EXPECT_EQ(plan.steps, (std::vector<RenderStep>{{{200, 160, 100, 200}, true}}));

    // Growing beyond it recreates it with the old picture and paints both new strips.
    RenderInput grow = settled();
    grow.cw = 350;
    grow.ch = 260;
    plan = planRender(grow);
    EXPECT_TRUE(plan.recreate);
    // The steps cover just the new strips, so the old pixels have to be carried into the new
    // buffer or the rest would be blank.
    EXPECT_TRUE(plan.keepPicture);
    EXPECT_EQ(plan.bufferWidth, 350);
    EXPECT_EQ(plan.bufferHeight, 260);
    // The right strip stops at the held height of 200 and the bottom one, from 160 + 200 = 360,
    // spans the new width of 350, so the corner is painted once.
    EXPECT_EQ(plan.steps, (std::vector<RenderStep>{{{300, 160, 50, 200}, true}, {{0, 360, 350, 60}, true}}));

    // A zero-sized client never makes a buffer.
    RenderInput empty;
    // Even a requested full repaint must not create a buffer while width and height are zero.
    empty.fullRepaint = true;
    EXPECT_FALSE(planRender(empty).recreate);
}

} // namespace
