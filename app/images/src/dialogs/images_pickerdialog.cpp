/*
 * Shows graphic sources in a grid and hands back the one the user picks. applyFilter binds the
 * grid either to the caller's model or to a list of its sources of one size, and records the bound
 * one in m_shown. Selection, the OK button and accept all work on m_shown, so rows are read from
 * the model the grid displays.
 */
#include "dialogs/images_pickerdialog.h"

#include "drawing/images_graphicgrid.h"
#include "rules/images_pickerrules.h"

#include "settings_usersettings.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/grid/kelm_gui_wx_reflowgrid.h"

#include <wx/sizer.h>

#include <vector>

namespace images {

namespace gui = kelm::gui::wx;

namespace {

constexpr const wchar_t* GeometryKey = L"GraphicPickerDialog/geometry";
constexpr int CellSize = 120;

} // namespace

GraphicPickerDialog::GraphicPickerDialog(wxWindow* parent, GraphicSourceModel& model, const kelm::String& title,
                                         const wxSize& sizeFilter)
    : gui::Dialog(parent, title, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_model(&model),
      m_filtered(std::make_unique<GraphicListModel>(model.graphicModel())),
      m_filter(sizeFilter)
{
    const int padding = gui::standardPadding();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Without a size filter m_filterBox stays null, which applyFilter takes as showing everything.
    if (isSizeFilter(m_filter)) {
        m_filterBox = new gui::CheckBox(this, sizeFilterText(m_filter));
        // The box is set before its handler is connected, because applyFilter needs the grid and
        // the OK button, which do not exist yet.
        m_filterBox->SetValue(true);
        m_filterBox->toggled.connect(this, [this](bool) { applyFilter(); });
        sizer->Add(m_filterBox, 0, wxLEFT | wxRIGHT | wxTOP, padding);
    }
    m_grid = new gui::ReflowGrid(this);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, padding);
    m_ok = gui::createOkButton(this);
    m_cancel = gui::createCancelButton(this);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxRIGHT, padding);
    buttons->Add(m_cancel);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, padding);
    SetSizer(sizer);

    m_grid->selectionChanged.connect(this, [this](const kelm::ModelSelection&) { updateOk(); });
    m_grid->activated.connect(this, [this](const kelm::ModelIndex&) { accept(); });
    // The first binding has to wait until the grid and the OK button are made.
    applyFilter();

    SetSize(gui::dpiScaleSize(this, wxSize(640, 480)));
    Centre();
    m_settings.add(geometrySetting(GeometryKey));
    // Loading comes after the default size and centring, so stored geometry wins over them.
    m_settings.load(UserSettings::instance());
}

GraphicPickerDialog::~GraphicPickerDialog()
{
    // Saving in the destructor keeps the geometry however the dialog ended.
    m_settings.save(UserSettings::instance());
    // The grid is a child window and goes after the filtered list: it must not keep it.
    m_grid->setModel(nullptr);
}

void GraphicPickerDialog::applyFilter()
{
    GraphicSourceModel* const model = m_model.get();
    if (model == nullptr)
        return;
    GraphicSourceModel* shown = model;
    if (m_filterBox != nullptr && m_filterBox->GetValue()) {
        // The list is filled once and reused on later toggles. The flag is needed besides the row
        // count: when no size matches, the list stays empty and would otherwise be scanned for
        // again each time.
        if (!m_filled && m_filtered->rowCount() == 0) {
            // Every row gets an entry, even one without a graphic, so a position in sizes is also
            // the row number that sourceAt takes below.
            std::vector<wxSize> sizes;
            for (int row = 0; row < model->rowCount(); ++row) {
                const kelm::GuardedPtr<GraphicSource> source = model->sourceAt(row);
                const kelm::GuardedPtr<Graphic> graphic = source ? source->graphicAt(0) : kelm::GuardedPtr<Graphic>();
                // A source without a graphic has no size to match.
                sizes.push_back(graphic ? graphic->size() : wxSize(-1, -1));
            }
            for (const int row : rowsOfSize(sizes, m_filter))
                m_filtered->appendSource(model->sourceAt(row));
            m_filled = true;
        }
        shown = m_filtered.get();
    }
    m_shown = shown;

    // The grid is unbound first so that the new renderer, built for shown, is not paired with the
    // previous model.
    m_grid->setModel(nullptr);
    auto* renderer = new GraphicModelRenderer(*shown);
    renderer->setShowNames(true);
    m_grid->setCellRenderer(gui::GridCellRendererPtr(renderer));
    m_grid->setModel(shown);
    const int cell = gui::dpiScale(this, CellSize);
    m_grid->setRowHeight(static_cast<float>(cell));
    m_grid->setDefaultColWidth(static_cast<float>(cell));
    // The vertical scroll step is half a cell, 60 pixels for an unscaled cell of 120.
    m_grid->SetScrollRate(1, cell / 2);
    m_grid->setTargetColumnWidth(cell);
    m_grid->reflow();
    // The selection may not carry over to the new model, so the button is worked out again.
    updateOk();
}

void GraphicPickerDialog::updateOk()
{
    GraphicSourceModel* const shown = m_shown.get();
    m_ok->Enable(shown != nullptr && !m_grid->selectionInModel(shown).isEmpty());
}

void GraphicPickerDialog::selectSource(const GraphicSource* source)
{
    GraphicSourceModel* const shown = m_shown.get();
    if (shown == nullptr || source == nullptr)
        return;
    const kelm::ModelIndex index = shown->indexOfSource(source);
    // A source hidden by the size filter has no row here; the selection then stays as it is.
    if (!index.isValid())
        return;
    m_grid->setSelectionFromModel(kelm::ModelSelection(index), shown);
    m_grid->ensureSelectionVisible(m_grid->selection());
    updateOk();
}

void GraphicPickerDialog::accept()
{
    // An earlier choice is cleared first, so accepting with nothing selected ends with a null
    // source.
    m_chosen = {};
    if (GraphicSourceModel* const shown = m_shown.get()) {
        const kelm::ModelSelection selection = m_grid->selectionInModel(shown);
        if (!selection.isEmpty())
            m_chosen = shown->sourceAt(selection.at(0).row());
    }
    // The base class ends the dialog, so the choice has to be stored before this call.
    gui::Dialog::accept();
}

} // namespace images
