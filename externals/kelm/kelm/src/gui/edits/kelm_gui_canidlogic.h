// The CAN identifier edit without its window: the text of an identifier in the hexadecimal,
// decimal and register forms, reading a typed number, and the state behind the edit (the
// current identifier, the extended form the S/E toggle returns to, which forms are allowed).
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_canid.h"

#include <cstdint>
#include <optional>

namespace kelm::gui::wx {

// Display flags: the register form (standard identifier in bits 5-15, extended in bits 3-31)
// and decimal digits instead of hexadecimal.
enum CanIdDisplayFlag : unsigned char
{
    CanIdRegisterForm = 1,
    CanIdDecimal = 2
};

// Decimal digits of the identifier; else "0x" and upper-case hexadecimal padded to 3 digits
// (standard) or 8 (extended), in the register form the shifted value padded to 4 or 8.
String formatCanId(CanId id, unsigned flags);

// A typed number: "0x", "$", "0b", "b" before binary digits and a trailing "h" choose the
// base; without one, hexadecimal display reads hexadecimal and decimal display decimal. In
// hexadecimal display a text of hexadecimal digits alone is always hexadecimal ("B1" is
// 0xB1, not binary 1). Blanks around the number are allowed; a sign, junk after the digits,
// no digits or a value above 32 bits are refused.
std::optional<std::uint32_t> parseCanIdNumber(const String& text, unsigned flags);

// The identifier a typed value gives in each form, or nothing when it does not fit that
// form: a standard identifier above 0x7FF (after the register shift), an extended value with
// bits above 28 other than the extended marker. The register shift applies with hexadecimal
// display only, as formatCanId shows decimal identifiers unshifted.
std::optional<CanId> parseExtendedCanId(std::uint32_t value, unsigned flags);
std::optional<CanId> parseStandardCanId(std::uint32_t value, unsigned flags);

// Whether a typed value asks for the extended form from a standard or no identifier: the
// extended marker, or an identifier the standard form cannot hold (read as the register
// form reads it when that form is shown).
bool valueWantsExtended(std::uint32_t value, unsigned flags);

class CanIdEditState
{
public:
    CanIdEditState(CanId id, unsigned flags);

    CanId canId() const noexcept { return m_canId; }
    CanId alternateId() const noexcept { return m_alternateId; }
    unsigned displayFlags() const noexcept { return m_displayFlags; }
    bool extendedAllowed() const noexcept { return m_extendedAllowed; }
    bool clearable() const noexcept { return m_clearable; }

    // The code path: the form's masks apply (standard-only keeps bits 0-10 and 30-31; a
    // field that cannot be cleared turns none into 0). True when the identifier changed.
    bool setCanId(CanId id);
    // True when bit 0 or bit 1 changed (the display must follow).
    bool setDisplayFlags(unsigned flags);
    void setClearable() noexcept { m_clearable = true; }
    // Standard identifiers only; the current one takes its standard form. True on a change.
    bool setStandardOnly();

    // The user paths; each is true when the identifier changed.
    // A committed text: empty clears a clearable field; otherwise a number that does not fit
    // the chosen form, or no number, changes nothing. The typed identifier keeps bits 30-31.
    bool parseText(const String& text);
    bool toggleExtended();
    bool clear() { return setCanId(CanId::none()); }

    // The edit's text: empty for none.
    String displayText() const;
    // " - " for none, " E " extended, " S " standard (translated).
    String markerText() const;

private:
    CanId m_canId;
    CanId m_alternateId;
    unsigned m_displayFlags;
    bool m_extendedAllowed = true;
    bool m_clearable = false;
};

} // namespace kelm::gui::wx
