#include "view/setupcheck_setupcheckview.h"

#include "rules/setupcheck_statusrules.h"

#include "helpids_tables.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "model/kelm_modelproxysort.h"
#include "model/kelm_modelselection.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/event.h>
#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

namespace {

constexpr int GridLineWidth = 1;

// Keys reach the grid's viewport, which has the focus, not the grid itself.
wxWindow* keyWindow(gui::AbstractModelGrid& grid)
{
    return grid.viewport() != nullptr ? static_cast<wxWindow*>(grid.viewport()) : &grid;
}

} // namespace

SetupCheckView::SetupCheckView(wxWindow* parent) : gui::Panel(parent, WindowName)
{
    wxBoxSizer* const gridSizer = m_editor.createGrid(this, GridOptions);
    m_editor.setModel(&m_proxy);
    // The proxy's own drawing, which puts each severity's icon before its name.
    m_editor.setCellRenderer(gui::gridRendererOf(m_proxy.createRenderer()));
    gui::AbstractModelGrid* const shown = grid();
    const auto minimum = static_cast<float>(gui::dpiScale(this, MinColumnWidth));
    shown->setMinColWidth(minimum);
    shown->setGridLineWidth(GridLineWidth);
    // The grid was first laid out while its sort proxy had no source and one column, which the
    // stretch gave the whole width: the columns start again from the minimum, the last one
    // taking the rest.
    shown->colAxis().resetSizes(minimum);
    shown->relayout();

    m_refreshButton = new gui::Button(this, gui::findIcon("refresh.png"), kelm::String());   // the view's child

    gui::AssignHelpId(*app::helpIds().SetupCheckView.grid, shown);
    gui::AssignHelpId(*app::helpIds().SetupCheckView.refresh, m_refreshButton);

    auto* const sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(gridSizer, 1, wxEXPAND);
    sizer->AddSpacer(gui::standardPadding());
    sizer->Add(m_refreshButton, 0, wxALIGN_TOP);
    SetSizer(sizer);

    shown->activated.connect(this, [this](const kelm::ModelIndex& index) {
        if (index.isValid())
            onRowActivated(index.row());
    });
    keyWindow(*shown)->Bind(wxEVT_KEY_DOWN, &SetupCheckView::onKeyDown, this);
    m_refreshButton->clicked.connect(this, [this] { onRefresh(); });
}

SetupCheckView::~SetupCheckView()
{
    if (gui::AbstractModelGrid* const shown = grid())
        keyWindow(*shown)->Unbind(wxEVT_KEY_DOWN, &SetupCheckView::onKeyDown, this);
}

gui::AbstractModelGrid* SetupCheckView::grid() const noexcept
{
    return m_editor.grid();
}

void SetupCheckView::setModel(SetupCheckModel* model)
{
    m_model = model;
    m_proxy.setSourceModel(model);
}

void SetupCheckView::setLocationCallback(LocationCallback callback)
{
    m_locationCallback = std::move(callback);
}

void SetupCheckView::onRowActivated(int row)
{
    SetupCheckModel* const model = m_model.get();
    gui::AbstractModelGrid* const shown = grid();
    if (!m_locationCallback || model == nullptr || shown == nullptr || shown->model() == nullptr)
        return;
    kelm::Model* const gridModel = shown->model();
    const kelm::ModelIndex index = gridModel->index(row, 0, kelm::ModelIndex::invalid());
    const kelm::ModelIndex source = gridModel->mapToModel(index, model);
    if (!source.isValid() || !model->isValidRow(source.row()))
        return;
    // A copy: the callback may change the list (showing an item can post or refresh).
    const SetupLocation location = model->rowAt(source.row())->location;
    m_locationCallback(location);
}

void SetupCheckView::onKeyDown(wxKeyEvent& event)
{
    if (!activatesRow(event.GetKeyCode())) {
        event.Skip();
        return;
    }
    gui::AbstractModelGrid* const shown = grid();
    if (shown == nullptr)
        return;
    const kelm::ModelSelection& current = shown->selection();
    if (!current.isEmpty() && current.at(0).isValid())
        onRowActivated(current.at(0).row());
}

void SetupCheckView::onRefresh()
{
    if (SetupCheckModel* const model = m_model.get())
        model->refresh();
}

std::shared_ptr<kelm::SettingsProperty> SetupCheckView::stateSetting(const kelm::String& key)
{
    return m_editor.stateSetting(key);
}
