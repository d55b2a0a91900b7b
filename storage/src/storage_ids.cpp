#include "storage_ids.h"

#include <obsidia5/obsidia5.h>

#include <algorithm>
#include <array>

namespace {

#define STORAGE_NAME_ENTRY(name, number) IdName{number, #name},
constexpr IdName TypeIdNames[] = {STORAGE_TYPE_IDS(STORAGE_NAME_ENTRY)};
constexpr IdName ValueIdNames[] = {STORAGE_VALUE_IDS(STORAGE_NAME_ENTRY)};
#undef STORAGE_NAME_ENTRY

static_assert(std::size(TypeIdNames) == 239);
static_assert(std::size(ValueIdNames) == 648);

constexpr bool ascending(std::span<const IdName> table)
{
    return std::is_sorted(table.begin(), table.end(),
                          [](const IdName& left, const IdName& right) { return left.id < right.id; });
}
static_assert(ascending(TypeIdNames) && ascending(ValueIdNames));

const char* nameIn(std::span<const IdName> table, std::uint16_t id)
{
    const auto found = std::find_if(table.begin(), table.end(),
                                    [id](const IdName& entry) { return (entry.id & 0xFFFFu) == id; });
    return found == table.end() ? nullptr : found->name;
}

struct VidRange
{
    std::uint16_t first;
    std::uint16_t last;
};

constexpr VidRange ShortTextVids[] = {
    {VID_NAME, VID_NAME},         {VID_UNITS, VID_UNITS},       {VID_VARSTR, VID_VARSTR},
    {VID_FORMAT, VID_FORMAT},     {VID_FTO_STRING, VID_FTO_STRING}, {VID_FONT, VID_FONT},
    {VID_STR_REF, VID_STR_REF},   {VID_FILE_NAME, VID_FILE_NAME}, {VID_FIN_FILE, VID_TEMPLATE_FILE},
    {VID_REGISTRY_PATH, VID_REGISTRY_PATH}, {2000, 3999},
};

constexpr VidRange LongTextVids[] = {{VID_LONG_VARSTR, VID_LONG_VARSTR}, {4000, 5999}};

bool inRanges(std::span<const VidRange> ranges, std::uint16_t vid)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [vid](const VidRange& range) { return vid >= range.first && vid <= range.last; });
}

} // namespace

std::span<const IdName> typeIdNameTable()
{
    return TypeIdNames;
}

std::span<const IdName> valueIdNameTable()
{
    return ValueIdNames;
}

const char* tidName(std::uint16_t id)
{
    return nameIn(TypeIdNames, id);
}

const char* vidName(std::uint16_t id)
{
    return nameIn(ValueIdNames, id);
}

int valueTypeOfVid(std::uint16_t vid)
{
    return OB5_vidType(vid);
}

bool isShortTextVid(std::uint16_t vid)
{
    return inRanges(ShortTextVids, vid);
}

bool isLongTextVid(std::uint16_t vid)
{
    return inRanges(LongTextVids, vid);
}
