#include "gui/commands/kelm_gui_actionflags.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace kelm::gui::wx;

namespace {

struct State
{
    bool rebuild;
    bool pending;
};

// The flags in a state, reached through their own operations.
ActionPassFlags flagsIn(State state)
{
    ActionPassFlags flags;   // a rebuild is due, nothing pending
    flags.beginPass(ActionPass::Full);
    if (state.pending)
        flags.requestStateUpdate();
    if (state.rebuild)
        flags.markRebuild();
    return flags;
}

enum class Op
{
    RequestRebuild,
    RequestStateUpdate,
    MarkRebuild,
    BeginFull,
    BeginState,
};

TEST(ActionPassFlags, StartsWithARebuildDueAndNothingQueued)
{
    const ActionPassFlags flags;
    EXPECT_TRUE(flags.rebuildRequested());
    EXPECT_FALSE(flags.updatePending());
    EXPECT_EQ(flags.updatePass(), ActionPass::Full);
    EXPECT_EQ(flags.flushPass(), ActionPass::None);
}

TEST(ActionPassFlags, Transitions)
{
    constexpr State Idle{false, false};
    constexpr State Due{true, false};
    constexpr State Pending{false, true};
    constexpr State Both{true, true};
    const struct
    {
        State from;
        Op op;
        bool queues;
        State to;
    } cases[] = {
        // A content change queues unless a rebuild is due with an event on its way.
        {Idle, Op::RequestRebuild, true, Both},
        {Due, Op::RequestRebuild, true, Both},
        // The pending event would run only a state pass: it is not waited for.
        {Pending, Op::RequestRebuild, true, Both},
        {Both, Op::RequestRebuild, false, Both},
        // A state change queues unless any event is on its way.
        {Idle, Op::RequestStateUpdate, true, Pending},
        {Due, Op::RequestStateUpdate, true, Both},
        {Pending, Op::RequestStateUpdate, false, Pending},
        {Both, Op::RequestStateUpdate, false, Both},
        // A registration change only marks.
        {Idle, Op::MarkRebuild, false, Due},
        {Pending, Op::MarkRebuild, false, Both},
        // A full pass settles both, a state pass the pending flag.
        {Both, Op::BeginFull, false, Idle},
        {Due, Op::BeginFull, false, Idle},
        {Both, Op::BeginState, false, Due},
        {Pending, Op::BeginState, false, Idle},
    };
    for (const auto& c : cases) {
        ActionPassFlags flags = flagsIn(c.from);
        bool queued = false;
        switch (c.op) {
        case Op::RequestRebuild:
            queued = flags.requestRebuild();
            break;
        case Op::RequestStateUpdate:
            queued = flags.requestStateUpdate();
            break;
        case Op::MarkRebuild:
            flags.markRebuild();
            break;
        case Op::BeginFull:
            flags.beginPass(ActionPass::Full);
            break;
        case Op::BeginState:
            flags.beginPass(ActionPass::State);
            break;
        }
        const int row = static_cast<int>(&c - cases);
        EXPECT_EQ(queued, c.queues) << "row " << row;
        EXPECT_EQ(flags.rebuildRequested(), c.to.rebuild) << "row " << row;
        EXPECT_EQ(flags.updatePending(), c.to.pending) << "row " << row;
    }
}

TEST(ActionPassFlags, WhichPassRuns)
{
    const struct
    {
        State state;
        ActionPass update;
        ActionPass flush;
    } cases[] = {
        {{false, false}, ActionPass::None, ActionPass::None},
        {{true, false}, ActionPass::Full, ActionPass::None},
        {{false, true}, ActionPass::State, ActionPass::State},
        {{true, true}, ActionPass::Full, ActionPass::State},
    };
    for (const auto& c : cases) {
        const ActionPassFlags flags = flagsIn(c.state);
        EXPECT_EQ(flags.updatePass(), c.update) << c.state.rebuild << c.state.pending;
        EXPECT_EQ(flags.flushPass(), c.flush) << c.state.rebuild << c.state.pending;
    }
}

// How the handler drives the flags: each queued event runs update() once.
TEST(ActionPassFlags, BurstsQueueOneEventAndALateEventFindsNothing)
{
    ActionPassFlags flags = flagsIn({false, false});
    int queued = 0;
    for (int i = 0; i < 10; ++i)
        queued += flags.requestRebuild() ? 1 : 0;
    EXPECT_EQ(queued, 1);
    for (int i = 0; i < 10; ++i)
        queued += flags.requestStateUpdate() ? 1 : 0;
    EXPECT_EQ(queued, 1);
    ASSERT_EQ(flags.updatePass(), ActionPass::Full);
    flags.beginPass(ActionPass::Full);

    // A state change queues a first event, a content change after it a second; the first
    // runs the full pass and the second finds nothing.
    EXPECT_TRUE(flags.requestStateUpdate());
    EXPECT_TRUE(flags.requestRebuild());
    ASSERT_EQ(flags.updatePass(), ActionPass::Full);
    flags.beginPass(ActionPass::Full);
    EXPECT_EQ(flags.updatePass(), ActionPass::None);
}

TEST(ActionRefreshStep, WhatAPassDoesToOneAction)
{
    constexpr std::uint32_t Content = ActionContentDirty;
    constexpr std::uint32_t State = ActionStateDirty;
    constexpr std::uint32_t Other = 0x01 | 0x04;   // bits the step leaves alone
    const struct
    {
        std::uint32_t flags;
        ActionPass pass;
        ActionRefresh refresh;
        std::uint32_t after;
    } cases[] = {
        {Other | Content | State, ActionPass::Full, ActionRefresh::Content, Other},
        {Other | Content, ActionPass::Full, ActionRefresh::Content, Other},
        {Other | State, ActionPass::Full, ActionRefresh::State, Other},
        {Other, ActionPass::Full, ActionRefresh::None, Other},
        // The state pass leaves the content to the full pass that is due.
        {Other | Content | State, ActionPass::State, ActionRefresh::State, Other | Content},
        {Other | Content, ActionPass::State, ActionRefresh::None, Other | Content},
        {Other | State, ActionPass::State, ActionRefresh::State, Other},
        {Content | State, ActionPass::None, ActionRefresh::None, Content | State},
    };
    for (const auto& c : cases) {
        const ActionRefreshStep step = actionRefreshStep(c.flags, c.pass);
        const int row = static_cast<int>(&c - cases);
        EXPECT_EQ(step.refresh, c.refresh) << "row " << row;
        EXPECT_EQ(step.flags, c.after) << "row " << row;
    }
}

} // namespace
