// The two image file dialogs shared by the pickers and the Images page. Both start in the
// initial path's folder when it exists, else in the folder chosen last (the user setting
// "GraphicPickerBase/folder"), else in "Graphics" below the documents folder, and keep the
// chosen file's folder for next time. They run through the toolkit's file dialog runner.
#pragma once

#include "base/kelm_string.h"

class wxWindow;

namespace images {

inline constexpr const wchar_t* ImageFolderSetting = L"GraphicPickerBase/folder";

// "Select Image File": BMP, GIF, JPEG and PNG files that exist. The chosen path, or the
// empty text on cancel.
kelm::String openImageFileDialog(const kelm::String& initialPath, wxWindow* parent = nullptr);
// "Save Image File", asking before an existing file is replaced.
kelm::String saveImageFileDialog(const kelm::String& initialPath, wxWindow* parent = nullptr);

} // namespace images
