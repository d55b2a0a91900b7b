#include "codec/kelm_digest.h"

#include "base/kelm_exception.h"
#include "text/kelm_hex.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <new>
#include <string>
#include <utility>

namespace kelm {

namespace {

// Fetched once: an implicit fetch on every initialise would cost a provider look-up each time.
const EVP_MD* fetchAlgorithm(const char* name)
{
    const EVP_MD* algorithm = EVP_MD_fetch(nullptr, name, nullptr);
    if (algorithm == nullptr)
        throw InternalException(String("Digest algorithm not available: ") + String(name));
    return algorithm;
}

const EVP_MD* sha1Algorithm()
{
    static const EVP_MD* const algorithm = fetchAlgorithm("SHA1");
    return algorithm;
}

const EVP_MD* sha256Algorithm()
{
    static const EVP_MD* const algorithm = fetchAlgorithm("SHA256");
    return algorithm;
}

const EVP_MD* md5Algorithm()
{
    static const EVP_MD* const algorithm = fetchAlgorithm("MD5");
    return algorithm;
}

void checkEvp(int result, const char* operation)
{
    if (result != 1)
        throw InternalException(String("Digest operation failed: ") + String(operation));
}

} // namespace

namespace detail {

void EvpDigest::ContextFree::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

EvpDigest::EvpDigest(const evp_md_st* algorithm)
    : m_algorithm(algorithm)
    , m_context(EVP_MD_CTX_new())
{
    if (!m_context)
        throw std::bad_alloc();
    initialise();
}

EvpDigest::~EvpDigest() = default;

void EvpDigest::initialise()
{
    checkEvp(EVP_DigestInit_ex(m_context.get(), m_algorithm, nullptr), "initialise");
}

void EvpDigest::update(const void* bytes, std::size_t length)
{
    checkEvp(EVP_DigestUpdate(m_context.get(), bytes, length), "update");
}

void EvpDigest::finishInto(std::uint8_t* out)
{
    checkEvp(EVP_DigestFinal_ex(m_context.get(), out, nullptr), "final");
    // libcrypto's state is spent after finishing; starting over makes reuse safe.
    initialise();
}

} // namespace detail

Sha1::Sha1() : EvpDigest(sha1Algorithm()) {}

Sha1::Digest Sha1::final()
{
    Digest digest{};
    finishInto(digest.data());
    return digest;
}

Sha256::Sha256() : EvpDigest(sha256Algorithm()) {}

Sha256::Digest Sha256::final()
{
    Digest digest{};
    finishInto(digest.data());
    return digest;
}

Md5::Md5() : EvpDigest(md5Algorithm()) {}

Md5::Digest Md5::final()
{
    Digest digest{};
    finishInto(digest.data());
    return digest;
}

String Md5::toText(const Digest& digest)
{
    return HexString16(digest.data());
}

KeyedSha256::KeyedSha256(const void* key, std::size_t keyLength)
{
    // The stored format has room for one block of key; a longer key would overrun the pad.
    if (keyLength > MaxKeyLength)
        throw InternalException(String("KeyedSha256: the key is longer than 64 bytes"));
    m_outerPad.fill(0x5C);
    const auto* keyBytes = static_cast<const std::uint8_t*>(key);
    for (std::size_t i = 0; i < keyLength; ++i)
        m_outerPad[i] = static_cast<std::uint8_t>(keyBytes[i] ^ 0x5C);
    restart();
}

void KeyedSha256::update(const void* bytes, std::size_t length)
{
    m_working.update(bytes, length);
}

KeyedSha256::Digest KeyedSha256::final()
{
    const Digest inner = m_working.final();
    m_working.update(m_outerPad.data(), m_outerPad.size());
    m_working.update(inner.data(), inner.size());
    const Digest outer = m_working.final();
    restart();
    return outer;
}

// The 0x36 pad of the key setup never reaches the output, so only the 0x5C one is kept.
void KeyedSha256::restart()
{
    m_working.initialise();
    m_working.update(m_outerPad.data(), m_outerPad.size());
}

// --- GOST R 34.11-94 ---------------------------------------------------------------------

namespace {

using GostWords = std::array<std::uint32_t, 8>;

// The test parameter set's substitution boxes, the first for the lowest nibble.
constexpr std::uint8_t GostSBoxes[8][16] = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
};

// C3 of the key schedule, as little-endian words (C2 and C4 are zero).
constexpr GostWords GostC3 = {0xff00ff00, 0xff00ff00, 0x00ff00ff, 0x00ff00ff,
                              0x00ffff00, 0xff0000ff, 0x000000ff, 0xff00ffff};

constexpr std::uint32_t rotateLeft(std::uint32_t value, unsigned bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// The cipher's round function by bytes: the two boxes of each byte, moved to the byte's place
// and rotated by 11, so that a round is four look-ups.
struct GostRoundTables
{
    std::array<std::array<std::uint32_t, 256>, 4> byByte{};

    constexpr GostRoundTables()
    {
        for (unsigned byte = 0; byte < 4; ++byte)
            for (unsigned value = 0; value < 256; ++value) {
                const std::uint32_t substituted = GostSBoxes[2 * byte][value & 15] |
                                                  (static_cast<std::uint32_t>(GostSBoxes[2 * byte + 1][value >> 4]) << 4);
                byByte[byte][value] = rotateLeft(substituted << (8 * byte), 11);
            }
    }
};

constexpr GostRoundTables GostRounds;

inline std::uint32_t gostRound(std::uint32_t value)
{
    const auto& t = GostRounds.byByte;
    return t[0][value & 0xff] ^ t[1][(value >> 8) & 0xff] ^ t[2][(value >> 16) & 0xff] ^ t[3][value >> 24];
}

// GOST 28147-89 encryption of the four 64-bit quarters of the value, low word first, each
// with its own key. The four are independent, so their rounds are interleaved: one alone
// would wait on every look-up.
inline void gostEncryptQuarters(const std::array<GostWords, 4>& keys, GostWords& value)
{
    std::uint32_t n1[4];
    std::uint32_t n2[4];
    for (unsigned q = 0; q < 4; ++q) {
        n1[q] = value[2 * q];
        n2[q] = value[2 * q + 1];
    }
    const auto rounds = [&](unsigned first, unsigned second) {
        for (unsigned q = 0; q < 4; ++q)
            n2[q] ^= gostRound(n1[q] + keys[q][first]);
        for (unsigned q = 0; q < 4; ++q)
            n1[q] ^= gostRound(n2[q] + keys[q][second]);
    };
    for (int pass = 0; pass < 3; ++pass)
        for (unsigned k = 0; k < 8; k += 2)
            rounds(k, k + 1);
    for (unsigned k = 0; k < 8; k += 2)
        rounds(7 - k, 6 - k);
    for (unsigned q = 0; q < 4; ++q) {
        value[2 * q] = n2[q];
        value[2 * q + 1] = n1[q];
    }
}

// A: (y4, y3, y2, y1) to (y1 ^ y2, y4, y3, y2), 64-bit words, y1 lowest.
inline GostWords gostA(const GostWords& y)
{
    return {y[2], y[3], y[4], y[5], y[6], y[7], y[0] ^ y[2], y[1] ^ y[3]};
}

// P: byte i + 4k of the key is byte 8i + k of the value (i < 4, k < 8), that is byte k % 4
// of words k / 4, 2 + k / 4, 4 + k / 4 and 6 + k / 4.
inline GostWords gostP(const GostWords& w)
{
    GostWords key{};
    for (unsigned k = 0; k < 8; ++k) {
        const unsigned shift = 8 * (k % 4);
        const unsigned first = k / 4;
        key[k] = ((w[first] >> shift) & 0xff) | (((w[first + 2] >> shift) & 0xff) << 8) |
                 (((w[first + 4] >> shift) & 0xff) << 16) | (((w[first + 6] >> shift) & 0xff) << 24);
    }
    return key;
}

// The shuffle psi is linear in the sixteen 16-bit words: each word of psi to the n is the
// XOR of some words of the value. The step needs psi^61(H) ^ psi^62(M) ^ psi^74(S), kept as
// one mask of source words per result word.
using PsiMasks = std::array<std::uint16_t, 16>;

constexpr PsiMasks psiPower(int power)
{
    PsiMasks masks{};
    for (unsigned i = 0; i < 16; ++i)
        masks[i] = static_cast<std::uint16_t>(1u << i);
    for (int n = 0; n < power; ++n) {
        const std::uint16_t top = masks[0] ^ masks[1] ^ masks[2] ^ masks[3] ^ masks[12] ^ masks[15];
        for (unsigned i = 0; i < 15; ++i)
            masks[i] = masks[i + 1];
        masks[15] = top;
    }
    return masks;
}

constexpr PsiMasks Psi61 = psiPower(61);
constexpr PsiMasks Psi62 = psiPower(62);
constexpr PsiMasks Psi74 = psiPower(74);

// The XOR of the words the mask selects; the mask is known when compiled, so this is
// straight XORs of the selected words.
template <std::uint16_t Mask, std::size_t... Word>
inline std::uint16_t xorOfSelected(const std::array<std::uint16_t, 16>& words, std::index_sequence<Word...>)
{
    return static_cast<std::uint16_t>(((((Mask >> Word) & 1u) != 0 ? unsigned{words[Word]} : 0u) ^ ...));
}

template <const PsiMasks& Masks, std::size_t... Out>
inline void psiInto(const GostWords& value, std::array<std::uint16_t, 16>& out, std::index_sequence<Out...>)
{
    std::array<std::uint16_t, 16> words{};
    for (unsigned i = 0; i < 8; ++i) {
        words[2 * i] = static_cast<std::uint16_t>(value[i]);
        words[2 * i + 1] = static_cast<std::uint16_t>(value[i] >> 16);
    }
    ((out[Out] ^= xorOfSelected<Masks[Out]>(words, std::make_index_sequence<16>{})), ...);
}

template <const PsiMasks& Masks>
inline void psiInto(const GostWords& value, std::array<std::uint16_t, 16>& out)
{
    psiInto<Masks>(value, out, std::make_index_sequence<16>{});
}

GostWords loadWords(const std::uint8_t* bytes)
{
    GostWords words{};
    for (unsigned i = 0; i < 8; ++i)
        words[i] = static_cast<std::uint32_t>(bytes[4 * i]) | (static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8) |
                   (static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16) |
                   (static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24);
    return words;
}

GostWords xorWords(const GostWords& a, const GostWords& b)
{
    GostWords out{};
    for (unsigned i = 0; i < 8; ++i)
        out[i] = a[i] ^ b[i];
    return out;
}

// The step function: the new chaining value from the old one and a block.
GostWords gostStep(const GostWords& hash, const GostWords& block)
{
    std::array<GostWords, 4> keys;
    GostWords u = hash;
    GostWords v = block;
    for (unsigned j = 0; j < 4; ++j) {
        if (j > 0) {
            u = gostA(u);
            if (j == 2)
                u = xorWords(u, GostC3);
            v = gostA(gostA(v));
        }
        keys[j] = gostP(xorWords(u, v));
    }
    GostWords s = hash;
    gostEncryptQuarters(keys, s);
    std::array<std::uint16_t, 16> mixed{};
    psiInto<Psi61>(hash, mixed);
    psiInto<Psi62>(block, mixed);
    psiInto<Psi74>(s, mixed);
    GostWords next{};
    for (unsigned i = 0; i < 8; ++i)
        next[i] = static_cast<std::uint32_t>(mixed[2 * i]) | (static_cast<std::uint32_t>(mixed[2 * i + 1]) << 16);
    return next;
}

// The checksum: the blocks as 256-bit little-endian numbers, added modulo 2^256.
void addTo(GostWords& sum, const GostWords& block)
{
    std::uint64_t carry = 0;
    for (unsigned i = 0; i < 8; ++i) {
        carry += static_cast<std::uint64_t>(sum[i]) + block[i];
        sum[i] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
}

} // namespace

void GostHash::reset()
{
    *this = GostHash();
}

void GostHash::compress(const std::uint8_t* block)
{
    const GostWords words = loadWords(block);
    m_hash = gostStep(m_hash, words);
    addTo(m_checksum, words);
}

void GostHash::update(const void* bytes, std::size_t length)
{
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    m_length += length;
    if (m_filled > 0) {
        const std::size_t taken = std::min(length, m_block.size() - m_filled);
        std::copy(next, next + taken, m_block.begin() + static_cast<std::ptrdiff_t>(m_filled));
        m_filled += taken;
        next += taken;
        length -= taken;
        if (m_filled < m_block.size())
            return;
        compress(m_block.data());
        m_filled = 0;
    }
    for (; length >= m_block.size(); next += m_block.size(), length -= m_block.size())
        compress(next);
    std::copy(next, next + length, m_block.begin());
    m_filled = length;
}

GostHash::Digest GostHash::final()
{
    // A last partial block is filled with zeros; the length counts only the message.
    if (m_filled > 0) {
        std::fill(m_block.begin() + static_cast<std::ptrdiff_t>(m_filled), m_block.end(), std::uint8_t{0});
        compress(m_block.data());
    }
    GostWords bits{};
    bits[0] = static_cast<std::uint32_t>(m_length << 3);
    bits[1] = static_cast<std::uint32_t>(m_length >> 29);
    bits[2] = static_cast<std::uint32_t>(m_length >> 61);
    m_hash = gostStep(m_hash, bits);
    m_hash = gostStep(m_hash, m_checksum);
    Digest digest{};
    for (std::size_t i = 0; i < DigestSize; ++i)
        digest[i] = static_cast<std::uint8_t>(m_hash[i / 4] >> (8 * (i % 4)));
    reset();
    return digest;
}

String GostHash::toText(const Digest& digest)
{
    // Digests are compared by the thousand: the digits are written straight, with no
    // conversion of narrow text.
    std::wstring text;
    text.reserve(8 * 9);
    for (std::size_t word = 0; word < DigestSize / 4; ++word) {
        const std::uint8_t* const b = digest.data() + 4 * word;
        std::uint32_t value = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                              (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        if (word > 0)
            text += L' ';
        wchar_t digits[8];
        std::size_t count = 0;
        do {
            digits[count++] = L"0123456789ABCDEF"[value & 15];
            value >>= 4;
        } while (value != 0);
        while (count > 0)
            text += digits[--count];
    }
    return String(text);
}

void wipeBytes(void* bytes, std::size_t size) noexcept
{
    if (bytes != nullptr && size != 0)
        OPENSSL_cleanse(bytes, size);
}

void pbkdf2HmacSha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                      std::uint32_t iterations, std::span<std::uint8_t> key)
{
    if (iterations == 0 || iterations > static_cast<std::uint32_t>(INT_MAX))
        throw InternalException(String(L"PBKDF2: iteration count out of range"));
    if (key.empty() || key.size() > static_cast<std::size_t>(INT_MAX)
        || password.size() > static_cast<std::size_t>(INT_MAX) || salt.size() > static_cast<std::size_t>(INT_MAX))
        throw InternalException(String(L"PBKDF2: length out of range"));
    // The library reads an empty password through its pointer: give it a valid one.
    static const char none = 0;
    const char* const text = password.empty() ? &none : reinterpret_cast<const char*>(password.data());
    static const unsigned char noSalt = 0;
    const unsigned char* const saltBytes = salt.empty() ? &noSalt : salt.data();
    if (PKCS5_PBKDF2_HMAC(text, static_cast<int>(password.size()), saltBytes, static_cast<int>(salt.size()),
                          static_cast<int>(iterations), sha256Algorithm(), static_cast<int>(key.size()),
                          key.data())
        != 1)
        throw InternalException(String(L"PBKDF2: derivation failed"));
}

} // namespace kelm
