#include "codec/kelm_base64.h"

#include "base/kelm_exception.h"
#include "data/kelm_stream.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

namespace kelm {

namespace {

constexpr std::size_t GroupBytes = 3;
constexpr std::size_t GroupChars = 4;
constexpr char Pad = '=';

// Bytes per OpenSSL call: a multiple of three, so only the last chunk carries padding.
constexpr std::size_t EncodeChunkBytes = 768;

[[noreturn]] void throwBadSequence()
{
    throw Exception(String(L"bad Base64 sequence"));
}

constexpr std::uint8_t NotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 128> makeDecodeTable()
{
    std::array<std::uint8_t, 128> table{};
    table.fill(NotInAlphabet);
    constexpr std::string_view Alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < Alphabet.size(); ++i)
        table[static_cast<std::size_t>(Alphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr std::array<std::uint8_t, 128> DecodeTable = makeDecodeTable();

// The 6-bit value of ch; throws for "=", NUL, anything with the high bit set or outside the
// alphabet.
template <typename Char>
std::uint32_t sextet(Char ch)
{
    const auto code = static_cast<std::make_unsigned_t<Char>>(ch);
    if (code >= DecodeTable.size() || DecodeTable[code] == NotInAlphabet)
        throwBadSequence();
    return DecodeTable[code];
}

// Decodes one group of four characters into out, returning 1, 2 or 3. A "=" in the third
// place must be followed by another: "QQ=x" would silently drop the x.
template <typename Char>
std::size_t decodeGroup(const Char* group, std::uint8_t* out)
{
    const bool thirdPad = group[2] == static_cast<Char>(Pad);
    const bool fourthPad = group[3] == static_cast<Char>(Pad);
    if (thirdPad && !fourthPad)
        throwBadSequence();
    std::uint32_t bits = sextet(group[0]) << 18 | sextet(group[1]) << 12;
    if (!thirdPad)
        bits |= sextet(group[2]) << 6;
    if (!fourthPad)
        bits |= sextet(group[3]);
    out[0] = static_cast<std::uint8_t>(bits >> 16);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
    out[2] = static_cast<std::uint8_t>(bits);
    if (thirdPad)
        return 1;
    return fourthPad ? 2 : 3;
}

template <typename Char>
std::vector<std::uint8_t> decodeText(const Char* text, std::size_t length)
{
    if (length % GroupChars != 0)
        throwBadSequence();
    std::vector<std::uint8_t> out(length);
    std::size_t produced = 0;
    for (std::size_t pos = 0; pos < length; pos += GroupChars)
        produced += decodeGroup(text + pos, out.data() + produced);
    out.resize(produced);
    out.shrink_to_fit();
    return out;
}

} // namespace

void base64Encode(const void* data, std::size_t size, char* out)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // EVP_EncodeBlock ends its output with a NUL the caller's buffer has no room for.
    std::array<unsigned char, EncodeChunkBytes / GroupBytes * GroupChars + 1> chunk{};
    for (std::size_t done = 0; done < size;) {
        const std::size_t count = std::min(EncodeChunkBytes, size - done);
        const int written = EVP_EncodeBlock(chunk.data(), bytes + done, static_cast<int>(count));
        std::memcpy(out, chunk.data(), static_cast<std::size_t>(written));
        out += written;
        done += count;
    }
}

std::string base64Encode(const void* data, std::size_t size)
{
    std::string out(base64EncodedSize(size), '\0');
    base64Encode(data, size, out.data());
    return out;
}

void base64Encode(const void* data, std::size_t size, String& out)
{
    const std::string text = base64Encode(data, size);
    out = String::fromUtf8(text);
}

std::vector<std::uint8_t> base64Decode(std::string_view text)
{
    return decodeText(text.data(), text.size());
}

std::vector<std::uint8_t> base64Decode(const char* text)
{
    return base64Decode(std::string_view(text == nullptr ? "" : text));
}

std::vector<std::uint8_t> base64Decode(const String& text)
{
    const std::wstring wide = text.ToStdWstring();
    return decodeText(wide.data(), wide.size());
}

void base64DecodeStream(TStream& source, TStream& target)
{
    std::int64_t remaining = source.size() - source.position();
    while (remaining > 0) {
        std::array<char, GroupChars> group{};   // a short last group keeps zeros, which fail
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(remaining, GroupChars));
        source.read(group.data(), count);
        remaining -= static_cast<std::int64_t>(count);
        std::array<std::uint8_t, GroupBytes> bytes{};
        target.write(bytes.data(), decodeGroup(group.data(), bytes.data()));
    }
}

} // namespace kelm
