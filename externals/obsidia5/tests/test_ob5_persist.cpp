#include "test_ob5_persist.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ob5test;

namespace {

enum class Route
{
    kFile,
    kMemory,
    kStreamed,
};

// Saves `from` by the route, opens what was written in `into` and answers the bytes the
// save wrote (empty when the save or the open failed).
Bytes saveAndOpen(Route route, OB5_Session from, OB5_Session into, const fs::path& path)
{
    if (route == Route::kMemory) {
        const Bytes image = savedImage(from);
        return openImage(into, image) == 0 ? image : Bytes();
    }
    const std::wstring wide = path.wstring();
    const OB5_Location to = fileLocation(wide);
    if (OB5_save(from, &to, nullptr, 0) != 0)
        return {};
    const OB5_Location back = fileLocation(wide, route == Route::kStreamed ? kStreamedFile : OB5_LOCATION_FILE);
    return OB5_open(into, &back, nullptr, 0) == 0 ? fileBytes(path) : Bytes();
}

} // namespace

TEST(Ob5PersistRoundTrip, TheReopenedTreeEqualsTheSavedOne)
{
    const RichStore rich;
    const std::string original = dump(rich.store.root());
    const uint64_t size = OB5_saveSize(rich.store.session(), nullptr);
    ASSERT_GT(size, rich.block.size());

    struct Case
    {
        const char* name;
        Route route;
        int32_t streamed;
    } cases[] = {
        {"file (kind 2)", Route::kFile, 0},
        {"memory (kind 8)", Route::kMemory, 0},
        {"streamed file (kind 34)", Route::kStreamed, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir dir;
        const Store reopened;
        const Bytes written = saveAndOpen(c.route, rich.store.session(), reopened.session(), dir / "first.ob5");
        ASSERT_FALSE(written.empty()) << rich.store.error() << reopened.error();
        EXPECT_EQ(written.size(), size) << "saveSize is the byte count of the save";
        EXPECT_EQ(std::string(written.begin(), written.begin() + 9), "OBSIDIA v");
        EXPECT_EQ(OB5_isStreamed(reopened.session()), c.streamed);

        const OB5_Item root = reopened.root();
        EXPECT_TRUE(dump(root) == original) << "type lists, child order, value order and bytes";
        EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidGauge, kTidScalar, kTidPages}));
        const OB5_Item target = RichStore::target(root);
        EXPECT_EQ(utf8(target, kVidName), "Grüße");
        EXPECT_EQ(valueList(target).back(), RichStore::kVidU8) << "a value set again after a delete stays last";
        EXPECT_EQ(OB5_getReference(RichStore::owner(root), 3), target);
        EXPECT_TRUE(bytes(RichStore::dataItem(root), kVidData) == rich.block);
        EXPECT_EQ(bytes(RichStore::dataItem(root), kVidDataSize), (Bytes{0x00, 0x00, 0x18, 0x00}));

        const Store third;
        const Bytes again = saveAndOpen(c.route, reopened.session(), third.session(), dir / "second.ob5");
        EXPECT_TRUE(again == written) << "saving the reopened session gives the same bytes";
    }
}

TEST(Ob5PersistRoundTrip, EmptySessionAndDeepNesting)
{
    const Store empty;
    const Bytes emptyImage = savedImage(empty.session());
    ASSERT_FALSE(emptyImage.empty());

    const Store deep;
    OB5_Item item = deep.root();
    for (int i = 0; i < 100000; ++i)
        item = append(item, kTidGroup);
    OB5_setUtf8(item, kVidName, "bottom");
    const Bytes deepImage = savedImage(deep.session());
    ASSERT_FALSE(deepImage.empty()) << deep.error();

    const Store reopened;
    ASSERT_EQ(openImage(reopened.session(), deepImage), 0) << reopened.error();
    EXPECT_EQ(OB5_findUtf8(reopened.root(), kTidGroup, kVidName, "bottom") != nullptr, true);
    EXPECT_TRUE(dump(reopened.root()) == dump(deep.root()));
    ASSERT_EQ(openImage(reopened.session(), emptyImage), 0) << reopened.error();
    EXPECT_EQ(dump(reopened.root()), dump(empty.root()));
}

TEST(Ob5PersistOptions, FileTypeIsStoredOnRequestAndTheKeyNowhere)
{
    static const char kKey[] = "0123456789ABCDEF0123456789ABCDEF01234567";
    struct Case
    {
        const char* name;
        std::vector<OB5_Option> options;
        int32_t fileType;
    } cases[] = {
        {"no options", {}, 0},
        {"type 21 asked", {{3, 1, nullptr}}, 21},
        {"type 21 not asked", {{3, 0, nullptr}}, 0},
        {"another value", {{3, 21, nullptr}}, 0},
        {"with the file key", {{2, 40, kKey}, {3, 1, nullptr}}, 21},
        {"unknown ids", {{99, 7, nullptr}, {3, 1, nullptr}, {0, 0, nullptr}}, 21},
    };
    const RichStore rich;
    const OB5_Option openOptions[] = {{3, 0, nullptr}, {2, 40, kKey}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir dir;
        const std::wstring path = (dir / "log.ob5").wstring();
        const OB5_Location location = fileLocation(path);
        ASSERT_EQ(OB5_save(rich.store.session(), &location, c.options.data(), static_cast<uint32_t>(c.options.size())),
                  0)
            << rich.store.error();
        const Store reopened;
        EXPECT_EQ(OB5_fileType(reopened.session()), 0) << "a new session";
        ASSERT_EQ(OB5_open(reopened.session(), &location, openOptions, 2), 0) << reopened.error();
        EXPECT_EQ(OB5_fileType(reopened.session()), c.fileType);

        const std::string stored = testsupport::readFile(dir / "log.ob5");
        EXPECT_EQ(stored.find(std::string(kKey, 16)), std::string::npos) << "the key is not stored";
    }
}

TEST(Ob5PersistOpen, AFailedOpenChangesNothing)
{
    const RichStore rich;
    Bytes image = savedImage(rich.store.session(), std::vector<OB5_Option>{{3, 1, nullptr}}.data(), 1);
    const Store store;
    ASSERT_EQ(openImage(store.session(), image), 0) << store.error();
    ASSERT_EQ(OB5_fileType(store.session()), 21);
    const OB5_Item target = RichStore::target(store.root());
    const int32_t bookmark = OB5_createBookmark(target);
    const std::string before = dump(store.root());

    image[image.size() / 2] ^= 0x10;
    EXPECT_EQ(openImage(store.session(), image), OB5_E_CORRUPT_FILE);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_CORRUPT_FILE);
    EXPECT_NE(store.error().find("OB5_open: "), std::string::npos) << store.error();
    EXPECT_TRUE(dump(store.root()) == before);
    EXPECT_EQ(OB5_isItemDetached(target), 0);
    EXPECT_EQ(OB5_getBookmark(store.session(), bookmark), target);
    EXPECT_EQ(OB5_fileType(store.session()), 21);
}

TEST(Ob5PersistOpen, ASuccessfulOpenReplacesContentHandlesBookmarksAndTheLastError)
{
    const RichStore rich;
    Bytes image = savedImage(rich.store.session());
    const Store store;
    const OB5_Item old = appendNamed(store.root(), kTidScalar, "old");
    const OB5_Item oldRoot = store.root();
    const int32_t bookmark = OB5_createBookmark(old);
    ASSERT_NE(OB5_appendItems(old, 0, 1), 0);
    ASSERT_NE(OB5_lastError(store.session()), 0);

    ASSERT_EQ(openImage(store.session(), image), 0) << store.error();
    EXPECT_EQ(OB5_lastError(store.session()), 0);
    EXPECT_EQ(store.error(), "");
    EXPECT_EQ(OB5_isItemDetached(old), 1);
    EXPECT_EQ(OB5_isItemDetached(oldRoot), 1);
    EXPECT_EQ(OB5_getBookmark(store.session(), bookmark), nullptr);
    EXPECT_NE(store.root(), oldRoot);
    std::fill(image.begin(), image.end(), 0);
    EXPECT_TRUE(dump(store.root()) == dump(rich.store.root())) << "the caller's memory was copied";
    EXPECT_EQ(OB5_getTid(RichStore::target(store.root()), nullptr), kTidGauge);
}

TEST(Ob5PersistOpen, ADescriptorIsReadFromTheStartAndMayBeClosedAfterwards)
{
    const RichStore rich;
    const testsupport::TempDir dir;
    const std::wstring path = (dir / "setup.ob5").wstring();
    const OB5_Location to = fileLocation(path);
    ASSERT_EQ(OB5_save(rich.store.session(), &to, nullptr, 0), 0) << rich.store.error();

    for (const uint32_t kind : {uint32_t{OB5_LOCATION_DESCRIPTOR}, kStreamedDescriptor}) {
        SCOPED_TRACE(kind);
        const Store store;
        const int fd = ::open((dir / "setup.ob5").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, 77, SEEK_SET), 77);
        const OB5_Location from = descriptorLocation(fd, kind);
        EXPECT_EQ(OB5_open(store.session(), &from, nullptr, 0), 0) << store.error();
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 77) << "the caller's position is left alone";
        ::close(fd);
        EXPECT_EQ(OB5_isStreamed(store.session()), kind == kStreamedDescriptor ? 1 : 0);
        EXPECT_TRUE(dump(store.root()) == dump(rich.store.root())) << "read through the engine's own descriptor";
    }
}

TEST(Ob5PersistMemory, SaveSizeIsExactAndASmallerBufferIsRefusedUntouched)
{
    const RichStore rich;
    const OB5_Session session = rich.store.session();
    const uint64_t size = OB5_saveSize(session, nullptr);
    const OB5_Location zeroed{};
    EXPECT_EQ(OB5_saveSize(session, &zeroed), size);

    Bytes buffer(size + 16, 0xAB);
    OB5_Location into = memoryLocation(buffer.data(), size - 1);
    EXPECT_EQ(OB5_save(session, &into, nullptr, 0), OB5_E_BUFFER_TOO_SMALL);
    EXPECT_NE(rich.store.error().find("buffer too small"), std::string::npos) << rich.store.error();
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xAB; }))
        << "nothing was written";

    into.size = buffer.size();
    ASSERT_EQ(OB5_save(session, &into, nullptr, 0), 0) << rich.store.error();
    EXPECT_TRUE(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size)) == savedImage(session));
    EXPECT_EQ(Bytes(buffer.end() - 16, buffer.end()), Bytes(16, 0xAB)) << "exactly saveSize bytes are written";
}
