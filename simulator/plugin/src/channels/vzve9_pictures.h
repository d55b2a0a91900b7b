// Channels whose result is a picture or a colour: one picture from the setup (a PNG file or raw
// 16-bit pixels), the choice of one of several pictures by an input value (shown for a time,
// flashed, or the display's self-test picture at start), and a colour along a gradient.
//
// Pictures reach gauges through setData (picture, tag): tag 2 for a fixed picture, tag 1 for
// one chosen at run time; they reach channels through setData (picture, 0, RID).
#pragma once

#include "base/vzve9_gradient.h"
#include "base/vzve9_picture.h"
#include "channels/vzve9_clocks.h"
#include "channels/vzve9_output.h"

#include <cstdint>
#include <memory>

namespace vzve9 {

class BitmapOutput final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 17;
    // A PNG wider or taller than this gives no picture.
    static constexpr std::uint32_t MaxSide = 4096;

    using Output::Output;
    ~BitmapOutput() override;
    // 1066 takes the length of the data and frees a picture held; 1063 decodes the data at
    // once, in place (it stays in the setup's memory).
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    // A picture held goes to the new gauge (tag 2) or consumer (with its RID) at once.
    bool addGauge(Gauge* gauge, std::uint16_t rateClass, std::uint16_t rid) noexcept override;
    bool addConsumer(Output* consumer, std::uint16_t rateClass, std::uint16_t rid) noexcept override;
    // False without a picture; otherwise every consumer receives it.
    bool init() noexcept override;
    // Nothing is ever republished.
    bool calculate() noexcept override { return false; }
    bool evaluate() noexcept override { return false; }

    // Null without a picture.
    const Picture* picture() const noexcept { return m_picture.empty() ? nullptr : &m_picture; }
    std::uint32_t dataLength() const noexcept { return m_dataLength; }

private:
    void release() noexcept;
    void decode(const std::uint8_t* data) noexcept;

    std::uint32_t m_dataLength = 0;
    std::unique_ptr<std::uint8_t[]> m_pixels;
    Picture m_picture;
};

class BMSelectOutput final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 34;
    // Picture 0 arrives under RID 69, picture k (1 <= k < n) under RID 999 + k.
    static constexpr std::uint16_t DefaultPictureRid = 69;
    static constexpr std::uint16_t PictureRidBase = 999;

    struct Entry
    {
        std::int32_t value = 0;
        // Milliseconds, 0 to 32767.
        std::int16_t showTime = 0;
        std::int16_t onTime = 0;
        std::int16_t offTime = 0;
        const Picture* picture = nullptr;
    };

    using Output::Output;
    ~BMSelectOutput() override;
    // 1041 sizes the tables; 1056, 12000, 12001 and 12002 fill the next entry of their own up
    // to the count; 12007, 10050 and 13512 the initial and self-test settings.
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    void setData(const void* data, std::uint32_t time, std::uint16_t rid) noexcept override;
    // The periodic call: now is the value's time.
    void setInteger(std::int32_t value, std::uint32_t time, std::uint16_t rid) noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    // Once: the initial (or self-test) picture to the gauges and the periodic registration,
    // whose success it answers.
    bool init() noexcept override;
    // The self-test's end, a new selection, the show time and the flashing; consumers
    // receive nothing.
    bool calculate() noexcept override;

    std::uint16_t count() const noexcept { return m_count; }
    const Entry& entry(std::uint16_t index) const noexcept { return m_entries[index]; }
    std::uint16_t selected() const noexcept { return m_selected; }
    bool selfTestShowing() const noexcept { return m_selfTestShowing != 0; }
    bool visible() const noexcept { return m_visible != 0; }
    std::int32_t initialIndex() const noexcept { return m_initialIndex; }
    std::int32_t selfTestIndex() const noexcept { return m_selfTestIndex; }
    std::int32_t selfTestDelay() const noexcept { return m_selfTestDelay; }

private:
    // Null for an index beyond the table or an entry without its picture.
    const Picture* pictureAt(std::int64_t index) const noexcept;
    void showToGauges(const Picture* picture) noexcept;

    std::uint16_t m_count = 0;
    std::unique_ptr<Entry[]> m_entries;
    // How many entries each of 1056, 12000, 12001 and 12002 has filled.
    std::uint16_t m_filled[4] = {};
    std::int32_t m_initialIndex = 0;
    std::int32_t m_selfTestIndex = 1;
    std::int32_t m_selfTestDelay = 0;
    std::uint8_t m_started = 0;
    std::uint8_t m_hasValue = 0;
    std::int32_t m_lastValue = 0;
    std::uint16_t m_selected = 0;
    std::uint8_t m_changed = 0;
    std::uint8_t m_visible = 0;
    std::uint8_t m_timed = 0;
    std::uint8_t m_selfTestShowing = 0;
    std::uint32_t m_selectionTime = 0;
    std::uint32_t m_now = 0;
    PeriodicRegistration m_periodic;
};

class ColourGradientOutput final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 242;

    using Output::Output;
    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    bool init() noexcept override;
    bool evaluate() noexcept override;
    // The colour as a number whose bits hold it (colourAsChannelValue).
    bool calculate() noexcept override;

    std::uint32_t colour() const noexcept { return m_colour; }
    const GradientTable& gradient() const noexcept { return m_gradient; }
    double minimum() const noexcept { return m_minimum; }
    double maximum() const noexcept { return m_maximum; }

private:
    void takeStop() noexcept;

    double m_minimum = 0.0;
    double m_maximum = 100.0;
    std::int32_t m_scheme = GradientTable::Unset;
    GradientTable m_gradient;
    std::uint32_t m_colour = 0;
    std::uint8_t m_started = 0;
    double m_pendingPosition = 0.0;
    std::uint32_t m_pendingColour = 0;
    std::uint8_t m_hasPosition = 0;
    std::uint8_t m_hasColour = 0;
};

}   // namespace vzve9
