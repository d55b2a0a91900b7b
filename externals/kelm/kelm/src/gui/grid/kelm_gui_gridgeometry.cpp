/*
 * Works out label placement, check-box geometry, cell colours and repaint steps for a grid, from
 * arguments alone and without drawing. A label is aligned horizontally, then vertically, and
 * shortened last unless right alignment has done so already. Cell state bits become a check-box
 * kind and then native renderer flags, while the cell is split between box and content. Render
 * planning compares the present scroll offset and size with the last picture and picks one full
 * repaint or a few partial steps.
 */
#include "gui/grid/kelm_gui_gridgeometry.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <utility>

namespace kelm::gui {

namespace {

// The DC's label flags (wxALIGN_*).
constexpr int AlignCentreHorizontal = 0x100;
constexpr int AlignRight = 0x200;
constexpr int AlignBottom = 0x400;
constexpr int AlignCentreVertical = 0x800;

// The native renderer's check-box flags (wxCONTROL_*).
constexpr int ControlDisabled = 0x01;
constexpr int ControlCurrent = 0x10;
constexpr int ControlChecked = 0x40;
constexpr int ControlUndetermined = 0x80;

} // namespace

CellLabelLayout layoutCellLabel(String text, wxRect r, int horizontal, int vertical, bool ellipsize,
                                int textHeight, const wx::TextMeasurer& measureText)
{
    // Alignment and the ellipsis fit ask for the same texts' widths, the cut text's often not
    // last: each measurement is a text layout of its own, so the last few are kept.
    constexpr std::size_t Kept = 4;
    std::array<std::pair<String, int>, Kept> measured;
    std::size_t count = 0;
    // The memo is a ring: a fifth distinct text overwrites the oldest slot. The lambda refers to
    // locals, so it must not outlive this call.
    const wx::TextMeasurer measure = [&](const String& t) {
        for (std::size_t i = 0; i < std::min(count, Kept); ++i)
            if (measured[i].first == t)
                return measured[i].second;
        const int width = measureText(t);
        measured[count++ % Kept] = {t, width};
        return width;
    };
    int flags = 0;
    bool shortened = false;
    bool exact = true;
    // With r at x 10 and width 100, a 40 pixel text gets x 40 and width 40. A 130 pixel text would
    // start at -5, so when ellipsizing r is kept, exact turns false and the cut at the end
    // shortens the text to 100.
    if (horizontal == 1) {
        const int tw = measure(text);
        const int x = r.x + (r.width - tw) / 2;
        if (!(ellipsize && x < r.x))
            r = wxRect(x, r.y, tw, r.height);
        else
            exact = false;
        flags |= AlignCentreHorizontal;
    } else if (horizontal == 2) {
        if (ellipsize) {
            // The cut must come before r shrinks: the start position depends on the shortened
            // text's width, and afterwards r no longer tells how much room there was.
            text = wx::truncatedWithEllipsis(std::move(text), r.width, measure);
            shortened = true;
        }
        const int tw = measure(text);
        r.x += r.width - tw - 1;
        r.width = tw;
        flags |= AlignRight;
    }
    if (vertical == 1) {
        const int y = r.y + (r.height - textHeight) / 2;
        flags |= AlignCentreVertical;
        if (!(ellipsize && y < r.y))
            r = wxRect(r.x, y, r.width, textHeight);
        else
            exact = false;
    } else if (vertical == 2) {
        r.y += r.height - textHeight - 1;
        r.height = textHeight;
        flags |= AlignBottom;
    }
    if (ellipsize && !shortened)
        text = wx::truncatedWithEllipsis(std::move(text), r.width, measure);
    return {std::move(text), r, flags, exact};
}

wxRect centredRect(const wxRect& rect, const wxSize& box)
{
    return {rect.x + (rect.width - box.x) / 2, rect.y + (rect.height - box.y) / 2, box.x, box.y};
}

wxRect checkBoxRect(wxRect rect, int alignment, int padding, const wxSize& box)
{
    // Narrowing the rectangle to the box leaves centredRect only the vertical centring to do.
    // Alignment 2 takes this path too, so a right-aligned column also has its box at the left.
    if (alignment != 1) {
        rect.x += padding;
        rect.width = box.x;
    }
    return centredRect(rect, box);
}

wxRect contentRectAfterCheckBox(wxRect content, int padding, const wxSize& box)
{
    const int taken = box.x + 2 * padding;
    content.x += taken;
    content.width -= taken;
    return content;
}

int checkBoxKind(int state)
{
    // Checked wins when both bits are set.
    if (state & CellState::Checked)
        return 1;
    if (state & CellState::Undetermined)
        return 2;
    return 0;
}

int checkBoxFlags(int kind, int state)
{
    // State bits cannot be passed on as they are: 0x10 means Undetermined in CellState but
    // ControlCurrent here. The mark comes from kind alone.
    int flags = kind == 1 ? ControlChecked : kind == 2 ? ControlUndetermined : 0;
    if (state & CellState::Current)
        flags |= ControlCurrent;
    if (state & CellState::Disabled)
        flags |= ControlDisabled;
    return flags;
}

wxColour halfwayMix(const wxColour& a, const wxColour& b)
{
    const auto mix = [](int x, int y) {
        // Truncated, not rounded: 255 and 0 give 127.5 and so 127, in either order.
        return static_cast<unsigned char>(static_cast<int>((x - y) * 0.5 + y));
    };
    return {mix(a.Red(), b.Red()), mix(a.Green(), b.Green()), mix(a.Blue(), b.Blue()), 255};
}

std::pair<wxColour, wxColour> cellColourRule(const GridColours& c, const GridColourFlags& f, int row,
                                             int state)
{
    const bool selected = (state & CellState::Selected) != 0;
    wxColour background, text;
    if (f.normalLook) {
        const wxColour& rowBackground =
            f.alternateRows && (row & 1) ? c.alternateRow : c.background;
        if (selected) {
            text = c.selectionText;
            // The hide flag counts only without focus and with dimming on; with dimming off a
            // selection keeps its full colour.
            if (f.hasFocus || !f.dimSelectionWhenUnfocused) {
                background = c.selection;
            } else if (f.hideSelectionWhenUnfocused) {
                background = c.background;
                text = c.text;
            } else {
                background = halfwayMix(c.selection, c.background);
            }
        } else {
            background = rowBackground;
            text = c.text;
        }
        if (state & CellState::Disabled)
            text = selected ? c.disabledSelectionText : c.disabledText;
        if (state & CellState::Hovered) {
            // A cell that still shows its row's background is mixed with the selection colour,
            // because mixing it with the row background would change nothing.
            background = background == rowBackground ? halfwayMix(c.selection, background)
                                                     : halfwayMix(rowBackground, background);
        }
    } else if (selected && !f.hideSelectionWhenUnfocused) {
        background = c.disabledSelection;
        text = c.disabledSelectionText;
    } else {
        background = c.disabledBackground;
        text = c.disabledText;
    }
    const auto opaque = [](const wxColour& x) { return wxColour(x.Red(), x.Green(), x.Blue(), 255); };
    return {opaque(background), opaque(text)};
}

RenderPlan planRender(const RenderInput& in)
{
    RenderPlan plan;
    plan.bufferWidth = in.bufferWidth;
    plan.bufferHeight = in.bufferHeight;
    const int dx = in.ox - in.lastX, dy = in.oy - in.lastY;
    const bool moved = dx != 0 || dy != 0;
    const int bw = in.heldWidth, bh = in.heldHeight;
    // A scroll together with a resize would shift a picture whose uncovered edge no strip
    // repaints: draw it all.
    const bool resized = in.cw != bw || in.ch != bh;
    // A scroll by the client size or more leaves no old pixels to reuse. An empty client area also
    // ends up here, since 0 >= 0.
    const bool full = in.fullRepaint || std::abs(dx) >= in.cw || std::abs(dy) >= in.ch || (moved && resized);
    if (full) {
        plan.full = true;
        // The planned buffer size never shrinks, so a client area that still fits needs no new
        // buffer.
        const bool grew = in.cw > plan.bufferWidth || in.ch > plan.bufferHeight;
        plan.bufferWidth = std::max(plan.bufferWidth, in.cw);
        plan.bufferHeight = std::max(plan.bufferHeight, in.ch);
        plan.recreate = grew && plan.bufferWidth > 0 && plan.bufferHeight > 0;
        plan.steps.push_back({{in.ox, in.oy, in.cw + 1, in.ch + 1}, true});
        return plan;
    }
    if (moved) {
        plan.shift = true;
        plan.dx = dx;
        plan.dy = dy;
    }
    if (in.haveDirtyCells)
        plan.steps.push_back({{in.ox, in.oy, std::min(in.cw, bw), std::min(in.ch, bh)}, false});
    // With width 200, scrolling from 100 to 130 gives dx 30: the picture moves 30 left and the
    // strip covers content 300 to 330. A move never meets a resize here, as both together were
    // sent to the full repaint.
    if (moved) {
        if (dx < 0)
            plan.steps.push_back({{in.ox, in.oy, -dx, in.ch}, true});
        else if (dx > 0)
            plan.steps.push_back({{in.ox + in.cw - dx, in.oy, dx, in.ch}, true});
        if (dy > 0)
            plan.steps.push_back({{in.ox, in.oy + in.ch - dy, in.cw, dy}, true});
        else if (dy < 0)
            plan.steps.push_back({{in.ox, in.oy, in.cw, -dy}, true});
    }
    // Growing from 200x100 to 250x130 gives a 50x100 strip at the right and a 250x30 strip below
    // that includes the corner. Nothing else is repainted, so a remade buffer has to carry the old
    // picture over.
    if (resized) {
        if (in.cw > plan.bufferWidth || in.ch > plan.bufferHeight) {
            plan.bufferWidth = std::max(plan.bufferWidth, in.cw);
            plan.bufferHeight = std::max(plan.bufferHeight, in.ch);
            plan.recreate = true;
            plan.keepPicture = true;
        }
        if (in.cw > bw)
            plan.steps.push_back({{in.ox + bw, in.oy, in.cw - bw, bh}, true});
        if (in.ch > bh)
            plan.steps.push_back({{in.ox, in.oy + bh, in.cw, in.ch - bh}, true});
    }
    return plan;
}

} // namespace kelm::gui
