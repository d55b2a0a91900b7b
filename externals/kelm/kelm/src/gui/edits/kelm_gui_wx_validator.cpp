/*
 * Grades number texts as Invalid, Intermediate or Acceptable with small matchers built on a
 * forward-only cursor. Each validator tests in a fixed order: spaces, empty text, the loose
 * partial pattern, the full pattern, then conversion and range. The integer validators convert
 * only a text that passed the full pattern, while the floating-point one also tries unfinished
 * texts. Validation itself changes neither text nor caret; only the unsigned fixup rewrites the
 * text.
 */
#include "gui/edits/kelm_gui_wx_validator.h"

#include "text/kelm_stringconvert.h"

namespace kelm::gui::wx {

namespace pattern {

namespace {

// ASCII digits only, so the digits of other scripts are refused by the patterns built on this.
bool isDigit(wxUniChar c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(wxUniChar c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isWordChar(wxUniChar c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isSign(wxUniChar c)
{
    return c == '-' || c == '+';
}

// A cursor over the text; each step consumes what one pattern element matches.
class Cursor
{
public:
    explicit Cursor(const String& text, std::size_t start = 0) : m_text(text), m_at(start) {}

    bool atEnd() const { return m_at >= m_text.length(); }
    bool optional(bool (*test)(wxUniChar))
    {
        if (atEnd() || !test(m_text[m_at]))
            return false;
        ++m_at;
        return true;
    }
    bool optional(wxUniChar c)
    {
        if (atEnd() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }
    // Returns the number of characters consumed.
    std::size_t many(bool (*test)(wxUniChar))
    {
        // Matching nothing is no failure here; callers that need at least one character compare
        // the count with 0.
        const std::size_t from = m_at;
        while (!atEnd() && test(m_text[m_at]))
            ++m_at;
        return m_at - from;
    }

private:
    // Held by reference, so the text must outlive the cursor; the matchers keep both within one
    // call.
    const String& m_text;
    std::size_t m_at;
};

bool isE(wxUniChar c)
{
    return c == 'e' || c == 'E';
}

bool isX(wxUniChar c)
{
    return c == 'x' || c == 'X';
}

// True for an empty text as well, so the validators deal with empty input before they get here.
bool allOf(const String& text, bool (*test)(wxUniChar))
{
    Cursor cursor(text);
    cursor.many(test);
    return cursor.atEnd();
}

bool isWordOrSign(wxUniChar c)
{
    return isWordChar(c) || isSign(c);
}

} // namespace

bool signedDecimal(const String& text)
{
    Cursor cursor(text);
    cursor.optional(&isSign);
    return cursor.many(&isDigit) > 0 && cursor.atEnd();
}

bool unsignedDecimal(const String& text)
{
    Cursor cursor(text);
    return cursor.many(&isDigit) > 0 && cursor.atEnd();
}

bool hexadecimal(const String& text)
{
    // "0x" alone is no prefix plus digits, and "0" then "x" is no hex digit either.
    if (text.length() > 2 && text[0] == '0' && isX(text[1])) {
        Cursor cursor(text, 2);
        return cursor.many(&isHexDigit) > 0 && cursor.atEnd();
    }
    Cursor cursor(text);
    return cursor.many(&isHexDigit) > 0 && cursor.atEnd();
}

bool wordChars(const String& text)
{
    return allOf(text, &isWordChar);
}

bool wordCharsOrSigns(const String& text)
{
    return allOf(text, &isWordOrSign);
}

bool fullDouble(const String& text)
{
    Cursor cursor(text);
    cursor.optional(&isSign);
    cursor.many(&isDigit);
    // Digits before the dot may be missing but not after it: ".5" passes, "1." does not.
    if (cursor.optional('.') && cursor.many(&isDigit) == 0)
        return false;
    if (cursor.optional(&isE)) {
        cursor.optional(&isSign);
        if (cursor.many(&isDigit) == 0)
            return false;
    }
    return cursor.atEnd();
}

bool partialDouble(const String& text)
{
    Cursor cursor(text);
    cursor.optional(&isSign);
    cursor.many(&isDigit);
    if (cursor.optional('.'))
        cursor.many(&isDigit);
    // The exponent's parts are optional one by one, so "1.5e-" passes on the way to "1.5e-3".
    cursor.optional(&isE);
    cursor.optional(&isSign);
    cursor.many(&isDigit);
    return cursor.atEnd();
}

bool wholeNumber(const String& text, int base, bool allowSign, bool allowHexPrefix)
{
    std::size_t at = 0;
    if (allowSign && at < text.length() && isSign(text[at]))
        ++at;
    // The prefix is skipped only when something follows it. For "0x" alone the loop reads 'x' as
    // digit 33, which base 16 refuses.
    if (allowHexPrefix && base == 16 && text.length() > at + 2 && text[at] == '0' && isX(text[at + 1]))
        at += 2;
    // Catches both an empty text and a lone sign.
    if (at == text.length())
        return false;
    for (; at < text.length(); ++at) {
        const wxUniChar c = text[at];
        // Starting at base makes any character that is neither digit nor letter fail the
        // comparison below. In base 8, '7' gives 7 and passes, '8' gives 8 and fails.
        int digit = base;
        if (isDigit(c))
            digit = static_cast<int>(c - '0');
        else if (c >= 'a' && c <= 'z')
            digit = static_cast<int>(c - 'a') + 10;
        else if (c >= 'A' && c <= 'Z')
            digit = static_cast<int>(c - 'A') + 10;
        if (digit >= base)
            return false;
    }
    return true;
}

} // namespace pattern

namespace {

bool hasSpace(const String& text)
{
    // Looks for the plain space only; a tab is refused later by the partial patterns.
    return text.find(L' ') != String::npos;
}

} // namespace

IntValidator::IntValidator(int base) : m_base(base) {}

bool IntValidator::fullMatch(const String& text) const
{
    // Every base other than 16 is matched as decimal digits; the base itself counts only in the
    // conversion.
    return m_base == 16 ? pattern::hexadecimal(text) : pattern::signedDecimal(text);
}

bool IntValidator::partialMatch(const String& text) const
{
    return m_base == 16 ? pattern::wordChars(text) : pattern::wordCharsOrSigns(text);
}

ValidationState IntValidator::validate(String& text, int& /*caret*/)
{
    if (hasSpace(text))
        return Invalid;
    if (text.empty())
        return allowEmpty ? Acceptable : Intermediate;
    if (minimum < 0 && text == L"-")
        return Intermediate;
    // The partial pattern is loose: in base 10 "12a" passes it, fails the full one and stays
    // Intermediate, while "1.2" is Invalid at once.
    if (!partialMatch(text))
        return Invalid;
    if (!fullMatch(text))
        return Intermediate;
    bool ok = false;
    const std::int32_t value = StringToInt32(text, &ok, m_base);
    if (!ok)
        return Invalid;
    // Typing more digits cannot make a negative number positive, so it is refused outright.
    if (value < 0 && minimum >= 0)
        return Invalid;
    if (value >= minimum && value <= maximum)
        return Acceptable;
    // The value is out of range here, so not above the maximum means below the minimum, where
    // further digits may still help. With a range of 10 to 99, "5" is Intermediate and "100"
    // Invalid.
    if (value >= 0)
        return value <= maximum ? Intermediate : Invalid;
    // Negative numbers grow downwards: with a range of -50 to -10, "-5" can still become "-50",
    // but "-60" is already too low.
    return value >= minimum ? Intermediate : Invalid;
}

UIntValidator::UIntValidator(int base) : m_base(base)
{
    buildPatterns();
}

UIntValidator::UIntValidator(std::uint64_t maximum_, int base, unsigned minimumDigits)
    : maximum(maximum_), m_base(base), m_minDigits(minimumDigits)
{
    buildPatterns();
}

void UIntValidator::setBase(int base)
{
    m_base = base;
    buildPatterns();
}

void UIntValidator::buildPatterns()
{
    // A cached test of the base, so any code that changes m_base must call this before the next
    // validation.
    m_hexPatterns = m_base == 16;
}

ValidationState UIntValidator::validate(String& text, int& /*caret*/)
{
    if (hasSpace(text))
        return Invalid;
    if (text.empty())
        return allowEmpty ? Acceptable : Intermediate;
    // Signs are not word characters, so a minus is refused as soon as it is typed.
    if (!pattern::wordChars(text))
        return Invalid;
    if (!(m_hexPatterns ? pattern::hexadecimal(text) : pattern::unsignedDecimal(text)))
        return Intermediate;
    bool ok = false;
    const std::uint64_t value = StringToUInt64(text, &ok, m_base);
    if (!ok)
        return Invalid;
    if (value < minimum)
        return value <= maximum ? Intermediate : Invalid;
    if (value > maximum)
        return Invalid;
    // Length is judged last, on a value already in range. With four minimum digits "1F" in base 16
    // stays Intermediate until fixup makes it "001F".
    return text.length() < m_minDigits ? Intermediate : Acceptable;
}

void UIntValidator::fixup(String& text)
{
    // The check also keeps the unsigned subtraction below from wrapping. An empty text becomes all
    // zeros.
    if (text.length() < m_minDigits)
        text = String(wxString(L'0', m_minDigits - text.length())) + text;
}

ValidationState DoubleValidator::validate(String& text, int& /*caret*/)
{
    if (hasSpace(text))
        return Invalid;
    if (text.empty())
        return allowEmpty ? Acceptable : Intermediate;
    if (minimum < 0 && text == L"-")
        return Intermediate;
    if (!pattern::partialDouble(text))
        return Invalid;
    const ValidationState full = pattern::fullDouble(text) ? Acceptable : Intermediate;
    // Without rangeCheck the shape alone decides. Both bounds default to 0, so turning the check
    // on without setting them accepts no value but 0.
    if (!rangeCheck)
        return full;
    bool ok = false;
    const double value = StringToDouble(text, &ok);
    // A failed conversion keeps the grade of the shape, where the integer validators answer
    // Invalid, so an unfinished number can stay while it is typed.
    if (!ok)
        return full;
    if (value < 0 && minimum >= 0)
        return Invalid;
    // Being in range does not complete a text: "1." stays Intermediate.
    if (value >= minimum && value <= maximum)
        return full;
    // As with integers, a value short of the minimum may still grow into the range, but one beyond
    // the maximum is refused.
    if (value >= 0)
        return value > maximum ? Invalid : Intermediate;
    return value < minimum ? Invalid : Intermediate;
}

} // namespace kelm::gui::wx
