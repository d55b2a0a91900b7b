/*
 * Pins down a shared undo handler that throws on each attempt to add a command or to open or close
 * a macro. The second test runs undo, redo and the state queries, which behave as for a history
 * with nothing in it, and the two calls that fail with a message of their own.
 */
#include "model/kelm_undohandler.h"

#include "test_undohelpers.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using kelm::DisallowEditingUndoHandler;
using kelm::String;

TEST(DisallowEditingUndoHandler, EveryEditIsRefused)
{
    DisallowEditingUndoHandler& handler = DisallowEditingUndoHandler::instance();
    EXPECT_EQ(&handler, &DisallowEditingUndoHandler::instance());
    testsupport::RunLog log;
    // The lambdas build their arguments at each call, since a unique_ptr can be given away once
    // and each edit runs twice below.
    const std::function<void()> edits[] = {
        [&] { handler.addUndoCommand(testsupport::logged("A", log)); },
        [&] { handler.beginUndoMacro(std::make_unique<kelm::MacroCommand>(L"M")); },
        [&] { handler.beginUndoMacro(L"M"); },
        [&] { handler.endUndoMacro(L"M"); },
        [&] { handler.endUndoMacro(); },
    };
    for (const auto& edit : edits) {
        EXPECT_EQ(testsupport::thrownMessage(edit), String(L"Editing of this object is not allowed"));
        EXPECT_THROW(edit(), kelm::EditingNotAllowedError);
    }
    // The refused command is destroyed, not kept.
    EXPECT_EQ(log, (testsupport::RunLog{"destroy A", "destroy A"}));
}

TEST(DisallowEditingUndoHandler, EverythingElseAnswersAsAnEmptyHistory)
{
    DisallowEditingUndoHandler& handler = DisallowEditingUndoHandler::instance();
    testsupport::LoggingListener listener;
    // The handler is one shared object that outlives this test, so the local listener has to be
    // removed again.
    handler.addListener(&listener);
    handler.undo();
    handler.redo();
    handler.clearRedo();
    handler.removeListener(&listener);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_TRUE(handler.clearUndo());
    EXPECT_FALSE(handler.isInUndoMacro());
    EXPECT_FALSE(handler.isExecuting());
    EXPECT_FALSE(handler.openPriorUndoMacro());
    EXPECT_EQ(handler.undoPosition(), 0u);
    EXPECT_EQ(handler.undoStateId(), 0u);
    EXPECT_EQ(testsupport::thrownMessage([&] { handler.setUndoPosition(1); }),
              String(L"UndoHandler: Unsupported operation"));
    EXPECT_EQ(testsupport::thrownMessage([&] { handler.combineUndo(0, L"x"); }),
              String(L"UndoHandler: Unsupported operation"));
}
