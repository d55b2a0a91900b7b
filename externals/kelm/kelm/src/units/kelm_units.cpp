/*
 * Keeps units in quantities and quantities in an ordered list model, and finds a unit from the
 * text a caller has. A UnitID is split from its text, UnitsModel picks one quantity or asks them
 * in row order, and UnitQuantity matches the unit text against ids, symbols, aliases or names,
 * depending on the finder. Within one kind of match the first row wins, so row order decides
 * between duplicates. Adding and removing change the rows first and emit afterwards, so listeners
 * see the new state. Unit pointers lead into a quantity's vector, so adding or removing units can
 * invalidate them.
 */
#include "units/kelm_units.h"

#include "base/kelm_narrowcast.h"

#include <utility>

namespace kelm::units {

// ---------------------------------------------------------------------------------------------
// UnitID

UnitID::UnitID(const String& unitText, const String& quantityText) : unit(unitText), quantity(quantityText)
{
}

UnitID::UnitID(const String& text)
{
    parse(text);
}

void UnitID::parse(const String& text)
{
    unit.clear();
    quantity.clear();
    qualifier.clear();

    // "a:b:c:d" gives quantity "a", unit "b" and qualifier "c:d"; ":b" gives an empty quantity and
    // unit "b".
    const std::size_t first = text.find(L':');
    if (first == String::npos) {
        unit = text;
        return;
    }
    quantity = text.mid(0, first);
    const std::size_t second = text.find(L':', first + 1);
    if (second == String::npos) {
        unit = text.mid(first + 1);
        return;
    }
    // In "a:bc:d" the colons are at 1 and 4, so 4 - 1 - 1 = 2 characters are taken from position
    // 2.
    unit = text.mid(first + 1, second - first - 1);
    qualifier = text.mid(second + 1);
}

String UnitID::toString() const
{
    if (quantity.empty() && qualifier.empty())
        return unit;
    // An empty quantity still gets its ':' when there is a qualifier, as in ":b:c", so that parse
    // puts each part back in its place.
    String text = quantity + L":" + unit;
    if (!qualifier.empty())
        text += L":" + qualifier;
    return text;
}

bool UnitID::operator==(const UnitID& other) const
{
    // The qualifier counts too: "q:a" and "q:a:x" are different identifiers, although the finders
    // of UnitQuantity ignore both quantity and qualifier.
    return this == &other ||
           (unit == other.unit && quantity == other.quantity && qualifier == other.qualifier);
}

// ---------------------------------------------------------------------------------------------
// Unit

Unit::Unit(const String& unitName, const String& unitSymbol, const String& idText, double factor,
           double offset)
    : id(idText, String()), name(unitName), symbol(unitSymbol), m(factor), c(offset), rel_m(factor),
      rel_c(offset)
{
}

// The identifier text is stored whole as the unit text, not parsed, and the quantity text stays
// empty until addUnit fills it in.
Unit::Unit(const String& unitName, const String& idText, double factor, double offset)
    : Unit(unitName, idText, idText, factor, offset)
{
}

Unit::Unit(const Unit& source, std::vector<String> unitAliases) : Unit(source)
{
    // Replaces the aliases just copied from source; the two lists are not merged.
    aliases = std::move(unitAliases);
}

// ---------------------------------------------------------------------------------------------
// UnitQuantity

namespace {

// The result is a pointer to const or not, following the constness of units. front() appears in
// decltype alone and is not called, so an empty vector simply gives null.
template <class Units, class Match>
auto firstUnit(Units& units, Match matches) -> decltype(&units.front())
{
    for (auto& unit : units) {
        if (matches(unit))
            return &unit;
    }
    return nullptr;
}

template <class Units>
auto unitBySymbol(Units& units, const String& symbol) -> decltype(&units.front())
{
    // Two full passes, so a symbol in a late row beats an alias in an early one: with alias "x" in
    // row 0 and symbol "x" in row 1, row 1 is found.
    if (auto* const found = firstUnit(units, [&](const Unit& unit) { return unit.symbol == symbol; }))
        return found;
    return firstUnit(units, [&](const Unit& unit) {
        for (const String& alias : unit.aliases) {
            if (alias == symbol)
                return true;
        }
        return false;
    });
}

} // namespace

UnitQuantity::UnitQuantity(String quantityId, String quantityName)
{
    // Set in the body because id and name belong to the base UnitQuantityData and cannot be named
    // in this constructor's initializer list.
    id = std::move(quantityId);
    name = std::move(quantityName);
}

int UnitQuantity::rowCount(const ModelIndex& parent) const
{
    return parent.isInvalid() ? narrow_cast<int>(units.size()) : 0;
}

String UnitQuantity::displayText(const ModelIndex& index, int role) const
{
    // Has to come first, since the row is used below as a vector position without a further check.
    if (!isValidIndex(index))
        return String();
    const Unit& unit = units[static_cast<std::size_t>(index.row())];
    switch (role) {
    case ValueRole::DisplayText:
        return unit.name + L" [" + unit.symbol + L"]";
    case ValueRole::EditText:
        return unit.id.toString();
    case ValueRole::IdText:
        return unit.id.unit;
    default:
        return String();
    }
}

int UnitQuantity::flags(const ModelIndex& /*index*/) const
{
    return ModelFlag::Default & ~ModelFlag::Editable;
}

const String& UnitQuantity::displayName() const
{
    return name.empty() ? id : name;
}

void UnitQuantity::addUnit(const Unit& unit)
{
    // The size before the append is the row number the new unit will have.
    const int row = narrow_cast<int>(units.size());
    // Copied first: the argument may be one of our own rows, which the append can move.
    Unit added(unit);
    // Overwrites a quantity text brought from elsewhere: "p:b" added to quantity "q" becomes
    // "q:b". UnitGraph looks up a rel under the unit's own quantity text, so the rows of a
    // quantity have to agree on it.
    if (!added.id.isEmpty())
        added.id.quantity = id;
    units.push_back(std::move(added));
    rowsInserted.emit(ModelIndex::invalid(), row, row);
    emitReset();
}

void UnitQuantity::removeUnitAt(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= units.size())
        return;
    units.erase(units.begin() + row);
    rowsRemoved.emit(ModelIndex::invalid(), row, row);
    emitReset();
}

bool UnitQuantity::removeUnit(const Unit& unit)
{
    for (std::size_t row = 0; row < units.size(); ++row) {
        // Symbol, name and factors play no part, so a unit that merely shares the unit text is
        // removed.
        if (units[row].id.unit == unit.id.unit) {
            removeUnitAt(narrow_cast<int>(row));
            // Returns without touching unit again: it may have been one of our own rows, which the
            // removal has shifted or destroyed.
            return true;
        }
    }
    return false;
}

const Unit* UnitQuantity::findUnitById(const String& unitId) const
{
    return firstUnit(units, [&](const Unit& unit) { return unit.id.unit == unitId; });
}

const Unit* UnitQuantity::findUnitBySymbol(const String& symbol) const
{
    return unitBySymbol(units, symbol);
}

const Unit* UnitQuantity::findUnitByName(const String& unitName) const
{
    return firstUnit(units, [&](const Unit& unit) { return unit.name == unitName; });
}

const Unit* UnitQuantity::findUnit(const String& text) const
{
    // Each kind of match covers all rows before the next is tried, so an id in the last row beats
    // a symbol in the first.
    if (const Unit* const found = findUnitById(text))
        return found;
    if (const Unit* const found = findUnitBySymbol(text))
        return found;
    return findUnitByName(text);
}

Unit* UnitQuantity::findUnitById(const String& unitId)
{
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting const away is allowed because this object is not const here. The three finders below
    // work the same way.
    return const_cast<Unit*>(std::as_const(*this).findUnitById(unitId));
}

Unit* UnitQuantity::findUnitBySymbol(const String& symbol)
{
    return const_cast<Unit*>(std::as_const(*this).findUnitBySymbol(symbol));
}

Unit* UnitQuantity::findUnitByName(const String& unitName)
{
    return const_cast<Unit*>(std::as_const(*this).findUnitByName(unitName));
}

Unit* UnitQuantity::findUnit(const String& text)
{
    return const_cast<Unit*>(std::as_const(*this).findUnit(text));
}

// ---------------------------------------------------------------------------------------------
// UnitsModel

namespace {

UnitsModel::Quantities deepCopy(const UnitsModel::Quantities& quantities)
{
    UnitsModel::Quantities copy;
    copy.reserve(quantities.size());
    // Each entry is dereferenced, so the list must hold no null. The UnitQuantity copy constructor
    // gives every copy its own signals.
    for (const auto& quantity : quantities)
        copy.push_back(std::make_unique<UnitQuantity>(*quantity));
    return copy;
}

// The first unit that one finder of UnitQuantity gives, asking every quantity in row order.
const Unit* firstInEvery(const UnitsModel::Quantities& quantities,
                         const Unit* (UnitQuantity::*find)(const String&) const, const String& text)
{
    // One finder asks all quantities before the caller turns to the next finder, so the kind of
    // match outranks the order of quantities.
    for (const auto& quantity : quantities) {
        if (const Unit* const found = ((*quantity).*find)(text))
            return found;
    }
    return nullptr;
}

} // namespace

UnitQuantityFieldTraits::UnitQuantityFieldTraits()
{
    auto& quantity = addColumn(String());
    quantity.displayText = [](const std::unique_ptr<UnitQuantity>& row) { return row->displayName(); };
    quantity.editText = quantity.displayText;
}

String UnitQuantityFieldTraits::getDisplayText(const std::unique_ptr<UnitQuantity>& row, int /*column*/) const
{
    // Gives the same text as the column's displayText function, whichever column is asked for.
    return row->displayName();
}

// The base is built afresh, so the copy has its own signals.
UnitsModel::UnitsModel(const UnitsModel& other) : Layer()
{
    rows() = deepCopy(other.rows());
}

UnitsModel::UnitsModel(UnitsModel&& other) : Layer()
{
    rows() = std::move(other.rows());
    // The standard does not promise that a moved-from vector is empty in general, so it is emptied
    // explicitly. The quantities themselves keep their addresses and merely change owner.
    other.rows().clear();
}

UnitsModel& UnitsModel::operator=(const UnitsModel& other)
{
    // Copying onto itself would replace each quantity by a new one and leave pointers to the old
    // ones dangling.
    if (this == &other)
        return *this;
    // Copied before ours go, so a failing copy leaves this model as it was.
    Quantities copy = deepCopy(other.rows());
    rows().clear();
    rows() = std::move(copy);
    return *this;
}

UnitsModel& UnitsModel::operator=(UnitsModel&& other) noexcept
{
    // Without this check the clear below would destroy the very quantities that are to be moved.
    if (this == &other)
        return *this;
    rows().clear();
    rows() = std::move(other.rows());
    other.rows().clear();
    return *this;
}

const UnitQuantity* UnitsModel::quantityAt(int row) const
{
    return isValidRow(row) ? rows()[static_cast<std::size_t>(row)].get() : nullptr;
}

UnitQuantity* UnitsModel::quantityAt(int row)
{
    return const_cast<UnitQuantity*>(std::as_const(*this).quantityAt(row));
}

UnitQuantity* UnitsModel::insertAt(std::size_t position, std::unique_ptr<UnitQuantity> quantity)
{
    const int row = narrow_cast<int>(position);
    // Taken before ownership moves into the list. The address stays right when the vector
    // reallocates, because the vector holds pointers and not the quantities.
    UnitQuantity* const inserted = quantity.get();
    rows().insert(rows().begin() + static_cast<std::ptrdiff_t>(position), std::move(quantity));
    rowsInserted.emit(ModelIndex::invalid(), row, row);
    emitReset();
    return inserted;
}

UnitQuantity* UnitsModel::addQuantity(String id, String name)
{
    return insertAt(rows().size(), std::make_unique<UnitQuantity>(std::move(id), std::move(name)));
}

UnitQuantity* UnitsModel::appendQuantity(UnitQuantity quantity)
{
    // The move constructor of UnitQuantity takes over the data but starts a new Model, so
    // connections made to the argument do not follow it into the list.
    return insertAt(rows().size(), std::make_unique<UnitQuantity>(std::move(quantity)));
}

UnitQuantity* UnitsModel::appendQuantityCopy(const UnitQuantity& quantity)
{
    return insertAt(rows().size(), std::make_unique<UnitQuantity>(quantity));
}

UnitQuantity* UnitsModel::insertQuantity(int row, const UnitQuantity& quantity)
{
    // The row is checked before the cast, so -1 means append and does not become a huge position.
    const std::size_t position = isValidRow(row) ? static_cast<std::size_t>(row) : rows().size();
    return insertAt(position, std::make_unique<UnitQuantity>(quantity));
}

void UnitsModel::removeAt(int row)
{
    if (!isValidRow(row))
        return;
    const auto position = rows().begin() + row;
    // Out of the list before it is destroyed, and gone before anyone hears of it.
    std::unique_ptr<UnitQuantity> removed = std::move(*position);
    rows().erase(position);
    removed.reset();
    rowsRemoved.emit(ModelIndex::invalid(), row, row);
}

bool UnitsModel::removeRow(int row)
{
    if (!isValidRow(row))
        return false;
    // removeAt announces the removed row but no reset, so the reset is added here.
    removeAt(row);
    emitReset();
    return true;
}

void UnitsModel::clear()
{
    // The check also keeps size() - 1 from wrapping round in an empty model.
    if (!rows().empty()) {
        const int last = narrow_cast<int>(rows().size() - 1);
        Quantities removed;
        // The model is already empty while its quantities are destroyed. With 3 quantities,
        // listeners then hear of rows 0 to 2.
        removed.swap(rows());
        removed.clear();
        rowsRemoved.emit(ModelIndex::invalid(), 0, last);
    }
    emitReset();
}

int UnitsModel::quantityIndex(const String& id) const
{
    for (std::size_t row = 0; row < rows().size(); ++row) {
        // Adding does not reject a repeated id, so a second quantity with the same id is reached
        // by its row and not through this look-up.
        if (rows()[row]->id == id)
            return narrow_cast<int>(row);
    }
    return -1;
}

const UnitQuantity* UnitsModel::quantity(const String& id) const
{
    // An unknown id gives row -1, which quantityAt answers with null.
    return quantityAt(quantityIndex(id));
}

UnitQuantity* UnitsModel::quantity(const String& id)
{
    return quantityAt(quantityIndex(id));
}

const Unit* UnitsModel::findUnit(const UnitID& id) const
{
    // An unknown quantity text ends the search; the other quantities are not tried.
    if (!id.quantity.empty()) {
        const UnitQuantity* const owner = quantity(id.quantity);
        if (owner == nullptr)
            return nullptr;
        if (const Unit* const found = owner->findUnitById(id.unit))
            return found;
        return owner->findUnitBySymbol(id.unit);
    }
    // Without a quantity, symbols and aliases outrank identifiers.
    if (const Unit* const found = firstInEvery(rows(), &UnitQuantity::findUnitBySymbol, id.unit))
        return found;
    // Reached when no quantity has the text as symbol or alias. So a symbol "x" in the last
    // quantity beats an id "x" in the first.
    if (const Unit* const found = firstInEvery(rows(), &UnitQuantity::findUnitById, id.unit))
        return found;
    return firstInEvery(rows(), &UnitQuantity::findUnitByName, id.unit);
}

const Unit* UnitsModel::findUnitById(const UnitID& id) const
{
    if (!id.quantity.empty()) {
        const UnitQuantity* const owner = quantity(id.quantity);
        return owner != nullptr ? owner->findUnitById(id.unit) : nullptr;
    }
    if (const Unit* const found = firstInEvery(rows(), &UnitQuantity::findUnitById, id.unit))
        return found;
    // Symbols are left out on this path, unlike in findUnit, so the two can give different units
    // for the same bare text.
    return firstInEvery(rows(), &UnitQuantity::findUnitByName, id.unit);
}

bool UnitsModel::resolve(UnitID& id) const
{
    const Unit* const found = findUnit(id);
    if (found == nullptr)
        return false;
    // A bare symbol thus becomes a full "quantity:unit" identifier, which convert can compare with
    // another one.
    id.quantity = found->id.quantity;
    id.unit = found->id.unit;
    return true;
}

UnitID UnitsModel::canonicalId(const UnitID& id) const
{
    const Unit* const found = findUnit(id);
    // The found unit's own qualifier comes with its id and the argument's is dropped, whereas
    // resolve keeps the caller's.
    return found != nullptr ? found->id : id;
}

String UnitsModel::symbolOf(const UnitID& id) const
{
    const Unit* const found = findUnitById(id);
    // A bare symbol may not be found by id, but the fallback then returns that same text. An empty
    // symbol of a found unit is returned as it is.
    return found != nullptr ? found->symbol : id.unit;
}

void UnitsModel::quantityIdsOf(const UnitID& id, std::vector<String>& quantityIds) const
{
    // Results of an earlier call are discarded, so an empty list afterwards means that no quantity
    // knows the unit.
    quantityIds.clear();
    if (!id.quantity.empty()) {
        quantityIds.push_back(id.quantity);
        return;
    }
    for (const auto& owner : rows()) {
        // findUnit accepts ids, symbols, aliases and names, so one text can list several
        // quantities.
        if (owner->findUnit(id.unit) != nullptr)
            quantityIds.push_back(owner->id);
    }
}

} // namespace kelm::units
