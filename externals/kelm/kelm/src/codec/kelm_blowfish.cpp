/*
 * Runs Blowfish over whole buffers through libcrypto. A key must be scheduled first; encryption
 * and decryption then share one loop and differ only in the direction flag. The expanded key sits
 * behind an owning pointer, so moving an object hands it over and leaves the source without a key.
 */
#include "codec/kelm_blowfish.h"

// libcrypto keeps the low-level cipher calls in OpenSSL 3 only as deprecated functions;
// they are the published cipher itself, which the stored format needs.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/crypto.h>

#include <stdexcept>

namespace kelm {

struct Blowfish::Schedule
{
    BF_KEY key;

    // Runs when a key is replaced too; OPENSSL_cleanse is a wipe the optimiser does not drop.
    ~Schedule() { OPENSSL_cleanse(&key, sizeof key); }
};

namespace {

std::uint32_t bigEndianWord(const std::uint8_t* bytes)
{
    // Widened before shifting, since 0x80 or more shifted by 24 would overflow int; 01 02 03 04
    // gives 0x01020304.
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8)
         | std::uint32_t(bytes[3]);
}

} // namespace

// Defaulted here, where Schedule is complete, because unique_ptr must see the whole type to delete
// it.
Blowfish::Blowfish() = default;
Blowfish::~Blowfish() = default;
Blowfish::Blowfish(Blowfish&&) noexcept = default;
Blowfish& Blowfish::operator=(Blowfish&&) noexcept = default;

void Blowfish::setKey(std::span<const std::uint8_t, KeyLength> key,
                      std::span<const std::uint8_t, InitialValueLength> initialValue)
{
    scheduleKey(key);
    m_initialValue = {bigEndianWord(initialValue.data()), bigEndianWord(initialValue.data() + 4)};
    m_chainValue = m_initialValue;
}

void Blowfish::scheduleKey(std::span<const std::uint8_t> key)
{
    if (key.empty() || key.size() > MaxKeyLength)
        throw std::length_error("Incorrect key length");
    auto schedule = std::make_unique<Schedule>();
    BF_set_key(&schedule->key, static_cast<int>(key.size()), key.data());
    // Swapped in only once built, so a rejected length or failed allocation keeps the earlier key.
    m_schedule = std::move(schedule);
}

void Blowfish::encryptBuffer(std::uint8_t* bytes, std::size_t length) const
{
    transform(bytes, length, true);
}

void Blowfish::decryptBuffer(std::uint8_t* bytes, std::size_t length) const
{
    transform(bytes, length, false);
}

void Blowfish::transform(std::uint8_t* bytes, std::size_t length, bool encrypt) const
{
    if (length == 0 || length % BlockLength != 0)
        throw std::length_error("Incorrect buffer length");
    if (!m_schedule)
        throw std::logic_error("Blowfish key not set");
    // BF_ecb_encrypt reads and writes each block as two big-endian words.
    for (std::size_t offset = 0; offset < length; offset += BlockLength)
        BF_ecb_encrypt(bytes + offset, bytes + offset, &m_schedule->key, encrypt ? BF_ENCRYPT : BF_DECRYPT);
}

} // namespace kelm
