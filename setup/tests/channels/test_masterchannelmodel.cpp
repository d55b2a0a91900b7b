// The master channel list: load order and the channel groups it makes, the group events it
// follows (channels, buses), the pending changes it announces, its look-ups, and the repairs
// of older text and on-change revert channels at load.
#include "channels/setup_masterchannelmodel.h"
#include "channels/setup_setupchannel.h"
#include "model/setup_setupmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <obsidia5/obsidia5.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using setuptest::addChild;
using setuptest::historyRows;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testsupport::thrownMessage;

namespace {

constexpr std::uint16_t BusType = 3;
constexpr std::uint16_t OtherBusType = 6;
constexpr std::uint16_t InputReference = 1;
constexpr std::uint16_t SensorReference = 65;
constexpr std::uint16_t ChannelGroupTypes[] = {TID_A2D,         TID_SOURCE,           TID_SPEED_SSR,
                                               TID_VIVUR_CAN_SOURCE, TID_UBLOX_GPS_SOURCE, TID_OUTPUT};

// Channel kinds as the setup adds them.
constexpr int SourceKind = 1;
constexpr int FirstBusSourceKind = 2;
constexpr int SecondBusSourceKind = 3;
constexpr int TextKind = 5;
constexpr int ScalarKind = 6;
constexpr int OnChangeKind = 15;

OB5_Item addNamed(OB5_Item parent, std::uint16_t typeId, const char* utf8Name)
{
    const OB5_Item item = addChild(parent, typeId);
    OB5_setUtf8(item, VID_NAME, utf8Name);
    return item;
}

} // namespace

class MasterChannelModelTest : public ::testing::Test
{
protected:
    ~MasterChannelModelTest() override
    {
        m_master.reset();
        if (m_setup)
            m_setup->setUndoHandler(nullptr);
        kelm::SetupUndoScope::nameNextUndoMacro() = false;
    }

    // A bare setup over a store the test fills first; its reports are recorded.
    SetupModel& makeSetup(const std::function<void(OB5_Item root, OB5_Item setup)>& fill = {})
    {
        m_setup = setuptest::modelOverStore(fill, m_history);
        m_setup->setSetupCheckModel(std::make_unique<setuptest::RecordingCheckModel>(m_checkLog));
        return *m_setup;
    }

    MasterChannelModel& loadMaster()
    {
        m_master = std::make_unique<MasterChannelModel>(*m_setup);
        m_master->channelsAdded().connect([this] { ++m_channelsAddedHeard; });
        m_master->changed.connect([this] { ++m_resetsHeard; });
        m_master->load();
        return *m_master;
    }

    SetupModel& setup() { return *m_setup; }
    MasterChannelModel& master() { return *m_master; }

    kelm::RCPtr<SetupItem> addChannel(int kind, const char* name)
    {
        return kelm::RCPtr<SetupItem>(m_setup->addChannel(kind, kelm::String::fromUtf8(name)).get());
    }

    template <class Edit>
    void edit(Edit&& change)
    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"test edit"));
        change();
    }

    void connect(const kelm::RCPtr<SetupItem>& channel, const kelm::RCPtr<SetupItem>& source)
    {
        edit([&] { channel->setReference(InputReference, VID_NAME, *source); });
    }

    template <class T>
    void writeSensorValue(const char* channel, std::uint16_t vid, T value)
    {
        const kelm::RCPtr<SetupItem> item = setup().findNamedItem(TID_OUTPUT, kelm::String::fromUtf8(channel));
        edit([&] { item->getReference(SensorReference)->insertValueT(vid, value); });
    }

    std::vector<std::string> rowNames() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < m_master->rowCount(kelm::ModelIndex::invalid()); ++row)
            names.push_back(m_master->displayText(kelm::ModelIndex(row, 0), kelm::ValueRole::DisplayText).toUtf8());
        return names;
    }

    std::vector<std::string> reports() const
    {
        std::vector<std::string> infos;
        for (const std::string& line : m_checkLog) {
            if (line.starts_with("info "))
                infos.push_back(line.substr(5));
        }
        return infos;
    }

    // The history rows recorded since the given count of rows.
    std::vector<std::string> stepsSince(std::size_t rows) const
    {
        const std::vector<std::string> all = historyRows(m_history);
        return {all.begin() + static_cast<std::ptrdiff_t>(rows), all.end()};
    }

    std::string nameOf(const kelm::RCPtr<SetupItem>& item) const { return setuptest::nameOf(*item); }

    kelm::CommandHistory m_history;
    setuptest::CallLog m_checkLog;
    std::shared_ptr<SetupModel> m_setup;
    std::unique_ptr<MasterChannelModel> m_master;
    int m_channelsAddedHeard = 0;
    int m_resetsHeard = 0;
};

// ---- load ----

// Rows come by channel group type, then bus group, then bus item; every bus item and the
// setup item end up with all six channel groups.
TEST_F(MasterChannelModelTest, LoadOrdersRowsByTypeAndMakesEveryChannelGroup)
{
    makeSetup([](OB5_Item root, OB5_Item setupItem) {
        addNamed(addChild(root, BusType), TID_SOURCE, "Bus A Speed");
        addNamed(addChild(root, BusType), TID_SOURCE, "Bus B Speed");
        addNamed(addChild(root, OtherBusType), TID_SOURCE, "Bus C Speed");
        addNamed(setupItem, TID_OUTPUT, "Oil");
        addNamed(setupItem, TID_SOURCE, "Local Source");
        addNamed(setupItem, TID_A2D, "Analogue 1");
        addNamed(setupItem, TID_OUTPUT, "Water");
    });
    std::vector<kelm::RCPtr<SetupItem>> holders = {setup().equipmentItem(0), setup().equipmentItem(1),
                                                   setup().equipmentItem(2), kelm::RCPtr<SetupItem>(setup().setupItem().get())};
    ASSERT_TRUE(holders[2]);
    EXPECT_FALSE(holders[0]->childGroup(TID_A2D, false));
    const std::vector<std::string> stepsBefore = historyRows(m_history);

    loadMaster();
    EXPECT_THAT(rowNames(), ElementsAre("Analogue 1", "Bus A Speed", "Bus B Speed", "Bus C Speed", "Local Source",
                                        "Oil", "Water"));
    for (const kelm::RCPtr<SetupItem>& holder : holders) {
        for (const std::uint16_t typeId : ChannelGroupTypes)
            EXPECT_TRUE(holder->childGroup(typeId, false)) << nameOf(holder) << " lacks " << typeId;
    }
    // Every row is the bound channel of its item.
    for (const kelm::GuardedPtr<SetupChannel>& row : master().channels()) {
        ASSERT_TRUE(row);
        EXPECT_EQ(master().setupChannelOfItem(row->item()).get(), row.get());
    }
    // Making the empty groups is no edit of the setup.
    EXPECT_EQ(historyRows(m_history), stepsBefore);

    // A rebuild lists by bus group, then channel group, then item.
    addChannel(ScalarKind, "Fuel");
    EXPECT_THAT(rowNames(), ElementsAre("Bus A Speed", "Bus B Speed", "Bus C Speed", "Analogue 1", "Local Source",
                                        "Oil", "Water", "Fuel"));

    const std::vector<std::string> before = rowNames();
    EXPECT_EQ(thrownMessage([this] { master().load(); }).toUtf8(), "MasterChannelModel can only be loaded once");
    EXPECT_EQ(rowNames(), before);
}

// ---- group events ----

TEST_F(MasterChannelModelTest, ChannelItemsInsertedRemovedAndMovedAreFollowed)
{
    makeSetup();
    addChannel(ScalarKind, "Oil");
    addChannel(ScalarKind, "Water");
    loadMaster();

    // Inserted: a bound channel, announced once when the bracket ends, with one reset.
    const kelm::RCPtr<SetupItem> fuel = addChannel(ScalarKind, "Fuel");
    const kelm::GuardedPtr<SetupChannel> fuelChannel = master().setupChannelOfItem(fuel);
    ASSERT_TRUE(fuelChannel);
    EXPECT_EQ(fuelChannel->item(), fuel);
    EXPECT_EQ(m_channelsAddedHeard, 1);
    EXPECT_EQ(m_resetsHeard, 1);
    master().applyPendingChanges();
    EXPECT_EQ(m_channelsAddedHeard, 1);
    EXPECT_EQ(m_resetsHeard, 1);
    EXPECT_THAT(rowNames(), ElementsAre("Oil", "Water", "Fuel"));

    // Moved: the rows take the new order of the items; an insert and moves in one bracket
    // too.
    const kelm::RCPtr<SetupItem> water = master().findByName(L"Water")->item();
    edit([&] { fuel->moveToIndex(0); });
    EXPECT_THAT(rowNames(), ElementsAre("Fuel", "Oil", "Water"));
    edit([&] {
        addChannel(ScalarKind, "Speed")->moveToIndex(0);
        water->moveToIndex(0);
    });
    EXPECT_THAT(rowNames(), ElementsAre("Water", "Speed", "Fuel", "Oil"));
    EXPECT_EQ(m_channelsAddedHeard, 2);

    // Removed: the channel announces its removal and goes.
    std::vector<std::string> removed;
    fuelChannel->removed.connect([&removed](Channel& channel) { removed.push_back(channel.name().toUtf8()); });
    const int resets = m_resetsHeard;
    edit([&] { fuel->removeFromParent(); });
    EXPECT_THAT(removed, ElementsAre("Fuel"));
    EXPECT_FALSE(fuelChannel);
    EXPECT_EQ(master().position(fuelChannel), -1);
    EXPECT_FALSE(master().findByName(L"Fuel"));
    EXPECT_THAT(rowNames(), ElementsAre("Water", "Speed", "Oil"));
    EXPECT_EQ(m_resetsHeard, resets + 1);

    // Undone: a new channel for the item the history brings back.
    m_history.undo();
    const kelm::GuardedPtr<SetupChannel> back = master().findByName(L"Fuel");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->item()->isAttached());
    EXPECT_EQ(m_channelsAddedHeard, 3);
    EXPECT_THAT(rowNames(), ElementsAre("Water", "Speed", "Fuel", "Oil"));
}

// A bus added, with a source on it, and the addition undone and redone: its channel groups
// and channels come and go without an error.
TEST_F(MasterChannelModelTest, BusItemsAddedAndUndoneBringAndTakeTheirChannels)
{
    makeSetup([](OB5_Item root, OB5_Item setupItem) {
        addNamed(addChild(root, BusType), TID_SOURCE, "Bus A Speed");
        addNamed(setupItem, TID_OUTPUT, "Oil");
    });
    loadMaster();
    const kelm::RCPtr<SetupItemImpl> root = setup().rootItem();

    kelm::RCPtr<SetupItem> bus;
    edit([&] {
        bus = root->insertChild(BusType, -1);
        addChannel(SecondBusSourceKind, "Bus B Speed");
    });
    ASSERT_TRUE(bus);
    for (const std::uint16_t typeId : ChannelGroupTypes)
        EXPECT_TRUE(bus->childGroup(typeId, false)) << typeId;
    EXPECT_THAT(rowNames(), ElementsAre("Bus A Speed", "Bus B Speed", "Oil"));
    const kelm::GuardedPtr<SetupChannel> busChannel = master().findByName(L"Bus B Speed");
    ASSERT_TRUE(busChannel);
    EXPECT_EQ(busChannel->item()->parentItem(), bus);
    EXPECT_EQ(m_channelsAddedHeard, 1);
    const int resets = m_resetsHeard;
    EXPECT_GE(resets, 1);

    std::vector<std::string> removed;
    busChannel->removed.connect([&removed](Channel& channel) { removed.push_back(channel.name().toUtf8()); });
    m_history.undo();
    EXPECT_THAT(removed, ElementsAre("Bus B Speed"));
    EXPECT_FALSE(busChannel);
    EXPECT_THAT(rowNames(), ElementsAre("Bus A Speed", "Oil"));
    EXPECT_EQ(m_resetsHeard, resets + 1);

    m_history.redo();
    EXPECT_THAT(rowNames(), ElementsAre("Bus A Speed", "Bus B Speed", "Oil"));
    EXPECT_EQ(m_channelsAddedHeard, 2);
    // A bus added with nothing on it gets its groups, and announces no channels.
    kelm::RCPtr<SetupItem> emptyBus;
    edit([&] { emptyBus = root->insertChild(BusType, -1); });
    ASSERT_TRUE(emptyBus);
    EXPECT_TRUE(emptyBus->childGroup(TID_SOURCE, false));
    EXPECT_EQ(m_channelsAddedHeard, 2);
    EXPECT_THAT(rowNames(), ElementsAre("Bus A Speed", "Bus B Speed", "Oil"));
}

// Names written to the items and links made meanwhile reach the channels when the bracket
// ends, those fed by other channels too.
TEST_F(MasterChannelModelTest, PendingChangesBringChannelsUpToTheRevision)
{
    makeSetup();
    const kelm::RCPtr<SetupItem> oil = addChannel(ScalarKind, "Oil");
    const kelm::RCPtr<SetupItem> doubled = addChannel(ScalarKind, "Oil Doubled");
    loadMaster();
    const kelm::GuardedPtr<SetupChannel> oilChannel = master().setupChannelOfItem(oil);
    const kelm::GuardedPtr<SetupChannel> doubledChannel = master().setupChannelOfItem(doubled);
    EXPECT_TRUE(oilChannel->referrers().empty());

    connect(doubled, oil);
    ASSERT_EQ(oilChannel->referrers().size(), 1u);
    EXPECT_EQ(oilChannel->referrers().front().get(), doubledChannel.get());
    EXPECT_EQ(doubledChannel->inputLinks().size(), 1u);

    // As a rename writes it: the reference by name follows.
    edit([&] {
        static_cast<SetupItemImpl&>(*oil).setName(L"Fuel");
        doubled->setString(VID_NAME, L"Fuel Doubled");
    });
    EXPECT_EQ(oilChannel->name().toUtf8(), "Fuel");
    EXPECT_EQ(doubledChannel->name().toUtf8(), "Fuel Doubled");
    EXPECT_EQ(master().findByName(L"Fuel Doubled").get(), doubledChannel.get());
    // Values are no structural change.
    EXPECT_EQ(m_resetsHeard, 0);
}

// The setup answers an add while the insert event waits for the bracket to end.
TEST_F(MasterChannelModelTest, AddChannelInsideAnOpenBracketReturnsItsChannel)
{
    makeSetup();
    addChannel(ScalarKind, "Oil");
    loadMaster();

    setup().beginInsert();
    const kelm::GuardedPtr<SetupChannel> fuel = master().addChannel(ScalarKind, L"Fuel");
    ASSERT_TRUE(fuel);
    EXPECT_EQ(fuel->name().toUtf8(), "Fuel");
    EXPECT_EQ(master().findByName(L"Fuel").get(), fuel.get());
    EXPECT_EQ(m_channelsAddedHeard, 0);
    setup().endInsert();

    EXPECT_EQ(m_channelsAddedHeard, 1);
    EXPECT_EQ(master().findByName(L"Fuel").get(), fuel.get());
    EXPECT_THAT(rowNames(), ElementsAre("Oil", "Fuel"));
    // Outside a bracket the channel is there at once.
    EXPECT_TRUE(master().addChannel(ScalarKind, L"Water"));
    EXPECT_THAT(rowNames(), ElementsAre("Oil", "Fuel", "Water"));
}

// A channel bound while its item's events still wait has read the item as it stood: the
// events of writes made before it was bound change nothing, those of writes made after it
// reach it when the bracket ends. Each case ends as a channel made afresh on the item reads it.
TEST_F(MasterChannelModelTest, AChannelBoundWhileItsEventsWaitFollowsTheWritesMadeAfterIt)
{
    const struct
    {
        const char* step;
        std::function<void(SetupChannel&, SetupItem&)> write;
    } cases[] = {
        {"nothing written after", [](SetupChannel&, SetupItem&) {}},
        {"its name written", [](SetupChannel&, SetupItem& item) { item.setString(VID_NAME, L"Petrol"); }},
        {"made a text output",
         [](SetupChannel&, SetupItem& item) { item.insertValueT(VID_OUTPUT_TYPE, std::uint16_t{2}); }},
        {"renamed through the channel",
         [](SetupChannel& channel, SetupItem& item) {
             kelm::SetupUndoScope scope(*item.setup(), kelm::String(L"rename"));
             channel.rename(L"Petrol", scope);
         }},
        {"renamed through the channel, then its old name written back",
         [](SetupChannel& channel, SetupItem& item) {
             {
                 kelm::SetupUndoScope scope(*item.setup(), kelm::String(L"rename"));
                 channel.rename(L"Petrol", scope);
             }
             item.setString(VID_NAME, L"Fuel");
         }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.step);
        m_master.reset();
        makeSetup();
        addChannel(ScalarKind, "Oil");
        loadMaster();
        setup().beginInsert();
        const kelm::GuardedPtr<SetupChannel> fuel = master().addChannel(ScalarKind, L"Fuel");
        ASSERT_TRUE(fuel);
        each.write(*fuel, *fuel->item());
        setup().endInsert();

        ASSERT_TRUE(fuel);
        const SetupChannel fresh(fuel->item(), SetupChannel::Unbound);
        EXPECT_EQ(fuel->name().toUtf8(), fresh.name().toUtf8());
        EXPECT_EQ(fuel->kindFlags().word(), fresh.kindFlags().word());
        EXPECT_EQ(fuel->sensorItem(), fresh.sensorItem());
        EXPECT_FALSE(fuel->isDirty());
        EXPECT_EQ(master().findByName(fresh.name()).get(), fuel.get());
    }
}

// ---- look-ups ----

TEST_F(MasterChannelModelTest, LookUpsCompareNamesExactly)
{
    makeSetup();
    addChannel(ScalarKind, "Oil:Sensor");
    addChannel(ScalarKind, "Oil:Sensor.2");
    addChannel(SourceKind, "Speed");
    addChannel(ScalarKind, "Speed");
    loadMaster();

    const struct
    {
        const wchar_t* name;
        const wchar_t* pattern;
        const char* expected;
    } names[] = {
        {L"Water", L"Water.%0", "Water"},
        {L"Oil:Sensor", L"Oil:Sensor.%0", "Oil:Sensor.3"},
        // Case and length count.
        {L"oil:sensor", L"oil:sensor.%0", "oil:sensor"},
        {L"Oil:Senso", L"Oil:Senso.%0", "Oil:Senso"},
    };
    for (const auto& c : names)
        EXPECT_EQ(master().uniqueChannelName(c.name, c.pattern).toUtf8(), c.expected) << c.expected;

    EXPECT_FALSE(master().findByName(L"oil:sensor"));
    EXPECT_FALSE(master().findByName(L"Oil"));
    // The source comes first; the type picks either.
    EXPECT_EQ(master().findByName(L"Speed")->itemTypeId(), TID_SOURCE);
    EXPECT_EQ(master().findChannelOfType(L"Speed", TID_OUTPUT)->itemTypeId(), TID_OUTPUT);
    EXPECT_FALSE(master().findChannelOfType(L"Oil:Sensor", TID_SOURCE));
    EXPECT_EQ(master().displayNameOf(L"Oil:Sensor.2").toUtf8(), "Oil");
    EXPECT_TRUE(master().displayNameOf(L"Oil").empty());

    EXPECT_EQ(master().position(master().findByName(L"Oil:Sensor.2")), 2);
    EXPECT_EQ(master().position(kelm::GuardedPtr<SetupChannel>()), -1);
    EXPECT_EQ(master().columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(master().rowCount(kelm::ModelIndex(0, 0)), 0);
    EXPECT_TRUE(master().displayText(kelm::ModelIndex(4, 0), kelm::ValueRole::DisplayText).empty());
}

// Names shared by one, two or more channels, in any order of adds, renames, removals, undo
// and redo: each look-up by name answers what a scan of the rows answers.
TEST_F(MasterChannelModelTest, NameLookUpsAreAScanOfTheRowsAfterAnyEdits)
{
    makeSetup();
    loadMaster();
    const char* const pool[] = {"Oil", "Fuel", "Speed"};
    const auto scan = [this](const kelm::String& name, std::optional<std::uint16_t> typeId) {
        for (const kelm::GuardedPtr<SetupChannel>& row : master().channels()) {
            if (row && row->name() == name && (!typeId || row->itemTypeId() == *typeId))
                return row.get();
        }
        return static_cast<SetupChannel*>(nullptr);
    };
    std::mt19937 random(37);
    std::vector<kelm::RCPtr<SetupItem>> made;
    for (int step = 0; step < 160; ++step) {
        const std::string name = pool[random() % 3];
        switch (random() % 5) {
        case 0:
        case 1:
            // A second channel of a name under the setup item is refused; a source may share it.
            try {
                made.push_back(addChannel(random() % 2 ? ScalarKind : SourceKind, name.c_str()));
            } catch (const kelm::Exception&) {
            }
            break;
        case 2:
            if (!made.empty()) {
                const kelm::RCPtr<SetupItem> item = made[random() % made.size()];
                if (item->isAttached())
                    edit([&] { item->setString(VID_NAME, kelm::String::fromUtf8(name)); });
            }
            break;
        case 3:
            if (!made.empty()) {
                const kelm::RCPtr<SetupItem> item = made[random() % made.size()];
                if (item->isAttached())
                    edit([&] { item->removeFromParent(); });
            }
            break;
        default:
            if (random() % 2 && m_history.canUndo())
                m_history.undo();
            else if (m_history.canRedo())
                m_history.redo();
            break;
        }
        master().applyPendingChanges();
        for (const char* each : pool) {
            SCOPED_TRACE("step " + std::to_string(step) + ", " + each);
            const kelm::String asked = kelm::String::fromUtf8(each);
            EXPECT_EQ(master().findByName(asked).get(), scan(asked, std::nullopt));
            EXPECT_EQ(master().findChannelOfType(asked, TID_OUTPUT).get(), scan(asked, TID_OUTPUT));
            EXPECT_EQ(master().findChannelOfType(asked, TID_SOURCE).get(), scan(asked, TID_SOURCE));
        }
    }
}

// Channels added at the end of one bus's group land among the rows, before the other bus's
// and the setup item's: runs of them one after the other at one place, single ones, ones bound
// while their events wait in an open bracket, moves, removals, undo and redo. Every row's
// position must be a scan of the list from the front, the list must be the rows the model
// shows, and a channel gone has no position.
TEST_F(MasterChannelModelTest, PositionsAreAScanOfTheRowsThroughInsertsAmongThem)
{
    makeSetup([](OB5_Item root, OB5_Item setupItem) {
        addNamed(addChild(root, BusType), TID_SOURCE, "Bus A Speed");
        addNamed(addChild(root, BusType), TID_SOURCE, "Bus B Speed");
        addNamed(setupItem, TID_OUTPUT, "Oil");
    });
    loadMaster();
    std::mt19937 random(41);
    std::vector<kelm::GuardedPtr<SetupChannel>> gone;
    int named = 0;
    const auto nextName = [&named] { return "C" + std::to_string(named++); };
    const auto kindOf = [&random] {
        const int kinds[] = {FirstBusSourceKind, FirstBusSourceKind, SecondBusSourceKind, ScalarKind};
        return kinds[random() % 4];
    };
    for (int step = 0; step < 150; ++step) {
        std::string what = "step " + std::to_string(step) + ": ";
        switch (random() % 7) {
        case 0:
        case 1: {
            // A run at one place, as an import adds a port's signals.
            const int count = 1 + static_cast<int>(random() % 40);
            const int kind = kindOf();
            what += std::to_string(count) + " of kind " + std::to_string(kind);
            edit([&] {
                for (int k = 0; k < count; ++k)
                    addChannel(kind, nextName().c_str());
            });
            break;
        }
        case 2: {
            what += "bound while waiting";
            setup().beginInsert();
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(master().addChannel(kindOf(), kelm::String::fromUtf8(nextName()))) << what;
            setup().endInsert();
            break;
        }
        case 3: {
            const std::vector<kelm::GuardedPtr<SetupChannel>> rows = master().channels();
            const kelm::GuardedPtr<SetupChannel> moved = rows[random() % rows.size()];
            what += "move " + moved->name().toUtf8();
            edit([&] { moved->item()->moveToIndex(0); });
            break;
        }
        case 4: {
            const std::vector<kelm::GuardedPtr<SetupChannel>> rows = master().channels();
            if (rows.size() > 3) {
                kelm::GuardedPtr<SetupChannel> doomed = rows[random() % rows.size()];
                what += "remove " + doomed->name().toUtf8();
                edit([&] { doomed->item()->removeFromParent(); });
                gone.push_back(std::move(doomed));
            }
            break;
        }
        default:
            if (random() % 2 && m_history.canUndo()) {
                what += "undo";
                m_history.undo();
            } else if (m_history.canRedo()) {
                what += "redo";
                m_history.redo();
            }
            break;
        }
        master().applyPendingChanges();
        SCOPED_TRACE(what);
        const std::vector<kelm::GuardedPtr<SetupChannel>>& listed = master().channels();
        ASSERT_EQ(listed.size(), static_cast<std::size_t>(master().rowCount(kelm::ModelIndex::invalid())));
        ASSERT_EQ(listed.size(), master().channelCount());
        const std::vector<std::string> shown = rowNames();
        for (std::size_t row = 0; row < listed.size(); ++row) {
            ASSERT_TRUE(listed[row]) << "row " << row;
            ASSERT_EQ(listed[row]->name().toUtf8(), shown[row]) << "row " << row;
            const auto first = std::find(listed.begin(), listed.end(), listed[row]);
            ASSERT_EQ(master().position(listed[row]), static_cast<int>(first - listed.begin())) << "row " << row;
        }
        for (const kelm::GuardedPtr<SetupChannel>& channel : gone) {
            if (std::find(listed.begin(), listed.end(), channel) == listed.end())
                ASSERT_EQ(master().position(channel), -1);
        }
    }
    EXPECT_GT(master().channelCount(), 200U);
}

// Names one case or one letter apart, taken and left by adds, renames (case-only ones among
// them), removals, links, undo and redo: each look-up answers what a scan of the rows
// answers, and once the changes are applied every channel's sources are those its stored
// references lead to.
TEST_F(MasterChannelModelTest, NamesOneCaseOrLetterApartStayApartThroughAnyEdits)
{
    makeSetup();
    loadMaster();
    const char* const pool[] = {"Oil", "oil", "OIL", "Oi", "Oil2"};
    const auto scan = [this](const kelm::String& name, std::optional<std::uint16_t> typeId) {
        for (const kelm::GuardedPtr<SetupChannel>& row : master().channels()) {
            if (row && row->name() == name && (!typeId || row->itemTypeId() == *typeId))
                return row.get();
        }
        return static_cast<SetupChannel*>(nullptr);
    };
    const auto sorted = [](const std::vector<kelm::GuardedPtr<SetupChannel>>& channels) {
        std::vector<const SetupChannel*> pointers;
        for (const kelm::GuardedPtr<SetupChannel>& channel : channels) {
            if (channel)
                pointers.push_back(channel.get());
        }
        std::sort(pointers.begin(), pointers.end());
        return pointers;
    };
    std::mt19937 random(11);
    const auto pick = [&random](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    std::vector<kelm::RCPtr<SetupItem>> made;
    const auto attachedPick = [&]() -> kelm::RCPtr<SetupItem> {
        const kelm::RCPtr<SetupItem>& item = made[pick(made.size())];
        return item->isAttached() ? item : nullptr;
    };
    for (int step = 0; step < 240; ++step) {
        const std::string name = pool[pick(std::size(pool))];
        // The setup may refuse a name a channel of its kind bears already.
        try {
            switch (pick(7)) {
            case 0:
            case 1:
                made.push_back(addChannel(pick(2) ? ScalarKind : SourceKind, name.c_str()));
                break;
            case 2:
                if (const kelm::RCPtr<SetupItem> item = made.empty() ? nullptr : attachedPick())
                    edit([&] { item->setString(VID_NAME, kelm::String::fromUtf8(name)); });
                break;
            case 3:
                // The same letters in another case.
                if (const kelm::RCPtr<SetupItem> item = made.empty() ? nullptr : attachedPick()) {
                    const kelm::String current = item->getString(VID_NAME);
                    const kelm::String flipped = current == current.Upper() ? current.Lower() : current.Upper();
                    edit([&] { item->setString(VID_NAME, flipped); });
                }
                break;
            case 4:
                if (const kelm::RCPtr<SetupItem> item = made.empty() ? nullptr : attachedPick())
                    edit([&] { item->removeFromParent(); });
                break;
            case 5:
                if (made.size() >= 2) {
                    const kelm::RCPtr<SetupItem> channel = attachedPick();
                    const kelm::RCPtr<SetupItem> source = attachedPick();
                    if (channel && source && channel != source)
                        connect(channel, source);
                }
                break;
            default:
                if (pick(2) && m_history.canUndo())
                    m_history.undo();
                else if (m_history.canRedo())
                    m_history.redo();
                break;
            }
        } catch (const kelm::Exception&) {
        }
        master().applyPendingChanges();
        for (const char* each : pool) {
            SCOPED_TRACE("step " + std::to_string(step) + ", " + each);
            const kelm::String asked = kelm::String::fromUtf8(each);
            EXPECT_EQ(master().findByName(asked).get(), scan(asked, std::nullopt));
            EXPECT_EQ(master().findChannelOfType(asked, TID_OUTPUT).get(), scan(asked, TID_OUTPUT));
            EXPECT_EQ(master().findChannelOfType(asked, TID_SOURCE).get(), scan(asked, TID_SOURCE));
        }
        for (const kelm::GuardedPtr<SetupChannel>& row : master().channels()) {
            ASSERT_TRUE(row);
            SCOPED_TRACE("step " + std::to_string(step) + ", " + row->name().toUtf8());
            EXPECT_EQ(sorted(row->linkedSources()), sorted(row->currentSources()));
        }
    }
}

// The model leaves the setup when it goes: later edits reach nothing of it.
TEST_F(MasterChannelModelTest, DestroyingTheModelAnnouncesItsChannelsAndLeavesTheSetup)
{
    makeSetup();
    addChannel(ScalarKind, "Oil");
    loadMaster();
    int removed = 0;
    master().findByName(L"Oil")->removed.connect([&removed](Channel&) { ++removed; });
    const kelm::RCPtr<SetupItem> oil = master().findByName(L"Oil")->item();

    m_master.reset();
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(channelOfItem(oil));
    addChannel(ScalarKind, "Fuel");
    edit([&] { oil->removeFromParent(); });
    EXPECT_EQ(m_channelsAddedHeard, 0);
}

// A second list over channels already bound refuses at load, and leaves no listener behind
// that a later edit could reach.
TEST_F(MasterChannelModelTest, ASecondListOverBoundChannelsRefusesAndLeavesNothingBehind)
{
    makeSetup([](OB5_Item root, OB5_Item) { addNamed(addChild(root, BusType), TID_SOURCE, "Bus A Speed"); });
    addChannel(ScalarKind, "Oil");
    loadMaster();
    {
        MasterChannelModel second(setup());
        EXPECT_THROW(second.load(), kelm::InternalException);
    }
    const kelm::RCPtr<SetupItem> fuel = addChannel(ScalarKind, "Fuel");
    edit([&] { fuel->removeFromParent(); });
    // The refusal came at the bus's sources.
    addChannel(FirstBusSourceKind, "Bus A Oil");
    EXPECT_THAT(rowNames(), ElementsAre("Bus A Speed", "Bus A Oil", "Oil"));
}

// ---- repairs of older setups at load ----

TEST_F(MasterChannelModelTest, OlderTextChannelsAreRepairedAtLoad)
{
    struct Case
    {
        const char* what;
        std::function<void()> build;
        std::vector<std::string> names;
        std::vector<std::string> reports;
        std::vector<std::string> steps;
    };
    const auto sourced = [this](int kind, const char* name, const char* source) {
        connect(addChannel(kind, name), setup().findNamedItem(TID_SOURCE, kelm::String::fromUtf8(source)));
    };
    const Case cases[] = {
        {"the raw number and the text of one source become one text channel",
         [&] {
             addChannel(SourceKind, "Gear Input");
             sourced(ScalarKind, "Gear", "Gear Input");
             sourced(TextKind, "Gear_string", "Gear Input");
         },
         {"Gear Input", "Gear:Value", "Gear"},
         {},
         {"fixup raw channel", "Fixup string channel name"}},
        // Only a scalar that passes the number on unchanged makes the two one channel.
        {"a scaled number of the same source",
         [&] {
             addChannel(SourceKind, "Gear Input");
             sourced(ScalarKind, "Gear", "Gear Input");
             sourced(TextKind, "Gear_string", "Gear Input");
             writeSensorValue("Gear", VID_MULTIPLIER, 2.0);
         },
         {"Gear Input", "Gear", "Gear Text"},
         {"Renamed string channel 'Gear_string' to 'Gear Text'"},
         {"Rename string channel"}},
        {"a number of the same source with gain 0",
         [&] {
             addChannel(SourceKind, "Gear Input");
             sourced(ScalarKind, "Gear", "Gear Input");
             sourced(TextKind, "Gear_string", "Gear Input");
             writeSensorValue("Gear", VID_GAIN, std::uint8_t{0});
         },
         {"Gear Input", "Gear", "Gear Text"},
         {"Renamed string channel 'Gear_string' to 'Gear Text'"},
         {"Rename string channel"}},
        {"a text channel beside an unrelated channel",
         [&] {
             addChannel(SourceKind, "Gear Input");
             sourced(ScalarKind, "Gear", "Gear Input");
             addChannel(TextKind, "Gear_string");
         },
         {"Gear Input", "Gear", "Gear Text"},
         {"Renamed string channel 'Gear_string' to 'Gear Text'"},
         {"Rename string channel"}},
        {"the text name taken already",
         [this] {
             addChannel(ScalarKind, "Gear");
             addChannel(TextKind, "Gear_string");
             addChannel(ScalarKind, "Gear Text");
         },
         {"Gear", "Gear Text.1", "Gear Text"},
         {"Renamed string channel 'Gear_string' to 'Gear Text.1'"},
         {"Rename string channel"}},
        {"an unused number named as a text channel",
         [this] {
             addChannel(ScalarKind, "Gear");
             addChannel(ScalarKind, "Gear_string");
         },
         {"Gear"},
         {"Removed unused invalid string channel 'Gear_string'"},
         {"Remove invalid string channel"}},
        {"a used number named as a text channel",
         [&] {
             addChannel(ScalarKind, "Gear");
             addChannel(ScalarKind, "Gear_string");
             connect(addChannel(ScalarKind, "Gear Doubled"),
                          setup().findNamedItem(TID_OUTPUT, L"Gear_string"));
         },
         {"Gear", "Gear Text", "Gear Doubled"},
         {"Renamed invalid string channel 'Gear_string' to 'Gear Text'"},
         {"Rename invalid string channel"}},
        {"a text channel alone takes its base name",
         [this] { addChannel(ScalarKind, "Oil_string_2"); },
         {"Oil"},
         {},
         {"Fixup string channel name"}},
        {"a revert suffix without its blanks is no revert channel",
         [this] {
             addChannel(OnChangeKind, "Oil");
             addChannel(ScalarKind, "Oil_OnChangeRevert");
         },
         {"Oil", "Oil_OnChangeRevert"},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_master.reset();
        m_checkLog.clear();
        makeSetup();
        c.build();
        const std::size_t steps = historyRows(m_history).size();
        loadMaster();
        EXPECT_THAT(rowNames(), ElementsAreArray(c.names));
        EXPECT_THAT(reports(), ElementsAreArray(c.reports));
        EXPECT_THAT(stepsSince(steps), ElementsAreArray(c.steps));
        for (const kelm::GuardedPtr<SetupChannel>& row : master().channels())
            EXPECT_TRUE(row && row->item()->isAttached());
    }
}

// The repairs leave the members of a channel linked as a unified channel finds them.
TEST_F(MasterChannelModelTest, RepairsLinkRawAndRevertChannelsBothWays)
{
    makeSetup();
    addChannel(SourceKind, "Gear Input");
    const kelm::RCPtr<SetupItem> source = setup().findNamedItem(TID_SOURCE, L"Gear Input");
    const kelm::RCPtr<SetupItem> number = addChannel(ScalarKind, "Gear");
    const kelm::RCPtr<SetupItem> text = addChannel(TextKind, "Gear_string");
    connect(number, source);
    connect(text, source);
    const kelm::RCPtr<SetupItem> onChange = addChannel(OnChangeKind, "Oil");
    const kelm::RCPtr<SetupItem> revert = addChannel(ScalarKind, "Oil_OnChangeRevert   ");
    // A revert channel whose main channel is no on-change channel stays unlinked.
    addChannel(ScalarKind, "Water");
    const kelm::RCPtr<SetupItem> strayRevert = addChannel(ScalarKind, "Water_OnChangeRevert   ");
    const std::size_t steps = historyRows(m_history).size();
    loadMaster();

    const auto xref = [this](const kelm::RCPtr<SetupItem>& item, std::uint16_t id) {
        return master().setupChannelOfItem(item)->xrefReference(id);
    };
    EXPECT_EQ(nameOf(text), "Gear");
    EXPECT_EQ(nameOf(number), "Gear:Value");
    EXPECT_EQ(xref(text, RawMemberReference), number);
    EXPECT_EQ(xref(number, MainChannelReference), text);
    EXPECT_EQ(xref(revert, MainChannelReference), onChange);
    EXPECT_EQ(xref(onChange, OnChangeRevertReference), revert);
    EXPECT_FALSE(xref(strayRevert, MainChannelReference));
    EXPECT_EQ(master().setupChannelOfItem(onChange)->sensorType(), TID_ON_CHANGE);
    EXPECT_EQ(number->getReference(SensorReference)->typeId(), TID_SCALAR);
    EXPECT_THAT(stepsSince(steps), ElementsAre("fixup raw channel", "Associate Oil and Oil_OnChangeRevert   ",
                                               "Fixup string channel name"));
    EXPECT_TRUE(reports().empty());

    // Each repair is a step of its own: undoing them all gives the old names back.
    for (int step = 0; step < 3; ++step)
        m_history.undo();
    EXPECT_EQ(nameOf(text), "Gear_string");
    EXPECT_EQ(nameOf(number), "Gear");
    EXPECT_FALSE(master().setupChannelOfItem(revert)->xrefReference(MainChannelReference));
}
