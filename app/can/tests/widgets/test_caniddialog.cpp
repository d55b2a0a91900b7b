// The CAN ID dialog: its title, prompt and start value, OK without typing, Enter in the field
// with a typed identifier, and Cancel. Screenshot "caniddialog".
#include "widgets/can_caniddialog.h"

#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_canidedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/weakref.h>


namespace {

struct Shown
{
    wxWeakRef<CanIdDialog> dialog;
    explicit Shown(const char* prompt) : dialog(new CanIdDialog(nullptr, kelm::String::fromUtf8(prompt)))
    {
        dialog->Show();
        testsupport::runPendingEvents();
    }
    ~Shown()
    {
        if (dialog)
            dialog->Destroy();
        testsupport::runPendingEvents();
    }
};

TEST(CanIdDialog, StartsAtStandardZeroAndOkAcceptsIt)
{
    Shown shown("Enter CAN ID for ECU 1");
    CanIdDialog& dialog = *shown.dialog;
    EXPECT_EQ(dialog.GetTitle(), "KELM Screen Mill");
    EXPECT_TRUE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(dialog.promptLabel()->GetLabel(), "Enter CAN ID for ECU 1");
    EXPECT_EQ(dialog.canId(), kelm::CanId::standard(0));
    testsupport::saveScreenshot(&dialog, "caniddialog");
    int accepted = 0;
    dialog.accepted.connect([&accepted] { ++accepted; });
    dialog.accept();
    EXPECT_TRUE(dialog.hasEnded());
    EXPECT_EQ(dialog.GetReturnCode(), CanIdDialog::OkId);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(dialog.canId(), kelm::CanId::standard(0));
}

TEST(CanIdDialog, EnterInTheFieldAcceptsTheTypedIdentifier)
{
    Shown shown("Enter CAN ID for ECU 1");
    CanIdDialog& dialog = *shown.dialog;
    kelm::gui::wx::TextEdit& field = *dialog.canIdEdit()->edit();
    field.SelectAll();
    field.WriteText(L"7E8");
    field.onEnter();
    EXPECT_TRUE(dialog.hasEnded());
    EXPECT_EQ(dialog.GetReturnCode(), CanIdDialog::OkId);
    EXPECT_EQ(dialog.canId(), kelm::CanId::standard(0x7E8));
}

TEST(CanIdDialog, CancelEndsWithCancel)
{
    Shown shown("Enter CAN ID for ECU 1");
    shown.dialog->reject();
    EXPECT_TRUE(shown.dialog->hasEnded());
    EXPECT_EQ(shown.dialog->GetReturnCode(), CanIdDialog::CancelId);
}

} // namespace
