// The one tool-tip service of the process, in place of the native tool tips: it watches
// every mouse and key event through an App hook and, on each tick of the shared animation
// clock, shows, moves, re-texts or hides the tip window. A control's text is its ordinary
// tool-tip text, or the answer to a KwxToolTipQueryEvent for texts that depend on the item
// under the pointer; a control without either shows its nearest ancestor's.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <cstdint>
#include <memory>

namespace kelm {
class ClockSource;
}

namespace kelm::gui::wx {

class AnimTimer;

// Asks a window (and, travelling up like a command event, its ancestors) for its tip text.
// A handler answers by storing text and not skipping the event.
class KwxToolTipQueryEvent : public wxEvent
{
public:
    explicit KwxToolTipQueryEvent(wxWindow* window);

    wxEvent* Clone() const override { return new KwxToolTipQueryEvent(*this); }

    wxWeakRef<wxWindow> window;
    String text;
};

wxDECLARE_EVENT(kwxEVT_TOOLTIP_QUERY, KwxToolTipQueryEvent);

// The window's own tip text, else its answer to the query event, else its parent's, going
// on past top-level windows; empty for none.
String toolTipTextOf(wxWindow* window);
// The window or the nearest ancestor with a text, not looking past the first top-level
// window; null when none has one.
wxWindow* toolTipOwner(wxWindow* window);

// What the service does with its tip window; the window's own form makes the tip on first
// need and again when the last one is gone.
class ToolTipHost
{
public:
    virtual ~ToolTipHost() = default;

    // The tip exists and is shown.
    virtual bool tipShown() const = 0;
    // window is the tip or lies inside it.
    virtual bool tipHolds(const wxWindow* window) const = 0;
    // Null without a tip.
    virtual wxWindow* tipParent() const = 0;
    virtual void hideTip() = 0;
    virtual bool refreshTipText() = 0;
    virtual void placeTip(wxWindow* owner, const wxPoint& mouse) = 0;
    // Creates the tip (owner its parent) when there is none.
    virtual void showTipFor(wxWindow* owner, const wxPoint& mouse) = 0;

protected:
    ToolTipHost() = default;
    ToolTipHost(const ToolTipHost&) = default;
    ToolTipHost& operator=(const ToolTipHost&) = default;
};

// The host of the real tip window.
std::unique_ptr<ToolTipHost> makeToolTipWindowHost();

class ToolTipService : public GuardedObject
{
public:
    static constexpr double DefaultDwellTime = 0.5;
    static constexpr double DefaultShowTime = 5.0;

    // The process's service, over the system clock and the real tip window.
    static ToolTipService& instance();

    ToolTipService(ClockSource& clock, std::unique_ptr<ToolTipHost> host);
    // Removes the hook and gives the native tips back while the App lives; the timer
    // connection falls silent by itself.
    ~ToolTipService() override;
    ToolTipService(const ToolTipService&) = delete;
    ToolTipService& operator=(const ToolTipService&) = delete;

    // Once: ticks of the shared clock, native tips off, the App's event hook.
    void start();
    bool isRunning() const noexcept;

    // Seconds of rest before the tip shows, and how long it stays; a show time of 0 or
    // less disables tips.
    double dwellTime() const noexcept { return m_dwellTime; }
    void setDwellTime(double seconds) noexcept { m_dwellTime = seconds; }
    double showTime() const noexcept { return m_showTime; }
    void setShowTime(double seconds) noexcept { m_showTime = seconds; }

    // Milliseconds of the 32-bit timer, carried across its wraps.
    std::int64_t clock() const noexcept { return m_clock; }
    std::int64_t lastActivity() const noexcept { return m_lastActivity; }
    wxWindow* hoveredWindow() const { return m_hoveredWindow.get(); }
    const wxPoint& mousePosition() const noexcept { return m_mousePosition; }
    ToolTipHost& host() noexcept { return *m_host; }

    // Every event of the application; always −1, so processing goes on.
    int filterEvent(wxEvent& event);
    static int eventHook(void* context, wxEvent& event);
    void onTick();
    void update();

    // Whether the service listens to the clock: from mouse activity until the tip that
    // followed it has gone, so a resting mouse costs no ticks.
    bool isListening() const noexcept { return m_listening; }

private:
    void advanceClock();
    void listen();

    RefCountedGuardedPtr<AnimTimer> m_timer;
    SignalConnection m_tick;
    bool m_listening = false;
    double m_dwellTime = DefaultDwellTime;
    double m_showTime = DefaultShowTime;
    ClockSource* m_clockSource;
    std::int64_t m_clock = 0;
    std::int64_t m_lastActivity = 0;
    wxWeakRef<wxWindow> m_hoveredWindow;
    wxPoint m_mousePosition;
    std::unique_ptr<ToolTipHost> m_host;
    bool m_hookAdded = false;
};

bool toolTipServiceRunning();
void startToolTipService();

} // namespace kelm::gui::wx
