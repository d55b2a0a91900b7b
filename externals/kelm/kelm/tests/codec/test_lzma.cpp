/*
 * Checks xz packing and unpacking between memory streams through LzmaOptions and lzmaDecompress.
 * Inputs come from compressible, randomBytes or short texts; joined, padded and damaged ones are
 * made by editing packed bytes. Failures have to arrive as LzmaException carrying a liblzma return
 * code, and output written before a failure stays in the destination stream.
 */
#include "codec/kelm_lzma.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// Repeats a 31-character line and adds 0, 1 or 2 by 4096-byte block, so neighbouring blocks
// differ. Byte 4096 falls on index 4 of the line, 'a', and is stored as 'b'. A block that is
// skipped or written twice then shows up in the comparison.
Bytes compressible(std::size_t size)
{
    const std::string line = "Signal EngineSpeed = 1234 rpm; ";
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(line[i % line.size()] + (i / 4096) % 3);
    return bytes;
}

Bytes randomBytes(std::size_t size)
{
    // std::mt19937 with a fixed seed gives the same sequence everywhere, so a failure can be
    // repeated. Such bytes hardly shrink, which keeps the packed form about as long as the input.
    std::mt19937 generator(1234);
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

Bytes compress(const Bytes& plain, int preset = 3)
{
    kelm::TConstMemRefStream in(plain.data(), static_cast<std::int64_t>(plain.size()));
    kelm::TDynamicMemStream out;
    kelm::LzmaOptions{preset}.compress(in, out);
    return out.buffer();
}

Bytes decompress(const Bytes& packed)
{
    kelm::TConstMemRefStream in(packed.data(), static_cast<std::int64_t>(packed.size()));
    kelm::TDynamicMemStream out;
    kelm::lzmaDecompress(in, out);
    return out.buffer();
}

// The size test has to come first, because std::equal reads as many bytes from whole as part has.
// An empty part counts as a prefix.
bool isPrefix(const Bytes& part, const Bytes& whole)
{
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

} // namespace

TEST(LzmaTest, RoundTrips)
{
    struct Case
    {
        const char* name;
        Bytes plain;
    };
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {0x42}},
        {"exactly one buffer", compressible(4096)},
        {"one buffer and a byte", randomBytes(4097)},
        {"1 MiB compressible", compressible(1 << 20)},
        {"random", randomBytes(300000)},
    };
    for (const Case& c : cases) {
        for (const int preset : {0, 3}) {
            SCOPED_TRACE(std::string(c.name) + " preset " + std::to_string(preset));
            const Bytes packed = compress(c.plain, preset);
            // Even empty input packs to a stream with a header. The assertion stops the test
            // before six bytes are copied out of a shorter vector.
            ASSERT_GE(packed.size(), 6u);
            // The fixed signature that opens an xz stream.
            EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 6),
                      (Bytes{0xFD, '7', 'z', 'X', 'Z', 0x00}));
            EXPECT_EQ(decompress(packed), c.plain);
        }
    }
    // 64 KiB is a sixteenth of the input, so data that was merely stored would fail here.
    EXPECT_LT(compress(compressible(1 << 20)).size(), 64u * 1024u);
}

TEST(LzmaTest, ReadsFromPositionAndAppendsAtPosition)
{
    const Bytes plain = compressible(10000);
    Bytes source = {9, 9, 9};
    source.insert(source.end(), plain.begin(), plain.end());
    kelm::TConstMemRefStream in(source.data(), static_cast<std::int64_t>(source.size()));
    // Compression has to start at the stream's current position. If it rewound, the three 9s would
    // turn up in front of the decoded text.
    ASSERT_TRUE(in.seek(3, kelm::TStream::FromBeginning));
    kelm::TDynamicMemStream packed;
    // Takes offsets 0 and 1, so the xz data begins at offset 2.
    packed.writeValue<std::uint16_t>(0xBEEF);
    kelm::LzmaOptions{3}.compress(in, packed);
    EXPECT_EQ(in.position(), in.size());

    // Compressing left the position at the end of packed, so it must go back to the first xz byte,
    // past the two-byte prefix.
    ASSERT_TRUE(packed.seek(2, kelm::TStream::FromBeginning));
    kelm::TDynamicMemStream out;
    out.writeValue<std::uint8_t>(7);
    kelm::lzmaDecompress(packed, out);
    Bytes expected = {7};
    expected.insert(expected.end(), plain.begin(), plain.end());
    EXPECT_EQ(out.buffer(), expected);
}

TEST(LzmaTest, ConcatenatedStreamsDecodeJoined)
{
    const Bytes first = compressible(5000);
    const Bytes second = randomBytes(9000);
    Bytes packed = compress(first);
    // Packed with another preset, so the decoder has to take up the second stream's own settings
    // instead of carrying over the first's.
    const Bytes packedSecond = compress(second, 0);
    packed.insert(packed.end(), packedSecond.begin(), packedSecond.end());

    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(decompress(packed), expected);
}

// Only whole xz streams, optionally followed by stream padding (a multiple of four zero
// bytes), are accepted: anything else after or instead of them must not pass as success.
TEST(LzmaTest, OnlyStreamPaddingMayFollowAStream)
{
    const std::string text(6000, 'q');
    const Bytes plain(text.begin(), text.end());
    const Bytes packed = compress(plain);
    struct Case
    {
        const char* name;
        Bytes input;
        bool accepted;
    };
    auto followedBy = [&](const Bytes& tail) {
        Bytes joined = packed;
        joined.insert(joined.end(), tail.begin(), tail.end());
        return joined;
    };
    // Eight zeros are two groups of four and pass; three are not a full group. The garbage ends in
    // four zeros, so a valid-looking tail does not excuse what precedes it. Twenty bytes hold the
    // 12-byte stream header and only the start of a block. Empty input is refused, although empty
    // plain data packs to a valid stream.
    const Case cases[] = {
        {"nothing", packed, true},
        {"stream padding", followedBy(Bytes(8, 0)), true},
        {"padding not a multiple of four", followedBy(Bytes(3, 0)), false},
        {"garbage", followedBy({'j', 'u', 'n', 'k', 0, 0, 0, 0}), false},
        {"a truncated second stream", followedBy(Bytes(packed.begin(), packed.begin() + 20)), false},
        {"no input at all", Bytes{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelm::TConstMemRefStream in(c.input.data(), static_cast<std::int64_t>(c.input.size()));
        kelm::TDynamicMemStream out;
        if (c.accepted) {
            EXPECT_NO_THROW(kelm::lzmaDecompress(in, out));
            EXPECT_EQ(out.buffer(), plain);
        } else {
            EXPECT_THROW(kelm::lzmaDecompress(in, out), kelm::LzmaException);
        }
    }
}

TEST(LzmaTest, NonXzInputIsNotRecognized)
{
    const std::string text = "This is plain text, not an xz stream.";
    const Bytes bytes(text.begin(), text.end());
    try {
        decompress(bytes);
        FAIL() << "no exception";
    } catch (const kelm::LzmaException& error) {
        // The text starts with 'T' where the signature needs 0xFD, so this is a format error and
        // not the data error that a damaged xz stream gives.
        EXPECT_EQ(error.code(), LZMA_FORMAT_ERROR);
        EXPECT_EQ(error.message().ToStdWstring(), L"LZMA Error: File format not recognized");
    }
}

TEST(LzmaTest, DamagedInputThrowsAndKeepsWrittenOutput)
{
    const Bytes plain = compressible(1 << 20);
    const Bytes packed = compress(plain);

    const Bytes truncated(packed.begin(),
                          packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
    Bytes corrupt = packed;
    // XOR with a nonzero mask changes the byte whatever its value was.
    corrupt[packed.size() / 2] ^= 0x5A;

    struct Case
    {
        const char* name;
        Bytes input;
        // A damaged block decodes to wrong bytes until its check fails at the block's end.
        bool outputIsPrefix;
    };
    // Twelve bytes are just the xz stream header, so nothing is decoded and the empty output
    // passes as a prefix.
    const Case cases[] = {
        {"truncated", truncated, true},
        {"corrupt", corrupt, false},
        {"header only", Bytes(packed.begin(), packed.begin() + 12), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelm::TConstMemRefStream in(c.input.data(), static_cast<std::int64_t>(c.input.size()));
        kelm::TDynamicMemStream out;
        EXPECT_THROW(kelm::lzmaDecompress(in, out), kelm::LzmaException);
        if (c.outputIsPrefix) {
            EXPECT_TRUE(isPrefix(out.buffer(), plain));
        }
    }
    // Half of a 1 MiB stream holds whole buffers that were written before the failure.
    kelm::TConstMemRefStream in(truncated.data(), static_cast<std::int64_t>(truncated.size()));
    kelm::TDynamicMemStream out;
    EXPECT_THROW(kelm::lzmaDecompress(in, out), kelm::Exception);
    // The prefix check in the loop would accept an empty output, so this second run demands that
    // something was written.
    EXPECT_GT(out.size(), 0);
}

TEST(LzmaTest, CodeTexts)
{
    struct Case
    {
        int code;
        const wchar_t* text;
    };
    // Codes 0 to 11 follow liblzma's lzma_ret numbering: 7 is LZMA_FORMAT_ERROR and 9 is
    // LZMA_DATA_ERROR. A number outside that range gets the fallback text, while code() still
    // returns it unchanged.
    const Case cases[] = {
        {0, L"Operation completed successfully"},
        {1, L"End of stream was reached"},
        {2, L"Input stream has no integrity check"},
        {3, L"Cannot calculate the integrity check"},
        {4, L"Integrity check type is now available"},
        {5, L"Cannot allocate memory"},
        {6, L"Memory usage limit was reached"},
        {7, L"File format not recognized"},
        {8, L"Invalid or unsupported options"},
        {9, L"Data is corrupt"},
        {10, L"No progress is possible (buffer error)"},
        {11, L"Programming error"},
        {12, L"Unknown Error"},
        {-1, L"Unknown Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const kelm::LzmaException error(c.code);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message().ToStdWstring(), std::wstring(L"LZMA Error: ") + c.text);
    }
}

TEST(LzmaTest, InvalidPresetFailsToStart)
{
    const Bytes plain = compressible(100);
    kelm::TConstMemRefStream in(plain.data(), static_cast<std::int64_t>(plain.size()));
    kelm::TDynamicMemStream out;
    try {
        // liblzma's preset levels run from 0 to 9, so 42 is refused when the encoder is set up.
        kelm::LzmaOptions{42}.compress(in, out);
        FAIL() << "no exception";
    } catch (const kelm::LzmaException& error) {
        EXPECT_EQ(error.code(), LZMA_OPTIONS_ERROR);
    }
    // The refusal has to come before the first write, so the caller's stream stays untouched.
    EXPECT_EQ(out.size(), 0);
}
