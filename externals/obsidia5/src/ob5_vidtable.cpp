#include "ob5_vidtable.h"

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
constexpr std::uint32_t FirstListedVid = 1000;
constexpr std::uint32_t LastListedVid = 1168;
constexpr int UnlistedCode = Real;

constexpr VidRange ListedVids[] = {
    {1113, 1113, Bool}, {1120, 1120, Bool}, {1123, 1123, Bool}, {1130, 1130, Bool}, {1132, 1132, Bool},
    {1136, 1136, Bool}, {1164, 1164, Bool},

    {1008, 1010, UInt8}, {1014, 1014, UInt8}, {1017, 1017, UInt8}, {1050, 1050, UInt8}, {1057, 1058, UInt8},
    {1062, 1062, UInt8}, {1068, 1072, UInt8}, {1074, 1074, UInt8}, {1082, 1083, UInt8}, {1085, 1086, UInt8},
    {1090, 1097, UInt8}, {1104, 1107, UInt8}, {1110, 1112, UInt8}, {1116, 1117, UInt8}, {1125, 1125, UInt8},
    {1138, 1139, UInt8}, {1141, 1142, UInt8},

    {1013, 1013, UInt16}, {1015, 1015, UInt16}, {1019, 1025, UInt16}, {1029, 1030, UInt16}, {1032, 1034, UInt16},
    {1036, 1036, UInt16}, {1038, 1038, UInt16}, {1040, 1044, UInt16}, {1048, 1049, UInt16}, {1051, 1055, UInt16},
    {1059, 1061, UInt16}, {1067, 1067, UInt16}, {1073, 1073, UInt16}, {1076, 1077, UInt16}, {1084, 1084, UInt16},
    {1089, 1089, UInt16}, {1124, 1124, UInt16}, {1137, 1137, UInt16},

    // 1151 to 1154 count as short texts elsewhere, yet the engine types them 32-bit.
    {1018, 1018, UInt32}, {1065, 1066, UInt32}, {1075, 1075, UInt32}, {1108, 1109, UInt32}, {1131, 1131, UInt32},
    {1133, 1134, UInt32}, {1143, 1145, UInt32}, {1147, 1147, UInt32}, {1151, 1154, UInt32}, {1156, 1157, UInt32},
    {1162, 1163, UInt32}, {1166, 1168, UInt32},

    {1005, 1006, Real}, {1011, 1012, Real}, {1026, 1026, Real}, {1031, 1031, Real}, {1035, 1035, Real},
    {1045, 1047, Real}, {1056, 1056, Real}, {1078, 1081, Real}, {1087, 1088, Real}, {1098, 1103, Real},
    {1114, 1115, Real}, {1118, 1119, Real}, {1121, 1122, Real}, {1126, 1129, Real}, {1140, 1140, Real},
    {1146, 1146, Real}, {1148, 1150, Real}, {1158, 1161, Real},

    {1000, 1001, Date},

    {1002, 1002, ShortText}, {1004, 1004, ShortText}, {1007, 1007, ShortText}, {1016, 1016, ShortText},
    {1027, 1027, ShortText}, {1037, 1037, ShortText}, {1039, 1039, ShortText}, {1064, 1064, ShortText},
    {1155, 1155, ShortText}, {1165, 1165, ShortText},

    {1135, 1135, LongText}, {1063, 1063, DataBlock}, {1028, 1028, RecordAddress}, {1003, 1003, Version},
};

// Checked in order, so the one exception comes before the block that holds it.
constexpr VidRange BlockVids[] = {
    {1500, 1999, Date},
    {2000, 3999, ShortText},
    {4000, 5999, LongText},
    {6000, 7999, UInt8},
    {8000, 9999, UInt16},
    {10000, 11999, UInt32},
    {12000, 13499, Real},
    {13512, 13512, Real},
    {13500, 13999, UInt64},
};

constexpr std::size_t ListedCount = LastListedVid - FirstListedVid + 1;
constexpr signed char NotListed = -1;

constexpr std::array<signed char, ListedCount> buildListedCodes()
{
    std::array<signed char, ListedCount> codes{};
    codes.fill(NotListed);
    for (const VidRange& range : ListedVids) {
        for (std::uint32_t vid = range.first; vid <= range.last; ++vid) {
            signed char& slot = codes[vid - FirstListedVid];
            // Evaluated at compile time: a VID typed by two rows stops the build.
            if (slot != NotListed)
                throw "VID typed twice";
            slot = static_cast<signed char>(range.code);
        }
    }
    for (signed char& code : codes) {
        if (code == NotListed)
            code = UnlistedCode;
    }
    return codes;
}

constexpr std::array<signed char, ListedCount> ListedCodes = buildListedCodes();

} // namespace

int vidTypeCode(std::uint32_t vid) noexcept
{
    if (vid >= FirstListedVid && vid <= LastListedVid)
        return ListedCodes[vid - FirstListedVid];
    for (const VidRange& range : BlockVids) {
        if (vid >= range.first && vid <= range.last)
            return range.code;
    }
    return None;
}

std::uint32_t declaredSize(int typeCode) noexcept
{
    switch (typeCode) {
    case Bool:
    case UInt8:
        return 1;
    case UInt16:
        return 2;
    case UInt32:
        return 4;
    case Real:
    case Date:
    case UInt64:
        return 8;
    // the packed widths the display binary reads
    case RecordAddress:
        return 3;
    case Version:
        return 5;
    default:
        return 0;
    }
}

bool isVariableSizeCode(int typeCode) noexcept
{
    return typeCode == ShortText || typeCode == DataBlock;
}

bool isLongVariableSizeCode(int typeCode) noexcept
{
    return typeCode == LongText;
}

} // namespace ob5
