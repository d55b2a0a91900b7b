/*
 * Pins down how an undo history behaves as a list model, where row 0 is the state before any
 * command and row n the state after the nth. The tests record commands that write their undo, redo
 * and destruction into a log, then compare it with three other channels: model resets, announced
 * positions and the begin and end calls of listeners. Macros gather commands until the outermost
 * one closes, and notify scopes nest so that listeners hear only the outermost. The tests that use
 * the process-wide history share its state and empty it before they finish.
 */
#include "model/kelm_commandhistory.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_modelselection.h"
#include "test_modelrecorder.h"
#include "test_undohelpers.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using kelm::CommandHistory;
using kelm::MacroCommand;
using kelm::ModelIndex;
using kelm::ModelSelection;
using kelm::String;
using testsupport::historyRows;
using testsupport::logged;
using testsupport::LoggedCommand;
using testsupport::LoggingListener;
using testsupport::RunLog;
using Rows = std::vector<std::string>;

namespace {

// The rows of every positionChanged, "row:column".
struct PositionLog
{
    // The slot captures this, so the log must stay at its address and live as long as the history
    // can still emit.
    explicit PositionLog(const CommandHistory& history)
    {
        history.positionChanged.connect([this](const ModelSelection& selection) {
            const ModelIndex index = selection.at(0);
            events.push_back(std::to_string(index.row()) + ":" + std::to_string(index.column()));
        });
    }
    std::vector<std::string> events;
};

// Adding a command does not run it: it counts as already carried out, so recording leaves the log
// empty unless redo entries are discarded.
void recordAll(CommandHistory& history, RunLog& log, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        history.addUndoCommand(logged(name, log));
}

// Returns an empty string when nothing is thrown, which then fails the comparison with the
// expected message. Exceptions of other types pass through to the test.
std::string domainErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::domain_error& error) {
        return error.what();
    }
    return {};
}

} // namespace

TEST(CommandHistory, NewHistoryIsTheOriginalStateAndUndoRedoOnlyNotify)
{
    CommandHistory history;
    LoggingListener listener;
    history.addListener(&listener);
    testsupport::ModelRecorder recorder(history);
    PositionLog positions(history);

    EXPECT_EQ(history.rowCount(), 1);
    EXPECT_EQ(history.columnCount(ModelIndex::invalid()), 1);
    for (int role : {kelm::ValueRole::DisplayText, kelm::ValueRole::EditText}) {
        EXPECT_EQ(history.displayText(ModelIndex(0, 0), role), String(L"Original State"));
        // Row -1 reads as the start state too, while row 1, past the end, gives an empty text.
        EXPECT_EQ(history.displayText(ModelIndex(-1, 0), role), String(L"Original State"));
    }
    EXPECT_EQ(history.displayText(ModelIndex(0, 0), kelm::ValueRole::Value), String());
    EXPECT_EQ(history.displayText(ModelIndex(1, 0), kelm::ValueRole::DisplayText), String());
    EXPECT_EQ(history.flags(ModelIndex(0, 0)), 5);
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.undoStateId(), 0u);

    // With nothing to undo or redo each call still opens and closes a notify scope, but no reset
    // and no position follow, because nothing moved.
    history.undo();
    history.redo();
    EXPECT_EQ(listener.events, (Rows{"begin", "end", "begin", "end"}));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(positions.events.empty());
    EXPECT_EQ(history.undoPosition(), 0u);
}

TEST(CommandHistory, StartStateTextGoesThroughTheTextHookAndCanBeReplaced)
{
    // The hook is installed only while the constructor runs. The prefix is still there after its
    // removal, so the text is fetched once and stored, not looked up on each read.
    kelm::textHookInstance().install(nullptr, [](void*, const String& text) -> String { return L"de:" + text; });
    CommandHistory history;
    kelm::textHookInstance().remove();
    EXPECT_EQ(historyRows(history), (Rows{"de:Original State"}));

    testsupport::ModelRecorder recorder(history);
    history.setStartStateText(L"Automatic Fixes Applied");
    EXPECT_EQ(historyRows(history), (Rows{"Automatic Fixes Applied"}));
    EXPECT_EQ(recorder.events, (Rows{"reset"}));
}

TEST(CommandHistory, RecordingAfterUndoDiscardsTheRedoEntriesLastFirst)
{
    RunLog log;
    CommandHistory history;
    recordAll(history, log, {"A", "B", "C"});
    history.undo();
    history.undo();
    EXPECT_EQ(history.undoPosition(), 1u);
    EXPECT_EQ(history.rowCount(), 4);
    EXPECT_TRUE(history.canRedo());
    EXPECT_EQ(log, (RunLog{"undo C", "undo B"}));

    log.clear();
    // The position is 1, so B and C lie ahead of it and can no longer be reached once D follows A.
    // Ids 1 to 3 are used up by then, which makes D's 4.
    history.addUndoCommand(logged("D", log));
    EXPECT_EQ(log, (RunLog{"destroy C", "destroy B"}));
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "A", "D"}));
    EXPECT_EQ(history.undoPosition(), 2u);
    EXPECT_FALSE(history.canRedo());
    // D gets the next id, not the id of a discarded entry.
    EXPECT_EQ(history.undoStateId(), 4u);
}

TEST(CommandHistory, UndoAndRedoMoveThePositionBeforeTheCommandRuns)
{
    RunLog log;
    CommandHistory history;
    history.addUndoCommand(logged("A", log));
    auto b = logged("B", log);
    std::vector<std::string> seen;
    // The hooks read the history from inside the command. Undoing B must already show position 1
    // and redoing it position 2, so code called by a command sees the state being moved to.
    b->onUndo = [&] { seen.push_back("undo at " + std::to_string(history.undoPosition()) + (history.isExecuting() ? " executing" : "")); };
    b->onRedo = [&] { seen.push_back("redo at " + std::to_string(history.undoPosition()) + (history.isExecuting() ? " executing" : "")); };
    history.addUndoCommand(std::move(b));
    EXPECT_EQ(history.undoStateId(), 2u);

    testsupport::ModelRecorder recorder(history);
    PositionLog positions(history);
    history.undo();
    EXPECT_EQ(history.undoStateId(), 1u);
    history.redo();
    EXPECT_EQ(seen, (Rows{"undo at 1 executing", "redo at 2 executing"}));
    EXPECT_FALSE(history.isExecuting());
    // One reset for each move, sent in addition to the position.
    EXPECT_EQ(recorder.events, (Rows{"reset", "reset"}));
    EXPECT_EQ(positions.events, (Rows{"1:-1", "2:-1"}));
    // The current index names a whole row, and its row number equals the undo position.
    EXPECT_EQ(history.currentIndex(), ModelIndex(2, ModelIndex::AllColumns));
    EXPECT_EQ(history.undoStateId(), 2u);
}

TEST(CommandHistory, NestedMacrosBecomeOneEntryWithTheInnerOneDissolved)
{
    RunLog log;
    CommandHistory history;
    EXPECT_NE(history.beginUndoMacro(L"Outer"), nullptr);
    history.addUndoCommand(logged("X", log));
    history.beginUndoMacro(L"Inner");
    EXPECT_TRUE(history.isInUndoMacro());
    history.addUndoCommand(logged("Y", log));
    history.endUndoMacro();
    // Closing the inner macro adds no row, as its commands only move into the outer one. The entry
    // appears with the last endUndoMacro.
    EXPECT_EQ(history.rowCount(), 1);
    history.endUndoMacro();
    EXPECT_FALSE(history.isInUndoMacro());

    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Outer"}));
    // Entry indexes start at the first command, so entry 0 is what the model shows in row 1.
    const auto* outer = dynamic_cast<const MacroCommand*>(history.entryCommand(0));
    ASSERT_NE(outer, nullptr);
    // Two children, not X and a nested macro: the inner level is gone, and its name with it.
    ASSERT_EQ(outer->count(), 2u);
    EXPECT_EQ(outer->commands()[0]->text(), String(L"X"));
    EXPECT_EQ(outer->commands()[1]->text(), String(L"Y"));

    history.undo();
    EXPECT_EQ(log, (RunLog{"undo Y", "undo X"}));
}

TEST(CommandHistory, ClosingMacros)
{
    RunLog log;
    CommandHistory history;
    testsupport::ModelRecorder recorder(history);
    PositionLog positions(history);

    // An empty macro records nothing; only the reset is announced. Ending with none open
    // announces the reset too.
    history.beginUndoMacro(L"Empty");
    history.endUndoMacro();
    history.endUndoMacro(L"nothing open");
    EXPECT_EQ(history.rowCount(), 1);
    EXPECT_EQ(recorder.take(), (Rows{"reset", "reset"}));
    EXPECT_TRUE(positions.events.empty());

    // Ending with a text names the innermost macro.
    history.beginUndoMacro(String());
    // The macro was opened without a text, so the row can only get its name from the closing call.
    history.addUndoCommand(logged("A", log));
    history.endUndoMacro(L"Named");
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Named"}));
    EXPECT_EQ(positions.events, (Rows{"1:-1"}));
}

TEST(CommandHistory, OpenPriorUndoMacroJoinsTheLastMacroInPlace)
{
    RunLog log;
    CommandHistory history;
    EXPECT_FALSE(history.openPriorUndoMacro());
    history.addUndoCommand(logged("plain", log));
    EXPECT_FALSE(history.openPriorUndoMacro());

    history.beginUndoMacro(L"M");
    history.addUndoCommand(logged("A", log));
    history.endUndoMacro();
    history.addUndoCommand(logged("P", log));
    // Steps back over P, so that M is the entry just before the position and P remains as a redo
    // entry behind it.
    history.undo();
    const std::uint64_t id = history.undoStateId();
    log.clear();

    PositionLog positions(history);
    ASSERT_TRUE(history.openPriorUndoMacro());
    EXPECT_FALSE(history.openPriorUndoMacro());   // a macro is open
    // While reopened, the macro is taken out of its slot. The slot itself stays, so P keeps its
    // index and code that walks the entries can meet a null here.
    EXPECT_EQ(history.entryCommand(1), nullptr);
    // B goes into the open macro and not into the list, which is why P is not discarded as it
    // would be by a normal new entry.
    history.addUndoCommand(logged("B", log));
    // Undo and redo wait for the macro; moving the history is refused.
    history.undo();
    history.redo();
    EXPECT_EQ(history.undoPosition(), 2u);
    EXPECT_EQ(testsupport::thrownMessage([&] { history.setUndoPosition(0); }), String(L"Undo Macro not closed: M"));
    history.endUndoMacro();

    EXPECT_EQ(historyRows(history), (Rows{"Original State", "plain", "M", "P"}));
    EXPECT_EQ(history.undoPosition(), 2u);
    // The macro returns under its old id although it now also holds B, so comparing ids does not
    // reveal the change.
    EXPECT_EQ(history.undoStateId(), id);
    EXPECT_TRUE(history.canRedo());
    EXPECT_TRUE(positions.events.empty());
    // Neither a destroyed P nor a command run by the undo and redo calls above has left a trace.
    EXPECT_TRUE(log.empty());
    history.undo();
    EXPECT_EQ(log, (RunLog{"undo B", "undo A"}));
}

TEST(CommandHistory, AReopenedEmptyMacroGoesBackToItsEntry)
{
    RunLog log;
    CommandHistory history;
    // Added directly, an empty macro does become an entry, unlike one that is opened and closed
    // empty. Reopening must therefore put it back, or its slot would stay null.
    history.addUndoCommand(std::make_unique<MacroCommand>(L"Empty"));
    ASSERT_TRUE(history.openPriorUndoMacro());
    history.endUndoMacro();

    ASSERT_NE(history.entryCommand(0), nullptr);
    history.addUndoCommand(logged("Next", log));
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Empty", "Next"}));
    // The two steps pass over Next and then the empty macro, which counts as a position of its own
    // although it does nothing.
    history.undo();
    history.undo();
    EXPECT_EQ(history.undoPosition(), 0u);
}

TEST(CommandHistory, SetUndoPositionMovesInOneNotifyScope)
{
    RunLog log;
    CommandHistory history;
    recordAll(history, log, {"A", "B", "C"});
    LoggingListener listener;
    history.addListener(&listener);

    // Three commands run, but the move holds one scope around them, so listeners hear a single
    // begin and end.
    history.setUndoPosition(0);
    EXPECT_EQ(log, (RunLog{"undo C", "undo B", "undo A"}));
    EXPECT_EQ(listener.events, (Rows{"begin", "end"}));

    log.clear();
    history.setUndoPosition(2);
    EXPECT_EQ(log, (RunLog{"redo A", "redo B"}));
    // Past the last entry it stops there.
    history.setUndoPosition(99);
    EXPECT_EQ(history.undoPosition(), 3u);

    listener.events.clear();
    // The position is already 3, so the call returns without opening a scope.
    history.setUndoPosition(3);
    EXPECT_TRUE(listener.events.empty());
}

TEST(CommandHistory, SetUndoPositionFromTheHistorysOwnResetIsIgnored)
{
    RunLog log;
    CommandHistory history;
    recordAll(history, log, {"A", "B"});
    // The history grid re-selects the current row when it hears the reset.
    history.changed.connect([&history](const ModelSelection&) { history.setUndoPosition(0); });
    // The reset sent by this undo calls setUndoPosition(0) from the slot. If that were obeyed, A
    // would be undone as well and the position would end at 0 instead of 1.
    history.undo();
    EXPECT_EQ(history.undoPosition(), 1u);
    EXPECT_EQ(log, (RunLog{"undo B"}));
}

TEST(CommandHistory, SetUndoPositionFromSelection)
{
    RunLog log;
    CommandHistory history;
    recordAll(history, log, {"A", "B"});
    history.setUndoPositionFromSelection(ModelSelection());
    // An empty selection and row -1 both name no state and leave the position alone. Taking -1 as
    // a number would lead to an invalid target.
    history.setUndoPositionFromSelection(ModelSelection(ModelIndex(-1, 0)));
    EXPECT_EQ(history.undoPosition(), 2u);
    history.setUndoPositionFromSelection(ModelSelection(ModelIndex(1, 0)));
    EXPECT_EQ(history.undoPosition(), 1u);
}

TEST(CommandHistory, CombineUndo)
{
    RunLog log;
    CommandHistory history;
    recordAll(history, log, {"A", "B", "C"});
    // With three entries the valid indexes are 0 to 2. The index has to lie below the undo
    // position, so 3 is refused even though it is a valid position.
    EXPECT_EQ(testsupport::thrownMessage([&] { history.combineUndo(3, L"All"); }),
              String(L"CommandHistory::combineUndo: invalid index"));
    EXPECT_THROW(history.combineUndo(3, L"All"), kelm::InternalException);

    PositionLog positions(history);
    // Folds the entries from index 0 up to the position into one macro. The position drops from 3
    // to 1, and the new entry takes over the id of A, the first one folded.
    history.combineUndo(0, L"All");
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "All"}));
    EXPECT_EQ(history.undoPosition(), 1u);
    EXPECT_EQ(history.undoStateId(), 1u);
    EXPECT_EQ(positions.events, (Rows{"1:-1"}));
    history.undo();
    EXPECT_EQ(log, (RunLog{"undo C", "undo B", "undo A"}));
}

TEST(CommandHistory, CombineUndoDiscardsTheRedoEntriesAndKeepsTheFirstId)
{
    RunLog log;
    CommandHistory history;
    recordAll(history, log, {"A", "B", "C", "D"});
    history.undo();
    log.clear();
    // D has been undone and lies past the position, so it is destroyed and not folded in. B and C
    // become one entry with B's id 2.
    history.combineUndo(1, L"B and C");
    EXPECT_EQ(log, (RunLog{"destroy D"}));
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "A", "B and C"}));
    EXPECT_EQ(history.undoStateId(), 2u);
    history.addUndoCommand(logged("E", log));
    // Combining hands out no id and D's 4 is not used again, so E gets 5.
    EXPECT_EQ(history.undoStateId(), 5u);
}

TEST(CommandHistory, ClearUndoAndClearRedo)
{
    RunLog log;
    CommandHistory history;
    recordAll(history, log, {"A", "B", "C"});
    history.undo();
    LoggingListener listener;
    history.addListener(&listener);
    testsupport::ModelRecorder recorder(history);

    log.clear();
    history.clearRedo();
    EXPECT_EQ(log, (RunLog{"destroy C"}));
    EXPECT_EQ(listener.events, (Rows{"begin", "end"}));
    // Redo entries went away, but neither the position nor the state changed, and no reset is
    // sent. A view that shows them does not hear of it through this signal.
    EXPECT_TRUE(recorder.events.empty());
    history.clearRedo();   // nothing left to clear: no scope
    EXPECT_EQ(listener.events.size(), 2u);

    history.beginUndoMacro(L"Open");
    log.clear();
    listener.events.clear();
    PositionLog positions(history);
    // Destroys the entries from the last to the first, B before A. The macro opened above is not
    // part of the list and stays open.
    EXPECT_TRUE(history.clearUndo());
    EXPECT_EQ(log, (RunLog{"destroy B", "destroy A"}));
    // Clearing changes no document: no notify scope.
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(recorder.events, (Rows{"reset"}));
    EXPECT_EQ(positions.events, (Rows{"0:-1"}));
    EXPECT_EQ(history.rowCount(), 1);
    // The empty state is a new state: the last id handed out.
    EXPECT_EQ(history.undoStateId(), 3u);
    EXPECT_TRUE(history.isInUndoMacro());
}

TEST(CommandHistory, EveryChangeOfTheHistoryIsOneNotifyScopeEndingOnTheNewState)
{
    // The third field is the number of scopes the change opens when called alone, and the fourth
    // the position it must end on, starting from three entries at position 3.
    struct Change
    {
        const char* name;
        std::function<void(CommandHistory&)> run;
        std::size_t scopes;
        std::uint32_t position;
    } changes[] = {
        {"undo", [](CommandHistory& h) { h.undo(); }, 1, 2},
        {"undo, then redo", [](CommandHistory& h) { h.undo(), h.redo(); }, 2, 3},
        {"move to a position", [](CommandHistory& h) { h.setUndoPosition(0); }, 1, 0},
        {"combine", [](CommandHistory& h) { h.combineUndo(1, L"B and C"); }, 1, 2},
        {"move, then discard the redo entries", [](CommandHistory& h) { h.setUndoPosition(1), h.clearRedo(); }, 2, 1},
    };
    for (const Change& change : changes) {
        RunLog log;
        CommandHistory history;
        recordAll(history, log, {"A", "B", "C"});
        LoggingListener listener;
        std::vector<std::uint32_t> positionsAtEnd;
        // Reads the position during the end call, which proves that the history has already
        // reached its final state when listeners hear the end.
        listener.onEnd = [&] { positionsAtEnd.push_back(history.undoPosition()); };
        history.addListener(&listener);

        change.run(history);
        // Also guards back() below: a change that opened no scope would leave positionsAtEnd
        // empty.
        ASSERT_EQ(listener.events.size(), 2 * change.scopes) << change.name;
        for (std::size_t i = 0; i < listener.events.size(); ++i)
            EXPECT_EQ(listener.events[i], i % 2 == 0 ? "begin" : "end") << change.name;
        EXPECT_EQ(positionsAtEnd.back(), change.position) << change.name;

        // Inside a scope of the caller's the change tells nothing of its own.
        recordAll(history, log, {"D", "E", "F"});
        listener.events.clear();
        // The three entries recorded just before give the change something to work on again, as
        // the first run may have left only A. With this outer scope open, its own scopes are
        // nested and silent.
        history.beginNotifyScope();
        change.run(history);
        EXPECT_EQ(listener.events, (Rows{"begin"})) << change.name;
        history.endNotifyScope();
        EXPECT_EQ(listener.events, (Rows{"begin", "end"})) << change.name;
        history.removeListener(&listener);
    }
}

// Dropping the history replays nothing, so it opens no notify scope of its own, neither
// alone nor inside one of the caller's; the macros open at the time stay open with what they
// hold, and closing them records one entry as usual.
TEST(CommandHistory, ClearUndoOpensNoNotifyScopeAndLeavesTheOpenMacros)
{
    // Both runs expect the same effect on the entries and differ only in the listener calls, which
    // come from the caller's scope alone.
    for (const bool insideCallersScope : {false, true}) {
        SCOPED_TRACE(insideCallersScope ? "inside the caller's scope" : "alone");
        RunLog log;
        CommandHistory history;
        recordAll(history, log, {"A", "B"});
        history.beginUndoMacro(L"Outer");
        history.addUndoCommand(logged("C", log));
        history.beginUndoMacro(L"Inner");
        history.addUndoCommand(logged("D", log));
        LoggingListener listener;
        history.addListener(&listener);
        PositionLog positions(history);

        if (insideCallersScope)
            history.beginNotifyScope();
        log.clear();
        EXPECT_TRUE(history.clearUndo());
        // C and D are missing from the log because they belong to the open macros and not yet to
        // the list.
        EXPECT_EQ(log, (RunLog{"destroy B", "destroy A"}));
        EXPECT_EQ(listener.events, insideCallersScope ? Rows{"begin"} : Rows{});
        if (insideCallersScope)
            history.endNotifyScope();
        EXPECT_EQ(listener.events, insideCallersScope ? (Rows{"begin", "end"}) : Rows{});
        EXPECT_EQ(positions.events, (Rows{"0:-1"}));

        EXPECT_TRUE(history.isInUndoMacro());
        // Closes Inner, which moves D into Outer. The second call closes Outer and records it as
        // the first entry of the emptied list.
        history.endUndoMacro();
        EXPECT_TRUE(history.isInUndoMacro());
        history.endUndoMacro();
        EXPECT_EQ(historyRows(history), (Rows{"Original State", "Outer"}));
        listener.events.clear();
        log.clear();
        history.undo();
        EXPECT_EQ(log, (RunLog{"undo D", "undo C"}));
        EXPECT_EQ(listener.events, (Rows{"begin", "end"}));
        history.removeListener(&listener);
    }
}

TEST(CommandHistory, ListenersMayChangeTheListDuringAWalk)
{
    CommandHistory history;
    LoggingListener first;
    LoggingListener second;
    LoggingListener late;
    history.addListener(&first);
    // The second registration of the same listener has no effect: it hears each call once, and one
    // removal is enough.
    history.addListener(&first);
    history.addListener(&second);
    // Removes itself while the end walk stands on it. The next listener must not be skipped by
    // this, and second does still hear the end.
    first.onEnd = [&] { history.removeListener(&first); };
    // Runs at each begin, so the redo below tries to add late once more. That is ignored as a
    // duplicate, and late ends with four calls, not more.
    second.onBegin = [&] { history.addListener(&late); };

    history.undo();
    EXPECT_EQ(first.events, (Rows{"begin", "end"}));
    EXPECT_EQ(second.events, (Rows{"begin", "end"}));
    // Added during the begin walk: called in that walk, then for the end.
    EXPECT_EQ(late.events, (Rows{"begin", "end"}));

    history.redo();
    EXPECT_EQ(first.events.size(), 2u);
    EXPECT_EQ(second.events.size(), 4u);
    EXPECT_EQ(late.events.size(), 4u);
}

TEST(CommandHistory, NotifyScopesNestAndAMismatchedEndIsRefused)
{
    CommandHistory history;
    LoggingListener listener;
    history.addListener(&listener);
    history.beginNotifyScope();
    history.beginNotifyScope();
    // The undo opens a third level inside the two scopes and closes it again. Only the change
    // between zero and one open scope reaches the listener.
    history.undo();
    history.endNotifyScope();
    history.endNotifyScope();
    EXPECT_EQ(listener.events, (Rows{"begin", "end"}));

    EXPECT_EQ(testsupport::thrownMessage([&] { history.endNotifyScope(); }),
              String(L"Mismatched kelm::CommandHistory beginNotifyScope/endNotifyScope"));
    // Shows that the refused call did not push the count below zero: the next scope is an
    // outermost one again and is announced.
    history.undo();
    EXPECT_EQ(listener.events, (Rows{"begin", "end", "begin", "end"}));
}

TEST(CommandHistory, ACommandThatThrowsPropagatesWithTheHistoryConsistent)
{
    struct Case
    {
        const char* what;
        bool undo;
        std::uint32_t positionAfter;
    } cases[] = {{"undo", true, 0u}, {"redo", false, 1u}};
    for (const Case& c : cases) {
        RunLog log;
        CommandHistory history;
        auto failing = logged("F", log);
        // Throws only in the undo case. The redo case first needs an undo that succeeds, to have
        // something to redo.
        failing->onUndo = [&c] {
            if (c.undo)
                throw std::runtime_error("undo failed");
        };
        failing->onRedo = [] { throw std::runtime_error("redo failed"); };
        history.addUndoCommand(std::move(failing));
        if (!c.undo)
            history.undo();
        LoggingListener listener;
        history.addListener(&listener);
        testsupport::ModelRecorder recorder(history);
        if (c.undo)
            EXPECT_THROW(history.undo(), std::runtime_error) << c.what;
        else
            EXPECT_THROW(history.redo(), std::runtime_error) << c.what;
        EXPECT_FALSE(history.isExecuting()) << c.what;
        EXPECT_EQ(listener.events, (Rows{"begin", "end"})) << c.what;
        // The position moves before the command runs and is not moved back, so a failed undo of F
        // leaves 0 and a failed redo leaves 1.
        EXPECT_EQ(history.undoPosition(), c.positionAfter) << c.what;
        // The exception skips the reset although the position has moved, while the scope is still
        // closed and the executing mark still cleared.
        EXPECT_TRUE(recorder.events.empty()) << c.what;
        // The scope is closed: the next scope notifies again.
        history.beginNotifyScope();
        history.endNotifyScope();
        EXPECT_EQ(listener.events.size(), 4u) << c.what;
    }
}

TEST(CommandHistory, AMacroPushedTwiceIsRefusedWithoutLosingIt)
{
    RunLog log;
    CommandHistory history;
    MacroCommand* open = history.beginUndoMacro(L"M");
    // The temporary is a second owner of a macro the history already owns. It must not delete M
    // when the call throws, or the next lines would work on a destroyed macro.
    EXPECT_EQ(domainErrorOf([&] { history.beginUndoMacro(std::unique_ptr<MacroCommand>(open)); }),
              "Macro is already in macros vector");
    history.addUndoCommand(logged("A", log));
    history.endUndoMacro();
    EXPECT_FALSE(history.isInUndoMacro());
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "M"}));
    // A null macro opens nothing and returns null, and a null command adds no entry, so the count
    // stays at the start state plus M.
    EXPECT_EQ(history.beginUndoMacro(std::unique_ptr<MacroCommand>()), nullptr);
    history.addUndoCommand(nullptr);
    EXPECT_EQ(history.rowCount(), 2);
}

TEST(CommandHistory, EditsWhileExecutingAreDroppedByAPlainHistory)
{
    RunLog log;
    CommandHistory history;
    auto command = logged("A", log);
    bool beginRefused = false;
    bool priorRefused = false;
    command->onUndo = [&] {
        // The history owns the command from this call on, so refusing it means destroying it at
        // once. The log shows that happening while A's undo is still running.
        history.addUndoCommand(logged("dropped", log));
        // A refused begin returns null, so a caller must check the pointer before using it.
        beginRefused = history.beginUndoMacro(L"refused") == nullptr;
        history.endUndoMacro();
        history.endUndoMacro(L"ignored");
        priorRefused = !history.openPriorUndoMacro();
    };
    history.addUndoCommand(std::move(command));
    history.undo();
    EXPECT_EQ(log, (RunLog{"undo A", "destroy dropped"}));
    EXPECT_TRUE(beginRefused);
    EXPECT_TRUE(priorRefused);
    EXPECT_FALSE(history.isInUndoMacro());
    EXPECT_EQ(history.rowCount(), 2);
}

TEST(CommandHistory, TheProcessHistoryIsStrictAndSurvivesCountedPointers)
{
    CommandHistory& history = CommandHistory::instance();
    EXPECT_EQ(&history, &CommandHistory::instance());
    {
        // The counted pointer is the only one at this point, and its release must not delete the
        // process-wide object, which the next line still uses.
        kelm::RCPtr<kelm::Model> held(&history);
    }
    EXPECT_EQ(history.rowCount(), 1);

    struct Edit
    {
        const char* error;
        std::function<void(CommandHistory&, RunLog&)> run;
    } edits[] = {
        {"Cannot add undo command whilst executing commands",
         [](CommandHistory& h, RunLog& log) { h.addUndoCommand(logged("X", log)); }},
        {"Cannot begin undo macro whilst executing commands", [](CommandHistory& h, RunLog&) { h.beginUndoMacro(L"X"); }},
        {"Cannot end undo macro whilst executing commands", [](CommandHistory& h, RunLog&) { h.endUndoMacro(); }},
        {"Cannot openPriorUndoMacro whilst executing commands",
         [](CommandHistory& h, RunLog&) { h.openPriorUndoMacro(); }},
    };
    for (const Edit& edit : edits) {
        RunLog log;
        auto command = logged("A", log);
        // The edit runs from inside redo, when the history is marked as executing. Here that is an
        // error that leaves through redo, not a silently dropped edit.
        command->onRedo = [&] { edit.run(history, log); };
        history.addUndoCommand(std::move(command));
        // Makes redo possible. The position goes from 1 to 0, and the redo that throws has already
        // set it back to 1.
        history.undo();
        EXPECT_EQ(domainErrorOf([&] { history.redo(); }), edit.error);
        EXPECT_FALSE(history.isExecuting()) << edit.error;
        EXPECT_FALSE(history.isInUndoMacro()) << edit.error;
        EXPECT_EQ(history.undoPosition(), 1u) << edit.error;
        // The command refers to the local log and edit and writes to the log when destroyed, so it
        // has to go before this round ends. It also leaves the shared history empty for the next
        // user.
        history.clearUndo();
    }
}

TEST(CommandHistory, AMoveRefusedForAnOpenMacroNamesTheInnermostOne)
{
    // The last field is what remains after both macros are closed. In the first case both are
    // empty and record nothing, and in the second X and Y end up in Outer.
    struct Case
    {
        const char* what;
        std::function<void(CommandHistory&, RunLog&)> open;
        const wchar_t* message;
        Rows rowsAfterClosing;
    } cases[] = {
        {"named inner",
         [](CommandHistory& h, RunLog&) {
             h.beginUndoMacro(L"Outer");
             h.beginUndoMacro(L"Inner");
         },
         L"Undo Macro not closed: Inner",
         {"Original State", "A"}},
        // An unnamed macro is known by its first children.
        {"unnamed inner",
         [](CommandHistory& h, RunLog& log) {
             h.beginUndoMacro(L"Outer");
             h.beginUndoMacro(String());
             h.addUndoCommand(logged("X", log));
             h.addUndoCommand(logged("Y", log));
         },
         L"Undo Macro not closed: X, Y",
         {"Original State", "A", "Outer"}},
    };
    for (const Case& c : cases) {
        RunLog log;
        CommandHistory history;
        recordAll(history, log, {"A"});
        c.open(history, log);
        LoggingListener listener;
        history.addListener(&listener);
        // A jump to another position throws while a macro is open, whereas undo and redo below
        // simply do nothing. The text names the macro that has to be closed first.
        EXPECT_EQ(testsupport::thrownMessage([&] { history.setUndoPosition(0); }), String(c.message)) << c.what;
        EXPECT_THROW(history.setUndoPosition(0), kelm::Exception) << c.what;
        // Undo and redo wait for the macro without a notify scope.
        history.undo();
        history.redo();
        // Refused before anything moved or was announced.
        EXPECT_EQ(history.undoPosition(), 1u) << c.what;
        EXPECT_TRUE(listener.events.empty()) << c.what;
        EXPECT_EQ(log, (RunLog{})) << c.what;
        // One call for each level, the inner macro first. That both are still there shows the
        // refused moves did not close or lose them.
        history.endUndoMacro();
        history.endUndoMacro();
        EXPECT_EQ(historyRows(history), c.rowsAfterClosing) << c.what;
    }
}

TEST(CommandHistory, AnUnnamedOuterMacroTakesTheTextOfItsFirstNestedMacro)
{
    RunLog log;
    CommandHistory history;
    history.beginUndoMacro(String());
    history.beginUndoMacro(L"Inner");
    history.addUndoCommand(logged("Y", log));
    history.endUndoMacro();
    history.addUndoCommand(logged("Z", log));
    history.endUndoMacro();
    // Outer has no text of its own, so it takes Inner's when that one is dissolved into it. The
    // row is not named after its children Y and Z.
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Inner"}));
    const auto* step = dynamic_cast<const MacroCommand*>(history.entryCommand(0));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->count(), 2u);
}

TEST(CommandHistory, AMoveThatFailsHalfwayStopsWhereTheFailingCommandLeftIt)
{
    RunLog log;
    CommandHistory history;
    recordAll(history, log, {"A"});
    auto failing = logged("B", log);
    // B sits between A and C, so the move to 0 undoes C, fails in B and leaves A alone.
    failing->onUndo = [] { throw std::runtime_error("undo failed"); };
    history.addUndoCommand(std::move(failing));
    recordAll(history, log, {"C"});
    LoggingListener listener;
    history.addListener(&listener);
    log.clear();

    EXPECT_THROW(history.setUndoPosition(0), std::runtime_error);
    // B logs its undo before its hook throws, so the entry shows that it was started, not that it
    // succeeded.
    EXPECT_EQ(log, (RunLog{"undo C", "undo B"}));
    // B's position was moved before it ran; A was never reached.
    EXPECT_EQ(history.undoPosition(), 1u);
    EXPECT_FALSE(history.isExecuting());
    EXPECT_EQ(listener.events, (Rows{"begin", "end"}));
    // The history can still be used after the failure: position 1 has B as its next redo, and that
    // one does not throw.
    history.redo();
    EXPECT_EQ(history.undoPosition(), 2u);
}

TEST(CommandHistory, ListenersRemovedDuringAWalkAreSkippedEvenAcrossNestedWalks)
{
    CommandHistory history;
    LoggingListener first;
    LoggingListener second;
    LoggingListener third;
    history.addListener(&first);
    history.addListener(&second);
    history.addListener(&third);
    // The first removes a later one before the walk reaches it.
    first.onBegin = [&] { history.removeListener(&second); };
    history.undo();
    EXPECT_EQ(first.events, (Rows{"begin", "end"}));
    EXPECT_TRUE(second.events.empty());
    EXPECT_EQ(third.events, (Rows{"begin", "end"}));

    // The first leaves inside its end notification and opens another scope there: the
    // nested walks must not shift the list under the outer walk, so the third still hears
    // this end.
    first.events.clear();
    third.events.clear();
    first.onBegin = nullptr;
    first.onEnd = [&] {
        first.onEnd = nullptr;
        history.removeListener(&first);
        history.undo();
    };
    history.undo();
    EXPECT_EQ(first.events, (Rows{"begin", "end"}));
    // The inner begin and end come from the undo made during first's end call, and the last end is
    // the outer one. The outer scope already counts as closed by then, otherwise the nested undo
    // would be silent.
    EXPECT_EQ(third.events, (Rows{"begin", "begin", "end", "end"}));
    history.undo();
    EXPECT_EQ(first.events.size(), 2u);
    EXPECT_EQ(third.events.size(), 6u);
}

TEST(CommandHistory, NamingTheMacroWhileExecutingIsIgnoredEvenByTheStrictHistory)
{
    CommandHistory& history = CommandHistory::instance();
    RunLog log;
    auto command = logged("A", log);
    // The form with a text is ignored while a command runs, whereas the form without one throws on
    // this same history.
    command->onRedo = [&history] { history.endUndoMacro(L"named"); };
    history.addUndoCommand(std::move(command));
    history.undo();
    EXPECT_NO_THROW(history.redo());
    EXPECT_EQ(history.undoPosition(), 1u);
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "A"}));
    // Destroys the command while the local log it writes to still exists, and hands the shared
    // history back without entries.
    history.clearUndo();
}
