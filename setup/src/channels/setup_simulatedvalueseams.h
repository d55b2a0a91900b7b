// What the simulator's channel values need from libraries that sit above the setup library:
// the text of a value in a setup's value format (for the "@" of a notification text) and the
// layout of a CAN signal (for the range of a CAN source). Those libraries install their
// implementations here; until they do, the fallbacks below answer. GUI thread only.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class Setup;
class SetupItem;

// The value formatted by the format text as the setup formats values, as UTF-8.
using SimulatedValueFormatter =
    std::function<std::string(double value, const kelm::String& format, const Setup* setup)>;
// Replaces the process-wide formatter; an empty function brings back the fallback.
void setSimulatedValueFormatter(SimulatedValueFormatter formatter);
// Through the installed formatter; without one, the plain decimal text of the value.
std::string formatSimulatedValue(double value, const kelm::String& format, const Setup* setup);

struct CanSignalLayout
{
    static constexpr std::uint8_t SignedEncoding = 0;
    static constexpr std::uint8_t UnsignedEncoding = 1;

    std::uint8_t bitCount = 0;
    // SignedEncoding, UnsignedEncoding, any other value floating point.
    std::uint8_t encoding = UnsignedEncoding;

    using Reader = std::function<std::optional<CanSignalLayout>(SetupItem& item)>;
    // Replaces the process-wide reader; an empty function removes it.
    static void setReader(Reader reader);
    // The layout of the item through the installed reader; none without a reader, or when
    // the item holds no readable layout.
    static std::optional<CanSignalLayout> readAny(SetupItem& item);
};
