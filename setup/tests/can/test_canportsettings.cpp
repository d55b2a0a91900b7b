// The CAN ports of a setup and the record of one port's settings.
#include "can/setup_canportsettings.h"

#include "can/test_canfixture.h"

#include "channels/setup_setupchannel.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Tests which connection items count as CAN ports, how one port's settings are stored and read
// back, and which signals and channels a port lists. The fixture rewrites the connection group
// with chosen codes, and the tests then take a port record by item index, write through it and
// look at the raw value in its item. That pairing shows both the stored form and the converted
// reading. The same tests hold two rules for writes: a value equal to the stored one adds nothing
// to the undo history, and a record without an item ignores writes and reads defaults.
class CanPortSettingsTest : public CanSetupTest
{
protected:
    // The port group holds exactly items of these codes; a negative code leaves the item empty.
    void usePortCodes(const std::vector<int>& codes)
    {
        // Emptying the group first makes an item's index equal to its position in the given list,
        // which the index checks depend on.
        const kelm::RCPtr<SetupGroup> group = setupItem().childGroup(TID_CONNECTION, true);
        group->removeAll();
        for (const int code : codes) {
            const kelm::RCPtr<SetupItem> item = group->insertAt(group->size());
            // Code 0 is a stored value, while a negative code stores none; the tests need both
            // states.
            if (code >= 0)
                item->insertValueT(VID_CONNECTION, static_cast<std::uint8_t>(code));
        }
    }

    // Gives the items' indices in the connection group, not positions in the list of ports: for
    // the codes 4, 0, 6, 3 it returns 0 and 2, because the items between and after are no ports.
    std::vector<int> portItemIndices()
    {
        std::vector<int> indices;
        for (const CanPortSettings& port : canPortsOfSetup(model()))
            indices.push_back(port.portIndex());
        return indices;
    }
};

} // namespace

// The choice of ports depends on the code or on the presence of the termination value. That value
// is written as false here and still turns item 1 into a port, so presence decides and not its
// content.
TEST_F(CanPortSettingsTest, ThePortsAreTheConnectionItemsWithACanCodeOrATerminationValue)
{
    usePortCodes({4, 0, 6, 3});
    EXPECT_EQ(portItemIndices(), (std::vector<int>{0, 2}));

    // Code 0, but the termination value makes it a port; so do the codes 1, 2, 7, 8 and 255.
    setupItem().childAt(TID_CONNECTION, 1)->insertValueT(VID_CAN_LOAD_ENABLED, false);
    EXPECT_EQ(portItemIndices(), (std::vector<int>{0, 1, 2}));
    // Code 5 and the item without a code, at indices 5 and 6, are left out.
    usePortCodes({1, 2, 7, 8, 255, 5, -1});
    EXPECT_EQ(portItemIndices(), (std::vector<int>{0, 1, 2, 3, 4}));

    // Lookup by index does not ask whether the item is a port: index 6 is the item without a code
    // and is still found. The group has seven items, so 7 and -1 give null, and the settings
    // record for 7 has no item.
    EXPECT_EQ(canPortItem(model(), 6), setupItem().childAt(TID_CONNECTION, 6));
    EXPECT_FALSE(canPortItem(model(), 7));
    EXPECT_FALSE(canPortItem(model(), -1));
    EXPECT_FALSE(canPortSettings(model(), 7).item());
}

// Text, stored code and bit rate must agree for each known word. A word that is refused returns
// false and leaves the stored code as it was.
TEST_F(CanPortSettingsTest, BitRateWordsAreExactAndOtherCodesReadAsQuestionMarked)
{
    struct Case
    {
        const char* word;
        std::uint8_t code;
        std::uint32_t bitRate;
    };
    const Case cases[] = {{"1M", 2, 1000000}, {"500k", 4, 500000}, {"250k", 6, 250000},
                          {"160k", 1, 160000}, {"125k", 8, 125000}, {"100k", 7, 100000}};
    // Starts from code 0, which is in no row of the table, so every row has to change the stored
    // code to pass.
    usePortCodes({0});
    CanPortSettings port = canPortSettings(model(), 0);
    for (const Case& c : cases) {
        EXPECT_TRUE(port.setBitRateText(kelm::String::fromUtf8(c.word))) << c.word;
        EXPECT_EQ(valueOf<std::uint8_t>(port.item(), VID_CONNECTION), c.code) << c.word;
        EXPECT_EQ(port.bitRateText().toUtf8(), c.word);
        EXPECT_EQ(port.bitRate(), c.bitRate) << c.word;
    }

    // The refusals below are judged against code 4, so the test stops here if that code was not
    // set.
    ASSERT_TRUE(port.setBitRateText(L"500k"));
    // Case and spaces count, and so does the unit letter. "?4" has the form shown for a code
    // without a word, yet it is not accepted as input.
    for (const char* refused : {"500K", "500", " 500k", "500k ", "", "?4", "1m"}) {
        EXPECT_FALSE(port.setBitRateText(kelm::String::fromUtf8(refused))) << refused;
        EXPECT_EQ(port.bitRateCode(), 4) << refused;
    }
    // A code without a word can still be set by number; it reads as "?5" with bit rate 0.
    port.setBitRateCode(5);
    EXPECT_EQ(port.bitRateText().toUtf8(), "?5");
    EXPECT_EQ(port.bitRate(), 0u);
}

TEST_F(CanPortSettingsTest, TheStatusIdentifierIsStoredWithTheExtendedMarkInBit31)
{
    usePortCodes({4});
    CanPortSettings port = canPortSettings(model(), 0);
    EXPECT_EQ(port.statusTxId(), CanPortSettings::NoCanId);

    // Callers mark the identifier with bit 29 and the stored word has bit 31 instead: 0x20000100
    // is stored as 0x80000100 and read back as 0x20000100.
    port.setStatusTxId(0x20000100);
    EXPECT_EQ(valueOf<std::uint32_t>(port.item(), VID_CAN_STATUS_TX_ID), 0x80000100u);
    EXPECT_EQ(port.statusTxId(), 0x20000100u);

    // A word with bit 31 alone reads back with bit 29: the exchange runs both ways.
    port.item()->insertValueT(VID_CAN_STATUS_TX_ID, std::uint32_t{0x20000005});
    EXPECT_EQ(port.statusTxId(), 0x80000005u);

    // 0x7DF has neither bit set, so it is stored unchanged.
    port.setStatusTxId(0x7DF);
    EXPECT_EQ(valueOf<std::uint32_t>(port.item(), VID_CAN_STATUS_TX_ID), 0x7DFu);
    EXPECT_EQ(port.statusTxId(), 0x7DFu);

    // NoCanId is not stored as a number: setting it removes the value, and a missing value reads
    // as NoCanId.
    port.setStatusTxId(CanPortSettings::NoCanId);
    EXPECT_FALSE(port.item()->hasValue(VID_CAN_STATUS_TX_ID));
    EXPECT_EQ(port.statusTxId(), CanPortSettings::NoCanId);
}

// The item first has no values at all, so each getter must supply its own default.
TEST_F(CanPortSettingsTest, SettingsReadDefaultsWithoutValuesAndAnEmptyRecordChangesNothing)
{
    usePortCodes({-1});
    CanPortSettings port = canPortSettings(model(), 0);
    EXPECT_EQ(port.bitRateCode(), 0);
    EXPECT_FALSE(port.terminationResistor());
    EXPECT_EQ(port.dataBitRate(), 0u);
    EXPECT_FALSE(port.isObdiiMode());

    port.setTerminationResistor(true);
    port.setDataBitRate(2000000);
    port.setObdiiMode(true);
    EXPECT_EQ(valueOf<bool>(port.item(), VID_CAN_LOAD_ENABLED), true);
    EXPECT_EQ(valueOf<std::uint32_t>(port.item(), VID_CANFD_DATA_BIT_RATE), 2000000u);
    // The mode is on when the value is present, even though the number stored is 0; switching it
    // off removes the value.
    EXPECT_EQ(valueOf<std::uint8_t>(port.item(), VID_OBDII_PID), 0);
    port.setObdiiMode(false);
    EXPECT_FALSE(port.item()->hasValue(VID_OBDII_PID));

    // An equal write records nothing.
    m_history.clearUndo();
    const std::vector<std::string> before = history();
    port.setTerminationResistor(true);
    port.setDataBitRate(2000000);
    EXPECT_EQ(history(), before);

    // No item stands behind this record, so the setters have nothing to write to and the getters
    // still answer: code 0, index -1, no channels and a null data set.
    CanPortSettings empty;
    empty.setBitRateText(L"1M");
    empty.setTerminationResistor(true);
    empty.setStatusTxId(5);
    EXPECT_EQ(empty.bitRateCode(), 0);
    EXPECT_EQ(empty.statusTxId(), CanPortSettings::NoCanId);
    EXPECT_EQ(empty.portIndex(), -1);
    EXPECT_TRUE(empty.channels().empty());
    EXPECT_EQ(empty.m800DataSet(), nullptr);
}

// The one walk for all ports gives each port what its own walk gives, whatever the edits
// before it did to the signals' ports and routes: moves, removals, sources that feed other
// sources, routes that run in a circle (whose channels every port owns), and a record
// without an item among the ports.
TEST_F(CanPortSettingsTest, OneWalkForAllPortsGivesEachPortsOwnChannels)
{
    std::vector<CanPortSettings> ports = canPortsOfSetup(model());
    ASSERT_GE(ports.size(), 2u);
    // The record without an item sits between real ports, so a result assigned to the wrong
    // position would show up in the comparison.
    ports.insert(ports.begin() + 1, CanPortSettings());
    // Leaves out the inserted record, so random port numbers stay within the real ports.
    const int portCount = static_cast<int>(ports.size()) - 1;
    std::vector<CanSetupSignal> signals;
    // The fixed seed repeats the same edits on each run, so a failing step number can be
    // reproduced.
    std::mt19937 engine(7);
    const auto pick = [&] { return signals[engine() % signals.size()]; };
    for (int step = 0; step < 120; ++step) {
        // The first four steps each create a signal. The list never shrinks afterwards, so pick()
        // has something to choose from in every later branch.
        const unsigned choice = signals.size() < 4 ? 0 : engine() % 6;
        if (choice <= 1) {
            signals.push_back(edit([&] { return newSignal(static_cast<int>(engine() % portCount)); }));
        } else if (choice == 2) {
            const CanSetupSignal moved = pick();
            // Removed signals stay in the list and can be picked again, hence the checks that the
            // item exists and is still attached before it is edited.
            if (moved.sourceItem() && moved.sourceItem()->isAttached())
                setByte(moved.sourceItem(), VID_CAN_PORT, static_cast<std::uint8_t>(engine() % portCount));
        } else if (choice == 3) {
            const CanSetupSignal removed = pick();
            if (removed.channelItem() && removed.channelItem()->isAttached())
                edit([&] { removeChannelItem(*removed.channelItem()); });
        } else {
            // One source feeds another; now and then the two feed each other.
            const CanSetupSignal from = pick();
            const CanSetupSignal to = pick();
            if (from.sourceItem() && to.sourceItem() && from.sourceItem() != to.sourceItem() &&
                from.sourceItem()->isAttached() && to.sourceItem()->isAttached()) {
                connect(from.sourceItem(), 1, to.sourceItem());
                if (choice == 5)
                    connect(to.sourceItem(), 1, from.sourceItem());
            }
        }
        model().flushNodeEvents();
        const std::vector<std::vector<kelm::GuardedPtr<Channel>>> walked = CanPortSettings::channelsOfPorts(ports);
        ASSERT_EQ(walked.size(), ports.size());
        for (std::size_t port = 0; port < ports.size(); ++port) {
            // Plain pointers are compared in sequence, so the two walks must agree on order as
            // well as on content.
            std::vector<const Channel*> own;
            std::vector<const Channel*> together;
            for (const kelm::GuardedPtr<Channel>& channel : ports[port].channels())
                own.push_back(channel.get());
            for (const kelm::GuardedPtr<Channel>& channel : walked[port])
                together.push_back(channel.get());
            ASSERT_EQ(together, own) << "port record " << port << " after step " << step;
        }
    }
    EXPECT_TRUE(CanPortSettings::channelsOfPorts({}).empty());
}

TEST_F(CanPortSettingsTest, TheReceiveSettingsOfAPortAtTheirStoredWidths)
{
    usePortCodes({4});
    CanPortSettings port = canPortSettings(model(), 0);
    EXPECT_FALSE(port.hasNoRxTimeout());
    EXPECT_EQ(port.noRxTimeoutMs(), 0u);
    // Zero is a stored timeout, not a way to clear it. Both cases read as 0 ms, so only
    // hasNoRxTimeout() tells them apart.
    port.setNoRxTimeoutMs(0);
    EXPECT_TRUE(port.hasNoRxTimeout()) << "0 is a timeout that is present";
    EXPECT_EQ(valueOf<std::uint32_t>(port.item(), VID_TIMEOUT_MS_32), 0u);
    // Above 2147483647, so it would not survive a signed 32-bit value on the way.
    port.setNoRxTimeoutMs(4000000000u);
    EXPECT_EQ(port.noRxTimeoutMs(), 4000000000u);
    port.clearNoRxTimeout();
    EXPECT_FALSE(port.hasNoRxTimeout());
    EXPECT_FALSE(port.item()->hasValue(VID_TIMEOUT_MS_32));

    port.setMonitorAllUsed(true);
    port.setMonitorAny(true);
    EXPECT_EQ(valueOf<std::uint8_t>(port.item(), VID_MONITOR_ALL_USED_CAN), 1);
    EXPECT_EQ(valueOf<std::uint8_t>(port.item(), VID_MONITOR_ANY_CAN), 1);
    EXPECT_TRUE(port.monitorAllUsed());
    // Switching off stores 0 and keeps the value, unlike the OBD-II mode, which removes it.
    port.setMonitorAny(false);
    EXPECT_FALSE(port.monitorAny());
    EXPECT_EQ(valueOf<std::uint8_t>(port.item(), VID_MONITOR_ANY_CAN), 0);

    EXPECT_EQ(port.debugTxId(), CanPortSettings::NoCanId);
    port.setDebugTxId(0x20000100);
    EXPECT_EQ(valueOf<std::uint32_t>(port.item(), VID_CAN_DEBUG_TX_ID), 0x80000100u);
    EXPECT_EQ(port.debugTxId(), 0x20000100u);
    EXPECT_EQ(port.statusTxId(), CanPortSettings::NoCanId) << "the two identifiers are separate values";
    port.setDebugTxId(CanPortSettings::NoCanId);
    EXPECT_FALSE(port.item()->hasValue(VID_CAN_DEBUG_TX_ID));

    // Equal writes record nothing; a record without item writes nothing and reads defaults.
    port.setNoRxTimeoutMs(250);
    port.setMonitorAllUsed(true);
    m_history.clearUndo();
    const std::vector<std::string> before = history();
    port.setNoRxTimeoutMs(250);
    port.setMonitorAllUsed(true);
    EXPECT_EQ(history(), before);
    CanPortSettings empty;
    empty.setNoRxTimeoutMs(5);
    empty.setMonitorAny(true);
    empty.setDebugTxId(5);
    empty.clearNoRxTimeout();
    EXPECT_FALSE(empty.hasNoRxTimeout());
    EXPECT_FALSE(empty.monitorAny());
    EXPECT_EQ(empty.debugTxId(), CanPortSettings::NoCanId);
    EXPECT_TRUE(empty.receiveSignalsByCanId().empty());
}

// Signals with one identifier share a group even when another comes between them: 0x100, 0x200,
// 0x100 gives the groups 0x100 and 0x200, with both 0x100 signals in creation order.
TEST_F(CanPortSettingsTest, ReceiveSignalsGroupByIdentifierInTheOrderTheyFirstAppear)
{
    const auto signalOn = [&](std::uint32_t identifier, int port) {
        return edit([&] {
            CanSetupSignal signal = newSignal(port);
            signal.setCanId(identifier);
            return signal;
        });
    };
    const CanSetupSignal a1 = signalOn(0x100, 0);
    const CanSetupSignal b = signalOn(0x200, 0);
    const CanSetupSignal a2 = signalOn(0x100, 0);
    // Differs from 0x100 in bit 29 alone and must form a group of its own.
    const CanSetupSignal extended = signalOn(0x20000100, 0);
    // Same identifier on port 1; it must not appear in the groups of port 0.
    signalOn(0x100, 1);
    model().flushNodeEvents();
    const std::vector<std::vector<CanSetupSignal>> groups = canPortSettings(model(), 0).receiveSignalsByCanId();
    ASSERT_EQ(groups.size(), 3u);
    const auto sources = [](const std::vector<CanSetupSignal>& group) {
        std::vector<SetupItem*> items;
        for (const CanSetupSignal& signal : group)
            items.push_back(signal.sourceItem().get());
        return items;
    };
    EXPECT_EQ(sources(groups[0]), (std::vector<SetupItem*>{a1.sourceItem().get(), a2.sourceItem().get()}));
    EXPECT_EQ(sources(groups[1]), (std::vector<SetupItem*>{b.sourceItem().get()}));
    EXPECT_EQ(sources(groups[2]), (std::vector<SetupItem*>{extended.sourceItem().get()}));

    EXPECT_FALSE(isCanFdGroup(groups[0]));
    // An empty group has no first signal to ask and counts as not CAN FD.
    EXPECT_FALSE(isCanFdGroup({}));
    // The copy refers to the same signal, so setting the mode through it also changes what
    // groups[0] reports.
    CanSetupSignal first = groups[0][0];
    first.setCanFdMode(true);
    EXPECT_TRUE(isCanFdGroup(groups[0]));
    EXPECT_FALSE(isCanFdGroup({groups[0][1], groups[0][0]})) << "only the first signal counts";
}
