// The button base's decisions without a window (colours for a state, best size, placement,
// state bitmap) and its own dark-theme drawing against small PNG fixtures.

#include "gui/buttons/kelm_gui_wx_buttonbase.h"

#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "test_gui_colours.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// --- Colours. ---

const wxColour WindowBg(10, 10, 10), WindowFg(20, 20, 20), Grey(30, 30, 30), Shadow(40, 40, 40);
// Backgrounds use red alone and foregrounds green alone, apart from the grey window colours above,
// so no two inputs compare equal. A role read from the wrong field then shows as a mismatch
// instead of passing by chance.
const wxColour Hot(50, 0, 0), PressedHot(60, 0, 0), Pressed(70, 0, 0), DisabledBg(80, 0, 0);
const wxColour HotFg(0, 50, 0), PressedHotFg(0, 60, 0), PressedFg(0, 70, 0), DisabledFg(0, 80, 0);

struct ColourCase
{
    const char* name;
    bool disabled, hover, pushed, dark;
    ButtonColourRoles roles;
    wxColour background, foreground;
};

ButtonColourRoles allRoles()
{
    ButtonColourRoles r;
    r.hotBackground = Hot;
    r.pressedHotBackground = PressedHot;
    r.pressedBackground = Pressed;
    r.disabledBackground = DisabledBg;
    r.hotForeground = HotFg;
    r.pressedHotForeground = PressedHotFg;
    r.pressedForeground = PressedFg;
    r.disabledForeground = DisabledFg;
    return r;
}

// The pointer to member picks the one optional to fill, and the others stay empty. This shows that
// the two colours fall back independently: a hot background alone gives Hot with WindowFg.
ButtonColourRoles only(std::optional<wxColour> ButtonColourRoles::*role, const wxColour& colour)
{
    ButtonColourRoles r;
    r.*role = colour;
    return r;
}

// Disabled outranks hover and pushed, so the row with all three flags expects DisabledBg. With
// hover and pushed together the background goes pressed-hot, then hot, then window; a pressed role
// alone is passed over, although pushed without hover does use it. Dark hover puts Shadow between
// the hot role and the window colour.
TEST(ButtonColours, EachStateTakesItsRoleAndFallsBackInOrder)
{
    const ColourCase cases[] = {
        {"unset normal", false, false, false, false, {}, WindowBg, WindowFg},
        {"unset hover", false, true, false, false, {}, WindowBg, WindowFg},
        {"unset pushed", false, false, true, false, {}, WindowBg, WindowFg},
        {"unset hover pushed", false, true, true, false, {}, WindowBg, WindowFg},
        {"unset disabled: grey text", true, false, false, false, {}, WindowBg, Grey},
        {"disabled with roles", true, true, true, false, allRoles(), DisabledBg, DisabledFg},
        {"hover pushed: pressed-hot first", false, true, true, false, allRoles(), PressedHot, PressedHotFg},
        {"hover pushed: hot next", false, true, true, false, only(&ButtonColourRoles::hotBackground, Hot), Hot,
         WindowFg},
        {"hover pushed: pressed alone is not used", false, true, true, false,
         only(&ButtonColourRoles::pressedBackground, Pressed), WindowBg, WindowFg},
        {"hover: hot", false, true, false, false, allRoles(), Hot, HotFg},
        {"pushed: pressed", false, false, true, false, allRoles(), Pressed, PressedFg},
        {"dark hover: shadow", false, true, false, true, {}, Shadow, WindowFg},
        {"dark hover pushed: shadow", false, true, true, true, {}, Shadow, WindowFg},
        {"dark hover: hot wins", false, true, false, true, only(&ButtonColourRoles::hotBackground, Hot), Hot,
         WindowFg},
        {"dark normal: window", false, false, false, true, allRoles(), WindowBg, WindowFg},
    };
    for (const ColourCase& c : cases) {
        ButtonColourInput in;
        in.windowBackground = WindowBg;
        in.windowForeground = WindowFg;
        in.greyText = Grey;
        in.darkHover = Shadow;
        in.roles = c.roles;
        in.disabled = c.disabled;
        in.hover = c.hover;
        in.pushed = c.pushed;
        in.dark = c.dark;
        const ButtonColours out = chooseButtonColours(in);
        EXPECT_EQ(out.background, c.background) << c.name;
        EXPECT_EQ(out.foreground, c.foreground) << c.name;
    }
}

// --- Best size. ---

constexpr int CharWidth = 7;
// Comes to 100 x 26, the lower limit in the expectations below. Its character width is the same 7
// as CharWidth, and the two must change together.
const wxSize DefaultSize = dialogUnitButtonSize(7, 15);

// A label's own size is the text plus three character widths across, and (height + 8) * 11 / 10 in
// integer arithmetic down. Text of 20 x 13 gives 20 + 21 = 41 by 231 / 10 = 23.
ButtonSizeInput labelled(const wxSize& text, bool exactFit)
{
    ButtonSizeInput in;
    in.showsLabel = true;
    in.textSize = text;
    in.charWidth = CharWidth;
    in.exactFit = exactFit;
    in.defaultSize = DefaultSize;
    return in;
}

// Takes the input by value, so one labelled or icon-only input can be reused for several positions
// and themes.
ButtonSizeInput withBitmap(ButtonSizeInput in, wxDirection position, const wxSize& margins, bool dark)
{
    in.hasBitmap = true;
    in.bitmapSize = wxSize(16, 16);
    in.position = position;
    in.margins = margins;
    in.dark = dark;
    return in;
}

TEST(ButtonBestSize, DialogUnitsFollowTheFontsCharacterSize)
{
    EXPECT_EQ(dialogUnitButtonSize(7, 15), wxSize(100, 26));
    EXPECT_EQ(dialogUnitButtonSize(6, 13), wxSize(87, 23));
}

// Without exact fit the two axes are raised separately to DefaultSize. The long text keeps its
// width of 221 but goes from 23 to 26 high; two lines keep their height of 41 but go from 41 to
// 100 wide. Empty text still gets the padding, 21 by 88 / 10 = 8.
TEST(ButtonBestSize, ExactFitAloneMayGoBelowTheDialogUnitSize)
{
    const struct
    {
        const char* name;
        wxSize text;
        bool exactFit;
        wxSize expected;
    } cases[] = {
        {"short, exact fit", {20, 13}, true, {20 + 3 * CharWidth, (13 + 8) * 11 / 10}},
        {"short", {20, 13}, false, DefaultSize},
        {"long", {200, 13}, false, {221, DefaultSize.y}},
        {"two lines", {20, 30}, false, {DefaultSize.x, (30 + 8) * 11 / 10}},
        {"empty text, exact fit", {0, 0}, true, {21, 8}},
    };
    for (const auto& c : cases) {
        const wxSize size = buttonBestSize(labelled(c.text, c.exactFit));
        EXPECT_EQ(size, c.expected) << c.name;
        if (!c.exactFit) {
            EXPECT_GE(size.x, DefaultSize.x) << c.name;
            EXPECT_GE(size.y, DefaultSize.y) << c.name;
        }
    }
    EXPECT_LT(buttonBestSize(labelled({20, 13}, true)).x, DefaultSize.x);
}

// Margins count twice along each axis, and the dark frame adds 4 to both. A left icon with margins
// (2, 1) gives a width of 41 + 16 + 4 + 4 = 65; the height is the label's 23, taller than the
// icon's 16, plus 2 and 4, so 29. An icon above or below adds its 16 to the height instead, so the
// top row gives 49 x 45.
TEST(ButtonBestSize, IconAddsAlongItsSideAndTheFrameByTheme)
{
    // The label flag, text and exact fit keep their defaults. The expected 20 x 20 lies far below
    // DefaultSize, so the dialog unit limit must not reach a button without a label.
    ButtonSizeInput iconOnly;
    iconOnly.charWidth = CharWidth;
    iconOnly.defaultSize = DefaultSize;
    const struct
    {
        const char* name;
        ButtonSizeInput in;
        wxSize expected;
    } cases[] = {
        {"icon only, dark", withBitmap(iconOnly, wxLEFT, {0, 0}, true), {20, 20}},
        {"icon only, light", withBitmap(iconOnly, wxTOP, {0, 0}, false),
         {16 + 2 * ThemedContentMargin + 2, 16 + 2 * ThemedContentMargin + 2}},
        {"left icon and label, dark", withBitmap(labelled({20, 13}, true), wxLEFT, {2, 1}, true),
         {41 + 16 + 4 + 4, 23 + 2 + 4}},
        {"right icon and label, dark", withBitmap(labelled({20, 13}, true), wxRIGHT, {2, 1}, true),
         {41 + 16 + 4 + 4, 23 + 2 + 4}},
        {"top icon and label, dark", withBitmap(labelled({20, 13}, true), wxTOP, {2, 1}, true),
         {41 + 4 + 4, 23 + 16 + 2 + 4}},
        {"bottom icon under a narrow label", withBitmap(labelled({2, 13}, true), wxBOTTOM, {0, 0}, true),
         {23 + 4, 23 + 16 + 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buttonBestSize(c.in), c.expected) << c.name;

    // In the light theme, having no border drops both the content margin and the 2 extra pixels,
    // which leaves the bare icon.
    ButtonSizeInput borderless = withBitmap(iconOnly, wxLEFT, {0, 0}, false);
    borderless.borderNone = true;
    EXPECT_EQ(buttonBestSize(borderless), wxSize(16, 16));
}

// The limit of 100 applies to the label before icon and margins are added. For a left icon in the
// dark theme, a limit applied last would see 61 + 16 + 4 = 81 and 75, raise both to 100 and make
// the difference 0 instead of 2 * 3 = 6.
TEST(ButtonBestSize, NegativeMarginsMakeAnIconAndLabelButtonSixPixelsSmaller)
{
    for (const wxDirection position : {wxLEFT, wxRIGHT, wxTOP, wxBOTTOM})
        for (const bool dark : {false, true}) {
            const ButtonSizeInput text = labelled({40, 13}, false);
            const wxSize plain = buttonBestSize(withBitmap(text, position, {0, 0}, dark));
            const wxSize themed = buttonBestSize(withBitmap(text, position, {-3, -3}, dark));
            EXPECT_EQ(plain - themed, wxSize(6, 6)) << position << " dark " << dark;
        }
}

// --- Placement. ---

TEST(ButtonPlacement, IconAndLabelByPosition)
{
    // The origin is not zero, so a result that forgets r.x or r.y fails. Left and right centre
    // icon, gap and text as one block: 16 + 6 + 40 = 62, and (100 - 62) / 2 = 19. The horizontal
    // margin 7 plays no part in the expected values. For top and bottom the text gets the height
    // that remains, 60 - 16 - 2 * 6 = 32.
    const wxRect r(10, 20, 100, 60);
    const wxSize bitmap(16, 16);
    const wxSize margins(7, 6);
    constexpr int charWidth = 9;   // gap 6
    constexpr int textWidth = 40;
    // The single odd pixels are part of the layout: text beside a left icon starts at y 21, one
    // below the rectangle's top, and a bottom icon sits at 57, one above the 58 that its margin
    // gives.
    const struct
    {
        const char* name;
        wxDirection position;
        wxPoint icon;
        wxRect text;
    } cases[] = {
        {"left", wxLEFT, {10 + 19, 20 + 22}, {10 + 19 + 16 + 6, 21, 40, 60}},
        {"right", wxRIGHT, {10 + 19 + 40 + 6, 20 + 22}, {10 + 19, 20, 40, 60}},
        {"top", wxTOP, {10 + 42, 20 + 6}, {10, 20 + 16 + 12, 100, 60 - 28}},
        {"bottom", wxBOTTOM, {10 + 42, 20 + 60 - 16 - 6 - 1}, {10, 20, 100, 60 - 28}},
    };
    for (const auto& c : cases) {
        const ButtonPlacement place = placeButtonContent(r, bitmap, margins, charWidth, true, textWidth, c.position);
        EXPECT_EQ(place.icon, c.icon) << c.name;
        EXPECT_EQ(place.text, c.text) << c.name;
    }
}

// Centring gives (92 - 16) / 2 = 38 and (32 - 16) / 2 = 8 from the rectangle's corner. The margins
// must not shift the icon, and the text rectangle comes back as the whole of r.
TEST(ButtonPlacement, WithoutLabelTheIconIsCentredWhateverThePosition)
{
    const wxRect r(4, 4, 92, 32);
    for (const wxDirection position : {wxLEFT, wxRIGHT, wxTOP, wxBOTTOM}) {
        const ButtonPlacement place = placeButtonContent(r, {16, 16}, {7, 6}, 9, false, 0, position);
        EXPECT_EQ(place.icon, wxPoint(4 + 38, 4 + 8)) << position;
        EXPECT_EQ(place.text, r) << position;
    }
}

TEST(ButtonPlacement, AnInvalidPositionReportsOnceAndLaysOutAsLeft)
{
    const wxRect r(0, 0, 100, 30);
    const ButtonPlacement left = placeButtonContent(r, {16, 16}, {0, 0}, 9, true, 40, wxLEFT);
    // Created after the valid call, so the list holds just what the wxALL call reports, and the
    // one-element comparison also catches a second report. Recording lets the code carry on to a
    // layout that can be compared.
    const testgui::AssertRecorder asserts;
    const ButtonPlacement other = placeButtonContent(r, {16, 16}, {0, 0}, 9, true, 40, wxALL);
    EXPECT_EQ(asserts.messages(), std::vector<std::string>{"invalid direction"});
    EXPECT_EQ(other.icon, left.icon);
    EXPECT_EQ(other.text, left.text);
}

TEST(ButtonPlacement, MarginsLargerThanTheButtonStayDefined)
{
    // The icon is wider than the button, so centring goes negative: (10 - 16) / 2 = -3. Its y is
    // the margin 40, below the 8-pixel button, and the text height comes to -88.
    const ButtonPlacement place = placeButtonContent(wxRect(0, 0, 10, 8), {16, 16}, {40, 40}, 9, true, 30, wxTOP);
    EXPECT_EQ(place.icon, wxPoint(-3, 40));
    EXPECT_EQ(place.text.height, 8 - 16 - 80);   // negative: nothing is drawn there
}

// --- Default hand-over. ---

TEST(ButtonDefaultHandOver, TheFocusedButtonTakesTheLookAndGivesItBack)
{
    wxWindow real, focused;   // never created: only their identity counts
    // A null lookOff or lookOn means that no window changes that way. When the focused button is
    // itself the default, lookOff is null in both directions, so its look is not taken away.
    const struct
    {
        const char* name;
        bool loss;
        wxWindow* realDefault;
        wxWindow* lookOff;
        wxWindow* lookOn;
    } cases[] = {
        {"focus, another default", false, &real, &real, &focused},
        {"focus, itself the default", false, &focused, nullptr, &focused},
        {"focus, no default", false, nullptr, nullptr, &focused},
        {"loss, another default", true, &real, &focused, &real},
        {"loss, itself the default", true, &focused, nullptr, &focused},
        {"loss, no default", true, nullptr, &focused, nullptr},
    };
    for (const auto& c : cases) {
        const DefaultHandOver h = c.loss ? handOverOnFocusLoss(c.realDefault, &focused)
                                         : handOverOnFocus(c.realDefault, &focused);
        EXPECT_EQ(h.lookOff, c.lookOff) << c.name;
        EXPECT_EQ(h.lookOn, c.lookOn) << c.name;
    }
}

TEST(ButtonDefaultHandOver, TheTopLevelWindowIsFoundOrReported)
{
    Owned<Dialog> dialog(new Dialog(nullptr, L"Top"));
    auto* const panel = new wxPanel(dialog.get());
    auto* const button = new ButtonBase(panel, wxID_ANY, L"Deep");
    wxWindow orphan;   // no parent and not top-level
    // A null window quietly gives null, but a real window whose parents end without a top-level
    // one gives null and an assertion. The expected message list tells the two apart.
    const struct
    {
        const char* name;
        wxWindow* window;
        wxTopLevelWindow* found;
        std::vector<std::string> asserts;
    } cases[] = {
        {"nested button", button, dialog.get(), {}},
        {"the dialog itself", dialog.get(), dialog.get(), {}},
        {"nothing", nullptr, nullptr, {}},
        {"orphan", &orphan, nullptr, {"logic error in GetTLWParentIfNotBeingDeleted()"}},
    };
    for (const auto& c : cases) {
        const testgui::AssertRecorder asserts;
        EXPECT_EQ(GetTLWParentIfNotBeingDeleted(c.window), c.found) << c.name;
        EXPECT_EQ(asserts.messages(), c.asserts) << c.name;
    }
}

// --- State bitmap. ---

TEST(ButtonBitmapState, PushedFirstThenDisabledPressedHoverFocus)
{
    // The rows down to hover set lower-ranked flags together with the winning one, which tests the
    // order and not just the mapping. Pushed beats even disabled, whereas a mouse press does not.
    const struct
    {
        bool pushed, disabled, pressed, hover, focused;
        ButtonState expected;
    } cases[] = {
        {true, true, false, false, false, ButtonStatePressed},
        {false, true, true, true, true, ButtonStateDisabled},
        {false, false, true, true, true, ButtonStatePressed},
        {false, false, false, true, true, ButtonStateCurrent},
        {false, false, false, false, true, ButtonStateFocused},
        {false, false, false, false, false, ButtonStateNormal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bitmapStateFor(c.pushed, c.disabled, c.pressed, c.hover, c.focused), c.expected)
            << c.pushed << c.disabled << c.pressed << c.hover << c.focused;
}

// --- Our own drawing, dark theme, against fixtures. ---

// Channels may differ this much: the frames are solid colours; the label's anti-aliasing is
// the only soft part.
constexpr int DrawTolerance = 2;

// Calls the button's draw directly on a memory bitmap with a hand-made state, so the pictures do
// not depend on the real mouse, the focus or a shown window.
class ButtonDrawing : public testgui::SystemColourTest
{
protected:
    ButtonDrawing() : m_dialog(new Dialog(nullptr, L"Drawing")) {}

    wxImage render(ButtonBase* button, const ButtonBase::PaintState& state, const wxSize& size)
    {
        // The bitmap is never empty; the button may be.
        wxBitmap bitmap(wxSize(std::max(size.x, 1), std::max(size.y, 1)), 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        button->draw(dc, wxRect(size), state);
        // The bitmap has to be released from the DC before it is converted, since drawing may
        // still be pending while it is selected.
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }

    // Declared before the dialog because members are built in this order and destroyed in reverse:
    // the theme is set when the dialog is created and stays set until it is gone.
    testgui::ScopedTheme m_theme{1};
    Owned<Dialog> m_dialog;
};

TEST_F(ButtonDrawing, DarkFramesByState)
{
    auto* const button = new Button(m_dialog.get(), L"", wxBU_NOTEXT);
    const struct
    {
        const char* name;
        ButtonBase::PaintState state;
    } cases[] = {
        {"normal", {}},
        {"hover", {.hover = true}},
        {"pushed", {.pushed = true, .pressed = true}},
        {"default", {.defaultLook = true}},
        {"focused", {.focused = true}},
        {"disabled", {.disabled = true}},
    };
    // The row's name is also part of the fixture's file name, dark-frame-hover.png for example, so
    // renaming a row means renaming its PNG.
    for (const auto& c : cases) {
        const wxImage image = render(button, c.state, wxSize(24, 14));
        EXPECT_EQ(testgui::compareWithFixture(image, "buttons", std::string("dark-frame-") + c.name, DrawTolerance), "")
            << c.name;
    }
    // The frame colour (read mid-edge: the corners blend) tells the states apart: pushed
    // highlight, default button highlight, else shadow.
    const auto corner = [&](const ButtonBase::PaintState& state) {
        const wxImage image = render(button, state, wxSize(24, 14));
        return wxColour(image.GetRed(12, 0), image.GetGreen(12, 0), image.GetBlue(12, 0));
    };
    // Pushed without pressed is enough for the highlight frame. These colours are compared
    // exactly, while the fixtures allow DrawTolerance.
    EXPECT_EQ(corner({.pushed = true}), systemColour(wxSYS_COLOUR_HIGHLIGHT));
    EXPECT_EQ(corner({.defaultLook = true}), systemColour(wxSYS_COLOUR_BTNHIGHLIGHT));
    EXPECT_EQ(corner({}), systemColour(wxSYS_COLOUR_BTNSHADOW));
}

TEST_F(ButtonDrawing, DarkIconAndLabel)
{
    auto* const button = new Button(m_dialog.get(), testgui::solidIcon(wxColour(200, 40, 40), 12), L"&Go");
    const wxImage image = render(button, {.mnemonics = true}, wxSize(64, 24));
    EXPECT_EQ(testgui::compareWithFixture(image, "buttons", "dark-icon-label", DrawTolerance), "");
    // The icon sits left of the label, centred vertically.
    EXPECT_EQ(wxColour(image.GetRed(20, 12), image.GetGreen(20, 12), image.GetBlue(20, 12)), wxColour(200, 40, 40));
}

TEST_F(ButtonDrawing, DisabledLabelWithoutItsRoleIsGreyText)
{
    // Full-block characters make solid areas of text colour, so many pixels have the exact grey
    // instead of a blend at glyph edges. That is why the count below can compare without a
    // tolerance.
    auto* const button = new Button(m_dialog.get(), L"\u2588\u2588\u2588\u2588", wxBORDER_NONE);
    const wxImage image = render(button, {.disabled = true}, wxSize(60, 24));
    const wxColour grey = systemColour(wxSYS_COLOUR_GRAYTEXT);
    int greyPixels = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            greyPixels += wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) == grey;
    EXPECT_GT(greyPixels, 20);
}

TEST_F(ButtonDrawing, ShowingAcceleratorsUnderlinesEveryMnemonicAndDrawsNoFocusRectangle)
{
    auto* const button = new Button(m_dialog.get(), L"&Go");
    const wxSize size(64, 24);
    const wxImage plain = render(button, {}, size);
    const wxImage underlined = render(button, {.mnemonics = true}, size);

    // The flag is global, so it has to be false again before anything else renders. It is raised
    // just for paintState, which must turn it into state.mnemonics, and for the focused drawing.
    showAccelerators = true;
    const ButtonBase::PaintState state = button->paintState();
    const wxImage focused = render(button, {.focused = true, .mnemonics = true}, size);
    showAccelerators = false;
    EXPECT_TRUE(state.mnemonics);
    EXPECT_TRUE(std::equal(focused.GetData(), focused.GetData() + 64 * 24 * 3, underlined.GetData()))
        << "no focus rectangle while accelerators are shown";
    EXPECT_FALSE(std::equal(plain.GetData(), plain.GetData() + 64 * 24 * 3, underlined.GetData()))
        << "the underline shows";
}

// No recorder is used, so a toolkit assertion while drawing fails the test by itself. The labels
// cover an ampersand with nothing after it, escaped ones, empty lines and no text.
TEST_F(ButtonDrawing, BadSizesAndLabelsDrawWithoutAssertions)
{
    const wchar_t* labels[] = {L"&", L"&&", L"a&", L"&&&", L"word\n\n\nword", L""};
    for (const wchar_t* label : labels) {
        auto* const button = new Button(m_dialog.get(), label);
        button->SetBitmap(testgui::solidIcon(*wxBLUE).bitmapForWindow(button));
        button->SetBitmapMargins(500, 500);
        for (const wxSize& size : {wxSize(0, 0), wxSize(1, 1), wxSize(3, 40)})
            render(button, {.focused = true, .mnemonics = true}, size);
        // Margins of 500 on both sides take 1000 by themselves, so the width must exceed that with
        // the empty label too.
        EXPECT_GT(button->GetBestSize().x, 1000) << label;
    }
}

// A button whose pushed state is its own (a toggle that is on) draws pressed while it is on,
// without a mouse press: pressed colours, and pressed-hot ones under the mouse.
TEST_F(ButtonDrawing, AButtonThatReportsPushedDrawsPressed)
{
    struct OnButton : Button
    {
        using Button::Button;
        bool on = false;
        bool isPushed() const override { return on; }
    };
    const wxColour Normal(10, 20, 30), PressedColour(200, 10, 10), PressedHotColour(10, 200, 10);
    auto* const button = new OnButton(m_dialog.get(), L"", wxBORDER_NONE | wxBU_NOTEXT);
    button->SetBackgroundColour(Normal);
    // The roles name system colours that are changed afterwards, so the expected fills also
    // require a role to follow a later change and not be fixed when it is set.
    button->setPressedBackground(SmartColour(wxSYS_COLOUR_HIGHLIGHT));
    button->setPressedHotBackground(SmartColour(wxSYS_COLOUR_HOTLIGHT));
    changeSystemColour(wxSYS_COLOUR_HIGHLIGHT, Rgba{200, 10, 10, 255});
    changeSystemColour(wxSYS_COLOUR_HOTLIGHT, Rgba{10, 200, 10, 255});
    const struct
    {
        const char* name;
        bool on, hover;
        wxColour fill;
    } cases[] = {{"off", false, false, Normal},
                 {"on", true, false, PressedColour},
                 {"on under the mouse", true, true, PressedHotColour}};
    for (const auto& c : cases) {
        button->on = c.on;
        ButtonBase::PaintState state = button->paintState();
        EXPECT_EQ(state.pushed, c.on) << c.name;
        EXPECT_FALSE(state.pressed) << c.name;
        // Hover is set by hand because no mouse has entered the button. Together with on it
        // selects the pressed-hot role, as in the colour table.
        state.hover = c.hover;
        const wxImage image = render(button, state, wxSize(20, 20));
        EXPECT_EQ(wxColour(image.GetRed(1, 1), image.GetGreen(1, 1), image.GetBlue(1, 1)), c.fill) << c.name;
    }
}

// Shown and painted by the toolkit at sizes down to nothing, in both themes and in every
// state the mouse and keyboard give: defined drawing, no assertion.
TEST_F(ButtonDrawing, ZeroSizedButtonsPaintOnScreenWithoutAssertions)
{
    const testgui::AssertRecorder asserts;
    auto* const column = new wxBoxSizer(wxVERTICAL);
    std::vector<ButtonBase*> buttons;
    const wxSize sizes[] = {{0, 0}, {1, 1}, {0, 30}, {30, 0}};
    for (const wxSize& size : sizes) {
        auto* const text = new Button(m_dialog.get(), L"&Text");
        auto* const icon = new Button(m_dialog.get(), testgui::solidIcon(*wxRED), L"Icon");
        auto* const none = new Button(m_dialog.get(), L"", wxBORDER_NONE);
        for (ButtonBase* b : {static_cast<ButtonBase*>(text), static_cast<ButtonBase*>(icon),
                              static_cast<ButtonBase*>(none)}) {
            // Equal minimum and maximum sizes, with wxFIXED_MINSIZE below, keep the sizer from
            // giving the button its best size.
            b->SetMinSize(size);
            b->SetMaxSize(size);
            column->Add(b, 0, wxFIXED_MINSIZE);
            buttons.push_back(b);
        }
    }
    m_dialog->SetSizer(column);
    m_dialog->SetSize(200, 200);
    m_dialog->Show();
    // A window that is not on screen is not painted by Update, so without this wait the loop below
    // would exercise no drawing.
    ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return m_dialog->IsShownOnScreen(); }));
    for (const int theme : {0, 1}) {
        const testgui::ScopedTheme scoped(theme);
        for (ButtonBase* b : buttons) {
            // Enter and press leave the button hovered and pressed for the first Update, which
            // paints at once. The release ends the press before the button is disabled and painted
            // again, and enabling it readies it for the next theme.
            testgui::sendMouse(b, wxEVT_ENTER_WINDOW);
            testgui::sendMouse(b, wxEVT_LEFT_DOWN, wxPoint(0, 0));
            b->Refresh();
            b->Update();
            testgui::sendMouse(b, wxEVT_LEFT_UP, wxPoint(0, 0));
            b->Disable();
            b->Refresh();
            b->Update();
            b->Enable();
        }
        // Runs inside the theme's scope, so that paints and handlers still queued see the same
        // theme.
        testsupport::runPendingEvents();
    }
    EXPECT_EQ(asserts.messages(), std::vector<std::string>{});
}

} // namespace
