// The faces and styles of a font file as the designer's font pickers offer them: what
// FreeType lists, the face names the system knows the file's faces by, and the face rows an
// embedded font item stores for them.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class FreeTypeLibrary;

struct FreeTypeFaceEntry
{
    std::uint16_t faceIndex = 0;
    // 0 for the face itself, else the named instance of a variable font.
    std::uint16_t instanceIndex = 0;
    std::string family;
    std::string style;
};

// Every face of the file and after each face its named instances; empty for bytes FreeType
// cannot read.
std::vector<FreeTypeFaceEntry> listFreeTypeFaces(const FreeTypeLibrary& library, std::span<const std::uint8_t> file);

// The face names the system knows the file's faces by: the family names (name id 1) of the
// Windows-platform records of each face's name table, each once, in the order found.
std::vector<kelm::String> listWindowsFaceNames(const FreeTypeLibrary& library, std::span<const std::uint8_t> file);

// The number of faces FreeType finds in the bytes; 0 for no font.
std::uint32_t freeTypeFaceCount(std::span<const std::uint8_t> file);

// Style bits of a face row.
constexpr std::uint32_t FontStyleBold = 1;
constexpr std::uint32_t FontStyleItalic = 2;

struct FontFaceRow
{
    // "<family> <style>".
    kelm::String name;
    std::string family;
    std::string style;
    std::uint16_t faceIndex = 0;
    std::uint16_t variationIndex = 0;
    // FreeType's face index form: the face in the low 16 bits, the named instance above.
    std::uint32_t freeTypeFaceIndex = 0;
    std::uint32_t styleBits = 0;
    kelm::String windowsName;
};

// One row per face in order, a repeated "<family> <style>" skipped. The system name is the
// full name when the system knows it (style bits 0); otherwise "Bold" and "Italic" (exact
// words of the style) become style bits, and the name is the family with the remaining
// style words when the system knows that, else the family alone.
std::vector<FontFaceRow> fontFaceRows(const std::vector<FreeTypeFaceEntry>& faces,
                                      const std::vector<kelm::String>& windowsNames);
