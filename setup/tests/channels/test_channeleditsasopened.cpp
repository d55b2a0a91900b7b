// Whatever the user edits through the channel models (removals, sources, filter chains,
// sensors, units modes, names that other channels bear), the edit, its undo and its redo each
// leave the live channels and rows as the same setup saved and opened afresh shows them, with
// nothing left dirty.
#include "channels/test_channelasopenedfixture.h"
#include "channels/test_unitsvalues.h"

#include "channels/setup_inputmodifierchain.h"
#include "document/setup_fatalerror.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace unitstest;

// One edit on a setup made for it.
struct EditCase
{
    const char* name;
    std::vector<Wire> wires;
    std::function<void()> change;
    std::function<void()> build = {};
};

class ChannelEditsAsOpenedTest : public ChannelAsOpenedTest
{
protected:
    // A setup of its own holding the channels, wired, and whatever the case builds on them,
    // with none of that in the history: the edit under test is the only step to undo.
    void start(const std::vector<std::string>& names, const std::vector<Wire>& wires,
               const std::function<void()>& build = {})
    {
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
        make(names, wires);
        if (build)
            build();
        m_history.clearUndo();
        expectCleanAndAsOpened("made");
    }

    // Each case on a setup of the channels made for it.
    void expectEachAsOpened(const std::vector<std::string>& names, const std::vector<EditCase>& cases)
    {
        expectEachCase<EditCase>(
            cases, [&](const EditCase& c) { start(names, c.wires, c.build); },
            [this](const std::string& step) { expectCleanAndAsOpened(step); });
    }

    kelm::GuardedPtr<UnifiedChannel> unified(const std::string& name)
    {
        return kelm::GuardedPtr<UnifiedChannel>(&rowNamed(name));
    }

    // The units mode, whether the sensor is shared and the sensor's name are stored too, and
    // the fixture's own picture leaves them out.
    std::string extraPicture(const SetupChannel& channel) const override
    {
        return " mode " + std::to_string(channel.unitsMode()) + (channel.isSensorShared() ? " shared" : " own")
               + " sensor " + channel.sensorName().toUtf8();
    }
};

} // namespace

// A channel taken out of a chain, off its end, under two readers or at a diamond's corner,
// with members of its own or modifiers on either side, whether through its main member or the
// rows: the readers left behind read what an open of the setup finds, and the undo brings the
// channel back with its readers.
TEST_F(ChannelEditsAsOpenedTest, RemovingAChannelLeavesItsReadersAsAnOpenFindsThem)
{
    struct Case
    {
        const char* name;
        std::vector<Wire> wires;
        std::vector<const char*> removed;
        std::function<void()> build = {};
    };
    const std::vector<Wire> chain{{"B", 1, "A"}, {"C", 1, "B"}};
    const std::vector<Case> cases{
        {"the middle of A, B, C", chain, {"B"}},
        {"the end of A, B, C", chain, {"C"}},
        {"the head of A, B, C", chain, {"A"}},
        {"a source read by two", {{"B", 1, "A"}, {"C", 1, "A"}}, {"A"}},
        {"one way of a diamond", {{"B", 1, "A"}, {"C", 1, "A"}, {"D", 1, "B"}, {"D", 2, "C"}}, {"B"}},
        {"the second source of a reader of two", {{"C", 1, "A"}, {"C", 2, "B"}}, {"B"}},
        {"both ends of A, B, C at once", chain, {"A", "C"}},
        // Members and modifiers go with it, or stay for the channels still reading through them.
        {"the middle, a text channel", chain, {"B"}, [&] { rowNamed("B").setSensorType(TID_BIT_STRING); }},
        {"the middle, with display units", chain, {"B"},
         [&] {
             rowNamed("A").setUnits(KilometresPerHour);
             rowNamed("B").setUnitsIfAllowed(MetresPerSecond);
         }},
        {"the middle, with a filter on its input", chain, {"B"},
         [&] { inputOf("B", 1).addModifier(InputModifierChain::FilterKind); }},
        {"the head, read through a filter", chain, {"A"},
         [&] { inputOf("B", 1).addModifier(InputModifierChain::FilterKind); }},
    };
    for (const bool throughRows : {false, true}) {
        for (const Case& shape : cases) {
            SCOPED_TRACE(std::string(shape.name) + (throughRows ? ", through the rows" : ", through its main member"));
            start({"A", "B", "C", "D"}, shape.wires, shape.build);
            expectEditUndoAndRedoAsOpened("removed", [&] {
                if (throughRows) {
                    kelm::ModelSelection selection;
                    for (const char* name : shape.removed)
                        selection.add(channels().indexOf(row(name)));
                    channels().removeRows(selection);
                } else if (shape.removed.size() == 1) {
                    // A step of its own.
                    rowNamed(shape.removed.front()).mainChannel()->remove();
                } else {
                    edit([&] {
                        for (const char* name : shape.removed)
                            rowNamed(name).mainChannel()->remove();
                    });
                }
            });
            if (HasFatalFailure())
                return;
        }
    }
}

// Sources set, cleared and moved on inputs 1 and 2, through the setup channel, the row and
// the model's primary source.
TEST_F(ChannelEditsAsOpenedTest, SourcesSetClearedAndMovedLeaveWhatAnOpenGives)
{
    const auto setSource = [&](const char* reader, std::uint16_t input, const char* source) {
        edit([&] {
            channelNamed(reader).setSource(input, source ? row(source) : kelm::GuardedPtr<Channel>());
        });
    };
    const std::vector<EditCase> cases{
        {"input 1 set", {{"C", 1, "A"}}, [&] { setSource("D", 1, "C"); }},
        {"input 2 set", {{"C", 1, "A"}}, [&] { setSource("C", 2, "B"); }},
        {"input 2 set before input 1", {}, [&] { setSource("C", 2, "B"); }},
        {"input 1 cleared under a reader", {{"C", 1, "A"}, {"D", 1, "C"}}, [&] { setSource("C", 1, nullptr); }},
        {"input 2 cleared, input 1 kept", {{"C", 1, "A"}, {"C", 2, "B"}}, [&] { setSource("C", 2, nullptr); }},
        {"input 1 cleared, input 2 kept", {{"C", 1, "A"}, {"C", 2, "B"}}, [&] { setSource("C", 1, nullptr); }},
        {"input 1 moved to another source", {{"C", 1, "A"}, {"D", 1, "C"}}, [&] { setSource("C", 1, "B"); }},
        {"input 2 moved to input 1's source", {{"C", 1, "A"}, {"C", 2, "B"}}, [&] { setSource("C", 2, "A"); }},
        {"a source moved from one reader to another",
         {{"C", 1, "A"}, {"D", 1, "B"}},
         [&] {
             edit([&] {
                 channelNamed("C").setSource(1, kelm::GuardedPtr<Channel>());
                 channelNamed("D").setSource(1, row("A"));
             });
         }},
        {"input 1 set through the row", {{"B", 1, "A"}}, [&] { edit([&] { rowNamed("C").setSource(1, row("B")); }); }},
        {"the primary source moved",
         {{"B", 1, "A"}, {"C", 1, "B"}},
         [&] { channels().setPrimarySource(unified("C"), row("A")); }},
        {"the primary source cleared",
         {{"B", 1, "A"}, {"C", 1, "B"}},
         [&] { channels().setPrimarySource(unified("B"), kelm::GuardedPtr<Channel>()); }},
        // The source's units reach the reader it moved to and leave the one it left.
        {"a source with units moved",
         {{"C", 1, "A"}},
         [&] { setSource("C", 1, "B"); },
         [&] { rowNamed("A").setUnits(Bar); }},
    };
    expectEachAsOpened({"A", "B", "C", "D"}, cases);
}

// Modifiers added, inserted and removed on an input with a reader further down: the modifier
// channels and the channels past them hold what an open gives.
TEST_F(ChannelEditsAsOpenedTest, FilterChainEditsWithAReaderDownstreamLeaveWhatAnOpenGives)
{
    const int Filter = InputModifierChain::FilterKind;
    // B reads A, C reads B; D reads A and B; E stands by.
    const std::vector<Wire> wires{{"B", 1, "A"}, {"C", 1, "B"}, {"D", 1, "A"}, {"D", 2, "B"}};
    const auto oneFilter = [&] { inputOf("B", 1).addModifier(Filter); };
    const std::vector<EditCase> cases{
        {"a filter added", wires, [&] { inputOf("B", 1).addModifier(Filter); }},
        {"a filter added on input 2", wires, [&] { inputOf("D", 2).addModifier(Filter); }},
        {"a second filter added", wires, [&] { inputOf("B", 1).addModifier(Filter); }, oneFilter},
        {"a filter inserted before the first",
         wires,
         [&] {
             InputModifierChain chain = inputOf("B", 1);
             chain.addNewChannel(Filter, chain.firstItem());
         },
         oneFilter},
        {"a colour map added in front of a filter",
         wires,
         [&] { inputOf("B", 1).addModifier(InputModifierChain::ColourMapKind); },
         oneFilter},
        {"the only filter removed",
         wires,
         [&] {
             InputModifierChain chain = inputOf("B", 1);
             chain.removeModifier(chain.firstItem());
         },
         oneFilter},
        {"the filter next to the source removed",
         wires,
         [&] {
             InputModifierChain chain = inputOf("B", 1);
             chain.removeModifier(chain.lastModifier());
         },
         [&] {
             oneFilter();
             oneFilter();
         }},
        {"the chain cleared", wires, [&] { inputOf("B", 1).clear(); }, oneFilter},
        {"the chain's source moved past its filter",
         wires,
         [&] { inputOf("B", 1).setSource(kelm::GuardedPtr<Channel>(&channelNamed("E"))); },
         oneFilter},
        {"the chain's source taken off past its filter",
         wires,
         [&] { inputOf("B", 1).setSource(kelm::GuardedPtr<Channel>()); },
         oneFilter},
        // Units at the source pass the filter or stop at it as an open decides.
        {"a filter added under units", wires, [&] { inputOf("B", 1).addModifier(Filter); },
         [&] { rowNamed("A").setUnits(Bar); }},
    };
    expectEachAsOpened({"A", "B", "C", "D", "E"}, cases);
}

// Sensor types, shared sensors and units modes, on a channel in the middle of A, B, C, with
// units at A: the members a type brings (the raw member of a text channel, the revert member
// of an on-change one) and the units down the line are what an open makes of the store.
TEST_F(ChannelEditsAsOpenedTest, SensorAndUnitsEditsLeaveWhatAnOpenGives)
{
    const std::vector<Wire> wires{{"B", 1, "A"}, {"C", 1, "B"}, {"D", 1, "B"}};
    const auto speedAtA = [&] { rowNamed("A").setUnits(KilometresPerHour); };
    // Units at A, then a row made of another sensor type before the edit.
    const auto speedAtAAnd = [&](const char* name, std::uint16_t sensorType) {
        return [&, name, sensorType] {
            speedAtA();
            rowNamed(name).setSensorType(sensorType);
        };
    };
    const std::vector<EditCase> cases{
        {"a function sensor", wires, [&] { rowNamed("B").setSensorType(TID_FUNCTION); }, speedAtA},
        {"a text sensor", wires, [&] { rowNamed("B").setSensorType(TID_BIT_STRING); }, speedAtA},
        {"an on-change sensor", wires, [&] { rowNamed("B").setSensorType(TID_ON_CHANGE); }, speedAtA},
        {"a text sensor, on the setup channel",
         wires,
         [&] { channelNamed("B").setSensorType(TID_BIT_STRING); },
         speedAtA},
        {"back to a scalar from text, on the setup channel",
         wires,
         [&] { channelNamed("B").setSensorType(TID_SCALAR); },
         speedAtAAnd("B", TID_BIT_STRING)},
        {"a freeze sensor, on the setup channel",
         wires,
         [&] { channelNamed("B").setSensorType(TID_FREEZE); },
         speedAtA},
        {"back to a scalar from text",
         wires,
         [&] { rowNamed("B").setSensorType(TID_SCALAR); },
         speedAtAAnd("B", TID_BIT_STRING)},
        {"the sensor of another shared", wires, [&] { rowNamed("C").setSharedSensor(row("B")); }, speedAtA},
        {"a function sensor of another shared",
         wires,
         [&] { rowNamed("C").setSharedSensor(row("B")); },
         speedAtAAnd("B", TID_FUNCTION)},
        {"a text sensor of another shared",
         wires,
         [&] { rowNamed("C").setSharedSensor(row("B")); },
         speedAtAAnd("B", TID_BIT_STRING)},
        {"a text sensor shared on the setup channel",
         wires,
         [&] { channelNamed("D").setSharedSensor(row("B")); },
         speedAtAAnd("B", TID_BIT_STRING)},
        {"a text sensor pasted",
         wires,
         [&] { rowNamed("C").pasteSensor(rowNamed("B").sensorItem()->storageItem()); },
         speedAtAAnd("B", TID_BIT_STRING)},
        {"a number sensor pasted over text, on the setup channel",
         wires,
         [&] { channelNamed("C").pasteSensor(rowNamed("A").sensorItem()->storageItem()); },
         speedAtAAnd("C", TID_BIT_STRING)},
        {"the sensor shared on the setup channel",
         wires,
         [&] { channelNamed("D").setSharedSensor(row("C")); },
         speedAtA},
        {"units passed through", wires, [&] { rowNamed("B").setUnitsMode(PassthroughMode); }, speedAtA},
        {"the units override on", wires, [&] { rowNamed("B").setUnitsMode(OverrideMode); }, speedAtA},
        {"back to plain from passed through",
         wires,
         [&] { rowNamed("B").setUnitsMode(PlainMode); },
         [&] {
             speedAtA();
             rowNamed("B").setUnitsMode(PassthroughMode);
         }},
        {"display units written", wires, [&] { rowNamed("B").setUnitsIfAllowed(MetresPerSecond); }, speedAtA},
        {"display units taken off",
         wires,
         [&] { rowNamed("B").setUnitsIfAllowed(kelm::units::UnitID()); },
         [&] {
             speedAtA();
             rowNamed("B").setUnitsIfAllowed(MetresPerSecond);
         }},
        {"input units other than the source's",
         wires,
         [&] { rowNamed("B").setInputUnits(MetresPerSecond); },
         speedAtA},
        {"input units on the setup channel",
         wires,
         [&] { channelNamed("B").setInputUnits(MetresPerSecond); },
         speedAtA},
        {"units of another kind at the source",
         wires,
         [&] { rowNamed("A").setUnits(Psi); },
         [&] {
             speedAtA();
             rowNamed("B").setUnitsMode(PassthroughMode);
         }},
    };
    expectEachAsOpened({"A", "B", "C", "D"}, cases);
}

// Names that another channel bears or bore, with readers of both: a rename the model refuses
// changes nothing and records nothing; names handed on through a spare one, or swapped, leave
// every reader on the channel it read, as an open finds it by name.
TEST_F(ChannelEditsAsOpenedTest, NamesTakenFromOtherChannelsLeaveWhatAnOpenGives)
{
    const std::vector<Wire> wires{{"C", 1, "A"}, {"D", 1, "B"}, {"D", 2, "A"}};

    {
        SCOPED_TRACE("a rename to a borne name");
        start({"A", "B", "C", "D"}, wires);
        // Saving is a step of the history too: what counts is that the rename added none.
        const std::vector<std::string> steps = history();
        std::vector<std::string> shown;
        const SetupErrorMessage saved =
            setSetupErrorMessage([&](const kelm::String& text) { shown.push_back(text.toUtf8()); });
        rename("A", "B");
        setSetupErrorMessage(saved);
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(history(), steps);
        expectCleanAndAsOpened("refused");
    }
    {
        SCOPED_TRACE("names handed on");
        start({"A", "B", "C", "D"}, wires);
        expectEditUndoAndRedoAsOpened("B to a spare name", [&] { rename("B", "Spare"); });
        expectEditUndoAndRedoAsOpened("A to the name B bore", [&] { rename("A", "B"); });
        expectEditUndoAndRedoAsOpened("the spare to the name A bore", [&] { rename("Spare", "A"); });
        expectEditUndoAndRedoAsOpened("and back", [&] { rename("A", "Spare"); });
        if (HasFatalFailure())
            return;
    }
    // Told apart by their units and sensors, so that a name on the wrong channel shows.
    const auto markBoth = [&] {
        rowNamed("A").setUnits(Bar);
        rowNamed("B").setSensorType(TID_FUNCTION);
    };
    {
        SCOPED_TRACE("names swapped");
        start({"A", "B", "C", "D"}, wires, markBoth);
        expectEditUndoAndRedoAsOpened("swapped", [&] { channelNamed("A").swapName(channelNamed("B")); });
        if (HasFatalFailure())
            return;
    }
    {
        // Past the model's refusal: the setup channel's own rename takes any name.
        SCOPED_TRACE("a borne name taken by the setup channel");
        start({"A", "B", "C", "D"}, wires, markBoth);
        const auto renameChannel = [&](const char* from, const char* to) {
            kelm::SetupUndoScope scope(model(), kelm::String(L"rename"));
            channelNamed(from).rename(kelm::String::fromUtf8(to), scope);
        };
        expectEditUndoAndRedoAsOpened("A named B", [&] { renameChannel("A", "B"); });
        if (HasFatalFailure())
            return;
    }
}

// One setup taken through every kind of edit in turn, each edit kept for the next: a diamond
// A, B and C, D with E reading its end and F standing by. What each edit leaves behind (a
// conversion, a filter, a raw member, a shared sensor) is what the edits after it meet.
TEST_F(ChannelEditsAsOpenedTest, EditsOneAfterAnotherEachLeaveWhatAnOpenGives)
{
    start({"A", "B", "C", "D", "E", "F"}, {{"B", 1, "A"}, {"C", 1, "A"}, {"D", 1, "B"}, {"D", 2, "C"}, {"E", 1, "D"}});
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"units at the source", [&] { rowNamed("A").setUnits(KilometresPerHour); }},
        {"input units on one way", [&] { rowNamed("B").setInputUnits(MetresPerSecond); }},
        {"a filter on the other way", [&] { inputOf("C", 1).addModifier(InputModifierChain::FilterKind); }},
        {"the source's units of another kind", [&] { rowNamed("A").setUnits(Bar); }},
        {"back to speed at the source", [&] { rowNamed("A").setUnits(KilometresPerHour); }},
        {"the converted way moved to F", [&] { edit([&] { rowNamed("B").setSource(1, row("F")); }); }},
        {"units at F", [&] { rowNamed("F").setUnits(MetresPerSecond); }},
        {"the converted way back on A", [&] { channels().setPrimarySource(unified("B"), row("A")); }},
        {"the end's reader shares its sensor", [&] { rowNamed("E").setSharedSensor(row("D")); }},
        {"the end a text channel", [&] { rowNamed("D").setSensorType(TID_BIT_STRING); }},
        {"the end back to a scalar", [&] { rowNamed("D").setSensorType(TID_SCALAR); }},
        {"display units on the end", [&] { rowNamed("D").setUnitsIfAllowed(MetresPerSecond); }},
        {"the end passes its units through", [&] { rowNamed("D").setUnitsMode(PassthroughMode); }},
        {"the source renamed", [&] { rename("A", "Source"); }},
        {"the end renamed", [&] { rename("D", "End"); }},
        {"the filtered way's filter removed",
         [&] {
             InputModifierChain chain = inputOf("C", 1);
             chain.removeModifier(chain.firstItem());
         }},
        {"the converted way removed", [&] { rowNamed("B").mainChannel()->remove(); }},
        {"the end's second input cleared",
         [&] { edit([&] { rowNamed("End").setSource(2, kelm::GuardedPtr<Channel>()); }); }},
        {"the source removed", [&] { channels().removeRows(kelm::ModelSelection(channels().indexOf(row("Source")))); }},
    };
    for (const auto& [name, change] : steps) {
        expectEditUndoAndRedoAsOpened(name, change);
        if (HasFatalFailure())
            return;
    }
}
