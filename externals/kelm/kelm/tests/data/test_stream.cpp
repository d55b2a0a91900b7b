/*
 * Runs the stream classes through the shared TStream interface: memory streams over a caller's
 * buffer, two growable ones that own their bytes, and file streams. Each test puts a stream at a
 * known position, makes one call, then checks bytes, size and position, because a refused call
 * must leave all three as they were. Error text and code are both compared, since the same kind of
 * failure carries a different code for memory (38) and for files (30). The file tests work inside
 * a temporary directory and use nested blocks to decide when a stream is destroyed.
 */
#include "base/kelm_exception.h"
#include "system/kelm_path.h"
#include "data/kelm_stream.h"
#include "system/kelm_filestream.h"
#include "data/kelm_streamerror.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using kelm::EReadError;
using kelm::EStreamError;
using kelm::EWriteError;
using kelm::String;
using kelm::TStream;
using kelm::pathFromFs;

namespace {

// The message and code of the stream error an action raises; fails the test when none comes.
template <typename Error>
std::pair<String, std::int32_t> streamErrorOf(const std::function<void()>& action)
{
    // Only Error is caught here, so an exception of another type passes through to gtest and fails
    // the test there.
    try {
        action();
    } catch (const Error& error) {
        return {error.message(), error.code()};
    }
    // Reached only when the action returned normally. The failure is not fatal, so the caller goes
    // on with an empty text and code 0, which match none of the expected values.
    ADD_FAILURE() << "no stream error";
    return {};
}

} // namespace

TEST(StreamMemory, SeekStaysWithinZeroAndSize)
{
    // The four streams hold the same five bytes, so one table of seeks serves them all. The first
    // two refer to the arrays declared here, which therefore have to outlive the vector's last
    // use.
    const char bytes[5] = {1, 2, 3, 4, 5};
    std::vector<std::unique_ptr<TStream>> streams;
    streams.push_back(std::make_unique<kelm::TConstMemRefStream>(bytes, 5));
    char writable[5] = {1, 2, 3, 4, 5};
    streams.push_back(std::make_unique<kelm::TMemRefStream>(writable, 5));
    auto dynamic = std::make_unique<kelm::TDynamicMemStream>();
    // Writing leaves the position at 5, which does no harm because the loop below seeks before
    // each case.
    dynamic->write(bytes, 5);
    streams.push_back(std::move(dynamic));
    auto text = std::make_unique<kelm::TStdStringStream>();
    text->write(bytes, 5);
    streams.push_back(std::move(text));

    struct Case {
        std::int64_t offset;
        int origin;
        bool moved;
        std::int64_t position;   // from position 2
    };
    // Origin 0 counts from the start, 1 from the current position, 2 from the end. From position
    // 2, {3, 1} gives 2 + 3 = 5, which equals the size and is allowed, while {-3, 1} gives -1 and
    // is refused without clamping. The unknown origin 3 reports success yet leaves the position at
    // 2.
    const Case cases[] = {
        {5, 0, true, 5},  {-1, 0, false, 2}, {6, 0, false, 2}, {3, 1, true, 5}, {-3, 1, false, 2},
        {0, 2, true, 5},  {-5, 2, true, 0},  {1, 2, false, 2}, {1, 3, true, 2},
    };
    for (auto& stream : streams) {
        for (const Case& c : cases) {
            // Going back to 2 keeps the cases independent, as the expected positions in the table
            // are worked out from there.
            ASSERT_TRUE(stream->seek(2, 0));
            EXPECT_EQ(stream->seek(c.offset, c.origin), c.moved) << c.offset << " from " << c.origin;
            EXPECT_EQ(stream->position(), c.position) << c.offset << " from " << c.origin;
        }
        // At the end a read of nothing succeeds, one byte more is past the end.
        ASSERT_TRUE(stream->seek(0, 2));
        char out[2] = {};
        stream->read(out, 0);
        const auto [message, code] = streamErrorOf<EReadError>([&] { stream->read(out, 1); });
        EXPECT_EQ(message, L"Failed to read from stream");
        EXPECT_EQ(code, 38);
        EXPECT_EQ(stream->position(), 5);
    }
}

TEST(StreamMemory, ReadPastEndKeepsPosition)
{
    const std::string bytes = "abcdef";
    kelm::TConstMemRefStream stream(bytes.data(), 6);
    char out[8] = {};
    stream.read(out, 2);
    // Two bytes are consumed and five more would end at 7, past the size of 6. The read is refused
    // as a whole, and the next read of four gets "cdef", which proves that the position did not
    // creep forward.
    EXPECT_EQ(streamErrorOf<EReadError>([&] { stream.read(out, 5); }).second, 38);
    EXPECT_EQ(stream.position(), 2);
    stream.read(out, 4);
    EXPECT_EQ(std::string(out, 4), "cdef");
}

TEST(StreamMemory, FixedWritesStayInsideTheCallersMemory)
{
    const char source[4] = {'w', 'x', 'y', 'z'};
    kelm::TConstMemRefStream readOnly(source, 4);
    const auto [readOnlyText, readOnlyCode] = streamErrorOf<EWriteError>([&] { readOnly.write("a", 1); });
    EXPECT_EQ(readOnlyText, L"Failed to write to read-only stream");
    EXPECT_EQ(readOnlyCode, 19);
    // Even a write of no bytes is refused, so the read-only check does not depend on the count.
    EXPECT_EQ(streamErrorOf<EWriteError>([&] { readOnly.write("a", 0); }).second, 19);

    // The stream is told of five bytes only. The '#' behind them is a guard that would change if a
    // write ran over the end.
    char memory[6] = {'.', '.', '.', '.', '.', '#'};
    kelm::TMemRefStream stream(memory, 5);
    stream.write("abc", 3);
    // 3 + 3 = 6 exceeds 5, so nothing is written, not even the two bytes that would fit: memory
    // still reads "abc..#". The two-byte write further down ends exactly at 5 and succeeds.
    const auto [text, code] = streamErrorOf<EWriteError>([&] { stream.write("def", 3); });
    EXPECT_EQ(text, L"Failed to write to stream");
    EXPECT_EQ(code, 38);
    EXPECT_EQ(std::string(memory, 6), "abc..#");
    EXPECT_EQ(stream.position(), 3);
    stream.write("de", 2);
    EXPECT_EQ(std::string(memory, 6), "abcde#");
}

TEST(StreamMemory, ClonesShareMemoryWithOwnPosition)
{
    char memory[4] = {'a', 'b', 'c', 'd'};
    kelm::TMemRefStream stream(memory, 4);
    stream.seek(1, 0);
    // The clone takes over position 1 but refers to the same memory, so its write shows up in
    // memory[1] while the original's position stays put.
    const std::unique_ptr<TStream> copy = stream.clone();
    EXPECT_EQ(copy->position(), 1);
    copy->write("X", 1);
    EXPECT_EQ(memory[1], 'X');
    EXPECT_EQ(stream.position(), 1);
}

TEST(StreamGrowable, SizeLimitIsExact)
{
    using Factory = std::function<std::unique_ptr<TStream>()>;
    const Factory factories[] = {
        [] { return std::unique_ptr<TStream>(std::make_unique<kelm::TDynamicMemStream>()); },
        [] { return std::unique_ptr<TStream>(std::make_unique<kelm::TStdStringStream>()); },
    };
    // Far shorter than the SIZE_MAX count passed below, so that write has to be refused before any
    // source byte is read. Added to position 16,777,205 in 64 bits, SIZE_MAX would wrap to
    // 16,777,204, which looks as if it were under the limit.
    const std::vector<char> block(1 << 20, 'q');
    for (const Factory& make : factories) {
        const std::unique_ptr<TStream> stream = make();
        // The limit is 0xFFFFFF = 16,777,215 bytes, and this leaves room for exactly ten more.
        // Eleven is the smallest write that must fail, ten the largest that may pass.
        stream->writeZeros(0xFFFFFF - 10);
        // Ends at 16,777,216: refused, nothing changes.
        try {
            stream->write(block.data(), 11);
            ADD_FAILURE() << "no exception";
        } catch (const std::domain_error& error) {
            EXPECT_STREQ(error.what(), "Resize of buffer exceeds size limit");
        }
        EXPECT_EQ(stream->size(), 0xFFFFFF - 10);
        EXPECT_EQ(stream->position(), 0xFFFFFF - 10);
        // A huge count must not wrap past the check.
        EXPECT_THROW(stream->write(block.data(), SIZE_MAX), std::domain_error);
        stream->write(block.data(), 10);
        EXPECT_EQ(stream->size(), 16777215);
        EXPECT_EQ(stream->position(), 16777215);
        // Overwriting inside the limit still works at the limit.
        ASSERT_TRUE(stream->seek(-4, 2));
        // Starts at 16,777,211 and ends exactly on the limit, so the check has to look at the
        // resulting end and not at size plus count.
        stream->write("abcd", 4);
        EXPECT_EQ(stream->size(), 16777215);
    }
}

TEST(StreamGrowable, WriteAcrossTheEndExtends)
{
    kelm::TDynamicMemStream dynamic;
    dynamic.write("01234", 5);
    ASSERT_TRUE(dynamic.seek(2, 0));
    // Starts at 2 in five bytes: three are overwritten, seven appended, and the size becomes 2 +
    // 10 = 12.
    dynamic.write("ABCDEFGHIJ", 10);
    EXPECT_EQ(dynamic.size(), 12);
    EXPECT_EQ(dynamic.position(), 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dynamic.data()), 12), "01ABCDEFGHIJ");

    kelm::TStdStringStream text;
    text.write("01234", 5);
    ASSERT_TRUE(text.seek(1, 0));
    // Ends at 3, inside the five bytes, so the size must not shrink to the end of the write.
    text.write("xy", 2);
    EXPECT_EQ(text.size(), 5);
    EXPECT_EQ(text.position(), 3);
    ASSERT_TRUE(text.seek(0, 0));
    std::string read;
    text.readString(read, 5);
    EXPECT_EQ(read, "0xy34");
    // Hands over the whole content whatever the position, here 5 after the read, and leaves the
    // stream empty.
    EXPECT_EQ(text.takeString(), "0xy34");
    EXPECT_EQ(text.size(), 0);
}

TEST(StreamGrowable, ClonesAreIndependentCopies)
{
    kelm::TDynamicMemStream stream;
    stream.write("abc", 3);
    stream.seek(1, 0);
    const std::unique_ptr<TStream> copy = stream.clone();
    EXPECT_EQ(copy->position(), 1);
    EXPECT_EQ(copy->size(), 3);
    // Grows the copy to 1 + 4 = 5 bytes. The original keeps its three, unlike the clones over a
    // caller's memory, which share their bytes.
    copy->write("ZZZZ", 4);
    EXPECT_EQ(stream.size(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.data()), 3), "abc");
}

TEST(StreamHelpers, ReadStringChecksBeforeReading)
{
    const std::string bytes = "hello";
    kelm::TConstMemRefStream stream(bytes.data(), 5);
    stream.seek(1, 0);
    std::string out = "kept";
    // From position 1 only four bytes are left. The length is checked before the string is
    // touched, so "kept" survives, and the text differs from the one a plain read gives.
    const auto [text, code] = streamErrorOf<EReadError>([&] { stream.readString(out, 5); });
    EXPECT_EQ(text, L"Failed to read from stream: End of stream");
    EXPECT_EQ(code, 38);
    EXPECT_EQ(stream.position(), 1);
    EXPECT_EQ(out, "kept");
    stream.readString(out, 4);
    EXPECT_EQ(out, "ello");
}

TEST(StreamHelpers, CopyZerosAndValues)
{
    std::string source(20000, '\0');
    // Neighbouring bytes differ throughout, so a copy that is off by a few bytes cannot pass for a
    // correct one.
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<char>(i * 7);
    kelm::TConstMemRefStream from(source.data(), static_cast<std::int64_t>(source.size()));
    from.seek(3, 0);
    kelm::TStdStringStream to;
    // Copying begins at the source's current position, so 20,000 - 3 = 19,997 bytes are expected.
    to.copyFrom(from, static_cast<std::uint64_t>(from.size() - from.position()));
    EXPECT_EQ(to.string(), source.substr(3));
    // Asking for more than is there fails on the read, writing nothing more.
    from.seek(0, 0);
    kelm::TStdStringStream short_;
    EXPECT_THROW(short_.copyFrom(from, 20001), EReadError);
    // The copy goes block by block. The first 16,384 bytes are already written when the last read
    // asks for 3,617 with 3,616 left, and they are not taken back.
    EXPECT_EQ(short_.size(), 16384);

    for (const std::uint64_t count : {0u, 1u, 7u, 8u, 256u, 1000u}) {
        kelm::TStdStringStream zeros;
        // The leading byte shows that zeros are added at the position and leave earlier data
        // alone, also for a count of 0.
        zeros.write("x", 1);
        zeros.writeZeros(count);
        EXPECT_EQ(zeros.string(), "x" + std::string(count, '\0'));
    }

    kelm::TDynamicMemStream values;
    values.writeValue<std::uint32_t>(0x11223344);
    values.writeValue<std::int64_t>(-2);
    values.writeBigEndian16(0xABCD);
    // writeValue stores the low byte first, so -2 becomes FE followed by seven FF. Only
    // writeBigEndian16 puts the high byte first.
    const std::vector<std::uint8_t> expected = {0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xAB, 0xCD};
    EXPECT_EQ(values.buffer(), expected);
    // Reading and writing share one position, which now stands behind the last value.
    values.seek(0, 0);
    EXPECT_EQ(values.readValue<std::uint32_t>(), 0x11223344u);
    EXPECT_EQ(values.readValue<std::int64_t>(), -2);
}

TEST(StreamHelpers, CloneOfTheBaseIsRefused)
{
    // Overrides what is needed to create an object and leaves clone out, so the call below reaches
    // the base version.
    struct Bare : TStream {
        bool seek(std::int64_t, int) override { return false; }
        void read(void*, std::size_t) override {}
        void write(const void*, std::size_t) override {}
        std::int64_t size() const override { return 0; }
        std::int64_t position() const override { return 0; }
    } bare;
    try {
        bare.clone();
        ADD_FAILURE() << "no exception";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message(), L"Stream clone not implemented");
    }
}

TEST(StreamFile, ReadPastEndOfFileIsCode30)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "forty.bin";
    testsupport::writeFile(file, std::string(40, 'f'));
    kelm::TFileStream stream(pathFromFs(file), kelm::FileHandle::Read);
    std::vector<char> buffer(100);
    // The file has 40 of the 100 bytes asked for, and a short read counts as an error too.
    const auto [text, code] = streamErrorOf<EReadError>([&] { stream.read(buffer.data(), 100); });
    EXPECT_EQ(text, L"Failed to read from stream: End of stream");
    EXPECT_EQ(code, 30);
}

TEST(StreamFile, WriteSeekAndClone)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "data.bin";
    {
        kelm::TFileStream stream(pathFromFs(file), kelm::FileHandle::Create);
        stream.write("0123456789", 10);
        EXPECT_EQ(stream.size(), 10);
        EXPECT_EQ(stream.position(), 10);
        // 10 - 3 = 7, so the next write replaces "789" and the size stays at 10.
        EXPECT_TRUE(stream.seek(-3, 2));
        EXPECT_EQ(stream.position(), 7);
        stream.write("abc", 3);
        // A clone reopens the file: its own position, and the bytes stay.
        const std::unique_ptr<TStream> copy = stream.clone();
        // Position 0 although the original stands at 10, where a memory clone would take the
        // position over.
        EXPECT_EQ(copy->position(), 0);
        EXPECT_EQ(copy->size(), 10);
        stream.close();
        EXPECT_FALSE(stream.isOpen());
    }
    EXPECT_EQ(testsupport::readFile(file), "0123456abc");
    kelm::TFileStream closed;
    EXPECT_FALSE(closed.isOpen());
}

TEST(StreamFile, TemporaryFileGoesWithTheStream)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "scratch.tmp";
    {
        // The inner block ends the stream's life before the file is looked for again.
        kelm::TempFileStream stream(pathFromFs(file));
        stream.write("abc", 3);
        stream.seek(0, 0);
        std::string back;
        stream.readString(back, 3);
        EXPECT_EQ(back, "abc");
        EXPECT_TRUE(fs::exists(file));
        try {
            stream.clone();
            ADD_FAILURE() << "no exception";
        } catch (const kelm::Exception& error) {
            EXPECT_EQ(error.message(), L"Can't clone a temporary file stream");
        }
    }
    EXPECT_FALSE(fs::exists(file));
    {
        // Here the file is already gone when the stream is destroyed, and that must pass without
        // an error.
        kelm::TempFileStream stream(pathFromFs(file));
        fs::remove(file);
    }
    EXPECT_FALSE(fs::exists(file));
}
