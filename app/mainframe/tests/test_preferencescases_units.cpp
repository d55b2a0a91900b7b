// The unit preferences window on a new setup of the frame: the auto-apply box as the setup has
// it, the question asked only when switching on, the placement and columns kept, the frame
// closing it when its setup goes, and one renderer per preferences object.
#include "preferences/mainframe_unitpreferencesdialog.h"

#include "frame/mainframe_appmainframe.h"
#include "support/mainframe_setupfixture.h"
#include "support/mainframe_testframe.h"

#include "channels/setup_unitpreferences.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "model/kelm_commandhistory.h"

#include "settings_usersettings.h"

#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Answers every modal window with answer and notes the headings of the task dialogs.
class AnsweringPresenter
{
public:
    // The presenter returns the answer without showing the window, so a modal question cannot
    // block a test. It captures this and writes to headings, which is declared before m_previous
    // and is therefore ready when the presenter is installed.
    explicit AnsweringPresenter(int answer)
        : m_previous(kelm::gui::wx::setModalPresenter([this, answer](wxDialog& dialog) {
              auto* const task = dynamic_cast<kelm::gui::wx::TaskDialog*>(&dialog);
              // A window that is no task dialog, or has no heading, still adds an entry, so the
              // size of headings is the number of modal windows asked for.
              headings.push_back(task != nullptr && task->headingLabel() != nullptr
                                     ? task->headingLabel()->fullText().toUtf8()
                                     : std::string("<not a task dialog>"));
              return answer;
          }))
    {
    }
    // Puts back whatever was installed before, so presenters may be nested as long as they are
    // destroyed in reverse order, as locals of one scope are.
    ~AnsweringPresenter() { kelm::gui::wx::setModalPresenter(std::move(m_previous)); }
    // The installed callback points at this very object and the destructor puts the old one back,
    // so a copy would restore it a second time.
    AnsweringPresenter(const AnsweringPresenter&) = delete;
    AnsweringPresenter& operator=(const AnsweringPresenter&) = delete;

    std::vector<std::string> headings;

private:
    kelm::gui::wx::ModalPresenter m_previous;
};

class UnitPreferencesCases : public testing::Test
{
protected:
    // Members are built in the order of their declaration, so the frame already exists when the
    // setup is made.
    UnitPreferencesCases() : m_setup(newSetupModel(mainframetest::offeredType()))
    {
        m_frame.show();
        m_frame->setSetup(m_setup);
    }

    std::shared_ptr<UnitPreferences> preferences() const { return m_setup->unitPreferences(); }

    mainframe::test::TestFrame m_frame;
    std::shared_ptr<SetupModel> m_setup;
};

TEST_F(UnitPreferencesCases, TheBoxShowsTheSetupsAutoApply)
{
    ASSERT_NE(preferences(), nullptr);
    // Both values are tried, so a box that ignores the setup and keeps its initial state fails in
    // one of the passes.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        preferences()->setAutoApply(on);
        auto* const dialog = new UnitPreferencesDialog(m_frame.get(), preferences());   // the frame's child
        EXPECT_EQ(dialog->autoApplyBox()->GetValue(), on);
        // A change made elsewhere reaches the open box.
        preferences()->setAutoApply(!on);
        dialog->refresh();
        EXPECT_EQ(dialog->autoApplyBox()->GetValue(), !on);
        dialog->Destroy();
    }
    testsupport::runPendingEvents();
}

TEST_F(UnitPreferencesCases, OnlySwitchingOnAsksAndARefusalLeavesItOff)
{
    struct Case
    {
        bool before;
        bool wanted;
        // The number the presenter returns in place of a pressed button: in this table 5100
        // accepts and 5101 refuses.
        int answer;
        std::size_t questions;
        bool after;
    };
    const Case cases[] = {
        {false, true, 5101, 1, false},   // Cancel: stays off
        {false, true, 5100, 1, true},    // Apply
        {true, false, 5101, 0, false},   // switching off never asks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.wanted << " answered " << c.answer);
        preferences()->setAutoApply(c.before);
        auto* const dialog = new UnitPreferencesDialog(m_frame.get(), preferences());   // the frame's child
        // Made anew in each pass, so headings starts empty and its size belongs to this case
        // alone.
        AnsweringPresenter presenter(c.answer);
        // The box is put in the wanted state first, as a click would leave it, and the handler is
        // then called by hand. In the first case box and request are true, the answer is 5101, and
        // the handler must turn the box back to false and leave the setup off.
        dialog->autoApplyBox()->SetValue(c.wanted);
        dialog->onAutoApplyChanged(c.wanted);
        // An assertion that ends the test, because front() below must not be called on an empty
        // vector.
        ASSERT_EQ(presenter.headings.size(), c.questions);
        if (c.questions != 0)
            EXPECT_EQ(presenter.headings.front(), "Automatically apply units?");
        EXPECT_EQ(preferences()->autoApply(), c.after);
        EXPECT_EQ(dialog->autoApplyBox()->GetValue(), c.after);
        dialog->Destroy();
    }
    testsupport::runPendingEvents();
}

TEST_F(UnitPreferencesCases, PreferencesWhoseSetupClosedLeaveTheBoxOff)
{
    preferences()->setAutoApply(false);
    auto* const dialog = new UnitPreferencesDialog(m_frame.get(), preferences());   // the frame's child
    // Released after the dialog was made, so the open dialog holds preferences whose setup is
    // gone.
    preferences()->release();
    // The answer is the accepting one, so a box that ends up off cannot be explained by a refusal.
    // Whether a question was asked is left unchecked.
    AnsweringPresenter presenter(5100);
    dialog->autoApplyBox()->SetValue(true);
    dialog->onAutoApplyChanged(true);
    EXPECT_FALSE(preferences()->autoApply());
    EXPECT_FALSE(dialog->autoApplyBox()->GetValue());
    dialog->Destroy();
    testsupport::runPendingEvents();
}

TEST_F(UnitPreferencesCases, TheQuestionHasItsTwoAnswers)
{
    const kelm::gui::wx::TaskDialog::Config config = autoApplyQuestion();
    EXPECT_EQ(config.mainInstruction, L"Automatically apply units?");
    AnsweringPresenter cancel(5101);
    EXPECT_FALSE(confirmAutoApply(m_frame.get()));
    // Replaces the refusing presenter while that one is still alive; on leaving the scope this one
    // goes first and puts the other back, which then restores the original.
    AnsweringPresenter apply(5100);
    EXPECT_TRUE(confirmAutoApply(m_frame.get()));
}

// Picks the menu item labelled label (none for an empty one) and notes the labels shown.
class PresetPicker
{
public:
    explicit PresetPicker(std::string label)
        : m_previous(setPresetMenuPresenter([this, label = std::move(label)](wxWindow&, wxMenu& menu) {
              int chosen = wxID_NONE;
              for (const wxMenuItem* const item : menu.GetMenuItems()) {
                  // The loop goes on after a match, so labels holds the whole menu in its order.
                  // GetItemLabelText leaves out mnemonics and accelerators, so the comparison is
                  // with the plain text.
                  labels.push_back(item->GetItemLabelText().ToStdString());
                  if (labels.back() == label)
                      chosen = item->GetId();
              }
              return chosen;
          }))
    {
    }
    // Like the modal presenter, restores the previous one, so pickers have to end in reverse order
    // of their making.
    ~PresetPicker() { setPresetMenuPresenter(std::move(m_previous)); }
    PresetPicker(const PresetPicker&) = delete;
    PresetPicker& operator=(const PresetPicker&) = delete;

    std::vector<std::string> labels;

private:
    PresetMenuPresenter m_previous;
};

TEST_F(UnitPreferencesCases, ThePresetsMenuAppliesTheChosenSetAsOneStep)
{
    struct Case
    {
        const char* label;
        const wchar_t* step;   // null: nothing recorded
    };
    const Case cases[] = {
        {"US Units", L"Set units preset (US)"},
        {"SI Units", L"Set units preset (SI)"},
        {"", nullptr},
    };
    auto* const dialog = new UnitPreferencesDialog(m_frame.get(), preferences());   // the frame's child
    // The history is shared by the process and may already hold entries, so the test compares
    // positions with the one read before each choice and not with fixed numbers.
    kelm::CommandHistory& history = kelm::CommandHistory::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::uint32_t before = history.undoPosition();
        PresetPicker picker(c.label);
        dialog->choosePreset();
        // The same list is expected in each pass: the earlier choice neither removes nor reorders
        // the presets.
        EXPECT_EQ(picker.labels, (std::vector<std::string>{"SI Units", "US Units"}));
        if (c.step == nullptr) {
            EXPECT_EQ(history.undoPosition(), before);
            continue;
        }
        ASSERT_EQ(history.undoPosition(), before + 1);
        // The old position is the index of the new entry: if it was 3, one recorded step makes it
        // 4 and the step is entry 3.
        const kelm::Command* const done = history.entryCommand(before);
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->text(), kelm::String(c.step));
    }
    dialog->Destroy();
    testsupport::runPendingEvents();
}

TEST_F(UnitPreferencesCases, ClosingKeepsThePlacementAndTheColumns)
{
    // The dialog's own keys go to the application's store.
    kelm::ISettings& store = testsupport::testApp().userSettings();
    // The fallback that value() gives for a missing key. Both keys are removed first, so reading
    // anything else afterwards means that this dialog wrote it.
    const kelm::Variant none(kelm::String(L"<none>"));
    store.remove(UnitPreferencesDialog::GeometryKey);
    store.remove(UnitPreferencesDialog::ColumnsKey);
    auto* const dialog = new UnitPreferencesDialog(m_frame.get(), preferences());   // the frame's child
    dialog->Show();
    // Deleted directly, since Destroy would put it off and the store is read in the next
    // statement.
    delete dialog;
    EXPECT_NE(store.value(UnitPreferencesDialog::GeometryKey, none).toString(), L"<none>");
    EXPECT_NE(store.value(UnitPreferencesDialog::ColumnsKey, none).toString(), L"<none>");
}

TEST_F(UnitPreferencesCases, TheFrameClosesItWhenItsSetupGoes)
{
    m_frame->showUnitPreferences();
    wxWeakRef<UnitPreferencesDialog> first = m_frame->unitPreferencesDialog();
    ASSERT_NE(first.get(), nullptr);
    EXPECT_TRUE(first->IsShown());
    EXPECT_EQ(first->preferences(), preferences());
    // The command again shows the same one.
    m_frame->showUnitPreferences();
    EXPECT_EQ(m_frame->unitPreferencesDialog(), first.get());

    m_frame->setSetup(nullptr);
    // The frame forgets the dialog at once, while the window itself goes only in a later pass of
    // the event loop; hence the two separate checks.
    EXPECT_EQ(m_frame->unitPreferencesDialog(), nullptr);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&first] { return first.get() == nullptr; }));
    // Without a setup the command opens nothing.
    m_frame->showUnitPreferences();
    EXPECT_EQ(m_frame->unitPreferencesDialog(), nullptr);

    m_frame->setSetup(m_setup);
    m_frame->showUnitPreferences();
    wxWeakRef<UnitPreferencesDialog> second = m_frame->unitPreferencesDialog();
    ASSERT_NE(second.get(), nullptr);
    // Closing the setup may bring up a question, which would otherwise wait for a user.
    AnsweringPresenter answers(wxID_NO);   // a question about saving: do not save
    m_frame->doCloseSetup();
    EXPECT_EQ(m_frame->unitPreferencesDialog(), nullptr);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&second] { return second.get() == nullptr; }));
}

// Uses a setup of its own, because the fixture keeps its setup and thereby its preferences to the
// end of the test.
TEST_F(UnitPreferencesCases, DialogsOnOnePreferencesShareTheirRendererUntilThePreferencesGo)
{
    const std::size_t before = unitPreferencesRendererCount();
    auto other = newSetupModel(mainframetest::offeredType());
    std::shared_ptr<UnitPreferences> own = other->unitPreferences();
    ASSERT_NE(own, nullptr);
    auto* const first = new UnitPreferencesDialog(m_frame.get(), own);    // the frame's children
    auto* const second = new UnitPreferencesDialog(m_frame.get(), own);
    const kelm::gui::wx::GridCellRendererPtr renderer = unitPreferencesRenderer(own);
    EXPECT_EQ(unitPreferencesRenderer(own).get(), renderer.get());
    EXPECT_NE(unitPreferencesRenderer(preferences()).get(), renderer.get());
    // Read after the look-up for the fixture's preferences, which may have added a renderer too;
    // so the count is at least, and not exactly, one more than before.
    const std::size_t held = unitPreferencesRendererCount();
    EXPECT_GE(held, before + 1);

    // Deleted at once and not through Destroy, so that no dialog waiting for deletion still holds
    // the preferences when the count is read.
    delete first;
    delete second;
    own.reset();
    other.reset();
    // The local renderer pointer is still held here, so the entry must go with the preferences and
    // not with the last user of the renderer.
    EXPECT_EQ(unitPreferencesRendererCount(), held - 1);
}

} // namespace
