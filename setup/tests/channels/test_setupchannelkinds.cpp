// Setup channels over their items: kind flags and what filters admit, binding to the item,
// the move of old cross references, detached items and stored cycles, and what a reload reads
// of reference 65 and input 1.
#include "channels/setup_setupchannel.h"
#include "channels/setup_inputmodifierchain.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <vector>

using testsupport::thrownMessage;
using ::testing::ElementsAre;

using enum ChannelFilterFlag;

TEST_F(SetupChannelTest, KindFlagsFollowTheItem)
{
    // Named past the setup's duplicate check: the new setup may hold its own "EVENT MGR".
    const kelm::RCPtr<SetupItem> eventManager = output("Manager 1");
    const kelm::RCPtr<SetupItem> plainEventManager = output("Manager 2");
    edit([&] {
        eventManager->setString(VID_NAME, L"EVENT MGR");
        plainEventManager->setString(VID_NAME, L"EVENT MGR");
    });
    setByte(eventManager, VID_PREDEFINED, 1);
    const kelm::RCPtr<SetupItem> rawPlain = rawSource("Plain", false);
    const kelm::RCPtr<SetupItem> rawCan = rawSource("Speed_raw");
    const kelm::RCPtr<SetupItem> automatic(model().addAutoChannel(6, L"Auto").get());
    const kelm::RCPtr<SetupItem> fedByCan = output("Speed");
    connect(fedByCan, 1, rawCan);
    const kelm::RCPtr<SetupItem> text = output("Gear", 5);
    const kelm::RCPtr<SetupItem> timer = output("Lap", 13);
    const kelm::RCPtr<SetupItem> alarm = output("Warn", 8);

    struct Case
    {
        const char* what;
        kelm::RCPtr<SetupItem> item;
        ChannelFilterFlags expected;
    };
    const Case cases[] = {
        {"reserved", eventManager, (Output | Hidden | Predefined | Reserved | NumericOutput)},
        {"reserved name without VID_PREDEFINED", plainEventManager, (Output | NumericOutput | General)},
        {"raw non-CAN source", rawPlain, (Raw | Predefined)},
        {"raw CAN source", rawCan, (Raw | CanSource)},
        {"automatic output", automatic, (Output | NumericOutput)},
        {"output fed by a CAN source", fedByCan, (Output | NumericOutput | General | CanSource)},
        {"text output", text, (Output | TextOutput | General)},
        {"timer", timer, (Output | NumericOutput | Timer | TimeBased | Stateful)},
        {"alarm", alarm, (Output | NumericOutput | Alarm)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kindFlagsOf(*c.item).word(), c.expected.word()) << c.what;
        EXPECT_EQ(SetupChannel(c.item, SetupChannel::Unbound).kindFlags().word(), c.expected.word()) << c.what;
    }
}

// A value stored longer than its type reads as its first bytes, a shorter one as absent:
// the kinds and the part kind a reload reads all at once must read them so too.
TEST_F(SetupChannelTest, KindsAndPartKindReadValuesOfOddSizesAsSingleReadsDo)
{
    struct Case
    {
        const char* what;
        std::uint16_t vid;
        std::vector<std::uint8_t> bytes;
        ChannelFilterFlags expected;
    };
    const ChannelFilterFlags plain = Output | NumericOutput | General;
    const Case cases[] = {
        {"hidden, longer", VID_HIDDEN, {1, 0}, plain | Hidden},
        {"hidden, zero", VID_HIDDEN, {0}, plain},
        {"automatic, longer", VID_AUTO, {1, 7}, Output | NumericOutput},
        {"predefined, longer", VID_PREDEFINED, {1, 0}, plain | Predefined},
        {"text output type, longer", VID_OUTPUT_TYPE, {2, 0, 7}, Output | TextOutput | General},
        {"output type, shorter", VID_OUTPUT_TYPE, {2}, plain},
        {"other output type", VID_OUTPUT_TYPE, {3, 0}, Output | General},
        {"part kind, longer", VID_RZ_MOD_TYPE, {3, 9}, plain},
        {"part kind", VID_RZ_MOD_TYPE, {4}, plain},
    };
    int number = 0;
    for (const Case& c : cases) {
        const kelm::RCPtr<SetupItem> item = output(("Odd " + std::to_string(++number)).c_str());
        ASSERT_TRUE(edit([&] { return item->setValue(c.vid, c.bytes.data(), c.bytes.size()); })) << c.what;
        EXPECT_EQ(kindFlagsOf(*item).word(), c.expected.word()) << c.what;
        const SetupChannel channel(item, SetupChannel::Unbound);
        EXPECT_EQ(channel.kindFlags().word(), c.expected.word()) << c.what;
        EXPECT_EQ(channel.partKind(), modifierTypeOfItem(*item)) << c.what;
    }
}

TEST_F(SetupChannelTest, OnChangeChannelsAreGeneralExceptOnDisplayType8)
{
    EXPECT_TRUE(kindFlagsOf(*output("Changed", 15)).has(General));
    useSetup(newSetupModel(8));
    const ChannelFilterFlags onType8 = kindFlagsOf(*output("Changed", 15));
    EXPECT_TRUE(onType8.has(OnChange));
    EXPECT_FALSE(onType8.has(General));
}

TEST_F(SetupChannelTest, FiltersAdmitChannelsByKind)
{
    SetupChannel& rawCan = bind(rawSource("Speed_raw"));
    SetupChannel& rawPlain = bind(rawSource("Plain", false));
    SetupChannel& fedByCan = bind(output("Speed"));
    connect(fedByCan.item(), 1, rawCan.item());
    fedByCan.markDirty();
    fedByCan.refresh();
    SetupChannel& plain = bind(output("Oil"));
    const kelm::RCPtr<SetupItem> hiddenItem = output("Secret");
    setByte(hiddenItem, VID_HIDDEN, 1);
    SetupChannel& hidden = bind(hiddenItem);

    std::vector<SetupChannel*> all{&rawCan, &rawPlain, &fedByCan, &plain, &hidden};
    const auto admitted = [&all](ChannelFilterFlags filter) {
        std::vector<std::string> names;
        for (SetupChannel* channel : all) {
            if (channel->asKind(filter))
                names.push_back(channel->name().toUtf8());
        }
        return names;
    };
    EXPECT_THAT(admitted((Raw | Output)), ElementsAre("Speed_raw", "Plain", "Speed", "Oil"));
    EXPECT_THAT(admitted({}), ElementsAre("Speed", "Oil"));
    EXPECT_THAT(admitted((Raw | Output | CanSource)), ElementsAre("Speed_raw", "Speed"));
    EXPECT_THAT(admitted(ChannelFilterFlags(CanSource)), ElementsAre("Speed"));
    EXPECT_THAT(admitted(ChannelFilterFlags(Hidden)), ElementsAre("Speed", "Oil", "Secret"));
    // A setup channel that the filter admits answers with itself.
    EXPECT_EQ(plain.asKind({}).get(), &plain);
}

TEST_F(SetupChannelTest, AnItemIsBoundToOneLiveChannel)
{
    const kelm::RCPtr<SetupItem> item = output("Oil");
    EXPECT_FALSE(channelOfItem(item));
    {
        SetupChannel& bound = bind(item);
        EXPECT_EQ(channelOfItem(item).get(), &bound);
        EXPECT_EQ(thrownMessage([&] { SetupChannel second(item, SetupChannel::Bound); }),
                  kelm::String(L"Unexpected SetupItem <=> SetupChannel change of association"));
        // An unbound channel leaves the binding alone.
        SetupChannel unbound(item, SetupChannel::Unbound);
        EXPECT_EQ(channelOfItem(item).get(), &bound);
        const kelm::RCPtr<SetupItemImpl> other = model().addChannel(6, L"Water");
        EXPECT_EQ(thrownMessage([&] { static_cast<SetupItemImpl&>(*other).bindChannel(&bound); }),
                  kelm::String(L"Unexpected SetupItem <=> SetupChannel association"));
    }
    m_bound.clear();
    // Once the channel is gone the item takes a new one.
    EXPECT_FALSE(channelOfItem(item));
    SetupChannel& again = bind(item);
    EXPECT_EQ(channelOfItem(item).get(), &again);
    EXPECT_FALSE(channelOfItem(nullptr));
}

TEST_F(SetupChannelTest, BoundChannelsTurnDirtyOnEventsAndReloadOnRefresh)
{
    const kelm::RCPtr<SetupItem> item = output("Oil");
    SetupChannel& channel = bind(item);
    EXPECT_FALSE(channel.isDirty());
    edit([&] { item->setString(VID_NAME, L"Fuel"); });
    EXPECT_TRUE(channel.isDirty());
    EXPECT_EQ(channel.name(), kelm::String(L"Oil"));
    channel.refresh();
    EXPECT_FALSE(channel.isDirty());
    EXPECT_EQ(channel.name(), kelm::String(L"Fuel"));
    // The sensor item's events reach the channel too.
    edit([&] { channel.sensorItem()->insertValueT(VID_MULTIPLIER, 2.0); });
    EXPECT_TRUE(channel.isDirty());
    EXPECT_EQ(thrownMessage([&] { channel.setName(L"Other"); }),
              kelm::String(L"Unexpected call SetupChannel::setName(name)"));
}

TEST_F(SetupChannelTest, OldCrossReferencesMoveUnderTheXrefChildAndEmptyTheHistory)
{
    const kelm::RCPtr<SetupItem> main = output("Speed");
    const kelm::RCPtr<SetupItem> raw = output("Speed_raw");
    const kelm::RCPtr<SetupItem> units = output("Speed:Value");
    connect(main, 98, raw);
    connect(main, 99, units);
    ASSERT_GT(model().undoPosition(), 0);

    SetupChannel channel(main, SetupChannel::Unbound);
    SetupItemImpl& mainItem = static_cast<SetupItemImpl&>(*main);
    EXPECT_FALSE(mainItem.hasAttribute(98));
    EXPECT_FALSE(mainItem.hasAttribute(99));
    EXPECT_EQ(channel.xrefReference(98), raw);
    EXPECT_EQ(channel.xrefReference(99), units);
    // The raw member points back at its main channel.
    EXPECT_EQ(static_cast<SetupItemImpl&>(*raw).childReference(100), main);
    EXPECT_EQ(model().undoPosition(), 0);

    // Without old references nothing is written and the history stays.
    output("Water");
    const std::int32_t position = model().undoPosition();
    const std::int64_t revision = model().revision();
    SetupChannel plain(model().findNamedItem(TID_OUTPUT, L"Water"), SetupChannel::Unbound);
    EXPECT_EQ(model().undoPosition(), position);
    EXPECT_EQ(model().revision(), revision);
}

TEST_F(SetupChannelTest, DetachedItemsGiveNothing)
{
    const kelm::RCPtr<SetupItem> item = output("Oil");
    SetupChannel channel(item, SetupChannel::Unbound);
    edit([&] { item->removeFromParent(); });
    ASSERT_TRUE(channel.isDetached());
    const std::int64_t revision = model().revision();
    channel.remove();
    channel.setSource(1, kelm::GuardedPtr<Channel>(&channel));
    channel.setEditorRange({1.0, 2.0});
    channel.setUnits(kelm::units::UnitID(L"temperature:C"));
    channel.setUnitsMode(1);
    EXPECT_EQ(channel.setSensorType(TID_FUNCTION), nullptr);
    EXPECT_FALSE(channel.refreshLinks());
    EXPECT_FALSE(channel.source(1));
    EXPECT_FALSE(channel.rootChannel());
    EXPECT_EQ(channel.canPort(), -1);
    EXPECT_EQ(channel.setup(), nullptr);
    EXPECT_EQ(channel.referrerItemCount(), 0);
    EXPECT_EQ(model().revision(), revision);
}

TEST_F(SetupChannelTest, StoredCyclesEndEveryWalk)
{
    // Two outputs feeding each other, and two part channels pointing at each other.
    const kelm::RCPtr<SetupItem> first = output("First");
    const kelm::RCPtr<SetupItem> second = output("Second");
    connect(first, 1, second);
    connect(second, 1, first);
    SetupChannel& firstChannel = bind(first);
    SetupChannel& secondChannel = bind(second);
    EXPECT_FALSE(firstChannel.canBeLogged());
    EXPECT_EQ(firstChannel.canPort(), -1);
    edit([&] {
        firstChannel.setSensorType(TID_FREEZE);
        secondChannel.setSensorType(TID_FREEZE);
    });
    EXPECT_FALSE(firstChannel.isTimeChannel());
    firstChannel.refreshLinks();
    secondChannel.refreshLinks();
    firstChannel.markDirty();
    firstChannel.refresh();

    const kelm::RCPtr<SetupItem> owner = output("Owner");
    const kelm::RCPtr<SetupItem> partA(model().addChannel(16, L"Owner:Modifier.1").get());
    const kelm::RCPtr<SetupItem> partB(model().addChannel(16, L"Owner:Modifier.2").get());
    edit([&] {
        setAuto(*partA);
        setAuto(*partB);
    });
    connect(owner, 1, partA);
    connect(partA, 1, partB);
    connect(partB, 1, partA);
    SetupChannel ownerChannel(owner, SetupChannel::Unbound);
    EXPECT_FALSE(ownerChannel.source(1));
    EXPECT_TRUE(ownerChannel.hasPartChannel(*partB));
    EXPECT_FALSE(ownerChannel.hasPartChannel(*first));
    SetupChannel& partChannel = bind(partA);
    EXPECT_TRUE(partChannel.isPartChannel());
    EXPECT_EQ(partChannel.owningRoot(), nullptr);
    bind(owner);
    EXPECT_EQ(partChannel.owningRoot(), channelOfItem(owner).get());
}

TEST_F(SetupChannelTest, LinksFollowTheReferringOutputsAndRefreshReachesThem)
{
    SetupChannel& oil = bind(output("Oil"));
    SetupChannel& pressure = bind(output("Pressure"));
    connect(pressure.item(), 1, oil.item());
    // A gauge's reference is no referring channel.
    edit([&] {
        kelm::RCPtr<SetupItem> gauge(setupItem().appendChild(TID_SCREEN_PAGES)->appendChild(TID_GAUGE).get());
        gauge->setReference(66, VID_NAME, *oil.item());
    });
    EXPECT_TRUE(oil.refreshLinks());
    ASSERT_EQ(oil.referrers().size(), 1u);
    EXPECT_EQ(oil.referrers().front().get(), &pressure);
    EXPECT_FALSE(oil.refreshLinks());
    EXPECT_EQ(oil.referrerItemCount(), 2);
    // Once per revision.
    EXPECT_TRUE(pressure.refreshLinksAt(model().revision()));
    EXPECT_FALSE(pressure.refreshLinksAt(model().revision()));

    // Renamed with the references by name that follow it.
    edit([&] { static_cast<SetupItemImpl&>(*oil.item()).setName(L"Fuel"); });
    pressure.refresh();
    EXPECT_FALSE(pressure.isDirty());
    oil.refresh();
    EXPECT_EQ(oil.name(), kelm::String(L"Fuel"));
    EXPECT_EQ(pressure.sourceName(), kelm::String(L"Fuel"));
    EXPECT_EQ(pressure.sourceDisplayName(), kelm::String(L"Fuel"));

    edit([&] { pressure.item()->removeReference(1); });
    EXPECT_TRUE(oil.refreshLinks());
    EXPECT_TRUE(oil.referrers().empty());
}

// A channel reads reference 65 once for its kinds and its sensor, and must still answer as
// the separate reads do: the kinds as kindFlagsOf (the first record whose id reads as 65,
// also from the first 2 bytes of a longer id), the sensor as the engine's look-up (the first
// whose id is exactly a 2-byte 65). A record that names nothing still gives its type id.
TEST_F(SetupChannelTest, KindsAndSensorComeFromTheFirstRecordOfReference65)
{
    const kelm::RCPtr<SetupItem> alarm = sensorItemOf(*output("Warn", 8));
    ASSERT_TRUE(alarm);
    ASSERT_EQ(alarm->typeId(), TID_ALARM);

    enum class Rid { U16, U24, U32, None };
    struct Record
    {
        Rid rid;
        std::uint16_t typeId;
        bool alarm; // names the alarm's sensor, or else the channel's own scalar
    };
    struct Case
    {
        const char* what;
        std::vector<Record> records;
        const char* wantSensor; // "own", "alarm" or "none"
        bool wantAlarm;
    };
    const Case cases[] = {
        {"the scalar alone", {{Rid::U16, TID_SCALAR, false}}, "own", false},
        {"the first of two", {{Rid::U16, TID_ALARM, true}, {Rid::U16, TID_SCALAR, false}}, "alarm", true},
        // The two reads part here: the kinds take the alarm record, the sensor the scalar's.
        {"a 4-byte id first", {{Rid::U32, TID_ALARM, true}, {Rid::U16, TID_SCALAR, false}}, "own", true},
        {"a 4-byte id before the alarm", {{Rid::U32, TID_SCALAR, false}, {Rid::U16, TID_ALARM, true}}, "alarm", false},
        {"no id first", {{Rid::None, TID_ALARM, true}, {Rid::U16, TID_SCALAR, false}}, "own", false},
        // The alarm type with the scalar's name resolves to nothing.
        {"a type that names nothing", {{Rid::U16, TID_ALARM, false}, {Rid::U16, TID_SCALAR, false}}, "none", true},
        {"only a 4-byte id", {{Rid::U32, TID_SCALAR, false}}, "none", false},
        // One byte past an id's 2 is as far from the engine's look-up as any longer one.
        {"a 3-byte id first", {{Rid::U24, TID_ALARM, true}, {Rid::U16, TID_SCALAR, false}}, "own", true},
        {"only a 3-byte id", {{Rid::U24, TID_ALARM, true}}, "none", true},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const kelm::RCPtr<SetupItem> item = output(("Level " + std::to_string(++made)).c_str());
        const kelm::RCPtr<SetupItem> own = sensorItemOf(*item);
        ASSERT_TRUE(own);
        auto& impl = static_cast<SetupItemImpl&>(*item);
        edit([&] {
            for (const Record& r : c.records) {
                const kelm::RCPtr<SetupItemImpl> record = impl.appendChild(TID_REFERENCE);
                if (r.rid == Rid::U16)
                    record->insertValueT(VID_RID, SensorReference);
                else if (r.rid == Rid::U32) {
                    // A damaged file's: the id's value of the wrong size.
                    const std::uint32_t wide = SensorReference;
                    ASSERT_TRUE(record->setValue(VID_RID, &wide, sizeof wide));
                } else if (r.rid == Rid::U24) {
                    const std::uint8_t bytes[3] = {SensorReference, 0, 0};
                    ASSERT_TRUE(record->setValue(VID_RID, bytes, sizeof bytes));
                }
                record->insertValueT(VID_REF, r.typeId);
                record->setString(VID_NAME, (r.alarm ? alarm : own)->getString(VID_NAME));
            }
            // Last, so that the scalar stays named throughout: the record the setup made.
            impl.removeReference(SensorReference);
        });
        const kelm::RCPtr<SetupItem> want = std::string(c.wantSensor) == "own" ? own
                                            : std::string(c.wantSensor) == "alarm" ? alarm
                                                                                   : nullptr;
        // The engine's look-up and the item-level reads, as every other reader sees them.
        ASSERT_EQ(sensorItemOf(*item), want);
        ASSERT_EQ(kindFlagsOf(*item).has(Alarm), c.wantAlarm);

        const SetupChannel unbound(item, SetupChannel::Unbound);
        EXPECT_EQ(unbound.sensorItem(), want);
        EXPECT_EQ(unbound.kindFlags().word(), kindFlagsOf(*item).word());
        SetupChannel& bound = bind(item);
        EXPECT_EQ(bound.sensorItem(), want);
        EXPECT_EQ(bound.kindFlags().word(), kindFlagsOf(*item).word());
        // A reload after the records change reads them again.
        edit([&] { impl.removeReference(SensorReference); });
        bound.refresh();
        EXPECT_EQ(bound.sensorItem(), sensorItemOf(*item));
        EXPECT_EQ(bound.kindFlags().word(), kindFlagsOf(*item).word());
    }
}

// A reload walks input 1 only when the item holds a record whose id reads as 1: whatever input
// records an item holds, a reload's kinds and kept route are what the item-level reads and a
// new walk find, also after the records change, are undone and redone.
TEST_F(SetupChannelTest, AReloadsKindsAndRouteAreThoseOfAFreshWalkWhateverInputRecordsTheItemHolds)
{
    const kelm::RCPtr<SetupItem> can = rawSource("Bus value");
    const kelm::RCPtr<SetupItem> part(model().addAutoChannel(16, kelm::String(L"Walked:Modifier.1")).get());
    connect(part, 1, can);

    enum class Rid { U16, U32, U8, None };
    struct Record
    {
        Rid rid;
        std::uint16_t referenceId;
        const kelm::RCPtr<SetupItem>* target; // null: a name that names nothing
    };
    struct Case
    {
        const char* what;
        std::vector<Record> records;
    };
    const Case cases[] = {
        {"no input", {}},
        {"input 1 from a CAN source", {{Rid::U16, 1, &can}}},
        {"input 1 through a modifier", {{Rid::U16, 1, &part}}},
        {"input 2 alone", {{Rid::U16, 2, &can}}},
        {"input 1 naming nothing", {{Rid::U16, 1, nullptr}}},
        {"input 1 under a 4-byte id", {{Rid::U32, 1, &can}}},
        {"input 1 under a 1-byte id", {{Rid::U8, 1, &can}}},
        {"a record without an id, then input 1", {{Rid::None, 1, &part}, {Rid::U16, 1, &can}}},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const kelm::RCPtr<SetupItem> item = output(("Walked " + std::to_string(++made)).c_str());
        auto& impl = static_cast<SetupItemImpl&>(*item);
        edit([&] {
            for (const Record& r : c.records) {
                const kelm::RCPtr<SetupItemImpl> record = impl.appendChild(TID_REFERENCE);
                const std::uint32_t wide = r.referenceId;
                const auto narrow = static_cast<std::uint8_t>(r.referenceId);
                if (r.rid == Rid::U16) {
                    record->insertValueT(VID_RID, r.referenceId);
                } else if (r.rid == Rid::U32) {
                    ASSERT_TRUE(record->setValue(VID_RID, &wide, sizeof wide));
                } else if (r.rid == Rid::U8) {
                    ASSERT_TRUE(record->setValue(VID_RID, &narrow, sizeof narrow));
                }
                const SetupItem& target = r.target ? **r.target : *item;
                record->insertValueT(VID_REF, target.typeId());
                record->setString(VID_NAME, r.target ? (*r.target)->getString(VID_NAME) : kelm::String(L"Nobody"));
            }
        });
        SetupChannel& bound = bind(item);
        const auto expectFresh = [&](const char* when) {
            bound.refresh();
            const SetupChannel unbound(item, SetupChannel::Unbound);
            const InputModifierChain::Route walked = InputModifierChain(item, 1).route();
            for (const SetupChannel* channel : {static_cast<const SetupChannel*>(&bound), &unbound}) {
                EXPECT_EQ(channel->kindFlags().word(), kindFlagsOf(*item).word()) << when;
                const InputModifierChain::Route kept = channel->inputRoute();
                EXPECT_EQ(kept.source, walked.source) << when;
                EXPECT_EQ(kept.throughModifiers, walked.throughModifiers) << when;
                EXPECT_EQ(kept.empty, walked.empty) << when;
            }
        };
        expectFresh("as made");
        connect(item, 1, part);
        expectFresh("input 1 set");
        edit([&] { impl.removeReference(1); });
        expectFresh("input 1 removed");
        m_history.undo();
        expectFresh("the removal undone");
        m_history.undo();
        expectFresh("the setting undone");
        m_history.redo();
        expectFresh("the setting redone");
    }
}
