/*
 * Encrypts and decrypts through OpenSSL's EVP interface, in two independent forms. The CBC form is
 * stateful: aesInit stores key and IV, aesPrepareDecryption may flip the direction, and the
 * encrypt and decrypt calls check that direction before sharing cbcTransform, which creates the
 * EVP cipher on first use and carries the chain value from call to call. The GCM form keeps
 * nothing between calls: each seal or open builds its own cipher and handles one whole message.
 * Failures of OpenSSL become InternalException, while a sealed message that does not authenticate
 * is reported as false.
 */
#include "codec/kelm_aes.h"

#include "base/kelm_exception.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>

namespace kelm {

// What AesContext hides behind its pointer. Direction and key are fixed before the cipher exists;
// startedCipher reads them once, so changing them later would not affect a running cipher.
struct AesCipherState
{
    struct Free
    {
        void operator()(EVP_CIPHER_CTX* cipher) const { EVP_CIPHER_CTX_free(cipher); }
    };
    // The key is wiped with OPENSSL_cleanse because a plain fill of memory about to die may be
    // optimised away.
    ~AesCipherState() { OPENSSL_cleanse(key.data(), key.size()); }

    // AES-128 uses the first 16 bytes and the rest stay zero.
    std::array<std::uint8_t, 32> key{};
    bool decrypting = false;
    // Made on the first call, in the prepared direction, and kept so that the next call
    // continues the same chain.
    std::unique_ptr<EVP_CIPHER_CTX, Free> cipher;
};

// Defaulted here, where AesCipherState is complete: the unique_ptr member cannot destroy an
// incomplete type.
AesContext::AesContext() = default;
AesContext::~AesContext() = default;
AesContext::AesContext(AesContext&&) noexcept = default;
AesContext& AesContext::operator=(AesContext&&) noexcept = default;

namespace {

// Returns the running cipher, or makes it from the stored key and direction. The iv matters only
// on that first call.
EVP_CIPHER_CTX* startedCipher(AesCipherState& state, int keyWords, const std::uint8_t* iv)
{
    if (state.cipher)
        return state.cipher.get();
    std::unique_ptr<EVP_CIPHER_CTX, AesCipherState::Free> cipher(EVP_CIPHER_CTX_new());
    if (!cipher)
        throw InternalException(String(L"AES: cannot allocate a cipher context"));
    const EVP_CIPHER* const type = keyWords == 8 ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
    if (EVP_CipherInit_ex(cipher.get(), type, nullptr, state.key.data(), iv,
                          state.decrypting ? 0 : 1)
        != 1)
        throw InternalException(String(L"AES: cannot start the cipher"));
    // The buffers are whole blocks already. With padding on, a decrypting update would hold back
    // its last block and cbcTransform would see too few bytes written.
    EVP_CIPHER_CTX_set_padding(cipher.get(), 0);
    // Stored only once fully set up, so a throw above leaves no half-made cipher for the next call
    // to reuse.
    state.cipher = std::move(cipher);
    return state.cipher.get();
}

void cbcTransform(AesContext& context, AesCipherState& state, std::span<const std::uint8_t> in,
                  std::span<std::uint8_t> out, std::size_t length)
{
    constexpr std::size_t Block = AesContext::BlockLength;
    // Keeps the rounding below from wrapping round to a small total that would pass the size
    // check.
    if (length > SIZE_MAX - Block)
        throw InternalException(String(L"AES: buffer shorter than the whole blocks"));
    // Rounds up to whole blocks: length 20 gives 35 / 16 * 16 = 32, and 0 stays 0.
    const std::size_t total = (length + Block - 1) / Block * Block;
    if (in.size() < total || out.size() < total)
        throw InternalException(String(L"AES: buffer shorter than the whole blocks"));
    if (total == 0)
        return;
    EVP_CIPHER_CTX* const cipher = startedCipher(state, context.keyWords, context.chain.data());
    // The chain is the caller's to set between calls (a new message under the same key):
    // the cipher continues from it, not from its own copy.
    if (EVP_CipherInit_ex(cipher, nullptr, nullptr, nullptr, context.chain.data(), -1) != 1)
        throw InternalException(String(L"AES: cannot start the cipher"));
    // A decryption's next chain value is its last input block, which an in-place call
    // overwrites: keep it first.
    std::array<std::uint8_t, Block> lastCipher{};
    // When encrypting, the next chain value is the last output block instead, so it is copied
    // after the loop.
    if (state.decrypting)
        std::copy_n(in.data() + total - Block, Block, lastCipher.begin());
    // EVP counts in int: feed large buffers in pieces of whole blocks.
    constexpr std::size_t MaxPiece = (INT_MAX / 2) / Block * Block;
    for (std::size_t offset = 0; offset < total;) {
        const std::size_t piece = std::min(MaxPiece, total - offset);
        int written = 0;
        if (EVP_CipherUpdate(cipher, out.data() + offset, &written, in.data() + offset,
                             static_cast<int>(piece))
                != 1
            || static_cast<std::size_t>(written) != piece)
            throw InternalException(String(L"AES: cipher step failed"));
        offset += piece;
    }
    if (!state.decrypting)
        std::copy_n(out.data() + total - Block, Block, lastCipher.begin());
    // Reached only when every piece succeeded; a throw midway leaves the caller's chain value
    // unchanged.
    context.chain = lastCipher;
}

} // namespace

void aesInit(AesContext& context, std::span<const std::uint8_t> key,
             std::span<const std::uint8_t, AesContext::BlockLength> iv, int keySize)
{
    if (keySize != 0 && keySize != 1)
        return;
    const std::size_t keyLength = keySize == 0 ? 16 : 32;
    // Checked before the context is changed, so a short key leaves an earlier setup intact.
    if (key.size() < keyLength)
        throw InternalException(String(L"AES: key too short"));
    auto state = std::make_unique<AesCipherState>();
    std::copy_n(key.begin(), keyLength, state->key.begin());
    context.rounds = keySize == 0 ? 10 : 14;
    context.keyWords = keySize == 0 ? 4 : 8;
    std::copy(iv.begin(), iv.end(), context.chain.begin());
    // Replacing the state wipes the previous key and drops its cipher, so a context initialised
    // again starts out encrypting, whatever it did before.
    context.m_state = std::move(state);
}

void aesPrepareDecryption(AesContext& context)
{
    // A cipher exists once a block has been processed, and its direction is then settled. A call
    // of length 0 starts none, so preparing is still allowed after it.
    if (!context.m_state || context.m_state->cipher)
        throw InternalException(String(L"AES: prepare decryption right after aesInit"));
    context.m_state->decrypting = true;
}

void aesCbcEncrypt(AesContext& context, std::span<const std::uint8_t> in,
                   std::span<std::uint8_t> out, std::size_t length)
{
    if (!context.m_state || context.m_state->decrypting)
        throw InternalException(String(L"AES: context not ready to encrypt"));
    cbcTransform(context, *context.m_state, in, out, length);
}

void aesCbcDecrypt(AesContext& context, std::span<const std::uint8_t> in,
                   std::span<std::uint8_t> out, std::size_t length)
{
    if (!context.m_state || !context.m_state->decrypting)
        throw InternalException(String(L"AES: context not ready to decrypt"));
    cbcTransform(context, *context.m_state, in, out, length);
}

namespace {

struct GcmCipher
{
    GcmCipher()
        : cipher(EVP_CIPHER_CTX_new())
    {
        if (!cipher)
            throw InternalException(String(L"AES-GCM: cannot allocate a cipher context"));
    }
    std::unique_ptr<EVP_CIPHER_CTX, AesCipherState::Free> cipher;
};

// For steps where anything but 1 is an internal error. The final step of aesGcmOpen bypasses it,
// since a failure there means a tag mismatch.
void checkGcm(int result)
{
    if (result != 1)
        throw InternalException(String(L"AES-GCM: cipher step failed"));
}

// EVP counts in int.
constexpr std::size_t MaxGcmPiece = (INT_MAX / 2) / AesContext::BlockLength * AesContext::BlockLength;

} // namespace

std::vector<std::uint8_t> aesGcmSeal(std::span<const std::uint8_t, AesGcm::KeyLength> key,
                                     std::span<const std::uint8_t> plain)
{
    std::array<std::uint8_t, AesGcm::NonceLength> nonce{};
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1)
        throw InternalException(String(L"AES-GCM: no random bytes for a nonce"));
    return aesGcmSeal(key, nonce, plain);
}

std::vector<std::uint8_t> aesGcmSeal(std::span<const std::uint8_t, AesGcm::KeyLength> key,
                                     std::span<const std::uint8_t, AesGcm::NonceLength> nonce,
                                     std::span<const std::uint8_t> plain)
{
    if (plain.size() > SIZE_MAX - AesGcm::Overhead)
        throw InternalException(String(L"AES-GCM: message too long"));
    GcmCipher gcm;
    EVP_CIPHER_CTX* const cipher = gcm.cipher.get();
    checkGcm(EVP_EncryptInit_ex(cipher, EVP_aes_256_gcm(), nullptr, nullptr, nullptr));
    // The nonce length has to be set after the cipher is chosen and before the nonce is passed in,
    // hence the initialisation in two steps.
    checkGcm(EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr));
    checkGcm(EVP_EncryptInit_ex(cipher, nullptr, nullptr, key.data(), nonce.data()));
    // A message of 100 bytes gives 12 + 100 + 16 = 128: ciphertext from offset 12, tag from offset
    // 112.
    std::vector<std::uint8_t> sealed(AesGcm::NonceLength + plain.size() + AesGcm::TagLength);
    std::copy(nonce.begin(), nonce.end(), sealed.begin());
    std::uint8_t* out = sealed.data() + AesGcm::NonceLength;
    for (std::size_t offset = 0; offset < plain.size();) {
        const std::size_t piece = std::min(MaxGcmPiece, plain.size() - offset);
        int written = 0;
        checkGcm(EVP_EncryptUpdate(cipher, out + offset, &written, plain.data() + offset, static_cast<int>(piece)));
        offset += piece;
    }
    int written = 0;
    checkGcm(EVP_EncryptFinal_ex(cipher, out + plain.size(), &written));
    // The tag can be read only after the final step has completed it.
    checkGcm(EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_GET_TAG, static_cast<int>(AesGcm::TagLength),
                                 out + plain.size()));
    return sealed;
}

bool aesGcmOpen(std::span<const std::uint8_t, AesGcm::KeyLength> key, std::span<const std::uint8_t> sealed,
                std::vector<std::uint8_t>& plain)
{
    plain.clear();
    // Exactly 28 bytes is a sealed empty message: the loop below is skipped, but its tag is still
    // checked.
    if (sealed.size() < AesGcm::Overhead)
        return false;
    const std::size_t length = sealed.size() - AesGcm::Overhead;
    const std::uint8_t* const nonce = sealed.data();
    const std::uint8_t* const body = nonce + AesGcm::NonceLength;
    const std::uint8_t* const tag = body + length;
    GcmCipher gcm;
    EVP_CIPHER_CTX* const cipher = gcm.cipher.get();
    checkGcm(EVP_DecryptInit_ex(cipher, EVP_aes_256_gcm(), nullptr, nullptr, nullptr));
    checkGcm(EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(AesGcm::NonceLength), nullptr));
    checkGcm(EVP_DecryptInit_ex(cipher, nullptr, nullptr, key.data(), nonce));
    // Decrypted bytes appear before the tag is verified, so they gather in a local buffer and
    // reach the caller only after the final step succeeds.
    std::vector<std::uint8_t> out(length);
    for (std::size_t offset = 0; offset < length;) {
        const std::size_t piece = std::min(MaxGcmPiece, length - offset);
        int written = 0;
        checkGcm(EVP_DecryptUpdate(cipher, out.data() + offset, &written, body + offset, static_cast<int>(piece)));
        offset += piece;
    }
    // The control call takes a non-const pointer, so it is given a copy of the tag.
    std::array<std::uint8_t, AesGcm::TagLength> expected{};
    std::copy_n(tag, expected.size(), expected.begin());
    checkGcm(EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_SET_TAG, static_cast<int>(expected.size()), expected.data()));
    std::array<std::uint8_t, AesContext::BlockLength> rest{}; // GCM writes nothing here
    int written = 0;
    if (EVP_DecryptFinal_ex(cipher, rest.data(), &written) != 1) {
        // Nothing of an unauthenticated message leaves this call.
        OPENSSL_cleanse(out.data(), out.size());
        return false;
    }
    plain = std::move(out);
    return true;
}

} // namespace kelm
