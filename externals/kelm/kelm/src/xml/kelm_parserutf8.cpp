#include "xml/kelm_parserutf8.h"

#include "base/kelm_utf8.h"
#include "xml/kelm_parserexception.h"

namespace kelm::parsers {

bool decodeUtf8(char32_t& codePoint, ByteRange& range, Utf8Malformed malformed)
{
    if (range.current >= range.end) {
        codePoint = 0;
        return true;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(range.current);
    const Utf8Sequence sequence = readUtf8Sequence(bytes, static_cast<std::size_t>(range.end - range.current));
    if (sequence.status != Utf8Status::Valid && malformed == Utf8Malformed::EndText) {
        codePoint = 0;
        range.current = range.end;
        return false;
    }
    range.current += sequence.length;
    if (sequence.status == Utf8Status::Truncated)
        return false;
    codePoint = sequence.codePoint;
    return sequence.status == Utf8Status::Valid;
}

void appendUtf8(char32_t codePoint, std::string& out)
{
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
        throw EncodingException("Can't UTF8 encode a UTF16 surrogate character");
    if (codePoint > MaxCodePoint)
        throw EncodingException("Can't UTF8 encode codepoints larger than 0x10FFFF");
    char bytes[4];
    out.append(bytes, writeUtf8Sequence(codePoint, bytes));
}

} // namespace kelm::parsers
