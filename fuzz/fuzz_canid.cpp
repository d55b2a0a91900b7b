// CAN identifier texts: an accepted text has the documented form ("#", hexadecimal digits,
// blanks around), gives the identifier its digits say, and the identifier's own text reads
// back as the same identifier. The narrow and String readers must agree.
#include "fuzz_support.h"
#include "fuzz_text.h"

#include "base/kelm_string.h"
#include "text/kelm_texthelpers.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::uint32_t ExtendedFlag = 0x20000000;
constexpr std::uint64_t StandardLimit = 0x7FF;
constexpr std::uint64_t ExtendedLimit = 0x1FFFFFFF;

bool isHexDigit(char ch)
{
    return std::isxdigit(static_cast<unsigned char>(ch)) != 0;
}

bool isBlank(char ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// The text up to its first NUL, without blanks at either end.
std::string withoutBlanks(const std::string& text)
{
    const std::string head = text.substr(0, text.find('\0'));
    const auto first = std::find_if_not(head.begin(), head.end(), isBlank);
    const auto last = std::find_if_not(head.rbegin(), head.rend(), isBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

// The documented form of an accepted text, checked without the reader's own helpers.
void checkAccepted(const std::string& text, std::uint32_t id)
{
    const std::string trimmed = withoutBlanks(text);
    FUZZ_CHECK(trimmed.size() >= 2 && trimmed[0] == '#', "an accepted text is no \"#\" and digits: " + text);
    const std::string digits = trimmed.substr(1);
    FUZZ_CHECK(std::all_of(digits.begin(), digits.end(), isHexDigit),
               "an accepted text holds more than hexadecimal digits: " + text);

    const bool extended = digits.size() > 3;
    FUZZ_CHECK(((id & ExtendedFlag) != 0) == extended, "the digit count does not decide the kind: " + text);
    const std::string significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    if (significant.size() <= 8) {
        const std::uint64_t value = significant.empty() ? 0 : std::stoull(significant, nullptr, 16);
        if (value <= (extended ? ExtendedLimit : StandardLimit))
            FUZZ_CHECK((id & ~ExtendedFlag) == value, "the identifier is not the value of its digits: " + text);
    }

    const kelm::String written = kelm::canIdToText(id);
    std::uint32_t back = 0;
    FUZZ_CHECK(kelm::canIdFromText(written, back) && back == id,
               "the identifier's own text reads back as another: " + written.toUtf8());
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("#7FF"), bytesOf("  #1FFFFFFF\t"), bytesOf("#00000123"), bytesOf("#0"), bytesOf("#7FFG"),
            bytesOf("#-1"), bytesOf("#0x7F"), bytesOf("7FF"), bytesOf("#")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::uint32_t id = 0xDEADBEEF;
    const bool accepted = kelm::canIdFromText(kelm::CharRange(text), id);
    if (accepted)
        checkAccepted(text, id);
    else
        FUZZ_CHECK(id == 0xDEADBEEF, "a refused text wrote the identifier");

    // The String reader reads UTF-8: only valid UTF-8 is the same text for both.
    if (const std::optional<std::wstring> wide = fuzz::strictUtf8(text)) {
        std::uint32_t fromString = 0xDEADBEEF;
        const bool stringAccepted = kelm::canIdFromText(kelm::String(*wide), fromString);
        FUZZ_CHECK(stringAccepted == accepted && (!accepted || fromString == id),
                   "the narrow and String readers disagree on: " + text);
    }
    return 0;
}
