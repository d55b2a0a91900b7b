// Setting a chain's source: the chain is made private first, then its last modifier (the input
// without one) names the source. Whatever the chain held (no modifier, one, five, a missing
// link, modifiers another input shares, a stored cycle) the one call must leave the setup as
// those steps taken one by one did, and undo and redo of the step give back the bytes.
#include "channels/setup_inputmodifierchain.h"

#include "channels/test_inputmodifierchainfixture.h"
#include "document/setup_itemreferences.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The steps one by one: the private copy, a fresh look at the last modifier, the link.
void setSourceInSteps(InputModifierChain& chain, SetupModel& model, const ItemPtr& source)
{
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(model, kelm::String(L"InputModifierChain::setSource"));
    chain.unshare();
    if (const ItemPtr last = chain.lastModifier())
        setOrRemoveReference(*last, 1, source.get());
    else
        setOrRemoveReference(*chain.item(), chain.rid(), source.get());
}

} // namespace

// RPM's input is the chain under test, over A..E; Gearbox leads through X and Y, which RPM's
// chain may share; Engine and Engine 2 are sources.
class ChainSourceTest : public InputModifierChainTest
{
protected:
    ChainSourceTest()
    {
        build([&] {
            rpm = channel(L"RPM");
            engine = channel(L"Engine");
            engine2 = channel(L"Engine 2");
            gearbox = channel(L"Gearbox");
            for (const wchar_t* name : {L"A", L"B", L"C", L"D", L"E"})
                five.push_back(storedModifier(name));
            x = storedModifier(L"X");
            y = storedModifier(L"Y");
        });
    }

    Items firstOf(std::size_t count) const { return Items(five.begin(), five.begin() + static_cast<std::ptrdiff_t>(count)); }

    ItemPtr rpm, engine, engine2, gearbox, x, y;
    Items five;
};

TEST_F(ChainSourceTest, OneCallLeavesWhatTheStepsLeftAndUndoesAsOneStep)
{
    enum class Shape { Own, MissingLink, SharedTail, Cycle };
    struct Case
    {
        const char* name;
        std::size_t held;   // of A..E, linked from RPM's input
        Shape shape;
        bool toEngine2;     // else the source is cleared
        std::vector<std::string> chainAfter;
    };
    const Case cases[] = {
        {"no modifier", 0, Shape::Own, true, {}},
        {"one modifier", 1, Shape::Own, true, {"A"}},
        {"five modifiers", 5, Shape::Own, true, {"A", "B", "C", "D", "E"}},
        {"five modifiers, source cleared", 5, Shape::Own, false, {"A", "B", "C", "D", "E"}},
        {"a missing last link", 2, Shape::MissingLink, true, {"A", "B"}},
        {"no modifier and no source", 0, Shape::MissingLink, true, {}},
        {"modifiers another input shares", 1, Shape::SharedTail, true, {"A", "RPM:Modifier.1", "RPM:Modifier.2"}},
        {"only shared modifiers", 0, Shape::SharedTail, false, {"RPM:Modifier.1", "RPM:Modifier.2"}},
        {"a stored cycle", 3, Shape::Cycle, true, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build([&] {
            Items chain = firstOf(c.held);
            ItemPtr end = c.shape == Shape::Own ? engine : nullptr;
            if (c.shape == Shape::SharedTail) {
                linkChain(gearbox, SourceInput, {x, y}, engine);
                chain.push_back(x);
                chain.push_back(y);
                end = engine;
            }
            linkChain(rpm, SourceInput, chain, end);
            if (c.shape == Shape::Cycle)
                setOrRemoveReference(*five[c.held - 1], 1, five[1].get());
        });
        const ItemPtr source = c.toEngine2 ? engine2 : nullptr;
        const std::vector<std::uint8_t> before = stored();

        InputModifierChain stepsChain(rpm, SourceInput);
        setSourceInSteps(stepsChain, model(), source);
        const std::vector<std::uint8_t> afterTheSteps = stored();
        const std::vector<std::string> stepsHistory = setuptest::historyRows(m_history);
        ASSERT_GT(stepsHistory.size(), 1u);
        m_history.undo();
        ASSERT_EQ(stored(), before);
        model().clearUndo();

        InputModifierChain chain(rpm, SourceInput);
        chain.setSource(source);
        const std::vector<std::uint8_t> after = stored();
        EXPECT_EQ(after, afterTheSteps);
        EXPECT_EQ(setuptest::historyRows(m_history), stepsHistory);
        EXPECT_EQ(namesOf(chain.items()), c.chainAfter);
        // A stored cycle is broken where its last modifier named a modifier again.
        EXPECT_EQ(nameOf(chain.sourceItem()), c.toEngine2 ? "Engine 2" : "(none)");
        if (c.shape == Shape::SharedTail)
            EXPECT_EQ(namesOf(InputModifierChain(gearbox, SourceInput).items()), (std::vector<std::string>{"X", "Y"}));
        m_history.undo();
        EXPECT_EQ(stored(), before);
        m_history.redo();
        EXPECT_EQ(stored(), after);
        EXPECT_EQ(namesOf(InputModifierChain(rpm, SourceInput).items()), c.chainAfter);
        m_history.undo();
        ASSERT_EQ(stored(), before);
        model().clearUndo();
        // The next case links its own chains from scratch.
        build([&] {
            setOrRemoveReference(*rpm, SourceInput, nullptr);
            setOrRemoveReference(*gearbox, SourceInput, nullptr);
            for (const ItemPtr& m : five)
                setOrRemoveReference(*m, 1, nullptr);
            setOrRemoveReference(*x, 1, nullptr);
            setOrRemoveReference(*y, 1, nullptr);
        });
    }
}
