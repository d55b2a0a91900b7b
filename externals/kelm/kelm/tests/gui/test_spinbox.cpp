/*
 * Drives the integer, double and delegate-backed spin boxes through key presses, typing, Enter,
 * lost focus and arrow clicks, and checks the value, the shown text and the signals. Apart from
 * the clamp and theme tests, the cases share a fixture with a frame, a panel and a sizer; many log
 * signals into a vector, so that order and number count too. Keys, Enter and lost focus are
 * delivered by direct calls and need no visible window, whereas the focus and theme tests first
 * show the frame and run the event loop.
 */
#include "gui/edits/kelm_gui_wx_spinbox.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "test_editsupport.h"

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using kelm::String;
using kelm::Variant;
using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

using testgui::retype;

TEST(SpinRulesTest, ClampAndLogarithmicSteps)
{
    struct IntCase
    {
        int value, minimum, maximum, expected;
    };
    // The last two cases have the limits reversed. Each limit is compared with the value as given,
    // not with one already clamped: 50 is above 5 and gives 5, while 0 is below 10 and gives 10. A
    // clamp written as nested min and max calls would return the same limit for both.
    for (const IntCase c : {IntCase{5, 0, 10, 5}, IntCase{11, 0, 10, 10}, IntCase{-1, 0, 10, 0},
                            IntCase{50, 10, 5, 5}, IntCase{0, 10, 5, 10}}) {
        EXPECT_EQ(spinClamp(c.value, c.minimum, c.maximum), c.expected) << c.value;
    }
    // NaN compares false with both limits, so it passes through unclamped, and a caller that needs
    // a number has to deal with it. The check uses isnan because NaN does not equal itself.
    EXPECT_TRUE(std::isnan(spinClampDouble(std::nan(""), 0, 1)));
    EXPECT_EQ(spinClampDouble(-0.25, 0, 1), 0);
    EXPECT_EQ(spinClampDouble(1.5, 0, 1), 1);

    struct LogCase
    {
        double value;
        int direction;
        double expected;
    };
    // Steps go by whole decades. 250 counts as the decade of 100, so up gives 1000 and down gives
    // 10; 0.5 counts as 1 and goes up to 10. Zero has no logarithm and becomes 1 in either
    // direction. For a negative value up means towards zero, so -100 becomes -10.
    for (const LogCase c : {LogCase{0, 1, 1}, LogCase{0, -1, 1}, LogCase{1, 1, 10}, LogCase{250, 1, 1000},
                            LogCase{250, -1, 10}, LogCase{10, -1, 1}, LogCase{0.5, 1, 10}, LogCase{-100, 1, -10}}) {
        EXPECT_DOUBLE_EQ(logarithmicStep(c.value, c.direction), c.expected) << c.value << " " << c.direction;
    }
}

class SpinBoxTest : public ::testing::Test
{
protected:
    // The panel is a child of the frame and takes over the sizer, so both go with the frame, and
    // so do the boxes that the tests create on the panel with a plain new.
    SpinBoxTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"spin", wxPoint(50, 50), wxSize(300, 200)))
    {
        m_panel = new wxPanel(m_frame.get());
        m_sizer = new wxBoxSizer(wxVERTICAL);
        m_panel->SetSizer(m_sizer);
    }

    // Lays the panel out at once, so the box has its place before the first event, and returns it
    // with its own type so that a test can reach members of the concrete class. The box must
    // already be a child of the panel, since a sizer only positions windows.
    template <class Box>
    Box* add(Box* box)
    {
        m_sizer->Add(box, 0, wxEXPAND | wxALL, 4);
        m_panel->Layout();
        return box;
    }
    // Hands a character event straight to the target's handler and returns once it is processed,
    // so the result can be checked in the next line. The target need not have the focus, which
    // lets one helper address the edit, the spin button or the box.
    static void key(SpinBoxBase&, wxWindow* target, int code)
    {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = code;
        // An event made by hand names no source; a handler that asks which window the key came
        // from would get null.
        event.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(event);
    }

    Owned<wxFrame> m_frame;
    wxPanel* m_panel = nullptr;
    wxBoxSizer* m_sizer = nullptr;
};

TEST_F(SpinBoxTest, IntegerArrowsTypingAndEnter)
{
    auto* const box = add(new SpinBox(m_panel, 0, 10, 10));
    std::vector<std::string> log;
    box->valueChanged.connect([&](int v) { log.push_back("value " + std::to_string(v)); });
    box->spun.connect([&](int d) { log.push_back("spun " + std::to_string(d)); });
    box->entered.connect([&](int v) { log.push_back("entered " + std::to_string(v)); });

    // The box starts at its maximum of 10, so the step is reported by spun while valueChanged
    // stays quiet.
    box->step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"spun 1"}));
    EXPECT_EQ(box->edit()->value(), L"10");
    log.clear();

    // Down in the edit gives 9, down in the spin button 8, up in the box itself 9: the key works
    // from each of the three windows. In each pair valueChanged comes before spun.
    key(*box, box->edit(), WXK_DOWN);
    key(*box, box->spinButton(), WXK_DOWN);
    key(*box, box, WXK_UP);
    EXPECT_EQ(log, (std::vector<std::string>{"value 9", "spun -1", "value 8", "spun -1", "value 9", "spun 1"}));
    EXPECT_EQ(box->edit()->value(), L"9");
    log.clear();

    auto* const wide = add(new SpinBox(m_panel, 0, 100, 5));
    wide->valueChanged.connect([&](int v) { log.push_back("value " + std::to_string(v)); });
    wide->entered.connect([&](int v) { log.push_back("entered " + std::to_string(v)); });
    // 0x1F is 16 + 15 = 31, within 0 to 100. The commit rewrites the text in decimal, and
    // valueChanged comes before entered.
    retype(*wide->edit(), L"0x1F");
    wide->edit()->onEnter();
    EXPECT_EQ(log, (std::vector<std::string>{"value 31", "entered 31"}));
    EXPECT_EQ(wide->value(), 31);
    EXPECT_EQ(wide->edit()->value(), L"31");
    log.clear();

    retype(*wide->edit(), L"abc");
    // The handler is called directly, so the commit on lost focus runs without the edit ever
    // having had the focus. A text that is no number puts 31 back and announces nothing.
    wxFocusEvent lost(wxEVT_KILL_FOCUS);
    wide->edit()->onKillFocus(lost);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(wide->edit()->value(), L"31");
    EXPECT_EQ(wide->value(), 31);

    // The result tells whether the text could be read, not whether it was taken unchanged: 200 is
    // a number, so the answer is true although the value is clamped to 100.
    EXPECT_FALSE(wide->setText(L"zz"));
    EXPECT_TRUE(wide->setText(L"200"));
    EXPECT_EQ(wide->value(), 100);
    EXPECT_EQ(wide->edit()->value(), L"100");
}

// A typed text is the value only when all of it is a number in its prefix's base; digits with
// anything after them put the old value back.
TEST_F(SpinBoxTest, IntegerBoxTakesOnlyWholeNumbers)
{
    struct Case
    {
        const wchar_t* text;
        int value;
    };
    // 7 is the start value and stands for a refused text, so no accepted text here may mean 7. In
    // binary b101 is 4 + 1 = 5, and the trailing h makes 1Fh hexadecimal, 31. -4 is a number and
    // clamps to 0, but 99999999999 does not fit a 32-bit int and is refused rather than clamped to
    // 100.
    const Case cases[] = {{L"12abc", 7}, {L"0x1Fz", 7}, {L"3-", 7}, {L"1Fh", 31}, {L"b101", 5},
                          {L"-4", 0},    {L"0x", 7},    {L"99999999999", 7}, {L"42", 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(kelm::String(c.text).ToStdString());
        // A new box for each text, so that each starts from 7 with nothing left over from the case
        // before.
        auto* const box = add(new SpinBox(m_panel, 0, 100, 7));
        int signals = 0;
        box->valueChanged.connect([&](int) { ++signals; });
        retype(*box->edit(), c.text);
        wxFocusEvent lost(wxEVT_KILL_FOCUS);
        box->edit()->onKillFocus(lost);
        EXPECT_EQ(box->value(), c.value);
        EXPECT_EQ(box->edit()->value(), kelm::String::number(c.value));
        EXPECT_EQ(signals, c.value == 7 ? 0 : 1);
        // An accepted text has already set the value by now, so setting it again changes nothing
        // and still returns true.
        EXPECT_EQ(box->setText(c.text), c.value != 7);
    }
}

// A driving control may hand over any double: out-of-range values clamp, and a NaN is no
// number, so the value stays (and is announced, as every buddy change is).
TEST_F(SpinBoxTest, IntegerBoxBuddyValuesOfAnyDouble)
{
    struct Case
    {
        double given;
        int value;
    };
    // The range is 5 to 100 and the start value 50. Clamping has to come before the conversion to
    // int, because converting 1e300 to int is undefined in C++. -7.9 lies below the range and
    // gives 5; 42.9 loses its fraction and gives 42, not 43.
    const Case cases[] = {{std::nan(""), 50}, {1e300, 100}, {-1e300, 5}, {-7.9, 5}, {42.9, 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        auto* const box = add(new SpinBox(m_panel, 5, 100, 50));
        std::vector<int> values;
        box->valueChanged.connect([&](int v) { values.push_back(v); });
        box->setBuddyValue(c.given);
        EXPECT_EQ(box->value(), c.value);
        // Stops the case when nothing was announced, since back() of an empty vector is undefined.
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values.back(), c.value);
    }
}

TEST_F(SpinBoxTest, DoubleStepsStopAtTheLimits)
{
    // After the parent come minimum, maximum, start value and step. Quarters are exact in binary,
    // so 0.5, 0.25, 0 reaches the limit without a rounding error, and the third step down finds
    // nothing to change and sends only spun.
    auto* const box = add(new SpinBoxDouble(m_panel, 0, 1, 0.5, 0.25));
    std::vector<std::string> log;
    box->valueChanged.connect([&](double v) { log.push_back("value " + std::to_string(v)); });
    box->spun.connect([&](int d) { log.push_back("spun " + std::to_string(d)); });
    box->step(-1);
    box->step(-1);
    box->step(-1);
    EXPECT_EQ(log, (std::vector<std::string>{"value 0.250000", "spun -1", "value 0.000000", "spun -1", "spun -1"}));
    EXPECT_EQ(box->value(), 0);
    EXPECT_EQ(box->edit()->value(), L"0");

    auto* const decades = add(new SpinBoxDouble(m_panel, 0, 1e6, 0, 1));
    // In this mode the step width of 1 has no effect: 0 goes to 1 and then 10, and 250 goes to
    // 1000 or 10. setValue() announces its changes as well, which is why 250 appears twice in the
    // list.
    decades->logarithmic = true;
    std::vector<double> values;
    decades->valueChanged.connect([&](double v) { values.push_back(v); });
    decades->step(1);
    decades->step(1);
    decades->setValue(250);
    decades->step(1);
    decades->setValue(250);
    decades->step(-1);
    EXPECT_EQ(values, (std::vector<double>{1, 10, 250, 1000, 250, 10}));

    // An exponent without digits is no number, so Enter puts back the 10 of the last step instead
    // of reading the leading 1.
    retype(*decades->edit(), L"1e");
    decades->edit()->onEnter();
    EXPECT_EQ(decades->value(), 10);
    EXPECT_EQ(decades->edit()->value(), L"10");
}

TEST_F(SpinBoxTest, ArrowClicksLeaveTheFocusInTheEdit)
{
    auto* const box = add(new SpinBox(m_panel, 0, 10, 3));
    // Real focus needs a window on the screen and may arrive late, so each stage waits in the
    // event loop. The first two waits are assertions because the later checks mean nothing without
    // the focus in the edit.
    m_frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return m_frame->IsShownOnScreen(); }));
    box->edit()->SetFocus();
    ASSERT_TRUE(testsupport::runEventLoopUntil([box] { return wxWindow::FindFocus() == box->edit(); }));
    // Focus in a child is the box's.
    EXPECT_TRUE(testsupport::runEventLoopUntil([box] { return box->HasFocus(); }));

    Button* const up = box->spinButton()->upButton();
    EXPECT_FALSE(up->AcceptsFocus());
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    up->GetEventHandler()->ProcessEvent(down);
    wxMouseEvent release(wxEVT_LEFT_UP);
    up->GetEventHandler()->ProcessEvent(release);
    // A focus change caused by the click might only arrive with the pending events, so these run
    // before the focus is compared.
    testsupport::runPendingEvents();
    EXPECT_EQ(wxWindow::FindFocus(), box->edit());
    EXPECT_EQ(box->value(), 4);

    // The mode set on the spin button reaches its arrow buttons: after -1 the up button accepts
    // the focus it refused before.
    box->spinButton()->setFocusMode(-1);
    EXPECT_TRUE(up->AcceptsFocus());
}

TEST_F(SpinBoxTest, ToolTipReachesTheEdit)
{
    auto* const box = add(new SpinBox(m_panel, 0, 10, 3));
    // The edit is a window with a tooltip of its own, so the box has to pass on both setting and
    // removing one.
    box->SetToolTip(L"how many");
    ASSERT_NE(box->edit()->GetToolTip(), nullptr);
    EXPECT_EQ(box->edit()->GetToolTip()->GetTip(), L"how many");
    box->UnsetToolTip();
    EXPECT_EQ(box->edit()->GetToolTip(), nullptr);
}

// Steps through a fixed list of names.
class NameDelegate : public SpinBoxDelegate
{
public:
    String text() override { return names[index]; }
    bool setText(const String& text) override
    {
        // Only an exact match is accepted. A refused text leaves the index alone, so text() still
        // gives the previous name for the box to show again.
        for (int i = 0; i < 3; ++i) {
            if (names[i] == text) {
                index = i;
                return true;
            }
        }
        return false;
    }
    bool step(int direction) override
    {
        // There is no wrapping at the ends: up from 2 would be 3, which is refused with the index
        // unchanged.
        const int next = index + direction;
        if (next < 0 || next > 2)
            return false;
        index = next;
        return true;
    }
    Variant value() override { return Variant(std::int32_t(index)); }
    bool setValue(const Variant& value) override
    {
        const int i = value.toInt32();
        if (i < 0 || i > 2)
            return false;
        index = i;
        return true;
    }

    const wchar_t* names[3] = {L"low", L"mid", L"high"};
    // Stays within 0 to 2, because setText(), step() and setValue() check before they store;
    // text() relies on that when it indexes the names. The middle start leaves room for a step
    // either way.
    int index = 1;
};

TEST_F(SpinBoxTest, GenericBoxFollowsItsDelegate)
{
    // The box takes ownership of the delegate and shows its text from the start, hence "mid"
    // before anything was set.
    auto* const box = add(new SpinBoxGeneric(m_panel, std::make_unique<NameDelegate>()));
    std::vector<int> values;
    std::vector<int> entered;
    box->valueChanged.connect([&](Variant v) { values.push_back(v.toInt32()); });
    box->entered.connect([&](Variant v) { entered.push_back(v.toInt32()); });
    EXPECT_EQ(box->textEdit()->value(), L"mid");
    box->step(1);
    box->step(1);   // refused by the delegate: nothing
    EXPECT_EQ(box->textEdit()->value(), L"high");
    EXPECT_EQ(values, (std::vector<int>{2}));

    // Enter hands the text to the delegate, and the edit's commit right after hands it
    // again: each acceptance is reported.
    retype(*box->textEdit(), L"low");
    box->textEdit()->onEnter();
    EXPECT_EQ(values, (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(entered, (std::vector<int>{0}));

    // A refused text shows the delegate's again, which the commit then hands over.
    retype(*box->textEdit(), L"none");
    // entered is sent for a refused text too, carrying the delegate's unchanged index 0.
    box->textEdit()->onEnter();
    EXPECT_EQ(box->textEdit()->value(), L"low");
    EXPECT_EQ(entered, (std::vector<int>{0, 0}));
    values.clear();

    // 7 is no index of the delegate, so the refusal sends no signal. The accepted 1 then shows in
    // the edit as "mid".
    box->setValue(Variant(std::int32_t{7}));
    EXPECT_TRUE(values.empty());
    box->setValue(Variant(std::int32_t{1}));
    EXPECT_EQ(box->textEdit()->value(), L"mid");
}

} // namespace

namespace {

// The colour of the most opaque pixel of the icon as the button shows it.
wxColour arrowColour(Button* button)
{
    const wxImage image = button->icon().bitmapForWindow(button).ConvertToImage();
    wxColour found;
    // Starts below zero so that the first pixel is taken even when it is fully clear. Of equally
    // opaque pixels the first in row order wins, and an image without pixels gives an invalid
    // colour.
    int alpha = -1;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            // An image without an alpha channel has no alpha to ask for, so its pixels count as
            // opaque.
            const int a = image.HasAlpha() ? image.GetAlpha(x, y) : 255;
            if (a > alpha) {
                alpha = a;
                found = wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
            }
        }
    }
    return found;
}

} // namespace

// The spin box as each theme shows it, the light one first: its arrows in the button text
// colour of the theme in force when it is made (a spin box made earlier in another theme kept
// them dark on the dark face), one frame line in the dark theme's line colour (GTK drew its
// own simple border in the text colour around the box's line), and the text set off from the
// frame as in the other edits.
TEST(SpinBoxThemes, ArrowsFrameAndTextFollowTheTheme)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Both scopes must begin before the spin box is made, as it takes its arrow colours then.
        // Declared ahead of the frame, they also end after it.
        const testgui::ScopedDesktopColours colours(dark);
        const testgui::ScopedTheme theme(dark ? 1 : 0);
        Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"spin theme", wxPoint(80, 80), wxSize(220, 80)));
        // The edge scan below recognises the surroundings of the box by this colour.
        frame->SetBackgroundColour(systemColour(wxSYS_COLOUR_BTNFACE));
        auto* const spin = new SpinBox(frame.get(), 0, 100, 25);
        auto* const column = new wxBoxSizer(wxVERTICAL);
        column->Add(spin, 0, wxEXPAND | wxALL, 12);
        frame->SetSizer(column);
        frame->Layout();
        frame->Show();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return frame->IsShownOnScreen(); }));
        testsupport::saveScreenshot(frame.get(), std::string("spinbox_theme_") + (dark ? "dark" : "light"));

        const wxColour text = systemColour(wxSYS_COLOUR_BTNTEXT);
        for (Button* const arrow : {spin->spinButton()->upButton(), spin->spinButton()->downButton()})
            EXPECT_EQ(arrowColour(arrow).GetRGB(), text.GetRGB());

        EXPECT_GE(spin->textEdit()->GetPosition().x, dpiScale(spin, 4)) << "the text keeps off the frame";

        if (dark) {
            // From outside the box inwards, along the middle row and a column of the edit: the
            // first pixel that is not the frame's background is the line, the next is not.
            // The line of the box's state: the highlight while the focus is within it.
            const wxColour line = systemColour(spin->HasFocus() ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_BTNSHADOW);
            const wxColour around = systemColour(wxSYS_COLOUR_BTNFACE);
            // Three pixels more on each side stay within the margin of 12, so a scan starts on
            // plain background: pixels 0 to 2 are skipped and pixel 3 should be the line.
            const wxRect rect = spin->GetScreenRect().Inflate(3);
            const auto at = [](const wxImage& image, int x, int y) {
                return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
            };
            // Collects at most two colours. Leading background pixels are skipped, but after the
            // first other pixel the next one counts whatever its colour. Fewer than two mean that
            // no edge was met before the image ended.
            const auto edgeOf = [&](const wxImage& image, bool row) {
                std::vector<wxColour> seen;
                for (int i = 0; i < (row ? image.GetWidth() : image.GetHeight()); ++i) {
                    const wxColour c = row ? at(image, i, image.GetHeight() / 2) : at(image, image.GetWidth() / 3, i);
                    if (c != around || !seen.empty())
                        seen.push_back(c);
                    if (seen.size() == 2)
                        break;
                }
                return seen;
            };
            wxImage shown;
            // A window on the screen may not be painted yet, so the capture is repeated until the
            // left edge shows the line or the wait gives up. The last capture is kept, so the
            // checks below then report the pixels that were really there.
            const bool framed = testsupport::runEventLoopUntil([&] {
                shown = testsupport::captureScreen(rect);
                if (!shown.IsOk())
                    return false;
                const std::vector<wxColour> left = edgeOf(shown, true);
                return left.size() == 2 && left[0] == line;
            });
            ASSERT_TRUE(shown.IsOk());
            EXPECT_TRUE(framed);
            for (const bool row : {true, false}) {
                const std::vector<wxColour> edge = edgeOf(shown, row);
                ASSERT_EQ(edge.size(), 2u) << (row ? "left" : "top");
                // Compared as HTML colour strings so that a failure prints readable colours.
                EXPECT_EQ(edge[0].GetAsString(wxC2S_HTML_SYNTAX).utf8_string(), line.GetAsString(wxC2S_HTML_SYNTAX).utf8_string())
                    << (row ? "left" : "top") << ": GTK's own border took the text colour";
                EXPECT_NE(edge[1], line) << (row ? "left" : "top") << ": one line, not two";
            }
        }
    }
}
