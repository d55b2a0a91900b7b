// One CAN identifier as a single 32-bit word: the identifier in bits 0-28, bit 29 set for an
// extended (29-bit) identifier, bits 30 and 31 two further flags carried along unchanged,
// and the word with every bit set meaning no identifier. Setup items and the "#..." text
// form work on the plain word, which CanId converts to and from.
#pragma once

#include <cstdint>

namespace kelm {

class CanId
{
public:
    static constexpr std::uint32_t NoneValue = 0xFFFFFFFFu;
    static constexpr std::uint32_t ExtendedFlag = 0x20000000u;
    static constexpr std::uint32_t IdentifierMask = 0x1FFFFFFFu;
    static constexpr std::uint32_t StandardMask = 0x7FFu;
    // The standard form keeps the low 11 bits and the two top flags.
    static constexpr std::uint32_t StandardFormMask = 0xC00007FFu;
    static constexpr std::uint32_t StandardLimit = 0x7FFu;

    constexpr CanId() noexcept = default;
    constexpr explicit CanId(std::uint32_t value) noexcept : m_value(value) {}

    static constexpr CanId none() noexcept { return CanId(NoneValue); }
    static constexpr CanId standard(std::uint32_t identifier) noexcept { return CanId(identifier & StandardMask); }
    static constexpr CanId extended(std::uint32_t identifier) noexcept
    {
        return CanId((identifier & IdentifierMask) | ExtendedFlag);
    }

    constexpr std::uint32_t value() const noexcept { return m_value; }
    constexpr explicit operator std::uint32_t() const noexcept { return m_value; }

    constexpr bool isNone() const noexcept { return m_value == NoneValue; }
    // Bit 29; also true for none, whose every bit is set. Ask isNone first.
    constexpr bool hasExtendedFlag() const noexcept { return (m_value & ExtendedFlag) != 0; }
    constexpr bool isExtended() const noexcept { return !isNone() && hasExtendedFlag(); }
    constexpr bool isStandard() const noexcept { return !hasExtendedFlag(); }
    // Bits 0-28, without the form flag and the top flags.
    constexpr std::uint32_t identifier() const noexcept { return m_value & IdentifierMask; }

    // None becomes standard 0; otherwise the low 11 bits and bits 30-31.
    constexpr CanId standardForm() const noexcept { return isNone() ? CanId(0) : CanId(m_value & StandardFormMask); }

    friend constexpr bool operator==(CanId left, CanId right) noexcept { return left.m_value == right.m_value; }
    friend constexpr bool operator!=(CanId left, CanId right) noexcept { return left.m_value != right.m_value; }

private:
    std::uint32_t m_value = 0;
};

// The byte order of a CAN signal as its editors choose it.
enum class CanEndian : std::uint8_t
{
    LittleEndian = 0,   // "LE/Intel"
    BigEndian = 1,      // "BE/Motorola"
};

} // namespace kelm
