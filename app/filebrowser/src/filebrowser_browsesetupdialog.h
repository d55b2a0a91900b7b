// The designer's own file dialog for setups and screen packages: the browser tool bar and
// panel above a notes box, with the open, save or export button. It filters by setup type,
// checks the choice before it closes (a folder is entered, an existing file is overwritten
// only when the user agrees, a missing one is never opened), remembers its size and
// splitters apart for opening and for saving, and hands over to the system's file dialog on
// request. Opening shows the notes of the selected setup; saving takes the notes typed here.
#pragma once

#include "filebrowser_shellpath.h"

#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "xml/kelm_settingsproperty.h"

#include <cstdint>

namespace kelm::gui::wx {

class Button;
class FileBrowserPanel;
class FileBrowserToolBar;
class Label;
class Panel;
class RichTextEdit;
class Splitter;

class BrowseSetupDialog : public Dialog
{
public:
    // The notes pane's height and the dialog's size, in 96-dpi pixels.
    static constexpr int NotesHeight = 80;
    static constexpr int Width = 800;
    static constexpr int Height = 600;

    // mode: 0 open a setup, 2 save a setup, 4 save a screen package, 5 save a locked setup.
    // An empty initial path starts in the last setup folder. displayType 0: none.
    BrowseSetupDialog(wxWindow* parent, const String& title, int mode, const String& initialPath,
                      std::uint16_t displayType);
    ~BrowseSetupDialog() override;

    // With the focus in the name field and its text selected.
    int ShowModal() override;

    // A folder is shown itself; a file's folder is shown with the file's name in the name
    // field. Nothing for an empty text.
    void setInitialPath(const String& path);
    // The chosen file: the typed name with the default extension when saving.
    String selectedPath() const;
    String currentFolder() const;
    // The styles the system's file dialog gets: open with file-must-exist, or save with the
    // overwrite prompt.
    long systemDialogStyle() const noexcept;
    String notes() const;
    void setNotes(const String& text);
    void setFilterText(const String& text);
    const String& filterText() const noexcept { return m_filterText; }

    // The accept button, Enter and a double-clicked file all end here.
    void acceptChoice();
    // "OS File Dialog": hidden while the system dialog runs; its answer ends this dialog.
    // An exception ends this dialog with what it had and is passed on.
    void handOverToSystemDialog();
    void onSelectionChanged(const ShellPath& path);

    int mode() const noexcept { return m_mode; }
    bool saving() const noexcept { return m_saving; }
    FileBrowserToolBar* toolBar() const noexcept { return m_toolBar; }
    FileBrowserPanel* browser() const noexcept { return m_browser; }
    Splitter* notesSplitter() const noexcept { return m_notesSplitter; }
    RichTextEdit* notesBox() const noexcept { return m_notes; }
    Button* systemDialogButton() const noexcept { return m_systemButton; }
    Button* acceptButton() const noexcept { return m_acceptButton; }
    Button* cancelButton() const noexcept { return m_cancelButton; }
    SettingsProperties& settings() noexcept { return m_settings; }

private:
    void build(const String& title);
    void addSettings();

    int m_mode;
    bool m_saving;
    String m_filterText;
    FileBrowserToolBar* m_toolBar = nullptr;
    Splitter* m_notesSplitter = nullptr;
    FileBrowserPanel* m_browser = nullptr;
    Panel* m_notesPanel = nullptr;
    RichTextEdit* m_notes = nullptr;
    Button* m_systemButton = nullptr;
    Button* m_acceptButton = nullptr;
    Button* m_cancelButton = nullptr;
    SettingsProperties m_settings;
};

} // namespace kelm::gui::wx
