#include "gui/layout/kelm_gui_wx_boxsizer.h"

#include <wx/window.h>

#include <memory>
#include <vector>

namespace kelm::gui::wx {

// ---- BoxSizer

BoxSizer::BoxSizer(int orientation, int gap) : wxBoxSizer(orientation), m_gap(gap) {}

BoxSizer::~BoxSizer() = default;

wxSize BoxSizer::gapSize() const noexcept
{
    return IsVertical() ? wxSize(0, m_gap) : wxSize(m_gap, 0);
}

void BoxSizer::normalizeGaps()
{
    bool inOrder = true;
    std::size_t n = 0;
    for (const wxSizerItem* item : m_children)
    {
        if (isGapSpacer(item) != (n % 2 == 1))
        {
            inOrder = false;
            break;
        }
        ++n;
    }
    if (!inOrder)
    {
        std::vector<std::unique_ptr<wxSizerItem>> kept;
        for (auto node = m_children.GetFirst(); node != nullptr;)
        {
            auto next = node->GetNext();
            if (isGapSpacer(node->GetData()))
            {
                kept.emplace_back(node->GetData());
                m_children.Erase(node);
            }
            node = next;
        }
        m_gapSpacers.clear();
        const std::size_t real = m_children.GetCount();
        for (std::size_t i = 1; i < real; ++i)
        {
            std::unique_ptr<wxSizerItem> spacer;
            if (!kept.empty())
            {
                spacer = std::move(kept.back());
                kept.pop_back();
            }
            else
                spacer = std::make_unique<wxSizerItem>(gapSize().x, gapSize().y, 0, 0, 0, nullptr);
            m_gapSpacers.insert(spacer.get());
            m_children.Insert(2 * i - 1, spacer.release());
        }
        // The kept spacers not reused go with the vector.
    }
    const wxSize size = gapSize();
    for (wxSizerItem* spacer : m_gapSpacers)
        if (!spacer->IsSpacer() || spacer->GetSpacer() != size)
        {
            const bool shown = spacer->IsShown();
            spacer->AssignSpacer(size);
            spacer->Show(shown);
        }
    n = 0;
    bool previousShown = true;
    for (wxSizerItem* item : m_children)
    {
        if (n % 2 == 0)
        {
            previousShown = item->IsShown();
            if (previousShown && item->IsSizer())
            {
                item->GetSizer()->CalcMin();
                previousShown = item->GetSizer()->AreAnyItemsShown();
            }
        }
        else if (isGapSpacer(item))
            item->Show(previousShown);
        ++n;
    }
}

void BoxSizer::forgetRemovedSpacers()
{
    if (m_gapSpacers.empty())
        return;
    std::unordered_set<wxSizerItem*> present;
    for (wxSizerItem* item : m_children)
        if (m_gapSpacers.count(item) != 0)
            present.insert(item);
    m_gapSpacers.swap(present);
}

bool BoxSizer::Remove(wxSizer* sizer)
{
    const bool removed = wxBoxSizer::Remove(sizer);
    forgetRemovedSpacers();
    return removed;
}

bool BoxSizer::Remove(int index)
{
    const bool removed = wxBoxSizer::Remove(index);
    forgetRemovedSpacers();
    return removed;
}

bool BoxSizer::Detach(wxWindow* window)
{
    const bool detached = wxBoxSizer::Detach(window);
    forgetRemovedSpacers();
    return detached;
}

bool BoxSizer::Detach(wxSizer* sizer)
{
    const bool detached = wxBoxSizer::Detach(sizer);
    forgetRemovedSpacers();
    return detached;
}

bool BoxSizer::Detach(int index)
{
    const bool detached = wxBoxSizer::Detach(index);
    forgetRemovedSpacers();
    return detached;
}

void BoxSizer::Clear(bool deleteWindows)
{
    wxBoxSizer::Clear(deleteWindows);
    forgetRemovedSpacers();
}

bool BoxSizer::Replace(size_t index, wxSizerItem* item)
{
    const bool replaced = wxBoxSizer::Replace(index, item);
    forgetRemovedSpacers();
    return replaced;
}

wxSize BoxSizer::CalcMin()
{
    normalizeGaps();
    return wxBoxSizer::CalcMin();
}

void BoxSizer::RepositionChildren(const wxSize& minSize)
{
    normalizeGaps();
    wxBoxSizer::RepositionChildren(minSize);
}

wxSizerItem* BoxSizer::DoInsert(size_t index, wxSizerItem* item)
{
    return wxBoxSizer::DoInsert(index, item);
}

// ---- PageContainerSizer

wxSizerItem* PageContainerSizer::addPage(wxWindow* window)
{
    wxSizerItem* item = Add(window, 1, wxEXPAND, 0);
    window->Enable(m_enabled);
    return item;
}

wxSizerItem* PageContainerSizer::addSizerPage(wxSizer* sizer)
{
    wxSizerItem* item = Add(sizer, 1, wxEXPAND, 0);
    if (auto* enable = dynamic_cast<IEnable*>(sizer))
        enable->setEnabled(m_enabled);
    return item;
}

wxSizerItem* PageContainerSizer::DoInsert(size_t index, wxSizerItem* item)
{
    wxSizerItem* inserted = wxSizer::DoInsert(index, item);
    if (inserted != nullptr)
        inserted->Show(false);
    return inserted;
}

void PageContainerSizer::setCurrentItem(wxSizerItem* item)
{
    if (item != nullptr)
        item->Show(m_shown);
    wxSizerItem* const previous = m_currentItem;
    m_currentItem = item;
    if (previous != nullptr && previous != item)
        previous->Show(false);
    if (wxWindow* window = GetContainingWindow())
        window->Layout();
}

void PageContainerSizer::setCurrentWindow(wxWindow* window)
{
    setCurrentItem(window != nullptr ? GetItem(window, false) : nullptr);
}

void PageContainerSizer::setCurrentSizer(wxSizer* sizer)
{
    setCurrentItem(sizer != nullptr ? GetItem(sizer, false) : nullptr);
}

void PageContainerSizer::ShowItems(bool show)
{
    m_shown = show;
    if (m_currentItem != nullptr)
        m_currentItem->Show(show);
}

bool PageContainerSizer::AreAnyItemsShown() const
{
    return m_currentItem != nullptr;
}

void PageContainerSizer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    for (wxSizerItem* item : m_children)
    {
        if (wxWindow* window = item->GetWindow())
            window->Enable(enabled);
        else if (auto* enable = dynamic_cast<IEnable*>(item->GetSizer()))
            enable->setEnabled(enabled);
    }
}

void PageContainerSizer::forgetIfCurrent(const wxSizerItem* item)
{
    if (item != nullptr && item == m_currentItem)
        m_currentItem = nullptr;
}

bool PageContainerSizer::Remove(wxSizer* sizer)
{
    forgetIfCurrent(GetItem(sizer, false));
    return wxSizer::Remove(sizer);
}

bool PageContainerSizer::Remove(int index)
{
    forgetIfCurrent(GetItem(std::size_t(index)));
    return wxSizer::Remove(index);
}

bool PageContainerSizer::Detach(wxWindow* window)
{
    forgetIfCurrent(GetItem(window, false));
    return wxSizer::Detach(window);
}

bool PageContainerSizer::Detach(wxSizer* sizer)
{
    forgetIfCurrent(GetItem(sizer, false));
    return wxSizer::Detach(sizer);
}

bool PageContainerSizer::Detach(int index)
{
    forgetIfCurrent(GetItem(std::size_t(index)));
    return wxSizer::Detach(index);
}

void PageContainerSizer::Clear(bool deleteWindows)
{
    m_currentItem = nullptr;
    wxSizer::Clear(deleteWindows);
}

bool PageContainerSizer::Replace(size_t index, wxSizerItem* item)
{
    if (index < m_children.GetCount())
        forgetIfCurrent(GetItem(index));
    if (!wxSizer::Replace(index, item))
        return false;
    item->Show(false);   // like an inserted page, hidden until made current
    return true;
}

wxSize PageContainerSizer::CalcMin()
{
    wxSize result(0, 0);
    bool first = true;
    for (wxSizerItem* item : m_children)
    {
        const wxSize size = item->CalcMin();
        if (first)
            result = size;
        else
            result.IncTo(size);
        first = false;
    }
    return result;
}

void PageContainerSizer::RepositionChildren(const wxSize&)
{
    for (wxSizerItem* item : m_children)
        item->SetDimension(m_position, m_size);
}

} // namespace kelm::gui::wx
