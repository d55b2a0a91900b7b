#include "gui/properties/kelm_gui_wx_propertygrid.h"

#include "core/kelm_messagedelegate.h"
#include "data/kelm_archive.h"
#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/grid/kelm_gui_wx_propertygridcellrenderer.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_model.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

namespace kelm::gui::wx {

namespace {

constexpr int NameColumn = 0;
constexpr int ValueColumn = 1;
constexpr int ButtonFace = 15;
constexpr int ControlLight = 22;
constexpr int DisplayRole = 5;
constexpr int DescriptionRole = 8;
constexpr int IdTextRole = 17;
constexpr int KeyPointSize = 7;

void installColours(PropertyModel& model)
{
    model.setSystemColourLookup([](int index) -> std::optional<ModelColour> {
        const wxColour c = systemColour(index);
        return ModelColour{c.Red(), c.Green(), c.Blue(), c.Alpha()};
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------

PropertyGrid::PropertyGrid(wxWindow* parent) : TreeGrid(parent, wxVSCROLL | wxHSCROLL)
{
    setEllipsizeText(true);
    invalidate();
    setStretchColumn(ValueColumn);
    applyStretchColumn(ValueColumn);
    GridAxis& columns = colAxis();
    columns.setCount(2);
    columns.setResizable(NameColumn, true);
    columns.setSize(NameColumn, static_cast<float>(FromDIP(NameColumnWidthDip)));
    columns.setLineWidth(1);
    GridAxisFixed& rows = rowAxis();
    if (IGridCellRenderer* renderer = cellRenderer())
        rows.setDefaultSize(static_cast<float>(renderer->preferredHeight(this)));
    rows.setLineWidth(1);
    setSelectionUnit(1);
    cancelEditOnFocusLoss = true;
    deleteKeyEnabled = false;
    setEditTriggers(EditTriggers);

    // The base grid hands the viewport's navigation keys to onNavigationKey already.
    Bind(wxEVT_NAVIGATION_KEY, [this](wxNavigationKeyEvent& e) { onNavigationKey(e); });
    viewport()->Bind(wxEVT_SET_FOCUS, &PropertyGrid::onViewportFocus, this);
    m_commitConnection = commitRequested.connect(this, &PropertyGrid::commitAndFocus);
}

PropertyGrid::~PropertyGrid()
{
    removeEditorKeyHook();
    m_commitConnection.disconnect();
    setEditorFactory(nullptr);
}

void PropertyGrid::setModel(Model* model)
{
    // An open editor goes back through the factory and the model it came from.
    const GuardedPtr<PropertyGrid> self(this);
    static_cast<ModelEditorHost*>(this)->closeEditor(CloseEditorAction::Commit);
    if (!self)
        return;
    auto* const properties = dynamic_cast<PropertyModel*>(model);
    m_propertyModel = properties;
    setEditorFactory(properties);
    if (properties != nullptr)
        installColours(*properties);
    TreeGrid::setModel(model);
}

void PropertyGrid::SetFocusFromKbd()
{
    selectFirstRowIfNone();
    TreeGrid::SetFocusFromKbd();
}

void PropertyGrid::onViewportFocus(wxFocusEvent& event)
{
    event.Skip();
    selectFirstRowIfNone();
}

void PropertyGrid::selectFirstRowIfNone()
{
    if (!selection().isEmpty() || rowAxis().count() == 0)
        return;
    setSelection(ModelSelection(indexOf(0, AllColumns)));
}

wxWindow* PropertyGrid::beginEdit(int row, int /*column*/, int focusMode)
{
    const GuardedPtr<PropertyGrid> self(this);
    wxWindow* const editor = TreeGrid::beginEdit(row, ValueColumn, focusMode);
    if (!self)
        return nullptr;
    if (focusMode != 0 && editor != nullptr) {
        editor->SetFocus();
        installEditorKeyHook();
    }
    return editor;
}

void PropertyGrid::destroyEditor(wxWindow*& editor, CloseEditorAction action)
{
    removeEditorKeyHook();
    TreeGrid::destroyEditor(editor, action);
}

wxWindow* PropertyGrid::createEditor(int row, int column)
{
    if (!m_propertyModel) {
        // The model went while bound: its factory pointer must not be used again.
        setEditorFactory(nullptr);
        return nullptr;
    }
    return TreeGrid::createEditor(row, column);
}

void PropertyGrid::releaseEditor(wxWindow* editor, int row, int column)
{
    PropertyModel* const properties = m_propertyModel.get();
    if (properties == nullptr) {
        setEditorFactory(nullptr);
        destroyLater(editor);
        return;
    }
    // A property gone while its editor was open can no longer take the editor back.
    if (properties->propertyAt(mapToRoot(indexOf(row, column))) == nullptr || model() == nullptr) {
        destroyLater(editor);
        return;
    }
    TreeGrid::releaseEditor(editor, row, column);
}

void PropertyGrid::onCellMouseDown(GridCellEvent& event)
{
    const GuardedPtr<PropertyGrid> self(this);
    TreeGrid::onCellMouseDown(event);
    // The press also selects its row, which closes an editor the base opened for it.
    const bool left = event.event == nullptr || event.event->LeftDown();
    if (self && left && !editor() && event.row >= 0 && (editTriggers() & EditTrigger::Press) != 0)
        beginEdit(event.row, ValueColumn, 1);
}

void PropertyGrid::onKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_PAGEUP:
        moveAndEdit(-1);
        return;
    case WXK_PAGEDOWN:
        moveAndEdit(1);
        return;
    default:
        TreeGrid::onKeyDown(event);
    }
}

void PropertyGrid::moveAndEdit(int dy)
{
    const GuardedPtr<PropertyGrid> self(this);
    moveCursor(0, dy);
    if (!self)
        return;
    focusCells();
    editCurrent(1);
}

void PropertyGrid::onNavigationKey(wxNavigationKeyEvent& event)
{
    if (!event.IsFromTab()) {
        event.Skip();
        return;
    }
    if (event.GetDirection() && !editor()) {
        const GuardedPtr<PropertyGrid> self(this);
        editCurrent(1);
        if (self && editor())
            return;
        event.Skip();
        return;
    }
    if (!event.GetDirection() && editor()) {
        const GuardedPtr<PropertyGrid> self(this);
        static_cast<ModelEditorHost*>(this)->closeEditor(CloseEditorAction::Commit);
        if (self)
            focusCells();
        return;
    }
    event.Skip();
}

void PropertyGrid::commitAndFocus()
{
    const GuardedPtr<PropertyGrid> self(this);
    static_cast<ModelEditorHost*>(this)->closeEditor(CloseEditorAction::Commit);
    if (self)
        focusCells();
}

void PropertyGrid::focusCells()
{
    // The cells' window takes the keys; the grid window itself never holds the focus.
    viewport()->SetFocus();
}

void PropertyGrid::drawExpanderBackground(GridCellRenderInfo& info, const wxRect& rect)
{
    wxDC& dc = *info.dc;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(info.backgroundColour));
    dc.DrawRectangle(rect);
    dc.SetBrush(wxBrush(gridLineColour()));
    dc.DrawRectangle(wxRect(rect.x, rect.y, rect.height, rect.height));
}

// ---- the editor key hook

void PropertyGrid::installEditorKeyHook()
{
    if (App* const app = App::instance()) {
        app->addEventHook(this, &PropertyGrid::editorKeyHook);
        m_hookInstalled = true;
    }
}

void PropertyGrid::removeEditorKeyHook()
{
    if (!m_hookInstalled)
        return;
    m_hookInstalled = false;
    if (App* const app = App::instance())
        app->removeEventHook(this, &PropertyGrid::editorKeyHook);
}

int PropertyGrid::editorKeyHook(void* context, wxEvent& event)
{
    if (event.GetEventType() != wxEVT_KEY_DOWN)
        return -1;
    return static_cast<PropertyGrid*>(context)->onEditorKey(static_cast<wxKeyEvent&>(event));
}

bool PropertyGrid::focusInEditor() const
{
    const wxWindow* const open = editor();
    if (open == nullptr)
        return false;
    for (const wxWindow* w = wxWindow::FindFocus(); w != nullptr; w = w->GetParent()) {
        if (w == open)
            return true;
        if (w->IsTopLevel())
            break;
    }
    return false;
}

int PropertyGrid::onEditorKey(wxKeyEvent& event)
{
    if (!focusInEditor())
        return -1;
    switch (event.GetKeyCode()) {
    case WXK_PAGEUP:
        moveAndEdit(-1);
        return 1;
    case WXK_PAGEDOWN:
        moveAndEdit(1);
        return 1;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // Runs after the editor has handled the key.
        Signal<>::Proxy(commitRequested).postEmit();
        return -1;
    default:
        return -1;
    }
}

// ---------------------------------------------------------------------------------------------

PropertyGridPanel::PropertyGridPanel(wxWindow* parent, long border) : Panel(parent, border | wxTAB_TRAVERSAL)
{
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    auto* const splitter = new Splitter(this);
    m_splitter = splitter;
    auto* const grid = new PropertyGrid(splitter);
    m_grid = grid;
    auto* const description =
        new RichTextEdit(splitter, String(), wxVSCROLL | wxBORDER_NONE | wxTE_READONLY | wxTE_MULTILINE);
    m_description = description;
    description->setAcceptsFocus(false);
    description->SetEditable(false);
    description->SetBackgroundColour(systemColour(isDarkTheme() ? ButtonFace : ControlLight));

    m_selectionConnection = grid->selectionChanged.connect(this, &PropertyGridPanel::onSelectionChanged);
    m_expandedConnection = grid->expandedChanged.connect(this, &PropertyGridPanel::onExpanded);
    grid->setToolTipsEnabled(true);

    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(splitter, 1, wxEXPAND);
    SetSizer(sizer);
    splitter->split(grid, description, 0);
    splitter->setSashPositions(-1, DescriptionHeight);
}

PropertyGridPanel::~PropertyGridPanel()
{
    m_selectionConnection.disconnect();
    m_expandedConnection.disconnect();
}

void PropertyGridPanel::SetFocusFromKbd()
{
    if (PropertyGrid* const g = grid())
        g->SetFocusFromKbd();
    else
        Panel::SetFocusFromKbd();
}

void PropertyGridPanel::onSelectionChanged(const ModelSelection& /*selection*/)
{
    updateDescription();
}

void PropertyGridPanel::updateDescription()
{
    RichTextEdit* const text = description();
    if (text == nullptr)
        return;
    PropertyGrid* const g = grid();
    Model* const model = g != nullptr ? g->model() : nullptr;
    const ModelSelection* const current = g != nullptr ? &g->selection() : nullptr;
    if (model == nullptr || current == nullptr || current->isEmpty()) {
        text->Clear();
        text->SetToolTip(wxString());
        return;
    }
    const ModelIndex index = g->indexOf(current->at(0).row(), NameColumn);
    if (index.isInvalid()) {
        text->Clear();
        text->SetToolTip(wxString());
        return;
    }
    const String name = model->displayText(index, DisplayRole);
    const String about = model->displayText(index, DescriptionRole);
    const String key = model->displayText(index, IdTextRole);

    text->Freeze();
    struct Thaw
    {
        wxWindow* w;
        ~Thaw() { w->Thaw(); }
    } thaw{text};
    text->SetToolTip(key + L"\n\n" + about);
    text->Clear();
    text->WriteText(name + L"\n");
    const long nameEnd = text->GetLastPosition();
    text->WriteText(key + L"\n");
    const long keyEnd = text->GetLastPosition();
    text->WriteText(L"\n");
    text->WriteText(about);

    wxRichTextAttr bold = text->GetDefaultStyleEx();
    wxFont boldFont = bold.GetFont().IsOk() ? bold.GetFont() : text->GetFont();
    boldFont.SetNumericWeight(wxFONTWEIGHT_BOLD);
    bold.SetFont(boldFont);
    text->SetStyle(0, nameEnd, bold);
    wxRichTextAttr small = text->GetDefaultStyleEx();
    wxFont smallFont = small.GetFont().IsOk() ? small.GetFont() : text->GetFont();
    smallFont.SetPointSize(KeyPointSize);
    small.SetFont(smallFont);
    text->SetStyle(nameEnd, keyEnd, small);
}

void PropertyGridPanel::clearModel()
{
    if (PropertyGrid* const g = grid())
        g->clearModel();
    updateDescription();
}

void PropertyGridPanel::restoreExpandedStates()
{
    PropertyGrid* const g = grid();
    if (g == nullptr)
        return;
    ModelProxyTree& tree = g->tree();
    Model* const source = tree.sourceModel(ModelIndex::invalid());
    if (source == nullptr)
        return;
    const GuardedPtr<PropertyGrid> alive(g);
    const int rows = source->rowCount(ModelIndex::invalid());
    for (int row = 0; row < rows && alive; ++row) {
        const ModelIndex sourceIndex = source->index(row, NameColumn, ModelIndex::invalid());
        const String name = source->displayText(sourceIndex, DisplayRole);
        const auto found = m_expandedStates.find(name);
        if (found == m_expandedStates.end())
            continue;
        const bool state = found->second;
        const ModelIndex viewIndex = g->mapFromRoot(source->mapToRoot(sourceIndex));
        if (viewIndex.isValid())
            g->expandByKey(viewIndex, state);
    }
}

void PropertyGridPanel::onExpanded(const ModelIndex& index, bool expanded)
{
    PropertyGrid* const g = grid();
    if (g == nullptr || index.column() != NameColumn || g->depth(index) != 0)
        return;
    m_expandedStates[g->cellText(index.row(), NameColumn)] = expanded;
}

void PropertyGridPanel::serialize(Archive& archive)
{
    Splitter* const s = splitter();
    if (s == nullptr)
        return;
    int sash = s->secondPosition();
    const bool found = archive.serializeChild(L"sash", sash);
    if (archive.isLoading() && found)
        s->setSashPositions(-1, sash);
}

// ---------------------------------------------------------------------------------------------

SimplePropertyPanel::SimplePropertyPanel(wxWindow* parent) : PropertyGridPanel(parent, wxBORDER_THEME)
{
    grid()->setCellRenderer(makeRC<PropertyGridCellRenderer>());
    grid()->setModel(&m_model);
}

SimplePropertyPanel::~SimplePropertyPanel()
{
    // The model goes before the panel: the grid must not keep it.
    if (PropertyGrid* const g = grid()) {
        static_cast<ModelEditorHost*>(g)->closeEditor(CloseEditorAction::Cancel);
        g->setModel(nullptr);
    }
}

} // namespace kelm::gui::wx
