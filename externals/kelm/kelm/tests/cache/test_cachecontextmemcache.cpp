#include "cache/kelm_cachecontextmemcache.h"

#include "base/kelm_exception.h"

#include "testsupport_kelm.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/rawbmp.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using kelm::CacheContextMemCache;

namespace {

// Every pixel of a 32-bit bitmap set to one red value.
wxBitmap filled(int width, int height, unsigned char red)
{
    wxBitmap bitmap(width, height, 32);
    wxAlphaPixelData data(bitmap);
    wxAlphaPixelData::Iterator row(data);
    for (int y = 0; y < height; ++y, row.OffsetY(data, 1)) {
        wxAlphaPixelData::Iterator pixel = row;
        for (int x = 0; x < width; ++x, ++pixel) {
            pixel.Red() = red;
            pixel.Green() = 0;
            pixel.Blue() = 0;
            pixel.Alpha() = 255;
        }
    }
    return bitmap;
}

unsigned char redAt(const wxBitmap& bitmap, int x, int y)
{
    return bitmap.ConvertToImage().GetRed(x, y);
}

TEST(CacheContextMemCache, ByteSizeOfABitmap)
{
    const struct
    {
        wxBitmap bitmap;
        std::uint64_t want;
    } cases[] = {
        {wxBitmap(), 0},
        {wxBitmap(10, 4, 32), 160},
        {wxBitmap(10, 4, 24), 120},
        {wxBitmap(10, 4, 1), 160},   // under 8 bits: counted as 4 bytes a pixel
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::BitmapByteSize(c.bitmap), c.want) << c.bitmap.GetDepth();
}

TEST(CacheContextMemCache, TwoFortyMegabyteBitmapsLeaveOnlyTheSecond)
{
    CacheContextMemCache cache;
    const wxBitmap big(5120, 2048, 32);
    ASSERT_EQ(kelm::BitmapByteSize(big), 40u * 1024 * 1024);
    cache.put("first", big);
    cache.put("second", big);
    EXPECT_FALSE(cache.get("first").IsOk());
    EXPECT_TRUE(cache.get("second").IsOk());
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.total(), 40u * 1024 * 1024);

    // A bitmap above the capacity leaves nothing, itself included.
    CacheContextMemCache small(1000);
    small.put("fits", wxBitmap(10, 10, 32));
    small.put("huge", wxBitmap(20, 20, 32));
    EXPECT_EQ(small.count(), 0u);
    EXPECT_EQ(small.total(), 0u);
}

TEST(CacheContextMemCache, BitmapsGoInAndComeOutAsPrivateCopies)
{
    CacheContextMemCache cache;
    wxBitmap original = filled(4, 3, 10);
    cache.put("key", original);

    // Changing the caller's bitmap after the put...
    {
        wxAlphaPixelData data(original);
        wxAlphaPixelData::Iterator(data).Red() = 99;
    }
    // ...or the bitmap a get returned leaves the cached one unchanged.
    wxBitmap got = cache.get("key");
    ASSERT_TRUE(got.IsOk());
    EXPECT_FALSE(got.IsSameAs(cache.get("key")));
    {
        wxAlphaPixelData data(got);
        wxAlphaPixelData::Iterator(data).Red() = 77;
    }
    const wxBitmap again = cache.get("key");
    EXPECT_EQ(redAt(again, 0, 0), 10);
    EXPECT_EQ(again.GetDepth(), 32);
    EXPECT_EQ(again.GetWidth(), 4);

    EXPECT_FALSE(cache.get("").IsOk());
    EXPECT_FALSE(cache.get("other").IsOk());
    EXPECT_EQ(testsupport::thrownMessage([&] { cache.put("", original); }), L"Invalid cache key");
}

TEST(CacheContextMemCache, ConcurrentPutsAndGetsKeepTheTotals)
{
    CacheContextMemCache cache;
    // Key i always gets a bitmap of (i + 1) x 2 pixels with red i. Each thread has bitmaps
    // of its own: a toolkit bitmap is not shared between threads.
    constexpr int Keys = 8;
    const auto makeBitmaps = [] {
        std::vector<wxBitmap> bitmaps;
        for (int i = 0; i < Keys; ++i)
            bitmaps.push_back(filled(i + 1, 2, static_cast<unsigned char>(i)));
        return bitmaps;
    };
    std::uint64_t sum = 0;
    for (const wxBitmap& bitmap : makeBitmaps())
        sum += kelm::BitmapByteSize(bitmap);

    const auto work = [&cache](const std::vector<wxBitmap>& bitmaps, int offset) {
        for (int round = 0; round < 200; ++round) {
            const int i = (round + offset) % Keys;
            cache.put("key" + std::to_string(i), bitmaps[i]);
            const int other = (i + 3) % Keys;
            const wxBitmap got = cache.get("key" + std::to_string(other));
            if (got.IsOk() && got.GetWidth() != other + 1)
                ADD_FAILURE() << "a bitmap of another key";
        }
    };
    const std::vector<wxBitmap> forFirst = makeBitmaps();
    const std::vector<wxBitmap> forSecond = makeBitmaps();
    std::thread first([&] { work(forFirst, 0); });
    std::thread second([&] { work(forSecond, 5); });
    first.join();
    second.join();
    EXPECT_EQ(cache.count(), std::uint64_t{Keys});
    EXPECT_EQ(cache.total(), sum);
    for (int i = 0; i < Keys; ++i)
        EXPECT_EQ(redAt(cache.get("key" + std::to_string(i)), 0, 0), i);
}

// Evictions racing with puts and gets: the totals still match what is cached and stay
// within the capacity.
TEST(CacheContextMemCache, ConcurrentEvictionsKeepTheTotals)
{
    constexpr int Keys = 12;
    constexpr std::uint64_t Capacity = 400;   // room for a few of the 16 to 96 byte bitmaps
    CacheContextMemCache cache(Capacity);
    // The toolkit makes some of its bitmap state lazily on first use, unguarded: one copy made
    // here first keeps the threads from racing to make it (a lost copy showed as a leak).
    {
        CacheContextMemCache warm(Capacity);
        warm.put("warm", filled(1, 1, 0));
        ASSERT_TRUE(warm.get("warm").IsOk());
    }
    const auto work = [&cache](int offset) {
        std::vector<wxBitmap> bitmaps;
        for (int i = 0; i < Keys; ++i)
            bitmaps.push_back(filled(i % 6 + 1, 4, static_cast<unsigned char>(i)));
        for (int round = 0; round < 300; ++round) {
            const int i = (round * 7 + offset) % Keys;
            cache.put("key" + std::to_string(i), bitmaps[i]);
            const int other = (i + offset) % Keys;
            const wxBitmap got = cache.get("key" + std::to_string(other));
            if (got.IsOk() && redAt(got, 0, 0) != other)
                ADD_FAILURE() << "a bitmap of another key";
        }
    };
    std::vector<std::thread> threads;
    for (int offset = 0; offset < 3; ++offset)
        threads.emplace_back(work, offset);
    for (std::thread& thread : threads)
        thread.join();

    std::uint64_t count = 0;
    std::uint64_t sum = 0;
    for (int i = 0; i < Keys; ++i) {
        const wxBitmap got = cache.get("key" + std::to_string(i));
        if (got.IsOk()) {
            ++count;
            sum += kelm::BitmapByteSize(got);
        }
    }
    EXPECT_EQ(cache.count(), count);
    EXPECT_EQ(cache.total(), sum);
    EXPECT_LE(cache.total(), Capacity);
    EXPECT_GT(count, 0u);
}

} // namespace
