// The built-in units table: one golden copy of its quantities, spot rows of its units, the
// checks of its shape (every unit absolute and reachable from its quantity's root and back)
// and the look-ups over it. Non-ASCII text in this file is written as \u escapes so that the
// checks do not depend on the charset the table's own source is read with.
#include "base/kelm_string.h"
#include "base/kelm_stringarg.h"
#include "units/kelm_unitconversion.h"
#include "units/kelm_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

using kelm::String;
using kelm::units::builtinUnits;
using kelm::units::ConversionPair;
using kelm::units::Unit;
using kelm::units::UnitID;
using kelm::units::UnitQuantity;
using kelm::units::UnitsModel;

namespace {

std::vector<String> ids(std::initializer_list<const wchar_t*> texts)
{
    return std::vector<String>(texts.begin(), texts.end());
}

// The text form of the found unit's id; "null" for none.
String found(const Unit* unit)
{
    return unit == nullptr ? String(L"null") : unit->id.toString();
}

std::size_t unitCount(const UnitsModel& model)
{
    std::size_t count = 0;
    for (const auto& quantity : model)
        count += quantity->units.size();
    return count;
}

void expectSameUnit(const Unit& got, const Unit& want, const String& where)
{
    const std::string at = where.toUtf8();
    EXPECT_EQ(got.id, want.id) << at;
    EXPECT_EQ(got.name, want.name) << at;
    EXPECT_EQ(got.symbol, want.symbol) << at;
    EXPECT_EQ(got.m, want.m) << at;
    EXPECT_EQ(got.c, want.c) << at;
    EXPECT_EQ(got.rel_m, want.rel_m) << at;
    EXPECT_EQ(got.rel_c, want.rel_c) << at;
    EXPECT_EQ(got.aliases, want.aliases) << at;
    EXPECT_EQ(got.rel, want.rel) << at;
    EXPECT_EQ(got.isUser, want.isUser) << at;
    EXPECT_EQ(got.attributes, want.attributes) << at;
    EXPECT_EQ(got.description, want.description) << at;
}

void expectSameModel(const UnitsModel& got, const UnitsModel& want)
{
    ASSERT_EQ(got.rowCount(), want.rowCount());
    for (int row = 0; row < want.rowCount(); ++row) {
        const UnitQuantity& g = *got.quantityAt(row);
        const UnitQuantity& w = *want.quantityAt(row);
        EXPECT_EQ(g.id, w.id);
        EXPECT_EQ(g.name, w.name);
        EXPECT_EQ(g.override, w.override);
        ASSERT_EQ(g.units.size(), w.units.size()) << w.id.toUtf8();
        for (std::size_t i = 0; i < w.units.size(); ++i)
            expectSameUnit(g.units[i], w.units[i], w.id + L":" + w.units[i].id.unit);
    }
}

// Marks every text that goes through translate, and removes itself at the end of the test.
class MarkingTextHook
{
public:
    static constexpr const wchar_t* Mark = L"tr:";

    MarkingTextHook()
    {
        kelm::textHookInstance().install(&m_calls, [](void* target, const String& text) {
            ++*static_cast<int*>(target);
            return String(Mark) + text;
        });
    }
    MarkingTextHook(const MarkingTextHook&) = delete;
    MarkingTextHook& operator=(const MarkingTextHook&) = delete;
    ~MarkingTextHook() { kelm::textHookInstance().remove(); }

    int calls() const { return m_calls; }

private:
    int m_calls = 0;
};

} // namespace

// The golden copy of the documented table: its quantities in order with their unit counts.
TEST(UnitsTable, QuantitiesInOrderWithTheirUnitCounts)
{
    struct Case
    {
        const wchar_t* id;
        const wchar_t* name;
        std::size_t units;
    } cases[] = {
        {L"unitless", L"-", 1},
        {L"acceleration", L"Acceleration / Gravity", 7},
        {L"afr", L"Air Fuel Ratio", 9},
        {L"far", L"Fuel Air Ratio", 8},
        {L"angle", L"Angle", 3},
        {L"angular_accel", L"Angular Acceleration", 4},
        {L"angular_speed", L"Angular Speed", 6},
        {L"area", L"Area", 4},
        {L"current", L"Current", 5},
        {L"data_size", L"Data Size", 9},
        {L"distance", L"Distance", 9},
        {L"energy", L"Energy", 8},
        {L"force", L"Force", 2},
        {L"frequency", L"Frequency", 5},
        {L"fraction", L"Fraction / Percent", 2},
        {L"fuel_economy", L"Fuel Economy", 3},
        {L"fuel_consumption", L"Fuel Consumption", 4},
        {L"heart_rate", L"Heart Rate", 4},
        {L"rel_humidity", L"Humidity (Relative)", 1},
        {L"mass", L"Mass", 7},
        {L"mass_flow", L"Mass Flow", 12},
        {L"power", L"Power", 13},
        {L"pressure", L"Pressure", 17},
        {L"pressure_gauge", L"Pressure (Gauge)", 16},
        {L"resistance", L"Resistance", 3},
        {L"respiratory_rate", L"Respiratory Rate", 4},
        {L"speed", L"Speed", 7},
        {L"temperature", L"Temperature", 3},
        {L"temperature_diff", L"Temperature Difference", 3},
        {L"throughput", L"Throughput", 1},
        {L"time", L"Time", 6},
        {L"torque", L"Torque", 4},
        {L"voltage", L"Voltage", 5},
        {L"volume", L"Volume", 9},
        {L"volume_flow", L"Volume Flow", 17},
    };
    const UnitsModel& model = builtinUnits();
    EXPECT_EQ(&builtinUnits(), &model) << "one model for the whole process";
    ASSERT_EQ(model.rowCount(), 35);
    EXPECT_EQ(unitCount(model), 221u);
    for (int row = 0; row < model.rowCount(); ++row) {
        const Case& c = cases[row];
        const UnitQuantity& quantity = *model.quantityAt(row);
        EXPECT_EQ(quantity.id, c.id) << row;
        EXPECT_EQ(quantity.name, c.name) << row;
        EXPECT_FALSE(quantity.override) << row;
        EXPECT_EQ(quantity.units.size(), c.units) << String(c.id).toUtf8();
    }
}

TEST(UnitsTable, SpotRows)
{
    struct Case
    {
        const wchar_t* quantity;
        std::size_t row;
        const wchar_t* id;
        const wchar_t* symbol;
        const wchar_t* name;
        double m;
        double c;
        std::vector<String> aliases;
    } cases[] = {
        {L"acceleration", 3, L"uG", L"\u00B5G", L"Micro G Force", 101971.621, 0, {}},
        {L"afr", 1, L"AFR", L"AFR (\u03BB)", L"AFR (Lambda)", 1, 0, {}},
        {L"afr", 8, L"AFR GNG", L"AFR GNG", L"AFR CNG", 17.2, 0, {}},
        {L"far", 6, L"FAR H2", L"FAR H2", L"FAR Hydrogen", 0.029411764705882353, 0, {}},
        {L"far", 7, L"FAR GNG", L"FAR GNG", L"FAR CNG", 0.05813953488372093, 0, {}},
        {L"angular_accel", 3, L"rpm/s", L"rpm/s", L"RPM / Second", 9.54929658551, 0, {}},
        {L"angular_speed", 3, L"rpm", L"rpm", L"Revolutions / Minute", 9.54929659, 0, {L"RPM"}},
        {L"angular_speed", 5, L"Hz", L"Hz", L"Hertz", 0.159154943, 0, {}},
        {L"area", 1, L"km2", L"km\u00B2", L"Square Kilometres", 1e-06, 0, {}},
        {L"data_size", 6, L"MiB", L"MiB", L"Mebibyte", 9.53674316406251e-07, 0, {}},
        {L"data_size", 8, L"TiB", L"TiB", L"Tebibyte", 9.094947017729282e-13, 0, {}},
        {L"distance", 8, L"ly", L"ly", L"Light Year", 1.05702341e-16, 0, {}},
        {L"energy", 7, L"kW.h", L"kW.h", L"Kilowatt Hour", 2.77777778e-07, 0, {}},
        {L"fraction", 1, L"%", L"%", L"Percent", 100, 0, {}},
        {L"fuel_consumption", 2, L"UKgal/mile", L"UKgal/mile", L"UK Gallons / Mile", 0.354006044, 0,
         {L"UK g/mile"}},
        {L"fuel_consumption", 3, L"USgal/mile", L"USgal/mile", L"US Gallons / Mile", 0.425143707, 0,
         {L"US g/mile"}},
        {L"rel_humidity", 0, L"%", L"%", L"Percent", 1, 0, {}},
        {L"mass", 4, L"ug", L"\u00B5g", L"Microgram", 1000000, 0, {}},
        {L"mass_flow", 9, L"oz/s", L"oz/s", L"Ounce / Second", 0.03527396192, 0, {}},
        {L"power", 9, L"cal/hour", L"cal/hour", L"Calories / Hour", 860.42065, 0, {}},
        {L"pressure", 1, L"kPa", L"kPa", L"Kilopascal", 0.001, 0, {L"kpa"}},
        {L"pressure", 6, L"atm", L"atm", L"Atmosphere (Standard)", 9.8692e-06, 0, {}},
        {L"pressure", 16, L"kg/cm2", L"kg/cm\u00B2", L"Kilograms per Square Centimetre", 1.0197e-05, 0,
         {}},
        {L"pressure_gauge", 1, L"kPa(g)", L"kPa(g)", L"Kilopascal (gauge)", 0.001, 0, {}},
        {L"pressure_gauge", 6, L"torr(g)", L"torr(g)", L"Torr (gauge)", 0.0075006, 0, {}},
        {L"pressure_gauge", 15, L"kg/cm2(g)", L"kg/cm\u00B2(g)",
         L"Kilograms per Square Centimetre (gauge)", 1.0197e-05, 0, {}},
        {L"resistance", 2, L"Mohm", L"M\u2126", L"Megaohm", 1e-06, 0, {}},
        {L"speed", 1, L"km/h", L"km/h", L"Kilometres / Hour", 3.6, 0, {L"KPH", L"kph"}},
        {L"speed", 2, L"km/s", L"km/s", L"Kilometres / Second", 0.001, 0, {L"kps"}},
        {L"speed", 3, L"mph", L"mph", L"Miles / Hour", 2.23693629, 0, {L"MPH"}},
        {L"speed", 5, L"kt", L"kt", L"Knots", 1.94384449, 0, {L"knots"}},
        {L"temperature", 0, L"C", L"\u00B0C", L"Celsius", 1, 0, {}},
        {L"temperature", 1, L"F", L"\u00B0F", L"Fahrenheit", 1.8, 32, {}},
        {L"temperature", 2, L"K", L"K", L"Kelvin", 1, 273.15, {}},
        {L"temperature_diff", 1, L"dF", L"\u0394\u00B0F", L"Fahrenheit", 1.8, 0, {}},
        {L"temperature_diff", 2, L"dK", L"\u0394K", L"Kelvin", 1, 0, {}},
        {L"time", 3, L"min", L"min", L"Minute", 0.016666666667, 0, {}},
        {L"time", 5, L"day", L"day", L"Day", 1.15740741e-05, 0, {}},
        {L"torque", 3, L"dyn.cm", L"dyn.cm", L"Dyne Centimetre", 10000000, 0, {}},
        {L"voltage", 3, L"kV", L"kV", L"Kilovolt", 0.001, 0, {L"KV"}},
        {L"volume", 6, L"cin", L"in\u00B3", L"Cubic Inch", 61023.74409, 0, {}},
        {L"volume_flow", 10, L"ml/h", L"ml/h", L"Millilitre / Hour", 3600000000, 0, {}},
        {L"volume_flow", 14, L"USgal/min", L"USgal/min", L"US Gallon / Minute", 15850.323120000001, 0,
         {}},
        {L"volume_flow", 16, L"USgal/s", L"USgal/s", L"US Gallon / Second", 264.172052, 0, {}},
    };
    const UnitsModel& model = builtinUnits();
    for (const Case& c : cases) {
        const String where = String(c.quantity) + L":" + c.id;
        const UnitQuantity* quantity = model.quantity(c.quantity);
        ASSERT_NE(quantity, nullptr) << where.toUtf8();
        ASSERT_LT(c.row, quantity->units.size()) << where.toUtf8();
        Unit want(c.name, c.symbol, c.id, c.m, c.c);
        want.id.quantity = c.quantity;
        want.aliases = c.aliases;
        expectSameUnit(quantity->units[c.row], want, where);
    }
}

TEST(UnitsTable, EveryUnitIsAnAbsoluteUnitReachableFromItsRootAndBack)
{
    const UnitsModel& model = builtinUnits();
    int aliasCount = 0;
    for (const auto& quantity : model) {
        const String& qid = quantity->id;
        ASSERT_FALSE(quantity->units.empty()) << qid.toUtf8();
        const Unit& root = quantity->units.front();
        EXPECT_EQ(root.m, 1.0) << qid.toUtf8();
        EXPECT_EQ(root.c, 0.0) << qid.toUtf8();
        std::set<String> ids;
        std::set<String> symbols;
        std::set<String> names;
        for (const Unit& unit : quantity->units) {
            const std::string at = (qid + L":" + unit.id.unit).toUtf8();
            // Each text may name only one unit of its quantity, or a look-up hides the later one.
            EXPECT_TRUE(ids.insert(unit.id.unit).second) << at;
            EXPECT_TRUE(symbols.insert(unit.symbol).second) << at;
            EXPECT_TRUE(names.insert(unit.name).second) << at;
            EXPECT_FALSE(unit.name.empty()) << at;
            EXPECT_TRUE(unit.id.qualifier.empty()) << at;
            if (!unit.id.isEmpty()) {
                EXPECT_EQ(unit.id.quantity, qid) << at;
            }
            EXPECT_NE(unit.m, 0.0) << at;
            EXPECT_EQ(unit.rel_m, unit.m) << at;
            EXPECT_EQ(unit.rel_c, unit.c) << at;
            EXPECT_TRUE(unit.rel.empty()) << at;
            EXPECT_FALSE(unit.isUser) << at;
            EXPECT_TRUE(unit.attributes.empty()) << at;
            EXPECT_TRUE(unit.description.empty()) << at;
            const bool hasOffset = qid == L"temperature" && (unit.id.unit == L"F" || unit.id.unit == L"K");
            if (!hasOffset) {
                EXPECT_EQ(unit.c, 0.0) << at;
            }
            aliasCount += static_cast<int>(unit.aliases.size());

            // Reachable from the root and back, the way there undone by the way back.
            ConversionPair there;
            ConversionPair back;
            ASSERT_TRUE(kelm::units::convertUnits(*quantity, root, unit, there)) << at;
            ASSERT_TRUE(kelm::units::convertUnits(*quantity, unit, root, back)) << at;
            EXPECT_NEAR(there.m, unit.m, std::abs(unit.m) * 1e-12) << at;
            EXPECT_NEAR(there.c, unit.c, 1e-12) << at;
            const ConversionPair roundTrip = kelm::units::compose(there, back);
            EXPECT_NEAR(roundTrip.m, 1.0, 1e-12) << at;
            EXPECT_NEAR(roundTrip.c, 0.0, 1e-9) << at;
        }
    }
    EXPECT_EQ(aliasCount, 10);
}

TEST(UnitsTable, UnitlessHasAnEmptyIdentifierAndSymbol)
{
    const UnitQuantity& unitless = *builtinUnits().quantityAt(0);
    ASSERT_EQ(unitless.id, L"unitless");
    ASSERT_EQ(unitless.units.size(), 1u);
    const Unit& unit = unitless.units[0];
    EXPECT_EQ(unit.id, UnitID());
    EXPECT_TRUE(unit.id.quantity.empty());
    EXPECT_TRUE(unit.symbol.empty());
    EXPECT_EQ(unit.name, L"Unitless");
    EXPECT_EQ(unit.m, 1.0);
    EXPECT_EQ(unit.c, 0.0);
}

TEST(UnitsTable, SymbolsHoldSingleCodePoints)
{
    struct Case
    {
        const wchar_t* quantity;
        const wchar_t* id;
        const wchar_t* symbol;
    } cases[] = {
        {L"acceleration", L"m/s/s", L"m/s\u00B2"},   // superscript two
        {L"volume_flow", L"m3/s", L"m\u00B3/s"},     // superscript three
        {L"time", L"us", L"\u00B5s"},                // micro sign, not Greek mu
        {L"afr", L"LA", L"\u03BB"},                  // lambda
        {L"far", L"phi", L"\u03D5"},                 // phi symbol, not the letter phi
        {L"angular_speed", L"rad/s", L"\u03C9"},     // omega
        {L"angular_speed", L"deg/s", L"\u00B0/s"},   // degree
        {L"resistance", L"ohm", L"\u2126"},          // ohm sign, not Greek capital omega
        {L"resistance", L"kohm", L"k\u2126"},
        {L"temperature_diff", L"dC", L"\u0394\u00B0C"},
    };
    const UnitsModel& model = builtinUnits();
    for (const Case& c : cases) {
        const Unit* unit = model.quantity(c.quantity)->findUnitById(c.id);
        ASSERT_NE(unit, nullptr) << String(c.id).toUtf8();
        EXPECT_EQ(unit->symbol.ToStdWstring(), std::wstring(c.symbol)) << String(c.id).toUtf8();
    }
}

TEST(UnitsTable, SharedUnitTextsDifferByQuantity)
{
    const UnitsModel& model = builtinUnits();
    struct Case
    {
        const wchar_t* quantity;
        const wchar_t* id;
        double m;
    } cases[] = {
        {L"angular_speed", L"Hz", 0.159154943},
        {L"frequency", L"Hz", 1},
        {L"heart_rate", L"Hz", 1},
        {L"respiratory_rate", L"Hz", 1},
        {L"fraction", L"%", 100},
        {L"rel_humidity", L"%", 1},
    };
    for (const Case& c : cases) {
        const Unit* unit = model.findUnitById(UnitID(c.id, c.quantity));
        ASSERT_NE(unit, nullptr) << String(c.quantity).toUtf8();
        EXPECT_EQ(unit->m, c.m) << String(c.quantity).toUtf8();
    }
    std::vector<String> hz;
    model.quantityIdsOf(UnitID(L"Hz"), hz);
    EXPECT_EQ(hz, ids({L"angular_speed", L"frequency", L"heart_rate", L"respiratory_rate"}));
    std::vector<String> percent{L"stale"};
    model.quantityIdsOf(UnitID(L"%"), percent);
    EXPECT_EQ(percent, ids({L"fraction", L"rel_humidity"}));
    // With a quantity text the list is that text, known or not.
    model.quantityIdsOf(UnitID(L"nothing:%"), percent);
    EXPECT_EQ(percent, ids({L"nothing"}));

    // The first quantity in row order wins, not "frequency".
    EXPECT_EQ(found(model.findUnit(UnitID(L"Hz"))), L"angular_speed:Hz");
    EXPECT_EQ(found(model.findUnit(UnitID(L"frequency:Hz"))), L"frequency:Hz");
}

TEST(UnitsTable, CngUnitsAreNamedCngButIdentifiedGng)
{
    const UnitsModel& model = builtinUnits();
    for (const wchar_t* prefix : {L"AFR", L"FAR"}) {
        const String name = String(prefix) + L" CNG";
        const Unit* byName = model.findUnit(UnitID(name));
        ASSERT_NE(byName, nullptr) << name.toUtf8();
        EXPECT_EQ(byName->id.unit, String(prefix) + L" GNG");
        EXPECT_EQ(model.findUnitById(UnitID(String(prefix) + L" GNG")), byName);
    }
}

TEST(UnitsTable, FillingReplacesTheWholeModel)
{
    UnitsModel model;
    model.addQuantity(L"stale", L"Stale")->addUnit(Unit(L"Stale Unit", L"su", 1, 0));
    kelm::units::fillBuiltinUnits(model);
    expectSameModel(model, builtinUnits());
    EXPECT_EQ(model.quantityIndex(L"stale"), -1);

    kelm::units::fillBuiltinUnits(model);
    expectSameModel(model, builtinUnits());
    EXPECT_EQ(unitCount(model), 221u);
}

TEST(UnitsTable, NamesPassThroughTranslate)
{
    UnitsModel model;
    int calls = 0;
    {
        const MarkingTextHook hook;
        kelm::units::fillBuiltinUnits(model);
        calls = hook.calls();
    }
    EXPECT_EQ(calls, 35 + 221);
    const UnitsModel& plain = builtinUnits();
    ASSERT_EQ(model.rowCount(), plain.rowCount());
    const String mark = MarkingTextHook::Mark;
    for (int row = 0; row < plain.rowCount(); ++row) {
        const UnitQuantity& got = *model.quantityAt(row);
        const UnitQuantity& want = *plain.quantityAt(row);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.name, mark + want.name);
        ASSERT_EQ(got.units.size(), want.units.size());
        for (std::size_t i = 0; i < want.units.size(); ++i) {
            const Unit& unit = got.units[i];
            const std::string at = (want.id + L":" + want.units[i].id.unit).toUtf8();
            EXPECT_EQ(unit.name, mark + want.units[i].name) << at;
            EXPECT_EQ(unit.id, want.units[i].id) << at;
            EXPECT_EQ(unit.symbol, want.units[i].symbol) << at;
            EXPECT_EQ(unit.aliases, want.units[i].aliases) << at;
        }
    }
}

TEST(UnitsBuiltin, LookupsFollowTheirOrder)
{
    enum Finder { Any, ById };
    struct Case
    {
        Finder finder;
        const wchar_t* text;
        const wchar_t* want;
    } cases[] = {
        {Any, L"RPM", L"angular_speed:rpm"},               // an alias
        {Any, L"speed:KPH", L"speed:km/h"},
        {Any, L"speed:kph", L"speed:km/h"},
        {ById, L"speed:KPH", L"null"},                     // aliases are not identifiers
        {Any, L"KPH", L"speed:km/h"},
        {Any, L"Kilometres / Hour", L"speed:km/h"},        // a name matches last
        {Any, L"speed:Kilometres / Hour", L"null"},        // never by name in a quantity
        {Any, L"AFR CNG", L"afr:AFR GNG"},
        {ById, L"AFR CNG", L"afr:AFR GNG"},                // names after identifiers
        {ById, L"afr:AFR CNG", L"null"},
        {ById, L"afr:AFR GNG", L"afr:AFR GNG"},
        {Any, L"FAR CNG", L"far:FAR GNG"},
        {Any, L"KM/H", L"null"},                           // case matters
        {Any, L"kpa", L"pressure:kPa"},
        {Any, L"KV", L"voltage:kV"},
        {Any, L"%", L"fraction:%"},
        {Any, L"rel_humidity:%", L"rel_humidity:%"},
        {Any, L"m/s\u00B2", L"acceleration:m/s/s"},         // a symbol
        {Any, L"acceleration:\u00B5G", L"acceleration:uG"},
        {Any, L"unitless:", L""},                          // the unit with the empty id
        {Any, L"", L""},                                   // its empty symbol
        {Any, L"nothing:Hz", L"null"},
    };
    const UnitsModel& model = builtinUnits();
    for (const auto& c : cases) {
        const UnitID id(String(c.text));
        const Unit* const unit = c.finder == Any ? model.findUnit(id) : model.findUnitById(id);
        EXPECT_EQ(found(unit), c.want) << (c.finder == Any ? "findUnit " : "findUnitById ") << String(c.text);
    }
}

TEST(UnitsBuiltin, ResolveGivesTheCanonicalIdentifier)
{
    const UnitsModel& model = builtinUnits();
    UnitID rpm(L"RPM");
    ASSERT_TRUE(model.resolve(rpm));
    EXPECT_EQ(rpm.quantity, L"angular_speed");
    EXPECT_EQ(rpm.unit, L"rpm");
    EXPECT_TRUE(rpm.qualifier.empty());

    UnitID qualified(L"speed:MPH:input");
    ASSERT_TRUE(model.resolve(qualified));
    EXPECT_EQ(qualified.toString(), L"speed:mph:input");

    EXPECT_EQ(model.canonicalId(UnitID(L"knots")).toString(), L"speed:kt");
    EXPECT_EQ(model.canonicalId(UnitID(L"furlongs:x")).toString(), L"furlongs:x");
}

TEST(UnitsBuiltin, SymbolOf)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* want;
    } cases[] = {
        {L"furlongs", L"furlongs"},                 // unknown: the text itself
        {L"speed:furlongs", L"furlongs"},
        {L"acceleration:uG", L"\u00B5G"},
        {L"m/s/s", L"m/s\u00B2"},
        {L"Kilometres / Hour", L"km/h"},            // by name without a quantity
        {L"KPH", L"KPH"},                           // an alias is not an identifier
        {L"afr:AFR", L"AFR (\u03BB)"},
    };
    const UnitsModel& model = builtinUnits();
    for (const auto& c : cases)
        EXPECT_EQ(model.symbolOf(UnitID(String(c.text))), c.want) << String(c.text);
}
