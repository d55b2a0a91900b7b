// The entry store of the in-memory bitmap cache: entries keyed by narrow text, found through
// 1024 hash buckets, kept on a recency list and dropped least recently used first once their
// byte sizes add up to more than the capacity. Not thread-safe: the cache context wraps it in
// its own mutex. The payload is generic so the store can be tested without a toolkit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace kelm {

namespace detail {

// The low 10 bits of XXH32 (seed 0) of the key's bytes.
std::size_t bitmapCacheBucket(std::string_view key);

[[noreturn]] void throwInvalidCacheKey();

} // namespace detail

template <typename Payload>
class BitmapCache
{
    // Only the cache itself makes entries.
    struct Token
    {
        explicit Token() = default;
    };

public:
    static constexpr std::size_t BucketCount = 1024;
    static constexpr std::uint64_t DefaultCapacity = 64ull * 1024 * 1024;

    class Entry
    {
    public:
        Entry(Token, std::string key, Payload payload, std::uint64_t size)
            : m_key(std::move(key)), m_payload(std::move(payload)), m_size(size)
        {
        }

        const std::string& key() const { return m_key; }
        const Payload& payload() const { return m_payload; }
        std::uint64_t size() const { return m_size; }
        // Towards the most recently used end, and towards the least recently used end.
        const Entry* newer() const { return m_newer; }
        const Entry* older() const { return m_older; }

    private:
        friend class BitmapCache;

        std::string m_key;
        std::unique_ptr<Entry> m_bucketNext;   // the chain owns its entries
        Entry* m_newer = nullptr;
        Entry* m_older = nullptr;
        Payload m_payload;
        std::uint64_t m_size;
    };

    explicit BitmapCache(std::uint64_t capacity = DefaultCapacity) : m_capacity(capacity) {}

    BitmapCache(const BitmapCache&) = delete;
    BitmapCache& operator=(const BitmapCache&) = delete;

    ~BitmapCache()
    {
        // Unchained one by one: a long chain must not recurse through its unique_ptrs.
        for (auto& head : m_buckets) {
            while (head)
                head = std::move(head->m_bucketNext);
        }
    }

    static std::size_t bucketOf(std::string_view key) { return detail::bitmapCacheBucket(key); }

    std::uint64_t capacity() const { return m_capacity; }
    std::uint64_t count() const { return m_count; }
    std::uint64_t total() const { return m_total; }
    const Entry* head() const { return m_head; }
    const Entry* tail() const { return m_tail; }

    // The entry's payload, its entry now the most recently used; null for an empty or absent key.
    // The pointer stays valid until the next put or remove.
    const Payload* get(std::string_view key)
    {
        if (key.empty())
            return nullptr;
        Entry* const entry = find(key);
        if (!entry)
            return nullptr;
        moveToFront(*entry);
        return &entry->m_payload;
    }

    // Adds or replaces the key's entry as the most recently used one, then evicts from the least
    // recently used end while the total exceeds the capacity (the new entry too, when it alone
    // is larger than the capacity).
    void put(std::string key, Payload payload, std::uint64_t size)
    {
        if (key.empty())
            detail::throwInvalidCacheKey();
        if (Entry* const entry = find(key)) {
            entry->m_payload = std::move(payload);
            m_total = m_total - entry->m_size + size;
            entry->m_size = size;
            moveToFront(*entry);
        } else {
            insert(std::move(key), std::move(payload), size);
        }
        while (m_total > m_capacity && m_tail)
            removeEntry(*m_tail);
    }

    // Whether the key had an entry.
    bool remove(std::string_view key)
    {
        Entry* const entry = key.empty() ? nullptr : find(key);
        if (!entry)
            return false;
        removeEntry(*entry);
        return true;
    }

private:
    Entry* find(std::string_view key) const
    {
        for (Entry* entry = m_buckets[bucketOf(key)].get(); entry; entry = entry->m_bucketNext.get()) {
            if (entry->m_key == key)
                return entry;
        }
        return nullptr;
    }

    void insert(std::string key, Payload payload, std::uint64_t size)
    {
        std::unique_ptr<Entry>& bucket = m_buckets[bucketOf(key)];
        auto entry = std::make_unique<Entry>(Token{}, std::move(key), std::move(payload), size);
        Entry& added = *entry;
        entry->m_bucketNext = std::move(bucket);
        bucket = std::move(entry);
        linkFront(added);
        m_total += size;
        ++m_count;
    }

    void linkFront(Entry& entry)
    {
        entry.m_newer = nullptr;
        entry.m_older = m_head;
        if (m_head)
            m_head->m_newer = &entry;
        m_head = &entry;
        if (!m_tail)
            m_tail = &entry;
    }

    void unlink(Entry& entry)
    {
        if (&entry == m_head) {
            m_head = entry.m_older;
            if (m_head)
                m_head->m_newer = nullptr;
            else
                m_tail = nullptr;
        } else if (&entry == m_tail) {
            m_tail = entry.m_newer;
            m_tail->m_older = nullptr;
        } else {
            entry.m_newer->m_older = entry.m_older;
            entry.m_older->m_newer = entry.m_newer;
        }
        entry.m_newer = nullptr;
        entry.m_older = nullptr;
    }

    void moveToFront(Entry& entry)
    {
        if (&entry == m_head)
            return;
        unlink(entry);
        linkFront(entry);
    }

    void removeEntry(Entry& entry)
    {
        m_total -= entry.m_size;
        unlink(entry);
        --m_count;
        std::unique_ptr<Entry>* link = &m_buckets[bucketOf(entry.m_key)];
        while (*link && link->get() != &entry)
            link = &(*link)->m_bucketNext;
        if (!*link)
            return;
        std::unique_ptr<Entry> removed = std::move(*link);
        *link = std::move(removed->m_bucketNext);
    }

    std::uint64_t m_capacity;
    std::array<std::unique_ptr<Entry>, BucketCount> m_buckets;
    Entry* m_head = nullptr;   // most recently used
    Entry* m_tail = nullptr;   // least recently used
    std::uint64_t m_count = 0;
    std::uint64_t m_total = 0;
};

} // namespace kelm
