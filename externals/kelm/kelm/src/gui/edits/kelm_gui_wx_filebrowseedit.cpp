#include "gui/edits/kelm_gui_wx_filebrowseedit.h"

#include "system/kelm_path.h"

#include <wx/weakref.h>

#include <filesystem>
#include <utility>

namespace kelm::gui::wx {

namespace {

// A folder whose status cannot be read (no permission on the way) is no folder here: the
// parent is the best guess left, and a commit must not fail over it.
String folderOfText(const String& text)
{
    try {
        return FolderOfPath(text);
    } catch (const std::filesystem::filesystem_error&) {
        return ParentFolder(text);
    }
}

} // namespace

wxDragResult FileBrowseEditDropTarget::OnDragOver(wxCoord /*x*/, wxCoord /*y*/, wxDragResult /*suggested*/)
{
    return wxDragLink;
}

bool FileBrowseEditDropTarget::OnDropFiles(wxCoord /*x*/, wxCoord /*y*/, const wxArrayString& names)
{
    if (!names.empty())
        dropped.emit(String(names[0]));
    return true;
}

AbstractFileBrowseEdit::AbstractFileBrowseEdit(wxWindow* parent, const String& buttonLabel)
    : ButtonEdit(parent, String(), buttonLabel)
{
    button->clicked.connect(this, [this] { browse(); });
    edit->valueChanged.connect(this, &AbstractFileBrowseEdit::onTextCommitted);
    m_dropTarget = new FileBrowseEditDropTarget;
    m_dropTarget->dropped.connect(this, &AbstractFileBrowseEdit::onFileDropped);
    edit->SetDropTarget(m_dropTarget);
}

String AbstractFileBrowseEdit::path() const
{
    return options.path;
}

bool AbstractFileBrowseEdit::browse()
{
    // Events run on under the dialog and may destroy the edit with its owner: the dialog
    // fills a copy, which becomes the options only while the edit still exists.
    const wxWeakRef<AbstractFileBrowseEdit> alive(this);
    FileDialogOptions chosenOptions = options;
    if (!runFileDialog(chosenOptions, this) || !alive)
        return false;
    options = std::move(chosenOptions);
    const String chosen = options.path;
    setPath(chosen);
    edit->valueChanged.emit(chosen);
    return true;
}

void AbstractFileBrowseEdit::setPath(const String& path)
{
    options.path = path;
    edit->setValue(path);
    edit->SetToolTip(path);
}

void AbstractFileBrowseEdit::emitPathChanged()
{
    pathChanged.emit(options.path);
}

void AbstractFileBrowseEdit::onTextCommitted(const String& /*text*/)
{
    options.path = edit->value();
    options.directory = folderOfText(options.path);
    emitPathChanged();
}

void AbstractFileBrowseEdit::onFileDropped(const String& path)
{
    setPath(path);
    emitPathChanged();
}

} // namespace kelm::gui::wx
