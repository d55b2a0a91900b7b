// The address bar's crumb row without a window: crumbs from a location, where each crumb
// goes in a bar of a given width, what a point hits, the highlight colours, what a mouse event
// does and which menu counts as open. Text widths come from the caller.
#pragma once

#include "filebrowser_shellpath.h"

#include "base/kelm_string.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelm::gui::wx {

enum class AddressBarPart { None = 0, Icon = 1, RootArrow = 2, CrumbLabel = 3, CrumbArrow = 4, DropButton = 5 };

struct AddressBarHit
{
    AddressBarPart part = AddressBarPart::None;
    int index = -1;   // the crumb for CrumbLabel and CrumbArrow
    bool operator==(const AddressBarHit&) const = default;
    bool isCrumb() const { return part == AddressBarPart::CrumbLabel || part == AddressBarPart::CrumbArrow; }
};

struct FileAddressBarCrumb
{
    ShellPath path;
    String name;
    double labelHover = 0, labelOpen = 0, arrowHover = 0, arrowOpen = 0;
    int x = -1;          // -1 when hidden
    int textWidth = 0;
    int width = 0;       // textWidth + CrumbPadding
    bool visible = false;
};

struct Rgb
{
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A gradient runs from its bottom colour up to its top colour.
struct HighlightGradient
{
    Rgb bottom, top;
    bool operator==(const HighlightGradient&) const = default;
};

struct HighlightPalette
{
    Rgb border;
    HighlightGradient upperOuter, lowerOuter, upperInner, lowerInner;
};

HighlightPalette highlightPalette(bool dark);
// Per channel background + (colour - background) × t.
Rgb blendColour(Rgb background, Rgb colour, double t);
// The palette blended from the background by the highlight's amount: the open amount when
// set, else the hover amount. False when both are 0 (nothing is drawn).
bool blendedHighlight(const HighlightPalette& palette, Rgb background, double hover, double open,
                      HighlightPalette& out);

// Pixels of the 4 × 7 right and 7 × 4 down triangles as RGBA rows, black or light grey in the
// dark theme, transparent elsewhere.
std::vector<std::uint8_t> addressBarArrowPixels(bool down, bool dark, int& width, int& height);

using TextMeasurer = std::function<int(const String&)>;

enum class AddressBarMouseKind { LeftDown, LeftUp, Motion, Dragging, Leave, Other };

// What a mouse event asks the bar to do.
struct AddressBarMouseAction
{
    enum Kind { Nothing, BeginEdit, OpenRootMenu, OpenCrumbMenu, SelectCrumb, ShowDropList } kind = Nothing;
    int index = -1;
    bool operator==(const AddressBarMouseAction&) const = default;
};

class FileAddressBarLayout
{
public:
    static constexpr int RootX = 19;
    static constexpr int RootArrowWidth = 12;
    static constexpr int DropButtonWidth = 15;
    static constexpr int CrumbPadding = 20;

    // Outermost first, reusing the crumbs in place.
    void setCrumbs(const ShellPath& path);
    // Places the crumbs in a bar w pixels wide: the innermost stay, the outermost go first,
    // and the last is shown even when nothing fits.
    void layout(int w, const TextMeasurer& measure);
    AddressBarHit hitTest(int px, int w) const;

    // The mouse table: updates pressed and hover, and says what to do given the open menu.
    AddressBarMouseAction mouse(AddressBarMouseKind kind, AddressBarHit hit, AddressBarHit openState, int openIndex);
    // Makes hit the open one; false when it already was. openIndex follows the crumb hits,
    // -1 for the root arrow, else stays.
    bool setOpenState(AddressBarHit hit, AddressBarHit& openState, int& openIndex);
    // The highlight amounts for painting from hover and open.
    void updateHover();

    std::vector<FileAddressBarCrumb> crumbs;
    double rootButtonHover = 0, rootButtonOpen = 0, dropButtonHover = 0, dropButtonOpen = 0;
    AddressBarHit hover, pressed, open;
};

} // namespace kelm::gui::wx
