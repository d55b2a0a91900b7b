// PinDescription: how the loaded calibration uses one ECU pin: the options and conditional uses
// that claim it, its pull-up, and whether the uses collide.
#pragma once

#include "edx/kelmcom_edxextension.h"

#include "base/kelm_string.h"

#include <cstdint>

namespace kelmcom {

class ICalibration;

struct PinDescription
{
    // Colours: red in the low byte, alpha in the high byte.
    static constexpr std::uint32_t Red = 0xFF0000FFU;
    static constexpr std::uint32_t Orange = 0xFF007FFFU;
    static constexpr std::uint32_t Yellow = 0xFF00FFFFU;

    bool computed = false;
    bool conflict = false;
    double pullup = 0.0;
    kelm::String pullupText;
    kelm::String usesText;
    kelm::String errorText;
    std::uint32_t colour = 0;

    // Fills the description from the calibration's values, once; formula errors end up in
    // errorText. Does nothing without a calibration, its definition or its extension.
    void update(ICalibration* calibration, const EcuDefExtension::Pin& pin);
};

} // namespace kelmcom
