#include "ob5_references.h"

#include "ob5_compare.h"
#include "ob5_node.h"
#include "ob5_session.h"
#include "ob5_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

namespace ob5 {

namespace {

// A 2-byte little-endian value, or none when absent or of another size.
std::optional<std::uint16_t> readU16(const Node& item, std::uint16_t vid, const ValueAccess& access)
{
    const auto value = item.values.find(vid);
    if (!value || value->size() != 2)
        return std::nullopt;
    std::uint8_t bytes[2];
    access.read(*value, 0, bytes, 2);
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The key of a value whose bytes are in memory, when they are that key as they stand: a
// value of a VID that is not text, and text that is ASCII up to its first NUL, which is
// valid UTF-8 and so its own key. Else none, and comparableKeyView reads it.
std::optional<std::string_view> plainKey(bool text, const std::uint8_t* memory, std::uint32_t size) noexcept
{
    if (!memory)
        return std::nullopt;
    const std::string_view bytes(reinterpret_cast<const char*>(memory), size);
    if (!text)
        return bytes;
    return text::asciiFromStored(bytes);
}

// A value's key, viewed in place where its bytes are the key already.
class KeyOf
{
public:
    KeyOf(std::uint16_t vid, const Value& value, const ValueAccess& access)
        : m_bytes(access.bytes(value)), m_key(comparableKeyView(vid, m_bytes.view(), m_scratch))
    {
    }
    KeyOf(const KeyOf&) = delete;
    KeyOf& operator=(const KeyOf&) = delete;
    std::string_view view() const noexcept { return m_key; }

private:
    ValueBytes m_bytes;
    std::string m_scratch;
    std::string_view m_key;
};

std::size_t depthOf(const Node& node) noexcept
{
    std::size_t depth = 0;
    for (const Node* n = node.parent(); n; n = n->parent())
        ++depth;
    return depth;
}

std::size_t groupPosition(const Node& parent, std::uint16_t tid) noexcept
{
    const std::ptrdiff_t group = parent.groupPosition(tid);
    return group < 0 ? parent.groupCount() : static_cast<std::size_t>(group);
}

Node* earliest(std::span<Node* const> items) noexcept
{
    Node* first = items.front();
    for (Node* item : items.subspan(1)) {
        if (precedesInPreOrder(*item, *first))
            first = item;
    }
    return first;
}

}

Node* findRecord(const Node& owner, std::uint16_t rid, const ValueAccess& access)
{
    for (const auto& record : owner.children(kReferenceTid)) {
        if (readU16(*record, kRidVid, access) == rid)
            return record.get();
    }
    return nullptr;
}

namespace {

// recordTarget, which also tells `onKey` the key's value.
template <class OnKey>
std::optional<RecordTarget> readRecordTarget(const Node& record, const ValueAccess& access, OnKey&& onKey)
{
    // One pass: the target TID may come before or after the key.
    bool refSeen = false;
    std::optional<std::uint16_t> tid;
    std::optional<std::uint16_t> keyVid;
    record.values.forEach([&](std::uint16_t vid, const Value& value) {
        if (vid == kRefVid) {
            refSeen = true;
            std::uint8_t bytes[2];
            if (value.size() == 2 && access.read(value, 0, bytes, 2) == 2)
                tid = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
        } else if (vid != kRidVid && !keyVid) {
            keyVid = vid;
            onKey(value);
        }
        return !(refSeen && keyVid);
    });
    if (!tid || !keyVid)
        return std::nullopt;
    return RecordTarget{*tid, *keyVid};
}

}

std::optional<RecordTarget> recordTarget(const Node& record, const ValueAccess& access)
{
    return readRecordTarget(record, access, [](const Value&) {});
}

ItemName resolveRecord(Session& session, const Node& record)
{
    return session.references().resolveRecord(session.root(), session.access(), record);
}

bool precedesInPreOrder(const Node& a, const Node& b) noexcept
{
    if (&a == &b)
        return false;
    const Node* x = &a;
    const Node* y = &b;
    std::size_t depthX = depthOf(a);
    std::size_t depthY = depthOf(b);
    for (; depthX > depthY; --depthX)
        x = x->parent();
    for (; depthY > depthX; --depthY)
        y = y->parent();
    // One holds the other: the holder comes first.
    if (x == y)
        return x == &a;
    while (x->parent() != y->parent()) {
        x = x->parent();
        y = y->parent();
    }
    const Node* parent = x->parent();
    if (!parent)
        return false;
    if (x->tid() != y->tid())
        return groupPosition(*parent, x->tid()) < groupPosition(*parent, y->tid());
    return x->index() < y->index();
}

void ShortLock::lockWhenHeld() noexcept
{
    // Whoever leaves it after this sees that it may be waited for and wakes one waiter;
    // a thread that takes it here marks it the same way, as others may still wait.
    while (m_state.exchange(kWaitedFor, std::memory_order_acquire) != kFree)
        m_state.wait(kWaitedFor, std::memory_order_relaxed);
}

// ---- KeyedItems ----

// Never a node's address: nodes are aligned.
const Node* const KeyedItems::PlaceTable::kGone = reinterpret_cast<const Node*>(std::uintptr_t{1});

std::size_t KeyedItems::PlaceTable::home(const Node& item) const noexcept
{
    // Addresses differ in their middle bits; a multiply spreads them over the top ones.
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&item));
    return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15u) >> 32) & (m_slots.size() - 1);
}

KeyedItems::PlaceTable::Slot* KeyedItems::PlaceTable::slotOf(const Node& item) noexcept
{
    if (m_slots.empty())
        return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = home(item);; at = (at + 1) & mask) {
        Slot& slot = m_slots[at];
        if (slot.item == &item)
            return &slot;
        if (!slot.item)
            return nullptr;
    }
}

KeyedItems::Place* KeyedItems::PlaceTable::find(const Node& item) noexcept
{
    Slot* slot = slotOf(item);
    return slot ? &slot->place : nullptr;
}

void KeyedItems::PlaceTable::insert(const Node& item, Place place)
{
    if ((m_used + 1) * 4 > m_slots.size() * 3)
        rehash(m_size + 1);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = home(item);
    while (m_slots[at].item && m_slots[at].item != kGone)
        at = (at + 1) & mask;
    if (!m_slots[at].item)
        ++m_used;
    m_slots[at] = {&item, place};
    ++m_size;
}

std::optional<KeyedItems::Place> KeyedItems::PlaceTable::erase(const Node& item) noexcept
{
    Slot* slot = slotOf(item);
    if (!slot)
        return std::nullopt;
    slot->item = kGone;
    --m_size;
    return slot->place;
}

void KeyedItems::PlaceTable::reserve(std::size_t count)
{
    if ((m_used + count) * 4 > m_slots.size() * 3)
        rehash(m_size + count);
}

void KeyedItems::PlaceTable::rehash(std::size_t count)
{
    std::size_t capacity = 16;
    while (capacity / 4 * 3 < count)
        capacity *= 2;
    std::vector<Slot> former(capacity);
    former.swap(m_slots);
    m_used = m_size;
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : former) {
        if (!slot.item || slot.item == kGone)
            continue;
        std::size_t at = home(*slot.item);
        while (m_slots[at].item)
            at = (at + 1) & mask;
        m_slots[at] = slot;
    }
}

void KeyedItems::PlaceTable::clear() noexcept
{
    m_slots.clear();
    m_size = 0;
    m_used = 0;
}

// Inline: every insert and find of a build that files thousands of keys hashes one.
inline std::uint32_t KeyedItems::hashOf(std::string_view key) noexcept
{
    // Keys are short: eight bytes a step, then a finish that spreads every bit over the
    // low ones the table uses.
    std::uint64_t h = 0x9E3779B97F4A7C15u ^ key.size();
    const char* at = key.data();
    std::size_t left = key.size();
    const auto mix = [&h](std::uint64_t word) {
        h = (h ^ word) * 0xBF58476D1CE4E5B9u;
        h ^= h >> 31;
    };
    for (; left >= 8; left -= 8, at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        mix(word);
    }
    if (left >= 4) {
        // Two loads that may overlap cover 4 to 7 bytes.
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, at, 4);
        std::memcpy(&high, at + left - 4, 4);
        mix(std::uint64_t{high} << 32 | low);
    } else if (left > 0) {
        const auto byte = [at](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(at[i])}; };
        mix(byte(0) | byte(left / 2) << 8 | byte(left - 1) << 16);
    }
    h ^= h >> 29;
    h *= 0x94D049BB133111EBu;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

void KeyedItems::rehashBuckets(std::size_t count)
{
    std::size_t capacity = 16;
    while (capacity / 4 * 3 < count)
        capacity *= 2;
    std::vector<std::uint32_t> former(capacity);
    former.swap(m_table);
    m_tableUsed = m_bucketCount;
    const std::size_t mask = m_table.size() - 1;
    for (const std::uint32_t entry : former) {
        if (entry == 0 || entry == kGoneBucket)
            continue;
        std::size_t at = m_buckets[entry - 1].hash & mask;
        while (m_table[at] != 0)
            at = (at + 1) & mask;
        m_table[at] = entry;
    }
}

void KeyedItems::compactKeys()
{
    std::string kept;
    kept.reserve(m_keys.size() - m_keysLeft);
    for (const std::uint32_t entry : m_table) {
        if (entry == 0 || entry == kGoneBucket)
            continue;
        Bucket& bucket = m_buckets[entry - 1];
        const auto at = static_cast<std::uint32_t>(kept.size());
        kept.append(keyOf(bucket));
        bucket.keyAt = at;
    }
    m_keys.swap(kept);
    m_keysLeft = 0;
}

void KeyedItems::removeBucket(std::uint32_t number) noexcept
{
    Bucket& bucket = m_buckets[number];
    const std::size_t mask = m_table.size() - 1;
    std::size_t at = bucket.hash & mask;
    while (m_table[at] != number + 1)
        at = (at + 1) & mask;
    m_table[at] = kGoneBucket;
    m_keysLeft += bucket.keySize;
    --m_bucketCount;
    bucket = Bucket{};
    // A removed bucket waits for the next key, chained through its list field.
    bucket.list = m_freeBucket;
    m_freeBucket = number;
}

KeyedItems::Bucket* KeyedItems::find(std::string_view key) noexcept
{
    if (m_bucketCount == 0)
        return nullptr;
    const std::uint32_t hash = hashOf(key);
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint32_t entry = m_table[at];
        if (entry == 0)
            return nullptr;
        if (entry == kGoneBucket)
            continue;
        Bucket& bucket = m_buckets[entry - 1];
        if (bucket.hash == hash && sameKey(keyOf(bucket), key))
            return &bucket;
    }
}

KeyedItems::Bucket& KeyedItems::insert(std::string_view key, Node& item)
{
    if ((m_tableUsed + 1) * 4 > m_table.size() * 3)
        rehashBuckets(m_bucketCount + 1);
    const std::uint32_t hash = hashOf(key);
    const std::size_t mask = m_table.size() - 1;
    std::size_t at = hash & mask;
    std::size_t freeAt = SIZE_MAX;
    Bucket* found = nullptr;
    for (;; at = (at + 1) & mask) {
        const std::uint32_t entry = m_table[at];
        if (entry == 0)
            break;
        if (entry == kGoneBucket) {
            if (freeAt == SIZE_MAX)
                freeAt = at;
            continue;
        }
        Bucket& bucket = m_buckets[entry - 1];
        if (bucket.hash == hash && sameKey(keyOf(bucket), key)) {
            found = &bucket;
            break;
        }
    }
    if (!found) {
        if (key.size() > std::numeric_limits<std::uint32_t>::max() - m_keys.size())
            throw std::length_error("keys too long to index");
        if (m_keysLeft > 4096 && m_keysLeft * 2 > m_keys.size())
            compactKeys();
        const bool reused = m_freeBucket != kNoList;
        std::uint32_t number = m_freeBucket;
        if (!reused) {
            m_buckets.emplace_back();
            number = static_cast<std::uint32_t>(m_buckets.size() - 1);
        }
        const auto keyAt = static_cast<std::uint32_t>(m_keys.size());
        m_keys.append(key);
        if (m_placed)
            m_places.insert(item, Place{number, 0});
        if (reused)
            m_freeBucket = m_buckets[number].list;
        Bucket& bucket = m_buckets[number];
        bucket = Bucket{};
        bucket.only = &item;
        bucket.keyAt = keyAt;
        bucket.keySize = static_cast<std::uint32_t>(key.size());
        bucket.hash = hash;
        if (freeAt == SIZE_MAX) {
            freeAt = at;
            ++m_tableUsed;
        }
        m_table[freeAt] = number + 1;
        ++m_bucketCount;
        return bucket;
    }
    Bucket& bucket = *found;
    const auto number = static_cast<std::uint32_t>(found - m_buckets.data());
    if (bucket.list == kNoList) {
        std::uint32_t list;
        if (m_freeLists.empty()) {
            if (m_freeLists.capacity() <= m_lists.size())
                m_freeLists.reserve(std::max<std::size_t>(16, m_lists.size() * 2));
            m_lists.emplace_back();
            list = static_cast<std::uint32_t>(m_lists.size() - 1);
        } else {
            list = m_freeLists.back();
            m_freeLists.pop_back();
        }
        try {
            m_lists[list].push_back(bucket.only);
        } catch (...) {
            m_freeLists.push_back(list);
            throw;
        }
        // The single item keeps its place: it is the list's first.
        bucket.list = list;
        bucket.only = nullptr;
    }
    std::vector<Node*>& list = m_lists[bucket.list];
    list.push_back(&item);
    if (m_placed)
        m_places.insert(item, Place{number, static_cast<std::uint32_t>(list.size() - 1)});
    return bucket;
}

void KeyedItems::placeAll()
{
    try {
        m_places.reserve(m_bucketCount);
        for (const std::uint32_t entry : m_table) {
            if (entry == 0 || entry == kGoneBucket)
                continue;
            const std::span<Node* const> held = items(m_buckets[entry - 1]);
            for (std::size_t at = 0; at < held.size(); ++at)
                m_places.insert(*held[at], Place{entry - 1, static_cast<std::uint32_t>(at)});
        }
    } catch (...) {
        m_places.clear();
        throw;
    }
    m_placed = true;
}

bool KeyedItems::erase(const Node& item) noexcept
{
    if (!m_placed) {
        try {
            placeAll();
        } catch (...) {
            // No room to note the places: the item is looked for bucket by bucket.
            for (const std::uint32_t entry : m_table) {
                if (entry == 0 || entry == kGoneBucket)
                    continue;
                const std::span<Node* const> held = items(m_buckets[entry - 1]);
                const auto found = std::find(held.begin(), held.end(), &item);
                if (found != held.end()) {
                    eraseAt(Place{entry - 1, static_cast<std::uint32_t>(found - held.begin())}, item);
                    return true;
                }
            }
            return false;
        }
    }
    const std::optional<Place> left = m_places.erase(item);
    if (!left)
        return false;
    eraseAt(*left, item);
    return true;
}

void KeyedItems::eraseAt(Place place, const Node& item) noexcept
{
    Bucket& bucket = m_buckets[place.bucket];
    if (bucket.first == &item)
        bucket.firstEpoch = 0;
    if (bucket.list == kNoList) {
        removeBucket(place.bucket);
        return;
    }
    std::vector<Node*>& list = m_lists[bucket.list];
    if (place.at + 1 != list.size()) {
        Node* moved = list.back();
        list[place.at] = moved;
        if (m_placed)
            m_places.find(*moved)->at = place.at;
    }
    list.pop_back();
    if (!list.empty())
        return;
    // Room for the free list was made when the list was created, so this cannot fail.
    m_freeLists.push_back(bucket.list);
    removeBucket(place.bucket);
}

void KeyedItems::forgetFirsts() noexcept
{
    for (Bucket& bucket : m_buckets)
        bucket.firstEpoch = 0;
}

void KeyedItems::reserve(std::size_t count)
{
    if ((m_tableUsed + count) * 4 > m_table.size() * 3)
        rehashBuckets(m_bucketCount + count);
    m_buckets.reserve(m_bucketCount + count);
    // Keys are mostly names: room for 16 bytes each spares most regrowths of the key string,
    // each of which copies every key so far.
    m_keys.reserve(m_keys.size() + count * 16);
    if (m_placed)
        m_places.reserve(count);
}

void KeyedItems::clear() noexcept
{
    m_buckets.clear();
    m_freeBucket = kNoList;
    m_table.clear();
    m_bucketCount = 0;
    m_tableUsed = 0;
    m_keys.clear();
    m_keysLeft = 0;
    m_places.clear();
    m_placed = false;
    m_lists.clear();
    m_freeLists.clear();
}

// ---- lookups ----

Node* ReferenceIndex::resolve(Node& root, const ValueAccess& access, std::uint16_t tid, std::uint16_t keyVid,
                              std::string_view key)
{
    const std::lock_guard lock(m_lock);
    return resolveLocked(root, access, pairCode(tid, keyVid), key);
}

Node* ReferenceIndex::resolveLocked(Node& root, const ValueAccess& access, std::uint32_t pair, std::string_view key)
{
    KeyMap& map = m_keys[pair];
    if (!map.valid)
        build(root, access, pair);
    return firstNamed(map, key);
}

Node* ReferenceIndex::firstNamed(KeyMap& map, std::string_view key) noexcept
{
    KeyedItems::Bucket* bucket = map.byKey.find(key);
    if (!bucket)
        return nullptr;
    if (bucket->firstEpoch != m_orderEpoch) {
        bucket->first = earliest(map.byKey.items(*bucket));
        bucket->firstEpoch = m_orderEpoch;
    }
    return bucket->first;
}

namespace {

ItemName nameOf(const Node* item) noexcept
{
    return item ? ItemName{item->slot(), item->generation()} : ItemName{};
}

}

ItemName ReferenceIndex::resolveRecord(Node& root, const ValueAccess& access, const Node& record)
{
    const std::uint32_t slot = record.slot();
    const std::uint32_t generation = record.generation();
    // Slot 0 is no handle's: an item outside a session is never noted.
    if (slot != 0) {
        const std::uint64_t stamp = stampOf(generation, m_resolvedEpoch.load(std::memory_order_acquire));
        const ResolvedTable* table = m_publishedAnswers.load(std::memory_order_acquire);
        if (const Resolved* known = table ? table->find(slot) : nullptr;
            known && known->stamp.load(std::memory_order_acquire) == stamp) {
            const std::uint64_t target = known->target.load(std::memory_order_relaxed);
            return {static_cast<std::uint32_t>(target), static_cast<std::uint32_t>(target >> 32)};
        }
    }
    const std::lock_guard lock(m_lock);
    const std::optional<RecordTarget> target = recordTarget(record, access);
    if (!target)
        return {};
    const ValueBytes bytes = access.bytes(*record.values.find(target->keyVid));
    std::string scratch;
    const std::string_view key = comparableKeyView(target->keyVid, bytes.view(), scratch);
    const ItemName found = nameOf(resolveLocked(root, access, pairCode(target->tid, target->keyVid), key));
    // Noted after the lookup: a lookup that builds the index starts a new epoch.
    if (slot != 0 && makeResolvedRoom(slot, slot))
        noteResolved({slot, generation}, found);
    return found;
}

void ReferenceIndex::noteResolved(ItemName record, ItemName target) noexcept
{
    Resolved* const known = resolvedOf(record.slot);
    if (!known)
        return;
    known->target.store(std::uint64_t{target.generation} << 32 | target.slot, std::memory_order_relaxed);
    known->stamp.store(stampOf(record.generation, m_resolvedEpoch.load(std::memory_order_relaxed)),
                       std::memory_order_release);
}

bool ReferenceIndex::makeResolvedRoom(std::uint32_t low, std::uint32_t high) noexcept
{
    // [begin, end) in slots; 64 bits, as a table may end past the last slot.
    const std::uint64_t begin = m_answers ? m_answers->base : 0;
    const std::uint64_t end = m_answers ? begin + m_answers->size : 0;
    if (m_answers && low >= begin && high < end)
        return true;
    std::uint64_t newBegin = low;
    std::uint64_t newEnd = std::uint64_t{high} + 1;
    if (m_answers) {
        // Grown by half again on the side it grows, so that answers noted slot by slot do
        // not copy the whole table each.
        const std::uint64_t more = m_answers->size / 2;
        newBegin = low < begin ? (low > more ? low - more : 0) : begin;
        newEnd = high >= end ? std::uint64_t{high} + 1 + more : end;
    }
    newEnd = std::min<std::uint64_t>(newEnd, std::uint64_t{1} << 32);
    try {
        m_retiredAnswers.reserve(m_retiredAnswers.size() + 1);
        auto grown = std::make_unique<ResolvedTable>();
        grown->base = static_cast<std::uint32_t>(newBegin);
        grown->size = static_cast<std::uint32_t>(newEnd - newBegin);
        grown->entries = std::make_unique<Resolved[]>(grown->size);
        if (m_answers) {
            for (std::uint32_t at = 0; at < m_answers->size; ++at) {
                const Resolved& from = m_answers->entries[at];
                Resolved& to = grown->entries[begin - newBegin + at];
                to.stamp.store(from.stamp.load(std::memory_order_relaxed), std::memory_order_relaxed);
                to.target.store(from.target.load(std::memory_order_relaxed), std::memory_order_relaxed);
            }
            m_retiredAnswers.push_back(std::move(m_answers));
        }
        m_answers = std::move(grown);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_publishedAnswers.store(m_answers.get(), std::memory_order_release);
    return true;
}

std::vector<Node*> ReferenceIndex::recordsNaming(Node& root, const ValueAccess& access, const Node& target)
{
    const std::lock_guard lock(m_lock);
    if (!m_recordsValid)
        buildRecords(root, access);
    std::vector<Node*> found;
    target.values.forEach([&](std::uint16_t vid, const Value& value) {
        const std::uint32_t pair = pairCode(target.tid(), vid);
        const auto records = m_records.find(pair);
        if (records == m_records.end())
            return true;
        const KeyOf keyOf(vid, value, access);
        const std::string_view key = keyOf.view();
        const KeyedItems::Bucket* bucket = records->second.find(key);
        // Records of one bucket name the same thing, so they resolve alike.
        if (bucket && resolveLocked(root, access, pair, key) == &target) {
            const std::span<Node* const> named = records->second.items(*bucket);
            found.insert(found.end(), named.begin(), named.end());
        }
        return true;
    });
    std::sort(found.begin(), found.end(),
              [](const Node* a, const Node* b) { return precedesInPreOrder(*a, *b); });
    return found;
}

void ReferenceIndex::build(Node& root, const ValueAccess& access, std::uint32_t asked)
{
    // The pairs to build: the asked one and those the records name. Opening a store resolves
    // its references one after another, so one walk for every kind of target they name
    // costs far less than a walk per pair; and once the maps stand, every record's answer
    // is noted in the same pass, as those lookups follow.
    std::vector<std::uint32_t> pairs{asked};
    struct NamingRecord
    {
        Node* record;
        // The key's bytes, which stay where they are while the tree is unchanged; null
        // when they are not in memory.
        const std::uint8_t* key;
        RecordTarget target;
        std::uint32_t keySize;
        // The record's, read while the walk is at it.
        ItemName name;
    };
    // The tree in pre-order: as the open gathered it, else walked once.
    ItemsByTid walked;
    const ItemsByTid* gathered = m_itemsByTid.get();
    Collected<NamingRecord> records;
    // Records in a row mostly name one of two pairs (a channel's records name its sensor
    // and its units, say): the last two pairs met are looked for once.
    std::uint32_t recentPairs[2] = {pairs.front(), pairs.front()};
    const auto noteRecord = [&](Node& item) {
        const std::uint8_t* key = nullptr;
        std::uint32_t keySize = 0;
        const std::optional<RecordTarget> target = readRecordTarget(item, access, [&](const Value& value) {
            key = access.memoryOf(value);
            keySize = value.size();
        });
        if (target) {
            records.push_back({&item, key, *target, keySize, nameOf(&item)});
            const std::uint32_t pair = pairCode(target->tid, target->keyVid);
            if (pair == recentPairs[0] || pair == recentPairs[1])
                return true;
            recentPairs[1] = recentPairs[0];
            recentPairs[0] = pair;
            if (std::find(pairs.begin(), pairs.end(), pair) != pairs.end())
                return true;
            const auto known = m_keys.find(pair);
            if (known == m_keys.end() || !known->second.valid)
                pairs.push_back(pair);
        }
        return true;
    };
    if (gathered) {
        if (const Collected<Node*>* held = gathered->find(kReferenceTid))
            held->forEach([&](Node* record) { noteRecord(*record); });
    } else {
        forEachPreOrder(root, true, [&](Node& item) {
            walked.add(item);
            return item.tid() != kReferenceTid || noteRecord(item);
        });
        gathered = &walked;
    }

    struct Building
    {
        std::uint16_t keyVid;
        bool text;
        KeyMap* map;
    };
    // By target TID. Records mostly name a few TIDs: a short list searched in turn finds one
    // sooner than a hash would, and only a long one is indexed. The bits tell apart, without
    // a search, the TIDs no pair names.
    struct NamedTid
    {
        std::uint16_t tid;
        std::size_t items = 0;
        std::vector<Building> buildings;
    };
    constexpr std::size_t kListedTids = 8;
    std::vector<NamedTid> byTid;
    std::unordered_map<std::uint16_t, std::size_t> tidAt;
    const auto namedTid = [&](std::uint16_t tid) -> NamedTid* {
        if (byTid.size() > kListedTids) {
            const auto at = tidAt.find(tid);
            return at == tidAt.end() ? nullptr : &byTid[at->second];
        }
        for (NamedTid& group : byTid) {
            if (group.tid == tid)
                return &group;
        }
        return nullptr;
    };
    std::vector<bool> named(std::size_t{1} << 16);
    for (const std::uint32_t pair : pairs) {
        const auto tid = static_cast<std::uint16_t>(pair >> 16);
        if (!named[tid]) {
            byTid.push_back(NamedTid{tid, 0, {}});
            named[tid] = true;
            if (byTid.size() == kListedTids + 1) {
                for (std::size_t at = 0; at < byTid.size(); ++at)
                    tidAt.emplace(byTid[at].tid, at);
            } else if (byTid.size() > kListedTids + 1) {
                tidAt.emplace(tid, byTid.size() - 1);
            }
        }
        const auto keyVid = static_cast<std::uint16_t>(pair);
        namedTid(tid)->buildings.push_back({keyVid, isTextVid(keyVid), &m_keys[pair]});
    }
    // Only the items of named TIDs are filed, each map's in pre-order and sized for every
    // item of its TID.
    for (NamedTid& group : byTid) {
        const Collected<Node*>* ofTid = gathered->find(group.tid);
        group.items = ofTid ? ofTid->size() : 0;
        for (const Building& building : group.buildings) {
            building.map->byKey.clear();
            building.map->byKey.reserve(group.items);
        }
    }
    try {
        for (const NamedTid& group : byTid) {
            const Collected<Node*>* ofTid = gathered->find(group.tid);
            if (!ofTid)
                continue;
            ofTid->forEach([&](Node* item) {
                for (const Building& building : group.buildings) {
                    const auto value = item->values.find(building.keyVid);
                    if (!value)
                        continue;
                    if (const auto plain = plainKey(building.text, access.memoryOf(*value), value->size())) {
                        file(*building.map, *item, *plain, true);
                    } else {
                        const KeyOf key(building.keyVid, *value, access);
                        file(*building.map, *item, key.view(), true);
                    }
                }
            });
        }
    } catch (...) {
        for (const std::uint32_t pair : pairs)
            m_keys[pair].byKey.clear();
        throw;
    }
    for (const std::uint32_t pair : pairs) {
        m_keys[pair].valid = true;
        m_keyedPairs[pairBit(pair) >> 6] |= std::uint64_t{1} << (pairBit(pair) & 63);
        ++m_trackedPairs;
    }
    noteTracking();
    keysChanged();
    noteAnswers(records, access);
}

template <class Records>
void ReferenceIndex::noteAnswers(const Records& records, const ValueAccess&) noexcept
{
    // Only a help: an answer not noted is found when asked for.
    try {
        std::uint32_t low = std::numeric_limits<std::uint32_t>::max();
        std::uint32_t high = 0;
        records.forEach([&](const auto& named) {
            if (named.name.slot == 0)
                return;
            low = std::min(low, named.name.slot);
            high = std::max(high, named.name.slot);
        });
        if (low > high || !makeResolvedRoom(low, high))
            return;
        std::string scratch;
        // The maps of the last two pairs met, as records in a row mostly name one of two.
        struct Seen
        {
            std::uint32_t pair = 0;
            KeyMap* map = nullptr;
            bool text = false;
        };
        Seen seen[2];
        // Targets lie anywhere in the tree, and each is read for its handle: a run of them
        // is found first and asked for together, so that their reads overlap.
        constexpr std::size_t kRun = 16;
        std::array<ItemName, kRun> recordNames;
        std::array<const Node*, kRun> found;
        std::size_t pending = 0;
        const auto noteRun = [&] {
            for (std::size_t at = 0; at < pending; ++at)
                noteResolved(recordNames[at], nameOf(found[at]));
            pending = 0;
        };
        records.forEach([&](const auto& named) {
            const auto& [record, key, target, keySize, name] = named;
            const std::uint32_t pair = pairCode(target.tid, target.keyVid);
            if (!seen[0].map || seen[0].pair != pair) {
                if (seen[1].map && seen[1].pair == pair) {
                    std::swap(seen[0], seen[1]);
                } else {
                    const auto it = m_keys.find(pair);
                    seen[1] = seen[0];
                    seen[0] = {pair, it == m_keys.end() ? nullptr : &it->second, isTextVid(target.keyVid)};
                }
            }
            KeyMap* const map = seen[0].map;
            const bool text = seen[0].text;
            // A key still in the file is read when asked for, which may fail then.
            if (!map || !map->valid || !key || name.slot == 0)
                return;
            const std::optional<std::string_view> plain = plainKey(text, key, keySize);
            const Node* const first =
                firstNamed(*map, plain ? *plain
                                       : comparableKeyView(target.keyVid,
                                                           {reinterpret_cast<const char*>(key), keySize}, scratch));
            if (first)
                first->prefetchHandle();
            recordNames[pending] = name;
            found[pending] = first;
            if (++pending == kRun)
                noteRun();
        });
        noteRun();
    } catch (const std::bad_alloc&) {
    }
}

void ReferenceIndex::buildRecords(Node& root, const ValueAccess& access)
{
    try {
        forEachPreOrder(root, true, [&](Node& item) {
            if (item.tid() == kReferenceTid)
                fileRecord(item, access);
            return true;
        });
    } catch (...) {
        dropRecords();
        throw;
    }
    m_recordsValid = true;
    noteTracking();
}

void ReferenceIndex::file(KeyMap& map, Node& item, std::string_view key, bool inPreOrder)
{
    KeyedItems::Bucket& bucket = map.byKey.insert(key, item);
    if (map.byKey.items(bucket).size() == 1) {
        bucket.first = &item;
        bucket.firstEpoch = m_orderEpoch;
    } else if (!inPreOrder && bucket.firstEpoch == m_orderEpoch && precedesInPreOrder(item, *bucket.first)) {
        bucket.first = &item;
    }
}

void ReferenceIndex::fileRecord(Node& record, const ValueAccess& access)
{
    const std::optional<RecordTarget> target = recordTarget(record, access);
    if (!target)
        return;
    const std::uint32_t pair = pairCode(target->tid, target->keyVid);
    const KeyOf key(target->keyVid, *record.values.find(target->keyVid), access);
    m_recordPairs.emplace(&record, pair);
    m_records[pair].insert(key.view(), record);
}

// ---- following changes ----

void ReferenceIndex::drop(KeyMap& map) noexcept
{
    if (map.valid)
        --m_trackedPairs;
    noteTracking();
    map.valid = false;
    map.byKey.clear();
    keysChanged();
}

void ReferenceIndex::keysChanged() noexcept
{
    const std::uint32_t epoch = m_resolvedEpoch.load(std::memory_order_relaxed) + 1;
    if (epoch != 0) {
        m_resolvedEpoch.store(epoch, std::memory_order_release);
        return;
    }
    // Wrapped around: answers noted long ago would look current again.
    if (m_answers) {
        for (std::uint32_t at = 0; at < m_answers->size; ++at)
            m_answers->entries[at].stamp.store(0, std::memory_order_relaxed);
    }
    m_resolvedEpoch.store(1, std::memory_order_release);
}

void ReferenceIndex::forgetResolved(const Node& record) noexcept
{
    if (Resolved* known = resolvedOf(record.slot());
        known && known->stamp.load(std::memory_order_relaxed) >> 32 == record.generation())
        known->stamp.store(0, std::memory_order_relaxed);
}

void ReferenceIndex::dropRecords() noexcept
{
    m_recordsValid = false;
    noteTracking();
    m_records.clear();
    m_recordPairs.clear();
}

void ReferenceIndex::unfileKey(const Node& item, std::uint16_t tid, std::uint16_t vid) noexcept
{
    if (!mayBeKeyed(pairCode(tid, vid)))
        return;
    const auto it = m_keys.find(pairCode(tid, vid));
    if (it != m_keys.end() && it->second.valid && it->second.byKey.erase(item))
        keysChanged();
}

void ReferenceIndex::refileKey(Node& item, std::uint16_t tid, std::uint16_t vid, const ValueAccess& access) noexcept
{
    if (!mayBeKeyed(pairCode(tid, vid)))
        return;
    const auto it = m_keys.find(pairCode(tid, vid));
    if (it == m_keys.end() || !it->second.valid)
        return;
    KeyMap& map = it->second;
    if (map.byKey.erase(item))
        keysChanged();
    const auto value = item.values.find(vid);
    if (!value)
        return;
    try {
        const KeyOf key(vid, *value, access);
        file(map, item, key.view(), false);
    } catch (...) {
        drop(map);
        return;
    }
    keysChanged();
}

void ReferenceIndex::unfileRecord(const Node& item) noexcept
{
    const auto it = m_recordPairs.find(&item);
    if (it == m_recordPairs.end())
        return;
    const auto records = m_records.find(it->second);
    records->second.erase(item);
    if (records->second.empty())
        m_records.erase(records);
    m_recordPairs.erase(it);
}

void ReferenceIndex::refileRecord(Node& item, const ValueAccess& access) noexcept
{
    forgetResolved(item);
    if (!m_recordsValid)
        return;
    unfileRecord(item);
    if (item.tid() != kReferenceTid)
        return;
    try {
        fileRecord(item, access);
    } catch (...) {
        dropRecords();
    }
}

void ReferenceIndex::refileChanged(Node& item, std::uint16_t vid, const ValueAccess& access) noexcept
{
    const std::lock_guard lock(m_lock);
    dropRetiredAnswers();
    refileKey(item, item.tid(), vid, access);
    if (item.tid() == kReferenceTid)
        refileRecord(item, access);
}

void ReferenceIndex::valuesReplaced(Node& item, const ValueTable& former,
                                    const ValueAccess& access) noexcept
{
    const std::lock_guard lock(m_lock);
    dropRetiredAnswers();
    former.forEachVid([&](std::uint16_t vid) { refileKey(item, item.tid(), vid, access); });
    item.values.forEachVid([&](std::uint16_t vid) { refileKey(item, item.tid(), vid, access); });
    if (item.tid() == kReferenceTid)
        refileRecord(item, access);
}

void ReferenceIndex::subtreeAdded(Node& subtree, const ValueAccess& access) noexcept
{
    const std::lock_guard lock(m_lock);
    dropRetiredAnswers();
    m_itemsByTid.reset();
    if (!tracking())
        return;
    forEachPreOrder(subtree, true, [&](Node& item) {
        item.values.forEachVid([&](std::uint16_t vid) { refileKey(item, item.tid(), vid, access); });
        if (item.tid() == kReferenceTid)
            refileRecord(item, access);
        return true;
    });
}

void ReferenceIndex::subtreeRemoved(Node& subtree) noexcept
{
    const std::lock_guard lock(m_lock);
    dropRetiredAnswers();
    m_itemsByTid.reset();
    if (!tracking())
        return;
    forEachPreOrder(subtree, true, [&](Node& item) {
        item.values.forEachVid([&](std::uint16_t vid) { unfileKey(item, item.tid(), vid); });
        if (item.tid() == kReferenceTid) {
            unfileRecord(item);
            forgetResolved(item);
        }
        return true;
    });
}

void ReferenceIndex::tidChanged(Node& item, std::uint16_t formerTid, const ValueAccess& access) noexcept
{
    const std::lock_guard lock(m_lock);
    dropRetiredAnswers();
    m_itemsByTid.reset();
    // The item's subtree now comes after its new siblings.
    nextOrderEpoch();
    item.values.forEachVid([&](std::uint16_t vid) {
        unfileKey(item, formerTid, vid);
        refileKey(item, item.tid(), vid, access);
    });
    if (formerTid == kReferenceTid || item.tid() == kReferenceTid)
        refileRecord(item, access);
}

void ReferenceIndex::orderChanged() noexcept
{
    const std::lock_guard lock(m_lock);
    dropRetiredAnswers();
    m_itemsByTid.reset();
    nextOrderEpoch();
}

void ReferenceIndex::itemsAppended() noexcept
{
    const std::lock_guard lock(m_lock);
    m_itemsByTid.reset();
}

void ReferenceIndex::nextOrderEpoch() noexcept
{
    keysChanged();
    if (++m_orderEpoch != 0)
        return;
    // Wrapped around: epochs remembered long ago would look current again.
    for (auto& [pair, map] : m_keys)
        map.byKey.forgetFirsts();
    m_orderEpoch = 1;
}

void ReferenceIndex::clear() noexcept
{
    const std::lock_guard lock(m_lock);
    m_itemsByTid.reset();
    m_keys.clear();
    std::fill(std::begin(m_keyedPairs), std::end(m_keyedPairs), 0);
    m_trackedPairs = 0;
    m_publishedAnswers.store(nullptr, std::memory_order_release);
    m_answers.reset();
    m_retiredAnswers.clear();
    keysChanged();
    dropRecords();
    noteTracking();
}

}
