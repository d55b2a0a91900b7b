/*
 * Checks reading an image file whose one large block stays on disk. Each test starts from a 3 MiB
 * block saved to a temporary file and reopened through a descriptor; a streamed load then yields a
 * block reference, which the tests hand to the range and whole-block reads. They compare the bytes
 * with the pattern kept in memory, read from several threads, damage a byte, save over the source
 * and truncate the file. After a save the fixture must reopen the path before it can see the new
 * file.
 */
#include "ob5_atomicfile.h"
#include "ob5_image.h"
#include "test_ob5_format_tree.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace image = ob5::image;
using namespace ob5test;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kBlockSize = 3 * kMiB;

// A store holding one 3 MiB data block (VID 1063, with its size in 1066) next to small
// values, saved to a file with the default threshold and opened again through a
// descriptor.
class Ob5FormatStreamed : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::size_t data = m_tree.append(Tree::kRoot, 135);
        // Length 8 takes in the terminating zero after the seven letters.
        m_tree.setValue(data, 1002, bytesOf(std::string("samples", 8)));
        m_tree.setValue(data, 1063, m_block);
        // The block size in little-endian order: 00 00 30 00 is 0x00300000, or 3145728 bytes.
        m_tree.setValue(data, 1066, {0x00, 0x00, 0x30, 0x00});
        TreeWalk walk(m_tree);
        const image::Error saved = image::saveFileAtomically(
            m_path, [&](image::ByteSink& sink) { return image::writeImage(walk, sink, {}); });
        ASSERT_TRUE(saved.ok()) << saved.text;
        reopen();
    }

    void reopen()
    {
        // A descriptor stays on the file it opened, so once the path has been replaced this step
        // is what leads to the new content. The tests that damage or shorten the file need write
        // access.
        m_fd.reset(::open(m_path.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(m_fd);
        const image::Result<image::FdSource> source = image::FdSource::open(m_fd.get());
        ASSERT_TRUE(source.ok()) << source.error.text;
        m_source = source.value;
    }

    // The block reference the streamed read gave for VID 1063.
    image::BlockRef streamedBlock(const Loaded& loaded)
    {
        const Node& data = loaded.tree.node(loaded.tree.node(Tree::kRoot).groups.at(0).at(0));
        for (const TestValue& v : data.values)
            if (v.vid == 1063 && v.block)
                return *v.block;
        ADD_FAILURE() << "no block for VID 1063";
        return {};
    }

    // The offset counts from the start of the file, not of the block. Flipping one bit gives a
    // different byte whatever was stored there.
    void damageBlockByte(std::uint64_t offset)
    {
        std::uint8_t byte = 0;
        ASSERT_EQ(::pread(m_fd.get(), &byte, 1, static_cast<off_t>(offset)), 1);
        byte ^= 0x40;
        ASSERT_EQ(::pwrite(m_fd.get(), &byte, 1, static_cast<off_t>(offset)), 1);
    }

    // m_path is built from m_dir, so m_dir must be declared first. Destruction runs backwards, so
    // the descriptor goes before the directory.
    const testsupport::TempDir m_dir;
    const std::string m_path = (m_dir / "log.ob5").string();
    const Bytes m_block = patternBytes(kBlockSize, 3);
    Tree m_tree;
    image::UniqueFd m_fd;
    image::FdSource m_source;
};

} // namespace

TEST_F(Ob5FormatStreamed, LeavesTheBlockInTheFileAndReadsRanges)
{
    const Loaded loaded = load(m_source, image::ReadMode::kStreamed);
    ASSERT_TRUE(loaded.result.ok()) << loaded.result.error.text;
    const image::BlockRef block = streamedBlock(loaded);
    EXPECT_EQ(block.length, kBlockSize);
    // The one block is the last thing in the image, so its end is the end of the file.
    EXPECT_EQ(block.offset + block.length, m_source.size());

    // A range is cut at the end of the block: 4096 bytes asked for 10 before the end give 10.
    // Starting at or past the end gives 0 and no error.
    struct Case
    {
        std::uint64_t offset;
        std::size_t asked;
        std::size_t want;
    } cases[] = {
        {0, 4096, 4096},
        {kMiB, 100000, 100000},
        {kBlockSize - 10, 10, 10},
        {kBlockSize - 10, 4096, 10},
        {kBlockSize, 16, 0},
        {kBlockSize + 5, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset));
        // The filler shows that bytes beyond the returned count stay untouched.
        Bytes dst(c.asked, 0xEE);
        const image::Result<std::size_t> read = image::readRange(m_source, block, c.offset, dst);
        ASSERT_TRUE(read.ok()) << read.error.text;
        ASSERT_EQ(read.value, c.want);
        // Clamped, because the last case starts 5 past the block and the iterator must not go
        // beyond end().
        const auto from = m_block.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(c.offset, kBlockSize));
        EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(c.want), from));
        EXPECT_TRUE(std::all_of(dst.begin() + static_cast<std::ptrdiff_t>(c.want), dst.end(),
                                [](std::uint8_t b) { return b == 0xEE; }));
    }

    Bytes whole(kBlockSize);
    EXPECT_TRUE(image::readBlock(m_source, block, whole).ok());
    EXPECT_TRUE(whole == m_block);
    // readBlock wants room of exactly the block's length.
    Bytes wrongSize(kBlockSize - 1);
    EXPECT_EQ(image::readBlock(m_source, block, wrongSize).code, image::ErrorCode::kInvalidArgument);

    const Loaded full = load(m_source, image::ReadMode::kFull);
    ASSERT_TRUE(full.result.ok()) << full.result.error.text;
    EXPECT_TRUE(full.tree == m_tree);
}

TEST_F(Ob5FormatStreamed, ThreadsReadDisjointRangesAtOnce)
{
    const Loaded loaded = load(m_source, image::ReadMode::kStreamed);
    ASSERT_TRUE(loaded.result.ok());
    const image::BlockRef block = streamedBlock(loaded);

    constexpr std::size_t kThreads = 4;
    constexpr std::size_t kChunk = 4096 + 17; // not a page multiple
    // Both vectors have their final size before a thread starts and each thread touches just its
    // own slot, so no lock is needed. Failures are kept as text and asserted after the joins.
    std::vector<Bytes> got(kThreads);
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread covers 786432 bytes: 191 chunks of 4113 and a last one of 849.
            const std::uint64_t begin = kBlockSize / kThreads * t;
            const std::uint64_t end = begin + kBlockSize / kThreads;
            for (std::uint64_t offset = begin; offset < end; offset += kChunk) {
                Bytes chunk(std::min<std::uint64_t>(kChunk, end - offset));
                const image::Result<std::size_t> read = image::readRange(m_source, block, offset, chunk);
                if (!read.ok() || read.value != chunk.size()) {
                    failures[t] = read.error.text.empty() ? "short read" : read.error.text;
                    return;
                }
                got[t].insert(got[t].end(), chunk.begin(), chunk.end());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_EQ(failures[t], "");
        const auto begin = m_block.begin() + static_cast<std::ptrdiff_t>(kBlockSize / kThreads * t);
        // The four-iterator form compares lengths as well, so a missing tail fails.
        EXPECT_TRUE(std::equal(got[t].begin(), got[t].end(), begin, begin + kBlockSize / kThreads));
    }
}

TEST_F(Ob5FormatStreamed, DamagedBlockIsFoundWhenReadWhole)
{
    const image::BlockRef block = streamedBlock(load(m_source, image::ReadMode::kStreamed));
    damageBlockByte(block.offset + kMiB + 1);

    // A streamed load does not check the block's content, so the damage first shows in readBlock.
    const Loaded streamed = load(m_source, image::ReadMode::kStreamed);
    ASSERT_TRUE(streamed.result.ok()) << "the structure is intact: " << streamed.result.error.text;
    Bytes whole(kBlockSize);
    const image::Error error = image::readBlock(m_source, block, whole);
    EXPECT_EQ(error.code, image::ErrorCode::kCorrupt);
    EXPECT_NE(error.text.find("block checksum mismatch"), std::string::npos) << error.text;

    const Loaded full = load(m_source, image::ReadMode::kFull);
    EXPECT_EQ(full.result.error.code, image::ErrorCode::kCorrupt);
    EXPECT_NE(full.result.error.text.find("value of VID 1063"), std::string::npos) << full.result.error.text;
    EXPECT_EQ(full.discards, 1);
}

// A streamed tree saved over its own file: the blocks are copied from the descriptor kept
// open, which still reads the replaced file.
TEST_F(Ob5FormatStreamed, SavesOverItsOwnSource)
{
    const std::string before = testsupport::readFile(m_path);
    Loaded streamed = load(m_source, image::ReadMode::kStreamed);
    ASSERT_TRUE(streamed.result.ok());
    streamed.tree.setValue(Tree::kRoot, 1002, bytesOf("renamed"));

    // The streamed tree holds a reference in place of the block's bytes; without the source
    // readValue would fail.
    TreeWalk walk(streamed.tree, &m_source);
    const image::Error saved = image::saveFileAtomically(
        m_path, [&](image::ByteSink& sink) { return image::writeImage(walk, sink, {}); });
    ASSERT_TRUE(saved.ok()) << saved.text;
    // The root had no values, so the file grows by one value record and the 7 bytes of the new
    // name.
    EXPECT_EQ(testsupport::readFile(m_path).size(), before.size() + image::kValueRecordSize + 7);

    reopen();
    const Loaded reloaded = load(m_source, image::ReadMode::kFull);
    ASSERT_TRUE(reloaded.result.ok()) << reloaded.result.error.text;
    Tree want = m_tree;
    want.setValue(Tree::kRoot, 1002, bytesOf("renamed"));
    EXPECT_TRUE(reloaded.tree == want);
}

TEST_F(Ob5FormatStreamed, FileShortenedWhileOpenGivesErrorsNotBytes)
{
    const image::BlockRef block = streamedBlock(load(m_source, image::ReadMode::kStreamed));
    // The cut leaves the block's first MiB. A range at 2 MiB is then inside the block's stated
    // length but past the end of the file, which is an error and not a read of 0 bytes.
    ASSERT_EQ(::ftruncate(m_fd.get(), static_cast<off_t>(block.offset + kMiB)), 0);

    Bytes chunk(4096);
    const image::Result<std::size_t> tail = image::readRange(m_source, block, 2 * kMiB, chunk);
    EXPECT_EQ(tail.error.code, image::ErrorCode::kCorrupt);
    EXPECT_NE(tail.error.text.find("shortened"), std::string::npos) << tail.error.text;
    EXPECT_TRUE(image::readRange(m_source, block, 0, chunk).ok()) << "what is still there reads";
    Bytes whole(kBlockSize);
    EXPECT_FALSE(image::readBlock(m_source, block, whole).ok());
}
