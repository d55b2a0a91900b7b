// The walk of input 1 that a setup channel keeps, its modifiers included, against a fresh walk
// of the chain after random edits, undo and redo: the unit questions answered from the kept
// modifiers (the units conversion part, whether units pass) must answer as the chain does.
// The root a channel keeps (the end of input 1's references, through its source's own input)
// the same way.
#include "test_inputmodifierchainfixture.h"

#include "channels/setup_setupchannel.h"
#include "storage_ids.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class KeptInputRouteTest : public InputModifierChainTest
{
protected:
    // One step back or forward in the history, where there is one.
    void stepHistory(bool back)
    {
        if (back && m_history.canUndo())
            m_history.undo();
        else if (!back && m_history.canRedo())
            m_history.redo();
    }

    // The kept walk, read through the channel, and a fresh one of the same chain.
    void expectKeptMatchesFresh(const SetupChannel& channel, const ItemPtr& item, const std::string& what)
    {
        const InputModifierChain chain(item, SourceInput);
        const Items fresh = chain.items();
        const InputModifierChain::Route& route = channel.inputRoute();
        EXPECT_EQ(namesOf(route.modifierItems()), namesOf(fresh)) << what;
        EXPECT_EQ(route.modifierItems(), fresh) << what;
        // A walk that met no modifier keeps no list.
        EXPECT_EQ(route.modifiers == nullptr, fresh.empty()) << what;
        EXPECT_EQ(route.source, chain.sourceItem()) << what;
        EXPECT_EQ(route.throughModifiers, !fresh.empty()) << what;
        EXPECT_EQ(InputModifierChain::unitConversionModifierAmong(route.modifierItems()),
                  chain.findUnitConversionModifier())
            << what;
        EXPECT_EQ(InputModifierChain::passUnitsThrough(route.modifierItems()), chain.passesUnitsThrough()) << what;
    }
};

TEST_F(KeptInputRouteTest, KeptWalkAnswersAsAFreshOneAfterRandomEditsUndoAndRedo)
{
    ItemPtr rpm;
    ItemPtr source;
    build([&] {
        rpm = channel(L"RPM");
        source = channel(L"Source");
        linkChain(rpm, SourceInput, {}, source);
    });
    // One channel object throughout: what it keeps must follow every edit of the chain.
    const SetupChannel kept(rpm, SetupChannel::Unbound);
    expectKeptMatchesFresh(kept, rpm, "at the start");
    std::mt19937 random(20270101);
    int conversions = 0;
    int removals = 0;
    for (int step = 0; step < 240; ++step) {
        InputModifierChain chain(rpm, SourceInput);
        const Items items = chain.items();
        const std::string what = "step " + std::to_string(step);
        switch (random() % 6) {
        case 0:
        case 1:
            chain.addModifier(FilterKind);
            break;
        case 2:
            if (!chain.findUnitConversionModifier()) {
                chain.addModifier(InputModifierChain::UnitConversionKind);
                ++conversions;
            }
            break;
        case 3:
            if (!items.empty()) {
                chain.removeModifier(items[random() % items.size()]);
                ++removals;
            }
            break;
        case 4:
            stepHistory(true);
            break;
        default:
            stepHistory(false);
            break;
        }
        expectKeptMatchesFresh(kept, rpm, what);
        // Asked twice at one revision: the second answer comes from what was kept.
        expectKeptMatchesFresh(kept, rpm, what + " again");
    }
    // The run met the cases that matter: conversion parts added and modifiers taken out.
    EXPECT_GT(conversions, 0);
    EXPECT_GT(removals, 0);
}

TEST_F(KeptInputRouteTest, KeptRootAnswersAsAFreshWalkAfterRandomEditsRenamesUndoAndRedo)
{
    ItemPtr rpm;
    std::vector<ItemPtr> others;
    build([&] {
        rpm = channel(L"RPM");
        for (const wchar_t* name : {L"A", L"B", L"C", L"D"})
            others.push_back(channel(name));
        linkChain(rpm, SourceInput, {}, others[0]);
    });
    const SetupChannel kept(rpm, SetupChannel::Unbound);
    const auto expectRoot = [&](const std::string& what) {
        const ItemPtr fresh = rootSourceItem(*rpm);
        EXPECT_EQ(nameOf(kept.rootSourceItem()), nameOf(fresh)) << what;
        EXPECT_EQ(kept.rootSourceItem(), fresh) << what;
    };
    expectRoot("at the start");
    std::mt19937 random(20270102);
    int circles = 0;
    int renames = 0;
    for (int step = 0; step < 300; ++step) {
        InputModifierChain chain(rpm, SourceInput);
        const Items items = chain.items();
        const ItemPtr& some = others[random() % others.size()];
        const ItemPtr& other = others[random() % others.size()];
        const std::string what = "step " + std::to_string(step);
        const kelm::SetupUndoScope scope(model(), kelm::String(L"Edit"));
        switch (random() % 8) {
        case 0:
            chain.addModifier(FilterKind);
            break;
        case 1:
            if (!items.empty())
                chain.removeModifier(items[random() % items.size()]);
            break;
        case 2:
            // The chain's end moves to another channel.
            setOrRemoveReference(items.empty() ? *rpm : *items.back(), SourceInput, some.get());
            break;
        case 3:
            // The source takes an input of its own, or gives it up: the root moves on or back,
            // and may close a circle, which has no root.
            if (some->getReference(SourceInput))
                setOrRemoveReference(*some, SourceInput, nullptr);
            else {
                setOrRemoveReference(*some, SourceInput, other.get());
                circles += rootSourceItem(*rpm) == nullptr;
            }
            break;
        case 4: {
            // References name their target: a rename hands the name to another item.
            const kelm::String name = some->getString(VID_NAME);
            if (some != other) {
                const kelm::String otherName = other->getString(VID_NAME);
                some->setString(VID_NAME, L"(swap)");
                other->setString(VID_NAME, name);
                some->setString(VID_NAME, otherName);
                ++renames;
            }
            break;
        }
        case 5:
        case 6:
            stepHistory(true);
            break;
        default:
            stepHistory(false);
            break;
        }
        expectRoot(what);
        // Asked twice at one revision: the second answer comes from what was kept.
        expectRoot(what + " again");
    }
    EXPECT_GT(circles, 0);
    EXPECT_GT(renames, 0);
}

} // namespace
