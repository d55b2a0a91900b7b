// The plug-in object the host drives, its register block answers and the registration of the
// host. The module's two exports are thin wrappers of simulatorInit and simulatorClose.
#pragma once

#include "simplugin_abi.h"

#include <cstdint>

namespace vzve9 {

constexpr const char* PluginName = "VARKO ZVE9";
constexpr const char* PluginVariant = "10X15";
constexpr std::int32_t PluginApiVersion = 1;
constexpr std::uint32_t PluginRegisterCount = 32;
constexpr std::uint64_t PluginPageSize = 2048;
constexpr std::uint64_t PluginMemoryRegionSize = 0x4000000;   // 64 MiB, region 1 at offset 0
constexpr std::uint32_t PluginPanelSize = 0x02D00500;         // 1280 x 720

// The plug-in's one object, or null (nothing changed) while a host is registered or when
// host is null.
SimPlugin* simulatorInit(RigHost* host) noexcept;
// The plug-in's close, then the host is forgotten.
void simulatorClose() noexcept;

SimPlugin* pluginObject() noexcept;
// Answers SimPlugin::ioctl; false with the block untouched for every code it does not know.
bool pluginIoctl(IoctlRequest* request) noexcept;
// The 32 registers behind codes 9000 to 9031; only the host reads and writes them.
std::uint32_t pluginRegister(std::uint32_t index) noexcept;
// The tick counter of the plug-in object, 0 to 9.
std::int32_t pluginTickCounter() noexcept;

}   // namespace vzve9
