// kelm::String: the designer's one text type, with explicit conversions to the narrow
// encodings used at the edges (files, archives, the log, foreign libraries).
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

template <unsigned N>
class StringArg;

// Code pages by their Windows numbers, so numbers stored in files and settings keep meaning.
namespace CodePage {
constexpr unsigned Ansi = 0;      // the system ANSI code page (1252 here)
constexpr unsigned Oem = 1;       // the OEM code page (437 here)
constexpr unsigned Oem437 = 437;
constexpr unsigned Windows1252 = 1252;
constexpr unsigned Utf16LE = 1200;
constexpr unsigned Latin1 = 28591;
constexpr unsigned Utf8 = 65001;
} // namespace CodePage

// Derives from wxString and keeps its storage so a String goes to toolkit calls unchanged.
// Narrow constructors decode the system ANSI code page, never the C library's locale.
// Comparisons are code unit by code unit, case-sensitive.
class String : public wxString
{
public:
    String() = default;
    String(const String&) = default;
    // wxString has no move operations of its own: moving swaps the storage instead of
    // copying it.
    String(String&& other) noexcept { wxString::swap(other); }
    String& operator=(const String&) = default;
    String& operator=(String&& other) noexcept
    {
        if (this != &other) {
            wxString::swap(other);
            other.clear();
        }
        return *this;
    }
    ~String() = default;

    String(const char* ansi);                          // null gives the empty text
    String(const wchar_t* text);                       // null gives the empty text
    String(const wchar_t* text, std::size_t count);    // exactly count units, NULs included
    String(const wxString& text);
    String(const std::wstring& text);
    String(std::size_t count, wchar_t fill);

    String& operator=(const char* ansi);
    String& operator=(const wchar_t* text);
    String& operator=(const wxString& text);
    String& operator=(const std::wstring& text);

    String& assign(const wchar_t* text);               // null gives the empty text
    String& append(const wchar_t* text);               // null appends nothing
    String& append(const wchar_t* text, std::size_t count);
    String& append(wchar_t ch);
    String& append(const String& text);
    String& prepend(const String& text);

    String& operator+=(const char* ansi);
    String& operator+=(const wchar_t* text);
    String& operator+=(const String& text);
    String& operator+=(const wxString& text);
    String& operator+=(wchar_t ch);

    // Decoding of narrow text.
    static String fromUtf8(const char* text);
    static String fromUtf8(const char* text, std::size_t length);
    static String fromUtf8(const std::string& text);
    static String fromUtf8(const std::vector<std::uint8_t>& bytes);
    static String fromCodePage(unsigned codePage, const char* text);
    static String fromCodePage(unsigned codePage, const std::string& text);
    static String fromOem(const char* text);
    static String fromOem(const std::string& text);

    // Encoding to narrow text.
    std::string toUtf8() const;
    std::string toLatin1() const;
    std::string toAnsi() const;
    std::wstring toStdWString() const;                 // up to the first NUL unit

    // Text operations.
    String mid(std::size_t pos, std::size_t count = npos) const;
    String substr(std::size_t pos, std::size_t count = npos) const;   // throws std::out_of_range
    bool isEmpty() const { return empty(); }
    bool startsWith(const String& probe) const;
    bool endsWith(const String& probe) const;
    String toLower() const;
    String& padTo(int width, wchar_t fill = L' ');
    String fitted(int width, wchar_t fill = L' ') const;

    // Trimming in place: white space at the start; white space and NUL units at the end.
    String& trimStart();
    String& trimEnd();
    String& trimBoth();

    // Removes every occurrence of the pattern, compared without regard to letter case.
    String& replaceAllNoCase(const String& pattern);

    // Integer text in bases 2, 8, 10 and 16 (other bases give "???" and the decimal digits).
    static String number(std::uint16_t value, int base = 10);
    static String number(int value, int base = 10);
    static String number(unsigned int value, int base = 10);
    static String number(long value, int base = 10);
    static String number(unsigned long value, int base = 10);
    static String number(long long value, int base = 10);
    static String number(unsigned long long value, int base = 10);
    // Decimal text: format 'e', 'E', 'f', 'g', 'G'; a negative precision means
    // precision 10 with trailing fraction zeros removed.
    static String number(double value, char format = 'g', int precision = -1);

    // Numbered placeholders ("%0".."%9", "%{n}", "%%") filled by a chain of arg calls:
    // translate(L"Cannot convert %0 to %1").arg(from).arg(to). The chain lives for one
    // full expression and becomes a String where one is needed (kelm_stringarg.h).
    template <typename... Args>
    StringArg<1> arg(Args&&... args) const;
    StringArg<1> argUtf8(const std::string& utf8) const;
    StringArg<1> argHex(std::int64_t value) const;
    // Zero-filled to the field width (negative: behind), never cut.
    StringArg<1> argHex(std::uint32_t value, int fieldWidth) const;

    // The text's hash for hashed containers: XXH64 (seed 0) over its UTF-16LE bytes.
    std::uint64_t hash() const;
};

String operator+(const String& left, const String& right);
String operator+(const String& left, const wchar_t* right);
String operator+(const wchar_t* left, const String& right);
String operator+(const String& left, const char* ansi);
String operator+(const char* ansi, const String& right);
String operator+(const String& left, wchar_t right);
String operator+(const String& left, char ansi);
// Mixed with the toolkit's own string type, so that neither side's overload is ambiguous.
String operator+(const String& left, const wxString& right);
String operator+(const wxString& left, const String& right);
String operator+(const String& left, const std::wstring& right);
String operator+(const std::wstring& left, const String& right);

bool operator==(const String& left, const String& right);
bool operator!=(const String& left, const String& right);
bool operator<(const String& left, const String& right);
bool operator==(const String& left, const wchar_t* right);
bool operator!=(const String& left, const wchar_t* right);
bool operator==(const wchar_t* left, const String& right);
bool operator!=(const wchar_t* left, const String& right);
bool operator==(const String& left, const char* ansi);
bool operator!=(const String& left, const char* ansi);
bool operator==(const char* ansi, const String& right);
bool operator!=(const char* ansi, const String& right);
bool operator==(const String& left, const wxString& right);
bool operator!=(const String& left, const wxString& right);
bool operator==(const wxString& left, const String& right);
bool operator!=(const wxString& left, const String& right);
bool operator==(const String& left, const std::wstring& right);
bool operator!=(const String& left, const std::wstring& right);
bool operator==(const std::wstring& left, const String& right);
bool operator!=(const std::wstring& left, const String& right);
bool operator<(const String& left, const wxString& right);
bool operator<(const wxString& left, const String& right);

// The items with the separator between neighbours; an empty list gives the empty text.
String joinStrings(const std::vector<String>& items, const String& separator);

// The parts between separators; empty parts (also at either end) are kept only when asked.
std::vector<String> splitString(const String& text, wchar_t separator, bool keepEmpty);

// A copy with the ASCII letters a-z in upper case; every other unit stays as it is.
String upperCaseCopy(const String& text);

// The text as UTF-8 between double quotes: how test failures show a String (GoogleTest
// would otherwise print it unit by unit as a container).
void PrintTo(const String& text, std::ostream* out);

} // namespace kelm

template <>
struct std::hash<kelm::String>
{
    std::size_t operator()(const kelm::String& text) const noexcept
    {
        return static_cast<std::size_t>(text.hash());
    }
};

// The placeholder chain needs the complete String above.
#include "base/kelm_stringarg.h"
