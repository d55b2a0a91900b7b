// Behaviour of the in-memory store seen only through the C interface: tables of cases,
// random change sequences checked against a plain model or a brute-force search, readers on
// several threads, and trees far deeper than any stack.
#include "test_ob5_fixture.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

using namespace ob5test;

namespace {

// Gives tests a TID apart from scalars, groups and pages. A donor item of this TID can carry the
// very name a reference looks for and still not be picked as its target, because a record also
// compares the TID.
constexpr uint16_t kTidOther = 102;
// One more than the largest 32-bit size. Adding a little to it exposes a length that is cut to 32
// bits on the way: kFourGib + 3 would turn into 3 and still look like a usable capacity.
constexpr uint64_t kFourGib = uint64_t{1} << 32;
// "°C" as code page 1252 bytes and as UTF-8.
const char* const kDegreesNarrow = "\xB0\x43";
// The letter C is written as \x43 in both strings because a hex escape takes in all hex digits
// that follow: "\xB0C" would be read as one escape, not as two characters. The two constants
// differ in bytes but decode to the same text, which is what lets a narrow key match a UTF-8 one.
const char* const kDegreesUtf8 = "\xC2\xB0\x43";

// The subtree in pre-order (an item, then its children TID by TID in type list order, each
// TID by index), read through the public calls only.
std::vector<OB5_Item> preOrder(OB5_Item start)
{
    std::vector<OB5_Item> out;
    // The pending items sit in a vector instead of on the call stack, so the depth of the tree
    // costs heap memory and no recursion.
    std::vector<OB5_Item> pending{start};
    while (!pending.empty()) {
        OB5_Item item = pending.back();
        pending.pop_back();
        out.push_back(item);
        const std::vector<uint16_t> tids = typeList(item);
        // Children are pushed in reverse, TIDs as well as indices, because the last one pushed is
        // the first one popped. With a type list of 109, 101 and two children of TID 109, the
        // pushes are 101#0, 109#1, 109#0 and the visits come out as 109#0, 109#1, 101#0.
        for (auto t = tids.rbegin(); t != tids.rend(); ++t) {
            for (int32_t i = OB5_getItemCount(item, *t); i-- > 0;)
                pending.push_back(OB5_getItem(item, *t, i));
        }
    }
    // The start item is the first entry. firstNamedBelow depends on that when it skips index 0 to
    // search strictly below the start.
    return out;
}

// The first call has no buffer and yields the length without the NUL. The second gets exactly that
// capacity, so it has no room to write a NUL and the string keeps its own terminator untouched.
std::wstring wide(OB5_Item item, uint16_t vid)
{
    std::wstring out(OB5_getUtf16(item, vid, nullptr, 0), L'\0');
    OB5_getUtf16(item, vid, out.data(), out.size());
    return out;
}

// The subtree as dump() shows it, without the start item's own index.
std::string subtreeText(OB5_Item item)
{
    // Cuts from the first '#' up to the next space or newline, so a heading beginning "101#3 "
    // would become "101 ". Indices further down stay in the text and are still compared. The dump
    // has to contain a '#': without one, erase gets a position past the end and throws.
    std::string text = dump(item);
    const size_t hash = text.find('#');
    text.erase(hash, text.find_first_of(" \n", hash) - hash);
    return text;
}

// Takes the length from the string and not from a NUL, so the case tables can describe stored
// bytes that have NULs in the middle or at the end.
std::vector<uint8_t> raw(const std::string& s)
{
    return {s.begin(), s.end()};
}

// Turns a handle into its numeric value without touching what it points at, so it can also
// describe a handle whose item is gone. Two texts are equal when the handles are the same.
std::string handleText(const void* handle)
{
    return std::to_string(reinterpret_cast<uintptr_t>(handle));
}

// Asks the library for the type code of the VID, so the split between text keys and byte keys
// follows its type table and not a second list of VIDs kept here.
bool isText(uint16_t vid)
{
    const int32_t code = OB5_vidType(vid);
    return code == 7 || code == 8;
}

// What a reference key compares as: decoded text for text VIDs, the bytes otherwise.
std::string comparableKey(OB5_Item item, uint16_t vid)
{
    // Decoding first makes the narrow bytes B0 43 and the UTF-8 bytes C2 B0 43 the same key, and
    // ends the key at its first NUL. The byte path below keeps NULs and whatever follows them.
    if (isText(vid))
        return utf8(item, vid);
    const std::vector<uint8_t> b = bytes(item, vid);
    return {b.begin(), b.end()};
}

// Answers nothing for a value that is not exactly two bytes long, so a missing or oddly sized
// number cannot match an id by accident.
std::optional<uint16_t> u16Value(OB5_Item item, uint16_t vid)
{
    if (OB5_getValueSize(item, vid) != 2)
        return std::nullopt;
    const std::vector<uint8_t> b = bytes(item, vid);
    // The low byte comes first: the bytes 65 00 in hex give 101.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// Reference lookups done the slow way over a snapshot of the tree, as the records read.
class ReferenceOracle
{
public:
    // The list of items is taken once, in pre-order, while values are read from the store at the
    // time of asking. After a change to the tree a new oracle is needed; TreeFuzz::check builds
    // one for every step.
    explicit ReferenceOracle(OB5_Item root) : m_items(preOrder(root)) {}

    const std::vector<OB5_Item>& items() const { return m_items; }
    // Compares handle values only and makes no call on the item, so it can be asked about handles
    // that were deleted long ago.
    bool alive(OB5_Item item) const { return std::find(m_items.begin(), m_items.end(), item) != m_items.end(); }

    // The first record child of the owner holding the reference id.
    OB5_Item record(OB5_Item owner, uint16_t rid) const
    {
        for (int32_t i = 0; i < OB5_getItemCount(owner, kTidReference); ++i) {
            OB5_Item r = OB5_getItem(owner, kTidReference, i);
            // An empty optional is unequal to every id, so a record without a two-byte id is
            // passed over. Where two records of one owner carry the same id, the lower index wins.
            if (u16Value(r, kVidRid) == rid)
                return r;
        }
        return nullptr;
    }

    OB5_Item resolve(OB5_Item record) const
    {
        // The record names its target indirectly, by a TID and a key value. Without a readable TID
        // there is nothing to look for and the reference resolves to null.
        const std::optional<uint16_t> tid = u16Value(record, kVidRef);
        if (!tid)
            return nullptr;
        uint16_t keyVid = 0;
        // The key is the first value in the record's value order that is neither the id nor the
        // target TID. Values set after it play no part. A record that has just those two values
        // has no key and resolves to null.
        for (const uint16_t vid : valueList(record)) {
            if (vid != kVidRid && vid != kVidRef) {
                keyVid = vid;
                break;
            }
        }
        if (keyVid == 0)
            return nullptr;
        const std::string key = comparableKey(record, keyVid);
        // Walking the snapshot in pre-order makes the first match the answer, even when several
        // items share TID and key. Asking for the value handle first keeps an item that lacks the
        // value from being compared as if it held an empty one.
        for (OB5_Item item : m_items) {
            if (OB5_getTid(item, nullptr) == *tid && OB5_valueHandle(item, keyVid)
                && comparableKey(item, keyVid) == key)
                return item;
        }
        return nullptr;
    }

    // Resolves each record of the tree and keeps those that land on the target, which costs a
    // search per record. The result is in pre-order, and callers compare it with the library's
    // answer including that order. Records count whatever their id, also a second one with an id
    // its owner already uses.
    std::vector<OB5_Item> referencesTo(OB5_Item target) const
    {
        std::vector<OB5_Item> out;
        for (OB5_Item item : m_items) {
            if (OB5_getTid(item, nullptr) == kTidReference && resolve(item) == target)
                out.push_back(item);
        }
        return out;
    }

private:
    std::vector<OB5_Item> m_items;
};

// Asks twice: with no buffer to learn the number of records, then with a buffer of that size. The
// session must not change between the two calls, or the count no longer fits the second answer.
std::vector<OB5_Item> referencesTo(OB5_Item target)
{
    std::vector<OB5_Item> out(static_cast<size_t>(OB5_findAllReferences(target, nullptr, 0, 0)));
    OB5_findAllReferences(target, out.data(), static_cast<int32_t>(out.size()), 0);
    return out;
}

// The first item strictly below `start` in pre-order with the TID and the decoded name.
OB5_Item firstNamedBelow(OB5_Item start, uint16_t tid, const std::string& name)
{
    // Starting the loop at 1 leaves out the start item itself, so a start item that carries the
    // wanted TID and name is no match for its own search.
    const std::vector<OB5_Item> items = preOrder(start);
    for (size_t i = 1; i < items.size(); ++i) {
        if (OB5_getTid(items[i], nullptr) == tid && OB5_valueHandle(items[i], kVidName)
            && utf8(items[i], kVidName) == name)
            return items[i];
    }
    return nullptr;
}

}

// ---- handles ----

TEST(Ob5ReviewHandles, ValueHandlesNameTheirItemUntilItGoes)
{
    // Each case ends the item's life in a different way. The flag tells whether the session is
    // gone with it, because that decides which error is expected and where it can be read.
    struct Case
    {
        const char* what;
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
        // Copied out before the case runs, because the old session value has to be presented again
        // after the session has been released.
        const OB5_Session session = store.session();
        OB5_Item group = append(store.root(), kTidGroup);
        // This sibling takes index 0 and puts the item under test at index 1, so that the move
        // from 1 to 0 really changes its place.
        appendNamed(group, kTidScalar, "before");
        OB5_Item item = appendNamed(group, kTidScalar, "item");
        ASSERT_EQ(OB5_setValue(item, kVidData, data.data(), data.size()), 0);
        OB5_Value handle = OB5_valueHandle(item, kVidData);
        ASSERT_NE(handle, nullptr);

        // Moves, TID changes and copies leave the handle on its item.
        ASSERT_EQ(OB5_moveItem(group, kTidScalar, 1, 0), 0);
        ASSERT_EQ(OB5_changeTid(item, kTidGauge), 0);
        // Back to the scalar TID, because one of the cases deletes the group's scalars and has to
        // reach this item.
        ASSERT_EQ(OB5_changeTid(item, kTidScalar), 0);
        OB5_Item copy = OB5_copyItem(item, group);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(OB5_valueHandle(copy, kVidData), handle) << c.what;
        // The copy gets different bytes before the original is read through the old handle. If
        // copy and original shared their storage, the read would show "other" in place of the
        // twelve bytes.
        ASSERT_EQ(OB5_setValue(copy, kVidData, "other", 5), 0);
        std::vector<uint8_t> read(data.size());
        EXPECT_EQ(OB5_readValue(session, handle, 0, read.data(), read.size()), data.size()) << c.what;
        EXPECT_EQ(read, data) << c.what;

        c.end(store, group, item);
        EXPECT_EQ(OB5_isItemDetached(item), 1) << c.what;
        if (!c.sessionGone) {
            // A new item in the same place, with the same value, is no match for the handle.
            if (OB5_isItemDetached(group) == 0) {
                // Runs for the cases that leave the group standing. A handle that meant "this VID
                // at this place" would find the new item's equal bytes, so reading nothing shows
                // that the handle is tied to the deleted item.
                OB5_Item again = appendNamed(group, kTidScalar, "item");
                ASSERT_EQ(OB5_setValue(again, kVidData, data.data(), data.size()), 0) << c.what;
            }
            EXPECT_EQ(OB5_readValue(session, handle, 0, read.data(), read.size()), 0u) << c.what;
            EXPECT_EQ(OB5_lastError(session), OB5_E_DETACHED) << c.what;
        } else {
            EXPECT_EQ(OB5_readValue(session, handle, 0, read.data(), read.size()), 0u) << c.what;
            // With the session released there is no session left to ask, so the error is read with
            // a null session.
            EXPECT_EQ(OB5_lastError(nullptr), OB5_E_INVALID_HANDLE) << c.what;
        }
        // A live session that never owned the item refuses the handle too, and records the failure
        // as its own error. This holds also when the owning session has been released.
        EXPECT_EQ(OB5_readValue(bystander.session(), handle, 0, read.data(), read.size()), 0u) << c.what;
        EXPECT_EQ(OB5_lastError(bystander.session()), OB5_E_DETACHED) << c.what;
        EXPECT_EQ(OB5_valueHandle(item, kVidData), nullptr) << c.what;
        EXPECT_EQ(OB5_getValuePtr(item, kVidData), nullptr) << c.what;
    }
}

// Five stores are created and released one after another, and their session and item handles are
// kept. While a new session is live, none of the old handles may start to mean something again,
// even if the new store occupies memory that the old ones gave back.
TEST(Ob5ReviewHandles, ReleasedSessionsStayGoneWhileNewOnesCome)
{
    std::vector<std::pair<OB5_Session, OB5_Item>> gone;
    for (int i = 0; i < 5; ++i) {
        Store store;
        appendNamed(store.root(), kTidGauge, "g");
        gone.emplace_back(store.session(), OB5_getItem(store.root(), kTidGauge, 0));
    }
    Store now;
    OB5_Item live = appendNamed(now.root(), kTidGauge, "g");
    for (const auto& [session, item] : gone) {
        EXPECT_EQ(OB5_getRoot(session), nullptr);
        EXPECT_EQ(OB5_addRefCount(session), 0) << "a released session cannot be revived";
        EXPECT_EQ(OB5_isItemDetached(item), 1);
        EXPECT_NE(item, live);
        EXPECT_EQ(OB5_copyItem(item, now.root()), nullptr);
    }
    // The failed copies above must not have left anything behind: the live root still has just its
    // own gauge.
    EXPECT_EQ(OB5_getItemCount(now.root(), kTidGauge), 1);
}

// ---- the item tree against a model ----

namespace {

// The handle shows that the same item is still there after a change, and the name that its values
// came along with it.
struct ModelChild
{
    OB5_Item handle;
    std::string name;
};

// Children are kept in index order. A group is not left empty: append creates it with its first
// child and take removes it with its last.
struct ModelGroup
{
    uint16_t tid;
    std::vector<ModelChild> items;
};

// The children of one parent as the rules say they must be: groups in first-insertion
// order, a group leaving with its last child and coming back at the end.
class ChildModel
{
public:
    // The order of this vector is the type list the library is expected to report.
    std::vector<ModelGroup> groups;

    // The pointer aims into the vector of groups, so it is valid until a group is added or
    // removed.
    ModelGroup* find(uint16_t tid)
    {
        const auto it = std::find_if(groups.begin(), groups.end(), [tid](const ModelGroup& g) { return g.tid == tid; });
        return it == groups.end() ? nullptr : &*it;
    }
    void append(uint16_t tid, ModelChild child)
    {
        if (ModelGroup* g = find(tid)) {
            g->items.push_back(std::move(child));
            return;
        }
        groups.push_back({tid, {std::move(child)}});
    }
    // The TID must be present and the index in range. The child is copied out before the erase,
    // and a group that has become empty goes too, so that a later append of the same TID opens a
    // new group at the end.
    ModelChild take(uint16_t tid, size_t index)
    {
        ModelGroup& g = *find(tid);
        ModelChild child = g.items[index];
        g.items.erase(g.items.begin() + static_cast<std::ptrdiff_t>(index));
        if (g.items.empty())
            groups.erase(
                std::find_if(groups.begin(), groups.end(), [tid](const ModelGroup& m) { return m.tid == tid; }));
        return child;
    }
};

}

TEST(Ob5ReviewTree, RandomChangesKeepTypeListOrderAndIndices)
{
    const uint16_t tids[] = {kTidScalar, kTidPages, kTidGauge, 120};
    Store store;
    OB5_Item parent = append(store.root(), kTidGroup);
    ChildModel model;
    std::vector<OB5_Item> gone;
    // The fixed seed repeats the same run under a given standard library. Another library may draw
    // different numbers from uniform_int_distribution, so a failing step number is not portable.
    std::mt19937 rng(20240611);
    // Draws from 0 to n - 1. n must be at least 1, since 0 - 1 wraps round to the largest size_t.
    const auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    int counter = 0;

    for (int step = 0; step < 700; ++step) {
        std::string what;
        // With an empty model the step has to be an append, because the other operations pick an
        // existing group. Values 0 and 6 both append, which makes up for the steps that remove
        // children.
        const size_t op = model.groups.empty() ? 0 : pick(7);
        const uint16_t tid = tids[pick(std::size(tids))];
        if (op == 0 || op == 6) {
            const auto count = static_cast<int32_t>(1 + pick(3));
            what = "append " + std::to_string(count) + " of " + std::to_string(tid);
            ASSERT_EQ(OB5_appendItems(parent, tid, count), 0) << what;
            // Appended items take the last indices of their TID. With two children before and
            // three new ones, the loop covers 2, 3 and 4, and the model takes them in the same
            // order.
            for (int32_t i = OB5_getItemCount(parent, tid) - count; i < OB5_getItemCount(parent, tid); ++i) {
                OB5_Item item = OB5_getItem(parent, tid, i);
                const std::string name = "n" + std::to_string(++counter);
                OB5_setUtf8(item, kVidName, name.c_str());
                model.append(tid, {item, name});
            }
        } else {
            ModelGroup& group = model.groups[pick(model.groups.size())];
            // Copied out of the group because taking its last child erases the group from the
            // model, after which the reference to it must not be used.
            const uint16_t from = group.tid;
            const size_t index = pick(group.items.size());
            const size_t other = pick(group.items.size());
            const auto count = static_cast<int32_t>(group.items.size());
            switch (op) {
            case 1:
                what = "delete " + std::to_string(from) + "#" + std::to_string(index);
                ASSERT_EQ(OB5_deleteItem(group.items[index].handle), 0) << what;
                gone.push_back(model.take(from, index).handle);
                break;
            case 2:
                what = "delete all of " + std::to_string(from);
                // The handles are collected while the model still has them. They are needed
                // afterwards to check that each deleted item reads as detached.
                for (const ModelChild& c : group.items)
                    gone.push_back(c.handle);
                ASSERT_EQ(OB5_deleteItems(parent, from), 0) << what;
                while (model.find(from))
                    model.take(from, 0);
                break;
            case 3: {
                what = "move " + std::to_string(from) + " " + std::to_string(index) + " to " + std::to_string(other);
                ASSERT_EQ(OB5_moveItem(parent, from, static_cast<int32_t>(index), static_cast<int32_t>(other)), 0)
                    << what;
                // The target index counts positions after the item has been taken out. Moving 0 to
                // 2 in a, b, c, d first leaves b, c, d and then gives b, c, a, d.
                ModelChild moved = group.items[index];
                group.items.erase(group.items.begin() + static_cast<std::ptrdiff_t>(index));
                group.items.insert(group.items.begin() + static_cast<std::ptrdiff_t>(other), moved);
                break;
            }
            case 4: {
                what = "change " + std::to_string(from) + "#" + std::to_string(index) + " to " + std::to_string(tid);
                ASSERT_EQ(OB5_changeTid(group.items[index].handle, tid), 0) << what;
                // A change to the TID an item already has leaves it where it is. Any other change
                // puts it last in the new TID's group. An only child takes its old group off the
                // type list, and a TID that was not there yet comes in at the end.
                if (tid != from) {
                    ModelChild moved = model.take(from, index);
                    model.append(tid, moved);
                }
                break;
            }
            case 5:
                what = "move out of range in " + std::to_string(from);
                // The count is one past the last valid index. It is refused both as the target and
                // as the origin, and the full comparison that follows shows that the refused calls
                // moved nothing.
                EXPECT_EQ(OB5_moveItem(parent, from, static_cast<int32_t>(index), count), OB5_E_OUT_OF_RANGE) << what;
                EXPECT_EQ(OB5_moveItem(parent, from, count, static_cast<int32_t>(index)), OB5_E_OUT_OF_RANGE) << what;
                break;
            }
        }

        std::vector<uint16_t> wantTids;
        for (const ModelGroup& g : model.groups)
            wantTids.push_back(g.tid);
        ASSERT_EQ(typeList(parent), wantTids) << what << " at step " << step;
        for (const ModelGroup& g : model.groups) {
            ASSERT_EQ(OB5_getItemCount(parent, g.tid), static_cast<int32_t>(g.items.size())) << what;
            for (size_t i = 0; i < g.items.size(); ++i) {
                const OB5_Item held = g.items[i].handle;
                ASSERT_EQ(OB5_getItem(parent, g.tid, static_cast<int32_t>(i)), held) << what << " at step " << step;
                // Starts at -1, which is no valid index, so a call that does not fill it in is
                // noticed.
                int32_t index = -1;
                ASSERT_EQ(OB5_getTid(held, &index), g.tid) << what;
                ASSERT_EQ(index, static_cast<int32_t>(i)) << what << " at step " << step;
                ASSERT_EQ(utf8(held, kVidName), g.items[i].name) << what;
                ASSERT_EQ(OB5_getParent(held), parent) << what;
            }
        }
        // Looks at the five most recent deletions at most, which keeps the cost per step bounded:
        // with 12 handles collected, entries 7 to 11 are checked.
        for (size_t i = gone.size() > 5 ? gone.size() - 5 : 0; i < gone.size(); ++i)
            ASSERT_EQ(OB5_isItemDetached(gone[i]), 1) << what;
    }
}

// The steps build on one another: each row states the type list after all rows up to it, so rows
// cannot be reordered or removed alone. The list follows the first insertion of each TID, and a
// TID that vanished and returns goes to the end.
TEST(Ob5ReviewTree, TypeListAfterEveryKindOfChange)
{
    Store store;
    Store other;
    OB5_Item root = store.root();
    OB5_Item foreignPage = appendNamed(other.root(), kTidPages, "foreign page");
    OB5_Item bag = append(root, kTidGroup);
    struct Step
    {
        const char* what;
        // Answers 0 when the change went as the row says. The row with the refused change
        // therefore turns a nonzero status into 0.
        std::function<int32_t(OB5_Item bag)> change;
        std::vector<uint16_t> want;
    } steps[] = {
        {"appends of 109, 101, 109, 105",
         [](OB5_Item b) {
             // Two children of 109 make one entry: the appends 109, 101, 109, 105 leave the list
             // 109, 101, 105.
             for (const uint16_t tid : {kTidGauge, kTidScalar, kTidGauge, kTidPages})
                 OB5_appendItems(b, tid, 1);
             return 0;
         },
         {kTidGauge, kTidScalar, kTidPages}},
        {"the only 101 becomes a 109",
         [](OB5_Item b) { return OB5_changeTid(OB5_getItem(b, kTidScalar, 0), kTidGauge); },
         {kTidGauge, kTidPages}},
        {"a 109 becomes a 101 again",
         [](OB5_Item b) { return OB5_changeTid(OB5_getItem(b, kTidGauge, 0), kTidScalar); },
         {kTidGauge, kTidPages, kTidScalar}},
        {"moving changes no group",
         [](OB5_Item b) { return OB5_moveItem(b, kTidGauge, 0, 1); },
         {kTidGauge, kTidPages, kTidScalar}},
        {"all 109 deleted", [](OB5_Item b) { return OB5_deleteItems(b, kTidGauge); }, {kTidPages, kTidScalar}},
        {"a copy of a 105 joins its group",
         [](OB5_Item b) { return OB5_copyItem(OB5_getItem(b, kTidPages, 0), b) ? 0 : 1; },
         {kTidPages, kTidScalar}},
        {"both 105 deleted one by one",
         [](OB5_Item b) {
             // The higher index goes first, so index 0 still names the remaining item afterwards.
             OB5_deleteItem(OB5_getItem(b, kTidPages, 1));
             return OB5_deleteItem(OB5_getItem(b, kTidPages, 0));
         },
         {kTidScalar}},
        {"a 105 copied in from another session",
         [&](OB5_Item b) { return OB5_copyItem(foreignPage, b) ? 0 : 1; },
         {kTidScalar, kTidPages}},
        {"the content of another session's root merged in",
         [&](OB5_Item b) {
             // The other root now holds a 105 and this new TID. The bag already has 105, so the
             // merge adds just the new TID to its list, at the end.
             append(other.root(), kTidOther);
             return OB5_copyContents(other.root(), b);
         },
         {kTidScalar, kTidPages, kTidOther}},
        {"the only 101 changed to its own TID",
         [](OB5_Item b) { return OB5_changeTid(OB5_getItem(b, kTidScalar, 0), kTidScalar); },
         {kTidScalar, kTidPages, kTidOther}},
        {"a 101 changed to 0 is refused",
         [](OB5_Item b) { return OB5_changeTid(OB5_getItem(b, kTidScalar, 0), 0) != 0 ? 0 : 1; },
         {kTidScalar, kTidPages, kTidOther}},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(step.change(bag), 0) << step.what << ": " << store.error();
        EXPECT_EQ(typeList(bag), step.want) << step.what;
        // Reading the list entry by entry has to agree with the list read as a whole.
        for (int32_t i = 0; i < static_cast<int32_t>(step.want.size()); ++i)
            EXPECT_EQ(OB5_getTypeListItem(bag, i), step.want[static_cast<size_t>(i)]) << step.what;
    }
}

// ---- values ----

TEST(Ob5ReviewValues, RandomChangesKeepFirstSetOrder)
{
    const uint16_t vids[] = {1008, 1013, kVidName, kVidData, kVidDataSize, kVidUuid, 999};
    using Model = std::vector<std::pair<uint16_t, std::vector<uint8_t>>>;
    // A VID that is already there keeps its place and gets new bytes; a new one goes to the end.
    const auto set = [](Model& m, uint16_t vid, std::vector<uint8_t> b) {
        const auto it = std::find_if(m.begin(), m.end(), [vid](const auto& p) { return p.first == vid; });
        if (it != m.end())
            it->second = std::move(b);
        else
            m.emplace_back(vid, std::move(b));
    };
    // Deleting gives up the place. After setting 1008 and 1013, deleting 1008 and setting it
    // again, the order is 1013, 1008.
    const auto erase = [](Model& m, uint16_t vid) {
        m.erase(std::remove_if(m.begin(), m.end(), [vid](const auto& p) { return p.first == vid; }), m.end());
    };

    Store store;
    // The source of the copies lives in another session, so each copy step crosses from one
    // session to the other.
    Store elsewhere;
    OB5_Item item = append(store.root(), kTidGauge);
    OB5_Item source = append(elsewhere.root(), kTidScalar);
    Model model;
    Model sourceModel;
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
            // At least one byte, because a size of 0 asks setValue to work out the length by
            // itself and the model would then disagree.
            const std::vector<uint8_t> b = randomBytes(1 + pick(12));
            what = "set " + std::to_string(vid) + " to " + std::to_string(b.size()) + " bytes";
            ASSERT_EQ(OB5_setValue(item, vid, b.data(), b.size()), 0) << what;
            set(model, vid, b);
            break;
        }
        case 2:
            what = "delete " + std::to_string(vid);
            // Deleting a VID the item does not have counts as success, so the step needs no check
            // for its presence.
            ASSERT_EQ(OB5_deleteValue(item, vid), 0) << what;
            erase(model, vid);
            break;
        case 3: {
            // The text is stored with its NUL, also under VIDs that are not texts: "t42" takes
            // four bytes.
            const std::string text = "t" + std::to_string(step);
            what = "text " + std::to_string(vid);
            ASSERT_EQ(OB5_setUtf8(item, vid, text.c_str()), 0) << what;
            std::vector<uint8_t> b = raw(text);
            b.push_back(0);
            set(model, vid, b);
            break;
        }
        case 4: {
            what = "copy value " + std::to_string(vid);
            // The copy must succeed exactly when the source has the VID. When it fails, the
            // comparison at the end of the step shows that the item kept what it had.
            const bool has =
                std::any_of(sourceModel.begin(), sourceModel.end(), [vid](const auto& p) { return p.first == vid; });
            EXPECT_EQ(OB5_copyValue(source, item, vid) == 0, has) << what;
            if (has)
                set(model, vid, bytes(source, vid));
            break;
        }
        case 5:
            what = "copy values";
            // Values of the source replace equal VIDs in place, and the rest are added in the
            // source's order. Values that only the target has stay as they are.
            ASSERT_EQ(OB5_copyValues(source, item), 0) << what;
            for (const auto& [v, b] : sourceModel)
                set(model, v, b);
            break;
        case 6: {
            const std::vector<uint8_t> b = randomBytes(pick(4));
            what = "insert " + std::to_string(b.size()) + " data bytes";
            OB5_Location block = memoryLocation(b.data(), b.size());
            ASSERT_EQ(OB5_insertData(item, &block, 0), 0) << what;
            // An empty block removes both the data and its size. Three bytes store the data first
            // and then the size as the four bytes 3, 0, 0, 0, so on an item with neither value the
            // data comes first in the order.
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
            // Deletes in about one of three draws and sets otherwise. The item itself is not
            // touched, so the check below also shows that earlier copies do not follow later
            // changes of their source.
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
        // The whole value list is compared after each step, not just the VID that was changed, so
        // a side effect on another value surfaces at the step that caused it.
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

// With size 0 the length comes from the VID if it declares one, NULs or not: the six-byte version
// input is stored as five bytes. Otherwise the bytes up to and including the first NUL are taken,
// so 01 02 00 03 is stored as three bytes.
TEST(Ob5ReviewValues, SizeZeroStoresTheDeclaredSizeOrUpToTheFirstNul)
{
    struct Case
    {
        const char* what;
        uint16_t vid;
        // Built with an explicit length wherever a NUL is inside, since a string made from a plain
        // literal would end at the first one.
        std::string data;
        std::string want;
    } cases[] = {
        {"short text", kVidName, std::string("ab\0cd", 5), std::string("ab\0", 3)},
        {"long text", 1135, std::string("ab\0cd", 5), std::string("ab\0", 3)},
        {"data block", kVidData, std::string("\x01\x02\0\x03", 4), std::string("\x01\x02\0", 3)},
        {"no type", 999, "xyz", std::string("xyz\0", 4)},
        {"past every row", 14000, "xyz", std::string("xyz\0", 4)},
        {"just after the listed ones", 1169, "xyz", std::string("xyz\0", 4)},
        {"an empty text", kVidName, "", std::string("\0", 1)},
        {"a declared size reads past NULs", 1028, std::string("\0\x01\0\x02", 4), std::string("\0\x01\0", 3)},
        {"a boolean of 0", 1113, std::string("\0", 1), std::string("\0", 1)},
        {"a version", 1003, std::string("\x01\0\x02\0\x03\x04", 6), std::string("\x01\0\x02\0\x03", 5)},
    };
    Store store;
    for (const auto& c : cases) {
        OB5_Item item = append(store.root(), kTidGauge);
        // data() is followed by a NUL even when the text has none of its own. That ends the scan
        // for "xyz" and makes four bytes of it.
        ASSERT_EQ(OB5_setValue(item, c.vid, c.data.data(), 0), 0) << c.what;
        EXPECT_EQ(bytes(item, c.vid), raw(c.want)) << c.what;
        EXPECT_EQ(OB5_getValueSize(item, c.vid), c.want.size()) << c.what;
    }

    // An explicit size keeps everything, NULs included; reading as text stops at the first.
    OB5_Item item = append(store.root(), kTidGauge);
    ASSERT_EQ(OB5_setValue(item, kVidName, "ab\0cd", 5), 0);
    EXPECT_EQ(bytes(item, kVidName), raw(std::string("ab\0cd", 5)));
    EXPECT_EQ(utf8(item, kVidName), "ab");
    EXPECT_EQ(wide(item, kVidName), L"ab");
}

TEST(Ob5ReviewValues, SizesAboveFourGibibytes)
{
    Store store;
    // "Grüße" takes seven bytes in UTF-8 and five wide characters, the two lengths expected
    // further down. The last letter is written as \x65 because a plain e would be taken as one
    // more hex digit of the escape before it.
    OB5_Item item = appendNamed(store.root(), kTidGauge, "Gr\xC3\xBC\xC3\x9F\x65");
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    OB5_Location block = memoryLocation(five, 5);
    ASSERT_EQ(OB5_insertData(item, &block, 0), 0);
    const std::string before = dump(store.root());

    testsupport::TempDir dir;
    const auto sparse = dir / "sparse.bin";
    std::ofstream(sparse, std::ios::binary).flush();
    // Gives the file its length without writing any data, so a file of four gibibytes need not
    // take up that space on a file system with sparse files.
    ASSERT_EQ(::truncate(sparse.c_str(), static_cast<off_t>(kFourGib)), 0);
    const std::wstring sparsePath = sparse.wstring();

    struct Refused
    {
        const char* what;
        // The calls announce far more bytes than the five that exist, so the size has to be
        // refused before anything is read from the buffer.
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
        // The message states the largest size that is allowed, 2^32 - 1.
        EXPECT_NE(store.error().find("4294967295"), std::string::npos) << r.what << ": " << store.error();
        EXPECT_EQ(dump(store.root()), before) << r.what;
    }

    // Buffers and counts beyond 32 bits only bound what is copied.
    std::vector<uint8_t> buffer(16, 0xEE);
    // Cut to 32 bits, this capacity would be 3 and three bytes would be copied. The full value of
    // five bytes must arrive, and the sixth byte must keep its filler.
    EXPECT_EQ(OB5_getValue(item, kVidData, buffer.data(), kFourGib + 3), 5u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0xEE}));
    OB5_Value handle = OB5_valueHandle(item, kVidData);
    EXPECT_EQ(OB5_readValue(store.session(), handle, 1, buffer.data(), kFourGib + 3), 4u);
    // An offset past the end reads nothing. Cut to 32 bits it would be 1 and the call would hand
    // out one byte.
    EXPECT_EQ(OB5_readValue(store.session(), handle, kFourGib + 1, buffer.data(), 1), 0u);
    char text[16];
    std::fill(std::begin(text), std::end(text), '#');
    // Cut to 32 bits, the capacity would be 1 and would hold a single byte. The comparison of
    // eight bytes includes the NUL that has to follow the text when there is room.
    EXPECT_EQ(OB5_getUtf8(item, kVidName, text, kFourGib + 1), 7u);
    EXPECT_EQ(std::string(text, 8), std::string("Gr\xC3\xBC\xC3\x9F\x65\0", 8));
    wchar_t wideText[8];
    std::fill(std::begin(wideText), std::end(wideText), L'#');
    EXPECT_EQ(OB5_getUtf16(item, kVidName, wideText, kFourGib + 1), 5u);
    EXPECT_EQ(std::wstring(wideText, 6), std::wstring(L"Grüße\0", 6));
}

TEST(Ob5ReviewValues, WritesWhoseInputIsTheStoresOwnBytes)
{
    // Answers a pointer into the store's own memory. A write that let go of the old bytes or moved
    // them before copying its input would read from memory that is no longer the value.
    const auto ptr = [](OB5_Item item, uint16_t vid) {
        return static_cast<const uint8_t*>(OB5_getValuePtr(item, vid));
    };
    std::vector<uint8_t> data(20);
    // The letters a to t are all different, so a copy shifted by some bytes shows. The case that
    // writes a part of the value onto itself expects f to o.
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
             // Each call adds another value to the item, so the item's storage may have to grow
             // during a call whose input still points into that item. The pointer is fetched anew
             // for each call.
             for (uint16_t vid = 6000; vid < 6040; ++vid) {
                 if (OB5_setValue(i, vid, ptr(i, 1008), 1) != 0)
                     return 1;
             }
             return OB5_setValue(i, 6040, ptr(i, 6000), 0);
         },
         6040,
         {7}},
        {"a text from its own bytes",
         [&](OB5_Item i) { return OB5_setUtf8(i, kVidName, reinterpret_cast<const char*>(ptr(i, kVidName))); },
         kVidName, raw(std::string("name\0", 5))},
        {"a text up to its own NUL", [&](OB5_Item i) { return OB5_setValue(i, kVidName, ptr(i, kVidName), 0); },
         kVidName, raw(std::string("name\0", 5))},
        {"a data block from its own bytes",
         [&](OB5_Item i) {
             OB5_Location block = memoryLocation(ptr(i, kVidData), 20);
             return OB5_insertData(i, &block, 0);
         },
         kVidData, data},
    };
    for (const auto& c : cases) {
        // A fresh store for each case, because the cases overwrite the values that others take as
        // their input.
        Store store;
        OB5_Item item = appendNamed(store.root(), kTidGauge, "name");
        OB5_setValue(item, kVidData, data.data(), data.size());
        OB5_setValue(item, 1008, "\x07", 1);
        ASSERT_EQ(c.write(item), 0) << c.what << ": " << store.error();
        EXPECT_EQ(bytes(item, c.vid), c.want) << c.what;
    }
}

// A pointer to a value stays good as long as that value is neither written nor deleted and its
// item lives. None of the steps writes the two values; they change the place, the TID, the
// neighbours or the ancestors, or read the item for a copy.
TEST(Ob5ReviewValues, AValuePointerOutlivesChangesAroundItsItem)
{
    Store store;
    OB5_Item parent = append(store.root(), kTidGroup);
    OB5_Item item = appendNamed(parent, kTidGauge, "item");
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 3);
    OB5_setValue(item, kVidData, data.data(), data.size());
    OB5_setValue(item, 1008, "\x07", 1);
    // One value of a single byte and one of a hundred bytes are watched, so storage that depends
    // on the length is covered at both ends.
    const auto* small = static_cast<const uint8_t*>(OB5_getValuePtr(item, 1008));
    const auto* large = static_cast<const uint8_t*>(OB5_getValuePtr(item, kVidData));
    ASSERT_TRUE(small && large);
    struct Step
    {
        const char* what;
        // The steps run in order and rely on it. The thousand siblings make index 1000 the last
        // valid one for the move, and the change of TID takes the item out of the group that the
        // next step deletes.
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

// ---- data blocks ----

TEST(Ob5ReviewInsertData, KindsAndModesOutsideTheTwoBlockKindsAreRefused)
{
    testsupport::TempDir dir;
    const std::string named = dir.path().string() + "/bl\xC3\xB6\x63k \xE2\x82\xAC.bin";
    std::ofstream(named, std::ios::binary) << "abc";
    const std::wstring namedPath = dir.path().wstring() + L"/bl\u00F6ck \u20AC.bin";

    Store store;
    OB5_Item item = appendNamed(store.root(), kTidGauge, "g");
    OB5_Location file = fileLocation(namedPath);
    ASSERT_EQ(OB5_insertData(item, &file, 0), 0) << store.error();
    EXPECT_EQ(bytes(item, kVidData), raw("abc")) << "a file name outside ASCII";
    // Taken after the successful insert, so the refused calls below are shown to leave existing
    // data alone as well.
    const std::string before = dump(store.root());

    // The descriptor is open and readable, so the case that passes it is refused for its kind and
    // not because the descriptor is bad.
    const int fd = ::open(named.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const uint8_t four[4] = {1, 2, 3, 4};
    std::wstring loneSurrogate = (dir / "x").wstring();
    // Half of a surrogate pair is no character and has no UTF-8 form, so no file can be opened
    // under this path.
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
        // A descriptor goes into the handle member and the other kinds into the pointer member.
        if (c.kind == OB5_LOCATION_DESCRIPTOR)
            block.handle = fd;
        else
            block.pointer = c.pointer;
        EXPECT_EQ(OB5_insertData(item, &block, c.mode), c.code) << c.what;
        // rfind with position 0 only tests the beginning of the string: the message has to start
        // with the name of the call that failed.
        EXPECT_EQ(store.error().rfind("OB5_insertData: ", 0), 0u) << c.what << ": " << store.error();
        EXPECT_EQ(dump(store.root()), before) << c.what;
    }
    ::close(fd);

    // Error texts are UTF-8 and belong to the session that failed.
    Store other;
    OB5_Item elsewhere = append(other.root(), kTidGauge);
    OB5_Location missing = fileLocation(loneSurrogate);
    // Two sessions fail in turn and both messages are read afterwards, so the second failure must
    // not replace the text of the first.
    EXPECT_EQ(OB5_insertData(item, &missing, 0), OB5_E_FILE);
    // The path is as bad as before, yet the mode is what gets reported: the arguments are checked
    // before the file is tried.
    EXPECT_EQ(OB5_insertData(elsewhere, &missing, 7), OB5_E_INVALID_ARGUMENT);
    EXPECT_NE(store.error().find("x\xEF\xBF\xBD"), std::string::npos) << store.error();
    EXPECT_NE(other.error().find("mode 7"), std::string::npos) << other.error();

    // An empty block deletes whichever of the two is there.
    ASSERT_EQ(OB5_deleteValue(item, kVidData), 0);
    // The data was just deleted by itself, which leaves its size behind. The empty block has to
    // remove that leftover, so that the name is the one value that remains.
    OB5_Location empty = memoryLocation(four, 0);
    ASSERT_EQ(OB5_insertData(item, &empty, 0), 0);
    EXPECT_EQ(valueList(item), std::vector<uint16_t>{kVidName});
    ASSERT_EQ(OB5_insertData(item, &empty, 0), 0) << "nothing to delete is no failure";
}

namespace {

// Whether the thread sleeps inside an open call, as a reader of a pipe without a writer does.
bool blockedInOpen(pid_t thread)
{
    // Linux starts this file with the number of the system call in which a thread is blocked, and
    // with a word when the thread is running. If the file cannot be read, the string stays empty
    // and the answer is false. The thread must be given by its kernel id.
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string number;
    in >> number;
#ifdef SYS_open
    // Some architectures do not have this call at all, hence the conditional; there, opening goes
    // through openat.
    if (number == std::to_string(SYS_open))
        return true;
#endif
    return number == std::to_string(SYS_openat);
}

}

// Fails until insertData opens its file without waiting: the call hangs on a pipe.
TEST(Ob5ReviewFaults, InsertDataOfAPipeIsRefusedWithoutWaitingForAWriter)
{
    testsupport::TempDir dir;
    const auto pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::wstring path = pipe.wstring();
    Store store;
    OB5_Item item = appendNamed(store.root(), kTidGauge, "g");
    const std::string before = dump(store.root());

    // Stays 0 until the thread has published its id, so the loop below does not look for a thread
    // that has not started.
    std::atomic<pid_t> caller{0};
    std::atomic<bool> done{false};
    // A plain integer is enough, since it is read after the join, by which time the thread has
    // finished writing it.
    int32_t status = -1;
    std::thread call([&] {
        // The kernel's thread id, the one under which /proc lists the thread.
        caller = ::gettid();
        OB5_Location block = fileLocation(path);
        status = OB5_insertData(item, &block, 0);
        done = true;
    });
    bool waitedForAWriter = false;
    // Watches the call until it returns. If the call sits in open, the loop notes it and releases
    // it, so that the test ends with a failed expectation and does not hang.
    while (!done) {
        if (caller != 0 && blockedInOpen(caller)) {
            waitedForAWriter = true;
            // Let the call go on: a writer that comes and goes.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            // Without blocking, opening a pipe for writing fails while it has no reader. A
            // negative result is therefore expected when the other side is not there, and the loop
            // simply goes round again.
            if (fd >= 0)
                ::close(fd);
        }
        std::this_thread::yield();
    }
    call.join();
    EXPECT_FALSE(waitedForAWriter) << "insertData sat in open() until something wrote to the pipe";
    EXPECT_EQ(status, OB5_E_FILE);
    EXPECT_EQ(dump(store.root()), before);
}

// ---- texts ----

TEST(Ob5ReviewTexts, BytesThatAreNotUtf8ReadAsCodePage1252)
{
    // The page's upper control range; the five bytes it leaves undefined keep their value.
    const char32_t upper[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    for (int b = 0x80; b <= 0xFF; ++b) {
        // A single byte from 80 to FF in hex followed by the NUL is not valid UTF-8, so each of
        // these strings takes the code page path.
        const char stored[3] = {'x', static_cast<char>(b), '\0'};
        ASSERT_EQ(OB5_setValue(item, kVidName, stored, 0), 0);
        // Bytes below A0 go through the table, with 80 becoming U+20AC; from A0 on, the byte is
        // the code point.
        const char32_t want = b < 0xA0 ? upper[b - 0x80] : static_cast<char32_t>(b);
        EXPECT_EQ(wide(item, kVidName), (std::wstring{L'x', static_cast<wchar_t>(want)})) << std::hex << b;
        // The letter x takes one byte and the other character two below U+0800 and three above it
        // here: E9 gives 3 in total, 80 gives 4.
        EXPECT_EQ(OB5_getUtf8(item, kVidName, nullptr, 0), want < 0x800 ? 3u : 4u) << std::hex << b;
    }

    struct Case
    {
        const char* what;
        std::string stored;
        std::wstring want;
    } cases[] = {
        {"Latin-1 letters", "\xE9t\xE9", L"\x00E9t\x00E9"},
        {"valid UTF-8 spoilt by one byte reads wholly as 1252", "\xC3\xA9\xFF", L"\x00C3\x00A9\x00FF"},
        {"a truncated sequence", "ab\xE2\x82", L"ab\x00E2\x201A"},
        {"an encoded surrogate", "\xED\xA0\x80", L"\x00ED\x00A0\x20AC"},
        {"bytes after the NUL do not count", std::string("\xC3\xA9\0\xFF", 4), L"é"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(OB5_setValue(item, kVidName, c.stored.data(), c.stored.size()), 0) << c.what;
        EXPECT_EQ(wide(item, kVidName), c.want) << c.what;
        // The twin holds the same text as proper UTF-8. The two items differ in their stored bytes
        // but must read, compare and be found alike.
        OB5_Item twin = append(store.root(), kTidGauge);
        ASSERT_EQ(OB5_setUtf16(twin, kVidName, c.want.c_str()), 0);
        EXPECT_EQ(utf8(item, kVidName), utf8(twin, kVidName)) << c.what;
        EXPECT_EQ(OB5_isValueEquivalent(kVidName, item, twin), 1) << c.what;
        // The twins pile up below the root with the same texts, but the item was appended first,
        // so the search has to answer it and not the twin.
        EXPECT_EQ(OB5_findShallowUtf16(store.root(), kTidGauge, kVidName, c.want.c_str()), item) << c.what;
    }
}

// The return value is the full length whatever the capacity, so a caller can tell that a text was
// cut. The copy stops at the capacity, and a NUL is written just when a unit is left over after
// the text.
TEST(Ob5ReviewTexts, CapacityDecidesWhatIsCopiedAndWhetherANulFollows)
{
    struct Case
    {
        const char* what;
        std::wstring text;
        size_t capacity;
        uint32_t wideLength;
        size_t wideCopied;
    } cases[] = {
        {"capacity 0 writes nothing", L"Grüße", 0, 5, 0},
        {"one unit", L"Grüße", 1, 5, 1},
        {"exactly the length: no NUL", L"Grüße", 5, 5, 5},
        {"room for the NUL", L"Grüße", 6, 5, 5},
        {"more room than needed", L"Grüße", 9, 5, 5},
        {"an empty text, no room", L"", 0, 0, 0},
        {"an empty text gets its NUL", L"", 1, 0, 0},
        {"a character beyond 16 bits is one unit", std::wstring{L'a', wchar_t(0x1F600), L'b'}, 2, 3, 2},
    };
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    for (const auto& c : cases) {
        ASSERT_EQ(OB5_setUtf16(item, kVidName, c.text.c_str()), 0) << c.what;
        // Filled with a marker and larger than any capacity in the table, so a write past the
        // announced capacity lands inside the buffer and shows up.
        std::vector<wchar_t> buffer(12, L'#');
        EXPECT_EQ(OB5_getUtf16(item, kVidName, buffer.data(), c.capacity), c.wideLength) << c.what;
        std::wstring want = c.text.substr(0, c.wideCopied);
        // "Grüße" with capacity 5 is copied without a NUL; with 6 it gets one. The remaining units
        // must still hold the marker.
        if (c.wideCopied < c.capacity)
            want.push_back(L'\0');
        want.resize(buffer.size(), L'#');
        EXPECT_EQ(std::wstring(buffer.begin(), buffer.end()), want) << c.what;

        // The same rules in bytes for the UTF-8 reader.
        const std::vector<uint8_t> stored = bytes(item, kVidName);
        const std::string text(stored.begin(), stored.end() - 1);
        // Bounds the capacity to the text plus three, at most ten bytes for the seven of "Grüße",
        // which stays inside the 16-byte buffer.
        const size_t capacity = std::min(c.capacity, text.size() + 3);
        std::string narrow(16, '#');
        EXPECT_EQ(OB5_getUtf8(item, kVidName, narrow.data(), capacity), text.size()) << c.what;
        // The cut is made by bytes and can fall inside a character: "Grüße" with capacity 5 ends
        // in the first byte of the ß.
        std::string wantNarrow = text.substr(0, std::min(capacity, text.size()));
        if (wantNarrow.size() < capacity)
            wantNarrow.push_back('\0');
        wantNarrow.resize(narrow.size(), '#');
        EXPECT_EQ(narrow, wantNarrow) << c.what;
    }
}

// One wide unit can hold any code point here, and a high surrogate followed by a low one is still
// joined into one character. Units that form no character become U+FFFD, one for each: D800 D800
// DC00 is stored as U+FFFD and U+10000 and reads back as two units.
TEST(Ob5ReviewTexts, WideTextThatIsNoUnicodeBecomesReplacementCharacters)
{
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case
    {
        const char* what;
        std::wstring in;
        std::string stored;
        std::wstring read;
    } cases[] = {
        {"a lone low surrogate", std::wstring{wchar_t(0xDC00)}, fffd, L"\xFFFD"},
        {"a high surrogate at the end", std::wstring{L'a', wchar_t(0xD800)}, "a" + fffd, L"a\xFFFD"},
        {"low before high", std::wstring{wchar_t(0xDC00), wchar_t(0xD800)}, fffd + fffd, L"\xFFFD\xFFFD"},
        {"two highs and a low", std::wstring{wchar_t(0xD800), wchar_t(0xD800), wchar_t(0xDC00)},
         fffd + "\xF0\x90\x80\x80", std::wstring{wchar_t(0xFFFD), wchar_t(0x10000)}},
        {"above U+10FFFF", std::wstring{wchar_t(0x110000), L'z'}, fffd + "z", L"\uFFFDz"},
        {"a negative unit", std::wstring{wchar_t(-1)}, fffd, L"\xFFFD"},
        {"the last code point", std::wstring{wchar_t(0x10FFFF)}, "\xF4\x8F\xBF\xBF", std::wstring{wchar_t(0x10FFFF)}},
        {"a noncharacter is kept", std::wstring{wchar_t(0xFFFF)}, "\xEF\xBF\xBF", std::wstring{wchar_t(0xFFFF)}},
    };
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    for (const auto& c : cases) {
        ASSERT_EQ(OB5_setUtf16(item, kVidName, c.in.c_str()), 0) << c.what;
        std::vector<uint8_t> want = raw(c.stored);
        want.push_back(0);
        EXPECT_EQ(bytes(item, kVidName), want) << c.what;
        EXPECT_EQ(wide(item, kVidName), c.read) << c.what;
    }
}

// ---- copies ----

TEST(Ob5ReviewCopy, ACopiedRecordResolvesInTheSessionItLandsIn)
{
    Store source;
    Store target;
    Store empty;
    OB5_Item group = append(source.root(), kTidGroup);
    OB5_Item owner = appendNamed(group, kTidGauge, "owner");
    OB5_Item speed = appendNamed(group, kTidScalar, "speed");
    // The record stores the TID and the name of its target, not its handle. This is why a copy of
    // it can find another item in another session.
    ASSERT_EQ(OB5_createReference(owner, 1, kVidName, speed), 0);
    // Appended before the group is copied, so it precedes the copied "speed" in pre-order and wins
    // for as long as it lives.
    OB5_Item localSpeed = appendNamed(target.root(), kTidScalar, "speed");

    OB5_Item groupCopy = OB5_copyItem(group, target.root());
    ASSERT_NE(groupCopy, nullptr) << target.error();
    OB5_Item ownerCopy = OB5_getItem(groupCopy, kTidGauge, 0);
    EXPECT_EQ(OB5_getReference(ownerCopy, 1), localSpeed) << "the first in pre-order of the target session";
    EXPECT_EQ(OB5_getReference(owner, 1), speed);
    // With the first match gone, the same record falls through to the next one, the "speed" that
    // came in with the group. Nothing in the record was changed.
    ASSERT_EQ(OB5_deleteItem(localSpeed), 0);
    OB5_Item speedCopy = OB5_getItem(groupCopy, kTidScalar, 0);
    EXPECT_EQ(OB5_getReference(ownerCopy, 1), speedCopy);
    EXPECT_EQ(referencesTo(speedCopy), std::vector<OB5_Item>{OB5_getItem(ownerCopy, kTidReference, 0)});
    EXPECT_EQ(referencesTo(speed), std::vector<OB5_Item>{OB5_getItem(owner, kTidReference, 0)});

    OB5_Item lonelyOwner = OB5_copyItem(owner, empty.root());
    ASSERT_NE(lonelyOwner, nullptr);
    EXPECT_EQ(OB5_getReference(lonelyOwner, 1), nullptr) << "nothing of that name in its session";
    // The key VID is read from the record itself, so it is known even while the reference has no
    // target.
    EXPECT_EQ(OB5_getReferenceVid(lonelyOwner, 1), kVidName);
    // Brings a scalar named "speed" into the session. The record copied earlier now resolves
    // without being touched.
    ASSERT_EQ(OB5_copyContents(group, empty.root()), 0);
    EXPECT_EQ(OB5_getReference(lonelyOwner, 1), OB5_getItem(empty.root(), kTidScalar, 0));
}

// The target is the source or lies inside it, so the copy adds children to the very tree it reads.
// It has to work from the state before the call; following its own additions would never come to
// an end.
TEST(Ob5ReviewCopy, ContentsCopiedOntoThemselvesOrBelowThemselves)
{
    struct Case
    {
        const char* what;
        bool fromRoot;
        bool intoGrandchild;
    } cases[] = {
        {"copyContents of an item into itself", false, false},
        {"copyContents of an item into its grandchild", false, true},
        {"copyItem of the root into the root", true, false},
        {"copyItem of the root into a grandchild", true, true},
    };
    for (const auto& c : cases) {
        Store store;
        OB5_Item root = store.root();
        OB5_Item group = appendNamed(root, kTidGroup, "group");
        OB5_setValue(group, 1008, "\x07", 1);
        OB5_setValue(root, 1009, "\x09", 1);
        appendNamed(group, kTidGauge, "g1");
        OB5_Item grandchild = appendNamed(appendNamed(group, kTidScalar, "s1"), kTidGauge, "deep");
        appendNamed(group, kTidGauge, "g2");
        OB5_Item source = c.fromRoot ? root : group;
        OB5_Item into = c.intoGrandchild ? grandchild : source;

        // The source's children as they were, each as text without its own index.
        std::map<uint16_t, std::vector<std::string>> children;
        // Taken before the copy as text, since afterwards the source itself has grown and can no
        // longer serve as the expectation.
        for (const uint16_t tid : typeList(source)) {
            for (int32_t i = 0; i < OB5_getItemCount(source, tid); ++i)
                children[tid].push_back(subtreeText(OB5_getItem(source, tid, i)));
        }
        const std::vector<uint16_t> sourceValues = valueList(source);
        // The target's type list goes on with the source's TIDs it lacked, in their order.
        std::vector<uint16_t> wantTypes = typeList(into);
        for (const uint16_t tid : typeList(source)) {
            if (std::find(wantTypes.begin(), wantTypes.end(), tid) == wantTypes.end())
                wantTypes.push_back(tid);
        }

        // Copying a root creates no child for it. Its values and children are merged into the
        // target, and the call answers the target itself.
        if (c.fromRoot)
            ASSERT_EQ(OB5_copyItem(source, into), into) << c.what << ": " << store.error();
        else
            ASSERT_EQ(OB5_copyContents(source, into), 0) << c.what << ": " << store.error();

        EXPECT_EQ(typeList(into), wantTypes) << c.what;
        for (const uint16_t vid : sourceValues)
            EXPECT_EQ(bytes(into, vid), bytes(source, vid)) << c.what;
        for (const auto& [tid, texts] : children) {
            const int32_t count = OB5_getItemCount(into, tid);
            ASSERT_GE(count, static_cast<int32_t>(texts.size())) << c.what;
            for (size_t i = 0; i < texts.size(); ++i) {
                // The copies are the last children of their TID. If the target has four gauges
                // afterwards and the source had two, the copies are at 2 and 3.
                const auto at = count - static_cast<int32_t>(texts.size()) + static_cast<int32_t>(i);
                EXPECT_EQ(subtreeText(OB5_getItem(into, tid, at)), texts[i]) << c.what << ", TID " << tid;
            }
        }
    }
}

// ---- references, bookmarks, searches and handles under random changes ----

namespace {

// Random changes to one session's tree, each followed by a comparison of references,
// bookmarks, searches and detached handles with a brute-force reading of the tree.
class TreeFuzz
{
public:
    // The foreign group offers matching names for copies between sessions, one of them in narrow
    // bytes. The own tree starts with two groups and two scalars, all named "T", so lookups have
    // several candidates from the first step on.
    explicit TreeFuzz(uint32_t seed) : m_rng(seed)
    {
        OB5_Item group = appendNamed(m_foreign.root(), kTidGroup, "T");
        appendNamed(group, kTidScalar, "T");
        OB5_setValue(appendNamed(group, kTidScalar, "x"), kVidName, kDegreesNarrow, 0);
        for (int i = 0; i < 4; ++i)
            appendNamed(m_store.root(), i % 2 ? kTidScalar : kTidGroup, "T");
    }

    // Stops at the first mismatch and answers its description, or "" when none.
    std::string run(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            const std::string what = change();
            const std::string wrong = check();
            if (!wrong.empty())
                return "after step " + std::to_string(step) + " (" + what + "): " + wrong;
        }
        return {};
    }

private:
    // n must be at least 1; the callers test for empty lists first or draw from lists that contain
    // the root.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }

    template <class T>
    const T& any(const std::vector<T>& v)
    {
        // The reference points into the vector passed in. With a temporary list it is good until
        // the end of the full expression, which is enough to hand the item to a call.
        return v[pick(v.size())];
    }

    // The root is recognised by TID 0. Leaving out the root gives the items that can be deleted,
    // and leaving out the records gives those that may serve as parents or owners.
    std::vector<OB5_Item> items(bool withRoot, bool withRecords)
    {
        std::vector<OB5_Item> out;
        for (OB5_Item item : preOrder(m_store.root())) {
            const uint16_t tid = OB5_getTid(item, nullptr);
            if ((withRoot || tid != 0) && (withRecords || tid != kTidReference))
                out.push_back(item);
        }
        return out;
    }

    // With so few names, equal ones are frequent and changes often alter which item comes first.
    // Two of the choices spell the same text in different bytes, and the last leaves the item
    // without a name.
    void name(OB5_Item item)
    {
        switch (pick(5)) {
        case 0:
            OB5_setUtf8(item, kVidName, "T");
            break;
        case 1:
            OB5_setUtf8(item, kVidName, "U");
            break;
        case 2:
            OB5_setUtf16(item, kVidName, L"°C");
            break;
        case 3:
            OB5_setValue(item, kVidName, kDegreesNarrow, 0);
            break;
        default:
            OB5_deleteValue(item, kVidName);
        }
    }

    std::string change()
    {
        const uint16_t tids[] = {kTidScalar, kTidGroup, kTidPages};
        const std::vector<OB5_Item> all = items(true, true);
        const std::vector<OB5_Item> plain = items(true, false);
        const std::vector<OB5_Item> nonRoot = items(false, true);
        // Copies can double the tree in one step. Above this size the larger kinds of copy are
        // skipped, which keeps the brute-force comparison affordable.
        const bool small = all.size() < 90;
        // Remembers each item before the step can delete it, so that check can later ask whether
        // its handle reads as detached.
        for (OB5_Item item : all)
            m_seen.insert(item);
        // Moves come up often: they reorder candidates without touching any value.
        const size_t op = pick(19);
        // Draws of 16 to 18 become moves as well, which makes 4 of the 19 values a move. 14 and 15
        // fall to the default case.
        switch (op >= 16 ? 3 : op) {
        case 0: {
            OB5_Item parent = any(plain);
            OB5_Item child = append(parent, tids[pick(3)]);
            name(child);
            return "append";
        }
        case 1:
            name(any(plain));
            return "rename";
        case 2:
            // Deletes only while more than six items are left below the root, so the tree does not
            // run empty. One deletion can still take a whole subtree with it.
            if (nonRoot.size() > 6)
                OB5_deleteItem(any(nonRoot));
            return "delete";
        case 3: {
            OB5_Item parent = any(all);
            const std::vector<uint16_t> list = typeList(parent);
            if (list.empty())
                return "move nothing";
            const uint16_t tid = any(list);
            const auto n = OB5_getItemCount(parent, tid);
            OB5_moveItem(parent, tid, static_cast<int32_t>(pick(n)), static_cast<int32_t>(pick(n)));
            return "move";
        }
        case 4: {
            // Without the records, since a record is recognised by its TID and would stop being
            // one.
            const std::vector<OB5_Item> retypable = items(false, false);
            if (!retypable.empty())
                OB5_changeTid(any(retypable), tids[pick(3)]);
            return "change TID";
        }
        case 5:
            if (small && nonRoot.size() > 1)
                OB5_copyItem(any(items(false, true)), any(plain));
            return "copy";
        case 6:
            OB5_copyItem(OB5_getItem(m_foreign.root(), kTidGroup, 0), any(plain));
            return "copy from another session";
        case 7: {
            std::vector<OB5_Item> named;
            // The key is the name, so just items that have one can be the target of
            // createReference.
            for (OB5_Item item : plain) {
                if (OB5_valueHandle(item, kVidName))
                    named.push_back(item);
            }
            if (named.empty())
                return "no target";
            // Ids run from 1 to 3, the range that check asks for. A wider range here would create
            // records that its getReference comparison does not see.
            const auto rid = static_cast<uint16_t>(1 + pick(3));
            if (OB5_createReference(any(plain), rid, kVidName, any(named)) != 0)
                return "createReference failed: " + std::string(OB5_lastErrorString(m_store.session()));
            return "reference";
        }
        case 8:
            OB5_deleteItems(any(all), kTidReference);
            return "delete records";
        case 9:
            OB5_copyValues(any(plain), any(plain));
            return "copy values";
        case 10:
            if (small)
                OB5_copyContents(any(plain), any(plain));
            return "copy contents";
        case 11: {
            std::vector<OB5_Item> records;
            for (OB5_Item item : all) {
                if (OB5_getTid(item, nullptr) == kTidReference)
                    records.push_back(item);
            }
            if (records.empty())
                return "no record";
            OB5_Item record = any(records);
            // Either redirects the record to another TID or changes its key. The key may also be
            // deleted, after which the record must resolve to null.
            if (pick(2))
                OB5_setValue(record, kVidRef, u16(tids[pick(3)]).data(), 2);
            else
                name(record);
            return "edit a record";
        }
        case 12: {
            OB5_Item item = any(all);
            const int32_t number = OB5_createBookmark(item);
            if (number == 0)
                return "createBookmark failed";
            // The pair stays in the list for the rest of the run, so a number is still asked for
            // after its item is gone and must then answer null.
            m_bookmarks.emplace_back(number, item);
            return "bookmark";
        }
        case 13:
            if (small)
                OB5_copyItem(m_store.root(), any(plain));
            return "copy the root";
        default: {
            // A record put together by hand rather than by createReference.
            OB5_Item record = append(any(plain), kTidReference);
            // The id may already be in use by another record of the same owner, in which case the
            // first one counts. Naming can leave the record without any key.
            OB5_setValue(record, kVidRid, u16(static_cast<uint16_t>(1 + pick(3))).data(), 2);
            OB5_setValue(record, kVidRef, u16(tids[pick(3)]).data(), 2);
            name(record);
            return "hand-made record";
        }
        }
    }

    // Answers the first difference found, or an empty string. It draws from the same generator as
    // change, so adding or removing a draw here alters every later step of a seeded run.
    std::string check()
    {
        const ReferenceOracle oracle(m_store.root());
        std::set<OB5_Item> targets;
        for (OB5_Item owner : oracle.items()) {
            if (OB5_getItemCount(owner, kTidReference) == 0)
                continue;
            for (uint16_t rid = 1; rid <= 3; ++rid) {
                OB5_Item record = oracle.record(owner, rid);
                OB5_Item want = record ? oracle.resolve(record) : nullptr;
                if (OB5_getReference(owner, rid) != want)
                    return "getReference(" + handleText(owner) + ", " + std::to_string(rid) + ")";
                if (want)
                    targets.insert(want);
            }
        }
        // The items that references resolve to are checked anyway. One random item is added, which
        // often has no references and must then give an empty answer.
        targets.insert(any(oracle.items()));
        for (OB5_Item target : targets) {
            if (referencesTo(target) != oracle.referencesTo(target))
                return "findAllReferences(" + handleText(target) + ")";
        }
        for (const auto& [number, item] : m_bookmarks) {
            // A bookmark answers its item while that item is in the tree and null from then on.
            if (OB5_getBookmark(m_store.session(), number) != (oracle.alive(item) ? item : nullptr))
                return "bookmark " + std::to_string(number);
        }
        for (OB5_Item item : m_seen) {
            if (OB5_isItemDetached(item) != (oracle.alive(item) ? 0 : 1))
                return "isItemDetached(" + handleText(item) + ")";
        }
        OB5_Item start = any(oracle.items());
        if (OB5_findUtf8(start, kTidScalar, kVidName, "T") != firstNamedBelow(start, kTidScalar, "T"))
            return "findUtf8 below " + handleText(start);
        // The search gets wide text while the brute-force side compares decoded UTF-8, so items
        // that store the narrow spelling have to be found too.
        if (OB5_findUtf16(start, kTidGroup, kVidName, L"°C") != firstNamedBelow(start, kTidGroup, kDegreesUtf8))
            return "findUtf16 below " + handleText(start);
        return {};
    }

    Store m_store;
    Store m_foreign;
    std::mt19937 m_rng;
    std::vector<std::pair<int32_t, OB5_Item>> m_bookmarks;
    // Keeps handles of items that may be gone. They are used just for asking whether they are
    // detached.
    std::set<OB5_Item> m_seen;
};

}

TEST(Ob5ReviewReferences, RandomChangesAgreeWithABruteForceSearch)
{
    for (const uint32_t seed : {1u, 2u, 3u}) {
        // A new pair of stores for each seed, so a failure can be repeated from its seed alone,
        // without the runs before it.
        TreeFuzz fuzz(seed);
        EXPECT_EQ(fuzz.run(250), "") << "seed " << seed;
    }
}

// For a text the comparison ends at the NUL, so "ab" with x behind the NUL matches "ab" with y
// behind it. The same bytes under the data VID differ. Numbers compare by bytes and width: 01 00
// does not match 01 00 00 00.
TEST(Ob5ReviewReferences, KeysCompareAsTextOnlyForTextVids)
{
    struct Case
    {
        const char* what;
        uint16_t keyVid;
        std::string targetBytes;
        std::string candidateBytes; // written over the target's copy in the record
        bool resolves;
    } cases[] = {
        {"a text ends at its NUL", kVidName, std::string("ab\0x", 4), std::string("ab\0y", 4), true},
        {"narrow and UTF-8 text name the same", kVidName, kDegreesUtf8, std::string("\xB0\x43\0", 3), true},
        {"a long text too", 1135, "\xC3\xA9", "\xE9", true},
        {"a data block compares every byte", kVidData, std::string("ab\0x", 4), std::string("ab\0y", 4), false},
        {"a data block that is equal", kVidData, std::string("ab\0x", 4), std::string("ab\0x", 4), true},
        {"a number compares its bytes", kVidIdNum, std::string("\x01\x00", 2), std::string("\x01\x00", 2), true},
        {"a number of another width", kVidIdNum, std::string("\x01\x00", 2), std::string("\x01\x00\x00\x00", 4), false},
        {"a UUID written narrow", kVidUuid, "0123456789ABCDEF0123456789ABCDEF",
         std::string("0123456789ABCDEF0123456789ABCDEF\0", 33), true},
    };
    for (const auto& c : cases) {
        Store store;
        OB5_Item owner = append(store.root(), kTidGauge);
        OB5_Item target = append(store.root(), kTidScalar);
        ASSERT_EQ(OB5_setValue(target, c.keyVid, c.targetBytes.data(), c.targetBytes.size()), 0) << c.what;
        ASSERT_EQ(OB5_createReference(owner, 1, c.keyVid, target), 0) << c.what << ": " << store.error();
        ASSERT_EQ(OB5_getReference(owner, 1), target) << c.what;
        OB5_Item record = OB5_getItem(owner, kTidReference, 0);
        // Replaces the key in the record and leaves the target alone, after the reference has
        // already been resolved once. The new key must take effect at once in both directions of
        // the lookup.
        ASSERT_EQ(OB5_setValue(record, c.keyVid, c.candidateBytes.data(), c.candidateBytes.size()), 0) << c.what;
        EXPECT_EQ(OB5_getReference(owner, 1), c.resolves ? target : nullptr) << c.what;
        EXPECT_EQ(referencesTo(target).size(), c.resolves ? 1u : 0u) << c.what;
    }
}

TEST(Ob5ReviewReferences, EveryWayOfWritingAKeyIsSeen)
{
    struct Writer
    {
        const char* what;
        uint16_t keyVid;
        // Writes the key through one particular call. Each way has to make the library notice that
        // earlier answers about references no longer hold.
        std::function<int32_t(Store& store, OB5_Item dst, const std::string& key)> write;
    } writers[] = {
        {"setUtf8", kVidName,
         [](Store&, OB5_Item dst, const std::string& key) { return OB5_setUtf8(dst, kVidName, key.c_str()); }},
        {"setUtf16", kVidName,
         [](Store&, OB5_Item dst, const std::string& key) {
             const std::wstring text(key.begin(), key.end());
             return OB5_setUtf16(dst, kVidName, text.c_str());
         }},
        {"setValue", kVidName,
         [](Store&, OB5_Item dst, const std::string& key) { return OB5_setValue(dst, kVidName, key.c_str(), 0); }},
        {"copyValue", kVidName,
         [](Store& store, OB5_Item dst, const std::string& key) {
             OB5_Item donor = appendNamed(store.root(), kTidOther, key.c_str());
             return OB5_copyValue(donor, dst, kVidName);
         }},
        {"copyValues", kVidName,
         [](Store& store, OB5_Item dst, const std::string& key) {
             return OB5_copyValues(appendNamed(store.root(), kTidOther, key.c_str()), dst);
         }},
        {"copyContents", kVidName,
         [](Store& store, OB5_Item dst, const std::string& key) {
             return OB5_copyContents(appendNamed(store.root(), kTidOther, key.c_str()), dst);
         }},
        {"copyItem of another session's root", kVidName,
         [](Store&, OB5_Item dst, const std::string& key) {
             // The donor session is gone when the lambda returns, so the target must have its own
             // copy of the name by then.
             Store donor;
             OB5_setUtf8(donor.root(), kVidName, key.c_str());
             return OB5_copyItem(donor.root(), dst) == dst ? 0 : 1;
         }},
        {"insertData", kVidData,
         [](Store&, OB5_Item dst, const std::string& key) {
             OB5_Location block = memoryLocation(key.data(), key.size());
             return OB5_insertData(dst, &block, 0);
         }},
    };
    for (const auto& w : writers) {
        // E comes first in pre-order, then A, then B; all three are scalars.
        Store store;
        OB5_Item owner = append(store.root(), kTidGauge);
        OB5_Item e = append(store.root(), kTidScalar);
        OB5_Item a = append(store.root(), kTidScalar);
        OB5_Item b = append(store.root(), kTidScalar);
        // Starts with E = "U" and A and B = "T", so the reference goes to A. Renaming A gives B,
        // naming E "T" gives E, taking it away again gives B, and restoring A gives A.
        ASSERT_EQ(w.write(store, e, "U"), 0) << w.what;
        ASSERT_EQ(w.write(store, a, "T"), 0) << w.what;
        ASSERT_EQ(w.write(store, b, "T"), 0) << w.what;
        ASSERT_EQ(OB5_createReference(owner, 1, w.keyVid, a), 0) << w.what << ": " << store.error();
        OB5_Item record = OB5_getItem(owner, kTidReference, 0);
        struct Step
        {
            const char* what;
            OB5_Item item;
            const char* key;
            OB5_Item want;
        } steps[] = {
            {"A is renamed", a, "U", b},
            {"E takes the name", e, "T", e},
            {"E gives it up", e, "V", b},
            {"A takes it back", a, "T", a},
        };
        // Asked once before the first step, so that an answer remembered from here would show up
        // as wrong after the next write.
        ASSERT_EQ(OB5_getReference(owner, 1), a) << w.what;
        for (const auto& step : steps) {
            ASSERT_EQ(w.write(store, step.item, step.key), 0) << w.what << ", " << step.what;
            EXPECT_EQ(OB5_getReference(owner, 1), step.want) << w.what << ", " << step.what;
            // The reverse lookup has to follow as well: the item that now resolves is named by the
            // owner's one record.
            EXPECT_EQ(referencesTo(step.want), std::vector<OB5_Item>{record}) << w.what << ", " << step.what;
        }
    }
}

// ---- searches ----

TEST(Ob5ReviewFind, MatchesComeInPreOrderAcrossTids)
{
    // Type lists that are in neither TID order nor the order of the names.
    Store store;
    OB5_Item root = store.root();
    OB5_Item a = appendNamed(root, kTidGauge, "x");
    OB5_Item b = appendNamed(root, kTidScalar, "x");
    OB5_Item a2 = appendNamed(root, kTidGauge, "x");
    OB5_Item aPages = appendNamed(a, kTidPages, "pages");
    OB5_Item a1 = appendNamed(a, kTidScalar, "x");
    OB5_Item aPagesX = appendNamed(aPages, kTidScalar, "x");
    OB5_Item bx = appendNamed(b, kTidScalar, "x");
    OB5_Item a2x = appendNamed(a2, kTidGauge, "x");
    OB5_Item a2xx = appendNamed(a2x, kTidScalar, "x");
    OB5_Item c = appendNamed(root, kTidGroup, "c");
    OB5_Item cx = appendNamed(c, kTidScalar, "x");

    // Gauges come first because theirs was the first TID below the root, so a2 is visited before b
    // although it was appended later. Below a the pages precede the scalar, which puts aPagesX
    // before a1.
    const std::vector<OB5_Item> wantScalars = {aPagesX, a1, a2xx, b, bx, cx};
    const uint16_t id = 42;
    for (OB5_Item item : wantScalars)
        ASSERT_EQ(OB5_setValue(item, kVidIdNum, &id, 0), 0);
    struct Finder
    {
        const char* what;
        std::function<OB5_Item(OB5_Item start)> find;
    } finders[] = {
        {"findUtf8", [](OB5_Item s) { return OB5_findUtf8(s, kTidScalar, kVidName, "x"); }},
        {"findUtf16", [](OB5_Item s) { return OB5_findUtf16(s, kTidScalar, kVidName, L"x"); }},
        {"find by a 2-byte key", [&](OB5_Item s) { return OB5_find(s, kTidScalar, kVidIdNum, &id); }},
    };
    for (const auto& f : finders) {
        // Each found item is taken out of the running by losing its name and key.
        std::vector<OB5_Item> found;
        // Collects the matches one after another. The limit of ten, above the six expected, ends
        // the loop if a search keeps answering the same item.
        for (OB5_Item item = f.find(root); item && found.size() < 10; item = f.find(root)) {
            found.push_back(item);
            OB5_setUtf8(item, kVidName, "done");
            OB5_deleteValue(item, kVidIdNum);
        }
        EXPECT_EQ(found, wantScalars) << f.what;
        // Restores names and keys, because the next finder starts from the same tree.
        for (OB5_Item item : wantScalars) {
            OB5_setUtf8(item, kVidName, "x");
            OB5_setValue(item, kVidIdNum, &id, 0);
        }
    }

    // A search never leaves the subtree it starts in, however it ends.
    EXPECT_EQ(OB5_findUtf8(aPages, kTidScalar, kVidName, "x"), aPagesX);
    // The start item is named "x" and is a scalar itself, but it has nothing below it. It is no
    // match for its own search.
    EXPECT_EQ(OB5_findUtf8(aPagesX, kTidScalar, kVidName, "x"), nullptr);
    EXPECT_EQ(OB5_findUtf8(a1, kTidScalar, kVidName, "x"), nullptr);
    EXPECT_EQ(OB5_findUtf8(a, kTidScalar, kVidName, "x"), aPagesX);
    EXPECT_EQ(OB5_findUtf8(a2, kTidScalar, kVidName, "x"), a2xx);
    EXPECT_EQ(OB5_findUtf8(b, kTidGauge, kVidName, "x"), nullptr);
    EXPECT_EQ(OB5_find(c, kTidScalar, kVidIdNum, nullptr), cx) << "no key: the first of the TID below";
}

// ---- bookmarks ----

TEST(Ob5ReviewBookmarks, FollowTheirItemThroughChangesAbove)
{
    Store store;
    OB5_Item root = store.root();
    OB5_Item g = appendNamed(root, kTidGroup, "G");
    appendNamed(root, kTidGroup, "G2");
    OB5_Item h = appendNamed(g, kTidPages, "H");
    OB5_Item x = appendNamed(h, kTidScalar, "X");
    const int32_t onX = OB5_createBookmark(x);
    const int32_t onRoot = OB5_createBookmark(root);
    struct Step
    {
        const char* what;
        // The rows depend on one another. The move puts the grandparent at index 1, the change of
        // TID sets it apart from the other group, and its copy keeps that TID and stands at index
        // 1 behind it. Deleting the copy must not affect the bookmark on the original.
        std::function<int32_t()> change;
        bool xAlive;
    } steps[] = {
        {"the grandparent moves", [&] { return OB5_moveItem(root, kTidGroup, 0, 1); }, true},
        {"the grandparent changes TID", [&] { return OB5_changeTid(g, kTidOther); }, true},
        {"the parent changes TID", [&] { return OB5_changeTid(h, kTidGauge); }, true},
        {"the item is copied below itself", [&] { return OB5_copyItem(x, x) ? 0 : 1; }, true},
        {"the grandparent is copied", [&] { return OB5_copyItem(g, root) ? 0 : 1; }, true},
        {"the copy of the grandparent goes", [&] { return OB5_deleteItem(OB5_getItem(root, kTidOther, 1)); }, true},
        {"the grandparent's TID group goes", [&] { return OB5_deleteItems(root, kTidOther); }, false},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(step.change(), 0) << step.what << ": " << store.error();
        EXPECT_EQ(OB5_getBookmark(store.session(), onX), step.xAlive ? x : nullptr) << step.what;
        EXPECT_EQ(OB5_getBookmark(store.session(), onRoot), root) << step.what;
    }
    EXPECT_NE(OB5_createBookmark(root), onX) << "numbers of gone items are not handed out again";

    // Kept from before the release, to ask the session that is gone for the bookmark of its root.
    const OB5_Session session = store.session();
    store.release();
    EXPECT_EQ(OB5_getBookmark(session, onRoot), nullptr);
    EXPECT_EQ(OB5_lastError(nullptr), OB5_E_INVALID_HANDLE);
}

// ---- threads ----

namespace {

// A store to read from many threads: groups of gauges with names, ids and data, owners
// with records by name and by id, and bookmarks.
struct ReadMostlyStore
{
    Store store;
    std::vector<OB5_Item> groups;
    // Gauge i of group g stands at g * 15 + i. The references, the bookmarks and the choice of the
    // renamed gauge all count on this layout.
    std::vector<OB5_Item> gauges;
    std::vector<OB5_Item> owners;
    std::vector<int32_t> bookmarks;

    ReadMostlyStore()
    {
        OB5_Item root = store.root();
        for (int g = 0; g < 12; ++g) {
            OB5_Item group =
                appendNamed(root, g % 3 == 0 ? kTidPages : kTidGroup, ("group " + std::to_string(g)).c_str());
            groups.push_back(group);
            for (int i = 0; i < 15; ++i) {
                // Unique, since i stays below 100: gauge 3 of group 2 has the id 203 and stands at
                // index 33.
                const auto id = static_cast<uint16_t>(g * 100 + i);
                OB5_Item gauge = appendNamed(group, kTidGauge, ("gauge " + std::to_string(id)).c_str());
                OB5_setValue(gauge, kVidIdNum, &id, 0);
                // At least 40 bytes long, so the readers' request for 8 bytes from offset 30 can
                // be met in full for each gauge.
                std::vector<uint8_t> data(40 + i, static_cast<uint8_t>(id));
                OB5_setValue(gauge, kVidData, data.data(), data.size());
                gauges.push_back(gauge);
            }
        }
        // A loop of its own after all gauges exist, because the second reference goes to another
        // group: the owner in group 0 refers to gauge 40, in group 2. The remainder brings the
        // last owners back to the front, with 205 becoming 25.
        for (size_t g = 0; g < groups.size(); ++g) {
            OB5_Item owner = append(groups[g], kTidScalar);
            OB5_createReference(owner, 1, kVidName, gauges[g * 15 + 3]);
            OB5_createReference(owner, 2, kVidIdNum, gauges[(g * 15 + 40) % gauges.size()]);
            owners.push_back(owner);
            bookmarks.push_back(OB5_createBookmark(gauges[g * 15 + 14]));
        }
    }

    // Read-only questions whose answers, as text, must not depend on who else is asking.
    std::vector<std::function<std::string()>> questions() const
    {
        // Several of the functions hold a pointer to this object and all use its handles, so it
        // has to outlive them and stay where it is.
        std::vector<std::function<std::string()>> out;
        for (OB5_Item owner : owners) {
            out.emplace_back([owner] {
                return handleText(OB5_getReference(owner, 1)) + "/" + handleText(OB5_getReference(owner, 2)) + "/"
                       + std::to_string(OB5_getReferenceVid(owner, 2));
            });
        }
        for (size_t i = 0; i < gauges.size(); i += 7) {
            OB5_Item gauge = gauges[i];
            out.emplace_back([gauge] {
                std::string answer;
                for (OB5_Item r : referencesTo(gauge))
                    answer += handleText(r) + ",";
                return answer;
            });
            out.emplace_back([this, gauge] {
                const std::string name = utf8(gauge, kVidName);
                const std::wstring wideName = wide(gauge, kVidName);
                uint16_t id = 0;
                OB5_getValue(gauge, kVidIdNum, &id, 2);
                OB5_Item root = store.root();
                return handleText(OB5_findUtf8(root, kTidGauge, kVidName, name.c_str())) + "/"
                       + handleText(OB5_findUtf16(root, kTidGauge, kVidName, wideName.c_str())) + "/"
                       + handleText(OB5_find(root, kTidGauge, kVidIdNum, &id)) + "/"
                       + handleText(OB5_findShallowUtf8(OB5_getParent(gauge), kTidGauge, kVidName, name.c_str()));
            });
            out.emplace_back([this, gauge] {
                std::vector<uint8_t> part(8);
                const uint32_t n = OB5_readValue(store.session(), OB5_valueHandle(gauge, kVidData), 30, part.data(), 8);
                const auto* p = static_cast<const uint8_t*>(OB5_getValuePtr(gauge, kVidData));
                int32_t index = -1;
                const uint16_t tid = OB5_getTid(gauge, &index);
                return std::to_string(OB5_getValueHash(gauge, kVidData)) + "/" + std::to_string(n) + "/"
                       + std::to_string(p ? p[0] : -1) + "/" + std::to_string(tid) + "#" + std::to_string(index) + "/"
                       + std::to_string(OB5_areValuesEqual(gauge, gauges[0])) + "/"
                       + std::to_string(OB5_isValueEquivalent(kVidName, gauge, gauge)) + "/"
                       + std::to_string(valueList(gauge).size());
            });
        }
        for (const int32_t b : bookmarks) {
            out.emplace_back([this, b] { return handleText(OB5_getBookmark(store.session(), b)); });
        }
        // Walks the whole tree, so one reader goes through everything while others are in the
        // middle of their lookups.
        out.emplace_back([this] { return dump(store.root()); });
        out.emplace_back([this] {
            // A failing read: null, and an error recorded somewhere safe.
            return handleText(OB5_getItem(store.root(), kTidGauge, 99));
        });
        return out;
    }
};

}

TEST(Ob5ReviewThreads, ReadersStartingTogetherOnColdCachesAgreeWithOneReader)
{
    ReadMostlyStore s;
    const auto questions = s.questions();
    constexpr int kThreads = 6;
    for (int round = 0; round < 4; ++round) {
        // A change while nobody reads drops the cached lookups, so the readers race to
        // rebuild them.
        OB5_Item renamed = s.gauges[static_cast<size_t>(round * 15 + 3)];
        // This gauge is the one that owner number `round` refers to by name. It gets its exact old
        // name back, so the answers stay the same while whatever was remembered about names is out
        // of date.
        OB5_setUtf8(renamed, kVidName, "for a moment");
        OB5_setUtf8(renamed, kVidName, ("gauge " + std::to_string(round * 100 + 3)).c_str());
        OB5_Item extra = append(s.groups[static_cast<size_t>(round)], kTidScalar);
        OB5_createReference(extra, 1, kVidName, renamed);
        OB5_deleteItem(extra);

        // The expected answers come from a single reader on the same tree. Asking them fills the
        // lookups again, which is why the name is changed and restored once more before the
        // threads start.
        std::vector<std::string> want;
        for (const auto& q : questions)
            want.push_back(q());
        OB5_setUtf8(renamed, kVidName, "again");
        OB5_setUtf8(renamed, kVidName, ("gauge " + std::to_string(round * 100 + 3)).c_str());

        std::latch start(kThreads);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // Holds each thread until all six have arrived, so that they meet the empty
                // lookups at about the same time.
                start.arrive_and_wait();
                for (size_t k = 0; k < questions.size(); ++k) {
                    // Threads start at different questions and go on in different strides: thread
                    // 0 takes them in order, thread 2 starts at 10 and takes each third. A stride
                    // that shares a factor with the number of questions repeats some and skips
                    // others; thread 0 covers them all.
                    const size_t i = (k * (t + 1) + static_cast<size_t>(t) * 5) % questions.size();
                    if (questions[i]() != want[i])
                        ++wrong;
                }
            });
        }
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(wrong.load(), 0) << "round " << round;
    }
}

TEST(Ob5ReviewThreads, SessionsChangedOnSeveralThreadsStayIndependent)
{
    constexpr int kThreads = 4;
    // Sized before the threads start. Each thread writes its own element and the vector does not
    // grow, so no lock is needed until the joins.
    std::vector<std::string> results(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread has a fuzzer with its own two sessions and its own seed, so the threads
            // share nothing but the library itself. A difference found here and not in a
            // single-threaded run of that seed points to state shared between sessions.
            TreeFuzz fuzz(100 + static_cast<uint32_t>(t));
            start.arrive_and_wait();
            results[static_cast<size_t>(t)] = fuzz.run(120);
        });
    }
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(results[static_cast<size_t>(t)], "") << "thread " << t;
}

// ---- very deep trees ----

TEST(Ob5ReviewDeep, EveryWalkingCallCopesWithAHundredThousandLevels)
{
    constexpr int kDepth = 100000;
    Store store;
    // Held by a pointer so that one of the steps can release the session and have that release
    // counted among the deep walks.
    auto other = std::make_unique<Store>();
    OB5_Item root = store.root();
    OB5_Item owner = appendNamed(root, kTidGauge, "owner");
    OB5_Item top = append(root, kTidGroup);
    OB5_Item bottom = top;
    // The top group is the first level, so the loop adds the remaining 99,999.
    for (int i = 1; i < kDepth; ++i)
        bottom = append(bottom, kTidGroup);
    ASSERT_NE(bottom, nullptr);
    OB5_setUtf8(bottom, kVidName, "bottom");
    OB5_setUtf8(top, kVidName, "top");
    const uint16_t id = 7;
    OB5_setValue(bottom, kVidIdNum, &id, 0);
    // A second group below the root gives the move something to change places with, and it is what
    // must be left when the chain is deleted.
    OB5_Item sibling = appendNamed(root, kTidGroup, "sibling");
    ASSERT_EQ(OB5_createReference(owner, 1, kVidName, bottom), 0) << store.error();
    ASSERT_EQ(OB5_createReference(bottom, 2, kVidName, top), 0) << store.error();
    OB5_Item bottomRecord = OB5_getItem(bottom, kTidReference, 0);

    // The steps run in this order on one tree, and later ones need what earlier ones did: the
    // chain keeps the TID it is changed to, and the other session keeps its copies until it is
    // released.
    struct Step
    {
        const char* what;
        std::function<bool()> holds;
    } steps[] = {
        {"getReference down to the bottom", [&] { return OB5_getReference(owner, 1) == bottom; }},
        {"getReference from the bottom up", [&] { return OB5_getReference(bottom, 2) == top; }},
        {"findAllReferences", [&] { return referencesTo(top) == std::vector<OB5_Item>{bottomRecord}; }},
        {"find by key", [&] { return OB5_find(root, kTidGroup, kVidIdNum, &id) == bottom; }},
        {"findUtf16", [&] { return OB5_findUtf16(top, kTidGroup, kVidName, L"bottom") == bottom; }},
        {"a search that fails", [&] { return OB5_findUtf8(root, kTidGroup, kVidName, "nowhere") == nullptr; }},
        {"moving the chain with lookups cached",
         [&] { return OB5_moveItem(root, kTidGroup, 0, 1) == 0 && OB5_getReference(owner, 1) == bottom; }},
        {"changing the chain's TID with lookups cached",
         [&] {
             // The first reference still finds the bottom, whose own TID did not change. The
             // second looks for a group named "top", and the top is a group no longer, so it
             // answers null.
             return OB5_changeTid(top, kTidPages) == 0 && OB5_getReference(owner, 1) == bottom
                    && OB5_getReference(bottom, 2) == nullptr;
         }},
        {"copying the chain into another session",
         [&] {
             OB5_Item copy = OB5_copyItem(top, other->root());
             return copy && OB5_findUtf8(copy, kTidGroup, kVidName, "bottom") != nullptr;
         }},
        {"merging the chain into another session's item",
         [&] {
             // The top's content goes into the new item and the top itself does not, so the item
             // has one child group: the second level of the chain.
             OB5_Item into = append(other->root(), kTidScalar);
             return OB5_copyContents(top, into) == 0 && OB5_getItemCount(into, kTidGroup) == 1;
         }},
        {"comparing values at the bottom of two copies",
         [&] {
             // Looks in the other session, where the id was copied with the chain, and so answers
             // a copy and not the original.
             OB5_Item copied = OB5_find(other->root(), kTidGroup, kVidIdNum, &id);
             return copied && copied != bottom && OB5_areValuesEqual(copied, bottom) == 1;
         }},
        {"releasing a session that holds two chains",
         [&] {
             other.reset();
             return true;
         }},
        {"copying the chain under its own bottom",
         [&] {
             // The copy contains a second "bottom", but it lies below the original and comes later
             // in pre-order. The reference therefore keeps its old answer.
             OB5_Item copy = OB5_copyItem(top, bottom);
             return copy && OB5_getParent(copy) == bottom && OB5_getReference(owner, 1) == bottom
                    && referencesTo(bottom) == std::vector<OB5_Item>{OB5_getItem(owner, kTidReference, 0)};
         }},
        {"bookmarking and deleting the chain",
         [&] {
             const int32_t mark = OB5_createBookmark(bottom);
             // The chain goes with its new TID, together with the copy inside it, so no "bottom"
             // is left for the owner's reference. The sibling remains and is now the first group.
             return OB5_deleteItems(root, kTidPages) == 0 && OB5_getBookmark(store.session(), mark) == nullptr
                    && OB5_isItemDetached(bottom) == 1 && OB5_getReference(owner, 1) == nullptr
                    && OB5_getItemCount(root, kTidGroup) == 1 && OB5_getItem(root, kTidGroup, 0) == sibling;
         }},
    };
    for (const auto& step : steps)
        EXPECT_TRUE(step.holds()) << step.what << ": " << store.error();
}
