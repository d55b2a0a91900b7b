// The unit preferences dialog on a real setup: the check box follows auto-apply, switching it
// on asks first, the frame keeps one dialog and closes it with the setup, and every dialog on
// the same preferences draws with one renderer.
#include "frame/mainframe_appmainframe.h"
#include "preferences/mainframe_unitpreferencesdialog.h"
#include "support/mainframe_testframe.h"

#include "channels/setup_unitpreferences.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "model/kelm_commandhistory.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Button ids of the auto-apply question, written out here as literals: AutoApplyQuestion checks
// that the dialog's two command links carry them, and the fixture hands them back as the user's
// answer.
constexpr int Apply = 5100;
constexpr int Cancel = 5101;

// Modal dialogs never wait for a user here: the installed presenter records the heading of each
// one in m_asked and returns m_answer at once. A test picks the answer beforehand and then reads
// m_asked to see what was asked.
class UnitPreferencesDialogTest : public testing::Test
{
protected:
    UnitPreferencesDialogTest()
    {
        m_previous = kelm::gui::wx::setModalPresenter([this](wxDialog& dialog) {
            auto* const task = dynamic_cast<kelm::gui::wx::TaskDialog*>(&dialog);
            // A modal dialog of another kind is recorded as "?", so an unexpected one shows up in
            // a comparison of m_asked.
            m_asked.push_back(task != nullptr ? task->headingLabel()->GetLabel().ToStdString() : "?");
            return m_answer;
        });
        kelm::CommandHistory::instance().clearUndo();
        m_frame->setSetup(m_setup);
    }
    // The setup is taken from the frame while the presenter is still installed, so a question
    // raised by that would not block the run. The presenter captures this fixture, so the previous
    // one has to be back before the members go.
    ~UnitPreferencesDialogTest() override
    {
        m_frame->setSetup(nullptr);
        kelm::CommandHistory::instance().clearUndo();
        kelm::gui::wx::setModalPresenter(std::move(m_previous));
    }

    UnitPreferences& preferences() { return *m_setup->unitPreferences(); }
    UnitPreferencesDialog& open()
    {
        m_frame->showUnitPreferences();
        UnitPreferencesDialog* const dialog = m_frame->unitPreferencesDialog();
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    // SetValue sends no event in wxWidgets, so the click is imitated in two steps: the box takes
    // its new state first, then the handler gets the event, the order a real click gives.
    static void toggle(UnitPreferencesDialog& dialog, bool on)
    {
        kelm::gui::wx::CheckBox* const box = dialog.autoApplyBox();
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(event);
    }

    kelm::gui::wx::ModalPresenter m_previous;
    std::vector<std::string> m_asked;
    // Cancel is the default, so a test that expects agreement has to set Apply itself.
    int m_answer = Cancel;
    std::shared_ptr<SetupModel> m_setup = newSetupModel(1);
    // Declared after m_setup and so destroyed before it: the frame is gone before the fixture
    // drops its share of the setup.
    mainframe::test::TestFrame m_frame;
};

TEST_F(UnitPreferencesDialogTest, TheBoxShowsAutoApplyAndFollowsItsUndo)
{
    ASSERT_TRUE(preferences().autoApply()) << "a new setup applies its units";
    UnitPreferencesDialog& dialog = open();
    EXPECT_EQ(dialog.GetName(), "UnitPreferencesDialog");
    EXPECT_EQ(dialog.GetTitle(), "Unit Preferences");
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_TRUE(dialog.autoApplyBox()->GetValue());
    EXPECT_EQ(dialog.grid()->model(), preferences().model().get());

    toggle(dialog, false);
    EXPECT_TRUE(m_asked.empty()) << "switching off never asks";
    EXPECT_FALSE(preferences().autoApply());
    EXPECT_FALSE(dialog.autoApplyBox()->GetValue());
    // Switching off through the box was recorded as a command, so one undo brings auto-apply back.
    // The box is read only after the pending events have run.
    kelm::CommandHistory::instance().undo();
    testsupport::runPendingEvents();
    EXPECT_TRUE(preferences().autoApply());
    EXPECT_TRUE(dialog.autoApplyBox()->GetValue()) << "the box follows the preferences' change";
}

TEST_F(UnitPreferencesDialogTest, SwitchingOnAsksFirstAndARefusalChangesNothing)
{
    // Set on the preferences directly, which asks nothing: the list compared after the first
    // toggle holds exactly one question, the one from the box.
    preferences().setAutoApply(false);
    UnitPreferencesDialog& dialog = open();
    ASSERT_FALSE(dialog.autoApplyBox()->GetValue());

    m_answer = Cancel;
    toggle(dialog, true);
    EXPECT_EQ(m_asked, std::vector<std::string>{"Automatically apply units?"});
    EXPECT_FALSE(preferences().autoApply());
    // toggle had already ticked the box, so a refusal has to take the tick back as well as leave
    // the preferences alone.
    EXPECT_FALSE(dialog.autoApplyBox()->GetValue());

    m_answer = Apply;
    toggle(dialog, true);
    EXPECT_EQ(m_asked.size(), 2U);
    EXPECT_TRUE(preferences().autoApply());
    EXPECT_TRUE(dialog.autoApplyBox()->GetValue());
}

TEST(AutoApplyQuestion, NamesWhatItDoesNotUpdateAndOffersApplyOrCancel)
{
    const kelm::gui::wx::TaskDialog::Config config = autoApplyQuestion();
    EXPECT_EQ(config.title, L"Confirm");
    EXPECT_EQ(config.content, L"This will not update the scaling / range of any existing gauges\n"
                              L"and they may not display as expected as a result.");
    ASSERT_EQ(config.commandLinks.size(), 2U);
    EXPECT_EQ(config.commandLinks[0].id, Apply);
    EXPECT_EQ(config.commandLinks[0].label, L"Apply");
    EXPECT_EQ(config.commandLinks[0].note, L"Gauges will need to be manually updated.");
    EXPECT_EQ(config.commandLinks[1].id, Cancel);
}

TEST_F(UnitPreferencesDialogTest, TheFrameKeepsOneDialogAndClosesItWithTheSetup)
{
    UnitPreferencesDialog& dialog = open();
    // The weak reference turns null when the window is really destroyed. That can be later than
    // the moment the frame forgets the dialog, so the pointer is checked at once and the
    // destruction is awaited in the event loop.
    const wxWeakRef<UnitPreferencesDialog> watched(&dialog);
    EXPECT_EQ(&open(), &dialog);
    EXPECT_TRUE(dialog.destroyOnClose());

    m_frame->setSetup(nullptr);
    EXPECT_EQ(m_frame->unitPreferencesDialog(), nullptr);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return watched.get() == nullptr; }));
    // Without a setup the command opens none.
    m_frame->showUnitPreferences();
    // The command is called directly because open() expects a dialog and dereferences it.
    EXPECT_EQ(m_frame->unitPreferencesDialog(), nullptr);

    // Closing the setup closes the dialog too.
    m_frame->setSetup(m_setup);
    const wxWeakRef<UnitPreferencesDialog> second(&open());
    EXPECT_TRUE(m_frame->doCloseSetup());
    EXPECT_EQ(m_frame->unitPreferencesDialog(), nullptr);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return second.get() == nullptr; }));
}

// Three dialogs over two preferences objects add two renderers: first and second share one,
// elsewhere has its own. After the block the count is before + 1, although all three dialogs are
// deleted: an entry lives as long as its preferences, and m_setup still holds one of them.
TEST_F(UnitPreferencesDialogTest, DialogsOnOnePreferencesShareTheirRendererUntilThePreferencesGo)
{
    const std::size_t before = unitPreferencesRendererCount();
    {
        std::shared_ptr<SetupModel> other = newSetupModel(1);
        auto* const first = new UnitPreferencesDialog(m_frame.get(), m_setup->unitPreferences());
        auto* const second = new UnitPreferencesDialog(m_frame.get(), m_setup->unitPreferences());
        auto* const elsewhere = new UnitPreferencesDialog(m_frame.get(), other->unitPreferences());
        ASSERT_NE(first->grid()->cellRenderer(), nullptr);
        EXPECT_EQ(first->grid()->cellRenderer(), second->grid()->cellRenderer());
        EXPECT_NE(first->grid()->cellRenderer(), elsewhere->grid()->cellRenderer());
        EXPECT_EQ(unitPreferencesRendererCount(), before + 2);
        for (UnitPreferencesDialog* const dialog : {first, second, elsewhere})
            delete dialog;
    }
    // The other setup and its preferences are gone: so is their entry.
    EXPECT_EQ(unitPreferencesRendererCount(), before + 1);
}

TEST_F(UnitPreferencesDialogTest, TheDialogKeepsItsPlaceInTheSettings)
{
    // Deleting the dialog directly destroys it before the next statement, so the stored geometry
    // can be read without running the event loop.
    delete &open();
    EXPECT_FALSE(testsupport::testApp().userSettings()
                     .value(UnitPreferencesDialog::GeometryKey, kelm::Variant())
                     .toString()
                     .empty());
}

TEST_F(UnitPreferencesDialogTest, Screenshot)
{
    m_frame.show();
    UnitPreferencesDialog& dialog = open();
    // Lets the queued layout and paint work finish before the picture is taken.
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(&dialog, "unitpreferencesdialog");
}

} // namespace
