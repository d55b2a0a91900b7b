/*
 * Saves one log store with a large block to a temporary file and opens it streamed, so that the
 * block's bytes stay in the file and are fetched on demand. The tests take the session and its
 * streams through range reads, loads into memory, copies, saves and reopens, and damage or shorten
 * the file before or during them. The fixture writes the file afresh for each test and keeps its
 * bytes, from which tests work out offsets, restore the file or compare. Failing calls are checked
 * for their result, for the session's error and for what must stay unchanged.
 */
#include "test_ob5_child.h"
#include "test_ob5_persist.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <xxhash.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace image = ob5::image;
using namespace ob5test;

namespace {

// Large enough to be stored as a block of its own rather than inline. The offsets below are worked
// out from it, such as the quarter each thread reads or the half that is cut off the file.
constexpr size_t kBlockSize = 3 * kMiB;

// A log store saved with file type 21: 135 "samples" holding a 3 MiB block next to small
// values, and 101 "threshold" holding a value of exactly the block threshold, which stays
// inline.
class Ob5PersistStreamed : public ::testing::Test
{
protected:
    // Runs before each test on a fresh folder. The checks here are EXPECT, because gtest's ASSERT
    // returns from the function and cannot be used in a constructor. The source store ends with
    // the constructor, so a test sees only what reached the file.
    Ob5PersistStreamed()
    {
        const Store source;
        insertBlock(appendNamed(source.root(), kTidData, "samples"), m_block);
        setBytes(appendNamed(source.root(), kTidScalar, "threshold"), kVidData, m_threshold);
        // The type set here is kept in the file: a streamed open reports it again as file type 21,
        // while a store saved without the option reports 0.
        const OB5_Option type21{OB5_OPTION_FILE_TYPE, 1, nullptr};
        EXPECT_EQ(saveFile(source.session(), m_file, &type21, 1), 0) << source.error();
        // Read back after the save, so these are the exact bytes on disk. Tests use the size to
        // place cuts and the content to put the file back.
        m_image = fileBytes(m_file);
    }

    ::testing::AssertionResult openStreamed(const Store& store) const
    {
        // Returns an AssertionResult instead of asserting, so that a test can write
        // ASSERT_TRUE(openStreamed(store)) and stop itself with the reason; an ASSERT inside a
        // helper would end only the helper.
        if (openFile(store.session(), m_file, kStreamedFile) != 0)
            return ::testing::AssertionFailure() << "the streamed open failed: " << store.error();
        // An open that quietly read everything into memory would let the tests pass without
        // touching the file, so the streamed state is checked as well as the result.
        if (OB5_isStreamed(store.session()) != 1)
            return ::testing::AssertionFailure() << "opened, but not streamed";
        return ::testing::AssertionSuccess();
    }

    // Looks the item up again on each call, which also checks that the structure can still be
    // walked when a test calls it after a failure.
    static OB5_Item dataItem(const Store& store) { return OB5_getItem(store.root(), kTidData, 0); }
    static OB5_Item thresholdItem(const Store& store) { return OB5_getItem(store.root(), kTidScalar, 0); }

    // The slice of the original block that a read of this range must give. The caller keeps offset
    // + count within the block, since the iterators are not checked here.
    Bytes expected(uint64_t offset, size_t count) const
    {
        const auto from = m_block.begin() + static_cast<std::ptrdiff_t>(offset);
        return Bytes(from, from + static_cast<std::ptrdiff_t>(count));
    }

    // Changes one byte of the block in the file, in place.
    void damageBlock() const
    {
        // Opened without truncation and written in place, so the file stays the same one: a
        // session that already has it open sees the changed byte too.
        const int fd = ::open(m_file.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        uint8_t byte = 0;
        // The block is stored behind the structure, so a byte 1000 before the end of the file is
        // inside its 3 MiB and the structure stays intact.
        const auto at = static_cast<off_t>(m_image.size() - 1000);
        ASSERT_EQ(::pread(fd, &byte, 1, at), 1);
        // Flipping one bit surely changes the byte, whatever it was. A second call would flip it
        // back, so a test damages the file once per copy of it.
        byte ^= 0x01;
        ASSERT_EQ(::pwrite(fd, &byte, 1, at), 1);
        ::close(fd);
    }

    // Declared first because members are initialised in this order: the path below is built from
    // the folder, and the wide path from that one. Being destroyed last, the folder also outlives
    // the members that name files in it.
    const testsupport::TempDir m_dir;
    const fs::path m_file = m_dir / "log.ob5";
    const std::wstring m_path = m_file.wstring();
    const Bytes m_block = patterned(kBlockSize, 3);
    // Exactly at the limit, so it is the largest value that still lies in the structure and is
    // read by the open itself. It stays readable when the block behind it is cut.
    const Bytes m_threshold = patterned(kMiB, 22);
    Bytes m_image;
};

} // namespace

// The same file is opened once by path and once through a descriptor, and both ways must give the
// same answers.
TEST_F(Ob5PersistStreamed, ReadsRangesFromTheFileByPathAndByDescriptor)
{
    // The test owns this descriptor and closes it after the loop, when the store that read through
    // it is gone.
    const int fd = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const OB5_Location locations[] = {fileLocation(m_path, kStreamedFile), descriptorLocation(fd, kStreamedDescriptor)};
    for (const OB5_Location& location : locations) {
        SCOPED_TRACE(location.kind);
        const Store store;
        ASSERT_EQ(OB5_open(store.session(), &location, nullptr, 0), 0) << store.error();
        EXPECT_EQ(OB5_isStreamed(store.session()), 1);
        const OB5_Item data = dataItem(store);
        EXPECT_EQ(utf8(data, kVidName), "samples");
        EXPECT_EQ(OB5_getValueSize(data, kVidData), kBlockSize);
        const OB5_Value value = OB5_valueHandle(data, kVidData);

        // Each read asks for 100 bytes, and count is what must come back: the last one starts 10
        // bytes before the end of the value, so it is cut to 10 and is not an error.
        struct Read
        {
            uint64_t offset;
            size_t count;
        } reads[] = {{0, 100}, {kMiB, 100}, {kBlockSize - 10, 10}};
        for (const Read& r : reads) {
            // The buffer has the full 100 bytes even for the read that gives fewer, and is shrunk
            // to the expected count only afterwards, so that the comparison covers just the bytes
            // delivered.
            Bytes got(100);
            EXPECT_EQ(OB5_readValue(store.session(), value, r.offset, got.data(), got.size()), r.count) << r.offset;
            got.resize(r.count);
            EXPECT_EQ(got, expected(r.offset, r.count)) << r.offset;
        }
        // The hash is taken over the value's bytes alone, so hashing the original block in memory
        // gives the same number.
        EXPECT_EQ(OB5_getValueHash(data, kVidData), XXH3_64bits(m_block.data(), m_block.size()));
    }
    ::close(fd);
}

// Each thread reads its own quarter through its own stream: 3 MiB over 4 threads is 786432 bytes
// each, with thread t starting at t * 786432.
TEST_F(Ob5PersistStreamed, ThreadsWithTheirOwnStreamsReadDisjointRangesAtOnce)
{
    const Store store;
    ASSERT_TRUE(openStreamed(store));
    const OB5_Value value = OB5_valueHandle(dataItem(store), kVidData);
    constexpr size_t kThreads = 4;
    constexpr size_t kShare = kBlockSize / kThreads;
    // An odd size, so that reads do not line up with round offsets. A share takes eleven full
    // chunks of 65539 bytes and a last one of 65503, which is why the loop takes the smaller of
    // chunk and rest.
    constexpr size_t kChunk = 64 * 1024 + 3;
    std::array<Bytes, kThreads> got;
    std::array<OB5_Stream, kThreads> streams{};
    // Made on the main thread before any reader starts, so a failure to create one stops the test
    // while there are no threads to join.
    for (OB5_Stream& stream : streams) {
        stream = OB5_createStream(store.session());
        ASSERT_NE(stream, nullptr) << store.error();
    }
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs. The arrays are shared by reference, but each thread touches only its own element.
        threads.emplace_back([&, t] {
            got[t].resize(kShare);
            for (size_t done = 0; done < kShare;) {
                const size_t n = std::min(kChunk, kShare - done);
                const uint32_t read = OB5_readStream(streams[t], value, t * kShare + done, got[t].data() + done, n);
                // A short count ends the thread and leaves the rest of its share unfilled; the
                // comparison after the join then reports it under the thread's number.
                if (read != n)
                    return;
                done += n;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(got[t] == expected(t * kShare, kShare)) << "thread " << t;
        // The streams are given back while their session is still open, and each must still be a
        // valid handle after all its reads.
        EXPECT_EQ(OB5_destroyStream(streams[t]), 0);
    }
}

// Eight threads ask for the pointer of a value that is not loaded yet, so they can meet in the
// first load. They must all be given the same buffer.
TEST_F(Ob5PersistStreamed, ManyReadersPinTheSameValueOnce)
{
    const Store store;
    ASSERT_TRUE(openStreamed(store));
    const OB5_Item item = dataItem(store);
    constexpr size_t kReaders = 8;
    // Each thread writes only its own entry, and the entries are read after the joins, so the
    // vector needs no lock.
    std::vector<const void*> pointers(kReaders);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kReaders; ++t)
        threads.emplace_back([&, t] { pointers[t] = OB5_getValuePtr(item, kVidData); });
    for (std::thread& thread : threads)
        thread.join();
    // Checked first: if all loads had failed, the eight null pointers would also be equal to each
    // other.
    ASSERT_NE(pointers[0], nullptr) << store.error();
    EXPECT_EQ(std::count(pointers.begin(), pointers.end(), pointers[0]), static_cast<std::ptrdiff_t>(kReaders))
        << "a second load would free the first reader's bytes";
    const auto* bytes = static_cast<const uint8_t*>(pointers[0]);
    EXPECT_TRUE(std::equal(m_block.begin(), m_block.end(), bytes));
}

// Covers the change from reading on demand to holding the whole store, with one pointer taken
// before the move and one after it.
TEST_F(Ob5PersistStreamed, MoveToRamLoadsEverythingAndLetsTheFileGo)
{
    const Store store;
    ASSERT_TRUE(openStreamed(store));
    const OB5_Item data = dataItem(store);
    const auto* early = static_cast<const uint8_t*>(OB5_getValuePtr(data, kVidData));
    ASSERT_NE(early, nullptr) << store.error();
    EXPECT_TRUE(Bytes(early, early + kBlockSize) == m_block) << "getValuePtr loads the value first";
    // Loading a single value through its pointer does not turn the session into one held in
    // memory.
    EXPECT_EQ(OB5_isStreamed(store.session()), 1);

    ASSERT_EQ(OB5_moveToRam(store.session()), 0) << store.error();
    EXPECT_EQ(OB5_isStreamed(store.session()), 0);
    // Emptying the file proves where the next reads come from: a session that still went to the
    // file could not deliver 3 MiB from it.
    fs::resize_file(m_file, 0);
    const auto* p = static_cast<const uint8_t*>(OB5_getValuePtr(data, kVidData));
    ASSERT_NE(p, nullptr) << store.error();
    EXPECT_TRUE(Bytes(p, p + kBlockSize) == m_block);
    EXPECT_TRUE(bytes(data, kVidData) == m_block);
}

// The order matters: the item is loaded while the file is whole and the file is damaged
// afterwards, so correct bytes can only come from memory. The session as a whole stays streamed.
TEST_F(Ob5PersistStreamed, MoveItemToRamLoadsThatItemOnly)
{
    const Store store;
    ASSERT_TRUE(openStreamed(store));
    const OB5_Item data = dataItem(store);
    ASSERT_EQ(OB5_moveItemToRam(data), 0) << store.error();
    damageBlock();
    EXPECT_TRUE(bytes(data, kVidData) == m_block) << "the item's bytes are in memory now";
    EXPECT_EQ(OB5_isStreamed(store.session()), 1);
}

// getValuePtr promises its pointer until the item's values change. Loading a streamed
// session into memory changes no value, so a pointer taken before must still read the
// bytes; it is read in a child process, where a freed buffer ends the child, not the tests.
TEST_F(Ob5PersistStreamed, GetValuePtrStaysValidWhenTheSessionIsMovedToRam)
{
    // Both ways of loading are run with a store of their own, since the first would leave nothing
    // to load for the second.
    struct Case
    {
        const char* name;
        std::function<int32_t(const Store&)> load;
    } cases[] = {
        {"moveToRam", [](const Store& s) { return OB5_moveToRam(s.session()); }},
        {"moveItemToRam", [](const Store& s) { return OB5_moveItemToRam(dataItem(s)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Store store;
        ASSERT_TRUE(openStreamed(store));
        // Taken before the load, when the session still streams. The load that follows must not
        // free or move this buffer.
        const auto* pointer = static_cast<const uint8_t*>(OB5_getValuePtr(dataItem(store), kVidData));
        ASSERT_NE(pointer, nullptr) << store.error();
        ASSERT_EQ(c.load(store), 0) << store.error();
        // No limit on file size is wanted, only the child process. It compares through the old
        // pointer and reports in words; a child that dies gives no string, which value_or turns
        // into a readable failure.
        const std::optional<std::string> child = runUnderFileSizeLimit(RLIM_INFINITY, [&] {
            return std::equal(m_block.begin(), m_block.end(), pointer) ? std::string("same bytes") : std::string("changed");
        });
        EXPECT_EQ(child.value_or("the child died reading the pointer"), "same bytes");
    }
}

// The damage is done before the open, which does not read the block and so succeeds. Each call
// that needs the whole block has to refuse it, while a read of a part goes through.
TEST_F(Ob5PersistStreamed, ADamagedBlockOpensButFailsWholeReads)
{
    damageBlock();
    const Store store;
    ASSERT_TRUE(openStreamed(store));
    const OB5_Item data = dataItem(store);

    Bytes whole(kBlockSize);
    EXPECT_EQ(OB5_getValue(data, kVidData, whole.data(), whole.size()), 0u);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_CORRUPT_FILE);
    EXPECT_NE(store.error().find("checksum"), std::string::npos) << store.error();
    // The pointer and the hash have no error code of their own: null and 0 are their failures.
    EXPECT_EQ(OB5_getValuePtr(data, kVidData), nullptr);
    EXPECT_EQ(OB5_getValueHash(data, kVidData), 0u);
    // A failed move must leave the session as it was, still streamed, and not half loaded.
    EXPECT_NE(OB5_moveToRam(store.session()), 0);
    EXPECT_EQ(OB5_isStreamed(store.session()), 1);
    const Store other;
    // The copy goes into another session, so the bytes have to be read and checked here instead of
    // being shared by reference to the file.
    EXPECT_EQ(OB5_copyItem(data, other.root()), nullptr);

    const std::wstring copyPath = (m_dir / "copy.ob5").wstring();
    const OB5_Location copy = fileLocation(copyPath);
    EXPECT_EQ(OB5_save(store.session(), &copy, nullptr, 0), OB5_E_CORRUPT_FILE);
    // The folder must hold the original file alone: no copy.ob5 and no partly written file under
    // another name.
    EXPECT_EQ(testsupport::folderEntries(m_dir.path()), std::vector<std::string>{"log.ob5"}) << "a save never passes a damaged block on";

    Bytes part(10);
    // The checksum covers the whole value, so 10 bytes alone cannot be checked against it. They
    // lie at the start, far from the changed byte, and still match.
    EXPECT_EQ(OB5_readValue(store.session(), OB5_valueHandle(data, kVidData), 0, part.data(), part.size()), 10u)
        << "a part is not checked";
    EXPECT_EQ(part, expected(0, 10));

    const Store full;
    const OB5_Location whole2 = fileLocation(m_path);
    EXPECT_EQ(OB5_open(full.session(), &whole2, nullptr, 0), OB5_E_CORRUPT_FILE) << "a full open checks every block";
}

// The cut takes the last 1.5 MiB of the block while a session and a stream have the file open.
// Ranges before the cut still read, and ranges behind it give 0.
TEST_F(Ob5PersistStreamed, AFileShortenedWhileOpenGivesShortCountsAndErrors)
{
    const Store store;
    ASSERT_TRUE(openStreamed(store));
    const OB5_Item data = dataItem(store);
    const OB5_Value value = OB5_valueHandle(data, kVidData);
    const OB5_Stream stream = OB5_createStream(store.session());
    ASSERT_NE(stream, nullptr);
    fs::resize_file(m_file, m_image.size() - kBlockSize / 2);

    Bytes got(100);
    EXPECT_EQ(OB5_readValue(store.session(), value, 0, got.data(), got.size()), 100u) << "before the cut";
    // This range lies wholly in the missing half, so nothing comes back, and the error must say
    // that the file was shortened rather than treat it as the end of the value.
    EXPECT_EQ(OB5_readValue(store.session(), value, kBlockSize - 100, got.data(), got.size()), 0u);
    EXPECT_NE(store.error().find("shortened"), std::string::npos) << store.error();
    EXPECT_EQ(OB5_readStream(stream, value, kBlockSize - 100, got.data(), got.size()), 0u);
    Bytes whole(kBlockSize);
    EXPECT_EQ(OB5_getValue(data, kVidData, whole.data(), whole.size()), 0u);
    EXPECT_NE(OB5_lastError(store.session()), 0);
    EXPECT_EQ(OB5_getValuePtr(data, kVidData), nullptr);
    EXPECT_EQ(utf8(data, kVidName), "samples") << "values in the structure were read at the open";
    EXPECT_EQ(OB5_destroyStream(stream), 0);
}

// The file loses the second half of its block while the session streams it. Every call
// that needs the whole block fails with a text and changes nothing; what the open already
// read (the structure, the value of exactly the threshold size) stays readable.
TEST_F(Ob5PersistStreamed, AFileShortenedUnderTheSessionFailsWholeReadsAndChangesNothing)
{
    const Store store;
    ASSERT_TRUE(openStreamed(store));
    const Store other;
    // The other session is given content beforehand, so that a copy failing half way would show as
    // a difference in its dump.
    appendNamed(other.root(), kTidGauge, "already there");
    const std::string otherBefore = dump(other.root());
    const fs::path existing = m_dir / "existing.ob5";
    ASSERT_EQ(saveFile(other.session(), existing), 0);
    const Bytes existingBefore = fileBytes(existing);
    // Done after the open: the session believes in the full length and meets the missing half only
    // when it reads.
    fs::resize_file(m_file, m_image.size() - m_block.size() / 2);

    Bytes memory(OB5_saveSize(store.session(), nullptr));
    // The size is worked out from the structure and the recorded lengths, so it is right although
    // half of the block is gone.
    ASSERT_EQ(memory.size(), m_image.size()) << "the size needs no value bytes";
    const OB5_Location intoMemory = memoryLocation(memory.data(), memory.size());
    struct Case
    {
        // Each entry returns true when its call failed in the way that call reports failure: a
        // nonzero code, a null item or a hash of 0.
        const char* name;
        std::function<bool()> failed;
    } cases[] = {
        {"moveToRam", [&] { return OB5_moveToRam(store.session()) != 0; }},
        {"moveItemToRam", [&] { return OB5_moveItemToRam(dataItem(store)) != 0; }},
        {"getValueHash", [&] { return OB5_getValueHash(dataItem(store), kVidData) == 0; }},
        {"copyItem into another session", [&] { return OB5_copyItem(dataItem(store), other.root()) == nullptr; }},
        {"copyItem of the root into another session",
         [&] { return OB5_copyItem(store.root(), other.root()) == nullptr; }},
        {"copyValue into another session",
         [&] { return OB5_copyValue(dataItem(store), OB5_getItem(other.root(), kTidGauge, 0), kVidData) != 0; }},
        {"save over an existing file", [&] { return saveFile(store.session(), existing) != 0; }},
        {"save into memory", [&] { return OB5_save(store.session(), &intoMemory, nullptr, 0) != 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.failed());
        // The reading session carries the error, also for the copies whose destination is the
        // other session.
        EXPECT_NE(OB5_lastError(store.session()), 0);
        EXPECT_NE(store.error().find("shortened"), std::string::npos) << store.error();
        EXPECT_EQ(OB5_isStreamed(store.session()), 1);
        EXPECT_EQ(utf8(dataItem(store), kVidName), "samples");
        EXPECT_TRUE(bytes(thresholdItem(store), kVidData) == m_threshold) << "a value of the threshold size is inline";
        // These three comparisons run after each case, so something left behind in the other
        // session, in the existing file or in the folder is pinned on the call that did it.
        EXPECT_TRUE(dump(other.root()) == otherBefore);
        EXPECT_TRUE(fileBytes(existing) == existingBefore);
        EXPECT_EQ(testsupport::folderEntries(m_dir.path()), (std::vector<std::string>{"existing.ob5", "log.ob5"}));
    }
}

// The file being replaced is the one the session reads its block from, so the save must not
// destroy its source before it has copied it.
TEST_F(Ob5PersistStreamed, ASessionCanBeSavedOverItsOwnFile)
{
    const Store store;
    ASSERT_TRUE(openStreamed(store));
    const OB5_Item data = dataItem(store);
    ASSERT_EQ(OB5_setUtf8(data, kVidName, "renamed"), 0);
    const OB5_Location over = fileLocation(m_path);
    ASSERT_EQ(OB5_save(store.session(), &over, nullptr, 0), 0) << store.error();
    EXPECT_TRUE(bytes(data, kVidData) == m_block) << "the session still reads its own descriptor";

    const Store reopened;
    ASSERT_EQ(OB5_open(reopened.session(), &over, nullptr, 0), 0) << reopened.error();
    EXPECT_EQ(utf8(dataItem(reopened), kVidName), "renamed");
    // Comparing whole dumps shows that the renamed item, the inline value and the block all came
    // through the save.
    EXPECT_TRUE(dump(reopened.root()) == dump(store.root()));

    // The same session is then opened from an image in memory, which must end its streamed state.
    ASSERT_EQ(openImage(store.session(), savedImage(reopened.session())), 0);
    EXPECT_EQ(OB5_isStreamed(store.session()), 0) << "memory is read whole";
}

// A caller may keep its last good image in a buffer and save into it again; a save that
// fails half way (the block cannot be read whole any more) must not leave half an image.
TEST_F(Ob5PersistStreamed, AFailedSaveIntoMemoryLeavesThePreviousImageInTheBuffer)
{
    struct Case
    {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"a byte of the block changed", [&] { damageBlock(); }},
        {"the file shortened", [&] { fs::resize_file(m_file, m_image.size() - 10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the file back whole, since the case before has damaged or shortened it.
        writeBytes(m_file, m_image);
        const Store store;
        ASSERT_TRUE(openStreamed(store));
        // Has 64 bytes more than the image needs, and the comparison below covers them too, so a
        // write past the image would be seen as well.
        Bytes buffer(OB5_saveSize(store.session(), nullptr) + 64);
        const OB5_Location into = memoryLocation(buffer.data(), buffer.size());
        ASSERT_EQ(OB5_save(store.session(), &into, nullptr, 0), 0) << store.error();
        const Bytes previous = buffer;

        c.spoil();
        // The new name has seven letters like the old one, so the image keeps its size and the
        // save cannot fail for lack of room. It does change the structure, so writing even the
        // first part would alter the buffer.
        ASSERT_EQ(OB5_setUtf8(dataItem(store), kVidName, "renamed"), 0);
        EXPECT_NE(OB5_save(store.session(), &into, nullptr, 0), 0);
        EXPECT_NE(store.error(), "");
        EXPECT_TRUE(buffer == previous) << "the buffer holds part of the failed image";
    }
}

// The session has an item, a value handle, a bookmark and a stream out when the opens fail, and
// all of them must go on working on the old content.
TEST_F(Ob5PersistStreamed, AFailedOpenLeavesAStreamedSessionReading)
{
    const Store store;
    ASSERT_TRUE(openStreamed(store));
    ASSERT_EQ(OB5_fileType(store.session()), 21);
    const OB5_Item item = dataItem(store);
    const OB5_Value value = OB5_valueHandle(item, kVidData);
    const int32_t bookmark = OB5_createBookmark(item);
    const OB5_Stream stream = OB5_createStream(store.session());
    ASSERT_NE(stream, nullptr);
    const std::string before = dump(store.root());

    // The path now names a damaged store: a new file renamed over it, so the session's own
    // descriptor still sees the old one.
    Bytes damaged = m_image;
    // This byte lies a little behind the header, in the part that a streamed open reads, so the
    // open itself meets the damage.
    damaged[image::kHeaderSize + 3] ^= 0x40;
    writeBytes(m_dir / "damaged.ob5", damaged);
    // On POSIX systems a rename gives the path a new file, while descriptors already open keep the
    // old one. Writing into the file in place would have damaged the session's own data.
    fs::rename(m_dir / "damaged.ob5", m_file);
    const std::string text = "just some text";
    struct Case
    {
        const char* name;
        std::function<int32_t()> open;
    } cases[] = {
        {"its own path, now damaged", [&] { return openFile(store.session(), m_file, kStreamedFile); }},
        {"a missing file", [&] { return openFile(store.session(), m_dir / "missing.ob5", kStreamedFile); }},
        {"a folder", [&] { return openFile(store.session(), m_dir.path(), kStreamedFile); }},
        {"text in memory",
         [&] {
             // The text is long enough to be read but is not a store; it is declared outside the
             // lambda, so the location stays valid during the open.
             const OB5_Location from = memoryLocation(text.data(), text.size());
             return OB5_open(store.session(), &from, nullptr, 0);
         }},
        {"no descriptor left",
         [&] {
             // Lives only until the end of this lambda, around the one open it is meant for.
             const testsupport::DescriptorLimit limit(0);
             return openFile(store.session(), m_dir / "log.ob5", kStreamedFile);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.open(), 0);
        EXPECT_NE(store.error(), "");
        EXPECT_EQ(OB5_isStreamed(store.session()), 1);
        EXPECT_EQ(OB5_fileType(store.session()), 21);
        // The bookmark and the lookup must give the very same handle as before, not just an item
        // with equal values.
        EXPECT_EQ(OB5_getBookmark(store.session(), bookmark), item);
        EXPECT_EQ(dataItem(store), item);
        Bytes tail(64);
        // The last 64 bytes of the block, from offset 3 MiB - 64. Reading through the stream made
        // before the failed opens shows that it still has its file.
        EXPECT_EQ(OB5_readStream(stream, value, m_block.size() - tail.size(), tail.data(), tail.size()), tail.size())
            << store.error();
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), m_block.end() - static_cast<std::ptrdiff_t>(tail.size())));
        EXPECT_TRUE(dump(store.root()) == before) << "every block still reads whole and checked";
    }
    EXPECT_EQ(OB5_destroyStream(stream), 0);
}

// A reopen that succeeds replaces the content: handles into the old tree lapse, while the stream
// belongs to the session and goes on with the new file.
TEST_F(Ob5PersistStreamed, ASuccessfulReopenDetachesOldValueHandlesAndStreamsFollowTheSession)
{
    const Store store;
    ASSERT_TRUE(openStreamed(store));
    const OB5_Item oldItem = dataItem(store);
    const OB5_Value oldValue = OB5_valueHandle(oldItem, kVidData);
    const OB5_Stream stream = OB5_createStream(store.session());
    ASSERT_NE(stream, nullptr);

    const Store other;
    // Differs from the fixture's block in size and in pattern, so bytes of the old file could not
    // pass for it.
    const Bytes replacement = patterned(2 * kMiB, 99);
    insertBlock(appendNamed(other.root(), kTidData, "replacement"), replacement);
    ASSERT_EQ(saveFile(other.session(), m_dir / "other.ob5"), 0) << other.error();
    ASSERT_EQ(openFile(store.session(), m_dir / "other.ob5", kStreamedFile), 0) << store.error();

    uint8_t buffer[16] = {};
    EXPECT_EQ(OB5_isItemDetached(oldItem), 1);
    EXPECT_EQ(OB5_readValue(store.session(), oldValue, 0, buffer, sizeof buffer), 0u);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_DETACHED);
    // The stream is still good, so the 0 here comes from the value handle, which names an item
    // that is gone.
    EXPECT_EQ(OB5_readStream(stream, oldValue, 0, buffer, sizeof buffer), 0u);
    EXPECT_EQ(OB5_fileType(store.session()), 0) << "the new file was saved without type 21";

    const OB5_Value newValue = OB5_valueHandle(dataItem(store), kVidData);
    // The same stream now reads the new file, from the middle of its 2 MiB value.
    EXPECT_EQ(OB5_readStream(stream, newValue, kMiB, buffer, sizeof buffer), sizeof buffer);
    EXPECT_TRUE(std::equal(buffer, buffer + sizeof buffer, replacement.begin() + kMiB));
    EXPECT_EQ(OB5_destroyStream(stream), 0);
}

// Five ways of copying take the block out of a streamed session. The copy must hold its own bytes,
// because the source is released and its file removed before the copy is read.
TEST_F(Ob5PersistStreamed, CopiesIntoAnotherSessionOutliveTheSourceAndItsFile)
{
    struct Case
    {
        const char* name;
        std::function<bool(OB5_Item from, OB5_Item to)> copy;
        // Where the samples item lands in the other session.
        std::function<OB5_Item(OB5_Item root)> landed;
    } cases[] = {
        {"copyItem of the item",
         [](OB5_Item from, OB5_Item to) { return OB5_copyItem(OB5_getItem(from, kTidData, 0), to) != nullptr; },
         [](OB5_Item root) { return OB5_getItem(root, kTidData, 0); }},
        {"copyItem of the root",
         [](OB5_Item from, OB5_Item to) { return OB5_copyItem(from, to) == to; },
         [](OB5_Item root) { return OB5_getItem(root, kTidData, 0); }},
        {"copyContents",
         [](OB5_Item from, OB5_Item to) { return OB5_copyContents(OB5_getItem(from, kTidData, 0), to) == 0; },
         [](OB5_Item root) { return root; }},
        {"copyValues",
         [](OB5_Item from, OB5_Item to) { return OB5_copyValues(OB5_getItem(from, kTidData, 0), to) == 0; },
         [](OB5_Item root) { return root; }},
        {"copyValue",
         [](OB5_Item from, OB5_Item to) { return OB5_copyValue(OB5_getItem(from, kTidData, 0), to, kVidData) == 0; },
         [](OB5_Item root) { return root; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed in each round, so it is written again for the next.
        writeBytes(m_file, m_image);
        const Store target;
        {
            Store source;
            ASSERT_TRUE(openStreamed(source));
            ASSERT_TRUE(c.copy(source.root(), target.root())) << target.error();
            // Released explicitly, inside a scope of its own, so that no open session is left to
            // lend its descriptor to the copy.
            source.release();
        }
        fs::remove(m_file);
        const OB5_Item landed = c.landed(target.root());
        EXPECT_TRUE(bytes(landed, kVidData) == m_block) << target.error();
        // Streamed state does not travel with a copied item: the target holds the bytes in memory.
        EXPECT_EQ(OB5_isStreamed(target.session()), 0);

        const Store reopened;
        // Saving and reopening shows that the copied block is a full value of the target, fit to
        // be written out again.
        ASSERT_EQ(saveFile(target.session(), m_dir / "copy.ob5"), 0) << target.error();
        ASSERT_EQ(openFile(reopened.session(), m_dir / "copy.ob5"), 0) << reopened.error();
        EXPECT_TRUE(dump(reopened.root()) == dump(target.root()));
    }
}

// Walks through the ways a stream call is refused, each with its own error, from a foreign value
// to a stream whose session or whose own handle is gone.
TEST_F(Ob5PersistStreamed, StreamsNeverOutliveTheirChecks)
{
    Store store;
    ASSERT_TRUE(openStreamed(store));
    const OB5_Value value = OB5_valueHandle(dataItem(store), kVidData);
    const Store other;
    const OB5_Item otherItem = appendNamed(other.root(), kTidGauge, "other");
    const OB5_Value otherValue = OB5_valueHandle(otherItem, kVidName);
    const OB5_Stream memoryStream = OB5_createStream(other.session());
    ASSERT_NE(memoryStream, nullptr) << "a session held in memory has streams too";
    uint8_t buffer[16] = {};
    // Sixteen bytes are asked for and six come back: the five letters of the name and its
    // terminating NUL, which also ends the string built from the buffer below.
    EXPECT_EQ(OB5_readStream(memoryStream, otherValue, 0, buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer)), "other");

    const OB5_Stream stream = OB5_createStream(store.session());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(OB5_readStream(stream, otherValue, 0, buffer, sizeof buffer), 0u);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_WRONG_SESSION);
    // A null buffer is refused only as an argument, before any reading; the size of 4 makes clear
    // that bytes were wanted.
    EXPECT_EQ(OB5_readStream(stream, value, 0, nullptr, 4), 0u);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_INVALID_ARGUMENT);
    EXPECT_EQ(OB5_readStream(stream, value, kBlockSize, buffer, sizeof buffer), 0u) << "past the end";

    store.release();
    // The stream handle is still valid here but its session is not. With no session left to hold
    // the error, it is asked for with a null session.
    EXPECT_EQ(OB5_readStream(stream, value, 0, buffer, sizeof buffer), 0u);
    EXPECT_EQ(OB5_lastError(nullptr), OB5_E_DETACHED);
    EXPECT_NE(std::string(OB5_lastErrorString(nullptr)).find("released"), std::string::npos);
    EXPECT_EQ(OB5_destroyStream(stream), 0) << "a stream outliving its session is still destroyed";
    // After the destroy the same call fails differently: the handle itself is unknown now, no
    // longer just detached. A second destroy reports the same.
    EXPECT_EQ(OB5_readStream(stream, value, 0, buffer, sizeof buffer), 0u);
    EXPECT_EQ(OB5_lastError(nullptr), OB5_E_INVALID_HANDLE);
    EXPECT_EQ(OB5_destroyStream(stream), OB5_E_INVALID_HANDLE);
    EXPECT_EQ(OB5_destroyStream(nullptr), OB5_E_INVALID_HANDLE);
    EXPECT_EQ(OB5_destroyStream(memoryStream), 0);
}

// Fuzzing for streamed opens: the blocks are not read, but the header and the structure
// are, so a cut anywhere and a changed byte before the block area must be refused.
TEST_F(Ob5PersistStreamed, StreamedOpensRefuseCutsAndChangesBeforeTheBlocks)
{
    const Store store;
    // The session holds a small tree in memory and a bookmark into it. None of the refused opens
    // may touch them, and the same store goes through all of them.
    const OB5_Item kept = appendNamed(store.root(), kTidGauge, "kept");
    const int32_t bookmark = OB5_createBookmark(kept);
    const std::string before = dump(store.root());
    const auto expectRefused = [&](const std::string& what) {
        EXPECT_NE(openFile(store.session(), m_file, kStreamedFile), 0) << what;
        EXPECT_NE(store.error(), "") << what;
        EXPECT_EQ(OB5_isStreamed(store.session()), 0) << what;
        EXPECT_EQ(OB5_getBookmark(store.session(), bookmark), kept) << what;
        EXPECT_EQ(dump(store.root()), before) << what;
    };

    // The first byte behind header and structure. Changes from here on would be in block bytes,
    // which a streamed open does not read, so they are left out.
    const uint64_t blocksAt = structureEnd(m_image);
    ASSERT_LT(blocksAt, m_image.size());
    // A fixed seed, so a failure repeats with the same bytes.
    std::mt19937 random(4242);
    const int fd = ::open(m_file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Half of the changes hit the header and the first records, the rest anywhere before
    // the blocks (mostly the inline value of the threshold size).
    const uint64_t head = std::min<uint64_t>(blocksAt, 512);
    for (int turn = 0; turn < 600; ++turn) {
        const auto at = static_cast<size_t>(random() % (turn % 2 == 0 ? head : blocksAt));
        // Flips exactly one bit, so the byte surely differs from the original, and the file holds
        // a single error at a time.
        const auto flipped = static_cast<uint8_t>(m_image[at] ^ (1u << (random() % 8)));
        ASSERT_EQ(::pwrite(fd, &flipped, 1, static_cast<off_t>(at)), 1);
        expectRefused("byte " + std::to_string(at) + " changed");
        // Puts the byte back from the kept image before the next turn, so the errors do not add
        // up.
        ASSERT_EQ(::pwrite(fd, &m_image[at], 1, static_cast<off_t>(at)), 1);
    }
    ::close(fd);

    std::vector<uint64_t> cuts;
    for (uint64_t length = 0; length <= head; ++length)
        cuts.push_back(length);
    // From there on the cuts are spread in steps of about a hundredth of the file, which also puts
    // many of them inside the inline value and the block.
    for (uint64_t length = head + 1; length < m_image.size(); length += m_image.size() / 97)
        cuts.push_back(length);
    // The lengths around the end of the structure and one byte short of the whole file are where a
    // check that is off by one would show.
    for (const uint64_t length : {blocksAt - 1, blocksAt, blocksAt + 1, m_image.size() - 1})
        cuts.push_back(length);
    std::sort(cuts.begin(), cuts.end());
    // Goes from the longest cut to the shortest, because resize_file can only take bytes away:
    // growing the file again would fill it with zeros instead of its own content.
    for (auto length = cuts.rbegin(); length != cuts.rend(); ++length) {
        fs::resize_file(m_file, *length);
        expectRefused("cut to " + std::to_string(*length) + " bytes");
    }
}
