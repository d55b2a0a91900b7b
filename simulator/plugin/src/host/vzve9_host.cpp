/*
 * Keeps the pointer to the one registered host and forwards the firmware's calls through that
 * host's vtbl, passing the host itself as the first argument. registerHost replaces the pointer,
 * and each forwarding function tests it before use. The pointer is stored, not owned, so a host
 * must be replaced or unregistered with null before it is destroyed.
 */
#include "host/vzve9_host.h"

namespace vzve9 {

namespace {

RigHost* g_host = nullptr;

}   // namespace

RigHost* registeredHost() noexcept
{
    return g_host;
}

void registerHost(RigHost* host) noexcept
{
    g_host = host;
}

void host_can_control(std::uint16_t bus, const CanControlRequest* request) noexcept
{
    if (g_host)
        g_host->vtbl->can_control(g_host, bus, request);
}

void host_can_tx(std::uint8_t bus, std::uint32_t identifier, const std::uint8_t* data, std::uint8_t length) noexcept
{
    if (g_host)
        g_host->vtbl->can_tx(g_host, bus, identifier, data, length);
}

bool host_can_bus_ok(std::uint32_t bus) noexcept
{
    return g_host && g_host->vtbl->can_bus_ok(g_host, bus);
}

std::uint8_t host_can_rx_pending(std::uint16_t bus) noexcept
{
    return g_host ? g_host->vtbl->can_rx_pending(g_host, bus) : 0;
}

std::uint32_t* host_lcd_get_frame_buffer(std::uint32_t* stride) noexcept
{
    // Without a host, stride is not written, so a caller sets it beforehand, as lcd_composite does
    // with 0.
    return g_host ? g_host->vtbl->lcd_get_frame_buffer(g_host, stride) : nullptr;
}

void host_lcd_present() noexcept
{
    if (g_host)
        g_host->vtbl->lcd_present(g_host);
}

std::uint8_t* host_mem_pointer(std::uint32_t region) noexcept
{
    return g_host ? g_host->vtbl->mem_pointer(g_host, region) : nullptr;
}

void host_can_rx_read_fd(std::uint16_t bus, std::uint8_t* destination, std::uint8_t* length,
                         std::uint8_t maximum) noexcept
{
    // Without a host, neither destination nor length is touched.
    if (g_host)
        g_host->vtbl->can_rx_read_fd(g_host, bus, destination, length, maximum);
}

void host_can_tx_fd(std::uint8_t bus, std::uint32_t identifier, const std::uint8_t* data, std::uint8_t length,
                    std::uint8_t flags) noexcept
{
    if (g_host)
        g_host->vtbl->can_tx_fd(g_host, bus, identifier, data, length, flags);
}

}   // namespace vzve9
