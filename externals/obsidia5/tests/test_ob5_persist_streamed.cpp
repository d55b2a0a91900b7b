#include "test_ob5_persist.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <xxhash.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ob5test;

namespace {

constexpr uint16_t kTidData = 135;
constexpr size_t kBlockSize = 3 * kMiB;

// A log store with one 3 MiB data block next to small values, saved to a file.
class Ob5PersistStreamed : public ::testing::Test
{
protected:
    Ob5PersistStreamed()
    {
        const Store source;
        const OB5_Item data = appendNamed(source.root(), kTidData, "samples");
        const OB5_Location record = memoryLocation(m_block.data(), m_block.size());
        EXPECT_EQ(OB5_insertData(data, &record, 0), 0);
        const OB5_Location to = fileLocation(m_path);
        EXPECT_EQ(OB5_save(source.session(), &to, nullptr, 0), 0) << source.error();
        m_fileSize = fs::file_size(m_file);
    }

    int32_t openStreamed(const Store& store) const
    {
        const OB5_Location from = fileLocation(m_path, kStreamedFile);
        return OB5_open(store.session(), &from, nullptr, 0);
    }

    static OB5_Item dataItem(const Store& store) { return OB5_getItem(store.root(), kTidData, 0); }

    Bytes expected(uint64_t offset, size_t count) const
    {
        const auto from = m_block.begin() + static_cast<std::ptrdiff_t>(offset);
        return Bytes(from, from + static_cast<std::ptrdiff_t>(count));
    }

    // Changes one byte of the block in the file, in place.
    void damageBlock() const
    {
        const int fd = ::open(m_file.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        uint8_t byte = 0;
        const auto at = static_cast<off_t>(m_fileSize - 1000);
        ASSERT_EQ(::pread(fd, &byte, 1, at), 1);
        byte ^= 0x01;
        ASSERT_EQ(::pwrite(fd, &byte, 1, at), 1);
        ::close(fd);
    }

    const testsupport::TempDir m_dir;
    const fs::path m_file = m_dir / "log.ob5";
    const std::wstring m_path = m_file.wstring();
    const Bytes m_block = patterned(kBlockSize, 3);
    uint64_t m_fileSize = 0;
};

} // namespace

TEST_F(Ob5PersistStreamed, ReadsRangesFromTheFileByPathAndByDescriptor)
{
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

        struct Read
        {
            uint64_t offset;
            size_t count;
        } reads[] = {{0, 100}, {kMiB, 100}, {kBlockSize - 10, 10}};
        for (const Read& r : reads) {
            Bytes got(100);
            EXPECT_EQ(OB5_readValue(store.session(), value, r.offset, got.data(), got.size()), r.count) << r.offset;
            got.resize(r.count);
            EXPECT_EQ(got, expected(r.offset, r.count)) << r.offset;
        }
        EXPECT_EQ(OB5_getValueHash(data, kVidData), XXH3_64bits(m_block.data(), m_block.size()));
    }
    ::close(fd);
}

TEST_F(Ob5PersistStreamed, ThreadsWithTheirOwnStreamsReadDisjointRangesAtOnce)
{
    const Store store;
    ASSERT_EQ(openStreamed(store), 0) << store.error();
    const OB5_Value value = OB5_valueHandle(dataItem(store), kVidData);
    constexpr size_t kThreads = 4;
    constexpr size_t kShare = kBlockSize / kThreads;
    constexpr size_t kChunk = 64 * 1024 + 3;
    std::array<Bytes, kThreads> got;
    std::array<OB5_Stream, kThreads> streams{};
    for (OB5_Stream& stream : streams) {
        stream = OB5_createStream(store.session());
        ASSERT_NE(stream, nullptr) << store.error();
    }
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            got[t].resize(kShare);
            for (size_t done = 0; done < kShare;) {
                const size_t n = std::min(kChunk, kShare - done);
                const uint32_t read = OB5_readStream(streams[t], value, t * kShare + done, got[t].data() + done, n);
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
        EXPECT_EQ(OB5_destroyStream(streams[t]), 0);
    }
}

TEST_F(Ob5PersistStreamed, MoveToRamLoadsEverythingAndLetsTheFileGo)
{
    const Store store;
    ASSERT_EQ(openStreamed(store), 0) << store.error();
    const OB5_Item data = dataItem(store);
    const auto* early = static_cast<const uint8_t*>(OB5_getValuePtr(data, kVidData));
    ASSERT_NE(early, nullptr) << store.error();
    EXPECT_TRUE(Bytes(early, early + kBlockSize) == m_block) << "getValuePtr loads the value first";
    EXPECT_EQ(OB5_isStreamed(store.session()), 1);

    ASSERT_EQ(OB5_moveToRam(store.session()), 0) << store.error();
    EXPECT_EQ(OB5_isStreamed(store.session()), 0);
    fs::resize_file(m_file, 0);
    const auto* p = static_cast<const uint8_t*>(OB5_getValuePtr(data, kVidData));
    ASSERT_NE(p, nullptr) << store.error();
    EXPECT_TRUE(Bytes(p, p + kBlockSize) == m_block);
    EXPECT_TRUE(bytes(data, kVidData) == m_block);
}

TEST_F(Ob5PersistStreamed, MoveItemToRamLoadsThatItemOnly)
{
    const Store store;
    ASSERT_EQ(openStreamed(store), 0) << store.error();
    const OB5_Item data = dataItem(store);
    ASSERT_EQ(OB5_moveItemToRam(data), 0) << store.error();
    damageBlock();
    EXPECT_TRUE(bytes(data, kVidData) == m_block) << "the item's bytes are in memory now";
    EXPECT_EQ(OB5_isStreamed(store.session()), 1);
}

TEST_F(Ob5PersistStreamed, ADamagedBlockOpensButFailsWholeReads)
{
    damageBlock();
    const Store store;
    ASSERT_EQ(openStreamed(store), 0) << store.error();
    const OB5_Item data = dataItem(store);

    Bytes whole(kBlockSize);
    EXPECT_EQ(OB5_getValue(data, kVidData, whole.data(), whole.size()), 0u);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_CORRUPT_FILE);
    EXPECT_NE(store.error().find("checksum"), std::string::npos) << store.error();
    EXPECT_EQ(OB5_getValuePtr(data, kVidData), nullptr);
    EXPECT_EQ(OB5_getValueHash(data, kVidData), 0u);
    EXPECT_NE(OB5_moveToRam(store.session()), 0);
    EXPECT_EQ(OB5_isStreamed(store.session()), 1);
    const Store other;
    EXPECT_EQ(OB5_copyItem(data, other.root()), nullptr);

    const std::wstring copyPath = (m_dir / "copy.ob5").wstring();
    const OB5_Location copy = fileLocation(copyPath);
    EXPECT_EQ(OB5_save(store.session(), &copy, nullptr, 0), OB5_E_CORRUPT_FILE);
    EXPECT_EQ(testsupport::folderEntries(m_dir.path()), std::vector<std::string>{"log.ob5"}) << "a save never passes a damaged block on";

    Bytes part(10);
    EXPECT_EQ(OB5_readValue(store.session(), OB5_valueHandle(data, kVidData), 0, part.data(), part.size()), 10u)
        << "a part is not checked";
    EXPECT_EQ(part, expected(0, 10));

    const Store full;
    const OB5_Location whole2 = fileLocation(m_path);
    EXPECT_EQ(OB5_open(full.session(), &whole2, nullptr, 0), OB5_E_CORRUPT_FILE) << "a full open checks every block";
}

TEST_F(Ob5PersistStreamed, AFileShortenedWhileOpenGivesShortCountsAndErrors)
{
    const Store store;
    ASSERT_EQ(openStreamed(store), 0) << store.error();
    const OB5_Item data = dataItem(store);
    const OB5_Value value = OB5_valueHandle(data, kVidData);
    const OB5_Stream stream = OB5_createStream(store.session());
    ASSERT_NE(stream, nullptr);
    fs::resize_file(m_file, m_fileSize - kBlockSize / 2);

    Bytes got(100);
    EXPECT_EQ(OB5_readValue(store.session(), value, 0, got.data(), got.size()), 100u) << "before the cut";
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

TEST_F(Ob5PersistStreamed, ASessionCanBeSavedOverItsOwnFile)
{
    const Store store;
    ASSERT_EQ(openStreamed(store), 0) << store.error();
    const OB5_Item data = dataItem(store);
    ASSERT_EQ(OB5_setUtf8(data, kVidName, "renamed"), 0);
    const OB5_Location over = fileLocation(m_path);
    ASSERT_EQ(OB5_save(store.session(), &over, nullptr, 0), 0) << store.error();
    EXPECT_TRUE(bytes(data, kVidData) == m_block) << "the session still reads its own descriptor";

    const Store reopened;
    ASSERT_EQ(OB5_open(reopened.session(), &over, nullptr, 0), 0) << reopened.error();
    EXPECT_EQ(utf8(dataItem(reopened), kVidName), "renamed");
    EXPECT_TRUE(dump(reopened.root()) == dump(store.root()));

    ASSERT_EQ(openImage(store.session(), savedImage(reopened.session())), 0);
    EXPECT_EQ(OB5_isStreamed(store.session()), 0) << "memory is read whole";
}

TEST_F(Ob5PersistStreamed, StreamsNeverOutliveTheirChecks)
{
    Store store;
    ASSERT_EQ(openStreamed(store), 0) << store.error();
    const OB5_Value value = OB5_valueHandle(dataItem(store), kVidData);
    const Store other;
    const OB5_Item otherItem = appendNamed(other.root(), kTidGauge, "other");
    const OB5_Value otherValue = OB5_valueHandle(otherItem, kVidName);
    const OB5_Stream memoryStream = OB5_createStream(other.session());
    ASSERT_NE(memoryStream, nullptr) << "a session held in memory has streams too";
    uint8_t buffer[16] = {};
    EXPECT_EQ(OB5_readStream(memoryStream, otherValue, 0, buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer)), "other");

    const OB5_Stream stream = OB5_createStream(store.session());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(OB5_readStream(stream, otherValue, 0, buffer, sizeof buffer), 0u);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_WRONG_SESSION);
    EXPECT_EQ(OB5_readStream(stream, value, 0, nullptr, 4), 0u);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_INVALID_ARGUMENT);
    EXPECT_EQ(OB5_readStream(stream, value, kBlockSize, buffer, sizeof buffer), 0u) << "past the end";

    store.release();
    EXPECT_EQ(OB5_readStream(stream, value, 0, buffer, sizeof buffer), 0u);
    EXPECT_EQ(OB5_lastError(nullptr), OB5_E_DETACHED);
    EXPECT_NE(std::string(OB5_lastErrorString(nullptr)).find("released"), std::string::npos);
    EXPECT_EQ(OB5_destroyStream(stream), 0) << "a stream outliving its session is still destroyed";
    EXPECT_EQ(OB5_readStream(stream, value, 0, buffer, sizeof buffer), 0u);
    EXPECT_EQ(OB5_lastError(nullptr), OB5_E_INVALID_HANDLE);
    EXPECT_EQ(OB5_destroyStream(stream), OB5_E_INVALID_HANDLE);
    EXPECT_EQ(OB5_destroyStream(nullptr), OB5_E_INVALID_HANDLE);
    EXPECT_EQ(OB5_destroyStream(memoryStream), 0);
}
