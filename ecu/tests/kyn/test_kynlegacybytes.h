// KYN files of the versions before V3.15 built byte by byte: fixed records filled by position,
// the header and preface of a version with its counts, so that each reader test shows the
// bytes it reads.
#pragma once

#include "archive/kelmcom_kynarchive.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kelmcom::legacytest {

using Bytes = std::vector<std::uint8_t>;

// Version indices.
constexpr int V200 = 0;
constexpr int V300 = 1;
constexpr int V303 = 4;
constexpr int V304 = 5;
constexpr int V306 = 7;
constexpr int V308 = 9;
constexpr int V309 = 10;
constexpr int V310 = 11;
constexpr int V311 = 12;
constexpr int V312 = 13;
constexpr int V313 = 14;

// A fixed-width record of zeros, filled little-endian by position.
class RecordBytes
{
public:
    explicit RecordBytes(std::size_t size) : bytes(size, 0) {}

    RecordBytes& u8(std::size_t at, std::uint8_t value) { return put(at, value, 1); }
    RecordBytes& u16(std::size_t at, std::uint16_t value) { return put(at, value, 2); }
    RecordBytes& u32(std::size_t at, std::uint32_t value) { return put(at, value, 4); }
    RecordBytes& f32(std::size_t at, float value) { return put(at, std::bit_cast<std::uint32_t>(value), 4); }
    RecordBytes& f64(std::size_t at, double value) { return put(at, std::bit_cast<std::uint64_t>(value), 8); }
    RecordBytes& text(std::size_t at, const std::string& value)
    {
        std::copy(value.begin(), value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return *this;
    }
    // The 10-byte legacy data reference.
    RecordBytes& ref(std::size_t at, std::uint16_t address, bool wide = false)
    {
        u16(at, address >> 8).u16(at + 2, address & 0xFF).u16(at + 4, wide ? 1 : 0);
        return u16(at + 6, 1).u16(at + 8, 1);
    }

    Bytes bytes;

private:
    RecordBytes& put(std::size_t at, std::uint64_t value, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i)
            bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
        return *this;
    }
};

// A file growing at its end.
class FileBytes
{
public:
    // The 64-byte header of a version and the identity (13 bytes, 20 in V2.00).
    explicit FileBytes(int version, const std::string& name = "ECU00001", const std::string& release = "1.0.0")
        : bytes(KynHeaderSize, ' ')
    {
        const char* header = kynVersionHeader(version);
        std::memcpy(bytes.data(), header, std::strlen(header));
        RecordBytes identity(version == V200 ? 20 : 13);
        identity.text(0, name.substr(0, 8)).text(8, release.substr(0, 5));
        add(identity);
    }

    FileBytes& add(const RecordBytes& record)
    {
        bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
        return *this;
    }
    FileBytes& u8(std::uint8_t value) { return add(RecordBytes(1).u8(0, value)); }
    FileBytes& u16(std::uint16_t value) { return add(RecordBytes(2).u16(0, value)); }
    FileBytes& ref(std::uint16_t address, bool wide = false) { return add(RecordBytes(10).ref(0, address, wide)); }
    FileBytes& zeros(std::size_t count) { return add(RecordBytes(count)); }

    Bytes bytes;
};

// The counts and flags of a V3.00 to V3.13 preface.
struct Preface
{
    std::uint16_t regions = 0;
    std::uint16_t parameters = 0;
    std::uint16_t options = 0;
    std::uint16_t tables = 0;
    std::uint16_t maps = 0;
    std::uint16_t userScalars = 0;
    std::uint16_t texts = 0;
    std::uint16_t enumerations = 0;
    std::uint8_t trims = 0;
    std::uint8_t stream = 0;
    std::uint8_t protocol = 0;
    std::uint8_t byteOrder = 1;
    std::uint16_t parameterTables = 0;
};

// Header, identity and the preface of the version; every data reference is empty (address 0)
// except fixed text 1 at 0x0100.
inline FileBytes prefaceFile(int version, const Preface& preface = {})
{
    FileBytes file(version);
    file.zeros(4 * 10).u16(0);   // three registers, the log buffer and its length
    if (version == V300)
        file.ref(0x0100);
    else
        file.ref(0x0100).zeros(3 * 10).u16(0);   // fixed texts 1, 3, 4, 2 and text 2's length
    if (version >= V310)
        file.u8(preface.protocol);
    if (version == V313)
        file.u8(preface.byteOrder);
    file.u16(preface.regions).u16(preface.parameters).u16(preface.options).u16(preface.tables).u16(preface.maps);
    if (version >= 6)
        file.u16(preface.userScalars);
    if (version >= V306)
        file.u16(preface.texts);
    if (version >= V309)
        file.u16(preface.enumerations);
    if (version >= 3)
        file.u8(preface.trims);
    if (version >= V303)
        file.u8(preface.stream);
    if (version == V313)
        file.u16(preface.parameterTables);
    return file;
}

// The security flag 0 and no log maps, which end the files of V3.08 to V3.12.
inline FileBytes& endLists(FileBytes& file, int version)
{
    if (version >= V308)
        file.u8(0).u8(0);
    return file;
}

// Record sizes by version, as the older files hold them.
inline std::size_t parameterRecordSize(int version)
{
    const std::size_t sizes[] = {38, 80, 80, 80, 80, 80, 84, 84, 80, 80, 126, 126, 126, 127, 127};
    return sizes[version];
}

inline std::size_t optionRecordSize(int version)
{
    const std::size_t sizes[] = {38, 78, 78, 78, 78, 78, 82, 82, 78, 78, 124, 124, 124, 124, 124};
    return sizes[version];
}

inline std::size_t tableRecordSize(int version)
{
    const std::size_t sizes[] = {76, 92, 92, 92, 92, 92, 100, 100, 94, 94, 140, 140, 140, 140, 140};
    return sizes[version];
}

inline std::size_t mapRecordSize(int version)
{
    const std::size_t sizes[] = {111, 127, 127, 127, 127, 127, 139, 139, 131, 131, 177, 177, 177, 177, 177};
    return sizes[version];
}

// A record of the value-object core: name, a data reference at address and multiplier 1.
inline RecordBytes coreRecord(int version, std::size_t size, const std::string& name, std::uint16_t address)
{
    RecordBytes record(size);
    record.text(0, name);
    if (version == V200)
        return record.u8(20, static_cast<std::uint8_t>(0x80 | (address >> 8))).u8(21, address & 0xFF).u16(27, 0x100);
    record.ref(26, address).f32(36, 1.0f);
    if (version >= 8)
        record.u16(75, 0xFFFF);   // no user scalar
    if (version >= V309)
        record.u16(78, 0xFFFF);   // no enumeration
    return record;
}

// A file of the version with one record of every list it has: a parameter linked to the one
// map "Fuel", an option, a table, a user scalar without sources, an enumeration, an ECU text,
// the data stream, the security characters, a log map and a parameter table.
inline Bytes sampleLegacyFile(int version)
{
    RecordBytes parameter = coreRecord(version, parameterRecordSize(version), "Boost", 0x0110);
    RecordBytes option = coreRecord(version, optionRecordSize(version), "Mode", 0x0120);
    RecordBytes table = coreRecord(version, tableRecordSize(version), "Curve", 0x0130);
    RecordBytes map = coreRecord(version, mapRecordSize(version), "Fuel", 0x0140);
    if (version == V200) {
        FileBytes file(version);
        RecordBytes preface(58);
        preface.u8(38 - 20, 0x90).u8(62 - 20, 1).u8(63 - 20, 1).u16(64 - 20, 1).u16(66 - 20, 1).u16(68 - 20, 0x400);
        parameter.u8(34, 1);
        table.u8(38, 8);
        map.u8(38, 4).u8(70, 4).u8(102, 3);
        return file.add(preface).add(parameter).add(option).add(map).add(table).bytes;
    }
    Preface counts;
    counts.regions = counts.parameters = counts.options = counts.tables = counts.maps = 1;
    counts.userScalars = version >= 6 ? 1 : 0;
    counts.texts = version >= V306 ? 1 : 0;
    counts.enumerations = version >= V309 ? 1 : 0;
    counts.parameterTables = version == V313 ? 1 : 0;
    counts.trims = 1;
    counts.stream = version >= V303 ? 1 : 0;
    FileBytes file = prefaceFile(version, counts);
    file.add(RecordBytes(43).u16(0, 0x1000).text(2, "Calibration").ref(22, 0x1000).ref(32, 0x1FFE, true));
    if (counts.userScalars != 0) {
        RecordBytes scalar(version >= V308 ? 207 : 37);
        scalar.text(0, "Scale").text(20, "kPa").f32(26, 0.5f).f32(30, 1.0f).u8(34, 1);
        if (version >= V308)
            scalar.f64(37, 1.0).u32(54, 0xFFFFFFFF).f64(58, 1.0).u32(75, 0xFFFFFFFF).u32(79, 0xFFFFFFFF);
        file.add(scalar);
    }
    if (counts.enumerations != 0)
        file.u16(1).u16(1).u16(2).add(RecordBytes(2).text(0, "On"));
    if (counts.texts != 0)
        file.add(coreRecord(version, version >= V309 ? 124 : 80, "Serial", 0x0150).u16(78, 8));
    const std::size_t ownAt = version >= V309 ? 124 : 78;
    parameter.u16(ownAt, 1);
    table.u16(ownAt, 8);
    map.u16(ownAt, 4).u16(ownAt + 18, 4);
    file.add(parameter).add(option).add(table).add(map);
    if (counts.stream != 0)
        file.add(coreRecord(version, ownAt + 2, "Stream", 0x0160).u16(ownAt, 32));
    if (version >= V308) {
        file.u8(1);
        for (std::uint16_t address = 0x10; address < 0x16; ++address)
            file.ref(address);
        file.u8(1);
        RecordBytes learn(227);
        learn.text(0, "Learn").u32(24, 0).u32(28, 200).u32(32, 400).u32(36, 0xFFFFFFFF).u16(56, 75).u16(58, 25);
        file.add(learn);
    }
    if (version == V313)
        file.add(RecordBytes(86).text(0, "Group").u16(80, 1).u16(82, 0xFFFF).u16(84, 0));
    return file.bytes;
}

} // namespace kelmcom::legacytest
