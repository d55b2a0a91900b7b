/*
 * Lays out two sizer items side by side or stacked, with a child sash window between them. The
 * split overloads funnel through splitItems, which refills the item list and caches its first two
 * entries as the parts. Size changes, state changes and a released sash all end in relayout, where
 * SplitModel turns the rectangle into two extents and placeItem applies them. The cached part
 * pointers are not owned, so every removal passes through removing, which drops a pointer once its
 * item has left the list. Minimum sizes must be recalculated before relayout, because the split
 * reads the values stored in the items.
 */
#include "gui/layout/kelm_gui_wx_splitterlayout.h"

#include "data/kelm_variant.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/window.h>

#include <algorithm>

namespace kelm::gui::wx {

SplitterLayout::SplitterLayout(wxWindow* window) : m_window(window), m_sashWidth(standardPadding())
{
    // The sash starts hidden, since there are no parts to separate until splitItems has found two.
    m_sash = new SplitterSash(window);   // a child of window
    m_sash->sashMoving->connect(this, &SplitterLayout::onSashMoving);
    m_sash->sashReleased.connect(this, &SplitterLayout::relayout);
    m_sash->Hide();
}

SplitterLayout::~SplitterLayout()
{
    // The window owns the sash as a child and may have destroyed it already; the weak reference is
    // then null.
    if (m_sash)
        m_sash->Destroy();
}

void SplitterLayout::splitItems(int orientation, const std::function<void()>& addParts)
{
    // Forgotten before Clear deletes the items, so nothing reads a stale part while the list is
    // being replaced.
    m_first = nullptr;
    m_second = nullptr;
    Clear(false);
    addParts();
    m_first = GetItemCount() > 0 ? GetItem(std::size_t(0)) : nullptr;
    m_second = GetItemCount() > 1 ? GetItem(std::size_t(1)) : nullptr;
    for (wxSizerItem* item : {m_first, m_second})
        if (item != nullptr)
            item->SetFlag(wxEXPAND);
    // Set before updateMinSize and relayout, because extentAlong picks x or y from it.
    m_orientation = orientation;
    if (m_sash)
    {
        m_sash->Show(m_first != nullptr && m_second != nullptr);
        m_sash->setOrientation(orientation);
    }
    updateMinSize();
    relayout();
}

// Runs one of the base class removals and passes its result on, then forgets the parts that are no
// longer in the list. The survivor keeps its slot: after Remove(0) on two parts m_first is null
// and m_second stays set, although it is now item 0. No layout is done here, so the survivor gets
// the full rectangle at the next pass.
template <typename Removal>
bool SplitterLayout::removing(Removal&& removal)
{
    const bool done = removal();
    // Only addresses are compared: a removed item may already be deleted.
    auto present = [this](const wxSizerItem* item) {
        for (const wxSizerItem* child : m_children)
            if (child == item)
                return true;
        return false;
    };
    if (m_first != nullptr && !present(m_first))
        m_first = nullptr;
    if (m_second != nullptr && !present(m_second))
        m_second = nullptr;
    if (m_sash && (m_first == nullptr || m_second == nullptr))
        m_sash->Hide();
    return done;
}

bool SplitterLayout::Remove(wxSizer* sizer)
{
    return removing([&] { return wxSizer::Remove(sizer); });
}

bool SplitterLayout::Remove(int index)
{
    return removing([&] { return wxSizer::Remove(index); });
}

bool SplitterLayout::Detach(wxWindow* window)
{
    return removing([&] { return wxSizer::Detach(window); });
}

bool SplitterLayout::Detach(wxSizer* sizer)
{
    return removing([&] { return wxSizer::Detach(sizer); });
}

bool SplitterLayout::Detach(int index)
{
    return removing([&] { return wxSizer::Detach(index); });
}

void SplitterLayout::Clear(bool deleteWindows)
{
    removing([&] {
        wxSizer::Clear(deleteWindows);
        return true;
    });
}

bool SplitterLayout::Replace(size_t index, wxSizerItem* item)
{
    return removing([&] { return wxSizer::Replace(index, item); });
}

void SplitterLayout::split(wxSizer* first, wxWindow* second, int orientation)
{
    splitItems(orientation, [&] {
        // The order of the Add calls decides which part is first. Proportion and border stay 0
        // because the extents come from SplitModel, not from the sizer's own distribution.
        Add(first, 0, 0, 0);
        Add(second, 0, 0, 0);
    });
}

void SplitterLayout::split(wxWindow* first, wxSizer* second, int orientation)
{
    splitItems(orientation, [&] {
        Add(first, 0, 0, 0);
        Add(second, 0, 0, 0);
    });
}

void SplitterLayout::split(wxSizer* first, wxSizer* second, int orientation)
{
    splitItems(orientation, [&] {
        Add(first, 0, 0, 0);
        Add(second, 0, 0, 0);
    });
}

void SplitterLayout::split(wxWindow* first, wxWindow* second)
{
    splitItems(1, [&] {
        Add(first, 0, 0, 0);
        Add(second, 0, 0, 0);
    });
}

void SplitterLayout::setSashPositions(int first, int second)
{
    m_model.firstPosition = first;
    m_model.secondPosition = second;
    updateMinSize();
    relayout();
}

void SplitterLayout::applyStateText(const String& text)
{
    // Text such as "x,y" gives -1 for both positions and is refused, so the current split stays
    // and no layout runs. "120" is accepted as 120 and -1.
    if (!m_model.applyStateText(text))
        return;
    updateMinSize();
    relayout();
}

std::shared_ptr<SettingsProperty> SplitterLayout::stateSetting(const String& key)
{
    // The property may outlive the layout. Both lambdas hold a guarded pointer: once the layout is
    // gone, reading gives an empty string and writing does nothing.
    GuardedPtr<SplitterLayout> self(this);
    return std::make_shared<SettingsPropertyLambda>(
        key, [self]() { return self ? Variant(self->stateText()) : Variant(String()); },
        [self](const Variant& value) {
            if (self)
                self->applyStateText(value.toString());
        });
}

// Sums the minima and the sash along the split axis and takes the larger one across it. With a
// sash of 4 and minima of 100x50 and 80x70, side by side gives 184x70 and stacked gives 100x124.
// Without parts the previous minimum is kept.
void SplitterLayout::updateMinSize()
{
    if (m_first != nullptr && m_second != nullptr)
    {
        // CalcMin also refreshes the minimum stored in each item, which GetMinSize returns later
        // in layoutParts and onSashMoving.
        const wxSize a = m_first->CalcMin();
        const wxSize b = m_second->CalcMin();
        const int along = m_sashWidth + extentAlong(a) + extentAlong(b);
        const int across = m_orientation != 0 ? std::max(a.y, b.y) : std::max(a.x, b.x);
        m_computedMin = m_orientation != 0 ? wxSize(along, across) : wxSize(across, along);
    }
    else if (m_first != nullptr || m_second != nullptr)
        m_computedMin = (m_first != nullptr ? m_first : m_second)->CalcMin();
    else
        return;
    SetMinSize(m_computedMin);
}

wxSize SplitterLayout::CalcMin()
{
    updateMinSize();
    return m_computedMin;
}

void SplitterLayout::RecalcSizes()
{
    updateMinSize();
    relayout();
}

void SplitterLayout::Layout()
{
    updateMinSize();
    relayout();
}

void SplitterLayout::relayout()
{
    wxWindow* window = m_window.get();
    // Remembers whether this call froze the window, so that Thaw is called only to match its own
    // Freeze.
    const bool freeze = window != nullptr && !window->IsFrozen();
    if (freeze)
        window->Freeze();
    wxWindow* container = GetContainingWindow();
    const bool repositioning = container != nullptr && container->BeginRepositioningChildren();
    layoutParts(wxRect(m_position, m_size));
    if (repositioning)
        container->EndRepositioningChildren();
    if (freeze)
        window->Thaw();
    if (window != nullptr)
        window->Refresh();
    // Emitted last, when the parts are in place and the window is thawed, so slots see the
    // finished geometry. A mere resize that leaves the positions alone emits nothing.
    if (m_model.takePositionsChange())
        sashPositionsChanged.emit();
}

void SplitterLayout::layoutParts(const wxRect& rect)
{
    // An empty rectangle leaves the model and the parts as they were.
    if (rect.width == 0 || rect.height == 0)
        return;
    if (m_first != nullptr && m_second != nullptr)
    {
        // Must precede paneSizes, which divides this extent. With x = 10, width 400, a sash of 4
        // and no fixed position, 396 is shared as 198 and 198 if the minima allow: the sash starts
        // at 208 and the second part at 212.
        m_model.setExtent(extentAlong(rect.GetSize()), m_sashWidth);
        const auto [size1, size2] =
            m_model.paneSizes(extentAlong(m_first->GetMinSize()), extentAlong(m_second->GetMinSize()));
        wxRect sash;
        if (m_orientation != 0)
        {
            sash = wxRect(rect.x + size1, rect.y, m_sashWidth, rect.height);
            m_firstRect = wxRect(rect.x, rect.y, size1, rect.height);
            m_secondRect = wxRect(rect.x + size1 + m_sashWidth, rect.y, size2, rect.height);
        }
        else
        {
            sash = wxRect(rect.x, rect.y + size1, rect.width, m_sashWidth);
            m_firstRect = wxRect(rect.x, rect.y, rect.width, size1);
            m_secondRect = wxRect(rect.x, rect.y + size1 + m_sashWidth, rect.width, size2);
        }
        if (m_sash)
        {
            // Relative to the start of the rectangle, not to the window: rect.x or rect.y is not
            // included.
            m_sash->setCurrentPosition(size1);
            m_sash->SetSize(sash);
        }
        placeItem(m_first, m_firstRect);
        placeItem(m_second, m_secondRect);
    }
    else if (m_first != nullptr || m_second != nullptr)
    {
        wxSizerItem* only = m_first != nullptr ? m_first : m_second;
        (m_first != nullptr ? m_firstRect : m_secondRect) = rect;
        placeItem(only, rect);
    }
}

void SplitterLayout::placeItem(wxSizerItem* item, const wxRect& rect)
{
    if (item->GetPosition() != rect.GetPosition() || item->GetSize() != rect.GetSize())
        item->SetDimension(rect.GetPosition(), rect.GetSize());
    // Laid out even when the rectangle is unchanged, since the part's contents may have changed.
    if (wxWindow* window = item->GetWindow())
        window->Layout();
    else if (wxSizer* sizer = item->GetSizer())
        sizer->Layout();
}

// Hands the clamped position back to the sash through the reference. The model's positions are
// updated here, but the parts move only at the next relayout. A missing part counts as a minimum
// of 0.
void SplitterLayout::onSashMoving(int& position)
{
    const int min1 = m_first != nullptr ? extentAlong(m_first->GetMinSize()) : 0;
    const int min2 = m_second != nullptr ? extentAlong(m_second->GetMinSize()) : 0;
    position = m_model.sashMoving(position, min1, min2);
}

} // namespace kelm::gui::wx
