// The general-purpose list model for tables without a model class of their own: rows of
// shared items that store any number of role values, optionally split into one cell item per
// column, under a list of column titles.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_variant.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

#include <map>
#include <utility>
#include <vector>

namespace kelm {

class StandardModelItem : public RCObject
{
public:
    explicit StandardModelItem(int flags);
    // The first constructor, then setText(text).
    StandardModelItem(const String& text, int flags);

    // The row's flags; the cells' own flags are not consulted for the row.
    int flags() const { return m_flags; }

    // The stored value, or a shared Empty variant.
    const Variant& data(int role) const;
    // Stores, inserting or replacing; always true.
    bool setData(int role, const Variant& value);

    // Without cells column 0 is the item itself and other columns are Empty; with cells, the
    // cell of the column answers (Empty for a missing or null cell).
    const Variant& data(int role, int column) const;
    // Without cells only column 0 stores; with cells the column's cell stores. False when
    // nothing could store the value.
    bool setData(int role, const Variant& value, int column);

    int columnSpan() const { return m_columnSpan; }
    int rowSpan() const { return m_rowSpan; }
    void setColumnSpan(int span) { m_columnSpan = span; }
    void setRowSpan(int span) { m_rowSpan = span; }
    // Without cells the item's span; with cells the cell's, 1 for a missing cell.
    int columnSpanOf(int column) const;

    void addCell(RCPtr<StandardModelItem> cell);
    const std::vector<RCPtr<StandardModelItem>>& cells() const { return m_cells; }

    void setText(const String& text);       // ValueRole::DisplayText
    void setEditText(const String& text);   // ValueRole::EditText
    void setImage(const VariantIcon& icon); // ValueRole::Image
    const Variant& userData() const;        // ValueRole::UserData
    void setUserData(const Variant& value);

    // data(role, column) as text.
    String cellText(int role, int column) const;

private:
    // The cell of column; null without cells, outside them, or for a null cell.
    StandardModelItem* cellAt(int column) const;

    int m_flags;
    std::map<int, Variant> m_values;
    std::vector<RCPtr<StandardModelItem>> m_cells;
    int m_columnSpan = 1;
    int m_rowSpan = 1;
};

// The items answer every cell question themselves; the traits only give the text that
// sorting compares.
class StandardModelItemTraits : public ModelTraits<RCPtr<StandardModelItem>>
{
public:
    String getDisplayText(const RCPtr<StandardModelItem>& row, int column) const override;
};

class StandardItemModel : public DequeModel<RCPtr<StandardModelItem>, StandardModelItemTraits>
{
public:
    // No rows, no row template, one column with an empty title.
    StandardItemModel();

    const std::vector<String>& columnTitles() const { return m_columnTitles; }
    void setColumnTitles(std::vector<String> titles) { m_columnTitles = std::move(titles); }

    using Model::rowCount;
    int columnCount(const ModelIndex& parent) const override;
    String columnTitle(int column, const ModelIndex& parent) const override;
    // The interface's header: the title of the index's column for ValueRole::DisplayText.
    Variant headerData(const ModelIndex& index, int role) const override;
    String displayText(const ModelIndex& index, int role) const override;
    Variant data(const ModelIndex& index, int role) const override;
    Variant columnValue(const ModelIndex& index, int role) const override;
    // Stores into the row item's cell and announces it; there is no new-row rule.
    bool setData(const ModelIndex& index, int role, const Variant& value) override;
    int flags(const ModelIndex& index) const override;
    int columnSpan(const ModelIndex& index) const override;
    int rowSpan(const ModelIndex& index) const override;

    // The ValueRole::Image value of item's cell in index's column: an icon drawn to size (the
    // empty icon gives an invalid bitmap), a bitmap as it is, anything else an invalid bitmap.
    wxBitmap cellImage(const StandardModelItem& item, const wxSize& size, const ModelIndex& index) const;
    // Every column's picture is its cell image at imageSize; there is no selected picture.
    wxBitmap cellPicture(const ModelIndex& index, bool selected, const wxWindow* window,
                         const wxSize& imageSize) const override;

private:
    // The row item of an index that passes isValidIndex; null otherwise.
    StandardModelItem* itemAt(const ModelIndex& index) const;

    std::vector<String> m_columnTitles;
};

} // namespace kelm
