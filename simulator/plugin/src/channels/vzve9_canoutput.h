// The channels that take their data straight from CAN frames: `CanOutput` decodes one number
// from the data bytes of one identifier, by a byte layout code or by a signal description
// (start bit, length, byte order, data type, multiplexor); `ECUStrOutput` assembles a text an
// ECU sends over frames with consecutive identifiers. Both receive frames from the CAN bus
// manager as setData (8 data bytes, reception time, port of the registration).
#pragma once

#include "channels/vzve9_channelcan.h"
#include "channels/vzve9_output.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vzve9 {

class CanOutput final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 19;
    static constexpr std::uint8_t NotLogged = 255;

    using Output::Output;

    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool init() noexcept override;
    void setData(const void* data, std::uint32_t time, std::uint16_t port) noexcept override;
    bool evaluate() noexcept override;
    bool calculate() noexcept override;
    void detach() noexcept override;

    CanIdentifier identifier() const noexcept { return {m_standard != 0, m_standard ? m_standardId : m_extendedId}; }
    std::uint8_t bus() const noexcept { return m_bus; }
    std::uint16_t layoutCode() const noexcept { return m_layout; }
    std::uint16_t logTag() const noexcept { return m_logTag; }
    bool registered() const noexcept { return m_registered != 0; }
    // False for a signal description that does not fit the eight data bytes.
    bool extractionReady() const noexcept { return m_ready != 0; }
    double value() const noexcept { return m_value; }

private:
    struct ByteStep
    {
        std::uint8_t index = 0;
        std::uint8_t mask = 0;
        std::uint8_t shift = 0;
        std::uint64_t weight = 0;
    };

    void prepareExtraction() noexcept;
    bool multiplexorMatches(const std::uint8_t* data) const noexcept;
    bool extract() noexcept;
    void decodeLayout() noexcept;

    std::uint16_t m_standardId = 0;
    std::uint32_t m_extendedId = 0;
    std::uint8_t m_standard = 1;
    std::uint16_t m_layout = 0;
    double m_value = 0.0;
    std::array<std::uint8_t, 8> m_data{};
    std::uint8_t m_received = 0;
    std::uint8_t m_bus = 0;
    std::uint8_t m_logIndex = NotLogged;
    std::uint8_t m_littleEndian = 0;
    std::uint8_t m_signalMode = 0;
    std::uint8_t m_startBit = 0;
    std::uint8_t m_length = 0;
    std::uint8_t m_signalType = 0;
    std::uint8_t m_muxStartBit = 0;
    std::uint8_t m_muxLength = 0;
    std::uint32_t m_muxIndex = 0;
    std::uint8_t m_multiplexed = 0;
    std::uint32_t m_rawMask = 0;
    std::uint8_t m_rawLogging = 0;
    double m_initial = 0.0;
    std::uint8_t m_hasInitial = 0;
    std::uint16_t m_logTag = 0;
    std::array<std::uint8_t, 8> m_rawBytes{};
    std::uint8_t m_rawCount = 0;
    std::array<ByteStep, 8> m_steps{};
    std::uint8_t m_stepCount = 0;
    std::uint8_t m_signMask = 0;
    std::uint8_t m_signByte = 0;
    std::uint8_t m_muxByte = 0;
    std::uint8_t m_muxShift = 0;
    std::uint8_t m_muxMask = 0;
    std::uint8_t m_ready = 0;
    std::uint8_t m_registered = 0;
};

class ECUStrOutput final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 15;
    static constexpr int ComparePasses = 10;

    using Output::Output;

    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool init() noexcept override;
    void setData(const void* data, std::uint32_t time, std::uint16_t port) noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    void setInteger(std::int32_t value, std::uint32_t time, std::uint16_t rid) noexcept override;
    bool calculate() noexcept override;
    void detach() noexcept override;

    std::uint16_t textLength() const noexcept { return m_length; }
    std::uint16_t startByte() const noexcept { return m_startByte; }
    std::uint16_t frameCount() const noexcept;
    std::uint16_t frameNumber() const noexcept { return m_frameNumber; }
    CanIdentifier currentIdentifier() const noexcept { return m_current; }
    bool collecting() const noexcept { return m_collecting != 0; }
    // length + 2 bytes, zero-terminated; null before init.
    const char* text() const noexcept { return m_text.get(); }

private:
    CanIdentifier first() const noexcept { return {m_standard != 0, m_standard ? m_standardId : m_extendedId}; }
    void takeByte(std::uint8_t byte, std::uint32_t time) noexcept;
    bool registerCurrent() noexcept;

    std::uint16_t m_standardId = 0;
    std::uint32_t m_extendedId = 0;
    std::uint8_t m_standard = 1;
    CanIdentifier m_current;
    std::uint16_t m_length = 0;
    std::unique_ptr<char[]> m_text;
    std::uint8_t m_collecting = 0;
    std::uint8_t m_complete = 0;
    std::uint8_t m_restart = 0;
    std::uint16_t m_writeIndex = 0;
    std::int32_t m_pollCounter = 0;
    std::uint8_t m_waiting = 0;
    std::uint8_t m_firstByteMask = 1;
    std::uint8_t m_bus = 0;
    std::uint16_t m_frameNumber = 0;
    std::uint16_t m_startByte = 0;
    std::uint8_t m_started = 0;
    std::uint8_t m_littleEndian = 0;
    std::uint8_t m_startBit = 0;
    std::uint8_t m_hasStartBit = 0;
};

}   // namespace vzve9
