// Value ranges, value counts, value texts and known ranges of simulated channels: the signed
// halving of a source's range, the limit filter's narrowing, function-table outputs, the raw
// ranges of source items whatever layout reader is installed, and counts that do not fit in
// 64-bit signed arithmetic.
#include "channels/setup_channelscaling.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_simulatedvalueseams.h"
#include "channels/test_simulatedvaluesfixture.h"
#include "sensors/setup_functiontable.h"
#include "sensors/setup_sensorsettingstables.h"

#include "storage_bitstring.h"
#include "storage_ids.h"

#include "data/kelm_variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>

using kelm::Variant;
using kelm::VariantKind;

namespace {

// Expected ends for the floating-point layouts, encoding 2 in the tables below: such a signal has
// no finite range, whether it has 32 or 64 bits.
constexpr double SimRangesInfinity = std::numeric_limits<double>::infinity();
// Taken from numeric_limits because -2^63 cannot be written as a negated literal: 2^63 itself does
// not fit in a signed 64-bit integer.
constexpr std::int64_t SimRangesInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t SimRangesInt64Max = std::numeric_limits<std::int64_t>::max();

// Layouts by item, installed as the process-wide reader for one test.
class SimRangesLayouts
{
public:
    // The installed lambda holds this object's address, so the object must not move or be copied
    // while it is the reader; that is why copying is deleted. The reader is one per process, so
    // only one such object should be alive at a time.
    SimRangesLayouts()
    {
        CanSignalLayout::setReader([this](SetupItem& item) -> std::optional<CanSignalLayout> {
            const auto found = m_layouts.find(&item);
            // A layout given for the item itself wins over the answer for every item.
            if (found != m_layouts.end())
                return found->second;
            // Empty until setForEveryItem() is called, so an item nobody described is reported as
            // having no layout.
            return m_everyItem;
        });
    }
    // Installing an empty function drops the captured pointer while the map still exists. Without
    // this, a later range query in the same process would call into a destroyed object.
    ~SimRangesLayouts() { CanSignalLayout::setReader({}); }
    SimRangesLayouts(const SimRangesLayouts&) = delete;
    SimRangesLayouts& operator=(const SimRangesLayouts&) = delete;

    void set(const kelm::RCPtr<SetupItem>& item, std::uint8_t bits, std::uint8_t encoding)
    {
        // Inserts or overwrites, so a test can give the same item one layout after another. The
        // key is a plain address and owns nothing: the item has to be kept alive elsewhere for as
        // long as its layout matters.
        m_layouts[item.get()] = CanSignalLayout{bits, encoding};
    }
    // The answer for an item without a layout of its own.
    void setForEveryItem(std::optional<CanSignalLayout> layout) { m_everyItem = layout; }

private:
    std::map<const SetupItem*, CanSignalLayout> m_layouts;
    std::optional<CanSignalLayout> m_everyItem;
};

} // namespace

// GoogleTest builds a new fixture object for each test, so the layouts member installs an empty
// reader before the body runs and removes it afterwards. No layout carries over from one test to
// the next.
class SimRangesTest : public SimulatedValuesFixture
{
public:
    // Creates the item without binding a channel to it. Tests that need a channel pass the result
    // to bind(); others use the bare item, for sourceItemRange() or as an input without a live
    // channel.
    kelm::RCPtr<SetupItem> sourceItem(std::uint16_t typeId, const std::string& name,
                                      std::optional<std::uint16_t> idNumber)
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> item(setupItem().appendChild(typeId).get());
            item->setString(VID_NAME, kelm::String::fromUtf8(name));
            // Without a number the setting is left out altogether, which the range tests treat as
            // a different case from a stored 0.
            if (idNumber)
                item->insertValueT(VID_IDNUM, *idNumber);
            return item;
        });
    }

    // A CAN signal of the layout, bound as a channel.
    SetupChannel& signal(const std::string& name, std::uint8_t bits, std::uint8_t encoding)
    {
        const kelm::RCPtr<SetupItem> item = rawSource(name.c_str());
        // The layout is registered before the channel is bound, so the reader can already answer
        // for this item when binding or any later range query asks.
        layouts.set(item, bits, encoding);
        return bind(item);
    }

    SimRangesLayouts layouts;
};

// ---- source items ----

TEST_F(SimRangesTest, SourceItemRangesIgnoreTheLayoutReaderForTheirOwnKinds)
{
    // A reader that claims an 8-bit layout for every item must not change the ranges of the
    // item kinds that have their own.
    layouts.setForEveryItem(CanSignalLayout{8, CanSignalLayout::UnsignedEncoding});
    // The last row is the control: a plain source does get 0 to 255 from the reader, which shows
    // that the 8-bit layout is really in force while the rows above ignore it.
    struct Case
    {
        const char* what;
        std::uint16_t typeId;
        std::optional<std::uint16_t> idNumber;
        // The ends are written with their exact integer or floating-point type, and the two ends
        // of a row may differ: analogue 65535 runs from an unsigned 0 to a signed 1.
        Variant minimum;
        Variant maximum;
    } cases[] = {
        {"analogue without a number", TID_A2D, std::nullopt, Variant(std::uint32_t{0}),
         Variant(std::uint32_t{65535})},
        {"analogue 0", TID_A2D, 0, Variant(std::uint32_t{0}), Variant(std::uint32_t{65535})},
        {"analogue 65535", TID_A2D, 0xFFFF, Variant(std::uint32_t{0}), Variant(std::int32_t{1})},
        {"GPS without a number", TID_UBLOX_GPS_SOURCE, std::nullopt, Variant(0.0), Variant(0.0)},
        {"GPS field 1", TID_UBLOX_GPS_SOURCE, 1, Variant(-2147483648.0), Variant(2147483647.0)},
        {"ViVuR", TID_VIVUR_CAN_SOURCE, std::nullopt, Variant(std::int32_t{-32768}), Variant(std::int32_t{32767})},
        {"any other item: its layout", TID_SOURCE, std::nullopt, Variant(std::uint32_t{0}),
         Variant(std::uint64_t{255})},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new item for each case, named I0, I1 and so on, so no number or type is left over from
        // the row before.
        const kelm::RCPtr<SetupItem> item = sourceItem(c.typeId, "I" + std::to_string(n++), c.idNumber);
        const ChannelValueRange range = sourceItemRange(*item);
        expectSameValue(range.first, c.minimum, c.what);
        expectSameValue(range.second, c.maximum, c.what);
    }
}

TEST_F(SimRangesTest, SignalRangesAtTheEdgesOfTheirBitCounts)
{
    // One item serves all rows and only its layout changes, so sourceItemRange() has to ask the
    // reader on each call; a range remembered from the first row would fail the second.
    const kelm::RCPtr<SetupItem> item = rawSource("Signal");
    // For n bits the unsigned range is 0 to 2^n - 1 and the signed one -2^(n-1) to 2^(n-1) - 1: 2
    // bits give 0 to 3 or -2 to 1. The one-bit row expects 0 to 1 even with encoding 7, which is
    // none of the encodings used elsewhere here.
    struct Case
    {
        std::uint8_t bits;
        std::uint8_t encoding;
        Variant minimum;
        Variant maximum;
    } cases[] = {
        {2, CanSignalLayout::SignedEncoding, Variant(std::int64_t{-2}), Variant(std::uint64_t{1})},
        {2, CanSignalLayout::UnsignedEncoding, Variant(std::uint32_t{0}), Variant(std::uint64_t{3})},
        {1, 7, Variant(std::uint32_t{0}), Variant(std::uint32_t{1})},
        {32, CanSignalLayout::SignedEncoding, Variant(std::int64_t{-2147483648LL}), Variant(std::uint64_t{2147483647})},
        {63, CanSignalLayout::UnsignedEncoding, Variant(std::uint32_t{0}),
         Variant(std::uint64_t{(std::uint64_t{1} << 63) - 1})},
        {63, CanSignalLayout::SignedEncoding, Variant(std::int64_t{-(std::int64_t{1} << 62)}),
         Variant(std::uint64_t{(std::uint64_t{1} << 62) - 1})},
        // A damaged bit count is read as the widest signal there is.
        {255, CanSignalLayout::SignedEncoding, Variant(SimRangesInt64Min), Variant(std::uint64_t(SimRangesInt64Max))},
        {64, 2, Variant(-SimRangesInfinity), Variant(SimRangesInfinity)},
    };
    for (const Case& c : cases) {
        layouts.set(item, c.bits, c.encoding);
        const ChannelValueRange range = sourceItemRange(*item);
        // to_string() promotes the 8-bit values to int, so the message shows numbers and not
        // characters.
        const std::string what = std::to_string(c.bits) + " bits, encoding " + std::to_string(c.encoding);
        expectSameValue(range.first, c.minimum, what);
        expectSameValue(range.second, c.maximum, what);
    }
}

// ---- channel ranges ----

TEST_F(SimRangesTest, SignedSensorHalvesAnUnsignedIntegerRangeOnly)
{
    // This field runs from 0.0 to 24.0 in doubles. It starts at 0 like an unsigned signal, so it
    // checks that halving depends on the kind of number and not just on the minimum.
    SetupChannel& gpsHours = bind(sourceItem(TID_UBLOX_GPS_SOURCE, "Hours", 11));
    // With K as the source's maximum, the halved range is -(K/2) - 1 to K/2 in integer division. K
    // = 255 gives 127 and so -128 to 127; K = 3 gives 1 and so -2 to 1. A one-bit range is not
    // halved.
    struct Case
    {
        const char* what;
        SetupChannel* source;
        Variant minimum;
        Variant maximum;
    } cases[] = {
        {"8 bits unsigned", &signal("U8", 8, 1), Variant(std::int64_t{-128}), Variant(std::int64_t{127})},
        {"16 bits unsigned", &signal("U16", 16, 1), Variant(std::int64_t{-32768}), Variant(std::int64_t{32767})},
        // K = 3: K/2 drops its remainder.
        {"2 bits unsigned", &signal("U2", 2, 1), Variant(std::int64_t{-2}), Variant(std::int64_t{1})},
        // The halves of the whole unsigned 64-bit range are the whole signed one.
        {"64 bits unsigned", &signal("U64", 64, 1), Variant(SimRangesInt64Min), Variant(SimRangesInt64Max)},
        // Ranges that are no unsigned integer range from 0 stay as they are.
        {"8 bits signed", &signal("S8", 8, 0), Variant(std::int64_t{-128}), Variant(std::uint64_t{127})},
        {"1 bit", &signal("B1", 1, 1), Variant(std::uint32_t{0}), Variant(std::uint32_t{1})},
        {"floating point", &signal("F", 32, 2), Variant(-SimRangesInfinity), Variant(SimRangesInfinity)},
        {"GPS doubles from 0", &gpsHours, Variant(0.0), Variant(24.0)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SetupChannel& channel = over("Signed" + std::to_string(n++), *c.source);
        // The flag is set on the sensor above the source, so the source channel keeps its own
        // unsigned range. With no multiplier written, the expected ends stay integers.
        put(channel.sensorItem(), VID_SIGNED, std::uint8_t{1});
        const ChannelValueRange range = channel.valueRange();
        expectSameValue(range.first, c.minimum, c.what);
        expectSameValue(range.second, c.maximum, c.what);
    }
}

TEST_F(SimRangesTest, BothEndsOfASourceRangeGoThroughTheScaling)
{
    // The source gives 0 to 65535 and each row sends both ends through window and multiplier.
    // Halved: -32768 * 0.5 = -16384 and 32767 * 0.5 = 16383.5. High byte: 65535 becomes 255, times
    // 2 is 510. Signed gain 0: -32768 * 3 = -98304 and 32767 * 3 = 98301.
    SetupChannel& u16 = signal("U16", 16, 1);
    struct Case
    {
        const char* what;
        std::uint8_t gain;
        bool isSigned;
        double multiplier;
        // Scaled ends are expected as doubles even where they are whole numbers, such as 0 and
        // 510.
        double minimum;
        double maximum;
    } cases[] = {
        {"halved, then multiplied", 10, true, 0.5, -16384, 16383.5},
        // Gain 9 takes the high byte: 0 and 0xFF.
        {"high byte", 9, false, 2.0, 0, 510},
        // Signed gain 0 on the halved range: both ends already fit 16 bits.
        {"16-bit signed window", 0, true, 3.0, -98304, 98301},
    };
    int n = 0;
    for (const Case& c : cases) {
        SetupChannel& channel = over("Scaled" + std::to_string(n++), u16);
        put(channel.sensorItem(), VID_GAIN, c.gain);
        put(channel.sensorItem(), VID_SIGNED, std::uint8_t{c.isSigned});
        put(channel.sensorItem(), VID_MULTIPLIER, c.multiplier);
        const ChannelValueRange range = channel.valueRange();
        expectSameValue(range.first, Variant(c.minimum), c.what);
        expectSameValue(range.second, Variant(c.maximum), c.what);
    }
}

TEST_F(SimRangesTest, LimitFilterNarrowsOnlyWhereItsLimitsAreInside)
{
    SetupChannel& u8 = signal("U8", 8, 1);
    // Every ordered comparison with NaN is false, so a NaN limit never counts as lying inside the
    // range; that end then keeps the source's value while the other end is still judged by itself.
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::optional<double> minimum;
        std::optional<double> maximum;
        double shownMinimum;
        double shownMaximum;
    } cases[] = {
        // Without limits the source's range stays, as doubles.
        {"no limits", std::nullopt, std::nullopt, 0, 255},
        {"minimum only", 20.0, std::nullopt, 20, 255},
        {"maximum only", std::nullopt, 200.0, 0, 200},
        {"limits outside the range", -50.0, 1000.0, 0, 255},
        {"both inside", 10.5, 99.5, 10.5, 99.5},
        {"NaN maximum", 5.0, NaN, 5, 255},
        {"NaN on both", NaN, NaN, 0, 255},
    };
    int n = 0;
    for (const Case& c : cases) {
        SetupChannel& channel = over("Limit" + std::to_string(n++), u8);
        // The type is changed first and the limits deleted after it, so a row without limits
        // really has none, whatever the type change may have stored.
        edit([&] {
            channel.setSensorType(TID_LIMIT_FILTER);
            channel.sensorItem()->deleteValue(VID_MIN);
            channel.sensorItem()->deleteValue(VID_MAX);
        });
        // A missing limit is not written at all, while a NaN limit is written as a value; both
        // have to leave the source's end in place.
        if (c.minimum)
            put(channel.sensorItem(), VID_MIN, *c.minimum);
        if (c.maximum)
            put(channel.sensorItem(), VID_MAX, *c.maximum);
        const ChannelValueRange range = channel.valueRange();
        expectSameValue(range.first, Variant(c.shownMinimum), c.what);
        expectSameValue(range.second, Variant(c.shownMaximum), c.what);
        // The count still follows the source.
        EXPECT_EQ(channel.valueCount(), 256u) << c.what;
    }
}

TEST_F(SimRangesTest, FunctionTableRangeIsItsSmallestAndLargestOutput)
{
    SetupChannel& u16 = signal("U16", 16, 1);
    SetupChannel& channel = over("Table", u16);
    // The table is saved to the item that setSensorType() returns, not to a sensor item fetched
    // before the change of type.
    const kelm::RCPtr<SetupItem> sensor = edit([&] { return channel.setSensorType(TID_FUNCTION); });
    // Outputs that are neither sorted nor doubles: the range is not the first and last row.
    FunctionTable table;
    using kelm::NumberValue;
    // Each row is an input and its output: 0 to 50, 50 to -5, 100 to 20. Taking the first and last
    // outputs would give 50 and 20, while the smallest and largest are -5 and 50.
    table.entries = {{NumberValue::fromInt64(0, NumberValue::Int32), NumberValue::fromInt64(50, NumberValue::Int32)},
                     {NumberValue::fromInt64(50, NumberValue::Int32), NumberValue::fromInt64(-5, NumberValue::Int32)},
                     {NumberValue::fromInt64(100, NumberValue::Int32), NumberValue::fromInt64(20, NumberValue::Int32)}};
    // The entries were assigned directly, so the table is rebuilt before it is saved and read back
    // through the channel.
    table.rebuild();
    table.saveToSetup(*sensor);

    const ChannelValueRange range = channel.valueRange();
    // The outputs were stored as 32-bit integers, but the range reports them as doubles.
    expectSameValue(range.first, Variant(-5.0), "minimum");
    expectSameValue(range.second, Variant(50.0), "maximum");
    // Counted by its source, not by its doubles.
    EXPECT_EQ(channel.valueCount(), 65536u);
}

TEST_F(SimRangesTest, TwoValuedChannelsRangeAndCountAsOnOff)
{
    SetupChannel& u16 = signal("U16", 16, 1);
    struct Case
    {
        const char* what;
        std::uint16_t sensorType;
    } cases[] = {{"logic", TID_ALARM}, {"on change", TID_ON_CHANGE}, {"notification", TID_ERROR_STRING}};
    for (const Case& c : cases) {
        // The channel is first built over the 16-bit source and only then changes its type, so the
        // source stays connected and could wrongly supply 0 to 65535 and a count of 65536.
        SetupChannel& channel = over(c.what, u16);
        edit([&] { channel.setSensorType(c.sensorType); });
        const ChannelValueRange range = channel.valueRange();
        // Even with a 16-bit source at input 1.
        expectSameValue(range.first, Variant(std::int32_t{0}), c.what);
        // Both ends are signed 32-bit integers here, unlike the unsigned 0 and 1 of a one-bit
        // signal.
        expectSameValue(range.second, Variant(std::int32_t{1}), c.what);
        EXPECT_EQ(channel.valueCount(), 2u) << c.what;
    }
}

// A count is maximum - minimum + 1 over the integer range of the source: signed 12 bits give 2047
// + 2048 + 1 = 4096. Zero stands for a range that has no count, either because it is made of
// doubles or because the count is too large.
TEST_F(SimRangesTest, ValueCounts)
{
    SetupChannel& vivur = bind(sourceItem(TID_VIVUR_CAN_SOURCE, "Vivur", std::nullopt));
    SetupChannel& s12 = signal("S12", 12, 0);
    // Runs from -2^62 to 2^62 - 1. The difference, 2^63 - 1, is the largest signed 64-bit value,
    // so adding the final 1 has to happen in unsigned arithmetic.
    SetupChannel& s63 = signal("S63", 63, 0);
    SetupChannel& u63 = signal("U63", 63, 1);
    // Here the difference is 2^64 - 1, and adding 1 in unsigned 64-bit arithmetic wraps to 0, the
    // same result as for a range without a count.
    SetupChannel& s64 = signal("S64", 64, 0);
    SetupChannel& floating = signal("F", 32, 2);
    SetupChannel& gps = bind(sourceItem(TID_UBLOX_GPS_SOURCE, "Day", 10));
    SetupChannel& overGps = over("OverGps", gps);
    SetupChannel& overS12 = over("OverS12", s12);
    // The multiplier turns this channel's range into doubles, yet the count stays that of the
    // 12-bit source, because scaling does not change how many raw values there are.
    put(overS12.sensorItem(), VID_MULTIPLIER, 0.1);
    struct Case
    {
        const char* what;
        SetupChannel* channel;
        std::uint64_t count;
    } cases[] = {
        {"ViVuR", &vivur, 65536},
        {"signed 12 bits", &s12, 4096},
        // 2^63 values: more than a signed 64-bit difference holds.
        {"signed 63 bits", &s63, std::uint64_t{1} << 63},
        {"unsigned 63 bits", &u63, std::uint64_t{1} << 63},
        // 2^64 values cannot be counted in 64 bits.
        {"signed 64 bits", &s64, 0},
        {"unsigned 64 bits", &signal("U64", 64, 1), 0},
        {"floating point", &floating, 0},
        {"GPS doubles", &gps, 0},
        {"over GPS doubles", &overGps, 0},
        {"scaled to doubles, counted by its source", &overS12, 4096},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.channel->valueCount(), c.count) << c.what;
}

// ---- known ranges ----

TEST_F(SimRangesTest, KnownRangeFollowsTheRootChannel)
{
    SetupChannel& plainSignal = bind(rawSource("Plain"));
    SetupChannel& muxed = bind(rawSource("Muxed"));
    // Zero is stored on purpose: code that tested the multiplexor's value instead of its presence
    // would take this signal for a plain one.
    put(muxed.item(), VID_CAN_DBC_MULTIPLEXOR, std::uint8_t{0});
    SetupChannel& goodGps = bind(sourceItem(TID_UBLOX_GPS_SOURCE, "Month", 9));
    SetupChannel& badGps = bind(sourceItem(TID_UBLOX_GPS_SOURCE, "Nothing", 17));
    // This channel has no source below it, so it is itself the root for the channel placed over
    // it.
    SetupChannel& logic = ofType("Alarm", TID_ALARM);

    // Two levels, so the answer has to be found by following the inputs down to the root; looking
    // only at the direct source would stop at the middle channel.
    SetupChannel& overMuxed = over("OverMuxed", over("MidMuxed", muxed));
    SetupChannel& overGood = over("OverGood", over("MidGood", goodGps));
    SetupChannel& overBad = over("OverBad", over("MidBad", badGps));
    SetupChannel& overLogic = over("OverLogic", logic);

    // A source item that no channel is bound to is no live root.
    SetupChannel& overDead = bind(output("OverDead"));
    // The item is connected at input 1 but never passed to bind(). The range is unknown for want
    // of a channel there, not because of the item's type.
    connect(overDead.item(), 1, sourceItem(TID_A2D, "Unbound", 3));

    struct Case
    {
        const char* what;
        SetupChannel* channel;
        bool known;
    } cases[] = {
        {"raw signal without multiplexor", &plainSignal, true},
        {"multiplexor present, whatever its value", &muxed, false},
        {"two channels over a multiplexed signal", &overMuxed, false},
        {"two channels over a GPS field in the table", &overGood, true},
        {"two channels over a GPS field outside it", &overBad, false},
        {"over a logic channel", &overLogic, true},
        {"over an unbound input", &overDead, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.channel->hasKnownRange(), c.known) << c.what;
}

// ---- texts ----

TEST_F(SimRangesTest, ValueTextsOfNamedAndPlainValues)
{
    // In the cases below this sensor shows 1 as Low and 2 as High; the plain output next to it has
    // no names.
    SetupChannel& bits = ofType("Bits", TID_BIT_STRING);
    BitStringMapping mapping;
    mapping.addItem({0, 1, kelm::String(L"Low")});
    mapping.addItem({1, 2, kelm::String(L"High")});
    // The mapping is written in its storage form to the copy handed to the lambda, and the helper
    // carries it into the setup, so the names are read back from stored settings.
    writeStorageFormThroughSetup(*bits.sensorItem(), TID_GROUP,
                                 [&](OB5_Item copy) { writeBitStringMapping(mapping, copy); });
    SetupChannel& plain = bind(output("Plain"));

    // The kind of the value decides the path. Text passes through unchanged, even "2", which as a
    // number would be High. Numbers are looked up by their integer value, so 2.0 finds High. A
    // boolean false shows as Off and an empty value as an empty text, without using the names.
    struct Case
    {
        const char* what;
        SetupChannel* channel;
        Variant value;
        const wchar_t* text;
    } cases[] = {
        {"UTF-8 text", &plain, Variant::fromUtf8("20 \xC2\xB0"
                                                  "C"),
         L"20 \u00B0C"},
        {"UTF-8 text on a named sensor", &bits, Variant::fromUtf8("2"), L"2"},
        {"text on a named sensor", &bits, Variant(kelm::String(L"1")), L"1"},
        {"double read as its integer", &bits, Variant(2.0), L"High"},
        {"unsigned", &bits, Variant(std::uint32_t{1}), L"Low"},
        {"false on a named sensor", &bits, Variant(false), L"Off"},
        {"empty on a named sensor", &bits, Variant(), L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.channel->valueText(c.value), kelm::String(c.text)) << c.what;

    // The names go with the sensor type: once it is scalar, the plain number shows.
    edit([&] { bits.setSensorType(TID_SCALAR); });
    // A null pointer means that no names apply. The text check after it confirms the effect: 2
    // showed as High before the change of type and now shows as its digit.
    EXPECT_EQ(bits.scaling().valueNames, nullptr);
    EXPECT_EQ(bits.valueText(Variant(std::int64_t{2})), kelm::String(L"2"));
}
