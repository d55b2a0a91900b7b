// A refresh reaches every channel downstream of the one that changed once, after the channels
// it reads, and ends on stored circles. What the channels and rows hold after each edit, its
// undo and its redo must equal what the same setup saved and opened afresh holds, with nothing
// left dirty, whichever order the channels were made in.
#include "channels/test_channelasopenedfixture.h"
#include "channels/test_unitsvalues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace unitstest;

class ChannelRefreshOrderTest : public ChannelAsOpenedTest
{
};

} // namespace

// A feeds D along two ways. Units and names changed at the source or on one way reach the end
// as an open gives them, whichever order the channels (and so every referrer list) are in.
TEST_F(ChannelRefreshOrderTest, ADiamondEndsWithWhatItsSourcesHoldInEveryReferrerOrder)
{
    struct Shape
    {
        const char* name;
        std::vector<Wire> wires;
    };
    const std::vector<Shape> shapes{
        {"through B and C", {{"B", 1, "A"}, {"C", 1, "A"}, {"D", 1, "B"}, {"D", 2, "C"}}},
        // E reads the end, one more step down.
        {"through B and straight", {{"B", 1, "A"}, {"D", 1, "B"}, {"D", 2, "A"}, {"E", 1, "D"}}},
        {"straight and through B", {{"B", 1, "A"}, {"D", 1, "A"}, {"D", 2, "B"}, {"E", 1, "D"}}},
        {"through C, which reads B", {{"B", 1, "A"}, {"C", 1, "B"}, {"D", 1, "C"}, {"D", 2, "B"}}},
    };
    const std::vector<std::vector<std::string>> orders{
        {"A", "B", "C", "D", "E"}, {"E", "D", "C", "B", "A"}, {"A", "C", "B", "E", "D"}, {"D", "B", "E", "A", "C"}};
    std::set<std::vector<std::string>> readerOrders;
    for (const Shape& shape : shapes) {
        for (const std::vector<std::string>& order : orders) {
            std::string step = std::string(shape.name) + ", made";
            for (const std::string& name : order)
                step += " " + name;
            SCOPED_TRACE(step);
            useSetup(newSetupModel(DisplayType));
            model().unitPreferences()->setAutoApply(false);
            make(order, shape.wires);
            m_history.clearUndo();
            expectCleanAndAsOpened("made");
            std::vector<std::string> readers;
            for (const kelm::GuardedPtr<Channel>& reader : rowNamed("A").mainChannel()->referrers())
                readers.push_back(nameOrDash(reader));
            readerOrders.insert(readers);

            expectEditUndoAndRedoAsOpened("units at the source", [&] { rowNamed("A").setUnits(Bar); });
            expectEditUndoAndRedoAsOpened("units on one way", [&] { rowNamed("B").setUnits(Psi); });
            expectEditUndoAndRedoAsOpened("the source renamed", [&] { rename("A", "Source"); });
            expectEditUndoAndRedoAsOpened("one way renamed", [&] { rename("B", "Way"); });
            // Units written on the setup channel, past its row.
            expectEditUndoAndRedoAsOpened("units on the source's channel",
                                          [&] { rowNamed("Source").mainChannel()->setUnits(Psi); });
            expectEditUndoAndRedoAsOpened("units taken off the way", [&] {
                rowNamed("Way").setUnits(kelm::units::UnitID());
            });
            if (HasFatalFailure())
                return;
        }
    }
    // The orders made did reach the refresh as different referrer lists.
    EXPECT_GE(readerOrders.size(), 2u);
}

// A damaged file's circle of references, with a reader of two of its members and a reader of
// that: every edit on or off the circle refreshes to an end, with every channel clean.
TEST_F(ChannelRefreshOrderTest, ACircleWithReadersOffItRefreshesToAnEndAsAnOpenLeavesIt)
{
    struct Case
    {
        int length;
        bool maths;
        bool reversed;
    };
    const std::vector<Case> cases{{2, false, false}, {2, true, false}, {3, false, true}, {3, true, false}, {5, false, false},
                                  {5, true, true}};
    for (const Case& shape : cases) {
        const std::string trace = std::to_string(shape.length) + (shape.maths ? " maths" : " scalar")
                                  + (shape.reversed ? " made backwards" : " made forwards");
        SCOPED_TRACE(trace);
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
        // K0 reads K1, …, the last reads K0; R reads K0 and the last; T reads R; Outside
        // stands by to break the circle.
        const auto member = [&](int k) { return "K" + std::to_string((k + shape.length) % shape.length); };
        std::vector<std::string> names;
        std::vector<Wire> wires;
        for (int k = 0; k < shape.length; ++k)
            names.push_back(member(k));
        names.push_back("R");
        names.push_back("T");
        names.push_back("Outside");
        if (shape.reversed)
            std::reverse(names.begin(), names.end());
        for (int k = 0; k < shape.length; ++k)
            wires.push_back({member(k), 1, member(k + 1)});
        wires.push_back({"R", 1, "K0"});
        wires.push_back({"R", 2, member(-1)});
        wires.push_back({"T", 1, "R"});
        make(names, wires, shape.maths);
        m_history.clearUndo();
        expectCleanAndAsOpened("made");
        expectEditUndoAndRedoAsOpened("a member renamed", [&] { rename("K0", "First"); });
        expectEditUndoAndRedoAsOpened("units on the last member", [&] { rowNamed(member(-1)).setUnits(Bar); });
        expectEditUndoAndRedoAsOpened("units on the reader", [&] { rowNamed("R").setUnits(Psi); });
        expectEditUndoAndRedoAsOpened("the reader renamed", [&] { rename("R", "Reader"); });
        // The circle opened and, by the undo, closed again.
        expectEditUndoAndRedoAsOpened("the circle opened", [&] {
            edit([&] { rowNamed("First").mainChannel()->setSource(1, kelm::GuardedPtr<Channel>(&rowNamed("Outside"))); });
        });
        if (HasFatalFailure())
            return;
    }
}

// Shapes where a refresh once per path, or per referrer list entry, would never finish: an
// edit at the far end must reach every channel, once each, and leave what an open gives.
TEST_F(ChannelRefreshOrderTest, WideAndDeepShapesRefreshFromTheFarEndToWhatAnOpenGives)
{
    struct Shape
    {
        const char* name;
        int count;
        // The far end, and where the edit in the middle lands.
        const char* end;
        const char* middle;
        bool lattice;
        bool maths = false;
    };
    const std::vector<Shape> shapes{
        // F0 … F199 read S; T reads the first and last of them.
        {"a fan of 200", 200, "S", "F100", false},
        // L0 … L59, each reading the next two, scalars that show their input 1's units.
        {"a lattice of 60", 60, "L59", "L30", true},
        // The same of maths channels, which read both inputs.
        {"a lattice of 60 maths channels", 60, "L59", "L30", true, true},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
        std::vector<std::string> names;
        std::vector<Wire> wires;
        if (shape.lattice) {
            for (int i = 0; i < shape.count; ++i)
                names.push_back("L" + std::to_string(i));
            for (int i = 0; i + 1 < shape.count; ++i) {
                wires.push_back({names[i], 1, names[i + 1]});
                if (i + 2 < shape.count)
                    wires.push_back({names[i], 2, names[i + 2]});
            }
        } else {
            names.push_back("S");
            for (int i = 0; i < shape.count; ++i)
                names.push_back("F" + std::to_string(i));
            names.push_back("T");
            for (int i = 1; i <= shape.count; ++i)
                wires.push_back({names[i], 1, "S"});
            wires.push_back({"T", 1, names[1]});
            wires.push_back({"T", 2, names[shape.count]});
        }
        make(names, wires, shape.maths);
        m_history.clearUndo();
        expectCleanAndAsOpened("made");
        expectEditUndoAndRedoAsOpened("units at the far end", [&] { rowNamed(shape.end).setUnits(Bar); });
        expectEditUndoAndRedoAsOpened("the far end renamed", [&] { rename(shape.end, "End"); });
        expectEditUndoAndRedoAsOpened("units in the middle", [&] { rowNamed(shape.middle).setUnits(Psi); });
        if (HasFatalFailure())
            return;
    }
}

// A channel that no longer reads another keeps no input link for it, as an open of the setup
// shows, whether or not it sat in a circle and whichever input went.
TEST_F(ChannelRefreshOrderTest, AnInputClearedLeavesTheLinksAnOpenGives)
{
    struct Case
    {
        const char* name;
        std::vector<Wire> wires;
        std::vector<std::uint16_t> cleared;
    };
    const std::vector<Case> cases{
        {"the only input", {{"A", 1, "B"}}, {1}},
        {"the only input, in a circle", {{"A", 1, "B"}, {"B", 1, "A"}}, {1}},
        {"the second of two", {{"A", 1, "B"}, {"A", 2, "C"}}, {2}},
        {"both of two", {{"A", 1, "B"}, {"A", 2, "C"}}, {1, 2}},
    };
    for (const Case& shape : cases) {
        SCOPED_TRACE(shape.name);
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
        make({"A", "B", "C"}, shape.wires);
        m_history.clearUndo();
        expectCleanAndAsOpened("made");
        expectEditUndoAndRedoAsOpened("cleared", [&] {
            edit([&] {
                for (const std::uint16_t input : shape.cleared)
                    rowNamed("A").mainChannel()->setSource(input, kelm::GuardedPtr<Channel>());
            });
        });
        if (HasFatalFailure())
            return;
    }
}
