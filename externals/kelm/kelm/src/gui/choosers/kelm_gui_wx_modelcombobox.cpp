/*
 * Implements a combo box whose drop-down is a grid bound to an item model. The grid's selection is
 * the single store of the choice: hovering, keys, the wheel and code change it, and currentIndex()
 * reads it back as an index of the root model. A choice made in the drop-down goes through
 * select(), whose chosen signal makes the combo show the row's text and then call
 * syncCurrentIndex(), which compares with the last reported index and tells listeners only of a
 * difference. A popup must be installed before setModel() has any effect. Listeners may destroy
 * the combo while they run, so code that goes on after a report checks a guarded pointer first.
 */
#include "gui/choosers/kelm_gui_wx_modelcombobox.h"

#include "gui/choosers/kelm_gui_chooserlogic.h"
#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/edits/kelm_gui_choicelogic.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/edits/kelm_gui_wx_themedviews.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_modelselection.h"

#include <wx/dcclient.h>
#include <wx/utils.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>

namespace kelm::gui::wx {

namespace {

constexpr int DisplayTextRole = 5;
constexpr int ValueRole = 13;
// This height and the width below are unscaled; they pass through dpiScale before use.
constexpr int PopupExtraHeight = 16;
constexpr int FitExtraWidth = 32;
constexpr long PopupGridStyle = wxVSCROLL | wxHSCROLL | wxBORDER_THEME;
// Asked of the renderer with the face's row; the renderers give it no meaning yet.
constexpr int RendererPart8 = 8;

// Shared by every closed model combo box, and by every drop-down grid.
WheelSum& closedWheel()
{
    // One sum serves the whole process, so a partial turn left over from one combo counts towards
    // the next one's step.
    static WheelSum sum;
    return sum;
}
WheelSum& popupWheel()
{
    static WheelSum sum;
    return sum;
}

// Keeps a border request only when it is wxBORDER_NONE and strips any other border bits:
// wxBORDER_THEME | wxCB_READONLY becomes wxCB_READONLY | wxTE_PROCESS_ENTER. The added flag is
// what makes the text field send wxEVT_TEXT_ENTER, which onTextEnter relies on.
long comboStyle(long style)
{
    const long border = style & ModelComboBoxBase::BorderMask;
    const long kept = border == wxBORDER_NONE ? style : style & ~ModelComboBoxBase::BorderMask;
    return kept | wxTE_PROCESS_ENTER;
}

// Compares position only, so a row whose text changed in place still counts as the same choice.
bool sameIndex(const ModelIndex& a, const ModelIndex& b)
{
    return a.row() == b.row() && a.column() == b.column() && a.node() == b.node();
}

ModelIndex firstOf(const ModelSelection& selection)
{
    return selection.isEmpty() ? ModelIndex() : *selection.begin();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The drop-down's choice logic

ModelGridComboPopupBase::ModelGridComboPopupBase(ModelGridComboPopup* owner) : m_owner(owner) {}

void ModelGridComboPopupBase::Init()
{
    m_committedIndex = ModelIndex();
    m_hoverIndex = ModelIndex();
}

// The panel and its grid exist from construction, so that a model can be set before the first
// opening. Here the panel only moves into the toolkit's popup window, and it must be shown because
// its constructor hid it.
bool ModelGridComboPopupBase::Create(wxWindow* parent)
{
    m_owner->Reparent(parent);
    m_owner->Show();
    return true;
}

wxWindow* ModelGridComboPopupBase::GetControl()
{
    return m_owner;
}

// Reads the grid's own selection, not the root one, because cellText takes grid rows. A whole-row
// selection has no column of its own and gives the text of column 0.
wxString ModelGridComboPopupBase::GetStringValue() const
{
    if (m_grid == nullptr || m_grid->model() == nullptr)
        return wxString();
    const ModelSelection& selection = m_grid->selection();
    if (selection.isEmpty())
        return wxString();
    const ModelIndex index = *selection.begin();
    return m_grid->cellText(index.row(), index.isWholeRow() ? 0 : index.column());
}

void ModelGridComboPopupBase::SetStringValue(const wxString& text)
{
    if (m_grid == nullptr || m_grid->model() == nullptr)
        return;
    const String wanted(text);
    // A selection that already shows this text, ignoring case, stays. With "Red" in rows 2 and 5
    // and row 5 selected, setting "red" keeps row 5 instead of searching again.
    if (wanted.toLower() == String(GetStringValue()).toLower())
        return;
    Model* const model = m_grid->model();
    // The search runs on the root model, so its result can go to setRootSelection without mapping.
    // When nothing is found the selection stays as it was.
    Model* const root = model->rootModel() != nullptr ? model->rootModel() : model;
    const ModelIndex found = root->findText(wanted, 0, false);
    if (found.isValid())
        m_grid->setRootSelection(ModelSelection(found));
}

void ModelGridComboPopupBase::PaintComboControl(wxDC& dc, const wxRect& rect)
{
    // The custom painter serves read-only combos only; an editable one has a text field and keeps
    // the toolkit's painting.
    if (paintFunction != nullptr && m_combo != nullptr && m_combo->HasFlag(wxCB_READONLY)) {
        m_combo->PrepareBackground(dc, rect, 0);
        paintFunction(paintUserData, dc, rect);
        return;
    }
    wxComboPopup::PaintComboControl(dc, rect);
}

wxSize ModelGridComboPopupBase::GetAdjustedSize(int minWidth, int prefHeight, int maxHeight)
{
    if (m_grid == nullptr)
        return wxSize(minWidth, std::min(prefHeight, maxHeight));
    // Drops the cached size first, so that rows added or removed since the last opening count in
    // the measurement.
    m_grid->InvalidateBestSize();
    const wxSize best = m_grid->GetBestSize();
    return wxSize(ComboPopupSize::width(minWidth, best.x),
                  ComboPopupSize::height(best.y, dpiScale(m_grid, PopupExtraHeight), prefHeight, maxHeight));
}

void ModelGridComboPopupBase::select(const ModelIndex& index)
{
    // Closing comes first, since the toolkit copies the popup's text into the combo at that
    // moment; the chosen signal then shows the text of the selection made below. An invalid index
    // is a choice too: it clears the selection and is reported.
    if (m_combo != nullptr && m_combo->IsPopupShown())
        Dismiss();
    if (m_grid != nullptr) {
        if (index.isValid())
            m_grid->setRootSelection(ModelSelection(index));
        else
            m_grid->clearSelection();
    }
    // Stored before the signal so that listeners read the new index. The emit stays last because a
    // listener may destroy the combo and this popup with it.
    m_committedIndex = index;
    chosen.emit();
}

void ModelGridComboPopupBase::hoverAt(const wxPoint& gridPoint)
{
    if (m_grid == nullptr)
        return;
    const ModelIndex index = m_grid->indexAtClientPoint(gridPoint.x, gridPoint.y);
    // A point that hits no row keeps the previous hover row and selection.
    if (!index.isValid())
        return;
    // Hovering really selects the row, so the combo's currentIndex() follows the mouse while
    // nothing is reported yet. The root index is read back from the grid, which does the mapping
    // through any proxies.
    m_grid->setSelection(ModelSelection(index));
    m_hoverIndex = firstOf(m_grid->rootSelection());
}

void ModelGridComboPopupBase::onWheel(wxMouseEvent& event)
{
    const int notches = popupWheel().add(event.GetWheelRotation(), event.GetWheelDelta());
    if (notches != 0 && m_grid != nullptr)
        m_grid->ScrollLines(-notches);
}

void ModelGridComboPopupBase::attachGrid(AbstractModelGrid* grid)
{
    m_grid = grid;
    grid->SetExtraStyle(grid->GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    grid->dimSelectionWhenUnfocused = false;
    grid->invalidate();
}

void ModelGridComboPopupBase::onGridMotion(wxMouseEvent& event)
{
    hoverAt(event.GetPosition());
    event.Skip();
}

void ModelGridComboPopupBase::onViewportMotion(wxMouseEvent& event)
{
    auto* const source = dynamic_cast<wxWindow*>(event.GetEventObject());
    // The event's position is relative to the viewport, while hoverAt expects grid coordinates.
    // With the viewport 24 pixels below the grid's top, (10, 5) becomes (10, 29).
    if (source != nullptr && m_grid != nullptr)
        hoverAt(m_grid->ScreenToClient(source->ClientToScreen(event.GetPosition())));
    event.Skip();
}

// Chooses the row of the last motion, not one looked up from the release point.
void ModelGridComboPopupBase::onRelease(wxMouseEvent& /*event*/)
{
    select(m_hoverIndex);
}

// ---------------------------------------------------------------------------------------------
// The drop-down panel

ModelGridComboPopup::ModelGridComboPopup(wxWindow* combo) : Panel(combo, 0), ModelGridComboPopupBase(this)
{
    Hide();
    m_gridWindow = new AbstractModelGrid(this, std::make_unique<GridAxisAutoVariable>().release(), nullptr,
                                         static_cast<int>(PopupGridStyle));
    auto sizer = std::make_unique<wxBoxSizer>(wxVERTICAL);
    sizer->Add(m_gridWindow, 1, wxEXPAND, 0);
    SetSizer(sizer.release());
    attachGrid(m_gridWindow);

    auto skip = [](wxKeyEvent& event) { event.Skip(); };
    m_gridWindow->Bind(wxEVT_MOTION, &ModelGridComboPopup::onGridMotion, this);
    m_gridWindow->Bind(wxEVT_LEFT_UP, &ModelGridComboPopup::onRelease, this);
    m_gridWindow->Bind(wxEVT_KEY_UP, skip);
    // Mouse events do not travel up to the parent window, so the viewport needs its own handlers
    // beside the grid's.
    wxWindow* const viewport = m_gridWindow->viewport();
    viewport->Bind(wxEVT_MOTION, &ModelGridComboPopup::onViewportMotion, this);
    viewport->Bind(wxEVT_LEFT_UP, &ModelGridComboPopup::onRelease, this);
    viewport->Bind(wxEVT_KEY_UP, skip);
    viewport->Bind(wxEVT_MOUSEWHEEL, &ModelGridComboPopup::onWheel, this);
}

bool ModelGridComboPopup::SetFont(const wxFont& font)
{
    const bool changed = Panel::SetFont(font);
    // The grid gets the font before its renderer is asked for a row height, since the renderer
    // receives the grid to measure with.
    m_gridWindow->SetFont(font);
    if (IGridCellRenderer* renderer = m_gridWindow->cellRenderer())
        m_gridWindow->setRowHeight(static_cast<float>(renderer->preferredHeight(m_gridWindow)));
    return changed;
}

// ---------------------------------------------------------------------------------------------
// The combo

ModelComboBoxBase::ModelComboBoxBase(wxWindow* parent, long style)
{
    Create(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, comboStyle(style), wxDefaultValidator,
           WindowName);
    applyTheme();
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    Bind(wxEVT_TEXT, &ModelComboBoxBase::onText, this);
    Bind(wxEVT_MOUSEWHEEL, &ModelComboBoxBase::onMouseWheel, this);
    Bind(wxEVT_KEY_DOWN, &ModelComboBoxBase::onKeyDown, this);
    // A read-only combo has no text field, so the pointer can be null.
    if (wxTextCtrl* text = GetTextCtrl())
        text->Bind(wxEVT_TEXT_ENTER, &ModelComboBoxBase::onTextEnter, this);
    Refresh();
}

ModelComboBoxBase::~ModelComboBoxBase()
{
    // The model's signal holds a callback on this combo and must lose it before the combo goes.
    // The guarded pointer is empty if the model went first.
    if (m_connectedModel)
        m_connectedModel->changed.disconnectReceiver(this);
}

void ModelComboBoxBase::applyTheme()
{
    SetBackgroundColour(systemColour(5));
    // The light theme leaves painting to the toolkit; only the dark one binds a paint handler.
    if (!isDarkTheme())
        return;
    applyDarkComboColours(this);
    Bind(wxEVT_PAINT, &ModelComboBoxBase::paintThemed, this);
}

int ModelComboBoxBase::faceState() const
{
    return comboFaceState(*this);
}

void ModelComboBoxBase::paintThemed(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    paintThemedFace(dc);
}

void ModelComboBoxBase::paintThemedFace(wxDC& dc)
{
    const ComboThemeColours colours =
        comboThemeColours(GetBackgroundColour(), GetForegroundColour(), IsEnabled(), faceState(), systemColour);
    const int buttonWidth = GetButtonSize().x;
    const bool border = m_widthCustomBorder != 0 || (GetWindowStyle() & wxBORDER_MASK) != wxBORDER_NONE;
    const wxRect client = GetClientRect();
    const String value = GetValue();
    drawComboFace(dc, client, colours, value, String(), buttonWidth, border);
    if (!m_rendererPainted || m_popup == nullptr || m_popup->grid() == nullptr)
        return;
    AbstractModelGrid* const grid = m_popup->grid();
    IGridCellRenderer* const renderer = grid->cellRenderer();
    if (renderer == nullptr)
        return;
    // Leaves the button, the border and a small margin free. A 200 by 24 client with an 18 pixel
    // button and a border gives (0, 0, 182, 24), then (1, 1, 180, 22), and finally x 3 and width
    // 177.
    wxRect rect(client.x, client.y, client.width - buttonWidth, client.height);
    if (border)
        rect.Deflate(1);
    rect.x += 2;
    rect.width -= 3;
    if (rect.width <= 0 || rect.height <= 0)
        return;
    // The renderer reads the grid's row: the choice is a root index, which a proxy may show
    // elsewhere.
    const ModelIndex current = currentIndex();
    const ModelIndex shown = current.isValid() ? grid->mapFromRoot(current) : ModelIndex();
    GridCellRenderInfo info(*grid, dc, rect, shown.isValid() ? shown.row() : -1, 0, 0);
    info.text = value;
    info.backgroundColour = colours.background;
    info.textColour = colours.text;
    // An empty value has no extent to measure, so the font's character height stands in. Text 14
    // high in a rectangle at y 1 with height 22 is centred at y 5.
    const int textHeight = value.empty() ? dc.GetCharHeight() : dc.GetTextExtent(value).y;
    info.contentRect = wxRect(rect.x, rect.y + (rect.height - textHeight) / 2, rect.width, textHeight);
    wxDCClipper clip(dc, rect);
    // No padding bit: the face's own margins place the text.
    renderer->drawParts(info, DrawPart::Background | DrawPart::Text | RendererPart8);
}

void ModelComboBoxBase::installPopup(ModelGridComboPopupBase* popup)
{
    m_popup = popup;
    SetPopupControl(popup);
    // The toolkit shows the chosen text only when an open drop-down closes; a choice made
    // while it is closed (Enter, code) shows it here.
    popup->chosen.connect(this, [this] {
        // The text is shown before the sync, because currentTextChanged sends GetValue(). If
        // showing it already caused a sync through onText, the second one finds the same index and
        // reports nothing.
        showPopupValue();
        syncCurrentIndex();
    });
}

void ModelComboBoxBase::setModel(Model* model)
{
    if (m_popup == nullptr || m_popup->grid() == nullptr)
        return;
    if (m_connectedModel && m_connectedModel.get() != model)
        m_connectedModel->changed.disconnectReceiver(this);
    m_popup->grid()->setModel(model);
    m_connectedModel = model;
    // Changed data can alter the current row's text, so the closed control is refreshed from the
    // grid.
    if (model != nullptr)
        model->changed.connect(this, [this](const ModelSelection&, const Model*) { showPopupValue(); });
}

Model* ModelComboBoxBase::model() const
{
    return m_popup != nullptr && m_popup->grid() != nullptr ? m_popup->grid()->model() : nullptr;
}

ModelIndex ModelComboBoxBase::currentIndex() const
{
    if (model() == nullptr)
        return ModelIndex();
    return firstOf(m_popup->grid()->rootSelection());
}

void ModelComboBoxBase::setCurrentIndex(const ModelIndex& index)
{
    if (m_popup != nullptr && m_popup->grid() != nullptr) {
        // Keeps the row and node but replaces the column by the display column: row 7, column 3
        // selects row 7, column 0.
        if (index.isValid())
            m_popup->grid()->setRootSelection(ModelSelection(ModelIndex(index.row(), m_displayColumn, index.node())));
        else
            m_popup->grid()->clearSelection();
    }
    showPopupValue();
    syncCurrentIndex();
}

void ModelComboBoxBase::syncCurrentIndex()
{
    const ModelIndex index = currentIndex();
    if (!sameIndex(index, m_lastIndex)) {
        // Recorded before reporting, so a listener that comes back here with the same index does
        // not start a second report.
        m_lastIndex = index;
        const GuardedPtr<ModelComboBoxBase> self(this);
        onCurrentIndexChanged(index);
        if (!self)
            return;
    }
    Refresh();
}

void ModelComboBoxBase::onCurrentIndexChanged(const ModelIndex& index)
{
    // The index is reported before the text, and its listeners may destroy the combo in between.
    const GuardedPtr<ModelComboBoxBase> self(this);
    currentIndexChanged.emit(index);
    if (self)
        currentTextChanged.emit(String(GetValue()));
}

int ModelComboBoxBase::rowCount() const
{
    return model() != nullptr ? m_popup->grid()->rowAxis().count() : 0;
}

void ModelComboBoxBase::moveSelection(int step)
{
    const int n = rowCount();
    if (n == 0)
        return;
    const ModelIndex current = currentIndex();
    // Steps count in grid rows, which proxies may order differently from the root. No choice
    // counts as row -1, so a step of 1 gives row 0, and a step of -1 gives -2, clamped to 0. In
    // five rows, stepping down from row 4 stays there and reports nothing.
    const int from = current.isValid() ? m_popup->grid()->mapFromRoot(current).row() : -1;
    const int row = std::clamp(from + step, 0, n - 1);
    setCurrentIndex(m_popup->grid()->rootIndexOf(row, m_displayColumn));
}

void ModelComboBoxBase::selectNextWrapping()
{
    const int n = rowCount();
    if (n == 0)
        return;
    const ModelIndex current = currentIndex();
    // Only the last row wraps to the first; without a choice, moveSelection(1) picks row 0.
    if (current.isValid() && m_popup->grid()->mapFromRoot(current).row() == n - 1)
        setCurrentIndex(m_popup->grid()->rootIndexOf(0, m_displayColumn));
    else
        moveSelection(1);
}

void ModelComboBoxBase::setValueText(const String& text)
{
    if (m_popup != nullptr)
        m_popup->SetStringValue(text);
    showPopupValue();
    // Puts back the given text over the selected row's, so free text that matches no row stays
    // visible while the earlier choice remains. ChangeValue sends no text event, so the sync below
    // does the reporting.
    if (wxTextCtrl* field = GetTextCtrl(); field != nullptr && !HasFlag(wxCB_READONLY))
        field->ChangeValue(text);
    syncCurrentIndex();
}

String ModelComboBoxBase::currentText() const
{
    Model* const grid = model();
    const ModelIndex index = currentIndex();
    if (grid == nullptr || !index.isValid())
        return String();
    // currentIndex() belongs to the root model, so the value must be read there and not from the
    // grid's proxy. It is read under ValueRole and can differ from the text on display.
    Model* const root = grid->rootModel() != nullptr ? grid->rootModel() : grid;
    return root->columnValue(index.isWholeRow() ? ModelIndex(index.row(), 0, index.node()) : index, ValueRole).toString();
}

void ModelComboBoxBase::setCellRenderer(IGridCellRenderer* renderer)
{
    if (m_popup != nullptr && m_popup->grid() != nullptr)
        m_popup->grid()->setCellRendererRaw(renderer);
    // Makes the dark face draw its text through the renderer. The flag stays set even for a null
    // renderer, so paintThemedFace checks the pointer again.
    m_rendererPainted = true;
}

void ModelComboBoxBase::setCellRenderer(const GridCellRendererPtr& renderer)
{
    if (m_popup != nullptr && m_popup->grid() != nullptr)
        m_popup->grid()->setCellRenderer(renderer);
    m_rendererPainted = true;
}

int ModelComboBoxBase::maxRowTextWidth()
{
    Model* const rows = model();
    if (rows == nullptr)
        return 0;
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    int widest = 0;
    // Measures column 0 of the top-level rows only, one by one, so the cost grows with the model.
    const int count = rows->rowCount(ModelIndex());
    for (int row = 0; row < count; ++row) {
        const String text = rows->displayText(rows->index(row, 0, ModelIndex()), DisplayTextRole);
        widest = std::max(widest, dc.GetTextExtent(text).x);
    }
    return widest;
}

void ModelComboBoxBase::fitInitialSizeToRows()
{
    // Row texts 140 wide and a best width of 100 give 172 at normal scale. The measurement is
    // taken once, so the model and font should be set before; the -1 leaves the height to the best
    // size.
    const int width = std::max(maxRowTextWidth(), GetBestSize().x) + dpiScale(this, FitExtraWidth);
    SetInitialSize(wxSize(width, -1));
}

void ModelComboBoxBase::showPopupValue()
{
    if (m_popup != nullptr)
        SetValue(m_popup->GetStringValue());
}

void ModelComboBoxBase::onText(wxCommandEvent& event)
{
    syncCurrentIndex();
    event.Skip();
}

void ModelComboBoxBase::onKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: {
        const GuardedPtr<ModelComboBoxBase> self(this);
        if (m_popup != nullptr) {
            // Read before select(), which closes the drop-down. With it open, Enter only commits
            // the choice; with it closed, enterPressed follows, provided the combo survived the
            // listeners of the choice.
            const bool shown = IsPopupShown();
            m_popup->select(currentIndex());
            if (!self || shown)
                return;
        }
        enterPressed.emit();
        return;
    }
    case WXK_UP:
        moveSelection(-1);
        return;
    case WXK_DOWN:
        moveSelection(1);
        return;
    default:
        event.Skip();
        return;
    }
}

void ModelComboBoxBase::onTextEnter(wxCommandEvent& /*event*/)
{
    // Without a listener for enterPressed, Enter in the text field moves the focus forward as Tab
    // would.
    if (enterPressed.implementation()->entryCount() > 0) {
        enterPressed.emit();
        return;
    }
    wxNavigationKeyEvent navigation;
    navigation.SetDirection(true);
    navigation.SetEventObject(this);
    GetEventHandler()->ProcessEvent(navigation);
}

void ModelComboBoxBase::onMouseWheel(wxMouseEvent& event)
{
    if (m_popup != nullptr && IsPopupShown()) {
        m_popup->onWheel(event);
        return;
    }
    const int notches = closedWheel().add(event.GetWheelRotation(), event.GetWheelDelta());
    // Turning the wheel forward gives positive notches and must move up, hence the sign: one notch
    // forward is moveSelection(-1).
    if (notches != 0)
        moveSelection(-notches);
}

int ModelComboBoxBase::wheelRemainder()
{
    return closedWheel().remainder();
}

ModelComboBox::ModelComboBox(wxWindow* parent, long style) : ModelComboBoxBase(parent, style)
{
    m_gridPopup = new ModelGridComboPopup(this);
    installPopup(m_gridPopup);
    Refresh();
}

bool ModelComboBox::SetFont(const wxFont& font)
{
    const bool changed = ModelComboBoxBase::SetFont(font);
    // The drop-down must take the font as well, since its row height is worked out again from it.
    if (m_gridPopup != nullptr)
        m_gridPopup->SetFont(font);
    return changed;
}

} // namespace kelm::gui::wx
