/*
 * Drives properties whose policy wraps each set in an undo scope, and checks what ends up in the
 * history. A set goes from the property to the policy, which opens a macro on the document, and on
 * to the Gauge setter, which records a command and stores; the macro then closes under a name made
 * from label and value. HistoryTarget::calls shows the scopes opened and historyRows the steps
 * kept, so the two can be told apart. History, document, gauge and property are declared in that
 * order because each refers to the one before it.
 */
#include "model/kelm_undopropertypolicy.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertyaccessor.h"
#include "model/kelm_propertyundoscope.h"
#include "model/kelm_setupundoscope.h"
#include "test_propertyhelpers.h"
#include "test_undohelpers.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using kelm::CommandHistory;
using kelm::RCPtr;
using kelm::String;
using kelm::UndoPropertyPolicy;
using testsupport::HistoryTarget;
using testsupport::historyRows;
using testsupport::IntPolicy;
using testsupport::ReportCollector;
using testsupport::TextPolicy;
using Rows = std::vector<std::string>;

namespace {

// Puts a value back and forth, as the setup's storage commands do.
template <class V>
class ChangeCommand : public kelm::Command
{
public:
    // Binds to the owner's field and copies both values. The command must therefore not run once
    // the owner is gone.
    ChangeCommand(V& slot, V before, V after) : m_slot(slot), m_before(std::move(before)), m_after(std::move(after)) {}
    void redo() override { m_slot = m_after; }
    void undo() override { m_slot = m_before; }
    String text() const override { return L"change"; }

private:
    V& m_slot;
    V m_before;
    V m_after;
};

// An owner in a document: every change of its storage is recorded into the document.
class Gauge : public kelm::GuardedObject
{
public:
    explicit Gauge(HistoryTarget& document) : m_document(document) {}

    int width() const { return m_width; }
    void setWidth(int width)
    {
        // Must come before the assignment: the first argument binds to the field while the second
        // copies its old value, so a set from 10 to 120 is recorded as 10 and 120. The store is
        // done here in any case, because record drops the command while the document executes.
        m_document.record(std::make_unique<ChangeCommand<int>>(m_width, m_width, width));
        m_width = width;
        // The hook has to stay the last step. Tests let it throw, drop the property or destroy
        // this gauge, so no member may be touched after it.
        if (afterSetWidth)
            afterSetWidth(width);
    }
    const String& title() const { return m_title; }
    void setTitle(const String& title)
    {
        m_document.record(std::make_unique<ChangeCommand<String>>(m_title, m_title, title));
        m_title = title;
    }

    std::function<void(int)> afterSetWidth;

private:
    HistoryTarget& m_document;
    // The value tests expect back after an undo.
    int m_width = 10;
    String m_title;
};

using WidthAccessor = kelm::PropertyAccessorMfn<Gauge, int (Gauge::*)() const, void (Gauge::*)(int)>;
using WidthProperty = kelm::Property2<WidthAccessor, UndoPropertyPolicy<IntPolicy>>;
using TitleAccessor =
    kelm::PropertyAccessorMfn<Gauge, const String& (Gauge::*)() const, void (Gauge::*)(const String&)>;
using TitleProperty = kelm::Property2<TitleAccessor, UndoPropertyPolicy<TextPolicy>>;

// As the owner's property set makes them: the document filled into the policy.
RCPtr<WidthProperty> widthProperty(Gauge& gauge, kelm::UndoTarget* document, const wchar_t* label = L"Width")
{
    // The document may be null, which gives a property without an undo target. The label, not the
    // property name, appears in the step names.
    UndoPropertyPolicy<IntPolicy> policy;
    policy.setUndoTarget(document);
    return RCPtr<WidthProperty>(new WidthProperty(WidthAccessor(&gauge, &Gauge::width, &Gauge::setWidth),
                                                  kelm::makePropertyDescription(L"width", label, L""), policy));
}

RCPtr<TitleProperty> titleProperty(Gauge& gauge, kelm::UndoTarget* document)
{
    UndoPropertyPolicy<TextPolicy> policy;
    policy.setUndoTarget(document);
    return RCPtr<TitleProperty>(new TitleProperty(TitleAccessor(&gauge, &Gauge::title, &Gauge::setTitle),
                                                  kelm::makePropertyDescription(L"title", L"Title", L""), policy));
}

} // namespace

TEST(UndoPropertyPolicy, ASetIsOneNamedUndoStep)
{
    CommandHistory history;
    HistoryTarget document(history);
    Gauge gauge(document);
    auto width = widthProperty(gauge, &document);
    int signals = 0;
    width->valueChangedSignal.connect([&signals](int) { ++signals; });

    width->setIfDifferent(120);
    EXPECT_EQ(gauge.width(), 120);
    EXPECT_EQ(signals, 1);
    EXPECT_EQ(document.calls, (Rows{"begin", "end Set Width to 120"}));
    // Row 0 is the state before any step, so a history with one step has two rows and an empty one
    // has a rowCount of 1.
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Set Width to 120"}));
    history.undo();
    EXPECT_EQ(gauge.width(), 10);
}

TEST(UndoPropertyPolicy, TheStepNameUsesTheLabelAndAShortenedValueText)
{
    // A value text of sixteen characters passes whole. Seventeen are cut to the first thirteen
    // plus an ellipsis: "seventeen chars!!" becomes "seventeen cha" and the ellipsis.
    struct Case
    {
        const wchar_t* value;
        const wchar_t* step;
    } cases[] = {
        {L"sixteen chars ok", L"Set Title to sixteen chars ok"},
        {L"seventeen chars!!", L"Set Title to seventeen cha\u2026"},
        {L"", L"Set Title to "},
    };
    for (const Case& c : cases) {
        CommandHistory history;
        HistoryTarget document(history);
        Gauge gauge(document);
        // A fresh title is empty, so without this the case with the empty value would set nothing.
        // The direct call opens no scope and records a step of its own in row 1, which puts the
        // step under test in row 2.
        gauge.setTitle(L"old");
        auto title = titleProperty(gauge, &document);
        title->setValueText(c.value);
        EXPECT_EQ(history.displayText(kelm::ModelIndex(2, 0), kelm::ValueRole::DisplayText), String(c.step))
            << String(c.value).toUtf8();
    }
}

TEST(UndoPropertyPolicy, TheStepNamesGoThroughTheTextHook)
{
    // Has to be installed before the history is made. The rows are read after the hook is removed
    // and still carry the prefix, so the texts are translated when they are created, not when they
    // are shown.
    kelm::textHookInstance().install(nullptr, [](void*, const String& text) -> String { return L"de:" + text; });
    CommandHistory history;
    HistoryTarget document(history);
    Gauge gauge(document);
    auto width = widthProperty(gauge, &document);
    width->setIfDifferent(120);
    // Armed only after the first set, so 120 gets the full name. The second set loses its property
    // before the step is named and falls back to the general text, which goes through the hook
    // too.
    gauge.afterSetWidth = [&width](int) { width.reset(); };
    WidthProperty* raw = width.get();
    raw->setIfDifferent(130);
    kelm::textHookInstance().remove();
    EXPECT_EQ(historyRows(history), (Rows{"de:Original State", "de:Set Width to 120", "de:Property Change"}));
}

TEST(UndoPropertyPolicy, ASetterThatDestroysItsPropertyLeavesAPropertyChangeStep)
{
    CommandHistory history;
    HistoryTarget document(history);
    Gauge gauge(document);
    auto width = widthProperty(gauge, &document);
    int signals = 0;
    width->valueChangedSignal.connect([&signals](int) { ++signals; });
    // The owner rebuilds its property list.
    gauge.afterSetWidth = [&width](int) { width.reset(); };
    // The hook empties width while the set is still running, so the call goes through a plain
    // pointer. After the setter returns, the property can give neither label nor value, and its
    // listeners hear nothing.
    WidthProperty* raw = width.get();
    raw->setIfDifferent(120);
    EXPECT_EQ(width, nullptr);
    EXPECT_EQ(signals, 0);
    // The gauge had already recorded its change, so the macro is not empty and stays as a step.
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Property Change"}));
    EXPECT_EQ(gauge.width(), 120);
}

TEST(UndoPropertyPolicy, AnOwnerDestroyedByItsOwnSetterEndsTheSetQuietly)
{
    ReportCollector collector;
    CommandHistory history;
    HistoryTarget document(history);
    auto gauge = std::make_unique<Gauge>(document);
    auto width = widthProperty(*gauge, &document);
    int signals = 0;
    width->valueChangedSignal.connect([&signals](int) { ++signals; });
    // The last thing the setter does is to make its owner go away.
    gauge->afterSetWidth = [&gauge](int) { gauge.reset(); };
    EXPECT_NO_THROW(width->setIfDifferent(120));
    EXPECT_TRUE(width->isDetached());
    EXPECT_EQ(signals, 0);
    EXPECT_TRUE(collector.reports.empty());
    // Only the names are read. The recorded command refers to a field of the destroyed gauge, so
    // this test must not undo.
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Property Change"}));
}

TEST(UndoPropertyPolicy, WithoutATargetASetThrowsAndChangesNothing)
{
    CommandHistory history;
    HistoryTarget document(history);
    Gauge gauge(document);
    auto width = widthProperty(gauge, nullptr);
    // The scope is asked for before anything is stored, so the exception leaves the gauge at 10
    // and the history without a step.
    EXPECT_EQ(testsupport::thrownMessage([&] { width->setIfDifferent(120); }),
              String(L"No setup object for undo scope."));
    EXPECT_THROW(width->setValueText(L"120"), kelm::InternalException);
    EXPECT_EQ(gauge.width(), 10);
    EXPECT_EQ(history.rowCount(), 1);
    // Setting the value it has is no set at all.
    EXPECT_NO_THROW(width->setIfDifferent(10));
}

TEST(UndoPropertyPolicy, ASetWhileTheTargetExecutesChangesTheValueOnly)
{
    CommandHistory history;
    HistoryTarget document(history);
    Gauge gauge(document);
    auto width = widthProperty(gauge, &document);
    // The document now answers that undo is executing. The policy opens no scope, and the gauge's
    // own record call drops its command.
    document.executing = true;
    width->setIfDifferent(120);
    EXPECT_EQ(gauge.width(), 120);
    EXPECT_TRUE(document.calls.empty());
    EXPECT_EQ(history.rowCount(), 1);
}

TEST(UndoPropertyPolicy, ASetReplayedByACommandRecordsNothing)
{
    testsupport::RunLog log;
    CommandHistory history;
    HistoryTarget document(history);
    Gauge gauge(document);
    auto width = widthProperty(gauge, &document);
    auto replay = testsupport::logged("Replay", log);
    // When redo runs this hook, the history reports itself as executing and the document passes
    // that on. The set inside must change the value without recording, or a replay would alter the
    // history it is running from.
    replay->onRedo = [&width] { width->setIfDifferent(120); };
    history.addUndoCommand(std::move(replay));
    history.undo();
    history.redo();
    EXPECT_EQ(gauge.width(), 120);
    EXPECT_TRUE(document.calls.empty());
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Replay"}));
}

TEST(UndoPropertyPolicy, SettingTheCurrentValueOpensNoScope)
{
    CommandHistory history;
    HistoryTarget document(history);
    Gauge gauge(document);
    auto width = widthProperty(gauge, &document);
    // Both ways in, by value and by text, compare with the current 10 first and stop there.
    width->setIfDifferent(10);
    width->setValueText(L"10");
    EXPECT_TRUE(document.calls.empty());
    EXPECT_EQ(history.rowCount(), 1);
}

TEST(UndoPropertyPolicy, AFailedSetIsReportedAndKeepsWhatItRecorded)
{
    ReportCollector collector;
    CommandHistory history;
    HistoryTarget document(history);
    Gauge gauge(document);
    auto width = widthProperty(gauge, &document);
    std::vector<int> signalled;
    width->valueChangedSignal.connect([&signalled](int value) { signalled.push_back(value); });
    // The owner stores, records, and then refuses.
    gauge.afterSetWidth = [](int) { throw kelm::Exception(L"Width is locked"); };

    EXPECT_NO_THROW(width->setIfDifferent(120));
    EXPECT_EQ(collector.reports, (Rows{"Width is locked"}));
    EXPECT_EQ(signalled, (std::vector<int>{120}));
    EXPECT_FALSE(history.isInUndoMacro());
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Set Width to 120"}));
}

TEST(UndoPropertyPolicy, AFailedSetThatRecordedNothingLeavesNoStep)
{
    ReportCollector collector;
    CommandHistory history;
    HistoryTarget document(history);
    using Getter = std::function<int()>;
    using Setter = std::function<void(const int&)>;
    using Refused = kelm::Property2<kelm::PropertyAccessor<Getter, Setter>, UndoPropertyPolicy<IntPolicy>>;
    UndoPropertyPolicy<IntPolicy> policy;
    policy.setUndoTarget(&document);
    // The owner refuses the value before it stores or records anything.
    RCPtr<Refused> refused(new Refused(
        kelm::PropertyAccessor<Getter, Setter>([] { return 1; }, [](const int&) { throw std::out_of_range("no room"); }),
        kelm::makePropertyDescription(L"n", L"N", L""), policy));
    refused->setIfDifferent(2);
    EXPECT_EQ(collector.reports, (Rows{"no room"}));
    // The step is named from the value read back, not the one asked for: 2 was set, but the name
    // says 1. The macro recorded nothing, so it is dropped and rowCount stays 1.
    EXPECT_EQ(document.calls, (Rows{"begin", "end Set N to 1"}));
    EXPECT_EQ(history.rowCount(), 1);
    EXPECT_FALSE(history.isInUndoMacro());
}

TEST(UndoPropertyPolicy, AfterTheOwnerIsGoneASetDoesNothingAndThrowsNothing)
{
    ReportCollector collector;
    CommandHistory history;
    HistoryTarget document(history);
    auto gauge = std::make_unique<Gauge>(document);
    auto width = widthProperty(*gauge, &document);
    gauge.reset();
    // The property is still there but detached. Sets by value or text give up silently, while
    // reading the value directly throws.
    EXPECT_NO_THROW(width->setIfDifferent(120));
    EXPECT_NO_THROW(width->setValueText(L"120"));
    EXPECT_EQ(testsupport::thrownMessage([&] { width->value(); }), String(L"Object Expired"));
    EXPECT_TRUE(collector.reports.empty());
    EXPECT_EQ(history.rowCount(), 1);
    EXPECT_FALSE(history.isInUndoMacro());

    // Straight through the policy's store step: the scope opens, nothing is written, and the
    // empty macro is dropped.
    width->valuePolicy().set(*width, 130);
    EXPECT_EQ(document.calls, (Rows{"begin", "end Property Change"}));
    EXPECT_EQ(history.rowCount(), 1);
}

TEST(UndoPropertyPolicy, NestedSetsBecomeOneStep)
{
    CommandHistory history;
    HistoryTarget document(history);
    Gauge gauge(document);
    auto width = widthProperty(gauge, &document);
    auto title = titleProperty(gauge, &document);
    // A setter that sets another property of the same document.
    gauge.afterSetWidth = [&title](int value) { title->setValueText(L"wide " + String::number(value)); };
    width->setIfDifferent(120);
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Set Width to 120"}));
    // Entries count the steps alone, so entry 0 is row 1 of the rows above.
    const auto* step = dynamic_cast<const kelm::MacroCommand*>(history.entryCommand(0));
    ASSERT_NE(step, nullptr);
    // The width change and what the title set recorded, in one macro. A single undo therefore
    // restores both.
    EXPECT_EQ(step->count(), 2u);

    history.undo();
    EXPECT_EQ(gauge.width(), 10);
    EXPECT_EQ(gauge.title(), String());
}

TEST(UndoPropertyPolicy, SetsInsideACallersScopeJoinItsStep)
{
    CommandHistory history;
    HistoryTarget document(history);
    Gauge gauge(document);
    auto width = widthProperty(gauge, &document);
    auto title = titleProperty(gauge, &document);
    {
        kelm::SetupUndoScope scope(document, L"Resize Gauge");
        width->setIfDifferent(120);
        title->setValueText(L"Big");
    }
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Resize Gauge"}));
    history.undo();
    EXPECT_EQ(gauge.width(), 10);
    EXPECT_EQ(gauge.title(), String());
}

TEST(PropertyUndoScope, MovedScopeNamesAndEndsOnce)
{
    CommandHistory history;
    HistoryTarget document(history);
    Gauge gauge(document);
    auto width = widthProperty(gauge, &document);
    UndoPropertyPolicy<IntPolicy> policy;
    policy.setUndoTarget(&document);
    {
        // Opens the scope straight from the policy, without a set, so the direct setWidth below is
        // recorded into its macro.
        kelm::PropertyUndoScope scope = policy.undoScope(*width);
        EXPECT_EQ(scope.property(), width.get());
        gauge.setWidth(50);
        // Both objects are destroyed at the end of the block, but only the one moved to may close
        // the macro: calls must show a single end.
        kelm::PropertyUndoScope taken(std::move(scope));
        // The text is read from the property at this moment, which is why it says 50 although the
        // scope was opened at 10.
        EXPECT_EQ(kelm::propertyChangeText(taken), String(L"Set Width to 50"));
    }
    EXPECT_EQ(document.calls, (Rows{"begin", "end Set Width to 50"}));
    EXPECT_THROW(UndoPropertyPolicy<IntPolicy>().undoScope(*width), kelm::InternalException);
}

TEST(UndoPropertyPolicy, TheLabelAndTheValueTextStandInTheStepNameAsTheyAre)
{
    CommandHistory history;
    HistoryTarget document(history);
    Gauge gauge(document);
    // "%1" looks like a placeholder of the step text. Label and value have to be filled in
    // together: inserting the value after the label would turn "Duty %1" into "Duty 120".
    auto duty = widthProperty(gauge, &document, L"Duty %1");
    duty->setIfDifferent(120);
    auto title = titleProperty(gauge, &document);
    title->setValueText(L"50%0 %1");
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Set Duty %1 to 120", "Set Title to 50%0 %1"}));
}

TEST(UndoPropertyPolicy, AFailureThatLeavesTheSetStillClosesTheStep)
{
    // Derived from nothing, so no handler for kelm or standard exceptions can catch it.
    struct NotStandard
    {
    };
    struct Case
    {
        const char* what;
        // Prepares the failure on a fresh property and gauge before the set runs.
        std::function<void(WidthProperty&, Gauge&)> arm;
    } cases[] = {
        {"the setter throws outside the standard family",
         [](WidthProperty&, Gauge& gauge) { gauge.afterSetWidth = [](int) { throw NotStandard(); }; }},
        {"a change listener throws after the store",
         [](WidthProperty& width, Gauge&) {
             // The listener runs after the store, and its exception reaches the caller even though
             // it is a standard one. A std::out_of_range thrown by a setter is reported instead.
             width.valueChangedSignal.connect([](int) { throw std::runtime_error("editor failed"); });
         }},
    };
    for (const Case& c : cases) {
        ReportCollector collector;
        CommandHistory history;
        HistoryTarget document(history);
        Gauge gauge(document);
        auto width = widthProperty(gauge, &document);
        c.arm(*width, gauge);
        bool threw = false;
        // The two cases throw unrelated types, so the test catches everything and notes only that
        // something came through.
        try {
            width->setIfDifferent(120);
        } catch (...) {
            threw = true;
        }
        EXPECT_TRUE(threw) << c.what;
        EXPECT_TRUE(collector.reports.empty()) << c.what;
        // The macro must be closed while the exception unwinds. If it stayed open, later edits
        // would join this step.
        EXPECT_FALSE(history.isInUndoMacro()) << c.what;
        EXPECT_EQ(historyRows(history), (Rows{"Original State", "Set Width to 120"})) << c.what;
        // The step is complete despite the failure, so undoing it brings back 10.
        history.undo();
        EXPECT_EQ(gauge.width(), 10) << c.what;
    }
}

TEST(UndoPropertyPolicy, ASetInsideAnOpenMacroOpensNoneUnlessTheNextStepIsToBeNamed)
{
    CommandHistory history;
    HistoryTarget document(history);
    Gauge gauge(document);
    auto width = widthProperty(gauge, &document);
    // Opened on the history directly, so it does not show in the document's calls. The set to 20
    // finds a macro open and only adds its command.
    history.beginUndoMacro(String(L"Drag"));
    width->setIfDifferent(20);
    EXPECT_TRUE(document.calls.empty());

    // The function returns a reference to a flag that the next scope uses up, as the check after
    // the set shows. It has to be raised right before the set it is meant for.
    kelm::SetupUndoScope::nameNextUndoMacro() = true;
    width->setIfDifferent(30);
    EXPECT_FALSE(kelm::SetupUndoScope::nameNextUndoMacro());
    EXPECT_EQ(document.calls, (Rows{"begin", "end Set Width to 30"}));
    history.endUndoMacro();
    // The macro named for 30 is nested in "Drag" and gets no row. One undo takes back both sets,
    // from 30 past 20 to 10.
    EXPECT_EQ(historyRows(history), (Rows{"Original State", "Drag"}));
    history.undo();
    EXPECT_EQ(gauge.width(), 10);
}

namespace {

// A document without a history: its scopes are update brackets only (position -1).
class BracketOnlyTarget : public HistoryTarget
{
public:
    using HistoryTarget::HistoryTarget;
    // The inherited begin and end still log their calls and reach the history. What differs from
    // the base is only the answer to these two queries.
    kelm::UndoHandler* undoHandler() const override { return nullptr; }
    std::int32_t undoPosition() const override { return -1; }
};

} // namespace

// A set names its step after the property and its new value only where a history keeps the
// step; without one the bracket closes unnamed, and the value is stored all the same.
TEST(PropertyUndoScope, OnlyADocumentWithAHistoryHasTheStepNamed)
{
    struct Case
    {
        const char* name;
        bool history;
        Rows calls;
    };
    for (const Case& c : {Case{"history", true, Rows{"begin", "end Set Width to 50"}},
                          Case{"bracket only", false, Rows{"begin", "end"}}}) {
        SCOPED_TRACE(c.name);
        CommandHistory history;
        HistoryTarget withHistory(history);
        BracketOnlyTarget bracketOnly(history);
        // Bound as a reference to the base, so the overrides of the bracket-only target stay in
        // effect. Both targets share one history, but each round uses just one of them.
        HistoryTarget& document = c.history ? withHistory : bracketOnly;
        Gauge gauge(document);
        auto width = widthProperty(gauge, &document);
        width->setValueText(L"50");
        EXPECT_EQ(gauge.width(), 50);
        // With a handler the scope closes through the overload that takes the text, giving "end
        // Set Width to 50". Without one it uses the plain overload, which logs "end".
        EXPECT_EQ(document.calls, c.calls);
    }
}
