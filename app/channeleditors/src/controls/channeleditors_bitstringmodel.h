// BitStringModel: a text channel's items as the rows of a grid, with one empty row after them
// that becomes a new item when one of its cells is edited. The column set decides the form:
// simple ("Value", "Text") or advanced ("Mask", "Priority", "Text"); "Value" and "Mask" are
// two views of the same stored number. Each cell edits in place (a decimal number edit or a
// text edit), and each commit is one undo step of the item operations.
#pragma once

#include "channels/setup_bitstringitems.h"

#include "base/kelm_string.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_modeladdtraits.h"

#include <vector>

class wxWindow;

class BitStringModelTraits : public kelm::ModelTraits<BitStringModelBase::Row>
{
public:
    BitStringModelTraits() = default;
    // The columns' functions refer to this object.
    BitStringModelTraits(const BitStringModelTraits&) = delete;
    BitStringModelTraits& operator=(const BitStringModelTraits&) = delete;

    void addValueColumn();
    void addMaskColumn();
    void addPriorityColumn();
    void addTextColumn();
    // "Value", "Text".
    void addSimpleColumns();
    // "Mask", "Priority", "Text".
    void addAdvancedColumns();

    // The text whose width, plus 8 pixels, a column starts with.
    const kelm::String& sample(int column) const;
    // That width in the window's font; 0 outside the columns.
    int columnWidth(int column, const wxWindow& window) const;

private:
    Column& addNumberColumn(const wchar_t* title);
    std::vector<kelm::String> m_samples;
};

class BitStringModel : public kelm::ModelAddTraits<BitStringModelBase, BitStringModelTraits>
{
public:
    enum class Form
    {
        Simple,
        Advanced,
    };

    // One append row after the items.
    explicit BitStringModel(Form form);

    Form form() const noexcept { return m_form; }

    // Sets the grid's column widths from the columns' samples in the grid's font.
    template <class Grid>
    void applyColumnWidths(Grid& grid, const wxWindow& window) const
    {
        for (int column = 0; column < traits().columnCount(); ++column)
            grid.setColWidth(column, static_cast<float>(traits().columnWidth(column, window)));
    }

private:
    Form m_form;
};
