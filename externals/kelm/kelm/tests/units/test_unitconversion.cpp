/*
 * Checks conversions between units of one quantity, where a conversion is a factor and an offset
 * applied as value * factor + offset. The first tests pin the arithmetic of inverse and compose,
 * which the later results rest on. Two absolute units convert without a graph; once a relative
 * unit takes part, UnitsModel::convert builds a UnitGraph over the whole quantity and walks it,
 * and that is where the exceptions come from. The last test covers resolveRelativeUnits, which
 * fills in pairs still marked unknown by a zero factor.
 */
#include "units/kelm_unitconversion.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "units/kelm_units.h"

#include <gtest/gtest.h>

#include "testsupport_kelm.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using kelm::String;
using kelm::units::ConversionPair;
using kelm::units::Unit;
using kelm::units::UnitGraph;
using kelm::units::UnitID;
using kelm::units::UnitQuantity;
using kelm::units::UnitsModel;

using testsupport::thrownMessage;

namespace {

// One unit of a hand-made quantity. Units with a rel are converted through the graph, which
// reads only their relative pair.
struct UnitRow
{
    const wchar_t* id;
    double m = 1.0;
    double c = 0.0;
    // An empty rel means relative to the root unit. In the resolve test a row with an empty rel
    // and rel_m 2 ends up with the absolute factor 2.
    const wchar_t* rel = L"";
    double rel_m = 1.0;
    double rel_c = 0.0;
    bool isUser = false;
};

// The constructor copies m and c into the relative pair, so rel_m and rel_c have to be set after
// it or the values of the row would be lost.
Unit makeUnit(const UnitRow& row)
{
    Unit unit(row.id, row.id, row.m, row.c);
    unit.rel = row.rel;
    unit.rel_m = row.rel_m;
    unit.rel_c = row.rel_c;
    unit.isUser = row.isUser;
    return unit;
}

// With an empty rel both pairs are measured from the root, so they get the same numbers and the
// graph reads the right step for an absolute unit too.
UnitRow absolute(const wchar_t* id, double m, double c = 0.0)
{
    return {id, m, c, L"", m, c};
}

// The absolute pair is left unknown, as a units text that gives only the relative one does.
UnitRow relative(const wchar_t* id, const wchar_t* rel, double rel_m, double rel_c = 0.0)
{
    return {id, 0.0, 0.0, rel, rel_m, rel_c};
}

// Row order carries meaning: it decides which candidate becomes the root, the index of a node in a
// UnitGraph and the order of children.
UnitQuantity makeQuantity(std::initializer_list<UnitRow> rows, const wchar_t* id = L"test",
                          const wchar_t* name = L"Test")
{
    UnitQuantity quantity(id, name);
    for (const UnitRow& row : rows)
        quantity.addUnit(makeUnit(row));
    return quantity;
}

UnitsModel makeModel(std::initializer_list<UnitRow> rows, const wchar_t* id = L"test",
                     const wchar_t* name = L"Test")
{
    UnitsModel model;
    model.appendQuantity(makeQuantity(rows, id, name));
    return model;
}

// Equality treats 0.0 and -0.0 as the same number, so the sign of the offset is compared apart.
// This tells a pair handed back untouched from one computed anew.
bool sameBits(const ConversionPair& got, const ConversionPair& want)
{
    return got.m == want.m && got.c == want.c && std::signbit(got.c) == std::signbit(want.c);
}

std::string describe(const ConversionPair& pair)
{
    char text[80];
    std::snprintf(text, sizeof text, "(%.17g, %.17g)", pair.m, pair.c);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pair arithmetic

TEST(UnitConversionPairs, InverseKeepsIdentityAndNeverDividesByZero)
{
    // Undoing y = x * m + c gives x = y / m - c / m, so (2, 3) becomes (0.5, -1.5). A zero offset
    // turns into -0.0 because it is negated, except in the identity, which skips the arithmetic.
    struct Case
    {
        ConversionPair pair;
        ConversionPair want;
    } cases[] = {
        {{1.0, 0.0}, {1.0, 0.0}},
        {{1.0, -0.0}, {1.0, -0.0}},   // returned as it is, not recomputed
        {{2.0, 3.0}, {0.5, -1.5}},
        {{0.5, 0.0}, {2.0, -0.0}},
        {{0.0, 5.0}, {1.0, -5.0}},    // a zero factor counts as 1
        {{0.0, 0.0}, {1.0, -0.0}},
    };
    for (const Case& c : cases) {
        const ConversionPair got = kelm::units::inverse(c.pair);
        EXPECT_TRUE(sameBits(got, c.want)) << describe(c.pair) << " -> " << describe(got);
    }
}

// Applying one pair after the other multiplies the factors and gives the offset c1 * m2 + c2: (2,
// 1) then (3, 4) is 2 * 3 = 6 and 1 * 3 + 4 = 7. The signed zeros reveal the short cuts: for (1,
// -0.0) then (1, 0.0) the arithmetic would yield +0.0, so the expected -0.0 shows that the first
// pair was returned as it is.
TEST(UnitConversionPairs, ComposeShortCutsIdentityOnTheSecondSideFirst)
{
    struct Case
    {
        ConversionPair first;
        ConversionPair second;
        ConversionPair want;
    } cases[] = {
        {{2.0, 1.0}, {3.0, 4.0}, {6.0, 7.0}},
        {{2.0, 1.0}, {1.0, 0.0}, {2.0, 1.0}},
        {{1.0, 0.0}, {3.0, 4.0}, {3.0, 4.0}},
        {{1.0, -0.0}, {1.0, 0.0}, {1.0, -0.0}},   // both identities: the first one comes back
        {{1.0, 0.0}, {1.0, -0.0}, {1.0, 0.0}},
        {{2.0, -0.0}, {3.0, -0.0}, {6.0, -0.0}},
        {{0.0, 2.0}, {3.0, 1.0}, {0.0, 7.0}},
    };
    for (const Case& c : cases) {
        const ConversionPair got = kelm::units::compose(c.first, c.second);
        EXPECT_TRUE(sameBits(got, c.want))
            << describe(c.first) << " then " << describe(c.second) << " -> " << describe(got);
    }
}

// ---------------------------------------------------------------------------------------------
// Conversions in the built-in model

TEST(UnitConversionBuiltin, PairsAreTheExactResultsOfThePairFormulas)
{
    // The wanted numbers are the doubles the arithmetic leaves, not rounded decimals: K to F ends
    // in -459.66999999999996. Reordering the operations may change the last digit and fail the
    // compare although the formula is equal on paper.
    struct Case
    {
        const wchar_t* from;
        const wchar_t* to;
        ConversionPair want;
    } cases[] = {
        {L"temperature:K", L"temperature:F", {1.8, -459.66999999999996}},
        {L"temperature:F", L"temperature:K", {0.5555555555555556, 255.3722222222222}},
        {L"temperature:C", L"temperature:F", {1.8, 32.0}},
        {L"speed:km/h", L"speed:mph", {0.6213711916666667, 0.0}},
        {L"speed:km/h", L"speed:km/h", {1.0, 0.0}},
        {L"afr:AFR Gasoline", L"afr:LA", {0.06802721088435375, -0.0}},
        // Within a quantity a unit may also be named by its symbol or alias.
        {L"speed:KPH", L"speed:MPH", {0.6213711916666667, 0.0}},
    };
    const UnitsModel& builtin = kelm::units::builtinUnits();
    for (const Case& c : cases) {
        ConversionPair got{7.0, 9.0};
        ASSERT_TRUE(builtin.convert(UnitID(c.from), UnitID(c.to), got)) << String(c.from);
        EXPECT_TRUE(sameBits(got, c.want)) << String(c.from) << " -> " << String(c.to) << ": " << describe(got);
    }
}

TEST(UnitConversionBuiltin, RefusalsLeaveThePairAlone)
{
    // A refusal is a false return, in contrast to the exceptions that broken relative units raise
    // further down. Both identifiers must name the same existing quantity, and both units must be
    // found in it.
    struct Case
    {
        const wchar_t* from;
        const wchar_t* to;
    } cases[] = {
        {L"speed:km/h", L"distance:km"},
        {L"km/h", L"speed:mph"},        // no quantity against one: resolve first
        {L"speed:km/h", L"mph"},
        {L"km/h", L"mph"},              // no quantity on either side: no such quantity
        {L"nosuch:a", L"nosuch:b"},
        {L"speed:km/h", L"speed:warp"},
        {L"speed:warp", L"speed:km/h"},
        {L"Speed:km/h", L"Speed:mph"},  // quantity ids are case-sensitive
    };
    const UnitsModel& builtin = kelm::units::builtinUnits();
    for (const Case& c : cases) {
        ConversionPair out{7.0, 9.0};
        EXPECT_FALSE(builtin.convert(UnitID(c.from), UnitID(c.to), out)) << String(c.from);
        EXPECT_TRUE(sameBits(out, {7.0, 9.0})) << String(c.from) << " -> " << String(c.to);
    }
}

// ---------------------------------------------------------------------------------------------
// Root units and the graph

TEST(UnitConversionRoot, RootUnitPrefersTheFirstBuiltInCandidate)
{
    // A candidate has factor 1, offset 0 and an empty rel; an offset of -0.0 passes, while 0.5 or
    // a rel naming another unit rules it out. A user unit is chosen if there is no built-in
    // candidate.
    struct Case
    {
        const char* what;
        std::vector<UnitRow> rows;
        const wchar_t* want;   // null: no root
    } cases[] = {
        {"a user candidate gives way to a later built-in one",
         {{L"u1", 1, 0, L"", 1, 0, true}, {L"b1", 1, 0}, {L"b2", 1, 0}},
         L"b1"},
        {"a later user candidate does not replace a built-in one",
         {{L"b1", 1, 0}, {L"u1", 1, 0, L"", 1, 0, true}},
         L"b1"},
        {"all user: the first", {{L"u1", 1, 0, L"", 1, 0, true}, {L"u2", 1, 0, L"", 1, 0, true}}, L"u1"},
        {"non-candidates are skipped", {absolute(L"k", 2), {L"r", 1, 0, L"k", 1, 0}, {L"b1", 1, -0.0}}, L"b1"},
        {"none", {absolute(L"k", 2), absolute(L"o", 1, 0.5), {L"r", 1, 0, L"k", 1, 0}}, nullptr},
        {"empty", {}, nullptr},
    };
    for (const Case& c : cases) {
        UnitQuantity quantity(L"test", L"Test");
        for (const UnitRow& row : c.rows)
            quantity.addUnit(makeUnit(row));
        const Unit* const root = quantity.rootUnit();
        if (c.want == nullptr) {
            EXPECT_EQ(root, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(root, nullptr) << c.what;
        EXPECT_EQ(root->id.unit, c.want) << c.what;
    }
}

TEST(UnitConversionGraph, RootIsTheFirstCandidateEvenWhenItIsAUserUnit)
{
    // The two ways of choosing a root differ: rootUnit passes over the user unit u1 and answers
    // b1, whereas the graph takes u1. Code that uses both must not expect the same unit.
    const UnitQuantity quantity =
        makeQuantity({absolute(L"k", 2), {L"u1", 1, 0, L"", 1, 0, true}, {L"b1", 1, 0}});
    const UnitGraph graph(quantity);
    // Nodes point at the units of the quantity itself, not at copies, so the quantity has to
    // outlive the graph.
    EXPECT_EQ(graph.root().unit, &quantity.units[1]);
    EXPECT_EQ(quantity.rootUnit(), &quantity.units[2]);
}

// A later row is put in front of its siblings: below the root, a (row 2) and b (row 3) read as b,
// a. Unit d names a, which stands one row further down, so a parent may follow its child.
TEST(UnitConversionGraph, ChildrenAreListedInReverseRowOrder)
{
    const UnitQuantity quantity = makeQuantity({absolute(L"root", 1), relative(L"d", L"a", 2), absolute(L"a", 2),
                                                absolute(L"b", 4), relative(L"e", L"a", 8)});
    const UnitGraph graph(quantity);
    auto childIds = [](const UnitGraph::Node& node) {
        std::vector<String> ids;
        for (const UnitGraph::Node* child = node.firstChild; child != nullptr; child = child->nextSibling)
            ids.push_back(child->unit->id.unit);
        return ids;
    };
    // The nodes are indexed by row, so nodes[2] is unit a. The root is its own parent, yet it does
    // not appear in its own child list.
    const auto& nodes = graph.nodes();
    EXPECT_EQ(childIds(nodes[0]), (std::vector<String>{L"b", L"a"}));
    EXPECT_EQ(childIds(nodes[2]), (std::vector<String>{L"e", L"d"}));
    EXPECT_EQ(nodes[0].parent, &nodes[0]);
    EXPECT_EQ(nodes[1].parent, &nodes[2]);
    EXPECT_EQ(nodes[3].parent, &nodes[0]);
}

// ---------------------------------------------------------------------------------------------
// Relative units

struct ConversionCase
{
    const wchar_t* from;
    const wchar_t* to;
    ConversionPair want;
};

// Needs a model whose quantity has the id "test". Here -0.0 and 0.0 count as equal, and the
// expected numbers are binary fractions that the arithmetic meets without rounding.
void expectConversions(const UnitsModel& model, std::initializer_list<ConversionCase> cases)
{
    for (const ConversionCase& c : cases) {
        ConversionPair got{7.0, 9.0};
        ASSERT_TRUE(model.convert(UnitID(c.from, L"test"), UnitID(c.to, L"test"), got)) << String(c.from);
        EXPECT_EQ(got.m, c.want.m) << String(c.from) << " -> " << String(c.to) << ": " << describe(got);
        EXPECT_EQ(got.c, c.want.c) << String(c.from) << " -> " << String(c.to) << ": " << describe(got);
    }
}

TEST(UnitConversionRelative, ChainConvertsThroughTheGraph)
{
    // "b" names a later row; "d" is absolute and reached through the root.
    const UnitsModel model = makeModel({absolute(L"root", 1), relative(L"b", L"a", 4, 3), relative(L"a", L"root", 2, 1),
                                        absolute(L"d", 16)});
    // From root to b the steps are (2, 1) and (4, 3): 2 * 4 = 8 and 1 * 4 + 3 = 7. The way back
    // inverts each step to (0.25, -0.75) and (0.5, -0.5), giving 0.125 and -0.75 * 0.5 - 0.5 =
    // -0.875. From d to b the factor is 8 / 16 = 0.5.
    expectConversions(model, {
                                 {L"root", L"b", {8, 7}},
                                 {L"b", L"root", {0.125, -0.875}},
                                 {L"a", L"b", {4, 3}},
                                 {L"b", L"a", {0.25, -0.75}},
                                 {L"d", L"b", {0.5, 7}},
                                 {L"b", L"d", {2, -14}},
                                 {L"b", L"b", {1, 0}},
                                 {L"root", L"d", {16, 0}},
                             });
}

TEST(UnitConversionRelative, TwoUnitsRelativeToEachOtherConvertOnlyBetweenThemselves)
{
    // Neither x nor y leads to the root. Going from x to y inverts the 2 of x to 0.5, although the
    // row of y would give 4.
    const UnitsModel model =
        makeModel({absolute(L"root", 1), relative(L"x", L"y", 2), relative(L"y", L"x", 4), absolute(L"d", 16)});
    // Each is the other's parent and child at once: the parent wins the tie, so the pair
    // comes from the unit we leave, inverted.
    expectConversions(model, {{L"x", L"y", {0.5, 0}}, {L"y", L"x", {0.25, 0}}});

    // Conversions between the ring and the rest throw instead of returning false. The message
    // names the two units asked for, not the place where the walk got stuck.
    struct Case
    {
        const wchar_t* from;
        const wchar_t* to;
        const wchar_t* message;
    } cases[] = {
        {L"x", L"root", L"UnitGraph::pathConversion: Infinite loop detected converting test:x to test:root"},
        {L"y", L"root", L"UnitGraph::pathConversion: Infinite loop detected converting test:y to test:root"},
        {L"root", L"x", L"UnitGraph::pathConversion: Infinite loop detected converting test:root to test:x"},
        {L"x", L"d", L"UnitGraph::pathConversion: Infinite loop detected converting test:x to test:d"},
    };
    for (const Case& c : cases) {
        ConversionPair out;
        EXPECT_EQ(thrownMessage([&] { model.convert(UnitID(c.from, L"test"), UnitID(c.to, L"test"), out); }),
                  c.message);
    }

    // Four units: the walk takes N + 1 = 5 steps round the ring (x, y, x, y, x, y) and then
    // gives up, leaving the product of the steps taken.
    ConversionPair out;
    EXPECT_FALSE(thrownMessage([&] { model.convert(UnitID(L"x", L"test"), UnitID(L"root", L"test"), out); }).empty());
    // The walk writes into the caller's pair as it goes, so after the exception the pair holds a
    // partial product, here 0.0078125. A caller must not use it once convert has thrown.
    EXPECT_EQ(out.m, 0.5 * 0.25 * 0.5 * 0.25 * 0.5);
}

TEST(UnitConversionRelative, RelNamingNoUnitBreaksEveryConversionThroughTheGraph)
{
    // Building the graph links every unit of the quantity, so the bad rel of g also breaks root to
    // a, and even a to itself: a relative unit has no short cut for equal ends.
    const UnitsModel model = makeModel({absolute(L"root", 1), relative(L"a", L"root", 2, 1),
                                        relative(L"g", L"nosuch", 2), absolute(L"d", 16)});
    const String notFound = L"UnitGraph: Relative unit 'test:nosuch' not found for quantity 'test' (\"Test\")";
    for (const auto& [from, to] : {std::pair{L"root", L"a"}, std::pair{L"a", L"a"}, std::pair{L"d", L"g"}}) {
        ConversionPair out;
        EXPECT_EQ(thrownMessage([&] { model.convert(UnitID(from, L"test"), UnitID(to, L"test"), out); }), notFound)
            << String(from) << " -> " << String(to);
    }
    // Two absolute units never build the graph.
    expectConversions(model, {{L"root", L"d", {16, 0}}});
}

TEST(UnitConversionRelative, QuantityWithoutRootFailsOnceTheGraphIsNeeded)
{
    // Unit a has factor 2, so no unit can serve as root. The step from a to b would not need one,
    // as b names a directly, but the graph is built as a whole first and throws.
    struct Case
    {
        const wchar_t* quantity;
        const wchar_t* name;
        const wchar_t* message;
    } cases[] = {
        {L"test", L"Test", L"UnitGraph: Root (identity scaled) unit not defined for quantity 'test' (\"Test\")"},
        // Without a display name the id stands in.
        {L"bare", L"", L"UnitGraph: Root (identity scaled) unit not defined for quantity 'bare' (\"bare\")"},
    };
    for (const Case& c : cases) {
        const UnitsModel model = makeModel({absolute(L"a", 2), relative(L"b", L"a", 4)}, c.quantity, c.name);
        ConversionPair out;
        EXPECT_EQ(thrownMessage([&] { model.convert(UnitID(L"a", c.quantity), UnitID(L"b", c.quantity), out); }),
                  c.message);
    }
}

TEST(UnitConversionRelative, ZeroFactorOfAnAbsoluteUnitCountsAsOneLeavingIt)
{
    // Leaving z inverts its pair, which takes the zero factor as 1 and gives (1, -5). Entering z
    // uses (0, 5) as it stands and maps every finite value to 5, so the two directions do not undo
    // each other.
    const UnitsModel model = makeModel({absolute(L"root", 1), absolute(L"z", 0, 5)});
    expectConversions(model, {{L"z", L"root", {1, -5}}, {L"root", L"z", {0, 5}}});
}

// The error texts go through translate before their placeholders are filled.
class UnitConversionTranslated : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kelm::textHookInstance().install(nullptr, [](void*, const String& text) -> String { return String(L"<") + text + L">"; });
    }
    // The hook is shared by the whole program, so leaving it installed would put the brackets into
    // the messages of later tests.
    void TearDown() override { kelm::textHookInstance().remove(); }
};

TEST_F(UnitConversionTranslated, ErrorTextsAreTranslatedTemplates)
{
    struct Case
    {
        // Each error needs a differently broken quantity. In the third the rel of g names a unit
        // that exists, g itself, so the complaint is about the missing root.
        UnitsModel model;
        const wchar_t* from;
        const wchar_t* to;
        const wchar_t* message;
    } cases[] = {
        {makeModel({absolute(L"root", 1), relative(L"x", L"y", 2), relative(L"y", L"x", 4)}), L"x", L"root",
         L"<UnitGraph::pathConversion: Infinite loop detected converting test:x to test:root>"},
        {makeModel({absolute(L"root", 1), relative(L"g", L"nosuch", 2)}), L"root", L"g",
         L"<UnitGraph: Relative unit 'test:nosuch' not found for quantity 'test' (\"Test\")>"},
        {makeModel({relative(L"g", L"g", 2)}), L"g", L"g",
         L"<UnitGraph: Root (identity scaled) unit not defined for quantity 'test' (\"Test\")>"},
    };
    for (const Case& c : cases) {
        ConversionPair out;
        EXPECT_EQ(thrownMessage([&] { c.model.convert(UnitID(c.from, L"test"), UnitID(c.to, L"test"), out); }),
                  c.message);
    }
}

// ---------------------------------------------------------------------------------------------
// Completing unknown pairs

TEST(UnitConversionResolve, CompletesWhatItCanAndAlwaysEnds)
{
    // An unknown pair is worked out from the known one and the unit it refers to. For u, absolute
    // (8, 3) against b with (4, 1), the relative factor is 8 / 4 = 2 and the offset 3 - 1 * 2 = 1.
    // In the chain, c can be completed to (6, 1) only after b has become (2, 0).
    struct Case
    {
        const char* what;
        std::vector<UnitRow> rows;
        // True means that the quantity has a root and held an unknown pair, not that a pair was
        // completed: the ring returns true with its rows unchanged. False comes back when nothing
        // is unknown or there is no root.
        bool wantResult;
        std::vector<UnitRow> want;   // every unit afterwards, in row order
    } cases[] = {
        {"relative pair from the absolute one",
         {absolute(L"root", 1), absolute(L"b", 4, 1), {L"u", 8, 3, L"b", 0, 0}},
         true,
         {absolute(L"root", 1), absolute(L"b", 4, 1), {L"u", 8, 3, L"b", 2, 1}}},
        {"absolute pair through a chain given out of row order",
         {absolute(L"root", 1), relative(L"c", L"b", 3, 1), relative(L"b", L"", 2)},
         true,
         {absolute(L"root", 1), {L"c", 6, 1, L"b", 3, 1}, {L"b", 2, 0, L"", 2, 0}}},
        {"a rel naming no unit is dropped",
         {absolute(L"root", 1), relative(L"g", L"ghost", 2)},
         true,
         {absolute(L"root", 1), relative(L"g", L"ghost", 2)}},
        {"a ring stays unknown",
         {absolute(L"root", 1), relative(L"x", L"y", 2), relative(L"y", L"x", 4)},
         true,
         {absolute(L"root", 1), relative(L"x", L"y", 2), relative(L"y", L"x", 4)}},
        {"a unit relative to itself stays unknown",
         {absolute(L"root", 1), relative(L"s", L"s", 2)},
         true,
         {absolute(L"root", 1), relative(L"s", L"s", 2)}},
        {"a root without relative factor holds its dependants back",
         {{L"root", 1, 0, L"", 0, 0}, relative(L"u", L"", 2)},
         true,
         {{L"root", 1, 0, L"", 0, 0}, relative(L"u", L"", 2)}},
        {"both factors zero: the relative factor stays zero",
         {absolute(L"root", 1), {L"z", 0, 2, L"", 0, 0}},
         true,
         {absolute(L"root", 1), {L"z", 0, 2, L"", 0, 2}}},
        {"nothing unknown", {absolute(L"root", 1), absolute(L"b", 4, 1)}, false, {absolute(L"root", 1), absolute(L"b", 4, 1)}},
        {"no root",
         {absolute(L"b", 4, 1), relative(L"u", L"b", 2)},
         false,
         {absolute(L"b", 4, 1), relative(L"u", L"b", 2)}},
    };
    for (const Case& c : cases) {
        UnitQuantity quantity(L"test", L"Test");
        for (const UnitRow& row : c.rows)
            quantity.addUnit(makeUnit(row));
        EXPECT_EQ(quantity.resolveRelativeUnits(), c.wantResult) << c.what;
        ASSERT_EQ(quantity.units.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            const Unit& got = quantity.units[i];
            const UnitRow& want = c.want[i];
            EXPECT_EQ(got.id.unit, want.id) << c.what;
            EXPECT_EQ(got.m, want.m) << c.what << ": " << String(want.id);
            EXPECT_EQ(got.c, want.c) << c.what << ": " << String(want.id);
            EXPECT_EQ(got.rel_m, want.rel_m) << c.what << ": " << String(want.id);
            EXPECT_EQ(got.rel_c, want.rel_c) << c.what << ": " << String(want.id);
        }
    }
}
