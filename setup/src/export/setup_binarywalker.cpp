/*
 * Checks the structure of a setup binary by walking it from the header to the end of its main part
 * and noting where each section and record lies. walk() reads the header's counts and calls
 * section() for each counted section, which calls records() for its record list and itself for the
 * gauges and keypad events inside a page. A failed check at any depth throws a Refusal, which
 * walk() turns into an error text and an offset.
 */
#include "export/setup_binarywalker.h"

#include <setup_binaryrecords.h>

#include <algorithm>
#include <optional>
#include <utility>

using setupbinary::PayloadKind;

// Reads low byte first, so 34 12 (hex) gives 0x1234. The offset is compared with the end before
// the subtraction, which would otherwise wrap to a huge unsigned value and pass. The end must not
// lie beyond the image.
std::uint16_t SetupBinaryWalker::u16At(std::size_t offset, std::size_t end) const
{
    if (offset > end || end - offset < 2)
        throw Refusal{RecordOutside, offset};
    return static_cast<std::uint16_t>(m_image[offset] | m_image[offset + 1] << 8);
}

// Each byte is widened before its shift, since shifting a byte of 0x80 or more by 24 would not fit
// a signed int.
std::uint32_t SetupBinaryWalker::u32At(std::size_t offset, std::size_t end) const
{
    if (offset > end || end - offset < 4)
        throw Refusal{SectionOutside, offset};
    return static_cast<std::uint32_t>(m_image[offset]) | static_cast<std::uint32_t>(m_image[offset + 1]) << 8 |
           static_cast<std::uint32_t>(m_image[offset + 2]) << 16 | static_cast<std::uint32_t>(m_image[offset + 3]) << 24;
}

// Returns the offset just past the end-of-list identifier. A short text with its identifier at 10
// and a length byte of 5 at 12 is noted with payload offset 13 and size 5, and the next identifier
// is read at 18.
std::size_t SetupBinaryWalker::records(std::size_t offset, std::size_t end, std::vector<Record>& out) const
{
    std::optional<std::uint32_t> dataSize;
    while (true) {
        const std::uint16_t id = u16At(offset, end);
        const std::size_t idOffset = offset;
        offset += 2;
        const setupbinary::PayloadClass payload = setupbinary::payloadClass(id);
        std::size_t prefix = 0;
        std::size_t size = 0;
        switch (payload.kind) {
        case PayloadKind::EndOfList:
            return offset;
        case PayloadKind::EndOfData:
            throw Refusal{EndOfDataInSection, idOffset};
        case PayloadKind::NotUsed:
            throw Refusal{UnusedIdentifier, idOffset};
        case PayloadKind::TypeRecord:
        case PayloadKind::Fixed:
        case PayloadKind::DataSize:
            size = payload.width;
            break;
        case PayloadKind::ShortText:
            if (offset >= end)
                throw Refusal{RecordOutside, idOffset};
            prefix = 1;
            size = m_image[offset];
            break;
        case PayloadKind::LongText:
            prefix = 2;
            size = u16At(offset, end);
            if ((size & setupbinary::LongTextUnreadableBit) != 0)
                throw Refusal{UnreadableText, idOffset};
            break;
        case PayloadKind::Data:
            // The size comes from the latest data size record of the same list. The optional tells
            // a stated size of 0 from none at all.
            if (!dataSize)
                throw Refusal{DataWithoutSize, idOffset};
            size = *dataSize;
            break;
        }
        offset += prefix;
        if (offset > end || end - offset < size)
            throw Refusal{RecordOutside, idOffset};
        if (payload.kind == PayloadKind::DataSize)
            dataSize = u32At(offset, end);
        out.push_back({id, offset, size});
        offset += size;
    }
}

// The length does not count its own four bytes: at offset 100 a length of 20 gives contents from
// 104 to 124. Nested sections get this section's end as their limit, so they cannot run past it.
std::size_t SetupBinaryWalker::section(SectionKind kind, std::size_t offset, std::size_t end)
{
    const std::uint32_t length = u32At(offset, end);
    const std::size_t start = offset + 4;
    if (end - start < length)
        throw Refusal{SectionOutside, offset};
    const std::size_t sectionEnd = start + length;
    m_sections.push_back({kind, offset, length, {}});
    // An index is kept because the nested calls append to m_sections and may move its elements. A
    // page is thus listed before its gauges and events.
    const std::size_t index = m_sections.size() - 1;
    std::vector<Record> found;
    std::size_t position = records(start, sectionEnd, found);
    if (kind == SectionKind::Page) {
        std::uint16_t gauges = 0;
        std::uint16_t events = 0;
        for (const Record& record : found) {
            if (record.id == setupbinary::GaugesRecord)
                gauges = u16At(record.payloadOffset, sectionEnd);
            else if (record.id == setupbinary::KeypadEventsRecord)
                events = u16At(record.payloadOffset, sectionEnd);
        }
        m_sections[index].records = std::move(found);
        for (std::uint16_t g = 0; g < gauges; ++g)
            position = section(SectionKind::Gauge, position, sectionEnd);
        for (std::uint16_t e = 0; e < events; ++e)
            position = section(SectionKind::KeypadEvent, position, sectionEnd);
    } else {
        m_sections[index].records = std::move(found);
    }
    // Leftover bytes are refused too, so the lengths and the counts have to agree exactly.
    if (position != sectionEnd)
        throw Refusal{SectionNotConsumed, position};
    return sectionEnd;
}

bool SetupBinaryWalker::walk()
{
    m_sections.clear();
    m_error = {};
    m_errorOffset = 0;
    m_connections = m_backups = m_pages = m_outputs = 0;
    try {
        if (m_image.size() < setupbinary::HeaderRecordsOffset ||
            !std::equal(setupbinary::Magic.begin(), setupbinary::Magic.begin() + setupbinary::MagicComparedSize,
                        m_image.begin()))
            throw Refusal{NotASetupBinary, 0};
        const std::uint32_t mainLength = u32At(setupbinary::MainLengthOffset, m_image.size());
        // Bytes after the main part are allowed and not looked at; only a length reaching past the
        // image is refused.
        if (m_image.size() - setupbinary::HeaderRecordsOffset < mainLength)
            throw Refusal{MainLengthOutside, setupbinary::MainLengthOffset};
        m_mainEnd = setupbinary::HeaderRecordsOffset + mainLength;

        std::size_t offset = setupbinary::HeaderRecordsOffset;
        // Marks which counts have been given, because a count of 0 is valid and could not show a
        // repeated record. A record left out means 0.
        bool seen[4] = {};
        while (true) {
            const std::uint16_t id = u16At(offset, m_mainEnd);
            if (id == setupbinary::EndOfListId) {
                offset += 2;
                break;
            }
            const std::uint16_t count = u16At(offset + 2, m_mainEnd);
            std::uint16_t* target = nullptr;
            int slot = 0;
            switch (id) {
            case setupbinary::ConnectionsRecord:
                target = &m_connections;
                slot = 0;
                break;
            case setupbinary::BackupsRecord:
                target = &m_backups;
                slot = 1;
                break;
            case setupbinary::PagesRecord:
                target = &m_pages;
                slot = 2;
                break;
            case setupbinary::OutputsRecord:
                target = &m_outputs;
                slot = 3;
                break;
            default:
                throw Refusal{BadHeaderRecord, offset};
            }
            if (seen[slot])
                throw Refusal{BadHeaderRecord, offset};
            seen[slot] = true;
            *target = count;
            offset += 4;
        }
        // Sections follow in this fixed order, whatever the order of the header's records; offset
        // moves on from one kind to the next.
        const auto sections = [&](SectionKind kind, std::uint16_t count) {
            for (std::uint16_t i = 0; i < count; ++i)
                offset = section(kind, offset, m_mainEnd);
        };
        sections(SectionKind::Connection, m_connections);
        sections(SectionKind::Backup, m_backups);
        sections(SectionKind::Page, m_pages);
        sections(SectionKind::Output, m_outputs);
        if (offset != m_mainEnd)
            throw Refusal{MainNotConsumed, offset};
        return true;
    } catch (const Refusal& refusal) {
        // What was gathered before the refusal stays in place, so the sections and counts describe
        // the whole main part only after true.
        m_error = refusal.text;
        m_errorOffset = refusal.offset;
        return false;
    }
}
