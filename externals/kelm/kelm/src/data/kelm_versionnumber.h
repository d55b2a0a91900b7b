// Two-part version texts such as "01V00" or "rel2.13": a number, one separator character and
// a second number. Texts of another form make an invalid version that still orders.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace kelm {

class VersionNumber
{
public:
    // Valid, 0 and 0, with an empty text.
    VersionNumber() = default;
    explicit VersionNumber(std::string_view text);

    // On success keeps the text; on failure clears it and leaves both numbers -1.
    bool parse(std::string_view text);

    const std::string& text() const { return m_text; }
    // Not major()/minor(): glibc's <sys/sysmacros.h> defines macros of those names.
    int majorNumber() const { return m_major; }
    int minorNumber() const { return m_minor; }
    char separator() const { return m_separator; }
    bool isValid() const { return m_major >= 0 && m_minor >= 0; }

    // Equal numbers are equal versions: "1.2" == "1_2".
    bool operator==(const VersionNumber& other) const
    {
        return m_major == other.m_major && m_minor == other.m_minor;
    }

    // Invalid versions first (among themselves by text), then by major, minor and separator.
    bool operator<(const VersionNumber& other) const;

    // The ordering that ignores the separator.
    static bool lessByNumbers(const VersionNumber& a, const VersionNumber& b);

private:
    std::string m_text;
    int m_major = 0;
    int m_minor = 0;
    char m_separator = 0;
};

std::ostream& operator<<(std::ostream& stream, const VersionNumber& version);

} // namespace kelm
