// Column traits: a table describes its columns once, as FieldTraitsColumn descriptors over its
// row type (how to title, show, colour, set and edit a row's value), and the list and tree
// models answer every cell question from those descriptors.
#pragma once

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "base/kelm_string.h"
#include "data/kelm_variant.h"
#include "model/kelm_model.h"
#include "model/kelm_modeleditorfactory.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class wxWindow;

namespace kelm {

// What a column's custom drawing gets; the grid cell renderers define it.
struct FieldTraitsDrawParams;

// Built for every editor a column's editor factory is asked for.
struct FieldTraitsEditorParams
{
    Model* model = nullptr;
    gui::wx::ModelEditorFactory* factory = nullptr;   // the same model, as editor factory
    wxWindow* parent = nullptr;
    ModelIndex index;                                  // the cell, in the model's own terms
    gui::wx::ModelEditorStyle style;
    ModelEditorHost* host = nullptr;                   // may be null
    bool startedByTyping = false;                      // the typed character replaces the value
};

// One column of a traits object. Every function member may be empty; each gets the row value.
template <class T>
struct FieldTraitsColumn
{
    using TextFunction = std::function<String(const T&)>;
    using ValueFunction = std::function<Variant(const T&)>;
    using SetFunction = std::function<bool(T&, const Variant&)>;
    using AttributeFunction = std::function<std::optional<ModelColour>(const T&)>;

    String title;
    std::function<String()> titleFunction;   // replaces title when set
    String headerEditText;                    // the header's ValueRole::EditText
    int attribute = -1;                       // ValueRole::Attribute: the key grids keep widths under
    int flags = 0;                            // answered with ModelFlag::Default added
    std::function<int(const T&)> flagsFunction;   // replaces flags and the default entirely
    TextFunction displayText;                 // ValueRole::DisplayText
    TextFunction editText;                    // ValueRole::EditText
    std::map<int, TextFunction> texts;        // the other roles' texts
    // Asked first for every role; an Empty answer passes the question on.
    std::function<Variant(const T&, const ModelIndex&, int)> data;
    std::map<int, ValueFunction> values;
    // Tried first by setData; true when it took the value.
    std::function<bool(T&, const ModelIndex&, int, const Variant&)> setter;
    std::map<int, SetFunction> setters;
    std::map<int, AttributeFunction> attributes;
    std::function<Variant(int)> columnData;   // the header row (row -1)
    bool icon = false;                        // the column draws ValueRole::Image before its text
    std::function<wxWindow*(T&, const FieldTraitsEditorParams&)> editorFactory;
    std::function<bool(const T&, const FieldTraitsDrawParams&)> draw;   // true when it drew the cell
};

// Binds role of column to a row's value: getter(row) is read (a member pointer or any callable
// whose result a Variant takes), and setter(row, value), when given, writes; a setter without
// a bool result counts as having taken the value.
template <class T, class Getter, class Setter = std::nullptr_t>
void bindValue(FieldTraitsColumn<T>& column, int role, Getter getter, Setter setter = nullptr)
{
    column.values[role] = [getter](const T& row) { return Variant(std::invoke(getter, row)); };
    if constexpr (!std::is_null_pointer_v<Setter>) {
        column.setters[role] = [setter](T& row, const Variant& value) {
            if constexpr (std::is_void_v<std::invoke_result_t<const Setter&, T&, const Variant&>>) {
                std::invoke(setter, row, value);
                return true;
            } else {
                return static_cast<bool>(std::invoke(setter, row, value));
            }
        };
    }
}

// The two flags that the column editors of one traits object share (see
// gui/kelm_gui_wx_columneditorslot.h): whether an editor is writing a value just now, and
// whether a committed edit closes the cell editor. Both start false.
class ModelTraitsFlags
{
public:
    bool updating() const noexcept { return m_updating; }
    void setUpdating(bool updating) noexcept { m_updating = updating; }
    bool closeOnCommit() const noexcept { return m_closeOnCommit; }
    void setCloseOnCommit(bool close) noexcept { m_closeOnCommit = close; }

protected:
    ModelTraitsFlags() = default;
    ModelTraitsFlags(const ModelTraitsFlags&) = default;
    ModelTraitsFlags& operator=(const ModelTraitsFlags&) = default;
    ~ModelTraitsFlags() = default;

private:
    bool m_updating = false;
    bool m_closeOnCommit = false;
};

// The base of traits classes: the ordered columns, the model's highlight colour, which cells
// flagged ModelFlag::Highlight take as background while it is set, and the editors' flags.
template <class T>
class ModelTraits : public ModelTraitsFlags
{
public:
    using Row = T;
    using Column = FieldTraitsColumn<T>;

    virtual ~ModelTraits() = default;

    // The text sorting compares. Traits whose models sort override it.
    virtual String getDisplayText(const T& /*row*/, int /*column*/) const
    {
        throw InternalException(String(L"ModelTraits: Unexpected function call getDisplayText"));
    }

    // The number of columns; raises narrow_cast_error beyond int.
    int columnCount() const { return narrow_cast<int>(m_columns.size()); }
    const std::vector<Column>& columns() const { return m_columns; }
    // Null outside the columns.
    const Column* column(int index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= m_columns.size())
            return nullptr;
        return &m_columns[static_cast<std::size_t>(index)];
    }
    // For the view that fills a column's drawing and editor slots after the columns are built.
    Column* column(int index)
    {
        return const_cast<Column*>(static_cast<const ModelTraits&>(*this).column(index));
    }
    // Drops every column, for a model that rebuilds its column set.
    void clearColumns() { m_columns.clear(); }
    // The new last column, valid until the next one is added.
    Column& addColumn(const String& title)
    {
        m_columns.emplace_back();
        m_columns.back().title = title;
        return m_columns.back();
    }

    const std::optional<ModelColour>& highlightColour() const { return m_highlightColour; }
    void setHighlightColour(std::optional<ModelColour> colour) { m_highlightColour = colour; }

protected:
    ModelTraits() = default;
    ModelTraits(const ModelTraits&) = default;
    ModelTraits& operator=(const ModelTraits&) = default;

private:
    std::vector<Column> m_columns;
    std::optional<ModelColour> m_highlightColour;
};

// The text of a single-value row: a String as it is, an unsigned number in decimal, a pair by
// its first member.
template <class T>
String standardFieldText(const T& row)
{
    if constexpr (std::is_convertible_v<const T&, const String&>) {
        return row;
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>) {
        return String::number(static_cast<unsigned long long>(row));
    } else {
        return standardFieldText(row.first);
    }
}

// One column showing the row itself in the display and edit roles; nothing can be set.
template <class T>
class StandardFieldTraits : public ModelTraits<T>
{
public:
    StandardFieldTraits()
    {
        auto& column = this->addColumn(String());
        column.displayText = [](const T& row) { return standardFieldText(row); };
        column.editText = column.displayText;
    }

    String getDisplayText(const T& row, int /*column*/) const override { return standardFieldText(row); }
};

// The cell answers of traits columns, shared by the list and tree models. The model passes
// itself for the fallbacks that ask it again.
namespace field_traits {

inline String titleOf(const auto* column)
{
    if (column == nullptr)
        return String();
    return column->titleFunction ? column->titleFunction() : column->title;
}

// DisplayText falls back to the Value data as text, EditText to the DisplayText.
template <class T>
String text(const Model& model, const FieldTraitsColumn<T>& column, const T& row, const ModelIndex& index, int role)
{
    if (role == ValueRole::DisplayText)
        return column.displayText ? column.displayText(row) : model.data(index, ValueRole::Value).toString();
    if (role == ValueRole::EditText)
        return column.editText ? column.editText(row) : model.displayText(index, ValueRole::DisplayText);
    const auto found = column.texts.find(role);
    return found != column.texts.end() && found->second ? found->second(row) : String();
}

// The data function (when it answers), the role's value function, the tag for
// ValueRole::Attribute, else Empty.
template <class T>
Variant value(const FieldTraitsColumn<T>& column, const T& row, const ModelIndex& index, int role)
{
    if (column.data) {
        Variant answer = column.data(row, index, role);
        if (answer.kind() != VariantKind::Empty)
            return answer;
    }
    const auto found = column.values.find(role);
    if (found != column.values.end() && found->second)
        return found->second(row);
    if (role == ValueRole::Attribute)
        return Variant(static_cast<std::int32_t>(column.attribute));
    return Variant();
}

// The header row's data (row -1): the column data function when it answers, the tag for
// ValueRole::Attribute (-1 without a column), else Empty.
template <class T>
Variant headerRowValue(const FieldTraitsColumn<T>* column, int role)
{
    if (column != nullptr && column->columnData) {
        Variant answer = column->columnData(role);
        if (answer.kind() != VariantKind::Empty)
            return answer;
    }
    if (role == ValueRole::Attribute)
        return Variant(static_cast<std::int32_t>(column != nullptr ? column->attribute : -1));
    return Variant();
}

// The column header: its title (empty outside the columns), header edit text and tag.
template <class T>
Variant header(const FieldTraitsColumn<T>* column, int role)
{
    if (role == ValueRole::DisplayText)
        return Variant(titleOf(column));
    if (column == nullptr)
        return Variant();
    if (role == ValueRole::EditText)
        return Variant(column->headerEditText);
    if (role == ValueRole::Attribute)
        return Variant(static_cast<std::int32_t>(column->attribute));
    return Variant();
}

// ModelFlag::Default outside the columns.
template <class T>
int flags(const FieldTraitsColumn<T>* column, const T& row)
{
    if (column == nullptr)
        return ModelFlag::Default;
    return column->flagsFunction ? column->flagsFunction(row) : column->flags | ModelFlag::Default;
}

// The role's attribute function; else, for the background only, the highlight colour of a
// cell whose flags (asked through cellFlags) carry ModelFlag::Highlight.
template <class T, class CellFlags>
std::optional<ModelColour> attribute(const FieldTraitsColumn<T>* column, const T& row, int role,
                                     const std::optional<ModelColour>& highlight, CellFlags cellFlags)
{
    if (column != nullptr) {
        const auto found = column->attributes.find(role);
        if (found != column->attributes.end() && found->second)
            return found->second(row);
    }
    if (role == ValueRole::BackgroundColour && highlight && (cellFlags() & ModelFlag::Highlight) != 0)
        return highlight;
    return std::nullopt;
}

// The general setter, then the role's setter. A setter may destroy the model, and with it the
// column and the row: both functions are copied before either runs, and the second runs only
// while alive() says the model lives.
template <class T, class Alive>
bool set(const FieldTraitsColumn<T>& column, T& row, const ModelIndex& index, int role, const Variant& value,
         Alive alive)
{
    const auto general = column.setter;
    typename FieldTraitsColumn<T>::SetFunction byRole;
    if (const auto found = column.setters.find(role); found != column.setters.end())
        byRole = found->second;
    if (general && general(row, index, role, value))
        return true;
    return byRole && alive() && byRole(row, value);
}

} // namespace field_traits

} // namespace kelm
