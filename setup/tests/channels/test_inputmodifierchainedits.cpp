// Input modifier chain edits beyond adding and removing: swapping neighbours, taking over
// another chain's filters, making every input of an item private, and the summary texts.
// Each edit is one undo step that undo takes back to the byte; another input sharing
// modifiers keeps its own order and filters; taking over another chain's filters leaves colour
// maps and unit conversions of either side where they belong; broken links and stored cycles
// end.
#include "channels/setup_inputmodifierchain.h"

#include "channels/setup_channelfilterkinds.h"
#include "channels/setup_setupchannel.h"
#include "channels/test_inputmodifierchainfixture.h"
#include "document/setup_itemreferences.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "base/kelm_string.h"
#include "base/kelm_stringarg.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

using testsupport::thrownMessage;
using ::testing::ElementsAre;
using setuptest::historyRows;

namespace {

// Shortens each name to one letter so that an expected order reads as A, B, C. It also shows that
// the items are still the originals: a private copy is named after its input, such as
// "RPM:Modifier.1", and would read as "R".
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
    // The describer is static state that all chains use, so it has to be taken away again even
    // when an assertion ends the test early. The destructor installs an empty describer rather
    // than the one that was there before, so nested guards would not restore the outer one.
    explicit ChainEditsDescriberGuard(InputModifierChain::FilterDescriber describer)
    {
        InputModifierChain::setFilterDescriber(std::move(describer));
    }
    ~ChainEditsDescriberGuard() { InputModifierChain::setFilterDescriber({}); }
    // A copy would clear the describer when it is destroyed, while the original guard still stands
    // for it.
    ChainEditsDescriberGuard(const ChainEditsDescriberGuard&) = delete;
    ChainEditsDescriberGuard& operator=(const ChainEditsDescriberGuard&) = delete;
};

} // namespace

// RPM -> A -> B -> C -> Engine; in source order C, B, A.
class ChainEditsSwapTest : public InputModifierChainTest
{
protected:
    ChainEditsSwapTest()
    {
        build([&] {
            rpm = channel(L"RPM");
            engine = channel(L"Engine");
            for (const wchar_t* name : {L"A", L"B", L"C"})
                chainItems.push_back(storedModifier(name));
            // The list runs from the input towards the source: RPM's input leads to A, A to B, B
            // to C and C to Engine. swapItems counts the other way, from the source, so position 0
            // is C and position 2 is A.
            linkChain(rpm, SourceInput, chainItems, engine);
        });
    }

    ItemPtr rpm, engine;
    // Kept in input order, so chainItems[0] is A, the modifier RPM's input refers to directly.
    Items chainItems;
};

TEST_F(ChainEditsSwapTest, NeighboursChangePlacesWhereverTheyAre)
{
    // a and b are positions counted from the source, while inputOrder is what items() lists from
    // the input. With three modifiers, position p is entry 2 - p of items(): swapping 0 and 1
    // exchanges entries 2 and 1, which turns A B C into A C B.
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
    // One chain object serves all the cases, so it has to report the new order after its own
    // edits.
    InputModifierChain chain(rpm, SourceInput);
    for (const Case& c : cases) {
        chain.swapItems(c.a, c.b);
        EXPECT_EQ(firstLetters(chain.items()), c.inputOrder) << c.a << "<->" << c.b;
        // Swapping positions 0 and 1 changes which modifier holds the link to Engine. The source
        // has to be handed on to the new last modifier, or the chain would lose its end.
        EXPECT_EQ(chain.sourceItem(), engine) << c.a << "<->" << c.b;
    }
}

TEST_F(ChainEditsSwapTest, PositionsThatAreNoNeighboursAreRefusedAndNothingChanges)
{
    // A byte snapshot of the stored setup, taken before the refused calls so that a partial edit
    // shows up even where items() would still look right.
    const std::vector<std::uint8_t> before = stored();
    InputModifierChain chain(rpm, SourceInput);
    const kelm::String unhandled(L"InputModifierChain::swapItems unhandled case");
    const kelm::String invalid(L"InputModifierChain::swapItems invalid indices");
    // Both positions lie within 0 to 2 here, but their distance is 2, and 0 in the next call.
    // Valid positions that are not next to each other get the "unhandled case" message.
    EXPECT_EQ(thrownMessage([&] { chain.swapItems(0, 2); }), unhandled);
    EXPECT_EQ(thrownMessage([&] { chain.swapItems(1, 1); }), unhandled);
    // 3 and 2 are neighbours by number, as are 0 and -1 below, yet both calls report invalid
    // indices. The range check therefore comes before the neighbour check; three modifiers allow 0
    // to 2.
    EXPECT_EQ(thrownMessage([&] { chain.swapItems(3, 2); }), invalid);
    EXPECT_EQ(thrownMessage([&] { chain.swapItems(0, -1); }), invalid);
    EXPECT_EQ(stored(), before);
    // A chain without modifiers has no valid position.
    EXPECT_EQ(thrownMessage([&] { InputModifierChain(engine, SourceInput).swapItems(0, 1); }), invalid);
}

TEST_F(ChainEditsSwapTest, AnotherInputSharingTheChainKeepsItsOrder)
{
    ItemPtr dash;
    build([&] {
        // Dash enters at A, the modifier nearest to RPM, so all three modifiers have two users.
        // RPM can't relink any of them in place without changing what Dash sees.
        dash = gauge(L"Dash", 1);
        setOrRemoveReference(*dash, GaugeInput, chainItems[0].get());
    });
    InputModifierChain chain(rpm, SourceInput);
    chain.swapItems(1, 2);
    // The copies are numbered in input order before the swap: A becomes Modifier.1, B Modifier.2
    // and C Modifier.3. Positions 1 and 2 from the source are B and A, so the numbers read 2, 1, 3
    // afterwards.
    EXPECT_THAT(namesOf(chain.items()), ElementsAre("RPM:Modifier.2", "RPM:Modifier.1", "RPM:Modifier.3"));
    EXPECT_EQ(chain.sourceItem(), engine);
    // Compares with the original items, so Dash must keep both the order and the very modifiers it
    // had.
    EXPECT_EQ(InputModifierChain(dash, GaugeInput).items(), chainItems);
}

class ChainEditsCopyTest : public InputModifierChainTest
{
};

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
    // Copying from an equal chain does nothing, so the chains have to differ for the rest of this
    // test to mean anything.
    ASSERT_FALSE(target.isEqual(other));
    target.copyModifiersFrom(other);

    const Items copies = target.items();
    EXPECT_THAT(namesOf(copies), ElementsAre("RPM:Modifier.1", "RPM:Modifier.2"));
    // The copies take their names from the target's input, so the mark in VID_DOUBLE is what tells
    // which filter each one came from: 10 from F1, then 20 from F2.
    EXPECT_EQ(copies[0]->getValueOr<double>(VID_DOUBLE, 0.0), 10.0);
    EXPECT_EQ(copies[1]->getValueOr<double>(VID_DOUBLE, 0.0), 20.0);
    EXPECT_TRUE(target.isEqual(other));
    // Only the filters come over. The target still ends at Engine and does not take on Wheel, the
    // other chain's source.
    EXPECT_EQ(target.sourceItem(), engine);
    // Nothing but RPM's chain used the old filters, so replacing them removes them from the setup.
    EXPECT_FALSE(old1->isAttached());
    EXPECT_FALSE(old2->isAttached());
    // The other chain still holds its original items, so the filters were copied and not moved.
    EXPECT_EQ(other.items(), (Items{f1, f2}));
    EXPECT_EQ(other.sourceItem(), wheel);
}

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
        // Old2 now has two users, Old1's link and Dash, while Old1 is reached from RPM's chain
        // alone. Whether an old filter may go is decided for each filter and not for the chain as
        // a whole.
        setOrRemoveReference(*dash, GaugeInput, old2.get());
    });
    InputModifierChain target(rpm, SourceInput);
    // The colour map sits between RPM and the plain filters, so the new filters have to be
    // attached behind the map and not at RPM's own input.
    ASSERT_EQ(target.plainModifierAnchor(), map);
    target.copyModifiersFrom(InputModifierChain(speed, SourceInput));

    const Items now = target.items();
    ASSERT_EQ(now.size(), 2U);
    EXPECT_EQ(now[0], map);
    EXPECT_EQ(now[1]->getValueOr<double>(VID_DOUBLE, 0.0), 10.0);
    EXPECT_EQ(target.sourceItem(), engine);
    EXPECT_FALSE(old1->isAttached());
    EXPECT_TRUE(old2->isAttached());
    // Dash entered the chain at Old2, so it still sees exactly that one filter.
    EXPECT_EQ(InputModifierChain(dash, GaugeInput).items(), (Items{old2}));
}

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
    // Modifiers count among these TID_OUTPUT children like ordinary channels, so a copy that no
    // chain refers to would show in this number although items() can't reveal it.
    const std::int32_t channelsBefore = model().setupItem()->childCount(TID_OUTPUT);
    InputModifierChain target(rpm, SourceInput);
    target.copyModifiersFrom(InputModifierChain(speed, SourceInput));

    const Items now = target.items();
    ASSERT_EQ(now.size(), 2U);
    // The new filter goes in front of the target's own unit conversion, which stays next to the
    // source: RPM leads to the copy of F1, then to OwnUnits, then to Engine.
    EXPECT_EQ(now[0]->getValueOr<double>(VID_DOUBLE, 0.0), 10.0);
    EXPECT_EQ(now[1], ownUnits);
    EXPECT_EQ(target.sourceItem(), engine);
    EXPECT_FALSE(old1->isAttached());
    EXPECT_EQ(InputModifierChain(speed, SourceInput).items(), (Items{f1, otherUnits}));
    // The copy of the other unit conversion is not left behind: one filter went, one came.
    EXPECT_EQ(model().setupItem()->childCount(TID_OUTPUT), channelsBefore);
}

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
    target.copyModifiersFrom(InputModifierChain(speed, SourceInput));
    // Here the other chain belongs to RPM itself, the target's own item, though its input id is
    // given as 2. Such a request has to leave the stored bytes alone as well, rather than drop
    // RPM's filter.
    target.copyModifiersFrom(InputModifierChain(rpm, 2));
    EXPECT_EQ(stored(), before);
}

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
        // Speed is connected straight to Wheel, so its chain has a source but no modifiers.
        setOrRemoveReference(*speed, SourceInput, wheel.get());
    });
    InputModifierChain target(rpm, SourceInput);
    target.copyModifiersFrom(InputModifierChain(speed, SourceInput));
    EXPECT_TRUE(target.isEmpty());
    // With no modifier left, the first item behind the input is the source itself. It must be
    // Engine, since removing the last filter has to reconnect RPM to its own source.
    EXPECT_EQ(target.firstItem(), engine);
    EXPECT_FALSE(old1->isAttached());
}

// Dash's inputs 66 and 67 and the input of an item in its nested group share chains with Other.
class ChainEditsUnshareTest : public InputModifierChainTest
{
protected:
    ChainEditsUnshareTest()
    {
        build([&] {
            engine = channel(L"Engine");
            m1 = storedModifier(L"M1");
            m2 = storedModifier(L"M2");
            dash = gauge(L"Dash", 1);
            other = gauge(L"Other", 1);
            // Other's chains set the links from M1 and M2 to Engine. Dash and the nested group
            // then just refer to the same modifiers, which leaves M1 with three users and M2 with
            // two.
            linkChain(other, GaugeInput, {m1}, engine);
            linkChain(other, GaugeInput + 1, {m2}, engine);
            setOrRemoveReference(*dash, GaugeInput, m1.get());
            setOrRemoveReference(*dash, GaugeInput + 1, m2.get());
            // The group uses the same input id as Dash itself but is an owner of its own, so
            // unsharing has to go by owner and id together.
            nested = static_cast<SetupItemImpl&>(*dash).appendChild(TID_GROUP);
            nested->setString(VID_NAME, L"Nested");
            setOrRemoveReference(*nested, GaugeInput, m1.get());
        });
    }

    ItemPtr engine, m1, m2, dash, other, nested;
};

TEST_F(ChainEditsUnshareTest, EveryInputOfTheItemAndItsGroupsBecomesPrivate)
{
    // The result tells whether anything had to be made private. The second call further down finds
    // nothing shared and returns false, as does a null item.
    EXPECT_TRUE(unshareInputChains(dash));
    // GaugeInput + 1 is computed as an int. The cast brings it back to 16 bits so that the three
    // pairs have one type, which the braced list needs for its type to be deduced.
    for (const auto& [owner, rid] : {std::pair{dash, GaugeInput}, std::pair{dash, std::uint16_t(GaugeInput + 1)},
                                     std::pair{nested, GaugeInput}}) {
        const InputModifierChain chain(owner, rid);
        ASSERT_EQ(chain.items().size(), 1U) << nameOf(owner) << " " << rid;
        // The copy must be neither of the originals, whichever of them this input used before.
        EXPECT_NE(chain.items()[0], m1) << nameOf(owner) << " " << rid;
        EXPECT_NE(chain.items()[0], m2) << nameOf(owner) << " " << rid;
        EXPECT_EQ(chain.sourceItem(), engine) << nameOf(owner) << " " << rid;
    }
    // Other was not asked to change, so it keeps the original modifiers while Dash and the group
    // move to copies.
    EXPECT_EQ(InputModifierChain(other, GaugeInput).items(), (Items{m1}));
    EXPECT_EQ(InputModifierChain(other, GaugeInput + 1).items(), (Items{m2}));
    // Nothing is shared any more.
    EXPECT_FALSE(unshareInputChains(dash));
    EXPECT_FALSE(unshareInputChains(nullptr));
}

class ChainEditsSummaryTest : public InputModifierChainTest
{
};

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
        linkChain(one, SourceInput, {map, smooth}, engine);
        linkChain(two, SourceInput, {storedModifier(L"F1"), storedModifier(L"F2")}, engine);
        setOrRemoveReference(*none, SourceInput, engine.get());
    });
    const InputModifierChain empty(none, SourceInput);
    EXPECT_TRUE(empty.summaryLabel().empty());
    EXPECT_TRUE(empty.summaryText().empty());
    // A chain without an owner is allowed and reads like an empty one.
    EXPECT_TRUE(InputModifierChain(nullptr, SourceInput).summaryLabel().empty());

    const InputModifierChain several(two, SourceInput);
    EXPECT_EQ(several.summaryLabel(), kelm::String(L"Multiple Filters"));
    EXPECT_EQ(several.summaryText(), kelm::String(L"Multiple Filters"));

    // Without a describer the single filter reads as its bound channel's name, and as
    // "Unknown" while no channel is bound to it.
    const InputModifierChain single(one, SourceInput);
    EXPECT_EQ(single.summaryLabel(), kelm::String(L"Unknown"));
    EXPECT_EQ(single.summaryText(), kelm::String(L"Unknown"));
    {
        // The name is available while a channel object is bound to the modifier. The block ends
        // that object's life before the describer is tried.
        const SetupChannel bound(smooth, SetupChannel::Bound);
        EXPECT_EQ(single.summaryLabel(), kelm::String(L"Smooth"));
        EXPECT_EQ(single.summaryText(), kelm::String(L"Smooth"));
    }

    // The describer returns the label first and the help text second, and the two checks below
    // tell them apart. The guard has to live until the end of the test for the describer to stay
    // installed.
    const ChainEditsDescriberGuard guard([](const ItemPtr& modifier) {
        const kelm::String name = modifier->getString(VID_NAME);
        return InputModifierChain::FilterSummary{name + L" label", name + L" help"};
    });
    EXPECT_EQ(single.summaryLabel(), kelm::String(L"Smooth label"));
    EXPECT_EQ(single.summaryText(), kelm::String(L"Smooth help"));
    // Several filters never reach the describer's wording: the fixed text stands even while one is
    // installed.
    EXPECT_EQ(several.summaryLabel(), kelm::String(L"Multiple Filters"));
}

namespace {

// The reference id under which the marked filters of these tests hold their sensor, read through
// sensorOf.
constexpr std::uint16_t ChainCopySensorReference = 65;

// What a test reads of a modifier: "map:" and "units:" with the first letter of the name for
// the colour map and the unit conversion (fixture modifiers of the target start with T, copies
// with the input's name), "F<mark>" for a filter.
std::string chainCopyLabel(const ItemPtr& item)
{
    // The level is read from the item and not guessed from its name, since a copy carries a name
    // derived from the target's input.
    const std::uint8_t level = modifierTypeOfItem(*item);
    if (level == InputModifierChain::ColourMapLevel)
        return "map:" + nameOf(item).substr(0, 1);
    if (level == InputModifierChain::UnitConversionLevel)
        return "units:" + nameOf(item).substr(0, 1);
    // The cast drops the decimals, so a mark of 10.0 reads "F10". A filter without a stored mark
    // would read "F-1", which no expected list contains.
    return "F" + std::to_string(static_cast<int>(item->getValueOr<double>(VID_DOUBLE, -1.0)));
}

std::vector<std::string> chainCopyLabels(const Items& items)
{
    std::vector<std::string> labels;
    for (const ItemPtr& item : items)
        labels.push_back(chainCopyLabel(item));
    return labels;
}

} // namespace

// Lets the tests below describe a chain by short codes and compare it by labels, so that one table
// row can hold a whole chain before and after an edit.
class ChainCopyTest : public InputModifierChainTest
{
protected:
    // Modifiers from codes: "M" a colour map, "U" a unit conversion, a number a filter with that
    // mark. Names start with the prefix so that two chains never clash.
    Items modifiersFrom(const std::string& prefix, const std::vector<std::string>& codes)
    {
        Items items;
        for (const std::string& code : codes) {
            // The name is the prefix and the code joined: "S" with "10" gives "S10", and "T2."
            // with "M" gives "T2.M". A code other than M or U has to be a number, as std::stod
            // throws on anything else.
            const kelm::String name = kelm::String::fromUtf8(prefix + code);
            if (code == "M")
                items.push_back(storedModifier(name, InputModifierChain::ColourMapLevel));
            else if (code == "U")
                items.push_back(storedModifier(name, InputModifierChain::UnitConversionLevel));
            else
                items.push_back(markedFilter(name, std::stod(code)));
        }
        return items;
    }

    // Counts modifiers together with ordinary channels, so each added copy raises it by one and
    // each deleted filter lowers it by one.
    std::int32_t channelCount() { return model().setupItem()->childCount(TID_OUTPUT); }

    static ItemPtr sensorOf(const ItemPtr& item) { return item->getReference(ChainCopySensorReference); }
};

// RPM -> A -> B -> C -> Engine with marks 1, 2, 3; Speed -> F1 -> F2 -> Wheel with marks 10, 20;
// the gauge Dash (page 1) enters RPM's chain at B.
class ChainCopySharedTest : public ChainCopyTest
{
protected:
    ChainCopySharedTest()
    {
        build([&] {
            rpm = channel(L"RPM");
            engine = channel(L"Engine");
            speed = channel(L"Speed");
            wheel = channel(L"Wheel");
            a = markedFilter(L"A", 1.0);
            b = markedFilter(L"B", 2.0);
            c = markedFilter(L"C", 3.0);
            linkChain(rpm, SourceInput, {a, b, c}, engine);
            linkChain(speed, SourceInput, modifiersFrom("S", {"10", "20"}), wheel);
            dash = gauge(L"Dash", 1);
            // Entering at B splits the chain: A belongs to RPM alone, while B and C are used by
            // both RPM and Dash.
            setOrRemoveReference(*dash, GaugeInput, b.get());
        });
    }

    ItemPtr rpm, engine, speed, wheel, a, b, c, dash;
};

TEST_F(ChainCopySharedTest, EachEditIsOneStepThatUndoTakesBackExactlyAndRedoRepeats)
{
    // The edit is stored as a function so that the loop can take its snapshots around it and run
    // the same undo and redo checks for each kind of edit.
    struct Case
    {
        const char* name;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"swap next to the source", [&] { InputModifierChain(rpm, SourceInput).swapItems(0, 1); }},
        {"swap next to the input", [&] { InputModifierChain(rpm, SourceInput).swapItems(2, 1); }},
        {"swap on the gauge's shared chain", [&] { InputModifierChain(dash, GaugeInput).swapItems(0, 1); }},
        {"copy into a channel",
         [&] { InputModifierChain(rpm, SourceInput).copyModifiersFrom(InputModifierChain(speed, SourceInput)); }},
        {"copy into the gauge",
         [&] { InputModifierChain(dash, GaugeInput).copyModifiersFrom(InputModifierChain(speed, SourceInput)); }},
        {"unshare every input of the gauge", [&] { EXPECT_TRUE(unshareInputChains(dash)); }},
    };
    const std::vector<std::uint8_t> before = stored();
    for (const Case& c : cases) {
        c.edit();
        const std::vector<std::uint8_t> after = stored();
        // An edit that did nothing would pass the undo check below without proving anything.
        EXPECT_NE(after, before) << c.name;
        // Two rows are what one edit leaves here. An edit recorded as several steps, such as
        // making copies first and relinking afterwards, would leave more.
        EXPECT_EQ(historyRows(m_history).size(), 2U) << c.name;
        // A single undo has to bring back the exact bytes, including items the edit deleted and
        // links it changed on the way.
        m_history.undo();
        EXPECT_EQ(stored(), before) << c.name;
        m_history.redo();
        EXPECT_EQ(stored(), after) << c.name;
        // Goes back to the starting state and then clears the history, so that the next case
        // starts from the same bytes and its row count is not raised by this one.
        m_history.undo();
        model().clearUndo();
    }
    EXPECT_THAT(chainCopyLabels(InputModifierChain(rpm, SourceInput).items()), ElementsAre("F1", "F2", "F3"));
}

TEST_F(ChainCopySharedTest, SwappingWhereAnotherInputEntersMidChainLeavesThatInputItsOrder)
{
    InputModifierChain chain(rpm, SourceInput);
    // Source order C, B, A: B and A change places.
    chain.swapItems(1, 2);
    const Items now = chain.items();
    EXPECT_THAT(chainCopyLabels(now), ElementsAre("F2", "F1", "F3"));
    // A was RPM's alone and stays itself; B and C are copies, since the gauge still uses them.
    ASSERT_EQ(now.size(), 3U);
    EXPECT_EQ(now[1], a);
    EXPECT_NE(now[0], b);
    // C takes no part in the swap but is copied too: being shared is enough for a modifier to be
    // replaced by RPM's own copy, wherever it stands in the chain.
    EXPECT_NE(now[2], c);
    EXPECT_EQ(chain.sourceItem(), engine);

    const InputModifierChain gaugeChain(dash, GaugeInput);
    // Dash must still lead to B and then C. Had B itself been relinked for RPM, B would lead to A
    // and Dash would gain a filter.
    EXPECT_EQ(gaugeChain.items(), (Items{b, c}));
    EXPECT_EQ(gaugeChain.sourceItem(), engine);

    // Swapping back restores the marks' order; the gauge is untouched again.
    chain.swapItems(2, 1);
    EXPECT_THAT(chainCopyLabels(chain.items()), ElementsAre("F1", "F2", "F3"));
    EXPECT_EQ(gaugeChain.items(), (Items{b, c}));
}

TEST_F(ChainCopySharedTest, CopyingIntoTheGaugeLeavesTheChannelItsFilters)
{
    const std::int32_t channelsBefore = channelCount();
    InputModifierChain gaugeChain(dash, GaugeInput);
    gaugeChain.copyModifiersFrom(InputModifierChain(speed, SourceInput));

    EXPECT_THAT(chainCopyLabels(gaugeChain.items()), ElementsAre("F10", "F20"));
    // Dash now leads to the two copies and then to Engine. The last copy is linked to the gauge's
    // old source and not to Wheel, where the original F20 ends.
    EXPECT_EQ(gaugeChain.sourceItem(), engine);
    // The gauge's old filters B and C are still RPM's, so neither is deleted.
    const InputModifierChain rpmChain(rpm, SourceInput);
    EXPECT_EQ(rpmChain.items(), (Items{a, b, c}));
    EXPECT_EQ(rpmChain.sourceItem(), engine);
    // The two copies are added and nothing is removed, hence the rise by two. In a chain whose old
    // filters had no other user, they would have been taken off again.
    EXPECT_EQ(channelCount(), channelsBefore + 2);
    EXPECT_THAT(chainCopyLabels(InputModifierChain(speed, SourceInput).items()), ElementsAre("F10", "F20"));
    EXPECT_EQ(InputModifierChain(speed, SourceInput).sourceItem(), wheel);
}

TEST_F(ChainCopyTest, SwapsOnABrokenChainOrAStoredCycleEnd)
{
    ItemPtr rpm, speed, a, b, x, y;
    build([&] {
        rpm = channel(L"RPM");
        speed = channel(L"Speed");
        a = markedFilter(L"A", 1.0);
        b = markedFilter(L"B", 2.0);
        x = markedFilter(L"X", 3.0);
        y = markedFilter(L"Y", 4.0);
        // RPM -> A -> B with B's link missing; Speed -> X -> Y -> X.
        linkChain(rpm, SourceInput, {a, b}, nullptr);
        linkChain(speed, SourceInput, {x, y}, x);
    });

    InputModifierChain broken(rpm, SourceInput);
    // RPM -> A -> B -> nothing becomes RPM -> B -> A. A led to B before the swap, so keeping that
    // link would turn the broken chain into a loop between the two.
    broken.swapItems(0, 1);
    EXPECT_EQ(broken.items(), (Items{b, a}));
    // Without a source, the link that would lead to it is cleared rather than left stale.
    EXPECT_FALSE(a->getReference(1));
    EXPECT_FALSE(broken.sourceItem());

    // Y leads back to X, so walking the chain has to stop at the first item it has already met. It
    // therefore lists X and Y once each, and the swap has two positions to work with.
    InputModifierChain cycle(speed, SourceInput);
    cycle.swapItems(0, 1);
    const Items now = cycle.items();
    ASSERT_EQ(now.size(), 2U);
    EXPECT_EQ(now[0], y);
    EXPECT_EQ(now[1], x);
    // A loop never reaches an item that is no modifier, so there is no source before or after the
    // swap.
    EXPECT_FALSE(cycle.sourceItem());
}

TEST_F(ChainCopyTest, ColourMapsAndUnitConversionsOfEitherSideStayWhereTheyBelong)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> target;   // RPM's modifiers, input order
        bool targetConnected;              // RPM's chain ends at Engine; else its input is not connected
        std::vector<std::string> other;    // Speed's modifiers, ending at Wheel
        std::vector<std::string> expected; // RPM's labels afterwards
    };
    const Case cases[] = {
        {"the other's colour map is not taken", {"1"}, true, {"M", "10", "20"}, {"F10", "F20"}},
        {"each keeps its colour map", {"M", "1"}, true, {"M", "10"}, {"map:T", "F10"}},
        {"own map and units around the new filters", {"M", "1", "2", "U"}, true, {"M", "10", "U"},
         {"map:T", "F10", "units:T"}},
        {"the units stay when no filter comes", {"1", "U"}, true, {}, {"units:T"}},
        {"the units stay when only units come", {"1", "U"}, true, {"U"}, {"units:T"}},
        {"the map stays when no filter comes", {"M", "1"}, true, {"M"}, {"map:T"}},
        {"filters into an empty chain", {}, true, {"10", "20"}, {"F10", "F20"}},
        {"filters into an empty chain with units", {"U"}, true, {"10", "U"}, {"F10", "units:T"}},
        {"filters between a map and units", {"M", "U"}, true, {"10", "20"}, {"map:T", "F10", "F20", "units:T"}},
        {"filters into an input that is not connected", {}, false, {"10"}, {"F10"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        // Names the case in failure messages, since the checks below are shared by all of them.
        SCOPED_TRACE(c.name);
        // Every case adds its own channels to the one setup.
        const std::string n = std::to_string(round++);
        ItemPtr rpm, engine, speed, wheel;
        Items targetItems, otherItems;
        build([&] {
            rpm = channel(kelm::String::fromUtf8("RPM" + n));
            engine = channel(kelm::String::fromUtf8("Engine" + n));
            speed = channel(kelm::String::fromUtf8("Speed" + n));
            wheel = channel(kelm::String::fromUtf8("Wheel" + n));
            // The round number keeps names unique in the one setup, as in "T2.M". The leading T or
            // S is what the labels show, so "map:T" in an expected list proves that the map is the
            // target's own.
            targetItems = modifiersFrom("T" + n + ".", c.target);
            otherItems = modifiersFrom("S" + n + ".", c.other);
            // The one case that is not connected has no target modifiers, so skipping the link
            // leaves no modifier outside a chain.
            if (c.targetConnected)
                linkChain(rpm, SourceInput, targetItems, engine);
            linkChain(speed, SourceInput, otherItems, wheel);
        });
        const std::int32_t channelsBefore = channelCount();
        // Counts plain filters alone, because maps and unit conversions neither leave the target
        // nor come from the other side. It has to happen before the edit, while the old filters
        // can still be read.
        int oldFilters = 0;
        for (const ItemPtr& item : targetItems)
            oldFilters += modifierTypeOfItem(*item) == InputModifierChain::PlainLevel ? 1 : 0;
        // A deleted item reads as no modifier: what must stay is noted before the edit.
        std::vector<bool> staysAttached;
        for (const ItemPtr& item : targetItems)
            staysAttached.push_back(modifierTypeOfItem(*item) != InputModifierChain::PlainLevel);
        int newFilters = 0;
        for (const ItemPtr& item : otherItems)
            newFilters += modifierTypeOfItem(*item) == InputModifierChain::PlainLevel ? 1 : 0;

        InputModifierChain target(rpm, SourceInput);
        target.copyModifiersFrom(InputModifierChain(speed, SourceInput));

        EXPECT_EQ(chainCopyLabels(target.items()), c.expected);
        // An input that was not connected gets the filter but no source. The other chain's Wheel
        // is not taken over to fill the gap.
        EXPECT_EQ(target.sourceItem(), c.targetConnected ? engine : nullptr);
        const InputModifierChain other(speed, SourceInput);
        EXPECT_EQ(other.items(), otherItems);
        EXPECT_EQ(other.sourceItem(), wheel);
        // Maps and units have to survive as the same items, not as copies, while each old filter
        // has to be gone, since no other input uses it here.
        for (std::size_t i = 0; i < targetItems.size(); ++i)
            EXPECT_EQ(targetItems[i]->isAttached(), staysAttached[i]) << c.target[i];
        // No copy of the other side's map or units is left lying about.
        EXPECT_EQ(channelCount(), channelsBefore - oldFilters + newFilters);

    }
}

TEST_F(ChainCopyTest, DeletedFiltersTakeTheirOwnSensorsButNoSharedOne)
{
    ItemPtr rpm, engine, speed, wheel, old1, old2, keeper, f1;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        speed = channel(L"Speed");
        wheel = channel(L"Wheel");
        old1 = markedFilter(L"Old1", 1.0);
        old2 = markedFilter(L"Old2", 2.0);
        f1 = markedFilter(L"F1", 10.0);
        linkChain(rpm, SourceInput, {old1, old2}, engine);
        linkChain(speed, SourceInput, {f1}, wheel);
        // A channel outside every chain shares Old2's sensor.
        keeper = channel(L"Keeper");
        // Keeper holds the sensor as an attribute reference and not through an input, so this use
        // can't be found by walking chains, yet it has to keep the sensor alive.
        static_cast<SetupItemImpl&>(*keeper).setAttributeReference(ChainCopySensorReference, sensorOf(old2).get());
    });
    // The sensors are noted before the edit, since afterwards the deleted filters are no longer a
    // dependable way to reach them.
    const ItemPtr sensor1 = sensorOf(old1);
    const ItemPtr sensor2 = sensorOf(old2);
    const ItemPtr otherSensor = sensorOf(f1);
    ASSERT_TRUE(sensor1 && sensor2 && otherSensor);
    // If both filters had the same sensor, Keeper would hold on to it for both and the check that
    // the first one goes could not succeed.
    ASSERT_NE(sensor1, sensor2);

    InputModifierChain(rpm, SourceInput).copyModifiersFrom(InputModifierChain(speed, SourceInput));

    EXPECT_FALSE(old1->isAttached());
    EXPECT_FALSE(old2->isAttached());
    // Old1 was the last user of its sensor, so the sensor goes with it. Old2 is deleted too, but
    // its sensor stays because Keeper refers to it.
    EXPECT_FALSE(sensor1->isAttached());
    EXPECT_TRUE(sensor2->isAttached());
    EXPECT_EQ(sensorOf(keeper), sensor2);
    EXPECT_TRUE(otherSensor->isAttached());
    EXPECT_EQ(sensorOf(f1), otherSensor);
    // The copy has a sensor that is still there.
    const Items copies = InputModifierChain(rpm, SourceInput).items();
    ASSERT_EQ(copies.size(), 1U);
    // Whether the copy shares F1's sensor or has one of its own is left open here; what counts is
    // that its reference does not lead to a deleted item.
    const ItemPtr copySensor = sensorOf(copies[0]);
    ASSERT_TRUE(copySensor);
    EXPECT_TRUE(copySensor->isAttached());
}

TEST_F(ChainCopyTest, CopyingAStoredCycleEnds)
{
    ItemPtr rpm, engine, speed, x, y, old1;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        speed = channel(L"Speed");
        x = markedFilter(L"X", 10.0);
        y = markedFilter(L"Y", 20.0);
        old1 = markedFilter(L"Old1", 1.0);
        linkChain(rpm, SourceInput, {old1}, engine);
        // Speed -> X -> Y -> X.
        linkChain(speed, SourceInput, {x, y}, x);
    });
    InputModifierChain target(rpm, SourceInput);
    target.copyModifiersFrom(InputModifierChain(speed, SourceInput));
    // X and Y are each copied once, and the walk stops when Y leads back to X. The second copy
    // then leads to Engine, so the loop itself is not carried into the target.
    EXPECT_THAT(chainCopyLabels(target.items()), ElementsAre("F10", "F20"));
    EXPECT_EQ(target.sourceItem(), engine);
    EXPECT_FALSE(old1->isAttached());
    // The other chain keeps its cycle as it was.
    EXPECT_EQ(x->getReference(1), y);
    EXPECT_EQ(y->getReference(1), x);
    EXPECT_EQ(speed->getReference(SourceInput), x);
}

TEST_F(ChainCopyTest, UnshareInputChainsFollowsDeepGroupsAndOnlyChannelInputs)
{
    ItemPtr engine, m1, other, dash, inner, innermost, filterChannel;
    build([&] {
        engine = channel(L"Engine");
        m1 = markedFilter(L"M1", 1.0);
        other = gauge(L"Other", 1);
        linkChain(other, GaugeInput, {m1}, engine);
        dash = gauge(L"Dash", 1);
        inner = static_cast<SetupItemImpl&>(*dash).appendChild(TID_GROUP);
        innermost = static_cast<SetupItemImpl&>(*inner).appendChild(TID_GROUP);
        // Dash and the group between have no connected input of their own, so the shared modifier
        // is found only if the search goes down through both group levels.
        setOrRemoveReference(*innermost, GaugeInput, m1.get());
        // A channel whose sensor another channel shares: a sensor reference is no input.
        filterChannel = markedFilter(L"Shares", 5.0);
        static_cast<SetupItemImpl&>(*engine).setAttributeReference(ChainCopySensorReference,
                                                                  sensorOf(filterChannel).get());
    });
    const ItemPtr sharedSensor = sensorOf(filterChannel);
    // The false result shows that a shared sensor does not count as a shared input chain, and the
    // two checks after it that neither channel was given a different sensor.
    EXPECT_FALSE(unshareInputChains(filterChannel));
    EXPECT_EQ(sensorOf(filterChannel), sharedSensor);
    EXPECT_EQ(sensorOf(engine), sharedSensor);

    EXPECT_TRUE(unshareInputChains(dash));
    const Items deep = InputModifierChain(innermost, GaugeInput).items();
    ASSERT_EQ(deep.size(), 1U);
    EXPECT_NE(deep[0], m1);
    // The copy keeps the mark 1 of the filter it replaces, so the group's input still works with
    // the same setting.
    EXPECT_EQ(chainCopyLabel(deep[0]), "F1");
    EXPECT_EQ(InputModifierChain(innermost, GaugeInput).sourceItem(), engine);
    EXPECT_EQ(InputModifierChain(other, GaugeInput).items(), (Items{m1}));
}

// The shared kind list names a single filter once it holds the setup's display kinds.
class ChainCopySummaryTest : public ChainCopyTest
{
protected:
    // The help lookup and the kind list are shared by all tests in the program. The destructor
    // also runs when an ASSERT leaves the test body early, so later tests find an empty list and
    // no lookup.
    ~ChainCopySummaryTest() override
    {
        ChannelFilter::setHelpLookup({});
        ChannelFilter::sharedTypeModel().rebuild(std::set<std::uint16_t>{});
    }
};

TEST_F(ChainCopySummaryTest, OneFilterIsNamedByItsKindSeveralAreMultiple)
{
    ChannelFilter::setHelpLookup([](const kelm::String& helpId) { return kelm::String(L"tip of ") + helpId; });
    // This setup's display offers no time filter.
    ChannelFilter::sharedTypeModel().rebuild(model().displayDefinition());
    // The first half of the test depends on the kind being missing, so it stops here if the
    // display already offers it.
    ASSERT_FALSE(ChannelFilter::sharedTypeModel().contains(TID_TIME_FILTER_SSR));

    ItemPtr one, two, engine, rolling, units;
    build([&] {
        engine = channel(L"Engine");
        one = channel(L"One");
        two = channel(L"Two");
        // Added by hand because the test needs a channel of this particular type. The values set
        // next make it a modifier, and the plain level makes it count as a filter in the summary.
        rolling = ItemPtr(model().addChannelWithTID(TID_TIME_FILTER_SSR, L"Smooth").get());
        rolling->insertValueT(VID_AUTO, std::uint8_t{1});
        rolling->insertValueT(VID_HIDDEN, std::uint8_t{1});
        rolling->insertValueT(VID_RZ_MOD_TYPE, InputModifierChain::PlainLevel);
        ChannelFilter::Params params;
        // The parameters have to be loaded from the item first, since apply is given nothing but
        // them to know which filter it sets up.
        params.load(rolling);
        ChannelFilter::RollingAvg().apply(params);
        units = storedModifier(L"Units", InputModifierChain::UnitConversionLevel);
        // A colour map and a unit conversion are no filters: One still has a single one.
        linkChain(one, SourceInput, {storedModifier(L"Map", InputModifierChain::ColourMapLevel), rolling, units},
                  engine);
        linkChain(two, SourceInput,
                  {storedModifier(L"Map2", InputModifierChain::ColourMapLevel), storedModifier(L"F1"), storedModifier(L"F2")},
                  engine);
    });
    const InputModifierChain single(one, SourceInput);
    // Pins down only that a kind the display does not offer goes unnamed and that one filter is
    // not called several. The wording used instead is left open.
    EXPECT_NE(single.summaryLabel(), kelm::String(L"Rolling Average"));
    EXPECT_NE(single.summaryLabel(), kelm::String(L"Multiple Filters"));

    // A display that offers it names the kind.
    std::set<std::uint16_t> withTimeFilters = model().displayDefinition().supportedTypeIds;
    withTimeFilters.insert(TID_TIME_FILTER_SSR);
    ChannelFilter::sharedTypeModel().rebuild(withTimeFilters);
    ChannelFilter::Params params;
    params.load(rolling);
    // The expected tip is asked from the kind list with freshly loaded parameters, so the test
    // does not depend on the wording of the tip.
    const kelm::String expectedTip = ChannelFilter::sharedTypeModel().descriptionText(params);

    // The chain object is the one from before the rebuild, so its summary has to be looked up at
    // the call and not kept from when the chain was made.
    EXPECT_EQ(single.summaryLabel(), kelm::String(L"Rolling Average"));
    EXPECT_EQ(single.summaryText(), expectedTip);
    // The comparison above would also hold for two empty texts, and the next check makes sure that
    // the tip is not just the label again.
    EXPECT_FALSE(single.summaryText().empty());
    EXPECT_NE(single.summaryText(), single.summaryLabel());

    const InputModifierChain several(two, SourceInput);
    EXPECT_EQ(several.summaryLabel(), kelm::String(L"Multiple Filters"));
    EXPECT_EQ(several.summaryText(), kelm::String(L"Multiple Filters"));

    // The text goes through the text hook.
    kelm::textHookInstance().install(nullptr, [](void*, const kelm::String& text) -> kelm::String {
        return kelm::String(L"<") + text + kelm::String(L">");
    });
    // The label is fetched while the hook is installed and compared after its removal, so the hook
    // can't touch the checks that follow or stay behind for other tests.
    const kelm::String translated = several.summaryLabel();
    kelm::textHookInstance().remove();
    EXPECT_EQ(translated, kelm::String(L"<Multiple Filters>"));

    // An input that is not connected has no summary.
    const InputModifierChain none(engine, SourceInput);
    EXPECT_TRUE(none.summaryLabel().empty());
    EXPECT_TRUE(none.summaryText().empty());
}
