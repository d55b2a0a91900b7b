#include "system/vzve9_logmemory.h"

#include "base/vzve9_retained.h"
#include "system/vzve9_datamgr.h"
#include "system/vzve9_systemstate.h"

#include <algorithm>
#include <cstring>

namespace vzve9 {

namespace {

constexpr std::uint16_t LastLogNumber = 0x7FFF;
constexpr std::uint16_t ListEnd = 0xFFFF;
constexpr std::uint8_t GroupEnd = 0xFF;
// An event needs its 12 bytes and the closing 0xFF 0xFF below the page's end.
constexpr std::uint32_t EventRoomLimit = 2034;
// The closing 0xFF 0xFF after the event records.
constexpr std::uint32_t EventAreaEnd = 2;
// Retained entries of the area's block tables, 6 bytes each, cleared with a fresh area.
constexpr std::uint32_t FirstRetainedEntry = 396;
constexpr std::uint32_t LastRetainedEntry = 1163;
constexpr std::uint32_t RetainedEntryBytes = 6;
// Event kinds above this are counted.
constexpr std::uint8_t LastPlainKind = 31;

std::uint16_t readU16(const std::uint8_t* bytes) noexcept
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

void writeU16(std::uint8_t* bytes, std::uint16_t value) noexcept
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

}   // namespace

LogMemory::LogMemory(FlashDevice& flash, DataMgr* data, const SerialFieldSource* serial, SystemState& state) noexcept
    : m_flash(flash), m_data(data), m_serial(serial), m_state(state)
{
    AreaWords area;
    area.startBlock = static_cast<std::uint16_t>(retainedRead(RetainedStartBlock));
    area.currentBlock = static_cast<std::uint16_t>(retainedRead(RetainedCurrentBlock));
    area.pageWord = static_cast<std::uint16_t>(retainedRead(RetainedPageWord));
    construct(area);
}

LogMemory::LogMemory(FlashDevice& flash, DataMgr* data, const SerialFieldSource* serial, SystemState& state,
                     const AreaWords& area) noexcept
    : m_flash(flash), m_data(data), m_serial(serial), m_state(state)
{
    construct(area);
}

void LogMemory::construct(const AreaWords& area) noexcept
{
    switch (m_flash.type()) {
    case 0:
        m_flags = Stopped;
        break;
    case 2:
        m_flags = Worn;
        break;
    case 1:
        m_flags = UnknownPart;
        return;
    default:
        m_flags = MemoryError;
        return;
    }
    m_startBlock = area.startBlock;
    m_currentBlock = area.currentBlock;
    m_pageWord = area.pageWord;
    if ((m_currentBlock & AreaFullBit) != 0) {
        m_flags |= Full;
        return;
    }
    // Words that do not describe a place in the area start a fresh one: beside the stored
    // marks, a block past the area's end or a page past a block's would walk outside it.
    const auto inArea = [](std::uint16_t block) { return block >= FlashLogFirstBlock && block <= FlashLogLastBlock; };
    bool fresh = false;
    if ((m_pageWord >> 8) != (FreshPageWord >> 8) || !inArea(m_startBlock) || !inArea(m_currentBlock)
        || page() >= FlashPagesPerBlock) {
        for (std::uint32_t block = FlashLogFirstBlock; block <= FlashLogLastBlock; ++block)
            m_flash.eraseBlock(block);
        m_startBlock = FlashLogFirstBlock;
        m_currentBlock = FlashLogFirstBlock;
        m_pageWord = FreshPageWord;
        retainedWrite(RetainedStartBlock, &m_startBlock, sizeof m_startBlock);
        retainedWrite(RetainedCurrentBlock, &m_currentBlock, sizeof m_currentBlock);
        retainedWrite(RetainedPageWord, &m_pageWord, sizeof m_pageWord);
        static constexpr std::uint8_t Zero[RetainedEntryBytes] = {};
        for (std::uint32_t entry = FirstRetainedEntry; entry <= LastRetainedEntry; entry += RetainedEntryBytes)
            retainedWrite(entry, Zero, sizeof Zero);
        fresh = true;
    }
    // A read that leaves the buffer as it was finds an erased page, not whatever the buffer held.
    m_page.fill(0xFF);
    m_flash.readPage(m_currentBlock, page(), m_page.data());
    if (m_page[0] != 0xFF)
        advance();
    if (!fresh && (m_currentBlock & AreaFullBit) == 0) {
        std::uint16_t block = m_currentBlock;
        std::uint16_t previous = 0;
        if (page() > 0) {
            previous = static_cast<std::uint16_t>(page() - 1);
        } else {
            block = block == FlashLogFirstBlock ? static_cast<std::uint16_t>(FlashLogLastBlock)
                                                : static_cast<std::uint16_t>(block - 1);
            previous = FlashPagesPerBlock - 1;
        }
        m_page.fill(0xFF);
        m_flash.readPage(block, previous, m_page.data());
        const std::uint16_t number = readU16(m_page.data());
        m_logNumber = number == 0xFFFF ? 0 : static_cast<std::uint16_t>(number & LastLogNumber);
        m_page.fill(0xFF);
    }
}

void LogMemory::setCodeList(const void* words, std::uint32_t byteSize) noexcept
{
    m_codes = static_cast<const std::uint8_t*>(words);
    m_codeBytes = words ? byteSize : 0;
    m_codePosition = 0;
}

void LogMemory::setInterval(std::int32_t ms) noexcept
{
    m_interval = ms < 1 ? 1u : static_cast<std::uint32_t>(ms);
}

void LogMemory::start() noexcept
{
    if ((m_flags & (MemoryError | SetupError | Running | Full | UnknownPart)) != 0)
        return;
    const std::uint32_t now = m_state.millisecondCounter;
    m_logStart = now;
    m_nextSample = 0;
    m_pendingTime = 0;
    if ((m_flags & Overrun) != 0)
        m_pendingKind = StartedInOverrun;
    else
        m_pendingKind = now < 3000 ? StartedAtBoot : Started;
    if (m_logNumber < LastLogNumber)
        ++m_logNumber;
    for (Buffer& buffer : m_buffers) {
        writeU16(buffer.events.data(), m_logNumber);
        buffer.sampleBytes = 0;
        buffer.eventBytes = 2;
    }
    m_sideLength = 0;
    m_codePosition = 0;
    m_retainedEntries = RetainedEntryCount;
    m_flags = static_cast<std::uint16_t>((m_flags & ~(Overrun | Stopped)) | Running);
}

void LogMemory::stop() noexcept
{
    m_flags = static_cast<std::uint16_t>((m_flags & ~Running) | Stopped);
}

void LogMemory::markEvent(std::uint8_t kind, std::uint32_t time) noexcept
{
    m_pendingKind = kind;
    m_pendingTime = time;
}

void LogMemory::tick(std::uint32_t now) noexcept
{
    if ((m_flags & Running) == 0 || (m_flags & Overrun) != 0)
        return;
    if (m_pendingKind != NoEvent)
        writeEvent(now);
    if (now < m_logStart + m_nextSample)
        return;
    m_nextSample += m_interval;
    writeGroup();
}

void LogMemory::writeEvent(std::uint32_t now) noexcept
{
    const std::uint32_t time = (m_pendingTime != 0 ? m_pendingTime : now) - m_logStart;
    m_pendingTime = 0;
    Buffer& buffer = m_buffers[m_current];
    if (buffer.sampleBytes + buffer.eventBytes >= EventRoomLimit)
        return;
    const ClockTime& clock = m_state.runningClock;
    std::uint8_t* record = buffer.events.data() + buffer.eventBytes;
    record[0] = m_pendingKind;
    record[1] = clock.year;
    record[2] = clock.month;
    record[3] = clock.day;
    record[4] = clock.hours;
    record[5] = clock.minutes;
    record[6] = clock.seconds;
    record[7] = clock.hundredths;
    for (int i = 0; i < 4; ++i)
        record[8 + i] = static_cast<std::uint8_t>(time >> (8 * i));
    buffer.eventBytes += EventBytes;
    if (m_pendingKind > LastPlainKind)
        ++m_highKinds;
    m_pendingKind = NoEvent;
}

bool LogMemory::codeAt(std::uint32_t position, std::uint16_t& code) const noexcept
{
    if (!m_codes || std::uint64_t{position} + 2 > m_codeBytes)
        return false;
    code = readU16(m_codes + position);
    return true;
}

bool LogMemory::writeGroup() noexcept
{
    std::uint16_t code = 0;
    if (!codeAt(m_codePosition, code))
        m_codePosition = 0;
    // Every code read moves on, and the list's end (marked or not) ends the group: a group never
    // reads more than the list once.
    while (true) {
        if (!codeAt(m_codePosition, code)) {
            m_codePosition = 0;
            return true;
        }
        m_codePosition += 2;
        if (code == ListEnd) {
            m_codePosition = 0;
            return true;
        }
        if ((code & 0xFF) == GroupEnd)
            return true;
        const std::uint8_t source = static_cast<std::uint8_t>(code >> 8);
        const std::size_t words = source >= 0x10 && source <= 0x1F ? ((source & 7u) + 1) / 2 : 1;
        for (std::size_t word = 0; word < words; ++word) {
            if (!writeWord(sample(code, word)))
                return false;
        }
    }
}

std::uint16_t LogMemory::sample(std::uint16_t code, std::size_t word) const noexcept
{
    const std::uint8_t source = static_cast<std::uint8_t>(code >> 8);
    const std::uint8_t index = static_cast<std::uint8_t>(code);
    switch (source) {
    case 0x01:
        return m_data && index < InputRecord::Words ? static_cast<std::uint16_t>(m_data->inputRecord.words[index])
                                                     : Unavailable;
    case 0x02:
        // The timed values of the speed inputs: this display has none.
        return Unavailable;
    case 0x03:
        return m_data && index < DataMgr::LoggedValues ? static_cast<std::uint16_t>(m_data->loggedValues[index])
                                                       : Unavailable;
    case 0x05:
        return m_serial && m_serial->present() ? m_serial->value(index).value : Unavailable;
    case 0x07:
        switch (index) {
        case 0:
            return static_cast<std::uint16_t>(m_state.millisecondCounter);
        case 1:
            return static_cast<std::uint16_t>(m_nextSample);
        case 2:
            return m_currentBlock;
        case 3:
            return page();
        case 4:
            return m_flags;
        default:
            return Unavailable;
        }
    default:
        break;
    }
    if (source >= 0x10 && source <= 0x1F && m_data && word < DataMgr::CanRowBytes / 2)
        return readU16(m_data->canByteRows[index].data() + 2 * word);
    return Unavailable;
}

bool LogMemory::writeWord(std::uint16_t word) noexcept
{
    if ((m_flags & Overrun) != 0) {
        if (m_sideLength + 2 <= PageBytes) {
            writeU16(m_side.data() + m_sideLength, word);
            m_sideLength += 2;
        }
        if (m_sideLength >= PageBytes) {
            m_flags = static_cast<std::uint16_t>((m_flags & ~Running) | Stopped);
            return false;
        }
        return true;
    }
    Buffer& buffer = m_buffers[m_current];
    writeU16(buffer.samples.data() + buffer.sampleBytes, word);
    buffer.sampleBytes += 2;
    checkFull();
    return true;
}

void LogMemory::checkFull() noexcept
{
    const Buffer& buffer = m_buffers[m_current];
    if (buffer.sampleBytes + buffer.eventBytes + EventAreaEnd < PageBytes)
        return;
    const std::uint8_t other = static_cast<std::uint8_t>(1 - m_current);
    if (m_buffers[other].sampleBytes == 0)
        m_current = other;
    else
        m_flags |= Overrun;
}

void LogMemory::flushPass() noexcept
{
    // A log stopped by a full side buffer starts again.
    if ((m_flags & Overrun) != 0 && (m_flags & Stopped) != 0)
        start();
    const std::uint8_t other = static_cast<std::uint8_t>(1 - m_current);
    Buffer& buffer = m_buffers[other];
    if (buffer.sampleBytes + buffer.eventBytes + EventAreaEnd < PageBytes)
        return;
    // A full area has no page left to take it.
    if ((m_currentBlock & AreaFullBit) != 0)
        return;
    buffer.events[buffer.eventBytes] = 0xFF;
    buffer.events[buffer.eventBytes + 1] = 0xFF;
    const std::size_t head = buffer.eventBytes + EventAreaEnd;
    std::memcpy(m_page.data(), buffer.events.data(), head);
    std::memcpy(m_page.data() + head, buffer.samples.data(), std::min<std::size_t>(buffer.sampleBytes, PageBytes - head));
    m_flash.writePage(m_currentBlock, page(), m_page.data());
    ++m_pagesWritten;
    advance();
    buffer.sampleBytes = 0;
    buffer.eventBytes = 2;
    if ((m_flags & Overrun) != 0) {
        // The side buffer goes into the freed buffer with room for its event area and end.
        const std::uint32_t moved = std::min<std::uint32_t>(m_sideLength, PageBytes - 2 - EventAreaEnd);
        std::memcpy(buffer.samples.data(), m_side.data(), moved);
        buffer.sampleBytes = moved;
        m_sideLength = 0;
        m_flags = static_cast<std::uint16_t>(m_flags & ~Overrun);
        m_current = other;
        m_pendingKind = Resumed;
        m_pendingTime = 0;
        checkFull();
    }
}

std::uint16_t LogMemory::nextAreaBlock(std::uint16_t block) noexcept
{
    return block < FlashLogFirstBlock || block >= FlashLogLastBlock ? static_cast<std::uint16_t>(FlashLogFirstBlock)
                                                                     : static_cast<std::uint16_t>(block + 1);
}

void LogMemory::advance() noexcept
{
    ++m_pageWord;
    if (page() < FlashPagesPerBlock)
        return;
    // The stub device has no blocks to walk: the area's own geometry gives the next one.
    const std::uint16_t next = nextAreaBlock(m_currentBlock);
    if (next == m_startBlock) {
        m_currentBlock |= AreaFullBit;
        m_flags = static_cast<std::uint16_t>((m_flags & ~Running) | Full);
        return;
    }
    m_currentBlock = next;
    m_pageWord = FreshPageWord;
}

std::uint32_t LogMemory::freeKiB() const noexcept
{
    if ((m_currentBlock & AreaFullBit) != 0)
        return 0;
    const std::int64_t start = m_startBlock, current = m_currentBlock;
    std::int64_t free = 0;
    if (current < start)
        free = (start - current) * BlockKiB;
    else
        free = (start - current + AreaBlocks) * BlockKiB - std::int64_t{page()} * 2;
    return free < 0 ? 0u : static_cast<std::uint32_t>(free);
}

std::uint32_t LogMemory::freePercent() const noexcept
{
    return static_cast<std::uint32_t>(std::uint64_t{freeKiB()} * 100 / CapacityKiB);
}

}   // namespace vzve9
