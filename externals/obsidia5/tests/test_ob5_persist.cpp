/*
 * Checks that an obsidia5 store written to a file, descriptor or memory and opened again holds the
 * same tree, and that equal trees give equal bytes. Most tests build a tree through the C
 * interface, save it with helpers from the ob5test namespace, open the image in a second session,
 * and compare text dumps and raw bytes. The route and shape tables feed nested loops, with
 * saveAndOpen turning a route into a save followed by an open. Other tests cover empty values,
 * options, failed opens, descriptor ownership and buffer limits. The longest one makes the same
 * random changes to a built and an opened tree and compares them after each step.
 */
#include "test_ob5_persist.h"

#include "testsupport.h"

#include <obsidia5/obsidia5_walks.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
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

// These ids do not tie a value to a length here: kVidReal takes 4 bytes in one test and 9 in
// another, and kVidLarge takes 300 bytes or one byte more than kMiB.
constexpr uint16_t kVidU32 = 1018;
constexpr uint16_t kVidReal = 1005;
constexpr uint16_t kVidLarge = 1190;

// The image with the one-byte value `record` (its 7-byte record and its byte) made empty,
// every length and checksum after it made to fit: a store no call of ours can make, since
// a value set through the interface has at least one byte.
Bytes withEmptyValue(Bytes bytes, const Bytes& record)
{
    // The search starts behind the header and takes the first match, so the image should hold the
    // wanted record before any equal run of bytes. An image that lacks it gives an empty result,
    // which the callers assert against.
    const auto at = std::search(bytes.begin() + image::kHeaderSize, bytes.end(), record.begin(), record.end());
    if (at == bytes.end())
        return {};
    // The position is kept as an index because the erase below shifts the bytes behind it. The
    // size field lies before the erased byte, so it can be written first.
    const auto recordAt = static_cast<size_t>(at - bytes.begin());
    write32(bytes, recordAt + image::kValueSizeOffset, 0);
    // For an 8-byte record this drops the byte at offset 7, the value itself, and leaves the
    // 7-byte record with size 0 in place.
    bytes.erase(at + static_cast<std::ptrdiff_t>(record.size()) - 1);
    // One byte has left the structure, so the file is one shorter, the structure is one shorter
    // and the block area starts one earlier. An image of 500 bytes would now state 499.
    for (const size_t field : {image::kFileSizeOffset, image::kStructureLengthOffset, image::kBlockAreaOffsetOffset})
        write64(bytes, field, read64(bytes, field) - 1);
    // This has to come last, since the checksums cover fields that were changed above.
    reseal(bytes);
    return bytes;
}

// ---- every route a store takes to a file or memory and back ----

enum class Route
{
    kFile,
    kStreamedFile,
    kDescriptor,
    kStreamedDescriptor,
    kMemory,
    // Asks for streaming from memory, which the route table expects to end as an ordinary open:
    // OB5_isStreamed answers 0.
    kMemoryWithStreamedFlag,
    // The session reads from the very file it then saves to, so the save has to take bytes from
    // the old content while it replaces it.
    kStreamedThenSavedOverItsOwnFile,
};

// Saves `from` the route's way, opens the result in `into` and answers the bytes the last
// save wrote (empty when a step failed).
Bytes saveAndOpen(Route route, OB5_Session from, OB5_Session into, const fs::path& file)
{
    // The two memory routes never touch `file`; the others all start from a save to it.
    if (route == Route::kMemory || route == Route::kMemoryWithStreamedFlag) {
        const Bytes image = savedImage(from);
        OB5_Location location = memoryLocation(image.data(), image.size());
        if (route == Route::kMemoryWithStreamedFlag)
            location.kind |= OB5_LOCATION_STREAMED;
        // The result is a copy, and the buffer that was opened is freed on return. Callers go on
        // reading `into`, so this route also relies on the open having taken its own copy of the
        // bytes.
        return !image.empty() && OB5_open(into, &location, nullptr, 0) == 0 ? image : Bytes();
    }
    if (saveFile(from, file) != 0)
        return {};
    // Stays -1 unless an open reports a status, so a route without a case, or a step that fails
    // before its last open, ends as a failure.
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
        // The first open makes `into` a streamed session, the save then writes that session over
        // its own source, and the open that follows reads what was written. `status` is set by the
        // last step alone, which runs if both before it succeeded.
        if (openFile(into, file, kStreamedFile) == 0 && saveFile(into, file) == 0)
            status = openFile(into, file, kStreamedFile);
        break;
    default:
        break;
    }
    // Read after the last save, so for the overwrite route these are the bytes that `into` wrote,
    // not those of `from`.
    return status == 0 ? fileBytes(file) : Bytes();
}

// One row for each way of saving and opening; `streamed` is what OB5_isStreamed must answer
// afterwards.
struct RouteCase
{
    const char* name;
    Route route;
    int32_t streamed;
};

// The number in a name is the location kind: 2 for a file, 4 for a descriptor, 8 for memory, with
// 0x20 added to ask for streaming. So 0x28 is memory with the flag, and its expected answer is
// still 0.
const RouteCase kRoutes[] = {
    {"file (2)", Route::kFile, 0},
    {"streamed file (0x22)", Route::kStreamedFile, 1},
    {"descriptor at its end, closed at once (4)", Route::kDescriptor, 0},
    {"streamed descriptor at its end, closed at once (0x24)", Route::kStreamedDescriptor, 1},
    {"memory (8)", Route::kMemory, 0},
    {"memory with the streamed flag (0x28)", Route::kMemoryWithStreamedFlag, 0},
    {"streamed, saved over its own file and reopened in place", Route::kStreamedThenSavedOverItsOwnFile, 1},
};

struct Shape
{
    const char* name;
    std::function<void(OB5_Item root)> build;
    // Compared with the block count in the saved header. A value of exactly kMiB bytes does not
    // count, one of kMiB + 1 does.
    uint64_t blocks; // values above the threshold
};

void buildEmptyItems(OB5_Item root)
{
    // The first child stays empty, the third gets one empty child, and the named one between them
    // shows whether the reader keeps its place after an item with nothing in it.
    append(root, kTidGauge);
    appendNamed(root, kTidScalar, "between two empty items");
    append(append(root, kTidGauge), kTidGroup);
    // An item that had values and children and lost them all.
    const OB5_Item emptied = appendNamed(root, kTidPages, "emptied");
    append(emptied, kTidGroup);
    // Removes the item's one value and its one child, so in the file it must look like an item
    // that never had either.
    OB5_deleteValue(emptied, kVidName);
    OB5_deleteItems(emptied, kTidGroup);
}

void buildThresholdValues(OB5_Item root)
{
    const OB5_Item item = append(root, kTidData);
    // At the threshold exactly, so it stays within the structure; the next value is one byte
    // longer and becomes the single block that the shape table expects.
    setBytes(item, kVidData, patterned(kMiB, 1));
    setBytes(item, kVidLarge, patterned(kMiB + 1, 2));
    setBytes(item, kVidU32, patterned(8, 3));
    setBytes(item, kVidReal, patterned(9, 4));
    setBytes(item, kVidName, patterned(1, 5));
}

// A block behind more of the structure than a save holds back before writing.
void buildLateBlock(OB5_Item root)
{
    // With kMiB bytes this value is stored in the structure, which puts the item with the block
    // behind at least that much of it.
    setBytes(append(root, kTidData), kVidData, patterned(kMiB, 6));
    setBytes(append(root, kTidData), kVidLarge, patterned(kMiB + 1, 7));
}

void buildDeepChain(OB5_Item root)
{
    // Each pass appends to the item made by the pass before, so the depth is 100 000 and code that
    // recursed once per level would need as many stack frames. The name on the last item shows
    // that the walk got to the bottom.
    OB5_Item item = root;
    for (int i = 0; i < 100000; ++i)
        item = append(item, kTidGroup);
    OB5_setUtf8(item, kVidName, "bottom");
}

void buildWideWithReturningType(OB5_Item root)
{
    ASSERT_EQ(OB5_appendItems(root, kTidScalar, 20000), 0);
    // Steps of 997 give values to 21 of the 20 000 siblings, at indexes 0, 997 and so on up to 19
    // 940; the others stay empty.
    for (int32_t i = 0; i < 20000; i += 997)
        OB5_setValue(OB5_getItem(root, kTidScalar, i), kVidU32, &i, sizeof i);
    append(root, kTidGauge);
    appendNamed(root, kTidPages, "pages");
    // Deleting the last item of a type takes the type out of the parent's list. Appending it again
    // puts it behind kTidPages, so the saved order is scalar, pages, gauge, not the order of first
    // use.
    OB5_deleteItems(root, kTidGauge);
    appendNamed(root, kTidGauge, "back at the end");
}

// ---- trees that are equal however they were made ----

// The tree every builder of the determinism test ends with.
struct TargetTree
{
    // One and a half times kMiB, above the threshold, so it is stored as a block and stays in the
    // file when the tree is opened streamed.
    Bytes block = patterned(kMiB + kMiB / 2, 11);

    // The order of the calls is the order of the values in the file. A builder that set them in
    // another order would have a different tree and different bytes.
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
        // Type order under the root is gauge, then scalar, and "a" comes before "b". The builders
        // below take detours but have to end in this order.
        OB5_setUtf8(root, kVidName, "root");
        fillA(append(root, kTidGauge));
        appendNamed(root, kTidGauge, "b");
        fillC(append(root, kTidScalar));
    }
};

// Saves what `build` makes to `file` and opens `into` streamed from it.
void openStreamedCopyOf(OB5_Session into, const std::function<void(OB5_Item)>& build, const fs::path& file)
{
    // The source session ends with this function, so `into` has nothing but `file` to read its
    // block from. The file must therefore stay in place and unchanged for as long as `into`
    // streams.
    const Store source;
    build(source.root());
    ASSERT_EQ(saveFile(source.session(), file), 0) << source.error();
    ASSERT_EQ(openFile(into, file, kStreamedFile), 0) << OB5_lastErrorString(into);
    // Without this check a full open would pass unseen, and the streamed builders would then test
    // the same thing as the ones in memory.
    ASSERT_EQ(OB5_isStreamed(into), 1);
}

} // namespace

TEST(Ob5PersistRoundTrip, TheReopenedTreeEqualsTheSavedOne)
{
    const RichStore rich;
    const std::string original = dump(rich.store.root());
    // Asked once before any save; each route is then held to this number, so the size may not
    // depend on where the store goes.
    const uint64_t size = OB5_saveSize(rich.store.session(), nullptr);
    ASSERT_GT(size, rich.block.size());

    // Each route gets its own folder and sessions, so no route can profit from what another one
    // left behind.
    for (const RouteCase& c : kRoutes) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir dir;
        const Store reopened;
        const Bytes written = saveAndOpen(c.route, rich.store.session(), reopened.session(), dir / "first.ob5");
        ASSERT_FALSE(written.empty()) << rich.store.error() << reopened.error();
        EXPECT_EQ(written.size(), size) << "saveSize is the byte count of the save";
        // Compares the first 9 characters, up to and including the "v"; what follows it is left
        // open.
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
        // Little-endian 0x00180000, which is 1 572 864 bytes or one and a half MiB.
        EXPECT_EQ(bytes(RichStore::dataItem(root), kVidDataSize), (Bytes{0x00, 0x00, 0x18, 0x00}));

        const Store third;
        // A second round from the reopened session. It goes to another file name because a
        // streamed session still takes its block from first.ob5. Equal bytes here mean that
        // opening and saving add and lose nothing.
        const Bytes again = saveAndOpen(c.route, reopened.session(), third.session(), dir / "second.ob5");
        EXPECT_TRUE(again == written) << "saving the reopened session gives the same bytes";
    }
}

TEST(Ob5PersistRoundTrip, EveryShapeSurvivesEveryRouteWithExactSizesAndTheSameBytes)
{
    const Shape shapes[] = {
        {"an empty session", [](OB5_Item) {}, 0},
        {"items without values or children", buildEmptyItems, 0},
        {"values at the block threshold and one byte above", buildThresholdValues, 1},
        {"a block behind a megabyte of structure", buildLateBlock, 1},
        {"100 000 nested items", buildDeepChain, 0},
        {"20 000 siblings and a type that left and came back", buildWideWithReturningType, 0},
    };
    // Runs 6 shapes over 7 routes, 42 round trips. The two traces name the shape and the route of
    // a failure.
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const Store original;
        shape.build(original.root());
        const std::string tree = dump(original.root());
        const uint64_t size = OB5_saveSize(original.session(), nullptr);
        // The in-memory save of the original is the yardstick for all routes of this shape, so a
        // file save that differs from a memory save fails as well.
        const Bytes reference = savedImage(original.session());
        ASSERT_EQ(reference.size(), size) << original.error();
        EXPECT_EQ(read64(reference, image::kBlockCountOffset), shape.blocks);
        for (const RouteCase& r : kRoutes) {
            SCOPED_TRACE(r.name);
            const testsupport::TempDir dir;
            const Store reopened;
            const Bytes written = saveAndOpen(r.route, original.session(), reopened.session(), dir / "shape.ob5");
            ASSERT_FALSE(written.empty()) << original.error() << " / " << reopened.error();
            EXPECT_TRUE(written == reference) << "the bytes depend on the tree only";
            EXPECT_EQ(OB5_isStreamed(reopened.session()), r.streamed);
            EXPECT_TRUE(dump(reopened.root()) == tree);
            EXPECT_EQ(OB5_saveSize(reopened.session(), nullptr), size);
            // For a streamed session this save has to fetch the blocks from the file, while the
            // size just before it must be known to be the same.
            EXPECT_TRUE(savedImage(reopened.session()) == reference) << "saving the reopened session";
        }
    }
}

TEST(Ob5PersistRoundTrip, EqualTreesBuiltDifferentlySaveToTheSameBytes)
{
    const TargetTree target;
    const testsupport::TempDir dir;
    // Each builder gets an empty session and must leave the target tree in it. The folder is
    // declared outside the loop because the streamed builders return with their session still
    // reading from a file there.
    struct Builder
    {
        const char* name;
        std::function<void(const Store&)> build;
    } builders[] = {
        {"appended out of order and moved",
         [&](const Store& s) {
             const OB5_Item root = s.root();
             // "b" takes gauge index 0 and "a" later gets index 1, so the move from 1 to 0 puts
             // them right. The scalar made in between does not disturb the type order, since gauge
             // was already listed.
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
             // The type list runs pages, gauge, then pages, gauge, group, and back again when the
             // group is deleted. Changing the TID of the sole pages item removes pages and adds
             // scalar at the end, which leaves gauge, scalar as wanted.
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
             // Overwriting a value must keep its place in the list, and the longer text must leave
             // no trace. The UTF-16 call has to store the same bytes that the UTF-8 call in the
             // target tree stores.
             OB5_setUtf8(root, kVidName, "a much longer name kept on the heap");
             OB5_setUtf16(root, kVidName, L"root");
             const OB5_Item a = append(root, kTidGauge);
             OB5_setUtf16(a, kVidName, L"a");
             const uint32_t zero = 0;
             OB5_setValue(a, kVidU32, &zero, sizeof zero);
             // A block of 2 MiB replaced by one of 1.5 MiB: nothing of the first, nor its recorded
             // size, may show up in the save.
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
             // Copying a root onto a root fills the destination root and answers that same handle.
             // The source session is gone when this builder returns, so the copy must hold its
             // block without it.
             ASSERT_EQ(OB5_copyItem(other.root(), s.root()), s.root());
         }},
        {"streamed with its block pinned in memory",
         [&](const Store& s) {
             openStreamedCopyOf(s.session(), [&](OB5_Item root) { target.direct(root); }, dir / "pinned.ob5");
             // Asking for a pointer makes the engine bring the block into memory while the session
             // is still streamed. The save must give the same bytes from there as it would from
             // the file.
             ASSERT_NE(OB5_getValuePtr(OB5_getItem(s.root(), kTidGauge, 0), kVidData), nullptr) << s.error();
         }},
        {"streamed, the block item copied within the session",
         [&](const Store& s) {
             const auto holderTree = [&](OB5_Item root) {
                 // Here "a" sits one level down, below a pages item, so root starts with pages,
                 // gauge, scalar and with "b" as its one gauge.
                 target.fillA(append(append(root, kTidPages), kTidGauge));
                 appendNamed(root, kTidGauge, "b");
                 target.fillC(append(root, kTidScalar));
                 OB5_setUtf8(root, kVidName, "root");
             };
             openStreamedCopyOf(s.session(), holderTree, dir / "holder.ob5");
             const OB5_Item root = s.root();
             const OB5_Item holder = OB5_getItem(root, kTidPages, 0);
             // The copy lands behind "b" at index 1 and is moved to 0. Deleting the holder then
             // removes the item whose block was read from the file, and the copy must still find
             // its bytes when the store is saved.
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
        // The trees are compared before the bytes. A builder that made the wrong tree stops here,
        // so a mismatch further down means that equal trees were saved differently.
        ASSERT_EQ(dump(store.root()), dump(reference.root()));
        EXPECT_EQ(OB5_saveSize(store.session(), nullptr), expected.size());
        EXPECT_TRUE(savedImage(store.session()) == expected);
        // The name differs from pinned.ob5, holder.ob5 and moved.ob5, so this save does not
        // replace a file that a streamed session is reading.
        ASSERT_EQ(saveFile(store.session(), dir / "built.ob5"), 0) << store.error();
        EXPECT_TRUE(fileBytes(dir / "built.ob5") == expected);
    }
}

TEST(Ob5PersistRoundTrip, AnEmptyValueInAFileKeepsItsPlaceAndSavesBack)
{
    const Store source;
    const OB5_Item item = append(source.root(), kTidScalar);
    const uint32_t seven = 7;
    OB5_setValue(item, kVidU32, &seven, sizeof seven);
    // Stores one byte, the terminating NUL, which is what the record below looks for. It stands
    // between two other values so that a reader which lost count at size 0 would get the third one
    // wrong.
    OB5_setUtf8(item, kVidName, "");
    OB5_setValue(item, kVidReal, &seven, sizeof seven);
    // VID 1002, stored inline, one byte: the NUL of the empty text.
    const Bytes record = {0xEA, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    const Bytes image = withEmptyValue(savedImage(source.session()), record);
    ASSERT_FALSE(image.empty());

    const testsupport::TempDir dir;
    writeBytes(dir / "empty.ob5", image);
    // Three ways to open the same image, because the empty value has to survive in each of them.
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
        // Size 0 alone cannot tell an empty value from a missing one. The handle does: it is not
        // null for a value that is present.
        EXPECT_EQ(OB5_getValueSize(opened, kVidName), 0u);
        EXPECT_NE(OB5_valueHandle(opened, kVidName), nullptr) << "present, though empty";
        EXPECT_EQ(OB5_getUtf8(opened, kVidName, nullptr, 0), 0u);
        uint8_t buffer[4] = {};
        EXPECT_EQ(OB5_readValue(store.session(), OB5_valueHandle(opened, kVidName), 0, buffer, sizeof buffer), 0u);
        EXPECT_EQ(OB5_saveSize(store.session(), nullptr), image.size());
        // Saving must write size 0 again, neither dropping the value nor giving it back its NUL
        // byte. Either would change the length and the checksums.
        EXPECT_TRUE(savedImage(store.session()) == image);
    }
}

namespace {

// The defaulted comparison checks id and bytes, so comparing two vectors of these also compares
// their order.
struct ReadValue
{
    uint16_t vid;
    Bytes bytes;
    bool operator==(const ReadValue&) const = default;
};

// Copies the bytes, so the result does not depend on how long the engine keeps them after the
// call. With size 0 the copy is empty even for a null pointer, as adding 0 to null is allowed in
// C++.
void collectRead(void* context, OB5_Item, uint16_t vid, const void* bytes, uint32_t size)
{
    const auto* from = static_cast<const uint8_t*>(bytes);
    static_cast<std::vector<ReadValue>*>(context)->push_back({vid, Bytes(from, from + size)});
}

// What one value list and a read per value answer; a listed value must also have a handle.
std::vector<ReadValue> readOneByOne(OB5_Item item)
{
    std::vector<ReadValue> out;
    for (const uint16_t vid : valueList(item)) {
        EXPECT_NE(OB5_valueHandle(item, vid), nullptr) << vid;
        // The single read goes by id, not by the handle checked above, so the test sets a lookup
        // per value against the one visit of all values.
        out.push_back({vid, bytes(item, vid)});
    }
    return out;
}

} // namespace

// The values of one item in one call agree with single reads, wherever the bytes live: in
// memory, in the opened image, or still in a streamed file. The items hold no values, an
// empty one among others, values too large to keep inline, and children whose values must
// not be handed over.
TEST(Ob5PersistValues, AnItemsValuesReadInOneCallAgreeWithSingleReads)
{
    const Store source;
    const OB5_Item root = source.root();
    append(root, kTidOther);
    const uint32_t seven = 7;
    const OB5_Item withEmpty = append(root, kTidScalar);
    OB5_setValue(withEmpty, kVidU32, &seven, sizeof seven);
    OB5_setUtf8(withEmpty, kVidName, "");
    OB5_setValue(withEmpty, kVidReal, &seven, sizeof seven);
    const OB5_Item large = append(root, kTidGauge);
    // 70 000 bytes do not fit a 16-bit length. The fill gives 3, 10, 17 and so on, wrapping at
    // 256, so a shifted or cut copy would differ.
    Bytes block(70000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7 + 3);
    OB5_setValue(large, kVidData, block.data(), block.size());
    OB5_setUtf8(large, kVidName, std::string(5000, 'n').c_str());
    OB5_setValue(large, kVidU32, &seven, sizeof seven);
    OB5_setValue(large, kVidLarge, block.data(), 300);
    // Its name must not reach the visitor: the table below expects 4 values for the gauge, and a
    // visit that went into children would report 5.
    appendNamed(large, kTidGroup, "child");
    // Little-endian 1002, the inline mark, length 1 in four bytes, then the NUL. This matches the
    // empty text just set; "child" and the 5000 letters have other lengths.
    const Bytes record = {0xEA, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    const Bytes image = withEmptyValue(savedImage(source.session()), record);
    ASSERT_FALSE(image.empty());

    const testsupport::TempDir dir;
    writeBytes(dir / "values.ob5", image);
    struct Case
    {
        const char* name;
        std::function<int32_t(const Store&)> open;
    } cases[] = {
        {"memory", [&](const Store& s) { return openImage(s.session(), image); }},
        {"file", [&](const Store& s) { return openFile(s.session(), dir / "values.ob5"); }},
        {"streamed file", [&](const Store& s) { return openFile(s.session(), dir / "values.ob5", kStreamedFile); }},
    };
    // One row for each item at the root, with the count of values the visit must hand over.
    struct Item
    {
        const char* what;
        uint16_t tid;
        size_t values;
    } items[] = {
        {"no values", kTidOther, 0},
        {"an empty text between two values", kTidScalar, 3},
        {"large values and a child", kTidGauge, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Store store;
        ASSERT_EQ(c.open(store), 0) << store.error();
        for (const Item& it : items) {
            const OB5_Item item = OB5_getItem(store.root(), it.tid, 0);
            std::vector<ReadValue> visited;
            EXPECT_EQ(OB5_visitValues(item, collectRead, &visited), OB5_OK) << it.what;
            EXPECT_EQ(visited.size(), it.values) << it.what;
            // Both lists come from the same session, so this proves agreement, not correct
            // content. The checks after the loop compare against what was really stored.
            EXPECT_TRUE(visited == readOneByOne(item)) << it.what;
        }
        const OB5_Item empty = OB5_getItem(store.root(), kTidScalar, 0);
        std::vector<ReadValue> visited;
        OB5_visitValues(empty, collectRead, &visited);
        ASSERT_EQ(visited.size(), 3u);
        EXPECT_EQ(visited[1].vid, kVidName);
        EXPECT_TRUE(visited[1].bytes.empty()) << "present with no bytes";
        const OB5_Item gauge = OB5_getItem(store.root(), kTidGauge, 0);
        // The visitor appends to the vector, so without this the gauge's values would come after
        // those of the item before it.
        visited.clear();
        OB5_visitValues(gauge, collectRead, &visited);
        ASSERT_FALSE(visited.empty());
        EXPECT_TRUE(visited[0].bytes == block) << "the whole block, not its first bytes";
    }
}

TEST(Ob5PersistValues, ReadingAnItemsValuesRefusesANullVisitorAndAGoneItem)
{
    const Store store;
    const OB5_Item item = appendNamed(store.root(), kTidGauge, "gone");
    std::vector<ReadValue> visited;
    // Tested on a live item, so the refusal can come from the null visitor alone. The same handle
    // is used once more after the delete and then gives a different code.
    EXPECT_EQ(OB5_visitValues(item, nullptr, nullptr), OB5_E_INVALID_ARGUMENT);
    ASSERT_EQ(OB5_deleteItem(item), OB5_OK);
    EXPECT_EQ(OB5_visitValues(item, collectRead, &visited), OB5_E_DETACHED);
    // A null handle and a handle whose item was deleted are told apart by their codes, and in
    // neither case is the visitor called, as the empty vector shows.
    EXPECT_EQ(OB5_visitValues(nullptr, collectRead, &visited), OB5_E_INVALID_HANDLE);
    EXPECT_TRUE(visited.empty());
}

TEST(Ob5PersistOptions, FileTypeIsStoredOnRequestAndTheKeyNowhere)
{
    static const char kKey[] = "0123456789ABCDEF0123456789ABCDEF01234567";
    struct Case
    {
        const char* name;
        // Each option is an id, a number and a pointer. For id 3 the number is a yes or no: 1
        // stores type 21, while 0 and also 21 itself store none. Id 2 carries the key with its
        // length, 40 here. The ids 99 and 0 must be passed over without an error.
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
    // The open asks for no file type, yet the expected answer is the one in the file: after a save
    // with {3, 1}, OB5_fileType gives 21 in spite of the {3, 0} here.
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
        // Looks for the first 16 characters, so a stored copy of the key would be found even if it
        // were cut off after them.
        EXPECT_EQ(stored.find(std::string(kKey, 16)), std::string::npos) << "the key is not stored";
    }
}

TEST(Ob5PersistOptions, TheFileKeyIsNeverReadStoredOrShown)
{
    static const char kKey[] = "KEY-0123456789abcdef-NEVER-SHOWN";
    const testsupport::TempDir dir;
    // A folder cannot be written as a file, which gives the failing save; the text file starts
    // like a store but is none, which gives the failing open.
    fs::create_directory(dir / "folder.ob5");
    testsupport::writeFile(dir / "text.ob5", "OBSIDIA but not ours");
    const Store store;
    appendNamed(store.root(), kTidGauge, "content");
    const std::wstring good = (dir / "good.ob5").wstring();
    const std::wstring folder = (dir / "folder.ob5").wstring();
    const std::wstring text = (dir / "text.ob5").wstring();
    // sizeof counts the terminating NUL, hence the minus one. The unknown id 77 carries the same
    // pointer, so an engine that echoed options it does not know would be caught too.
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
             // The case before left the session streamed from good.ob5, so this save goes over its
             // own source. A failed save is reported as it is, and the open is then not tried.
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
        // Holds after the two failing calls as well, so a refused save or open leaves the content
        // in place.
        EXPECT_EQ(utf8(OB5_getItem(store.root(), kTidGauge, 0), kVidName), "content");
    }
}

TEST(Ob5PersistOpen, AFailedOpenChangesNothing)
{
    const RichStore rich;
    // The temporary vector lives until the end of this full expression, long enough for the call
    // that reads it. Type 21 is stored so that a session reset to its default of 0 would be
    // noticed.
    Bytes image = savedImage(rich.store.session(), std::vector<OB5_Option>{{3, 1, nullptr}}.data(), 1);
    const Store store;
    ASSERT_EQ(openImage(store.session(), image), 0) << store.error();
    ASSERT_EQ(OB5_fileType(store.session()), 21);
    const OB5_Item target = RichStore::target(store.root());
    const int32_t bookmark = OB5_createBookmark(target);
    const std::string before = dump(store.root());

    // Flips a single bit in the middle of the image and leaves the length as it is, so the damage
    // has to be found in the content.
    image[image.size() / 2] ^= 0x10;
    EXPECT_EQ(openImage(store.session(), image), OB5_E_CORRUPT_FILE);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_CORRUPT_FILE);
    EXPECT_NE(store.error().find("OB5_open: "), std::string::npos) << store.error();
    EXPECT_TRUE(dump(store.root()) == before);
    // The handle, the bookmark and the file type were taken before the failed open. They show that
    // the old tree itself is still in place, not an equal one built anew.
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
    // Type 0 is refused. The failure leaves a last error behind, which gives the successful open
    // something to clear.
    ASSERT_NE(OB5_appendItems(old, 0, 1), 0);
    ASSERT_NE(OB5_lastError(store.session()), 0);

    ASSERT_EQ(openImage(store.session(), image), 0) << store.error();
    EXPECT_EQ(OB5_lastError(store.session()), 0);
    EXPECT_EQ(store.error(), "");
    EXPECT_EQ(OB5_isItemDetached(old), 1);
    // The root handle is detached along with the rest, so callers have to fetch the root again
    // after an open.
    EXPECT_EQ(OB5_isItemDetached(oldRoot), 1);
    EXPECT_EQ(OB5_getBookmark(store.session(), bookmark), nullptr);
    EXPECT_NE(store.root(), oldRoot);
    // Wipes the buffer the session was opened from. If the session still read from it, the dump
    // below would differ.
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
        // An open that started at the current position would miss the first 77 bytes. The engine
        // has to read from offset 0 and still leave this position as it was.
        ASSERT_EQ(::lseek(fd, 77, SEEK_SET), 77);
        const OB5_Location from = descriptorLocation(fd, kind);
        EXPECT_EQ(OB5_open(store.session(), &from, nullptr, 0), 0) << store.error();
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 77) << "the caller's position is left alone";
        ::close(fd);
        EXPECT_EQ(OB5_isStreamed(store.session()), kind == kStreamedDescriptor ? 1 : 0);
        // The caller's descriptor is closed by now, so the streamed session has to get its block
        // through one of its own.
        EXPECT_TRUE(dump(store.root()) == dump(rich.store.root())) << "read through the engine's own descriptor";
    }
}

TEST(Ob5PersistOpen, TheEngineKeepsADescriptorOnlyWhileItStreams)
{
    const testsupport::TempDir dir;
    const fs::path file = dir / "store.ob5";
    {
        const Store source;
        insertBlock(appendNamed(source.root(), kTidData, "samples"), patterned(2 * kMiB, 5));
        ASSERT_EQ(saveFile(source.session(), file), 0) << source.error();
    }
    const Bytes image = fileBytes(file);
    // The last byte is cut off, so the length no longer fits the header and the open should fail
    // without keeping a descriptor.
    writeBytes(dir / "damaged.ob5", Bytes(image.begin(), image.end() - 1));
    struct Case
    {
        const char* name;
        // Takes the pointer by reference because one case releases the whole session and then has
        // its descriptors counted.
        std::function<void(std::unique_ptr<Store>&)> act;
        // How many more descriptors are open after the act than before it.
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
        // Counted after the session is made, so whatever that opens is not charged to the act.
        const size_t base = testsupport::openDescriptorCount();
        c.act(store);
        EXPECT_EQ(testsupport::openDescriptorCount(), base + c.kept);
    }
}

// An opened tree is held differently from one built by calls (its lists and values lie in
// room the open made), so the same changes are made to both and the trees compared after
// each, every handle of the opened one still answering for its item or detached.
TEST(Ob5PersistOpen, AnOpenedTreeTakesEveryChangeAsTheTreeItWasSavedFrom)
{
    // Ten types, each used three times below the wide item, so that this item's type list is much
    // longer than the others.
    const uint16_t tids[] = {kTidScalar, kTidGroup, kTidPages, kTidGauge, 120, 121, 122, 123, 124, 125};
    Store built;
    // Wide enough for items holding more TIDs than a scan serves.
    OB5_Item wide = appendNamed(built.root(), kTidGroup, "wide");
    for (const uint16_t tid : tids) {
        for (int i = 0; i < 3; ++i)
            append(appendNamed(wide, tid, std::to_string(tid).c_str()), kTidScalar);
    }
    ASSERT_EQ(OB5_appendItems(built.root(), kTidScalar, 300), 0);
    OB5_Item nested = built.root();
    // Types alternate from pages to group on the way down, 20 levels deep. With the wide part and
    // the 300 siblings the tree starts at 382 items, the root included.
    for (int depth = 0; depth < 20; ++depth)
        nested = appendNamed(nested, depth % 2 ? kTidGroup : kTidPages, "n");
    const Bytes image = savedImage(built.session());
    ASSERT_FALSE(image.empty());
    Store opened;
    ASSERT_EQ(openImage(opened.session(), image), 0) << opened.error();
    ASSERT_TRUE(dump(opened.root()) == dump(built.root()));

    // Handles of the opened tree taken now, with their counterparts in the built one.
    std::vector<std::pair<OB5_Item, OB5_Item>> held;
    {
        // Equal trees walked in the same order give equal positions, so a[i] and b[i] stand for
        // the same item. This pairing is what the whole test rests on.
        const std::vector<OB5_Item> a = preOrder(built.root());
        const std::vector<OB5_Item> b = preOrder(opened.root());
        for (size_t i = 0; i < a.size(); i += 7)
            held.emplace_back(a[i], b[i]);
    }
    // The fixed seed gives the same sequence from the generator on each run, so a failure at a
    // given step can be reached again.
    std::mt19937 rng(20261220);
    // Answers an index from 0 to n - 1. n must be at least 1, since n - 1 would wrap around for 0.
    const auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    for (int step = 0; step < 300; ++step) {
        // Walked afresh at each step, because a change shifts the positions of the items behind it
        // and may detach some.
        const std::vector<OB5_Item> a = preOrder(built.root());
        const std::vector<OB5_Item> b = preOrder(opened.root());
        ASSERT_EQ(a.size(), b.size());
        const size_t at = pick(a.size());
        const size_t other = pick(a.size());
        const uint16_t tid = tids[pick(std::size(tids))];
        std::string what;
        // Makes the change on the built tree first and takes its status as the expected one. The
        // test does not say whether a call should succeed, for example deleting the root; it asks
        // that both trees answer alike.
        const auto both = [&](const std::function<int32_t(OB5_Item, OB5_Item)>& change) {
            const int32_t wantStatus = change(a[at], a[other]);
            EXPECT_EQ(change(b[at], b[other]), wantStatus) << what;
        };
        // Draws 0 to 8: the numbers 0 to 7 have their own case and 8 falls to the default.
        switch (pick(9)) {
        case 0: {
            what = "append";
            const auto count = static_cast<int32_t>(1 + pick(3));
            both([=](OB5_Item item, OB5_Item) { return OB5_appendItems(item, tid, count); });
            break;
        }
        case 1:
            what = "delete";
            both([](OB5_Item item, OB5_Item) { return OB5_deleteItem(item); });
            break;
        case 2: {
            what = "delete a TID";
            const std::vector<uint16_t> list = typeList(a[at]);
            // An item without children falls back to a random type, so deleting a type that is not
            // there is tried as well.
            const uint16_t gone = list.empty() ? tid : list[pick(list.size())];
            both([gone](OB5_Item item, OB5_Item) { return OB5_deleteItems(item, gone); });
            break;
        }
        case 3: {
            what = "move";
            const std::vector<uint16_t> list = typeList(a[at]);
            // There is nothing to move, and picking from an empty list would break the rule of
            // pick. The step then changes nothing, and the comparisons below still run.
            if (list.empty())
                break;
            const uint16_t moved = list[pick(list.size())];
            // At least 1, because the type came from the item's own list. `from` and `to` may be
            // equal, which tries a move to the same place.
            const auto count = static_cast<size_t>(OB5_getItemCount(a[at], moved));
            const auto from = static_cast<int32_t>(pick(count));
            const auto to = static_cast<int32_t>(pick(count));
            both([=](OB5_Item item, OB5_Item) { return OB5_moveItem(item, moved, from, to); });
            break;
        }
        case 4:
            what = "change TID";
            both([tid](OB5_Item item, OB5_Item) { return OB5_changeTid(item, tid); });
            break;
        case 5:
            what = "copy";
            // A copy can nearly double the tree, since the item may be the root. Copying stops at
            // 1500 items, so a single copy adds fewer than 1500 and the dump at each step stays
            // affordable.
            if (a.size() < 1500)
                both([](OB5_Item item, OB5_Item to) { return OB5_copyItem(item, to) ? 0 : 1; });
            break;
        case 6:
            what = "copy contents";
            if (a.size() < 1500)
                both([](OB5_Item item, OB5_Item to) { return OB5_copyContents(item, to); });
            break;
        case 7:
            what = "set a value";
            both([](OB5_Item item, OB5_Item) { return OB5_setUtf8(item, kVidName, "a longer name than fits inside"); });
            break;
        default:
            what = "delete a value";
            both([](OB5_Item item, OB5_Item) { return OB5_deleteValue(item, kVidName); });
            break;
        }
        ASSERT_TRUE(dump(opened.root()) == dump(built.root())) << what << " at step " << step;
        // The trees are compared at each step, the handles taken at the start at steps 0, 10, 20
        // and so on.
        if (step % 10 != 0)
            continue;
        for (const auto& [want, item] : held) {
            // An item deleted from the built tree must be detached in the opened one too, and no
            // other handle may be. A detached pair has no content to compare, so the dump is
            // skipped for it.
            ASSERT_EQ(OB5_isItemDetached(item), OB5_isItemDetached(want)) << what << " at step " << step;
            if (OB5_isItemDetached(item) == 0) {
                ASSERT_TRUE(dump(item) == dump(want)) << what << " at step " << step;
            }
        }
    }

    // A copy outlives the session it was taken from, which may go on another thread.
    Store copies;
    // Taken before the release; what it holds is compared with the built tree, which took the same
    // changes.
    ASSERT_NE(OB5_copyItem(opened.root(), copies.root()), nullptr);
    // The join makes sure that the release is complete before the checks below, and that the
    // captured reference outlives the thread.
    std::thread([&opened] { opened.release(); }).join();
    // Handles may still be asked after their session is gone, and have to answer 1 even if their
    // item was alive until then.
    for (const auto& [want, item] : held)
        EXPECT_EQ(OB5_isItemDetached(item), 1);
    EXPECT_TRUE(dump(copies.root()) == dump(built.root()));
}

TEST(Ob5PersistMemory, SaveSizeIsExactAndASmallerBufferIsRefusedUntouched)
{
    const RichStore rich;
    const OB5_Session session = rich.store.session();
    const uint64_t size = OB5_saveSize(session, nullptr);
    // A location with all fields zero must give the same size as no location at all.
    const OB5_Location zeroed{};
    EXPECT_EQ(OB5_saveSize(session, &zeroed), size);

    // The 16 extra bytes and the fill value make any write visible, be it into the refused buffer
    // or behind the end of the save.
    Bytes buffer(size + 16, 0xAB);
    // States one byte less than needed, although the buffer itself is larger, so the refusal must
    // come from the stated size.
    OB5_Location into = memoryLocation(buffer.data(), size - 1);
    EXPECT_EQ(OB5_save(session, &into, nullptr, 0), OB5_E_BUFFER_TOO_SMALL);
    EXPECT_NE(rich.store.error().find("buffer too small"), std::string::npos) << rich.store.error();
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xAB; }))
        << "nothing was written";

    // Here the room is 16 bytes more than needed. The save may use just the first `size` bytes,
    // and the last 16 have to keep their fill.
    into.size = buffer.size();
    ASSERT_EQ(OB5_save(session, &into, nullptr, 0), 0) << rich.store.error();
    EXPECT_TRUE(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size)) == savedImage(session));
    EXPECT_EQ(Bytes(buffer.end() - 16, buffer.end()), Bytes(16, 0xAB)) << "exactly saveSize bytes are written";
}
