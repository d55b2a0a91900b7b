/*
 * Checks how a unit system merges user units into its predefined ones and when it tells its
 * listeners. Small helpers build models in one expression, and snapshot() turns a model into lines
 * that can be compared before and after a call. User units go in through setUserUnits(), which
 * rebuilds units() from predefined() and the user model and raises the changed signal once on
 * success; Watched counts those signals. The last tests set copies, which own their models,
 * against views, which follow the system they were made from.
 */
#include "units/kelm_unitsystem.h"

#include "base/kelm_exception.h"
#include "units/kelm_units.h"

#include <gtest/gtest.h>

#include "testsupport_kelm.h"

#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

using kelm::String;
using kelm::units::ConversionPair;
using kelm::units::Unit;
using kelm::units::UnitID;
using kelm::units::UnitQuantity;
using kelm::units::UnitsModel;
using kelm::units::UnitSystem;

using testsupport::thrownMessage;

namespace {

Unit userUnit(const wchar_t* id, double m, double c = 0.0)
{
    Unit unit(id, id, m, c);
    unit.isUser = true;
    return unit;
}

// Only the relative pair is known, as a units text that gives "rel" and "rel_m" has it.
Unit relativeUserUnit(const wchar_t* id, const wchar_t* rel, double rel_m)
{
    // An absolute factor of 0 stands for not yet known. setUserUnits completes it through rel:
    // "m/min" with 60 to "m/s" gets m = 60.
    Unit unit = userUnit(id, 0.0);
    unit.rel = rel;
    unit.rel_m = rel_m;
    return unit;
}

UnitQuantity quantityOf(const wchar_t* id, std::initializer_list<Unit> units, bool override = false)
{
    UnitQuantity quantity(id, String());
    quantity.override = override;
    for (const Unit& unit : units)
        quantity.addUnit(unit);
    return quantity;
}

UnitsModel modelOf(std::initializer_list<UnitQuantity> quantities)
{
    UnitsModel model;
    // Rows keep the order of the list, and the failure test relies on this to place a good
    // quantity before the broken one.
    for (const UnitQuantity& quantity : quantities)
        model.appendQuantityCopy(quantity);
    return model;
}

std::vector<String> quantityIds(const UnitsModel& model)
{
    std::vector<String> ids;
    for (const auto& quantity : model)
        ids.push_back(quantity->id);
    return ids;
}

std::vector<String> unitIds(const UnitQuantity& quantity)
{
    std::vector<String> ids;
    for (const Unit& unit : quantity.units)
        ids.push_back(unit.id.unit);
    return ids;
}

// Every quantity id with its unit ids and factor pairs: enough to see any change.
std::vector<String> snapshot(const UnitsModel& model)
{
    std::vector<String> lines;
    for (const auto& quantity : model) {
        // 17 significant digits tell any two different finite doubles apart, so a factor changed
        // in its last bit shows up.
        for (const Unit& unit : quantity->units)
            lines.push_back(unit.id.toString() + String::Format(L" %.17g %.17g %.17g %.17g", unit.m, unit.c,
                                                                     unit.rel_m, unit.rel_c));
        // Added even when the quantity has no units, so that an empty one leaves a line too.
        lines.push_back(quantity->id);
    }
    return lines;
}

// A unit system with a counter on its changed signal.
struct Watched
{
    // The slot holds the address of this object, so a Watched must stay where it was made and
    // outlive any use of the slot. Copies of the system carry the slot as well. The members below
    // are initialized before this body runs, so system is there to connect to.
    Watched() { system->changed().connect([this] { ++changes; }); }

    std::shared_ptr<UnitSystem> system = kelm::units::makeUnitSystem();
    int changes = 0;
};

} // namespace

TEST(UnitSystem, StartsAsTheBuiltInUnits)
{
    const auto system = kelm::units::makeUnitSystem();
    const std::vector<String> builtin = quantityIds(kelm::units::builtinUnits());
    // Fixes the number of built-in quantities; adding or removing one means changing this number.
    ASSERT_EQ(builtin.size(), 35u);
    EXPECT_EQ(quantityIds(system->predefined()), builtin);
    EXPECT_EQ(quantityIds(system->units()), builtin);
    EXPECT_EQ(snapshot(system->units()), snapshot(kelm::units::builtinUnits()));
    EXPECT_EQ(system->user().rowCount(), 0);
}

TEST(UnitSystem, UserUnitsJoinTheBuiltInQuantityAndKeepItsRoot)
{
    Watched watched;
    UnitSystem& system = *watched.system;
    const int speedRow = system.units().quantityIndex(L"speed");
    // Taken before the call, because the merged quantity is about to grow.
    const std::vector<String> builtinSpeed = unitIds(*system.units().quantity(L"speed"));

    // "fur/s" is a root candidate too, but a user one.
    system.setUserUnits(
        modelOf({quantityOf(L"speed", {relativeUserUnit(L"m/min", L"m/s", 60), userUnit(L"fur/s", 1)})}));

    EXPECT_EQ(watched.changes, 1);
    EXPECT_EQ(system.units().quantityIndex(L"speed"), speedRow);
    const UnitQuantity& speed = *system.units().quantity(L"speed");
    // User units follow the built-in ones in the order they were given, and the quantity keeps its
    // row.
    std::vector<String> want = builtinSpeed;
    want.push_back(L"m/min");
    want.push_back(L"fur/s");
    EXPECT_EQ(unitIds(speed), want);
    ASSERT_NE(speed.rootUnit(), nullptr);
    EXPECT_EQ(speed.rootUnit()->id.unit, L"m/s");

    // The absolute pair is completed in the merged units and in the kept user units alike.
    for (const UnitsModel* model : {&system.units(), &system.user()}) {
        // The unit came in with m = 0. Being 60 relative to the root "m/s" makes m = 60 and c = 0,
        // while rel_m stays as given.
        const Unit* const perMinute = model->quantity(L"speed")->findUnitById(L"m/min");
        ASSERT_NE(perMinute, nullptr);
        EXPECT_EQ(perMinute->m, 60.0);
        EXPECT_EQ(perMinute->c, 0.0);
        EXPECT_EQ(perMinute->rel_m, 60.0);
    }
    ConversionPair out;
    ASSERT_TRUE(system.convert(UnitID(L"km/h", L"speed"), UnitID(L"m/min", L"speed"), out));
    // One km/h is 1/3.6 m/s, and times 60 that is about 16.67 m/min. EXPECT_EQ compares exactly,
    // and 60.0 / 3.6 could round differently in the last bit, so the product is spelled out.
    EXPECT_EQ(out.m, 60.0 * (1.0 / 3.6));

    // predefined is not touched.
    EXPECT_EQ(unitIds(*system.predefined().quantity(L"speed")), builtinSpeed);
}

TEST(UnitSystem, MergeRulesPerUserQuantity)
{
    // What decides is whether the quantity has a root. "mHelen" with factor 1 gives "beauty" one;
    // "Helen" alone with 0.001 does not, and the quantity is left out of units().
    struct Case
    {
        const char* what;
        UnitQuantity user;
        int wantRow;                       // -1: last row; -2: gone
        std::vector<String> wantUnits;
    } cases[] = {
        {"override replaces the built-in quantity and moves it to the end",
         quantityOf(L"speed", {userUnit(L"m/s", 1), userUnit(L"warp", 2)}, true), -1, {L"m/s", L"warp"}},
        {"a new quantity is appended", quantityOf(L"beauty", {userUnit(L"mHelen", 1), userUnit(L"Helen", 0.001)}),
         -1, {L"mHelen", L"Helen"}},
        {"a new quantity without root disappears", quantityOf(L"beauty", {userUnit(L"Helen", 0.001)}), -2, {}},
        {"an overriding quantity without root takes the built-in one with it",
         quantityOf(L"speed", {userUnit(L"warp", 2)}, true), -2, {}},
    };
    for (const Case& c : cases) {
        // A new system for each row, so a quantity replaced or removed by one case is back for the
        // next.
        Watched watched;
        UnitSystem& system = *watched.system;
        const int builtinRows = system.units().rowCount();
        system.setUserUnits(modelOf({c.user}));

        EXPECT_EQ(watched.changes, 1) << c.what;
        const int row = system.units().quantityIndex(c.user.id);
        if (c.wantRow == -2) {
            // For the overriding "speed" this also means that the built-in quantity does not step
            // in when the user's one is dropped.
            EXPECT_EQ(row, -1) << c.what;
            continue;
        }
        EXPECT_EQ(row, system.units().rowCount() - 1) << c.what;
        // An override swaps one row for another and leaves the count alone, while a new quantity
        // adds one.
        EXPECT_EQ(system.units().rowCount(), builtinRows + (c.user.override ? 0 : 1)) << c.what;
        EXPECT_EQ(unitIds(*system.units().quantityAt(row)), c.wantUnits) << c.what;
    }
}

TEST(UnitSystem, BrokenUserUnitsEndWithoutHanging)
{
    Watched watched;
    UnitSystem& system = *watched.system;
    // A ring of units known only relative to each other, in a quantity that has a root.
    system.setUserUnits(modelOf({quantityOf(
        L"ring", {userUnit(L"base", 1), relativeUserUnit(L"x", L"y", 2), relativeUserUnit(L"y", L"x", 4)})}));

    // The ring is not treated as an error: the call returns and signals as usual. x leads to y and
    // y back to x, so neither reaches "base" and both keep m = 0. "base" is the root that keeps
    // the quantity in units().
    EXPECT_EQ(watched.changes, 1);
    for (const UnitsModel* model : {&system.units(), &system.user()}) {
        const UnitQuantity* const ring = model->quantity(L"ring");
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->findUnitById(L"x")->m, 0.0);
        EXPECT_EQ(ring->findUnitById(L"y")->m, 0.0);
    }
}

TEST(UnitSystem, FailedSetUserUnitsChangesNothing)
{
    Watched watched;
    UnitSystem& system = *watched.system;
    // Gives the system user units to lose, so that a state cleared or half replaced by the failing
    // call would show in the snapshots.
    system.setUserUnits(modelOf({quantityOf(L"extra", {userUnit(L"e", 1)}),
                                 quantityOf(L"speed", {relativeUserUnit(L"m/min", L"m/s", 60)})}));
    ASSERT_EQ(watched.changes, 1);
    const std::vector<String> unitsBefore = snapshot(system.units());
    const std::vector<String> userBefore = snapshot(system.user());
    const std::vector<String> predefinedBefore = snapshot(system.predefined());

    // Both quantities would have changed before the bad link is found.
    const UnitsModel broken = modelOf({
        quantityOf(L"speed", {relativeUserUnit(L"m/h", L"m/s", 3600)}),
        quantityOf(L"broken", {userUnit(L"root", 1), relativeUserUnit(L"a", L"ghost", 2)}),
    });
    // The first quantity is valid. The error comes from the second, where "a" refers to "ghost", a
    // unit that "broken" does not have.
    EXPECT_EQ(thrownMessage([&] { system.setUserUnits(broken); }),
              L"UnitGraph: Relative unit 'broken:ghost' not found for quantity 'broken' (\"broken\")");

    // Still the one signal from the first call: listeners hear nothing of a change that did not
    // happen.
    EXPECT_EQ(watched.changes, 1);
    EXPECT_EQ(snapshot(system.units()), unitsBefore);
    EXPECT_EQ(snapshot(system.user()), userBefore);
    EXPECT_EQ(snapshot(system.predefined()), predefinedBefore);
}

TEST(UnitSystem, AddPredefinedQuantity)
{
    Watched watched;
    UnitSystem& system = *watched.system;
    const std::vector<String> predefinedBefore = snapshot(system.predefined());
    // An id that is already predefined is refused with an exception, unlike in setUserUnits, where
    // a known id means merging or overriding.
    EXPECT_EQ(thrownMessage([&] { system.addPredefinedQuantity(quantityOf(L"speed", {userUnit(L"m/s", 1)})); }),
              L"Can't add predefined quantity (speed) - a default quantity of that type already exists.");
    EXPECT_EQ(snapshot(system.predefined()), predefinedBefore);

    // The result points at the stored quantity, not at the argument, as the lookup below confirms.
    const UnitQuantity* const added = system.addPredefinedQuantity(quantityOf(L"beauty", {userUnit(L"Helen", 1)}));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(system.predefinedQuantity(L"beauty"), added);
    EXPECT_EQ(system.quantity(L"beauty"), nullptr);   // units waits for the next setUserUnits
    EXPECT_EQ(watched.changes, 0);

    // An empty user model is enough to have units() rebuilt from predefined().
    system.setUserUnits(UnitsModel());
    EXPECT_NE(system.quantity(L"beauty"), nullptr);
    EXPECT_EQ(watched.changes, 1);
}

TEST(UnitSystem, CopiesKeepTheConnectionsOnANewSignal)
{
    Watched watched;
    UnitSystem& source = *watched.system;
    source.setUserUnits(modelOf({quantityOf(L"extra", {userUnit(L"e", 1)})}));
    ASSERT_EQ(watched.changes, 1);

    const std::shared_ptr<const UnitSystem> constSource = watched.system;
    // One copy is made from a reference and one from a shared pointer to const, and both must
    // behave alike.
    const std::shared_ptr<UnitSystem> copies[] = {kelm::units::makeUnitSystem(source),
                                                  kelm::units::makeUnitSystem(constSource)};
    int copyOnly = 0;
    for (const auto& copy : copies) {
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy.get(), &source);
        EXPECT_EQ(snapshot(copy->units()), snapshot(source.units()));
        EXPECT_EQ(snapshot(copy->user()), snapshot(source.user()));
        EXPECT_EQ(snapshot(copy->predefined()), snapshot(source.predefined()));

        // Taken anew for each copy, because a change in either copy also raises the source's
        // counter.
        const int before = watched.changes;
        copy->changed().connect([&copyOnly] { ++copyOnly; });
        copy->setUserUnits(UnitsModel());
        EXPECT_EQ(watched.changes, before + 1);   // the source's slot came along
        EXPECT_EQ(copy->quantity(L"extra"), nullptr);
        EXPECT_NE(source.quantity(L"extra"), nullptr);
    }
    // One change in each of the two copies.
    EXPECT_EQ(copyOnly, 2);
    source.setUserUnits(UnitsModel());
    EXPECT_EQ(copyOnly, 2);   // connections made on a copy stay there
    // A null pointer gives a null result instead of a new system.
    EXPECT_EQ(kelm::units::makeUnitSystem(std::shared_ptr<const UnitSystem>()), nullptr);
}

TEST(UnitSystem, ImmutableViewFollowsTheSystem)
{
    const auto system = kelm::units::makeUnitSystem();
    // Made before the user units are set, yet it finds "beauty" afterwards: it refers to the
    // system and holds no copy, so the system has to outlive it.
    const kelm::units::UnitSystemImmutable view(*system);
    EXPECT_EQ(view.quantity(L"beauty"), nullptr);

    system->setUserUnits(modelOf({quantityOf(L"beauty", {userUnit(L"mHelen", 1), userUnit(L"Helen", 0.001)})}));

    ASSERT_NE(view.quantity(L"beauty"), nullptr);
    EXPECT_EQ(std::distance(view.begin(), view.end()), system->units().rowCount());
    // Given without a quantity. resolve() finds the one that has this unit and writes it into the
    // id, which the calls below then use.
    UnitID helen(L"Helen");
    ASSERT_TRUE(view.resolve(helen));
    EXPECT_EQ(helen.toString(), L"beauty:Helen");
    EXPECT_EQ(view.symbolOf(UnitID(L"speed:km/h")), L"km/h");
    EXPECT_NE(view.findUnitById(helen), nullptr);
    std::vector<String> ids;
    view.quantityIdsOf(UnitID(L"mHelen"), ids);
    EXPECT_EQ(ids, std::vector<String>{L"beauty"});
    ConversionPair out;
    ASSERT_TRUE(view.convert(UnitID(L"mHelen", L"beauty"), helen, out));
    // mHelen has factor 1 and Helen 0.001, so the conversion factor is 0.001 / 1.
    EXPECT_EQ(out.m, 0.001);
}

TEST(UnitSystem, CopyModelsFromTakesTheOtherSystemsUnitsAndTellsOnce)
{
    const auto source = kelm::units::makeUnitSystem();
    source->setUserUnits(modelOf({quantityOf(L"beauty", {userUnit(L"mHelen", 1), userUnit(L"Helen", 0.001)})}));
    UnitSystem target;
    int told = 0;
    target.changed().connect([&told] { ++told; });

    // The view is a temporary that ends with this statement, so the target cannot lean on it
    // later.
    target.copyModelsFrom(kelm::units::UnitSystemImmutable(*source));
    // Units, user and predefined models are taken over together, with a single signal.
    EXPECT_EQ(told, 1);
    ASSERT_NE(target.quantity(L"beauty"), nullptr);
    EXPECT_EQ(target.units().rowCount(), source->units().rowCount());
    EXPECT_EQ(target.user().rowCount(), 1);
    EXPECT_EQ(target.predefined().rowCount(), source->predefined().rowCount());
    // Copies, not views: the source changing afterwards leaves the target as it was.
    source->setUserUnits(UnitsModel());
    EXPECT_EQ(source->quantity(L"beauty"), nullptr);
    EXPECT_NE(target.quantity(L"beauty"), nullptr);

    // Source and target are the same system here, so the models must not be cleared before they
    // are read. The signal is raised in this case too, which makes two.
    target.copyModelsFrom(kelm::units::UnitSystemImmutable(target));
    EXPECT_EQ(told, 2);
    EXPECT_NE(target.quantity(L"beauty"), nullptr) << "a system copied onto itself keeps its units";
}
