/*
 * Converts CAN identifiers to text and typed text back to identifiers, and keeps the state of an
 * edit field on top of both. Typed text first becomes a plain 32-bit value in parseCanIdNumber;
 * parseExtendedCanId or parseStandardCanId then undoes the register shift and checks the range.
 * After construction, every change of the current identifier goes through
 * CanIdEditState::setCanId, which applies the field's restrictions and keeps the remembered
 * extended identifier in step. A refused text leaves the state as it was.
 */
#include "gui/edits/kelm_gui_canidlogic.h"

#include "base/kelm_stringarg.h"
#include "text/kelm_stringconvert.h"

#include <string>

namespace kelm::gui::wx {

namespace {

bool isBlank(wchar_t unit)
{
    return unit == L' ' || (unit >= L'\t' && unit <= L'\r');
}

std::wstring trimmed(const String& text)
{
    const std::wstring wide = text.ToStdWstring();
    std::size_t first = 0;
    std::size_t last = wide.size();
    while (first < last && isBlank(wide[first]))
        ++first;
    while (last > first && isBlank(wide[last - 1]))
        --last;
    return wide.substr(first, last - first);
}

int digitValue(wchar_t unit)
{
    if (unit >= L'0' && unit <= L'9')
        return unit - L'0';
    if (unit >= L'a' && unit <= L'f')
        return unit - L'a' + 10;
    if (unit >= L'A' && unit <= L'F')
        return unit - L'A' + 10;
    // Above the bases in use (2, 10 and 16), so readDigits refuses the unit by its digit >= base
    // test.
    return 99;
}

// Every unit a digit of base, at least one, and the value within 32 bits.
std::optional<std::uint32_t> readDigits(const std::wstring& digits, int base)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const wchar_t unit : digits) {
        const int digit = digitValue(unit);
        if (digit >= base)
            return std::nullopt;
        // Cannot wrap: value is at most 0xFFFFFFFF before each step, and the check below stops a
        // long text at the first digit that goes beyond 32 bits.
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The register form shapes hexadecimal texts only: decimal display shows, and so reads, the
// plain identifier.
bool registerForm(unsigned flags)
{
    return (flags & CanIdRegisterForm) != 0 && (flags & CanIdDecimal) == 0;
}

} // namespace

String formatCanId(CanId id, unsigned flags)
{
    const std::uint32_t n = id.identifier();
    if ((flags & CanIdDecimal) != 0)
        return String::number(static_cast<unsigned long>(n));
    const bool extended = id.hasExtendedFlag();
    std::uint64_t v = n;
    int width = extended ? 8 : 3;
    if ((flags & CanIdRegisterForm) != 0) {
        // Multiplying by 8 or 32 shifts by 3 or 5 bits: standard 0x123 becomes 0x2460, extended
        // 0x18DA00F1 becomes 0xC6D00788.
        v = extended ? std::uint64_t(n) * 8 : std::uint64_t(n) * 32;
        width = extended ? 8 : 4;
    }
    // Padded, never cut: a word wider than its form shows every digit.
    String digits = String::number(static_cast<unsigned long long>(v), 16);
    if (static_cast<int>(digits.length()) < width)
        digits.padTo(width, L'0');
    return String(L"0x") + digits;
}

std::optional<std::uint32_t> parseCanIdNumber(const String& text, unsigned flags)
{
    const std::wstring number = trimmed(text);
    const bool decimalDisplay = (flags & CanIdDecimal) != 0;
    // Must come before the base markers are looked at, because b is also a digit: in hexadecimal
    // display "0b1" is 0xB1, while decimal display goes straight on to DetectRadix.
    if (!decimalDisplay) {
        if (const std::optional<std::uint32_t> plain = readDigits(number, 16))
            return plain;
    }
    int base = 10;
    const String digits = DetectRadix(String(number), base);
    // With any other base the trimmed text is read whole, not the digits DetectRadix returned.
    // Hexadecimal display gets that far only after the same read failed above, so it ends in a
    // refusal.
    if (base == 2 || base == 16)
        return readDigits(digits.ToStdWstring(), base);
    // No base marker: the display's base.
    return readDigits(number, decimalDisplay ? 10 : 16);
}

std::optional<CanId> parseExtendedCanId(std::uint32_t value, unsigned flags)
{
    // The shift leaves at most 29 bits, so no range check is needed here; the lowest three bits of
    // the typed word are dropped.
    if (registerForm(flags))
        return CanId::extended(value >> 3);
    if ((value & ~(CanId::IdentifierMask | CanId::ExtendedFlag)) != 0)
        return std::nullopt;
    return CanId::extended(value);
}

std::optional<CanId> parseStandardCanId(std::uint32_t value, unsigned flags)
{
    // In the register form the low five bits are dropped, so 0x2460 and 0x247F both give 0x123;
    // 0x10000 gives 0x800 and is refused.
    const std::uint32_t identifier = registerForm(flags) ? value >> 5 : value;
    if (identifier > CanId::StandardLimit)
        return std::nullopt;
    return CanId(identifier);
}

bool valueWantsExtended(std::uint32_t value, unsigned flags)
{
    // Register words up to 0xFFFF still fit the standard form; 0x10000 is the first that asks for
    // the extended one.
    if (registerForm(flags))
        return (value >> 5) > CanId::StandardLimit;
    return (value & CanId::ExtendedFlag) != 0 || (value & CanId::IdentifierMask) >= 2048;
}

// Takes id as given, without the rules of setCanId: none stays none here even though the field
// starts as not clearable.
CanIdEditState::CanIdEditState(CanId id, unsigned flags)
    : m_canId(id), m_alternateId(CanId::extended(id.value())), m_displayFlags(flags & 3u)
{
}

bool CanIdEditState::setCanId(CanId id)
{
    // None stays none wherever the field may be cleared, standard-only or not; otherwise it
    // is 0.
    CanId b = m_extendedAllowed ? id : id.standardForm();
    if (id.isNone())
        b = m_clearable ? id : CanId(0);
    // Compared after the restrictions were applied, so a request that comes down to the current
    // identifier reports no change and leaves the alternate alone.
    if (b == m_canId)
        return false;
    m_canId = b;
    // A standard identifier that agrees with the alternate under StandardMask leaves it alone,
    // which lets toggleExtended bring back the full extended identifier. Any other one replaces
    // it.
    if (b.hasExtendedFlag())
        m_alternateId = b;
    else if (b.value() != (m_alternateId.value() & CanId::StandardMask))
        m_alternateId = CanId::extended(b.value());
    return true;
}

bool CanIdEditState::setDisplayFlags(unsigned flags)
{
    if (((flags ^ m_displayFlags) & 3u) == 0)
        return false;
    m_displayFlags = flags & 3u;
    return true;
}

bool CanIdEditState::setStandardOnly()
{
    // Must be set before the call below, which applies the standard form to the current identifier
    // only once extended ones are disallowed.
    m_extendedAllowed = false;
    return setCanId(m_canId);
}

bool CanIdEditState::parseText(const String& text)
{
    if (trimmed(text).empty() && m_clearable)
        return setCanId(CanId::none());
    const std::optional<std::uint32_t> value = parseCanIdNumber(text, m_displayFlags);
    if (!value)
        return false;
    // An extended identifier stays extended whatever number is typed; a standard one changes form
    // only when the value demands it. A standard-only field always takes the standard path, where
    // too large a value is refused.
    const bool extended =
        m_extendedAllowed && (m_canId.isExtended() || valueWantsExtended(*value, m_displayFlags));
    const std::optional<CanId> id =
        extended ? parseExtendedCanId(*value, m_displayFlags) : parseStandardCanId(*value, m_displayFlags);
    if (!id)
        return false;
    // The text holds no top flags: the typed identifier keeps the current ones, so taking
    // over the shown text changes nothing.
    const std::uint32_t flags = m_canId.isNone() ? 0u : m_canId.value() & ~(CanId::IdentifierMask | CanId::ExtendedFlag);
    return setCanId(CanId(id->value() | flags));
}

// Switches between the two forms, going back to the remembered extended identifier where it still
// belongs to the current one: 0x18DA00F1 becomes 0x0F1, and the next toggle restores 0x18DA00F1.
// The result passes through setCanId, so a standard-only field takes its standard form again.
bool CanIdEditState::toggleExtended()
{
    const CanId a = m_canId;
    // None is toggled as identifier 0, so the masks below do not work on the value that marks
    // none.
    const CanId b = a.isNone() ? CanId(0) : a;
    CanId next;
    if (a.hasExtendedFlag())
        next = CanId(b.value() & CanId::StandardFormMask);
    else if (m_alternateId.standardForm() != a)
        next = CanId(b.value() | CanId::ExtendedFlag);
    else
        next = m_alternateId;
    return setCanId(next);
}

String CanIdEditState::displayText() const
{
    return m_canId.isNone() ? String() : formatCanId(m_canId, m_displayFlags);
}

String CanIdEditState::markerText() const
{
    if (m_canId.isNone())
        return translate(L" - ");
    return translate(m_canId.isExtended() ? L" E " : L" S ");
}

} // namespace kelm::gui::wx
