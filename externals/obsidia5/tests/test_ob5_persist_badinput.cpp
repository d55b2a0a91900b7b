/*
 * Makes calls that the engine must refuse and checks that each one gives the expected code and an
 * error text, and leaves the session unchanged. The fixture tests put their calls into tables that
 * check() runs in order on one session, so every call meets the content, bookmark and handle set
 * up at the start. Buffers and descriptors are captured by reference and have to stay alive until
 * check() returns. The last test uses no fixture: it passes null and unknown sessions and reads
 * the error through a null session instead.
 */
#include "test_ob5_persist.h"

#include "testsupport.h"
#include "testsupport_privileges.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ob5test;

namespace {

// One refused call with its expected outcome. The call runs only inside check(), not when the
// table is built.
struct BadCall
{
    const char* what;
    std::function<int32_t()> call;
    int32_t code;
    // A part of the error text that names the cause; empty to check only that there is one.
    std::string cause;
};

// A session with content, a bookmark and a handle, and a folder with one file of every
// kind a path may name.
class Ob5PersistBadInput : public ::testing::Test
{
protected:
    // Sets up what check() compares after every call, the item and its bookmark, and then the
    // files that the path and descriptor tests name.
    Ob5PersistBadInput()
    {
        m_item = appendNamed(m_store.root(), kTidGauge, "kept");
        m_bookmark = OB5_createBookmark(m_item);
        testsupport::writeFile(m_dir / "empty.ob5", "");
        testsupport::writeFile(m_dir / "text.txt", "just some text\n");
        fs::create_directory(m_dir / "folder.ob5");
        ::mkfifo((m_dir / "pipe.ob5").c_str(), 0600);
    }

    // Stores the wide text in the fixture, because a location holds just a pointer to it. The
    // reference is good until the next path() call, as a growing vector moves its strings; each
    // table entry therefore asks for one path and uses it at once.
    const std::wstring& path(const std::string& name)
    {
        return m_paths.emplace_back((m_dir / name).wstring());
    }

    // Takes a reference, so the null location case has to call OB5_open directly.
    int32_t open(const OB5_Location& location) { return OB5_open(m_store.session(), &location, nullptr, 0); }
    int32_t save(const OB5_Location& location) { return OB5_save(m_store.session(), &location, nullptr, 0); }

    // Uses EXPECT only, so one failing entry does not stop the entries after it, and the caller
    // still reaches its own cleanup.
    void check(const std::vector<BadCall>& calls)
    {
        for (const BadCall& c : calls) {
            SCOPED_TRACE(c.what);
            // Dumped anew for each call, so a change is charged to the call that made it.
            const std::string before = dump(m_store.root());
            EXPECT_EQ(c.call(), c.code);
            // Copied right after the call, before further engine calls run on the same session.
            const std::string error = m_store.error();
            EXPECT_NE(error, "");
            // An empty cause is found at position 0 and passes here, which is why the text is
            // first checked for not being empty.
            EXPECT_NE(error.find(c.cause), std::string::npos) << error;
            EXPECT_EQ(dump(m_store.root()), before);
            // An equal dump could also come from a tree that was rebuilt; the same handle behind
            // the bookmark shows that the old item survived.
            EXPECT_EQ(OB5_getBookmark(m_store.session(), m_bookmark), m_item);
            EXPECT_EQ(OB5_isStreamed(m_store.session()), 0);
        }
    }

    const testsupport::TempDir m_dir;
    Store m_store;
    OB5_Item m_item = nullptr;
    int32_t m_bookmark = 0;

private:
    std::vector<std::wstring> m_paths;
};

// Fills the record by hand so that it can hold combinations no real location has. Value
// initialisation zeroes the remaining fields, and the defaults give a null pointer with size 0.
OB5_Location withKind(uint32_t kind, const void* pointer = nullptr, uint64_t size = 0)
{
    OB5_Location location{};
    location.kind = kind;
    location.pointer = pointer;
    location.size = size;
    return location;
}

} // namespace

TEST_F(Ob5PersistBadInput, RecordsAndOptionsTheEngineCannotTake)
{
    // A valid image, so that in the entries with an odd kind or a missing option list nothing else
    // is wrong with the call.
    const Bytes image = savedImage(m_store.session());
    const OB5_Location good = memoryLocation(image.data(), image.size());
    // Near cases must stay apart: null memory with size 10 is an invalid argument, while null with
    // size 0 counts as empty input of a foreign format. Descriptor -1 is an invalid argument, but
    // 1 << 20, a number not expected to be open, is a file error. Messages print the kind in
    // decimal, so the streamed file kind 0x22 appears as "kind 34".
    check({
        {"null location", [&] { return OB5_open(m_store.session(), nullptr, nullptr, 0); }, OB5_E_INVALID_ARGUMENT, ""},
        {"kind 0", [&] { return open(withKind(0, image.data(), image.size())); }, OB5_E_INVALID_ARGUMENT, "kind 0"},
        {"kind 1", [&] { return open(withKind(1, image.data(), image.size())); }, OB5_E_INVALID_ARGUMENT, "kind 1"},
        {"kind 16", [&] { return open(withKind(16, image.data(), image.size())); }, OB5_E_INVALID_ARGUMENT, ""},
        {"kind 0x28 | 2", [&] { return open(withKind(0x2A, image.data(), image.size())); }, OB5_E_INVALID_ARGUMENT,
         ""},
        {"flag alone", [&] { return open(withKind(0x20, image.data(), image.size())); }, OB5_E_INVALID_ARGUMENT, ""},
        {"null option list", [&] { return OB5_open(m_store.session(), &good, nullptr, 2); }, OB5_E_INVALID_ARGUMENT,
         "option"},
        {"null path", [&] { return open(withKind(OB5_LOCATION_FILE)); }, OB5_E_INVALID_ARGUMENT, "null path"},
        {"null streamed path", [&] { return open(withKind(kStreamedFile)); }, OB5_E_INVALID_ARGUMENT, "null path"},
        {"empty path", [&] { return open(fileLocation(L"")); }, OB5_E_INVALID_ARGUMENT, "empty path"},
        {"null memory", [&] { return open(withKind(OB5_LOCATION_MEMORY, nullptr, 10)); }, OB5_E_INVALID_ARGUMENT,
         "null"},
        {"empty memory", [&] { return open(withKind(OB5_LOCATION_MEMORY)); }, OB5_E_FOREIGN_FORMAT, "empty"},
        {"negative descriptor", [&] { return open(descriptorLocation(-1)); }, OB5_E_INVALID_ARGUMENT, "descriptor"},
        {"closed descriptor", [&] { return open(descriptorLocation(1 << 20)); }, OB5_E_FILE, "descriptor"},
        {"save to kind 4", [&] { return save(descriptorLocation(1)); }, OB5_E_INVALID_ARGUMENT, "kind 4"},
        {"save streamed", [&] { return save(fileLocation(path("x.ob5"), kStreamedFile)); }, OB5_E_INVALID_ARGUMENT,
         "kind 34"},
        {"save kind 0", [&] { return save(withKind(0)); }, OB5_E_INVALID_ARGUMENT, ""},
        {"save null path", [&] { return save(withKind(OB5_LOCATION_FILE)); }, OB5_E_INVALID_ARGUMENT, "null path"},
        {"save null memory", [&] { return save(withKind(OB5_LOCATION_MEMORY, nullptr, 5)); }, OB5_E_INVALID_ARGUMENT,
         "null"},
        {"save null option list", [&] { return OB5_save(m_store.session(), &good, nullptr, 1); },
         OB5_E_INVALID_ARGUMENT, "option"},
    });
    // The refused streamed save named this path and must not have created it.
    EXPECT_FALSE(fs::exists(m_dir / "x.ob5"));
}

TEST_F(Ob5PersistBadInput, PathsThatNameNoStoreFile)
{
    // Full and streamed opens of the same path must fail alike. The FIFO has no writer here, and a
    // plain blocking open for reading would wait for one, so a wrong order of checks would hang
    // the test instead of failing it.
    check({
        {"missing file", [&] { return open(fileLocation(path("missing.ob5"))); }, OB5_E_FILE, "missing.ob5"},
        {"empty file", [&] { return open(fileLocation(path("empty.ob5"))); }, OB5_E_FOREIGN_FORMAT, "empty"},
        {"empty file streamed", [&] { return open(fileLocation(path("empty.ob5"), kStreamedFile)); },
         OB5_E_FOREIGN_FORMAT, "empty"},
        {"text file", [&] { return open(fileLocation(path("text.txt"))); }, OB5_E_FOREIGN_FORMAT, "OBSIDIA"},
        {"folder", [&] { return open(fileLocation(path("folder.ob5"))); }, OB5_E_FILE, "folder"},
        {"folder streamed", [&] { return open(fileLocation(path("folder.ob5"), kStreamedFile)); }, OB5_E_FILE,
         "folder"},
        {"FIFO", [&] { return open(fileLocation(path("pipe.ob5"))); }, OB5_E_FILE, "not a regular file"},
        {"FIFO streamed", [&] { return open(fileLocation(path("pipe.ob5"), kStreamedFile)); }, OB5_E_FILE,
         "not a regular file"},
        {"device", [&] { return open(fileLocation(L"/dev/null")); }, OB5_E_FILE, "not a regular file"},
        {"save into a folder", [&] { return save(fileLocation(path("folder.ob5"))); }, OB5_E_FILE, "folder"},
        {"save into a missing folder", [&] { return save(fileLocation(path("none/x.ob5"))); }, OB5_E_FILE,
         "x.ob5"},
    });
}

TEST_F(Ob5PersistBadInput, DescriptorsOfWhatIsNoStoreFile)
{
    const int folder = ::open((m_dir / "folder.ob5").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Opened for reading and writing because Linux then returns at once, whereas a read-only open
    // would wait for a writer.
    const int pipe = ::open((m_dir / "pipe.ob5").c_str(), O_RDWR | O_CLOEXEC);
    const int text = ::open((m_dir / "text.txt").c_str(), O_RDONLY | O_CLOEXEC);
    // The file itself is readable; only the descriptor's access mode makes a read fail, with the
    // system's text for EBADF.
    const int writeOnly = ::open((m_dir / "text.txt").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_TRUE(folder >= 0 && pipe >= 0 && text >= 0 && writeOnly >= 0);
    check({
        {"folder", [&] { return open(descriptorLocation(folder)); }, OB5_E_FILE, "folder"},
        {"FIFO", [&] { return open(descriptorLocation(pipe, kStreamedDescriptor)); }, OB5_E_FILE,
         "not a regular file"},
        {"text", [&] { return open(descriptorLocation(text, kStreamedDescriptor)); }, OB5_E_FOREIGN_FORMAT, ""},
        {"write only", [&] { return open(descriptorLocation(writeOnly)); }, OB5_E_FILE, "Bad file descriptor"},
    });
    // Closed only now, since the calls in the table use these descriptors while check() runs.
    for (const int fd : {folder, pipe, text, writeOnly})
        ::close(fd);
}

TEST_F(Ob5PersistBadInput, UnreadableFile)
{
    if (testsupport::rerunUnprivileged())   // permissions do not stop root
        return;
    // The content is a valid store, which leaves the permissions as the only reason to fail. Mode
    // 0 is set after writing, as it would block the write too.
    const Bytes image = savedImage(m_store.session());
    writeBytes(m_dir / "locked.ob5", image);
    ASSERT_EQ(::chmod((m_dir / "locked.ob5").c_str(), 0), 0);
    check({
        {"full", [&] { return open(fileLocation(path("locked.ob5"))); }, OB5_E_FILE, "Permission denied"},
        {"streamed", [&] { return open(fileLocation(path("locked.ob5"), kStreamedFile)); }, OB5_E_FILE,
         "Permission denied"},
    });
}

// Without a valid session there is no object to keep the error, so it is read back through a null
// session.
TEST(Ob5PersistBadHandles, FailuresWithoutASessionGoToTheThread)
{
    const Store store;
    const Bytes image = savedImage(store.session());
    const OB5_Location location = memoryLocation(image.data(), image.size());
    // Only a value to pass on, never dereferenced here. The braces reject narrowing, so this line
    // compiles only where uintptr_t has 64 bits.
    const OB5_Session unknown = reinterpret_cast<OB5_Session>(uintptr_t{0x7654321000123456});
    // The calls signal failure in different ways, by a status, a size or type of 0, or a null
    // stream, so each case reduces its own sign to a bool.
    struct Case
    {
        const char* what;
        std::function<bool()> failed;
    } cases[] = {
        {"open null", [&] { return OB5_open(nullptr, &location, nullptr, 0) == OB5_E_INVALID_HANDLE; }},
        {"open unknown", [&] { return OB5_open(unknown, &location, nullptr, 0) == OB5_E_INVALID_HANDLE; }},
        {"save null", [&] { return OB5_save(nullptr, &location, nullptr, 0) == OB5_E_INVALID_HANDLE; }},
        {"saveSize null", [&] { return OB5_saveSize(nullptr, nullptr) == 0; }},
        {"fileType null", [&] { return OB5_fileType(nullptr) == 0; }},
        {"createStream null", [&] { return OB5_createStream(nullptr) == nullptr; }},
        {"createStream unknown", [&] { return OB5_createStream(unknown) == nullptr; }},
        {"moveToRam null", [&] { return OB5_moveToRam(nullptr) == OB5_E_INVALID_HANDLE; }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.failed()) << c.what;
        // Results such as 0 or null carry no reason, so for those calls this code is what tells
        // the caller that the handle was at fault.
        EXPECT_EQ(OB5_lastError(nullptr), OB5_E_INVALID_HANDLE) << c.what;
        EXPECT_NE(std::string(OB5_lastErrorString(nullptr)), "") << c.what;
    }
}
