/*
 * Turns a location into a row of crumbs and answers, for a given width, where each crumb sits,
 * what a point hits and what a mouse event should do. setCrumbs() comes first, then layout(),
 * because hitTest() reads the positions and text widths stored there. A hit goes into mouse(),
 * which keeps pressed and hover and returns an action for the caller to carry out. setOpenState()
 * records what is open, and updateHover() turns both states into highlight amounts.
 */
#include "filebrowser_addressbarlayout.h"

#include <algorithm>
#include <cmath>

namespace kelm::gui::wx {

HighlightPalette highlightPalette(bool dark)
{
    if (dark) {
        const Rgb fill{51, 51, 52};
        return {{105, 105, 114}, {fill, fill}, {fill, fill}, {fill, fill}, {fill, fill}};
    }
    return {{60, 127, 177},
            {{245, 251, 254}, {250, 253, 254}},
            {{232, 245, 252}, {238, 249, 254}},
            {{215, 239, 252}, {234, 246, 253}},
            {{166, 217, 244}, {189, 230, 253}}};
}

Rgb blendColour(Rgb background, Rgb colour, double t)
{
    const auto channel = [t](std::uint8_t from, std::uint8_t to) {
        // In double arithmetic, since to - from may be negative: 200 towards 100 at t = 0.25 gives
        // 175. The clamp keeps a t outside 0 … 1 from wrapping the byte.
        const double v = from + (static_cast<double>(to) - from) * t;
        return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    return {channel(background.r, colour.r), channel(background.g, colour.g), channel(background.b, colour.b)};
}

bool blendedHighlight(const HighlightPalette& palette, Rgb background, double hover, double open,
                      HighlightPalette& out)
{
    if (hover == 0 && open == 0)
        return false;
    // An open part ignores its hover amount, so its highlight stays the same while the mouse
    // passes over it.
    const double t = open != 0 ? open : hover;
    const auto g = [&](const HighlightGradient& in) {
        return HighlightGradient{blendColour(background, in.bottom, t), blendColour(background, in.top, t)};
    };
    out = {blendColour(background, palette.border, t), g(palette.upperOuter), g(palette.lowerOuter),
           g(palette.upperInner), g(palette.lowerInner)};
    return true;
}

std::vector<std::uint8_t> addressBarArrowPixels(bool down, bool dark, int& width, int& height)
{
    width = down ? 7 : 4;
    height = down ? 4 : 7;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4), 0);
    const std::uint8_t v = dark ? 241 : 0;
    for (int step = 0; step < 4; ++step) {
        // Each step away from the base loses a pixel at both ends: 0 … 6, 1 … 5, 2 … 4, then the
        // tip at 3. Swapping x and y turns the same triangle from right to down.
        for (int along = step; along <= 6 - step; ++along) {
            const int x = down ? along : step;
            const int y = down ? step : along;
            std::uint8_t* p = &pixels[static_cast<std::size_t>((y * width + x) * 4)];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return pixels;
}

void FileAddressBarLayout::setCrumbs(const ShellPath& path)
{
    std::vector<ShellPath> reversed;
    try {
        getBreadCrumbsReversed(path, reversed);
    } catch (const ShellException&) {
        // Deeper than a walk goes: the innermost crumbs gathered until then, the ones shown.
    }
    // Crumbs already there keep their highlight amounts; only path and name are replaced.
    crumbs.resize(reversed.size());
    for (std::size_t i = 0; i < reversed.size(); ++i) {
        FileAddressBarCrumb& crumb = crumbs[i];
        crumb.path = reversed[reversed.size() - 1 - i];
        crumb.name = crumb.path.getInFolderName();
    }
}

void FileAddressBarLayout::layout(int w, const TextMeasurer& measure)
{
    const int start = RootX + RootArrowWidth;
    int used = 0;
    bool fitting = true;
    bool anyFitted = false;
    // From the innermost crumb outwards. With w = 200 and start = 31 the limit is 154, so the
    // shown crumbs may take 123 pixels together.
    for (auto crumb = crumbs.rbegin(); crumb != crumbs.rend(); ++crumb) {
        crumb->textWidth = measure(crumb->name);
        crumb->width = crumb->textWidth + CrumbPadding;
        if (fitting && start + used + crumb->width <= w - start - DropButtonWidth) {
            used += crumb->width;
            crumb->visible = true;
            anyFitted = true;
        } else {
            // One crumb that does not fit hides the outer ones too, even narrower ones, so the row
            // has no gaps.
            fitting = false;
            crumb->visible = false;
        }
    }
    // This crumb may run into the drop button's area; hitTest() tests the button first, so the
    // button stays clickable.
    if (!crumbs.empty() && !anyFitted)
        crumbs.back().visible = true;
    int x = start;
    for (FileAddressBarCrumb& crumb : crumbs) {
        if (crumb.visible) {
            crumb.x = x;
            x += crumb.width;
        } else {
            crumb.x = -1;
        }
    }
}

AddressBarHit FileAddressBarLayout::hitTest(int px, int w) const
{
    if (px >= w - DropButtonWidth && px <= w - 1)
        return {AddressBarPart::DropButton, -1};
    if (px >= 0 && px <= RootX - 2)
        return {AddressBarPart::Icon, -1};
    if (px >= RootX && px <= RootX + RootArrowWidth - 1)
        return {AddressBarPart::RootArrow, -1};
    for (std::size_t i = 0; i < crumbs.size(); ++i) {
        const FileAddressBarCrumb& c = crumbs[i];
        if (!c.visible)
            continue;
        // Label and arrow share the crumb's whole width. A crumb at 31 with 40 pixels of text has
        // its label at 31 … 78 and its arrow at 79 … 90; the next one starts at 91.
        if (px >= c.x && px <= c.x + c.textWidth + 7)
            return {AddressBarPart::CrumbLabel, static_cast<int>(i)};
        if (px >= c.x + c.textWidth + 8 && px <= c.x + c.textWidth + 19)
            return {AddressBarPart::CrumbArrow, static_cast<int>(i)};
    }
    return {};
}

AddressBarMouseAction FileAddressBarLayout::mouse(AddressBarMouseKind kind, AddressBarHit hit,
                                                  AddressBarHit openState, int openIndex)
{
    bool click = false;
    switch (kind) {
    case AddressBarMouseKind::LeftDown:
        pressed = hit;
        break;
    case AddressBarMouseKind::LeftUp:
        // A click needs press and release on the same part and the same crumb.
        click = pressed == hit;
        pressed = {};
        break;
    case AddressBarMouseKind::Motion:
        hover = hit;
        break;
    case AddressBarMouseKind::Leave:
        hover = {};
        break;
    case AddressBarMouseKind::Dragging:
    case AddressBarMouseKind::Other:
        break;
    }
    const bool menuOpen = openState.part != AddressBarPart::None;
    const bool isCrumb = hit.index >= 0 && static_cast<std::size_t>(hit.index) < crumbs.size();
    using A = AddressBarMouseAction;
    switch (hit.part) {
    case AddressBarPart::None:
    case AddressBarPart::Icon:
        return click ? A{A::BeginEdit, -1} : A{};
    case AddressBarPart::RootArrow:
        // While a menu is open, merely moving onto another arrow or crumb asks for that one's
        // menu; the test against openIndex keeps the open one from being asked for again.
        return click || (menuOpen && openIndex != -1) ? A{A::OpenRootMenu, -1} : A{};
    case AddressBarPart::CrumbLabel:
        if (click && isCrumb)
            return {A::SelectCrumb, hit.index};
        return menuOpen && openIndex != hit.index ? A{A::OpenCrumbMenu, hit.index} : A{};
    case AddressBarPart::CrumbArrow:
        if (kind == AddressBarMouseKind::LeftDown || (menuOpen && openIndex != hit.index))
            return {A::OpenCrumbMenu, hit.index};
        return {};
    case AddressBarPart::DropButton:
        return click ? A{A::ShowDropList, -1} : A{};
    }
    return {};
}

bool FileAddressBarLayout::setOpenState(AddressBarHit hit, AddressBarHit& openState, int& openIndex)
{
    if (hit == openState)
        return false;
    // openState and openIndex belong to the caller; open is the layout's own copy, which
    // updateHover() reads.
    openState = hit;
    if (hit.part == AddressBarPart::RootArrow)
        openIndex = -1;
    else if (hit.isCrumb())
        openIndex = hit.index;
    open = hit;
    rootButtonOpen = hit.part == AddressBarPart::RootArrow ? 1 : 0;
    dropButtonOpen = hit.part == AddressBarPart::DropButton ? 1 : 0;
    for (std::size_t i = 0; i < crumbs.size(); ++i) {
        const double on = hit.isCrumb() && hit.index == static_cast<int>(i) ? 1 : 0;
        crumbs[i].labelOpen = crumbs[i].arrowOpen = on;
    }
    return true;
}

void FileAddressBarLayout::updateHover()
{
    rootButtonHover = hover.part == AddressBarPart::RootArrow ? 1 : 0;
    rootButtonOpen = open.part == AddressBarPart::RootArrow ? 1 : 0;
    dropButtonHover = hover.part == AddressBarPart::DropButton ? 1 : 0;
    dropButtonOpen = open.part == AddressBarPart::DropButton ? 1 : 0;
    for (std::size_t i = 0; i < crumbs.size(); ++i) {
        // An index of -1 matches no crumb, so hovering elsewhere clears them all. Their open
        // amounts stay as setOpenState() left them.
        const double on = hover.index == static_cast<int>(i) ? 1 : 0;
        crumbs[i].labelHover = crumbs[i].arrowHover = on;
    }
}

} // namespace kelm::gui::wx
