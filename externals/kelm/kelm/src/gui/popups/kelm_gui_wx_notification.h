// Notifications: small non-modal messages (error, warning, information) with optional
// buttons and links, shown in fading pop-ups stacked upwards from the bottom-right corner of
// the main window's client area. One controller per process owns the list; each shown
// notification is a NotificationPanel in its own NotificationPopupFrame.
#pragma once

#include "gui/app/kelm_gui_wx_frame.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <wx/event.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxHtmlLinkEvent;

namespace kelm::gui::wx {

class Button;
class HtmlView;
class ImageWidget;
class NotificationController;
class NotificationPanel;
class ShadowDecoratorFrame;

class Notification : public std::enable_shared_from_this<Notification>
{
public:
    struct Button
    {
        String label;
        String toolTip;
        std::function<void()> action;   // may be empty
        bool dismiss = false;           // clicking also closes the notification
    };
    using LinkHandler = std::function<void(const String& href)>;

    static constexpr int Error = 1;
    static constexpr int Warning = 2;
    static constexpr int Information = 3;

    int kind = Information;
    Icon icon;            // replaces the kind's image when not empty
    String text;          // HTML
    std::string id;       // to find the notification again
    std::vector<Button> buttons;
    LinkHandler linkHandler;
    GuardedPtr<NotificationPanel> panel;   // the pop-up, while there is one

    // Each makes a notification, hands it to the controller and returns it.
    static std::shared_ptr<Notification> error(String text, std::vector<Button> buttons = {});
    static std::shared_ptr<Notification> warning(String text, std::vector<Button> buttons = {});
    static std::shared_ptr<Notification> info(String text, std::vector<Button> buttons = {});
    static std::shared_ptr<Notification> info(Icon icon, String text, std::vector<Button> buttons = {});

    // Removes the notification from the controller (and so dismisses its pop-up); only for
    // a notification held by a shared pointer.
    void close();
    // The pop-up fades out after this many milliseconds (0: never); nothing without a pop-up.
    void setLifetime(int milliseconds);
    bool isShown() const;
};

class NotificationController : public wxEvtHandler, public GuardedObject
{
public:
    static NotificationController& instance();

    NotificationController();
    // Pop-ups still fading finish on their own: they hold the controller by a guarded pointer.
    ~NotificationController() override;
    NotificationController(const NotificationController&) = delete;
    NotificationController& operator=(const NotificationController&) = delete;

    // The window the pop-ups belong to and follow. Throws kelm::Exception while the main
    // window set before is still alive; once it is gone another may take its place.
    void setMainWindow(wxWindow* window);
    bool hasMainWindow() const { return m_mainWindow.get() != nullptr; }
    wxWindow* mainWindow() const { return m_mainWindow.get(); }

    void add(const std::shared_ptr<Notification>& notification);
    // The pop-up for notification; none without a main window.
    NotificationPanel* show(const std::shared_ptr<Notification>& notification);
    void remove(const std::shared_ptr<Notification>& notification);
    std::shared_ptr<Notification> find(const std::string& id) const;
    const std::vector<std::shared_ptr<Notification>>& notifications() const noexcept { return m_notifications; }

    // Stacks the pop-ups, the oldest lowest, against the main window's bottom-right corner.
    void relayout();
    // One re-layout later on the GUI thread, however often it is asked for meanwhile.
    void postDeferredUpdate();
    bool updatePending() const noexcept { return m_updatePending; }
    // Posted re-layouts that have run.
    int deferredRuns() const noexcept { return m_deferredRuns; }

private:
    void onSize(wxSizeEvent& event);
    void onGeometry(wxEvent& event);

    wxWeakRef<wxWindow> m_mainWindow;
    std::vector<std::shared_ptr<Notification>> m_notifications;
    bool m_updatePending = false;
    int m_deferredRuns = 0;
};

// A pop-up owned by the main window: on GTK it floats on its parent and stays out of the
// task bar, as an owned window does.
class NotificationPopupFrame : public Frame
{
public:
    static constexpr long PopupFrameStyle = wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR;

    explicit NotificationPopupFrame(wxWindow* parent);
};

class NotificationPanel : public Panel
{
public:
    static constexpr int FadeMilliseconds = 300;
    static constexpr int TickMilliseconds = 30;
    static constexpr int ShownAlpha = 248;

    // Milliseconds of a steady clock; the panels' stopwatches read it. Empty: the system's.
    using Clock = std::function<std::int64_t()>;
    static void setClock(Clock clock);

    NotificationPanel(NotificationPopupFrame* parent, NotificationController* controller,
                      const std::shared_ptr<Notification>& notification);
    ~NotificationPanel() override;

    void showAnimated();
    void fadeOut();
    // Stops, hides and has the frame (with the panel) destroyed later.
    void hideNow();
    // Closes the notification: fades out when shown, else hides at once.
    void dismiss();
    void setLifetime(int milliseconds);
    void setAlpha(int alpha);
    void initAlpha();
    // The 30 ms tick of fade and lifetime.
    void onTimer();

    ImageWidget* imageWidget() const noexcept { return m_imageWidget; }
    HtmlView* htmlView() const noexcept { return m_htmlView; }
    Button* closeButton() const noexcept { return m_closeButton; }
    const std::vector<Button*>& buttons() const noexcept { return m_buttons; }
    ShadowDecoratorFrame* shadow() const noexcept { return m_shadow; }
    NotificationPopupFrame* popupFrame() const noexcept { return m_popupFrame; }
    int targetAlpha() const noexcept { return m_targetAlpha; }
    int currentAlpha() const noexcept { return m_currentAlpha; }
    bool fading() const noexcept { return m_fading; }
    bool fadingIn() const noexcept { return m_fadeIn; }
    bool timerRunning() const { return m_timer.IsRunning(); }
    int lifetime() const noexcept { return m_lifetime; }
    // Milliseconds on the stopwatch.
    std::int64_t stopwatchTime() const;

private:
    void restartStopwatch();
    void startTimer();
    void onLinkClicked(wxHtmlLinkEvent& event);

    GuardedPtr<NotificationController> m_controller;
    std::weak_ptr<Notification> m_notification;
    ImageWidget* m_imageWidget = nullptr;
    HtmlView* m_htmlView = nullptr;
    Button* m_closeButton = nullptr;
    std::vector<Button*> m_buttons;
    SmartColour m_background;
    ShadowDecoratorFrame* m_shadow = nullptr;
    NotificationPopupFrame* m_popupFrame = nullptr;
    int m_targetAlpha = 255;
    int m_currentAlpha = 255;
    bool m_fading = false;
    bool m_fadeIn = false;
    int m_fadeDuration = 0;
    wxTimer m_timer;
    std::int64_t m_stopwatchStart = 0;
    int m_lifetime = 0;
};

} // namespace kelm::gui::wx
