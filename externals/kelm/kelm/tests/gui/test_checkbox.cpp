/*
 * Drives a check box, a radio button and a toggle button inside a real wx frame and checks which
 * signals they raise when code changes the value and when the user does. The fixture builds a
 * fresh frame and panel for each test. Signal handlers append text to a local log, so comparing
 * the whole log checks order and number as well as content. One test instead follows stored
 * variants into the check box's three states and back through its setting object.
 */
#include "gui/buttons/kelm_gui_wx_checkbox.h"

#include "test_gui_app.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/tglbtn.h>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <string>
#include <vector>

using kelm::String;
using kelm::Variant;
using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// A click as GTK's button handles it.
void clickNatively(wxWindow* window)
{
    // On wxGTK the handle is the native widget. A failed ASSERT returns from this helper only, so
    // the calling test would still run on to its own checks.
    auto* const widget = static_cast<GtkWidget*>(window->GetHandle());
    ASSERT_TRUE(GTK_IS_BUTTON(widget));
    gtk_button_clicked(GTK_BUTTON(widget));
}

class CheckBoxTest : public ::testing::Test
{
protected:
    CheckBoxTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"checks", wxPoint(50, 50), wxSize(300, 200)))
    {
        m_panel = new wxPanel(m_frame.get());
    }

    Owned<wxFrame> m_frame;
    // Owned by the frame as its parent window, so it needs no delete of its own. The same holds
    // for the controls the tests create on it.
    wxPanel* m_panel = nullptr;
};

TEST_F(CheckBoxTest, CodeChangesAndClicksReportApart)
{
    // wxCHK_3STATE alone lets code set the third state. A user's click still goes only between
    // checked and unchecked, as wxCHK_ALLOW_3RD_STATE_FOR_USER is not given.
    auto* const box = new CheckBox(m_panel, L"check", wxCHK_3STATE);
    EXPECT_EQ(box->GetName(), L"check");
    std::vector<std::string> log;
    box->toggled.connect([&](bool on) { log.push_back(on ? "toggled(on)" : "toggled(off)"); });
    box->valueChanged.connect([&](bool on) { log.push_back(on ? "value(on)" : "value(off)"); });

    box->SetValue(false);   // already
    EXPECT_TRUE(log.empty());
    box->SetValue(true);
    // The undetermined state counts as off in the signal's bool, hence "value(off)" after
    // "value(on)". The second, identical call must add nothing.
    box->Set3StateValue(wxCHK_UNDETERMINED);
    box->Set3StateValue(wxCHK_UNDETERMINED);
    EXPECT_EQ(log, (std::vector<std::string>{"value(on)", "value(off)"}));
    log.clear();

    // Puts the box in a known unchecked state, and the clear drops whatever that raised, so the
    // log below holds the click alone.
    box->SetValue(false);
    log.clear();
    clickNatively(box);
    EXPECT_EQ(box->Get3StateValue(), wxCHK_CHECKED);
    EXPECT_EQ(log, (std::vector<std::string>{"toggled(on)"}));
}

TEST_F(CheckBoxTest, SettingReadsAndAppliesStates)
{
    auto* const box = new CheckBox(m_panel, L"three", wxCHK_3STATE);
    const auto setting = checkBoxSetting(box, L"three");

    struct Case
    {
        const char* name;
        Variant stored;
        wxCheckBoxState before;
        wxCheckBoxState after;
    };
    // The starting state is set before each case, so the cases don't depend on each other.
    // Booleans and the integers 1 and 2 move the box; 5, -1, null, an empty variant and text must
    // leave it as it was.
    const Case cases[] = {
        {"true", Variant(true), wxCHK_UNCHECKED, wxCHK_CHECKED},
        {"false", Variant(false), wxCHK_CHECKED, wxCHK_UNCHECKED},
        {"int 2", Variant(std::int32_t{2}), wxCHK_UNCHECKED, wxCHK_UNDETERMINED},
        {"int 1", Variant(std::int32_t{1}), wxCHK_UNDETERMINED, wxCHK_CHECKED},
        {"int 5", Variant(std::int32_t{5}), wxCHK_CHECKED, wxCHK_CHECKED},
        {"int -1", Variant(std::int32_t{-1}), wxCHK_UNCHECKED, wxCHK_UNCHECKED},
        {"null", Variant(nullptr), wxCHK_UNDETERMINED, wxCHK_UNDETERMINED},
        {"empty", Variant(), wxCHK_CHECKED, wxCHK_CHECKED},
        {"text", Variant(String(L"yes")), wxCHK_UNCHECKED, wxCHK_UNCHECKED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->Set3StateValue(c.before);
        setting->apply(c.stored);
        EXPECT_EQ(box->Get3StateValue(), c.after);
    }

    box->Set3StateValue(wxCHK_UNDETERMINED);
    // Only the undetermined state is read as an integer. Checked comes back as the boolean true,
    // even though the integer 1 is accepted when applying.
    EXPECT_EQ(setting->value(), Variant(std::int32_t{2}));
    box->Set3StateValue(wxCHK_CHECKED);
    EXPECT_EQ(setting->value(), Variant(true));

    // The setting still exists after its box is deleted, so it has to notice the loss: apply does
    // nothing and value gives an empty variant.
    delete box;
    setting->apply(Variant(true));   // a gone box: nothing
    EXPECT_EQ(setting->value().kind(), kelm::VariantKind::Empty);
}

TEST_F(CheckBoxTest, RadioButtonReportsSelectionAndCodeChanges)
{
    auto* const first = new RadioButton(m_panel, L"first", wxRB_GROUP);
    auto* const second = new RadioButton(m_panel, L"second");
    EXPECT_EQ(second->GetName(), L"radioButton");
    std::vector<std::string> log;
    second->clicked.connect([&] { log.push_back("clicked"); });
    second->toggled.connect([&](bool on) { log.push_back(on ? "toggled(on)" : "toggled(off)"); });
    second->valueChanged.connect([&](bool on) { log.push_back(on ? "value(on)" : "value(off)"); });

    // Only the second button's signals are logged. Selecting the first leaves the second
    // unselected, so neither call changes it.
    first->SetValue(true);
    second->SetValue(false);   // already
    EXPECT_TRUE(log.empty());
    second->SetValue(true);
    EXPECT_EQ(log, (std::vector<std::string>{"value(on)"}));
    log.clear();

    // Stands in for the user's selection. The event's integer stays 0, yet "toggled(on)" is
    // expected, so the reported state can't come from that integer. No valueChanged may follow, as
    // the event itself changes no value.
    wxCommandEvent select(wxEVT_RADIOBUTTON, second->GetId());
    select.SetEventObject(second);
    second->GetEventHandler()->ProcessEvent(select);
    EXPECT_EQ(log, (std::vector<std::string>{"clicked", "toggled(on)"}));

    // Enable returns whether the state changed, so the repeated call gives false.
    EXPECT_TRUE(second->Enable(false));
    EXPECT_FALSE(second->Enable(false));
}

TEST_F(CheckBoxTest, ToggleButtonClickOrder)
{
    auto* const button = new ToggleButton(m_panel, Icon(), L"Toggle");
    std::vector<std::string> log;
    button->valueChanged.connect([&](bool on) { log.push_back(on ? "value(on)" : "value(off)"); });
    button->toggled.connect([&](bool on) { log.push_back(on ? "toggled(on)" : "toggled(off)"); });
    // Command events travel up to the parent, so binding on the panel shows when the wx event
    // passes between the button's two signals.
    m_panel->Bind(wxEVT_TOGGLEBUTTON, [&](wxCommandEvent& event) {
        log.push_back(event.GetInt() != 0 ? "event(on)" : "event(off)");
    });
    int clicks = 0;
    button->clicked.connect([&] { ++clicks; });

    button->click();
    EXPECT_TRUE(button->GetValue());
    EXPECT_TRUE(button->isPushed());
    EXPECT_TRUE(button->paintState().pushed);
    button->click();
    // Unlike a native click on the check box, click() here raises valueChanged as well, and raises
    // it first. The wx event follows and toggled comes last, in both directions.
    EXPECT_EQ(log, (std::vector<std::string>{"value(on)", "event(on)", "toggled(on)", "value(off)", "event(off)",
                                             "toggled(off)"}));
    EXPECT_EQ(clicks, 0);   // the toggle is no push-button click
    log.clear();

    button->SetValue(false);   // already
    EXPECT_TRUE(log.empty());
    wxCommandEvent command(wxEVT_TOGGLEBUTTON, button->GetId());
    // The integer carries the wanted state, 1 for on. Command must set the value as well as report
    // it.
    command.SetInt(1);
    button->Command(command);
    EXPECT_TRUE(button->GetValue());
    EXPECT_EQ(log.front(), "value(on)");
}

TEST_F(CheckBoxTest, ToggleButtonFollowsItsUpdateUiHandler)
{
    auto* const button = new ToggleButton(m_panel, Icon(), L"Toggle");
    m_frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return m_frame->IsShownOnScreen(); }));
    bool checked = true;
    // Check only records an answer in the event; the button has to take it over as its value. The
    // handler captures the variable by reference, so changing it below changes the next answer.
    button->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& event) { event.Check(checked); });
    button->UpdateWindowUI();
    EXPECT_TRUE(button->GetValue());
    checked = false;
    button->UpdateWindowUI();
    EXPECT_FALSE(button->GetValue());
}

} // namespace
