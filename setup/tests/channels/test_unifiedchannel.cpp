// Unified channels: members and their places, the corruption refusal, reload, rename, the
// answers without a main member, removal, owner links through the hooks and the labels.
#include "channels/setup_channelnames.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/test_unifiedchannelfixture.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"
#include "units/kelm_units.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using testing::ElementsAre;
using testsupport::thrownMessage;

TEST(UniqueChannelName, TheBareNameCountsAsTheFirst)
{
    const struct
    {
        std::vector<std::string> taken;
        const char* expected;
    } cases[] = {
        {{}, "Oil:Sensor"},
        {{"Oil:Sensor"}, "Oil:Sensor.2"},
        {{"Oil:Sensor", "Oil:Sensor.2"}, "Oil:Sensor.3"},
        // A free lower number is taken again.
        {{"Oil:Sensor", "Oil:Sensor.3"}, "Oil:Sensor.2"},
    };
    for (const auto& c : cases) {
        const auto isTaken = [&c](const kelm::String& name) {
            return std::find(c.taken.begin(), c.taken.end(), name.toUtf8()) != c.taken.end();
        };
        EXPECT_EQ(uniqueChannelNameAmong(L"Oil:Sensor", L"Oil:Sensor.%0", isTaken).toUtf8(), c.expected);
    }
}

// Only the pattern's own placeholder takes the number: a name may hold the same characters.
TEST(UniqueChannelName, APlaceholderInTheNameItselfIsKept)
{
    const std::vector<std::string> taken = {"Oil%0:Sensor", "Oil%0:Sensor.2"};
    const auto isTaken = [&taken](const kelm::String& name) {
        return std::find(taken.begin(), taken.end(), name.toUtf8()) != taken.end();
    };
    EXPECT_EQ(uniqueChannelNameAmong(L"Oil%0:Sensor", L"Oil%0:Sensor.%0", isTaken).toUtf8(), "Oil%0:Sensor.3");
}

TEST_F(UnifiedChannelTest, MembersTakeTheirPlacesByTheMainMembersCrossReferences)
{
    SetupChannel& main = bind(output("Oil:Sensor"));
    SetupChannel& units = bind(output("Oil"));
    SetupChannel& raw = bind(output("Oil:Value"));
    SetupChannel& revert = bind(output("Oil_OnChangeRevert   "));
    associate(main, 99, units);
    associate(main, 98, raw);
    associate(main, 101, revert);
    UnifiedChannel& unified = unify(main);

    for (SetupChannel* member : {&revert, &raw, &units, &raw})
        unified.insert(*member);
    EXPECT_EQ(unified.member(UnifiedChannel::UnitsMember).get(), &units);
    EXPECT_EQ(unified.member(UnifiedChannel::MainMember).get(), &main);
    EXPECT_EQ(unified.member(UnifiedChannel::RawMember).get(), &raw);
    EXPECT_EQ(unified.member(UnifiedChannel::RevertMember).get(), &revert);
    for (SetupChannel* member : {&main, &units, &raw, &revert}) {
        EXPECT_TRUE(unified.contains(*member));
        EXPECT_EQ(member->unifiedChannel().get(), &unified);
    }
    EXPECT_TRUE(unified.isDirty());
    // A units member without a source is fed by the channel its cross reference 100 names.
    EXPECT_EQ(units.item()->getReference(1), main.item());
    // Owner links answer through the unified channel.
    EXPECT_EQ(raw.primaryChannel().get(), &units);
    EXPECT_EQ(raw.mainChannel().get(), &main);

    EXPECT_EQ(unified.primaryChannel().get(), &units);

    // The channel has no units to show otherwise: the reload drops the units member and the
    // main member takes the name back.
    settle(unified);
    EXPECT_FALSE(unified.member(UnifiedChannel::UnitsMember));
    EXPECT_FALSE(units.item()->isAttached());
    EXPECT_EQ(nameOf(main.item()), "Oil");
    EXPECT_EQ(unified.name().toUtf8(), "Oil");
    EXPECT_EQ(unified.primaryChannel().get(), &main);
    EXPECT_FALSE(main.xrefReference(99));
}

TEST_F(UnifiedChannelTest, AChannelTheMainMemberDoesNotNameIsRefused)
{
    SetupChannel& main = bind(output("Oil"));
    SetupChannel& stray = bind(output("Stray"));
    // Cross reference 100 alone does not make a member: the main member must name it.
    edit([&] { stray.setXrefReference(100, *main.item()); });
    UnifiedChannel& unified = unify(main);

    EXPECT_EQ(thrownMessage([&] { unified.insert(stray); }),
              kelm::String(L"UnifiedChannel::insert: The setup is corrupted - a channel exists 'Stray' that is not "
                           L"correctly associated with channel 'Oil'"));
    EXPECT_FALSE(unified.contains(stray));
    EXPECT_FALSE(stray.unifiedChannel());
    for (const auto place : {UnifiedChannel::UnitsMember, UnifiedChannel::RawMember, UnifiedChannel::RevertMember})
        EXPECT_FALSE(unified.member(place));
}

TEST_F(UnifiedChannelTest, AMemberOfAnotherUnifiedChannelIsNotTaken)
{
    SetupChannel& first = bind(output("First"));
    SetupChannel& second = bind(output("Second"));
    SetupChannel& raw = bind(output("First:Value"));
    associate(first, 98, raw);
    associate(second, 98, raw);
    UnifiedChannel& one = unify(first);
    UnifiedChannel& other = unify(second);
    one.insert(raw);

    EXPECT_EQ(thrownMessage([&] { other.insert(raw); }),
              kelm::String(L"SetupChannel::setUnifiedChannel unexpected change of ownership"));
    EXPECT_FALSE(other.member(UnifiedChannel::RawMember));
    EXPECT_EQ(raw.unifiedChannel().get(), &one);
}

TEST_F(UnifiedChannelTest, ReloadTakesGeneralFromTheMainMemberOnly)
{
    SetupChannel& main = bind(output("Oil"));
    SetupChannel& raw = bind(output("Oil:Value"));
    associate(main, 98, raw);
    // An automatic main member is not general; the raw member here is.
    setByte(main.item(), VID_AUTO, 1);
    UnifiedChannel& unified = unify(main);
    unified.insert(raw);
    settle(unified);

    ASSERT_TRUE(raw.kindFlags().has(ChannelFilterFlag::General));
    EXPECT_FALSE(unified.kindFlags().has(ChannelFilterFlag::General));
    EXPECT_TRUE(unified.kindFlags().has(ChannelFilterFlag::NumericOutput));
    EXPECT_FALSE(unified.isDirty());
    // asKind answers with the first member the filter admits, in member order.
    EXPECT_EQ(unified.asKind(ChannelFilterFlag::General).get(), &raw);
    EXPECT_EQ(unified.asKind(ChannelFilterFlag::NumericOutput).get(), &main);
    EXPECT_FALSE(unified.asKind(ChannelFilterFlag::Alarm));
}

TEST_F(UnifiedChannelTest, RenameKeepsEachMembersSuffix)
{
    SetupChannel& main = bind(output("Oil"));
    SetupChannel& raw = bind(output("Oil:Value.2"));
    SetupChannel& revert = bind(output("Spare"));
    associate(main, 98, raw);
    associate(main, 101, revert);
    UnifiedChannel& unified = unify(main);
    for (SetupChannel* member : {&raw, &revert})
        unified.insert(*member);
    settle(unified);
    ASSERT_EQ(unified.name().toUtf8(), "Oil");

    edit([&] {
        kelm::SetupUndoScope scope(model(), kelm::String(L"Rename"));
        unified.rename(L"Fuel", scope);
    });
    EXPECT_EQ(unified.name().toUtf8(), "Fuel");
    EXPECT_EQ(nameOf(main.item()), "Fuel");
    EXPECT_EQ(nameOf(raw.item()), "Fuel:Value.2");
    // A member whose name does not start with the channel's takes the bare name.
    EXPECT_EQ(nameOf(revert.item()), "Fuel");
    // The cross references follow the names.
    EXPECT_EQ(main.xrefReference(98), raw.item());
    EXPECT_EQ(raw.xrefReference(100), main.item());

    // The user's rename goes to the model.
    unified.setName(L"Water");
    EXPECT_EQ(m_owner.renamed, "Fuel -> Water");
}

TEST_F(UnifiedChannelTest, ItemLevelOperationsAreRefused)
{
    SetupChannel& main = bind(output("Oil"));
    UnifiedChannel& unified = unify(main);
    EXPECT_EQ(thrownMessage([&] { unified.setAsReference(1, main.item()); }),
              kelm::String(L"Can't set reference in setup to a unified channel.  The channel must be resolved."));
    EXPECT_EQ(thrownMessage([&] { unified.getReference(1); }), kelm::String(L"UnifiedChannel::getReference unexpected"));
    EXPECT_EQ(unified.resolved(), nullptr);
    EXPECT_EQ(unified.unifiedChannel().get(), &unified);
}

TEST_F(UnifiedChannelTest, WithoutALiveMainMemberTheAnswersAreEmpty)
{
    const kelm::RCPtr<SetupItem> item = output("Oil");
    SetupChannel& main = bind(item);
    UnifiedChannel& unified = unify(main);
    ASSERT_EQ(unified.name().toUtf8(), "Oil");
    // The channel object goes away as the master model deletes it; the guarded member reads null.
    m_bound.clear();
    ASSERT_FALSE(unified.mainChannel());

    unified.markDirty();
    unified.refresh();
    EXPECT_EQ(unified.name().toUtf8(), "INVALID");
    EXPECT_EQ(unified.setup(), nullptr);
    EXPECT_FALSE(unified.sensorItem());
    EXPECT_FALSE(unified.source(1));
    EXPECT_FALSE(unified.rootChannel());
    EXPECT_FALSE(unified.primaryChannel());
    EXPECT_FALSE(unified.isFromLibrary());
    EXPECT_FALSE(unified.isScalarSensor());
    EXPECT_FALSE(unified.hasRawCanSource());
    EXPECT_FALSE(unified.canBeLogged());
    EXPECT_TRUE(unified.sourceName().empty());
    EXPECT_EQ(unified.unitsMode(), 2);
    EXPECT_EQ(unified.canPort(), -1);
    EXPECT_EQ(unified.editorRange(), Channel::EditorRange(0.0, 0.0));
    EXPECT_TRUE(unified.units().isEmpty());
    EXPECT_TRUE(unified.inputUnits().isEmpty());
    EXPECT_TRUE(unified.effectiveUnits().isEmpty());
    EXPECT_TRUE(unified.unitSystem());
    EXPECT_FALSE(unified.channelForItem(item));

    const std::int64_t revision = model().revision();
    EXPECT_FALSE(unified.setSensorType(TID_BIT_STRING));
    unified.setUnits(kelm::units::UnitID(L"pressure:bar"));
    unified.setInputUnits(kelm::units::UnitID(L"pressure:bar"));
    unified.setUnitsIfAllowed(kelm::units::UnitID(L"pressure:bar"));
    unified.setEditorRange({1.0, 2.0});
    unified.setUnitsMode(3);
    EXPECT_EQ(model().revision(), revision);
    // The units mode still asks the model for its reset.
    EXPECT_EQ(m_owner.resets, 1);
    EXPECT_TRUE(item->isAttached());
}

TEST_F(UnifiedChannelTest, RemovingAMemberEmptiesItsPlaceOnly)
{
    SetupChannel& main = bind(output("Oil"));
    SetupChannel& raw = bind(output("Oil:Value"));
    associate(main, 98, raw);
    UnifiedChannel& unified = unify(main);
    unified.insert(raw);
    int removals = 0;
    unified.removed.connect([&removals](Channel&) { ++removals; });

    raw.removed.emit(raw);
    EXPECT_FALSE(unified.member(UnifiedChannel::RawMember));
    EXPECT_EQ(unified.member(UnifiedChannel::MainMember).get(), &main);
    EXPECT_TRUE(main.item()->isAttached());
    EXPECT_EQ(removals, 0);
}

TEST_F(UnifiedChannelTest, RemovingTheMainMemberRemovesEveryMemberLastPlaceFirst)
{
    SetupChannel& main = bind(output("Oil:Sensor"));
    SetupChannel& units = bind(output("Oil"));
    SetupChannel& raw = bind(output("Oil:Value"));
    SetupChannel& revert = bind(output("Oil_OnChangeRevert   "));
    associate(main, 99, units);
    associate(main, 98, raw);
    associate(main, 101, revert);
    UnifiedChannel& unified = unify(main);
    for (SetupChannel* member : {&units, &raw, &revert})
        unified.insert(*member);
    std::vector<const Channel*> removals;
    unified.removed.connect([&removals](Channel& channel) { removals.push_back(&channel); });
    m_history.clearUndo();

    main.removed.emit(main);
    EXPECT_THAT(history(), ElementsAre("Original State", "Remove channel Oil_OnChangeRevert   ",
                                       "Remove channel Oil:Value", "Remove channel Oil:Sensor", "Remove channel Oil"));
    for (SetupChannel* member : {&main, &units, &raw, &revert})
        EXPECT_FALSE(member->item()->isAttached());
    EXPECT_THAT(removals, ElementsAre(&unified));
    for (std::size_t place = 0; place < UnifiedChannel::MemberCount; ++place)
        EXPECT_FALSE(unified.member(static_cast<UnifiedChannel::Member>(place)));
}

TEST_F(UnifiedChannelTest, HooksGiveEveryChannelOfTheUnifiedChannelItsOwner)
{
    SetupChannel& source = bind(output("Speed"));
    SetupChannel& main = bind(output("Wheel"));
    connect(main.item(), 1, source.item());
    UnifiedChannel& unified = unify(main);
    // A filter part in the main member's input chain belongs to the unified channel too.
    const kelm::RCPtr<SetupItem> filter =
        edit([&] { return InputModifierChain(main.item(), 1).addModifier(12); });
    ASSERT_TRUE(filter);
    SetupChannel& part = bind(filter);
    ASSERT_TRUE(part.isPartChannel());
    EXPECT_TRUE(unified.contains(part));
    EXPECT_FALSE(unified.contains(source));

    EXPECT_TRUE(part.refreshLinks());
    EXPECT_EQ(part.unifiedChannel().get(), &unified);
    // A member that the main member names finds its owner through cross reference 100 once
    // inserted; before that it has none.
    SetupChannel& raw = bind(output("Wheel:Value"));
    associate(main, 98, raw);
    raw.refreshLinks();
    EXPECT_FALSE(raw.unifiedChannel());
    // A stale member marks its owner dirty when it reloads.
    settle(unified);
    ASSERT_FALSE(unified.isDirty());
    edit([&] { main.item()->setString(VID_COMMENT, L"changed"); });
    main.markDirty();
    main.refresh();
    EXPECT_TRUE(unified.isDirty());
}

TEST_F(UnifiedChannelTest, LabelsNameTheUnifiedChannel)
{
    SetupChannel& main = bind(output("Oil"));
    SetupChannel& raw = bind(output("Oil:Value"));
    associate(main, 98, raw);
    UnifiedChannel& unified = unify(main);
    unified.insert(raw);
    settle(unified);

    EXPECT_EQ(unifiedChannelOfItem(main.item()).get(), &unified);
    EXPECT_EQ(unifiedChannelOfItem(raw.item()).get(), &unified);
    EXPECT_EQ(unifiedChannelLabelOfItem(raw.item()).toUtf8(), "Oil");
    EXPECT_EQ(unifiedChannelLabel(raw).toUtf8(), "Oil");
    EXPECT_EQ(raw.unifiedNameWithUnits().toUtf8(), "Oil");
    EXPECT_EQ(raw.nameWithUnits().toUtf8(), "Oil:Value");
    // With units, the label shows the display units: a new setup applies its unit
    // preferences, which show pressure in kPa through a units member.
    const kelm::units::UnitID bar(L"pressure:bar");
    ASSERT_TRUE(model().unitPreferencesPending());
    ASSERT_EQ(model().preferredUnit(bar).toString().toUtf8(), "pressure:kPa");
    main.setUnits(bar);
    main.refresh();
    unified.markDirty();
    settle(unified);
    ASSERT_TRUE(unified.member(UnifiedChannel::UnitsMember));
    EXPECT_EQ(unifiedChannelLabelOfItem(main.item()).toUtf8(), "Oil [kPa]");
    // A member's own units with the unified channel's name.
    EXPECT_EQ(nameOf(main.item()), "Oil:Sensor");
    EXPECT_EQ(main.unifiedNameWithUnits().toUtf8(), "Oil [bar]");

    // Items and channels without a unified channel give nothing.
    SetupChannel& loose = bind(output("Loose"));
    EXPECT_FALSE(unifiedChannelOfItem(nullptr));
    EXPECT_FALSE(unifiedChannelOfItem(output("Unbound")));
    EXPECT_TRUE(unifiedChannelLabelOfItem(loose.item()).empty());
    EXPECT_TRUE(unifiedChannelLabel(loose).empty());
    EXPECT_EQ(loose.unifiedNameWithUnits().toUtf8(), "Loose");
}

TEST_F(UnifiedChannelTest, AMainMemberWhoseItemIsGoneEditsNothing)
{
    SetupChannel& main = bind(output("Oil"));
    UnifiedChannel& unified = unify(main);
    settle(unified);
    // The item goes before the model has deleted its channel object.
    edit([&] { main.item()->removeFromParent(); });
    ASSERT_TRUE(unified.mainChannel());
    const std::int64_t revision = model().revision();
    m_history.clearUndo();

    unified.markDirty();
    unified.refresh();
    EXPECT_FALSE(unified.setSensorType(TID_BIT_STRING));
    unified.setUnits(kelm::units::UnitID(L"pressure:bar"));
    unified.setInputUnits(kelm::units::UnitID(L"pressure:bar"));
    unified.setUnitsIfAllowed(kelm::units::UnitID(L"pressure:psi"));
    unified.setUnitsMode(1);
    unified.updateUnitsChannel();
    unified.addOnChangeRevertChannel();
    EXPECT_EQ(model().revision(), revision);
    EXPECT_THAT(history(), ElementsAre("Original State"));
    EXPECT_EQ(m_owner.resets, 1);
}
