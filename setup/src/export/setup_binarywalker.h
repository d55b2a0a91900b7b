// A reader of the display setup binary that checks its frame: the magic, the main length, the
// header counts, every section's length against the records inside it, and every record's
// payload against the shared record table (records/setup_binaryrecords.h). It interprets no
// record; the tests and the fuzz target read images back with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class SetupBinaryWalker
{
public:
    enum class SectionKind
    {
        Connection,
        Backup,
        Page,
        Gauge,
        KeypadEvent,
        Output,
    };

    struct Record
    {
        std::uint16_t id;
        std::size_t payloadOffset;  // from the start of the image
        std::size_t payloadSize;    // length prefixes excluded
    };

    struct Section
    {
        SectionKind kind;
        std::size_t offset;  // of its u32 length
        std::uint32_t length;
        std::vector<Record> records;  // up to the 0 that ends them
    };

    // The refusals, one per fault the walk can meet.
    static constexpr std::string_view NotASetupBinary = "Not a display setup binary";
    static constexpr std::string_view MainLengthOutside = "Main length outside the file";
    static constexpr std::string_view BadHeaderRecord = "Unknown or repeated header record";
    static constexpr std::string_view SectionOutside = "Section outside its container";
    static constexpr std::string_view RecordOutside = "Record outside its section";
    static constexpr std::string_view UnusedIdentifier = "Identifier the display does not read";
    static constexpr std::string_view DataWithoutSize = "Data without a data size before it";
    static constexpr std::string_view EndOfDataInSection = "End of data inside a section";
    static constexpr std::string_view UnreadableText = "Long text length the display cannot read";
    static constexpr std::string_view SectionNotConsumed = "Section longer than its content";
    static constexpr std::string_view MainNotConsumed = "Sections do not end at the main length";

    explicit SetupBinaryWalker(std::span<const std::uint8_t> image) : m_image(image) {}

    // Walks the whole image; false at the first fault, named by error() at errorOffset().
    bool walk();

    std::string_view error() const { return m_error; }
    std::size_t errorOffset() const { return m_errorOffset; }

    std::uint16_t connectionCount() const { return m_connections; }
    std::uint16_t backupCount() const { return m_backups; }
    std::uint16_t pageCount() const { return m_pages; }
    std::uint16_t outputCount() const { return m_outputs; }
    // The end of the main length: where the font area begins.
    std::size_t mainEnd() const { return m_mainEnd; }
    // In file order; a page's gauges and keypad events follow their page.
    const std::vector<Section>& sections() const { return m_sections; }

private:
    struct Refusal
    {
        std::string_view text;
        std::size_t offset;
    };

    std::uint16_t u16At(std::size_t offset, std::size_t end) const;
    std::uint32_t u32At(std::size_t offset, std::size_t end) const;
    // Reads the section at the offset within end; returns the offset after it.
    std::size_t section(SectionKind kind, std::size_t offset, std::size_t end);
    // Reads records from the offset up to their 0; returns the offset after the 0.
    std::size_t records(std::size_t offset, std::size_t end, std::vector<Record>& out) const;

    std::span<const std::uint8_t> m_image;
    std::string_view m_error;
    std::size_t m_errorOffset = 0;
    std::uint16_t m_connections = 0;
    std::uint16_t m_backups = 0;
    std::uint16_t m_pages = 0;
    std::uint16_t m_outputs = 0;
    std::size_t m_mainEnd = 0;
    std::vector<Section> m_sections;
};
