#include "gui/buttons/kelm_gui_wx_buttonbase.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/stockitem.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>

namespace kelm::gui::wx {

bool showAccelerators = false;

namespace {

const wxColour& pick(const std::optional<wxColour>& role, const wxColour& otherwise)
{
    return role ? *role : otherwise;
}

std::optional<wxColour> roleValue(const SmartColour& colour)
{
    if (colour.source() == invalidColourSource())
        return std::nullopt;
    return rgbaToColour(colour.value());
}

bool isTopOrBottom(wxDirection position)
{
    return position == wxTOP || position == wxBOTTOM;
}

} // namespace

ButtonColours chooseButtonColours(const ButtonColourInput& in)
{
    ButtonColours out{in.windowBackground, in.windowForeground};
    const ButtonColourRoles& r = in.roles;
    if (in.disabled) {
        out.background = pick(r.disabledBackground, out.background);
        out.foreground = pick(r.disabledForeground, in.greyText);
    } else if (in.hover) {
        if (in.dark)
            out.background = in.darkHover;
        if (in.pushed) {
            out.background = pick(r.pressedHotBackground, pick(r.hotBackground, out.background));
            out.foreground = pick(r.pressedHotForeground, pick(r.hotForeground, out.foreground));
        } else {
            out.background = pick(r.hotBackground, out.background);
            out.foreground = pick(r.hotForeground, out.foreground);
        }
    } else if (in.pushed) {
        out.background = pick(r.pressedBackground, out.background);
        out.foreground = pick(r.pressedForeground, out.foreground);
    }
    return out;
}

wxSize dialogUnitButtonSize(int charWidth, int charHeight)
{
    return {(charWidth + 1) * 50 / 4, (charHeight * 14 + 2) / 8};
}

wxSize buttonBestSize(const ButtonSizeInput& in)
{
    wxSize size(0, 0);
    if (in.showsLabel) {
        size.x = in.textSize.x + 3 * in.charWidth;
        size.y = (in.textSize.y + 8) * 11 / 10;
        if (!in.exactFit)
            size.IncTo(in.defaultSize);
    }
    if (in.hasBitmap) {
        if (isTopOrBottom(in.position)) {
            size.y += in.bitmapSize.y;
            size.x = std::max(size.x, in.bitmapSize.x);
        } else {
            size.x += in.bitmapSize.x;
            size.y = std::max(size.y, in.bitmapSize.y);
        }
        size.x += 2 * in.margins.x;
        size.y += 2 * in.margins.y;
        if (!in.borderNone) {
            if (in.dark) {
                size += wxSize(4, 4);
            } else {
                size.IncTo(wxSize(8, 8));
                size += wxSize(2 * ThemedContentMargin + 2, 2 * ThemedContentMargin + 2);
            }
        }
    }
    return size;
}

ButtonPlacement placeButtonContent(const wxRect& r, const wxSize& bitmap, const wxSize& margins, int charWidth,
                                   bool showsLabel, int textWidth, wxDirection position)
{
    const int bw = bitmap.x;
    const int bh = bitmap.y;
    if (!showsLabel)
        return {wxPoint(r.x + (r.width - bw) / 2, r.y + (r.height - bh) / 2), r};

    const int gap = 2 * charWidth / 3;
    const int tw = textWidth;
    switch (position) {
    case wxRIGHT: {
        const int labelX = r.x + (r.width - bw - tw - gap) / 2;
        return {wxPoint(labelX + tw + gap, r.y + (r.height - bh) / 2), wxRect(labelX, r.y, tw, r.height)};
    }
    case wxTOP:
        return {wxPoint(r.x + (r.width - bw) / 2, r.y + margins.y),
                wxRect(r.x, r.y + bh + 2 * margins.y, r.width, r.height - bh - 2 * margins.y)};
    case wxBOTTOM:
        return {wxPoint(r.x + (r.width - bw) / 2, r.y + r.height - bh - margins.y - 1),
                wxRect(r.x, r.y, r.width, r.height - bh - 2 * margins.y)};
    default:
        wxFAIL_MSG("invalid direction");
        [[fallthrough]];
    case wxLEFT: {
        const int iconX = r.x + (r.width - tw - bw - gap) / 2;
        return {wxPoint(iconX, r.y + (r.height - bh) / 2), wxRect(iconX + bw + gap, r.y + 1, tw, r.height)};
    }
    }
}

ButtonState bitmapStateFor(bool pushed, bool disabled, bool pressed, bool hoverOrCapture, bool focused)
{
    if (pushed)
        return ButtonStatePressed;
    if (disabled)
        return ButtonStateDisabled;
    if (pressed)
        return ButtonStatePressed;
    if (hoverOrCapture)
        return ButtonStateCurrent;
    if (focused)
        return ButtonStateFocused;
    return ButtonStateNormal;
}

DefaultHandOver handOverOnFocus(wxWindow* realDefault, wxWindow* focused)
{
    return {realDefault != focused ? realDefault : nullptr, focused};
}

DefaultHandOver handOverOnFocusLoss(wxWindow* realDefault, wxWindow* focused)
{
    return {realDefault != focused ? focused : nullptr, realDefault};
}

wxTopLevelWindow* GetTLWParentIfNotBeingDeleted(wxWindow* window)
{
    for (;;) {
        if (window == nullptr)
            return nullptr;
        wxWindow* const parent = window->GetParent();
        if (parent == nullptr || window->IsTopLevel())
            break;
        window = parent;
    }
    if (window->IsBeingDeleted())
        return nullptr;
    auto* const tlw = dynamic_cast<wxTopLevelWindow*>(window);
    if (tlw == nullptr)
        wxFAIL_MSG("logic error in GetTLWParentIfNotBeingDeleted()");
    return tlw;
}

// --- Image data. ---

wxODButtonImageData::wxODButtonImageData(wxControl* button, const wxBitmap& normal)
{
    m_bitmaps[ButtonStateNormal] = normal;
    if (!button->HasFlag(wxBU_NOTEXT) && !button->GetLabel().empty())
        m_margins = wxSize(button->GetCharWidth(), button->GetCharHeight() / 2);
}

wxBitmap wxODButtonImageData::GetBitmap(int state) const
{
    if (state < 0 || state >= ButtonStateCount)
        return {};
    return m_bitmaps[static_cast<std::size_t>(state)];
}

void wxODButtonImageData::SetBitmap(const wxBitmap& bitmap, int state)
{
    if (state >= 0 && state < ButtonStateCount)
        m_bitmaps[static_cast<std::size_t>(state)] = bitmap;
}

// --- ButtonBaseBase. ---

wxWindow* ButtonBaseBase::SetDefault()
{
    wxTopLevelWindow* const tlw = wxDynamicCast(wxGetTopLevelParent(this), wxTopLevelWindow);
    if (tlw == nullptr) {
        wxFAIL_MSG("button without top level window?");
        return nullptr;
    }
    wxWindow* const previous = tlw->GetDefaultItem();
    tlw->SetDefaultItem(this);
    return previous;
}

void ButtonBaseBase::SetBitmap(const wxBitmapBundle& bitmap, wxDirection direction)
{
    DoSetBitmap(bitmap, ButtonStateNormal);
    if (bitmap.IsOk())
        DoSetBitmapPosition(direction);
}

// --- ButtonBase. ---

ButtonBase::ButtonBase()
{
    observeColours(true);
}

ButtonBase::ButtonBase(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& position,
                       const wxSize& size, long style, const wxValidator& validator, const wxString& name)
{
    Create(parent, id, label, position, size, style, validator, name);
    observeColours(true);
}

ButtonBase::~ButtonBase()
{
    if (wxTopLevelWindow* const tlw = GetTLWParentIfNotBeingDeleted(GetParent()); tlw != nullptr) {
        if (tlw->GetTmpDefaultItem() == this) {
            tlw->SetTmpDefaultItem(nullptr);
            const DefaultHandOver handOver = handOverOnFocusLoss(tlw->GetDefaultItem(), this);
            if (handOver.lookOff != nullptr)
                m_defaultLook = false;
            SetDefaultStyle(dynamic_cast<ButtonBase*>(handOver.lookOn), true);
        }
    }
    m_customImageData.reset();
    observeColours(false);
}

bool ButtonBase::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& position,
                        const wxSize& size, long style, const wxValidator& validator, const wxString& name)
{
    wxString text = label;
    if (text.empty() && wxIsStockID(id)) {
        const bool plain = id == wxID_OK || id == wxID_CANCEL || id == wxID_CLOSE;
        text = wxGetStockLabel(id, plain ? wxSTOCK_NOFLAGS : wxSTOCK_WITH_MNEMONIC);
    }
    // The button draws its own frame: the window itself never has the platform's border.
    m_borderNone = (style & wxBORDER_MASK) == wxBORDER_NONE;
    style = (style & ~wxBORDER_MASK) | wxBORDER_NONE;
    if (!wxControl::Create(parent, id, position, size, style, validator, name))
        return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxControl::SetLabel(text);
    bindHandlers();
    SetInitialSize(size);
    return true;
}

void ButtonBase::bindHandlers()
{
    Bind(wxEVT_PAINT, &ButtonBase::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &ButtonBase::onLeftDown, this);
    // A double click presses as a single one does.
    Bind(wxEVT_LEFT_DCLICK, &ButtonBase::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &ButtonBase::onLeftUp, this);
    Bind(wxEVT_MOTION, &ButtonBase::onMotion, this);
    Bind(wxEVT_ENTER_WINDOW, &ButtonBase::onEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &ButtonBase::onLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ButtonBase::onCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &ButtonBase::onKeyDown, this);
    Bind(wxEVT_KEY_UP, &ButtonBase::onKeyUp, this);
    Bind(wxEVT_SET_FOCUS, &ButtonBase::onSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &ButtonBase::onKillFocus, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &ButtonBase::onSysColourChanged, this);
    // Mnemonics work anywhere in the top-level window; the binding goes with this button.
    if (wxWindow* const tlw = wxGetTopLevelParent(this); tlw != nullptr && tlw != this) {
        tlw->Bind(wxEVT_CHAR_HOOK, &ButtonBase::onTopLevelCharHook, this);
        m_hookedTopLevel = tlw;
    }
}

void ButtonBase::observeColours(bool on)
{
    if (on == m_observing)
        return;
    m_observing = on;
    for (SmartColour* colour : {&hotBackground, &pressedBackground, &pressedHotBackground, &disabledBackground,
                                &normalBackground, &hotForeground, &pressedForeground, &pressedHotForeground,
                                &disabledForeground, &normalForeground}) {
        if (on)
            colour->addObserver(this);
        else
            colour->removeObserver(this);
    }
}

void ButtonBase::setRole(SmartColour& role, const SmartColour& colour)
{
    role.assign(colour);
    Refresh();
}

void ButtonBase::colourChanged(IColourSource* /*source*/)
{
    if (IsBeingDeleted() || !m_observing)
        return;
    // A role that is not set reads opaque black: the window keeps its own colour then.
    if (const std::optional<wxColour> background = roleValue(normalBackground))
        wxControl::SetBackgroundColour(*background);
    if (const std::optional<wxColour> foreground = roleValue(normalForeground))
        wxControl::SetForegroundColour(*foreground);
    Refresh();
}

void ButtonBase::setIcon(const Icon& icon)
{
    m_icon = icon;
    if (!icon.isEmpty()) {
        DoSetBitmap(wxBitmapBundle(icon.bitmapForWindow(this)), ButtonStateNormal);
        if (m_customImageData)
            DoSetBitmapPosition(wxLEFT);
    } else {
        DoSetBitmap(wxBitmapBundle(), ButtonStateNormal);
    }
}

wxWindow* ButtonBase::SetDefault()
{
    wxWindow* const previous = ButtonBaseBase::SetDefault();
    if (wxGetTopLevelParent(this) == nullptr)
        return previous;
    if (previous != this)
        SetDefaultStyle(dynamic_cast<ButtonBase*>(previous), false);
    SetDefaultStyle(this, true);
    return previous;
}

void ButtonBase::SetDefaultStyle(ButtonBase* button, bool on)
{
    if (button == nullptr)
        return;
    if (on) {
        if (wxTheApp != nullptr && !wxTheApp->IsActive())
            return;
        if (wxDynamicCast(wxGetTopLevelParent(button), wxTopLevelWindow) == nullptr) {
            wxFAIL_MSG("button without top level window?");
            return;
        }
    }
    if (button->m_defaultLook == on)
        return;
    button->m_defaultLook = on;
    button->Refresh();
}

bool ButtonBase::click()
{
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    return HandleWindowEvent(event);
}

bool ButtonBase::SetBackgroundColour(const wxColour& colour)
{
    const bool changed = wxControl::SetBackgroundColour(colour);
    if (changed)
        Refresh();
    return changed;
}

bool ButtonBase::SetForegroundColour(const wxColour& colour)
{
    const bool changed = wxControl::SetForegroundColour(colour);
    if (changed)
        Refresh();
    return changed;
}

void ButtonBase::SetLabel(const wxString& label)
{
    wxControl::SetLabel(label);
    InvalidateBestSize();
    Refresh();
}

bool ButtonBase::showsLabel() const
{
    return !HasFlag(wxBU_NOTEXT) && !GetLabel().empty();
}

bool ButtonBase::mnemonicsShown() const
{
    return showAccelerators || wxGetKeyState(WXK_ALT);
}

wxChar ButtonBase::mnemonic() const
{
    wxString stripped;
    const int index = wxControl::FindAccelIndex(GetLabel(), &stripped);
    if (index < 0 || static_cast<std::size_t>(index) >= stripped.length())
        return 0;
    return static_cast<wxChar>(wxTolower(stripped[static_cast<std::size_t>(index)]));
}

wxSize ButtonBase::defaultSize()
{
    static const wxSize size = [] {
        wxScreenDC dc;
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        return dialogUnitButtonSize(dc.GetCharWidth(), dc.GetCharHeight());
    }();
    return size;
}

wxSize ButtonBase::DoGetBestSize() const
{
    ButtonSizeInput in;
    in.showsLabel = showsLabel();
    in.charWidth = GetCharWidth();
    if (in.showsLabel) {
        wxClientDC dc(const_cast<ButtonBase*>(this));
        dc.SetFont(GetFont());
        in.textSize = dc.GetMultiLineTextExtent(GetLabelText());
    }
    in.exactFit = HasFlag(wxBU_EXACTFIT);
    in.defaultSize = defaultSize();
    if (m_customImageData) {
        in.hasBitmap = true;
        const wxBitmap normal = m_customImageData->GetBitmap(ButtonStateNormal);
        in.bitmapSize = normal.IsOk() ? normal.GetSize() : wxSize(0, 0);
        in.position = m_customImageData->GetBitmapPosition();
        in.margins = m_customImageData->GetBitmapMargins();
    }
    in.borderNone = m_borderNone;
    in.dark = isDarkTheme();
    const wxSize best = buttonBestSize(in);
    CacheBestSize(best);
    return best;
}

wxBitmap ButtonBase::DoGetBitmap(int state) const
{
    return m_customImageData ? m_customImageData->GetBitmap(state) : wxBitmap();
}

void ButtonBase::DoSetBitmap(const wxBitmapBundle& bundle, int state)
{
    const wxBitmap bitmap = bundle.IsOk() ? bundle.GetBitmapFor(this) : wxBitmap();
    if (bitmap.IsOk()) {
        if (m_customImageData) {
            m_customImageData->SetBitmap(bitmap, state);
        } else {
            m_customImageData = std::make_unique<wxODButtonImageData>(this, bitmap);
            InvalidateBestSize();
        }
    } else if (state == ButtonStateNormal) {
        m_customImageData.reset();
        InvalidateBestSize();
    } else if (m_customImageData) {
        // The state falls back to the normal bitmap; the icon stays.
        m_customImageData->SetBitmap(wxBitmap(), state);
    }
    Refresh();
}

wxSize ButtonBase::DoGetBitmapMargins() const
{
    return m_customImageData ? m_customImageData->GetBitmapMargins() : wxSize(0, 0);
}

void ButtonBase::DoSetBitmapMargins(wxCoord x, wxCoord y)
{
    if (!m_customImageData) {
        wxFAIL_MSG("SetBitmap() must be called first");
        return;
    }
    m_customImageData->SetBitmapMargins(x, y);
    InvalidateBestSize();
}

void ButtonBase::DoSetBitmapPosition(wxDirection direction)
{
    if (!m_customImageData) {
        wxFAIL_MSG("SetBitmap() must be called first");
        return;
    }
    m_customImageData->SetBitmapPosition(direction);
    InvalidateBestSize();
}

wxDirection ButtonBase::DoGetBitmapPosition() const
{
    return m_customImageData ? m_customImageData->GetBitmapPosition() : wxLEFT;
}

// --- Drawing. ---

ButtonBase::PaintState ButtonBase::paintState() const
{
    PaintState state;
    state.disabled = !IsEnabled();
    state.hover = m_hover;
    state.pushed = isPushed();
    state.pressed = m_pressed;
    state.focused = HasFocus();
    state.defaultLook = m_defaultLook;
    state.mnemonics = mnemonicsShown();
    return state;
}

ButtonColours ButtonBase::coloursFor(const PaintState& state) const
{
    ButtonColourInput in;
    in.windowBackground = GetBackgroundColour();
    in.windowForeground = GetForegroundColour();
    in.roles = {roleValue(hotBackground),    roleValue(pressedBackground),    roleValue(pressedHotBackground),
                roleValue(disabledBackground), roleValue(normalBackground),   roleValue(hotForeground),
                roleValue(pressedForeground),  roleValue(pressedHotForeground), roleValue(disabledForeground),
                roleValue(normalForeground)};
    in.disabled = state.disabled;
    in.hover = state.hover;
    in.pushed = state.pushed;
    in.dark = isDarkTheme();
    in.greyText = systemColour(wxSYS_COLOUR_GRAYTEXT);
    in.darkHover = systemColour(wxSYS_COLOUR_BTNSHADOW);
    return chooseButtonColours(in);
}

void ButtonBase::draw(wxDC& dc, const wxRect& area, const PaintState& state)
{
    wxRect r = area;
    if (r.width <= 0 || r.height <= 0)
        return;
    const bool dark = isDarkTheme();
    const ButtonColours colours = coloursFor(state);
    const bool borderNone = m_borderNone;

    // Background and frame.
    dc.SetPen(*wxTRANSPARENT_PEN);
    if (borderNone || dark) {
        dc.SetBrush(wxBrush(colours.background));
        dc.DrawRectangle(r);
    }
    if (!borderNone && dark) {
        const bool selected = state.pressed || state.defaultLook;
        const int frame = state.pushed ? wxSYS_COLOUR_HIGHLIGHT
                          : selected   ? wxSYS_COLOUR_BTNHIGHLIGHT
                                       : wxSYS_COLOUR_BTNSHADOW;
        dc.SetPen(wxPen(systemColour(frame), 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(r);
        r.Deflate(4);
    } else if (!borderNone) {
        // The platform's push button, over the parent's background around its corners.
        const wxWindow* const parent = GetParent();
        dc.SetBrush(wxBrush(parent != nullptr ? parent->GetBackgroundColour() : colours.background));
        dc.DrawRectangle(r);
        int flags = 0;
        if (state.pushed || state.pressed)
            flags |= wxCONTROL_PRESSED;
        if (state.hover)
            flags |= wxCONTROL_CURRENT;
        if (state.defaultLook)
            flags |= wxCONTROL_ISDEFAULT;
        if (state.focused)
            flags |= wxCONTROL_FOCUSED;
        if (state.disabled)
            flags |= wxCONTROL_DISABLED;
        wxRendererNative::Get().DrawPushButton(this, dc, r, flags);
        r.Deflate(ThemedContentMargin + 1);
        if (UseBackgroundColour()) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(colours.background));
            dc.DrawRectangle(r.Deflate(1));
        }
    }
    if (state.focused && !showAccelerators && r.width > 0 && r.height > 0) {
        if (dark || borderNone) {
            dc.SetPen(wxPen(colours.foreground, 1, wxPENSTYLE_DOT));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(r);
        } else {
            wxRendererNative::Get().DrawFocusRect(this, dc, r);
        }
    }
    if (!dark && !borderNone && state.pushed)
        r.Offset(1, 1);

    // Icon and label.
    wxString text;
    const int accel = wxControl::FindAccelIndex(GetLabel(), &text);
    const bool label = showsLabel();
    dc.SetFont(GetFont());
    wxRect textRect = r;
    if (m_customImageData) {
        const int which = bitmapStateFor(state.pushed, state.disabled, state.pressed,
                                         state.hover || HasCapture(), state.focused);
        wxBitmap bitmap = m_customImageData->GetBitmap(which);
        if (!bitmap.IsOk())
            bitmap = m_customImageData->GetBitmap(ButtonStateNormal);
        const int textWidth = label ? dc.GetMultiLineTextExtent(text).x : 0;
        const wxSize bitmapSize = bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0);
        const ButtonPlacement place =
            placeButtonContent(r, bitmapSize, m_customImageData->GetBitmapMargins(), GetCharWidth(), label,
                               textWidth, m_customImageData->GetBitmapPosition());
        if (bitmap.IsOk())
            dc.DrawBitmap(bitmap, place.icon, true);
        textRect = place.text;
    }
    if (label) {
        const wxColour oldText = dc.GetTextForeground();
        dc.SetTextForeground(colours.foreground);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawLabel(text, textRect, wxALIGN_CENTRE, state.mnemonics ? accel : -1);
        dc.SetTextForeground(oldText);
    }
}

void ButtonBase::onPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    draw(dc, wxRect(GetClientSize()), paintState());
}

// --- Input. ---

void ButtonBase::press()
{
    m_pressed = true;
    Refresh();
}

void ButtonBase::DoEnable(bool enable)
{
    ButtonBaseBase::DoEnable(enable);
    if (!enable) {
        if (HasCapture())
            ReleaseMouse();
        m_spaceDown = false;
        if (m_pressed) {
            m_pressed = false;
            Refresh();
        }
    }
}

void ButtonBase::onLeftDown(wxMouseEvent& /*event*/)
{
    if (!IsEnabled())
        return;
    if (AcceptsFocus() && !HasFocus())
        SetFocus();
    if (!HasCapture() && IsShownOnScreen())
        CaptureMouse();
    press();
}

void ButtonBase::onLeftUp(wxMouseEvent& event)
{
    const bool wasPressed = m_pressed;
    if (HasCapture())
        ReleaseMouse();
    m_pressed = false;
    Refresh();
    // Disabled meanwhile (a parent's disabling reaches no handler here): no click.
    if (wasPressed && IsEnabled() && wxRect(GetClientSize()).Contains(event.GetPosition()))
        click();   // may destroy the button
}

void ButtonBase::onMotion(wxMouseEvent& event)
{
    if (!m_hover) {
        m_hover = true;
        Refresh();
    }
    if (HasCapture()) {
        const bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
        if (inside != m_pressed) {
            m_pressed = inside;
            Refresh();
        }
    }
    event.Skip();
}

void ButtonBase::onEnter(wxMouseEvent& event)
{
    m_hover = true;
    Refresh();
    event.Skip();
}

void ButtonBase::onLeave(wxMouseEvent& event)
{
    m_hover = false;
    Refresh();
    event.Skip();
}

void ButtonBase::onCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    m_pressed = false;
    Refresh();
}

void ButtonBase::onKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (event.GetModifiers() == wxMOD_NONE && IsEnabled()) {
        if (key == WXK_SPACE) {
            if (!m_spaceDown) {
                m_spaceDown = true;
                press();
            }
            return;
        }
        if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
            click();
            return;
        }
    }
    event.Skip();
}

void ButtonBase::onKeyUp(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_SPACE && m_spaceDown) {
        m_spaceDown = false;
        m_pressed = false;
        Refresh();
        if (IsEnabled())
            click();
        return;
    }
    event.Skip();
}

void ButtonBase::onSetFocus(wxFocusEvent& event)
{
    if (wxTopLevelWindow* const tlw = GetTLWParentIfNotBeingDeleted(this); tlw != nullptr) {
        const DefaultHandOver handOver = handOverOnFocus(tlw->GetDefaultItem(), this);
        tlw->SetTmpDefaultItem(this);
        SetDefaultStyle(dynamic_cast<ButtonBase*>(handOver.lookOff), false);
        SetDefaultStyle(dynamic_cast<ButtonBase*>(handOver.lookOn), true);
    }
    Refresh();
    event.Skip();
}

void ButtonBase::onKillFocus(wxFocusEvent& event)
{
    m_spaceDown = false;
    if (!HasCapture())
        m_pressed = false;
    if (wxTopLevelWindow* const tlw = GetTLWParentIfNotBeingDeleted(this); tlw != nullptr) {
        if (tlw->GetTmpDefaultItem() == this)
            tlw->SetTmpDefaultItem(nullptr);
        const DefaultHandOver handOver = handOverOnFocusLoss(tlw->GetDefaultItem(), this);
        SetDefaultStyle(dynamic_cast<ButtonBase*>(handOver.lookOff), false);
        SetDefaultStyle(dynamic_cast<ButtonBase*>(handOver.lookOn), true);
    }
    Refresh();
    event.Skip();
}

void ButtonBase::onSysColourChanged(wxSysColourChangedEvent& event)
{
    InvalidateBestSize();
    Refresh();
    event.Skip();
}

void ButtonBase::onTopLevelCharHook(wxKeyEvent& event)
{
    event.Skip();
    if (event.GetKeyCode() == WXK_ALT) {
        Refresh();
        return;
    }
    if (!event.AltDown() || event.ControlDown() || !IsEnabled() || !IsShownOnScreen())
        return;
    const wxChar letter = mnemonic();
    if (letter == 0)
        return;
    int key = event.GetUnicodeKey();
    if (key == WXK_NONE)
        key = event.GetKeyCode();
    if (key <= 0 || static_cast<wxChar>(wxTolower(key)) != letter)
        return;
    event.Skip(false);
    click();
}

} // namespace kelm::gui::wx
