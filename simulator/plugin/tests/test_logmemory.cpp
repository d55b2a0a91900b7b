// The log memory: construction by flash type and area words, starting and stopping, sample groups
// by code, event records, the two page buffers with the side buffer of an overrun, the pages as
// assembled (checked against bytes built by hand) and the walk of the circular area.
#include "firmware_fixture.h"
#include "systemchannels_fixture.h"

#include "channels/vzve9_channelsystem.h"
#include "system/vzve9_datamgr.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_flashdevice.h"
#include "system/vzve9_logmemory.h"
#include "system/vzve9_serialsources.h"
#include "system/vzve9_systemstate.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using vzve9::LogMemory;
using Words = std::vector<std::uint16_t>;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t Stopped = LogMemory::Stopped, Running = LogMemory::Running, Full = LogMemory::Full,
                        Overrun = LogMemory::Overrun;
constexpr std::uint16_t ListEnd = 0xFFFF;
constexpr std::uint32_t Capacity = 204672;

void putU16(Bytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(Bytes& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Words wordsOf(const std::uint8_t* bytes, std::size_t count)
{
    Words words;
    for (std::size_t i = 0; i + 1 < count; i += 2)
        words.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
    return words;
}

Words samplesOf(const LogMemory::Buffer& buffer)
{
    return wordsOf(buffer.samples.data(), buffer.sampleBytes);
}

// A group of `count` copies of a code closed by the list's end.
Words repeated(std::uint16_t code, std::size_t count)
{
    Words list(count, code);
    list.push_back(ListEnd);
    return list;
}

class LogMemoryTest : public testing::Test
{
protected:
    LogMemoryTest() { state.millisecondCounter = 5000; }

    std::unique_ptr<LogMemory> make(const LogMemory::AreaWords* area = nullptr)
    {
        return area ? std::make_unique<LogMemory>(flash, &data, &serial, state, *area)
                    : std::make_unique<LogMemory>(flash, &data, &serial, state);
    }
    void useList(LogMemory& log, Words list)
    {
        codes = std::move(list);
        log.setCodeList(codes.data(), static_cast<std::uint32_t>(codes.size() * 2));
    }
    // The tick's step for each of the next milliseconds.
    void run(LogMemory& log, int ms)
    {
        for (int i = 0; i < ms; ++i)
            log.tick(++state.millisecondCounter);
    }

    vzve9::FlashDevice flash;
    vzve9::SystemState state;
    vzve9::DataMgr data;
    systemtest::FakeSerialSource serial;
    Words codes;
    std::unique_ptr<LogMemory> log = make();
};

TEST_F(LogMemoryTest, FlashTypeDecidesWhetherALogCanStart)
{
    const struct
    {
        std::uint8_t type;
        std::uint16_t flags;
        bool starts;
    } cases[] = {{0, Stopped, true}, {2, LogMemory::Worn, true}, {1, LogMemory::UnknownPart, false},
                 {3, LogMemory::MemoryError, false}, {255, LogMemory::MemoryError, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.type});
        vzve9::FlashDevice device(c.type);
        LogMemory memory(device, &data, &serial, state);
        EXPECT_EQ(memory.statusWord(), c.flags);
        EXPECT_TRUE(memory.present());
        memory.start();
        EXPECT_EQ(memory.running(), c.starts);
        if (!c.starts) {
            EXPECT_EQ(memory.statusWord(), c.flags);
        }
    }
}

TEST_F(LogMemoryTest, FreshAreaStartsAndStops)
{
    EXPECT_EQ(log->statusWord(), Stopped);
    EXPECT_EQ(log->startBlock(), 449);
    EXPECT_EQ(log->currentBlock(), 449);
    EXPECT_EQ(log->pageWord(), 0x8000);
    EXPECT_EQ(log->logNumber(), 0);
    EXPECT_EQ(log->interval(), 10u);
    EXPECT_EQ(log->freeKiB(), Capacity);
    EXPECT_EQ(log->freePercent(), 100u);
    log->start();
    EXPECT_EQ(log->statusWord(), Running);
    EXPECT_EQ(log->logNumber(), 1);
    // A running log refuses a second start: the number stays.
    log->start();
    EXPECT_EQ(log->logNumber(), 1);
    log->stop();
    EXPECT_EQ(log->statusWord(), Stopped);
    log->start();
    EXPECT_EQ(log->logNumber(), 2);
}

TEST_F(LogMemoryTest, AreaWordsAndTheFreeFigure)
{
    const struct
    {
        LogMemory::AreaWords area;
        std::uint16_t start, current, pageWord;
        std::uint32_t free;
    } cases[] = {
        // Words that place no block in the area give a fresh one.
        {{0, 0, 0}, 449, 449, 0x8000, Capacity},
        {{449, 449, 0x0005}, 449, 449, 0x8000, Capacity},
        {{449, 2048, 0x8000}, 449, 449, 0x8000, Capacity},
        {{449, 600, 0x8040}, 449, 449, 0x8000, Capacity},
        // A place in the area is kept.
        {{449, 600, 0x8005}, 449, 600, 0x8005, (449 - 600 + 1599) * 128 - 10},
        {{600, 500, 0x8000}, 600, 500, 0x8000, 100 * 128},
        {{600, 599, 0x803F}, 600, 599, 0x803F, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.startBlock << " " << c.area.currentBlock << " " << c.area.pageWord);
        const auto memory = make(&c.area);
        EXPECT_EQ(memory->startBlock(), c.start);
        EXPECT_EQ(memory->currentBlock(), c.current);
        EXPECT_EQ(memory->pageWord(), c.pageWord);
        EXPECT_EQ(memory->freeKiB(), c.free);
        EXPECT_EQ(memory->freePercent(), c.free * 100 / Capacity);
    }
}

TEST_F(LogMemoryTest, TenTicksOfATenMillisecondIntervalWriteOneGroup)
{
    useList(*log, {0x0700, ListEnd});
    log->start();
    Words written;
    for (int ms = 1; ms <= 40; ++ms) {
        run(*log, 1);
        const Words now = samplesOf(log->buffer(0));
        if (now.size() > written.size())
            written = now;
    }
    // Groups at the first tick and every tenth after it, each the counter of its tick.
    EXPECT_EQ(written, (Words{5001, 5010, 5020, 5030, 5040}));

    log->setInterval(0);
    EXPECT_EQ(log->interval(), 1u);
    log->setInterval(-1);
    EXPECT_EQ(log->interval(), 1u);
    log->setInterval(25);
    EXPECT_EQ(log->interval(), 25u);
}

TEST_F(LogMemoryTest, GroupsEndAtTheirEndCodeAndTheListWraps)
{
    const struct
    {
        const char* name;
        Words list;
        std::uint32_t byteSize;   // 0: the whole list
        Words want;               // the words of four groups
    } cases[] = {
        // 0x05FF ends the first group; the next starts after it.
        {"end code", {0x0700, 0x05FF, 0x0701, ListEnd}, 0, {5001, 2, 5003, 4}},
        // Without 0xFFFF the list ends at its size.
        {"no list end", {0x0700, 0x07FF, 0x0704}, 0, {5001, Running, 5003, Running}},
        // An odd last byte is no code.
        {"odd size", {0x0700, 0x0704}, 3, {5001, 5002, 5003, 5004}},
        {"empty", {0x0700}, 1, {}},
        {"only the end", {ListEnd}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto memory = make();
        codes = c.list;
        memory->setCodeList(codes.data(), c.byteSize ? c.byteSize : static_cast<std::uint32_t>(codes.size() * 2));
        memory->setInterval(1);
        state.millisecondCounter = 5000;
        memory->start();
        run(*memory, 4);
        EXPECT_EQ(samplesOf(memory->buffer(0)), c.want);
    }
}

TEST_F(LogMemoryTest, EveryCodeSamplesItsSource)
{
    data.inputRecord.words[3] = -2;
    data.loggedValues[5] = 0x12345;
    data.canByteRows[9] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    serial.fields = {0, 0, 0xBEEF};
    const Words list = {
        0x0103, 0x0110,                   // input word 3; no input 16
        0x0305, 0x0380,                   // logged value 5 (low 16 bits); no value 128
        0x0502,                           // the serial field
        0x0700, 0x0701, 0x0702, 0x0703, 0x0704, 0x0705,
        0x0200, 0x0400, 0x0600, 0x0000, 0x0800, 0x2000,
        0x1009,                           // (0 + 1) / 2: no word
        0x1109, 0x1309, 0x1709, 0x1F09,   // 1, 2, 4 and 4 words of the row
        ListEnd,
    };
    const struct
    {
        bool serialPresent;
        std::uint16_t serialWord;
    } cases[] = {{true, 0xBEEF}, {false, 0x5A5A}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serialPresent);
        serial.active = c.serialPresent;
        const auto memory = make();
        useList(*memory, list);
        state.millisecondCounter = 70000;
        memory->start();
        run(*memory, 1);
        const Words want = {
            0xFFFE, 0x5A5A, 0x2345, 0x5A5A, c.serialWord, 70001 & 0xFFFF, 10, 449, 0, Running, 0x5A5A,
            0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A,
            0x2211,
            0x2211, 0x4433,
            0x2211, 0x4433, 0x6655, 0x8877,
            0x2211, 0x4433, 0x6655, 0x8877,
        };
        EXPECT_EQ(samplesOf(memory->buffer(0)), want);
    }
    // Without a data manager or a serial source their codes are unavailable.
    LogMemory bare(flash, nullptr, nullptr, state);
    useList(bare, {0x0103, 0x0305, 0x0502, 0x1309, ListEnd});
    bare.start();
    run(bare, 1);
    EXPECT_EQ(samplesOf(bare.buffer(0)), Words(5, 0x5A5A));
}

TEST_F(LogMemoryTest, StartEventKindFollowsTheUptime)
{
    const struct
    {
        std::uint32_t now;
        std::uint8_t kind;
    } cases[] = {{2000, 0}, {2999, 0}, {3000, 2}, {5000, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        const auto memory = make();
        state.millisecondCounter = c.now;
        memory->start();
        EXPECT_EQ(memory->pendingEvent(), c.kind);
        run(*memory, 1);
        EXPECT_EQ(memory->pendingEvent(), LogMemory::NoEvent);
        EXPECT_EQ(memory->buffer(0).events[2], c.kind);
    }
}

TEST_F(LogMemoryTest, FirstPageHoldsTheLogNumberTheStartEventAndTheSamples)
{
    state.runningClock = {45, 13, 78, 56, 31, 12, 26, 3};
    useList(*log, {0x0700, ListEnd});
    log->setInterval(1);
    log->start();
    // The start event and 1016 samples fill the first buffer: 2 + 12 + 2 + 2032 bytes.
    run(*log, 1016);
    EXPECT_EQ(log->currentBuffer(), 1);
    log->flushPass();
    ASSERT_EQ(log->pagesWritten(), 1u);

    Bytes want;
    putU16(want, 1);
    want.insert(want.end(), {2, 26, 12, 31, 13, 45, 56, 78});
    putU32(want, 1);
    want.insert(want.end(), {0xFF, 0xFF});
    for (std::uint32_t t = 5001; t <= 6016; ++t)
        putU16(want, static_cast<std::uint16_t>(t));
    ASSERT_EQ(want.size(), 2048u);
    EXPECT_EQ(Bytes(log->lastPage().begin(), log->lastPage().end()), want);
    EXPECT_EQ(log->pageWord(), 0x8001);
    EXPECT_EQ(log->freeKiB(), Capacity - 2);

    // A lap marker lands in the buffer being filled, timed from the log start.
    log->markEvent(LogMemory::LapMarker, 6100);
    run(*log, 1);
    const auto& events = log->buffer(1).events;
    EXPECT_EQ(Bytes(events.begin() + 2, events.begin() + 14), (Bytes{32, 26, 12, 31, 13, 45, 56, 78, 0x4C, 0x04, 0, 0}));
    EXPECT_EQ(log->buffer(1).eventBytes, 14u);
    EXPECT_EQ(log->highKindEvents(), 1u);
}

TEST_F(LogMemoryTest, AnEventWithoutRoomWaitsForTheNextBufferAndTakesItsTime)
{
    useList(*log, {0x0700, ListEnd});
    log->setInterval(1);
    log->start();
    // 14 event bytes and 1010 samples: 2034, no room for another record.
    run(*log, 1010);
    log->markEvent(LogMemory::LapMarker, 5500);
    run(*log, 1);
    EXPECT_EQ(log->pendingEvent(), LogMemory::LapMarker);
    EXPECT_EQ(log->buffer(0).eventBytes, 14u);
    run(*log, 6);   // the first buffer is full after 1016 samples: the marker goes into the second
    EXPECT_EQ(log->pendingEvent(), LogMemory::NoEvent);
    const auto& events = log->buffer(1).events;
    // Written at the tick after the switch, 6017 - 5000 ms, not at the marked 500 ms.
    EXPECT_EQ(Bytes(events.begin() + 10, events.begin() + 14), (Bytes{0xF9, 0x03, 0, 0}));
}

TEST_F(LogMemoryTest, OverrunSpillsIntoTheSideBufferAndResumesAfterTheFlush)
{
    // Groups of eight: the group that fills the second buffer leaves two words for the side.
    useList(*log, repeated(0x0700, 8));
    log->setInterval(1);
    log->start();
    run(*log, 127);   // 1016 samples: the first buffer is full
    EXPECT_EQ(log->currentBuffer(), 1);
    run(*log, 128);   // 1022 more fill the second
    EXPECT_EQ(log->flags() & Overrun, Overrun);
    EXPECT_EQ(log->sideLength(), 4u);
    EXPECT_EQ(log->flags() & Running, Running);
    // In an overrun the tick samples nothing.
    run(*log, 20);
    EXPECT_EQ(log->sideLength(), 4u);

    log->flushPass();
    EXPECT_EQ(log->pagesWritten(), 1u);
    EXPECT_EQ(log->flags() & Overrun, 0);
    EXPECT_EQ(log->currentBuffer(), 0);
    EXPECT_EQ(log->sideLength(), 0u);
    // The side buffer's two words lead the freed buffer; the next record is the resumption.
    const Words moved = samplesOf(log->buffer(0));
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(log->pendingEvent(), LogMemory::Resumed);
    run(*log, 1);
    EXPECT_EQ(log->buffer(0).events[2], LogMemory::Resumed);
    EXPECT_EQ(log->buffer(0).eventBytes, 14u);
    EXPECT_EQ(samplesOf(log->buffer(0)).size(), 10u);
    // The second buffer goes out on the next pass.
    log->flushPass();
    EXPECT_EQ(log->pagesWritten(), 2u);
    EXPECT_EQ(log->buffer(1).sampleBytes, 0u);
}

TEST_F(LogMemoryTest, AFullSideBufferStopsTheLogAndTheNextPassRestartsIt)
{
    // One group larger than both buffers and the side buffer together.
    useList(*log, repeated(0x0700, 3100));
    log->start();
    run(*log, 1);
    EXPECT_EQ(log->sideLength(), 2048u);
    EXPECT_EQ(log->flags() & Stopped, Stopped);
    EXPECT_EQ(log->flags() & Running, 0);
    EXPECT_EQ(log->flags() & Overrun, Overrun);

    log->flushPass();
    EXPECT_EQ(log->flags() & (Running | Overrun | Stopped), Running);
    EXPECT_EQ(log->logNumber(), 2);
    EXPECT_EQ(log->pendingEvent(), LogMemory::StartedInOverrun);
    EXPECT_EQ(log->pagesWritten(), 0u);   // the restart empties both buffers
    EXPECT_EQ(log->sideLength(), 0u);
}

TEST_F(LogMemoryTest, PagesWalkTheAreaBlockByBlock)
{
    // About one page per tick, flushed on every pass.
    useList(*log, repeated(0x0703, 1000));
    log->setInterval(1);
    log->start();
    const struct
    {
        std::uint32_t pages;
        std::uint16_t block, pageWord;
    } marks[] = {{1, 449, 0x8001}, {63, 449, 0x803F}, {64, 450, 0x8000}, {65, 450, 0x8001}};
    std::size_t mark = 0;
    for (int pass = 0; pass < 200 && mark < std::size(marks); ++pass) {
        run(*log, 1);
        log->flushPass();
        if (log->pagesWritten() == marks[mark].pages) {
            SCOPED_TRACE(marks[mark].pages);
            EXPECT_EQ(log->currentBlock(), marks[mark].block);
            EXPECT_EQ(log->pageWord(), marks[mark].pageWord);
            EXPECT_EQ(log->freeKiB(), Capacity - 2 * marks[mark].pages);
            ++mark;
        }
    }
    EXPECT_EQ(mark, std::size(marks));
    EXPECT_EQ(log->flags() & (Running | Full | Overrun), Running);
}

TEST_F(LogMemoryTest, FullAreaReadsNoFreeSpaceAndRefusesToStart)
{
    // The last page of the area's last block before the start block.
    const LogMemory::AreaWords lastPage{449, 2047, 0x803F};
    auto memory = make(&lastPage);
    EXPECT_EQ(memory->freeKiB(), 2u);
    useList(*memory, repeated(0x0700, 1100));
    memory->start();
    run(*memory, 1);
    memory->flushPass();
    EXPECT_EQ(memory->pagesWritten(), 1u);
    EXPECT_EQ(memory->currentBlock(), 0x8000 | 2047);
    EXPECT_EQ(memory->flags() & (Full | Running), Full);
    EXPECT_EQ(memory->freeKiB(), 0u);
    EXPECT_EQ(memory->freePercent(), 0u);
    // Nothing more goes to flash, and no log starts.
    run(*memory, 1);
    memory->flushPass();
    EXPECT_EQ(memory->pagesWritten(), 1u);
    memory->stop();
    memory->start();
    EXPECT_EQ(memory->flags() & Running, 0);

    // An area stored full is full from construction on.
    const LogMemory::AreaWords full{449, 0x8000 | 1000, 0x8000};
    memory = make(&full);
    EXPECT_EQ(memory->statusWord(), Stopped | Full);
    EXPECT_EQ(memory->freeKiB(), 0u);
    memory->start();
    EXPECT_EQ(memory->flags() & Running, 0);
}

// ---- in the firmware

TEST_F(FirmwareTest, TheTickSamplesAndTheUpdatePassFlushes)
{
    ASSERT_TRUE(start());
    LogMemory* memory = vzve9::firmwareLogMemory();
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->statusWord(), Stopped);
    EXPECT_EQ(memory->freeKiB(), Capacity);
    EXPECT_EQ(memory->freePercent(), 100u);
    // The log figures the channels read are this memory's.
    ASSERT_NE(vzve9::channelSystem(), nullptr);
    EXPECT_EQ(vzve9::channelSystem()->logMemory(), memory);

    static const std::uint16_t list[] = {0x0700, 0xFFFF};
    memory->setCodeList(list, sizeof list);
    memory->start();
    EXPECT_EQ(memory->statusWord(), Running);
    ticks(100);
    // Groups at 1, 10, 20, ... 100 ms.
    EXPECT_EQ(memory->buffer(0).sampleBytes, 22u);
    memory->setInterval(1);
    for (int event = 0; event < 60; ++event)
        fake.timerEvent(plugin, 20);
    EXPECT_EQ(memory->pagesWritten(), 1u);
    EXPECT_EQ(memory->freeKiB(), Capacity - 2);
    memory->stop();
    EXPECT_EQ(memory->statusWord(), Stopped);
}

}   // namespace
