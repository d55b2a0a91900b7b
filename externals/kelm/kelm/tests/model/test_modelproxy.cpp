#include "model/kelm_modelproxy.h"

#include "model/kelm_listmodel.h"
#include "model/kelm_modelproxyhide.h"
#include "test_modelrecorder.h"
#include "test_proxysources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using kelm::Model;
using kelm::ModelIndex;
using kelm::ModelProxyHide;
using kelm::ModelSelection;
using kelm::String;
using testsupport::ModelRecorder;
using testsupport::WordList;

namespace {

using Events = std::vector<std::string>;

// Hides the source rows whose number is even.
bool hideEven(Model* /*source*/, int row)
{
    return row % 2 == 0;
}

// Records sourceChanged beside the row and reset signals.
struct SourceRecorder : kelm::GuardedObject
{
    explicit SourceRecorder(const Model& model)
    {
        model.sourceChanged.connect(this, [this](Model* proxy, Model* source) { changes.emplace_back(proxy, source); });
    }
    std::vector<std::pair<Model*, Model*>> changes;
};

TEST(ModelProxyHide, FiltersOnlyWhileEnabledWithAFilter)
{
    WordList source({L"a", L"b", L"c", L"d", L"e"});
    ModelProxyHide proxy;
    proxy.setSourceModel(&source);
    EXPECT_EQ(proxy.rowCount(), 5) << "no filter: the source's rows";

    proxy.setFilter(hideEven);
    ModelRecorder recorder(proxy);
    proxy.refilter();
    EXPECT_EQ(recorder.take(), Events{"reset"});
    ASSERT_EQ(proxy.rowCount(), 2);
    EXPECT_EQ(proxy.displayText(proxy.index(0, 0, ModelIndex::invalid()), 5), String(L"b"));
    EXPECT_EQ(proxy.displayText(proxy.index(1, 0, ModelIndex::invalid()), 5), String(L"d"));
    EXPECT_EQ(proxy.mapToSource(ModelIndex(1, 0)), ModelIndex(3, 0));
    EXPECT_EQ(proxy.mapFromSource(ModelIndex(3, 2)), ModelIndex(1, 2));

    const ModelIndex hidden = proxy.mapFromSource(ModelIndex(2, 1));
    EXPECT_EQ(hidden.row(), -1);
    EXPECT_EQ(hidden.column(), 1) << "the column is kept";
    EXPECT_FALSE(proxy.isValidIndex(hidden));

    proxy.refilter();
    EXPECT_TRUE(recorder.take().empty()) << "the same rows again announce nothing";

    proxy.setEnabled(false);
    EXPECT_EQ(proxy.rowCount(), 5);
    EXPECT_EQ(recorder.take(), Events{"reset"});
    EXPECT_EQ(proxy.mapFromSource(ModelIndex(2, 0)), ModelIndex(2, 0));
}

TEST(ModelProxyHide, ProxyRowOutsideTheListMapsToRowMinusOne)
{
    WordList source({L"a", L"b", L"c"});
    ModelProxyHide proxy;
    proxy.setSourceModel(&source);
    proxy.setFilter(hideEven);
    proxy.refilter();
    for (const int row : {1, 7, -3}) {
        const ModelIndex mapped = proxy.mapToSource(ModelIndex(row, 0));
        EXPECT_EQ(mapped.row(), -1) << row;
        EXPECT_FALSE(source.isValidIndex(mapped)) << row;
        EXPECT_EQ(proxy.displayText(ModelIndex(row, 0), 5), String()) << row;
    }
}

TEST(ModelProxyHide, SourceRowsRefilterAroundAStructureChange)
{
    WordList source({L"a", L"b"});
    ModelProxyHide proxy;
    proxy.setSourceModel(&source);
    ModelRecorder recorder(proxy);
    int aboutToChange = 0;
    proxy.structureAboutToChange.connect(&recorder, [&aboutToChange] { ++aboutToChange; });

    source.append(L"c");
    EXPECT_EQ(aboutToChange, 1) << "enabled, even without a filter";
    EXPECT_EQ(recorder.take(), (Events{"structure", "reset"}));

    proxy.setFilter(hideEven);
    source.append(L"d");
    EXPECT_EQ(proxy.rowCount(), 2);
    EXPECT_EQ(recorder.take(), (Events{"reset", "structure", "reset"})) << "the refilter's reset comes first";

    proxy.setEnabled(false);
    recorder.take();
    source.removeAt(0);
    EXPECT_EQ(recorder.take(), Events{"removed(-1,0,0)"}) << "disabled: passed on";
}

TEST(ModelProxyHide, SettingNoSourceDisconnects)
{
    WordList source({L"a", L"b", L"c", L"d", L"e"});
    ModelProxyHide proxy;
    proxy.setFilter(hideEven);
    proxy.setSourceModel(&source);
    ModelRecorder recorder(proxy);
    SourceRecorder sources(proxy);

    proxy.setSourceModel(nullptr);
    ASSERT_EQ(sources.changes.size(), 1U);
    EXPECT_EQ(sources.changes[0].first, &proxy);
    EXPECT_EQ(sources.changes[0].second, nullptr);
    EXPECT_EQ(recorder.take(), Events{"reset"});
    EXPECT_EQ(proxy.sourceModel(ModelIndex::invalid()), nullptr);
    EXPECT_EQ(proxy.rowCount(), 0);

    source.append(L"f");
    source.emitReset();
    EXPECT_TRUE(recorder.take().empty()) << "the old source reaches nothing";
}

TEST(ModelProxyHide, SourceDestroyedLeavesAPlainModel)
{
    auto source = std::make_unique<WordList>(std::initializer_list<const wchar_t*>{L"a", L"b", L"c"});
    ModelProxyHide proxy;
    proxy.setFilter(hideEven);
    proxy.setSourceModel(source.get());
    ASSERT_EQ(proxy.rowCount(), 1);

    source.reset();
    EXPECT_EQ(proxy.sourceModel(ModelIndex::invalid()), nullptr);
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_EQ(proxy.displayText(ModelIndex(0, 0), 5), String());
    EXPECT_EQ(proxy.mapToSource(ModelIndex(0, 0)), ModelIndex::invalid());
    proxy.refilter();
    EXPECT_TRUE(proxy.visibleRows().empty());
}

TEST(ModelProxy, DestroyedProxyIsNeverCalled)
{
    WordList source({L"a"});
    {
        ModelProxyHide proxy;
        proxy.setSourceModel(&source);
    }
    source.append(L"b");   // AddressSanitizer reports a call into the dead proxy
    source.emitReset();
}

TEST(ModelProxy, BaseReannouncesSingleRowInsertionsOnly)
{
    // The hiding proxy's base behaviour, reached through a disabled one whose re-emission is
    // replaced here by the base class's.
    struct BaseOnly : kelm::ModelProxy
    {
        ModelIndex mapToSource(const ModelIndex& index) const override { return index; }
        ModelIndex mapFromSource(const ModelIndex& index) const override { return index; }
    };
    WordList source({L"a", L"b", L"c"});
    BaseOnly proxy;
    proxy.setSourceModel(&source);
    ModelRecorder recorder(proxy);
    source.append(L"d");
    source.rowsInserted.emit(ModelIndex::invalid(), 3, 5);
    source.rowsRemoved.emit(ModelIndex::invalid(), 0, 0);
    EXPECT_EQ(recorder.take(), Events{"inserted(-1,3,3)"});
}

// A list model offering its typed rows, as sources of ModelProxyTraits must.
struct Part
{
    String name;
    int count = 0;
};

class PartTraits : public kelm::ModelTraits<Part>
{
public:
    PartTraits()
    {
        auto& name = addColumn(L"Name");
        name.displayText = [](const Part& part) { return part.name; };
    }
    String getDisplayText(const Part& part, int /*column*/) const override { return part.name; }
};

// Other columns over the same parts: the count as text.
class CountTraits : public kelm::ModelTraits<Part>
{
public:
    CountTraits()
    {
        auto& count = addColumn(L"Count");
        count.displayText = [](const Part& part) { return String(std::to_wstring(part.count)); };
        auto& twice = addColumn(L"Twice");
        twice.displayText = [](const Part& part) { return String(std::to_wstring(2 * part.count)); };
    }
    String getDisplayText(const Part& part, int /*column*/) const override { return part.name; }
};

using PartModel = kelm::DequeModel<Part, PartTraits>;
using CountProxy = kelm::ModelProxyTraits<PartModel, CountTraits>;

TEST(ModelProxyTraits, ShowsTheSourceItemsWithItsOwnColumns)
{
    PartModel parts;
    parts.rows().push_back(Part{L"bolt", 4});
    parts.rows().push_back(Part{L"nut", 9});
    CountProxy proxy;
    ModelRecorder recorder(proxy);
    proxy.setSourceModel(&parts);
    EXPECT_EQ(recorder.take(), (Events{"inserted(-1,0,1)", "reset"})) << "every source row announced";
    EXPECT_EQ(proxy.sourceModel(), &parts);
    EXPECT_EQ(proxy.rowCount(), 2);
    EXPECT_EQ(proxy.columnCount(ModelIndex::invalid()), 2);
    EXPECT_EQ(proxy.displayText(ModelIndex(1, 1), 5), String(L"18"));
    EXPECT_EQ(proxy.columnTitle(0, ModelIndex::invalid()), String(L"Count"));

    proxy.touch(ModelIndex(0, 0), 0, L"x");
    EXPECT_EQ(recorder.take(), Events{"reset"});
    proxy.touch(ModelIndex(5, 0), 0, L"x");
    EXPECT_TRUE(recorder.take().empty()) << "no row 5";

    parts.removeAt(0);
    EXPECT_EQ(recorder.take(), Events{"removed(-1,0,0)"});
}

TEST(ModelProxyTraits, RefusesASourceOfAnotherClass)
{
    PartModel parts;
    WordList words({L"a"});
    CountProxy proxy;
    proxy.setSourceModel(&parts);
    EXPECT_THROW(proxy.setSourceModel(&words), std::bad_cast);
    EXPECT_EQ(proxy.sourceModel(), &parts) << "nothing changed";
    EXPECT_EQ(proxy.sourceModel(ModelIndex::invalid()), &parts);
}

TEST(ModelProxyTraits, SourceDestroyedAnswersWithNoRows)
{
    auto parts = std::make_unique<PartModel>();
    parts->rows().push_back(Part{L"bolt", 4});
    CountProxy proxy;
    proxy.setSourceModel(parts.get());
    parts.reset();
    EXPECT_EQ(proxy.sourceModel(), nullptr);
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_EQ(proxy.displayText(ModelIndex(0, 0), 5), String());
    EXPECT_EQ(proxy.flags(ModelIndex(0, 0)), 0);
}

TEST(ForwardingModelProxy, CopyFollowsTheSameSource)
{
    WordList source({L"a"});
    kelm::ForwardingModelProxy proxy;
    proxy.setSourceModel(&source);
    kelm::ForwardingModelProxy copy(proxy);
    ModelRecorder recorder(copy);
    EXPECT_EQ(copy.sourceModel(ModelIndex::invalid()), &source);
    source.append(L"b");
    EXPECT_EQ(recorder.take(), Events{"inserted(-1,1,1)"});
    EXPECT_EQ(copy.displayText(ModelIndex(1, 0), 5), String(L"b"));
}


// The filter looks at the cells: a changed cell hides or shows its row.
TEST(ModelProxyHide, FilterFollowsChangedCells)
{
    WordList source({L"a", L"x", L"b"});
    ModelProxyHide proxy;
    proxy.setFilter([](Model* model, int row) {
        return model->displayText(ModelIndex(row, 0), 5).StartsWith(L"x");
    });
    proxy.setSourceModel(&source);
    ASSERT_EQ(proxy.rowCount(), 2);
    ModelRecorder recorder(proxy);

    source.setData(ModelIndex(0, 0), 5, kelm::Variant(String(L"xa")));
    EXPECT_EQ(recorder.take(), Events{"reset"}) << "the hidden cell is not announced";
    EXPECT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.displayText(ModelIndex(0, 0), 5), String(L"b"));

    source.setData(ModelIndex(2, 0), 5, kelm::Variant(String(L"bb")));
    EXPECT_EQ(recorder.take(), Events{"changed(0:0)"}) << "same rows shown: only the cell";

    source.setData(ModelIndex(1, 0), 5, kelm::Variant(String(L"y")));
    EXPECT_EQ(recorder.take(), (Events{"reset", "changed(0:0)"}));
    EXPECT_EQ(proxy.displayText(ModelIndex(0, 0), 5), String(L"y"));
}

TEST(ModelProxyHide, SelectionsTranslateBothWays)
{
    WordList source({L"a", L"b", L"c", L"d", L"e"}, 2);
    ModelProxyHide proxy;
    proxy.setFilter(hideEven);
    proxy.setSourceModel(&source);
    ModelSelection shown;
    shown.select(ModelIndex(1, 1));
    shown.select(ModelIndex(0, 0));
    shown.select(ModelIndex(7, 0));
    const ModelSelection inRoot = proxy.mapSelectionToRoot(shown);
    EXPECT_EQ(std::vector<ModelIndex>(inRoot.begin(), inRoot.end()),
              (std::vector<ModelIndex>{ModelIndex(3, 1), ModelIndex(1, 0)}))
        << "a row past the list is dropped";
    ModelSelection rootCells;
    rootCells.select(ModelIndex(2, 0));
    rootCells.select(ModelIndex(3, 1));
    const ModelSelection back = proxy.mapSelectionFromRoot(rootCells);
    EXPECT_EQ(std::vector<ModelIndex>(back.begin(), back.end()), (std::vector<ModelIndex>{ModelIndex(1, 1)}));
    EXPECT_EQ(proxy.mapFromRoot(ModelIndex(3, 1)), ModelIndex(1, 1));
    EXPECT_EQ(proxy.mapToRoot(ModelIndex(0, 1)), ModelIndex(1, 1));
}

// Proxies stacked on one source all outlive it.
TEST(ModelProxyHide, StackedProxiesOutliveTheSource)
{
    auto source = std::make_unique<WordList>(std::initializer_list<const wchar_t*>{L"a", L"b", L"c"});
    ModelProxyHide lower;
    lower.setFilter(hideEven);
    lower.setSourceModel(source.get());
    ModelProxyHide upper;
    upper.setFilter([](Model* /*source*/, int /*row*/) { return false; });
    upper.setSourceModel(&lower);
    ASSERT_EQ(upper.rowCount(), 1);
    EXPECT_EQ(upper.displayText(ModelIndex(0, 0), 5), String(L"b"));
    source->append(L"d");
    EXPECT_EQ(upper.rowCount(), 2) << "the lower refilter reaches the upper one";
    EXPECT_EQ(upper.mapToRoot(ModelIndex(1, 0)), ModelIndex(3, 0));

    source.reset();
    lower.refilter();
    upper.refilter();
    EXPECT_EQ(lower.rowCount(), 0);
    EXPECT_EQ(upper.rowCount(), 0);
    EXPECT_EQ(upper.displayText(ModelIndex(0, 0), 5), String());
    EXPECT_EQ(upper.mapToRoot(ModelIndex(0, 0)), ModelIndex::invalid());
}

} // namespace
