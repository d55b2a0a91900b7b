/*
 * Runs ReadWholeFile on real files in a temporary folder. A good read must return the exact bytes,
 * and a failed one must throw the expected exception with its text and leave the caller's vector
 * as it was. The failure tests therefore start with a marker byte in the vector, and ADD_FAILURE
 * inside the try reports a call that returns normally.
 */
#include "foundation/righost_files.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

kelm::String pathOf(const std::filesystem::path& path)
{
    return kelm::pathFromFs(path);
}

} // namespace

TEST(HostReadWholeFile, ReadsEveryByteAndEmptyFiles)
{
    testsupport::TempDir dir;
    // The explicit length keeps what follows the embedded NUL; built from the literal alone, the
    // string would end after "a".
    const std::string bytes("a\0b\r\n\xFF", 6);
    testsupport::writeFile(dir / "data", bytes);
    testsupport::writeFile(dir / "empty", "");

    std::vector<char> out{'x'};
    righost::ReadWholeFile(pathOf(dir / "data"), out);
    EXPECT_EQ(std::string(out.begin(), out.end()), bytes);
    // The vector still holds the six bytes of the first read, so an empty result shows that old
    // contents are dropped.
    righost::ReadWholeFile(pathOf(dir / "empty"), out);
    EXPECT_TRUE(out.empty());
}

// A file of 4 GiB and more does not fit the host's 32-bit sizes; the check comes before any
// allocation or read, so a sparse file shows it without using the disk.
TEST(HostReadWholeFile, SizesBeyond32BitsThrowTheNarrowingError)
{
    testsupport::TempDir dir;
    const auto path = dir / "huge";
    {
        const int file = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        // 4294967296 bytes, one more than 32 unsigned bits can hold.
        ASSERT_EQ(::ftruncate(file, off_t{1} << 32), 0);
        ::close(file);
    }
    std::vector<char> out{'k'};
    try {
        righost::ReadWholeFile(pathOf(path), out);
        ADD_FAILURE() << "read a 4 GiB file";
    } catch (const kelm::narrow_cast_error& e) {
        EXPECT_STREQ(e.what(), "unsigned int __cdecl kelm::narrow_cast<unsigned int,__int64>(__int64) failed");
    }
    EXPECT_EQ(out, std::vector<char>{'k'});
}

TEST(HostReadWholeFile, MissingFileThrowsTheFileStreamError)
{
    testsupport::TempDir dir;
    std::vector<char> out{'k'};
    try {
        righost::ReadWholeFile(pathOf(dir / "missing"), out);
        ADD_FAILURE() << "opened a missing file";
    } catch (const kelm::Exception& e) {
        EXPECT_NE(e.message().find(L"Failed to open file '"), kelm::String::npos) << e.message().toUtf8();
    }
    EXPECT_EQ(out, std::vector<char>{'k'});
}
