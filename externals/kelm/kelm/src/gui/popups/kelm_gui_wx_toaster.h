// Toasts: small borderless pop-ups placed at a corner or edge of a reference window (or of
// display 0's client area without one), following it while shown and fading in and out.
// AbstractToaster is the floating host frame, the placement and the opacity; SimpleToaster
// draws an icon, a title, a message, an optional link and a close button.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "gui/popups/kelm_gui_toastlayout.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <wx/font.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/weakref.h>

namespace kelm::gui::wx {

class Button;
class Hyperlink;

class AbstractToaster : public Panel
{
public:
    static constexpr long HostFrameStyle =
        wxBORDER_NONE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR;
    static constexpr int TimerInterval = 30;   // ms

    // The host frame is a child of reference (none: a free top-level frame) and holds the
    // toaster; destroying the reference destroys both.
    explicit AbstractToaster(wxWindow* reference);
    ~AbstractToaster() override;

    // With duration and mode both non-zero a fade runs; mode 1 fades the opacity, any other
    // mode keeps targetAlpha and only times the hiding. Otherwise they act at once.
    virtual void show(int duration, int mode);
    virtual void hide(int duration, int mode);
    // The screen position for the host frame.
    virtual wxPoint computePosition();

    // Moves the host frame to computePosition when it is not there already.
    void reposition();
    // Queues one reposition to the GUI thread; further calls until it runs add nothing.
    void postReposition();
    void setPlacement(const wxPoint& offset, int placement);
    // The host frame is destroyed after the event that hides the toast.
    void setDestroyOnHide() noexcept { m_destroyOnHide = true; }

    // One timer tick with elapsed milliseconds since the fade started.
    void timerStep(long elapsed);

    wxFrame* hostFrame() const noexcept { return m_hostFrame; }
    int targetAlpha() const noexcept { return m_targetAlpha; }
    int currentAlpha() const noexcept { return m_currentAlpha; }
    bool fading() const noexcept { return m_fading; }
    bool fadingIn() const noexcept { return m_fadeIn; }
    int fadeDuration() const noexcept { return m_fadeDuration; }
    int fadeMode() const noexcept { return m_fadeMode; }
    bool repositionPending() const noexcept { return m_repositionPending; }
    bool timerRunning() const { return m_timer.IsRunning(); }

protected:
    void setTargetAlpha(int alpha) noexcept { m_targetAlpha = alpha; }
    // Calls SetTransparent only when the opacity changes; currentAlpha never depends on
    // whether the window manager can show it.
    void setAlpha(int alpha);

private:
    static wxFrame* makeHostFrame(wxWindow* reference);
    void hideNow();
    void onTimer(wxTimerEvent& event);
    void onReferenceSize(wxSizeEvent& event);
    void onReferenceSizing(wxSizeEvent& event);
    void onReferenceMove(wxMoveEvent& event);
    void onReferenceActivate(wxActivateEvent& event);
    void onReferencePaint(wxPaintEvent& event);

    wxFrame* m_hostFrame;
    wxWeakRef<wxWindow> m_reference;
    wxPoint m_offset{0, 0};
    int m_placement = wxRIGHT | wxBOTTOM;
    int m_targetAlpha = 255;
    int m_currentAlpha = 255;
    bool m_fading = false;
    bool m_fadeIn = false;
    bool m_repositionPending = false;
    int m_fadeDuration = 0;
    int m_fadeMode = 0;
    wxStopWatch m_stopwatch;
    bool m_destroyOnHide = false;
    wxTimer m_timer;
    Signal<> m_repositionSignal;
};

class SimpleToaster : public AbstractToaster
{
public:
    static constexpr int FadedAlpha = 239;
    static constexpr const char* ClosePath =
        "M 4.7089844,3.2949219 3.2929688,4.7050781 6.5878906,8 3.2929688,11.291016 4.7089844,12.707031 "
        "8,9.4121094 11.294922,12.707031 12.705078,11.291016 9.4140625,8 12.705078,4.7050781 "
        "11.294922,3.2949219 8,6.5859375 Z";

    explicit SimpleToaster(wxWindow* reference);
    ~SimpleToaster() override;

    void setText(const String& title, const String& message);
    void setIcon(const Icon& icon);
    // Creates the link under the text, or relabels the one there is.
    void setLink(const String& text);
    // Shown toasts rest at 239 instead of fully opaque.
    void startFade();
    // Sizes the toaster to its content and places the close button and the link.
    void layout();

    // The close button's click: a shown toast fades out as it was shown, a hidden one goes.
    void closeClicked();

    Button* closeButton() const noexcept { return m_closeButton; }
    Hyperlink* link() const noexcept { return m_link; }
    const String& title() const noexcept { return m_title; }
    const String& message() const noexcept { return m_message; }
    const wxFont& titleFont() const noexcept { return m_titleFont; }
    const wxColour& titleColour() const noexcept { return m_titleColour; }
    const wxColour& backgroundColourTop() const noexcept { return m_backgroundTop; }

    Signal<> linkClicked;

protected:
    void onEraseBackground(wxEraseEvent& event) override;
    void onPaint(wxPaintEvent& event) override;

private:
    // The measures layout works from, on a screen DC.
    ToastContent measure() const;
    void paintContent(wxDC& dc, const wxSize& size) const;

    Icon m_icon;
    String m_title;
    String m_message;
    Button* m_closeButton = nullptr;
    Hyperlink* m_link = nullptr;
    wxFont m_titleFont;
    wxFont m_messageFont;
    wxColour m_titleColour;
    wxColour m_messageColour;
    wxColour m_backgroundTop;
    wxColour m_backgroundBottom;
    wxColour m_borderColour;
};

} // namespace kelm::gui::wx
