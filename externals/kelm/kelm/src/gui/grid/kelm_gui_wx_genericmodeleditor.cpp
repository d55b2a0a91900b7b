/*
 * Joins a grid, an optional sorting proxy, an optional header and a group of buttons into one list
 * editor, and turns button clicks into changes of the model. createGrid has to run first: it picks
 * the grid, binds proxy and header, then creates, lays out and enables the buttons. Selection and
 * sort changes come back through handlers that end in updateButtons. Adding and removing address
 * the root model with root indices, while moving addresses the grid's own model, which may be the
 * proxy, with the grid's indices.
 */
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"

#include "base/kelm_stringarg.h"
#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/layout/kelm_gui_wx_boxsizer.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/header/kelm_gui_wx_headerview.h"
#include "gui/grid/kelm_gui_wx_headerviewgridadapter.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_model.h"
#include "model/kelm_modelproxysort.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/sizer.h>

namespace kelm::gui::wx {

namespace {

constexpr long GridStyle = wxVSCROLL | wxHSCROLL | wxBORDER_THEME;
constexpr int TypedEditTrigger = 0x80;
constexpr int ButtonGapDip = 5;

struct ButtonText
{
    const wchar_t* label;
    const wchar_t* toolTip;
};

constexpr ButtonText MainButtons[] = {
    {L"&Add", L"Add"},
    {L"&Remove", L"Remove"},
    {L"&Up", L"Up"},
    {L"&Down", L"Down"},
};

// One set shared by all editors, built on first use, so setting defaults during static
// initialisation works too. The constructor copies it, which is why later changes do not reach
// existing editors.
std::array<Icon, 4>& defaultIcons()
{
    static std::array<Icon, 4> icons;
    return icons;
}

} // namespace

// The editor's grid as the state text sees it.
class GenericModelEditor::StateGrid : public EditorStateGrid
{
public:
    // Sorting counts only with a header. The header methods below dereference m_header unchecked,
    // so a caller has to ask sortsByHeader first.
    StateGrid(AbstractModelGrid& grid, HeaderView* header, bool sorting)
        : m_grid(grid), m_header(header), m_sorting(sorting && header != nullptr)
    {
    }

    GridAxis& columnAxis() override { return m_grid.colAxis(); }
    int scalePercent() const override { return static_cast<int>(wx::scalePercent(&m_grid)); }
    std::vector<Variant> columnTags() const override
    {
        std::vector<Variant> tags;
        for (int column = 0; column < m_grid.colAxis().count(); ++column)
            tags.push_back(columnTag(m_grid, column));
        return tags;
    }
    bool sortsByHeader() const override { return m_sorting; }
    int headerColumnCount() const override { return m_header->itemCount(); }
    ModelSortMode headerSort(int column) const override { return modelSortMode(m_header->GetSortIndicator(column)); }
    void setHeaderSort(int column, ModelSortMode mode) override { m_header->setSortIndicator(column, mode); }
    void relayout() override { m_grid.relayout(); }

private:
    AbstractModelGrid& m_grid;
    HeaderView* m_header;
    bool m_sorting;
};

GenericModelEditor::GenericModelEditor()
{
    const std::array<Icon, 4>& defaults = defaultIcons();
    for (int slot = AddSlot; slot <= DownSlot; ++slot)
        m_icons[slot] = defaults[slot];
}

// Only an editor with a proxy detaches the grid, because the proxy is the one model that dies with
// the editor; without it the grid keeps the owner's model.
GenericModelEditor::~GenericModelEditor()
{
    // The grid may outlive the editor (its parent dies later): it must not keep the proxy.
    if (AbstractModelGrid* grid = m_grid.get(); grid != nullptr && m_sortProxy != nullptr)
        grid->setModel(nullptr);
}

void GenericModelEditor::setDefaultAddRemoveIcons(const Icon& add, const Icon& remove)
{
    defaultIcons()[AddSlot] = add;
    defaultIcons()[RemoveSlot] = remove;
}

void GenericModelEditor::setDefaultMoveIcons(const Icon& up, const Icon& down)
{
    defaultIcons()[UpSlot] = up;
    defaultIcons()[DownSlot] = down;
}

void GenericModelEditor::setAddRemoveIcons(const Icon& add, const Icon& remove)
{
    m_icons[AddSlot] = add;
    m_icons[RemoveSlot] = remove;
}

// Sets the first extra button only; an extra button whose slot has no icon is labelled with a
// question mark.
void GenericModelEditor::setExtraIcon(const Icon& icon)
{
    m_icons[FirstExtraSlot] = icon;
}

wxBoxSizer* GenericModelEditor::createGrid(wxWindow* parent, const int& options)
{
    // Stored before anything else, since createButtons and layOut read the options from the
    // member.
    m_options = options;
    AbstractModelGrid* grid = nullptr;
    // EditorResizableColumns decides the grid type even when EditorStretchLastColumn is set as
    // well; the stretch column is then set on that resizable grid. With neither flag the automatic
    // grid is used.
    if ((options & (EditorStretchLastColumn | EditorResizableColumns)) == 0) {
        grid = new ModelGridAuto(parent, GridStyle);
    } else if (options & EditorResizableColumns) {
        grid = new AbstractModelGrid(parent, std::make_unique<GridAxisVariableResize>().release(), nullptr, GridStyle);
    } else {
        grid = new ModelGrid(parent, GridStyle);
    }
    if (options & EditorStretchLastColumn)
        grid->setStretchColumn(-2);
    m_grid = grid;
    // The handlers capture this, so they are tied to m_receiver, whose end also ends the
    // connections.
    grid->selectionChanged.connect(&m_receiver, [this](const ModelSelection&) { onGridSelectionChanged(); });
    grid->setToolTipsEnabled(true);

    if (options & EditorHeader) {
        const RefCountedGuardedPtr<HeaderViewGridAdapter> adapter = createGridHeaderPanel(*grid);
        m_header = adapter->headerView();
        if (options & EditorSortProxy) {
            m_sortProxy = std::make_unique<ModelProxySort>();
            grid->setModel(m_sortProxy.get());
            adapter->setSortProxy(*m_sortProxy);
            // A changed sort mode can change which buttons apply, as updateButtons passes the
            // header's sort state to editorButtonStates.
            if (HeaderView* header = m_header.get())
                header->sortModeChanged.connect(&m_receiver, [this](int, ModelSortMode) { updateButtons(); });
            m_sortProxy->changed.connect(&m_receiver,
                                         [this](const ModelSelection&, const Model*) { onSortedModelChanged(); });
        }
    } else if (options & EditorSortProxy) {
        // With no header to choose an order, the proxy starts sorted ascending by column 0.
        m_sortProxy = std::make_unique<ModelProxySort>();
        grid->setModel(m_sortProxy.get());
        m_sortProxy->setSort(0, ModelSortMode::Ascending);
        m_sortProxy->emitReset();
    }

    // Typed characters serve one purpose: when both options are set, editing wins and the find
    // controller is not attached.
    if (options & EditorTypeToEdit)
        grid->setEditTriggers(grid->editTriggers() | TypedEditTrigger);
    else if (options & EditorTypeToFind)
        m_findController.attach(grid);

    // The order matters: layOut places only buttons that already exist, and updateButtons gives
    // them their first state from flags that may have been set before this call.
    createButtons(parent);
    layOut();
    updateButtons();
    return m_mainSizer;
}

void GenericModelEditor::createButtons(wxWindow* parent)
{
    const ButtonLayoutPlan plan = buttonLayoutPlan(m_options);
    for (int slot = 0; slot < ButtonSlots; ++slot) {
        if (!plan.created[slot])
            continue;
        const Icon& icon = m_icons[slot];
        Button* button = nullptr;
        // A main button with an icon shows its label only under EditorIconLabels; otherwise the
        // tool tip carries the text. Without an icon the label is always shown. The extra buttons
        // get neither a tool tip nor a click handler here, so the owner connects them through
        // button().
        if (slot <= DownSlot) {
            const String label = translate(MainButtons[slot].label);
            if (!icon.isEmpty())
                button = new Button(parent, icon, (m_options & EditorIconLabels) ? label : String());
            else
                button = new Button(parent, label);
            button->SetToolTip(translate(MainButtons[slot].toolTip));
        } else {
            button = icon.isEmpty() ? new Button(parent, translate(L"?")) : new Button(parent, icon, String());
        }
        m_buttons[slot] = button;
    }
    // Through the virtual table, so that a subclass's handler gets the click.
    if (Button* b = m_buttons[AddSlot].get())
        b->clicked.connect(&m_receiver, [this] { onAdd(); });
    if (Button* b = m_buttons[RemoveSlot].get())
        b->clicked.connect(&m_receiver, [this] { onRemove(); });
    if (Button* b = m_buttons[UpSlot].get())
        b->clicked.connect(&m_receiver, [this] { onMoveUp(); });
    if (Button* b = m_buttons[DownSlot].get())
        b->clicked.connect(&m_receiver, [this] { onMoveDown(); });
}

void GenericModelEditor::layOut()
{
    const ButtonLayoutPlan plan = buttonLayoutPlan(m_options);
    // The unique pointers hold the sizers only until they are handed on: the main sizer takes over
    // the group, and the owner's layout takes over the main sizer. m_buttonSizer and m_mainSizer
    // are plain observers and must not be deleted.
    auto main = std::make_unique<wxBoxSizer>(plan.verticalMain ? wxVERTICAL : wxHORIZONTAL);
    main->Add(m_grid.get(), 1, wxEXPAND);
    if (plan.anyButton()) {
        const int gap = dpiScale(m_grid.get(), ButtonGapDip);
        auto group = std::make_unique<BoxSizer>(plan.verticalGroup ? wxVERTICAL : wxHORIZONTAL, standardPadding());
        if (plan.stretchFirst)
            group->AddStretchSpacer(1);
        for (const GuardedPtr<Button>& button : m_buttons)
            if (button)
                group->Add(button.get(), 0, wxEXPAND);
        if (plan.stretchLast)
            group->AddStretchSpacer(1);
        m_buttonSizer = group.get();
        switch (plan.placement) {
        case EditorButtonPlacement::Below:
            main->AddSpacer(gap);
            main->Add(group.release(), 0, wxEXPAND);
            break;
        case EditorButtonPlacement::Above:
            // The grid is already item 0, so the group goes in at 0 and the gap at 1, giving
            // group, gap, grid.
            main->Insert(0, group.release(), 0, wxEXPAND);
            main->Insert(1, gap, gap);
            break;
        case EditorButtonPlacement::Right:
            main->AddSpacer(gap);
            main->Add(group.release(), 0, 0);
            break;
        }
    }
    m_mainSizer = main.release();
}

// With a proxy the grid stays bound to it and only the proxy's source changes, so the sort order
// and the proxy's connections are kept. Before createGrid there is neither proxy nor grid, and the
// model is not remembered.
void GenericModelEditor::setModel(Model* model)
{
    if (m_sortProxy)
        m_sortProxy->setSourceModel(model);
    else if (AbstractModelGrid* grid = m_grid.get())
        grid->setModel(model);
}

void GenericModelEditor::setCellRenderer(const GridCellRendererPtr& renderer)
{
    if (AbstractModelGrid* grid = m_grid.get())
        grid->setCellRenderer(renderer);
}

void GenericModelEditor::setEditorFactory(ModelEditorFactory* factory)
{
    if (AbstractModelGrid* grid = m_grid.get())
        grid->setEditorFactory(factory);
}

void GenericModelEditor::closeEditor(CloseEditorAction action)
{
    if (AbstractModelGrid* grid = m_grid.get())
        grid->closeEditor(action);
}

// Indices of the grid's own model, which are sorted positions when a proxy is in use;
// rootSelection gives the same rows as indices of the root model. Do not mix the two. Both are
// empty when there is no model to edit.
ModelSelection GenericModelEditor::selection() const
{
    AbstractModelGrid* grid = m_grid.get();
    return grid != nullptr && rootModel() != nullptr ? grid->selection() : ModelSelection();
}

ModelSelection GenericModelEditor::rootSelection() const
{
    AbstractModelGrid* grid = m_grid.get();
    return grid != nullptr && rootModel() != nullptr ? grid->rootSelection() : ModelSelection();
}

Model* GenericModelEditor::rootModel() const
{
    AbstractModelGrid* grid = m_grid.get();
    Model* model = grid != nullptr ? grid->model() : nullptr;
    // A proxy whose model has gone answers itself as the root: there is no model to edit.
    if (model == nullptr || (m_sortProxy != nullptr && model == m_sortProxy.get() && m_sortProxy->sourceModel(ModelIndex()) == nullptr))
        return nullptr;
    return model->rootModel();
}

void GenericModelEditor::setAddEnabled(bool on)
{
    m_flags.addEnabled = on;
    updateButtons();
}

void GenericModelEditor::setRemoveEnabled(bool on)
{
    m_flags.removeEnabled = on;
    updateButtons();
}

void GenericModelEditor::setEnabled(bool on)
{
    m_flags.enabled = on;
    updateButtons();
}

// Can be called at any time: before createGrid there are no buttons to touch, and the flags wait
// for the call at its end.
void GenericModelEditor::updateButtons()
{
    HeaderView* header = m_header.get();
    bool sorted = false;
    // One sorted column is enough, so the search stops at the first.
    if (header != nullptr)
        for (int column = 0; column < header->itemCount() && !sorted; ++column)
            sorted = header->GetSortIndicator(column) != KelmWxHeaderSort::None;
    const bool hasMove = m_buttons[UpSlot] || m_buttons[DownSlot];
    const std::array<bool, ButtonSlots> states = editorButtonStates(m_flags, header != nullptr, hasMove, sorted);
    for (int slot = 0; slot < ButtonSlots; ++slot)
        if (Button* button = m_buttons[slot].get())
            button->Enable(states[slot]);
}

// Uses column index 1, unlike the index 0 that createGrid starts with when there is no header.
void GenericModelEditor::sortByColumnOne()
{
    if (!m_sortProxy)
        return;
    m_sortProxy->setSort(1, ModelSortMode::Ascending);
    m_sortProxy->emitReset();
}

// The commit comes first and happens even without EditorAddRows. Root model and selection are read
// after it, because writing the cell may change both.
void GenericModelEditor::onAdd()
{
    closeEditor(CloseEditorAction::Commit);
    if (!(m_options & EditorAddRows))
        return;
    Model* root = rootModel();
    if (root == nullptr)
        return;
    const ModelSelection selected = rootSelection();
    int row = -1;
    // The first valid index in the selection's own order decides, not the smallest row: a
    // selection that yields 4 and then 2 inserts at 4. With nothing selected, -1 is passed on.
    for (const ModelIndex& index : selected) {
        if (index.isValid()) {
            row = index.row();
            break;
        }
    }
    root->insertRow(row, ModelIndex());
}

// Like onAdd, this commits before it looks at its option. The rows are given as root indices
// because the root model removes them.
void GenericModelEditor::onRemove()
{
    closeEditor(CloseEditorAction::Commit);
    if (!(m_options & EditorRemoveRows))
        return;
    if (Model* root = rootModel())
        root->removeRows(rootSelection());
}

void GenericModelEditor::onMoveUp()
{
    move(-1);
}

void GenericModelEditor::onMoveDown()
{
    move(+1);
}

void GenericModelEditor::move(int delta)
{
    // Unlike adding and removing, a forbidden move returns before the commit, so an open cell
    // editor stays open.
    if (m_options & EditorNoMoves)
        return;
    closeEditor(CloseEditorAction::Commit);
    AbstractModelGrid* grid = m_grid.get();
    // rootModel is asked only whether there is a model to edit; the move itself goes to the grid's
    // model, whose indices grid->selection() holds.
    Model* model = grid != nullptr && rootModel() != nullptr ? grid->model() : nullptr;
    if (model == nullptr)
        return;
    // Moving rows runs the model's handlers, which may destroy the grid; the cursor follows the
    // rows only if the grid is still there.
    const GuardedPtr<AbstractModelGrid> live(grid);
    model->moveRows(grid->selection(), delta);
    if (live)
        grid->moveCursor(0, delta);
}

void GenericModelEditor::onGridSelectionChanged()
{
    // Kept only with a proxy, as onSortedModelChanged is its one reader. Root indices are stored
    // because they still name the same rows after a new sort.
    if (m_sortProxy)
        if (AbstractModelGrid* grid = m_grid.get())
            m_rememberedSelection = grid->rootSelection();
    updateButtons();
}

void GenericModelEditor::onSortedModelChanged()
{
    // Suppose root row 3 was selected at the top of the view and a new sort puts root row 5 there.
    // If the grid still selects the top row, its root selection is now 5 instead of 3, and it is
    // cleared so that Remove cannot hit a row the user did not pick.
    if (AbstractModelGrid* grid = m_grid.get(); grid != nullptr && !(grid->rootSelection() == m_rememberedSelection))
        grid->clearSelection();
    updateButtons();
}

std::shared_ptr<SettingsProperty> GenericModelEditor::stateSetting(const String& name)
{
    // The settings store may keep the property after the editor has gone: then it answers the
    // empty value and applies nothing.
    const GuardedPtr<Receiver> alive(&m_receiver);
    // Both lambdas test alive before they touch this; m_receiver stands in for the editor, which
    // is not a guarded object itself.
    return std::make_shared<SettingsPropertyLambda>(
        name, [this, alive] { return alive ? Variant(stateToText()) : Variant(); },
        [this, alive](const Variant& value) {
            if (alive)
                stateFromText(value.toString());
        });
}

String GenericModelEditor::stateToText()
{
    AbstractModelGrid* grid = m_grid.get();
    if (grid == nullptr)
        return String();
    // The adapter lives for this call only. An editor sorted by a proxy but without a header
    // counts as not sorting by header.
    StateGrid target(*grid, m_header.get(), (m_options & EditorSortProxy) != 0);
    return editorStateToText(target, m_columnWidths);
}

// Needs the grid, so text that arrives before createGrid is dropped, not kept for later.
void GenericModelEditor::stateFromText(const String& text)
{
    AbstractModelGrid* grid = m_grid.get();
    if (grid == nullptr)
        return;
    StateGrid target(*grid, m_header.get(), (m_options & EditorSortProxy) != 0);
    editorStateFromText(target, m_columnWidths, text);
}

// Fills the same width store that the state text functions use; applyColumnWidths puts it back on
// the grid.
void GenericModelEditor::captureColumnWidths()
{
    if (AbstractModelGrid* grid = m_grid.get())
        m_columnWidths.captureAll(*grid);
}

void GenericModelEditor::applyColumnWidths()
{
    if (AbstractModelGrid* grid = m_grid.get())
        m_columnWidths.applyAll(*grid);
}

} // namespace kelm::gui::wx
