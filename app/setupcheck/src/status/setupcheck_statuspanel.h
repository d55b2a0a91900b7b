// SetupCheckStatusPanel: the status bar's summary of the setup check. It shows the most
// severe kind of message with its icon and count, tints itself for a second after every
// change of the list and fades back to the background on the shared animation clock, lists
// the first messages of the shown kind in its tool tip, offers Refresh on its context menu and
// runs its owner's activation on a double click. However many times the list changes within
// one operation, the panel updates once, after it.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/icons/kelm_gui_wx_icon.h"

#include <cstdint>
#include <functional>
#include <memory>

class SetupCheckModel;
class wxContextMenuEvent;
class wxMouseEvent;
class wxPaintEvent;

namespace kelm::gui::wx {
class AnimTimer;
class MenuPopup;
}

class SetupCheckStatusPanel : public kelm::gui::wx::Panel
{
public:
    // Milliseconds from any fixed start.
    using Clock = std::function<std::int64_t()>;

    // The tip when the help file gives the status bar's field none.
    static constexpr const wchar_t* DefaultTip = L"Setup check warnings/errors. Double click to display items.";

    explicit SetupCheckStatusPanel(wxWindow* parent);
    // Leaves the model and the clock; forgets the process-wide reference when it names this
    // panel.
    ~SetupCheckStatusPanel() override;
    SetupCheckStatusPanel(const SetupCheckStatusPanel&) = delete;
    SetupCheckStatusPanel& operator=(const SetupCheckStatusPanel&) = delete;

    // The live panel, else null.
    static SetupCheckStatusPanel* instance() noexcept;
    // The tip of the help id "StatusBar/SetupCheck", else DefaultTip translated.
    static kelm::String registeredTip();

    // The model summarised (not owned; one that goes counts as none). The same model again
    // changes nothing; otherwise the panel follows the new model's changes and updates now.
    void setModel(SetupCheckModel* model);
    SetupCheckModel* model() const { return m_model.get(); }

    // The update: restarts the tint, then the icon, text and tool tip from the model.
    void setupCheckStatusText();
    void setStatus(int severity, const kelm::String& text);
    // A tick of the animation clock: repaints now; the tint's second over, it stops listening.
    void onTimer();

    // A steady-clock reader by default; an empty function restores it.
    void setClock(Clock clock);
    // What a double click runs (the owner's Setup Check command); an empty function: nothing.
    void setActivationHandler(std::function<void()> handler);

    // The context menu's one item, Refresh; the menu onContextMenu opens at the mouse.
    std::unique_ptr<kelm::gui::wx::MenuPopup> makeContextMenu();
    // The model's refresh while the model still exists.
    void refreshModel();

    void onPaint(wxPaintEvent& event);
    void onContextMenu(wxContextMenuEvent& event);
    void onDoubleClick(wxMouseEvent& event);

    int severity() const noexcept { return m_severity; }
    const kelm::String& text() const noexcept { return m_text; }
    const kelm::String& iconName() const noexcept { return m_iconName; }
    bool updatePending() const noexcept { return m_updatePending; }
    bool listensToTimer() const noexcept { return m_listening; }
    // The colour the panel is cleared with now: the tint faded towards the background.
    wxColour fillColour() const;
    // Every run of setupCheckStatusText, for tests that count the updates.
    std::uint64_t updateCount() const noexcept { return m_updates; }

private:
    std::int64_t now() const;
    void onModelChanged();
    void stopListening();

    kelm::GuardedPtr<SetupCheckModel> m_model;
    kelm::gui::wx::Icon m_icon;
    kelm::String m_iconName;
    kelm::String m_text;
    bool m_updatePending = false;
    kelm::SignalConnection m_modelConnection;
    kelm::RefCountedGuardedPtr<kelm::gui::wx::AnimTimer> m_timer;
    kelm::SignalConnection m_tickConnection;
    bool m_listening = false;
    Clock m_clockFunction;
    std::int64_t m_clock = 0;
    std::int64_t m_lastChange = 0;
    int m_severity = 0;
    std::function<void()> m_activation;
    std::uint64_t m_updates = 0;
};
