// Conversions between wide text and the narrow code pages the designer meets at its edges:
// the system ANSI code page (1252), the OEM code page (437), ISO-8859-1 (28591), UTF-8 (65001)
// and UTF-16LE bytes (1200). Code pages are named by their Windows numbers (kelm::CodePage).
//
// No conversion fails on content: bytes invalid in the code page decode to U+FFFD, characters
// the code page cannot hold encode as "?". An unknown code page gives an empty result.
// Every function is re-entrant and may run on any thread.
//
// The PascalCase converters keep the interface their callers were written against (code page
// first, output parameter); the camelCase helpers are our own and return their result, the
// source first and the code page last.
#pragma once

#include "base/kelm_bytebuffer.h"
#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelm {

// The UTF-16 form of one wide character: a surrogate pair above U+FFFF, U+FFFD beyond
// U+10FFFF; a lone surrogate stays the unit it is.
struct Utf16Units
{
    char16_t units[2] = {};
    int count = 0;   // 1 or 2
};

inline Utf16Units utf16Units(wchar_t ch)
{
    const auto code = static_cast<std::uint32_t>(ch);
    if (code < 0x10000)
        return {{static_cast<char16_t>(code)}, 1};
    if (code > 0x10FFFF)
        return {{u'\uFFFD'}, 1};
    const std::uint32_t offset = code - 0x10000;
    return {{static_cast<char16_t>(0xD800 + (offset >> 10)), static_cast<char16_t>(0xDC00 + (offset & 0x3FF))}, 2};
}

// The building blocks: counted conversions without terminators added or removed.
std::string wideToCodePage(const wchar_t* text, std::size_t length, unsigned codePage);
std::wstring codePageToWide(const char* bytes, std::size_t length, unsigned codePage);
// UTF-8 as codePageToWide decodes it, written to out, which must hold length units (never more
// units than bytes); answers the units written. Lets a caller decode straight into its own
// storage instead of through a temporary wide string.
std::size_t utf8ToWide(const char* bytes, std::size_t length, wchar_t* out);

// The converted bytes followed by one NUL byte (added only when they do not end with one);
// a null text or an empty result leaves just the NUL byte.
void WideToBytes(unsigned codePage, std::vector<std::uint8_t>& out, const wchar_t* text,
                 std::size_t length);

// The decoded text cut at its first NUL unit; a null pointer gives the empty text.
void BytesToWide(unsigned codePage, String& out, const std::uint8_t* bytes, std::size_t length);
void BytesToWide(unsigned codePage, String& out, const char* bytes, std::size_t length);

// Counted conversions; one trailing NUL of the result is dropped; a null input gives empty.
void WideToNarrowN(unsigned codePage, std::string& out, const wchar_t* text, std::size_t length);
void NarrowToWideN(unsigned codePage, std::wstring& out, const char* text, std::size_t length);

// NUL-terminated conversions; a null or empty input gives an empty result.
void WideToNarrow(unsigned codePage, std::string& out, const wchar_t* text);
void NarrowToWide(unsigned codePage, std::wstring& out, const char* text);

std::wstring AnsiToWide(const char* text);
std::wstring AnsiToWide(const char* text, std::size_t length);

std::string ToAnsi(const wchar_t* text, std::size_t count);
std::string ToOem(const String& text);

// Converts into the buffer (its size then counts the terminating NUL); when more room is
// needed it grows to the larger of the needed size and twice its capacity, without keeping
// the old content. A null or empty text leaves the buffer holding just a NUL.
void WideToUtf8Buffer(ByteBuffer& buffer, const wchar_t* text);

// The archive codecs. Only 1200 (UTF-16LE, terminated by two zero bytes), 28591 and 65001
// (terminated by one zero byte) are accepted; other code pages throw kelm::Exception.
// An empty text encodes to no bytes at all, whatever the code page.
void EncodeString(const String& text, std::vector<std::uint8_t>& out, unsigned codePage);
// 1200 keeps every unit read, a terminator included; 28591 and 65001 stop at the first NUL.
void DecodeString(String& out, const std::uint8_t* bytes, std::size_t count, unsigned codePage);

} // namespace kelm
