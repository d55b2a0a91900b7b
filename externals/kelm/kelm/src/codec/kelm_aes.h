// The AES block cipher (128- and 256-bit keys) in cipher-block-chaining mode, without
// padding. Holds key material: never log a key or a context.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace kelm {

struct AesCipherState;

// One direction of one CBC chain: prepare it for decryption once, or use it to encrypt.
class AesContext
{
public:
    static constexpr std::size_t BlockLength = 16;

    AesContext();
    ~AesContext();
    AesContext(AesContext&&) noexcept;
    AesContext& operator=(AesContext&&) noexcept;
    AesContext(const AesContext&) = delete;
    AesContext& operator=(const AesContext&) = delete;

    std::uint16_t rounds = 0;                     // 10 or 14; 0 before a key is set
    std::uint16_t keyWords = 0;                   // 4 or 8
    std::array<std::uint8_t, BlockLength> chain{}; // the IV, then the last ciphertext block

private:
    friend void aesInit(AesContext&, std::span<const std::uint8_t>,
                        std::span<const std::uint8_t, AesContext::BlockLength>, int);
    friend void aesPrepareDecryption(AesContext&);
    friend void aesCbcEncrypt(AesContext&, std::span<const std::uint8_t>,
                              std::span<std::uint8_t>, std::size_t);
    friend void aesCbcDecrypt(AesContext&, std::span<const std::uint8_t>,
                              std::span<std::uint8_t>, std::size_t);

    std::unique_ptr<AesCipherState> m_state; // key, direction and the running cipher
};

// keySize 0 takes 16 key bytes (AES-128), 1 takes 32 (AES-256); any other value leaves
// the context as it was. A key shorter than its size throws kelm::InternalException.
void aesInit(AesContext& context, std::span<const std::uint8_t> key,
             std::span<const std::uint8_t, AesContext::BlockLength> iv, int keySize);

// Turns a freshly initialised context into a decrypting one.
void aesPrepareDecryption(AesContext& context);

// Process ceil(length / 16) whole blocks and continue the context's chain. Both buffers
// must hold that rounded-up length, else kelm::InternalException before any byte is
// touched. `in` and `out` may be the same buffer, but must not overlap otherwise.
void aesCbcEncrypt(AesContext& context, std::span<const std::uint8_t> in,
                   std::span<std::uint8_t> out, std::size_t length);
void aesCbcDecrypt(AesContext& context, std::span<const std::uint8_t> in,
                   std::span<std::uint8_t> out, std::size_t length);

} // namespace kelm
