// The start-up splash: a borderless, always-on-top window without a task-bar button that
// shows a prepared picture, fades in and out over FadeSeconds and stays at least its minimum
// display time even when the application asks it to close earlier. SplashBitmapPainter helps
// the application draw that picture's texts, the program's version among them.
//
// GTK has no layered windows: the frame paints the picture itself, pixels of alpha 0 are cut
// away with the window's shape (so the frame is also wxFRAME_SHAPED), and the fade is the
// window's transparency where the display can compose it (an X server without a compositing
// manager shows the splash opaque; the timing is the same). Partly transparent pixels of the
// picture are drawn over the window's background.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "system/kelm_clock.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kelm::gui::wx {

class AnimTimer;

class SplashFrame : public wxFrame, public GuardedObject
{
public:
    // Waits between two steps of a fade.
    using Sleeper = std::function<void(std::chrono::milliseconds)>;

    static constexpr double FadeSeconds = 0.2;
    static constexpr std::chrono::milliseconds FadeStep{10};

    // Centred in area (integer halves, so a picture larger than the area starts left of and
    // above it), shown fully transparent, titled with the application's display name. An
    // invalid or empty picture gives an empty splash that still closes as any other. The
    // clock times the minimum display time and the fades; a null sleeper sleeps on the steady
    // clock.
    SplashFrame(const wxBitmap& picture, const wxRect& area, ClockSource& clock = systemClockSource(),
                Sleeper sleep = {});
    ~SplashFrame() override;

    // 0 transparent to 1 opaque.
    void setAlpha(double alpha);
    // Blocks the GUI thread for FadeSeconds, in FadeStep steps; ends at alpha 1 (in) or 0.
    void fade(bool in);
    // Fades out, emits closed and destroys the window, without waiting for the minimum time.
    // A second call does nothing more and answers true.
    bool close();
    // A close request: at once when the minimum time has passed, otherwise at the first tick
    // of the shared clock after it. Answers whether the window is being destroyed.
    bool Destroy() override;

    // Just before the window is destroyed; once.
    Signal<> closed;

    double alpha() const noexcept { return m_alpha; }
    bool closeRequested() const noexcept { return m_closeRequested; }
    bool minimumTimeElapsed() const noexcept { return m_minimumTimeElapsed; }
    double minimumDisplayTime() const noexcept { return m_minimumDisplayTime; }
    std::uint64_t shownAtUs() const noexcept { return m_shownAtUs; }
    const wxBitmap& picture() const noexcept { return m_picture; }

private:
    void onTick();
    void onPaint(wxPaintEvent& event);
    void cutTransparentPixels();
    std::uint32_t nowMs() const { return m_clock->timerMilliseconds(); }

    RefCountedGuardedPtr<AnimTimer> m_timer;
    std::uint64_t m_shownAtUs = 0;
    wxBitmap m_picture;
    bool m_closeRequested = false;
    bool m_minimumTimeElapsed = false;
    bool m_isClosed = false;
    double m_minimumDisplayTime = 2.0;
    double m_alpha = 1.0;
    ClockSource* m_clock;
    Sleeper m_sleep;
};

// Draws texts into a copy of a picture and makes the places it drew fully opaque, so the
// text shows on a transparent part of the picture. Draw through dc() or the helpers.
class SplashBitmapPainter
{
public:
    // A 32-bit copy with alpha (opaque where the bitmap had none), selected into the DC, with
    // the default GUI font and white text.
    explicit SplashBitmapPainter(const wxBitmap& bitmap);
    ~SplashBitmapPainter();
    SplashBitmapPainter(const SplashBitmapPainter&) = delete;
    SplashBitmapPainter& operator=(const SplashBitmapPainter&) = delete;

    wxMemoryDC& dc() noexcept { return m_dc; }
    void setTextColour(const wxColour& colour);
    // Centres text in r (integer halves) and records the rectangle it covers.
    void drawCentred(const wxRect& r, const String& text);
    // "%1.%2.%3 build %4" (translated) with the running program's major, minor, patch and
    // build numbers, centred in r.
    void drawVersion(const wxRect& r);
    // A rectangle to make opaque without drawing in it.
    void addOpaqueRect(const wxRect& r);
    const std::vector<wxRect>& opaqueRects() const noexcept { return m_opaqueRects; }

    // Ends drawing: a copy of the whole picture whose pixels inside every recorded rectangle
    // (clipped to the picture) have alpha 255. Invalid when the given bitmap was.
    std::unique_ptr<wxBitmap> finish();

private:
    wxBitmap m_bitmap;
    wxMemoryDC m_dc;
    std::vector<wxRect> m_opaqueRects;
};

} // namespace kelm::gui::wx
