// The firmware managers whose own work comes later, each reduced to what the boot, the tick
// and the update pass already touch. Each is replaced by the real manager in its own files.
#pragma once

// The managers already built in their own files, for the users of this file.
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

// Both buses stay disabled until the setup's connections are read.
class CanBusManager
{
public:
    CanBusManager(std::uint8_t speedBus0, std::uint8_t speedBus1, std::uint8_t loadEnabledBus0,
                  std::uint8_t loadEnabledBus1) noexcept
        : speedCodes{speedBus0, speedBus1}, loadEnabled{loadEnabledBus0, loadEnabledBus1}
    {
    }

    void transmitDrain(std::uint32_t) noexcept {}
    void transmitSchedule(std::uint32_t) noexcept {}
    void pollStatus() noexcept {}
    void updateStatusFlags() noexcept {}

    std::array<std::uint8_t, 2> speedCodes;
    std::array<std::uint8_t, 2> loadEnabled;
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
