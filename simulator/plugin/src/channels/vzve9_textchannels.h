// Channel kinds whose result is a text: the name of the first bit pattern a value matches, the
// messages of the active error conditions one after another with a value of their own placed
// into them, and the status texts of a CAN bus or of the log memory.
#pragma once

#include "base/vzve9_clocktime.h"
#include "channels/vzve9_output.h"
#include "channels/vzve9_valueformat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vzve9 {

// Setup texts are at most this long; a text record is read no further.
inline constexpr std::size_t MaxRecordText = 32768;

class BitStringOutput final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 10;
    static constexpr std::uint16_t CountRecord = 1041;
    static constexpr std::uint16_t TextRecord = 1007;
    static constexpr std::uint16_t MaskRecord = 1048;
    static constexpr std::uint16_t LongMaskRecord = 10016;

    using Output::Output;

    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    bool evaluate() noexcept override;
    bool calculate() noexcept override;

    std::uint16_t count() const noexcept { return m_count; }
    std::uint16_t textsRead() const noexcept { return m_textsRead; }
    std::uint16_t masksRead() const noexcept { return m_masksRead; }
    // Null before init.
    const char* text() const noexcept { return m_output.get(); }

private:
    std::uint16_t m_count = 0;
    std::vector<std::string> m_texts;
    std::vector<std::uint32_t> m_masks;
    std::uint16_t m_textsRead = 0;
    std::uint16_t m_masksRead = 0;
    std::unique_ptr<char[]> m_output;
    std::uint8_t m_started = 0;
};

class ErrorOutput final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 11;
    static constexpr std::uint16_t CountRecord = 1041;
    static constexpr std::uint16_t MessageRecord = 1007;
    static constexpr std::uint16_t FormatRecord = 1016;
    static constexpr std::uint16_t OnTimeRecord = 12001;
    static constexpr std::uint16_t OffTimeRecord = 12002;
    static constexpr std::uint16_t HoldTimeRecord = 1005;
    // Values arrive on RID k + 1, conditions on RID 68 + k, for message k.
    static constexpr std::uint16_t LastValueRid = 67;
    static constexpr std::uint16_t FirstConditionRid = 68;
    static constexpr std::size_t DisplayBytes = 64;

    using Output::Output;

    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool init() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    void setTime(const ClockTime* clock, std::uint32_t time, std::uint16_t rid) noexcept override;
    bool evaluate() noexcept override;
    bool calculate() noexcept override;

    std::uint16_t count() const noexcept { return m_count; }
    std::uint32_t onTime() const noexcept { return m_onTime; }
    std::uint32_t offTime() const noexcept { return m_offTime; }
    std::uint32_t holdTime() const noexcept { return m_holdTime; }
    std::int16_t current() const noexcept { return m_current; }
    const char* displayed() const noexcept { return m_displayed; }

private:
    void build(std::size_t message) noexcept;

    std::uint16_t m_count = 0;
    std::vector<std::string> m_messages;
    std::vector<ValueFormat> m_formats;
    std::uint16_t m_messagesRead = 0;
    std::uint16_t m_formatsRead = 0;
    std::uint8_t m_started = 0;
    std::int16_t m_current = -1;
    char m_displayed[DisplayBytes] = {};
    std::uint32_t m_onTime = 1000;
    std::uint32_t m_offTime = 0;
    std::uint32_t m_holdTime = 0;
    std::uint32_t m_stamp = 0;
    ClockTime m_timeOfDay;
};

class FlagOutput final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 13;
    static constexpr std::uint16_t KindRecord = 1049;
    static constexpr std::uint16_t LogKind = 3;
    static constexpr std::uint16_t EthernetKind = 4;
    static constexpr std::size_t TextBytes = 48;

    using Output::Output;

    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool init() noexcept override;
    bool calculate() noexcept override;

    std::uint16_t kind() const noexcept { return m_kind; }
    std::uint16_t lastStatus() const noexcept { return m_lastStatus; }
    bool started() const noexcept { return m_started != 0; }

private:
    // Only the gauges hear of it, with the present moment.
    void send(const char* text) noexcept;

    std::uint16_t m_kind = 0;
    std::uint16_t m_lastStatus = 0xFFFF;
    std::uint8_t m_started = 0;
};

// The status text of the log memory's flags.
const char* logStatusText(std::uint32_t flags) noexcept;

}   // namespace vzve9
