// The records of the display setup binary: the one table of payload lengths that its writer
// and every reader take, so that no side keeps a second one. Standard library only: the
// display plug-in builds this header too.
//
// File layout (integers little-endian unless a record says otherwise):
//   0   16 bytes  magic "PX11 v3.00 file" and 0x1A (copies inside raw and locked setups
//                 keep their total length in bytes 10 to 13; a display compares 10 bytes)
//   16  u32       main length: the bytes after this field up to the end of the last output
//                 section (the font area is not counted)
//   20  header records (u16 id, u16 count): 143 connections, 163 backups (only when there
//       are some), 105 pages, 107 outputs; then u16 0
//   then the sections those counts announce, in that order, and the font tables, each at
//   the next offset divisible by 4 after zero padding.
// A section is a u32 length L and L bytes: records and the u16 0 ending them. A page section
// also holds, after its own 0, its gauge and keypad-event sections (counts in its records
// 109 and 152), all counted in its L.
//
// A record is a u16 identifier and a payload whose length follows from the identifier alone.
// A payload is the stored value's bytes, so its width is the declared width of the value's
// type code in the store: codes 1 and 2 (boolean, u8) one byte, 3 (u16) two, 4 (u32) four,
// 5, 6 and 12 (real, date, u64) eight, 10 (record address) three, 11 (version) five; code 7
// is a short text (one length byte), 8 a long text (u16 length), 9 a data block whose length
// is the last 1066 of the section. Ids 1 to 999 and 0x8000 to 0xFFFE carry a u16 (type
// records: counts and markers). Where the type code and the display's own reading differ,
// the display wins: 1151 to 1154 are four bytes, 4000 and 4001 four bytes without prefix,
// 2006 and 2009 short texts with their length byte. Ids the display does not read
// (1169 to 1999, 14000 to 0x7FFF) are never written; a reader stops its scan at one as it
// does at a payload it cannot take. This table, not the store's variable-size flag, decides
// whether a value gets a length prefix: only 1063 has none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace setupbinary {

enum class PayloadKind : std::uint8_t
{
    NotUsed,     // the display reads no such record
    TypeRecord,  // u16
    Fixed,       // `width` bytes
    ShortText,   // u8 length n, then n bytes
    LongText,    // u16 length n, then n bytes
    Data,        // n bytes, n the payload of the section's last DataSize record
    DataSize,    // u32: the length of the Data record that follows
    EndOfList,   // id 0: ends a section's records; no payload
    EndOfData,   // id 0xFFFF: ends the data (readers only; never written)
};

struct PayloadClass
{
    PayloadKind kind = PayloadKind::NotUsed;
    std::uint8_t width = 0;  // bytes of a Fixed, TypeRecord or DataSize payload

    friend constexpr bool operator==(const PayloadClass&, const PayloadClass&) = default;
};

inline constexpr std::array<std::uint8_t, 16> Magic = {
    'P', 'X', '1', '1', ' ', 'v', '3', '.', '0', '0', ' ', 'f', 'i', 'l', 'e', 0x1A};
inline constexpr std::size_t MagicSize = Magic.size();
// The bytes of the magic a display compares.
inline constexpr std::size_t MagicComparedSize = 10;
inline constexpr std::size_t MainLengthOffset = 16;
inline constexpr std::size_t HeaderRecordsOffset = 20;
inline constexpr std::size_t FontTableAlignment = 4;

// Header record ids.
inline constexpr std::uint16_t ConnectionsRecord = 143;
inline constexpr std::uint16_t BackupsRecord = 163;
inline constexpr std::uint16_t PagesRecord = 105;
inline constexpr std::uint16_t OutputsRecord = 107;
// Records of a page section counting its nested sections.
inline constexpr std::uint16_t GaugesRecord = 109;
inline constexpr std::uint16_t KeypadEventsRecord = 152;

inline constexpr std::uint16_t EndOfListId = 0;
inline constexpr std::uint16_t EndOfDataId = 0xFFFF;
inline constexpr std::uint16_t DataId = 1063;
inline constexpr std::uint16_t DataSizeId = 1066;

// The display reads a text only when its length byte (for a long text the low byte of the
// length) has bit 7 clear.
inline constexpr std::size_t ShortTextMax = 127;
inline constexpr std::size_t LongTextMax = 65535;
inline constexpr std::uint32_t LongTextUnreadableBit = 0x80;

namespace detail {

// Store type codes, as the store numbers them.
enum TypeCode : std::uint8_t
{
    Bool = 1, U8 = 2, U16 = 3, U32 = 4, Real = 5, Date = 6, ShortText = 7, LongText = 8,
    DataBlock = 9, RecordAddress = 10, Version = 11, U64 = 12,
};

inline constexpr std::uint16_t FirstListed = 1000;
inline constexpr std::uint16_t LastListed = 1168;

struct Range
{
    std::uint16_t first;
    std::uint16_t last;
    TypeCode code;
};

// The ids 1000 to 1168 by type code; the ones not listed are reals.
inline constexpr Range Listed[] = {
    {1113, 1113, Bool}, {1120, 1120, Bool}, {1123, 1123, Bool}, {1130, 1130, Bool}, {1132, 1132, Bool},
    {1136, 1136, Bool}, {1164, 1164, Bool},

    {1008, 1010, U8}, {1014, 1014, U8}, {1017, 1017, U8}, {1050, 1050, U8}, {1057, 1058, U8},
    {1062, 1062, U8}, {1068, 1072, U8}, {1074, 1074, U8}, {1082, 1083, U8}, {1085, 1086, U8},
    {1090, 1097, U8}, {1104, 1107, U8}, {1110, 1112, U8}, {1116, 1117, U8}, {1125, 1125, U8},
    {1138, 1139, U8}, {1141, 1142, U8},

    {1013, 1013, U16}, {1015, 1015, U16}, {1019, 1025, U16}, {1029, 1030, U16}, {1032, 1034, U16},
    {1036, 1036, U16}, {1038, 1038, U16}, {1040, 1044, U16}, {1048, 1049, U16}, {1051, 1055, U16},
    {1059, 1061, U16}, {1067, 1067, U16}, {1073, 1073, U16}, {1076, 1077, U16}, {1084, 1084, U16},
    {1089, 1089, U16}, {1124, 1124, U16}, {1137, 1137, U16},

    {1018, 1018, U32}, {1065, 1066, U32}, {1075, 1075, U32}, {1108, 1109, U32}, {1131, 1131, U32},
    {1133, 1134, U32}, {1143, 1145, U32}, {1147, 1147, U32}, {1151, 1154, U32}, {1156, 1157, U32},
    {1162, 1163, U32}, {1166, 1168, U32},

    {1000, 1001, Date},

    {1002, 1002, ShortText}, {1004, 1004, ShortText}, {1007, 1007, ShortText}, {1016, 1016, ShortText},
    {1027, 1027, ShortText}, {1037, 1037, ShortText}, {1039, 1039, ShortText}, {1064, 1064, ShortText},
    {1155, 1155, ShortText}, {1165, 1165, ShortText},

    {1135, 1135, LongText}, {1063, 1063, DataBlock}, {1028, 1028, RecordAddress}, {1003, 1003, Version},
};

constexpr PayloadClass fixed(std::uint8_t width)
{
    return {PayloadKind::Fixed, width};
}

constexpr PayloadClass ofTypeCode(TypeCode code)
{
    switch (code) {
    case Bool:
    case U8:
        return fixed(1);
    case U16:
        return fixed(2);
    case U32:
        return fixed(4);
    case Real:
    case Date:
    case U64:
        return fixed(8);
    case RecordAddress:
        return fixed(3);
    case Version:
        return fixed(5);
    case ShortText:
        return {PayloadKind::ShortText, 0};
    case LongText:
        return {PayloadKind::LongText, 0};
    case DataBlock:
        return {PayloadKind::Data, 0};
    }
    return {};
}

constexpr std::array<PayloadClass, LastListed - FirstListed + 1> buildListed()
{
    std::array<PayloadClass, LastListed - FirstListed + 1> table{};
    table.fill(fixed(8));
    for (const Range& range : Listed) {
        for (unsigned id = range.first; id <= range.last; ++id)
            table[id - FirstListed] = ofTypeCode(range.code);
    }
    table[DataSizeId - FirstListed] = {PayloadKind::DataSize, 4};
    return table;
}

inline constexpr std::array<PayloadClass, LastListed - FirstListed + 1> ListedClasses = buildListed();

} // namespace detail

// The payload of a record with this identifier.
constexpr PayloadClass payloadClass(std::uint16_t id) noexcept
{
    constexpr PayloadClass typeRecord{PayloadKind::TypeRecord, 2};
    if (id == EndOfListId)
        return {PayloadKind::EndOfList, 0};
    if (id == EndOfDataId)
        return {PayloadKind::EndOfData, 0};
    if (id < detail::FirstListed || id >= 0x8000)
        return typeRecord;
    if (id <= detail::LastListed)
        return detail::ListedClasses[id - detail::FirstListed];
    if (id < 2000)
        return {};
    if (id < 4000)
        return {PayloadKind::ShortText, 0};
    if (id < 4002)
        return detail::fixed(4);
    if (id < 6000)
        return {PayloadKind::LongText, 0};
    if (id < 8000)
        return detail::fixed(1);
    if (id < 10000)
        return detail::fixed(2);
    if (id < 12000)
        return detail::fixed(4);
    if (id < 14000)
        return detail::fixed(8);
    return {};
}

// Whether values with this id go into the file at all: the classes a stored value can have.
constexpr bool isValueRecord(std::uint16_t id) noexcept
{
    switch (payloadClass(id).kind) {
    case PayloadKind::Fixed:
    case PayloadKind::ShortText:
    case PayloadKind::LongText:
    case PayloadKind::Data:
    case PayloadKind::DataSize:
        return true;
    default:
        return false;
    }
}

} // namespace setupbinary
