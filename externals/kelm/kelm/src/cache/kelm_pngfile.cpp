#include "cache/kelm_pngfile.h"

#include "system/kelm_fileinfo.h"

#include <wx/imagbmp.h>
#include <wx/imaggif.h>
#include <wx/imagjpeg.h>
#include <wx/log.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace kelm {

namespace {

// Export jobs and the locked-setup saver ensure the handlers from their own threads: two first
// registrations at once would both add to the toolkit's list, which has no lock of its own.
std::mutex& handlerListMutex()
{
    static std::mutex mutex;
    return mutex;
}

void addMissingHandler(wxBitmapType type, std::unique_ptr<wxImageHandler> handler)
{
    // The toolkit's handler list owns its handlers.
    if (wxImage::FindHandler(type) == nullptr)
        wxImage::AddHandler(handler.release());
}

}

void EnsurePngHandler()
{
    const std::lock_guard lock(handlerListMutex());
    addMissingHandler(wxBITMAP_TYPE_PNG, std::make_unique<wxPNGHandler>());
}

void EnsureImageHandlers()
{
    const std::lock_guard lock(handlerListMutex());
    addMissingHandler(wxBITMAP_TYPE_PNG, std::make_unique<wxPNGHandler>());
    addMissingHandler(wxBITMAP_TYPE_JPEG, std::make_unique<wxJPEGHandler>());
    addMissingHandler(wxBITMAP_TYPE_GIF, std::make_unique<wxGIFHandler>());
    addMissingHandler(wxBITMAP_TYPE_BMP, std::make_unique<wxBMPHandler>());
}

bool PngChunksWithin(std::span<const std::uint8_t> bytes)
{
    static constexpr std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A chunk: its data's length (big-endian, below 2^31), its type, its data, its checksum.
    constexpr std::size_t ChunkFrame = 12;
    constexpr std::uint32_t LongestChunk = 0x7FFFFFFF;
    if (bytes.size() < sizeof Signature || std::memcmp(bytes.data(), Signature, sizeof Signature) != 0)
        return false;
    std::size_t at = sizeof Signature;
    while (bytes.size() - at >= ChunkFrame) {
        const std::uint8_t* const chunk = bytes.data() + at;
        const std::uint32_t length = (std::uint32_t{chunk[0]} << 24) | (std::uint32_t{chunk[1]} << 16) |
                                     (std::uint32_t{chunk[2]} << 8) | std::uint32_t{chunk[3]};
        if (length > LongestChunk || length > bytes.size() - at - ChunkFrame)
            return false;
        if (std::memcmp(chunk + 4, "IEND", 4) == 0)
            return true;
        at += ChunkFrame + length;
    }
    return false;
}

wxImage LoadPngImage(const String& path)
{
    if (path.empty() || !PathExists(path))
        return {};
    const wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(path, wxBITMAP_TYPE_PNG))
        return {};
    return image;
}

bool SavePngImage(const wxImage& image, const String& path)
{
    if (!image.IsOk())
        return false;
    const wxLogNull quiet;
    return image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

} // namespace kelm
