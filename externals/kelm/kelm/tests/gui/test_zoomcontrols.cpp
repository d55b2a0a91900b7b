#include "gui/edits/kelm_gui_wx_zoomcontrols.h"

#include "test_gui_app.h"

#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_bitmapbutton.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/edits/kelm_gui_wx_slider.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/layout/kelm_gui_wx_zoomedbitmapview.h"

#include <wx/frame.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// A view that only keeps what it is told, as a zoom control's target.
struct RecordingTarget : ZoomControlsTarget
{
    double zoom() const override { return scale; }
    void setZoom(double value) override
    {
        scale = value;
        fit = false;
        zooms.push_back(value);
    }
    bool isFitMode() const override { return fit; }
    void setFitMode(bool on) override { fit = on; }

    double scale = 1.0;
    bool fit = false;
    std::vector<double> zooms;
};

class ZoomControlsTest : public ::testing::Test
{
protected:
    ZoomControlsTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"zoom controls"))
    {
        m_controls = new ZoomControls(m_frame.get());
        m_controls->setTarget(&m_target);
    }
    ~ZoomControlsTest() override { m_controls->setTarget(nullptr); }

    std::string shownText() const { return m_controls->zoomText().value().toUtf8(); }
    // Starts from a percentage the target shows.
    void startAt(int percent)
    {
        m_target.scale = percent / 100.0;
        m_controls->updateControls();
    }

    Owned<wxFrame> m_frame;
    RecordingTarget m_target;
    ZoomControls* m_controls = nullptr;
};

} // namespace

TEST_F(ZoomControlsTest, ButtonsStepByTenBelowTheTurnAndFiftyAbove)
{
    struct Case
    {
        int from;
        bool in;
        int want;
    } cases[] = {
        {95, true, 105},  {105, false, 95},   {150, false, 100}, {100, true, 150},   {200, false, 150},
        {10, false, 10},  {15, false, 10},    {1590, true, 1600}, {1600, true, 1600}, {1000, true, 1050},
    };
    for (const Case& c : cases) {
        startAt(c.from);
        if (c.in)
            m_controls->zoomIn();
        else
            m_controls->zoomOut();
        EXPECT_EQ(m_controls->zoomPercent(), c.want) << c.from << (c.in ? " in" : " out");
        EXPECT_EQ(shownText(), std::to_string(c.want) + "%") << c.from;
    }
}

TEST_F(ZoomControlsTest, TypedTextZoomsOrIsPutBack)
{
    startAt(150);
    m_controls->onTextEntered(L"abc");
    EXPECT_EQ(shownText(), "150%");
    EXPECT_EQ(m_target.zooms.size(), 0U) << "not a number: the zoom stays";
    for (const wchar_t* text : {L"", L"nan", L"inf", L"12abc", L"%"}) {
        m_controls->onTextEntered(text);
        EXPECT_EQ(shownText(), "150%") << kelm::String(text).toUtf8();
    }
    EXPECT_EQ(m_target.zooms.size(), 0U);

    m_controls->onTextEntered(L"250");
    EXPECT_DOUBLE_EQ(m_target.scale, 2.5);
    EXPECT_EQ(shownText(), "250%");
    EXPECT_NEAR(m_controls->slider().fraction(), 0.699, 0.005);

    struct Case
    {
        const wchar_t* text;
        int shown;
    } cases[] = {
        {L"29", 29}, {L"300%", 300}, {L" 57 % ", 57}, {L"5", 10}, {L"99999", 1600}, {L"-20", 10}, {L"1e3", 1000},
    };
    for (const Case& c : cases) {
        m_controls->onTextEntered(c.text);
        EXPECT_EQ(m_controls->zoomPercent(), c.shown) << kelm::String(c.text).toUtf8();
        EXPECT_EQ(shownText(), std::to_string(c.shown) + "%") << kelm::String(c.text).toUtf8();
    }
}

TEST_F(ZoomControlsTest, TheSliderIsLogarithmicAndDoesNotFeedBack)
{
    m_controls->onSliderMoved(0.5);
    EXPECT_EQ(m_controls->zoomPercent(), 100);
    m_controls->onSliderMoved(1.0);
    EXPECT_EQ(m_controls->zoomPercent(), 1000);
    m_controls->onSliderMoved(0.25);
    EXPECT_EQ(m_controls->zoomPercent(), 31);
    EXPECT_EQ(shownText(), "31%");

    // Above the slider's range the zoom stays where the buttons put it; the slider sits at its end.
    startAt(1500);
    EXPECT_EQ(m_controls->slider().fraction(), 1.0);
    const std::size_t before = m_target.zooms.size();
    m_controls->updateControls();
    EXPECT_EQ(m_target.zooms.size(), before) << "bringing the slider in line zooms nothing";
    EXPECT_FALSE(m_controls->updating());
}

TEST_F(ZoomControlsTest, TheFitToggleFollowsAndDrivesTheTarget)
{
    m_controls->onFitToggled(1);
    EXPECT_TRUE(m_target.fit);
    EXPECT_EQ(m_controls->fitToggle().selectedValue(), 1);
    m_controls->setZoomPercent(200);
    EXPECT_FALSE(m_target.fit) << "a fixed zoom leaves fit mode";
    EXPECT_EQ(m_controls->fitToggle().selectedValue(), 0);

    // A click steps the toggle to its next value and reaches the target through its signal.
    m_controls->fitToggle().advance();
    EXPECT_TRUE(m_target.fit);
    m_controls->fitToggle().advance();
    EXPECT_FALSE(m_target.fit);
}

TEST_F(ZoomControlsTest, WithoutATargetNothingHappensAndTheTextShows100)
{
    startAt(250);
    m_controls->setTarget(nullptr);
    EXPECT_EQ(m_controls->zoomPercent(), 100);
    EXPECT_EQ(shownText(), "100%");
    const std::size_t before = m_target.zooms.size();
    m_controls->zoomIn();
    m_controls->zoomOut();
    m_controls->onSliderMoved(0.9);
    m_controls->setZoomPercent(400);
    m_controls->onTextEntered(L"300");
    m_controls->onFitToggled(1);
    EXPECT_EQ(m_target.zooms.size(), before);
    EXPECT_FALSE(m_target.fit);
    EXPECT_DOUBLE_EQ(m_target.scale, 2.5);
    EXPECT_EQ(shownText(), "100%");
}

TEST_F(ZoomControlsTest, LayoutHelpIdsAndToggleItems)
{
    EXPECT_EQ(helpIdOf(&m_controls->fitToggle()), "ZoomControls/ZoomFit");
    EXPECT_EQ(helpIdOf(&m_controls->zoomText()), "ZoomControls/ZoomText");
    EXPECT_EQ(helpIdOf(&m_controls->zoomOutButton()), "ZoomControls/ZoomOut");
    EXPECT_EQ(helpIdOf(&m_controls->slider()), "ZoomControls/ZoomSlider");
    EXPECT_EQ(helpIdOf(&m_controls->zoomInButton()), "ZoomControls/ZoomIn");

    ScreenDCWithGuiFont dc;
    EXPECT_GE(m_controls->zoomText().GetMinSize().x, textWidth(dc, L"99999%"));

    // The strip's order, left to right.
    m_frame->SetClientSize(600, 60);
    m_controls->SetSize(m_frame->GetClientSize());
    m_controls->Layout();
    const std::vector<wxWindow*> order{&m_controls->fitToggle(), &m_controls->zoomText(),
                                       &m_controls->zoomOutButton(), &m_controls->slider(),
                                       &m_controls->zoomInButton()};
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_GT(order[i]->GetPosition().x, order[i - 1]->GetPosition().x) << i;

    // setToggleIcons gives exactly the values 0 and 1.
    BitmapToggleButton toggle(m_frame.get());
    setToggleIcons(toggle, "fit-bounds.png");
    EXPECT_EQ(toggle.selectedValue(), 0);
    toggle.advance();
    EXPECT_EQ(toggle.selectedValue(), 1);
    toggle.advance();
    EXPECT_EQ(toggle.selectedValue(), 0);
}

TEST_F(ZoomControlsTest, TheControlsDriveAZoomedBitmapView)
{
    auto* const view = new ZoomedBitmapView(m_frame.get());
    m_controls->setTarget(view);
    view->setFitMode(true);
    m_controls->updateControls();
    EXPECT_EQ(m_controls->fitToggle().selectedValue(), 1);
    m_controls->setZoomPercent(250);
    EXPECT_DOUBLE_EQ(view->zoom(), 2.5);
    EXPECT_FALSE(view->isFitMode());
    EXPECT_EQ(m_controls->fitToggle().selectedValue(), 0);
    m_controls->setTarget(nullptr);
}
