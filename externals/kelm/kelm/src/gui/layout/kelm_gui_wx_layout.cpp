#include "gui/layout/kelm_gui_wx_layout.h"

#include "gui/layout/kelm_gui_wx_boxsizer.h"
#include "gui/app/kelm_gui_wx_metrics.h"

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
    if (window == nullptr)
        return *this;
    return addItem({window, proportion, flags, border, createdItem});
}

LayoutBox& LayoutBox::addUncentred(wxWindow* window, int proportion, int flags, int border,
                                   wxSizerItem** createdItem)
{
    return add(window, proportion, flags & ~wxALIGN_CENTRE_VERTICAL, border, createdItem);
}

LayoutBox& LayoutBox::add(wxSizer* sizer, int proportion, int flags, int border, wxSizerItem** createdItem)
{
    if (sizer == nullptr)
        return *this;
    return addItem({sizer, proportion, flags, border, createdItem});
}

LayoutBox& LayoutBox::add(const LayoutBox& box, int proportion, int flags, int border, wxSizerItem** createdItem)
{
    return addItem({std::make_shared<const LayoutBox>(box), proportion, flags, border, createdItem});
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
    const int gap = m_gap == -1 ? givenGap : m_gap;
    auto sizer = std::make_unique<BoxSizer>(m_orientation, gap);
    BoxSizer* const box = sizer.get();
    auto own = std::make_unique<wxSizerItem>(sizer.release(), proportion, flags, border, nullptr);
    if (m_createdSizer != nullptr)
        *m_createdSizer = box;

    for (const LayoutItem& item : m_items)
    {
        wxSizerItem* created = nullptr;
        if (const auto* window = std::get_if<wxWindow*>(&item.element))
            created = box->Add(*window, item.proportion, item.flags, item.border);
        else if (const auto* nestedSizer = std::get_if<wxSizer*>(&item.element))
            created = box->Add(*nestedSizer, item.proportion, item.flags, item.border);
        else if (const auto* nested = std::get_if<std::shared_ptr<const LayoutBox>>(&item.element))
            created = box->Add((*nested)->evaluate(gap, item.proportion, item.flags, item.border).release());
        else if (const auto* spacer = std::get_if<LayoutItem::Spacer>(&item.element))
        {
            const wxSize size = spacerSize(*spacer);
            created = box->Add(size.x, size.y, item.proportion, item.flags, item.border);
        }
        if (item.createdItem != nullptr)
            *item.createdItem = created;
    }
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
