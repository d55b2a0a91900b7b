/*
 * Creates, reads and prints 16-byte identifiers. The standard text goes both ways through one
 * byte-order table and one set of hyphen positions, so reading and printing stay in step; the
 * packed form takes the bytes as they lie in memory. Parsing and random generation fill a local
 * value and assign it only when it is complete, so a failure leaves the caller's value as it was.
 * The constructors turn such a failure into an exception.
 */
#include "data/kelm_uuid.h"

#include "base/kelm_exception.h"
#include "text/kelm_hex.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace kelm {

namespace {

// Positions of the hyphens in the standard text, and of the byte each text digit pair
// fills: the three leading fields are little-endian numbers, so their pairs run backwards.
constexpr std::size_t HyphenAt[] = {8, 13, 18, 23};
constexpr std::size_t ByteOfPair[Uuid::Size] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

bool isHyphenPosition(std::size_t pos)
{
    for (const std::size_t at : HyphenAt) {
        if (at == pos)
            return true;
    }
    return false;
}

bool fillRandom(std::uint8_t* bytes, std::size_t count)
{
    // getrandom may deliver fewer bytes than asked for, so the loop advances by what came and asks
    // for the rest; a call interrupted by a signal is simply repeated.
    while (count > 0) {
        const ssize_t got = ::getrandom(bytes, count, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// Writes exactly TextLength characters and no terminator. Each digit pair moves pos twice, once
// here and once in the loop header. Leading bytes 33 22 11 00 come out as "00112233", because the
// first pair is taken from byte 3.
template <typename Char>
void writeText(const std::uint8_t* bytes, Char* out)
{
    constexpr char Digits[] = "0123456789abcdef";
    std::size_t pair = 0;
    for (std::size_t pos = 0; pos < Uuid::TextLength; ++pos) {
        if (isHyphenPosition(pos)) {
            out[pos] = Char('-');
            continue;
        }
        const std::uint8_t byte = bytes[ByteOfPair[pair++]];
        out[pos++] = static_cast<Char>(Digits[byte >> 4]);
        out[pos] = static_cast<Char>(Digits[byte & 0x0F]);
    }
}

} // namespace

// Without the Create bit the value stays null, as the member initialiser left it.
Uuid::Uuid(std::uint8_t options)
{
    if ((options & Create) != 0 && !generate(*this))
        throw Exception(String(L"Could not create UUID"));
}

Uuid::Uuid(const char* text)
{
    if (!parse(*this, text))
        throw Exception(String(L"Could not create UUID"));
}

bool Uuid::generate(Uuid& value)
{
    Uuid fresh;
    if (!fillRandom(fresh.m_bytes.data(), Size))
        return false;
    // Version 4 in the high nibble of the third field, whose high byte is stored second.
    fresh.m_bytes[7] = static_cast<std::uint8_t>((fresh.m_bytes[7] & 0x0F) | 0x40);
    // The standard variant, binary 10, in the top bits of the first single byte.
    fresh.m_bytes[8] = static_cast<std::uint8_t>((fresh.m_bytes[8] & 0x3F) | 0x80);
    value = fresh;
    return true;
}

bool Uuid::parse(Uuid& value, const char* text)
{
    // The length check also covers the reads of text[pos + 1] below: the digit groups have 8, 4,
    // 4, 4 and 12 characters, all even, so a pair never runs into a hyphen or past the end.
    if (text == nullptr || std::strlen(text) != TextLength)
        return false;
    Uuid parsed;
    std::size_t pair = 0;
    for (std::size_t pos = 0; pos < TextLength; ++pos) {
        if (isHyphenPosition(pos)) {
            if (text[pos] != '-')
                return false;
            continue;
        }
        std::uint8_t byte = 0;
        if (!TryHexPair(static_cast<unsigned char>(text[pos]), static_cast<unsigned char>(text[pos + 1]), byte))
            return false;
        parsed.m_bytes[ByteOfPair[pair++]] = byte;
        ++pos;
    }
    value = parsed;
    return true;
}

Uuid Uuid::fromPacked(const std::string& packed)
{
    // HexToBytes16 reads 32 characters without a check of its own.
    if (packed.size() != PackedLength)
        throw Exception(String(L"Invalid packed uuid string"));
    Uuid value;
    HexToBytes16(value.m_bytes.data(), packed.c_str());
    return value;
}

bool Uuid::isNull() const
{
    return *this == Uuid();
}

String Uuid::toString() const
{
    // Not terminated, hence the explicit length given to String.
    wchar_t text[TextLength];
    writeText(m_bytes.data(), text);
    return String(text, TextLength);
}

String Uuid::toBracedString() const
{
    return L"{" + toString() + L"}";
}

std::string Uuid::toNarrowString() const
{
    std::string text(TextLength, '\0');
    writeText(m_bytes.data(), text.data());
    return text;
}

std::string Uuid::toPacked() const
{
    // One more for the NUL that HexEncode16 adds; it is not copied into the result.
    char text[PackedLength + 1];
    HexEncode16(m_bytes.data(), text);
    return std::string(text, PackedLength);
}

void HexEncode16(const void* bytes, char* out)
{
    HexUpperInto(bytes, Uuid::Size, out);
}

void HexToBytes16(void* out, const char* text)
{
    auto* bytes = static_cast<std::uint8_t*>(out);
    for (std::size_t i = 0; i < Uuid::Size; ++i) {
        bytes[i] = HexPairValue(static_cast<unsigned char>(text[2 * i]),
                                static_cast<unsigned char>(text[2 * i + 1]));
    }
}

} // namespace kelm
