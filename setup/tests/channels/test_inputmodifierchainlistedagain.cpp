// A list read again names first the modifier the input leads to first. That item is held, but
// only while it is a modifier: the input's first item may be the source, one that only looks
// like a modifier, the item itself, or the chain may be detached, and each of those must come
// out as asking the chain for its modifiers, testing for a loop and appending did.
#include "channels/setup_inputmodifierchain.h"

#include "channels/test_inputmodifierchainfixture.h"
#include "document/setup_itemreferences.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Outcome = InputModifierChain::ListedAppend;

namespace {

int outcomeCode(Outcome outcome)
{
    return static_cast<int>(outcome);
}

} // namespace

// RPM's input leads to First and Second, both modifiers, or straight to Plain (a channel that
// stays no modifier when marked automatic), to Unmarked (a filter of modifier level that only
// VID_AUTO makes a modifier) or to RPM itself; Engine ends the chain.
class ListedAgainTest : public InputModifierChainTest
{
protected:
    ListedAgainTest()
    {
        build([&] {
            rpm = channel(L"RPM");
            engine = channel(L"Engine");
            modifier = storedModifier(L"First");
            second = storedModifier(L"Second");
            plain = channel(L"Plain");
            unmarked = model().addChannel(FilterKind, L"Unmarked");
            unmarked->insertValueT(VID_RZ_MOD_TYPE, InputModifierChain::PlainLevel);
        });
    }

    ItemPtr rpm, engine, modifier, second, plain, unmarked;
};

TEST_F(ListedAgainTest, TheFirstItemIsHeldOnlyAsAModifier)
{
    struct Case
    {
        const char* name;
        std::function<void()> link;
        std::function<ItemPtr()> appended;
        Outcome want;
        std::vector<std::string> chainAfter;
    };
    const Case cases[] = {
        {"the first modifier again", [&] { linkChain(rpm, SourceInput, {modifier, second}, engine); },
         [&] { return modifier; }, Outcome::Skipped, {"First", "Second"}},
        {"the only modifier again", [&] { linkChain(rpm, SourceInput, {modifier}, engine); },
         [&] { return modifier; }, Outcome::Skipped, {"First"}},
        {"the second modifier again", [&] { linkChain(rpm, SourceInput, {modifier, second}, engine); },
         [&] { return second; }, Outcome::Skipped, {"First", "Second"}},
        {"the source", [&] { linkChain(rpm, SourceInput, {}, plain); },
         [&] { return plain; }, Outcome::Appended, {}},
        {"a filter not yet automatic", [&] { linkChain(rpm, SourceInput, {}, unmarked); },
         [&] { return unmarked; }, Outcome::Appended, {"Unmarked"}},
        {"the input names its own item", [&] { linkChain(rpm, SourceInput, {}, rpm); },
         [&] { return rpm; }, Outcome::Skipped, {}},
        {"a cycle back to the first", [&] { linkChain(rpm, SourceInput, {modifier, second}, modifier); },
         [&] { return modifier; }, Outcome::Skipped, {"First", "Second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.link);
        const std::vector<std::uint8_t> before = stored();
        ListedSteps steps;
        ASSERT_NO_FATAL_FAILURE(appendBySteps(rpm, c.appended(), steps));

        InputModifierChain chain(rpm, SourceInput);
        const Outcome outcome = chain.appendListed(c.appended());
        EXPECT_EQ(outcomeCode(outcome), outcomeCode(c.want));
        EXPECT_EQ(outcomeCode(outcome), outcomeCode(steps.outcome));
        EXPECT_EQ(stored(), steps.stored);
        EXPECT_EQ(setuptest::historyRows(m_history), steps.history);
        EXPECT_EQ(namesOf(chain.items()), c.chainAfter);
        if (outcome == Outcome::Appended) {
            const std::vector<std::uint8_t> after = stored();
            m_history.undo();
            EXPECT_EQ(stored(), before);
            m_history.redo();
            EXPECT_EQ(stored(), after);
            m_history.undo();
        }
        ASSERT_EQ(stored(), before);
        model().clearUndo();
        build([&] {
            for (const ItemPtr& item : {rpm, modifier, second, plain, unmarked})
                setOrRemoveReference(*item, 1, nullptr);
            for (const ItemPtr& item : {plain, unmarked}) {
                item->deleteValue(VID_AUTO);
                item->deleteValue(VID_HIDDEN);
            }
        });
    }
}

// A detached chain item answers nothing and edits nothing, whether the modifier its input still
// names is asked for or another.
TEST_F(ListedAgainTest, ADetachedItemSkipsEveryItem)
{
    build([&] { linkChain(rpm, SourceInput, {modifier}, engine); });
    build([&] { rpm->removeFromParent(); });
    const std::vector<std::uint8_t> before = stored();
    InputModifierChain chain(rpm, SourceInput);
    for (const ItemPtr& item : {modifier, second})
        EXPECT_EQ(outcomeCode(chain.appendListed(item)), outcomeCode(Outcome::Skipped)) << nameOf(item);
    EXPECT_EQ(stored(), before);
}
