// The receive signal's remaining operations: the start bit as a signal database numbers it, a
// layout kept only in the legacy byte mask, the message-wide protocol switch, the initial value
// as text, marking a signal predefined, erasing it, and the texts and predicates the receive
// page asks.
#include "can/setup_cansetupsignal.h"

#include "can/test_canfixture.h"

#include "can/setup_candbcdata.h"
#include "can/setup_canvalues.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "data/kelm_canbits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using ::testing::ElementsAre;

namespace {

class CanSignalRestTest : public CanSetupTest
{
protected:
    CanSetupSignal signalOn(std::uint32_t identifier, int port = 0)
    {
        return edit([&] {
            CanSetupSignal signal = newSignal(port);
            signal.setCanId(identifier);
            return signal;
        });
    }
};

// Where a Motorola bit travels: bit 7 of byte 0 first.
int sequenceIndex(int position)
{
    return (position & ~7) + 7 - (position & 7);
}

} // namespace

TEST_F(CanSignalRestTest, TheDbcStartBitOfABigEndianSignalIsItsMostSignificantBit)
{
    const struct
    {
        std::uint16_t start;
        std::uint16_t length;
        bool bigEndian;
        std::int32_t dbc;
    } cases[] = {{12, 4, true, 15}, {12, 8, true, 3}, {8, 16, true, 7}, {56, 64, true, 7},
                 {12, 4, false, 12}, {40, 16, false, 40}};
    CanSetupSignal signal = newSignal();
    for (const auto& c : cases) {
        edit([&] {
            signal.setByteOrder(c.bigEndian);
            signal.setBitLength(c.length);
            signal.setStartBit(c.start);
        });
        EXPECT_EQ(signal.dbcStartBit(), c.dbc) << c.start << "/" << c.length << (c.bigEndian ? " BE" : " LE");
    }
    EXPECT_EQ(toLeastSignificantBit(7, 8, true), 0);
    EXPECT_EQ(toLeastSignificantBit(3, 4, true), 0);

    // Every big-endian signal a CAN FD frame holds comes back from its DBC start bit.
    int checked = 0;
    for (int start = 0; start < 512; ++start) {
        for (int length = 1; length <= 64; ++length) {
            if (sequenceIndex(start) < length - 1)
                continue;   // its most significant bit would lie before the frame
            const std::int32_t dbc = kelm::msbStartBit(start, length, kelm::MotorolaByteOrder);
            ASSERT_GE(dbc, 0) << start << "/" << length;
            ASSERT_EQ(toLeastSignificantBit(dbc, length, true), start) << start << "/" << length;
            ++checked;
        }
    }
    EXPECT_GT(checked, 30000);
}

TEST_F(CanSignalRestTest, ALayoutKeptOnlyInTheLegacyMaskIsReadAndMadeExplicitByTheFirstEdit)
{
    CanSetupSignal signal = newSignal();
    const kelm::RCPtr<SetupItem> source = signal.sourceItem();
    edit([&] {
        for (const std::uint16_t vid : {VID_CAN_DBC_START_BIT, VID_CAN_DBC_LENGTH, VID_CAN_DBC_DATA_TYPE})
            source->deleteValue(vid);
        source->insertValueT(VID_CANMASK, std::uint8_t{0x30});
        source->insertValueT(VID_CAN_DATA_TYPE, std::uint32_t{0});
    });
    ASSERT_TRUE(signal.isBigEndian());
    EXPECT_EQ(signal.startBit(), 40) << "32 + 16 - 8";
    EXPECT_EQ(signal.bitLength(), 16);
    EXPECT_EQ(signal.dataType(), 1);

    signal.setStartBit(8);
    EXPECT_EQ(valueOf<std::uint8_t>(source, VID_CAN_DBC_START_BIT), 8);
    EXPECT_EQ(valueOf<std::uint8_t>(source, VID_CAN_DBC_LENGTH), 16) << "written before the edit";
    EXPECT_EQ(valueOf<std::uint8_t>(source, VID_CAN_DBC_DATA_TYPE), 1);

    // A start bit without a length is an explicit layout of length 0; a value type of its own
    // wins over the mask's.
    edit([&] {
        source->deleteValue(VID_CAN_DBC_LENGTH);
        source->insertValueT(VID_CAN_DATA_TYPE, std::uint32_t{0x100});
    });
    EXPECT_EQ(signal.bitLength(), 0);
    EXPECT_EQ(signal.dataType(), 1);
    edit([&] { source->deleteValue(VID_CAN_DBC_DATA_TYPE); });
    EXPECT_EQ(signal.dataType(), 0) << "the explicit layout without a type";
}

TEST_F(CanSignalRestTest, TheMessageProtocolSwitchesEverySignalOfTheIdentifierInOneStep)
{
    CanSetupSignal first = signalOn(0x100);
    CanSetupSignal second = signalOn(0x100);
    CanSetupSignal extended = signalOn(0x20000100);
    CanSetupSignal third = signalOn(0x100);
    CanSetupSignal otherPort = signalOn(0x100, 1);
    m_history.clearUndo();

    second.setMessageCanFdMode(true);
    EXPECT_THAT(history(), ElementsAre("Original State", "Set CAN-FD mode on Message #100"));
    for (const CanSetupSignal* signal : {&first, &second, &third})
        EXPECT_TRUE(signal->isCanFd()) << signal->name().toUtf8();
    EXPECT_FALSE(extended.isCanFd());
    EXPECT_FALSE(otherPort.isCanFd());

    m_history.undo();
    for (const CanSetupSignal* signal : {&first, &second, &third})
        EXPECT_FALSE(signal->isCanFd()) << signal->name().toUtf8();

    EXPECT_EQ(canMessageSize({}), 8);
    EXPECT_EQ(canMessageId({}), 0u);
    EXPECT_EQ(canMessageSize({first, extended}), 8);
    second.setCanFdMode(true);
    EXPECT_EQ(canMessageSize({second, first}), 64);
    EXPECT_EQ(canMessageId({extended, first}), 0x20000100u);
}

TEST_F(CanSignalRestTest, TheInitialValueAsText)
{
    CanSetupSignal signal = newSignal();
    EXPECT_EQ(signal.initialValueText().toUtf8(), "-");
    const struct
    {
        const wchar_t* text;
        bool accepted;
        std::optional<double> stored;
    } cases[] = {
        {L"1e3", true, 1000.0},
        {L"abc", false, 1000.0},
        {L"12abc", false, 1000.0},
        {L"-2.5", true, -2.5},
        {L"-", true, std::nullopt},
        {L"-inf", true, -std::numeric_limits<double>::infinity()},
        {L"", true, std::nullopt},
        {L"+inf", true, std::numeric_limits<double>::infinity()},
        {L" 7 ", true, 7.0},
    };
    for (const auto& c : cases) {
        const kelm::String text(c.text);
        EXPECT_EQ(signal.setInitialValueText(text), c.accepted) << text.toUtf8();
        EXPECT_EQ(signal.initialValue(), c.stored) << text.toUtf8();
    }
    EXPECT_EQ(signal.initialValueText().toUtf8(), "7");

    // The shown text of a value with more digits than six reads back to the very same value.
    ASSERT_TRUE(signal.setInitialValueText(L"1.5555555555555555555555"));
    const std::optional<double> typed = signal.initialValue();
    ASSERT_TRUE(signal.setInitialValueText(signal.initialValueText()));
    EXPECT_EQ(signal.initialValue(), typed) << signal.initialValueText().toUtf8();
}

TEST_F(CanSignalRestTest, MarkingPredefinedReachesTheSourceTheChannelItemAndTheLiveChannel)
{
    CanSetupSignal signal = newSignal();
    ASSERT_TRUE(signal.channel());
    EXPECT_FALSE(signal.isPredefined());
    edit([&] { signal.markPredefined(); });
    model().flushNodeEvents();
    EXPECT_EQ(valueOf<std::uint8_t>(signal.sourceItem(), VID_PREDEFINED), 1);
    EXPECT_EQ(valueOf<std::uint8_t>(signal.channelItem(), VID_PREDEFINED), 1);
    ASSERT_TRUE(signal.channel());
    EXPECT_TRUE(signal.channel()->kindFlags().has(ChannelFilterFlag::Predefined));
    EXPECT_TRUE(signal.isPredefined());
    // A handle on the item alone marks the item.
    CanSetupSignal other = newSignal();
    CanSetupSignal byItem(other.channelItem());
    edit([&] { byItem.markPredefined(); });
    EXPECT_EQ(valueOf<std::uint8_t>(other.channelItem(), VID_PREDEFINED), 1);
    EXPECT_TRUE(byItem.isPredefined());
}

TEST_F(CanSignalRestTest, ErasingRemovesTheChannelItsItemsAndSourceInTheCallersStep)
{
    CanSetupSignal kept = newSignal();
    CanSetupSignal signal = newSignal();
    const kelm::RCPtr<SetupItem> channelItem = signal.channelItem();
    const kelm::RCPtr<SetupItem> source = signal.sourceItem();
    m_history.clearUndo();
    edit([&] { signal.erase(); });
    EXPECT_THAT(history(), ElementsAre("Original State", "fixture"));
    EXPECT_FALSE(channelItem->isAttached());
    EXPECT_FALSE(source->isAttached());
    EXPECT_FALSE(signal.sourceItem());
    EXPECT_FALSE(signal.channel());
    EXPECT_TRUE(kept.sourceItem()->isAttached());
    // Nothing more to erase.
    signal.erase();
    CanSetupSignal().erase();

    m_history.undo();
    model().flushNodeEvents();
    EXPECT_TRUE(model().hasNamedItem(TID_OUTPUT, L"CAN1.2"));
    EXPECT_TRUE(model().hasNamedItem(TID_SOURCE, L"CAN1.2"));
}

TEST_F(CanSignalRestTest, ErasingAChannelItemWithoutChannelRemovesTheItemInAStepOfItsOwn)
{
    // A setup without channel model: its channel items have no channel objects.
    {
        const SetupCompanionFactories saved = setupCompanionFactories();
        setupCompanionFactories() = {};
        useSetup(newSetupModel(DisplayType));
        setupCompanionFactories() = saved;
    }
    const kelm::RCPtr<SetupItem> channelItem = edit([&] {
        const kelm::RCPtr<SetupItem> equipment = model().equipmentItem(0);
        const kelm::RCPtr<SetupItem> source = equipment->insertChild(TID_SOURCE, -1);
        source->setString(VID_NAME, L"Oil - CAN");
        source->insertValueT(VID_CAN_OUTPUT, std::uint16_t{0x8000});
        kelm::RCPtr<SetupItem> item = output("Oil");
        item->setReference(1, VID_NAME, *source);
        return item;
    });
    CanSetupSignal signal(channelItem);
    ASSERT_FALSE(model().channelOf(channelItem)) << "the fixture shows no channel object";
    m_history.clearUndo();
    signal.erase();
    EXPECT_THAT(history(), ElementsAre("Original State", "Remove channel Oil"));
    EXPECT_FALSE(channelItem->isAttached());
    EXPECT_FALSE(signal.channelItem());
    EXPECT_FALSE(signal.sourceItem());
}

TEST_F(CanSignalRestTest, TextsAndPredicatesOfTheReceivePage)
{
    CanSetupSignal signal = newSignal();
    EXPECT_EQ(signal.description().toUtf8(), "CAN1.1");
    signal.setComment(L"Oil pressure");
    EXPECT_EQ(signal.description().toUtf8(), "Oil pressure");
    EXPECT_EQ(signal.multiplexText().toUtf8(), "Off");
    EXPECT_EQ(signal.multiplexToolTip().toUtf8(), "Not Multiplexed");
    EXPECT_FALSE(signal.isMultiplexed());
    EXPECT_TRUE(signal.matchesMultiplexValue(5));
    EXPECT_EQ(signal.filterText().toUtf8(), "");
    EXPECT_TRUE(signal.unitsText().empty());
    signal.setUnits(kelm::units::UnitID(L"pressure:bar"));
    EXPECT_EQ(signal.unitsText(), model().unitsText(signal.units()));
    EXPECT_FALSE(signal.unitsText().empty());
    EXPECT_TRUE(CanSetupSignal().unitsText().empty());

    signal.setMultiplexMode(2, 4294967295u);
    EXPECT_EQ(signal.multiplexText().toUtf8(), "m=4294967295");
    EXPECT_TRUE(signal.isMultiplexed());
    EXPECT_TRUE(signal.matchesMultiplexValue(4294967295u));
    EXPECT_FALSE(signal.matchesMultiplexValue(5));
    signal.setMultiplexMode(1, 0);
    EXPECT_TRUE(signal.isMultiplexed());
    EXPECT_TRUE(signal.matchesMultiplexValue(5));
    EXPECT_EQ(signal.multiplexText().toUtf8(), "Multiplexor");

    // A multiplexed signal whose multiplexor exists but whose copy went missing.
    CanSetupSignal multiplexed = newSignal();
    multiplexed.setMultiplexMode(2, 1);
    EXPECT_FALSE(multiplexed.isMultiplexorLayoutMissing());
    edit([&] { multiplexed.sourceItem()->deleteValue(VID_CAN_MULTIPLEX_LENGTH); });
    EXPECT_TRUE(multiplexed.isMultiplexorLayoutMissing());

    // A protected signal shows "-", as does a handle without source.
    edit([&] { signal.sourceItem()->insertValueT(VID_PROTECTED_CAN_DBC_LENGTH, std::uint8_t{8}); });
    EXPECT_EQ(signal.multiplexText().toUtf8(), "-");
    EXPECT_EQ(signal.multiplexToolTip().toUtf8(), "-");
    EXPECT_EQ(CanSetupSignal().multiplexText().toUtf8(), "-");
    EXPECT_EQ(CanSetupSignal().initialValueText().toUtf8(), "-");

    ASSERT_TRUE(signal.channel());
    const kelm::GuardedPtr<UnifiedChannel> unified = signal.channel()->unifiedChannel();
    ASSERT_TRUE(unified);
    EXPECT_TRUE(signal.belongsTo(*unified));
    ASSERT_TRUE(multiplexed.channel());
    EXPECT_FALSE(multiplexed.belongsTo(*unified));
}

TEST_F(CanSignalRestTest, AMultiplexorPastBit255IsCopiedAsTheWidestTheCopyHolds)
{
    CanSetupSignal multiplexor = newSignal();
    CanSetupSignal multiplexed = newSignal();
    edit([&] {
        multiplexor.setCanFdMode(true);
        multiplexor.setStartBit(300);
        multiplexor.setBitLength(8);
        multiplexor.setMultiplexMode(1, 0);
        multiplexed.setMultiplexMode(2, 3);
    });
    EXPECT_EQ(valueOf<std::uint8_t>(multiplexed.sourceItem(), VID_CAN_MULTIPLEX_START_BIT), 255);
    EXPECT_EQ(valueOf<std::uint8_t>(multiplexed.sourceItem(), VID_CAN_MULTIPLEX_LENGTH), 8);

    // A multiplexor kept in the legacy mask or only in protected values gives its layout too.
    edit([&] {
        const kelm::RCPtr<SetupItem> source = multiplexor.sourceItem();
        for (const std::uint16_t vid : {VID_CAN_DBC_START_BIT_16, VID_CAN_DBC_LENGTH_16, VID_CAN_DBC_START_BIT,
                                        VID_CAN_DBC_LENGTH, VID_PROTOCOL_TYPE})
            canvalues::erase(*source, vid);
        source->insertValueT(VID_CANMASK, std::uint8_t{0x04});
        source->insertValueT(VID_CAN_DATA_TYPE, std::uint32_t{0});
        multiplexed.updateMultiplexorLayout();
    });
    EXPECT_EQ(valueOf<std::uint8_t>(multiplexed.sourceItem(), VID_CAN_MULTIPLEX_START_BIT), 16);
    edit([&] {
        const kelm::RCPtr<SetupItem> source = multiplexor.sourceItem();
        source->deleteValue(VID_CANMASK);
        source->insertValueT(VID_PROTECTED_CAN_DBC_START_BIT, std::uint8_t{48});
        source->insertValueT(VID_PROTECTED_CAN_DBC_LENGTH, std::uint8_t{4});
        multiplexed.updateMultiplexorLayout();
    });
    EXPECT_EQ(valueOf<std::uint8_t>(multiplexed.sourceItem(), VID_CAN_MULTIPLEX_START_BIT), 48);
    EXPECT_EQ(valueOf<std::uint8_t>(multiplexed.sourceItem(), VID_CAN_MULTIPLEX_LENGTH), 4);
}

// Values a file may hold: every query answers within its width and writes nothing.
TEST_F(CanSignalRestTest, OddStoredValuesAnswerWithinTheirWidthsAndWriteNothing)
{
    CanSetupSignal signal = newSignal();
    const kelm::RCPtr<SetupItem> source = signal.sourceItem();
    edit([&] {
        source->deleteValue(VID_CAN_DBC_LENGTH);
        source->insertValueT(VID_CAN_DBC_DATA_TYPE, std::uint8_t{200});
        source->insertValueT(VID_CAN_DBC_START_BIT_16, std::uint16_t{65535});
        source->insertValueT(VID_CAN_DBC_MULTIPLEX_INDEX, std::uint32_t{4294967295u});
        source->insertValueT(VID_CANMASK, std::uint8_t{0});
    });
    model().flushNodeEvents();
    m_history.clearUndo();
    EXPECT_EQ(signal.startBit(), 65535);
    EXPECT_EQ(signal.bitLength(), 0);
    EXPECT_EQ(signal.dataType(), 200);
    EXPECT_FALSE(signal.isFloatType());
    EXPECT_EQ(signal.multiplexValue(), 4294967295u);
    EXPECT_EQ(signal.multiplexToolTip().toUtf8(), "Multiplex Index: 4294967295 (0xFFFFFFFF)");
    EXPECT_EQ(signal.dbcStartBit(), kelm::msbStartBit(65535, 0, kelm::MotorolaByteOrder));
    EXPECT_FALSE(signal.isMultiplexorLayoutMissing());
    static_cast<void>(signal.description());
    static_cast<void>(signal.filterText());
    EXPECT_THAT(history(), ElementsAre("Original State"));
}
