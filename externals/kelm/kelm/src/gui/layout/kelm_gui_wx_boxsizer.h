// Sizers of the toolkit. BoxSizer keeps a fixed gap between consecutive items through spacer
// items of its own, which go with a hidden item. PageContainerSizer lays all its items over
// one rectangle and shows only the current one.
#pragma once

#include <wx/sizer.h>

#include <unordered_set>

namespace kelm::gui::wx {

// Something that can be enabled as a whole, such as a sizer of pages.
class IEnable
{
public:
    virtual ~IEnable() = default;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

class BoxSizer : public wxBoxSizer
{
public:
    // orientation: wxHORIZONTAL or wxVERTICAL; gap in pixels along it.
    BoxSizer(int orientation, int gap);
    ~BoxSizer() override;

    int gap() const noexcept { return m_gap; }
    void setGap(int gap) noexcept { m_gap = gap; }
    // Whether item is one of the gap spacers this sizer inserted.
    bool isGapSpacer(const wxSizerItem* item) const { return m_gapSpacers.count(const_cast<wxSizerItem*>(item)) != 0; }

    // Puts a gap spacer at every odd position (rebuilding them on the first break of that
    // order), gives them the current gap and hides each one that follows a hidden item.
    void normalizeGaps();

    bool Remove(wxSizer* sizer) override;
    bool Remove(int index) override;
    bool Detach(wxWindow* window) override;
    bool Detach(wxSizer* sizer) override;
    bool Detach(int index) override;
    // Both delete items, gap spacers among them: the deleted ones are forgotten.
    void Clear(bool deleteWindows = false) override;
    using wxBoxSizer::Replace;
    bool Replace(size_t index, wxSizerItem* item) override;

    wxSize CalcMin() override;
    void RepositionChildren(const wxSize& minSize) override;

protected:
    wxSizerItem* DoInsert(size_t index, wxSizerItem* item) override;

private:
    void forgetRemovedSpacers();
    wxSize gapSize() const noexcept;

    int m_gap;
    std::unordered_set<wxSizerItem*> m_gapSpacers;
};

class PageContainerSizer : public wxSizer, public IEnable
{
public:
    PageContainerSizer() = default;

    // Both add with proportion 1 and wxEXPAND; the page starts hidden and takes the
    // enabled state.
    wxSizerItem* addPage(wxWindow* window);
    wxSizerItem* addSizerPage(wxSizer* sizer);

    // Shows item (null: nothing), hides the previous current item, lays out the window.
    void setCurrentItem(wxSizerItem* item);
    // The item of window or sizer among the direct items; null or not found clears.
    void setCurrentWindow(wxWindow* window);
    void setCurrentSizer(wxSizer* sizer);
    wxSizerItem* currentItem() const noexcept { return m_currentItem; }

    void ShowItems(bool show) override;
    bool AreAnyItemsShown() const override;

    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;

    bool Remove(wxSizer* sizer) override;
    bool Remove(int index) override;
    bool Detach(wxWindow* window) override;
    bool Detach(wxSizer* sizer) override;
    bool Detach(int index) override;
    void Clear(bool deleteWindows = false) override;
    // Replacing the current item deletes it: nothing is current afterwards. The new item
    // is hidden, as an inserted one is.
    using wxSizer::Replace;
    bool Replace(size_t index, wxSizerItem* item) override;

    wxSize CalcMin() override;
    void RepositionChildren(const wxSize& minSize) override;

protected:
    wxSizerItem* DoInsert(size_t index, wxSizerItem* item) override;

private:
    void forgetIfCurrent(const wxSizerItem* item);

    wxSizerItem* m_currentItem = nullptr;
    bool m_shown = true;
    bool m_enabled = true;
};

} // namespace kelm::gui::wx
