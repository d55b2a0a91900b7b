/*
 * Checks how item values are stored, ordered, copied, hashed and handed out, first for values in
 * memory and then for values whose bytes still lie in a file. Most tests build a small tree in a
 * Store and compare the engine's answers with literals, with a plain model changed in step, or
 * with the same question put one call at a time. Several save the tree to memory and open the
 * image in a second Store to repeat the comparison there. The file-backed tests reach below the
 * public calls: FileBackedStore plants nodes through replaceContent, and FakeFile serves, counts
 * and damages their bytes. Tests of refused calls look at the error code and, in many cases, at
 * the tree being unchanged.
 */
#include "test_ob5_fixture.h"

#include "ob5_error.h"
#include "ob5_registry.h"
#include "ob5_session.h"

#include "testsupport.h"

#include <obsidia5/obsidia5_walks.h>

#include <gtest/gtest.h>

#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace ob5test;

namespace {

// The first size that 32 bits cannot hold; cut to 32 bits it becomes 0, and kFourGib + 3 becomes
// 3.
constexpr uint64_t kFourGib = uint64_t{1} << 32;

// Fills 1, 2, 3 and so on, wrapping after 255: index 255 holds 0 and index 299 holds 44. Blocks of
// 300 bytes thus contain a NUL and have to be stored with an explicit size.
std::vector<uint8_t> counting(size_t n)
{
    std::vector<uint8_t> out(n);
    std::iota(out.begin(), out.end(), uint8_t{1});
    return out;
}

// Whether the thread sleeps inside an open call, as a reader of a pipe without a writer does.
bool blockedInOpen(pid_t thread)
{
    // On Linux the first field here is the number of the system call the thread is blocked in, or
    // the word "running". A file that cannot be read leaves the string empty, which equals no
    // number, so the answer is then false.
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string number;
    in >> number;
#ifdef SYS_open
    // Some architectures have no plain open call and do not define SYS_open; there the openat test
    // below stands alone.
    if (number == std::to_string(SYS_open))
        return true;
#endif
    return number == std::to_string(SYS_openat);
}

}

// A size of 0 is expected both for the variable-size codes 7, 8 and 9 and for VIDs without a type
// (code 0). Size alone does not tell them apart; the two variable flags do, and among these rows
// the long flag is set for code 8 alone.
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

// Size 0 stores the declared size of a fixed-size code, NULs included, and anything else up
// to and with its first NUL. Reads copy the smaller of the stored and the asked count.
TEST(Ob5Values, SizeZeroStoresTheDeclaredSizeOrUpToTheFirstNul)
{
    // Sixteen bytes without a NUL, longer than any declared size in the table, so a write that
    // took too much would show. The name hides the helper function inside this test.
    const std::string counting = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10";
    struct Case
    {
        const char* what;
        uint16_t vid;
        // Held as std::string with an explicit length where a NUL lies inside, since building it
        // from a bare literal would stop at that NUL.
        std::string data;
        std::string want;
    } cases[] = {
        {"a byte (code 2)", 1008, counting, counting.substr(0, 1)},
        {"16 bits (code 3)", 1013, counting, counting.substr(0, 2)},
        {"32 bits (code 4)", 1018, counting, counting.substr(0, 4)},
        {"a real (code 5)", 1005, counting, counting.substr(0, 8)},
        {"a date (code 6)", 1000, counting, counting.substr(0, 8)},
        {"64 bits (code 12)", 13500, counting, counting.substr(0, 8)},
        {"a boolean of 0 (code 1)", 1113, std::string("\0", 1), std::string("\0", 1)},
        {"a record address reads past NULs (code 10)", 1028, std::string("\0\x01\0\x02", 4),
         std::string("\0\x01\0", 3)},
        {"a version (code 11)", 1003, std::string("\x01\0\x02\0\x03\x04", 6), std::string("\x01\0\x02\0\x03", 5)},
        {"short text", kVidName, std::string("ab\0cd", 5), std::string("ab\0", 3)},
        {"long text", 1135, std::string("ab\0cd", 5), std::string("ab\0", 3)},
        {"data block", kVidData, std::string("\x01\x02\0\x03", 4), std::string("\x01\x02\0", 3)},
        {"no type", 999, "xyz", std::string("xyz\0", 4)},
        {"past every row", 14000, "xyz", std::string("xyz\0", 4)},
        {"just after the listed ones", 1169, "xyz", std::string("xyz\0", 4)},
        {"an empty text", kVidName, "", std::string("\0", 1)},
    };
    Store store;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OB5_Item item = append(store.root(), kTidGauge);
        // The string's data() ends in a NUL even where the row shows none, so "xyz" is stored as
        // four bytes and the empty text as one.
        ASSERT_EQ(OB5_setValue(item, c.vid, c.data.data(), 0), 0);
        EXPECT_EQ(bytes(item, c.vid), bytesOf(c.want));
        EXPECT_EQ(OB5_getValueSize(item, c.vid), c.want.size());

        const size_t stored = c.want.size();
        std::vector<uint8_t> buffer(32, 0xEE);
        // Each expected value has at least one byte, so stored - 1 does not wrap. For one-byte
        // values this asks for nothing and must copy nothing.
        EXPECT_EQ(OB5_getValue(item, c.vid, buffer.data(), stored - 1), stored - 1) << "a short read";
        EXPECT_EQ(buffer[stored - 1], 0xEE) << "nothing past the asked count";
        EXPECT_EQ(OB5_getValue(item, c.vid, buffer.data(), buffer.size()), stored) << "a long read";
    }
}

TEST(Ob5Values, ExplicitSizesAndTextsUpToTheirNul)
{
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    // VID 1013 is declared with two bytes, yet all four must be kept: the declared size matters
    // when the size argument is 0.
    const uint8_t four[4] = {9, 8, 7, 6};
    ASSERT_EQ(OB5_setValue(item, 1013, four, 4), 0);
    EXPECT_EQ(bytes(item, 1013), std::vector<uint8_t>(four, four + 4)) << "an explicit size is stored as given";

    // The text has 32 digits, and the NUL makes 33; what follows the NUL is left out because the
    // size is 0.
    ASSERT_EQ(OB5_setValue(item, kVidUuid, "0123456789ABCDEF0123456789ABCDEF\0garbage", 0), 0);
    EXPECT_EQ(OB5_getValueSize(item, kVidUuid), 33u) << "a compact UUID with its NUL";

    // A value that was not set answers size 0, copies nothing and has no handle. A null buffer is
    // accepted when the count is 0.
    EXPECT_EQ(OB5_getValueSize(item, 1005), 0u);
    EXPECT_EQ(OB5_getValue(item, 1005, nullptr, 0), 0u);
    EXPECT_EQ(OB5_valueHandle(item, 1005), nullptr);

    // An explicit size keeps everything, NULs included; reading as text stops at the first.
    ASSERT_EQ(OB5_setValue(item, kVidName, "ab\0cd", 5), 0);
    EXPECT_EQ(bytes(item, kVidName), bytesOf(std::string("ab\0cd", 5)));
    EXPECT_EQ(utf8(item, kVidName), "ab");
    EXPECT_EQ(wide(item, kVidName), L"ab");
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

    // The handle is taken before the deletion and used after it, to show what it refers to while
    // the value is gone and once it is set again.
    OB5_Value handle = OB5_valueHandle(item, 1009);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(OB5_deleteValue(item, 1009), 0);
    EXPECT_EQ(OB5_valueHandle(item, 1009), nullptr);
    uint8_t read = 0;
    EXPECT_EQ(OB5_readValue(store.session(), handle, 0, &read, 1), 0u);
    EXPECT_EQ(OB5_deleteValue(item, 1009), 0) << "deleting what is absent is no failure";

    // Setting a deleted VID counts as a first set, so 1009 now comes last instead of returning to
    // the middle.
    OB5_setValue(item, 1009, &one, 1);
    EXPECT_EQ(valueList(item), (std::vector<uint16_t>{1008, 1010, 1009}));
    EXPECT_EQ(OB5_readValue(store.session(), handle, 0, &read, 1), 1u) << "a value handle names (item, VID)";
    EXPECT_EQ(read, 1);

    // There is room for one entry and the item holds three values: the answer is the full count,
    // 3, while one entry is filled in.
    uint16_t first[1] = {};
    EXPECT_EQ(OB5_getValueList(item, first, 1), 3);
    EXPECT_EQ(first[0], 1008);
}

TEST(Ob5Values, RandomChangesKeepFirstSetOrder)
{
    // Mixes fixed-size, text and data VIDs with 999, which has no type, because order and explicit
    // sizes must work alike for them.
    const uint16_t vids[] = {1008, 1013, kVidName, kVidData, kVidDataSize, kVidUuid, 999};
    using Model = std::vector<std::pair<uint16_t, std::vector<uint8_t>>>;
    // The model is a vector in first-set order: an overwrite replaces the bytes in place, and a
    // new VID goes to the end.
    const auto set = [](Model& m, uint16_t vid, std::vector<uint8_t> b) {
        const auto it = std::find_if(m.begin(), m.end(), [vid](const auto& p) { return p.first == vid; });
        if (it != m.end())
            it->second = std::move(b);
        else
            m.emplace_back(vid, std::move(b));
    };
    const auto erase = [](Model& m, uint16_t vid) {
        m.erase(std::remove_if(m.begin(), m.end(), [vid](const auto& p) { return p.first == vid; }), m.end());
    };

    Store store;
    // The source of the copies lives in another session, so copying a value here also crosses
    // sessions.
    Store elsewhere;
    OB5_Item item = append(store.root(), kTidGauge);
    OB5_Item source = append(elsewhere.root(), kTidScalar);
    Model model;
    Model sourceModel;
    // The seed is fixed, so a failing step number can be reached again by running the test again.
    std::mt19937 rng(77);
    const auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    const auto randomBytes = [&](size_t n) {
        std::vector<uint8_t> b(n);
        for (auto& x : b)
            x = static_cast<uint8_t>(pick(256));
        return b;
    };

    for (int step = 0; step < 800; ++step) {
        const uint16_t vid = vids[pick(std::size(vids))];
        std::string what;
        switch (pick(8)) {
        case 0:
        case 1: {
            // Between 1 and 12 bytes. A length of 0 would mean the declared size or up to the
            // first NUL, and the model would no longer know what was stored.
            const std::vector<uint8_t> b = randomBytes(1 + pick(12));
            what = "set " + std::to_string(vid) + " to " + std::to_string(b.size()) + " bytes";
            ASSERT_EQ(OB5_setValue(item, vid, b.data(), b.size()), 0) << what;
            set(model, vid, b);
            break;
        }
        case 2:
            what = "delete " + std::to_string(vid);
            ASSERT_EQ(OB5_deleteValue(item, vid), 0) << what;
            erase(model, vid);
            break;
        case 3: {
            const std::string text = "t" + std::to_string(step);
            what = "text " + std::to_string(vid);
            // Text goes to VIDs of other types as well and is stored with its NUL: at step 42 that
            // is "t42" and a NUL, four bytes even in a one-byte VID.
            ASSERT_EQ(OB5_setUtf8(item, vid, text.c_str()), 0) << what;
            std::vector<uint8_t> b = bytesOf(text);
            b.push_back(0);
            set(model, vid, b);
            break;
        }
        case 4: {
            what = "copy value " + std::to_string(vid);
            // Copying a value the source lacks must fail and leave the target alone, so the model
            // changes only when the source holds the VID.
            const bool has =
                std::any_of(sourceModel.begin(), sourceModel.end(), [vid](const auto& p) { return p.first == vid; });
            EXPECT_EQ(OB5_copyValue(source, item, vid) == 0, has) << what;
            if (has)
                set(model, vid, bytes(source, vid));
            break;
        }
        case 5:
            what = "copy values";
            ASSERT_EQ(OB5_copyValues(source, item), 0) << what;
            // A copy of all values overwrites those the target has in place and appends the others
            // in the source's order; values the source lacks stay.
            for (const auto& [v, b] : sourceModel)
                set(model, v, b);
            break;
        case 6: {
            // Between 0 and 3 bytes, so about one insertion in four is empty and must remove both
            // the data and its size.
            const std::vector<uint8_t> b = randomBytes(pick(4));
            what = "insert " + std::to_string(b.size()) + " data bytes";
            OB5_Location block = memoryLocation(b.data(), b.size());
            ASSERT_EQ(OB5_insertData(item, &block, 0), 0) << what;
            if (b.empty()) {
                erase(model, kVidData);
                erase(model, kVidDataSize);
            } else {
                set(model, kVidData, b);
                set(model, kVidDataSize, {static_cast<uint8_t>(b.size()), 0, 0, 0});
            }
            break;
        }
        case 7: {
            what = "change the source";
            // A third of these steps delete and the others set, so the source holds a changing
            // selection in a changing order.
            if (pick(3) == 0) {
                OB5_deleteValue(source, vid);
                erase(sourceModel, vid);
            } else {
                const std::vector<uint8_t> b = randomBytes(1 + pick(10));
                OB5_setValue(source, vid, b.data(), b.size());
                set(sourceModel, vid, b);
            }
            break;
        }
        }
        // The full list and the bytes of every value are compared after each step, so a change
        // that disturbs a neighbouring value is caught where it happens.
        std::vector<uint16_t> wantOrder;
        for (const auto& [v, b] : model)
            wantOrder.push_back(v);
        ASSERT_EQ(valueList(item), wantOrder) << what << " at step " << step;
        for (const auto& [v, b] : model) {
            ASSERT_EQ(bytes(item, v), b) << what << " at step " << step << ", VID " << v;
            ASSERT_NE(OB5_valueHandle(item, v), nullptr) << what;
        }
    }
}

TEST(Ob5Values, ReadValueCopiesWhatLiesPastTheOffset)
{
    struct Case
    {
        // The copied count is the smaller of the count and what remains of 20 bytes: offset 17
        // with count 10 gives 3. Offset 2^40 must give 0; cut to 32 bits it would become 0 and
        // copy four bytes.
        uint64_t offset;
        size_t count;
        uint32_t copied;
    } cases[] = {{0, 3, 3},  {0, 2, 2},  {0, 100, 20}, {17, 10, 3}, {18, 5, 2},
                 {19, 1, 1}, {20, 1, 0}, {1ull << 40, 4, 0}, {5, 0, 0}};
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    const std::vector<uint8_t> data = counting(20);
    ASSERT_EQ(OB5_setValue(item, kVidData, data.data(), data.size()), 0);
    OB5_Value handle = OB5_valueHandle(item, kVidData);
    for (const auto& c : cases) {
        // One byte more than asked, as a marker that must survive. It also gives the row with
        // count 0 a real buffer.
        std::vector<uint8_t> dst(c.count + 1, 0xEE);
        EXPECT_EQ(OB5_readValue(store.session(), handle, c.offset, dst.data(), c.count), c.copied) << c.offset;
        for (uint32_t i = 0; i < c.copied; ++i)
            EXPECT_EQ(dst[i], data[c.offset + i]) << c.offset;
        EXPECT_EQ(dst[c.copied], 0xEE) << c.offset;
    }

    // A handle whose item is alive in another session is told apart from a dead one: the error is
    // the wrong session here, not a detached item.
    Store other;
    uint8_t byte = 0;
    EXPECT_EQ(OB5_readValue(other.session(), handle, 0, &byte, 1), 0u);
    EXPECT_EQ(OB5_lastError(other.session()), OB5_E_WRONG_SESSION);
}

TEST(Ob5Values, ValueHandlesNameTheirItemUntilItGoes)
{
    struct Case
    {
        const char* what;
        // How the item comes to its end. It gets the store, the item's parent and the item itself,
        // since the ways differ in what they act on.
        std::function<void(Store& store, OB5_Item group, OB5_Item item)> end;
        bool sessionGone;
    } cases[] = {
        {"the item is deleted", [](Store&, OB5_Item, OB5_Item item) { OB5_deleteItem(item); }, false},
        {"its parent is deleted", [](Store&, OB5_Item group, OB5_Item) { OB5_deleteItem(group); }, false},
        {"its TID's children are deleted", [](Store&, OB5_Item group, OB5_Item) { OB5_deleteItems(group, kTidScalar); },
         false},
        {"the session is released", [](Store& store, OB5_Item, OB5_Item) { store.release(); }, true},
    };
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const auto& c : cases) {
        Store store;
        Store bystander;
        // Kept in a local so that the same session handle can be passed again after the last case
        // has released it.
        const OB5_Session session = store.session();
        OB5_Item group = append(store.root(), kTidGroup);
        // A sibling in front puts the item at index 1, so the move to index 0 below really changes
        // its place.
        appendNamed(group, kTidScalar, "before");
        OB5_Item item = appendNamed(group, kTidScalar, "item");
        ASSERT_EQ(OB5_setValue(item, kVidData, data.data(), data.size()), 0);
        OB5_Value handle = OB5_valueHandle(item, kVidData);
        ASSERT_NE(handle, nullptr);

        // Moves, TID changes and copies leave the handle on its item.
        ASSERT_EQ(OB5_moveItem(group, kTidScalar, 1, 0), 0);
        ASSERT_EQ(OB5_changeTid(item, kTidGauge), 0);
        // The TID has to be a scalar again before the end, because one case deletes the group's
        // scalar children.
        ASSERT_EQ(OB5_changeTid(item, kTidScalar), 0);
        OB5_Item copy = OB5_copyItem(item, group);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(OB5_valueHandle(copy, kVidData), handle) << c.what;
        // The copy gets other bytes, so a handle that had wandered to the copy, or a value shared
        // by both, would show in the read that follows.
        ASSERT_EQ(OB5_setValue(copy, kVidData, "other", 5), 0);
        std::vector<uint8_t> read(data.size());
        EXPECT_EQ(OB5_readValue(session, handle, 0, read.data(), read.size()), data.size()) << c.what;
        EXPECT_EQ(read, data) << c.what;

        c.end(store, group, item);
        EXPECT_EQ(OB5_isItemDetached(item), 1) << c.what;
        if (!c.sessionGone) {
            // A new item in the same place, with the same value, is no match for the handle.
            if (OB5_isItemDetached(group) == 0) {
                // Possible where the group survived, that is when the item or the scalars were
                // deleted. The handle must stay dead even though an equal item took the place.
                OB5_Item again = appendNamed(group, kTidScalar, "item");
                ASSERT_EQ(OB5_setValue(again, kVidData, data.data(), data.size()), 0) << c.what;
            }
            EXPECT_EQ(OB5_readValue(session, handle, 0, read.data(), read.size()), 0u) << c.what;
            EXPECT_EQ(OB5_lastError(session), OB5_E_DETACHED) << c.what;
        } else {
            EXPECT_EQ(OB5_readValue(session, handle, 0, read.data(), read.size()), 0u) << c.what;
            // No session is left to hold the error, so it is asked for with a null session, and
            // the code names an invalid handle instead of a detached item.
            EXPECT_EQ(OB5_lastError(nullptr), OB5_E_INVALID_HANDLE) << c.what;
        }
        EXPECT_EQ(OB5_readValue(bystander.session(), handle, 0, read.data(), read.size()), 0u) << c.what;
        // Once the item is gone another session reports it as detached too; the wrong-session
        // error is for handles whose item still lives.
        EXPECT_EQ(OB5_lastError(bystander.session()), OB5_E_DETACHED) << c.what;
        EXPECT_EQ(OB5_valueHandle(item, kVidData), nullptr) << c.what;
        EXPECT_EQ(OB5_getValuePtr(item, kVidData), nullptr) << c.what;
    }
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
    // The one-byte value takes a different storage path from the 40-byte block, and both must give
    // a pointer that can be read.
    EXPECT_EQ(*static_cast<const uint8_t*>(OB5_getValuePtr(a, 1008)), data[0]) << "inline values have a pointer too";
    EXPECT_EQ(OB5_getValuePtr(a, 1009), nullptr);

    // The hash is plain XXH3 over the stored bytes, without item or VID mixed in. Equal blocks on
    // two items therefore hash alike, and an absent value answers 0.
    EXPECT_EQ(OB5_getValueHash(a, kVidData), XXH3_64bits(data.data(), data.size()));
    EXPECT_EQ(OB5_getValueHash(a, kVidData), OB5_getValueHash(b, kVidData));
    EXPECT_NE(OB5_getValueHash(a, kVidData), OB5_getValueHash(a, 1008));
    EXPECT_EQ(OB5_getValueHash(a, 1009), 0u);
}

namespace {

// One call of the visitor. The bytes are copied and the item is part of the comparison, so a right
// value reported for the wrong item is a mismatch.
struct VisitedValue
{
    OB5_Item item;
    uint16_t vid;
    Bytes bytes;
    bool operator==(const VisitedValue&) const = default;
};

void collectVisited(void* context, OB5_Item item, uint16_t vid, const void* bytes, uint32_t size)
{
    // The context is the caller's vector. The pointer and size are used up inside the callback, so
    // nothing here depends on how long the bytes stay valid afterwards.
    const auto* from = static_cast<const uint8_t*>(bytes);
    static_cast<std::vector<VisitedValue>*>(context)->push_back({item, vid, Bytes(from, from + size)});
}

std::vector<VisitedValue> visitedFrom(OB5_Item start)
{
    std::vector<VisitedValue> visited;
    EXPECT_EQ(OB5_visitVariableValues(start, collectVisited, &visited), OB5_OK);
    return visited;
}

// What a walk one call at a time answers: pre-order, children by type list and index,
// values in their list's order, only those of variable size.
void expectedFrom(OB5_Item item, std::vector<VisitedValue>& out)
{
    // The item's own values come before those of its children, which makes the walk pre-order.
    for (const uint16_t vid : valueList(item))
        if (OB5_isVariableSize(vid) != 0 || OB5_isLongVariableSize(vid) != 0)
            out.push_back({item, vid, bytes(item, vid)});
    // Children go group by group as the type list gives them, and that need not be ascending TID
    // order.
    for (const uint16_t tid : typeList(item))
        for (int32_t i = 0; i < OB5_getItemCount(item, tid); ++i)
            expectedFrom(OB5_getItem(item, tid, i), out);
}

std::vector<VisitedValue> expectedFrom(OB5_Item start)
{
    std::vector<VisitedValue> out;
    expectedFrom(start, out);
    return out;
}

// Texts, a long text and a data block among fixed-size values, on items of several TIDs
// whose groups are not in TID order.
void fillMixedTree(OB5_Item root)
{
    OB5_setUtf8(root, kVidName, "root");
    const OB5_Item pages = append(root, kTidPages);
    const OB5_Item gauge = appendNamed(pages, kTidGauge, "gauge \xC3\xA9");
    // A fixed-size value that a visit of variable-size values must pass over; the item added last
    // holds nothing else.
    const uint16_t number = 7;
    OB5_setValue(gauge, kVidIdNum, &number, sizeof number);
    const std::vector<uint8_t> data = counting(300);
    OB5_setValue(gauge, kVidData, data.data(), data.size());
    OB5_setUtf8(gauge, 1135, std::string(600, 'L').c_str());
    appendNamed(gauge, kTidReference, "first record");
    appendNamed(pages, kTidScalar, "scalar");
    // Added after the scalar, yet met before it, because it joins the gauge group that already
    // stands first in the type list.
    appendNamed(pages, kTidGauge, "second gauge");
    OB5_setValue(append(root, kTidOther), kVidIdNum, &number, sizeof number);
}

} // namespace

// One call hands over every variable-size value of a subtree in the order a walk of single
// calls meets them, with the stored bytes, both for a tree built in memory and for one read
// from a saved image (whose values stay in the image's records).
TEST(Ob5Values, VisitingVariableValuesMeetsThemInWalkOrder)
{
    Store built;
    fillMixedTree(built.root());
    const std::vector<VisitedValue> fromBuilt = visitedFrom(built.root());
    EXPECT_EQ(fromBuilt, expectedFrom(built.root()));
    // One name each on the root, the two gauges, the record and the scalar make five; the data
    // block and the long text make seven.
    EXPECT_EQ(fromBuilt.size(), 7u);
    EXPECT_TRUE(std::none_of(fromBuilt.begin(), fromBuilt.end(), [](const VisitedValue& v) { return v.vid == kVidIdNum; }));

    // Sized by asking the engine first. The buffer is declared before the opened Store, so it is
    // destroyed after it and outlasts the session that reads from it.
    Bytes image(static_cast<size_t>(OB5_saveSize(built.session(), nullptr)));
    const OB5_Location to = memoryLocation(image.data(), image.size());
    ASSERT_EQ(OB5_save(built.session(), &to, nullptr, 0), OB5_OK) << built.error();
    Store opened;
    const OB5_Location from = memoryLocation(image.data(), image.size());
    ASSERT_EQ(OB5_open(opened.session(), &from, nullptr, 0), OB5_OK) << opened.error();
    // Compared within the opened session, because items there have handles of their own and would
    // not equal those of the built tree.
    EXPECT_EQ(visitedFrom(opened.root()), expectedFrom(opened.root()));

    // A subtree only, and a visitor that reads the tree while it is walked.
    const OB5_Item pages = OB5_getItem(opened.root(), kTidPages, 0);
    EXPECT_EQ(visitedFrom(pages), expectedFrom(pages));
    std::vector<std::string> names;
    // The lambda captures nothing, so it converts to the plain function pointer the call takes;
    // the names travel through the context. It reads through the item rather than the bytes it is
    // given, which puts engine calls inside the walk.
    const auto readName = [](void* context, OB5_Item item, uint16_t vid, const void*, uint32_t) {
        if (vid == kVidName)
            static_cast<std::vector<std::string>*>(context)->push_back(utf8(item, vid));
    };
    ASSERT_EQ(OB5_visitVariableValues(pages, readName, &names), OB5_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"gauge \xC3\xA9", "first record", "second gauge", "scalar"}));
}

TEST(Ob5Values, VisitingVariableValuesRefusesANullVisitorAndAGoneItem)
{
    Store store;
    const OB5_Item gauge = appendNamed(store.root(), kTidGauge, "gone");
    // The item is still alive here, so the refusal can only come from the null visitor.
    EXPECT_EQ(OB5_visitVariableValues(gauge, nullptr, nullptr), OB5_E_INVALID_ARGUMENT);
    ASSERT_EQ(OB5_deleteItem(gauge), OB5_OK);
    std::vector<VisitedValue> visited;
    EXPECT_EQ(OB5_visitVariableValues(gauge, collectVisited, &visited), OB5_E_DETACHED);
    EXPECT_EQ(OB5_visitVariableValues(nullptr, collectVisited, &visited), OB5_E_INVALID_HANDLE);
    // Both refused walks had a working visitor, so the empty list shows that it was not called.
    EXPECT_TRUE(visited.empty());
}

namespace {

std::vector<VisitedValue> childValuesFrom(OB5_Item item, uint16_t tid, uint16_t vid)
{
    std::vector<VisitedValue> visited;
    EXPECT_EQ(OB5_visitChildValues(item, tid, vid, collectVisited, &visited), OB5_OK);
    return visited;
}

// What single calls answer: each child of the TID by index that holds the value.
std::vector<VisitedValue> expectedChildValues(OB5_Item item, uint16_t tid, uint16_t vid)
{
    std::vector<VisitedValue> out;
    for (int32_t i = 0; i < OB5_getItemCount(item, tid); ++i) {
        const OB5_Item child = OB5_getItem(item, tid, i);
        // The value handle serves as the test for presence, so a child that lacks the VID adds no
        // entry rather than an empty one.
        if (OB5_valueHandle(child, vid) != nullptr)
            out.push_back({child, vid, bytes(child, vid)});
    }
    return out;
}

} // namespace

// One value of every child of a TID in one call: children without it are passed over, a
// long value comes whole, and neither children of other TIDs nor grandchildren are met.
TEST(Ob5Values, VisitingChildValuesAgreesWithSingleReads)
{
    constexpr uint16_t kVidRole = 1013;
    Store built;
    const OB5_Item holder = append(built.root(), kTidGauge);
    // With the record that has no role, the holder's records by index are 65, 3, none, 65; the
    // data block below adds a fifth.
    const uint16_t roles[] = {65, 3, 65};
    for (const uint16_t role : roles) {
        const OB5_Item record = append(holder, kTidReference);
        OB5_setValue(record, kVidRole, &role, sizeof role);
        if (role == 3)
            append(holder, kTidReference); // a record without a role
    }
    const std::vector<uint8_t> data = counting(300);
    OB5_setValue(append(holder, kTidReference), kVidData, data.data(), data.size());
    const uint16_t other = 9;
    // Two decoys with role 9, one on a child of another TID and one on a grandchild of the right
    // TID. Either would show up as a fourth role value.
    OB5_setValue(append(holder, kTidScalar), kVidRole, &other, sizeof other);
    OB5_setValue(append(OB5_getItem(holder, kTidReference, 0), kTidReference), kVidRole, &other, sizeof other);

    const std::vector<VisitedValue> roleValues = childValuesFrom(holder, kTidReference, kVidRole);
    EXPECT_EQ(roleValues, expectedChildValues(holder, kTidReference, kVidRole));
    ASSERT_EQ(roleValues.size(), 3u);
    // The number 3 stored as two bytes, the low one first.
    EXPECT_EQ(roleValues[1].bytes, Bytes({3, 0}));
    EXPECT_EQ(roleValues[2].item, OB5_getItem(holder, kTidReference, 3)) << "the record without a role is passed over";
    const std::vector<VisitedValue> blocks = childValuesFrom(holder, kTidReference, kVidData);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].bytes, data);
    EXPECT_TRUE(childValuesFrom(holder, kTidGroup, kVidRole).empty()) << "no children of the TID";

    // The same from a saved image, whose values stay in its records.
    Bytes image(static_cast<size_t>(OB5_saveSize(built.session(), nullptr)));
    const OB5_Location to = memoryLocation(image.data(), image.size());
    ASSERT_EQ(OB5_save(built.session(), &to, nullptr, 0), OB5_OK) << built.error();
    Store opened;
    const OB5_Location from = memoryLocation(image.data(), image.size());
    ASSERT_EQ(OB5_open(opened.session(), &from, nullptr, 0), OB5_OK) << opened.error();
    const OB5_Item openedHolder = OB5_getItem(opened.root(), kTidGauge, 0);
    // None of the records has a name, so the last VID checks that an empty result is agreed on as
    // well.
    for (const uint16_t vid : {kVidRole, kVidData, kVidName}) {
        EXPECT_EQ(childValuesFrom(openedHolder, kTidReference, vid), expectedChildValues(openedHolder, kTidReference, vid))
            << "VID " << vid;
    }
}

TEST(Ob5Values, VisitingChildValuesRefusesANullVisitorAndAGoneItem)
{
    Store store;
    const OB5_Item gauge = append(store.root(), kTidGauge);
    appendNamed(gauge, kTidReference, "record");
    std::vector<VisitedValue> visited;
    // Asked while the item is alive, so that the null visitor is the sole cause; the two calls
    // below then fail on the item.
    EXPECT_EQ(OB5_visitChildValues(gauge, kTidReference, kVidName, nullptr, nullptr), OB5_E_INVALID_ARGUMENT);
    ASSERT_EQ(OB5_deleteItem(gauge), OB5_OK);
    EXPECT_EQ(OB5_visitChildValues(gauge, kTidReference, kVidName, collectVisited, &visited), OB5_E_DETACHED);
    EXPECT_EQ(OB5_visitChildValues(nullptr, kTidReference, kVidName, collectVisited, &visited), OB5_E_INVALID_HANDLE);
    EXPECT_TRUE(visited.empty());
}

namespace {

// Each read of OB5_getValues against OB5_getValue into a buffer of the same size and
// filling: the counts and every byte, the untouched tail of a short value included.
void expectReadsAsSingleReads(OB5_Item item)
{
    // One read to be made: which value, and how much room it gets.
    struct Ask
    {
        uint16_t vid;
        size_t size;
    };
    const Ask asked[] = {
        {1008, 1},    // a byte, read exactly
        {1008, 4},    // a byte into more room: one copied
        {1009, 2},    // two bytes
        {1009, 1},    // two bytes into less room: the first
        {kVidName, 64}, {kVidData, 300}, {kVidData, 10},
        {1010, 8},    // absent
        {1009, 0},    // no room
        {1008, 1},    // the same value again
    };
    // The filler written before both kinds of read. A byte the engine leaves alone keeps it on
    // both sides, so stray writes show as a difference.
    constexpr uint8_t kFill = 0xA5;
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<OB5_ValueRead> reads;
    // Each buffer has one byte more than the engine is told about, which must keep its filler.
    for (const Ask& ask : asked)
        buffers.emplace_back(ask.size + 1, kFill);
    // A read without room passes a null pointer, which must be accepted. The count starts at
    // 0xFFFFFFFF, so one that is not filled in cannot pass for a result.
    for (size_t at = 0; at < std::size(asked); ++at)
        reads.push_back({asked[at].vid, asked[at].size ? buffers[at].data() : nullptr, asked[at].size, 0xFFFFFFFFu});
    ASSERT_EQ(OB5_getValues(item, reads.data(), static_cast<int32_t>(reads.size())), OB5_OK);
    for (size_t at = 0; at < std::size(asked); ++at) {
        std::vector<uint8_t> single(asked[at].size + 1, kFill);
        // Uses the same room and the same null rule as the combined read, so the two can be
        // compared byte for byte.
        const uint32_t copied = OB5_getValue(item, asked[at].vid, asked[at].size ? single.data() : nullptr, asked[at].size);
        EXPECT_EQ(reads[at].copied, copied) << "read " << at;
        EXPECT_EQ(buffers[at], single) << "read " << at;
    }
}

}

TEST(Ob5Values, GettingSeveralValuesAgreesWithSingleReads)
{
    Store built;
    const OB5_Item item = appendNamed(built.root(), kTidGauge, "gauge");
    OB5_setValue(item, 1008, "\x07", 1);
    OB5_setValue(item, 1009, "\x01\x02", 2);
    const std::vector<uint8_t> data = counting(300);
    OB5_setValue(item, kVidData, data.data(), data.size());
    // The same list of reads runs on the built item and on the opened one, so both ways of holding
    // values have to give the same counts and bytes.
    expectReadsAsSingleReads(item);

    // The same from a saved image, whose values stay in its records.
    Bytes image(static_cast<size_t>(OB5_saveSize(built.session(), nullptr)));
    const OB5_Location to = memoryLocation(image.data(), image.size());
    ASSERT_EQ(OB5_save(built.session(), &to, nullptr, 0), OB5_OK) << built.error();
    Store opened;
    const OB5_Location from = memoryLocation(image.data(), image.size());
    ASSERT_EQ(OB5_open(opened.session(), &from, nullptr, 0), OB5_OK) << opened.error();
    expectReadsAsSingleReads(OB5_getItem(opened.root(), kTidGauge, 0));
}

TEST(Ob5Values, GettingSeveralValuesRefusesBadArgumentsAndAGoneItem)
{
    Store store;
    const OB5_Item gauge = appendNamed(store.root(), kTidGauge, "gauge");
    OB5_setValue(gauge, 1008, "\x07", 1);
    uint8_t first = 0;
    uint8_t last = 0;
    // The counts start at 9, a number none of these reads can give, so the zeros expected below
    // must have been written by the call.
    OB5_ValueRead reads[] = {
        {1008, &first, 1, 9}, {kVidName, nullptr, 4, 9}, {1008, &last, 1, 9},
    };
    EXPECT_EQ(OB5_getValues(gauge, reads, 3), OB5_E_INVALID_ARGUMENT) << "a null buffer with room";
    EXPECT_EQ(reads[0].copied, 1u) << "the reads before the failing one are done";
    EXPECT_EQ(first, 7);
    EXPECT_EQ(reads[1].copied, 0u);
    EXPECT_EQ(reads[2].copied, 0u) << "nothing after the failing one";
    EXPECT_EQ(last, 0);
    // Refused as a whole: a negative count, and a null list with a count of 1. A null list with a
    // count of 0 is an empty request and succeeds.
    EXPECT_EQ(OB5_getValues(gauge, reads, -1), OB5_E_INVALID_ARGUMENT);
    EXPECT_EQ(OB5_getValues(gauge, nullptr, 1), OB5_E_INVALID_ARGUMENT);
    EXPECT_EQ(OB5_getValues(gauge, nullptr, 0), OB5_OK);
    reads[1].vid = 1010; // absent: its null buffer is never written
    // The same null buffer with room passes now, because nothing has to be copied into it, and the
    // third read is reached.
    EXPECT_EQ(OB5_getValues(gauge, reads, 3), OB5_OK);
    EXPECT_EQ(last, 7);
    ASSERT_EQ(OB5_deleteItem(gauge), OB5_OK);
    EXPECT_EQ(OB5_getValues(gauge, reads, 3), OB5_E_DETACHED);
    EXPECT_EQ(OB5_getValues(nullptr, reads, 3), OB5_E_INVALID_HANDLE);
    // The last successful call left a count of 1 in the first and third read, so these zeros come
    // from the refused calls.
    for (const OB5_ValueRead& read : reads)
        EXPECT_EQ(read.copied, 0u) << "VID " << read.vid;
}

// Holds two pointers, to a one-byte value and to a 100-byte one, while the tree around the item
// changes. The item's own values are not written in between, so both pointers must keep showing
// the same bytes.
TEST(Ob5Values, AValuePointerOutlivesChangesAroundItsItem)
{
    Store store;
    OB5_Item parent = append(store.root(), kTidGroup);
    OB5_Item item = appendNamed(parent, kTidGauge, "item");
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 3);
    OB5_setValue(item, kVidData, data.data(), data.size());
    OB5_setValue(item, 1008, "\x07", 1);
    const auto* small = static_cast<const uint8_t*>(OB5_getValuePtr(item, 1008));
    const auto* large = static_cast<const uint8_t*>(OB5_getValuePtr(item, kVidData));
    ASSERT_TRUE(small && large);
    // The steps build on one another in a single store. The TID change has to come before the
    // gauges are deleted, since the item would otherwise go with its siblings.
    struct Step
    {
        const char* what;
        // Answers 0 for success. Calls that answer an item are turned into 0 or 1 to fit.
        std::function<int32_t()> change;
    } steps[] = {
        {"a thousand siblings", [&] { return OB5_appendItems(parent, kTidGauge, 1000); }},
        {"moved to the end", [&] { return OB5_moveItem(parent, kTidGauge, 0, 1000); }},
        {"another TID", [&] { return OB5_changeTid(item, kTidScalar); }},
        {"siblings deleted", [&] { return OB5_deleteItems(parent, kTidGauge); }},
        {"copied below itself", [&] { return OB5_copyItem(item, item) ? 0 : 1; }},
        {"its parent copied", [&] { return OB5_copyItem(parent, store.root()) ? 0 : 1; }},
        {"named by a reference", [&] { return OB5_createReference(store.root(), 1, kVidName, item); }},
        {"its values copied elsewhere", [&] { return OB5_copyValues(item, append(store.root(), kTidPages)); }},
        {"a sibling's values changed", [&] { return OB5_setValue(append(parent, kTidScalar), 1008, "\x01", 1); }},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(step.change(), 0) << step.what << ": " << store.error();
        EXPECT_EQ(*small, 7) << step.what;
        EXPECT_EQ(std::vector<uint8_t>(large, large + data.size()), data) << step.what;
    }
}

// The input pointer leads into the value being replaced, or into a list that grows during the
// call. An engine that let go of the old bytes before taking over the new ones would store garbage
// here.
TEST(Ob5Values, WritesWhoseInputIsTheStoresOwnBytes)
{
    const auto ptr = [](OB5_Item item, uint16_t vid) {
        return static_cast<const uint8_t*>(OB5_getValuePtr(item, vid));
    };
    std::vector<uint8_t> data(20);
    // The letters a to t, so a part taken from the wrong offset is easy to see: the slice from 5
    // with length 10 is f to o.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>('a' + i);
    struct Case
    {
        const char* what;
        std::function<int32_t(OB5_Item item)> write;
        uint16_t vid;
        std::vector<uint8_t> want;
    } cases[] = {
        {"a value over itself", [&](OB5_Item i) { return OB5_setValue(i, kVidData, ptr(i, kVidData), 20); }, kVidData,
         data},
        {"a value over a part of itself",
         [&](OB5_Item i) { return OB5_setValue(i, kVidData, ptr(i, kVidData) + 5, 10); }, kVidData,
         std::vector<uint8_t>(data.begin() + 5, data.begin() + 15)},
        {"a short value into many new VIDs",
         [&](OB5_Item i) {
             // Adds 40 values one at a time and fetches the source pointer afresh for each, so the
             // list may grow between calls; what matters is a list that grows during one.
             for (uint16_t vid = 6000; vid < 6040; ++vid) {
                 if (OB5_setValue(i, vid, ptr(i, 1008), 1) != 0)
                     return 1;
             }
             // Copies from a value added by the loop, with size 0, so the declared size decides
             // how much is taken.
             return OB5_setValue(i, 6040, ptr(i, 6000), 0);
         },
         6040,
         {7}},
        {"a text from its own bytes",
         [&](OB5_Item i) { return OB5_setUtf8(i, kVidName, reinterpret_cast<const char*>(ptr(i, kVidName))); },
         kVidName, bytesOf(std::string("name\0", 5))},
        {"a text up to its own NUL", [&](OB5_Item i) { return OB5_setValue(i, kVidName, ptr(i, kVidName), 0); },
         kVidName, bytesOf(std::string("name\0", 5))},
        {"a data block from its own bytes",
         [&](OB5_Item i) {
             OB5_Location block = memoryLocation(ptr(i, kVidData), 20);
             return OB5_insertData(i, &block, 0);
         },
         kVidData, data},
    };
    for (const auto& c : cases) {
        // A new store for each case, because the writes change the very bytes the next case would
        // start from.
        Store store;
        OB5_Item item = appendNamed(store.root(), kTidGauge, "name");
        OB5_setValue(item, kVidData, data.data(), data.size());
        OB5_setValue(item, 1008, "\x07", 1);
        ASSERT_EQ(c.write(item), 0) << c.what << ": " << store.error();
        EXPECT_EQ(bytes(item, c.vid), c.want) << c.what;
    }
}

TEST(Ob5Values, SizesAboveFourGibibytesAreRefusedAndLargerBuffersOnlyBoundCopies)
{
    Store store;
    OB5_Item item = appendNamed(store.root(), kTidGauge, "Gr\xC3\xBC\xC3\x9F\x65");
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    OB5_Location block = memoryLocation(five, 5);
    ASSERT_EQ(OB5_insertData(item, &block, 0), 0);
    const std::string before = dump(store.root());

    testsupport::TempDir dir;
    const auto sparse = dir / "sparse.bin";
    std::ofstream(sparse, std::ios::binary).flush();
    // Growing an empty file this way gives it a length of 2^32 without writing the data, so the
    // test needs neither the time nor, on file systems with sparse files, the disk space.
    ASSERT_EQ(::truncate(sparse.c_str(), static_cast<off_t>(kFourGib)), 0);
    const std::wstring sparsePath = sparse.wstring();

    struct Refused
    {
        const char* what;
        // Each call claims far more than the five bytes behind its pointer, so it has to be
        // refused before the input is read. Cut to 32 bits, 2^32 + 1 would be 1, a fitting size
        // for the one-byte VID.
        std::function<int32_t()> call;
    } refused[] = {
        {"setValue of 2^32 bytes", [&] { return OB5_setValue(item, kVidData, five, kFourGib); }},
        {"setValue of 2^64-1 bytes", [&] { return OB5_setValue(item, kVidData, five, SIZE_MAX); }},
        {"setValue of 2^32+1 bytes of a fixed VID", [&] { return OB5_setValue(item, 1008, five, kFourGib + 1); }},
        {"a memory block of 2^64-1 bytes",
         [&] {
             OB5_Location huge = memoryLocation(five, UINT64_MAX);
             return OB5_insertData(item, &huge, 0);
         }},
        {"a file of 2^32 bytes",
         [&] {
             OB5_Location file = fileLocation(sparsePath);
             return OB5_insertData(item, &file, 0);
         }},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(r.call(), OB5_E_TOO_LARGE) << r.what;
        // The message has to name the limit, 2^32 - 1.
        EXPECT_NE(store.error().find("4294967295"), std::string::npos) << r.what << ": " << store.error();
        EXPECT_EQ(dump(store.root()), before) << r.what;
    }

    // Buffers and counts beyond 32 bits only bound what is copied.
    std::vector<uint8_t> buffer(16, 0xEE);
    // Cut to 32 bits this count would be 3 and copy three bytes; the value has five, and five must
    // come. The real buffer has 16 bytes, so nothing past the value may be written.
    EXPECT_EQ(OB5_getValue(item, kVidData, buffer.data(), kFourGib + 3), 5u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0xEE}));
    OB5_Value handle = OB5_valueHandle(item, kVidData);
    EXPECT_EQ(OB5_readValue(store.session(), handle, 1, buffer.data(), kFourGib + 3), 4u);
    // Cut to 32 bits this offset would be 1 and find a byte; the full offset lies past the end.
    EXPECT_EQ(OB5_readValue(store.session(), handle, kFourGib + 1, buffer.data(), 1), 0u);
    char text[16];
    std::fill(std::begin(text), std::end(text), '#');
    // The count leaves out the NUL: two letters, two characters of two bytes each and one more
    // letter make 7, and the eighth byte compared below is the NUL.
    EXPECT_EQ(OB5_getUtf8(item, kVidName, text, kFourGib + 1), 7u);
    EXPECT_EQ(std::string(text, 8), std::string("Gr\xC3\xBC\xC3\x9F\x65\0", 8));
    wchar_t wideText[8];
    std::fill(std::begin(wideText), std::end(wideText), L'#');
    // The same text is five units in UTF-16, again without the NUL.
    EXPECT_EQ(OB5_getUtf16(item, kVidName, wideText, kFourGib + 1), 5u);
    EXPECT_EQ(std::wstring(wideText, 6), std::wstring(L"Grüße\0", 6));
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
    // The size is kept beside the block as four bytes, the low one first.
    EXPECT_EQ(bytes(item, kVidDataSize), (std::vector<uint8_t>{5, 0, 0, 0}));
    EXPECT_EQ(valueList(item), (std::vector<uint16_t>{kVidName, kVidData, kVidDataSize}));

    const std::vector<uint8_t> larger = counting(300);
    block = memoryLocation(larger.data(), larger.size());
    ASSERT_EQ(OB5_insertData(item, &block, 0), 0);
    EXPECT_EQ(bytes(item, kVidData), larger);
    // 300 is 0x012C, stored as 2C 01 00 00. Replacing the block renews both values and leaves them
    // at their places in the list.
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
    // The rest of the location stays zero, so no size is given and the length comes from the file.
    // The location holds a bare pointer into the path string, which has to live until the call
    // returns.
    OB5_Location block{};
    block.kind = OB5_LOCATION_FILE;
    block.pointer = wide.c_str();
    ASSERT_EQ(OB5_insertData(item, &block, 0), 0) << store.error();
    EXPECT_EQ(bytes(item, kVidData), content);
    // 1000 is 0x03E8, stored as E8 03 00 00.
    EXPECT_EQ(bytes(item, kVidDataSize), (std::vector<uint8_t>{0xE8, 3, 0, 0}));

    const std::wstring emptyWide = emptyPath.wstring();
    block.pointer = emptyWide.c_str();
    // An empty file behaves like an empty memory block: the data and size stored by the call
    // before are removed.
    ASSERT_EQ(OB5_insertData(item, &block, 0), 0);
    EXPECT_TRUE(valueList(item).empty());

    const std::wstring missing = (dir / "missing.bin").wstring();
    block.pointer = missing.c_str();
    EXPECT_EQ(OB5_insertData(item, &block, 0), OB5_E_FILE);
    EXPECT_NE(store.error().find("missing.bin"), std::string::npos) << store.error();
    // A folder exists but is not a regular file, and it gives the same error code as a missing
    // file.
    const std::wstring folder = dir.path().wstring();
    block.pointer = folder.c_str();
    EXPECT_EQ(OB5_insertData(item, &block, 0), OB5_E_FILE);
    EXPECT_TRUE(valueList(item).empty());
}

TEST(Ob5Values, InsertDataRefusesOtherLocationKindsAndModes)
{
    testsupport::TempDir dir;
    // The same name is spelled twice, as UTF-8 for the standard library and as wide characters for
    // the engine. The c is written \x63 because it would otherwise extend the hex escape before
    // it.
    const std::string named = dir.path().string() + "/bl\xC3\xB6\x63k \xE2\x82\xAC.bin";
    std::ofstream(named, std::ios::binary) << "abc";
    const std::wstring namedPath = dir.path().wstring() + L"/bl\u00F6ck \u20AC.bin";

    Store store;
    OB5_Item item = appendNamed(store.root(), kTidGauge, "g");
    OB5_Location file = fileLocation(namedPath);
    ASSERT_EQ(OB5_insertData(item, &file, 0), 0) << store.error();
    EXPECT_EQ(bytes(item, kVidData), bytesOf("abc")) << "a file name outside ASCII";
    const std::string before = dump(store.root());

    // A descriptor that is really open, so its row is refused for the kind of location and not for
    // a bad descriptor.
    const int fd = ::open(named.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const uint8_t four[4] = {1, 2, 3, 4};
    // Half of a surrogate pair has no UTF-8 form, so this path cannot name a file. It passes the
    // check of kind and mode and fails as a file error.
    std::wstring loneSurrogate = (dir / "x").wstring();
    loneSurrogate.push_back(static_cast<wchar_t>(0xD800));

    struct Case
    {
        const char* what;
        uint32_t kind;
        uint64_t size;
        const void* pointer;
        int32_t mode;
        int32_t code;
    } cases[] = {
        {"kind 0", 0, 4, four, 0, OB5_E_INVALID_ARGUMENT},
        {"kind 1", 1, 4, four, 0, OB5_E_INVALID_ARGUMENT},
        {"an open descriptor", OB5_LOCATION_DESCRIPTOR, 0, nullptr, 0, OB5_E_INVALID_ARGUMENT},
        {"a streamed file", OB5_LOCATION_FILE | OB5_LOCATION_STREAMED, 0, namedPath.c_str(), 0, OB5_E_INVALID_ARGUMENT},
        {"kind 16", 16, 4, four, 0, OB5_E_INVALID_ARGUMENT},
        {"every bit", UINT32_MAX, 4, four, 0, OB5_E_INVALID_ARGUMENT},
        {"mode -1", OB5_LOCATION_MEMORY, 4, four, -1, OB5_E_INVALID_ARGUMENT},
        {"mode 2", OB5_LOCATION_MEMORY, 4, four, 2, OB5_E_INVALID_ARGUMENT},
        {"the lowest mode", OB5_LOCATION_MEMORY, 4, four, INT32_MIN, OB5_E_INVALID_ARGUMENT},
        {"an empty block in mode 1", OB5_LOCATION_MEMORY, 0, nullptr, 1, OB5_E_INVALID_ARGUMENT},
        {"a path with a lone surrogate", OB5_LOCATION_FILE, 0, loneSurrogate.c_str(), 0, OB5_E_FILE},
    };
    for (const auto& c : cases) {
        OB5_Location block{};
        block.kind = c.kind;
        block.size = c.size;
        // The descriptor row carries its number in the handle field; the other rows use the
        // pointer.
        if (c.kind == OB5_LOCATION_DESCRIPTOR)
            block.handle = fd;
        else
            block.pointer = c.pointer;
        EXPECT_EQ(OB5_insertData(item, &block, c.mode), c.code) << c.what;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the message begins with the name of the call.
        EXPECT_EQ(store.error().rfind("OB5_insertData: ", 0), 0u) << c.what << ": " << store.error();
        EXPECT_EQ(dump(store.root()), before) << c.what;
    }
    ::close(fd);

    // Error texts are UTF-8 and belong to the session that failed.
    Store other;
    OB5_Item elsewhere = append(other.root(), kTidGauge);
    OB5_Location missing = fileLocation(loneSurrogate);
    EXPECT_EQ(OB5_insertData(item, &missing, 0), OB5_E_FILE);
    // Two failures in a row, one in each session. Both messages must be readable afterwards, so
    // the second may not overwrite the first.
    EXPECT_EQ(OB5_insertData(elsewhere, &missing, 7), OB5_E_INVALID_ARGUMENT);
    // The lone surrogate appears in the message as EF BF BD, the UTF-8 form of the replacement
    // character.
    EXPECT_NE(store.error().find("x\xEF\xBF\xBD"), std::string::npos) << store.error();
    EXPECT_NE(other.error().find("mode 7"), std::string::npos) << other.error();

    // An empty block deletes whichever of the two is there.
    ASSERT_EQ(OB5_deleteValue(item, kVidData), 0);
    // A size of 0 makes the block empty even though the pointer is not null. Only the stored size
    // is left to delete in the first call, and nothing in the second.
    OB5_Location empty = memoryLocation(four, 0);
    ASSERT_EQ(OB5_insertData(item, &empty, 0), 0);
    EXPECT_EQ(valueList(item), std::vector<uint16_t>{kVidName});
    ASSERT_EQ(OB5_insertData(item, &empty, 0), 0) << "nothing to delete is no failure";
}

// An open that waits for a writer would hang the call on a pipe: the file is opened without
// waiting and refused for not being a regular file.
TEST(Ob5Values, InsertDataOfAPipeIsRefusedWithoutWaitingForAWriter)
{
    testsupport::TempDir dir;
    const auto pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::wstring path = pipe.wstring();
    Store store;
    OB5_Item item = appendNamed(store.root(), kTidGauge, "g");
    const std::string before = dump(store.root());

    // Holds 0 until the thread has stored its id, so the loop below does not ask about a thread
    // that is not known yet.
    std::atomic<pid_t> caller{0};
    std::atomic<bool> done{false};
    // Needs no atomic: the thread writes it before it ends, and it is read after the join.
    int32_t status = -1;
    std::thread call([&] {
        caller = ::gettid();
        OB5_Location block = fileLocation(path);
        status = OB5_insertData(item, &block, 0);
        done = true;
    });
    // The deadline only bounds a call that never comes back; a sound call returns at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool waitedForAWriter = false;
    bool overdue = false;
    while (!done) {
        const bool blocked = caller != 0 && blockedInOpen(caller);
        // Both flags stay set once raised, since the state that raised them is gone as soon as the
        // call has been let go.
        waitedForAWriter = waitedForAWriter || blocked;
        overdue = overdue || std::chrono::steady_clock::now() > deadline;
        if (blocked || overdue) {
            // Let the call go on: a writer that comes and goes.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            // Opening the write end without waiting fails while nobody has the pipe open for
            // reading, so closing depends on a valid descriptor. When it succeeds, a reader
            // blocked in open() wakes, and the join below can finish.
            if (fd >= 0)
                ::close(fd);
        }
        std::this_thread::yield();
    }
    call.join();
    EXPECT_FALSE(waitedForAWriter) << "insertData sat in open() until something wrote to the pipe";
    EXPECT_FALSE(overdue) << "insertData did not return within 30 seconds";
    EXPECT_EQ(status, OB5_E_FILE);
    EXPECT_EQ(dump(store.root()), before);
}

namespace {

// Value bytes that stay in a "file" held in memory, read the way a session reads its file:
// parts as asked, whole blocks with their checksum checked.
class FakeFile : public ob5::BlockReader
{
public:
    ob5::FileBlock add(const std::vector<uint8_t>& bytes)
    {
        // The block has to be described before the bytes are appended, because its offset is the
        // length of the content so far. A 3000-byte block added after an 11-byte name starts at
        // 11.
        const ob5::FileBlock block{m_content.size(), static_cast<uint32_t>(bytes.size()),
                                   XXH3_64bits(bytes.data(), bytes.size())};
        m_content.insert(m_content.end(), bytes.begin(), bytes.end());
        return block;
    }
    ob5::FileBlock add(const std::string& text) { return add(std::vector<uint8_t>(text.begin(), text.end())); }
    // Flips the bits of one byte; the checksum in the block handed out earlier stays as it was. A
    // second call with the same offset would restore the byte.
    void corrupt(uint64_t offset) { m_content[offset] ^= 0xFF; }
    int reads() const { return m_reads; }

    void read(const ob5::FileBlock& block, uint64_t offset, void* dst, size_t count) const override
    {
        // Counted before anything can fail, so refused reads count too.
        ++m_reads;
        EXPECT_LE(offset + count, block.length) << "reads stay inside their block";
        const uint8_t* from = m_content.data() + block.offset + offset;
        // The checksum covers the block as a whole, so a read of a part cannot be checked and
        // passes even when the block is damaged.
        if (offset == 0 && count == block.length && XXH3_64bits(from, count) != block.checksum)
            ob5::fail(OB5_E_CORRUPT_FILE, "block checksum mismatch");
        std::memcpy(dst, from, count);
    }

private:
    std::vector<uint8_t> m_content;
    // Mutable because read() is const in the interface and still has to count.
    mutable std::atomic<int> m_reads{0};
};

struct FileBackedStore
{
    Store store;
    // Shared with the session, so a test can count reads and damage bytes while the session reads
    // from the same object.
    std::shared_ptr<FakeFile> file = std::make_shared<FakeFile>();
    std::vector<uint8_t> data = counting(3000);
    // Kept so that tests can find the data's offset in the file and damage it there.
    ob5::FileBlock dataBlock;

    // A root with one gauge whose name and data lie in the file.
    FileBackedStore()
    {
        // Ten characters and the NUL, the form in which text values are stored.
        const ob5::FileBlock name = file->add(std::string("file gauge\0", 11));
        dataBlock = file->add(data);
        auto root = std::make_unique<ob5::Node>(0);
        auto gauge = std::make_unique<ob5::Node>(kTidGauge);
        gauge->values.set(kVidName, ob5::Value::inFile(name));
        gauge->values.set(kVidData, ob5::Value::inFile(dataBlock));
        root->appendChild(std::move(gauge));
        // The tree and its reader go in together, because the values hold no bytes of their own
        // and need the reader to be read.
        ob5::findSession(store.session())->replaceContent(std::move(root), file);
    }
    // Looked up anew on each call, so it gives the gauge of the tree the session holds now.
    OB5_Item gauge() const { return OB5_getItem(store.root(), kTidGauge, 0); }
};

}

// Puts sizes, whole and partial reads, hashes, searches, references, copies and comparisons to
// values that are still in the file; the answers must match the bytes kept in memory.
TEST(Ob5FileValues, EveryReadGoesThroughTheSessionsReader)
{
    FileBackedStore f;
    OB5_Item gauge = f.gauge();
    EXPECT_EQ(OB5_isStreamed(f.store.session()), 1);

    EXPECT_EQ(OB5_getValueSize(gauge, kVidData), 3000u);
    EXPECT_EQ(bytes(gauge, kVidData), f.data);
    std::vector<uint8_t> part(50);
    // Fifty bytes from offset 1000, the bytes at 1000 to 1049 of the data.
    EXPECT_EQ(OB5_readValue(f.store.session(), OB5_valueHandle(gauge, kVidData), 1000, part.data(), 50), 50u);
    EXPECT_EQ(part, std::vector<uint8_t>(f.data.begin() + 1000, f.data.begin() + 1050));
    EXPECT_EQ(OB5_getValueHash(gauge, kVidData), XXH3_64bits(f.data.data(), f.data.size()));
    EXPECT_EQ(utf8(gauge, kVidName), "file gauge");
    EXPECT_EQ(OB5_findShallowUtf8(f.store.root(), kTidGauge, kVidName, "file gauge"), gauge);

    OB5_Item owner = append(f.store.root(), kTidGroup);
    // The reference is keyed by the name, whose bytes are in the file too, so making and resolving
    // it both depend on reading them.
    ASSERT_EQ(OB5_createReference(owner, 1, kVidName, gauge), 0) << f.store.error();
    EXPECT_EQ(OB5_getReference(owner, 1), gauge);

    Store other;
    OB5_Item copy = OB5_copyItem(gauge, other.root());
    ASSERT_NE(copy, nullptr) << other.error();
    // The copy brings its bytes along: the target session does not become streamed and needs no
    // reader.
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
    // The count is taken after the first pointer has loaded the value, so any later read of the
    // file would raise it.
    const int readsAfterLoad = f.file->reads();
    EXPECT_EQ(OB5_getValuePtr(gauge, kVidData), p);
    EXPECT_EQ(bytes(gauge, kVidData), f.data);
    EXPECT_EQ(f.file->reads(), readsAfterLoad) << "a loaded value is read from memory";

    ASSERT_EQ(OB5_moveItemToRam(gauge), 0);
    ASSERT_EQ(OB5_moveToRam(f.store.session()), 0);
    EXPECT_EQ(OB5_isStreamed(f.store.session()), 0);
    // With the first data byte damaged, a whole read of the file would fail its checksum, so a
    // right answer proves the bytes come from memory.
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
    // A failed read answers 0, the same as an absent value; the session's error is what tells them
    // apart.
    EXPECT_EQ(OB5_getValue(gauge, kVidData, whole.data(), whole.size()), 0u);
    EXPECT_EQ(OB5_lastError(f.store.session()), OB5_E_CORRUPT_FILE);
    EXPECT_NE(f.store.error().find("checksum"), std::string::npos);
    EXPECT_EQ(OB5_getValueHash(gauge, kVidData), 0u);
    EXPECT_EQ(OB5_getValuePtr(gauge, kVidData), nullptr);
    Store other;
    // A copy has to read the whole block, so it fails, and the item must not be left half made in
    // the other session.
    EXPECT_EQ(OB5_copyItem(gauge, other.root()), nullptr);
    EXPECT_EQ(OB5_getItemCount(other.root(), kTidGauge), 0) << "a failed copy adds nothing";
    EXPECT_NE(OB5_moveToRam(f.store.session()), 0);
    EXPECT_EQ(OB5_isStreamed(f.store.session()), 1) << "the file stays while values still need it";

    std::vector<uint8_t> part(5);
    // Bytes 100 to 104 do not touch the damaged byte 10, and a partial read is not checked against
    // the checksum, so it succeeds.
    EXPECT_EQ(OB5_readValue(f.store.session(), OB5_valueHandle(gauge, kVidData), 100, part.data(), 5), 5u);
}

TEST(Ob5FileValues, ReplacingTheTreeDetachesOldHandlesAndClearsBookmarks)
{
    Store store;
    OB5_Item old = appendNamed(store.root(), kTidGauge, "old");
    // The root's handle is kept as well, because the root itself is replaced and not merely its
    // children.
    const OB5_Item oldRoot = store.root();
    const int32_t bookmark = OB5_createBookmark(old);
    OB5_setValue(old, 1, "x", 1);
    OB5_getItem(store.root(), kTidGauge, 5); // leaves an error behind

    auto root = std::make_unique<ob5::Node>(0);
    root->appendChild(std::make_unique<ob5::Node>(kTidScalar));
    // No reader is passed, since the new tree has no values in a file.
    ob5::findSession(store.session())->replaceContent(std::move(root), nullptr);

    EXPECT_EQ(OB5_lastError(store.session()), OB5_OK) << "an open starts without an error";
    EXPECT_EQ(OB5_isItemDetached(old), 1);
    EXPECT_EQ(OB5_isItemDetached(oldRoot), 1);
    EXPECT_NE(store.root(), oldRoot);
    EXPECT_EQ(typeList(store.root()), (std::vector<uint16_t>{kTidScalar}));
    EXPECT_EQ(OB5_getBookmark(store.session(), bookmark), nullptr);
    // The new session content has no bookmarks, yet the number given out before must not return,
    // or an old number would name a new item.
    EXPECT_NE(OB5_createBookmark(store.root()), bookmark) << "numbers are still never reused";
}

TEST(Ob5Values, WriteNotingChangeTellsWhetherOtherBytesAreHeld)
{
    struct Case
    {
        const char* what;
        // The bytes held before the write, if any.
        std::optional<std::string> before;   // none: the value is absent
        std::string written;
        size_t size;   // 0: the declared size or up to the first NUL
        int32_t changed;
        // The bytes that must be held afterwards, whether or not the write counted as a change.
        std::string stored;
    } cases[] = {
        {"absent", std::nullopt, "abc", 3, 1, "abc"},
        {"the same bytes", "abc", "abc", 3, 0, "abc"},
        {"other bytes of the size", "abc", "abd", 3, 1, "abd"},
        {"the first byte differs", "abc", "xbc", 3, 1, "xbc"},
        {"a longer value starting alike", "ab", "abc", 3, 1, "abc"},
        {"a shorter value starting alike", "abc", "ab", 2, 1, "ab"},
        {"an empty value before", "", "a", 1, 1, "a"},
        {"past a word, alike", "0123456789abcdefg", "0123456789abcdefg", 17, 0, "0123456789abcdefg"},
        {"past a word, the last byte differs", "0123456789abcdefg", "0123456789abcdefh", 17, 1,
         "0123456789abcdefh"},
        {"size 0 stores up to the NUL, alike", std::string("ab\0", 3), std::string("ab\0cd", 5), 0, 0,
         std::string("ab\0", 3)},
        {"size 0 against the same text without its NUL", "ab", std::string("ab\0", 3), 0, 1,
         std::string("ab\0", 3)},
    };
    Store store;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OB5_Item item = append(store.root(), kTidGauge);
        // An empty string goes in with size 0, so what the item then holds is a single NUL, and
        // writing "a" over it is a change of equal length.
        if (c.before)
            ASSERT_EQ(OB5_setValue(item, 999, c.before->data(), c.before->size()), OB5_OK);
        // Starts at -1, which is neither answer, so the call has to write 0 or 1 itself.
        int32_t changed = -1;
        ASSERT_EQ(OB5_setValueNotingChange(item, 999, c.written.data(), c.size, &changed), OB5_OK) << store.error();
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(bytes(item, 999), bytesOf(c.stored));

        // Told nothing, it writes all the same.
        OB5_Item other = append(store.root(), kTidGauge);
        // A null pointer for the answer is allowed, and the stored bytes must be the same as with
        // one.
        ASSERT_EQ(OB5_setValueNotingChange(other, 999, c.written.data(), c.size, nullptr), OB5_OK);
        EXPECT_EQ(bytes(other, 999), bytesOf(c.stored));
    }
}

TEST(Ob5Values, WriteNotingChangeRefusesWhatTheWriteRefuses)
{
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    ASSERT_EQ(OB5_setValue(item, 999, "abc", 3), OB5_OK);
    int32_t changed = -1;
    // A null input with a size of 3 is refused, and the answer is still written: 0, because
    // nothing changed.
    EXPECT_NE(OB5_setValueNotingChange(item, 999, nullptr, 3, &changed), OB5_OK);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(bytes(item, 999), bytesOf("abc")) << "a refused write changes nothing";

    OB5_Item gone = append(store.root(), kTidGauge);
    ASSERT_EQ(OB5_deleteItem(gone), OB5_OK);
    // Set back to -1, so the 0 below cannot be left over from the first refusal.
    changed = -1;
    EXPECT_NE(OB5_setValueNotingChange(gone, 999, "abc", 3, &changed), OB5_OK);
    EXPECT_EQ(changed, 0);
}

TEST(Ob5FileValues, WriteNotingChangeComparesWithBytesStillInTheFile)
{
    std::vector<uint8_t> other = counting(3000);
    // Differs in the last byte alone, so a comparison that stopped early would wrongly find the
    // two blocks equal.
    other[2999] ^= 0xFF;
    struct Case
    {
        const char* what;
        bool corrupt;
        bool sameBytes;
        int32_t changed;
    } cases[] = {
        {"the same bytes", false, true, 0},
        {"the last byte differs", false, false, 1},
        {"an unreadable block counts as a change", true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileBackedStore f;
        if (c.corrupt)
            f.file->corrupt(f.dataBlock.offset + 10);
        // The data member is the copy in memory, which corrupting the file does not touch. The
        // damaged row therefore writes the original bytes, and they count as a change because the
        // held block cannot be read to compare.
        const std::vector<uint8_t>& written = c.sameBytes ? f.data : other;
        int32_t changed = -1;
        // The write has to succeed in the damaged row too, since the old bytes are needed for the
        // comparison and not for the result.
        ASSERT_EQ(OB5_setValueNotingChange(f.gauge(), kVidData, written.data(), written.size(), &changed), OB5_OK)
            << f.store.error();
        EXPECT_EQ(changed, c.changed);
        // Reading the value back whole works even after the damage, as the new bytes have replaced
        // the block in the file as the value's source.
        EXPECT_EQ(bytes(f.gauge(), kVidData), written);
    }
}
