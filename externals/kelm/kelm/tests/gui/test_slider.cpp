// The slider: its fraction rules without a window, then the control's value, its signals
// and the link with a number edit.
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/edits/kelm_gui_choicelogic.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/edits/kelm_gui_wx_slider.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include <vector>

using namespace kelm::gui::wx;
using testgui::Owned;

TEST(SliderRules, Fraction)
{
    struct Case { int value, minimum, maximum; double want; } cases[] = {
        {100, 0, 200, 0.5}, {0, 0, 200, 0.0}, {200, 0, 200, 1.0}, {-5, -10, 10, 0.25}, {7, 7, 7, 0.0},
        // The widest range must not overflow int.
        {0, INT_MIN, INT_MAX, 2147483648.0 / 4294967295.0}, {INT_MAX, INT_MIN, INT_MAX, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(sliderFraction(c.value, c.minimum, c.maximum), c.want) << c.value;
}

TEST(SliderRules, ValueFromFractionTruncatesTowardZero)
{
    struct Case { int minimum, maximum; double fraction; int want; } cases[] = {
        {0, 200, 0.333, 66}, {0, 200, 0.999, 199}, {-100, 0, 0.333, -66}, {0, 200, 1.5, 300}, {5, 5, 0.7, 5},
        // A fraction from a broken zoom sum lands on a defined int, never beyond int.
        {0, 200, std::nan(""), 0}, {10, 200, std::nan(""), 10},
        {0, 200, HUGE_VAL, INT_MAX}, {0, 200, -HUGE_VAL, INT_MIN}, {0, 200, 1e300, INT_MAX},
        {INT_MIN, INT_MAX, 1.0, INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sliderValueFromFraction(c.minimum, c.maximum, c.fraction), c.want) << c.fraction;
}

namespace {

// Counts the range reads: the fraction is the only reader of the maximum after creation.
class CountingSlider : public Slider
{
public:
    using Slider::Slider;
    int GetMax() const override
    {
        ++maxReads;
        return Slider::GetMax();
    }
    mutable int maxReads = 0;
};

struct SliderFixture : ::testing::Test
{
    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"Slider")};
    CountingSlider* slider = new CountingSlider(frame.get());
    std::vector<int> values;
    std::vector<double> fractions;

    void listen(bool fraction)
    {
        slider->valueChanged.connect([this](int value) { values.push_back(value); });
        if (fraction)
            slider->fractionChanged.connect([this](double value) { fractions.push_back(value); });
    }
    void userMove(int position, wxEventType type = wxEVT_SCROLL_THUMBTRACK)
    {
        wxScrollEvent event(type, slider->GetId(), position, wxHORIZONTAL);
        slider->onScroll(event);
    }
};

} // namespace

TEST_F(SliderFixture, StartsInTheMiddle)
{
    EXPECT_EQ(slider->GetValue(), 100);
    EXPECT_DOUBLE_EQ(slider->fraction(), 0.5);
    EXPECT_EQ(slider->GetName(), "slider");
    EXPECT_TRUE(slider->HasFlag(wxSL_HORIZONTAL));
}

TEST_F(SliderFixture, SetValueIsClampedAndReportedOnce)
{
    listen(true);
    slider->setValue(250);
    EXPECT_EQ(slider->GetValue(), 200);
    EXPECT_EQ(slider->value(), 200);
    EXPECT_EQ(values, (std::vector<int>{200}));
    EXPECT_EQ(fractions, (std::vector<double>{1.0}));
    slider->setValue(200);   // already shown
    EXPECT_EQ(values.size(), 1u);
}

TEST_F(SliderFixture, FromFractionSendsNothing)
{
    listen(true);
    slider->setValueFromFraction(0.333);
    EXPECT_EQ(slider->GetValue(), 66);
    userMove(66);
    EXPECT_TRUE(values.empty());
    userMove(70);
    userMove(70, wxEVT_SCROLL_THUMBRELEASE);   // the release at the same place reports nothing
    EXPECT_EQ(values, (std::vector<int>{70}));
    ASSERT_EQ(fractions.size(), 1u);
    EXPECT_DOUBLE_EQ(fractions[0], 0.35);
}

TEST_F(SliderFixture, EveryScrollKindReports)
{
    listen(false);
    const wxEventType kinds[] = {wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,
                                 wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,     wxEVT_SCROLL_PAGEDOWN,
                                 wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};
    int position = 0;
    for (const wxEventType kind : kinds) {
        wxScrollEvent event(kind, slider->GetId(), ++position, wxHORIZONTAL);
        slider->ProcessWindowEvent(event);
    }
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(SliderFixture, FractionOnlyComputedWhenListenedTo)
{
    listen(false);
    slider->maxReads = 0;
    slider->setValue(150);
    userMove(160);
    EXPECT_EQ(values, (std::vector<int>{150, 160}));
    EXPECT_EQ(slider->maxReads, 0);

    slider->fractionChanged.connect([this](double value) { fractions.push_back(value); });
    userMove(170);
    EXPECT_GT(slider->maxReads, 0);
    EXPECT_EQ(fractions.size(), 1u);
}

TEST_F(SliderFixture, LinkedEditFollowsWithoutEcho)
{
    auto* const edit = new UIntEditWithHexOption(frame.get(), 0);
    linkSliderAndEdit(slider, edit);
    std::vector<std::uint64_t> editValues;
    edit->valueChanged.connect([&editValues](std::uint64_t value) { editValues.push_back(value); });
    listen(false);

    userMove(42);
    EXPECT_EQ(edit->number(), 42u);
    EXPECT_TRUE(editValues.empty());   // code set the edit: no user value signal

    edit->valueChanged.emit(120);   // as the edit does when the user commits 120
    EXPECT_EQ(slider->GetValue(), 120);
    EXPECT_EQ(values, (std::vector<int>{42, 120}));

    edit->valueChanged.emit(250);   // beyond the slider: both show its maximum
    EXPECT_EQ(slider->GetValue(), 200);
    EXPECT_EQ(edit->number(), 200u);
    EXPECT_EQ(values, (std::vector<int>{42, 120, 200}));
}

namespace {

void shootSlider(bool dark)
{
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme scopedTheme(dark ? 1 : 0);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Slider"));
    frame->SetPosition(wxPoint(60, 60));
    frame->SetBackgroundColour(systemColour(15));
    auto* const slider = new Slider(frame.get());
    auto* const edit = new UIntEditWithHexOption(frame.get(), 0);
    edit->setHex(true);
    linkSliderAndEdit(slider, edit);
    slider->setValue(160);
    auto* const row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(slider, 1, wxEXPAND | wxALL, 8);
    row->Add(edit, 0, wxALIGN_CENTER_VERTICAL | wxALL, 8);
    frame->SetSizer(row);
    frame->SetSize(wxSize(420, 80));
    frame->Layout();
    frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return frame->IsShownOnScreen(); }));
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), std::string("slider_hexedit_") + (dark ? "dark" : "light")).empty());
}

} // namespace

TEST(SliderScreenshots, Light)
{
    shootSlider(false);
}

TEST(SliderScreenshots, Dark)
{
    shootSlider(true);
}
