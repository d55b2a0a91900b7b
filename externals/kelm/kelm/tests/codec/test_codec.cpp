#include "codec/kelm_blowfish.h"
#include "codec/kelm_compression.h"
#include "codec/kelm_crc.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using testsupport::fromHex;

namespace {

Bytes inflateAll(const Bytes& compressed)
{
    z_stream stream{};
    EXPECT_EQ(inflateInit(&stream), Z_OK);
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    Bytes out;
    std::array<std::uint8_t, 65536> chunk;
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
    }
    EXPECT_EQ(status, Z_STREAM_END);
    EXPECT_EQ(stream.avail_in, 0u) << "nothing after the stream's end";
    inflateEnd(&stream);
    return out;
}

const std::string Check = "123456789";

} // namespace

TEST(Crc16, PublishedCheckValues)
{
    EXPECT_EQ(kelm::crc16(Check.data(), Check.size()), 0x29B1);               // CCITT-FALSE
    EXPECT_EQ(kelm::crc16Update(Check.data(), Check.size(), 0), 0x31C3);      // XMODEM
    EXPECT_EQ(kelm::crc16(nullptr, 0), 0xFFFF);
    EXPECT_EQ(kelm::crc16Update(nullptr, 0, 0x1234), 0x1234);
    EXPECT_EQ(kelm::crc16Update("\x80", 1, 0), 0x9188);   // the top table half
}

TEST(Crc16, PartsChainToTheWhole)
{
    for (std::size_t split = 0; split <= Check.size(); ++split) {
        const std::uint16_t first = kelm::crc16(Check.data(), split);
        EXPECT_EQ(kelm::crc16Update(Check.data() + split, Check.size() - split, first), 0x29B1) << split;
    }
}

// Bit by bit, the definition itself: the table form must agree for every length, alignment
// and starting register.
TEST(Crc16, AgreesWithTheBitwiseRegisterOnRandomData)
{
    const auto bitwise = [](const std::uint8_t* in, std::size_t length, std::uint16_t crc) {
        for (std::size_t i = 0; i < length; ++i) {
            crc = static_cast<std::uint16_t>(crc ^ (in[i] << 8));
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
        return crc;
    };
    std::mt19937 random(20261219);
    Bytes data(4099);
    for (auto& byte : data)
        byte = static_cast<std::uint8_t>(random());
    const std::size_t lengths[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 63, 64, 65, 1000, 4096};
    const std::uint16_t starts[] = {0x0000, 0xFFFF, 0x1D0F, 0x8000, 0x00FF};
    for (const std::size_t offset : {0, 1, 3}) {
        for (const std::size_t length : lengths) {
            for (const std::uint16_t start : starts) {
                EXPECT_EQ(kelm::crc16Update(data.data() + offset, length, start),
                          bitwise(data.data() + offset, length, start))
                    << "offset " << offset << " length " << length << " start " << start;
            }
        }
    }
}

TEST(Blowfish, PublishedVectors)
{
    struct Case { const char* key; const char* plain; const char* cipher; } cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    };
    for (const Case& c : cases) {
        kelm::Blowfish cipher;
        cipher.scheduleKey(fromHex(c.key));
        Bytes block = fromHex(c.plain);
        cipher.encryptBuffer(block.data(), block.size());
        EXPECT_EQ(block, fromHex(c.cipher)) << c.key;
        cipher.decryptBuffer(block.data(), block.size());
        EXPECT_EQ(block, fromHex(c.plain)) << c.key;
    }
}

TEST(Blowfish, StoredKeyLengthCyclesLikeTheShortKey)
{
    // A key whose bytes repeat every two cycles to the same 72 bytes at length 38 as at
    // length 8, so the 38-byte key gives the published result of the 8-byte one.
    std::array<std::uint8_t, kelm::Blowfish::KeyLength> key;
    key.fill(0x11);
    const std::array<std::uint8_t, kelm::Blowfish::InitialValueLength> zero{};
    kelm::Blowfish cipher;
    cipher.setKey(key, zero);

    Bytes buffer = fromHex("1111111111111111" "2222222222222222" "1111111111111111");
    cipher.encryptBuffer(buffer.data(), buffer.size());
    const Bytes first(buffer.begin(), buffer.begin() + 8);
    EXPECT_EQ(first, fromHex("2466DD878B963C9D"));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), buffer.begin() + 16)) << "code book: equal blocks, equal output";
    EXPECT_FALSE(std::equal(first.begin(), first.end(), buffer.begin() + 8));
    cipher.decryptBuffer(buffer.data(), buffer.size());
    EXPECT_EQ(buffer, fromHex("1111111111111111" "2222222222222222" "1111111111111111"));
}

TEST(Blowfish, BadLengthsChangeNothing)
{
    kelm::Blowfish cipher;
    cipher.scheduleKey(fromHex("0123456789ABCDEF"));
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{12}, std::size_t{15}}) {
        Bytes buffer(16, 0x5A);
        const Bytes before = buffer;
        try {
            cipher.encryptBuffer(buffer.data(), length);
            ADD_FAILURE() << "no exception for " << length;
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), "Incorrect buffer length");
        }
        EXPECT_THROW(cipher.decryptBuffer(buffer.data(), length), std::length_error) << length;
        EXPECT_EQ(buffer, before) << length;
    }

    Bytes block(8, 0);
    kelm::Blowfish keyless;
    EXPECT_THROW(keyless.encryptBuffer(block.data(), block.size()), std::logic_error);
    EXPECT_THROW(cipher.scheduleKey({}), std::length_error);
    EXPECT_THROW(cipher.scheduleKey(Bytes(73, 1)), std::length_error);
}

TEST(DeflateToBuffer, EmptyInput)
{
    Bytes out = {1, 2, 3};
    ASSERT_TRUE(kelm::deflateToBuffer(nullptr, 0, out));
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], 0x78) << "zlib header, not raw deflate";
    EXPECT_EQ(out[1], 0xDA) << "level 9";
    EXPECT_TRUE(inflateAll(out).empty());
}

TEST(DeflateToBuffer, OutputLargerThanOneChunkRoundTrips)
{
    // Random bytes barely compress, so the stream spans several 131072-byte chunks.
    Bytes input(400000);
    std::mt19937 random(42);
    for (auto& byte : input)
        byte = static_cast<std::uint8_t>(random());
    Bytes out;
    ASSERT_TRUE(kelm::deflateToBuffer(input.data(), input.size(), out));
    EXPECT_GT(out.size(), 2u * 131072u);
    EXPECT_EQ(inflateAll(out), input);

    // An input that compresses well ends in one partial chunk.
    const Bytes text(1000000, 'a');
    ASSERT_TRUE(kelm::deflateToBuffer(text.data(), text.size(), out));
    EXPECT_LT(out.size(), 131072u);
    EXPECT_EQ(inflateAll(out), text);
}

TEST(ZipWriter, Close)
{
    kelm::ZipWriter closed;
    EXPECT_TRUE(closed.close());
    EXPECT_TRUE(closed.close());

    const testsupport::TempDir dir;
    const std::filesystem::path path = dir / "archive.zip";
    kelm::ZipWriter writer;
    ASSERT_TRUE(writer.open(kelm::pathFromFs(path)));
    EXPECT_TRUE(writer.isOpen());
    EXPECT_TRUE(writer.close());
    EXPECT_FALSE(writer.isOpen());
    EXPECT_TRUE(writer.close());
    // An archive without entries is its end record alone.
    EXPECT_EQ(testsupport::readFile(path).substr(0, 4), std::string("PK\x05\x06", 4));

    EXPECT_FALSE(writer.open(kelm::pathFromFs(dir / "missing" / "archive.zip")));
    EXPECT_TRUE(writer.close());
}
