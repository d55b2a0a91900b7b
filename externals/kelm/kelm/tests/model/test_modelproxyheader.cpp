#include "model/kelm_modelproxyheader.h"

#include "model/kelm_modelproxybackinserter.h"
#include "model/kelm_modelproxyindexlist.h"
#include "test_modelrecorder.h"
#include "test_proxysources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kelm::ModelIndex;
using kelm::ModelProxyBackInserter;
using kelm::ModelProxyHeader;
using kelm::ModelProxyIndexList;
using kelm::String;
using kelm::Variant;
using testsupport::ModelRecorder;
using testsupport::WordList;

namespace {

using Events = std::vector<std::string>;

TEST(ModelProxyHeader, ColumnHeadersAsOneRow)
{
    ModelProxyHeader proxy(ModelProxyHeader::Horizontal);
    EXPECT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.columnCount(ModelIndex::invalid()), 1);
    EXPECT_EQ(proxy.data(ModelIndex(0, 0), 5).toString(), String()) << "one empty cell without a source";

    WordList source({L"a", L"b"}, 5);
    proxy.setSourceModel(&source);
    EXPECT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.columnCount(ModelIndex::invalid()), 5);
    EXPECT_EQ(proxy.data(ModelIndex(0, 2), 5).kind(), kelm::VariantKind::String);
    EXPECT_EQ(proxy.displayText(ModelIndex(0, 2), 5), String(L"T2"));
    EXPECT_EQ(proxy.flags(ModelIndex(0, 2)), ModelProxyHeader::DefaultItemFlags);
    EXPECT_EQ(proxy.mapToSource(ModelIndex(0, 2)), ModelIndex::invalid());

    ModelRecorder recorder(proxy);
    source.append(L"c");
    EXPECT_TRUE(recorder.take().empty()) << "rows are not column headers";
    source.columnsInserted.emit(ModelIndex::invalid(), 5, 5);
    EXPECT_EQ(recorder.take(), (Events{"reset"}));
    source.emitChanged(kelm::ModelSelection(ModelIndex(0, 0)));
    EXPECT_EQ(recorder.take(), (Events{"reset"})) << "any change of the source";
}

TEST(ModelProxyHeader, RowHeadersAsOneColumn)
{
    WordList source({L"a", L"b", L"c"}, 5);
    ModelProxyHeader proxy(ModelProxyHeader::Vertical);
    proxy.setSourceModel(&source);
    EXPECT_EQ(proxy.rowCount(), 3);
    EXPECT_EQ(proxy.columnCount(ModelIndex::invalid()), 1);
    ModelRecorder recorder(proxy);
    source.append(L"d");
    EXPECT_EQ(recorder.take(), (Events{"reset"}));
}

TEST(ModelProxyBackInserter, WritingThePlaceholderAppendsASourceRow)
{
    WordList source;
    ModelProxyBackInserter proxy;
    proxy.setSourceModel(&source);
    ASSERT_EQ(proxy.rowCount(), 1);
    const ModelIndex placeholder = proxy.index(0, 0, ModelIndex::invalid());
    EXPECT_TRUE(proxy.isPlaceholder(placeholder));
    EXPECT_EQ(proxy.placeholderIndex(), ModelIndex(0, 0));
    EXPECT_EQ(proxy.flags(placeholder), kelm::ModelFlag::Default);

    ModelRecorder recorder(proxy);
    EXPECT_TRUE(proxy.setData(placeholder, kelm::ValueRole::DisplayText, Variant(String(L"first"))));
    ASSERT_EQ(source.rowCount(), 1);
    EXPECT_EQ(source.displayText(ModelIndex(0, 0), 5), String(L"first"));
    EXPECT_EQ(proxy.rowCount(), 2);
    EXPECT_EQ(recorder.take(), (Events{"inserted(-1,0,0)", "changed(0:0)"}));

    EXPECT_TRUE(proxy.setData(ModelIndex(0, 0), 5, Variant(String(L"again"))));
    EXPECT_EQ(source.rowCount(), 1) << "an existing row is written in place";

    proxy.setEnabled(false);
    EXPECT_EQ(proxy.rowCount(), 1);
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(proxy.isPlaceholder(ModelIndex(row, 0))) << row;
    EXPECT_EQ(proxy.placeholderIndex(), ModelIndex::invalid());
}

TEST(ModelProxyBackInserter, WithoutSourceHasNoRows)
{
    ModelProxyBackInserter proxy;
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_EQ(proxy.index(0, 0, ModelIndex::invalid()), ModelIndex::invalid());
    EXPECT_FALSE(proxy.setData(ModelIndex(0, 0), 5, Variant(String(L"x"))));
}

TEST(ModelProxyIndexList, ShowsItsEntries)
{
    WordList source({L"a", L"b", L"c", L"d", L"e"}, 3);
    ModelProxyIndexList proxy;
    proxy.setSource(&source);
    proxy.entries() = {ModelIndex(4, 1), ModelIndex(0, 0)};
    EXPECT_EQ(proxy.rowCount(), 2);
    EXPECT_EQ(proxy.displayText(ModelIndex(0, 1), 5), String(L"4:1"));
    EXPECT_EQ(proxy.mapToSource(ModelIndex(1, 0)), ModelIndex(0, 0));
    EXPECT_EQ(proxy.mapToSource(ModelIndex(2, 0)), ModelIndex::invalid());
    EXPECT_EQ(proxy.mapFromSource(ModelIndex(4, 1)), ModelIndex(0, 1));
    EXPECT_EQ(proxy.mapFromSource(ModelIndex(4, 0)), ModelIndex::invalid()) << "column 1 only";
    EXPECT_EQ(proxy.mapFromSource(ModelIndex(4, ModelIndex::AllColumns)), ModelIndex::invalid())
        << "not by its whole row";

    ModelRecorder recorder(proxy);
    source.append(L"f");
    EXPECT_TRUE(recorder.take().empty()) << "follows no signal";
    proxy.setSource(&source);
    EXPECT_TRUE(proxy.isEmpty()) << "the same source empties the list too";
}

TEST(ModelProxyIndexList, SourceDestroyed)
{
    auto source = std::make_unique<WordList>(std::initializer_list<const wchar_t*>{L"a"});
    ModelProxyIndexList proxy;
    proxy.setSource(source.get());
    proxy.entries() = {ModelIndex(0, 0)};
    source.reset();
    EXPECT_FALSE(proxy.isValidRow(ModelIndex(0, 0)));
    EXPECT_EQ(proxy.mapToSource(ModelIndex(0, 0)), ModelIndex::invalid());
    EXPECT_EQ(proxy.displayText(ModelIndex(0, 0), 5), String());
}


TEST(ModelProxyBackInserter, SourceRowsMoveThePlaceholder)
{
    WordList source({L"a"});
    ModelProxyBackInserter proxy;
    proxy.setSourceModel(&source);
    ModelRecorder recorder(proxy);
    source.append(L"b");
    EXPECT_EQ(recorder.take(), Events{"inserted(-1,1,1)"});
    EXPECT_EQ(proxy.placeholderIndex(), ModelIndex(2, 0));
    EXPECT_FALSE(proxy.isPlaceholder(ModelIndex(1, 0)));
    EXPECT_EQ(proxy.displayText(ModelIndex(1, 0), 5), String(L"b"));
    source.removeAt(0);
    EXPECT_EQ(recorder.take(), Events{"removed(-1,0,0)"});
    EXPECT_TRUE(proxy.isPlaceholder(ModelIndex(1, 0)));

    // Disabled, the row after the last is no row: writing it appends nothing.
    proxy.setEnabled(false);
    EXPECT_FALSE(proxy.setData(ModelIndex(1, 0), 5, Variant(String(L"x"))));
    EXPECT_EQ(source.rowCount(), 1);
}

TEST(ModelProxyHeader, FollowsOnlyItsOwnOrientation)
{
    WordList source({L"a", L"b"}, 5);
    ModelProxyHeader columns(4);
    columns.setSourceModel(&source);
    ModelProxyHeader rows(8);
    rows.setSourceModel(&source);
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.columnCount(ModelIndex::invalid()), 1);
    ModelRecorder columnEvents(columns);
    ModelRecorder rowEvents(rows);
    source.append(L"c");
    EXPECT_TRUE(columnEvents.take().empty());
    EXPECT_EQ(rowEvents.take(), Events{"reset"});
    EXPECT_EQ(rows.rowCount(), 3);
    source.columnsInserted.emit(ModelIndex::invalid(), 5, 5);
    EXPECT_EQ(columnEvents.take(), Events{"reset"});
    EXPECT_TRUE(rowEvents.take().empty());
    EXPECT_EQ(columns.mapToSource(ModelIndex(0, 1)), ModelIndex::invalid());
}

} // namespace
