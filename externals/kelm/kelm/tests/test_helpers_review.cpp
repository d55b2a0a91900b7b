#include "codec/kelm_aes.h"
#include "data/kelm_bitmapcache.h"
#include "data/kelm_canbits.h"
#include "system/kelm_clock.h"
#include "base/kelm_exception.h"
#include "codec/kelm_lzma.h"
#include "data/kelm_roundedpolygon.h"
#include "data/test_pathvertices.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using testsupport::fromHex;

namespace {

Bytes bytesFrom(std::span<const std::uint8_t> span)
{
    return Bytes(span.begin(), span.end());
}

// Failures read better as hex than as character lists.
std::string hexOf(std::span<const std::uint8_t> bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
    }
    return text;
}

// Four blocks under one key and a counting IV: every block after the first depends on the chain.
struct CbcVector
{
    const char* name;
    int keySize;
    const char* keyHex;
    const char* cipherHex;
};

const CbcVector CbcVectors[] = {
    {"AES-128", 0, "2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"AES-256", 1, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

const char* const CbcPlainHex = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

std::array<std::uint8_t, 16> countingIv()
{
    std::array<std::uint8_t, 16> iv{};
    for (std::size_t i = 0; i < iv.size(); ++i)
        iv[i] = static_cast<std::uint8_t>(i);
    return iv;
}

} // namespace

TEST(HelpersReviewAes, KnownCbcChainsBothWaysInUnevenPieces)
{
    const Bytes plain = fromHex(CbcPlainHex);
    for (const CbcVector& vector : CbcVectors) {
        SCOPED_TRACE(vector.name);
        const Bytes key = fromHex(vector.keyHex);
        const Bytes cipher = fromHex(vector.cipherHex);

        kelm::AesContext enc;
        kelm::aesInit(enc, key, countingIv(), vector.keySize);
        Bytes encrypted(64);
        kelm::aesCbcEncrypt(enc, std::span(plain).first(16), std::span(encrypted).first(16), 16);
        kelm::aesCbcEncrypt(enc, std::span(plain).subspan(16), std::span(encrypted).subspan(16), 48);
        EXPECT_EQ(encrypted, cipher);

        kelm::AesContext dec;
        kelm::aesInit(dec, key, countingIv(), vector.keySize);
        kelm::aesPrepareDecryption(dec);
        Bytes buffer = cipher;
        kelm::aesCbcDecrypt(dec, std::span(buffer).first(48), std::span(buffer).first(48), 48);
        kelm::aesCbcDecrypt(dec, std::span(buffer).subspan(48), std::span(buffer).subspan(48), 16);
        EXPECT_EQ(buffer, plain);
        EXPECT_EQ(bytesFrom(dec.chain), Bytes(cipher.end() - 16, cipher.end()));
    }
}

// The context's chain is a plain field: a caller that sets it (a new IV for the next message
// under the same key) must get a chain that starts from that value.
TEST(HelpersReviewAes, FAULT_ChainWrittenBetweenCallsIsIgnored)
{
    const Bytes plain = fromHex(CbcPlainHex);
    const CbcVector& vector = CbcVectors[0];
    const Bytes key = fromHex(vector.keyHex);
    const Bytes cipher = fromHex(vector.cipherHex);
    for (const bool decrypting : {false, true}) {
        SCOPED_TRACE(decrypting ? "decrypt" : "encrypt");
        kelm::AesContext context;
        kelm::aesInit(context, key, countingIv(), vector.keySize);
        if (decrypting)
            kelm::aesPrepareDecryption(context);
        const Bytes& in = decrypting ? cipher : plain;
        const Bytes& want = decrypting ? plain : cipher;

        Bytes out(32);
        auto run = [&](std::size_t length) {
            if (decrypting)
                kelm::aesCbcDecrypt(context, std::span(in).first(length), out, length);
            else
                kelm::aesCbcEncrypt(context, std::span(in).first(length), out, length);
        };
        const std::string wantHex = hexOf(std::span(want).first(32));
        run(32);
        ASSERT_EQ(hexOf(out), wantHex);

        // Restart the chain from the IV: the first two blocks must come out again.
        context.chain = countingIv();
        run(32);
        EXPECT_EQ(hexOf(out), wantHex);
    }
}

namespace {

Bytes lzmaPack(const Bytes& plain)
{
    kelm::TConstMemRefStream in(plain.data(), static_cast<std::int64_t>(plain.size()));
    kelm::TDynamicMemStream out;
    kelm::LzmaOptions{}.compress(in, out);
    return out.buffer();
}

} // namespace

// Only whole xz streams, optionally followed by stream padding (a multiple of four zero
// bytes), are accepted: anything else after or instead of them must not pass as success.
TEST(HelpersReviewLzma, WhatMayFollowAStream)
{
    const std::string text(6000, 'q');
    const Bytes plain(text.begin(), text.end());
    const Bytes packed = lzmaPack(plain);
    struct Case
    {
        const char* name;
        Bytes input;
        bool accepted;
    };
    auto followedBy = [&](const Bytes& tail) {
        Bytes joined = packed;
        joined.insert(joined.end(), tail.begin(), tail.end());
        return joined;
    };
    const Case cases[] = {
        {"nothing", packed, true},
        {"stream padding", followedBy(Bytes(8, 0)), true},
        {"padding not a multiple of four", followedBy(Bytes(3, 0)), false},
        {"garbage", followedBy({'j', 'u', 'n', 'k', 0, 0, 0, 0}), false},
        {"a truncated second stream", followedBy(Bytes(packed.begin(), packed.begin() + 20)), false},
        {"no input at all", Bytes{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelm::TConstMemRefStream in(c.input.data(), static_cast<std::int64_t>(c.input.size()));
        kelm::TDynamicMemStream out;
        if (c.accepted) {
            EXPECT_NO_THROW(kelm::lzmaDecompress(in, out));
            EXPECT_EQ(out.buffer(), plain);
        } else {
            EXPECT_THROW(kelm::lzmaDecompress(in, out), kelm::LzmaException);
        }
    }
}

// An independent walk along the big-endian bit order: from bit 0 of a byte the next less
// significant bit is bit 7 of the following byte.
TEST(HelpersReviewCanBits, MotorolaPositionsMatchABitWalk)
{
    for (std::int32_t start = 0; start < 64; ++start) {
        std::int32_t lsb = start;
        for (std::int32_t length = 1; length <= 64; ++length) {
            if (length > 1)
                lsb = lsb % 8 == 0 ? lsb + 15 : lsb - 1;
            ASSERT_EQ(kelm::lsbBitPosition(start, length, kelm::MotorolaByteOrder), lsb)
                << start << ' ' << length;
            ASSERT_EQ(kelm::msbStartBit(lsb, length, kelm::MotorolaByteOrder), start)
                << start << ' ' << length;
        }
    }
}

namespace {

class SteppingSource : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return timer; }
    std::uint64_t counter() override { return ticks; }
    std::int64_t counterFrequency() override { return frequency; }
    std::uint32_t localTimeOfDayMilliseconds() override { return timeOfDay; }

    void advance(std::uint32_t ms)
    {
        timer += ms;
        ticks += std::uint64_t{ms} * 1'000'000;
        timeOfDay += ms;
    }

    std::uint32_t timer = 1'000;
    std::uint64_t ticks = 50'000'000'000;
    std::int64_t frequency = 1'000'000'000;
    std::uint32_t timeOfDay = 8 * 3'600'000;
};

} // namespace

// Time goes on between the last reading and a reset: the time elapsed since that reset
// cannot be before it.
TEST(HelpersReviewClock, FAULT_ElapsedRightAfterResetIsHuge)
{
    struct Case
    {
        const char* name;
        std::int64_t frequency;
    };
    const Case cases[] = {
        {"counter", 1'000'000'000},
        {"timer fallback", 1'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SteppingSource source;
        source.frequency = c.frequency;
        kelm::PerformanceClock clock(source);
        source.advance(10);
        clock.now();
        source.advance(5);
        clock.reset();
        EXPECT_DOUBLE_EQ(clock.elapsedMilliseconds(), 0.0);
        source.advance(7);
        clock.now();
        EXPECT_DOUBLE_EQ(clock.elapsedMilliseconds(), 7.0);
    }
}

namespace {

using OutlineVertex = pathtest::Vertex;

std::vector<agg::point_d> reversed(std::vector<agg::point_d> points)
{
    std::reverse(points.begin(), points.end());
    return points;
}

} // namespace

// A rounded corner replaces only the tip of its corner: the tangent point and all eight arc
// vertices lie within the tangent distance of the corner, whichever way round the polygon
// runs and whether the corner is convex or reflex. An arc that sweeps the long way round
// leaves that disc and loops across the shape.
TEST(HelpersReviewRoundedPolygon, FAULT_ArcsOfClockwiseOrReflexCornersGoTheLongWay)
{
    const std::vector<agg::point_d> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // An L: every edge at least 4 long, one reflex corner at (4, 4).
    const std::vector<agg::point_d> ell = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
    struct Case
    {
        const char* name;
        std::vector<agg::point_d> points;
    };
    const Case cases[] = {
        {"square counter-clockwise", square},
        {"square clockwise", reversed(square)},
        {"L counter-clockwise", ell},
        {"L clockwise", reversed(ell)},
    };
    constexpr double Radius = 1.0;
    // Right-angled corners: the tangent distance equals the radius.
    constexpr double TangentDistance = Radius;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agg::path_storage path;
        kelm::addRoundedPolygon(c.points.data(), c.points.size(), Radius, path);
        const std::vector<OutlineVertex> v = pathtest::verticesOf(path);
        ASSERT_EQ(v.size(), c.points.size() * 9 + 1);
        std::vector<std::size_t> strayCorners;
        for (std::size_t corner = 0; corner < c.points.size(); ++corner) {
            const agg::point_d& p = c.points[corner];
            const bool strays = std::any_of(v.begin() + corner * 9, v.begin() + corner * 9 + 9,
                                            [&](const OutlineVertex& vertex) {
                                                return std::hypot(vertex.x - p.x, vertex.y - p.y)
                                                    > TangentDistance + 1e-9;
                                            });
            if (strays)
                strayCorners.push_back(corner);
        }
        EXPECT_EQ(strayCorners, std::vector<std::size_t>{});
    }
}

namespace {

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
};

} // namespace

// Random mixes of get, put and remove over keys that crowd a few buckets, checked step by step
// against the reference: order, count, total, payloads, and a clean teardown of whatever is left.
TEST(HelpersReviewBitmapCache, RandomOperationsFollowTheReference)
{
    using Cache = kelm::BitmapCache<std::unique_ptr<int>>;
    // Keys spread over only three buckets, so chains are long and removals hit every position.
    std::vector<std::string> keys;
    std::array<std::size_t, 3> buckets{Cache::bucketOf("k0"), Cache::bucketOf("k1"), Cache::bucketOf("k2")};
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
                const std::unique_ptr<int>* const got = cache.get(key);
                ASSERT_EQ(got != nullptr, want != nullptr) << step;
                if (got) {
                    ASSERT_EQ(**got, *want) << step;
                }
                break;
            }
            case 1: {
                const std::uint64_t size = random() % 90;
                reference.put(key, step, size);
                cache.put(key, std::make_unique<int>(step), size);
                break;
            }
            default:
                ASSERT_EQ(cache.remove(key), reference.remove(key)) << step;
                break;
            }
            std::vector<std::string> order;
            for (const Cache::Entry* entry = cache.head(); entry; entry = entry->older())
                order.push_back(entry->key());
            std::vector<std::string> wantOrder;
            for (const auto& item : reference.items)
                wantOrder.push_back(item.key);
            ASSERT_EQ(order, wantOrder) << step;
            ASSERT_EQ(cache.count(), reference.items.size()) << step;
            ASSERT_EQ(cache.total(), reference.total()) << step;
            ASSERT_EQ(cache.tail() ? cache.tail()->key() : std::string(),
                      reference.items.empty() ? std::string() : reference.items.back().key)
                << step;
        }
    }
}
