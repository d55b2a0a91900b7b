#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"

#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/header/kelm_gui_wx_headerview.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelproxyhide.h"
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
#include <typeinfo>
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

namespace {

std::vector<String> rowsOf(const Texts& texts)
{
    return {texts.rows().begin(), texts.rows().end()};
}

// The grid's rows as shown, through whatever proxy it has.
std::vector<String> shownRows(AbstractModelGrid& grid)
{
    std::vector<String> shown;
    for (int row = 0; row < grid.rowAxis().count(); ++row)
        shown.push_back(grid.cellText(row, 0));
    return shown;
}

void typeKey(AbstractModelGrid& grid, int code)
{
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = code;
    key.m_uniChar = code;
    wxWindow* target = grid.viewport() != nullptr ? static_cast<wxWindow*>(grid.viewport()) : &grid;
    key.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(key);
}

} // namespace

TEST_F(GenericModelEditorTest, GridKindHeaderProxyAndTypingFollowTheOptions)
{
    enum Kind { Auto, Plain, Resize };
    struct Case
    {
        int options;
        Kind kind;
        int stretch;   // 0: whatever the grid starts with
        bool header, proxy, typedEdit, finds;
    } cases[] = {
        {0x3, Auto, 0, false, false, false, false},
        {0x3 | 0x2000, Plain, -2, false, false, false, false},
        {0x3 | 0x400, Resize, 0, false, false, false, false},
        {0x3 | 0x400 | 0x2000, Resize, -2, false, false, false, false},
        {0x3 | 0x20, Auto, 0, true, false, false, false},
        {0x3 | 0x40, Auto, 0, false, true, false, false},
        {0x3 | 0x20 | 0x40, Auto, 0, true, true, false, false},
        {0x3 | 0x80, Auto, 0, false, false, false, true},
        {0x3 | 0x800, Auto, 0, false, false, true, false},
        {0x3 | 0x800 | 0x80, Auto, 0, false, false, true, false},
    };
    for (const Case& c : cases) {
        const std::string at = "options " + std::to_string(c.options);
        make(c.options);
        AbstractModelGrid* grid = editor->grid();
        ASSERT_NE(grid, nullptr) << at;
        EXPECT_EQ(dynamic_cast<ModelGridAuto*>(grid) != nullptr, c.kind == Auto) << at;
        if (c.kind == Plain) {
            EXPECT_NE(dynamic_cast<ModelGrid*>(grid), nullptr) << at;
        }
        // Every column resizable: the axis itself, not the default axis built on it.
        EXPECT_EQ(typeid(grid->colAxis()) == typeid(kelm::gui::GridAxisVariableResize), c.kind == Resize) << at;
        if (c.stretch != 0) {
            EXPECT_EQ(grid->stretchColumn(), c.stretch) << at;
        }
        EXPECT_EQ(editor->header() != nullptr, c.header) << at;
        EXPECT_EQ(editor->sortProxy() != nullptr, c.proxy) << at;
        if (c.proxy) {
            EXPECT_EQ(grid->model(), editor->sortProxy()) << at;
        }
        EXPECT_EQ((grid->editTriggers() & 0x80) != 0, c.typedEdit) << at;

        // Cherry, Apple, Banana: "b" finds Banana only with type-to-find.
        grid->clearSelection();
        typeKey(*grid, 'B');
        const ModelSelection found = editor->rootSelection();
        EXPECT_EQ(!found.isEmpty() && found.at(0).row() == 2, c.finds) << at;

        panel->SetSizer(nullptr);
        editor.reset();
        panel->DestroyChildren();
    }
}

TEST_F(GenericModelEditorTest, SortProxyWithoutHeaderSortsByColumnZeroAndMovesOnByColumnOne)
{
    make(0x3 | 0x40);
    ASSERT_NE(editor->sortProxy(), nullptr);
    EXPECT_EQ(editor->sortProxy()->sortColumn(), 0);
    EXPECT_EQ(editor->sortProxy()->sortMode(), ModelSortMode::Ascending);
    EXPECT_EQ(shownRows(*editor->grid()), (std::vector<String>{L"Apple", L"Banana", L"Cherry"}));
    editor->sortByColumnOne();
    EXPECT_EQ(editor->sortProxy()->sortColumn(), 1);
    EXPECT_EQ(editor->sortProxy()->sortMode(), ModelSortMode::Ascending);

    panel->SetSizer(nullptr);
    editor.reset();
    panel->DestroyChildren();
    make(0x3);
    editor->sortByColumnOne();   // no proxy: nothing to sort
    EXPECT_EQ(shownRows(*editor->grid()), (std::vector<String>{L"Cherry", L"Apple", L"Banana"}));
}

TEST_F(GenericModelEditorTest, RowOperationsOnASortedViewActOnTheShownItems)
{
    make(0x3 | 0x20 | 0x40 | 0x100 | 0x200);
    editor->header()->setSortIndicator(0, ModelSortMode::Ascending);
    ASSERT_EQ(shownRows(*editor->grid()), (std::vector<String>{L"Apple", L"Banana", L"Cherry"}));
    editor->grid()->setSelection(ModelSelection(ModelIndex(1, 0)));   // Banana, root row 2
    ASSERT_EQ(editor->rootSelection().size(), 1u);
    EXPECT_EQ(editor->rootSelection().at(0).row(), 2);
    click(AddSlot);
    EXPECT_EQ(model->inserts, (std::vector<int>{2})) << "at the root row of the shown item";
    editor->grid()->setSelection(ModelSelection(ModelIndex(0, 0)));   // Apple, root row 1
    click(RemoveSlot);
    EXPECT_EQ(rowsOf(*model), (std::vector<String>{L"Cherry", L"Banana"}));
    EXPECT_EQ(shownRows(*editor->grid()), (std::vector<String>{L"Banana", L"Cherry"}));
}

TEST_F(GenericModelEditorTest, RowOperationsOnAFilteredViewActOnTheShownItems)
{
    make(0xF | 0x100 | 0x200);
    kelm::ModelProxyHide hide;
    hide.setSourceModel(model.get());
    hide.setFilter([](kelm::Model*, int row) { return row == 1; });   // Apple hidden
    hide.refilter();
    editor->setModel(&hide);
    ASSERT_EQ(shownRows(*editor->grid()), (std::vector<String>{L"Cherry", L"Banana"}));
    EXPECT_EQ(editor->rootModel(), model.get());
    editor->grid()->setSelection(ModelSelection(ModelIndex(1, 0)));   // Banana, root row 2
    click(AddSlot);
    EXPECT_EQ(model->inserts, (std::vector<int>{2}));
    editor->grid()->setSelection(ModelSelection(ModelIndex(1, 0)));
    click(UpSlot);
    EXPECT_EQ(model->moves, 1);
    editor->grid()->setSelection(ModelSelection(ModelIndex(0, 0)));
    const String first = editor->grid()->cellText(0, 0);
    click(RemoveSlot);
    ASSERT_EQ(model->rows().size(), 2u);
    for (const String& row : model->rows())
        EXPECT_NE(row, first) << "the shown first row went";
    editor->setModel(nullptr);
}

TEST_F(GenericModelEditorTest, ResortKeepsASelectionOfTheSameItems)
{
    make(0x2F | 0x40);
    editor->grid()->setRootSelection(ModelSelection(ModelIndex(0, 0)));   // Cherry
    // Descending: Cherry, Banana, Apple; Cherry stays the first row.
    editor->header()->setSortIndicator(0, ModelSortMode::Descending);
    ASSERT_EQ(editor->rootSelection().size(), 1u);
    EXPECT_EQ(editor->rootSelection().at(0).row(), 0);
    // Ascending puts Apple where Cherry was: the selection goes.
    editor->header()->setSortIndicator(0, ModelSortMode::Ascending);
    EXPECT_TRUE(editor->rootSelection().isEmpty());
}

TEST_F(GenericModelEditorTest, IconsMakeIconButtonsLabelledOnlyWithTheLabelBit)
{
    const kelm::gui::wx::Icon red = testgui::solidIcon(*wxRED);
    GenericModelEditor::setDefaultMoveIcons(red, red);
    struct Case
    {
        int options;
        String up, extra;
    } cases[] = {
        {0x2001C, L"", L""},
        {0x2001C | 0x10000, L"&Up", L""},
    };
    for (const Case& c : cases) {
        editor = std::make_unique<GenericModelEditor>();
        editor->setExtraIcon(red);
        panel->SetSizer(editor->createGrid(panel, c.options));
        EXPECT_EQ(button(UpSlot)->GetLabel(), c.up) << c.options;
        EXPECT_EQ(button(UpSlot)->GetToolTipText(), L"Up") << c.options;
        EXPECT_EQ(button(FirstExtraSlot)->GetLabel(), c.extra) << "an extra with an icon has no \"?\"";
        EXPECT_EQ(button(SecondExtraSlot)->GetLabel(), L"?") << "the second extra has no icon";
        panel->SetSizer(nullptr);
        editor.reset();
        panel->DestroyChildren();
    }
    GenericModelEditor::setDefaultMoveIcons(kelm::gui::wx::Icon(), kelm::gui::wx::Icon());
    // An editor made before the defaults change keeps its own.
    editor = std::make_unique<GenericModelEditor>();
    GenericModelEditor::setDefaultMoveIcons(red, red);
    panel->SetSizer(editor->createGrid(panel, 0x4));
    EXPECT_EQ(button(UpSlot)->GetLabel(), L"&Up");
    GenericModelEditor::setDefaultMoveIcons(kelm::gui::wx::Icon(), kelm::gui::wx::Icon());
}

namespace {

class CountingEditor : public GenericModelEditor
{
public:
    void onAdd() override { calls.push_back("add"); }
    void onRemove() override { calls.push_back("remove"); }
    void onMoveUp() override { calls.push_back("up"); }
    void onMoveDown() override { calls.push_back("down"); }
    std::vector<std::string> calls;
};

} // namespace

TEST_F(GenericModelEditorTest, ASubclassReceivesTheClicks)
{
    auto counting = std::make_unique<CountingEditor>();
    CountingEditor* own = counting.get();
    panel->SetSizer(counting->createGrid(panel, 0xF | 0x300));
    counting->setModel(model.get());
    editor = std::move(counting);
    for (EditorButton slot : {AddSlot, RemoveSlot, UpSlot, DownSlot})
        click(slot);
    EXPECT_EQ(own->calls, (std::vector<std::string>{"add", "remove", "up", "down"}));
    EXPECT_TRUE(model->inserts.empty());
    EXPECT_EQ(model->rows().size(), 3u);
}

TEST_F(GenericModelEditorTest, SortColumnOutsideTheHeaderKeepsTheSort)
{
    make(0x3 | 0x20 | 0x40);
    editor->header()->setSortIndicator(0, ModelSortMode::Descending);
    for (const wchar_t* text :
         {L"<ge sortcol=\"1\" sortmode=\"Ascending\"/>", L"<ge sortcol=\"-7\" sortmode=\"Ascending\"/>",
          L"<ge sortcol=\"99999999999\" sortmode=\"Ascending\"/>", L"<ge sortcol=\"x\" sortmode=\"Ascending\"/>"}) {
        editor->stateFromText(text);
        EXPECT_EQ(editor->header()->GetSortIndicator(0), KelmWxHeaderSort::Descending) << text;
        EXPECT_EQ(editor->sortProxy()->sortColumn(), 0) << text;
        EXPECT_EQ(editor->sortProxy()->sortMode(), ModelSortMode::Descending) << text;
    }
}

TEST_F(GenericModelEditorTest, StateSettingOutlivesTheEditor)
{
    make(0x3 | 0x20 | 0x40);
    editor->header()->setSortIndicator(0, ModelSortMode::Ascending);
    const std::shared_ptr<kelm::SettingsProperty> setting = editor->stateSetting(L"list");
    const String saved = setting->value().toString();
    EXPECT_NE(saved.find(L"sortmode=\"Ascending\""), String::npos) << saved;
    editor.reset();
    EXPECT_TRUE(setting->value().toString().empty());
    setting->apply(kelm::Variant(saved));   // nothing left to apply it to
}

TEST_F(GenericModelEditorTest, EditorDestroyedBeforeItsWindows)
{
    make(0xF | 0x20 | 0x40 | 0x80 | 0x100 | 0x200);
    AbstractModelGrid* grid = editor->grid();
    HeaderView* header = editor->header();
    Button* add = button(AddSlot);
    Button* up = button(UpSlot);
    editor.reset();
    EXPECT_EQ(grid->model(), nullptr) << "the grid lets go of the proxy";
    header->setSortIndicator(0, ModelSortMode::Ascending);
    grid->setRootSelection(ModelSelection(ModelIndex(0, 0)));
    typeKey(*grid, 'B');
    add->clicked.emit();
    up->clicked.emit();
    EXPECT_EQ(rowsOf(*model), (std::vector<String>{L"Cherry", L"Apple", L"Banana"}));
    EXPECT_TRUE(model->inserts.empty());
}

TEST_F(GenericModelEditorTest, ModelDestroyedWithoutAProxyAnswersEmpty)
{
    make(0xF | 0x80 | 0x100 | 0x200);
    editor->grid()->setRootSelection(ModelSelection(ModelIndex(1, 0)));
    model.reset();
    testsupport::runPendingEvents();
    for (EditorButton slot : {AddSlot, RemoveSlot, UpSlot, DownSlot})
        click(slot);
    typeKey(*editor->grid(), 'B');
    EXPECT_EQ(editor->rootModel(), nullptr);
    EXPECT_TRUE(editor->selection().isEmpty());
    EXPECT_TRUE(editor->rootSelection().isEmpty());
    editor->stateFromText(editor->stateToText());
}

TEST_F(GenericModelEditorTest, GapsToTheGridAndBetweenButtons)
{
    enum Side { Right, Below, Above };
    struct Case
    {
        int options;
        Side side;
    } cases[] = {{0x3, Right}, {0x1003, Below}, {0x8003, Above}};
    for (const Case& c : cases) {
        make(c.options);
        const int gap = dpiScale(editor->grid(), 5);
        const int padding = standardPadding();
        const wxRect grid = editor->grid()->GetRect();
        const wxRect add = button(AddSlot)->GetRect();
        const wxRect remove = button(RemoveSlot)->GetRect();
        switch (c.side) {
        case Right:
            EXPECT_EQ(add.x - grid.GetRight() - 1, gap);
            EXPECT_EQ(add.y, grid.y) << "from the top";
            EXPECT_EQ(remove.y - add.GetBottom() - 1, padding);
            break;
        case Below:
            EXPECT_EQ(add.y - grid.GetBottom() - 1, gap);
            EXPECT_EQ(remove.x - add.GetRight() - 1, padding);
            break;
        case Above:
            EXPECT_EQ(grid.y - add.GetBottom() - 1, gap);
            EXPECT_EQ(remove.x - add.GetRight() - 1, padding);
            break;
        }
        panel->SetSizer(nullptr);
        editor.reset();
        panel->DestroyChildren();
    }
}
