/*
 * Tests reading and writing files at two levels: a handle that reads exact amounts and throws on
 * failure, and functions that deal with a whole file in one call. The tables hold the exact bytes,
 * because the functions differ in how they treat line ends, NUL and the 0x1A end mark. They also
 * differ in how they report trouble, by exception, empty result or false, and the tests fix which
 * one applies.
 */
#include "base/kelm_exception.h"
#include "system/kelm_filehandle.h"
#include "system/kelm_fileio.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using kelm::FileHandle;
using kelm::String;
using kelm::pathFromFs;

namespace {

// Built from the two ends of the vector, so NUL bytes inside it are kept and an empty vector gives
// an empty string.
std::string bytesOf(const std::vector<char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(FileHandle, ReadsExactlyWhatIsAsked)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "forty.bin";
    testsupport::writeFile(file, std::string(40, 'z'));

    FileHandle handle;
    EXPECT_FALSE(handle.isOpen());
    handle.open(pathFromFs(file), FileHandle::Read);
    ASSERT_TRUE(handle.isOpen());
    EXPECT_EQ(handle.path(), pathFromFs(file));
    EXPECT_EQ(handle.size(), 40);
    char buffer[100] = {};
    handle.read(buffer, 30);
    EXPECT_EQ(std::string(buffer, 30), std::string(30, 'z'));
    try {
        // Ten of the 40 bytes are left, and asking for one more has to throw: a read never quietly
        // delivers less than was asked for.
        handle.read(buffer, 11);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message(), L"Failed to read from stream: End of stream");
    }

    FileHandle moved(std::move(handle));
    // The moved-from handle is looked at on purpose. Its state is part of the contract: it is
    // closed, so that two handles never own the same open file.
    EXPECT_FALSE(handle.isOpen());
    EXPECT_TRUE(moved.isOpen());
    moved.close();
    EXPECT_FALSE(moved.isOpen());
    EXPECT_TRUE(moved.path().empty());
}

TEST(FileHandle, OpenFailuresThrowWithThePath)
{
    testsupport::TempDir dir;
    fs::create_directory(dir / "sub");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A folder opens on this system but is no file; a FIFO without a writer must not block.
    for (const fs::path& path : {dir / "missing.bin", dir / "sub", dir / "fifo"}) {
        try {
            FileHandle handle(pathFromFs(path), FileHandle::Read);
            ADD_FAILURE() << "no exception for " << path;
        } catch (const kelm::Exception& error) {
            // Just the beginning is compared, because the text after the path depends on the kind
            // of failure.
            EXPECT_TRUE(error.message().startsWith(L"Failed to open file '" + pathFromFs(path) + L"'"))
                << error.message().toUtf8();
        }
    }
}

TEST(FileHandle, SecondOpenReplacesTheFirst)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "a", "aaa");
    testsupport::writeFile(dir / "b", "bbbbb");
    FileHandle handle(pathFromFs(dir / "a"), FileHandle::ReadAlt);
    EXPECT_EQ(handle.size(), 3);
    // Opened without closing first. Size and path must both belong to the second file afterwards.
    handle.open(pathFromFs(dir / "b"), FileHandle::Read);
    EXPECT_EQ(handle.size(), 5);
    EXPECT_EQ(handle.path(), pathFromFs(dir / "b"));
}

TEST(WholeFile, ReadKeepsEveryByte)
{
    testsupport::TempDir dir;
    // The length is given because the text contains a NUL, at which the plain constructor would
    // stop. The eight bytes include a CR LF pair, a lone CR and 0x1A, which a text mode would
    // alter.
    const std::string bytes("a\r\nb\0c\x1A\r", 8);
    testsupport::writeFile(dir / "bin", bytes);
    testsupport::writeFile(dir / "empty", "");

    // Starts with other content to show that reading replaces the buffer instead of appending to
    // it, and that an empty file clears it.
    std::vector<char> out{'j', 'u', 'n', 'k'};
    kelm::ReadWholeFile(pathFromFs(dir / "bin"), out);
    EXPECT_EQ(bytesOf(out), bytes);
    kelm::ReadWholeFile(pathFromFs(dir / "empty"), out);
    EXPECT_TRUE(out.empty());

    out = {'k', 'e', 'e', 'p'};
    // The buffer must still hold its old bytes after the exception.
    EXPECT_THROW(kelm::ReadWholeFile(pathFromFs(dir / "missing"), out), kelm::Exception);
    EXPECT_EQ(bytesOf(out), "keep");
}

TEST(WholeFile, ReadFileBytesReadsAsTextMode)
{
    testsupport::TempDir dir;
    struct Case
    {
        // A CR LF pair becomes LF, a CR without LF stays, and 0x1A ends the text. In "\r\r\n" just
        // the second CR belongs to the pair, so "\r\n" remains. NUL is an ordinary byte.
        std::string file;
        std::string want;
    } cases[] = {
        {"a\r\nb", "a\nb"},
        {"a\rb", "a\rb"},
        {"a\nb", "a\nb"},
        {"a\r", "a\r"},
        {"\r\r\n", "\r\n"},
        {"a\r\n\r\nb\r\n", "a\n\nb\n"},
        {"\n\r", "\n\r"},
        {std::string("a\0b\r\n", 5), std::string("a\0b\n", 4)},
        {"text\x1A\r\nafter the end mark", "text"},
        {"", ""},
    };
    for (const auto& c : cases) {
        testsupport::writeFile(dir / "t.txt", c.file);
        EXPECT_EQ(kelm::ReadFileBytes(pathFromFs(dir / "t.txt")), c.want)
            << testing::PrintToString(c.file);
    }
    // A CR LF pair that straddles the reader's chunks is still one line end.
    std::string large(65535, 'x');
    // The CR is byte number 65536, so with chunks of 64 KiB the LF would be the first byte of the
    // next one.
    large += "\r\ny";
    testsupport::writeFile(dir / "large.txt", large);
    EXPECT_EQ(kelm::ReadFileBytes(pathFromFs(dir / "large.txt")), std::string(65535, 'x') + "\ny");
}

TEST(WholeFile, UnreadablePathsGiveNothing)
{
    testsupport::TempDir dir;
    fs::create_directory(dir / "sub");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Unlike FileHandle and ReadWholeFile, these three do not throw: a path that cannot be read
    // looks just like an empty file. The FIFO has no writer, so the call must also return without
    // waiting for one.
    for (const fs::path& path : {dir / "missing", dir / "sub", dir / "fifo"}) {
        EXPECT_EQ(kelm::ReadFileBytes(pathFromFs(path)), "") << path;
        EXPECT_EQ(kelm::ReadTextFileUtf8(pathFromFs(path)), L"") << path;
        EXPECT_TRUE(kelm::ReadLinesUtf8(pathFromFs(path)).empty()) << path;
    }
}

TEST(WholeFile, TextIsDecodedAsUtf8)
{
    testsupport::TempDir dir;
    // The literal is split before the e because a hex escape takes in as many hex digits as
    // follow, and e is one of them.
    testsupport::writeFile(dir / "t.txt", "Gr\xC3\xBC\xC3\x9F" "e\r\n\xE2\x82\xAC");
    EXPECT_EQ(kelm::ReadTextFileUtf8(pathFromFs(dir / "t.txt")), L"Gr\u00fc\u00dfe\n\u20ac");
}

TEST(WholeFile, ReadLinesSplitsAfterTheLineEnds)
{
    testsupport::TempDir dir;
    struct Case
    {
        // A line end closes a line and does not begin another: "a\n" is one line, "\n" is one
        // empty line and an empty file has none. A lone CR stays inside its line.
        const char* file;
        std::vector<String> want;
    } cases[] = {
        {"", {}},
        {"a", {L"a"}},
        {"a\n", {L"a"}},
        {"a\r\nb\r\n", {L"a", L"b"}},
        {"a\n\nb", {L"a", L"", L"b"}},
        {"\n", {L""}},
        {"a\rb\r\n", {L"a\rb"}},
        {"\xE2\x82\xAC 1\r\nline 2", {L"\u20ac 1", L"line 2"}},
    };
    for (const auto& c : cases) {
        testsupport::writeFile(dir / "lines.txt", c.file);
        EXPECT_EQ(kelm::ReadLinesUtf8(pathFromFs(dir / "lines.txt")), c.want)
            << testing::PrintToString(c.file);
    }
}

TEST(WholeFile, WriteReplacesTheContent)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "out.bin";
    // Longer than the seven bytes written next, so a write that did not cut the file off would
    // leave old bytes at the end.
    testsupport::writeFile(file, std::string(100, 'o'));
    const std::string bytes("\r\n\0\x1A" "end", 7);
    ASSERT_TRUE(kelm::WriteWholeFile(pathFromFs(file), bytes.data(), bytes.size()));
    EXPECT_EQ(testsupport::readFile(file), bytes);

    std::vector<char> back;
    kelm::ReadWholeFile(pathFromFs(file), back);
    EXPECT_EQ(bytesOf(back), bytes);

    // A null pointer is accepted together with size 0, and the file is then emptied, not removed.
    ASSERT_TRUE(kelm::WriteWholeFile(pathFromFs(file), nullptr, 0));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST(WholeFile, WriteReportsEveryFailure)
{
    testsupport::TempDir dir;
    fs::create_directory(dir / "sub");
    const std::string bytes = "data";
    // /dev/full opens but takes no byte: the failure must not read as success.
    const String paths[] = {
        pathFromFs(dir / "missing" / "out.bin"), pathFromFs(dir / "sub"), L"/dev/full", L"",
    };
    for (const String& path : paths)
        EXPECT_FALSE(kelm::WriteWholeFile(path, bytes.data(), bytes.size())) << path.toUtf8();
    // Null data with a size other than 0 is refused by the return value.
    EXPECT_FALSE(kelm::WriteWholeFile(pathFromFs(dir / "null.bin"), nullptr, 4));
}
