/*
 * Checks that hashing a file through mapped windows gives the same digest as hashing its bytes in
 * one go, for Sha1, Sha256 and Md5. Expected values are literals or come from onePiece, which
 * feeds an in-memory copy to the digest. The afterMap hook drives the window checks: recording
 * stores each offset and length it is given, and the shrinking test uses the hook to cut the file
 * between mapping and reading. processHolds then searches /proc for leftover mappings and
 * descriptors, which ties these tests to Linux.
 */
#include "codec/kelm_digest.h"
#include "base/kelm_exception.h"
#include "codec/kelm_filehash.h"
#include "text/kelm_hex.h"
#include "system/kelm_path.h"
#include "data/kelm_streamerror.h"
#include "system/kelm_winapiexception.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

using kelm::FileHash;
using kelm::FileHashWindows;
using kelm::String;
using kelm::pathFromFs;

namespace {

using Window = std::pair<std::uint64_t, std::uint64_t>;   // offset, length

template <class Digest>
std::string hex(const Digest& digest)
{
    return kelm::BytesToHexString(digest.data(), digest.size());
}

template <class Digest>
std::string onePiece(const std::string& bytes)
{
    Digest digest;
    digest.update(bytes.data(), bytes.size());
    return hex(digest.final());
}

template <class Digest>
std::string fileHash(const fs::path& path, const FileHashWindows& windows)
{
    return hex(FileHash<Digest>(pathFromFs(path), windows));
}

// The hook keeps a reference to the vector, so the vector must outlive the returned options.
// Hashes that share one options object append to the same list, so three runs over two windows
// leave six entries.
FileHashWindows recording(std::vector<Window>& windows, std::uint64_t size = kelm::FileHashWindowSize)
{
    FileHashWindows options;
    options.size = size;
    options.afterMap = [&windows](std::uint64_t offset, std::uint64_t length) { windows.emplace_back(offset, length); };
    return options;
}

// Whether this process still maps the file or holds a descriptor of it.
bool processHolds(const fs::path& file)
{
    // The kernel lists resolved paths, so a temporary directory reached through a symlink would
    // never match without this. canonical throws for a missing file, so the check has to run while
    // the file still exists.
    const std::string name = fs::canonical(file).string();
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        // The path is the last field of a maps line. The leading space makes the whole path match,
        // not just the tail of a longer one.
        if (line.ends_with(" " + name))
            return true;
    }
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        // A link that cannot be read yields an empty path, which never equals the absolute name,
        // so the scan moves on instead of throwing.
        std::error_code error;
        if (fs::read_symlink(entry.path(), error).string() == name)
            return true;
    }
    return false;
}

} // namespace

TEST(FileHash, EmptyFileGivesTheDigestOfNoBytes)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "empty";
    testsupport::writeFile(file, "");
    std::vector<Window> windows;
    const FileHashWindows options = recording(windows);

    // Called without options, so the default window settings are covered as well as the recording
    // ones.
    EXPECT_EQ(hex(FileHash<kelm::Sha1>(pathFromFs(file))), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(fileHash<kelm::Sha1>(file, options), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(fileHash<kelm::Sha256>(file, options),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(fileHash<kelm::Md5>(file, options), "d41d8cd98f00b204e9800998ecf8427e");
    // Three hashes ran with the recorder and none reported a window. mmap rejects a length of
    // zero, so an empty file has to be finished without mapping.
    EXPECT_TRUE(windows.empty());
    EXPECT_FALSE(processHolds(file));
}

TEST(FileHash, FileOneByteOverAWindowTakesTwoWindows)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "big.bin";
    const std::uint64_t size = kelm::FileHashWindowSize + 1;
    // Marks at both ends and on each side of the seam make a lost, doubled or shifted byte
    // change the digest; the zeros between cost nothing in a sparse file.
    const std::pair<std::uint64_t, std::string> marks[] = {
        {0, "head"}, {kelm::FileHashWindowSize - 4, "seam"}, {kelm::FileHashWindowSize, "!"}};
    // An in-memory copy of the whole file, zeros included, for onePiece to hash.
    std::string bytes(size, '\0');
    {
        // The inner scope closes the stream, so everything is flushed before the size is checked
        // and the file is hashed.
        std::ofstream out(file, std::ios::binary);
        for (const auto& [offset, mark] : marks) {
            bytes.replace(offset, mark.size(), mark);
            // Seeking past the end and writing leaves a hole that reads as zeros, matching the
            // zero fill of bytes. The last mark is one byte at offset FileHashWindowSize, which
            // makes the file exactly one byte longer than a window.
            out.seekp(static_cast<std::streamoff>(offset));
            out << mark;
        }
    }
    ASSERT_EQ(fs::file_size(file), size);

    std::vector<Window> windows;
    const FileHashWindows options = recording(windows);
    EXPECT_EQ(hex(FileHash<kelm::Sha1>(pathFromFs(file))), onePiece<kelm::Sha1>(bytes));
    EXPECT_EQ(fileHash<kelm::Sha1>(file, options), onePiece<kelm::Sha1>(bytes));
    EXPECT_EQ(fileHash<kelm::Sha256>(file, options), onePiece<kelm::Sha256>(bytes));
    EXPECT_EQ(fileHash<kelm::Md5>(file, options), onePiece<kelm::Md5>(bytes));
    const Window twoWindows[] = {{0, kelm::FileHashWindowSize}, {kelm::FileHashWindowSize, 1}};
    // Three hashes used the recorder, each giving the same pair of windows. The call without
    // options recorded nothing.
    const std::vector<Window> want = {twoWindows[0], twoWindows[1], twoWindows[0], twoWindows[1],
                                      twoWindows[0], twoWindows[1]};
    EXPECT_EQ(windows, want);
    EXPECT_FALSE(processHolds(file));
}

TEST(FileHash, WindowsMeetWithoutGapOrOverlap)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "pattern.bin";
    std::string bytes(3 * 65536 + 3392, '\0');
    // The low byte of i * 31 repeats every 256 bytes, so without i / 65536 the full windows would
    // be identical. With it, offset 0 holds 0 and offset 65536 holds 1, and a swapped or repeated
    // window changes the digest.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31 + i / 65536);
    testsupport::writeFile(file, bytes);

    std::vector<Window> windows;
    const FileHashWindows options = recording(windows, 65536);
    EXPECT_EQ(fileHash<kelm::Sha1>(file, options), onePiece<kelm::Sha1>(bytes));
    EXPECT_EQ(fileHash<kelm::Sha256>(file, options), onePiece<kelm::Sha256>(bytes));
    EXPECT_EQ(fileHash<kelm::Md5>(file, options), onePiece<kelm::Md5>(bytes));
    // The size is 200000: three full windows end at 196608 and the last takes the remaining 3392
    // bytes.
    const std::vector<Window> want = {{0, 65536}, {65536, 65536}, {131072, 65536}, {196608, 3392}};
    // Must stop the test on a mismatch, because the next line reads the first four entries.
    ASSERT_EQ(windows.size(), 3 * want.size());
    EXPECT_EQ(std::vector<Window>(windows.begin(), windows.begin() + 4), want);
}

TEST(FileHash, WindowSizeMustBeAMultipleOfTheGranularity)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "small", "abc");
    // Zero leaves no remainder for any granularity, so a remainder test alone would let it
    // through. 65537 is one past a multiple. The file has three bytes, so the throw comes from the
    // size value and not from needing a second window.
    for (std::uint64_t size : {std::uint64_t{0}, std::uint64_t{4096}, std::uint64_t{65537}}) {
        FileHashWindows options;
        options.size = size;
        EXPECT_THROW(FileHash<kelm::Sha1>(pathFromFs(dir / "small"), options), kelm::InternalException) << size;
    }
}

TEST(FileHash, UnopenablePathsGiveTheOpenError)
{
    testsupport::TempDir dir;
    fs::create_directory(dir / "folder");
    // Linux lets a directory be opened read-only, so the folder case checks that it is still
    // reported as an open failure.
    for (const fs::path& path : {dir / "missing", dir / "folder"}) {
        try {
            FileHash<kelm::Sha256>(pathFromFs(path));
            ADD_FAILURE() << "no exception for " << path;
        } catch (const kelm::WinApiException& error) {
            EXPECT_TRUE(error.message().startsWith(L"Failed to open file '")) << error.message().toUtf8();
        }
    }
}

// The file loses its bytes after a window is mapped and before it is read: the read
// faults, the hash reports it, and the process goes on with nothing left mapped or open.
TEST(FileHash, FileShrinkingUnderAWindowIsAReadError)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "shrinking.bin";
    struct Case
    {
        // Zero-based index of the window whose mapping triggers the cut: 2 means offset 131072.
        std::uint64_t shrinkInWindow;
        std::uint64_t newSize;
    } const cases[] = {
        {0, 0},
        {2, 65536 + 10},   // the third window lies wholly past the new end
    };
    for (const Case& c : cases) {
        // Rewritten for each case, since the previous one left the file short.
        testsupport::writeFile(file, std::string(3 * 65536, 'x'));
        FileHashWindows options;
        options.size = 65536;
        // Reading a mapping faults only on pages wholly past the end of the file; the rest of its
        // last page reads as zeros. Each cut therefore leaves whole pages of the mapped window
        // without a file behind them.
        options.afterMap = [&](std::uint64_t offset, std::uint64_t) {
            if (offset == c.shrinkInWindow * 65536)
                fs::resize_file(file, c.newSize);
        };
        try {
            FileHash<kelm::Sha1>(pathFromFs(file), options);
            ADD_FAILURE() << "no exception";
        } catch (const kelm::EReadError& error) {
            EXPECT_EQ(error.message(), L"Mapped memory access violation.");
            EXPECT_EQ(error.code(), EIO);
        }
        EXPECT_FALSE(processHolds(file)) << "window " << c.shrinkInWindow;
    }
    // An ordinary hash after the faults shows that the process can still map and read files
    // normally.
    testsupport::writeFile(file, "abc");
    EXPECT_EQ(hex(FileHash<kelm::Sha1>(pathFromFs(file))), "a9993e364706816aba3e25717850c26c9cd0d89d");
}
