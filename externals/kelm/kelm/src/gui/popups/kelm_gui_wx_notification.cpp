#include "gui/popups/kelm_gui_wx_notification.h"

#include "base/kelm_exception.h"
#include "core/kelm_destroylater.h"
#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"
#include "gui/popups/kelm_gui_popuplayout.h"
#include "gui/layout/kelm_gui_wx_boxsizer.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/html/kelm_gui_wx_htmlview.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/popups/kelm_gui_wx_shadowframe.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/popups/kelm_gui_wx_tooltip.h"

#include <wx/dcscreen.h>
#include <wx/html/htmlwin.h>

#include <algorithm>
#include <chrono>

namespace kelm::gui::wx {

namespace {

std::shared_ptr<Notification> post(int kind, Icon icon, String text, std::vector<Notification::Button> buttons)
{
    auto notification = std::make_shared<Notification>();
    notification->kind = kind;
    notification->icon = std::move(icon);
    notification->text = std::move(text);
    notification->buttons = std::move(buttons);
    NotificationController::instance().add(notification);
    return notification;
}

NotificationPanel::Clock& panelClock()
{
    static NotificationPanel::Clock clock;
    return clock;
}

std::int64_t nowMilliseconds()
{
    if (const NotificationPanel::Clock& clock = panelClock())
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr const char* ClosePath =
    "M 4.7089844,3.2949219 3.2929688,4.7050781 6.5878906,8 3.2929688,11.291016 4.7089844,12.707031 8,9.4121094 "
    "11.294922,12.707031 12.705078,11.291016 9.4140625,8 12.705078,4.7050781 11.294922,3.2949219 8,6.5859375 Z";

constexpr const wchar_t* ReferenceText = L"1234567890 1234567890 1234567890 1234567890 1234567890 1234567890";

} // namespace

// --- Notification ---

std::shared_ptr<Notification> Notification::error(String text, std::vector<Button> buttons)
{
    return post(Error, Icon(), std::move(text), std::move(buttons));
}

std::shared_ptr<Notification> Notification::warning(String text, std::vector<Button> buttons)
{
    return post(Warning, Icon(), std::move(text), std::move(buttons));
}

std::shared_ptr<Notification> Notification::info(String text, std::vector<Button> buttons)
{
    return post(Information, Icon(), std::move(text), std::move(buttons));
}

std::shared_ptr<Notification> Notification::info(Icon icon, String text, std::vector<Button> buttons)
{
    return post(Information, std::move(icon), std::move(text), std::move(buttons));
}

void Notification::close()
{
    if (const std::shared_ptr<Notification> self = weak_from_this().lock())
        NotificationController::instance().remove(self);
}

void Notification::setLifetime(int milliseconds)
{
    if (NotificationPanel* const shown = panel.get())
        shown->setLifetime(milliseconds);
}

bool Notification::isShown() const
{
    const NotificationPanel* const shown = panel.get();
    return shown != nullptr && shown->IsShown();
}

// --- NotificationController ---

NotificationController& NotificationController::instance()
{
    static NotificationController controller;
    return controller;
}

NotificationController::NotificationController() = default;

NotificationController::~NotificationController() = default;

void NotificationController::setMainWindow(wxWindow* window)
{
    if (hasMainWindow())
        throw Exception(L"NotificationController: main window already set");
    m_mainWindow = window;
    if (window == nullptr)
        return;
    window->Bind(wxEVT_SIZE, &NotificationController::onSize, this);
    window->Bind(wxEVT_SIZING, &NotificationController::onGeometry, this);
    window->Bind(wxEVT_MOVE, &NotificationController::onGeometry, this);
    window->Bind(wxEVT_ACTIVATE, &NotificationController::onGeometry, this);
    window->Bind(wxEVT_PAINT, &NotificationController::onGeometry, this);
}

void NotificationController::onSize(wxSizeEvent& event)
{
    event.Skip();
    postDeferredUpdate();
}

void NotificationController::onGeometry(wxEvent& event)
{
    event.Skip();
    relayout();
}

void NotificationController::add(const std::shared_ptr<Notification>& notification)
{
    if (!notification)
        return;
    m_notifications.push_back(notification);
    if (notification->panel.get() == nullptr)
        show(notification);
}

NotificationPanel* NotificationController::show(const std::shared_ptr<Notification>& notification)
{
    wxWindow* const main = m_mainWindow.get();
    if (main == nullptr || !notification)
        return nullptr;
    auto* const frame = new NotificationPopupFrame(main);   // owned by the main window
    auto* const panel = new NotificationPanel(frame, this, notification);
    notification->panel = panel;
    panel->initAlpha();
    frame->SetSize(panel->GetSize());
    relayout();
    panel->showAnimated();
    return panel;
}

void NotificationController::remove(const std::shared_ptr<Notification>& notification)
{
    std::erase(m_notifications, notification);
    if (notification)
        if (NotificationPanel* const panel = notification->panel.get())
            panel->dismiss();
}

std::shared_ptr<Notification> NotificationController::find(const std::string& id) const
{
    const auto found = std::find_if(m_notifications.begin(), m_notifications.end(),
                                    [&id](const std::shared_ptr<Notification>& n) { return n->id == id; });
    return found != m_notifications.end() ? *found : nullptr;
}

void NotificationController::relayout()
{
    m_updatePending = false;
    wxWindow* const main = m_mainWindow.get();
    if (main == nullptr)
        return;
    const wxSize client = main->GetClientSize();
    const wxPoint origin = main->GetClientAreaOrigin();
    const wxPoint anchor = main->ClientToScreen(wxPoint(client.x + origin.x - 1, client.y + origin.y - 1));

    std::vector<NotificationPopupFrame*> frames;
    std::vector<wxSize> sizes;
    for (const std::shared_ptr<Notification>& notification : m_notifications) {
        const NotificationPanel* const panel = notification->panel.get();
        NotificationPopupFrame* const frame = panel != nullptr ? panel->popupFrame() : nullptr;
        if (frame == nullptr)
            continue;
        frames.push_back(frame);
        sizes.push_back(frame->GetSize());
    }
    const int gap = dpiScale(main, 10);
    const std::vector<wxPoint> corners = stackPopups(anchor, sizes, gap, gap);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i]->Move(corners[i]);
}

void NotificationController::postDeferredUpdate()
{
    if (m_updatePending)
        return;
    m_updatePending = true;
    MessageDelegateServer::instance().post(makeMessageDelegate([guard = GuardedPtr<NotificationController>(this)] {
        if (NotificationController* const controller = guard.get()) {
            ++controller->m_deferredRuns;
            controller->relayout();
        }
    }));
}

// --- NotificationPopupFrame ---

NotificationPopupFrame::NotificationPopupFrame(wxWindow* parent)
    : Frame(parent, L"NotificationPanel", wxDefaultSize, PopupFrameStyle, L"NotificationPanel")
{
    SetAutoLayout(false);
}

// --- NotificationPanel ---

void NotificationPanel::setClock(Clock clock)
{
    panelClock() = std::move(clock);
}

NotificationPanel::NotificationPanel(NotificationPopupFrame* parent, NotificationController* controller,
                                     const std::shared_ptr<Notification>& notification)
    : Panel(parent, 0L), m_controller(controller), m_notification(notification), m_background(5),
      m_popupFrame(parent), m_timer(this)
{
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { onTimer(); });
    restartStopwatch();
    setBackgroundColour(m_background);

    Icon image = notification->icon;
    if (image.isEmpty())
        image = findIcon(notification->kind == Notification::Error     ? "error.png"
                         : notification->kind == Notification::Warning ? "warning.png"
                                                                       : "info.png");
    if (!image.isEmpty()) {
        m_imageWidget = new ImageWidget(this, image);
        m_imageWidget->setBackgroundColour(m_background);
    }

    m_htmlView = new HtmlView(this, wxID_ANY, wxBORDER_NONE | wxHW_SCROLLBAR_NEVER, L"htmlWindow");
    m_htmlView->SetHTMLBackgroundColour(rgbaToColour(m_background.colour()));

    m_closeButton = new Button(this, findIconSized(ClosePath, systemColour(8)), String(), wxBORDER_NONE, wxID_ANY);
    m_closeButton->setNormalBackground(SmartColour(5));
    m_closeButton->setHotBackground(SmartColour(15));
    const wxSize closeSize = dpiScaleSize(this, wxSize(24, 24));
    m_closeButton->SetMinSize(closeSize);
    m_closeButton->SetSize(closeSize);
    m_closeButton->clicked.connect(this, &NotificationPanel::dismiss);

    wxBoxSizer* buttonRow = nullptr;
    for (const Notification::Button& spec : notification->buttons) {
        auto* const button = new Button(this, spec.label, 0, wxID_ANY);
        if (!spec.toolTip.empty())
            button->SetToolTip(spec.toolTip);
        button->setNormalBackground(highlightTint(0.8f));
        button->setNormalForeground(SmartColour(14));
        button->setHotBackground(SmartColour(13));
        if (spec.dismiss) {
            button->clicked.connect(this, [this, action = spec.action] {
                const GuardedPtr<NotificationPanel> self(this);
                if (const std::shared_ptr<Notification> shown = m_notification.lock())
                    if (NotificationController* const owner = m_controller.get())
                        owner->remove(shown);
                if (NotificationPanel* const panel = self.get())
                    panel->dismiss();
                if (action)
                    action();
            });
        } else if (spec.action) {
            button->clicked.connect(this, [action = spec.action] { action(); });
        }
        if (buttonRow == nullptr) {
            buttonRow = new wxBoxSizer(wxHORIZONTAL);
            buttonRow->AddStretchSpacer();
        }
        buttonRow->Add(button, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, dpiScale(this, 5));
        m_buttons.push_back(button);
    }

    auto* const row = new BoxSizer(wxHORIZONTAL, standardPadding());
    if (m_imageWidget != nullptr)
        row->Add(m_imageWidget, 0, wxLEFT | wxTOP | wxBOTTOM, dpiScale(this, 5));
    row->Add(m_htmlView, 1, wxEXPAND);
    row->Add(m_closeButton, 0, 0);
    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND);
    if (buttonRow != nullptr)
        column->Add(buttonRow, 0, wxEXPAND);
    SetSizer(column);

    m_htmlView->Bind(wxEVT_HTML_LINK_CLICKED, &NotificationPanel::onLinkClicked, this);

    wxScreenDC dc;
    dc.SetFont(GetFont());
    const int referenceWidth = dc.GetTextExtent(ReferenceText).GetWidth();
    SetSize(referenceWidth, GetSize().GetHeight());
    Layout();
    TipPage page;
    page.background = m_background;
    page.body = notification->text;
    m_htmlView->SetPage(page.html());
    if (m_htmlView->hasPage())
        m_htmlView->SetMinSize(wxSize(-1, m_htmlView->rootHeight()));
    InvalidateBestSize();
    const wxSize best = GetBestSize();
    SetSize(std::max(best.GetWidth(), referenceWidth), best.GetHeight());

    m_shadow = new ShadowDecoratorFrame(this, ShadowStyle(dpiScale(this, 16), 1.0));
}

NotificationPanel::~NotificationPanel()
{
    m_timer.Stop();
}

std::int64_t NotificationPanel::stopwatchTime() const
{
    return nowMilliseconds() - m_stopwatchStart;
}

void NotificationPanel::restartStopwatch()
{
    m_stopwatchStart = nowMilliseconds();
}

void NotificationPanel::startTimer()
{
    m_timer.Start(TickMilliseconds, wxTIMER_CONTINUOUS);
}

void NotificationPanel::showAnimated()
{
    Show();
    if (m_popupFrame != nullptr)
        m_popupFrame->SetSize(GetSize());
    m_fading = true;
    m_fadeIn = true;
    m_fadeDuration = FadeMilliseconds;
    setAlpha(0);
    if (m_popupFrame != nullptr)
        m_popupFrame->ShowWithoutActivating();
    restartStopwatch();
    startTimer();
}

void NotificationPanel::fadeOut()
{
    m_fading = true;
    m_fadeIn = false;
    m_fadeDuration = FadeMilliseconds;
    restartStopwatch();
    startTimer();
}

void NotificationPanel::hideNow()
{
    m_timer.Stop();
    Hide();
    if (m_popupFrame != nullptr) {
        m_popupFrame->Hide();
        GuardedDestroyLaterClosure<NotificationPopupFrame>(m_popupFrame).destroyLaterGuarded();
    }
}

void NotificationPanel::dismiss()
{
    if (const std::shared_ptr<Notification> shown = m_notification.lock()) {
        m_notification.reset();
        shown->panel = nullptr;
        if (NotificationController* const owner = m_controller.get())
            owner->remove(shown);
    }
    if (IsShown() && (m_popupFrame == nullptr || m_popupFrame->IsShown())) {
        fadeOut();
    } else {
        m_fading = false;
        hideNow();
    }
}

void NotificationPanel::setLifetime(int milliseconds)
{
    m_lifetime = milliseconds;
    restartStopwatch();
    if (!m_timer.IsRunning())
        startTimer();
}

void NotificationPanel::setAlpha(int alpha)
{
    if (alpha == m_currentAlpha)
        return;
    if (m_popupFrame != nullptr && m_popupFrame->CanSetTransparent())
        m_popupFrame->SetTransparent(static_cast<wxByte>(std::clamp(alpha, 0, 255)));
    m_currentAlpha = alpha;
}

void NotificationPanel::initAlpha()
{
    m_targetAlpha = ShownAlpha;
    if (!m_fading && m_popupFrame != nullptr && m_popupFrame->IsShown())
        setAlpha(ShownAlpha);
}

void NotificationPanel::onTimer()
{
    if (m_fading) {
        const std::int64_t t = stopwatchTime();
        setAlpha(fadeAlpha(static_cast<long>(t), m_fadeDuration, m_targetAlpha, m_fadeIn));
        if (t >= m_fadeDuration) {
            if (m_lifetime == 0)
                m_timer.Stop();
            m_fading = false;
            restartStopwatch();
            if (!m_fadeIn) {
                m_timer.Stop();
                hideNow();
            }
        }
        return;
    }
    if (m_lifetime != 0) {
        if (!m_timer.IsRunning())
            startTimer();
        else if (stopwatchTime() > m_lifetime)
            fadeOut();
    }
}

void NotificationPanel::onLinkClicked(wxHtmlLinkEvent& event)
{
    const std::shared_ptr<Notification> shown = m_notification.lock();
    if (shown && shown->linkHandler)
        shown->linkHandler(event.GetLinkInfo().GetHref());
}

} // namespace kelm::gui::wx
