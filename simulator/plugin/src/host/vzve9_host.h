// The registered host and the nine calls the firmware makes of it. The firmware reaches the
// host only through these; with no host registered each does nothing and answers 0, false or
// null, so a stray call after close or before init is harmless.
#pragma once

#include "simplugin_abi.h"

#include <cstdint>

namespace vzve9 {

RigHost* registeredHost() noexcept;
void registerHost(RigHost* host) noexcept;

void host_can_control(std::uint16_t bus, const CanControlRequest* request) noexcept;
void host_can_tx(std::uint8_t bus, std::uint32_t identifier, const std::uint8_t* data, std::uint8_t length) noexcept;
bool host_can_bus_ok(std::uint32_t bus) noexcept;
std::uint8_t host_can_rx_pending(std::uint16_t bus) noexcept;
std::uint32_t* host_lcd_get_frame_buffer(std::uint32_t* stride) noexcept;
void host_lcd_present() noexcept;
std::uint8_t* host_mem_pointer(std::uint32_t region) noexcept;
void host_can_rx_read_fd(std::uint16_t bus, std::uint8_t* destination, std::uint8_t* length,
                         std::uint8_t maximum) noexcept;
void host_can_tx_fd(std::uint8_t bus, std::uint32_t identifier, const std::uint8_t* data, std::uint8_t length,
                    std::uint8_t flags) noexcept;

}   // namespace vzve9
