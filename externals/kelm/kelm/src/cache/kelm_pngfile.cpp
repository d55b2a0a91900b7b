#include "cache/kelm_pngfile.h"

#include "system/kelm_fileinfo.h"

#include <wx/imagbmp.h>
#include <wx/imaggif.h>
#include <wx/imagjpeg.h>
#include <wx/log.h>

#include <memory>

namespace kelm {

void EnsurePngHandler()
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        return;
    // The toolkit's handler list owns its handlers.
    wxImage::AddHandler(std::make_unique<wxPNGHandler>().release());
}

void EnsureImageHandlers()
{
    EnsurePngHandler();
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(std::make_unique<wxJPEGHandler>().release());
    if (wxImage::FindHandler(wxBITMAP_TYPE_GIF) == nullptr)
        wxImage::AddHandler(std::make_unique<wxGIFHandler>().release());
    if (wxImage::FindHandler(wxBITMAP_TYPE_BMP) == nullptr)
        wxImage::AddHandler(std::make_unique<wxBMPHandler>().release());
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
