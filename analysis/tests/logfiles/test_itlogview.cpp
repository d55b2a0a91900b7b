// The mapped storage of ITLog files: the time index, windows of whole records, searches by time
// and a file that shrinks under a view.
#include "logfiles/test_itlogfixture.h"

#include "system/kelm_winapiexception.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

using itlogtest::ITLogTest;

itlogtest::Layout rising(std::uint64_t records, std::uint64_t step = 1)
{
    return itlogtest::timedLayout(records, {"Speed [km/h]"}, [](std::uint64_t r, std::size_t) { return static_cast<float>(r); },
                                  0x1'0000'0000ull - 3, step);
}

class ITLogViewTest : public ITLogTest
{
protected:
    vlx::ITLogFile& openFile(const itlogtest::Layout& layout, const std::string& name = "view.itlog")
    {
        file.open(text(write(name, layout)));
        view.attach(file);
        return file;
    }

    vlx::ITLogFile file;
    vlx::MappedLogView view;
};

TEST_F(ITLogViewTest, IndexHoldsAtMost8192EntriesAtAWholeStep)
{
    struct Case
    {
        std::uint64_t records;
        std::size_t entries;
        std::uint64_t step;
    };
    const Case cases[] = {{8191, 8191, 1}, {8192, 8192, 1}, {16384, 8192, 2}, {20000, 8192, 2}, {1, 1, 1}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.records);
        vlx::ITLogFile file;
        file.open(text(write("index.itlog", rising(each.records))));
        EXPECT_EQ(file.timeIndex().size(), each.entries);
        EXPECT_EQ(file.indexStep(), each.step);
        EXPECT_EQ(file.timeIndex().back(), static_cast<std::int64_t>((each.entries - 1) * each.step * 100));
        file.close();
    }
}

TEST_F(ITLogViewTest, TimesFindTheirRecords)
{
    // 20 000 records 100 ns apart: an index of step 2.
    openFile(rising(20000));
    ASSERT_EQ(file.indexStep(), 2u);
    struct Case
    {
        std::int64_t time;
        std::uint64_t index;
    };
    // Forwards and back in one run: each seek starts where the last one stood.
    const Case cases[] = {
        {-100, 0},        {0, 0},         {150, 1},       {200, 2},           {1'999'900, 19999},
        {1'999'901, 20000}, {5'000'000, 20000}, {1'234'567, 12345}, {50, 0}, {1'234'500, 12345},
        {1'999'900, 19999}, {1'000'000, 10000}, {999'999, 9999},
    };
    for (const Case& each : cases) {
        view.seekTime(each.time);
        EXPECT_EQ(view.currentIndex(), each.index) << "time " << each.time;
        if (each.index == 20000)
            EXPECT_EQ(view.currentTime(), file.endTime());
        else
            EXPECT_EQ(view.currentTime(), static_cast<std::int64_t>(each.index * 100));
    }
}

TEST_F(ITLogViewTest, AFileOfOneRecordStandsOnItForEveryTime)
{
    openFile(rising(1));
    for (const std::int64_t time : {-5, 0, 7, 1'000'000'000}) {
        view.seekTime(time);
        EXPECT_EQ(view.currentIndex(), 0u) << time;
        EXPECT_EQ(view.currentTime(), 0);
    }
}

TEST_F(ITLogViewTest, TheLastWindowEndsAtTheFileEnd)
{
    // 100 000 records of 12 bytes: 1.2 MB, windows of 1 048 572 bytes.
    openFile(rising(100000));
    EXPECT_EQ(view.windowSize(), 1048572u);
    ASSERT_TRUE(view.seekRecord(99999));
    EXPECT_EQ(view.currentTime(), 9'999'900);
    EXPECT_EQ(view.windowStart() % file.allocationGranularity(), 0u);
    EXPECT_LE(view.windowStart() + view.windowSize(), static_cast<std::uint64_t>(file.fileSize()));
    EXPECT_GE(view.recordsInWindow(), 1u);
    // Back to the start maps a window there again.
    ASSERT_TRUE(view.seekRecord(0));
    EXPECT_EQ(view.windowStart(), 0u);
    EXPECT_EQ(view.currentTime(), 0);
    EXPECT_FALSE(view.seekRecord(100000));
    EXPECT_EQ(view.currentIndex(), 100000u);
    EXPECT_EQ(view.currentTime(), file.endTime());
}

TEST_F(ITLogViewTest, FallingTimesDropTheIndexAndSearchesStillFindTheRecords)
{
    // Every record is in the index; the last one's time falls back before the second record's.
    auto layout = rising(8000);
    layout.records.back()[0] = layout.records[0][0] + 1;
    layout.records.back()[1] = layout.records[0][1];
    openFile(layout);
    EXPECT_TRUE(file.timeIndex().empty());
    EXPECT_EQ(file.endTime(), 100);
    for (std::uint64_t record = 0; record + 1 < 8000; record += 131) {
        view.seekTime(static_cast<std::int64_t>(record * 100));
        EXPECT_EQ(view.currentIndex(), record);
    }
    view.seekTime(799'800);
    EXPECT_EQ(view.currentIndex(), 7998u);
    view.seekTime(350);
    EXPECT_EQ(view.currentIndex(), 3u);
}

TEST_F(ITLogViewTest, AFileThatShrinksUnderAViewRaisesTheMappingError)
{
    const auto path = write("shrink.itlog", rising(100000));
    file.open(text(path));
    view.attach(file);
    ASSERT_TRUE(view.seekRecord(10));
    EXPECT_EQ(view.currentTime(), 1000);
    // Cut to the header and a few records: the rest of the window is gone.
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(file.dataOffset() + 12 * 20));
    try {
        view.seekRecord(80000);
        ADD_FAILURE() << "the read went through";
    } catch (const kelm::WinApiException& error) {
        EXPECT_TRUE(error.message().startsWith(kelm::String(L"Failed to map view of the log file.")))
            << error.message().toUtf8();
    }
    // A new view finds nothing there either: the window would lie outside the file now.
    vlx::MappedLogView another;
    another.attach(file);
    EXPECT_THROW(another.seekRecord(99000), kelm::WinApiException);
}

TEST_F(ITLogTest, SamplesOfAShrunkFileRaiseTheMappingErrorToTheReader)
{
    const auto path = write("shrink.itlog", rising(100000));
    auto source = open(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(samples(*source, 2, 0, 4).size(), 4u);
    // The limits workers read the file too: only this thread's reads meet the cut.
    waitForLimits(*source);
    const std::size_t views = source->freeViewCount();
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(source->file().dataOffset() + 12 * 20));
    EXPECT_THROW(samples(*source, 2, 0, 90000), kelm::WinApiException);
    std::int64_t index = 0;
    EXPECT_THROW(source->sampleIndexAt(2, 9'000'000, index), kelm::WinApiException);
    // The views went back to the pool.
    EXPECT_EQ(source->freeViewCount(), views);
}

} // namespace
