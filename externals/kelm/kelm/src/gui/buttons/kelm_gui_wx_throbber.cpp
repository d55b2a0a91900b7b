/*
 * Animates a small arc and keeps the state of a progress bar. While the throbber runs, the shared
 * timer calls onTick, which decides whether enough time has passed and marks the canvas; paint
 * then draws the arc for the clock's current time, so skipped ticks make it jump but not slow
 * down.
 */
#include "gui/buttons/kelm_gui_wx_throbber.h"

#include "gui/paint/kelm_gui_selfpaint.h"
#include "gui/app/kelm_gui_wx_dpi.h"

#include <algorithm>

namespace kelm::gui::wx {

Throbber::Throbber(wxWindow* parent, ClockSource& clock) : Panel(parent, 0L), m_clock(clock)
{
    setSquareSize(dpiScale(this, 16));
    m_canvas.attach(this, [this](wxBitmap& bitmap, const wxSize& size) { paint(bitmap, size); }, {});
    Bind(wxEVT_IDLE, &Throbber::onIdle, this);
    // Under wxIDLE_PROCESS_SPECIFIED wxWidgets sends idle events only to windows with this style.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
}

Throbber::~Throbber() { m_connection.disconnect(); }

// Equal minimum and maximum keep a sizer from stretching the square.
void Throbber::setSquareSize(int side)
{
    const wxSize size(side, side);
    SetMinSize(size);
    SetMaxSize(size);
    SetSize(size);
}

void Throbber::setRunning(bool on)
{
    // A repeated call neither connects a second time nor redraws.
    if (on == m_running)
        return;
    m_running = on;
    if (on) {
        if (m_timer.get() == nullptr) {
            m_timer = AnimTimer::shared60();
            if (AnimTimer* const timer = m_timer.get())
                m_connection = timer->tick.connect(this, &Throbber::onTick);
        }
    } else {
        // Cut before the timer is released, so that no tick can reach a stopped throbber.
        m_connection.disconnect();
        m_connection = SignalConnection();
        m_timer = RefCountedGuardedPtr<AnimTimer>();
    }
    redraw();
}

bool Throbber::SetForegroundColour(const wxColour& colour)
{
    m_explicitForeground = true;
    return Panel::SetForegroundColour(colour);
}

void Throbber::onIdle(wxIdleEvent& event)
{
    event.Skip();
    m_idleSeen = true;
}

void Throbber::onTick()
{
    if (!m_running)
        return;
    // If the last redraw was 100 ms before the counter wrapped and now is 150, the difference is
    // 250 and a redraw is due.
    const std::uint32_t now = m_clock.timerMilliseconds();
    // Unsigned: a wrap of the counter still gives the time passed.
    if (m_idleSeen || static_cast<std::uint32_t>(now - m_lastRedraw) >= SlowRedrawMs) {
        m_lastRedraw = now;
        redraw();
    }
}

void Throbber::redraw()
{
    m_canvas.invalidateAll();
    Refresh();
    // Paints at once instead of waiting for the event loop, so the arc also moves while idle
    // events are held up.
    if (wxWindow* const parent = GetParent())
        parent->Update();
}

void Throbber::paint(wxBitmap& bitmap, const wxSize& requested)
{
    if (!bitmap.IsOk())
        return;
    // Never more pixels than the bitmap holds, whatever size is asked for.
    const wxSize size(std::min(requested.x, bitmap.GetWidth()), std::min(requested.y, bitmap.GetHeight()));
    PixelCanvas pixels(size.x, size.y);
    const wxColour background = backgroundColour();
    const wxColour colour = m_explicitForeground ? GetForegroundColour() : throbberColour(background);
    drawThrobber(pixels, background, m_running, colour, m_clock.timerMilliseconds());
    pixels.copyInto(bitmap);
}

ProgressBar::ProgressBar(wxWindow* parent, wxWindowID id, int range)
    : wxGauge(parent, id, range, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL, wxDefaultValidator,
              wxASCII_STR(wxGaugeNameStr))
{
}

bool ProgressBar::setState(unsigned state)
{
    if (state == m_state)
        return false;
    m_state = state;
    return true;
}

} // namespace kelm::gui::wx
