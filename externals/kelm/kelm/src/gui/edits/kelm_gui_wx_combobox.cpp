/*
 * Implements two combo boxes, one with its own list popup and one on the native control, which
 * share row handling, type-ahead and signals through ComboRows. Keys, mouse and program calls move
 * the selected row, and syncSelection compares it with m_lastSelection so that a change is
 * reported once. onSelectionChanged then emits the index, the text and the item in turn. A slot
 * may destroy the combo at any of these points, so code that continues afterwards checks a guard
 * first. In the dark theme ComboBox paints its face itself with drawComboFace.
 */
#include "gui/edits/kelm_gui_wx_combobox.h"

#include "core/kelm_postsignal.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/edits/kelm_gui_wx_themedviews.h"

#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>

namespace kelm::gui::wx {

namespace {

template <typename... Args>
bool hasSlots(const Signal<Args...>& signal)
{
    return signal.implementation()->entryCount() > 0;
}

// The range test must come first: isprint is undefined for values outside unsigned char, and wx
// codes for arrows and function keys lie above 255.
bool isPrintableKey(int key)
{
    return key >= 0 && key <= 255 && std::isprint(key) != 0;
}

bool isEnterKey(int key)
{
    return key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
}

// Tab moves the focus (backwards with Shift); with any other modifier it does nothing.
void navigateByTab(wxWindow* window, const wxKeyEvent& event)
{
    // Shift is masked out of the test because it only reverses the direction.
    if ((event.GetModifiers() & ~wxMOD_SHIFT) != 0)
        return;
    wxWindow* const parent = window->GetParent();
    if (parent == nullptr)
        return;
    wxNavigationKeyEvent navigation;
    navigation.SetEventObject(window);
    navigation.SetFromTab(true);
    navigation.SetDirection((event.GetModifiers() & wxMOD_SHIFT) == 0);
    parent->GetEventHandler()->ProcessEvent(navigation);
}

// Enter in the text: the signal when someone listens, else the focus moves on (the parent's
// navigation handling moves it, as for Tab).
void enterOrNavigate(wxWindow* window, const Signal<>& enterPressed)
{
    if (hasSlots(enterPressed)) {
        // Nothing touches the window after this signal, as a slot may have destroyed it.
        enterPressed.emit();
        return;
    }
    wxWindow* const parent = window->GetParent();
    if (parent == nullptr)
        return;
    wxNavigationKeyEvent navigation;
    navigation.SetEventObject(window);
    navigation.SetDirection(true);
    navigation.SetFromTab(false);
    parent->GetEventHandler()->ProcessEvent(navigation);
}

// Clamps instead of wrapping: from row 4 by 3 in 6 rows gives 5, and from -1 by -1 gives 0. With
// no rows the result is 0, which is no valid row, so callers check the count themselves.
int moveTarget(int from, int step, int count)
{
    int target = from + step;
    if (target >= count)
        target = count - 1;
    if (target < 0)
        target = 0;
    return target;
}

} // namespace

// --- ListViewComboPopup ---

wxBEGIN_EVENT_TABLE(ListViewComboPopup, wxListBox)
    EVT_MOTION(ListViewComboPopup::onMotion)
    EVT_LEFT_DOWN(ListViewComboPopup::onLeftDown)
    EVT_LEFT_UP(ListViewComboPopup::onLeftUp)
    EVT_KEY_DOWN(ListViewComboPopup::onKeyDown)
wxEND_EVENT_TABLE()

void ListViewComboPopup::Init()
{
    // popupValue is the row in force and hoverRow the one merely highlighted. A click or Enter
    // copies the second into the first.
    popupValue = -1;
    hoverRow = -1;
}

bool ListViewComboPopup::Create(wxWindow* parent)
{
    if (!wxListBox::Create(parent, 1, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE, wxDefaultValidator,
                           L"listBox"))
        return false;
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    SetBackgroundColour(systemColour(5));
    SetForegroundColour(systemColour(8));
    return true;
}

// Moves highlight and value together and tells nobody; reporting is left to the combo's
// syncSelection.
void ListViewComboPopup::select(int row)
{
    SetSelection(row);
    popupValue = row;
}

void ListViewComboPopup::SetStringValue(const wxString& text)
{
    // Keeps the current row when it already carries the text. With the same text in rows 0 and 3
    // and row 3 selected, a search would jump back to row 0.
    if (text == GetStringValue())
        return;
    // No row with the text: nothing is selected, so a read-only combo shows "".
    select(FindString(text, true));
}

wxString ListViewComboPopup::GetStringValue() const
{
    // The upper bound guards against a popupValue left over from a longer list.
    if (popupValue >= 0 && popupValue < static_cast<int>(GetCount()))
        return GetString(static_cast<unsigned>(popupValue));
    return wxString();
}

void ListViewComboPopup::OnPopup()
{
    // Enter right after opening keeps the current row instead of choosing none.
    hoverRow = popupValue;
    if (popupValue >= 0)
        SetSelection(popupValue);
}

void ListViewComboPopup::PaintComboControl(wxDC& dc, const wxRect& rect)
{
    wxComboPopup::PaintComboControl(dc, rect);
    wxComboCtrl* const combo = GetComboCtrl();
    // The hint is painted here just for an empty read-only combo, which has no text control to
    // show one.
    if (combo == nullptr || !combo->HasFlag(wxCB_READONLY) || !combo->GetValue().empty())
        return;
    const wxString hint = combo->GetHint();
    if (hint.empty())
        return;
    dc.SetFont(combo->GetFont());
    dc.SetTextForeground(systemColour(17));
    // Centres the line vertically: a height of 24 with 16 pixel characters starts 4 pixels down.
    // An unset margin of -1 counts as 0.
    dc.DrawText(hint, rect.x + std::max(combo->GetMargins().x, 0) + 3, rect.y + (rect.height - dc.GetCharHeight()) / 2);
}

wxSize ListViewComboPopup::GetAdjustedSize(int minWidth, int /*prefHeight*/, int maxHeight)
{
    wxSize best = GetBestSize();
    // The measured height of the rows replaces the list's own best height when there is one. A
    // maxHeight of 0 or less sets no limit beyond that height.
    const int rowsHeight = listRowsHeight(this);
    if (rowsHeight > 0)
        best.y = rowsHeight;
    return fittedPopupSize(best, minWidth, maxHeight > 0 ? maxHeight : best.y);
}

void ListViewComboPopup::DoClear()
{
    // Both rows are forgotten before the items go, so neither index can refer to a removed row.
    popupValue = -1;
    hoverRow = -1;
    wxListBox::DoClear();
}

void ListViewComboPopup::choose()
{
    // The popup is closed before anyone is told, so slots run with the list already dismissed.
    Dismiss();
    if (wxComboCtrl* const combo = GetComboCtrl()) {
        const wxString shown = GetStringValue();
        // SetText changes the shown text without going back through the popup, and also works for
        // a read-only combo.
        if (combo->GetValue() != shown)
            combo->SetText(shown);
    }
    // Connected to ComboBox::syncSelection, which stays silent when the same row was picked again.
    chosen.emit();
}

void ListViewComboPopup::onMotion(wxMouseEvent& event)
{
    // Follows the mouse with the highlight but leaves popupValue alone, so closing the list
    // without a click keeps the old choice. Off the rows, the last highlighted one stays.
    const int row = HitTest(event.GetPosition());
    if (row != wxNOT_FOUND) {
        SetSelection(row);
        hoverRow = row;
    }
    event.Skip();
}

// The press takes over the row and the release closes the list and reports. Neither event is
// skipped, so the list box's own click handling does not run.
void ListViewComboPopup::onLeftDown(wxMouseEvent& /*event*/)
{
    select(hoverRow);
}

void ListViewComboPopup::onLeftUp(wxMouseEvent& /*event*/)
{
    choose();
}

void ListViewComboPopup::onKeyDown(wxKeyEvent& event)
{
    if (event.GetModifiers() != 0) {
        event.Skip();
        return;
    }
    const int key = event.GetKeyCode();
    if (isEnterKey(key)) {
        select(hoverRow);
        choose();
        return;
    }
    if (key == WXK_UP || key == WXK_DOWN) {
        const int rows = static_cast<int>(GetCount());
        const int target = moveTarget(GetSelection(), key == WXK_UP ? -1 : 1, rows);
        // Up and Down move just the highlight; Enter makes it the value. The check is needed
        // because moveTarget returns 0 for an empty list.
        if (rows > 0) {
            SetSelection(target);
            hoverRow = target;
        }
        return;
    }
    event.Skip();
}

// --- ComboRows ---

template <class Derived>
void ComboRows<Derived>::appendItems(const std::vector<String>& items)
{
    for (const String& item : items)
        self().items().Append(item);
}

template <class Derived>
void ComboRows<Derived>::append(const String& text, void* data)
{
    self().items().Append(text, data);
}

template <class Derived>
int ComboRows<Derived>::count() const
{
    return static_cast<int>(self().items().GetCount());
}

template <class Derived>
String ComboRows<Derived>::itemText(int row) const
{
    if (row < 0 || row >= count())
        return String();
    return self().items().GetString(static_cast<unsigned>(row));
}

template <class Derived>
void* ComboRows<Derived>::clientObject(int row) const
{
    const wxItemContainer& items = self().items();
    // The container must hold untyped data before GetClientData may be asked, as it asserts
    // otherwise.
    if (row < 0 || row >= count() || !items.HasClientUntypedData())
        return nullptr;
    return items.GetClientData(static_cast<unsigned>(row));
}

// setSelection applies the row and syncSelection reports it. ComboBox refuses the row it already
// has, while ComboBoxNative accepts it and relies on syncSelection to see no change.
template <class Derived>
void ComboRows<Derived>::selectRow(int row)
{
    if (self().setSelection(row))
        self().syncSelection();
}

// Stops at the first and last row. With nothing selected (-1), a step of 1 selects row 0.
template <class Derived>
void ComboRows<Derived>::moveSelection(int step)
{
    const int rows = count();
    if (rows < 1)
        return;
    selectRow(moveTarget(self().currentRow(), step, rows));
}

template <class Derived>
void ComboRows<Derived>::setHint(const String& text)
{
    // Kept besides the base class's copy because onThemedPaint draws the hint from here.
    m_hint = text;
    self().SetHint(text);
    self().Refresh();
}

template <class Derived>
bool ComboRows<Derived>::keepsKey(const wxKeyEvent& key) const
{
    return isTextEntryKey(keyRecordOf(key));
}

// Emits three signals in a fixed order and stops as soon as a slot has destroyed the combo. The
// last one reads text and row afresh, so it reflects a selection moved by an earlier slot. Callers
// that go on afterwards need a guard of their own.
template <class Derived>
void ComboRows<Derived>::onSelectionChanged(int row)
{
    const GuardedPtr<Derived> guard(&self());
    currentIndexChanged.emit(row);
    if (guard.get() == nullptr)
        return;
    currentTextChanged.emit(self().GetValue());
    if (guard.get() == nullptr)
        return;
    itemSelected.emit(self().GetValue(), clientObject(self().currentRow()));
}

// Returns false only when a slot destroyed the combo, and the caller must then return at once.
// True means carry on with the key, even if it has just selected a row. Editable combos skip the
// search, since their keys are text.
template <class Derived>
bool ComboRows<Derived>::typeAheadKey(const wxKeyEvent& event)
{
    if (!self().HasFlag(wxCB_READONLY))
        return true;
    const long stamp = event.GetTimestamp();
    // Noted for every key, before the printable test, so keys that type nothing are seen as well.
    m_typeAhead.noteStamp(stamp);
    const int key = event.GetKeyCode();
    if (!isPrintableKey(key))
        return true;
    const GuardedPtr<Derived> guard(&self());
    const RowText text = [this](int row) { return itemText(row).ToStdWstring(); };
    // With multiCharTypeAhead the search uses the text collected so far, otherwise this one
    // character and the current row.
    const int row = multiCharTypeAhead
                        ? findBestMatch(count(), text, m_typeAhead.add(stamp, static_cast<wchar_t>(key)))
                        : findByFirstChar(count(), text, self().currentRow(), static_cast<wchar_t>(key));
    if (row >= 0)
        selectRow(row);
    return guard.get() != nullptr;
}

// The members are defined in this source file, so each class built on ComboRows needs its
// instantiation here or it will not link.
template class ComboRows<ComboBox>;
template class ComboRows<ComboBoxNative>;

// --- ComboBox ---

wxBEGIN_EVENT_TABLE(ComboBox, wxComboCtrl)
    EVT_TEXT(wxID_ANY, ComboBox::onText)
    EVT_MOUSEWHEEL(ComboBox::onMouseWheel)
    EVT_KEY_DOWN(ComboBox::onKeyDown)
    EVT_LEAVE_WINDOW(ComboBox::onLeave)
wxEND_EVENT_TABLE()

ComboBox::ComboBox(wxWindow* parent, long style)
    : wxComboCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                  darkModeBorderStyle(style) | wxTE_PROCESS_ENTER, wxDefaultValidator, L"comboBox")
{
    init();
}

ComboBox::ComboBox(wxWindow* parent, const String& value, const std::vector<String>& choices, long style)
    : ComboBox(parent, style)
{
    appendItems(choices);
    // The rows must be in place first, so that the popup can find the one carrying the value. No
    // slot is connected yet, so the sync merely sets the starting row.
    SetValue(value);
    syncSelection();
}

ComboBox::~ComboBox() = default;

void ComboBox::init()
{
    // Runs before createPopup, which copies the combo's colours to the list.
    applyTheme();
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    createPopup();
    SetBackgroundColour(systemColour(5));
    // A read-only combo has no text control. Mouse events do not propagate to the parent, so
    // leaving by way of the text or the button has to be bound separately.
    if (wxTextCtrl* const text = GetTextCtrl()) {
        text->Bind(wxEVT_TEXT_ENTER, &ComboBox::onTextEnter, this);
        text->Bind(wxEVT_LEAVE_WINDOW, &ComboBox::onLeave, this);
    }
    if (wxWindow* const button = GetButton())
        button->Bind(wxEVT_LEAVE_WINDOW, &ComboBox::onLeave, this);
    refreshLater.connect(this, [this] {
        Refresh();
        Update();
    });
    postRefresh();
}

void ComboBox::applyTheme()
{
    if (!isDarkTheme())
        return;
    applyDarkComboColours(this);
    // Bound in the dark theme only; otherwise wxComboCtrl paints itself.
    Bind(wxEVT_PAINT, &ComboBox::onThemedPaint, this);
}

void ComboBox::createPopup()
{
    auto popup = std::make_unique<ListViewComboPopup>();
    SetPopupControl(popup.get());
    m_popup = popup.release();   // the combo owns its popup from here
    m_popup->SetBackgroundColour(GetBackgroundColour());
    m_popup->SetForegroundColour(GetForegroundColour());
    m_popup->chosen.connect(this, &ComboBox::syncSelection);
}

void ComboBox::postRefresh()
{
    postSignal(refreshLater);
}

int ComboBox::currentRow() const
{
    return m_popup->popupValue;
}

void ComboBox::clear()
{
    // Clearing the list resets popupValue to -1, so setValueText then finds no row and reports the
    // loss of a selection.
    m_popup->Clear();
    setValueText(String());
}

// False means nothing was done, either because the row is already selected or because it is past
// the end. Any negative row clears selection and text.
bool ComboBox::setSelection(int row)
{
    if (row == m_popup->popupValue)
        return false;
    if (row < 0) {
        m_popup->select(-1);
        SetText(wxString());
        return true;
    }
    if (row >= count())
        return false;
    // Must precede SetText, because GetStringValue reads the row set here.
    m_popup->select(row);
    SetText(m_popup->GetStringValue());
    return true;
}

void ComboBox::syncSelection()
{
    const int row = m_popup->popupValue;
    if (row == m_lastSelection)
        return;
    // Stored before the signals go out, so a slot that leads back here does not report the same
    // row again.
    m_lastSelection = row;
    onSelectionChanged(row);
}

// A read-only combo can show just texts from its list: an unknown one leaves it empty with row -1.
// An editable combo shows any text, with row -1 if no row carries it. Changes are reported at
// once, without syncSelection.
bool ComboBox::setValueText(const String& text)
{
    m_popup->SetStringValue(text);
    const wxString carried = m_popup->GetStringValue();
    bool changed = false;
    if (HasFlag(wxCB_READONLY)) {
        SetText(carried);
        changed = m_popup->popupValue != m_lastSelection;
        if (changed)
            m_lastSelection = m_popup->popupValue;
    } else {
        wxTextCtrl* const field = GetTextCtrl();
        // The reported row is the one carrying the text, or none; a new row under the same
        // text is a change as well, or it would never be reported.
        const int row = carried == text ? m_popup->popupValue : -1;
        // Has to be worked out before SetText and the new m_lastSelection overwrite the old state
        // it compares with.
        changed = field == nullptr || field->GetValue() != text || row != m_lastSelection;
        SetText(text);
        m_lastSelection = row;
    }
    if (changed)
        onSelectionChanged(m_lastSelection);
    // Reads a local variable, so it holds even if a slot destroyed the combo.
    return changed;
}

void ComboBox::enableDoubleClickCycling()
{
    wxTextCtrl* const field = GetTextCtrl();
    // An earlier binding is removed first; bound twice, one double click would advance two rows.
    if (m_doubleClickBound && field != nullptr)
        field->Unbind(wxEVT_LEFT_DCLICK, &ComboBox::onDoubleClick, this);
    m_doubleClickBound = false;
    if (field != nullptr) {
        field->Bind(wxEVT_LEFT_DCLICK, &ComboBox::onDoubleClick, this);
        m_doubleClickBound = true;
    }
}

void ComboBox::onDoubleClick(wxMouseEvent& /*event*/)
{
    const int rows = count();
    if (rows <= 0)
        return;
    // Wraps around, unlike the arrow keys: in 3 rows, row 2 is followed by row 0. With nothing
    // selected the first row is next.
    const int next = m_popup->popupValue + 1;
    selectRow(next >= rows ? 0 : next);
}

wxSize ComboBox::itemsBestSize() const
{
    // GTK has no scroll-bar arrow metric; the scroll bar's width stands in for it.
    int arrow = wxSystemSettings::GetMetric(wxSYS_VSCROLL_ARROW_X, this);
    if (arrow < 0)
        arrow = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    wxScreenDC dc;
    dc.SetFont(GetFont());
    int widest = 0;
    for (int row = 0, rows = count(); row < rows; ++row)
        widest = std::max(widest, dc.GetTextExtent(itemText(row)).x);
    // An arrow 16 wide and a widest item of 60 give 16 + 8 + 60 = 84. Without items, room for the
    // arrow and the padding remains.
    return wxSize(std::max(arrow, 0) + 8 + widest, defaultGuiFontHeight() + 8);
}

void ComboBox::fitMinSizeToItems()
{
    SetMinSize(itemsBestSize());
}

void ComboBox::fitInitialSizeToItems()
{
    SetInitialSize(itemsBestSize());
}

int ComboBox::faceState() const
{
    return comboFaceState(*this);
}

bool ComboBox::Show(bool show)
{
    if (show)
        postRefresh();
    return wxComboCtrl::Show(show);
}

void ComboBox::onKeyDown(wxKeyEvent& event)
{
    if (!typeAheadKey(event))
        return;
    const int key = event.GetKeyCode();
    switch (key) {
    case WXK_TAB:
        navigateByTab(this, event);
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // Brings the list's highlight back to the row in force.
        m_popup->select(m_popup->popupValue);
        // With the list open, Enter is not passed on as enterPressed.
        if (!IsPopupShown())
            enterPressed.emit();
        return;
    case WXK_UP:
        moveSelection(-1);
        return;
    case WXK_DOWN:
        // Alt alone with Down opens the list; any other combination moves the selection.
        if (event.GetModifiers() == wxMOD_ALT)
            ShowPopup();
        else
            moveSelection(1);
        return;
    default:
        event.Skip();
    }
}

void ComboBox::onMouseWheel(wxMouseEvent& event)
{
    const int rows = comboWheelAccumulator().add(event.GetWheelRotation(), event.GetWheelDelta());
    // Rotation too small for a whole row yields 0 and moves nothing.
    if (rows != 0)
        moveSelection(rows);
}

void ComboBox::onTextEnter(wxCommandEvent& /*event*/)
{
    enterOrNavigate(this, enterPressed);
}

void ComboBox::onText(wxCommandEvent& /*event*/)
{
    // Typing alone does not alter popupValue, so this reports just a row changed by other means.
    syncSelection();
}

void ComboBox::onLeave(wxMouseEvent& event)
{
    postRefresh();
    Refresh();
    event.Skip();
}

void ComboBox::onThemedPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    const ComboThemeColours colours =
        comboThemeColours(GetBackgroundColour(), GetForegroundColour(), IsEnabled(), faceState(), systemColour);
    // The frame is drawn only when the window itself has a border.
    drawComboFace(dc, GetClientRect(), colours, GetValue(), m_hint, GetButtonSize().x,
                  GetWindowBorderSize() != wxSize(0, 0));
}

// --- ComboBoxNative ---

wxBEGIN_EVENT_TABLE(ComboBoxNative, wxComboBox)
    EVT_COMBOBOX(wxID_ANY, ComboBoxNative::onComboBox)
    EVT_TEXT_ENTER(wxID_ANY, ComboBoxNative::onTextEnter)
    EVT_KEY_DOWN(ComboBoxNative::onKeyDown)
    EVT_LEAVE_WINDOW(ComboBoxNative::onLeave)
wxEND_EVENT_TABLE()

ComboBoxNative::ComboBoxNative(wxWindow* parent, long style)
    : wxComboBox(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                 darkModeBorderStyle(style) | wxTE_PROCESS_ENTER, wxDefaultValidator, L"comboBox")
{
    applyTheme();
}

ComboBoxNative::~ComboBoxNative() = default;

void ComboBoxNative::applyTheme()
{
    // GTK draws the native combo in the dark variant of its theme; only the colours follow.
    if (!isDarkTheme())
        return;
    applyExplorerTheme(this);
    SetBackgroundColour(systemColour(5));
    SetForegroundColour(systemColour(8));
}

void ComboBoxNative::clear()
{
    Clear();
    SetValue(wxString());
    syncSelection();
}

bool ComboBoxNative::setSelection(int row)
{
    // The row already selected is accepted here too, as syncSelection filters out repeats.
    // SetSelection sends no event, so the caller has to sync.
    if (row >= count())
        return false;
    if (row < 0) {
        SetSelection(wxNOT_FOUND);
        // GTK keeps the old text in the entry of a read-only combo.
        if (!GetValue().empty())
            ChangeValue(wxString());
        return true;
    }
    SetSelection(row);
    return true;
}

void ComboBoxNative::syncSelection()
{
    // Needed because Refresh follows the signals, whose slots may destroy the combo.
    const GuardedPtr<ComboBoxNative> self(this);
    const int row = GetSelection();
    if (row != m_lastSelection) {
        m_lastSelection = row;
        onSelectionChanged(row);
        if (self.get() == nullptr)
            return;
    }
    Refresh();
}

void ComboBoxNative::setValueSilently(const String& text)
{
    SetValue(text);
    // Taken over without a signal, so the next syncSelection does not report this row late.
    m_lastSelection = GetSelection();
}

void ComboBoxNative::onKeyDown(wxKeyEvent& event)
{
    // False means the combo no longer exists.
    if (!typeAheadKey(event))
        return;
    const int key = event.GetKeyCode();
    switch (key) {
    case WXK_TAB:
        navigateByTab(this, event);
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        enterPressed.emit();
        return;
    case WXK_UP:
        moveSelection(-1);
        return;
    default:
        // Down included: the native control moves its own selection and reports it.
        event.Skip();
    }
}

void ComboBoxNative::onTextEnter(wxCommandEvent& /*event*/)
{
    enterOrNavigate(this, enterPressed);
}

void ComboBoxNative::onComboBox(wxCommandEvent& /*event*/)
{
    syncSelection();
}

void ComboBoxNative::onLeave(wxMouseEvent& event)
{
    Refresh();
    event.Skip();
}

// Paints from back to front: the button face goes over the text, so a value that runs into the
// button area is covered there, and the arrow comes last.
void drawComboFace(wxDC& dc, const wxRect& client, const ComboThemeColours& colours, const String& value,
                   const String& hint, int buttonWidth, bool drawBorder)
{
    dc.SetBackground(wxBrush(colours.background));
    dc.Clear();
    const bool showHint = value.empty();
    const String& text = showHint ? hint : value;
    dc.SetTextForeground(showHint ? systemColour(17) : colours.text);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // An empty string has no height of its own, so the character height stands in for the layout.
    const int textHeight = text.empty() ? dc.GetCharHeight() : dc.GetTextExtent(text).y;
    const ComboFaceGeometry face = comboFaceGeometry(client, buttonWidth, textHeight, dc.GetCharWidth());
    if (!text.empty())
        dc.DrawText(text, face.textAt);

    dc.SetBrush(wxBrush(colours.buttonFace));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(face.button);

    if (drawBorder) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(colours.border, 1));
        dc.DrawRectangle(face.border);
    }

    dc.SetBrush(wxBrush(colours.arrow));
    dc.SetPen(*wxTRANSPARENT_PEN);
    wxPoint points[4] = {face.arrow[0], face.arrow[1], face.arrow[2], face.arrow[3]};
    dc.DrawPolygon(4, points, 0, 0, wxODDEVEN_RULE);
}

} // namespace kelm::gui::wx
