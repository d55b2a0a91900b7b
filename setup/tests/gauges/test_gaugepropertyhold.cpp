// The hold on a gauge's property set: the rebuilds the held gauge asks for are not queued,
// everything else is.
#include "gauges/setup_gaugepropertyhold.h"

#include "gauges/test_gaugetree.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace gaugetest {
namespace {

// Supplies two separate gauges, so that each test can hold one and see that the other is
// unaffected.
class GaugePropertyHoldTest : public GaugeTreeFixture
{
protected:
    void SetUp() override
    {
        GaugeTreeFixture::SetUp();
        addItem(SwatchGauge::Code, "A");
        addItem(SwatchGauge::Code, "B");
        makeModel();
        // The cast gives null for a gauge of another kind, which the assertion below catches
        // before either pointer is used.
        a = std::dynamic_pointer_cast<SwatchGauge>(top(0));
        b = std::dynamic_pointer_cast<SwatchGauge>(top(1));
        ASSERT_TRUE(a && b);
        // A refresh is asked only of a set that was handed out.
        a->properties();
        b->properties();
    }

    std::shared_ptr<SwatchGauge> a;
    std::shared_ptr<SwatchGauge> b;
};

TEST_F(GaugePropertyHoldTest, OnlyTheHeldGaugesRebuildsAreHeldBack)
{
    struct Case
    {
        const char* name;
        bool holdA;
        bool holdB;
        // Expected growth of the gauge's defines counter during the case, not its total; with A
        // held and B free the pair is 0 and 1.
        int rebuildsOfA;
        int rebuildsOfB;
    } cases[] = {
        {"no hold", false, false, 1, 1},
        {"A held", true, false, 0, 1},
        {"B held", false, true, 1, 0},
        {"both held", true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The gauges live through all the cases and their counters keep growing, so each case
        // measures from its own start.
        const int beforeA = a->defines;
        const int beforeB = b->defines;
        {
            // A null pointer stands for no hold. Both holds end with this block, before the counts
            // are compared, so a rebuild made on release would be counted too.
            std::unique_ptr<GaugePropertyHold> holdA = c.holdA ? std::make_unique<GaugePropertyHold>(*a) : nullptr;
            std::unique_ptr<GaugePropertyHold> holdB = c.holdB ? std::make_unique<GaugePropertyHold>(*b) : nullptr;
            a->refreshProperties();
            b->refreshProperties();
        }
        EXPECT_EQ(a->defines - beforeA, c.rebuildsOfA);
        EXPECT_EQ(b->defines - beforeB, c.rebuildsOfB);
        // Nothing held back is left queued for later.
        a->properties();
        b->properties();
        // Taken after properties(), which may itself rebuild the set. The empty update pair that
        // follows would then reveal a rebuild still waiting in the queue.
        const int afterA = a->defines;
        m_gauges->beginUpdate();
        m_gauges->endUpdate();
        EXPECT_EQ(a->defines, afterA);
    }
}

TEST_F(GaugePropertyHoldTest, TheHoldEndsWithItsScopeAndLeavesTheChangeNotices)
{
    {
        const GaugePropertyHold outer(*a);
        {
            const GaugePropertyHold inner(*b);
            EXPECT_TRUE(GaugePropertyHold::holds(*a));
            EXPECT_TRUE(GaugePropertyHold::holds(*b));
        }
        EXPECT_TRUE(GaugePropertyHold::holds(*a));
        EXPECT_FALSE(GaugePropertyHold::holds(*b));

        const int defines = a->defines;
        const std::size_t reports = m_gauges->changeReports();
        // Asks for both actions in one call: the hold must drop the rebuild, leaving defines as it
        // was, yet let the notice through, raising the reports by one.
        m_gauges->queueRefresh(*a, GaugeModel::RebuildProperties | GaugeModel::NotifyChanged);
        EXPECT_EQ(a->defines, defines);
        EXPECT_EQ(m_gauges->changeReports(), reports + 1);
    }
    EXPECT_FALSE(GaugePropertyHold::holds(*a));
    const int defines = a->defines;
    // The same request that was held back in the scope above now rebuilds once.
    a->refreshProperties();
    EXPECT_EQ(a->defines, defines + 1);
}

TEST_F(GaugePropertyHoldTest, AHoldNotesEveryRebuildOfItsGaugeAskedOrMadeAndNothingElse)
{
    struct Case
    {
        const char* name;
        std::function<void()> act;
        bool changedA;
    } cases[] = {
        {"nothing", [] {}, false},
        {"A asks for a rebuild", [this] { a->refreshProperties(); }, true},
        {"A's set is rebuilt", [this] { a->properties(); }, true},
        {"A is only notified", [this] { m_gauges->queueRefresh(*a, GaugeModel::NotifyChanged); }, false},
        {"B asks for a rebuild", [this] { b->refreshProperties(); }, false},
        {"B's set is rebuilt", [this] { b->properties(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two holds on the same gauge, made anew for each case so that no note carries over.
        GaugePropertyHold outer(*a);
        GaugePropertyHold inner(*a);
        c.act();
        // Every hold on the gauge hears it, and the note is taken once.
        EXPECT_EQ(outer.takeChange(), c.changedA);
        // The outer hold's note has already been taken, so this shows that each hold keeps its
        // own; the second take from the inner one must then find nothing.
        EXPECT_EQ(inner.takeChange(), c.changedA);
        EXPECT_FALSE(inner.takeChange());
    }
}

} // namespace
} // namespace gaugetest
