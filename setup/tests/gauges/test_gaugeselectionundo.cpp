// Changes of the gauge selection as undo steps: their recorder, the steps they make alone and
// inside the edits that cause them (delete, group, ungroup, restacking), how undo and redo put
// the selection back by position once the history's bracket closes, and a step whose page has
// gone.
#include "gauges/setup_gaugeselection.h"
#include "gauges/setup_gaugeselectionundo.h"

#include "gauges/test_gaugetree.h"

#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_repaintfreeze.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using gaugetest::GaugeTreeFixture;
using gaugetest::SwatchGauge;

GaugeRect rect(int x, int y, int w, int h)
{
    return {{x, y}, {w, h}};
}

class SelectionUndoTest : public GaugeTreeFixture
{
protected:
    void page(std::initializer_list<const char*> names)
    {
        int x = 0;
        for (const char* name : names) {
            addItem(SwatchGauge::Code, name, rect(x, 0, 10, 10));
            x += 20;
        }
        makeModel();
        m_selection = m_gauges->selection();
    }
    std::shared_ptr<Gauge> named(const std::string& name) const
    {
        std::vector<const Gauge*> pending{&root()};
        while (!pending.empty()) {
            const Gauge* node = pending.back();
            pending.pop_back();
            for (int i = 0; i < node->childCount(); ++i) {
                std::shared_ptr<Gauge> child = node->childAt(i);
                if (child->name().toUtf8() == name)
                    return child;
                pending.push_back(child.get());
            }
        }
        return nullptr;
    }
    std::string selected() const
    {
        std::string text;
        for (const std::shared_ptr<Gauge>& gauge : m_selection->members())
            text += gauge->name().toUtf8();
        return text;
    }
    std::uint32_t steps() const { return m_history.undoPosition(); }

    std::shared_ptr<GaugeSelection> m_selection;
};

TEST_F(SelectionUndoTest, TheRecorderAlternatesStrictly)
{
    page({"A"});
    const auto fails = [](const auto& call, const char* text) {
        try {
            call();
            ADD_FAILURE() << "no exception for " << text;
        } catch (const kelm::InternalException& e) {
            EXPECT_EQ(e.message().toUtf8(), text);
        }
    };
    GaugeSelectionUndo recorder;
    fails([&] { recorder.end(&m_history); }, "GaugeSelectionUndo::end: invalid selection object");
    fails([&] { recorder.begin(nullptr); }, "Invalid selection object passed to GaugeSelectionUndo::begin");
    recorder.begin(m_selection.get());
    fails([&] { recorder.begin(m_selection.get()); }, "Selection undo scope already active");
    fails([&] { recorder.end(nullptr); }, "Invalid handler object passed to GaugeSelectionUndo::end");
    const std::uint32_t before = steps();
    recorder.end(&m_history);
    EXPECT_TRUE(recorder.isIdle());
    EXPECT_EQ(steps(), before) << "nothing changed: no step";
}

TEST_F(SelectionUndoTest, TwoSelectionsAreTwoStepsAndUndoPutsTheFirstBack)
{
    page({"A", "B"});
    const std::uint32_t start = steps();
    m_selection->select(named("A"));
    m_selection->select(named("B"));
    ASSERT_EQ(steps(), start + 2);
    EXPECT_EQ(lastStep(), "Selection change");
    EXPECT_EQ(m_history.entryCommand(start)->text().toUtf8(), "Selection change");

    int announced = 0;
    kelm::SignalConnection connection =
        m_selection->changed.connect([&announced](const kelm::ModelSelection&) { ++announced; });
    m_history.undo();
    EXPECT_EQ(selected(), "A") << "applied when the history's bracket closed";
    EXPECT_TRUE(m_selection->pendingState().empty());
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(steps(), start + 1) << "the replay records nothing";
    m_history.redo();
    EXPECT_EQ(selected(), "AB");
    m_history.undo();
    m_history.undo();
    EXPECT_EQ(selected(), "");
    connection.disconnect();
}

TEST_F(SelectionUndoTest, MergedStepsUndoToTheOlderBeforeAndRedoToTheNewerAfter)
{
    page({"A", "B", "C"});
    m_selection->select(named("A"));
    const std::string onlyA = m_selection->stateText();
    m_selection->select(named("B"));
    const std::string ab = m_selection->stateText();
    m_selection->select(named("C"));

    GaugeSelectionUndoCommand older(*m_selection, onlyA);   // A -> ABC
    EXPECT_EQ(older.after(), m_selection->stateText());
    m_selection->clear();
    GaugeSelectionUndoCommand newer(*m_selection, ab);   // AB -> none
    ASSERT_TRUE(newer.mergeWith(&older));
    EXPECT_EQ(newer.before(), onlyA);
    kelm::MacroCommand other(kelm::String(L"other"));
    EXPECT_FALSE(newer.mergeWith(&other));

    m_selection->beginNotifyScope();
    newer.undo();
    EXPECT_FALSE(m_selection->select(named("C"))) << "refused while a state is pending";
    m_selection->endNotifyScope();
    EXPECT_EQ(selected(), "A");
    m_selection->beginNotifyScope();
    newer.redo();
    m_selection->endNotifyScope();
    EXPECT_EQ(selected(), "");
}

TEST_F(SelectionUndoTest, APendingStateThatDoesNotReadIsDropped)
{
    page({"A", "B"});
    m_selection->select(named("B"));
    for (const char* text : {"not json", R"({"indices": [[7,0]]})", R"({"indices": [[0,0]]} trailing)"}) {
        m_selection->beginNotifyScope();
        m_selection->setPendingState(text);
        m_selection->endNotifyScope();
        EXPECT_TRUE(m_selection->pendingState().empty()) << text;
        EXPECT_EQ(selected(), "B") << text;
    }
}

TEST_F(SelectionUndoTest, WithoutAHistoryNothingIsRecordedAndTheRecorderStaysFree)
{
    page({"A", "B"});
    m_setup->setUndoHandler(nullptr);
    EXPECT_TRUE(m_selection->select(named("A")));
    EXPECT_TRUE(m_selection->recordsUndo());
    EXPECT_TRUE(m_selection->select(named("B")));
    EXPECT_EQ(selected(), "AB");
}

TEST_F(SelectionUndoTest, DeletingIsOneStepThatHoldsTheSelectionChange)
{
    page({"A", "B", "C"});
    m_selection->select(named("C"));
    m_selection->select(named("A"));
    const std::uint32_t start = steps();
    EXPECT_TRUE(m_selection->deleteSelected());
    EXPECT_EQ(steps(), start + 1);
    EXPECT_EQ(lastStep(), "Delete Gauges");
    EXPECT_EQ(shape(), "B");
    EXPECT_EQ(selected(), "");

    m_history.undo();
    EXPECT_EQ(shape(), "A B C");
    EXPECT_EQ(selected(), "CA") << "selected again by position, in their order";
    EXPECT_TRUE(named("A")->isSelected());

    m_selection->clear();
    m_selection->select(named("B"));
    EXPECT_TRUE(m_selection->deleteSelected());
    EXPECT_EQ(lastStep(), "Delete Gauge");
    EXPECT_FALSE(m_selection->deleteSelected()) << "nothing selected";
}

TEST_F(SelectionUndoTest, GroupingSelectsTheGroupAndOneUndoRestoresTreeAndSelection)
{
    page({"A", "B", "C"});
    m_selection->select(named("A"));
    m_selection->select(named("B"));
    const std::uint32_t start = steps();
    EXPECT_TRUE(m_selection->group());
    EXPECT_EQ(steps(), start + 1);
    EXPECT_EQ(lastStep(), "Group Gauges");
    EXPECT_EQ(shape(), "Group[A B] C");
    EXPECT_EQ(selected(), "Group");
    EXPECT_TRUE(m_selection->pendingState().empty()) << "applied as the step closed";
    EXPECT_EQ(m_selection->indexes().current(), m_gauges->indexOf(*top(0)));

    m_history.undo();
    EXPECT_EQ(shape(), "A B C");
    EXPECT_EQ(selected(), "AB");
    m_history.redo();
    EXPECT_EQ(shape(), "Group[A B] C");
    EXPECT_EQ(selected(), "Group");
}

TEST_F(SelectionUndoTest, UngroupingPutsTheChildrenInTheGroupsPlaceInTheSelection)
{
    addItem(SwatchGauge::Code, "C", rect(60, 0, 10, 10));
    const auto g = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "A", rect(0, 0, 10, 10)), g);
    join(addItem(SwatchGauge::Code, "B", rect(20, 0, 10, 10)), g);
    makeModel();
    m_selection = m_gauges->selection();
    m_selection->select(named("C"));
    m_selection->select(named("G"));
    int freezes = 0;
    const RepaintFreeze::Hook previous = RepaintFreeze::setHook({[&freezes] { ++freezes; }, [] {}});
    EXPECT_TRUE(m_selection->ungroup());
    RepaintFreeze::setHook(previous);
    EXPECT_EQ(freezes, 1);
    EXPECT_EQ(lastStep(), "Ungroup Gauges");
    EXPECT_EQ(shape(), "C A B");
    EXPECT_EQ(named("G"), nullptr);
    EXPECT_EQ(selected(), "CAB");

    m_history.undo();
    EXPECT_EQ(shape(), "C G[A B]");
    EXPECT_EQ(selected(), "CG");
    m_selection->clear();
    m_selection->select(named("C"));
    EXPECT_FALSE(m_selection->ungroup()) << "no group selected";
}

TEST_F(SelectionUndoTest, RestackingFollowsTheGaugesAndUndoesWithThem)
{
    page({"A", "B", "C", "D"});
    m_selection->select(named("B"));
    m_selection->select(named("C"));
    struct Case
    {
        void (GaugeSelection::*command)();
        const char* step;
        const char* shape;
    };
    const std::vector<Case> cases{
        {&GaugeSelection::raise, "Raise Selection", "A D B C"},
        {&GaugeSelection::lower, "Lower Selection", "B C A D"},
        {&GaugeSelection::raiseToTop, "Raise Selection to Top", "A D B C"},
        {&GaugeSelection::lowerToBottom, "Lower Selection to Bottom", "B C A D"},
    };
    for (const Case& c : cases) {
        const std::uint32_t start = steps();
        ((*m_selection).*c.command)();
        EXPECT_EQ(steps(), start + 1) << c.step;
        EXPECT_EQ(lastStep(), c.step);
        EXPECT_EQ(shape(), c.shape);
        EXPECT_EQ(selected(), "BC") << c.step;
        EXPECT_EQ(m_selection->indexes().at(0), m_gauges->indexOf(*named("B"))) << "the rows follow";
        m_history.undo();
        EXPECT_EQ(shape(), "A B C D") << c.step;
        EXPECT_EQ(selected(), "BC") << c.step;
        EXPECT_EQ(m_selection->indexes().at(1), m_gauges->indexOf(*named("C"))) << c.step;
    }
}

TEST_F(SelectionUndoTest, UndoingAStepOfAPageThatWentFailsAndTheHistoryStaysUsable)
{
    page({"A"});
    top(0)->setName(kelm::String(L"Renamed"));
    const std::uint32_t renamed = steps();
    m_selection->select(top(0));
    ASSERT_EQ(steps(), renamed + 1);
    m_selection.reset();
    m_page->setGaugeModel(nullptr);
    m_gauges.reset();
    try {
        m_history.undo();
        FAIL() << "the step's selection is gone";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message().toUtf8(), "Invalid selection object");
    }
    EXPECT_EQ(steps(), renamed);
    m_history.undo();
    EXPECT_EQ(setuptest::nameOf(*m_pageItem->childAt(TID_GAUGE, 0)), "A") << "the rename before it undoes";
    m_history.redo();
    EXPECT_EQ(setuptest::nameOf(*m_pageItem->childAt(TID_GAUGE, 0)), "Renamed");
}

} // namespace
