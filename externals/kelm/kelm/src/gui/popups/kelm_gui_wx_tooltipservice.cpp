/*
 * Shows tool tips from two inputs: filterEvent, run for each application event, notes the window
 * under the pointer and the time of the last mouse activity, and onTick, run by the shared timer,
 * turns the time since then into showing, updating or hiding. The tip itself is reached only
 * through ToolTipHost, so the timing logic never touches the window class. Mouse events connect
 * the tick again after onTick has dropped it. Nothing happens until start() has fetched the timer
 * and added the hook.
 */
#include "gui/popups/kelm_gui_wx_tooltipservice.h"

#include "gui/app/kelm_gui_wx_animtimer.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/popups/kelm_gui_wx_tooltip.h"
#include "system/kelm_clock.h"

#include <wx/tooltip.h>
#include <wx/toplevel.h>

namespace kelm::gui::wx {

wxDEFINE_EVENT(kwxEVT_TOOLTIP_QUERY, KwxToolTipQueryEvent);

KwxToolTipQueryEvent::KwxToolTipQueryEvent(wxWindow* asked)
    : wxEvent(asked != nullptr ? asked->GetId() : wxID_ANY, kwxEVT_TOOLTIP_QUERY), window(asked)
{
    // A plain wxEvent does not propagate by default; without this, handlers bound on a parent
    // would not be asked.
    m_propagationLevel = wxEVENT_PROPAGATE_MAX;
    SetEventObject(asked);
}

String toolTipTextOf(wxWindow* window)
{
    for (; window != nullptr; window = window->GetParent()) {
        const String own = window->GetToolTipText();
        if (!own.empty())
            return own;
        // The query climbs by itself, so a handler further up can answer before the parent's own
        // text is read. The loop is still needed, because dialogs stop propagation by default.
        KwxToolTipQueryEvent query(window);
        if (window->GetEventHandler()->ProcessEvent(query) && !query.text.empty())
            return query.text;
    }
    return {};
}

wxWindow* toolTipOwner(wxWindow* window)
{
    for (; window != nullptr; window = window->GetParent()) {
        // toolTipTextOf already searches the ancestors, so a window that merely inherits a text
        // from its parent is itself the owner.
        if (!toolTipTextOf(window).empty())
            return window;
        if (window->IsTopLevel())
            break;
    }
    return nullptr;
}

namespace {

class ToolTipWindowHost final : public ToolTipHost
{
public:
    bool tipShown() const override { return tip() != nullptr && tip()->IsShown(); }
    bool tipHolds(const wxWindow* window) const override
    {
        const ToolTip* const own = tip();
        for (; own != nullptr && window != nullptr; window = window->GetParent())
            if (window == own)
                return true;
        return false;
    }
    wxWindow* tipParent() const override { return tip() != nullptr ? tip()->GetParent() : nullptr; }
    void hideTip() override
    {
        if (ToolTip* const own = tip())
            own->Hide();
    }
    bool refreshTipText() override { return tip() != nullptr && tip()->refreshText(); }
    void placeTip(wxWindow* owner, const wxPoint& mouse) override
    {
        if (ToolTip* const own = tip())
            own->place(owner, mouse);
    }
    void showTipFor(wxWindow* owner, const wxPoint& mouse) override
    {
        if (tip() == nullptr)
            m_tip = new ToolTip(owner);   // owned by its parent window
        tip()->showFor(owner, mouse);
    }

private:
    ToolTip* tip() const { return m_tip.get(); }

    // The parent window deletes the tip, so this pointer has to clear itself; showTipFor then sees
    // null and makes a new tip.
    GuardedPtr<ToolTip> m_tip;
};

} // namespace

std::unique_ptr<ToolTipHost> makeToolTipWindowHost()
{
    return std::make_unique<ToolTipWindowHost>();
}

ToolTipService& ToolTipService::instance()
{
    static ToolTipService service(systemClockSource(), makeToolTipWindowHost());
    return service;
}

ToolTipService::ToolTipService(ClockSource& clock, std::unique_ptr<ToolTipHost> host)
    : m_clockSource(&clock), m_clock(clock.timerMilliseconds()), m_lastActivity(m_clock), m_host(std::move(host))
{
}

ToolTipService::~ToolTipService()
{
    if (App* const app = App::instance(); app != nullptr) {
        // The hook holds a bare this and must not outlive the service.
        if (m_hookAdded)
            app->removeEventHook(this, &ToolTipService::eventHook);
        // Without the service nothing would show tips at all.
        if (isRunning())
            wxToolTip::Enable(true);
    }
}

void ToolTipService::start()
{
    if (isRunning())
        return;
    // Set before listen(), which does nothing without a timer; a non-null timer is also what
    // isRunning() reports.
    m_timer = AnimTimer::shared();
    listen();
    wxToolTip::Enable(false);
    if (App* const app = App::instance()) {
        app->addEventHook(this, &ToolTipService::eventHook);
        m_hookAdded = true;
    }
}

void ToolTipService::listen()
{
    if (m_listening || !m_timer)
        return;
    m_tick = m_timer->tick.connect(this, &ToolTipService::onTick);
    m_listening = true;
}

bool ToolTipService::isRunning() const noexcept
{
    return m_timer.get() != nullptr;
}

void ToolTipService::advanceClock()
{
    m_clock = static_cast<std::int64_t>(extendMilliseconds(static_cast<std::uint64_t>(m_clock),
                                                           m_clockSource->timerMilliseconds()));
}

int ToolTipService::eventHook(void* context, wxEvent& event)
{
    return static_cast<ToolTipService*>(context)->filterEvent(event);
}

int ToolTipService::filterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOTION || type == wxEVT_ENTER_WINDOW) {
        listen();
        // The clock stands still while ticks are off. Taking the stale value as the activity time
        // would make the next tick count the whole pause as rest and stop listening without
        // showing a tip.
        advanceClock();
        m_lastActivity = m_clock;
        auto* const mouse = dynamic_cast<wxMouseEvent*>(&event);
        wxWindow* const window = mouse != nullptr ? dynamic_cast<wxWindow*>(event.GetEventObject()) : nullptr;
        if (window != m_hoveredWindow.get())
            m_host->hideTip();
        if (window != nullptr) {
            if (m_host->tipShown() && m_host->tipHolds(window))
                return -1;
            m_hoveredWindow = window;
            m_mousePosition = window->ClientToScreen(mouse->GetPosition());
        }
    } else if (type == wxEVT_LEAVE_WINDOW) {
        listen();
        advanceClock();
        m_lastActivity = m_clock;
        wxWindow* const window = dynamic_cast<wxMouseEvent*>(&event) != nullptr
                                     ? dynamic_cast<wxWindow*>(event.GetEventObject())
                                     : nullptr;
        if (m_hoveredWindow.get() != nullptr && window != nullptr) {
            if (m_host->tipShown() && m_host->tipHolds(window))
                return -1;
            // The tip is not hidden here: the next enter or motion over a window does that, or
            // onTick once the time is up.
            m_hoveredWindow = nullptr;
        }
    } else if (type == wxEVT_CHAR || type == wxEVT_KEY_DOWN) {
        auto* const key = dynamic_cast<wxKeyEvent*>(&event);
        if (key != nullptr && m_host->tipShown() && key->GetKeyCode() == WXK_ESCAPE) {
            m_host->hideTip();
            // Forgetting the window keeps the next tick from showing the tip again; mouse motion
            // sets it anew.
            m_hoveredWindow = nullptr;
        }
    }
    return -1;
}

namespace {

// What a tip may describe: a window the user sees and can use. One hidden or disabled while
// its tip shows (a dialog closed, a control switched off) takes the tip with it.
bool usable(const wxWindow* window)
{
    return window != nullptr && window->IsShownOnScreen() && window->IsEnabled();
}

} // namespace

void ToolTipService::onTick()
{
    advanceClock();
    if (m_host->tipShown() && !usable(m_host->tipParent())) {
        m_host->hideTip();
        m_hoveredWindow = nullptr;
        return;
    }
    // With the defaults 0.5 and 5.0, a rest of 400 ms does nothing, 501 ms reaches update(), and
    // 5501 ms hides the tip and ends the ticks. Both limits count from the last mouse activity,
    // not from the moment the tip appeared.
    const double elapsed = static_cast<double>(m_clock - m_lastActivity) / 1000.0;
    if (elapsed > m_dwellTime + m_showTime) {
        m_host->hideTip();
        // Nothing more to show or hide until the mouse moves again.
        if (m_listening) {
            m_tick.disconnect();
            m_listening = false;
        }
    } else if (elapsed > m_dwellTime)
        update();
}

void ToolTipService::update()
{
    wxWindow* const hovered = m_hoveredWindow.get();
    // Null after a leave or Escape, and also when the window has been destroyed.
    if (hovered == nullptr)
        return;
    wxWindow* const owner = toolTipOwner(hovered);
    if (owner == nullptr || !usable(hovered) || !usable(owner)) {
        m_host->hideTip();
        return;
    }
    // Runs on each tick while the tip is up, so a text that depends on the item under the pointer
    // stays current.
    if (m_host->tipShown() && m_host->tipParent() == owner) {
        m_host->refreshTipText();
        m_host->placeTip(owner, m_mousePosition);
        return;
    }
    m_host->hideTip();
    // onTick never gets here with such a show time, as its first branch catches it; this covers
    // direct calls.
    if (m_showTime <= 0)
        return;
    m_host->showTipFor(owner, m_mousePosition);
}

bool toolTipServiceRunning()
{
    // Asking creates the service if need be but does not start it, so native tips stay as they
    // were.
    return ToolTipService::instance().isRunning();
}

void startToolTipService()
{
    ToolTipService::instance().start();
}

} // namespace kelm::gui::wx
