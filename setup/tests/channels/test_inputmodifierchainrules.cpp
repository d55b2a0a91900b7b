// Input modifier chains at the edges of their rules: levels compared as signed bytes, the
// users that make a modifier shared, refusals that change nothing, and walks over stored
// cycles that must end.
#include "channels/setup_inputmodifierchain.h"

#include "channels/test_inputmodifierchainfixture.h"
#include "document/setup_itemreferences.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using testsupport::thrownMessage;
using ::testing::ElementsAre;

// Every fixture item is written in a step of its own, kept in the history.
class ChainRules : public InputModifierChainTest
{
protected:
    // Hides the fixture's own build: it hands back what fill returns, so a new item can be made
    // and kept in one expression, and it leaves the undo history uncleared. The scope outlives the
    // call to fill, so the edits fill makes fall inside the one step.
    template <class Fill>
    auto build(Fill&& fill)
    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"Fixture"));
        return fill();
    }

    // The call names the base class because this overload hides the inherited one; unqualified, it
    // would call itself without end. The level has no default here, so each test states the one it
    // relies on.
    ItemPtr storedModifier(const kelm::String& name, std::uint8_t level)
    {
        return build([&] { return InputModifierChainTest::storedModifier(name, level); });
    }

    // Replaces whatever from named under rid. Each link is its own step, so a chain is wired one
    // reference at a time and can be bent into a cycle.
    void link(const ItemPtr& from, std::uint16_t rid, const ItemPtr& to)
    {
        build([&] { setOrRemoveReference(*from, rid, to.get()); });
    }

    // The page number comes as a pointer so that null can stand for a page that stores no
    // VID_IDNUM at all, which a plain number could not express.
    ItemPtr gaugeOnPage(const wchar_t* name, const std::int16_t* page)
    {
        return build([&] {
            const kelm::RCPtr<SetupItemImpl> pages = model().setupItem()->appendChild(TID_SCREEN_PAGES);
            if (page)
                pages->insertValueT(VID_IDNUM, *page);
            ItemPtr gauge(pages->appendChild(TID_GAUGE).get());
            gauge->setString(VID_NAME, name);
            return gauge;
        });
    }
};

// Levels are stored as unsigned bytes but ordered as signed ones: 156 reads as 156 - 256 = -100,
// so kind 16 sorts below the plain level 1, and kind 11 with 2 sorts above it.
TEST(ChainLevels, KindsTakeTheirLevels)
{
    EXPECT_EQ(modifierLevelOfKind(11), 2);
    EXPECT_EQ(modifierLevelOfKind(16), 156);
    EXPECT_EQ(modifierLevelOfKind(12), 1);
    EXPECT_EQ(modifierLevelOfKind(6), 1);
}

// From the input to the source, signed levels fall: 2, then 1, then -100. The stored bytes 2, 1,
// 156 would look out of order if compared unsigned.
TEST_F(ChainRules, InsertPositionComparesLevelsAsSignedBytes)
{
    const ItemPtr owner = channel(L"RPM");
    const ItemPtr source = channel(L"Engine");
    const ItemPtr map = storedModifier(L"Map", 2);
    const ItemPtr filter = storedModifier(L"Filter", 1);
    const ItemPtr conversion = storedModifier(L"Conversion", 156);
    link(owner, 1, map);
    link(map, 1, filter);
    link(filter, 1, conversion);
    link(conversion, 1, source);
    const InputModifierChain chain(owner, 1);
    EXPECT_THAT(namesOf(chain.items()), ElementsAre("Map", "Filter", "Conversion"));
    EXPECT_THAT(namesOf(chain.itemsInSourceOrder()), ElementsAre("Conversion", "Filter", "Map"));
    // Only the plain level counts here: levels 2 and 156 are in items() but not in modifiers().
    EXPECT_THAT(namesOf(chain.modifiers()), ElementsAre("Filter"));
    EXPECT_EQ(chain.sourceItem(), source);
    EXPECT_EQ(chain.lastModifier(), conversion);
    EXPECT_EQ(chain.findUnitConversionModifier(), conversion);
    EXPECT_EQ(chain.referrerOf(source.get()), conversion);
    // The first modifier is named by the owner's input, not by another modifier, so it has no
    // referrer within the chain.
    EXPECT_EQ(chain.referrerOf(map.get()), nullptr);

    struct Case
    {
        std::uint8_t level;
        ItemPtr expected;
    };
    // The answer is the first item whose signed level is not above the asked one, and the source
    // if there is none. Level 0 passes 2 and 1 and stops at -100. Level 200 is -56 and stops there
    // too, while 128 is -128, below even the conversion, and so reaches the source.
    const Case cases[] = {
        {2, map}, {3, map}, {1, filter}, {0, conversion}, {156, conversion}, {200, conversion}, {128, source},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameOf(chain.insertPosition(c.level)), nameOf(c.expected)) << int(c.level);

    // An existing unit conversion is used again, not doubled.
    const std::int64_t revision = model().revision();
    EXPECT_EQ(InputModifierChain(owner, 1).unitConversionModifier(), conversion);
    // Getting the same item back would not rule out a needless write; the unchanged revision does.
    EXPECT_EQ(model().revision(), revision);
}

TEST_F(ChainRules, NewModifiersGoWhereTheirLevelBelongs)
{
    const ItemPtr owner = channel(L"RPM");
    const ItemPtr source = channel(L"Engine");
    link(owner, 1, source);
    InputModifierChain chain(owner, 1);
    // Both filters have level 1, and an equal level stops the search, so the second goes in front
    // of the first. Kind 16 has -100, passes both and lands at the source.
    const ItemPtr first = build([&] { return chain.addModifier(12); });
    const ItemPtr second = build([&] { return chain.addModifier(12); });
    const ItemPtr conversion = build([&] { return chain.addModifier(16); });
    // Numbers follow the order of creation, not the place in the chain.
    EXPECT_EQ(nameOf(first), "RPM:Modifier.1");
    EXPECT_EQ(nameOf(second), "RPM:Modifier.2");
    EXPECT_EQ(nameOf(conversion), "RPM:Modifier.3");
    // The newer plain filter is on the input side; the conversion next to the source.
    EXPECT_THAT(namesOf(chain.items()), ElementsAre("RPM:Modifier.2", "RPM:Modifier.1", "RPM:Modifier.3"));
    EXPECT_EQ(chain.sourceItem(), source);
    // Read as an unsigned byte, the level is 156 again rather than -100. The default of 0 in these
    // three reads makes a value that was never stored fail the check.
    EXPECT_EQ(conversion->getValueOr<std::uint8_t>(VID_RZ_MOD_TYPE, 0), 156);
    EXPECT_EQ(first->getValueOr<std::uint8_t>(VID_HIDDEN, 0), 1);
    EXPECT_EQ(first->getValueOr<std::uint8_t>(VID_AUTO, 0), 1);

    // Removing the middle one links its neighbours; its number is free again.
    build([&] { chain.removeModifier(first); });
    EXPECT_THAT(namesOf(chain.items()), ElementsAre("RPM:Modifier.2", "RPM:Modifier.3"));
    EXPECT_EQ(chain.sourceItem(), source);
    // The lowest free number is taken: with 2 and 3 in use the next name ends in 1, not 4.
    EXPECT_EQ(chain.modifierName().toUtf8(), "RPM:Modifier.1");
}

TEST_F(ChainRules, AStrangerIsRefusedAndNothingChanges)
{
    const ItemPtr owner = channel(L"RPM");
    const ItemPtr other = channel(L"Oil");
    const ItemPtr source = channel(L"Engine");
    const ItemPtr mine = storedModifier(L"Mine", 1);
    const ItemPtr theirs = storedModifier(L"Theirs", 1);
    link(owner, 1, mine);
    link(mine, 1, source);
    link(other, 1, theirs);
    link(theirs, 1, source);
    InputModifierChain chain(owner, 1);
    const std::vector<std::uint8_t> before = stored();
    // Three kinds of stranger: a modifier of another chain that ends at the same source, this
    // chain's source, which the walk reaches but does not count as a modifier, and the chain's own
    // item.
    for (const ItemPtr& stranger : {theirs, source, owner}) {
        EXPECT_EQ(thrownMessage([&] { chain.removeModifier(stranger); }),
                  kelm::String(L"Modifier does not appear in chain."))
            << nameOf(stranger);
        // The same refusal comes in two forms: removeModifier throws, removeItem answers false.
        EXPECT_FALSE(chain.removeItem(stranger)) << nameOf(stranger);
    }
    EXPECT_EQ(stored(), before);
}

TEST_F(ChainRules, APageWithoutNumberIsAUser)
{
    // Page 0 holds monitor copies; a page without VID_IDNUM reads as -1 and counts.
    const std::int16_t zero = 0;
    struct Case
    {
        const char* what;
        const std::int16_t* page;
        bool copied;
    };
    const Case cases[] = {{"page 0", &zero, false}, {"page without number", nullptr, true}};
    const ItemPtr source = channel(L"Engine");
    for (const Case& c : cases) {
        // Each case gets its own owner and filter, so the gauge left by the first case cannot make
        // the second one's filter shared.
        const ItemPtr owner = channel(kelm::String::fromUtf8(std::string("Owner ") + c.what));
        const ItemPtr filter = storedModifier(kelm::String::fromUtf8(std::string("Filter ") + c.what), 1);
        link(owner, 1, filter);
        link(filter, 1, source);
        link(gaugeOnPage(L"Gauge", c.page), 66, filter);
        InputModifierChain chain(owner, 1);
        // The filter's users are the owner's input and the gauge. If the gauge counts, the filter
        // is shared and the input must lead to a copy; if not, the input keeps the filter itself.
        // The source stays the same either way.
        EXPECT_EQ(build([&] { return chain.unshare(); }), c.copied) << c.what;
        EXPECT_EQ(chain.firstItem() != filter, c.copied) << c.what;
        EXPECT_EQ(chain.sourceItem(), source) << c.what;
    }
}

TEST_F(ChainRules, WalksOverAStoredCycleEnd)
{
    const ItemPtr owner = channel(L"RPM");
    const ItemPtr first = storedModifier(L"First", 1);
    const ItemPtr second = storedModifier(L"Second", 1);
    link(owner, 1, first);
    link(first, 1, second);
    link(second, 1, first);
    InputModifierChain chain(owner, 1);
    // The walk goes First, Second, First and stops at the repeat, so each modifier is listed once
    // and no item is left to be the source.
    EXPECT_EQ(chain.sourceItem(), nullptr);
    EXPECT_FALSE(chain.sourceReference());
    EXPECT_THAT(namesOf(chain.items()), ElementsAre("First", "Second"));
    EXPECT_THAT(namesOf(chain.itemsInSourceOrder()), ElementsAre("Second", "First"));
    EXPECT_FALSE(chain.isEmpty());
    // The units walk ends too, on one of the cycle's members or none.
    const ItemPtr withUnits = chain.firstModifierWithUnits();
    EXPECT_TRUE(withUnits == nullptr || withUnits == first || withUnits == second);
    EXPECT_EQ(chain.passesUnitsThrough(), withUnits == nullptr);
    EXPECT_EQ(chain.findUnitConversionModifier(), nullptr);
    EXPECT_EQ(chain.referrerOf(nullptr), nullptr);
    EXPECT_EQ(chain.modifierName().toUtf8(), "RPM:Modifier.1");
    // Edits end too, and leave a chain without the cycle's loop through the input.
    const ItemPtr source = channel(L"Engine");
    // The last modifier, Second, now names Engine instead of First, which opens the cycle and
    // gives the chain an end.
    build([&] { chain.setSource(source); });
    EXPECT_EQ(chain.sourceItem(), source);
    build([&] { chain.clear(); });
    // Clearing takes out the modifiers but keeps the source, which the input then names directly.
    EXPECT_EQ(chain.firstItem(), source);
    EXPECT_TRUE(chain.isEmpty());
}

TEST_F(ChainRules, ACycleBackToTheOwnerHasNoSource)
{
    const ItemPtr owner = channel(L"RPM");
    const ItemPtr filter = storedModifier(L"Filter", 1);
    link(owner, 1, filter);
    link(filter, 1, owner);
    const InputModifierChain chain(owner, 1);
    // The owner ends the walk without being taken for the source or listed as a modifier.
    EXPECT_EQ(chain.sourceItem(), nullptr);
    EXPECT_THAT(namesOf(chain.items()), ElementsAre("Filter"));
}

// Which modifier brings units of its own is shown over real channels with the chain's tests;
// here only the ends of the walk.
TEST_F(ChainRules, UnitsPassThroughWithoutModifiers)
{
    const ItemPtr owner = channel(L"RPM");
    const ItemPtr source = channel(L"Engine");
    const InputModifierChain chain(owner, 1);
    // No input at all, then an input without modifiers: the source is no modifier.
    EXPECT_TRUE(chain.passesUnitsThrough());
    // The chain object was made before this link and must see it, so it has to read the references
    // when asked rather than when constructed.
    link(owner, 1, source);
    EXPECT_TRUE(chain.passesUnitsThrough());
    EXPECT_EQ(chain.firstModifierWithUnits(), nullptr);
}

TEST_F(ChainRules, WithoutALiveItem)
{
    const InputModifierChain empty(nullptr, 1);
    // Only setup() throws for a null item here; the queries below answer with nothing.
    EXPECT_EQ(thrownMessage([&] { empty.setup(); }), kelm::String(L"InputModifierChain::setup(): Invalid item"));
    EXPECT_EQ(empty.firstItem(), nullptr);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.modifierName().empty());

    const ItemPtr owner = channel(L"RPM");
    const ItemPtr source = channel(L"Engine");
    link(owner, 1, source);
    build([&] { owner->removeFromParent(); });
    InputModifierChain detached(owner, 1);
    // The owner object is still held and its input was linked to Engine, yet once it is out of the
    // setup the chain does not follow that link.
    EXPECT_EQ(detached.firstItem(), nullptr);
    EXPECT_EQ(detached.sourceItem(), nullptr);
    EXPECT_TRUE(detached.items().empty());
    EXPECT_TRUE(detached.modifierName().empty());
    EXPECT_EQ(thrownMessage([&] { detached.addModifier(12); }),
              kelm::String(L"InputModifierChain::addNewChannel: invalid item"));
    // Taken after the refused addModifier, so the comparison covers just the three calls that
    // follow, which must return quietly and write nothing.
    const std::vector<std::uint8_t> before = stored();
    detached.clear();
    detached.setSource(source);
    EXPECT_FALSE(detached.unshare());
    EXPECT_EQ(stored(), before);
}
