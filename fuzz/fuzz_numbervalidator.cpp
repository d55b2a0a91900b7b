// Typed and pasted texts through the number validators: any text validates without a
// fault, the whole-text matchers agree with each other (a full match is a partial one), an
// Acceptable unsigned text reads back as a number within the limits, and the padding fixup
// gives a text that is Acceptable or unchanged in kind. No App and no display.
#include "fuzz_support.h"

#include "base/kelm_string.h"
#include "gui/edits/kelm_gui_wx_validator.h"
#include "text/kelm_stringconvert.h"

#include <string>

using namespace kelm::gui::wx;

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("0xff"), bytesOf("-12"), bytesOf("1.5e+10"), bytesOf("12a"), bytesOf("99999999999999999999"),
            bytesOf("-"), bytesOf("7F"), bytesOf("1 2"), bytesOf("+-"), bytesOf("0x")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const kelm::String text = kelm::String::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    const std::string shown = text.toUtf8();

    FUZZ_CHECK(!pattern::fullDouble(text) || pattern::partialDouble(text), "full but not partial double: " + shown);
    FUZZ_CHECK(!pattern::hexadecimal(text) || pattern::wordChars(text), "hex but not word characters: " + shown);
    FUZZ_CHECK(!pattern::unsignedDecimal(text) || pattern::signedDecimal(text), "unsigned but not signed: " + shown);
    FUZZ_CHECK(!pattern::signedDecimal(text) || pattern::wordCharsOrSigns(text), "signed but not partial: " + shown);
    // The number-of-a-base matcher of the typed getters says what the digit patterns say.
    FUZZ_CHECK(pattern::wholeNumber(text, 10, true, false) == pattern::signedDecimal(text),
               "whole signed decimal disagrees: " + shown);
    FUZZ_CHECK(pattern::wholeNumber(text, 10, false, false) == pattern::unsignedDecimal(text),
               "whole unsigned decimal disagrees: " + shown);
    FUZZ_CHECK(pattern::wholeNumber(text, 16, false, true) == pattern::hexadecimal(text),
               "whole hexadecimal disagrees: " + shown);

    for (const int base : {10, 16}) {
        IntValidator signedValidator(base);
        signedValidator.minimum = -1000;
        signedValidator.maximum = 1000;
        kelm::String copy = text;
        int caret = 0;
        if (signedValidator.validate(copy, caret) == Acceptable && !copy.empty()) {
            bool ok = false;
            const std::int32_t value = kelm::StringToInt32(copy, &ok, base);
            FUZZ_CHECK(ok && value >= -1000 && value <= 1000, "Acceptable signed text out of range: " + shown);
        }

        UIntValidator unsignedValidator(0xFFFF, base, 4);
        copy = text;
        const ValidationState state = unsignedValidator.validate(copy, caret);
        if (state == Acceptable) {
            bool ok = false;
            const std::uint64_t value = kelm::StringToUInt64(copy, &ok, base);
            FUZZ_CHECK(ok && value <= 0xFFFF, "Acceptable unsigned text out of range: " + shown);
        }
        if (state == Intermediate) {
            kelm::String fixed = copy;
            unsignedValidator.fixup(fixed);
            FUZZ_CHECK(fixed.length() >= 4 || fixed == copy, "fixup left a short text: " + shown);
            FUZZ_CHECK(fixed.EndsWith(copy), "fixup changed more than the padding: " + shown);
        }
    }

    DoubleValidator doubleValidator;
    doubleValidator.rangeCheck = true;
    doubleValidator.minimum = -1;
    doubleValidator.maximum = 1;
    kelm::String copy = text;
    int caret = 0;
    if (doubleValidator.validate(copy, caret) == Acceptable && !copy.empty()) {
        bool ok = false;
        const double value = kelm::StringToDouble(copy, &ok);
        FUZZ_CHECK(!ok || (value >= -1 && value <= 1), "Acceptable double out of range: " + shown);
    }
    return 0;
}
