// The simulated display: SimulatorScreen copies each frame the host presents in the shared frame
// memory into a bitmap and draws it at the view's zoom, lays the panel's controls over it from
// the memory's button table, turns presses on them into button events, counts the frames a
// second and says when the simulator is not running or what went wrong. SimulatorScreenScrolled
// is the zoomable, scrollable view that owns it and keeps its zoom in the user settings.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_animtimer.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/layout/kelm_gui_viewtransform.h"
#include "gui/layout/kelm_gui_wx_zoomedwindow.h"
#include "system/kelm_clock.h"
#include "xml/kelm_settingsproperty.h"

#include "simlink_framememory.h"

#include <wx/bitmap.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class Simulator;
class SimulatorScreenScrolled;
class wxDC;
class wxEraseEvent;
class wxMouseCaptureLostEvent;
class wxMouseEvent;
class wxPaintEvent;

struct SimulatorScreenButton
{
    int index = 0;   // the position in the host's button table
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    kelm::String name;
};

class SimulatorScreen : public kelm::gui::wx::Panel
{
public:
    static constexpr int DefaultWidth = 1036;
    static constexpr int DefaultHeight = 714;
    static const wxColour NotRunningColour;   // (214, 156, 86)

    explicit SimulatorScreen(SimulatorScreenScrolled* view, kelm::ClockSource& clock = kelm::systemClockSource());
    ~SimulatorScreen() override;
    SimulatorScreen(const SimulatorScreen&) = delete;
    SimulatorScreen& operator=(const SimulatorScreen&) = delete;

    // The session shown, not owned; null detaches (and stops the repaints of the animation
    // timer). Frame and buttons are dropped either way.
    void setSimulator(Simulator* simulator);
    Simulator* simulator() const noexcept { return m_simulator.get(); }

    const std::vector<SimulatorScreenButton>& buttons() const noexcept { return m_buttons; }
    const wxSize& contentSize() const noexcept { return m_contentSize; }
    double frameRate() const noexcept { return m_rate; }
    bool hasFrame() const noexcept { return m_frameBitmap.IsOk(); }
    bool animating() const noexcept { return m_animating; }
    // The button pressed with the mouse, or -1.
    int pressedButton() const noexcept { return m_pressed; }
    // The position in buttons() of the first button whose rectangle holds the display point
    // (left and top edges in, right and bottom out), or -1.
    int hitTest(const wxPoint& displayPoint) const;

    // The buttons from the frame memory's table, named by the session, and the content size from
    // frame buffer A (kept when that is unknown).
    void layoutButtons(const std::vector<SharedButton>& table,
                       std::optional<std::pair<std::uint16_t, std::uint16_t>> frameSize);
    // Every button takes the session's name of its position, or "Button".
    void renameButtons();

    // "FPS: %0" with the rate shown (24 for any rate in help-generation mode).
    kelm::String rateText() const;
    // The overlay's text, empty when none is drawn.
    kelm::String overlayText() const;

    // The whole picture on dc, which the caller prepared for the scroll position.
    void paint(wxDC& dc);

    // Help generation shows a steady 24 frames a second.
    static void setHelpGenerationMode(bool on);

    kelm::Signal<unsigned, bool> buttonChanged;
    kelm::Signal<> sizeChanged;

    // --- Event handlers; tests call them directly.
    void onPaint(wxPaintEvent& event);
    void onErase(wxEraseEvent& event);
    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onTick();

private:
    void onFrameMemoryOpened();
    bool copyAndDrawFrame(wxDC& dc);
    void countPaint();
    void drawOverlay(wxDC& dc);
    void releasePressed();
    void startAnimation();
    void stopAnimation();
    kelm::String buttonName(std::size_t position) const;

    SimulatorScreenScrolled* m_view;
    // Guarded: a session deleted before the screen is seen as gone.
    kelm::GuardedPtr<Simulator> m_simulator;
    wxBitmap m_frameBitmap;
    SharedFrame m_frame;
    std::vector<SimulatorScreenButton> m_buttons;
    int m_pressed = -1;
    int m_hovered = -1;
    kelm::RefCountedGuardedPtr<kelm::gui::wx::AnimTimer> m_timer;
    kelm::SignalConnection m_tickConnection;
    bool m_animating = false;
    wxSize m_contentSize{DefaultWidth, DefaultHeight};
    kelm::ClockSource& m_clock;
    std::uint32_t m_lastClock = 0;
    std::uint64_t m_clockMs = 0;
    std::uint64_t m_lastRateUpdate = 0;
    unsigned m_paintCount = 0;
    double m_rate = 0.0;
    wxBitmap m_paintBuffer;
};

class SimulatorScreenScrolled : public kelm::gui::wx::ZoomedWindow, public kelm::gui::wx::ZoomControlsTarget
{
public:
    static constexpr int ScrollRate = 16;

    explicit SimulatorScreenScrolled(wxWindow* parent);
    ~SimulatorScreenScrolled() override;
    SimulatorScreenScrolled(const SimulatorScreenScrolled&) = delete;
    SimulatorScreenScrolled& operator=(const SimulatorScreenScrolled&) = delete;

    SimulatorScreen* screen() const noexcept { return m_screen; }
    kelm::SettingsProperties& settings() noexcept { return m_settings; }

    // ZoomControlsTarget: the zoomed window's scale and fit mode.
    double zoom() const override { return ZoomedWindow::zoom(); }
    void setZoom(double scale) override { ZoomedWindow::setZoom(scale); }
    bool isFitMode() const override { return fitMode(); }
    void setFitMode(bool on) override { ZoomedWindow::setFitMode(on); }

private:
    SimulatorScreen* m_screen = nullptr;
    kelm::SettingsProperties m_settings;
};
