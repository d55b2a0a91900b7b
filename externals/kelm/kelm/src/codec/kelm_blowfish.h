// The Blowfish block cipher in electronic code book mode, for the calibration stored in
// legacy log sessions. Holds key material: never log a key or a state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace kelm {

class Blowfish
{
public:
    static constexpr std::size_t KeyLength = 38;
    static constexpr std::size_t InitialValueLength = 8;
    static constexpr std::size_t BlockLength = 8;
    static constexpr std::size_t MaxKeyLength = 72;

    Blowfish();
    ~Blowfish();
    Blowfish(Blowfish&&) noexcept;
    Blowfish& operator=(Blowfish&&) noexcept;
    Blowfish(const Blowfish&) = delete;
    Blowfish& operator=(const Blowfish&) = delete;

    // The key schedule of the stored format's 38-byte key. The initial value is kept (as
    // given and as the chaining value) but code book mode never uses it.
    void setKey(std::span<const std::uint8_t, KeyLength> key,
                std::span<const std::uint8_t, InitialValueLength> initialValue);

    // The key schedule for a key of 1 to 72 bytes, cycled over the P-array; another length
    // throws std::length_error "Incorrect key length".
    void scheduleKey(std::span<const std::uint8_t> key);

    // In place, each 8-byte block on its own, read and written as two big-endian 32-bit
    // words. A length of 0 or not a multiple of 8 throws std::length_error "Incorrect buffer
    // length", and a state without a key std::logic_error, before any byte changes.
    void encryptBuffer(std::uint8_t* bytes, std::size_t length) const;
    void decryptBuffer(std::uint8_t* bytes, std::size_t length) const;

private:
    struct Schedule;

    void transform(std::uint8_t* bytes, std::size_t length, bool encrypt) const;

    std::array<std::uint32_t, 2> m_initialValue{};
    std::array<std::uint32_t, 2> m_chainValue{};
    std::unique_ptr<Schedule> m_schedule;
};

} // namespace kelm
