// The splitter as a sizer: splits the rectangle its container gives it between two parts,
// windows or sizers, with a sash window between them. The parts stay children of their own
// window; the split rules and the state text are Splitter's (SplitModel).
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/layout/kelm_gui_wx_splitter.h"

#include <wx/sizer.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>

namespace kelm {
class SettingsProperty;
} // namespace kelm

namespace kelm::gui::wx {

class SplitterLayout : public wxSizer, public GuardedObject
{
public:
    // window: the parent of the sash and of the parts' windows.
    explicit SplitterLayout(wxWindow* window);
    ~SplitterLayout() override;

    // Each replaces both parts (the previous sizer parts are deleted, windows are kept).
    void split(wxSizer* first, wxWindow* second, int orientation);
    void split(wxWindow* first, wxSizer* second, int orientation);
    void split(wxSizer* first, wxSizer* second, int orientation);
    // Always side by side.
    void split(wxWindow* first, wxWindow* second);

    void setSashPositions(int first, int second);
    int orientation() const noexcept { return m_orientation; }
    int firstPosition() const noexcept { return m_model.firstPosition; }
    int secondPosition() const noexcept { return m_model.secondPosition; }
    int availableExtent() const noexcept { return m_model.available; }
    int sashWidth() const noexcept { return m_sashWidth; }
    SplitterSash* sash() const { return m_sash.get(); }
    wxSizerItem* firstPart() const noexcept { return m_first; }
    wxSizerItem* secondPart() const noexcept { return m_second; }

    String stateText() const { return m_model.stateText(); }
    void applyStateText(const String& text);
    std::shared_ptr<SettingsProperty> stateSetting(const String& key);

    // Removing a part (a part's window destroyed is detached by the toolkit) forgets it;
    // the other part, if any, then takes the whole rectangle and the sash is hidden.
    bool Remove(wxSizer* sizer) override;
    bool Remove(int index) override;
    bool Detach(wxWindow* window) override;
    bool Detach(wxSizer* sizer) override;
    bool Detach(int index) override;
    void Clear(bool deleteWindows = false) override;
    using wxSizer::Replace;
    bool Replace(size_t index, wxSizerItem* item) override;

    wxSize CalcMin() override;
    void RecalcSizes() override;
    void Layout() override;
    void relayout();

    Signal<> sashPositionsChanged;

private:
    void splitItems(int orientation, const std::function<void()>& addParts);
    template <typename Removal>
    bool removing(Removal&& removal);
    void updateMinSize();
    void layoutParts(const wxRect& rect);
    void placeItem(wxSizerItem* item, const wxRect& rect);
    void onSashMoving(int& position);
    int extentAlong(const wxSize& size) const noexcept { return m_orientation != 0 ? size.x : size.y; }

    wxWeakRef<wxWindow> m_window;
    wxSizerItem* m_first = nullptr;
    wxSizerItem* m_second = nullptr;
    wxWeakRef<SplitterSash> m_sash;
    int m_orientation = 0;
    SplitModel m_model;
    int m_sashWidth;
    wxRect m_firstRect;
    wxRect m_secondRect;
    wxSize m_computedMin;
};

} // namespace kelm::gui::wx
