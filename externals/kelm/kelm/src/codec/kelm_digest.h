// Cryptographic digests of byte ranges: SHA-1, SHA-256 and MD5 (libcrypto), the keyed
// SHA-256 that authenticates ECU-definition files, and GOST R 34.11-94 (test parameters,
// computed here: the library form costs more than a short message's hash).
//
// Every state has the same shape: a new object is initialised; update may be called any
// number of times with pieces of the message; final returns the digest and leaves the
// state initialised for a new message. initialise() discards a message half-way.
// A state belongs to one caller and has no lock.
#pragma once

#include "base/kelm_string.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct evp_md_ctx_st;
struct evp_md_st;

namespace kelm {

namespace detail {

// One libcrypto digest context; the concrete classes below only name the algorithm.
class EvpDigest
{
public:
    EvpDigest(EvpDigest&&) noexcept = default;
    EvpDigest& operator=(EvpDigest&&) noexcept = default;
    ~EvpDigest();

    void initialise();
    void update(const void* bytes, std::size_t length);

protected:
    explicit EvpDigest(const evp_md_st* algorithm);
    // Writes the digest's size in bytes to out and initialises again.
    void finishInto(std::uint8_t* out);

private:
    struct ContextFree
    {
        void operator()(evp_md_ctx_st* context) const;
    };
    const evp_md_st* m_algorithm;
    std::unique_ptr<evp_md_ctx_st, ContextFree> m_context;
};

} // namespace detail

// FIPS 180-4 SHA-1; each chaining word big-endian, first word first.
class Sha1 : public detail::EvpDigest
{
public:
    static constexpr std::size_t DigestSize = 20;
    using Digest = std::array<std::uint8_t, DigestSize>;

    Sha1();
    Digest final();
};

// FIPS 180-4 SHA-256; each chaining word big-endian, first word first.
class Sha256 : public detail::EvpDigest
{
public:
    static constexpr std::size_t DigestSize = 32;
    using Digest = std::array<std::uint8_t, DigestSize>;

    Sha256();
    Digest final();
};

// RFC 1321 MD5; the chaining words little-endian.
class Md5 : public detail::EvpDigest
{
public:
    static constexpr std::size_t DigestSize = 16;
    using Digest = std::array<std::uint8_t, DigestSize>;

    Md5();
    Digest final();

    // 32 upper-case hex digits, two per byte, high nibble first.
    static String toText(const Digest& digest);
};

// SHA-256(pad two, SHA-256(pad two, message)), where pad two is the key XOR 0x5C filled to
// 64 bytes with 0x5C. Stored ECU-definition files are authenticated with exactly this
// sequence, which is not HMAC: the inner hash also starts from the 0x5C pad.
class KeyedSha256
{
public:
    static constexpr std::size_t DigestSize = Sha256::DigestSize;
    static constexpr std::size_t MaxKeyLength = 64;
    using Digest = Sha256::Digest;

    // Throws InternalException for a key longer than MaxKeyLength bytes. An empty key is
    // allowed (a pad of only 0x5C).
    KeyedSha256(const void* key, std::size_t keyLength);

    void update(const void* bytes, std::size_t length);
    // The digest of everything fed since construction or the previous final; the state then
    // starts a new message with the same key.
    Digest final();

private:
    void restart();

    std::array<std::uint8_t, MaxKeyLength> m_outerPad{};
    Sha256 m_working;
};

// GOST R 34.11-94 with the test parameter set (the digest libgcrypt names GOSTR3411_94).
class GostHash
{
public:
    static constexpr std::size_t DigestSize = 32;
    using Digest = std::array<std::uint8_t, DigestSize>;

    GostHash() = default;

    // Discards any message fed so far.
    void reset();
    void update(const void* bytes, std::size_t length);
    // The eight hash words little-endian; the state then starts a new message.
    Digest final();

    // The eight little-endian 32-bit words in order, each in upper-case hex without leading
    // zeros, separated by single blanks ("ABCD 0 ...").
    static String toText(const Digest& digest);

private:
    using Words = std::array<std::uint32_t, 8>;

    // One step of the compression over a whole block: the chaining value, and the checksum
    // unless the block is the length or the checksum itself.
    void compress(const std::uint8_t* block);

    Words m_hash{};
    Words m_checksum{};
    std::uint64_t m_length = 0;   // bytes fed
    std::array<std::uint8_t, 32> m_block{};
    std::size_t m_filled = 0;
};

// Overwrites the bytes with zeros in a way the compiler cannot drop (for keys and passwords).
void wipeBytes(void* bytes, std::size_t size) noexcept;

// PBKDF2 (RFC 8018) with HMAC-SHA-256: fills key with key material derived from the password
// and salt in that many iterations. InternalException for a count of 0 or above INT_MAX,
// an empty key or a failure of the library. Wipe the key when done with it.
void pbkdf2HmacSha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                      std::uint32_t iterations, std::span<std::uint8_t> key);

} // namespace kelm
