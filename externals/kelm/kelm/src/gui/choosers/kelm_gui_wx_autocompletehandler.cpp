/*
 * Filters a source model into a flat list, shows it in a popup grid beside the field and reports
 * the chosen row as a source index. update drives it: filter fills m_matches, m_sorted orders
 * those rows for the grid, and the list is then sized, placed and given its best row. Keys come in
 * through onKeyDown, which the owner calls, while the mouse comes through an event hook on the
 * application that is set when the list opens and removed when it closes.
 */
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"

#include "gui/choosers/kelm_gui_completionmatch.h"
#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/app/kelm_gui_wx_transientwindow.h"

#include <wx/sizer.h>

#include <cmath>
#include <vector>

namespace kelm::gui::wx {

AutoCompleteHandler::AutoCompleteHandler(wxWindow* field, wxWindow* popupParent) :
    m_field(field),
    m_popupParent(popupParent != nullptr ? popupParent : field)
{
    if (field != nullptr)
        m_font = field->GetFont();
    m_sorted.setSourceModel(&m_matches);
}

AutoCompleteHandler::~AutoCompleteHandler()
{
    // The hook carries this object as its context, so it has to be gone before the object is.
    setHook(false);
    hidePopup();
}

void AutoCompleteHandler::setHook(bool on)
{
    // Closing can pass here twice, from hidePopup and from the popup's own dismiss report; the
    // check keeps adding and removing the hook in pairs.
    if (on == m_hooked)
        return;
    if (App* app = App::instance()) {
        if (on)
            app->addEventHook(this, &AutoCompleteHandler::mouseHook);
        else
            app->removeEventHook(this, &AutoCompleteHandler::mouseHook);
    }
    m_hooked = on;
}

void AutoCompleteHandler::setModel(Model* model)
{
    // An open list shows rows of the old source, so it closes before the source is exchanged.
    hidePopup();
    m_matches.setSource(model);
    m_matches.emitReset();
    m_source = model;
}

void AutoCompleteHandler::setRenderer(const GridCellRendererPtr& renderer)
{
    hidePopup();
    m_renderer = renderer;
}

void AutoCompleteHandler::onPopupDismissed(void* context)
{
    auto* self = static_cast<AutoCompleteHandler*>(context);
    // The popup reports its own closing here, so only the hook and the flag are brought in line
    // with it.
    self->setHook(false);
    self->m_popupShown = false;
}

void AutoCompleteHandler::createPopup()
{
    // The weak reference turns null when the popup is destroyed with its parent, so a later call
    // builds a new one as long as the field still exists.
    if (m_popup)
        return;
    wxWindow* field = m_field.get();
    if (field == nullptr)
        return;
    // The popup is a child of the field: the toolkit destroys it with the field.
    auto* popup = new TransientWindow(m_popupParent.get(), field);
    auto* grid = new ModelGrid(popup, wxVSCROLL | wxBORDER_NONE);
    // The grid shows the sorted proxy, so its row numbers are rows of m_sorted, not of m_matches
    // or of the source.
    grid->setModel(&m_sorted);
    grid->setStretchLastColumn(true);
    grid->applyRendererRowHeight();
    grid->setRowHeightFollowsFont();
    grid->setToolTipsEnabled(true);
    // The field keeps the focus: the list's selection is drawn in its full colours anyway.
    grid->showSelectionWhenUnfocused();
    grid->dimSelectionWhenUnfocused = false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND);
    popup->SetSizer(sizer);
    popup->SetFont(m_font);
    popup->setOnDismiss(this, &AutoCompleteHandler::onPopupDismissed);
    m_popup = popup;
    m_grid = grid;
}

ModelGrid* AutoCompleteHandler::listGrid()
{
    createPopup();
    return m_grid.get();
}

void AutoCompleteHandler::filter()
{
    std::vector<ModelIndex>& entries = m_matches.entries();
    entries.clear();
    Model* source = m_source.get();
    // In FilterByText mode an empty text leaves the entries empty, which makes update hide the
    // popup.
    const bool hideWhenEmpty = m_filterMode == FilterByText && m_text.empty();
    if (source != nullptr && !hideWhenEmpty) {
        const std::wstring query = asciiLower(m_text.ToStdWstring());
        const bool keepAll = m_filterMode == FilterShowAll || (m_filterMode == FilterShowAllWhenEmpty && m_text.empty());
        // Every node of the source is one row, in pre-order whatever its expansion.
        std::vector<ModelIndex> pending;
        // The vector serves as a stack, so children go in last row first: rows 0, 1, 2 are pushed
        // as 2, 1, 0 and come out as 0, 1, 2, with everything below row 0 before row 1.
        const auto pushChildren = [&](const ModelIndex& parent) {
            for (int row = source->rowCount(parent) - 1; row >= 0; --row)
                pending.push_back(source->index(row, 0, parent));
        };
        pushChildren(ModelIndex::invalid());
        while (!pending.empty()) {
            const ModelIndex index = pending.back();
            pending.pop_back();
            if (source->hasChildren(index))
                pushChildren(index);
            // The children are already on the stack here, so excluding a node drops only its own
            // row. The exclusion also wins over the modes that keep every row.
            if (m_excludeFilter != nullptr && m_excludeFilter(m_excludeContext, index))
                continue;
            bool keep = keepAll;
            // A matcher replaces the built-in test and gets the text as typed; without one, text
            // and row are compared after asciiLower has been applied to both.
            if (!keep && m_matcher != nullptr)
                keep = m_matcher(m_matcherContext, m_text, index);
            else if (!keep)
                keep = completionKeeps(asciiLower(source->displayText(index, ValueRole::DisplayText).ToStdWstring()), query);
            if (keep)
                entries.push_back(index);
        }
    }
    // The entries were edited in place through the reference, so the reset is what announces the
    // new rows.
    m_matches.emitReset();
}

void AutoCompleteHandler::update(const String& text, const wxRect& anchor, std::intptr_t context)
{
    // A text change raised while the list is being filled or shown would start a second run on
    // half-set state, so it is dropped.
    if (m_updating)
        return;
    m_updating = true;
    const GuardedPtr<AutoCompleteHandler> self(this);
    createPopup();
    m_text = text;
    m_anchor = anchor;
    m_context = context;
    filter();
    // The row it named may have been filtered out. Unless a selection step below sets it again it
    // stays invalid, and that is what Enter would then emit.
    m_current = ModelIndex::invalid();
    ModelGrid* grid = m_grid.get();
    TransientWindow* popup = m_popup.get();
    if (m_matches.isEmpty() || grid == nullptr || popup == nullptr) {
        hidePopup();
        m_updating = false;
        return;
    }
    if (m_renderer)
        grid->setCellRenderer(m_renderer);
    grid->SetFont(m_font);
    // Measured after the font is set, because the grid's row height follows its font, and rounded
    // to whole pixels.
    const int rowHeight = static_cast<int>(std::lround(grid->rowAxis().size(0)));
    const int height = completionListHeight(m_sorted.rowCount(), m_maxRows, rowHeight, grid->rowAxis().lineWidth());
    grid->setSelection(grid->selection());
    // Row 0 is the fallback that stands when selectBestMatch finds nothing.
    if (grid->selection().isEmpty() && m_autoSelect) {
        selectListRow(0);
        m_current = currentIndex();
    }
    popup->popupAt(height, anchor);
    if (m_autoSelect)
        selectBestMatch();
    setHook(true);
    popup->popup();
    grid->SetCursor(wxCursor(wxCURSOR_ARROW));
    m_popupShown = true;
    if (self)
        m_updating = false;
}

void AutoCompleteHandler::refresh()
{
    if (m_popupShown)
        update(m_text, m_anchor, m_context);
}

int AutoCompleteHandler::selectedListRow()
{
    ModelGrid* grid = m_grid.get();
    if (grid == nullptr || grid->selection().isEmpty())
        return -1;
    // The selection's current index comes first, and its first entry steps in when that one is
    // invalid.
    return grid->selection().current().isValid() ? grid->selection().current().row() : grid->selection().at(0).row();
}

void AutoCompleteHandler::selectListRow(int row)
{
    ModelGrid* grid = m_grid.get();
    if (grid == nullptr)
        return;
    if (row < 0) {
        grid->clearSelection();
        return;
    }
    grid->setSelection(ModelSelection(grid->indexOf(row, ModelIndex::AllColumns)));
    grid->ensureCurrentVisible();
}

void AutoCompleteHandler::selectBestMatch()
{
    const int rows = m_sorted.rowCount();
    std::vector<std::wstring> texts;
    texts.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row)
        texts.push_back(asciiLower(
            m_sorted.displayText(m_sorted.index(row, 0, ModelIndex::invalid()), ValueRole::DisplayText).ToStdWstring()));
    const std::wstring query = asciiLower(m_text.ToStdWstring());
    // texts is filled in list order from row 0, so the position found can be used as a list row
    // directly.
    const int best = m_selectMode == 1 ? nearestMatch(texts, query) : bestPrefixMatch(texts, selectedListRow(), query);
    if (best < 0)
        return;
    selectListRow(best);
    m_current = currentIndex();
}

ModelIndex AutoCompleteHandler::currentIndex()
{
    ModelGrid* grid = m_grid.get();
    if (grid == nullptr || grid->selection().isEmpty())
        return ModelIndex::invalid();
    return toSource(grid->selection().at(0));
}

ModelIndex AutoCompleteHandler::toSource(const ModelIndex& listIndex) const
{
    // The grid sits on m_sorted and m_matches lies below it, so an index is mapped back in that
    // order; swapping the two would hand each proxy an index that is not its own.
    return m_matches.mapToSource(m_sorted.mapToSource(listIndex));
}

void AutoCompleteHandler::hidePopup()
{
    // The dismiss report may clear the same state, but doing it here as well covers a popup that
    // is already hidden or destroyed.
    setHook(false);
    if (TransientWindow* popup = m_popup.get(); popup != nullptr && popup->IsShown())
        popup->dismiss();
    m_popupShown = false;
}

void AutoCompleteHandler::accept(const ModelIndex& index)
{
    // A receiver of the signal may destroy the handler, so it is touched again only if it still
    // exists.
    const GuardedPtr<AutoCompleteHandler> self(this);
    accepted.emit(index);
    if (self)
        hidePopup();
}

void AutoCompleteHandler::moveBy(int delta)
{
    const int row = completionListMove(m_sorted.rowCount(), selectedListRow(), delta);
    if (row < 0)
        return;
    selectListRow(row);
    m_current = currentIndex();
    currentChanged.emit();
}

void AutoCompleteHandler::onKeyDown(wxKeyEvent& event)
{
    // Without a visible list each key goes on to the field, Enter and the arrows included.
    if (!m_popupShown) {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode()) {
    case WXK_TAB:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        accept(m_current);
        return;
    case WXK_ESCAPE:
    case WXK_CANCEL:
        hidePopup();
        return;
    case WXK_UP:
        moveBy(-1);
        return;
    case WXK_DOWN:
        moveBy(1);
        return;
    case WXK_PAGEUP:
        moveBy(-PageMove);
        return;
    case WXK_PAGEDOWN:
        moveBy(PageMove);
        return;
    default:
        event.Skip();
    }
}

int AutoCompleteHandler::mouseHook(void* context, wxEvent& event)
{
    return static_cast<AutoCompleteHandler*>(context)->onHookEvent(event);
}

int AutoCompleteHandler::onHookEvent(wxEvent& event)
{
    // As in the event filters of wxWidgets, -1 lets normal processing go on. Each path returns it,
    // so the hook only watches and the event still reaches its window.
    constexpr int LetGo = -1;
    const wxEventType type = event.GetEventType();
    // Only these two mouse types get past this point, which is what makes the cast to wxMouseEvent
    // below valid.
    if (!m_popupShown || (type != wxEVT_MOTION && type != wxEVT_LEFT_UP))
        return LetGo;
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    TransientWindow* popup = m_popup.get();
    ModelGrid* grid = m_grid.get();
    if (window == nullptr || popup == nullptr || grid == nullptr)
        return LetGo;
    // The position is relative to whichever window got the event, so it is compared with the popup
    // in screen coordinates.
    const wxPoint screen = window->ClientToScreen(static_cast<wxMouseEvent&>(event).GetPosition());
    if (popup->GetScreenRect().Contains(screen)) {
        const wxPoint inView = grid->viewport() != nullptr ? grid->viewport()->ScreenToClient(screen)
                                                           : grid->ScreenToClient(screen);
        // cellAt takes a position in the whole content, so the scroll offset is added: 30 pixels
        // down the view with 100 scrolled away is 130.
        int x = 0;
        int y = 0;
        grid->scrollOffset(&x, &y);
        int row = -1;
        grid->cellAt(inView.x + x, inView.y + y, &row, nullptr);
        // A point beyond the last row counts as no row, and selecting -1 clears the highlight.
        m_hoverRow = row < m_sorted.rowCount() ? row : -1;
        selectListRow(m_hoverRow);
    }
    if (type == wxEVT_LEFT_UP) {
        const GuardedPtr<AutoCompleteHandler> self(this);
        if (m_hoverRow >= 0)
            accepted.emit(toSource(m_sorted.index(m_hoverRow, 0, ModelIndex::invalid())));
        if (self)
            hidePopup();
    }
    return LetGo;
}

} // namespace kelm::gui::wx
