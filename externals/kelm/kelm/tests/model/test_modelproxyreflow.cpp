// The reflow proxy: a list shown row by row in n columns, every source change a reset.
#include "model/kelm_modelproxyreflow.h"

#include "base/kelm_exception.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_standarditemmodel.h"

#include <gtest/gtest.h>

#include <memory>

using kelm::ModelIndex;
using kelm::ModelProxyReflow;
using kelm::ModelSelection;
using kelm::StandardItemModel;
using kelm::StandardModelItem;

namespace {

struct Fixture
{
    explicit Fixture(int rows)
    {
        for (int i = 0; i < rows; ++i)
            list.rows().push_back(kelm::makeRC<StandardModelItem>(kelm::String::Format(L"item %d", i), 0x07));
        proxy.setSourceModel(&list);
        proxy.changed.connect([this](const ModelSelection& s, const kelm::Model*) {
            if (s.isEmpty())
                ++resets;
        });
    }
    StandardItemModel list;
    ModelProxyReflow proxy;
    int resets = 0;
};

TEST(ModelProxyReflow, CellsMapRowByRow)
{
    Fixture f(7);
    f.proxy.setColumnCount(3);
    EXPECT_EQ(f.proxy.rowCount(), 3);
    EXPECT_EQ(f.proxy.columnCount(ModelIndex::invalid()), 3);
    struct Case { int row, column, source; } cases[] = {
        {0, 0, 0}, {0, 2, 2}, {1, 0, 3}, {2, 0, 6}, {2, 1, -1}, {2, 2, -1}, {3, 0, -1}, {0, 3, -1}, {-1, 0, -1},
    };
    for (const Case& c : cases) {
        const ModelIndex got = f.proxy.mapToSource(ModelIndex(c.row, c.column));
        EXPECT_EQ(got.isValid() ? got.row() : -1, c.source) << c.row << "," << c.column;
        if (got.isValid()) {
            EXPECT_EQ(got.column(), 0);
        }
    }
    for (int k = 0; k < 7; ++k) {
        const ModelIndex cell = f.proxy.mapFromSource(f.list.index(k, 0, ModelIndex::invalid()));
        EXPECT_EQ(cell.row(), k / 3) << k;
        EXPECT_EQ(cell.column(), k % 3) << k;
    }
    EXPECT_EQ(f.proxy.displayText(ModelIndex(1, 1), kelm::ValueRole::DisplayText), L"item 4");
    EXPECT_EQ(f.proxy.displayText(ModelIndex(2, 2), kelm::ValueRole::DisplayText), L"");
}

TEST(ModelProxyReflow, RowCountRoundsUp)
{
    struct Case { int rows, columns, want; } cases[] = {
        {0, 1, 0}, {0, 5, 0}, {1, 5, 1}, {5, 5, 1}, {6, 5, 2}, {7, 1, 7}, {100000, 7, 14286},
    };
    for (const Case& c : cases) {
        Fixture f(0);
        f.list.rows().resize(static_cast<std::size_t>(c.rows));
        f.proxy.setColumnCount(c.columns);
        EXPECT_EQ(f.proxy.rowCount(), c.want) << c.rows << " / " << c.columns;
    }
}

TEST(ModelProxyReflow, InvalidCountThrowsAndKeepsTheOldOne)
{
    Fixture f(7);
    f.proxy.setColumnCount(3);
    f.resets = 0;
    for (int bad : {0, -1, -2147483647 - 1}) {
        try {
            f.proxy.setColumnCount(bad);
            ADD_FAILURE() << bad;
        } catch (const kelm::Exception& e) {
            EXPECT_STREQ(e.what(), "ModelProxyReflow: Invalid number of columns.");
        }
        EXPECT_EQ(f.proxy.reflowColumns(), 3);
    }
    EXPECT_EQ(f.resets, 0);
    f.proxy.setColumnCount(3);
    EXPECT_EQ(f.resets, 0);   // unchanged: no reset
    f.proxy.setColumnCount(4);
    EXPECT_EQ(f.resets, 1);
}

TEST(ModelProxyReflow, EverySourceChangeResetsOnce)
{
    Fixture f(7);
    f.proxy.setColumnCount(3);
    f.resets = 0;
    f.list.rows().push_back(kelm::makeRC<StandardModelItem>(L"new", 0x07));
    f.list.rowsInserted.emit(ModelIndex::invalid(), 7, 7);
    EXPECT_EQ(f.resets, 1);
    EXPECT_EQ(f.proxy.rowCount(), 3);
    f.list.rowsRemoved.emit(ModelIndex::invalid(), 0, 0);
    EXPECT_EQ(f.resets, 2);
    f.list.emitChanged(ModelSelection(f.list.index(1, 0, ModelIndex::invalid())));
    EXPECT_EQ(f.resets, 3);
}

TEST(ModelProxyReflow, DeadSourceShowsNothing)
{
    auto proxy = std::make_unique<ModelProxyReflow>();
    {
        StandardItemModel list;
        list.rows().push_back(kelm::makeRC<StandardModelItem>(L"x", 0x07));
        proxy->setSourceModel(&list);
        EXPECT_EQ(proxy->rowCount(), 1);
    }
    EXPECT_EQ(proxy->rowCount(), 0);
    EXPECT_TRUE(proxy->mapToSource(ModelIndex(0, 0)).isInvalid());
}

} // namespace
