// The LED setup over a new setup of a display with alarm LEDs and eight shift lights: alarm
// LED inputs and their undo steps, the repair of stored alarm LED channels, the names the
// alarm LED channels claim, the shift-light channels and the LED setup type.
#include "leds/setup_ledsetup.h"

#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"
#include "testsupport_logging.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

using testing::ElementsAre;
using testsupport::thrownMessage;

namespace {

// Display type 8: a monochrome LED gauge, eight shift lights and the two alarm LEDs.
constexpr std::uint16_t AlarmLedDisplay = 8;
// Display type 27: a plain LED gauge and a rule-based one.
constexpr std::uint16_t RuleLedDisplay = 27;

// Installs the unified channel model and the LED setup as companions while it lives.
class ScopedLedCompanions
{
public:
    // The member below is constructed before this body runs, so the channel companion is in place
    // when the LED setup companion is installed.
    ScopedLedCompanions() { installLedSetupCompanion(); }

private:
    ScopedChannelCompanion m_channels;
};

// Base fixture of the LED setup tests. The companions are a member, so they are installed before
// the constructor body makes the setup, and a model made there already gets its LED setup.
class LedSetupTest : public SetupChannelTest
{
protected:
    explicit LedSetupTest(std::uint16_t displayType = AlarmLedDisplay) { useSetup(newSetupModel(displayType)); }

    // The cast to a reference throws std::bad_cast if the model's LED setup is of another class,
    // so a missing companion shows at once.
    LEDSetup& leds() { return dynamic_cast<LEDSetup&>(model().ledSetup()); }
    // Dereferences the gauge without a test. A test that removes the gauge or its page must not
    // call this afterwards.
    SetupItemImpl& gauge() { return *leds().ledGauge(); }

    kelm::RCPtr<SetupItem> channelItem(const char* name) { return model().findChannelItemByName(name); }

    // Runs the edits as one step that the running LED setup does not hear, as content that a
    // stored file brings along: it would mend alarm LED channels at the end of the step.
    template <class Edit>
    auto stored(Edit&& change)
    {
        // With the listener gone, the running LED setup can't repair or remove what the edit
        // leaves behind, so faulty content stays until a test opens it.
        model().removeUpdateListener(&leds());
        struct Rejoin
        {
            // The destructor puts the listener back after the edit has finished, and also when the
            // edit throws, so later steps of the test are heard again.
            LedSetupTest& test;
            ~Rejoin() { test.model().addUpdateListener(&test.leds()); }
        } rejoin{*this};
        // The return value is computed before rejoin is destroyed, so the step has already ended
        // when the LED setup starts to listen again.
        return edit(std::forward<Edit>(change));
    }

    kelm::GuardedPtr<Channel> channel(const kelm::RCPtr<SetupItem>& item)
    {
        // Looks the item up in the fixture's own model, so it does not serve for items of a setup
        // opened with reopen().
        return kelm::GuardedPtr<Channel>(model().channelOf(item).get());
    }

    // Output channels In1, In2 ... made in one step.
    std::vector<kelm::RCPtr<SetupItem>> inputs(int count)
    {
        // The names count from 1 and the vector from 0, so in[0] is "In1". Tests that call this in
        // a loop must remove the channels before the next round, or the names would clash.
        return edit([&] {
            std::vector<kelm::RCPtr<SetupItem>> made;
            for (int i = 1; i <= count; ++i)
                made.push_back(output(("In" + std::to_string(i)).c_str()));
            return made;
        });
    }

    // The reference ids of the channel's input records, in record order.
    static std::vector<std::uint16_t> inputIds(const kelm::RCPtr<SetupItem>& channel)
    {
        std::vector<std::uint16_t> ids;
        for (std::int32_t i = 0; i < channel->childCount(TID_REFERENCE); ++i) {
            // A record without an id reads as 0 and so falls outside the range below.
            const std::uint16_t id = channel->childAt(TID_REFERENCE, i)->storedValueTP<std::uint16_t>(VID_RID).value_or(0);
            // Ids 1 to 64 are the alarm inputs. The sensor's record and others such as id 70 are
            // left out. The ids are not sorted, so records that are out of order stay visible.
            if (id >= 1 && id <= 64)
                ids.push_back(id);
        }
        return ids;
    }

    // One condition of an alarm sensor as stored. The tests expect comparator 2 and value 0.0 for
    // an alarm LED input, with logic 2 on each condition but the last, which has 0.
    struct Condition
    {
        int logic;
        int comparator;
        double value;
        // Lets the matchers compare conditions field by field; the value is compared exactly,
        // without tolerance.
        bool operator==(const Condition&) const = default;
    };

    // Reads the conditions in stored order from the channel's sensor. A channel without a sensor
    // gives an empty list, because the loop tests the pointer first.
    static std::vector<Condition> conditions(const kelm::RCPtr<SetupItem>& channel)
    {
        std::vector<Condition> found;
        const kelm::RCPtr<SetupItem> sensor = channel->getReference(LEDSetup::SensorReference);
        for (std::int32_t i = 0; sensor && i < sensor->childCount(TID_GROUP); ++i) {
            const kelm::RCPtr<SetupItem> group = sensor->childAt(TID_GROUP, i);
            // The fallbacks 99 and -1.0 match no expected condition, so a value missing from the
            // setup makes the comparison fail instead of passing as a default.
            found.push_back({group->storedValueTP<std::uint8_t>(VID_LOGIC).value_or(99),
                             group->storedValueTP<std::uint8_t>(VID_COMPARATOR).value_or(99),
                             group->storedValueTP<double>(VID_DOUBLE).value_or(-1.0)});
        }
        return found;
    }

    // Counts the alarm sensors of that name directly under the setup's top item. They are found
    // there without going through a channel, so a sensor left behind by a removed channel is still
    // counted.
    std::size_t alarmSensorsNamed(const char* name)
    {
        std::size_t count = 0;
        for (std::int32_t i = 0; i < setupItem().childCount(TID_ALARM); ++i)
            count += setupItem().childAt(TID_ALARM, i)->getString(VID_NAME) == kelm::String::fromUtf8(name) ? 1 : 0;
        return count;
    }

    // A member of the derived fixture, so it is constructed after the base fixture and destroyed
    // before it.
    ScopedLedCompanions m_companions;
};

// Counts lines and not just presence, so the tests can tell one warning for a channel from one per
// faulty record.
std::size_t linesContaining(const testsupport::RecordedLog& log, const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

// ---- Construction and alarm LED inputs ----

TEST_F(LedSetupTest, ANewSetupKeepsNoAlarmLedChannelWithoutInputs)
{
    ASSERT_TRUE(leds().ledGauge());
    // The gauge and its LED set must exist; otherwise the missing channels below would prove
    // nothing.
    EXPECT_EQ(leds().ledSet().gauge_name, "MONOCHROMELED");
    EXPECT_FALSE(channelItem("Alarm LED Left"));
    EXPECT_FALSE(channelItem("Alarm LED Right"));
    EXPECT_FALSE(leds().alarmLed(LEDSetup::AlarmLedLeft));
    // The gauge's record may go on naming the channel, but it resolves to nothing once the channel
    // is gone.
    EXPECT_FALSE(gauge().getReference(LEDSetup::LeftAlarmReference));
}

TEST_F(LedSetupTest, TickingAnInputBuildsTheAlarmLedOnceAsOneStep)
{
    const auto in = inputs(1);
    // Drops the step that made the inputs, so the undo below can reach nothing but the tick.
    m_history.clearUndo();

    leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0]), true);
    const kelm::RCPtr<SetupItem> alarm = channelItem("Alarm LED Left");
    ASSERT_TRUE(alarm);
    // The channel found by name and the one the gauge refers to must be the same item, with the
    // first input under reference id 1.
    EXPECT_EQ(gauge().getReference(LEDSetup::LeftAlarmReference).get(), alarm.get());
    EXPECT_EQ(alarm->getReference(1).get(), in[0].get());
    EXPECT_EQ(alarm->getReference(LEDSetup::SensorReference)->typeId(), TID_ALARM);
    EXPECT_EQ(alarm->storedValueTP<std::uint8_t>(VID_PREDEFINED), 1);
    // A single input gives a single condition, which is also the last and so carries logic 0.
    EXPECT_THAT(conditions(alarm), ElementsAre(Condition{0, 2, 0.0}));
    EXPECT_TRUE(leds().isAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0])));
    EXPECT_FALSE(leds().isAlarmLedInput(LEDSetup::AlarmLedRight, channel(in[0])));
    EXPECT_EQ(history().back(), "Edit LED Triggers");

    // The step undoes as a whole.
    m_history.undo();
    // Channel and gauge reference were made in one step, so one undo must take back both.
    EXPECT_FALSE(channelItem("Alarm LED Left"));
    EXPECT_FALSE(gauge().getReference(LEDSetup::LeftAlarmReference));
    m_history.redo();
    ASSERT_TRUE(channelItem("Alarm LED Left"));

    // Ticking it again changes nothing.
    leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0]), true);
    // The input keeps id 1 and its one condition. A second record for the same channel would use
    // up another of the 64 ids.
    EXPECT_THAT(inputIds(channelItem("Alarm LED Left")), ElementsAre(1));
    EXPECT_EQ(conditions(channelItem("Alarm LED Left")).size(), 1u);
    EXPECT_TRUE(leds().isAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0])));
}

TEST_F(LedSetupTest, ASixtyFifthInputIsRefusedAndChangesNothing)
{
    // One more than there are input ids, so in[0] to in[63] fill ids 1 to 64 and in[64] finds none
    // free.
    const auto in = inputs(65);
    for (int i = 0; i < 64; ++i)
        leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[i]), true);
    const kelm::RCPtr<SetupItem> alarm = channelItem("Alarm LED Left");
    ASSERT_TRUE(alarm);
    ASSERT_EQ(inputIds(alarm).size(), 64u);

    // The refusal is thrown to the caller and names the alarm LED channel.
    EXPECT_EQ(thrownMessage([&] { leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[64]), true); }),
              kelm::String(L"No free alarm condition slots for Alarm LED Left"));
    // Asking for a slot directly on the full channel throws as well, so the limit lies in the
    // allocation and not just in the tick.
    EXPECT_THROW(alarm_inputs::allocateAlarmSlot(*leds().alarmLed(LEDSetup::AlarmLedLeft)), NoFreeAlarmSlotsException);
    // Neither a record nor a condition may be left over from the refused input, or the two counts
    // would drift apart.
    EXPECT_EQ(inputIds(alarm).size(), 64u);
    EXPECT_EQ(conditions(alarm).size(), 64u);
    EXPECT_FALSE(leds().isAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[64])));
}

TEST_F(LedSetupTest, UntickingTheLastInputRemovesTheAlarmLedAndTickingBringsItBack)
{
    const auto in = inputs(1);
    leds().setAlarmLedInput(LEDSetup::AlarmLedRight, channel(in[0]), true);
    ASSERT_TRUE(channelItem("Alarm LED Right"));
    ASSERT_EQ(alarmSensorsNamed("Alarm LED Right"), 1u);
    // Noted so that the removal can be shown to add exactly one step, although it takes away the
    // channel, its sensor and the gauge's reference.
    const std::size_t steps = history().size();

    leds().setAlarmLedInput(LEDSetup::AlarmLedRight, channel(in[0]), false);
    EXPECT_FALSE(channelItem("Alarm LED Right"));
    // The sensor is an item of its own beside the channel, so it has to be removed with it or it
    // would stay in the setup unused.
    EXPECT_EQ(alarmSensorsNamed("Alarm LED Right"), 0u);
    EXPECT_FALSE(leds().alarmLed(LEDSetup::AlarmLedRight));
    EXPECT_FALSE(gauge().getReference(LEDSetup::RightAlarmReference));
    EXPECT_EQ(history().size(), steps + 1);
    EXPECT_EQ(history().back(), "Edit LED Triggers");

    leds().setAlarmLedInput(LEDSetup::AlarmLedRight, channel(in[0]), true);
    const kelm::RCPtr<SetupItem> alarm = channelItem("Alarm LED Right");
    ASSERT_TRUE(alarm);
    // The gauge must refer to the new channel, because the earlier reference went with the one
    // that was removed.
    EXPECT_EQ(gauge().getReference(LEDSetup::RightAlarmReference).get(), alarm.get());
    EXPECT_EQ(history().size(), steps + 2);
    EXPECT_EQ(history().back(), "Edit LED Triggers");
}

TEST_F(LedSetupTest, DeadOrInvalidArgumentsChangeNothing)
{
    const auto in = inputs(1);
    m_history.clearUndo();
    // A null channel, an id outside the two alarm LEDs and a negative id are each ignored without
    // an exception.
    leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, kelm::GuardedPtr<Channel>(), true);
    leds().setAlarmLedInput(2, channel(in[0]), true);
    leds().ensureAlarmLed(-1);
    EXPECT_FALSE(channelItem("Alarm LED Left"));
    EXPECT_FALSE(leds().isAlarmLedInput(2, channel(in[0])));
    EXPECT_FALSE(leds().isAlarmLedInput(LEDSetup::AlarmLedLeft, kelm::GuardedPtr<Channel>()));
}

// ---- Validation ----

class LedSetupValidationTest : public LedSetupTest
{
protected:
    // "Alarm LED Left" linked as the gauge's reference 9 with inputs recorded as 1, 3, 4 and
    // four conditions, the channel of input 2 deleted afterwards.
    kelm::RCPtr<SetupItem> gappedAlarm()
    {
        const auto in = inputs(4);
        // Runs through stored() because the LED setup would otherwise close the gap at the end of
        // this very step, and nothing would be left for the opening to repair.
        return stored([&] {
            // The new channel of kind 8 brings its own sensor, which the conditions are written to
            // further down.
            kelm::RCPtr<SetupItem> alarm(model().addChannel(8, kelm::String(L"Alarm LED Left")).get());
            gauge().setReference(LEDSetup::LeftAlarmReference, VID_NAME, *alarm);
            for (std::uint16_t k = 1; k <= 4; ++k)
                alarm->setReference(k, VID_NAME, *in[k - 1]);
            // Four conditions match the four records at this point. The deletion on the next line
            // then leaves one condition too many.
            alarm_inputs::normaliseAlarmConditions(alarm->getReference(LEDSetup::SensorReference), 4);
            in[1]->removeFromParent();
            return alarm;
        });
    }

    // Held by a shared pointer because the logger records into the same object that the test reads
    // afterwards.
    std::shared_ptr<testsupport::RecordedLog> m_log = std::make_shared<testsupport::RecordedLog>();
    // Counts the changed signals; a test that uses it connects after its preparation, so earlier
    // steps are not counted.
    int m_heard = 0;
};

TEST_F(LedSetupValidationTest, OpeningRenumbersGappedInputsWithOneWarning)
{
    const kelm::RCPtr<SetupItem> alarm = gappedAlarm();
    {
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(m_log));
        // Constructing a second LED setup over the model runs the same check as opening a stored
        // setup. It is needed just for that and goes at the end of the block, together with the
        // logger.
        const LEDSetup reopened(model());
    }
    // Ids 1, 3, 4 close up to 1, 2, 3, and the fourth condition is dropped so that the last of the
    // three carries logic 0.
    EXPECT_THAT(inputIds(alarm), ElementsAre(1, 2, 3));
    EXPECT_THAT(conditions(alarm), ElementsAre(Condition{2, 2, 0.0}, Condition{2, 2, 0.0}, Condition{0, 2, 0.0}));
    EXPECT_EQ(linesContaining(*m_log, "LEDSetup: Fixed-up invalid alarm definition on channel 'Alarm LED Left'"), 1u);
}

TEST_F(LedSetupValidationTest, TheSameRenumberingAtTheEndOfAnUpdateLogsNothing)
{
    // Unlike the gapped alarm, these inputs are ticked through the running LED setup, which
    // therefore listens when one of them is deleted.
    const auto in = inputs(4);
    for (const auto& input : in)
        leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(input), true);
    const kelm::RCPtr<SetupItem> alarm = channelItem("Alarm LED Left");
    ASSERT_THAT(inputIds(alarm), ElementsAre(1, 2, 3, 4));
    leds().changed().connect([this] { ++m_heard; });

    {
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(m_log));
        edit([&] { in[1]->removeFromParent(); });
    }
    EXPECT_THAT(inputIds(alarm), ElementsAre(1, 2, 3));
    // The third input had id 3 and moves down to 2 in the place of the deleted one; the order of
    // the remaining inputs is kept.
    EXPECT_EQ(alarm->getReference(2).get(), in[2].get());
    EXPECT_EQ(conditions(alarm).size(), 3u);
    // Deleting an input is an ordinary edit, so the renumbering is silent here. The same repair on
    // opening a setup is logged.
    EXPECT_EQ(linesContaining(*m_log, "LEDSetup"), 0u);
    EXPECT_GE(m_heard, 1);
}

TEST_F(LedSetupValidationTest, ASensorOfAnotherTypeIsRebuiltAsAnAlarm)
{
    // A channel made this way has a sensor that is no alarm, which the next line makes sure of.
    const kelm::RCPtr<SetupItem> alarm = output("Alarm LED Left");
    ASSERT_NE(alarm->getReference(LEDSetup::SensorReference)->typeId(), TID_ALARM);
    {
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(m_log));
        // The check changes the setup when it rebuilds a sensor, so a direct call to it has to run
        // inside an edit.
        edit([&] {
            LEDSetup::validateAlarmChannel(kelm::RCPtr<SetupItemImpl>(dynamic_cast<SetupItemImpl*>(alarm.get())),
                                           kelm::String(L"Alarm LED Left"));
        });
    }
    EXPECT_EQ(alarm->getReference(LEDSetup::SensorReference)->typeId(), TID_ALARM);
    EXPECT_EQ(
        linesContaining(*m_log, "LEDSetup: Expected channel 'Alarm LED Left' to have sensor of type TID_ALARM - rebuilding"),
        1u);
}

TEST_F(LedSetupValidationTest, InputsPastTheSixtyFourthAreDroppedAndTheSensorKept)
{
    const auto in = inputs(66);
    // Written past the running LED setup, so the surplus records are still there when the second
    // one is constructed.
    const kelm::RCPtr<SetupItem> alarm = stored([&] {
        kelm::RCPtr<SetupItem> item(model().addChannel(8, kelm::String(L"Alarm LED Left")).get());
        gauge().setReference(LEDSetup::LeftAlarmReference, VID_NAME, *item);
        for (std::uint16_t k = 1; k <= 64; ++k)
            item->setReference(k, VID_NAME, *in[k - 1]);
        // Two more records that share id 63, as a damaged file may hold them.
        for (int extra = 64; extra < 66; ++extra) {
            // The last record has id 64. Renumbering it to 63 frees 64, so the next call adds a
            // record instead of replacing one. After two rounds ids 1 to 62 occur once, 63 three
            // times and 64 once, 66 records in all.
            item->childAt(TID_REFERENCE, item->childCount(TID_REFERENCE) - 1)->insertValueT(VID_RID, std::uint16_t{63});
            item->setReference(64, VID_NAME, *in[extra]);
        }
        return item;
    });
    // All 66 ids lie between 1 and 64, so the range check alone would not find the surplus.
    ASSERT_EQ(inputIds(alarm).size(), 66u);

    {
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(m_log));
        const LEDSetup reopened(model());
    }
    std::vector<std::uint16_t> expected(64);
    std::iota(expected.begin(), expected.end(), std::uint16_t{1});
    EXPECT_EQ(inputIds(alarm), expected);
    // Every record: the 64 inputs and the sensor's, none numbered past them.
    std::vector<std::uint16_t> records;
    // Read without the range filter of inputIds, so a surplus record renumbered to 65 or 66 would
    // be found here.
    for (std::int32_t i = 0; i < alarm->childCount(TID_REFERENCE); ++i)
        records.push_back(alarm->childAt(TID_REFERENCE, i)->storedValueTP<std::uint16_t>(VID_RID).value_or(0));
    std::sort(records.begin(), records.end());
    // Appended at the end because the sensor's id sorts after the 64 input ids.
    expected.push_back(LEDSetup::SensorReference);
    EXPECT_EQ(records, expected);
    // Too many inputs are no reason to rebuild: the sensor stays an alarm and its conditions are
    // cut to the 64 inputs.
    EXPECT_EQ(alarm->getReference(LEDSetup::SensorReference)->typeId(), TID_ALARM);
    EXPECT_EQ(conditions(alarm).size(), 64u);
    EXPECT_EQ(linesContaining(*m_log, "Fixed-up invalid alarm definition"), 1u);
}

TEST_F(LedSetupTest, WithoutAnLedGaugeEveryOperationDoesNothing)
{
    const auto in = inputs(1);
    // From here on gauge() can't be used, as it would dereference a null pointer.
    edit([&] { gauge().removeFromParent(); });
    // A second LED setup made after the gauge is gone, so the tests below don't depend on what the
    // fixture's own one still holds.
    LEDSetup bare(model());
    m_history.clearUndo();
    ASSERT_FALSE(bare.ledGauge());

    bare.setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0]), true);
    bare.ensureAlarmLed(LEDSetup::AlarmLedRight);
    // The shift-light setters need an edit around them, while setAlarmLedInput makes its own step.
    edit([&] {
        // The LED set is still filled although the gauge is missing, so items[0] exists. Without
        // page 0 the set itself is empty.
        EXPECT_FALSE(bare.setShiftLightAlarm(bare.ledSet().items[0], 1.0, in[0]));
        bare.setShiftLightThresholds(5000.0, 250.0, in[0]);
        bare.setShiftLightSource(in[0]);
    });
    EXPECT_FALSE(channelItem("Alarm LED Left"));
    EXPECT_FALSE(channelItem("Alarm LED Right"));
    EXPECT_FALSE(channelItem(bare.ledSet().items[0].output_name.c_str()));
    EXPECT_FALSE(bare.isAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0])));
    EXPECT_FALSE(bare.ledChannelItem(0));
    // NaN stands for no threshold. It is unequal to everything, itself included, so it has to be
    // tested with isnan.
    EXPECT_TRUE(std::isnan(bare.shiftLightThreshold(0)));
    EXPECT_FALSE(bare.shiftLightSource());
}

// ---- Names ----

TEST_F(LedSetupTest, AUserChannelOfTheAlarmLedNameGivesWay)
{
    // The gauge keeps naming "Alarm LED Left" once the unused channel is gone; a setup whose
    // gauge names nothing there is what a user's channel of that name must not be taken for.
    edit([&] { gauge().removeReference(LEDSetup::LeftAlarmReference); });
    // Made while the gauge names nothing in that place, so the channel is the user's own and not
    // an alarm LED.
    const kelm::RCPtr<SetupItem> user = output("Alarm LED Left");
    const kelm::RCPtr<SetupItem> referrer = output("Uses it");
    connect(referrer, 1, user);

    // Makes the alarm LED channel although there is no input yet. The user's channel gives up the
    // name and is renamed with the suffix ".1".
    leds().ensureAlarmLed(LEDSetup::AlarmLedLeft);
    EXPECT_EQ(nameOf(user), "Alarm LED Left.1");
    // The rename must not break the reference: the referrer still reaches the same item under its
    // new name.
    EXPECT_EQ(referrer->getReference(1).get(), user.get());
    const kelm::RCPtr<SetupItem> alarm = channelItem("Alarm LED Left");
    ASSERT_TRUE(alarm);
    EXPECT_NE(alarm.get(), user.get());
    EXPECT_EQ(gauge().getReference(LEDSetup::LeftAlarmReference).get(), alarm.get());
}

TEST_F(LedSetupTest, AChannelTheGaugeDroveDirectlyBecomesTheFirstInput)
{
    // The gauge refers to a plain channel where the alarm LED channel is expected.
    const kelm::RCPtr<SetupItem> direct = edit([&] {
        kelm::RCPtr<SetupItem> item(model().addChannel(8, kelm::String(L"Oil Warning")).get());
        gauge().setReference(LEDSetup::LeftAlarmReference, VID_NAME, *item);
        return item;
    });

    leds().ensureAlarmLed(LEDSetup::AlarmLedLeft);
    const kelm::RCPtr<SetupItem> alarm = channelItem("Alarm LED Left");
    ASSERT_TRUE(alarm);
    EXPECT_EQ(gauge().getReference(LEDSetup::LeftAlarmReference).get(), alarm.get());
    // The channel is not lost. The new alarm LED takes its place at the gauge and reads it as
    // input 1, with one condition for it.
    EXPECT_EQ(alarm->getReference(1).get(), direct.get());
    EXPECT_THAT(conditions(alarm), ElementsAre(Condition{0, 2, 0.0}));
}

// ---- Shift lights ----

TEST_F(LedSetupTest, ThresholdsStepThroughTheShiftLightsInOrder)
{
    const auto in = inputs(1);
    // Gives the first shift light 5000 and each following one 250 more, so the eighth lies at
    // 6750. All eight take the same source.
    edit([&] { leds().setShiftLightThresholds(5000.0, 250.0, in[0]); });

    const auto& shiftLights = leds().ledSet().shift_lights;
    ASSERT_EQ(shiftLights.size(), 8u);
    double expected = 5000.0;
    // The entries of shift_lights are positions in the items list. The order of the thresholds
    // follows this list.
    for (const std::uint8_t position : shiftLights) {
        SCOPED_TRACE(position);
        // An exact comparison is sound, since multiples of 250 are exact in a double.
        EXPECT_EQ(leds().shiftLightThreshold(position), expected);
        const kelm::RCPtr<SetupItem> channel = leds().ledChannelItem(position);
        ASSERT_TRUE(channel);
        EXPECT_EQ(nameOf(channel), leds().ledSet().items[position].output_name);
        EXPECT_THAT(conditions(channel), ElementsAre(Condition{0, 2, expected}));
        EXPECT_EQ(leds().ledSource(position).get(), in[0].get());
        expected += 250.0;
    }
    // The source is reported for the shift lights as a whole, and here it is the one they share.
    EXPECT_EQ(leds().shiftLightSource().get(), in[0].get());
}

TEST_F(LedSetupTest, ANewSourceSkipsShiftLightsWithoutThresholdAndRemovalClearsBoth)
{
    const auto in = inputs(2);
    edit([&] { leds().setShiftLightThresholds(5000.0, 250.0, in[0]); });
    const DisplayLED& first = leds().ledSet().items[leds().ledSet().shift_lights[0]];

    // A threshold of 0.0 with no source removes the shift light's alarm: the call returns false,
    // and channel and sensor are both gone.
    EXPECT_FALSE(edit([&] { return leds().setShiftLightAlarm(first, 0.0, nullptr); }));
    EXPECT_FALSE(channelItem(first.output_name.c_str()));
    EXPECT_EQ(alarmSensorsNamed(first.output_name.c_str()), 0u);
    EXPECT_TRUE(std::isnan(leds().shiftLightThreshold(leds().ledSet().shift_lights[0])));

    // A new source goes just to shift lights that have a threshold, so the removed first one must
    // not come back.
    edit([&] { leds().setShiftLightSource(in[1]); });
    EXPECT_FALSE(channelItem(first.output_name.c_str()));
    const std::uint8_t second = leds().ledSet().shift_lights[1];
    EXPECT_EQ(leds().ledSource(second).get(), in[1].get());
    // The second shift light keeps 5000 + 250 = 5250 while its source changes.
    EXPECT_EQ(leds().shiftLightThreshold(second), 5250.0);
    EXPECT_EQ(leds().shiftLightSource().get(), in[1].get());
}

TEST_F(LedSetupTest, AShiftLightChannelWithoutAnAlarmSensorIsRefused)
{
    const auto in = inputs(1);
    const DisplayLED& first = leds().ledSet().items[leds().ledSet().shift_lights[0]];
    // A channel of the LED's name that the gauge already names, with a scalar sensor.
    edit([&] {
        // A channel made this way has no alarm sensor, and the LED's name makes it look like the
        // right one.
        const kelm::RCPtr<SetupItem> wrong = output(first.output_name.c_str());
        // Because the gauge names this channel, it can't count as a user's channel that has to
        // give way, so the mismatch is refused with an exception.
        gauge().setReference(first.channel_slot, VID_NAME, *wrong);
    });
    // The exception passes out through the edit to the caller, which compares its message.
    EXPECT_EQ(thrownMessage([&] { edit([&] { leds().setShiftLightAlarm(first, 1.0, in[0]); }); }),
              kelm::String(L"Invalid auto shift light alarm"));
}

class LedSetupTypeTest : public LedSetupTest
{
protected:
    LedSetupTypeTest() : LedSetupTest(RuleLedDisplay) {}

    // Gives the stored enabled flag of the gauge with this code, or -2 if there is no such gauge.
    // A gauge without a flag gives neither 0 nor 1, so it can't be taken for either state.
    int enabled(std::uint16_t code)
    {
        const kelm::RCPtr<SetupItem> item = leds().ledGaugeOfType(code);
        return item ? item->storedValueTP<std::uint8_t>(VID_ENABLED).value_or(-1) : -2;
    }
};

TEST_F(LedSetupTypeTest, SwitchingEnablesOneLedGaugeCodeAndDisablesTheOther)
{
    const std::uint16_t plain = leds().ledSet().gauge_type;
    const std::uint16_t rules = leds().ledSet().rule_gauge_type;
    ASSERT_NE(plain, 0);
    ASSERT_NE(rules, 0);
    // Code 0 stands for no gauge type and must not match a gauge that has no code.
    EXPECT_FALSE(leds().ledGaugeOfType(0));

    struct Case
    {
        std::uint16_t code;
        bool accepted;
        int plainEnabled;
        int rulesEnabled;
    };
    // The rows run on one setup in this order. The last two are refused and therefore expect the
    // state that the second row left behind.
    const Case cases[] = {
        {plain, true, 1, 0},
        {rules, true, 0, 1},
        {0, false, 0, 1},
        {999, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(leds().setLedSetupType(c.code), c.accepted);
        EXPECT_EQ(enabled(plain), c.plainEnabled);
        EXPECT_EQ(enabled(rules), c.rulesEnabled);
    }
    // The refused codes came after the accepted switches, and the last step is still a switch.
    EXPECT_EQ(history().back(), "Change LED Setup Type");
}

} // namespace

namespace {

// ---- Undo of the trigger steps, the refused 65th input, opened alarm LED channels ----

// The input records of a channel as (reference id, name of the target), in record order; the
// sensor's record included, so a changed sensor shows too.
std::vector<std::pair<std::uint16_t, std::string>> referenceRecords(const kelm::RCPtr<SetupItem>& channel)
{
    // No range filter here, unlike inputIds. The name is read from the record itself, so records
    // that no longer resolve are listed too.
    std::vector<std::pair<std::uint16_t, std::string>> records;
    for (std::int32_t i = 0; i < channel->childCount(TID_REFERENCE); ++i) {
        const kelm::RCPtr<SetupItem> record = channel->childAt(TID_REFERENCE, i);
        records.emplace_back(record->storedValueTP<std::uint16_t>(VID_RID).value_or(0),
                             record->getString(VID_NAME).toUtf8());
    }
    return records;
}

// Compares what is shown and what is stored for one alarm LED before and after undo and redo,
// through seen().
class LedTriggerUndoTest : public LedSetupTest
{
protected:
    // What the editors would show and what the setup holds for one alarm LED.
    struct Seen
    {
        // True only if a channel of the alarm LED's name exists and the gauge refers to that same
        // item.
        bool exists;
        // One entry per input passed to seen(), in the same order.
        std::vector<bool> ticked;
        std::size_t conditions;
    };

    // Takes a snapshot by asking the model, the gauge and the LED setup anew, so a stale pointer
    // in one of them after an undo would show as a difference.
    Seen seen(int id, const std::vector<kelm::RCPtr<SetupItem>>& in)
    {
        Seen result{false, {}, 0};
        const kelm::RCPtr<SetupItem> alarm = channelItem(LEDSetup::alarmLedName(id).toUtf8().c_str());
        // Comparing with the gauge's reference keeps a user's channel that merely has the name
        // from counting as the alarm LED.
        result.exists = alarm && gauge().getReference(reference(id)).get() == alarm.get();
        for (const auto& input : in)
            result.ticked.push_back(leds().isAlarmLedInput(id, channel(input)));
        result.conditions = alarm ? conditions(alarm).size() : 0;
        return result;
    }

    // Any id other than the left one gives the right reference, so it may be called with the two
    // valid ids only.
    static std::uint16_t reference(int id)
    {
        return id == LEDSetup::AlarmLedLeft ? LEDSetup::LeftAlarmReference : LEDSetup::RightAlarmReference;
    }
};

TEST_F(LedTriggerUndoTest, EveryTriggerStepUndoesAndRedoesWithTheEditorsInStep)
{
    // Both rounds use the same setup, which is why the end of each round clears away its channels.
    for (const int id : {LEDSetup::AlarmLedRight, LEDSetup::AlarmLedLeft}) {
        SCOPED_TRACE(id);
        const auto in = inputs(2);
        m_history.clearUndo();

        struct Step
        {
            // Index of the input to tick or untick, followed by the new state and what must be
            // seen after the step.
            int input;
            bool on;
            bool exists;
            std::vector<bool> ticked;
        };
        // Tick both, then untick both: the last untick removes the alarm LED channel.
        const Step steps[] = {
            {0, true, true, {true, false}},
            {1, true, true, {true, true}},
            {1, false, true, {true, false}},
            {0, false, false, {false, false}},
        };
        std::vector<Seen> before;
        for (const Step& step : steps) {
            // Taken before the step, so before[k] is exactly the state that undoing step k has to
            // bring back.
            before.push_back(seen(id, in));
            leds().setAlarmLedInput(id, channel(in[step.input]), step.on);
            const Seen now = seen(id, in);
            EXPECT_EQ(now.exists, step.exists);
            EXPECT_EQ(now.ticked, step.ticked);
            EXPECT_EQ(history().back(), "Edit LED Triggers");
        }
        // The cleared history still holds one entry, so four steps make 5. A step that recorded
        // more than one entry would break the undo count below.
        EXPECT_EQ(history().size(), 1u + std::size(steps));

        // Each undo brings back exactly the state before its step, the editors included.
        for (std::size_t k = std::size(steps); k-- > 0;) {
            SCOPED_TRACE(k);
            // Counts down from the last step. The first undo, of step 3, has to bring back the
            // removed channel with input 0 ticked and one condition.
            m_history.undo();
            const Seen now = seen(id, in);
            EXPECT_EQ(now.exists, before[k].exists);
            EXPECT_EQ(now.ticked, before[k].ticked);
            EXPECT_EQ(now.conditions, before[k].conditions);
        }
        // Redo of the first step brings the channel back as the held alarm LED.
        m_history.redo();
        EXPECT_EQ(seen(id, in).ticked, (std::vector<bool>{true, false}));
        // The LED setup must hold the item that the redo brought back, not the one from before the
        // undo.
        EXPECT_EQ(leds().alarmLed(id).get(), channelItem(LEDSetup::alarmLedName(id).toUtf8().c_str()).get());
        // And ticking after an undo of the channel's creation makes it anew.
        m_history.undo();
        // The channel no longer exists after this undo, so the tick has to build it from the
        // start: input 1 is ticked and there is one condition.
        leds().setAlarmLedInput(id, channel(in[1]), true);
        const Seen last = seen(id, in);
        EXPECT_TRUE(last.exists);
        EXPECT_EQ(last.ticked, (std::vector<bool>{false, true}));
        EXPECT_EQ(last.conditions, 1u);

        // Leave no alarm LED for the next round.
        leds().setAlarmLedInput(id, channel(in[1]), false);
        // Both inputs are removed so that the next round can make channels named "In1" and "In2"
        // again.
        edit([&] {
            for (const auto& input : in)
                input->removeFromParent();
        });
    }
}

TEST_F(LedTriggerUndoTest, UndoOfRemovingTheLastInputOfOneLedLeavesTheOtherAlone)
{
    const auto in = inputs(2);
    leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0]), true);
    leds().setAlarmLedInput(LEDSetup::AlarmLedRight, channel(in[1]), true);
    // The right alarm LED loses its last input and is removed, as the step that the undo below
    // takes back.
    leds().setAlarmLedInput(LEDSetup::AlarmLedRight, channel(in[1]), false);
    ASSERT_FALSE(seen(LEDSetup::AlarmLedRight, in).exists);

    m_history.undo();
    // The right one is back with its input, and the left one shows the same as before, because the
    // step did not touch it.
    EXPECT_EQ(seen(LEDSetup::AlarmLedRight, in).ticked, (std::vector<bool>{false, true}));
    EXPECT_EQ(seen(LEDSetup::AlarmLedLeft, in).ticked, (std::vector<bool>{true, false}));
    // Unticking again works on the restored channel.
    leds().setAlarmLedInput(LEDSetup::AlarmLedRight, channel(in[1]), false);
    // The removal works a second time, so the restored channel is fully known to the LED setup
    // again.
    EXPECT_FALSE(seen(LEDSetup::AlarmLedRight, in).exists);
    EXPECT_TRUE(seen(LEDSetup::AlarmLedLeft, in).exists);
}

TEST_F(LedTriggerUndoTest, TheRefusedSixtyFifthInputLeavesTheChannelAndHistoryAsTheyWere)
{
    const auto in = inputs(65);
    for (int i = 0; i < 64; ++i)
        leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[i]), true);
    const kelm::RCPtr<SetupItem> alarm = channelItem("Alarm LED Left");
    ASSERT_TRUE(alarm);
    // The records with their ids and names, not just their number, so an input swapped for another
    // or a changed sensor would also be found.
    const auto records = referenceRecords(alarm);
    const auto kept = conditions(alarm);
    const std::size_t steps = history().size();

    EXPECT_THROW(leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[64]), true), NoFreeAlarmSlotsException);
    EXPECT_EQ(referenceRecords(alarm), records);
    EXPECT_EQ(conditions(alarm), kept);
    // Nothing may refer to the refused channel, so no half-made reference is left on its side
    // either.
    EXPECT_TRUE(in[64]->collectDependents().empty());
    const std::size_t added = history().size() - steps;
    // The refusal may leave at most one entry in the history; the test accepts both none and one.
    EXPECT_LE(added, 1u);

    // Behind whatever the refusal recorded, the last step is still the 64th tick.
    for (std::size_t i = 0; i <= added; ++i)
        m_history.undo();
    // in[63] was the 64th input and is gone after the undo, while in[62] is still ticked and 63
    // conditions remain.
    EXPECT_FALSE(leds().isAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[63])));
    EXPECT_TRUE(leds().isAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[62])));
    EXPECT_EQ(conditions(alarm).size(), 63u);
}

} // namespace

namespace {

// A setup opened from the store of the fixture's setup, with its own LED setup.
class LedOpenedSetupTest : public LedSetupTest
{
protected:
    // Opens the fixture's store as a new setup model, logging what the LED setup reports.
    void reopen()
    {
        // Ends with this function, so the log holds just what was reported while the setup was
        // opened.
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(m_log));
        m_opened = newClone(model());
    }

    // Dereferences the opened setup, so reopen() has to run first; the same holds for the other
    // helpers that look into it.
    LEDSetup& openedLeds() { return dynamic_cast<LEDSetup&>(m_opened->ledSetup()); }
    kelm::RCPtr<SetupItem> openedChannel(const char* name) { return m_opened->findChannelItemByName(name); }

    std::size_t openedAlarmSensorsNamed(const char* name)
    {
        std::size_t count = 0;
        // Counts in the opened setup and not in the fixture's, so it shows what was dropped or
        // kept on opening.
        const kelm::RCPtr<SetupItemImpl> top = m_opened->setupItem();
        for (std::int32_t i = 0; i < top->childCount(TID_ALARM); ++i)
            count += top->childAt(TID_ALARM, i)->getString(VID_NAME) == kelm::String::fromUtf8(name) ? 1 : 0;
        return count;
    }

    // A channel of kind 8 linked as the gauge's reference for the alarm LED, its sensor without
    // conditions.
    kelm::RCPtr<SetupItem> linkedAlarm(const char* name, std::uint16_t reference)
    {
        // Makes no step of its own. Callers wrap it in stored(), or the LED setup would remove the
        // channel at the end of the step for having no inputs.
        kelm::RCPtr<SetupItem> alarm(model().addChannel(8, kelm::String::fromUtf8(name)).get());
        gauge().setReference(reference, VID_NAME, *alarm);
        return alarm;
    }

    std::shared_ptr<testsupport::RecordedLog> m_log = std::make_shared<testsupport::RecordedLog>();
    // Null until reopen() is called. It is destroyed before the companions of the base fixture.
    std::shared_ptr<SetupModel> m_opened;
};

TEST_F(LedOpenedSetupTest, AlarmLedChannelsWithoutInputsAreNotKeptAndASharedSensorStays)
{
    const kelm::RCPtr<SetupItem> keeper = output("Keeper", 8);
    // Both alarm LEDs have sensors and no inputs, a state that the running LED setup would not
    // leave standing.
    stored([&] {
        linkedAlarm("Alarm LED Left", LEDSetup::LeftAlarmReference);
        const kelm::RCPtr<SetupItem> right = linkedAlarm("Alarm LED Right", LEDSetup::RightAlarmReference);
        // Another channel takes the right alarm LED's sensor as its own.
        keeper->setReference(LEDSetup::SensorReference, VID_NAME, *right->getReference(LEDSetup::SensorReference));
    });
    // Both sensors are there before the setup is opened, so a count of 0 afterwards really is a
    // removal.
    ASSERT_EQ(alarmSensorsNamed("Alarm LED Left"), 1u);
    ASSERT_EQ(alarmSensorsNamed("Alarm LED Right"), 1u);

    reopen();
    EXPECT_FALSE(openedChannel("Alarm LED Left"));
    EXPECT_FALSE(openedChannel("Alarm LED Right"));
    EXPECT_FALSE(openedLeds().alarmLed(LEDSetup::AlarmLedLeft));
    EXPECT_FALSE(openedLeds().alarmLed(LEDSetup::AlarmLedRight));
    EXPECT_EQ(openedAlarmSensorsNamed("Alarm LED Left"), 0u);
    // The right sensor outlives its channel because "Keeper" still refers to it. The left one had
    // no other user and goes with its channel.
    EXPECT_EQ(openedAlarmSensorsNamed("Alarm LED Right"), 1u);
    const kelm::RCPtr<SetupItem> openedKeeper = openedChannel("Keeper");
    ASSERT_TRUE(openedKeeper);
    ASSERT_TRUE(openedKeeper->getReference(LEDSetup::SensorReference));
    EXPECT_EQ(openedKeeper->getReference(LEDSetup::SensorReference)->getString(VID_NAME),
              kelm::String(L"Alarm LED Right"));
}

TEST_F(LedOpenedSetupTest, AGaugeDrivingTheLeftAlarmLedDirectlyOpensWithThatChannelAsInputOne)
{
    // The gauge's left reference leads to "Oil Warning", so there is no alarm LED channel yet when
    // the setup is opened.
    stored([&] { linkedAlarm("Oil Warning", LEDSetup::LeftAlarmReference); });

    reopen();
    const kelm::RCPtr<SetupItem> alarm = openedChannel("Alarm LED Left");
    ASSERT_TRUE(alarm);
    const kelm::RCPtr<SetupItem> openedGauge = openedLeds().ledGauge();
    // Gauge, LED setup and lookup by name must agree on the new channel, with the old one as its
    // input 1.
    EXPECT_EQ(openedGauge->getReference(LEDSetup::LeftAlarmReference).get(), alarm.get());
    EXPECT_EQ(openedLeds().alarmLed(LEDSetup::AlarmLedLeft).get(), alarm.get());
    EXPECT_EQ(alarm->getReference(1).get(), openedChannel("Oil Warning").get());
    EXPECT_THAT(inputIds(alarm), ElementsAre(1));
    EXPECT_THAT(conditions(alarm), ElementsAre(Condition{0, 2, 0.0}));
    // The channel made on opening is marked as predefined, just like one made by a tick.
    EXPECT_EQ(alarm->storedValueTP<std::uint8_t>(VID_PREDEFINED), 1);
    // The right alarm LED had nothing to take over.
    EXPECT_FALSE(openedChannel("Alarm LED Right"));
}

TEST_F(LedOpenedSetupTest, ARenamedUserChannelKeepsItsReferrersAcrossASave)
{
    edit([&] { gauge().removeReference(LEDSetup::LeftAlarmReference); });
    const kelm::RCPtr<SetupItem> user = output("Alarm LED Left");
    const kelm::RCPtr<SetupItem> referrers[] = {output("First user"), output("Second user")};
    // Two referrers with different ids, 1 and 3, so the rename has to be carried over to each
    // record and not just to the first.
    connect(referrers[0], 1, user);
    connect(referrers[1], 3, user);
    // Noted to show that the alarm LED gets a sensor of its own instead of taking over the user's.
    const kelm::RCPtr<SetupItem> userSensor = user->getReference(LEDSetup::SensorReference);
    const auto in = inputs(1);

    leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0]), true);
    ASSERT_EQ(nameOf(user), "Alarm LED Left.1");
    // The user's channel keeps its own sensor and takes no input.
    EXPECT_EQ(user->getReference(LEDSetup::SensorReference).get(), userSensor.get());
    EXPECT_FALSE(user->getReference(1));

    // The records hold the new name, so a reopened setup still joins them to the user's channel.
    reopen();
    // References are joined by the stored name. A record that still held the old name would lead
    // to the new alarm LED here, not to the user's channel.
    const kelm::RCPtr<SetupItem> renamed = openedChannel("Alarm LED Left.1");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(openedChannel("First user")->getReference(1).get(), renamed.get());
    EXPECT_EQ(openedChannel("Second user")->getReference(3).get(), renamed.get());
    const kelm::RCPtr<SetupItem> alarm = openedChannel("Alarm LED Left");
    ASSERT_TRUE(alarm);
    EXPECT_EQ(alarm->getReference(1).get(), openedChannel("In1").get());
    EXPECT_EQ(openedLeds().ledGauge()->getReference(LEDSetup::LeftAlarmReference).get(), alarm.get());
}

TEST_F(LedOpenedSetupTest, AUserChannelMadeAfterTheUnusedAlarmLedWentIsNotTakenOver)
{
    // A new setup dropped its unused alarm LED channels; a channel the user then calls
    // "Alarm LED Left" is the user's, whatever the gauge's old record still names.
    const kelm::RCPtr<SetupItem> user = output("Alarm LED Left");
    // The sensor and its type are noted because a takeover would show there: the sensor would be
    // rebuilt as an alarm.
    const kelm::RCPtr<SetupItem> userSensor = user->getReference(LEDSetup::SensorReference);
    ASSERT_TRUE(userSensor);
    const std::uint16_t userSensorType = userSensor->typeId();
    const auto in = inputs(1);

    leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0]), true);
    EXPECT_EQ(user->getReference(LEDSetup::SensorReference).get(), userSensor.get());
    EXPECT_EQ(userSensor->typeId(), userSensorType);
    // The ticked input must go to the new channel and leave no record on the user's.
    EXPECT_FALSE(user->getReference(1));
    const kelm::RCPtr<SetupItem> alarm = leds().alarmLed(LEDSetup::AlarmLedLeft);
    ASSERT_TRUE(alarm);
    EXPECT_NE(alarm.get(), user.get());
    EXPECT_EQ(alarm->getReference(1).get(), in[0].get());
}

// Stored input records: each entry is the record's reference id and the input it names, -1
// for an input deleted since (the record no longer resolves).
struct LedStoredRecordsCase
{
    const char* name;
    std::vector<std::pair<std::uint16_t, int>> records;
    // The number of conditions written to the sensor, which need not fit the number of records.
    std::int32_t storedConditions;
    // The ids expected after opening, in record order.
    std::vector<std::uint16_t> ids;
    // The inputs by index, in record order after the repair.
    std::vector<int> inputs;
    // Expected warnings for the records. Conditions that do not fit are put right without one, as
    // the second case shows.
    std::size_t warnings;
};

TEST_F(LedOpenedSetupTest, StoredInputRecordsAreRepairedAsTheyOpen)
{
    // Records are numbered anew in the order they are stored, not by their old ids. With ids 3, 1,
    // 2 the input that had 3 comes first and gets 1. Ids 4 and 9 become 1 and 2.
    const LedStoredRecordsCase cases[] = {
        {"in order", {{1, 0}, {2, 1}}, 2, {1, 2}, {0, 1}, 0},
        {"conditions that do not fit", {{1, 0}, {2, 1}}, 5, {1, 2}, {0, 1}, 0},
        {"a dangling first record", {{1, -1}, {2, 0}, {3, 1}}, 3, {1, 2}, {0, 1}, 1},
        {"a duplicated id", {{1, 0}, {1, 1}, {2, 2}}, 3, {1, 2, 3}, {0, 1, 2}, 1},
        {"ids out of order", {{3, 0}, {1, 1}, {2, 2}}, 3, {1, 2, 3}, {0, 1, 2}, 1},
        {"ids past a gap", {{4, 0}, {9, 1}}, 2, {1, 2}, {0, 1}, 1},
    };
    for (const LedStoredRecordsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, since the end of the loop removes them again.
        const auto in = inputs(3);
        // A record outside the input range, kept as it is.
        const kelm::RCPtr<SetupItem> other = output("Not an input");
        const kelm::RCPtr<SetupItem> alarm = stored([&] {
            const kelm::RCPtr<SetupItem> item = linkedAlarm("Alarm LED Left", LEDSetup::LeftAlarmReference);
            auto& impl = dynamic_cast<SetupItemImpl&>(*item);
            // Starts above the input range, and no case stores an id this high, so setReference
            // adds a record each time instead of replacing one.
            std::uint16_t scratch = 200;
            for (const auto& [id, input] : c.records) {
                // Written under a free id first, so records of equal ids can coexist.
                item->setReference(scratch, VID_NAME, input < 0 ? *other : *in[static_cast<std::size_t>(input)]);
                // Finds the record just written by its target and overwrites the id. Setting the
                // wanted id directly would replace the earlier record in the case with two records
                // of id 1.
                impl.findReferenceRecordTo(input < 0 ? *other : *in[static_cast<std::size_t>(input)])
                    ->insertValueT(VID_RID, id);
                ++scratch;
            }
            // Id 70 lies outside 1 to 64, so the repair must leave it alone. It is added after the
            // loop because it also leads to in[2], and the search by target above could otherwise
            // find this record.
            item->setReference(70, VID_NAME, *in[2]);
            alarm_inputs::normaliseAlarmConditions(item->getReference(LEDSetup::SensorReference), c.storedConditions);
            return item;
        });
        // The input of a dangling record goes only now, so it really was recorded.
        stored([&] { other->removeFromParent(); });

        // Clears the log so that each case counts its own warnings alone.
        m_log->lines.clear();
        reopen();
        const kelm::RCPtr<SetupItem> opened = openedChannel("Alarm LED Left");
        ASSERT_TRUE(opened);
        EXPECT_EQ(inputIds(opened), c.ids);
        std::vector<int> targets;
        for (const std::uint16_t id : c.ids) {
            // The target is read back from its name: "In2" gives 2 and so index 1. A reference
            // that leads nowhere gives -1, which no case expects.
            const std::string target = nameOf(opened->getReference(id));
            targets.push_back(target.empty() ? -1 : std::stoi(target.substr(2)) - 1);
        }
        EXPECT_EQ(targets, c.inputs);
        // Each condition has logic 2 except the last, which is set to 0 on the next line. That
        // line needs at least one id, which every case has.
        std::vector<Condition> expected(c.ids.size(), Condition{2, 2, 0.0});
        expected.back().logic = 0;
        EXPECT_EQ(conditions(opened), expected);
        ASSERT_TRUE(opened->getReference(70));
        EXPECT_EQ(nameOf(opened->getReference(70)), "In3");
        EXPECT_EQ(linesContaining(*m_log, "LEDSetup: Fixed-up invalid alarm definition on channel 'Alarm LED Left'"),
                  c.warnings);

        // Removes the case's channels past the LED setup, so it does not react to them and the
        // next case can use the same names.
        stored([&] {
            alarm->removeFromParent();
            for (const auto& input : in)
                input->removeFromParent();
        });
        m_opened.reset();
    }
}

TEST_F(LedOpenedSetupTest, AnAlarmLedSensorOfAnotherTypeIsRebuiltAsItOpens)
{
    const auto in = inputs(1);
    stored([&] {
        const kelm::RCPtr<SetupItem> alarm = linkedAlarm("Alarm LED Right", LEDSetup::RightAlarmReference);
        alarm->setReference(1, VID_NAME, *in[0]);
        // A scalar channel's sensor in place of the alarm.
        const kelm::RCPtr<SetupItem> scalar = output("Scalar");
        // The two channels share one sensor now, so a rebuild that changed it in place would also
        // damage the scalar channel.
        alarm->setReference(LEDSetup::SensorReference, VID_NAME, *scalar->getReference(LEDSetup::SensorReference));
    });
    ASSERT_NE(channelItem("Alarm LED Right")->getReference(LEDSetup::SensorReference)->typeId(), TID_ALARM);

    reopen();
    const kelm::RCPtr<SetupItem> alarm = openedChannel("Alarm LED Right");
    ASSERT_TRUE(alarm);
    ASSERT_TRUE(alarm->getReference(LEDSetup::SensorReference));
    EXPECT_EQ(alarm->getReference(LEDSetup::SensorReference)->typeId(), TID_ALARM);
    // The rebuilt sensor starts out with the condition for the one stored input, so the alarm LED
    // keeps working with it.
    EXPECT_THAT(conditions(alarm), ElementsAre(Condition{0, 2, 0.0}));
    // The channel has to come from the opened model; the fixture's helper would look in the wrong
    // one.
    EXPECT_TRUE(openedLeds().isAlarmLedInput(LEDSetup::AlarmLedRight,
                                             kelm::GuardedPtr<Channel>(m_opened->channelOf(openedChannel("In1")).get())));
    EXPECT_EQ(
        linesContaining(*m_log, "LEDSetup: Expected channel 'Alarm LED Right' to have sensor of type TID_ALARM - rebuilding"),
        1u);
    // The scalar channel keeps its sensor.
    EXPECT_NE(openedChannel("Scalar")->getReference(LEDSetup::SensorReference)->typeId(), TID_ALARM);
}

} // namespace

namespace {

// ---- LED setup type over every gauge, setups without page 0 or without an LED set ----

class LedSetupTypeGaugesTest : public LedSetupTest
{
protected:
    // Passes the display type on, so the tests for a display without an LED set can use the same
    // helpers.
    explicit LedSetupTypeGaugesTest(std::uint16_t displayType = RuleLedDisplay) : LedSetupTest(displayType) {}

    // A gauge on the All Screens page with the code (none when 0), enabled as given.
    kelm::RCPtr<SetupItem> pageGauge(std::uint16_t code, std::uint8_t enabled)
    {
        // Looks up page 0 without a test and makes no step, so it must be called inside an edit
        // while that page exists.
        kelm::RCPtr<SetupItem> item(model().page(0)->appendChild(TID_GAUGE).get());
        if (code != 0)
            item->insertValueT(VID_GAUGE, code);
        item->insertValueT(VID_ENABLED, enabled);
        return item;
    }

    // A gauge without a stored flag gives neither 0 nor 1, so it can't be mistaken for a switched
    // gauge.
    static int enabledOf(const kelm::RCPtr<SetupItem>& item)
    {
        return item->storedValueTP<std::uint8_t>(VID_ENABLED).value_or(-1);
    }
};

TEST_F(LedSetupTypeGaugesTest, EveryGaugeOfEitherCodeFollowsAndOthersAreLeftAlone)
{
    const std::uint16_t plain = leds().ledSet().gauge_type;
    const std::uint16_t rules = leds().ledSet().rule_gauge_type;
    ASSERT_NE(plain, 0);
    ASSERT_NE(rules, 0);
    struct Extra
    {
        std::uint16_t code;
        std::uint8_t enabled;
    };
    // Both codes occur enabled and disabled, so each switch has some gauges to change and some
    // that are already right. Code 7 is not in the LED set, and the last gauge has no code.
    const Extra extras[] = {{plain, 1}, {plain, 0}, {rules, 1}, {rules, 0}, {7, 1}, {7, 0}, {0, 1}};
    const std::vector<kelm::RCPtr<SetupItem>> gauges = edit([&] {
        std::vector<kelm::RCPtr<SetupItem>> made;
        for (const Extra& extra : extras)
            made.push_back(pageGauge(extra.code, extra.enabled));
        return made;
    });
    const auto states = [&] {
        std::vector<int> found;
        for (const auto& item : gauges)
            found.push_back(enabledOf(item));
        return found;
    };
    // This is 1, 0, 1, 0, 1, 0, 1, a mixed state that no switch would produce, so getting it back
    // proves a true undo.
    const std::vector<int> start = states();

    ASSERT_TRUE(leds().setLedSetupType(rules));
    // The first two have the plain code and go off, and the next two have the rule code and go on.
    // The last three keep their flags.
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 1, 1, 1, 0, 1}));
    EXPECT_EQ(history().back(), "Change LED Setup Type");
    ASSERT_TRUE(leds().setLedSetupType(plain));
    EXPECT_EQ(states(), (std::vector<int>{1, 1, 0, 0, 1, 0, 1}));

    // A code the set does not offer changes nothing, not even the other gauges.
    const std::size_t steps = history().size();
    EXPECT_FALSE(leds().setLedSetupType(7));
    EXPECT_EQ(states(), (std::vector<int>{1, 1, 0, 0, 1, 0, 1}));
    // A refused code must not leave even an empty step in the history.
    EXPECT_EQ(history().size(), steps);

    // One undo for each of the two accepted switches; the refused one has none to take back.
    m_history.undo();
    m_history.undo();
    EXPECT_EQ(states(), start);
}

class LedSetupNoSetTest : public LedSetupTypeGaugesTest
{
protected:
    // Display type 9 has no LED set.
    LedSetupNoSetTest() : LedSetupTypeGaugesTest(9) {}
};

TEST_F(LedSetupNoSetTest, ADisplayWithoutAnLedSetOffersNoLedSetupType)
{
    ASSERT_FALSE(model().displayDefinition().leds);
    // The gauge has an LED gauge code and is disabled, so a switch that looked at the page alone
    // would enable it.
    const kelm::RCPtr<SetupItem> gauge = edit([&] { return pageGauge(DisplayLEDs::LedGaugeType, 0); });
    m_history.clearUndo();

    for (const std::uint16_t code : {std::uint16_t{0}, DisplayLEDs::LedGaugeType, DisplayLEDs::RuleGaugeType}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(leds().setLedSetupType(code));
    }
    EXPECT_EQ(enabledOf(gauge), 0);
    // The cleared history holds one entry, so no step was added by the refused codes.
    EXPECT_EQ(history().size(), 1u);
    EXPECT_FALSE(leds().ledGauge());
    // The set can still be asked for and is empty, so callers need no test for a missing one.
    EXPECT_TRUE(leds().ledSet().items.empty());
    EXPECT_FALSE(leds().ledChannelItem(0));
    EXPECT_FALSE(leds().shiftLightSource());
}

TEST_F(LedSetupTest, WithoutPageZeroNothingIsFoundAndNothingChanges)
{
    const auto in = inputs(1);
    // Takes the gauges of that page with it, so here nothing can be found and not just the LED
    // gauge.
    edit([&] { model().page(0)->removeFromParent(); });
    ASSERT_FALSE(model().page(0));
    LEDSetup bare(model());
    m_history.clearUndo();

    EXPECT_FALSE(bare.ledGauge());
    // Unlike a setup that merely lacks the gauge, one without page 0 has no LEDs in its set
    // either.
    EXPECT_TRUE(bare.ledSet().items.empty());
    EXPECT_TRUE(bare.ledSet().shift_lights.empty());
    for (const std::uint16_t code : {std::uint16_t{0}, DisplayLEDs::MonochromeGaugeType, DisplayLEDs::LedGaugeType}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(bare.ledGaugeOfType(code));
        EXPECT_FALSE(bare.setLedSetupType(code));
    }
    bare.setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0]), true);
    bare.ensureAlarmLed(LEDSetup::AlarmLedRight);
    // Filled in by hand because the empty set has no entry to pass.
    DisplayLED led;
    led.output_name = "Auto_Shift_Light_1";
    edit([&] {
        EXPECT_FALSE(bare.setShiftLightAlarm(led, 1.0, in[0]));
        bare.setShiftLightThresholds(5000.0, 250.0, in[0]);
        bare.setShiftLightSource(in[0]);
    });
    EXPECT_FALSE(channelItem("Alarm LED Left"));
    EXPECT_FALSE(channelItem("Alarm LED Right"));
    EXPECT_FALSE(bare.isAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0])));
    EXPECT_FALSE(bare.ledChannelItem(0));
    EXPECT_FALSE(bare.ledAlarmSensor(0));
    EXPECT_FALSE(bare.ledSource(0));
    EXPECT_TRUE(std::isnan(bare.shiftLightThreshold(0)));
    EXPECT_FALSE(bare.shiftLightSource());
    // The edit around the shift-light calls changed nothing and so recorded no step either.
    EXPECT_EQ(history().size(), 1u);

    // An opened setup without page 0 makes its LED setup without trouble.
    EXPECT_NO_THROW(newClone(model()));
}

// ---- Shift lights without a threshold, the changed signal ----

TEST_F(LedSetupTest, ANewSourceLeavesEveryShiftLightWithoutAThresholdAlone)
{
    const auto in = inputs(2);
    edit([&] { leds().setShiftLightThresholds(5000.0, 250.0, in[0]); });
    const auto& set = leds().ledSet();
    // The third and the sixth shift light lose their threshold in two different ways.
    const std::uint8_t noValue = set.shift_lights[2];
    const std::uint8_t noCondition = set.shift_lights[5];
    edit([&] {
        // The first keeps its condition but loses the value in it, and the second loses the
        // condition itself. Both must read as NaN.
        leds().ledAlarmSensor(noValue)->childAt(TID_GROUP, 0)->deleteValue(VID_DOUBLE);
        leds().ledAlarmSensor(noCondition)->childGroup(TID_GROUP, true)->removeAll();
    });
    ASSERT_TRUE(std::isnan(leds().shiftLightThreshold(noValue)));
    ASSERT_TRUE(std::isnan(leds().shiftLightThreshold(noCondition)));

    edit([&] { leds().setShiftLightSource(in[1]); });
    for (std::size_t k = 0; k < set.shift_lights.size(); ++k) {
        const std::uint8_t position = set.shift_lights[k];
        SCOPED_TRACE(position);
        const bool skipped = position == noValue || position == noCondition;
        // The skipped ones keep the old source, so setting a source does not half-repair a shift
        // light.
        EXPECT_EQ(leds().ledSource(position).get(), (skipped ? in[0] : in[1]).get());
        if (!skipped) {
            // Counts by the place in shift_lights, not by the position in the items: the place 1
            // gives 5250.
            EXPECT_EQ(leds().shiftLightThreshold(position), 5000.0 + 250.0 * static_cast<double>(k));
        }
    }
    EXPECT_TRUE(std::isnan(leds().shiftLightThreshold(noValue)));
    // The emptied sensor must not have been given a condition by the new source.
    EXPECT_EQ(leds().ledAlarmSensor(noCondition)->childCount(TID_GROUP), 0);
}

TEST_F(LedSetupTest, ChangedIsEmittedOnceForAnEditOfAWatchedAlarmLedOnly)
{
    const auto in = inputs(2);
    leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0]), true);
    int heard = 0;
    // Connected after the first tick, so the count starts at 0 with an alarm LED already in place.
    leds().changed().connect([&] { ++heard; });

    // This channel is not yet an input of an alarm LED, so its edit must not be reported.
    edit([&] { in[1]->setString(VID_COMMENT, kelm::String(L"elsewhere")); });
    EXPECT_EQ(heard, 0);
    // Two changes inside one step give one signal, because it is sent per step and not per change.
    edit([&] {
        const kelm::RCPtr<SetupItem> alarm = channelItem("Alarm LED Left");
        alarm->setString(VID_COMMENT, kelm::String(L"one"));
        alarm->setString(VID_COMMENT, kelm::String(L"two"));
    });
    EXPECT_EQ(heard, 1);
    leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[1]), true);
    // The tick changes several items, among them a record and a condition, and still counts as
    // one.
    EXPECT_EQ(heard, 2);
}

} // namespace

namespace {

TEST_F(LedTriggerUndoTest, DeletingAnInputRenumbersEitherAlarmLedAtTheEndOfTheStep)
{
    for (const int id : {LEDSetup::AlarmLedRight, LEDSetup::AlarmLedLeft}) {
        SCOPED_TRACE(id);
        // Three inputs, so two are left to move down after the first is deleted.
        const auto in = inputs(3);
        for (const auto& input : in)
            leds().setAlarmLedInput(id, channel(input), true);
        const kelm::RCPtr<SetupItem> alarm = leds().alarmLed(id);
        ASSERT_TRUE(alarm);

        // Ids 2 and 3 become 1 and 2 at the end of this step, and the last condition keeps logic
        // 0.
        edit([&] { in[0]->removeFromParent(); });
        EXPECT_THAT(inputIds(alarm), ElementsAre(1, 2));
        EXPECT_EQ(alarm->getReference(1).get(), in[1].get());
        EXPECT_EQ(alarm->getReference(2).get(), in[2].get());
        EXPECT_THAT(conditions(alarm), ElementsAre(Condition{2, 2, 0.0}, Condition{0, 2, 0.0}));

        // Unticking the remaining two removes the alarm LED, and the edit below frees the names
        // for the second round.
        leds().setAlarmLedInput(id, channel(in[1]), false);
        leds().setAlarmLedInput(id, channel(in[2]), false);
        ASSERT_FALSE(leds().alarmLed(id));
        edit([&] {
            in[1]->removeFromParent();
            in[2]->removeFromParent();
        });
    }
}

} // namespace

namespace {

TEST_F(LedOpenedSetupTest, AnAlarmLedWithoutASensorGetsOneAsItOpens)
{
    const auto in = inputs(2);
    stored([&] {
        const kelm::RCPtr<SetupItem> alarm = linkedAlarm("Alarm LED Left", LEDSetup::LeftAlarmReference);
        alarm->setReference(1, VID_NAME, *in[0]);
        alarm->setReference(2, VID_NAME, *in[1]);
        // The records are in order, so the missing sensor is the one thing to put right.
        alarm->removeReference(LEDSetup::SensorReference);
    });
    ASSERT_FALSE(channelItem("Alarm LED Left")->getReference(LEDSetup::SensorReference));

    reopen();
    const kelm::RCPtr<SetupItem> alarm = openedChannel("Alarm LED Left");
    ASSERT_TRUE(alarm);
    ASSERT_TRUE(alarm->getReference(LEDSetup::SensorReference));
    EXPECT_EQ(alarm->getReference(LEDSetup::SensorReference)->typeId(), TID_ALARM);
    EXPECT_THAT(inputIds(alarm), ElementsAre(1, 2));
    EXPECT_THAT(conditions(alarm), ElementsAre(Condition{2, 2, 0.0}, Condition{0, 2, 0.0}));
    // This report has a wording of its own, without the "LEDSetup" prefix. The line below uses
    // that to show that no fix-up of the records was logged besides.
    EXPECT_EQ(linesContaining(*m_log, "Alarm channel did not have a sensor: Alarm LED Left"), 1u);
    EXPECT_EQ(linesContaining(*m_log, "LEDSetup"), 0u);
}

// A display whose LEDs name no reference id of their own: the gauge refers to LED n by n + 1.
class LedSetupDefaultSlotsTest : public LedSetupTest
{
protected:
    // Display type 21: an LED gauge of ten shift LEDs and an "all LEDs" entry.
    LedSetupDefaultSlotsTest() : LedSetupTest(21) {}
};

TEST_F(LedSetupDefaultSlotsTest, EachLedReadsTheGaugeReferenceOneAboveItsNumber)
{
    ASSERT_TRUE(leds().ledGauge());
    const auto& items = leds().ledSet().items;
    ASSERT_GE(items.size(), 3u);
    // One input for each LED, so a reference read one place too high or too low would return
    // another channel.
    const auto in = inputs(static_cast<int>(items.size()));
    edit([&] {
        for (std::size_t position = 0; position < items.size(); ++position) {
            // A slot of 0 means that the LED names no reference id of its own, which is the
            // condition for the default used here.
            ASSERT_EQ(items[position].channel_slot, 0);
            // The LED with index 0 is read from reference 1, index 1 from reference 2 and so on,
            // since id 0 is no slot.
            gauge().setReference(static_cast<std::uint16_t>(items[position].index + 1), VID_NAME, *in[position]);
        }
    });
    for (std::size_t position = 0; position < items.size(); ++position) {
        SCOPED_TRACE(position);
        EXPECT_EQ(leds().ledChannelItem(position).get(), in[position].get());
    }
    // One position past the end gives null for the channel and NaN for the threshold, without an
    // access outside the list.
    EXPECT_FALSE(leds().ledChannelItem(items.size()));
    EXPECT_TRUE(std::isnan(leds().shiftLightThreshold(items.size())));
}

} // namespace

namespace {

TEST_F(LedTriggerUndoTest, AUserChannelTakingTheNameOfADeletedAlarmLedKeepsItsReferences)
{
    const auto in = inputs(3);
    leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0]), true);
    // The user deletes the alarm LED channel itself, then names a channel of their own after it.
    edit([&] { channelItem("Alarm LED Left")->removeFromParent(); });
    const kelm::RCPtr<SetupItem> user = output("Alarm LED Left");
    // Ids 2 and 3 are used and 1 is left free on purpose: treated as an alarm LED, the channel
    // would have its references moved down to 1 and 2.
    connect(user, 2, in[1]);
    connect(user, 3, in[2]);

    // The check at the end of a step runs for this unrelated edit too, and must not take the
    // user's channel for the deleted alarm LED.
    edit([&] { in[0]->setString(VID_COMMENT, kelm::String(L"any later edit")); });
    EXPECT_EQ(user->getReference(2).get(), in[1].get());
    EXPECT_EQ(user->getReference(3).get(), in[2].get());
    EXPECT_FALSE(user->getReference(1));
    // The sensor has not been rebuilt as an alarm, the other change a takeover would make.
    EXPECT_NE(user->getReference(LEDSetup::SensorReference)->typeId(), TID_ALARM);
    EXPECT_FALSE(leds().isAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[1])));
}

} // namespace

namespace {

TEST_F(LedTriggerUndoTest, UntickingAChannelThatIsNoInputLeavesNoAlarmLedBehind)
{
    const auto in = inputs(2);
    for (const int id : {LEDSetup::AlarmLedLeft, LEDSetup::AlarmLedRight}) {
        SCOPED_TRACE(id);
        // There is no alarm LED yet. If unticking builds one on its way, neither it nor its sensor
        // may be left when the call returns.
        leds().setAlarmLedInput(id, channel(in[0]), false);
        EXPECT_FALSE(seen(id, in).exists);
        EXPECT_FALSE(channelItem(LEDSetup::alarmLedName(id).toUtf8().c_str()));
        EXPECT_EQ(alarmSensorsNamed(LEDSetup::alarmLedName(id).toUtf8().c_str()), 0u);
        EXPECT_FALSE(leds().alarmLed(id));
    }
    // With an input in place, unticking another channel keeps the alarm LED as it is.
    leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0]), true);
    leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[1]), false);
    // The existing input and its single condition stay, because the unticked channel had no record
    // to remove.
    EXPECT_EQ(seen(LEDSetup::AlarmLedLeft, in).ticked, (std::vector<bool>{true, false}));
    EXPECT_EQ(seen(LEDSetup::AlarmLedLeft, in).conditions, 1u);
}

} // namespace

namespace {

TEST_F(LedSetupTest, AShiftLightAlarmIsCutBackToOneConditionAndAClashingUserChannelGivesWay)
{
    const auto in = inputs(2);
    edit([&] { leds().setShiftLightThresholds(5000.0, 250.0, in[0]); });
    const auto& set = leds().ledSet();
    // The second shift light gets surplus conditions and the fourth is removed, so one call has to
    // deal with both cases.
    const std::uint8_t extra = set.shift_lights[1];
    const std::uint8_t removed = set.shift_lights[3];
    const DisplayLED& removedLed = set.items[removed];
    // Two more conditions on one shift light; another shift light gone and a user channel
    // of its name made, which the gauge does not name.
    edit([&] {
        // Two added conditions make three in all, while a shift light is meant to have one.
        const kelm::RCPtr<SetupGroup> group = leds().ledAlarmSensor(extra)->childGroup(TID_GROUP, true);
        group->insertAt(-1);
        group->insertAt(-1);
        EXPECT_FALSE(leds().setShiftLightAlarm(removedLed, 0.0, nullptr));
        // The gauge's record is removed as well. If it still named the channel, the user's would
        // count as the shift light's own and be refused for its sensor.
        gauge().removeReference(removedLed.channel_slot);
    });
    const kelm::RCPtr<SetupItem> user = output(removedLed.output_name.c_str());
    const kelm::RCPtr<SetupItem> userSensor = user->getReference(LEDSetup::SensorReference);

    // Start, step and source all differ from the first call, so values left over from it would be
    // noticed.
    edit([&] { leds().setShiftLightThresholds(6000.0, 100.0, in[1]); });
    for (std::size_t k = 0; k < set.shift_lights.size(); ++k) {
        const std::uint8_t position = set.shift_lights[k];
        SCOPED_TRACE(position);
        const kelm::RCPtr<SetupItem> led = leds().ledChannelItem(position);
        ASSERT_TRUE(led);
        EXPECT_EQ(nameOf(led), set.items[position].output_name);
        // The thresholds run from 6000 in steps of 100, so the second is 6100 and the eighth 6700.
        // One condition each shows that the surplus ones are gone.
        EXPECT_THAT(conditions(led), ElementsAre(Condition{0, 2, 6000.0 + 100.0 * static_cast<double>(k)}));
        EXPECT_EQ(leds().ledSource(position).get(), in[1].get());
    }
    // The removed shift light has a new channel of its own, while the user's was renamed with ".1"
    // and keeps its sensor.
    EXPECT_NE(leds().ledChannelItem(removed).get(), user.get());
    EXPECT_EQ(nameOf(user), removedLed.output_name + ".1");
    EXPECT_EQ(user->getReference(LEDSetup::SensorReference).get(), userSensor.get());
    EXPECT_FALSE(user->getReference(1));
}

} // namespace
