// The large setup of the export benchmarks saved to a file, optionally with PNG bitmaps.
#pragma once

#include "bench_largesetup.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "cache/kelm_pngfile.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench {

// Fills a new session with the large store, appends the requested number of generated PNG bitmaps
// to its setup item and saves it to a temporary file. Each picture is derived from its index
// alone, so repeated runs encode the same pixels. The returned file is left on disk, and removing
// it is up to the caller.
inline std::vector<std::uint8_t> pngOf(int width, int height, int seed)
{
    wxImage image(width, height);
    unsigned char* pixels = image.GetData();
    // Bytes wrap at 256: with seed 1, byte 0 is 13 and byte 35 is 258 & 0xFF = 2.
    for (int i = 0; i < width * height * 3; ++i)
        pixels[i] = static_cast<unsigned char>((i * 7 + seed * 13) & 0xFF);
    wxMemoryOutputStream stream;
    image.SaveFile(stream, wxBITMAP_TYPE_PNG);
    std::vector<std::uint8_t> bytes(stream.GetSize());
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// The large setup saved to a file of this process.
inline std::filesystem::path savedExportSetup(int bitmaps)
{
    // wxImage starts with only its BMP handler, so the PNG handler has to be registered before
    // pngOf encodes.
    kelm::EnsureImageHandlers();
    Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    fillLargeStore(root);
    const OB5_Item setup = OB5_getItem(root, EQUIP_PX76, 0);
    for (int b = 0; b < bitmaps; ++b) {
        const std::vector<std::uint8_t> png = pngOf(320, 240, b);
        const OB5_Item bitmap = appendStoreItem(setup, TID_BITMAP);
        const auto size = static_cast<std::uint32_t>(png.size());
        OB5_setValue(bitmap, VID_DATA, png.data(), png.size());
        OB5_setValue(bitmap, VID_DATA_SIZE, &size, sizeof size);
    }
    // The process id keeps parallel runs apart and the bitmap count separates the variants; a
    // repeated call with the same count gets the same path.
    const auto path = std::filesystem::temp_directory_path() /
                      ("bench-export-" + std::to_string(::getpid()) + "-" + std::to_string(bitmaps) + ".ksm");
    session.saveToFile(path.wstring());
    return path;
}

} // namespace bench
