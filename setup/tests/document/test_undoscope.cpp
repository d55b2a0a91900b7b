/*
 * Checks how an undo scope groups model edits into history steps, by running real edits and then
 * reading back the history rows, the names and the model's inserting state. A scope opens a macro
 * and an update bracket when it is made, and the edits inside it are gathered there until it ends,
 * is cancelled or goes out of scope. The fixture ties one history to the model for each test, so
 * the tests read the scope's effect from the outside: which rows exist, what a single undo takes
 * back, and whether macro and bracket are closed again.
 */
#include "support/test_setupfixture.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"
#include "core/kelm_command.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using kelm::SetupUndoScope;
using setuptest::RecordingListener;
using ::testing::ElementsAre;

namespace {

// Returns the rows as UTF-8 text so that they compare with plain literals. Row 0 is the state
// before any command, so a history with one step gives two rows, such as "Original State" and
// "Rename".
std::vector<std::string> historyRows(const kelm::CommandHistory& history)
{
    std::vector<std::string> rows;
    for (int row = 0; row < history.rowCount(); ++row)
        rows.push_back(history.displayText(kelm::ModelIndex(row, 0), kelm::ValueRole::DisplayText).toUtf8());
    return rows;
}

// Nothing but a name in the history.
class PlainCommand : public kelm::Command
{
public:
    void redo() override {}
    void undo() override {}
    kelm::String text() const override { return L"plain"; }
};

// Reports its own destruction through a flag of the test, which shows who owns the macro at a
// given moment. The flag is held by reference and must outlive the macro, even after the history
// has taken it over.
class TrackedMacro : public kelm::MacroCommand
{
public:
    TrackedMacro(const wchar_t* name, bool& destroyed) : kelm::MacroCommand(name), m_destroyed(destroyed) {}
    ~TrackedMacro() override { m_destroyed = true; }

private:
    bool& m_destroyed;
};

} // namespace

class SetupUndoScopeTest : public SetupModelTest
{
protected:
    void SetUp() override
    {
        // The flag is static and shared by all scopes, so a value left by an earlier test would
        // change which edits open here.
        SetupUndoScope::nameNextUndoMacro() = false;
        model().setUndoHandler(&m_history);
    }
    void TearDown() override
    {
        // The history is a member of this derived fixture and is destroyed before the base part,
        // so it is detached first; otherwise the model would be left with a dangling handler.
        model().setUndoHandler(nullptr);
        SetupUndoScope::nameNextUndoMacro() = false;
    }

    void rename(int channelIndex, const wchar_t* name) { channel(channelIndex)->setString(VID_NAME, name); }
    kelm::String nameOf(int channelIndex) { return channel(channelIndex)->getString(VID_NAME); }

    kelm::CommandHistory m_history;
};

TEST_F(SetupUndoScopeTest, JoinPriorModeAppendsToANamedStep)
{
    {
        SetupUndoScope scope(*channel(0), kelm::String(L"Rename"));
        rename(0, L"renamed");
    }
    {
        // The "Rename" step is already closed here. This scope reopens it rather than adding a
        // row, so the edit to channel 1 lands in the same step.
        SetupUndoScope followUp(model(), SetupUndoScope::JoinPriorMode);
        EXPECT_TRUE(followUp.isOpen());
        rename(1, L"follows");
    }
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Rename"));
    // One undo has to take back both renames, as they now share a step.
    m_history.undo();
    EXPECT_EQ(nameOf(0), kelm::String(L"A"));
    EXPECT_EQ(nameOf(1), kelm::String(L"B"));
    m_history.redo();
    EXPECT_EQ(nameOf(1), kelm::String(L"follows"));

    // A follow-up that records nothing leaves the step as it was.
    { SetupUndoScope quiet(model(), SetupUndoScope::JoinPriorMode); }
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Rename"));
    EXPECT_TRUE(m_history.canUndo());
}

TEST_F(SetupUndoScopeTest, JoinPriorModeWithoutAStepToJoinDropsTheHistoryOnceItRecords)
{
    struct Case
    {
        const char* history;
        bool plainCommandLast;
    } cases[] = {
        {"empty", false},
        {"ending in a plain command", true},
    };
    for (const Case& c : cases) {
        m_history.clearUndo();
        // A plain command is no macro, so it cannot take in further edits, and the history has
        // nothing to join although it is not empty.
        if (c.plainCommandLast)
            m_history.addUndoCommand(std::make_unique<PlainCommand>());
        const std::vector<std::string> before = historyRows(m_history);
        {
            SetupUndoScope scope(model(), SetupUndoScope::JoinPriorMode);
            EXPECT_TRUE(scope.isOpen()) << c.history;
            // Nothing recorded yet: nothing is dropped.
        }
        EXPECT_EQ(historyRows(m_history), before) << c.history;
        {
            SetupUndoScope scope(model(), SetupUndoScope::JoinPriorMode);
            // The name differs from case to case, so the second pass makes a real change too and
            // has something to record.
            rename(0, kelm::String(c.history).wc_str());
        }
        // The history is dropped but the edit stays: position 0 and no redo, while the channel
        // keeps its new name.
        EXPECT_EQ(m_history.undoPosition(), 0u) << c.history;
        EXPECT_FALSE(m_history.canRedo()) << c.history;
        EXPECT_EQ(nameOf(0), kelm::String(c.history)) << c.history;
    }
}

TEST_F(SetupUndoScopeTest, ModesAndFormsThatOpenNothing)
{
    // The constructor throws on mode 2, so no destructor runs for the scope. The two checks after
    // it confirm that neither a macro nor a bracket was left open.
    EXPECT_EQ(testsupport::thrownMessage([&] { SetupUndoScope scope(model(), 2); }),
              L"Unrecognised SetupUndoScope mode");
    EXPECT_FALSE(m_history.isInUndoMacro());
    EXPECT_FALSE(model().isInserting());

    SetupUndoScope closed(model(), SetupUndoScope::ClosedMode);
    SetupUndoScope base(model());
    EXPECT_FALSE(closed.isOpen());
    EXPECT_FALSE(base.isOpen());
    EXPECT_EQ(base.savedPosition(), 0);

    // While undo is suspended, as inside the delivery of node events, no form opens, and a
    // prepared command is destroyed.
    bool destroyed = false;
    model().suspendUndo();
    SetupUndoScope named(model(), kelm::String(L"Named"));
    SetupUndoScope prepared(model(), std::make_unique<TrackedMacro>(L"Prepared", destroyed));
    SetupUndoScope follow(model(), SetupUndoScope::JoinPriorMode);
    SetupUndoScope edit = SetupUndoScope::beginEdit(model(), L"Edit");
    // Undo resumes before the checks, which shows that a scope made during the suspension stays
    // closed and does not open later.
    model().resumeUndo();
    for (const SetupUndoScope* scope : {&named, &prepared, &follow, &edit})
        EXPECT_FALSE(scope->isOpen());
    // Checked while the scope is still alive: the refused macro is already gone and is not held
    // until the scope ends.
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(model().isInserting());
}

TEST_F(SetupUndoScopeTest, APreparedMacroBecomesTheStep)
{
    bool destroyed = false;
    {
        SetupUndoScope scope(model(), std::make_unique<TrackedMacro>(L"Prepared", destroyed));
        EXPECT_TRUE(scope.isOpen());
        EXPECT_TRUE(model().isInserting());
        rename(0, L"x");
    }
    // The scope has ended, yet the macro lives on, because the history now owns it as the step
    // itself.
    EXPECT_FALSE(destroyed);
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Prepared"));
    // Clearing the history destroys the macro while the flag still exists. Left to the fixture's
    // destruction, the macro would write to a local variable that is gone.
    m_history.clearUndo();
    EXPECT_TRUE(destroyed);
}

TEST_F(SetupUndoScopeTest, AScopeOpenedByANodeListenerDuringDeliveryOpensNothing)
{
    RecordingListener reacting;
    // Three states are needed: empty means the listener was not called, otherwise the value tells
    // whether its scope opened. It also limits the reaction to the first event.
    std::optional<bool> opened;
    reacting.onEvent = [&](const SetupNodeEvent&) {
        if (opened)
            return;
        SetupUndoScope scope(*channel(1), kelm::String(L"Reaction"));
        // Set before the rename, so an event raised by that rename would find it filled and return
        // at once.
        opened = scope.isOpen();
        rename(1, L"reaction");
    };
    channel(0)->addListener(&reacting);
    {
        SetupUndoScope scope(model(), kelm::String(L"Edit"));
        rename(0, L"edit");
    }
    channel(0)->removeListener(&reacting);
    // Must be an ASSERT, since reading an empty optional in the next check is undefined.
    ASSERT_TRUE(opened.has_value());
    EXPECT_FALSE(*opened);
    // The reaction belongs to the edit's step.
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Edit"));
    m_history.undo();
    EXPECT_EQ(nameOf(1), kelm::String(L"B"));
}

TEST_F(SetupUndoScopeTest, CancelRollsBackEverythingSinceTheScopeWasMade)
{
    {
        SetupUndoScope scope(model(), kelm::String(L"Kept"));
        rename(0, L"kept");
    }
    RecordingListener heard;
    channel(1)->addListener(&heard);
    // Opens nothing and only remembers the history position. It is made after "Kept", so
    // cancelling it goes back to that step and no further.
    SetupUndoScope outer(model());
    {
        SetupUndoScope first(model(), kelm::String(L"First"));
        rename(1, L"first");
        channel(1)->appendChild(TID_GROUP);
    }
    SetupUndoScope second(model(), kelm::String(L"Second"));
    rename(1, L"second");
    channel(0)->implChildAt(TID_GROUP, 0)->removeFromParent();
    // Takes back only the second rename and the removal of the group. The finished "First" step is
    // left for the outer scope's cancel, which undoes the rename and the added group.
    second.cancel();
    EXPECT_FALSE(second.isOpen());
    outer.cancel();

    EXPECT_EQ(nameOf(0), kelm::String(L"kept"));
    EXPECT_EQ(nameOf(1), kelm::String(L"B"));
    EXPECT_EQ(channel(0)->childCount(TID_GROUP), 3);
    EXPECT_EQ(channel(1)->childCount(TID_GROUP), 0);
    EXPECT_EQ(setuptest::mirrorFault(model().rootItem()), "");
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Kept"));
    // Cancelled steps are discarded, not left behind as steps to redo.
    EXPECT_FALSE(m_history.canRedo());
    EXPECT_FALSE(heard.heard.empty());
    channel(1)->removeListener(&heard);
}

TEST_F(SetupUndoScopeTest, AMovedScopeClosesOnceWhenItsNewOwnerEnds)
{
    auto original = std::make_unique<SetupUndoScope>(model(), kelm::String(L"Deferred"));
    rename(0, L"deferred");
    // std::function needs a copyable callable, so the moved scope sits behind a shared_ptr instead
    // of being captured directly.
    std::function<void()> deferred = [scope = std::make_shared<SetupUndoScope>(std::move(*original))]() mutable {
        scope->end();
    };
    // Destroys the moved-from scope, which must not close the step that now belongs to the lambda.
    original.reset();
    EXPECT_TRUE(m_history.isInUndoMacro());
    EXPECT_TRUE(model().isInserting());
    deferred();
    // Destroys the scope after end() has already run. The second close must do nothing, or it
    // would unbalance the macro and the bracket.
    deferred = nullptr;
    EXPECT_FALSE(m_history.isInUndoMacro());
    EXPECT_FALSE(model().isInserting());
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Deferred"));
}

TEST_F(SetupUndoScopeTest, TheEditBeginRule)
{
    // Each row sets the three conditions that beginEdit depends on, followed by whether its scope
    // should open.
    struct Case
    {
        const char* situation;
        bool history;
        bool macroOpen;
        bool nameNext;
        bool opens;
    } cases[] = {
        {"no history: an update bracket", false, false, false, true},
        {"no macro open", true, false, false, true},
        {"a macro open: the edit joins it", true, true, false, false},
        {"a macro open, the next edit to be named", true, true, true, true},
    };
    for (const Case& c : cases) {
        m_history.clearUndo();
        model().setUndoHandler(c.history ? &m_history : nullptr);
        if (c.macroOpen)
            model().beginUndoMacro(kelm::String(L"Outer"));
        SetupUndoScope::nameNextUndoMacro() = c.nameNext;
        {
            SetupUndoScope scope = SetupUndoScope::beginEdit(model(), L"Edit");
            EXPECT_EQ(scope.isOpen(), c.opens) << c.situation;
            // True in all four cases, though for different reasons: the edit's own bracket, or
            // that of the outer macro when the edit merely joins it.
            EXPECT_TRUE(model().isInserting()) << c.situation;
            // The request to name the next edit is used up by beginEdit, so it applies to one edit
            // only.
            EXPECT_FALSE(SetupUndoScope::nameNextUndoMacro()) << c.situation;
            rename(0, kelm::String(c.situation).wc_str());
        }
        // Once the edit has ended, only the outer macro can still hold the model in its bracket.
        EXPECT_EQ(model().isInserting(), c.macroOpen) << c.situation;
        if (c.macroOpen)
            model().endUndoMacro();
        EXPECT_FALSE(model().isInserting()) << c.situation;
        if (c.history) {
            // An edit opened inside the outer macro gets no row of its own at the top level, even
            // when it was named.
            EXPECT_EQ(historyRows(m_history).back(), c.macroOpen ? "Outer" : "Edit") << c.situation;
        }
    }
    model().setUndoHandler(&m_history);
}

TEST_F(SetupUndoScopeTest, NoFormOpensWhileTheHistoryReplays)
{
    {
        SetupUndoScope scope(model(), kelm::String(L"Edit"));
        rename(0, L"edited");
    }
    bool destroyed = false;
    std::vector<bool> opened;
    // The callback makes its scopes from within a command that the history is running, the moment
    // when recording would disturb the replay.
    m_history.addUndoCommand(std::make_unique<setuptest::ProbeCommand>([&] {
        SetupUndoScope named(model(), kelm::String(L"Named"));
        SetupUndoScope onNode(*channel(1), kelm::String(L"On node"));
        SetupUndoScope prepared(model(), std::make_unique<TrackedMacro>(L"Prepared", destroyed));
        SetupUndoScope follow(model(), SetupUndoScope::JoinPriorMode);
        SetupUndoScope edit = SetupUndoScope::beginEdit(model(), L"Edit");
        for (const SetupUndoScope* scope : {&named, &onNode, &prepared, &follow, &edit})
            opened.push_back(scope->isOpen());
    }));
    m_history.undo();
    // Exactly five entries also prove that the callback ran once.
    EXPECT_THAT(opened, ElementsAre(false, false, false, false, false));
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(m_history.isInUndoMacro());
    // The undone probe keeps its row because the list includes steps that can be redone. A
    // recording scope would have changed these rows.
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Edit", "probe"));
    EXPECT_FALSE(model().isInserting());
}

TEST_F(SetupUndoScopeTest, JoinPriorModeInsideAnOpenMacroJoinsItAndDropsNothing)
{
    {
        SetupUndoScope first(model(), kelm::String(L"First"));
        rename(0, L"first");
    }
    {
        SetupUndoScope outer(model(), kelm::String(L"Outer"));
        rename(0, L"outer");
        // "First" is the last finished step, but the open "Outer" takes precedence, so the edit
        // goes there.
        SetupUndoScope follow(model(), SetupUndoScope::JoinPriorMode);
        EXPECT_TRUE(follow.isOpen());
        rename(1, L"follow");
    }
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "First", "Outer"));
    // Channel 0 returns to "first" and not to "A", so only "Outer" was undone, together with the
    // edit that joined it.
    m_history.undo();
    EXPECT_EQ(nameOf(0), kelm::String(L"first"));
    EXPECT_EQ(nameOf(1), kelm::String(L"B"));
}

TEST_F(SetupUndoScopeTest, AnExceptionClosesTheStepAndTheBracketKeepingTheEdits)
{
    RecordingListener heard;
    channel(0)->addListener(&heard);
    try {
        SetupUndoScope scope(*channel(0), kelm::String(L"Failed"));
        rename(0, L"half done");
        // Unwinding destroys the scope, which closes the step as a normal end does. Rolling back
        // takes an explicit cancel().
        throw std::runtime_error("edit failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(model().isInserting());
    EXPECT_FALSE(m_history.isInUndoMacro());
    EXPECT_EQ(heard.heard.size(), 1u);
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Failed"));
    // The half-done edit was recorded as an ordinary step, so the user can still undo it.
    m_history.undo();
    EXPECT_EQ(nameOf(0), kelm::String(L"A"));
    channel(0)->removeListener(&heard);
}
