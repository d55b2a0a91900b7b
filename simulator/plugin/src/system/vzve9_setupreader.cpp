/*
 * Reads the binary setup from host memory as nested, length-prefixed sections. checkHeader has to
 * succeed first; the open calls then scan the root record list, whose counts tell how many
 * sections of which kind follow, and skip to the one wanted. From there nextValue delivers records
 * until the section's list ends, with m_limit narrowed to the open section. Readers share
 * g_process, which remembers the flash walk and the channel offsets, so resetProcessState is
 * needed before a different setup is read.
 */
#include "system/vzve9_setupreader.h"

#include "host/vzve9_host.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_flashdevice.h"

#include "setup_binaryrecords.h"

#include "storage_ids.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace vzve9 {

namespace {

using setupbinary::PayloadKind;

constexpr std::uint16_t ScreenPagesKind = setupbinary::PagesRecord;
constexpr std::uint16_t OutputKind = setupbinary::OutputsRecord;
constexpr std::uint16_t ConnectionKind = setupbinary::ConnectionsRecord;
constexpr std::uint16_t BackupKind = setupbinary::BackupsRecord;
constexpr std::uint16_t IdNumRecord = VID_IDNUM;

// Entries 0 to highestCached of offsets are valid and give the positions of the output sections'
// length words; -1 means nothing is cached yet. The array has room for channelCount entries.
struct ProcessState
{
    bool walked = false;
    std::uint32_t walkTotal = 0;
    int highestCached = -1;
    int channelCount = 0;
    std::unique_ptr<std::uint32_t[]> offsets;
};

ProcessState g_process;

bool isCountKind(std::uint16_t id) noexcept
{
    return id == ScreenPagesKind || id == OutputKind || id == ConnectionKind || id == BackupKind;
}

std::uint32_t loadU32(const std::uint8_t* bytes) noexcept
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16
           | std::uint32_t{bytes[3]} << 24;
}

// The simulated flash leaves the region as the host wrote it; the walk only learns the total.
void walkFlash(std::uint8_t* base) noexcept
{
    // Set before anything can fail, so a walk that stops early is not repeated by the next reader.
    g_process.walked = true;
    g_process.walkTotal = 0;
    FlashDevice fallback;
    const FlashDevice* flash = firmwareFlashDevice() ? firmwareFlashDevice() : &fallback;
    if (!base)
        return;
    std::int32_t block = FlashSetupFirstBlock;
    while (block >= 0 && flash->isBadBlock(static_cast<std::uint32_t>(block)))
        block = flash->nextBlockUpTo(block, FlashSetupLastBlock);
    std::uint64_t read = 0;
    std::uint64_t total = 0;
    while (block >= 0) {
        for (std::uint32_t page = 0; page < FlashPagesPerBlock; ++page) {
            if (read + FlashPageBytes > SetupFileReader::RegionBytes)
                return;
            if (!flash->readPage(static_cast<std::uint32_t>(block), page, base + read))
                return;
            // The first page must begin with the magic and supplies the total length, which
            // decides how many pages follow: a total one byte over two pages takes three.
            if (read == 0) {
                if (std::memcmp(base, setupbinary::Magic.data(), setupbinary::MagicComparedSize) != 0)
                    return;
                total = loadU32(base + setupbinary::MainLengthOffset);
                if (total > SetupFileReader::RegionBytes)
                    return;
                g_process.walkTotal = static_cast<std::uint32_t>(total);
            }
            read += FlashPageBytes;
            if (read >= total)
                return;
        }
        do
            block = flash->nextBlockUpTo(block, FlashSetupLastBlock);
        while (block >= 0 && flash->isBadBlock(static_cast<std::uint32_t>(block)));
    }
}

}   // namespace

// Without host memory the limit is 0, so reads fail at their range check. The first reader of the
// process also triggers the flash walk.
SetupFileReader::SetupFileReader() noexcept : m_base(host_mem_pointer(1)), m_limit(RegionBytes)
{
    if (!m_base)
        m_limit = 0;
    if (!g_process.walked)
        walkFlash(host_mem_pointer(1));
}

void SetupFileReader::resetProcessState() noexcept
{
    g_process = ProcessState{};
}

bool SetupFileReader::flashWalked() noexcept
{
    return g_process.walked;
}

// Little-endian: the bytes 0x34 0x12 give 0x1234. When too few bytes remain, neither the value nor
// the position changes; readU32 behaves the same.
bool SetupFileReader::readU16(std::uint16_t& value) noexcept
{
    if (!has(2))
        return false;
    const std::uint8_t* bytes = m_base + m_position;
    value = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    m_position += 2;
    return true;
}

bool SetupFileReader::readU32(std::uint32_t& value) noexcept
{
    if (!has(4))
        return false;
    value = loadU32(m_base + m_position);
    m_position += 4;
    return true;
}

bool SetupFileReader::readBytes(void* destination, std::uint32_t count) noexcept
{
    if (!has(count))
        return false;
    if (count != 0)
        std::memcpy(destination, m_base + m_position, count);
    m_position += count;
    return true;
}

// scanRoot refuses to run until this has succeeded. The flag is cleared first, so a failed check
// also withdraws an earlier success. The length after the magic only has to be readable;
// RegionBytes is what bounds the root scan.
bool SetupFileReader::checkHeader() noexcept
{
    m_headerOk = false;
    m_state = None;
    m_position = 0;
    m_limit = m_base ? RegionBytes : 0;
    std::uint8_t magic[setupbinary::MagicSize + 1] = {};
    if (!readBytes(magic, setupbinary::MagicSize))
        return false;
    if (std::memcmp(magic, setupbinary::Magic.data(), setupbinary::MagicComparedSize) != 0)
        return false;
    std::uint32_t total = 0;
    if (!readU32(total))
        return false;
    m_headerOk = true;
    return true;
}

// Text kinds consume their length prefix here, so the length counts characters alone: a prefix of
// 5 moves the position by one and returns 5. DataSize only peeks at its four bytes, because
// nextRecord still delivers them as the value; the size is remembered for the Data record that
// follows. A kind without a known length fails, as the start of the next record could not be
// found.
bool SetupFileReader::payloadLength(std::uint16_t id, std::uint32_t& length) noexcept
{
    const setupbinary::PayloadClass payload = setupbinary::payloadClass(id);
    switch (payload.kind) {
    case PayloadKind::TypeRecord:
    case PayloadKind::Fixed:
        length = payload.width;
        return true;
    case PayloadKind::DataSize:
        if (!has(4))
            return false;
        m_dataSize = loadU32(m_base + m_position);
        length = 4;
        return true;
    case PayloadKind::Data:
        length = m_dataSize;
        return true;
    case PayloadKind::ShortText: {
        if (!has(1))
            return false;
        const std::uint8_t size = m_base[m_position];
        if (size & 0x80)
            return false;
        ++m_position;
        length = size;
        return true;
    }
    case PayloadKind::LongText: {
        std::uint16_t size = 0;
        if (!has(2) || (m_base[m_position] & setupbinary::LongTextUnreadableBit))
            return false;
        readU16(size);
        length = size;
        return true;
    }
    case PayloadKind::NotUsed:
    case PayloadKind::EndOfList:
    case PayloadKind::EndOfData:
        break;
    }
    return false;
}

// Data payloads are returned as a pointer into the region, other values as a copy in the caller's
// buffer, which the next call may overwrite. A value that does not fit is still stepped over and
// reported with fitted false, so scans that need only ids and type values pass no buffer. End
// markers return true, and callers have to test the id.
bool SetupFileReader::nextRecord(Record& record, void* buffer, std::size_t capacity) noexcept
{
    record = Record{};
    if (!readU16(record.id))
        return false;
    record.value.id = record.id;
    const PayloadKind kind = setupbinary::payloadClass(record.id).kind;
    if (kind == PayloadKind::EndOfList || kind == PayloadKind::EndOfData)
        return true;
    if (kind == PayloadKind::TypeRecord)
        return readU16(record.typeValue);
    std::uint32_t length = 0;
    if (!payloadLength(record.id, length) || !has(length))
        return false;
    record.value.length = length;
    if (kind == PayloadKind::Data) {
        record.value.data = m_base + m_position;
    } else if (length <= capacity && buffer) {
        if (length != 0)
            std::memcpy(buffer, m_base + m_position, length);
        record.value.data = static_cast<const std::uint8_t*>(buffer);
    } else {
        record.value.fitted = false;
    }
    m_position += length;
    return true;
}

// Type records are skipped. False means either an end marker or a read failure; value.id tells
// them apart, since it holds the marker's id at a regular end.
bool SetupFileReader::nextValue(SetupValue& value, void* buffer, std::size_t capacity) noexcept
{
    Record record;
    for (;;) {
        if (!nextRecord(record, buffer, capacity)) {
            value = SetupValue{};
            value.id = record.id;
            return false;
        }
        value = record.value;
        const PayloadKind kind = setupbinary::payloadClass(record.id).kind;
        if (kind == PayloadKind::EndOfList || kind == PayloadKind::EndOfData)
            return false;
        if (kind != PayloadKind::TypeRecord)
            return true;
    }
}

// Sections follow the root list in the order of its count records. If the list gives 3 outputs, 2
// pages and 4 connections, a scan for connections returns before = 5 and count = 4. On success the
// position is at the first section after the list, ready for skipSections(before).
bool SetupFileReader::scanRoot(std::uint16_t kind, std::uint64_t& before, std::uint32_t& count) noexcept
{
    if (!m_headerOk)
        return false;
    m_state = None;
    m_position = setupbinary::HeaderRecordsOffset;
    m_limit = RegionBytes;
    before = 0;
    count = 0;
    bool found = false;
    Record record;
    for (;;) {
        if (!nextRecord(record, nullptr, 0))
            return false;
        if (record.id == setupbinary::EndOfListId)
            break;
        if (record.id == setupbinary::EndOfDataId)
            return false;
        if (!isCountKind(record.id))
            continue;
        if (record.id == kind) {
            count = record.typeValue;
            found = true;
        } else if (!found) {
            before += record.typeValue;
        }
    }
    return found;
}

// A section of length 10 at position 100 ends at 114, as the length word does not count itself.
// After a failure the position may already be past the length word, so a caller that goes on must
// restore it.
bool SetupFileReader::skipOne(std::uint64_t end) noexcept
{
    const std::uint64_t saved = m_limit;
    m_limit = end;
    std::uint32_t length = 0;
    const bool ok = readU32(length) && has(length);
    m_limit = saved;
    if (!ok)
        return false;
    m_position += length;
    return true;
}

bool SetupFileReader::skipSections(int count) noexcept
{
    for (int i = 0; i < count; ++i) {
        if (!skipOne(m_limit))
            return false;
    }
    return true;
}

// With length 10 at position 100, the position becomes 104 and the limit 114. Success leaves the
// limit narrowed, so the caller must keep the outer one if it needs it; failure restores both
// position and limit.
bool SetupFileReader::enterSection(std::uint64_t end) noexcept
{
    const std::uint64_t start = m_position;
    const std::uint64_t saved = m_limit;
    m_limit = end;
    std::uint32_t length = 0;
    if (!readU32(length) || !has(length)) {
        m_limit = saved;
        m_position = start;
        return false;
    }
    m_limit = m_position + length;
    return true;
}

// Leaves the position at the first output section's length word and returns the number of
// sections, or 0 on failure. The bound on `before` keeps the cast to int in range.
int SetupFileReader::openOutputSection() noexcept
{
    std::uint64_t before = 0;
    std::uint32_t count = 0;
    if (!scanRoot(OutputKind, before, count) || before > 0xFFFFFFu)
        return 0;
    if (!skipSections(static_cast<int>(before)))
        return 0;
    return static_cast<int>(count);
}

// The offsets are cached lazily, so a channel already reached costs no skipping: opening 5 after 0
// skips five sections, and opening 3 afterwards none. If the allocation fails, highestCached stays
// -1 and the next call tries again.
bool SetupFileReader::openChannelSection(int index) noexcept
{
    if (index < 0 || !m_base)
        return false;
    ProcessState& cache = g_process;
    if (cache.highestCached < 0) {
        const int count = openOutputSection();
        if (count <= 0)
            return false;
        cache.offsets.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(count)]);
        if (!cache.offsets)
            return false;
        cache.channelCount = count;
        cache.offsets[0] = static_cast<std::uint32_t>(m_position);
        cache.highestCached = 0;
    }
    if (index >= cache.channelCount)
        return false;
    // With a filled cache no root scan has reset the limit, which may still be that of a section
    // opened earlier.
    m_limit = RegionBytes;
    while (cache.highestCached < index) {
        m_position = cache.offsets[static_cast<std::size_t>(cache.highestCached)];
        if (!skipOne(RegionBytes) || !has(4))
            return false;
        cache.offsets[static_cast<std::size_t>(++cache.highestCached)] = static_cast<std::uint32_t>(m_position);
    }
    m_position = cache.offsets[static_cast<std::size_t>(index)];
    if (!enterSection(RegionBytes))
        return false;
    m_sectionStart = m_position;
    m_outerLimit = m_limit;
    m_state = Channel;
    return true;
}

bool SetupFileReader::openConnectionSection(int index) noexcept
{
    std::uint64_t before = 0;
    std::uint32_t count = 0;
    if (index < 0 || !scanRoot(ConnectionKind, before, count) || count < static_cast<std::uint32_t>(index) + 1)
        return false;
    if (before > 0xFFFFFFu || !skipSections(static_cast<int>(before) + index))
        return false;
    // Taken at the length word, before enterSection moves past it; rewindSection adds 4 to get to
    // the first record.
    m_sectionStart = m_position;
    if (!enterSection(RegionBytes))
        return false;
    m_outerLimit = m_limit;
    m_state = Connection;
    return true;
}

// Pages are found by their id record, not by position in the list. The id is laid out low byte
// first to match the stored bytes: 0x0102 is compared as 02 01.
bool SetupFileReader::openScreenSection(std::uint16_t screen) noexcept
{
    std::uint64_t before = 0;
    std::uint32_t count = 0;
    if (!scanRoot(ScreenPagesKind, before, count) || before > 0xFFFFFFu)
        return false;
    if (!skipSections(static_cast<int>(before)))
        return false;
    const std::uint8_t value[2] = {static_cast<std::uint8_t>(screen), static_cast<std::uint8_t>(screen >> 8)};
    if (!findRecord(IdNumRecord, value, sizeof value, static_cast<int>(count)))
        return false;
    m_state = ScreenPage;
    m_sectionStart = m_position;
    m_outerLimit = m_limit;
    return true;
}

// The first record with the id decides for its section, and a section without one is passed over.
// On a match the position returns to the section's first record with the limit at its end. An
// unreadable record ends the whole search, not just that section.
bool SetupFileReader::findRecord(std::uint16_t id, const void* value, std::size_t valueSize, int sections) noexcept
{
    const setupbinary::PayloadClass payload = setupbinary::payloadClass(id);
    const bool text = payload.kind == PayloadKind::ShortText || payload.kind == PayloadKind::LongText;
    const std::uint64_t outer = m_limit;
    std::uint8_t buffer[256];
    for (int section = 0; section < sections; ++section) {
        m_limit = outer;
        if (!enterSection(outer))
            return false;
        const std::uint64_t start = m_position;
        const std::uint64_t end = m_limit;
        Record record;
        bool matched = false;
        for (;;) {
            if (!nextRecord(record, buffer, sizeof buffer)) {
                m_limit = outer;
                return false;
            }
            if (record.id == setupbinary::EndOfListId || record.id == setupbinary::EndOfDataId)
                break;
            if (record.id != id)
                continue;
            if (text)
                matched = record.value.fitted && record.value.length == valueSize
                          && std::memcmp(record.value.data, value, valueSize) == 0;
            else if (payload.kind == PayloadKind::Fixed || payload.kind == PayloadKind::DataSize)
                matched = payload.width <= valueSize && std::memcmp(record.value.data, value, payload.width) == 0;
            break;
        }
        if (matched) {
            m_position = start;
            m_limit = end;
            return true;
        }
        m_position = end;
    }
    m_limit = outer;
    return false;
}

// m_sectionStart stays at the length word, from where nextSection can skip the whole section
// however much of it has been read.
bool SetupFileReader::enterSubSection(State state) noexcept
{
    m_sectionStart = m_position;
    if (!enterSection(m_outerLimit))
        return false;
    m_state = state;
    return true;
}

// Rescans the page's own records for the gauge count; the list's end marker leaves the position at
// the first gauge section. Success changes the state from ScreenPage, so a caller that also wants
// the event sections has to push the position before and pop it afterwards.
bool SetupFileReader::openGaugeSections() noexcept
{
    if (m_state != ScreenPage)
        return false;
    m_position = m_sectionStart;
    m_limit = m_outerLimit;
    m_countLimit = 0;
    m_count = 0;
    Record record;
    for (;;) {
        if (!nextRecord(record, nullptr, 0) || record.id == setupbinary::EndOfDataId)
            return false;
        if (record.id == setupbinary::EndOfListId)
            break;
        if (record.id == setupbinary::GaugesRecord) {
            m_countLimit = record.typeValue;
            m_count = 0;
        }
    }
    if (m_countLimit == 0)
        return false;
    return enterSubSection(GaugeSection);
}

// Gauge sections whose count is listed before the keypad events lie in front of them and are
// skipped: with 4 gauges and then 2 events, the fifth section is entered. Gauges listed later are
// not counted.
bool SetupFileReader::openEventSections() noexcept
{
    if (m_state != ScreenPage)
        return false;
    m_position = m_sectionStart;
    m_limit = m_outerLimit;
    m_countLimit = 0;
    m_count = 0;
    std::uint64_t gauges = 0;
    bool seen = false;
    Record record;
    for (;;) {
        if (!nextRecord(record, nullptr, 0) || record.id == setupbinary::EndOfDataId)
            return false;
        if (record.id == setupbinary::EndOfListId)
            break;
        if (record.id == setupbinary::GaugesRecord && !seen)
            gauges += record.typeValue;
        if (record.id == setupbinary::KeypadEventsRecord) {
            m_countLimit = record.typeValue;
            m_count = 0;
            seen = true;
        }
    }
    if (m_countLimit == 0)
        return false;
    for (std::uint64_t i = 0; i < gauges; ++i) {
        if (!skipOne(m_outerLimit))
            return false;
    }
    return enterSubSection(KeypadEventSection);
}

// m_count is the zero-based index of the open section, so three sections allow two successful
// calls. On failure the saved fields are put back, and the current section stays open and
// readable.
bool SetupFileReader::nextSection() noexcept
{
    if (m_state != GaugeSection && m_state != KeypadEventSection)
        return false;
    if (m_count + 1 >= m_countLimit)
        return false;
    const Saved saved{m_state, m_position, m_sectionStart, m_limit, m_outerLimit, m_countLimit, m_count};
    m_position = m_sectionStart;
    if (!skipOne(m_outerLimit) || !enterSubSection(saved.state)) {
        m_position = saved.position;
        m_sectionStart = saved.sectionStart;
        m_limit = saved.limit;
        return false;
    }
    ++m_count;
    return true;
}

bool SetupFileReader::nextEventSection() noexcept
{
    return m_state == KeypadEventSection && nextSection();
}

bool SetupFileReader::rewindSection() noexcept
{
    if (m_state == None)
        return false;
    m_position = m_sectionStart + 4;
    return true;
}

// The function is noexcept, so running out of memory is caught and returned as false. Nothing was
// pushed then, and a matching popPosition would take an older entry.
bool SetupFileReader::pushPosition() noexcept
{
    try {
        m_stack.push_back({m_state, m_position, m_sectionStart, m_limit, m_outerLimit, m_countLimit, m_count});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool SetupFileReader::popPosition() noexcept
{
    if (m_stack.empty())
        return false;
    // A reference into the stack, so its fields must be copied before pop_back destroys the entry.
    const Saved& saved = m_stack.back();
    m_state = saved.state;
    m_position = saved.position;
    m_sectionStart = saved.sectionStart;
    m_limit = saved.limit;
    m_outerLimit = saved.outerLimit;
    m_countLimit = saved.countLimit;
    m_count = saved.count;
    m_stack.pop_back();
    if (m_stack.empty())
        m_stack = std::vector<Saved>();
    return true;
}

}   // namespace vzve9
