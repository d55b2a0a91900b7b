// The firmware managers whose own work comes later, each reduced to what the boot, the tick
// and the update pass already touch. Each is replaced by the real manager in its own files.
#pragma once

// The managers already built in their own files, for the users of this file.
#include "system/vzve9_canbusmanager.h"
#include "system/vzve9_datamgr.h"
#include "system/vzve9_gaugelist.h"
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

class LogMemory
{
public:
    void millisecondStep(std::uint32_t) noexcept {}
    void pass() noexcept {}
};

// Connection index x 256 + connection type of the serial source, 0 for none.
class SerialDataSource
{
public:
    explicit SerialDataSource(std::uint32_t sourceType) noexcept : type(sourceType) {}
    std::uint32_t type;
};

class LapTimer
{
public:
    void beacon(std::uint32_t) noexcept {}
};

}   // namespace vzve9
