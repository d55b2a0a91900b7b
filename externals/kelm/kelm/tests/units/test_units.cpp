/*
 * Checks the path from a text to a unit: UnitID splits the text, UnitsModel picks the quantities
 * to search, and UnitQuantity holds the units in row order. The order of the searches differs
 * between the model and a single quantity, and between identifiers with and without a quantity, so
 * the look-up tables are built around texts that match several units. The other tests cover the
 * signals that tell listeners about row changes, and copies, which own their data but not the
 * connections of their source. The last ones treat both classes as list models with texts, moving
 * and sorting.
 */
#include "units/kelm_units.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using kelm::String;
using kelm::units::Unit;
using kelm::units::UnitID;
using kelm::units::UnitQuantity;
using kelm::units::UnitsModel;

namespace {

// Writes every notification of the models it watches, in order. Declare it before the
// models so it outlives them.
struct NotificationLog
{
    // The handlers keep a pointer to this log, so it must stay at its address for as long as a
    // watched model can still send signals.
    void watch(const kelm::Model& model)
    {
        model.rowsInserted.connect([this](const kelm::ModelIndex&, int first, int last) { add("inserted", first, last); });
        model.rowsRemoved.connect([this](const kelm::ModelIndex&, int first, int last) { add("removed", first, last); });
        // An empty selection stands for a change of the whole model and is logged as "reset". A
        // change that names cells is not logged, so an empty log does not rule one out.
        model.changed.connect([this](const kelm::ModelSelection& cells) {
            if (cells.isEmpty())
                entries.push_back("reset");
        });
    }
    void add(const char* what, int first, int last)
    {
        entries.push_back(std::string(what) + " " + std::to_string(first) + "-" + std::to_string(last));
    }
    // Empties the log while handing it out, so each check sees just what happened since the
    // previous one.
    std::vector<std::string> take() { return std::exchange(entries, {}); }

    std::vector<std::string> entries;
};

using Log = std::vector<std::string>;

// The parameters run id, symbol, name, while the constructor wants name, symbol, id. The pair is
// the identity throughout, as these units serve look-ups and not conversions.
Unit makeUnit(const wchar_t* id, const wchar_t* symbol, const wchar_t* name, std::vector<String> aliases = {})
{
    return Unit(Unit(name, symbol, id, 1.0, 0.0), std::move(aliases));
}

// The row of a unit within its quantity, -1 for null.
int rowOf(const UnitQuantity& quantity, const Unit* unit)
{
    // Compares addresses, not contents, so a finder that returned a copy or an equal unit in
    // another row would be noticed. The -2 for a foreign unit cannot be mistaken for the -1 that
    // means not found.
    if (unit == nullptr)
        return -1;
    for (std::size_t row = 0; row < quantity.units.size(); ++row) {
        if (&quantity.units[row] == unit)
            return static_cast<int>(row);
    }
    ADD_FAILURE() << "unit outside the quantity";
    return -2;
}

// The text form of the found unit's id, "null" for none.
std::string found(const Unit* unit)
{
    return unit == nullptr ? "null" : unit->id.toString().toUtf8();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// UnitID

TEST(UnitID, ParsesTheTextForm)
{
    // The first two colons split the text, and later ones stay in the qualifier: "a:b:c:d" gives
    // a, b and "c:d". A text without a colon is a unit alone. The text form drops a colon that
    // carries nothing, as in ":km", but keeps the one in "distance:", since without it the text
    // would read back as a unit.
    struct Case
    {
        const wchar_t* text;
        const wchar_t* quantity;
        const wchar_t* unit;
        const wchar_t* qualifier;
        const wchar_t* form;
    } cases[] = {
        {L"km", L"", L"km", L"", L"km"},
        {L"distance:km", L"distance", L"km", L"", L"distance:km"},
        {L"a:b:c:d", L"a", L"b", L"c:d", L"a:b:c:d"},
        {L":km", L"", L"km", L"", L"km"},
        {L"distance:", L"distance", L"", L"", L"distance:"},
        {L":km:x", L"", L"km", L"x", L":km:x"},
        {L"a::c", L"a", L"", L"c", L"a::c"},
        {L"a:b:", L"a", L"b", L"", L"a:b"},
        {L"", L"", L"", L"", L""},
        {L"m/s\u00B2", L"", L"m/s\u00B2", L"", L"m/s\u00B2"},
    };
    for (const auto& c : cases) {
        const UnitID id(String(c.text));
        EXPECT_EQ(id.quantity, c.quantity) << String(c.text);
        EXPECT_EQ(id.unit, c.unit) << String(c.text);
        EXPECT_EQ(id.qualifier, c.qualifier) << String(c.text);
        EXPECT_EQ(id.toString(), c.form) << String(c.text);
        // The text form reads back as the same identifier.
        EXPECT_EQ(UnitID(id.toString()), id) << String(c.text);
    }
}

TEST(UnitID, ConstructsUnitThenQuantity)
{
    // The constructor takes the unit first, the reverse of the text form. Both are texts, so
    // swapped arguments would compile and name the wrong thing.
    const UnitID id(L"km", L"distance");
    EXPECT_EQ(id.unit, L"km");
    EXPECT_EQ(id.quantity, L"distance");
    EXPECT_TRUE(id.qualifier.empty());
    EXPECT_EQ(id.toString(), L"distance:km");
}

TEST(UnitID, QualifierWithoutQuantityKeepsTheSeparator)
{
    // Without the leading colon the form would be "km:x", which parses as unit x of quantity km.
    UnitID id(L"km", L"");
    id.qualifier = L"x";
    EXPECT_EQ(id.toString(), L":km:x");
    EXPECT_EQ(UnitID(id.toString()), id);
}

TEST(UnitID, ParseEmptiesEveryMemberFirst)
{
    // Parsing into a used identifier must not leave old parts behind. After "q:u:x", the text
    // "distance:" sets just the quantity, so a leftover u or x would show.
    UnitID id(L"q:u:x");
    id.parse(L"km");
    EXPECT_EQ(id, UnitID(L"km", L""));
    id.parse(L"q:u:x");
    id.parse(L"distance:");
    EXPECT_EQ(id.unit, L"");
    EXPECT_EQ(id.qualifier, L"");
}

TEST(UnitID, EqualityIsExact)
{
    // Equality compares all three parts, with case and blanks counting. The pair ":km" and "km" is
    // equal because both parse to an empty quantity.
    struct Case
    {
        const wchar_t* left;
        const wchar_t* right;
        bool equal;
    } cases[] = {
        {L"km", L"km", true},
        {L"KM", L"km", false},
        {L"distance:km", L"Distance:km", false},
        {L"distance:km", L"km", false},
        {L"a:b:c", L"a:b:C", false},
        {L"a:b:c", L"a:b", false},
        {L":km", L"km", true},
        {L"km ", L"km", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnitID(String(c.left)) == UnitID(String(c.right)), c.equal) << String(c.left) << " " << String(c.right);
        EXPECT_EQ(UnitID(String(c.right)) == UnitID(String(c.left)), c.equal) << String(c.left) << " " << String(c.right);
    }
    const UnitID same(L"a:b:c");
    EXPECT_TRUE(same == same);
}

// ---------------------------------------------------------------------------------------------
// Unit

TEST(Unit, ConstructorsFillTheRecord)
{
    // The id gets no quantity here; addUnit fills that in later. The absolute pair is copied into
    // the relative one, which together with the empty rel makes the unit relative to the root.
    const Unit full(L"Kilometres / Hour", L"km/h symbol", L"km/h", 3.6, 0.5);
    EXPECT_EQ(full.id, UnitID(L"km/h", L""));
    EXPECT_EQ(full.name, L"Kilometres / Hour");
    EXPECT_EQ(full.symbol, L"km/h symbol");
    EXPECT_EQ(full.m, 3.6);
    EXPECT_EQ(full.c, 0.5);
    EXPECT_EQ(full.rel_m, 3.6);
    EXPECT_EQ(full.rel_c, 0.5);
    EXPECT_TRUE(full.aliases.empty());
    EXPECT_TRUE(full.rel.empty());
    EXPECT_FALSE(full.isUser);
    EXPECT_TRUE(full.attributes.empty());
    EXPECT_TRUE(full.description.empty());

    const Unit idAsSymbol(L"Kelvin", L"K", 1.0, 273.15);
    EXPECT_EQ(idAsSymbol.id, UnitID(L"K", L""));
    EXPECT_EQ(idAsSymbol.symbol, L"K");
    EXPECT_EQ(idAsSymbol.name, L"Kelvin");
    EXPECT_EQ(idAsSymbol.rel_c, 273.15);

    // An identifier text holding ':' is still only the unit text.
    EXPECT_EQ(Unit(L"n", L"a:b", 1.0, 0.0).id.unit, L"a:b");
}

TEST(Unit, CopyWithAliasesTakesTheListOver)
{
    Unit source(L"Kilometres / Hour", L"km/h", 3.6, 0.0);
    source.aliases = {L"old"};
    source.attributes[L"k"] = L"v";
    // The given list replaces the aliases of the source instead of being appended, and the source
    // keeps its own.
    const Unit copy(source, {L"KPH", L"kph"});
    EXPECT_EQ(copy.aliases, (std::vector<String>{L"KPH", L"kph"}));
    EXPECT_EQ(copy.name, source.name);
    EXPECT_EQ(copy.attributes, source.attributes);
    EXPECT_EQ(source.aliases, std::vector<String>{L"old"});
}

TEST(Unit, IsAValue)
{
    Unit source(L"Metres", L"m", 1.0, 0.0);
    source.aliases = {L"metre"};
    source.attributes[L"k"] = L"v";

    Unit copy = source;
    copy.aliases.push_back(L"meter");
    copy.attributes[L"k"] = L"w";
    copy.id.quantity = L"distance";
    EXPECT_EQ(source.aliases.size(), 1u);
    EXPECT_EQ(source.attributes.at(L"k"), L"v");
    EXPECT_TRUE(source.id.quantity.empty());

    const Unit moved = std::move(copy);
    EXPECT_EQ(moved.aliases, (std::vector<String>{L"metre", L"meter"}));
    EXPECT_EQ(moved.id, UnitID(L"m", L"distance"));
}

// ---------------------------------------------------------------------------------------------
// UnitQuantity

TEST(UnitQuantity, AddUnitOwnsTheCopyAndNamesTheQuantity)
{
    // Adding a unit writes the quantity's id into the copy, even over another quantity, and keeps
    // the qualifier: other:u:q becomes speed:u:q. An id with neither unit nor quantity text is
    // left alone, and a qualifier does not change that, so the last unit keeps an empty quantity
    // while the third one gets "speed".
    UnitQuantity quantity(L"speed", L"Speed");
    Unit foreign(L"n", L"u", 1.0, 0.0);
    foreign.id.quantity = L"other";
    foreign.id.qualifier = L"q";
    quantity.addUnit(foreign);
    quantity.addUnit(Unit(L"Unitless", L"", L"", 1.0, 0.0));
    Unit onlyQuantity(L"n", L"", 1.0, 0.0);
    onlyQuantity.id.quantity = L"other";
    quantity.addUnit(onlyQuantity);
    Unit onlyQualifier(L"n", L"", 1.0, 0.0);
    onlyQualifier.id.qualifier = L"q";
    quantity.addUnit(onlyQualifier);

    ASSERT_EQ(quantity.rowCount(), 4);
    EXPECT_EQ(quantity.units[0].id, UnitID(L"speed:u:q"));
    EXPECT_EQ(foreign.id.quantity, L"other");
    // An identifier without unit and quantity text stays empty.
    EXPECT_EQ(quantity.units[1].id, UnitID());
    EXPECT_EQ(quantity.units[2].id.quantity, L"speed");
    EXPECT_EQ(quantity.units[3].id.quantity, L"");
}

TEST(UnitQuantity, AddUnitAcceptsItsOwnRow)
{
    // The argument refers to a row of the very list being extended, so the unit has to be copied
    // before growth can move that row. Otherwise the aliases could be read from storage already
    // released.
    UnitQuantity quantity(L"q", L"");
    quantity.addUnit(makeUnit(L"a", L"a", L"A", {L"x", L"y"}));
    for (int i = 0; i < 8; ++i)
        quantity.addUnit(quantity.units.front());
    ASSERT_EQ(quantity.rowCount(), 9);
    for (const Unit& unit : quantity.units)
        EXPECT_EQ(unit.aliases, (std::vector<String>{L"x", L"y"}));
}

TEST(UnitQuantity, NotifiesInsertedOrRemovedThenReset)
{
    NotificationLog log;
    UnitQuantity quantity(L"q", L"Q");
    log.watch(quantity);
    int rowsSeen = -1;
    quantity.rowsInserted.connect([&] { rowsSeen = quantity.rowCount(); });

    quantity.addUnit(makeUnit(L"a", L"a", L"A"));
    quantity.addUnit(makeUnit(L"b", L"b", L"B"));
    quantity.addUnit(makeUnit(L"a", L"a2", L"A2"));
    EXPECT_EQ(log.take(), (Log{"inserted 0-0", "reset", "inserted 1-1", "reset", "inserted 2-2", "reset"}));
    EXPECT_EQ(rowsSeen, 3) << "the row is in place before anyone hears of it";

    quantity.removeUnitAt(1);
    EXPECT_EQ(log.take(), (Log{"removed 1-1", "reset"}));

    // Two rows are left, so 2 is the first row past the end. Removing a row that does not exist
    // does nothing and sends no signal.
    for (const int row : {-1, 2, 1000}) {
        quantity.removeUnitAt(row);
        EXPECT_EQ(log.take(), Log{}) << row;
    }
    EXPECT_EQ(quantity.rowCount(), 2);

    // The first unit with that unit text goes, whatever its other fields.
    EXPECT_TRUE(quantity.removeUnit(makeUnit(L"a", L"other", L"Other")));
    EXPECT_EQ(log.take(), (Log{"removed 0-0", "reset"}));
    ASSERT_EQ(quantity.rowCount(), 1);
    EXPECT_EQ(quantity.units[0].name, L"A2");

    // Removal compares the unit text with case. The equal symbol and name do not help, so nothing
    // is removed and nobody is notified.
    EXPECT_FALSE(quantity.removeUnit(makeUnit(L"A", L"a2", L"A2")));
    EXPECT_EQ(log.take(), Log{});
    EXPECT_EQ(quantity.rowCount(), 1);
}

TEST(UnitQuantity, FindersFollowTheirOrder)
{
    // A quantity searches ids, then symbols, then aliases, then names, and goes through all rows
    // in one stage before the next begins. So "al" finds row 2 by its symbol although row 0 has it
    // as an alias. findUnitBySymbol covers symbols and aliases; findUnitByName looks at names
    // alone.
    UnitQuantity quantity(L"q", L"");
    quantity.addUnit(makeUnit(L"u0", L"sym", L"Name0", {L"al", L"dup"}));    // row 0
    quantity.addUnit(makeUnit(L"sym", L"s1", L"u0", {L"a1"}));               // row 1
    quantity.addUnit(makeUnit(L"u2", L"al", L"al2"));                        // row 2
    quantity.addUnit(makeUnit(L"u3", L"s3", L"Name3", {L"shared", L"dup"})); // row 3
    quantity.addUnit(makeUnit(L"u4", L"s4", L"shared"));                     // row 4
    quantity.addUnit(makeUnit(L"u5", L"Name3", L"s1"));                      // row 5

    struct Case
    {
        const wchar_t* text;
        int byId, bySymbol, byName, any;
    } cases[] = {
        {L"sym", 1, 0, -1, 1},      // an id beats an earlier unit's symbol
        {L"u0", 0, -1, 1, 0},       // an id beats a name
        {L"al", -1, 2, -1, 2},      // a symbol in a later row beats an earlier alias
        {L"dup", -1, 0, -1, 0},     // aliases in row order
        {L"shared", -1, 3, 4, 3},   // an alias beats a name
        {L"s1", -1, 1, 5, 1},       // a symbol beats a name
        {L"Name3", -1, 5, 3, 5},    // a symbol beats an earlier unit's name
        {L"al2", -1, -1, 2, 2},
        {L"NAME3", -1, -1, -1, -1}, // case matters
        {L"u0 ", -1, -1, -1, -1},
        {L"", -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        const String text(c.text);
        EXPECT_EQ(rowOf(quantity, quantity.findUnitById(text)), c.byId) << text;
        EXPECT_EQ(rowOf(quantity, quantity.findUnitBySymbol(text)), c.bySymbol) << text;
        EXPECT_EQ(rowOf(quantity, quantity.findUnitByName(text)), c.byName) << text;
        EXPECT_EQ(rowOf(quantity, quantity.findUnit(text)), c.any) << text;
        EXPECT_EQ(rowOf(quantity, std::as_const(quantity).findUnit(text)), c.any) << text;
    }
}

TEST(UnitQuantity, CopiesAreNewModels)
{
    NotificationLog log;
    UnitQuantity source(L"q", L"Q");
    source.addUnit(makeUnit(L"a", L"a", L"A", {L"x"}));
    source.override = true;
    source.attributes[L"k"] = L"v";
    log.watch(source);

    UnitQuantity copy = source;
    copy.addUnit(makeUnit(L"b", L"b", L"B"));
    copy.units[0].aliases.clear();
    EXPECT_EQ(log.take(), Log{}) << "the copy has no connections of its own";
    EXPECT_EQ(source.rowCount(), 1);
    EXPECT_EQ(source.units[0].aliases, std::vector<String>{L"x"});
    EXPECT_TRUE(copy.override);
    EXPECT_EQ(copy.attributes, source.attributes);

    // Assigned data, kept connections.
    source = copy;
    EXPECT_EQ(source.rowCount(), 2);
    source.removeUnitAt(0);
    // The log holds the removal and nothing from the assignment before it, so replacing the rows
    // by assignment does not tell listeners. A view that depends on the rows has to be refreshed
    // separately.
    EXPECT_EQ(log.take(), (Log{"removed 0-0", "reset"}));
    EXPECT_EQ(copy.rowCount(), 2);

    UnitQuantity moved = std::move(copy);
    EXPECT_EQ(moved.rowCount(), 2);
    moved.removeUnitAt(0);
    EXPECT_EQ(log.take(), Log{});
}

TEST(UnitQuantity, DisplayNameFallsBackToTheId)
{
    EXPECT_EQ(UnitQuantity(L"pressure", L"Pressure (Gauge)").displayName(), L"Pressure (Gauge)");
    EXPECT_EQ(UnitQuantity(L"pressure", L"").displayName(), L"pressure");
}

// ---------------------------------------------------------------------------------------------
// UnitsModel

namespace {

// Two quantities in which a unit text means different units depending on what is searched.
class UnitsLookup : public ::testing::Test
{
protected:
    UnitsLookup()
    {
        // The texts overlap on purpose of the tables below: "K" is an id in alpha and an alias in
        // beta, "mm" an id in alpha and a symbol in beta. A unit added or renamed here can change
        // the expected result in any test of this fixture.
        UnitQuantity* alpha = m_model.addQuantity(L"alpha", L"Alpha");
        alpha->addUnit(makeUnit(L"mm", L"x", L"Alpha mm"));
        alpha->addUnit(makeUnit(L"K", L"kelvinish", L"Alpha K"));
        alpha->addUnit(makeUnit(L"a", L"p", L"Nm"));
        alpha->addUnit(makeUnit(L"p", L"pp", L"Alpha p"));
        alpha->addUnit(makeUnit(L"Metre", L"me", L"Metre name"));

        UnitQuantity* beta = m_model.addQuantity(L"beta", L"");
        beta->addUnit(makeUnit(L"m", L"mm", L"Millimetre"));
        beta->addUnit(makeUnit(L"k", L"kk", L"Kay", {L"K"}));
        beta->addUnit(makeUnit(L"Nm", L"newton", L"Newton metre"));
        beta->addUnit(makeUnit(L"t", L"tt", L"Metre"));
        beta->addUnit(makeUnit(L"x", L"xx", L"Ex"));

        // A second quantity with a known id: look-ups take the first.
        m_model.addQuantity(L"alpha", L"Second alpha")->addUnit(makeUnit(L"only2", L"o2", L"Only2"));
    }

    UnitsModel m_model;
};

} // namespace

TEST_F(UnitsLookup, FindUnitWithoutQuantitySearchesSymbolsThenIdsThenNames)
{
    // Without a quantity the model goes through the symbols and aliases of all quantities first,
    // then all ids, then all names. This is the reverse of a single quantity, where ids come
    // before symbols: "K" gives beta:k by its alias although alpha has a unit with that id.
    struct Case
    {
        const wchar_t* text;
        const char* want;
    } cases[] = {
        {L"mm", "beta:m"},     // a later quantity's symbol beats an earlier id
        {L"K", "beta:k"},      // an alias too
        {L"x", "alpha:mm"},    // a symbol beats a later id
        {L"Nm", "beta:Nm"},    // a later id beats an earlier name
        {L"Metre", "alpha:Metre"},
        {L"Metre name", "alpha:Metre"},
        {L"Newton metre", "beta:Nm"},
        {L"p", "alpha:a"},     // the symbol, not the id of the next row
        {L"metre", "null"},
        {L"", "null"},
        {L"Only2", "alpha:only2"}, // every quantity counts, a second one with a known id too
    };
    for (const auto& c : cases)
        EXPECT_EQ(found(m_model.findUnit(UnitID(String(c.text)))), c.want) << String(c.text);
}

TEST_F(UnitsLookup, FindUnitInAQuantitySearchesIdsThenSymbolsNeverNames)
{
    // With a quantity the search stays in the first quantity of that id and puts ids before
    // symbols. It does not fall back to names, so it finds less than UnitQuantity::findUnit would
    // for the same text.
    struct Case
    {
        const wchar_t* quantity;
        const wchar_t* unit;
        const char* want;
    } cases[] = {
        {L"alpha", L"mm", "alpha:mm"},
        {L"beta", L"mm", "beta:m"},
        {L"alpha", L"p", "alpha:p"},      // the id beats an earlier unit's symbol
        {L"beta", L"K", "beta:k"},
        {L"alpha", L"K", "alpha:K"},
        {L"alpha", L"Alpha mm", "null"},  // never by name
        {L"beta", L"Metre", "null"},
        {L"gamma", L"x", "null"},         // unknown quantity
        {L"Alpha", L"mm", "null"},
        {L"alpha", L"only2", "null"},     // the first quantity with the id only
    };
    for (const auto& c : cases) {
        // The table lists the quantity first, but the constructor wants the unit first.
        const UnitID id(String(c.unit), String(c.quantity));
        EXPECT_EQ(found(m_model.findUnit(id)), c.want) << id.toString();
    }
}

TEST_F(UnitsLookup, FindUnitByIdNeverMatchesSymbols)
{
    // Without a quantity the ids of all quantities are tried, then all names. With one, nothing
    // but an id in that quantity counts. "K" therefore gives alpha:K here, while findUnit answers
    // beta:k for the same text.
    struct Case
    {
        const wchar_t* text;
        const char* want;
    } cases[] = {
        {L"mm", "alpha:mm"},
        {L"p", "alpha:p"},
        {L"Nm", "beta:Nm"},            // an id in any quantity beats a name
        {L"Metre", "alpha:Metre"},
        {L"Newton metre", "beta:Nm"},  // names last
        {L"newton", "null"},           // a symbol
        {L"K", "alpha:K"},
        {L"kk", "null"},
        {L"alpha:mm", "alpha:mm"},
        {L"beta:K", "null"},           // an alias is not an identifier
        {L"beta:mm", "null"},
        {L"beta:Millimetre", "null"},  // no names with a quantity
        {L"gamma:mm", "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(found(m_model.findUnitById(UnitID(String(c.text)))), c.want) << String(c.text);
}

TEST_F(UnitsLookup, ResolveAndCanonicalIdKeepOrDropTheQualifier)
{
    // A successful resolve rewrites quantity and unit in place and leaves the qualifier. The
    // result names the unit by its id, so resolving it again changes nothing.
    UnitID id(L"K", L"");
    id.qualifier = L"q";
    EXPECT_TRUE(m_model.resolve(id));
    EXPECT_EQ(id.toString(), L"beta:k:q");
    EXPECT_TRUE(m_model.resolve(id));
    EXPECT_EQ(id.toString(), L"beta:k:q");

    UnitID unknown(L"gamma:mm:q");
    EXPECT_FALSE(m_model.resolve(unknown));
    EXPECT_EQ(unknown.toString(), L"gamma:mm:q");

    // canonicalId returns the id stored in the found unit, so the qualifier of the request is
    // lost: beta:newton:q becomes beta:Nm. If nothing is found, the request comes back whole,
    // qualifier included.
    EXPECT_EQ(m_model.canonicalId(UnitID(L"Newton metre")).toString(), L"beta:Nm");
    EXPECT_EQ(m_model.canonicalId(UnitID(L"beta:newton:q")).toString(), L"beta:Nm");
    EXPECT_EQ(m_model.canonicalId(UnitID(L"nothing:x:q")).toString(), L"nothing:x:q");
}

TEST_F(UnitsLookup, SymbolOfFindsById)
{
    // The unit is looked up as in findUnitById, so "mm" means alpha:mm and gives its symbol x. If
    // that fails, the bare unit text is returned without quantity or qualifier, which turns
    // gamma:mm:q into mm.
    struct Case
    {
        const wchar_t* text;
        const wchar_t* want;
    } cases[] = {
        {L"mm", L"x"},
        {L"beta:k", L"kk"},
        {L"Millimetre", L"mm"},
        {L"kk", L"kk"},            // a symbol is not found: its own text comes back
        {L"beta:K", L"K"},
        {L"unknown", L"unknown"},
        {L"gamma:mm:q", L"mm"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_model.symbolOf(UnitID(String(c.text))), c.want) << String(c.text);
}

TEST_F(UnitsLookup, QuantityIdsOfListsEveryQuantityThatFindsTheText)
{
    // For a text without a quantity, each quantity is searched on its own and contributes its id
    // if it finds the text, be it by id, symbol, alias or name. A named quantity is returned
    // without a check, so even the unknown gamma comes back.
    struct Case
    {
        const wchar_t* text;
        std::vector<String> want;
    } cases[] = {
        {L"mm", {L"alpha", L"beta"}},
        {L"K", {L"alpha", L"beta"}},
        {L"Metre", {L"alpha", L"beta"}},
        {L"newton", {L"beta"}},
        {L"o2", {L"alpha"}},           // the second "alpha"
        {L"nothing", {}},
        {L"gamma:x", {L"gamma"}},      // a named quantity is taken as it is
        {L"beta:nothing", {L"beta"}},
    };
    for (const auto& c : cases) {
        // The old entry must disappear in every case, also when no quantity matches: the list is
        // replaced, not extended.
        std::vector<String> ids{L"stale"};
        m_model.quantityIdsOf(UnitID(String(c.text)), ids);
        EXPECT_EQ(ids, c.want) << String(c.text);
    }
}

TEST_F(UnitsLookup, QuantityByIdTakesTheFirst)
{
    // Quantity ids are compared with case, and a missing one gives -1 or null. The second "alpha"
    // can be reached by its row but not by its id.
    EXPECT_EQ(m_model.quantityIndex(L"alpha"), 0);
    EXPECT_EQ(m_model.quantityIndex(L"beta"), 1);
    EXPECT_EQ(m_model.quantityIndex(L"Beta"), -1);
    EXPECT_EQ(m_model.quantityIndex(L""), -1);
    ASSERT_NE(m_model.quantity(L"alpha"), nullptr);
    EXPECT_EQ(m_model.quantity(L"alpha")->name, L"Alpha");
    EXPECT_EQ(m_model.quantity(L"gamma"), nullptr);
    EXPECT_EQ(m_model.quantityAt(2)->name, L"Second alpha");
    EXPECT_EQ(m_model.quantityAt(3), nullptr);
    EXPECT_EQ(m_model.quantityAt(-1), nullptr);
}

TEST(UnitsModel, LookupsNeverThrow)
{
    UnitsModel empty;
    UnitsModel withUnitless;
    // Here an empty quantity id, unit id and symbol are real entries, so an empty text can match
    // something instead of just failing.
    withUnitless.addQuantity(L"", L"")->addUnit(Unit(L"Unitless", L"", L"", 1.0, 0.0));
    withUnitless.addQuantity(L"q", L"")->addUnit(makeUnit(L"a", L"b", L"c"));

    const String texts[] = {L"", L":", L"::", L":::", L"a", L"q:", L":a", L"q:a:x", L"\u00B5", L"q:b",
                            String(1, L'\0')};
    for (const UnitsModel* model : {&empty, &withUnitless}) {
        for (const String& text : texts) {
            const UnitID id(text);
            // The results are ignored, as an exception is all this block looks for. The macro
            // takes one argument, so a comma outside parentheses, as in a declaration of two
            // variables, would break it.
            EXPECT_NO_THROW({
                model->findUnit(id);
                model->findUnitById(id);
                UnitID resolved = id;
                model->resolve(resolved);
                model->canonicalId(id);
                model->symbolOf(id);
                std::vector<String> ids;
                model->quantityIdsOf(id, ids);
                model->quantityIndex(text);
                model->quantity(text);
            }) << text;
        }
    }
    EXPECT_EQ(empty.findUnit(UnitID(L"a")), nullptr);
    UnitID id(L"q:a:x");
    EXPECT_FALSE(empty.resolve(id));
    EXPECT_EQ(empty.symbolOf(id), L"a");
    EXPECT_EQ(empty.quantityIndex(L"q"), -1);

    // The unitless unit answers the empty text by its empty symbol, and keeps an empty id.
    EXPECT_EQ(withUnitless.findUnit(UnitID(L"")), &withUnitless.quantityAt(0)->units[0]);
    UnitID blank(L"::x");
    EXPECT_TRUE(withUnitless.resolve(blank));
    // isEmpty looks at quantity and unit but not at the qualifier, which is still set here.
    EXPECT_TRUE(blank.isEmpty());
    EXPECT_EQ(blank.qualifier, L"x");
}

TEST(UnitsModel, NotifiesEachChangeInOrder)
{
    NotificationLog log;
    UnitsModel model;
    log.watch(model);
    std::vector<String> seen;
    // Looks the new row up from inside the signal, which works because the quantity is in place
    // before listeners are told.
    model.rowsInserted.connect([&](const kelm::ModelIndex&, int first) { seen.push_back(model.quantityAt(first)->id); });

    const UnitQuantity* const added = model.addQuantity(L"a", L"A");
    EXPECT_EQ(added, model.quantityAt(0));
    model.appendQuantity(UnitQuantity(L"b", L"B"));
    const UnitQuantity c(L"c", L"C");
    EXPECT_NE(model.appendQuantityCopy(c), &c);
    EXPECT_EQ(log.take(), (Log{"inserted 0-0", "reset", "inserted 1-1", "reset", "inserted 2-2", "reset"}));

    // A row of -1 or one equal to the row count appends. Starting from a, b, c, the insert at 1
    // makes four rows, so -1 lands in row 4, the next append in row 5, and row 0 pushes all of
    // them down.
    model.insertQuantity(1, UnitQuantity(L"x", L""));
    model.insertQuantity(-1, UnitQuantity(L"end1", L""));
    model.insertQuantity(model.rowCount(), UnitQuantity(L"end2", L""));
    model.insertQuantity(0, UnitQuantity(L"first", L""));
    EXPECT_EQ(log.take(),
              (Log{"inserted 1-1", "reset", "inserted 4-4", "reset", "inserted 5-5", "reset", "inserted 0-0", "reset"}));
    EXPECT_EQ(seen, (std::vector<String>{L"a", L"b", L"c", L"x", L"end1", L"end2", L"first"}));

    std::vector<String> order;
    for (const auto& quantity : model)
        order.push_back(quantity->id);
    EXPECT_EQ(order, (std::vector<String>{L"first", L"a", L"x", L"b", L"c", L"end1", L"end2"}));

    EXPECT_TRUE(model.removeRow(2));
    EXPECT_EQ(log.take(), (Log{"removed 2-2", "reset"}));
    EXPECT_EQ(model.quantityIndex(L"x"), -1);
    EXPECT_EQ(model.quantityIndex(L"b"), 2);

    // Six rows are left, so 6 is the first row past the end. Both ways of removing ignore it
    // without a signal.
    for (const int row : {-1, 6, 100}) {
        EXPECT_FALSE(model.removeRow(row)) << row;
        model.removeAt(row);
    }
    EXPECT_EQ(log.take(), Log{});
    EXPECT_EQ(model.rowCount(), 6);

    // Unlike removeRow, this sends no reset, so a caller that wants views refreshed has to send it
    // after its last removal.
    model.removeAt(0);
    EXPECT_EQ(log.take(), Log{"removed 0-0"}) << "remove-at leaves the reset to its caller";

    // Clearing reports all rows in one range instead of one by one. On an empty model there is no
    // range to report, so just the reset remains.
    model.clear();
    EXPECT_EQ(log.take(), (Log{"removed 0-4", "reset"}));
    EXPECT_EQ(model.rowCount(), 0);
    model.clear();
    EXPECT_EQ(log.take(), Log{"reset"});
}

TEST(UnitsModel, RemovalIsHeardAfterTheRowIsGone)
{
    UnitsModel model;
    model.addQuantity(L"a", L"");
    model.addQuantity(L"b", L"");
    std::vector<int> rowsSeen;
    model.rowsRemoved.connect([&] { rowsSeen.push_back(model.rowCount()); });
    // The negative count marks entries from changed and tells them from those of rowsRemoved.
    // After removeRow this gives 1 and -1; after clear both are 0, as negating zero changes
    // nothing.
    model.changed.connect([&] { rowsSeen.push_back(-model.rowCount()); });
    model.removeRow(0);
    model.clear();
    EXPECT_EQ(rowsSeen, (std::vector<int>{1, -1, 0, 0}));
}

TEST(UnitsModel, CopiesAreDeep)
{
    NotificationLog log;
    UnitsModel source;
    source.addQuantity(L"a", L"A")->addUnit(makeUnit(L"u", L"s", L"n", {L"al"}));
    source.addQuantity(L"b", L"B");
    log.watch(source);

    UnitsModel copy(source);
    ASSERT_EQ(copy.rowCount(), 2);
    // The model holds its quantities by pointer, so a copy has to create new ones. Sharing them
    // would let the edits below reach the source.
    EXPECT_NE(copy.quantityAt(0), source.quantityAt(0));
    copy.quantityAt(0)->units[0].aliases.push_back(L"more");
    copy.quantityAt(0)->name = L"changed";
    copy.addQuantity(L"c", L"");
    EXPECT_EQ(log.take(), Log{}) << "a copy has its own signals";
    EXPECT_EQ(source.rowCount(), 2);
    EXPECT_EQ(source.quantityAt(0)->name, L"A");
    EXPECT_EQ(source.quantityAt(0)->units[0].aliases, std::vector<String>{L"al"});
    EXPECT_EQ(source.findUnit(UnitID(L"al"))->id.toString(), L"a:u");

    // Assignment replaces the rows (nothing is appended) and keeps the target's connections.
    source = copy;
    ASSERT_EQ(source.rowCount(), 3);
    EXPECT_EQ(source.quantityAt(0)->name, L"changed");
    EXPECT_NE(source.quantityAt(2), copy.quantityAt(2));
    source.addQuantity(L"d", L"");
    // The insert is reported and the assignment before it is not: listeners stay connected but are
    // not told that the rows were replaced.
    EXPECT_EQ(log.take(), (Log{"inserted 3-3", "reset"}));
    EXPECT_EQ(copy.rowCount(), 3);

    // Assigning a model to itself keeps it.
    UnitsModel& same = source;
    // An assignment that cleared the target before reading from the source would lose all rows
    // here, since both are the same object.
    source = same;
    EXPECT_EQ(source.rowCount(), 4);
    EXPECT_EQ(source.quantityAt(0)->units.size(), 1u);

    UnitsModel moved(std::move(copy));
    EXPECT_EQ(moved.rowCount(), 3);
    source = std::move(moved);
    EXPECT_EQ(source.rowCount(), 3);
    source.removeRow(0);
    // Connections survive a move assignment as well, so the log still hears the target although
    // all its quantities came from another model.
    EXPECT_EQ(log.take(), (Log{"removed 0-0", "reset"}));
}

namespace {

using kelm::ModelIndex;
using kelm::ModelSelection;
namespace Role = kelm::ValueRole;

std::vector<String> quantityIds(const UnitsModel& model)
{
    std::vector<String> ids;
    for (const UnitQuantity* quantity : model)
        ids.push_back(quantity->id);
    return ids;
}

TEST(UnitsModelTexts, QuantityRowsShowTheirNameOrId)
{
    // A quantity without a name shows its id, for display and for editing. The id role gives an
    // empty text for quantities, unlike for units, and a row that does not exist yields empty text
    // and zero flags.
    UnitsModel model;
    model.addQuantity(L"speed", L"Speed");
    model.addQuantity(L"pressure", L"");
    EXPECT_EQ(model.displayText(ModelIndex(0, 0), Role::DisplayText), String(L"Speed"));
    EXPECT_EQ(model.displayText(ModelIndex(1, 0), Role::DisplayText), String(L"pressure")) << "unnamed: its id";
    EXPECT_EQ(model.displayText(ModelIndex(1, 0), Role::EditText), String(L"pressure"));
    EXPECT_EQ(model.displayText(ModelIndex(0, 0), Role::IdText), String());
    EXPECT_EQ(model.displayText(ModelIndex(2, 0), Role::DisplayText), String()) << "no row 2";
    EXPECT_EQ(model.columnCount(ModelIndex::invalid()), 1);
    EXPECT_EQ(model.flags(ModelIndex(0, 0)), kelm::ModelFlag::Default);
    EXPECT_EQ(model.flags(ModelIndex(2, 0)), 0);

    // The last argument asks for matching case: without it "speed" finds "Speed", with it the
    // result is the invalid index.
    EXPECT_EQ(model.find(L"speed", Role::DisplayText, false), ModelIndex(0, 0));
    EXPECT_EQ(model.find(L"speed", Role::DisplayText, true), ModelIndex::invalid());
}

TEST(UnitsModelTexts, UnitRowsShowNameSymbolAndId)
{
    // Each role gives another text: display joins name and symbol, editing gives the id with its
    // quantity, and the id role the unit text alone. The quantity part comes from addUnit, as the
    // Unit is built without one.
    UnitQuantity quantity(L"speed", L"Speed");
    quantity.addUnit(Unit(L"Kilometres / Hour", L"km/h", L"km/h", 1.0, 0.0));
    const ModelIndex row(0, 0);
    EXPECT_EQ(quantity.displayText(row, Role::DisplayText), String(L"Kilometres / Hour [km/h]"));
    EXPECT_EQ(quantity.displayText(row, Role::EditText), String(L"speed:km/h"));
    EXPECT_EQ(quantity.displayText(row, Role::IdText), String(L"km/h"));
    EXPECT_EQ(quantity.displayText(row, Role::Value), String());
    EXPECT_EQ(quantity.displayText(ModelIndex(1, 0), Role::DisplayText), String());
    EXPECT_EQ(quantity.rowCount(row), 0) << "nothing below a unit";
    EXPECT_EQ(quantity.flags(row), 5);

    const UnitQuantity* unitless = kelm::units::builtinUnits().quantity(L"unitless");
    ASSERT_NE(unitless, nullptr);
    EXPECT_EQ(unitless->displayText(row, Role::DisplayText), String(L"Unitless []"));
}

TEST(UnitsModelRows, MoveUpOnlyWhenNoSelectedRowIsFirst)
{
    // A selected first row blocks the whole move up. Row 3 could move by itself but stays too, so
    // a selection moves as a whole or not at all.
    UnitsModel model;
    for (const wchar_t* id : {L"a", L"b", L"c", L"d"})
        model.addQuantity(id, L"");
    const UnitQuantity* d = model.quantityAt(3);
    ModelSelection blocked;
    blocked.add(ModelIndex(0, 0));
    blocked.add(ModelIndex(3, 0));
    EXPECT_FALSE(model.moveRows(blocked, -1));
    EXPECT_EQ(quantityIds(model), (std::vector<String>{L"a", L"b", L"c", L"d"}));

    // Each selected row changes places with the one above it: b passes a and d passes c. The
    // unselected rows slide down to fill the gaps.
    ModelSelection movable;
    movable.add(ModelIndex(1, 0));
    movable.add(ModelIndex(3, 0));
    NotificationLog log;
    log.watch(model);
    EXPECT_TRUE(model.moveRows(movable, -1));
    EXPECT_EQ(quantityIds(model), (std::vector<String>{L"b", L"a", L"d", L"c"}));
    // A move is reported as one reset, without removed or inserted rows, so a listener that tracks
    // rows by those two signals has to start over on a reset.
    EXPECT_EQ(log.take(), Log{"reset"});
    EXPECT_EQ(model.quantityAt(2), d) << "a handed-out quantity moves with its row";
    EXPECT_FALSE(model.moveRows(ModelSelection(), -1));
}

TEST(UnitsModelRows, SortPolicyOrdersByNameIgnoringCase)
{
    // Sorting reorders the list of row numbers and leaves the model alone. The third quantity has
    // no name and is sorted by its id "g", which puts it after "beta"; by its empty name it would
    // come first. Ignoring case does not alter this order but the test fixes it as 1, 0, 2.
    UnitsModel model;
    model.addQuantity(L"b", L"beta");
    model.addQuantity(L"a", L"Alpha");
    model.addQuantity(L"g", L"");
    std::vector<int> rows{0, 1, 2};
    model.sort(model, rows, 0, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(rows, (std::vector<int>{1, 0, 2}));
    model.sort(model, rows, 0, kelm::ModelSortMode::Descending);
    EXPECT_EQ(rows, (std::vector<int>{2, 0, 1}));
}

} // namespace
