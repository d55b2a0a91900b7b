// The port panel bound to setups of one and two ports, with and without CAN FD: what it shows,
// the port kinds, the three handlers with their undo steps and the OBDII question, and the
// refresh at the next idle pass after an undo. Screenshot "canportpanel-fd".
#include "ports/can_portpanel.h"

#include "can/test_canfixture.h"
#include "support/actions_testresources.h"

#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/edits/kelm_gui_wx_databoundcombobox.h"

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

// Calls the port panel's handlers directly and compares its controls with the port values held in
// the setup. Each test starts with bind(), which chooses a display type, then changes the setup
// through edit() or through a handler and reads the result back with port(). A handler writes to
// the setup at once, but a change made behind the panel reaches the controls only through idle().
// The undo history comes from the base fixture and is cleared by bind(), so undo positions count
// from the binding on.
class CanPortPanelTest : public CanSetupTest
{
protected:
    CanPortPanelTest()
    {
        actions_test::loadShippedHelp();
        actions_test::loadShippedIcons();
        m_frame = new wxFrame(nullptr, wxID_ANY, "port panel");
        m_panel = new CanPortPanel(m_frame);
        testsupport::showAloneInFrame(*m_frame, *m_panel, wxSize(640, 110), false);
        m_panel->portChanged.connect([this](int port) { m_changes.push_back(port); });
    }

    ~CanPortPanelTest() override
    {
        // The panel lets go of the model while it still exists: the base fixture's members are
        // destroyed only after this body has run.
        m_panel->setSetup(nullptr);
        m_frame->Destroy();
        // wxWidgets puts off the deletion of a top-level window after Destroy(), so the pending
        // work is run here and not left to the next test.
        testsupport::runPendingEvents();
    }

    // A display type with its port items, bound to the panel.
    void bind(std::uint16_t displayType, int ports = 2)
    {
        useDisplay(displayType);
        const kelm::RCPtr<SetupGroup> group = setupItem().childGroup(TID_CONNECTION, true);
        // The group is only topped up; port items already there stay, even if they are more than
        // asked for.
        while (static_cast<int>(group->size()) < ports)
            group->insertAt(group->size());
        // Bit rate code 4 is the starting value the tests count on: the selector reads 4 after
        // binding, and an undone choice falls back to it.
        for (int n = 0; n < ports; ++n)
            setupItem().childAt(TID_CONNECTION, n)->insertValueT(VID_CONNECTION, std::uint8_t{4});
        // Events and undo steps of the preparation are used up before the panel gets the model, so
        // undo position 1 is the first step of the test itself.
        model().flushNodeEvents();
        m_history.clearUndo();
        m_panel->setSetup(m_model);
    }

    CanPortSettings port(int n) { return canPortSettings(model(), n); }

    // The idle pass that brings setup changes into the controls.
    void idle()
    {
        // The events have to be delivered first, since they mark the panel stale; the update
        // handler then acts on that mark.
        model().flushNodeEvents();
        wxUpdateUIEvent event(m_panel->GetId());
        m_panel->onUpdateUI(event);
    }

    // Selecting the value also writes it to the port. A failed ASSERT leaves only this helper, so
    // the calling test would go on.
    void chooseBitRate(std::uint32_t code) { ASSERT_TRUE(m_panel->bitRateSelector()->selectValue(code)); }

    wxFrame* m_frame = nullptr;
    CanPortPanel* m_panel = nullptr;
    std::vector<int> m_changes;
};

} // namespace

TEST_F(CanPortPanelTest, WhatTheDisplayHasDecidesWhatIsShown)
{
    const struct
    {
        std::uint16_t displayType;
        bool selector, termination, dataRow;
    } cases[] = {
        {12, false, true, false},   // one port, classic
        {9, true, true, false},     // two ports, classic
        {22, false, false, true},   // one port, CAN FD, no termination
        {21, true, true, true},     // two ports, CAN FD
    };
    for (const auto& c : cases) {
        // Two port items are made even for the one-port types 12 and 22, so the selector has to
        // follow the display type and not the number of items.
        bind(c.displayType, 2);
        SCOPED_TRACE(c.displayType);
        EXPECT_EQ(m_panel->portLabel()->IsShown(), c.selector);
        EXPECT_EQ(m_panel->portSelector()->IsShown(), c.selector);
        EXPECT_EQ(m_panel->terminationResistor()->IsShown(), c.termination);
        EXPECT_EQ(m_panel->dataBitRateLabel()->IsShown(), c.dataRow);
        EXPECT_EQ(m_panel->dataBitRateSelector()->IsShown(), c.dataRow);
        EXPECT_EQ(m_panel->currentPort(), 0);
        EXPECT_EQ(m_panel->portName().toUtf8(), "Port 1");
        EXPECT_EQ(m_panel->portItem(), canPortItem(model(), 0));
        EXPECT_EQ(m_panel->bitRateSelector()->currentValue(), 4u);
        // No data bit rate has been set, so a display with CAN FD still reports a classic port.
        EXPECT_EQ(m_panel->portKind(), CanPortPanel::ClassicPort);
    }
    EXPECT_EQ(m_panel->portSelector()->count(), 2);
}

TEST_F(CanPortPanelTest, ChoosingAPortBindsItAndTellsThePages)
{
    bind(9);
    // Whatever was recorded during binding is dropped, so only the two calls below count.
    m_changes.clear();
    m_panel->selectPort(1);
    EXPECT_EQ(m_changes, (std::vector<int>{1}));
    EXPECT_EQ(m_panel->portName().toUtf8(), "Port 2");
    EXPECT_EQ(m_panel->portItem(), canPortItem(model(), 1));
    // Ports count from 0, so 2 is the first number outside a two-port display; it must neither
    // move the selection nor emit a signal.
    m_panel->selectPort(2);
    EXPECT_EQ(m_changes, (std::vector<int>{1})) << "out of range";
    EXPECT_EQ(m_panel->currentPort(), 1);
}

TEST_F(CanPortPanelTest, TheWarningShowsForADataPhaseSlowerThanTheNominalOne)
{
    bind(21);
    chooseBitRate(4);   // 500 kbit/s
    const struct
    {
        std::uint32_t dataRate;
        bool warning;
    } cases[] = {{250000, true}, {0, false}, {1000000, false}, {499999, true}, {500000, false}};
    // The comparison is strict: 499999 is below the nominal 500000 and warns, 500000 does not. A
    // rate of 0 means CAN FD is off, so it gives no warning although it is the smallest number.
    for (const auto& c : cases) {
        edit([&] { port(0).setDataBitRate(c.dataRate); });
        idle();
        EXPECT_EQ(m_panel->dataBitRateWarning()->IsShown(), c.warning) << c.dataRate;
        EXPECT_EQ(m_panel->dataBitRate(), c.dataRate);
        EXPECT_EQ(m_panel->portKind(), c.dataRate != 0 ? CanPortPanel::CanFdPort : CanPortPanel::ClassicPort);
    }
    // A rate no entry has shows as its number.
    EXPECT_EQ(String(m_panel->dataBitRateSelector()->GetValue()).toUtf8(), "500 kbit/s") << "an entry's text";
    edit([&] { port(0).setDataBitRate(1234567); });
    idle();
    EXPECT_EQ(String(m_panel->dataBitRateSelector()->GetValue()).toUtf8(), "1234567");

    edit([&] { port(0).setDataBitRate(250000); });
    idle();
    ASSERT_TRUE(m_panel->dataBitRateWarning()->IsShown());
    m_frame->Layout();
    testsupport::saveScreenshot(m_frame, "canportpanel-fd");

    // Without CAN FD it never shows, and the data bit rate reads 0.
    bind(9);
    // The rate is stored although type 9 has no CAN FD, so the panel has to disregard a value that
    // is really there.
    edit([&] { port(0).setDataBitRate(250000); });
    idle();
    EXPECT_FALSE(m_panel->dataBitRateWarning()->IsShown());
    EXPECT_EQ(m_panel->dataBitRate(), 0u);
    EXPECT_EQ(m_panel->portKind(), CanPortPanel::ClassicPort);
}

TEST_F(CanPortPanelTest, TypedAndChosenDataBitRatesAreWrittenInOneStepEach)
{
    bind(21);
    const struct
    {
        const wchar_t* text;
        std::uint32_t stored;
    } cases[] = {{L"2 Mbit/s", 2000000}, {L"1.5 Mbit/s", 1500000}, {L"2 mbit/s", 2000000},
                 {L"2000000", 2000000},  {L"nan", 0},               {L"2000 kbit/s", 2000000},
                 {L"-5 kbit/s", static_cast<std::uint32_t>(-5000)}, {L"1e400 Mbit/s", 0}};
    for (const auto& c : cases) {
        m_panel->dataBitRateSelector()->SetValue(c.text);
        m_panel->onDataBitRateTyped(String(c.text));
        EXPECT_EQ(port(0).dataBitRate(), c.stored) << String(c.text).toUtf8();
    }
    // An entry chosen writes its value; an unchanged rate writes nothing.
    m_history.clearUndo();
    // The last typed text left 0 in the port, so this choice is a real change and makes exactly
    // one undo step.
    m_panel->onDataBitRateSelected(1);   // 4 Mbit/s
    EXPECT_EQ(port(0).dataBitRate(), 4000000u);
    EXPECT_EQ(m_history.undoPosition(), 1u);
    m_panel->onDataBitRateSelected(1);
    EXPECT_EQ(m_history.undoPosition(), 1u) << "equal: skipped";
    EXPECT_EQ(m_panel->portKind(), CanPortPanel::CanFdPort);

    // The port still holds 4 Mbit/s here, so OBDII mode takes precedence over CAN FD in the port
    // kind.
    edit([&] { port(0).setObdiiMode(true); });
    EXPECT_EQ(m_panel->portKind(), CanPortPanel::ObdiiPort);
}

TEST_F(CanPortPanelTest, TerminationOnAnObdiiPortAsksFirst)
{
    bind(9);
    edit([&] { port(0).setObdiiMode(true); });
    idle();
    int asked = 0;
    int answer = wxID_NO;
    // The answer is captured by reference, so assigning to it later changes the reply to the next
    // question.
    const actions_test::PresenterScope presenter([&](wxDialog&) {
        ++asked;
        return answer;
    });
    // SetValue() sends no event in wxWidgets, so the handler is called by hand after it, with the
    // box already ticked as after a click.
    m_panel->terminationResistor()->SetValue(true);
    m_panel->onTerminationToggled(true);
    EXPECT_EQ(asked, 1);
    // On No the handler has to take the tick back, or the box would differ from the port.
    EXPECT_FALSE(m_panel->terminationResistor()->GetValue());
    EXPECT_FALSE(port(0).item()->hasValue(VID_CAN_LOAD_ENABLED)) << "unchanged";

    answer = wxID_YES;
    const std::uint32_t before = m_history.undoPosition();
    m_panel->terminationResistor()->SetValue(true);
    m_panel->onTerminationToggled(true);
    EXPECT_TRUE(port(0).terminationResistor());
    EXPECT_EQ(m_history.undoPosition(), before + 1);

    // Switching it off asks nothing.
    m_panel->onTerminationToggled(false);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(port(0).terminationResistor());
}

TEST_F(CanPortPanelTest, AnUndoneBitRateShowsAtTheNextIdlePass)
{
    bind(9);
    chooseBitRate(6);
    EXPECT_EQ(port(0).bitRateCode(), 6);
    EXPECT_EQ(m_history.undoPosition(), 1u);
    // Choosing the same rate again writes it again, which leaves the port as it is.
    m_panel->onBitRateSelected();
    EXPECT_EQ(port(0).bitRateCode(), 6);

    // Undoing until nothing is left keeps the test independent of how many steps the two writes
    // made.
    while (m_history.canUndo())
        m_history.undo();
    EXPECT_EQ(port(0).bitRateCode(), 4);
    EXPECT_EQ(m_panel->bitRateSelector()->currentValue(), 6u) << "not before the idle pass";
    // Delivering the events only marks the panel stale; the controls are read again in the update
    // handler.
    model().flushNodeEvents();
    EXPECT_TRUE(m_panel->isStale());
    idle();
    EXPECT_FALSE(m_panel->isStale());
    EXPECT_EQ(m_panel->bitRateSelector()->currentValue(), 4u);
    EXPECT_EQ(port(0).bitRateCode(), 4) << "the refresh writes nothing";
}
