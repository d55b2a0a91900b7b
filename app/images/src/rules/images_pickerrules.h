// The window-free decisions of the graphic pickers: where an image file dialog starts, and
// which sources the choice dialog lists under its size filter.
#pragma once

#include "base/kelm_string.h"

#include <wx/gdicmn.h>

#include <vector>

namespace images {

struct ImageDialogStart
{
    kelm::String folder;
    kelm::String fileName;
    // The folder is the documents' "Graphics" folder, which is created when missing.
    bool createFolder = false;
};

// The folder and name of the initial path; when it has no folder or the folder does not
// exist, the stored folder; when that is empty or does not exist either, documentsGraphics.
ImageDialogStart imageDialogStart(const kelm::String& initialPath, const kelm::String& storedFolder,
                                  const kelm::String& documentsGraphics);

// The positions, in order, of the sizes exactly equal to the filter's.
std::vector<int> rowsOfSize(const std::vector<wxSize>& sizes, const wxSize& filter);

// The check box's text of a filter: "Show %0x%1 only" in plain decimal.
kelm::String sizeFilterText(const wxSize& filter);

// A filter of 0 x 0 filters nothing.
inline bool isSizeFilter(const wxSize& filter)
{
    return filter.x != 0 || filter.y != 0;
}

} // namespace images
