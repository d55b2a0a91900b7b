// Input modifier chain edits beyond adding and removing: swapping neighbours, taking over
// another chain's filters, making every input of an item private, and the summary texts.
#include "setup_inputmodifierchain.h"

#include "setup_itemreferences.h"
#include "setup_setupchannel.h"
#include "setup_setupmodel.h"
#include "test_inputmodifierchain_fixture.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "base/kelm_string.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <vector>

using testsupport::thrownMessage;
using ::testing::ElementsAre;

namespace {

// Enough to show an order as long as the names start with different letters, as A, B and C do.
std::vector<std::string> firstLetters(const Items& items)
{
    std::vector<std::string> letters;
    for (const ItemPtr& m : items)
        letters.push_back(nameOf(m).substr(0, 1));
    return letters;
}

// Installs a describer for one test and brings back the fallback afterwards.
class ChainEditsDescriberGuard
{
public:
    // The describer is static and so shared by all chains, which is why it has to be taken back
    // when the test ends.
    explicit ChainEditsDescriberGuard(InputModifierChain::FilterDescriber describer)
    {
        InputModifierChain::setFilterDescriber(std::move(describer));
    }
    // Runs on a failed assertion as well, so a later test doesn't meet this test's describer.
    ~ChainEditsDescriberGuard() { InputModifierChain::setFilterDescriber({}); }
    // A copy would reset the describer when it is destroyed, while the first guard still needs it.
    ChainEditsDescriberGuard(const ChainEditsDescriberGuard&) = delete;
    ChainEditsDescriberGuard& operator=(const ChainEditsDescriberGuard&) = delete;
};

} // namespace

// RPM -> A -> B -> C -> Engine; in source order C, B, A.
class ChainEditsSwapTest : public InputModifierChainTest
{
protected:
    // The names are passed in input order, A next to RPM and C next to Engine, and items() returns
    // them in that order. swapItems counts from the source end instead, so position 0 is C and
    // position 2 is A.
    ChainEditsSwapTest()
    {
        build([&] {
            rpm = channel(L"RPM");
            engine = channel(L"Engine");
            for (const wchar_t* name : {L"A", L"B", L"C"})
                chainItems.push_back(storedModifier(name));
            linkChain(rpm, SourceInput, chainItems, engine);
        });
    }

    ItemPtr rpm, engine;
    Items chainItems;
};

// Covers both ends of the chain, where the swap also has to relink the input or the source, and
// both orders of the two arguments.
TEST_F(ChainEditsSwapTest, NeighboursChangePlacesWhereverTheyAre)
{
    // Positions count from the source while the expected letters run from the input: swapping 0
    // and 1 exchanges C and B and gives A, C, B.
    struct Case
    {
        int a;
        int b;
        std::vector<std::string> inputOrder;
    };
    // Each case swaps back what the one before it swapped, so they start from A B C.
    const Case cases[] = {
        {0, 1, {"A", "C", "B"}},   // next to the source
        {1, 0, {"A", "B", "C"}},
        {1, 2, {"B", "A", "C"}},   // next to the input
        {2, 1, {"A", "B", "C"}},
    };
    InputModifierChain chain(rpm, SourceInput);
    for (const Case& c : cases) {
        chain.swapItems(c.a, c.b);
        EXPECT_EQ(firstLetters(chain.items()), c.inputOrder) << c.a << "<->" << c.b;
        // The source must stay attached behind the chain, whichever filter is now next to it.
        EXPECT_EQ(chain.sourceItem(), engine) << c.a << "<->" << c.b;
    }
}

// There are two kinds of refusal with messages of their own: a position outside the chain, and
// positions that exist but are not next to each other.
TEST_F(ChainEditsSwapTest, PositionsThatAreNoNeighboursAreRefusedAndNothingChanges)
{
    // The stored bytes are compared afterwards, which shows that the refusal comes before the
    // first change.
    const std::vector<std::uint8_t> before = stored();
    InputModifierChain chain(rpm, SourceInput);
    const kelm::String unhandled(L"InputModifierChain::swapItems unhandled case");
    const kelm::String invalid(L"InputModifierChain::swapItems invalid indices");
    // Positions 0 and 2 both exist but have one between them; 1 and 1 are the same place. Both
    // pass the range check and fail as an unhandled case.
    EXPECT_EQ(thrownMessage([&] { chain.swapItems(0, 2); }), unhandled);
    EXPECT_EQ(thrownMessage([&] { chain.swapItems(1, 1); }), unhandled);
    // The numbers 3 and 2 are neighbours, but three filters have positions 0 to 2, so the range
    // check has to come first.
    EXPECT_EQ(thrownMessage([&] { chain.swapItems(3, 2); }), invalid);
    EXPECT_EQ(thrownMessage([&] { chain.swapItems(0, -1); }), invalid);
    EXPECT_EQ(stored(), before);
    // A chain without modifiers has no valid position.
    EXPECT_EQ(thrownMessage([&] { InputModifierChain(engine, SourceInput).swapItems(0, 1); }), invalid);
}

// Swapping relinks the filters, so a chain that another input also uses is copied first and the
// swap is done on the copies.
TEST_F(ChainEditsSwapTest, AnotherInputSharingTheChainKeepsItsOrder)
{
    ItemPtr dash;
    build([&] {
        dash = gauge(L"Dash", 1);
        // Points the gauge at A, the filter next to RPM's input, so both inputs run through all of
        // A, B and C.
        setOrRemoveReference(*dash, GaugeInput, chainItems[0].get());
    });
    InputModifierChain chain(rpm, SourceInput);
    // Positions 1 and 2 are B and A, the two next to the input.
    chain.swapItems(1, 2);
    // The copies were numbered in input order before the swap, so 2, 1, 3 stands for B, A, C.
    EXPECT_THAT(namesOf(chain.items()), ElementsAre("RPM:Modifier.2", "RPM:Modifier.1", "RPM:Modifier.3"));
    EXPECT_EQ(chain.sourceItem(), engine);
    // The gauge still has the original items in their original order, compared by pointer.
    EXPECT_EQ(InputModifierChain(dash, GaugeInput).items(), chainItems);
}

class ChainEditsCopyTest : public InputModifierChainTest
{
protected:
    // A filter whose stored value marks it, so chains of such filters differ by the marks.
    ItemPtr markedFilter(const wchar_t* name, double mark)
    {
        // Names don't count when chains are compared, so two filters are different for isEqual
        // through the stored mark alone.
        ItemPtr item = storedModifier(name);
        item->insertValueT(VID_DOUBLE, mark);
        return item;
    }
};

// The plain case: both chains hold filters only and nobody else uses them. The target takes the
// filters, not the source of the other chain.
TEST_F(ChainEditsCopyTest, TheTargetGetsPrivateCopiesAndLosesItsOldFilters)
{
    ItemPtr rpm, engine, speed, wheel, old1, old2, f1, f2;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        speed = channel(L"Speed");
        wheel = channel(L"Wheel");
        old1 = markedFilter(L"Old1", 1.0);
        old2 = markedFilter(L"Old2", 2.0);
        f1 = markedFilter(L"F1", 10.0);
        f2 = markedFilter(L"F2", 20.0);
        linkChain(rpm, SourceInput, {old1, old2}, engine);
        linkChain(speed, SourceInput, {f1, f2}, wheel);
    });
    InputModifierChain target(rpm, SourceInput);
    const InputModifierChain other(speed, SourceInput);
    // A precondition: equal chains are left alone, so without this check the test could pass over
    // a call that did nothing.
    ASSERT_FALSE(target.isEqual(other));
    target.copyModifiersFrom(other);

    const Items copies = target.items();
    // The copies get names after their new owner, numbered from the input, and the marks below
    // show that their order was kept.
    EXPECT_THAT(namesOf(copies), ElementsAre("RPM:Modifier.1", "RPM:Modifier.2"));
    EXPECT_EQ(copies[0]->getValueOr<double>(VID_DOUBLE, 0.0), 10.0);
    EXPECT_EQ(copies[1]->getValueOr<double>(VID_DOUBLE, 0.0), 20.0);
    EXPECT_TRUE(target.isEqual(other));
    // Engine stays the source; the other chain's Wheel is not taken along.
    EXPECT_EQ(target.sourceItem(), engine);
    // Both old filters had no user besides this chain, so they are removed from the setup.
    EXPECT_FALSE(old1->isAttached());
    EXPECT_FALSE(old2->isAttached());
    // Comparing pointers shows that the other chain still uses its own items and that nothing was
    // moved out of it.
    EXPECT_EQ(other.items(), (Items{f1, f2}));
    EXPECT_EQ(other.sourceItem(), wheel);
}

// Two exceptions in one chain: the colour map is no filter and must survive the exchange, and an
// old filter with another user may not be removed.
TEST_F(ChainEditsCopyTest, OldFiltersAnotherInputUsesStayAndAColourMapKeepsItsPlace)
{
    ItemPtr rpm, engine, speed, wheel, map, old1, old2, f1, dash;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        speed = channel(L"Speed");
        wheel = channel(L"Wheel");
        map = storedModifier(L"Map", InputModifierChain::ColourMapLevel);
        old1 = markedFilter(L"Old1", 1.0);
        old2 = markedFilter(L"Old2", 2.0);
        f1 = markedFilter(L"F1", 10.0);
        linkChain(rpm, SourceInput, {map, old1, old2}, engine);
        linkChain(speed, SourceInput, {f1}, wheel);
        dash = gauge(L"Dash", 1);
        // The gauge enters the chain at Old2, past the map and Old1, so Old2 is the one filter
        // here with a second user.
        setOrRemoveReference(*dash, GaugeInput, old2.get());
    });
    InputModifierChain target(rpm, SourceInput);
    // Plain filters are placed behind the colour map, seen from the input, which makes the map the
    // anchor the new ones are linked to.
    ASSERT_EQ(target.plainModifierAnchor(), map);
    target.copyModifiersFrom(InputModifierChain(speed, SourceInput));

    const Items now = target.items();
    // The map and one copied filter: Old1 and Old2 have both left this chain, though for Old2 that
    // does not mean it is gone.
    ASSERT_EQ(now.size(), 2U);
    EXPECT_EQ(now[0], map);
    EXPECT_EQ(now[1]->getValueOr<double>(VID_DOUBLE, 0.0), 10.0);
    EXPECT_EQ(target.sourceItem(), engine);
    EXPECT_FALSE(old1->isAttached());
    // Old2 stays attached because the gauge refers to it, while Old1 had no user left.
    EXPECT_TRUE(old2->isAttached());
    EXPECT_EQ(InputModifierChain(dash, GaugeInput).items(), (Items{old2}));
}

// The unit conversion sits at the source end, behind the filters, so the new filters have to be
// put in before it.
TEST_F(ChainEditsCopyTest, OnlyFiltersAreTakenOverEachChainKeepsItsUnitConversion)
{
    ItemPtr rpm, engine, speed, wheel, ownUnits, otherUnits, old1, f1;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        speed = channel(L"Speed");
        wheel = channel(L"Wheel");
        ownUnits = storedModifier(L"OwnUnits", InputModifierChain::UnitConversionLevel);
        otherUnits = storedModifier(L"OtherUnits", InputModifierChain::UnitConversionLevel);
        old1 = markedFilter(L"Old1", 1.0);
        f1 = markedFilter(L"F1", 10.0);
        linkChain(rpm, SourceInput, {old1, ownUnits}, engine);
        linkChain(speed, SourceInput, {f1, otherUnits}, wheel);
    });
    // Modifiers are counted among these outputs, so a stray copy would show up as a higher count.
    const std::int32_t channelsBefore = model().setupItem()->childCount(TID_OUTPUT);
    InputModifierChain target(rpm, SourceInput);
    target.copyModifiersFrom(InputModifierChain(speed, SourceInput));

    const Items now = target.items();
    ASSERT_EQ(now.size(), 2U);
    EXPECT_EQ(now[0]->getValueOr<double>(VID_DOUBLE, 0.0), 10.0);
    // The very same item as before, not a copy of it and not one made from OtherUnits.
    EXPECT_EQ(now[1], ownUnits);
    EXPECT_EQ(target.sourceItem(), engine);
    EXPECT_FALSE(old1->isAttached());
    EXPECT_EQ(InputModifierChain(speed, SourceInput).items(), (Items{f1, otherUnits}));
    // The copy of the other unit conversion is not left behind: one filter went, one came.
    EXPECT_EQ(model().setupItem()->childCount(TID_OUTPUT), channelsBefore);
}

// Two reasons to do nothing, both checked by comparing the stored bytes: no needless copies and no
// renamed filters.
TEST_F(ChainEditsCopyTest, TheSameItemOrAnEqualChainChangesNothing)
{
    ItemPtr rpm, engine, speed, wheel;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        speed = channel(L"Speed");
        wheel = channel(L"Wheel");
        // Equal apart from their names.
        linkChain(rpm, SourceInput, {markedFilter(L"Old", 5.0)}, engine);
        linkChain(speed, SourceInput, {markedFilter(L"New", 5.0)}, wheel);
    });
    const std::vector<std::uint8_t> before = stored();
    InputModifierChain target(rpm, SourceInput);
    // Both chains have one filter marked 5.0 and differ in the filter's name and the source, which
    // is not enough to make them unequal.
    target.copyModifiersFrom(InputModifierChain(speed, SourceInput));
    // Here both chains belong to the same item, so the call must leave it as it is.
    target.copyModifiersFrom(InputModifierChain(rpm, 2));
    EXPECT_EQ(stored(), before);
}

// Copying from a chain without filters is not an error; it clears the target.
TEST_F(ChainEditsCopyTest, AnOtherChainWithoutFiltersLeavesTheTargetNone)
{
    ItemPtr rpm, engine, speed, wheel, old1;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        speed = channel(L"Speed");
        wheel = channel(L"Wheel");
        old1 = markedFilter(L"Old1", 1.0);
        linkChain(rpm, SourceInput, {old1}, engine);
        // Speed is connected straight to Wheel, so its chain exists but has no filters.
        setOrRemoveReference(*speed, SourceInput, wheel.get());
    });
    InputModifierChain target(rpm, SourceInput);
    target.copyModifiersFrom(InputModifierChain(speed, SourceInput));
    EXPECT_TRUE(target.isEmpty());
    // With nothing in between, the first item behind the input is the source itself.
    EXPECT_EQ(target.firstItem(), engine);
    EXPECT_FALSE(old1->isAttached());
}

// Dash's inputs 66 and 67 and the input of an item in its nested group share chains with Other.
class ChainEditsUnshareTest : public InputModifierChainTest
{
protected:
    // M1 ends up with three users, the first inputs of Other, Dash and the nested item, and M2
    // with two. Unsharing Dash therefore has to deal with more than one input, and with inputs
    // below the item itself.
    ChainEditsUnshareTest()
    {
        build([&] {
            engine = channel(L"Engine");
            m1 = storedModifier(L"M1");
            m2 = storedModifier(L"M2");
            dash = gauge(L"Dash", 1);
            other = gauge(L"Other", 1);
            linkChain(other, GaugeInput, {m1}, engine);
            linkChain(other, GaugeInput + 1, {m2}, engine);
            setOrRemoveReference(*dash, GaugeInput, m1.get());
            setOrRemoveReference(*dash, GaugeInput + 1, m2.get());
            // Appending a child needs the implementation class; the cast relies on the gauge
            // really being one.
            nested = static_cast<SetupItemImpl&>(*dash).appendChild(TID_GROUP);
            nested->setString(VID_NAME, L"Nested");
            setOrRemoveReference(*nested, GaugeInput, m1.get());
        });
    }

    ItemPtr engine, m1, m2, dash, other, nested;
};

// Covers the item and its nested group in one call, and checks that the other gauge is not
// affected.
TEST_F(ChainEditsUnshareTest, EveryInputOfTheItemAndItsGroupsBecomesPrivate)
{
    // True means that at least one chain had to be copied.
    EXPECT_TRUE(unshareInputChains(dash));
    // The cast is needed because GaugeInput + 1 is an int, and all pairs in the list must have the
    // same type.
    for (const auto& [owner, rid] : {std::pair{dash, GaugeInput}, std::pair{dash, std::uint16_t(GaugeInput + 1)},
                                     std::pair{nested, GaugeInput}}) {
        const InputModifierChain chain(owner, rid);
        ASSERT_EQ(chain.items().size(), 1U) << nameOf(owner) << " " << rid;
        // Tested against both originals, so an input can't pass by having been linked to the wrong
        // shared filter.
        EXPECT_NE(chain.items()[0], m1) << nameOf(owner) << " " << rid;
        EXPECT_NE(chain.items()[0], m2) << nameOf(owner) << " " << rid;
        EXPECT_EQ(chain.sourceItem(), engine) << nameOf(owner) << " " << rid;
    }
    // The gauge that was not passed in keeps the original filters, so it is Dash that moves to
    // copies.
    EXPECT_EQ(InputModifierChain(other, GaugeInput).items(), (Items{m1}));
    EXPECT_EQ(InputModifierChain(other, GaugeInput + 1).items(), (Items{m2}));
    // Nothing is shared any more.
    EXPECT_FALSE(unshareInputChains(dash));
    // No item means nothing to do, and the result is the same false as for an item without shared
    // chains.
    EXPECT_FALSE(unshareInputChains(nullptr));
}

class ChainEditsSummaryTest : public InputModifierChainTest
{
};

// The summary depends on the number of plain filters: none gives empty texts, several a fixed
// text, and exactly one is described by itself.
TEST_F(ChainEditsSummaryTest, NoneOneOrSeveralPlainFilters)
{
    ItemPtr none, one, two, engine, map, smooth;
    build([&] {
        engine = channel(L"Engine");
        none = channel(L"None");
        one = channel(L"One");
        two = channel(L"Two");
        map = storedModifier(L"Map", InputModifierChain::ColourMapLevel);
        // A colour map is no filter: "One" still has a single one.
        smooth = storedModifier(L"Smooth");
        // The chain has two modifiers but one filter, so it must not read as "Multiple Filters".
        linkChain(one, SourceInput, {map, smooth}, engine);
        linkChain(two, SourceInput, {storedModifier(L"F1"), storedModifier(L"F2")}, engine);
        setOrRemoveReference(*none, SourceInput, engine.get());
    });
    const InputModifierChain empty(none, SourceInput);
    EXPECT_TRUE(empty.summaryLabel().empty());
    EXPECT_TRUE(empty.summaryText().empty());
    // A chain without an owner counts as empty instead of failing.
    EXPECT_TRUE(InputModifierChain(nullptr, SourceInput).summaryLabel().empty());

    const InputModifierChain several(two, SourceInput);
    // With two filters, label and longer text are the same fixed words and neither filter is
    // named.
    EXPECT_EQ(several.summaryLabel(), kelm::String(L"Multiple Filters"));
    EXPECT_EQ(several.summaryText(), kelm::String(L"Multiple Filters"));

    // Without a describer the single filter reads as its bound channel's name, and as
    // "Unknown" while no channel is bound to it.
    const InputModifierChain single(one, SourceInput);
    EXPECT_EQ(single.summaryLabel(), kelm::String(L"Unknown"));
    EXPECT_EQ(single.summaryText(), kelm::String(L"Unknown"));
    {
        // Binds a channel to the filter for this block only. The chain object is the same as
        // before, so the name is looked up on each call and not kept from the first one.
        const SetupChannel bound(smooth, SetupChannel::Bound);
        EXPECT_EQ(single.summaryLabel(), kelm::String(L"Smooth"));
        EXPECT_EQ(single.summaryText(), kelm::String(L"Smooth"));
    }

    // Takes the name from the item itself, so it works although the channel bound above is gone.
    // The first part of the summary is used for the label and the second for the text.
    const ChainEditsDescriberGuard guard([](const ItemPtr& modifier) {
        const kelm::String name = modifier->getString(VID_NAME);
        return InputModifierChain::FilterSummary{name + L" label", name + L" help"};
    });
    EXPECT_EQ(single.summaryLabel(), kelm::String(L"Smooth label"));
    EXPECT_EQ(single.summaryText(), kelm::String(L"Smooth help"));
    // The describer is for a single filter; several of them keep the fixed text even while one is
    // installed.
    EXPECT_EQ(several.summaryLabel(), kelm::String(L"Multiple Filters"));
}
