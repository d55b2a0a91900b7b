// A session changed at random, each change followed by a comparison of what the engine
// answers (references, bookmarks, searches, detached handles) with a brute-force reading
// of the tree through the public calls.
#pragma once

#include "test_ob5_fixture.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ob5test {

// "°C" as code page 1252 bytes and as UTF-8.
inline constexpr const char* kDegreesNarrow = "\xB0\x43";
// The letter C is spelled \x43 in both constants because a plain C after \xB0 would be read as one
// more digit of that hex escape.
inline constexpr const char* kDegreesUtf8 = "\xC2\xB0\x43";

// Gives the handle as a decimal number, so two failure messages of one run can be seen to speak of
// the same item.
inline std::string handleText(const void* handle)
{
    return std::to_string(reinterpret_cast<uintptr_t>(handle));
}

inline bool isText(uint16_t vid)
{
    const int32_t code = OB5_vidType(vid);
    return code == 7 || code == 8;
}

// What a reference key compares as: decoded text for text VIDs, the bytes otherwise.
inline std::string comparableKey(OB5_Item item, uint16_t vid)
{
    // Decoding lets a name stored as code page 1252 bytes equal the same name stored through the
    // UTF-16 call; name() in TreeFuzz writes both kinds.
    if (isText(vid))
        return utf8(item, vid);
    const std::vector<uint8_t> b = bytes(item, vid);
    return {b.begin(), b.end()};
}

inline std::optional<uint16_t> u16Value(OB5_Item item, uint16_t vid)
{
    // An absent value has size 0 and comes back empty, as does a value of another length. An empty
    // optional equals no number, so such a record matches no reference id.
    if (OB5_getValueSize(item, vid) != 2)
        return std::nullopt;
    const std::vector<uint8_t> b = bytes(item, vid);
    // The low byte comes first: bytes 01 02 give 0x0201, which is 513.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// Reference lookups done the slow way over a snapshot of the tree, as the records read.
class ReferenceOracle
{
public:
    // The walk is taken once, here. After a change to the tree the snapshot is stale, so check()
    // builds a new oracle in each step.
    explicit ReferenceOracle(OB5_Item root) : m_items(preOrder(root)) {}

    const std::vector<OB5_Item>& items() const { return m_items; }
    // Compares handles without passing them to the engine, so it can be asked about items that are
    // long deleted.
    bool alive(OB5_Item item) const { return std::find(m_items.begin(), m_items.end(), item) != m_items.end(); }

    // The first record child of the owner holding the reference id.
    OB5_Item record(OB5_Item owner, uint16_t rid) const
    {
        // Children are tried by index, so of two records with the same id under one owner the
        // lower index wins.
        for (int32_t i = 0; i < OB5_getItemCount(owner, kTidReference); ++i) {
            OB5_Item r = OB5_getItem(owner, kTidReference, i);
            if (u16Value(r, kVidRid) == rid)
                return r;
        }
        return nullptr;
    }

    OB5_Item resolve(OB5_Item record) const
    {
        const std::optional<uint16_t> tid = u16Value(record, kVidRef);
        if (!tid)
            return nullptr;
        // The key is the first value in list order besides the id and the TID. For a record set in
        // the order id, TID, name it is the name; 0 means none was found.
        uint16_t keyVid = 0;
        for (const uint16_t vid : valueList(record)) {
            if (vid != kVidRid && vid != kVidRef) {
                keyVid = vid;
                break;
            }
        }
        if (keyVid == 0)
            return nullptr;
        const std::string key = comparableKey(record, keyVid);
        // Pre-order decides between equal candidates, so a move can change the answer though no
        // value changed. The handle test passes over items that lack the key value.
        for (OB5_Item item : m_items) {
            if (OB5_getTid(item, nullptr) == *tid && OB5_valueHandle(item, keyVid)
                && comparableKey(item, keyVid) == key)
                return item;
        }
        return nullptr;
    }

    // The target must not be null: resolve() answers null for a record that names nothing, so a
    // null target would collect those records.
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

// The first item strictly below `start` in pre-order with the TID and the decoded name.
inline OB5_Item firstNamedBelow(OB5_Item start, uint16_t tid, const std::string& name)
{
    const std::vector<OB5_Item> items = preOrder(start);
    // Index 0 is the start item itself, which a search below it must not find.
    for (size_t i = 1; i < items.size(); ++i) {
        if (OB5_getTid(items[i], nullptr) == tid && OB5_valueHandle(items[i], kVidName)
            && utf8(items[i], kVidName) == name)
            return items[i];
    }
    return nullptr;
}

// Random changes to one session's tree, each followed by a comparison of references,
// bookmarks, searches and detached handles with a brute-force reading of the tree.
class TreeFuzz
{
public:
    // The draws come from m_rng alone, so the seed that failed is what brings the same run back.
    explicit TreeFuzz(uint32_t seed) : m_rng(seed)
    {
        OB5_Item group = appendNamed(m_foreign.root(), kTidGroup, "T");
        appendNamed(group, kTidScalar, "T");
        OB5_setValue(appendNamed(group, kTidScalar, "x"), kVidName, kDegreesNarrow, 0);
        // Gives group, scalar, group, scalar, all named "T", so equal candidates exist from the
        // first step and order matters at once.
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
    // Draws from 0 to n - 1. With n of 0 the upper bound would wrap round to the largest size_t,
    // so callers make sure there is something to pick.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }

    // Answers a reference into the vector, which must not be empty. From a temporary list the
    // result holds until the end of the full expression, long enough for a call argument.
    template <class T>
    const T& any(const std::vector<T>& v)
    {
        return v[pick(v.size())];
    }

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

    // Four ways to write three names, and one to drop the name. With so few names matches and
    // duplicates are frequent, and the degree sign arrives both as UTF-16 and as narrow bytes.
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

    // Makes one random change. The text it returns labels the step in run()'s message; whether the
    // step passed is decided by check().
    std::string change()
    {
        const uint16_t tids[] = {kTidScalar, kTidGroup, kTidPages};
        const std::vector<OB5_Item> all = items(true, true);
        const std::vector<OB5_Item> plain = items(true, false);
        const std::vector<OB5_Item> nonRoot = items(false, true);
        // Copies can double the tree, so the steps that copy parts of this session do nothing from
        // 90 items on.
        const bool small = all.size() < 90;
        // Remembers the items alive before the change, so that check() can later ask about those
        // this or a later step removes.
        for (OB5_Item item : all)
            m_seen.insert(item);
        // Moves come up often: they reorder candidates without touching any value.
        const size_t op = pick(19);
        // Draws 16 to 18 join 3, so 4 of 19 draws are moves. Draws 14 and 15 have no case of their
        // own and reach the default.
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
            // Deleting takes the whole subtree, so the tree may still shrink to its root. The
            // lists all and plain include the root and are therefore not empty.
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
            const std::vector<OB5_Item> retypable = items(false, false);
            if (!retypable.empty())
                OB5_changeTid(any(retypable), tids[pick(3)]);
            return "change TID";
        }
        case 5:
            // The target may be the copied item itself or lie below it, so copies into the own
            // subtree come up too.
            if (small && nonRoot.size() > 1)
                OB5_copyItem(any(items(false, true)), any(plain));
            return "copy";
        case 6:
            OB5_copyItem(OB5_getItem(m_foreign.root(), kTidGroup, 0), any(plain));
            return "copy from another session";
        case 7: {
            std::vector<OB5_Item> named;
            for (OB5_Item item : plain) {
                if (OB5_valueHandle(item, kVidName))
                    named.push_back(item);
            }
            if (named.empty())
                return "no target";
            // Ids stay within 1 to 3, the range check() asks for.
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
            // Entries stay after their item is deleted, because the number must then answer null.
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
            // Ids repeat and the TID and name are drawn without looking at the tree, so this
            // yields records with a shared id, without a key or without a target.
            OB5_setValue(record, kVidRid, u16(static_cast<uint16_t>(1 + pick(3))).data(), 2);
            OB5_setValue(record, kVidRef, u16(tids[pick(3)]).data(), 2);
            name(record);
            return "hand-made record";
        }
        }
    }

    std::string check()
    {
        const ReferenceOracle oracle(m_store.root());
        std::set<OB5_Item> targets;
        for (OB5_Item owner : oracle.items()) {
            if (OB5_getItemCount(owner, kTidReference) == 0)
                continue;
            for (uint16_t rid = 1; rid <= 3; ++rid) {
                OB5_Item record = oracle.record(owner, rid);
                // A missing record and one that resolves to nothing both expect null.
                OB5_Item want = record ? oracle.resolve(record) : nullptr;
                if (OB5_getReference(owner, rid) != want)
                    return "getReference(" + handleText(owner) + ", " + std::to_string(rid) + ")";
                if (want)
                    targets.insert(want);
            }
        }
        // One random item joins the resolved targets, so an item that no record names gets asked
        // about as well.
        targets.insert(any(oracle.items()));
        for (OB5_Item target : targets) {
            // Vectors are compared, so the engine must list the records in pre-order too.
            if (referencesTo(target) != oracle.referencesTo(target))
                return "findAllReferences(" + handleText(target) + ")";
        }
        for (const auto& [number, item] : m_bookmarks) {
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
        // The expected name is UTF-8 while the search is given UTF-16; groups named through narrow
        // bytes must be found as well.
        if (OB5_findUtf16(start, kTidGroup, kVidName, L"°C") != firstNamedBelow(start, kTidGroup, kDegreesUtf8))
            return "findUtf16 below " + handleText(start);
        return {};
    }

    Store m_store;
    Store m_foreign;
    std::mt19937 m_rng;
    std::vector<std::pair<int32_t, OB5_Item>> m_bookmarks;
    // Grows over the run and is not pruned, so an item deleted early is asked about again after
    // each later step.
    std::set<OB5_Item> m_seen;
};

}
