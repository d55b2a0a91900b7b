/*
 * Checks AES-CBC and AES-256-GCM against known vectors and pins down what a CBC context keeps
 * between calls. A context is filled by aesInit, turned to decryption by aesPrepareDecryption when
 * needed, and then carries the chain from call to call, so a message may be cut at block
 * boundaries without changing the result. The GCM calls hold no such state: sealing returns nonce,
 * ciphertext and tag in one buffer, and opening takes that buffer back. Refused CBC calls throw
 * InternalException and leave buffers alone, while a refused GCM message returns false and empties
 * the output.
 */
#include "codec/kelm_aes.h"
#include "base/kelm_exception.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using testsupport::fromHex;

namespace {

// Counting bytes from first, wrapping after 0xFF because of the cast: sequence(3, 0x40) gives 40
// 41 42, and sequence(1000, 3) runs through the byte values several times.
Bytes sequence(std::size_t count, std::uint8_t first = 0)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

constexpr std::array<std::uint8_t, 16> ZeroIv{};

// keySize is a selector, not a length: 0 goes with a 16-byte key and 1 with a 32-byte key. The
// context is returned by value, so a test can hold several with independent chains.
kelm::AesContext encryptor(const Bytes& key, int keySize)
{
    kelm::AesContext context;
    kelm::aesInit(context, key, ZeroIv, keySize);
    return context;
}

// The order matters: aesPrepareDecryption works on the key schedule that aesInit has already put
// in the context. Afterwards the context serves decryption only, as DirectionMismatchThrows
// checks.
kelm::AesContext decryptor(const Bytes& key, int keySize)
{
    kelm::AesContext context = encryptor(key, keySize);
    kelm::aesPrepareDecryption(context);
    return context;
}

struct FipsVector
{
    const char* name;
    int keySize;
    // Handed to sequence, so the vectors' keys are the counting bytes 00 01 02 and so on, up to 0f
    // or 1f.
    std::size_t keyLength;
    const char* cipherHex;
};

// With a zero chaining value one CBC block is the plain block cipher.
const FipsVector FipsVectors[] = {
    {"AES-128", 0, 16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"AES-256", 1, 32, "8ea2b7ca516745bfeafc49904b496089"},
};

const Bytes FipsPlain = fromHex("00112233445566778899aabbccddeeff");

// Failures read better as hex than as character lists.
std::string hexOf(std::span<const std::uint8_t> bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // High half first, so 0xA5 becomes "a5", the order fromHex input is written in.
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
    }
    return text;
}

// Four blocks under one key and a counting IV: every block after the first depends on the chain.
struct CbcVector
{
    const char* name;
    int keySize;
    const char* keyHex;
    const char* cipherHex;
};

const CbcVector CbcVectors[] = {
    {"AES-128", 0, "2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"AES-256", 1, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

// 128 hex digits, thus 64 bytes or four blocks, shared by both key sizes.
const char* const CbcPlainHex = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

// Bytes 00 to 0f. Unlike ZeroIv, this value alters the first block, so an IV that was ignored or
// loaded in the wrong order would show.
std::array<std::uint8_t, 16> countingIv()
{
    std::array<std::uint8_t, 16> iv{};
    for (std::size_t i = 0; i < iv.size(); ++i)
        iv[i] = static_cast<std::uint8_t>(i);
    return iv;
}

} // namespace

TEST(AesTest, FipsVectorsBothWays)
{
    for (const FipsVector& vector : FipsVectors) {
        SCOPED_TRACE(vector.name);
        const Bytes key = sequence(vector.keyLength);
        const Bytes expected = fromHex(vector.cipherHex);

        kelm::AesContext enc = encryptor(key, vector.keySize);
        // The round count follows from the key length: 10 for 16-byte keys and 14 for 32-byte
        // keys.
        EXPECT_EQ(enc.rounds, vector.keySize == 0 ? 10 : 14);
        Bytes cipher(16);
        kelm::aesCbcEncrypt(enc, FipsPlain, cipher, 16);
        EXPECT_EQ(cipher, expected);
        // After encrypting, the chain is the last ciphertext block, ready to be mixed into the
        // next call's first block.
        EXPECT_TRUE(std::equal(enc.chain.begin(), enc.chain.end(), expected.begin()));

        kelm::AesContext dec = decryptor(key, vector.keySize);
        Bytes plain(16);
        kelm::aesCbcDecrypt(dec, expected, plain, 16);
        EXPECT_EQ(plain, FipsPlain);
    }
}

// Encrypts 48 bytes in one call and again as 16 + 32, each on its own context. The results agree
// only if the first short call leaves its ciphertext block in the chain for the second.
TEST(AesTest, ConsecutiveCallsContinueOneChain)
{
    for (const FipsVector& vector : FipsVectors) {
        SCOPED_TRACE(vector.name);
        const Bytes key = sequence(vector.keyLength, 0x40);
        const Bytes plain = sequence(48, 0x80);

        kelm::AesContext whole = encryptor(key, vector.keySize);
        Bytes once(48);
        kelm::aesCbcEncrypt(whole, plain, once, 48);

        kelm::AesContext pieces = encryptor(key, vector.keySize);
        Bytes twice(48);
        kelm::aesCbcEncrypt(pieces, std::span(plain).first(16), std::span(twice).first(16), 16);
        kelm::aesCbcEncrypt(pieces, std::span(plain).subspan(16), std::span(twice).subspan(16),
                            32);
        EXPECT_EQ(once, twice);
        // Chaining makes equal-looking blocks differ from the plain cipher's output.
        EXPECT_NE(Bytes(once.begin() + 16, once.begin() + 32),
                  Bytes(once.begin(), once.begin() + 16));

        // Decrypted in place, in pieces of 16 then 32, on one context.
        kelm::AesContext dec = decryptor(key, vector.keySize);
        Bytes buffer = once;
        // Input and output are the same memory here. Each ciphertext block is needed to decrypt
        // the one after it, so the routine has to keep a copy before plaintext overwrites it.
        kelm::aesCbcDecrypt(dec, std::span(buffer).first(16), std::span(buffer).first(16), 16);
        kelm::aesCbcDecrypt(dec, std::span(buffer).subspan(16), std::span(buffer).subspan(16), 32);
        EXPECT_EQ(buffer, plain);
    }
}

TEST(AesTest, KnownCbcChainsBothWaysInUnevenPieces)
{
    const Bytes plain = fromHex(CbcPlainHex);
    for (const CbcVector& vector : CbcVectors) {
        SCOPED_TRACE(vector.name);
        const Bytes key = fromHex(vector.keyHex);
        const Bytes cipher = fromHex(vector.cipherHex);

        kelm::AesContext enc;
        kelm::aesInit(enc, key, countingIv(), vector.keySize);
        Bytes encrypted(64);
        // Encryption is cut as 16 + 48 and decryption below as 48 + 16, so the chain is handed
        // over after one block in one direction and after three in the other.
        kelm::aesCbcEncrypt(enc, std::span(plain).first(16), std::span(encrypted).first(16), 16);
        kelm::aesCbcEncrypt(enc, std::span(plain).subspan(16), std::span(encrypted).subspan(16), 48);
        EXPECT_EQ(encrypted, cipher);

        kelm::AesContext dec;
        kelm::aesInit(dec, key, countingIv(), vector.keySize);
        kelm::aesPrepareDecryption(dec);
        Bytes buffer = cipher;
        kelm::aesCbcDecrypt(dec, std::span(buffer).first(48), std::span(buffer).first(48), 48);
        kelm::aesCbcDecrypt(dec, std::span(buffer).subspan(48), std::span(buffer).subspan(48), 16);
        EXPECT_EQ(buffer, plain);
        // Decryption also leaves the last ciphertext block in the chain, not the last plaintext
        // block. Since the buffer was overwritten in place, the comparison uses the untouched
        // cipher.
        EXPECT_EQ(Bytes(dec.chain.begin(), dec.chain.end()), Bytes(cipher.end() - 16, cipher.end()));
    }
}

// The context's chain is a plain field: a caller that sets it (a new IV for the next message
// under the same key) must get a chain that starts from that value.
TEST(AesTest, ChainSetByTheCallerRestartsTheChain)
{
    const Bytes plain = fromHex(CbcPlainHex);
    const CbcVector& vector = CbcVectors[0];
    const Bytes key = fromHex(vector.keyHex);
    const Bytes cipher = fromHex(vector.cipherHex);
    for (const bool decrypting : {false, true}) {
        SCOPED_TRACE(decrypting ? "decrypt" : "encrypt");
        kelm::AesContext context;
        kelm::aesInit(context, key, countingIv(), vector.keySize);
        if (decrypting)
            kelm::aesPrepareDecryption(context);
        const Bytes& in = decrypting ? cipher : plain;
        const Bytes& want = decrypting ? plain : cipher;

        Bytes out(32);
        // Captures the context by reference, so the chain persists between runs, while the input
        // is read from its start again each time.
        auto run = [&](std::size_t length) {
            if (decrypting)
                kelm::aesCbcDecrypt(context, std::span(in).first(length), out, length);
            else
                kelm::aesCbcEncrypt(context, std::span(in).first(length), out, length);
        };
        // In CBC a block depends only on itself and earlier blocks, so the first 32 bytes of the
        // 64-byte vector are the right answer for a 32-byte run.
        const std::string wantHex = hexOf(std::span(want).first(32));
        run(32);
        ASSERT_EQ(hexOf(out), wantHex);

        // Restart the chain from the IV: the first two blocks must come out again.
        context.chain = countingIv();
        // Without the reset above, this run would go on from the second ciphertext block and its
        // first block would come out different.
        run(32);
        EXPECT_EQ(hexOf(out), wantHex);
    }
}

// A selector other than 0 or 1 makes aesInit return without throwing and without touching the
// context, so an earlier key stays usable.
TEST(AesTest, UnknownKeySizeChangesNothing)
{
    const Bytes key = sequence(16);
    kelm::AesContext context = encryptor(key, 0);
    const std::array<std::uint8_t, 16> otherIv{1, 2, 3};
    // Key and IV both differ from those in use, so even a partial update would show in the round
    // count, the chain or the ciphertext below.
    kelm::aesInit(context, sequence(32, 0x55), otherIv, 2);
    EXPECT_EQ(context.rounds, 10);
    // Counted in 32-bit words: 16 key bytes are 4 words.
    EXPECT_EQ(context.keyWords, 4);
    EXPECT_EQ(context.chain, ZeroIv);
    Bytes cipher(16);
    kelm::aesCbcEncrypt(context, FipsPlain, cipher, 16);
    EXPECT_EQ(cipher, fromHex("69c4e0d86a7b0430d8cdb78070b4c55a"));

    kelm::AesContext fresh;
    kelm::aesInit(fresh, key, ZeroIv, 2);
    // Zero rounds marks a context that never received a key; encrypting with it throws instead of
    // giving output.
    EXPECT_EQ(fresh.rounds, 0);
    EXPECT_THROW(kelm::aesCbcEncrypt(fresh, FipsPlain, cipher, 16), kelm::InternalException);
}

TEST(AesTest, LengthZeroLeavesChain)
{
    kelm::AesContext context = encryptor(sequence(16), 0);
    Bytes cipher(16);
    // Moves the chain away from its starting value first; otherwise a zero-length call that reset
    // the chain would go unnoticed.
    kelm::aesCbcEncrypt(context, FipsPlain, cipher, 16);
    const auto chain = context.chain;
    kelm::aesCbcEncrypt(context, Bytes{}, cipher, 0);
    EXPECT_EQ(context.chain, chain);
}

// A length that is no multiple of 16 is rounded up, so length 5 processes one full block. The
// eleven input bytes past the length are read as they stand, not replaced by padding, which is why
// the ciphertext equals that of the full block.
TEST(AesTest, PartialBlockUsesWholeBlockWhenBuffersHoldIt)
{
    const Bytes key = sequence(16);
    kelm::AesContext context = encryptor(key, 0);
    Bytes cipher(16);
    kelm::aesCbcEncrypt(context, FipsPlain, cipher, 5);
    EXPECT_EQ(cipher, fromHex("69c4e0d86a7b0430d8cdb78070b4c55a"));
}

TEST(AesTest, ShortBuffersThrowAndWriteNothing)
{
    struct Case
    {
        const char* name;
        std::size_t inSize;
        std::size_t outSize;
        // Rounded up to whole blocks before the sizes are checked: 20 becomes 32, so both buffers
        // must hold 32 bytes.
        std::size_t length;
    };
    const Case cases[] = {
        {"input short of the rounded length", 16, 32, 20},
        {"output short of the rounded length", 32, 16, 20},
        {"input shorter than length", 8, 16, 16},
        {"output shorter than length", 16, 8, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool decrypting : {false, true}) {
            kelm::AesContext context = decrypting ? decryptor(sequence(16), 0)
                                                  : encryptor(sequence(16), 0);
            const Bytes in = sequence(c.inSize);
            // The guard bytes past the span must stay untouched.
            Bytes storage(c.outSize + 16, 0xA5);
            // Only the first outSize bytes are offered to the call. With outSize 8, storage has 24
            // bytes and the last 16 are the guard.
            const std::span<std::uint8_t> out(storage.data(), c.outSize);
            if (decrypting) {
                EXPECT_THROW(kelm::aesCbcDecrypt(context, in, out, c.length),
                             kelm::InternalException);
            } else {
                EXPECT_THROW(kelm::aesCbcEncrypt(context, in, out, c.length),
                             kelm::InternalException);
            }
            EXPECT_EQ(storage, Bytes(c.outSize + 16, 0xA5));
            // The size check comes before any block is processed, so the chain has not moved and
            // the context can still be used for a correct call.
            EXPECT_EQ(context.chain, ZeroIv);
        }
    }
}

TEST(AesTest, DirectionMismatchThrows)
{
    kelm::AesContext enc = encryptor(sequence(16), 0);
    Bytes out(16);
    EXPECT_THROW(kelm::aesCbcDecrypt(enc, FipsPlain, out, 16), kelm::InternalException);
    kelm::AesContext dec = decryptor(sequence(16), 0);
    EXPECT_THROW(kelm::aesCbcEncrypt(dec, FipsPlain, out, 16), kelm::InternalException);
    // A known selector with too few key bytes throws, unlike an unknown selector, which is quietly
    // ignored.
    EXPECT_THROW(kelm::aesInit(enc, sequence(8), ZeroIv, 0), kelm::InternalException);
}

namespace {

// The text must decode to at least 32 bytes, since copy_n takes that many without checking;
// further bytes would be dropped.
std::array<std::uint8_t, 32> gcmKey(const char* hexText)
{
    const Bytes bytes = fromHex(hexText);
    std::array<std::uint8_t, 32> key{};
    std::copy_n(bytes.begin(), key.size(), key.begin());
    return key;
}

// Needs at least 24 hex digits, for the same reason as gcmKey.
std::array<std::uint8_t, 12> gcmNonce(const char* hexText)
{
    const Bytes bytes = fromHex(hexText);
    std::array<std::uint8_t, 12> nonce{};
    std::copy_n(bytes.begin(), nonce.size(), nonce.begin());
    return nonce;
}

const char* const ZeroKeyHex = "0000000000000000000000000000000000000000000000000000000000000000";

} // namespace

TEST(AesGcmTest, PublishedVectorsSealAndOpen)
{
    struct Case
    {
        const char* name;
        const char* keyHex;
        const char* nonceHex;
        const char* plainHex;
        const char* cipherAndTagHex;
    };
    // The published AES-256 test vectors of GCM, cases 13, 14 and 15.
    const Case cases[] = {
        {"empty", ZeroKeyHex, "000000000000000000000000", "", "530f8afbc74536b9a963b4f1c4cb738b"},
        {"one block", ZeroKeyHex, "000000000000000000000000", "00000000000000000000000000000000",
         "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
        {"four blocks", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
         "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
         "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
         "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad"
         "b094dac5d93471bdec1a502270e3cc6c"},
    };
    for (const Case& c : cases) {
        const auto key = gcmKey(c.keyHex);
        const auto nonce = gcmNonce(c.nonceHex);
        const Bytes sealed = kelm::aesGcmSeal(key, nonce, fromHex(c.plainHex));
        // Sealed data is the 12-byte nonce, then ciphertext as long as the plaintext, then the
        // 16-byte tag. The empty message therefore still seals to 28 bytes.
        EXPECT_EQ(hexOf(sealed), std::string(c.nonceHex) + c.cipherAndTagHex) << c.name;
        // Starts non-empty so that opening must replace the old content; for the empty message the
        // vector has to end up with no bytes.
        Bytes plain{0x55};
        EXPECT_TRUE(kelm::aesGcmOpen(key, sealed, plain)) << c.name;
        EXPECT_EQ(hexOf(plain), c.plainHex) << c.name;
    }
}

TEST(AesGcmTest, RandomNoncesDifferAndOpen)
{
    const auto key = gcmKey("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const Bytes message = sequence(1000, 3);
    // Without a nonce argument the call picks its own and puts it in front of the result, so
    // opening needs nothing but the key and the sealed bytes.
    const Bytes first = kelm::aesGcmSeal(key, message);
    const Bytes second = kelm::aesGcmSeal(key, message);
    // 12 nonce bytes and 16 tag bytes are added, so 1000 message bytes become 1028. ASSERT stops
    // the test here, since the nonce comparison below reads the first 12 bytes.
    ASSERT_EQ(first.size(), message.size() + kelm::AesGcm::Overhead);
    EXPECT_NE(Bytes(first.begin(), first.begin() + 12), Bytes(second.begin(), second.begin() + 12));
    Bytes plain;
    ASSERT_TRUE(kelm::aesGcmOpen(key, second, plain));
    EXPECT_EQ(plain, message);
}

TEST(AesGcmTest, AnyChangedByteOrWrongKeyIsRefusedWithNothingOut)
{
    const auto key = gcmKey("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    auto otherKey = key;
    // One flipped bit in the last byte is the smallest possible difference between two keys.
    otherKey[31] ^= 1;
    // 40 message bytes seal to 68: nonce at 0 to 11, ciphertext at 12 to 51, tag at 52 to 67. The
    // positions changed below are the first and last byte of nonce and ciphertext, and the last of
    // the tag.
    const Bytes sealed = kelm::aesGcmSeal(key, sequence(40, 9));
    Bytes plain{1, 2, 3};
    EXPECT_FALSE(kelm::aesGcmOpen(otherKey, sealed, plain));
    EXPECT_TRUE(plain.empty());
    // Nonce, ciphertext and tag each carry the check.
    for (const std::size_t at : {std::size_t{0}, std::size_t{11}, std::size_t{12}, std::size_t{51},
                                 sealed.size() - 1}) {
        // A new copy for each position, so exactly one byte is wrong at a time.
        Bytes tampered = sealed;
        tampered[at] ^= 0x40;
        // Refilled before each call, because the previous refusal emptied it and the check below
        // would otherwise prove nothing.
        plain = {7};
        EXPECT_FALSE(kelm::aesGcmOpen(key, tampered, plain)) << "byte " << at;
        EXPECT_TRUE(plain.empty()) << "byte " << at;
    }
    for (const std::size_t length : {std::size_t{0}, std::size_t{27}, sealed.size() - 1}) {
        plain = {7};
        // Length 27 is one byte too short for even an empty message, which takes 12 + 16 = 28, and
        // the last length cuts off just the final tag byte. Both must be refused like the empty
        // input.
        EXPECT_FALSE(kelm::aesGcmOpen(key, std::span(sealed.data(), length), plain)) << "length " << length;
        EXPECT_TRUE(plain.empty());
    }
}
