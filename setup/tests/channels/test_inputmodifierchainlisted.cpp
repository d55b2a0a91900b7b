// Appending the modifiers of a list read in order (a stored file's) to a chain: the one call
// must leave the setup exactly as asking the chain for its modifiers, testing for a loop and
// appending did, whatever the chain held: no modifier, one, five, a missing link, the item
// already, the chain's own item, a modifier another chain leads through, an item that would
// close a loop, or the chain's source. Undo and redo of the step give back the bytes.
#include "channels/setup_inputmodifierchain.h"

#include "channels/test_inputmodifierchainfixture.h"
#include "document/setup_itemreferences.h"

#include "storage_ids.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using Outcome = InputModifierChain::ListedAppend;

namespace {

const char* outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Appended:
        return "appended";
    case Outcome::Skipped:
        return "skipped";
    case Outcome::WouldLoop:
        return "would loop";
    }
    return "?";
}

} // namespace

// RPM's input: the chain under test. Gearbox leads through X and Y to Engine 2, the chain a
// shared modifier comes from. Loose is a stored modifier of no chain; Back leads to RPM and
// Behind to the chain's last modifier. Half is the source of a chain: a filter that carries
// its level but is not yet an automatic one, and leads on through the modifier Z: once made
// automatic, the chain runs on through both.
class ListedAppendTest : public InputModifierChainTest
{
protected:
    ListedAppendTest()
    {
        build([&] {
            rpm = channel(L"RPM");
            engine = channel(L"Engine");
            gearbox = channel(L"Gearbox");
            engine2 = channel(L"Engine 2");
            for (const wchar_t* name : {L"A", L"B", L"C", L"D", L"E"})
                five.push_back(storedModifier(name));
            x = storedModifier(L"X");
            y = storedModifier(L"Y");
            linkChain(gearbox, SourceInput, {x, y}, engine2);
            loose = storedModifier(L"Loose");
            back = storedModifier(L"Back");
            setOrRemoveReference(*back, 1, rpm.get());
            behind = storedModifier(L"Behind");
            setOrRemoveReference(*behind, 1, five[1].get());
            half = model().addChannel(FilterKind, L"Half");
            half->insertValueT(VID_RZ_MOD_TYPE, InputModifierChain::PlainLevel);
            z = storedModifier(L"Z");
            linkChain(half, 1, {z}, engine);
        });
    }

    Items firstOf(std::size_t count) const { return Items(five.begin(), five.begin() + static_cast<std::ptrdiff_t>(count)); }

    ItemPtr rpm, engine, gearbox, engine2, x, y, loose, back, behind, half, z;
    Items five;
};

TEST_F(ListedAppendTest, OneCallLeavesWhatTheStepsLeftAndUndoesAsOneStep)
{
    struct Case
    {
        const char* name;
        std::size_t held;       // of A..E, linked from RPM's input
        bool toEngine;          // the chain ends at Engine, else its last link is missing
        std::function<ItemPtr()> modifier;
        Outcome want;
        std::vector<std::string> chainAfter;
    };
    const Case cases[] = {
        {"no modifier yet", 0, true, [&] { return loose; }, Outcome::Appended, {"Loose"}},
        {"one modifier", 1, true, [&] { return loose; }, Outcome::Appended, {"A", "Loose"}},
        {"five modifiers", 5, true, [&] { return loose; }, Outcome::Appended, {"A", "B", "C", "D", "E", "Loose"}},
        {"a missing last link", 2, false, [&] { return loose; }, Outcome::Appended, {"A", "B", "Loose"}},
        {"nothing and no source", 0, false, [&] { return loose; }, Outcome::Appended, {"Loose"}},
        {"held already", 5, true, [&] { return five[2]; }, Outcome::Skipped, {"A", "B", "C", "D", "E"}},
        {"the chain's own item", 1, true, [&] { return rpm; }, Outcome::Skipped, {"A"}},
        {"another chain's modifier", 1, true, [&] { return x; }, Outcome::Appended, {"A", "X"}},
        {"leads back to the input", 0, true, [&] { return back; }, Outcome::WouldLoop, {}},
        {"leads back to the last modifier", 2, true, [&] { return behind; }, Outcome::WouldLoop, {"A", "B"}},
        {"the source, a modifier once marked", 1, true, [&] { return half; }, Outcome::Appended, {"A", "Half"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build([&] { linkChain(rpm, SourceInput, firstOf(c.held), c.toEngine ? engine : nullptr); });
        if (c.modifier() == half)
            build([&] { setOrRemoveReference(c.held == 0 ? *rpm : *five[c.held - 1], 1, half.get()); });
        const std::vector<std::uint8_t> before = stored();
        ListedSteps steps;
        ASSERT_NO_FATAL_FAILURE(appendBySteps(rpm, c.modifier(), steps));

        InputModifierChain chain(rpm, SourceInput);
        const Outcome outcome = chain.appendListed(c.modifier());
        EXPECT_STREQ(outcomeName(outcome), outcomeName(c.want));
        EXPECT_STREQ(outcomeName(outcome), outcomeName(steps.outcome));
        EXPECT_EQ(namesOf(chain.items()), c.chainAfter);
        const std::vector<std::uint8_t> after = stored();
        EXPECT_EQ(after, steps.stored);
        EXPECT_EQ(setuptest::historyRows(m_history), steps.history);
        if (outcome == Outcome::Appended) {
            EXPECT_EQ(c.modifier()->getValueOr<std::uint8_t>(VID_AUTO, 0), 1);
            EXPECT_EQ(c.modifier()->getValueOr<std::uint8_t>(VID_HIDDEN, 0), 1);
            EXPECT_THAT(setuptest::historyRows(m_history), ElementsAre("Original State", "InputModifierChain::append"));
            m_history.undo();
            EXPECT_EQ(stored(), before);
            m_history.redo();
            EXPECT_EQ(stored(), after);
            EXPECT_EQ(namesOf(InputModifierChain(rpm, SourceInput).items()), c.chainAfter);
            m_history.undo();
        } else {
            EXPECT_EQ(after, before);
        }
        ASSERT_EQ(stored(), before);
        model().clearUndo();
        // The next case links its own chain from scratch.
        build([&] {
            setOrRemoveReference(*rpm, SourceInput, nullptr);
            for (const ItemPtr& m : five)
                setOrRemoveReference(*m, 1, nullptr);
            linkChain(half, 1, {z}, engine);
        });
    }
}

// A file's list read twice over, and a list naming one filter twice, end as the list read once.
TEST_F(ListedAppendTest, AListReadAgainChangesNothing)
{
    build([&] { linkChain(rpm, SourceInput, {}, engine); });
    InputModifierChain chain(rpm, SourceInput);
    for (const ItemPtr& m : {five[0], five[1], five[0]})
        chain.appendListed(m);
    const std::vector<std::uint8_t> once = stored();
    for (const ItemPtr& m : {five[0], five[1]})
        EXPECT_STREQ(outcomeName(chain.appendListed(m)), outcomeName(Outcome::Skipped));
    EXPECT_EQ(stored(), once);
    EXPECT_EQ(namesOf(chain.items()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(nameOf(chain.sourceItem()), "Engine");
}

// Without a live item nothing is linked, and an item nothing names is no modifier to take.
TEST_F(ListedAppendTest, NoItemOrNoModifierChangesNothing)
{
    const std::vector<std::uint8_t> before = stored();
    InputModifierChain none(nullptr, SourceInput);
    EXPECT_STREQ(outcomeName(none.appendListed(loose)), outcomeName(Outcome::Skipped));
    InputModifierChain chain(rpm, SourceInput);
    EXPECT_STREQ(outcomeName(chain.appendListed(nullptr)), outcomeName(Outcome::Skipped));
    EXPECT_EQ(stored(), before);
}
