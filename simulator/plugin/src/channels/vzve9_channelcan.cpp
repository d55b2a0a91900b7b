#include "channels/vzve9_channelcan.h"

#include <cstdio>

namespace vzve9 {

namespace {

CanChannelBus* g_bus = nullptr;
Gauge* g_logger = nullptr;
std::uint8_t* g_rows = nullptr;
std::size_t g_rowCount = 0;

constexpr std::size_t RowBytes = 8;

struct StatusText
{
    std::uint16_t bit;
    const char* format;
};

// Tested in this order: the first bit set names the state.
constexpr StatusText StatusTexts[] = {
    {0x01, "CAN %d DISABLED"},
    {0x02, "CAN %d BUS OFF"},
    {0x04, "CAN %d Disconnected"},
    {0x08, "CAN %d Warning"},
    {0x10, "CAN %d Tx not acknowledged"},
    {0x20, "CAN %d TOO MANY MESSAGES. Use Masks!"},
    {0x40, "CAN %d Receive Timeout"},
};

}   // namespace

void setChannelCanBus(CanChannelBus* bus) noexcept
{
    g_bus = bus;
}

CanChannelBus* channelCanBus() noexcept
{
    return g_bus;
}

void setChannelDataManager(Gauge* logger, std::uint8_t* canByteRows, std::size_t rows) noexcept
{
    g_logger = logger;
    g_rows = canByteRows;
    g_rowCount = canByteRows ? rows : 0;
}

Gauge* channelDataManager() noexcept
{
    return g_logger;
}

std::uint8_t* channelCanByteRow(std::uint8_t logIndex) noexcept
{
    if (!g_rows || logIndex >= g_rowCount)
        return nullptr;
    return g_rows + std::size_t{logIndex} * RowBytes;
}

void canStatusText(char* out, std::size_t size, std::uint8_t bus, std::uint16_t status) noexcept
{
    if (!out || size == 0)
        return;
    const char* format = status == 0 ? "CAN %d OK" : "CAN %d Status unknown";
    for (const StatusText& text : StatusTexts) {
        if (status & text.bit) {
            format = text.format;
            break;
        }
    }
    std::snprintf(out, size, format, bus + 1);
}

}   // namespace vzve9
