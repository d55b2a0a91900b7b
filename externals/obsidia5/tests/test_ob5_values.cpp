#include "test_ob5_fixture.h"

#include "ob5_error.h"
#include "ob5_registry.h"
#include "ob5_session.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <xxhash.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <numeric>

using namespace ob5test;

namespace {

std::vector<uint8_t> counting(size_t n)
{
    std::vector<uint8_t> out(n);
    std::iota(out.begin(), out.end(), uint8_t{1});
    return out;
}

}

TEST(Ob5Values, VidTypeCodesAndDeclaredSizes)
{
    struct Case
    {
        uint16_t vid;
        int32_t code;
        uint32_t size;
        int32_t variable;
        int32_t longVariable;
    } cases[] = {
        {1113, 1, 1, 0, 0},  {1008, 2, 1, 0, 0},  {6000, 2, 1, 0, 0},  {1013, 3, 2, 0, 0}, {1018, 4, 4, 0, 0},
        {1005, 5, 8, 0, 0},  {1100, 5, 8, 0, 0},  {1050, 2, 1, 0, 0},  {1000, 6, 8, 0, 0}, {1002, 7, 0, 1, 0},
        {1135, 8, 0, 0, 1},  {1063, 9, 0, 1, 0},  {1028, 10, 3, 0, 0}, {1003, 11, 5, 0, 0}, {13500, 12, 8, 0, 0},
        {13511, 12, 8, 0, 0}, {13512, 5, 8, 0, 0}, {1169, 0, 0, 0, 0},  {999, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OB5_vidType(c.vid), c.code) << c.vid;
        EXPECT_EQ(OB5_vidSize(c.vid, 0), c.size) << c.vid;
        EXPECT_EQ(OB5_vidSize(c.vid, 1), c.size) << "the flag changes nothing: " << c.vid;
        EXPECT_EQ(OB5_isVariableSize(c.vid), c.variable) << c.vid;
        EXPECT_EQ(OB5_isLongVariableSize(c.vid), c.longVariable) << c.vid;
    }
}

TEST(Ob5Values, SizeZeroStoresTheDeclaredSizeAndReadsCopyTheSmallerCount)
{
    struct Case
    {
        int code;
        uint16_t vid;
        uint32_t stored;
    } cases[] = {
        {1, 1113, 1}, {2, 1008, 1}, {3, 1013, 2}, {4, 1018, 4}, {5, 1005, 8},
        {6, 1000, 8}, {10, 1028, 3}, {11, 1003, 5}, {12, 13500, 8},
    };
    const std::vector<uint8_t> source = counting(16);
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    for (const auto& c : cases) {
        ASSERT_EQ(OB5_setValue(item, c.vid, source.data(), 0), 0) << c.code;
        EXPECT_EQ(OB5_getValueSize(item, c.vid), c.stored) << c.code;
        EXPECT_EQ(bytes(item, c.vid), std::vector<uint8_t>(source.begin(), source.begin() + c.stored)) << c.code;

        std::vector<uint8_t> buffer(32, 0xEE);
        EXPECT_EQ(OB5_getValue(item, c.vid, buffer.data(), c.stored - 1), c.stored - 1) << "short read " << c.code;
        EXPECT_EQ(buffer[c.stored - 1], 0xEE) << "nothing past the requested size " << c.code;
        EXPECT_EQ(OB5_getValue(item, c.vid, buffer.data(), buffer.size()), c.stored) << "long read " << c.code;
    }
}

TEST(Ob5Values, ExplicitSizesAndTextsUpToTheirNul)
{
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    const uint8_t four[4] = {9, 8, 7, 6};
    ASSERT_EQ(OB5_setValue(item, 1013, four, 4), 0);
    EXPECT_EQ(bytes(item, 1013), std::vector<uint8_t>(four, four + 4)) << "an explicit size is stored as given";

    ASSERT_EQ(OB5_setValue(item, kVidUuid, "0123456789ABCDEF0123456789ABCDEF\0garbage", 0), 0);
    EXPECT_EQ(OB5_getValueSize(item, kVidUuid), 33u) << "a compact UUID with its NUL";

    EXPECT_EQ(OB5_getValueSize(item, 1005), 0u);
    EXPECT_EQ(OB5_getValue(item, 1005, nullptr, 0), 0u);
    EXPECT_EQ(OB5_valueHandle(item, 1005), nullptr);
}

TEST(Ob5Values, OrderIsFirstSetAndDeleteThenSetMovesToTheEnd)
{
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    const uint8_t one = 1;
    const uint8_t two = 2;
    for (const uint16_t vid : {1008, 1009, 1010})
        OB5_setValue(item, vid, &one, 1);
    OB5_setValue(item, 1009, &two, 1);
    EXPECT_EQ(valueList(item), (std::vector<uint16_t>{1008, 1009, 1010})) << "overwriting keeps the place";
    EXPECT_EQ(bytes(item, 1009), std::vector<uint8_t>{2});

    OB5_Value handle = OB5_valueHandle(item, 1009);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(OB5_deleteValue(item, 1009), 0);
    EXPECT_EQ(OB5_valueHandle(item, 1009), nullptr);
    uint8_t read = 0;
    EXPECT_EQ(OB5_readValue(store.session(), handle, 0, &read, 1), 0u);
    EXPECT_EQ(OB5_deleteValue(item, 1009), 0) << "deleting what is absent is no failure";

    OB5_setValue(item, 1009, &one, 1);
    EXPECT_EQ(valueList(item), (std::vector<uint16_t>{1008, 1010, 1009}));
    EXPECT_EQ(OB5_readValue(store.session(), handle, 0, &read, 1), 1u) << "a value handle names (item, VID)";
    EXPECT_EQ(read, 1);

    uint16_t first[1] = {};
    EXPECT_EQ(OB5_getValueList(item, first, 1), 3);
    EXPECT_EQ(first[0], 1008);
}

TEST(Ob5Values, ReadValueCopiesWhatLiesPastTheOffset)
{
    struct Case
    {
        uint64_t offset;
        size_t count;
        uint32_t copied;
    } cases[] = {{0, 3, 3}, {0, 100, 20}, {17, 10, 3}, {19, 1, 1}, {20, 1, 0}, {1ull << 40, 4, 0}, {5, 0, 0}};
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    const std::vector<uint8_t> data = counting(20);
    ASSERT_EQ(OB5_setValue(item, kVidData, data.data(), data.size()), 0);
    OB5_Value handle = OB5_valueHandle(item, kVidData);
    for (const auto& c : cases) {
        std::vector<uint8_t> dst(c.count + 1, 0xEE);
        EXPECT_EQ(OB5_readValue(store.session(), handle, c.offset, dst.data(), c.count), c.copied) << c.offset;
        for (uint32_t i = 0; i < c.copied; ++i)
            EXPECT_EQ(dst[i], data[c.offset + i]) << c.offset;
        EXPECT_EQ(dst[c.copied], 0xEE) << c.offset;
    }

    Store other;
    uint8_t byte = 0;
    EXPECT_EQ(OB5_readValue(other.session(), handle, 0, &byte, 1), 0u);
    EXPECT_EQ(OB5_lastError(other.session()), OB5_E_WRONG_SESSION);
}

TEST(Ob5Values, ValuePointerAndHash)
{
    Store store;
    OB5_Item a = append(store.root(), kTidGauge);
    OB5_Item b = append(store.root(), kTidGauge);
    const std::vector<uint8_t> data = counting(40);
    OB5_setValue(a, kVidData, data.data(), data.size());
    OB5_setValue(b, kVidData, data.data(), data.size());
    OB5_setValue(a, 1008, data.data(), 1);

    const auto* p = static_cast<const uint8_t*>(OB5_getValuePtr(a, kVidData));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(p, p + data.size()), data);
    EXPECT_EQ(*static_cast<const uint8_t*>(OB5_getValuePtr(a, 1008)), data[0]) << "inline values have a pointer too";
    EXPECT_EQ(OB5_getValuePtr(a, 1009), nullptr);

    EXPECT_EQ(OB5_getValueHash(a, kVidData), XXH3_64bits(data.data(), data.size()));
    EXPECT_EQ(OB5_getValueHash(a, kVidData), OB5_getValueHash(b, kVidData));
    EXPECT_NE(OB5_getValueHash(a, kVidData), OB5_getValueHash(a, 1008));
    EXPECT_EQ(OB5_getValueHash(a, 1009), 0u);
}

TEST(Ob5Values, InsertDataStoresTheBlockAndItsSize)
{
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    OB5_setUtf8(item, kVidName, "first");
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    OB5_Location block = memoryLocation(five, 5);
    ASSERT_EQ(OB5_insertData(item, &block, 0), 0);
    EXPECT_EQ(bytes(item, kVidData), std::vector<uint8_t>(five, five + 5));
    EXPECT_EQ(bytes(item, kVidDataSize), (std::vector<uint8_t>{5, 0, 0, 0}));
    EXPECT_EQ(valueList(item), (std::vector<uint16_t>{kVidName, kVidData, kVidDataSize}));

    const std::vector<uint8_t> larger = counting(300);
    block = memoryLocation(larger.data(), larger.size());
    ASSERT_EQ(OB5_insertData(item, &block, 0), 0);
    EXPECT_EQ(bytes(item, kVidData), larger);
    EXPECT_EQ(bytes(item, kVidDataSize), (std::vector<uint8_t>{0x2C, 1, 0, 0}));
    EXPECT_EQ(valueList(item), (std::vector<uint16_t>{kVidName, kVidData, kVidDataSize}));

    block = memoryLocation(nullptr, 0);
    ASSERT_EQ(OB5_insertData(item, &block, 0), 0);
    EXPECT_EQ(valueList(item), (std::vector<uint16_t>{kVidName})) << "an empty block deletes both";
}

TEST(Ob5Values, InsertDataReadsAWholeFile)
{
    testsupport::TempDir dir;
    const auto path = dir / "block.bin";
    const std::vector<uint8_t> content = counting(1000);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), 1000);
    const auto emptyPath = dir / "empty.bin";
    std::ofstream(emptyPath, std::ios::binary).flush();

    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    const std::wstring wide = path.wstring();
    OB5_Location block{};
    block.kind = OB5_LOCATION_FILE;
    block.pointer = wide.c_str();
    ASSERT_EQ(OB5_insertData(item, &block, 0), 0) << store.error();
    EXPECT_EQ(bytes(item, kVidData), content);
    EXPECT_EQ(bytes(item, kVidDataSize), (std::vector<uint8_t>{0xE8, 3, 0, 0}));

    const std::wstring emptyWide = emptyPath.wstring();
    block.pointer = emptyWide.c_str();
    ASSERT_EQ(OB5_insertData(item, &block, 0), 0);
    EXPECT_TRUE(valueList(item).empty());

    const std::wstring missing = (dir / "missing.bin").wstring();
    block.pointer = missing.c_str();
    EXPECT_EQ(OB5_insertData(item, &block, 0), OB5_E_FILE);
    EXPECT_NE(store.error().find("missing.bin"), std::string::npos) << store.error();
    const std::wstring folder = dir.path().wstring();
    block.pointer = folder.c_str();
    EXPECT_EQ(OB5_insertData(item, &block, 0), OB5_E_FILE);
    EXPECT_TRUE(valueList(item).empty());
}

namespace {

// Value bytes that stay in a "file" held in memory, read the way a session reads its file:
// parts as asked, whole blocks with their checksum checked.
class FakeFile : public ob5::BlockReader
{
public:
    ob5::FileBlock add(const std::vector<uint8_t>& bytes)
    {
        const ob5::FileBlock block{m_content.size(), static_cast<uint32_t>(bytes.size()),
                                   XXH3_64bits(bytes.data(), bytes.size())};
        m_content.insert(m_content.end(), bytes.begin(), bytes.end());
        return block;
    }
    ob5::FileBlock add(const std::string& text) { return add(std::vector<uint8_t>(text.begin(), text.end())); }
    void corrupt(uint64_t offset) { m_content[offset] ^= 0xFF; }
    int reads() const { return m_reads; }

    void read(const ob5::FileBlock& block, uint64_t offset, void* dst, size_t count) const override
    {
        ++m_reads;
        EXPECT_LE(offset + count, block.length) << "reads stay inside their block";
        const uint8_t* from = m_content.data() + block.offset + offset;
        if (offset == 0 && count == block.length && XXH3_64bits(from, count) != block.checksum)
            ob5::fail(OB5_E_CORRUPT_FILE, "block checksum mismatch");
        std::memcpy(dst, from, count);
    }

private:
    std::vector<uint8_t> m_content;
    mutable std::atomic<int> m_reads{0};
};

struct FileBackedStore
{
    Store store;
    std::shared_ptr<FakeFile> file = std::make_shared<FakeFile>();
    std::vector<uint8_t> data = counting(3000);
    ob5::FileBlock dataBlock;

    // A root with one gauge whose name and data lie in the file.
    FileBackedStore()
    {
        const ob5::FileBlock name = file->add(std::string("file gauge\0", 11));
        dataBlock = file->add(data);
        auto root = std::make_unique<ob5::Node>(0);
        auto gauge = std::make_unique<ob5::Node>(kTidGauge);
        gauge->values.set(kVidName, ob5::Value::inFile(name));
        gauge->values.set(kVidData, ob5::Value::inFile(dataBlock));
        root->appendChild(std::move(gauge));
        ob5::findSession(store.session())->replaceContent(std::move(root), file);
    }
    OB5_Item gauge() const { return OB5_getItem(store.root(), kTidGauge, 0); }
};

}

TEST(Ob5FileValues, EveryReadGoesThroughTheSessionsReader)
{
    FileBackedStore f;
    OB5_Item gauge = f.gauge();
    EXPECT_EQ(OB5_isStreamed(f.store.session()), 1);

    EXPECT_EQ(OB5_getValueSize(gauge, kVidData), 3000u);
    EXPECT_EQ(bytes(gauge, kVidData), f.data);
    std::vector<uint8_t> part(50);
    EXPECT_EQ(OB5_readValue(f.store.session(), OB5_valueHandle(gauge, kVidData), 1000, part.data(), 50), 50u);
    EXPECT_EQ(part, std::vector<uint8_t>(f.data.begin() + 1000, f.data.begin() + 1050));
    EXPECT_EQ(OB5_getValueHash(gauge, kVidData), XXH3_64bits(f.data.data(), f.data.size()));
    EXPECT_EQ(utf8(gauge, kVidName), "file gauge");
    EXPECT_EQ(OB5_findShallowUtf8(f.store.root(), kTidGauge, kVidName, "file gauge"), gauge);

    OB5_Item owner = append(f.store.root(), kTidGroup);
    ASSERT_EQ(OB5_createReference(owner, 1, kVidName, gauge), 0) << f.store.error();
    EXPECT_EQ(OB5_getReference(owner, 1), gauge);

    Store other;
    OB5_Item copy = OB5_copyItem(gauge, other.root());
    ASSERT_NE(copy, nullptr) << other.error();
    EXPECT_EQ(OB5_isStreamed(other.session()), 0);
    EXPECT_EQ(dump(copy), dump(gauge));
    EXPECT_EQ(OB5_areValuesEqual(copy, gauge), 1);
    EXPECT_EQ(OB5_isValueEqual(kVidData, copy, gauge), 1);
    EXPECT_GT(f.file->reads(), 0);
}

TEST(Ob5FileValues, PointersLoadOnceAndMoveToRamLetsTheFileGo)
{
    FileBackedStore f;
    OB5_Item gauge = f.gauge();
    const auto* p = static_cast<const uint8_t*>(OB5_getValuePtr(gauge, kVidData));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 3000), f.data);
    const int readsAfterLoad = f.file->reads();
    EXPECT_EQ(OB5_getValuePtr(gauge, kVidData), p);
    EXPECT_EQ(bytes(gauge, kVidData), f.data);
    EXPECT_EQ(f.file->reads(), readsAfterLoad) << "a loaded value is read from memory";

    ASSERT_EQ(OB5_moveItemToRam(gauge), 0);
    ASSERT_EQ(OB5_moveToRam(f.store.session()), 0);
    EXPECT_EQ(OB5_isStreamed(f.store.session()), 0);
    f.file->corrupt(f.dataBlock.offset);
    EXPECT_EQ(bytes(gauge, kVidData), f.data) << "nothing is read from the file any more";
    EXPECT_EQ(utf8(gauge, kVidName), "file gauge");
}

TEST(Ob5FileValues, ACorruptBlockFailsWholeReadsButNotPartialOnes)
{
    FileBackedStore f;
    OB5_Item gauge = f.gauge();
    f.file->corrupt(f.dataBlock.offset + 10);

    std::vector<uint8_t> whole(3000);
    EXPECT_EQ(OB5_getValue(gauge, kVidData, whole.data(), whole.size()), 0u);
    EXPECT_EQ(OB5_lastError(f.store.session()), OB5_E_CORRUPT_FILE);
    EXPECT_NE(f.store.error().find("checksum"), std::string::npos);
    EXPECT_EQ(OB5_getValueHash(gauge, kVidData), 0u);
    EXPECT_EQ(OB5_getValuePtr(gauge, kVidData), nullptr);
    Store other;
    EXPECT_EQ(OB5_copyItem(gauge, other.root()), nullptr);
    EXPECT_EQ(OB5_getItemCount(other.root(), kTidGauge), 0) << "a failed copy adds nothing";
    EXPECT_NE(OB5_moveToRam(f.store.session()), 0);
    EXPECT_EQ(OB5_isStreamed(f.store.session()), 1) << "the file stays while values still need it";

    std::vector<uint8_t> part(5);
    EXPECT_EQ(OB5_readValue(f.store.session(), OB5_valueHandle(gauge, kVidData), 100, part.data(), 5), 5u);
}

TEST(Ob5FileValues, ReplacingTheTreeDetachesOldHandlesAndClearsBookmarks)
{
    Store store;
    OB5_Item old = appendNamed(store.root(), kTidGauge, "old");
    const OB5_Item oldRoot = store.root();
    const int32_t bookmark = OB5_createBookmark(old);
    OB5_setValue(old, 1, "x", 1);
    OB5_getItem(store.root(), kTidGauge, 5); // leaves an error behind

    auto root = std::make_unique<ob5::Node>(0);
    root->appendChild(std::make_unique<ob5::Node>(kTidScalar));
    ob5::findSession(store.session())->replaceContent(std::move(root), nullptr);

    EXPECT_EQ(OB5_lastError(store.session()), OB5_OK) << "an open starts without an error";
    EXPECT_EQ(OB5_isItemDetached(old), 1);
    EXPECT_EQ(OB5_isItemDetached(oldRoot), 1);
    EXPECT_NE(store.root(), oldRoot);
    EXPECT_EQ(typeList(store.root()), (std::vector<uint16_t>{kTidScalar}));
    EXPECT_EQ(OB5_getBookmark(store.session(), bookmark), nullptr);
    EXPECT_NE(OB5_createBookmark(store.root()), bookmark) << "numbers are still never reused";
}
