#include "ob5_vidtable.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace ob5 {

namespace {

using namespace vidcode;

struct VidRange
{
    std::uint32_t first;
    std::uint32_t last;
    int code;
};

// The identifiers from 1000 to 1168 are typed one by one; the later ones by block.
constexpr std::uint32_t kFirstListedVid = 1000;
constexpr std::uint32_t kLastListedVid = 1168;
constexpr int kUnlistedCode = kReal;

constexpr VidRange kListedVids[] = {
    {1113, 1113, kBool}, {1120, 1120, kBool}, {1123, 1123, kBool}, {1130, 1130, kBool}, {1132, 1132, kBool},
    {1136, 1136, kBool}, {1164, 1164, kBool},

    {1008, 1010, kUInt8}, {1014, 1014, kUInt8}, {1017, 1017, kUInt8}, {1050, 1050, kUInt8}, {1057, 1058, kUInt8},
    {1062, 1062, kUInt8}, {1068, 1072, kUInt8}, {1074, 1074, kUInt8}, {1082, 1083, kUInt8}, {1085, 1086, kUInt8},
    {1090, 1097, kUInt8}, {1104, 1107, kUInt8}, {1110, 1112, kUInt8}, {1116, 1117, kUInt8}, {1125, 1125, kUInt8},
    {1138, 1139, kUInt8}, {1141, 1142, kUInt8},

    {1013, 1013, kUInt16}, {1015, 1015, kUInt16}, {1019, 1025, kUInt16}, {1029, 1030, kUInt16}, {1032, 1034, kUInt16},
    {1036, 1036, kUInt16}, {1038, 1038, kUInt16}, {1040, 1044, kUInt16}, {1048, 1049, kUInt16}, {1051, 1055, kUInt16},
    {1059, 1061, kUInt16}, {1067, 1067, kUInt16}, {1073, 1073, kUInt16}, {1076, 1077, kUInt16}, {1084, 1084, kUInt16},
    {1089, 1089, kUInt16}, {1124, 1124, kUInt16}, {1137, 1137, kUInt16},

    // 1151 to 1154 count as short texts elsewhere, yet the engine types them 32-bit.
    {1018, 1018, kUInt32}, {1065, 1066, kUInt32}, {1075, 1075, kUInt32}, {1108, 1109, kUInt32}, {1131, 1131, kUInt32},
    {1133, 1134, kUInt32}, {1143, 1145, kUInt32}, {1147, 1147, kUInt32}, {1151, 1154, kUInt32}, {1156, 1157, kUInt32},
    {1162, 1163, kUInt32}, {1166, 1168, kUInt32},

    {1005, 1006, kReal}, {1011, 1012, kReal}, {1026, 1026, kReal}, {1031, 1031, kReal}, {1035, 1035, kReal},
    {1045, 1047, kReal}, {1056, 1056, kReal}, {1078, 1081, kReal}, {1087, 1088, kReal}, {1098, 1103, kReal},
    {1114, 1115, kReal}, {1118, 1119, kReal}, {1121, 1122, kReal}, {1126, 1129, kReal}, {1140, 1140, kReal},
    {1146, 1146, kReal}, {1148, 1150, kReal}, {1158, 1161, kReal},

    {1000, 1001, kDate},

    {1002, 1002, kShortText}, {1004, 1004, kShortText}, {1007, 1007, kShortText}, {1016, 1016, kShortText},
    {1027, 1027, kShortText}, {1037, 1037, kShortText}, {1039, 1039, kShortText}, {1064, 1064, kShortText},
    {1155, 1155, kShortText}, {1165, 1165, kShortText},

    {1135, 1135, kLongText}, {1063, 1063, kDataBlock}, {1028, 1028, kRecordAddress}, {1003, 1003, kVersion},
};

// Checked in order, so the one exception comes before the block that holds it.
constexpr VidRange kBlockVids[] = {
    {1500, 1999, kDate},
    {2000, 3999, kShortText},
    {4000, 5999, kLongText},
    {6000, 7999, kUInt8},
    {8000, 9999, kUInt16},
    {10000, 11999, kUInt32},
    {12000, 13499, kReal},
    {13512, 13512, kReal},
    {13500, 13999, kUInt64},
};

constexpr std::size_t kListedCount = kLastListedVid - kFirstListedVid + 1;
constexpr signed char kNotListed = -1;

constexpr std::array<signed char, kListedCount> buildListedCodes()
{
    std::array<signed char, kListedCount> codes{};
    codes.fill(kNotListed);
    for (const VidRange& range : kListedVids) {
        for (std::uint32_t vid = range.first; vid <= range.last; ++vid) {
            signed char& slot = codes[vid - kFirstListedVid];
            // Evaluated at compile time: a VID typed by two rows stops the build.
            if (slot != kNotListed)
                throw "VID typed twice";
            slot = static_cast<signed char>(range.code);
        }
    }
    for (signed char& code : codes) {
        if (code == kNotListed)
            code = kUnlistedCode;
    }
    return codes;
}

constexpr std::array<signed char, kListedCount> kListedCodes = buildListedCodes();

constexpr int typeCodeOf(std::uint32_t vid) noexcept
{
    if (vid >= kFirstListedVid && vid <= kLastListedVid)
        return kListedCodes[vid - kFirstListedVid];
    for (const VidRange& range : kBlockVids) {
        if (vid >= range.first && vid <= range.last)
            return range.code;
    }
    return kNone;
}

// Above the last typed VID every code is kNone.
constexpr std::uint32_t lastTypedVid()
{
    std::uint32_t last = kLastListedVid;
    for (const VidRange& range : kBlockVids)
        last = std::max(last, range.last);
    return last;
}

constexpr std::uint32_t kLastTypedVid = lastTypedVid();

constexpr std::array<bool, kLastTypedVid + 1> buildVariableSizeVids()
{
    std::array<bool, kLastTypedVid + 1> variable{};
    for (std::uint32_t vid = 0; vid <= kLastTypedVid; ++vid) {
        const int code = typeCodeOf(vid);
        variable[vid] = code == kShortText || code == kDataBlock || code == kLongText;
    }
    return variable;
}

constexpr std::array<bool, kLastTypedVid + 1> kVariableSizeVids = buildVariableSizeVids();

} // namespace

int vidTypeCode(std::uint32_t vid) noexcept
{
    return typeCodeOf(vid);
}

std::uint32_t declaredSize(int typeCode) noexcept
{
    switch (typeCode) {
    case kBool:
    case kUInt8:
        return 1;
    case kUInt16:
        return 2;
    case kUInt32:
        return 4;
    case kReal:
    case kDate:
    case kUInt64:
        return 8;
    // the packed widths the display binary reads
    case kRecordAddress:
        return 3;
    case kVersion:
        return 5;
    default:
        return 0;
    }
}

bool isVariableSizeCode(int typeCode) noexcept
{
    return typeCode == kShortText || typeCode == kDataBlock;
}

bool isLongVariableSizeCode(int typeCode) noexcept
{
    return typeCode == kLongText;
}

bool isAnyVariableSizeVid(std::uint32_t vid) noexcept
{
    return vid <= kLastTypedVid && kVariableSizeVids[vid];
}

} // namespace ob5
