// The paths a simulated value takes: raw to shown through bit masks and scalings, shown back to
// raw down a chain of channels with every mask on the way narrowing what is written, the kind
// each input stores, logic conditions and their combinators, and notification texts.
#include "channels/setup_channelscaling.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_simulatedvalueseams.h"
#include "channels/test_simulatedvaluesfixture.h"
#include "sensors/setup_functiontable.h"

#include "storage_ids.h"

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

const double SimPathsNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

class SimPathsTest : public SimulatedValuesFixture
{
public:
    SetupChannel& sourceChannel(std::uint16_t typeId, const std::string& name)
    {
        return bind(edit([&] {
            kelm::RCPtr<SetupItem> item(setupItem().appendChild(typeId).get());
            item->setString(VID_NAME, kelm::String::fromUtf8(name));
            item->insertValueT(VID_IDNUM, std::uint16_t{3});
            return item;
        }));
    }

    // A condition of a logic channel: the comparison of its input with the threshold, then
    // the combinator with the next condition; absent values stay absent.
    kelm::RCPtr<SetupItem> condition(SetupChannel& logic, std::optional<std::uint8_t> comparator,
                                     std::optional<double> threshold, std::optional<std::uint8_t> combinator)
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> item(logic.sensorItem()->insertChild(TID_GROUP, -1).get());
            if (comparator)
                item->insertValueT(VID_COMPARATOR, *comparator);
            if (threshold)
                item->insertValueT(VID_DOUBLE, *threshold);
            if (combinator)
                item->insertValueT(VID_LOGIC, *combinator);
            return item;
        });
    }

    // A message of a notification channel and, unless withoutLink, the link child numbered
    // after it that names its condition and value channels.
    kelm::RCPtr<SetupItem> message(SetupChannel& notification, std::uint16_t number, const wchar_t* text,
                                   const kelm::RCPtr<SetupItem>& conditionItem,
                                   const kelm::RCPtr<SetupItem>& valueItem = {})
    {
        const kelm::RCPtr<SetupItem> item = addChild(notification.sensorItem(), TID_GROUP);
        if (text)
            edit([&] { item->setString(VID_VARSTR, kelm::String(text)); });
        if (!conditionItem)
            return item;
        const kelm::RCPtr<SetupItem> link = addChild(notification.item(), TID_GROUP);
        put(link, VID_IDNUM, number);
        connect(link, 68, conditionItem);
        if (valueItem)
            connect(link, 1, valueItem);
        return item;
    }
};

// ---- raw to shown ----

TEST_F(SimPathsTest, ScaledValueAppliesTheWidestMaskThenTheScaling)
{
    SetupChannel& input = sourceChannel(TID_A2D, "In");
    SetupChannel& channel = over("Masked", input);
    edit([&] { channel.setSensorType(TID_BITMASK); });
    const kelm::RCPtr<SetupItem> sensor = channel.sensorItem();
    const Variant raw(std::uint64_t{0xF123456789ABCDEF});
    struct Case
    {
        const char* what;
        std::optional<std::uint64_t> mask64;
        std::optional<std::uint32_t> mask32;
        std::optional<std::uint16_t> mask16;
        std::uint64_t shown;
    } cases[] = {
        {"16-bit mask alone", std::nullopt, std::nullopt, 0x0FF0, 0x0DE0},
        {"32-bit mask before the 16-bit one", std::nullopt, 0x00FF0000, 0x0FF0, 0x00AB0000},
        {"32-bit mask of 0 passes to the 16-bit one", std::nullopt, 0, 0x000F, 0xF},
        {"64-bit mask of 0 passes to the 32-bit one", 0, 0x0000F000, 0x000F, 0xC000},
        {"64-bit mask above 32 bits", 0xFF00000000000000, 0x0000F000, 0x000F, 0xF100000000000000},
    };
    for (const Case& c : cases) {
        edit([&] {
            sensor->deleteValue(VID_BITMASK_64);
            sensor->deleteValue(VID_LONG_BITMASK);
            sensor->deleteValue(VID_BITMASK);
            if (c.mask64)
                sensor->insertValueT(VID_BITMASK_64, *c.mask64);
            if (c.mask32)
                sensor->insertValueT(VID_LONG_BITMASK, *c.mask32);
            if (c.mask16)
                sensor->insertValueT(VID_BITMASK, *c.mask16);
        });
        expectSameValue(channel.scaledValue(raw), Variant(c.shown), c.what);
    }

    // Masked first, then scaled: a mask of 0xF0 over 0xAB keeps 0xA0 = 160.
    edit([&] {
        sensor->deleteValue(VID_BITMASK_64);
        sensor->deleteValue(VID_LONG_BITMASK);
        sensor->insertValueT(VID_BITMASK, std::uint16_t{0xF0});
        sensor->insertValueT(VID_MULTIPLIER, 0.5);
    });
    expectSameValue(channel.scaledValue(Variant(std::int32_t{0xAB})), Variant(80.0), "masked, then halved");
    // Nothing in gives nothing out, whatever the sensor does.
    EXPECT_EQ(channel.scaledValue(Variant()).kind(), VariantKind::Empty);
    // An input has no sensor: values pass in their own kind, text included.
    expectSameValue(input.scaledValue(Variant(kelm::String(L"abc"))), Variant(kelm::String(L"abc")), "no sensor");
    expectSameValue(input.scaledValue(Variant(std::int32_t{-4})), Variant(std::int32_t{-4}), "no sensor");
}

TEST_F(SimPathsTest, FunctionTableOutputsReadByTheirTypeBothWays)
{
    // A table behind the gain code's low-byte window, with outputs of integer and float types:
    // a negative signed output must not read as a large unsigned one.
    SetupChannel& input = sourceChannel(TID_A2D, "In");
    SetupChannel& channel = over("Table", input);
    const kelm::RCPtr<SetupItem> sensor = edit([&] { return channel.setSensorType(TID_FUNCTION); });
    put(sensor, VID_GAIN, std::uint8_t{1});
    using kelm::NumberValue;
    struct Case
    {
        const char* what;
        NumberValue low;
        NumberValue high;
        double lowShown;
        double highShown;
    } cases[] = {
        {"signed 32-bit", NumberValue::fromInt64(-10, NumberValue::Int32), NumberValue::fromInt64(10, NumberValue::Int32),
         -10, 10},
        {"signed 8-bit", NumberValue::fromInt64(-100, NumberValue::Int8), NumberValue::fromInt64(100, NumberValue::Int8),
         -100, 100},
        {"unsigned 16-bit", NumberValue::fromInt64(1000, NumberValue::UInt16),
         NumberValue::fromInt64(60000, NumberValue::UInt16), 1000, 60000},
        {"float", NumberValue::fromFloat(-2.5f), NumberValue::fromFloat(7.5f), -2.5, 7.5},
    };
    for (const Case& c : cases) {
        FunctionTable table;
        table.entries = {{NumberValue::fromInt64(0, NumberValue::Int32), c.low},
                         {NumberValue::fromInt64(100, NumberValue::Int32), c.high}};
        table.rebuild();
        table.saveToSetup(*sensor);

        // Only the low byte of the raw value reaches the table.
        input.setSimulatedInputValue(Variant(std::int64_t{0x1200}));
        expectSameValue(channel.currentValue(), Variant(c.lowShown), c.what);
        input.setSimulatedInputValue(Variant(std::int64_t{0x1264}));
        expectSameValue(channel.currentValue(), Variant(c.highShown), c.what);

        channel.setCurrentValue(Variant(c.lowShown));
        expectSameValue(input.simulatedInputValue(), Variant(std::int64_t{0}), c.what);
        channel.setCurrentValue(Variant(c.highShown));
        expectSameValue(input.simulatedInputValue(), Variant(std::int64_t{100}), c.what);
    }
}

// ---- shown to raw ----

TEST_F(SimPathsTest, MasksNarrowAtEveryChannelDownTheChain)
{
    // Top (mask 0x0FF0) over Middle (mask 0x00FF) over the input: only bits in both masks,
    // and in the caller's when there is one, reach the input.
    SetupChannel& input = sourceChannel(TID_A2D, "In");
    SetupChannel& middle = over("Middle", input);
    SetupChannel& top = over("Top", middle);
    edit([&] {
        middle.setSensorType(TID_BITMASK);
        top.setSensorType(TID_BITMASK);
    });
    put(top.sensorItem(), VID_LONG_BITMASK, std::uint32_t{0x0FF0});
    put(middle.sensorItem(), VID_BITMASK, std::uint16_t{0x00FF});
    // A caller's mask that no sensor on the way passes writes nothing: an empty intersection
    // is no licence to write every bit.
    struct Case
    {
        std::uint64_t callerMask;
        std::uint64_t stored;
    } cases[] = {{0, 0xA0F5}, {0x0C0, 0xA0C5}, {0xF00, 0xA005}, {0x00F, 0xA005}};
    for (const Case& c : cases) {
        input.setSimulatedInputValue(Variant(std::int64_t{0xA005}));
        top.setCurrentValue(Variant(std::int64_t{0xFFFF}), c.callerMask);
        EXPECT_EQ(input.simulatedInputValue().toUInt64(), c.stored) << "mask " << c.callerMask;
    }
    input.setSimulatedInputValue(Variant(std::int64_t{0xA005}));
    top.setCurrentValue(Variant(std::int64_t{0xFFFF}));
    expectSameValue(input.simulatedInputValue(), Variant(std::uint64_t{0xA0F5}), "masked writes store unsigned 64 bits");
}

TEST_F(SimPathsTest, ScalingAboveAMaskRoundTrips)
{
    // Top doubles the low nibble that Middle picks out of the input.
    SetupChannel& input = sourceChannel(TID_A2D, "In");
    SetupChannel& middle = over("Nibble", input);
    SetupChannel& top = over("Twice", middle);
    edit([&] { middle.setSensorType(TID_BITMASK); });
    put(middle.sensorItem(), VID_BITMASK, std::uint16_t{0x0F});
    put(top.sensorItem(), VID_MULTIPLIER, 2.0);
    input.setSimulatedInputValue(Variant(std::int64_t{0x55}));
    expectSameValue(top.currentValue(), Variant(10.0), "before");

    top.setCurrentValue(Variant(30.0));
    expectSameValue(input.simulatedInputValue(), Variant(std::uint64_t{0x5F}), "stored");
    expectSameValue(top.currentValue(), Variant(30.0), "after");
    EXPECT_EQ(middle.simulatedInputValue().kind(), VariantKind::Empty);
    EXPECT_EQ(top.simulatedInputValue().kind(), VariantKind::Empty);
}

TEST_F(SimPathsTest, MaskedWriteOverAnEmptyInputStartsFromZero)
{
    SetupChannel& input = sourceChannel(TID_A2D, "In");
    input.setCurrentValue(Variant(std::int32_t{0x1FF}), 0x0F0);
    expectSameValue(input.simulatedInputValue(), Variant(std::uint64_t{0x0F0}), "empty before");
    // The masked write keeps the bits outside the mask of a negative value as stored.
    input.setSimulatedInputValue(Variant(std::int64_t{-1}));
    input.setCurrentValue(Variant(std::int32_t{0}), 0xFF);
    expectSameValue(input.simulatedInputValue(), Variant(~std::uint64_t{0xFF}), "negative before");
}

TEST_F(SimPathsTest, InputStorageKindsByItemAndDataType)
{
    const double huge = 1e300;
    SetupChannel& a2d = sourceChannel(TID_A2D, "A2d");
    SetupChannel& a2dWithType = sourceChannel(TID_A2D, "A2dTyped");
    put(a2dWithType.item(), VID_CAN_DBC_DATA_TYPE, std::uint8_t{2});
    SetupChannel& gpsWithType = sourceChannel(TID_UBLOX_GPS_SOURCE, "GpsTyped");
    put(gpsWithType.item(), VID_CAN_DBC_DATA_TYPE, std::uint8_t{0});
    SetupChannel& vivur = sourceChannel(TID_VIVUR_CAN_SOURCE, "Vivur");
    SetupChannel& oddType = bind(rawSource("Odd"));
    put(oddType.item(), VID_CAN_DBC_DATA_TYPE, std::uint8_t{255});
    SetupChannel& protectedType = bind(rawSource("Protected"));
    put(protectedType.item(), VID_PROTECTED_CAN_DBC_DATA_TYPE, std::uint8_t{0});
    SetupChannel& unsignedType = bind(rawSource("Unsigned"));
    put(unsignedType.item(), VID_CAN_DBC_DATA_TYPE, std::uint8_t{1});

    struct Case
    {
        const char* what;
        SetupChannel* channel;
        Variant given;
        Variant stored;
    } cases[] = {
        {"analogue: truncated", &a2d, Variant(2.9), Variant(std::int64_t{2})},
        {"analogue: toward zero", &a2d, Variant(-2.9), Variant(std::int64_t{-2})},
        {"analogue: NaN", &a2d, Variant(SimPathsNaN), Variant(std::int64_t{0})},
        {"analogue: saturated", &a2d, Variant(huge), Variant(std::numeric_limits<std::int64_t>::max())},
        {"analogue: hexadecimal text", &a2d, Variant(kelm::String(L"0x10")), Variant(std::int64_t{16})},
        {"analogue: true", &a2d, Variant(true), Variant(std::int64_t{1})},
        {"data type before analogue", &a2dWithType, Variant(std::int32_t{3}), Variant(3.0f)},
        {"GPS before data type", &gpsWithType, Variant(kelm::String(L"abc")), Variant(kelm::String(L"abc"))},
        {"unknown data type, whatever the value", &oddType, Variant(kelm::String(L"abc")), Variant(std::int32_t{0})},
        {"protected data type", &protectedType, Variant(-3.5), Variant(std::int64_t{-3})},
        {"unsigned data type keeps the bits", &unsignedType, Variant(std::int32_t{-1}),
         Variant(std::numeric_limits<std::uint64_t>::max())},
        {"ViVuR below 32768", &vivur, Variant(std::int32_t{-40000}), Variant(std::int32_t{-40000})},
        {"ViVuR 65536 as 16 bits", &vivur, Variant(std::int64_t{65536}), Variant(std::int32_t{0})},
        {"ViVuR 70000 as 16 bits", &vivur, Variant(std::int64_t{70000}), Variant(std::int32_t{70000 - 65536})},
    };
    for (const Case& c : cases)
        expectSameValue(c.channel->inputStorageValue(c.given), c.stored, c.what);
}

TEST_F(SimPathsTest, UnconvertibleTextChangesNothingOnAnyPath)
{
    SetupChannel& input = sourceChannel(TID_A2D, "In");
    SetupChannel& masked = over("Masked", input);
    edit([&] { masked.setSensorType(TID_BITMASK); });
    put(masked.sensorItem(), VID_BITMASK, std::uint16_t{0x0F});
    SetupChannel& scaled = over("Scaled", masked);
    put(scaled.sensorItem(), VID_OFFSET, 1.0);
    SetupChannel& vivur = sourceChannel(TID_VIVUR_CAN_SOURCE, "Vivur");
    SetupChannel& floatSignal = bind(rawSource("Float"));
    put(floatSignal.item(), VID_CAN_DBC_DATA_TYPE, std::uint8_t{2});

    const Variant before(std::int64_t{0x33});
    struct Case
    {
        const char* what;
        SetupChannel* channel;
        SetupChannel* stores;
        std::uint64_t mask;
    } cases[] = {
        {"input", &input, &input, 0},
        {"input, masked", &input, &input, 0xF0},
        {"through a mask", &masked, &input, 0},
        {"through a scaling and a mask", &scaled, &input, 0},
        {"ViVuR", &vivur, &vivur, 0},
        {"float signal", &floatSignal, &floatSignal, 0},
    };
    for (const wchar_t* text : {L"seven", L"--1", L"x"}) {
        for (const Case& c : cases) {
            const std::string what = c.what + std::string(", ") + kelm::String(text).toUtf8();
            c.stores->setSimulatedInputValue(before);
            EXPECT_THROW(c.channel->setCurrentValue(Variant(kelm::String(text)), c.mask), kelm::BadStringConversion)
                << what;
            expectSameValue(c.stores->simulatedInputValue(), before, what);
        }
    }
}

// ---- logic channels ----

TEST_F(SimPathsTest, CombinatorsAfterAFalseCondition)
{
    // (x > 5) combined with (y < 3) while x > 5 fails: NOR, XOR and NOT show apart from AND
    // and OR only from here.
    SetupChannel& logic = ofType("Alarm", TID_ALARM);
    SetupChannel& x = sourceChannel(TID_A2D, "X");
    SetupChannel& y = sourceChannel(TID_A2D, "Y");
    edit([&] {
        logic.setSource(1, kelm::GuardedPtr<Channel>(&x));
        logic.setSource(2, kelm::GuardedPtr<Channel>(&y));
    });
    const kelm::RCPtr<SetupItem> first = condition(logic, 2, 5.0, std::nullopt);
    condition(logic, 1, 3.0, 0);
    x.setSimulatedInputValue(Variant(0.0));
    struct Case
    {
        std::uint8_t combinator;
        bool whenSecondFalse;
        bool whenSecondTrue;
    } cases[] = {
        {1, false, false}, {2, false, true}, {3, true, false}, {4, false, true},
        {5, true, true},   // NOT ignores the second comparison
        {6, false, false}, {255, false, false},
    };
    for (const Case& c : cases) {
        put(first, VID_LOGIC, c.combinator);
        y.setSimulatedInputValue(Variant(3.0));
        EXPECT_EQ(logic.currentValue(), Variant(c.whenSecondFalse)) << int(c.combinator);
        y.setSimulatedInputValue(Variant(2.0));
        EXPECT_EQ(logic.currentValue(), Variant(c.whenSecondTrue)) << int(c.combinator);
    }
}

TEST_F(SimPathsTest, CombinatorsAccumulateFromTheLeft)
{
    // Three conditions on one input holding 4: a = (x > 5) false, b = (x = 4) true, c = (x < 0)
    // false. Each pair of combinators and the result of ((a op1 b) op2 c).
    SetupChannel& logic = ofType("Alarm", TID_ALARM);
    SetupChannel& x = sourceChannel(TID_A2D, "X");
    x.setSimulatedInputValue(Variant(std::int32_t{4}));
    edit([&] {
        for (std::uint16_t input = 1; input <= 3; ++input)
            logic.setSource(input, kelm::GuardedPtr<Channel>(&x));
    });
    const kelm::RCPtr<SetupItem> a = condition(logic, 2, 5.0, std::nullopt);
    const kelm::RCPtr<SetupItem> b = condition(logic, 3, 4.0, std::nullopt);
    condition(logic, 1, 0.0, 0);
    struct Case
    {
        std::uint8_t first;
        std::uint8_t second;
        bool result;
    } cases[] = {
        {2, 1, false},   // (F or T) and F
        {2, 3, false},   // not ((F or T) or F)
        {1, 3, true},    // not ((F and T) or F)
        {4, 4, true},    // (F xor T) xor F
        {2, 5, false},   // not (F or T)
        {5, 1, false},   // (not F) and F
        {3, 2, false},   // not (F or T) or F
        {0, 1, false},   // a alone
    };
    for (const Case& c : cases) {
        put(a, VID_LOGIC, c.first);
        put(b, VID_LOGIC, c.second);
        EXPECT_EQ(logic.currentValue(), Variant(c.result)) << int(c.first) << ", " << int(c.second);
    }
}

TEST_F(SimPathsTest, ComparisonsAndTheirDefaults)
{
    SetupChannel& logic = ofType("Alarm", TID_ALARM);
    SetupChannel& x = sourceChannel(TID_A2D, "X");
    edit([&] { logic.setSource(1, kelm::GuardedPtr<Channel>(&x)); });
    const kelm::RCPtr<SetupItem> test = condition(logic, std::nullopt, std::nullopt, std::nullopt);

    // Without a comparator and a threshold the test is x < 0.
    x.setSimulatedInputValue(Variant(-0.5));
    EXPECT_EQ(logic.currentValue(), Variant(true));
    x.setSimulatedInputValue(Variant(0.0));
    EXPECT_EQ(logic.currentValue(), Variant(false));

    // Each comparison below, at and above the threshold 2, and against a NaN threshold.
    struct Case
    {
        std::uint8_t comparator;
        bool below;
        bool at;
        bool above;
        bool nanThreshold;
    } cases[] = {
        {1, true, false, false, false}, {2, false, false, true, false}, {3, false, true, false, false},
        {4, true, false, true, true},   {5, true, true, false, false},  {6, false, true, true, false},
    };
    for (const Case& c : cases) {
        put(test, VID_COMPARATOR, c.comparator);
        put(test, VID_DOUBLE, 2.0);
        const std::pair<double, bool> checks[] = {{1.5, c.below}, {2.0, c.at}, {2.5, c.above}};
        for (const auto& [value, expected] : checks) {
            x.setSimulatedInputValue(Variant(value));
            EXPECT_EQ(logic.currentValue(), Variant(expected)) << int(c.comparator) << " at " << value;
        }
        put(test, VID_DOUBLE, SimPathsNaN);
        EXPECT_EQ(logic.currentValue(), Variant(c.nanThreshold)) << int(c.comparator) << " with a NaN threshold";
    }
}

TEST_F(SimPathsTest, LogicStopsAfterSixtyFiveConditions)
{
    // Conditions without a source read the logic channel's own input value. The first 64
    // fail and are joined by OR; whether the result is true says which later ones were read.
    SetupChannel& logic = ofType("Alarm", TID_ALARM);
    logic.setSimulatedInputValue(Variant(6.0));
    std::vector<kelm::RCPtr<SetupItem>> conditions;
    for (int k = 1; k <= 64; ++k)
        conditions.push_back(condition(logic, 2, 100.0, 2));
    const kelm::RCPtr<SetupItem> sixtyFifth = condition(logic, 2, 100.0, 2);
    condition(logic, 2, 5.0, 0);   // true, but the 66th
    EXPECT_EQ(logic.currentValue(), Variant(false));

    put(sixtyFifth, VID_DOUBLE, 5.0);
    EXPECT_EQ(logic.currentValue(), Variant(true));
}

TEST_F(SimPathsTest, LogicWithoutAValueAtTheFirstConditionIsEmpty)
{
    SetupChannel& logic = ofType("Alarm", TID_ALARM);
    SetupChannel& x = sourceChannel(TID_A2D, "X");
    edit([&] { logic.setSource(1, kelm::GuardedPtr<Channel>(&x)); });
    condition(logic, 4, 1.0, 0);
    EXPECT_EQ(logic.currentValue().kind(), VariantKind::Empty);
    // Without conditions the result is false, not empty.
    SetupChannel& bare = ofType("Bare", TID_ALARM);
    EXPECT_EQ(bare.currentValue(), Variant(false));
}

// ---- notification channels ----

TEST_F(SimPathsTest, NotificationSkipsMessagesWithoutALiveTrueCondition)
{
    SetupChannel& notification = ofType("Warn", TID_ERROR_STRING);
    SetupChannel& yes = sourceChannel(TID_A2D, "Yes");
    yes.setSimulatedInputValue(Variant(std::int32_t{1}));
    const kelm::RCPtr<SetupItem> unbound = edit([&] {
        kelm::RCPtr<SetupItem> item(setupItem().appendChild(TID_A2D).get());
        item->setString(VID_NAME, kelm::String(L"Unbound"));
        return item;
    });
    // 0: no link at all; 1: its condition's item has no channel; 2: its link is a child of
    // another type numbered 2; 3: the first to show; 4: also true, never reached.
    message(notification, 0, L"no link", {});
    message(notification, 1, L"dead condition", unbound);
    message(notification, 2, L"wrong link type", {});
    const kelm::RCPtr<SetupItem> decoy = addChild(notification.item(), TID_SOURCE);
    put(decoy, VID_IDNUM, std::uint16_t{2});
    connect(decoy, 68, yes.item());
    message(notification, 3, L"dead value @ stays", yes.item(), unbound);
    message(notification, 4, L"later", yes.item());

    expectSameValue(notification.currentValue(), Variant(kelm::String(L"dead value @ stays")), "first live message");
}

TEST_F(SimPathsTest, NotificationTextTakesTheFormattedScaledValueOnce)
{
    SetupChannel& notification = ofType("Warn", TID_ERROR_STRING);
    SetupChannel& yes = sourceChannel(TID_A2D, "Yes");
    yes.setSimulatedInputValue(Variant(true));
    SetupChannel& raw = sourceChannel(TID_A2D, "Raw");
    raw.setSimulatedInputValue(Variant(std::int64_t{7}));
    SetupChannel& value = over("Value", raw);
    put(value.sensorItem(), VID_MULTIPLIER, 1.5);
    const kelm::RCPtr<SetupItem> shown = message(notification, 0, L"@@ and @", yes.item(), value.item());
    edit([&] { shown->setString(VID_FORMAT, kelm::String(L"0.00")); });

    std::vector<double> seen;
    const SimulatedValueFormatterScope formatter([&](double v, const kelm::String& format, const ::Setup* setup) {
        seen.push_back(v);
        EXPECT_EQ(format, kelm::String(L"0.00"));
        EXPECT_EQ(setup, notification.setup());
        return std::string("10.50");
    });
    expectSameValue(notification.currentValue(), Variant(kelm::String(L"10.50@ and @")), "formatted");
    EXPECT_EQ(seen, std::vector<double>{10.5});
}

TEST_F(SimPathsTest, FirstTrueMessageWinsEvenWithoutText)
{
    SetupChannel& notification = ofType("Warn", TID_ERROR_STRING);
    SetupChannel& yes = sourceChannel(TID_A2D, "Yes");
    yes.setSimulatedInputValue(Variant(std::int32_t{1}));
    message(notification, 0, nullptr, yes.item());
    message(notification, 1, L"second", yes.item());
    expectSameValue(notification.currentValue(), Variant(kelm::String()), "empty text of the first");
}
