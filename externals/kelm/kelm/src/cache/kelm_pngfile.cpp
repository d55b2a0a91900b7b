#include "cache/kelm_pngfile.h"

#include "system/kelm_fileinfo.h"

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
