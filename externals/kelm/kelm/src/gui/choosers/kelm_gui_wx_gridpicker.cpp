/*
 * Builds a picker from a display area, a button and a popup that holds a grid, and keeps one
 * chosen index in terms of the root model. User input from the keys, the wheel, the completion
 * list and the grid ends in setCurrentIndex, where the acceptIndex callback can refuse it. Grid
 * rows and root indexes are not the same, so mapFromRoot and rootIndexOf convert between them. The
 * derived pickers add a text edit with completion, a ready-made grid, and a tag picker that runs a
 * replaceable dialog. Receivers of the signals may destroy the picker, which is why GuardedPtr
 * checks follow several calls.
 */
#include "gui/choosers/kelm_gui_wx_gridpicker.h"

#include "base/kelm_stringarg.h"
#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/choosers/kelm_gui_gridpickerlogic.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/app/kelm_gui_wx_transientwindow.h"
#include "model/kelm_model.h"
#include "model/kelm_modelselection.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include <cmath>
#include <mutex>
#include <utility>

namespace kelm::gui::wx {

namespace {

constexpr int WindowColour = 5;  // the system's window background
constexpr int DisplayTextRole = 5;
constexpr int EditMarginLeft = 2;
constexpr int EditMarginTop = 2;
constexpr int EditHeightExtra = 8;

ModelIndex firstOf(const ModelSelection& selection)
{
    // An empty selection becomes a default index, which stands for no choice throughout the
    // picker.
    return selection.isEmpty() ? ModelIndex() : selection.at(0);
}

// Same row, column and owning node: the picker's own idea of "the same choice".
bool sameIndex(const ModelIndex& a, const ModelIndex& b)
{
    return a.row() == b.row() && a.column() == b.column() && a.node() == b.node();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// GridPicker

GridPicker::GridPicker(wxWindow* parent) : Panel(parent, PickerStyle)
{
    enableThemedBorder(true);
    setFocusWithin(true);
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    setBackgroundColour(SmartColour(WindowColour));

    m_display = new Panel(this, wxBORDER_NONE);
    m_display->setBackgroundColour(SmartColour(WindowColour));

    m_button = new Button(this, String(L"..."), ButtonStyle, wxID_ANY);
    m_button->focusable = false;
    m_button->SetMinSize(dpiScaleSize(this, wxSize(ButtonSize, ButtonSize)));

    // The unique_ptr owns the sizer until release hands it to the window, which deletes it from
    // then on; m_sizer is only a view of it.
    auto sizer = std::make_unique<wxBoxSizer>(wxHORIZONTAL);
    sizer->Add(m_display, 1, wxEXPAND, 0);
    sizer->Add(m_button, 0, wxEXPAND, 0);
    m_sizer = sizer.get();
    SetSizer(sizer.release());

    m_button->clicked.connect(this, [this] { popup(); });

    m_popup = new TransientWindow(this, this);
    // The picker takes the focus back while its popup is open: focus inside the picker (and
    // so in the popup, its child) keeps the popup open.
    m_popup->setFocusScope(this);
    m_completion = std::make_unique<AutoCompleteHandler>(this);
    m_connection = m_completion->accepted.connect(this, [this](const ModelIndex& index) { onCompletionChosen(index); });

    Bind(wxEVT_CONTEXT_MENU, &GridPicker::onContextMenu, this);
    Bind(wxEVT_CHAR, &GridPicker::onPopupKey, this);
    Bind(wxEVT_KEY_DOWN, &GridPicker::onPopupKey, this);
    Bind(wxEVT_NAVIGATION_KEY, &GridPicker::onNavigationKey, this);
    Bind(wxEVT_MOUSEWHEEL, &GridPicker::onWheel, this);
}

GridPicker::~GridPicker()
{
    // The connection goes first, so that tearing down the completion cannot call back into a
    // picker that is being destroyed.
    m_connection.disconnect();
    m_completion.reset();
    if (m_popup != nullptr && m_popup->IsShown())
        m_popup->dismiss();
    // The lambdas connected in attachGrid hold this picker, so they are taken off a grid that
    // still exists at this point.
    if (AbstractModelGrid* const grid = m_grid.get()) {
        grid->rootActivated.disconnectReceiver(this);
        grid->modelChanged.disconnectReceiver(this);
    }
}

AbstractModelGrid* GridPicker::grid() const
{
    return m_grid.get();
}

Model* GridPicker::rootModel() const
{
    AbstractModelGrid* const grid = m_grid.get();
    Model* const model = grid != nullptr ? grid->model() : nullptr;
    if (model == nullptr)
        return nullptr;
    // Falls back to the grid's own model when that reports no root, so callers get null only
    // without a grid or without a model.
    Model* const root = model->rootModel();
    return root != nullptr ? root : model;
}

ModelIndex GridPicker::currentIndex() const
{
    // The stored index names a node of the model; without the model it names nothing.
    if (m_grid && rootModel() == nullptr)
        return ModelIndex();
    return m_currentIndex;
}

bool GridPicker::isPopupShown() const
{
    return m_popup != nullptr && m_popup->IsShown();
}

void GridPicker::hideCompletion()
{
    if (m_completion && m_completion->isPopupShown())
        m_completion->hidePopup();
}

bool GridPicker::accepts(const ModelIndex& index)
{
    // Without a callback every index is accepted, the invalid one that clears the choice included.
    return acceptIndex == nullptr || acceptIndex(acceptUserData, this, index);
}

bool GridPicker::setCurrentIndex(const ModelIndex& index)
{
    // Against the index as queries answer it: a choice whose model went is no choice.
    if (sameIndex(index, currentIndex())) {
        // Choosing the same index again still closes both lists, but it asks no callback and emits
        // nothing.
        hideCompletion();
        dismiss();
        return true;
    }
    // The refusal comes before anything is closed, so both lists and the old choice stay as they
    // are.
    if (!accepts(index))
        return false;
    hideCompletion();
    dismiss();
    // Stored before the notification, so that a receiver asking for currentIndex already gets the
    // new choice.
    m_currentIndex = index;
    onCurrentIndexChanged(m_currentIndex);
    return true;
}

void GridPicker::setCurrentIndexSilently(const ModelIndex& index)
{
    // Neither acceptIndex nor the signal is involved here, and open lists stay open.
    if (!sameIndex(index, m_currentIndex))
        m_currentIndex = index;
}

bool GridPicker::onCompletionChosen(const ModelIndex& index)
{
    return setCurrentIndex(index);
}

void GridPicker::onCurrentIndexChanged(const ModelIndex& index)
{
    currentIndexChanged.emit(index);
}

void GridPicker::popup()
{
    if (!m_grid)
        return;
    m_display->SetFocus();
    if (!isPopupShown())
        showPopup();
}

void GridPicker::moveCurrent(int step)
{
    AbstractModelGrid* const grid = m_grid.get();
    if (grid == nullptr || grid->model() == nullptr)
        return;
    const int rows = grid->rowAxis().count();
    if (rows <= 0)
        return;
    const ModelIndex current = currentIndex();
    // The stored index belongs to the root model, whose row can differ from the one the grid
    // shows, so it is mapped first. With no choice the start is -1, and one step down lands on row
    // 0.
    const int from = current.isValid() ? grid->mapFromRoot(current).row() : -1;
    const int row = GridPickerRows::moveCurrent(from, step, rows);
    // At either end the clamp gives back the same row, and the choice is left alone.
    if (row != from)
        setCurrentIndex(grid->rootIndexOf(row, 0));
}

void GridPicker::setText(const String& text)
{
    AbstractModelGrid* const grid = m_grid.get();
    Model* const root = rootModel();
    if (grid == nullptr || root == nullptr)
        return;
    const ModelIndex current = currentIndex();
    // Checked before the search, because texts can repeat: with two rows reading A and the second
    // one current, setting A keeps the second instead of searching again.
    if (current.isValid() && root->displayText(current, DisplayTextRole) == text)
        return;
    if (!current.isValid() && text.empty())
        return;
    const int row = PickerRows::match(text, grid->rowAxis().count(), [grid](int r) { return grid->cellText(r, 0); });
    // A text that matches no row clears the choice, which acceptIndex may still refuse.
    setCurrentIndex(row >= 0 ? grid->rootIndexOf(row, 0) : ModelIndex());
}

void GridPicker::updateCompletion(const String& text)
{
    if (m_completion)
        m_completion->update(text, GetScreenRect(), 0);
}

void GridPicker::enableTabPassing()
{
    passTabEnabled = true;
}

bool GridPicker::Show(bool show)
{
    return Panel::Show(show);
}

void GridPicker::OnInternalIdle()
{
    Panel::OnInternalIdle();
    // Hiding a window above the picker need not call the picker's own Show, so idle time is used
    // to notice it and close both lists.
    if (!IsShownOnScreen()) {
        hideCompletion();
        if (isPopupShown())
            dismiss();
    }
}

void GridPicker::attachGrid(AbstractModelGrid* grid)
{
    // A replaced grid may live on, and its signals must no longer reach this picker.
    if (AbstractModelGrid* const old = m_grid.get()) {
        old->rootActivated.disconnectReceiver(this);
        old->modelChanged.disconnectReceiver(this);
    }
    m_grid = grid;
    m_keyWindow = grid;
    if (grid == nullptr)
        return;
    // The popup becomes the grid's parent, so the grid is shown, moved and destroyed together with
    // it.
    grid->Reparent(m_popup);
    auto sizer = std::make_unique<wxBoxSizer>(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 0);
    m_popup->SetSizer(sizer.release());
    m_popup->Fit();
    // The index in the signal is not used: chooseFromGrid reads the grid's selection, so an
    // activated row and the Enter key take the same path.
    grid->rootActivated.connect(this, [this](const ModelIndex&) { chooseFromGrid(); });
    grid->Bind(wxEVT_KEY_DOWN, &GridPicker::onPopupKey, this);
    if (m_keyWindow != grid)
        m_keyWindow->Bind(wxEVT_KEY_DOWN, &GridPicker::onPopupKey, this);
    m_completion->setModel(rootModel());
    // The grid usually gets its model after it was attached; the completion offers the rows of
    // whichever model it shows.
    grid->modelChanged.connect(this, [this](Model*) {
        if (m_completion)
            m_completion->setModel(rootModel());
    });
    if (IGridCellRenderer* const renderer = grid->cellRenderer())
        m_completion->setRenderer(GridCellRendererPtr(renderer));
}

void GridPicker::showPopup()
{
    AbstractModelGrid* const grid = m_grid.get();
    if (grid == nullptr)
        return;
    const ModelIndex current = currentIndex();
    // The grid starts from the stored choice each time, so a row that was highlighted in an
    // earlier popup and never chosen is forgotten.
    if (current.isValid() && grid->model() != nullptr) {
        grid->setRootSelection(ModelSelection(current));
        grid->ensureSelectionVisible(grid->selection());
    } else {
        grid->clearSelection();
    }
    const GridAxisFixed& rows = grid->rowAxis();
    const int rowHeight = static_cast<int>(std::lround(rows.size(0)));
    // Without a model the row count is taken as 0 instead of being read from the axis.
    const int height = GridPickerRows::popupHeight(grid->model() != nullptr ? rows.count() : 0, rowHeight,
                                                   rows.lineWidth());
    m_popup->popupAt(height, GetScreenRect());
    SetFocus();
    grid->invalidate();
    m_popup->popup();
    if (m_keyWindow != nullptr)
        m_keyWindow->SetCursor(wxCursor(wxCURSOR_ARROW));
    // Asked for again after showing, in case the popup took the focus; the keys are meant to
    // arrive at the picker while the list is open.
    SetFocus();
}

void GridPicker::dismiss()
{
    if (m_popup == nullptr)
        return;
    // A hidden popup that still holds the mouse capture would go on receiving the mouse, so it is
    // dismissed too.
    if (m_popup->IsShown() || m_popup->HasCapture())
        m_popup->dismiss();
}

void GridPicker::chooseFromGrid()
{
    AbstractModelGrid* const grid = m_grid.get();
    if (grid == nullptr)
        return;
    // Taken in root terms, so that the index can be stored and compared with m_currentIndex.
    const ModelSelection chosen = grid->rootSelection();
    const ModelIndex index = firstOf(chosen);
    // Asked before the popup closes, so a refused row leaves it open for another try.
    // setCurrentIndex asks again further down.
    if (!accepts(index))
        return;
    dismiss();
    // Reset first, so that choosing the current row again is reported too; a refusal or a
    // throw on the way puts the old index back.
    const ModelIndex previous = m_currentIndex;
    if (index.isValid())
        m_currentIndex = ModelIndex();
    const GuardedPtr<GridPicker> self(this);
    bool taken = false;
    try {
        taken = setCurrentIndex(index);
    } catch (...) {
        // Only a throw that came before the new index was stored brings the old one back. If a
        // receiver of the signal throws later, m_currentIndex is already valid and the new choice
        // stands.
        if (self && !m_currentIndex.isValid())
            m_currentIndex = previous;
        throw;
    }
    if (self && !taken)
        m_currentIndex = previous;
}

void GridPicker::moveGridSelection(int step)
{
    AbstractModelGrid* const grid = m_grid.get();
    if (grid == nullptr || grid->model() == nullptr)
        return;
    // This works on the grid's own rows, since the step counts what is shown. Only the highlight
    // moves; the choice changes when a row is chosen.
    const ModelSelection& selection = grid->selection();
    const int first = selection.isEmpty() ? -1 : std::max(selection.at(0).row(), 0);
    const int row = GridPickerRows::moveSelection(first, step, grid->rowAxis().count());
    if (row < 0) {
        grid->clearSelection();
        return;
    }
    grid->setSelection(ModelSelection(grid->indexOf(row, ModelIndex::AllColumns)));
    grid->ensureSelectionVisible(grid->selection());
}

void GridPicker::onPopupKey(wxKeyEvent& event)
{
    AbstractModelGrid* const grid = m_grid.get();
    if (grid == nullptr)
        return;
    // None of the branches below skips the event, so with a grid attached a key ends here even
    // when it has no meaning for the popup.
    const PickerPopupAction action = GridPickerKeys::popupKey(event.GetKeyCode(), grid->rowAxis().count());
    switch (action.action) {
    case PickerPopupKey::Choose:
        chooseFromGrid();
        return;
    case PickerPopupKey::Dismiss:
        dismiss();
        return;
    case PickerPopupKey::Move:
        moveGridSelection(action.step);
        return;
    case PickerPopupKey::Collapse:
    case PickerPopupKey::Expand:
        grid->expandByKey(firstOf(grid->selection()), action.action == PickerPopupKey::Expand);
        return;
    case PickerPopupKey::None:
        return;
    }
}

void GridPicker::dispatchKey(wxKeyEvent& event)
{
    // The order decides who gets a key that several could use: Down moves the highlight in an open
    // popup, else moves in an open completion list, and only with both closed goes to the closed
    // picker's table.
    if (isPopupShown()) {
        onPopupKey(event);
        return;
    }
    if (m_completion && m_completion->isPopupShown()) {
        m_completion->onKeyDown(event);
        return;
    }
    onClosedKey(event);
}

void GridPicker::onClosedKey(wxKeyEvent& event)
{
    const PickerClosedAction action = GridPickerKeys::closedKey(event.GetKeyCode(), passTabEnabled);
    switch (action.action) {
    case PickerClosedKey::OpenAndMove: {
        // Opening can run code that destroys the picker, so the step is applied only if it still
        // exists. showPopup has selected the current choice by then: with row 4 chosen, Down opens
        // the list with row 5 highlighted.
        const GuardedPtr<GridPicker> self(this);
        popup();
        if (self)
            moveGridSelection(action.step);
        return;
    }
    case PickerClosedKey::Open:
        popup();
        return;
    case PickerClosedKey::PassTab:
        event.Skip();
        // Exactly one level up: a copy that goes no further, since the parent's handler may
        // skip it too and a second window above would then move the focus once more.
        if (wxWindow* const parent = GetParent()) {
            wxKeyEvent passed(event);
            passed.StopPropagation();
            parent->GetEventHandler()->ProcessEvent(passed);
        }
        return;
    case PickerClosedKey::Skip:
        event.Skip();
        return;
    }
}

void GridPicker::onNavigationKey(wxNavigationKeyEvent& event)
{
    // Navigation that does not come from Tab moves the highlight while the popup is open; Tab is
    // skipped on and keeps its usual meaning.
    if (isPopupShown() && !event.IsFromTab()) {
        moveGridSelection(event.GetDirection() ? 1 : -1);
        return;
    }
    event.Skip();
}

void GridPicker::onWheel(wxMouseEvent& event)
{
    const int steps = m_wheel.add(event.GetWheelRotation(), event.GetWheelDelta());
    if (steps == 0)
        return;
    // An open list takes the wheel for scrolling and the method returns, since the choice would
    // otherwise change behind the list.
    if (m_completion && m_completion->isPopupShown()) {
        if (ModelGrid* const list = m_completion->listGrid())
            list->ScrollLines(-steps);
        return;
    }
    if (isPopupShown()) {
        if (AbstractModelGrid* const grid = m_grid.get())
            grid->ScrollLines(-steps);
        return;
    }
    // wxWidgets reports a turn away from the user as positive, while rows count downwards, hence
    // the sign: a step of 2 moves the choice from row 5 to row 3.
    moveCurrent(-steps);
}

void GridPicker::onContextMenu(wxContextMenuEvent& /*event*/)
{
    // The event is not skipped in either case, so a context menu of a window above does not open
    // over the picker.
    if (m_grid && !isPopupShown())
        popup();
}

// ---------------------------------------------------------------------------------------------
// AbstractCustomModelGridPicker

AbstractCustomModelGridPicker::AbstractCustomModelGridPicker(wxWindow* parent) : GridPicker(parent)
{
    m_edit = new TextEdit(displayPanel(), String(), wxBORDER_SIMPLE);
    m_edit->setMargins(EditMarginLeft, EditMarginTop, 0, 0);
    m_edit->Refresh();
    auto sizer = std::make_unique<wxBoxSizer>(wxHORIZONTAL);
    sizer->Add(m_edit, 1, wxEXPAND, 0);
    displayPanel()->SetSizer(sizer.release());
    m_edit->SetEditable(true);

    m_edit->Bind(wxEVT_KEY_DOWN, &AbstractCustomModelGridPicker::onEditKey, this);
    m_edit->editingFinished.connect(this, [this](const String& text) { onEditingFinished(text); });
    m_edit->textEdited.connect(this, [this](const String& text) { onTextEdited(text); });

    // Both controls take their size from the font: a font height of 16 gives h = 24, so a button
    // of at least 24 by 24 and an edit of at least 48 by 24.
    const int h = defaultGuiFontHeight() + EditHeightExtra;
    button()->SetMinSize(wxSize(h, h));
    m_edit->SetMinSize(wxSize(2 * h, h));
    button()->InvalidateBestSize();
    m_edit->InvalidateBestSize();
    // The cached best sizes were dropped just above, so this one is worked out with the new
    // minimum.
    button()->SetSize(button()->GetBestSize());

    // Deleting the whole text then offers all rows, where the handler's default mode would hide
    // the list.
    completion()->setFilterMode(AutoCompleteHandler::FilterShowAllWhenEmpty);
}

AbstractCustomModelGridPicker::~AbstractCustomModelGridPicker() = default;

void AbstractCustomModelGridPicker::SetFocus()
{
    // Focus given to the picker goes to the edit. That covers the calls in showPopup too, so
    // typing stays in the edit while the popup is open and its keys pass through onEditKey.
    m_edit->SetFocus();
}

void AbstractCustomModelGridPicker::SetFocusFromKbd()
{
    m_edit->SetFocusFromKbd();
}

void AbstractCustomModelGridPicker::onCurrentIndexChanged(const ModelIndex& index)
{
    String text;
    AbstractModelGrid* const grid = this->grid();
    if (grid != nullptr && grid->model() != nullptr && index.isValid()) {
        // The text is read from the grid's first column, as it is shown there. It stays empty when
        // nothing is chosen or when the grid has no row for the index.
        const int row = grid->mapFromRoot(index).row();
        if (row >= 0)
            text = grid->cellText(row, 0);
    }
    m_edit->setValue(text);
    // The edit is already up to date when the text signal goes out, and the index signal follows
    // only if no receiver destroyed the picker.
    const GuardedPtr<GridPicker> self(this);
    currentTextChanged.emit(text);
    if (self)
        GridPicker::onCurrentIndexChanged(index);
}

void AbstractCustomModelGridPicker::onEditKey(wxKeyEvent& event)
{
    // An open completion list gets every key first, the arrows included, so that they move within
    // the list and do not step the choice.
    if (completion()->isPopupShown()) {
        dispatchKey(event);
        return;
    }
    const GuardedPtr<GridPicker> self(this);
    const int code = event.GetKeyCode();
    switch (code) {
    case WXK_UP:
        // Up and Down step the choice directly, so the open-and-move entries of the closed key
        // table are not reached from here.
        stepCurrentRow(-1);
        break;
    case WXK_DOWN:
        stepCurrentRow(1);
        break;
    case WXK_LEFT:
    case WXK_RIGHT:
        // From the button, Left enters the text at its end and Right at its start. With the focus
        // elsewhere the arrows are dispatched like other keys.
        if (wxWindow::FindFocus() == button()) {
            m_edit->SetFocus();
            if (code == WXK_LEFT)
                m_edit->SetInsertionPointEnd();
            else
                m_edit->SetInsertionPoint(0);
        } else {
            dispatchKey(event);
        }
        break;
    default:
        dispatchKey(event);
        break;
    }
    // Sent after the key was handled, so the value already shows a row that Enter took from the
    // popup. Enter in the completion list has returned above and is not reported here.
    if (self && (code == WXK_RETURN || code == WXK_NUMPAD_ENTER))
        enterPressed.emit(m_edit->value());
}

void AbstractCustomModelGridPicker::stepCurrentRow(int step)
{
    AbstractModelGrid* const grid = this->grid();
    Model* const model = grid != nullptr ? grid->model() : nullptr;
    if (model == nullptr)
        return;
    const int rows = model->rowCount(ModelIndex());
    if (rows <= 0)
        return;
    ModelIndex index = currentIndex();
    if (index.isValid())
        index = ModelIndex(PickerRows::step(index.row(), step, rows), index.column(), index.node());
    // Without a current row the index is still invalid, so setCurrentIndex sees no change and only
    // closes the lists.
    setCurrentIndex(index);
}

void AbstractCustomModelGridPicker::onEditingFinished(const String& /*text*/)
{
    // Showing the completion list can make the edit report the end of editing. Half-typed text
    // must not be matched then, since it would change or clear the choice.
    if (completion()->isUpdating())
        return;
    setText(m_edit->value());
}

void AbstractCustomModelGridPicker::onTextEdited(const String& /*text*/)
{
    // Showing the list and focusing the edit again can move the caret or select the text, so the
    // position is kept and put back; the next letter would otherwise land in the wrong place.
    const long caret = m_edit->GetInsertionPoint();
    // updateCompletion can run code that destroys the picker together with its edit, and the calls
    // after it need the edit alive.
    const GuardedPtr<TextEdit> edit(m_edit);
    updateCompletion(m_edit->value());
    if (!edit)
        return;
    m_edit->SetFocus();
    m_edit->SetInsertionPoint(caret);
}

// ---------------------------------------------------------------------------------------------
// AbstractModelGridPicker

AbstractModelGridPicker::AbstractModelGridPicker(wxWindow* parent) : AbstractCustomModelGridPicker(parent)
{
    // Created as a child of the picker, then moved into the popup by attachGrid.
    m_gridPointer = new ModelGridAuto(this, 0);
    attachGrid(m_gridPointer);
}

// ---------------------------------------------------------------------------------------------
// TagPicker

namespace {

struct DialogRunnerSlot
{
    // Guards runner, which is shared by all tag pickers of the process.
    std::mutex lock;
    TagPicker::DialogRunner runner;
};

DialogRunnerSlot& dialogRunnerSlot()
{
    // Built on first use, so a runner can be set even while other static objects are still being
    // constructed.
    static DialogRunnerSlot slot;
    return slot;
}

std::optional<std::vector<String>> noDialog(wxWindow* /*parent*/, const std::any& /*tagSet*/)
{
    // No value means that no dialog was confirmed, and popup then changes nothing.
    return std::nullopt;
}

TagPicker::DialogRunner currentDialogRunner()
{
    DialogRunnerSlot& slot = dialogRunnerSlot();
    const std::lock_guard<std::mutex> guard(slot.lock);
    // Returns a copy, so the lock is released before the runner starts. A dialog that called
    // setDialogRunner under the lock would otherwise block itself, as std::mutex cannot be locked
    // twice by one thread.
    return slot.runner ? slot.runner : TagPicker::DialogRunner(&noDialog);
}

} // namespace

TagPicker::TagPicker(wxWindow* parent, std::any tagSet) : AbstractModelGridPicker(parent), m_tagSet(std::move(tagSet))
{
    textEdit()->SetHint(translate(String(L"Add Tag...")));
}

TagPicker::DialogRunner TagPicker::setDialogRunner(DialogRunner runner)
{
    DialogRunnerSlot& slot = dialogRunnerSlot();
    const std::lock_guard<std::mutex> guard(slot.lock);
    // The former runner goes back to the caller, who can restore it later. An empty runner brings
    // noDialog back into use.
    return std::exchange(slot.runner, std::move(runner));
}

void TagPicker::popup()
{
    const GuardedPtr<GridPicker> self(this);
    const DialogRunner runner = currentDialogRunner();
    // Copies too: the runner may destroy the picker while its dialog runs.
    const std::any tagSet = m_tagSet;
    std::optional<std::vector<String>> names = runner(GetParent(), tagSet);
    // An empty list of names is still a result and is emitted; only a missing value ends here.
    if (!self || !names)
        return;
    tagsChosen.emit(*names);
    if (!self)
        return;
    // The names have left through the signal and the picker keeps no choice of its own, so the
    // field is emptied for the next tag.
    setText(String());
    // With no current row the text is not the row's, so setText leaves typed text standing.
    if (self && !textEdit()->value().empty())
        textEdit()->setValue(String());
}

} // namespace kelm::gui::wx
