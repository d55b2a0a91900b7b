// The trip and monitor list models: their rows and text column, and the list behaviours they
// carry (new-row template, removal, moves and their refusals, moving to a place, clearing,
// renderer and editor, sorting) on these row types; the copy rule of a trip channel's target.
#include "channels/setup_monitorchannelmodel.h"
#include "channels/setup_tripchannelmodel.h"

#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "core/kelm_guardedobject.h"
#include "model/kelm_modelrenderer.h"
#include "model/kelm_modelselection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

class Target : public kelm::GuardedObject
{
};

// What a model announces, in order: "reset", "removed a-b", "inserted a-b", "changed r".
class Recorder
{
public:
    explicit Recorder(kelm::Model& model)
    {
        model.changed.connect([this](const kelm::ModelSelection& selection) {
            events.push_back(selection.isEmpty() ? "reset" : "changed " + std::to_string(selection.at(0).row()));
        });
        model.rowsRemoved.connect([this](const kelm::ModelIndex&, int first, int last) {
            events.push_back("removed " + std::to_string(first) + "-" + std::to_string(last));
        });
        model.rowsInserted.connect([this](const kelm::ModelIndex&, int first, int last) {
            events.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last));
        });
    }
    std::vector<std::string> events;
};

kelm::ModelSelection rows(std::initializer_list<int> chosen)
{
    kelm::ModelSelection selection;
    for (const int row : chosen)
        selection.add(kelm::ModelIndex(row, 0));
    return selection;
}

Texts texts(const kelm::Model& model)
{
    Texts out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.push_back(model.displayText(kelm::ModelIndex(row, 0), kelm::ValueRole::DisplayText).toUtf8());
    return out;
}

void fill(TripChannelModel& model, const Texts& names)
{
    model.rows().clear();
    for (const std::string& name : names)
        model.rows().push_back(TripChannel{kelm::String::fromUtf8(name), {}});
}

class MonitorChannelModelTest : public SetupChannelTest
{
protected:
    kelm::RCPtr<SetupItem> entry(const char* name)
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> item(setupItem().appendChild(TID_REFERENCE).get());
            item->setString(VID_NAME, kelm::String::fromUtf8(name));
            return item;
        });
    }
    void fillMonitor(const Texts& names)
    {
        monitor.rows().clear();
        for (const std::string& name : names)
            monitor.rows().push_back(entry(name.c_str()));
    }

    MonitorChannelModel monitor;
};

} // namespace

TEST(TripChannel, ACopyTakesItsOwnWatchOnTheTargetOrRefusesWhenTheGuardIsFull)
{
    Target target;
    const TripChannel row{kelm::String(L"Trip A"), kelm::GuardedPtr<kelm::GuardedObject>(&target)};
    const TripChannel copy = row;
    EXPECT_EQ(copy.name, L"Trip A");
    EXPECT_EQ(copy.target.get(), &target);
    EXPECT_EQ(kelm::GuardWordTestHook::value(target) & kelm::guard::WatcherMask, 2u);

    Target full;
    kelm::GuardWordTestHook::setValue(full, kelm::guard::AliveBit | (kelm::guard::WatcherMask - 1));
    const TripChannel last{kelm::String(L"Trip B"), kelm::GuardedPtr<kelm::GuardedObject>(&full)};
    EXPECT_THROW(TripChannel{last}, kelm::EBadGuardedPtr);
    // Back to the one watcher the row holds, so the word is freed as usual.
    kelm::GuardWordTestHook::setValue(full, kelm::guard::AliveBit | 1u);
}

TEST(TripChannelModel, ANameWrittenPastTheLastRowAppendsTheTemplateRowOnlyWhenThereIsOne)
{
    TripChannelModel model;
    fill(model, {"Trip A"});
    Recorder recorder(model);
    EXPECT_EQ(model.columnTitle(0, kelm::ModelIndex::invalid()), L"Name");

    EXPECT_TRUE(model.setData(kelm::ModelIndex(0, 0), kelm::ValueRole::EditText, kelm::Variant(kelm::String(L"Trip 1"))));
    EXPECT_EQ(recorder.events, (Texts{"changed 0"}));
    recorder.events.clear();
    EXPECT_FALSE(model.setData(kelm::ModelIndex(0, 0), kelm::ValueRole::EditText, kelm::Variant(kelm::String(L"Trip 1"))))
        << "the same name is no change";
    EXPECT_FALSE(model.setData(kelm::ModelIndex(1, 0), kelm::ValueRole::EditText, kelm::Variant(kelm::String(L"Trip 2"))))
        << "no template row";
    EXPECT_TRUE(recorder.events.empty());

    Target target;
    model.setNewRowTemplate(TripChannel{kelm::String(L"New"), kelm::GuardedPtr<kelm::GuardedObject>(&target)});
    EXPECT_TRUE(model.setData(kelm::ModelIndex(1, 0), kelm::ValueRole::EditText, kelm::Variant(kelm::String(L"Trip 2"))));
    EXPECT_EQ(recorder.events, (Texts{"inserted 1-1", "reset", "changed 1"}));
    EXPECT_EQ(texts(model), (Texts{"Trip 1", "Trip 2"}));
    EXPECT_EQ(model.rowAt(1).target.get(), &target) << "the template's target";
    EXPECT_FALSE(model.setData(kelm::ModelIndex(3, 0), kelm::ValueRole::EditText, kelm::Variant(kelm::String(L"x"))))
        << "only the row just past the last";
}

TEST(TripChannelModel, RemovingMovingAndClearingFollowTheListRules)
{
    TripChannelModel model;
    Recorder recorder(model);
    const auto run = [&](auto&& step) {
        fill(model, {"A", "B", "C", "D", "E"});
        recorder.events.clear();
        return step();
    };

    EXPECT_TRUE(run([&] { return model.removeRows(rows({})); }));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(run([&] { return model.removeRows(rows({7})); })) << "a row out of range is ignored";
    EXPECT_EQ(texts(model).size(), 5u);
    EXPECT_TRUE(run([&] { return model.removeRows(rows({3, 1, 9})); }));
    EXPECT_EQ(texts(model), (Texts{"A", "C", "E"}));
    EXPECT_EQ(recorder.events, (Texts{"removed 3-3", "removed 1-1", "reset"})) << "last first, one reset";

    EXPECT_TRUE(run([&] { return model.moveRows(rows({1, 3}), 1); }));
    EXPECT_EQ(texts(model), (Texts{"A", "C", "B", "E", "D"}));
    EXPECT_EQ(recorder.events, (Texts{"reset"}));
    EXPECT_TRUE(run([&] { return model.moveRows(rows({1, 3}), -1); }));
    EXPECT_EQ(texts(model), (Texts{"B", "A", "D", "C", "E"}));
    for (const auto& [selection, direction] :
         {std::pair{rows({0, 2}), -1}, std::pair{rows({2, 4}), 1}, std::pair{rows({}), 1}}) {
        EXPECT_FALSE(run([&] { return model.moveRows(selection, direction); }));
        EXPECT_EQ(texts(model), (Texts{"A", "B", "C", "D", "E"}));
        EXPECT_TRUE(recorder.events.empty()) << "nothing moves, nothing is announced";
    }

    EXPECT_EQ(run([&] { return model.moveRowsTo(rows({0, 3}), 2); }), 1);
    EXPECT_EQ(texts(model), (Texts{"B", "A", "D", "C", "E"}));
    EXPECT_EQ(run([&] { return model.moveRowsTo(rows({1}), -1); }), 4) << "a negative place is the end";
    EXPECT_EQ(texts(model), (Texts{"A", "C", "D", "E", "B"}));
    EXPECT_EQ(run([&] { return model.moveRowsTo(rows({}), 0); }), -1);

    run([&] { model.removeAt(2); return true; });
    EXPECT_EQ(recorder.events, (Texts{"removed 2-2"}));
    run([&] { model.clear(); return true; });
    EXPECT_EQ(recorder.events, (Texts{"removed 0-4", "reset"}));
    recorder.events.clear();
    model.clear();
    EXPECT_EQ(recorder.events, (Texts{"reset"})) << "an empty list removes nothing but still resets";
}

TEST(TripChannelModel, SortsByTheNameWithoutRegardToCase)
{
    TripChannelModel model;
    fill(model, {"b", "C", "a"});
    std::vector<int> order{0, 1, 2};
    model.sort(model, order, 0, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(order, (std::vector<int>{2, 0, 1}));
    model.sort(model, order, 0, kelm::ModelSortMode::Descending);
    EXPECT_EQ(order, (std::vector<int>{1, 0, 2}));
    model.sort(model, order, 0, kelm::ModelSortMode::None);
    EXPECT_EQ(order, (std::vector<int>{1, 0, 2})) << "any other order does nothing";
}

TEST(TripChannelModel, RendererThroughTheToolkitAndNoEditorOutsideTheRows)
{
    struct Counted : kelm::ModelCellRenderer
    {
        void addRef() noexcept override { ++count; }
        void release() noexcept override { --count; }
        kelm::gui::wx::IGridCellRenderer& gridRenderer() noexcept override { std::abort(); }
        int count = 0;
    };
    static Counted made;
    static kelm::ModelRendererSource* askedFor = nullptr;
    kelm::ModelToolkit toolkit;
    toolkit.makeRenderer = [](kelm::ModelRendererSource& source) {
        askedFor = &source;
        return kelm::ModelCellRendererPtr(&made);
    };
    const kelm::ModelToolkit previous = kelm::setModelToolkit(toolkit);
    TripChannelModel model;
    fill(model, {"A"});
    {
        const kelm::ModelCellRendererPtr renderer = model.createRenderer();
        EXPECT_EQ(renderer.get(), &made);
        EXPECT_EQ(&askedFor->rendererModel(), &model);
        EXPECT_EQ(made.count, 1) << "the caller holds one count";
    }
    kelm::setModelToolkit(previous);
    EXPECT_EQ(made.count, 0);

    kelm::gui::wx::ModelEditorStyle style;
    EXPECT_EQ(model.createEditor(nullptr, model, kelm::ModelIndex(1, 0), style, nullptr), nullptr);
    EXPECT_EQ(model.createEditor(nullptr, model, kelm::ModelIndex(0, 0), style, nullptr), nullptr)
        << "the name column has no editor of its own";
}

TEST_F(MonitorChannelModelTest, ShowsEachEntryByItsStoredName)
{
    fillMonitor({"Oil", "Water"});
    monitor.rows().push_back(kelm::RCPtr<SetupItem>());
    EXPECT_EQ(texts(monitor), (Texts{"Oil", "Water", ""}));
    EXPECT_EQ(monitor.columnTitle(0, kelm::ModelIndex::invalid()), L"Name");
    EXPECT_FALSE(monitor.setData(kelm::ModelIndex(0, 0), kelm::ValueRole::EditText, kelm::Variant(kelm::String(L"x"))))
        << "the entry's name is not edited here";
}

TEST_F(MonitorChannelModelTest, MovesSwapNeighboursBottomFirstWithOneResetAndRefuseAtTheEnds)
{
    Recorder recorder(monitor);
    fillMonitor({"A", "B", "C", "D", "E"});
    const kelm::RCPtr<SetupItem> b = monitor.rowAt(1);
    const kelm::RCPtr<SetupItem> d = monitor.rowAt(3);
    recorder.events.clear();
    EXPECT_TRUE(monitor.moveRows(rows({1, 3}), 1));
    EXPECT_EQ(texts(monitor), (Texts{"A", "C", "B", "E", "D"}));
    EXPECT_EQ(monitor.rowAt(2).get(), b.get()) << "the items themselves moved";
    EXPECT_EQ(monitor.rowAt(4).get(), d.get());
    EXPECT_EQ(recorder.events, (Texts{"reset"}));

    recorder.events.clear();
    EXPECT_FALSE(monitor.moveRows(rows({0, 2}), -1));
    EXPECT_FALSE(monitor.moveRows(rows({4}), 1));
    EXPECT_EQ(texts(monitor), (Texts{"A", "C", "B", "E", "D"}));
    EXPECT_TRUE(recorder.events.empty());

    monitor.rows().clear();
    monitor.clear();
    EXPECT_EQ(recorder.events, (Texts{"reset"})) << "clearing an empty list";
}

TEST_F(MonitorChannelModelTest, SortsByTheStoredNames)
{
    fillMonitor({"water", "Oil", "brake"});
    std::vector<int> order{0, 1, 2};
    monitor.sort(monitor, order, 0, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
}
