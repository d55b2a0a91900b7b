/*
 * Shows the shown page's gauges as rows of a tree grid and keeps the grid's row selection equal to
 * the page's gauge selection in both directions. A new setup or page number goes through setPage,
 * which empties the grid, looks up the page's model and reconnects to its selection. Two handlers
 * carry selection changes across, one from page to grid and one from grid to page; comparing the
 * two sides first and the m_syncing flag keep them from answering each other without end. The edit
 * commands and their can-queries go to the page's selection object, so the panel holds no
 * selection of its own.
 */
#include "tab/screens_gaugetreepanel.h"

#include "registry/actions_registry.h"

#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugeselection.h"
#include "screens/setup_screen.h"
#include "screens/setup_screenpage.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/grid/kelm_gui_wx_modelgriddragdrop.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/grid/kelm_gui_wx_treegrid.h"
#include "model/kelm_modelselection.h"

#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

namespace {

// The same rows, whatever their order.
bool sameRows(const kelm::ModelSelection& a, const kelm::ModelSelection& b)
{
    // Equal sizes plus one-way containment are enough as long as neither side lists a row twice:
    // rows {1, 2} and {2, 1} match, while {1, 2} and {1} already differ in size.
    if (a.size() != b.size())
        return false;
    for (const kelm::ModelIndex& index : a) {
        if (!b.contains(index))
            return false;
    }
    return true;
}

} // namespace

GaugeTreePanel::GaugeTreePanel(wxWindow* parent)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kelm::gui::wx::Panel::DefaultStyle,
               L"GaugeTreePanel")
{
    m_grid = new gui::TreeGrid(this);
    m_grid->createGridWithHeader(wxHORIZONTAL);
    m_grid->setStretchLastColumn(true);
    // A gauge is a row: whole rows are selected.
    m_grid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(sizer);
    // The helper works on m_grid, so the destructor drops it while the grid still exists.
    m_dragDrop = std::make_unique<gui::ModelGridDragDrop>(m_grid);
    m_grid->selectionChanged.connect(this, [this](const kelm::ModelSelection& rows) { onGridSelectionChanged(rows); });
    m_grid->activated.connect(this, [](const kelm::ModelIndex&) {});
}

// The grid is a child window that wxWidgets destroys only in the base class destructor, so it is
// still valid here. It lets go of the model, which belongs to the page and not to this panel.
GaugeTreePanel::~GaugeTreePanel()
{
    m_selectionConnection.disconnect();
    m_dragDrop.reset();
    m_grid->setModel(nullptr);
}

// The model is held by a guarded pointer and can vanish with its page. The shared empty selection
// then stands in, which lets the commands below call through without a null check.
std::shared_ptr<GaugeSelection> GaugeTreePanel::selection() const
{
    if (GaugeModel* const model = m_model.get())
        return model->selection();
    return GaugeSelection::empty();
}

void GaugeTreePanel::setSetup(std::shared_ptr<Setup> setup)
{
    // The grid and m_model let go of the old page's model before the base class takes the new
    // setup, since replacing the setup may end the old one.
    m_grid->setModel(nullptr);
    m_model = nullptr;
    AppPanel::setSetup(std::move(setup));
    // The page number survives a change of setup: with page 3 shown, the panel looks for page 3 of
    // the new setup.
    const std::uint16_t number = m_pageNumber;
    m_pageNumber = 0;
    setPage(number);
}

void GaugeTreePanel::setPage(std::uint16_t number)
{
    // Disconnecting first means the old page's selection can no longer reach the grid while it is
    // being emptied and refilled.
    m_selectionConnection.disconnect();
    // The number is kept even when no such page is found, so a later setSetup tries it again.
    m_pageNumber = number;
    m_grid->setModel(nullptr);
    m_grid->setCellRenderer(nullptr);
    const std::shared_ptr<Setup>& shown = setup();
    Screen* const screen = shown ? screenOf(*shown) : nullptr;
    if (screen == nullptr) {
        m_model = nullptr;
        return;
    }
    const std::shared_ptr<ScreenPage> page = screen->screenPage(number);
    if (!page) {
        m_model = nullptr;
        return;
    }
    m_model = page->gaugeModel();
    GaugeModel* const model = m_model.get();
    if (model == nullptr)
        return;
    // The model draws its own rows: each gauge's icon before its name.
    m_grid->setCellRenderer(gui::gridRendererOf(model->createRenderer()));
    // The renderer is already in place when the model's rows arrive.
    m_grid->setModel(model);
    m_selectionConnection =
        model->selection()->changed.connect(this, [this](const kelm::ModelSelection&) { onPageSelectionChanged(); });
    // The connection reports only later changes, so the selection the page already has is copied
    // to the rows once by hand.
    onPageSelectionChanged();
}

void GaugeTreePanel::onPageSelectionChanged()
{
    GaugeModel* const model = m_model.get();
    if (model == nullptr)
        return;
    // The grid shows the tree through its own proxy: selections cross in the model's terms.
    const std::shared_ptr<GaugeSelection> current = model->selection();
    // Stops the round trip: after a change made in the grid, the page's signal comes back here,
    // finds equal rows and goes no further.
    if (sameRows(m_grid->selectionInModel(model), current->indexes()))
        return;
    // Setting the rows makes the grid report a change of its own, which onGridSelectionChanged
    // ignores while this flag is set.
    m_syncing = true;
    m_grid->setSelectionFromModel(current->indexes(), model);
    m_syncing = false;
    m_grid->Refresh(false);
}

void GaugeTreePanel::onGridSelectionChanged(const kelm::ModelSelection& /*rows*/)
{
    GaugeModel* const model = m_model.get();
    if (m_syncing || model == nullptr)
        return;
    // The rows are read again in the model's terms, because the signal's argument comes from the
    // grid and its proxy and can't be compared with the page's indexes.
    const kelm::ModelSelection rows = m_grid->selectionInModel(model);
    const std::shared_ptr<GaugeSelection> current = model->selection();
    // An unchanged selection is not written back, so it costs no undo step.
    if (sameRows(rows, current->indexes()))
        return;
    current->setIndexes(rows);
}

void GaugeTreePanel::selectAll()
{
    selection()->selectAll();
}

void GaugeTreePanel::selectNone()
{
    // A row drag run by this panel's helper is ended before the selection it started from is
    // cleared.
    if (gui::isActiveDragHandler(m_dragDrop.get()))
        gui::endDragDrop(false);
    selection()->clear();
}

void GaugeTreePanel::cut()
{
    selection()->cut();
}

void GaugeTreePanel::copy()
{
    selection()->copy();
}

void GaugeTreePanel::paste()
{
    selection()->paste();
}

bool GaugeTreePanel::deleteSelection()
{
    return selection()->deleteSelected();
}

void GaugeTreePanel::group()
{
    selection()->group();
}

void GaugeTreePanel::ungroup()
{
    selection()->ungroup();
}

void GaugeTreePanel::raise()
{
    selection()->raise();
}

void GaugeTreePanel::lower()
{
    selection()->lower();
}

void GaugeTreePanel::raiseToTop()
{
    selection()->raiseToTop();
}

void GaugeTreePanel::lowerToBottom()
{
    selection()->lowerToBottom();
}

void GaugeTreePanel::clearScreen()
{
    const std::shared_ptr<Setup>& shown = setup();
    Screen* const screen = shown ? screenOf(*shown) : nullptr;
    if (screen == nullptr || m_model.get() == nullptr)
        return;
    if (const std::shared_ptr<ScreenPage> page = screen->screenPage(m_pageNumber)) {
        // The selection is emptied before the page's contents go, so it doesn't refer to gauges
        // that are being removed.
        selection()->clear();
        page->clear();
    }
}

bool GaugeTreePanel::canCut()
{
    return !selection()->isEmpty();
}

bool GaugeTreePanel::canCopy()
{
    return !selection()->isEmpty();
}

bool GaugeTreePanel::canPaste()
{
    return selection()->canPaste();
}

bool GaugeTreePanel::canDelete()
{
    return !selection()->isEmpty();
}

bool GaugeTreePanel::canGroup()
{
    // A group needs at least two members: one selected row answers false, two answer true.
    return selection()->size() >= 2;
}

bool GaugeTreePanel::canUngroup()
{
    return selection()->hasGroup();
}

bool GaugeTreePanel::canRaise()
{
    return selection()->canRaise();
}

bool GaugeTreePanel::canLower()
{
    return selection()->canLower();
}

bool GaugeTreePanel::canRaiseToTop()
{
    return selection()->canRaiseToTop();
}

bool GaugeTreePanel::canLowerToBottom()
{
    return selection()->canLowerToBottom();
}

bool GaugeTreePanel::canClearScreen()
{
    return m_model.get() != nullptr;
}

void GaugeTreePanel::populateContextMenu(wxMenu& menu, int /*flags*/, void* /*data*/)
{
    // The entries need the toolkit's own popup type, so a plain wxMenu, or a process without the
    // action registry, gets no entries here.
    auto* const popup = dynamic_cast<gui::MenuPopup*>(&menu);
    actions::ActionRegistry* const registry = actions::ActionRegistry::current();
    if (popup == nullptr || registry == nullptr)
        return;
    actions::ActionRegistry& r = *registry;
    // A null entry stands for a separator.
    gui::Action* const items[] = {
        &r.editCut, &r.editCopy, &r.editPaste, &r.editDelete,  nullptr,         &r.group,
        &r.ungroup, nullptr,     &r.raise,     &r.lower,       &r.raiseToTop,   &r.lowerToBottom,
    };
    for (gui::Action* const action : items) {
        if (action == nullptr)
            popup->appendSeparator();
        else
            gui::appendActionToMenu(*action, *popup);
    }
}
