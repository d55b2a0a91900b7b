#include "base/kelm_exception.h"
#include "system/kelm_filehandle.h"
#include "system/kelm_path.h"
#include "data/kelm_streamerror.h"
#include "system/kelm_winapiexception.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

#include <fcntl.h>

namespace fs = std::filesystem;

using kelm::FileHandle;
using kelm::pathFromFs;

TEST(FileHandleModes, AccessAndCreationFollowTheModeBits)
{
    struct Case {
        std::uint32_t mode;
        int access;              // O_RDONLY, O_WRONLY or O_RDWR
        bool createsMissing;
        bool emptiesExisting;
    };
    const Case cases[] = {
        {0x01, O_RDONLY, false, false},       {0x05, O_RDONLY, false, false},
        {0x10, O_RDONLY, false, false},       {0x14, O_RDONLY, false, false},
        {0x15, O_RDONLY, false, false},       {0x08000041, O_RDONLY, false, false},
        {0x03, O_RDWR, true, false},          {0x13, O_RDWR, true, false},
        {0x08, O_WRONLY, true, true},         {0x0A, O_WRONLY, true, true},
        {0x0C, O_WRONLY, true, true},         {0x19, O_RDWR, true, true},
        {0x02, O_WRONLY, false, true},        {0x06, O_WRONLY, false, true},
    };
    for (const Case& c : cases) {
        for (const bool exists : {true, false}) {
            testsupport::TempDir dir;
            const fs::path file = dir / "f.bin";
            if (exists)
                testsupport::writeFile(file, "old");
            const bool opens = exists || c.createsMissing;
            SCOPED_TRACE(testing::Message() << "mode " << std::hex << c.mode << (exists ? " existing" : " missing"));
            try {
                FileHandle handle(pathFromFs(file), c.mode);
                EXPECT_TRUE(opens);
                EXPECT_EQ(::fcntl(handle.nativeHandle(), F_GETFL) & O_ACCMODE, c.access);
                EXPECT_NE(::fcntl(handle.nativeHandle(), F_GETFD) & FD_CLOEXEC, 0);
                EXPECT_EQ(handle.mode(), c.mode);
            } catch (const kelm::WinApiException& error) {
                EXPECT_FALSE(opens) << error.message().toUtf8();
                EXPECT_EQ(error.code(), ENOENT);
            }
            if (opens)
                EXPECT_EQ(testsupport::readFile(file), exists && !c.emptiesExisting ? "old" : "");
            else
                EXPECT_FALSE(fs::exists(file));
        }
    }
}

TEST(FileHandleModes, DeleteOnCloseRemovesOnlyItsOwnFile)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "gone.tmp";
    {
        FileHandle handle(pathFromFs(file), 0xED);
        handle.write("abc", 3);
        const FileHandle copy(handle);   // the copy leaves deleting to the original
        EXPECT_TRUE(copy.isOpen());
    }
    EXPECT_FALSE(fs::exists(file));

    // A file put in its place after the open is someone else's.
    FileHandle handle(pathFromFs(file), 0xED);
    fs::remove(file);
    testsupport::writeFile(file, "new");
    handle.close();
    EXPECT_EQ(testsupport::readFile(file), "new");
}

TEST(FileHandleCopy, CopyOfCreateHandleKeepsTheBytes)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "kept.bin";
    for (const std::uint32_t mode : {0x08u, 0x0Cu, 0x19u, 0x02u}) {
        testsupport::writeFile(file, "");
        FileHandle handle(pathFromFs(file), mode);
        handle.write("payload", 7);
        const FileHandle copy(handle);
        ASSERT_TRUE(copy.isOpen());
        EXPECT_EQ(copy.mode(), mode);
        EXPECT_EQ(copy.position(), 0);
        EXPECT_EQ(copy.path(), pathFromFs(file));   // found through the handle
        EXPECT_EQ(testsupport::readFile(file), "payload") << std::hex << mode;
    }
    const FileHandle closed;
    const FileHandle copyOfClosed(closed);
    EXPECT_FALSE(copyOfClosed.isOpen());
}

TEST(FileHandleCopy, CopyOfDeletedFileStaysClosed)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "brief.bin";
    testsupport::writeFile(file, "x");
    const FileHandle handle(pathFromFs(file), FileHandle::Read);
    EXPECT_EQ(kelm::fileNameFromHandle(handle.nativeHandle()), pathFromFs(file));
    fs::remove(file);
    EXPECT_TRUE(kelm::fileNameFromHandle(handle.nativeHandle()).empty());
    const FileHandle copy(handle);
    EXPECT_FALSE(copy.isOpen());
}

TEST(FileHandleErrors, FailedCallsCarryTheSystemText)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "f.bin";
    testsupport::writeFile(file, "abc");
    FileHandle reader(pathFromFs(file), FileHandle::Read);
    try {
        reader.write("x", 1);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::EWriteError& error) {
        EXPECT_EQ(error.message(), L"Failed to write to stream: " + kelm::SystemErrorText(EBADF));
        EXPECT_EQ(error.code(), EBADF);
    }
    FileHandle writer(pathFromFs(file), FileHandle::Write);
    char byte = 0;
    try {
        writer.read(&byte, 1);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::EReadError& error) {
        EXPECT_EQ(error.message(), L"Failed to read from stream: " + kelm::SystemErrorText(EBADF));
        EXPECT_EQ(error.code(), EBADF);
    }
}

TEST(FileHandleErrors, UnopenableFileNamesThePath)
{
    testsupport::TempDir dir;
    fs::create_directory(dir / "folder");
    for (const fs::path& path : {dir / "missing" / "f.bin", dir / "folder"}) {
        for (const std::uint32_t mode : {0x01u, 0x03u, 0x08u, 0x02u}) {
            try {
                FileHandle handle(pathFromFs(path), mode);
                ADD_FAILURE() << "opened " << path << " with " << mode;
            } catch (const kelm::WinApiException& error) {
                EXPECT_TRUE(error.message().startsWith(L"Failed to open file '" + pathFromFs(path) + L"'"))
                    << error.message().toUtf8();
            }
        }
    }
    FileHandle handle;
    EXPECT_FALSE(handle.tryOpenReadWrite(pathFromFs(dir / "folder")));
    EXPECT_TRUE(handle.tryOpenReadWrite(pathFromFs(dir / "new.bin")));
    EXPECT_TRUE(fs::exists(dir / "new.bin"));
}

TEST(FileHandleLength, TruncateAndSetLength)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "len.bin";
    FileHandle handle;
    EXPECT_FALSE(handle.truncate());
    handle.open(pathFromFs(file), FileHandle::Read | FileHandle::Write);
    handle.write("0123456789", 10);
    EXPECT_TRUE(handle.setLength(4));
    EXPECT_EQ(handle.size(), 4);
    EXPECT_EQ(handle.position(), 4);
    EXPECT_TRUE(handle.flush());
    EXPECT_EQ(testsupport::readFile(file), "0123");
    EXPECT_TRUE(handle.truncate());
    EXPECT_EQ(handle.size(), 0);
    EXPECT_EQ(handle.position(), 0);
    EXPECT_FALSE(handle.seek(0, 3));
}
