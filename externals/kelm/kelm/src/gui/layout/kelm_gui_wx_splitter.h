// A two-pane splitter window with a draggable sash. The split is kept as two optional pane
// extents: both fixed keeps the proportion on resize, one fixed keeps that pane's extent,
// neither splits half and half. SplitModel holds that arithmetic for both the window and
// the sizer form (kelm_gui_wx_splitterlayout.h).
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <wx/frame.h>
#include <wx/weakref.h>

#include <memory>
#include <utility>

namespace kelm {
class Archive;
class SettingsProperty;
} // namespace kelm

namespace kelm::gui::wx {

// The split state and its rules, free of windows. Positions of -1 are not fixed.
class SplitModel
{
public:
    static constexpr int DefaultMinimumPaneSize = 24;

    int minimumPaneSize = DefaultMinimumPaneSize;
    int firstPosition = -1;
    int secondPosition = -1;
    // The extent shared by the panes: the extent along the split axis minus the sash.
    int available = 2;

    void setExtent(int extent, int sashWidth) noexcept;
    // The two pane extents for the current state; ownMin1/ownMin2 are the panes' own
    // minimum extents along the split axis.
    std::pair<int, int> paneSizes(int ownMin1, int ownMin2) const noexcept;
    // Raises each pane to its minimum; when both minima do not fit, both get their minima.
    void applyMinimumPaneSizes(int& size1, int& size2, int ownMin1, int ownMin2) const noexcept;
    // A sash dragged to position: the clamped position, after fixing the positions.
    int sashMoving(int position, int ownMin1, int ownMin2) noexcept;

    // "first,second".
    String stateText() const;
    // Parts that do not parse count as -1, as does a missing one; stored only when either
    // is not -1. True when stored.
    bool applyStateText(const String& text);

    // True once per change of the positions since the last call that returned true.
    bool takePositionsChange() noexcept;

private:
    int m_emittedFirst = 0;
    int m_emittedSecond = 0;
};

class SplitterHint;

// The bar between the panes. Dragging shows a hint window at the would-be place; the
// owner clamps each position through sashMoving and re-lays out on sashReleased.
class SplitterSash : public Panel
{
public:
    explicit SplitterSash(wxWindow* parent);
    ~SplitterSash() override;

    // 0: stacked panes (horizontal bar), anything else: side by side.
    void setOrientation(int orientation);
    int orientation() const noexcept { return m_orientation; }
    int currentPosition() const noexcept { return m_current; }
    void setCurrentPosition(int position) noexcept { m_current = position; }
    SplitterHint* hint() const { return m_hint.get(); }

    // Shared so that an emission outlives a sash destroyed by one of its slots.
    std::shared_ptr<Signal<int&>> sashMoving = std::make_shared<Signal<int&>>();
    Signal<> sashReleased;

    // The pointer handlers, in screen coordinates.
    void pressAt(const wxPoint& screen);
    void moveTo(const wxPoint& screen);
    void release();

private:
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void updateHint();
    void destroyHint();

    int m_orientation = 0;
    wxWeakRef<SplitterHint> m_hint;
    wxPoint m_pressed;
    int m_start = 0;
    int m_current = 0;
    bool m_dragging = false;
};

// The drag feedback: a black bar, half transparent where windows can be.
class SplitterHint : public wxFrame
{
public:
    SplitterHint(SplitterSash* sash, const wxRect& rect);

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
};

class Splitter : public Panel
{
public:
    explicit Splitter(wxWindow* parent);
    ~Splitter() override;

    // Either pane may be null. Panes are taken out of their sizers and reparented here.
    void split(wxWindow* first, wxWindow* second, int orientation);
    void setSashPositions(int first, int second);
    void setMinimumPaneSize(int size);

    int orientation() const noexcept { return m_orientation; }
    int minimumPaneSize() const noexcept { return m_model.minimumPaneSize; }
    int firstPosition() const noexcept { return m_model.firstPosition; }
    int secondPosition() const noexcept { return m_model.secondPosition; }
    int availableExtent() const noexcept { return m_model.available; }
    int sashWidth() const noexcept { return m_sashWidth; }
    SplitterSash* sash() const noexcept { return m_sash; }
    wxWindow* firstPane() const { return m_first.get(); }
    wxWindow* secondPane() const { return m_second.get(); }
    const wxRect& firstPaneRect() const noexcept { return m_firstRect; }
    const wxRect& secondPaneRect() const noexcept { return m_secondRect; }

    String stateText() const { return m_model.stateText(); }
    void applyStateText(const String& text);
    std::shared_ptr<SettingsProperty> stateSetting(const String& key);
    void serialize(Archive& archive);

    void updateMinSize();
    bool Layout() override;
    void relayout();

    Signal<> sashPositionsChanged;

protected:
    wxSize DoGetBestSize() const override;

private:
    void onSize(wxSizeEvent& event);
    void onSashMoving(int& position);
    void sendPaneRectangles();
    int extentAlong(const wxSize& size) const noexcept;

    wxWeakRef<wxWindow> m_first;
    wxWeakRef<wxWindow> m_second;
    SplitterSash* m_sash = nullptr;
    int m_orientation = 0;
    SplitModel m_model;
    int m_sashWidth;
    bool m_sized = false;
    wxSize m_lastClientSize;
    wxRect m_firstRect;
    wxRect m_secondRect;
    SmartColour m_sashBackground;
};

} // namespace kelm::gui::wx
