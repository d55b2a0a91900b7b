/*
 * Shows quantities and their units in two linked lists, or the units of one quantity alone when a
 * filter is given. The units model itself fills the first list, and the selected quantity object
 * is the model of the second. Selection signals keep m_currentQuantity and m_currentUnit up to
 * date, but a selection equal to the one before sends none, so the code that selects rows also
 * updates them directly. Callers preselect with selectUnit and read the result after OK. The
 * window geometry is kept in the application's user settings, so the dialog cannot be built
 * without the application object.
 */
#include "controls/channeleditors_unitselectordialog.h"

#include "rules/channeleditors_unitselectorrules.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/html/kelm_gui_wx_htmlprintframe.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_modelselection.h"

#include <wx/app.h>
#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

namespace vlx {

namespace {

// The theme colours of the overview: window, window text, button shadow, highlight.
constexpr int BackgroundColour = 5;
constexpr int TextColour = 8;
constexpr int BorderColour = 16;
constexpr int LinkColour = 13;

gui::App& requireApp()
{
    gui::App* app = gui::App::instance();
    if (app == nullptr)
        throw kelm::InternalException(L"App pointer invalid");
    return *app;
}

// Turns a theme colour index into the text form that the overview's HTML takes, read at the time
// of the call.
kelm::String colourText(int systemColour)
{
    return gui::colourToText(gui::colourToRgba(gui::systemColour(systemColour)));
}

kelm::String applicationName()
{
    // Empty without an application object; the info window's title then ends after the dash.
    return wxTheApp != nullptr ? kelm::String(wxTheApp->GetAppDisplayName()) : kelm::String();
}

gui::ModelGridAuto* makeList(wxWindow* parent)
{
    auto* list = new gui::ModelGridAuto(parent, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    list->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    // One row at most can be selected, which is why the selection handlers look only at the first
    // index.
    list->setSelectionMode(kelm::gui::SelectionMode::Single);
    return list;
}

} // namespace

UnitSelectorDialog::UnitSelectorDialog(wxWindow* parent, const kelm::String& title,
                                       const kelm::units::UnitsModel& units, const kelm::String& quantityFilter)
    : Dialog(parent, title, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, WindowName),
      m_units(units),
      m_quantityFilter(quantityFilter)
{
    // Fetched before any child window is made, so a missing application ends the construction
    // right away.
    gui::App& app = requireApp();
    const bool withQuantities = m_quantityFilter.empty();
    wxWindow* lists = nullptr;
    // The unit list gets no model here in either layout. It stays empty until showQuantity runs,
    // by way of a selection or selectUnit.
    if (withQuantities) {
        m_splitter = new gui::Splitter(this);
        m_quantities = makeList(m_splitter);
        m_unitList = makeList(m_splitter);
        m_quantities->setModel(&m_units);
        m_splitter->split(m_quantities, m_unitList, 1);
        lists = m_splitter;
    } else {
        m_unitList = makeList(this);
        lists = m_unitList;
    }

    m_info = new gui::Button(this, gui::findIcon("info.png"), kelm::String());
    m_ok = gui::createOkButton(this);
    m_cancel = gui::createCancelButton(this);

    const int s = gui::standardPadding();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_info, 0, wxALIGN_CENTRE_VERTICAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxALIGN_CENTRE_VERTICAL);
    buttons->AddSpacer(s);
    buttons->Add(m_cancel, 0, wxALIGN_CENTRE_VERTICAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(lists, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, s);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, s);
    SetSizer(sizer);

    const wxSize size = gui::dpiScaleSize(this, wxSize(withQuantities ? ListsWidth : UnitsOnlyWidth, Height));
    SetMinSize(size);
    SetSize(size);
    Layout();

    if (m_quantities != nullptr) {
        // An emptied selection is ignored, so the last quantity and unit remain the current ones.
        // The same holds for the unit list below.
        m_quantities->selectionChanged.connect(this, [this](const kelm::ModelSelection& selection) {
            if (!selection.isEmpty())
                onQuantitySelected(selection.at(0).row());
        });
    }
    m_unitList->selectionChanged.connect(this, [this](const kelm::ModelSelection& selection) {
        if (!selection.isEmpty())
            onUnitSelected(selection.at(0).row());
    });
    // Activating a unit ends the dialog the way OK does.
    m_unitList->activated.connect(this, [this](const kelm::ModelIndex&) { accept(); });
    m_info->clicked.connect(this, [this] { showUnitInfo(); });

    Centre();
    m_settings.add(geometrySetting(GeometryKey));
    // Loaded last, so that a stored geometry replaces the default size and the centred position
    // set above.
    m_settings.load(app.userSettings());
}

UnitSelectorDialog::~UnitSelectorDialog()
{
    // Nothing can be reported from here: without the application the constructor refused.
    if (gui::App::instance() != nullptr)
        saveGeometry();
    // The lists are child windows; the models they show are members and go first.
    if (m_quantities != nullptr)
        m_quantities->setModel(nullptr);
    m_unitList->setModel(nullptr);
}

void UnitSelectorDialog::saveGeometry()
{
    m_settings.save(requireApp().userSettings());
}

void UnitSelectorDialog::onClose(wxCloseEvent& event)
{
    // Saved before the base class handles the close. The destructor saves as well, which covers a
    // dialog that ends without a close event.
    saveGeometry();
    Dialog::onClose(event);
}

// Selects the whole row and scrolls it into view. The grid's selectionChanged handler may run
// inside this call, so the current quantity and unit can be different when it returns.
void UnitSelectorDialog::selectRow(gui::ModelGridAuto& grid, int row)
{
    const kelm::ModelIndex whole(row, kelm::ModelIndex::AllColumns);
    grid.setSelection(kelm::ModelSelection(whole));
    grid.ensureIndexVisible(whole);
}

void UnitSelectorDialog::onQuantitySelected(int row)
{
    // showQuantity uses the quantity without a null check, so a row outside the model must be
    // stopped here.
    if (m_units.quantityAt(row) == nullptr)
        return;
    showQuantity(row);
}

// The row must be valid. The current unit first becomes the bare quantity with an empty unit,
// which is what remains if the quantity has no units; otherwise its first unit is taken.
// m_currentQuantity must be set before onUnitSelected, which looks the unit up through it.
void UnitSelectorDialog::showQuantity(int row)
{
    kelm::units::UnitQuantity* quantity = m_units.quantityAt(row);
    m_currentQuantity = row;
    m_currentUnit = kelm::units::UnitID(kelm::String(), quantity->id);
    m_unitList->setModel(quantity);
    if (quantity->rowCount() > 0) {
        selectRow(*m_unitList, 0);
        // A selection equal to the one before announces nothing.
        onUnitSelected(0);
    }
}

void UnitSelectorDialog::onUnitSelected(int row)
{
    const kelm::units::UnitQuantity* quantity = m_units.quantityAt(m_currentQuantity);
    if (quantity == nullptr || row < 0 || static_cast<std::size_t>(row) >= quantity->units.size())
        return;
    m_currentUnit = quantity->units[static_cast<std::size_t>(row)].id;
}

// A unit that does not fit the filter is replaced by the filter's quantity without a unit. With
// the filter "length" and a unit of "mass", the units of "length" are shown, and as no id matches,
// the first one stays selected.
void UnitSelectorDialog::selectUnit(const kelm::units::UnitID& unit)
{
    kelm::units::UnitID wanted = unit;
    if (!m_quantityFilter.empty() && wanted.quantity != m_quantityFilter)
        wanted = kelm::units::UnitID(kelm::String(), m_quantityFilter);
    const int row = m_units.quantityIndex(wanted.quantity);
    // For an unknown quantity the first one is selected, and its handler fills the unit list. That
    // list can still be without a model here, as when the filter itself names no known quantity,
    // and then nothing is selected.
    if (row < 0) {
        if (m_quantities != nullptr && m_units.rowCount() > 0)
            selectRow(*m_quantities, 0);
        if (m_unitList->model() != nullptr && m_unitList->model()->rowCount() > 0)
            selectRow(*m_unitList, 0);
        return;
    }
    if (m_quantities != nullptr) {
        selectRow(*m_quantities, row);
        // If the selection changed, its handler has already shown the quantity and set
        // m_currentQuantity to this row. The direct call is for a row that was selected before and
        // so sent no signal.
        if (m_currentQuantity != row)
            showQuantity(row);
    } else {
        showQuantity(row);
    }
    const kelm::units::UnitQuantity* quantity = m_units.quantityAt(m_currentQuantity);
    for (std::size_t at = 0; quantity != nullptr && at < quantity->units.size(); ++at) {
        if (quantity->units[at].id.unit == wanted.unit) {
            selectRow(*m_unitList, static_cast<int>(at));
            // Called directly because the wanted unit may already be the selected row, such as row
            // 0 after showQuantity.
            onUnitSelected(static_cast<int>(at));
            break;
        }
    }
}

// The overview covers all units of the model, whatever the filter. It is made twice, with the
// current theme colours and without colours. The window is not modal, and as a child of the dialog
// it is destroyed with it at the latest.
gui::HtmlPrintFrame* UnitSelectorDialog::showUnitInfo()
{
    const kelm::String name = applicationName();
    auto* frame = new gui::HtmlPrintFrame(this, kelm::translate(L"Unit Info - %1").arg(name));
    const UnitsOverviewColours colours{colourText(BackgroundColour), colourText(TextColour), colourText(BorderColour),
                                       colourText(LinkColour)};
    frame->setHtml(unitsOverviewHtml(m_units, name, colours), unitsOverviewHtml(m_units, name, std::nullopt));
    frame->Show();
    return frame;
}

} // namespace vlx
