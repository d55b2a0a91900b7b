// ICO file images built in the tests: PNG and DIB entries behind a header and a directory.
#pragma once

#include "cache/kelm_pngfile.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace testgui::ico {

using Bytes = std::vector<std::uint8_t>;

inline void putWord(Bytes& out, std::size_t at, std::uint16_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void putDword(Bytes& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline Bytes pngBytes(int size, unsigned char red)
{
    kelm::EnsureImageHandlers();
    wxImage image(size, size);
    image.SetRGB(wxRect(0, 0, size, size), red, 0, 0);
    wxMemoryOutputStream stream;
    EXPECT_TRUE(image.SaveFile(stream, wxBITMAP_TYPE_PNG));
    Bytes bytes(stream.GetSize());
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A valid one-pixel PNG whose header claims width × height, its checksum made to match, so
// that only a size limit stops a decoder from allocating what it claims.
inline Bytes pngClaimingSize(std::uint32_t width, std::uint32_t height)
{
    Bytes bytes = pngBytes(1, 0);
    const auto putBig = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    putBig(16, width);
    putBig(20, height);
    // The header chunk's CRC-32 covers its type and its 13 bytes of data.
    std::uint32_t crc = 0xFFFFFFFFU;
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    putBig(29, ~crc);
    return bytes;
}

// The PNG with the data length of its first chunk of the type set to length (its checksum
// left as it was: the readers judge the frame before any checksum).
inline Bytes pngWithChunkLength(Bytes png, const char (&type)[5], std::uint32_t length)
{
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t was = std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
                                  std::uint32_t{png[at + 2]} << 8 | std::uint32_t{png[at + 3]};
        if (std::equal(type, type + 4, png.begin() + static_cast<std::ptrdiff_t>(at + 4))) {
            for (int i = 0; i < 4; ++i)
                png[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
            return png;
        }
        at += 12 + was;
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return png;
}

// A complete PNG of one row more than the readers accept (4096 × 4097, black): a decoder left
// to itself reads it without trouble, so only the size limit refuses it. Made once.
inline const Bytes& pngJustPastTheLimit()
{
    static const Bytes bytes = [] {
        kelm::EnsureImageHandlers();
        wxImage image(4096, 4097, true);
        wxMemoryOutputStream stream;
        EXPECT_TRUE(image.SaveFile(stream, wxBITMAP_TYPE_PNG));
        Bytes out(stream.GetSize());
        stream.CopyTo(out.data(), out.size());
        return out;
    }();
    return bytes;
}

// A 24-bit DIB as ICO entries hold it: the height counts the colour rows and the AND mask.
inline Bytes dibBytes(int size, unsigned char blue)
{
    const std::size_t rowBytes = (static_cast<std::size_t>(size) * 3 + 3) & ~std::size_t{3};
    const std::size_t maskRowBytes = (static_cast<std::size_t>(size) + 31) / 32 * 4;
    Bytes out(40 + rowBytes * size + maskRowBytes * size, 0);
    putDword(out, 0, 40);
    putDword(out, 4, static_cast<std::uint32_t>(size));
    putDword(out, 8, static_cast<std::uint32_t>(size * 2));
    putWord(out, 12, 1);
    putWord(out, 14, 24);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            out[40 + rowBytes * y + 3 * x] = blue;
    return out;
}

// Header, directory and the entries' bytes one after another.
inline Bytes icoFile(const std::vector<Bytes>& entries, std::uint16_t type = 1)
{
    Bytes out(6 + 16 * entries.size(), 0);
    putWord(out, 2, type);
    putWord(out, 4, static_cast<std::uint16_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at = 6 + 16 * i;
        putDword(out, at + 8, static_cast<std::uint32_t>(entries[i].size()));
        putDword(out, at + 12, static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), entries[i].begin(), entries[i].end());
    }
    return out;
}

} // namespace testgui::ico
