// The window actions as a script drives them over the automation socket, against a main frame
// in this process: closing dialogs, panels and plain controls, and the focus.
#include "support_serveddesigner.h"

#include "gui/kelm_gui_wx_dialog.h"

#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <wx/panel.h>
#include <wx/textctrl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using automationserver_test::Script;
using automationserver_test::ServedDesigner;
using kelm::VARIANT;

namespace {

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
