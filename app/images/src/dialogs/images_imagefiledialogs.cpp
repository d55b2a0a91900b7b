/*
 * Runs the open and the save dialog through one helper, which works out the start folder, shows
 * the dialog and remembers the folder of the chosen file. The two public functions differ only in
 * title, filter and style.
 */
#include "dialogs/images_imagefiledialogs.h"

#include "rules/images_pickerrules.h"

#include "settings_usersettings.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_variant.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"
#include "system/kelm_path.h"

#include <wx/filedlg.h>

namespace images {

namespace gui = kelm::gui::wx;

namespace {

// Descriptions and patterns alternate between bars, and semicolons separate the patterns of one
// entry.
constexpr const wchar_t* OpenFilter = L"All Image Files|*.bmp;*.gif;*.jpg;*.jpeg;*.png;|BMP Files (*.bmp)|*.bmp|"
                                      L"GIF Files (*.gif)|*.gif|JPEG Files (*.jpg)|*.jpg;*.jpeg|PNG Files (*.png)|*.png";
constexpr const wchar_t* SaveFilter =
    L"PNG (*.png)|*.png;|BMP (*.bmp)|*.bmp|GIF (*.gif)|*.gif|JPEG (*.jpg)|*.jpg;*.jpeg";

kelm::String runImageFileDialog(const kelm::String& initialPath, wxWindow* parent, const kelm::String& title,
                                const wchar_t* filter, long style)
{
    const kelm::String stored = UserSettings::instance().value(ImageFolderSetting, kelm::Variant()).toString();
    // The Graphics path is asked for with false here and with true only if the start rules set
    // createFolder, so the folder is not requested when another one is used.
    const ImageDialogStart start =
        imageDialogStart(initialPath, stored, kelm::DocumentsPath(kelm::String(L"Graphics"), false));
    if (start.createFolder)
        kelm::DocumentsPath(kelm::String(L"Graphics"), true);

    gui::FileDialogOptions options;
    options.title = title;
    options.path = start.fileName;
    options.directory = start.folder;
    options.wildcard = filter;
    options.extension = L"png";
    options.style = style;
    // The runner writes the choice back into options.path, which held the suggested file name
    // before.
    if (!gui::runFileDialog(options, parent) || options.path.empty())
        return {};
    // This is reached only after a choice, so a cancelled dialog leaves the remembered folder as
    // it was.
    UserSettings::instance().setValue(ImageFolderSetting, kelm::Variant(kelm::ParentFolder(options.path)));
    return options.path;
}

} // namespace

kelm::String openImageFileDialog(const kelm::String& initialPath, wxWindow* parent)
{
    return runImageFileDialog(initialPath, parent, kelm::translate(L"Select Image File"), OpenFilter,
                              wxFD_OPEN | wxFD_FILE_MUST_EXIST);
}

kelm::String saveImageFileDialog(const kelm::String& initialPath, wxWindow* parent)
{
    return runImageFileDialog(initialPath, parent, kelm::translate(L"Save Image File"), SaveFilter,
                              wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
}

} // namespace images
