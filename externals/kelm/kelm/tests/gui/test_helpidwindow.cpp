/*
 * Checks how entries of the HelpIdRegistry singleton reach a window or an action, and how app
 * resources are found by name. The window tests store an entry with addEntry, pass its id or a
 * looked-up entry to AssignHelpId, then read label, tool tip and id back from a button. Entries
 * stay in the registry after a test, so each test uses ids of its own. The resource tests put a
 * small file into the app's shared map and erase it when they finish.
 */
#include "gui/commands/kelm_gui_wx_helpid.h"

#include "test_gui_actions.h"
#include "test_gui_app.h"

#include "base/kelm_exception.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/tooltip.h>

#include <gtest/gtest.h>

using namespace kelm::gui::wx;
using kelm::HelpIdData;
using kelm::HelpIdRegistry;
using testgui::Owned;

namespace {

// Returns the reference that add gives back, not the local entry, which is gone after the return.
// The action test keeps using that reference.
const HelpIdData& addEntry(const std::string& id, const wchar_t* title, const wchar_t* tip, const wchar_t* status)
{
    HelpIdData entry;
    entry.title = title;
    entry.tip = tip;
    entry.status = status;
    return HelpIdRegistry::instance().add(id, entry);
}

wxString toolTipOf(const wxWindow* window)
{
    return window->GetToolTipText();
}

// The button sits in a panel and the panel in a frame, so the tests can also ask the parents for
// an id. Only the frame is held by an owner; wx deletes the children with it. The starting label
// "Keep" and tip "old tip" let a test tell an untouched button from a cleared one.
class HelpIdWindowTest : public ::testing::Test
{
protected:
    HelpIdWindowTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"help ids")), m_panel(new wxPanel(m_frame.get()))
    {
        m_button = new wxButton(m_panel, wxID_ANY, L"Keep");
        m_button->SetToolTip(L"old tip");
    }

    Owned<wxFrame> m_frame;
    wxPanel* m_panel;
    wxButton* m_button;
};

TEST_F(HelpIdWindowTest, AnEntryGivesTipLabelAndId)
{
    addEntry("windowTest/button", L"&Upload", L"Sends the setup\nto the display", L"status");
    AssignHelpId("windowTest/button", m_button);
    // GetLabel returns the label with its mnemonic ampersand, so the title is expected exactly as
    // written.
    EXPECT_EQ(m_button->GetLabel(), L"&Upload");
    EXPECT_EQ(toolTipOf(m_button), L"Sends the setup\nto the display");
    EXPECT_EQ(helpIdOf(m_button), "windowTest/button");

    // An empty title keeps the label; an empty tip clears the tool tip.
    addEntry("windowTest/untitled", L"", L"", L"");
    AssignHelpId(kelm::findHelpEntry("windowTest/untitled"), m_button);
    EXPECT_EQ(m_button->GetLabel(), L"&Upload");
    EXPECT_EQ(toolTipOf(m_button), L"");
    // The handler bound last answers first.
    EXPECT_EQ(helpIdOf(m_button), "windowTest/untitled");

    // The id of an entry no file defines.
    m_button->SetToolTip(L"old tip");
    // The lookup result can be assigned although the id was never added, whereas the call with the
    // plain id text throws for an unknown id. The tip is cleared, the label stays and the window
    // still answers with the id.
    AssignHelpId(kelm::findHelpEntry("windowTest/neverDefined"), m_button);
    EXPECT_EQ(toolTipOf(m_button), L"");
    EXPECT_EQ(m_button->GetLabel(), L"&Upload");
    EXPECT_EQ(helpIdOf(m_button), "windowTest/neverDefined");
}

TEST_F(HelpIdWindowTest, UnknownIdsAndWindowsWithoutIds)
{
    // With no window the unknown id goes unreported; the same id on a real button throws.
    EXPECT_NO_THROW(AssignHelpId("windowTest/noSuchId", nullptr));
    EXPECT_THROW(AssignHelpId("windowTest/noSuchId", m_button), kelm::HelpIdNotFoundException);
    // The failed call must leave the button as it was, and the lookup must not have added an entry
    // for the id.
    EXPECT_EQ(toolTipOf(m_button), L"old tip");
    EXPECT_EQ(m_button->GetLabel(), L"Keep");
    EXPECT_EQ(HelpIdRegistry::instance().find("windowTest/noSuchId"), nullptr);

    addEntry("windowTest/child", L"", L"tip", L"");
    AssignHelpId("windowTest/child", m_button);
    // The question does not travel to the parents.
    EXPECT_EQ(helpIdOf(m_panel), "");
    EXPECT_EQ(helpIdOf(m_frame.get()), "");
    EXPECT_EQ(helpIdOf(nullptr), "");

    kelm::GetHelpIdEvent event;
    EXPECT_EQ(event.GetId(), 0);
    EXPECT_FALSE(event.ShouldPropagate());
    event.helpId = "copied";
    // Clone returns a new object that the caller must delete. wx clones events to queue them, so
    // helpId has to travel with the copy.
    const std::unique_ptr<wxEvent> clone(event.Clone());
    EXPECT_EQ(static_cast<kelm::GetHelpIdEvent&>(*clone).helpId, "copied");
}

TEST(HelpIdAction, AnActionTakesTipStatusAndIdFromItsEntry)
{
    const HelpIdData& entry = addEntry("actions/testHelpOpen", L"&Open", L"Opens a setup", L"Opens a setup file");
    testgui::ScopedAction action;
    ActionHandler::instance().update();
    actionFromHelpEntry(entry, *action);
    // The entry's tip goes to tip, its status to help, and its id to both idText and helpId. The
    // title "&Open" is left out, which is why the label below is still empty.
    EXPECT_EQ(action->tip, L"Opens a setup");
    EXPECT_EQ(action->help, L"Opens a setup file");
    EXPECT_EQ(action->idText, L"actions/testHelpOpen");
    EXPECT_EQ(action->helpId, "actions/testHelpOpen");
    EXPECT_TRUE(ActionHandler::instance().rebuildRequested());
    // The label is the owner's to set.
    EXPECT_EQ(action->label, L"");

    testgui::ScopedAction byId;
    actionFromHelpId("actions/testHelpOpen", *byId);
    EXPECT_EQ(byId->help, L"Opens a setup file");
    EXPECT_THROW(actionFromHelpId("actions/testHelpMissing", *byId), kelm::HelpIdNotFoundException);
}

TEST(HelpIdResource, NamedResourcesOfTheApp)
{
    auto& resources = testsupport::testApp().namedResources();
    resources[L"help-test.xml"] = {'<', 'r', '/', '>'};
    const auto found = findResource(L"help-test.xml", L"string");
    // Checked with ASSERT because the next step dereferences the optional.
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(std::string(found->begin(), found->end()), "<r/>");
    EXPECT_FALSE(findResource(L"no-such-resource.xml", L"string").has_value());
    resources.erase(L"help-test.xml");
}

TEST(HelpIdResource, OnTheGivenAppAndWithoutOneInternalException)
{
    auto& resources = testsupport::testApp().namedResources();
    resources[L"help-test.xml"] = {'<', 'r', '/', '>'};
    const auto found = findResource(&testsupport::testApp(), L"help-test.xml", L"string");
    EXPECT_TRUE(found.has_value());
    try {
        // A hand-written try block is used because the message is compared too; the line after the
        // call is reached only if nothing was thrown.
        findResource(nullptr, L"help-test.xml", L"string");
        ADD_FAILURE() << "no exception";
    } catch (const kelm::InternalException& error) {
        EXPECT_EQ(error.message(), L"App pointer invalid");
    }
    resources.erase(L"help-test.xml");
}

} // namespace
