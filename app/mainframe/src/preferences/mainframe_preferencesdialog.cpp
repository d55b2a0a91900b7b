/*
 * Edits the live user settings in a property grid, with a memento as the way back. The constructor
 * takes the memento, builds the list, pages and buttons, fills the grid's model and binds the
 * handlers last. A settings event then enables Apply. onApply broadcasts, saves and takes a new
 * memento, which moves the point Cancel returns to; onOk goes through onApply, and onCancel
 * restores the memento. The list and the page container share one index, which addPage keeps in
 * step and the selection code relies on.
 */
#include "preferences/mainframe_preferencesdialog.h"

#include "settings_appservices.h"
#include "settings_dialogbuttons.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/properties/kelm_gui_wx_propertygrid.h"
#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "gui/grid/kelm_gui_treegeometry.h"
#include "model/kelm_propertymodel.h"

#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <algorithm>
#include <functional>

int PreferencesDialog::preferencesStartPage = 0;

namespace {

constexpr int Gap = 5;
constexpr int WindowColour = wxSYS_COLOUR_WINDOW;          // 5
constexpr int WindowTextColour = wxSYS_COLOUR_WINDOWTEXT;  // 8

} // namespace

namespace {

// The labels in full: the name column grows to the widest label at the depth it is drawn at
// ("Tooltip Dwell Time [s]" was cut in the default width).
void fitNameColumn(kelm::gui::wx::PropertyGrid& grid, const kelm::PropertyModel& model)
{
    // 1048576 pixels, meant to be so wide that the cell's right edge plays no part in where its
    // content starts.
    constexpr int OutsideWidth = 1 << 20;
    constexpr int NameColumn = 0;
    const kelm::gui::TreeCellMetrics& metrics = grid.treeMetrics();
    wxClientDC dc(grid.viewport());
    dc.SetFont(grid.GetFont().Bold());   // the widest form a label is drawn in
    int needed = 0;
    // A std::function, because the lambda has to call itself. A node without a property is not
    // measured, but its children still count one level deeper.
    const std::function<void(const kelm::PropertyNode&, int)> walk = [&](const kelm::PropertyNode& node, int depth) {
        for (const kelm::RCPtr<kelm::PropertyNode>& child : node.children) {
            if (child->property) {
                const int left = kelm::gui::treeCellGeometry(wxRect(0, 0, OutsideWidth, 1), depth, metrics).content.x;
                // Left edge, bold text width and a gap on both sides: a start of 40, a text of 150
                // and a gap of 4 need 40 + 150 + 8 = 198.
                needed = std::max(needed, left + dc.GetTextExtent(child->property->label()).x + 2 * metrics.contentGap);
            }
            walk(*child, depth + 1);
        }
    };
    walk(model.root(), 0);
    // The column is only ever widened: with 198 needed, a width of 180 becomes 198 and one of 220
    // stays.
    if (static_cast<float>(needed) > grid.colAxis().size(NameColumn))
        grid.setColWidth(NameColumn, static_cast<float>(needed));
}

} // namespace

PreferencesDialog::PreferencesDialog(wxWindow* parent, const kelm::String& title)
    : Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, L"PreferencesDialog")
{
    // The dialog deletes itself on closing, so it has to be created with new.
    setDestroyOnClose(true);
    // Taken before any property can be edited, so m_memento is never null once the handlers are
    // bound; Show replaces it when the dialog appears.
    m_memento = UserSettings::instance().createMemento();

    m_list = new wxListView(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxLC_ICON | wxLC_SINGLE_SEL | wxBORDER_NONE, wxDefaultValidator, L"listCtrl");
    m_list->SetBackgroundColour(kelm::gui::wx::systemColour(WindowColour));
    m_list->SetForegroundColour(kelm::gui::wx::systemColour(WindowTextColour));

    m_pages = new kelm::gui::wx::PageContainer(this);
    m_ok = createOkButtonWithIcon(this);
    m_cancel = createCancelButtonWithIcon(this);
    m_apply = new kelm::gui::wx::Button(this, kelm::translate(L"&Apply"), 0, ApplyId);

    m_icons.push_back(kelm::gui::wx::findIcon("cog.48x48.png"));
    m_general = new kelm::gui::wx::SimplePropertyPanel(m_pages);

    // front() below must not be called on an empty vector.
    if (m_icons.empty())
        throw kelm::Exception(L"Image list is empty!");
    // The first icon sets the size for the whole image list; a width or height of 0 falls back to
    // 48.
    const wxSize imageSize = m_icons.front().pixelSize(this);
    m_images = std::make_unique<wxImageList>(imageSize.x > 0 ? imageSize.x : 48, imageSize.y > 0 ? imageSize.y : 48,
                                             true);
    for (const kelm::gui::wx::Icon& icon : m_icons) {
        wxBitmap bitmap = icon.bitmapForWindow(this);
        // An icon without a bitmap gets a blank one of the list's size, so that image numbers keep
        // matching positions in m_icons.
        if (!bitmap.IsOk())
            bitmap = wxBitmap(m_images->GetSize().x, m_images->GetSize().y);
        m_images->Add(bitmap);
    }
    addPage(m_general, kelm::translate(L"General"));
    // SetImageList leaves ownership with m_images, unlike AssignImageList, so the destructor has
    // to detach it.
    m_list->SetImageList(m_images.get(), wxIMAGE_LIST_NORMAL);

    const int gap = kelm::gui::wx::dpiScale(this, Gap);
    auto* const row = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 0 keeps the list at its own width; the pages, with proportion 1, take the rest
    // when the dialog is resized.
    row->Add(m_list, 0, wxEXPAND);
    row->Add(m_pages, 1, wxEXPAND | wxLEFT, gap);
    auto* const buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    for (wxWindow* const button : {static_cast<wxWindow*>(m_ok), static_cast<wxWindow*>(m_cancel),
                                   static_cast<wxWindow*>(m_apply)})
        buttons->Add(button, 0, wxLEFT, gap);
    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND);
    column->Add(buttons, 0, wxEXPAND | wxTOP, gap);
    auto* const outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(column, 1, wxEXPAND | wxALL, gap);
    SetSizer(outer);

    SetSize(kelm::gui::wx::dpiScaleSize(this, wxSize(Width, Height)));
    // Centring uses the current size, so it follows SetSize.
    CentreOnParent(wxBOTH);

    // The grid is bound once the model holds the properties, so it lays out their rows.
    kelm::gui::wx::PropertyGrid* const grid = m_general->grid();
    grid->setModel(nullptr);
    UserSettings::instance().addPreferenceProperties(m_general->model());
    grid->setModel(&m_general->model());
    fitNameColumn(*grid, m_general->model());

    // Runs before the handlers are bound, so the first selection does not pass through
    // onPageSelected; selectPage switches the container itself.
    selectPage(preferencesStartPage);

    Bind(kelm::gui::wx::settingsChangedEventType, &PreferencesDialog::onSettingsChanged, this);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &PreferencesDialog::onPageSelected, this);
    Bind(wxEVT_BUTTON, &PreferencesDialog::onOk, this, OkId);
    Bind(wxEVT_BUTTON, &PreferencesDialog::onCancel, this, CancelId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onApply(); }, ApplyId);

    // Nothing is pending yet; onSettingsChanged enables the button with the first change.
    m_apply->Disable();
}

// The member m_images is freed before the base class destroys the child windows, so without this
// step the list would be left pointing at a deleted image list.
PreferencesDialog::~PreferencesDialog()
{
    // The list draws from the image list: it lets go of it before the list goes.
    if (m_list != nullptr)
        m_list->SetImageList(nullptr, wxIMAGE_LIST_NORMAL);
}

void PreferencesDialog::selectPage(int index)
{
    // The list reads a negative index as every entry and the container as no page: the
    // dialog would be left with all entries selected and nothing shown.
    if (index < 0 || index >= m_list->GetItemCount())
        return;
    // Once the handlers are bound, this selection also reaches onPageSelected, which sets the same
    // page again. The explicit call below is what shows the page during construction.
    m_list->Select(index, true);
    m_pages->setCurrentPageIndex(index);
}

void PreferencesDialog::selectPageWindow(wxWindow* page)
{
    for (int index = 0; index < m_list->GetItemCount(); ++index) {
        // The stored pointer is only compared, never followed, so a foreign or null window simply
        // finds no match.
        if (reinterpret_cast<wxWindow*>(m_list->GetItemData(index)) == page) {
            selectPage(index);
            return;
        }
    }
}

// Entry and page are both appended, so entry n belongs to page n. Inserting into only one of the
// two would make selectPage show the wrong page. The entry's data is a plain pointer and owns
// nothing.
void PreferencesDialog::addPage(wxWindow* page, const kelm::String& title)
{
    const long index = m_list->InsertItem(m_list->GetItemCount(), title, 0);
    m_list->SetItemPtrData(index, reinterpret_cast<wxUIntPtr>(page));
    m_pages->addPage(page);
}

bool PreferencesDialog::Show(bool show)
{
    // Only the change from hidden to shown takes a snapshot. Show(true) on a visible dialog keeps
    // the old one, otherwise edits already made would become the state Cancel restores.
    if (show && !IsShown())
        m_memento = UserSettings::instance().createMemento();
    return Dialog::Show(show);
}

void PreferencesDialog::onPageSelected(wxListEvent& /*event*/)
{
    // Asks the list rather than the event; GetFirstSelected gives -1 when nothing is selected, and
    // the current page then stays.
    const long first = m_list->GetFirstSelected();
    if (first >= 0)
        m_pages->setCurrentPageIndex(static_cast<int>(first));
}

void PreferencesDialog::onSettingsChanged(kelm::gui::wx::SettingsChangedEvent& event)
{
    refreshGrid();
    m_apply->Enable();
    // Skipping lets further handlers see the event too.
    event.Skip();
}

void PreferencesDialog::refreshGrid()
{
    // The properties read the settings as they draw.
    if (kelm::gui::wx::PropertyGrid* const grid = m_general->grid())
        grid->Refresh();
}

// The order matters. Saving and the new memento come after the broadcast, so settings that a
// handler changes during it are included in both. The button is disabled last, because a settings
// event reaching this dialog meanwhile enables it through onSettingsChanged.
void PreferencesDialog::onApply()
{
    kelm::gui::wx::SettingsChangedEvent::broadcast();
    refreshGrid();
    saveUserSettings();
    m_memento = UserSettings::instance().createMemento();
    m_apply->Disable();
}

void PreferencesDialog::onOk(wxCommandEvent& event)
{
    // Applies even when the Apply button is disabled, so OK always broadcasts and saves.
    onApply();
    // The base dialog ends (and destroys) the dialog.
    event.Skip();
}

void PreferencesDialog::onCancel(wxCommandEvent& event)
{
    // Goes back to the last snapshot, not to the first: a value shown as 10, changed to 20 and
    // applied, then changed to 30, returns to 20. Skipping the event leaves the closing to the
    // base dialog.
    UserSettings::instance().restoreMemento(*m_memento);
    refreshGrid();
    event.Skip();
}
