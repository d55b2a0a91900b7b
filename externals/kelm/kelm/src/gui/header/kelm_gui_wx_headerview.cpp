/*
 * Keeps a header control's items in step with a model and turns its mouse events into signals.
 * setModel stores the model, builds the items through Refresh and then listens to the model's
 * changed signal, which runs Refresh again. A click moves the sort indicator first and is reported
 * as a click afterwards. Slots may destroy the header, so code that still needs it after emitting
 * checks a GuardedPtr to itself.
 */
#include "gui/header/kelm_gui_wx_headerview.h"

#include "core/kelm_scopedflag.h"
#include "data/kelm_variant.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_modelindex.h"

#include <wx/settings.h>
#include <wx/tooltip.h>

namespace kelm::gui::wx {

ModelSortMode modelSortMode(KelmWxHeaderSort sort)
{
    switch (sort) {
    case KelmWxHeaderSort::Ascending:
        return ModelSortMode::Ascending;
    case KelmWxHeaderSort::Descending:
        return ModelSortMode::Descending;
    default:
        return ModelSortMode::None;
    }
}

KelmWxHeaderSort headerSort(ModelSortMode mode)
{
    switch (mode) {
    case ModelSortMode::Ascending:
        return KelmWxHeaderSort::Ascending;
    case ModelSortMode::Descending:
        return KelmWxHeaderSort::Descending;
    default:
        return KelmWxHeaderSort::None;
    }
}

HeaderView::HeaderView(wxWindow* parent)
{
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, L"headerCtrl");
    Bind(EVT_HEADER_RESIZING, &HeaderView::onResize, this);
    Bind(EVT_HEADER_END_RESIZE, &HeaderView::onResize, this);
    Bind(EVT_HEADER_RIGHT_CLICK, &HeaderView::onRightClick, this);
    Bind(EVT_HEADER_CLICK, &HeaderView::onClick, this);
    Bind(wxEVT_MOTION, &HeaderView::onMotion, this);
    if (isDarkTheme()) {
        SetBackgroundColour(systemColour(wxSYS_COLOUR_WINDOW));
        SetForegroundColour(systemColour(wxSYS_COLOUR_WINDOWTEXT));
    }
}

HeaderView::~HeaderView()
{
    m_modelConnection.disconnect();
}

void HeaderView::deleteAllItems()
{
    while (itemCount() >= 1)
        DeleteFirstItem();
}

void HeaderView::setModel(const GuardedPtr<Model>& model)
{
    // Cut before m_model changes: otherwise the previous model's changed signal would go on
    // refreshing a header that no longer shows it.
    m_modelConnection.disconnect();
    m_model = model;
    if (!m_model) {
        m_model = nullptr;
        m_modelGiven = false;
        deleteAllItems();
        refreshControl();
        return;
    }
    // Lets Refresh tell a model that died from one never given, so it is set before the first
    // Refresh.
    m_modelGiven = true;
    Refresh(true);
    m_modelConnection = m_model->changed.connect(this, [this] { Refresh(true); });
}

void HeaderView::Refresh(bool eraseBackground, const wxRect* rect)
{
    if (Model* const source = m_model.get()) {
        const ModelIndex root;
        const int columns = source->columnCount(root);
        // With 2 items and a 4-column model this loop retitles 0 and 1, and the next one inserts 2
        // and 3. With 4 items and 2 columns the model is asked for titles 2 and 3 as well, since
        // surplus items stay.
        for (int column = 0; column < itemCount(); ++column)
            SetItemText(column, source->columnTitle(column, root));
        for (int column = itemCount(); column < columns; ++column)
            InsertItem(column, source->columnTitle(column, root));
    } else if (m_modelGiven) {
        // The model died while set: nothing is left to title the items.
        m_modelGiven = false;
        m_modelConnection = SignalConnection();
        deleteAllItems();
    }
    KelmWxHeaderCtrl::Refresh(eraseBackground, rect);
}

bool HeaderView::emitSort(int column, KelmWxHeaderSort sort)
{
    // A slot may destroy the header: nothing of it is touched after that.
    const GuardedPtr<HeaderView> self(this);
    sortIndicatorChanged.emit(column, sort);
    if (!self)
        return false;
    sortModeChanged.emit(column, modelSortMode(sort));
    return self.alive();
}

void HeaderView::setSortIndicator(int column, KelmWxHeaderSort sort)
{
    if (GetSortIndicator(column) == sort)
        return;
    // Done before the signals go out, so a slot that sets the same sort again returns at the check
    // above instead of looping.
    SetSortColumn(column, sort);
    emitSort(column, sort);
}

void HeaderView::setSortIndicator(int column, ModelSortMode mode)
{
    setSortIndicator(column, headerSort(mode));
}

void HeaderView::setColumnDefaultSort(int column, KelmWxHeaderSort sort)
{
    m_defaultSort[column] = sort;
}

void HeaderView::setColumnDefaultSort(int column, ModelSortMode mode)
{
    setColumnDefaultSort(column, headerSort(mode));
}

KelmWxHeaderSort HeaderView::columnDefaultSort(int column) const
{
    const auto found = m_defaultSort.find(column);
    return found != m_defaultSort.end() ? found->second : KelmWxHeaderSort::None;
}

void HeaderView::setColumnWidth(int column, int width)
{
    // The flag covers the whole header: a columnResized slot for column 2 that sets the width of
    // column 3 is ignored too.
    if (m_inSetColumnWidth || GetItemWidth(column) == width)
        return;
    // Put back when a slot throws; left alone when a slot destroys the header.
    ScopedFlag running(m_inSetColumnWidth);
    const GuardedPtr<HeaderView> self(this);
    if (SetItemWidth(column, width))
        columnResized.emit(column, width);
    if (!self)
        running.release();
}

// Runs for each resizing step and once more at the end of the drag; the width comes from the
// control, not from the event.
void HeaderView::onResize(KelmWxHeaderEvent& event)
{
    columnResized.emit(event.column, GetItemWidth(event.column));
}

void HeaderView::onRightClick(KelmWxHeaderEvent& event)
{
    columnRightClicked.emit(event.column);
}

void HeaderView::onClick(KelmWxHeaderEvent& event)
{
    const int column = event.column;
    if (m_sortingEnabled == 1) {
        const KelmWxHeaderSort next = nextSortIndicator(GetSortIndicator(column), columnDefaultSort(column));
        SetSortColumn(column, next);
        // Unlike setSortIndicator, a click emits the sort signals even when the indicator stays
        // the same. False means the header is gone, so columnClicked must not be touched.
        if (!emitSort(column, next))
            return;
    }
    columnClicked.emit(column);
}

void HeaderView::onMotion(wxMouseEvent& event)
{
    event.Skip();
    Model* const source = m_model.get();
    if (source == nullptr)
        return;
    const int column = HitTest(event.GetPosition());
    // A point outside the columns gives an empty text, which clears the last tip. The comparison
    // below spares the control a new tip on each movement within one column.
    const String text =
        column >= 0 ? source->headerData(source->index(0, column, ModelIndex()), ToolTipRole).toString() : String();
    if (text != GetToolTipText())
        applyToolTip(text);
}

void HeaderView::applyToolTip(const String& text)
{
    SetToolTip(text);
}

} // namespace kelm::gui::wx
