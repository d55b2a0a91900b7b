// The message checks and the check bytes of the protocol options.
#include "comms/kelmcom_messagecheck.h"

#include "codec/kelm_crc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// 0x29B1 is the published check value of this CRC variant for the nine digits, so a wrong start
// value, bit order or final XOR shows up here.
TEST(MessageCheck, Crc16IsCcittFalse)
{
    const std::string digits = "123456789";
    EXPECT_EQ(kelm::crc16(digits.data(), digits.size()), 0x29B1);
}

// A check recomputes its value over everything but the trailing check bytes and compares. The
// 8-bit CRC check is the low byte of the CRC-16, not a CRC of its own.
TEST(MessageCheck, EachCheckAgainstItsBytes)
{
    const std::uint16_t crc = kelm::crc16("123", 3);
    const auto high = static_cast<std::uint8_t>(crc >> 8);
    const auto low = static_cast<std::uint8_t>(crc & 0xFF);
    struct Case
    {
        kelmcom::MessageCheck check;
        Bytes message;
        // An empty message fails, as there is no check byte to compare, while a message made of
        // check bytes alone can pass: FF FF is the untouched CRC start value and 00 is the sum of
        // nothing.
        bool want;
    } cases[] = {
        {kelmcom::messageCrc16Check, {0x31, 0x32, 0x33, high, low}, true},
        {kelmcom::messageCrc16Check, {0x31, 0x32, 0x33, low, high}, false},
        {kelmcom::messageCrc16Check, {0x31}, false},   // shorter than its check bytes
        {kelmcom::messageCrc16Check, {}, false},
        {kelmcom::messageCrc16Check, {0xFF, 0xFF}, true},   // the CRC of nothing
        {kelmcom::messageCrc8Check, {0x31, 0x32, 0x33, low}, true},
        {kelmcom::messageCrc8Check, {0x31, 0x32, 0x33, high}, high == low},
        {kelmcom::messageCrc8Check, {}, false},
        {kelmcom::messageSumCheck, {0x01, 0x02, 0x03, 0x06}, true},
        {kelmcom::messageSumCheck, {0xFF, 0x02, 0x01}, true},   // modulo 256
        {kelmcom::messageSumCheck, {0x01, 0x02, 0x03, 0x07}, false},
        {kelmcom::messageSumCheck, {0x00}, true},
        {kelmcom::messageSumCheck, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check(c.message), c.want) << ::testing::PrintToString(c.message);
}

TEST(MessageCheck, OptionsChooseTheCheck)
{
    EXPECT_EQ(kelmcom::messageCheckOf(2), &kelmcom::messageSumCheck);
    EXPECT_EQ(kelmcom::messageCheckOf(3), &kelmcom::messageCrc8Check);
    EXPECT_EQ(kelmcom::messageCheckOf(4), &kelmcom::messageCrc16Check);
    // Options without a check give a null pointer and add no bytes, so a caller has to test the
    // pointer before calling through it.
    for (const int option : {-1, 0, 1, 5, 255}) {
        EXPECT_EQ(kelmcom::messageCheckOf(option), nullptr) << option;
        EXPECT_EQ(kelmcom::checkByteCount(option), 0u) << option;
    }
    // What a request appends, its response check accepts.
    for (const int option : {2, 3, 4}) {
        // With option 2 the sum is 0x12E and the byte 0x2E is appended. Flipping the lowest bit of
        // the first byte makes the sum 0x12F, which no longer matches.
        Bytes message{0x10, 0x20, 0xFE};
        kelmcom::appendCheckBytes(option, message);
        EXPECT_EQ(message.size(), 3 + kelmcom::checkByteCount(option)) << option;
        EXPECT_TRUE(kelmcom::messageCheckOf(option)(message)) << option;
        message[0] ^= 1;
        EXPECT_FALSE(kelmcom::messageCheckOf(option)(message)) << option;
    }
}

// The CRC-16 the checks use, against the bit-by-bit definition over long messages: polynomial
// 0x1021 from 0xFFFF, most significant bit first, no final XOR.
TEST(MessageCheck, Crc16AgreesWithItsBitwiseDefinition)
{
    const auto bitwise = [](const Bytes& bytes) {
        std::uint16_t crc = 0xFFFF;
        for (const std::uint8_t byte : bytes) {
            // The shift and XOR are done in int, so the cast back to 16 bits is what drops the
            // bits pushed out at the top.
            crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
        return crc;
    };
    // The fixed seed gives the same messages on every run, and unsigned arithmetic wraps without
    // undefined behaviour.
    std::uint32_t seed = 12345;
    // Lengths run from 0 to 294 in steps of 7, so both odd and even ones occur.
    for (std::size_t length = 0; length < 300; length += 7) {
        Bytes message;
        for (std::size_t i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            message.push_back(static_cast<std::uint8_t>(seed >> 16));
        }
        const std::uint16_t crc = bitwise(message);
        Bytes full = message;
        full.push_back(static_cast<std::uint8_t>(crc >> 8));
        full.push_back(static_cast<std::uint8_t>(crc));
        EXPECT_TRUE(kelmcom::messageCrc16Check(full)) << length;
        Bytes low = message;
        low.push_back(static_cast<std::uint8_t>(crc));
        EXPECT_TRUE(kelmcom::messageCrc8Check(low)) << length;
        // The damage is in the second CRC byte, so a check that compared only the first one would
        // be caught.
        full.back() ^= 0x80;
        EXPECT_FALSE(kelmcom::messageCrc16Check(full)) << length;
    }
}
