// The filter list over a channel whose source chain holds two filters and a unit-conversion
// modifier: its rows, the refusals its buttons report, moves that keep the conversion where
// it is and the selection on the moved filter, Add on a display without the average, the rows
// following undo by themselves, the form enabled for filters only, the row's in-place picker;
// the "Input Filter" dialog and the compact picker with its summary and its one dialog; and the
// screenshot "filter-list-panel".
#include "controls/channeleditors_filterlistpanel.h"
#include "controls/channeleditors_filterlistpicker.h"
#include "controls/channeleditors_filterparamsform.h"
#include "controls/channeleditors_filterpicker.h"

#include "test_channelcontrolsfixture.h"

#include "channels/setup_channelfilterkinds.h"
#include "channels/setup_channelfilterlist.h"
#include "channels/setup_inputmodifierchain.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/grid/kelm_gui_genericeditorlogic.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_modelselection.h"

#include <gmock/gmock.h>

#include <wx/app.h>

#include <string>
#include <vector>

using controlstest::Suppressed;
using ::testing::ElementsAre;

namespace gui = kelm::gui::wx;

namespace {

// Together with the channel's item this picks the chain that the tests read.
constexpr std::uint16_t SourceInput = 1;

// Compared word for word with the text of the message box, so a change of wording there has to be
// made here too.
const std::string CantRemove = "Can't remove the last item in a channel filter chain";
const std::string CantMove = "Can't move the last item in a channel filter chain";

class FilterListTest : public ChannelControlsTest
{
protected:
    // The dialog stores its geometry under this key in the application's settings. With the key
    // removed beforehand, finding a value later proves that the dialog under test wrote it.
    FilterListTest() { testsupport::testApp().settings().remove(ChannelFilterListDialog::GeometryKey); }
    ~FilterListTest() override { testsupport::testApp().settings().remove(ChannelFilterListDialog::GeometryKey); }

    // "Speed" fed from "Wheel" through a unit conversion next to the source and, in front of
    // it, an average and then a value reject.
    void buildChain()
    {
        // The order matters: the source is set and applied before the item is taken, and chain()
        // needs that item. The units come next, and the filters are added last, on top of the
        // conversion.
        wheel = userChannel("Wheel");
        speed = userChannel("Speed");
        channels().setPrimarySource(speed, kelm::GuardedPtr<Channel>(wheel));
        channels().applyPendingChanges();
        speedItem = kelm::RCPtr<SetupItem>(speed->mainChannel()->item());
        // Other input units than the source's: the channel converts them itself.
        wheel->setUnits(kelm::units::UnitID(L"speed:km/h"));
        // The source delivers km/h and the input expects mph, and this difference is what puts the
        // conversion into the chain.
        speed->setInputUnits(kelm::units::UnitID(L"speed:mph"));
        channels().applyPendingChanges();
        // The tests on moves rely on the conversion being there; without it they would say nothing
        // about keeping it in place.
        EXPECT_TRUE(chain().findUnitConversionModifier());
        ChannelFilter::ListModel list(chain());
        // Each new filter goes in on the channel's side of those already there, so from the source
        // the chain reads conversion, average, value reject.
        list.addFilter(TID_AVERAGE);
        list.addFilter(TID_LIMIT_FILTER);
        channels().applyPendingChanges();
        // Drops the steps of the set-up, so that the history a test looks at holds its own changes
        // only.
        m_history.clearUndo();
    }

    // Built anew from the item at each call, so it can be used after a move or an undo without
    // keeping an old chain. speedItem must have been set before.
    InputModifierChain chain() const { return InputModifierChain(speedItem, SourceInput); }

    // The frame owns the panel, so the pointer stays good for the test. The chain is handed over
    // here, which means it must already be in the state the panel is to show first.
    ChannelFilterListPanel* panel(int options = 0)
    {
        auto* made = inFrame(new ChannelFilterListPanel(frame.get(), options), wxSize(600, 460));
        made->setChain(chain());
        return made;
    }

    // The first column as displayed, top to bottom. The last text is the channel's own row, which
    // the panel shows below the filters.
    static std::vector<std::string> rows(ChannelFilterListPanel& list)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < list.grid()->model()->rowCount(); ++row)
            texts.push_back(list.grid()->cellText(row, 0).toUtf8());
        return texts;
    }

    static void select(ChannelFilterListPanel& list, std::initializer_list<int> rowsToSelect)
    {
        kelm::ModelSelection selection;
        for (const int row : rowsToSelect)
            selection.add(kelm::ModelIndex(row, kelm::ModelIndex::AllColumns));
        list.grid()->setSelection(selection);
    }

    // Emits the button's signal directly, without a wx event. The ASSERT leaves only this helper
    // when the slot has no button: it prevents the null access, but the calling test goes on.
    static void click(ChannelFilterListPanel& list, gui::EditorButton slot)
    {
        gui::Button* button = list.editor().button(slot);
        ASSERT_NE(button, nullptr) << slot;
        button->clicked.emit();
    }

    // Gives -1 both for no selected row and for several, so a comparison with a row number also
    // proves that nothing else is selected.
    static int selectedRow(ChannelFilterListPanel& list)
    {
        const std::vector<int> selected = list.grid()->selection().sortedRows();
        return selected.size() == 1 ? selected.front() : -1;
    }

    // The kinds of the chain's modifiers from the source: "unit" for the conversion.
    std::vector<std::string> chainFromSource() const
    {
        // Reads the chain itself and not the grid, because the conversion has no row there and a
        // wrong move of it would go unnoticed.
        std::vector<std::string> kinds;
        for (const kelm::RCPtr<SetupItem>& item : chain().itemsInSourceOrder()) {
            // The conversion is sorted out first, since it is no filter and has no filter
            // parameters to load.
            if (modifierTypeOfItem(*item) == InputModifierChain::UnitConversionLevel) {
                kinds.push_back("unit");
                continue;
            }
            ChannelFilter::Params params;
            params.load(item);
            kinds.push_back(ChannelFilter::sharedTypeModel().displayText(params).toUtf8());
        }
        return kinds;
    }

    kelm::GuardedPtr<UnifiedChannel> wheel;
    kelm::GuardedPtr<UnifiedChannel> speed;
    kelm::RCPtr<SetupItem> speedItem;
};

} // namespace

TEST_F(FilterListTest, TwoFiltersAndTheChannelMakeThreeRowsAndTheButtonsReportTheModelsRefusals)
{
    buildChain();
    ChannelFilterListPanel* list = panel();
    EXPECT_THAT(rows(*list), ElementsAre("Average Since Reset", "Value Reject", "Speed"));
    EXPECT_EQ(list->defaultFilterKind(), TID_AVERAGE);
    EXPECT_EQ(list->editor().options(), ChannelFilterListPanel::EditorOptions);
    EXPECT_EQ(selectedRow(*list), 0) << "a new list selects its first row";
    testsupport::saveScreenshot(list, "filter-list-panel");

    // Lives to the end of the test. Refusals are then read as text instead of waiting in a message
    // box for someone to close it.
    const Suppressed boxes;
    // Row 2 is the channel itself, the last of the three rows, and it must stay.
    select(*list, {2});
    click(*list, gui::RemoveSlot);
    EXPECT_EQ(Suppressed::text(), CantRemove);
    EXPECT_EQ(list->grid()->model()->rowCount(), 3);

    // Three ways to disturb the last row: moving the filter above it down, which would put it past
    // the channel, and moving the channel up or down.
    for (const auto& [row, slot] : {std::pair{1, gui::DownSlot}, std::pair{2, gui::UpSlot}, std::pair{2, gui::DownSlot}}) {
        // All passes expect the same message, so one left over from the pass before would hide a
        // move that was not refused.
        kelm::gui::wx::msgbox::setLastErrorText(kelm::String());
        select(*list, {row});
        click(*list, slot);
        EXPECT_EQ(Suppressed::text(), CantMove) << row << " " << slot;
    }
    // The refused moves must have left the chain alone, not only the rows on screen.
    EXPECT_THAT(chainFromSource(), ElementsAre("unit", "Average Since Reset", "Value Reject"));

    kelm::gui::wx::msgbox::setLastErrorText(kelm::String());
    // From here an undo position of 0 means that nothing was recorded. Up on row 0 is no refusal
    // either: no message, no step, and the same row still selected.
    m_history.clearUndo();
    select(*list, {0});
    click(*list, gui::UpSlot);
    EXPECT_EQ(Suppressed::text(), "");
    EXPECT_EQ(m_history.undoPosition(), 0u) << "Up on the first row does nothing";
    EXPECT_EQ(selectedRow(*list), 0);

    // More than one selected row is refused with a message of its own, before any question of
    // which rows they are.
    select(*list, {0, 1});
    click(*list, gui::UpSlot);
    EXPECT_EQ(Suppressed::text(), "Multiple selection not supported");
}

TEST_F(FilterListTest, MovingAFilterExchangesTheTwoFiltersAloneAndTheSelectionFollowsIt)
{
    buildChain();
    ChannelFilterListPanel* list = panel();
    select(*list, {0});
    click(*list, gui::DownSlot);
    EXPECT_THAT(rows(*list), ElementsAre("Value Reject", "Average Since Reset", "Speed"));
    // The conversion is an entry of the chain but not a row, so grid row 0 is the chain's second
    // entry. A move that took rows for chain positions would shift the conversion.
    EXPECT_THAT(chainFromSource(), ElementsAre("unit", "Value Reject", "Average Since Reset"))
        << "the unit conversion stays next to the source";
    EXPECT_EQ(selectedRow(*list), 1);
    EXPECT_EQ(history().back(), "Change Filter Order");

    // No row is selected again before this click: Up acts on row 1 because the selection followed
    // the filter there, and the exchange restores the first order.
    click(*list, gui::UpSlot);
    EXPECT_THAT(rows(*list), ElementsAre("Average Since Reset", "Value Reject", "Speed"));
    EXPECT_EQ(selectedRow(*list), 0);
}

TEST_F(FilterListTest, TheFormShowsTheSelectedFilterAndIsDisabledForTheChannel)
{
    buildChain();
    ChannelFilterListPanel* list = panel(ChannelFilterListPanel::ComboForm);
    EXPECT_EQ(list->form()->layout(), ChannelFilter::ParamsForm::ComboLayout);
    // A filter row comes first, so that the form has something to lose when the channel's row is
    // selected next.
    select(*list, {1});
    EXPECT_TRUE(list->form()->IsEnabled());
    ASSERT_NE(list->form()->selectedType(), nullptr);
    EXPECT_EQ(list->form()->selectedType()->typeName(), L"Value Reject");

    select(*list, {2});
    EXPECT_FALSE(list->form()->IsEnabled()) << "the channel itself is no filter";
    EXPECT_EQ(list->form()->selectedType(), nullptr) << "nor does the combo box name the filter before";

    // Two filters have no common item to edit, so the form is not only disabled but lets go of its
    // item, and later edits can't reach the one shown before.
    select(*list, {0, 1});
    EXPECT_FALSE(list->form()->IsEnabled());
    EXPECT_FALSE(list->form()->item());

    // Removing a filter.
    select(*list, {0});
    click(*list, gui::RemoveSlot);
    EXPECT_THAT(rows(*list), ElementsAre("Value Reject", "Speed"));
    EXPECT_EQ(history().back(), "Remove Filter");
}

TEST_F(FilterListTest, AddOnADisplayWithoutTheAverageMakesTheDefaultFilterSelectsItAndUndoTakesItAway)
{
    // The display is set before the channel and the panel are made, because the panel's default
    // filter depends on the kinds it offers: without the average it is the value reject.
    useDisplay(controlstest::FewKindsDisplay);
    speed = userChannel("Speed");
    speedItem = kelm::RCPtr<SetupItem>(speed->mainChannel()->item());
    m_history.clearUndo();
    ChannelFilterListPanel* list = panel();
    EXPECT_EQ(list->defaultFilterKind(), TID_LIMIT_FILTER);
    // The channel has no modifiers here, yet its own row is there, so an empty chain still gives
    // one row.
    EXPECT_THAT(rows(*list), ElementsAre("Speed"));
    int changes = 0;
    list->changed.connect([&changes] { ++changes; });

    // The only row, the channel's, is selected when Add is pressed. The new filter goes in above
    // it and takes over the selection.
    click(*list, gui::AddSlot);
    EXPECT_THAT(rows(*list), ElementsAre("Value Reject", "Speed"));
    EXPECT_EQ(selectedRow(*list), 0);
    EXPECT_TRUE(list->form()->IsEnabled());
    ASSERT_NE(list->form()->selectedType(), nullptr);
    EXPECT_EQ(list->form()->selectedType()->sensorTid(), TID_LIMIT_FILTER);
    EXPECT_GT(changes, 0);
    // The new filter is loaded into the form as soon as it is selected. A form that wrote its
    // values back while loading would add a third entry here.
    EXPECT_THAT(history(), ElementsAre("Original State", "Add Filter")) << "showing the new filter wrote nothing";

    // Undone: the rows follow by themselves.
    m_history.undo();
    // Nothing is called on the panel between the undo and this check, so it has to notice the
    // change in the model itself.
    EXPECT_THAT(rows(*list), ElementsAre("Speed"));
}

TEST_F(FilterListTest, TheRowsInPlaceEditorIsAFilterPickerShowingTheRow)
{
    buildChain();
    ChannelFilterListPanel* list = panel();
    // Opens the editor on row 1, the value reject; the cast then fails the test if the grid made
    // another kind of editor.
    wxWindow* editor = list->grid()->beginEdit(1, 0, 1);
    auto* picker = dynamic_cast<ChannelFilter::Picker*>(editor);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->text(), L"Value Reject");
    // The list changes under it: the text follows.
    edit([&] { SetupChannel(picker->item(), SetupChannel::Unbound).setSensorType(TID_RATE_FILTER); });
    // The type was changed on the setup item and not through the picker, so the text can be right
    // only if the picker watches its item.
    EXPECT_EQ(picker->text(), L"Rate Reject");
    {
        // Answers the modal dialog with Cancel, which would otherwise wait for input. The block
        // limits the presenter to this one dialog, and the text checked after it shows that Cancel
        // changes nothing.
        const controlstest::Presenter presenter([](wxDialog&) { return gui::Dialog::CancelId; });
        picker->runDialog();
    }
    EXPECT_EQ(picker->text(), L"Rate Reject");
    list->editor().closeEditor(kelm::CloseEditorAction::Cancel);
}

TEST_F(FilterListTest, TheDialogIsThePanelWithTheComboFormOverTheChainAndKeepsItsPlace)
{
    buildChain();
    auto* dialog = new ChannelFilterListDialog(frame.get(), chain());
    EXPECT_EQ(dialog->GetTitle(), L"Input Filter");
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(dialog->panel()->form()->layout(), ChannelFilter::ParamsForm::ComboLayout);
    EXPECT_THAT(rows(*dialog->panel()), ElementsAre("Average Since Reset", "Value Reject", "Speed"));
    // wx deletes a top-level window later, from the event loop, so the loop has to run until the
    // dialog is no longer scheduled. After that the pointer is only compared, never followed.
    dialog->Destroy();
    testsupport::runEventLoopUntil([dialog] { return !wxTheApp->IsScheduledForDestruction(dialog); });
    // Only the presence of a value is checked, as the stored position and size may depend on the
    // window system.
    EXPECT_FALSE(testsupport::testApp().settings().value(ChannelFilterListDialog::GeometryKey, kelm::Variant()).toString().empty());
}

TEST_F(FilterListTest, PickerShowsTheSummaryAndKeepsOneDialogWhileItIsOnScreen)
{
    buildChain();
    auto* picker = inFrame(new ChannelFilterListPicker(frame.get(), chain(), wxBORDER_THEME), wxSize(300, 60), false);
    EXPECT_EQ(picker->GetName(), L"kelmpanel");
    // The border style is passed in at creation but must not end up on the picker.
    EXPECT_FALSE(picker->HasFlag(wxBORDER_THEME));
    EXPECT_TRUE(picker->textField()->HasFlag(wxTE_READONLY));
    // One ellipsis character, not three full stops.
    EXPECT_EQ(picker->button()->GetLabel(), L"\u2026");
    picker->refreshSummary();
    EXPECT_EQ(picker->textField()->GetValue(), chain().summaryLabel());
    EXPECT_EQ(chain().summaryLabel(), L"Multiple Filters");
    // The field has room for the short label only, "Multiple Filters" for this chain, and the full
    // summary goes into the tooltip.
    EXPECT_EQ(picker->textField()->GetToolTipText(), chain().summaryText());

    // Set before the dialog exists: the picker has to keep the kind and pass it on when it makes
    // the dialog.
    picker->setDefaultFilterKind(TID_RATE_FILTER);
    int changes = 0;
    picker->changed.connect([&changes] { ++changes; });
    picker->showDialog();
    ChannelFilterListDialog* first = picker->dialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsShown());
    EXPECT_EQ(first->GetParent(), picker);
    EXPECT_EQ(first->panel()->defaultFilterKind(), TID_RATE_FILTER);
    picker->showDialog();
    EXPECT_EQ(picker->dialog(), first) << "a second press raises the same dialog";

    // The change is made in the dialog's panel but counted on the picker's signal, so code that
    // uses the picker needn't know about the dialog.
    first->panel()->addFilter();
    EXPECT_GT(changes, 0) << "the dialog's changes are the picker's";
    picker->refreshSummary();
    EXPECT_EQ(picker->textField()->GetValue(), L"Multiple Filters");

    // Off the screen, the dialog goes.
    picker->Hide();
    // The picker forgets the dialog at once, while the window itself goes later in the event loop.
    // From here the old pointer serves only as an address to wait for.
    EXPECT_EQ(picker->dialog(), nullptr);
    testsupport::runEventLoopUntil([first] { return !wxTheApp->IsScheduledForDestruction(first); });
    picker->Show();
    picker->showDialog();
    // Showing the picker again does not bring the old dialog back; a new one is made on request.
    ChannelFilterListDialog* second = picker->dialog();
    ASSERT_NE(second, nullptr);
    // And it goes with the picker.
    const wxWeakRef<ChannelFilterListDialog> watched(second);
    picker->Destroy();
    testsupport::runEventLoopUntil([&watched] { return !watched; });
    EXPECT_FALSE(watched);
}
