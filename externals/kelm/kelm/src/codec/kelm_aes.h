// The AES block cipher (128- and 256-bit keys) in cipher-block-chaining mode, without
// padding. Holds key material: never log a key or a context.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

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

// AES-256 in Galois/counter mode: authenticated encryption of one message.
struct AesGcm
{
    static constexpr std::size_t KeyLength = 32;
    static constexpr std::size_t NonceLength = 12;
    static constexpr std::size_t TagLength = 16;
    // What sealing adds to the message's length.
    static constexpr std::size_t Overhead = NonceLength + TagLength;
};

// nonce || ciphertext || tag. A nonce must never be used twice with one key: the first form
// draws a new random one (InternalException when the system gives no random bytes).
std::vector<std::uint8_t> aesGcmSeal(std::span<const std::uint8_t, AesGcm::KeyLength> key,
                                     std::span<const std::uint8_t> plain);
std::vector<std::uint8_t> aesGcmSeal(std::span<const std::uint8_t, AesGcm::KeyLength> key,
                                     std::span<const std::uint8_t, AesGcm::NonceLength> nonce,
                                     std::span<const std::uint8_t> plain);

// The message of a sealed buffer; nothing (and plain left empty) when the buffer is shorter
// than the overhead or the tag does not match: a wrong key and tampered bytes look alike.
bool aesGcmOpen(std::span<const std::uint8_t, AesGcm::KeyLength> key, std::span<const std::uint8_t> sealed,
                std::vector<std::uint8_t>& plain);

} // namespace kelm
