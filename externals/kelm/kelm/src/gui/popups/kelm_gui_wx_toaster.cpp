#include "gui/popups/kelm_gui_wx_toaster.h"

#include "core/kelm_postsignal.h"
#include "model/kelm_modeleditorfactory.h"
#include "gui/popups/kelm_gui_popuplayout.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/paint/kelm_gui_wx_bufferedpaintdc.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcscreen.h>
#include <wx/display.h>

#include <algorithm>

namespace kelm::gui::wx {

namespace {

constexpr int Padding = 5;

// One buffer for every toast: they are small, few and painted one after the other.
wxBitmap& sharedPaintBuffer()
{
    static wxBitmap buffer;
    return buffer;
}

} // namespace

// --- AbstractToaster ---

wxFrame* AbstractToaster::makeHostFrame(wxWindow* reference)
{
    auto* frame = new wxFrame(reference, wxID_ANY, "ToasterFrame", wxDefaultPosition, wxDefaultSize, HostFrameStyle,
                              "ToasterFrame");
    frame->SetAutoLayout(false);
    return frame;
}

AbstractToaster::AbstractToaster(wxWindow* reference)
    : Panel(makeHostFrame(reference), 0), m_hostFrame(static_cast<wxFrame*>(GetParent())), m_reference(reference),
      m_timer(this)
{
    m_stopwatch.Start();
    Bind(wxEVT_TIMER, &AbstractToaster::onTimer, this, m_timer.GetId());
    setBackgroundColour(SmartColour(wxSYS_COLOUR_WINDOW));
    setForegroundColour(SmartColour(wxSYS_COLOUR_WINDOWTEXT));
    if (reference != nullptr) {
        reference->Bind(wxEVT_SIZE, &AbstractToaster::onReferenceSize, this);
        reference->Bind(wxEVT_SIZING, &AbstractToaster::onReferenceSizing, this);
        reference->Bind(wxEVT_MOVE, &AbstractToaster::onReferenceMove, this);
        reference->Bind(wxEVT_ACTIVATE, &AbstractToaster::onReferenceActivate, this);
        reference->Bind(wxEVT_PAINT, &AbstractToaster::onReferencePaint, this);
    }
    m_repositionSignal.connect(this, &AbstractToaster::reposition);
}

AbstractToaster::~AbstractToaster()
{
    m_timer.Stop();
    // The reference outlives the toaster unless it is the one going (then its handlers go
    // with it); either way no handler of ours may stay bound to it.
    if (wxWindow* reference = m_reference.get()) {
        reference->Unbind(wxEVT_SIZE, &AbstractToaster::onReferenceSize, this);
        reference->Unbind(wxEVT_SIZING, &AbstractToaster::onReferenceSizing, this);
        reference->Unbind(wxEVT_MOVE, &AbstractToaster::onReferenceMove, this);
        reference->Unbind(wxEVT_ACTIVATE, &AbstractToaster::onReferenceActivate, this);
        reference->Unbind(wxEVT_PAINT, &AbstractToaster::onReferencePaint, this);
    }
}

void AbstractToaster::show(int duration, int mode)
{
    Show();
    m_hostFrame->SetSize(GetSize());
    reposition();
    if (duration != 0 && mode != 0) {
        m_fading = true;
        m_fadeIn = true;
        m_fadeDuration = duration;
        m_fadeMode = mode;
        setAlpha(mode == 1 ? 0 : m_targetAlpha);
        m_hostFrame->Show();
        m_stopwatch.Start();
        m_timer.Start(TimerInterval);
    } else {
        m_fading = false;
        setAlpha(m_targetAlpha);
        m_hostFrame->Show();
    }
}

void AbstractToaster::hide(int duration, int mode)
{
    if (duration != 0 && mode != 0) {
        m_fading = true;
        m_fadeIn = false;
        m_fadeDuration = duration;
        m_fadeMode = mode;
        m_stopwatch.Start();
        m_timer.Start(TimerInterval);
    } else {
        m_fading = false;
        hideNow();
    }
}

void AbstractToaster::hideNow()
{
    m_timer.Stop();
    Hide();
    m_hostFrame->Hide();
    if (m_destroyOnHide)
        destroyLater(m_hostFrame);
}

wxPoint AbstractToaster::computePosition()
{
    wxRect reference;
    if (const wxWindow* parent = m_hostFrame->GetParent())
        reference = wxRect(parent->GetScreenPosition(), parent->GetSize());
    else
        reference = wxDisplay(0u).GetClientArea();
    return toastPosition(reference, GetSize(), m_offset, m_placement);
}

void AbstractToaster::reposition()
{
    m_repositionPending = false;
    const wxPoint at = computePosition();
    if (m_hostFrame->GetPosition() != at)
        m_hostFrame->Move(at);
}

void AbstractToaster::postReposition()
{
    if (m_repositionPending)
        return;
    m_repositionPending = true;
    if (App* app = App::instance())
        app->postSignal(SignalProxy<Signal<>>(m_repositionSignal));
    else
        kelm::postSignal(m_repositionSignal);
}

void AbstractToaster::setPlacement(const wxPoint& offset, int placement)
{
    m_offset = offset;
    m_placement = placement;
}

void AbstractToaster::setAlpha(int alpha)
{
    if (alpha == m_currentAlpha)
        return;
    m_currentAlpha = alpha;
    if (m_hostFrame->CanSetTransparent())
        m_hostFrame->SetTransparent(static_cast<wxByte>(std::clamp(alpha, 0, 255)));
}

void AbstractToaster::timerStep(long elapsed)
{
    if (!m_fading)
        return;
    if (m_fadeMode == 1)
        setAlpha(fadeAlpha(elapsed, m_fadeDuration, m_targetAlpha, m_fadeIn));
    if (elapsed >= m_fadeDuration) {
        m_timer.Stop();
        m_fading = false;
        m_stopwatch.Start();
        if (!m_fadeIn)
            hideNow();
    }
}

void AbstractToaster::onTimer(wxTimerEvent&)
{
    timerStep(m_stopwatch.Time());
}

void AbstractToaster::onReferenceSize(wxSizeEvent& event)
{
    event.Skip();
    postReposition();
}

void AbstractToaster::onReferenceSizing(wxSizeEvent& event)
{
    event.Skip();
    reposition();
}

void AbstractToaster::onReferenceMove(wxMoveEvent& event)
{
    event.Skip();
    reposition();
}

void AbstractToaster::onReferenceActivate(wxActivateEvent& event)
{
    event.Skip();
    reposition();
}

void AbstractToaster::onReferencePaint(wxPaintEvent& event)
{
    event.Skip();
    reposition();
    if (computePosition() != m_hostFrame->GetPosition())
        postReposition();
}

// --- SimpleToaster ---

SimpleToaster::SimpleToaster(wxWindow* reference) : AbstractToaster(reference)
{
    m_closeButton =
        new Button(this, findIconSized(ClosePath, systemColour(wxSYS_COLOUR_BTNTEXT)), String(), wxBORDER_NONE, wxID_ANY);
    m_closeButton->setNormalBackground(SmartColour(wxSYS_COLOUR_BTNFACE));
    m_closeButton->setHotBackground(SmartColour(wxColour(255, 0, 0)));
    const wxSize closeSize = dpiScaleSize(this, wxSize(32, 20));
    m_closeButton->SetMinSize(closeSize);
    m_closeButton->SetSize(closeSize);
    m_closeButton->clicked.connect(this, &SimpleToaster::closeClicked);

    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_ERASE_BACKGROUND, &SimpleToaster::onEraseBackground, this);
    Bind(wxEVT_PAINT, &SimpleToaster::onPaint, this);

    m_messageFont = GetFont();
    m_titleFont = wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_LIGHT, false, "Segoe UI");
    if (!m_titleFont.IsOk())
        m_titleFont = wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_LIGHT);
    if (!m_titleFont.IsOk()) {
        m_titleFont = GetFont();
        m_titleFont.SetPointSize(m_titleFont.GetPointSize() + 1);
        m_titleFont.SetWeight(wxFONTWEIGHT_BOLD);
    }

    m_borderColour = systemColour(wxSYS_COLOUR_BTNSHADOW);
    m_messageColour = systemColour(wxSYS_COLOUR_WINDOWTEXT);
    m_backgroundTop = systemColour(wxSYS_COLOUR_WINDOW);
    m_backgroundBottom = systemColour(wxSYS_COLOUR_WINDOW);
    // The selection colour, lightened where it would not stand out: the dark theme's
    // selection blue is dark on its near-black window.
    m_titleColour = readableOn(systemColour(wxSYS_COLOUR_HIGHLIGHT), m_backgroundTop);
}

SimpleToaster::~SimpleToaster() = default;

void SimpleToaster::closeClicked()
{
    if (IsShown())
        hide(300, fadeMode());
    else
        hide(0, 1);
}

void SimpleToaster::setText(const String& title, const String& message)
{
    m_title = title;
    m_message = message;
    Refresh();
}

void SimpleToaster::setIcon(const Icon& icon)
{
    m_icon = icon;
    Refresh();
}

void SimpleToaster::startFade()
{
    setTargetAlpha(FadedAlpha);
    if (!fading() && hostFrame()->IsShown())
        setAlpha(FadedAlpha);
}

ToastContent SimpleToaster::measure() const
{
    ToastContent content;
    content.padding = dpiScale(this, Padding);
    wxScreenDC dc;
    if (!m_message.empty()) {
        dc.SetFont(m_messageFont);
        content.messageSize = dc.GetMultiLineTextExtent(m_message);
    }
    content.hasTitle = !m_title.empty();
    if (content.hasTitle) {
        dc.SetFont(m_titleFont);
        content.titleSize = dc.GetTextExtent(m_title);
    }
    content.closeSize = m_closeButton->GetSize();
    content.iconSize = m_icon.bitmapForWindow(this).IsOk() ? m_icon.bitmapForWindow(this).GetSize() : wxSize();
    content.hasIcon = content.iconSize.x > 0 && content.iconSize.y > 0;
    content.hasLink = m_link != nullptr;
    content.linkHeight = m_link != nullptr ? m_link->GetSize().y : 0;
    return content;
}

void SimpleToaster::layout()
{
    const ToastLayout placed = toastLayout(measure());
    SetSize(placed.size);
    m_closeButton->Move(placed.closePosition);
    if (m_link != nullptr)
        m_link->Move(placed.linkPosition);
}

void SimpleToaster::setLink(const String& text)
{
    if (m_link != nullptr) {
        m_link->SetLabel(text);
        return;
    }
    layout();
    m_link = new Hyperlink(this, text);
    // GTK gives the link no way to draw our picture under it; the plain fill shows through
    // because the link takes the same colour (a gradient would not).
    m_link->SetBackgroundColour(m_backgroundTop);
    m_link->clicked.connect(this, [this] { linkClicked.emit(); });
    const ToastLayout placed = toastLayout(measure());
    SetSize(placed.size);
    const int width = std::max(0, GetClientSize().x - 3 * dpiScale(this, Padding) - measure().iconSize.x);
    m_link->SetMinSize(wxSize(width, -1));
    m_link->SetSize(wxSize(width, m_link->GetSize().y));
    m_link->Move(placed.linkPosition);
}

void SimpleToaster::onEraseBackground(wxEraseEvent&)
{
}

void SimpleToaster::paintContent(wxDC& dc, const wxSize& size) const
{
    const wxRect all(wxPoint(0, 0), size);
    if (m_backgroundTop == m_backgroundBottom) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(m_backgroundTop));
        dc.DrawRectangle(all);
    } else {
        dc.GradientFillLinear(all, m_backgroundTop, m_backgroundBottom, wxDOWN);
    }
    dc.SetPen(wxPen(m_borderColour, 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(all);

    const int p = dpiScale(this, Padding);
    int x = p;
    int y = p;
    const wxBitmap bitmap = m_icon.bitmapForWindow(this);
    if (bitmap.IsOk()) {
        dc.DrawBitmap(bitmap, x, y, false);
        x += bitmap.GetWidth() + p;
    }
    if (!m_title.empty()) {
        dc.SetFont(m_titleFont);
        dc.SetTextForeground(m_titleColour);
        dc.DrawText(m_title, x, y);
        y += std::max(dc.GetTextExtent(m_title).y, m_closeButton->GetSize().y) + p;
    }
    if (!m_message.empty()) {
        dc.SetFont(m_messageFont);
        dc.SetTextForeground(m_messageColour);
        dc.DrawText(m_message, x, y);
    }
}

void SimpleToaster::onPaint(wxPaintEvent&)
{
    BufferedPaintDC dc(sharedPaintBuffer(), this);
    paintContent(dc, GetClientSize());
}

} // namespace kelm::gui::wx
