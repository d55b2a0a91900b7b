#include "codec/kelm_digest.h"

#include "base/kelm_exception.h"
#include "text/kelm_hex.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using kelm::String;

namespace {

template <std::size_t N>
std::string hex(const std::array<std::uint8_t, N>& digest)
{
    return kelm::BytesToHexString(digest.data(), digest.size());
}

// Feeds the message in pieces of at most pieceSize bytes (0: one piece).
template <typename Digest>
std::string digestOf(const std::string& message, std::size_t pieceSize = 0)
{
    Digest state;
    if (pieceSize == 0)
        pieceSize = std::max<std::size_t>(message.size(), 1);
    for (std::size_t at = 0; at < message.size(); at += pieceSize)
        state.update(message.data() + at, std::min(pieceSize, message.size() - at));
    return hex(state.final());
}

// Bytes that differ at every position, so a piece fed twice or skipped changes the digest.
std::string countingBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

const std::string Message448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

} // namespace

TEST(Digest, PublishedVectors)
{
    struct Case
    {
        const char* name;
        std::string message;
        std::size_t pieceSize;
        const char* sha1;
        const char* sha256;
        const char* md5;
    } const cases[] = {
        {"empty", "", 0, "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "abc", 0, "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "900150983cd24fb0d6963f7d28e17f72"},
        {"448 bits", Message448, 0, "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1", "8215ef0796a20bcaaae116d3876c664a"},
        {"million a", std::string(1000000, 'a'), 999, "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0", "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(digestOf<kelm::Sha1>(c.message, c.pieceSize), c.sha1) << c.name;
        EXPECT_EQ(digestOf<kelm::Sha256>(c.message, c.pieceSize), c.sha256) << c.name;
        EXPECT_EQ(digestOf<kelm::Md5>(c.message, c.pieceSize), c.md5) << c.name;
    }
}

// Piece sizes around the 64-byte block edge, where a buffering fault would show.
template <typename Digest>
void expectPiecesEqualOnePiece()
{
    const std::string message = countingBytes(1000);
    const std::string whole = digestOf<Digest>(message);
    for (const std::size_t piece : {1, 3, 55, 56, 63, 64, 65, 127, 128, 999})
        EXPECT_EQ(digestOf<Digest>(message, piece), whole) << "pieces of " << piece;
}

TEST(Digest, PiecesEqualOnePiece)
{
    expectPiecesEqualOnePiece<kelm::Sha1>();
    expectPiecesEqualOnePiece<kelm::Sha256>();
    expectPiecesEqualOnePiece<kelm::Md5>();
    expectPiecesEqualOnePiece<kelm::GostHash>();
}

template <typename Digest>
void expectReusable(const char* abcDigest)
{
    Digest state;
    state.update("something else", 14);
    state.final();
    state.update("abc", 3);
    EXPECT_EQ(hex(state.final()), abcDigest) << "after final";

    state.update("half a message", 14);
    if constexpr (requires { state.initialise(); })
        state.initialise();
    else
        state.reset();
    state.update("abc", 3);
    EXPECT_EQ(hex(state.final()), abcDigest) << "after starting over";
}

TEST(Digest, StateIsReusable)
{
    expectReusable<kelm::Sha1>("a9993e364706816aba3e25717850c26c9cd0d89d");
    expectReusable<kelm::Sha256>("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    expectReusable<kelm::Md5>("900150983cd24fb0d6963f7d28e17f72");
    expectReusable<kelm::GostHash>("f3134348c44fb1b2a277729e2285ebb5cb5e0f29c975bc753b70497c06a4d51d");
}

// 1 GiB: the bit count passes 2^32, so its high half must reach the length block.
TEST(Digest, Sha256OfMoreThanHalfAGibibyte)
{
    const std::string pattern = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno";
    std::string chunk;
    for (int i = 0; i < 16384; ++i)
        chunk += pattern;
    kelm::Sha256 state;
    for (int i = 0; i < 1024; ++i)
        state.update(chunk.data(), chunk.size());
    EXPECT_EQ(hex(state.final()), "50e72a0e26442fe2552dc3938ac58658228c0cbfb1d2ca872ae435266fcd055e");
}

TEST(Digest, Md5Text)
{
    kelm::Md5 state;
    EXPECT_EQ(kelm::Md5::toText(state.final()), L"D41D8CD98F00B204E9800998ECF8427E");
    state.update("abc", 3);
    EXPECT_EQ(kelm::Md5::toText(state.final()), L"900150983CD24FB0D6963F7D28E17F72");
}

namespace {

std::string keyedDigest(const std::string& key, const std::string& message, std::size_t pieceSize = 0)
{
    kelm::KeyedSha256 state(key.data(), key.size());
    if (pieceSize == 0)
        pieceSize = std::max<std::size_t>(message.size(), 1);
    for (std::size_t at = 0; at < message.size(); at += pieceSize)
        state.update(message.data() + at, std::min(pieceSize, message.size() - at));
    return hex(state.final());
}

// The construction written out with plain SHA-256: both passes start from the 0x5C pad.
std::string keyedByFormula(const std::string& key, const std::string& message)
{
    std::string outerPad(64, '\x5C');
    for (std::size_t i = 0; i < key.size(); ++i)
        outerPad[i] = static_cast<char>(key[i] ^ 0x5C);
    kelm::Sha256 sha;
    sha.update(outerPad.data(), outerPad.size());
    sha.update(message.data(), message.size());
    const kelm::Sha256::Digest inner = sha.final();
    sha.update(outerPad.data(), outerPad.size());
    sha.update(inner.data(), inner.size());
    return hex(sha.final());
}

std::string bytesUpTo(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(i);
    return bytes;
}

} // namespace

// Stored ECU-definition files are authenticated with these digests: the fixed values pin the
// order of pads and passes (it is not HMAC, whose inner pass starts from 0x36).
TEST(KeyedSha256, KnownDigests)
{
    struct Case
    {
        const char* name;
        std::string key;
        std::string message;
        const char* want;
    } const cases[] = {
        {"empty key and message", "", "", "cf56a3b0ee4ba53f242a683c404fc4620a4482377f2d4ef91ad57f68a5d7a19d"},
        {"short key", "screenmill", "The quick brown fox jumps over the lazy dog",
         "243a86847a4edd5c8aed25614e0003c9dce6343bdee1912345a3a1b7b52f2fce"},
        {"64-byte key", bytesUpTo(64), "abc", "d37406e38b7072a3e25640dcdf70c6cc98a7bc13c1800001f48fa34bf26ee4e6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyedDigest(c.key, c.message), c.want) << c.name;
        EXPECT_EQ(keyedByFormula(c.key, c.message), c.want) << c.name;
    }
}

TEST(KeyedSha256, FollowsTheConstruction)
{
    const std::string message = countingBytes(300);
    for (const std::size_t keyLength : {0, 1, 32, 63, 64}) {
        const std::string key = bytesUpTo(keyLength);
        EXPECT_EQ(keyedDigest(key, message), keyedByFormula(key, message)) << keyLength;
        EXPECT_EQ(keyedDigest(key, message, 17), keyedByFormula(key, message)) << keyLength;
    }

    // Empty key and message: SHA-256 of the 0x5C block followed by the SHA-256 of that block.
    const std::string block(64, '\x5C');
    kelm::Sha256 sha;
    sha.update(block.data(), block.size());
    const kelm::Sha256::Digest ofBlock = sha.final();
    sha.update(block.data(), block.size());
    sha.update(ofBlock.data(), ofBlock.size());
    EXPECT_EQ(keyedDigest("", ""), hex(sha.final()));
}

TEST(KeyedSha256, FinalStartsANewMessageWithTheSameKey)
{
    const std::string key = "screenmill";
    kelm::KeyedSha256 state(key.data(), key.size());
    state.update("first", 5);
    state.final();
    state.update("abc", 3);
    EXPECT_EQ(hex(state.final()), keyedByFormula(key, "abc"));
}

TEST(KeyedSha256, OverLongKeyIsRefused)
{
    const std::string key = bytesUpTo(65);
    EXPECT_THROW(kelm::KeyedSha256(key.data(), key.size()), kelm::InternalException);
    EXPECT_THROW(kelm::KeyedSha256(key.data(), 256), kelm::InternalException);   // low byte 0
    EXPECT_NO_THROW(kelm::KeyedSha256(key.data(), 64));
}

TEST(GostHash, TestParameterVectors)
{
    struct Case
    {
        std::string message;
        const char* want;
    } const cases[] = {
        {"", "ce85b99cc46752fffee35cab9a7b0278abb4c2d2055cff685af4912c49490f8d"},
        {"a", "d42c539e367c66e9c88a801f6649349c21871b4344c6a573f849fdce62f314dd"},
        {"abc", "f3134348c44fb1b2a277729e2285ebb5cb5e0f29c975bc753b70497c06a4d51d"},
        {"message digest", "ad4434ecb18f2c99b60cbe59ec3d2469582b65273f48de72db2fde16a4889a4d"},
        {"The quick brown fox jumps over the lazy dog",
         "77b7fa410c9ac58a25f49bca7d0468c9296529315eaca76bd1a10f376d1f4294"},
        // Exactly one block, then a partial one: the edges of the buffering.
        {"This is message, length=32 bytes", "b1c466d37519b82e8319819ff32595e047a28cb6f83eff1c6916a815a637fffa"},
        {"Suppose the original message has length = 50 bytes",
         "471aba57a60a770d3a76130635c1fbea4ef14de51f78b4ae57dd893b62f55208"},
        {std::string(128, 'U'), "53a3a3ed25180cef0c1d85a074273e551c25660a87062a52d926a9e8fe5733a4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(digestOf<kelm::GostHash>(c.message), c.want) << c.message;
        EXPECT_EQ(digestOf<kelm::GostHash>(c.message, 31), c.want) << c.message << " in pieces";
    }
}

TEST(GostHash, AgreesWithLibgcryptOnMessagesOfEveryShape)
{
    // libgcrypt's GOSTR3411_94 as the oracle: every length over several blocks, runs of 0xFF
    // that carry through the whole checksum, pieces of every size, and long messages.
    ASSERT_NE(gcry_check_version(nullptr), nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    std::mt19937 random(11);
    const auto oracle = [](const std::string& message) {
        std::array<std::uint8_t, kelm::GostHash::DigestSize> digest{};
        gcry_md_hash_buffer(GCRY_MD_GOSTR3411_94, digest.data(), message.data(), message.size());
        return hex(digest);
    };
    for (std::size_t round = 0; round < 400; ++round) {
        const std::size_t length = round < 300 ? round : random() % 5000;
        std::string message(length, '\0');
        for (char& byte : message)
            byte = static_cast<char>(round % 3 == 0 ? 0xFF : random() & 0xFF);
        const std::string want = oracle(message);
        EXPECT_EQ(digestOf<kelm::GostHash>(message), want) << length;
        EXPECT_EQ(digestOf<kelm::GostHash>(message, 1 + random() % 70), want) << length << " in pieces";
    }
}

TEST(GostHash, TextIsLittleEndianWordsWithoutLeadingZeros)
{
    kelm::GostHash state;
    EXPECT_EQ(kelm::GostHash::toText(state.final()),
              L"9CB985CE FF5267C4 AB5CE3FE 78027B9A D2C2B4AB 68FF5C05 2C91F45A 8D0F4949");

    kelm::GostHash::Digest digest{};
    digest[0] = 0xCD;
    digest[1] = 0xAB;
    digest[31] = 0x01;
    EXPECT_EQ(kelm::GostHash::toText(digest), L"ABCD 0 0 0 0 0 0 1000000");
}

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string pbkdf2Hex(const std::string& password, const std::string& salt, std::uint32_t iterations,
                      std::size_t length)
{
    std::vector<std::uint8_t> key(length);
    kelm::pbkdf2HmacSha256(bytesOf(password), bytesOf(salt), iterations, key);
    return kelm::BytesToHexString(key.data(), key.size());
}

} // namespace

TEST(Pbkdf2HmacSha256, PublishedVectors)
{
    struct Case
    {
        const char* password;
        const char* salt;
        std::uint32_t iterations;
        std::size_t length;
        const char* keyHex;
    };
    // RFC 7914's vector, then derivations that need more than one block or many rounds.
    const Case cases[] = {
        {"password", "salt", 1, 32, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 4096, 32, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"", "salt", 3, 20, "5ddf839afa2d5fb4be56e1a0f48917617559bef6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pbkdf2Hex(c.password, c.salt, c.iterations, c.length), c.keyHex)
            << c.password << " x" << c.iterations;
}

TEST(Pbkdf2HmacSha256, EveryInputChangesTheKey)
{
    const std::string base = pbkdf2Hex("secret", "salt-salt-salt-1", 10, 32);
    EXPECT_NE(pbkdf2Hex("secreT", "salt-salt-salt-1", 10, 32), base);
    EXPECT_NE(pbkdf2Hex("secret", "salt-salt-salt-2", 10, 32), base);
    EXPECT_NE(pbkdf2Hex("secret", "salt-salt-salt-1", 11, 32), base);
}

TEST(Pbkdf2HmacSha256, RefusesCountsAndLengthsOutOfRange)
{
    std::vector<std::uint8_t> key(32, 0xAA);
    const std::vector<std::uint8_t> password = bytesOf("pw");
    const std::vector<std::uint8_t> salt = bytesOf("salt");
    EXPECT_THROW(kelm::pbkdf2HmacSha256(password, salt, 0, key), kelm::InternalException);
    EXPECT_THROW(kelm::pbkdf2HmacSha256(password, salt, 0x80000000u, key), kelm::InternalException);
    EXPECT_EQ(key, std::vector<std::uint8_t>(32, 0xAA));
    std::vector<std::uint8_t> none;
    EXPECT_THROW(kelm::pbkdf2HmacSha256(password, salt, 1, none), kelm::InternalException);
}

TEST(WipeBytes, ZeroesEveryByteAndTakesNothing)
{
    std::string secret = "correct horse battery staple";
    kelm::wipeBytes(secret.data(), secret.size());
    EXPECT_EQ(secret, std::string(secret.size(), '\0'));
    kelm::wipeBytes(nullptr, 0);
}
