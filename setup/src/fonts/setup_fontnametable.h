// FontNameTableReader: the naming information of a TrueType or OpenType file, read straight
// from its "name" table without a font library: the first eight standard names and the bold,
// italic and regular flags of its sub-family.
//
// Reading: the table directory is searched for a tag that lowers to "name"; its records are
// taken in file order, and for each of the names 0 to 7 the first record wins, whatever its
// platform or language. Platforms 0 (Unicode) and 3 (Windows) hold big-endian UTF-16, every
// other platform 8-bit text in the ANSI code page (1252); a text ends at its first zero
// character. Reading stops once all eight names are taken.
//
// The file is outside input: every offset and length is checked against the file's size
// before anything is read, the table and record counts are bounded by what the file can hold,
// a string that does not lie wholly inside the file is skipped (a later record may still give
// that name), and a file too short for its offset table or its name table header reads false.
#pragma once

#include "base/kelm_string.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class FontNameTableReader
{
public:
    // The standard name identifiers the reader keeps.
    enum NameId : std::uint8_t
    {
        Copyright = 0,
        Family = 1,
        SubFamily = 2,
        UniqueId = 3,
        FullName = 4,
        Version = 5,
        PostScriptName = 6,
        Trademark = 7,
    };
    static constexpr std::size_t NameCount = 8;

    // Forgets everything read before, keeps the path and reads the file. False when it cannot
    // be opened or holds no readable name table; true when a name table was read, however few
    // names it held.
    bool read(const kelm::String& path);
    // The same over bytes in memory (an embedded font file); fileName is kept as the path.
    bool readBytes(std::span<const std::uint8_t> bytes, const kelm::String& fileName = {});

    const kelm::String& fileName() const { return m_fileName; }
    // Empty when the table held no usable record for the name.
    const kelm::String& name(NameId id) const { return m_names[id]; }
    const kelm::String& copyright() const { return m_names[Copyright]; }
    const kelm::String& family() const { return m_names[Family]; }
    const kelm::String& subFamily() const { return m_names[SubFamily]; }
    const kelm::String& uniqueId() const { return m_names[UniqueId]; }
    const kelm::String& fullName() const { return m_names[FullName]; }
    const kelm::String& version() const { return m_names[Version]; }
    const kelm::String& postScriptName() const { return m_names[PostScriptName]; }
    const kelm::String& trademark() const { return m_names[Trademark]; }

    // From the sub-family, lowered: "bold", "italic", and "regular", "normal" or "standard".
    bool isBold() const { return m_bold; }
    bool isItalic() const { return m_italic; }
    bool isRegular() const { return m_regular; }

private:
    using Names = std::array<kelm::String, NameCount>;

    // Forgets every name and flag and takes the new file name.
    void clear(const kelm::String& fileName);
    // Takes the names read (none: the reader stays cleared) and scans the sub-family.
    bool take(std::optional<Names> names);

    kelm::String m_fileName;
    Names m_names;
    bool m_bold = false;
    bool m_regular = false;
    bool m_italic = false;
};
