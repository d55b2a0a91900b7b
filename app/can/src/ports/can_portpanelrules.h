// What the CAN port panel decides without a window: the bit rates it offers, how a typed
// data bit rate is read, and when the data bit rate deserves a warning.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <span>

// One entry of a bit-rate selector: the stored value and its untranslated text.
struct CanRateChoice
{
    std::uint32_t value;
    const wchar_t* text;
};

// The nominal bit-rate codes in the order the panel lists them (2, 4, 6, 1, 8, 7).
std::span<const CanRateChoice> canBitRateChoices();
// The CAN FD data bit rates in bit/s, fastest first, ending with "Disable CAN-FD" (0).
std::span<const CanRateChoice> canDataBitRateChoices();

// A typed data bit rate: trimmed; a suffix "Mbit/s", "kbit/s" or "bit/s" in any letter case
// multiplies the number before it, otherwise the first 63 bytes are the number. The number is
// a decimal value read from the start (no number reads 0); the product is truncated and kept
// as the 32-bit field stores it, without range check. A product that is not a finite value
// within 64 bits reads 0, which switches CAN FD off.
std::uint32_t parseDataBitRateText(const kelm::String& text);

// A data phase slower than the nominal phase of the code; 0 (CAN FD off) never warns.
bool isDataBitRateWarning(std::uint32_t dataBitRate, std::uint8_t bitRateCode);
