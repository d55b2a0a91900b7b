/*
 * Opens the in-place editors that the FieldDelegates factories make for a ModelGrid and checks
 * what they show and what they write. The fixture joins a two-row model to a grid in a shown
 * frame, and the tests start an edit by key or by beginEdit, then commit, cancel or leave it. Two
 * records tell the outcome: the setters count writes, and model.changed fills a list of
 * selections. Both are read after an edit, so a commit has to raise the count by exactly one and a
 * cancelled or untouched edit has to leave it at 0.
 */
#include "gui/grid/kelm_gui_wx_fielddelegates.h"

#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_listmodel.h"
#include "test_editsupport.h"
#include "test_gui_app.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include <vector>

namespace {

using kelm::ModelIndex;
using kelm::ModelSelection;
using kelm::String;
using kelm::Variant;
using kelm::gui::wx::FieldDelegates;
using kelm::gui::wx::ModelGrid;

struct Item
{
    String name;
    unsigned int count = 0;
};

// Column 0 edits the name as text, column 1 the count as an unsigned number. Every write
// through the model is counted.
class ItemTraits : public kelm::ModelTraits<Item>
{
public:
    ItemTraits()
    {
        auto& name = addColumn(L"Name");
        name.flags = kelm::ModelFlag::Editable;
        name.displayText = [](const Item& item) { return item.name; };
        name.setters[kelm::ValueRole::Value] = [this](Item& item, const Variant& value) {
            ++*writes;
            item.name = value.toString();
            return true;
        };
        // The write lambda given to the factory does not touch the counter. A commit that went
        // through it alone would leave writes() at 0, so the tests expecting 1 also show that the
        // column's setter was used.
        name.editorFactory = FieldDelegates::stringEditorFactory<Item>(
            [](const Item& item) { return item.name; }, [](Item& item, const String& text) { item.name = text; });

        auto& count = addColumn(L"Count");
        count.flags = kelm::ModelFlag::Editable;
        count.displayText = [](const Item& item) { return String::number(item.count); };
        count.setters[kelm::ValueRole::Value] = [this](Item& item, const Variant& value) {
            ++*writes;
            item.count = value.toUInt32();
            return true;
        };
        count.editorFactory = FieldDelegates::uint32EditorFactory<Item>(
            [](const Item& item) { return item.count; },
            [](Item& item, unsigned int value) { item.count = value; });
    }

    std::shared_ptr<int> writes = std::make_shared<int>(0);
};

using ItemModel = kelm::DequeModel<Item, ItemTraits>;

class FieldDelegatesTest : public ::testing::Test
{
protected:
    FieldDelegatesTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Fields", wxPoint(60, 60), wxSize(500, 400)))
    {
        model.rows().push_back(Item{L"alpha", 42});
        model.rows().push_back(Item{L"beta", 5});
        model.changed.connect([this](const ModelSelection& selection, const kelm::Model*) {
            changes.push_back(selection);
        });
        grid = new ModelGrid(frame.get());
        grid->setModel(&model);
        grid->setEditorFactory(&model);
        frame->Show();
        grid->SetClientSize(wxSize(300, 200));
        testsupport::runPendingEvents();
        // Dropped last, so a test finds in changes only what its own edits caused, not what
        // setting up the grid may have reported.
        changes.clear();
    }

    // Calls the grid's handler directly instead of queuing the event, so a test can look at
    // editor() as soon as this returns. A typed character needs both the key code and its unicode
    // value; Enter passes 0 for the latter.
    void key(int code, wchar_t unicode)
    {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.m_uniChar = unicode;
        e.SetEventObject(grid->viewport());
        grid->onKeyDown(e);
    }

    int writes() const { return *model.traits().writes; }

    // The model and the change list are declared before the frame, so they are destroyed after it:
    // the grid holds a pointer to the model, and the connected lambda pushes into changes.
    ItemModel model;
    std::vector<ModelSelection> changes;
    testgui::Owned<wxFrame> frame;
    ModelGrid* grid = nullptr;
};

TEST_F(FieldDelegatesTest, TypingReplacesTheUnsignedValueOtherStartsSelectIt)
{
    grid->setEditTriggers(0x80 | 0x10);
    grid->setSelection(ModelSelection(ModelIndex(0, 1)));
    key('7', L'7');
    auto* typed = dynamic_cast<kelm::gui::wx::UIntEdit*>(grid->editor());
    ASSERT_NE(typed, nullptr);
    // The typed digit stands in place of 42; an editor that kept the old value would show
    // something like 427.
    EXPECT_EQ(typed->GetValue(), L"7");
    grid->closeEditor(kelm::CloseEditorAction::Cancel);

    const std::pair<const char*, std::function<void()>> starts[] = {
        {"beginEdit", [&] { grid->beginEdit(0, 1, 1); }},
        {"Enter", [&] { key(WXK_RETURN, 0); }},
    };
    for (const auto& [how, start] : starts) {
        SCOPED_TRACE(how);
        grid->setSelection(ModelSelection(ModelIndex(0, 1)));
        start();
        auto* edit = dynamic_cast<kelm::gui::wx::UIntEdit*>(grid->editor());
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->GetValue(), L"42");
        long from = 0;
        long to = 0;
        edit->GetSelection(&from, &to);
        // The value 42 has two characters, so a selection from 0 to 2 covers it whole and the next
        // typed key would replace it.
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, 2);
        grid->closeEditor(kelm::CloseEditorAction::Cancel);
    }
    EXPECT_EQ(writes(), 0);
}

TEST_F(FieldDelegatesTest, CentredColumnsOpenCentredEditors)
{
    for (const int alignment : {0, 1}) {
        SCOPED_TRACE(alignment);
        // The alignment comes first and the column second. It is set before the editor opens,
        // because the centring flag is checked on the new editor; 0 must give no wxTE_CENTRE and 1
        // must give it.
        grid->setColumnAlignment(alignment, 0);
        grid->setColumnAlignment(alignment, 1);
        for (const int column : {0, 1}) {
            grid->beginEdit(1, column, 0);
            ASSERT_NE(grid->editor(), nullptr);
            EXPECT_EQ(grid->editor()->HasFlag(wxTE_CENTRE), alignment == 1) << column;
            grid->closeEditor(kelm::CloseEditorAction::Cancel);
        }
    }
}

TEST_F(FieldDelegatesTest, EnterWritesOnceAndTellsTheCell)
{
    grid->beginEdit(1, 0, 1);
    auto* edit = dynamic_cast<kelm::gui::wx::TextEdit*>(grid->editor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetValue(), L"beta");
    testgui::retype(*edit, L"gamma");
    testgui::enter(*edit);
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(model.rows()[1].name, L"gamma");
    int cellChanges = 0;
    for (const ModelSelection& s : changes)
        cellChanges += s.contains(ModelIndex(1, 0)) ? 1 : 0;
    EXPECT_EQ(cellChanges, 1);
    EXPECT_EQ(grid->editor(), nullptr);
    // The grid has let go of the editor by now, but the window itself goes later, in the event
    // loop. The weak reference turns null at that moment, and the count is read again to show that
    // the destruction commits nothing a second time.
    const wxWeakRef<wxWindow> gone(edit);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !gone; }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(writes(), 1) << "nothing more when the editor goes";
}

TEST_F(FieldDelegatesTest, FocusLossWithoutChangeWritesNothing)
{
    for (const int column : {0, 1}) {
        SCOPED_TRACE(column);
        grid->beginEdit(0, column, 1);
        // The cast to TextEdit holds for both columns, since the unsigned editor is a text edit
        // too.
        auto* edit = dynamic_cast<kelm::gui::wx::TextEdit*>(grid->editor());
        ASSERT_NE(edit, nullptr);
        testgui::loseFocus(*edit);
        EXPECT_EQ(writes(), 0);
        EXPECT_TRUE(changes.empty());
        grid->closeEditor(kelm::CloseEditorAction::Cancel);
    }
}

TEST_F(FieldDelegatesTest, UnsignedCommitWritesTheNumber)
{
    grid->beginEdit(1, 1, 1);
    auto* edit = dynamic_cast<kelm::gui::wx::UIntEdit*>(grid->editor());
    ASSERT_NE(edit, nullptr);
    testgui::retype(*edit, L"123");
    testgui::enter(*edit);
    EXPECT_EQ(model.rows()[1].count, 123u);
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(grid->editor(), nullptr);
}

} // namespace
