// Units and quantities: unit identifiers, unit records, the quantities that own them and the
// ordered model of quantities that every unit look-up goes through. All comparisons of
// identifiers, symbols, aliases and names are exact and case-sensitive. Look-ups never
// throw: they answer null, false or -1.
#pragma once

#include "base/kelm_string.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_model.h"

#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace kelm::units {

// A unit named within its quantity, plus an optional qualifier. Text form: the unit alone
// when quantity and qualifier are empty, else "quantity:unit", then ":qualifier" when set.
class UnitID
{
public:
    UnitID() = default;
    UnitID(const String& unit, const String& quantity);
    // Parses the text form.
    explicit UnitID(const String& text);

    // Replaces all three members: text before the first ':' is the quantity, then up to the
    // next ':' the unit, the rest (further ':' included) the qualifier; no ':' is a bare unit.
    void parse(const String& text);
    String toString() const;

    // Neither unit nor quantity text: the identifier of a unit that names nothing.
    bool isEmpty() const { return unit.empty() && quantity.empty(); }

    bool operator==(const UnitID& other) const;

    String unit;
    String quantity;
    String qualifier;
};

using Attributes = std::map<String, String>;

// One unit: value in this unit = m × value in the quantity's root unit + c, and
// = rel_m × value in the unit named by rel (the root when rel is empty) + rel_c.
// A factor of exactly 0 marks its pair as not yet known.
struct Unit
{
    Unit() = default;
    // The identifier text becomes the unit text of id; the relative pair starts as (m, c).
    Unit(const String& name, const String& symbol, const String& idText, double m, double c);
    // The identifier text serves as the symbol too.
    Unit(const String& name, const String& idText, double m, double c);
    // A copy of source that takes over the given aliases.
    Unit(const Unit& source, std::vector<String> aliases);

    UnitID id;
    String name;
    String symbol;
    double m = 0.0;
    double c = 0.0;
    double rel_m = 0.0;
    double rel_c = 0.0;
    std::vector<String> aliases;   // matched like the symbol, in this order
    String rel;                    // unit text of the unit this one is defined against
    bool isUser = false;           // read from a units XML text
    Attributes attributes;
    String description;
};

// A conversion pair: value in the target unit = m × value in the source unit + c.
struct ConversionPair
{
    double m = 1.0;
    double c = 0.0;
};

struct UnitQuantityData
{
    String id;
    String name;                   // display name; empty: the id stands in
    bool override = false;         // a user quantity that replaces the predefined one
    std::vector<Unit> units;       // position = row
    Attributes attributes;
    String description;
};

// A quantity and its units; a list model whose rows are the units. A copy is a new model: it
// starts with its own signals and no connections, and assignment keeps the target's.
class UnitQuantity : public Model, public UnitQuantityData
{
public:
    UnitQuantity() = default;
    UnitQuantity(String id, String name);
    UnitQuantity(const UnitQuantity& other) : Model(), UnitQuantityData(other) {}
    UnitQuantity(UnitQuantity&& other) : Model(), UnitQuantityData(std::move(other)) {}
    UnitQuantity& operator=(const UnitQuantity& other)
    {
        UnitQuantityData::operator=(other);
        return *this;
    }
    UnitQuantity& operator=(UnitQuantity&& other)
    {
        UnitQuantityData::operator=(std::move(other));
        return *this;
    }
    ~UnitQuantity() override = default;

    using Model::rowCount;
    // The units under the top; nothing below a unit.
    int rowCount(const ModelIndex& parent) const override;
    // Of a unit row: DisplayText "name [symbol]", EditText the UnitID text, IdText the
    // unit text of its id; the empty text otherwise.
    String displayText(const ModelIndex& index, int role) const override;
    // Units are shown and picked, never edited in place.
    int flags(const ModelIndex& index) const override;

    // The name, or the id when the name is empty.
    const String& displayName() const;

    // Appends a copy as the last row. Its id's quantity text becomes this quantity's id
    // unless the id is entirely empty. Rows inserted, then reset.
    void addUnit(const Unit& unit);
    // Rows outside 0 .. rowCount() - 1 are ignored. Rows removed, then reset.
    void removeUnitAt(int row);
    // Removes the first unit with the same unit text; false when there is none.
    bool removeUnit(const Unit& unit);

    const Unit* findUnitById(const String& id) const;
    // The symbol first over all rows, then the aliases in row order.
    const Unit* findUnitBySymbol(const String& symbol) const;
    const Unit* findUnitByName(const String& name) const;
    // By id, then symbol or alias, then name.
    const Unit* findUnit(const String& text) const;

    Unit* findUnitById(const String& id);
    Unit* findUnitBySymbol(const String& symbol);
    Unit* findUnitByName(const String& name);
    Unit* findUnit(const String& text);

    // With the conversion code (kelm_unitconversion.cpp).
    // The first candidate (m 1, c 0, no rel) that is not a user unit, else the first
    // candidate; null when there is none.
    const Unit* rootUnit() const;
    // Completes the factor pairs not yet known; false when there was nothing to complete.
    bool resolveRelativeUnits();
};

// The one column of the units model: a quantity's name, or its id when the name is empty, for
// the display and edit texts; no editor.
class UnitQuantityFieldTraits : public ModelTraits<std::unique_ptr<UnitQuantity>>
{
public:
    UnitQuantityFieldTraits();
    String getDisplayText(const std::unique_ptr<UnitQuantity>& row, int column) const override;
};

// The ordered list of quantities. Each quantity is owned by the model: removing its row
// destroys it; copies are deep. Pointers handed out stay valid until the quantity is
// removed or the model is assigned.
class UnitsModel : public RandomAccessModel<std::unique_ptr<UnitQuantity>,
                                            std::vector<std::unique_ptr<UnitQuantity>>, UnitQuantityFieldTraits>
{
    using Layer = RandomAccessModel<std::unique_ptr<UnitQuantity>, std::vector<std::unique_ptr<UnitQuantity>>,
                                    UnitQuantityFieldTraits>;

public:
    using Quantities = std::vector<std::unique_ptr<UnitQuantity>>;

    UnitsModel() = default;
    // Copies start with their own signals and no connections.
    UnitsModel(const UnitsModel& other);
    UnitsModel(UnitsModel&& other);
    // Destroys this model's quantities, then copies the other's in order.
    UnitsModel& operator=(const UnitsModel& other);
    UnitsModel& operator=(UnitsModel&& other) noexcept;
    ~UnitsModel() override = default;

    // Walks the quantities read-only: a const model, the shared built-in one included,
    // cannot be changed through its iteration.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = const UnitQuantity*;
        using difference_type = std::ptrdiff_t;
        using pointer = const UnitQuantity* const*;
        using reference = const UnitQuantity*;

        const_iterator() = default;
        explicit const_iterator(Quantities::const_iterator at) : m_at(at) {}
        const UnitQuantity* operator*() const { return m_at->get(); }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const const_iterator before = *this;
            ++m_at;
            return before;
        }
        bool operator==(const const_iterator& other) const = default;

    private:
        Quantities::const_iterator m_at;
    };

    using Layer::rowCount;
    const_iterator begin() const { return const_iterator(rows().begin()); }
    const_iterator end() const { return const_iterator(rows().end()); }
    // Null outside the rows.
    const UnitQuantity* quantityAt(int row) const;
    UnitQuantity* quantityAt(int row);

    // Each appends (or inserts) and emits rows inserted for its row, then reset, and
    // returns the quantity now in the model. No check for an existing id.
    UnitQuantity* addQuantity(String id, String name);
    UnitQuantity* appendQuantity(UnitQuantity quantity);
    UnitQuantity* appendQuantityCopy(const UnitQuantity& quantity);
    // A row outside 0 .. rowCount() - 1 appends.
    UnitQuantity* insertQuantity(int row, const UnitQuantity& quantity);

    // Destroys the quantity at a valid row: rows removed, no reset. Other rows: nothing.
    void removeAt(int row) override;
    // removeAt and then reset; false when the row is not valid.
    bool removeRow(int row) override;
    // Destroys every quantity: rows removed for all of them when there were any, then one
    // reset.
    void clear() override;

    // Row of the first quantity with that id, else -1.
    int quantityIndex(const String& id) const;
    const UnitQuantity* quantity(const String& id) const;
    UnitQuantity* quantity(const String& id);

    // With a quantity text: only that quantity, by id then symbol or alias, never by name.
    // Without: symbol or alias in every quantity, then id in every quantity, then name.
    const Unit* findUnit(const UnitID& id) const;
    // With a quantity text: that quantity's findUnitById only. Without: by id in every
    // quantity, then by name in every quantity.
    const Unit* findUnitById(const UnitID& id) const;
    // Replaces quantity and unit texts with the found unit's (the qualifier stays); false,
    // and id unchanged, when nothing is found.
    bool resolve(UnitID& id) const;
    // The found unit's id, else the argument.
    UnitID canonicalId(const UnitID& id) const;
    // The symbol of the unit findUnitById finds, else the id's own unit text.
    String symbolOf(const UnitID& id) const;
    // With a quantity text: that text, whether or not the quantity exists. Without: the id
    // of every quantity whose findUnit finds the unit text, in row order.
    void quantityIdsOf(const UnitID& id, std::vector<String>& quantityIds) const;

    // With the conversion code (kelm_unitconversion.cpp). False, out unchanged, when the
    // quantity texts differ, the quantity is unknown or a unit is not found in it.
    bool convert(const UnitID& from, const UnitID& to, ConversionPair& out) const;
    bool convertInQuantity(const String& quantity, const UnitID& from, const UnitID& to,
                           ConversionPair& out) const;

private:
    UnitQuantity* insertAt(std::size_t position, std::unique_ptr<UnitQuantity> quantity);
};

// With the built-in table (kelm_units_builtin.cpp).
// The process-wide built-in model, filled on the first call.
const UnitsModel& builtinUnits();
// Clears the model, then adds the built-in quantities and units in order.
void fillBuiltinUnits(UnitsModel& model);

} // namespace kelm::units
