// CAN signals as the designer describes them (the start bit of a Motorola signal is its most
// significant bit) and as the display's CAN channel reads the stored start bit (always the
// least significant bit's position): both sides must pick the same bits of the frame.
#include "can/setup_candbcdata.h"

#include "data/kelm_canbits.h"
#include "data/kelm_variant.h"

#include "channels/vzve9_canoutput.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using Frame = std::array<std::uint8_t, 8>;

constexpr int Intel = 0;
constexpr int Motorola = kelm::MotorolaByteOrder;

// The frame carrying value in the signal, laid out bit by bit as signal databases number them:
// Intel from the start bit upwards, Motorola from the start bit (its most significant bit) down
// through the byte and on into the next byte's bit 7.
Frame place(std::uint64_t value, int startBit, int length, int byteOrder)
{
    Frame frame{};
    int position = startBit;
    for (int i = 0; i < length; ++i) {
        const int bit = byteOrder == Motorola ? length - 1 - i : i;
        if ((value >> bit) & 1)
            frame[static_cast<std::size_t>(position / 8)] |= static_cast<std::uint8_t>(1u << (position % 8));
        if (byteOrder == Motorola)
            position = position % 8 == 0 ? position + 15 : position - 1;
        else
            ++position;
    }
    return frame;
}

void set(vzve9::Output& channel, std::uint16_t id, std::uint8_t value)
{
    channel.setRecord(id, &value);
}

TEST(CanSignalInterop, StoredStartBitsSelectTheSignalTheDesignerDescribes)
{
    struct Case
    {
        int startBit;   // as the designer takes it
        int length;
        int byteOrder;
    };
    const Case cases[] = {
        {0, 8, Intel},     {4, 12, Intel},    {8, 16, Intel},    {3, 1, Intel},     {13, 19, Intel},
        {0, 64, Intel},    {56, 8, Intel},    {7, 8, Motorola},  {7, 16, Motorola}, {4, 12, Motorola},
        {15, 3, Motorola}, {0, 1, Motorola},  {23, 24, Motorola}, {7, 64, Motorola}, {63, 1, Motorola},
        {34, 10, Motorola}, {7, 32, Motorola}, {55, 16, Motorola},
        // At the ends of the frame and across a byte from a signal's first bits.
        {60, 4, Intel},    {1, 63, Intel},    {0, 8, Motorola},  {6, 15, Motorola}, {57, 2, Motorola},
        {63, 8, Motorola}, {0, 57, Motorola},
    };
    for (const Case& c : cases) {
        const std::int32_t stored = kelm::lsbBitPosition(c.startBit, c.length, c.byteOrder);
        EXPECT_EQ(kelm::msbStartBit(stored, c.length, c.byteOrder), c.startBit) << c.startBit << "/" << c.length;
        ASSERT_GE(stored, 0);
        ASSERT_LT(stored, 64);

        vzve9::CanOutput channel("", 0);
        set(channel, 6073, static_cast<std::uint8_t>(stored));
        set(channel, 6074, static_cast<std::uint8_t>(c.length));
        set(channel, 6075, 1);   // unsigned
        set(channel, 6013, c.byteOrder == Motorola ? 0 : 1);
        channel.init();   // no bus here: the extraction is prepared all the same
        ASSERT_TRUE(channel.extractionReady()) << c.startBit << "/" << c.length << " order " << c.byteOrder;

        // Every bit of the signal, and no bit around it, reaches the value.
        const std::uint64_t all = c.length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << c.length) - 1;
        for (const std::uint64_t pattern :
             {all, 0xA5A5A5A5A5A5A5A5u & all, 0x0123456789ABCDEFu & all, std::uint64_t{1}}) {
            const Frame frame = place(pattern, c.startBit, c.length, c.byteOrder);
            channel.setData(frame.data(), 1, 0);
            ASSERT_TRUE(channel.evaluate());
            EXPECT_EQ(channel.value(), static_cast<double>(pattern))
                << c.startBit << "/" << c.length << " order " << c.byteOrder << " pattern " << std::hex << pattern;
        }
        // The signal's bits cleared in a full frame leave nothing.
        Frame rest{};
        rest.fill(0xFF);
        const Frame mine = place(all, c.startBit, c.length, c.byteOrder);
        for (std::size_t k = 0; k < rest.size(); ++k)
            rest[k] = static_cast<std::uint8_t>(rest[k] & ~mine[k]);
        channel.setData(rest.data(), 2, 0);
        ASSERT_TRUE(channel.evaluate());
        EXPECT_EQ(channel.value(), 0.0) << c.startBit << "/" << c.length << " order " << c.byteOrder;
    }
}

// The simulator packs a value into a frame as the designer's layout says; the display's channel
// must read the same value back: every data type, both byte orders, signals across bytes.
TEST(CanSignalInterop, ValuesThePackerWritesAreTheValuesTheDisplayReads)
{
    struct Case
    {
        std::uint16_t startBit;   // of the least significant bit
        std::uint16_t length;
        bool littleEndian;
        std::uint8_t dataType;
        double value;
    };
    const Case cases[] = {
        {0, 8, true, CanDbcData::UnsignedInteger, 200},      {4, 12, true, CanDbcData::UnsignedInteger, 4000},
        {8, 16, false, CanDbcData::UnsignedInteger, 51966},  {20, 12, false, CanDbcData::UnsignedInteger, 1234},
        {0, 64, true, CanDbcData::UnsignedInteger, 1e15},    {3, 1, false, CanDbcData::UnsignedInteger, 1},
        {0, 8, true, CanDbcData::SignedInteger, -3},         {8, 16, false, CanDbcData::SignedInteger, -1000},
        {5, 11, true, CanDbcData::SignedInteger, -1024},     {24, 32, false, CanDbcData::SignedInteger, -70000},
        {16, 16, true, CanDbcData::SignedInteger, 32767},    {0, 32, true, CanDbcData::Float32, -12.5},
        {32, 32, false, CanDbcData::Float32, 3.25e5},        {0, 64, true, CanDbcData::Float64, 2.0 / 3.0},
        {56, 64, false, CanDbcData::Float64, -1e-3},
    };
    for (const Case& c : cases) {
        const CanDbcData layout{c.startBit, c.length, c.dataType, c.littleEndian, 0};
        std::uint64_t payload = 0;
        layout.packRaw(payload, layout.rawFromValue(kelm::Variant(c.value)));
        Frame frame{};
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<std::uint8_t>(payload >> (8 * i));

        vzve9::CanOutput channel("", 0);
        set(channel, 6073, static_cast<std::uint8_t>(c.startBit));
        set(channel, 6074, static_cast<std::uint8_t>(c.length));
        set(channel, 6075, c.dataType);
        set(channel, 6013, c.littleEndian ? 1 : 0);
        channel.init();
        ASSERT_TRUE(channel.extractionReady()) << c.startBit << "/" << c.length;
        channel.setData(frame.data(), 1, 0);
        ASSERT_TRUE(channel.evaluate());
        if (c.dataType == CanDbcData::Float32)
            EXPECT_EQ(channel.value(), static_cast<double>(static_cast<float>(c.value))) << c.startBit << "/" << c.length;
        else
            EXPECT_EQ(channel.value(), c.value) << c.startBit << "/" << c.length << " order " << c.littleEndian;
    }
}

}   // namespace
