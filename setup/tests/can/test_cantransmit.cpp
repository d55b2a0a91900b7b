// CAN transmit messages and signals: creation and removal with their undo steps, the handles
// over stored items, the DLC and rate rules, the data-type table, signal placement and the
// hidden channel that undoes a signal's scaling.
#include "can/setup_cantransmit.h"

#include "can/test_canfixture.h"
#include "support/test_storecopy.h"

#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "sensors/setup_canaccessors.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Drives CAN transmit messages and signals through creation, setters, repair and removal, and
// checks the outcome both through the handles and in the raw stored items. The fixture supplies
// the starting states: messages made by the creation call, messages written straight into the
// store, live source channels and a list of the hidden scaling channels. Setters and edits land in
// one undo history, so tests compare step names and step counts, and some clear the history first
// to drop their preparation steps. A channel for an item written straight into the store is looked
// up after the model's node events are flushed. The rule tests at the bottom of the stack (DLC,
// rate, data types) need no model and run plain tables.
class CanTransmitTest : public CanSetupTest
{
protected:
    // The default reference is an empty handle, which leaves the new message with rate code 8; a
    // filled one passes on its own rate code instead. Ports count from 0 here but from 1 in the
    // generated names.
    CanTransmitMsg newMessage(int port = 0, const CanTransmitMsg& reference = {})
    {
        return createCanTransmitMessage(model(), reference, port);
    }

    // A live channel to feed signals from, as the channel lists hold it.
    kelm::GuardedPtr<Channel> source(const char* name)
    {
        // The order matters: the item is created, the queued node events are delivered, and then
        // the model is asked for the item's channel. An item that was just written to the store
        // may have no channel before the flush, which the test of predefined messages relies on.
        const kelm::RCPtr<SetupItem> item = edit([&] { return output(name); });
        model().flushNodeEvents();
        return kelm::GuardedPtr<Channel>(model().unifiedChannelOfItem(item).get());
    }

    // A message item written straight into the store, as an older setup may hold one.
    kelm::RCPtr<SetupItem> storedMessage(const char* name, int port, bool hidden)
    {
        // The whole item is built in one edit, and the lambda's result is handed back through it,
        // so the caller gets the finished item and the history gains a single step.
        return edit([&] {
            // The sensor is looked up before it is made, so several stored messages refer to the
            // same one, just as created messages do.
            kelm::RCPtr<SetupItem> sensor = setupItem().childAt(TID_CAN_OUTPUT_SSR, 0);
            if (!sensor) {
                sensor = kelm::RCPtr<SetupItem>(setupItem().appendChild(TID_CAN_OUTPUT_SSR).get());
                sensor->setString(VID_NAME, kelm::String(L"CANOUTSSR"));
            }
            kelm::RCPtr<SetupItem> item(setupItem().appendChild(TID_OUTPUT).get());
            item->setString(VID_NAME, kelm::String::fromUtf8(name));
            // The port is stored as an 8-bit value. An item lacking this value counts as being on
            // port 0, which one test produces by deleting it again.
            item->insertValueT(VID_CAN_PORT, static_cast<std::uint8_t>(port));
            // A visible message gets no VID_HIDDEN at all rather than a zero, so a test can see a
            // handle add the value.
            if (hidden)
                item->insertValueT(VID_HIDDEN, std::uint8_t{1});
            // This reference is what makes the item a transmit message; an output without it is
            // refused by the handle.
            item->setReference(SensorReference, VID_NAME, *sensor);
            return item;
        });
    }

    int itemCount(std::uint16_t typeId) { return setupItem().childCount(typeId); }

    // The channel items whose names begin with the scaling channels' prefix.
    std::vector<kelm::RCPtr<SetupItem>> scalingChannels()
    {
        // Messages, ordinary channels and scaling channels are all TID_OUTPUT children, so the
        // type alone can't tell them apart and each item is tested for being a scaling channel.
        // The result is a snapshot: it has to be fetched again after a change.
        std::vector<kelm::RCPtr<SetupItem>> found;
        for (std::int32_t i = 0; i < itemCount(TID_OUTPUT); ++i)
            if (const kelm::RCPtr<SetupItem> item = setupItem().childAt(TID_OUTPUT, i))
                if (isCanTransmitScalingChannel(*item))
                    found.push_back(item);
        return found;
    }

    static std::optional<double> sensorValue(const kelm::RCPtr<SetupItem>& channel, std::uint16_t vid)
    {
        // A scaling channel keeps its multiplier and offset on the sensor it refers to, not on its
        // own item, so the read goes through that reference.
        return valueOf<double>(channel ? channel->getReference(SensorReference) : nullptr, vid);
    }

    // The history lists steps oldest first, starting with "Original State", so the newest step is
    // at the back.
    std::string lastStep() { return history().back(); }
};

} // namespace

// A created message is checked value by value in the store, because the handle's getters would
// also return a default where nothing was written.
TEST_F(CanTransmitTest, ANewMessageTakesThePortsNextNameAndTheSharedSensor)
{
    const CanTransmitMsg first = newMessage(1);
    ASSERT_TRUE(first);
    const kelm::RCPtr<SetupItem>& item = first.item();
    // The name holds the port plus one and then a number counted per port: port 1 gives "CAN
    // Tx2-1" and "CAN Tx2-2", while the first message on port 0 is still "CAN Tx1-1".
    EXPECT_EQ(first.name().toUtf8(), "CAN Tx2-1");
    EXPECT_EQ(first.port(), 1);
    // A standard identifier is kept in the upper 11 of 16 bits: 0x100 << 5 is 0x2000. The 29-bit
    // value must be absent at the same time, since the two forms exclude each other.
    EXPECT_EQ(valueOf<std::uint16_t>(item, VID_CAN_OUTPUT), 0x2000);
    EXPECT_FALSE(item->hasValue(VID_EXT_CAN_OUTPUT));
    EXPECT_EQ(first.canId(), 0x100u);
    EXPECT_EQ(valueOf<std::uint8_t>(item, VID_ABS_RATE), 8);
    EXPECT_EQ(first.ratePeriodMs(), 500u);
    EXPECT_EQ(valueOf<std::uint8_t>(item, VID_CAN_DLC), 8);
    EXPECT_EQ(valueOf<std::uint8_t>(item, VID_HIDDEN), 1);
    // The rest reads as the defaults.
    EXPECT_TRUE(first.isEnabled());
    EXPECT_FALSE(first.isCanFd());
    EXPECT_TRUE(first.isBaudRateSwitch());
    EXPECT_TRUE(first.isWaitForAll());
    EXPECT_EQ(first.signalCount(), 0);
    ASSERT_EQ(itemCount(TID_CAN_OUTPUT_SSR), 1);
    EXPECT_EQ(nameOfItem(setupItem().childAt(TID_CAN_OUTPUT_SSR, 0)), "CANOUTSSR");
    EXPECT_TRUE(first.channel());
    EXPECT_THAT(history(), ElementsAre("Original State", "Create CAN transmit output"));

    const CanTransmitMsg second = newMessage(1);
    EXPECT_EQ(second.name().toUtf8(), "CAN Tx2-2");
    EXPECT_EQ(itemCount(TID_CAN_OUTPUT_SSR), 1);
    // The second message reuses the existing sensor, so both references have to lead to the same
    // item and the sensor count stays at 1.
    EXPECT_EQ(second.item()->getReference(SensorReference), first.item()->getReference(SensorReference));
    EXPECT_EQ(newMessage(0).name().toUtf8(), "CAN Tx1-1");
}

// A reference with no stored rate is not the same as no reference: the copy gets code 0, which is
// a period of 1 ms, and not the 500 ms of a message created without a reference.
TEST_F(CanTransmitTest, AReferenceMessageGivesItsRateCodeOrZero)
{
    const CanTransmitMsg fast = newMessage(0);
    setCanTransmitMessageRate(fast, 3);
    EXPECT_EQ(newMessage(0, fast).rateCode(), 3);

    const CanTransmitMsg bare = newMessage(0);
    edit([&] { bare.item()->deleteValue(VID_ABS_RATE); });
    const CanTransmitMsg copy = newMessage(0, bare);
    EXPECT_EQ(valueOf<std::uint8_t>(copy.item(), VID_ABS_RATE), 0);
    EXPECT_EQ(copy.ratePeriodMs(), 1u);
}

TEST_F(CanTransmitTest, AnOutputKeepsItsNameAndIdentifier)
{
    // Takes the name "CAN Tx1-1" first, so that the output created next asks for a name already in
    // use and must still keep it.
    newMessage(0);
    const CanTransmitMsg output = createCanTransmitOutput(model(), 0, kelm::String(L"CAN Tx1-1"), 0x200A0620);
    ASSERT_TRUE(output);
    EXPECT_EQ(output.name().toUtf8(), "CAN Tx1-1");
    EXPECT_EQ(output.canId(), 0x200A0620u);
    // 0x200A0620 has bit 29 set, which marks an extended identifier, so the 16-bit value for
    // standard identifiers must not be written.
    EXPECT_FALSE(output.item()->hasValue(VID_CAN_OUTPUT));
    EXPECT_EQ(output.rateCode(), 6);
    EXPECT_EQ(lastStep(), "Create CAN transmit output");
}

// Creation has to be all or nothing: when it throws after touching the store, the items it had
// already added must be gone again.
TEST(CanTransmitCreation, AFailedCreationLeavesTheSetupAsItWas)
{
    // Without the channel companion no channel object is made for the new item.
    const std::shared_ptr<SetupModel> setup = newSetupModel(9);
    kelm::CommandHistory history;
    setup->setUndoHandler(&history);
    // The copy is taken before the call and compared with a second copy afterwards, so a leftover
    // item or value anywhere in the store would show.
    const auto before = setuptest::storeOf(*setup);
    try {
        createCanTransmitMessage(*setup, {}, 0);
        ADD_FAILURE() << "no failure";
    } catch (const kelm::InternalException& error) {
        EXPECT_EQ(error.message().toUtf8(), "Unexpected failure to create CAN transmit message");
    }
    EXPECT_TRUE(setuptest::sameStores(*before, *setuptest::storeOf(*setup)));
    // The history is declared after the setup and is therefore destroyed first. Detaching it here
    // keeps the setup from holding a pointer to a dead handler while it is being torn down.
    setup->setUndoHandler(nullptr);
}

// CAN FD has payload lengths only at certain sizes above 8, so a request is rounded up to the next
// one: 9 becomes 12 and 33 becomes 48, with 64 as the ceiling. Classic CAN cuts anything above 8
// down to 8. Zero stays zero in both.
TEST(CanTransmitRules, DlcFollowsTheFrameType)
{
    struct Row
    {
        bool canFd;
        std::uint8_t asked;
        std::uint8_t stored;
    };
    for (const Row& row : {Row{true, 8, 8}, Row{true, 9, 12}, Row{true, 33, 48}, Row{true, 64, 64}, Row{true, 100, 64},
                           Row{true, 0, 0}, Row{true, 255, 64}, Row{false, 12, 8}, Row{false, 5, 5},
                           Row{false, 0, 0}, Row{false, 255, 8}})
        EXPECT_EQ(adjustedCanTransmitDlc(row.canFd, row.asked), row.stored) << row.canFd << " " << int{row.asked};
}

// Codes run from 0 to 16; beyond the end of the table the period is 0 instead of an error, so a
// caller that divides by the period has to check for it.
TEST(CanTransmitRules, RateCodesGiveTheirPeriods)
{
    struct Row
    {
        std::uint8_t code;
        std::uint32_t ms;
    };
    for (const Row& row : {Row{0, 1}, Row{6, 100}, Row{8, 500}, Row{12, 10000}, Row{15, 120000}, Row{16, 300000},
                           Row{17, 0}, Row{255, 0}})
        EXPECT_EQ(canTransmitRatePeriodMs(row.code), row.ms) << int{row.code};
}

TEST(CanTransmitRules, EachDataTypeCodeHasItsColumns)
{
    struct Row
    {
        std::uint16_t code;
        const char* name;
        std::uint16_t size;
        bool bigEndian;
        bool isSigned;
        bool isFloat;
        bool special;
    };
    // The rows include the edges of the table and gaps within it. "Undefined" does not mean that
    // the other columns are empty: codes 23 to 26 have no name but still have a size of 3 and
    // their own byte order and sign, whereas 27 has size 0.
    const Row rows[] = {
        {0, "Double LE", 8, false, false, true, false},
        {1, "Float LE", 4, false, false, true, false},
        {4, "Signed Int32 BE", 4, true, true, false, false},
        {9, "Signed Int16 LE", 2, false, true, false, false},
        {10, "Signed Int8", 1, true, true, false, false},
        {11, "Unsigned Int8", 1, true, false, false, false},
        {16, "Minutes & Seconds LE", 2, false, false, false, true},
        {18, "Version Text", 5, true, false, false, true},
        {22, "Signed Int64 LE", 8, false, true, false, false},
        {23, "Undefined", 3, true, false, false, true},
        {24, "Undefined", 3, false, false, false, true},
        {25, "Undefined", 3, true, true, false, true},
        {26, "Undefined", 3, false, true, false, true},
        {27, "Undefined", 0, false, false, false, true},
        {29, "Undefined", 0, false, false, false, true},
        {30, "Undefined", 0, true, false, false, true},
        {33, "Double BE", 8, true, false, true, false},
        {34, "Float BE", 4, true, false, true, false},
        {35, "Boolean (8 bit)", 1, true, false, false, true},
        {41, "Thousandths LE", 2, false, false, false, true},
        {43, "Setup Version", 8, true, false, false, true},
        {44, "Undefined", 0, true, false, false, true},
        {46, "Setup Name", 8, true, false, false, true},
        {47, "Undefined", 0, true, false, false, true},
        {49, "PCB Serial", 4, true, false, false, true},
        {50, "Undefined", 0, true, false, false, true},
        {65535, "Undefined", 0, true, false, false, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(canTransmitDataTypeName(row.code).toUtf8(), row.name) << row.code;
        EXPECT_EQ(canTransmitDataTypeSize(row.code), row.size) << row.code;
        // The size is available through two functions, and both must give the same answer for a
        // code, including 0 for codes outside the table.
        EXPECT_EQ(dataSpecByteLength(row.code), row.size) << row.code;
        EXPECT_EQ(isCanTransmitDataTypeBigEndian(row.code), row.bigEndian) << row.code;
        EXPECT_EQ(isCanTransmitDataTypeSigned(row.code), row.isSigned) << row.code;
        EXPECT_EQ(isCanTransmitDataTypeFloat(row.code), row.isFloat) << row.code;
        EXPECT_EQ(isCanTransmitDataTypeSpecial(row.code), row.special) << row.code;
    }
    int named = 0;
    // The counter is wider than the code on purpose: a 16-bit counter would wrap from 0xFFFF to 0
    // and the loop would never end.
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code)
        named += canTransmitDataTypeName(static_cast<std::uint16_t>(code)) != L"Undefined";
    // Guards against a name being added or lost at a code that the rows above don't list.
    EXPECT_EQ(named, 37);
}

TEST_F(CanTransmitTest, MessageSettersWriteTheirValuesAsNamedSteps)
{
    const CanTransmitMsg message = newMessage(0);
    struct Row
    {
        std::function<void()> edit;
        const char* step;
    };
    // The rows run in this order on one message, and the order counts: CAN FD is switched on
    // before the DLC of 20 is set, as classic CAN would cut it to 8. The message is disabled and
    // then enabled, so it ends up enabled with a stored 1.
    const Row rows[] = {
        {[&] { setCanTransmitMessageEnabled(message, false); }, "Disable CAN Transmit message"},
        {[&] { setCanTransmitMessageEnabled(message, true); }, "Enable CAN Transmit message"},
        {[&] { setCanTransmitMessageFd(message, true); }, "Set CAN Transmit Message 'CAN FD': true"},
        {[&] { setCanTransmitMessageBrs(message, false); }, "Set CAN Transmit Message 'Baud Rate Switch': false"},
        {[&] { setCanTransmitMessageWaitForAll(message, false); }, "Set CAN Transmit Message 'Wait for All': false"},
        {[&] { setCanTransmitMessageId(message, 0x20000123); }, "Set CAN Transmit Message CAN ID"},
        {[&] { setCanTransmitMessageDlc(message, 20); }, "Set CAN Transmit Message DLC"},
        {[&] { setCanTransmitMessageRate(message, 15); }, "Set CAN Transmit Message Rate"},
        {[&] { setCanTransmitMessageName(message, kelm::String(L"Engine")); }, "Set CAN Transmit Message Name"},
    };
    for (const Row& row : rows) {
        row.edit();
        EXPECT_EQ(lastStep(), row.step);
    }
    EXPECT_TRUE(message.isEnabled());
    EXPECT_EQ(valueOf<std::uint8_t>(message.item(), VID_ENABLED), 1);
    EXPECT_TRUE(message.isCanFd());
    EXPECT_EQ(valueOf<std::uint16_t>(message.item(), VID_PROTOCOL_TYPE), 2);
    EXPECT_FALSE(message.isBaudRateSwitch());
    EXPECT_FALSE(message.isWaitForAll());
    EXPECT_EQ(message.canId(), 0x20000123u);
    // Bit 29 of 0x20000123 only selects the extended form and is not stored. The remaining 29-bit
    // identifier, 0x123, sits in the upper bits of the 32-bit value, hence the shift by 3.
    EXPECT_EQ(valueOf<std::uint32_t>(message.item(), VID_EXT_CAN_OUTPUT), 0x123u << 3);
    EXPECT_FALSE(message.item()->hasValue(VID_CAN_OUTPUT));
    EXPECT_EQ(message.dlc(), 20);
    EXPECT_EQ(message.ratePeriodMs(), 120000u);
    EXPECT_EQ(message.name().toUtf8(), "Engine");

    // Back to classic CAN the stored length stays until it is set again.
    setCanTransmitMessageFd(message, false);
    EXPECT_EQ(message.dlc(), 20);
    setCanTransmitMessageDlc(message, 20);
    EXPECT_EQ(message.dlc(), 8);

    // A standard identifier goes back to the 16-bit form; one wider than 11 bits is refused.
    EXPECT_TRUE(setCanTransmitMessageId(message, 0x7FF));
    // 0x7FF << 5 is 0xFFE0, the largest standard identifier in its 16-bit form. Writing it has to
    // delete the extended value, or the message would carry two identifiers.
    EXPECT_EQ(valueOf<std::uint16_t>(message.item(), VID_CAN_OUTPUT), 0xFFE0);
    EXPECT_FALSE(message.item()->hasValue(VID_EXT_CAN_OUTPUT));
    // A refused identifier must leave no trace: the setter returns false, the old identifier stays
    // and the history does not grow.
    const std::size_t steps = history().size();
    EXPECT_FALSE(setCanTransmitMessageId(message, 0x800));
    EXPECT_EQ(message.canId(), 0x7FFu);
    EXPECT_EQ(history().size(), steps);
}

// Constructing a handle can write to the setup: a visible message is hidden on first contact, as
// an undo step of its own. Later handles find it hidden and record nothing.
TEST_F(CanTransmitTest, HandlesHideTheirMessageOnceAndCheckPortAndSensor)
{
    const kelm::RCPtr<SetupItem> visible = storedMessage("Old", 1, false);
    // Drops the step that stored the message, so the history below holds just the original state
    // and the hiding step.
    m_history.clearUndo();
    const CanTransmitMsg first(visible, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(valueOf<std::uint8_t>(visible, VID_HIDDEN), 1);
    EXPECT_THAT(history(), ElementsAre("Original State", "Set CAN Transmit Message Hide State"));
    const CanTransmitMsg second(visible, 1);
    EXPECT_TRUE(second);
    EXPECT_EQ(history().size(), 2u);

    // The item is a valid message but sits on port 1, so asking for it on port 0 gives an empty
    // handle.
    EXPECT_FALSE(CanTransmitMsg(visible, 0));
    EXPECT_FALSE(CanTransmitMsg(kelm::RCPtr<SetupItem>(), 0));
    // An ordinary channel is no message.
    const kelm::RCPtr<SetupItem> plain = edit([&] { return output("Oil P"); });
    EXPECT_FALSE(CanTransmitMsg(plain, 0));
    model().flushNodeEvents();
    EXPECT_FALSE(CanTransmitMsg(kelm::GuardedPtr<Channel>(model().unifiedChannelOfItem(plain).get()), 0));
    // The third entry is the edit that made the ordinary channel. The handles that came out empty
    // recorded nothing, so a failed check does not hide the item it was given.
    EXPECT_EQ(history().size(), 3u);

    // An item without VID_CAN_PORT is on port 0; from its listed channel the handle is the same.
    const kelm::RCPtr<SetupItem> unported = storedMessage("Zero", 0, true);
    edit([&] { unported->deleteValue(VID_CAN_PORT); });
    model().flushNodeEvents();
    const CanTransmitMsg listed(kelm::GuardedPtr<Channel>(model().unifiedChannelOfItem(unported).get()), 0);
    EXPECT_EQ(listed.item(), unported);
    EXPECT_TRUE(listed.channel());
}

// Callers may pass an empty handle without testing it first: getters answer with the defaults of a
// new signal or with zero, creation returns an empty signal, and setters and removal do nothing.
TEST_F(CanTransmitTest, EmptyHandlesReadDefaultsAndWriteNothing)
{
    const CanTransmitMsg none;
    EXPECT_EQ(none.name().toUtf8(), "");
    EXPECT_EQ(none.port(), 0);
    EXPECT_EQ(none.canId(), 0u);
    EXPECT_EQ(none.signalCount(), 0);
    EXPECT_FALSE(none.signalAt(0));
    EXPECT_FALSE(createCanTransmitSignal(none, -1));
    EXPECT_FALSE(isCanTransmitMessagePredefined(none));

    CanTransmitSignal empty;
    EXPECT_EQ(canTransmitSignalType(empty), 11);
    EXPECT_EQ(canTransmitSignalPosition(empty), 0);
    EXPECT_EQ(canTransmitSignalMultiplier(empty), 1.0);
    EXPECT_EQ(canTransmitSignalOffset(empty), 0.0);
    EXPECT_EQ(canTransmitSignalMessageDlc(empty), 0);
    EXPECT_FALSE(isCanTransmitSignalMessageFd(empty));
    EXPECT_FALSE(canTransmitSignalSource(empty));
    EXPECT_EQ(canTransmitSignalName(empty).toUtf8(), "Unsigned Int8");
    // A multiplier of 3 together with a source would call for a scaling channel on a real signal.
    // With no item to write to, none may appear, which the last check confirms.
    setCanTransmitSignalMultiplier(empty, 3.0);
    setCanTransmitSignalSource(empty, source("Oil P"));
    EXPECT_FALSE(repairCanTransmitSignal(empty));
    removeCanTransmitSignal(empty);
    EXPECT_TRUE(scalingChannels().empty());
}

TEST_F(CanTransmitTest, NewSignalsFollowThePreviousOne)
{
    const CanTransmitMsg message = newMessage(0);
    // The index names the signal to follow; -1 names none, so the new signal starts from the
    // defaults: type 11, position 0, multiplier 1 and offset 0.
    const CanTransmitSignal first = createCanTransmitSignal(message, -1);
    ASSERT_TRUE(first);
    EXPECT_EQ(lastStep(), "Add CAN transmit signal");
    EXPECT_EQ(valueOf<std::uint16_t>(first.item(), VID_DATA_SPEC), 11);
    EXPECT_EQ(valueOf<std::uint16_t>(first.item(), VID_POS), 0);
    EXPECT_EQ(valueOf<double>(first.item(), VID_MULTIPLIER), 1.0);
    EXPECT_EQ(valueOf<double>(first.item(), VID_OFFSET), 0.0);
    EXPECT_EQ(canTransmitSignalMessageDlc(first), 8);
    EXPECT_TRUE(scalingChannels().empty());

    setCanTransmitSignalType(first, 9);
    setCanTransmitSignalPosition(first, 3);
    const CanTransmitSignal second = createCanTransmitSignal(message, 0);
    EXPECT_EQ(canTransmitSignalType(second), 9);
    // The new signal takes over the previous one's type and starts right behind it: type 9 is 2
    // bytes long and begins at 3, so the next begins at 5.
    EXPECT_EQ(canTransmitSignalPosition(second), 5);
    EXPECT_EQ(message.signalAt(1), second);

    // Inserted after the first, before the second.
    setCanTransmitSignalType(first, 0);
    setCanTransmitSignalPosition(first, 4);
    setCanTransmitMessageFd(message, true);
    setCanTransmitMessageDlc(message, 64);
    const CanTransmitSignal third = createCanTransmitSignal(message, 0);
    EXPECT_EQ(canTransmitSignalType(third), 0);
    // Following the 8-byte signal at 4 would mean position 12, but the start is limited so that
    // the signal ends within the first 8 bytes. The message's DLC of 64 does not raise that limit.
    EXPECT_EQ(canTransmitSignalPosition(third), 0) << "8 - 8, on CAN FD too";
    EXPECT_EQ(message.signalAt(1), third);
    EXPECT_EQ(message.signalAt(2), second);
    EXPECT_EQ(message.signalCount(), 3);
    EXPECT_TRUE(isCanTransmitSignalMessageFd(third));
    EXPECT_EQ(canTransmitSignalMessageDlc(third), 64);
    // An index too large for the narrower integer type it is converted to throws instead of
    // wrapping round to some other position.
    EXPECT_THROW(createCanTransmitSignal(message, 40000), kelm::narrow_cast_error);
}

TEST_F(CanTransmitTest, SignalSettersNameTheirSteps)
{
    const CanTransmitMsg message = newMessage(0);
    const CanTransmitSignal signal = createCanTransmitSignal(message, -1);
    const kelm::GuardedPtr<Channel> oil = source("Oil P");
    struct Row
    {
        std::function<void()> edit;
        const char* step;
    };
    // The step texts carry the new value, with the type given by name and the numbers in short
    // form. The source comes last, when the multiplier, offset and units already call for a
    // scaling channel, and the newest step is still named after the source.
    const Row rows[] = {
        {[&] { setCanTransmitSignalType(signal, 35); }, "Set CAN transmit signal type to Boolean (8 bit)"},
        {[&] { setCanTransmitSignalPosition(signal, 7); }, "Set CAN transmit signal byte position to 7"},
        {[&] { setCanTransmitSignalMultiplier(signal, 0.1); }, "Set CAN transmit signal multiplier to 0.1"},
        {[&] { setCanTransmitSignalOffset(signal, -40); }, "Set CAN transmit signal scale offset to -40"},
        {[&] { setCanTransmitSignalUnits(signal, kelm::units::UnitID(kelm::String(L"speed:mph"))); },
         "Set CAN transmit signal units to speed:mph"},
        {[&] { setCanTransmitSignalSource(signal, oil); }, "Set CAN transmit signal source channel"},
    };
    for (const Row& row : rows) {
        row.edit();
        EXPECT_EQ(lastStep(), row.step);
    }
    // The last byte is the position plus the size minus one: a 1-byte Boolean at 7 ends at 7.
    EXPECT_EQ(canTransmitSignalLastByte(signal), 7);
    EXPECT_EQ(canTransmitSignalUnits(signal).toString().toUtf8(), "speed:mph");
    EXPECT_TRUE(hasCanTransmitSignalUnits(signal));

    // An unchanged value records nothing.
    const std::size_t steps = history().size();
    setCanTransmitSignalMultiplier(signal, 0.1);
    setCanTransmitSignalUnits(signal, kelm::units::UnitID(kelm::String(L"speed:mph")));
    EXPECT_EQ(history().size(), steps);
}

// Follows one signal through the life of its scaling channel: a direct link while nothing needs
// converting, a hidden channel between signal and source once scaling or units do, and a direct
// link again afterwards.
TEST_F(CanTransmitTest, ScalingOrUnitsPutAHiddenChannelBetweenSignalAndSource)
{
    const kelm::GuardedPtr<Channel> oil = source("Oil P");
    const CanTransmitMsg message = newMessage(0);
    const CanTransmitSignal signal = createCanTransmitSignal(message, -1);
    // Link targets are stored items, not live channels, so the source's item is fetched by name
    // through its main channel for the comparisons below.
    const kelm::RCPtr<SetupItem> oilItem = model().unifiedChannelOfItem(
        setupItem().findChildUtf16(TID_OUTPUT, VID_NAME, kelm::String(L"Oil P")))->mainChannel()->item();

    setCanTransmitSignalUnits(signal, kelm::units::UnitID(kelm::String(L"unitless:count")));
    setCanTransmitSignalSource(signal, oil);
    EXPECT_EQ(canTransmitSignalTarget(signal), oilItem) << "unitless units need no channel";
    EXPECT_EQ(canTransmitSignalSourceName(signal).toUtf8(), "Oil P");

    setCanTransmitSignalUnits(signal, kelm::units::UnitID(kelm::String(L"speed:mph")));
    ASSERT_EQ(scalingChannels().size(), 1u);
    // Copied out of the vector, which is a temporary and gone after this line; the copy also lets
    // later checks compare against the same item.
    const kelm::RCPtr<SetupItem> own = scalingChannels().front();
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // test for the prefix.
    EXPECT_EQ(nameOfItem(own).rfind("__cantx_signal_", 0), 0u);
    EXPECT_EQ(canTransmitSignalTarget(signal), own);
    EXPECT_EQ(own->getReference(1), oilItem);
    EXPECT_EQ(valueOf<std::uint8_t>(own, VID_HIDDEN), 1);
    EXPECT_EQ(valueOf<std::uint8_t>(own, VID_AUTO), 1);
    EXPECT_EQ(sensorValue(own, VID_MULTIPLIER), 1.0);
    EXPECT_EQ(sensorValue(own, VID_OFFSET), 0.0);
    model().flushNodeEvents();
    const kelm::GuardedPtr<SetupChannel> ownChannel = channelOfItem(own);
    ASSERT_TRUE(ownChannel);
    EXPECT_EQ(ownChannel->inputUnits().toString().toUtf8(), "speed:mph");
    EXPECT_EQ(ownChannel->unitsMode(), 3);
    // Asking for the signal's source looks through the hidden channel and returns the channel the
    // user chose; the name does the same. The raw link is available through the target.
    EXPECT_EQ(canTransmitSignalSource(signal), oil);
    EXPECT_EQ(canTransmitSignalName(signal).toUtf8(), "Oil P");

    // Scaling goes into the channel's sensor, undone.
    setCanTransmitSignalMultiplier(signal, 2.0);
    setCanTransmitSignalOffset(signal, 5.0);
    // The channel applies the inverse of the signal's scaling: the multiplier becomes 1 / 2 = 0.5
    // and the offset -5 / 2 = -2.5.
    EXPECT_EQ(sensorValue(own, VID_MULTIPLIER), 0.5);
    EXPECT_EQ(sensorValue(own, VID_OFFSET), -2.5);
    setCanTransmitSignalMultiplier(signal, 0.0);
    // A multiplier of 0 has no inverse, so it is treated as 1, which leaves just the offset to
    // undo: -5 / 1 = -5.
    EXPECT_EQ(sensorValue(own, VID_MULTIPLIER), 1.0);
    EXPECT_EQ(sensorValue(own, VID_OFFSET), -5.0);

    // Back to unscaled and without units, the signal links straight to its source again.
    setCanTransmitSignalMultiplier(signal, 1.0);
    setCanTransmitSignalOffset(signal, 0.0);
    // The scaling is back to neutral, but the units are still set and are reason enough to keep
    // the channel. It goes when the last reason goes.
    EXPECT_EQ(scalingChannels().size(), 1u);
    setCanTransmitSignalUnits(signal, {});
    EXPECT_TRUE(scalingChannels().empty());
    EXPECT_EQ(canTransmitSignalTarget(signal), oilItem);
    EXPECT_EQ(canTransmitSignalSource(signal), oil);
}

TEST_F(CanTransmitTest, ASourceChangeRepointsTheHiddenChannelOnly)
{
    const kelm::GuardedPtr<Channel> oil = source("Oil P");
    const kelm::GuardedPtr<Channel> water = source("Water T");
    const CanTransmitMsg message = newMessage(0);
    const CanTransmitSignal signal = createCanTransmitSignal(message, -1);
    // NaN is not equal to 1, so it counts as scaling and calls for a channel. Need alone is not
    // enough, though: a channel is made only once there is a source to feed it.
    setCanTransmitSignalMultiplier(signal, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(canTransmitSignalNeedsChannel(signal));
    EXPECT_TRUE(scalingChannels().empty()) << "no source, no channel";

    setCanTransmitSignalSource(signal, oil);
    ASSERT_EQ(scalingChannels().size(), 1u);
    const kelm::RCPtr<SetupItem> own = scalingChannels().front();
    setCanTransmitSignalSource(signal, water);
    // Compares the item itself, not just the count, so replacing the hidden channel with a new one
    // would fail here. A change of source has to keep the channel and move its input.
    EXPECT_EQ(scalingChannels(), std::vector<kelm::RCPtr<SetupItem>>{own});
    EXPECT_EQ(canTransmitSignalTarget(signal), own);
    model().flushNodeEvents();
    EXPECT_EQ(canTransmitSignalSource(signal), water);

    setCanTransmitSignalSource(signal, {});
    // Without a source the hidden channel has nothing to convert and is removed, even though the
    // multiplier still calls for one.
    EXPECT_TRUE(scalingChannels().empty());
    EXPECT_FALSE(canTransmitSignalSource(signal));
}

// A special type such as 35 describes the content by itself, so its name wins over the source. For
// an ordinary type the source's name wins, and the type's name stands in while there is no source.
TEST_F(CanTransmitTest, SignalsAreNamedByTypeOrSource)
{
    const kelm::GuardedPtr<Channel> oil = source("Oil P");
    const CanTransmitMsg message = newMessage(0);
    const CanTransmitSignal flag = createCanTransmitSignal(message, -1);
    setCanTransmitSignalType(flag, 35);
    setCanTransmitSignalSource(flag, oil);
    EXPECT_EQ(canTransmitSignalName(flag).toUtf8(), "Boolean (8 bit)");
    EXPECT_EQ(canTransmitSignalSourceName(flag).toUtf8(), "Oil P");

    const CanTransmitSignal plain = createCanTransmitSignal(message, -1);
    setCanTransmitSignalType(plain, 7);
    EXPECT_EQ(canTransmitSignalName(plain).toUtf8(), "Unsigned Int16 LE");
    setCanTransmitSignalSource(plain, oil);
    EXPECT_EQ(canTransmitSignalName(plain).toUtf8(), "Oil P");
    EXPECT_EQ(transmitSignalInput(*plain.item()).displayName.toUtf8(), "Oil P");
}

TEST_F(CanTransmitTest, RemovingAMessageTakesItsSignalsAndTheirChannels)
{
    const kelm::GuardedPtr<Channel> oil = source("Oil P");
    const CanTransmitMsg message = newMessage(0);
    for (int i = 0; i < 3; ++i) {
        const CanTransmitSignal signal = createCanTransmitSignal(message, -1);
        setCanTransmitSignalSource(signal, oil);
        setCanTransmitSignalOffset(signal, i);
    }
    // The offsets are 0, 1 and 2. The first leaves the signal unscaled and linked directly to its
    // source, so three signals make two hidden channels.
    EXPECT_EQ(scalingChannels().size(), 2u);
    const int outputs = itemCount(TID_OUTPUT);
    removeCanTransmitMessage(message);
    EXPECT_EQ(lastStep(), "Remove CAN Transmit Message CAN Tx1-1");
    EXPECT_TRUE(scalingChannels().empty());
    // Three outputs go: the message and its two scaling channels. The source channel and the
    // shared sensor belong to others too and must stay.
    EXPECT_EQ(itemCount(TID_OUTPUT), outputs - 3);
    EXPECT_EQ(itemCount(TID_CAN_OUTPUT_SSR), 1);
    EXPECT_TRUE(oil);

    // A single undo brings back the message and both channels, so the whole removal has to be one
    // step.
    m_history.undo();
    EXPECT_EQ(itemCount(TID_OUTPUT), outputs);
}

TEST_F(CanTransmitTest, PredefinedMessagesAreMarkedOnChannelOrItem)
{
    const CanTransmitMsg live = newMessage(0);
    EXPECT_FALSE(isCanTransmitMessagePredefined(live));
    edit([&] { setCanTransmitMessagePredefined(live); });
    EXPECT_EQ(valueOf<std::uint8_t>(live.item(), VID_PREDEFINED), 1);
    EXPECT_TRUE(isCanTransmitMessagePredefined(live));

    // There is no flush between storing the item and making the handle, so the handle has an item
    // but no channel. The mark then has to be written to and read from the item itself.
    const CanTransmitMsg stored(storedMessage("Stored", 0, true), 0);
    ASSERT_FALSE(stored.channel());
    EXPECT_FALSE(isCanTransmitMessagePredefined(stored));
    edit([&] { setCanTransmitMessagePredefined(stored); });
    EXPECT_TRUE(isCanTransmitMessagePredefined(stored));
}

// Stored values can lie outside what the setters would write, so reading has to cope with them: an
// unknown rate gives a period of 0, protocol type 7 is not CAN FD, an enabled value of 2 counts as
// true, and a missing DLC reads as 8.
TEST_F(CanTransmitTest, StoredValuesOfAnyWidthReadAsTheTables)
{
    const CanTransmitMsg message = newMessage(0);
    const CanTransmitSignal signal = createCanTransmitSignal(message, -1);
    edit([&] {
        signal.item()->insertValueT(VID_DATA_SPEC, std::uint16_t{27});
        signal.item()->insertValueT(VID_POS, std::uint16_t{65535});
        signal.item()->insertValueT(VID_MULTIPLIER, std::numeric_limits<double>::infinity());
        message.item()->insertValueT(VID_ABS_RATE, std::uint8_t{255});
        message.item()->insertValueT(VID_PROTOCOL_TYPE, std::uint16_t{7});
        message.item()->insertValueT(VID_ENABLED, std::uint8_t{2});
        message.item()->deleteValue(VID_CAN_DLC);
    });
    EXPECT_EQ(canTransmitSignalSize(signal), 0);
    // Type 27 has size 0. Position plus size minus one would give 65534, a byte before the
    // signal's start, so the last byte stays at the position itself.
    EXPECT_EQ(canTransmitSignalLastByte(signal), 65535);
    EXPECT_TRUE(canTransmitSignalNeedsChannel(signal));
    EXPECT_EQ(message.ratePeriodMs(), 0u);
    EXPECT_FALSE(message.isCanFd());
    EXPECT_TRUE(message.isEnabled());
    EXPECT_EQ(message.dlc(), 8);
    EXPECT_EQ(canTransmitSignalMessageDlc(signal), 8);
}

TEST_F(CanTransmitTest, TheRepairCompletesASignalThroughItsSetters)
{
    const CanTransmitMsg message = newMessage(0);
    // The signal is inserted as an empty group below the message, bypassing the creation call, so
    // it has none of the values a new signal is given.
    const CanTransmitSignal bare(edit([&] { return kelm::RCPtr<SetupItem>(message.item()->insertChild(TID_GROUP, 0)); }));
    m_history.clearUndo();
    // True means that something was filled in. The missing values become the defaults of a new
    // signal, which need no scaling channel.
    EXPECT_TRUE(edit([&] { return repairCanTransmitSignal(bare); }));
    EXPECT_EQ(valueOf<std::uint16_t>(bare.item(), VID_DATA_SPEC), 11);
    EXPECT_EQ(valueOf<std::uint16_t>(bare.item(), VID_POS), 0);
    EXPECT_EQ(valueOf<double>(bare.item(), VID_MULTIPLIER), 1.0);
    EXPECT_EQ(valueOf<double>(bare.item(), VID_OFFSET), 0.0);
    // Nothing is missing any more, so a second repair reports false and can be run repeatedly
    // without changing the signal.
    EXPECT_FALSE(repairCanTransmitSignal(bare));
    EXPECT_TRUE(scalingChannels().empty());
}
