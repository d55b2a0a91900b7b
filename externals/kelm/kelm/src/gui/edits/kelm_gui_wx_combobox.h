// The toolkit's choice controls for short fixed lists. ComboBox is a wxComboCtrl whose
// drop-down is our own list (ListViewComboPopup); ComboBoxNative offers the same surface over
// the native wxComboBox. Both report a changed selection once, whatever caused it (mouse or
// keys in the list, keys or wheel on the closed control, text, code), offer type-ahead when
// read-only, step with the arrow keys and the wheel, emit Enter or move the focus on, and
// draw a grey hint. ComboBox paints its own face in the dark theme.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/edits/kelm_gui_choicelogic.h"
#include "gui/commands/kelm_gui_wx_keyfilter.h"

#include <wx/combo.h>
#include <wx/combobox.h>
#include <wx/listbox.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace kelm::gui::wx {

// A row value kept in the row's untyped client data: widened to a pointer-sized word, read
// back at the width of T (a one-byte T compares its low byte only).
template <class T>
void* valueToClientData(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return const_cast<void*>(static_cast<const void*>(value));
    else if constexpr (std::is_enum_v<T>)
        return valueToClientData(static_cast<std::underlying_type_t<T>>(value));
    else
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(static_cast<std::intmax_t>(value)));
}

template <class T>
T valueFromClientData(void* data)
{
    if constexpr (std::is_pointer_v<T>) {
        return static_cast<T>(data);
    } else {
        static_assert(sizeof(T) <= sizeof(std::uintptr_t));
        using Word = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                        std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                           std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
        const auto word = static_cast<Word>(reinterpret_cast<std::uintptr_t>(data));
        if constexpr (std::is_same_v<T, bool>)
            return word != 0;
        else
            return static_cast<T>(word);
    }
}

// The drop-down list: hover follows the mouse, a release chooses; Enter, Up and Down work
// in the open list. Window id 1, name "listBox".
class ListViewComboPopup : public wxListBox, public wxComboPopup
{
public:
    ListViewComboPopup() = default;

    Signal<> chosen;   // a row was chosen and the list closed

    int popupValue = -1;
    int hoverRow = -1;

    void select(int row);

    // wxComboPopup.
    void Init() override;
    bool Create(wxWindow* parent) override;
    wxWindow* GetControl() override { return this; }
    void SetStringValue(const wxString& text) override;
    wxString GetStringValue() const override;
    // As wide as the combo asks and the rows need, as high as the rows need up to maxHeight.
    wxSize GetAdjustedSize(int minWidth, int prefHeight, int maxHeight) override;
    void OnPopup() override;
    // The closed read-only face: GTK's generic combo draws no hint there, so an empty value
    // shows the hint in the grey text colour.
    void PaintComboControl(wxDC& dc, const wxRect& rect) override;

    // Handlers, public so tests can send made events.
    void onMotion(wxMouseEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onKeyDown(wxKeyEvent& event);

protected:
    // Clearing the rows forgets the selection and the hover row too.
    void DoClear() override;

private:
    void choose();

    wxDECLARE_EVENT_TABLE();
};

// What both choice controls keep alike over their rows: the selection signals, value rows,
// stepping, read-only type-ahead and the hint. Derived gives items() (its row container),
// currentRow(), setSelection(row) and syncSelection(); rows are read through items() so the
// same rules serve the popup list and the native control.
template <class Derived>
class ComboRows : public KeptKeys
{
public:
    Signal<const String&> currentTextChanged;
    Signal<const String&, void*> itemSelected;
    Signal<int> currentIndexChanged;
    Signal<> enterPressed;

    bool multiCharTypeAhead = false;

    void appendItems(const std::vector<String>& items);
    // One row carrying data as its untyped client data.
    void append(const String& text, void* data);
    template <class T>
    void appendValue(const String& text, T value)
    {
        append(text, valueToClientData(value));
    }

    int count() const;
    String itemText(int row) const;
    void* clientObject(int row) const;
    // setSelection, then syncSelection when it changed something.
    void selectRow(int row);
    void moveSelection(int step);

    // The first row whose value (at T's width) is value becomes current and is reported;
    // true also when the current row already carries it.
    template <class T>
    bool selectValue(T value)
    {
        const int current = self().currentRow();
        if (current >= 0 && valueFromClientData<T>(clientObject(current)) == value)
            return true;
        for (int row = 0, rows = count(); row < rows; ++row) {
            if (valueFromClientData<T>(clientObject(row)) == value) {
                selectRow(row);
                return true;
            }
        }
        return false;
    }

    void setHint(const String& text);
    const String& hint() const noexcept { return m_hint; }
    int lastSelection() const noexcept { return m_lastSelection; }

    // KeptKeys: text entry stays with the combo, so accelerators never take typed keys.
    bool keepsKey(const wxKeyEvent& key) const override;

    // Reports row: index, then text, then the row's data, stopping once a slot has destroyed
    // the control.
    virtual void onSelectionChanged(int row);

protected:
    ComboRows() = default;

    // Read-only type-ahead: a printable key selects the matching row. False when a slot
    // destroyed the control.
    bool typeAheadKey(const wxKeyEvent& event);

    int m_lastSelection = -1;
    TypeAheadBuffer m_typeAhead;
    String m_hint;

private:
    Derived& self() noexcept { return static_cast<Derived&>(*this); }
    const Derived& self() const noexcept { return static_cast<const Derived&>(*this); }
};

class ComboBox : public wxComboCtrl, public GuardedObject, public ComboRows<ComboBox>
{
public:
    // Name "comboBox"; the style's border follows the dark theme and wxTE_PROCESS_ENTER is
    // added.
    ComboBox(wxWindow* parent, long style = 0);
    ComboBox(wxWindow* parent, const String& value, const std::vector<String>& choices, long style = 0);
    ~ComboBox() override;

    Signal<> refreshLater;   // posted: Refresh then Update after the current event

    ListViewComboPopup* popup() const noexcept { return m_popup; }

    int currentRow() const;
    void clear();
    // Shows row (-1 for none) without a signal; false when row is current or beyond the rows.
    bool setSelection(int row);
    // Reports the selection when it differs from the last reported one.
    void syncSelection();
    // Shows text: read-only, the row carrying it (or nothing); editable, the text itself.
    bool setValueText(const String& text);

    void enableDoubleClickCycling();
    wxSize itemsBestSize() const;
    void fitMinSizeToItems();
    void fitInitialSizeToItems();

    const TypeAheadBuffer& typeAhead() const noexcept { return m_typeAhead; }
    // The state bits of the dark face: focus within, popup shown, mouse inside.
    int faceState() const;

    bool Show(bool show = true) override;

    // Handlers, public so tests can send made events.
    void onKeyDown(wxKeyEvent& event);
    void onMouseWheel(wxMouseEvent& event);
    void onTextEnter(wxCommandEvent& event);
    void onText(wxCommandEvent& event);
    void onLeave(wxMouseEvent& event);
    void onDoubleClick(wxMouseEvent& event);
    void onThemedPaint(wxPaintEvent& event);

private:
    friend class ComboRows<ComboBox>;

    void init();
    void applyTheme();
    void createPopup();
    void postRefresh();
    wxItemContainer& items() noexcept { return *m_popup; }
    const wxItemContainer& items() const noexcept { return *m_popup; }

    ListViewComboPopup* m_popup = nullptr;
    bool m_doubleClickBound = false;

    wxDECLARE_EVENT_TABLE();
};

class ComboBoxNative : public wxComboBox, public GuardedObject, public ComboRows<ComboBoxNative>
{
public:
    ComboBoxNative(wxWindow* parent, long style = 0);
    ~ComboBoxNative() override;

    int currentRow() const { return GetSelection(); }
    void clear();
    bool setSelection(int row);
    void syncSelection();
    // Shows text with no selection signal to follow.
    void setValueSilently(const String& text);

    void onKeyDown(wxKeyEvent& event);
    void onTextEnter(wxCommandEvent& event);
    void onComboBox(wxCommandEvent& event);
    void onLeave(wxMouseEvent& event);

private:
    friend class ComboRows<ComboBoxNative>;

    void applyTheme();
    wxItemContainer& items() noexcept { return *this; }
    const wxItemContainer& items() const noexcept { return *this; }

    wxDECLARE_EVENT_TABLE();
};

extern template class ComboRows<ComboBox>;
extern template class ComboRows<ComboBoxNative>;

// The height a list box needs to show every row without scrolling; -1 when unknown.
int listRowsHeight(wxListBox* list);

// The dark face of a combo: background, text (the hint in grey when value is empty), button
// face, border when drawBorder, and the downward arrow.
void drawComboFace(wxDC& dc, const wxRect& client, const ComboThemeColours& colours, const String& value,
                   const String& hint, int buttonWidth, bool drawBorder);

} // namespace kelm::gui::wx
