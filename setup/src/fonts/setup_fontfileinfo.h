// The descriptive texts of a TrueType or OpenType font file, from its name table: what the
// designer shows about an embedded font and records in its comment.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <optional>
#include <span>

struct FontFileInfo
{
    kelm::String family;
    kelm::String style;
    kelm::String fullName;
    kelm::String copyright;
    kelm::String trademark;
};

// The texts of the file's name table, read by FontNameTableReader's rules; each is empty when
// the table lacks it. Nothing when the bytes are no font with a name table (or the file
// cannot be read).
std::optional<FontFileInfo> readFontFileInfo(std::span<const std::uint8_t> file);
std::optional<FontFileInfo> readFontFileInfo(const kelm::String& path);
