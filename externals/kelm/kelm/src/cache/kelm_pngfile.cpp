#include "cache/kelm_pngfile.h"

#include "system/kelm_fileinfo.h"

#include <wx/imagbmp.h>
#include <wx/imaggif.h>
#include <wx/imagjpeg.h>
#include <wx/log.h>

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
