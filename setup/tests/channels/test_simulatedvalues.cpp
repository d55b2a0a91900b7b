// Simulated channel values: scaling both ways, bit masks, logic and notification channels,
// value ranges and counts, value texts, and the damaged setups (dead sources, circles of
// references, text that is no number) that must neither crash nor change a stored value.
#include "catalogue/setup_gpsfieldrange.h"
#include "channels/setup_channelscaling.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_simulatedvalueseams.h"
#include "channels/test_simulatedvaluesfixture.h"
#include "sensors/setup_functiontable.h"
#include "sensors/setup_sensorsettingstables.h"

#include "storage_bitstring.h"
#include "storage_ids.h"
#include "storage_items.h"

#include "data/kelm_variant.h"
#include "text/kelm_stringconvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using kelm::Variant;
using kelm::VariantKind;

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
// NaN is unequal to itself, so expectations about it have to go through std::isnan; EXPECT_EQ
// against NaN would fail even for a right result.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Kind and value together, so that a right number of the wrong kind fails.
void expectValue(const Variant& actual, VariantKind kind, double value, const std::string& context = {})
{
    // Both checks are EXPECT, not ASSERT, so one failing call reports a wrong kind and a wrong
    // value together, each with the context naming the table row.
    EXPECT_EQ(actual.kind(), kind) << context;
    if (std::isnan(value))
        EXPECT_TRUE(std::isnan(actual.toDouble())) << context;
    else
        EXPECT_EQ(actual.toDouble(), value) << context;
}

} // namespace

// Tests of channels in a setup. The helpers build the two shapes used most: an output reading an
// analogue input, and a lone input that already holds a value. Both bind through the fixture and
// hand out references or plain pointers, which the tests use without ever deleting them.
class SimValuesTest : public SimulatedValuesFixture
{
public:
    // A scalar output channel fed by an analogue input (number 5) holding the raw value.
    struct Chain
    {
        // The output under test. Its own simulated value stays Empty unless a test sets it, which
        // is how the tests see that a written value went on to the input.
        SetupChannel* channel;
        SetupChannel* input;
        // The output's sensor item as it was when the chain was built. A test that calls
        // setSensorType afterwards takes the item anew from the channel and does not use this one.
        kelm::RCPtr<SetupItem> sensor;
    };
    // Builds output and input and joins them as input 1. The input is named after the output
    // ("Oil" gives "Oil:In"), so several chains in one test need different names. The number picks
    // the kind of analogue input: 5 and 7 range over 0 to 65535, 1000 is an on/off input with the
    // range 0 to 1.
    Chain scalarOverInput(const char* name, std::uint16_t idNumber = 5)
    {
        SetupChannel& channel = bind(output(name));
        SetupChannel& input = bind(analogue((std::string(name) + ":In").c_str(), idNumber));
        // The change of source is made inside edit(), as are the other direct changes these tests
        // make to setup items and channel sources.
        edit([&] { channel.setSource(1, kelm::GuardedPtr<Channel>(&input)); });
        return {&channel, &input, channel.sensorItem()};
    }

    // The value is stored as a Double and bypasses setCurrentValue, so no conversion to the
    // input's storage kind takes place: 0 is read back as Variant(0.0). Inputs made here share the
    // number 5 and are told apart by name.
    SetupChannel& inputHolding(const char* name, double value)
    {
        SetupChannel& input = bind(analogue(name, 5));
        input.setSimulatedInputValue(Variant(value));
        return input;
    }
};

// ---- the scaling record ----

TEST(SimValuesScaling, WindowApplyAndInverseByField)
{
    // Each row changes a default record and gives a raw value with its expected result. Gains 1 to
    // 9 cut out eight bits starting at bit gain - 1: gain 5 turns 0x1234 into (0x1234 >> 4) & 0xFF
    // = 0x23. Gain 0 takes the low 16 bits, so 0x1FFFF becomes 65535 before the multiplier. Signed
    // windows are sign-extended: the low byte 0xF0 reads as -16.
    struct Case
    {
        const char* what;
        // Works on a fresh record for each row, so a field set in one row cannot leak into the
        // next.
        std::function<void(ChannelScaling&)> set;
        double raw;
        // Two rows are edge cases of order and conversion. The reciprocal of 0 is 0, and the
        // offset of 10 is not added to it. A raw value that fits no integer must still pass a
        // window in a defined way: NaN counts as 0, and 1e300 fills the byte, giving 3 * 255.
        double shown;
    } cases[] = {
        {"defaults", [](ChannelScaling&) {}, 1234.5, 1234.5},
        {"gain 1: low byte", [](ChannelScaling& s) { s.gainCode = 1; }, 0x1234, 0x34},
        {"gain 9: high byte", [](ChannelScaling& s) { s.gainCode = 9; }, 0x1234, 0x12},
        {"gain 5: bits 4 to 11", [](ChannelScaling& s) { s.gainCode = 5; }, 0x1234, 0x23},
        {"gain 1 signed", [](ChannelScaling& s) { s.gainCode = 1; s.isSigned = true; }, 0x12F0, -16},
        {"gain 0 unsigned", [](ChannelScaling& s) { s.gainCode = 0; s.multiplier = 2; }, 0x1FFFF, 2 * 65535.0},
        {"gain 0 signed", [](ChannelScaling& s) { s.gainCode = 0; s.isSigned = true; s.multiplier = 2; }, 0xFFFF, -2},
        {"gain 11 passes", [](ChannelScaling& s) { s.gainCode = 11; s.offset = 1; }, 0x12345, 0x12346},
        {"reciprocal", [](ChannelScaling& s) { s.reciprocal = true; }, 4, 0.25},
        {"reciprocal of 0", [](ChannelScaling& s) { s.reciprocal = true; s.offset = 10; }, 0, 0},
        {"linear", [](ChannelScaling& s) { s.multiplier = 2; s.offset = 10; }, 100, 210},
        {"NaN raw through a window", [](ChannelScaling& s) { s.gainCode = 0; s.multiplier = 3; }, NaN, 0},
        {"huge raw through a window", [](ChannelScaling& s) { s.gainCode = 1; s.multiplier = 3; }, 1e300, 3 * 255.0},
    };
    for (const Case& c : cases) {
        ChannelScaling scaling;
        c.set(scaling);
        EXPECT_EQ(scaling.apply(c.raw), c.shown) << c.what;
        // None of the rows sets a function table, so the linear form alone has to give the same
        // result as the full conversion.
        EXPECT_EQ(scaling.applyLinear(c.raw), c.shown) << c.what;
    }
}

TEST(SimValuesScaling, InverseUndoesTheLinearFormAndTheWindow)
{
    // The way back takes off the offset, divides by the multiplier and then shifts into the
    // window: (210 - 10) / 2 = 100, and for gain 2, 0x34 << 1 = 0x68. A multiplier of 0 would
    // divide by zero and is taken as 1, so 15 with offset 10 gives 5.
    struct Case
    {
        const char* what;
        std::function<void(ChannelScaling&)> set;
        double value;
        // The raw value is not rounded here: 211 gives 100.5, and cutting to a whole number
        // happens only when a channel stores it. With a window the result is masked to the
        // window's width and is unsigned: 0x1FF through gain 9 keeps 0xFF and becomes 0xFF00, and
        // -2 / 2 = -1 through gain 0 becomes 0xFFFF.
        double raw;
    } cases[] = {
        {"linear", [](ChannelScaling& s) { s.multiplier = 2; s.offset = 10; }, 210, 100},
        {"linear, not whole", [](ChannelScaling& s) { s.multiplier = 2; s.offset = 10; }, 211, 100.5},
        {"zero multiplier taken as 1", [](ChannelScaling& s) { s.multiplier = 0; s.offset = 10; }, 15, 5},
        {"reciprocal", [](ChannelScaling& s) { s.reciprocal = true; }, 0.25, 4},
        {"reciprocal of 0", [](ChannelScaling& s) { s.reciprocal = true; s.gainCode = 2; }, 0, 0},
        {"gain 2 shifts back", [](ChannelScaling& s) { s.gainCode = 2; }, 0x34, 0x68},
        {"gain 9 keeps 8 bits", [](ChannelScaling& s) { s.gainCode = 9; }, 0x1FF, 0xFF00},
        {"gain 0 unsigned 16 bits",
         [](ChannelScaling& s) { s.gainCode = 0; s.isSigned = true; s.multiplier = 2; }, -2, 0xFFFF},
        {"NaN offset gives NaN", [](ChannelScaling& s) { s.offset = NaN; }, 5, NaN},
    };
    for (const Case& c : cases) {
        ChannelScaling scaling;
        c.set(scaling);
        const double raw = scaling.inverse(c.value);
        // A row expecting NaN needs its own branch because NaN never compares equal.
        if (std::isnan(c.raw))
            EXPECT_TRUE(std::isnan(raw)) << c.what;
        else
            EXPECT_EQ(raw, c.raw) << c.what;
    }
}

// An identity scaling lets the raw value through in its own kind, so the rule decides more than
// speed: a record wrongly taken as the identity would lose its conversion, and one wrongly taken
// as a scaling would turn whole numbers into doubles.
TEST(SimValuesScaling, IdentityRule)
{
    struct Case
    {
        const char* what;
        std::function<void(ChannelScaling&)> set;
        // Gain 0 counts as the identity even when signed, although it cuts to 16 bits as soon as
        // another field, such as the multiplier, differs from its default. A NaN multiplier or
        // offset is not the default and so is no identity. For the table and the value names mere
        // presence is enough: the rows attach empty ones.
        bool identity;
    } cases[] = {
        {"defaults", [](ChannelScaling&) {}, true},
        {"gain 0", [](ChannelScaling& s) { s.gainCode = 0; }, true},
        {"gain 0, signed", [](ChannelScaling& s) { s.gainCode = 0; s.isSigned = true; }, true},
        {"gain 1", [](ChannelScaling& s) { s.gainCode = 1; }, false},
        {"gain 9", [](ChannelScaling& s) { s.gainCode = 9; }, false},
        {"reciprocal", [](ChannelScaling& s) { s.reciprocal = true; }, false},
        {"multiplier", [](ChannelScaling& s) { s.multiplier = 1.0000001; }, false},
        {"offset", [](ChannelScaling& s) { s.offset = -0.5; }, false},
        {"NaN multiplier", [](ChannelScaling& s) { s.multiplier = NaN; }, false},
        {"NaN offset", [](ChannelScaling& s) { s.offset = NaN; }, false},
        {"function table", [](ChannelScaling& s) { s.functionTable = kelm::makeRC<FunctionTable>(); }, false},
        {"value names",
         [](ChannelScaling& s) { s.valueNames = std::make_unique<ChannelScaling::ValueNames>(); }, false},
    };
    for (const Case& c : cases) {
        ChannelScaling scaling;
        c.set(scaling);
        EXPECT_EQ(scaling.isIdentity(), c.identity) << c.what;
    }
}

// The rows cover fields 1 to 16 one by one, and both sides of that span: 0, 17 and the largest
// 16-bit number are not valid.
TEST(SimValuesGpsFields, RangesByFieldNumber)
{
    struct Case
    {
        std::uint16_t field;
        // An invalid field also yields 0 and 0 as its ends, so a caller has to look at this flag
        // to tell it from a real range.
        bool valid;
        double minimum;
        double maximum;
    } cases[] = {
        {0, false, 0, 0},
        {1, true, -2147483648.0, 2147483647.0},
        {2, true, -2147483648.0, 2147483647.0},
        {3, true, -100000, 100000},
        {4, true, -10000, 20000},
        {5, true, -36000000, 36000000},
        {6, true, 0, 31},
        {7, true, 0, 1},
        {8, true, 0, 255},
        {9, true, 1, 12},
        {10, true, 1, 31},
        {11, true, 0, 24},
        {12, true, 0, 61},
        {13, true, 0, 61},
        {14, true, 0, 1000000},
        {15, true, 0, 1000000},
        {16, true, 0, 255},
        {17, false, 0, 0},
        {0xFFFF, false, 0, 0},
    };
    for (const Case& c : cases) {
        const GpsFieldRange range = gpsFieldRange(c.field);
        EXPECT_EQ(range.valid, c.valid) << c.field;
        EXPECT_EQ(range.minimum, c.minimum) << c.field;
        EXPECT_EQ(range.maximum, c.maximum) << c.field;
    }
}

// ---- values through channels ----

TEST_F(SimValuesTest, ScaledValuesShowThroughTheSensor)
{
    struct Case
    {
        const char* what;
        // Receives the test object because put() belongs to the fixture; the item is the output's
        // sensor, so the fields are read from the setup and not set in a ChannelScaling record
        // directly.
        std::function<void(SimValuesTest&, const kelm::RCPtr<SetupItem>&)> sensor;
        double raw;
        double shown;
    } cases[] = {
        {"multiplier 2, offset 10",
         [](SimValuesTest& t, const auto& s) { t.put(s, VID_MULTIPLIER, 2.0); t.put(s, VID_OFFSET, 10.0); }, 100, 210},
        {"reciprocal", [](SimValuesTest& t, const auto& s) { t.put(s, VID_RECIPROCAL, std::uint8_t{1}); }, 4, 0.25},
        {"reciprocal of 0", [](SimValuesTest& t, const auto& s) { t.put(s, VID_RECIPROCAL, std::uint8_t{1}); }, 0, 0},
        {"gain 1", [](SimValuesTest& t, const auto& s) { t.put(s, VID_GAIN, std::uint8_t{1}); }, 0x1234, 0x34},
        {"gain 9", [](SimValuesTest& t, const auto& s) { t.put(s, VID_GAIN, std::uint8_t{9}); }, 0x1234, 0x12},
        {"gain 0 signed, multiplier 2",
         [](SimValuesTest& t, const auto& s) {
             // The multiplier is what brings the window into play here. With gain 0 and signed
             // alone the scaling would be the identity and show 65535; with the multiplier 2 the
             // raw 0xFFFF is first read as -1 and then shown as -2.
             t.put(s, VID_GAIN, std::uint8_t{0});
             t.put(s, VID_SIGNED, std::uint8_t{1});
             t.put(s, VID_MULTIPLIER, 2.0);
         },
         0xFFFF, -2},
    };
    // Numbers the chains so that each row has its own channel names within the one setup.
    int n = 0;
    for (const Case& c : cases) {
        const Chain chain = scalarOverInput(("C" + std::to_string(n++)).c_str());
        c.sensor(*this, chain.sensor);
        // The raw value goes in as Int64 while the result is expected as Double: a scaling that is
        // not the identity gives doubles, whole or not.
        chain.input->setSimulatedInputValue(Variant(std::int64_t(c.raw)));
        expectValue(chain.channel->currentValue(), VariantKind::Double, c.shown, c.what);
    }

    // Gain 0 with every other field at its default is the identity: the raw value and its
    // kind come through untouched.
    const Chain identity = scalarOverInput("Identity");
    put(identity.sensor, VID_GAIN, std::uint8_t{0});
    identity.input->setSimulatedInputValue(Variant(std::int64_t{0xFFFF}));
    expectValue(identity.channel->currentValue(), VariantKind::Int64, 0xFFFF);
}

// Writing runs the scaling backwards and stores the result at the analogue input as Int64. The
// fraction is cut toward zero and not rounded down: (211 - 10) / 2 = 100.5 is stored as 100, and
// -5 / 2 = -2.5 as -2, where rounding down would give -3.
TEST_F(SimValuesTest, SettingAScaledChannelStoresTheRawValueAtTheInput)
{
    struct Case
    {
        const char* what;
        std::function<void(SimValuesTest&, const kelm::RCPtr<SetupItem>&)> sensor;
        double typed;
        std::int64_t stored;
    } cases[] = {
        {"linear",
         [](SimValuesTest& t, const auto& s) { t.put(s, VID_MULTIPLIER, 2.0); t.put(s, VID_OFFSET, 10.0); }, 210, 100},
        {"linear, truncated toward zero",
         [](SimValuesTest& t, const auto& s) { t.put(s, VID_MULTIPLIER, 2.0); t.put(s, VID_OFFSET, 10.0); }, 211, 100},
        {"negative, truncated toward zero",
         [](SimValuesTest& t, const auto& s) { t.put(s, VID_MULTIPLIER, 2.0); }, -5, -2},
        {"reciprocal", [](SimValuesTest& t, const auto& s) { t.put(s, VID_RECIPROCAL, std::uint8_t{1}); }, 0.25, 4},
        {"gain 2", [](SimValuesTest& t, const auto& s) { t.put(s, VID_GAIN, std::uint8_t{2}); }, 0x34, 0x68},
    };
    int n = 0;
    for (const Case& c : cases) {
        const Chain chain = scalarOverInput(("S" + std::to_string(n++)).c_str());
        c.sensor(*this, chain.sensor);
        chain.channel->setCurrentValue(Variant(c.typed));
        expectValue(chain.input->simulatedInputValue(), VariantKind::Int64, double(c.stored), c.what);
        // The value must land in one place only. A copy left at the output would go unnoticed
        // while the input is connected and come to light once the source is gone.
        EXPECT_TRUE(chain.channel->simulatedInputValue().kind() == VariantKind::Empty) << c.what;
    }
}

// Reading applies each channel's scaling from the input upwards, writing undoes them from the top
// downwards.
TEST_F(SimValuesTest, ChainsOfChannelsFollowInputOneBothWays)
{
    // Top (x10) over Middle (+1) over the analogue input.
    const Chain middle = scalarOverInput("Middle");
    put(middle.sensor, VID_OFFSET, 1.0);
    SetupChannel& top = bind(output("Top"));
    put(top.sensorItem(), VID_MULTIPLIER, 10.0);
    edit([&] { top.setSource(1, kelm::GuardedPtr<Channel>(middle.channel)); });

    middle.input->setSimulatedInputValue(Variant(std::int64_t{4}));
    // (4 + 1) * 10 = 50.
    expectValue(top.currentValue(), VariantKind::Double, 50);
    // The input value of Top is what Middle shows, 4 + 1 = 5, and not the raw 4 at the far end.
    expectValue(top.inputValue(1), VariantKind::Double, 5);

    top.setCurrentValue(Variant(80.0));
    // 80 / 10 = 8, then 8 - 1 = 7.
    expectValue(middle.input->simulatedInputValue(), VariantKind::Int64, 7);
    // A channel passed on the way down keeps nothing of the value.
    EXPECT_EQ(middle.channel->simulatedInputValue().kind(), VariantKind::Empty);
}

// Every put() changes the setup after the channel was bound, and the next read has to use the new
// multiplier: 3 * 2 = 6, then 3 * 5 = 15. A scaling kept from an earlier read would fail the
// second step.
TEST_F(SimValuesTest, ScalingFollowsTheSetupRevision)
{
    const Chain chain = scalarOverInput("Oil");
    chain.input->setSimulatedInputValue(Variant(std::int64_t{3}));
    put(chain.sensor, VID_MULTIPLIER, 2.0);
    expectValue(chain.channel->currentValue(), VariantKind::Double, 6);
    EXPECT_EQ(chain.channel->scaling().multiplier, 2.0);
    put(chain.sensor, VID_MULTIPLIER, 5.0);
    expectValue(chain.channel->currentValue(), VariantKind::Double, 15);
    // Back to the identity: the raw value again, in its own kind.
    put(chain.sensor, VID_MULTIPLIER, 1.0);
    expectValue(chain.channel->currentValue(), VariantKind::Int64, 3);
}

TEST_F(SimValuesTest, BitMaskSelectsTheBitsShownAndWritten)
{
    const Chain chain = scalarOverInput("Flags");
    edit([&] { chain.channel->setSensorType(TID_BITMASK); });
    // Taken after the change of type; chain.sensor was fetched before it and may no longer be the
    // channel's sensor.
    const kelm::RCPtr<SetupItem> sensor = chain.channel->sensorItem();
    put(sensor, VID_LONG_BITMASK, std::uint32_t{0x0F0});
    chain.input->setSimulatedInputValue(Variant(std::int64_t{0xABC}));
    // The selected bits stay where they are and are not shifted down: 0xABC & 0x0F0 = 0x0B0, not
    // 0x0B. The result is UInt64 although the raw value is Int64.
    expectValue(chain.channel->currentValue(), VariantKind::UInt64, 0x0B0);

    chain.channel->setCurrentValue(Variant(std::int64_t{0x050}));
    // Writing replaces the masked bits and keeps the others: 0xABC without 0x0F0 is 0xA0C, and
    // with 0x050 added 0xA5C.
    expectValue(chain.input->simulatedInputValue(), VariantKind::UInt64, 0xA5C);

    // A caller's mask is narrowed by the sensor's: only bits in both are written.
    chain.channel->setCurrentValue(Variant(std::int64_t{0xFFF}), 0x0C3);
    // 0x0C3 & 0x0F0 leaves 0x0C0 as the bits to write. 0xA5C without them is 0xA1C, and with both
    // set 0xADC; bits 0 and 1 of the caller's mask have no effect.
    expectValue(chain.input->simulatedInputValue(), VariantKind::UInt64, 0xADC);

    // The widest mask present and not 0 wins.
    put(sensor, VID_BITMASK_64, std::uint64_t{0xF00});
    // The 32-bit mask 0x0F0 is still in the sensor but no longer counts: 0xADC & 0xF00 = 0xA00.
    expectValue(chain.channel->currentValue(), VariantKind::UInt64, 0xA00);
}

// Two points span the line from (0, -10) to (100, 40), half a unit for each raw step. Reading,
// writing and the range must all use it.
TEST_F(SimValuesTest, FunctionTableConvertsAndBoundsTheRange)
{
    const Chain chain = scalarOverInput("Table");
    const kelm::RCPtr<SetupItem> sensor = edit([&] { return chain.channel->setSensorType(TID_FUNCTION); });
    FunctionTable table;
    using kelm::NumberValue;
    table.entries = {{NumberValue::fromInt64(0, NumberValue::Int32), NumberValue::fromDouble(-10.0)},
                     {NumberValue::fromInt64(100, NumberValue::Int32), NumberValue::fromDouble(40.0)}};
    // The entries were assigned directly, so the table is rebuilt from them before it is saved to
    // the sensor.
    table.rebuild();
    table.saveToSetup(*sensor);

    chain.input->setSimulatedInputValue(Variant(std::int64_t{50}));
    // Halfway between the two points: -10 + 50 * 0.5 = 15.
    expectValue(chain.channel->currentValue(), VariantKind::Double, 15);
    // The range is that of the table's results. The input itself would allow raw values up to
    // 65535, but the table ends at 40.
    const ChannelValueRange range = chain.channel->valueRange();
    expectValue(range.first, VariantKind::Double, -10);
    expectValue(range.second, VariantKind::Double, 40);
    chain.channel->setCurrentValue(Variant(30.0));
    // The table is run backwards: (30 + 10) / 0.5 = 80, stored as a whole number like other values
    // written to an analogue input.
    expectValue(chain.input->simulatedInputValue(), VariantKind::Int64, 80);
}

// What setCurrentValue keeps depends on the source item: its type and, for a raw source, its data
// type field. Each group below writes a value to a source directly, without an output and its
// scaling in between.
TEST_F(SimValuesTest, InputStorageKindsByItem)
{
    SetupChannel& vivur = bind(edit([&] {
        kelm::RCPtr<SetupItem> item(setupItem().appendChild(TID_VIVUR_CAN_SOURCE).get());
        item->setString(VID_NAME, kelm::String(L"Vivur"));
        return item;
    }));
    struct VivurCase
    {
        double typed;
        // The value is held as a signed 16-bit number in an Int32, so whatever lies above 32767
        // wraps by 65536: 40000 - 65536 = -25536, and 65535 becomes -1. 32767 and 32768 stand on
        // the two sides of the edge.
        std::int32_t stored;
    } vivurCases[] = {{40000, -25536}, {32767, 32767}, {32768, -32768}, {65535, -1}, {-5, -5}};
    for (const VivurCase& c : vivurCases) {
        vivur.setCurrentValue(Variant(c.typed));
        expectValue(vivur.simulatedInputValue(), VariantKind::Int32, c.stored, std::to_string(c.typed));
    }

    SetupChannel& gps = bind(edit([&] {
        kelm::RCPtr<SetupItem> item(setupItem().appendChild(TID_UBLOX_GPS_SOURCE).get());
        item->setString(VID_NAME, kelm::String(L"Gps"));
        item->insertValueT(VID_IDNUM, std::uint16_t{3});
        return item;
    }));
    // A value with a fraction shows that a GPS source keeps doubles as they are, with no cut to a
    // whole number.
    gps.setCurrentValue(Variant(12.75));
    expectValue(gps.simulatedInputValue(), VariantKind::Double, 12.75);

    SetupChannel& signal = bind(rawSource("Signal"));
    struct DbcCase
    {
        std::uint8_t dataType;
        // Expected for a written -7.5. Type 0 cuts it to the signed -7; type 1 takes the same -7
        // wrapped into an unsigned 64-bit number, that is 2^64 - 7. Types 2 and 3 keep the
        // fraction as float and double. Type 4 stands for an unknown type and gives an Int32 of 0.
        Variant stored;
    } dbcCases[] = {
        {0, Variant(std::int64_t{-7})},
        {1, Variant(static_cast<std::uint64_t>(std::int64_t{-7}))},
        {2, Variant(-7.5f)},
        {3, Variant(-7.5)},
        {4, Variant(std::int32_t{0})},
    };
    for (const DbcCase& c : dbcCases) {
        put(signal.item(), VID_CAN_DBC_DATA_TYPE, c.dataType);
        // Stops the test if the type is not read back, since the checks after it would then speak
        // of a different data type.
        ASSERT_EQ(signal.dbcDataType(), std::optional<std::uint8_t>(c.dataType));
        signal.setCurrentValue(Variant(-7.5));
        EXPECT_EQ(signal.simulatedInputValue(), c.stored) << int(c.dataType);
        EXPECT_EQ(signal.simulatedInputValue().kind(), c.stored.kind()) << int(c.dataType);
    }
    // The protected form counts when the plain one is absent.
    edit([&] { signal.item()->deleteValue(VID_CAN_DBC_DATA_TYPE); });
    EXPECT_EQ(signal.dbcDataType(), std::nullopt);
    put(signal.item(), VID_PROTECTED_CAN_DBC_DATA_TYPE, std::uint8_t{1});
    EXPECT_EQ(signal.dbcDataType(), std::optional<std::uint8_t>(1));

    // A plain source without a data type keeps the value as given.
    SetupChannel& plain = bind(rawSource("Plain", false));
    plain.setCurrentValue(Variant(kelm::String(L"text")));
    EXPECT_EQ(plain.simulatedInputValue(), Variant(kelm::String(L"text")));
}

// ---- logic and notification channels ----

TEST_F(SimValuesTest, LogicChannelCombinesItsConditions)
{
    // The sensor holds the conditions, the channel holds the sources. The conditions pair up with
    // the inputs by position: the first compares input 1, the second input 2.
    SetupChannel& logic = ofType("Alarm", TID_ALARM);
    SetupChannel& x = inputHolding("X", 0);
    SetupChannel& y = inputHolding("Y", 0);
    edit([&] {
        logic.setSource(1, kelm::GuardedPtr<Channel>(&x));
        logic.setSource(2, kelm::GuardedPtr<Channel>(&y));
    });
    const kelm::RCPtr<SetupItem> first = addChild(logic.sensorItem(), TID_GROUP);
    const kelm::RCPtr<SetupItem> second = addChild(logic.sensorItem(), TID_GROUP);
    put(first, VID_DOUBLE, 5.0);
    put(first, VID_COMPARATOR, std::uint8_t{2});   // x > 5
    put(first, VID_LOGIC, std::uint8_t{1});        // and
    put(second, VID_DOUBLE, 3.0);
    put(second, VID_COMPARATOR, std::uint8_t{1});  // y < 3
    // A condition's logic value joins it to the one after it, so the last one carries 0, which
    // ends the evaluation.
    put(second, VID_LOGIC, std::uint8_t{0});

    struct Case
    {
        double x;
        double y;
        // The rows take each condition at its limit: 3 < 3 and 5 > 5 are both false, so equality
        // must not pass for either.
        bool shown;
    } cases[] = {{6, 2, true}, {6, 3, false}, {5, 2, false}, {0, 9, false}};
    for (const Case& c : cases) {
        x.setSimulatedInputValue(Variant(c.x));
        y.setSimulatedInputValue(Variant(c.y));
        EXPECT_EQ(logic.currentValue(), Variant(c.shown)) << c.x << ", " << c.y;
    }

    // Setting a logic channel changes nothing anywhere.
    logic.setCurrentValue(Variant(false));
    // The 0 is left from the last row above, (0, 9); writing to the alarm must neither reach it
    // nor be kept by the alarm itself.
    EXPECT_EQ(x.simulatedInputValue(), Variant(0.0));
    EXPECT_EQ(logic.simulatedInputValue().kind(), VariantKind::Empty);

    // Every combinator on (c1, c2) = (true, false) and (true, true).
    struct CombinatorCase
    {
        // 1 needs both conditions, 2 is content with the first, and 4 holds only while the second
        // is false. 9 is a number without a combinator and gives false, not an empty result.
        std::uint8_t combinator;
        bool whenSecondFalse;
        bool whenSecondTrue;
    } combinators[] = {{1, false, true}, {2, true, true}, {3, false, false}, {4, true, false}, {5, false, false},
                       {9, false, false}};
    // 6 > 5 keeps the first condition true throughout; only y changes, with 3 making y < 3 false
    // and 2 making it true.
    x.setSimulatedInputValue(Variant(6.0));
    for (const CombinatorCase& c : combinators) {
        put(first, VID_LOGIC, c.combinator);
        y.setSimulatedInputValue(Variant(3.0));
        EXPECT_EQ(logic.currentValue(), Variant(c.whenSecondFalse)) << int(c.combinator);
        y.setSimulatedInputValue(Variant(2.0));
        EXPECT_EQ(logic.currentValue(), Variant(c.whenSecondTrue)) << int(c.combinator);
    }

    // Combinator 0 stops after the first condition, so a missing second value does not count.
    put(first, VID_LOGIC, std::uint8_t{0});
    // An empty Variant stands for a source without a value, which differs from a source holding 0.
    y.setSimulatedInputValue(Variant());
    EXPECT_EQ(logic.currentValue(), Variant(true));
    // A condition read without a value makes the whole result empty.
    put(first, VID_LOGIC, std::uint8_t{1});
    EXPECT_EQ(logic.currentValue().kind(), VariantKind::Empty);
}

// NaN is a value, not a missing one: the result is a plain true or false, whereas an input without
// a value makes it empty.
TEST_F(SimValuesTest, ComparisonsWithNaN)
{
    SetupChannel& logic = ofType("Alarm", TID_ALARM);
    SetupChannel& x = inputHolding("X", NaN);
    edit([&] { logic.setSource(1, kelm::GuardedPtr<Channel>(&x)); });
    const kelm::RCPtr<SetupItem> condition = addChild(logic.sensorItem(), TID_GROUP);
    put(condition, VID_DOUBLE, 1.0);
    struct Case
    {
        std::uint8_t comparator;
        // Against the limit 1 only comparator 4, not equal, is true for NaN, as in C++ itself. A
        // comparison built by negating its opposite, such as "not less" for "at least", would
        // wrongly give true here.
        bool withNaN;
        // The input equals the limit here, so comparators 3, 5 and 6, which accept equality, are
        // true. 7 and 0 name no comparison and stay false for both inputs.
        bool withOne;
    } cases[] = {{1, false, false}, {2, false, false}, {3, false, true}, {4, true, false},
                 {5, false, true},  {6, false, true},  {7, false, false}, {0, false, false}};
    for (const Case& c : cases) {
        put(condition, VID_COMPARATOR, c.comparator);
        x.setSimulatedInputValue(Variant(NaN));
        EXPECT_EQ(logic.currentValue(), Variant(c.withNaN)) << int(c.comparator);
        x.setSimulatedInputValue(Variant(1.0));
        EXPECT_EQ(logic.currentValue(), Variant(c.withOne)) << int(c.comparator);
    }
}

// The texts are groups in the sensor, while their conditions and values hang on link groups in the
// channel item. A link's number is the position of its message, and the first message whose
// condition is true is shown.
TEST_F(SimValuesTest, NotificationShowsTheFirstTrueMessageWithItsValue)
{
    SetupChannel& notification = ofType("Warn", TID_ERROR_STRING);
    SetupChannel& never = inputHolding("Never", 0);
    SetupChannel& always = inputHolding("Always", 1);
    SetupChannel& pressure = inputHolding("Pressure", 3.5);
    const kelm::RCPtr<SetupItem> sensor = notification.sensorItem();
    // The first @ is the place of the value. The second text has two of them, to show that a later
    // one is left as plain text.
    const char* texts[] = {"first @", "Oil @ bar, @ left"};
    SetupChannel* conditions[] = {&never, &always};
    for (std::uint16_t i = 0; i < 2; ++i) {
        const kelm::RCPtr<SetupItem> message = addChild(sensor, TID_GROUP);
        edit([&] {
            message->setString(VID_VARSTR, kelm::String::fromUtf8(texts[i]));
            message->setString(VID_FORMAT, kelm::String(L"%.1f"));
        });
        // The links are stored in reverse order: they are found by number, not by position.
        const kelm::RCPtr<SetupItem> link = edit([&] { return notification.item()->insertChild(TID_GROUP, 0); });
        // Link i belongs to message i through this number. Without it the reversed order would
        // join "first @" to the condition that is true.
        put(link, VID_IDNUM, i);
        // Reference 68 of a link names the channel deciding whether the message is shown;
        // reference 1 names the channel whose value is put into the text.
        connect(link, 68, conditions[i]->item());
        connect(link, 1, pressure.item());
    }

    {
        std::string seenFormat;
        // The formatter is in force only until the end of this block, and the check after the
        // block relies on it being gone. Its output, int(3.5 * 10) = 35 in brackets with a
        // character outside ASCII, could not come from ordinary formatting, so it proves both the
        // call and the UTF-8 conversion.
        const SimulatedValueFormatterScope formatter([&](double value, const kelm::String& format, const ::Setup*) {
            seenFormat = format.toUtf8();
            return "<" + std::to_string(int(value * 10)) + "\xC2\xB0>";
        });
        EXPECT_EQ(notification.currentValue(), Variant(kelm::String::fromUtf8("Oil <35\xC2\xB0> bar, @ left")));
        EXPECT_EQ(seenFormat, "%.1f");
    }
    // Without a formatter the number's plain text stands in.
    EXPECT_EQ(notification.currentValue(), Variant(kelm::String(L"Oil 3.5 bar, @ left")));

    always.setSimulatedInputValue(Variant(0.0));
    // With neither condition true there is no text at all: the result is Empty and not an empty
    // string.
    EXPECT_EQ(notification.currentValue().kind(), VariantKind::Empty);
    // A condition counts as true for a value other than 0, not just for 1. The first message is
    // now the one shown, with the same pressure of 3.5.
    never.setSimulatedInputValue(Variant(2.0));
    EXPECT_EQ(notification.currentValue(), Variant(kelm::String(L"first 3.5")));
}

// ---- ranges, counts and texts ----

TEST_F(SimValuesTest, SourceItemRanges)
{
    // Ranges asked from the item alone, with no channel bound to it. The kinds are part of the
    // expectation and may differ between the two ends, as for the on/off input with UInt32 0 and
    // Int32 1.
    struct Case
    {
        const char* what;
        std::uint16_t typeId;
        // 999 and 1000 stand on the two sides of the border between 16-bit and on/off inputs. GPS
        // field 99 is unknown and gives 0 to 0 as doubles.
        std::uint16_t idNumber;
        VariantKind minimumKind;
        double minimum;
        VariantKind maximumKind;
        double maximum;
    } cases[] = {
        {"analogue 999", TID_A2D, 999, VariantKind::UInt32, 0, VariantKind::UInt32, 65535},
        {"analogue 1000", TID_A2D, 1000, VariantKind::UInt32, 0, VariantKind::Int32, 1},
        {"GPS field 4", TID_UBLOX_GPS_SOURCE, 4, VariantKind::Double, -10000, VariantKind::Double, 20000},
        {"GPS field 99", TID_UBLOX_GPS_SOURCE, 99, VariantKind::Double, 0, VariantKind::Double, 0},
        {"ViVuR", TID_VIVUR_CAN_SOURCE, 0, VariantKind::Int32, -32768, VariantKind::Int32, 32767},
    };
    for (const Case& c : cases) {
        const kelm::RCPtr<SetupItem> item = edit([&] {
            kelm::RCPtr<SetupItem> made(setupItem().appendChild(c.typeId).get());
            made->insertValueT(VID_IDNUM, c.idNumber);
            return made;
        });
        const ChannelValueRange range = sourceItemRange(*item);
        expectValue(range.first, c.minimumKind, c.minimum, c.what);
        expectValue(range.second, c.maximumKind, c.maximum, c.what);
    }
}

TEST_F(SimValuesTest, CanSignalRangesComeFromTheLayout)
{
    const kelm::RCPtr<SetupItem> signal = rawSource("Signal");
    // Without a layout reader the range is unknown.
    EXPECT_EQ(sourceItemRange(*signal), ChannelValueRange());

    // The reader captures this variable by reference, so assigning to it changes what the next
    // query sees. At first it is empty: a reader that finds no layout gives the same unknown range
    // as having no reader.
    std::optional<CanSignalLayout> layout;
    const SimulatedValueLayoutScope reader([&](SetupItem&) { return layout; });
    EXPECT_EQ(sourceItemRange(*signal), ChannelValueRange());
    struct Case
    {
        const char* what;
        std::uint8_t bits;
        // 0 is signed, 1 unsigned and 2 floating. Signed n bits run from -2^(n-1) to 2^(n-1) - 1,
        // so 12 bits give -2048 to 2047. With one bit or none the encoding does not count and the
        // range is 0 to 1.
        std::uint8_t encoding;
        Variant minimum;
        // The maximum of a whole-number signal wider than one bit is UInt64 even when the signal
        // is signed. At 64 bits a plain 1 << bits would overflow, hence the rows at that width; a
        // count of 200 is treated as 64.
        Variant maximum;
    } cases[] = {
        {"signed 12", 12, 0, Variant(std::int64_t{-2048}), Variant(std::uint64_t{2047})},
        {"unsigned 12", 12, 1, Variant(std::uint32_t{0}), Variant(std::uint64_t{4095})},
        {"1 bit", 1, 0, Variant(std::uint32_t{0}), Variant(std::uint32_t{1})},
        {"0 bits", 0, 1, Variant(std::uint32_t{0}), Variant(std::uint32_t{1})},
        {"floating", 32, 2, Variant(-Infinity), Variant(Infinity)},
        {"signed 64", 64, 0, Variant(std::numeric_limits<std::int64_t>::min()),
         Variant(std::uint64_t{std::numeric_limits<std::int64_t>::max()})},
        {"unsigned 64", 64, 1, Variant(std::uint32_t{0}), Variant(std::numeric_limits<std::uint64_t>::max())},
        {"damaged count", 200, 1, Variant(std::uint32_t{0}), Variant(std::numeric_limits<std::uint64_t>::max())},
    };
    for (const Case& c : cases) {
        layout = CanSignalLayout{c.bits, c.encoding};
        const ChannelValueRange range = sourceItemRange(*signal);
        EXPECT_EQ(range.first, c.minimum) << c.what;
        EXPECT_EQ(range.first.kind(), c.minimum.kind()) << c.what;
        EXPECT_EQ(range.second, c.maximum) << c.what;
        EXPECT_EQ(range.second.kind(), c.maximum.kind()) << c.what;
    }
}

TEST_F(SimValuesTest, ValueRangesAndCountsOfChannels)
{
    // An unsigned 16-bit input read as signed.
    const Chain signedChain = scalarOverInput("Signed", 7);
    // The 65536 raw values stay the same but are read from -32768 upwards, so the range moves
    // while its size does not.
    put(signedChain.sensor, VID_SIGNED, std::uint8_t{1});
    ChannelValueRange range = signedChain.channel->valueRange();
    expectValue(range.first, VariantKind::Int64, -32768);
    expectValue(range.second, VariantKind::Int64, 32767);
    // The scaling then applies to both ends.
    put(signedChain.sensor, VID_MULTIPLIER, 2.0);
    range = signedChain.channel->valueRange();
    // -32768 * 2 and 32767 * 2, now as doubles because the scaling is no longer the identity.
    expectValue(range.first, VariantKind::Double, -65536);
    expectValue(range.second, VariantKind::Double, 65534);
    // An on/off input (0..1) stays as it is even when read as signed.
    const Chain onOff = scalarOverInput("OnOff", 1000);
    put(onOff.sensor, VID_SIGNED, std::uint8_t{1});
    range = onOff.channel->valueRange();
    expectValue(range.first, VariantKind::UInt32, 0);
    expectValue(range.second, VariantKind::Int32, 1);

    // A limit filter narrows its source's range; a NaN limit leaves that end.
    const Chain limited = scalarOverInput("Limited");
    edit([&] { limited.channel->setSensorType(TID_LIMIT_FILTER); });
    put(limited.channel->sensorItem(), VID_MIN, 10.0);
    put(limited.channel->sensorItem(), VID_MAX, 1e9);
    range = limited.channel->valueRange();
    expectValue(range.first, VariantKind::Double, 10);
    // The maximum of 1e9 lies beyond the source's 65535, so the source's own end stays. The kind
    // becomes Double for both ends.
    expectValue(range.second, VariantKind::Double, 65535);
    put(limited.channel->sensorItem(), VID_MIN, NaN);
    put(limited.channel->sensorItem(), VID_MAX, 100.0);
    range = limited.channel->valueRange();
    // The NaN minimum is passed over and the source's 0 shows again; the maximum of 100 lies
    // inside the range and takes effect.
    expectValue(range.first, VariantKind::Double, 0);
    expectValue(range.second, VariantKind::Double, 100);

    SetupChannel& logic = ofType("Alarm", TID_ALARM);
    range = logic.valueRange();
    expectValue(range.first, VariantKind::Int32, 0);
    expectValue(range.second, VariantKind::Int32, 1);

    SetupChannel& gps = bind(edit([&] {
        kelm::RCPtr<SetupItem> item(setupItem().appendChild(TID_UBLOX_GPS_SOURCE).get());
        item->setString(VID_NAME, kelm::String(L"Gps"));
        item->insertValueT(VID_IDNUM, std::uint16_t{6});
        return item;
    }));

    struct CountCase
    {
        const char* what;
        SetupChannel* channel;
        // The number of whole values from end to end, both counted: 65535 - 0 + 1 = 65536. The
        // scaled channel counts raw values, so its multiplier of 2 changes nothing. The GPS field
        // runs from 0 to 31, but its ends are doubles, which cannot be counted, so the result is
        // 0.
        std::uint64_t count;
    } counts[] = {
        {"logic", &logic, 2},
        {"on/off input", onOff.input, 2},
        {"channel over an on/off input", onOff.channel, 2},
        {"16-bit input", signedChain.input, 65536},
        {"scaled channel counts its source's values", signedChain.channel, 65536},
        {"GPS range of doubles", &gps, 0},
    };
    for (const CountCase& c : counts)
        EXPECT_EQ(c.channel->valueCount(), c.count) << c.what;
}

// A range is known when the walk along input 1 ends at a source whose range is fixed. An output
// without a source and a GPS field without an entry do not qualify, while a logic channel does
// without any source.
TEST_F(SimValuesTest, KnownRanges)
{
    const Chain chain = scalarOverInput("Oil");
    SetupChannel& alone = bind(output("Alone"));
    SetupChannel& logic = ofType("Alarm", TID_ALARM);
    SetupChannel& multiplexed = bind(rawSource("Muxed"));
    // A multiplexed signal has no known range, whether the mark is stored in the plain field or in
    // the protected one below.
    put(multiplexed.item(), VID_CAN_DBC_MULTIPLEXOR, std::uint8_t{1});
    SetupChannel& protectedMux = bind(rawSource("ProtectedMux"));
    put(protectedMux.item(), VID_PROTECTED_CAN_DBC_MULTIPLEXOR, std::uint8_t{1});
    auto gpsField = [&](const char* name, std::uint16_t field) -> SetupChannel& {
        return bind(edit([&] {
            kelm::RCPtr<SetupItem> item(setupItem().appendChild(TID_UBLOX_GPS_SOURCE).get());
            item->setString(VID_NAME, kelm::String::fromUtf8(name));
            item->insertValueT(VID_IDNUM, field);
            return item;
        }));
    };
    struct Case
    {
        const char* what;
        SetupChannel* channel;
        bool known;
    } cases[] = {
        {"analogue input", chain.input, true},
        {"channel over it", chain.channel, true},
        {"channel without a source", &alone, false},
        {"logic", &logic, true},
        {"multiplexed signal", &multiplexed, false},
        {"protected multiplexed signal", &protectedMux, false},
        {"GPS field 9", &gpsField("Month", 9), true},
        {"GPS field 40", &gpsField("Unknown", 40), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.channel->hasKnownRange(), c.known) << c.what;
}

TEST_F(SimValuesTest, ValueTexts)
{
    const Chain chain = scalarOverInput("Oil");
    SetupChannel& bits = ofType("Bits", TID_BIT_STRING);
    BitStringMapping mapping;
    // An entry is its priority, then the mask or value to match, then the text. The lower priority
    // number is tried first.
    mapping.addItem({0, 1, kelm::String(L"Low")});
    mapping.addItem({1, 2, kelm::String(L"High")});
    // The mapping is written in its storage form to a copy of the sensor, which the fixture helper
    // carries over to the setup.
    writeStorageFormThroughSetup(*bits.sensorItem(), TID_GROUP,
                                 [&](OB5_Item copy) { writeBitStringMapping(mapping, copy); });

    struct Case
    {
        const char* what;
        SetupChannel* channel;
        Variant value;
        // A bool is shown as On or Off before the names are looked at: true on the named sensor is
        // "On", although as 1 it would match "Low".
        const wchar_t* text;
    } cases[] = {
        {"true", chain.channel, Variant(true), L"On"},
        {"false", chain.channel, Variant(false), L"Off"},
        {"empty", chain.channel, Variant(), L""},
        {"text", chain.channel, Variant(kelm::String(L"abc")), L"abc"},
        {"number", chain.channel, Variant(std::int32_t{3}), L"3"},
        {"named value", &bits, Variant(std::int64_t{2}), L"High"},
        // Matched as the display matches: by mask in priority order, so 3 holds "Low"'s bit.
        {"value holding a mask", &bits, Variant(std::int32_t{3}), L"Low"},
        {"value without a mask's bits", &bits, Variant(std::int32_t{4}), L""},
        {"bool on a named sensor", &bits, Variant(true), L"On"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.channel->valueText(c.value), kelm::String(c.text)) << c.what;

    // Matched by value, only equal values have a text.
    SetupChannel& values = ofType("Values", TID_BIT_STRING);
    BitStringMapping exact;
    exact.matchOnValue = true;
    exact.addItem({1, 3, kelm::String(L"Three")});
    exact.addItem({2, 1, kelm::String(L"One")});
    writeStorageFormThroughSetup(*values.sensorItem(), TID_GROUP,
                                 [&](OB5_Item copy) { writeBitStringMapping(exact, copy); });
    // By mask, 3 would hold the bits of both entries; by value it has just one match. 7 contains
    // both values as bits and still has no text.
    EXPECT_EQ(values.valueText(Variant(std::int32_t{3})), kelm::String(L"Three"));
    EXPECT_EQ(values.valueText(Variant(std::int32_t{1})), kelm::String(L"One"));
    EXPECT_EQ(values.valueText(Variant(std::int32_t{7})), kelm::String());
    EXPECT_TRUE(bits.isTextOutput());
    EXPECT_FALSE(chain.channel->isTextOutput());
}

// ---- damaged setups and bad input ----

TEST_F(SimValuesTest, TextThatIsNoNumberRaisesAndChangesNothing)
{
    const Chain chain = scalarOverInput("Oil");
    put(chain.sensor, VID_MULTIPLIER, 2.0);
    chain.input->setSimulatedInputValue(Variant(std::int64_t{7}));
    const Variant bad(kelm::String(L"seven"));

    // The conversion is tried on each path to the stored value: through a scaled output, at the
    // input itself, and with a mask, where old and new bits are merged. The text has to be refused
    // before anything is stored, so the 7 must survive all three.
    EXPECT_THROW(chain.channel->setCurrentValue(bad), kelm::BadStringConversion);
    EXPECT_THROW(chain.input->setCurrentValue(bad), kelm::BadStringConversion);
    EXPECT_THROW(chain.input->setCurrentValue(bad, 0xFF), kelm::BadStringConversion);
    expectValue(chain.input->simulatedInputValue(), VariantKind::Int64, 7);

    // A number given as text converts.
    chain.channel->setCurrentValue(Variant(kelm::String(L"30")));
    // The text 30 is converted first and then goes back through the scaling like a typed number:
    // 30 / 2 = 15.
    expectValue(chain.input->simulatedInputValue(), VariantKind::Int64, 15);
}

// A reference that leads to no bound channel counts as no source, so the output becomes its own
// store for both reading and writing.
TEST_F(SimValuesTest, DeadSourcesFallBackToTheChannelItself)
{
    // Input 1 names an analogue input that no channel is bound to.
    SetupChannel& oil = bind(output("Oil"));
    put(oil.sensorItem(), VID_MULTIPLIER, 2.0);
    connect(oil.item(), 1, analogue("Unbound", 5));
    // The rest of the test makes sense only if the reference is really dead, so a source found
    // here ends the test at once.
    ASSERT_FALSE(oil.source(1));
    oil.setSimulatedInputValue(Variant(std::int64_t{4}));
    // The channel's own value still runs through its scaling: 4 * 2 = 8.
    expectValue(oil.currentValue(), VariantKind::Double, 8);
    oil.setCurrentValue(Variant(20.0));
    // Without an input the value is kept as typed, a Double of 20: neither divided by the
    // multiplier nor cut to a whole number.
    expectValue(oil.simulatedInputValue(), VariantKind::Double, 20);
    EXPECT_EQ(oil.valueRange(), ChannelValueRange());
    EXPECT_EQ(oil.valueCount(), 0u);
}

TEST_F(SimValuesTest, CirclesOfReferencesEnd)
{
    SetupChannel& a = bind(output("A"));
    SetupChannel& b = bind(output("B"));
    // Only A scales, so the results show how often the walk passed through A: once in each
    // direction, and not again on coming round.
    put(a.sensorItem(), VID_MULTIPLIER, 2.0);
    connect(a.item(), 1, b.item());
    connect(b.item(), 1, a.item());
    a.setSimulatedInputValue(Variant(std::int64_t{3}));
    b.setSimulatedInputValue(Variant(std::int64_t{5}));

    // A through B meets A again: there B reads its own value.
    expectValue(a.currentValue(), VariantKind::Double, 10);
    // From B the walk meets B again at A, so A reads its own 3 and shows 3 * 2 = 6, which B passes
    // on unscaled.
    expectValue(b.currentValue(), VariantKind::Double, 6);
    a.setCurrentValue(Variant(std::int64_t{40}));
    // Writing goes round in the same way: A undoes its multiplier, 40 / 2 = 20, and B, whose
    // source is A again, stores the result itself as a Double.
    expectValue(b.simulatedInputValue(), VariantKind::Double, 20);
    EXPECT_NO_THROW(a.valueRange());
    EXPECT_NO_THROW(a.valueCount());
    EXPECT_FALSE(a.hasKnownRange());
    // A circle has no end and therefore no root; no channel of the circle is offered in its place.
    EXPECT_EQ(a.rootSourceItem(), nullptr);

    // A notification whose condition is the notification itself.
    SetupChannel& notification = ofType("Warn", TID_ERROR_STRING);
    const kelm::RCPtr<SetupItem> message = addChild(notification.sensorItem(), TID_GROUP);
    edit([&] { message->setString(VID_VARSTR, kelm::String(L"loop")); });
    const kelm::RCPtr<SetupItem> link = addChild(notification.item(), TID_GROUP);
    put(link, VID_IDNUM, std::uint16_t{0});
    connect(link, 68, notification.item());
    // The text must not appear, since its condition can never get a value: asking for it leads
    // straight back to the notification.
    EXPECT_EQ(notification.currentValue().kind(), VariantKind::Empty);
}

namespace {

constexpr std::uint16_t InputReference = 1;

void storeName(OB5_Item item, const std::wstring& name)
{
    // An ASSERT only returns from the function it stands in, so a failure here marks the test as
    // failed while the caller goes on.
    ASSERT_EQ(OB5_setUtf16(item, VID_NAME, name.c_str()), OB5_OK);
}

// A reference record of the item naming the target, as the setup stores one.
void storeReference(OB5_Item item, std::uint16_t referenceId, std::uint16_t targetType, const std::wstring& target)
{
    // The target is stored by type and name, not by position. Names must therefore be unique
    // within a type, or a reference could lead to the wrong channel.
    const OB5_Item record = setuptest::addChild(item, TID_REFERENCE);
    ASSERT_EQ(OB5_setValue(record, VID_RID, &referenceId, sizeof referenceId), OB5_OK);
    ASSERT_EQ(OB5_setValue(record, VID_REF, &targetType, sizeof targetType), OB5_OK);
    ASSERT_EQ(OB5_setUtf16(record, VID_NAME, target.c_str()), OB5_OK);
}

} // namespace

// Long lines of channels as a stored setup may hold them, written straight into the engine
// (edits through the nodes would take minutes): an analogue input "In" (number 5), then lines
// of outputs over it, each output naming the one before it as input 1, and, when asked, each
// given a logic sensor of its own with the one condition x >= 0.
class SimValueLinesTest : public SimValuesTest
{
public:
    struct Line
    {
        int length;
        bool logic;
    };

    // The input, then each line's channels from the input upwards.
    std::vector<std::vector<SetupChannel*>> storedLines(const std::vector<Line>& lines)
    {
        // The whole setup is written by the callback before any channel exists; only afterwards
        // are the items bound, further down.
        useSetup(setuptest::modelOverStore(
            [&](OB5_Item, OB5_Item setup) {
                const OB5_Item input = setuptest::addChild(setup, TID_A2D);
                storeName(input, L"In");
                const std::uint16_t number = 5;
                OB5_setValue(input, VID_IDNUM, &number, sizeof number);
                // Outputs of all lines stand one after another in the setup, so a line is found by
                // the index of its first output. The sensors have a running index of their own,
                // because only logic lines add any.
                std::int32_t first = 0;
                std::int32_t sensors = 0;
                for (std::size_t l = 0; l < lines.size(); ++l) {
                    // The outputs of a line are appended in one call and then filled in by index.
                    ASSERT_EQ(OB5_appendItems(setup, TID_OUTPUT, lines[l].length), OB5_OK);
                    // Type and name of the channel that the next output will refer to. Each line
                    // starts again at the shared input, so lines are independent branches over it.
                    std::wstring below = L"In";
                    std::uint16_t belowType = TID_A2D;
                    for (int i = 0; i < lines[l].length; ++i) {
                        const OB5_Item output = OB5_getItem(setup, TID_OUTPUT, first + i);
                        const std::wstring name = L"L" + std::to_wstring(l) + L"." + std::to_wstring(i);
                        storeName(output, name);
                        storeReference(output, InputReference, belowType, below);
                        if (lines[l].logic) {
                            // One sensor each: channels sharing a sensor all listen to it.
                            ASSERT_EQ(OB5_appendItems(setup, TID_ALARM, 1), OB5_OK);
                            const OB5_Item sensor = OB5_getItem(setup, TID_ALARM, sensors++);
                            storeName(sensor, L"S" + name);
                            const OB5_Item condition = setuptest::addChild(sensor, TID_GROUP);
                            const double limit = 0.0;
                            // The comparator and the 0 of the logic field make each sensor a
                            // single condition, value >= 0. It holds for an input of 7 and also
                            // for the true of the channel below, so true travels up the line.
                            const std::uint8_t atLeast = 6;
                            const std::uint8_t end = 0;
                            OB5_setValue(condition, VID_DOUBLE, &limit, sizeof limit);
                            OB5_setValue(condition, VID_COMPARATOR, &atLeast, sizeof atLeast);
                            OB5_setValue(condition, VID_LOGIC, &end, sizeof end);
                            storeReference(output, SensorReference, TID_ALARM, L"S" + name);
                        }
                        // Moved on only after the references are written; done earlier, an output
                        // would name itself as its source.
                        below = name;
                        belowType = TID_OUTPUT;
                    }
                    first += lines[l].length;
                }
            },
            m_history));
        // Element 0 is the input alone, so line l of the argument is element l + 1 of the result.
        std::vector<std::vector<SetupChannel*>> bound{{&bind(kelm::RCPtr<SetupItem>(setupItem().childAt(TID_A2D, 0)))}};
        std::int32_t first = 0;
        for (const Line& line : lines) {
            std::vector<SetupChannel*>& channels = bound.emplace_back();
            for (int i = 0; i < line.length; ++i)
                channels.push_back(&bind(kelm::RCPtr<SetupItem>(setupItem().childAt(TID_OUTPUT, first + i))));
            first += line.length;
        }
        return bound;
    }
};

// The line is long enough that a walk using a stack frame for each channel could run out of stack,
// and one searching its whole path at each step would be far too slow.
TEST_F(SimValueLinesTest, EveryWalkEndsOnALineOfAHundredThousandChannels)
{
    // Every walk reaches the input at the far end of the line, and ends again once the line is
    // closed into a circle.
    constexpr int Length = 100000;
    const std::vector<std::vector<SetupChannel*>> lines = storedLines({{Length, false}});
    SetupChannel& input = *lines[0][0];
    SetupChannel& top = *lines[1].back();
    SetupChannel& middle = *lines[1][Length / 2];
    // Checks that the stored names were resolved to the right neighbours before anything is
    // concluded from the values.
    ASSERT_EQ(top.source(1).get(), lines[1][Length - 2]);

    const ChannelValueRange inputRange{Variant(std::uint32_t{0}), Variant(std::uint32_t{65535})};
    input.setSimulatedInputValue(Variant(7.0));
    expectValue(top.currentValue(), VariantKind::Double, 7);
    expectValue(top.inputValue(1), VariantKind::Double, 7);
    EXPECT_EQ(top.valueRange(), inputRange);
    EXPECT_EQ(top.valueCount(), 65536u);
    top.setCurrentValue(Variant(9.0));
    // The outputs have no scaling, so 9 arrives unchanged, but as Int64: it was written through a
    // channel, whereas the 7 before was placed in the input directly and stayed a Double.
    expectValue(input.simulatedInputValue(), VariantKind::Int64, 9);
    EXPECT_EQ(middle.simulatedInputValue().kind(), VariantKind::Empty);
    expectValue(middle.currentValue(), VariantKind::Int64, 9);

    // Closed into a circle, a walk goes once round and ends beside where it began: from the
    // top it still ends at the input, from the middle at the channel above it, which holds no
    // value of its own.
    connect(input.item(), 1, top.item());
    input.setSimulatedInputValue(Variant(7.0));
    expectValue(top.currentValue(), VariantKind::Double, 7);
    EXPECT_EQ(top.valueRange(), inputRange);
    top.setCurrentValue(Variant(9.0));
    expectValue(input.simulatedInputValue(), VariantKind::Int64, 9);
    EXPECT_EQ(middle.currentValue().kind(), VariantKind::Empty);
    // From the input the walk goes to the top and down the line to the lowest output, whose source
    // is the input again. That output holds nothing, so the result is empty although the input
    // still stores 9.
    EXPECT_EQ(input.currentValue().kind(), VariantKind::Empty);
    EXPECT_NO_THROW(middle.valueRange());
    EXPECT_NO_THROW(middle.valueCount());
}

TEST_F(SimValueLinesTest, LogicChannelsNestedTooDeeplyCountAsWithoutSource)
{
    // Logic channels each reading the one before: true all the way up from an input of 7 on a
    // short line, while on a line deeper than evaluations nest the deepest reached reads no
    // source, so that the whole line has no value.
    const std::vector<std::vector<SetupChannel*>> lines = storedLines({{100, true}, {100000, true}});
    SetupChannel& input = *lines[0][0];
    SetupChannel& shallow = *lines[1].back();
    SetupChannel& deep = *lines[2].back();
    ASSERT_TRUE(shallow.isAlarm());
    ASSERT_TRUE(deep.isAlarm());
    input.setSimulatedInputValue(Variant(7.0));

    EXPECT_EQ(shallow.currentValue(), Variant(true));
    // The deepest channel evaluated has a condition without a value and is empty. That makes the
    // condition above it empty too, and so on up to the top; the result is not false.
    EXPECT_EQ(deep.currentValue().kind(), VariantKind::Empty);
    // The range and count of a logic channel do not depend on its sources, so the depth of the
    // line does not touch them.
    EXPECT_EQ(deep.valueRange(), ChannelValueRange(Variant(std::int32_t{0}), Variant(std::int32_t{1})));
    EXPECT_EQ(deep.valueCount(), 2u);
    deep.setCurrentValue(Variant(3.0));
    // Still the Double put in directly: a logic channel passes nothing down, or the 3 would have
    // arrived here.
    expectValue(input.simulatedInputValue(), VariantKind::Double, 7);
    // The cut leaves nothing behind: the short line still reads its input.
    EXPECT_EQ(shallow.currentValue(), Variant(true));
}

// The walk goes through both outputs to the analogue input. An input without a source of its own
// is its own root, unlike a channel in a circle, which has none.
TEST_F(SimValuesTest, RootSourceItemFollowsInputOne)
{
    const Chain chain = scalarOverInput("Oil");
    SetupChannel& top = bind(output("Top"));
    edit([&] { top.setSource(1, kelm::GuardedPtr<Channel>(chain.channel)); });
    EXPECT_EQ(top.rootSourceItem(), chain.input->item());
    EXPECT_EQ(chain.input->rootSourceItem(), chain.input->item());
}
