// Layouts written as one nested expression of boxes, windows and spacers instead of sizers
// created one by one. The expression is a value built on the stack; evaluating it creates
// the toolkit's box sizers, appends the items in the order written and hands back the
// outermost sizer item, which a window or an enclosing sizer then owns.
//
//     Layout::setOnWindow(dialog, LayoutBox(wxVERTICAL, 0)
//         .addUncentred(content, 1, wxEXPAND)
//         .addUncentred(footer, 0, wxEXPAND));
#pragma once

#include "gui/layout/kelm_gui_wx_boxsizer.h"

#include <wx/sizer.h>

#include <memory>
#include <variant>
#include <vector>

class wxWindow;

namespace kelm::gui::wx {

class LayoutBox;

// One step of a box: its element and how it is added.
struct LayoutItem
{
    enum class SpacerShape
    {
        Square,       // size × size
        Horizontal,   // size wide, 1 high
        Vertical,     // 1 wide, size high
    };
    struct Spacer
    {
        SpacerShape shape = SpacerShape::Square;
        int size = 0;   // 0 with a proportion above 0: a stretch
    };

    std::variant<wxWindow*, wxSizer*, std::shared_ptr<const LayoutBox>, Spacer> element;
    int proportion = 0;
    int flags = 0;
    int border = 0;
    // Receives the sizer item the evaluation creates for the element; may be null.
    wxSizerItem** createdItem = nullptr;
};

// A horizontal or vertical box to fill. Both are BoxSizer(orientation, gap).
class LayoutBox
{
public:
    // gap -1: the gap of the enclosing level. createdSizer receives the box's sizer.
    explicit LayoutBox(int orientation, int gap = -1, wxSizer** createdSizer = nullptr);

    // A null window appends nothing.
    LayoutBox& add(wxWindow* window, int proportion = 0, int flags = 0, int border = 0,
                   wxSizerItem** createdItem = nullptr);
    // The same with wxALIGN_CENTRE_VERTICAL cleared first: wxEXPAND and vertical centring
    // contradict each other in a vertical box.
    LayoutBox& addUncentred(wxWindow* window, int proportion = 0, int flags = 0, int border = 0,
                            wxSizerItem** createdItem = nullptr);
    // The evaluated box takes ownership of the sizer.
    LayoutBox& add(wxSizer* sizer, int proportion = 0, int flags = 0, int border = 0,
                   wxSizerItem** createdItem = nullptr);
    LayoutBox& add(const LayoutBox& box, int proportion = 0, int flags = 0, int border = 0,
                   wxSizerItem** createdItem = nullptr);
    // Spacers of size pixels: square, along a row (size × 1) and down a column (1 × size).
    LayoutBox& space(int size, int proportion = 0, int flags = 0, int border = 0);
    LayoutBox& spaceAcross(int size, int proportion = 0, int flags = 0, int border = 0);
    LayoutBox& spaceDown(int size, int proportion = 0, int flags = 0, int border = 0);
    // A spacer of size 0 that takes proportion of the free space.
    LayoutBox& stretch(int proportion = 1, int flags = 0);
    LayoutBox& addItem(LayoutItem item);

    int orientation() const noexcept { return m_orientation; }
    int gap() const noexcept { return m_gap; }
    const std::vector<LayoutItem>& items() const noexcept { return m_items; }

    // Creates the box's sizer (gap -1 takes givenGap) and its sizer item with proportion,
    // flags and border, then appends every item; nested boxes get this box's gap as
    // theirs to take. The caller owns the item, and through it the sizer. Evaluate a box
    // once: a window or sizer belongs to one sizer only.
    std::unique_ptr<wxSizerItem> evaluate(int givenGap, int proportion, int flags, int border) const;

private:
    int m_orientation;
    int m_gap;
    wxSizer** m_createdSizer;
    std::vector<LayoutItem> m_items;
};

namespace Layout {

// A vertical wxBoxSizer holding box (evaluated with gap, proportion 1 and wxEXPAND) becomes
// window's sizer, the old one deleted, and the window's size hints follow it.
void setOnWindow(wxWindow* window, const LayoutBox& box, int gap = 0);
// The same with the box's flags wxEXPAND | wxALL and border round it.
void setOnWindow(wxWindow* window, int border, const LayoutBox& box, int gap = 0);

} // namespace Layout

// Builds one horizontal box of square spacers, one item at a time.
class SizerBuilder
{
public:
    // gap -1: the gap given to the first addItem.
    explicit SizerBuilder(int gap = -1) : m_gap(gap) {}
    SizerBuilder(const SizerBuilder&) = delete;
    SizerBuilder& operator=(const SizerBuilder&) = delete;
    ~SizerBuilder();

    // Creates the box on first use and appends a size × size spacer with proportion,
    // flags and border. Returns the box's sizer.
    wxSizer* addItem(int givenGap, int size, int proportion = 0, int flags = 0, int border = 0);
    // Hands the box on; the builder starts over afterwards.
    std::unique_ptr<wxSizer> release();

private:
    int m_gap;
    std::unique_ptr<BoxSizer> m_sizer;
};

// A row of gap standardPadding: a stretch (proportion 1, wxEXPAND), then a and b (each
// proportion 0, wxEXPAND, border 0), so that the windows sit at the right end. A null
// window is left out.
LayoutBox MakeRow(wxWindow* a, wxWindow* b);

} // namespace kelm::gui::wx
