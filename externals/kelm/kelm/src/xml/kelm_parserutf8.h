// The UTF-8 steps of the parser framework, on the one UTF-8 rule of base/kelm_utf8.h.
#pragma once

#include <string>

namespace kelm::parsers {

// The bytes still to decode: current moves towards end.
struct ByteRange
{
    const char* current;
    const char* end;
};

// One decoding step. At the end: 0 and true, nothing moves. A valid sequence: its code
// point and true, current after it. A valid start cut short by the end: false, codePoint
// unchanged, current at the end. Anything else invalid (a lead byte of no form, an overlong
// form, a surrogate, a value beyond U+10FFFF, a missing continuation byte): U+FFFD and false,
// current after the maximal valid prefix, so the byte that broke the sequence is read next.
bool decodeUtf8(char32_t& codePoint, ByteRange& range);

// Appends the code point as UTF-8 (1 to 4 bytes). A surrogate (D800-DFFF) throws
// EncodingException "Can't UTF8 encode a UTF16 surrogate character", a value beyond
// 10FFFF "Can't UTF8 encode codepoints larger than 0x10FFFF"; out is then unchanged.
void appendUtf8(char32_t codePoint, std::string& out);

} // namespace kelm::parsers
