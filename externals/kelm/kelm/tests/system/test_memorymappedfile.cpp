/*
 * Drives MemoryMappedFile against real files in temporary directories and checks what it maps,
 * refuses and releases. Most tests write a patterned file, map windows of it and compare the bytes
 * seen with the same slice of the in-memory pattern. A misaligned offset or an unknown address
 * must throw, while a window past the end gives null and sets errno. The state tests rely on call
 * order: the constructor already opens the mapping, unmapAll() ends it but keeps the file open,
 * init() opens it again, and close() ends both.
 */
#include "base/kelm_exception.h"
#include "system/kelm_memorymappedfile.h"
#include "system/kelm_path.h"
#include "system/kelm_winapiexception.h"

#include "testsupport.h"
#include "testsupport_privileges.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

using kelm::MemoryMappedFile;
using kelm::String;
using kelm::pathFromFs;

namespace {

// The pattern, the file size and the case tables are all built on this value, so
// OffsetsAreMultiplesOfTheGranularity asserts that the library reports the same one.
constexpr std::uint64_t Granularity = 65536;

// Every window of the file differs, so a view of the wrong offset shows.
std::string patternBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    // i * 7 alone repeats after 256 bytes, so each window would look alike; adding the window
    // number shifts it. Byte 0 is 0, while byte 65536 is (458752 + 1) & 0xFF = 1.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / Granularity) & 0xFF);
    return bytes;
}

std::string viewBytes(const void* view, std::size_t length)
{
    return std::string(static_cast<const char*>(view), length);
}

// msync fails with ENOMEM on an address range that nothing maps.
bool isMapped(const void* address)
{
    // msync needs a page-aligned address, so pass the start of a view, not a pointer inside it. A
    // length of 1 is enough to probe the page.
    return ::msync(const_cast<void*>(address), 1, MS_ASYNC) == 0;
}

template <class Call>
String messageOf(Call&& call)
{
    try {
        call();
    } catch (const kelm::Exception& error) {
        return error.message();
    }
    // Returned rather than reported here, so that the caller's comparison fails and prints this
    // text beside the expected message.
    return L"(no exception)";
}

class MappedFileTest : public ::testing::Test
{
protected:
    // Three full windows and a short tail, 196708 bytes, so the last window ends off the
    // granularity.
    static constexpr std::size_t Size = 3 * Granularity + 100;

    void SetUp() override { testsupport::writeFile(m_file, m_bytes); }

    // Must stay declared before m_file, whose initializer uses it; members are initialized in
    // declaration order.
    testsupport::TempDir m_dir;
    const fs::path m_file = m_dir / "data.bin";
    const std::string m_bytes = patternBytes(Size);
};

} // namespace

TEST(MemoryMappedFile, EmptyFileOpensButMapsNothing)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "empty", "");
    MemoryMappedFile map(pathFromFs(dir / "empty"));
    EXPECT_TRUE(map.isOpen());
    EXPECT_EQ(map.fileSize(), 0u);
    // Length 0 normally means "to the end", so both the implicit and the explicit length have to
    // be refused.
    for (std::uint64_t length : {0ull, 1ull}) {
        try {
            map.map(0, length);
            ADD_FAILURE() << "no exception";
        } catch (const kelm::InternalException&) {
            ADD_FAILURE() << "an internal error, not a logged one";
        } catch (const kelm::Exception& error) {
            EXPECT_EQ(error.message(), L"MemoryMappedFile::map: File is zero size");
        }
    }
    map.init();   // still nothing to map, and no "already open"
    map.close();
    EXPECT_FALSE(map.isOpen());
}

TEST(MemoryMappedFile, OpenErrorsNameThePath)
{
    if (testsupport::rerunUnprivileged())   // root reads anything
        return;
    testsupport::TempDir dir;
    fs::create_directory(dir / "folder");
    testsupport::writeFile(dir / "locked.bin", "secret");
    fs::permissions(dir / "locked.bin", fs::perms::none);
    // A plain read-only open() accepts a directory, so the folder needs its own case beside the
    // missing and the unreadable file.
    for (const fs::path& path : {dir / "missing.bin", dir / "folder", dir / "locked.bin"}) {
        try {
            MemoryMappedFile map(pathFromFs(path));
            ADD_FAILURE() << "no exception for " << path;
        } catch (const kelm::WinApiException& error) {
            // Only the start is compared, because what follows depends on the system error.
            EXPECT_TRUE(error.message().startsWith(L"Failed to open file '" + pathFromFs(path) + L"'"))
                << error.message().toUtf8();
            EXPECT_NE(error.code(), 0);
        }
    }
}

TEST_F(MappedFileTest, OffsetsAreMultiplesOfTheGranularity)
{
    MemoryMappedFile map(pathFromFs(m_file));
    ASSERT_EQ(kelm::allocationGranularity(), Granularity);
    EXPECT_EQ(map.fileSize(), Size);
    // 65536 + 4096 = 69632 goes down to 65536, and 65535 goes down to 0.
    EXPECT_EQ(map.alignDown(Granularity + 4096), Granularity);
    EXPECT_EQ(map.alignDown(Granularity - 1), 0u);

    // 4096 is a common page size that mmap itself would take; the class holds callers to the
    // coarser granularity.
    for (std::uint64_t offset : {std::uint64_t{4096}, std::uint64_t{1}, Granularity + 4096}) {
        EXPECT_EQ(messageOf([&] { map.map(offset, 16); }), L"MemoryMappedFile::map: Invalid offset alignment")
            << offset;
    }

    struct Case
    {
        std::uint64_t offset;
        std::uint64_t length;
        // Kept apart from length because a length of 0 shows a non-zero number of bytes: from
        // 131072 it shows 196708 - 131072 = 65636.
        std::size_t want;   // bytes the view shows
    } cases[] = {
        {Granularity, 4096, 4096},
        {0, 0, Size},                             // length 0 runs to the end
        {2 * Granularity, 0, Size - 2 * Granularity},
        {3 * Granularity, 100, 100},              // exactly the last bytes
    };
    for (const Case& c : cases) {
        const void* view = map.map(c.offset, c.length);
        ASSERT_NE(view, nullptr) << c.offset << "+" << c.length;
        EXPECT_EQ(viewBytes(view, c.want), m_bytes.substr(c.offset, c.want)) << c.offset << "+" << c.length;
        map.unmap(view);
    }
}

TEST_F(MappedFileTest, WindowsPastTheEndGiveNullAndTheMapStaysUsable)
{
    MemoryMappedFile map(pathFromFs(m_file));
    // The offsets are all aligned, so only the range can be at fault. The second case ends at
    // 196608 + 101 = 196709, one byte too far. In the last, the 64-bit sum wraps to 65435, which
    // is below the file size, so a bare check of offset + length would let it through.
    const struct Case
    {
        std::uint64_t offset;
        std::uint64_t length;
    } cases[] = {
        {0, Size + 1},
        {3 * Granularity, 101},
        {4 * Granularity, 0},                                           // starts past the end
        {4 * Granularity, 1},
        {Granularity, std::numeric_limits<std::uint64_t>::max() - 100}, // offset + length wraps
    };
    for (const Case& c : cases) {
        // Successful calls need not reset errno, so a stale value could satisfy the check below.
        errno = 0;
        EXPECT_EQ(map.map(c.offset, c.length), nullptr) << c.offset << "+" << c.length;
        EXPECT_NE(errno, 0);
    }
    const void* view = map.map(0, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(viewBytes(view, Size), m_bytes);
}

TEST_F(MappedFileTest, UnmapKnowsOnlyMappedAddresses)
{
    MemoryMappedFile map(pathFromFs(m_file));
    const int local = 0;
    EXPECT_EQ(messageOf([&] { map.unmap(&local); }), L"Address is not mapped");

    const void* view = map.map(0, 4096);
    ASSERT_NE(view, nullptr);
    // Catches the exact type, which messageOf() would hide behind the base class.
    try {
        map.unmap(static_cast<const char*>(view) + 1);   // inside the view, not its start
        ADD_FAILURE() << "no exception";
    } catch (const kelm::InternalException& error) {
        EXPECT_EQ(error.message(), L"Address is not mapped");
    }
    map.unmap(view);
    EXPECT_FALSE(isMapped(view));
    // The first unmap dropped the record, so the same address is now as unknown as that of a local
    // variable.
    EXPECT_EQ(messageOf([&] { map.unmap(view); }), L"Address is not mapped");
}

TEST_F(MappedFileTest, TwoViewsOfOneRegionAreTwoRecords)
{
    MemoryMappedFile map(pathFromFs(m_file));
    const void* first = map.map(Granularity, 4096);
    const void* second = map.map(Granularity, 4096);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // unmap() finds a view by its address alone, so equal windows need distinct addresses to be
    // released separately.
    EXPECT_NE(first, second);

    map.unmap(first);
    EXPECT_FALSE(isMapped(first));
    EXPECT_EQ(viewBytes(second, 4096), m_bytes.substr(Granularity, 4096));
    EXPECT_EQ(messageOf([&] { map.unmap(first); }), L"Address is not mapped");
    map.unmap(second);
}

TEST_F(MappedFileTest, CopyOnWriteViewsNeverReachTheFile)
{
    {
        MemoryMappedFile map(pathFromFs(m_file));
        auto* privateView = static_cast<char*>(map.map(0, 4096, MemoryMappedFile::CopyOnWrite));
        // Mapped before the write, so it would show the 'X' bytes if they reached the shared
        // pages.
        const void* sharedView = map.map(0, 4096);
        ASSERT_NE(privateView, nullptr);
        ASSERT_NE(sharedView, nullptr);
        std::memset(privateView, 'X', 4096);
        EXPECT_EQ(viewBytes(sharedView, 4096), m_bytes.substr(0, 4096));
        map.unmap(privateView);
    }
    // Read only after the inner block has destroyed the map, so anything written back at teardown
    // would show too.
    EXPECT_EQ(testsupport::readFile(m_file), m_bytes);
}

TEST_F(MappedFileTest, UnmapAllAndCloseEndEveryView)
{
    MemoryMappedFile map(pathFromFs(m_file));
    EXPECT_EQ(messageOf([&] { map.init(); }), L"MemoryMappedFile::init: Mapping already open");

    const void* first = map.map(0, 0);
    const void* second = map.map(Granularity, 10);
    map.unmapAll();
    EXPECT_FALSE(isMapped(first));
    EXPECT_FALSE(isMapped(second));
    // With the file open but the mapping ended, map() returns null; after close() it throws
    // instead.
    EXPECT_EQ(map.map(0, 10), nullptr) << "the mapping is closed";
    EXPECT_EQ(messageOf([&] { map.unmap(first); }), L"Address is not mapped");

    map.init();
    const void* third = map.map(0, 10);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(viewBytes(third, 10), m_bytes.substr(0, 10));

    map.close();
    EXPECT_FALSE(isMapped(third));
    EXPECT_FALSE(map.isOpen());
    EXPECT_EQ(map.fileSize(), 0u);
    EXPECT_EQ(messageOf([&] { map.map(0, 10); }), L"MemoryMappedFile::map: File is not open");
    EXPECT_EQ(messageOf([&] { map.init(); }), L"MemoryMappedFile::init: File is not open");
    // Closing twice must be harmless.
    map.close();
}

TEST_F(MappedFileTest, ViewsOutliveTheFileName)
{
    MemoryMappedFile map(pathFromFs(m_file));
    // On POSIX, removing the name leaves the data alive while a descriptor or mapping refers to
    // it, so a view can still be made afterwards.
    fs::remove(m_file);
    const void* view = map.map(Granularity, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(viewBytes(view, Size - Granularity), m_bytes.substr(Granularity));
}

TEST_F(MappedFileTest, FailedDuplicateIsASystemError)
{
    const String path = pathFromFs(m_file);
    // The sanitizer checks the exception's type through a pipe the first time it meets it,
    // which it cannot open while descriptors are short: let it meet it now.
    const kelm::WinApiException warmUp(L"", EMFILE);
    try {
        // Leaves room for the file to be opened but not for its handle to be duplicated, as the
        // expected message shows. Being local to the try block, the limit ends during unwinding,
        // before the handler and the second open run.
        const testsupport::DescriptorLimit limit(1);
        MemoryMappedFile map(path);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::WinApiException& error) {
        EXPECT_EQ(error.code(), EMFILE);
        EXPECT_EQ(error.message(), L"Could not duplicate file handle:\r\n\r\n" + kelm::SystemErrorText(EMFILE));
    }
    MemoryMappedFile map(path);   // the failed one left no descriptor behind
    EXPECT_NE(map.map(0, 0), nullptr);
}
