// A small TrueType file made in memory for the text engine's tests and its fuzz harness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fonttest {

// A TrueType file of two glyphs: "A" is one contour whose points lie on the baseline, an
// outline that covers no pixel, and "B" a filled square. Hostile fonts carry such glyphs.
inline std::string flatGlyphFont()
{
    std::string out;
    const auto be16 = [](std::string& to, int value) {
        to += static_cast<char>((value >> 8) & 0xFF);
        to += static_cast<char>(value & 0xFF);
    };
    const auto be32 = [&](std::string& to, std::uint32_t value) {
        be16(to, static_cast<int>(value >> 16));
        be16(to, static_cast<int>(value & 0xFFFF));
    };
    // One contour of on-curve points given as deltas from the previous point.
    const auto glyph = [&](const std::vector<std::pair<int, int>>& deltas, int xMax, int yMax) {
        std::string g;
        be16(g, 1);
        for (const int bound : {100, 0, xMax, yMax})
            be16(g, bound);
        be16(g, static_cast<int>(deltas.size()) - 1);
        be16(g, 0);
        g.append(deltas.size(), '\x01');
        for (const auto& [dx, dy] : deltas)
            be16(g, dx);
        for (const auto& [dx, dy] : deltas)
            be16(g, dy);
        if (g.size() % 2 != 0)
            g += '\0';
        return g;
    };
    const std::string flat = glyph({{100, 0}, {400, 0}, {400, 0}}, 900, 0);
    const std::string square = glyph({{100, 0}, {0, 700}, {500, 0}, {0, -700}}, 600, 700);

    std::string cmap;
    for (const int v : {0, 1, 3, 1})
        be16(cmap, v);
    be32(cmap, 12);
    for (const int v : {4, 32, 0, 4, 4, 1, 0, int{'B'}, 0xFFFF, 0, int{'A'}, 0xFFFF, 1 - 'A', 1, 0, 0})
        be16(cmap, v);
    std::string head;
    be32(head, 0x00010000);
    be32(head, 0x00010000);
    be32(head, 0);
    be32(head, 0x5F0F3CF5);
    be16(head, 0x000B);
    be16(head, 1000);
    head.append(16, '\0');
    for (const int v : {0, 0, 900, 700, 0, 8, 2, 0, 0})
        be16(head, v);
    std::string hhea;
    be32(hhea, 0x00010000);
    for (const int v : {800, -200, 0, 1000, 0, 0, 900, 1, 0, 0, 0, 0, 0, 0, 0, 3})
        be16(hhea, v);
    std::string hmtx;
    for (int g = 0; g < 3; ++g) {
        be16(hmtx, 1000);
        be16(hmtx, g == 0 ? 0 : 100);
    }
    std::string loca;
    for (const std::size_t offset : {std::size_t{0}, std::size_t{0}, flat.size(), flat.size() + square.size()})
        be16(loca, static_cast<int>(offset / 2));
    std::string maxp;
    be32(maxp, 0x00010000);
    for (const int v : {3, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0})
        be16(maxp, v);

    const std::vector<std::pair<std::string, std::string>> tables = {
        {"cmap", cmap}, {"glyf", flat + square}, {"head", head}, {"hhea", hhea},
        {"hmtx", hmtx}, {"loca", loca},          {"maxp", maxp}};
    be32(out, 0x00010000);
    for (const int v : {static_cast<int>(tables.size()), 64, 2, 48})
        be16(out, v);
    std::size_t offset = 12 + 16 * tables.size();
    for (const auto& [tag, bytes] : tables) {
        out += tag;
        be32(out, 0);
        be32(out, static_cast<std::uint32_t>(offset));
        be32(out, static_cast<std::uint32_t>(bytes.size()));
        offset += (bytes.size() + 3) / 4 * 4;
    }
    for (const auto& [tag, bytes] : tables) {
        out += bytes;
        out.append((4 - bytes.size() % 4) % 4, '\0');
    }
    return out;
}

} // namespace fonttest
