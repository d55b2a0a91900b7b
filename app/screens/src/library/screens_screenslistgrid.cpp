/*
 * Builds an embeddable list of a setup's screens, in which a library model feeds a hiding proxy
 * and the grid shows the proxy. create and setSetup may come in either order: each selects the
 * first row only if the other has already supplied its part. The check box turns the proxy's
 * filter on and off, and selectedScreens translates the grid's selection back into screen numbers.
 */
#include "library/screens_screenslistgrid.h"

#include "library/screens_screenlibraryrenderer.h"

#include "document/setup_setup.h"

#include "base/kelm_stringarg.h"
#include "cache/kelm_cachecontext.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"

#include <wx/sizer.h>

#include <stdexcept>

namespace gui = kelm::gui::wx;

bool screensListHidesRow(const ScreenLibraryModel* model, int row)
{
    // Without a model nothing is hidden, so the filter can be asked while no setup is set.
    if (model == nullptr || row == 0)
        return false;
    const std::shared_ptr<ScreenLibraryItem> item = model->itemAt(row);
    return item && item->isDefaultPage();
}

ScreensListGridUI::~ScreensListGridUI()
{
    m_proxy.setSourceModel(nullptr);
    m_model.reset();
}

wxSizer* ScreensListGridUI::create(wxWindow* parent)
{
    if (m_grid != nullptr)
        throw std::logic_error("ScreensListGridUI::create already called");
    m_grid = new gui::ModelGridAuto(parent, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    m_showUnused = new gui::CheckBox(parent, kelm::translate(L"Show Unused Screens"));
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND);
    sizer->Add(m_showUnused, 0, wxEXPAND);
    // Both signals lead to the same handler, which only copies the box's state and so may run
    // twice for one click.
    m_showUnused->toggled.connect(this, [this](bool) { onShowUnusedToggled(); });
    m_showUnused->valueChanged.connect(this, [this](bool) { onShowUnusedToggled(); });

    m_grid->setCellRenderer(gui::GridCellRendererPtr(new ScreenLibraryModelRenderer()));
    m_grid->setRowHeight(static_cast<float>(gui::dpiScale(m_grid, RowHeight)));
    m_grid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    m_grid->setSelectionMode(kelm::gui::SelectionMode::Extended);
    // The filter reads m_model at each call, so it stays right when setSetup replaces the model.
    m_proxy.setFilter([this](kelm::Model*, int row) { return screensListHidesRow(m_model.get(), row); });
    m_grid->setModel(&m_proxy);
    m_grid->selectionChanged.connect(this, [this](const kelm::ModelSelection&) { selectionChanged.emit(); });
    if (m_proxy.rowCount() > 0)
        m_grid->setSelection(kelm::ModelSelection(m_proxy.index(0, 0, kelm::ModelIndex::invalid())));
    // Applies the initial state: an unticked box enables the hiding.
    onShowUnusedToggled();
    return sizer;
}

void ScreensListGridUI::onShowUnusedToggled()
{
    if (m_showUnused == nullptr)
        return;
    m_proxy.setEnabled(!m_showUnused->GetValue());
}

void ScreensListGridUI::setSetup(const std::shared_ptr<Setup>& setup)
{
    // The proxy is detached first, because the next line destroys the model it points to.
    m_proxy.setSourceModel(nullptr);
    m_model.reset();
    if (!setup)
        return;
    m_model = std::make_unique<ScreenLibraryModel>(
        std::make_shared<ScreensListGridLibrarySource>(kelm::CacheContext::current(), setup));
    m_proxy.setSourceModel(m_model.get());
    m_proxy.refilter();
    if (m_grid != nullptr && m_proxy.rowCount() > 0)
        m_grid->setSelection(kelm::ModelSelection(m_proxy.index(0, 0, kelm::ModelIndex::invalid())));
}

std::vector<std::uint16_t> ScreensListGridUI::selectedScreens() const
{
    std::vector<std::uint16_t> numbers;
    if (m_grid == nullptr || !m_model)
        return numbers;
    // Through the proxy: hidden rows before the selection must not shift the screens named.
    for (const kelm::ModelIndex& index : m_grid->rootSelection()) {
        // A selected row can contribute an index per column; only column 0 counts, so each screen
        // is named once.
        if (!index.isValid() || index.column() > 0 || !m_model->isValidRow(index.row()))
            continue;
        if (const std::shared_ptr<ScreenLibraryItem> item = m_model->itemAt(index.row()))
            numbers.push_back(item->screenNumber());
    }
    return numbers;
}
