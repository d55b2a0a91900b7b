// A small rotary control for a real value. Dragging vertically with a button down turns it
// (up raises the value, Ctrl makes it ten times finer); the pointer is hidden and held where
// the drag began, so the screen edge never stops a drag. The value is kept as a position
// 0 ... 1 over minimum ... minimum + span and drawn by a replaceable renderer into a cached
// bitmap. As a buddy it pairs with a text field.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/edits/kelm_gui_gfx_knobrenderer.h"
#include "gui/paint/kelm_gui_wx_canvas.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"

#include <wx/control.h>
#include <wx/cursor.h>

namespace kelm::gui::wx {

// The position after a drag of dy pixels (down positive): position - dy / dragPixels, ten
// times less with fine, clamped to 0 ... 1.
double knobDraggedPosition(double position, int dy, int dragPixels, bool fine);

class Knob : public wxControl, public GuardedObject, public Buddyable
{
public:
    static constexpr double StepFraction = 1.0 / 256;
    static constexpr int DragPixels = 256;
    static constexpr int FineDragFactor = 10;

    // A null renderer gives the default one.
    explicit Knob(wxWindow* parent, RCPtr<gfx::KnobRenderer> renderer = nullptr);
    ~Knob() override;

    Signal<double> valueChanged;   // the value, not the position
    Signal<> dragStarted;
    Signal<> dragEnded;
    Signal<int> doubleClicked;     // the mouse button

    // Clamped to 0 ... 1; a NaN is ignored. Emits valueChanged on a change unless blocked.
    void setPosition(double position);
    double position() const noexcept { return m_position; }
    void setValue(double value);
    double value() const noexcept { return m_minimum + m_span * m_position; }
    // No redraw, no signal.
    void setMinimum(double minimum) { m_minimum = minimum; }
    // A zero or non-finite span is refused: the old one stays.
    void setSpan(double span);
    double minimum() const noexcept { return m_minimum; }
    double span() const noexcept { return m_span; }
    void step(int count) { setPosition(m_position + count * m_stepFraction); }
    // Raises or lowers the block count; gives the new count.
    int blockSignals(bool block);

    double buddyValue() const override { return value(); }
    // Always announces, also when nothing changed or signals are blocked.
    void setBuddyValue(double value) override;
    BuddyRange buddyRange() const override { return {m_minimum, m_minimum + m_span, m_stepFraction}; }

    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void endDrag();

    bool dragging() const noexcept { return m_dragging; }
    bool hovering() const noexcept { return m_hovering; }
    bool pointerHidden() const noexcept { return m_pointerHidden; }
    wxPoint dragStart() const noexcept { return m_dragStart; }
    const wxCursor& handCursor() const noexcept { return m_handCursor; }
    Canvas& canvas() noexcept { return m_canvas; }
    const RCPtr<gfx::KnobRenderer>& renderer() const noexcept { return m_renderer; }

private:
    void redraw();

    Canvas m_canvas;
    RCPtr<gfx::KnobRenderer> m_renderer;
    double m_position = 0;
    double m_stepFraction = StepFraction;
    int m_dragPixels = DragPixels;
    bool m_dragging = false;
    bool m_hovering = false;
    bool m_fineDrag = false;
    bool m_pointerHidden = false;
    wxPoint m_dragStart{0, 0};
    double m_minimum = 0;
    double m_span = 1;
    int m_signalBlock = 0;
    wxCursor m_handCursor{wxCURSOR_HAND};
};

} // namespace kelm::gui::wx
