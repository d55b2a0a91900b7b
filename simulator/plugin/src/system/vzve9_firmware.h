// The firmware's spine: the boot that creates every manager in its fixed order, the
// one-millisecond tick with its five phases, and the update pass the host runs once per timer
// event. All of it runs on the host's thread, inside the plug-in's operations.
//
// A boot first takes down what an earlier boot made, in reverse order, and returns the tick
// and the layers to their state at load, so every Start runs the firmware afresh.
#pragma once

#include <cstdint>

namespace vzve9 {

class Backlight;
class DataMgr;
class FlashDevice;
class LogMemory;
class OutputMgr;
class RgbLedController;
class ScreenMgr;
class SystemState;

// The result of the final back-buffer selection; false also when memory ran out.
bool FirmwareBoot() noexcept;
// Nothing until the system state exists.
void FirmwareTick() noexcept;
// Nothing before a boot.
void FirmwareUpdate() noexcept;
// Destroys every manager in reverse order of creation and clears the firmware's
// process-wide state; the layers and the tick are as at load.
void FirmwareShutdown() noexcept;

// The managers of the last boot, null before it.
FlashDevice* firmwareFlashDevice() noexcept;
Backlight* firmwareBacklight() noexcept;
RgbLedController* firmwareRgbLeds() noexcept;
DataMgr* firmwareDataMgr() noexcept;
OutputMgr* firmwareOutputMgr() noexcept;
SystemState* firmwareSystemState() noexcept;
LogMemory* firmwareLogMemory() noexcept;
ScreenMgr* firmwareScreenMgr() noexcept;

// The tick's phase, 0 to 4: the phase the last tick ran.
std::uint8_t firmwareTickPhase() noexcept;

// Splash texts of layer 0.
constexpr const char* FirmwareDisplayName = "VARKO ZVE9";
constexpr const char* FirmwareVersion = "10x43";
constexpr const char* FirmwareNotice = "COPYRIGHT (C) 2026 VARKO. ALL RIGHTS RESERVED.";
constexpr std::uint16_t SplashNoticeRow = 5;
constexpr std::uint16_t SplashNameRow = 32;

}   // namespace vzve9
