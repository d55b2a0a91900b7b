/*
 * Builds the modal colour chooser and keeps its pending choice in m_colour, which the caller reads
 * after OK. A swatch click goes through takeColour to bringForward, which shows the colour in a
 * tab that lists it. A row or page change copies the selected row's colour into m_colour, while
 * custom, reset and unset write m_colour and accept at once. Group models, proxies, grids and
 * finders are filled in one loop, so a single tab index addresses a tab's entry in each vector.
 * Changing a tab or selection can run outside handlers, hence the guards on the dialog itself.
 */
#include "gui/colours/kelm_gui_wx_colourpickerdialog.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_postsignal.h"
#include "gui/colours/kelm_gui_colourpickerlogic.h"
#include "gui/tabs/kelm_gui_tabbar.h"
#include "gui/grid/kelm_gui_wx_bitmapcellrenderer.h"
#include "gui/layout/kelm_gui_wx_boxsizer.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/grid/kelm_gui_wx_gridkbdfindcontroller.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "model/kelm_modelproxysort.h"
#include "model/kelm_modelsort.h"

#include <wx/colordlg.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdint>

namespace kelm::gui::wx {

namespace {

constexpr long DialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;

// Red goes into the lowest byte and alpha into the highest: red 0x11, green 0x22, blue 0x33, alpha
// 0x44 give 0x44332211. Each byte is widened to unsigned before its shift, so a high alpha never
// reaches a sign bit.
std::uint32_t packRgba(const Rgba& colour)
{
    return static_cast<std::uint32_t>(colour.red) | static_cast<std::uint32_t>(colour.green) << 8 |
           static_cast<std::uint32_t>(colour.blue) << 16 | static_cast<std::uint32_t>(colour.alpha) << 24;
}

// Only the source decides, not the bytes: a colour whose four bytes are all zero still counts as
// set while it has a source.
bool isSetColour(const SmartColour& colour)
{
    return colour.source() != invalidColourSource();
}

ModelIndex firstOf(const ModelSelection& selection)
{
    return selection.isEmpty() ? ModelIndex::invalid() : selection.at(0);
}

} // namespace

std::optional<Rgba> chooseSystemColour(wxWindow* parent, const Rgba& current, bool centreOnParent)
{
    wxColourData data;
    // The chooser keeps the alpha byte only when asked to show it.
    data.SetChooseAlpha(true);
    data.SetColour(rgbaToColour(current));
    wxColourDialog dialog(parent, &data);
    if (centreOnParent)
        dialog.CentreOnParent();
    // Any result other than cancel counts as a choice, even when the colour is the one passed in.
    if (dialog.ShowModal() == wxID_CANCEL)
        return std::nullopt;
    return colourToRgba(dialog.GetColourData().GetColour());
}

ColourPickerDialog::ColourPickerDialog(wxWindow* parent, const String& title) : Dialog(parent, title, DialogStyle)
{
    // A plain bar: tab groups, the tab list and closing tabs have no place among colours.
    m_tabs = new TabControl(this, TabControl::PlainTabBar);
    m_swatchModel = RefCountedGuardedPtr<ColourSwatchModel>(new ColourSwatchModel);
    m_swatchGrid = new ModelGridAuto(this);
    m_swatchGrid->setModel(m_swatchModel.get());
    m_swatchGrid->cellClicked.connect(this, &ColourPickerDialog::onSwatchClicked);
    m_swatchGrid->cellDoubleClicked.connect(this, &ColourPickerDialog::onSwatchDoubleClicked);

    m_customButton = new Button(this, translate(String(L"&Custom...")));
    m_resetButton = new Button(this, translate(String(L"Reset to &Default")));
    m_unsetButton = new Button(this, translate(String(L"Unset")));
    auto* divider = new LabelDivider(this, String());
    m_okButton = createOkButton(this);
    m_cancelButton = createCancelButton(this);

    const int rowHeight = dpiScale(this, SwatchRowHeight);
    m_swatchGrid->setRowHeight(static_cast<float>(rowHeight));
    // The partial last row is shown too, so the minimum grows to every row when they need more.
    const int rows = m_swatchModel->rowCount(ModelIndex::invalid());
    // At a scale of one, 5 rows need 5 * 14 + 2 = 72, so the minimum of 130 holds; 12 rows need
    // 170 and win.
    m_swatchGrid->SetMinSize(wxSize(-1, std::max(dpiScale(this, SwatchGridMinHeight), rows * rowHeight + 2)));
    m_tabs->SetMinSize(dpiScaleSize(this, wxSize(TabsMinWidth, TabsMinHeight)));

    const int gap = standardPadding();
    auto* column = new BoxSizer(wxVERTICAL, gap);
    column->Add(m_tabs, 1, wxEXPAND);
    column->Add(m_swatchGrid, 0, wxEXPAND);
    auto* actions = new BoxSizer(wxHORIZONTAL, gap);
    actions->Add(m_customButton);
    actions->Add(m_resetButton);
    actions->Add(m_unsetButton);
    actions->AddStretchSpacer(1);
    column->Add(actions, 0, wxEXPAND);
    column->Add(divider, 0, wxEXPAND);
    auto* closing = new BoxSizer(wxHORIZONTAL, gap);
    closing->AddStretchSpacer(1);
    closing->Add(m_okButton);
    closing->Add(m_cancelButton);
    column->Add(closing, 0, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(column, 1, wxEXPAND | wxALL, gap);
    SetSizer(outer);

    m_customButton->clicked.connect(this, &ColourPickerDialog::onCustom);
    m_resetButton->clicked.connect(this, &ColourPickerDialog::onResetToDefault);
    m_unsetButton->clicked.connect(this, &ColourPickerDialog::onUnset);

    buildColourGroupModels(m_groupModels);
    for (std::size_t i = 0; i < m_groupModels.size(); ++i) {
        const int tab = static_cast<int>(i);
        // Taken by value, so that the renderer's lambda below shares ownership of the model
        // instead of pointing into m_groupModels.
        const ColourModelGroupModelPtr model = m_groupModels[i];
        auto proxy = std::make_unique<ModelProxySort>();
        proxy->setSourceModel(model.get());
        proxy->setSort(0, ModelSortMode::Ascending);

        auto* grid = new ModelGridAuto(m_tabs);
        grid->setModel(proxy.get());
        // The renderer holds its own reference: it may draw while the dialog goes.
        grid->setCellRenderer(GridCellRendererPtr(new ColourGridCellRenderer(
            [model](GridCellRenderInfo& info, std::uint32_t& rgba, bool* show) {
                // The grid shows the sorted proxy, so its row number is not the group model's;
                // rootIndexOf leads back to the model that colourAt belongs to.
                const SmartColour colour = model->colourAt(info.grid->rootIndexOf(info.row, 0));
                *show = isSetColour(colour);
                rgba = packRgba(colour.colour());
            })));
        grid->applyRendererRowHeight();
        grid->selectionChanged.connect(this, [this, tab](const ModelSelection&) { onTabSelectionChanged(tab); });
        grid->cellDoubleClicked.connect(this, [this](const ModelIndex&) { accept(); });
        // Key events do not travel up to parent windows, so the handler must sit on the window
        // that gets the keys: the inner viewport where there is one.
        wxWindow* keys = grid->viewport() != nullptr ? static_cast<wxWindow*>(grid->viewport()) : grid;
        keys->Bind(wxEVT_KEY_DOWN, [this, tab](wxKeyEvent& event) { onTabGridKey(tab, event); });
        auto finder = std::make_unique<GridKbdFindController>();
        finder->attach(grid);

        TabBarItem page;
        page.title = model->group().name();
        page.closable = 0;
        m_tabs->addPage(grid, page);

        m_proxies.push_back(std::move(proxy));
        m_grids.push_back(grid);
        m_finders.push_back(std::move(finder));
    }

    // Connected after every page is in, so that no page change raised while the tabs are being
    // filled reaches onPageChanged.
    m_tabs->currentPageChanged.connect(this, &ColourPickerDialog::onCurrentPage);
    m_focusLater.connect(this, &ColourPickerDialog::focusCurrentGrid);

    // Fits the dialog to the minimum sizes set above and makes the result the smallest size the
    // user can drag it to.
    outer->SetSizeHints(this);
}

// Defined here because the header only forward-declares the proxy and finder classes, and their
// unique_ptr members need the complete types to delete them.
ColourPickerDialog::~ColourPickerDialog() = default;

ModelGridAuto* ColourPickerDialog::tabGrid(int tab) const
{
    return validTab(tab) ? m_grids[static_cast<std::size_t>(tab)] : nullptr;
}

ColourModelGroupModel* ColourPickerDialog::tabModel(int tab) const
{
    return validTab(tab) ? m_groupModels[static_cast<std::size_t>(tab)].get() : nullptr;
}

// assign leaves the default pair alone, hence the second call. takeColour omits it on purpose of
// the same rule: a colour picked inside the dialog must not replace the default that Reset returns
// to.
void ColourPickerDialog::setColour(const SmartColour& colour)
{
    m_colour.assign(colour);
    m_colour.copyDefaultFrom(colour);
    bringForward(colour);
}

void ColourPickerDialog::takeColour(const SmartColour& colour)
{
    m_colour.assign(colour);
    bringForward(colour);
}

// A colour that no tab lists gives a null grid here; m_colour is then already set and the tabs
// stay as they are.
void ColourPickerDialog::bringForward(const SmartColour& colour)
{
    const ColourTabMatch match = findColourTab(m_groupModels, colour);
    ModelGridAuto* grid = tabGrid(match.tab);
    if (grid == nullptr)
        return;
    const GuardedPtr<ColourPickerDialog> self(this);
    // The page is switched before the row is selected. A page change makes onPageChanged take that
    // tab's old row into m_colour, and the selection set afterwards puts the matching row's colour
    // back.
    if (m_tabs->currentIndex() != match.tab)
        m_tabs->setCurrentIndex(match.tab);
    if (!self)
        return;
    grid->setRootSelection(ModelSelection(match.row));
    if (!self)
        return;
    grid->ensureSelectionVisible(grid->selection());
    grid->SetFocus();
}

std::optional<SmartColour> ColourPickerDialog::selectedColour(int tab) const
{
    ModelGridAuto* grid = tabGrid(tab);
    if (grid == nullptr)
        return std::nullopt;
    // rootSelection gives indices of the group model, behind the sort proxy, so the row can go
    // straight to colourAt. Only the first selected row counts.
    const ModelIndex row = firstOf(grid->rootSelection());
    if (!row.isValid())
        return std::nullopt;
    SmartColour colour = tabModel(tab)->colourAt(row);
    if (!isSetColour(colour))
        return std::nullopt;
    return colour;
}

void ColourPickerDialog::onSwatchClicked(const ModelIndex& cell)
{
    const SmartColour colour = m_swatchModel->colourAt(cell);
    if (isSetColour(colour))
        takeColour(colour);
}

// A cell without a colour neither changes the choice nor closes the dialog. takeColour moves tab,
// selection and focus, so the dialog may be gone before accept is reached.
void ColourPickerDialog::onSwatchDoubleClicked(const ModelIndex& cell)
{
    const SmartColour colour = m_swatchModel->colourAt(cell);
    if (!isSetColour(colour))
        return;
    const GuardedPtr<ColourPickerDialog> self(this);
    takeColour(colour);
    if (self)
        accept();
}

// When the selection becomes empty, or its row holds no colour, m_colour keeps the last choice.
void ColourPickerDialog::onTabSelectionChanged(int tab)
{
    if (const std::optional<SmartColour> colour = selectedColour(tab))
        m_colour.assign(*colour);
}

// Left and Right are used up even at the ends and do not wrap: with 5 tabs, Right on index 4 does
// nothing. Other keys are skipped, so that the grid's own handling still gets them.
void ColourPickerDialog::onTabGridKey(int /*tab*/, wxKeyEvent& event)
{
    const int current = m_tabs->currentIndex();
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        accept();
        return;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        if (current > 0)
            m_tabs->setCurrentIndex(current - 1);
        return;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        if (current >= 0 && current + 1 < tabCount())
            m_tabs->setCurrentIndex(current + 1);
        return;
    default:
        event.Skip();
        return;
    }
}

void ColourPickerDialog::onCurrentPage(wxWindow* /*page*/)
{
    onPageChanged();
}

void ColourPickerDialog::onPageChanged()
{
    if (const std::optional<SmartColour> colour = selectedColour(m_tabs->currentIndex()))
        m_colour.assign(*colour);
    // The tab bar still holds the focus while its own click runs: the grid takes it later.
    postSignal(m_focusLater);
}

// The tab is looked up when the signal arrives, not when it was posted, so after two quick page
// changes the focus goes to the page that is current by then.
void ColourPickerDialog::focusCurrentGrid()
{
    if (ModelGridAuto* grid = tabGrid(m_tabs->currentIndex()))
        grid->SetFocus();
}

// Cancelling the system dialog returns to this one with m_colour unchanged; a chosen colour closes
// both. The result is a fixed colour, no longer tied to a source.
void ColourPickerDialog::onCustom()
{
    const std::optional<Rgba> chosen = chooseSystemColour(this, m_colour.colour(), true);
    if (!chosen)
        return;
    m_colour.setFixedColour(*chosen);
    accept();
}

// Goes back to the default pair that setColour copied from the caller's colour.
void ColourPickerDialog::onResetToDefault()
{
    m_colour.reset();
    accept();
}

// Dropping the source is what makes the result read as no colour in isSetColour.
void ColourPickerDialog::onUnset()
{
    m_colour.setSource(invalidColourSource());
    accept();
}

} // namespace kelm::gui::wx
