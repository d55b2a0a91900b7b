#include "setup_fontfileinfo.h"

#include "setup_freetype.h"

#include "system/kelm_fileio.h"

#include <vector>

#include FT_TRUETYPE_IDS_H

namespace {

// How well a record serves: Windows records in US English first, then any Windows record,
// then the Unicode platform, then the Macintosh platform.
int recordRank(const FT_SfntName& record)
{
    if (record.platform_id == NamePlatformWindows)
        return record.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 4 : 3;
    if (record.platform_id == NamePlatformUnicode)
        return 2;
    return record.platform_id == NamePlatformMacintosh ? 1 : 0;
}

struct NameSlot
{
    FT_UShort nameId;
    kelm::String FontFileInfo::*field;
};

constexpr NameSlot Slots[] = {
    {NameIdFamily, &FontFileInfo::family},       {NameIdStyle, &FontFileInfo::style},
    {NameIdFullName, &FontFileInfo::fullName},   {NameIdCopyright, &FontFileInfo::copyright},
    {NameIdTrademark, &FontFileInfo::trademark},
};

} // namespace

std::optional<FontFileInfo> readFontFileInfo(std::span<const std::uint8_t> file)
{
    const FreeTypeLibrary library;
    const FreeTypeFacePtr face = openFreeTypeFace(library, file, 0);
    if (!face || !FT_IS_SFNT(face.get()))
        return std::nullopt;

    FontFileInfo info;
    int ranks[std::size(Slots)] = {};
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face.get());
    for (FT_UInt index = 0; index < count; ++index) {
        FT_SfntName record{};
        if (FT_Get_Sfnt_Name(face.get(), index, &record) != 0)
            continue;
        for (std::size_t slot = 0; slot < std::size(Slots); ++slot) {
            // Ranks start at 0, so a record of rank 0 is never taken, and a tie keeps the earlier
            // text: ranks 1, 3, 3 end with the second record.
            if (record.name_id != Slots[slot].nameId || recordRank(record) <= ranks[slot])
                continue;
            if (std::optional<kelm::String> text = sfntNameText(record)) {
                info.*Slots[slot].field = std::move(*text);
                // Raised only once the text was decoded, so an unreadable record does not block a
                // lower-ranked one.
                ranks[slot] = recordRank(record);
            }
        }
    }
    return info;
}

std::optional<FontFileInfo> readFontFileInfo(const kelm::String& path)
{
    std::vector<char> bytes;
    try {
        kelm::ReadWholeFile(path, bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return readFontFileInfo(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}
