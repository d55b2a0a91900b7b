// The dialogs around the scaling pages: the two-point calculator (its remembered points, the
// two forms, the invalid points that disable OK), the scaling picker with its one modeless
// editor dialog, and the add-channel dialog with its undo limit, Cancel and OK over a test
// editor, and its refusals that leave the setup as it was.
#include "test_channelcontrolsfixture.h"

#include "controls/channeleditors_calculatescalardialog.h"
#include "editor/channeleditors_addchanneldialog.h"
#include "editor/channeleditors_channeleditor.h"
#include "editor/channeleditors_scalingpicker.h"
#include "lists/channeleditors_channelselectiondialog.h"

#include "channels/setup_channelscaling.h"
#include "sensors/setup_channelkinds.h"

#include "base/kelm_exception.h"
#include "data/kelm_variant.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "xml/kelm_settingsproperty.h"
#include "xml/kelm_settingsstore.h"

#include <wx/panel.h>
#include <wx/weakref.h>

#include <string>

namespace gui = kelm::gui::wx;

namespace {

// As the user types a number and presses Enter.
void typeInto(gui::TextEdit* edit, const wchar_t* text)
{
    edit->SetFocus();
    // Selecting all first makes WriteText replace the old number instead of adding to it.
    edit->SelectAll();
    edit->WriteText(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, edit->GetId());
    enter.SetEventObject(edit);
    // The Enter event is handled before ProcessEvent returns, so callers can read the result on
    // the next line.
    edit->GetEventHandler()->ProcessEvent(enter);
}

ChannelScaling scalingOf(double gain, double offset, bool reciprocal)
{
    // With reciprocal false this stands for Y = gain * X + offset, otherwise for Y = gain / X +
    // offset. Other fields of the scaling keep their defaults.
    ChannelScaling scaling;
    scaling.multiplier = gain;
    scaling.offset = offset;
    scaling.reciprocal = reciprocal;
    return scaling;
}

} // namespace

// For the life of a test the application's settings are the fixture's own store, so that
// remembered points and dialog geometry start out absent and can be looked up afterwards.
class ScalingDialogsTest : public ChannelControlsTest
{
protected:
    // The current settings are read into m_previousStore before the body replaces them. The store
    // member is already constructed when its address is handed over.
    ScalingDialogsTest() : m_previousStore(kelm::applicationSettings()) { kelm::setApplicationSettings(&store); }
    // The old settings return before the store member is destroyed, so the application is not left
    // pointing at it while the base class takes down its windows.
    ~ScalingDialogsTest() override { kelm::setApplicationSettings(m_previousStore); }

    // The recorded steps after the history's first row, "Original State".
    std::vector<std::string> steps()
    {
        std::vector<std::string> rows = history();
        if (!rows.empty() && rows.front() == "Original State")
            rows.erase(rows.begin());
        return rows;
    }

    kelm::Settings store;

private:
    kelm::ISettings* m_previousStore;
};

TEST_F(ScalingDialogsTest, TheCalculatorOpensWithTheRememberedPointsOfItsForm)
{
    frame->Show();
    {
        CalculateScalarDialog dialog(frame.get());
        // With nothing remembered, the linear form starts at X = 0 and X = 1. Gain 2 and offset 1
        // give Y = 1 and Y = 3.
        dialog.setScaling(scalingOf(2, 1, false));
        EXPECT_EQ(dialog.x1Edit()->number(), 0.0);
        EXPECT_EQ(dialog.x2Edit()->number(), 1.0);
        EXPECT_EQ(dialog.y1Edit()->number(), 1.0);
        EXPECT_EQ(dialog.y2Edit()->number(), 3.0);
        EXPECT_EQ(dialog.formulaLabel()->GetLabel().ToStdWstring(), L"Y = (2 * X) + 1");
        EXPECT_TRUE(dialog.okButton()->IsEnabled());
    }
    {
        CalculateScalarDialog dialog(frame.get());
        // The reciprocal form divides by X, so its points start at 1 and 2 and not at 0: 10 / 1 =
        // 10 and 10 / 2 = 5.
        dialog.setScaling(scalingOf(10, 0, true));
        EXPECT_EQ(dialog.x1Edit()->number(), 1.0);
        EXPECT_EQ(dialog.x2Edit()->number(), 2.0);
        EXPECT_EQ(dialog.y1Edit()->number(), 10.0);
        EXPECT_EQ(dialog.y2Edit()->number(), 5.0);
        // OK remembers the points of the reciprocal form only.
        typeInto(dialog.x2Edit(), L"4");
        // Accepting is what writes the points to the store. The linear dialog above was closed
        // without it, and its key is still absent below.
        dialog.accept();
    }
    EXPECT_EQ(store.value(kelm::String(CalculateScalarDialog::ReciprocalSecondKey), kelm::Variant()).toDouble(), 4.0);
    EXPECT_FALSE(store.contains(kelm::String(CalculateScalarDialog::LinearSecondKey)));
    CalculateScalarDialog again(frame.get());
    // X comes back as the remembered 4, while Y is worked out anew from the scaling that is passed
    // in: 10 / 4 = 2.5.
    again.setScaling(scalingOf(10, 0, true));
    EXPECT_EQ(again.x2Edit()->number(), 4.0);
    EXPECT_EQ(again.y2Edit()->number(), 2.5);
}

TEST_F(ScalingDialogsTest, TypedPointsGiveTheScalingOrInvalidScalingWithOkDisabled)
{
    frame->Show();
    CalculateScalarDialog linear(frame.get());
    linear.setScaling(scalingOf(1, 0, false));
    // The line now runs through (0, 0) and (10, 5), so the gain is 5 / 10 = 0.5 and the offset 0.
    typeInto(linear.x2Edit(), L"10");
    typeInto(linear.y2Edit(), L"5");
    EXPECT_DOUBLE_EQ(linear.scaling().multiplier, 0.5);
    EXPECT_DOUBLE_EQ(linear.scaling().offset, 0.0);
    EXPECT_EQ(linear.formulaLabel()->GetLabel().ToStdWstring(), L"Y = (0.5 * X) + 0");

    // Both points now have X = 0, so the slope would be a division by zero. The dialog shows this
    // in the formula label and disables OK.
    typeInto(linear.x2Edit(), L"0");
    EXPECT_EQ(linear.formulaLabel()->GetLabel().ToStdWstring(), L"Invalid Scaling");
    EXPECT_FALSE(linear.okButton()->IsEnabled());
    // Moving the points apart again enables OK, so the invalid state is worked out afresh after
    // each entry.
    typeInto(linear.x2Edit(), L"10");
    EXPECT_TRUE(linear.okButton()->IsEnabled());
    // Equal Y values, here 5 and 5, are refused too: the line would be flat with a gain of 0.
    typeInto(linear.y1Edit(), L"5");
    EXPECT_FALSE(linear.okButton()->IsEnabled());
    typeInto(linear.y1Edit(), L"0");
    EXPECT_TRUE(linear.okButton()->IsEnabled());

    CalculateScalarDialog reciprocal(frame.get());
    reciprocal.setScaling(scalingOf(1, 0, true));
    // The X values are still 1 and 2. From gain / 1 + offset = 11 and gain / 2 + offset = 6, half
    // the gain is 5, so the gain is 10 and the offset 1.
    typeInto(reciprocal.y1Edit(), L"11");
    typeInto(reciprocal.y2Edit(), L"6");
    EXPECT_DOUBLE_EQ(reciprocal.scaling().multiplier, 10.0);
    EXPECT_DOUBLE_EQ(reciprocal.scaling().offset, 1.0);
    EXPECT_EQ(reciprocal.formulaLabel()->GetLabel().ToStdWstring(), L"Y = (10 / X) + 1");
    screenshotOf(reciprocal, "calculate-scaling-dialog");
}

TEST_F(ScalingDialogsTest, ThePickerNamesTheScalingAndOpensOneEditorDialog)
{
    // A CAN signal's channel, as the CAN receive tab's cells hold one: an output fed from a
    // raw CAN source.
    rawSource("Fuel Level");
    channels().applyPendingChanges();
    // The lookup gives the type as well as the name, because the output made below is also called
    // "Fuel Level".
    const kelm::GuardedPtr<SetupChannel> source = channels().master().findChannelOfType(L"Fuel Level", TID_SOURCE);
    ASSERT_TRUE(source);
    const kelm::GuardedPtr<UnifiedChannel> output = userChannel("Fuel Level");
    // The output is tied to the raw source here, and the CanSource flag is checked once the change
    // has been applied.
    channels().setPrimarySource(output, kelm::GuardedPtr<Channel>(source.get()));
    channels().applyPendingChanges();
    const kelm::GuardedPtr<Channel> signal(output.get());
    ASSERT_TRUE(output->kindFlags().has(ChannelFilterFlag::CanSource));
    // The sensor type is what the picker puts into words: TID_FUNCTION reads as "Function".
    signal->setSensorType(TID_FUNCTION);
    channels().applyPendingChanges();
    // The picker gets a function that returns the channel, not the channel itself. The lambda
    // holds its own guarded copy, so it does not depend on the local variable.
    auto* picker = inFrame(new ChannelScalingPicker(frame.get(), [signal] { return signal; }, kelm::String(L"Conversion")),
                           wxSize(300, 60), false);
    EXPECT_EQ(picker->text(), kelm::String(L"Function"));
    EXPECT_EQ(ChannelScalingPicker::scalingText(kelm::GuardedPtr<Channel>()), kelm::String(L"None"));

    picker->onButtonClicked();
    // The weak reference becomes null when the window is deleted. The wait further down depends on
    // that, where a plain pointer would be left dangling.
    const wxWeakRef<ChannelScalingPickerDialog> first(picker->dialog());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsShown());
    EXPECT_EQ(first->GetTitle(), L"Conversion");
    EXPECT_EQ(first->editor()->mode(), ChannelScalingPicker::Mode);
    EXPECT_EQ(first->editor()->channel().get(), signal.get());
    // The store holds no geometry yet, and even so the dialog must open no narrower than its
    // minimum width.
    EXPECT_GE(first->GetSize().GetWidth(), first->GetMinSize().GetWidth());
    // Hiding keeps the window alive, so the next click must show this same dialog again and not
    // build a second one.
    first->Hide();
    picker->onButtonClicked();
    EXPECT_EQ(picker->dialog(), first.get());
    EXPECT_TRUE(first->IsShown());
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(first.get(), "scaling-picker-dialog");

    // The dialog saves its geometry when it goes; the picker forgets it.
    first->Destroy();
    // wxWidgets defers the deletion of a top-level window, so the event loop has to run before the
    // reference goes null and the geometry can be looked for.
    testsupport::runEventLoopUntil([&first] { return !first; });
    EXPECT_TRUE(store.contains(kelm::String(ChannelScalingPickerDialog::GeometryKey)));
    EXPECT_EQ(picker->dialog(), nullptr);
}

TEST_F(ScalingDialogsTest, APickerWithoutAChannelShowsNoneAndOpensNothing)
{
    auto* picker = inFrame(
        new ChannelScalingPicker(frame.get(), [] { return kelm::GuardedPtr<Channel>(); }, kelm::String(L"Conversion")),
        wxSize(300, 60), false);
    EXPECT_EQ(picker->text(), kelm::String(L"None"));
    // With a null channel the click is ignored, so dialog() stays null.
    picker->onButtonClicked();
    EXPECT_EQ(picker->dialog(), nullptr);
}

// Replaces the editor that the add-channel dialog shows with a bare panel. The factory notes which
// channel it was given, and the returned callback counts how often the dialog lets go of it.
class AddChannelDialogTest : public ScalingDialogsTest
{
protected:
    AddChannelDialogTest()
    {
        // Setting a factory returns the one before it, which is kept for the destructor. The
        // lambda captures this, so it must not stay installed after the fixture is gone.
        m_previous = setAddChannelEditorFactory([this](wxWindow* parent, const kelm::GuardedPtr<Channel>& channel) {
            bound = channel;
            auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 100));
            return AddChannelEditor{panel, [this] { ++unbinds; }};
        });
    }
    ~AddChannelDialogTest() override { setAddChannelEditorFactory(std::move(m_previous)); }

    // A step made in the dialog, as the editor would make one.
    void renameIn(const kelm::GuardedPtr<Channel>& channel, const char* name)
    {
        // The name change becomes a step of the history once the pending changes are applied,
        // which is what the dialog's undo and redo then act on.
        channel->setName(kelm::String::fromUtf8(name));
        channels().applyPendingChanges();
    }

    kelm::GuardedPtr<Channel> bound;
    int unbinds = 0;

private:
    AddChannelEditorFactory m_previous;
};

TEST_F(AddChannelDialogTest, UndoStopsAtTheCreationAndOkKeepsOneStep)
{
    frame->Show();
    const std::vector<std::string> before = steps();
    kelm::GuardedPtr<Channel> made;
    kelm::GuardedPtr<Channel> result;
    {
        // The handler runs inside exec(), while the dialog is up. The channel is kept in a
        // variable outside it so that it can be compared with the result.
        const controlstest::Presenter presenter([&](wxDialog& shown) {
            auto& dialog = dynamic_cast<AddChannelDialog&>(shown);
            made = dialog.channel();
            EXPECT_EQ(bound.get(), made.get());
            renameIn(made, "Pit Limiter");
            // The first undo takes back the rename, so the default name "Logic 1" returns.
            dialog.onUndo();
            EXPECT_EQ(made->name(), kelm::String(L"Logic 1"));
            // The rename is already undone, so this call reaches the limit: the channel has to
            // survive it, and the redo below still finds the rename.
            dialog.onUndo();
            EXPECT_TRUE(made) << "the creation cannot be undone from the dialog";
            dialog.onRedo();
            EXPECT_EQ(made->name(), kelm::String(L"Pit Limiter"));
            dialog.accept();
            return wxID_OK;
        });
        result = AddChannelDialog::exec(frame.get(), m_model, AddChannelDialog::LogicType);
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(result.get(), made.get());
    // The editor is unbound once for the whole run of the dialog, despite the undos and the redo.
    EXPECT_EQ(unbinds, 1);
    std::vector<std::string> after = before;
    // Creation and rename end up as one step, named after the channel's final name and not after
    // "Logic 1".
    after.push_back("Add Channel Pit Limiter");
    EXPECT_EQ(steps(), after);
}

TEST_F(AddChannelDialogTest, CancelLeavesTheSetupAsItWas)
{
    frame->Show();
    const std::vector<std::string> before = steps();
    const int rows = channels().rowCount(kelm::ModelIndex());
    kelm::GuardedPtr<Channel> made;
    kelm::GuardedPtr<Channel> result;
    {
        const controlstest::Presenter presenter([&](wxDialog& shown) {
            auto& dialog = dynamic_cast<AddChannelDialog&>(shown);
            made = dialog.channel();
            // The rename gives Cancel a second change to take back besides the creation itself.
            renameIn(made, "Warning Light");
            screenshotOf(dialog, "add-channel-dialog");
            dialog.reject();
            return wxID_CANCEL;
        });
        result = AddChannelDialog::exec(frame.get(), m_model, AddChannelDialog::NotificationType);
    }
    // Applied first, so that the row count below reflects the channel's removal.
    channels().applyPendingChanges();
    EXPECT_FALSE(result);
    // The guarded pointer was set inside the handler, so null here means that the channel itself
    // has been destroyed.
    EXPECT_FALSE(made);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(channels().rowCount(kelm::ModelIndex()), rows);
}

TEST_F(AddChannelDialogTest, UnsupportedTypesAndAMissingEditorAreRefusedBeforeAnythingIsMade)
{
    const std::vector<std::string> before = steps();
    const int rows = channels().rowCount(kelm::ModelIndex());
    // Turns the outcome into text: the exception's message, or "accepted" if nothing was thrown.
    // Both returns must have the same type, because the lambda's return type is deduced.
    const auto refusal = [&](int type) {
        try {
            AddChannelDialog::exec(frame.get(), m_model, type);
        } catch (const kelm::Exception& error) {
            return error.message().toUtf8();
        }
        return std::string("accepted");
    };
    EXPECT_EQ(refusal(7), "Channel type not supported");
    // A supported type is now tried with no factory installed. It must be refused with the same
    // message, and before a channel is made.
    const AddChannelEditorFactory saved = setAddChannelEditorFactory(nullptr);
    EXPECT_EQ(refusal(AddChannelDialog::LogicType), "Channel type not supported");
    setAddChannelEditorFactory(saved);
    // Applying pending changes brings out anything a refused call might have queued, so that the
    // two comparisons would notice it.
    channels().applyPendingChanges();
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(channels().rowCount(kelm::ModelIndex()), rows);
}

TEST_F(AddChannelDialogTest, TheSelectionDialogsAddRunsTheAddChannelDialog)
{
    // Installed by the channel editors' start-up: the hook makes a channel through the dialog.
    const ChannelSelectionDialog::AddChannelHook hook = ChannelSelectionDialog::setAddChannelHook(nullptr);
    // Reading the hook means taking it out, since the setter returns the old one. It goes back
    // before the assertion, because a failing ASSERT leaves the test at once.
    ChannelSelectionDialog::setAddChannelHook(hook);
    ASSERT_TRUE(hook);
    const controlstest::Presenter presenter([](wxDialog& shown) {
        // The dialog is accepted untouched, so the channel keeps the default name "Logic 1".
        dynamic_cast<AddChannelDialog&>(shown).accept();
        return wxID_OK;
    });
    const kelm::GuardedPtr<Channel> added = hook(frame.get(), m_model, AddChannelDialog::LogicType);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name(), kelm::String(L"Logic 1"));
}
