// CAN request items: creation with its names and defaults, the look-up of a channel's item,
// the reads and writes with their undo steps and stored forms.
#include "can/setup_canrequest.h"

#include "can/test_canfixture.h"
#include "support/test_storecopy.h"

#include "channels/setup_unifiedchannel.h"

#include "base/kelm_exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using ::testing::ElementsAre;

namespace {

class CanRequestTest : public CanSetupTest
{
protected:
    CanRequestItem newItem(int port = 0, const CanRequestItem& templateItem = {})
    {
        return createCanRequestItem(model(), templateItem, port);
    }

    std::string lastStep() { return history().back(); }
};

} // namespace

TEST_F(CanRequestTest, ANewItemHasTheDefaultsAndThePortsNextName)
{
    const CanRequestItem first = newItem(0);
    ASSERT_TRUE(first);
    const kelm::RCPtr<SetupItem>& item = first.item();
    EXPECT_EQ(canRequestName(first).toUtf8(), "CAN Request P1-1");
    EXPECT_EQ(canRequestId(first), 0x100u);
    EXPECT_EQ(valueOf<std::uint16_t>(item, VID_CAN_OUTPUT), 0x2000);
    EXPECT_EQ(canRequestRate(first), 100);
    EXPECT_EQ(canRequestDlc(first), 8);
    EXPECT_EQ(valueOf<std::uint64_t>(item, VID_RAW_VALUE_64), 0u);
    EXPECT_FALSE(hasCanRequestRespondTo(first));
    EXPECT_EQ(valueOf<std::uint8_t>(item, VID_HIDDEN), 1);
    ASSERT_EQ(setupItem().childCount(TID_CAN_TX_WAKEUP), 1);
    EXPECT_EQ(nameOfItem(setupItem().childAt(TID_CAN_TX_WAKEUP, 0)), "CANTXWAKEUP");
    EXPECT_EQ(item->getReference(SensorReference), setupItem().childAt(TID_CAN_TX_WAKEUP, 0));
    EXPECT_THAT(history(), ElementsAre("Original State", "Create CAN request item"));

    EXPECT_EQ(canRequestName(newItem(0)).toUtf8(), "CAN Request P1-2");
    EXPECT_EQ(canRequestName(newItem(2)).toUtf8(), "CAN Request P3-1");
    EXPECT_EQ(setupItem().childCount(TID_CAN_TX_WAKEUP), 1);

    // A removed name is free again.
    edit([&] { removeCanRequestItem(first); });
    EXPECT_FALSE(first);
    EXPECT_EQ(canRequestName(first).toUtf8(), "");
    EXPECT_EQ(canRequestName(newItem(0)).toUtf8(), "CAN Request P1-1");
}

TEST_F(CanRequestTest, OnlyTheRateComesFromAValidTemplate)
{
    const CanRequestItem templateItem = newItem(0);
    setCanRequestRate(templateItem, 0);
    setCanRequestId(templateItem, 0x123);
    setCanRequestDlc(templateItem, 2);
    const CanRequestItem copy = newItem(0, templateItem);
    EXPECT_EQ(canRequestRate(copy), 0);
    EXPECT_EQ(canRequestId(copy), 0x100u);
    EXPECT_EQ(canRequestDlc(copy), 8);
    EXPECT_EQ(canRequestRate(newItem(0, CanRequestItem())), 100);
}

TEST_F(CanRequestTest, TheHandleOfAChannelChecksPortAndSensor)
{
    const CanRequestItem item = newItem(1);
    const kelm::GuardedPtr<Channel> channel = item.channel();
    EXPECT_EQ(canRequestItemOf(channel, 1), item);
    EXPECT_FALSE(canRequestItemOf(channel, 0));

    const kelm::RCPtr<SetupItem> plain = edit([&] { return output("Oil P"); });
    model().flushNodeEvents();
    const std::size_t steps = history().size();
    EXPECT_FALSE(canRequestItemOf(kelm::GuardedPtr<Channel>(model().unifiedChannelOfItem(plain).get()), 0));
    EXPECT_EQ(history().size(), steps);

    // A visible item is hidden the first time it is listed, as a step of its own.
    edit([&] { item.item()->deleteValue(VID_HIDDEN); });
    m_history.clearUndo();
    EXPECT_TRUE(canRequestItemOf(channel, 1));
    EXPECT_EQ(valueOf<std::uint8_t>(item.item(), VID_HIDDEN), 1);
    EXPECT_THAT(history(), ElementsAre("Original State", "Set CAN Transmit Message Hide State"));
    EXPECT_TRUE(canRequestItemOf(channel, 1));
    EXPECT_EQ(history().size(), 2u);

    // From the item alone the handle finds the listed channel.
    EXPECT_EQ(CanRequestItem(item.item()), item);
}

TEST_F(CanRequestTest, WritesStoreTheirFormsAsNamedSteps)
{
    const CanRequestItem item = newItem(0);
    struct Row
    {
        std::function<void()> edit;
        const char* step;
    };
    const Row rows[] = {
        {[&] { setCanRequestByte(item, 2, 0xAB); }, "Set CAN Transmit Message Value"},
        {[&] { setCanRequestId(item, 0x20001234); }, "Set CAN Transmit Message CAN ID"},
        {[&] { setCanRequestRespondTo(item, 0x7FF); }, "Set CAN Transmit Message Respond-to CAN ID"},
        {[&] { setCanRequestDlc(item, 0); }, "Set CAN Transmit Message DLC"},
    };
    for (const Row& row : rows) {
        row.edit();
        EXPECT_EQ(lastStep(), row.step);
    }
    EXPECT_EQ(canRequestValue(item), std::uint64_t{0xAB} << 16);
    EXPECT_EQ(canRequestByte(item, 2), 0xAB);
    EXPECT_EQ(canRequestByte(item, 3), 0);
    EXPECT_EQ(canRequestByte(item, 8), 0);
    EXPECT_EQ(canRequestId(item), 0x20001234u);
    EXPECT_FALSE(item.item()->hasValue(VID_CAN_OUTPUT));
    EXPECT_EQ(valueOf<std::uint16_t>(item.item(), VID_RESPOND_TO_CAN_CODE), 0xE0FF);
    EXPECT_EQ(canRequestRespondTo(item), 0x7FFu);
    EXPECT_EQ(canRequestRate(item), 100) << "the respond-to identifier leaves the rate";
    // Length 0: no byte is used, the data stays.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(isCanRequestByteUsed(item, i)) << i;
    EXPECT_EQ(canRequestValue(item), std::uint64_t{0xAB} << 16);

    setCanRequestRespondTo(item, 0x20001234);
    EXPECT_EQ(valueOf<std::uint32_t>(item.item(), VID_RESPOND_TO_EXT_CAN_CODE), 0xA091u);
    EXPECT_FALSE(item.item()->hasValue(VID_RESPOND_TO_CAN_CODE));
    EXPECT_EQ(canRequestRespondTo(item), 0x20001234u);

    // The rate ends responding, in the same step.
    const std::size_t steps = history().size();
    setCanRequestRate(item, 50);
    EXPECT_EQ(history().size(), steps + 1);
    EXPECT_EQ(lastStep(), "Set CAN Transmit Message Rate");
    EXPECT_FALSE(hasCanRequestRespondTo(item));
    EXPECT_EQ(canRequestRate(item), 50);
    m_history.undo();
    EXPECT_TRUE(hasCanRequestRespondTo(item));
    EXPECT_EQ(canRequestRate(item), 100);
}

TEST_F(CanRequestTest, LengthsAndIdentifiersStayWithinTheirStoredWidths)
{
    const CanRequestItem item = newItem(0);
    struct Row
    {
        unsigned asked;
        std::uint8_t stored;
    };
    // Taken as an unsigned byte: 264 is 8, 265 is 9.
    for (const Row& row : {Row{0, 0}, Row{8, 8}, Row{9, 8}, Row{12, 8}, Row{200, 8}, Row{255, 8}, Row{264, 8},
                           Row{258, 2}}) {
        setCanRequestDlc(item, row.asked);
        EXPECT_EQ(valueOf<std::uint8_t>(item.item(), VID_CAN_DLC), row.stored) << row.asked;
    }
    setCanRequestDlc(item, 3);
    EXPECT_TRUE(isCanRequestByteUsed(item, 2));
    EXPECT_FALSE(isCanRequestByteUsed(item, 3));
    EXPECT_FALSE(isCanRequestByteUsed(item, -1));

    // A standard identifier wider than 11 bits would lose its high bits: refused.
    const std::size_t steps = history().size();
    EXPECT_FALSE(setCanRequestId(item, 0x800));
    EXPECT_FALSE(setCanRequestRespondTo(item, 0xFFFF));
    EXPECT_EQ(canRequestId(item), 0x100u);
    EXPECT_FALSE(hasCanRequestRespondTo(item));
    EXPECT_EQ(history().size(), steps);
    EXPECT_TRUE(setCanRequestId(item, 0x7FF));
    EXPECT_EQ(valueOf<std::uint16_t>(item.item(), VID_CAN_OUTPUT), 0xFFE0);
    EXPECT_FALSE(item.item()->hasValue(VID_EXT_CAN_OUTPUT));

    // Any stored data reads byte by byte.
    edit([&] { item.item()->insertValueT(VID_RAW_VALUE_64, ~std::uint64_t{0}); });
    EXPECT_EQ(canRequestByte(item, 7), 0xFF);
    setCanRequestByte(item, 9, 0);
    EXPECT_EQ(canRequestValue(item), ~std::uint64_t{0});
}

TEST(CanRequestCreation, AFailedCreationLeavesTheSetupAsItWas)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(9);
    kelm::CommandHistory history;
    setup->setUndoHandler(&history);
    const auto before = setuptest::storeOf(*setup);
    try {
        createCanRequestItem(*setup, {}, 0);
        ADD_FAILURE() << "no failure";
    } catch (const kelm::InternalException& error) {
        EXPECT_EQ(error.message().toUtf8(), "Unexpected failure to create request item");
    }
    EXPECT_TRUE(setuptest::sameStores(*before, *setuptest::storeOf(*setup)));
    setup->setUndoHandler(nullptr);
}

TEST(CanRequestHandle, AnEmptyHandleReadsDefaults)
{
    const CanRequestItem none;
    EXPECT_FALSE(none);
    EXPECT_EQ(canRequestId(none), 0u);
    EXPECT_EQ(canRequestName(none).toUtf8(), "");
    EXPECT_EQ(canRequestDlc(none), 8);
    EXPECT_EQ(canRequestRate(none), 0);
    EXPECT_FALSE(setCanRequestId(none, 0x100));
    setCanRequestRate(none, 5);
    removeCanRequestItem(none);
    EXPECT_EQ(none, CanRequestItem());
}

TEST_F(CanRequestTest, CopiesShareTheChannelAndMovesTakeItOver)
{
    CanRequestItem item = newItem(0);
    const CanRequestItem copy = item;
    EXPECT_EQ(copy, item);
    EXPECT_EQ(copy.item(), item.item());

    CanRequestItem moved = std::move(item);
    EXPECT_EQ(moved, copy);
    EXPECT_FALSE(item.channel()) << "the watcher went with the move";
    EXPECT_EQ(item.item(), copy.item()) << "the item is shared";

    // A handle over the item alone reads and writes before any channel lists it.
    const CanRequestItem itemOnly(item.item());
    setCanRequestValue(itemOnly, 0x0102);
    EXPECT_EQ(canRequestByte(copy, 1), 0x01);

    edit([&] { removeCanRequestItem(moved); });
    EXPECT_FALSE(copy) << "every copy sees the channel go";
}
