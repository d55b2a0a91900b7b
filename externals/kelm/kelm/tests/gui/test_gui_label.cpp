// Labels, section dividers, image widgets and icon labels: wrapping and the deferred layout,
// the painting (text colour, divider line, back buffer), and clicks.

#include "gui/buttons/kelm_gui_wx_label.h"

#include "test_gui_app.h"
#include "test_drawnimage.h"
#include "test_gui_buttonsupport.h"
#include "test_gui_colours.h"

#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcmemory.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <string>

using namespace kelm::gui::wx;
using testgui::Owned;
using testsupport::runEventLoopUntil;

namespace {

const wchar_t* const LongText =
    L"The display keeps its settings when the power is lost, and reads them again at the next start";

// Calls the label's paint directly on a memory bitmap, so the result depends neither on a visible
// window nor on when the desktop repaints. The white fill gives the pixels the label leaves alone
// a known colour.
wxImage paintToImage(Label* label)
{
    const wxSize size = label->GetClientSize();
    wxBitmap bitmap(size, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    label->paint(dc);
    // The bitmap has to be selected out of the memory DC before it is converted; wxWidgets does
    // not allow other uses of a bitmap that is still selected.
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

// Counts exact matches only, so the blended edge pixels of anti-aliased text are left out. A row
// of -1 counts the whole image, and a row below the image gives 0.
int countColour(const wxImage& image, const wxColour& colour, int row = -1)
{
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        if (row >= 0 && y != row)
            continue;
        // The comparison yields a bool, which adds 1 for a match and 0 otherwise.
        for (int x = 0; x < image.GetWidth(); ++x)
            count += wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) == colour;
    }
    return count;
}

// The widgets are created with new as children of the dialog and go with it, as wxWidgets deletes
// a window's children with the window. That is why no test deletes a label.
class LabelTest : public testgui::SystemColourTest
{
protected:
    LabelTest() : dialog(new Dialog(nullptr, L"Labels")) {}

    // Counts the layout events the label posts (handled after its own handler).
    void countLayouts(Label* label)
    {
        // Skip lets the event go on to further handlers; without it this counter would swallow the
        // layout request it is meant to observe.
        label->Bind(EVT_KELM_UPDATE_LAYOUT, [this](UpdateLayoutEvent& event) {
            ++layouts;
            event.Skip();
        });
    }

    Owned<Dialog> dialog;
    int layouts = 0;
};

TEST_F(LabelTest, AWrappingLabelGrowsAndLaysItsDialogOutOnce)
{
    auto* const label = new Label(dialog.get(), LongText);
    label->setAutoWrap(true);
    countLayouts(label);
    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(label, 0, wxEXPAND | wxALL, 5);
    dialog->SetSizer(column);
    const int lineHeight = label->GetCharHeight();

    // 120 pixels are far too narrow for the text on one line, so the wrap has to raise the minimum
    // height above the single line given here. The dialog's layout is only marked as pending until
    // the events run.
    label->SetSize(120, lineHeight);
    EXPECT_NE(label->GetLabel().Find(L'\n'), wxNOT_FOUND);
    EXPECT_GT(label->GetMinSize().y, 2 * lineHeight);
    EXPECT_TRUE(label->isLayoutPending());
    label->SetSize(110, lineHeight);   // a second resize before the event: nothing more posted
    EXPECT_EQ(label->fullText(), LongText);

    testsupport::runPendingEvents();
    // Two resizes were made before the events ran, so a count of 1 shows that they shared one
    // layout event.
    EXPECT_EQ(layouts, 1);
    EXPECT_FALSE(label->isLayoutPending());
    EXPECT_GE(label->GetSize().y, label->GetMinSize().y);   // the layout gave it its height

    label->SetLabel(L"Short");
    EXPECT_EQ(label->fullText(), L"Short");
    label->SetSize(120, 200);   // tall enough: no layout asked
    testsupport::runPendingEvents();
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(label->GetLabel(), L"Short");
}

// The wrap happens on the resize, so each new text is followed by a SetSize to the same 150 by
// 300. The heights are compared along the way: a shorter text needs less, the first text again
// exactly as much as before, and a doubled font more.
TEST_F(LabelTest, ANewTextOrFontIsWrappedAgainAtTheSameWidth)
{
    auto* const label = new Label(dialog.get(), LongText);
    label->setAutoWrap(true);
    label->SetSize(150, 300);
    const int height = label->GetMinSize().y;

    label->SetLabel(L"Another text, long enough to need a second line at this width");
    label->SetSize(150, 300);
    EXPECT_EQ(label->GetLabel().Find(LongText), wxNOT_FOUND);
    EXPECT_NE(label->GetLabel().Find(L'\n'), wxNOT_FOUND);
    EXPECT_LT(label->GetMinSize().y, height);

    label->SetLabel(LongText);
    label->SetSize(150, 300);
    EXPECT_EQ(label->GetMinSize().y, height);
    label->SetFont(label->GetFont().Scaled(2.0f));
    label->SetSize(150, 300);
    EXPECT_GT(label->GetMinSize().y, height);
}

// Setting the text shows it unwrapped: the next resize wraps it again, even to the same
// width and with the text it had before.
TEST_F(LabelTest, TheSameTextSetAgainIsWrappedAgainAtTheSameWidth)
{
    // Without wxST_NO_AUTORESIZE a new text makes the control resize itself; with it the size
    // stays, so the later SetSize asks for the size the label already has. The text must be
    // wrapped again in both cases.
    for (const long style : {0L, long(wxST_NO_AUTORESIZE)}) {
        auto* const label = new Label(dialog.get(), LongText, style);
        label->setAutoWrap(true);
        label->SetSize(150, 300);
        const wxString wrapped = label->GetLabel();
        ASSERT_NE(wrapped.Find(L'\n'), wxNOT_FOUND) << style;
        // The first round sets the text the label already has, the last one comes back to it after
        // another text.
        for (const wchar_t* next : {LongText, L"Other", LongText}) {
            label->SetLabel(next);
            label->SetSize(150, 300);
            EXPECT_EQ(label->fullText(), next) << style;
            // Compares pointers, which is enough because the list above holds LongText itself.
            if (next == LongText) {
                EXPECT_EQ(label->GetLabel(), wrapped) << style;
            }
        }
    }
}

TEST_F(LabelTest, WithoutAutoWrapAResizeLeavesTheTextAlone)
{
    auto* const label = new Label(dialog.get(), LongText);
    countLayouts(label);
    // 60 by 10 pixels cannot hold the text, so a label with auto wrap would break it and ask for a
    // layout. A new label has auto wrap off and does neither.
    label->SetSize(60, 10);
    testsupport::runPendingEvents();
    EXPECT_EQ(label->GetLabel(), LongText);
    EXPECT_EQ(layouts, 0);
}

TEST_F(LabelTest, AnEmptyDividerDrawsItsLineAcrossAtHalfHeight)
{
    auto* const divider = new LabelDivider(dialog.get(), L"");
    EXPECT_TRUE(divider->hasDivider());
    // Half of a height of 21, rounded down, is row 10, which is the row counted below.
    divider->SetSize(100, 21);
    const wxImage image = paintToImage(divider);
    const wxColour shadow = systemColour(wxSYS_COLOUR_BTNSHADOW);
    // The line's first pixel may be blended by the anti-aliasing.
    EXPECT_GE(countColour(image, shadow, 10), 99);
    // Equal counts mean that no pixel outside row 10 has the line's colour.
    EXPECT_EQ(countColour(image, shadow), countColour(image, shadow, 10));
    EXPECT_EQ(wxColour(image.GetRed(99, 10), image.GetGreen(99, 10), image.GetBlue(99, 10)), shadow);

    // With a text the line starts after it and a character's width.
    auto* const heading = new LabelDivider(dialog.get(), L"&Section");
    heading->SetSize(200, 21);
    const wxImage withText = paintToImage(heading);
    wxClientDC dc(heading);
    dc.SetFont(heading->GetFont());
    // The ampersand marks a mnemonic and takes no room, so the word is measured without it. With a
    // text 50 wide and a character width of 7, the line would start at 57 and cover 143 of the 200
    // pixels.
    const int start = dc.GetTextExtent(L"Section").x + heading->GetCharWidth();
    EXPECT_NEAR(countColour(withText, shadow, 10), 200 - start, 1);
}

TEST_F(LabelTest, ADisabledLabelDrawsInGreyText)
{
    const testgui::ScopedTheme dark(1);
    // Full block characters fill their cells and so give large areas of the pure text colour.
    // Ordinary letters could consist mostly of blended edges, which countColour does not count.
    auto* const label = new Label(dialog.get(), L"\u2588\u2588\u2588\u2588");
    // An explicit foreground is set so that the disabled state has something to override: none of
    // it may show while the label is disabled, and it has to come back after Enable.
    label->SetForegroundColour(systemColour(wxSYS_COLOUR_BTNTEXT));
    label->SetSize(label->GetBestSize());
    label->Disable();
    const wxImage image = paintToImage(label);
    EXPECT_GT(countColour(image, systemColour(wxSYS_COLOUR_GRAYTEXT)), 20);
    EXPECT_EQ(countColour(image, systemColour(wxSYS_COLOUR_BTNTEXT)), 0);
    label->Enable();
    EXPECT_GT(countColour(paintToImage(label), systemColour(wxSYS_COLOUR_BTNTEXT)), 20);
}

TEST_F(LabelTest, ABackBufferIsRedrawnOnlyAfterASizeOrTextChange)
{
    // A fixed size: otherwise a new text resizes the label, which also redraws the buffer.
    auto* const label = new Label(dialog.get(), L"Buffered", wxST_NO_AUTORESIZE);
    // bufferDraws goes to 1 with the first paint and stays there for the second paint and for the
    // same text set again. A different text takes it to 2 and a new width to 3.
    label->enableBackBuffer();
    label->SetSize(100, 20);
    paintToImage(label);
    paintToImage(label);
    EXPECT_EQ(label->bufferDraws(), 1u);
    label->SetLabel(L"Buffered");
    paintToImage(label);
    EXPECT_EQ(label->bufferDraws(), 1u);
    label->SetLabel(L"Changed");
    paintToImage(label);
    EXPECT_EQ(label->bufferDraws(), 2u);
    label->SetSize(120, 20);
    // Column 119 did not exist while the label was 100 wide, so reading the corner at (119, 19)
    // also shows that the buffer grew with the label.
    const wxImage image = paintToImage(label);
    EXPECT_EQ(label->bufferDraws(), 3u);
    // The buffer is cleared in the parent's background.
    EXPECT_EQ(wxColour(image.GetRed(119, 19), image.GetGreen(119, 19), image.GetBlue(119, 19)),
              dialog->GetBackgroundColour());
}

TEST_F(LabelTest, TextAlignmentReplacesOnlyTheAlignmentBits)
{
    auto* const label = new Label(dialog.get(), L"Aligned", wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    // The two alignments are separate style bits, so setting the new one is not enough: the old
    // one has to be cleared, and the unrelated wxST_NO_AUTORESIZE has to survive.
    setTextAlignment(label, wxALIGN_CENTRE_HORIZONTAL);
    EXPECT_TRUE(label->HasFlag(wxALIGN_CENTRE_HORIZONTAL));
    EXPECT_FALSE(label->HasFlag(wxALIGN_RIGHT));
    EXPECT_TRUE(label->HasFlag(wxST_NO_AUTORESIZE));
    // The frozen state must come out as it went in: a window that was not frozen may not stay
    // frozen, and one frozen by its caller may not be thawed early.
    EXPECT_FALSE(label->IsFrozen());
    label->Freeze();
    setTextAlignment(label, wxALIGN_RIGHT);
    EXPECT_TRUE(label->IsFrozen());   // left as it was
    label->Thaw();
}

TEST_F(LabelTest, AwkwardTextsWrapAndPaint)
{
    std::wstring lines;
    for (int i = 0; i < 3000; ++i)
        lines += L"line\n";
    const std::wstring word(2000, L'w');
    // The texts are a lone mnemonic mark, an escaped one, a word of 2000 letters with no place to
    // break, and 3000 lines that end in an empty one.
    for (const std::wstring& text : {std::wstring(L"&"), std::wstring(L"&&"), word, lines}) {
        auto* const label = new Label(dialog.get(), text);
        label->setAutoWrap(true);
        label->SetSize(50, 10);
        // One pixel is narrower than any of the letters, so no amount of breaking makes the text
        // fit. The wrap still has to end and keep the full text.
        label->SetSize(1, 1);
        paintToImage(label);
        EXPECT_EQ(label->fullText(), text);
    }
    // Layout events still waiting are handled here, while the dialog and its labels exist.
    testsupport::runPendingEvents();
}

TEST_F(LabelTest, AnImageWidgetTakesItsBitmapSizeAndWithoutIconShowsOnlyItsBackground)
{
    auto* const image = new ImageWidget(dialog.get(), testgui::solidIcon(*wxRED, 12));
    EXPECT_EQ(image->GetName(), L"kelmpanel");
    EXPECT_EQ(image->GetMinSize(), wxSize(12, 12));
    auto* const empty = new ImageWidget(dialog.get(), Icon());
    EXPECT_FALSE(empty->bitmap().IsOk());
    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(image);
    // With no bitmap to take a size from, the widget gets its minimum by hand. The sizer then
    // gives it 30 by 20, the 600 pixels counted below.
    empty->SetMinSize(wxSize(30, 20));
    column->Add(empty);
    dialog->SetSizerAndFit(column);
    dialog->Show();
    ASSERT_TRUE(runEventLoopUntil([this] { return dialog->IsShownOnScreen(); }));
    const wxColour background = empty->backgroundColour();
    wxImage shown;
    // Drawing reaches the screen some time after Show, so the widget is read again until all its
    // pixels match. On failure the message gives the number that matched, or -1 when no image
    // could be read.
    EXPECT_TRUE(runEventLoopUntil([&] {
        shown = testgui::drawnImage(empty);
        return shown.IsOk() && countColour(shown, background) == 30 * 20;
    })) << (shown.IsOk() ? countColour(shown, background) : -1) << " of 600 pixels in the background";
}

TEST_F(LabelTest, AnIconLabelReportsAPressOnItsImageItsLabelAndItself)
{
    auto* const iconLabel = new IconLabel(dialog.get(), testgui::solidIcon(*wxBLUE), L"Connected");
    int clicks = 0;
    iconLabel->clicked.connect([&clicks] { ++clicks; });
    EXPECT_EQ(iconLabel->label()->GetLabel(), L"Connected");
    EXPECT_EQ(iconLabel->label()->GetPosition().x, iconLabel->image()->GetSize().x + 5);
    // wxWidgets does not pass mouse events on to the parent, so each of the three windows has to
    // report its own press. The total of 3 also shows that none of them reports twice.
    for (wxWindow* target : {static_cast<wxWindow*>(iconLabel->image()), static_cast<wxWindow*>(iconLabel->label()),
                             static_cast<wxWindow*>(iconLabel)}) {
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(target);
        EXPECT_FALSE(target->GetEventHandler()->ProcessEvent(press)) << "the press goes on";
    }
    EXPECT_EQ(clicks, 3);
}

TEST_F(LabelTest, AnIconLabelCountsOnePressOnItsIconAndLetsTheIconHaveItToo)
{
    auto* const iconLabel = new IconLabel(dialog.get(), testgui::solidIcon(*wxBLUE), L"Connected");
    int clicks = 0;
    iconLabel->clicked.connect([&clicks] { ++clicks; });
    // A handler of the icon's own sees the same press.
    int iconPresses = 0;
    // wxWidgets runs the handler bound last first, so without the Skip the press could end here
    // before the icon label counts it.
    iconLabel->image()->Bind(wxEVT_LEFT_DOWN, [&iconPresses](wxMouseEvent& event) {
        ++iconPresses;
        event.Skip();
    });
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(iconLabel->image());
    EXPECT_FALSE(iconLabel->image()->GetEventHandler()->ProcessEvent(press)) << "the press goes on";
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(iconPresses, 1);
    // Laid out from the start: the label sits after the icon and the 5-pixel gap.
    EXPECT_EQ(iconLabel->label()->GetPosition().x, iconLabel->image()->GetSize().x + 5);
}

TEST_F(LabelTest, AnIconLabelPassesColoursOnButItsFontOnlyToTheLabel)
{
    auto* const iconLabel = new IconLabel(dialog.get(), testgui::solidIcon(*wxBLUE), L"Connected");
    const wxColour back(20, 120, 40);
    const wxColour fore(240, 230, 10);
    EXPECT_TRUE(iconLabel->SetBackgroundColour(back));
    EXPECT_TRUE(iconLabel->SetForegroundColour(fore));
    // Again with the same colours: still true, whatever wxWidgets says about no change.
    EXPECT_TRUE(iconLabel->SetBackgroundColour(back));
    for (wxWindow* window : {static_cast<wxWindow*>(iconLabel), static_cast<wxWindow*>(iconLabel->label()),
                             static_cast<wxWindow*>(iconLabel->image())}) {
        EXPECT_EQ(window->GetBackgroundColour(), back) << window->GetName();
        EXPECT_EQ(window->GetForegroundColour(), fore) << window->GetName();
    }
    // The image widget's backgroundColour is asked separately, as it is the colour its empty area
    // is filled with.
    EXPECT_EQ(iconLabel->image()->backgroundColour(), back);

    // Read before the change, as the icon's font has to be the same afterwards.
    const wxFont iconFont = iconLabel->image()->GetFont();
    const wxFont big = iconLabel->GetFont().Scaled(2.0f);
    EXPECT_TRUE(iconLabel->SetFont(big));
    EXPECT_EQ(iconLabel->GetFont(), big);
    EXPECT_EQ(iconLabel->label()->GetFont(), big);
    EXPECT_EQ(iconLabel->image()->GetFont(), iconFont);
}

// --- Screenshots for people. ---

void shootLabels(int theme)
{
    // Colours and theme are set before the dialog is built, as the widgets are created under them.
    // Locals go in reverse order, so the dialog is gone before either is put back.
    const testgui::ScopedDesktopColours colours(theme != 0);
    const testgui::ScopedTheme scoped(theme);
    Owned<Dialog> dialog(new Dialog(nullptr, L"Labels"));
    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(new LabelDivider(dialog.get(), L"&Connection"), 0, wxEXPAND | wxALL, 5);
    auto* const wrapping = new Label(dialog.get(), LongText);
    wrapping->setAutoWrap(true);
    wrapping->SetForegroundColour(dialog->GetForegroundColour());
    column->Add(wrapping, 0, wxEXPAND | wxALL, 5);
    auto* const disabled = new Label(dialog.get(), L"A disabled label");
    disabled->Disable();
    column->Add(disabled, 0, wxALL, 5);
    column->Add(new LabelDivider(dialog.get(), L""), 0, wxEXPAND | wxALL, 5);
    column->Add(new IconLabel(dialog.get(), testgui::solidIcon(wxColour(40, 160, 60)), L"Connected"), 0, wxALL, 5);
    column->Add(new ImageWidget(dialog.get(), testgui::solidIcon(wxColour(160, 60, 40), 24)), 0, wxALL, 5);
    dialog->SetSizer(column);
    dialog->SetSize(260, 300);
    dialog->Show();
    ASSERT_TRUE(runEventLoopUntil([&dialog] { return dialog->IsShownOnScreen(); }));
    // The wrapping label's layout may still wait in the event queue; the picture is taken after it
    // has run.
    testsupport::runPendingEvents();
    const std::string name = std::string("labels_") + (theme != 0 ? "dark" : "light");
    EXPECT_FALSE(testsupport::saveScreenshot(dialog.get(), name).empty());
}

TEST(LabelScreenshots, LightTheme)
{
    shootLabels(0);
}

TEST(LabelScreenshots, DarkTheme)
{
    shootLabels(1);
}

} // namespace
