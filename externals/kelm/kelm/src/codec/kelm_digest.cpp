#include "codec/kelm_digest.h"

#include "base/kelm_exception.h"
#include "text/kelm_hex.h"

#include <gcrypt.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>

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

// libgcrypt must be told once per process that it is initialised; an application that
// already did so keeps its own settings. Secure memory is off: nothing hashed here is a
// secret worth locking into RAM, and enabling it would need privileges.
void initialiseGcrypt()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P) != 0)
            return;
        if (gcry_check_version(GCRYPT_VERSION) == nullptr)
            throw InternalException("libgcrypt is older than the version built against");
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

void checkGcrypt(gcry_error_t error, const char* operation)
{
    if (error != 0)
        throw InternalException(String("GOST digest: ") + String(operation) + String(": ") +
                                String(gcry_strerror(error)));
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

void GostHash::HandleClose::operator()(gcry_md_handle* handle) const
{
    gcry_md_close(handle);
}

GostHash::GostHash()
{
    initialiseGcrypt();
    gcry_md_hd_t handle = nullptr;
    checkGcrypt(gcry_md_open(&handle, GCRY_MD_GOSTR3411_94, 0), "open");
    m_handle.reset(handle);
}

GostHash::~GostHash() = default;

void GostHash::reset()
{
    gcry_md_reset(m_handle.get());
}

void GostHash::update(const void* bytes, std::size_t length)
{
    gcry_md_write(m_handle.get(), bytes, length);
}

GostHash::Digest GostHash::final()
{
    gcry_md_final(m_handle.get());
    const unsigned char* const result = gcry_md_read(m_handle.get(), GCRY_MD_GOSTR3411_94);
    if (result == nullptr)
        throw InternalException("GOST digest: no result");
    Digest digest{};
    std::copy(result, result + DigestSize, digest.begin());
    reset();
    return digest;
}

String GostHash::toText(const Digest& digest)
{
    String text;
    for (std::size_t word = 0; word < DigestSize / 4; ++word) {
        const std::uint8_t* const b = digest.data() + 4 * word;
        const std::uint32_t value = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                    (static_cast<std::uint32_t>(b[2]) << 16) |
                                    (static_cast<std::uint32_t>(b[3]) << 24);
        char digits[9];
        std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(value));
        if (word > 0)
            text += L' ';
        text += String(digits);
    }
    return text;
}

} // namespace kelm
