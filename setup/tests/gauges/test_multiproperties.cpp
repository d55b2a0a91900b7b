// The merged property sets of a group's members and of a multi-selection.
#include "gauges/setup_multiproperties.h"

#include "gauges/test_gaugetree.h"

#include "base/kelm_miscexceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using gaugetest::Colour;
using gaugetest::GaugeTreeFixture;
using gaugetest::SwatchGauge;

// Names come in row order and repeats are kept, so a test can compare order with == or count a
// name to prove it shows once. An empty set gives an empty vector.
std::vector<std::string> keys(kelm::Properties& set)
{
    std::vector<std::string> names;
    for (const auto& row : set.flatList().rows())
        names.push_back(row->property->name().toUtf8());
    return names;
}

// Returns the first row's property with this name, or null when no row has it. The pointer is
// borrowed from the set, so the tests look a row up again after a change that can add or remove
// rows.
kelm::Property* named(kelm::Properties& set, const std::string& key)
{
    for (const auto& row : set.flatList().rows()) {
        if (row->property->name().toUtf8() == key)
            return row->property.get();
    }
    return nullptr;
}

class MultiPropertiesTest : public GaugeTreeFixture
{
protected:
    // A group G of two swatches with the given backgrounds; the second also has a line colour.
    void buildGroup(std::uint32_t firstBackground, std::uint32_t secondBackground)
    {
        const auto g = addGroupItem("G");
        const auto a = addItem(SwatchGauge::Code, "A");
        const auto b = addItem(SwatchGauge::Code, "B");
        a->insertValueT(VID_BK_RGB, firstBackground);
        b->insertValueT(VID_BK_RGB, secondBackground);
        // Only B's item stores this value. A still has a line member but no stored line colour,
        // which gives the group a row that just one member carries.
        b->insertValueT(VID_LINE_RGB, std::uint32_t{0x00112233});
        join(a, g);
        join(b, g);
        makeModel();
    }
    // The cast to a reference throws std::bad_cast when the child is not a SwatchGauge, so a
    // wrongly built tree fails the test at once.
    SwatchGauge& member(int row) const { return dynamic_cast<SwatchGauge&>(*top(0)->childAt(row)); }

    // Asked once the help texts are loaded: descriptors copy their texts when first made.
    const std::string Background = gaugeBackgroundColourDescriptor()->name.toUtf8();
    // A member initialiser runs for each test after the GaugeTreeFixture base is constructed. A
    // namespace-scope constant would be made before main, ahead of any fixture.
    const std::string Line = gaugeLineColourDescriptor()->name.toUtf8();
};

// The second member's background goes from 10 20 30 to 40 50 60, to 11 22 33 and back to 10 20 30.
// The common row has to vanish while the two differ and return once they agree.
TEST_F(MultiPropertiesTest, AColourTheMembersShareIsOneRowThatSetsThemAll)
{
    buildGroup(0x00102030, 0x00102030);
    kelm::Properties& set = top(0)->properties();
    const std::vector<std::string> rows = keys(set);

    EXPECT_EQ(std::count(rows.begin(), rows.end(), Background), 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "gauge/name"), 1) << "the group's own name only";
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "gauge/left"), 1) << "the group's own layout only";

    // A third gauge's colour as the new value.
    kelm::Property* row = named(set, Background);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->isMultiProperty());
    kelm::Properties& lone = member(1).properties();
    member(1).setValue(member(1).background, Colour{0x40, 0x50, 0x60, 0xFF});
    // Taking the text from the property itself keeps the test independent of how a colour is
    // written out.
    const kelm::String text = named(lone, Background)->valueText();
    member(1).setValue(member(1).background, Colour{0x11, 0x22, 0x33, 0xFF});
    row = named(top(0)->properties(), Background);
    ASSERT_EQ(row, nullptr) << "members that differ show no common row";

    // The members agree again, but on 10 20 30 and not on the wanted 40 50 60, so the checks below
    // pass only if the row writes to both.
    member(1).setValue(member(1).background, member(0).background.value);
    row = named(top(0)->properties(), Background);
    ASSERT_NE(row, nullptr);
    row->setValueText(text);
    EXPECT_EQ(member(0).background.value, (Colour{0x40, 0x50, 0x60, 0xFF}));
    EXPECT_EQ(member(1).background.value, (Colour{0x40, 0x50, 0x60, 0xFF}));
}

TEST_F(MultiPropertiesTest, AColourThatDiffersShowsNoRow)
{
    buildGroup(0x00102030, 0x00405060);
    EXPECT_EQ(named(top(0)->properties(), Background), nullptr);
}

TEST_F(MultiPropertiesTest, ARowOnlyOneMemberCarriesActsOnThatMember)
{
    buildGroup(0x00102030, 0x00102030);
    // The text of the wanted colour, as the member's own row shows it.
    member(1).setValue(member(1).line, Colour{0xAA, 0xBB, 0xCC, 0xFF});
    const kelm::String target = named(member(1).properties(), Line)->valueText();
    // Moves the line colour away from the target, so that finding the target afterwards proves the
    // group's row wrote it.
    member(1).setValue(member(1).line, Colour{0x00, 0x11, 0x22, 0xFF});

    kelm::Property* row = named(top(0)->properties(), Line);
    ASSERT_NE(row, nullptr);
    const Colour untouched = member(0).line.value;
    row->setValueText(target);
    EXPECT_EQ(member(1).line.value, (Colour{0xAA, 0xBB, 0xCC, 0xFF}));
    EXPECT_EQ(member(0).line.value, untouched) << "the member without the row is left alone";
    // An equal value would not show a write that happened to store the default, so the item itself
    // is checked for having gained no line colour.
    EXPECT_FALSE(member(0).item()->hasValue(VID_LINE_RGB));
}

// The number of selected gauges decides the content: none shows the base set, one shows that
// gauge's own rows, and several show the rows they all have.
TEST_F(MultiPropertiesTest, ASelectionShowsTheBaseOneGaugeOrTheRowsAllCarry)
{
    const auto a = addItem(SwatchGauge::Code, "A");
    const auto b = addItem(SwatchGauge::Code, "B");
    b->insertValueT(VID_LINE_RGB, std::uint32_t{0x00112233});
    addItem(99, "U");
    makeModel();
    // The unknown gauge's set stands in for the page's own.
    kelm::Properties& base = top(2)->properties();
    MultiProperties set;
    set.setSelection(base, {});
    EXPECT_EQ(keys(set), keys(base));

    Gauge* one[] = {top(1).get()};
    const std::vector<std::string> own = keys(top(1)->properties());
    set.setSelection(base, one);
    EXPECT_EQ(keys(set), own);
    for (const std::string& key : own)
        EXPECT_EQ(std::count(own.begin(), own.end(), key), 1) << key << " shows once";
    EXPECT_FALSE(set.flatList().rows().front()->property->isMultiProperty()) << "proxies of the one gauge";

    Gauge* two[] = {top(0).get(), top(1).get()};
    set.setSelection(base, two);
    const std::vector<std::string> common = keys(set);
    // This differs from a group, whose set does show a line row that a single member carries.
    EXPECT_EQ(std::count(common.begin(), common.end(), Line), 0) << "only the second carries it";
    EXPECT_EQ(std::count(common.begin(), common.end(), Background), 1);

    // The unknown gauge comes first, so the shared rows have to survive a selection that mixes two
    // kinds of gauge.
    Gauge* mixed[] = {top(2).get(), top(0).get()};
    set.setSelection(base, mixed);
    EXPECT_EQ(keys(set), (std::vector<std::string>{"gauge/name", "gauge/left", "gauge/top"}))
        << "different kinds share the base rows, in the order they first appeared";
}

TEST_F(MultiPropertiesTest, AfterClearAFormerSourceNoLongerReachesTheSet)
{
    addItem(SwatchGauge::Code, "A");
    addItem(SwatchGauge::Code, "B");
    addItem(99, "U");
    makeModel();
    // The unknown gauge's set stands in for the page's own.
    kelm::Properties& base = top(2)->properties();
    MultiProperties set;
    int heard = 0;
    set.sourcesChanged.connect([&heard] { ++heard; });
    // A source changes when its rows are refilled: its list announces a reset.
    set.setSelection(base, {});
    base.flatList().emitReset();
    EXPECT_EQ(heard, 1) << "a source that changes asks for a rebuild";

    set.clear();
    EXPECT_TRUE(set.flatList().rows().empty());
    base.flatList().emitReset();
    EXPECT_EQ(heard, 1) << "cleared: the former source no longer reaches the set";

    // A refill drops the sources of the fill before: the base is none of a merged selection's.
    set.setSelection(base, {});
    Gauge* two[] = {top(0).get(), top(1).get()};
    set.setSelection(base, two);
    base.flatList().emitReset();
    // The count also stays at 1 through both setSelection() calls, so filling the set does not
    // itself raise sourcesChanged. A listener that answers by selecting again would otherwise call
    // itself.
    EXPECT_EQ(heard, 1) << "the base is no longer a source";
}

TEST_F(MultiPropertiesTest, RefreshingAMergedRowWhoseGaugesAreGoneIsAnExpiredObject)
{
    addItem(SwatchGauge::Code, "A");
    addItem(SwatchGauge::Code, "B");
    addItem(99, "U");
    makeModel();
    MultiProperties set;
    Gauge* two[] = {top(0).get(), top(1).get()};
    set.setSelection(top(2)->properties(), two);
    // Makes sure there is a merged row to refresh; with none, the expected exception below would
    // have nothing to come from.
    ASSERT_NE(named(set, Background), nullptr);
    EXPECT_NO_THROW(set.refresh());

    // A reload builds new gauges: the merged rows' owners are gone.
    m_gauges->reload();
    // The merged rows do not keep their gauges alive, so refresh() reports the loss by throwing.
    // The raw pointers in two are stale from here on and must not be used.
    EXPECT_THROW(set.refresh(), kelm::ObjectExpiredException);
    // Clearing has to work even though the owners are gone, and with no rows left refresh() has
    // nothing to reach.
    set.clear();
    EXPECT_NO_THROW(set.refresh());
}

} // namespace
