#include "text/kelm_percentencode.h"

namespace kelm {

namespace {

constexpr char UpperHexDigits[] = "0123456789ABCDEF";

// By the byte, never by the locale: the unreserved set of URLs is ASCII only.
constexpr bool isUnreserved(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
           || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

} // namespace

std::string percentEncode(const String& text)
{
    const std::string utf8 = text.toUtf8();
    std::string encoded;
    encoded.reserve(utf8.size());
    for (const char ch : utf8) {
        const auto byte = static_cast<unsigned char>(ch);
        if (isUnreserved(byte)) {
            encoded.push_back(ch);
            continue;
        }
        encoded.push_back('%');
        encoded.push_back(UpperHexDigits[byte >> 4]);
        encoded.push_back(UpperHexDigits[byte & 0x0F]);
    }
    return encoded;
}

} // namespace kelm
