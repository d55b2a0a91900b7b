// `CanTxOutput` sends one CAN frame periodically: each source fills one field of the eight data
// bytes in a chosen encoding at a chosen byte position; a few encodings need no input and fill
// in fixed system data. The frame goes to the CAN bus manager's transmit table; the channel
// publishes nothing.
#pragma once

#include "base/vzve9_clocktime.h"
#include "channels/vzve9_channelcan.h"
#include "channels/vzve9_output.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vzve9 {

class CanTxOutput final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 40;
    static constexpr std::uint16_t DefaultEncoding = 7;
    static constexpr std::uint32_t DefaultPeriodMs = 2000;

    using Output::Output;
    ~CanTxOutput() override;

    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    void setTime(const ClockTime* clock, std::uint32_t time, std::uint16_t rid) noexcept override;
    // Builds the frame; false while waiting for all inputs and one has none.
    bool evaluate() noexcept override;
    bool calculate() noexcept override;

    const std::array<std::uint8_t, 8>& data() const noexcept { return m_data; }
    std::uint8_t dataLength() const noexcept { return m_length; }
    std::uint32_t periodMs() const noexcept { return m_period; }
    std::uint8_t bus() const noexcept { return m_bus; }
    CanIdentifier identifier() const noexcept { return {m_standard != 0, m_standard ? m_standardId : m_extendedId}; }

private:
    struct Field
    {
        std::uint16_t encoding = DefaultEncoding;
        std::uint16_t position = 0;
        std::uint8_t hasValue = 0;
        double value = 0.0;
    };

    void take(double value, std::uint16_t rid) noexcept;
    void encode(const Field& field) noexcept;

    std::vector<Field> m_fields;
    std::uint16_t m_encodingsRead = 0;
    std::uint16_t m_positionsRead = 0;
    std::uint16_t m_standardId = 0;
    std::uint32_t m_extendedId = 0;
    std::uint8_t m_standard = 1;
    std::uint8_t m_bus = 0;
    std::uint32_t m_period = DefaultPeriodMs;
    std::uint32_t m_lastSend = 0;
    std::uint32_t m_lastCheck = 0;
    std::array<std::uint8_t, 8> m_data{};
    std::uint8_t m_length = 8;
    std::uint8_t m_waitForAll = 0;
    std::uint8_t m_released = 0;
    std::uint8_t m_started = 0;
    ClockTime m_lastTime;
};

}   // namespace vzve9
