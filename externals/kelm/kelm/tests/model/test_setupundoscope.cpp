/*
 * Checks that the edits recorded while a scope is open end up as one named undo step, whether the
 * scope ends by leaving its block, by end(), after a move or through an exception. Opening a scope
 * begins a macro on the target, edits are recorded through that target, and closing the scope ends
 * the macro. The target's call log shows how begins and ends pair up, and the history rows show
 * the steps that result.
 */
#include "model/kelm_setupundoscope.h"

#include "model/kelm_commandhistory.h"
#include "test_undohelpers.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using kelm::CommandHistory;
using kelm::SetupUndoScope;
using testsupport::HistoryTarget;
using testsupport::historyRows;
using testsupport::logged;
using testsupport::RunLog;
using kelm::String;
using Rows = std::vector<std::string>;

TEST(SetupUndoScope, GroupsTheEditsOfItsLifetimeIntoOneStep)
{
    RunLog log;
    CommandHistory history;
    HistoryTarget target(history);
    {
        SetupUndoScope scope(target, L"Add Channel");
        EXPECT_TRUE(scope.isOpen());
        // The position from before the scope opened: 0 in an empty history, and 1 for the next
        // scope, once "Add Channel" is there.
        EXPECT_EQ(scope.savedPosition(), 0);
        target.record(logged("A", log));
        target.record(logged("B", log));
    }
    EXPECT_EQ(target.calls, (Rows{"begin", "end"}));
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Add Channel"}));

    // A close name renames the step when it ends.
    {
        SetupUndoScope scope(target, String());
        EXPECT_EQ(scope.savedPosition(), 1);
        target.record(logged("C", log));
        scope.setCloseName(L"Set Width to 120");
    }
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Add Channel", "Set Width to 120"}));
}

TEST(SetupUndoScope, OpensNothingWhileTheTargetExecutes)
{
    CommandHistory history;
    HistoryTarget target(history);
    // Set before the scope is built, because it is the constructor that decides whether to open. A
    // scope that did not open accepts a close name and its destructor also leaves the target
    // alone, so the log stays empty.
    target.executing = true;
    {
        SetupUndoScope scope(target, L"Replayed");
        EXPECT_FALSE(scope.isOpen());
        scope.setCloseName(L"ignored");
    }
    EXPECT_TRUE(target.calls.empty());
}

TEST(SetupUndoScope, NestedScopesCloseInnerFirst)
{
    RunLog log;
    CommandHistory history;
    HistoryTarget target(history);
    {
        SetupUndoScope outer(target, L"Outer");
        target.record(logged("X", log));
        {
            SetupUndoScope inner(target, L"Inner");
            target.record(logged("Y", log));
            inner.setCloseName(L"Inner renamed");
        }
        // Ending the inner scope does not finish the step: the history stays in a macro until the
        // outer scope ends. The inner name reaches the target but gets no row of its own, and both
        // edits belong to "Outer".
        EXPECT_TRUE(history.isInUndoMacro());
    }
    EXPECT_EQ(target.calls, (Rows{"begin", "begin", "end Inner renamed", "end"}));
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Outer"}));
}

TEST(SetupUndoScope, AMovedScopeClosesOnceWhenTheNewOwnerEnds)
{
    RunLog log;
    CommandHistory history;
    HistoryTarget target(history);
    // Held by pointer so that the scope moved from can be destroyed while the new owner is still
    // open. The log then still holds only "begin", so the old scope did not close the step.
    auto moved = std::make_unique<SetupUndoScope>(target, L"Deferred");
    moved->setCloseName(L"Named");
    SetupUndoScope taken(std::move(*moved));
    moved.reset();
    EXPECT_EQ(target.calls, (Rows{"begin"}));
    target.record(logged("A", log));
    taken.end();
    // The second call does nothing, as the log with its single end shows. The name set before the
    // move went along with it.
    taken.end();
    EXPECT_FALSE(taken.isOpen());
    EXPECT_EQ(target.calls, (Rows{"begin", "end Named"}));
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Named"}));
}

TEST(SetupUndoScope, AnExceptionClosesTheStepWithTheEditsMadeSoFar)
{
    RunLog log;
    CommandHistory history;
    HistoryTarget target(history);
    // The scope lives inside the try block, so unwinding destroys it before the handler runs and
    // the macro is closed by the time of the checks. The edit already made is kept as a step, not
    // rolled back.
    try {
        SetupUndoScope scope(target, L"Failed edit");
        target.record(logged("A", log));
        throw std::runtime_error("edit failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(history.isInUndoMacro());
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Failed edit"}));
}

TEST(SetupUndoScope, AFailureToEndIsThrownByEndAndLoggedByTheDestructor)
{
    // A document whose handler refuses to end macros.
    struct Refusing : kelm::UndoTarget
    {
        bool isUndoExecuting() const override { return false; }
        kelm::UndoHandler* undoHandler() const override { return nullptr; }
        void beginUndoMacro(std::unique_ptr<kelm::MacroCommand>) override {}
        void beginUndoMacro(const String&) override {}
        void endUndoMacro() override { throw kelm::InternalException(L"cannot end an undo macro"); }
        // Passes on to the plain form, so ending fails the same way with or without a close name.
        void endUndoMacro(const String&) override { endUndoMacro(); }
        bool openPriorUndoMacro() override { return false; }
        std::int32_t undoPosition() const override { return -1; }
        void rollbackUndo(std::int32_t) override {}
        void clearUndo() override {}
    } target;

    SetupUndoScope explicitEnd(target, L"Edit");
    EXPECT_EQ(explicitEnd.savedPosition(), -1);
    EXPECT_THROW(explicitEnd.end(), kelm::InternalException);
    // The scope counts as closed even though end() threw, so its destructor will not try to end
    // the macro a second time.
    EXPECT_FALSE(explicitEnd.isOpen());

    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    // A destructor is noexcept by default and an exception leaving it would terminate the program,
    // so here the failure can only show up in the log. The logger is installed after the explicit
    // end() above, which leaves exactly one line to expect.
    EXPECT_NO_THROW({ SetupUndoScope scope(target, L"Edit"); });
    // An ASSERT rather than an EXPECT, because the next check reads the first line and must not
    // run on an empty log.
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("SetupUndoScope: ending the undo macro failed: cannot end an undo macro"),
              std::string::npos);
}
