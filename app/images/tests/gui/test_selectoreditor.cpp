// The Image Selectors page over a setup with two selectors: the editor's form and entry grid,
// its undo steps and its idle pass, and the panel beside the list of selectors.
#include "test_imagesfixture.h"

#include "install/images_install.h"
#include "dialogs/images_pickerdialog.h"
#include "pickers/images_graphicpicker.h"
#include "selectors/images_selectoreditor.h"
#include "selectors/images_selectorpanel.h"

#include "lists/channeleditors_channellistpanel.h"
#include "tab/mainframe_configuretab.h"

#include "data/kelm_settings.h"
#include "data/kelm_variant.h"
#include "gui/layout/kelm_gui_wx_splitter.h"

#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "graphics/setup_graphicselectormodel.h"
#include "catalogue/setup_displaydefinition.h"

#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"

#include <wx/dialog.h>

using namespace images;
namespace Col = GraphicSelectorColumn;

// Two selectors, of 4 and 3 entries. All entries of the first share one 32 x 32 graphic, which
// fixes the size its pickers ask for; the second is given none here.
class SelectorEditorTest : public ImagesTest
{
protected:
    SelectorEditorTest()
    {
        first = addSelector("Selector 1", 4);
        second = addSelector("Selector 2", 3);
        const kelm::GuardedPtr<Graphic> small = addBitmap("dial", 32, 32)->graphicAt(0);
        edit([&] {
            for (int entry = 0; entry < 4; ++entry)
                inputOf(first)->setGraphicAt(entry, small);
        });
        // Drops the steps of the preparation, so that an undo in a test takes back the test's own
        // edit.
        m_history.clearUndo();
    }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }

    // Kind 10 is also what the panel's list creates for a new channel. The entry count is set in
    // an edit of its own, after the channel exists.
    kelm::GuardedPtr<Channel> addSelector(const char* name, int entries)
    {
        const kelm::GuardedPtr<UnifiedChannel> added = channels().addChannel(10, kelm::String::fromUtf8(name));
        EXPECT_TRUE(added) << name;
        const kelm::GuardedPtr<Channel> channel(added.get());
        edit([&] { inputOf(channel)->setEntryCount(entries); });
        return channel;
    }

    GraphicSourceInput* inputOf(const kelm::GuardedPtr<Channel>& channel)
    {
        // The input is looked up by the setup item of the primary channel. EXPECT is used because
        // ASSERT cannot return from a function with a result; after a failure the caller gets
        // null.
        const kelm::GuardedPtr<GraphicSource> source = inputs().sourceForItem(channel->primaryChannel()->item());
        EXPECT_TRUE(source);
        return source ? source->asInput().get() : nullptr;
    }

    GraphicSelectorEditor* makeEditor(const wxSize& size = wxSize(800, 400))
    {
        // The editor gets its setup but no channel, so a test can look at the empty state first.
        auto* editor = inFrame(new GraphicSelectorEditor(frame.get()), size);
        editor->setSetup(shared());
        return editor;
    }

    // Gives -1 for a column that is not shown, so positions are asked for again after the columns
    // change.
    int column(GraphicSelectorEditor& editor, int id) { return editor.model().traits().columnOfId(id); }

    // The column's cell editor of the row, as the grid asks for it.
    wxWindow* cellEditor(GraphicSelectorEditor& editor, int row, int id)
    {
        // Calls the column's factory directly, without the grid starting an edit. The grid is only
        // the parent window and does not know the editor, so the caller destroys it. The row must
        // exist, since its entry is dereferenced.
        GraphicSelectorModelTraits& traits = editor.model().traits();
        const auto* columnTraits = traits.column(traits.columnOfId(id));
        EXPECT_TRUE(columnTraits != nullptr && columnTraits->editorFactory) << id;
        if (columnTraits == nullptr || !columnTraits->editorFactory)
            return nullptr;
        kelm::FieldTraitsEditorParams params;
        params.model = &editor.model();
        params.parent = editor.grid();
        params.index = kelm::ModelIndex(row, traits.columnOfId(id));
        // Held in a counted pointer, so the entry lives through the factory call.
        kelm::RCPtr<SetupItem> entry = editor.model().entryAt(row);
        return columnTraits->editorFactory(*entry, params);
    }

    double stored(const kelm::GuardedPtr<Channel>& channel, int entry, std::uint16_t vid)
    {
        // Read from the setup item itself, not through the editor or its model, so it proves that
        // the edit reached the document. The tests expect 7.0 and 2.5, which the starting 0.0
        // cannot be mistaken for.
        double value = 0.0;
        inputOf(channel)->selectorItem()->childAt(TID_GROUP, entry)->getValueTP(vid, value);
        return value;
    }

    static void typeAndCommit(kelm::gui::wx::TextEdit& edit, const wchar_t* text)
    {
        // The text written replaces the selection, so the old value does not stay in front of it.
        // Nothing is taken over before commit.
        edit.SelectAll();
        edit.WriteText(text);
        edit.commit();
    }

    kelm::GuardedPtr<Channel> first;
    kelm::GuardedPtr<Channel> second;
};

TEST_F(SelectorEditorTest, ShowsTheSelectorsFormAndEntriesAndDisablesEverythingWithoutAChannel)
{
    GraphicSelectorEditor* editor = makeEditor();
    EXPECT_FALSE(editor->nameEdit()->IsEnabled()) << "no channel yet";
    // Without a channel the count box stands at 2, the lower end of its range.
    EXPECT_EQ(editor->countBox()->value(), 2);

    editor->setChannel(first);
    EXPECT_EQ(editor->nameEdit()->value(), L"Selector 1");
    EXPECT_EQ(editor->countBox()->value(), 4);
    EXPECT_EQ(editor->model().rowCount(), 4);
    for (wxWindow* control : std::initializer_list<wxWindow*>{editor->nameEdit(), editor->countBox(),
                                                               editor->selfTestDelayBox(), editor->selfTestIconBox(),
                                                               editor->grid()})
        EXPECT_TRUE(control->IsEnabled());
    // The range comes from the box itself: a selector has at least 2 and at most 255 entries here.
    const kelm::gui::wx::BuddyRange range = editor->countBox()->buddyRange();
    EXPECT_EQ(range.minimum, 2);
    EXPECT_EQ(range.maximum, 255);

    // Row 0 is the default entry. It has no blinking or duration of its own, so those four cells
    // show a dash.
    EXPECT_EQ(editor->grid()->cellText(0, column(*editor, Col::Index)), L"Default");
    for (const int id : {Col::EnableBlink, Col::OnTime, Col::OffTime, Col::MaxDuration})
        EXPECT_EQ(editor->grid()->cellText(0, column(*editor, id)), L"-") << id;
    EXPECT_EQ(editor->grid()->cellToolTip(1, column(*editor, Col::MaxDuration)), L"A value of 0 disables Max Duration");
    const kelm::String path = inputOf(first)->graphicAt(1)->file().displayName;
    // Makes sure that the next comparison is not one of two empty texts.
    EXPECT_FALSE(path.isEmpty());
    EXPECT_EQ(editor->grid()->cellToolTip(1, column(*editor, Col::Graphic)), path);
    testsupport::saveScreenshot(frame.get(), "image-selectors-editor");

    // Several selected channels are shown as none: the name is a placeholder and the rows go,
    // although the first selector still has its 4 entries.
    editor->showMultipleSelection();
    EXPECT_EQ(editor->nameEdit()->value(), L"{Multiple}");
    EXPECT_EQ(editor->model().rowCount(), 0);
    EXPECT_FALSE(editor->countBox()->IsEnabled());
    EXPECT_FALSE(editor->grid()->IsEnabled());
}

TEST_F(SelectorEditorTest, ValueCellsWriteOneStepAndRefuseTextsThatAreNoNumber)
{
    GraphicSelectorEditor* editor = makeEditor();
    editor->setChannel(first);

    // Row 1 is the first entry after the default one. The cast also checks which kind of edit the
    // column makes.
    auto* value = dynamic_cast<kelm::gui::wx::UIntEdit*>(cellEditor(*editor, 1, Col::ChannelValue));
    ASSERT_NE(value, nullptr);
    typeAndCommit(*value, L"7");
    // Typed as a whole number but stored as a double.
    EXPECT_EQ(stored(first, 1, VID_DOUBLE), 7.0);
    EXPECT_EQ(history().back(), "Modify Graphic Selector");
    value->Destroy();

    auto* duration = dynamic_cast<kelm::gui::wx::DoubleEdit*>(cellEditor(*editor, 2, Col::MaxDuration));
    ASSERT_NE(duration, nullptr);
    typeAndCommit(*duration, L"2.5");
    EXPECT_EQ(stored(first, 2, VID_DURATION), 2.5);
    // The same edit is used again, so the 2.5 of the first commit is what a refused text must
    // leave in place.
    typeAndCommit(*duration, L"abc");
    EXPECT_EQ(stored(first, 2, VID_DURATION), 2.5) << "a text that is no number writes nothing";
    duration->Destroy();
}

TEST_F(SelectorEditorTest, CountChangesEntriesAndAnUndoShowsAtTheNextIdlePass)
{
    GraphicSelectorEditor* editor = makeEditor();
    editor->setChannel(second);
    // Lets the editor take in the setup as it stands, so that later passes answer for this test's
    // edits.
    editor->followSetup();

    editor->countBox()->setValue(5);
    EXPECT_EQ(inputOf(second)->count(), 5);
    EXPECT_EQ(editor->model().rowCount(), 5);
    EXPECT_EQ(history().back(), "Set Graphic Selector Count");
    editor->followSetup();   // the idle pass after the edit

    // The undo goes round the editor: the setup is back at 3 entries at once, while the box keeps
    // 5 until followSetup runs.
    m_history.undo();
    EXPECT_EQ(inputOf(second)->count(), 3);
    EXPECT_EQ(editor->countBox()->value(), 5) << "not before the idle pass";
    editor->followSetup();
    EXPECT_EQ(editor->countBox()->value(), 3);

    // From 3 up to 5 and down to 2, with no idle pass between, so the editor must keep up with its
    // own edits by itself.
    editor->countBox()->setValue(5);
    editor->countBox()->setValue(2);
    EXPECT_EQ(inputOf(second)->count(), 2);
    EXPECT_EQ(editor->model().rowCount(), 2);
}

TEST_F(SelectorEditorTest, RenamingTheSelectorRenamesItsChannel)
{
    GraphicSelectorEditor* editor = makeEditor();
    editor->setChannel(first);
    typeAndCommit(*editor->nameEdit(), L"Gear Lamp");
    EXPECT_EQ(first->name(), L"Gear Lamp");
}

TEST_F(SelectorEditorTest, TheAltGraphicColumnComesLastWithItsEditorAndGoesAgain)
{
    GraphicSelectorEditor* editor = makeEditor();
    editor->setChannel(first);
    // Whether the column shows at first depends on the display, so the test accepts both cases and
    // then switches the column itself.
    const bool offered = model().displayDefinition().featureGate(FirmwareFeature::BitmapSelectorGraphics).possible();
    EXPECT_EQ(column(*editor, Col::AltGraphic) >= 0, offered) << "shown exactly when the display offers it";
    // Hidden whatever the display offers, so the rest starts from the same state.
    editor->model().showAltGraphicColumn(false);
    EXPECT_EQ(column(*editor, Col::AltGraphic), -1);

    editor->model().showAltGraphicColumn(true);
    const int alt = column(*editor, Col::AltGraphic);
    // Last means index columnCount() - 1, whatever the number of other columns.
    EXPECT_EQ(alt, editor->model().traits().columnCount() - 1);
    editor->resizeGraphicColumns();
    // A column that was there before is asked as well, as it must still give its own kind of edit
    // once the columns have changed.
    for (const int id : {Col::AltGraphic, Col::ChannelValue}) {
        wxWindow* made = cellEditor(*editor, 1, id);
        EXPECT_TRUE(id == Col::AltGraphic ? dynamic_cast<GraphicPickerLarge*>(made) != nullptr
                                          : dynamic_cast<kelm::gui::wx::UIntEdit*>(made) != nullptr)
            << "a column shown later gets its editor too: " << id;
        if (made != nullptr)
            made->Destroy();
    }
    testsupport::saveScreenshot(frame.get(), "image-selectors-page-alt");

    editor->model().showAltGraphicColumn(false);
    EXPECT_EQ(column(*editor, Col::AltGraphic), -1);
}

TEST_F(SelectorEditorTest, AGraphicOfAnotherSizeIsOfferedAsARescaledCopy)
{
    GraphicSelectorEditor* editor = makeEditor();
    editor->setChannel(first);
    // Twice as wide as the 32 x 32 graphics in use, so it does not fit the selector as it is.
    const kelm::GuardedPtr<GraphicSource> wide = addBitmap("wide", 64, 32, 40);
    // Counted after the wide bitmap was added, so only a rescaled copy can raise it.
    const int before = bitmapCount();

    auto* picker = dynamic_cast<GraphicPickerLarge*>(cellEditor(*editor, 2, Col::Graphic));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentGraphic().get(), inputOf(first)->graphicAt(2).get());
    EXPECT_EQ(picker->sizeFilter(), wxSize(32, 32));

    // Emitting the signal stands for a choice in the picker. No answer is set yet, so the resize
    // dialog that opens ends as Cancel.
    picker->changed.emit(wide);
    ASSERT_EQ(titles.size(), 1U);
    EXPECT_EQ(titles.back(), "Resize Graphic for Selector");
    EXPECT_EQ(bitmapCount(), before) << "Cancel assigns nothing";

    answer = [](wxDialog&) { return static_cast<int>(wxID_OK); };
    picker->changed.emit(wide);
    // With OK the 64 x 32 source stays and one bitmap joins it. The entry refers to that copy,
    // which is 32 x 32, and the picker shows it too.
    EXPECT_EQ(bitmapCount(), before + 1);
    const kelm::GuardedPtr<Graphic> shown = inputOf(first)->graphicAt(2);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size(), wxSize(32, 32));
    EXPECT_EQ(picker->currentGraphic().get(), shown.get());
}

TEST_F(SelectorEditorTest, AGraphicCellOpensThePickerInTheGridAndAChoiceIsOneStep)
{
    GraphicSelectorEditor* editor = makeEditor();
    editor->setChannel(first);
    editor->followSetup();
    // Of the selector's own size, so the choice below needs no resize dialog and "Select Graphic"
    // stays the only title.
    const kelm::GuardedPtr<GraphicSource> gear = addBitmap("gear", 32, 32, 90);
    // Adding the bitmap may have left steps of its own, so the count starts after it.
    m_history.clearUndo();
    const std::size_t steps = history().size();
    // Shared by all four entries, so it is also what entry 2 must still hold after entry 1 has
    // changed.
    const kelm::GuardedPtr<Graphic> before = inputOf(first)->graphicAt(1);
    kelm::gui::wx::ModelGrid& grid = *editor->grid();
    const int graphicColumn = column(*editor, Col::Graphic);

    // As a click on a selected cell does: the cell selected, the edit started by the grid.
    grid.SetFocus();
    grid.selectAndEdit(1, graphicColumn);
    // Here the editor belongs to the grid, so unlike one made by cellEditor it is not destroyed by
    // the test.
    auto* picker = dynamic_cast<GraphicPickerLarge*>(grid.editor());
    ASSERT_NE(picker, nullptr) << "the grid opens the column's picker";
    EXPECT_EQ(grid.editRow(), 1);
    EXPECT_EQ(picker->currentGraphic().get(), before.get());
    EXPECT_EQ(picker->sizeFilter(), wxSize(32, 32));
    EXPECT_TRUE(picker->IsShown());
    EXPECT_FALSE(picker->GetRect().IsEmpty()) << "placed over the cell";
    testsupport::saveScreenshot(frame.get(), "image-selectors-picker");

    // "Select Graphic" and a choice in its dialog.
    answer = [&](wxDialog& dialog) {
        // The cast relies on this being the only dialog the test opens; the check of the titles
        // confirms it.
        auto& picking = static_cast<GraphicPickerDialog&>(dialog);
        picking.selectSource(gear.get());
        picking.accept();
        return static_cast<int>(wxID_OK);
    };
    // A click needs the button's id and the button as its event object, so that handlers find it
    // as they would a real one. ProcessEvent runs them at once: the dialog is answered before the
    // next line.
    wxCommandEvent click(wxEVT_BUTTON, picker->selectButton()->GetId());
    click.SetEventObject(picker->selectButton());
    picker->selectButton()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(titles, (std::vector<std::string>{"Select Graphic"}));
    EXPECT_EQ(inputOf(first)->graphicAt(1).get(), gear->graphicAt(0).get());
    // Opening the picker and choosing in its dialog together add a single step.
    EXPECT_EQ(history().size(), steps + 1);
    EXPECT_EQ(history().back(), "Modify Graphic Selector");
    EXPECT_EQ(picker->currentGraphic().get(), gear->graphicAt(0).get()) << "the picker shows the entry as it is now";
    EXPECT_EQ(inputOf(first)->graphicAt(2).get(), before.get()) << "only the edited entry";

    // Undone from elsewhere, the open picker goes at the next idle pass and the cell shows the
    // entry's graphic again.
    m_history.undo();
    // The setup is back at once, but the picker stays open until followSetup, after which the
    // pointer to it must not be used.
    EXPECT_EQ(inputOf(first)->graphicAt(1).get(), before.get());
    editor->followSetup();
    EXPECT_EQ(grid.editor(), nullptr);
}

TEST_F(SelectorEditorTest, ThePageOfTheConfigureTabFollowsTheListsSelection)
{
    // Must come before the tab is asked for the page.
    installImagesArea();
    auto* tab = new ConfigureTab(frame.get(), nullptr);
    testsupport::showAloneInFrame(*frame, *tab, wxSize(1100, 560), true);
    tab->setSetup(shared());
    ASSERT_TRUE(tab->selectPage(L"image_selectors"));
    auto* panel = dynamic_cast<GraphicSelectorPanel*>(tab->currentPagePanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetName(), L"GraphicSelectorPanel");
    EXPECT_EQ(panel->list()->newChannelKind, 10);
    // Finding a channel by its setup item must also bring it into the editor, as the name shows.
    EXPECT_TRUE(panel->showSetupItem(first->primaryChannel()->item()));
    EXPECT_EQ(panel->editor()->nameEdit()->value(), L"Selector 1");
    testsupport::saveScreenshot(frame.get(), "image-selectors-page");

    // Two selected channels reach the editor as its multiple state, not as the first of them.
    panel->list()->selectChannels({first, second});
    EXPECT_EQ(panel->editor()->nameEdit()->value(), L"{Multiple}");
    EXPECT_FALSE(panel->editor()->countBox()->IsEnabled());

    panel->list()->selectChannels({});
    EXPECT_EQ(panel->editor()->channel().get(), nullptr);
    // Pages are registered on the class, not on this tab, so the entry is emptied again for the
    // tests that follow.
    ConfigureTab::registerPage(L"image_selectors", {});
}

TEST_F(SelectorEditorTest, BothSplittersAreWhereTheLastPanelLeftThem)
{
    kelm::ISettings* const store = kelm::applicationSettings();
    ASSERT_NE(store, nullptr);
    auto* panel = inFrame(new GraphicSelectorPanel(frame.get()), wxSize(1000, 500));
    // Two different positions, so that mixed-up settings would show.
    panel->mainSplitter()->setSashPositions(180, -1);
    panel->editorSplitter()->setSashPositions(500, -1);
    // Read while the panel lives; after Destroy only the store can tell.
    const kelm::String main = panel->mainSplitter()->stateText();
    const kelm::String inner = panel->editorSplitter()->stateText();
    panel->Destroy();
    // The panel is the frame's only child, so an empty list of children means that it is gone and
    // has written its settings.
    testsupport::runEventLoopUntil([this] { return frame->GetChildren().empty(); });
    EXPECT_EQ(store->value(GraphicSelectorPanel::MainSplitterSetting, kelm::Variant()).toString(), main);
    EXPECT_EQ(store->value(GraphicSelectorPanel::EditorSplitterSetting, kelm::Variant()).toString(), inner);

    // Built with no call to load anything: the constructor alone must restore both splitters.
    auto* next = new GraphicSelectorPanel(frame.get());
    EXPECT_EQ(next->mainSplitter()->stateText(), main) << "loaded when built";
    EXPECT_EQ(next->editorSplitter()->stateText(), inner);
    // The store belongs to the application, so the values are taken out again and do not shape
    // later panels.
    store->remove(GraphicSelectorPanel::MainSplitterSetting);
    store->remove(GraphicSelectorPanel::EditorSplitterSetting);
}

TEST_F(SelectorEditorTest, SelectorsMadeElsewhereNeverThrowOutOfPaintOrIdle)
{
    GraphicSelectorEditor* editor = makeEditor();
    // An output channel: its source item is no selector.
    const kelm::GuardedPtr<UnifiedChannel> plain = channels().addChannel(6, L"Oil Temp");
    // The channel exists and can be renamed, but there is no selector behind it, so the name stays
    // enabled while the count does not.
    editor->setChannel(kelm::GuardedPtr<Channel>(plain.get()));
    EXPECT_EQ(editor->selector().get(), nullptr);
    EXPECT_TRUE(editor->nameEdit()->IsEnabled());
    EXPECT_FALSE(editor->countBox()->IsEnabled()) << "nothing to edit without a selector";
    // Setting a value reaches even a disabled box, so the editor must cope with a count it has no
    // selector for.
    editor->countBox()->setValue(7);
    EXPECT_NO_THROW(editor->followSetup());

    // A selector item without entries, and a graphic reference to a name no graphic has.
    edit([&] {
        // Works on the item directly to reach 0 entries, below the 2 that the count box allows.
        SetupItem& item = *inputOf(second)->selectorItem();
        dynamic_cast<SetupItemImpl&>(item).clearChildGroup(TID_GROUP);
    });
    editor->setChannel(second);
    EXPECT_EQ(editor->model().rowCount(), 0);
    // Entry 1 must exist before a reference can be set on it.
    edit([&] { inputOf(second)->setEntryCount(2); });
    const kelm::GuardedPtr<GraphicSource> gone = addBitmap("gone", 16, 16);
    // The order matters: the reference is made while the graphic exists, and only then is its
    // bitmap removed, which leaves a name that leads nowhere.
    edit([&] { inputOf(second)->item()->setReference(GraphicSourceInput::graphicRefId(1), VID_FILE_NAME, *gone->item()); });
    // The bitmap was added last, so it is the last child of its group.
    edit([&] { setupItem().removeChild(TID_BITMAP, setupItem().childCount(TID_BITMAP) - 1); });
    EXPECT_FALSE(inputOf(second)->graphicAt(1)) << "the reference names no graphic now";
    EXPECT_NO_THROW(editor->followSetup());
    // Update paints at once where a repaint is due, so an exception would surface inside this
    // check.
    EXPECT_NO_THROW(editor->grid()->Update());
    editor->Refresh();
    // The condition holds from the start; the call is there to give the event loop a turn after
    // Refresh.
    EXPECT_NO_THROW(testsupport::runEventLoopUntil([] { return true; }));
    EXPECT_EQ(editor->model().rowCount(), 2);
}

TEST_F(SelectorEditorTest, TheGraphicColumnFillsTheGridAgainAfterEverySizeChange)
{
    GraphicSelectorEditor* editor = makeEditor(wxSize(800, 400));
    editor->setChannel(first);
    kelm::gui::GridAxis& axis = editor->grid()->colAxis();
    // Adds up the columns' widths and one grid line for each, which must equal the width of the
    // viewport exactly, with no gap and nothing to scroll.
    const auto filled = [&] {
        int used = 0;
        for (int column = 0; column < axis.count(); ++column)
            used += static_cast<int>(axis.size(column)) + axis.lineWidth();
        return used;
    };
    // Goes narrower and then wider, as the column must both shrink and grow.
    for (const int width : {800, 600, 900}) {
        frame->SetClientSize(width, 400);
        frame->Layout();
        // The columns are fitted while events are handled, not inside Layout, so the loop runs
        // until the sum is right.
        testsupport::runEventLoopUntil([&] { return filled() == editor->grid()->viewport()->GetClientSize().GetWidth(); });
        EXPECT_EQ(filled(), editor->grid()->viewport()->GetClientSize().GetWidth()) << width;
    }
}
