// Screenshots for people: a dialog with one of every edit kind, the text edit focused, in the
// light and the dark theme with the desktop theme's colours. Nothing here compares pixels.
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/edits/kelm_gui_wx_buttonedit.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <gtest/gtest.h>

#include <string>

using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// Fills one row of a two-column grid: the sizer places items in the order they are added, so label
// and control must come as a pair. The label copies the parent's text colour at this moment and
// does not follow a later change.
void addRow(wxWindow* parent, wxFlexGridSizer* rows, const wchar_t* label, wxWindow* control)
{
    auto* const text = new wxStaticText(parent, wxID_ANY, label);
    text->SetForegroundColour(parent->GetForegroundColour());
    rows->Add(text, 0, wxALIGN_CENTER_VERTICAL);
    rows->Add(control, 1, wxEXPAND);
}

// Builds the dialog for one theme and saves three pictures: the whole dialog, then the spin box
// without and with the focus. It returns void because ASSERT_TRUE leaves the function with a plain
// return.
void shoot(bool dark)
{
    // Both guards come before the dialog, so its controls are created under the chosen colours and
    // theme, and the dialog is destroyed before these are put back.
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme scopedTheme(dark ? 1 : 0);
    Owned<Dialog> dialog(new Dialog(nullptr, L"Edits"));
    dialog->SetPosition(wxPoint(60, 60));
    auto* const rows = new wxFlexGridSizer(2, 6, 12);
    // Columns count from 0, so this lets the controls grow and keeps the labels at their natural
    // width.
    rows->AddGrowableCol(1);
    auto* const text = new TextEdit(dialog.get(), L"Setup name");
    addRow(dialog.get(), rows, L"Text", text);
    auto* const password = new TextEdit(dialog.get(), L"secret");
    password->showPassword(true);
    addRow(dialog.get(), rows, L"Password", password);
    addRow(dialog.get(), rows, L"Integer", new IntEdit(dialog.get(), -42));
    auto* const real = new DoubleEdit(dialog.get(), 3.14159);
    // The value has five decimals, more than the limit, so the picture shows how the edit treats
    // the surplus.
    real->setMaxDecimals(3);
    addRow(dialog.get(), rows, L"Double", real);
    auto* const hex = new UIntEditWithHexOption(dialog.get(), 255);
    hex->setHex(true);
    addRow(dialog.get(), rows, L"Address", hex);
    auto* const spin = new SpinBox(dialog.get(), 0, 100, 25);
    addRow(dialog.get(), rows, L"Spin box", spin);
    auto* const spinDouble = new SpinBoxDouble(dialog.get(), 0, 1000, 2.5, 0.5);
    addRow(dialog.get(), rows, L"Spin double", spinDouble);
    addRow(dialog.get(), rows, L"File", new ButtonEdit(dialog.get(), L"/home/user/setup.smx", L"..."));
    auto* const check = new CheckBox(dialog.get(), L"Check box", wxCHK_3STATE);
    check->SetValue(true);
    addRow(dialog.get(), rows, L"Check", check);
    auto* const mixed = new CheckBox(dialog.get(), L"Mixed values", wxCHK_3STATE);
    mixed->Set3StateValue(wxCHK_UNDETERMINED);
    addRow(dialog.get(), rows, L"Three-state", mixed);
    auto* const radios = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP opens a group that the next button joins, so selecting the second leaves the
    // first clear and both states are visible.
    auto* const first = new RadioButton(dialog.get(), L"First", wxRB_GROUP);
    auto* const second = new RadioButton(dialog.get(), L"Second");
    second->SetValue(true);
    radios->Add(first, 0, wxRIGHT, 12);
    radios->Add(second);
    // The cell holds a sizer with two buttons and addRow takes a window, so label and sizer are
    // added by hand, in the same order.
    auto* const radioLabel = new wxStaticText(dialog.get(), wxID_ANY, L"Radio");
    radioLabel->SetForegroundColour(dialog->GetForegroundColour());
    rows->Add(radioLabel, 0, wxALIGN_CENTER_VERTICAL);
    rows->Add(radios);
    auto* const toggles = new wxBoxSizer(wxHORIZONTAL);
    auto* const on = new ToggleButton(dialog.get(), Icon(), L"On");
    on->SetValue(true);
    toggles->Add(on, 0, wxRIGHT, 8);
    toggles->Add(new ToggleButton(dialog.get(), Icon(), L"Off"));
    auto* const toggleLabel = new wxStaticText(dialog.get(), wxID_ANY, L"Toggle");
    toggleLabel->SetForegroundColour(dialog->GetForegroundColour());
    rows->Add(toggleLabel, 0, wxALIGN_CENTER_VERTICAL);
    rows->Add(toggles);
    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(rows, 1, wxEXPAND | wxALL, 12);
    dialog->SetSizer(column);
    dialog->SetSize(wxSize(460, 560));
    dialog->Layout();
    dialog->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    text->SetFocus();
    // The result is not asserted: if the focus does not arrive in time, only the picture differs.
    testsupport::runEventLoopUntil([text] { return wxWindow::FindFocus() == text; });
    // Part of each file name, so the dark run does not overwrite the light one.
    const std::string theme = dark ? "dark" : "light";
    EXPECT_FALSE(testsupport::saveScreenshot(dialog.get(), "edits_" + theme).empty());
    // The owner-drawn frame up close, without and with the focus.
    EXPECT_FALSE(testsupport::saveScreenshot(spin, "edits_spinbox_" + theme).empty());
    // The focus goes to the inner edit, but the wait asks the box, whose frame is what the picture
    // is about.
    spin->edit()->SetFocus();
    testsupport::runEventLoopUntil([spin] { return spin->HasFocus(); });
    EXPECT_FALSE(testsupport::saveScreenshot(spin, "edits_spinbox_focused_" + theme).empty());
}

// One test per theme, so a failed assertion in one does not keep the other from taking its
// pictures.
TEST(EditScreenshots, EveryEditKindLight)
{
    shoot(false);
}

TEST(EditScreenshots, EveryEditKindDark)
{
    shoot(true);
}

} // namespace
