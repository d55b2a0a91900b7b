/*
 * Checks how a setup model and an attached command history work together: edits become named
 * steps, undo and redo are replayed into the nodes and the store, and update brackets and checks
 * run around both. The SetupUndoTest cases attach a history of their own and record most changes
 * through edit(), while the SetupModelTest cases work on the model without that history. Results
 * are read back from the history's row texts, from events recorded by node listeners, and from a
 * CallLog in which "begin", "end" and "end changed" show how brackets nest. Listeners and
 * histories are registered by address, so they are detached before they go out of scope.
 */
#include "support/test_setupfixture.h"

#include "storage_items.h"
#include "testsupport_kelm.h"

#include "base/kelm_exception.h"
#include "core/kelm_command.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using setuptest::CallLog;
using setuptest::Heard;
using setuptest::LoggingUpdateListener;
using setuptest::ProbeCommand;
using setuptest::RecordingCheckModel;
using setuptest::RecordingListener;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The tests compare the whole message, so rewording it in the model breaks them. CannotBegin also
// covers reopening the last step and starting a value adjust, because both would open a macro.
const kelm::String CannotBegin = L"Undo is currently executing commands - cannot begin an undo macro";
const kelm::String CannotEnd = L"Undo is currently executing commands - cannot end an undo macro";

// Reports its own destruction through a flag of the caller, which shows whether a macro handed
// over by unique_ptr was released. The flag is held by reference and must outlive the macro.
class TrackedMacro : public kelm::MacroCommand
{
public:
    explicit TrackedMacro(bool& destroyed) : m_destroyed(destroyed) {}
    ~TrackedMacro() override { m_destroyed = true; }

private:
    bool& m_destroyed;
};

// Row 0 stands for the state before the first step, so a history with n steps gives n + 1 rows:
// one step "First" gives "Original State", "First". Steps that were undone but can still be redone
// keep their rows.
std::vector<std::string> historyRows(const kelm::CommandHistory& history)
{
    std::vector<std::string> rows;
    for (int row = 0; row < history.rowCount(); ++row)
        rows.push_back(history.displayText(kelm::ModelIndex(row, 0), kelm::ValueRole::DisplayText).toUtf8());
    return rows;
}

} // namespace

// The fixture's setup with a history attached.
class SetupUndoTest : public SetupModelTest
{
protected:
    void SetUp() override
    {
        // The flag is reached through a static call and outlives a single test. A true left over
        // from an earlier failure would change how the first beginEdit() here gets its step, so it
        // is cleared at both ends.
        kelm::SetupUndoScope::nameNextUndoMacro() = false;
        model().setUndoHandler(&m_history);
    }
    void TearDown() override
    {
        // m_history is a member of this derived fixture and is destroyed before the base fixture's
        // members, so the model has to drop its pointer to it here.
        model().setUndoHandler(nullptr);
        kelm::SetupUndoScope::nameNextUndoMacro() = false;
    }

    // One named step.
    void edit(const wchar_t* name, const std::function<void()>& change)
    {
        // The step ends in the scope's destructor, after change() has run. When edit() returns,
        // the step is complete, its events have been delivered and the checks have run.
        kelm::SetupUndoScope scope(model(), kelm::String(name));
        change();
    }
    kelm::String nameOf(int channelIndex) { return channel(channelIndex)->getString(VID_NAME); }

    kelm::CommandHistory m_history;
};

TEST_F(SetupModelTest, InterfaceAnswersFromTheModel)
{
    struct Case
    {
        // The kind follows from the item found below the storage root: 1 for TID_SCREEN_PAGES, 2
        // for TID_SETUP and 0 for 23.
        std::uint16_t setupTid;
        int kind;
    } cases[] = {{23, 0}, {TID_SCREEN_PAGES, 1}, {TID_SETUP, 2}};
    for (const Case& c : cases) {
        auto storage = std::make_unique<ObsidiaUndoProxy>();
        // The child has to be in the store before the model is built from it, and each case needs
        // a store of its own because the model takes ownership.
        setuptest::addChild(OB5_getRoot(storage->session().handle()), c.setupTid);
        // Shared ownership is needed here: shared_from_this() below throws on an object that no
        // shared_ptr owns.
        auto made = std::make_shared<SetupModel>(std::move(storage), LoadMode::Preview);
        EXPECT_EQ(made->setupKind(), c.kind) << c.setupTid;
        EXPECT_EQ(made->isScreenPagesSetup(), c.kind == 1) << c.setupTid;
        EXPECT_TRUE(made->isPreview());
        EXPECT_EQ(made->shared_from_this().get(), made.get());
    }

    // The session is one more reference to the model's own engine session.
    Obsidia5::Session session = model().session();
    EXPECT_EQ(session.handle(), model().storage().session().handle());
    EXPECT_EQ(OB5_getRoot(session.handle()), model().storageRoot());

    // The root's child group is made on demand and then found again.
    EXPECT_EQ(model().rootItem()->childGroup(TID_GROUP, false), nullptr);
    kelm::RCPtr<SetupGroup> made = model().rootChildGroup(TID_GROUP);
    ASSERT_TRUE(made);
    EXPECT_EQ(model().rootChildGroup(TID_GROUP), made);

    channel(0)->setString(VID_NAME, L"edited");
    EXPECT_EQ(model().revision(), model().storage().revision());
    EXPECT_FALSE(model().deferViewUpdates());
    model().setDeferViewUpdates(true);
    EXPECT_TRUE(model().deferViewUpdates());
    EXPECT_FALSE(model().importInProgress());
    // -1 means that no history is attached. An attached but empty history answers 0.
    EXPECT_EQ(model().undoPosition(), -1);
    EXPECT_FALSE(model().isUndoExecuting());

    // Without the check subsystem the passive model keeps information messages and runs
    // nothing; a check model of its own replaces it, and none brings the passive one back.
    auto* passive = dynamic_cast<PassiveSetupCheckModel*>(&model().setupCheckModel());
    ASSERT_NE(passive, nullptr);
    EXPECT_TRUE(passive->isEnabled());
    model().setSetupCheckEnabled(false);
    EXPECT_FALSE(passive->isEnabled());
    passive->addAdhocInfo(L"Updated predefined scaling", channel(1));
    ASSERT_EQ(passive->infos().size(), 1u);
    EXPECT_EQ(passive->infos()[0].item.get(), channel(1).get());
    CallLog log;
    model().setSetupCheckModel(std::make_unique<RecordingCheckModel>(log));
    model().setupCheckModel().addAdhocInfo(L"note", nullptr);
    EXPECT_THAT(log, ElementsAre("info note"));
    model().setSetupCheckModel(nullptr);
    EXPECT_NE(dynamic_cast<PassiveSetupCheckModel*>(&model().setupCheckModel()), nullptr);
}

TEST_F(SetupModelTest, BracketsRunTheChecksOnlyAfterADeliveredChange)
{
    CallLog log;
    model().setSetupCheckModel(std::make_unique<RecordingCheckModel>(log));
    LoggingUpdateListener updates(log);
    model().addUpdateListener(&updates);

    // Nested brackets without an event: one begin, one unchanged end, no check.
    model().beginInsert();
    // Only the outermost pair counts for the listeners: this inner begin and its end leave no
    // entry in the log.
    model().beginInsert();
    model().endInsert();
    model().endInsert();
    EXPECT_THAT(log, ElementsAre("begin", "end"));

    // With an event: its delivery has a bracket of its own, the outer end reports the change,
    // and the checks run afterwards in a bracket of theirs.
    log.clear();
    model().beginInsert();
    model().beginInsert();
    channel(0)->setString(VID_NAME, L"x");
    model().endInsert();
    model().endInsert();
    EXPECT_THAT(log, ElementsAre("begin", "begin", "end", "end changed", "begin", "checks", "gauges check", "end"));

    // A removal queued when the outermost bracket closes runs the references check first.
    log.clear();
    model().beginInsert();
    channel(0)->implChildAt(TID_GROUP, 0)->removeFromParent();
    model().endInsert();
    // The references check comes straight after the outer "begin", before the inner bracket in
    // which the removal is delivered. It therefore runs while the listeners have not yet heard of
    // the removal.
    EXPECT_THAT(log, ElementsAre("begin", "references check", "begin", "end", "end changed", "begin", "checks",
                                 "gauges check", "end"));

    // Switched off: no check runs.
    log.clear();
    model().setSetupCheckEnabled(false);
    model().beginInsert();
    channel(0)->implChildAt(TID_GROUP, 0)->removeFromParent();
    model().endInsert();
    // Even the references check is missing, although the change is a removal, and the bracket that
    // would have held the other checks is not opened either.
    EXPECT_THAT(log, ElementsAre("begin", "begin", "end", "end changed"));

    // A surplus end throws instead of pushing the nesting below zero, so the model still counts as
    // not inserting afterwards and later brackets stay balanced.
    EXPECT_EQ(testsupport::thrownMessage([&] { model().endInsert(); }), L"SetupModel beginInsert/endInsert mismatch");
    EXPECT_FALSE(model().isInserting());
    model().removeUpdateListener(&updates);
}

TEST_F(SetupUndoTest, RefusedMacroOperationsThrowBeforeChangingAnything)
{
    // Declared before the table because one of its lambdas keeps a reference to this flag and
    // hands it to each macro it creates.
    bool macroDestroyed = false;
    struct Operation
    {
        const char* name;
        std::function<void(SetupModel&)> call;
        kelm::String message;
    } operations[] = {
        {"begin by name", [](SetupModel& m) { m.beginUndoMacro(kelm::String(L"x")); }, CannotBegin},
        {"begin a prepared macro",
         [&macroDestroyed](SetupModel& m) { m.beginUndoMacro(std::make_unique<TrackedMacro>(macroDestroyed)); },
         CannotBegin},
        {"reopen the last step", [](SetupModel& m) { m.openPriorUndoMacro(); }, CannotBegin},
        {"begin a value adjust", [](SetupModel& m) { m.beginValueAdjust(); }, CannotBegin},
        {"end", [](SetupModel& m) { m.endUndoMacro(); }, CannotEnd},
        {"end by name", [](SetupModel& m) { m.endUndoMacro(kelm::String(L"x")); }, CannotEnd},
    };
    // The history needs a finished macro step, so that "reopen the last step" has something it
    // could open. Its refusal then comes from the suspended or running undo and not from an empty
    // history.
    edit(L"First", [&] { channel(0)->setString(VID_NAME, L"first"); });
    const std::vector<std::string> rows = historyRows(m_history);

    // While undo is suspended, refused outright.
    for (const Operation& op : operations) {
        // Suspended and resumed once per operation, so the checks after resumeUndo() see the
        // history in its normal state and can tell which operation left something open.
        model().suspendUndo();
        EXPECT_EQ(testsupport::thrownMessage([&] { op.call(model()); }), op.message) << op.name;
        EXPECT_FALSE(model().isInserting()) << op.name;
        model().resumeUndo();
        EXPECT_FALSE(m_history.isInUndoMacro()) << op.name;
        // beginValueAdjust() sets this flag when it succeeds. A refusal that came after setting it
        // would make the next edit open a step of its own.
        EXPECT_FALSE(kelm::SetupUndoScope::nameNextUndoMacro()) << op.name;
    }
    // The prepared macro that was refused is gone, not leaked.
    EXPECT_TRUE(macroDestroyed);

    // While the history replays a command, from inside that command.
    std::vector<kelm::String> thrown;
    // The probe calls every operation while the history is in the middle of undo().
    // thrownMessage() catches each exception inside the callback, so none of them passes through
    // the history, and the messages are compared once undo() has returned.
    m_history.addUndoCommand(std::make_unique<ProbeCommand>([&] {
        for (const Operation& op : operations)
            thrown.push_back(testsupport::thrownMessage([&] { op.call(model()); }));
    }));
    m_history.undo();
    ASSERT_EQ(thrown.size(), std::size(operations));
    for (std::size_t i = 0; i < thrown.size(); ++i)
        EXPECT_EQ(thrown[i], operations[i].message) << operations[i].name;
    EXPECT_FALSE(model().isInserting());
    EXPECT_FALSE(m_history.isInUndoMacro());
    m_history.redo();
    // The probe command is the one added row. "Original State" and "First" made two, so three are
    // expected, and none of the refused operations left a row of its own.
    EXPECT_EQ(historyRows(m_history).size(), rows.size() + 1);

    EXPECT_EQ(testsupport::thrownMessage([&] { model().resumeUndo(); }),
              L"SetupModel suspendUndo/resumeUndo mismatch");
}

TEST_F(SetupUndoTest, SuspendedUndoRecordsNothingAndNests)
{
    model().suspendUndo();
    // Suspensions are counted: after two of them the first resumeUndo() still leaves the model
    // reporting that undo is executing, and only the second turns recording back on.
    model().suspendUndo();
    EXPECT_TRUE(model().isUndoExecuting());
    channel(0)->setString(VID_NAME, L"unrecorded");
    model().resumeUndo();
    EXPECT_TRUE(model().isUndoExecuting());
    channel(0)->setString(VID_NAME, L"still unrecorded");
    model().resumeUndo();
    EXPECT_FALSE(model().isUndoExecuting());
    // Both names were written to the channel but neither became a step. The position is 0 and not
    // -1 because a history is attached.
    EXPECT_EQ(model().undoPosition(), 0);

    edit(L"Recorded", [&] { channel(0)->setString(VID_NAME, L"recorded"); });
    EXPECT_EQ(model().undoPosition(), 1);
    EXPECT_EQ(model().revision(), model().storage().revision());
}

TEST_F(SetupUndoTest, RollbackAndCombineMoveOnlyWithinTheDoneSteps)
{
    // Each step writes its own name as the value, so nameOf(0) tells which step the setup stands
    // at.
    for (const wchar_t* name : {L"one", L"two", L"three"})
        edit(name, [&] { channel(0)->setString(VID_NAME, name); });
    ASSERT_EQ(model().undoPosition(), 3);

    // The current position, a later one, a negative one: nothing moves.
    m_history.undo();
    // After the undo the position is 2 of 3 and "three" can be redone. 2 is the current position,
    // 3 lies ahead and -1 is no position, so a rollback to one of them must neither move nor drop
    // the redo.
    for (std::int32_t position : {2, 3, -1})
        model().rollbackUndo(position);
    EXPECT_EQ(model().undoPosition(), 2);
    EXPECT_TRUE(m_history.canRedo());
    EXPECT_EQ(nameOf(0), kelm::String(L"two"));

    // An earlier position: undone, and nothing left to redo.
    model().rollbackUndo(1);
    EXPECT_EQ(model().undoPosition(), 1);
    // Going from 2 to 1 undoes "two" and then discards both "two" and "three". A plain undo would
    // have kept them for redo.
    EXPECT_FALSE(m_history.canRedo());
    EXPECT_EQ(nameOf(0), kelm::String(L"one"));

    edit(L"four", [&] { channel(0)->setString(VID_NAME, L"four"); });
    // The history holds "one" and "four", so the position is 2. Combining from 2 on would cover no
    // step and -1 is no position; both calls are ignored and the rows keep their names.
    model().combineUndo(2, L"ignored");
    model().combineUndo(-1, L"ignored");
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "one", "four"));
    // Combining from 0 takes in both steps, and the given text replaces their names. The single
    // undo below then goes from "four" past "one" to "A".
    model().combineUndo(0, L"Both");
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Both"));
    m_history.undo();
    EXPECT_EQ(nameOf(0), kelm::String(L"A"));

    // Without a history nothing is asked.
    model().setUndoHandler(nullptr);
    model().rollbackUndo(0);
    model().combineUndo(0, L"x");
    model().clearUndo();
    EXPECT_EQ(nameOf(0), kelm::String(L"A"));
}

TEST_F(SetupUndoTest, ClearingTheOnlyStepMarksTheAutomaticFixes)
{
    struct Case
    {
        // The number of steps alone decides autoFixesApplied(), so it is true for both cases with
        // one step. The row text depends on the mode as well: the new setup keeps "Original State"
        // although its flag is set.
        int steps;
        LoadMode mode;
        const char* firstRow;
    } cases[] = {
        {2, LoadMode::Opened, "Original State"},
        {1, LoadMode::Opened, "Automatic Fixes Applied"},
        {1, LoadMode::New, "Original State"},
    };
    for (const Case& c : cases) {
        // Declared before the model so that it is destroyed after it. The second history below is
        // declared later and would go first, which is why it is detached at the end of the loop.
        kelm::CommandHistory history;
        SetupModel made(nullptr, c.mode);
        made.setUndoHandler(&history);
        for (int i = 0; i < c.steps; ++i) {
            kelm::SetupUndoScope scope(made, kelm::String(L"step"));
            made.rootItem()->appendChild(TID_GROUP);
        }
        made.clearUndo();
        EXPECT_EQ(made.undoPosition(), 0);
        EXPECT_EQ(made.autoFixesApplied(), c.steps == 1) << c.steps;
        EXPECT_THAT(historyRows(history), ElementsAre(c.firstRow)) << c.steps;

        // A history attached later shows the same.
        kelm::CommandHistory later;
        made.setUndoHandler(&later);
        EXPECT_THAT(historyRows(later), ElementsAre(c.firstRow)) << c.steps;
        made.setUndoHandler(nullptr);
    }
}

TEST_F(SetupUndoTest, AValueAdjustIsOneStepNamedAfterItsFirstEdit)
{
    // Returns whether the edit opened a step of its own (true) or joined one that was already open
    // (false). The value is read before the scope's destructor closes the step.
    const auto namedEdit = [&](const wchar_t* name, const wchar_t* value) {
        kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(model(), kelm::String(name));
        channel(0)->setString(VID_NAME, value);
        return scope.isOpen();
    };

    model().beginValueAdjust();
    EXPECT_TRUE(kelm::SetupUndoScope::nameNextUndoMacro());
    // The first edit names a step of its own although the adjust's macro is open; the second
    // joins the adjust.
    EXPECT_TRUE(namedEdit(L"Set Name to 1", L"1"));
    // The first beginEdit() uses the flag up. If it stayed set, the second edit would also open a
    // step and the adjust would no longer be one step.
    EXPECT_FALSE(kelm::SetupUndoScope::nameNextUndoMacro());
    EXPECT_FALSE(namedEdit(L"Set Name to 2", L"2"));
    model().endValueAdjust();
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Set Name to 1"));
    EXPECT_FALSE(m_history.isInUndoMacro());
    // A single undo goes from "2" past "1" back to "A", so both edits are in the one step that
    // carries the first edit's name.
    m_history.undo();
    EXPECT_EQ(nameOf(0), kelm::String(L"A"));

    // An adjust that recorded nothing leaves no step.
    m_history.redo();
    model().beginValueAdjust();
    model().endValueAdjust();
    EXPECT_EQ(historyRows(m_history).size(), 2u);
    EXPECT_FALSE(kelm::SetupUndoScope::nameNextUndoMacro());

    // Ending an adjust that never began closes nobody else's macro.
    model().beginUndoMacro(kelm::String(L"Outer"));
    model().endValueAdjust();
    EXPECT_TRUE(m_history.isInUndoMacro());
    model().endUndoMacro();

    // Without a history an adjust is nothing at all.
    model().setUndoHandler(nullptr);
    model().beginValueAdjust();
    EXPECT_FALSE(kelm::SetupUndoScope::nameNextUndoMacro());
    model().endValueAdjust();
}

TEST_F(SetupUndoTest, NodesAndStoreAgreeAfterUndoAndRedoOfAStep)
{
    // Snapshots of the setup item's content in stores of their own.
    const auto snapshot = [&] {
        // The copy lives in a separate store, so later changes, undos and redos of the model
        // cannot touch it.
        auto copy = std::make_unique<ObsidiaUndoProxy>();
        OB5_copyItem(setupItem()->storageItem(), OB5_getRoot(copy->session().handle()));
        return copy;
    };
    const auto equalTo = [&](const std::unique_ptr<ObsidiaUndoProxy>& copy) {
        const OB5_Item stored = OB5_getItem(OB5_getRoot(copy->session().handle()), 23, 0);
        // Asked in both directions, so the result does not depend on which of the two items the
        // comparison starts from.
        return Obsidia5::itemsEqualDeep(setupItem()->storageItem(), stored) &&
               Obsidia5::itemsEqualDeep(stored, setupItem()->storageItem());
    };
    const auto before = snapshot();
    // The three groups g0, g1, g2 of channel 0 become g2, g0, g1 by the move; removing index 1
    // then takes out g0 and leaves g2, g1. Later changes address positions made by earlier ones,
    // so an undo has to take them back in reverse order.
    edit(L"Rework", [&] {
        channel(1)->appendChild(TID_GROUP)->setString(VID_NAME, L"new");
        channel(0)->implChildAt(TID_GROUP, 2)->moveToIndex(0);
        channel(0)->implChildAt(TID_GROUP, 1)->removeFromParent();
        channel(0)->setString(VID_NAME, L"renamed");
    });
    const auto after = snapshot();
    ASSERT_EQ(m_history.undoPosition(), 1u);

    RecordingListener heard;
    model().rootItem()->addListener(&heard);
    CallLog updates;
    LoggingUpdateListener updateListener(updates);
    model().addUpdateListener(&updateListener);
    for (bool undo : {true, false}) {
        heard.heard.clear();
        updates.clear();
        if (undo)
            m_history.undo();
        else
            m_history.redo();
        EXPECT_TRUE(equalTo(undo ? before : after)) << undo;
        // The comparison above reads the store alone. This one checks that the nodes still match
        // it, since a replay has to bring both to the same state; an empty text means no
        // difference was found.
        EXPECT_EQ(setuptest::mirrorFault(model().rootItem()), "") << undo;
        EXPECT_EQ(channel(0)->childCount(TID_GROUP), undo ? 3 : 2);
        EXPECT_EQ(channel(1)->childCount(TID_GROUP), undo ? 0 : 1);
        // Everything one replay changed reaches the listeners in one bracket.
        EXPECT_FALSE(heard.heard.empty()) << undo;
        ASSERT_GE(updates.size(), 2u);
        EXPECT_EQ(updates.front(), "begin");
        // The step holds four changes to two channels, yet listeners get a single "end changed".
        // More than one would mean that they saw a half-replayed setup.
        EXPECT_EQ(std::count(updates.begin(), updates.end(), "end changed"), 1);
        EXPECT_EQ(model().revision(), model().storage().revision());
    }
    model().removeUpdateListener(&updateListener);
    model().rootItem()->removeListener(&heard);
}

// Listeners that skip the echo of their own writes tell a replay by its mark. The replay's
// events are held back until the history has finished, and keep the mark until delivered;
// what a listener writes in reaction is an edit of its own and is not marked.
TEST_F(SetupUndoTest, EventsOfAReplayAreMarkedButEditsAndReactionsAreNot)
{
    kelm::RCPtr<SetupItemImpl> edited = channel(0);
    kelm::RCPtr<SetupItemImpl> reacting = channel(1);
    RecordingListener own, root, reaction;
    // Only during the redo: a change outside the history drops what could be redone.
    bool react = false;
    int reactions = 0;
    bool deliveredWhileExecuting = false;
    own.onEvent = [&](const SetupNodeEvent& event) {
        // Once true it stays true, so one early delivery anywhere in the test is enough to fail
        // the check below.
        deliveredWhileExecuting = deliveredWhileExecuting || m_history.isExecuting();
        // The redo brings two marked events to this listener, one for the value and one for the
        // group. The item() condition lets just one of them through, so exactly one reaction is
        // written.
        if (react && event.has(NODE_REPLAYED) && event.item()) {
            ++reactions;
            reacting->setString(VID_NAME, L"reaction");
        }
    };
    edited->addListener(&own);
    model().rootItem()->addListener(&root);
    reacting->addListener(&reaction);
    const auto replayMarks = [](const RecordingListener& listener) {
        std::vector<bool> marks;
        for (const Heard& heard : listener.heard)
            marks.push_back((heard.flags & NODE_REPLAYED) != 0);
        return marks;
    };

    edit(L"Rework", [&] {
        edited->setString(VID_NAME, L"renamed");
        edited->appendChild(TID_GROUP);
    });
    EXPECT_THAT(replayMarks(own), ElementsAre(false, false)) << "the edit: a value and a group";
    EXPECT_EQ(reactions, 0);

    for (bool undo : {true, false}) {
        for (RecordingListener* listener : {&own, &root, &reaction})
            listener->heard.clear();
        // An undo followed by a reaction would make the redo of the next round impossible, so the
        // reaction waits for the second round.
        react = !undo;
        if (undo)
            m_history.undo();
        else
            m_history.redo();
        EXPECT_EQ(nameOf(0), undo ? kelm::String(L"A") : kelm::String(L"renamed"));
        EXPECT_EQ(edited->childCount(TID_GROUP), undo ? 3 : 4);
        EXPECT_THAT(replayMarks(own), ElementsAre(true, true)) << undo;
        EXPECT_FALSE(deliveredWhileExecuting) << "held back until the replay ended";
        const std::vector<bool> rootMarks = replayMarks(root);
        // Counted and not listed in order, because on the redo the root also hears the unmarked
        // reaction of the other channel.
        EXPECT_EQ(std::count(rootMarks.begin(), rootMarks.end(), true), 2) << undo;
    }
    ASSERT_EQ(reactions, 1);
    const Heard reacted{reacting.get(), NODE_ITEM | NODE_VALUE_CHANGED};
    EXPECT_THAT(reaction.heard, ElementsAre(reacted));
    EXPECT_EQ(std::count(root.heard.begin(), root.heard.end(), reacted), 1);
    for (RecordingListener* listener : {&own, &root, &reaction})
        listener->heard.clear();
    // The mark belongs to the replayed events and does not stick to the item: an ordinary edit
    // afterwards is unmarked again. react is still true here, but without the mark no further
    // reaction is written.
    edit(L"Again", [&] { edited->setString(VID_NAME, L"again"); });
    EXPECT_THAT(replayMarks(own), ElementsAre(false));

    reacting->removeListener(&reaction);
    model().rootItem()->removeListener(&root);
    edited->removeListener(&own);
}

// An item an undo (of its insertion) or a redo (of its removal) takes out hears its own
// removal marked as replayed, as its group hears its event: a listener that skips the echo
// of its own edits must take this one.
TEST_F(SetupUndoTest, AnItemAReplayRemovesHearsItsRemovalMarked)
{
    kelm::RCPtr<SetupItemImpl> added;
    edit(L"Add", [&] { added = channel(0)->appendChild(TID_GROUP); });
    // The group node of channel 0 hears the removal too, and names itself as the source where the
    // item names itself.
    const kelm::RCPtr<SetupGroupImpl> group = groupsOf(*channel(0));
    RecordingListener own;
    RecordingListener ofGroup;
    added->addListener(&own);
    group->addListener(&ofGroup);
    m_history.undo();
    // The node is detached by now, but the reference in "added" keeps it alive, so it can still be
    // compared and its listener removed.
    EXPECT_THAT(own.heard, ElementsAre(Heard{added.get(), NODE_ITEM | NODE_REMOVED | NODE_REPLAYED}));
    EXPECT_THAT(ofGroup.heard, ElementsAre(Heard{group.get(), NODE_GROUP | NODE_REMOVED | NODE_REPLAYED}));
    added->removeListener(&own);
    group->removeListener(&ofGroup);

    edit(L"Remove", [&] { channel(0)->implChildAt(TID_GROUP, 1)->removeFromParent(); });
    m_history.undo();
    // Fetched after the undo has put the item back, because this is the node that the redo will
    // take out and that must hear about it.
    const kelm::RCPtr<SetupItemImpl> back = channel(0)->implChildAt(TID_GROUP, 1);
    RecordingListener restored;
    back->addListener(&restored);
    m_history.redo();
    EXPECT_FALSE(back->isAttached());
    EXPECT_THAT(restored.heard, ElementsAre(Heard{back.get(), NODE_ITEM | NODE_REMOVED | NODE_REPLAYED}));
    back->removeListener(&restored);

    // Outside a replay the removal carries no mark.
    const kelm::RCPtr<SetupItemImpl> plain = channel(0)->implChildAt(TID_GROUP, 0);
    RecordingListener unmarked;
    plain->addListener(&unmarked);
    edit(L"Remove again", [&] { plain->removeFromParent(); });
    EXPECT_THAT(unmarked.heard, ElementsAre(Heard{plain.get(), NODE_ITEM | NODE_REMOVED}));
    plain->removeListener(&unmarked);
}

TEST_F(SetupModelTest, ReplaysAddressedToMissingItemsChangeNothing)
{
    RecordingListener heard;
    model().rootItem()->addListener(&heard);
    // A path lists steps from the root, each a type and an index: {23, 0}, {TID_GAUGE, 5} asks for
    // the sixth gauge below the first item of type 23.
    const auto pathTo = [](Obsidia5::ItemPath steps) { return std::make_shared<const Obsidia5::ItemPath>(steps); };
    // A channel index past the end, and a step below a group item that has no children.
    const std::shared_ptr<const Obsidia5::ItemPath> dead[] = {
        pathTo({{23, 0}, {TID_GAUGE, 5}}),
        pathTo({{23, 0}, {TID_GAUGE, 0}, {TID_GROUP, 0}, {TID_GROUP, 0}}),
        pathTo({{99, 0}}),
    };
    for (const auto& path : dead) {
        // The model's replay callbacks are called directly, without a history. Each one has to
        // look up its path first and give up quietly when a step is missing, before a node or a
        // listener is touched.
        model().valueChanged(path, VID_NAME);
        model().itemsRemoved(path, {TID_GROUP, 0, 0});
        model().itemsInserted(path, {TID_GROUP, 0, 0});
        model().itemMoved(path, {TID_GROUP, 0, 1});
    }
    // A null path is treated like one that leads nowhere.
    model().itemsRemoved(nullptr, {TID_GROUP, 0, 0});
    EXPECT_THAT(heard.heard, IsEmpty());
    EXPECT_EQ(setuptest::mirrorFault(model().rootItem()), "");
    EXPECT_EQ(channel(0)->childCount(TID_GROUP), 3);
    model().rootItem()->removeListener(&heard);
}

TEST_F(SetupUndoTest, AReplayThatFailsOnADeadPathStillClosesItsBracket)
{
    // The reference keeps the node usable after its stored item has been deleted underneath it.
    kelm::RCPtr<SetupItemImpl> doomed = channel(0)->implChildAt(TID_GROUP, 2);
    edit(L"Name", [&] { doomed->setString(VID_NAME, L"named"); });
    // The stored item goes behind the setup's back: the command's path leads nowhere.
    ASSERT_EQ(OB5_deleteItem(doomed->storageItem()), OB5_OK);
    RecordingListener heard;
    model().rootItem()->addListener(&heard);
    CallLog updates;
    LoggingUpdateListener updateListener(updates);
    model().addUpdateListener(&updateListener);

    // The exception reaches the caller of undo(), but the bracket opened for the replay is closed
    // on the way out. It ends as plain "end" because no event was delivered.
    EXPECT_THROW(m_history.undo(), kelm::Exception);
    EXPECT_FALSE(model().isInserting());
    EXPECT_THAT(updates, ElementsAre("begin", "end"));
    EXPECT_THAT(heard.heard, IsEmpty());
    // The nodes still count three groups although the store has lost one: the deletion went past
    // the model, and the failed replay did not touch the nodes either.
    EXPECT_EQ(channel(0)->childCount(TID_GROUP), 3);
    EXPECT_EQ(channel(1)->getString(VID_NAME), kelm::String(L"B"));

    model().removeUpdateListener(&updateListener);
    model().rootItem()->removeListener(&heard);
}

TEST_F(SetupUndoTest, EveryChangeOfTheHistoryIsOneUpdateOfTheSetup)
{
    // The check run after a change opens a bracket of its own; only the history's is looked at.
    model().setSetupCheckEnabled(false);
    // The outer pair is the bracket the history opens around its change, the inner pair the
    // delivery of the events collected in it. The quiet form has no events, hence no inner pair
    // and no "changed".
    const CallLog replayed{"begin", "begin", "end", "end changed"};
    const CallLog quiet{"begin", "end"};
    struct Change
    {
        const char* name;
        std::function<void(kelm::CommandHistory&)> run;
        CallLog heard;
    } changes[] = {
        {"undo", [](kelm::CommandHistory& h) { h.undo(); }, replayed},
        {"move back two steps", [](kelm::CommandHistory& h) { h.setUndoPosition(0); }, replayed},
        {"combine", [](kelm::CommandHistory& h) { h.combineUndo(0, L"Both"); }, quiet},
        // Dropping the history changes no content: no bracket at all.
        {"clear", [](kelm::CommandHistory& h) { h.clearUndo(); }, {}},
    };
    for (const Change& change : changes) {
        // Each round starts from an empty history with two fresh steps. The listener is added
        // after the edits, so the log holds nothing but the change under test.
        m_history.clearUndo();
        edit(L"One", [&] { channel(0)->setString(VID_NAME, L"one"); });
        edit(L"Two", [&] { channel(1)->setString(VID_NAME, L"two"); });
        CallLog log;
        LoggingUpdateListener updates(log);
        model().addUpdateListener(&updates);
        change.run(m_history);
        EXPECT_EQ(log, change.heard) << change.name;
        EXPECT_FALSE(model().isInserting()) << change.name;
        model().removeUpdateListener(&updates);
    }

    // Redo, and discarding what could be redone, as well.
    edit(L"Three", [&] { channel(0)->setString(VID_NAME, L"three"); });
    m_history.undo();
    CallLog log;
    LoggingUpdateListener updates(log);
    model().addUpdateListener(&updates);
    m_history.redo();
    EXPECT_EQ(log, replayed);
    m_history.undo();
    log.clear();
    // The undo before it left a step to redo. Dropping that step opens a bracket but alters no
    // content, so the log is the quiet one; the undo's own entries were cleared first.
    m_history.clearRedo();
    EXPECT_EQ(log, quiet);
    model().removeUpdateListener(&updates);
}

TEST_F(SetupUndoTest, ASwitchedHistoryNoLongerDrivesTheSetup)
{
    edit(L"First", [&] { channel(0)->setString(VID_NAME, L"first"); });
    kelm::CommandHistory other;
    // Setting another history also cuts the link from the old one, which keeps its step "First"
    // but gets no new ones.
    model().setUndoHandler(&other);
    edit(L"Second", [&] { channel(0)->setString(VID_NAME, L"second"); });
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "First"));
    EXPECT_THAT(historyRows(other), ElementsAre("Original State", "Second"));

    // A notify scope opened by hand shows whether a history still drives the model: the attached
    // one opens a bracket in the setup, a detached one does not.
    m_history.beginNotifyScope();
    EXPECT_FALSE(model().isInserting());
    m_history.endNotifyScope();
    other.beginNotifyScope();
    EXPECT_TRUE(model().isInserting());
    other.endNotifyScope();
    EXPECT_FALSE(model().isInserting());

    other.undo();
    // The new history goes back to the value the setup had when it was attached, "first", and not
    // to the original "A", which belongs to the other history.
    EXPECT_EQ(nameOf(0), kelm::String(L"first"));
    model().setUndoHandler(nullptr);
    edit(L"Third", [&] { channel(0)->setString(VID_NAME, L"third"); });
    // The two rows are "Original State" and the undone "Second"; "Third" was recorded nowhere.
    EXPECT_EQ(other.rowCount(), 2);
    other.beginNotifyScope();
    EXPECT_FALSE(model().isInserting());
    other.endNotifyScope();
}

TEST_F(SetupUndoTest, WithoutAHistoryMacrosAreUpdateBrackets)
{
    model().setUndoHandler(nullptr);
    RecordingListener heard;
    channel(0)->addListener(&heard);

    bool destroyed = false;
    // With no history to take the macro it is destroyed at once, but the call still opens a
    // bracket. Together with the named one below that makes two, so two ends are needed before the
    // event is delivered.
    model().beginUndoMacro(std::make_unique<TrackedMacro>(destroyed));
    EXPECT_TRUE(destroyed);
    model().beginUndoMacro(kelm::String(L"Named"));
    channel(0)->setString(VID_NAME, L"held back");
    model().endUndoMacro(kelm::String(L"Named"));
    EXPECT_TRUE(model().isInserting());
    EXPECT_THAT(heard.heard, IsEmpty());
    model().endUndoMacro();
    EXPECT_FALSE(model().isInserting());
    EXPECT_EQ(heard.heard.size(), 1u);

    // False means that nothing was opened, so this call must not be paired with an endUndoMacro().
    EXPECT_FALSE(model().openPriorUndoMacro());
    EXPECT_FALSE(model().isInserting());
    EXPECT_FALSE(model().isUndoExecuting());

    // A follow-up scope holds the events back too, and has no history to drop or roll back.
    {
        kelm::SetupUndoScope scope(model(), kelm::SetupUndoScope::JoinPriorMode);
        EXPECT_TRUE(scope.isOpen());
        channel(0)->setString(VID_NAME, L"follow-up");
        // Still the one event from before; the second arrives when the scope closes at the end of
        // the block.
        EXPECT_EQ(heard.heard.size(), 1u);
    }
    EXPECT_EQ(heard.heard.size(), 2u);
    kelm::SetupUndoScope cancelled(model(), kelm::String(L"Cancelled"));
    channel(0)->setString(VID_NAME, L"kept");
    // Cancelling closes the bracket but cannot take the value back, so "kept" stays.
    cancelled.cancel();
    EXPECT_EQ(nameOf(0), kelm::String(L"kept"));
    EXPECT_FALSE(model().isInserting());
    channel(0)->removeListener(&heard);
}

TEST_F(SetupUndoTest, OnlyALastStepThatIsAMacroIsReopened)
{
    // A command that is not a macro, so it cannot take in further changes.
    class Plain : public kelm::Command
    {
    public:
        void redo() override {}
        void undo() override {}
        kelm::String text() const override { return L"plain"; }
    };
    EXPECT_FALSE(model().openPriorUndoMacro()) << "empty history";
    EXPECT_FALSE(model().isInserting());

    edit(L"Rename", [&] { channel(0)->setString(VID_NAME, L"renamed"); });
    // True means that the step and an update bracket are open again, and the caller has to close
    // them with endUndoMacro().
    ASSERT_TRUE(model().openPriorUndoMacro());
    EXPECT_TRUE(model().isInserting());
    channel(1)->setString(VID_NAME, L"joined");
    model().endUndoMacro();
    EXPECT_FALSE(model().isInserting());
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Rename"));
    // One undo resets both channels, so the later change to channel 1 really became part of
    // "Rename" and did not just go unrecorded.
    m_history.undo();
    EXPECT_EQ(nameOf(0), kelm::String(L"A"));
    EXPECT_EQ(nameOf(1), kelm::String(L"B"));
    m_history.redo();

    m_history.addUndoCommand(std::make_unique<Plain>());
    EXPECT_FALSE(model().openPriorUndoMacro()) << "a plain command last";
    EXPECT_FALSE(model().isInserting());

    // Combining beyond the current position is the history's refusal.
    EXPECT_EQ(testsupport::thrownMessage([&] { model().combineUndo(3, L"x"); }),
              L"CommandHistory::combineUndo: invalid index");
    EXPECT_EQ(historyRows(m_history).size(), 3u);
}

namespace {

// A check model whose checks change the setup the first time they run.
class FixingCheckModel : public SetupCheckModel
{
public:
    explicit FixingCheckModel(std::function<void()> fix) : m_fix(std::move(fix)) {}
    void runReferencesCheck() override {}
    void runChecks() override
    {
        // The fix is taken out before it runs, because it changes the setup and can make the
        // checks run again. The second run finds nothing and ends; otherwise the fix would repeat
        // itself.
        if (auto fix = std::exchange(m_fix, nullptr))
            fix();
    }
    void runGaugesCheck() override {}
    void runLoadChecks() override {}
    void runOrphanedCheck() override {}

private:
    std::function<void()> m_fix;
};

} // namespace

TEST_F(SetupUndoTest, WhatTheChecksChangeJoinsTheEditsStepOrDropsTheHistory)
{
    const auto fixB = [this] { channel(1)->setString(VID_NAME, L"fixed"); };

    // After a named edit the fix is part of that step.
    model().setSetupCheckModel(std::make_unique<FixingCheckModel>(fixB));
    edit(L"Edit", [&] { channel(0)->setString(VID_NAME, L"edited"); });
    EXPECT_EQ(nameOf(1), kelm::String(L"fixed"));
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Edit"));
    // The checks may run after this undo as well, but the fix has been used up, so channel 1 stays
    // at "B".
    m_history.undo();
    EXPECT_EQ(nameOf(0), kelm::String(L"A"));
    EXPECT_EQ(nameOf(1), kelm::String(L"B"));

    // After an edit recorded outside any macro there is no step to join: the history goes.
    m_history.clearUndo();
    // A fresh check model is needed because the first one has already spent its fix.
    model().setSetupCheckModel(std::make_unique<FixingCheckModel>(fixB));
    model().beginInsert();
    channel(0)->setString(VID_NAME, L"unnamed");
    model().endInsert();
    EXPECT_EQ(nameOf(1), kelm::String(L"fixed"));
    // Both changes stay in the setup, but neither can be undone. Keeping the edit's record without
    // the fix would leave steps that no longer match the content.
    EXPECT_EQ(m_history.undoPosition(), 0u);
    EXPECT_FALSE(m_history.canRedo());
    EXPECT_FALSE(model().isInserting());
}

TEST_F(SetupModelTest, AnUpdateListenerRemovedByAnotherDuringTheEndIsNotCalledAgain)
{
    CallLog firstLog, secondLog;
    struct Remover : LoggingUpdateListener
    {
        using LoggingUpdateListener::LoggingUpdateListener;
        // Logs first and then runs the callback, so its own "end" is recorded before the other
        // listener is removed.
        void onSetupUpdateEnd(bool changed) override
        {
            LoggingUpdateListener::onSetupUpdateEnd(changed);
            if (onEnd)
                onEnd();
        }
        std::function<void()> onEnd;
    } first(firstLog);
    LoggingUpdateListener second(secondLog);
    model().addUpdateListener(&first);
    model().addUpdateListener(&second);
    // "second" was added after "first" and is therefore still waiting for its end call when it is
    // removed; its log stops at "begin". The callback runs again at the second endInsert(), so
    // removing a listener that is already gone has to do no harm.
    first.onEnd = [&] { model().removeUpdateListener(&second); };

    model().beginInsert();
    model().endInsert();
    model().beginInsert();
    model().endInsert();
    EXPECT_THAT(firstLog, ElementsAre("begin", "end", "begin", "end"));
    EXPECT_THAT(secondLog, ElementsAre("begin"));
    model().removeUpdateListener(&first);
}

TEST_F(SetupModelTest, AHistoryThatRefusesEditingLeavesNoBracketOpen)
{
    CallLog log;
    LoggingUpdateListener updates(log);
    model().addUpdateListener(&updates);
    // This handler throws when a macro is begun, which tests the path where the bracket is already
    // open but the history refuses.
    model().setUndoHandler(&kelm::DisallowEditingUndoHandler::instance());
    struct Form
    {
        const char* name;
        std::function<void(SetupModel&)> begin;
    } forms[] = {
        {"by name", [](SetupModel& m) { m.beginUndoMacro(kelm::String(L"Edit")); }},
        {"prepared", [](SetupModel& m) { m.beginUndoMacro(std::make_unique<kelm::MacroCommand>(L"Edit")); }},
        {"named scope", [](SetupModel& m) { kelm::SetupUndoScope scope(m, kelm::String(L"Edit")); }},
    };
    for (const Form& form : forms) {
        log.clear();
        EXPECT_THROW(form.begin(model()), kelm::EditingNotAllowedError) << form.name;
        EXPECT_FALSE(model().isInserting()) << form.name;
        // "begin" shows that the bracket is opened before the history is asked. The "end" must
        // follow despite the exception, or the model would hold back events from then on.
        EXPECT_THAT(log, ElementsAre("begin", "end")) << form.name;
    }
    // Reopening answers false here instead of throwing, and leaves no bracket behind.
    EXPECT_FALSE(model().openPriorUndoMacro());
    EXPECT_EQ(model().undoPosition(), 0);
    model().setUndoHandler(nullptr);
    model().removeUpdateListener(&updates);
}

TEST_F(SetupUndoTest, AListenerThatThrowsAtTheEndOfAStepLeavesNoMacroOpen)
{
    struct Thrower : SetupUpdateListener
    {
        void onSetupUpdateBegin() override {}
        void onSetupUpdateEnd(bool changed) override
        {
            // Fails only at an end that reports a change, which is after the edit has been
            // delivered; ends without a change pass.
            if (changed && armed)
                throw std::runtime_error("listener failed");
        }
        bool armed = true;
    } thrower;
    model().addUpdateListener(&thrower);
    const std::size_t before = historyRows(m_history).size();

    for (const bool named : {true, false}) {
        thrower.armed = true;
        model().beginUndoMacro(kelm::String(L"Broken"));
        channel(0)->setString(VID_NAME, named ? L"named" : L"plain");
        // Both forms of ending are tried, by name first and then plain. The listener's exception
        // has to reach the caller, but only after the bracket and the macro have been closed.
        EXPECT_THROW(named ? model().endUndoMacro(kelm::String(L"Broken")) : model().endUndoMacro(),
                     std::runtime_error);
        EXPECT_FALSE(model().isInserting()) << named;
        EXPECT_FALSE(m_history.isInUndoMacro()) << named;
    }
    // Each failed end kept its own step, and the next edit is a step of its own.
    thrower.armed = false;
    edit(L"After", [&] { channel(0)->setString(VID_NAME, L"after"); });
    // The three new rows are the two "Broken" steps and "After". Had a macro stayed open, the
    // later edits would have joined it and fewer rows would appear.
    EXPECT_EQ(historyRows(m_history).size(), before + 3);
    m_history.undo();
    // Undoing "After" leads back to "plain", the value of the second round, so the step whose end
    // failed still kept its change.
    EXPECT_EQ(nameOf(0), kelm::String(L"plain"));
    model().removeUpdateListener(&thrower);
}
