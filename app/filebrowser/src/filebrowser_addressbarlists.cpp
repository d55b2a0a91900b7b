/*
 * Fills the drop-down list and the completions with folders, and runs the popup that shows the
 * former. replaceRows() copies the items into rows and prepares path, depth and icon at once, so
 * that painting finds them ready. In the popup, arrow keys and the mouse both move the grid's
 * selection, and a choice leaves through rowChosen, after which the frame closes itself. A
 * signal's handler may destroy the sender, so a guard is tested after emitting and before the
 * object is used again.
 */
#include "filebrowser_addressbarlists.h"

#include "base/kelm_logging.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"

#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <exception>

namespace kelm::gui::wx {

namespace {

Variant iconValue(const FileAddressBarItem& row)
{
    return row.icon().IsOk() ? Variant(row.icon()) : Variant();
}

// The background across the whole row, then the icon and text moved in by the folder level.
bool drawIndented(const FileAddressBarItem& row, const FieldTraitsDrawParams& params)
{
    if (params.info == nullptr || params.renderer == nullptr)
        return false;
    GridCellRenderInfo& info = *params.info;
    // Depth 3 indents by 36 pixels, and a depth below 0 counts as 0. A cell only 30 wide stops at
    // 30, so no negative width is left for the contents. The inner max() keeps the upper limit
    // from falling below the lower one, which clamp() does not allow.
    const int indent = std::clamp(std::max(row.depth(), 0) * DropListIndent, 0, std::max(info.cellRect.width, 0));
    params.renderer->prepare(info);
    info.dc->SetPen(*wxTRANSPARENT_PEN);
    info.dc->SetBrush(wxBrush(info.backgroundColour));
    info.dc->DrawRectangle(info.cellRect);
    info.cellRect.x += indent;
    info.cellRect.width -= indent;
    info.contentRect = info.cellRect;
    params.renderer->drawDefault(info);
    return true;
}

int guiFontRowHeight(wxWindow* window)
{
    // Sets the font as well as measuring it, so the height fits the text the window draws: a
    // character height of 16 gives 24.
    window->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    return window->GetCharHeight() + 8;
}

} // namespace

FileAddressBarItemTraits::FileAddressBarItemTraits()
{
    auto& column = addColumn(String());
    column.displayText = [](const FileAddressBarItem& row) { return row.listText(); };
    column.editText = column.displayText;
    column.icon = true;
    column.values[ValueRole::Image] = &iconValue;
    column.draw = &drawIndented;
}

String FileAddressBarItemTraits::getDisplayText(const FileAddressBarItem& row, int /*column*/) const
{
    return row.listText();
}

FileAddressBarItemAutocompleteTraits::FileAddressBarItemAutocompleteTraits()
{
    auto& column = addColumn(String());
    column.displayText = [](const FileAddressBarItem& row) { return row.completionText(); };
    column.editText = column.displayText;
    column.icon = true;
    column.values[ValueRole::Image] = &iconValue;
}

String FileAddressBarItemAutocompleteTraits::getDisplayText(const FileAddressBarItem& row, int /*column*/) const
{
    return row.completionText();
}

template <class Traits>
void FileAddressBarListModel<Traits>::replaceRows(const FileAddressBarItems& items)
{
    this->clear();
    auto& rows = this->rows();
    for (const auto& item : items) {
        // The work is done on a copy, so the caller's items keep their own paths. pathForThread()
        // rebuilds the path here if another thread built it.
        FileAddressBarItem copy(*item);
        try {
            if (!copy.pathForThread().isValid())
                continue;
            // Both results are kept in the row, for drawIndented() and iconValue() to use while
            // painting.
            copy.treeDepth();
            copy.loadIcon();
        } catch (const std::exception& e) {
            // A folder deeper than the walk allows, or one gone meanwhile: no row for it.
            if (const auto logger = logging::Logger::instance())
                logger->log(logging::Level::Warning, "FileAddressBar: skipped a folder: ", e.what());
            continue;
        }
        rows.push_back(std::move(copy));
    }
    const GuardedPtr<const Model> self(this);
    // No insertion is announced for an empty list, as its range would be 0 … -1; the reset still
    // tells the views that the old rows are gone.
    if (!rows.empty())
        this->rowsInserted.emit(ModelIndex::invalid(), 0, static_cast<int>(rows.size()) - 1);
    if (self)
        this->emitReset();
}

// replaceRows() is defined in this file, not in the header, so a list with other traits needs a
// line here and an extern one there.
template class FileAddressBarListModel<FileAddressBarItemTraits>;
template class FileAddressBarListModel<FileAddressBarItemAutocompleteTraits>;

FileAddressBarDropWindow::FileAddressBarDropWindow(wxWindow* parent)
    : TransientFrame(parent, Style), m_grid(new ModelGrid(this, wxVSCROLL | wxBORDER_THEME))
{
    m_grid->setStretchLastColumn(true);
    m_grid->setRowHeight(static_cast<float>(guiFontRowHeight(m_grid)));
    // The frame never has the focus; its selection is drawn in full colours anyway.
    m_grid->showSelectionWhenUnfocused();
    m_grid->dimSelectionWhenUnfocused = false;
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(sizer);
}

void FileAddressBarDropWindow::setModel(Model* model)
{
    m_grid->setModel(model);
}

int FileAddressBarDropWindow::listHeight() const
{
    const Model* const model = m_grid->model();
    // Without a model the count is 0, which still gives one row's height: 24-pixel rows make 28,
    // and 20 of them 292.
    return dropListHeight(guiFontRowHeight(m_grid), model != nullptr ? model->rowCount() : 0);
}

int FileAddressBarDropWindow::selectedRow() const
{
    const ModelSelection& selection = m_grid->selection();
    if (selection.isEmpty())
        return -1;
    return selection.current().isValid() ? selection.current().row() : selection.at(0).row();
}

void FileAddressBarDropWindow::selectRow(int row)
{
    m_grid->setSelection(ModelSelection(m_grid->indexOf(row, ModelIndex::AllColumns)));
}

void FileAddressBarDropWindow::moveBy(int delta)
{
    Model* const model = m_grid->model();
    if (model == nullptr || !m_grid->IsShown())
        return;
    const int row = dropListMove(selectedRow(), delta, model->rowCount());
    if (row < 0)
        return;
    selectRow(row);
    // Enter emits this index. Hovering selects a row without setting it, so it changes with the
    // keys alone.
    m_currentIndex = model->index(row, 0, ModelIndex::invalid());
    m_grid->ensureCurrentVisible();
}

int FileAddressBarDropWindow::onHookKeyDown(wxKeyEvent& event)
{
    // Consuming the key down also keeps its character from being typed anywhere.
    switch (event.GetKeyCode()) {
    case WXK_TAB:
        // -1 lets the Tab go on to the focused window, while the keys below are consumed.
        closeFrame();
        return -1;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: {
        const GuardedPtr<FileAddressBarDropWindow> self(this);
        rowChosen.emit(m_currentIndex);
        if (self)
            closeFrame();
        return 1;
    }
    case WXK_UP: moveBy(-1); return 1;
    case WXK_DOWN: moveBy(1); return 1;
    case WXK_PAGEUP: moveBy(-10); return 1;
    case WXK_PAGEDOWN: moveBy(10); return 1;
    default: return 1;
    }
}

int FileAddressBarDropWindow::onHookKeyUp(wxKeyEvent&)
{
    return 1;
}

int FileAddressBarDropWindow::onHookMouse(wxMouseEvent& event)
{
    auto* const window = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (window == nullptr)
        return -1;
    // The event may belong to a window other than the frame, so the position is compared in screen
    // coordinates; outside the frame it is passed on.
    const wxPoint screen = window->ClientToScreen(event.GetPosition());
    if (!GetScreenRect().Contains(screen))
        return -1;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOUSEWHEEL)
        return -1;
    Model* const model = m_grid->model();
    const wxPoint inView = m_grid->viewport() != nullptr ? m_grid->viewport()->ScreenToClient(screen)
                                                         : m_grid->ScreenToClient(screen);
    int x = 0;
    int y = 0;
    m_grid->scrollOffset(&x, &y);
    int row = -1;
    // Cells are looked up in the scrolled contents: 30 pixels down the view with a scroll offset
    // of 240 is 270. Left of or above the view, row stays -1.
    if (inView.x >= 0 && inView.y >= 0)
        m_grid->cellAt(inView.x + x, inView.y + y, &row, nullptr);
    m_hoverRow = model != nullptr && row >= 0 && row < model->rowCount() ? row : -1;
    if (m_hoverRow >= 0)
        selectRow(m_hoverRow);
    if (type == wxEVT_LEFT_UP) {
        const GuardedPtr<FileAddressBarDropWindow> self(this);
        if (m_hoverRow >= 0 && model != nullptr)
            rowChosen.emit(model->index(m_hoverRow, 0, ModelIndex::invalid()));
        // A release inside the frame closes it even where there is no row; nothing is emitted
        // then.
        if (self)
            closeFrame();
    }
    return 1;
}

} // namespace kelm::gui::wx
