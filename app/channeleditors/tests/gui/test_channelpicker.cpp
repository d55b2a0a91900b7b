// The channel picker over the test setup: its parts, the two texts it shows, storing the
// unified channel and handing out its numeric part, the change signal, the enabled state that
// follows the list, the wheel, completion, the selection dialog it opens, drops of channel
// lists, and the screenshot "channel-picker-completion" with the completion list open.
#include "lists/channeleditors_channelpicker.h"

#include "lists/channeleditors_channellistcopydata.h"
#include "lists/channeleditors_channelselectiondialog.h"

#include "test_channellistsfixture.h"

#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/app/kelm_gui_wx_transientwindow.h"

#include <wx/dataobj.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

// Lets drag() hand the picker's handlers a drag without a real drag operation. It only refers to
// the data object, so that object has to outlive it; in drag() both live until the event has been
// handled.
class Source : public gui::IDragSource
{
public:
    explicit Source(wxDataObject& data) : m_data(data) {}
    // Can be const and still give out a writable object, because constness does not pass through
    // the reference member.
    wxDataObject* dragData() const override { return &m_data; }

private:
    wxDataObject& m_data;
};

// Answers a modal dialog from inside the test for the scope's life.
class Presenter
{
public:
    // Setting a presenter hands back the one it replaces, and that one is kept for the destructor.
    // The presenter passed in may capture test locals by reference, so the scope must end before
    // they do.
    explicit Presenter(gui::ModalPresenter presenter) : m_previous(gui::setModalPresenter(std::move(presenter))) {}
    // Puts the earlier presenter back, also when a failed ASSERT leaves the block early. Nested
    // scopes have to end in reverse order, or an inner presenter would be reinstated.
    ~Presenter() { gui::setModalPresenter(std::move(m_previous)); }
    // A copy would restore the earlier presenter a second time, from a member already moved out.
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

private:
    gui::ModalPresenter m_previous;
};

class ChannelPickerTest : public ChannelListsTest
{
protected:
    // Makes a picker that is ready to use: the model is set before the signal is connected, so
    // whatever setting it does cannot end up in changes. The picker is a child of the frame. Tests
    // that need a picker without a model construct one directly instead.
    ChannelPicker* makePicker(int flags = 0, ChannelFilterFlags filter = ChannelFilterFlags())
    {
        auto* made = new ChannelPicker(frame.get(), flags);
        made->setModel(filterModel(filter));
        made->channelChanged.connect([this](const kelm::GuardedPtr<Channel>& channel) { changes.push_back(channel); });
        return inFrame(made, wxSize(360, 320), false);
    }

    // Goes through kelm::String to UTF-8, so that texts with a degree sign can be compared with
    // narrow literals.
    std::string shownText(const ChannelPicker& p) { return kelm::String(p.textField()->GetValue()).toUtf8(); }

    // Reads the offered list afresh on each call, so the result reflects exclusions, renames and
    // additions made just before. Unless the picker has NoNoneEntry, the first name is the blank
    // none entry and the channels start at position 1.
    std::vector<std::string> offered(ChannelPicker& p)
    {
        std::vector<std::string> names;
        kelm::Model& list = p.offeredChannels();
        for (int row = 0; row < list.rowCount(); ++row)
            names.push_back(list.displayText(list.index(row, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText).toUtf8());
        return names;
    }

    // Sends one wheel event straight to the window's handlers. One whole delta is 120, so a
    // rotation of 40 is a third of a step and -240 is two steps the other way.
    static void wheel(wxWindow* window, int rotation)
    {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.m_linesPerAction = 3;
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }

    // Runs the window's focus handlers without moving the real keyboard focus, so the focused and
    // unfocused texts can be tested whatever window the desktop has active.
    static void focus(wxWindow* window, const wxEventType& type)
    {
        wxFocusEvent event(type, window->GetId());
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }

    // Sends only the key-down event, which moves or accepts in the completion list but types no
    // character. Tests that need typed text call WriteText on the field.
    static void key(wxWindow* window, int code)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }

    // What the picker does with a drag event carrying data.
    int drag(ChannelPicker& p, const wxEventType& type, wxDataObject& data)
    {
        // The event holds pointers to info and through it to source, all of them on this stack
        // frame. That works because ProcessEvent runs the handlers before it returns; a queued
        // event would find them gone.
        Source source(data);
        gui::DragInfo info;
        info.source = &source;
        gui::DragDropEvent event(type, &info);
        // Drags are delivered to the text field, since that is the window under the pointer, and
        // not to the picker around it.
        event.SetEventObject(p.textField());
        p.textField()->GetEventHandler()->ProcessEvent(event);
        // The drag result the handlers left in the event: wxDragCopy when the data was taken,
        // wxDragNone when it was refused or the drag left.
        return event.result();
    }

    // The argument of each channelChanged signal, oldest first, with a null entry for a cleared
    // channel. Every picker from makePicker appends here, so a test that counts from a certain
    // point clears it first.
    std::vector<kelm::GuardedPtr<Channel>> changes;
};

} // namespace

TEST_F(ChannelPickerTest, ItsPartsFollowTheConstructionFlags)
{
    ChannelPicker* plain = makePicker();
    EXPECT_EQ(plain->GetName(), L"kelmpanel");
    EXPECT_EQ(plain->browseButton()->GetLabel(), L"\u2026");
    EXPECT_EQ(plain->propertiesButton(), nullptr);
    // The label is a single ellipsis character, so only the minimum size makes the button as wide
    // as it is high.
    EXPECT_EQ(plain->browseButton()->GetMinSize().x, plain->browseButton()->GetMinSize().y) << "square";
    EXPECT_GE(plain->GetSize().x, plain->GetMinSize().x);

    // Built directly because only the buttons matter here; neither this picker nor the next gets a
    // model.
    auto* icon = new ChannelPicker(frame.get(), ChannelPicker::IconPropertiesButton);
    ASSERT_NE(icon->propertiesButton(), nullptr);
    EXPECT_EQ(icon->propertiesButton()->GetLabel(), L"");
    // The two flags can be combined, and then the label decides: a picker with both shows the text
    // and not the bare icon.
    auto* text = new ChannelPicker(frame.get(), ChannelPicker::IconPropertiesButton | ChannelPicker::TextPropertiesButton);
    ASSERT_NE(text->propertiesButton(), nullptr);
    EXPECT_EQ(text->propertiesButton()->GetLabel(), L"Properties") << "the text button wins";

    int clicks = 0;
    text->propertiesClicked.connect([&clicks] { ++clicks; });
    // A button event made by hand takes the same route as a real click, and the picker has to turn
    // it into exactly one propertiesClicked.
    wxCommandEvent click(wxEVT_BUTTON, text->propertiesButton()->GetId());
    click.SetEventObject(text->propertiesButton());
    text->propertiesButton()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(clicks, 1);

    // The text field covers most of the picker, so a tooltip kept on the panel alone would hardly
    // be seen; the picker has to pass it on.
    text->SetToolTip(L"Input channel");
    EXPECT_EQ(text->textField()->GetToolTipText(), L"Input channel");
}

TEST_F(ChannelPickerTest, ShowsTheNameWithUnitsUnfocusedAndThePlainNameFocusedKeepingTheCaret)
{
    ChannelPicker* picker = makePicker();
    // The caret cases below rest on this text: it is 13 characters long with its units and 8
    // without.
    ASSERT_EQ(oilTemp->nameWithUnits(), L"Oil Temp [\u00B0C]");
    picker->setChannel(kelm::GuardedPtr<Channel>(oilTemp));
    EXPECT_EQ(shownText(*picker), "Oil Temp [\u00B0C]");

    struct Case
    {
        long caret;
        long focused;
    };
    // Caret 4 exists in both texts and stays at 4. Caret 12 lies just before the closing bracket
    // of the 13-character text; the plain name ends at 8, so the caret is cut back to 8. The
    // second round also shows that losing the focus brings the units back each time.
    for (const Case c : {Case{4, 4}, Case{12, 8}}) {
        picker->textField()->SetInsertionPoint(c.caret);
        focus(picker->textField(), wxEVT_SET_FOCUS);
        EXPECT_EQ(shownText(*picker), "Oil Temp");
        EXPECT_EQ(picker->textField()->GetInsertionPoint(), c.focused) << "kept, within the shorter text";
        focus(picker->textField(), wxEVT_KILL_FOCUS);
        EXPECT_EQ(shownText(*picker), "Oil Temp [\u00B0C]");
    }
    // The field is left focused from here on, so both the pick and the clearing below have to use
    // the focused form of the text.
    focus(picker->textField(), wxEVT_SET_FOCUS);
    picker->setChannel(named("Brake"));
    EXPECT_EQ(shownText(*picker), "Brake") << "a channel picked while focused shows its plain name";
    picker->clearChannel();
    EXPECT_EQ(shownText(*picker), "");
}

TEST_F(ChannelPickerTest, StoresTheUnifiedChannelAndGivesItsNumericPart)
{
    ChannelPicker* picker = makePicker();
    // The rest needs a channel with a separate main channel, whose unified channel is gear itself.
    ASSERT_TRUE(gear->mainChannel());
    // Passes in a member and not the unified channel: the picker has to replace it by its unified
    // channel before storing it.
    picker->setChannel(kelm::GuardedPtr<Channel>(gear->mainChannel()));
    EXPECT_EQ(picker->pickedChannel().get(), gear.get()) << "the text member's unified channel";
    // channel() is derived from the stored unified channel and is not what was passed in. It must
    // be the numeric member, and that member must lead back to the same unified channel.
    const kelm::GuardedPtr<Channel> numeric = picker->channel();
    ASSERT_TRUE(numeric);
    ASSERT_NE(numeric->resolved(), nullptr) << "a setup channel";
    EXPECT_TRUE(numeric->kindFlags().has(ChannelFilterFlag::NumericOutput));
    EXPECT_EQ(numeric->unifiedChannel().get(), gear.get());
    // The item belongs to the numeric member, so channelItem() and channel() always have to be
    // read as a pair.
    EXPECT_EQ(picker->channelItem().get(), numeric->resolved()->item().get());

    // A picked channel may lack a numeric part. An empty channel() therefore does not mean that
    // nothing is picked; only pickedChannel() tells that.
    picker->setChannel(kelm::GuardedPtr<Channel>(notification));
    EXPECT_EQ(picker->pickedChannel().get(), notification.get());
    EXPECT_FALSE(picker->channel()) << "a notification has no numeric part";
    EXPECT_FALSE(picker->channelItem());

    picker->setChannelByName(L"Oil Temp");
    EXPECT_EQ(picker->pickedChannel().get(), oilTemp.get());
    // A name that is not found clears the pick made two lines above instead of leaving it in
    // place.
    picker->setChannelByName(L"oil temp");
    EXPECT_FALSE(picker->pickedChannel()) << "names compare exactly";
}

TEST_F(ChannelPickerTest, TheSameChannelAgainEmitsNothing)
{
    ChannelPicker* picker = makePicker();
    picker->setChannel(kelm::GuardedPtr<Channel>(oilTemp));
    picker->setChannel(kelm::GuardedPtr<Channel>(oilTemp));
    // The main channel unifies to oilTemp, so the comparison with the current pick has to come
    // after the unification. Comparing the raw argument would emit a second change here.
    picker->setChannel(kelm::GuardedPtr<Channel>(oilTemp->mainChannel()));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].get(), oilTemp.get());
    picker->clearChannel();
    // Clearing an empty picker is no change either: one pick and one clearing make two entries,
    // although five calls were made.
    picker->clearChannel();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FALSE(changes[1]);
}

TEST_F(ChannelPickerTest, DisabledWhileThePickedChannelIsNotListed)
{
    // The filter has to be one whose list drops hidden channels, because the test unlists the
    // channel by hiding its item.
    ChannelPicker* picker = makePicker(0, ChannelFilterFlag::NoPredefined);
    picker->setChannel(kelm::GuardedPtr<Channel>(oilTemp));
    EXPECT_TRUE(picker->IsThisEnabled()) << "the rule is off";
    // The rule is opt-in. Switching it on applies it at once to the current pick, which is still
    // listed, so the picker stays enabled.
    picker->setDisableWhenUnlisted();
    EXPECT_TRUE(picker->IsThisEnabled());

    const kelm::RCPtr<SetupItem> item = oilTemp->mainChannel()->item();
    // Hides the channel in the setup and not in the picker. The picker has to learn of it through
    // the list's own change, as no picker method is called before the checks.
    setByte(item, VID_HIDDEN, 1);
    EXPECT_FALSE(picker->model()->holds(kelm::GuardedPtr<Channel>(oilTemp)));
    EXPECT_FALSE(picker->IsThisEnabled()) << "at the list's change";
    setByte(item, VID_HIDDEN, 0);
    EXPECT_TRUE(picker->IsThisEnabled()) << "listed again";

    // Follows the wxWindow convention that Enable returns whether the state changed, hence true
    // first and false for the repeat.
    EXPECT_TRUE(picker->Enable(false));
    EXPECT_FALSE(picker->Enable(false)) << "no change";
    // Unlists the channel and lists it again while the owner has the picker disabled. The owner's
    // wish has to be kept apart from the list rule, or the second change would enable the picker
    // against that wish.
    setByte(item, VID_HIDDEN, 1);
    setByte(item, VID_HIDDEN, 0);
    EXPECT_FALSE(picker->IsThisEnabled()) << "the owner wants it disabled";
    EXPECT_TRUE(picker->Enable(true));
    // With no channel picked the rule has nothing to look up, so hiding the item afterwards must
    // leave the picker enabled.
    picker->clearChannel();
    setByte(item, VID_HIDDEN, 1);
    EXPECT_TRUE(picker->IsThisEnabled()) << "nothing picked, nothing unlisted";
}

TEST_F(ChannelPickerTest, TheWheelActsOncePerWholeDeltaAndStepsThroughTheSortedList)
{
    // Without the none entry each row is a channel, so a step to the top lands on names.front()
    // and not on a blank row that would clear the pick.
    ChannelPicker* picker = makePicker(ChannelPicker::NoNoneEntry, ChannelFilterFlag::NoPredefined);
    const std::vector<std::string> names = offered(*picker);
    const auto at = std::find(names.begin(), names.end(), "Oil");
    ASSERT_NE(at, names.end());
    // The row before this one is read through at - 1 below, so "Oil" must not be the first.
    ASSERT_NE(at, names.begin());
    picker->setChannel(named("Oil"));
    // Drops the signal from the pick above, so that the count below covers the wheel alone.
    changes.clear();

    // Rotations add up until a whole delta is reached: 40 + 40 = 80 stays under 120 and does
    // nothing, and the third 40 makes 120 and moves one row. Devices that send small rotations
    // would otherwise step too often or not at all.
    wheel(picker->textField(), 40);
    wheel(picker->textField(), 40);
    EXPECT_TRUE(changes.empty()) << "a third of a delta twice";
    wheel(picker->textField(), 40);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(picker->pickedChannel()->nameWithUnits().toUtf8(), *(at - 1)) << "rotation away from the user moves up";

    // The pick is now one row above "Oil". Two deltas down from there give at - 1 + 2 = at + 1,
    // the row below "Oil". The event goes to the button this time, so the wheel works over either
    // part.
    wheel(picker->browseButton(), -240);
    EXPECT_EQ(picker->pickedChannel()->nameWithUnits().toUtf8(), *(at + 1)) << "two rows down";
    // A step far past either end stops at the end row; it neither wraps around nor clears the
    // channel.
    picker->step(-1000);
    EXPECT_EQ(picker->pickedChannel()->nameWithUnits().toUtf8(), names.front()) << "stops at the top";
    picker->step(1000);
    EXPECT_EQ(picker->pickedChannel()->nameWithUnits().toUtf8(), names.back());
}

TEST_F(ChannelPickerTest, TypingOffersCompletionsAndOnlyAChosenOnePicks)
{
    ChannelPicker* picker = makePicker(0, ChannelFilterFlag::NoPredefined);
    frame->SetClientSize(wxSize(360, picker->GetSize().y + 16));
    picker->SetFocus();
    // The focus event is sent by hand as well, so the picker's handler has run even if the
    // platform has not delivered one for SetFocus.
    focus(picker->textField(), wxEVT_SET_FOCUS);
    // Writes into the field as typing would, which raises the text event that opens the completion
    // list. SetFocus comes first, because the list belongs to a field being edited.
    picker->textField()->WriteText(L"Oil");
    ASSERT_TRUE(picker->completion().isPopupShown());
    EXPECT_TRUE(changes.empty()) << "typing alone picks nothing";
    gui::ModelGrid* list = picker->completion().listGrid();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> shown;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        shown.push_back(list->cellText(row, 0).toUtf8());
    // Completion works on the displayed text, so the second entry carries its units although only
    // "Oil" was typed.
    EXPECT_EQ(shown, (std::vector<std::string>{"Oil", "Oil Temp [\u00B0C]"}));
    // The list as it opens under the field (the frame is no higher than the picker, so the list
    // lies below it: without a window manager the frame would cover it).
    testsupport::saveScreenshot(picker->completion().popup(), "channel-picker-completion");
    EXPECT_EQ(shownText(*picker), "Oil") << "the typed text stays while the list is open";
    // Taking the picture must not have closed the list, or the keys below would go to a field
    // without one.
    ASSERT_TRUE(picker->completion().isPopupShown());

    // One Down and a Return have to pick the second of the two entries, "Oil Temp", and not the
    // first, which equals the typed text.
    key(picker->textField(), WXK_DOWN);
    key(picker->textField(), WXK_RETURN);
    EXPECT_FALSE(picker->completion().isPopupShown());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(picker->pickedChannel().get(), oilTemp.get());
    long from = 0;
    long to = 0;
    // Selecting the whole text lets the next typing replace the name instead of extending it.
    picker->textField()->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, picker->textField()->GetLastPosition()) << "the whole text selected";

    // The first entry of the full list is the blank none entry; choosing it clears.
    EXPECT_EQ(offered(*picker).front(), "");
    // Emits the completion's signal by hand with an index into offeredChannels(), the full list,
    // not into the shorter list of the popup. Row 0 there is the none entry.
    picker->completion().accepted.emit(picker->offeredChannels().index(0, 0, kelm::ModelIndex::invalid()));
    EXPECT_FALSE(picker->pickedChannel());
}

TEST_F(ChannelPickerTest, TheExcludedChannelIsNeverOffered)
{
    ChannelPicker* picker = makePicker();
    // Fetches the names on each call, because the exclusion changes between the checks.
    const auto has = [&](const std::string& name) {
        const std::vector<std::string> names = offered(*picker);
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // Without this check the test would pass for a channel that had never been in the list.
    ASSERT_TRUE(has("Engine"));
    picker->setExcludedChannel(named("Engine"));
    EXPECT_FALSE(has("Engine"));
    // The exclusion goes by channel and not by the start of a name, so "Engine Speed" stays
    // although it begins with "Engine".
    EXPECT_TRUE(has("Engine Speed"));
    // A null channel lifts the exclusion.
    picker->setExcludedChannel({});
    EXPECT_TRUE(has("Engine"));
}

// The editor moves the exclusion straight from one channel to the next and sets the same model
// on every selection: neither may leave the list stale.
TEST_F(ChannelPickerTest, TheExclusionMovesAndTheSameModelAgainKeepsFollowingIt)
{
    ChannelPicker* picker = makePicker();
    const auto has = [&](const std::string& name) {
        const std::vector<std::string> names = offered(*picker);
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    picker->setExcludedChannel(named("Engine"));
    // No null exclusion comes between the two, so this one call has to bring "Engine" back and
    // take "Brake" out.
    picker->setExcludedChannel(named("Brake"));
    EXPECT_TRUE(has("Engine"));
    EXPECT_FALSE(has("Brake"));
    picker->setExcludedChannel(named("Brake"));
    EXPECT_FALSE(has("Brake")) << "the same exclusion again";

    picker->setModel(filterModel(ChannelFilterFlags()));
    EXPECT_FALSE(has("Brake")) << "the same model again keeps the exclusion";
    // Both changes are made after the exclusion and after setting the same model again, so they
    // show that the list still follows its source and is no leftover copy.
    add("Aardvark");
    named("Egg")->setName(kelm::String(L"Zebra"));
    const std::vector<std::string> names = offered(*picker);
    ASSERT_GE(names.size(), 2u);
    // Position 0 is the blank none entry, so the first channel in sorted order is at 1.
    EXPECT_EQ(names[1], "Aardvark") << "a channel added afterwards is offered in its sorted place";
    EXPECT_EQ(names.back(), "Zebra") << "a renamed channel moves to its sorted place";
    EXPECT_FALSE(has("Egg"));
    EXPECT_FALSE(has("Brake"));

    // A different filter brings a different model, and the picker has to apply its exclusion to
    // the new list without being told again.
    picker->setModel(filterModel(ChannelFilterFlags(ChannelFilterFlag::GeneralOnly)));
    EXPECT_TRUE(has("Aardvark")) << "another model rebuilds the list";
    EXPECT_FALSE(has("Brake"));
}

TEST_F(ChannelPickerTest, TheDialogOpensOnThePickedChannelAndItsAcceptancePicks)
{
    ChannelPicker* picker = makePicker();
    picker->setChannel(kelm::GuardedPtr<Channel>(oilTemp));
    picker->setExcludedChannel(named("Engine"));
    // The three start values are ones the checks below would reject, so the test fails if the
    // presenter is never called.
    int flags = -1;
    std::string selectedAtOpening;
    bool engineListed = true;
    {
        // Runs in place of the modal loop while runSelectionDialog() waits, so it sees the dialog
        // as the user would on opening. The cast to a reference throws if some other dialog is
        // shown.
        Presenter presenter([&](wxDialog& shown) {
            auto& dialog = dynamic_cast<ChannelSelectionDialog&>(shown);
            flags = dialog.flags();
            selectedAtOpening = dialog.selectedChannel() ? dialog.selectedChannel()->name().toUtf8() : "";
            engineListed = false;
            for (int row = 0; row < dialog.grid()->model()->rowCount(); ++row)
                engineListed = engineListed || dialog.grid()->cellText(row, 0) == L"Engine";
            // Select first, then end the dialog: the selection at the moment of acceptance is what
            // the picker takes.
            dialog.selectChannel(named("Brake"));
            dialog.endDialog(gui::Dialog::OkId);
            // The return value becomes the result of runSelectionDialog(), so it has to match the
            // id given to endDialog.
            return gui::Dialog::OkId;
        });
        EXPECT_EQ(picker->runSelectionDialog(), gui::Dialog::OkId);
    }
    EXPECT_EQ(flags, ChannelSelectionDialog::NoneRow) << "none is allowed";
    EXPECT_EQ(selectedAtOpening, "Oil Temp");
    EXPECT_FALSE(engineListed) << "the picker's excluded channel";
    EXPECT_EQ(picker->pickedChannel().get(), named("Brake").get());
    // The accepted dialog is destroyed through the event queue and not within its own handler, so
    // the pending events have to run before the pointer can be null.
    testsupport::runPendingEvents();
    EXPECT_EQ(picker->selectionDialog(), nullptr) << "destroyed after its acceptance";

    // Accepting the "{None}" row clears the channel.
    {
        Presenter presenter([&](wxDialog& shown) {
            auto& dialog = dynamic_cast<ChannelSelectionDialog&>(shown);
            // Row 0 is the "{None}" row, since this picker allows none. It is no channel, so it is
            // selected through the grid and not through selectChannel.
            dialog.grid()->setSelection(kelm::ModelSelection(kelm::ModelIndex(0, kelm::ModelIndex::AllColumns)));
            dialog.endDialog(gui::Dialog::OkId);
            return gui::Dialog::OkId;
        });
        picker->runSelectionDialog();
    }
    EXPECT_FALSE(picker->pickedChannel());

    ChannelPicker* withoutNone = makePicker(ChannelPicker::NoNoneEntry);
    {
        Presenter presenter([&](wxDialog& shown) {
            flags = dynamic_cast<ChannelSelectionDialog&>(shown).flags();
            // Only the result is given back here and the dialog is not ended through endDialog, so
            // nothing is accepted.
            return gui::Dialog::CancelId;
        });
        EXPECT_EQ(withoutNone->runSelectionDialog(), gui::Dialog::CancelId);
    }
    EXPECT_EQ(flags, 0);
    EXPECT_NE(withoutNone->selectionDialog(), nullptr) << "a cancelled dialog waits for the next opening";

    // Constructed directly, because makePicker would set a model.
    auto* unbound = new ChannelPicker(frame.get());
    EXPECT_EQ(unbound->runSelectionDialog(), gui::Dialog::CancelId) << "no model, no dialog";
    EXPECT_EQ(unbound->selectionDialog(), nullptr);
}

TEST_F(ChannelPickerTest, TheBrowseButtonOpensTheDialogModeless)
{
    ChannelPicker* picker = makePicker();
    wxCommandEvent click(wxEVT_BUTTON, picker->browseButton()->GetId());
    click.SetEventObject(picker->browseButton());
    // Returns as soon as the dialog is open, as no modal loop runs. That is why no Presenter is
    // needed and the dialog can be driven from here afterwards.
    picker->browseButton()->GetEventHandler()->ProcessEvent(click);
    ChannelSelectionDialog* dialog = picker->selectionDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(dialog->IsModal());
    dialog->selectChannel(named("Gear"));
    wxCommandEvent ok(wxEVT_BUTTON, gui::Dialog::OkId);
    ok.SetEventObject(dialog->okButton());
    // The acceptance has to reach the picker through the dialog's signal, because a modeless
    // dialog has no return value to read.
    dialog->okButton()->GetEventHandler()->ProcessEvent(ok);
    EXPECT_EQ(picker->pickedChannel().get(), gear.get());
    // As after a modal run, the destruction waits for the event queue.
    testsupport::runPendingEvents();
    EXPECT_EQ(picker->selectionDialog(), nullptr);
}

TEST_F(ChannelPickerTest, DroppedChannelListsPickTheirFirstChannel)
{
    ChannelPicker* picker = makePicker();
    ChannelListCopyData dragged(&model());
    // The order matters: rpmOutput comes first and has to be the one picked, while oilTemp must be
    // ignored.
    dragged.setChannels({kelm::GuardedPtr<Channel>(rpmOutput), kelm::GuardedPtr<Channel>(oilTemp)});

    // Dragging over the field already answers whether a drop would be taken, and colours the field
    // to show it, but picks nothing.
    EXPECT_EQ(drag(*picker, gui::dragOverEvent, dragged), wxDragCopy);
    EXPECT_EQ(picker->textField()->GetBackgroundColour(), gui::systemColour(ChannelPicker::DropHighlightColour));
    // Leaving has to undo the highlight, or the field would stay coloured after a drag that never
    // drops.
    EXPECT_EQ(drag(*picker, gui::dragLeaveEvent, dragged), wxDragNone);
    EXPECT_NE(picker->textField()->GetBackgroundColour(), gui::systemColour(ChannelPicker::DropHighlightColour));

    EXPECT_EQ(drag(*picker, gui::dropEvent, dragged), wxDragCopy);
    EXPECT_EQ(picker->pickedChannel().get(), rpmOutput.get());

    // Names from the data-analysis program drop too; plain text does not.
    NameListClipboardData names;
    // No channel is called "Nobody", so that name is skipped and the search goes on to "Gear". A
    // list is not refused because its first name is unknown.
    names.setNames({kelm::String(L"Nobody"), kelm::String(L"Gear")});
    EXPECT_EQ(drag(*picker, gui::dropEvent, names), wxDragCopy);
    EXPECT_EQ(picker->pickedChannel().get(), gear.get()) << "the first channel found";
    // The text is the exact name of a channel, so the refusal can only come from the data's format
    // and not from a failed search.
    wxTextDataObject text(L"Oil Temp");
    EXPECT_EQ(drag(*picker, gui::dragOverEvent, text), wxDragNone);
    EXPECT_EQ(drag(*picker, gui::dropEvent, text), wxDragNone);
    EXPECT_EQ(picker->pickedChannel().get(), gear.get());

    // A list without channels has the right format, so the drop is accepted with wxDragCopy, but
    // there is nothing to pick and the earlier channel must not be cleared.
    ChannelListCopyData empty(&model());
    EXPECT_EQ(drag(*picker, gui::dropEvent, empty), wxDragCopy);
    EXPECT_EQ(picker->pickedChannel().get(), gear.get()) << "no channel dropped: the channel stays";
}

TEST_F(ChannelPickerTest, AnItemShowsItsChannelOrTheNameItStores)
{
    ChannelPicker* picker = makePicker();
    // The item of a member channel leads to the unified channel, just as setChannel does with the
    // member itself.
    picker->setChannelFromItem(oilTemp->mainChannel()->item());
    EXPECT_EQ(picker->pickedChannel().get(), oilTemp.get());
    // Makes a reference item whose stored name matches no channel, as is left when the channel it
    // names is removed. It is created inside edit, since it changes the setup.
    const kelm::RCPtr<SetupItem> gone = edit([&] {
        kelm::RCPtr<SetupItem> item(setupItem().appendChild(TID_REFERENCE).get());
        item->setString(VID_NAME, kelm::String(L"Removed Channel"));
        return item;
    });
    picker->setChannelFromItem(gone);
    // The text and the pick part ways here: the stored name is shown so the user sees what is
    // missing, while pickedChannel() is empty.
    EXPECT_FALSE(picker->pickedChannel());
    EXPECT_EQ(shownText(*picker), "Removed Channel");
    // A null item also clears the text, so the name of the previous item does not linger.
    picker->setChannelFromItem({});
    EXPECT_EQ(shownText(*picker), "");

    picker->setChannel(kelm::GuardedPtr<Channel>(oilTemp));
    // Changes the display only: the field is emptied so that its hint can be seen, as a hint shows
    // only in an empty field.
    picker->showMultiple();
    EXPECT_EQ(shownText(*picker), "");
    EXPECT_EQ(picker->textField()->GetHint(), L"{Multiple}");
    EXPECT_EQ(picker->pickedChannel().get(), oilTemp.get()) << "nothing is picked or dropped";
}
