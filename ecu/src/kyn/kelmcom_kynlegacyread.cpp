// The readers of KYN files V2.00 to V3.13: a preface whose elements grow with the version, then
// fixed records decoded field by field and handed to the legacy factories.
#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_datastream.h"
#include "model/kelmcom_ecufixed.h"
#include "model/kelmcom_enumeration.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_kynfactories.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_parametertable.h"
#include "model/kelmcom_region.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_userscalar.h"

#include "base/kelm_codepage.h"
#include "base/kelm_string.h"
#include "data/kelm_archiveexception.h"
#include "data/kelm_numbervalue.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kelmcom {

namespace {

// Version indices.
constexpr int V200 = 0;
// V2.00 is 0 and V3.xx is its minor number plus one. V3.01, index 2, has no constant because no
// layout changes there except the fixed texts, which are tested against V3.00.
constexpr int V300 = 1;
constexpr int V302 = 3;
constexpr int V303 = 4;
constexpr int V304 = 5;
constexpr int V305 = 6;
constexpr int V306 = 7;
constexpr int V307 = 8;
constexpr int V308 = 9;
constexpr int V309 = 10;
constexpr int V310 = 11;
constexpr int V311 = 12;
constexpr int V312 = 13;
constexpr int V313 = 14;

constexpr int NameWidth = 20;
constexpr int UnitsWidth = 5;
constexpr int FormatWidth = 12;
// The V2.00 preface is one block of 78 bytes, counted from the end of the header. Its first 20
// bytes hold name and version and are read separately.
constexpr std::size_t V200PrefaceSize = 78;
constexpr std::size_t V200IdentitySize = 20;

// Fixed texts 1, 3, 4 and 2: the order of their references.
constexpr std::size_t FixedTextOrder[] = {0, 2, 3, 1};

// One fixed record, read whole (the archive refuses a record that runs past the data) and then
// decoded by position. base is the file position of the record's byte 0 relative to its bytes.
class Record
{
public:
    // Room for any record decoded here, so no allocation is needed. The size given to the
    // constructor must not exceed it; the largest of the size functions below is a map's 177
    // bytes.
    static constexpr std::size_t MaxSize = 256;

    // With a base, positions count from an earlier point than the first byte read: the V2.00
    // preface has base 20, so position 26 is byte 6 of the buffer.
    Record(KynArchive& archive, std::size_t size, std::size_t base = 0) : m_size(size), m_base(base)
    {
        archive.read(m_bytes.data(), size);
    }

    std::uint8_t u8(std::size_t at) const { return m_bytes[index(at, 1)]; }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(little(at, 2)); }
    // The same two bytes as u16, read as two's complement: FF FF gives -1, which the scalar and
    // option references use for "none".
    std::int16_t i16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) const { return static_cast<std::uint32_t>(little(at, 4)); }
    std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
    // The stored bits are taken over as they are; a numeric cast would turn the bit pattern into
    // an integer value instead.
    float f32(std::size_t at) const { return std::bit_cast<float>(u32(at)); }
    double f64(std::size_t at) const { return std::bit_cast<double>(little(at, 8)); }
    bool flag(std::size_t at) const { return u8(at) != 0; }

    // The bytes up to the first zero byte, at most width, from the OEM code page.
    kelm::String oem(std::size_t at, std::size_t width) const
    {
        // A text that fills its whole field has no zero byte, so the length is bounded by width
        // and never found by searching on.
        const char* first = reinterpret_cast<const char*>(m_bytes.data() + index(at, width));
        const std::size_t length = ::strnlen(first, width);
        const std::wstring wide = kelm::codePageToWide(first, length, kelm::CodePage::Oem437);
        return kelm::String(wide.data(), wide.size());
    }

    // The legacy data reference: address bytes in the low bytes of words 0 and 2, word 4 nonzero
    // for two bytes; words 6 and 8 are not looked at.
    DataRef ref(std::size_t at) const
    {
        // The high byte comes first: words 0x0012 and 0x0034 give address 0x1234. Bytes above the
        // low one in either word are masked away, so an address never exceeds 0xFFFF.
        const std::uint32_t address = (std::uint32_t{u16(at)} & 0xFF) << 8 | (u16(at + 2) & 0xFF);
        return DataRef{address, u16(at + 4) != 0 ? 2u : 1u, 0};
    }

    DataRef code(std::size_t at) const { return Kyn::decodeLegacyComCode(u8(at), u8(at + 1)); }

private:
    std::size_t index(std::size_t at, std::size_t width) const
    {
        // For a position below base the subtraction wraps round to a huge value. That is harmless
        // because the first half of the test refuses it before local is used.
        const std::size_t local = at - m_base;
        // The decoders name only positions inside their record; this guards the table above.
        if (at < m_base || local + width > m_size)
            throw kelm::ArchiveReadFailException();
        return local;
    }

    std::uint64_t little(std::size_t at, std::size_t width) const
    {
        // Starts at the highest byte and shifts downwards, which makes the result independent of
        // the host's byte order: bytes 34 12 give 0x1234.
        const std::size_t first = index(at, width);
        std::uint64_t value = 0;
        for (std::size_t i = width; i-- > 0;)
            value = value << 8 | m_bytes[first + i];
        return value;
    }

    std::array<std::uint8_t, MaxSize> m_bytes{};
    std::size_t m_size;
    std::size_t m_base;
};

// A signed count; a negative one is what a reader would follow until the data ends.
int readCount16(KynArchive& archive)
{
    std::int16_t count = 0;
    archive.transfer16(count);
    if (count < 0)
        throw kelm::ArchiveReadFailException();
    return count;
}

// writeDataRefComCode follows the archive's direction, so on these reading archives it fills the
// reference despite its name.
DataRef readRef(KynArchive& archive)
{
    DataRef ref;
    writeDataRefComCode(ref, archive);
    return ref;
}

void readRefInto(EcuObject& object, KynArchive& archive)
{
    object.setRef(readRef(archive));
}

// The core of V3.00 to V3.13: 78 bytes up to V3.08, 124 from V3.09; fields a version lacks keep
// their defaults.
LegacyValueFields valueCore(const Record& record, int version)
{
    // Positions are offsets in the packed record, whose numbers need not be aligned; they are read
    // bytewise, so that does not matter. The core stands at the start of parameter, option, table
    // and map records alike.
    LegacyValueFields fields;
    fields.name = record.oem(0, NameWidth);
    fields.units = record.oem(20, UnitsWidth);
    fields.ref = record.ref(26);
    fields.multiplier = record.f32(36);
    fields.offset = record.f32(40);
    fields.readOnly = record.flag(44);
    fields.hasBitmask = record.flag(45);
    fields.isSigned = record.flag(46);
    fields.noRounding = record.flag(47);
    fields.roundingMode = record.u16(48);
    fields.bitmask = record.u32(50);
    if (version >= V302)
        fields.hasFunctionTable = record.flag(58);
    if (version >= V304) {
        fields.lowerLimit = record.f64(59);
        fields.upperLimit = record.f64(67);
    }
    // V3.05 and V3.06 also have a user scalar, but behind the core in a 32-bit slot. The record
    // readers add it there, as its position depends on the kind of record.
    if (version >= V307) {
        fields.userScalar = record.u16(75);
        fields.conversionFlag = record.flag(77);
    }
    // These fields lengthen the core from 78 to 124 bytes, which moves everything behind it in the
    // same records by 46 bytes.
    if (version >= V309) {
        fields.enumeration = record.u16(78);
        fields.format = record.oem(80, FormatWidth);
    }
    return fields;
}

// The 38-byte core of V2.00.
LegacyValueFields valueCoreV200(const Record& record)
{
    LegacyValueFields fields;
    fields.name = record.oem(0, NameWidth);
    fields.ref = record.code(20);
    fields.units = record.oem(22, UnitsWidth);
    // The multiplier is a fixed-point number in steps of 1/256: 256 stands for 1.0 and 384 for
    // 1.5. The offset below is a plain whole number.
    fields.multiplier = static_cast<float>(static_cast<double>(record.i16(27)) * 0.00390625);
    fields.offset = static_cast<float>(record.i16(29));
    fields.readOnly = (record.u8(31) & 1) != 0;
    const std::uint8_t bits = record.u8(32);
    fields.hasBitmask = (bits & 1) != 0;
    fields.isSigned = (bits & 2) != 0;
    fields.noRounding = (bits & 4) != 0;
    // Bits 3 and 4 hold the mode, so 0x18 gives 3. The signed shift drags copies of bit 7 in from
    // the top, but the mask removes them: 0x98 gives 3 as well.
    fields.roundingMode = static_cast<std::uint16_t>((static_cast<std::int8_t>(bits) >> 3) & 3);
    fields.bitmask = record.u8(33);
    return fields;
}

LegacyValueFields readCore(const Record& record, int version)
{
    return version == V200 ? valueCoreV200(record) : valueCore(record, version);
}

// The sizes are the core plus what readParameter takes behind it: 78 + 2 for the map reference, 4
// more for the scalar slot in V3.05 and V3.06, 124 + 2 from V3.09, and one byte of trim kind from
// V3.12. A wrong size would misplace every later record.
std::size_t parameterSize(int version)
{
    if (version == V200)
        return 38;
    if (version <= V304 || (version >= V307 && version <= V308))
        return 80;
    if (version <= V306)
        return 84;
    return version <= V311 ? 126 : 127;
}

// An option has nothing behind its core except the 4-byte scalar slot of V3.05 and V3.06.
std::size_t optionSize(int version)
{
    if (version == V200)
        return 38;
    if (version <= V304 || (version >= V307 && version <= V308))
        return 78;
    if (version <= V306)
        return 82;
    return 124;
}

std::size_t tableSize(int version)
{
    if (version == V200)
        return 76;
    if (version <= V304)
        return 92;
    if (version <= V306)
        return 100;
    if (version <= V308)
        return 94;
    return 140;
}

// Two 18-byte axes, three 32-bit settings and a code byte follow the core: 78 + 36 + 12 + 1 is
// 127. Three 4-byte slots make 139, two 16-bit scalars 131, and the longer core 177.
std::size_t mapSize(int version)
{
    if (version == V200)
        return 111;
    if (version <= V304)
        return 127;
    if (version <= V306)
        return 139;
    if (version <= V308)
        return 131;
    return 177;
}

// A reference held in a 32-bit slot: its low 16 bits.
std::uint16_t slot16(const Record& record, std::size_t at)
{
    // A slot of FFFFFFFF becomes 0xFFFF, which turns into -1 when the caller casts it to a signed
    // axis scalar.
    return static_cast<std::uint16_t>(record.u32(at) & 0xFFFF);
}

// The table form of an axis from V3.00: u16 (or u32) count, mode, f32 start and offset, u16 index.
LegacyAxisFields axisAt(const Record& record, std::size_t at, bool wide)
{
    // Width moves all later fields. Narrow puts the mode at 2, start at 4, offset at 8 and index
    // at 12, 14 bytes in all; wide puts them at 4, 8, 12 and 16, 18 bytes in all. Of a wide count
    // only the low 16 bits are used.
    LegacyAxisFields axis;
    const std::size_t width = wide ? 4 : 2;
    axis.count = record.u16(at);
    axis.mode = record.u8(at + width);
    axis.start = record.f32(at + 2 * width);
    axis.offset = record.f32(at + 2 * width + 4);
    axis.breakpointIndex = record.u16(at + 2 * width + 8);
    return axis;
}

LegacyAxisFields axisV200(const Record& record, std::size_t at, std::size_t breakpointAt)
{
    // The V2.00 axis has no mode of its own, so the default stays unless the caller sets one. Its
    // breakpoint index lies apart from the other values and needs its own position.
    LegacyAxisFields axis;
    axis.count = record.u8(at);
    axis.start = static_cast<float>(record.i16(at + 1));
    axis.offset = static_cast<float>(record.i16(at + 3));
    axis.breakpointIndex = record.u16(breakpointAt);
    return axis;
}

// Reads one whole record, so the archive stands at the next record whichever fields are decoded.
// The map reference comes right behind the core, at 78 or 124, except in V2.00, where it is a
// single byte at 34.
void readParameter(Kyn& document, KynArchive& archive, int version)
{
    const Record record(archive, parameterSize(version));
    LegacyValueFields fields = readCore(record, version);
    std::uint16_t mapRef = 0;
    std::uint16_t trimKind = 0;
    if (version == V200) {
        mapRef = record.u8(34);
    } else if (version < V309) {
        mapRef = record.u16(78);
        // The scalar slot follows the 16-bit map reference here, hence 80; in an option it starts
        // directly behind the core at 78.
        if (version == V305 || version == V306)
            fields.userScalar = slot16(record, 80);
    } else {
        mapRef = record.u16(124);
        if (version >= V312)
            trimKind = record.u8(126);
        if (version == V313)
            fields.parameterLinked = record.flag(92);
    }
    document.parameters.append(Kyn::makeLegacyParameter(document, archive, fields, mapRef, trimKind));
}

void readOption(Kyn& document, KynArchive& archive, int version)
{
    const Record record(archive, optionSize(version));
    LegacyValueFields fields = readCore(record, version);
    if (version == V305 || version == V306)
        fields.userScalar = slot16(record, 78);
    if (version >= V312)
        fields.parameterLinked = record.flag(92);
    document.options.append(Kyn::makeLegacyOption(document, archive, fields));
}

void readTable(Kyn& document, KynArchive& archive, int version)
{
    const Record record(archive, tableSize(version));
    LegacyValueFields fields = readCore(record, version);
    LegacyAxisFields axis;
    // Stays -1, meaning no scalar for the axis, for versions whose records have no such field.
    std::int16_t axisScalar = -1;
    if (version == V200) {
        axis = axisV200(record, 38, 68);
    } else if (version < V309) {
        axis = axisAt(record, 78, false);
        if (version == V305 || version == V306) {
            // Two slots behind the axis: the first is the scalar of the table's values, the second
            // that of its axis.
            fields.userScalar = slot16(record, 92);
            axisScalar = static_cast<std::int16_t>(slot16(record, 96));
        } else if (version >= V307) {
            axisScalar = record.i16(92);
        }
    } else {
        axis = axisAt(record, 124, false);
        axisScalar = record.i16(138);
        if (version == V313)
            fields.parameterLinked = record.flag(92);
    }
    document.tables.append(Kyn::makeLegacyTable(document, archive, fields, axis, axisScalar));
}

void readMap(Kyn& document, KynArchive& archive, int version)
{
    const Record record(archive, mapSize(version));
    LegacyValueFields fields = readCore(record, version);
    LegacyAxisFields x;
    LegacyAxisFields y;
    std::array<std::int32_t, 3> settings{};
    std::uint8_t code = 0;
    std::int16_t xScalar = -1;
    std::int16_t yScalar = -1;
    if (version == V200) {
        // The second axis repeats the layout of the first 32 bytes later: 38 and 68 become 70 and
        // 100.
        x = axisV200(record, 38, 68);
        y = axisV200(record, 70, 100);
        code = record.u8(102);
        settings = {record.u8(103), record.u8(104), 0};
        // One byte holds both modes: bit 0 selects mode 2 for x and bit 1 for y, so a value of 3
        // sets both.
        x.mode = (record.u8(105) & 1) != 0 ? 2 : 0;
        y.mode = (record.u8(105) & 2) != 0 ? 2 : 0;
    } else {
        // The part behind the core has the same layout at either start, so positions are counted
        // from it: the y axis is at 96 or 142, the code byte at 126 or 172.
        const std::size_t at = version < V309 ? 78 : 124;
        x = axisAt(record, at, true);
        y = axisAt(record, at + 18, true);
        settings = {record.i32(at + 36), record.i32(at + 40), record.i32(at + 44)};
        code = record.u8(at + 48);
        // Positions 127, 131 and 135 are at + 49 and the two slots after it, for the values, the x
        // axis and the y axis. Later versions have their two 16-bit scalars at the same place.
        if (version == V305 || version == V306) {
            fields.userScalar = slot16(record, 127);
            xScalar = static_cast<std::int16_t>(slot16(record, 131));
            yScalar = static_cast<std::int16_t>(slot16(record, 135));
        } else if (version >= V307) {
            xScalar = record.i16(at + 49);
            yScalar = record.i16(at + 51);
        }
        if (version == V313)
            fields.parameterLinked = record.flag(92);
    }
    document.maps.append(Kyn::makeLegacyMap(document, archive, fields, x, y, settings, code, xScalar, yScalar));
}

void readRegion(Kyn& document, KynArchive& archive)
{
    const Record record(archive, Region::LegacyRecordSize);
    // The size as the writers store it: 16 bits, unsigned.
    document.regions.append(Kyn::makeLegacyRegion(document, record.u16(0), record.ref(22), record.ref(32),
                                                  record.oem(2, NameWidth), record.u8(42)));
}

void readUserScalar(Kyn& document, KynArchive& archive, int version)
{
    const Record record(archive, version >= V308 ? UserScalar::LegacyRecordSize : UserScalar::V306RecordSize);
    const bool hasTable = record.flag(36);
    // The document owns the scalar from here on; the pointer is just for filling in the fields
    // that the factory does not take.
    auto* scalar = static_cast<UserScalar*>(document.userScalars.append(
        Kyn::makeLegacyUserScalar(document, record.oem(0, NameWidth), record.oem(20, 6), record.f32(26),
                                  record.f32(30), record.flag(35), hasTable)));
    if (version >= V308) {
        using kelm::NumberValue;
        const std::int32_t gainOption = record.i32(54);
        const std::int32_t offsetOption = record.i32(75);
        // -1 means that the gain depends on no option; scale, add and the multiply flag then stay
        // at their defaults. The offset is handled the same way with its own fields.
        if (gainOption != -1) {
            scalar->setGainOption(gainOption);
            scalar->setGainScale(NumberValue::fromDouble(record.f64(37)));
            scalar->setGainAdd(NumberValue::fromDouble(record.f64(45)));
            scalar->setGainMultiplies(record.flag(53));
        }
        if (offsetOption != -1) {
            scalar->setOffsetOption(offsetOption);
            scalar->setOffsetScale(NumberValue::fromDouble(record.f64(58)));
            scalar->setOffsetAdd(NumberValue::fromDouble(record.f64(66)));
            scalar->setOffsetMultiplies(record.flag(74));
        }
        // The parent is taken over only when gain or offset refers to an option.
        if (version >= V311 && (gainOption != -1 || offsetOption != -1))
            scalar->setParent(record.i32(79));
    }
    // The function table follows the record in the file, so it has to be read last and before the
    // next scalar; left unread, its bytes would be taken for the next record.
    if (hasTable)
        scalar->readLegacyFunctionTable(archive);
}

void readEcuText(Kyn& document, KynArchive& archive, int version)
{
    // Uses the core's positions for name, reference and flag, and takes the length at 78 in both
    // sizes. The rest of the 124 bytes is read but not used.
    const Record record(archive, version >= V309 ? 124 : 80);
    document.ecuStrings.append(
        EcuString::create(document, record.oem(0, NameWidth), record.ref(26), record.flag(44), record.u16(78)));
}

void readDataStream(Kyn& document, KynArchive& archive, int version)
{
    // The count follows the core, so it moves from 78 to 124 with V3.09 and also determines the
    // record's size.
    const std::size_t countAt = version >= V309 ? 124 : 78;
    const Record record(archive, countAt + 2);
    document.setDataStream(Kyn::makeLegacyDataStream(document, record.oem(0, NameWidth), record.oem(20, UnitsWidth),
                                                     record.ref(26), record.flag(44), record.u16(countAt)));
}

void readLogMap(Kyn& document, KynArchive& archive)
{
    // The layout is the same for every version that has log maps, so no version is needed. From 67
    // on the four limits follow an odd number of bytes and end at 99.
    const Record record(archive, LogMap::LegacyRecordSize);
    auto* map = static_cast<LogMap*>(document.logMaps.append(std::make_unique<LogMap>()));
    map->setName(record.oem(0, NameWidth));
    map->setMapBase(record.i32(20));
    map->setLogParameter(record.i32(24));
    map->setRemoveTime(record.i32(28));
    map->setWeightTime(record.i32(32));
    map->setSecondary(record.i32(36));
    map->setSecondaryWindow(record.f64(40), record.f64(48));
    map->setSiteAccuracy(record.u16(56));
    map->setWeightFor100Percent(record.u16(58));
    map->setFilterType(record.i32(60));
    map->setFilterLimit(record.u16(64));
    map->setUseModMap(record.flag(66));
    map->setChangeLimits({record.f64(67), record.f64(75), record.f64(83), record.f64(91)});
}

void readParameterTable(Kyn& document, KynArchive& archive)
{
    // The fixed head ends behind the 16-bit value at 82; the entries follow it in the file, two
    // bytes each.
    constexpr std::size_t HeadSize = 84;
    const Record record(archive, HeadSize);
    const std::int16_t count = record.i16(80);
    // A negative count has no entries to back it.
    if (count < 0)
        throw kelm::ArchiveReadFailException();
    const auto entryCount = static_cast<std::size_t>(count);
    // Tested before the vector is allocated: 1000 entries need 2000 bytes still to come. Dividing
    // the remainder avoids a product that might overflow.
    if (entryCount > archive.remaining() / 2)
        throw kelm::ArchiveReadFailException();
    std::vector<std::int16_t> entries(entryCount);
    for (std::int16_t& entry : entries)
        archive.transfer16(entry);
    document.parameterTables.append(Kyn::makeLegacyParameterTable(
        document, count, entries, record.i16(82), record.oem(0, ParameterTable::LegacyNameWidth), record.f64(64),
        record.f64(72)));
}

template <class ReadOne>
void readList(int count, ReadOne readOne)
{
    for (int i = 0; i < count; ++i)
        readOne();
}

} // namespace

// Fills the document in file order for V2.00 to V3.13. Name and version come first in each
// version, and an identity-only read ends there. V2.00 then takes a branch of its own with a fixed
// preface; the others read references, counts and flags that appear step by step with the version,
// followed by the records.
bool Kyn::readLegacy(KynArchive& archive, int version)
{
    archive.setPosition(static_cast<std::uint32_t>(KynHeaderSize));
    kelm::String name;
    kelm::String versionText;
    archive.transferFixedAnsiText(name, EcuNameWidth);
    archive.transferFixedAnsiText(versionText, EcuVersionWidth);
    setEcuName(name);
    setEcuVersion(versionText);
    const bool identityOnly = (archive.mode() & KynArchive::IdentityOnly) != 0;

    if (version == V200) {
        if (identityOnly)
            return true;
        // Skips whatever the 20 identity bytes hold beyond name and version, so that the preface
        // record begins at position 20.
        archive.transferPadding(V200IdentitySize - EcuNameWidth - EcuVersionWidth);
        const Record preface(archive, V200PrefaceSize - V200IdentitySize, V200IdentitySize);
        for (std::size_t i = 0; i < 3; ++i)
            registers[i].setRef(preface.code(20 + 2 * i));
        logBuffer.setRef(preface.code(26));
        // V2.00 stores no lengths; the log buffer and fixed text 2 are given 8 bytes each.
        logBuffer.setLength(8);
        fixedTexts[1].setRef(preface.code(36));
        fixedTexts[1].setLength(8);
        fixedTexts[0].setRef(preface.code(60));
        trimsEnabled = static_cast<std::uint8_t>((preface.u8(71) >> 1) & 1);
        const int parameterCount = preface.i16(64);
        const int optionCount = preface.i16(66);
        if (parameterCount < 0 || optionCount < 0)
            throw kelm::ArchiveReadFailException();
        // V2.00 has no region records. The size and two references in the preface make up its
        // single region, which gets a made-up name.
        regions.append(
            makeLegacyRegion(*this, preface.u16(68), preface.code(38), preface.code(28), L"Region 1", 0));
        readList(parameterCount, [&] { readParameter(*this, archive, version); });
        readList(optionCount, [&] { readOption(*this, archive, version); });
        // Maps come before tables here, the reverse of the later versions, and their counts are
        // unsigned bytes that need no check for negative values.
        readList(preface.u8(62), [&] { readMap(*this, archive, version); });
        readList(preface.u8(63), [&] { readTable(*this, archive, version); });
        return true;
    }
    if (identityOnly)
        return true;

    for (std::size_t i = 0; i < 3; ++i)
        readRefInto(registers[i], archive);
    readRefInto(logBuffer, archive);
    std::uint16_t length = 0;
    archive.transfer16(length);
    logBuffer.setLength(length);
    // V3.00 stores fixed text 1 alone and no length. Text 2 gets length 0, as the file has no
    // reference for it.
    if (version == V300) {
        readRefInto(fixedTexts[0], archive);
        fixedTexts[1].setLength(0);
    } else {
        for (std::size_t text : FixedTextOrder)
            readRefInto(fixedTexts[text], archive);
        archive.transfer16(length);
        fixedTexts[1].setLength(length);
    }
    if (version >= V310) {
        std::uint8_t wideWrites = 0;
        archive.transfer8(wideWrites);
        setLegacyMaxWriteSize(wideWrites);
    }
    if (version == V313) {
        std::uint8_t bigEndian = 0;
        archive.transfer8(bigEndian);
        endianMode = bigEndian != 0 ? 2 : 1;
    }
    const int regionCount = readCount16(archive);
    const int parameterCount = readCount16(archive);
    const int optionCount = readCount16(archive);
    const int tableCount = readCount16(archive);
    const int mapCount = readCount16(archive);
    // A list that the version does not have counts as empty, so the readList calls below need no
    // version tests. Its count must not be read either, since the next field would be taken for
    // it.
    const int userScalarCount = version >= V305 ? readCount16(archive) : 0;
    const int textCount = version >= V306 ? readCount16(archive) : 0;
    const int enumerationCount = version >= V309 ? readCount16(archive) : 0;
    if (version >= V302)
        archive.transfer8(trimsEnabled);
    if (version >= V303)
        archive.transfer8(hasDataStream);
    const int parameterTableCount = version == V313 ? readCount16(archive) : 0;

    // The records follow in another order than the counts: user scalars, enumerations and texts
    // come before the parameters.
    readList(regionCount, [&] { readRegion(*this, archive); });
    readList(userScalarCount, [&] { readUserScalar(*this, archive, version); });
    readList(enumerationCount, [&] {
        auto* enumeration = static_cast<Enumeration*>(enumerations.append(std::make_unique<Enumeration>()));
        enumeration->read(archive);
    });
    readList(textCount, [&] { readEcuText(*this, archive, version); });
    readList(parameterCount, [&] { readParameter(*this, archive, version); });
    readList(optionCount, [&] { readOption(*this, archive, version); });
    readList(tableCount, [&] { readTable(*this, archive, version); });
    readList(mapCount, [&] { readMap(*this, archive, version); });
    // The version is tested as well because hasDataStream is not read before V3.03 and may then
    // hold a value from before this read.
    if (version >= V303 && hasDataStream != 0)
        readDataStream(*this, archive, version);
    if (version >= V308) {
        std::uint8_t secured = 0;
        archive.transfer8(secured);
        security.setEnabled(secured != 0);
        // The references exist in the file only when the flag is set; reading them regardless
        // would consume the log map count and what follows.
        if (secured != 0)
            for (int i = 0; i < Security::CharacterCount; ++i)
                readRefInto(*security.at(i), archive);
        std::int8_t logMapCount = 0;
        archive.transfer8(logMapCount);
        if (logMapCount < 0)
            throw kelm::ArchiveReadFailException();
        readList(logMapCount, [&] { readLogMap(*this, archive); });
    }
    readList(parameterTableCount, [&] { readParameterTable(*this, archive); });
    // Parameter records carry a trim kind from V3.12 on, and readParameter passes 0 before that.
    // For V3.06 to V3.11 the kinds are derived here, after the lists they may depend on have been
    // read.
    if (version >= V306 && version <= V311)
        deriveTrimKinds();
    return true;
}

// One method per version gives the table of legacy bodies a distinct member function for each row;
// the version index is all that differs.
bool Kyn::readV200(KynArchive& archive) { return readLegacy(archive, V200); }
bool Kyn::readV300(KynArchive& archive) { return readLegacy(archive, V300); }
bool Kyn::readV301(KynArchive& archive) { return readLegacy(archive, V300 + 1); }
bool Kyn::readV302(KynArchive& archive) { return readLegacy(archive, V302); }
bool Kyn::readV303(KynArchive& archive) { return readLegacy(archive, V303); }
bool Kyn::readV304(KynArchive& archive) { return readLegacy(archive, V304); }
bool Kyn::readV305(KynArchive& archive) { return readLegacy(archive, V305); }
bool Kyn::readV306(KynArchive& archive) { return readLegacy(archive, V306); }
bool Kyn::readV307(KynArchive& archive) { return readLegacy(archive, V307); }
bool Kyn::readV308(KynArchive& archive) { return readLegacy(archive, V308); }
bool Kyn::readV309(KynArchive& archive) { return readLegacy(archive, V309); }
bool Kyn::readV310(KynArchive& archive) { return readLegacy(archive, V310); }
bool Kyn::readV311(KynArchive& archive) { return readLegacy(archive, V311); }
bool Kyn::readV312(KynArchive& archive) { return readLegacy(archive, V312); }
bool Kyn::readV313(KynArchive& archive) { return readLegacy(archive, V313); }

} // namespace kelmcom
