// The canvas driven through its operations and handlers on the display: page binding, the view
// transform, the property model, the animation's subscription and clock, the layout lock, and
// the pictures its paint hook draws (our own renderer, so its pixels are checked).
#include "canvas/test_canvasfixture.h"

#include "gauges/test_gaugetree.h"

#include "panel/mainframe_panelframe.h"

#include "gauges/setup_gaugemodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screenimage.h"
#include "screens/setup_screenpage.h"

#include "gui/app/kelm_gui_wx_animtimer.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

using canvastest::CanvasFixture;
using canvastest::rgb;
using kelm::gui::wx::ViewTransform;

namespace {

// The names come in the order of the model's flat rows, so comparing two results compares the
// order as well.
std::vector<std::string> keys(kelm::Properties& set)
{
    std::vector<std::string> names;
    for (const auto& row : set.flatList().rows())
        names.push_back(row->property->name().toUtf8());
    return names;
}

// The kind of the tests' own gauges (code 7): animated, or failing to draw while told to.
class TestSwatch : public gaugetest::SwatchGauge
{
public:
    using SwatchGauge::SwatchGauge;

    bool isAnimated() const override { return animated; }
    void draw(GaugeRenderer& renderer) override
    {
        if (failing)
            throw kelm::Exception(kelm::String(L"the swatch cannot draw"));
        SwatchGauge::draw(renderer);
    }

    // The flags are static because the gauges are made inside the model by a factory; a test can
    // set them before a gauge exists, and they hold for every swatch.
    static inline bool animated = false;
    static inline bool failing = false;
};

class ScreenPanelTest : public CanvasFixture
{
protected:
    // Static flags outlast a test, even one that an ASSERT ended early. This body runs before the
    // base destructor, so the canvas is also torn down with both flags off.
    ~ScreenPanelTest() override
    {
        TestSwatch::animated = false;
        TestSwatch::failing = false;
    }

    // A test swatch on the grid page, at the cell of row 6 (below the grid).
    std::shared_ptr<Gauge> addSwatch()
    {
        // The page is 480 pixels high, so at y = 490 the swatch covers none of it. It still counts
        // when the page is asked whether it is animated, and it is still drawn, so it can make a
        // render fail.
        return m_grid->page->gaugeModel()->addGauge(gaugetest::SwatchGauge::Code, GaugeRect{{10, 490}, {30, 30}});
    }

    // While this member lives, the swatch's code is built as a TestSwatch, which is how addGauge()
    // in addSwatch() comes to return one that obeys the flags.
    gaugetest::KindScope m_kinds{gaugetest::SwatchGauge::Code,
                                 [](GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t code) {
                                     return std::static_pointer_cast<Gauge>(
                                         std::make_shared<TestSwatch>(model, item, code));
                                 }};
};

} // namespace

TEST_F(ScreenPanelTest, WithoutASetupOnlyTheBackground)
{
    EXPECT_EQ(m_canvas->GetName(), L"ScreenPanel");
    EXPECT_TRUE(m_canvas->HasFlag(wxWANTS_CHARS));
    EXPECT_EQ(m_canvas->GetBackgroundStyle(), wxBG_STYLE_PAINT);
    EXPECT_EQ(m_canvas->pageSize(), wxSize(320, 240));
    // Without a page, selection() gives a shared empty selection and not null, so callers can use
    // it without a check. For the same reason nothing may be written to it, as the snap setting
    // below shows.
    EXPECT_EQ(m_canvas->selection(), GaugeSelection::empty());
    EXPECT_EQ(m_canvas->properties(), nullptr);
    EXPECT_EQ(m_canvas->currentPageTitle(), L"0");
    EXPECT_FALSE(m_canvas->selectItem(kelm::RCPtr<SetupItem>()));
    m_canvas->setSnapSetting(false, 20);
    EXPECT_TRUE(GaugeSelection::empty()->snapToGrid()) << "the shared empty selection is left alone";

    const wxImage image = painted();
    const std::string ground = rgb(m_canvas->backgroundColour());
    // The samples include the first and the last pixel of the 1000 x 700 client area and points
    // well inside it, where a page would show.
    for (const wxPoint at : {wxPoint(0, 0), wxPoint(500, 350), wxPoint(999, 699), wxPoint(170, 130)})
        EXPECT_EQ(rgb(image, at.x, at.y), ground) << at.x << "," << at.y;
}

TEST_F(ScreenPanelTest, FitCentresThePageWithATenPixelMargin)
{
    std::vector<int> fitChanges;
    m_canvas->fitModeChanged.connect([&] { fitChanges.push_back(m_canvas->fitMode()); });
    // The margins leave 640 x 480 pixels, which is exactly twice 320 x 240, so the scale is 2 and
    // both offsets are the bare margin.
    setClient(wxSize(660, 500));
    m_canvas->setFitMode(true);
    EXPECT_EQ(m_canvas->transform(), (ViewTransform{2.0, 10, 10})) << "320 x 240 without a setup";
    m_canvas->setFitMode(true);
    EXPECT_EQ(fitChanges, (std::vector<int>{1})) << "only a change is announced";

    showGridPage();
    setClient(wxSize(1000, 700));
    // The width allows 980 / 800 = 1.225 and the height 680 / 480, about 1.417; the smaller one
    // wins. The scaled page is 588 pixels high, which leaves (700 - 588) / 2 = 56 above it.
    EXPECT_DOUBLE_EQ(m_canvas->zoom(), 1.225);
    EXPECT_NEAR(m_canvas->transform().offsetX, 10, 1e-9);
    EXPECT_NEAR(m_canvas->transform().offsetY, 56, 1e-9);

    // A window without room keeps the fit it had.
    const ViewTransform before = m_canvas->transform();
    m_canvas->SetSize(wxSize(0, 0));
    // The handler is called directly, so the check does not depend on the toolkit sending a size
    // event for an empty window.
    wxSizeEvent empty(wxSize(0, 0));
    m_canvas->onSize(empty);
    EXPECT_EQ(m_canvas->transform(), before);

    // A fixed zoom leaves fit mode and keeps the fixed offsets.
    m_canvas->setOffset(4, 6);
    // The offset is stored but has no effect as long as the page is fitted. It appears with
    // setZoom() below, which ends fit mode.
    EXPECT_EQ(m_canvas->transform(), before) << "fit mode still rules";
    m_canvas->setZoom(2.5);
    EXPECT_FALSE(m_canvas->fitMode());
    EXPECT_EQ(m_canvas->transform(), (ViewTransform{2.5, 4, 6}));
    EXPECT_EQ(fitChanges, (std::vector<int>{1, 0}));
}

TEST_F(ScreenPanelTest, OnlyItsEditorHandsTheCanvasASetup)
{
    // The main frame's setup-changed signal, which every panel joins when it is made.
    kelm::Signal<std::shared_ptr<::Setup>> setupChanged;
    PanelFrameHooks hooks;
    hooks.setupChanged = &setupChanged;
    // The hooks must be in place before the canvas is made, since a panel joins the signal at that
    // moment. The fixture's own canvas is older than these hooks, so a new one takes its place.
    const PanelFrameHooks previous = setPanelFrameHooks(hooks);
    makeCanvas();
    setuptest::GaugeGridPage grid;
    setupChanged.emit(grid.model);
    EXPECT_EQ(m_canvas->setup(), nullptr);
    EXPECT_EQ(m_canvas->page(), nullptr);
    setPanelFrameHooks(previous);

    m_canvas->setSetup(grid.model);
    EXPECT_EQ(m_canvas->setup(), grid.model);
    // The grid is local to this test and goes away before the fixture's canvas does, so the canvas
    // is unbound from it first.
    m_canvas->setSetup(nullptr);
}

TEST_F(ScreenPanelTest, AScaleThatIsNoScaleCountsAsOne)
{
    // Not-a-number is listed by itself because it compares false with everything, so a test such
    // as scale <= 0 would let it through. Only the scale is replaced; the offsets stay as given.
    for (const double scale : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        m_canvas->setFixedTransform(ViewTransform{scale, 5, 6});
        EXPECT_EQ(m_canvas->transform(), (ViewTransform{1.0, 5, 6})) << scale;
    }
    m_canvas->setZoom(0);
    EXPECT_DOUBLE_EQ(m_canvas->zoom(), 1.0);
}

TEST_F(ScreenPanelTest, ClientScreenAndPageCoordinates)
{
    m_canvas->setFixedTransform(ViewTransform{2.0, 10, 10});
    m_canvas->setScrollOrigin(wxPoint(30, 0));
    EXPECT_EQ(m_canvas->scrollOrigin(), wxPoint(-30, 0));
    // Scrolled by 30, the client point (71, 31) gives (71 + 30 - 10) / 2 = 45.5 and (31 - 10) / 2
    // = 10.5, both cut down to (45, 10).
    EXPECT_EQ(m_canvas->screenToPage(m_canvas->ClientToScreen(wxPoint(71, 31))), wxPoint(45, 10));
    // The rectangle conversions apply scale and offset but leave the scroll out: 5 * 2 + 10 = 20,
    // although the canvas is scrolled by 30.
    EXPECT_EQ(m_canvas->pageToWindow(wxRect(5, 5, 10, 10)), wxRect(20, 20, 20, 20));
    EXPECT_EQ(m_canvas->windowToPage(wxRect(20, 20, 20, 20)), wxRect(5, 5, 10, 10));
}

TEST_F(ScreenPanelTest, PagesAreBoundOnceAndFollowTheirNumber)
{
    std::vector<std::uint16_t> changes;
    m_canvas->pageChanged.connect([&](std::uint16_t number) { changes.push_back(number); });
    setuptest::GaugeGridPage& grid = showGridPage();
    // Binding a setup already shows and announces a page, so a listener hears two changes although
    // the test asked for page 3 alone.
    EXPECT_EQ(changes, (std::vector<std::uint16_t>{1, 3})) << "the setup's first page, then page 3";
    EXPECT_EQ(m_canvas->page(), grid.page.get());
    EXPECT_EQ(m_canvas->pageSize(), wxSize(800, 480));
    EXPECT_EQ(m_canvas->selection(), grid.page->gaugeModel()->selection());
    EXPECT_EQ(m_canvas->currentPageTitle(), pageTitle(*grid.page->pageItem(), 3));

    m_canvas->setPage(3);
    EXPECT_EQ(changes.size(), 2U) << "the page shown already: nothing";

    // Page 3 moved before page 1 becomes page 1; the canvas follows its page.
    grid.screen->movePage(3, 1);
    EXPECT_EQ(grid.page->number(), 1);
    EXPECT_TRUE(m_canvas->syncPageNumber());
    EXPECT_EQ(m_canvas->pageNumber(), 1);
    EXPECT_EQ(changes.back(), 1);
    EXPECT_FALSE(m_canvas->syncPageNumber());

    m_canvas->showFirstPage();
    EXPECT_EQ(m_canvas->page(), grid.page.get()) << "it is the first page now";
}

TEST_F(ScreenPanelTest, SelectingAnItemSelectsItsGaugeAlone)
{
    setuptest::GaugeGridPage& grid = showGridPage();
    // Two other gauges are selected first, so that a selection of one afterwards shows that they
    // were dropped.
    selectCells({0, 1});
    EXPECT_TRUE(m_canvas->selectItem(grid.gauge(7)->item()));
    ASSERT_EQ(selection().size(), 1U);
    EXPECT_EQ(selection().first(), grid.gauge(7));
    EXPECT_FALSE(m_canvas->selectItem(grid.page->pageItem())) << "the page's item is no gauge";

    // With a page bound the setting reaches the page's own selection, whereas without one it must
    // leave the shared empty selection as it was.
    m_canvas->setSnapSetting(false, 12);
    EXPECT_EQ(m_canvas->snapSetting(), std::make_pair(false, 12));
    EXPECT_FALSE(selection().snapToGrid());
}

TEST_F(ScreenPanelTest, ThePropertyModelShowsThePageOrWhatTheSelectionShares)
{
    setuptest::GaugeGridPage& grid = showGridPage();
    // The reference is taken once and used to the end: the canvas keeps one model and changes the
    // rows in it.
    MultiProperties& model = *m_canvas->properties();
    const std::vector<std::string> pageRows = keys(model);
    ASSERT_GE(pageRows.size(), 2U);
    EXPECT_EQ(pageRows[0], "screen/screenId");
    EXPECT_EQ(pageRows[1], "screen/name");
    EXPECT_EQ(pageRows, keys(grid.page->properties()));

    // A value gauge (cell 0) and a bar (cell 1) show only the rows both carry.
    std::vector<GaugeSelection*> heard;
    m_canvas->selectionChanged.connect([&](GaugeSelection& changed) { heard.push_back(&changed); });
    selectCells({0, 1});
    // The selection was cleared and filled with two gauges inside one change scope, so the signal
    // comes once and not three times.
    EXPECT_EQ(heard, (std::vector<GaugeSelection*>{&selection()}));
    const std::vector<std::string> valueRows = keys(grid.gauge(0)->properties());
    const std::vector<std::string> barRows = keys(grid.gauge(1)->properties());
    // These are the names found in both gauges. The check below goes one way: each row shown must
    // be among them, but a common name that is not shown would pass.
    const std::set<std::string> both = [&] {
        std::set<std::string> common;
        for (const std::string& key : valueRows) {
            if (std::find(barRows.begin(), barRows.end(), key) != barRows.end())
                common.insert(key);
        }
        return common;
    }();
    const std::vector<std::string> shared = keys(model);
    ASSERT_FALSE(shared.empty());
    for (const std::string& key : shared)
        EXPECT_TRUE(both.count(key) == 1) << key << " is not a row of both";
    // Some of the value gauge's rows must have been dropped; a model that simply showed the first
    // gauge would fail here.
    EXPECT_LT(shared.size(), valueRows.size());
    EXPECT_EQ(std::count(shared.begin(), shared.end(), "screen/name"), 0);

    // The value gauge's item goes elsewhere (the tree of the page, undo); when the setup's
    // update bracket ends the model holds the bar's rows alone.
    grid.model->beginInsert();
    grid.gauge(0)->item()->removeFromParent();
    grid.model->endInsert();
    testsupport::runPendingEvents();
    ASSERT_EQ(selection().size(), 1U);
    // The cells are counted by position, so once the value gauge is gone index 0 means the former
    // cell 1.
    EXPECT_EQ(selection().first(), grid.gauge(0)) << "the bar moved up to the first row";
    // (Asking the bar for its set again would build a new one, which the model does not show.)
    EXPECT_EQ(keys(model), barRows);

    // Nothing selected: the page's rows again.
    selection().clear();
    EXPECT_EQ(keys(model), pageRows);
}

TEST_F(ScreenPanelTest, TheAnimationClockIsListenedToOnlyWhileSomethingAnimates)
{
    showGridPage();
    EXPECT_FALSE(m_canvas->isAnimating()) << "the grid page animates nothing";
    selectCells({4});
    EXPECT_TRUE(m_canvas->isAnimating()) << "the selection's ants march";

    // A tick moves the ants by the clock and redraws no picture.
    painted();
    ASSERT_FALSE(m_canvas->imageDirty());
    // This is 600 ms after the start, longer than the 500 ms after which an animated page is due
    // again. The picture stays clean because nothing on the page itself is animated.
    m_clock.now = 1000 + 600;
    m_canvas->onAnimationTick();
    // The outline's offset follows from the clock's reading, 1600, and not from the number of
    // ticks, so a late or missed tick does not make it fall behind.
    EXPECT_EQ(m_canvas->outline().offset(), kelm::gui::wx::selectionOutlineOffset(1600));
    EXPECT_FALSE(m_canvas->imageDirty());
    // The shared clock's tick reaches the canvas while it listens.
    m_clock.now = 1675;
    // The tick is emitted by hand, so the test does not wait for the real timer.
    kelm::gui::wx::AnimTimer::shared()->tick.emit();
    EXPECT_EQ(m_canvas->outline().offset(), kelm::gui::wx::selectionOutlineOffset(1675));

    selection().clear();
    EXPECT_FALSE(m_canvas->isAnimating());
    // The clock moves on and the tick is emitted, yet the offset stays at the value for 1675,
    // because clearing the selection ended the listening.
    m_clock.now = 1750;
    kelm::gui::wx::AnimTimer::shared()->tick.emit();
    EXPECT_EQ(m_canvas->outline().offset(), kelm::gui::wx::selectionOutlineOffset(1675)) << "no longer listening";
}

TEST_F(ScreenPanelTest, AnAnimatedPageIsRenderedAgainAtMostEvery500Ms)
{
    // The canvas's clock starts just before the 32-bit reading wraps.
    m_clock.now = 0xFFFFFE00U;
    makeCanvas();
    setClient(wxSize(1000, 700));
    TestSwatch::animated = true;
    setuptest::GaugeGridPage& grid = showGridPage();
    ASSERT_TRUE(addSwatch());
    ASSERT_TRUE(grid.page->gaugeModel()->root().isAnimated());
    EXPECT_TRUE(m_canvas->isAnimating()) << "an animated page needs no selection";

    // Each reading is compared with the last one at which the page was rendered. From 0xFFFFFE00
    // the reading 0xFFFFFFF3 is 499 ms on and 0xFFFFFFF4 is 500. The next render is due at 0x1E8:
    // 12 ms up to the wrap and 488 after it.
    struct Step
    {
        std::uint32_t reading;
        bool rendered;
    } steps[] = {
        {0xFFFFFF00U, false}, {0xFFFFFFF3U, false}, {0xFFFFFFF4U, true},   // 500 since the start
        {0x00000000U, false}, {0x000001E7U, false}, {0x000001E8U, true},   // across the wrap
        {0x00000300U, false}, {0x000009E8U, true},
    };
    for (const Step& step : steps) {
        // This paint clears what the previous reading left due, so each step judges its own tick
        // alone.
        painted();
        ASSERT_FALSE(m_canvas->imageDirty());
        m_clock.now = step.reading;
        m_canvas->onAnimationTick();
        EXPECT_EQ(m_canvas->imageDirty(), step.rendered) << std::hex << step.reading;
    }

    TestSwatch::animated = false;
    // Changing a static flag notifies nobody; the refresh is what makes the canvas look at the
    // page again and stop listening.
    m_canvas->refreshImage();
    EXPECT_FALSE(m_canvas->isAnimating());
}

TEST_F(ScreenPanelTest, TheLayoutLockHidesTheHandlesAndKeepsTheSelection)
{
    showGridPage();
    m_canvas->setFixedTransform(ViewTransform{1.0, 20, 20});
    selectCells({11, 12, 13});
    ASSERT_TRUE(selection().anyResizable());
    // The box starts empty, and Union() with an empty rectangle gives the other one, so the origin
    // is not drawn into the result.
    wxRect box;
    for (const std::shared_ptr<Gauge>& gauge : selection().members()) {
        const GaugeRect r = gauge->rectangle();
        box.Union(wxRect(r.position.x, r.position.y, r.size.width, r.size.height));
    }
    EXPECT_EQ(m_canvas->handles().frame(), m_canvas->pageToWindow(box).Inflate(4))
        << "the selection's box in the window, grown by 4";
    const wxRect corner = m_canvas->handles().handles()[6].rect;
    // The middle of one handle serves as the probe for every pixel check below, away from the
    // handle's edge.
    const wxPoint inside(corner.x + corner.width / 2, corner.y + corner.height / 2);
    const std::string highlight = rgb(kelm::gui::wx::systemColour(13));

    EXPECT_TRUE(m_canvas->showsHandles());
    EXPECT_EQ(rgb(painted(), inside.x, inside.y), highlight);

    // The lock repaints the canvas: on screen the handles go and come back.
    int paints = 0;
    // Only real paint events of the window are counted. painted() calls the paint hook directly
    // and leaves the count alone.
    const auto countPaint = [&paints](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    };
    m_canvas->Bind(wxEVT_PAINT, countPaint);
    // The count must be set to zero before the action under test, or an earlier paint satisfies
    // the wait at once. Without a paint it gives up after five seconds and returns false.
    const auto repainted = [&paints] {
        return testsupport::runEventLoopUntil([&paints] { return paints > 0; }, std::chrono::seconds(5));
    };
    // The pixel the display shows once two captures agree.
    const auto shown = [&] {
        // Starting from "none" means that a failed first capture already agrees with it, so the
        // loop ends at once and the caller sees that nothing can be captured.
        std::string last = "none";
        for (int attempt = 0; attempt < 20; ++attempt) {
            testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(20));
            const wxImage shot = testsupport::captureScreen(wxRect(m_canvas->ClientToScreen(inside), wxSize(1, 1)));
            const std::string now = shot.IsOk() ? rgb(shot, 0, 0) : std::string("none");
            if (now == last)
                break;
            last = now;
        }
        return last;
    };
    m_canvas->Refresh(false);
    ASSERT_TRUE(repainted());
    const std::string before = shown();
    // Some displays do not let the window's pixels be read. The counter is taken off first,
    // because the skip returns from the test and the handler refers to a local variable.
    if (before != highlight) {
        m_canvas->Unbind(wxEVT_PAINT, countPaint);
        GTEST_SKIP() << "the display shows none of the canvas's pixels: " << before;
    }
    const std::vector<std::shared_ptr<Gauge>> members = selection().members();
    paints = 0;
    setLayoutLocked(true);
    EXPECT_FALSE(m_canvas->showsHandles());
    // The hook's own drawing is checked apart from the repaint: this line shows that the handles
    // are no longer drawn, the next that the toggle itself caused a paint on screen.
    EXPECT_NE(rgb(painted(), inside.x, inside.y), highlight);
    EXPECT_TRUE(repainted()) << "the toggle asks for a repaint";
    EXPECT_NE(shown(), highlight) << "the handles are gone from the screen";
    EXPECT_EQ(selection().members(), members);

    paints = 0;
    setLayoutLocked(false);
    EXPECT_TRUE(repainted());
    EXPECT_EQ(shown(), highlight) << "and back";
    EXPECT_EQ(selection().members(), members);
    m_canvas->Unbind(wxEVT_PAINT, countPaint);
}

TEST_F(ScreenPanelTest, ThePageIsPaintedCentredOnItsShadowWithOutlines)
{
    setuptest::GaugeGridPage& grid = showGridPage();
    // At scale 1 page pixel (x, y) lies at (x + 100, y + 110). The page then ends at 900 x 590, so
    // all of it fits in the window with ground on every side.
    m_canvas->setFixedTransform(ViewTransform{1.0, 100, 110});
    const wxImage image = painted();
    EXPECT_FALSE(m_canvas->imageDirty()) << "painting rendered the page";
    ASSERT_TRUE(m_canvas->pageBitmap().IsOk());
    EXPECT_EQ(m_canvas->pageBitmap().GetSize(), wxSize(800, 480));
    // The picture's pixels at the transform's place: a corner of the page between the cells.
    const wxImage picture = m_canvas->pageBitmap().ConvertToImage();
    for (const wxPoint at : {wxPoint(1, 1), wxPoint(400, 240), wxPoint(799, 479), wxPoint(82, 2)})
        EXPECT_EQ(rgb(image, at.x + 100, at.y + 110), rgb(picture, at.x, at.y)) << at.x << "," << at.y;
    // Far from the page only the ground.
    EXPECT_EQ(rgb(image, 5, 5), rgb(m_canvas->backgroundColour()));
    EXPECT_EQ(rgb(image, 999, 699), rgb(m_canvas->backgroundColour()));

    // A selected gauge's outline lies one pixel outside its rectangle.
    selectCells({0});
    const GaugeRect cell = grid.gauge(0)->rectangle();
    const wxImage outlined = painted();
    const wxPoint outlineCorner(cell.position.x - 1 + 100, cell.position.y - 1 + 110);
    // The sample is taken two pixels along the top line, away from the corner. The dashes move, so
    // either of the two colours is right.
    const std::string at = rgb(outlined, outlineCorner.x + 2, outlineCorner.y);
    EXPECT_TRUE(at == rgb(kelm::gui::wx::SelectionOutline::LightColour) ||
                at == rgb(kelm::gui::wx::SelectionOutline::DarkColour))
        << at;
}

TEST_F(ScreenPanelTest, APageThatFailsToDrawKeepsItsLastGoodPicture)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    setuptest::GaugeGridPage& grid = showGridPage();
    ASSERT_TRUE(addSwatch());
    painted();
    const wxImage good = m_canvas->pageBitmap().ConvertToImage();
    // Only lines logged after this point are counted, so whatever the setup logged does not
    // matter.
    const std::size_t linesBefore = log->lines.size();

    TestSwatch::failing = true;
    m_canvas->refreshImage();
    // The failure must stay inside the canvas: an exception leaving the paint hook would reach the
    // toolkit's event handling.
    EXPECT_NO_THROW(painted());
    const wxImage kept = m_canvas->pageBitmap().ConvertToImage();
    EXPECT_EQ(kept.GetSize(), good.GetSize());
    EXPECT_TRUE(std::equal(kept.GetData(), kept.GetData() + kept.GetWidth() * kept.GetHeight() * 3, good.GetData()))
        << "the last good picture stays";
    const auto failures = [&] {
        return std::count_if(log->lines.begin() + static_cast<std::ptrdiff_t>(linesBefore), log->lines.end(),
                             [](const std::string& line) {
                                 return line.find("rendering page 3 failed") != std::string::npos;
                             });
    };
    EXPECT_EQ(failures(), 1);
    // A second paint without a refresh shows the kept picture and does not try the failed render
    // again, so a broken gauge does not fill the log while the window is repainted.
    painted();
    EXPECT_EQ(failures(), 1) << "one line per render, none per paint";
    // A refresh asks for a new render, which fails and logs once more. It also means the page
    // recovers by itself once the gauge can draw again, as the end of the test shows.
    m_canvas->refreshImage();
    painted();
    EXPECT_EQ(failures(), 2);
    EXPECT_FALSE(grid.page->gaugeModel() == nullptr);

    TestSwatch::failing = false;
    m_canvas->refreshImage();
    painted();
    EXPECT_EQ(failures(), 2);
}

TEST_F(ScreenPanelTest, APageThatGoesAwayLeavesOnlyTheBackground)
{
    setuptest::GaugeGridPage& grid = showGridPage();
    m_canvas->setFixedTransform(ViewTransform{1.0, 100, 110});
    painted();
    ASSERT_TRUE(m_canvas->page() != nullptr);

    // Deleted under undo: the screen keeps the page, but its item left the setup.
    grid.model->beginUndoMacro(kelm::String(L"Delete page"));
    grid.page->pageItem()->removeFromParent();
    grid.model->endUndoMacro();
    // The canvas notices the missing item through events that are still queued, so they have to
    // run before its page is checked.
    testsupport::runPendingEvents();
    EXPECT_EQ(m_canvas->page(), nullptr);
    EXPECT_EQ(m_canvas->selection(), GaugeSelection::empty());
    const std::string ground = rgb(m_canvas->backgroundColour());
    const wxImage image = painted();
    // Both points lay on the page, which covered (100, 110) to (900, 590): one at its middle, the
    // other two pixels in from its corner.
    EXPECT_EQ(rgb(image, 500, 350), ground);
    EXPECT_EQ(rgb(image, 102, 112), ground);
    m_canvas->setPage(3);
    EXPECT_EQ(m_canvas->page(), nullptr) << "still no page to show";

    // Undone: the screen makes a page for the item again; the next setPage shows it.
    grid.history.undo();
    testsupport::runPendingEvents();
    // The page is fetched from the screen again, because the one in the fixture's grid need not be
    // the one the screen shows after the undo.
    const std::shared_ptr<ScreenPage> back = grid.screen->screenPage(3);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->pageItem()->isAttached());
    m_canvas->setPage(3);
    EXPECT_EQ(m_canvas->page(), back.get());
    // The page is loaded and the picture refreshed before the pixel is read, so that the render
    // has the page's contents to draw.
    back->load();
    m_canvas->refreshImage();
    EXPECT_NE(rgb(painted(), 500, 350), ground);
}

TEST_F(ScreenPanelTest, AFullRefreshReportsTheContentWhileAskedTo)
{
    showGridPage();
    std::vector<std::uint16_t> reported;
    m_canvas->pageContentChanged.connect([&](std::uint16_t number) { reported.push_back(number); });
    m_canvas->refreshAll();
    EXPECT_EQ(reported, (std::vector<std::uint16_t>{3}));
    EXPECT_TRUE(m_canvas->imageDirty());
    // The switch silences the report alone; the count stays at one although a full refresh runs
    // again.
    m_canvas->setReportContentChanges(false);
    m_canvas->refreshAll();
    EXPECT_EQ(reported.size(), 1U);
}
