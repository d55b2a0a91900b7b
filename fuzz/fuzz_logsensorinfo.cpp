// Log sensor items built from any bytes: a type id, then values with their sizes and bytes,
// then children (of the scaling kinds, table pairs and terms) with values and children of
// their own. A sensor loads from the item or refuses it unchanged; a loaded sensor saves into
// a fresh item of its scaling kind and loads from it again with the same settings. The first
// save may settle what the stored form keeps twice or not at all (the table's own signed flag,
// a bit-string table's mask, typed table raws, the formula terms, the read-only reciprocal
// bit); the second save and load then change nothing. The function string is never compared:
// sensors neither read nor write it.
#include "fuzz_support.h"

#include "logdata/vlx_logsensorinfo.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "data/kelm_numbervalue.h"

#include <obsidia5/obsidia5.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using kelm::NumberValue;
using vlx::LogSensorInfo;

namespace {

constexpr std::array<std::uint16_t, 10> ScalingKinds{TID_SCALAR, TID_RATIONAL, TID_INTEGRATE, TID_INTEGRATOR,
                                                     TID_BITMASK, TID_FUNCTION, TID_FUNCTION_STRING, TID_COMSTR,
                                                     TID_BIT_STRING, TID_MATHS};

// The values a sensor item is read by, its table pairs and its terms.
constexpr std::array<std::uint16_t, 33> Vids{
    VID_SCALING_TYPE, VID_NAME,         VID_COMMENT,      VID_UNITS,        VID_FORMAT,       VID_RECIPROCAL,
    VID_GAIN,         VID_SIGNED,       VID_DATA_TYPE,    VID_MIN,          VID_MAX,          VID_MULTIPLIER,
    VID_OFFSET,       VID_RATIONAL_N0,  VID_RATIONAL_N1,  VID_RATIONAL_D0,  VID_RATIONAL_D1,  VID_COUNT,
    VID_BITMASK,      VID_LONG_BITMASK, VID_BITMASK_64,   VID_LITTLE_ENDIAN, VID_INTERPOLATE, VID_MATH_FUNCTION,
    VID_LONG_VARSTR,  VID_FTI_WORD,     VID_FTI_DOUBLE,   VID_FTO_DOUBLE,   VID_RAW_DATA_TYPE, VID_RAW_VALUE_64,
    VID_OPERATOR,     1054,             1139};

std::uint16_t chooseId(fuzz::Input& input, std::span<const std::uint16_t> ids)
{
    const std::uint8_t pick = input.byte();
    if (pick < 240)
        return ids[pick % ids.size()];
    return input.value<std::uint16_t>();
}

// Values with sizes from 1 to 16 (a size of 0 would let the engine read past the bytes).
void putValues(fuzz::Input& input, OB5_Item item, std::size_t most)
{
    const std::size_t count = input.below(most + 1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t vid = chooseId(input, Vids);
        const std::size_t size = 1 + input.below(16);
        std::array<std::uint8_t, 16> bytes{};
        const auto taken = input.take(size);
        std::copy(taken.begin(), taken.end(), bytes.begin());
        OB5_setValue(item, vid, bytes.data(), size);
    }
}

OB5_Item append(OB5_Item parent, std::uint16_t typeId)
{
    if (typeId == 0 || OB5_appendItems(parent, typeId, 1) != OB5_OK)
        return nullptr;
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

void putChildren(fuzz::Input& input, OB5_Item item, int depth)
{
    static constexpr std::array<std::uint16_t, 12> ChildTids{TID_FT_IOPAIR, TID_GROUP,     TID_SCALAR,  TID_RATIONAL,
                                                             TID_FUNCTION,  TID_BIT_STRING, TID_MATHS,   TID_BITMASK,
                                                             TID_COMSTR,    TID_FUNCTION_STRING, TID_INTEGRATE, 112};
    const std::size_t count = input.below(depth == 0 ? 9 : 5);
    for (std::size_t i = 0; i < count; ++i) {
        const OB5_Item child = append(item, chooseId(input, ChildTids));
        if (child == nullptr)
            continue;
        putValues(input, child, 6);
        if (depth == 0)
            putChildren(input, child, 1);
    }
}

bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameNumber(const NumberValue& a, const NumberValue& b)
{
    return a.type() == b.type() && a.payload() == b.payload();
}

// What a table keeps when it goes out as doubles: its pairs by value, in any order.
std::vector<std::pair<std::uint64_t, std::uint64_t>> tablePoints(const kelmcom::FunctionTable& table)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> points;
    const auto bits = [](const NumberValue& value) {
        const double x = value.toDouble();
        return std::isnan(x) ? ~std::uint64_t{0} : std::bit_cast<std::uint64_t>(x);
    };
    for (const auto& entry : table.entries)
        points.emplace_back(bits(entry.raw), bits(entry.real));
    std::sort(points.begin(), points.end());
    return points;
}

bool sameTable(const kelmcom::FunctionTable& a, const kelmcom::FunctionTable& b, bool exact)
{
    if (a.interpolate != b.interpolate || a.isSigned != b.isSigned || a.entries.size() != b.entries.size())
        return false;
    if (!exact)
        return tablePoints(a) == tablePoints(b);
    for (std::size_t i = 0; i < a.entries.size(); ++i)
        if (!sameNumber(a.entries[i].raw, b.entries[i].raw) || !sameNumber(a.entries[i].real, b.entries[i].real))
            return false;
    return sameNumber(a.lowRaw, b.lowRaw) && sameNumber(a.highRaw, b.highRaw) && sameNumber(a.lowReal, b.lowReal) &&
           sameNumber(a.highReal, b.highReal);
}

bool sameFormula(const vlx::ObsidiaMath::SensorInfoRecord& a, const vlx::ObsidiaMath::SensorInfoRecord& b)
{
    if (a.terms.size() != b.terms.size() || a.autoRange != b.autoRange || !sameBits(a.minimum, b.minimum) ||
        !sameBits(a.maximum, b.maximum) || a.name != b.name || a.inputNames != b.inputNames)
        return false;
    for (std::size_t i = 0; i < a.terms.size(); ++i)
        if (a.terms[i].code != b.terms[i].code || !sameBits(a.terms[i].value, b.terms[i].value))
            return false;
    return true;
}

// The first field that differs, or the empty text. Settled: the comparison of a sensor with
// the one its first save gives (see the top of the file); otherwise every setting.
std::string difference(const LogSensorInfo& a, const LogSensorInfo& b, bool settled)
{
    std::uint16_t ignoredFlags = 0;
    if (settled) {
        ignoredFlags |= LogSensorInfo::Reciprocal;
        if (a.hasFlag(LogSensorInfo::Table))
            ignoredFlags |= LogSensorInfo::Signed;
    }
    if ((a.flags & ~ignoredFlags) != (b.flags & ~ignoredFlags))
        return "flags " + std::to_string(a.flags) + " " + std::to_string(b.flags);
    if (a.gain != b.gain)
        return "gain";
    if (a.name != b.name || a.comment != b.comment || a.formatText != b.formatText || a.mathFunction != b.mathFunction)
        return "texts";
    if (!(a.units == b.units))
        return "units " + a.units.toString().toUtf8() + " " + b.units.toString().toUtf8();
    if (a.sampleWidth != b.sampleWidth || a.rawType != b.rawType)
        return "raw size or type";
    if (!(settled && a.hasFlag(LogSensorInfo::BitString)) && a.bitMask != b.bitMask)
        return "mask";
    if (!sameBits(a.minimum, b.minimum) || !sameBits(a.maximum, b.maximum))
        return "limits";
    if (!(a.conversion == b.conversion))
        return "conversion";
    if (!sameTable(a.functionTable, b.functionTable, !settled))
        return "function table";
    if (a.bitStrings.items != b.bitStrings.items || a.bitStrings.sortedItems != b.bitStrings.sortedItems ||
        a.bitStrings.matchOnValue != b.bitStrings.matchOnValue || a.bitStrings.mask != b.bitStrings.mask)
        return "bit strings";
    if (a.count != b.count || a.scalingKind != b.scalingKind || a.formatKind != b.formatKind)
        return "count or kinds";
    if (!a.formatter != !b.formatter)
        return "formatter";
    if (!settled && (a.itemId != b.itemId || !sameFormula(a.formula, b.formula)))
        return "item id or formula";
    if (a.unitsTail != b.unitsTail)
        return "units tail";
    return {};
}

// The sensor saved into a fresh session's item of its scaling kind, and loaded from it.
LogSensorInfo saveAndLoad(const LogSensorInfo& sensor)
{
    Obsidia5::Session session;
    const OB5_Item fresh = append(OB5_getRoot(session.handle()), static_cast<std::uint16_t>(sensor.scalingKind));
    FUZZ_CHECK(fresh != nullptr, "no item of the scaling kind " + std::to_string(sensor.scalingKind));
    FUZZ_CHECK(sensor.save(fresh), "a loaded sensor does not save");
    LogSensorInfo back;
    FUZZ_CHECK(back.load(fresh), "a saved sensor does not load");
    return back;
}

fuzz::Bytes seed(std::uint8_t kind, std::initializer_list<std::uint8_t> rest)
{
    fuzz::Bytes out{kind};
    out.insert(out.end(), rest);
    return out;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // Kind index, value count, then (vid index, size - 1, bytes)...; then children.
    return {
        seed(0, {3, 1, 2, 'O', 'i', 'l', 11, 7, 0, 0, 0, 0, 0, 0, 0, 64, 8, 0, 9, 0}),
        seed(1, {2, 14, 7, 0, 0, 0, 0, 0, 0, 0, 64, 16, 7, 0, 0, 0, 0, 0, 0, 224, 63, 0}),
        seed(4, {2, 18, 1, 0xEF, 0xBE, 21, 0, 1, 0}),
        seed(5, {1, 22, 0, 0, 3, 0, 2, 26, 7, 0, 0, 0, 0, 0, 0, 36, 64, 27, 7, 0, 0, 0, 0, 0, 0, 52, 64, 0, 0, 1, 26, 7,
                 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        seed(9, {1, 23, 4, '\'', 'a', '\'', '*', '2', 2, 1, 1, 30, 1, 0, 0, 0, 1, 1, 30, 1, 1, 0, 0}),
        seed(8, {0, 2, 1, 2, 32, 7, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        seed(2, {1, 0, 1, 102, 0, 1, 2, 1, 26, 7, 0, 0, 0, 0, 0, 0, 240, 63, 0}),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    Obsidia5::Session session;
    const std::uint8_t pick = input.byte();
    const std::uint16_t typeId = pick < 250 ? ScalingKinds[pick % ScalingKinds.size()] : input.value<std::uint16_t>();
    const OB5_Item item = append(OB5_getRoot(session.handle()), typeId);
    if (item == nullptr)
        return 0;
    putValues(input, item, 24);
    putChildren(input, item, 0);

    // A refused item leaves the sensor as it was.
    LogSensorInfo first;
    first.name = L"before";
    first.gain = 4;
    if (!first.load(item)) {
        LogSensorInfo untouched;
        untouched.name = L"before";
        untouched.gain = 4;
        FUZZ_CHECK(difference(first, untouched, false).empty() && first.index == -1,
                   "a refused item changed the sensor: " + difference(first, untouched, false));
        return 0;
    }
    (void)first.gainFactor();
    (void)first.isLittleEndian();
    if (first.formatter)
        (void)first.formatter->format(NumberValue::fromDouble(1.5));
    const kelm::RCPtr<LogSensorInfo> copy = first.clone();
    FUZZ_CHECK(difference(first, *copy, false).empty() && copy->index == -1, "a clone differs");

    const LogSensorInfo second = saveAndLoad(first);
    const std::string settled = difference(first, second, true);
    FUZZ_CHECK(settled.empty(), "save and load changed the " + settled);
    const LogSensorInfo third = saveAndLoad(second);
    const std::string again = difference(second, third, false);
    FUZZ_CHECK(again.empty(), "a second save and load changed the " + again);
    return 0;
}
