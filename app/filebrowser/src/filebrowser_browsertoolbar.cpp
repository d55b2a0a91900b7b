/*
 * Steers a file browser panel with buttons, a list of file filters and a list of favourite
 * folders. build creates the actions and controls once, and handlers that need the panel do
 * nothing while it is null. Filter rows and m_filterPatterns run in parallel, so the chosen row
 * number finds the patterns to pass on. Favourites work in both directions: choosing one moves the
 * panel, and locationChanged selects the one that matches the panel's place. m_syncingFavourite is
 * up whenever the code itself changes that selection, so that the change does not start a move.
 */
#include "filebrowser_browsertoolbar.h"

#include "filebrowser_browserpanel.h"
#include "filebrowser_browserules.h"
#include "filebrowser_filelistgrid.h"
#include "filebrowser_toolbarart.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/choosers/kelm_gui_wx_modelcombobox.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "system/kelm_path.h"

#include <wx/dcclient.h>
#include <wx/textdlg.h>
#include <wx/toplevel.h>

#include <filesystem>
#include <system_error>

namespace kelm::gui::wx {

namespace {

constexpr int ButtonFace = 15;
constexpr int ButtonText = 18;

// The top-level window the actions' keys belong to: the first top-level ancestor, the
// direct parent when there is none.
wxWindow* ownerOf(wxWindow* toolBar)
{
    for (wxWindow* window = toolBar->GetParent(); window != nullptr; window = window->GetParent()) {
        if (window->IsTopLevel())
            return window;
    }
    return toolBar->GetParent();
}

} // namespace

FileBrowserToolBar::FileBrowserToolBar(wxWindow* parent)
    : AuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT)
{
    SetArtProvider(new FileBrowserToolBarArt());   // the tool bar owns its art
    SetBackgroundColour(systemColour(ButtonFace));
    SetForegroundColour(systemColour(ButtonText));
}

FileBrowserToolBar::~FileBrowserToolBar()
{
    // The handler lets go of the window and the tool bar before the actions it reaches go.
    if (m_built) {
        // Only build registers the owner window, so a tool bar that was never built has nothing to
        // take back.
        ActionHandler::instance().unbind(this);
        if (m_owner != nullptr)
            ActionHandler::instance().removeHandler(m_owner);
    }
    // The list includes m_refresh even when build left it out, so this loop also reaches actions
    // that makeAction never set up.
    for (Action* action : actions())
        destroyAction(*action);
}

std::vector<Action*> FileBrowserToolBar::actions()
{
    return {&m_back, &m_forward, &m_up, &m_refresh, &m_newFolder, &m_addFavourite, &m_removeFavourite};
}

void FileBrowserToolBar::makeAction(Action& action, const char* icon, const wchar_t* text, const wchar_t* tip,
                                    void (FileBrowserToolBar::*handler)())
{
    // m_owner must be set by now, since setupAction receives it as the window for the action's
    // keys.
    initAction(action, -1);
    setupAction(action, m_owner, translate(text), String(), findIcon(icon));
    action.toolTip = translate(tip);
    // The lambda drops the signal's arguments, so that the handlers can be plain methods without
    // parameters.
    action.triggered.connect(this, [this, handler](bool, ActionEventArgs&) { (this->*handler)(); });
}

void FileBrowserToolBar::build()
{
    // A second run would add every button and list again.
    if (m_built)
        return;
    m_built = true;
    m_owner = ownerOf(this);
    ActionHandler::instance().addHandler(m_owner);

    makeAction(m_back, "arrow-back.png", L"Back", L"Back", &FileBrowserToolBar::goBack);
    makeAction(m_forward, "arrow-forward.png", L"Forward", L"Forward", &FileBrowserToolBar::goForward);
    makeAction(m_up, "arrow-up.png", L"Up", L"Up", &FileBrowserToolBar::goUp);
    // The panel must be set before build for this button to exist; one set later does not add it.
    // Without a panel the tool bar makes no action for F5.
    if (m_panel != nullptr)
        makeAction(m_refresh, "refresh.png", L"Refresh\tF5", L"Refresh", &FileBrowserToolBar::refreshFolders);
    makeAction(m_newFolder, "folder.png", L"New Folder", L"New Folder", &FileBrowserToolBar::newFolder);
    makeAction(m_addFavourite, "star-filled.png", L"Add Favourite", L"Add Favourite", &FileBrowserToolBar::addFavourite);
    makeAction(m_removeFavourite, "star-border.png", L"Remove Favourite", L"Remove Favourite",
               &FileBrowserToolBar::removeFavourite);

    addActionToToolBar(m_back, *this);
    addActionToToolBar(m_forward, *this);
    addActionToToolBar(m_up, *this);
    if (m_panel != nullptr)
        addActionToToolBar(m_refresh, *this);
    addActionToToolBar(m_newFolder, *this);
    AddSeparator();

    const int listHeight = defaultGuiFontHeight() + 8;
    const String typeText = translate(L"Type");
    int labelWidth = 0;
    {
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        // Measured from the translated text, whose length differs between languages.
        labelWidth = textWidth(dc, typeText) - 2;
    }
    AddLabel(wxID_ANY, typeText.c_str(), labelWidth);
    m_filterList = new ComboBox(this, wxCB_READONLY);
    m_filterList->SetMinSize(wxSize(dpiScale(this, FilterListWidth), listHeight));
    m_filterList->SetSize(m_filterList->GetMinSize());
    m_filterList->SetToolTip(translate(L"Select File Filter").c_str());
    AddControl(m_filterList);

    AddSeparator();
    addActionToToolBar(m_addFavourite, *this);
    addActionToToolBar(m_removeFavourite, *this);
    m_favouritesList = new ModelComboBox(this, wxCB_READONLY);
    m_favouritesList->setModel(&m_favourites);
    m_favouritesList->SetMinSize(wxSize(dpiScale(this, FavouritesListWidth), listHeight));
    m_favouritesList->SetSize(m_favouritesList->GetMinSize());
    m_favouritesList->SetToolTip(translate(L"Select Favourite Folder").c_str());
    AddControl(m_favouritesList);

    // Connected after both lists are set up, so that filling them here neither applies a filter
    // nor moves the panel.
    m_filterList->currentIndexChanged.connect(this, [this](int) { applyFilter(); });
    m_favouritesList->currentIndexChanged.connect(this, [this](const ModelIndex&) { onFavouriteChosen(); });
    // wxAuiToolBar lays out its tools in Realize, so this has to follow the last one added.
    Realize();
}

void FileBrowserToolBar::setFavouritesFolder(const String& folder)
{
    m_favourites.load(folder);
}

void FileBrowserToolBar::setFilters(const String& text)
{
    m_filterText = text;
    // Emptied before the list is: if clearing the list reports a change, applyFilter finds no
    // pattern for any row and returns.
    m_filterPatterns.clear();
    // Before build there is no list to fill, so just the text is kept.
    if (m_filterList == nullptr)
        return;
    m_filterList->clear();
    int number = 0;
    for (const FilterEntry& entry : filterEntries(text)) {
        // The number equals the entry's position in m_filterPatterns: the third entry gets 2 and
        // its patterns land at index 2. Both must be filled in the same order, because applyFilter
        // looks patterns up by row.
        m_filterList->appendValue(entry.description, number++);
        m_filterPatterns.push_back(entry.patterns);
    }
    if (!m_filterPatterns.empty())
        m_filterList->setSelection(0);
    // Called directly, so the first filter takes effect whether or not setSelection reports a
    // change.
    applyFilter();
}

void FileBrowserToolBar::applyFilter()
{
    if (m_panel == nullptr || m_filterList == nullptr)
        return;
    const int row = m_filterList->currentRow();
    // Catches an empty list, a list without a selection and a change reported while setFilters is
    // still filling the patterns.
    if (row < 0 || row >= static_cast<int>(m_filterPatterns.size()))
        return;
    m_panel->setFilter(m_filterPatterns[static_cast<std::size_t>(row)]);
}

void FileBrowserToolBar::goBack()
{
    if (m_panel != nullptr)
        m_panel->goBack();
}

void FileBrowserToolBar::goForward()
{
    if (m_panel != nullptr)
        m_panel->goForward();
}

void FileBrowserToolBar::goUp()
{
    if (m_panel != nullptr)
        m_panel->goUp();
}

void FileBrowserToolBar::refreshFolders()
{
    if (m_panel != nullptr)
        m_panel->refresh();
}

void FileBrowserToolBar::newFolder()
{
    if (m_panel != nullptr)
        m_panel->fileList()->newFolder();
}

void FileBrowserToolBar::addFavourite()
{
    if (m_panel == nullptr)
        return;
    // A copy, because events run while the dialog is open and the panel may move on; the favourite
    // still gets the folder whose name was offered.
    const ShellPath location = m_panel->location();
    const String defaultName = FileNameOf(location.getFileSystemPath());
    const String caption = translate(L"%0 - Add Favourite").arg(ApplicationName());
    wxTextEntryDialog dialog(this, translate(L"Please enter a display name for the favourite").c_str(), caption.c_str(),
                             defaultName.c_str(), wxTextEntryDialogStyle | wxCENTRE);
    const GuardedPtr<FileBrowserToolBar> self(this);
    const int answer = presentModal(dialog);
    // self comes first: the tool bar may be destroyed while the dialog is open, and from here on
    // its members are used.
    if (!self || answer != wxID_OK)
        return;
    const String name(dialog.GetValue());
    if (name.empty() || !m_favourites.add(location, name))
        return;
    // The new favourite is taken to be the last row: with four rows after adding, row 3 is
    // selected.
    const int last = m_favourites.rowCount(ModelIndex::invalid()) - 1;
    // The old value is kept and put back rather than false, so the flag survives when this runs
    // inside another change.
    const bool was = std::exchange(m_syncingFavourite, true);
    m_favouritesList->setCurrentIndex(m_favourites.index(last, 0, ModelIndex::invalid()));
    m_syncingFavourite = was;
}

int FileBrowserToolBar::currentFavouriteRow() const
{
    if (m_favouritesList == nullptr)
        return -1;
    const ModelIndex index = m_favouritesList->currentIndex();
    // Gives -1 as well for an index whose row the model does not have, so callers can use a result
    // of 0 or more without a further check.
    return index.isValid() && m_favourites.isValidRow(index.row()) ? index.row() : -1;
}

void FileBrowserToolBar::removeFavourite()
{
    const int row = currentFavouriteRow();
    if (row < 0)
        return;
    std::error_code error;
    // A favourite is stored as a link file. Deleting that file removes the favourite and leaves
    // the folder it points to alone.
    const String file = m_favourites.rowAt(row).linkFile();
    // With an error code, remove reports failure without throwing. It also returns false for a
    // file that does not exist; in both cases the row stays.
    if (file.empty() || !std::filesystem::remove(file.toUtf8(), error))
        return;
    const bool was = std::exchange(m_syncingFavourite, true);
    // The selection is cleared while the row still exists, so the list never holds an index to a
    // removed row.
    m_favouritesList->setCurrentIndex(ModelIndex::invalid());
    m_favourites.removeRow(row);
    m_syncingFavourite = was;
}

void FileBrowserToolBar::onFavouriteChosen()
{
    if (m_syncingFavourite || m_panel == nullptr)
        return;
    const int row = currentFavouriteRow();
    // A row of -1, meaning nothing is selected, leaves the panel where it is.
    if (row >= 0)
        m_panel->navigateTo(m_favourites.rowAt(row).target());
}

void FileBrowserToolBar::locationChanged(const ShellPath& path)
{
    if (m_favouritesList == nullptr)
        return;
    const int current = currentFavouriteRow();
    // The comparison goes in as a callback, so the choice among the rows is made without knowledge
    // of the favourites model.
    const int row = favouriteRowFor(m_favourites.rowCount(ModelIndex::invalid()), current,
                                    [this, &path](int candidate) { return m_favourites.rowAt(candidate).target() == path; });
    // Leaves the list untouched when the right favourite is selected already, or when none is
    // selected and none matches.
    if (row == current)
        return;
    const bool was = std::exchange(m_syncingFavourite, true);
    // A place that is no favourite clears the selection, so the list does not go on showing the
    // one left behind. With the flag down, selecting a row here would send the panel to that
    // favourite again.
    m_favouritesList->setCurrentIndex(row < 0 ? ModelIndex::invalid() : m_favourites.index(row, 0, ModelIndex::invalid()));
    m_syncingFavourite = was;
}

} // namespace kelm::gui::wx
