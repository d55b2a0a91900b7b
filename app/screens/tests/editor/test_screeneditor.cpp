// The screen editor in a frame on the display over the 800 x 480 test page of 60 gauges (page 3,
// named "Main" here, beside pages 1, 2, 5 and 253), with the settings in the test's own store.
#include "editor/screens_screeneditor.h"

#include "canvas/screens_screenpanel.h"
#include "view/screens_editorrules.h"

#include "support/actions_testresources.h"
#include "support/test_gaugegridpage.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "gui/app/kelm_gui_wx_frame.h"
#include "gui/buttons/kelm_gui_wx_bitmapbutton.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/edits/kelm_gui_wx_slider.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/layout/kelm_gui_viewtransform.h"
#include "gui/layout/kelm_gui_wx_scrolledwindow.h"
#include "xml/kelm_settingsproperty.h"
#include "xml/kelm_settingsstore.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using kelm::String;
using kelm::Variant;

// Every read fails, as a store whose file broke.
class BrokenStore : public kelm::ISettings
{
public:
    // Writes throw as well, so an editor that saves its settings on closing meets the failure a
    // second time, after the failed reads at the start.
    bool setValue(const String&, const Variant&) override { throw kelm::Exception(String(L"store broken")); }
    Variant value(const String&, const Variant&) override { throw kelm::Exception(String(L"store broken")); }
    void remove(const String&) override {}
};

// Gives a test its own settings store, a frame and at most one editor at a time. GoogleTest builds
// a new fixture for each test, so the store starts empty and a stored value is one that the test
// or its editor put there.
class ScreenEditorTest : public ::testing::Test
{
protected:
    ScreenEditorTest()
    {
        actions_test::loadShippedHelp();
        actions_test::loadShippedIcons();
        // The application keeps a plain pointer to its store, and m_store dies with the fixture,
        // so the old pointer is kept here and put back at the end.
        m_previousStore = kelm::applicationSettings();
        kelm::setApplicationSettings(&m_store);
        // The wheel state lives outside the editor. Half a notch left over from one test would
        // otherwise complete a notch in the next.
        editorZoomWheel().reset();
        editorPageWheel().reset();
        m_frame = std::make_unique<kelm::gui::wx::Frame>(nullptr, L"editor", wxSize(1000, 700), wxDEFAULT_FRAME_STYLE);
    }
    ~ScreenEditorTest() override
    {
        // The order matters: closing the editor writes its settings, so it has to happen while
        // m_store is still the application's store. The frame goes next, then events still queued
        // are run, and the former store comes back last.
        destroyEditor();
        m_frame.reset();
        testsupport::runPendingEvents();
        kelm::setApplicationSettings(m_previousStore);
    }

    // The reference holds until the next makeEditor() or destroyEditor(). An editor from before is
    // closed first, which saves its settings, so the new one starts from what the old one left.
    ScreenEditor& makeEditor()
    {
        destroyEditor();
        // The frame is the wx parent and owns the editor, hence the plain pointer.
        m_editor = new ScreenEditor(m_frame.get());
        m_frame->Show();
        // The expected numbers of the tests rest on this view size. For example, a 320 pixel wide
        // page is centred at (800 - 320) / 2 = 240.
        setViewClient(wxSize(800, 600));
        return *m_editor;
    }
    // Saves the settings, as closing the window does.
    void destroyEditor()
    {
        // Tests may close the editor themselves to look at what was saved; the destructor's second
        // call then ends here.
        if (m_editor == nullptr)
            return;
        m_editor->Destroy();
        m_editor = nullptr;
        testsupport::runPendingEvents();
    }

    // The frame resized until the scroll view's client is that size.
    void setViewClient(const wxSize& client)
    {
        // A first guess at the room the controls around the view take; the loop corrects it by the
        // difference measured. If 800 x 600 is wanted and the view comes out at 980 x 620, the
        // frame's client shrinks by 180 x 20.
        m_frame->SetClientSize(client + wxSize(200, 100));
        // One correction may not be enough, as the layout can change with the size. The bound
        // keeps a size that cannot be reached from looping for ever.
        for (int pass = 0; pass < 4; ++pass) {
            m_editor->SetSize(m_frame->GetClientSize());
            m_editor->Layout();
            testsupport::runPendingEvents();
            const wxSize now = m_editor->scrollView().GetClientSize();
            if (now == client)
                break;
            m_frame->SetClientSize(m_frame->GetClientSize() + client - now);
        }
        // An ASSERT leaves just this helper, not the test that called it; the failure is still
        // recorded.
        ASSERT_EQ(m_editor->scrollView().GetClientSize(), client);
    }

    // The grid page's setup with page 3 named "Main" and a page 5.
    setuptest::GaugeGridPage& gridPage()
    {
        // Built on first use and then kept, so binding a second time gives the editor the same
        // model with the changes made to it so far.
        if (!m_grid) {
            m_grid = std::make_unique<setuptest::GaugeGridPage>();
            // EXPECT, as the ASSERT macros return without a value and so do not compile in a
            // function that returns one.
            EXPECT_TRUE(m_grid->ok());
            m_grid->page->pageItem()->setString(VID_NAME, String(L"Main"));
            // Number 5 leaves a gap at 4, which the paging test steps over. The item is added to
            // the model behind the screen's back, so the screen has to load its pages again.
            kelm::RCPtr<SetupItemImpl> five = m_grid->model->setupItem()->appendChild(TID_SCREEN_PAGES);
            five->insertValueT(VID_IDNUM, std::uint16_t{5});
            m_grid->screen->loadPages();
        }
        return *m_grid;
    }
    void bindGridPage() { m_editor->setSetup(gridPage().model); }
    // A 320 x 240 display's new setup.
    std::shared_ptr<SetupModel> smallSetup()
    {
        // Kept like the grid page, so that going back and forth between the two setups meets the
        // same objects.
        if (!m_small)
            m_small = newSetupModel(SmallDisplayType);
        return m_small;
    }

    // A wheel turn over the canvas at the client point, as the toolkit delivers it.
    bool wheel(int rotation, bool control, const wxPoint& at, int delta = 120)
    {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        // Rotation divided by delta gives the notches: 120 over 120 is one, 60 over 120 a half.
        // Positive turns away from the user.
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = delta;
        event.m_linesPerAction = 3;
        event.SetControlDown(control);
        event.m_x = at.x;
        event.m_y = at.y;
        event.SetEventObject(&m_editor->canvas());
        // ProcessEvent runs the handlers at once, without the event queue, so the effect can be
        // checked right after. The result tells whether a handler took the event.
        return m_editor->canvas().GetEventHandler()->ProcessEvent(event);
    }
    void wheelOverPageButton(int rotation)
    {
        // Neither a position nor the control key is set: over the button just the rotation counts.
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.SetEventObject(&m_editor->pageButton());
        m_editor->pageButton().GetEventHandler()->ProcessEvent(event);
    }
    static void click(wxWindow& button)
    {
        // The event carries the button's own id, so handlers bound by id find it as well as those
        // bound to the object. Any window will do, which lets the toggles be clicked the same way.
        wxCommandEvent event(wxEVT_BUTTON, button.GetId());
        event.SetEventObject(&button);
        button.GetEventHandler()->ProcessEvent(event);
    }
    // Scrolls the view by its thumb on one axis, as the bars do.
    void thumbTo(int orientation, int position)
    {
        // The position is in scroll units, not pixels: 10 stands for 160 pixels at 16 pixels a
        // unit.
        wxScrollWinEvent event(wxEVT_SCROLLWIN_THUMBTRACK, position, orientation);
        event.SetEventObject(&m_editor->scrollView());
        m_editor->scrollView().GetEventHandler()->ProcessEvent(event);
    }
    // The canvas client position of a page point, as the paint puts it.
    wxRealPoint windowOf(const wxRealPoint& page) const
    {
        // Scale first, then the centring offset, then the scroll. The origin is zero or negative:
        // at scale 4, offset 0 and origin -320, page x 100 lands at 400 - 320 = 80.
        const kelm::gui::wx::ViewTransform& t = m_editor->canvas().transform();
        const wxPoint origin = m_editor->canvas().scrollOrigin();
        return {page.x * t.scale + t.offsetX + origin.x, page.y * t.scale + t.offsetY + origin.y};
    }
    wxRealPoint pageOf(const wxPoint& client) const
    {
        // The inverse of windowOf(), undoing the steps in reverse order. At scale 1.5, offset 0
        // and origin -160, client x 400 is page x (400 + 160) / 1.5 = 373.33.
        const kelm::gui::wx::ViewTransform& t = m_editor->canvas().transform();
        const wxPoint origin = m_editor->canvas().scrollOrigin();
        return {(client.x - origin.x - t.offsetX) / t.scale, (client.y - origin.y - t.offsetY) / t.scale};
    }
    String zoomText() const { return String(m_editor->zoomText().GetValue().ToStdWstring()); }

    static constexpr std::uint16_t SmallDisplayType = 2;

    // Declared before the frame, so it is destroyed after it.
    kelm::Settings m_store;
    kelm::ISettings* m_previousStore = nullptr;
    std::unique_ptr<kelm::gui::wx::Frame> m_frame;
    // Null while there is no editor. The helpers that send events or read the canvas do not check
    // this, so makeEditor() comes first.
    ScreenEditor* m_editor = nullptr;
    std::unique_ptr<setuptest::GaugeGridPage> m_grid;
    std::shared_ptr<SetupModel> m_small;
};

TEST_F(ScreenEditorTest, ZoomStepsTextAndSliderKeepTheirLimits)
{
    ScreenEditor& editor = makeEditor();
    bindGridPage();
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int percent;
    };
    // The rows depend on their order, as each starts from the zoom the one before left. The step
    // of the buttons varies: in from 90 adds 10, in from 100 adds 50, out from 140 takes 10 off.
    // Numbers beyond 10 to 1600 are brought to the nearer limit, while text that is no number
    // keeps the zoom.
    const std::vector<Step> steps = {
        {"set 90", [&] { editor.setZoom(90); }, 90},
        {"in from 90", [&] { click(editor.zoomInButton()); }, 100},
        {"in from 100", [&] { click(editor.zoomInButton()); }, 150},
        {"typed 140", [&] { editor.zoomText().editingFinished.emit(String(L"140")); }, 140},
        {"out from 140", [&] { click(editor.zoomOutButton()); }, 130},
        {"set 10", [&] { editor.setZoom(10); }, 10},
        {"out at 10", [&] { click(editor.zoomOutButton()); }, 10},
        {"set 1600", [&] { editor.setZoom(1600); }, 1600},
        {"in at 1600", [&] { click(editor.zoomInButton()); }, 1600},
        {"typed 150%", [&] { editor.zoomText().editingFinished.emit(String(L"150%")); }, 150},
        {"typed abc", [&] { editor.zoomText().editingFinished.emit(String(L"abc")); }, 150},
        {"typed nothing", [&] { editor.zoomText().editingFinished.emit(String()); }, 150},
        {"typed 2000", [&] { editor.zoomText().editingFinished.emit(String(L"2000")); }, 1600},
        {"typed -5", [&] { editor.zoomText().editingFinished.emit(String(L"-5")); }, 10},
        {"slider at its middle", [&] { editor.zoomSlider().setValue(100); }, 100},
        {"slider at its end", [&] { editor.zoomSlider().setValue(200); }, 1000},
        {"slider at its start", [&] { editor.zoomSlider().setValue(0); }, 10},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(editor.zoomPercent(), step.percent) << step.what;
        // The text is always brought back in line with the zoom.
        EXPECT_EQ(zoomText(), String(std::to_wstring(step.percent) + L"%")) << step.what;
        // The slider ends at 1000 %, the zoom at 1600 %. Above the slider's end the thumb stays
        // there, hence the cap at 1.0.
        EXPECT_NEAR(editor.zoomSlider().fraction(),
                    std::min(1.0, kelm::gui::wx::zoomSliderFraction(step.percent)), 0.01)
            << step.what;
        EXPECT_FALSE(editor.canvas().fitMode()) << step.what;
    }
}

TEST_F(ScreenEditorTest, TheControlWheelZoomsAboutThePointer)
{
    ScreenEditor& editor = makeEditor();
    bindGridPage();
    editor.setZoom(150);
    // 1200 x 720 in the 800 x 600 view: scrolled somewhere inside.
    thumbTo(wxHORIZONTAL, 10);
    thumbTo(wxVERTICAL, 3);
    // Makes sure the view really scrolled; at its start the test would say little about keeping
    // the point under the pointer.
    ASSERT_EQ(editor.scrollView().GetViewStart(), wxPoint(10, 3));
    for (const wxPoint pointer : {wxPoint(400, 300), wxPoint(37, 550), wxPoint(700, 20)}) {
        // The round before left 165 % and another scroll position, so both are set again.
        editor.setZoom(150);
        thumbTo(wxHORIZONTAL, 10);
        thumbTo(wxVERTICAL, 3);
        // The page point under the pointer is taken before the turn and looked up again after it;
        // it should hardly have moved.
        const wxRealPoint before = pageOf(pointer);
        EXPECT_TRUE(wheel(120, true, pointer));
        // A notch multiplies by 1.1, unlike the fixed steps of the buttons: 150 becomes 165.
        EXPECT_EQ(editor.zoomPercent(), 165);
        EXPECT_EQ(zoomText(), String(L"165%"));
        // The scroll moves in whole units of 16 pixels: within half a unit.
        const wxRealPoint after = windowOf(before);
        // The first pointer reaches the limit exactly: page x 373.33 at 1.65 is 616, which asks
        // for a scroll of 616 - 400 = 216 pixels or 13.5 units, so the nearest whole unit is 8
        // pixels off.
        EXPECT_LE(std::abs(after.x - pointer.x), 8.0) << pointer.x;
        EXPECT_LE(std::abs(after.y - pointer.y), 8.0) << pointer.y;
        // The canvas paints by its own origin, so it has to match the view's scroll position with
        // the sign turned; otherwise picture and bars would disagree.
        EXPECT_EQ(editor.canvas().scrollOrigin(), -editor.scrollView().viewOriginPixels());
    }

    // Two half notches zoom once; the first alone does nothing.
    editor.setZoom(100);
    wheel(60, true, wxPoint(10, 10));
    EXPECT_EQ(editor.zoomPercent(), 100);
    wheel(60, true, wxPoint(10, 10));
    EXPECT_EQ(editor.zoomPercent(), 110);
    // A wheel without a delta counts as one notch; down zooms out.
    wheel(-1, true, wxPoint(10, 10), 0);
    // The delta of 0 cannot be divided by, so only the sign of the rotation counts. Out takes a
    // tenth off the present zoom, 110 - 11 = 99, so one notch in and one out do not lead back to
    // 100.
    EXPECT_EQ(editor.zoomPercent(), 99);
}

TEST_F(ScreenEditorTest, AWheelWithoutControlScrollsAndLeavesTheZoom)
{
    ScreenEditor& editor = makeEditor();
    bindGridPage();
    // The page is now 3200 x 1920, larger than the view both ways, so there is something to
    // scroll.
    editor.setZoom(400);
    ASSERT_EQ(editor.scrollView().GetViewStart(), wxPoint(0, 0));
    wheel(-120, false, wxPoint(300, 300));
    EXPECT_EQ(editor.zoomPercent(), 400);
    // How far a notch scrolls is left open; what matters is that the view went down and the canvas
    // followed.
    EXPECT_GT(editor.scrollView().GetViewStart().y, 0);
    EXPECT_EQ(editor.canvas().scrollOrigin(), -editor.scrollView().viewOriginPixels());
}

TEST_F(ScreenEditorTest, ASmallerPageIsCentredAndALargerOneScrolls)
{
    ScreenEditor& editor = makeEditor();
    editor.setSetup(smallSetup());
    ASSERT_EQ(editor.canvas().pageSize(), wxSize(320, 240));
    EXPECT_EQ(editor.zoomPercent(), 100);
    // Half of the room left over: (800 - 320) / 2 = 240 across and (600 - 240) / 2 = 180 down.
    EXPECT_DOUBLE_EQ(editor.canvas().transform().offsetX, 240);
    EXPECT_DOUBLE_EQ(editor.canvas().transform().offsetY, 180);
    thumbTo(wxHORIZONTAL, 5);
    EXPECT_EQ(editor.scrollView().GetViewStart(), wxPoint(0, 0)) << "nothing to scroll";

    editor.setZoom(400);
    // Four times 320 x 240 is 1280 x 960, larger than the view both ways, so no room is left to
    // centre in and the scroll takes over.
    EXPECT_DOUBLE_EQ(editor.canvas().transform().offsetX, 0);
    EXPECT_DOUBLE_EQ(editor.canvas().transform().offsetY, 0);
    EXPECT_EQ(editor.scrollView().GetVirtualSize(), wxSize(1280, 960));
    thumbTo(wxHORIZONTAL, 20);
    thumbTo(wxVERTICAL, 10);
    EXPECT_EQ(editor.scrollView().GetViewStart(), wxPoint(20, 10));
    // 20 and 10 units of 16 pixels, negative because the page moves against the scroll.
    EXPECT_EQ(editor.canvas().scrollOrigin(), wxPoint(-320, -160));
    // The page's top-left corner has gone up and left with the view.
    EXPECT_DOUBLE_EQ(windowOf(wxRealPoint(0, 0)).x, -320);

    // Back to a page that fits: centred again, the view at its start.
    editor.setZoom(100);
    // The old position of 20, 10 must not outlive the larger page, or the small one would be drawn
    // shifted out of its centre.
    EXPECT_EQ(editor.scrollView().GetViewStart(), wxPoint(0, 0));
    EXPECT_DOUBLE_EQ(editor.canvas().transform().offsetX, 240);
    EXPECT_EQ(editor.canvas().scrollOrigin(), wxPoint(0, 0));
}

TEST_F(ScreenEditorTest, TheGridBoxTakesUnsignedNumbersAndElseFive)
{
    ScreenEditor& editor = makeEditor();
    bindGridPage();
    // The setting is a pair: whether snapping is on, then the grid size.
    const auto canvasGrid = [&] { return editor.canvas().snapSetting().second; };
    const auto boxText = [&] { return String(editor.snapSizeBox().GetValue().ToStdWstring()); };

    // Chosen from the list.
    editor.snapSizeBox().selectRow(3);
    EXPECT_EQ(editor.snapSize(), 20U);
    EXPECT_EQ(canvasGrid(), 20);

    struct Case
    {
        const wchar_t* typed;
        // The whole text has to be a number above zero, with blanks around it allowed: "12px" is
        // not read as 12 but gives 5, as do "0" and "-10".
        std::uint32_t grid;
    } cases[] = {{L"15", 15}, {L"0", 5}, {L"33", 33}, {L"abc", 5}, {L"-10", 5}, {L"12px", 5}, {L"  50 ", 50}};
    for (const Case& c : cases) {
        editor.snapSizeBox().SetValue(c.typed);
        // The text is set by code, so Enter is signalled by hand to make the editor take it.
        editor.snapSizeBox().enterPressed.emit();
        EXPECT_EQ(editor.snapSize(), c.grid) << String(c.typed).toUtf8();
        EXPECT_EQ(canvasGrid(), static_cast<std::int32_t>(c.grid)) << String(c.typed).toUtf8();
        // The box is rewritten with the size in use, so a refused text does not stay on show.
        EXPECT_EQ(boxText(), String(std::to_wstring(c.grid))) << String(c.typed).toUtf8();
    }

    // The last case left 50; row 3 brings back 20, a value other than the default 5, so the stored
    // size below proves that it was saved.
    editor.snapSizeBox().selectRow(3);
    click(editor.snapToggle());
    EXPECT_FALSE(editor.snapEnabled());
    EXPECT_FALSE(editor.canvas().snapSetting().first);
    destroyEditor();
    EXPECT_EQ(m_store.value(String(L"ScreenEditor/snap/size"), Variant()), Variant(std::uint32_t{20}));
    EXPECT_EQ(m_store.value(String(L"ScreenEditor/snap/enable"), Variant()), Variant(false));
}

TEST_F(ScreenEditorTest, TheSnapSettingFollowsTheUserFromPageToPage)
{
    ScreenEditor& editor = makeEditor();
    bindGridPage();
    // Both values differ from those a page starts with, so the check after the step cannot pass by
    // chance.
    editor.setSnapSize(10);
    editor.setSnapEnabled(false);
    // A page's own selection starts with snapping on at 5.
    editor.stepPage(1);
    EXPECT_EQ(editor.canvas().pageNumber(), 2);
    EXPECT_EQ(editor.canvas().snapSetting(), std::make_pair(false, std::int32_t{10}));
}

TEST_F(ScreenEditorTest, TheZoomIsRememberedPerResolution)
{
    // The key holds the page's resolution, so the stored zoom can be looked up only once a setup
    // is bound.
    m_store.setValue(String(L"ScreenEditor/zoom/scale/800x480"), Variant(std::int32_t{250}));
    ScreenEditor& editor = makeEditor();
    bindGridPage();
    EXPECT_EQ(editor.zoomPercent(), 250);
    EXPECT_EQ(zoomText(), String(L"250%"));
    editor.setZoom(300);

    // A 320 x 240 setup has its own key; the 800 x 480 zoom was saved on leaving.
    editor.setSetup(smallSetup());
    // Nothing is stored for 320 x 240 yet, so the zoom falls back to 100 instead of carrying over
    // 300.
    EXPECT_EQ(editor.zoomPercent(), 100);
    EXPECT_EQ(m_store.value(String(L"ScreenEditor/zoom/scale/800x480"), Variant()), Variant(std::int32_t{300}));
    editor.setZoom(200);
    bindGridPage();
    EXPECT_EQ(editor.zoomPercent(), 300);
    EXPECT_EQ(m_store.value(String(L"ScreenEditor/zoom/scale/320x240"), Variant()), Variant(std::int32_t{200}));
    EXPECT_EQ(m_store.value(String(L"ScreenEditor/zoom/scale/800x480"), Variant()), Variant(std::int32_t{300}));

    // Fit mode is kept across the binding, and then the stored zoom is not applied.
    m_store.setValue(String(L"ScreenEditor/zoom/scale/320x240"), Variant(std::int32_t{400}));
    // Switched on while the 800 x 480 page is bound. Leaving that page saves under its own key, so
    // the 400 just stored for 320 x 240 is still there to be passed over.
    editor.setFitMode(true);
    editor.setSetup(smallSetup());
    // Fit mode is already in the store here, though the editor has not been closed.
    EXPECT_EQ(m_store.value(String(L"ScreenEditor/zoom/autoScale"), Variant()), Variant(true));
    EXPECT_TRUE(editor.canvas().fitMode());
    EXPECT_EQ(editor.fitToggle().selectedValue(), 1);
    EXPECT_NE(editor.zoomPercent(), 400);
}

TEST_F(ScreenEditorTest, StoredSettingsOfAnyKindGiveAZoomInRangeOrNone)
{
    // A number out of range goes to the nearer zoom limit, -5 to 10 and 1e9 to 1600, but a text
    // that is no number gives the default of 100. For the grid, zero, negative numbers and such
    // texts all give 5.
    struct Case
    {
        const char* name;
        Variant zoom;
        Variant grid;
        int percent;
        std::uint32_t gridSize;
    } cases[] = {
        {"zero", Variant(std::int32_t{0}), Variant(std::uint32_t{0}), 10, 5},
        {"negative", Variant(std::int32_t{-5}), Variant(std::int32_t{-3}), 10, 5},
        {"huge", Variant(1e9), Variant(std::uint32_t{15}), 1600, 15},
        {"texts", Variant(String(L"abc")), Variant(String(L"abc")), 100, 5},
        {"numeric texts", Variant(String(L"175")), Variant(String(L"20")), 175, 20},
    };
    for (const Case& c : cases) {
        // Written while no editor is open: one closed later would save its own zoom and grid over
        // these values.
        m_store.setValue(String(L"ScreenEditor/zoom/scale/800x480"), c.zoom);
        m_store.setValue(String(L"ScreenEditor/snap/size"), c.grid);
        ScreenEditor& editor = makeEditor();
        bindGridPage();
        EXPECT_EQ(editor.zoomPercent(), c.percent) << c.name;
        EXPECT_EQ(editor.snapSize(), c.gridSize) << c.name;
        EXPECT_EQ(editor.canvas().snapSetting().second, static_cast<std::int32_t>(c.gridSize)) << c.name;
        // Leaving saves what is shown, in range.
        destroyEditor();
        // Saved as a whole 32-bit number whatever kind was read: the text "175" comes back as the
        // number 175.
        EXPECT_EQ(m_store.value(String(L"ScreenEditor/zoom/scale/800x480"), Variant()), Variant(std::int32_t{c.percent}))
            << c.name;
    }
}

TEST_F(ScreenEditorTest, ABrokenStoreLeavesTheDefaults)
{
    BrokenStore broken;
    kelm::setApplicationSettings(&broken);
    ScreenEditor& editor = makeEditor();
    bindGridPage();
    // These are the values of an editor that finds nothing stored; the exceptions do not get out
    // of the constructor or the binding.
    EXPECT_EQ(editor.zoomPercent(), 100);
    EXPECT_TRUE(editor.snapEnabled());
    EXPECT_EQ(editor.snapSize(), 5U);
    EXPECT_FALSE(editor.canvas().fitMode());
    EXPECT_EQ(editor.canvas().snapSetting(), std::make_pair(true, std::int32_t{5}));
    // Closed here and not left to the fixture, because the editor still uses the broken store when
    // it saves, and that store is a local that ends with this test.
    destroyEditor();
    kelm::setApplicationSettings(&m_store);
}

TEST_F(ScreenEditorTest, PagingStepsThroughTheScreensInOrder)
{
    ScreenEditor& editor = makeEditor();
    std::vector<std::uint16_t> chosen;
    // Connected before the setup is bound, so the page that the binding chooses is the first one
    // recorded.
    editor.pageChosen.connect([&](std::uint16_t number) { chosen.push_back(number); });
    bindGridPage();
    const std::shared_ptr<SetupModel>& setup = gridPage().model;
    // 32767 holds the embedded fonts.
    ASSERT_EQ(gridPage().screen->pageNumbers(), (std::vector<std::uint16_t>{1, 2, 3, 5, 253, 32767}));
    ASSERT_EQ(editor.canvas().pageNumber(), 1);
    const auto label = [&] { return String(editor.pageButton().GetLabel().ToStdWstring()); };
    EXPECT_EQ(label(), pageTitleOf(*setup, 1));

    click(editor.prevButton());
    // A step beyond either end is dropped and signals nothing, which the list of chosen pages
    // below confirms.
    EXPECT_EQ(editor.canvas().pageNumber(), 1) << "previous from the first";
    click(editor.nextButton());
    click(editor.nextButton());
    EXPECT_EQ(editor.canvas().pageNumber(), 3);
    EXPECT_EQ(label(), String(L"3: Main"));
    click(editor.nextButton());
    EXPECT_EQ(editor.canvas().pageNumber(), 5) << "next from 3 skips the missing 4";
    // Steps count rows of the list, not page numbers: two rows on from 5 is 32767. Page 253 is
    // passed over without being chosen.
    editor.stepPage(2);
    EXPECT_EQ(editor.canvas().pageNumber(), 32767);
    editor.stepPage(1);
    EXPECT_EQ(editor.canvas().pageNumber(), 32767) << "next from the last";
    EXPECT_EQ(chosen, (std::vector<std::uint16_t>{1, 2, 3, 5, 32767}));

    // Wheel up over the page button steps back, one notch a screen.
    wheelOverPageButton(120);
    EXPECT_EQ(editor.canvas().pageNumber(), 253);
    wheelOverPageButton(-240);
    // A step that is too long is not cut to the last row; the page stays, although one row down
    // would have been possible.
    EXPECT_EQ(editor.canvas().pageNumber(), 253) << "two down from 253 lies beyond the last";
    wheelOverPageButton(240);
    // Two notches up go back two rows at once, from 253 past 5 to 3.
    EXPECT_EQ(editor.canvas().pageNumber(), 3);

    // From a page not in the list: next shows the first row, previous nothing.
    editor.canvas().setPage(7);
    editor.stepPage(-1);
    EXPECT_EQ(editor.canvas().pageNumber(), 7);
    editor.stepPage(1);
    // A page that is not in the list acts as if it stood just before the first row, so one step on
    // lands on row 0, page 1.
    EXPECT_EQ(editor.canvas().pageNumber(), 1);
    EXPECT_EQ(chosen.back(), 1);
}

TEST_F(ScreenEditorTest, APageRenumberedUnderTheCanvasIsFollowed)
{
    ScreenEditor& editor = makeEditor();
    std::vector<std::uint16_t> chosen;
    editor.pageChosen.connect([&](std::uint16_t number) { chosen.push_back(number); });
    bindGridPage();
    editor.canvas().setPage(setuptest::GaugeGridPage::PageNumber);
    // Forgets the choice made by the binding, so that only signals from the calls below are
    // counted.
    chosen.clear();
    // True does not mean that something changed: the result is the same here and after the move
    // below.
    EXPECT_TRUE(editor.syncPageNumber());
    EXPECT_TRUE(chosen.empty()) << "nothing changed";
    // Page 3 moved before page 1 becomes page 1.
    gridPage().screen->movePage(3, 1);
    EXPECT_TRUE(editor.syncPageNumber());
    // The canvas still shows the same page, but its number went from 3 to 1, so the new number is
    // signalled as a choice and the button's label follows.
    EXPECT_EQ(chosen, (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(String(editor.pageButton().GetLabel().ToStdWstring()), String(L"1: Main"));
}

TEST_F(ScreenEditorTest, ThePageButtonAsksForTheScreenListAndFitShowsTheFittedZoom)
{
    ScreenEditor& editor = makeEditor();
    bindGridPage();
    int requests = 0;
    // The editor merely signals the wish; showing a list is up to whoever is connected.
    editor.selectScreenRequested.connect([&] { ++requests; });
    click(editor.pageButton());
    EXPECT_EQ(requests, 1);

    click(editor.fitToggle());
    EXPECT_TRUE(editor.canvas().fitMode());
    EXPECT_EQ(editor.fitToggle().selectedValue(), 1);
    // 800 x 480 into 800 x 600 less the 20-pixel margin: 780 / 800.
    EXPECT_EQ(editor.zoomPercent(), 97);
    EXPECT_EQ(zoomText(), String(L"97%"));
    EXPECT_EQ(editor.scrollView().GetViewStart(), wxPoint(0, 0));
    // A zoom step leaves fit mode.
    click(editor.zoomInButton());
    EXPECT_FALSE(editor.canvas().fitMode());
    EXPECT_EQ(editor.fitToggle().selectedValue(), 0);
    // The step starts from the fitted zoom, not from the 100 % before it: 97 and 10 more, without
    // going to a round number.
    EXPECT_EQ(editor.zoomPercent(), 107);
}

TEST_F(ScreenEditorTest, Screenshots)
{
    ScreenEditor& editor = makeEditor();
    // Larger than the usual view, so the offsets below become (1000 - 800) / 2 = 100 and (640 -
    // 480) / 2 = 80.
    setViewClient(wxSize(1000, 640));
    bindGridPage();
    editor.canvas().setPage(setuptest::GaugeGridPage::PageNumber);
    testsupport::runPendingEvents();
    EXPECT_DOUBLE_EQ(editor.canvas().transform().offsetX, 100);
    EXPECT_DOUBLE_EQ(editor.canvas().transform().offsetY, 80);
    testsupport::saveScreenshot(m_frame.get(), "screeneditor-100");

    editor.setZoom(400);
    // Read after the zoom, since scroll bars that appear with the larger page can take room from
    // the client.
    const wxSize client = editor.scrollView().GetClientSize();
    // Scrolls to the middle: 3200 is 800 at 400 %, and half of what exceeds the view is turned
    // into units. For a client 1000 wide that is 2200 / 2 / 16 = 68, rounded down.
    thumbTo(wxHORIZONTAL, (3200 - client.x) / 2 / ScreenEditor::PixelsPerUnit);
    thumbTo(wxVERTICAL, (1920 - client.y) / 2 / ScreenEditor::PixelsPerUnit);
    testsupport::runPendingEvents();
    EXPECT_GT(editor.scrollView().GetViewStart().x, 0);
    testsupport::saveScreenshot(m_frame.get(), "screeneditor-400-scrolled");

    editor.snapSizeBox().selectRow(1);
    click(editor.fitToggle());
    // Lets the layout and the painting catch up, so that the picture shows the fitted page.
    testsupport::runPendingEvents();
    EXPECT_EQ(String(editor.snapSizeBox().GetValue().ToStdWstring()), String(L"10"));
    EXPECT_EQ(editor.fitToggle().selectedValue(), 1);
    testsupport::saveScreenshot(m_frame.get(), "screeneditor-fit");
}

} // namespace
