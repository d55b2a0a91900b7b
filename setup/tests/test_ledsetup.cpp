// The LED setup over a new setup of a display with alarm LEDs and eight shift lights: alarm
// LED inputs and their undo steps, the repair of stored alarm LED channels, the names the
// alarm LED channels claim, the shift-light channels and the LED setup type.
#include "setup_ledsetup.h"

#include "test_channelcompanion_fixture.h"
#include "test_setupchannel_fixture.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"
#include "testsupport_logging.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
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
    // The member m_channels is built before this body runs, so the channel model is already
    // installed when the LED setup companion is added.
    ScopedLedCompanions() { installLedSetupCompanion(); }

private:
    ScopedChannelCompanion m_channels;
};

// Base fixture: it opens a new setup for one display type and gives the tests short ways to read
// back what an LED operation stored. Results are read from the stored items, not only through
// LEDSetup's own queries, so a wrong record shows even when a query looks right.
class LedSetupTest : public SetupChannelTest
{
protected:
    // The setup is opened in the body, not in an initialiser, because m_companions must exist
    // first. Derived fixtures pass another display type to run the same helpers over a different
    // gauge set.
    explicit LedSetupTest(std::uint16_t displayType = AlarmLedDisplay) { useSetup(newSetupModel(displayType)); }

    // The cast to a reference throws std::bad_cast if the model's LED setup is of another type, so
    // a missing companion fails the test at once instead of giving a null pointer.
    LEDSetup& leds() { return dynamic_cast<LEDSetup&>(model().ledSetup()); }
    // Dereferences the gauge pointer without a check, so call it only while the setup still has
    // its LED gauge.
    SetupItemImpl& gauge() { return *leds().ledGauge(); }

    kelm::RCPtr<SetupItem> channelItem(const char* name) { return model().findChannelItemByName(name); }

    // LEDSetup takes channels as guarded pointers, while the tests hold setup items; this goes
    // from the item through the model to its channel.
    kelm::GuardedPtr<Channel> channel(const kelm::RCPtr<SetupItem>& item)
    {
        return kelm::GuardedPtr<Channel>(model().channelOf(item).get());
    }

    // Output channels In1, In2 ... made in one step.
    std::vector<kelm::RCPtr<SetupItem>> inputs(int count)
    {
        // Names count from 1 and the vector from 0, so in[0] is "In1" and in[64] is "In65".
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
        // The range check leaves out the sensor's record, which lies in the same list under
        // SensorReference. Duplicates are kept, so the size counts records and not distinct ids.
        std::vector<std::uint16_t> ids;
        for (std::int32_t i = 0; i < channel->childCount(TID_REFERENCE); ++i) {
            // A record without a stored id reads as 0 and is dropped by the range check below.
            const std::uint16_t id = channel->childAt(TID_REFERENCE, i)->storedValueTP<std::uint16_t>(VID_RID).value_or(0);
            if (id >= 1 && id <= 64)
                ids.push_back(id);
        }
        return ids;
    }

    // The stored values of one condition group of an alarm sensor. The defaulted comparison is
    // exact, also for the double, which suits thresholds that are written and read back without
    // rounding.
    struct Condition
    {
        int logic;
        int comparator;
        double value;
        bool operator==(const Condition&) const = default;
    };

    // Follows the channel's sensor reference and reads its group children in order. A channel
    // without a sensor gives an empty list, so a test that expects conditions fails on the count
    // and not on a null pointer.
    static std::vector<Condition> conditions(const kelm::RCPtr<SetupItem>& channel)
    {
        std::vector<Condition> found;
        const kelm::RCPtr<SetupItem> sensor = channel->getReference(LEDSetup::SensorReference);
        for (std::int32_t i = 0; sensor && i < sensor->childCount(TID_GROUP); ++i) {
            const kelm::RCPtr<SetupItem> group = sensor->childAt(TID_GROUP, i);
            // The fallbacks 99 and -1.0 differ from the values the tests expect, so a group that
            // lacks a value cannot pass as one that stores 0.
            found.push_back({group->storedValueTP<std::uint8_t>(VID_LOGIC).value_or(99),
                             group->storedValueTP<std::uint8_t>(VID_COMPARATOR).value_or(99),
                             group->storedValueTP<double>(VID_DOUBLE).value_or(-1.0)});
        }
        return found;
    }

    // Looks among the setup's alarm items rather than the channels, so it also finds a sensor left
    // behind after its channel was removed.
    std::size_t alarmSensorsNamed(const char* name)
    {
        std::size_t count = 0;
        for (std::int32_t i = 0; i < setupItem().childCount(TID_ALARM); ++i)
            count += setupItem().childAt(TID_ALARM, i)->getString(VID_NAME) == kelm::String::fromUtf8(name) ? 1 : 0;
        return count;
    }

    // Built before the constructor body, so the companions are installed by the time useSetup
    // opens the model.
    ScopedLedCompanions m_companions;
};

// Counts matching lines, not matches: a line that holds the text twice counts once.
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
    EXPECT_EQ(leds().ledSet().gauge_name, "MONOCHROMELED");
    EXPECT_FALSE(channelItem("Alarm LED Left"));
    EXPECT_FALSE(channelItem("Alarm LED Right"));
    EXPECT_FALSE(leds().alarmLed(LEDSetup::AlarmLedLeft));
    EXPECT_FALSE(gauge().getReference(LEDSetup::LeftAlarmReference));
}

// The tick has to create the channel, its alarm sensor, its first input and the gauge's reference
// together. One undo must take the channel and the reference back.
TEST_F(LedSetupTest, TickingAnInputBuildsTheAlarmLedOnceAsOneStep)
{
    const auto in = inputs(1);
    // Drops the step that made the input, which leaves the tick as the one step to undo.
    m_history.clearUndo();

    leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0]), true);
    const kelm::RCPtr<SetupItem> alarm = channelItem("Alarm LED Left");
    ASSERT_TRUE(alarm);
    EXPECT_EQ(gauge().getReference(LEDSetup::LeftAlarmReference).get(), alarm.get());
    EXPECT_EQ(alarm->getReference(1).get(), in[0].get());
    EXPECT_EQ(alarm->getReference(LEDSetup::SensorReference)->typeId(), TID_ALARM);
    EXPECT_EQ(alarm->storedValueTP<std::uint8_t>(VID_PREDEFINED), 1);
    // A lone condition carries logic 0. With several conditions the last one carries 0 and those
    // before it 2, as the renumbering test shows for three.
    EXPECT_THAT(conditions(alarm), ElementsAre(Condition{0, 2, 0.0}));
    EXPECT_TRUE(leds().isAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0])));
    EXPECT_FALSE(leds().isAlarmLedInput(LEDSetup::AlarmLedRight, channel(in[0])));
    EXPECT_EQ(history().back(), "Edit LED Triggers");

    // The step undoes as a whole.
    m_history.undo();
    // Both checks follow a single undo: if the gauge's reference had been written in a step of its
    // own, one of the two would still be there.
    EXPECT_FALSE(channelItem("Alarm LED Left"));
    EXPECT_FALSE(gauge().getReference(LEDSetup::LeftAlarmReference));
    m_history.redo();
    // Found again by name, so the test does not depend on redo bringing back the same object that
    // alarm points to.
    ASSERT_TRUE(channelItem("Alarm LED Left"));

    // Ticking it again changes nothing.
    leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0]), true);
    // The repeated tick must neither take id 2 for the same channel nor add a second condition.
    EXPECT_THAT(inputIds(channelItem("Alarm LED Left")), ElementsAre(1));
    EXPECT_EQ(conditions(channelItem("Alarm LED Left")).size(), 1u);
    EXPECT_TRUE(leds().isAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0])));
}

TEST_F(LedSetupTest, ASixtyFifthInputIsRefusedAndChangesNothing)
{
    // One more than the 64 input ids: the loop fills ids 1 to 64 with In1 to In64 and leaves In65
    // over.
    const auto in = inputs(65);
    for (int i = 0; i < 64; ++i)
        leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[i]), true);
    const kelm::RCPtr<SetupItem> alarm = channelItem("Alarm LED Left");
    ASSERT_TRUE(alarm);
    ASSERT_EQ(inputIds(alarm).size(), 64u);

    // The message names the LED's channel, not the input that was refused.
    EXPECT_EQ(thrownMessage([&] { leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[64]), true); }),
              kelm::String(L"No free alarm condition slots for Alarm LED Left"));
    // The slot allocator is called directly as well, to pin the exception's type; the check above
    // sees only its text.
    EXPECT_THROW(alarm_inputs::allocateAlarmSlot(*leds().alarmLed(LEDSetup::AlarmLedLeft)), NoFreeAlarmSlotsException);
    // Inputs and conditions are counted separately, because a refusal halfway through could leave
    // one list longer than the other.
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
    // Taken after the first tick, so unticking must give steps + 1 and ticking again steps + 2:
    // one history entry for each call, however many items it touches.
    const std::size_t steps = history().size();

    leds().setAlarmLedInput(LEDSetup::AlarmLedRight, channel(in[0]), false);
    EXPECT_FALSE(channelItem("Alarm LED Right"));
    // The sensor is an item of its own under the setup, so removing the channel alone would leave
    // it behind.
    EXPECT_EQ(alarmSensorsNamed("Alarm LED Right"), 0u);
    EXPECT_FALSE(leds().alarmLed(LEDSetup::AlarmLedRight));
    EXPECT_FALSE(gauge().getReference(LEDSetup::RightAlarmReference));
    EXPECT_EQ(history().size(), steps + 1);
    EXPECT_EQ(history().back(), "Edit LED Triggers");

    leds().setAlarmLedInput(LEDSetup::AlarmLedRight, channel(in[0]), true);
    const kelm::RCPtr<SetupItem> alarm = channelItem("Alarm LED Right");
    ASSERT_TRUE(alarm);
    EXPECT_EQ(gauge().getReference(LEDSetup::RightAlarmReference).get(), alarm.get());
    EXPECT_EQ(history().size(), steps + 2);
    EXPECT_EQ(history().back(), "Edit LED Triggers");
}

// An empty guarded pointer stands for a channel that is gone, and the indexes 2 and -1 lie on
// either side of the valid ones. The calls must return quietly, and the query must answer false
// rather than throw.
TEST_F(LedSetupTest, DeadOrInvalidArgumentsChangeNothing)
{
    const auto in = inputs(1);
    m_history.clearUndo();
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
        // Made before the edit below, so the inputs exist as a finished step when the alarm refers
        // to them.
        const auto in = inputs(4);
        return edit([&] {
            kelm::RCPtr<SetupItem> alarm(model().addChannel(8, kelm::String(L"Alarm LED Left")).get());
            gauge().setReference(LEDSetup::LeftAlarmReference, VID_NAME, *alarm);
            // Reference ids start at 1, so id k gets in[k - 1]: id 2 is In2, the one deleted
            // below.
            for (std::uint16_t k = 1; k <= 4; ++k)
                alarm->setReference(k, VID_NAME, *in[k - 1]);
            // Runs before the deletion, so the sensor is given four conditions although only three
            // inputs remain afterwards.
            alarm_inputs::normaliseAlarmConditions(alarm->getReference(LEDSetup::SensorReference), 4);
            in[1]->removeFromParent();
            return alarm;
        });
    }

    // Shared with the logger made from it, so the recorded lines can still be read after the
    // scoped logger has gone.
    std::shared_ptr<testsupport::RecordedLog> m_log = std::make_shared<testsupport::RecordedLog>();
    int m_heard = 0;
};

// Building a second LEDSetup over the same model plays the part of opening a stored setup. Ids 1,
// 3, 4 become 1, 2, 3 in the same order, and the four conditions are cut to three to match.
TEST_F(LedSetupValidationTest, OpeningRenumbersGappedInputsWithOneWarning)
{
    const kelm::RCPtr<SetupItem> alarm = gappedAlarm();
    {
        // The logger covers only the reopening, so lines from building the fixture cannot add to
        // the count.
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(m_log));
        const LEDSetup reopened(model());
    }
    EXPECT_THAT(inputIds(alarm), ElementsAre(1, 2, 3));
    EXPECT_THAT(conditions(alarm), ElementsAre(Condition{2, 2, 0.0}, Condition{2, 2, 0.0}, Condition{0, 2, 0.0}));
    // One line for the channel, not one for each input that moved.
    EXPECT_EQ(linesContaining(*m_log, "LEDSetup: Fixed-up invalid alarm definition on channel 'Alarm LED Left'"), 1u);
}

// A gap that comes from deleting a channel during normal work is expected, so it is closed without
// the warning that a damaged stored setup gets.
TEST_F(LedSetupValidationTest, TheSameRenumberingAtTheEndOfAnUpdateLogsNothing)
{
    const auto in = inputs(4);
    for (const auto& input : in)
        leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(input), true);
    const kelm::RCPtr<SetupItem> alarm = channelItem("Alarm LED Left");
    ASSERT_THAT(inputIds(alarm), ElementsAre(1, 2, 3, 4));
    // Connected after the ticks, so m_heard counts only what the deletion causes.
    leds().changed().connect([this] { ++m_heard; });

    {
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(m_log));
        // Nothing calls LEDSetup here: the repair has to come from the end of the edit itself.
        edit([&] { in[1]->removeFromParent(); });
    }
    EXPECT_THAT(inputIds(alarm), ElementsAre(1, 2, 3));
    // In3 moved from id 3 to id 2, so the inputs kept their order and were not just relabelled
    // around the gap.
    EXPECT_EQ(alarm->getReference(2).get(), in[2].get());
    EXPECT_EQ(conditions(alarm).size(), 3u);
    EXPECT_EQ(linesContaining(*m_log, "LEDSetup"), 0u);
    // A lower bound, because the test asks only that listeners hear of the change, not how often.
    EXPECT_GE(m_heard, 1);
}

TEST_F(LedSetupValidationTest, ASensorOfAnotherTypeIsRebuiltAsAnAlarm)
{
    const kelm::RCPtr<SetupItem> alarm = output("Alarm LED Left");
    ASSERT_NE(alarm->getReference(LEDSetup::SensorReference)->typeId(), TID_ALARM);
    {
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(m_log));
        // The validation is called directly and inside an edit, since it replaces the sensor and
        // so changes the setup.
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
    const kelm::RCPtr<SetupItem> alarm = edit([&] {
        kelm::RCPtr<SetupItem> item(model().addChannel(8, kelm::String(L"Alarm LED Left")).get());
        gauge().setReference(LEDSetup::LeftAlarmReference, VID_NAME, *item);
        for (std::uint16_t k = 1; k <= 64; ++k)
            item->setReference(k, VID_NAME, *in[k - 1]);
        // Two more records that share id 63, as a damaged file may hold them.
        for (int extra = 64; extra < 66; ++extra) {
            // The last record, id 64, is renumbered to 63 first; otherwise the next line would
            // reuse it instead of adding one. After two rounds the ids are 1 to 62, three times
            // 63, and 64, which makes 66 records that all pass the range check in inputIds.
            item->childAt(TID_REFERENCE, item->childCount(TID_REFERENCE) - 1)->insertValueT(VID_RID, std::uint16_t{63});
            item->setReference(64, VID_NAME, *in[extra]);
        }
        return item;
    });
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
    // Read without the filter of inputIds, which would hide surplus records that had merely been
    // renumbered to 65 or 66.
    for (std::int32_t i = 0; i < alarm->childCount(TID_REFERENCE); ++i)
        records.push_back(alarm->childAt(TID_REFERENCE, i)->storedValueTP<std::uint16_t>(VID_RID).value_or(0));
    // Sorted because the place of the sensor's record among the inputs does not matter here.
    std::sort(records.begin(), records.end());
    // Appending it keeps the expected list sorted, as the sensor's id is above 64.
    expected.push_back(LEDSetup::SensorReference);
    EXPECT_EQ(records, expected);
    EXPECT_EQ(alarm->getReference(LEDSetup::SensorReference)->typeId(), TID_ALARM);
    EXPECT_EQ(conditions(alarm).size(), 64u);
    EXPECT_EQ(linesContaining(*m_log, "Fixed-up invalid alarm definition"), 1u);
}

TEST_F(LedSetupTest, WithoutAnLedGaugeEveryOperationDoesNothing)
{
    const auto in = inputs(1);
    edit([&] { gauge().removeFromParent(); });
    // A fresh object, so its gauge lookup happens after the gauge was removed.
    LEDSetup bare(model());
    m_history.clearUndo();
    ASSERT_FALSE(bare.ledGauge());

    bare.setAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0]), true);
    bare.ensureAlarmLed(LEDSetup::AlarmLedRight);
    // The shift-light calls are made inside an edit opened by the caller, while setAlarmLedInput
    // above opens its own step.
    edit([&] {
        EXPECT_FALSE(bare.setShiftLightAlarm(bare.ledSet().items[0], 1.0, in[0]));
        bare.setShiftLightThresholds(5000.0, 250.0, in[0]);
        bare.setShiftLightSource(in[0]);
    });
    EXPECT_FALSE(channelItem("Alarm LED Left"));
    EXPECT_FALSE(channelItem("Alarm LED Right"));
    EXPECT_FALSE(channelItem(bare.ledSet().items[0].output_name.c_str()));
    EXPECT_FALSE(bare.isAlarmLedInput(LEDSetup::AlarmLedLeft, channel(in[0])));
    EXPECT_FALSE(bare.ledChannelItem(0));
    // NaN means that no threshold is set. It is unequal even to itself, so it needs isnan and not
    // a comparison.
    EXPECT_TRUE(std::isnan(bare.shiftLightThreshold(0)));
    EXPECT_FALSE(bare.shiftLightSource());
}

// ---- Names ----

TEST_F(LedSetupTest, AUserChannelOfTheAlarmLedNameGivesWay)
{
    // The gauge keeps naming "Alarm LED Left" once the unused channel is gone; a setup whose
    // gauge names nothing there is what a user's channel of that name must not be taken for.
    edit([&] { gauge().removeReference(LEDSetup::LeftAlarmReference); });
    // Created while the gauge has no left alarm reference, so the name is the only link between
    // this channel and the LED.
    const kelm::RCPtr<SetupItem> user = output("Alarm LED Left");
    const kelm::RCPtr<SetupItem> referrer = output("Uses it");
    connect(referrer, 1, user);

    leds().ensureAlarmLed(LEDSetup::AlarmLedLeft);
    EXPECT_EQ(nameOf(user), "Alarm LED Left.1");
    // References point at the item and not at its name, so the renamed channel keeps its users.
    EXPECT_EQ(referrer->getReference(1).get(), user.get());
    const kelm::RCPtr<SetupItem> alarm = channelItem("Alarm LED Left");
    ASSERT_TRUE(alarm);
    EXPECT_NE(alarm.get(), user.get());
    EXPECT_EQ(gauge().getReference(LEDSetup::LeftAlarmReference).get(), alarm.get());
}

// The gauge may already refer to an ordinary channel. The alarm channel is put in between: the
// gauge then refers to "Alarm LED Left", whose input 1 is "Oil Warning", so the old trigger is
// kept.
TEST_F(LedSetupTest, AChannelTheGaugeDroveDirectlyBecomesTheFirstInput)
{
    const kelm::RCPtr<SetupItem> direct = edit([&] {
        kelm::RCPtr<SetupItem> item(model().addChannel(8, kelm::String(L"Oil Warning")).get());
        gauge().setReference(LEDSetup::LeftAlarmReference, VID_NAME, *item);
        return item;
    });

    leds().ensureAlarmLed(LEDSetup::AlarmLedLeft);
    const kelm::RCPtr<SetupItem> alarm = channelItem("Alarm LED Left");
    ASSERT_TRUE(alarm);
    EXPECT_EQ(gauge().getReference(LEDSetup::LeftAlarmReference).get(), alarm.get());
    EXPECT_EQ(alarm->getReference(1).get(), direct.get());
    EXPECT_THAT(conditions(alarm), ElementsAre(Condition{0, 2, 0.0}));
}

// ---- Shift lights ----

TEST_F(LedSetupTest, ThresholdsStepThroughTheShiftLightsInOrder)
{
    const auto in = inputs(1);
    // Light n, counted from 0, gets 5000 + n * 250, so the eighth ends at 6750. These sums are
    // exact in a double, which allows the plain equality checks below.
    edit([&] { leds().setShiftLightThresholds(5000.0, 250.0, in[0]); });

    const auto& shiftLights = leds().ledSet().shift_lights;
    ASSERT_EQ(shiftLights.size(), 8u);
    double expected = 5000.0;
    // The list holds positions into ledSet().items in the order the lights come on, so the
    // threshold follows this order and not the item index.
    for (const std::uint8_t position : shiftLights) {
        SCOPED_TRACE(position);
        EXPECT_EQ(leds().shiftLightThreshold(position), expected);
        const kelm::RCPtr<SetupItem> channel = leds().ledChannelItem(position);
        ASSERT_TRUE(channel);
        EXPECT_EQ(nameOf(channel), leds().ledSet().items[position].output_name);
        EXPECT_THAT(conditions(channel), ElementsAre(Condition{0, 2, expected}));
        EXPECT_EQ(leds().ledSource(position).get(), in[0].get());
        expected += 250.0;
    }
    EXPECT_EQ(leds().shiftLightSource().get(), in[0].get());
}

// A threshold of 0 with no source clears a light, and a later change of source must not bring it
// back. The other lights keep their threshold and only swap the input.
TEST_F(LedSetupTest, ANewSourceSkipsShiftLightsWithoutThresholdAndRemovalClearsBoth)
{
    const auto in = inputs(2);
    edit([&] { leds().setShiftLightThresholds(5000.0, 250.0, in[0]); });
    const DisplayLED& first = leds().ledSet().items[leds().ledSet().shift_lights[0]];

    EXPECT_FALSE(edit([&] { return leds().setShiftLightAlarm(first, 0.0, nullptr); }));
    EXPECT_FALSE(channelItem(first.output_name.c_str()));
    // Clearing must take the alarm sensor along with the channel.
    EXPECT_EQ(alarmSensorsNamed(first.output_name.c_str()), 0u);
    EXPECT_TRUE(std::isnan(leds().shiftLightThreshold(leds().ledSet().shift_lights[0])));

    edit([&] { leds().setShiftLightSource(in[1]); });
    EXPECT_FALSE(channelItem(first.output_name.c_str()));
    const std::uint8_t second = leds().ledSet().shift_lights[1];
    EXPECT_EQ(leds().ledSource(second).get(), in[1].get());
    // Still the second step, 5000 + 250: the remaining lights are not shifted down to fill the
    // cleared place.
    EXPECT_EQ(leds().shiftLightThreshold(second), 5250.0);
    EXPECT_EQ(leds().shiftLightSource().get(), in[1].get());
}

TEST_F(LedSetupTest, AShiftLightChannelWithoutAnAlarmSensorIsRefused)
{
    const auto in = inputs(1);
    const DisplayLED& first = leds().ledSet().items[leds().ledSet().shift_lights[0]];
    // A channel of the LED's name that the gauge already names, with a scalar sensor.
    edit([&] {
        const kelm::RCPtr<SetupItem> wrong = output(first.output_name.c_str());
        gauge().setReference(first.channel_slot, VID_NAME, *wrong);
    });
    // The exception has to pass out through the edit to reach thrownMessage.
    EXPECT_EQ(thrownMessage([&] { edit([&] { leds().setShiftLightAlarm(first, 1.0, in[0]); }); }),
              kelm::String(L"Invalid auto shift light alarm"));
}

// Uses the display with two LED gauges, since switching the type needs both a plain and a
// rule-based one.
class LedSetupTypeTest : public LedSetupTest
{
protected:
    LedSetupTypeTest() : LedSetupTest(RuleLedDisplay) {}

    int enabled(std::uint16_t code)
    {
        const kelm::RCPtr<SetupItem> item = leds().ledGaugeOfType(code);
        // -2 marks a missing gauge item, so it cannot be taken for one that is disabled.
        return item ? item->storedValueTP<std::uint8_t>(VID_ENABLED).value_or(-1) : -2;
    }
};

TEST_F(LedSetupTypeTest, SwitchingEnablesOneLedGaugeCodeAndDisablesTheOther)
{
    const std::uint16_t plain = leds().ledSet().gauge_type;
    const std::uint16_t rules = leds().ledSet().rule_gauge_type;
    // 0 stands for no gauge code, so both must differ from it before the cases mean anything.
    ASSERT_NE(plain, 0);
    ASSERT_NE(rules, 0);
    EXPECT_FALSE(leds().ledGaugeOfType(0));

    struct Case
    {
        std::uint16_t code;
        bool accepted;
        int plainEnabled;
        int rulesEnabled;
    };
    // The rows run in order on one setup. The two refused codes expect 0 and 1 because the second
    // row left the rule gauge enabled, and a refusal must keep that state.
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
    EXPECT_EQ(history().back(), "Change LED Setup Type");
}

} // namespace
