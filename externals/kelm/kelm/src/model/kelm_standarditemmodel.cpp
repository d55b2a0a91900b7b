/*
 * Answers table queries by resolving an index to its row item, then to the cell of the column,
 * then to a value stored under the role. A row without cells acts as its own column 0. Reads that
 * miss at some step fall back to a neutral answer such as an empty value, a span of 1 or no flags.
 * Writes made through the model announce the change, while setters called on an item change only
 * its stored values, so views hear nothing of them.
 */
#include "model/kelm_standarditemmodel.h"

#include <utility>

namespace kelm {

namespace {

// The data() readers return references, so a miss needs an object that outlives the call.
const Variant& emptyVariant()
{
    static const Variant value;
    return value;
}

} // namespace

StandardModelItem::StandardModelItem(int flags) : m_flags(flags)
{
}

StandardModelItem::StandardModelItem(const String& text, int flags) : StandardModelItem(flags)
{
    setText(text);
}

const Variant& StandardModelItem::data(int role) const
{
    // find() rather than operator[], so that reading an unset role adds no entry.
    const auto found = m_values.find(role);
    return found != m_values.end() ? found->second : emptyVariant();
}

bool StandardModelItem::setData(int role, const Variant& value)
{
    m_values[role] = value;
    return true;
}

StandardModelItem* StandardModelItem::cellAt(int column) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= m_cells.size())
        return nullptr;
    return m_cells[static_cast<std::size_t>(column)].get();
}

const Variant& StandardModelItem::data(int role, int column) const
{
    // The first addCell() hides the item's own values from this form: an item with text "A" gives
    // "A" for column 0, but after a cell "B" is added column 0 gives "B". data(role) still gives
    // "A".
    if (m_cells.empty())
        return column == 0 ? data(role) : emptyVariant();
    const StandardModelItem* const cell = cellAt(column);
    return cell != nullptr ? cell->data(role) : emptyVariant();
}

bool StandardModelItem::setData(int role, const Variant& value, int column)
{
    if (m_cells.empty())
        return column == 0 && setData(role, value);
    StandardModelItem* const cell = cellAt(column);
    // The cell's two-argument form writes to the cell itself and does not look at cells the cell
    // may have.
    return cell != nullptr && cell->setData(role, value);
}

int StandardModelItem::columnSpanOf(int column) const
{
    // Unlike data(), this ignores the column: an item without cells and with a span of 3 reports 3
    // for column 2 as well.
    if (m_cells.empty())
        return m_columnSpan;
    const StandardModelItem* const cell = cellAt(column);
    return cell != nullptr ? cell->m_columnSpan : 1;
}

// Cells take columns in the order they are added, the first being column 0. A null cell still
// occupies its column.
void StandardModelItem::addCell(RCPtr<StandardModelItem> cell)
{
    m_cells.push_back(std::move(cell));
}

void StandardModelItem::setText(const String& text)
{
    setData(ValueRole::DisplayText, Variant(text));
}

void StandardModelItem::setEditText(const String& text)
{
    setData(ValueRole::EditText, Variant(text));
}

void StandardModelItem::setImage(const VariantIcon& icon)
{
    setData(ValueRole::Image, Variant(icon));
}

const Variant& StandardModelItem::userData() const
{
    return data(ValueRole::UserData);
}

void StandardModelItem::setUserData(const Variant& value)
{
    setData(ValueRole::UserData, value);
}

String StandardModelItem::cellText(int role, int column) const
{
    return data(role, column).toString();
}

String StandardModelItemTraits::getDisplayText(const RCPtr<StandardModelItem>& row, int column) const
{
    return row ? row->cellText(ValueRole::DisplayText, column) : String();
}

StandardItemModel::StandardItemModel() : m_columnTitles(1)
{
}

StandardModelItem* StandardItemModel::itemAt(const ModelIndex& index) const
{
    // The index is checked before rowAt() is called. The result is borrowed from the row and is
    // also null when the row holds a null item.
    return isValidIndex(index) ? rowAt(index.row()).get() : nullptr;
}

int StandardItemModel::columnCount(const ModelIndex& /*parent*/) const
{
    // The titles set the width, not the cells: with three titles and a row of two cells, column 2
    // exists and reads as Empty.
    return narrow_cast<int>(m_columnTitles.size());
}

String StandardItemModel::columnTitle(int column, const ModelIndex& /*parent*/) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= m_columnTitles.size())
        return String();
    return m_columnTitles[static_cast<std::size_t>(column)];
}

Variant StandardItemModel::headerData(const ModelIndex& index, int role) const
{
    return Model::headerData(index, role);
}

String StandardItemModel::displayText(const ModelIndex& index, int role) const
{
    const StandardModelItem* const item = itemAt(index);
    return item != nullptr ? item->cellText(role, index.column()) : String();
}

Variant StandardItemModel::data(const ModelIndex& index, int role) const
{
    const StandardModelItem* const item = itemAt(index);
    return item != nullptr ? item->data(role, index.column()) : Variant();
}

Variant StandardItemModel::columnValue(const ModelIndex& index, int role) const
{
    // The qualified call bypasses virtual dispatch, so a subclass that overrides data() does not
    // change this result.
    return StandardItemModel::data(index, role);
}

bool StandardItemModel::setData(const ModelIndex& index, int role, const Variant& value)
{
    StandardModelItem* const item = itemAt(index);
    if (item == nullptr || !item->setData(role, value, index.column()))
        return false;
    // Emitted after the store, so listeners read the new value; a refused write announces nothing,
    // but storing an equal value still does.
    emitChanged(ModelSelection(index));
    return true;
}

int StandardItemModel::flags(const ModelIndex& index) const
{
    const StandardModelItem* const item = itemAt(index);
    return item != nullptr ? item->flags() : 0;
}

int StandardItemModel::columnSpan(const ModelIndex& index) const
{
    const StandardModelItem* const item = itemAt(index);
    return item != nullptr ? item->columnSpanOf(index.column()) : 1;
}

wxBitmap StandardItemModel::cellImage(const StandardModelItem& item, const wxSize& size,
                                      const ModelIndex& index) const
{
    // Only the column is taken from index; the values come from the item passed in.
    return modelPictureBitmap(item.data(ValueRole::Image, index.column()), nullptr, size);
}

wxBitmap StandardItemModel::cellPicture(const ModelIndex& index, bool /*selected*/, const wxWindow* /*window*/,
                                        const wxSize& imageSize) const
{
    const StandardModelItem* const item = itemAt(index);
    return item != nullptr ? cellImage(*item, imageSize, index) : wxBitmap();
}

int StandardItemModel::rowSpan(const ModelIndex& index) const
{
    const StandardModelItem* const item = itemAt(index);
    // Taken from the row item for every column, whereas columnSpan() asks the cell.
    return item != nullptr ? item->rowSpan() : 1;
}

} // namespace kelm
