// The setup's channel look-ups that the channel model answers (by name with a filter, the
// unified channel of an item, the menu channel) and the clearing of a port's CAN receive
// channels when the port changes its mode.
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "core/kelm_command.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

class SetupForwardsTest : public SetupChannelTest
{
protected:
    SetupForwardsTest() { useSetup(newSetupModel(DisplayType)); }

    ~SetupForwardsTest() override
    {
        // The setup goes before the companion factories are restored.
        m_bound.clear();
        m_model->setUndoHandler(nullptr);
        m_model.reset();
    }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }

    // A CAN receive source under the setup item on the port, and an output channel it feeds.
    kelm::RCPtr<SetupItem> canChannel(const char* name, std::uint8_t port)
    {
        const kelm::RCPtr<SetupItem> source = rawSource((std::string(name) + " Source").c_str());
        setByte(source, VID_CAN_PORT, port);
        const kelm::RCPtr<SetupItem> channel = output(name);
        connect(channel, 1, source);
        return channel;
    }

    // Ports 0 and 1 as CAN ports.
    void makeCanPorts()
    {
        edit([&] {
            while (setupItem().childCount(TID_CONNECTION) < 2)
                setupItem().appendChild(TID_CONNECTION);
            for (std::int32_t port = 0; port < 2; ++port)
                setupItem().childAt(TID_CONNECTION, port)->deleteValue(VID_OBDII_PID);
        });
    }

    bool exists(const char* name) { return model().findChannelItemByName(name) != nullptr; }

    // The names of the commands of the last step of the history, one level down.
    std::vector<std::string> lastStepParts()
    {
        std::vector<std::string> parts;
        const auto* step = dynamic_cast<const kelm::MacroCommand*>(
            m_history.entryCommand(static_cast<std::size_t>(m_history.rowCount() - 2)));
        if (step) {
            for (const auto& command : step->commands())
                parts.push_back(command->text().toUtf8());
        }
        return parts;
    }

    ScopedChannelCompanion m_companion;
};

} // namespace

TEST_F(SetupForwardsTest, FindChannelByNameGivesThePartOfTheChannelThatTheFilterAdmits)
{
    const kelm::RCPtr<SetupItem> oilItem = output("Oil");
    const kelm::RCPtr<SetupItem> canItem = rawSource("Can In");
    channels().applyPendingChanges();

    // The unified channel's own member, not the unified channel findChannel gives.
    const kelm::GuardedPtr<Channel> oil = model().findChannelByName(L"Oil", ChannelFilterFlags());
    ASSERT_TRUE(oil);
    ASSERT_NE(oil->resolved(), nullptr);
    EXPECT_EQ(oil->resolved()->item(), oilItem);
    EXPECT_NE(oil.get(), model().findChannel(L"Oil", ChannelFilterFlags()).get());

    // A CAN source is listed under its name and kind.
    const kelm::GuardedPtr<Channel> can = model().findChannelByName(L"Can In - CAN", ChannelFilterFlag::Raw);
    ASSERT_TRUE(can);
    EXPECT_EQ(can->resolved()->item(), canItem);

    // Names that do not match exactly, and filters that turn the channel away, find nothing.
    EXPECT_FALSE(model().findChannelByName(L"oil", ChannelFilterFlags()));
    EXPECT_FALSE(model().findChannelByName(L"Missing", ChannelFilterFlags()));
    EXPECT_FALSE(model().findChannelByName(L"Oil", ChannelFilterFlag::Alarm));
    EXPECT_FALSE(model().findChannelByName(L"Can In - CAN", ChannelFilterFlags()));
}

TEST_F(SetupForwardsTest, TheUnifiedChannelOfAnItemAndItsName)
{
    const kelm::RCPtr<SetupItem> item = output("Water");
    channels().applyPendingChanges();

    const kelm::GuardedPtr<UnifiedChannel> unified = model().unifiedChannelOfItem(item);
    ASSERT_TRUE(unified);
    EXPECT_EQ(unified.get(), channels().findByName(L"Water").get());
    EXPECT_EQ(unified.get(), unifiedChannelOfItem(item).get());
    EXPECT_EQ(model().unifiedChannelNameOfItem(item), L"Water");

    // No item, and an item that is no channel, have none.
    const kelm::RCPtr<SetupItem> page(model().page(1).get());
    ASSERT_TRUE(page);
    for (const kelm::RCPtr<SetupItem>& none : {kelm::RCPtr<SetupItem>(), page}) {
        EXPECT_FALSE(model().unifiedChannelOfItem(none));
        EXPECT_TRUE(model().unifiedChannelNameOfItem(none).empty());
    }

    // A removed channel has no name any more.
    edit([&] { item->removeFromParent(); });
    channels().applyPendingChanges();
    EXPECT_TRUE(model().unifiedChannelNameOfItem(item).empty());
}

TEST_F(SetupForwardsTest, TheMenuChannelIsTheChannelOfTheMenuChannelItem)
{
    const kelm::RCPtr<SetupItem> item = model().menuChannelItem();
    ASSERT_TRUE(item);
    const kelm::GuardedPtr<SetupChannel> menu = model().menuChannel();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->item(), item);

    // Without a channel on the menu sensor there is none.
    edit([&] { item->removeFromParent(); });
    channels().applyPendingChanges();
    EXPECT_FALSE(model().menuChannel());
}

TEST_F(SetupForwardsTest, SwitchingAPortToObdRemovesItsCanReceiveChannelsInOneStepOfTheCallersMacro)
{
    makeCanPorts();
    canChannel("Port0 A", 0);
    canChannel("Port0 B", 0);
    canChannel("Port1", 1);
    const kelm::RCPtr<SetupItem> kept = canChannel("Port0 Predefined", 0);
    setByte(kept, VID_PREDEFINED, 1);
    channels().applyPendingChanges();
    m_history.clearUndo();

    model().beginUndoMacro(kelm::String(L"Use OBDII"));
    model().setPortMode(0, 2);
    model().endUndoMacro();

    EXPECT_EQ(model().portMode(0), 2);
    EXPECT_FALSE(exists("Port0 A"));
    EXPECT_FALSE(exists("Port0 B"));
    EXPECT_TRUE(exists("Port1"));
    EXPECT_TRUE(exists("Port0 Predefined"));
    EXPECT_THAT(history(), ElementsAre("Original State", "Use OBDII"));
    // The removals come first, then the port's OBDII value.
    const std::vector<std::string> parts = lastStepParts();
    EXPECT_EQ(std::count(parts.begin(), parts.end(), "Delete Item (107)"), 2);
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts.back(), "Set Value (6094)");

    // One undo brings the channels and the port mode back.
    m_history.undo();
    channels().applyPendingChanges();
    EXPECT_EQ(model().portMode(0), 1);
    EXPECT_TRUE(exists("Port0 A"));
    EXPECT_TRUE(exists("Port0 B"));
}

TEST_F(SetupForwardsTest, ClearingAPortLeavesOtherPortsAndPlainChannelsAlone)
{
    makeCanPorts();
    canChannel("Port0", 0);
    canChannel("Port1", 1);
    output("Plain");
    channels().applyPendingChanges();
    m_history.clearUndo();

    model().clearCanReceive(1);
    EXPECT_TRUE(exists("Port0"));
    EXPECT_FALSE(exists("Port1"));
    EXPECT_TRUE(exists("Plain"));
    EXPECT_THAT(history(), ElementsAre("Original State", "Clear CAN Receive on Port 2"));

    // A port without CAN receive channels records nothing.
    model().clearCanReceive(5);
    EXPECT_THAT(history(), ElementsAre("Original State", "Clear CAN Receive on Port 2"));
}

// A setup made while no channel companion is installed has no channel list.
class SetupForwardsBareTest : public SetupChannelTest
{
};

TEST_F(SetupForwardsBareTest, WithoutAChannelModelTheLookUpsAnswerNothingAndClearNothing)
{
    ASSERT_EQ(model().unifiedChannelModel(), nullptr);
    const kelm::RCPtr<SetupItem> item = output("Oil");
    EXPECT_FALSE(model().findChannelByName(L"Oil", ChannelFilterFlags()));
    EXPECT_FALSE(model().unifiedChannelOfItem(item));
    EXPECT_TRUE(model().unifiedChannelNameOfItem(item).empty());
    EXPECT_FALSE(model().menuChannel());

    const kelm::RCPtr<SetupItem> source = rawSource("Can In");
    setByte(source, VID_CAN_PORT, 0);
    connect(item, 1, source);
    m_history.clearUndo();
    model().clearCanReceive(0);
    EXPECT_TRUE(model().findChannelItemByName("Oil"));
    EXPECT_THAT(history(), ElementsAre("Original State"));
}

TEST_F(SetupForwardsTest, FindChannelByNameTurnsAwayWhatTheKindMaskExcludes)
{
    // A predefined channel that the lists show.
    kelm::String predefinedName;
    for (std::int32_t i = 0; i < setupItem().childCount(TID_OUTPUT) && predefinedName.empty(); ++i) {
        const kelm::RCPtr<SetupItem> item = setupItem().childAt(TID_OUTPUT, i);
        const ChannelFilterFlags kinds = kindFlagsOf(*item);
        if (kinds.has(ChannelFilterFlag::Predefined) && !kinds.has(ChannelFilterFlag::Hidden))
            predefinedName = kelm::String::fromUtf8(nameOf(item));
    }
    ASSERT_FALSE(predefinedName.empty());
    output("Oil");
    rawSource("Can In");
    channels().applyPendingChanges();

    struct Case
    {
        const wchar_t* what;
        kelm::String name;
        ChannelFilterFlags filter;
        bool found;
    };
    const Case cases[] = {
        {L"a predefined channel by default", predefinedName, ChannelFilterFlags(), true},
        {L"a predefined channel without predefined ones", predefinedName, ChannelFilterFlag::NoPredefined, false},
        {L"a user channel without predefined ones", kelm::String(L"Oil"), ChannelFilterFlag::NoPredefined, true},
        {L"an output channel among raw ones", kelm::String(L"Oil"), ChannelFilterFlag::Raw, false},
        {L"a CAN source among CAN sources", kelm::String(L"Can In - CAN"),
         ChannelFilterFlag::Raw | ChannelFilterFlag::CanSource, true},
        {L"a CAN source among raw and output ones", kelm::String(L"Can In - CAN"),
         ChannelFilterFlag::Raw | ChannelFilterFlag::Output, true},
        {L"a CAN source among text outputs", kelm::String(L"Can In - CAN"),
         ChannelFilterFlag::Raw | ChannelFilterFlag::TextOutput, false},
    };
    for (const Case& test : cases) {
        const kelm::GuardedPtr<Channel> found = model().findChannelByName(test.name, test.filter);
        EXPECT_EQ(static_cast<bool>(found), test.found) << kelm::String(test.what).toUtf8();
        // Whatever it gives is a channel the same mask admits.
        if (found) {
            EXPECT_FALSE(channelFilterRejects(test.filter, found->kindFlags())) << kelm::String(test.what).toUtf8();
        }
    }
}

TEST_F(SetupForwardsTest, ClearingPortZeroIsOneStepThatUndoesAndRedoesThroughTheChannelModel)
{
    makeCanPorts();
    canChannel("Port0 A", 0);
    canChannel("Port0 B", 0);
    canChannel("Port1", 1);
    const kelm::RCPtr<SetupItem> predefined = canChannel("Port0 Predefined", 0);
    setByte(predefined, VID_PREDEFINED, 1);
    // A plain input source is no CAN receive channel, whatever its port says.
    const kelm::RCPtr<SetupItem> plainSource = rawSource("Plain Source", false);
    setByte(plainSource, VID_CAN_PORT, 0);
    connect(output("Plain"), 1, plainSource);
    channels().applyPendingChanges();
    m_history.clearUndo();
    const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
    const auto listed = [&](const wchar_t* name) {
        return static_cast<bool>(model().findChannelByName(kelm::String(name), ChannelFilterFlags()));
    };
    ASSERT_TRUE(listed(L"Port0 A"));

    model().clearCanReceive(0);
    channels().applyPendingChanges();

    EXPECT_THAT(history(), ElementsAre("Original State", "Clear CAN Receive on Port 1"));
    for (const char* gone : {"Port0 A", "Port0 B"})
        EXPECT_FALSE(exists(gone)) << gone;
    for (const char* kept : {"Port1", "Port0 Predefined", "Plain"})
        EXPECT_TRUE(exists(kept)) << kept;
    EXPECT_FALSE(listed(L"Port0 A"));
    EXPECT_FALSE(listed(L"Port0 B"));
    EXPECT_TRUE(listed(L"Port1"));

    // One undo gives back the store as it was, and the channel list follows it.
    m_history.undo();
    channels().applyPendingChanges();
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), before);
    EXPECT_TRUE(listed(L"Port0 A"));
    EXPECT_TRUE(listed(L"Port0 B"));
    const kelm::GuardedPtr<Channel> restored = model().findChannelByName(L"Port0 A", ChannelFilterFlags());
    ASSERT_TRUE(restored);
    ASSERT_NE(restored->resolved(), nullptr);
    EXPECT_EQ(restored->resolved()->item(), model().findChannelItemByName("Port0 A"));

    m_history.redo();
    channels().applyPendingChanges();
    EXPECT_FALSE(exists("Port0 A"));
    EXPECT_FALSE(listed(L"Port0 B"));
    EXPECT_TRUE(exists("Port0 Predefined"));
}

TEST_F(SetupForwardsTest, ACanSourceThatNamesNoPortBelongsToTheEquipmentHoldingIt)
{
    // A channel fed by an engine unit's CAN source, in a stored setup: its port is the unit's
    // equipment number.
    const kelm::RCPtr<SetupItem> source = edit([&] {
        const kelm::RCPtr<SetupItemImpl> unit = model().rootItem()->appendChild(EQUIP_EMS);
        kelm::RCPtr<SetupItem> made(unit->appendChild(TID_SOURCE).get());
        made->setUtf8(VID_NAME, "Unit Can");
        made->insertValueT(VID_CAN_OUTPUT, std::uint16_t{0x100});
        return made;
    });
    connect(output("Unit Channel"), 1, source);
    // Under the setup item, a source without a port belongs to none.
    connect(output("Setup Channel"), 1, rawSource("Setup Can"));
    useSetup(newClone(model()));
    const kelm::RCPtr<SetupItem> unit = model().rootItem()->childAt(EQUIP_EMS, 0);
    ASSERT_TRUE(unit);
    const kelm::RCPtr<SetupItem> unitSource = unit->findLocalUtf8(TID_SOURCE, VID_NAME, "Unit Can");
    ASSERT_TRUE(unitSource);
    const int port = model().equipmentIndex(*unitSource);
    ASSERT_GE(port, 0);
    channels().applyPendingChanges();
    m_history.clearUndo();

    model().clearCanReceive(port + 1);
    EXPECT_TRUE(exists("Unit Channel"));
    EXPECT_THAT(history(), ElementsAre("Original State"));

    model().clearCanReceive(port);
    channels().applyPendingChanges();
    EXPECT_FALSE(exists("Unit Channel"));
    EXPECT_FALSE(model().findChannelByName(L"Unit Channel", ChannelFilterFlags()));
    EXPECT_TRUE(exists("Setup Channel"));
    EXPECT_THAT(history(), ElementsAre("Original State", "Clear CAN Receive on Port " + std::to_string(port + 1)));
}
