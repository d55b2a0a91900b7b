/*
 * Paints the setup check's summary and lets its background fade from a tint after each update. A
 * change in the model posts one delayed update, which recomputes text and tool tip, restarts the
 * fade and connects to a shared timer. Each tick moves the panel's clock on and repaints, until
 * the fade is over and the timer is released. Painting uses only the state kept by these steps and
 * never asks the model.
 */
#include "status/setupcheck_statuspanel.h"

#include "rules/setupcheck_statusrules.h"

#include "helpids_tables.h"

#include "document/setup_checkmodel.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"
#include "gui/app/kelm_gui_wx_animtimer.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "model/kelm_modelselection.h"

#include <wx/dcbuffer.h>
#include <wx/event.h>

#include <chrono>

namespace gui = kelm::gui::wx;

namespace {

constexpr int TextGapDip = 5;

// The panel constructed last; it does not own the panel.
SetupCheckStatusPanel* g_instance = nullptr;

std::int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

gui::Icon iconFor(const kelm::String& name)
{
    return name.empty() ? gui::Icon() : gui::findIcon(name.toUtf8());
}

} // namespace

SetupCheckStatusPanel::SetupCheckStatusPanel(wxWindow* parent)
    : gui::Panel(parent), m_iconName(severityIcon(0)), m_clock(now()), m_lastChange(m_clock)
{
    // Everything is painted here: no background is cleared first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_icon = iconFor(m_iconName);
    g_instance = this;

    Bind(wxEVT_CONTEXT_MENU, &SetupCheckStatusPanel::onContextMenu, this);
    Bind(wxEVT_LEFT_DCLICK, &SetupCheckStatusPanel::onDoubleClick, this);
    Bind(wxEVT_PAINT, &SetupCheckStatusPanel::onPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});

    // Gives the panel its text before any model is set, and starts a first fade.
    setupCheckStatusText();
}

SetupCheckStatusPanel::~SetupCheckStatusPanel()
{
    m_modelConnection.disconnect();
    stopListening();
    // A newer panel may have taken the place already, and its pointer must survive the end of this
    // one.
    if (g_instance == this)
        g_instance = nullptr;
}

SetupCheckStatusPanel* SetupCheckStatusPanel::instance() noexcept
{
    return g_instance;
}

kelm::String SetupCheckStatusPanel::registeredTip()
{
    const kelm::String& tip = app::helpIds().StatusBar.SetupCheck->tip;
    return tip.empty() ? kelm::translate(DefaultTip) : tip;
}

std::int64_t SetupCheckStatusPanel::now() const
{
    return m_clockFunction ? m_clockFunction() : steadyMilliseconds();
}

void SetupCheckStatusPanel::setClock(Clock clock)
{
    m_clockFunction = std::move(clock);
}

void SetupCheckStatusPanel::setActivationHandler(std::function<void()> handler)
{
    m_activation = std::move(handler);
}

void SetupCheckStatusPanel::setModel(SetupCheckModel* model)
{
    // Null is let through even if no model is set, so that setting it always recomputes the status
    // and restarts the tint.
    if (model == m_model.get() && model != nullptr)
        return;
    m_modelConnection.disconnect();
    m_model = model;
    if (model != nullptr)
        m_modelConnection = model->changed.connect(
            this, [this](const kelm::ModelSelection&, const kelm::Model*) { onModelChanged(); });
    setupCheckStatusText();
}

void SetupCheckStatusPanel::onModelChanged()
{
    // Several changes in a row share one update: the flag stays up from the first change until
    // setupCheckStatusText has run.
    if (m_updatePending)
        return;
    m_updatePending = true;
    // The posted message may be delivered after the panel is gone; the guarded pointer then yields
    // null and nothing happens.
    const kelm::GuardedPtr<SetupCheckStatusPanel> self(this);
    kelm::MessageDelegateServer::instance().post(kelm::makeMessageDelegate([self] {
        if (SetupCheckStatusPanel* const panel = self.get())
            panel->setupCheckStatusText();
    }));
}

void SetupCheckStatusPanel::setupCheckStatusText()
{
    ++m_updates;
    // Both times get the same value, so the elapsed time is 0 and the next paint shows the full
    // tint.
    m_clock = now();
    m_lastChange = m_clock;
    // An update during a fade only restarts the time; connecting again would make onTimer run
    // twice per tick.
    if (!m_listening) {
        if (!m_timer)
            m_timer = gui::AnimTimer::shared();
        if (m_timer) {
            m_tickConnection = m_timer->tick.connect(this, [this] { onTimer(); });
            m_listening = true;
        }
    }
    m_updatePending = false;

    const SetupCheckStatus status = setupCheckStatus(m_model.get(), registeredTip());
    setStatus(status.severity, status.text);
    // Sets the tool tip only when its text differs, as an update may well leave it unchanged.
    if (GetToolTipText() != status.toolTip.c_str())
        SetToolTip(status.toolTip.c_str());
}

void SetupCheckStatusPanel::setStatus(int severity, const kelm::String& text)
{
    bool changed = false;
    if (severity != m_severity) {
        m_severity = severity;
        m_iconName = severityIcon(severity);
        m_icon = iconFor(m_iconName);
        changed = true;
    }
    if (text != m_text) {
        m_text = text;
        changed = true;
    }
    // An unchanged status needs no repaint here, because the timer's ticks repaint the restarted
    // fade anyway.
    if (changed)
        Refresh();
}

void SetupCheckStatusPanel::onTimer()
{
    m_clock = now();
    // m_clock was set just above, so the repaint after the last tick already has a fraction of 1
    // and leaves the plain background.
    if (m_clock - m_lastChange > StatusTintMs)
        stopListening();
    Refresh();
    // Paints at once instead of waiting for the next paint event, which keeps the fade even.
    Update();
}

void SetupCheckStatusPanel::stopListening()
{
    m_tickConnection.disconnect();
    m_listening = false;
    // The shared clock's thread runs only while somebody holds it.
    m_timer = nullptr;
}

wxColour SetupCheckStatusPanel::fillColour() const
{
    // Measures up to the last tick, not the present moment, so a repaint between ticks does not
    // change the colour.
    return gui::BlendColour(statusTint(m_severity), backgroundColour(), tintFraction(m_clock - m_lastChange));
}

void SetupCheckStatusPanel::onPaint(wxPaintEvent& /*event*/)
{
    // This buffered device context requires the wxBG_STYLE_PAINT set in the constructor.
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(fillColour()));
    dc.Clear();
    int iconWidth = 0;
    const wxBitmap bitmap = m_icon.bitmapForWindow(this);
    if (bitmap.IsOk()) {
        dc.DrawBitmap(bitmap, 0, 0, true);
        iconWidth = bitmap.GetLogicalWidth();
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    const wxString text = m_text.c_str();
    const wxSize extent = dc.GetTextExtent(text);
    // Without a valid bitmap iconWidth is 0 and the text moves left. It is centred vertically: a
    // height of 24 and a text of 14 put it at 5.
    dc.DrawText(text, gui::dpiScale(this, TextGapDip) + iconWidth - 1, (GetClientSize().y - extent.y) / 2);
}

std::unique_ptr<gui::MenuPopup> SetupCheckStatusPanel::makeContextMenu()
{
    auto menu = std::make_unique<gui::MenuPopup>();
    // The menu is handed to the caller and may outlive the panel, so its command holds a guarded
    // pointer too.
    const kelm::GuardedPtr<SetupCheckStatusPanel> self(this);
    menu->append(kelm::translate(L"Refresh"), kelm::translate(L"Clear setup check messages and re-check the setup"),
                 gui::findIcon("refresh.png"), [self] {
                     if (SetupCheckStatusPanel* const panel = self.get())
                         panel->refreshModel();
                 });
    return menu;
}

void SetupCheckStatusPanel::refreshModel()
{
    if (SetupCheckModel* const model = m_model.get())
        model->refresh();
}

void SetupCheckStatusPanel::onContextMenu(wxContextMenuEvent& /*event*/)
{
    // PopupMenu returns only once the menu is closed, so the local owner lives long enough.
    const std::unique_ptr<gui::MenuPopup> menu = makeContextMenu();
    PopupMenu(menu.get(), ScreenToClient(wxGetMousePosition()));
}

void SetupCheckStatusPanel::onDoubleClick(wxMouseEvent& /*event*/)
{
    // Calling an empty std::function would throw, so a double click without a handler does
    // nothing.
    if (m_activation)
        m_activation();
}
