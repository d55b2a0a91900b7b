// The reflow grid and the standard item grid on real windows: widths that change the number of
// columns, the selection across a reflow, and the item grid's own list.
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/grid/kelm_gui_wx_reflowgrid.h"
#include "gui/grid/kelm_gui_wx_standarditemgrid.h"
#include "model/kelm_standarditemmodel.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_showscreenshot.h"

#include <wx/frame.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using kelm::ModelIndex;
using kelm::ModelSelection;
using kelm::StandardItemModel;
using kelm::StandardModelItem;
using kelm::gui::wx::ReflowGrid;
using kelm::gui::wx::StandardItemGrid;
using kelm::gui::wx::reflowColumnCount;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

void fill(StandardItemModel& model, int count)
{
    for (int i = 0; i < count; ++i)
        model.rows().push_back(kelm::makeRC<StandardModelItem>(L"item " + std::to_wstring(i), 0x07));
    model.emitReset();
}

class ReflowGridTest : public ::testing::Test
{
protected:
    ReflowGridTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"reflow", wxPoint(320, 180), wxSize(600, 400)))
    {
        m_grid = new ReflowGrid(m_frame.get());
        m_frame->Show();
        runPendingEvents();
        m_resets = m_grid->reflowProxy().changed.connect([this](const ModelSelection& s, const kelm::Model*) {
            if (s.isEmpty())
                ++m_resetCount;
        });
    }
    ~ReflowGridTest() override { m_resets.disconnect(); }

    // Resizes the client area and lets the size event arrive.
    void setClientWidth(int width)
    {
        m_grid->SetClientSize(width, 300);
        testsupport::runEventLoopUntil([&] { return m_grid->GetClientSize().GetWidth() == width; });
        runPendingEvents();
        ASSERT_EQ(m_grid->GetClientSize().GetWidth(), width);
    }

    StandardItemModel m_model;
    Owned<wxFrame> m_frame;
    ReflowGrid* m_grid = nullptr;
    kelm::SignalConnection m_resets;
    int m_resetCount = 0;
};

} // namespace

TEST(ReflowColumnCount, WidthOverTargetAtLeastOne)
{
    struct Case
    {
        int width;
        int target;
        int want;
    };
    const std::vector<Case> cases = {
        {250, 100, 2}, {300, 100, 3}, {320, 100, 3}, {99, 100, 1}, {0, 100, 1},
        {-5, 100, 1},  {500, 0, 1},   {500, -3, 1},  {500, 1, 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reflowColumnCount(c.width, c.target), c.want) << c.width << " / " << c.target;
}

TEST_F(ReflowGridTest, ColumnsFollowTheWidthAndResetOnlyOnAChange)
{
    fill(m_model, 6);
    m_grid->setModel(&m_model);
    EXPECT_EQ(m_grid->model(), &m_grid->reflowProxy());

    setClientWidth(250);
    EXPECT_EQ(m_grid->reflowProxy().reflowColumns(), 2);
    EXPECT_EQ(m_grid->rowAxis().count(), 3);
    EXPECT_EQ(m_grid->colAxis().count(), 2);

    m_resetCount = 0;
    setClientWidth(300);
    EXPECT_EQ(m_grid->reflowProxy().reflowColumns(), 3);
    EXPECT_EQ(m_grid->rowAxis().count(), 2);
    EXPECT_EQ(m_resetCount, 1);

    m_resetCount = 0;
    setClientWidth(320);
    EXPECT_EQ(m_grid->reflowProxy().reflowColumns(), 3);
    EXPECT_EQ(m_resetCount, 0);

    m_grid->setTargetColumnWidth(50);
    EXPECT_EQ(m_grid->reflowProxy().reflowColumns(), 6);
    m_grid->setTargetColumnWidth(0);
    EXPECT_EQ(m_grid->reflowProxy().reflowColumns(), 1);
    EXPECT_EQ(m_grid->rowAxis().count(), 6);
}

TEST_F(ReflowGridTest, ASelectedItemStaysSelectedAcrossAReflow)
{
    fill(m_model, 7);
    m_grid->setModel(&m_model);
    setClientWidth(250);
    m_grid->setSelectionFromModel(ModelSelection(m_model.index(4, 0, ModelIndex::invalid())), &m_model);
    ASSERT_EQ(m_grid->selectionInModel(&m_model).sortedRows(), std::vector<int>{4});
    ASSERT_TRUE(m_grid->isCellSelected(2, 0));

    setClientWidth(300);
    ASSERT_EQ(m_grid->reflowProxy().reflowColumns(), 3);
    EXPECT_EQ(m_grid->selectionInModel(&m_model).sortedRows(), std::vector<int>{4});
    EXPECT_TRUE(m_grid->isCellSelected(1, 1));
    EXPECT_FALSE(m_grid->isCellSelected(2, 0));
}

TEST_F(ReflowGridTest, ModelsComeGoAndDie)
{
    setClientWidth(300);
    // No model: the grid shows nothing and the proxy has no source.
    m_grid->setModel(nullptr);
    EXPECT_EQ(m_grid->model(), nullptr);
    EXPECT_EQ(m_grid->rowAxis().count(), 0);

    auto other = std::make_unique<StandardItemModel>();
    fill(*other, 4);
    m_grid->setModel(other.get());
    EXPECT_EQ(m_grid->rowAxis().count(), 2);

    // A new source row moves every later cell: the grid follows.
    other->rows().push_back(kelm::makeRC<StandardModelItem>(L"late", 0x07));
    other->rowsInserted.emit(ModelIndex::invalid(), 4, 4);
    runPendingEvents();
    EXPECT_EQ(m_grid->rowAxis().count(), 2);
    fill(*other, 2);
    EXPECT_EQ(m_grid->rowAxis().count(), 3);

    m_grid->setModel(&m_model);
    EXPECT_EQ(m_grid->rowAxis().count(), 0);
    fill(m_model, 3);
    EXPECT_EQ(m_grid->rowAxis().count(), 1);

    // The source dies under the grid: the proxy shows nothing and nothing crashes.
    m_grid->setModel(other.get());
    other.reset();
    runPendingEvents();
    m_grid->Refresh();
    setClientWidth(250);
    EXPECT_EQ(m_grid->reflowProxy().rowCount(ModelIndex::invalid()), 0);
}

TEST(ReflowGridScreenshot, ThirtyItemsAtThreeColumns)
{
    // The grid takes its colours when made: the desktop's must be in place first.
    const testgui::ScopedDesktopColours colours(false);
    StandardItemModel model;
    fill(model, 30);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"reflow", wxPoint(320, 180), wxSize(400, 340)));
    auto* const grid = new ReflowGrid(frame.get());
    grid->setModel(&model);
    frame->Show();
    testsupport::runEventLoopUntil([&] { return frame->IsShownOnScreen(); });
    grid->SetSize(frame->GetClientSize());
    testsupport::runEventLoopUntil([&] { return grid->reflowProxy().reflowColumns() == 3; });
    ASSERT_EQ(grid->reflowProxy().reflowColumns(), 3);
    grid->setSelectionFromModel(ModelSelection(model.index(7, 0, ModelIndex::invalid())), &model);
    grid->Refresh();
    runPendingEvents();
    EXPECT_FALSE(testsupport::showAndSaveScreenshot(frame.get(), "reflowgrid").empty());
    grid->setModel(nullptr);
}

namespace {

class StandardItemGridTest : public ::testing::Test
{
protected:
    StandardItemGridTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"items", wxPoint(320, 180), wxSize(300, 300)))
    {
        m_grid = new StandardItemGrid(m_frame.get());
        m_frame->Show();
        runPendingEvents();
    }

    Owned<wxFrame> m_frame;
    StandardItemGrid* m_grid = nullptr;
};

kelm::RCPtr<StandardModelItem> item(const wchar_t* text)
{
    return kelm::makeRC<StandardModelItem>(text, 0x07);
}

} // namespace

TEST_F(StandardItemGridTest, AppendAnnouncesTheRowThenResets)
{
    std::vector<std::string> heard;
    kelm::SignalConnection inserted = m_grid->items().rowsInserted.connect([&](const ModelIndex&, int first, int last) {
        heard.push_back("inserted " + std::to_string(first) + ".." + std::to_string(last));
    });
    kelm::SignalConnection changed = m_grid->items().changed.connect([&](const ModelSelection& s, const kelm::Model*) {
        heard.push_back(s.isEmpty() ? "reset" : "changed");
    });

    const auto first = item(L"first");
    m_grid->appendItem(first);
    EXPECT_EQ(m_grid->rowAxis().count(), 1);
    EXPECT_EQ(m_grid->itemAt(0), first);
    EXPECT_EQ(m_grid->cellText(0, 0), L"first");
    EXPECT_EQ(heard, (std::vector<std::string>{"inserted 0..0", "reset"}));

    const auto second = item(L"second");
    m_grid->appendItem(second);
    EXPECT_EQ(m_grid->rowAxis().count(), 2);
    EXPECT_EQ(m_grid->itemAt(1), second);
    EXPECT_FALSE(m_grid->itemAt(2));
    EXPECT_FALSE(m_grid->itemAt(-1));
    inserted.disconnect();
    changed.disconnect();
}

TEST_F(StandardItemGridTest, ItemAtFollowsTheSortProxy)
{
    for (const wchar_t* t : {L"bravo", L"charlie", L"alpha"})
        m_grid->appendItem(item(t));
    EXPECT_EQ(m_grid->itemAt(0)->cellText(kelm::ValueRole::DisplayText, 0), L"bravo");
    m_grid->sortProxy().setSort(0, kelm::ModelSortMode::Ascending);
    runPendingEvents();
    const std::vector<std::wstring> want = {L"alpha", L"bravo", L"charlie"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(m_grid->itemAt(row)->cellText(kelm::ValueRole::DisplayText, 0), want[static_cast<std::size_t>(row)]);
        EXPECT_EQ(m_grid->cellText(row, 0), want[static_cast<std::size_t>(row)]);
    }
}

TEST_F(StandardItemGridTest, ClearLeavesNoRowsAndNoSelection)
{
    for (const wchar_t* t : {L"one", L"two", L"three"})
        m_grid->appendItem(item(t));
    m_grid->setSelection(ModelSelection(m_grid->indexOf(1, 0)));
    ASSERT_TRUE(m_grid->hasSelection());
    m_grid->clear();
    EXPECT_EQ(m_grid->rowAxis().count(), 0);
    EXPECT_EQ(m_grid->items().rowCount(), 0);
    EXPECT_FALSE(m_grid->hasSelection());
    EXPECT_FALSE(m_grid->itemAt(0));
    m_grid->appendItem(item(L"again"));
    EXPECT_EQ(m_grid->rowAxis().count(), 1);
}

TEST_F(StandardItemGridTest, TraitsRendererOverItsItemsSetsTheRowHeight)
{
    auto* const renderer = dynamic_cast<kelm::gui::wx::ModelTraitsRenderer*>(m_grid->cellRenderer());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->model(), &m_grid->items());
    m_grid->appendItem(item(L"tall"));

    const float before = m_grid->rowAxis().size(0);
    EXPECT_EQ(before, static_cast<float>(renderer->preferredHeight(m_grid)));
    wxFont big = m_grid->GetFont();
    big.SetPointSize(big.GetPointSize() * 3);
    m_grid->SetFont(big);
    EXPECT_GT(m_grid->rowAxis().size(0), before);
    EXPECT_EQ(m_grid->rowAxis().size(0), static_cast<float>(renderer->preferredHeight(m_grid)));
}
