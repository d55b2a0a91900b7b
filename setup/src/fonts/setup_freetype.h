// FreeType opened for one piece of work on a font file held in memory: the library, the faces
// of the file, and the texts of its name table. FreeType's errors are results here: a face
// that cannot be opened is null, a name record that cannot be read is skipped.
#pragma once

#include "base/kelm_string.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

class FreeTypeLibrary
{
public:
    // kelm::Exception "Could not initialise FreeType" when FreeType cannot start.
    FreeTypeLibrary();
    ~FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

    FT_Library handle() const { return m_library; }

private:
    FT_Library m_library = nullptr;
};

struct FreeTypeFaceDone
{
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FreeTypeFacePtr = std::unique_ptr<FT_FaceRec_, FreeTypeFaceDone>;

// The face of FreeType's face index form (face index in the low 16 bits, named instance in
// the high 16 bits; -1 only counts the faces) over the bytes, which must outlive the face.
// Null when FreeType refuses the bytes or the index.
FreeTypeFacePtr openFreeTypeFace(const FreeTypeLibrary& library, std::span<const std::uint8_t> file, FT_Long index);

// Name-table platforms and the name id read from them.
constexpr FT_UShort NamePlatformUnicode = 0;
constexpr FT_UShort NamePlatformMacintosh = 1;
constexpr FT_UShort NamePlatformWindows = 3;
constexpr FT_UShort NameIdFamily = 1;

// The text of a name record: UTF-16BE on the Unicode platform and on the Windows platform's
// Unicode encodings (symbol, BMP, full repertoire), Mac Roman's ASCII half on the Macintosh
// platform (other characters U+FFFD); nothing for other encodings.
std::optional<kelm::String> sfntNameText(const FT_SfntName& record);
