// The strip above the file browser in the open-setup dialog: back, forward, up, refresh and
// new folder, the file-type filters and the favourite folders with their add and remove
// buttons. It keeps the favourites model and drives the attached browser panel; its actions'
// keys (F5) work anywhere in the window that holds it.
#pragma once

#include "filebrowser_favourites.h"

#include "core/kelm_guardedobject.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/buttons/kelm_gui_wx_auitoolbar.h"

#include <vector>

namespace kelm::gui::wx {

class ComboBox;
class FileBrowserPanel;
class ModelComboBox;

class FileBrowserToolBar : public AuiToolBar, public GuardedObject
{
public:
    // The two lists' widths, in 96-dpi pixels.
    static constexpr int FilterListWidth = 220;
    static constexpr int FavouritesListWidth = 120;

    // Empty, with the favourites model; build() makes the tools.
    explicit FileBrowserToolBar(wxWindow* parent);
    ~FileBrowserToolBar() override;

    void setPanel(FileBrowserPanel* panel) noexcept { m_panel = panel; }
    // Once, after the panel is attached.
    void build();
    void setFavouritesFolder(const String& folder);
    // Fills the filter list from a "description|patterns|..." text and applies entry 0.
    void setFilters(const String& text);
    // The patterns of the selected entry become the panel's filter.
    void applyFilter();
    void addFavourite();
    void removeFavourite();
    // The favourite naming the path becomes current (the later of two); none clears it.
    void locationChanged(const ShellPath& path);

    ComboBox* filterList() const noexcept { return m_filterList; }
    ModelComboBox* favouritesList() const noexcept { return m_favouritesList; }
    const std::vector<String>& filterPatterns() const noexcept { return m_filterPatterns; }
    FavouriteLinks& favourites() noexcept { return m_favourites; }
    const String& filterText() const noexcept { return m_filterText; }
    wxWindow* ownerWindow() const noexcept { return m_owner; }
    Action& refreshAction() noexcept { return m_refresh; }
    // The actions in the order they become tools.
    std::vector<Action*> actions();

private:
    void makeAction(Action& action, const char* icon, const wchar_t* text, const wchar_t* tip,
                    void (FileBrowserToolBar::*handler)());
    void goBack();
    void goForward();
    void goUp();
    void refreshFolders();
    void newFolder();
    void onFavouriteChosen();
    int currentFavouriteRow() const;

    ComboBox* m_filterList = nullptr;
    ModelComboBox* m_favouritesList = nullptr;
    std::vector<String> m_filterPatterns;
    FavouriteLinks m_favourites;
    String m_filterText;
    FileBrowserPanel* m_panel = nullptr;
    Action m_back;
    Action m_forward;
    Action m_up;
    Action m_refresh;
    Action m_newFolder;
    Action m_addFavourite;
    Action m_removeFavourite;
    wxWindow* m_owner = nullptr;
    bool m_built = false;
    bool m_syncingFavourite = false;
};

} // namespace kelm::gui::wx
