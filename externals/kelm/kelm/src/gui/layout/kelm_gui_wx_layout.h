// Layouts written as one nested expression of boxes, windows and spacers instead of sizers
// created one by one. The expression is a value built on the stack; evaluating it creates
// the toolkit's box sizers, appends the items in the order written and hands back the
// outermost sizer item, which a window or an enclosing sizer then owns. A description is
// evaluated once: a window or sizer belongs to one sizer only, so evaluating it again throws.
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
class LayoutGrid;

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

    std::variant<wxWindow*, wxSizer*, std::shared_ptr<const LayoutBox>, std::shared_ptr<const LayoutGrid>, Spacer>
        element;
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

    // A null window appends nothing; createdItem then receives null.
    LayoutBox& add(wxWindow* window, int proportion = 0, int flags = 0, int border = 0,
                   wxSizerItem** createdItem = nullptr);
    // The same with wxALIGN_CENTRE_VERTICAL cleared first: wxEXPAND and vertical centring
    // contradict each other in a vertical box.
    LayoutBox& addUncentred(wxWindow* window, int proportion = 0, int flags = 0, int border = 0,
                            wxSizerItem** createdItem = nullptr);
    // The evaluated box takes ownership of the sizer. A null sizer appends nothing.
    LayoutBox& add(wxSizer* sizer, int proportion = 0, int flags = 0, int border = 0,
                   wxSizerItem** createdItem = nullptr);
    LayoutBox& addUncentred(wxSizer* sizer, int proportion = 0, int flags = 0, int border = 0,
                            wxSizerItem** createdItem = nullptr);
    // A nested box or grid: its sizer and its own item are made once, when this box is.
    LayoutBox& add(const LayoutBox& box, int proportion = 0, int flags = 0, int border = 0,
                   wxSizerItem** createdItem = nullptr);
    LayoutBox& addUncentred(const LayoutBox& box, int proportion = 0, int flags = 0, int border = 0,
                            wxSizerItem** createdItem = nullptr);
    LayoutBox& add(const LayoutGrid& grid, int proportion = 0, int flags = 0, int border = 0,
                   wxSizerItem** createdItem = nullptr);
    LayoutBox& addUncentred(const LayoutGrid& grid, int proportion = 0, int flags = 0, int border = 0,
                            wxSizerItem** createdItem = nullptr);
    // Spacers of size pixels: square, along a row (size × 1) and down a column (1 × size).
    LayoutBox& space(int size, int proportion = 0, int flags = 0, int border = 0);
    LayoutBox& spaceAcross(int size, int proportion = 0, int flags = 0, int border = 0);
    LayoutBox& spaceDown(int size, int proportion = 0, int flags = 0, int border = 0);
    // A spacer of size 0 that takes proportion of the free space.
    LayoutBox& stretch(int proportion = 1, int flags = 0);
    // A square spacer with wxALIGN_CENTRE_VERTICAL cleared.
    LayoutBox& spaceUncentred(int size, int proportion = 0, int flags = 0, int border = 0);
    LayoutBox& addItem(LayoutItem item);

    int orientation() const noexcept { return m_orientation; }
    // -1 until an evaluation resolves it; the resolved gap afterwards.
    int gap() const noexcept { return m_gap; }
    const std::vector<LayoutItem>& items() const noexcept { return m_items; }

    // Creates the box's sizer (gap -1 takes givenGap) and its sizer item with proportion,
    // flags and border, then appends every item; nested boxes get this box's gap as
    // theirs to take. The caller owns the item, and through it the sizer. A second
    // evaluation throws kelm::InternalException "Layout evaluated twice".
    std::unique_ptr<wxSizerItem> evaluate(int givenGap, int proportion, int flags, int border) const;

private:
    int m_orientation;
    mutable int m_gap;
    wxSizer** m_createdSizer;
    std::vector<LayoutItem> m_items;
    mutable bool m_evaluated = false;
};

// A form of rows and columns: a wxFlexGridSizer filled row by row. Gaps of -1 take the gap
// of the enclosing level (and stay -1 here); the growable columns, then rows, are set once
// the items are in, an index of -1 skipped.
class LayoutGrid
{
public:
    LayoutGrid(int rows, int columns, int rowGap = -1, int columnGap = -1, wxFlexGridSizer** createdSizer = nullptr);

    // As LayoutBox's: a null window or sizer appends nothing and its createdItem receives null.
    LayoutGrid& add(wxWindow* window, int proportion = 0, int flags = 0, int border = 0,
                    wxSizerItem** createdItem = nullptr);
    LayoutGrid& addUncentred(wxWindow* window, int proportion = 0, int flags = 0, int border = 0,
                             wxSizerItem** createdItem = nullptr);
    LayoutGrid& add(wxSizer* sizer, int proportion = 0, int flags = 0, int border = 0,
                    wxSizerItem** createdItem = nullptr);
    LayoutGrid& add(const LayoutBox& box, int proportion = 0, int flags = 0, int border = 0,
                    wxSizerItem** createdItem = nullptr);
    LayoutGrid& addUncentred(const LayoutBox& box, int proportion = 0, int flags = 0, int border = 0,
                             wxSizerItem** createdItem = nullptr);
    LayoutGrid& space(int size, int proportion = 0, int flags = 0, int border = 0);
    LayoutGrid& addItem(LayoutItem item);
    LayoutGrid& growableColumn(int index, int proportion = 0);
    LayoutGrid& growableRow(int index, int proportion = 0);

    int rows() const noexcept { return m_rows; }
    int columns() const noexcept { return m_columns; }
    int rowGap() const noexcept { return m_rowGap; }
    int columnGap() const noexcept { return m_columnGap; }
    const std::vector<LayoutItem>& items() const noexcept { return m_items; }

    // As LayoutBox::evaluate, with the same once rule.
    std::unique_ptr<wxSizerItem> evaluate(int givenGap, int proportion, int flags, int border) const;

private:
    int m_rows;
    int m_columns;
    int m_rowGap;
    int m_columnGap;
    wxFlexGridSizer** m_createdSizer;
    std::vector<LayoutItem> m_items;
    std::vector<std::pair<int, int>> m_growableColumns;
    std::vector<std::pair<int, int>> m_growableRows;
    mutable bool m_evaluated = false;
};

namespace Layout {

// A vertical wxBoxSizer holding box (evaluated with gap, proportion 1 and wxEXPAND) becomes
// window's sizer, the old one deleted, and the window's size hints follow it.
void setOnWindow(wxWindow* window, const LayoutBox& box, int gap = 0);
// The same with the box's flags wxEXPAND | wxALL and border round it.
void setOnWindow(wxWindow* window, int border, const LayoutBox& box, int gap = 0);
// A page's root: box with wxEXPAND | wxALL and the standard spacing round it, its gap -1
// taking the standard spacing too.
void pageRootLayout(wxWindow* window, const LayoutBox& box);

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
