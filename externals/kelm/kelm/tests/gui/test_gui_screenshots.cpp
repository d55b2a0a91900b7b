// Screenshots for people: a frame with a panel of controls and a modal dialog over it, in the
// light and the dark theme, with the desktop theme's own colours (the other tests run on fixed
// ones). Nothing here compares pixels.

#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "test_gui_colours.h"

#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/app/kelm_gui_wx_frame.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// A panel of the kind a tab shows: a heading, a few labelled fields and a check box.
Panel* settingsPanel(wxWindow* parent)
{
    auto* const panel = new Panel(parent);
    auto* const rows = new wxFlexGridSizer(2, 8, 12);
    // The second column holds the text fields and takes the spare width; the first stays as wide
    // as its longest label.
    rows->AddGrowableCol(1);
    for (const wchar_t* label : {L"Display type", L"CAN bus speed", L"Setup name"}) {
        auto* const text = new wxStaticText(panel, wxID_ANY, label);
        // The panel's text colour is copied to each control as it is built, so the theme has to be
        // in force before this function runs, as it is in shoot.
        text->SetForegroundColour(panel->GetForegroundColour());
        rows->Add(text, 0, wxALIGN_CENTER_VERTICAL);
        rows->Add(new wxTextCtrl(panel, wxID_ANY, L"value"), 1, wxEXPAND);
    }
    auto* const check = new wxCheckBox(panel, wxID_ANY, L"Open the last setup at start-up");
    check->SetForegroundColour(panel->GetForegroundColour());
    auto* const heading = new wxStaticText(panel, wxID_ANY, L"Setup");
    heading->SetFont(heading->GetFont().Bold().Scaled(1.3f));
    heading->SetForegroundColour(panel->GetForegroundColour());

    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(heading, 0, wxALL, 12);
    column->Add(rows, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    column->Add(check, 0, wxALL, 12);
    // Takes the spare height and so pushes the button row to the bottom; the spacer inside that
    // row pushes the buttons to the right.
    column->AddStretchSpacer();
    auto* const buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(panel, wxID_ANY, L"Upload"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(panel, wxID_ANY, L"Export"));
    column->Add(buttons, 0, wxEXPAND | wxALL, 12);
    panel->SetSizer(column);
    return panel;
}

// Builds the dialog without showing it. The caller owns it and runs it modally, and the fit gives
// it the size of its contents.
Dialog* questionDialog(wxWindow* parent)
{
    auto* const dialog = new Dialog(parent, L"Confirm");
    auto* const text = new wxStaticText(dialog, wxID_ANY, L"Changing the theme will require restarting.\n\nContinue?");
    text->SetForegroundColour(dialog->GetForegroundColour());
    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(text, 0, wxALL, 16);
    column->Add(dialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 12);
    dialog->SetSizerAndFit(column);
    return dialog;
}

void shoot(bool dark)
{
    // Declared first and therefore undone last: the dialog goes before the frame, its parent, and
    // both go before the theme and the colours are put back.
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme scopedTheme(dark ? 1 : 0);
    const std::string theme = dark ? "dark" : "light";
    Owned<Frame> frame(new Frame(nullptr, L"ScreenMill", wxSize(560, 340), wxDEFAULT_FRAME_STYLE));
    frame->SetPosition(wxPoint(60, 60));
    settingsPanel(frame.get());
    frame->Show();
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), "frame_panel_" + theme).empty());

    Owned<Dialog> dialog(questionDialog(frame.get()));
    // ShowModal blocks in an event loop of its own, so the pictures are queued beforehand and
    // taken from inside that loop. The locals captured by reference are still alive then, because
    // ShowModal has not returned.
    dialog->CallAfter([&] {
        dialog->centreOver(frame.get());
        EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), "frame_panel_dialog_" + theme).empty());
        EXPECT_FALSE(testsupport::saveScreenshot(dialog.get(), "dialog_" + theme).empty());
        dialog->reject();
        // Should reject leave the dialog modal, this ends the loop with another result: the
        // comparison below then fails instead of the test run hanging.
        if (dialog->IsModal())
            dialog->EndModal(-99);
    });
    EXPECT_EQ(dialog->ShowModal(), Dialog::CancelId);
}

TEST(Screenshots, FrameWithPanelAndModalDialogLight)
{
    shoot(false);
}

TEST(Screenshots, FrameWithPanelAndModalDialogDark)
{
    shoot(true);
}

} // namespace
