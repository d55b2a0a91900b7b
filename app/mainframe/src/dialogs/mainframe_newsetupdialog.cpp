/*
 * Lets the user pick one display type from a grid and gives back its id. Rows run from setItems()
 * into m_rows, through the sorter m_proxy and on to the grid, while selections are set and read as
 * rows of m_rows, so sorting does not disturb them. The constructor builds the controls, fills the
 * rows, sets default sizes and then loads the stored ones; the destructor saves them. Double click
 * and Enter both end in accept(), which needs a selected row.
 */
#include "dialogs/mainframe_newsetupdialog.h"

#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_geometrysetting.h"
#include "gui/grid/kelm_gui_wx_gridcolumnwidths.h"
#include "gui/grid/kelm_gui_wx_headerviewgridadapter.h"
#include "gui/layout/kelm_gui_wx_layout.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_modelselection.h"

#include <wx/dcclient.h>
#include <wx/event.h>

#include <utility>

using kelm::String;
namespace gui = kelm::gui::wx;

namespace {

constexpr const wchar_t* GeometryKey = L"NewSetupDialog/geometry";
constexpr const wchar_t* ColumnsKey = L"NewSetupDialog/columns";
constexpr const wchar_t* WindowName = L"NewSetupDialog";
constexpr int DialogSize = 480;

} // namespace

NewSetupDialog::NewSetupDialog(wxWindow* parent, const String& title)
    : Dialog(parent, title, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, WindowName)
{
    // build() has to come first: setItems() and setColumnWidths() work on m_grid, which is null
    // until then.
    build();
    setItems(offeredNewSetupItems());
    setColumnWidths();

    // The default size and the measured column widths are set before loadFromApp(), so that stored
    // values replace them and not the other way round.
    SetSize(gui::dpiScaleSize(this, wxSize(DialogSize, DialogSize)));
    CentreOnParent(wxBOTH);

    m_settings.add(geometrySetting(GeometryKey));
    m_settings.add(gui::GridColumnsSetting(*m_grid, ColumnsKey));
    m_settings.loadFromApp();

    // The list holds the keys from the start, so that Enter takes the type selected at start
    // (the first focusable child was the column header, which hears no Enter).
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        // Hiding sends this event too, hence the test. CallAfter moves the focus to a later event
        // pass, when the show has been dealt with.
        if (event.IsShown())
            CallAfter([this] { m_grid->viewport()->SetFocus(); });
    });
}

NewSetupDialog::~NewSetupDialog()
{
    // Saved while the grid still exists, because the column setting was made from it.
    m_settings.saveToApp();
    // The grid is a child window and outlives the models, which are members.
    m_grid->setModel(nullptr);
    m_proxy.setSourceModel(nullptr);
}

void NewSetupDialog::build()
{
    m_fileName = new gui::LabelSelectable(this, L" ");
    m_fileName->Hide();

    m_grid = new gui::ModelGrid(this, wxVSCROLL | wxHSCROLL);
    m_grid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    m_grid->setSelectionMode(kelm::gui::SelectionMode::Single);
    // A header click re-sorts the rows: the selected type stays selected, not the position.
    m_grid->setKeepSelectionBySource(true);

    m_resize = new gui::CheckBox(this, kelm::translate(L"Resize Gauges and Fonts"));
    // Checked even while hidden, so resizeGaugesAndFonts() answers true until the user clears the
    // box.
    m_resize->SetValue(true);
    m_resize->Hide();

    m_ok = gui::createOkButton(this);
    gui::Button* const cancel = gui::createCancelButton(this);

    const int padding = gui::standardPadding();
    // Only the grid has a proportion above 0, so it takes all the extra height when the dialog
    // grows.
    gui::Layout::setOnWindow(this, padding,
                             gui::LayoutBox(wxVERTICAL, padding)
                                 .addUncentred(m_fileName, 0, wxEXPAND)
                                 .addUncentred(m_grid, 1, wxEXPAND)
                                 .addUncentred(m_resize)
                                 .add(gui::MakeRow(m_ok, cancel), 0, wxEXPAND));

    // The grid gets the sorter as its model, not m_rows. A new sort order therefore leaves the row
    // numbers of m_rows alone, on which selectDisplayType() and selectedDisplayType() rely.
    m_proxy.setSourceModel(&m_rows);
    m_proxy.setSort(NewSetupItemTraits::columnName, kelm::ModelSortMode::Ascending);
    m_grid->setModel(&m_proxy);
    if (const auto header = gui::createGridHeaderPanel(*m_grid))
        header->setSortProxy(m_proxy);

    Bind(wxEVT_UPDATE_UI, &NewSetupDialog::onUpdateUi, this);
    m_grid->cellDoubleClicked.connect(this, [this](const kelm::ModelIndex&) { accept(); });
    // Bound after the grid's own key handling, so this one sees the keys first.
    m_grid->viewport()->Bind(wxEVT_KEY_DOWN, &NewSetupDialog::onGridKeyDown, this);
}

void NewSetupDialog::setColumnWidths()
{
    // Measured in the grid's own font, since another font would give widths that do not fit its
    // text.
    wxClientDC dc(m_grid);
    dc.SetFont(m_grid->GetFont());
    const auto measure = [&dc](const String& text) { return gui::textWidth(dc, text); };
    for (int column = 0; column < m_rows.traits().columnCount(); ++column) {
        // Column 1, for example, passes the sample "88888x88888" with the default -1.
        const int width = gui::sampledColumnWidth(
            {NewSetupItemTraits::widthSample(column), NewSetupItemTraits::defaultWidth(column)}, measure);
        m_grid->setColWidth(column, static_cast<float>(width));
    }
}

void NewSetupDialog::setItems(std::vector<NewSetupItem> items)
{
    // The selection refers to the old rows, so it is dropped before they are replaced.
    m_grid->clearSelection();
    // This writes straight into the model's container; emitReset() then announces the change to
    // whatever shows the rows. Without it the grid could keep showing the old ones.
    m_rows.rows().assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    m_rows.emitReset();
}

// Searches in the order of m_rows, not in the order on screen: of two rows with the same type, the
// one added first is taken. An unknown type leaves the present selection as it was.
void NewSetupDialog::selectDisplayType(std::uint16_t displayType)
{
    for (int row = 0; row < m_rows.rowCount(); ++row) {
        if (m_rows.rowAt(row).displayTypeId == displayType) {
            const kelm::ModelIndex index = m_rows.index(row, 0, kelm::ModelIndex::invalid());
            m_grid->setRootSelection(kelm::ModelSelection(index));
            return;
        }
    }
}

std::uint16_t NewSetupDialog::selectedDisplayType() const
{
    const kelm::ModelSelection& selection = m_grid->rootSelection();
    const kelm::ModelIndex index = selection.isEmpty() ? kelm::ModelIndex::invalid() : selection.at(0);
    // The row is checked against m_rows before it is read, so an index that no longer fits the
    // rows gives 0 as well.
    if (index.isInvalid() || !m_rows.isValidRow(index.row()))
        return 0;
    return m_rows.rowAt(index.row()).displayTypeId;
}

void NewSetupDialog::showConversionControls()
{
    m_fileName->Show();
    m_resize->Show();
    // Hidden windows take no room in a sizer, so the layout is worked out again to make space for
    // the two just shown.
    Layout();
}

void NewSetupDialog::setFileNameText(const String& text)
{
    m_fileName->setValue(text);
}

bool NewSetupDialog::resizeGaugesAndFonts() const
{
    return m_resize->GetValue();
}

void NewSetupDialog::accept()
{
    // Without a selection the base class is not called and the request to accept has no effect.
    if (m_grid->hasRootSelection())
        Dialog::accept();
}

void NewSetupDialog::onUpdateUi(wxUpdateUIEvent& event)
{
    const bool selected = m_grid->hasRootSelection();
    // Update events arrive again and again, so the button is touched only when its state really
    // changes.
    if (m_ok->IsEnabled() != selected)
        m_ok->Enable(selected);
    event.Skip();
}

void NewSetupDialog::onGridKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    // An Enter that is taken is not skipped, so the grid's own key handling does not see it; other
    // keys, and Enter without a selection, go on to it.
    if ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && m_grid->hasRootSelection()) {
        accept();
        return;
    }
    event.Skip();
}
