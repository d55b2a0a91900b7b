// kelm::Flags<E, W>: a set of the bits of an enumeration, kept in one unsigned word. The
// word is what files, settings and map keys see, so it converts both ways explicitly; the
// enumerators convert in implicitly, so `flags | E::Bit` and `flags.has(E::Bit)` read as
// they should. An enumerator may name several bits (a mask); has() asks for all of them.
#pragma once

#include <compare>
#include <type_traits>

namespace kelm {

template <class E, class W = std::make_unsigned_t<std::underlying_type_t<E>>>
    requires std::is_enum_v<E> && std::is_unsigned_v<W>
class Flags
{
public:
    using Enum = E;
    using Word = W;

    constexpr Flags() noexcept = default;
    constexpr Flags(E flag) noexcept : m_word(static_cast<W>(flag)) {}

    // Bits no enumerator names are kept as they are.
    static constexpr Flags fromWord(W word) noexcept
    {
        Flags result;
        result.m_word = word;
        return result;
    }
    constexpr W word() const noexcept { return m_word; }

    constexpr bool isEmpty() const noexcept { return m_word == 0; }
    constexpr explicit operator bool() const noexcept { return m_word != 0; }

    // Every bit of flag is set (an enumerator of value 0 is always held).
    constexpr bool has(E flag) const noexcept
    {
        const W bits = static_cast<W>(flag);
        return (m_word & bits) == bits;
    }
    constexpr bool hasAny(Flags other) const noexcept { return (m_word & other.m_word) != 0; }
    constexpr bool hasAll(Flags other) const noexcept { return (m_word & other.m_word) == other.m_word; }

    constexpr Flags& set(E flag, bool on = true) noexcept
    {
        if (on)
            m_word |= static_cast<W>(flag);
        else
            m_word &= static_cast<W>(~static_cast<W>(flag));
        return *this;
    }
    constexpr Flags& clear(E flag) noexcept { return set(flag, false); }

    constexpr Flags& operator|=(Flags other) noexcept
    {
        m_word |= other.m_word;
        return *this;
    }
    constexpr Flags& operator&=(Flags other) noexcept
    {
        m_word &= other.m_word;
        return *this;
    }
    constexpr Flags& operator^=(Flags other) noexcept
    {
        m_word ^= other.m_word;
        return *this;
    }

    friend constexpr Flags operator|(Flags left, Flags right) noexcept { return left |= right; }
    friend constexpr Flags operator&(Flags left, Flags right) noexcept { return left &= right; }
    friend constexpr Flags operator^(Flags left, Flags right) noexcept { return left ^= right; }
    // Every bit of the word flipped, those no enumerator names included.
    constexpr Flags operator~() const noexcept { return fromWord(static_cast<W>(~m_word)); }

    // Ordered by the word, so a set can key an ordered map.
    friend constexpr bool operator==(const Flags&, const Flags&) noexcept = default;
    friend constexpr auto operator<=>(const Flags&, const Flags&) noexcept = default;

private:
    W m_word = 0;
};

} // namespace kelm

// Lets two enumerators of E combine into the set type: `E::A | E::B`. Use it once, in the
// namespace of the enumeration, with the set type (a plain name or an alias).
#define KELM_FLAGS_OPERATORS(FlagsType)                                                                    \
    constexpr FlagsType operator|(FlagsType::Enum left, FlagsType::Enum right) noexcept                    \
    {                                                                                                       \
        return FlagsType(left) | FlagsType(right);                                                          \
    }
