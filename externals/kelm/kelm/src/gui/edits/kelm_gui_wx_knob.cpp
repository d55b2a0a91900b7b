/*
 * Turns mouse events into a position from 0 to 1 and announces the value it stands for. A button
 * press in onMouse starts a drag, each vertical motion goes through knobDraggedPosition into
 * setPosition, and endDrag gives the pointer back after a button release, a lost capture or
 * destruction. Slots may destroy the knob, so signals are emitted last or followed by a GuardedPtr
 * check before members are used again.
 */
#include "gui/edits/kelm_gui_wx_knob.h"

#include "gui/edits/kelm_gui_wx_dragvalue.h"

#include <wx/image.h>

#include <algorithm>
#include <cmath>

namespace kelm::gui::wx {

namespace {

const wxCursor& invisibleCursor()
{
    // Built on the first call and then shared by the knobs: one pixel with alpha 0.
    static const wxCursor cursor = [] {
        wxImage image(1, 1);
        image.InitAlpha();
        image.SetAlpha(0, 0, 0);
        return wxCursor(image);
    }();
    return cursor;
}

} // namespace

double knobDraggedPosition(double position, int dy, int dragPixels, bool fine)
{
    // With position 0.5, dy -64 and dragPixels 256, delta is -0.25 and the result 0.75; fine makes
    // that 0.525. The max keeps a zero or negative dragPixels from dividing by zero or reversing
    // the drag.
    double delta = static_cast<double>(dy) / std::max(dragPixels, 1);
    if (fine)
        delta /= Knob::FineDragFactor;
    return std::clamp(position - delta, 0.0, 1.0);
}

Knob::Knob(wxWindow* parent, RCPtr<gfx::KnobRenderer> renderer)
    : wxControl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "control"),
      m_renderer(renderer ? std::move(renderer) : RCPtr<gfx::KnobRenderer>(makeRC<gfx::SimpleKnobRenderer>()))
{
    SetCursor(m_handCursor);
    SetMinSize(wxSize(16, 16));
    Bind(wxEVT_LEFT_DOWN, &Knob::onMouse, this);
    Bind(wxEVT_LEFT_UP, &Knob::onMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &Knob::onMouse, this);
    Bind(wxEVT_MIDDLE_DOWN, &Knob::onMouse, this);
    Bind(wxEVT_MIDDLE_UP, &Knob::onMouse, this);
    Bind(wxEVT_MIDDLE_DCLICK, &Knob::onMouse, this);
    Bind(wxEVT_RIGHT_DCLICK, &Knob::onMouse, this);
    Bind(wxEVT_MOTION, &Knob::onMouse, this);
    Bind(wxEVT_ENTER_WINDOW, &Knob::onMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &Knob::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &Knob::onCaptureLost, this);
    m_renderer->attach(m_canvas, this);
}

Knob::~Knob()
{
    endDrag();
}

void Knob::redraw()
{
    m_canvas.invalidateAll();
}

void Knob::setPosition(double position)
{
    if (std::isnan(position))
        return;
    position = std::clamp(position, 0.0, 1.0);
    // Compared after clamping, so pushing further against an end neither redraws nor emits.
    if (position == m_position)
        return;
    m_position = position;
    redraw();
    if (m_signalBlock == 0)
        valueChanged.emit(value());
}

void Knob::setValue(double value)
{
    setPosition((value - m_minimum) / m_span);
}

void Knob::setSpan(double span)
{
    // setValue divides by the span, so a zero must not get in.
    if (span != 0 && std::isfinite(span))
        m_span = span;
}

int Knob::blockSignals(bool block)
{
    if (block)
        ++m_signalBlock;
    else if (m_signalBlock > 0)
        --m_signalBlock;
    return m_signalBlock;
}

void Knob::setBuddyValue(double value)
{
    const GuardedPtr<Knob> self(this);
    setValue(value);
    if (!self)
        return;
    Update();
    valueChanged.emit(this->value());
}

void Knob::onMouse(wxMouseEvent& event)
{
    const GuardedPtr<Knob> self(this);
    const wxEventType type = event.GetEventType();
    if (event.ButtonDClick()) {
        doubleClicked.emit(event.GetButton());
        if (!self)
            return;
    }
    m_fineDrag = event.ControlDown();
    if (event.ButtonDown()) {
        if (!m_dragging) {
            m_dragStart = event.GetPosition();
            // Set before dragStarted is emitted, so a slot that calls endDrag finds a drag to end.
            m_dragging = true;
            dragStarted.emit();
            if (!self)
                return;
            SetCursor(invisibleCursor());
            m_pointerHidden = true;
            dragPointer().capture(*this);
        }
        redraw();
    } else if (event.ButtonUp()) {
        endDrag();
        if (self)
            redraw();
    } else if (type == wxEVT_MOTION && m_dragging) {
        const int dy = event.GetPosition().y - m_dragStart.y;
        // The pointer is put back to the start after each step, so a motion event caused by that
        // has dy 0 and ends here, as does a purely horizontal move.
        if (dy == 0)
            return;
        // Warped before setPosition, whose slots may destroy the knob. Each dy is therefore the
        // distance since the last step, not since the press.
        dragPointer().warp(*this, m_dragStart);
        const double next = knobDraggedPosition(m_position, dy, m_dragPixels, m_fineDrag);
        if (next != m_position) {
            setPosition(next);
            if (self)
                Update();
        }
    } else if (type == wxEVT_LEAVE_WINDOW) {
        m_hovering = false;
        redraw();
    } else if (!m_dragging && !m_hovering) {
        m_hovering = true;
        redraw();
    }
}

void Knob::onCaptureLost(wxMouseCaptureLostEvent&)
{
    endDrag();
}

void Knob::endDrag()
{
    if (!m_dragging)
        return;
    // Cleared first, so a nested call from the release or from a slot of dragEnded returns at
    // once.
    m_dragging = false;
    SetCursor(m_handCursor);
    m_pointerHidden = false;
    m_hovering = true;
    redraw();
    dragPointer().warp(*this, m_dragStart);
    // After a lost capture there is nothing left to release.
    if (dragPointer().hasCapture(*this))
        dragPointer().release(*this);
    dragEnded.emit();
}

} // namespace kelm::gui::wx
