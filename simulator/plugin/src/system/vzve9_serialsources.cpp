/*
 * Turns a serial byte stream into a table of 16-bit values. SerialDataSource has
 * CommsDataStore::create pick a decoder from the low byte of its source type and configures it
 * once; bytes then go in through feed and values come out through value. The working decoders keep
 * their frame state between calls: they wait for a start byte, collect into m_frame, write m_table
 * when the frame is complete and call goodFrame for the time stamp. When a checksum fails, the two
 * binary decoders search the bytes already held for a later start before they wait for new input.
 */
#include "system/vzve9_serialsources.h"

#include "system/vzve9_setupreader.h"

#include "storage_ids.h"

#include <algorithm>
#include <new>

namespace vzve9 {

namespace {

constexpr std::uint16_t SyncInSumRecord = VID_BOOL;
constexpr std::uint16_t SyncByteRecord = VID_TELE_HEADER;
constexpr std::uint16_t SubtractiveRecord = VID_TELE_INVERT;
constexpr std::uint16_t FrameLengthRecord = VID_TELE_COUNT;

// The ten message layouts of the 12-byte frames. An entry is a table index; bit 7 set takes two
// bytes, high byte first; 255 ends a row early.
constexpr std::uint8_t Pi3End = 255;
// Bit 7 is the width flag, so an index has to stay below 127: W(127) would give 255 and read as
// the end of the row.
constexpr std::uint8_t Pi3Wide = 0x80;
constexpr std::uint8_t W(std::uint8_t index)
{
    return static_cast<std::uint8_t>(Pi3Wide | index);
}
// In row 0, entry 0 comes from frame bytes 2 and 3, entry 1 from byte 4, entry 2 from bytes 5 and
// 6, and entries 3 to 6 from bytes 7 to 10. Rows 1 to 9 share their first three entries. Rows 3
// and 4 use eight of the nine data bytes.
constexpr std::uint8_t Pi3Layouts[Pi3Cds::MessageIds][7] = {
    {W(0), 1, W(2), 3, 4, 5, 6},
    {W(7), W(25), 31, W(8), W(9), Pi3End, Pi3End},
    {W(7), W(25), 31, 10, 11, W(12), Pi3End},
    {W(7), W(25), 31, 14, 24, 26, Pi3End},
    {W(7), W(25), 31, W(16), 26, Pi3End, Pi3End},
    {W(7), W(25), 31, 17, 18, W(27), Pi3End},
    {W(7), W(25), 31, 13, 15, W(28), Pi3End},
    {W(7), W(25), 31, W(19), W(29), Pi3End, Pi3End},
    {W(7), W(25), 31, W(21), W(30), Pi3End, Pi3End},
    {W(7), W(25), 31, 20, 22, W(23), Pi3End},
};
// The data bytes of a frame: after the sync and the id, before the checksum.
constexpr std::size_t Pi3FirstData = 2;
constexpr std::size_t Pi3LastData = 10;

// Held at 0xFFFF once a number no longer fits 16 bits.
constexpr std::uint32_t Held = 0xFFFF;

bool isDigit(std::uint8_t c) noexcept
{
    return c >= '0' && c <= '9';
}

// The decimal number of the leading digits; its end in `end`.
std::uint32_t leadingNumber(const std::uint8_t* text, std::size_t length, std::size_t& end) noexcept
{
    std::uint32_t number = 0;
    end = 0;
    while (end < length && isDigit(text[end])) {
        // The cap keeps the product within 32 bits however many digits come, since 65536 * 10 + 9
        // is 655369. It lies one above Held, so held still turns an oversized number into 65535.
        number = std::min<std::uint32_t>(number * 10 + (text[end] - '0'), Held + 1);
        ++end;
    }
    return number;
}

std::uint16_t held(std::uint32_t number) noexcept
{
    return static_cast<std::uint16_t>(std::min(number, Held));
}

}   // namespace

std::unique_ptr<CommsDataStore> CommsDataStore::create(std::uint8_t commsType, const std::uint32_t& clock) noexcept
{
    switch (commsType) {
    case KelmType:
        return std::unique_ptr<CommsDataStore>(new (std::nothrow) KelmCds(clock));
    case Pi3Type:
        return std::unique_ptr<CommsDataStore>(new (std::nothrow) Pi3Cds(clock));
    case GpsType:
        return std::unique_ptr<CommsDataStore>(new (std::nothrow) GpsCds(clock));
    case TextType:
        return std::unique_ptr<CommsDataStore>(new (std::nothrow) TxtCds(clock));
    default:
        return nullptr;
    }
}

// Entries read as 0 until the first good frame. A later bad frame changes neither the table nor
// the time, so the last good values stay readable with their age.
TimedField CommsDataStore::value(std::uint16_t index) const noexcept
{
    if (!m_received || index >= m_count)
        return {0, m_lastFrame};
    return {m_table[index], m_lastFrame};
}

// ---- KELM_CDS

KelmCds::KelmCds(const std::uint32_t& clock) noexcept : CommsDataStore(KelmType, clock)
{
    m_sync = DefaultSync;
    m_frameLength = DefaultFrameLength;
    m_count = DefaultFrameLength;
}

void KelmCds::setOptions(std::uint8_t sync, bool syncInSum, bool subtractive, std::uint32_t frameLength) noexcept
{
    m_sync = sync;
    m_syncInSum = syncInSum;
    m_subtractive = subtractive;
    // 0 keeps the default; a length the frame buffer cannot hold keeps it as well.
    if (frameLength >= 1 && frameLength <= TableCapacity)
        m_frameLength = static_cast<std::uint16_t>(frameLength);
    m_count = m_frameLength;
    // A frame under way was counted and summed under the earlier options, so it cannot be finished
    // under the new ones.
    m_inFrame = false;
}

// Starts from the options in force and lets matching records override them, so a missing header or
// section changes none of them. A frameLength of 0 means no record gave one. Of repeated records
// the last counts.
void KelmCds::configure(int connection) noexcept
{
    std::uint8_t sync = m_sync;
    bool syncInSum = m_syncInSum;
    bool subtractive = m_subtractive;
    std::uint32_t frameLength = 0;
    SetupFileReader reader;
    if (reader.checkHeader() && reader.openConnectionSection(connection)) {
        std::uint8_t buffer[256];
        SetupValue value;
        while (reader.nextValue(value, buffer, sizeof buffer)) {
            if (!value.fitted || value.length == 0 || !value.data)
                continue;
            switch (value.id) {
            case SyncInSumRecord:
                syncInSum = value.word() != 0;
                break;
            case SyncByteRecord:
                sync = static_cast<std::uint8_t>(value.word());
                break;
            case SubtractiveRecord:
                subtractive = value.word() != 0;
                break;
            case FrameLengthRecord:
                frameLength = value.word();
                break;
            default:
                break;
            }
        }
    }
    setOptions(sync, syncInSum, subtractive, frameLength);
}

// The sum wraps at 8 bits. With sync 0x55 counted and ten data bytes of 1, the additive sum ends
// at 0x5F; the subtractive one goes from 0 to 0xAB and ends at 0xA1.
std::uint8_t KelmCds::add(std::uint8_t sum, std::uint8_t byte) const noexcept
{
    return static_cast<std::uint8_t>(m_subtractive ? sum - byte : sum + byte);
}

std::uint8_t KelmCds::startSum() const noexcept
{
    return m_syncInSum ? add(0, m_sync) : 0;
}

// The sync is not stored: m_frame holds the n data bytes at 0 to n - 1 and the received checksum
// at n. With n at most 255 that last index still fits the 256-byte buffer.
void KelmCds::feed(std::uint8_t byte) noexcept
{
    if (!m_inFrame) {
        if (byte != m_sync)
            return;
        m_inFrame = true;
        m_byteCount = 0;
        m_checksum = startSum();
        return;
    }
    const std::size_t n = m_frameLength;
    m_frame[m_byteCount++] = byte;
    if (m_byteCount < n + 1) {
        m_checksum = add(m_checksum, byte);
        return;
    }
    m_inFrame = false;
    if (byte == m_checksum) {
        for (std::size_t i = 0; i < n; ++i)
            m_table[i] = m_frame[i];
        goodFrame();
        return;
    }
    // The frame may have begun at a sync byte inside the one that failed.
    const auto* begin = m_frame.data();
    const auto* end = begin + n + 1;
    const auto* sync = std::find(begin, end, m_sync);
    if (sync == end)
        return;
    // At most n bytes follow the sync, so the new frame still lacks at least its checksum. With n
    // = 10 and the sync at index 3 of the 11 held bytes, 7 move to the front and 4 more finish the
    // frame. The failed checksum byte is now data and enters the new sum.
    const std::size_t moved = static_cast<std::size_t>(end - (sync + 1));
    std::copy(sync + 1, end, m_frame.begin());
    m_byteCount = static_cast<std::uint16_t>(moved);
    m_checksum = startSum();
    for (std::size_t i = 0; i < moved; ++i)
        m_checksum = add(m_checksum, m_frame[i]);
    m_inFrame = true;
}

// ---- PI3_CDS

Pi3Cds::Pi3Cds(const std::uint32_t& clock) noexcept : CommsDataStore(Pi3Type, clock)
{
    m_sync = Sync;
    m_frameLength = FrameBytes;
    m_count = Values;
}

void Pi3Cds::configure(int) noexcept
{
    m_sync = Sync;
    m_frameLength = FrameBytes;
    m_count = Values;
}

// Unlike in KelmCds, the sync is stored at index 0 and counted in the sum, which starts at 0xFF
// and wraps: id 0 with nine data bytes of 1 gives 0x08.
void Pi3Cds::feed(std::uint8_t byte) noexcept
{
    if (!m_inFrame) {
        if (byte != Sync)
            return;
        m_frame[0] = byte;
        m_byteCount = 1;
        m_checksum = Sync;
        m_inFrame = true;
        return;
    }
    if (m_byteCount == 1 && byte >= MessageIds) {
        // Not a message id: a second sync starts the frame again, anything else ends it.
        if (byte != Sync)
            m_inFrame = false;
        return;
    }
    m_frame[m_byteCount++] = byte;
    if (m_byteCount < FrameBytes) {
        m_checksum = static_cast<std::uint8_t>(m_checksum + byte);
        return;
    }
    if (byte == m_checksum) {
        m_inFrame = false;
        decode();
        goodFrame();
        return;
    }
    resynchronise();
}

// Walks the id's row and the data bytes side by side; 0x12 0x34 under a wide entry is stored as
// 0x1234. Entries the row does not name keep their values from earlier messages.
void Pi3Cds::decode() noexcept
{
    if (m_frame[1] >= MessageIds)
        return;
    const std::uint8_t* row = Pi3Layouts[m_frame[1]];
    std::size_t position = Pi3FirstData;
    for (std::size_t entry = 0; entry < std::size(Pi3Layouts[0]) && position <= Pi3LastData; ++entry) {
        const std::uint8_t code = row[entry];
        if (code == Pi3End)
            break;
        const std::size_t index = code & 0x7F;
        if ((code & Pi3Wide) != 0) {
            if (position + 1 > Pi3LastData)
                break;
            store(index, static_cast<std::uint16_t>(m_frame[position] << 8 | m_frame[position + 1]));
            position += 2;
        } else {
            store(index, m_frame[position]);
            position += 1;
        }
    }
}

// Starts at index 1 because the sync at 0 has just failed, so at most 11 bytes move and at least
// one is still to come. A sync at 7 followed by id 3 leaves 5 bytes held and 7 to receive.
void Pi3Cds::resynchronise() noexcept
{
    m_inFrame = false;
    std::size_t i = 1;
    while (i < FrameBytes) {
        if (m_frame[i] != Sync) {
            ++i;
            continue;
        }
        // A sync in the last byte has no id to look at yet; feed tests the id when it arrives.
        if (i + 1 == FrameBytes || m_frame[i + 1] < MessageIds)
            break;
        // A sync followed by no message id, stepped over with the two bytes after it.
        i += 3;
    }
    if (i >= FrameBytes)
        return;
    const std::size_t moved = FrameBytes - i;
    std::copy(m_frame.begin() + static_cast<std::ptrdiff_t>(i), m_frame.begin() + FrameBytes, m_frame.begin());
    m_byteCount = static_cast<std::uint16_t>(moved);
    m_checksum = 0;
    for (std::size_t k = 0; k < moved; ++k)
        m_checksum = static_cast<std::uint8_t>(m_checksum + m_frame[k]);
    m_inFrame = true;
}

// ---- GPS_CDS

GpsCds::GpsCds(const std::uint32_t& clock) noexcept : CommsDataStore(GpsType, clock)
{
    m_count = Values;
}

void GpsCds::configure(int) noexcept
{
    m_count = Values;
    // An empty field leaves its table entry alone, so without this values from before the
    // configuration could show up again.
    std::fill(m_table.begin(), m_table.begin() + Values, std::uint16_t{0});
}

void GpsCds::reset() noexcept
{
    m_position = 0;
    m_inFrame = false;
}

// A '$' begins a sentence at any point, even inside another. The first six characters pick the
// layout; after them the commas are dropped and the field texts are packed into m_frame from index
// 0, over the head, with m_fields recording where each one lies.
void GpsCds::feed(std::uint8_t byte) noexcept
{
    if (byte == '$') {
        m_inFrame = true;
        m_layout = Layout::None;
        m_position = 0;
        m_byteCount = 0;
        m_fieldCount = 0;
        m_fieldStart = 0;
        return;
    }
    if (!m_inFrame)
        return;
    if (++m_position > SentenceLimit) {
        reset();
        return;
    }
    if (m_position <= HeadBytes) {
        m_frame[m_position - 1] = byte;
        if (m_position < HeadBytes)
            return;
        static constexpr std::uint8_t Gga[] = {'G', 'P', 'G', 'G', 'A', ','};
        static constexpr std::uint8_t Rmc[] = {'G', 'P', 'R', 'M', 'C', ','};
        if (std::equal(std::begin(Gga), std::end(Gga), m_frame.begin()))
            m_layout = Layout::Gga;
        else if (std::equal(std::begin(Rmc), std::end(Rmc), m_frame.begin()))
            m_layout = Layout::Rmc;
        else
            reset();
        m_byteCount = 0;
        return;
    }
    if (byte != ',') {
        // The sentence limit keeps the body inside the frame buffer.
        m_frame[m_byteCount++] = byte;
        return;
    }
    m_fields[m_fieldCount] = {m_fieldStart, static_cast<std::uint8_t>(m_byteCount - m_fieldStart)};
    ++m_fieldCount;
    m_fieldStart = static_cast<std::uint8_t>(m_byteCount);
    // The highest field number that decode reads in each layout. Decoding runs at the comma that
    // closes this field, so the rest of the sentence is ignored, and a sentence that stops earlier
    // changes no entry.
    const std::size_t needed = m_layout == Layout::Gga ? 9 : 8;
    if (m_fieldCount < needed)
        return;
    decode();
    goodFrame();
    reset();
}

// Both sentences write entries 0 to 3, while 4, 7 and 16 come from GGA and 5 and 6 from RMC.
// derive has to come last because it splits entries 0 to 3.
void GpsCds::decode() noexcept
{
    if (m_layout == Layout::Gga) {
        coordinate(2, 3, 'S', 0);
        coordinate(4, 5, 'W', 2);
        integer(6, 4);
        integer(7, 7);
        tenths(9, 16);
    } else {
        coordinate(3, 4, 'S', 0);
        coordinate(5, 6, 'W', 2);
        tenths(7, 5);
        tenths(8, 6);
    }
    derive();
}

// 4807.038 with the letter S gives 4807 in `whole` and 380 with bit 15 set, 33148, in the next
// entry. The fraction is at most 9999 and so never reaches that bit. Without a decimal point both
// entries keep their old values.
void GpsCds::coordinate(std::size_t number, std::size_t hemisphere, char negative, std::size_t whole) noexcept
{
    const Field& field = m_fields[number - 1];
    const std::uint8_t* text = m_frame.data() + field.start;
    const std::uint8_t* point = std::find(text, text + field.length, '.');
    if (field.length == 0 || point == text + field.length)
        return;
    std::size_t end = 0;
    const std::uint32_t degrees = leadingNumber(text, static_cast<std::size_t>(point - text), end);
    // Exactly four fraction digits: fewer are scaled up by tens, more are cut.
    const std::uint8_t* digits = point + 1;
    const std::size_t available = static_cast<std::size_t>(text + field.length - digits);
    std::uint32_t fraction = 0;
    std::size_t taken = 0;
    while (taken < 4 && taken < available && isDigit(digits[taken]))
        fraction = fraction * 10 + (digits[taken++] - '0');
    for (; taken < 4; ++taken)
        fraction *= 10;
    const Field& letter = m_fields[hemisphere - 1];
    const std::uint8_t c = letter.length > 0 ? m_frame[letter.start] : 0;
    // Also true for west, when `negative` is 'W'. A missing letter leaves the bit clear.
    const bool south = c == static_cast<std::uint8_t>(negative) || c == static_cast<std::uint8_t>(negative + ('a' - 'A'));
    m_table[whole] = held(degrees);
    m_table[whole + 1] = static_cast<std::uint16_t>(fraction | (south ? 0x8000u : 0u));
}

void GpsCds::integer(std::size_t number, std::size_t index) noexcept
{
    const Field& field = m_fields[number - 1];
    if (field.length == 0)
        return;
    std::size_t end = 0;
    m_table[index] = held(leadingNumber(m_frame.data() + field.start, field.length, end));
}

// Stores 545.4 as 5454 and cuts further digits. From 6553.5 upwards the entry is held at 65535,
// and a field without a point leaves it unchanged.
void GpsCds::tenths(std::size_t number, std::size_t index) noexcept
{
    const Field& field = m_fields[number - 1];
    const std::uint8_t* text = m_frame.data() + field.start;
    const std::uint8_t* point = std::find(text, text + field.length, '.');
    if (field.length == 0 || point == text + field.length)
        return;
    std::size_t end = 0;
    std::uint32_t value = leadingNumber(text, static_cast<std::size_t>(point - text), end) * 10;
    if (point + 1 < text + field.length && isDigit(point[1]))
        value += static_cast<std::uint32_t>(point[1] - '0');
    m_table[index] = held(value);
}

// From 4807 come 48 degrees and 7 minutes, and from 33148 the fraction 380 and the hemisphere bit
// 1.
void GpsCds::derive() noexcept
{
    m_table[8] = m_table[0] / 100;
    m_table[9] = m_table[0] % 100;
    m_table[10] = m_table[2] / 100;
    m_table[11] = m_table[2] % 100;
    m_table[12] = m_table[1] & 0x7FFF;
    m_table[13] = m_table[1] >> 15;
    m_table[14] = m_table[3] & 0x7FFF;
    m_table[15] = m_table[3] >> 15;
}

// ---- the holder

SerialDataSource::SerialDataSource(std::uint32_t sourceType, const std::uint32_t& clock) noexcept
    : type(sourceType), m_decoder(CommsDataStore::create(static_cast<std::uint8_t>(sourceType & 0xFF), clock))
{
    // Source type 0x020C selects the GPS decoder by its low byte, 12, and passes connection index
    // 2. A type without a decoder, 0 among them, leaves the pointer null.
    if (m_decoder)
        m_decoder->configure(static_cast<int>(sourceType >> 8));
}

TimedField SerialDataSource::value(std::uint16_t field) const noexcept
{
    return m_decoder ? m_decoder->value(field) : TimedField{};
}

}   // namespace vzve9
