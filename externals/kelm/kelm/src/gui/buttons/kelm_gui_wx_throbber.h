// The small spinning arc that shows that work is going on, drawn anti-aliased into the
// panel's canvas and driven by the shared 60-frames-per-second animation clock; and the
// native progress bar of progress pages, which keeps the state its callers set.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_animtimer.h"
#include "gui/paint/kelm_gui_wx_canvas.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "system/kelm_clock.h"

#include <wx/gauge.h>

#include <cstdint>

namespace kelm::gui::wx {

class Throbber : public Panel
{
public:
    // 16 device-independent pixels square (minimum, maximum and size); idle events asked
    // for. The clock gives the animation's time.
    explicit Throbber(wxWindow* parent, ClockSource& clock = systemClockSource());
    ~Throbber() override;

    // Connects to the animation clock once when switched on, disconnects when off; redraws
    // once on each change.
    void setRunning(bool on);
    bool running() const noexcept { return m_running; }

    // A colour set here replaces the contrast colour of the arc.
    bool SetForegroundColour(const wxColour& colour) override;

    // Until the first idle event the arc is redrawn at most every 250 ms, then on every tick.
    virtual void onTick();
    virtual void onIdle(wxIdleEvent& event);

    // The background, then while running the arc at the clock's time; over size cut to the
    // bitmap.
    void paint(wxBitmap& bitmap, const wxSize& size);

    void setSquareSize(int side);

    std::uint32_t lastRedraw() const noexcept { return m_lastRedraw; }
    bool idleSeen() const noexcept { return m_idleSeen; }
    bool explicitForeground() const noexcept { return m_explicitForeground; }
    bool connected() const noexcept { return m_timer.get() != nullptr; }
    const Canvas& canvas() const noexcept { return m_canvas; }

    static constexpr std::uint32_t SlowRedrawMs = 250;

private:
    // Canvas dirty, the window refreshed and the parent updated at once.
    void redraw();

    ClockSource& m_clock;
    RefCountedGuardedPtr<AnimTimer> m_timer;
    SignalConnection m_connection;
    bool m_running = false;
    std::uint32_t m_lastRedraw = 0;
    Canvas m_canvas;
    bool m_explicitForeground = false;
    bool m_idleSeen = false;
};

class ProgressBar : public wxGauge, public GuardedObject
{
public:
    // The states of the platform's progress bar; GTK shows none of them, they are kept.
    static constexpr unsigned StateNormal = 1;
    static constexpr unsigned StateError = 2;
    static constexpr unsigned StatePaused = 3;

    ProgressBar(wxWindow* parent, wxWindowID id, int range);

    // True when state differs from the last one set (which it then becomes).
    bool setState(unsigned state);
    unsigned state() const noexcept { return m_state; }

private:
    unsigned m_state = 0;
};

} // namespace kelm::gui::wx
