// The UTF-8 steps of the parser framework, on the one UTF-8 rule of base/kelm_utf8.h.
#pragma once

#include <cstdint>
#include <string>

namespace kelm::parsers {

// The bytes still to decode: current moves towards end.
struct ByteRange
{
    const char* current;
    const char* end;
};

// What a step does with a malformed sequence.
enum class Utf8Malformed : std::uint8_t
{
    Replace,   // U+FFFD, and decoding goes on after it
    EndText,   // 0, and the text ends there: what text measuring and drawing want
};

// One decoding step. At the end: 0 and true, nothing moves. A valid sequence: its code
// point and true, current after it. Invalid input (a lead byte of no form, an overlong form,
// a surrogate, a value beyond U+10FFFF, a missing continuation byte, a valid start cut short
// by the end) gives false and then:
// - Replace: for a start cut short by the end, codePoint unchanged and current at the end;
//   for anything else U+FFFD, current after the maximal valid prefix, so the byte that broke
//   the sequence is read next.
// - EndText: codePoint 0 and current at the end, so every later step reads the end.
bool decodeUtf8(char32_t& codePoint, ByteRange& range, Utf8Malformed malformed = Utf8Malformed::Replace);

// Appends the code point as UTF-8 (1 to 4 bytes). A surrogate (D800-DFFF) throws
// EncodingException "Can't UTF8 encode a UTF16 surrogate character", a value beyond
// 10FFFF "Can't UTF8 encode codepoints larger than 0x10FFFF"; out is then unchanged.
void appendUtf8(char32_t codePoint, std::string& out);

} // namespace kelm::parsers
