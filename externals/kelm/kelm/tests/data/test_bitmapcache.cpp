#include "data/kelm_bitmapcache.h"

#include "base/kelm_exception.h"
#include "base/kelm_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A shared payload lets a test see when the cache has let go of it.
using Payload = std::shared_ptr<int>;
using Cache = kelm::BitmapCache<Payload>;

// The keys from most to least recently used, after checking that both directions of the list,
// the count and the total agree.
std::vector<std::string> recency(const Cache& cache)
{
    std::vector<std::string> keys;
    std::uint64_t total = 0;
    const Cache::Entry* newer = nullptr;
    for (const Cache::Entry* entry = cache.head(); entry; entry = entry->older()) {
        EXPECT_EQ(entry->newer(), newer) << entry->key();
        keys.push_back(entry->key());
        total += entry->size();
        newer = entry;
    }
    EXPECT_EQ(cache.tail(), newer);
    EXPECT_EQ(cache.count(), keys.size());
    EXPECT_EQ(cache.total(), total);
    return keys;
}

using Keys = std::vector<std::string>;

// Keys "k0", "k1", ... that share one bucket.
Keys collidingKeys(std::size_t wanted)
{
    Keys keys;
    const std::size_t bucket = Cache::bucketOf("k0");
    for (int i = 0; keys.size() < wanted; ++i) {
        std::string key = "k" + std::to_string(i);
        if (Cache::bucketOf(key) == bucket)
            keys.push_back(std::move(key));
    }
    return keys;
}

// A plain reference of the cache's rules: most recently used first.
struct ReferenceCache
{
    struct Item
    {
        std::string key;
        int payload;
        std::uint64_t size;
    };

    std::uint64_t capacity;
    std::list<Item> items;

    std::uint64_t total() const
    {
        std::uint64_t sum = 0;
        for (const Item& item : items)
            sum += item.size;
        return sum;
    }

    std::list<Item>::iterator find(const std::string& key)
    {
        return std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.key == key; });
    }

    const int* get(const std::string& key)
    {
        const auto it = find(key);
        if (it == items.end())
            return nullptr;
        items.splice(items.begin(), items, it);
        return &items.front().payload;
    }

    void put(const std::string& key, int payload, std::uint64_t size)
    {
        const auto it = find(key);
        if (it != items.end())
            items.erase(it);
        items.push_front({key, payload, size});
        while (total() > capacity && !items.empty())
            items.pop_back();
    }

    bool remove(const std::string& key)
    {
        const auto it = find(key);
        if (it == items.end())
            return false;
        items.erase(it);
        return true;
    }

    Keys order() const
    {
        Keys keys;
        for (const Item& item : items)
            keys.push_back(item.key);
        return keys;
    }
};

} // namespace

TEST(BitmapCache, RemovingTheOnlyEntryEmptiesTheCache)
{
    Cache cache(100);
    const Payload payload = std::make_shared<int>(1);
    cache.put("only", payload, 40);
    ASSERT_EQ(cache.head(), cache.tail());

    EXPECT_TRUE(cache.remove("only"));
    EXPECT_EQ(cache.head(), nullptr);
    EXPECT_EQ(cache.tail(), nullptr);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.total(), 0u);
    EXPECT_EQ(payload.use_count(), 1);
    EXPECT_EQ(cache.get("only"), nullptr);

    // The emptied cache is usable again.
    cache.put("again", payload, 10);
    EXPECT_EQ(recency(cache), Keys{"again"});
}

TEST(BitmapCache, RemovingHeadMiddleOrTail)
{
    struct Case { const char* removed; Keys left; } cases[] = {
        {"d", {"c", "b", "a"}},   // head
        {"b", {"d", "c", "a"}},   // middle
        {"a", {"d", "c", "b"}},   // tail
        {"x", {"d", "c", "b", "a"}},
        {"", {"d", "c", "b", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        Cache cache(1000);
        const Payload payload = std::make_shared<int>(0);
        for (const char* key : {"a", "b", "c", "d"})
            cache.put(key, payload, 10);

        EXPECT_EQ(cache.remove(c.removed), c.left.size() == 3);
        EXPECT_EQ(recency(cache), c.left);
        EXPECT_EQ(cache.total(), 10 * c.left.size());
        EXPECT_EQ(payload.use_count(), static_cast<long>(c.left.size()) + 1);
        for (const auto& key : c.left)
            EXPECT_NE(cache.get(key), nullptr) << key;
    }
}

TEST(BitmapCache, PutOfAPresentKeyReplacesItsEntry)
{
    Cache cache(1000);
    const Payload first = std::make_shared<int>(1);
    cache.put("a", first, 100);
    cache.put("b", std::make_shared<int>(2), 50);

    cache.put("a", std::make_shared<int>(3), 30);
    EXPECT_EQ(recency(cache), (Keys{"a", "b"}));
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.total(), 80u);
    EXPECT_EQ(first.use_count(), 1);
    ASSERT_NE(cache.get("a"), nullptr);
    EXPECT_EQ(**cache.get("a"), 3);
    EXPECT_EQ(cache.head()->size(), 30u);
}

TEST(BitmapCache, EvictsLeastRecentlyUsedFirst)
{
    struct Case { const char* name; std::uint64_t capacity; std::vector<std::pair<const char*, std::uint64_t>> puts; Keys left; } cases[] = {
        {"at the limit", 100, {{"a", 50}, {"b", 50}}, {"b", "a"}},
        {"one over", 100, {{"a", 50}, {"b", 51}}, {"b"}},
        {"oldest two", 100, {{"a", 30}, {"b", 30}, {"c", 30}, {"d", 60}}, {"d", "c"}},
        {"larger than all", 100, {{"a", 30}, {"b", 101}}, {}},
        {"grown in place", 100, {{"a", 30}, {"b", 30}, {"a", 80}}, {"a"}},
        {"two of 40 MiB", Cache::DefaultCapacity, {{"first", 40ull << 20}, {"second", 40ull << 20}}, {"second"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cache cache(c.capacity);
        for (const auto& [key, size] : c.puts)
            cache.put(key, std::make_shared<int>(0), size);
        EXPECT_EQ(recency(cache), c.left);
    }
}

TEST(BitmapCache, GetMovesTheEntryToTheFrontAndProtectsIt)
{
    Cache cache(100);
    for (const char* key : {"a", "b", "c"})
        cache.put(key, std::make_shared<int>(key[0]), 30);

    const Payload* const tail = cache.get("a");
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(**tail, 'a');
    EXPECT_EQ(recency(cache), (Keys{"a", "c", "b"}));
    ASSERT_NE(cache.get("c"), nullptr);   // from the middle
    EXPECT_EQ(recency(cache), (Keys{"c", "a", "b"}));
    ASSERT_NE(cache.get("c"), nullptr);   // already the head
    EXPECT_EQ(recency(cache), (Keys{"c", "a", "b"}));

    cache.put("d", std::make_shared<int>(0), 30);
    EXPECT_EQ(recency(cache), (Keys{"d", "c", "a"}));
}

TEST(BitmapCache, GetMissesWithoutChangingAnything)
{
    Cache cache(100);
    cache.put("a", std::make_shared<int>(0), 10);
    cache.put("b", std::make_shared<int>(0), 10);
    EXPECT_EQ(cache.get(""), nullptr);
    EXPECT_EQ(cache.get("c"), nullptr);
    EXPECT_EQ(cache.get("A"), nullptr);
    EXPECT_EQ(recency(cache), (Keys{"b", "a"}));
}

TEST(BitmapCache, EmptyKeyIsRefused)
{
    Cache cache(100);
    cache.put("a", std::make_shared<int>(0), 10);
    try {
        cache.put("", std::make_shared<int>(0), 10);
        FAIL() << "no exception";
    } catch (const kelm::InternalException& e) {
        EXPECT_EQ(e.message(), kelm::String("Invalid cache key"));
    }
    EXPECT_EQ(recency(cache), Keys{"a"});
}

TEST(BitmapCache, BucketIsTheLowTenBitsOfTheKeyHash)
{
    for (const std::string key : {"a", "abc", "0123456789abcdef0123456789abcdef01234567"}) {
        EXPECT_EQ(Cache::bucketOf(key), kelm::HashBytes32(key.data(), key.size(), 0) & 0x3FF) << key;
        EXPECT_LT(Cache::bucketOf(key), Cache::BucketCount);
    }
    EXPECT_EQ(Cache::bucketOf("abc"), 0x3FFu);   // XXH32("abc", seed 0) = 0x32D153FF
}

TEST(BitmapCache, RemovingFromASharedBucketKeepsTheOthersReachable)
{
    const Keys keys = collidingKeys(3);
    // Each new key goes first in its chain, so the chain runs keys[2], keys[1], keys[0].
    for (const auto& removed : keys) {
        SCOPED_TRACE(removed);
        Cache cache(1000);
        for (const auto& key : keys)
            cache.put(key, std::make_shared<int>(0), 10);

        EXPECT_TRUE(cache.remove(removed));
        EXPECT_EQ(cache.get(removed), nullptr);
        EXPECT_FALSE(cache.remove(removed));
        for (const auto& key : keys) {
            if (key != removed) {
                EXPECT_NE(cache.get(key), nullptr) << key;
            }
        }
        EXPECT_EQ(recency(cache).size(), 2u);
    }
}

TEST(BitmapCache, EvictionFromASharedBucket)
{
    const Keys keys = collidingKeys(4);
    Cache cache(30);
    for (const auto& key : keys)
        cache.put(key, std::make_shared<int>(0), 10);

    EXPECT_EQ(recency(cache), (Keys{keys[3], keys[2], keys[1]}));
    EXPECT_EQ(cache.get(keys[0]), nullptr);
    EXPECT_NE(cache.get(keys[1]), nullptr);   // the last of its chain
}

TEST(BitmapCache, ManyKeys)
{
    constexpr int Keys = 5000;   // about five per bucket
    Cache cache(Keys * 10);
    for (int i = 0; i < Keys; ++i)
        cache.put("key" + std::to_string(i), std::make_shared<int>(i), 10);
    EXPECT_EQ(cache.count(), static_cast<std::uint64_t>(Keys));

    for (int i = 0; i < Keys; i += 2)
        EXPECT_TRUE(cache.remove("key" + std::to_string(i)));
    for (int i = 0; i < Keys; ++i) {
        const Payload* const payload = cache.get("key" + std::to_string(i));
        if (i % 2 == 0) {
            EXPECT_EQ(payload, nullptr) << i;
        } else {
            ASSERT_NE(payload, nullptr) << i;
            EXPECT_EQ(**payload, i);
        }
    }
    EXPECT_EQ(recency(cache).size(), static_cast<std::size_t>(Keys / 2));
    EXPECT_EQ(cache.total(), 10u * (Keys / 2));
}

// Random mixes of get, put and remove over keys that crowd a few buckets, checked step by step
// against the reference: order both ways, count, total, payloads, and a clean teardown of
// whatever is left.
TEST(BitmapCache, RandomOperationsFollowTheReference)
{
    // Keys spread over only three buckets, so chains are long and removals hit every position.
    Keys keys;
    const std::array<std::size_t, 3> buckets{Cache::bucketOf("k0"), Cache::bucketOf("k1"), Cache::bucketOf("k2")};
    for (int i = 0; keys.size() < 24; ++i) {
        std::string key = "k" + std::to_string(i);
        if (std::find(buckets.begin(), buckets.end(), Cache::bucketOf(key)) != buckets.end())
            keys.push_back(std::move(key));
    }

    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        Cache cache(200);
        ReferenceCache reference{200, {}};
        for (int step = 0; step < 3000; ++step) {
            const std::string& key = keys[random() % keys.size()];
            switch (random() % 3) {
            case 0: {
                const int* const want = reference.get(key);
                const Payload* const got = cache.get(key);
                ASSERT_EQ(got != nullptr, want != nullptr) << step;
                if (got) {
                    ASSERT_EQ(**got, *want) << step;
                }
                break;
            }
            case 1: {
                const std::uint64_t size = random() % 90;
                reference.put(key, step, size);
                cache.put(key, std::make_shared<int>(step), size);
                break;
            }
            default:
                ASSERT_EQ(cache.remove(key), reference.remove(key)) << step;
                break;
            }
            ASSERT_EQ(recency(cache), reference.order()) << step;
            ASSERT_EQ(cache.total(), reference.total()) << step;
        }
    }
}
