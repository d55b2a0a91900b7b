#include "docked/docking_caption.h"

#include "docked/docking_dockedwindow.h"
#include "layout/docking_themecolours.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/paint/kelm_gui_wx_bufferedpaintdc.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/paint/kelm_gui_wx_ellipsis.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/theme/kelm_gui_wx_smartgradient.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/pen.h>
#include <wx/sizer.h>

#include <algorithm>
#include <utility>

namespace docking {

namespace wxk = kelm::gui::wx;

namespace {

// Buttons are drawn at this size in device-independent pixels.
constexpr int ButtonSide = 16;
// The icon's left edge.
constexpr int IconX = 2;
// Added to the title's width for the caption's minimum width.
constexpr int TitleWidthPadding = 4;

// Shared by every caption: the focused and unfocused text colours and background gradients.
struct CaptionColours
{
    wxk::SmartColour activeText;
    wxk::SmartColour inactiveText;
    wxk::SmartGradient activeBackground;
    wxk::SmartGradient inactiveBackground;
};

CaptionColours& captionColours()
{
    // The theme groups are made first so that they outlive the colours following their sources.
    [[maybe_unused]] static const bool groupsMade = (makeThemeGroups(), true);
    static CaptionColours colours;
    return colours;
}

// The first caption binds the colours; a theme without them leaves them unbound, and a later
// caption tries again.
void bindCaptionColours()
{
    CaptionColours& colours = captionColours();
    followThemeColour(colours.activeText, L"Preferences/FrameCaptionText");
    followThemeColour(colours.inactiveText, L"Preferences/FrameCaptionTextInactive");
    followThemeGradient(colours.activeBackground, L"Preferences/FrameCaption");
    followThemeGradient(colours.inactiveBackground, L"Preferences/FrameCaptionInactive");
}

// The height of every character a title may hold in the caption's font; the text is made once.
const wxString& printableAscii()
{
    static const wxString text = [] {
        wxString all;
        for (wchar_t c = 33; c <= 126; ++c)
            all += c;
        return all;
    }();
    return text;
}

bool isInside(const wxWindow* window, const wxWindow* ancestor)
{
    for (const wxWindow* w = window; w != nullptr; w = w->GetParent()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

} // namespace

DockCaption::DockCaption(wxWindow* parent, const kelm::String& title, DockedWindow* owner)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE, L"panel"),
      m_title(title), m_owner(owner)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    bindCaptionColours();
    recomputeHeight();

    Bind(wxEVT_PAINT, &DockCaption::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &DockCaption::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &DockCaption::onLeftUp, this);
    Bind(wxEVT_MOTION, &DockCaption::onMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &DockCaption::onLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &DockCaption::onCaptureLost, this);

    if (wxk::App* app = wxk::App::instance())
        app->focusChanged.connect(this, &DockCaption::onFocusChanged);
    // The focus may be inside the parent already.
    updateActive(wxWindow::FindFocus());
}

DockCaption::~DockCaption()
{
    if (wxk::App* app = wxk::App::instance())
        app->focusChanged.disconnectReceiver(this);
    // The buttons may outlive the caption with whoever made them.
    for (const auto& button : m_fixedButtons)
        button->changed.disconnectReceiver(this);
    for (const auto& button : m_windowButtons)
        button->changed.disconnectReceiver(this);
    if (m_current != nullptr && HasCapture())
        ReleaseMouse();
}

DockButton* DockCaption::addButton(const kelm::gui::wx::Icon& image, DockButton::ClickFunction onClick,
                                   const kelm::String& tooltip)
{
    kelm::RCPtr<DockButton> button(new DockButton(image, std::move(onClick)));
    button->tooltip = tooltip;
    m_fixedButtons.push_back(button);
    connectButton(button.get());
    rebuildShownButtons();
    return button.get();
}

DockButton* DockCaption::addToggleButton(const kelm::gui::wx::Icon& image, const kelm::gui::wx::Icon& toggledImage,
                                         DockButton::ToggleFunction onToggle, const kelm::String& tooltip)
{
    kelm::RCPtr<DockButton> button(new DockButton(image, toggledImage, std::move(onToggle)));
    button->tooltip = tooltip;
    m_fixedButtons.push_back(button);
    connectButton(button.get());
    rebuildShownButtons();
    return button.get();
}

void DockCaption::setWindowButtons(const std::vector<kelm::RCPtr<DockButton>>& buttons)
{
    // The old buttons are kept until the row no longer names them: current may be one.
    const std::vector<kelm::RCPtr<DockButton>> old = std::exchange(m_windowButtons, buttons);
    for (const auto& button : old)
        button->changed.disconnectReceiver(this);
    for (const auto& button : m_windowButtons)
        connectButton(button.get());
    rebuildShownButtons();
}

void DockCaption::updateButtons()
{
    rebuildShownButtons();
    Refresh();
}

void DockCaption::connectButton(DockButton* button)
{
    button->changed.connect(this, [this] { Refresh(); });
}

void DockCaption::rebuildShownButtons()
{
    m_shownButtons.clear();
    for (const auto* list : {&m_fixedButtons, &m_windowButtons}) {
        for (const auto& button : *list) {
            if (button->visible)
                m_shownButtons.push_back(button.get());
        }
    }
    // A button leaving the row (hidden, or one of the window buttons replaced) is no longer
    // under the pointer, and may be released once the old list goes.
    if (m_current != nullptr && std::find(m_shownButtons.begin(), m_shownButtons.end(), m_current) == m_shownButtons.end())
        dropCurrent(true);
}

void DockCaption::dropCurrent(bool clearPressed)
{
    if (m_current == nullptr)
        return;
    m_current->hovered = false;
    if (clearPressed)
        m_current->pressed = false;
    m_current = nullptr;
    if (HasCapture())
        ReleaseMouse();
}

void DockCaption::setTitle(const kelm::String& title)
{
    m_title = title;
    Refresh();
}

void DockCaption::setIcon(const kelm::gui::wx::Icon& icon)
{
    m_icon = icon;
    Refresh();
}

void DockCaption::fitWidthToTitle()
{
    const int width = GetTextExtent(m_title).x + TitleWidthPadding;
    SetMinSize(wxSize(std::max(GetMinWidth(), width), GetMinHeight()));
}

bool DockCaption::SetFont(const wxFont& font)
{
    if (!wxWindow::SetFont(font))
        return false;
    recomputeHeight();
    if (wxSizer* sizer = GetContainingSizer())
        sizer->Layout();
    return true;
}

void DockCaption::recomputeHeight()
{
    const int height = captionHeight(static_cast<int>(wxk::windowDpi(this)), GetTextExtent(printableAscii()).y);
    SetMinSize(wxSize(GetMinWidth(), height));
    SetMaxSize(wxSize(GetMaxWidth(), height));
}

wxSize DockCaption::buttonSize() const
{
    return wxk::dpiScaleSize(this, wxSize(ButtonSide, ButtonSide));
}

int DockCaption::buttonRowLeft(const std::vector<wxRect>& rects) const
{
    return rects.empty() ? GetClientSize().x : rects.back().x;
}

void DockCaption::layoutButtons()
{
    const std::vector<wxRect> rects = captionButtonRects(static_cast<int>(wxk::windowDpi(this)), GetClientSize(),
                                                         buttonSize(), m_shownButtons.size());
    for (std::size_t i = 0; i < rects.size(); ++i)
        m_shownButtons[i]->rect = rects[i];
}

CaptionTextPlace DockCaption::textPlace() const
{
    const wxSize client = GetClientSize();
    const std::vector<wxRect> rects =
        captionButtonRects(static_cast<int>(wxk::windowDpi(this)), client, buttonSize(), m_shownButtons.size());
    const wxBitmap bitmap = m_icon.bitmapForWindow(this);
    return captionTextPlace(client, GetTextExtent(m_title).y, bitmap.IsOk() ? bitmap.GetWidth() : -1,
                            buttonRowLeft(rects));
}

wxColour DockCaption::activeTextColour()
{
    return wxk::rgbaToColour(captionColours().activeText.colour());
}

wxColour DockCaption::inactiveTextColour()
{
    return wxk::rgbaToColour(captionColours().inactiveText.colour());
}

wxColour DockCaption::activeFillColour()
{
    return wxk::rgbaToColour(captionColours().activeBackground.gradient().colourAt(0));
}

wxColour DockCaption::inactiveFillColour()
{
    return wxk::rgbaToColour(captionColours().inactiveBackground.gradient().colourAt(0));
}

void DockCaption::paintTo(wxDC& dc)
{
    const wxColour text = m_active ? activeTextColour() : inactiveTextColour();
    const wxColour fill = m_active ? activeFillColour() : inactiveFillColour();
    for (const auto* list : {&m_fixedButtons, &m_windowButtons}) {
        for (const auto& button : *list)
            button->setTint(text);
    }

    const wxSize client = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(wxRect(client));

    layoutButtons();
    for (DockButton* button : m_shownButtons)
        button->paint(dc, fill, this);

    dc.SetFont(GetFont());
    const int textHeight = dc.GetTextExtent(m_title).y;
    const wxBitmap bitmap = m_icon.bitmapForWindow(this);
    if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, IconX, (client.y - bitmap.GetHeight()) / 2, false);
    std::vector<wxRect> rects;
    rects.reserve(m_shownButtons.size());
    for (const DockButton* button : m_shownButtons)
        rects.push_back(button->rect);
    const CaptionTextPlace place =
        captionTextPlace(client, textHeight, bitmap.IsOk() ? bitmap.GetWidth() : -1, buttonRowLeft(rects));
    m_drawnTitle.clear();
    if (place.room <= 0)
        return;
    m_drawnTitle = wxk::truncatedWithEllipsis(m_title, place.room, dc);
    dc.SetClippingRegion(place.x, place.y, place.room, textHeight);
    dc.SetTextForeground(text);
    dc.DrawText(m_drawnTitle, place.x, place.y);
    dc.DestroyClippingRegion();
}

void DockCaption::onPaint(wxPaintEvent& /*event*/)
{
    wxk::BufferedPaintDC dc(m_buffer, this);
    paintTo(dc);
}

DockButton* DockCaption::buttonAt(const wxPoint& point) const
{
    for (DockButton* button : m_shownButtons) {
        if (button->rect.Contains(point))
            return button;
    }
    return nullptr;
}

void DockCaption::onLeftDown(wxMouseEvent& event)
{
    if (event.AltDown() && m_owner != nullptr) {
        m_owner->select();
        return;
    }
    // The owner may take the caption's window down with the focus change; nothing is left to do then.
    const kelm::GuardedPtr<DockCaption> self(this);
    if (m_owner != nullptr)
        m_owner->setFocus();
    if (!self)
        return;
    const wxPoint point = event.GetPosition();
    if (DockButton* button = buttonAt(point)) {
        button->pressed = true;
        if (!HasCapture())
            CaptureMouse();
        if (m_current != nullptr && m_current != button)
            m_current->hovered = false;
        m_current = button;
        Refresh();
        return;
    }
    if (m_owner != nullptr)
        m_owner->startDrag(event.GetButton(), ClientToScreen(point));
}

void DockCaption::onMotion(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    DockButton* const button = buttonAt(point);
    setTooltipText(button != nullptr ? button->tooltip : kelm::String());
    if (m_current != nullptr && m_current != button)
        m_current->hovered = false;
    m_current = button;
    if (m_current == nullptr) {
        if (HasCapture())
            ReleaseMouse();
        Refresh();
        return;
    }
    m_current->hovered = m_current->rect.Contains(point);
    Refresh();
}

void DockCaption::onLeftUp(wxMouseEvent& event)
{
    if (m_current == nullptr) {
        // A press that ended off its button leaves nothing armed for a later release.
        for (DockButton* button : m_shownButtons)
            button->pressed = false;
        if (HasCapture())
            ReleaseMouse();
        return;
    }
    Refresh();
    if (HasCapture())
        ReleaseMouse();
    // The action may destroy this caption, and with it the buttons it holds.
    const kelm::GuardedPtr<DockCaption> self(this);
    const kelm::RCPtr<DockButton> button(m_current);
    button->finishClick(event.GetPosition());
    if (!self)
        return;
    button->hovered = false;
    // The mouse button is up: a button pressed before the pointer moved on to this one must
    // not take a later release as the end of its click.
    for (DockButton* shown : m_shownButtons)
        shown->pressed = false;
    button->pressed = false;
    m_current = nullptr;
    Refresh();
}

void DockCaption::onLeave(wxMouseEvent& /*event*/)
{
    if (m_current == nullptr)
        return;
    dropCurrent(true);
    Refresh();
}

void DockCaption::onCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    if (m_current == nullptr)
        return;
    // The capture is gone already; only the hover goes with it.
    m_current->hovered = false;
    m_current = nullptr;
    Refresh();
}

void DockCaption::setTooltipText(const kelm::String& text)
{
    if (text == m_tooltip)
        return;
    m_tooltip = text;
    if (text.empty())
        UnsetToolTip();
    else
        SetToolTip(text);
}

void DockCaption::onFocusChanged(wxWindow* /*lost*/, wxWindow* gained)
{
    updateActive(gained);
}

void DockCaption::updateActive(wxWindow* focused)
{
    const wxWindow* parent = GetParent();
    const bool active = focused != nullptr && parent != nullptr && isInside(focused, parent);
    if (active == m_active)
        return;
    m_active = active;
    // At once: the colours show where the focus went.
    Refresh();
    Update();
}

} // namespace docking
