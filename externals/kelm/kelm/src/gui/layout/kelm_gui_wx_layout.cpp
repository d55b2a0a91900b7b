#include "gui/layout/kelm_gui_wx_layout.h"

#include "gui/layout/kelm_gui_wx_boxsizer.h"
#include "gui/app/kelm_gui_wx_metrics.h"

#include "base/kelm_exception.h"

#include <wx/window.h>

#include <utility>

namespace kelm::gui::wx {

namespace {

wxSize spacerSize(const LayoutItem::Spacer& spacer)
{
    switch (spacer.shape)
    {
    case LayoutItem::SpacerShape::Horizontal:
        return {spacer.size, 1};
    case LayoutItem::SpacerShape::Vertical:
        return {1, spacer.size};
    case LayoutItem::SpacerShape::Square:
        break;
    }
    return {spacer.size, spacer.size};
}

void markEvaluated(bool& evaluated)
{
    if (evaluated)
        throw kelm::InternalException(L"Layout evaluated twice");
    evaluated = true;
}

constexpr int uncentred(int flags)
{
    return flags & ~wxALIGN_CENTRE_VERTICAL;
}

// Appends the item's element to sizer (windows and sizers that are null append nothing) and
// hands the created item, or null, to the item's out-pointer.
void append(wxSizer& sizer, const LayoutItem& item, int gap)
{
    wxSizerItem* created = nullptr;
    if (const auto* window = std::get_if<wxWindow*>(&item.element)) {
        if (*window != nullptr)
            created = sizer.Add(*window, item.proportion, item.flags, item.border);
    } else if (const auto* nestedSizer = std::get_if<wxSizer*>(&item.element)) {
        if (*nestedSizer != nullptr)
            created = sizer.Add(*nestedSizer, item.proportion, item.flags, item.border);
    } else if (const auto* box = std::get_if<std::shared_ptr<const LayoutBox>>(&item.element)) {
        created = sizer.Add((*box)->evaluate(gap, item.proportion, item.flags, item.border).release());
    } else if (const auto* grid = std::get_if<std::shared_ptr<const LayoutGrid>>(&item.element)) {
        created = sizer.Add((*grid)->evaluate(gap, item.proportion, item.flags, item.border).release());
    } else if (const auto* spacer = std::get_if<LayoutItem::Spacer>(&item.element)) {
        const wxSize size = spacerSize(*spacer);
        created = sizer.Add(size.x, size.y, item.proportion, item.flags, item.border);
    }
    if (item.createdItem != nullptr)
        *item.createdItem = created;
}

} // namespace

LayoutBox::LayoutBox(int orientation, int gap, wxSizer** createdSizer)
    : m_orientation(orientation), m_gap(gap), m_createdSizer(createdSizer)
{
}

LayoutBox& LayoutBox::addItem(LayoutItem item)
{
    m_items.push_back(std::move(item));
    return *this;
}

LayoutBox& LayoutBox::add(wxWindow* window, int proportion, int flags, int border, wxSizerItem** createdItem)
{
    return addItem({window, proportion, flags, border, createdItem});
}

LayoutBox& LayoutBox::addUncentred(wxWindow* window, int proportion, int flags, int border,
                                   wxSizerItem** createdItem)
{
    return add(window, proportion, uncentred(flags), border, createdItem);
}

LayoutBox& LayoutBox::add(wxSizer* sizer, int proportion, int flags, int border, wxSizerItem** createdItem)
{
    return addItem({sizer, proportion, flags, border, createdItem});
}

LayoutBox& LayoutBox::addUncentred(wxSizer* sizer, int proportion, int flags, int border, wxSizerItem** createdItem)
{
    return add(sizer, proportion, uncentred(flags), border, createdItem);
}

LayoutBox& LayoutBox::add(const LayoutBox& box, int proportion, int flags, int border, wxSizerItem** createdItem)
{
    return addItem({std::make_shared<const LayoutBox>(box), proportion, flags, border, createdItem});
}

LayoutBox& LayoutBox::addUncentred(const LayoutBox& box, int proportion, int flags, int border,
                                   wxSizerItem** createdItem)
{
    return add(box, proportion, uncentred(flags), border, createdItem);
}

LayoutBox& LayoutBox::add(const LayoutGrid& grid, int proportion, int flags, int border, wxSizerItem** createdItem)
{
    return addItem({std::make_shared<const LayoutGrid>(grid), proportion, flags, border, createdItem});
}

LayoutBox& LayoutBox::addUncentred(const LayoutGrid& grid, int proportion, int flags, int border,
                                   wxSizerItem** createdItem)
{
    return add(grid, proportion, uncentred(flags), border, createdItem);
}

LayoutBox& LayoutBox::spaceUncentred(int size, int proportion, int flags, int border)
{
    return space(size, proportion, uncentred(flags), border);
}

LayoutBox& LayoutBox::space(int size, int proportion, int flags, int border)
{
    return addItem({LayoutItem::Spacer{LayoutItem::SpacerShape::Square, size}, proportion, flags, border});
}

LayoutBox& LayoutBox::spaceAcross(int size, int proportion, int flags, int border)
{
    return addItem({LayoutItem::Spacer{LayoutItem::SpacerShape::Horizontal, size}, proportion, flags, border});
}

LayoutBox& LayoutBox::spaceDown(int size, int proportion, int flags, int border)
{
    return addItem({LayoutItem::Spacer{LayoutItem::SpacerShape::Vertical, size}, proportion, flags, border});
}

LayoutBox& LayoutBox::stretch(int proportion, int flags)
{
    return space(0, proportion, flags, 0);
}

std::unique_ptr<wxSizerItem> LayoutBox::evaluate(int givenGap, int proportion, int flags, int border) const
{
    markEvaluated(m_evaluated);
    if (m_gap == -1)
        m_gap = givenGap;
    const int gap = m_gap;
    auto sizer = std::make_unique<BoxSizer>(m_orientation, gap);
    BoxSizer* const box = sizer.get();
    auto own = std::make_unique<wxSizerItem>(sizer.release(), proportion, flags, border, nullptr);
    if (m_createdSizer != nullptr)
        *m_createdSizer = box;
    for (const LayoutItem& item : m_items)
        append(*box, item, gap);
    return own;
}

LayoutGrid::LayoutGrid(int rows, int columns, int rowGap, int columnGap, wxFlexGridSizer** createdSizer)
    : m_rows(rows), m_columns(columns), m_rowGap(rowGap), m_columnGap(columnGap), m_createdSizer(createdSizer)
{
}

LayoutGrid& LayoutGrid::addItem(LayoutItem item)
{
    m_items.push_back(std::move(item));
    return *this;
}

LayoutGrid& LayoutGrid::add(wxWindow* window, int proportion, int flags, int border, wxSizerItem** createdItem)
{
    return addItem({window, proportion, flags, border, createdItem});
}

LayoutGrid& LayoutGrid::addUncentred(wxWindow* window, int proportion, int flags, int border,
                                     wxSizerItem** createdItem)
{
    return add(window, proportion, uncentred(flags), border, createdItem);
}

LayoutGrid& LayoutGrid::add(wxSizer* sizer, int proportion, int flags, int border, wxSizerItem** createdItem)
{
    return addItem({sizer, proportion, flags, border, createdItem});
}

LayoutGrid& LayoutGrid::add(const LayoutBox& box, int proportion, int flags, int border, wxSizerItem** createdItem)
{
    return addItem({std::make_shared<const LayoutBox>(box), proportion, flags, border, createdItem});
}

LayoutGrid& LayoutGrid::addUncentred(const LayoutBox& box, int proportion, int flags, int border,
                                     wxSizerItem** createdItem)
{
    return add(box, proportion, uncentred(flags), border, createdItem);
}

LayoutGrid& LayoutGrid::space(int size, int proportion, int flags, int border)
{
    return addItem({LayoutItem::Spacer{LayoutItem::SpacerShape::Square, size}, proportion, flags, border});
}

LayoutGrid& LayoutGrid::growableColumn(int index, int proportion)
{
    m_growableColumns.emplace_back(index, proportion);
    return *this;
}

LayoutGrid& LayoutGrid::growableRow(int index, int proportion)
{
    m_growableRows.emplace_back(index, proportion);
    return *this;
}

std::unique_ptr<wxSizerItem> LayoutGrid::evaluate(int givenGap, int proportion, int flags, int border) const
{
    markEvaluated(m_evaluated);
    const int rowGap = m_rowGap == -1 ? givenGap : m_rowGap;
    const int columnGap = m_columnGap == -1 ? givenGap : m_columnGap;
    auto sizer = std::make_unique<wxFlexGridSizer>(m_rows, m_columns, rowGap, columnGap);
    wxFlexGridSizer* const grid = sizer.get();
    auto own = std::make_unique<wxSizerItem>(sizer.release(), proportion, flags, border, nullptr);
    if (m_createdSizer != nullptr)
        *m_createdSizer = grid;
    for (const LayoutItem& item : m_items)
        append(*grid, item, givenGap);
    for (const auto& [index, growth] : m_growableColumns)
        if (index != -1)
            grid->AddGrowableCol(static_cast<std::size_t>(index), growth);
    for (const auto& [index, growth] : m_growableRows)
        if (index != -1)
            grid->AddGrowableRow(static_cast<std::size_t>(index), growth);
    return own;
}

namespace Layout {

namespace {

void install(wxWindow* window, std::unique_ptr<wxSizerItem> item)
{
    auto sizer = std::make_unique<wxBoxSizer>(wxVERTICAL);
    sizer->Add(item.release());
    wxBoxSizer* const installed = sizer.get();
    window->SetSizer(sizer.release(), true);
    installed->SetSizeHints(window);
}

} // namespace

void setOnWindow(wxWindow* window, const LayoutBox& box, int gap)
{
    if (window == nullptr)
        return;
    install(window, box.evaluate(gap, 1, wxEXPAND, 0));
}

void setOnWindow(wxWindow* window, int border, const LayoutBox& box, int gap)
{
    if (window == nullptr)
        return;
    install(window, box.evaluate(gap, 1, wxEXPAND | wxALL, border));
}

void pageRootLayout(wxWindow* window, const LayoutBox& box)
{
    const int spacing = standardPadding();
    setOnWindow(window, spacing, box, spacing);
}

} // namespace Layout

SizerBuilder::~SizerBuilder() = default;

wxSizer* SizerBuilder::addItem(int givenGap, int size, int proportion, int flags, int border)
{
    if (!m_sizer)
        m_sizer = std::make_unique<BoxSizer>(wxHORIZONTAL, m_gap == -1 ? givenGap : m_gap);
    m_sizer->Add(size, size, proportion, flags, border);
    return m_sizer.get();
}

std::unique_ptr<wxSizer> SizerBuilder::release()
{
    return std::unique_ptr<wxSizer>(m_sizer.release());
}

LayoutBox MakeRow(wxWindow* a, wxWindow* b)
{
    LayoutBox row(wxHORIZONTAL, standardPadding());
    row.stretch(1, wxEXPAND).add(a, 0, wxEXPAND, 0).add(b, 0, wxEXPAND, 0);
    return row;
}

} // namespace kelm::gui::wx
