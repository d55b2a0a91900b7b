/*
 * Chooses the folder and file name an image dialog opens with, and finds and labels the sizes that
 * match a filter. The folder comes from a chain of candidates: the first two are tested on disk
 * through isFolder, the last is taken untested with a request to create it.
 */
#include "rules/images_pickerrules.h"

#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "base/kelm_stringarg.h"

#include <filesystem>

namespace images {

namespace {

// A status failure (a folder we may not look into) counts as no folder.
bool isFolder(const kelm::String& path)
{
    if (path.empty())
        return false;
    try {
        return kelm::IsDirectory(path);
    } catch (const std::filesystem::filesystem_error&) {
        return false;
    }
}

} // namespace

ImageDialogStart imageDialogStart(const kelm::String& initialPath, const kelm::String& storedFolder,
                                  const kelm::String& documentsGraphics)
{
    ImageDialogStart start;
    // The file name survives all three outcomes; only the folder is replaced by a fallback.
    start.fileName = kelm::FileNameOf(initialPath);
    start.folder = kelm::ParentFolder(initialPath);
    if (isFolder(start.folder))
        return start;
    if (isFolder(storedFolder)) {
        start.folder = storedFolder;
        return start;
    }
    start.folder = documentsGraphics;
    start.createFolder = true;
    return start;
}

std::vector<int> rowsOfSize(const std::vector<wxSize>& sizes, const wxSize& filter)
{
    std::vector<int> rows;
    // Sizes 16x16, 32x32, 16x16 with a 16x16 filter give rows 0 and 2. A 0 x 0 filter has no
    // special meaning here and matches only 0 x 0 sizes, so isSizeFilter has to be asked first.
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i] == filter)
            rows.push_back(static_cast<int>(i));
    return rows;
}

kelm::String sizeFilterText(const wxSize& filter)
{
    return kelm::String(kelm::translate(L"Show %0x%1 only").arg(filter.x).arg(filter.y));
}

} // namespace images
