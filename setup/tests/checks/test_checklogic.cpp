// The logic check: the sensor, the trigger timing, rows whose input is no longer the numeric
// output of their channel, limits converted when the input's units changed, and conditions
// that rounding or the input's range make never or always true.
#include "checks/setup_checklogic.h"
#include "checks/test_checksfixture.h"

#include "sensors/setup_functiontable.h"

#include "storage_ids.h"
#include "testsupport_kelm.h"

#include "data/kelm_variant.h"
#include "units/kelm_units.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Answers that the channel named "Paged" triggers the alarm page.
class PagedTriggers final : public SetupAlarmTriggerModel
{
public:
    bool isTrigger(const SetupItem& channel) const override
    {
        std::string name;
        const_cast<SetupItem&>(channel).getUtf8(VID_NAME, name);
        return name == "Paged";
    }
};

} // namespace

// Each test builds its logic channels inside quietly(), calls runLogicCheck() itself and then
// picks the resulting rows by the channel name in their text, so the names within a test must be
// distinct.
class LogicCheckTest : public ChecksTest
{
protected:
    // Without a data type VID_CAN_DBC_DATA_TYPE is not written at all, which leaves the source on
    // its default type. The source is filled completely inside one edit.
    kelm::RCPtr<SetupItem> rawSignal(const std::string& name, std::optional<std::uint8_t> dataType = std::nullopt)
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> source(channels().appendChild(TID_SOURCE).get());
            source->setString(VID_NAME, kelm::String::fromUtf8(name));
            source->insertValueT(VID_CAN_OUTPUT, std::uint16_t{0x100});
            if (dataType)
                source->insertValueT(VID_CAN_DBC_DATA_TYPE, *dataType);
            return source;
        });
    }

    // A logic channel with one row per comparator, each reading its input through reference
    // row + 1.
    kelm::RCPtr<SetupItem> logic(const std::string& name, const std::vector<std::uint8_t>& comparators,
                                 const std::vector<double>& limits, const std::vector<kelm::RCPtr<SetupItem>>& inputs)
    {
        // The channel gets its sensor from the fixture first; the rows are children of that
        // sensor, while the references to the inputs are set on the channel item itself.
        const kelm::RCPtr<SetupItem> item = channel(name, TID_ALARM);
        const kelm::RCPtr<SetupItem> rows = sensorOf(item);
        edit([&] {
            // Any rows the sensor already has must go first, or childAt() below would return one
            // of those for index r instead of the row just appended.
            rows->childGroup(TID_GROUP, true)->removeAll();
            // There must be a limit for every comparator, as limits[r] is read without a check of
            // the size.
            for (std::size_t r = 0; r < comparators.size(); ++r) {
                appendLogicCondition(*rows);
                const kelm::RCPtr<SetupItem> row = rows->childAt(TID_GROUP, static_cast<std::int32_t>(r));
                row->insertValueT(VID_COMPARATOR, comparators[r]);
                row->insertValueT(VID_DOUBLE, limits[r]);
                // The inputs may be fewer than the rows or hold null; such a row gets no
                // reference. With comparators {3, 6} and inputs {plain}, row 0 reads plain through
                // reference 1 and reference 2 is not set.
                if (r < inputs.size() && inputs[r])
                    item->setReference(static_cast<std::uint16_t>(r + 1), VID_NAME, *inputs[r]);
            }
        });
        return item;
    }

    kelm::RCPtr<SetupItem> firstRow(const kelm::RCPtr<SetupItem>& logicChannel)
    {
        return sensorOf(logicChannel)->childAt(TID_GROUP, 0);
    }

    // Both times are stored on the first condition row and not on the channel, so logic() must
    // have made at least one row before this is called. The delay is a 16-bit value and the
    // retrigger time a 32-bit one, both in milliseconds.
    void timing(const kelm::RCPtr<SetupItem>& logicChannel, std::uint16_t delayMs, std::uint32_t retriggerMs)
    {
        put(firstRow(logicChannel), VID_TIME_DELAY_MS, delayMs);
        put(firstRow(logicChannel), VID_LONG, retriggerMs);
    }

    // A channel over the source whose function table maps 0 … 255 onto 0 … 100.
    kelm::RCPtr<SetupItem> percent(const std::string& name, const kelm::RCPtr<SetupItem>& source)
    {
        const kelm::RCPtr<SetupItem> item = channel(name, TID_FUNCTION);
        wire(item, 1, source);
        FunctionTable table;
        using kelm::NumberValue;
        table.entries = {{NumberValue::fromInt64(0, NumberValue::Int32), NumberValue::fromDouble(0.0)},
                         {NumberValue::fromInt64(255, NumberValue::Int32), NumberValue::fromDouble(100.0)}};
        // The entries were assigned directly, so the table is rebuilt from them before it is saved
        // to the sensor.
        table.rebuild();
        edit([&] { table.saveToSetup(*sensorOf(item)); });
        return item;
    }
};

// The finding depends on how the retrigger time compares with the delay: less means the channel
// never triggers, equal means that warnings may be lost, and a retrigger time of zero is no
// finding.
TEST_F(LogicCheckTest, TriggerTimingThatPreventsAWarning)
{
    // Set before open(), so that the factory is already in place when the new setup is made.
    setupCompanionFactories().alarmTriggers = [](::Setup&) { return std::make_unique<PagedTriggers>(); };
    open(newSetupModel(DisplayType));
    const auto built = quietly([&] {
        struct
        {
            kelm::RCPtr<SetupItem> late, equal, paged, noRetrigger, noSensor;
        } made;
        made.late = logic("Late", {1}, {0.0}, {});
        timing(made.late, 2000, 1500);
        made.equal = logic("Equal", {1}, {0.0}, {});
        timing(made.equal, 1000, 1000);
        made.paged = logic("Paged", {1}, {0.0}, {});
        timing(made.paged, 1000, 1000);
        made.noRetrigger = logic("Never retriggered", {1}, {0.0}, {});
        // Zero is less than the delay of 5000 ms, yet it must not be reported like 'Late': it
        // means that there is no retriggering.
        timing(made.noRetrigger, 5000, 0);
        made.noSensor = channel("No sensor", TID_ALARM);
        // Takes away only the sensor; the channel stays in the setup, and the error has to point
        // at it.
        edit([&] { sensorOf(made.noSensor)->removeFromParent(); });
        return made;
    });
    checks().runLogicCheck();
    // The times are stored in milliseconds and shown in seconds: 1500 becomes 1.5 [s] and 2000
    // becomes 2 [s].
    EXPECT_THAT(containing("'Late'"),
                ElementsAre("Logic Channel 'Late' will never trigger: 'Retrigger After' time (1.5 [s]) is less than the "
                            "'Delay Before Trigger' time (2 [s])."));
    EXPECT_THAT(containing("'Equal'"),
                ElementsAre("Logic Channel 'Equal' may not display warning messages correctly: 'Retrigger After' time "
                            "(1 [s]) is equal to the 'Delay Before Trigger' time (1 [s])."));
    // The timing is the same as that of 'Equal'. The text differs only because PagedTriggers
    // answers true for this name.
    EXPECT_THAT(containing("'Paged'"),
                ElementsAre("Logic Channel 'Paged' will trigger the alarm page but it will not trigger warning messages: "
                            "'Retrigger After' time (1 [s]) is equal to the 'Delay Before Trigger' time (1 [s])."));
    EXPECT_THAT(containing("Never retriggered"), IsEmpty());
    EXPECT_THAT(containing("'No sensor'"), ElementsAre("Logic Channel 'No sensor' invalid sensor configuration."));
    EXPECT_EQ(row("Logic Channel 'No sensor' invalid sensor configuration.")->severity, SetupCheckSeverity::Error);
    EXPECT_EQ(row("Logic Channel 'No sensor' invalid sensor configuration.")->location.item, built.noSensor);
}

// Same name and timing as the 'Paged' channel of the test before, but no alarmTriggers factory is
// set here, so the ordinary text for equal times is expected.
TEST_F(LogicCheckTest, WithoutTheAlarmCompanionNoChannelTriggersTheAlarmPage)
{
    const kelm::RCPtr<SetupItem> paged = quietly([&] {
        const kelm::RCPtr<SetupItem> item = logic("Paged", {1}, {0.0}, {});
        timing(item, 1000, 1000);
        return item;
    });
    checks().runLogicCheck();
    EXPECT_THAT(containing("'Paged'"),
                ElementsAre("Logic Channel 'Paged' may not display warning messages correctly: 'Retrigger After' time "
                            "(1 [s]) is equal to the 'Delay Before Trigger' time (1 [s])."));
}

// A limit is a double while the input carries Float32 values. The nearest Float32 to 0.1 is about
// 0.1000000015, so the input can never equal the limit and always differs from it.
TEST_F(LogicCheckTest, ConditionsThatRoundingMakesNeverOrAlwaysTrue)
{
    struct Built
    {
        kelm::RCPtr<SetupItem> source, input;
    };
    const Built built = quietly([&] {
        Built made;
        // Float32 values at the source; the channel passes them on unscaled.
        const kelm::RCPtr<SetupItem> source = made.source = rawSignal("Float source", std::uint8_t{2});
        made.input = channel("Float input");
        wire(made.input, 1, source);
        // Comparator 3 tests for equal and 4 for not equal, so the same rounding error gives
        // opposite findings: never for the first, always for the second.
        logic("Equals tenth", {3}, {0.1}, {made.input});
        logic("Differs tenth", {4}, {0.1}, {made.input});
        logic("Equals half", {3}, {0.5}, {made.input});
        const kelm::GuardedPtr<SetupChannel> channel = setup().channelOf(source);
        // Gives the source a known value of its own, so that the end of the test can tell whether
        // the check left it alone. 3.25 has an exact float form, so the comparison there is not
        // blurred by rounding.
        channel->setSimulatedInputValue(kelm::Variant(3.25f));
        return made;
    });
    const kelm::GuardedPtr<SetupChannel> input = setup().channelOf(built.input);
    ASSERT_TRUE(input);
    // Read before the check runs, to be compared with the value after it.
    const kelm::Variant before = input->currentValue();
    checks().runLogicCheck();
    EXPECT_THAT(containing("tenth"),
                ElementsAre("Logic Channel 'Equals tenth' condition will never fire due to floating point rounding errors "
                            "(0.1000000015 vs 0.1) on row 1",
                            "Logic Channel 'Differs tenth' condition will always fire due to floating point rounding errors "
                            "(0.1000000015 vs 0.1) on row 1"));
    // 0.5 is held exactly.
    EXPECT_THAT(containing("half"), IsEmpty());
    // The input shows what it showed before.
    EXPECT_EQ(input->currentValue(), before);
    // The simulated value belongs to the source, not to the input channel, so it is looked at
    // separately.
    EXPECT_EQ(setup().channelOf(built.source)->simulatedInputValue(), kelm::Variant(3.25f));
}

// A condition is judged at both ends of the input's range: if it holds at neither it cannot fire,
// if it holds at both it is always active, and if it holds at just one there is nothing to report.
TEST_F(LogicCheckTest, LimitsOutsideOrCoveringTheInputsRange)
{
    // Held in a named object until the end of the test, so that it covers the building of the
    // channels as well as the check. Raw values 0 … 255 become 0 … 100 through the table of
    // percent().
    const checkstest::EightBitSignals signals;
    quietly([&] {
        const kelm::RCPtr<SetupItem> level = percent("Level", rawSignal("Level source"));
        // comparator, limit: the range is 0 … 100.
        logic("Below zero", {1}, {0.0}, {level});
        // Comparator 5 is less than or equal: 0 <= 100 and 100 <= 100 both hold, hence always
        // active. For comparator 1, less than, neither 0 < 0 nor 100 < 0 holds in the row above.
        logic("At most 100", {5}, {100.0}, {level});
        // 0 > 50 fails and 100 > 50 holds, so this condition depends on the input and stays
        // unreported.
        logic("Above 50", {2}, {50.0}, {level});
        logic("Over 100", {6}, {101.0}, {level});
        logic("Unknown comparator", {7}, {50.0}, {level});
        return 0;
    });
    checks().runLogicCheck();
    EXPECT_THAT(containing("'Below zero'"),
                ElementsAre("Logic Channel 'Below zero' condition with limit 0 will not fire for any possible input value "
                            "(0 ... 100) on row 1"));
    EXPECT_THAT(containing("'At most 100'"),
                ElementsAre("Logic Channel 'At most 100' condition with limit 100 will always be active on row 1"));
    EXPECT_THAT(containing("'Above 50'"), IsEmpty());
    EXPECT_THAT(containing("'Over 100'"),
                ElementsAre("Logic Channel 'Over 100' condition with limit 101 will not fire for any possible input value "
                            "(0 ... 100) on row 1"));
    // No comparison holds at either end.
    EXPECT_THAT(containing("'Unknown comparator'"),
                ElementsAre("Logic Channel 'Unknown comparator' condition with limit 50 will not fire for any possible "
                            "input value (0 ... 100) on row 1"));
}

// Covers three repairs the check makes to a row: its input follows the channel's numeric output,
// its limit is converted to the input's present units, and missing units are filled in.
TEST_F(LogicCheckTest, RowsFollowTheNumericOutputAndItsUnits)
{
    struct Built
    {
        kelm::RCPtr<SetupItem> output, numeric, moved, converted, unitless;
    };
    const kelm::units::UnitID celsius(kelm::String(L"temperature:C"));
    const kelm::units::UnitID fahrenheit(kelm::String(L"temperature:F"));
    const Built built = quietly([&] {
        Built made;
        made.output = channel("Oil");
        // Display units of their own: the channel's numeric output is then the member that
        // shows them, no longer the channel's own item.
        edit([&] { setup().channelOf(made.output)->unifiedChannel()->setUnitsIfAllowed(fahrenheit); });
        // Looked up only after the units were set, because that change decides which member is the
        // numeric output.
        const kelm::GuardedPtr<Channel> numeric =
            setup().channelOf(made.output)->unifiedChannel()->asKind(ChannelFilterFlag::NumericOutput);
        made.numeric = numeric->resolved()->item();
        // A row set to the channel's own item.
        made.moved = logic("Moved", {2}, {10.0}, {made.output});
        // A row whose limit was entered in degrees Celsius.
        made.converted = logic("Hot", {2}, {100.0}, {made.numeric});
        // Only the units of the row change here, its limit stays 100. The check then finds a limit
        // in Celsius against an input in Fahrenheit.
        edit([&] { firstRow(made.converted)->setString(VID_UNITS, celsius.toString()); });
        // A row without units at all.
        made.unitless = logic("Unitless", {2}, {10.0}, {made.numeric});
        return made;
    });
    // If both were the same item, the 'Moved' row would already be right and there would be
    // nothing to repair.
    ASSERT_NE(built.numeric, built.output);
    ASSERT_EQ(setup().channelOf(built.numeric)->effectiveUnits(), fahrenheit);
    checks().runLogicCheck();

    // Reference 1 belongs to row 0, whose number in the messages is 1.
    EXPECT_EQ(built.moved->getReference(1), built.numeric);
    const std::vector<std::string> moved = containing("implicitly changed");
    // The other two channels were wired to the numeric item from the start, so just one such
    // message may appear. The size is asserted before the first element is used.
    ASSERT_EQ(moved.size(), 1u) << ::testing::PrintToString(moved);
    EXPECT_EQ(moved[0], "Logic Channel 'Moved' input implicitly changed on row 1 (" +
                            setup().channelOf(built.output)->name().toUtf8() + " => " +
                            setup().channelOf(built.numeric)->name().toUtf8() + ")");
    // A sticky row stays although the repair has removed its cause.
    EXPECT_EQ(row(moved[0])->sticky, 1);

    double limit = 0;
    firstRow(built.converted)->getValueTP(VID_DOUBLE, limit);
    // 100 °C is 100 × 9 / 5 + 32 = 212 °F.
    EXPECT_DOUBLE_EQ(limit, 212.0);
    // The units have to change along with the limit. If the row still said Celsius, a second pass
    // would convert 212 once more, to 413.6.
    EXPECT_EQ(setup().readUnits(firstRow(built.converted), VID_UNITS), fahrenheit);
    EXPECT_THAT(containing("'Hot'"),
                ElementsAre("Updated Logic Channel 'Hot' limit (100 => 212) due to change of input units on row 1"));

    // Units taken over, nothing converted or said.
    EXPECT_EQ(setup().readUnits(firstRow(built.unitless), VID_UNITS), fahrenheit);
    // The variable still holds 212 from the row above, so a result of 10 shows that this row was
    // really read.
    firstRow(built.unitless)->getValueTP(VID_DOUBLE, limit);
    EXPECT_DOUBLE_EQ(limit, 10.0);
    EXPECT_THAT(containing("'Unitless'"), IsEmpty());

    // A second pass repairs nothing more.
    const std::int64_t revision = setup().revision();
    checks().runLogicCheck();
    // An unchanged revision shows that the second pass wrote nothing to the setup.
    EXPECT_EQ(setup().revision(), revision);
}

TEST_F(LogicCheckTest, TheLogicChannelReaders)
{
    const kelm::RCPtr<SetupItem> plain = channel("Plain");
    EXPECT_EQ(testsupport::thrownMessage([&] { LogicChannelInfo(kelm::GuardedPtr<Channel>(setup().channelOf(plain).get())); }),
              L"LogicChannelInfo: Expected a logic channel");
    const kelm::RCPtr<SetupItem> item = quietly([&] {
        // Two rows but only one input, so that the second row can show what an unset reference
        // reads as.
        const kelm::RCPtr<SetupItem> made = logic("Readers", {3, 6}, {1.5, -2.0}, {plain});
        // 70000 does not fit into 16 bits, so this also shows that the retrigger time is read at
        // its full width.
        timing(made, 250, 70000);
        // The latch flag is stored on the channel item, unlike the two times, which are on its
        // first row.
        put(made, VID_LATCH, std::uint8_t{1});
        return made;
    });
    const kelm::GuardedPtr<SetupChannel> channel = setup().channelOf(item);
    const LogicChannelInfo info(kelm::GuardedPtr<Channel>(channel.get()));
    const AlarmConditionList rows(info);
    EXPECT_EQ(info.channelItem(), item);
    EXPECT_EQ(info.sensorItem(), sensorOf(item));
    EXPECT_TRUE(info.latch());
    EXPECT_EQ(info.preDelayMilliseconds(), 250);
    EXPECT_EQ(info.retriggerMilliseconds(), 70000u);
    ASSERT_EQ(rows.count(), 2);
    EXPECT_EQ(rows.comparator(1), 6);
    EXPECT_DOUBLE_EQ(rows.limit(0), 1.5);
    EXPECT_EQ(rows.input(0)->item(), plain);
    EXPECT_EQ(rows.input(1), nullptr);
    // Rows are counted from 0, so index 2 is one past the end; the answer is null and not an
    // exception.
    EXPECT_EQ(rows.conditionItem(2), nullptr);
    // An empty row reads its defaults.
    const kelm::RCPtr<SetupItem> bare = child(sensorOf(item), TID_GROUP);
    // Counted again after the row was added: the list was made before that row existed and must
    // still find it.
    const int last = rows.count() - 1;
    ASSERT_EQ(rows.conditionItem(last), bare);
    EXPECT_EQ(rows.comparator(last), 1);
    EXPECT_DOUBLE_EQ(rows.limit(last), 0.0);
    EXPECT_TRUE(rows.limitUnits(last).isEmpty());
}
