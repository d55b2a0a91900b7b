// The path edit: a text field with a browse button that opens the file dialog, and a drop
// target for files. The owner fills the dialog's options (title, folder, filters, style)
// before use; the edit keeps the path and the folder the user last ended in.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "gui/edits/kelm_gui_wx_buttonedit.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"

#include <wx/dnd.h>

namespace kelm::gui::wx {

// Answers every drag with the link effect and hands on the first file of a drop only.
class FileBrowseEditDropTarget : public wxFileDropTarget
{
public:
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    // An empty list does nothing; always accepted.
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override;

    Signal<const String&> dropped;
};

class AbstractFileBrowseEdit : public ButtonEdit
{
public:
    // An empty field, the button labelled buttonLabel ("..."), options for "*.*" and style 0.
    AbstractFileBrowseEdit(wxWindow* parent, const String& buttonLabel);

    virtual String path() const;
    // The file dialog over the options with the edit as parent. Cancelled: false, nothing
    // changes. Chosen: the path is set, then the field's commit signal carries it, so that
    // whatever is bound to the field sees it; true. An edit destroyed while the dialog is up
    // is not touched again: false.
    virtual bool browse();

    // The field and its tool tip show path; pathChanged is not emitted.
    void setPath(const String& path);
    void emitPathChanged();

    FileBrowseEditDropTarget* dropTarget() const noexcept { return m_dropTarget; }

    // path is the edit's path, directory the folder the next browse opens in.
    FileDialogOptions options;
    // The path after the user changed it: committed text, a browse or a drop.
    Signal<const String&> pathChanged;

protected:
    // The folder becomes the text when it names an existing folder, else the text's parent.
    void onTextCommitted(const String& text);
    void onFileDropped(const String& path);

private:
    FileBrowseEditDropTarget* m_dropTarget = nullptr;   // owned by the field
};

class FileBrowseEdit : public AbstractFileBrowseEdit
{
public:
    using AbstractFileBrowseEdit::AbstractFileBrowseEdit;
};

} // namespace kelm::gui::wx
