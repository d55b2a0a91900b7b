// The version record of a program file: four version numbers and string values of one
// translation. Linux files carry no version resources, so the running program's record is
// the one the build generated (project version, build number, build time, legal notice) and
// every other file has none: its reader is invalid, version 0.0.0.0, every string empty.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelm::gui::wx {

class FileVersionInfo
{
public:
    struct Version
    {
        unsigned major = 0;
        unsigned minor = 0;
        unsigned patch = 0;
        unsigned build = 0;

        friend bool operator==(const Version&, const Version&) = default;
    };

    FileVersionInfo() = default;

    // A reader loaded with the running program's file: valid.
    static std::unique_ptr<FileVersionInfo> forThisProgram();
    // A reader loaded with path: valid only when path names the running program's file.
    static std::unique_ptr<FileVersionInfo> forFile(const String& path);

    // Resets the reader, then loads the record of the file at path; returns isValid().
    bool load(const String& path);
    bool isValid() const noexcept { return m_valid; }

    // Major, minor, patch, build; all 0 when not valid.
    Version version() const noexcept;
    // The value of key in the current translation; empty when not valid, for an empty key
    // and for a key the record does not hold (compared without regard to case).
    String stringValue(const String& key) const;
    String legalCopyright() const { return stringValue(L"LegalCopyright"); }
    // The build's date and time in UTC.
    String buildDateTime() const { return stringValue(L"BuildDateTime"); }

    // The translation table: each entry holds the language identifier in its low 16 bits
    // and the code page in its high 16 bits. An index beyond the table gives 0.
    std::size_t translationCount() const noexcept { return m_translationCount; }
    unsigned translationIndex() const noexcept { return m_translationIndex; }
    std::uint32_t translation() const noexcept { return translation(m_translationIndex); }
    std::uint32_t translation(std::size_t index) const noexcept;
    std::uint16_t language() const noexcept { return language(m_translationIndex); }
    std::uint16_t language(std::size_t index) const noexcept;
    std::uint16_t codePage() const noexcept { return codePage(m_translationIndex); }
    std::uint16_t codePage(std::size_t index) const noexcept;

private:
    void reset() noexcept;

    bool m_valid = false;
    std::size_t m_translationCount = 0;
    unsigned m_translationIndex = 0;
};

} // namespace kelm::gui::wx
