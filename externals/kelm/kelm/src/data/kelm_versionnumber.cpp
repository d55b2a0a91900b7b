/*
 * Reads a two-part number such as "v1.10" from text and orders the results. The constructor hands
 * its text to parse, which walks it once and stores the numbers and text only on success;
 * otherwise both numbers stay -1 and the text is empty. The comparisons and the stream output work
 * from that stored state.
 */
#include "data/kelm_versionnumber.h"

#include <climits>
#include <ostream>

namespace kelm {

namespace {

bool isDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// False when the number would no longer fit an int: such a text is no version.
bool appendDigit(int& number, char digit)
{
    const int value = digit - '0';
    // Tested before multiplying, so the int never overflows: after 214748364 a 7 still fits, an 8
    // does not.
    if (number > (INT_MAX - value) / 10)
        return false;
    number = number * 10 + value;
    return true;
}

} // namespace

VersionNumber::VersionNumber(std::string_view text)
    : m_major(-1)
    , m_minor(-1)
{
    parse(text);
}

bool VersionNumber::parse(std::string_view text)
{
    m_major = -1;
    m_minor = -1;
    m_separator = 0;

    enum class Stage { Leading, Major, Minor };
    Stage stage = Stage::Leading;
    int major = 0;
    int minor = 0;
    bool minorDigitSeen = false;
    bool failed = false;

    for (const char ch : text) {
        if (failed)
            break;
        switch (stage) {
        case Stage::Leading:
            if (isDigit(ch)) {
                stage = Stage::Major;
                failed = !appendDigit(major, ch);
            }
            break;
        case Stage::Major:
            if (isDigit(ch)) {
                failed = !appendDigit(major, ch);
            } else {
                // Whichever non-digit first follows the major digits becomes the separator, so
                // "1-2" parses as well as "1.2".
                m_separator = ch;
                stage = Stage::Minor;
            }
            break;
        case Stage::Minor:
            // A second separator ("1.2.3") or a letter inside the minor part ends it for good.
            failed = !isDigit(ch) || !appendDigit(minor, ch);
            minorDigitSeen = true;
            break;
        }
    }

    // Text that ends before a minor digit, such as "12" or "1.", fails too.
    if (failed || !minorDigitSeen) {
        m_text.clear();
        return false;
    }
    m_major = major;
    m_minor = minor;
    m_text = text;
    return true;
}

bool VersionNumber::operator<(const VersionNumber& other) const
{
    if (!isValid()) {
        if (other.isValid())
            return true;
        return m_text < other.m_text;   // byte by byte; a prefix orders first
    }
    if (!other.isValid())
        return false;
    if (m_major != other.m_major)
        return m_major < other.m_major;
    if (m_minor != other.m_minor)
        return m_minor < other.m_minor;
    // With equal numbers the separator decides: "1-2" precedes "1.2". The cast keeps this order
    // the same where plain char is unsigned.
    return static_cast<signed char>(m_separator) < static_cast<signed char>(other.m_separator);
}

// Ignores the separator, so "1-2" and "1.2" tie here.
bool VersionNumber::lessByNumbers(const VersionNumber& a, const VersionNumber& b)
{
    if (a.m_major != b.m_major)
        return a.m_major < b.m_major;
    return a.m_minor < b.m_minor;
}

std::ostream& operator<<(std::ostream& stream, const VersionNumber& version)
{
    return stream << version.text();
}

} // namespace kelm
