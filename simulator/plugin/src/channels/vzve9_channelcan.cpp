#include "channels/vzve9_channelcan.h"

namespace vzve9 {

namespace {

CanChannelBus* g_bus = nullptr;
Gauge* g_logger = nullptr;
std::uint8_t* g_rows = nullptr;
std::size_t g_rowCount = 0;

constexpr std::size_t RowBytes = 8;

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

}   // namespace vzve9
