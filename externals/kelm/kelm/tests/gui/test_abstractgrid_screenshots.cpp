// Screenshots for people: two grids of text and check-box cells with a spanned cell, a selected
// row and a hovered row, the left one focused, in the light and the dark theme. Nothing here
// compares pixels.
#include "test_abstractgrid_support.h"
#include "test_gui_buttonsupport.h"

#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using testgrid::TestGrid;

// Both grids of a screenshot come from here with the same content, so they can differ only in what
// shoot() does to them afterwards. The parent window deletes the grid, as wxWidgets does with
// child windows.
TestGrid* channelGrid(wxWindow* parent)
{
    auto* const grid = new TestGrid(parent);
    static const wchar_t* const names[] = {L"Engine speed", L"Oil pressure", L"Coolant temperature",
                                           L"Throttle", L"Gear", L"Lambda", L"Battery"};
    grid->texts = [](int row, int column) -> kelm::String {
        switch (column) {
        case 0: return names[row % 7];
        case 1: return row % 3 == 0 ? L"Logged" : L"Shown";
        // Row 3 gives "211.3", from 100 + 3 * 37 and the row number. Row 2 has the long text,
        // because its cell is the one that spans two columns.
        case 2: return row == 2 ? kelm::String(L"Spans value and unit: sensor not fitted") : kelm::String::Format(L"%d.%d", 100 + row * 37, row);
        default: return row % 2 ? L"bar" : L"rpm";
        }
    };
    grid->states = [](int row, int column) {
        if (column != 1)
            return 0;
        // Rows 0, 3 and 6 get 0x08, the same rows whose text is "Logged"; the two conditions must
        // stay in step. Row 4 yields 0x14, row 5 yields 0x24 and row 1 just 0x04.
        return 0x04 | (row % 3 == 0 ? 0x08 : row == 4 ? 0x10 : 0) | (row == 5 ? 0x20 : 0);
    };
    // The spans of a row must still add up: cell (2, 2) takes two columns, so the covered cell (2,
    // 3) reports zero.
    grid->spans[{2, 2}] = 2;
    grid->spans[{2, 3}] = 0;
    grid->selectedRows = {1};
    grid->hoverHighlight = true;
    grid->setGridLineWidth(1);
    grid->setAlternateRows(true);
    grid->setColumnCount(4);
    const int widths[] = {150, 90, 110, 60};
    for (int c = 0; c < 4; ++c)
        grid->setColWidth(c, static_cast<float>(widths[c]));
    grid->setColumnAlignment(2, 2);
    grid->setEllipsizeText(true);
    grid->setRowCount(7);
    grid->setSelectionUnit(1);
    grid->setHoverCell(3, 0);
    return grid;
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this function.
void shoot(bool dark)
{
    // Declared before the frame, so the colours and the theme outlast it when the scope ends.
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme scopedTheme(dark ? 1 : 0);
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Grids", wxPoint(60, 60), wxSize(900, 260)));
    auto* const sizer = new wxBoxSizer(wxHORIZONTAL);
    TestGrid* const focused = channelGrid(frame.get());
    TestGrid* const unfocused = channelGrid(frame.get());
    sizer->Add(focused, 1, wxEXPAND | wxALL, 8);
    sizer->Add(unfocused, 1, wxEXPAND | wxALL, 8);
    frame->SetSizer(sizer);
    frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return frame->IsShownOnScreen(); }));
    frame->Layout();
    focused->viewport()->SetFocus();
    // The result is not asserted, so the screenshot is taken whether or not the focus arrives in
    // time.
    testsupport::runEventLoopUntil([focused] { return focused->hasFocusFlag(); });
    focused->Refresh();
    unfocused->Refresh();
    testsupport::runPendingEvents();
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), std::string("grids_") + (dark ? "dark" : "light")).empty());
}

TEST(AbstractGridScreenshots, TextAndCheckBoxCellsLight)
{
    shoot(false);
}

TEST(AbstractGridScreenshots, TextAndCheckBoxCellsDark)
{
    shoot(true);
}

} // namespace
