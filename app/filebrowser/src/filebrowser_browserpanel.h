// The file browser itself: the address bar above a folder tree and, beside it, the file list
// above a "Name:" row. It owns the current location and the back and forward history, and
// turns clicks, double clicks, typed names, typed folders and wildcards into moves of the
// location, a filled name field or an accepted choice. The open-setup dialog embeds one and
// reacts to its signals; the browser tool bar drives its navigation. GUI thread only.
#pragma once

#include "filebrowser_browsehistory.h"
#include "filebrowser_shellpath.h"

#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"

namespace kelm {
class Archive;
}

namespace kelm::gui::wx {

class FileAddressBar;
class FileListGrid;
class FileTreeGrid;
class Splitter;
class TextEdit;

class FileBrowserPanel : public Panel
{
public:
    // The tree's initial width, in 96-dpi pixels.
    static constexpr int TreeWidth = 230;

    explicit FileBrowserPanel(wxWindow* parent);
    ~FileBrowserPanel() override;

    // Shows a location: a folder becomes the location; a file makes its folder the location
    // and puts its name into the name field. A new location is recorded and reported.
    void navigateTo(const ShellPath& path);
    // A folder given as text: nothing when it is the location already; a missing folder is
    // offered for creation, and a "No" walks up to the nearest folder that exists. Documents
    // preferred: the text is resolved as the user's documents see it.
    void goToFolderText(const String& text, bool preferDocuments);
    void goBack();
    void goForward();
    void goUp();
    // The folder tree reads its folders again.
    void refresh();
    void setFilter(const String& patterns);
    // The path the user has chosen: the selected row when the name field shows its name,
    // else the typed text under the location, with extension (".px76.ksm") appended by the
    // typed-name rules. Without a file list, the location's path.
    String selectedPath(const String& extension) const;
    const String& defaultExtension() const;
    const ShellPath& location() const noexcept { return m_location; }
    // Takes path as the location and shows it, without recording or reporting it: for a
    // caller that restores a place rather than moving there.
    void setPath(const ShellPath& path);

    // The state of both splitters: "v" holding "main_splitter" and "left_splitter".
    void serialize(Archive& archive);

    FileAddressBar* addressBar() const noexcept { return m_addressBar; }
    Splitter* mainSplitter() const noexcept { return m_mainSplitter; }
    Splitter* leftSplitter() const noexcept { return m_leftSplitter; }
    FileTreeGrid* folderTree() const noexcept { return m_tree; }
    FileListGrid* fileList() const noexcept { return m_list; }
    TextEdit* nameField() const noexcept { return m_name; }
    const BrowseHistory<ShellPath>& history() const noexcept { return m_history; }

    // The handlers of the views' signals, public so that tests reach them as the views do.
    void onLocationChanged(const ShellPath& path);
    void onFileSelectionChanged(const ShellPath& path);
    void onItemActivated(const ShellPath& path);
    void onNameEntered();

    Signal<> accepted;
    Signal<const ShellPath&> locationChanged;
    Signal<const ShellPath&> selectionChanged;

private:
    void build();
    void connectViews();
    void onTreePathChanged(const ShellPath& path);
    void showLocation(const ShellPath& path);
    void setNameText(const String& text);

    FileAddressBar* m_addressBar = nullptr;
    Splitter* m_mainSplitter = nullptr;
    Splitter* m_leftSplitter = nullptr;
    FileTreeGrid* m_tree = nullptr;
    Panel* m_rightPanel = nullptr;
    FileListGrid* m_list = nullptr;
    TextEdit* m_name = nullptr;
    BrowseHistory<ShellPath> m_history;
    ShellPath m_location;
    // While the panel moves the tree itself, the tree's report of the move is not a choice.
    bool m_movingTree = false;
};

} // namespace kelm::gui::wx
