/*
 * Links three lists so that the selected screen and action together decide which effects
 * m_selected shows and edits. The screens reach their grid through a hiding proxy, so grid rows
 * are turned into root rows before the screens model is asked. setSetup lets go of the old setup,
 * fills the models from the new one and then runs the screen reaction itself. The edit commands
 * return early when there is nothing to do and otherwise make their model calls inside a single
 * undo scope.
 */
#include "events/logic_eventstab.h"

#include "events/logic_addeffectdialog.h"

#include "frame/mainframe_appmainframe.h"
#include "helpids_tables.h"
#include "library/screens_screenlibrarymodel.h"
#include "library/screens_screenlibraryrenderer.h"
#include "library/screens_screenlibrarysource.h"
#include "settings_usersettings.h"

#include "document/setup_setup.h"
#include "events/setup_eventmodels.h"
#include "screens/setup_screen.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "cache/kelm_cachecontext.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/grid/kelm_gui_wx_bitmapcellrenderer.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_headerviewgridadapter.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/layout/kelm_gui_wx_splitterlayout.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_setupundoscope.h"

#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

namespace {

constexpr int SideBySide = 1;

kelm::String storedText(const wchar_t* key)
{
    return UserSettings::instance().value(key, kelm::Variant(kelm::String())).toString();
}

void selectFirstRow(gui::AbstractModelGrid& grid)
{
    // The index comes from the grid's own model, which for the screens is the proxy, so this is
    // the first visible row; an empty list stays unselected.
    if (kelm::Model* const model = grid.model(); model != nullptr && model->rowCount() > 0)
        grid.setSelection(kelm::ModelSelection(model->index(0, 0, kelm::ModelIndex::invalid())));
}

} // namespace

bool eventsTabHidesScreenRow(const ScreenLibraryModel* model, int row)
{
    // Without a model nothing is hidden, which matters because the proxy's filter is set before
    // the first model exists.
    if (model == nullptr || row == 0)
        return false;
    const std::shared_ptr<ScreenLibraryItem> item = model->itemAt(row);
    return !item || item->isDefaultPage();
}

// The list editor whose four buttons run the tab's commands alone.
class EventsTab::EffectsEditor final : public gui::GenericModelEditor
{
public:
    explicit EffectsEditor(EventsTab& tab) : m_tab(tab) {}

    void onAdd() override { m_tab.onAdd(); }
    void onRemove() override { m_tab.onRemove(); }
    void onMoveUp() override { m_tab.onMove(-1); }
    void onMoveDown() override { m_tab.onMove(+1); }

private:
    EventsTab& m_tab;
};

// Builds the controls, applies the stored settings and only then connects the signals. Members are
// initialised in the order the class declares them, so m_offered must stay declared before
// m_selected, which is built on it.
EventsTab::EventsTab(wxWindow* parent)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, gui::Panel::DefaultStyle, PanelName),
      m_effects(std::make_unique<EffectsEditor>(*this)), m_actions(std::make_unique<EventActionModel>()),
      m_offered(std::make_unique<EventEffectModel>()),
      m_selected(std::make_unique<EventEffectSelectedModel>(*m_offered))
{
    showSetupItemHandler = [](const kelm::RCPtr<SetupItem>& item) {
        AppMainFrame* const frame = AppMainFrame::instance();
        return frame != nullptr && frame->showSetupItem(item);
    };

    m_mainSplitter = new gui::SplitterLayout(this);
    m_effectsSplitter = new gui::SplitterLayout(this);
    m_actionsSplitter = new gui::SplitterLayout(this);

    m_screensGrid = new gui::ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    gui::createGridHeaderPanel(*m_screensGrid);
    auto renderer = gui::GridCellRendererPtr(new ScreenLibraryModelRenderer());
    static_cast<ScreenLibraryModelRenderer*>(renderer.get())->setShowEventsMarker(true);
    m_screensGrid->setCellRenderer(renderer);
    m_screensGrid->setRowHeight(static_cast<float>(gui::dpiScale(m_screensGrid, ScreenRowHeight)));
    m_screensGrid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    m_screensGrid->setSelectionMode(kelm::gui::SelectionMode::Single);
    // The filter asks for m_screensModel at each call, so it follows the model that setSetup swaps
    // in.
    m_screensProxy.setFilter([this](kelm::Model*, int row) { return eventsTabHidesScreenRow(m_screensModel.get(), row); });
    m_screensGrid->setModel(&m_screensProxy);
    m_showUnused = new gui::CheckBox(this, kelm::translate(L"Show Unused Screens"));

    m_actionsGrid = new gui::ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    gui::createGridHeaderPanel(*m_actionsGrid);
    m_actionsGrid->setCellRenderer(gui::GridCellRendererPtr(new gui::BitmapGridCellRenderer()));
    m_actionsGrid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    m_actionsGrid->setSelectionMode(kelm::gui::SelectionMode::Single);
    m_actionsGrid->setModel(m_actions.get());

    wxBoxSizer* const effects = m_effects->createGrid(this, EffectsOptions);
    m_effects->setModel(m_selected.get());
    effectsGrid()->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    effectsGrid()->setSelectionMode(kelm::gui::SelectionMode::Extended);

    auto* const screens = new wxBoxSizer(wxVERTICAL);
    screens->Add(m_screensGrid, 1, wxEXPAND);
    screens->Add(m_showUnused, 0, wxEXPAND | wxTOP, gui::standardPadding());
    m_actionsSplitter->split(screens, m_actionsGrid, SideBySide);
    m_actionsSplitter->setSashPositions(100, 100);
    m_effectsSplitter->split(m_actionsSplitter, effects, SideBySide);
    m_effectsSplitter->setSashPositions(200, 100);
    auto* const emptyArea = new wxBoxSizer(wxVERTICAL);
    emptyArea->AddStretchSpacer();
    m_mainSplitter->split(m_effectsSplitter, emptyArea, SideBySide);
    m_mainSplitter->setSashPositions(300, 100);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_mainSplitter, 1, wxEXPAND | wxALL, gui::standardPadding());
    SetSizer(sizer);

    const auto& ids = app::helpIds().EventsTab;
    gui::AssignHelpId(*ids.screens, m_screensGrid);
    gui::AssignHelpId(*ids.actions, m_actionsGrid);
    gui::AssignHelpId(*ids.effects, effectsGrid());

    if (const kelm::String state = storedText(MainSplitterKey); !state.empty())
        m_mainSplitter->applyStateText(state);
    if (const kelm::String state = storedText(EffectsSplitterKey); !state.empty())
        m_effectsSplitter->applyStateText(state);
    if (const kelm::String state = storedText(ActionsSplitterKey); !state.empty())
        m_actionsSplitter->applyStateText(state);
    m_showUnused->SetValue(UserSettings::instance().value(ShowUnusedKey, kelm::Variant(false)).toBool());

    m_screensGrid->selectionChanged.connect(this, [this](const kelm::ModelSelection&) { onScreensSelectionChanged(); });
    m_screensGrid->activated.connect(this, [this](const kelm::ModelIndex& index) {
        // The activated index belongs to the proxy. With rows 1 and 2 hidden, grid row 1 is root
        // row 3, the one the screens model knows.
        onScreenActivated(m_screensGrid->mapToRoot(index).row());
    });
    m_actionsGrid->selectionChanged.connect(this, [this](const kelm::ModelSelection&) { onActionsSelectionChanged(); });
    m_showUnused->toggled.connect(this, [this](bool) { onShowUnusedToggled(); });
    // The box was set before its handler was connected, so the proxy learns the stored state here.
    onShowUnusedToggled();
    updateAddEnabled();
}

EventsTab::~EventsTab()
{
    UserSettings& settings = UserSettings::instance();
    settings.setValue(MainSplitterKey, kelm::Variant(m_mainSplitter->stateText()));
    settings.setValue(EffectsSplitterKey, kelm::Variant(m_effectsSplitter->stateText()));
    settings.setValue(ActionsSplitterKey, kelm::Variant(m_actionsSplitter->stateText()));
    settings.setValue(ShowUnusedKey, kelm::Variant(m_showUnused->GetValue()));
    // Connections go first, so that emptying the grids below can't call back into a tab half taken
    // apart.
    m_screenConnection.disconnect();
    m_screensGrid->selectionChanged.disconnectReceiver(this);
    m_screensGrid->activated.disconnectReceiver(this);
    m_actionsGrid->selectionChanged.disconnectReceiver(this);
    m_screensGrid->setModel(nullptr);
    m_actionsGrid->setModel(nullptr);
    m_effects->setModel(nullptr);
    m_screensProxy.setSourceModel(nullptr);
    // m_selected was built on m_offered and so goes before it; the grids and the proxy have been
    // detached by now.
    m_selected.reset();
    m_offered.reset();
    m_actions.reset();
    m_screensModel.reset();
    m_effects.reset();
}

gui::AbstractModelGrid* EventsTab::effectsGrid() const
{
    return m_effects->grid();
}

gui::GenericModelEditor& EventsTab::effectsEditor()
{
    return *m_effects;
}

int EventsTab::firstSelectedRow(gui::AbstractModelGrid& grid) const
{
    // Root rows, not grid rows, so the result fits the source model; -1 says that nothing valid is
    // selected.
    for (const kelm::ModelIndex& index : grid.rootSelection())
        if (index.isValid())
            return index.row();
    return -1;
}

void EventsTab::setSetup(std::shared_ptr<Setup> setup)
{
    m_screensGrid->clearSelection();
    m_actionsGrid->clearSelection();
    effectsGrid()->clearSelection();
    m_selected->setScreen(-1);
    m_actions->setSetup(nullptr);
    m_offered->setSetup(nullptr);
    // Detached before the reset below, so the proxy isn't left with a destroyed model.
    m_screensProxy.setSourceModel(nullptr);
    m_screensModel.reset();
    m_screenConnection.disconnect();
    AppPanel::setSetup(setup);
    if (setup) {
        m_screensModel = std::make_unique<ScreenLibraryModel>(
            std::make_shared<ScreenLibrarySourceEventsTab>(kelm::CacheContext::current(), setup));
        // m_screensModel must already be assigned here, as the filter reads it rather than the
        // model it is handed.
        m_screensProxy.setSourceModel(m_screensModel.get());
        m_screensProxy.refilter();
        // After the source's own connection: the selection is read from the rebuilt rows.
        if (Screen* const screen = screenOf(*setup))
            m_screenConnection = screen->pagesChanged.connect(this, [this] { onScreensSelectionChanged(); });
        m_actions->setSetup(setup);
        m_offered->setSetup(setup);
        // Row 0 is not hidden by the filter, so a tab without a selection starts on the first root
        // row.
        if (!m_screensGrid->hasSelection())
            selectFirstRow(*m_screensGrid);
    }
    // Run directly, so both models get their screen even if no selection signal came; without a
    // setup they get -1 and NoPage.
    onScreensSelectionChanged();
    updateAddEnabled();
}

void EventsTab::onScreensSelectionChanged()
{
    const int row = firstSelectedRow(*m_screensGrid);
    // itemAt is reached only for a valid row, so a missing model, no selection and a row out of
    // range all end as -1.
    const int number = m_screensModel && m_screensModel->isValidRow(row) ? m_screensModel->itemAt(row)->screenNumber() : -1;
    m_selected->setScreen(number);
    // The negative number is sorted out before the cast, which would turn -1 into 65535.
    m_actions->setScreen(number < 0 ? EventActionModel::NoPage : static_cast<std::uint16_t>(number));
}

void EventsTab::onScreenActivated(int row)
{
    // Shuts out row 0, the entry for all screens, as well as a negative row.
    if (row <= 0 || !m_screensModel || !setup() || !showSetupItemHandler)
        return;
    const std::shared_ptr<ScreenLibraryItem> item = m_screensModel->itemAt(row);
    if (!item)
        return;
    if (const kelm::RCPtr<SetupItemImpl> page = setup()->page(item->screenNumber()))
        showSetupItemHandler(kelm::RCPtr<SetupItem>(page.get()));
}

void EventsTab::onActionsSelectionChanged()
{
    // The action is set first, because updateAddEnabled reads it back from m_selected.
    m_selected->setAction(m_actions->actionAt(firstSelectedRow(*m_actionsGrid)));
    updateAddEnabled();
}

void EventsTab::onShowUnusedToggled()
{
    // The box is the reverse of the filter: while it is ticked, the filter is switched off.
    m_screensProxy.setEnabled(!m_showUnused->GetValue());
}

void EventsTab::updateAddEnabled()
{
    // Effects belong to an action: without one there is nothing to add them to.
    m_effects->setAddEnabled(setup() != nullptr && !m_selected->action().isEmpty());
}

void EventsTab::onAdd()
{
    // m_dialog is set while the dialog is open, so a second call during its modal loop returns
    // here.
    if (!setup() || m_selected->action().isEmpty() || m_dialog)
        return;
    // Outlives the dialog, so the rows can be added after it has gone; it stays empty on cancel,
    // and addEffects then opens no undo step.
    std::vector<EffectRow> chosen;
    {
        AddEffectDialog dialog(this, *m_offered);
        m_dialog = &dialog;
        if (dialog.ShowModal() == dialog.okId())
            chosen = dialog.selectedEffects();
        m_dialog = nullptr;
    }
    try {
        addEffects(chosen);
    } catch (const kelm::Exception& error) {
        // The effects added before the error stay, one undo step; the user learns why the
        // rest did not come.
        gui::msgbox::showErrorBox(kelm::String(error.what()), this);
    }
}

void EventsTab::addEffects(const std::vector<EffectRow>& rows)
{
    if (!setup() || rows.empty() || m_selected->action().isEmpty())
        return;
    // The checks above come before the scope, so a call with nothing to add opens no step; three
    // rows share this one.
    kelm::SetupUndoScope scope(*setup(), kelm::translate(L"Add event effect"));
    for (const EffectRow& row : rows)
        m_selected->addEffect(row);
}

void EventsTab::onRemove()
{
    // Used as it is: the effects grid shows m_selected without a proxy between, so its rows are
    // the model's own.
    const kelm::ModelSelection selection = effectsGrid()->selection();
    if (!setup() || selection.isEmpty())
        return;
    kelm::SetupUndoScope scope(*setup(), kelm::translate(L"Remove event effect"));
    m_selected->removeRows(selection);
}

void EventsTab::onMove(int step)
{
    const kelm::ModelSelection selection = effectsGrid()->selection();
    if (!setup() || selection.isEmpty())
        return;
    kelm::SetupUndoScope scope(*setup(), kelm::translate(L"Re-order event effect"));
    // moveRows changes the model under the grid, so the grid is watched and used afterwards only
    // if it still exists.
    const kelm::GuardedPtr<gui::AbstractModelGrid> grid(effectsGrid());
    m_selected->moveRows(selection, step);
    // The cursor goes with the moved rows: step -1 takes it from row 3 to row 2.
    if (grid)
        grid->moveCursor(0, step);
}
