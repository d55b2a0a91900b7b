#include "gui/kelm_gui_wx_genericmodeleditor.h"

#include "gui/kelm_gui_wx_button.h"
#include "gui/kelm_gui_wx_headerview.h"
#include "gui/kelm_gui_wx_modelgrid.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelproxysort.h"
#include "xml/kelm_settingsproperty.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using kelm::ModelIndex;
using kelm::ModelSelection;
using kelm::ModelSortMode;
using kelm::String;
using namespace kelm::gui::wx;

struct TextTraits : kelm::ModelTraits<String>
{
    TextTraits()
    {
        auto& text = addColumn(L"Text");
        text.displayText = [](const String& row) { return row; };
        kelm::bindValue(text, kelm::ValueRole::Value, [](const String& row) { return row; });
    }
    String getDisplayText(const String& row, int) const override { return row; }
};

// Counts the row operations the editor asks for.
class Texts : public kelm::DequeModel<String, TextTraits>
{
public:
    bool insertRow(int row, const ModelIndex&) override
    {
        inserts.push_back(row);
        return true;
    }
    bool removeRows(const ModelSelection& selection) override
    {
        ++removes;
        return DequeModel::removeRows(selection);
    }
    bool moveRows(const ModelSelection& selection, int direction) override
    {
        ++moves;
        return DequeModel::moveRows(selection, direction);
    }

    std::vector<int> inserts;
    int removes = 0;
    int moves = 0;
};

class GenericModelEditorTest : public ::testing::Test
{
protected:
    GenericModelEditorTest()
        : frame(new wxFrame(nullptr, wxID_ANY, L"List", wxPoint(120, 120), wxSize(420, 300)))
    {
        for (const wchar_t* text : {L"Cherry", L"Apple", L"Banana"})
            model->rows().push_back(text);
        panel = new wxPanel(frame.get());
    }

    void make(int options)
    {
        editor = std::make_unique<GenericModelEditor>();
        wxBoxSizer* sizer = editor->createGrid(panel, options);
        panel->SetSizer(sizer);
        editor->setModel(model.get());
        frame->Show();
        panel->Layout();
        testsupport::runPendingEvents();
    }

    Button* button(EditorButton slot) { return editor->button(slot); }
    void click(EditorButton slot) { button(slot)->clicked.emit(); }
    std::vector<bool> enabledButtons()
    {
        std::vector<bool> on;
        for (int slot = 0; slot < ButtonSlots; ++slot)
            if (Button* b = button(static_cast<EditorButton>(slot)))
                on.push_back(b->IsEnabled());
        return on;
    }

    testgui::ScopedDesktopColours colours{false};
    std::unique_ptr<Texts> model = std::make_unique<Texts>();
    testgui::Owned<wxFrame> frame;
    wxPanel* panel = nullptr;
    std::unique_ptr<GenericModelEditor> editor;
};

TEST_F(GenericModelEditorTest, AddAndRemoveStackedRightOfTheGridOnlyCloseTheEditorWithoutRowBits)
{
    make(0x3);
    for (int slot = UpSlot; slot < ButtonSlots; ++slot)
        EXPECT_EQ(button(static_cast<EditorButton>(slot)), nullptr) << slot;
    ASSERT_NE(button(AddSlot), nullptr);
    ASSERT_NE(button(RemoveSlot), nullptr);
    EXPECT_EQ(button(AddSlot)->GetLabel(), L"&Add");
    EXPECT_EQ(button(RemoveSlot)->GetToolTipText(), L"Remove");
    const wxRect grid = editor->grid()->GetRect();
    const wxRect add = button(AddSlot)->GetRect();
    const wxRect remove = button(RemoveSlot)->GetRect();
    EXPECT_GE(add.x, grid.GetRight()) << "buttons to the right";
    EXPECT_EQ(add.x, remove.x);
    EXPECT_GT(remove.y, add.y) << "stacked";
    EXPECT_EQ(add.width, remove.width) << "as wide as the widest";

    editor->grid()->setRootSelection(ModelSelection(ModelIndex(1, 0)));
    click(AddSlot);
    click(RemoveSlot);
    EXPECT_TRUE(model->inserts.empty());
    EXPECT_EQ(model->removes, 0);
    EXPECT_EQ(model->rows().size(), 3u);
}

TEST_F(GenericModelEditorTest, RowBitsInsertAtTheSelectionAndRemoveIt)
{
    make(0x3 | 0x100 | 0x200);
    click(AddSlot);
    editor->grid()->setRootSelection(ModelSelection(ModelIndex(1, 0)));
    click(AddSlot);
    EXPECT_EQ(model->inserts, (std::vector<int>{-1, 1}));
    click(RemoveSlot);
    EXPECT_EQ(model->removes, 1);
    ASSERT_EQ(model->rows().size(), 2u);
    EXPECT_EQ(model->rows()[1], L"Banana");
}

TEST_F(GenericModelEditorTest, ButtonRowsAndExtras)
{
    struct Case
    {
        int options;
        bool below;
    } cases[] = {{0x1003, true}, {0x8003, false}};
    for (const Case& c : cases) {
        make(c.options);
        const wxRect grid = editor->grid()->GetRect();
        const wxRect add = button(AddSlot)->GetRect();
        const wxRect remove = button(RemoveSlot)->GetRect();
        EXPECT_EQ(add.y, remove.y) << c.options;
        EXPECT_GT(remove.x, add.x) << c.options;
        if (c.below) {
            EXPECT_GE(add.y, grid.GetBottom()) << c.options;
            EXPECT_GE(remove.GetRight(), panel->GetClientSize().x - 2) << "at the right";
            EXPECT_GT(add.x, grid.x + 2) << "after the stretch";
        } else {
            EXPECT_LE(add.GetBottom(), grid.y) << c.options;
            EXPECT_LE(add.x, grid.x + 2) << "at the left";
            EXPECT_LT(remove.GetRight(), panel->GetClientSize().x - 20) << "before the stretch";
        }
        panel->SetSizer(nullptr);
        panel->DestroyChildren();
    }
    make(0x10 | 0x20000);
    ASSERT_NE(button(FirstExtraSlot), nullptr);
    ASSERT_NE(button(SecondExtraSlot), nullptr);
    EXPECT_EQ(button(FirstExtraSlot)->GetLabel(), L"?");
    EXPECT_EQ(button(FirstExtraSlot)->GetToolTipText(), L"");
}

TEST_F(GenericModelEditorTest, SortedHeaderColumnDisablesMovesAndEnabledFlags)
{
    make(0x3F | 0x40);
    HeaderView* header = editor->header();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(enabledButtons(), (std::vector<bool>{true, true, true, true, true}));
    header->setSortIndicator(0, ModelSortMode::Ascending);
    EXPECT_EQ(enabledButtons(), (std::vector<bool>{true, true, false, false, true}));
    header->setSortIndicator(0, ModelSortMode::None);
    EXPECT_EQ(enabledButtons(), (std::vector<bool>{true, true, true, true, true}));

    editor->grid()->setRootSelection(ModelSelection(ModelIndex(0, 0)));
    editor->setAddEnabled(false);
    EXPECT_EQ(enabledButtons(), (std::vector<bool>{false, true, true, true, true}));
    editor->grid()->clearSelection();
    EXPECT_FALSE(button(AddSlot)->IsEnabled()) << "whatever the selection";
    editor->setAddEnabled(true);
    editor->setEnabled(false);
    EXPECT_EQ(enabledButtons(), (std::vector<bool>{false, false, false, false, false}));
}

TEST_F(GenericModelEditorTest, ResortClearsASelectionThatNowNamesOtherRows)
{
    make(0x2F | 0x40);
    editor->grid()->setRootSelection(ModelSelection(ModelIndex(0, 0)));   // Cherry
    ASSERT_EQ(editor->rootSelection().size(), 1u);
    editor->header()->setSortIndicator(0, ModelSortMode::Ascending);
    EXPECT_TRUE(editor->selection().isEmpty());
    EXPECT_TRUE(editor->rootSelection().isEmpty());
    EXPECT_EQ(editor->sortProxy()->sortMode(), ModelSortMode::Ascending);
}

TEST_F(GenericModelEditorTest, MovesGoThroughTheGridUnlessTurnedOff)
{
    make(0xF);
    editor->grid()->setRootSelection(ModelSelection(ModelIndex(1, 0)));
    click(UpSlot);
    EXPECT_EQ(model->moves, 1);
    EXPECT_EQ(model->rows()[0], L"Apple");
    ASSERT_EQ(editor->rootSelection().size(), 1u);
    EXPECT_EQ(editor->rootSelection().at(0).row(), 0) << "the selection follows";

    panel->SetSizer(nullptr);
    panel->DestroyChildren();
    make(0xF | 0x4000);
    editor->grid()->setRootSelection(ModelSelection(ModelIndex(1, 0)));
    ASSERT_TRUE(editor->grid()->setEditor(new wxTextCtrl(editor->grid(), wxID_ANY), 1, 0, false));
    ASSERT_NE(editor->grid()->editor(), nullptr);
    click(UpSlot);
    click(DownSlot);
    EXPECT_EQ(model->moves, 1);
    EXPECT_NE(editor->grid()->editor(), nullptr) << "the editor stays open";
    click(RemoveSlot);
    EXPECT_EQ(editor->grid()->editor(), nullptr) << "other buttons close it";
}

TEST_F(GenericModelEditorTest, StateTextRoundTripAndForeignText)
{
    make(0x3 | 0x20 | 0x40 | 0x400);
    editor->header()->setSortIndicator(0, ModelSortMode::Descending);
    const String saved = editor->stateToText();
    EXPECT_NE(saved.find(L"sortmode=\"Descending\""), String::npos) << saved;
    editor->header()->setSortIndicator(0, ModelSortMode::None);
    for (const wchar_t* text : {L"garbage", L"<other sortcol=\"0\" sortmode=\"Ascending\"/>"}) {
        editor->stateFromText(text);
        EXPECT_EQ(editor->sortProxy()->sortMode(), ModelSortMode::None) << text;
    }
    editor->stateSetting(L"list")->apply(kelm::Variant(saved));
    EXPECT_EQ(editor->header()->GetSortIndicator(0), KelmWxHeaderSort::Descending);
    EXPECT_EQ(editor->sortProxy()->sortMode(), ModelSortMode::Descending);
    EXPECT_FALSE(button(AddSlot) == nullptr);
}

TEST_F(GenericModelEditorTest, ModelDestroyedWhileShownAnswersEmpty)
{
    make(0x2F | 0x40);
    editor->grid()->setRootSelection(ModelSelection(ModelIndex(0, 0)));
    model.reset();
    testsupport::runPendingEvents();
    click(AddSlot);
    click(RemoveSlot);
    click(UpSlot);
    EXPECT_EQ(editor->rootModel(), nullptr);
    EXPECT_TRUE(editor->rootSelection().isEmpty());
    editor->stateFromText(editor->stateToText());
}

TEST_F(GenericModelEditorTest, ParentDestroyedBeforeTheEditor)
{
    make(0x2F | 0x40);
    panel->Destroy();
    testsupport::runPendingEvents();
    EXPECT_EQ(editor->grid(), nullptr);
    EXPECT_EQ(editor->stateToText(), L"");
    editor->setAddEnabled(false);
    editor->setModel(model.get());
    editor.reset();
}

TEST_F(GenericModelEditorTest, Screenshot)
{
    make(0x1003 | 0x20);
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "genericmodeleditor");
    EXPECT_EQ(editor->grid()->model(), model.get());
}

} // namespace
