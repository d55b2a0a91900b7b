// The channel lists a user picks from, against a fresh open: after an edit, its undo and its
// redo, every filter view and the unified rows list the channels (and labels) that the same
// setup saved and opened on its own lists, each view in its own model's row order, and every
// name, a name just renamed away included, is found in a view as that open finds it.
//
// The views are taken before the edits and kept, so that the live ones follow the edits
// rather than being built afresh at the comparison. Only what an open must reproduce is
// compared across the two models: the rows' order is the master list's, which after inserts
// differs from the order a load lists, so across models the lists are compared as sets.
#include "channels/test_channelasopenedfixture.h"
#include "channels/test_unitsvalues.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_inputmodifierchain.h"

#include "model/kelm_modelselection.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace unitstest;
using enum ChannelFilterFlag;

// The filters the lists of the editors and pickers ask for.
struct ViewFilter
{
    const char* label;
    ChannelFilterFlags flags;
};

const std::vector<ViewFilter>& viewFilters()
{
    static const std::vector<ViewFilter> filters{
        {"any", ChannelFilterFlags()},
        {"outputs", ChannelFilterFlags(Output)},
        {"numbers", ChannelFilterFlags(NumericOutput)},
        {"text", ChannelFilterFlags(TextOutput)},
        {"raw", ChannelFilterFlags(Raw)},
        {"can", ChannelFilterFlags(CanSource)},
        {"can sources and outputs", Raw | Output | CanSource},
        {"everything hidden too", Raw | Output | Hidden},
    };
    return filters;
}

// One edit on a setup made for it.
struct ViewCase
{
    const char* name;
    std::vector<Wire> wires;
    std::function<void()> change;
    std::function<void()> build = {};
};

class ChannelViewsAsOpenedTest : public ChannelAsOpenedTest
{
protected:
    ~ChannelViewsAsOpenedTest() override { m_views.clear(); }

    // A setup of its own with the channels, a CAN source R, the wires and whatever the case
    // builds, none of it in the history; the views are taken before the edit.
    void start(const std::vector<std::string>& names, const std::vector<Wire>& wires,
               const std::function<void()>& build = {})
    {
        m_views.clear();
        m_seen.clear();
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
        for (const ViewFilter& filter : viewFilters())
            m_views.push_back(model().channelFilterModel(filter.flags));
        make(names, wires);
        rawSource("R");
        master().applyPendingChanges();
        if (build)
            build();
        m_history.clearUndo();
        expectViewsAsOpened("made");
    }

    void expectEachAsOpened(const std::vector<std::string>& names, const std::vector<ViewCase>& cases)
    {
        expectEachCase<ViewCase>(
            cases, [&](const ViewCase& c) { start(names, c.wires, c.build); },
            [this](const std::string& step) { expectViewsAsOpened(step); });
    }

    void expectEditUndoAndRedoOfViewsAsOpened(const std::string& step, const std::function<void()>& change)
    {
        expectEditUndoAndRedo(step, change, [this](const std::string& at) { expectViewsAsOpened(at); });
    }

    void wire(const std::string& reader, std::uint16_t input, const std::string& source)
    {
        edit([&] { channelNamed(reader).setSource(input, row(source)); });
    }

    ChannelFilterModel& view(ChannelFilterFlags flags)
    {
        for (const kelm::RefCountedGuardedPtr<ChannelFilterModel>& held : m_views) {
            if (held->filter() == flags)
                return *held;
        }
        throw std::runtime_error("no view held");
    }

    // Who a look-up found, told apart from a channel of the same name by its label and kinds.
    static std::string foundPicture(const kelm::GuardedPtr<UnifiedChannel>& found)
    {
        if (!found)
            return "-";
        return found->name().toUtf8() + " [" + found->nameWithUnits().toUtf8() + " #"
               + std::to_string(found->kindFlags().word()) + "]";
    }

    bool builtIn(const kelm::String& name) const { return m_builtIn.count(name.toUtf8()) != 0; }

    // The names that are, or were, borne in either model: each is looked up in every list.
    std::set<std::string> probes(UnifiedChannelModel& live, UnifiedChannelModel& opened)
    {
        for (UnifiedChannelModel* channels : {&live, &opened}) {
            for (const auto& unified : channels->rows()) {
                if (!builtIn(unified->name()))
                    m_seen.insert(unified->name().toUtf8());
            }
            for (const kelm::GuardedPtr<SetupChannel>& channel : channels->master().channels()) {
                if (channel && !builtIn(channel->name()))
                    m_seen.insert(channel->name().toUtf8());
            }
        }
        m_seen.insert("nobody");
        return m_seen;
    }

    // What the lists of the model show of the channels the test made, sorted, so that two
    // models compare as sets; on the way, each view against its own model: the rows the
    // filter admits, in the model's row order, and each look-up as the first of them bearing
    // the name.
    std::string lists(SetupModel& setup, const std::set<std::string>& names)
    {
        UnifiedChannelModel& channels = *setup.unifiedChannelModel();
        std::vector<std::string> lines;
        for (const auto& unified : channels.rows()) {
            if (!builtIn(unified->name()))
                lines.push_back("row " + foundPicture(kelm::GuardedPtr<UnifiedChannel>(unified.get())));
        }
        for (const std::string& name : names) {
            lines.push_back("row find " + name + " -> "
                            + foundPicture(channels.findByName(kelm::String::fromUtf8(name))));
        }
        for (const ViewFilter& filter : viewFilters()) {
            SCOPED_TRACE(filter.label);
            const kelm::RefCountedGuardedPtr<ChannelFilterModel> view = setup.channelFilterModel(filter.flags);
            std::vector<const UnifiedChannel*> admitted;
            for (const auto& unified : channels.rows()) {
                if (!channelFilterRejects(filter.flags, unified->kindFlags()))
                    admitted.push_back(unified.get());
            }
            std::vector<const UnifiedChannel*> listed;
            const int count = view->rowCount(kelm::ModelIndex::invalid());
            for (int place = 0; place < count; ++place) {
                const kelm::GuardedPtr<UnifiedChannel> channel = view->channelAt(place);
                listed.push_back(channel.get());
                if (channel && !builtIn(channel->name()))
                    lines.push_back(std::string(filter.label) + " lists " + foundPicture(channel));
            }
            EXPECT_EQ(listed, admitted) << "the view's rows are not the admitted rows in row order";
            for (const std::string& name : names) {
                const kelm::String text = kelm::String::fromUtf8(name);
                const auto first = std::find_if(admitted.begin(), admitted.end(), [&](const UnifiedChannel* c) {
                    return c->name().length() == text.length() && c->name() == text;
                });
                const kelm::GuardedPtr<UnifiedChannel> found = view->findByName(text);
                EXPECT_EQ(found.get(), first == admitted.end() ? nullptr : *first) << "look-up of " << name;
                lines.push_back(std::string(filter.label) + " finds " + name + " -> " + foundPicture(found));
            }
        }
        return sortedLines(std::move(lines));
    }

    // The live lists once the edit is applied, against the lists of the same setup saved and
    // opened on its own.
    void expectViewsAsOpened(const std::string& step)
    {
        SCOPED_TRACE(step);
        master().applyPendingChanges();
        const std::shared_ptr<SetupModel> opened = savedAndOpened();
        ASSERT_TRUE(opened);
        const std::set<std::string> names = probes(channels(), *opened->unifiedChannelModel());
        std::string live;
        {
            SCOPED_TRACE("live");
            live = lists(model(), names);
        }
        SCOPED_TRACE("opened");
        EXPECT_EQ(live, lists(*opened, names));
    }

    std::vector<kelm::RefCountedGuardedPtr<ChannelFilterModel>> m_views;
    // Every name borne since the case's setup was made.
    std::set<std::string> m_seen;
};

const std::vector<Wire> Chain{{"B", 1, "A"}, {"C", 1, "B"}};
const std::vector<Wire> ReaderOfTwo{{"C", 1, "A"}, {"C", 2, "B"}};
// The row of the CAN source R that every case's setup holds.
const char* const CanRow = "R - CAN";

} // namespace

// Channels added, through the model and through a list, and removed from a chain, a reader of
// two, a text channel with its raw member, a CAN reader and a filtered input, whether through
// the rows, a list or the main member: each list holds what an open lists.
TEST_F(ChannelViewsAsOpenedTest, AddsAndRemovalsLeaveEveryListAsAnOpenFindsIt)
{
    const auto removeRow = [&](const char* name) {
        channels().removeRows(kelm::ModelSelection(channels().indexOf(row(name))));
    };
    const auto removeFromList = [&](ChannelFilterFlags flags, const char* name) {
        ChannelFilterModel& list = view(flags);
        list.removeRows(kelm::ModelSelection(list.indexOf(row(name))));
    };
    const auto textAtB = [&] { rowNamed("B").setSensorType(TID_BIT_STRING); };
    const auto canAtC = [&] { wire("C", 1, CanRow); };
    const std::vector<ViewCase> cases{
        {"an output added", Chain, [&] { edit([&] { channels().addChannel(6, L"N"); }); }},
        {"an output added through the numbers list", Chain,
         [&] { view(ChannelFilterFlags(NumericOutput)).addChannelIndex(6); }},
        {"an output added and made text at once", Chain,
         [&] { edit([&] { channels().addChannel(6, L"N")->setSensorType(TID_BIT_STRING); }); }},
        // Kinds given in the step that made the row, before any list saw it.
        {"an output added reading the CAN source at once", Chain,
         [&] { edit([&] { channels().addChannel(6, L"N")->setSource(1, row(CanRow)); }); }},
        {"one removed and another added at once", Chain,
         [&] {
             edit([&] {
                 rowNamed("B").mainChannel()->remove();
                 channels().addChannel(6, L"N");
             });
         }},
        {"one removed and another added under its name at once", Chain,
         [&] {
             edit([&] {
                 rowNamed("B").mainChannel()->remove();
                 channels().addChannel(6, L"B")->setSensorType(TID_BIT_STRING);
             });
         }},
        {"the middle of the chain removed", Chain, [&] { removeRow("B"); }},
        {"the head of the chain removed through its member", Chain,
         [&] { rowNamed("A").mainChannel()->remove(); }},
        {"the end removed through the outputs list", Chain, [&] { removeFromList(ChannelFilterFlags(Output), "C"); }},
        {"one source of a reader of two removed", ReaderOfTwo, [&] { removeRow("B"); }},
        {"the reader of two removed", ReaderOfTwo, [&] { removeRow("C"); }},
        {"a text channel removed", Chain, [&] { removeRow("B"); }, textAtB},
        {"a text channel removed through the text list", Chain,
         [&] { removeFromList(ChannelFilterFlags(TextOutput), "B"); }, textAtB},
        {"the CAN source removed under its reader", Chain, [&] { removeRow(CanRow); }, canAtC},
        {"the CAN reader removed through the CAN list", Chain,
         [&] { removeFromList(ChannelFilterFlags(CanSource), "C"); }, canAtC},
        {"a channel with a filter on its input removed", Chain, [&] { removeRow("B"); },
         [&] { inputOf("B", 1).addModifier(InputModifierChain::FilterKind); }},
        {"the source behind a filter removed", Chain, [&] { removeRow("A"); },
         [&] { inputOf("B", 1).addModifier(InputModifierChain::FilterKind); }},
        {"two removed at once", Chain,
         [&] {
             kelm::ModelSelection selection;
             selection.add(channels().indexOf(row("A")));
             selection.add(channels().indexOf(row("C")));
             channels().removeRows(selection);
         }},
    };
    expectEachAsOpened({"A", "B", "C", "D"}, cases);
}

// Names handed on, taken from another channel and given back, on plain, text, CAN and raw
// channels: the lists find each new name and no longer find the name left, as an open does.
TEST_F(ChannelViewsAsOpenedTest, RenamesLeaveEveryLookUpAsAnOpenFindsIt)
{
    const auto setupRename = [&](const char* from, const char* to) {
        kelm::SetupUndoScope scope(model(), kelm::String(L"rename"));
        channelNamed(from).rename(kelm::String::fromUtf8(to), scope);
    };
    const auto markBoth = [&] {
        rowNamed("A").setUnits(Bar);
        rowNamed("B").setSensorType(TID_BIT_STRING);
    };
    const std::vector<ViewCase> cases{
        {"a plain output renamed", Chain, [&] { rename("B", "Spare"); }},
        {"the head of a chain renamed", Chain, [&] { rename("A", "Spare"); }},
        {"a text channel renamed", Chain, [&] { rename("B", "Spare"); }, markBoth},
        {"the CAN source renamed", Chain, [&] { rename(CanRow, "Spare"); }, [&] { wire("C", 1, CanRow); }},
        {"a CAN reader renamed", Chain, [&] { rename("C", "Spare"); }, [&] { wire("C", 1, CanRow); }},
        {"a channel with units renamed", Chain, [&] { rename("A", "Spare"); }, markBoth},
        {"a name another bears, taken by the setup channel", ReaderOfTwo, [&] { setupRename("A", "B"); }, markBoth},
        {"a name another bears, taken and given back", ReaderOfTwo,
         [&] {
             setupRename("A", "B");
             setupRename("B", "A");
         },
         markBoth},
        {"names swapped", ReaderOfTwo, [&] { channelNamed("A").swapName(channelNamed("B")); }, markBoth},
        // Several renames before any list is asked again: the lists catch up on all at once.
        {"renamed and back", Chain,
         [&] {
             rename("B", "Spare");
             rename("Spare", "B");
         },
         markBoth},
        {"a name left taken by another", ReaderOfTwo,
         [&] {
             rename("A", "Spare");
             rename("B", "A");
         },
         markBoth},
        {"renamed, then removed", Chain,
         [&] {
             rename("B", "Spare");
             channels().removeRows(kelm::ModelSelection(channels().indexOf(row("Spare"))));
         },
         markBoth},
        {"made text, then renamed", Chain,
         [&] {
             rowNamed("B").setSensorType(TID_BIT_STRING);
             rename("B", "Spare");
         }},
        {"added, then renamed", Chain,
         [&] {
             edit([&] { channels().addChannel(6, L"N"); });
             rename("N", "Spare");
         }},
    };
    expectEachAsOpened({"A", "B", "C", "D"}, cases);

    // Names handed on in turn on one setup, each edit kept for the next.
    start({"A", "B", "C", "D"}, ReaderOfTwo, markBoth);
    for (const auto& [from, to] : std::vector<std::pair<const char*, const char*>>{
             {"B", "Spare"}, {"A", "B"}, {"Spare", "A"}, {"A", "Spare"}, {"B", "A"}}) {
        expectEditUndoAndRedoOfViewsAsOpened(std::string(from) + " to " + to, [&] { rename(from, to); });
        if (HasFatalFailure())
            return;
    }
}

// Sensor types, shared and pasted sensors, sources to and from the CAN source, filter
// modifiers and units: the kinds they give move channels in and out of lists, and the labels
// change, each as an open finds them.
TEST_F(ChannelViewsAsOpenedTest, KindSourceFilterAndUnitsEditsLeaveEveryListAsAnOpenFindsIt)
{
    const int FilterModifier = InputModifierChain::FilterKind;
    const auto textAtB = [&] { rowNamed("B").setSensorType(TID_BIT_STRING); };
    const auto speedAtA = [&] { rowNamed("A").setUnits(KilometresPerHour); };
    const auto canAtB = [&] { wire("B", 1, CanRow); };
    const std::vector<ViewCase> cases{
        {"made text", Chain, textAtB},
        {"text back to a number", Chain, [&] { rowNamed("B").setSensorType(TID_SCALAR); }, textAtB},
        {"made text under units", Chain, textAtB, speedAtA},
        {"a text sensor shared", Chain, [&] { rowNamed("C").setSharedSensor(row("B")); }, textAtB},
        {"a text sensor shared on the setup channel", Chain, [&] { channelNamed("D").setSharedSensor(row("B")); },
         textAtB},
        {"a text sensor pasted", Chain, [&] { rowNamed("C").pasteSensor(rowNamed("B").sensorItem()->storageItem()); },
         textAtB},
        {"a number sensor pasted over text", Chain,
         [&] { rowNamed("B").pasteSensor(rowNamed("A").sensorItem()->storageItem()); }, textAtB},
        {"a source set to the CAN source", Chain, canAtB},
        {"the CAN source cleared", Chain,
         [&] { edit([&] { channelNamed("B").setSource(1, kelm::GuardedPtr<Channel>()); }); }, canAtB},
        {"moved from the CAN source to a plain one", Chain, [&] { wire("B", 1, "D"); }, canAtB},
        {"the CAN source as the primary source", Chain,
         [&] { channels().setPrimarySource(kelm::GuardedPtr<UnifiedChannel>(&rowNamed("C")), row(CanRow)); }},
        {"the CAN source on input 2", ReaderOfTwo, [&] { wire("C", 2, CanRow); }},
        {"a source cleared", Chain, [&] { edit([&] { channelNamed("C").setSource(1, kelm::GuardedPtr<Channel>()); }); }},
        {"a filter added", Chain, [&] { inputOf("B", 1).addModifier(FilterModifier); }},
        {"a filter added behind the CAN source", Chain, [&] { inputOf("B", 1).addModifier(FilterModifier); }, canAtB},
        {"a filter removed", Chain,
         [&] {
             InputModifierChain chain = inputOf("B", 1);
             chain.removeModifier(chain.firstItem());
         },
         [&] { inputOf("B", 1).addModifier(FilterModifier); }},
        {"a filter removed behind the CAN source", Chain,
         [&] {
             InputModifierChain chain = inputOf("B", 1);
             chain.removeModifier(chain.firstItem());
         },
         [&] {
             canAtB();
             inputOf("B", 1).addModifier(FilterModifier);
         }},
        {"units at the head", Chain, speedAtA},
        {"units of another kind at the head", Chain, [&] { rowNamed("A").setUnits(Bar); }, speedAtA},
        {"units taken off the head", Chain, [&] { rowNamed("A").setUnits(NoUnits); }, speedAtA},
        {"display units", Chain, [&] { rowNamed("B").setUnitsIfAllowed(MetresPerSecond); }, speedAtA},
        {"display units taken off", Chain, [&] { rowNamed("B").setUnitsIfAllowed(NoUnits); },
         [&] {
             speedAtA();
             rowNamed("B").setUnitsIfAllowed(MetresPerSecond);
         }},
        {"units passed through", Chain, [&] { rowNamed("B").setUnitsMode(PassthroughMode); }, speedAtA},
        {"input units", Chain, [&] { rowNamed("B").setInputUnits(MetresPerSecond); }, speedAtA},
    };
    expectEachAsOpened({"A", "B", "C", "D"}, cases);
}

// One setup taken through edits of every kind in turn, each kept for the next, so that what
// the lists noted of one edit (a rename, a row gone, a kind changed) meets the edits after it.
TEST_F(ChannelViewsAsOpenedTest, EditsOneAfterAnotherLeaveEveryListAsAnOpenFindsIt)
{
    start({"A", "B", "C", "D", "E"}, {{"B", 1, "A"}, {"C", 1, "B"}, {"D", 1, "A"}, {"D", 2, "B"}});
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"units at the head", [&] { rowNamed("A").setUnits(KilometresPerHour); }},
        {"the middle made text", [&] { rowNamed("B").setSensorType(TID_BIT_STRING); }},
        {"the text sensor shared", [&] { rowNamed("E").setSharedSensor(row("B")); }},
        {"the text channel renamed", [&] { rename("B", "Words"); }},
        {"the head renamed to the name left", [&] { rename("A", "B"); }},
        {"the reader of two on the CAN source", [&] { wire("D", 1, CanRow); }},
        {"a filter behind the CAN source", [&] { inputOf("D", 1).addModifier(InputModifierChain::FilterKind); }},
        {"the CAN source renamed", [&] { rename(CanRow, "Bus"); }},
        {"an output added through the text list", [&] { view(ChannelFilterFlags(TextOutput)).addChannelIndex(6); }},
        {"the text channel back to a number", [&] { rowNamed("Words").setSensorType(TID_SCALAR); }},
        {"display units on it", [&] { rowNamed("Words").setUnitsIfAllowed(MetresPerSecond); }},
        {"the reader of two removed", [&] { channels().removeRows(kelm::ModelSelection(channels().indexOf(row("D")))); }},
        {"the old head renamed back", [&] { rename("B", "A"); }},
        {"the shared reader removed through the outputs list",
         [&] {
             ChannelFilterModel& list = view(ChannelFilterFlags(Output));
             list.removeRows(kelm::ModelSelection(list.indexOf(row("E"))));
         }},
    };
    for (const auto& [name, change] : steps) {
        expectEditUndoAndRedoOfViewsAsOpened(name, change);
        if (HasFatalFailure())
            return;
    }
}
