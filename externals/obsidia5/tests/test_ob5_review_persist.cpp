// Persistence seen from outside: shapes of trees over every open and save route, bytes
// that depend on the tree only, streamed sessions whose file shrinks or whose open fails,
// copies that outlive their source, descriptors the engine keeps or lets go, and pointers
// handed out by getValuePtr.

#include "test_ob5_child.h"
#include "test_ob5_persist.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace image = ob5::image;
using namespace ob5test;

namespace {

constexpr uint16_t kTidData = 135;
constexpr uint16_t kVidU32 = 1018;
constexpr uint16_t kVidReal = 1005;
constexpr uint16_t kVidLarge = 1190;

mode_t permissions(const fs::path& path)
{
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

int32_t saveFile(OB5_Session session, const fs::path& file, const OB5_Option* options = nullptr, uint32_t count = 0)
{
    const std::wstring wide = file.wstring();
    const OB5_Location to = fileLocation(wide);
    return OB5_save(session, &to, options, count);
}

int32_t openFile(OB5_Session session, const fs::path& file, uint32_t kind = OB5_LOCATION_FILE)
{
    const std::wstring wide = file.wstring();
    const OB5_Location from = fileLocation(wide, kind);
    return OB5_open(session, &from, nullptr, 0);
}

// The image with the one-byte value `record` (its 7-byte record and its byte) made empty,
// every length and checksum after it made to fit: a store no call of ours can make, since
// a value set through the interface has at least one byte.
Bytes withEmptyValue(Bytes bytes, const Bytes& record)
{
    const auto at = std::search(bytes.begin() + image::kHeaderSize, bytes.end(), record.begin(), record.end());
    if (at == bytes.end())
        return {};
    const auto recordAt = static_cast<size_t>(at - bytes.begin());
    write32(bytes, recordAt + image::kValueSizeOffset, 0);
    bytes.erase(at + static_cast<std::ptrdiff_t>(record.size()) - 1);
    for (const size_t field : {image::kFileSizeOffset, image::kStructureLengthOffset, image::kBlockAreaOffsetOffset})
        write64(bytes, field, read64(bytes, field) - 1);
    reseal(bytes);
    return bytes;
}

void setBytes(OB5_Item item, uint16_t vid, const Bytes& value)
{
    ASSERT_EQ(OB5_setValue(item, vid, value.data(), value.size()), 0);
}

void insertBlock(OB5_Item item, const Bytes& block)
{
    const OB5_Location record = memoryLocation(block.data(), block.size());
    ASSERT_EQ(OB5_insertData(item, &record, 0), 0);
}

// ---- every route a store takes to a file or memory and back ----

enum class Route
{
    kFile,
    kStreamedFile,
    kDescriptor,
    kStreamedDescriptor,
    kMemory,
    kMemoryWithStreamedFlag,
    kStreamedThenSavedOverItsOwnFile,
};

// Opens a descriptor of the file at its end and closes it as soon as the open returns.
int32_t openThroughDescriptor(OB5_Session into, const fs::path& file, uint32_t kind)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ::lseek(fd, 0, SEEK_END);
    const OB5_Location from = descriptorLocation(fd, kind);
    const int32_t status = OB5_open(into, &from, nullptr, 0);
    ::close(fd);
    return status;
}

// Saves `from` the route's way, opens the result in `into` and answers the bytes the last
// save wrote (empty when a step failed).
Bytes saveAndOpen(Route route, OB5_Session from, OB5_Session into, const fs::path& file)
{
    if (route == Route::kMemory || route == Route::kMemoryWithStreamedFlag) {
        const Bytes image = savedImage(from);
        OB5_Location location = memoryLocation(image.data(), image.size());
        if (route == Route::kMemoryWithStreamedFlag)
            location.kind |= OB5_LOCATION_STREAMED;
        return !image.empty() && OB5_open(into, &location, nullptr, 0) == 0 ? image : Bytes();
    }
    if (saveFile(from, file) != 0)
        return {};
    int32_t status = -1;
    switch (route) {
    case Route::kFile:
        status = openFile(into, file);
        break;
    case Route::kStreamedFile:
        status = openFile(into, file, kStreamedFile);
        break;
    case Route::kDescriptor:
        status = openThroughDescriptor(into, file, OB5_LOCATION_DESCRIPTOR);
        break;
    case Route::kStreamedDescriptor:
        status = openThroughDescriptor(into, file, kStreamedDescriptor);
        break;
    case Route::kStreamedThenSavedOverItsOwnFile:
        if (openFile(into, file, kStreamedFile) == 0 && saveFile(into, file) == 0)
            status = openFile(into, file, kStreamedFile);
        break;
    default:
        break;
    }
    return status == 0 ? fileBytes(file) : Bytes();
}

struct Shape
{
    const char* name;
    std::function<void(OB5_Item root)> build;
    uint64_t blocks; // values above the threshold
};

void buildEmptyItems(OB5_Item root)
{
    append(root, kTidGauge);
    appendNamed(root, kTidScalar, "between two empty items");
    append(append(root, kTidGauge), kTidGroup);
    // An item that had values and children and lost them all.
    const OB5_Item emptied = appendNamed(root, kTidPages, "emptied");
    append(emptied, kTidGroup);
    OB5_deleteValue(emptied, kVidName);
    OB5_deleteItems(emptied, kTidGroup);
}

void buildThresholdValues(OB5_Item root)
{
    const OB5_Item item = append(root, kTidData);
    setBytes(item, kVidData, patterned(kMiB, 1));
    setBytes(item, kVidLarge, patterned(kMiB + 1, 2));
    setBytes(item, kVidU32, patterned(8, 3));
    setBytes(item, kVidReal, patterned(9, 4));
    setBytes(item, kVidName, patterned(1, 5));
}

void buildDeepChain(OB5_Item root)
{
    OB5_Item item = root;
    for (int i = 0; i < 100000; ++i)
        item = append(item, kTidGroup);
    OB5_setUtf8(item, kVidName, "bottom");
}

void buildWideWithReturningType(OB5_Item root)
{
    ASSERT_EQ(OB5_appendItems(root, kTidScalar, 20000), 0);
    for (int32_t i = 0; i < 20000; i += 997)
        OB5_setValue(OB5_getItem(root, kTidScalar, i), kVidU32, &i, sizeof i);
    append(root, kTidGauge);
    appendNamed(root, kTidPages, "pages");
    OB5_deleteItems(root, kTidGauge);
    appendNamed(root, kTidGauge, "back at the end");
}

// ---- trees that are equal however they were made ----

// The tree every builder of the determinism test ends with.
struct TargetTree
{
    Bytes block = patterned(kMiB + kMiB / 2, 11);

    void fillA(OB5_Item a) const
    {
        OB5_setUtf8(a, kVidName, "a");
        const uint32_t seven = 7;
        OB5_setValue(a, kVidU32, &seven, sizeof seven);
        insertBlock(a, block);
    }

    void fillC(OB5_Item c) const
    {
        OB5_setUtf8(c, kVidName, "c");
        appendNamed(c, kTidGroup, "deep");
    }

    // root "root"; 109 "a" {name, u32, data, data size}; 109 "b"; 101 "c" with 110 "deep".
    void direct(OB5_Item root) const
    {
        OB5_setUtf8(root, kVidName, "root");
        fillA(append(root, kTidGauge));
        appendNamed(root, kTidGauge, "b");
        fillC(append(root, kTidScalar));
    }
};

// Saves what `build` makes to `file` and opens `into` streamed from it.
void openStreamedCopyOf(OB5_Session into, const std::function<void(OB5_Item)>& build, const fs::path& file)
{
    const Store source;
    build(source.root());
    ASSERT_EQ(saveFile(source.session(), file), 0) << source.error();
    ASSERT_EQ(openFile(into, file, kStreamedFile), 0) << OB5_lastErrorString(into);
    ASSERT_EQ(OB5_isStreamed(into), 1);
}

// ---- a streamed store on disk ----

// A store of two items saved with file type 21: 135 "samples" holding a 3 MiB block, and
// 101 "threshold" holding a value of exactly the block threshold, which stays inline.
class Ob5ReviewPersistStreamed : public ::testing::Test
{
protected:
    Ob5ReviewPersistStreamed()
    {
        const Store source;
        const OB5_Item samples = appendNamed(source.root(), kTidData, "samples");
        insertBlock(samples, m_block);
        setBytes(appendNamed(source.root(), kTidScalar, "threshold"), kVidData, m_threshold);
        const OB5_Option type21{OB5_OPTION_FILE_TYPE, 1, nullptr};
        EXPECT_EQ(saveFile(source.session(), m_file, &type21, 1), 0) << source.error();
        m_image = fileBytes(m_file);
    }

    void openStreamed(const Store& store) const
    {
        ASSERT_EQ(openFile(store.session(), m_file, kStreamedFile), 0) << store.error();
        ASSERT_EQ(OB5_isStreamed(store.session()), 1);
    }

    static OB5_Item samples(const Store& store) { return OB5_getItem(store.root(), kTidData, 0); }
    static OB5_Item thresholdItem(const Store& store) { return OB5_getItem(store.root(), kTidScalar, 0); }

    const testsupport::TempDir m_dir;
    const fs::path m_file = m_dir / "log.ob5";
    const Bytes m_block = patterned(3 * kMiB, 21);
    const Bytes m_threshold = patterned(kMiB, 22);
    Bytes m_image;
};

} // namespace

TEST(Ob5ReviewPersistRoundTrip, EveryShapeSurvivesEveryRouteWithExactSizesAndTheSameBytes)
{
    const Shape shapes[] = {
        {"items without values or children", buildEmptyItems, 0},
        {"values at the block threshold and one byte above", buildThresholdValues, 1},
        {"100 000 nested items", buildDeepChain, 0},
        {"20 000 siblings and a type that left and came back", buildWideWithReturningType, 0},
    };
    struct RouteCase
    {
        const char* name;
        Route route;
        int32_t streamed;
    } routes[] = {
        {"file (2)", Route::kFile, 0},
        {"streamed file (0x22)", Route::kStreamedFile, 1},
        {"descriptor at its end, closed at once (4)", Route::kDescriptor, 0},
        {"streamed descriptor at its end, closed at once (0x24)", Route::kStreamedDescriptor, 1},
        {"memory (8)", Route::kMemory, 0},
        {"memory with the streamed flag (0x28)", Route::kMemoryWithStreamedFlag, 0},
        {"streamed, saved over its own file and reopened in place", Route::kStreamedThenSavedOverItsOwnFile, 1},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const Store original;
        shape.build(original.root());
        const std::string tree = dump(original.root());
        const uint64_t size = OB5_saveSize(original.session(), nullptr);
        const Bytes reference = savedImage(original.session());
        ASSERT_EQ(reference.size(), size) << original.error();
        EXPECT_EQ(read64(reference, image::kBlockCountOffset), shape.blocks);
        for (const RouteCase& r : routes) {
            SCOPED_TRACE(r.name);
            const testsupport::TempDir dir;
            const Store reopened;
            const Bytes written = saveAndOpen(r.route, original.session(), reopened.session(), dir / "shape.ob5");
            ASSERT_FALSE(written.empty()) << original.error() << " / " << reopened.error();
            EXPECT_TRUE(written == reference) << "the bytes depend on the tree only";
            EXPECT_EQ(OB5_isStreamed(reopened.session()), r.streamed);
            EXPECT_TRUE(dump(reopened.root()) == tree);
            EXPECT_EQ(OB5_saveSize(reopened.session(), nullptr), size);
            EXPECT_TRUE(savedImage(reopened.session()) == reference) << "saving the reopened session";
        }
    }
}

TEST(Ob5ReviewPersistRoundTrip, EqualTreesBuiltDifferentlySaveToTheSameBytes)
{
    const TargetTree target;
    const testsupport::TempDir dir;
    struct Builder
    {
        const char* name;
        std::function<void(const Store&)> build;
    } builders[] = {
        {"appended out of order and moved",
         [&](const Store& s) {
             const OB5_Item root = s.root();
             appendNamed(root, kTidGauge, "b");
             target.fillC(append(root, kTidScalar));
             target.fillA(append(root, kTidGauge));
             OB5_moveItem(root, kTidGauge, 1, 0);
             OB5_setUtf8(root, kVidName, "root");
         }},
        {"retyped, with a type that came and went",
         [&](const Store& s) {
             const OB5_Item root = s.root();
             OB5_setUtf8(root, kVidName, "root");
             const OB5_Item c = append(root, kTidPages);
             target.fillC(c);
             target.fillA(append(root, kTidGauge));
             appendNamed(root, kTidGauge, "b");
             append(root, kTidGroup);
             OB5_deleteItems(root, kTidGroup);
             OB5_changeTid(c, kTidScalar);
         }},
        {"values overwritten through other sizes and encodings",
         [&](const Store& s) {
             const OB5_Item root = s.root();
             OB5_setUtf8(root, kVidName, "a much longer name kept on the heap");
             OB5_setUtf16(root, kVidName, L"root");
             const OB5_Item a = append(root, kTidGauge);
             OB5_setUtf16(a, kVidName, L"a");
             const uint32_t zero = 0;
             OB5_setValue(a, kVidU32, &zero, sizeof zero);
             insertBlock(a, patterned(kMiB * 2, 12));
             const uint32_t seven = 7;
             OB5_setValue(a, kVidU32, &seven, sizeof seven);
             insertBlock(a, target.block);
             appendNamed(root, kTidGauge, "b");
             target.fillC(append(root, kTidScalar));
         }},
        {"copied from another session that is gone",
         [&](const Store& s) {
             const Store other;
             target.direct(other.root());
             ASSERT_EQ(OB5_copyItem(other.root(), s.root()), s.root());
         }},
        {"streamed with its block pinned in memory",
         [&](const Store& s) {
             openStreamedCopyOf(s.session(), [&](OB5_Item root) { target.direct(root); }, dir / "pinned.ob5");
             ASSERT_NE(OB5_getValuePtr(OB5_getItem(s.root(), kTidGauge, 0), kVidData), nullptr) << s.error();
         }},
        {"streamed, the block item copied within the session",
         [&](const Store& s) {
             const auto holderTree = [&](OB5_Item root) {
                 target.fillA(append(append(root, kTidPages), kTidGauge));
                 appendNamed(root, kTidGauge, "b");
                 target.fillC(append(root, kTidScalar));
                 OB5_setUtf8(root, kVidName, "root");
             };
             openStreamedCopyOf(s.session(), holderTree, dir / "holder.ob5");
             const OB5_Item root = s.root();
             const OB5_Item holder = OB5_getItem(root, kTidPages, 0);
             ASSERT_NE(OB5_copyItem(OB5_getItem(holder, kTidGauge, 0), root), nullptr) << s.error();
             OB5_moveItem(root, kTidGauge, 1, 0);
             OB5_deleteItem(holder);
         }},
        {"streamed, then moved to memory",
         [&](const Store& s) {
             openStreamedCopyOf(s.session(), [&](OB5_Item root) { target.direct(root); }, dir / "moved.ob5");
             ASSERT_EQ(OB5_moveToRam(s.session()), 0) << s.error();
         }},
    };
    const Store reference;
    target.direct(reference.root());
    const Bytes expected = savedImage(reference.session());
    ASSERT_FALSE(expected.empty());
    for (const Builder& b : builders) {
        SCOPED_TRACE(b.name);
        const Store store;
        b.build(store);
        ASSERT_EQ(dump(store.root()), dump(reference.root()));
        EXPECT_EQ(OB5_saveSize(store.session(), nullptr), expected.size());
        EXPECT_TRUE(savedImage(store.session()) == expected);
        ASSERT_EQ(saveFile(store.session(), dir / "built.ob5"), 0) << store.error();
        EXPECT_TRUE(fileBytes(dir / "built.ob5") == expected);
    }
}

TEST(Ob5ReviewPersistRoundTrip, AnEmptyValueInAFileKeepsItsPlaceAndSavesBack)
{
    const Store source;
    const OB5_Item item = append(source.root(), kTidScalar);
    const uint32_t seven = 7;
    OB5_setValue(item, kVidU32, &seven, sizeof seven);
    OB5_setUtf8(item, kVidName, "");
    OB5_setValue(item, kVidReal, &seven, sizeof seven);
    // VID 1002, stored inline, one byte: the NUL of the empty text.
    const Bytes record = {0xEA, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    const Bytes image = withEmptyValue(savedImage(source.session()), record);
    ASSERT_FALSE(image.empty());

    const testsupport::TempDir dir;
    writeBytes(dir / "empty.ob5", image);
    struct Case
    {
        const char* name;
        std::function<int32_t(const Store&)> open;
    } cases[] = {
        {"memory", [&](const Store& s) { return openImage(s.session(), image); }},
        {"file", [&](const Store& s) { return openFile(s.session(), dir / "empty.ob5"); }},
        {"streamed file", [&](const Store& s) { return openFile(s.session(), dir / "empty.ob5", kStreamedFile); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Store store;
        ASSERT_EQ(c.open(store), 0) << store.error();
        const OB5_Item opened = OB5_getItem(store.root(), kTidScalar, 0);
        EXPECT_EQ(valueList(opened), (std::vector<uint16_t>{kVidU32, kVidName, kVidReal}));
        EXPECT_EQ(OB5_getValueSize(opened, kVidName), 0u);
        EXPECT_NE(OB5_valueHandle(opened, kVidName), nullptr) << "present, though empty";
        EXPECT_EQ(OB5_getUtf8(opened, kVidName, nullptr, 0), 0u);
        uint8_t buffer[4] = {};
        EXPECT_EQ(OB5_readValue(store.session(), OB5_valueHandle(opened, kVidName), 0, buffer, sizeof buffer), 0u);
        EXPECT_EQ(OB5_saveSize(store.session(), nullptr), image.size());
        EXPECT_TRUE(savedImage(store.session()) == image);
    }
}

// getValuePtr promises its pointer until the item's values change. Loading a streamed
// session into memory changes no value, so a pointer taken before must still read the
// bytes; it is read in a child process, where a freed buffer ends the child, not the tests.
TEST_F(Ob5ReviewPersistStreamed, GetValuePtrStaysValidWhenTheSessionIsMovedToRam)
{
    struct Case
    {
        const char* name;
        std::function<int32_t(const Store&)> load;
    } cases[] = {
        {"moveToRam", [](const Store& s) { return OB5_moveToRam(s.session()); }},
        {"moveItemToRam", [](const Store& s) { return OB5_moveItemToRam(samples(s)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Store store;
        openStreamed(store);
        const auto* pointer = static_cast<const uint8_t*>(OB5_getValuePtr(samples(store), kVidData));
        ASSERT_NE(pointer, nullptr) << store.error();
        ASSERT_EQ(c.load(store), 0) << store.error();
        const std::optional<std::string> child = runUnderFileSizeLimit(RLIM_INFINITY, [&] {
            return std::equal(m_block.begin(), m_block.end(), pointer) ? std::string("same bytes") : std::string("changed");
        });
        EXPECT_EQ(child.value_or("the child died reading the pointer"), "same bytes");
    }
}

TEST_F(Ob5ReviewPersistStreamed, ManyReadersPinTheSameValueOnce)
{
    const Store store;
    openStreamed(store);
    const OB5_Item item = samples(store);
    constexpr size_t kReaders = 8;
    std::vector<const void*> pointers(kReaders);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kReaders; ++t)
        threads.emplace_back([&, t] { pointers[t] = OB5_getValuePtr(item, kVidData); });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(pointers[0], nullptr) << store.error();
    EXPECT_EQ(std::count(pointers.begin(), pointers.end(), pointers[0]), static_cast<std::ptrdiff_t>(kReaders))
        << "a second load would free the first reader's bytes";
    const auto* bytes = static_cast<const uint8_t*>(pointers[0]);
    EXPECT_TRUE(std::equal(m_block.begin(), m_block.end(), bytes));
}

// A caller may keep its last good image in a buffer and save into it again; a save that
// fails half way (the block cannot be read whole any more) must not leave half an image.
TEST_F(Ob5ReviewPersistStreamed, AFailedSaveIntoMemoryLeavesThePreviousImageInTheBuffer)
{
    struct Case
    {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"a byte of the block changed",
         [&] {
             const int fd = ::open(m_file.c_str(), O_RDWR | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             const uint8_t changed = static_cast<uint8_t>(m_image[m_image.size() - 10] ^ 0x80);
             EXPECT_EQ(::pwrite(fd, &changed, 1, static_cast<off_t>(m_image.size() - 10)), 1);
             ::close(fd);
         }},
        {"the file shortened", [&] { fs::resize_file(m_file, m_image.size() - 10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(m_file, m_image);
        const Store store;
        openStreamed(store);
        Bytes buffer(OB5_saveSize(store.session(), nullptr) + 64);
        const OB5_Location into = memoryLocation(buffer.data(), buffer.size());
        ASSERT_EQ(OB5_save(store.session(), &into, nullptr, 0), 0) << store.error();
        const Bytes previous = buffer;

        c.spoil();
        ASSERT_EQ(OB5_setUtf8(samples(store), kVidName, "renamed"), 0);
        EXPECT_NE(OB5_save(store.session(), &into, nullptr, 0), 0);
        EXPECT_NE(store.error(), "");
        EXPECT_TRUE(buffer == previous) << "the buffer holds part of the failed image";
    }
}

TEST_F(Ob5ReviewPersistStreamed, AFailedOpenLeavesAStreamedSessionReading)
{
    const Store store;
    openStreamed(store);
    ASSERT_EQ(OB5_fileType(store.session()), 21);
    const OB5_Item item = samples(store);
    const OB5_Value value = OB5_valueHandle(item, kVidData);
    const int32_t bookmark = OB5_createBookmark(item);
    const OB5_Stream stream = OB5_createStream(store.session());
    ASSERT_NE(stream, nullptr);
    const std::string before = dump(store.root());

    // The path now names a damaged store: a new file renamed over it, so the session's own
    // descriptor still sees the old one.
    Bytes damaged = m_image;
    damaged[image::kHeaderSize + 3] ^= 0x40;
    writeBytes(m_dir / "damaged.ob5", damaged);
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
             const OB5_Location from = memoryLocation(text.data(), text.size());
             return OB5_open(store.session(), &from, nullptr, 0);
         }},
        {"no descriptor left",
         [&] {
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
        EXPECT_EQ(OB5_getBookmark(store.session(), bookmark), item);
        EXPECT_EQ(samples(store), item);
        Bytes tail(64);
        EXPECT_EQ(OB5_readStream(stream, value, m_block.size() - tail.size(), tail.data(), tail.size()), tail.size())
            << store.error();
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), m_block.end() - static_cast<std::ptrdiff_t>(tail.size())));
        EXPECT_TRUE(dump(store.root()) == before) << "every block still reads whole and checked";
    }
    EXPECT_EQ(OB5_destroyStream(stream), 0);
}

TEST_F(Ob5ReviewPersistStreamed, ASuccessfulReopenDetachesOldValueHandlesAndStreamsFollowTheSession)
{
    const Store store;
    openStreamed(store);
    const OB5_Item oldItem = samples(store);
    const OB5_Value oldValue = OB5_valueHandle(oldItem, kVidData);
    const OB5_Stream stream = OB5_createStream(store.session());
    ASSERT_NE(stream, nullptr);

    const Store other;
    const Bytes replacement = patterned(2 * kMiB, 99);
    insertBlock(appendNamed(other.root(), kTidData, "replacement"), replacement);
    ASSERT_EQ(saveFile(other.session(), m_dir / "other.ob5"), 0) << other.error();
    ASSERT_EQ(openFile(store.session(), m_dir / "other.ob5", kStreamedFile), 0) << store.error();

    uint8_t buffer[16] = {};
    EXPECT_EQ(OB5_isItemDetached(oldItem), 1);
    EXPECT_EQ(OB5_readValue(store.session(), oldValue, 0, buffer, sizeof buffer), 0u);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_DETACHED);
    EXPECT_EQ(OB5_readStream(stream, oldValue, 0, buffer, sizeof buffer), 0u);
    EXPECT_EQ(OB5_fileType(store.session()), 0) << "the new file was saved without type 21";

    const OB5_Value newValue = OB5_valueHandle(samples(store), kVidData);
    EXPECT_EQ(OB5_readStream(stream, newValue, kMiB, buffer, sizeof buffer), sizeof buffer);
    EXPECT_TRUE(std::equal(buffer, buffer + sizeof buffer, replacement.begin() + kMiB));
    EXPECT_EQ(OB5_destroyStream(stream), 0);
}

TEST_F(Ob5ReviewPersistStreamed, CopiesIntoAnotherSessionOutliveTheSourceAndItsFile)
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
        writeBytes(m_file, m_image);
        const Store target;
        {
            Store source;
            openStreamed(source);
            ASSERT_TRUE(c.copy(source.root(), target.root())) << target.error();
            source.release();
        }
        fs::remove(m_file);
        const OB5_Item landed = c.landed(target.root());
        EXPECT_TRUE(bytes(landed, kVidData) == m_block) << target.error();
        EXPECT_EQ(OB5_isStreamed(target.session()), 0);

        const Store reopened;
        ASSERT_EQ(saveFile(target.session(), m_dir / "copy.ob5"), 0) << target.error();
        ASSERT_EQ(openFile(reopened.session(), m_dir / "copy.ob5"), 0) << reopened.error();
        EXPECT_TRUE(dump(reopened.root()) == dump(target.root()));
    }
}

// The file loses the second half of its block while the session streams it. Every call
// that needs the whole block fails with a text and changes nothing; what the open already
// read (the structure, the value of exactly the threshold size) stays readable.
TEST_F(Ob5ReviewPersistStreamed, AFileShortenedUnderTheSessionFailsWholeReadsAndChangesNothing)
{
    const Store store;
    openStreamed(store);
    const Store other;
    appendNamed(other.root(), kTidGauge, "already there");
    const std::string otherBefore = dump(other.root());
    const fs::path existing = m_dir / "existing.ob5";
    ASSERT_EQ(saveFile(other.session(), existing), 0);
    const Bytes existingBefore = fileBytes(existing);
    fs::resize_file(m_file, m_image.size() - m_block.size() / 2);

    Bytes memory(OB5_saveSize(store.session(), nullptr));
    ASSERT_EQ(memory.size(), m_image.size()) << "the size needs no value bytes";
    const OB5_Location intoMemory = memoryLocation(memory.data(), memory.size());
    struct Case
    {
        const char* name;
        std::function<bool()> failed;
    } cases[] = {
        {"moveToRam", [&] { return OB5_moveToRam(store.session()) != 0; }},
        {"moveItemToRam", [&] { return OB5_moveItemToRam(samples(store)) != 0; }},
        {"getValueHash", [&] { return OB5_getValueHash(samples(store), kVidData) == 0; }},
        {"copyItem into another session", [&] { return OB5_copyItem(samples(store), other.root()) == nullptr; }},
        {"copyItem of the root into another session",
         [&] { return OB5_copyItem(store.root(), other.root()) == nullptr; }},
        {"copyValue into another session",
         [&] { return OB5_copyValue(samples(store), OB5_getItem(other.root(), kTidGauge, 0), kVidData) != 0; }},
        {"save over an existing file", [&] { return saveFile(store.session(), existing) != 0; }},
        {"save into memory", [&] { return OB5_save(store.session(), &intoMemory, nullptr, 0) != 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.failed());
        EXPECT_NE(OB5_lastError(store.session()), 0);
        EXPECT_NE(store.error().find("shortened"), std::string::npos) << store.error();
        EXPECT_EQ(OB5_isStreamed(store.session()), 1);
        EXPECT_EQ(utf8(samples(store), kVidName), "samples");
        EXPECT_TRUE(bytes(thresholdItem(store), kVidData) == m_threshold) << "a value of the threshold size is inline";
        EXPECT_TRUE(dump(other.root()) == otherBefore);
        EXPECT_TRUE(fileBytes(existing) == existingBefore);
        EXPECT_EQ(testsupport::folderEntries(m_dir.path()), (std::vector<std::string>{"existing.ob5", "log.ob5"}));
    }
}

// Fuzzing for streamed opens: the blocks are not read, but the header and the structure
// are, so a cut anywhere and a changed byte before the block area must be refused.
TEST_F(Ob5ReviewPersistStreamed, StreamedOpensRefuseCutsAndChangesBeforeTheBlocks)
{
    const Store store;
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

    const uint64_t blocksAt = structureEnd(m_image);
    ASSERT_LT(blocksAt, m_image.size());
    std::mt19937 random(4242);
    const int fd = ::open(m_file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Half of the changes hit the header and the first records, the rest anywhere before
    // the blocks (mostly the inline value of the threshold size).
    const uint64_t head = std::min<uint64_t>(blocksAt, 512);
    for (int turn = 0; turn < 600; ++turn) {
        const auto at = static_cast<size_t>(random() % (turn % 2 == 0 ? head : blocksAt));
        const auto flipped = static_cast<uint8_t>(m_image[at] ^ (1u << (random() % 8)));
        ASSERT_EQ(::pwrite(fd, &flipped, 1, static_cast<off_t>(at)), 1);
        expectRefused("byte " + std::to_string(at) + " changed");
        ASSERT_EQ(::pwrite(fd, &m_image[at], 1, static_cast<off_t>(at)), 1);
    }
    ::close(fd);

    std::vector<uint64_t> cuts;
    for (uint64_t length = 0; length <= head; ++length)
        cuts.push_back(length);
    for (uint64_t length = head + 1; length < m_image.size(); length += m_image.size() / 97)
        cuts.push_back(length);
    for (const uint64_t length : {blocksAt - 1, blocksAt, blocksAt + 1, m_image.size() - 1})
        cuts.push_back(length);
    std::sort(cuts.begin(), cuts.end());
    for (auto length = cuts.rbegin(); length != cuts.rend(); ++length) {
        fs::resize_file(m_file, *length);
        expectRefused("cut to " + std::to_string(*length) + " bytes");
    }
}

TEST(Ob5ReviewPersistFiles, TheEngineKeepsADescriptorOnlyWhileItStreams)
{
    const testsupport::TempDir dir;
    const fs::path file = dir / "store.ob5";
    {
        const Store source;
        insertBlock(appendNamed(source.root(), kTidData, "samples"), patterned(2 * kMiB, 5));
        ASSERT_EQ(saveFile(source.session(), file), 0) << source.error();
    }
    const Bytes image = fileBytes(file);
    writeBytes(dir / "damaged.ob5", Bytes(image.begin(), image.end() - 1));
    struct Case
    {
        const char* name;
        std::function<void(std::unique_ptr<Store>&)> act;
        size_t kept;
    } cases[] = {
        {"full open by path", [&](auto& s) { openFile(s->session(), file); }, 0},
        {"full open by descriptor",
         [&](auto& s) { openThroughDescriptor(s->session(), file, OB5_LOCATION_DESCRIPTOR); }, 0},
        {"streamed open of a damaged file", [&](auto& s) { openFile(s->session(), dir / "damaged.ob5", kStreamedFile); },
         0},
        {"streamed open by path", [&](auto& s) { openFile(s->session(), file, kStreamedFile); }, 1},
        {"streamed open by descriptor",
         [&](auto& s) { openThroughDescriptor(s->session(), file, kStreamedDescriptor); }, 1},
        {"streamed open, then a failed one",
         [&](auto& s) {
             openFile(s->session(), file, kStreamedFile);
             openFile(s->session(), dir / "damaged.ob5", kStreamedFile);
         },
         1},
        {"streamed open, then moveToRam",
         [&](auto& s) {
             openFile(s->session(), file, kStreamedFile);
             OB5_moveToRam(s->session());
         },
         0},
        {"streamed open, then a reopen from memory",
         [&](auto& s) {
             openFile(s->session(), file, kStreamedFile);
             openImage(s->session(), image);
         },
         0},
        {"streamed open twice", [&](auto& s) {
             openFile(s->session(), file, kStreamedFile);
             openFile(s->session(), file, kStreamedFile);
         },
         1},
        {"streamed open, a stream made, the session released",
         [&](auto& s) {
             openFile(s->session(), file, kStreamedFile);
             OB5_createStream(s->session());
             s.reset();
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_unique<Store>();
        const size_t base = testsupport::openDescriptorCount();
        c.act(store);
        EXPECT_EQ(testsupport::openDescriptorCount(), base + c.kept);
    }
}

TEST(Ob5ReviewPersistFiles, SavesThroughLinksAndOverReadOnlyFilesKeepLinksAndModes)
{
    const Store store;
    appendNamed(store.root(), kTidGauge, "saved");
    struct Case
    {
        const char* name;
        std::string savedAs;  // relative to the case's folder
        std::string realFile; // where the bytes must end up
        mode_t mode;
        std::vector<std::pair<std::string, std::string>> links; // link -> its target text
    } cases[] = {
        {"a read-only file", "a/setup.ob5", "a/setup.ob5", 0444, {}},
        {"a link into another folder", "a/link.ob5", "b/real.ob5", 0600, {{"a/link.ob5", "../b/real.ob5"}}},
        {"a chain of two links", "a/second.ob5", "b/real.ob5", 0640,
         {{"a/first.ob5", "../b/real.ob5"}, {"a/second.ob5", "first.ob5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir dir;
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "b");
        testsupport::writeFile(dir / c.realFile, "old content");
        ASSERT_EQ(::chmod((dir / c.realFile).c_str(), c.mode), 0);
        for (const auto& [link, to] : c.links)
            fs::create_symlink(to, dir / link);
        const std::vector<std::string> before[] = {testsupport::folderEntries(dir / "a"), testsupport::folderEntries(dir / "b")};

        ASSERT_EQ(saveFile(store.session(), dir / c.savedAs), 0) << store.error();
        for (const auto& [link, to] : c.links)
            EXPECT_EQ(fs::read_symlink(dir / link), fs::path(to)) << "the link is kept";
        EXPECT_EQ(permissions(dir / c.realFile), c.mode);
        EXPECT_EQ(testsupport::folderEntries(dir / "a"), before[0]) << "no temporary file is left";
        EXPECT_EQ(testsupport::folderEntries(dir / "b"), before[1]) << "no temporary file is left";
        const Store reopened;
        ASSERT_EQ(openFile(reopened.session(), dir / c.realFile), 0) << reopened.error();
        EXPECT_EQ(dump(reopened.root()), dump(store.root()));
    }
}

TEST(Ob5ReviewPersistOptions, TheFileKeyIsNeverReadStoredOrShown)
{
    static const char kKey[] = "KEY-0123456789abcdef-NEVER-SHOWN";
    const testsupport::TempDir dir;
    fs::create_directory(dir / "folder.ob5");
    testsupport::writeFile(dir / "text.ob5", "OBSIDIA but not ours");
    const Store store;
    appendNamed(store.root(), kTidGauge, "content");
    const std::wstring good = (dir / "good.ob5").wstring();
    const std::wstring folder = (dir / "folder.ob5").wstring();
    const std::wstring text = (dir / "text.ob5").wstring();
    const OB5_Option withKey[] = {{OB5_OPTION_FILE_KEY, sizeof kKey - 1, kKey}, {77, 1, kKey}};
    // The length says 40 bytes, the pointer says none: the engine must not look.
    const OB5_Option nullKey[] = {{OB5_OPTION_FILE_KEY, 40, nullptr}};
    struct Case
    {
        const char* name;
        std::function<int32_t()> call;
        int32_t status;
    } cases[] = {
        {"save with the key", [&] { const auto to = fileLocation(good); return OB5_save(store.session(), &to, withKey, 2); },
         0},
        {"open with the key",
         [&] { const auto from = fileLocation(good); return OB5_open(store.session(), &from, withKey, 2); }, 0},
        {"save with a null key",
         [&] { const auto to = fileLocation(good); return OB5_save(store.session(), &to, nullKey, 1); }, 0},
        {"open with a null key",
         [&] { const auto from = fileLocation(good, kStreamedFile); return OB5_open(store.session(), &from, nullKey, 1); },
         0},
        {"save and open without a list",
         [&] {
             const auto at = fileLocation(good);
             const int32_t saved = OB5_save(store.session(), &at, nullptr, 0);
             return saved != 0 ? saved : OB5_open(store.session(), &at, nullptr, 0);
         },
         0},
        {"failed save with the key",
         [&] { const auto to = fileLocation(folder); return OB5_save(store.session(), &to, withKey, 2); },
         OB5_E_FILE},
        {"failed open with the key",
         [&] { const auto from = fileLocation(text); return OB5_open(store.session(), &from, withKey, 2); },
         OB5_E_FOREIGN_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.status) << store.error();
        EXPECT_EQ(store.error().find("KEY-"), std::string::npos) << store.error();
        EXPECT_EQ(testsupport::readFile(dir / "good.ob5").find("KEY-"), std::string::npos);
        EXPECT_EQ(utf8(OB5_getItem(store.root(), kTidGauge, 0), kVidName), "content");
    }
}
