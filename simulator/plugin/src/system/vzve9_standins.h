// The firmware managers whose own work comes later, each reduced to what the boot, the tick
// and the update pass already touch. Each is replaced by the real manager in its own files.
#pragma once

// The managers already built in their own files, for the users of this file.
#include "channels/vzve9_channelsystem.h"
#include "system/vzve9_canbusmanager.h"
#include "system/vzve9_datamgr.h"
#include "system/vzve9_gaugelist.h"
#include "system/vzve9_logmemory.h"
#include "system/vzve9_serialsources.h"
#include "text/vzve9_fontmanager.h"
#include "text/vzve9_graphicscontext.h"

#include <array>
#include <cstdint>

namespace vzve9 {

class Backlight
{
};

class RgbLedController
{
};

// An idle timer: no lap was ever crossed, every figure is 0.
class LapTimer final : public LapTimerFigures
{
public:
    void beacon(std::uint32_t) noexcept {}

    LapReading reading(std::uint8_t) const noexcept override { return {}; }
    void reset() noexcept override {}
    void speedSample(double, std::uint32_t) noexcept override {}
    void gpsUpdate(double, double, double, std::uint32_t) noexcept override {}
    void setPredictMode(std::uint8_t) noexcept override {}
    void setTrackWidth(std::int32_t) noexcept override {}
};

}   // namespace vzve9
