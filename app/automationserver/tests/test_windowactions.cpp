// The window actions as a script drives them over the automation socket, against a main frame
// in this process: closing dialogs, panels and plain controls, and the focus.
#include "support_serveddesigner.h"

#include "windowcontrol/automationserver_screencopy.h"

#include "gui/kelm_gui_wx_app.h"
#include "gui/kelm_gui_wx_dialog.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using automationserver_test::Script;
using automationserver_test::ServedDesigner;
using kelm::VARIANT;

namespace {

namespace fs = std::filesystem;

VARIANT text(const fs::path& path)
{
    return VARIANT::fromString(kelm::String(path.wstring()));
}

using Options = std::vector<std::pair<std::string, kelm::VARIANT>>;

class WindowActions : public ServedDesigner
{
protected:
    void SetUp() override
    {
        m_app = m_script.createApplication();
        ASSERT_NE(m_app, 0u);
    }

    // The options argument of a member call.
    kelm::VARIANT options(const Options& settings)
    {
        return automation::testing::handleArgument(m_script.options(m_app, settings));
    }

    static std::optional<bool> truth(const automation::testing::Answer& answer)
    {
        const kelm::JsonValue* const value =
            answer.result.kind() == kelm::JsonValue::Kind::Object ? answer.result.asObject().find("v") : nullptr;
        if (value == nullptr || value->kind() != kelm::JsonValue::Kind::Boolean)
            return std::nullopt;
        return value->asBool();
    }

    std::string lastError() { return Script::text(m_script.get(m_app, "LastErrorString")); }

    std::uint64_t m_app = 0;
};

TEST_F(WindowActions, CloseWindowEndsAModalDialogWithTheCodeItNames)
{
    struct Case
    {
        const char* what;
        std::optional<VARIANT> code;
        int ended;
    };
    const Case cases[] = {
        {"no code is the dialog's OK", std::nullopt, wxID_OK},
        {"5100 is the dialog's OK", VARIANT::fromString(L"5100"), wxID_OK},
        {"5101 is the dialog's Cancel", VARIANT::fromString(L"5101"), wxID_CANCEL},
        {"any other code ends it with that code", VARIANT::fromString(L"42"), 42},
    };
    for (const Case& c : cases) {
        kelm::gui::wx::Dialog dialog(m_frame, L"closable");
        dialog.SetName(L"closable dialog");
        int rejected = 0;
        dialog.rejected.connect([&] { ++rejected; });
        // The script's call is served inside the dialog's own loop, as a script's is when the
        // designer shows a dialog.
        Options settings = {{"name", VARIANT::fromString(L"closable dialog")}};
        if (c.code)
            settings.emplace_back("code", *c.code);
        const VARIANT argument = options(settings);
        std::optional<int> returned;
        m_frame->CallAfter([&] { returned = dialog.ShowModal(); });
        const automation::testing::Answer answer = m_script.call(m_app, "CloseWindow", {argument});
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return returned.has_value(); })) << c.what;
        EXPECT_EQ(answer.hr, kelm::S_OK) << c.what;
        EXPECT_EQ(truth(answer), true) << c.what;
        EXPECT_EQ(*returned, c.ended) << c.what;
        EXPECT_EQ(rejected, c.ended == wxID_CANCEL ? 1 : 0) << c.what;
    }
}

TEST_F(WindowActions, CloseWindowLeavesAPlainControlAndClosesAnotherTopLevelWindow)
{
    auto* const plain = new wxPanel(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, L"plain control");
    const automation::testing::Answer control =
        m_script.call(m_app, "CloseWindow", {options({{"name", VARIANT::fromString(L"plain control")}})});
    EXPECT_EQ(control.hr, kelm::S_OK);
    EXPECT_EQ(truth(control), false);
    EXPECT_EQ(wxWindow::FindWindowByName(L"plain control"), plain);

    auto* const other = new wxFrame(nullptr, wxID_ANY, L"other top level");
    other->SetName(L"other frame");
    bool closeRequested = false;
    bool forced = true;
    other->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        closeRequested = true;
        forced = !event.CanVeto();
        event.Veto();
    });
    const automation::testing::Answer top =
        m_script.call(m_app, "CloseWindow", {options({{"name", VARIANT::fromString(L"other frame")}})});
    EXPECT_EQ(top.hr, kelm::S_OK);
    EXPECT_EQ(truth(top), true);
    EXPECT_TRUE(closeRequested);
    EXPECT_FALSE(forced);
    other->Destroy();
}

TEST_F(WindowActions, CloseWindowRefusesWhatNamesNothingToClose)
{
    auto* const plain = new wxPanel(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, L"kept control");
    struct Case
    {
        const char* what;
        Options settings;
    };
    const Case cases[] = {
        {"no window options: no default window", {}},
        {"a name naming nothing", {{"name", VARIANT::fromString(L"no such window")}}},
        {"a code that is no number", {{"name", VARIANT::fromString(L"kept control")}, {"code", VARIANT::fromString(L"ok")}}},
        {"the menu with no pop-up menu open", {{"menu", VARIANT::fromBool(true)}}},
    };
    for (const Case& c : cases) {
        const automation::testing::Answer answer = m_script.call(m_app, "CloseWindow", {options(c.settings)});
        EXPECT_EQ(Script::code(answer), kelm::E_INVALIDARG) << c.what;
    }
    EXPECT_EQ(wxWindow::FindWindowByName(L"kept control"), plain);
}

TEST_F(WindowActions, FocusWindowFocusesTheNamedWindow)
{
    auto* const edit = new wxTextCtrl(m_frame, wxID_ANY, L"typed", wxPoint(10, 10), wxDefaultSize, 0,
                                      wxDefaultValidator, L"focus target");
    m_frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return m_frame->IsShownOnScreen(); }));
    const automation::testing::Answer answer =
        m_script.call(m_app, "FocusWindow", {options({{"name", VARIANT::fromString(L"focus target")}})});
    EXPECT_EQ(answer.hr, kelm::S_OK);
    // The display hands the focus over when it gets to it.
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return wxWindow::FindFocus() == edit; }));

    EXPECT_EQ(Script::code(m_script.call(m_app, "FocusWindow", {options({{"name", VARIANT::fromString(L"nothing")}})})),
              kelm::E_INVALIDARG);
}

} // namespace

namespace {

// Counts the matte frames shown while it lives: a screen copy of a top-level window shows one.
class MatteWatch
{
public:
    MatteWatch() { kelm::gui::wx::App::instance()->addEventHook(this, &MatteWatch::hook); }
    ~MatteWatch() { kelm::gui::wx::App::instance()->removeEventHook(this, &MatteWatch::hook); }
    MatteWatch(const MatteWatch&) = delete;
    MatteWatch& operator=(const MatteWatch&) = delete;

    int shown = 0;

private:
    static int hook(void* context, wxEvent& event)
    {
        if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown()) {
            auto* const frame = wxDynamicCast(event.GetEventObject(), wxFrame);
            if (frame != nullptr && frame->GetTitle() == L"matte")
                ++static_cast<MatteWatch*>(context)->shown;
        }
        return -1;
    }
};

class Screenshots : public WindowActions
{
protected:
    void SetUp() override
    {
        WindowActions::SetUp();
        // The application adds its image handlers at start-up; a test program has none yet.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        m_frame->SetSize(wxRect(60, 50, 640, 420));
        m_frame->Show();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return m_frame->IsShownOnScreen(); }));
    }

    static wxSize pngSize(const fs::path& file)
    {
        wxImage image;
        if (!fs::exists(file) || !image.LoadFile(kelm::String(file.wstring()), wxBITMAP_TYPE_PNG))
            return wxDefaultSize;
        return image.GetSize();
    }
};

TEST_F(Screenshots, TheMainWindowGoesToAPngOfItsSizeAndOtherOutputsAreAnsweredByTheirCode)
{
    const fs::path png = testsupport::screenshotFolder() / "takescreenshot-mainframe.png";
    fs::create_directories(png.parent_path());
    fs::remove(png);
    MatteWatch matte;
    const automation::testing::Answer written = m_script.call(m_app, "TakeScreenShot", {options({{"outputFile", text(png)}})});
    EXPECT_EQ(written.hr, kelm::S_OK) << lastError();
    EXPECT_EQ(pngSize(png), m_frame->GetSize());
    EXPECT_EQ(matte.shown, 1);

    struct Case
    {
        const char* what;
        Options settings;
        kelm::HRESULT code;
    };
    const Case cases[] = {
        {"neither the clipboard nor a file", {}, kelm::E_INVALIDARG},
        {"an ending no writer takes", {{"outputFile", text(m_dir.path() / "shot.gif")}}, kelm::S_FALSE},
        {"a missing folder", {{"outputFile", text(m_dir.path() / "missing" / "shot.png")}}, kelm::S_FALSE},
        {"a window naming nothing", {{"outputFile", text(m_dir.path() / "none.png")}, {"name", VARIANT::fromString(L"nothing")}},
         kelm::E_INVALIDARG},
    };
    for (const Case& c : cases) {
        const automation::testing::Answer answer = m_script.call(m_app, "TakeScreenShot", {options(c.settings)});
        EXPECT_EQ(Script::code(answer), c.code) << c.what;
    }
    EXPECT_FALSE(fs::exists(m_dir.path() / "shot.gif"));
    EXPECT_FALSE(fs::exists(m_dir.path() / "none.png"));
}

TEST_F(Screenshots, PrintDrawsTheWindowAtItsSizeWithoutCopyingTheScreen)
{
    const fs::path png = m_dir.path() / "printed.png";
    MatteWatch matte;
    const automation::testing::Answer answer =
        m_script.call(m_app, "TakeScreenShot", {options({{"outputFile", text(png)}, {"print", VARIANT::fromBool(true)}})});
    EXPECT_EQ(answer.hr, kelm::S_OK) << lastError();
    EXPECT_EQ(pngSize(png), m_frame->GetSize());
    EXPECT_EQ(matte.shown, 0);
}

TEST_F(Screenshots, AControlIsCopiedWithoutAMatteAndExpandGrowsTheShotWithinTheScreen)
{
    auto* const panel = new wxPanel(m_frame, wxID_ANY, wxPoint(40, 30), wxSize(120, 70), wxTAB_TRAVERSAL, L"shot panel");
    panel->SetBackgroundColour(*wxRED);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return panel->IsShownOnScreen(); }));
    struct Case
    {
        const char* what;
        VARIANT expand;
        wxSize size;
    };
    const Case cases[] = {
        {"no expand", VARIANT(), wxSize(120, 70)},
        {"expand 10 on every side", VARIANT::fromI4(10), wxSize(140, 90)},
        {"a negative expand grows nothing", VARIANT::fromI4(-5), wxSize(120, 70)},
        {"a huge expand stops at the screen", VARIANT::fromI4(1000000), wxGetDisplaySize()},
    };
    for (const Case& c : cases) {
        const fs::path png = m_dir.path() / "panel.png";
        fs::remove(png);
        MatteWatch matte;
        Options settings = {{"name", VARIANT::fromString(L"shot panel")}, {"outputFile", text(png)}};
        if (c.expand.vt != kelm::VT_EMPTY)
            settings.emplace_back("expand", c.expand);
        EXPECT_EQ(m_script.call(m_app, "TakeScreenShot", {options(settings)}).hr, kelm::S_OK) << c.what;
        EXPECT_EQ(pngSize(png), c.size) << c.what;
        EXPECT_EQ(matte.shown, 0) << c.what;
    }
}

} // namespace

namespace {

// --- the window-free parts of a screenshot ---

TEST(ScreenshotFile, TheTypeFollowsTheLowerCasedEnding)
{
    const std::pair<const wchar_t*, wxBitmapType> cases[] = {
        {L"/tmp/shot.png", wxBITMAP_TYPE_PNG},   {L"/tmp/SHOT.PNG", wxBITMAP_TYPE_PNG},
        {L"shot.bmp", wxBITMAP_TYPE_BMP},        {L"shot.Jpg", wxBITMAP_TYPE_JPEG},
        {L"shot.jpeg", wxBITMAP_TYPE_JPEG},      {L"shot.gif", wxBITMAP_TYPE_ANY},
        {L"shot", wxBITMAP_TYPE_ANY},            {L"/tmp/folder.png/shot", wxBITMAP_TYPE_ANY},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(automation::screenshotFileType(path), type) << wxString(path);
}

TEST(ScreenshotCursor, ThePictureIsBlendedByItsAlphaAndClippedToTheShot)
{
    wxImage picture(2, 2);
    picture.SetRGB(wxRect(0, 0, 2, 2), 0, 0, 0);
    picture.InitAlpha();
    picture.SetAlpha(1, 1, 128);   // half see-through: mid-grey over white
    picture.SetAlpha(0, 1, 0);     // fully see-through: the shot shows

    struct Case
    {
        const char* what;
        wxPoint at;
        std::vector<std::pair<wxPoint, unsigned char>> reds;   // the red channel where it matters
    };
    const Case cases[] = {
        {"inside", {1, 1}, {{{1, 1}, 0}, {{2, 1}, 0}, {{1, 2}, 255}, {{2, 2}, 127}, {{0, 0}, 255}}},
        {"over the bottom-right corner", {3, 3}, {{{3, 3}, 0}, {{2, 2}, 255}}},
        {"past the top-left corner", {-1, -1}, {{{0, 0}, 127}, {{1, 1}, 255}}},
    };
    for (const Case& c : cases) {
        wxImage shot(4, 4);
        shot.SetRGB(wxRect(0, 0, 4, 4), 255, 255, 255);
        automation::drawImageOver(shot, picture, c.at);
        for (const auto& [point, red] : c.reds)
            EXPECT_EQ(shot.GetRed(point.x, point.y), red) << c.what << " at " << point.x << "," << point.y;
    }
}

} // namespace
