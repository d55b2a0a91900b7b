/*
 * Checks a NAND image kept in a temporary file that grows by one block per page, on the first
 * write that needs it. A page without a block reads as the fill byte given to create(), and
 * pagePosition tells where in the file a page's block lies. The helpers therefore look from two
 * sides: readBack goes through NAND addresses, fileBytes and fileSize through the raw descriptor.
 * File positions follow the order of first writes, so the order of calls in a test decides the
 * numbers it expects.
 */
#include "memory/righost_pagedfilenand.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using righost::PagedFileNAND;

namespace {

constexpr std::uint64_t MiB = PagedFileNAND::PageBytes;

std::uint64_t fileSize(const PagedFileNAND& nand)
{
    // The file has no name left in its folder, so its size is asked through the descriptor.
    struct stat status {};
    EXPECT_EQ(::fstat(nand.descriptor(), &status), 0);
    return static_cast<std::uint64_t>(status.st_size);
}

std::vector<std::uint8_t> fileBytes(const PagedFileNAND& nand, std::uint64_t position, std::size_t length)
{
    std::vector<std::uint8_t> bytes(length);
    // The position counts in the file, not in the NAND. pread leaves the descriptor's own file
    // offset where it was, so looking does not disturb the object under test.
    EXPECT_EQ(::pread(nand.descriptor(), bytes.data(), length, static_cast<off_t>(position)),
              static_cast<ssize_t>(length));
    return bytes;
}

std::vector<std::uint8_t> readBack(PagedFileNAND& nand, std::uint64_t offset, std::size_t length)
{
    // Filled with 0x5A first, which is neither of the fills used here, so bytes that read() leaves
    // out show up.
    std::vector<std::uint8_t> bytes(length, 0x5A);
    nand.read(offset, bytes.data(), length);
    return bytes;
}

// The values wrap after 255: with first = 1, byte 254 is 255 and byte 255 is 0.
std::vector<std::uint8_t> counting(std::size_t length, std::uint8_t first = 1)
{
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

bool all(const std::vector<std::uint8_t>& bytes, std::uint8_t value)
{
    return std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t b) { return b == value; });
}

// The temporary folder of the test sandbox, the file's folder.
std::vector<std::string> pxsimEntries()
{
    std::vector<std::string> found;
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    for (const std::string& name : testsupport::folderEntries(testsupport::sandboxRoot() / "tmp"))
        if (name.rfind("pxsim", 0) == 0)
            found.push_back(name);
    return found;
}

// Limits the size of files this process may write, for a scope; writes beyond it fail with
// EFBIG instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Ignored before the limit is lowered; with the default action a write past the limit
        // would end the process.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        // Only the soft limit changes. The hard one stays, because an unprivileged process could
        // not raise it again in the destructor.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        // Last, after the old limit is back, so the previous handler is never active under the
        // lowered limit.
        std::signal(SIGXFSZ, m_previousHandler);
    }
    // A copy would restore the limit and the handler a second time, at the end of its own life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace

TEST(PagedFileNAND, SizesRoundUpToWholePages)
{
    const struct
    {
        std::uint32_t size;
        std::size_t pages;
    } cases[] = {{1, 1}, {1048576, 1}, {1048577, 2}, {67108865, 65}, {0xFFFFFFFF, 4096}};
    for (const auto& c : cases) {
        PagedFileNAND nand;
        nand.create(c.size, 0xFF);
        EXPECT_EQ(nand.pageCount(), c.pages) << c.size;
        EXPECT_EQ(nand.size(), c.pages * MiB) << c.size;
        // No space is taken by create(), whatever the size.
        EXPECT_EQ(fileSize(nand), 0u) << c.size;
    }
}

TEST(PagedFileNAND, TheFileIsUnlinkedAndLogged)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    {
        PagedFileNAND nand;
        nand.create(1, 0xFF);
        EXPECT_TRUE(nand.isOpen());
        // Empty while the file is still open: the name is gone as soon as create() returns.
        EXPECT_TRUE(pxsimEntries().empty());
        nand.close();
        EXPECT_FALSE(nand.isOpen());
        EXPECT_EQ(nand.size(), 0u);
    }
    // The inner scope has ended, so the destructor ran after the explicit close(), and it logged
    // no second closing line.
    ASSERT_EQ(log->lines.size(), 2u);
    EXPECT_NE(log->lines[0].find("<Info> :PagedFileNAND: creating temp file."), std::string::npos);
    EXPECT_NE(log->lines[1].find("<Info> :PagedFileNAND: closing file."), std::string::npos);
}

TEST(PagedFileNAND, UnwrittenPagesReadTheFillAndTakeNoSpace)
{
    for (const std::uint8_t fill : {std::uint8_t{0xFF}, std::uint8_t{0x00}}) {
        PagedFileNAND nand;
        nand.create(3 * MiB, fill);
        EXPECT_TRUE(all(readBack(nand, 0, 3 * MiB), fill));
        // Three bytes from page 0 and four from page 1, a read across the boundary of two pages
        // without blocks.
        EXPECT_TRUE(all(readBack(nand, MiB - 3, 7), fill));
        nand.set(0, fill, 3 * MiB);   // the fill on fresh pages: nothing to store
        EXPECT_EQ(fileSize(nand), 0u);
        for (std::uint32_t page = 0; page < 3; ++page)
            EXPECT_EQ(nand.pagePosition(page), PagedFileNAND::NoBlock);
    }
}

TEST(PagedFileNAND, SetAllocatesOnlyTheTouchedPages)
{
    PagedFileNAND nand;
    nand.create(4 * MiB, 0xFF);
    // From 10 bytes before the end of page 1 to 10 bytes into page 2.
    nand.set(2 * MiB - 10, 0x00, 20);
    // Twenty bytes touch two pages, and each gets a whole block.
    EXPECT_EQ(fileSize(nand), 2 * MiB);
    EXPECT_EQ(nand.pagePosition(0), PagedFileNAND::NoBlock);
    EXPECT_EQ(nand.pagePosition(1), 0u);
    EXPECT_EQ(nand.pagePosition(2), MiB);
    EXPECT_EQ(nand.pagePosition(3), PagedFileNAND::NoBlock);

    // The window starts two bytes before the written range: indexes 2 to 21 are the 20 zeros, with
    // two fill bytes on either side.
    const std::vector<std::uint8_t> around = readBack(nand, 2 * MiB - 12, 24);
    EXPECT_EQ(around[0], 0xFF);
    EXPECT_EQ(around[1], 0xFF);
    EXPECT_TRUE(all(std::vector<std::uint8_t>(around.begin() + 2, around.begin() + 22), 0x00));
    EXPECT_EQ(around[22], 0xFF);
    EXPECT_EQ(around[23], 0xFF);

    // The fill written over a page with a block is stored like any value.
    nand.set(2 * MiB - 10, 0xFF, 5);
    // Five of the ten zeros in page 1 turn back to 0xFF. Skipping the fill here, as on a fresh
    // page, would leave the old zeros readable.
    EXPECT_TRUE(all(readBack(nand, 2 * MiB - 10, 5), 0xFF));
    EXPECT_TRUE(all(readBack(nand, 2 * MiB - 5, 5), 0x00));
}

TEST(PagedFileNAND, BlocksStandInTheOrderOfFirstWrites)
{
    PagedFileNAND nand;
    nand.create(8 * MiB, 0xFF);
    const std::vector<std::uint8_t> five = counting(100, 5);
    const std::vector<std::uint8_t> two = counting(100, 2);
    nand.write(5 * MiB + 7, five.data(), five.size());
    nand.write(2 * MiB + 7, two.data(), two.size());
    // Page 5 was written first and gets the first block, although page 2 has the lower address.
    EXPECT_EQ(nand.pagePosition(5), 0u);
    EXPECT_EQ(nand.pagePosition(2), MiB);
    EXPECT_EQ(fileSize(nand), 2 * MiB);

    EXPECT_EQ(readBack(nand, 2 * MiB + 7, 100), two);
    EXPECT_EQ(readBack(nand, 5 * MiB + 7, 100), five);
    // The offset within the page carries over to its block: address 5 MiB + 7 is byte 7 of the
    // file.
    EXPECT_EQ(fileBytes(nand, 7, 100), five);
    EXPECT_EQ(fileBytes(nand, MiB + 7, 100), two);
    // The rest of each block holds the fill.
    EXPECT_TRUE(all(fileBytes(nand, 0, 7), 0xFF));
    EXPECT_TRUE(all(fileBytes(nand, MiB + 107, 64), 0xFF));
}

TEST(PagedFileNAND, WriteAcrossAPageBoundaryLandsInBothBlocks)
{
    PagedFileNAND nand;
    nand.create(3 * MiB, 0x00);
    const std::vector<std::uint8_t> data = counting(2000);
    nand.write(MiB - 1500, data.data(), data.size());
    EXPECT_EQ(nand.pagePosition(0), 0u);
    EXPECT_EQ(nand.pagePosition(1), MiB);
    // The 2000 bytes split at the boundary, 1500 at the end of page 0 and 500 at the start of page
    // 1.
    EXPECT_EQ(fileBytes(nand, MiB - 1500, 1500), std::vector<std::uint8_t>(data.begin(), data.begin() + 1500));
    EXPECT_EQ(fileBytes(nand, MiB, 500), std::vector<std::uint8_t>(data.begin() + 1500, data.end()));
    EXPECT_EQ(readBack(nand, MiB - 1500, 2000), data);
}

TEST(PagedFileNAND, RecreatingWithALargerSizeStartsAfresh)
{
    PagedFileNAND nand;
    nand.create(MiB, 0xFF);
    const std::vector<std::uint8_t> data = counting(64);
    nand.write(0, data.data(), data.size());
    nand.close();
    nand.create(3 * MiB, 0xFF);
    EXPECT_EQ(fileSize(nand), 0u);
    // Page 0 held data before the close; reading the fill there shows that neither the bytes nor
    // the page's old position survived.
    EXPECT_TRUE(all(readBack(nand, 0, 3 * MiB), 0xFF));
    // create on an open file closes it first: a new, empty file.
    nand.write(0, data.data(), data.size());
    nand.create(2 * MiB, 0x00);
    EXPECT_EQ(fileSize(nand), 0u);
    EXPECT_TRUE(all(readBack(nand, 0, 64), 0x00));
}

TEST(PagedFileNAND, NoTemporaryFolderFailsTheCreate)
{
    testsupport::TempDir dir;
    // The folder for the file comes from TMPDIR, here a path inside the fresh folder that was
    // never made.
    testsupport::ScopedEnv tmp("TMPDIR", (dir / "missing").string());
    PagedFileNAND nand;
    try {
        nand.create(MiB, 0xFF);
        ADD_FAILURE() << "created a file in a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CreateTempFile failed");
    }
    // A failed create() leaves the object closed and with size 0.
    EXPECT_FALSE(nand.isOpen());
    EXPECT_EQ(nand.size(), 0u);
}

// A full disk, as the file-size limit shows it: the block that cannot be written whole is
// refused with its page and position, leaves nothing behind, and a later block still starts
// at the right place once there is room again.
TEST(PagedFileNAND, AFailedBlockIsRefusedAndCutBack)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    PagedFileNAND nand;
    nand.create(4 * MiB, 0xFF);
    const std::vector<std::uint8_t> data = counting(16);
    nand.write(0, data.data(), data.size());
    {
        // Block 0 fills the first MiB, so the next block has room for only half of itself before
        // the limit.
        const FileSizeLimit limit(MiB + MiB / 2);
        try {
            nand.write(3 * MiB, data.data(), data.size());
            ADD_FAILURE() << "a block past the limit was written";
        } catch (const std::runtime_error& e) {
            // The offset is the place in the file, 1048576, where the block would have started,
            // not the NAND address 3 MiB. The number at the end is the errno value.
            EXPECT_EQ(std::string(e.what()), "PagedFileNAND::ensurePage Failed to write file. page: 3, offset: 1048576"
                                             " Windows Error: " + std::to_string(EFBIG));
        }
        EXPECT_EQ(nand.pagePosition(3), PagedFileNAND::NoBlock);
        // The half block is cut off again. Left in place, it would push the next block to 1.5 MiB.
        EXPECT_EQ(fileSize(nand), MiB);
        EXPECT_TRUE(all(readBack(nand, 3 * MiB, 16), 0xFF));
        // Set takes the same road to a block.
        EXPECT_THROW(nand.set(2 * MiB, 0x00, 1), std::runtime_error);
    }
    nand.write(3 * MiB, data.data(), data.size());
    // The failed try used up no position: page 3 now gets the second block.
    EXPECT_EQ(nand.pagePosition(3), MiB);
    EXPECT_EQ(readBack(nand, 3 * MiB, 16), data);
    EXPECT_EQ(readBack(nand, 0, 16), data);

    const std::string expected = "<Error> :PagedFileNAND::ensurePage Failed to write page 3.  Windows Error "
                                 + std::to_string(EFBIG);
    // Searches all lines, since the log also holds the line from create() and those of the later
    // failed set().
    EXPECT_TRUE(std::any_of(log->lines.begin(), log->lines.end(),
                            [&](const std::string& line) { return line.find(expected) != std::string::npos; }));
}
