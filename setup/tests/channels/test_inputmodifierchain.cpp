// Input modifier chains on a new setup: names of new modifiers, where each level goes,
// unlinking, sharing between inputs, stored cycles, detached items and the undo steps.
#include "channels/setup_inputmodifierchain.h"

#include "channels/setup_channel.h"
#include "channels/setup_setupchannel.h"
#include "channels/test_inputmodifierchainfixture.h"
#include "document/setup_colourmap.h"
#include "document/setup_itemreferences.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"
#include "core/kelm_guardedobject.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using setuptest::historyRows;
using setuptest::memorySave;
using testsupport::thrownMessage;
using ::testing::ElementsAre;

TEST_F(InputModifierChainTest, ModifierTypeAndModifierItems)
{
    struct Case
    {
        const char* what;
        int autoFlag;   // -1: no VID_AUTO
        int type;       // -1: no VID_RZ_MOD_TYPE
        bool gradientSensor;
        std::uint8_t wantType;
        bool wantModifier;
    };
    // The type comes from the stored byte, failing that from a gradient sensor, and is 0 when
    // there is neither. The type alone does not make a modifier: a filter with VID_AUTO 0 is none
    // although its type is 1, whereas a colour map with no VID_AUTO at all is one.
    const Case cases[] = {
        {"plain channel", -1, -1, false, 0, false},
        {"automatic filter", 1, 1, false, 1, true},
        {"filter not automatic", 0, 1, false, 1, false},
        {"automatic without type", 1, -1, false, 0, false},
        {"unit conversion", 1, 156, false, 156, true},
        {"colour map by its byte", -1, 2, false, 2, true},
        {"colour map by its sensor", -1, -1, true, 2, true},
        {"stored byte wins over the sensor", 1, 1, true, 1, true},
    };
    int number = 0;
    build([&] {
        for (const Case& c : cases) {
            const std::wstring name = L"Case " + std::to_wstring(++number);
            const ItemPtr item = model().addChannel(c.gradientSensor ? 11 : ScalarKind, name.c_str());
            if (c.autoFlag >= 0)
                item->insertValueT(VID_AUTO, static_cast<std::uint8_t>(c.autoFlag));
            if (c.type >= 0)
                item->insertValueT(VID_RZ_MOD_TYPE, static_cast<std::uint8_t>(c.type));
        }
    });
    // The count starts again at 0 so that the second loop forms the same names as the first, Case
    // 1 to Case 8, and finds the items by them.
    number = 0;
    for (const Case& c : cases) {
        const std::wstring name = L"Case " + std::to_wstring(++number);
        const kelm::RCPtr<SetupItem> item = model().findNamedItem(TID_OUTPUT, name.c_str());
        EXPECT_EQ(modifierTypeOfItem(*item), c.wantType) << c.what;
        EXPECT_EQ(isModifierItem(*item), c.wantModifier) << c.what;
    }
}

TEST_F(InputModifierChainTest, NewModifiersTakeTheLowestFreeNumber)
{
    ItemPtr rpm;
    build([&] { rpm = channel(L"RPM"); });
    InputModifierChain chain(rpm, SourceInput);
    const ItemPtr first = chain.addModifier(FilterKind);
    const ItemPtr second = chain.addModifier(FilterKind);
    EXPECT_EQ(nameOf(first), "RPM:Modifier.1");
    EXPECT_EQ(nameOf(second), "RPM:Modifier.2");
    for (const ItemPtr& m : {first, second}) {
        EXPECT_EQ(m->getValueOr<std::uint8_t>(VID_HIDDEN, 0), 1);
        EXPECT_EQ(m->getValueOr<std::uint8_t>(VID_AUTO, 0), 1);
        EXPECT_EQ(modifierTypeOfItem(*m), 1);
    }
    chain.removeModifier(first);
    EXPECT_FALSE(first->isAttached());
    // Removing the first modifier frees the number 1, and the search for a name takes it up again.
    // Counting the modifiers instead would give 2 for the new one, a number the remaining modifier
    // already has.
    EXPECT_EQ(nameOf(chain.addModifier(FilterKind)), "RPM:Modifier.1");
    EXPECT_THAT(namesOf(chain.items()), ElementsAre("RPM:Modifier.1", "RPM:Modifier.2"));
}

TEST_F(InputModifierChainTest, TheInputNameComesFromTheGaugeTheItemOrTheSource)
{
    ItemPtr tacho, inner, unnamed, rpm;
    build([&] {
        rpm = channel(L"RPM");
        tacho = gauge(L"Tacho", 1);
        inner = static_cast<SetupItemImpl&>(*tacho).appendChild(TID_GROUP);
        inner->setString(VID_NAME, L"Needle");
        unnamed = model().setupItem()->appendChild(TID_GROUP);
        setOrRemoveReference(*unnamed, SourceInput, rpm.get());
    });
    struct Case
    {
        const char* what;
        ItemPtr owner;
        const char* want;
    };
    // The gauge around an item comes before the item's own name, so the group Needle inside Tacho
    // gives Tacho. With neither a gauge nor a name, the source's name is taken. Asking for a name
    // reserves nothing: RPM:Modifier.1 is the answer in two cases.
    const Case cases[] = {
        {"a channel's own input", rpm, "RPM:Modifier.1"},
        {"a gauge input", tacho, "Tacho:Modifier.1"},
        {"a group inside a gauge", inner, "Tacho:Modifier.1"},
        {"an unnamed item: its source", unnamed, "RPM:Modifier.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputModifierChain(c.owner, SourceInput).modifierName().toUtf8(), c.want) << c.what;
}

TEST_F(InputModifierChainTest, EachLevelGoesToItsPlace)
{
    ItemPtr rpm, engine;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        setOrRemoveReference(*rpm, SourceInput, engine.get());
    });
    InputModifierChain chain(rpm, SourceInput);
    EXPECT_TRUE(chain.isEmpty());
    EXPECT_EQ(chain.sourceItem(), engine);
    EXPECT_FALSE(chain.lastModifier());

    // The two filters are of one level, and a new modifier goes in front of those of its own
    // level, that is, nearer the input. The calls come in another order than the resulting chain,
    // so it is the level and not the moment of adding that places the conversion and the colour
    // map.
    const ItemPtr older = chain.addModifier(FilterKind);
    const ItemPtr newer = chain.addModifier(FilterKind);
    const ItemPtr conversion = chain.addModifier(InputModifierChain::UnitConversionKind);
    const ItemPtr colourMap = chain.addModifier(InputModifierChain::ColourMapKind);
    // Input order: colour map, the newer filter in front of the older, the conversion next to
    // the source.
    EXPECT_EQ(chain.items(), (Items{colourMap, newer, older, conversion}));
    EXPECT_EQ(chain.itemsInSourceOrder(), (Items{conversion, older, newer, colourMap}));
    // modifiers() leaves out the unit conversion and the colour map and runs from the source
    // towards the input, so here it is items() without its two ends, reversed.
    EXPECT_EQ(chain.modifiers(), (Items{older, newer}));
    EXPECT_EQ(chain.firstItem(), colourMap);
    EXPECT_EQ(chain.lastModifier(), conversion);
    EXPECT_EQ(chain.sourceItem(), engine);
    // Reference 1 is a modifier's link to the next item towards the source. The last modifier's
    // link therefore names the source, whereas the chain's owner uses the reference id given to
    // the constructor.
    EXPECT_EQ(conversion->getReference(1), engine);
    EXPECT_EQ(modifierTypeOfItem(*conversion), 156);
    EXPECT_EQ(modifierTypeOfItem(*colourMap), 2);
    EXPECT_FALSE(chain.isEmpty());
    // The referrer is looked for among the modifiers. The colour map is linked from the owner
    // itself, so there is no modifier to return for it.
    EXPECT_EQ(chain.referrerOf(older.get()), newer);
    EXPECT_FALSE(chain.referrerOf(colourMap.get()));

    // 156 compares as -100, below every other level.
    EXPECT_EQ(chain.insertPosition(InputModifierChain::UnitConversionLevel), conversion);
    // insertPosition names the item that a new modifier of the level would go in front of. For the
    // plain level it passes the colour map, which ranks higher, and stops at the newer filter, the
    // first item from the input whose level is not above the one asked for.
    EXPECT_EQ(chain.insertPosition(InputModifierChain::PlainLevel), newer);
    EXPECT_EQ(chain.insertPosition(InputModifierChain::ColourMapLevel), colourMap);
    EXPECT_EQ(chain.findUnitConversionModifier(), conversion);
    // unitConversionModifier adds a conversion when there is none, so it is more than a query.
    // Here it finds the existing one, as the find method does, and the chain keeps its four items.
    EXPECT_EQ(chain.unitConversionModifier(), conversion);
    EXPECT_EQ(chain.items().size(), 4u);
}

TEST_F(InputModifierChainTest, AnUnconnectedInputTakesTheFirstModifierDirectly)
{
    ItemPtr rpm;
    build([&] { rpm = channel(L"RPM"); });
    InputModifierChain chain(rpm, SourceInput);
    EXPECT_FALSE(chain.firstItem());
    EXPECT_TRUE(chain.isEmpty());
    const ItemPtr filter = chain.addModifier(FilterKind);
    EXPECT_EQ(chain.firstItem(), filter);
    EXPECT_FALSE(chain.sourceItem());
    // Without a source a conversion still joins the chain, at its end.
    const ItemPtr conversion = chain.unitConversionModifier();
    EXPECT_EQ(chain.items(), (Items{filter, conversion}));
    chain.setSource(channel(L"Engine"));
    EXPECT_EQ(nameOf(chain.sourceItem()), "Engine");
    EXPECT_EQ(chain.items(), (Items{filter, conversion}));
}

TEST_F(InputModifierChainTest, RemovingAModifierLinksItsNeighbours)
{
    struct Case
    {
        const char* what;
        int removed;   // position in input order
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"next to the input", 0, {"B", "C"}},
        {"in the middle", 1, {"A", "C"}},
        {"next to the source", 2, {"A", "B"}},
    };
    // removeItem reports by its result and removeModifier throws, but both have to relink the
    // neighbours in the same way. The rounds share one setup, so a suffix such as 0m or 0i keeps
    // the names of the six rounds apart.
    for (const bool byItem : {false, true}) {
        for (const Case& c : cases) {
            ItemPtr rpm, engine;
            Items chainItems;
            build([&] {
                const std::wstring suffix = std::to_wstring(c.removed) + (byItem ? L"i" : L"m");
                rpm = channel((L"RPM" + suffix).c_str());
                engine = channel((L"Engine" + suffix).c_str());
                for (const wchar_t* name : {L"A", L"B", L"C"})
                    chainItems.push_back(storedModifier((name + suffix).c_str()));
                linkChain(rpm, SourceInput, chainItems, engine);
            });
            InputModifierChain chain(rpm, SourceInput);
            const ItemPtr removed = chainItems[static_cast<std::size_t>(c.removed)];
            if (byItem)
                EXPECT_TRUE(chain.removeItem(removed)) << c.what;
            else
                chain.removeModifier(removed);
            EXPECT_FALSE(removed->isAttached()) << c.what;
            std::vector<std::string> left;
            for (const ItemPtr& m : chain.items())
                left.push_back(nameOf(m).substr(0, 1));
            EXPECT_EQ(left, c.left) << c.what << (byItem ? " by removeItem" : " by removeModifier");
            EXPECT_EQ(chain.sourceItem(), engine) << c.what;
        }
    }
}

TEST_F(InputModifierChainTest, RemovingTheOnlyModifierReconnectsTheSource)
{
    ItemPtr rpm, engine, filter;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        filter = storedModifier(L"Filter");
        linkChain(rpm, SourceInput, {filter}, engine);
    });
    InputModifierChain chain(rpm, SourceInput);
    chain.removeModifier(filter);
    // firstItem gives what the input names, be it a modifier or the source. After the removal that
    // is Engine, while isEmpty asks for modifiers and is true.
    EXPECT_EQ(chain.firstItem(), engine);
    EXPECT_TRUE(chain.isEmpty());
}

TEST_F(InputModifierChainTest, AStrangerIsRefusedAndNothingChanges)
{
    ItemPtr rpm, engine, filter, stranger;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        filter = storedModifier(L"Filter");
        stranger = storedModifier(L"Stranger");
        linkChain(rpm, SourceInput, {filter}, engine);
    });
    // The setup is compared as its stored bytes, so a link altered in another item would show too.
    // The history is checked as well, since a refused edit must not leave an undo step that does
    // nothing.
    const std::vector<std::uint8_t> before = stored();
    InputModifierChain chain(rpm, SourceInput);
    const kelm::String notInChain(L"Modifier does not appear in chain.");
    EXPECT_EQ(thrownMessage([&] { chain.removeModifier(stranger); }), notInChain);
    EXPECT_EQ(thrownMessage([&] { chain.removeModifier(engine); }), notInChain);
    // removeItem says so instead, also for the source, which it must not delete.
    EXPECT_FALSE(chain.removeItem(stranger));
    EXPECT_FALSE(chain.removeItem(engine));
    EXPECT_TRUE(engine->isAttached());
    EXPECT_EQ(stored(), before);
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State"));
}

// Two gauges on page 1 whose inputs both lead to M1 -> M2 -> Engine.
class SharedChainTest : public InputModifierChainTest
{
protected:
    SharedChainTest()
    {
        build([&] {
            engine = channel(L"Engine");
            m1 = storedModifier(L"M1");
            m2 = storedModifier(L"M2");
            first = gauge(L"First", 1);
            second = gauge(L"Second", 1);
            linkChain(first, GaugeInput, {m1, m2}, engine);
            // This one link is enough to share the chain: M2 and Engine hang behind M1 and so
            // belong to both inputs. An edit behind M1 would reach Second as well unless the chain
            // is copied first.
            setOrRemoveReference(*second, GaugeInput, m1.get());
        });
    }

    ItemPtr engine, m1, m2, first, second;
};

TEST_F(SharedChainTest, SetSourceOnOneInputCopiesTheChainFirst)
{
    InputModifierChain chain(first, GaugeInput);
    // The source hangs on M2, which Second uses too. First therefore gets copies of M1 and M2,
    // numbered in input order, and the link of the second copy is the one that goes to Gearbox.
    chain.setSource(channel(L"Gearbox"));
    EXPECT_EQ(nameOf(chain.sourceItem()), "Gearbox");
    EXPECT_THAT(namesOf(chain.items()), ElementsAre("First:Modifier.1", "First:Modifier.2"));
    // The copies keep what the originals hold.
    for (const ItemPtr& copy : chain.items())
        EXPECT_TRUE(isModifierItem(*copy));
    const InputModifierChain other(second, GaugeInput);
    EXPECT_EQ(other.items(), (Items{m1, m2}));
    EXPECT_EQ(other.sourceItem(), engine);
}

TEST_F(SharedChainTest, AnUnnamedItemIsRefusedBeforeAnythingIsCopied)
{
    ItemPtr unnamed;
    build([&] { unnamed = model().setupItem()->appendChild(TID_OUTPUT); });
    const std::vector<std::uint8_t> before = stored();
    InputModifierChain chain(first, GaugeInput);
    // These edits may have to copy the shared chain before they relink it. The unnamed item has to
    // be refused before that, or a failed edit would leave copies of M1 and M2 in the setup.
    for (const auto& edit : std::vector<std::function<void()>>{
             [&] { chain.setSource(unnamed); },
             [&] { chain.insertBefore(unnamed, m2); },
             [&] { chain.insertChannel(unnamed); },
         }) {
        EXPECT_EQ(thrownMessage(edit), kelm::String(L"Could not create reference"));
    }
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(chain.items(), (Items{m1, m2}));
}

TEST_F(SharedChainTest, EditsOfOneInputLeaveTheOtherItsChain)
{
    struct Case
    {
        const char* what;
        std::function<void(InputModifierChain&)> edit;
        std::vector<std::string> firstLeft;
    };
    // Taking out M2 changes where M1 leads, so First needs its own copy of M1. Taking out M1 with
    // removeItem changes just First's own reference, which then names M2, so M2 remains shared and
    // is not copied. clear leaves First connected straight to Engine.
    const Case cases[] = {
        {"removeModifier", [&](InputModifierChain& c) { c.removeModifier(m2); }, {"First:Modifier.1"}},
        {"removeItem", [&](InputModifierChain& c) { c.removeItem(m1); }, {"M2"}},
        {"clear", [](InputModifierChain& c) { c.clear(); }, {}},
        {"unshare", [](InputModifierChain& c) { EXPECT_TRUE(c.unshare()); },
         {"First:Modifier.1", "First:Modifier.2"}},
    };
    for (const Case& c : cases) {
        InputModifierChain chain(first, GaugeInput);
        c.edit(chain);
        EXPECT_EQ(namesOf(chain.items()), c.firstLeft) << c.what;
        EXPECT_EQ(chain.sourceItem(), engine) << c.what;
        const InputModifierChain other(second, GaugeInput);
        EXPECT_EQ(other.items(), (Items{m1, m2})) << c.what;
        EXPECT_EQ(other.sourceItem(), engine) << c.what;
        // One undo brings back the shared chain, so the copying and the edit itself form one step.
        // It also gives the next case the same start.
        m_history.undo();
        EXPECT_EQ(InputModifierChain(first, GaugeInput).items(), (Items{m1, m2})) << c.what;
    }
}

TEST_F(InputModifierChainTest, MonitorGaugesAndCrossReferencesAreNoUsers)
{
    ItemPtr engine, filter, owner, monitor;
    build([&] {
        engine = channel(L"Engine");
        filter = storedModifier(L"Filter");
        owner = gauge(L"Owner", 1);
        // This gauge is on page 0, and its link to the filter does not make it a second user.
        // Neither does the cross reference from Engine set below. The filter therefore belongs to
        // Owner alone, and unshare returns false without copying or recording a step.
        monitor = gauge(L"Monitor", 0);
        linkChain(owner, GaugeInput, {filter}, engine);
        setOrRemoveReference(*monitor, GaugeInput, filter.get());
        static_cast<SetupItemImpl&>(*engine).setXrefReference(100, *filter);
    });
    InputModifierChain chain(owner, GaugeInput);
    EXPECT_FALSE(chain.unshare());
    EXPECT_EQ(chain.items(), (Items{filter}));
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State"));

    // A gauge on a page without a number is a user.
    build([&] { static_cast<SetupItemImpl&>(*monitor->parentItem()).deleteValue(VID_IDNUM); });
    EXPECT_TRUE(chain.unshare());
    EXPECT_THAT(namesOf(chain.items()), ElementsAre("Owner:Modifier.1"));
}

TEST_F(InputModifierChainTest, AStoredCycleEndsEveryWalk)
{
    ItemPtr rpm, a, b;
    build([&] {
        rpm = channel(L"RPM");
        a = storedModifier(L"A");
        b = storedModifier(L"B");
        linkChain(rpm, SourceInput, {a, b}, a);
    });
    InputModifierChain chain(rpm, SourceInput);
    // A walk ends at the first item it meets again. From RPM it passes A and B and then finds A
    // once more, so both are listed once and no source is reported.
    EXPECT_EQ(chain.items(), (Items{a, b}));
    EXPECT_EQ(chain.itemsInSourceOrder(), (Items{b, a}));
    EXPECT_FALSE(chain.sourceItem());
    EXPECT_EQ(chain.lastModifier(), b);
    EXPECT_FALSE(chain.isEmpty());
    // A conversion would go in front of the source, and a cycle has none, so there is no position
    // to name. Adding one then means putting it at the end of the chain.
    EXPECT_FALSE(chain.insertPosition(InputModifierChain::UnitConversionLevel));
    // A filter changes what its value means: the first modifier already brings units.
    EXPECT_EQ(chain.firstModifierWithUnits(), a);
    EXPECT_FALSE(chain.sourceReference());

    // A new modifier without a source to go in front of ends the chain, which breaks the cycle.
    const ItemPtr conversion = chain.unitConversionModifier();
    // B's link now names the conversion where it named A, so the walk runs out behind the
    // conversion. The undo that follows puts the cycle back for the next part.
    EXPECT_EQ(chain.items(), (Items{a, b, conversion}));
    m_history.undo();

    // A chain leading back to its own item has no source either.
    build([&] { setOrRemoveReference(*b, 1, rpm.get()); });
    EXPECT_EQ(chain.items(), (Items{a, b}));
    EXPECT_FALSE(chain.sourceItem());
    build([&] { setOrRemoveReference(*b, 1, a.get()); });

    // Clearing takes the whole cycle away.
    chain.clear();
    EXPECT_FALSE(a->isAttached());
    EXPECT_FALSE(b->isAttached());
    EXPECT_FALSE(chain.firstItem());
}

// Long stored chains: the walk's record of the items it met must hold past any length, with a
// cycle closing early or late in the chain, on the owner, or a source at the end.
TEST_F(InputModifierChainTest, LongStoredChainsEndAtTheirSourceOrTheirCycle)
{
    constexpr int Length = 70;
    struct Case
    {
        const char* name;
        int closesOn;   // index of the modifier the last one links back to; -1 the owner, -2 a source
    };
    // The last modifier linking to itself, index 69, is the shortest cycle here. Just the first
    // case has a source; in the other four the walk comes back to a modifier it has met or to the
    // owner, and sourceItem is empty.
    const Case cases[] = {
        {"a source after all modifiers", -2},
        {"a cycle onto the first modifier", 0},
        {"a cycle onto a modifier in the middle", 40},
        {"a cycle onto the last modifier", Length - 1},
        {"a cycle onto the owner", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemPtr owner, source;
        Items items;
        build([&] {
            // Adding 2 turns -2 and -1 into 0 and 1, so the suffixes are plain digits and differ
            // from case to case. The cases share one setup, and the names must not meet.
            const std::wstring suffix = std::to_wstring(c.closesOn + 2);
            owner = channel(kelm::String(L"Owner" + suffix));
            source = channel(kelm::String(L"Source" + suffix));
            for (int i = 0; i < Length; ++i)
                items.push_back(storedModifier(kelm::String(L"M" + suffix + L"." + std::to_wstring(i))));
            const ItemPtr end = c.closesOn == -2 ? source : c.closesOn == -1 ? owner : items[c.closesOn];
            linkChain(owner, SourceInput, items, end);
        });
        InputModifierChain chain(owner, SourceInput);
        EXPECT_EQ(chain.items(), items);
        EXPECT_EQ(chain.lastModifier(), items.back());
        EXPECT_EQ(chain.sourceItem(), c.closesOn == -2 ? source : ItemPtr());
    }
}

// One walk's route answers what the single queries answer, for every shape a stored chain
// takes: its emptiness is left open only where the input names its own item, and then that
// item's kind decides.
TEST_F(InputModifierChainTest, ARouteIsWhatTheSingleQueriesAnswer)
{
    struct Case
    {
        const char* name;
        bool ownerIsModifier;
        std::function<void(const ItemPtr& owner, const ItemPtr& source, const Items& modifiers)> link;
        bool emptyKnown;
    };
    // Three modifiers are made in each case, but the link function decides whether they are
    // connected. When the owner names itself directly, no modifier was passed on the way, so route
    // leaves empty without a value. Coming back to the owner through modifiers leaves no doubt:
    // the chain has some, so it is not empty.
    const Case cases[] = {
        {"no input", false, [](const ItemPtr&, const ItemPtr&, const Items&) {}, true},
        {"straight to a source", false, [](const ItemPtr& o, const ItemPtr& s, const Items&) { linkChain(o, SourceInput, {}, s); }, true},
        {"through modifiers", false, [](const ItemPtr& o, const ItemPtr& s, const Items& m) { linkChain(o, SourceInput, m, s); }, true},
        {"a missing last link", false, [](const ItemPtr& o, const ItemPtr&, const Items& m) { linkChain(o, SourceInput, m, nullptr); }, true},
        {"a cycle of modifiers", false, [](const ItemPtr& o, const ItemPtr&, const Items& m) { linkChain(o, SourceInput, m, m[0]); }, true},
        {"back to the owner", false, [](const ItemPtr& o, const ItemPtr&, const Items& m) { linkChain(o, SourceInput, m, o); }, true},
        {"the owner itself", false, [](const ItemPtr& o, const ItemPtr&, const Items&) { linkChain(o, SourceInput, {}, o); }, false},
        {"the owner itself, a modifier", true, [](const ItemPtr& o, const ItemPtr&, const Items&) { linkChain(o, SourceInput, {}, o); }, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring suffix = std::to_wstring(++round);
        ItemPtr owner, source;
        Items modifiers;
        build([&] {
            owner = c.ownerIsModifier ? storedModifier(kelm::String(L"Owner" + suffix)) : channel(kelm::String(L"Owner" + suffix));
            source = channel(kelm::String(L"Source" + suffix));
            for (int i = 0; i < 3; ++i)
                modifiers.push_back(storedModifier(kelm::String(L"M" + suffix + L"." + std::to_wstring(i))));
            c.link(owner, source, modifiers);
        });
        const InputModifierChain chain(owner, SourceInput);
        const InputModifierChain::Route route = chain.route();
        EXPECT_EQ(route.source, chain.sourceItem());
        EXPECT_EQ(route.throughModifiers, !chain.items().empty());
        ASSERT_EQ(route.empty.has_value(), c.emptyKnown);
        if (route.empty) {
            EXPECT_EQ(*route.empty, chain.isEmpty());
        }
    }
    // A chain of a detached item walks nowhere and is empty.
    ItemPtr gone;
    // The pointer keeps the item object alive after it is taken out of the setup, so the chain has
    // an item but nowhere to walk. Its route is still a full answer: empty has a value, and that
    // value is true.
    build([&] {
        gone = channel(L"Gone");
        gone->removeFromParent();
    });
    const InputModifierChain::Route route = InputModifierChain(gone, SourceInput).route();
    EXPECT_FALSE(route.source);
    EXPECT_FALSE(route.throughModifiers);
    EXPECT_EQ(route.empty, std::optional<bool>(true));
}

TEST_F(InputModifierChainTest, ACycleClosingOnAModifierIsNoSecondUser)
{
    // RPM -> A -> B -> C -> B: C's link back to B closes the cycle and does not make B shared.
    struct Case
    {
        const char* what;
        std::function<void(InputModifierChain&, const Items&)> edit;
        std::vector<std::string> left;  // by the names' first letter
        bool sourced;
    };
    // Taking out B concerns two links, because A and C both lead to it. A has to go on to C, and C
    // must stop naming B. Setting a source moves C's link to Gearbox, which opens the cycle, and
    // unshare finds nothing that another input uses.
    const Case cases[] = {
        {"remove the modifier the cycle closes on", [](InputModifierChain& c, const Items& m) { c.removeModifier(m[1]); },
         {"A", "C"}, false},
        {"remove the modifier that closes the cycle", [](InputModifierChain& c, const Items& m) { c.removeModifier(m[2]); },
         {"A", "B"}, false},
        {"remove the modifier in front of the cycle", [](InputModifierChain& c, const Items& m) { c.removeModifier(m[0]); },
         {"B", "C"}, false},
        {"set a source", [this](InputModifierChain& c, const Items&) { c.setSource(channel(L"Gearbox")); },
         {"A", "B", "C"}, true},
        {"unshare", [](InputModifierChain& c, const Items&) { EXPECT_FALSE(c.unshare()); }, {"A", "B", "C"}, false},
    };
    int number = 0;
    for (const Case& c : cases) {
        const std::wstring suffix = std::to_wstring(++number);
        Items modifiers;
        ItemPtr rpm;
        build([&] {
            rpm = channel((L"RPM" + suffix).c_str());
            for (const wchar_t* letter : {L"A", L"B", L"C"})
                modifiers.push_back(storedModifier((letter + suffix).c_str()));
            linkChain(rpm, SourceInput, modifiers, modifiers[1]);
        });
        // Modifiers are TID_OUTPUT children like other channels, so this count also shows copies
        // to which the chain itself no longer leads.
        const std::int32_t before = model().setupItem()->childCount(TID_OUTPUT);
        InputModifierChain chain(rpm, SourceInput);
        EXPECT_NO_THROW(c.edit(chain, modifiers)) << c.what;
        std::vector<std::string> left;
        for (const ItemPtr& m : chain.items())
            left.push_back(nameOf(m).substr(0, 1));
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(chain.sourceItem() != nullptr, c.sourced) << c.what;
        // No copy was left behind, and a removed modifier is named by no link.
        const auto removed = static_cast<std::int32_t>(modifiers.size() - c.left.size());
        // One removed modifier gives before - 1. Setting the source gives before + 1, because that
        // edit creates the Gearbox channel itself. unshare leaves the count as it was.
        EXPECT_EQ(model().setupItem()->childCount(TID_OUTPUT), before - removed + (c.sourced ? 1 : 0)) << c.what;
        for (const ItemPtr& m : modifiers) {
            if (!m->isAttached())
                continue;
            // referenceIds lists the links an item holds, and getReference gives the item a link
            // leads to. If the two disagree, the modifier still holds a link to something that is
            // gone.
            const std::vector<std::uint16_t> ids = static_cast<SetupItemImpl&>(*m).referenceIds();
            const bool holdsLink = std::ranges::find(ids, std::uint16_t{1}) != ids.end();
            EXPECT_EQ(holdsLink, m->getReference(1) != nullptr) << c.what << ": " << nameOf(m);
        }
    }
}

TEST_F(InputModifierChainTest, AnotherInputSharingACycleKeepsItAndTheCopiesCloseTheirOwn)
{
    // RPM -> A -> B -> C -> B, and Other's input leads into the chain at one of its modifiers.
    struct Case
    {
        const char* what;
        std::size_t otherEntersAt;
        std::vector<std::string> rpmLeft;
    };
    // In the first case Other enters at C and goes on to B, so those two are shared: RPM gets
    // copies of them, and A stays in front with its link moved to the copy of B. In the second
    // case Other enters at A, so all three modifiers are copied.
    const Case cases[] = {
        // Other reaches B through C: only A stays RPM's own.
        {"behind the modifier the cycle closes on", 2, {"A1", "RPM1:Modifier.1", "RPM1:Modifier.2"}},
        {"in front of the cycle", 0, {"RPM2:Modifier.1", "RPM2:Modifier.2", "RPM2:Modifier.3"}},
    };
    int number = 0;
    for (const Case& c : cases) {
        const std::wstring suffix = std::to_wstring(++number);
        Items modifiers;
        ItemPtr rpm, other;
        build([&] {
            rpm = channel((L"RPM" + suffix).c_str());
            other = channel((L"Other" + suffix).c_str());
            for (const wchar_t* letter : {L"A", L"B", L"C"})
                modifiers.push_back(storedModifier((letter + suffix).c_str()));
            linkChain(rpm, SourceInput, modifiers, modifiers[1]);
            setOrRemoveReference(*other, SourceInput, modifiers[c.otherEntersAt].get());
        });
        const Items othersChain = InputModifierChain(other, SourceInput).items();
        InputModifierChain chain(rpm, SourceInput);
        EXPECT_TRUE(chain.unshare()) << c.what;
        EXPECT_EQ(namesOf(chain.items()), c.rpmLeft) << c.what;
        // The private cycle closes on the copy of B, not on the original Other still uses.
        const Items now = chain.items();
        ASSERT_EQ(now.size(), 3U) << c.what;
        // The second and third items are the copies of B and C, so the third must link to the
        // second. If it kept the original's link, RPM's chain would run back into a modifier that
        // Other uses.
        EXPECT_EQ(now[2]->getReference(1), now[1]) << c.what;
        EXPECT_EQ(InputModifierChain(other, SourceInput).items(), othersChain) << c.what;
        EXPECT_EQ(modifiers[2]->getReference(1), modifiers[1]) << c.what;
        // Nothing is shared any more: a second unshare copies nothing.
        EXPECT_FALSE(chain.unshare()) << c.what;
        // Removing from the shared cycle works on the private copies.
        EXPECT_NO_THROW(chain.removeModifier(now[1])) << c.what;
        EXPECT_EQ(chain.items().size(), 2U) << c.what;
        EXPECT_EQ(InputModifierChain(other, SourceInput).items(), othersChain) << c.what;
    }
}

TEST_F(InputModifierChainTest, DetachedItemsAnswerNothingAndEditNothing)
{
    ItemPtr gone, engine, filter;
    build([&] {
        engine = channel(L"Engine");
        filter = storedModifier(L"Filter");
        filter->setString(VID_UNITS, L"temperature:C");
        gone = channel(L"Gone");
        linkChain(gone, SourceInput, {filter}, engine);
        // The item is linked first and detached afterwards, so it was properly connected when it
        // left. Being detached is what has to stop the chain here, not a link that was missing
        // from the start.
        gone->removeFromParent();
    });
    const std::vector<std::uint8_t> before = stored();
    // The loop variable is a copy, because the edits need a chain that is not const and the
    // elements of a braced list are const. The second chain has no item at all and has to behave
    // like the first.
    for (InputModifierChain chain : {InputModifierChain(gone, SourceInput), InputModifierChain(nullptr, SourceInput)}) {
        EXPECT_FALSE(chain.firstItem());
        EXPECT_FALSE(chain.sourceItem());
        EXPECT_TRUE(chain.items().empty());
        EXPECT_TRUE(chain.isEmpty());
        EXPECT_TRUE(chain.modifierName().empty());
        // The filter, which brings units, is never asked.
        EXPECT_TRUE(chain.passesUnitsThrough());
        // The edits that return nothing or a bool do nothing here. addModifier and writeColourMap
        // have an item to return and cannot create one without a setup, so they throw instead,
        // both with the message of the step that creates the channel.
        chain.setSource(engine);
        chain.clear();
        chain.removeModifier(filter);
        chain.insertBefore(filter, nullptr);
        EXPECT_FALSE(chain.removeItem(filter));
        EXPECT_FALSE(chain.unshare());
        EXPECT_EQ(thrownMessage([&] { chain.addModifier(FilterKind); }),
                  kelm::String(L"InputModifierChain::addNewChannel: invalid item"));
        EXPECT_FALSE(chain.colourMapItem());
        chain.removeColourMap();
        EXPECT_EQ(thrownMessage([&] { chain.writeColourMap(ColourMap()); }),
                  kelm::String(L"InputModifierChain::addNewChannel: invalid item"));
    }
    EXPECT_EQ(thrownMessage([] { InputModifierChain(nullptr, 1).setup(); }),
              kelm::String(L"InputModifierChain::setup(): Invalid item"));
    // A detached source is no source to connect.
    ItemPtr rpm;
    build([&] { rpm = channel(L"RPM"); });
    const std::vector<std::uint8_t> withRpm = stored();
    InputModifierChain(rpm, SourceInput).setSource(gone);
    EXPECT_EQ(stored(), withRpm);
    // RPM was added since the first snapshot, so the bytes differ, which shows that the comparison
    // notices a change. What build adds leaves no step in the history, so a further row there
    // would have come from the chain.
    EXPECT_NE(before, withRpm);
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State"));
}

TEST_F(InputModifierChainTest, EachEditIsOneUndoStepOrJoinsTheCallers)
{
    ItemPtr rpm, engine, gearbox, a, b, loose;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        gearbox = channel(L"Gearbox");
        a = storedModifier(L"A");
        b = storedModifier(L"B");
        loose = storedModifier(L"Loose");
        linkChain(rpm, SourceInput, {a, b}, engine);
    });
    struct Case
    {
        const char* step;
        std::function<void(InputModifierChain&)> edit;
    };
    // addModifier and unitConversionModifier show the same step name, since both create their
    // channel through addNewChannel. writeColourMap adds a channel too, yet the history gets a
    // single row with its own name: the inner step joins the outer one.
    const Case cases[] = {
        {"InputModifierChain::addNewChannel", [](InputModifierChain& c) { c.addModifier(FilterKind); }},
        {"InputModifierChain::addNewChannel", [](InputModifierChain& c) { c.unitConversionModifier(); }},
        {"InputModifierChain::writeColourMap",
         [](InputModifierChain& c) {
             ColourMap map;
             map.setStyle(ColourMap::Sunrise);
             c.writeColourMap(map);
         }},
        {"InputModifierChain::insertBefore", [&](InputModifierChain& c) { c.insertBefore(loose, b); }},
        {"InputModifierChain::insertChannel", [&](InputModifierChain& c) { c.insertChannel(loose); }},
        {"InputModifierChain::removeItem", [&](InputModifierChain& c) { c.removeItem(a); }},
        {"InputModifierChain::removeModifier", [&](InputModifierChain& c) { c.removeModifier(b); }},
        {"InputModifierChain::clear", [](InputModifierChain& c) { c.clear(); }},
        {"InputModifierChain::setSource", [&](InputModifierChain& c) { c.setSource(gearbox); }},
    };
    const std::vector<std::uint8_t> before = stored();
    for (const Case& c : cases) {
        InputModifierChain chain(rpm, SourceInput);
        c.edit(chain);
        EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", c.step));
        m_history.undo();
        EXPECT_EQ(stored(), before) << c.step;
        // After the undo the step could still be redone. clearUndo drops it, so the next case
        // starts from a history with nothing but Original State.
        model().clearUndo();
    }

    // Inside the caller's step, edits join it.
    {
        // The scope lasts until the end of the block, so its step is closed before the history is
        // read. Both edits run inside it, which is why neither shows its own name and the history
        // gains one row for the two.
        const kelm::SetupUndoScope scope(model(), kelm::String(L"Add Filter"));
        InputModifierChain chain(rpm, SourceInput);
        chain.addModifier(FilterKind);
        chain.setSource(gearbox);
    }
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Add Filter"));
}

TEST_F(InputModifierChainTest, InsertedChannelsBecomeHiddenModifiersAtTheirLevel)
{
    ItemPtr rpm, engine, filter, conversion, plain;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        filter = storedModifier(L"Filter");
        linkChain(rpm, SourceInput, {filter}, engine);
        conversion = channel(L"Conversion");
        conversion->insertValueT(VID_RZ_MOD_TYPE, InputModifierChain::UnitConversionLevel);
        plain = channel(L"Plain");
        plain->insertValueT(VID_RZ_MOD_TYPE, InputModifierChain::PlainLevel);
    });
    InputModifierChain chain(rpm, SourceInput);
    // insertChannel takes the place from the level stored in the item, not from the order of the
    // calls: the conversion goes next to Engine, and the plain channel goes in front of the
    // filter, which has the same level. The items were ordinary channels, so the flags checked
    // below come from the insertion.
    chain.insertChannel(conversion);
    chain.insertChannel(plain);
    EXPECT_EQ(chain.items(), (Items{plain, filter, conversion}));
    EXPECT_EQ(chain.sourceItem(), engine);
    for (const ItemPtr& m : {conversion, plain}) {
        EXPECT_EQ(m->getValueOr<std::uint8_t>(VID_AUTO, 0), 1);
        EXPECT_EQ(m->getValueOr<std::uint8_t>(VID_HIDDEN, 0), 1);
    }
}

TEST_F(InputModifierChainTest, UnitsPassThroughUntilAModifierHasItsOwn)
{
    // Unit scalars pass units through until they are given units of their own.
    const auto unitScalar = [this](const wchar_t* name) {
        ItemPtr item = model().addChannel(ScalarKind, name);
        item->insertValueT(VID_AUTO, std::uint8_t{1});
        item->insertValueT(VID_RZ_MOD_TYPE, InputModifierChain::PlainLevel);
        return item;
    };
    ItemPtr rpm, engine, a, b, c;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        a = unitScalar(L"A");
        b = unitScalar(L"B");
        c = unitScalar(L"C");
        b->setString(VID_UNITS, L"temperature:C");
        c->setString(VID_UNITS, L"temperature:C");
        linkChain(rpm, SourceInput, {a, b, c}, engine);
    });
    InputModifierChain chain(rpm, SourceInput);
    // A has no units, so the search from the input stops at B, although C has units as well. Once
    // B has lost its units, the same search goes on to C.
    EXPECT_EQ(chain.firstModifierWithUnits(), b);
    EXPECT_FALSE(chain.passesUnitsThrough());
    EXPECT_TRUE(InputModifierChain(engine, SourceInput).passesUnitsThrough());
    // A bound channel answers for its item.
    const SetupChannel boundB(b, SetupChannel::Bound);
    EXPECT_EQ(chain.firstModifierWithUnits(), b);
    build([&] { static_cast<SetupItemImpl&>(*b).deleteValue(VID_UNITS); });
    EXPECT_EQ(chain.firstModifierWithUnits(), c);
    // The source is never asked.
    build([&] { engine->setString(VID_UNITS, L"temperature:C"); });
    chain.removeModifier(c);
    EXPECT_TRUE(chain.passesUnitsThrough());
}

TEST_F(InputModifierChainTest, ChannelFormsGoThroughTheBoundChannels)
{
    ItemPtr rpm, engine, gearbox, plain;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        gearbox = channel(L"Gearbox");
        plain = channel(L"Plain");
        plain->insertValueT(VID_RZ_MOD_TYPE, InputModifierChain::PlainLevel);
        linkChain(rpm, SourceInput, {}, engine);
    });
    InputModifierChain chain(rpm, SourceInput);
    // No channel is bound to the source yet.
    EXPECT_FALSE(chain.sourceReference());
    // A Bound channel is the one its item answers with, so sourceReference gives this very object.
    // Before it existed, the source item was there but had no channel to return.
    SetupChannel engineChannel(engine, SetupChannel::Bound);
    EXPECT_EQ(chain.sourceReference().get(), &engineChannel);

    SetupChannel gearboxChannel(gearbox, SetupChannel::Bound);
    // This channel is Unbound, and inserting it works all the same: the chain takes the item
    // behind the channel, links that and makes it a modifier.
    SetupChannel plainChannel(plain, SetupChannel::Unbound);
    chain.setSource(kelm::GuardedPtr<Channel>(&gearboxChannel));
    EXPECT_EQ(chain.sourceItem(), gearbox);
    chain.insertChannel(kelm::GuardedPtr<Channel>(&plainChannel));
    EXPECT_EQ(chain.items(), (Items{plain}));
    EXPECT_TRUE(isModifierItem(*plain));
    EXPECT_EQ(chain.sourceItem(), gearbox);
    // An empty channel inserts nothing and disconnects the source.
    chain.insertChannel(kelm::GuardedPtr<Channel>());
    chain.setSource(kelm::GuardedPtr<Channel>());
    EXPECT_EQ(chain.items(), (Items{plain}));
    EXPECT_FALSE(chain.sourceItem());
    // The source hangs on Plain, so disconnecting it removes Plain's link and leaves RPM's own
    // reference, which still names Plain.
    EXPECT_FALSE(plain->getReference(1));
}

// ---- the colour map modifier ----

namespace {

ColourMap styledMap(std::int32_t style, double start = 0.0, double end = 100.0)
{
    ColourMap map;
    map.setStyle(style);
    map.start = start;
    map.end = end;
    return map;
}

ColourMap mapOf(SetupItem& holder)
{
    ColourMap map;
    map.readFromItem(holder);
    return map;
}

} // namespace

class ColourMapChainTest : public InputModifierChainTest
{
protected:
    // A colour map channel as a stored setup holds it: its sensor reference leads to the
    // default gradient.
    ItemPtr storedColourMap(const wchar_t* name)
    {
        return storedModifierOfKind(InputModifierChain::ColourMapKind, name, InputModifierChain::ColourMapLevel);
    }

    // Sets the same three values that a modifier added through the chain carries: automatic,
    // hidden and its level. They go in by hand because the item is added straight to the model.
    ItemPtr storedModifierOfKind(int kind, const wchar_t* name, std::uint8_t level)
    {
        ItemPtr item = model().addChannel(kind, name);
        item->insertValueT(VID_AUTO, std::uint8_t{1});
        item->insertValueT(VID_HIDDEN, std::uint8_t{1});
        item->insertValueT(VID_RZ_MOD_TYPE, level);
        return item;
    }

    std::int32_t channelCount() { return model().setupItem()->childCount(TID_OUTPUT); }
};

TEST_F(ColourMapChainTest, TheColourMapModifierIsFoundByItsRecordedGradient)
{
    ItemPtr rpm, engine, filter, colourMap, notAGradient;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        filter = storedModifier(L"Filter");
        colourMap = storedColourMap(L"Map");
        // A filter whose sensor reference leads to a channel, not to a gradient.
        notAGradient = storedModifier(L"Odd");
        setOrRemoveReference(*notAGradient, ColourMap::GradientReference, engine.get());
        // Odd stands first, so a search that took the first item with a sensor reference would
        // stop there. What the reference leads to has to be looked at as well.
        linkChain(rpm, SourceInput, {notAGradient, filter, colourMap}, engine);
    });
    InputModifierChain chain(rpm, SourceInput);
    // Found wherever it sits, even behind the filters.
    EXPECT_EQ(chain.colourMapItem(), colourMap);
    EXPECT_FALSE(InputModifierChain(engine, SourceInput).colourMapItem());

    // A preset deleted under it leaves the modifier, which reads as no map.
    ItemPtr preset;
    build([&] {
        preset = model().setupItem()->appendChild(TID_COLOUR_GRADIENT);
        preset->setString(VID_NAME, L"Heat");
        styledMap(ColourMap::Sunrise).writeAsPreset(*preset);
        // The preset has to exist while the map that shares it is written, and it is removed
        // afterwards in the same build. The modifier is then left with a map that shares a preset
        // named Heat, which is no longer there.
        ColourMap shared = mapOf(*preset);
        shared.setSharedPreset(L"Heat");
        shared.writeToItem(*colourMap);
        preset->removeFromParent();
    });
    EXPECT_EQ(chain.colourMapItem(), colourMap);
    EXPECT_EQ(mapOf(*colourMap).style, ColourMap::None);
}

TEST_F(ColourMapChainTest, WritingAddsOneModifierNextToTheInputOnlyWhenThereIsNone)
{
    ItemPtr rpm, engine, filter;
    build([&] {
        rpm = channel(L"RPM");
        engine = channel(L"Engine");
        filter = storedModifier(L"Filter");
        linkChain(rpm, SourceInput, {filter}, engine);
    });
    InputModifierChain chain(rpm, SourceInput);
    const std::int32_t before = channelCount();
    const ColourMap first = styledMap(ColourMap::DeepSea, -10.0, 10.0);
    const ItemPtr added = chain.writeColourMap(first);
    ASSERT_TRUE(added);
    EXPECT_EQ(channelCount(), before + 1);
    EXPECT_EQ(chain.items(), (Items{added, filter}));
    EXPECT_EQ(chain.sourceItem(), engine);
    EXPECT_EQ(mapOf(*added), first);

    const ColourMap second = styledMap(ColourMap::Incandescent, 0.0, 8000.0);
    // The first write made a channel and put it in front of the filter. This one finds that
    // modifier and replaces what it holds, so the same item comes back and the number of channels
    // stays.
    EXPECT_EQ(chain.writeColourMap(second), added);
    EXPECT_EQ(channelCount(), before + 1);
    EXPECT_EQ(mapOf(*added), second);

    chain.removeColourMap();
    EXPECT_FALSE(added->isAttached());
    EXPECT_EQ(chain.items(), (Items{filter}));
    EXPECT_EQ(channelCount(), before);

    // Without a colour map there is nothing to remove.
    const std::vector<std::uint8_t> withoutMap = stored();
    // On an attached chain a missing map is an error, thrown before anything is written. A chain
    // of a detached item ignores the same call.
    EXPECT_EQ(thrownMessage([&] { chain.removeColourMap(); }), kelm::String(L"Modifier does not appear in chain."));
    EXPECT_EQ(stored(), withoutMap);
}

// Two gauges on page 1 whose inputs both lead to Map -> M1 -> Engine.
class SharedColourMapTest : public ColourMapChainTest
{
protected:
    SharedColourMapTest()
    {
        build([&] {
            engine = channel(L"Engine");
            m1 = storedModifier(L"M1");
            map = storedColourMap(L"Map");
            first = gauge(L"First", 1);
            second = gauge(L"Second", 1);
            linkChain(first, GaugeInput, {map, m1}, engine);
            setOrRemoveReference(*second, GaugeInput, map.get());
        });
    }

    ItemPtr engine, m1, map, first, second;
};

TEST_F(SharedColourMapTest, RemovingFromOneInputLeavesTheOtherItsMap)
{
    InputModifierChain chain(first, GaugeInput);
    EXPECT_EQ(chain.colourMapItem(), map);
    chain.removeColourMap();
    EXPECT_FALSE(chain.colourMapItem());
    // The name tells how the removal went: Map and M1 were copied as Modifier.1 and Modifier.2,
    // and then the copy of the map was taken out. The originals still serve Second.
    EXPECT_THAT(namesOf(chain.items()), ElementsAre("First:Modifier.2"));
    EXPECT_EQ(chain.sourceItem(), engine);
    const InputModifierChain other(second, GaugeInput);
    EXPECT_EQ(other.items(), (Items{map, m1}));
    EXPECT_EQ(other.colourMapItem(), map);
    EXPECT_EQ(other.sourceItem(), engine);
}

TEST_F(SharedColourMapTest, WritingGoesIntoTheSharedModifier)
{
    // The modifier is one channel of the setup: both inputs show what it holds.
    const std::int32_t before = channelCount();
    const ColourMap written = styledMap(ColourMap::HeatedMetal, 5.0, 50.0);
    // Unlike a removal, a write changes no link, so the chain is not copied. The shared modifier
    // itself is returned, and both inputs show the new range of 5 to 50.
    EXPECT_EQ(InputModifierChain(first, GaugeInput).writeColourMap(written), map);
    EXPECT_EQ(channelCount(), before);
    EXPECT_EQ(mapOf(*InputModifierChain(second, GaugeInput).colourMapItem()), written);
}

TEST_F(SharedColourMapTest, AnInputSharingOnlyTheFiltersGetsItsOwnMap)
{
    ItemPtr third;
    build([&] {
        third = gauge(L"Third", 1);
        setOrRemoveReference(*third, GaugeInput, m1.get());
    });
    // Third enters at M1, behind Map, so its walk does not meet Map and the write adds a new
    // modifier. That one goes in front of M1, where just Third's own reference has to change, so
    // M1 stays shared.
    InputModifierChain chain(third, GaugeInput);
    EXPECT_FALSE(chain.colourMapItem());
    const ItemPtr added = chain.writeColourMap(styledMap(ColourMap::Monochrome));
    EXPECT_NE(added, map);
    EXPECT_EQ(chain.items(), (Items{added, m1}));
    EXPECT_EQ(InputModifierChain(first, GaugeInput).items(), (Items{map, m1}));
    EXPECT_EQ(mapOf(*map).style, ColourMap::Colour5);
}

TEST_F(ColourMapChainTest, StoredCyclesEndTheWalksAndLoseOnlyTheMap)
{
    struct Case
    {
        const char* what;
        // Positions of the chain's items that its last one leads back to; -1: the owner.
        int closesAt;
        bool mapFirst;
    };
    const Case cases[] = {
        {"back to the map", 0, true},
        {"back to a filter behind the map", 1, true},
        {"back to the owner", -1, true},
        {"back to the filter in front of the map", 0, false},
    };
    int number = 0;
    for (const Case& c : cases) {
        const std::wstring suffix = std::to_wstring(++number);
        ItemPtr rpm, map, a, b;
        build([&] {
            rpm = channel((L"RPM" + suffix).c_str());
            map = storedColourMap((L"Map" + suffix).c_str());
            a = storedModifier((L"A" + suffix).c_str());
            b = storedModifier((L"B" + suffix).c_str());
            // The map is either first or between the two filters, so removing it changes either
            // RPM's own reference or A's link. Both forms leave A in front of B.
            const Items items = c.mapFirst ? Items{map, a, b} : Items{a, map, b};
            const ItemPtr back = c.closesAt < 0 ? rpm : items[static_cast<std::size_t>(c.closesAt)];
            linkChain(rpm, SourceInput, items, back);
        });
        InputModifierChain chain(rpm, SourceInput);
        EXPECT_EQ(chain.colourMapItem(), map) << c.what;
        const std::int32_t before = channelCount();
        const ColourMap written = styledMap(ColourMap::Sunrise, 1.0, 2.0);
        EXPECT_EQ(chain.writeColourMap(written), map) << c.what;
        EXPECT_EQ(mapOf(*map), written) << c.what;

        chain.removeColourMap();
        EXPECT_FALSE(map->isAttached()) << c.what;
        // Nothing copied: the closing link is no second user.
        EXPECT_EQ(channelCount(), before - 1) << c.what;
        EXPECT_EQ(chain.items(), (Items{a, b})) << c.what;
        EXPECT_FALSE(chain.sourceItem()) << c.what;
        EXPECT_FALSE(chain.colourMapItem()) << c.what;
    }
}

TEST_F(ColourMapChainTest, AMapAddedToACycleGoesInFrontOfIt)
{
    ItemPtr rpm, a, b;
    build([&] {
        rpm = channel(L"RPM");
        a = storedModifier(L"A");
        b = storedModifier(L"B");
        linkChain(rpm, SourceInput, {a, b}, a);
    });
    InputModifierChain chain(rpm, SourceInput);
    EXPECT_FALSE(chain.colourMapItem());
    const ItemPtr added = chain.writeColourMap(styledMap(ColourMap::BlueRed));
    // RPM's reference moves to the new map, which leads to A. B still links to A and not to the
    // map, so the cycle stays as it was behind the map.
    EXPECT_EQ(chain.items(), (Items{added, a, b}));
    EXPECT_EQ(chain.colourMapItem(), added);
}
