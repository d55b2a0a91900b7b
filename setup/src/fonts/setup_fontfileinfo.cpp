#include "fonts/setup_fontfileinfo.h"

#include "fonts/setup_fontnametable.h"

namespace {

std::optional<FontFileInfo> infoOf(const FontNameTableReader& reader)
{
    FontFileInfo info;
    info.family = reader.family();
    info.style = reader.subFamily();
    info.fullName = reader.fullName();
    info.copyright = reader.copyright();
    info.trademark = reader.trademark();
    return info;
}

} // namespace

std::optional<FontFileInfo> readFontFileInfo(std::span<const std::uint8_t> file)
{
    FontNameTableReader reader;
    if (!reader.readBytes(file))
        return std::nullopt;
    return infoOf(reader);
}

std::optional<FontFileInfo> readFontFileInfo(const kelm::String& path)
{
    FontNameTableReader reader;
    if (!reader.read(path))
        return std::nullopt;
    return infoOf(reader);
}
