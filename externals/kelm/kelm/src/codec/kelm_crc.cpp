#include "codec/kelm_crc.h"

#include <array>

namespace kelm {

namespace {

constexpr std::uint16_t Polynomial = 0x1021;

constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ Polynomial : crc << 1;
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> Table = makeTable();
static_assert(Table[1] == 0x1021 && Table[2] == 0x2042 && Table[3] == 0x3063);

} // namespace

std::uint16_t crc16(const void* bytes, std::size_t length)
{
    return crc16Update(bytes, length, 0xFFFF);
}

std::uint16_t crc16Update(const void* bytes, std::size_t length, std::uint16_t crc)
{
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ Table[((crc >> 8) ^ in[i]) & 0xFF]);
    return crc;
}

} // namespace kelm
