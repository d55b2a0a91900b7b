// Binding the session's buses to adapters as the tab's menu and automation do: without a
// session, by an adapter's memento or name, an empty identifier, the bus's bit rate from the
// setup with the message for a rate the table lacks, and the inboxes a trace writes into.
#include "session/simulator_canbinder.h"
#include "session/simulator_simulator.h"

#include "can/simulator_canportproxy.h"
#include "can/simulator_canportselection.h"

#include "support/test_simsupport.h"

#include "can/setup_canportsettings.h"
#include "canports/automation_canportid.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "can/display_canportudp.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_setupundoscope.h"

#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

namespace msgbox = kelm::gui::wx::msgbox;
using simtest::FakeCanPort;
using simtest::portFrame;

// Drives one SimCanBinder against a Simulator and checks a binding in three places: the session's
// live bus, the list behind simCanBindings(), and the open calls a FakeCanPort recorded. That list
// outlives a session, so the fixture empties it before and after each test, or one test's binding
// would start the next test's session bound. Bit rates come from the setup, so setSpeedCode has to
// run before the bind that reads them. Failures surface in two ways: bindCanPort and
// bindCanPortByIdentifier throw, while the menu path leaves the last error text.
class SimCanBinderTest : public simtest::SimSetupTest
{
protected:
    SimCanBinderTest() { clearBindings(); }
    ~SimCanBinderTest() override
    {
        // Members are destroyed in reverse order, so the session would go before the binder that
        // was given its raw pointer. Detaching first keeps the binder from holding the address of
        // a destroyed session.
        binder.setSession(nullptr);
        session.reset();
        clearBindings();
    }

    static void clearBindings()
    {
        // Each entry is emptied in place, which drops its port and options but keeps the number of
        // entries, as the tests index the list by bus.
        for (SimCanBinding& binding : simCanBindings())
            binding = {};
    }

    Simulator& startSession()
    {
        session = std::make_unique<Simulator>(setupPointer());
        binder.setSession(session.get());
        return *session;
    }

    void setSpeedCode(int port, std::uint8_t code)
    {
        // The scope stays open until the function returns, so the insert happens inside it. Called
        // again for the same port, the newest code counts; the speed code table below relies on
        // that.
        const kelm::SetupUndoScope scope(setup(), kelm::String(L"Speed"));
        canPortItem(setup(), port)->insertValueT(VID_CONNECTION, code);
    }

    SimCanBinder binder;
    std::unique_ptr<Simulator> session;
    // Message boxes become the last error text, as under automation.
    msgbox::AutomationScope quiet;
};

TEST_F(SimCanBinderTest, WithoutASessionNothingBinds)
{
    auto port = kelm::makePort<FakeCanPort>();
    try {
        binder.bindCanPort(0, port, {});
        ADD_FAILURE() << "bound without a session";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), kelm::String(L"Simulator is not running - start it first"));
    }
    // The menu path meets the same refusal but turns it into error text instead of an exception.
    binder.bindCanBusFromMenu(0, nullptr);
    EXPECT_EQ(msgbox::lastErrorText(), kelm::String(L"Simulator is not running - start it first"));
    // An empty identifier asks for an unbind, and without a session there is nothing to undo, so
    // this passes where a real bind would throw.
    EXPECT_NO_THROW(binder.bindCanPortByIdentifier(1, kelm::String(), {}));
    EXPECT_TRUE(port->opened.empty());
}

TEST_F(SimCanBinderTest, APortOpensAtTheBusBitRateAndStaysBoundForTheNextSession)
{
    // Code 6 stands for 250000, which differs from the 1 Mbit/s fallback, so the rates checked
    // below can only come from the setup.
    setSpeedCode(1, 6);
    startSession();
    auto port = kelm::makePort<FakeCanPort>();
    binder.bindCanPort(1, port, {false, true});
    ASSERT_EQ(port->opened.size(), 1u);
    EXPECT_EQ(port->opened[0].nominalBitRate, 250000u);
    EXPECT_EQ(port->opened[0].dataBitRate, 250000u);
    EXPECT_EQ(port->opened[0].nominalSamplePoint, 87.5);
    EXPECT_EQ(port->opened[0].dataSamplePoint, 87.5);
    EXPECT_EQ(session->peripherals().can().bus(1).port.get(), port.get());

    // The next session starts bound.
    Simulator next(setupPointer());
    // Pointer equality: the second session shares the very port object that the first one, still
    // alive, is using.
    EXPECT_EQ(next.peripherals().can().bus(1).port.get(), port.get());
    EXPECT_EQ(next.peripherals().can().bus(1).options, (SimCanBindOptions{false, true}));

    auto refusing = kelm::makePort<FakeCanPort>();
    // HwInUse makes the port refuse to open, and bindCanPort answers with an exception. The menu
    // test below gets text from the same status.
    refusing->openStatus = kelm::PcanStatus::HwInUse;
    EXPECT_THROW(binder.bindCanPort(1, refusing, {}), kelm::Exception);
    EXPECT_EQ(simCanBindings()[1].port.get(), port.get()) << "a failed bind leaves the binding";
}

TEST_F(SimCanBinderTest, BitRatesOfTheSpeedCodes)
{
    // Codes 5 and 0 are not in the table and fall back to 1000000 with the message. Code 2 gives
    // the same rate silently, so the rate alone would not tell a valid code from an unknown one.
    const struct
    {
        std::uint8_t code;
        std::uint32_t rate;
        bool message;
    } cases[] = {{1, 160000, false}, {2, 1000000, false}, {4, 500000, false}, {6, 250000, false},
                 {7, 100000, false}, {8, 125000, false}, {5, 1000000, true}, {0, 1000000, true}};
    for (const auto& c : cases) {
        setSpeedCode(0, c.code);
        // Cleared for each code, so that a message can only come from this round's call.
        msgbox::setLastErrorText(kelm::String());
        EXPECT_EQ(canBusBitRate(setup(), 0), c.rate) << int(c.code);
        EXPECT_EQ(msgbox::lastErrorText() == kelm::String(L"CAN rate not supported, using 1Mbit/sec"), c.message)
            << int(c.code);
    }
    // A bus without a connection item runs at 1 Mbit/s without a word.
    msgbox::setLastErrorText(kelm::String());
    EXPECT_EQ(canBusBitRate(setup(), 7), 1000000u);
    EXPECT_TRUE(msgbox::lastErrorText().empty());
}

TEST_F(SimCanBinderTest, ASpeedCodeTheTableLacksOpensAtOneMegabitAfterTheMessage)
{
    setSpeedCode(0, 5);
    startSession();
    auto port = kelm::makePort<FakeCanPort>();
    // An unknown code is no failure for the bind: the port is still opened, once, at the fallback
    // rate.
    binder.bindCanPort(0, port, {});
    ASSERT_EQ(port->opened.size(), 1u);
    EXPECT_EQ(port->opened[0].nominalBitRate, 1000000u);
    EXPECT_EQ(msgbox::lastErrorText(), kelm::String(L"CAN rate not supported, using 1Mbit/sec"));
}

TEST_F(SimCanBinderTest, AutomationBindsByMementoOrNameAndUnbindsWithAnEmptyIdentifier)
{
    startSession();
    kelm::CanPortIDModel adapters;
    adapters.refresh({});
    ASSERT_FALSE(adapters.rows().empty()) << "CAN over UDP is always there";
    // The UDP entry is the last row, so adapters plugged into the machine that runs the test do
    // not disturb it.
    const kelm::CanPortID udp = adapters.rows().back();
    EXPECT_EQ(adapters.findByText(udp.memento), udp);
    // A well-formed memento of an absent adapter and text that is no memento at all both give an
    // invalid id; neither throws.
    EXPECT_FALSE(adapters.findByText("<port name=\"x\" type=\"PCAN\" dev=\"99\"/>").valid());
    EXPECT_FALSE(adapters.findByText("no document").valid());

    binder.bindCanPortByIdentifier(1, kelm::String::fromUtf8(udp.memento), {true, false});
    // A reference to the live bus, so the checks after the unbind at the end see the change.
    SimCanBus& bus = session->peripherals().can().bus(1);
    EXPECT_NE(dynamic_cast<kelm::CanPortUDP*>(bus.port.get()), nullptr);
    EXPECT_EQ(bus.options, (SimCanBindOptions{true, false}));

    binder.bindCanPortByIdentifier(0, udp.name, {});
    EXPECT_NE(dynamic_cast<kelm::CanPortUDP*>(session->peripherals().can().bus(0).port.get()), nullptr);

    try {
        binder.bindCanPortByIdentifier(0, kelm::String(L"PCAN_USBBUS99"), {});
        ADD_FAILURE() << "bound an adapter that is not there";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), kelm::String(L"Port not found"));
    }

    // The unbind has to reach both the running session and the stored list, or the next session
    // would start with the port again.
    binder.bindCanPortByIdentifier(1, kelm::String(), {});
    EXPECT_FALSE(bus.port);
    EXPECT_FALSE(simCanBindings()[1].port);
    EXPECT_TRUE(simCanBindings()[0].port) << "the other bus stays";
}

TEST_F(SimCanBinderTest, TheMenuBindsTheChosenAdapterWithBothDirections)
{
    startSession();
    auto port = kelm::makePort<FakeCanPort>();
    // The chooser takes the place of the dialog, so no window has to be operated.
    binder.setPortChooser([&](wxWindow*) { return kelm::RefCountedGuardedPtr<kelm::CanPort>(port); });
    binder.bindCanBusFromMenu(1, nullptr);
    EXPECT_EQ(session->peripherals().can().bus(1).port.get(), port.get());
    EXPECT_EQ(session->peripherals().can().bus(1).options, (SimCanBindOptions{true, true}));

    // A refusal is shown, not thrown; a cancelled choice does nothing.
    port->openStatus = kelm::PcanStatus::HwInUse;
    msgbox::setLastErrorText(kelm::String());
    binder.bindCanBusFromMenu(0, nullptr);
    EXPECT_EQ(msgbox::lastErrorText(), kelm::String(L"Failed to open port"));
    binder.setPortChooser([](wxWindow*) { return kelm::RefCountedGuardedPtr<kelm::CanPort>(); });
    msgbox::setLastErrorText(kelm::String());
    binder.bindCanBusFromMenu(0, nullptr);
    EXPECT_TRUE(msgbox::lastErrorText().empty());
    // Bus 0 was tried with the refusing port and then with a cancelled choice, so this covers
    // both.
    EXPECT_FALSE(session->peripherals().can().bus(0).port);
}

TEST_F(SimCanBinderTest, ThePortDialogMakesTheChosenRowsPort)
{
    SimCanPortDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), wxString(L"Select CAN Port"));
    EXPECT_FALSE(dialog.createChosenPort()) << "no row chosen";
    const int rows = static_cast<int>(dialog.model().rows().size());
    ASSERT_GT(rows, 0);
    dialog.grid()->setSelection(kelm::ModelSelection(dialog.model().index(rows - 1, 0, kelm::ModelIndex::invalid())));
    EXPECT_EQ(dialog.currentRecord().type, static_cast<std::int32_t>(kelm::PortKind::CanUdp));
    EXPECT_NE(dynamic_cast<kelm::CanPortUDP*>(dialog.createChosenPort().get()), nullptr);
    dialog.Show();
    testsupport::saveScreenshot(&dialog, "simulator_selectcanport");
}

// A trace plays into the binder's inbox from its own thread while the session steps.
TEST_F(SimCanBinderTest, TraceFramesReachTheSessionsBusWhileItSteps)
{
    Simulator& simulator = startSession();
    SimCanPortProxy proxy(binder.inbox(0), 0, nullptr);
    constexpr int Frames = 500;
    std::thread trace([&] {
        // Identifiers wrap after 256 frames: frame 255 has 0x1FF and frame 256 has 0x100 again.
        // Frames with equal identifiers must therefore all arrive, not replace one another.
        for (int i = 0; i < Frames; ++i)
            proxy.write(portFrame(0x100 + (i & 0xFF), kelm::CanFrameKind::Standard, {static_cast<std::uint8_t>(i)}));
    });
    simtest::RecordingLink link;
    // The time limit turns a lost frame into a wrong count instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (link.canFrames.size() < Frames && std::chrono::steady_clock::now() < deadline)
        simulator.peripherals().can().step(link);
    trace.join();
    // If the loop ran out of time, this collects what was still waiting, now that the writer has
    // finished.
    simulator.peripherals().can().step(link);
    EXPECT_EQ(link.canFrames.size(), static_cast<std::size_t>(Frames));

    // The session gone, the inbox takes nothing more.
    binder.setSession(nullptr);
    session.reset();
    // The proxy outlives the session and may still be written to; the frame is dropped, not kept
    // for a later session.
    proxy.write(portFrame(0x1, kelm::CanFrameKind::Standard, {1}));
    EXPECT_TRUE(binder.inbox(0)->take().empty());
}

} // namespace
