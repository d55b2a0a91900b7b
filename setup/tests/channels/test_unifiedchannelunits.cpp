// Unified channels: the members that follow the main member (units member for the display
// units, raw member of a text channel, on-change-revert member), the gauges they take over and
// give back, one undo step per edit, and the units conversion part next to the source.
#include "can/setup_cansetupsignal.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"
#include "channels/test_channelpicture.h"
#include "channels/test_unifiedchannelfixture.h"
#include "sensors/setup_sensoritems.h"

#include "storage_ids.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"
#include "support/test_setupfixture.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"
#include "units/kelm_units.h"
#include "units/kelm_unitsystem.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

using testing::ElementsAre;
using testsupport::thrownMessage;

namespace {

const kelm::units::UnitID Bar(L"pressure:bar");
const kelm::units::UnitID Psi(L"pressure:psi");
const kelm::units::UnitID Kilopascal(L"pressure:kPa");
const kelm::units::UnitID KilometresPerHour(L"speed:km/h");
const kelm::units::UnitID MetresPerSecond(L"speed:m/s");

class UnifiedUnitsTest : public UnifiedChannelTest
{
protected:
    UnifiedUnitsTest()
    {
        // Display units come from the override alone unless a test says otherwise.
        model().unitPreferences()->setAutoApply(false);
        m_history.clearUndo();
    }

    // The information the setup checks were given, without the check runs.
    static std::vector<std::string> informationIn(const setuptest::CallLog& log)
    {
        std::vector<std::string> information;
        for (const std::string& entry : log) {
            if (entry.starts_with("info "))
                information.push_back(entry);
        }
        return information;
    }

    std::vector<std::uint8_t> saved() { return setuptest::memorySave(model().session().handle()); }

    // Oil in bar, shown by a gauge, unified and settled.
    UnifiedChannel& oilInBar()
    {
        SetupChannel& oil = bind(output("Oil"));
        oil.setUnits(Bar);
        m_gauge = gaugeShowing(oil.item());
        UnifiedChannel& unified = unify(oil);
        settle(unified);
        m_history.clearUndo();
        return unified;
    }

    kelm::RCPtr<SetupItem> shown() { return m_gauge->getReference(66); }

    kelm::RCPtr<SetupItem> m_gauge;
};

} // namespace

TEST_F(UnifiedUnitsTest, AnOverriddenDisplayUnitAddsAUnitsMemberThatTakesTheName)
{
    UnifiedChannel& unified = oilInBar();
    SetupChannel& oil = *unified.mainChannel();
    ASSERT_FALSE(unified.member(UnifiedChannel::UnitsMember));
    const std::vector<std::uint8_t> before = saved();

    unified.setUnitsIfAllowed(Psi);
    EXPECT_THAT(history(), ElementsAre("Original State", "Override display units"));
    SetupChannel* member = unified.member(UnifiedChannel::UnitsMember).get();
    ASSERT_TRUE(member);
    EXPECT_EQ(nameOf(member->item()), "Oil");
    EXPECT_EQ(nameOf(oil.item()), "Oil:Sensor");
    EXPECT_TRUE(isAutoItem(*member->item()));
    // Fed by the main member and linked to it both ways.
    EXPECT_EQ(member->source(1).get(), &oil);
    EXPECT_EQ(oil.xrefReference(99), member->item());
    EXPECT_EQ(member->xrefReference(100), oil.item());
    EXPECT_EQ(member->xrefReference(1), oil.item());
    // Its scalar converts bar to psi.
    kelm::units::ConversionPair expected;
    ASSERT_TRUE(model().unitSystem()->convert(Bar, Psi, expected));
    const kelm::RCPtr<SetupItem> scalar = sensorItemOf(*member->item());
    ASSERT_TRUE(scalar);
    EXPECT_EQ(scalar->typeId(), TID_SCALAR);
    EXPECT_DOUBLE_EQ(channelMultiplier(scalar), expected.m);
    EXPECT_EQ(member->units(), Psi);
    // The gauge that showed Oil shows the member.
    EXPECT_EQ(shown(), member->item());

    settle(unified);
    EXPECT_EQ(unified.name().toUtf8(), "Oil");
    EXPECT_EQ(unified.primaryChannel().get(), member);
    EXPECT_EQ(unified.effectiveUnits(), Psi);
    EXPECT_EQ(unified.units(), Bar);
    EXPECT_EQ(unified.unitsMode(), 1);

    m_history.undo();
    EXPECT_EQ(saved(), before);
}

TEST_F(UnifiedUnitsTest, TheOverrideBackToTheUnitsDropsTheMemberAndGivesTheNameBack)
{
    UnifiedChannel& unified = oilInBar();
    SetupChannel& oil = *unified.mainChannel();
    unified.setUnitsIfAllowed(Psi);
    settle(unified);
    const kelm::RCPtr<SetupItem> memberItem = unified.member(UnifiedChannel::UnitsMember)->item();
    m_history.clearUndo();
    const int dependentUpdates = m_owner.dependentUpdates;
    const std::vector<std::uint8_t> before = saved();

    unified.setUnitsIfAllowed(Bar);
    EXPECT_THAT(history(), ElementsAre("Original State", "Override display units"));
    EXPECT_FALSE(unified.member(UnifiedChannel::UnitsMember));
    EXPECT_FALSE(memberItem->isAttached());
    EXPECT_EQ(nameOf(oil.item()), "Oil");
    EXPECT_FALSE(oil.xrefReference(99));
    EXPECT_EQ(shown(), oil.item());
    EXPECT_GT(m_owner.dependentUpdates, dependentUpdates);
    settle(unified);
    EXPECT_EQ(unified.primaryChannel().get(), &oil);
    EXPECT_EQ(unified.effectiveUnits(), Bar);

    m_history.undo();
    EXPECT_EQ(saved(), before);
}

TEST_F(UnifiedUnitsTest, ATakenSensorNameIsNumberedFromTwoAndRenameKeepsTheNumber)
{
    bind(output("Oil:Sensor"));
    UnifiedChannel& unified = oilInBar();
    SetupChannel& oil = *unified.mainChannel();
    unified.setUnitsIfAllowed(Psi);
    settle(unified);
    EXPECT_EQ(nameOf(oil.item()), "Oil:Sensor.2");
    SetupChannel& member = *unified.member(UnifiedChannel::UnitsMember);

    edit([&] {
        kelm::SetupUndoScope scope(model(), kelm::String(L"Rename"));
        unified.rename(L"Fuel", scope);
    });
    EXPECT_EQ(nameOf(member.item()), "Fuel");
    EXPECT_EQ(nameOf(oil.item()), "Fuel:Sensor.2");
    EXPECT_EQ(oil.xrefReference(99), member.item());
    EXPECT_EQ(shown(), member.item());
}

TEST_F(UnifiedUnitsTest, AChangedOverrideRescalesAndARewiredMemberIsRepaired)
{
    setuptest::CallLog log;
    model().setSetupCheckModel(std::make_unique<setuptest::RecordingCheckModel>(log));
    UnifiedChannel& unified = oilInBar();
    SetupChannel& oil = *unified.mainChannel();
    unified.setUnitsIfAllowed(Psi);
    SetupChannel& member = *unified.member(UnifiedChannel::UnitsMember);
    const int dependentUpdates = m_owner.dependentUpdates;

    unified.setUnitsIfAllowed(Kilopascal);
    EXPECT_EQ(unified.member(UnifiedChannel::UnitsMember).get(), &member);
    EXPECT_EQ(member.units(), Kilopascal);
    kelm::units::ConversionPair expected;
    ASSERT_TRUE(model().unitSystem()->convert(Bar, Kilopascal, expected));
    EXPECT_DOUBLE_EQ(channelMultiplier(sensorItemOf(*member.item())), expected.m);
    EXPECT_GT(m_owner.dependentUpdates, dependentUpdates);
    EXPECT_TRUE(informationIn(log).empty());

    // A hand-edited setup feeds the member from elsewhere: the next update repairs it.
    SetupChannel& other = bind(output("Other"));
    edit([&] { member.setSource(1, kelm::GuardedPtr<Channel>(&other)); });
    unified.updateUnitsChannel();
    EXPECT_THAT(informationIn(log), ElementsAre("info Fixed issue with display units conversion chain on channel Oil"));
    EXPECT_EQ(member.source(1).get(), &oil);
}

TEST_F(UnifiedUnitsTest, ChannelsWithoutUnitsToConvertGetNoUnitsMember)
{
    // Passthrough shows the channel's own units.
    UnifiedChannel& passthrough = oilInBar();
    passthrough.setUnitsMode(3);
    EXPECT_THAT(history(), ElementsAre("Original State", "Change units mode"));
    EXPECT_EQ(m_owner.resets, 1);
    settle(passthrough);
    EXPECT_FALSE(passthrough.member(UnifiedChannel::UnitsMember));

    // A text channel has no units, whatever its override says.
    SetupChannel& gear = bind(output("Gear", 5));
    edit([&] {
        gear.item()->setString(VID_UNITS, L"pressure:bar");
        gear.item()->setString(VID_UNITS_OVERRIDE, L"pressure:psi");
        gear.item()->insertValueT(VID_IS_UNITS_OVERRIDE, std::uint8_t{1});
    });
    UnifiedChannel& text = unify(gear);
    settle(text);
    EXPECT_FALSE(text.member(UnifiedChannel::UnitsMember));

    // Empty units with applied preferences: nothing to map.
    model().unitPreferences()->setAutoApply(true);
    UnifiedChannel& plain = unify(bind(output("Plain")));
    settle(plain);
    EXPECT_FALSE(plain.member(UnifiedChannel::UnitsMember));
    EXPECT_EQ(nameOf(plain.mainChannel()->item()), "Plain");
}

TEST_F(UnifiedUnitsTest, ATextSensorAddsARawMemberFedByTheSourceWithTheGauges)
{
    const kelm::RCPtr<SetupItem> sensorSource = rawSource("Oil sensor", false);
    SetupChannel& source = bind(sensorSource);
    SetupChannel& oil = bind(output("Oil"));
    connect(oil.item(), 1, sensorSource);
    m_gauge = gaugeShowing(oil.item());
    UnifiedChannel& unified = unify(oil);
    settle(unified);
    m_history.clearUndo();
    const std::vector<std::uint8_t> before = saved();

    unified.setSensorType(TID_BIT_STRING);
    EXPECT_THAT(history(), ElementsAre("Original State", "Change sensor type"));
    SetupChannel* raw = unified.member(UnifiedChannel::RawMember).get();
    ASSERT_TRUE(raw);
    EXPECT_EQ(nameOf(raw->item()), "Oil:Value");
    EXPECT_EQ(raw->source(1).get(), &source);
    EXPECT_TRUE(isAutoItem(*raw->item()));
    EXPECT_EQ(nameOf(sensorItemOf(*raw->item())), "x1 scalar");
    EXPECT_EQ(oil.xrefReference(98), raw->item());
    EXPECT_EQ(raw->xrefReference(100), oil.item());
    // The gauge that showed the number keeps showing one.
    EXPECT_EQ(shown(), raw->item());
    settle(unified);
    EXPECT_TRUE(unified.kindFlags().has(ChannelFilterFlag::TextOutput));
    EXPECT_EQ(unified.name().toUtf8(), "Oil");

    m_history.undo();
    EXPECT_EQ(saved(), before);
}

TEST_F(UnifiedUnitsTest, ANumericSensorAgainDropsTheRawMemberAndTakesTheGaugesBack)
{
    SetupChannel& source = bind(rawSource("Oil sensor", false));
    SetupChannel& oil = bind(output("Oil"));
    connect(oil.item(), 1, source.item());
    m_gauge = gaugeShowing(oil.item());
    UnifiedChannel& unified = unify(oil);
    unified.setSensorType(TID_BIT_STRING);
    settle(unified);
    SetupChannel& raw = *unified.member(UnifiedChannel::RawMember);

    // A rename keeps the raw member's suffix.
    edit([&] {
        kelm::SetupUndoScope scope(model(), kelm::String(L"Rename"));
        unified.rename(L"Fuel", scope);
    });
    EXPECT_EQ(nameOf(raw.item()), "Fuel:Value");
    EXPECT_EQ(nameOf(oil.item()), "Fuel");

    m_history.clearUndo();
    unified.setSensorType(TID_SCALAR);
    EXPECT_THAT(history(), ElementsAre("Original State", "Change sensor type"));
    EXPECT_FALSE(unified.member(UnifiedChannel::RawMember));
    EXPECT_FALSE(raw.item()->isAttached());
    EXPECT_FALSE(oil.xrefReference(98));
    EXPECT_EQ(shown(), oil.item());

    // The type it already has changes nothing and records nothing.
    const std::int64_t revision = model().revision();
    EXPECT_EQ(unified.setSensorType(TID_SCALAR), oil.sensorItem());
    EXPECT_EQ(model().revision(), revision);
    EXPECT_THAT(history(), ElementsAre("Original State", "Change sensor type"));
}

TEST_F(UnifiedUnitsTest, WithoutALiveSourceThereIsNoRawMember)
{
    SetupChannel& oil = bind(output("Oil"));
    UnifiedChannel& unified = unify(oil);
    unified.setSensorType(TID_BIT_STRING);
    EXPECT_FALSE(unified.member(UnifiedChannel::RawMember));
    EXPECT_FALSE(model().channelNameExists(L"Oil:Value"));
}

TEST_F(UnifiedUnitsTest, AnOnChangeChannelGetsAHiddenRevertMemberUntilItsTypeChanges)
{
    SetupChannel& oil = bind(output("Oil"));
    UnifiedChannel& unified = unify(oil);
    unified.setSensorType(TID_ON_CHANGE);
    SetupChannel* revert = unified.member(UnifiedChannel::RevertMember).get();
    ASSERT_TRUE(revert);
    EXPECT_EQ(nameOf(revert->item()), "Oil_OnChangeRevert   ");
    EXPECT_TRUE(isAutoItem(*revert->item()));
    EXPECT_TRUE(kindFlagsOf(*revert->item()).has(ChannelFilterFlag::Hidden));
    EXPECT_EQ(sensorTypeOf(*revert->item()), TID_ON_CHANGE);
    EXPECT_EQ(oil.xrefReference(101), revert->item());
    EXPECT_EQ(revert->xrefReference(100), oil.item());

    const kelm::RCPtr<SetupItem> revertItem = revert->item();
    unified.setSensorType(TID_SCALAR);
    EXPECT_FALSE(revertItem->isAttached());
    EXPECT_FALSE(oil.xrefReference(101));
}

TEST_F(UnifiedUnitsTest, AMemberTheSetupDoesNotAddEndsTheStepWithItsText)
{
    const struct
    {
        const char* what;
        std::function<void(UnifiedChannel&)> edit;
        const wchar_t* text;
    } cases[] = {
        {"units", [](UnifiedChannel& unified) { unified.setUnitsIfAllowed(Psi); }, L"Could not create units channel"},
        {"raw", [](UnifiedChannel& unified) { unified.setSensorType(TID_BIT_STRING); }, L"Could not create raw channel"},
        {"revert", [](UnifiedChannel& unified) { unified.setSensorType(TID_ON_CHANGE); },
         L"Could not create OnChangeRevert channel"},
    };
    SetupChannel& source = bind(rawSource("Oil sensor", false));
    for (const auto& c : cases) {
        SetupChannel& oil = bind(output(c.what));
        oil.setUnits(Bar);
        connect(oil.item(), 1, source.item());
        UnifiedChannel& unified = unify(oil);
        settle(unified);
        m_owner.refuseChannels = true;
        EXPECT_EQ(thrownMessage([&] { c.edit(unified); }), kelm::String(c.text)) << c.what;
        m_owner.refuseChannels = false;
        EXPECT_FALSE(model().undoHandler()->isInUndoMacro()) << c.what;
    }
}

TEST_F(UnifiedUnitsTest, AConversionPartNextToTheSourceConvertsItsUnits)
{
    SetupChannel& speed = bind(output("Speed"));
    speed.setUnits(KilometresPerHour);
    SetupChannel& wheel = bind(output("Wheel"));
    connect(wheel.item(), 1, speed.item());
    const InputModifierChain chain(wheel.item(), 1);
    const kelm::RCPtr<SetupItem> filter = edit([&] { return InputModifierChain(chain).addModifier(12); });
    UnifiedChannel& unified = unify(wheel);
    settle(unified);
    ASSERT_THAT(chain.items(), ElementsAre(filter));
    m_history.clearUndo();

    unified.setInputUnits(MetresPerSecond);
    EXPECT_THAT(history(), ElementsAre("Original State", "Change channel input units"));
    const std::vector<kelm::RCPtr<SetupItem>> parts = chain.items();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], filter);
    const kelm::RCPtr<SetupItem> part = parts[1];
    EXPECT_EQ(modifierTypeOfItem(*part), InputModifierChain::UnitConversionLevel);
    EXPECT_EQ(part->getReference(1), speed.item());
    EXPECT_EQ(chain.sourceItem(), speed.item());
    EXPECT_EQ(part->getString(VID_UNITS).toUtf8(), "speed:m/s");
    EXPECT_EQ(part->getString(VID_INPUT_UNITS).toUtf8(), "speed:km/h");
    EXPECT_EQ(part->getString(VID_UNITS_OVERRIDE).toUtf8(), "speed:m/s");
    EXPECT_EQ(part->getValueOr<std::uint8_t>(VID_IS_UNITS_OVERRIDE, 0), 1);
    const kelm::RCPtr<SetupItem> scalar = sensorItemOf(*part);
    ASSERT_TRUE(scalar);
    EXPECT_EQ(scalar->typeId(), TID_SCALAR);
    kelm::units::ConversionPair expected;
    ASSERT_TRUE(model().unitSystem()->convert(KilometresPerHour, MetresPerSecond, expected));
    EXPECT_DOUBLE_EQ(channelMultiplier(scalar), expected.m);
    EXPECT_DOUBLE_EQ(channelOffset(scalar), expected.c);
    EXPECT_FALSE(isReciprocal(scalar));
    EXPECT_EQ(scalar->getString(VID_UNITS).toUtf8(), "speed:m/s");

    // A part that already matches records nothing.
    const std::int32_t position = model().undoPosition();
    const std::int64_t revision = model().revision();
    unified.markDirty();
    settle(unified);
    EXPECT_EQ(model().undoPosition(), position);
    EXPECT_EQ(model().revision(), revision);

    // Equal units remove it.
    unified.setInputUnits(KilometresPerHour);
    EXPECT_THAT(chain.items(), ElementsAre(filter));
    EXPECT_FALSE(part->isAttached());
}

TEST_F(UnifiedUnitsTest, SourcesThatFeedEachOtherEndWithoutUnits)
{
    // A hostile file: each channel is the other's source.
    SetupChannel& first = bind(output("First"));
    SetupChannel& second = bind(output("Second"));
    connect(first.item(), 1, second.item());
    connect(second.item(), 1, first.item());
    UnifiedChannel& one = unify(first);
    UnifiedChannel& other = unify(second);
    settle(one);
    settle(other);
    EXPECT_TRUE(one.effectiveUnits().isEmpty());
    EXPECT_TRUE(other.units().isEmpty());
    EXPECT_FALSE(one.member(UnifiedChannel::UnitsMember));
}

TEST_F(UnifiedUnitsTest, AChannelWithoutUnitsOfItsOwnShowsItsSourcesUnits)
{
    SetupChannel& speed = bind(output("Speed"));
    speed.setUnits(KilometresPerHour);
    SetupChannel& wheel = bind(output("Wheel"));
    connect(wheel.item(), 1, speed.item());
    UnifiedChannel& unified = unify(wheel);
    settle(unified);
    EXPECT_EQ(unified.units(), KilometresPerHour);
    EXPECT_EQ(unified.inputUnits(), KilometresPerHour);
    EXPECT_EQ(unified.effectiveUnits(), KilometresPerHour);
    EXPECT_EQ(unified.nameWithUnits().toUtf8(), "Wheel [km/h]");

    // Units of its own end that, as one step.
    m_history.clearUndo();
    unified.setUnits(MetresPerSecond);
    EXPECT_THAT(history(), ElementsAre("Original State", "Change channel sensor units"));
    unified.markDirty();
    settle(unified);
    EXPECT_EQ(unified.units(), MetresPerSecond);
    EXPECT_EQ(unified.effectiveUnits(), MetresPerSecond);
}

// Long lines of unified channels as a stored setup may hold them, written straight into the
// engine: outputs on unity scalars, each naming the one before it as input 1, so that
// each passes on the units of the one below; the foot has units of its own unless the line is
// closed into a circle.
class UnifiedUnitsLineTest : public UnifiedChannelTest
{
protected:
    // The channels from the foot upwards, each unified, the top first: no effective units are
    // known before a test asks.
    std::vector<UnifiedChannel*> storedLine(int length, bool circle)
    {
        m_unified.clear();
        useSetup(setuptest::modelOverStore(
            [&](OB5_Item, OB5_Item setup) {
                ASSERT_EQ(OB5_appendItems(setup, TID_OUTPUT, length), OB5_OK);
                // One unity scalar each: channels sharing a sensor all listen to it.
                ASSERT_EQ(OB5_appendItems(setup, TID_SCALAR, length), OB5_OK);
                for (int i = 0; i < length; ++i) {
                    const std::wstring name = L"L" + std::to_wstring(i);
                    const OB5_Item output = OB5_getItem(setup, TID_OUTPUT, i);
                    ASSERT_EQ(OB5_setUtf16(output, VID_NAME, name.c_str()), OB5_OK);
                    ASSERT_EQ(OB5_setUtf16(OB5_getItem(setup, TID_SCALAR, i), VID_NAME, (L"S" + name).c_str()), OB5_OK);
                    storeReference(output, SensorReference, TID_SCALAR, L"S" + name);
                    if (i > 0 || circle)
                        storeReference(output, 1, TID_OUTPUT, L"L" + std::to_wstring(i > 0 ? i - 1 : length - 1));
                }
                if (!circle) {
                    ASSERT_EQ(OB5_setUtf16(OB5_getItem(setup, TID_OUTPUT, 0), VID_UNITS, L"speed:km/h"), OB5_OK);
                }
            },
            m_history));
        // A model over a store makes no unit preferences: the display units are the units.
        EXPECT_FALSE(model().unitPreferences());
        std::vector<SetupChannel*> bound;
        for (int i = 0; i < length; ++i)
            bound.push_back(&bind(kelm::RCPtr<SetupItem>(setupItem().childAt(TID_OUTPUT, i))));
        std::vector<UnifiedChannel*> line(bound.size());
        for (std::size_t i = bound.size(); i-- > 0;)
            line[i] = &unify(*bound[i]);
        return line;
    }

private:
    static void storeReference(OB5_Item item, std::uint16_t referenceId, std::uint16_t targetType, const std::wstring& target)
    {
        const OB5_Item record = setuptest::addChild(item, TID_REFERENCE);
        ASSERT_EQ(OB5_setValue(record, VID_RID, &referenceId, sizeof referenceId), OB5_OK);
        ASSERT_EQ(OB5_setValue(record, VID_REF, &targetType, sizeof targetType), OB5_OK);
        ASSERT_EQ(OB5_setUtf16(record, VID_NAME, target.c_str()), OB5_OK);
    }
};

TEST_F(UnifiedUnitsLineTest, EveryChannelOfALineOfAHundredThousandShowsTheUnitsAtItsFoot)
{
    // Longer than one call per channel could go. The first walk starts in the middle, the next
    // from the top ends where the first began, and every channel walked keeps the answer.
    constexpr int Length = 100000;
    const std::vector<UnifiedChannel*> line = storedLine(Length, false);
    UnifiedChannel& top = *line.back();
    ASSERT_EQ(top.source(1).get(), line[Length - 2]->mainChannel().get());

    EXPECT_EQ(line[Length / 2]->effectiveUnits(), KilometresPerHour);
    EXPECT_EQ(top.units(), KilometresPerHour);
    EXPECT_EQ(top.inputUnits(), KilometresPerHour);
    EXPECT_EQ(top.effectiveUnits(), KilometresPerHour);
    for (int i = 0; i < Length; ++i)
        ASSERT_EQ(line[i]->effectiveUnits(), KilometresPerHour) << i;
    EXPECT_EQ(top.nameWithUnits().toUtf8(), "L99999 [km/h]");
}

TEST_F(UnifiedUnitsLineTest, ALineOfAHundredThousandClosedIntoACircleEndsWithoutUnits)
{
    // The foot's walk, made when it is unified last, goes once round the whole circle.
    constexpr int Length = 100000;
    const std::vector<UnifiedChannel*> line = storedLine(Length, true);
    ASSERT_EQ(line.front()->source(1).get(), line.back()->mainChannel().get());
    for (int i = 0; i < Length; ++i)
        ASSERT_TRUE(line[i]->effectiveUnits().isEmpty()) << i;
    EXPECT_TRUE(line.back()->units().isEmpty());
    EXPECT_FALSE(line.front()->member(UnifiedChannel::UnitsMember));
}

// A structure update reloads again only when something changed since the last reload: a
// write to the main member behind the unified channel's back still counts, though nothing
// marked the unified channel dirty.
TEST_F(UnifiedUnitsTest, AStructureUpdateAfterAQuietReloadFollowsWritesMadeBehindItsBack)
{
    UnifiedChannel& unified = oilInBar();
    SetupChannel& oil = *unified.mainChannel();
    ASSERT_TRUE(unified.sensorItem());
    const auto updateStructure = [&] {
        edit([&] {
            kelm::SetupUndoScope scope(model(), kelm::String(L"Update"));
            unified.updateStructure(scope);
            scope.end();
        });
    };

    const std::vector<std::uint8_t> before = saved();
    updateStructure();
    EXPECT_EQ(saved(), before);
    EXPECT_FALSE(unified.member(UnifiedChannel::UnitsMember));

    edit([&] {
        oil.setUnitsMode(1);
        oil.setUnitsOverride(Psi);
    });
    ASSERT_FALSE(unified.isDirty());
    updateStructure();
    SetupChannel* member = unified.member(UnifiedChannel::UnitsMember).get();
    ASSERT_TRUE(member);
    EXPECT_EQ(nameOf(member->item()), "Oil");
    EXPECT_EQ(member->units(), Psi);
    EXPECT_EQ(unified.name().toUtf8(), "Oil");
}

TEST_F(UnifiedUnitsTest, TheUnitsMemberRescalesForUnitsChangedBetweenReloads)
{
    UnifiedChannel& unified = oilInBar();
    SetupChannel& oil = *unified.mainChannel();
    unified.setUnitsIfAllowed(Psi);
    settle(unified);
    SetupChannel& member = *unified.member(UnifiedChannel::UnitsMember);

    // Each row's units are written behind the unified channel's back; the reloads that follow
    // must read them afresh.
    for (const kelm::units::UnitID& units : {Kilopascal, Bar, Kilopascal}) {
        edit([&] { oil.setUnits(units); });
        settle(unified);
        unified.reload();
        ASSERT_EQ(unified.member(UnifiedChannel::UnitsMember).get(), &member) << units.toString().toUtf8();
        kelm::units::ConversionPair expected;
        ASSERT_TRUE(model().unitSystem()->convert(units, Psi, expected));
        EXPECT_DOUBLE_EQ(channelMultiplier(sensorItemOf(*member.item())), expected.m) << units.toString().toUtf8();
        EXPECT_EQ(unified.units(), units);
    }
}

TEST_F(UnifiedUnitsTest, AnUnitsUpdateRecordsAStepOnlyWhenItWrites)
{
    UnifiedChannel& unified = oilInBar();
    unified.setUnitsIfAllowed(Psi);
    settle(unified);
    SetupChannel& member = *unified.member(UnifiedChannel::UnitsMember);
    m_history.clearUndo();
    const std::vector<std::uint8_t> before = saved();

    // Nothing to write: no step, alone or inside an open one, and no bytes change.
    unified.updateUnitsChannel();
    {
        kelm::SetupUndoScope scope(model(), kelm::String(L"Outer"));
        unified.updateUnitsChannel();
        scope.end();
    }
    EXPECT_EQ(saved(), before);
    EXPECT_THAT(history(), ElementsAre("Original State"));

    // A repair alone is a step of its own under the update's name.
    SetupChannel& other = bind(output("Other"));
    edit([&] { member.setSource(1, kelm::GuardedPtr<Channel>(&other)); });
    m_history.clearUndo();
    unified.updateUnitsChannel();
    EXPECT_EQ(member.source(1).get(), unified.mainChannel().get());
    EXPECT_THAT(history(), ElementsAre("Original State", "Update units channel"));
}

// Whether the source's units pass through decides units() and inputUnits(): the main
// member's own units or input units stop them, as does a sensor that scales, and a channel
// without a source has none to pass on. Each case is asked before its first refresh and
// again once settled, when the answers rest on what the reload kept.
TEST_F(UnifiedUnitsTest, UnitsAndInputUnitsPassTheSourcesOnExactlyWhenNothingStopsThem)
{
    enum class Source { None, InKilometresPerHour, WithoutUnits };
    const kelm::units::UnitID none;
    struct Case
    {
        const char* name;
        Source source;
        kelm::units::UnitID own;
        kelm::units::UnitID input;
        bool scaling;
        kelm::units::UnitID units;
        kelm::units::UnitID inputUnits;
    } cases[] = {
        {"bare", Source::None, none, none, false, none, none},
        {"own units alone", Source::None, MetresPerSecond, none, false, MetresPerSecond, none},
        {"input units alone", Source::None, none, Bar, false, Bar, Bar},
        {"scaling alone", Source::None, none, none, true, none, none},
        {"passes through", Source::InKilometresPerHour, none, none, false, KilometresPerHour, KilometresPerHour},
        {"scaled source", Source::InKilometresPerHour, none, none, true, none, none},
        {"own units over the source", Source::InKilometresPerHour, MetresPerSecond, none, false, MetresPerSecond, none},
        {"input units over the source", Source::InKilometresPerHour, none, MetresPerSecond, false, MetresPerSecond,
         MetresPerSecond},
        {"both over the source", Source::InKilometresPerHour, Bar, MetresPerSecond, false, Bar, MetresPerSecond},
        {"source without units", Source::WithoutUnits, none, none, false, none, none},
        {"own units, unitless source", Source::WithoutUnits, Psi, none, true, Psi, none},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(++number);
        SetupChannel& main = bind(output(("Main " + suffix).c_str()));
        if (c.source != Source::None) {
            SetupChannel& source = bind(output(("Source " + suffix).c_str()));
            if (c.source == Source::InKilometresPerHour)
                source.setUnits(KilometresPerHour);
            connect(main.item(), 1, source.item());
            ASSERT_EQ(main.source(1).get(), &source);
        }
        if (!c.own.isEmpty())
            main.setUnits(c.own);
        if (!c.input.isEmpty())
            edit([&] { main.setInputUnits(c.input); });
        if (c.scaling)
            edit([&] { setMultiplier(sensorItemOf(*main.item()), 2.0); });
        ASSERT_EQ(main.inputUnits(), c.input);
        ASSERT_EQ(main.units(), c.own.isEmpty() ? c.input : c.own);

        auto& unified = *m_unified.emplace_back(std::make_unique<UnifiedChannel>(m_owner, main));
        EXPECT_EQ(unified.units(), c.units);
        EXPECT_EQ(unified.inputUnits(), c.inputUnits);
        unified.refresh();
        settle(unified);
        EXPECT_EQ(unified.units(), c.units);
        EXPECT_EQ(unified.inputUnits(), c.inputUnits);
    }
}

// Display units written behind the unified channel's back reach the units member at the next
// update, also when the same update first repairs the member's feed: the units it writes and
// the scaling it sets are the ones read before those writes.
TEST_F(UnifiedUnitsTest, TheUnitsMemberTakesDisplayUnitsChangedBehindItsBackThroughARepair)
{
    struct Case
    {
        const char* name;
        const wchar_t* display;
        bool repair;
        bool passthrough;
        bool member;
    } cases[] = {
        {"same display units", L"pressure:psi", false, false, true},
        {"other display units", L"pressure:kPa", false, false, true},
        {"other display units and a repair", L"pressure:kPa", true, false, true},
        {"a repair alone", L"pressure:psi", true, false, true},
        {"display units equal to the units", L"pressure:bar", true, false, false},
        {"passthrough", L"pressure:kPa", false, true, false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Oil " + std::to_string(++number);
        SetupChannel& oil = bind(output(name.c_str()));
        oil.setUnits(Bar);
        UnifiedChannel& unified = unify(oil);
        settle(unified);
        unified.setUnitsIfAllowed(Psi);
        settle(unified);
        ASSERT_TRUE(unified.member(UnifiedChannel::UnitsMember));
        SetupChannel& member = *unified.member(UnifiedChannel::UnitsMember);
        if (c.repair) {
            SetupChannel& other = bind(output(("Other " + std::to_string(number)).c_str()));
            edit([&] { member.setSource(1, kelm::GuardedPtr<Channel>(&other)); });
        }
        const kelm::units::UnitID display(c.display);
        edit([&] {
            oil.item()->setString(VID_UNITS_OVERRIDE, display.toString());
            if (c.passthrough) {
                oil.item()->insertValueT(VID_IS_UNITS_OVERRIDE, std::uint8_t{0});
                oil.item()->insertValueT(VID_UNITS_PASSTHROUGH, std::uint8_t{1});
            }
        });
        unified.markDirty();
        settle(unified);

        EXPECT_EQ(unified.units(), Bar);
        SetupChannel* now = unified.member(UnifiedChannel::UnitsMember).get();
        ASSERT_EQ(now != nullptr, c.member);
        if (!now) {
            EXPECT_EQ(unified.effectiveUnits(), Bar);
            continue;
        }
        EXPECT_EQ(now, &member);
        EXPECT_EQ(member.source(1).get(), &oil);
        EXPECT_EQ(member.effectiveUnits(), display);
        EXPECT_EQ(unified.effectiveUnits(), display);
        kelm::units::ConversionPair expected;
        ASSERT_TRUE(model().unitSystem()->convert(Bar, display, expected));
        EXPECT_DOUBLE_EQ(channelMultiplier(sensorItemOf(*member.item())), expected.m);
        EXPECT_DOUBLE_EQ(channelOffset(sensorItemOf(*member.item())), expected.c);
    }
}

// ---- display units and the store's names ----

namespace {

// Display units on the rows of a whole channel model, checked against the model a fresh load
// of the store gives: the rule of which rows may take a units member and what a store written
// before that rule holds.
class InputDisplayUnitsTest : public SetupChannelTest
{
protected:
    InputDisplayUnitsTest() { openDisplay(DisplayType); }

    ~InputDisplayUnitsTest() override { m_model.reset(); }

    // A new setup of the display type, its unit preferences not applied on their own.
    void openDisplay(std::uint16_t displayType)
    {
        useSetup(newSetupModel(displayType));
        model().unitPreferences()->setAutoApply(false);
        m_history.clearUndo();
    }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }

    ScopedChannelCompanion m_companion;
};

constexpr int OverrideMode = 1;
// The kind of channel a unified channel adds for its members.
constexpr int MemberChannelKind = 4;
constexpr std::uint16_t FirstInput = 1;

std::string unitsText(const kelm::units::UnitID& units)
{
    return units.toString().toUtf8();
}

} // namespace

// A CAN signal's raw source refuses display units. A units member would take the source's
// name, stranding the signal's channel, which reads the source by that name, and as an output
// it would share the name with that channel, so that a load could not tell the two apart.
TEST_F(InputDisplayUnitsTest, ARawCanSourceRefusesDisplayUnitsAndItsStoreLoadsAsTheModelHoldsIt)
{
    openDisplay(21);
    const CanSetupSignal signal = CanSetupSignal::createNamed(model(), CanSetupSignal(), 0);
    model().flushNodeEvents();
    const kelm::GuardedPtr<UnifiedChannel> source = channels().unifiedChannelOfItem(signal.sourceItem());
    const kelm::GuardedPtr<UnifiedChannel> channel = channels().unifiedChannelOfItem(signal.channelItem());
    ASSERT_TRUE(source && channel);
    const kelm::String sourceName = signal.sourceItem()->getString(VID_NAME);
    const kelm::String rowName = source->name();
    EXPECT_FALSE(source->allowsDisplayUnits());
    m_history.clearUndo();
    edit([&] {
        source->setUnits(Bar);
        source->setUnitsIfAllowed(Psi);
        source->setUnitsMode(OverrideMode);
    });
    model().flushNodeEvents();
    ASSERT_TRUE(source && channel);
    EXPECT_FALSE(source->member(UnifiedChannel::UnitsMember));
    EXPECT_NE(source->unitsMode(), OverrideMode);
    EXPECT_EQ(unitsText(source->effectiveUnits()), unitsText(Bar));
    EXPECT_EQ(source->name(), rowName);
    EXPECT_EQ(signal.sourceItem()->getString(VID_NAME), sourceName);
    // The signal's channel still reads its source.
    EXPECT_TRUE(channel->kindFlags().has(ChannelFilterFlag::CanSource));
    ASSERT_EQ(modelPicture(channels()), freshPicture(model()));
}

// Display units other than the units take a units member only where the main member is an
// output; every other row keeps its item's name and shows its units. Either way the store
// loads as the model holds it, after the edit and after its undo.
TEST_F(InputDisplayUnitsTest, DisplayUnitsTakeAUnitsMemberOnlyWhereTheMainMemberIsAnOutput)
{
    struct Case
    {
        const char* row;
        std::function<kelm::GuardedPtr<UnifiedChannel>()> make;
        bool allowed;
        bool unitsMember;
        // What the row shows afterwards; null where the row shows no units of its own.
        const kelm::units::UnitID* shows;
    };
    const auto signalRow = [this](bool rawSource) {
        const CanSetupSignal signal = CanSetupSignal::createNamed(model(), CanSetupSignal(), 1);
        model().flushNodeEvents();
        return channels().unifiedChannelOfItem(rawSource ? signal.sourceItem() : signal.channelItem());
    };
    const auto named = [this](const wchar_t* name) {
        return [this, name] { return channels().findByName(name); };
    };
    const Case cases[] = {
        {"CAN signal raw source", [&] { return signalRow(true); }, false, false, &Bar},
        {"CAN signal channel", [&] { return signalRow(false); }, true, true, &Psi},
        {"number channel", [this] { return channels().addChannel(6, L"Oil"); }, true, true, &Psi},
        // A text channel shows text: its raw member carries the number, and no units member.
        {"text channel", [this] { return channels().addChannel(5, L"Gear"); }, true, false, nullptr},
        {"plain raw source",
         [this] {
             const kelm::RCPtr<SetupItem> item = rawSource("Oil sensor", false);
             model().flushNodeEvents();
             return channels().unifiedChannelOfItem(item);
         },
         false, false, &Bar},
        {"predefined analogue input", named(L"A00 A/D"), false, false, &Bar},
        {"predefined speed input", named(L"Speed Input 1"), false, false, &Bar},
        {"predefined output", named(L"A00 Raw"), true, true, &Psi},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.row);
        openDisplay(21);
        const kelm::GuardedPtr<UnifiedChannel> row = test.make();
        model().flushNodeEvents();
        ASSERT_TRUE(row);
        ASSERT_TRUE(row->mainChannel());
        const kelm::RCPtr<SetupItem> mainItem = row->mainChannel()->item();
        const kelm::String rowName = row->name();
        const kelm::String mainName = mainItem->getString(VID_NAME);
        EXPECT_EQ(row->allowsDisplayUnits(), test.allowed);
        const std::string before = modelPicture(channels());
        m_history.clearUndo();
        edit([&] {
            row->setUnits(Bar);
            row->setUnitsIfAllowed(Psi);
        });
        model().flushNodeEvents();
        ASSERT_TRUE(row);
        EXPECT_EQ(static_cast<bool>(row->member(UnifiedChannel::UnitsMember)), test.unitsMember);
        EXPECT_EQ(row->name(), rowName);
        if (!test.unitsMember) {
            EXPECT_EQ(mainItem->getString(VID_NAME), mainName);
        }
        if (test.shows) {
            EXPECT_EQ(unitsText(row->effectiveUnits()), unitsText(*test.shows));
        }
        ASSERT_EQ(modelPicture(channels()), freshPicture(model()));
        m_history.undo();
        model().flushNodeEvents();
        EXPECT_EQ(modelPicture(channels()), before);
        ASSERT_EQ(modelPicture(channels()), freshPicture(model()));
    }
}

// A store saved while a raw source could take display units: the units member, an output,
// bears the source's name, which the signal's channel bears too, and the source bears the
// member's. The store loads, and the member gives the source its name back, so that the
// signal's channel reads its source again.
TEST_F(InputDisplayUnitsTest, AStoreWhoseRawSourceLentItsNameToAUnitsMemberLoadsAndTakesItBack)
{
    openDisplay(21);
    const CanSetupSignal signal = CanSetupSignal::createNamed(model(), CanSetupSignal(), 0);
    model().flushNodeEvents();
    const kelm::RCPtr<SetupItem> source = signal.sourceItem();
    const kelm::String sourceName = source->getString(VID_NAME);
    ASSERT_EQ(signal.channelItem()->getString(VID_NAME), sourceName);
    const kelm::String lentName = sourceName + L" - CAN:Sensor";
    edit([&] {
        channels().unifiedChannelOfItem(source)->setUnits(Bar);
        source->insertValueT(VID_IS_UNITS_OVERRIDE, std::uint8_t{1});
        source->setString(VID_UNITS_OVERRIDE, Psi.toString());
        const kelm::RCPtr<SetupItem> member = model().addChannel(MemberChannelKind, lentName);
        ASSERT_TRUE(member);
        source->setString(VID_NAME, lentName);
        member->setString(VID_NAME, sourceName);
        setAuto(*member);
        member->setReference(FirstInput, VID_NAME, *source);
        auto& sourceImpl = static_cast<SetupItemImpl&>(*source);
        auto& memberImpl = static_cast<SetupItemImpl&>(*member);
        memberImpl.setXrefReference(MainChannelReference, *source);
        memberImpl.setXrefReference(FirstInput, *source);
        sourceImpl.setXrefReference(UnitsMemberReference, *member);
    });
    const std::shared_ptr<SetupModel> copy = storeCopy(model());
    UnifiedChannelModel loaded(*copy);
    ASSERT_NO_THROW(loaded.load());
    copy->flushNodeEvents();
    std::vector<kelm::RCPtr<SetupItem>> sources;
    std::vector<kelm::RCPtr<SetupItem>> outputs;
    for (const auto& row : loaded.rows()) {
        for (std::size_t place = 0; place < UnifiedChannel::MemberCount; ++place) {
            const kelm::GuardedPtr<SetupChannel>& member = row->member(static_cast<UnifiedChannel::Member>(place));
            if (!member)
                continue;
            const kelm::String name = member->item()->getString(VID_NAME);
            if (name == sourceName || name == lentName)
                (member->item()->typeId() == TID_OUTPUT ? outputs : sources).push_back(member->item());
        }
    }
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources.front()->getString(VID_NAME), sourceName);
    // The lent output is gone; the signal's channel is the one output of the name.
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs.front()->getString(VID_NAME), sourceName);
    const kelm::GuardedPtr<UnifiedChannel> sourceRow = loaded.unifiedChannelOfItem(sources.front());
    const kelm::GuardedPtr<UnifiedChannel> channelRow = loaded.unifiedChannelOfItem(outputs.front());
    ASSERT_TRUE(sourceRow && channelRow);
    EXPECT_NE(sourceRow.get(), channelRow.get());
    EXPECT_FALSE(sourceRow->member(UnifiedChannel::UnitsMember));
    EXPECT_TRUE(channelRow->kindFlags().has(ChannelFilterFlag::CanSource));
    EXPECT_EQ(outputs.front()->getReference(FirstInput), sources.front());
}

// Applied unit preferences ask every channel for display units, the raw source too: the
// number channel in bar takes a units member for the preferred unit, the raw CAN source
// keeps its units.
TEST_F(InputDisplayUnitsTest, AppliedUnitPreferencesPassOverARawCanSource)
{
    openDisplay(21);
    const CanSetupSignal signal = CanSetupSignal::createNamed(model(), CanSetupSignal(), 0);
    const kelm::GuardedPtr<UnifiedChannel> oil = channels().addChannel(6, L"Oil");
    model().flushNodeEvents();
    const kelm::GuardedPtr<UnifiedChannel> source = channels().unifiedChannelOfItem(signal.sourceItem());
    ASSERT_TRUE(source && oil);
    model().unitPreferences()->setPresetUS();
    model().unitPreferences()->setAutoApply(true);
    model().flushNodeEvents();
    edit([&] {
        source->setUnits(Bar);
        oil->setUnits(Bar);
    });
    model().flushNodeEvents();
    ASSERT_TRUE(source && oil);
    ASSERT_TRUE(oil->member(UnifiedChannel::UnitsMember));
    EXPECT_NE(unitsText(oil->effectiveUnits()), unitsText(Bar));
    EXPECT_FALSE(source->member(UnifiedChannel::UnitsMember));
    EXPECT_EQ(unitsText(source->effectiveUnits()), unitsText(Bar));
    ASSERT_EQ(modelPicture(channels()), freshPicture(model()));
}
