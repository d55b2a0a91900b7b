// The display's data logger: at a fixed interval it appends a group of 16-bit sample words to one
// of two 2048-byte page buffers, adds time-stamped event records, and writes each full page into
// the next page of a circular area of flash blocks. Sampling runs in the tick, flushing in the
// update pass; the second buffer lets sampling go on while the first waits for its flush, and a
// side buffer takes the samples of an overrun until a buffer is free again.
//
// Page layout: u16 log number, 12-byte event records, 0xFF 0xFF, then the sample words; 2048
// bytes in all. Event record: kind, running-clock year, month, day, hours, minutes, seconds,
// hundredths, then u32 milliseconds since the log start (all little-endian).
#pragma once

#include "channels/vzve9_channelsystem.h"
#include "system/vzve9_flashdevice.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vzve9 {

class DataMgr;
class SystemState;

class LogMemory final : public LogMemoryFigures
{
public:
    enum Flag : std::uint16_t
    {
        MemoryError = 0x0001,
        SetupError = 0x0002,
        Running = 0x0004,
        Full = 0x0008,
        SpaceLow = 0x0010,
        Looped = 0x0020,
        Initialising = 0x0040,
        Worn = 0x0080,
        UnknownPart = 0x0100,
        Overrun = 0x0200,
        Stopped = 0x0400,
    };

    // Event kinds.
    static constexpr std::uint8_t NoEvent = 255;
    static constexpr std::uint8_t StartedAtBoot = 0;
    static constexpr std::uint8_t Started = 2;
    static constexpr std::uint8_t Resumed = 5;
    static constexpr std::uint8_t StartedInOverrun = 6;
    static constexpr std::uint8_t LapMarker = 32;

    static constexpr std::size_t PageBytes = FlashPageBytes;
    static constexpr std::size_t EventBytes = 12;
    static constexpr std::uint16_t AreaBlocks = FlashLogLastBlock - FlashLogFirstBlock + 1;
    static constexpr std::uint32_t BlockKiB = FlashPagesPerBlock * FlashPageBytes / 1024;
    static constexpr std::uint16_t AreaFullBit = 0x8000;
    static constexpr std::uint16_t FreshPageWord = 0x8000;
    static constexpr std::uint16_t Unavailable = 0x5A5A;
    static constexpr std::uint32_t DefaultInterval = 10;
    static constexpr std::uint32_t RetainedEntryCount = 127;

    // Where the area's three words are kept in the retained store.
    static constexpr std::uint32_t RetainedStartBlock = 390;
    static constexpr std::uint32_t RetainedCurrentBlock = 392;
    static constexpr std::uint32_t RetainedPageWord = 394;

    // The area as the retained store keeps it.
    struct AreaWords
    {
        std::uint16_t startBlock = 0;
        std::uint16_t currentBlock = 0;
        std::uint16_t pageWord = 0;
    };

    struct Buffer
    {
        std::uint32_t sampleBytes = 0;
        std::uint32_t eventBytes = 2;
        std::array<std::uint8_t, PageBytes> samples{};
        std::array<std::uint8_t, PageBytes> events{};
    };

    // Over the boot's devices; the data manager and the serial source may be null (their codes
    // then sample 0x5A5A). The area's words come from the retained store.
    LogMemory(FlashDevice& flash, DataMgr* data, const SerialFieldSource* serial, SystemState& state) noexcept;
    // The same with the area's words given, as a store that keeps them would give them.
    LogMemory(FlashDevice& flash, DataMgr* data, const SerialFieldSource* serial, SystemState& state,
              const AreaWords& area) noexcept;

    // The list of sample codes, in place, read little-endian and never past byteSize; sampling
    // restarts at its start. The caller keeps the words alive while they are set.
    void setCodeList(const void* words, std::uint32_t byteSize) noexcept;
    // The sample period in milliseconds; below 1 it is 1.
    void setInterval(std::int32_t ms) noexcept;
    void start() noexcept;
    void stop() noexcept;
    // Written before the next samples; a time of 0 is the tick that writes it.
    void markEvent(std::uint8_t kind, std::uint32_t time) noexcept;
    // The per-millisecond sampling step.
    void tick(std::uint32_t now) noexcept;
    // The update pass: the full buffer that is not being filled goes to flash.
    void flushPass() noexcept;

    bool present() const noexcept override { return true; }
    std::uint32_t statusWord() const noexcept override { return m_flags; }
    std::uint32_t freeKiB() const noexcept override;
    std::uint32_t freePercent() const noexcept;

    std::uint16_t flags() const noexcept { return m_flags; }
    bool running() const noexcept { return (m_flags & Running) != 0; }
    std::uint16_t logNumber() const noexcept { return m_logNumber; }
    std::uint16_t startBlock() const noexcept { return m_startBlock; }
    std::uint16_t currentBlock() const noexcept { return m_currentBlock; }
    std::uint16_t pageWord() const noexcept { return m_pageWord; }
    std::uint8_t pendingEvent() const noexcept { return m_pendingKind; }
    std::uint32_t interval() const noexcept { return m_interval; }
    std::uint32_t highKindEvents() const noexcept { return m_highKinds; }
    std::uint8_t currentBuffer() const noexcept { return m_current; }
    const Buffer& buffer(std::size_t which) const noexcept { return m_buffers[which & 1]; }
    std::uint32_t sideLength() const noexcept { return m_sideLength; }
    // The stub flash keeps nothing: the last page assembled, and how many were.
    const std::array<std::uint8_t, PageBytes>& lastPage() const noexcept { return m_page; }
    std::uint32_t pagesWritten() const noexcept { return m_pagesWritten; }

private:
    void construct(const AreaWords& area) noexcept;
    std::uint16_t page() const noexcept { return static_cast<std::uint16_t>(m_pageWord & 0xFF); }
    // The block after this one in the area, round from its last to its first.
    static std::uint16_t nextAreaBlock(std::uint16_t block) noexcept;
    void advance() noexcept;
    void writeEvent(std::uint32_t now) noexcept;
    // One group of codes; false when a word could not be written.
    bool writeGroup() noexcept;
    bool writeWord(std::uint16_t word) noexcept;
    // After a word or a moved side buffer: a buffer too full for the next word is left.
    void checkFull() noexcept;
    std::uint16_t sample(std::uint16_t code, std::size_t word) const noexcept;
    bool codeAt(std::uint32_t position, std::uint16_t& code) const noexcept;

    FlashDevice& m_flash;
    DataMgr* m_data;
    const SerialFieldSource* m_serial;
    SystemState& m_state;

    std::uint16_t m_flags = Initialising;
    std::uint8_t m_pendingKind = NoEvent;
    std::uint32_t m_pendingTime = 0;
    std::uint16_t m_logNumber = 0;
    const std::uint8_t* m_codes = nullptr;
    std::uint32_t m_codeBytes = 0;
    std::uint32_t m_codePosition = 0;
    std::uint32_t m_logStart = 0;
    std::uint32_t m_nextSample = 0;
    std::uint32_t m_interval = DefaultInterval;
    std::uint16_t m_startBlock = 0;
    std::uint16_t m_currentBlock = 0;
    std::uint16_t m_pageWord = 0;
    std::uint8_t m_current = 0;
    std::array<Buffer, 2> m_buffers{};
    std::array<std::uint8_t, PageBytes> m_page{};
    std::array<std::uint8_t, PageBytes> m_side{};
    std::uint32_t m_sideLength = 0;
    std::uint32_t m_retainedEntries = RetainedEntryCount;
    std::uint32_t m_highKinds = 0;
    std::uint32_t m_pagesWritten = 0;
};

}   // namespace vzve9
