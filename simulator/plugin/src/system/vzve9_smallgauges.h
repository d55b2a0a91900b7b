// The small kinds: a shape drawn once on layer 0, a cross-hair marker moved by two inputs, a
// row or column of bit cells, a picture, a gauge that only keeps its channels alive, and one
// that raises a key event on each rising edge of its input.
#pragma once

#include "base/vzve9_picture.h"
#include "channels/vzve9_gauge.h"

#include <cstdint>
#include <memory>

namespace vzve9 {

// Has no live input: its look is settled by the setup records, and only the static pass paints.
class ShapeGauge : public Gauge
{
public:
    // The record's byte is stored unchecked, so the field can hold a number not listed here;
    // drawStatic then paints nothing.
    enum Shape : std::uint8_t
    {
        Rectangle = 1,
        Ellipse = 2,
        RoundedRectangle = 3,
    };

    using Gauge::Gauge;

    void drawStatic() noexcept override;
    void drawDynamic() noexcept override {}
    void setValue(double, std::uint32_t, std::uint16_t) noexcept override {}
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;

    std::uint32_t outlineColour = 1;
    std::uint32_t fillColour = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 20;
    std::int16_t height = 20;
    std::uint8_t shape = Rectangle;
    // Honoured for Rectangle only; the other shapes ignore the gradient fields.
    std::uint8_t gradientOn = 0;
    std::uint32_t gradientStart = 0x800000;
    std::uint32_t gradientEnd = 0;
    // 0 blends from left to right, other values from top to bottom.
    std::uint8_t gradientDirection = 0;
    std::uint16_t cornerRadius = 10;
};

// The static pass paints the optional background picture and the dynamic pass the marker. The two
// inputs arrive separately through setValue and are told apart by rid.
class XHairGauge : public Gauge
{
public:
    static constexpr std::uint16_t XRid = 75;
    static constexpr std::uint16_t YRid = 76;
    // Styles run from 0 to 9; setRecord cuts larger numbers down to this, and drawDynamic handles
    // it in its default branch.
    static constexpr std::uint8_t LastStyle = 9;
    static constexpr std::uint8_t MaxLineWidth = 25;

    using Gauge::Gauge;

    void drawStatic() noexcept override;
    void drawDynamic() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    void setData(const void* picture, std::uint32_t tag) noexcept override;
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;

    std::uint32_t markerColour = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 100;
    std::int16_t height = 100;
    // The start may lie above the end, which makes a falling axis. Change the ends through the
    // axis records, which keep them apart and bring the rising flags up to date.
    double xStart = 0.0;
    double xEnd = 100.0;
    double yStart = 0.0;
    double yEnd = 100.0;
    std::uint8_t xRising = 1;
    std::uint8_t yRising = 1;
    std::int16_t halfSize = 5;
    // Marker centre in screen pixels, meaningful only once hasX and hasY are set.
    std::int16_t markerX = -1;
    std::int16_t markerY = -1;
    std::uint8_t hasX = 0;
    std::uint8_t hasY = 0;
    // Last inputs, kept to skip repeated values; compared only while the matching flag is set.
    double lastX = 0.0;
    double lastY = 0.0;
    std::uint8_t style = 0;
    std::uint8_t lineWidth = 2;
    // The channel's; it outlives the gauge, whose input keeps the channel.
    const Picture* picture = nullptr;
};

// Shows bits of one integer value, one cell per mask. The count record has to come before the mask
// records because it allocates their table.
class BitGauge : public Gauge
{
public:
    using Gauge::Gauge;

    void drawStatic() noexcept override;
    void drawDynamic() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;

    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t cellWidth = 10;
    std::int16_t cellHeight = 10;
    // Space between neighbouring cells; a negative one makes them overlap or run backwards.
    std::int16_t gap = 2;
    std::uint32_t offColour = 2;
    std::uint32_t onColour = 3;
    // Number of entries in masks that may be used; it stays 0 when the table could not be
    // allocated.
    std::int16_t cellCount = 0;
    std::unique_ptr<std::uint32_t[]> masks;
    // How many 10016 records filled the table so far.
    std::int16_t masksRead = 0;
    std::uint8_t direction = 0;
    std::uint16_t cornerRadius = 0;
    // Kept as a double and turned into an integer only when drawing.
    double value = 0.0;
    std::uint8_t hasValue = 0;
};

// The tag given with the picture selects the pass: a fixed picture is painted in the static pass,
// a run-time picture in every dynamic pass.
class BitmapGauge : public Gauge
{
public:
    static constexpr std::uint32_t RunTimePicture = 1;
    static constexpr std::uint32_t FixedPicture = 2;

    using Gauge::Gauge;

    void drawStatic() noexcept override;
    void drawDynamic() noexcept override;
    void setValue(double, std::uint32_t, std::uint16_t) noexcept override {}
    void setData(const void* picture, std::uint32_t tag) noexcept override;
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;

    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    const Picture* picture = nullptr;
    // Matches neither constant until setData delivers a picture, so neither pass paints before
    // that.
    std::uint32_t tag = 0;
};

class HiddenGauge : public Gauge
{
public:
    using Gauge::Gauge;

    void drawStatic() noexcept override {}
    void drawDynamic() noexcept override {}
    void setValue(double, std::uint32_t, std::uint16_t) noexcept override {}
    int setRecord(std::uint16_t, const void*) noexcept override { return 0; }
};

class EventGauge : public Gauge
{
public:
    // Doubles as the default and as a value a record may carry: with it, edges are counted but no
    // key event is queued.
    static constexpr std::uint8_t NoKey = 255;
    static constexpr std::uint8_t KeyState = 3;

    using Gauge::Gauge;

    void drawStatic() noexcept override {}
    void drawDynamic() noexcept override {}
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;

    std::uint8_t keyId = NoKey;
    // Compared only when hasValue is set, so the initial 0 is not mistaken for a received value.
    double lastValue = 0.0;
    std::uint8_t hasValue = 0;
    // Rising edges seen; each one queues the key event where an events channel exists.
    std::uint32_t raised = 0;

private:
    void raise() noexcept;
};

// The factories return an empty pointer when memory runs out. Screen and type code are handed on
// to the gauge's constructor unchanged.
std::unique_ptr<Gauge> makeShapeGauge(std::int16_t screen, std::int16_t typeCode) noexcept;
std::unique_ptr<Gauge> makeXHairGauge(std::int16_t screen, std::int16_t typeCode) noexcept;
std::unique_ptr<Gauge> makeBitGauge(std::int16_t screen, std::int16_t typeCode) noexcept;
std::unique_ptr<Gauge> makeBitmapGauge(std::int16_t screen, std::int16_t typeCode) noexcept;
std::unique_ptr<Gauge> makeHiddenGauge(std::int16_t screen, std::int16_t typeCode) noexcept;
std::unique_ptr<Gauge> makeEventGauge(std::int16_t screen, std::int16_t typeCode) noexcept;

}   // namespace vzve9
