#pragma once

#include "ob5_itemsbytid.h"
#include "ob5_value.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ob5 {

class Node;
class Session;

// A reference record is a child of this TID holding the reference id, the target's TID
// and a copy of the target's key value, in that order.
inline constexpr std::uint16_t kReferenceTid = 112;
inline constexpr std::uint16_t kRidVid = 1052;
inline constexpr std::uint16_t kRefVid = 1024;

// What a record names: items of `tid` whose `keyVid` value equals the record's.
struct RecordTarget
{
    std::uint16_t tid;
    std::uint16_t keyVid;
};

// The first record child of `owner` (by index) whose 2-byte reference id is `rid`.
Node* findRecord(const Node& owner, std::uint16_t rid, const ValueAccess& access);
// The record's target TID and key VID (its first VID other than the reference id and the
// target TID); none when it lacks either.
std::optional<RecordTarget> recordTarget(const Node& record, const ValueAccess& access);
// An attached item by its handle slot and generation; slot 0 names none. A caller that
// wants the item's handle need not read the item.
struct ItemName
{
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
};

// The item the record resolves to in its session, or none.
ItemName resolveRecord(Session& session, const Node& record);

// Whether `a` comes before `b` in a pre-order walk of the tree holding both. Costs the depth
// of the deeper one; looks at no siblings.
bool precedesInPreOrder(const Node& a, const Node& b) noexcept;

// Whether the keys hold the same bytes; reads nothing outside either. Keys are short and
// a hash match nearly always means equal keys: compared by loads of a word or less that
// may overlap.
inline bool sameKey(std::string_view a, std::string_view b) noexcept
{
    const std::size_t size = a.size();
    if (size != b.size())
        return false;
    const auto load = [](const char* at, auto word) {
        std::memcpy(&word, at, sizeof word);
        return word;
    };
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            if (load(a.data() + at, std::uint64_t{}) != load(b.data() + at, std::uint64_t{}))
                return false;
        }
        return load(a.data() + size - 8, std::uint64_t{}) == load(b.data() + size - 8, std::uint64_t{});
    }
    if (size >= 4) {
        return load(a.data(), std::uint32_t{}) == load(b.data(), std::uint32_t{}) &&
               load(a.data() + size - 4, std::uint32_t{}) == load(b.data() + size - 4, std::uint32_t{});
    }
    for (std::size_t at = 0; at < size; ++at) {
        if (a[at] != b[at])
            return false;
    }
    return true;
}

// Items filed under a key, each under at most one. An item is found again without its key,
// so it can leave after its value has changed. The index keeps its own copy of every key,
// all in one string, so that filing thousands of items allocates nothing per item.
class KeyedItems
{
public:
    struct Bucket
    {
        // The first of the bucket's items in pre-order while `firstEpoch` is the owner's
        // order epoch.
        Node* first = nullptr;
        std::uint32_t firstEpoch = 0;
        // Most keys name one item: it is held here, and a list is made only for a second.
        std::uint32_t list = kNoList;
        Node* only = nullptr;
        // The key: `keySize` bytes at `keyAt` in the key string, and its hash.
        std::uint32_t keyAt = 0;
        std::uint32_t keySize = 0;
        std::uint32_t hash = 0;
    };
    static constexpr std::uint32_t kNoList = 0xFFFFFFFFu;

    // `item` must not be held yet. On failure the caller drops the whole structure. The
    // bucket stays where it is until the next insert.
    Bucket& insert(std::string_view key, Node& item);
    // Whether the item was held.
    bool erase(const Node& item) noexcept;
    // Valid until the next insert.
    Bucket* find(std::string_view key) noexcept;
    // Room for `count` items of distinct keys, so that filing them rehashes nothing.
    void reserve(std::size_t count);
    std::span<Node* const> items(const Bucket& bucket) const noexcept
    {
        if (bucket.list == kNoList)
            return {&bucket.only, 1};
        return m_lists[bucket.list];
    }
    bool empty() const noexcept { return m_bucketCount == 0; }
    // Every remembered first item becomes unknown.
    void forgetFirsts() noexcept;
    void clear() noexcept;

private:
    struct Place
    {
        std::uint32_t bucket;
        std::uint32_t at;
    };
    // Where each held item is: open addressing in one array, so that filing thousands of
    // items allocates nothing per item and dropping the index frees one block.
    class PlaceTable
    {
    public:
        // Null when the item is not held.
        Place* find(const Node& item) noexcept;
        // The item must not be held. Throws when the table cannot grow.
        void insert(const Node& item, Place place);
        // The item's place, which it leaves; null when it was not held.
        std::optional<Place> erase(const Node& item) noexcept;
        void reserve(std::size_t count);
        void clear() noexcept;
        bool empty() const noexcept { return m_size == 0; }

    private:
        struct Slot
        {
            // Null for a slot never used, kGone for one whose item left.
            const Node* item = nullptr;
            Place place{};
        };
        static const Node* const kGone;

        std::size_t home(const Node& item) const noexcept;
        Slot* slotOf(const Node& item) noexcept;
        // Holds `count` items without growing; the room is at most three quarters used.
        void rehash(std::size_t count);

        std::vector<Slot> m_slots;
        std::size_t m_size = 0;
        // Items and gone slots: a lookup stops only at a slot never used.
        std::size_t m_used = 0;
    };

    // Notes where every held item is, for removals; until then inserts note nothing, as an
    // index built whole mostly never loses an item.
    void placeAll();
    // Takes the item at `place` out of its bucket.
    void eraseAt(Place place, const Node& item) noexcept;

    static std::uint32_t hashOf(std::string_view key) noexcept;
    std::string_view keyOf(const Bucket& bucket) const noexcept { return {m_keys.data() + bucket.keyAt, bucket.keySize}; }
    // The table entry of a bucket: its number + 1; 0 never used, kGoneBucket left.
    static constexpr std::uint32_t kGoneBucket = 0xFFFFFFFFu;
    // Holds `count` buckets without growing; the room is at most three quarters used.
    void rehashBuckets(std::size_t count);
    void removeBucket(std::uint32_t number) noexcept;
    // Keys of removed buckets are dropped once they make up most of the key string.
    void compactKeys();

    // Buckets by number; removed ones wait, chained from m_freeBucket, for new keys.
    std::vector<Bucket> m_buckets;
    std::uint32_t m_freeBucket = kNoList;
    // Bucket numbers by key hash, open addressing.
    std::vector<std::uint32_t> m_table;
    std::size_t m_bucketCount = 0;
    std::size_t m_tableUsed = 0;
    std::string m_keys;
    std::size_t m_keysLeft = 0;
    PlaceTable m_places;
    // Whether m_places holds every item.
    bool m_placed = false;
    // The items of each bucket, apart so that a bucket stays small; emptied lists are reused.
    std::vector<std::vector<Node*>> m_lists;
    std::vector<std::uint32_t> m_freeLists;
};

// A lock for sections that are short and nearly always free: taking and leaving it is one
// atomic operation each, where a mutex costs a call each way. A thread that finds it held
// sleeps on its word until it is left (never spins), so a long section, such as building
// the index, keeps no waiter busy.
class ShortLock
{
public:
    void lock() noexcept
    {
        int expected = kFree;
        if (!m_state.compare_exchange_strong(expected, kHeld, std::memory_order_acquire)) [[unlikely]]
            lockWhenHeld();
    }
    void unlock() noexcept
    {
        if (m_state.exchange(kFree, std::memory_order_release) == kWaitedFor) [[unlikely]]
            m_state.notify_one();
    }

private:
    static constexpr int kFree = 0;
    static constexpr int kHeld = 1;
    // Held, and a thread may be waiting for it.
    static constexpr int kWaitedFor = 2;

    void lockWhenHeld() noexcept;

    std::atomic<int> m_state{kFree};
};

// Answers "which item does this key name" and "which records name this item" without
// walking the session. For each (TID, key VID) pair asked for, the items of that TID filed
// by their key; for records, once asked for, the records filed by what they name. Both are
// built by one walk on first use and then follow every change in place: the session tells
// the index after each change, and only the items it touched are refiled. Positions are
// not stored: the first item in pre-order is found by comparing positions, and remembered
// per key until an item of that key comes or goes or a move reorders the tree.
// Lookups may come from concurrent readers and are serialised here.
class ReferenceIndex
{
public:
    Node* resolve(Node& root, const ValueAccess& access, std::uint16_t tid, std::uint16_t keyVid,
                  std::string_view key);
    // What the record resolves to. The answer is remembered for the record until an item
    // is filed, unfiled or reordered, or the record itself changes: the same records are
    // resolved again and again between changes.
    ItemName resolveRecord(Node& root, const ValueAccess& access, const Node& record);
    // The records of the tree that resolve to `target`, in pre-order.
    std::vector<Node*> recordsNaming(Node& root, const ValueAccess& access, const Node& target);

    // Told after the tree changed. They cannot fail: a part of the index that cannot follow
    // a change is dropped and rebuilt by the next lookup that needs it.
    void valueChanged(Node& item, std::uint16_t vid, const ValueAccess& access) noexcept
    {
        // The common case, a store whose references were never looked up, costs no lock;
        // nor, in one whose were, a write of a value no map files, of an item that is no
        // record, while no answer table waits to be freed. The filter and the list change
        // only in lookups, which never run during a change.
        if (m_tracking.load(std::memory_order_acquire)
            && (item.tid() == kReferenceTid || mayBeKeyed(pairCode(item.tid(), vid)) || !m_retiredAnswers.empty()))
            refileChanged(item, vid, access);
    }
    // The item's values were replaced; `former` holds those it held before.
    void valuesReplaced(Node& item, const ValueTable& former, const ValueAccess& access) noexcept;
    void subtreeAdded(Node& subtree, const ValueAccess& access) noexcept;
    // The subtree left the tree; its nodes must still exist.
    void subtreeRemoved(Node& subtree) noexcept;
    void tidChanged(Node& item, std::uint16_t formerTid, const ValueAccess& access) noexcept;
    // Items moved among their siblings: which item comes first may differ, nothing else.
    void orderChanged() noexcept;
    // Items were added that hold nothing the index files (new empty items).
    void itemsAppended() noexcept;
    void clear() noexcept;

    // The tree's items by TID in pre-order, as the open that made the tree gathered them, so
    // that the first lookup and searches of the whole tree need no walk of their own. Kept
    // while the tree keeps its shape (values may change): any item added, removed, retyped
    // or moved drops them. Read without the lock, like the tree: it does not change while
    // anyone reads.
    void adoptItemsByTid(std::shared_ptr<const ItemsByTid> items) noexcept { m_itemsByTid = std::move(items); }
    // Null once the tree's shape changed.
    const std::shared_ptr<const ItemsByTid>& itemsByTid() const noexcept { return m_itemsByTid; }

private:
    struct KeyMap
    {
        bool valid = false;
        KeyedItems byKey;
    };

    static std::uint32_t pairCode(std::uint16_t tid, std::uint16_t vid) noexcept
    {
        return (std::uint32_t{tid} << 16) | vid;
    }
    // A pair's bit among 256, set in m_keyedPairs while its map may be valid.
    static std::uint32_t pairBit(std::uint32_t pair) noexcept { return (pair * 0x9E3779B1u) >> 24; }
    bool mayBeKeyed(std::uint32_t pair) const noexcept
    {
        const std::uint32_t bit = pairBit(pair);
        return (m_keyedPairs[bit >> 6] >> (bit & 63)) & 1;
    }
    bool tracking() const noexcept { return m_trackedPairs > 0 || m_recordsValid; }
    // Publishes tracking() for changes, which read it without the lock: they never run
    // while a lookup may build the index.
    void noteTracking() noexcept { m_tracking.store(tracking(), std::memory_order_release); }

    Node* resolveLocked(Node& root, const ValueAccess& access, std::uint32_t pair, std::string_view key);
    // Builds the asked pair's map and those of every other pair a record of the tree names.
    void build(Node& root, const ValueAccess& access, std::uint32_t asked);
    void buildRecords(Node& root, const ValueAccess& access);
    // The first in pre-order of the items filed under the key, or null.
    Node* firstNamed(KeyMap& map, std::string_view key) noexcept;
    // Notes what each of the records, none of them changed since the maps were built,
    // resolves to.
    template <class Records>
    void noteAnswers(const Records& records, const ValueAccess& access) noexcept;
    void file(KeyMap& map, Node& item, std::string_view key, bool inPreOrder);
    void fileRecord(Node& record, const ValueAccess& access);

    void refileChanged(Node& item, std::uint16_t vid, const ValueAccess& access) noexcept;
    void refileKey(Node& item, std::uint16_t tid, std::uint16_t vid, const ValueAccess& access) noexcept;
    void unfileKey(const Node& item, std::uint16_t tid, std::uint16_t vid) noexcept;
    void refileRecord(Node& item, const ValueAccess& access) noexcept;
    void unfileRecord(const Node& item) noexcept;
    void drop(KeyMap& map) noexcept;
    void nextOrderEpoch() noexcept;
    void dropRecords() noexcept;
    // What a key names may have changed: every remembered record answer goes.
    void keysChanged() noexcept;
    void forgetResolved(const Node& record) noexcept;
    // Room for the answers of the slots from `low` to `high`; false when there is none.
    bool makeResolvedRoom(std::uint32_t low, std::uint32_t high) noexcept;
    // Notes the record's answer where there is room.
    void noteResolved(ItemName record, ItemName target) noexcept;
    // Frees the answer tables readers may still have been reading; only while the tree
    // changes, when nobody reads.
    void dropRetiredAnswers() noexcept { m_retiredAnswers.clear(); }

    ShortLock m_lock;
    std::shared_ptr<const ItemsByTid> m_itemsByTid;
    std::unordered_map<std::uint32_t, KeyMap> m_keys;
    std::size_t m_trackedPairs = 0;
    // Every value write asks whether its pair is keyed, and most are not: this filter answers
    // most of them without the map. A bit stays set after its map is dropped.
    std::uint64_t m_keyedPairs[4] = {};
    // Records by the pair they name, then by key; and the pair each filed record is under.
    std::unordered_map<std::uint32_t, KeyedItems> m_records;
    std::unordered_map<const Node*, std::uint32_t> m_recordPairs;
    bool m_recordsValid = false;
    std::atomic<bool> m_tracking{false};
    // Steps with every reordering; a remembered first item is trusted only for its epoch.
    // 0 marks a first item as unknown.
    std::uint32_t m_orderEpoch = 1;

    // Record answers by the record's handle slot, each trusted while its stamp holds the
    // slot's generation (the record's) and the current epoch (never 0). A slot and
    // generation name one attached item: the slot's next occupant has another generation.
    // An answer is small, and only the span of the records' slots is kept, so that answers
    // asked one after another mostly lie in memory already read.
    //
    // Asked answers are read without the lock: the tree does not change while anyone reads,
    // so every answer written meanwhile for a record is the same one, and a stamp read
    // through an acquire load vouches for the target written before it. A table that grows
    // is replaced, not moved: readers may still read the former one, which is kept until
    // the tree next changes.
    struct Resolved
    {
        std::atomic<std::uint64_t> stamp{0};
        // The target's ItemName, slot in the low half.
        std::atomic<std::uint64_t> target{0};
    };
    struct ResolvedTable
    {
        std::uint32_t base = 0;
        std::uint32_t size = 0;
        std::unique_ptr<Resolved[]> entries;
        Resolved* find(std::uint32_t slot) const noexcept
        {
            const std::uint32_t at = slot - base;
            return at < size ? &entries[at] : nullptr;
        }
    };
    static std::uint64_t stampOf(std::uint32_t generation, std::uint32_t epoch) noexcept
    {
        return std::uint64_t{generation} << 32 | epoch;
    }
    Resolved* resolvedOf(std::uint32_t slot) const noexcept
    {
        return m_answers ? m_answers->find(slot) : nullptr;
    }
    std::unique_ptr<ResolvedTable> m_answers;
    std::vector<std::unique_ptr<ResolvedTable>> m_retiredAnswers;
    // What readers read without the lock: m_answers and the epoch.
    std::atomic<const ResolvedTable*> m_publishedAnswers{nullptr};
    std::atomic<std::uint32_t> m_resolvedEpoch{1};
};

}
