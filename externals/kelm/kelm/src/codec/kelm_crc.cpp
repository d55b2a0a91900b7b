#include "codec/kelm_crc.h"

#include <array>

namespace kelm {

namespace {

constexpr std::uint16_t Polynomial = 0x1021;

// Slice k holds what a byte contributes when k more bytes follow it, so eight bytes fold in
// with eight independent look-ups instead of a chain of eight.
constexpr int Slices = 8;
using Tables = std::array<std::array<std::uint16_t, 256>, Slices>;

constexpr Tables makeTables()
{
    Tables tables{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ Polynomial : crc << 1;
        tables[0][i] = static_cast<std::uint16_t>(crc);
    }
    for (int k = 1; k < Slices; ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const std::uint16_t before = tables[k - 1][i];
            tables[k][i] = static_cast<std::uint16_t>((before << 8) ^ tables[0][before >> 8]);
        }
    return tables;
}

constexpr Tables Table = makeTables();
static_assert(Table[0][1] == 0x1021 && Table[0][2] == 0x2042 && Table[0][3] == 0x3063);

} // namespace

std::uint16_t crc16(const void* bytes, std::size_t length)
{
    return crc16Update(bytes, length, 0xFFFF);
}

std::uint16_t crc16Update(const void* bytes, std::size_t length, std::uint16_t crc)
{
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    std::size_t i = 0;
    for (; i + Slices <= length; i += Slices) {
        // The register stands for the first two bytes of the block.
        const unsigned first = in[i] ^ (crc >> 8);
        const unsigned second = in[i + 1] ^ (crc & 0xFF);
        crc = static_cast<std::uint16_t>(Table[7][first] ^ Table[6][second] ^ Table[5][in[i + 2]] ^
                                         Table[4][in[i + 3]] ^ Table[3][in[i + 4]] ^ Table[2][in[i + 5]] ^
                                         Table[1][in[i + 6]] ^ Table[0][in[i + 7]]);
    }
    for (; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ Table[0][((crc >> 8) ^ in[i]) & 0xFF]);
    return crc;
}

} // namespace kelm
