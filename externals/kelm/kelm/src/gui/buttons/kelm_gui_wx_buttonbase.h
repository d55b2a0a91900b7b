// The base of every push button of the toolkit: a control that draws itself (so it follows
// the application's colours, the dark theme and ten per-state colours) and behaves as the
// platform's push button does: focus, default button, Space and Enter, mnemonics, and a
// wxEVT_BUTTON command for each click. The state bitmaps are offered under the names the
// toolkit's own buttons use.
//
// The decisions (colours for a state, best size, icon and text placement, state bitmap,
// default hand-over) are plain functions so they can be checked without a window.
#pragma once

#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/control.h>

#include <array>
#include <memory>
#include <optional>

class wxTopLevelWindow;

namespace kelm::gui::wx {

// While on (help-generation mode), every button underlines its mnemonic and draws no focus
// rectangle. Off at start.
extern bool showAccelerators;

enum ButtonState : int
{
    ButtonStateNormal = 0,
    ButtonStateCurrent = 1,
    ButtonStatePressed = 2,
    ButtonStateDisabled = 3,
    ButtonStateFocused = 4,
    ButtonStateCount = 5
};

// --- Decisions without a window. ---

// The ten per-state roles; an empty entry is a role that is not set.
struct ButtonColourRoles
{
    std::optional<wxColour> hotBackground, pressedBackground, pressedHotBackground, disabledBackground,
        normalBackground, hotForeground, pressedForeground, pressedHotForeground, disabledForeground,
        normalForeground;
};

struct ButtonColourInput
{
    wxColour windowBackground;
    wxColour windowForeground;
    ButtonColourRoles roles;
    bool disabled = false;
    bool hover = false;
    bool pushed = false;
    bool dark = false;
    wxColour greyText;     // system colour 17
    wxColour darkHover;    // system colour 16
};

struct ButtonColours
{
    wxColour background;
    wxColour foreground;
};

ButtonColours chooseButtonColours(const ButtonColourInput& input);

// The 50 x 14 dialog-unit button for a font of these character sizes.
wxSize dialogUnitButtonSize(int charWidth, int charHeight);

struct ButtonSizeInput
{
    bool showsLabel = false;
    wxSize textSize;          // the label without mnemonic markers, as multi-line text
    int charWidth = 0;
    bool exactFit = false;
    wxSize defaultSize;       // dialogUnitButtonSize of the default GUI font
    bool hasBitmap = false;
    wxSize bitmapSize;
    wxDirection position = wxLEFT;
    wxSize margins;
    bool borderNone = false;
    bool dark = false;
};

// The themed frame's content margins per side; the platform renderer gives none.
inline constexpr int ThemedContentMargin = 3;

wxSize buttonBestSize(const ButtonSizeInput& input);

struct ButtonPlacement
{
    wxPoint icon;
    wxRect text;
};

// Where the icon and the label go inside rect. Without a label the icon is centred and the
// text rectangle is rect. A position other than the four reports "invalid direction" and
// lays out as left.
ButtonPlacement placeButtonContent(const wxRect& rect, const wxSize& bitmapSize, const wxSize& margins,
                                   int charWidth, bool showsLabel, int textWidth, wxDirection position);

// The state whose bitmap is drawn (its fallback is the normal bitmap).
ButtonState bitmapStateFor(bool pushed, bool disabled, bool pressed, bool hoverOrCapture, bool focused);

// The default look on focus: the window that loses it (the old default) and the one that
// gains it (the focused button). Null entries are left alone.
struct DefaultHandOver
{
    wxWindow* lookOff = nullptr;
    wxWindow* lookOn = nullptr;
};
DefaultHandOver handOverOnFocus(wxWindow* realDefault, wxWindow* focused);
DefaultHandOver handOverOnFocusLoss(wxWindow* realDefault, wxWindow* focused);

// Climbs to the top-level window; null when there is none or it is being deleted. A
// top-most window that is not top-level reports "logic error in
// GetTLWParentIfNotBeingDeleted()".
wxTopLevelWindow* GetTLWParentIfNotBeingDeleted(wxWindow* window);

// --- Bitmaps of one button. ---

class CustomButtonImageData
{
public:
    virtual ~CustomButtonImageData() = default;
    virtual wxBitmap GetBitmap(int state) const = 0;
    virtual void SetBitmap(const wxBitmap& bitmap, int state) = 0;
    virtual wxSize GetBitmapMargins() const = 0;
    virtual void SetBitmapMargins(wxCoord x, wxCoord y) = 0;
    virtual wxDirection GetBitmapPosition() const = 0;
    virtual void SetBitmapPosition(wxDirection direction) = 0;
};

class wxODButtonImageData final : public CustomButtonImageData
{
public:
    // Margins (character width, character height / 2) when the button shows a label.
    wxODButtonImageData(wxControl* button, const wxBitmap& normal);

    wxBitmap GetBitmap(int state) const override;
    void SetBitmap(const wxBitmap& bitmap, int state) override;
    wxSize GetBitmapMargins() const override { return m_margins; }
    void SetBitmapMargins(wxCoord x, wxCoord y) override { m_margins = wxSize(x, y); }
    wxDirection GetBitmapPosition() const override { return m_position; }
    void SetBitmapPosition(wxDirection direction) override { m_position = direction; }

private:
    std::array<wxBitmap, ButtonStateCount> m_bitmaps;
    wxSize m_margins;
    wxDirection m_position = wxLEFT;
};

// --- The windows. ---

class ButtonBaseBase : public wxControl
{
public:
    ButtonBaseBase() = default;

    // The top-level window's default item becomes this button (a weak reference); returns
    // the previous one. "button without top level window?" and null without one.
    virtual wxWindow* SetDefault();

    const Icon& icon() const noexcept { return m_icon; }

    // The state bitmaps under the names of the toolkit's buttons.
    void SetBitmap(const wxBitmapBundle& bitmap, wxDirection direction = wxLEFT);
    void SetBitmapLabel(const wxBitmapBundle& bitmap) { DoSetBitmap(bitmap, ButtonStateNormal); }
    void SetBitmapCurrent(const wxBitmapBundle& bitmap) { DoSetBitmap(bitmap, ButtonStateCurrent); }
    void SetBitmapPressed(const wxBitmapBundle& bitmap) { DoSetBitmap(bitmap, ButtonStatePressed); }
    void SetBitmapDisabled(const wxBitmapBundle& bitmap) { DoSetBitmap(bitmap, ButtonStateDisabled); }
    void SetBitmapFocus(const wxBitmapBundle& bitmap) { DoSetBitmap(bitmap, ButtonStateFocused); }
    void SetBitmapMargins(wxCoord x, wxCoord y) { DoSetBitmapMargins(x, y); }
    void SetBitmapMargins(const wxSize& margins) { DoSetBitmapMargins(margins.x, margins.y); }
    void SetBitmapPosition(wxDirection direction) { DoSetBitmapPosition(direction); }
    wxBitmap GetBitmap() const { return DoGetBitmap(ButtonStateNormal); }
    wxBitmap GetBitmapLabel() const { return DoGetBitmap(ButtonStateNormal); }
    wxBitmap GetBitmapCurrent() const { return DoGetBitmap(ButtonStateCurrent); }
    wxBitmap GetBitmapPressed() const { return DoGetBitmap(ButtonStatePressed); }
    wxBitmap GetBitmapDisabled() const { return DoGetBitmap(ButtonStateDisabled); }
    wxBitmap GetBitmapFocus() const { return DoGetBitmap(ButtonStateFocused); }
    wxSize GetBitmapMargins() const { return DoGetBitmapMargins(); }
    wxDirection GetBitmapPosition() const { return DoGetBitmapPosition(); }

protected:
    virtual wxBitmap DoGetBitmap(int /*state*/) const { return {}; }
    virtual void DoSetBitmap(const wxBitmapBundle& /*bitmap*/, int /*state*/) {}
    virtual wxSize DoGetBitmapMargins() const { return {0, 0}; }
    virtual void DoSetBitmapMargins(wxCoord /*x*/, wxCoord /*y*/) {}
    virtual void DoSetBitmapPosition(wxDirection /*direction*/) {}
    virtual wxDirection DoGetBitmapPosition() const { return wxLEFT; }

    Icon m_icon;
};

class ButtonBase : public ButtonBaseBase, public IColourObserver
{
public:
    // Two-phase creation: Create follows.
    ButtonBase();
    ButtonBase(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& position = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
               const wxString& name = wxASCII_STR(wxButtonNameStr));
    ~ButtonBase() override;
    ButtonBase(const ButtonBase&) = delete;
    ButtonBase& operator=(const ButtonBase&) = delete;

    // An empty label of a stock id becomes the stock label (without mnemonic for OK, Cancel
    // and Close).
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
                const wxString& name = wxASCII_STR(wxButtonNameStr));

    bool focusable = true;

    void setHotBackground(const SmartColour& colour) { setRole(hotBackground, colour); }
    void setPressedBackground(const SmartColour& colour) { setRole(pressedBackground, colour); }
    void setPressedHotBackground(const SmartColour& colour) { setRole(pressedHotBackground, colour); }
    void setDisabledBackground(const SmartColour& colour) { setRole(disabledBackground, colour); }
    void setNormalBackground(const SmartColour& colour) { setRole(normalBackground, colour); }
    void setHotForeground(const SmartColour& colour) { setRole(hotForeground, colour); }
    void setPressedForeground(const SmartColour& colour) { setRole(pressedForeground, colour); }
    void setPressedHotForeground(const SmartColour& colour) { setRole(pressedHotForeground, colour); }
    void setDisabledForeground(const SmartColour& colour) { setRole(disabledForeground, colour); }
    void setNormalForeground(const SmartColour& colour) { setRole(normalForeground, colour); }

    // The normal bitmap from icon at the window's scale, on the left; an empty icon removes
    // the bitmaps.
    void setIcon(const Icon& icon);

    wxWindow* SetDefault() override;
    // Switches the default look of button on or off; nothing for null.
    static void SetDefaultStyle(ButtonBase* button, bool on);
    bool hasDefaultLook() const noexcept { return m_defaultLook; }
    // Created with wxBORDER_NONE: the button fills its background and draws no frame.
    bool isBorderless() const noexcept { return m_borderNone; }

    // The click: a wxEVT_BUTTON command with the button's id and the button as its object.
    bool click();

    // Pushed as the platform button reports it; a toggle button that is on is pushed.
    virtual bool isPushed() const { return m_pressed; }
    // The left button (or Space) is held down over the button.
    bool isPressed() const noexcept { return m_pressed; }
    bool isHover() const noexcept { return m_hover; }

    // What one paint reads of the button.
    struct PaintState
    {
        bool disabled = false;
        bool hover = false;
        bool pushed = false;      // isPushed
        bool pressed = false;     // held down over the button
        bool focused = false;
        bool defaultLook = false;
        bool mnemonics = false;   // underline the mnemonic
    };
    PaintState paintState() const;
    ButtonColours coloursFor(const PaintState& state) const;
    // Draws the button into dc over rect as the paint handler does for state.
    void draw(wxDC& dc, const wxRect& rect, const PaintState& state);

    // The 50 x 14 dialog-unit size of the default GUI font, measured once.
    static wxSize defaultSize();

    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetForegroundColour(const wxColour& colour) override;
    void SetLabel(const wxString& label) override;
    bool AcceptsFocus() const override { return focusable; }
    bool AcceptsFocusFromKeyboard() const override { return focusable && wxControl::AcceptsFocusFromKeyboard(); }
    void Command(wxCommandEvent& event) override { HandleWindowEvent(event); }
    bool HasTransparentBackground() override { return false; }

    void colourChanged(IColourSource* source) override;

    SmartColour hotBackground;
    SmartColour pressedBackground;
    SmartColour pressedHotBackground;
    SmartColour disabledBackground;
    SmartColour normalBackground;
    SmartColour hotForeground;
    SmartColour pressedForeground;
    SmartColour pressedHotForeground;
    SmartColour disabledForeground;
    SmartColour normalForeground;

protected:
    wxBorder GetDefaultBorder() const override { return wxBORDER_NONE; }
    wxSize DoGetBestSize() const override;
    // Disabled (itself or through a parent) while held: lets go without a click.
    void DoEnable(bool enable) override;
    wxBitmap DoGetBitmap(int state) const override;
    void DoSetBitmap(const wxBitmapBundle& bitmap, int state) override;
    wxSize DoGetBitmapMargins() const override;
    void DoSetBitmapMargins(wxCoord x, wxCoord y) override;
    void DoSetBitmapPosition(wxDirection direction) override;
    wxDirection DoGetBitmapPosition() const override;

    std::unique_ptr<CustomButtonImageData> m_customImageData;

private:
    void observeColours(bool on);
    void setRole(SmartColour& role, const SmartColour& colour);
    void bindHandlers();
    bool showsLabel() const;
    bool mnemonicsShown() const;
    wxChar mnemonic() const;
    void press();

    void onPaint(wxPaintEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onEnter(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onSetFocus(wxFocusEvent& event);
    void onKillFocus(wxFocusEvent& event);
    void onSysColourChanged(wxSysColourChangedEvent& event);
    void onTopLevelCharHook(wxKeyEvent& event);

    bool m_pressed = false;      // shown pressed
    bool m_spaceDown = false;
    bool m_hover = false;
    bool m_defaultLook = false;
    bool m_observing = false;
    bool m_borderNone = false;   // asked for: fills only, no frame
    wxWindow* m_hookedTopLevel = nullptr;   // its char hook sends our mnemonic to us
};

} // namespace kelm::gui::wx
