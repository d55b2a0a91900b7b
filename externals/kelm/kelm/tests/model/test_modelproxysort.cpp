#include "model/kelm_modelproxysort.h"

#include "model/kelm_modelproxyhide.h"
#include "test_modelrecorder.h"
#include "test_proxysources.h"
#include "xml/kelm_settingsproperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using kelm::Model;
using kelm::ModelIndex;
using kelm::ModelProxySort;
using kelm::ModelSortMode;
using kelm::String;
using testsupport::ModelRecorder;
using testsupport::WordList;

namespace {

using Events = std::vector<std::string>;

std::vector<String> shown(const Model& proxy)
{
    std::vector<String> texts;
    for (int row = 0; row < proxy.rowCount(); ++row)
        texts.push_back(proxy.displayText(proxy.index(row, 0, ModelIndex::invalid()), 5));
    return texts;
}

TEST(ModelProxySort, SortsByTextIgnoringCaseKeepingEqualRowsInOrder)
{
    WordList source({L"b", L"A", L"c", L"a"});
    ModelProxySort proxy;
    proxy.setSourceModel(&source);
    EXPECT_EQ(shown(proxy), (std::vector<String>{L"b", L"A", L"c", L"a"})) << "mode None";
    EXPECT_EQ(proxy.mapToSource(ModelIndex(2, 0)), ModelIndex(2, 0));
    EXPECT_EQ(proxy.mapFromSource(ModelIndex(3, 0)), ModelIndex(3, 0));

    proxy.setSort(0, ModelSortMode::Ascending);
    EXPECT_EQ(shown(proxy), (std::vector<String>{L"A", L"a", L"b", L"c"}));
    EXPECT_EQ(proxy.mapToSource(ModelIndex(1, 0)), ModelIndex(3, 0));
    EXPECT_EQ(proxy.mapFromSource(ModelIndex(0, 0)), ModelIndex(2, 0));

    // Stable over the previous order: A stays before a.
    proxy.setSortMode(ModelSortMode::Descending);
    EXPECT_EQ(shown(proxy), (std::vector<String>{L"c", L"b", L"A", L"a"}));
}

TEST(ModelProxySort, GrowingAndShrinkingKeepThePreviousOrder)
{
    WordList source({L"x", L"x", L"x", L"x"});
    ModelProxySort proxy;
    proxy.setSourceModel(&source);
    proxy.setSort(0, ModelSortMode::Ascending);
    source.rows() = {L"d", L"c", L"b", L"a"};
    proxy.invalidate();
    proxy.ensureSorted();
    // Rows 0 to 3 now in the order a b c d = source rows 3 2 1 0.
    source.rows() = {L"z", L"z", L"z"};
    source.rowsRemoved.emit(ModelIndex::invalid(), 3, 3);
    // All equal now: the remaining rows keep the order they had (2 1 0), not the source's.
    EXPECT_EQ(proxy.mapToSource(ModelIndex(0, 0)).row(), 2);
    EXPECT_EQ(proxy.mapToSource(ModelIndex(2, 0)).row(), 0);
    source.rows().push_back(L"z");
    source.rows().push_back(L"z");
    source.rowsInserted.emit(ModelIndex::invalid(), 3, 4);
    std::vector<int> order;
    for (int row = 0; row < proxy.rowCount(); ++row)
        order.push_back(proxy.mapToSource(ModelIndex(row, 0)).row());
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0, 3, 4})) << "new rows after, in source order";
}

TEST(ModelProxySort, SourceRowSignalsWhileSortingReset)
{
    WordList source({L"b", L"a"});
    ModelProxySort proxy;
    proxy.setSourceModel(&source);
    ModelRecorder recorder(proxy);
    source.append(L"c");
    EXPECT_EQ(recorder.take(), Events{"inserted(-1,2,2)"}) << "not sorting: passed on";
    proxy.setSort(0, ModelSortMode::Ascending);
    recorder.take();
    source.append(L"0");
    EXPECT_EQ(recorder.take(), (Events{"structure", "reset"}));
    EXPECT_EQ(shown(proxy).front(), String(L"0"));
}

TEST(ModelProxySort, IndexBelowAParentIsInvalidWhileSorting)
{
    WordList source({L"b", L"a"});
    ModelProxySort proxy;
    proxy.setSourceModel(&source);
    proxy.setSort(0, ModelSortMode::Ascending);
    EXPECT_EQ(proxy.index(0, 0, ModelIndex(1, 0)), ModelIndex::invalid());
    const ModelIndex outside = proxy.mapToSource(ModelIndex(9, 0));
    EXPECT_EQ(outside.row(), -1) << "a row outside the map";
    EXPECT_FALSE(source.isValidIndex(outside));
}

TEST(ModelProxySort, PolicyOrdersTheRows)
{
    // Reverses whatever it is given, whatever the mode.
    struct Reverse : kelm::ModelSortPolicy
    {
        void sort(const Model& /*model*/, std::vector<int>& rows, int /*column*/, ModelSortMode /*mode*/) const override
        {
            std::reverse(rows.begin(), rows.end());
        }
    } policy;
    WordList source({L"a", L"b", L"c"});
    ModelProxySort proxy;
    proxy.setSourceModel(&source);
    proxy.setSortPolicy(&policy);
    proxy.setSort(0, ModelSortMode::Ascending);
    EXPECT_EQ(shown(proxy), (std::vector<String>{L"c", L"b", L"a"}));
}

TEST(ModelProxySort, StateRoundTripsThroughXml)
{
    ModelProxySort saved;
    saved.setSort(3, ModelSortMode::Descending);
    const String text = saved.saveState(0);
    EXPECT_NE(text.Find(L"sorting"), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find(L"Descending"), wxNOT_FOUND) << text;

    ModelProxySort fresh;
    ModelRecorder recorder(fresh);
    fresh.loadState(text, 0);
    EXPECT_EQ(fresh.sortColumn(), 3);
    EXPECT_EQ(fresh.sortMode(), ModelSortMode::Descending);
    EXPECT_EQ(recorder.take(), Events{"reset"});
    fresh.loadState(text, 0);
    EXPECT_TRUE(recorder.take().empty()) << "nothing differs";
}

TEST(ModelProxySort, StateTextThatCannotBeReadChangesNothing)
{
    struct Case
    {
        const wchar_t* text;
        int column;
        ModelSortMode mode;
    } cases[] = {
        {L"not xml", 2, ModelSortMode::Ascending},
        {L"", 2, ModelSortMode::Ascending},
        {L"<other col=\"5\" mode=\"Descending\"/>", 2, ModelSortMode::Ascending},
        {L"<sorting col=\"five\" mode=\"Descending\"/>", 2, ModelSortMode::Ascending},
        // Accepted: a missing attribute keeps its value, a mode in any case, an unknown mode is None.
        {L"<sorting mode=\"DESCENDING\"/>", 2, ModelSortMode::Descending},
        {L"<sorting col=\"7\"/>", 7, ModelSortMode::Ascending},
        {L"<sorting col=\"1\" mode=\"sideways\"/>", 1, ModelSortMode::None},
    };
    for (const Case& c : cases) {
        ModelProxySort proxy;
        proxy.setSort(2, ModelSortMode::Ascending);
        EXPECT_NO_THROW(proxy.loadState(c.text, 0)) << c.text;
        EXPECT_EQ(proxy.sortColumn(), c.column) << c.text;
        EXPECT_EQ(proxy.sortMode(), c.mode) << c.text;
    }
}

TEST(ModelProxySort, StateSettingReadsAndAppliesTheState)
{
    auto proxy = std::make_unique<ModelProxySort>();
    proxy->setSort(4, ModelSortMode::Ascending);
    const std::shared_ptr<kelm::SettingsProperty> setting = proxy->stateSetting(L"grid/sort");
    EXPECT_EQ(setting->key(), String(L"grid/sort"));
    const kelm::Variant value = setting->value();
    proxy->setSort(0, ModelSortMode::None);
    setting->apply(value);
    EXPECT_EQ(proxy->sortColumn(), 4);
    EXPECT_EQ(proxy->sortMode(), ModelSortMode::Ascending);
    proxy.reset();
    EXPECT_NO_THROW(setting->apply(value)) << "the proxy is gone";
}

TEST(ModelProxySort, SourceDestroyedLeavesAPlainModel)
{
    auto source = std::make_unique<WordList>(std::initializer_list<const wchar_t*>{L"b", L"a"});
    ModelProxySort proxy;
    proxy.setSourceModel(source.get());
    proxy.setSort(0, ModelSortMode::Ascending);
    ASSERT_EQ(shown(proxy).front(), String(L"a"));
    source.reset();
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_EQ(proxy.mapToSource(ModelIndex(0, 0)), ModelIndex::invalid());
    EXPECT_EQ(proxy.displayText(ModelIndex(0, 0), 5), String());
}

TEST(ModelRowMap, AppendsAcrossBlocksWithoutMovingEntries)
{
    kelm::ModelRowMap map;
    const std::size_t count = kelm::ModelRowMap::BlockSize + 3;
    for (std::size_t row = 0; row < count; ++row)
        map.push_back(static_cast<int>(row));
    const int* firstEntry = &map[0];
    map.push_back(-5);
    EXPECT_EQ(&map[0], firstEntry);
    EXPECT_EQ(map.size(), count + 1);
    EXPECT_EQ(map[kelm::ModelRowMap::BlockSize + 1], static_cast<int>(kelm::ModelRowMap::BlockSize + 1));
    const kelm::ModelRowMap copy(map);
    EXPECT_EQ(copy.toVector(), map.toVector());
}


TEST(ModelProxySort, ResortsWhenASourceCellChanges)
{
    WordList source({L"b", L"a", L"c"});
    ModelProxySort proxy;
    proxy.setSourceModel(&source);
    proxy.setSort(0, ModelSortMode::Ascending);
    ASSERT_EQ(shown(proxy), (std::vector<String>{L"a", L"b", L"c"}));
    ModelRecorder recorder(proxy);
    source.setData(ModelIndex(1, 0), 5, kelm::Variant(String(L"z")));
    EXPECT_EQ(recorder.take(), Events{"changed(2:0)"}) << "announced where the row now shows";
    EXPECT_EQ(shown(proxy), (std::vector<String>{L"b", L"c", L"z"}));
}

// A sorting proxy over a hiding proxy over the words: both translations compose.
TEST(ModelProxySort, StackedOverAHidingProxy)
{
    auto source = std::make_unique<WordList>(std::initializer_list<const wchar_t*>{L"e", L"d", L"c", L"b", L"a"});
    kelm::ModelProxyHide hide;
    hide.setFilter([](Model* /*source*/, int row) { return row % 2 == 0; });
    hide.setSourceModel(source.get());
    ModelProxySort proxy;
    proxy.setSourceModel(&hide);
    proxy.setSort(0, ModelSortMode::Ascending);
    EXPECT_EQ(shown(proxy), (std::vector<String>{L"b", L"d"}));
    EXPECT_EQ(proxy.mapToRoot(ModelIndex(0, 0)), ModelIndex(3, 0));
    EXPECT_EQ(proxy.mapFromRoot(ModelIndex(1, 0)), ModelIndex(1, 0));
    EXPECT_FALSE(proxy.mapFromRoot(ModelIndex(2, 0)).isValid()) << "hidden below";

    kelm::ModelSelection cells;
    cells.select(ModelIndex(1, 0));
    cells.select(ModelIndex(3, 0));
    cells.select(ModelIndex(4, 0));
    const kelm::ModelSelection fromRoot = proxy.mapSelectionFromRoot(cells);
    EXPECT_EQ(std::vector<ModelIndex>(fromRoot.begin(), fromRoot.end()),
              (std::vector<ModelIndex>{ModelIndex(1, 0), ModelIndex(0, 0)}));
    const kelm::ModelSelection toRoot = proxy.mapSelectionToRoot(fromRoot);
    EXPECT_EQ(std::vector<ModelIndex>(toRoot.begin(), toRoot.end()),
              (std::vector<ModelIndex>{ModelIndex(1, 0), ModelIndex(3, 0)}));

    source->append(L"0");
    source->append(L"a0");
    EXPECT_EQ(shown(proxy), (std::vector<String>{L"0", L"b", L"d"})) << "a0 lands on a hidden row";

    source.reset();
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_EQ(proxy.displayText(ModelIndex(0, 0), 5), String());
    EXPECT_EQ(proxy.mapToRoot(ModelIndex(0, 0)), ModelIndex::invalid());
}


// A list that takes drops onto its words starting with 'g' and records the drops it gets.
class GroupList : public WordList
{
public:
    using WordList::WordList;
    bool canDropOnto(const ModelIndex& index) const override
    {
        return isValidIndex(index) && displayText(index, 5).starts_with(L"g");
    }
    bool dropRows(int action, const ModelIndex& target, kelm::ModelSelection rows, kelm::ModelSelection* filled) override
    {
        drops.push_back({action, target.row(), rows.sortedRows()});
        if (filled != nullptr)
            *filled = kelm::ModelSelection(target);
        return true;
    }
    struct Drop
    {
        int action;
        int target;
        std::vector<int> rows;
        bool operator==(const Drop&) const = default;
    };
    std::vector<Drop> drops;
};

TEST(ModelProxySort, DropQuestionsAndDropsReachTheSourceRow)
{
    GroupList source({L"b", L"g1", L"a"});
    ModelProxySort sorted;
    sorted.setSourceModel(&source);
    sorted.setSort(0, ModelSortMode::Descending);   // g1, b, a
    ModelProxySort stacked;
    stacked.setSourceModel(&sorted);
    stacked.setSort(0, ModelSortMode::Ascending);   // a, b, g1

    struct Case
    {
        const Model* proxy;
        int row;
        bool want;
    };
    const std::vector<Case> cases = {
        {&sorted, 0, true}, {&sorted, 1, false}, {&sorted, 2, false}, {&sorted, 3, false},
        {&stacked, 0, false}, {&stacked, 2, true}, {&stacked, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.proxy->canDropOnto(ModelIndex(c.row, 0)), c.want) << "row " << c.row;

    // Rows and target go down in source terms; the filled selection comes back in the proxy's.
    kelm::ModelSelection rows;
    rows.select(ModelIndex(0, 0));   // a: source row 2
    kelm::ModelSelection filled;
    EXPECT_TRUE(stacked.dropRows(2, ModelIndex(2, 0), rows, &filled));
    EXPECT_EQ(source.drops, (std::vector<GroupList::Drop>{{2, 1, {2}}}));
    EXPECT_EQ(filled.sortedRows(), std::vector<int>{2});

    sorted.setSourceModel(nullptr);
    EXPECT_FALSE(stacked.canDropOnto(ModelIndex(0, 0))) << "no source below";
}

} // namespace
