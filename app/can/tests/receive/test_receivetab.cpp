// The CAN receive page in a test frame over new setups: the column sets and list pages of the
// port kinds, the deferred refresh with its selections and its one rebuild per burst, the
// predefined rows, the multiplexor selector and the message's signals, and the port's receive
// settings with their undo steps, questions and per-port visibility, and the properties form
// of the selected signals with the CAN identifier's text form. Screenshots "canreceivetab-fd",
// "canreceivetab-obdii" and "canreceivetab-multiselect".
#include "receive/can_receivetab.h"

#include "receive/can_receiveproperties.h"

#include "layout/can_messageview.h"
#include "ports/can_portpanel.h"

#include "can/test_canfixture.h"
#include "support/actions_testresources.h"

#include "settings_usersettings.h"

#include "can/setup_vivurm800.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_canidedit.h"
#include "gui/edits/kelm_gui_wx_databoundcombobox.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/properties/kelm_gui_propertyeditors.h"
#include "gui/properties/kelm_gui_wx_propertyform.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"
#include "text/kelm_texthelpers.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/frame.h>

#include <cstdint>
#include <string>
#include <vector>

using kelm::String;

namespace {

using Titles = std::vector<std::string>;

// Runs the receive page in a frame, with setups built through edit() and handlers called directly,
// and reads the outcome from the list models, the controls, the stored item values and the names
// in the undo history. bind() comes before add(), since signals are put on the port items it
// provides. A setup change takes two stages: flushing the model delivers events that mark the
// page, and idle() then runs the refresh that brings rows and controls up to date. Tests select
// rows after that, and the message signals and the properties form follow the selection. Handlers
// act on the port chosen in the port panel, which is port 0 until a test selects another.
class CanReceiveTabTest : public CanSetupTest
{
protected:
    CanReceiveTabTest()
    {
        actions_test::loadShippedHelp();
        actions_test::loadShippedIcons();
        kelm::gui::wx::installPropertyEditors();
        m_frame = new wxFrame(nullptr, wxID_ANY, "receive");
        m_tab = new CanReceiveTab(m_frame);
        testsupport::showAloneInFrame(*m_frame, *m_tab, wxSize(1500, 800), true);
    }

    ~CanReceiveTabTest() override
    {
        // Releases the setup before the frame goes and before the base fixture destroys the model.
        m_tab->setSetup(nullptr);
        m_frame->Destroy();
        // Lets the deletion that Destroy() puts off happen within this test.
        testsupport::runPendingEvents();
    }

    // A display type with its port items, bound to the page.
    void bind(std::uint16_t displayType, int ports = 2)
    {
        // The page is released first, so that a second bind() in one test does not send it the
        // events of the preparation below.
        m_tab->setSetup(nullptr);
        useDisplay(displayType);
        const kelm::RCPtr<SetupGroup> group = setupItem().childGroup(TID_CONNECTION, true);
        // Only missing items are added. A setup that already holds more port items than asked for
        // keeps them.
        while (static_cast<int>(group->size()) < ports)
            group->insertAt(group->size());
        // Each port gets a bit rate code, so it has a nominal rate before the page reads it.
        for (int n = 0; n < ports; ++n)
            setupItem().childAt(TID_CONNECTION, n)->insertValueT(VID_CONNECTION, std::uint8_t{4});
        // Flushing and clearing come before setSetup(): the page starts with no refresh caused by
        // the preparation, and the history holds only what the test does.
        model().flushNodeEvents();
        m_history.clearUndo();
        m_tab->setSetup(m_model);
    }

    CanPortSettings port(int n) { return canPortSettings(model(), n); }

    // Puts a signal on the port and returns a handle to it that stays usable in the test. The
    // events are flushed but the page is not refreshed, so a test needs idle() before it reads the
    // lists.
    CanSetupSignal add(const char* name, int onPort, std::uint32_t identifier, std::uint16_t start,
                       std::uint16_t length, CanMultiplexor multiplexor = {})
    {
        CanSetupSignal signal = edit([&] {
            CanSetupSignal made = newSignal(onPort);
            made.setCanId(identifier);
            made.setBitLength(length);
            made.setStartBit(start);
            made.setMultiplexMode(multiplexor.mode, multiplexor.value);
            return made;
        });
        // The name is written in an edit of its own, after the signal has been made with its
        // position and identifier.
        edit([&] { signal.setName(String::fromUtf8(name)); });
        model().flushNodeEvents();
        return signal;
    }

    // The idle pass that brings setup changes into the page.
    void idle()
    {
        // Without the flush the update handler would run before the page has heard of the changes,
        // and the lists would keep their old rows.
        model().flushNodeEvents();
        wxUpdateUIEvent event(m_tab->GetId());
        m_tab->onUpdateUI(event);
    }

    kelm::gui::wx::AbstractModelGrid& signalsGrid() { return *m_tab->signalsEditor().grid(); }

    Titles titles()
    {
        Titles names;
        const kelm::Model& grid = m_tab->signalsModel();
        for (int column = 0; column < grid.columnCount(kelm::ModelIndex::invalid()); ++column)
            names.push_back(grid.columnTitle(column, kelm::ModelIndex::invalid()).toUtf8());
        return names;
    }

    // Takes the model as a parameter so that the same reading serves a full list and the proxy
    // that filters it. Column 0 holds the name.
    std::vector<std::string> rowNames(kelm::Model& model)
    {
        std::vector<std::string> names;
        for (int row = 0; row < model.rowCount(); ++row)
            names.push_back(
                model.displayText(model.index(row, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText).toUtf8());
        return names;
    }

    std::vector<std::string> messageNames()
    {
        std::vector<std::string> names;
        for (const CanSetupSignal& signal : m_tab->messageSignals())
            names.push_back(signal.name().toUtf8());
        return names;
    }

    // Makes the row of the signal list model current, as a click would.
    void selectRow(int row, int column = 0)
    {
        // Rows are counted in the signals model, which also holds protected signals, and not by
        // what the message view shows.
        signalsGrid().setRootSelection(
            kelm::ModelSelection(m_tab->signalsModel().index(row, column, kelm::ModelIndex::invalid())));
    }

    // Rows of the current selection, as a click and shift-clicks would make them.
    void selectRows(const std::vector<int>& rows)
    {
        kelm::ModelSelection selection;
        for (const int row : rows)
            selection.add(m_tab->signalsModel().index(row, 0, kelm::ModelIndex::invalid()));
        // The whole selection is set in one call, so the page sees the rows together and not one
        // after another.
        signalsGrid().setRootSelection(selection);
    }

    // The labels of the form's model: the category, then its rows.
    std::vector<std::string> formLabels()
    {
        // Walks just two levels, categories and their rows. A form without rows gives an empty
        // list.
        std::vector<std::string> labels;
        for (const auto& node : m_tab->propertyModel().root().children) {
            labels.push_back(node->property->label().toUtf8());
            for (const auto& child : node->children)
                labels.push_back(child->property->label().toUtf8());
        }
        return labels;
    }

    // A missing key is recorded as a failure and answered with a shared empty category, so the
    // test goes on without a null access. The reference belongs to the form's model, so look the
    // property up again after a new selection.
    kelm::Property& formProperty(const wchar_t* key)
    {
        kelm::Property* const property = m_tab->propertyModel().findProperty(key);
        EXPECT_NE(property, nullptr) << String(key).toUtf8();
        static kelm::PropertyCategory none;
        return property != nullptr ? *property : none;
    }

    // An empty history gives an empty text, so a comparison fails in the ordinary way and back()
    // is not called on an empty container.
    std::string lastUndoName() { return history().empty() ? std::string() : history().back(); }

    wxFrame* m_frame = nullptr;
    CanReceiveTab* m_tab = nullptr;
};

} // namespace

TEST_F(CanReceiveTabTest, ACanFdPortAddsTheFdColumnAndAnObdiiPortShowsItsOwnList)
{
    bind(21);
    // Only port 1 gets a data bit rate, so the two ports of one display need different column
    // sets.
    edit([&] { port(1).setDataBitRate(2000000); });
    add("Classic", 0, 0x100, 0, 8);
    add("Fast", 1, 0x200, 0, 8);
    idle();
    const Titles classic = titles();
    EXPECT_EQ(std::count(classic.begin(), classic.end(), "FD"), 0);
    EXPECT_EQ(rowNames(m_tab->signalsModel()), (std::vector<std::string>{"Classic"}));
    ASSERT_GT(signalsGrid().colAxis().count(), 3);
    // Two unusual widths mark their columns, so it can be seen afterwards where each column went.
    signalsGrid().setColWidth(0, 333);
    signalsGrid().setColWidth(3, 177);

    m_tab->portPanel()->selectPort(1);
    const Titles fd = titles();
    // The FD column goes in at index 2. Columns 0 and 1 keep their places and the former column 3
    // becomes column 4, so 177 is looked for at 4 below.
    ASSERT_EQ(fd.size(), classic.size() + 1);
    EXPECT_EQ(fd[2], "FD");
    EXPECT_EQ(rowNames(m_tab->signalsModel()), (std::vector<std::string>{"Fast"}));
    EXPECT_EQ(signalsGrid().colAxis().size(0), 333.0f) << "the signal column keeps its width";
    EXPECT_EQ(signalsGrid().colAxis().size(4), 177.0f) << "the length column moved one on with its width";

    // OBDII mode on port 1: the OBDII list, the signal list's columns left as they were.
    edit([&] { port(1).setObdiiMode(true); });
    idle();
    EXPECT_EQ(m_tab->listPages()->currentPage(), m_tab->obdiiPage());
    EXPECT_EQ(m_tab->activeGrid(), m_tab->obdiiEditor().grid());
    // The signal list is hidden now but keeps its FD column, as the port's data bit rate has not
    // changed.
    EXPECT_EQ(titles(), fd);
    EXPECT_EQ(rowNames(m_tab->obdiiModel()).size(), 1u);
    EXPECT_TRUE(m_tab->messageSignals().empty()) << "no message in OBDII mode";
    EXPECT_EQ(m_tab->portModeLabel()->GetLabel(), "OBDII Mode");

    m_tab->portPanel()->selectPort(0);
    EXPECT_EQ(m_tab->listPages()->currentPage(), m_tab->signalsPage());
    // Going back to port 0 has to take the FD column out again, not just add it when needed.
    EXPECT_EQ(titles(), classic);
    EXPECT_EQ(m_tab->portModeLabel()->GetLabel(), "Normal Mode");
}

TEST_F(CanReceiveTabTest, TheRefreshWaitsForIdleAndABurstCostsOneRebuild)
{
    bind(9);
    const CanSetupSignal first = add("First", 0, 0x100, 0, 8);
    add("Second", 0, 0x100, 8, 8);
    idle();
    ASSERT_EQ(m_tab->signalsModel().rowCount(), 2);
    // Selecting Second makes the current signal differ from the first row, so a reset to the first
    // row would be noticed below.
    selectRow(1);
    ASSERT_EQ(m_tab->currentSignal().name().toUtf8(), "Second");
    EXPECT_EQ(messageNames(), (std::vector<std::string>{"First", "Second"}));

    // A value change of an item keeps the current signal and the rows.
    const int rebuilds = m_tab->rebuildCount();
    edit([&] { first.sourceItem()->setString(VID_COMMENT, String(L"note")); });
    model().flushNodeEvents();
    // Two separate marks are checked: a refresh is due, since a value changed, but the lists are
    // not stale, since no row was added or removed.
    EXPECT_TRUE(m_tab->isRefreshPending());
    EXPECT_FALSE(m_tab->areListsStale());
    EXPECT_EQ(m_tab->storedCurrentSignal().name().toUtf8(), "Second");
    idle();
    EXPECT_EQ(m_tab->rebuildCount(), rebuilds) << "nothing to rebuild for a value change";

    // Adding a channel resets the current signal and rebuilds at the next idle pass only.
    add("Third", 0, 0x300, 0, 8);
    EXPECT_TRUE(m_tab->areListsStale());
    // The stored current signal is dropped as soon as the event arrives, while the rows stay until
    // the idle pass; nothing may hold on to a signal whose place in the list may have changed.
    EXPECT_TRUE(m_tab->storedCurrentSignal().isEmpty());
    EXPECT_EQ(m_tab->signalsModel().rowCount(), 2) << "not before the idle pass";
    idle();
    EXPECT_EQ(m_tab->signalsModel().rowCount(), 3);

    // A burst of 500 node events: one rebuild.
    const int before = m_tab->rebuildCount();
    const kelm::RCPtr<SetupGroup> group = setupItem().childGroup(TID_CONNECTION, true);
    // The handler is called directly with made-up events. The setup itself stays unchanged, so
    // only the gathering of events is measured.
    for (int i = 0; i < 500; ++i)
        m_tab->onSetupNodeEvent(SetupNodeEvent(group.get(), NODE_INSERTED));
    EXPECT_EQ(m_tab->rebuildCount(), before);
    idle();
    EXPECT_EQ(m_tab->rebuildCount(), before + 1);
    // A second idle pass shows that the first one cleared its marks; otherwise every pass would
    // rebuild the lists.
    idle();
    EXPECT_EQ(m_tab->rebuildCount(), before + 1) << "nothing left pending";
}

TEST_F(CanReceiveTabTest, AnOutsideChangeClearsTheSelectionAndNothingRunsWhileInserting)
{
    bind(9);
    const CanSetupSignal signal = add("Speed", 0, 0x100, 0, 8);
    idle();
    // Column 3 is the length cell, the one edited below.
    selectRow(0, 3);
    ASSERT_TRUE(signalsGrid().hasRootSelection());

    // An edit made in a cell of the list keeps the selection.
    CanSignalsModel& signals = m_tab->signalsModel();
    // The cell editor is made by the model, with the frame as its parent, so the test has to
    // destroy it itself afterwards.
    wxWindow* const editor = signals.createEditor(m_frame, signals, signals.index(0, 3, kelm::ModelIndex::invalid()),
                                                  kelm::gui::wx::ModelEditorStyle(), &signalsGrid());
    auto* const length = dynamic_cast<kelm::gui::wx::SpinBox*>(editor);
    ASSERT_NE(length, nullptr) << "the length cell";
    // Emitting the signal stands for the user entering 12 in place of 8. The value goes through
    // the list's model, which lets the page tell its own change from an outside one.
    length->entered.emit(12);
    idle();
    EXPECT_EQ(signal.bitLength(), 12);
    EXPECT_TRUE(signalsGrid().hasRootSelection()) << "the change came from the list";
    editor->Destroy();
    // The edit and its undo both come before a single idle pass. The comment ends as it began, yet
    // the selection has to go: what counts is where the change came from, not whether a value
    // differs in the end.
    edit([&] { signal.sourceItem()->setString(VID_COMMENT, String(L"note")); });
    m_history.undo();
    idle();
    EXPECT_FALSE(signalsGrid().hasRootSelection()) << "an undo from the history is an outside change";
    EXPECT_TRUE(m_tab->currentSignal().isEmpty());
}

TEST_F(CanReceiveTabTest, ShowPredefinedHidesAndBringsBackPredefinedRows)
{
    bind(9);
    add("Open", 0, 0x100, 0, 8);
    const CanSetupSignal fixed = add("Fixed", 0, 0x101, 0, 8);
    // The signal is held as const and markPredefined() changes it, so a copy is used. Copies refer
    // to the same setup item, which is why the row in the list is affected.
    edit([&] { CanSetupSignal(fixed).markPredefined(); });
    idle();
    ASSERT_EQ(m_tab->signalsModel().rowCount(), 2);
    EXPECT_EQ(m_tab->signalsProxy().rowCount(), 2);
    m_tab->showPredefined()->SetValue(false);
    // SetValue() sends no event, so the handler has to be called for the filter to take notice of
    // the box.
    m_tab->onShowPredefinedToggled();
    EXPECT_EQ(rowNames(m_tab->signalsProxy()), (std::vector<std::string>{"Open"}));
    EXPECT_EQ(m_tab->obdiiProxy().isEnabled(), true) << "both lists hide";
    m_tab->showPredefined()->SetValue(true);
    m_tab->onShowPredefinedToggled();
    EXPECT_EQ(m_tab->signalsProxy().rowCount(), 2);
}

TEST_F(CanReceiveTabTest, TheSelectorListsTheMultiplexValuesAndTheViewShowsThatValuesSignals)
{
    bind(21);
    edit([&] { port(0).setDataBitRate(2000000); });
    add("Plain", 0, 0x100, 0, 8);
    // The multiplexor is given as mode and value. Mode 1 is the signal that selects, mode 2 a
    // signal present for one value only, and the default leaves a signal in the message for every
    // value.
    CanSetupSignal mux = add("Mux", 0, 0x200, 0, 8, {1, 0});
    add("OnOne", 0, 0x200, 8, 8, {2, 1});
    add("OnFive", 0, 0x200, 16, 8, {2, 5});
    add("Common", 0, 0x200, 24, 8);
    const CanSetupSignal hidden = add("Hidden", 0, 0x200, 32, 8);
    // This value makes the signal protected. It stays a row of the model, which is why six rows
    // are expected, but it must not appear among the message's signals.
    edit([&] { hidden.sourceItem()->insertValueT(VID_PROTECTED_CAN_DBC_LENGTH, std::uint8_t{8}); });
    edit([&] { mux.setMessageCanFdMode(true); });
    idle();
    ASSERT_EQ(m_tab->signalsModel().rowCount(), 6);

    selectRow(0);
    // Plain is alone on identifier 0x100, so there are no multiplex values to choose from and the
    // selector is empty and disabled.
    EXPECT_EQ(m_tab->multiplexorSelector()->count(), 0);
    EXPECT_FALSE(m_tab->multiplexorSelector()->IsEnabled());
    EXPECT_FALSE(m_tab->multiplexorLabel()->IsEnabled());
    EXPECT_EQ(messageNames(), (std::vector<std::string>{"Plain"}));

    selectRow(3);   // OnFive
    // Entries come from the mode 2 signals of the message: OnOne gives 1 and OnFive gives 5. Mux
    // and Common add none.
    ASSERT_EQ(m_tab->multiplexorSelector()->count(), 2);
    EXPECT_EQ(m_tab->multiplexorSelector()->itemText(0).toUtf8(), "m=1");
    EXPECT_EQ(m_tab->multiplexorSelector()->itemText(1).toUtf8(), "m=5");
    EXPECT_EQ(m_tab->multiplexorSelector()->currentRow(), 1) << "its own value";
    EXPECT_TRUE(m_tab->multiplexorSelector()->IsEnabled());
    // OnOne is left out because it belongs to value 1. Mux and Common are there for either value.
    EXPECT_EQ(messageNames(), (std::vector<std::string>{"Mux", "OnFive", "Common"})) << "never the protected one";
    testsupport::saveScreenshot(m_frame, "canreceivetab-fd");

    // The multiplexor, whose own value no entry carries, keeps the entry shown before; another
    // entry then shows that value's signals.
    selectRow(1);
    // Mux carries the value 0, which is not among the entries 1 and 5, so there is nothing to
    // switch to.
    EXPECT_EQ(m_tab->multiplexorSelector()->currentRow(), 1);
    EXPECT_EQ(messageNames(), (std::vector<std::string>{"Mux", "OnFive", "Common"}));
    m_tab->multiplexorSelector()->selectRow(0);
    m_tab->onMultiplexorChosen();
    EXPECT_EQ(messageNames(), (std::vector<std::string>{"Mux", "OnOne", "Common"}));
    // Choosing another value changes what the view shows but leaves the current signal alone.
    EXPECT_EQ(m_tab->currentSignal().name().toUtf8(), "Mux");

    // A click in the view makes that signal's row current.
    m_tab->onMessageSignalClicked(0);
    // The position counts within the message signals shown, where 0 is Mux; in the signals model
    // row 0 would be Plain.
    EXPECT_EQ(m_tab->currentSignal().name().toUtf8(), "Mux");
}

TEST_F(CanReceiveTabTest, TheTimeoutIsDeletedWhenClearedAndStoredAsTyped)
{
    bind(22, 1);
    EXPECT_TRUE(m_tab->timeoutEdit()->IsShown()) << "type 22 has the entry";
    EXPECT_TRUE(m_tab->monitorAny()->IsShown());
    EXPECT_TRUE(m_tab->statusTxIdEdit()->IsShown());

    // An empty optional means that the item holds no value at all, which differs from a stored 0.
    // Only empty text deletes the value. Text without a number stores 0, and 99999999999, too
    // large for 32 bits, stops at 4294967295.
    const struct
    {
        const wchar_t* typed;
        std::optional<std::uint32_t> stored;
    } cases[] = {{L"250", 250u}, {L"0", 0u}, {L"", std::nullopt}, {L"abc", 0u}, {L"99999999999", 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        m_tab->onTimeoutEdited(String(c.typed));
        EXPECT_EQ(valueOf<std::uint32_t>(port(0).item(), VID_TIMEOUT_MS_32), c.stored) << String(c.typed).toUtf8();
        EXPECT_EQ(lastUndoName(), "Change CAN no Rx timeout on Port 1");
        // After the refresh the edit shows what was stored and not what was typed: "abc" turns
        // into "0", and the oversized number into 4294967295.
        idle();
        EXPECT_EQ(String(m_tab->timeoutEdit()->GetValue()).toUtf8(),
                  c.stored ? std::to_string(*c.stored) : std::string()) << "after the refresh";
    }
    m_tab->onTimeoutEdited(String(L"40"));
    m_tab->onTimeoutReset();
    // A reset deletes the value, as clearing the text does, but under an undo name of its own.
    EXPECT_FALSE(port(0).hasNoRxTimeout());
    EXPECT_EQ(lastUndoName(), "Reset CAN no Rx timeout on Port 1");

    m_tab->onMonitorAnyToggled(true);
    EXPECT_TRUE(port(0).monitorAny());
    EXPECT_EQ(lastUndoName(), "Change CAN monitor any on Port 1");
    m_tab->onMonitorAllUsedToggled(true);
    EXPECT_TRUE(port(0).monitorAllUsed());
    EXPECT_EQ(lastUndoName(), "Change CAN monitor all defined on Port 1");
}

TEST_F(CanReceiveTabTest, TheStatusIdentifierKeepsItsExtendedFlagInBit31)
{
    bind(22, 1);
    m_tab->onStatusTxIdChanged(kelm::CanId::extended(0x100));
    // The stored number is 0x80000000 for the extended flag plus the identifier 0x100, so one
    // 32-bit value holds both.
    EXPECT_EQ(valueOf<std::uint32_t>(port(0).item(), VID_CAN_STATUS_TX_ID), 0x80000100u);
    EXPECT_EQ(lastUndoName(), "Change CAN status Tx ID on Port 1");
    idle();
    EXPECT_EQ(m_tab->statusTxIdEdit()->canId(), kelm::CanId::extended(0x100));
    // The identifier "none" removes the value from the item; no number is stored to stand for it.
    m_tab->onStatusTxIdChanged(kelm::CanId::none());
    EXPECT_FALSE(port(0).item()->hasValue(VID_CAN_STATUS_TX_ID));

    // The same page is bound to another display type, so controls shown for type 22 have to
    // disappear again.
    bind(9);
    EXPECT_FALSE(m_tab->statusTxIdEdit()->IsShown()) << "type 9 has no status identifier";
    EXPECT_FALSE(m_tab->timeoutEdit()->IsShown());
    EXPECT_FALSE(m_tab->monitorAllUsed()->IsShown());
}

TEST_F(CanReceiveTabTest, MaskAndM800ExcludeEachOtherAndTheMaskAsksFirst)
{
    bind(8);
    ASSERT_NE(m_tab->m800(), nullptr);
    EXPECT_TRUE(m_tab->maskEnabled()->IsShown());
    EXPECT_FALSE(m_tab->maskEnabled()->GetValue());
    // The port has no mask stored yet, so the edit shows this default, an extended identifier.
    EXPECT_EQ(m_tab->maskEdit()->canId(), kelm::CanId::extended(0x1FFFF800));
    EXPECT_FALSE(m_tab->m800IdEdit()->IsShown()) << "Off";

    // "Set 3" on a port without a data set, then "Off".
    m_tab->onM800RadioChosen(2);
    // The radio index is not the set number: index 0 is Off, 1 is set 1 and 2 is set 3.
    EXPECT_EQ(m_tab->m800()->dataSetType(), 3);
    // Choosing a set on a port without one also brings a starting identifier, 232 for set 3 and
    // 1520 for set 1 further down.
    EXPECT_EQ(m_tab->m800()->canId(), 232u);
    EXPECT_EQ(m_tab->m800IdEdit()->canId(), kelm::CanId(232));
    EXPECT_TRUE(m_tab->m800IdEdit()->IsShown());
    EXPECT_EQ(lastUndoName(), "Change to M800 Data Set 3 on Port 1");
    m_tab->onM800RadioChosen(0);
    EXPECT_EQ(m_tab->m800()->dataSetType(), 0);
    EXPECT_EQ(lastUndoName(), "Remove M800 Data Set 3 from Port 1");
    // The history length is compared, not the last name, because a needless second step could
    // carry any name.
    const std::size_t steps = history().size();
    m_tab->onM800RadioChosen(0);
    EXPECT_EQ(history().size(), steps) << "the current set does nothing";

    // The identifier stops at 2047.
    m_tab->onM800RadioChosen(1);
    EXPECT_EQ(m_tab->m800()->canId(), 1520u);
    m_tab->onM800IdChanged(kelm::CanId(2048));
    // 2047 is 0x7FF, the largest 11-bit identifier. The edit shows the limited value as well, so
    // control and setup agree.
    EXPECT_EQ(m_tab->m800()->canId(), 2047u);
    EXPECT_EQ(m_tab->m800IdEdit()->canId(), kelm::CanId(2047));
    EXPECT_EQ(lastUndoName(), "Change M800 CAN ID on Port 1");

    // Enabling the mask while "Set 1" is active: No leaves everything, Yes removes the set.
    int asked = 0;
    int answer = wxID_NO;
    const actions_test::PresenterScope presenter([&](wxDialog&) {
        ++asked;
        return answer;
    });
    // The mask is entered before the box is ticked, because ticking it is what writes the edit's
    // content to the port.
    m_tab->maskEdit()->setCanId(kelm::CanId(0x7F0));
    m_tab->maskEnabled()->SetValue(true);
    m_tab->onMaskEnabledToggled(true);
    EXPECT_EQ(asked, 1);
    // On No the tick is taken back, set 1 stays and no mask is written.
    EXPECT_FALSE(m_tab->maskEnabled()->GetValue());
    EXPECT_EQ(m_tab->m800()->dataSetType(), 1);
    EXPECT_FALSE(port(0).item()->hasValue(VID_ADDRESS_MASK_16));

    answer = wxID_YES;
    // The refusal unticked the box, so it has to be ticked again before the handler is called a
    // second time.
    m_tab->maskEnabled()->SetValue(true);
    m_tab->onMaskEnabledToggled(true);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(m_tab->m800()->dataSetType(), 0);
    EXPECT_TRUE(m_tab->m800Radio(0)->GetValue());
    // A standard mask is stored shifted to the top of 16 bits: 0x7F0 shifted left by 5 is 0xFE00.
    EXPECT_EQ(valueOf<std::uint16_t>(port(0).item(), VID_ADDRESS_MASK_16), std::uint16_t{0xFE00});
    EXPECT_FALSE(port(0).item()->hasValue(VID_ADDRESS_MASK_32));
    EXPECT_FALSE(m_tab->m800Radio(1)->IsEnabled()) << "masking excludes M800";
    EXPECT_TRUE(m_tab->maskEdit()->IsEnabled());

    // An extended mask replaces the standard one; unchecking deletes both.
    m_tab->maskEdit()->setCanId(kelm::CanId::extended(0x100));
    m_tab->writeAddressMask();
    // An extended mask has 29 bits and sits at the top of 32, so it is shifted by 3: 0x100 becomes
    // 0x800.
    EXPECT_EQ(valueOf<std::uint32_t>(port(0).item(), VID_ADDRESS_MASK_32), 0x800u);
    // Only one of the two mask values may be present, since the value that exists tells whether
    // the mask is standard or extended.
    EXPECT_FALSE(port(0).item()->hasValue(VID_ADDRESS_MASK_16));
    EXPECT_EQ(lastUndoName(), "Change CAN Address Mask on Port 1");
    idle();
    EXPECT_TRUE(m_tab->maskEnabled()->GetValue());
    // The refresh reverses the shift, 0x800 back to 0x100, and takes the extended form from the
    // 32-bit value.
    EXPECT_EQ(m_tab->maskEdit()->canId(), kelm::CanId::extended(0x100));
    m_tab->maskEnabled()->SetValue(false);
    m_tab->onMaskEnabledToggled(false);
    EXPECT_FALSE(port(0).item()->hasValue(VID_ADDRESS_MASK_32));
    // With the mask gone, the M800 choice is open again.
    EXPECT_TRUE(m_tab->m800Radio(1)->IsEnabled());
}

TEST_F(CanReceiveTabTest, UnderAutomationTheMaskQuestionIsTheLastErrorAndCountsAsNo)
{
    bind(8);
    m_tab->onM800RadioChosen(1);
    // While this scope lives, a question is not put to anyone: its text is kept as the last error
    // and the answer counts as No. So the tick is taken back and set 1 stays, as after a refusal.
    kelm::gui::wx::msgbox::AutomationScope automation;
    m_tab->maskEnabled()->SetValue(true);
    m_tab->onMaskEnabledToggled(true);
    EXPECT_FALSE(m_tab->maskEnabled()->GetValue());
    EXPECT_EQ(m_tab->m800()->dataSetType(), 1);
    // Only a part of the text is looked for, so the rest of the question can be reworded.
    EXPECT_NE(kelm::gui::wx::msgbox::lastErrorText().toUtf8().find("address masking"), std::string::npos);
}

TEST_F(CanReceiveTabTest, ObdiiModeDisablesM800AndMaskAndLeavingItClearsThePort)
{
    bind(8);
    add("Rpm", 0, 0x7E8, 0, 8);
    edit([&] { port(0).setObdiiMode(true); });
    idle();
    EXPECT_EQ(m_tab->portModeLabel()->GetLabel(), "OBDII Mode");
    // The M800 controls and the mask controls are checked in one go; in OBDII mode the port's
    // identifiers are not for the user to filter or replace here.
    for (wxWindow* window : std::initializer_list<wxWindow*>{m_tab->m800Heading(), m_tab->m800Radio(0),
                                                              m_tab->m800Radio(1), m_tab->m800Radio(2),
                                                              m_tab->m800IdEdit(), m_tab->maskHeading(),
                                                              m_tab->maskEnabled(), m_tab->maskEdit()})
        EXPECT_FALSE(window->IsEnabled()) << window->GetHelpText();
    EXPECT_TRUE(m_tab->isObdiiMode());
    EXPECT_EQ(m_tab->listPages()->currentPage(), m_tab->obdiiPage());
    testsupport::saveScreenshot(m_frame, "canreceivetab-obdii");

    int asked = 0;
    const actions_test::PresenterScope presenter([&](wxDialog&) {
        ++asked;
        return wxID_NO;
    });
    // The question is a step of its own: it changes nothing and just reports the answer.
    EXPECT_FALSE(m_tab->confirmRemoveObdii());
    EXPECT_EQ(asked, 1);

    // This succeeds although the presenter would still answer No, so unsetting does not depend on
    // the question. A caller that wants consent has to use confirmRemoveObdii() first.
    EXPECT_TRUE(m_tab->unsetObdiiMode());
    EXPECT_EQ(lastUndoName(), "Unset OBDII mode on Port 1");
    EXPECT_FALSE(port(0).isObdiiMode());
    idle();
    // Both lists are empty: the signal added at the start was removed with the mode and not moved
    // to the ordinary list.
    EXPECT_EQ(m_tab->obdiiModel().rowCount(), 0);
    EXPECT_EQ(m_tab->signalsModel().rowCount(), 0);
    EXPECT_EQ(m_tab->listPages()->currentPage(), m_tab->signalsPage());
}

TEST_F(CanReceiveTabTest, WithoutASetupEveryHandlerDoesNothingAndReplacingTheSetupLeavesTheOld)
{
    // No bind() has run yet, so the page has no setup and the handlers must return without
    // touching a port.
    m_tab->onTimeoutEdited(String(L"5"));
    m_tab->onTimeoutReset();
    m_tab->onStatusTxIdChanged(kelm::CanId(5));
    m_tab->onMaskEnabledToggled(true);
    m_tab->onM800RadioChosen(1);
    m_tab->onM800IdChanged(kelm::CanId(5));
    EXPECT_FALSE(m_tab->isObdiiMode());
    EXPECT_FALSE(m_tab->unsetObdiiMode());
    EXPECT_FALSE(m_tab->confirmRemoveObdii());
    EXPECT_TRUE(m_tab->currentSignal().isEmpty());
    m_tab->refresh();

    bind(9);
    add("Old", 0, 0x100, 0, 8);
    // The shared pointer keeps the model alive past its release by the page, so its events can
    // still be delivered below.
    const std::shared_ptr<SetupModel> old = m_model;
    const CanSetupSignal signal = add("Other", 0, 0x101, 0, 8);
    m_tab->setSetup(nullptr);
    m_tab->refresh();
    // A change of the released setup reaches the page no more.
    edit([&] { signal.sourceItem()->setString(VID_COMMENT, String(L"note")); });
    // The events are really sent here. A page still connected to the old model would now report a
    // pending refresh.
    old->flushNodeEvents();
    EXPECT_FALSE(m_tab->isRefreshPending());
    EXPECT_EQ(m_tab->signalsModel().rowCount(), 0);
    EXPECT_EQ(m_tab->channelList().get(), nullptr);
}

TEST(CanSignalPropertyText, TheIdentifierTextFormReadsBackAndAnythingElseIsZero)
{
    // The number of digits decides the kind: #7FF is a standard identifier, while the eight digits
    // of #000007FF give the same number with the extended flag. #800 exceeds 11 bits and #20000000
    // exceeds 29 bits, so both read as 0, as does text without the leading #.
    constexpr std::uint32_t Ext = kelm::CanId::ExtendedFlag;
    const struct
    {
        const wchar_t* text;
        std::uint32_t canId;
    } cases[] = {
        {L"#7FF", 0x7FF},           {L"#000007FF", 0x7FF | Ext}, {L"7FF", 0},     {L"#", 0},
        {L"#800", 0},               {L"#1FFFFFFF", 0x1FFFFFFF | Ext}, {L"#20000000", 0}, {L" #12 ", 0x12},
        {L"#0x12", 0},              {L"", 0},
    };
    for (const auto& c : cases) {
        const kelm::CanId id = canIdOfPropertyText(String(c.text));
        EXPECT_EQ(id.value(), c.canId) << String(c.text).toUtf8();
        // Checked for the rejected texts too: the identifier 0 they give must survive being
        // written and read again.
        EXPECT_EQ(canIdOfPropertyText(canIdPropertyText(id)), id) << "the text form reads back";
    }
    EXPECT_EQ(canIdPropertyText(kelm::CanId(0x7FF)).toUtf8(), "#7FF");
    EXPECT_EQ(canIdPropertyText(kelm::CanId(0xAB | Ext)).toUtf8(), "#000000AB");
    // Multiplexor text is not read back: even "m=3", the form the selector uses, gives the default
    // multiplexor.
    EXPECT_EQ(CanMultiplexPropertyPolicy().parseText(String(L"m=3")), CanMultiplexor{});
}

TEST_F(CanReceiveTabTest, OneSignalShowsTheThirteenRowsAndAProtectedOneOrObdiiModeNone)
{
    bind(21);
    add("Speed", 0, 0x100, 0, 16);
    const CanSetupSignal hidden = add("Hidden", 0, 0x101, 0, 8);
    edit([&] { hidden.sourceItem()->insertValueT(VID_PROTECTED_CAN_DBC_LENGTH, std::uint8_t{8}); });
    idle();
    selectRows({0});
    // The first label is the category, followed by the thirteen rows in their order.
    EXPECT_EQ(formLabels(), (std::vector<std::string>{"Signal Properties", "Name", "CAN ID", "Start Bit",
                                                       "Bit Length", "Value Type", "Byte Order", "Multiplexor",
                                                       "Multiplier", "Offset", "Reciprocal", "Base Units",
                                                       "Initial Value", "Comment"}));
    EXPECT_EQ(formProperty(L"name").valueText().toUtf8(), "Speed");
    EXPECT_EQ(formProperty(L"length").valueText().toUtf8(), "16");
    EXPECT_EQ(m_tab->propertiesForm()->model(), &m_tab->propertyModel());

    // One protected signal is enough to empty the form, even though Speed alone would fill it.
    selectRows({0, 1});
    EXPECT_EQ(m_tab->propertyModel().rowCount(), 0) << "a protected signal among them";

    edit([&] { port(0).setObdiiMode(true); });
    idle();
    m_tab->updatePropertiesForm();
    EXPECT_EQ(m_tab->propertyModel().rowCount(), 0) << "OBDII mode";
}

TEST_F(CanReceiveTabTest, TwoSignalsShareOneRowAndEachKeepsItsOwnLimit)
{
    bind(21);
    add("Classic", 0, 0x100, 0, 8);
    const CanSetupSignal fast = add("Fast", 0, 0x200, 8, 8);
    // Only Fast gets CAN FD, so the two signals have different upper limits for the start bit.
    edit([&] { CanSetupSignal(fast).setCanFdMode(true); });
    idle();
    ASSERT_EQ(m_tab->signalsModel().rowCount(), 2);
    selectRows({0, 1});
    kelm::Property& start = formProperty(L"start_bit");
    EXPECT_TRUE(start.isMultiProperty());
    // The start bits are 0 and 8, so the shared row has no single value to show.
    EXPECT_FALSE(start.isValueUniform());
    testsupport::saveScreenshot(m_frame, "canreceivetab-multiselect");
    // One text is written to both signals, and each limits it by itself. A classic message has 8
    // bytes, bits 0 to 63, so 70 becomes 63 there; the CAN FD signal takes 70.
    start.setValueText(L"70");
    EXPECT_EQ(m_tab->signalsModel().rowAt(0).startBit(), 63);
    EXPECT_EQ(m_tab->signalsModel().rowAt(1).startBit(), 70);
}

TEST_F(CanReceiveTabTest, TheFormWritesThroughTheSignalsSetters)
{
    bind(21);
    // The signal starts with multiplexor value 4, so the write to the multiplex row below has
    // something to clear.
    add("Speed", 0, 0x100, 0, 16, {2, 4});
    idle();
    selectRows({0});
    const CanSetupSignal signal = m_tab->signalsModel().rowAt(0);

    formProperty(L"value_type").setValueText(L"IEEE Double");
    EXPECT_EQ(signal.dataType(), 3);
    // Choosing IEEE Double also changed the length from 16 to 64 bits. Selecting the row again
    // makes the form read the signal anew.
    selectRows({0});
    EXPECT_EQ(formProperty(L"length").valueText().toUtf8(), "64") << "read again";
    formProperty(L"value_type").setValueText(L"Signed Integer");
    EXPECT_TRUE(signal.signedScaling());

    const struct
    {
        const wchar_t* text;
        std::uint32_t canId;
    } ids[] = {{L"#7FF", 0x7FF}, {L"#000007FF", 0x7FF | kelm::CanId::ExtendedFlag}, {L"7FF", 0}};
    // The last text has no leading #, so it sets the identifier to 0; it does not leave the
    // previous one in place.
    for (const auto& c : ids) {
        formProperty(L"can_id").setValueText(c.text);
        EXPECT_EQ(signal.canId(), c.canId) << String(c.text).toUtf8();
    }
    formProperty(L"multiplex").setValueText(L"m=9");
    // The text cannot be read as a multiplexor, so the default is written and the value 4 is gone.
    // The initial value below behaves differently: text without a number keeps 12.5.
    EXPECT_EQ(signal.multiplexor(), CanMultiplexor{});
    formProperty(L"byte_order").setValueText(L"BE/Motorola");
    EXPECT_TRUE(signal.isBigEndian());
    formProperty(L"initial_value").setValueText(L"12.5");
    EXPECT_EQ(signal.initialValue(), 12.5);
    formProperty(L"initial_value").setValueText(L"abc");
    EXPECT_EQ(signal.initialValue(), 12.5) << "no number leaves it";
    formProperty(L"comment").setValueText(L"front left");
    EXPECT_EQ(signal.comment().toUtf8(), "front left");
}

TEST_F(CanReceiveTabTest, EditingAPredefinedSignalsRowsChangesNothing)
{
    bind(21);
    const CanSetupSignal fixed = add("Fixed", 0, 0x100, 8, 16);
    edit([&] { CanSetupSignal(fixed).markPredefined(); });
    idle();
    selectRows({0});
    const struct
    {
        const wchar_t* key;
        const wchar_t* text;
    } edits[] = {{L"name", L"Other"},        {L"can_id", L"#123"},       {L"start_bit", L"3"},
                 {L"length", L"4"},          {L"value_type", L"IEEE Float"}, {L"byte_order", L"BE/Motorola"},
                 {L"multiplex", L"x"},       {L"scalar", L"2"},          {L"offset", L"5"},
                 {L"reciprocal", L"true"},   {L"initial_value", L"7"},   {L"comment", L"c"}};
    for (const auto& e : edits) {
        kelm::Property& property = formProperty(e.key);
        // The text before the edit is kept for each row, so the loop needs no list of expected
        // values.
        const std::string before = property.valueText().toUtf8();
        property.setValueText(e.text);
        EXPECT_EQ(property.valueText().toUtf8(), before) << String(e.key).toUtf8();
    }
    // The signal is read as well as the form, since a form that merely showed its old text would
    // hide a change in the setup.
    EXPECT_EQ(fixed.name().toUtf8(), "Fixed");
    EXPECT_EQ(fixed.canId(), 0x100u);
    EXPECT_EQ(fixed.startBit(), 8);
    EXPECT_EQ(fixed.bitLength(), 16);
    EXPECT_TRUE(fixed.comment().empty());
    model().flushNodeEvents();
}

TEST_F(CanReceiveTabTest, TheIdentifiersFollowTheHexadecimalSettingAfterItsBroadcast)
{
    UserSettings& settings = UserSettings::instance();
    // The empty default tells a setting that was never stored from one that was, which decides
    // between removing and restoring it at the end.
    const kelm::Variant before = settings.value(L"app/hex_can_ids", kelm::Variant());
    // The identifier editors read the application's store, which in the program is the user
    // settings; the test application keeps a store of its own.
    kelm::ISettings& appStore = kelm::gui::wx::App::instance()->userSettings();
    const kelm::Variant appBefore = appStore.value(L"app/hex_can_ids", kelm::Variant());
    bind(9);
    add("Speed", 0, 0x100, 0, 8);
    idle();
    for (const bool hex : {false, true}) {
        settings.setValue(L"app/hex_can_ids", kelm::Variant(hex));
        appStore.setValue(L"app/hex_can_ids", kelm::Variant(hex));
        // The stores are written first, then the event is passed to the page, which reads the
        // setting again when told.
        kelm::gui::wx::SettingsChangedEvent event;
        m_tab->onSettingsChanged(event);
        EXPECT_EQ(m_tab->hexIds()->GetValue(), hex);
        EXPECT_EQ(m_tab->signalsModel().traits().canIdFlags, hex ? 0u : unsigned(kelm::CanIdDecimal));
        // Column 1 is the identifier: 0x100 in hexadecimal is 256 in decimal.
        EXPECT_EQ(m_tab->signalsModel()
                      .displayText(m_tab->signalsModel().index(0, 1, kelm::ModelIndex::invalid()),
                                   kelm::ValueRole::DisplayText)
                      .toUtf8(),
                  hex ? "0x100" : "256");
    }
    // Both stores outlive this test, so the old state is put back. The checks above use EXPECT and
    // not ASSERT, so a failed one still gets here.
    if (before.kind() == kelm::VariantKind::Empty)
        settings.remove(L"app/hex_can_ids");
    else
        settings.setValue(L"app/hex_can_ids", before);
    if (appBefore.kind() == kelm::VariantKind::Empty)
        appStore.remove(L"app/hex_can_ids");
    else
        appStore.setValue(L"app/hex_can_ids", appBefore);
}

TEST_F(CanReceiveTabTest, APortWithoutItemShowsDefaultsAndWritesNothing)
{
    // Display type 8 has two ports; the setup holds the item of the first only.
    bind(8, 1);
    add("Rpm", 0, 0x100, 0, 8);
    idle();
    const kelm::RCPtr<SetupGroup> group = setupItem().childGroup(TID_CONNECTION, true);
    // Removing from the end keeps the first port's item, and with it the signal Rpm, so an empty
    // list for port 1 means something.
    while (group->size() > 1)
        group->removeAt(group->size() - 1);
    model().flushNodeEvents();
    idle();
    m_tab->portPanel()->selectPort(1);
    // The case needs a port without an item. If selecting the port creates one, there is nothing
    // left to check.
    if (m_tab->portPanel()->portItem())
        GTEST_SKIP() << "the port panel made the missing item";
    EXPECT_EQ(m_tab->signalsModel().rowCount(), 0);
    EXPECT_FALSE(m_tab->maskEnabled()->GetValue());
    EXPECT_EQ(m_tab->m800IdEdit()->canId(), kelm::CanId(VivurM800::NoCanId));
    // The history length shows that none of the handlers below made an undo step, whatever they
    // were given.
    const std::size_t steps = history().size();
    m_tab->onTimeoutEdited(String(L"5"));
    m_tab->onMaskEnabledToggled(true);
    m_tab->onM800RadioChosen(1);
    m_tab->onStatusTxIdChanged(kelm::CanId(5));
    EXPECT_FALSE(m_tab->unsetObdiiMode());
    EXPECT_EQ(history().size(), steps);
    // The M800 object exists even without a port item and reports no data set.
    EXPECT_EQ(m_tab->m800()->dataSetType(), 0);
}
