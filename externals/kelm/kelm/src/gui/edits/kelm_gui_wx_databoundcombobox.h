// Combo boxes that choose a value rather than a text: every row carries a value of T in its
// untyped client data, and valueChanged reports the value of each newly selected row.
// EnumComboBox lists an enumeration's name table.
#pragma once

#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "data/kelm_enumnametable.h"
#include "gui/edits/kelm_gui_wx_combobox.h"

namespace kelm::gui::wx {

template <class T, class Combo>
class DataBoundComboBoxBase : public Combo
{
public:
    explicit DataBoundComboBoxBase(wxWindow* parent, long style = 0) : Combo(parent, wxCB_READONLY | style) {}

    Signal<T> valueChanged;

    // The value of row, read at T's width; T() beyond the rows.
    T value(int row) const { return valueFromClientData<T>(this->clientObject(row)); }
    T currentValue() const { return value(this->currentRow()); }

    void onSelectionChanged(int row) override
    {
        const GuardedPtr<DataBoundComboBoxBase> self(this);
        Combo::onSelectionChanged(row);
        if (row >= 0 && self.get() != nullptr)
            valueChanged.emit(currentValue());
    }
};

template <class T>
class DataBoundComboBox : public DataBoundComboBoxBase<T, ComboBox>
{
public:
    explicit DataBoundComboBox(wxWindow* parent, long style = 0) : DataBoundComboBoxBase<T, ComboBox>(parent, style) {}
};

template <class T>
class DataBoundComboBoxNative : public DataBoundComboBoxBase<T, ComboBoxNative>
{
public:
    explicit DataBoundComboBoxNative(wxWindow* parent) : DataBoundComboBoxBase<T, ComboBoxNative>(parent) {}
};

// One row per entry of T's name table in the table's name order, the default entry selected
// (row 0 when no entry has the default value), with the selection reported.
template <class T>
class EnumComboBox : public DataBoundComboBox<T>
{
public:
    explicit EnumComboBox(wxWindow* parent) : DataBoundComboBox<T>(parent)
    {
        this->clear();
        const EnumNameTable<T>& table = EnumNameTable<T>::instance();
        for (const auto& [name, value] : table.byName())
            this->appendValue(translate(name), value);
        if (!this->selectValue(table.defaultValue()))
            this->selectRow(0);
    }
};

} // namespace kelm::gui::wx
