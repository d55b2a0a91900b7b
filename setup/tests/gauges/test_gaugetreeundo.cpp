// Undo and redo of every structural edit of a page's gauge tree: after each the live tree and the
// storage (item order and group references) agree, undo brings both back to what they were and
// redo to what the edit made, without reloading the page.
#include "gauges/setup_gaugemodel.h"

#include "gauges/test_gaugetree.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using gaugetest::GaugeTreeFixture;
using gaugetest::SwatchGauge;

struct UndoCase
{
    const char* what;
    std::function<void(GaugeModel&)> edit;
    // The tree after the edit, as treeText writes it; empty where a new gauge's name is its
    // kind's own.
    const char* after;
};

// GoogleTest prints a parameter through this operator, so a failing case is reported by its label
// and not as a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const UndoCase& c)
{
    return out << c.what;
}

// Searches depth first in pre-order, a child before its own children. The first match wins, so the
// names on a test page have to be unique; null means not found.
std::shared_ptr<Gauge> named(const Gauge& node, const char* name)
{
    for (int i = 0; i < node.childCount(); ++i) {
        const std::shared_ptr<Gauge> child = node.childAt(i);
        if (child->name().toUtf8() == name)
            return child;
        if (std::shared_ptr<Gauge> inner = named(*child, name))
            return inner;
    }
    return nullptr;
}

// Throws where the overload above returns null, so a mistyped name in the case table fails with
// that name instead of a null dereference inside an edit.
std::shared_ptr<Gauge> named(GaugeModel& model, const char* name)
{
    std::shared_ptr<Gauge> gauge = named(model.root(), name);
    if (!gauge)
        throw std::runtime_error(std::string("no gauge ") + name);
    return gauge;
}

// The cast is unchecked: the name must be that of a group.
std::shared_ptr<GaugeGroup> groupNamed(GaugeModel& model, const char* name)
{
    return std::static_pointer_cast<GaugeGroup>(named(model, name));
}

kelm::ModelSelection rowsOf(GaugeModel& model, const std::vector<const char*>& names)
{
    kelm::ModelSelection selection;
    for (const char* name : names)
        selection.add(model.indexOf(*named(model, name)));
    return selection;
}

class GaugeTreeUndo : public GaugeTreeFixture, public ::testing::WithParamInterface<UndoCase>
{
protected:
    // X G[A B] C D.
    void page()
    {
        addItem(SwatchGauge::Code, "X");
        const auto g = addGroupItem("G");
        join(addItem(SwatchGauge::Code, "A"), g);
        join(addItem(SwatchGauge::Code, "B"), g);
        addItem(SwatchGauge::Code, "C");
        addItem(SwatchGauge::Code, "D");
        makeModel();
    }

    // Pre-order: each node's name, "<" and its parent's name below the top level; "!" marks a
    // node whose item left the setup.
    static void treeText(const Gauge& node, const Gauge* parent, std::string& text)
    {
        // The top-level call passes a null parent, so top-level gauges get no "<" part. A page X
        // G[A] reads X G A<G, the same notation that storeText produces, which lets the two texts
        // be compared directly.
        for (int i = 0; i < node.childCount(); ++i) {
            const std::shared_ptr<Gauge> child = node.childAt(i);
            if (!text.empty())
                text += ' ';
            text += child->name().toUtf8();
            if (parent != nullptr)
                text += '<' + node.name().toUtf8();
            if (child->item() && !child->item()->isAttached())
                text += '!';
            if (child->asGroup() != nullptr)
                treeText(*child, child.get(), text);
        }
    }
    std::string treeText() const
    {
        std::string text;
        treeText(root(), nullptr, text);
        return text;
    }
    // The same from storage: items in order, each with the name of the group its reference names.
    std::string storeText() const
    {
        std::string text;
        // No group is returned when there is none to find, so the loop condition tests the pointer
        // before asking for the size.
        const kelm::RCPtr<SetupGroup> group = m_pageItem->childGroup(TID_GAUGE, false);
        for (std::int32_t i = 0; group && i < group->size(); ++i) {
            const kelm::RCPtr<SetupItem> item = group->itemAt(i);
            auto* const impl = dynamic_cast<SetupItemImpl*>(item.get());
            if (!text.empty())
                text += ' ';
            text += setuptest::nameOf(*item);
            // The nesting is read from the item's own reference and not from the live tree, so a
            // stale reference shows up as a difference between the two texts.
            if (const kelm::RCPtr<SetupItem> owner = impl ? impl->childReference(Gauge::GroupReference) : nullptr)
                text += '<' + setuptest::nameOf(*owner);
        }
        return text;
    }
};

TEST_P(GaugeTreeUndo, UndoAndRedoBringTreeAndStorageBackInStep)
{
    const UndoCase& c = GetParam();
    page();
    const std::string before = treeText();
    ASSERT_EQ(before, "X G A<G B<G C D");
    ASSERT_EQ(storeText(), before);
    const std::uint32_t steps = m_history.undoPosition();

    c.edit(*m_gauges);
    EXPECT_EQ(m_history.undoPosition(), steps + 1) << "one undo step";
    EXPECT_EQ(m_gauges->updateDepth(), 0);
    const std::string after = treeText();
    if (*c.after != '\0') {
        EXPECT_EQ(after, c.after);
    }
    // Without this check an edit that changed nothing would pass in the cases that give no
    // expected tree.
    EXPECT_NE(after, before);
    EXPECT_EQ(storeText(), after);

    // The second round undoes and redoes what the first redo brought back, so it catches gauges or
    // items that survive one trip through the history but not two.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        m_history.undo();
        EXPECT_EQ(treeText(), before) << "undo";
        EXPECT_EQ(storeText(), before) << "undo";
        m_history.redo();
        EXPECT_EQ(treeText(), after) << "redo";
        EXPECT_EQ(storeText(), after) << "redo";
        EXPECT_EQ(m_gauges->updateDepth(), 0);
    }

    // What the live tree shows is what a reopen builds.
    m_gauges->reload();
    EXPECT_EQ(treeText(), after) << "reload";
}

// Grouping D and X puts the group at X, the lower of the two, in front of G. Grouping C with B
// puts it inside G, because B is the lowest and G is its parent. Raising X passes it over G as a
// whole, members included.
const UndoCase undoCases[] = {
    {"add at the top level", [](GaugeModel& m) { m.addGauge(SwatchGauge::Code, {{0, 0}, {10, 10}}); }, ""},
    {"add into a group",
     [](GaugeModel& m) { m.addGauge(SwatchGauge::Code, {{0, 0}, {10, 10}}, *groupNamed(m, "G")); }, ""},
    {"delete a gauge", [](GaugeModel& m) { m.deleteGauge(named(m, "C")); }, "X G A<G B<G D"},
    {"delete a member", [](GaugeModel& m) { m.deleteGauge(named(m, "A")); }, "X G B<G C D"},
    {"delete a group", [](GaugeModel& m) { m.deleteGauge(named(m, "G")); }, "X C D"},
    {"group top-level gauges", [](GaugeModel& m) { m.group({named(m, "D"), named(m, "X")}); },
     "Group X<Group D<Group G A<G B<G C"},
    {"group a member with a top-level gauge", [](GaugeModel& m) { m.group({named(m, "C"), named(m, "B")}); },
     "X G A<G Group<G B<Group C<Group D"},
    {"ungroup", [](GaugeModel& m) { m.ungroup(groupNamed(m, "G")); }, "X A B C D"},
    {"move into a group", [](GaugeModel& m) { m.moveToGroup({named(m, "D")}, *groupNamed(m, "G")); },
     "X G A<G B<G D<G C"},
    {"insert beside a target",
     [](GaugeModel& m) {
         // The scope joins detach and insertGauge into one undo step, which the test demands of
         // each case. It closes at the end of the lambda, before the undo position is compared.
         kelm::SetupUndoScope step(m.setup(), kelm::String(L"Move"));
         const std::shared_ptr<Gauge> d = named(m, "D");
         m.detach(d);
         m.insertGauge(named(m, "A"), d);
     },
     "X G D<G A<G B<G C"},
    {"raise", [](GaugeModel& m) { m.raiseSelection(rowsOf(m, {"X"})); }, "G A<G B<G X C D"},
    {"lower", [](GaugeModel& m) { m.lowerSelection(rowsOf(m, {"B"})); }, "X G B<G A<G C D"},
    {"raise to top", [](GaugeModel& m) { m.raiseSelectionToTop(rowsOf(m, {"G"})); }, "X C D G A<G B<G"},
    {"lower to bottom", [](GaugeModel& m) { m.lowerSelectionToBottom(rowsOf(m, {"D"})); }, "D X G A<G B<G C"},
};

INSTANTIATE_TEST_SUITE_P(EveryEdit, GaugeTreeUndo, ::testing::ValuesIn(undoCases),
                         [](const ::testing::TestParamInfo<UndoCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "ungroup" stays as it is and "delete a gauge" becomes
                             // delete_a_gauge. Two labels that differ only in punctuation would
                             // clash. The cast keeps a negative char away from isalnum, where it
                             // is undefined.
                             std::string name;
                             for (const char ch : std::string(info.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
                             return name;
                         });

} // namespace
