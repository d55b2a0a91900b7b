#include "text/kelm_hex.h"

#include "base/kelm_codepage.h"

#include <stdexcept>

namespace kelm {

namespace {

constexpr char UpperDigits[] = "0123456789ABCDEF";
constexpr char LowerDigits[] = "0123456789abcdef";

// No O/0, I/1, S/5 or Z/2, so that a name read aloud or retyped survives.
constexpr char GroupedAlphabet[] = "ABCDEFGHJKLMNPQRTUVWXY346789";
constexpr unsigned GroupedBase = 28;
constexpr int GroupedDigits = 5;   // 28^5 > 2^24
static_assert(sizeof(GroupedAlphabet) - 1 == GroupedBase);

template <typename Char>
void hexInto(const void* bytes, std::size_t count, Char* out, const char* digits)
{
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        *out++ = static_cast<Char>(digits[in[i] >> 4]);
        *out++ = static_cast<Char>(digits[in[i] & 0x0F]);
    }
    *out = Char(0);
}

String hexString(const void* bytes, std::size_t count)
{
    wchar_t text[2 * 20 + 1];
    hexInto(bytes, count, text, UpperDigits);
    return String(text, 2 * count);
}

} // namespace

String HexString16(const void* bytes)
{
    return hexString(bytes, 16);
}

String HexString20(const void* bytes)
{
    return hexString(bytes, 20);
}

std::string BytesToHexString(const void* bytes, std::size_t count)
{
    std::string text(2 * count, '\0');
    hexInto(bytes, count, text.data(), LowerDigits);   // the NUL lands on the string's own
    return text;
}

std::string HexByteText(std::uint8_t byte)
{
    return {UpperDigits[byte >> 4], UpperDigits[byte & 0x0F]};
}

void HexUpperInto(const void* bytes, std::size_t count, char* out)
{
    hexInto(bytes, count, out, UpperDigits);
}

void HexUpperInto(const void* bytes, std::size_t count, wchar_t* out)
{
    hexInto(bytes, count, out, UpperDigits);
}

void HexLowerInto(const void* bytes, std::size_t count, char* out)
{
    hexInto(bytes, count, out, LowerDigits);
}

void HexLowerInto(const void* bytes, std::size_t count, wchar_t* out)
{
    hexInto(bytes, count, out, LowerDigits);
}

void bytesToGroupedText(const void* bytes, std::size_t count, std::string& out)
{
    out.clear();
    if (count % 3 != 0)
        throw std::runtime_error("bytesToGroupedText: the input length (" + std::to_string(count) +
                                 " bytes) must be a multiple of three");
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    out.reserve(count / 3 * (GroupedDigits + 1));
    for (std::size_t i = 0; i < count; i += 3) {
        std::uint32_t value = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        if (!out.empty())
            out.push_back('-');
        for (int digit = 0; digit < GroupedDigits; ++digit) {
            out.push_back(GroupedAlphabet[value % GroupedBase]);
            value /= GroupedBase;
        }
    }
}

String bytesToGroupedString(const void* bytes, std::size_t count)
{
    std::string text;
    bytesToGroupedText(bytes, count, text);
    return String::fromCodePage(CodePage::Ansi, text);
}

} // namespace kelm
