// The window-free rules of the window-control members: which window a script's options name,
// what a click or a key press request asks for, and the arithmetic of a screenshot's matte and
// cursor. No real input is injected; the requests are checked as the steps they turn into.
#include "windowcontrol/automationserver_inputrequests.h"
#include "windowcontrol/automationserver_screenshotmatte.h"
#include "windowcontrol/automationserver_targetwindow.h"

#include "support_options.h"

#include "options/automation_optionsmap.h"

#include "gui/buttons/kelm_gui_wx_button.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using kelm::VARIANT;

// An options object a script would pass, released with the test.
class Options
{
public:
    Options(std::initializer_list<std::pair<const wchar_t*, VARIANT>> settings = {})
        : m_argument(automationserver_test::scriptOptions(settings))
    {
    }
    const VARIANT& argument() const { return m_argument; }

private:
    VARIANT m_argument;
};

VARIANT text(const wchar_t* value)
{
    return VARIANT::fromString(value);
}

// Ids well above the toolkit's own and the automatic (negative) ones.
constexpr int frameId = 24601;
constexpr int okId = 24602;
constexpr int plainId = 24603;

// A top-level window with a toolkit button and a plain one, as a script finds them.
class Windows : public testing::Test
{
protected:
    Windows()
    {
        m_frame = new wxFrame(nullptr, frameId, "Window control cases");   // destroyed below
        m_frame->SetName("windowControlCasesFrame");
        m_panel = new wxPanel(m_frame, wxID_ANY);
        m_panel->SetName("windowControlCasesPanel");
        m_ok = new kelm::gui::wx::Button(m_panel, L"Apply the cases", 0, okId);
        m_ok->SetName("windowControlCasesOk");
        m_plain = new wxButton(m_panel, plainId, "Plain case button");
        m_plain->SetName("windowControlCasesPlain");
        // Shown, so that client points have a place on the screen.
        m_frame->Show();
    }
    ~Windows() override { m_frame->Destroy(); }

    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
    kelm::gui::wx::Button* m_ok = nullptr;
    wxButton* m_plain = nullptr;
};

TEST_F(Windows, EachGivenOptionReplacesWhatTheOneBeforeFound)
{
    wxWindow* const fallback = m_frame;
    struct Case
    {
        const char* what;
        Options options;
        wxWindow* expected;
    } cases[] = {
        {"no options object", Options{}, fallback},
        {"an object without window options", Options{{L"x", VARIANT::fromI4(3)}}, fallback},
        {"id", Options{{L"id", text(L"24602")}}, m_ok},
        {"id as a number", Options{{L"id", VARIANT::fromI4(plainId)}}, m_plain},
        {"id that is no number", Options{{L"id", text(L"ok")}}, nullptr},
        {"id of no window", Options{{L"id", text(L"24699")}}, nullptr},
        {"label", Options{{L"label", text(L"Plain case button")}}, m_plain},
        {"name", Options{{L"name", text(L"windowControlCasesPanel")}}, m_panel},
        {"id found, name naming nothing", Options{{L"id", text(L"24602")}, {L"name", text(L"noSuchWindow")}}, nullptr},
        {"label then name", Options{{L"label", text(L"Apply the cases")}, {L"name", text(L"windowControlCasesPlain")}},
         m_plain},
        {"id then label", Options{{L"id", text(L"24601")}, {L"label", text(L"Apply the cases")}}, m_ok},
        {"label naming nothing, name found", Options{{L"label", text(L"No such label")}, {L"name", text(L"windowControlCasesOk")}},
         m_ok},
        {"an empty name", Options{{L"name", text(L"")}}, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(automation::findTargetWindow(c.options.argument(), fallback), c.expected) << c.what;
}

TEST_F(Windows, AMemberWithoutDefaultFindsNothingWithoutWindowOptions)
{
    EXPECT_EQ(automation::findTargetWindow(Options{}.argument(), nullptr), nullptr);
    EXPECT_EQ(automation::findTargetWindow(VARIANT(), nullptr), nullptr);
    EXPECT_EQ(automation::findTargetWindow(Options{{L"name", text(L"noSuchWindow")}}.argument(), m_frame), nullptr);
}

TEST_F(Windows, ClickRequestDefaultsAndTheOptionsThatForceRealInput)
{
    const automation::ClickRequest plain = automation::readClickRequest(Options{}.argument(), m_ok);
    EXPECT_EQ(plain.x, 1);
    EXPECT_EQ(plain.y, 1);
    EXPECT_EQ(plain.button, 1);
    EXPECT_FALSE(plain.moveOnly);
    EXPECT_FALSE(plain.doubleClick);
    EXPECT_FALSE(plain.alwaysSimulate);
    EXPECT_EQ(plain.press.kind(), kelm::VariantKind::Empty);
    EXPECT_EQ(plain.target.get(), m_ok);
    EXPECT_EQ(automation::clickScreenPoint(plain), m_ok->ClientToScreen(wxPoint(1, 1)));
    EXPECT_TRUE(automation::clicksButtonDirectly(plain));

    struct Case
    {
        const char* what;
        Options options;
        bool direct;
    } cases[] = {
        {"button 1 given", Options{{L"button", VARIANT::fromI4(1)}}, true},
        {"position given", Options{{L"x", VARIANT::fromI4(20)}, {L"y", VARIANT::fromI4(5)}}, true},
        {"move_only", Options{{L"move_only", VARIANT::fromBool(true)}}, false},
        {"double", Options{{L"double", VARIANT::fromBool(true)}}, false},
        {"press true", Options{{L"press", VARIANT::fromBool(true)}}, false},
        {"press false", Options{{L"press", VARIANT::fromBool(false)}}, false},
        {"right button", Options{{L"button", VARIANT::fromI4(3)}}, false},
        {"always_simulate", Options{{L"always_simulate", VARIANT::fromBool(true)}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(automation::clicksButtonDirectly(automation::readClickRequest(c.options.argument(), m_ok)), c.direct)
            << c.what;

    // Only the toolkit's own buttons take the direct path; a plain toolkit-less button and
    // other windows need the pointer.
    EXPECT_FALSE(automation::clicksButtonDirectly(automation::readClickRequest(Options{}.argument(), m_plain)));
    EXPECT_FALSE(automation::clicksButtonDirectly(automation::readClickRequest(Options{}.argument(), m_panel)));
    EXPECT_FALSE(automation::clicksButtonDirectly(automation::readClickRequest(Options{}.argument(), nullptr)));
}

TEST_F(Windows, ClickPositionAndButtonAreReadAsIntegers)
{
    const automation::ClickRequest request = automation::readClickRequest(
        Options{{L"x", text(L"12")}, {L"y", VARIANT::fromR8(7.0)}, {L"button", text(L"2")}, {L"press", VARIANT::fromBool(false)}}
            .argument(),
        m_panel);
    EXPECT_EQ(request.x, 12);
    EXPECT_EQ(request.y, 7);
    EXPECT_EQ(request.button, 2);
    EXPECT_EQ(request.press.kind(), kelm::VariantKind::Bool);
    EXPECT_FALSE(request.press.toBool());
    EXPECT_EQ(automation::clickScreenPoint(request), m_panel->ClientToScreen(wxPoint(12, 7)));
}

TEST_F(Windows, ADirectClickSendsTheButtonsOwnCommandToWhoeverHandlesIt)
{
    std::vector<int> commands;
    m_frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) { commands.push_back(event.GetId()); });
    automation::runButtonCommand(*m_ok);
    EXPECT_EQ(commands, std::vector<int>{okId});
}

TEST_F(Windows, ADeferredRequestForgetsAWindowDestroyedMeanwhile)
{
    const automation::ClickRequest request = automation::readClickRequest(Options{}.argument(), m_plain);
    delete m_plain;
    m_plain = nullptr;
    EXPECT_EQ(request.target.get(), nullptr);
    EXPECT_FALSE(automation::clicksButtonDirectly(request));
}

// The key steps a keyboard request turns into, or nothing when its key text is refused.
std::optional<std::vector<automation::KeyStep>> stepsOf(const Options& options)
{
    const std::optional<automation::KeyboardRequest> request = automation::readKeyboardRequest(options.argument(), nullptr);
    if (!request)
        return std::nullopt;
    return automation::keySteps(*request);
}

TEST(KeyboardRequest, ModifiersGoDownFirstAndComeUpLast)
{
    using automation::KeyStep;
    constexpr int ctrl = automation::controlKeyCode;
    constexpr int alt = automation::altKeyCode;
    constexpr int shift = automation::shiftKeyCode;
    EXPECT_EQ(ctrl, 308);
    EXPECT_EQ(alt, 307);
    EXPECT_EQ(shift, 306);
    using Steps = std::vector<KeyStep>;
    struct Case
    {
        const char* what;
        Options options;
        Steps steps;
    } cases[] = {
        {"Ctrl+S", Options{{L"key", text(L"Ctrl+S")}}, Steps{{ctrl, true}, {'S', true}, {'S', false}, {ctrl, false}}},
        {"Ctrl+S pressed", Options{{L"key", text(L"Ctrl+S")}, {L"pressed", VARIANT::fromBool(true)}},
         Steps{{ctrl, true}, {'S', true}}},
        {"Ctrl+S released", Options{{L"key", text(L"Ctrl+S")}, {L"pressed", VARIANT::fromBool(false)}},
         Steps{{'S', false}, {ctrl, false}}},
        {"modifiers in the fixed order whatever the text's", Options{{L"key", text(L"Shift+Ctrl+Alt+F5")}},
         Steps{{alt, true}, {ctrl, true}, {shift, true}, {WXK_F5, true}, {WXK_F5, false}, {shift, false}, {ctrl, false},
               {alt, false}}},
        {"a modifier named twice goes once", Options{{L"key", text(L"Ctrl+Ctrl+S")}, {L"pressed", VARIANT::fromBool(true)}},
         Steps{{ctrl, true}, {'S', true}}},
        {"a named key without modifiers", Options{{L"key", text(L"Enter")}}, Steps{{WXK_RETURN, true}, {WXK_RETURN, false}}},
        {"a key code", Options{{L"key", VARIANT::fromI4(WXK_ESCAPE)}}, Steps{{WXK_ESCAPE, true}, {WXK_ESCAPE, false}}},
        {"a key code released", Options{{L"key", VARIANT::fromI4(65)}, {L"pressed", VARIANT::fromBool(false)}},
         Steps{{65, false}}},
        {"no key", Options{{L"text", text(L"typed")}}, Steps{}},
        {"nothing at all", Options{}, Steps{}},
    };
    for (const Case& c : cases) {
        const auto steps = stepsOf(c.options);
        ASSERT_TRUE(steps.has_value()) << c.what;
        EXPECT_EQ(*steps, c.steps) << c.what;
    }
}

TEST(KeyboardRequest, KeyTextsThatDoNotParseAreRefusedBeforeAnything)
{
    for (const wchar_t* key : {L"Ctrl+Nonsense", L"Nonsense", L"", L"Ctrl+", L"$(touch /tmp/x)"})
        EXPECT_FALSE(stepsOf(Options{{L"key", text(key)}}).has_value()) << wxString(key);
}

TEST(KeyboardRequest, TextAndSelectAreKeptForTheRun)
{
    const std::optional<automation::KeyboardRequest> request = automation::readKeyboardRequest(
        Options{{L"text", text(L"Grüße")}, {L"select", text(L"Second entry")}}.argument(), nullptr);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->text.toString(), kelm::String(L"Grüße"));
    EXPECT_EQ(request->select.toString(), kelm::String(L"Second entry"));
    EXPECT_EQ(request->key.kind(), kelm::VariantKind::Empty);
    EXPECT_TRUE(automation::keyList(*request).empty());
}

TEST(ScreenshotMatte, APixelTakesTheAlphaItsTwoCopiesShow)
{
    using automation::MattePixel;
    struct Case
    {
        const char* what;
        wxColour overWhite;
        wxColour overBlack;
        MattePixel expected;
    } cases[] = {
        {"equal in both copies: kept", wxColour(10, 20, 30), wxColour(10, 20, 30), MattePixel{10, 20, 30, 255}},
        {"white over white, black over black: fully transparent", wxColour(255, 255, 255), wxColour(0, 0, 0),
         MattePixel{255, 255, 255, 0}},
        {"half-covering black", wxColour(128, 128, 128), wxColour(0, 0, 0), MattePixel{0, 0, 0, 127}},
        // The truncations of the exact values: a floating-point sum lands a hair low here.
        {"nearly opaque black", wxColour(12, 12, 12), wxColour(0, 0, 0), MattePixel{0, 0, 0, 243}},
        {"half-covering red", wxColour(255, 128, 128), wxColour(128, 0, 0), MattePixel{127, 0, 0, 127}},
        {"one channel differs", wxColour(200, 100, 50), wxColour(200, 100, 47), MattePixel{199, 99, 49, 254}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(automation::mattePixel(c.overWhite, c.overBlack), c.expected) << c.what;
}

wxImage filled(int width, int height, const wxColour& colour)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    return image;
}

TEST(ScreenshotMatte, OnlyPixelsOutsideTheClientAreaThatDifferChange)
{
    // A 5 × 4 capture whose client area is the 3 × 2 block at (1, 1); every pixel differs
    // between the copies except (4, 3).
    wxImage overWhite = filled(5, 4, wxColour(128, 128, 128));
    wxImage overBlack = filled(5, 4, wxColour(0, 0, 0));
    overWhite.SetRGB(4, 3, 9, 9, 9);
    overBlack.SetRGB(4, 3, 9, 9, 9);
    const wxRect client(1, 1, 3, 2);
    automation::applyMatte(overWhite, overBlack, client);
    ASSERT_TRUE(overWhite.HasAlpha());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const std::string at = std::to_string(x) + ", " + std::to_string(y);
            const unsigned char red = overWhite.GetRed(x, y);
            const unsigned char alpha = overWhite.GetAlpha(x, y);
            if (client.Contains(x, y)) {
                EXPECT_EQ(red, 128) << at;
                EXPECT_EQ(alpha, 255) << at;
            } else if (x == 4 && y == 3) {
                EXPECT_EQ(red, 9) << at;
                EXPECT_EQ(alpha, 255) << at;
            } else {
                EXPECT_EQ(red, 0) << at;
                EXPECT_EQ(alpha, 127) << at;
            }
        }
    }
}

TEST(ScreenshotCapture, ExpandGrowsTheRectangleWithinTheScreen)
{
    const wxRect screen(0, 0, 1600, 1200);
    const wxRect window(100, 200, 300, 150);
    struct Case
    {
        const char* what;
        wxRect window;
        int expand;
        wxRect expected;
    } cases[] = {
        {"no expansion", window, 0, window},
        {"ten on every side", window, 10, wxRect(90, 190, 320, 170)},
        {"negative grows nothing", window, -25, window},
        {"huge is the whole screen", window, INT_MAX, screen},
        {"near the corner stops at the screen", wxRect(4, 6, 50, 40), 10, wxRect(0, 0, 64, 56)},
        {"a window partly off the screen", wxRect(1550, 1180, 100, 100), 0, wxRect(1550, 1180, 50, 20)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(automation::expandedCaptureRect(c.window, c.expand, screen), c.expected) << c.what;
}

TEST(ScreenshotCapture, TheCursorLandsAtThePointerWithinTheCapturedRectangle)
{
    const wxRect screen(0, 0, 1600, 1200);
    const wxRect window(100, 200, 300, 150);
    const wxPoint pointer(160, 230);
    struct Case
    {
        const char* what;
        int expand;
        wxPoint hotSpot;
        wxPoint expected;
    } cases[] = {
        {"plain", 0, wxPoint(0, 0), wxPoint(60, 30)},
        {"less the hot spot", 0, wxPoint(4, 7), wxPoint(56, 23)},
        {"expand 10: ten further right and down", 10, wxPoint(0, 0), wxPoint(70, 40)},
        {"expand 10 with a hot spot", 10, wxPoint(4, 7), wxPoint(66, 33)},
    };
    for (const Case& c : cases) {
        const wxRect captured = automation::expandedCaptureRect(window, c.expand, screen);
        EXPECT_EQ(automation::cursorDrawPosition(pointer, captured, c.hotSpot), c.expected) << c.what;
    }
}

} // namespace
