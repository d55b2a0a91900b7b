// LogSensorInfo: its defaults, loading from and saving to sensor items of every scaling kind,
// copies, signedness, gain windows and formatters.
#include "logdata/vlx_logsensorinfo.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "data/kelm_numbervalue.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using kelm::NumberValue;
using kelm::String;
using vlx::LogSensorInfo;

namespace {

// Sensor items in an engine session of their own.
class LogSensorItems : public ::testing::Test
{
protected:
    // Appends one child below the parent, or below the session's root when none is given, and
    // returns the last child of that type, which is the one just added.
    OB5_Item item(std::uint16_t typeId, OB5_Item parent = nullptr)
    {
        const OB5_Item under = parent != nullptr ? parent : OB5_getRoot(m_session.handle());
        EXPECT_EQ(OB5_appendItems(under, typeId, 1), OB5_OK);
        return OB5_getItem(under, typeId, OB5_getItemCount(under, typeId) - 1);
    }

    // The value is stored with exactly the size of T, so the argument's type decides the stored
    // width. That is why callers spell out types such as std::uint8_t; a plain int would be
    // written as an int.
    template <class T>
    static void put(OB5_Item target, std::uint16_t vid, T value)
    {
        ASSERT_EQ(OB5_setValue(target, vid, &value, sizeof value), OB5_OK);
    }
    static void putText(OB5_Item target, std::uint16_t vid, const char* text) { OB5_setUtf8(target, vid, text); }
    static bool has(OB5_Item target, std::uint16_t vid) { return OB5_valueHandle(target, vid) != nullptr; }
    // Reads succeed only if the stored size equals that of T, so each get also checks the width
    // that save chose.
    template <class T>
    static T get(OB5_Item target, std::uint16_t vid)
    {
        T value{};
        EXPECT_TRUE(Obsidia5::getValueExact(target, vid, &value, sizeof value)) << vid;
        return value;
    }

    // The sensor saved into a fresh item of its scaling kind and loaded again.
    LogSensorInfo roundTrip(const LogSensorInfo& sensor)
    {
        // The scaling kind serves as the item's type here, so a sensor has to have it set before
        // it goes through this helper.
        const OB5_Item fresh = item(static_cast<std::uint16_t>(sensor.scalingKind));
        EXPECT_TRUE(sensor.save(fresh));
        LogSensorInfo back;
        EXPECT_TRUE(back.load(fresh));
        return back;
    }

    // The test framework builds a new fixture for each test, so no items carry over from one test
    // to the next.
    Obsidia5::Session m_session;
};

// Joins type code and value, so that a number of the right size but the wrong kind still differs:
// the real 1 reads "72:1.000000".
std::string shown(const NumberValue& value)
{
    std::string text = std::to_string(value.type()) + ":";
    if (NumberValue::isFloatingType(value.type()))
        return text + std::to_string(value.toDouble());
    return text + std::to_string(value.payload());
}

} // namespace

TEST(LogSensorInfo, Defaults)
{
    const LogSensorInfo sensor;
    // 10 lies just past the window range 1 to 9, so a new sensor takes elements whole, as the
    // hasGainWindow check at the end confirms.
    EXPECT_EQ(sensor.gain, 10);
    EXPECT_EQ(sensor.sampleWidth, 2);
    EXPECT_EQ(sensor.flags, 0x1000);
    EXPECT_TRUE(sensor.conversion.isIdentity());
    EXPECT_EQ(shown(sensor.conversion.a), "72:1.000000");
    EXPECT_EQ(sensor.bitMask, 0u);
    EXPECT_FALSE(sensor.formatter);
    EXPECT_EQ(sensor.formatKind, 2);
    EXPECT_EQ(sensor.index, -1);
    EXPECT_EQ(sensor.itemId, -1);
    EXPECT_EQ(sensor.rawType, 0);
    EXPECT_EQ(sensor.scalingKind, 0);
    EXPECT_TRUE(sensor.functionTable.entries.empty());
    EXPECT_EQ(sensor.formula.maximum, 65535.0);
    EXPECT_FALSE(sensor.isLittleEndian());
    EXPECT_FALSE(sensor.hasGainWindow());
}

TEST_F(LogSensorItems, DataTypeGivesRawSizeGainAndSignedness)
{
    // A known type fixes the raw size, and the gain is then adjusted to it: at two bytes it
    // becomes 0, at other sizes a 0 becomes 10 and other gains stay. Without a known type it works
    // the other way round and the gain gives the size. An absent gain reads as 0, just like a
    // stored 0.
    struct Case
    {
        int typeIndex;   // -1: no VID_DATA_TYPE
        int storedGain;  // -1: no VID_GAIN
        int wantType;
        int wantSize;
        int wantGain;
        bool wantSigned;
    } cases[] = {
        {9, 5, 130, 2, 0, true},     // signed 16-bit: raw size 2 cancels the gain
        {3, 0, 4, 4, 10, false},     // unsigned 32-bit with gain 0: no window, gain 10
        {3, 4, 4, 4, 4, false},      // a gain that is not 0 stays
        {10, -1, 129, 1, 10, true},  // signed 8-bit, gain absent (0) becomes 10
        {1, 0, 68, 4, 10, false},    // float32
        {2, 0, 4, 4, 10, false},     // an alternate index gives its type
        {200, 3, 0, 1, 3, false},    // outside the table: no type, the gain decides
        {-1, 0, 0, 2, 0, false},     // no type, gain 0: two bytes
        {-1, 7, 0, 1, 7, false},     // no type, a window: one byte
    };
    for (const Case& c : cases) {
        const OB5_Item sensorItem = item(TID_SCALAR);
        if (c.typeIndex >= 0)
            put(sensorItem, VID_DATA_TYPE, static_cast<std::uint8_t>(c.typeIndex));
        if (c.storedGain >= 0)
            put(sensorItem, VID_GAIN, static_cast<std::int8_t>(c.storedGain));
        // A new sensor for each row keeps the gain and type of the row before from leaking in.
        LogSensorInfo sensor;
        ASSERT_TRUE(sensor.load(sensorItem)) << c.typeIndex;
        EXPECT_EQ(sensor.rawType, c.wantType) << c.typeIndex;
        EXPECT_EQ(sensor.sampleWidth, c.wantSize) << c.typeIndex;
        EXPECT_EQ(sensor.gain, c.wantGain) << c.typeIndex;
        EXPECT_EQ(sensor.hasFlag(LogSensorInfo::Signed), c.wantSigned) << c.typeIndex;
    }
}

TEST_F(LogSensorItems, TheScalingKindSelectsItsFlagAndUnknownKindsLoadNothing)
{
    // Two kinds, TID_INTEGRATE and TID_INTEGRATOR, share the flag 0x8, so the flag alone does not
    // tell them apart; scalingKind does.
    const struct
    {
        std::uint16_t type;
        std::uint16_t flag;
    } kinds[] = {{TID_SCALAR, 0x2},  {TID_RATIONAL, 0x4},        {TID_INTEGRATE, 0x8}, {TID_INTEGRATOR, 0x8},
                 {TID_BITMASK, 0x10}, {TID_FUNCTION, 0x20},       {TID_FUNCTION_STRING, 0x40},
                 {TID_COMSTR, 0x80},  {TID_BIT_STRING, 0x100},    {TID_MATHS, 0x200}};
    for (const auto& kind : kinds) {
        const OB5_Item sensorItem = item(kind.type);
        LogSensorInfo sensor;
        ASSERT_TRUE(sensor.load(sensorItem)) << kind.type;
        // Masking with ScalingBits leaves the default and sign bits out of the comparison.
        EXPECT_EQ(sensor.flags & LogSensorInfo::ScalingBits, kind.flag) << kind.type;
        EXPECT_EQ(sensor.scalingKind, kind.type);
        EXPECT_GE(sensor.itemId, 0) << "named by the item's own type";
        EXPECT_GT(sensor.index, 0) << "the item's bookmark";
    }

    // An unknown type, or an unknown kind named by value: false, and the sensor as it was.
    LogSensorInfo sensor;
    const OB5_Item known = item(TID_SCALAR);
    putText(known, VID_NAME, "Oil");
    ASSERT_TRUE(sensor.load(known));
    // The sensor now holds a complete good load, against which the refused ones are compared.
    const std::int32_t bookmark = sensor.index;
    const OB5_Item unknown = item(109);
    putText(unknown, VID_NAME, "Other");
    const OB5_Item byValue = item(TID_SCALAR);
    // The item's own type is a known one, but the kind named by value takes precedence, and 77 is
    // none that load accepts.
    put(byValue, VID_SCALING_TYPE, std::uint16_t{77});
    // load has to settle the kind before it writes a field; otherwise the first refused item would
    // leave the name "Other" behind.
    for (const OB5_Item refused : {unknown, byValue}) {
        EXPECT_FALSE(sensor.load(refused));
        EXPECT_EQ(sensor.name, String(L"Oil"));
        EXPECT_EQ(sensor.scalingKind, TID_SCALAR);
        EXPECT_EQ(sensor.flags & LogSensorInfo::ScalingBits, LogSensorInfo::Linear);
        EXPECT_EQ(sensor.index, bookmark);
    }
    EXPECT_FALSE(sensor.load(nullptr));
}

TEST_F(LogSensorItems, AScalingNamedByValueReadsItsFirstChildOfThatType)
{
    const OB5_Item sensorItem = item(TID_SCALAR);
    put(sensorItem, VID_SCALING_TYPE, std::uint16_t{TID_FUNCTION});
    put(sensorItem, VID_INTERPOLATE, std::uint8_t{1});
    const OB5_Item table = item(TID_FUNCTION, sensorItem);
    put(table, VID_INTERPOLATE, std::uint8_t{0});
    // The pairs are stored with raw 10 before raw 0. Finding 30 at entry 1 afterwards shows that
    // load puts them in ascending raw order.
    for (const double raw : {10.0, 0.0}) {
        const OB5_Item pair = item(TID_FT_IOPAIR, table);
        put(pair, VID_FTI_DOUBLE, raw);
        put(pair, VID_FTO_DOUBLE, raw * 3.0);
    }
    LogSensorInfo sensor;
    ASSERT_TRUE(sensor.load(sensorItem));
    EXPECT_EQ(sensor.scalingKind, TID_FUNCTION);
    // The kind came from a value and not from the item's type, so there is no item id to keep.
    EXPECT_EQ(sensor.itemId, -1);
    EXPECT_TRUE(sensor.hasFlag(LogSensorInfo::Table));
    ASSERT_EQ(sensor.functionTable.entries.size(), 2u);
    EXPECT_EQ(sensor.functionTable.entries[1].real.toDouble(), 30.0);
    EXPECT_FALSE(sensor.functionTable.interpolate) << "the child's setting";

    // Without a child of that type the item itself holds the scaling.
    const OB5_Item alone = item(TID_SCALAR);
    put(alone, VID_SCALING_TYPE, std::uint16_t{TID_FUNCTION});
    put(alone, VID_INTERPOLATE, std::uint8_t{0});
    const OB5_Item pair = item(TID_FT_IOPAIR, alone);
    put(pair, VID_FTI_DOUBLE, 4.0);
    // The sensor still holds two entries from the load above; finding one afterwards shows that a
    // load replaces the table and does not append to it.
    ASSERT_TRUE(sensor.load(alone));
    ASSERT_EQ(sensor.functionTable.entries.size(), 1u);
    EXPECT_EQ(sensor.functionTable.entries[0].raw.toDouble(), 4.0);
}

TEST_F(LogSensorItems, ACopyHasTheSettingsAndNoBookmark)
{
    const OB5_Item sensorItem = item(TID_RATIONAL);
    putText(sensorItem, VID_NAME, "Boost");
    putText(sensorItem, VID_COMMENT, "manifold");
    putText(sensorItem, VID_UNITS, "pressure:kPa");
    putText(sensorItem, VID_FORMAT, "999.9");
    put(sensorItem, VID_MIN, -5.0);
    put(sensorItem, VID_MAX, 250.0);
    put(sensorItem, VID_RATIONAL_N1, 2.0);
    put(sensorItem, VID_RATIONAL_D1, 0.5);
    put(sensorItem, VID_BITMASK_64, std::uint64_t{0xFFF0});
    put(sensorItem, VID_LITTLE_ENDIAN, std::uint8_t{1});
    LogSensorInfo sensor;
    ASSERT_TRUE(sensor.load(sensorItem));
    // Checked on the source first, since a copy without a bookmark proves nothing if the source
    // had none either.
    ASSERT_GT(sensor.index, 0);
    ASSERT_TRUE(sensor.formatter);

    const kelm::RCPtr<LogSensorInfo> copy = sensor.clone();
    EXPECT_EQ(copy->index, -1);
    // The reference count belongs to the object and is not copied: the clone starts with the one
    // reference returned here.
    EXPECT_EQ(copy->refCount(), 1);
    EXPECT_EQ(copy->name, String(L"Boost"));
    EXPECT_EQ(copy->comment, String(L"manifold"));
    // The stored text puts the quantity before the unit, while UnitID takes the unit first.
    EXPECT_EQ(copy->units, kelm::units::UnitID(L"kPa", L"pressure"));
    EXPECT_EQ(copy->minimum, -5.0);
    EXPECT_EQ(copy->maximum, 250.0);
    EXPECT_EQ(copy->conversion, sensor.conversion);
    // VID_RATIONAL_D1 ends up in c, the denominator's factor of x.
    EXPECT_EQ(shown(copy->conversion.c), "72:0.500000");
    EXPECT_EQ(copy->bitMask, 0xFFF0u);
    EXPECT_EQ(copy->flags, sensor.flags);
    EXPECT_EQ(copy->scalingKind, sensor.scalingKind);
    EXPECT_EQ(copy->itemId, sensor.itemId);
    EXPECT_EQ(copy->formatter.get(), sensor.formatter.get()) << "formatters are shared";
    // The copy constructor has to drop the bookmark just as clone does.
    const LogSensorInfo direct(sensor);
    EXPECT_EQ(direct.index, -1);
    EXPECT_EQ(direct.formatText, String(L"999.9"));
}

TEST_F(LogSensorItems, SaveWritesWhatIsSetAndDeletesWhatIsEmpty)
{
    const OB5_Item sensorItem = item(TID_SCALAR);
    // The item starts out filled with old values, so that an entry missing after the save was
    // really deleted and not merely never written.
    for (const std::uint16_t vid : {VID_COMMENT, VID_FORMAT, VID_UNITS, VID_MATH_FUNCTION})
        putText(sensorItem, vid, "old");
    put(sensorItem, VID_LONG_BITMASK, std::uint32_t{7});
    put(sensorItem, VID_BITMASK_64, std::uint64_t{7});
    put(sensorItem, VID_BITMASK, std::uint16_t{7});
    put(sensorItem, VID_LITTLE_ENDIAN, std::uint8_t{1});
    put(sensorItem, VID_DATA_TYPE, std::uint8_t{3});

    LogSensorInfo sensor;
    sensor.name = L"Speed";
    sensor.gain = 3;
    // Bit 0 is the sign flag, read back below as VID_SIGNED 1. ByteOrderGiven is left out, so the
    // stored byte order has to go.
    sensor.flags = 0x1001 | LogSensorInfo::Linear;
    sensor.minimum = 1.5;
    sensor.maximum = 9.5;
    sensor.conversion = kelmcom::RationalFunction::linear(NumberValue::fromDouble(0.25), NumberValue::fromDouble(-1.0));
    sensor.scalingKind = TID_SCALAR;
    ASSERT_TRUE(sensor.save(sensorItem));

    // Each entry here matches a field at its empty value: no comment, format or units, a mask of 0
    // that clears all three widths, and a raw type of 0 that clears the data type.
    for (const std::uint16_t vid : {VID_COMMENT, VID_FORMAT, VID_UNITS, VID_LONG_BITMASK, VID_BITMASK_64, VID_BITMASK,
                                    VID_LITTLE_ENDIAN, VID_DATA_TYPE, VID_RECIPROCAL, VID_SCALING_TYPE})
        EXPECT_FALSE(has(sensorItem, vid)) << vid;
    EXPECT_EQ(Obsidia5::getUtf8(sensorItem, VID_NAME), "Speed");
    // The gain is written as a single byte.
    EXPECT_EQ(OB5_getValueSize(sensorItem, VID_GAIN), 1u);
    EXPECT_EQ(get<std::int8_t>(sensorItem, VID_GAIN), 3);
    EXPECT_EQ(get<std::uint8_t>(sensorItem, VID_SIGNED), 1);
    EXPECT_EQ(get<double>(sensorItem, VID_MIN), 1.5);
    EXPECT_EQ(get<double>(sensorItem, VID_MAX), 9.5);
    // The linear form stores factor and offset as two doubles, so none of the rational
    // coefficients appears.
    EXPECT_EQ(get<double>(sensorItem, VID_MULTIPLIER), 0.25);
    EXPECT_EQ(get<double>(sensorItem, VID_OFFSET), -1.0);
    EXPECT_FALSE(has(sensorItem, VID_RATIONAL_N1)) << "the linear form";
    EXPECT_TRUE(has(sensorItem, VID_MATH_FUNCTION)) << "only a maths sensor writes its text";

    // What is set goes out at its widths.
    sensor.comment = L"c";
    sensor.formatText = L"99";
    sensor.units = kelm::units::UnitID(L"km/h", L"speed");
    sensor.bitMask = 0x1234567890ABCDEFull;
    // BitMask16 lets the 16-bit entry be written as well. The narrower entries get the mask's low
    // bits, 0x90ABCDEF and 0xCDEF. ByteOrderGiven without LittleEndian stores an explicit 0
    // instead of leaving the entry out.
    sensor.flags |= LogSensorInfo::BitMask16 | LogSensorInfo::ByteOrderGiven;
    sensor.rawType = 130;
    ASSERT_TRUE(sensor.save(sensorItem));
    EXPECT_EQ(Obsidia5::getUtf8(sensorItem, VID_COMMENT), "c");
    EXPECT_EQ(Obsidia5::getUtf8(sensorItem, VID_UNITS), "speed:km/h");
    EXPECT_EQ(get<std::uint32_t>(sensorItem, VID_LONG_BITMASK), 0x90ABCDEFu);
    EXPECT_EQ(get<std::uint64_t>(sensorItem, VID_BITMASK_64), 0x1234567890ABCDEFull);
    EXPECT_EQ(get<std::uint16_t>(sensorItem, VID_BITMASK), 0xCDEF);
    EXPECT_EQ(get<std::uint8_t>(sensorItem, VID_LITTLE_ENDIAN), 0) << "big-endian: bit 11 clear";
    // The item stores the type's table index, not its code: 130 goes out as 9, the reverse of what
    // load does.
    EXPECT_EQ(get<std::uint8_t>(sensorItem, VID_DATA_TYPE), 9);

    EXPECT_FALSE(sensor.save(nullptr));
}

TEST_F(LogSensorItems, MaskAndByteOrderSurviveSaveAndLoad)
{
    const struct
    {
        // Bit 10 says that an order was given and bit 11 that it is little-endian. "Big-endian,
        // given" and "not given" must stay distinct after loading although both answer false to
        // isLittleEndian.
        std::uint16_t byteOrder;   // bits 10 and 11
        bool wantLittle;
    } orders[] = {{0x0C00, true}, {0x0400, false}, {0x0000, false}};
    for (const auto& order : orders) {
        LogSensorInfo sensor;
        sensor.scalingKind = TID_BITMASK;
        sensor.flags = LogSensorInfo::DefaultFlags | LogSensorInfo::BitMask16 | order.byteOrder;
        // The mask fits into 16 bits, so each stored width holds it in full and it does not matter
        // which one load takes.
        sensor.bitMask = 0xBEEF;
        const LogSensorInfo back = roundTrip(sensor);
        EXPECT_EQ(back.bitMask, 0xBEEFu) << order.byteOrder;
        EXPECT_EQ(back.flags & 0x0C00, order.byteOrder);
        EXPECT_EQ(back.isLittleEndian(), order.wantLittle);
    }
    // Of the three stored widths the last present wins, the 16-bit one only for TID_BITMASK.
    const OB5_Item widths = item(TID_BITMASK);
    put(widths, VID_BITMASK, std::uint16_t{0x00FF});
    LogSensorInfo sensor;
    ASSERT_TRUE(sensor.load(widths));
    EXPECT_EQ(sensor.bitMask, 0x00FFu);
    // A wider entry replaces the narrower one and is not merged with it: the result is 0xFFFF0000
    // and not 0xFFFF00FF.
    put(widths, VID_LONG_BITMASK, std::uint32_t{0xFFFF0000});
    ASSERT_TRUE(sensor.load(widths));
    EXPECT_EQ(sensor.bitMask, 0xFFFF0000u);
    put(widths, VID_BITMASK_64, ~std::uint64_t{0});
    ASSERT_TRUE(sensor.load(widths));
    EXPECT_EQ(sensor.bitMask, ~std::uint64_t{0});
    const OB5_Item scalar = item(TID_SCALAR);
    put(scalar, VID_BITMASK, std::uint16_t{0x00FF});
    // The sensor still has all 64 mask bits set from the step before, so the 0 shows that load
    // resets the mask when it finds no entry it uses.
    ASSERT_TRUE(sensor.load(scalar));
    EXPECT_EQ(sensor.bitMask, 0u);
}

TEST_F(LogSensorItems, ConversionsAndTablesSurviveSaveAndLoad)
{
    LogSensorInfo rational;
    rational.scalingKind = TID_RATIONAL;
    rational.flags |= LogSensorInfo::Rational;
    rational.conversion = {NumberValue::fromDouble(3.0), NumberValue::fromDouble(-2.0), NumberValue::fromDouble(0.5),
                           NumberValue::fromDouble(4.0)};
    EXPECT_EQ(roundTrip(rational).conversion, rational.conversion);

    LogSensorInfo table;
    table.scalingKind = TID_FUNCTION;
    table.flags |= LogSensorInfo::Table;
    table.functionTable.entries = {{NumberValue::fromDouble(0.0), NumberValue::fromDouble(-40.0)},
                                   {NumberValue::fromDouble(1023.0), NumberValue::fromDouble(150.0)}};
    table.functionTable.interpolate = false;
    // The entries and the interpolation setting were changed directly, so the table is rebuilt
    // before it is saved.
    table.functionTable.rebuild();
    const LogSensorInfo back = roundTrip(table);
    ASSERT_EQ(back.functionTable.entries.size(), 2u);
    EXPECT_EQ(back.functionTable.entries[1].raw.toDouble(), 1023.0);
    EXPECT_EQ(back.functionTable.entries[1].real.toDouble(), 150.0);
    EXPECT_FALSE(back.functionTable.interpolate);
    // Without interpolation, raw 1000 takes the value of the entry at 1023. A straight line
    // between the two entries would give about 145.7.
    EXPECT_EQ(back.functionTable.evaluate(NumberValue::fromDouble(1000.0)).toDouble(), 150.0);

    LogSensorInfo bits;
    bits.scalingKind = TID_BIT_STRING;
    bits.flags |= LogSensorInfo::BitString;
    bits.bitStrings.items = {{1, 0x4, L"Low"}, {0, 0x1, L"On"}};
    bits.bitStrings.matchOnValue = true;
    // The items are listed out of order and sorted before saving, because the loaded list is
    // compared with this one item by item.
    bits.bitStrings.sortItems();
    const LogSensorInfo bitsBack = roundTrip(bits);
    EXPECT_EQ(bitsBack.bitStrings.items, bits.bitStrings.items);
    EXPECT_TRUE(bitsBack.bitStrings.matchOnValue);
    EXPECT_EQ(bitsBack.bitStrings.find(0x1), String(L"On"));

    LogSensorInfo counted;
    counted.scalingKind = TID_COMSTR;
    counted.flags |= LogSensorInfo::Count;
    // A negative count shows that the sign survives the stored form.
    counted.count = -12;
    EXPECT_EQ(roundTrip(counted).count, -12);
}

TEST_F(LogSensorItems, AFunctionStringOnTheItemIsLeftAsItWas)
{
    const OB5_Item sensorItem = item(TID_FUNCTION_STRING);
    putText(sensorItem, VID_NAME, "Gear");
    // The entries have a level of their own below them, and one pair sits directly on the item, so
    // a save that touched either level would show.
    for (int i = 0; i < 3; ++i) {
        const OB5_Item entry = item(TID_GROUP, sensorItem);
        put(entry, VID_FTI_DOUBLE, i * 1.5);
        putText(entry, VID_NAME, ("gear " + std::to_string(i)).c_str());
        item(TID_FT_IOPAIR, entry);
    }
    item(TID_FT_IOPAIR, sensorItem);
    Obsidia5::Session before;
    // The copy lives in a second session, out of reach of the save being tested.
    const OB5_Item kept = OB5_copyItem(sensorItem, OB5_getRoot(before.handle()));
    ASSERT_NE(kept, nullptr);

    LogSensorInfo sensor;
    ASSERT_TRUE(sensor.load(sensorItem));
    EXPECT_TRUE(sensor.hasFlag(LogSensorInfo::FunctionText));
    sensor.name = L"Gear position";
    ASSERT_TRUE(sensor.save(sensorItem));
    // The comparison runs in both directions, so an entry present on one side alone shows up even
    // if a single pass walks just its first argument.
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(kept, sensorItem));
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(sensorItem, kept));
    EXPECT_EQ(Obsidia5::getUtf8(sensorItem, VID_NAME), "Gear position");
}

TEST_F(LogSensorItems, MathsSensorsTakeTheirTextOrMakeItFromTheFormula)
{
    // Adds one group child per code, each holding its operator as a 16-bit value; load turns every
    // such child into a term of the formula.
    const auto termsOf = [this](OB5_Item sensorItem, std::initializer_list<std::uint16_t> codes) {
        for (const std::uint16_t code : codes)
            put(item(TID_GROUP, sensorItem), VID_OPERATOR, code);
    };
    const OB5_Item withText = item(TID_MATHS);
    putText(withText, VID_MATH_FUNCTION, "'Oil' * 2");
    // The stored text does not have to match the terms. Load takes the text as it stands and still
    // reads the three terms.
    termsOf(withText, {0, 1, 0});
    LogSensorInfo sensor;
    ASSERT_TRUE(sensor.load(withText));
    EXPECT_EQ(sensor.mathFunction, String(L"'Oil' * 2"));
    EXPECT_EQ(sensor.formula.terms.size(), 3u);

    const OB5_Item fromTerms = item(TID_MATHS);
    termsOf(fromTerms, {0, 1, 0});
    // With no text stored, load composes one from the terms, replacing the text left from the item
    // before.
    ASSERT_TRUE(sensor.load(fromTerms));
    EXPECT_FALSE(sensor.mathFunction.empty());
    EXPECT_NE(sensor.mathFunction.find(L"+"), String::npos) << sensor.mathFunction.ToStdString();

    // Terms that cannot be read: the sensor loads without a text.
    const OB5_Item unreadable = item(TID_MATHS);
    termsOf(unreadable, {19});
    // A formula that cannot be turned into text does not fail the load. The sensor still had the
    // composed text, so the empty result shows that it was cleared.
    ASSERT_TRUE(sensor.load(unreadable));
    EXPECT_TRUE(sensor.mathFunction.empty());

    // A text formula is not this kind of sensor.
    const OB5_Item textFormula = item(TID_MATHS);
    putText(textFormula, VID_LONG_VARSTR, "a + b");
    // The item's type is a maths kind like the others, but with VID_LONG_VARSTR present load
    // refuses it.
    EXPECT_FALSE(sensor.load(textFormula));

    // Saved without terms, the item's term children go.
    LogSensorInfo noTerms;
    noTerms.scalingKind = TID_MATHS;
    noTerms.flags |= LogSensorInfo::Maths;
    noTerms.mathFunction = L"'a'";
    // fromTerms still has its three term children. The save removes them, or a later load would
    // pair the new text with the old terms.
    ASSERT_TRUE(noTerms.save(fromTerms));
    EXPECT_EQ(OB5_getItemCount(fromTerms, TID_GROUP), 0);
    EXPECT_EQ(Obsidia5::getUtf8(fromTerms, VID_MATH_FUNCTION), "'a'");
}

TEST_F(LogSensorItems, ALoadOfAnotherScalingClearsEveryScalingBit)
{
    LogSensorInfo sensor;
    // The first load leaves a scaling bit behind that the second one has to remove; merely adding
    // Linear would leave both set.
    ASSERT_TRUE(sensor.load(item(TID_BIT_STRING)));
    ASSERT_TRUE(sensor.hasFlag(LogSensorInfo::BitString));
    const OB5_Item reciprocal = item(TID_SCALAR);
    put(reciprocal, VID_RECIPROCAL, std::uint8_t{1});
    ASSERT_TRUE(sensor.load(reciprocal));
    EXPECT_EQ(sensor.flags & LogSensorInfo::ScalingBits, LogSensorInfo::Linear);
    // Reciprocal is set although the comparison above found Linear alone, so it lies outside
    // ScalingBits and has to be tested by itself.
    EXPECT_TRUE(sensor.hasFlag(LogSensorInfo::Reciprocal));
    EXPECT_TRUE(sensor.hasFlag(LogSensorInfo::DefaultBit));
}

TEST_F(LogSensorItems, BadValuesGiveTheDefaults)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const OB5_Item sensorItem = item(TID_SCALAR);
    put(sensorItem, VID_GAIN, std::uint16_t{5});          // two bytes: the first one counts
    put(sensorItem, VID_MIN, 3.0f);                       // too narrow: absent
    put(sensorItem, VID_MAX, nan);
    put(sensorItem, VID_MULTIPLIER, std::uint16_t{2});    // too narrow: 1.0
    put(sensorItem, VID_LONG_BITMASK, std::uint8_t{1});   // too narrow: no mask
    put(sensorItem, VID_SIGNED, std::uint64_t{0});
    LogSensorInfo sensor;
    // Set before loading so that a limit left alone can be told from one reset to its default.
    sensor.minimum = -1.0;
    ASSERT_TRUE(sensor.load(sensorItem));
    EXPECT_EQ(sensor.gain, 5);
    EXPECT_EQ(sensor.minimum, -1.0) << "an absent limit leaves the field";
    // A stored NaN is a value of the right width and is kept, unlike the float above it, which
    // counts as absent.
    EXPECT_TRUE(std::isnan(sensor.maximum));
    EXPECT_TRUE(sensor.conversion.isIdentity());
    EXPECT_EQ(sensor.bitMask, 0u);
    EXPECT_FALSE(sensor.hasFlag(LogSensorInfo::Signed));
    // The NaN has to pass through save and load again. It is tested with isnan because it would
    // not equal itself.
    EXPECT_TRUE(std::isnan(roundTrip(sensor).maximum));
}

TEST(LogSensorInfo, SetSignedFollowsAnIntegerDataType)
{
    struct Case
    {
        // For the integer types, signed and unsigned differ by 128, so 2 and 130 are one pair.
        // Reals have no such partner: asking for a signed 68 changes nothing and leaves the flag
        // clear.
        int type;
        bool set;
        int wantType;
        bool wantSigned;
    } cases[] = {
        {68, true, 68, false},    // float32: the type stays and the bit comes from it
        {72, true, 72, false},
        {2, true, 130, true},
        {130, false, 2, false},
        {4, false, 4, false},
        {0, true, 0, true},       // no type: the bit as asked
        {0, false, 0, false},
    };
    for (const Case& c : cases) {
        LogSensorInfo sensor;
        sensor.rawType = c.type;
        // The flag starts out opposite to the request, so setSigned has to write it in each row
        // and cannot pass by leaving it alone.
        sensor.flags = static_cast<std::uint16_t>(sensor.flags | (c.set ? 0 : LogSensorInfo::Signed));
        sensor.setSigned(c.set);
        EXPECT_EQ(sensor.rawType, c.wantType) << c.type << " " << c.set;
        EXPECT_EQ(sensor.hasFlag(LogSensorInfo::Signed), c.wantSigned) << c.type << " " << c.set;
    }
}

TEST(LogSensorInfo, GainWindowsAndTheirFactor)
{
    const struct
    {
        std::int8_t gain;
        bool window;
        // Inside the window the factor is 2 to the power gain - 1, matching the decoder's right
        // shift: gain 9 gives 256. Outside it the factor is 1, so gain 10 does not continue to
        // 512.
        double factor;
    } cases[] = {{0, false, 1.0}, {1, true, 1.0}, {2, true, 2.0}, {9, true, 256.0}, {10, false, 1.0}, {-3, false, 1.0}};
    for (const auto& c : cases) {
        LogSensorInfo sensor;
        sensor.gain = c.gain;
        EXPECT_EQ(sensor.hasGainWindow(), c.window) << int{c.gain};
        EXPECT_EQ(sensor.gainFactor(), c.factor) << int{c.gain};
    }
}

TEST(LogSensorInfo, FormatterByFormatKind)
{
    LogSensorInfo sensor;
    sensor.formatText = L"99.9";
    // Setting the text or the kind does not build a formatter by itself; updateFormatter is called
    // after each change before the result is read.
    sensor.updateFormatter();
    EXPECT_NE(dynamic_cast<const vlx::V1Formatter*>(sensor.formatter.get()), nullptr);
    const NumberValue value = NumberValue::fromDouble(12.34);
    // Formatting through a separate formatter with the same text shows that the sensor passed its
    // text on.
    EXPECT_EQ(sensor.formatter->format(value), vlx::V1Formatter(L"99.9").format(value));
    sensor.formatKind = 3;
    sensor.formatText = L"%.2v";
    sensor.updateFormatter();
    EXPECT_NE(dynamic_cast<const vlx::V2Formatter*>(sensor.formatter.get()), nullptr);
    // The text is still "%.2v", so the unknown kind alone removes the formatter made for kind 3.
    sensor.formatKind = 4;
    sensor.updateFormatter();
    EXPECT_FALSE(sensor.formatter);
    sensor.formatKind = 2;
    // Kind 2 is a known one again, but an empty text gives no formatter either.
    sensor.formatText.clear();
    sensor.updateFormatter();
    EXPECT_FALSE(sensor.formatter);
}
