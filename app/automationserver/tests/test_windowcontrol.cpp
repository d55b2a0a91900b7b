// The window-free rules of the window-control members: which window the options name, what a
// click or key request reads and turns into, and the screenshot's matte and cursor arithmetic.
#include "windowcontrol/automationserver_inputrequests.h"
#include "windowcontrol/automationserver_screenshotmatte.h"
#include "windowcontrol/automationserver_targetwindow.h"

#include "support_options.h"

#include "options/automation_optionsmap.h"

#include "gui/buttons/kelm_gui_wx_button.h"

#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <string>
#include <utility>
#include <vector>

using automation::ClickRequest;
using automation::KeyboardRequest;
using automation::KeyStep;
using kelm::VARIANT;

namespace {

// A script's options object with the given settings, as the members receive it.
class Options
{
public:
    Options(const std::vector<std::pair<std::wstring, VARIANT>>& settings = {})
        : m_argument(automationserver_test::scriptOptionsOf(settings))
    {
    }

    const VARIANT& argument() const { return m_argument; }

private:
    VARIANT m_argument;
};

VARIANT text(const wchar_t* value)
{
    return VARIANT::fromString(kelm::String(value));
}

// A shown frame with a panel known by id and name and a toolkit button known by its label.
struct TargetFrame
{
    static constexpr wxWindowID panelId = 27101;

    TargetFrame() : frame(new wxFrame(nullptr, wxID_ANY, L"targets", wxPoint(120, 90), wxSize(300, 200)))
    {
        panel = new wxPanel(frame, panelId, wxDefaultPosition, wxSize(100, 80), wxTAB_TRAVERSAL, L"alpha panel");
        button = new kelm::gui::wx::Button(frame, L"Beta label", 0, wxID_ANY);
        button->SetName(L"beta button");
        plain = new wxButton(frame, wxID_ANY, L"Plain label", wxPoint(0, 100));
        frame->Show();
        testsupport::runEventLoopUntil([this] { return frame->IsShownOnScreen(); });
    }
    ~TargetFrame() { frame->Destroy(); }
    TargetFrame(const TargetFrame&) = delete;
    TargetFrame& operator=(const TargetFrame&) = delete;

    wxFrame* frame;
    wxPanel* panel;
    kelm::gui::wx::Button* button;
    wxButton* plain;
};

class WindowControl : public testing::Test
{
protected:
    TargetFrame m_targets;
};

// --- the target window ---

TEST_F(WindowControl, EachGivenWindowOptionReplacesWhatTheOneBeforeFound)
{
    wxFrame* const fallback = m_targets.frame;
    wxWindow* const panel = m_targets.panel;
    wxWindow* const button = m_targets.button;
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::wstring, VARIANT>> settings;
        wxWindow* expected;
    };
    const std::vector<Case> cases = {
        {"none given gives the default", {}, fallback},
        {"an unrelated option is no window option", {{L"code", text(L"42")}}, fallback},
        {"id", {{L"id", text(L"27101")}}, panel},
        {"id as a number", {{L"id", VARIANT::fromI4(27101)}}, panel},
        {"label", {{L"label", text(L"Beta label")}}, button},
        {"name", {{L"name", text(L"beta button")}}, button},
        {"a name naming nothing loses what id found", {{L"id", text(L"27101")}, {L"name", text(L"no such")}}, nullptr},
        {"label then name gives the named window",
         {{L"label", text(L"Beta label")}, {L"name", text(L"alpha panel")}},
         panel},
        {"name wins over id", {{L"id", text(L"27101")}, {L"name", text(L"beta button")}}, button},
        {"an id that is no number names nothing", {{L"id", text(L"27101x")}}, nullptr},
        {"a given but empty label names nothing", {{L"label", text(L"")}}, nullptr},
        {"an empty name loses what id found", {{L"id", text(L"27101")}, {L"name", text(L"")}}, nullptr},
    };
    for (const Case& c : cases) {
        const Options options(c.settings);
        EXPECT_EQ(automation::findTargetWindow(options.argument(), fallback), c.expected) << c.what;
    }
    // Members without a default window get none when nothing names one.
    const Options none;
    EXPECT_EQ(automation::findTargetWindow(none.argument(), nullptr), nullptr);
    EXPECT_EQ(automation::findTargetWindow(VARIANT(), fallback), fallback);
}

// --- click requests ---

TEST_F(WindowControl, AClickRequestReadsEveryFieldWithTheDefaultsOfTheMember)
{
    const Options defaults;
    const ClickRequest plain = automation::readClickRequest(defaults.argument(), m_targets.panel);
    EXPECT_FALSE(plain.moveOnly);
    EXPECT_FALSE(plain.doubleClick);
    EXPECT_EQ(plain.press.kind(), kelm::VariantKind::Empty);
    EXPECT_EQ(plain.button, 1);
    EXPECT_FALSE(plain.alwaysSimulate);
    EXPECT_EQ(plain.target.get(), m_targets.panel);
    EXPECT_EQ(plain.x, 1);
    EXPECT_EQ(plain.y, 1);
    EXPECT_EQ(plain.fileOptions, automation::defaultCallFileOptions);
    EXPECT_EQ(automation::clickScreenPoint(plain), m_targets.panel->ClientToScreen(wxPoint(1, 1)));

    const Options given({{L"move_only", VARIANT::fromBool(true)},
                         {L"double", VARIANT::fromBool(true)},
                         {L"press", VARIANT::fromBool(false)},
                         {L"button", text(L"3")},
                         {L"always_simulate", VARIANT::fromBool(true)},
                         {L"x", VARIANT::fromI4(40)},
                         {L"y", VARIANT::fromR8(25.0)},
                         {L"discardModifiedFiles", VARIANT::fromBool(false)}});
    const ClickRequest full = automation::readClickRequest(given.argument(), m_targets.panel);
    EXPECT_TRUE(full.moveOnly);
    EXPECT_TRUE(full.doubleClick);
    ASSERT_EQ(full.press.kind(), kelm::VariantKind::Bool);
    EXPECT_FALSE(full.press.toBool());
    EXPECT_EQ(full.button, 3);
    EXPECT_TRUE(full.alwaysSimulate);
    EXPECT_EQ(full.x, 40);
    EXPECT_EQ(full.y, 25);
    EXPECT_EQ(full.fileOptions & automation::discardModifiedFiles, 0u);
    EXPECT_EQ(automation::clickScreenPoint(full), m_targets.panel->ClientToScreen(wxPoint(40, 25)));
}

TEST_F(WindowControl, OnlyAPlainClickOnAToolkitButtonRunsItsCommandDirectly)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::wstring, VARIANT>> settings;
        bool direct;
    };
    const std::vector<Case> cases = {
        {"defaults", {}, true},
        {"a position alone keeps it direct", {{L"x", VARIANT::fromI4(5)}}, true},
        {"move only", {{L"move_only", VARIANT::fromBool(true)}}, false},
        {"double", {{L"double", VARIANT::fromBool(true)}}, false},
        {"press down", {{L"press", VARIANT::fromBool(true)}}, false},
        {"press up", {{L"press", VARIANT::fromBool(false)}}, false},
        {"middle button", {{L"button", VARIANT::fromI4(2)}}, false},
        {"always simulate", {{L"always_simulate", VARIANT::fromBool(true)}}, false},
    };
    for (const Case& c : cases) {
        const Options options(c.settings);
        EXPECT_EQ(automation::clicksButtonDirectly(automation::readClickRequest(options.argument(), m_targets.button)),
                  c.direct)
            << c.what;
    }
    // Other windows, the widget library's plain buttons among them, take real input.
    const Options defaults;
    EXPECT_FALSE(automation::clicksButtonDirectly(automation::readClickRequest(defaults.argument(), m_targets.plain)));
    EXPECT_FALSE(automation::clicksButtonDirectly(automation::readClickRequest(defaults.argument(), m_targets.panel)));
}

TEST_F(WindowControl, TheDirectClickSendsTheButtonsCommandWithItsOwnId)
{
    std::vector<int> ids;
    m_targets.frame->Bind(wxEVT_BUTTON, [&ids](wxCommandEvent& event) { ids.push_back(event.GetId()); });
    const wxPoint pointer = wxGetMousePosition();
    automation::runButtonCommand(*m_targets.button);
    EXPECT_EQ(ids, std::vector<int>{m_targets.button->GetId()});
    EXPECT_EQ(wxGetMousePosition(), pointer);
}

TEST_F(WindowControl, ARequestOfAWindowThatWentIsLeftWithoutATarget)
{
    const Options defaults;
    ClickRequest request;
    {
        wxPanel* const gone = new wxPanel(m_targets.frame);
        request = automation::readClickRequest(defaults.argument(), gone);
        gone->Destroy();
    }
    EXPECT_EQ(request.target.get(), nullptr);
    EXPECT_FALSE(automation::clicksButtonDirectly(request));
}

// --- keyboard requests ---

constexpr int ctrl = automation::controlKeyCode;
constexpr int alt = automation::altKeyCode;
constexpr int shift = automation::shiftKeyCode;

TEST(KeyboardRequests, KeysArePressedInListOrderAndReleasedInReverse)
{
    static_assert(alt == 307 && ctrl == 308 && shift == 306, "the codes scripts were written against");
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::wstring, VARIANT>> settings;
        std::vector<int> keys;
        std::vector<KeyStep> steps;
    };
    const std::vector<Case> cases = {
        {"Ctrl+S down and up",
         {{L"key", text(L"Ctrl+S")}},
         {ctrl, 'S'},
         {{ctrl, true}, {'S', true}, {'S', false}, {ctrl, false}}},
        {"Ctrl+S pressed false releases only",
         {{L"key", text(L"Ctrl+S")}, {L"pressed", VARIANT::fromBool(false)}},
         {ctrl, 'S'},
         {{'S', false}, {ctrl, false}}},
        {"Ctrl+S pressed true presses only",
         {{L"key", text(L"Ctrl+S")}, {L"pressed", VARIANT::fromBool(true)}},
         {ctrl, 'S'},
         {{ctrl, true}, {'S', true}}},
        {"modifiers in a fixed order whatever the text's",
         {{L"key", text(L"Shift+Ctrl+Alt+F5")}, {L"pressed", VARIANT::fromBool(true)}},
         {alt, ctrl, shift, WXK_F5},
         {{alt, true}, {ctrl, true}, {shift, true}, {WXK_F5, true}}},
        {"a key without modifiers",
         {{L"key", text(L"Enter")}},
         {WXK_RETURN},
         {{WXK_RETURN, true}, {WXK_RETURN, false}}},
        {"a key code",
         {{L"key", VARIANT::fromI4(WXK_ESCAPE)}},
         {WXK_ESCAPE},
         {{WXK_ESCAPE, true}, {WXK_ESCAPE, false}}},
        {"no key sends nothing", {{L"pressed", VARIANT::fromBool(true)}, {L"text", text(L"abc")}}, {}, {}},
    };
    for (const Case& c : cases) {
        const Options options(c.settings);
        const std::optional<KeyboardRequest> request = automation::readKeyboardRequest(options.argument(), nullptr);
        ASSERT_TRUE(request) << c.what;
        EXPECT_EQ(automation::keyList(*request), c.keys) << c.what;
        EXPECT_EQ(automation::keySteps(*request), c.steps) << c.what;
    }
}

TEST(KeyboardRequests, AKeyTextThatDoesNotParseRefusesTheRequest)
{
    for (const wchar_t* key : {L"Ctrl+Nonsense", L"Ctrl+", L""}) {
        const Options options({{L"key", text(key)}, {L"text", text(L"typed")}});
        EXPECT_FALSE(automation::readKeyboardRequest(options.argument(), nullptr)) << kelm::String(key).toUtf8();
    }
}

TEST(KeyboardRequests, TextAndSelectionAreCarriedAsGiven)
{
    const Options options({{L"text", text(L"Grüße")}, {L"select", text(L"Second")}});
    const std::optional<KeyboardRequest> request = automation::readKeyboardRequest(options.argument(), nullptr);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->key.kind(), kelm::VariantKind::Empty);
    EXPECT_EQ(request->pressed.kind(), kelm::VariantKind::Empty);
    EXPECT_EQ(request->text.toString(), kelm::String(L"Grüße"));
    EXPECT_EQ(request->select.toString(), kelm::String(L"Second"));
}

// --- the screenshot's matte ---

TEST(ScreenshotMatte, EachPixelTakesItsCoverageFromTheTwoCopies)
{
    using automation::MattePixel;
    struct Case
    {
        const char* what;
        wxColour overWhite;
        wxColour overBlack;
        MattePixel expected;
    };
    const std::vector<Case> cases = {
        {"equal in both copies is kept", wxColour(30, 60, 90), wxColour(30, 60, 90), {30, 60, 90, 255}},
        {"showing only the matte is fully transparent", *wxWHITE, *wxBLACK, {255, 255, 255, 0}},
        {"half-covering black", wxColour(128, 128, 128), *wxBLACK, {0, 0, 0, 127}},
        // The formula gives the colour as seen over black, not divided by the coverage.
        {"half-covering red", wxColour(255, 128, 128), wxColour(127, 0, 0), {127, 0, 0, 127}},
        {"a quarter-covering black", wxColour(192, 192, 192), *wxBLACK, {0, 0, 0, 63}},
        {"nearly covering black, truncated exactly", wxColour(12, 12, 12), *wxBLACK, {0, 0, 0, 243}},
        {"a channel the formula takes below zero is held at 0", wxColour(0, 255, 255), *wxBLACK, {0, 85, 85, 85}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(automation::mattePixel(c.overWhite, c.overBlack), c.expected) << c.what;
}

TEST(ScreenshotMatte, TheClientAreaIsNeverChanged)
{
    // 4 × 3 pixels, all white over white and black over black, the client area the middle two
    // of the second row.
    wxImage white(4, 3);
    white.SetRGB(wxRect(0, 0, 4, 3), 255, 255, 255);
    wxImage black(4, 3);
    black.SetRGB(wxRect(0, 0, 4, 3), 0, 0, 0);
    black.SetRGB(0, 0, 255, 255, 255); // a window pixel outside the client area, equal in both
    automation::applyMatte(white, black, wxRect(1, 1, 2, 1));
    ASSERT_TRUE(white.HasAlpha());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool client = y == 1 && (x == 1 || x == 2);
            const bool equal = x == 0 && y == 0;
            EXPECT_EQ(white.GetAlpha(x, y), client || equal ? 255 : 0) << x << "," << y;
            EXPECT_EQ(white.GetRed(x, y), 255) << x << "," << y;
        }
    }
}

// --- the cursor in the captured rectangle ---

TEST(ScreenshotCursor, TheCursorLandsWhereThePointerIsInTheCapturedRectangle)
{
    const wxRect screen(0, 0, 1600, 1200);
    const wxRect window(100, 100, 50, 40);
    const wxPoint pointer(130, 120);
    const wxPoint hotSpot(2, 3);
    struct Case
    {
        const char* what;
        wxRect window;
        int expand;
        wxRect captured;
        wxPoint cursor;
    };
    const std::vector<Case> cases = {
        {"no expansion", window, 0, window, {28, 17}},
        {"expand 10 moves it 10 right and down", window, 10, {90, 90, 70, 60}, {38, 27}},
        {"a negative expand grows nothing", window, -10, window, {28, 17}},
        {"kept within the screen at its corner", {5, 5, 50, 40}, 10, {0, 0, 65, 55}, {128, 117}},
        {"a huge expand gives the screen", window, 1 << 30, screen, {128, 117}},
    };
    for (const Case& c : cases) {
        const wxRect captured = automation::expandedCaptureRect(c.window, c.expand, screen);
        EXPECT_EQ(captured, c.captured) << c.what;
        EXPECT_EQ(automation::cursorDrawPosition(pointer, captured, hotSpot), c.cursor) << c.what;
    }
}

} // namespace
