// Look-ups over the built-in units model. Non-ASCII symbols are written as \u escapes.
#include "units/kelm_units.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

using kelm::String;
using kelm::units::builtinUnits;
using kelm::units::Unit;
using kelm::units::UnitID;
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

} // namespace

TEST(UnitsBuiltin, HoldsTheQuantitiesInOrder)
{
    const UnitsModel& model = builtinUnits();
    std::vector<String> quantityIds;
    std::size_t units = 0;
    for (const auto& quantity : model) {
        quantityIds.push_back(quantity->id);
        units += quantity->units.size();
    }
    EXPECT_EQ(quantityIds,
              ids({L"unitless", L"acceleration", L"afr", L"far", L"angle", L"angular_accel", L"angular_speed",
                   L"area", L"current", L"data_size", L"distance", L"energy", L"force", L"frequency", L"fraction",
                   L"fuel_economy", L"fuel_consumption", L"heart_rate", L"rel_humidity", L"mass", L"mass_flow",
                   L"power", L"pressure", L"pressure_gauge", L"resistance", L"respiratory_rate", L"speed",
                   L"temperature", L"temperature_diff", L"throughput", L"time", L"torque", L"voltage", L"volume",
                   L"volume_flow"}));
    EXPECT_EQ(model.rowCount(), 35);
    EXPECT_EQ(units, 221u);
    EXPECT_EQ(&builtinUnits(), &model);
}

TEST(UnitsBuiltin, HertzLiesInFourQuantities)
{
    const UnitsModel& model = builtinUnits();
    std::vector<String> owners;
    for (const auto& quantity : model) {
        if (quantity->findUnitById(L"Hz") != nullptr)
            owners.push_back(quantity->id);
    }
    const std::vector<String> want = ids({L"angular_speed", L"frequency", L"heart_rate", L"respiratory_rate"});
    EXPECT_EQ(owners, want);

    std::vector<String> listed;
    model.quantityIdsOf(UnitID(L"Hz"), listed);
    EXPECT_EQ(listed, want);

    // The first quantity in row order wins, not "frequency".
    const Unit* const hertz = model.findUnit(UnitID(L"Hz"));
    ASSERT_NE(hertz, nullptr);
    EXPECT_EQ(hertz->id.toString(), L"angular_speed:Hz");
    EXPECT_EQ(hertz->m, 0.159154943);
    EXPECT_EQ(found(model.findUnit(UnitID(L"frequency:Hz"))), L"frequency:Hz");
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

TEST(UnitsBuiltin, QuantityIdsOfPercent)
{
    const UnitsModel& model = builtinUnits();
    std::vector<String> listed{L"stale"};
    model.quantityIdsOf(UnitID(L"%"), listed);
    EXPECT_EQ(listed, ids({L"fraction", L"rel_humidity"}));
    model.quantityIdsOf(UnitID(L"nothing:%"), listed);
    EXPECT_EQ(listed, ids({L"nothing"}));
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
