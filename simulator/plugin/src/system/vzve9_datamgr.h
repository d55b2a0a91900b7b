// The firmware's image of the display's own inputs and the collecting point of the values the
// setup logs. It is a gauge so that channels feed it like any other: the gauge factory answers
// the type code 21 with the one data manager instead of making a gauge. In the plug-in no
// hardware fills the input and switch records; only the tick's resets and the sampler's time
// stamp change them.
#pragma once

#include "channels/vzve9_gauge.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vzve9 {

// A gauge that takes values and times and draws nothing of its own.
class LoggerGauge : public Gauge
{
public:
    using Gauge::Gauge;

    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override = 0;
    void setTime(const ClockTime* time, std::uint32_t ms, std::uint16_t rid) noexcept override = 0;
};

// The analogue input words and the firmware millisecond of their last sampling.
struct InputRecord
{
    static constexpr std::size_t Words = 16;

    std::array<std::int16_t, Words> words{};
    std::uint32_t stamp = 0;
    std::uint32_t spare = 0;
};
static_assert(sizeof(InputRecord) == 40);

class DataMgr final : public LoggerGauge
{
public:
    static constexpr std::int16_t TypeCode = 21;
    static constexpr std::size_t LoggedValues = 128;
    static constexpr std::size_t CanByteRows = 256;
    static constexpr std::size_t CanRowBytes = 8;
    static constexpr std::size_t SwitchStateWords = 5;
    // Bits 8 to 15 of a port that delivers a logged value; bits 0 to 7 are its index.
    static constexpr std::uint16_t LoggedValuePort = 3;

    // A gauge of screen 0, so it outlives every other screen.
    DataMgr() noexcept : LoggerGauge(0, TypeCode) {}

    void drawStatic() noexcept override {}
    void drawDynamic() noexcept override {}
    // Port 0x03nn with nn below 128 sets logged value nn to the value truncated toward zero;
    // every other port is ignored.
    void setValue(double value, std::uint32_t time, std::uint16_t port) noexcept override;
    void setTime(const ClockTime*, std::uint32_t, std::uint16_t) noexcept override {}
    int setRecord(std::uint16_t, const void*) noexcept override { return 0; }

    // The tick's reset: the five state words 0, the sixth the millisecond of the reset.
    void resetSwitchRecord(std::uint32_t now) noexcept;

    InputRecord inputRecord;
    // Five words of switch and key states and the millisecond of their last reset.
    std::array<std::uint32_t, SwitchStateWords + 1> switchRecord{};
    std::array<std::int32_t, LoggedValues> loggedValues{};
    // One row per log index; CAN receive channels in byte-mask mode copy their bytes here.
    std::array<std::array<std::uint8_t, CanRowBytes>, CanByteRows> canByteRows{};
    // The events channel inverts the switch flags word while it is set; never changed.
    std::uint8_t invertedSwitches = 1;
    // Whether anything samples the switch and input words; nothing does in the plug-in: words
    // never sampled would read as every key held once inverted, and as a screen selector's choice.
    std::uint8_t switchesSampled = 0;
};

// Stepped by the clock service of every update pass: every second step stamps the data
// manager's input record with the firmware millisecond and raises the fresh-inputs flag.
class InputSampler
{
public:
    // Without a data manager only the toggle and the flag move.
    void step(std::uint32_t now, DataMgr* data) noexcept;

    std::uint32_t toggle = 0;
    // Raised with every stamp; the analogue inputs read their words while it is set.
    std::uint8_t freshInputs = 0;
};

}   // namespace vzve9
