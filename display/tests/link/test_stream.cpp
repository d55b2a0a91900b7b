// The transfer streams: codes of reads and writes (closed, failing, past the end), close as
// the abort from another thread, the sizes of read and write streams, and files that cannot
// be opened or that shrink under a transfer.

#include "link/display_stream.h"

#include "display_memorystream.h"

#include "testsupport.h"
#include "testsupport_kelm.h"

#include "data/kelm_stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace {

using Display::Error;
using displaytest::MemoryStream;
using testing::HasSubstr;

kelm::String pathText(const std::filesystem::path& path)
{
    return kelm::String::fromUtf8(path.string());
}

TEST(DisplayStream, ReadsAndWritesUntilClosedThenCodeOne)
{
    MemoryStream stream(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6});
    EXPECT_EQ(stream.size(), 6);
    std::array<std::uint8_t, 4> bytes{};
    EXPECT_EQ(stream.read(bytes.data(), 4).code, Error::Succeeded);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(stream.position(), 4);
    EXPECT_EQ(stream.remaining(), 2);

    stream.close();
    stream.close();   // a second close does nothing
    bytes.fill(9);
    const Error read = stream.read(bytes.data(), 2);
    EXPECT_EQ(read.code, Error::Aborted);
    EXPECT_TRUE(read.message.isEmpty());
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{9, 9, 9, 9}));   // nothing was read
    EXPECT_EQ(stream.write(bytes.data(), 2).code, Error::Aborted);
    EXPECT_EQ(stream.position(), 0);
    EXPECT_EQ(stream.remaining(), 0);
    EXPECT_EQ(stream.size(), 6);
    EXPECT_TRUE(stream.isClosed());
}

TEST(DisplayStream, StreamFailuresBecomeFileCodesWithTheirText)
{
    MemoryStream stream(std::vector<std::uint8_t>{1, 2});
    std::array<std::uint8_t, 4> bytes{};
    const Error past = stream.read(bytes.data(), 4);
    EXPECT_EQ(past.code, Error::FileReadError);
    EXPECT_FALSE(past.message.isEmpty());

    // A write the underlying stream refuses (fixed memory that is full).
    std::array<std::uint8_t, 2> room{};
    kelm::TMemRefStream full(room.data(), room.size());
    Display::Stream over(&full, L"fixed");
    const Error write = over.write(bytes.data(), 4);
    EXPECT_EQ(write.code, Error::FileWriteError);
    EXPECT_FALSE(write.message.isEmpty());
}

TEST(DisplayStream, FileStreamsTakeTheirSizeFromTheFile)
{
    const testsupport::TempDir folder;
    testsupport::writeFile(folder / "setup.bin", std::string(5000, 'x'));
    const Display::StreamPtr read = Display::makeFileReadStream(pathText(folder / "setup.bin"), L"PX2-16x00.bin");
    EXPECT_EQ(read->size(), 5000);
    EXPECT_EQ(read->name(), L"PX2-16x00.bin");

    // A new file reads 0 until the download says what comes.
    const Display::StreamPtr written = Display::makeFileWriteStream(pathText(folder / "download.ksm"));
    EXPECT_EQ(written->size(), 0);
    EXPECT_EQ(written->name(), pathText(folder / "download.ksm"));
    EXPECT_EQ(written->write("abc", 3).code, Error::Succeeded);
    EXPECT_EQ(written->size(), 0);
    written->setSize(3);
    EXPECT_EQ(written->size(), 3);
    EXPECT_EQ(written->position(), 3);
    written->close();
    EXPECT_EQ(testsupport::readFile(folder / "download.ksm"), "abc");

    // An existing file is emptied for the download.
    const Display::StreamPtr again = Display::makeFileWriteStream(pathText(folder / "setup.bin"));
    EXPECT_EQ(again->size(), 0);
}

TEST(DisplayStream, FilesThatCannotBeOpenedThrowAndOnesThatShrinkFailTheRead)
{
    const testsupport::TempDir folder;
    const kelm::String missing = pathText(folder / "missing.bin");
    EXPECT_THAT(testsupport::thrownMessage([&] { Display::makeFileReadStream(missing, missing); }).toUtf8(),
                HasSubstr("Failed to open file '" + missing.toUtf8() + "'"));
    const kelm::String noFolder = pathText(folder / "no" / "such" / "file.ksm");
    EXPECT_THAT(testsupport::thrownMessage([&] { Display::makeFileWriteStream(noFolder); }).toUtf8(),
                HasSubstr("Failed to open file '"));

    testsupport::writeFile(folder / "setup.bin", std::string(4096, 'x'));
    const Display::StreamPtr stream = Display::makeFileReadStream(pathText(folder / "setup.bin"), L"setup");
    std::filesystem::resize_file(folder / "setup.bin", 100);
    std::vector<std::uint8_t> chunk(2048);
    const Error error = stream->read(chunk.data(), chunk.size());
    EXPECT_EQ(error.code, Error::FileReadError);
    EXPECT_THAT(error.message.toUtf8(), HasSubstr("End of stream"));
}

// The abort: the GUI thread closes while the service thread reads chunk after chunk. Each
// read either succeeds whole or finds the stream closed; none fails otherwise.
TEST(DisplayStream, CloseFromAnotherThreadEndsTheReadsWithCodeOne)
{
    // Byte by byte through 8 MiB: the reader is far from the end when the close comes.
    MemoryStream stream(std::vector<std::uint8_t>(8 << 20, 1));
    std::size_t succeeded = 0;
    Error last;
    std::thread reader([&] {
        std::uint8_t byte = 0;
        for (;;) {
            last = stream.read(&byte, 1);
            if (!last.succeeded())
                break;
            ++succeeded;
        }
    });
    while (stream.position() < 4096) {
        std::this_thread::yield();
    }
    stream.close();
    reader.join();
    EXPECT_EQ(last.code, Error::Aborted);
    EXPECT_GE(succeeded, 4096u);
    EXPECT_LT(succeeded, std::size_t{8} << 20);
}

} // namespace
