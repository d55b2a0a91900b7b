// The display's one serial data stream besides its CAN buses: the first connection of the setup
// that is not a CAN connection picks a protocol decoder, which is fed one received byte at a time,
// checks framing and checksum and leaves the decoded values in a small table of 16-bit values
// with the time of the last good frame. The bytes are outside input: every store into the frame
// buffer and the table is bounded by its size, whatever the setup's options or the stream say.
#pragma once

#include "channels/vzve9_channelsystem.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vzve9 {

class CommsDataStore
{
public:
    // The connection types of the four decoders.
    static constexpr std::uint8_t KelmType = 3;
    static constexpr std::uint8_t Pi3Type = 11;
    static constexpr std::uint8_t GpsType = 12;
    static constexpr std::uint8_t TextType = 13;
    // The most entries a table can have: a binary frame of 255 data bytes.
    static constexpr std::size_t TableCapacity = 255;
    static constexpr std::size_t FrameCapacity = 256;

    // The decoder of the connection type, or null for a type without one (or out of memory).
    // The clock is the firmware's millisecond counter; it must outlive the decoder.
    static std::unique_ptr<CommsDataStore> create(std::uint8_t commsType, const std::uint32_t& clock) noexcept;

    virtual ~CommsDataStore() = default;
    CommsDataStore(const CommsDataStore&) = delete;
    CommsDataStore& operator=(const CommsDataStore&) = delete;

    // One received byte.
    virtual void feed(std::uint8_t byte) noexcept = 0;
    // Reads the decoder's options from its connection section and sizes the table.
    virtual void configure(int connection) noexcept = 0;
    // Abandons the frame in progress.
    virtual void reset() noexcept = 0;

    // The entry once a good frame has arrived and the index is below the count, else 0; the
    // time is the last good frame's (0 before any).
    TimedField value(std::uint16_t index) const noexcept;

    std::uint8_t commsType() const noexcept { return m_commsType; }
    std::uint16_t count() const noexcept { return m_count; }
    bool received() const noexcept { return m_received != 0; }
    std::uint32_t lastFrameTime() const noexcept { return m_lastFrame; }
    // A frame (or sentence) is being collected.
    bool inFrame() const noexcept { return m_inFrame; }
    std::uint8_t syncByte() const noexcept { return m_sync; }

protected:
    CommsDataStore(std::uint8_t commsType, const std::uint32_t& clock) noexcept
        : m_clock(clock), m_commsType(commsType)
    {
    }

    // A good frame: its time, and data received from now on.
    void goodFrame() noexcept
    {
        m_lastFrame = m_clock;
        m_received = 1;
    }
    void store(std::size_t index, std::uint16_t value) noexcept
    {
        if (index < m_count)
            m_table[index] = value;
    }

    const std::uint32_t& m_clock;
    std::uint32_t m_lastFrame = 0;
    std::uint8_t m_commsType;
    std::uint8_t m_received = 0;
    std::array<std::uint16_t, TableCapacity> m_table{};
    std::uint16_t m_count = 0;
    std::uint16_t m_byteCount = 0;
    std::uint8_t m_sync = 0;
    std::uint16_t m_frameLength = 0;
    std::array<std::uint8_t, FrameCapacity> m_frame{};
    bool m_inFrame = false;
    std::uint8_t m_checksum = 0;
};

// KELM_CDS, the maker's binary frames: the sync byte, n data bytes (one table entry each) and an
// 8-bit checksum, additive or subtractive, over the data bytes and, as configured, the sync.
class KelmCds final : public CommsDataStore
{
public:
    static constexpr std::uint16_t DefaultFrameLength = 10;
    static constexpr std::uint8_t DefaultSync = 0x55;

    explicit KelmCds(const std::uint32_t& clock) noexcept;

    void feed(std::uint8_t byte) noexcept override;
    void configure(int connection) noexcept override;
    void reset() noexcept override {}

    // The options as the connection section gives them; a frame length outside 1 to 255 keeps
    // the one in force. Used by configure and by the tests without a setup.
    void setOptions(std::uint8_t sync, bool syncInSum, bool subtractive, std::uint32_t frameLength) noexcept;
    bool syncInSum() const noexcept { return m_syncInSum; }
    bool subtractive() const noexcept { return m_subtractive; }

private:
    // The checksum of a frame that starts with the sync byte.
    std::uint8_t startSum() const noexcept;
    std::uint8_t add(std::uint8_t sum, std::uint8_t byte) const noexcept;

    bool m_syncInSum = true;
    bool m_subtractive = false;
};

// PI3_CDS, fixed 12-byte frames: 0xFF, a message id 0 to 9, nine data bytes laid out by the id's
// row, and the 8-bit sum of the eleven bytes before it.
class Pi3Cds final : public CommsDataStore
{
public:
    static constexpr std::uint8_t Sync = 0xFF;
    static constexpr std::uint16_t FrameBytes = 12;
    static constexpr std::uint16_t Values = 32;
    static constexpr std::uint8_t MessageIds = 10;

    explicit Pi3Cds(const std::uint32_t& clock) noexcept;

    void feed(std::uint8_t byte) noexcept override;
    void configure(int connection) noexcept override;
    void reset() noexcept override { m_inFrame = false; }

private:
    void decode() noexcept;
    // After a checksum failure: the first sync in the stored bytes that can start a frame.
    void resynchronise() noexcept;
};

// GPS_CDS, NMEA 0183 GGA and RMC sentences into 17 entries. The NMEA checksum is not tested.
class GpsCds final : public CommsDataStore
{
public:
    static constexpr std::uint16_t Values = 17;
    // The longest sentence after its "$"; a longer one is abandoned.
    static constexpr std::size_t SentenceLimit = 60;

    explicit GpsCds(const std::uint32_t& clock) noexcept;

    void feed(std::uint8_t byte) noexcept override;
    void configure(int connection) noexcept override;
    void reset() noexcept override;

private:
    enum class Layout : std::uint8_t
    {
        None,
        Gga,
        Rmc,
    };
    static constexpr std::size_t HeadBytes = 6;
    static constexpr std::size_t MaxFields = 10;

    struct Field
    {
        std::uint8_t start = 0;
        std::uint8_t length = 0;
    };

    void decode() noexcept;
    // Degrees and whole minutes into `whole`, the 4-digit minute fraction into `whole` + 1 with
    // bit 15 for the hemisphere letter `negative` (either case).
    void coordinate(std::size_t number, std::size_t hemisphere, char negative, std::size_t whole) noexcept;
    void integer(std::size_t field, std::size_t index) noexcept;
    void tenths(std::size_t field, std::size_t index) noexcept;
    void derive() noexcept;

    Layout m_layout = Layout::None;
    // Characters of the sentence after its "$" (the head included).
    std::size_t m_position = 0;
    // Complete fields after the head; field k of the sentence is entry k - 1.
    std::size_t m_fieldCount = 0;
    std::uint8_t m_fieldStart = 0;
    std::array<Field, MaxFields> m_fields{};
};

// TXT_CDS: the text protocol does nothing in this model.
class TxtCds final : public CommsDataStore
{
public:
    explicit TxtCds(const std::uint32_t& clock) noexcept : CommsDataStore(TextType, clock) {}

    void feed(std::uint8_t) noexcept override {}
    void configure(int) noexcept override {}
    void reset() noexcept override {}
};

// The one data source holder of the firmware.
class SerialDataSource final : public SerialFieldSource
{
public:
    // The type value is the connection index x 256 + the connection type; 0 for none.
    SerialDataSource(std::uint32_t sourceType, const std::uint32_t& clock) noexcept;

    // A decoder exists.
    bool present() const noexcept override { return m_decoder != nullptr; }
    TimedField value(std::uint16_t field) const noexcept override;

    CommsDataStore* decoder() noexcept { return m_decoder.get(); }
    const CommsDataStore* decoder() const noexcept { return m_decoder.get(); }

    std::uint32_t type;

private:
    std::unique_ptr<CommsDataStore> m_decoder;
};

}   // namespace vzve9
