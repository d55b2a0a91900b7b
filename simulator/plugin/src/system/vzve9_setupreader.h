// Reads the setup binary in place in memory region 1. The image is outside input: every read
// is checked against the end of the region and of the section it lies in, and a read that
// would cross either fails the operation instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vzve9 {

// One value record as the reader hands it out.
struct SetupValue
{
    std::uint16_t id = 0;
    std::uint32_t length = 0;
    // The payload in region 1 for a data block; for other records the caller's buffer.
    const std::uint8_t* data = nullptr;
    // False when the payload was larger than the caller's buffer: nothing was copied and the
    // record was passed over.
    bool fitted = true;

    // The payload's first bytes (up to four) as a little-endian integer.
    std::uint32_t word() const noexcept
    {
        std::uint32_t result = 0;
        const std::uint32_t bytes = length < 4 ? length : 4;
        for (std::uint32_t i = 0; i < bytes; ++i)
            result |= std::uint32_t{data[i]} << (8 * i);
        return result;
    }
};

class SetupFileReader
{
public:
    // The size of memory region 1, the reader's hard end.
    static constexpr std::uint64_t RegionBytes = std::uint64_t{64} << 20;

    enum State : std::uint8_t
    {
        None = 0,
        ScreenPage = 1,
        Channel = 2,
        GaugeSection = 3,
        Connection = 4,
        KeypadEventSection = 5,
    };

    // The first reader of the process also walks the flash.
    SetupFileReader() noexcept;

    bool checkHeader() noexcept;
    // The channel count, 0 without one or on a malformed root.
    int openOutputSection() noexcept;
    bool openChannelSection(int index) noexcept;
    bool openConnectionSection(int index) noexcept;
    bool openScreenSection(std::uint16_t screen) noexcept;
    bool openGaugeSections() noexcept;
    bool openEventSections() noexcept;
    bool nextSection() noexcept;
    bool nextEventSection() noexcept;

    // The next value record of the current list; false at its end (id 0 or 0xFFFF reported in
    // value.id) and on a malformed record. Type records are passed over.
    bool nextValue(SetupValue& value, void* buffer, std::size_t capacity) noexcept;
    // The first of the next sections whose first record with this id holds this value.
    bool findRecord(std::uint16_t id, const void* value, std::size_t valueSize, int sections) noexcept;
    bool skipSections(int count) noexcept;
    bool rewindSection() noexcept;
    bool pushPosition() noexcept;
    bool popPosition() noexcept;
    bool readBytes(void* destination, std::uint32_t count) noexcept;
    // For a value id whose payload starts at the position; text lengths are consumed.
    bool payloadLength(std::uint16_t id, std::uint32_t& length) noexcept;

    State state() const noexcept { return m_state; }
    std::uint64_t position() const noexcept { return m_position; }

    // Forgets the flash walk and the channel section cache (the firmware's teardown).
    static void resetProcessState() noexcept;
    static bool flashWalked() noexcept;

private:
    struct Saved
    {
        State state;
        std::uint64_t position, sectionStart, limit, outerLimit;
        std::uint16_t countLimit, count;
    };

    struct Record
    {
        std::uint16_t id = 0;
        std::uint16_t typeValue = 0;   // the payload of a type record
        SetupValue value;
    };

    // The next record of any kind; false on a malformed one. The end ids come back as true.
    bool nextRecord(Record& record, void* buffer, std::size_t capacity) noexcept;
    bool has(std::uint64_t count) const noexcept { return m_position + count <= m_limit; }
    bool readU16(std::uint16_t& value) noexcept;
    bool readU32(std::uint32_t& value) noexcept;
    // Scans the root: the sections of the count kinds listed before `kind` and `kind`'s count.
    bool scanRoot(std::uint16_t kind, std::uint64_t& before, std::uint32_t& count) noexcept;
    // Steps over one section at the position, which must end inside `end`.
    bool skipOne(std::uint64_t end) noexcept;
    // Enters the section whose length is at the position; it must end inside `end`.
    bool enterSection(std::uint64_t end) noexcept;
    bool enterSubSection(State state) noexcept;

    const std::uint8_t* m_base = nullptr;
    State m_state = None;
    std::uint64_t m_position = 0;
    std::uint64_t m_sectionStart = 0;
    std::uint64_t m_limit = 0;        // end of what the position may read
    std::uint64_t m_outerLimit = 0;   // end of the page holding the sub-sections
    std::uint16_t m_countLimit = 0;
    std::uint16_t m_count = 0;
    std::vector<Saved> m_stack;
    std::uint32_t m_dataSize = 0;
    bool m_headerOk = false;
};

}   // namespace vzve9
