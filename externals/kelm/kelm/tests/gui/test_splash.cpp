/*
 * Checks the splash window and the painter that prepares its picture, with time under the test's
 * control. A clock moved by hand replaces the real one, and the fade's sleep callback advances it
 * instead of waiting, so the two-second minimum and the 0.2 s fade cost no such delay. The shared
 * animation timer ticks for real, so tests run the event loop to let the splash notice the time or
 * to let a closed window be deleted. The painter tests look at recorded rectangles and finished
 * pixels and need no splash.
 */
#include "gui/app/kelm_gui_wx_splash.h"

#include "test_gui_app.h"

#include "gui/app/kelm_gui_wx_animtimer.h"

#include "screenmill_version.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/weakref.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using kelm::RefCountedGuardedPtr;
using kelm::String;
using kelm::gui::wx::AnimTimer;
using kelm::gui::wx::SplashBitmapPainter;
using kelm::gui::wx::SplashFrame;
using testsupport::runEventLoopUntil;
using testsupport::runPendingEvents;

namespace {

using std::chrono::milliseconds;

// The millisecond timer a test moves by hand.
class ManualClock final : public kelm::ClockSource
{
public:
    // A start other than zero makes the moment of showing visible in the results: shownAtUs() is
    // expected to be 5000 * 1000.
    explicit ManualClock(std::uint32_t start = 5000) : m_ms(start) {}

    std::uint32_t timerMilliseconds() override { return m_ms.load(); }
    // Widened before the multiplication, because 5000 ms already make 5000000000 counts, too many
    // for 32 bits. At the frequency below that is 5 s, in step with the millisecond reading.
    std::uint64_t counter() override { return std::uint64_t{m_ms.load()} * 1000000; }
    std::int64_t counterFrequency() override { return 1000000000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return m_ms.load(); }

    void set(std::uint32_t ms) { m_ms = ms; }
    void advance(std::uint32_t ms) { m_ms += ms; }

private:
    std::atomic<std::uint32_t> m_ms;
};

// A splash on the manual clock whose fade steps move the clock instead of sleeping; closed
// with the test when the test left it open.
struct TestSplash
{
    // The clock is declared before the frame and so is ready when the splash receives it. The
    // callback uses sleeps and alphas, which are initialised after the frame, so it relies on no
    // fade running inside the SplashFrame constructor.
    explicit TestSplash(const wxBitmap& picture, const wxRect& area = wxRect(0, 0, 1600, 1200), std::uint32_t step = 10)
        : frame(new SplashFrame(picture, area, clock, [this, step](milliseconds) {
              ++sleeps;
              // Recorded before the clock moves, so the first entry is the alpha the fade starts
              // from.
              alphas.push_back(frame->alpha());
              clock.advance(step);
          }))
    {
        frame->closed.connect([this] { ++closedCount; });
    }
    ~TestSplash()
    {
        // The splash uses the clock and the callback of this object, so it has to be gone before
        // they are. close() leaves the deletion to the event loop, hence the wait until the weak
        // reference is null.
        if (SplashFrame* const splash = frame.get()) {
            splash->close();
            runEventLoopUntil([this] { return !frame; });
        }
    }
    TestSplash(const TestSplash&) = delete;
    TestSplash& operator=(const TestSplash&) = delete;

    // Lets the shared clock tick a few times.
    bool runTicks(int count)
    {
        const RefCountedGuardedPtr<AnimTimer> timer = AnimTimer::shared();
        int ticks = 0;
        kelm::SignalConnection counting = timer->tick.connect([&ticks] { ++ticks; });
        const bool ticked = runEventLoopUntil([&ticks, count] { return ticks >= count; });
        // The slot writes to a local variable and the shared timer can outlive this call, so the
        // connection must end here.
        counting.disconnect();
        return ticked;
    }

    ManualClock clock;
    // Turns null when the window is deleted, which lets a test tell a splash that was closed from
    // one that is gone.
    wxWeakRef<SplashFrame> frame;
    int closedCount = 0;
    int sleeps = 0;
    std::vector<double> alphas;
};

wxBitmap solidPicture(int width, int height, const wxColour& colour, unsigned char alpha = 255)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    image.InitAlpha();
    // The alpha plane holds one byte per pixel, apart from the three colour bytes, so width *
    // height fills it.
    std::memset(image.GetAlpha(), alpha, static_cast<std::size_t>(width) * height);
    return wxBitmap(image, 32);
}

// Puts the text together from the version constants, independently of the painter, to compare with
// what drawVersion() writes.
String buildVersionText()
{
    using namespace screenmill::version;
    return String(std::to_wstring(Major) + L"." + std::to_wstring(Minor) + L"." + std::to_wstring(Patch) + L" build " +
                  std::to_wstring(Build));
}

TEST(SplashFrame, IsCentredInItsAreaWithIntegerHalves)
{
    // Position is the area's origin plus half the difference in size. A picture larger than the
    // area goes negative: (1600 - 2000) / 2 = -200. Odd differences are cut: 100 + (800 - 401) / 2
    // = 100 + 199 = 299, and 50 + (600 - 301) / 2 = 50 + 149 = 199.
    const struct
    {
        wxSize picture;
        wxRect area;
        wxPoint position;
    } cases[] = {
        {{400, 300}, {0, 0, 1600, 1200}, {600, 450}},
        {{2000, 1300}, {0, 0, 1600, 1200}, {-200, -50}},
        {{401, 301}, {100, 50, 800, 600}, {299, 199}},
    };
    for (const auto& c : cases) {
        TestSplash splash(solidPicture(c.picture.x, c.picture.y, *wxBLUE), c.area);
        ASSERT_TRUE(splash.frame);
        EXPECT_EQ(splash.frame->GetPosition(), c.position) << c.picture.x;
        EXPECT_EQ(splash.frame->GetSize(), c.picture);
        EXPECT_TRUE(splash.frame->IsShown());
        EXPECT_EQ(splash.frame->alpha(), 0.0) << "shown fully transparent";
        EXPECT_EQ(splash.frame->GetName(), L"frame");
        EXPECT_EQ(splash.frame->GetTitle(), wxTheApp->GetAppDisplayName());
        EXPECT_TRUE(splash.frame->HasFlag(wxSTAY_ON_TOP));
        EXPECT_TRUE(splash.frame->HasFlag(wxFRAME_NO_TASKBAR));
        EXPECT_EQ(splash.frame->shownAtUs(), 5000u * 1000u);
    }
}

TEST(SplashFrame, ACloseRequestBeforeTheMinimumTimeWaitsForTheFirstTickAfterIt)
{
    TestSplash splash(solidPicture(200, 100, *wxBLUE));
    splash.clock.advance(500);
    // Half a second after showing, the request is only noted, and false tells the caller that the
    // window stays.
    EXPECT_FALSE(splash.frame->Destroy());
    EXPECT_TRUE(splash.frame->closeRequested());
    // Two ticks with the clock standing still show that ticks alone do not close it.
    ASSERT_TRUE(splash.runTicks(2));
    ASSERT_TRUE(splash.frame) << "kept until the minimum time has passed";
    EXPECT_EQ(splash.closedCount, 0);

    // 500 + 1499 = 1999 ms is one short of the minimum; the single millisecond added afterwards
    // reaches 2000.
    splash.clock.advance(1499);
    ASSERT_TRUE(splash.runTicks(2));
    ASSERT_TRUE(splash.frame) << "1.999 s";

    splash.clock.advance(1);
    EXPECT_TRUE(runEventLoopUntil([&splash] { return !splash.frame; })) << "closed at the first tick after 2 s";
    EXPECT_EQ(splash.closedCount, 1);
    // The fade out starts from full opacity although this splash was never faded in and stood at
    // alpha 0.
    EXPECT_EQ(splash.alphas.front(), 1.0) << "faded out";
}

TEST(SplashFrame, ACloseRequestAfterTheMinimumTimeClosesAtOnce)
{
    TestSplash splash(solidPicture(200, 100, *wxBLUE));
    // A plain pointer serves here because Destroy() leaves the deletion to the event loop, so the
    // object can still be asked until the last line runs it.
    SplashFrame* const frame = splash.frame.get();
    splash.clock.advance(2000);
    // Moving the clock is not enough: the splash learns that the time is up from a tick, so the
    // loop has to run before Destroy() can close at once.
    ASSERT_TRUE(runEventLoopUntil([frame] { return frame->minimumTimeElapsed(); }));
    EXPECT_EQ(splash.closedCount, 0) << "nobody asked it to close yet";

    EXPECT_TRUE(frame->Destroy());
    EXPECT_EQ(splash.closedCount, 1);
    EXPECT_EQ(frame->alpha(), 0.0);
    EXPECT_EQ(splash.sleeps, 20) << "0.2 s in 10 ms steps";
    EXPECT_TRUE(frame->Destroy()) << "already on its way";
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(splash.closedCount, 1) << "closed once";
    EXPECT_TRUE(runEventLoopUntil([&splash] { return !splash.frame; }));
}

TEST(SplashFrame, CloseCalledDirectlyDoesNotWaitForTheMinimumTime)
{
    TestSplash splash(solidPicture(200, 100, *wxBLUE));
    splash.clock.advance(300);
    // Only Destroy() respects the minimum time. close() fades and emits closed right away, 300 ms
    // after showing, and leaves the elapsed state untouched.
    EXPECT_TRUE(splash.frame->close());
    EXPECT_EQ(splash.closedCount, 1);
    EXPECT_FALSE(splash.frame->minimumTimeElapsed());
    EXPECT_TRUE(runEventLoopUntil([&splash] { return !splash.frame; }));
}

TEST(SplashFrame, FadesEndFullyInOrOutWhateverTheClockDoes)
{
    // A fade lasts 200 ms by the clock. Steps of 10 need 20 sleeps, a step of 250 is past the end
    // after one, and with 199 the first sleep leaves 1 ms, so a second follows. However far the
    // clock jumps, the last alpha is exactly 1 or 0.
    const struct
    {
        bool in;
        std::uint32_t step;
        double last;
        int sleeps;
    } cases[] = {
        {true, 10, 1.0, 20}, {false, 10, 0.0, 20}, {true, 250, 1.0, 1}, {false, 250, 0.0, 1}, {true, 199, 1.0, 2},
    };
    for (const auto& c : cases) {
        TestSplash splash(solidPicture(100, 50, *wxBLUE), wxRect(0, 0, 1600, 1200), c.step);
        splash.frame->fade(c.in);
        EXPECT_EQ(splash.frame->alpha(), c.last) << c.in << " " << c.step;
        EXPECT_EQ(splash.sleeps, c.sleeps) << c.in << " " << c.step;
        ASSERT_FALSE(splash.alphas.empty());
        EXPECT_EQ(splash.alphas.front(), c.in ? 0.0 : 1.0);
        // Strictly rising or falling, so no sleep is spent without a visible change. With a single
        // entry, as for a step of 250, there is nothing to compare.
        for (std::size_t i = 1; i < splash.alphas.size(); ++i) {
            if (c.in)
                EXPECT_GT(splash.alphas[i], splash.alphas[i - 1]);
            else
                EXPECT_LT(splash.alphas[i], splash.alphas[i - 1]);
        }
    }
}

TEST(SplashFrame, AnInvalidPictureStillClosesOnce)
{
    for (const wxRect& area : {wxRect(0, 0, 1600, 1200), wxRect(0, 0, 0, 0)}) {
        TestSplash splash{wxBitmap(), area};
        ASSERT_TRUE(splash.frame);
        EXPECT_FALSE(splash.frame->picture().IsOk());
        // A picture without a size counts as 0 by 0 when centred, so the corner is the middle of
        // the area: (800, 600), or (0, 0) for the empty area.
        EXPECT_EQ(splash.frame->GetPosition(), wxPoint(area.width / 2, area.height / 2));
        splash.clock.advance(2000);
        EXPECT_FALSE(splash.frame->Destroy()) << "no tick has seen the time yet";
        EXPECT_TRUE(runEventLoopUntil([&splash] { return !splash.frame; }));
        EXPECT_EQ(splash.closedCount, 1);
    }
}

TEST(SplashFrame, ClosedIsEmittedOnceWhateverRequestsFollowTheClose)
{
    TestSplash splash(solidPicture(200, 100, *wxRED));
    ASSERT_TRUE(splash.frame);
    EXPECT_FALSE(splash.frame->Destroy()) << "before the minimum time a request only";
    // Start-up hands over early and closes it directly.
    EXPECT_TRUE(splash.frame->close());
    EXPECT_EQ(splash.closedCount, 1);
    // The frame may already be deleted, so each access from here on asks the weak reference first.
    EXPECT_EQ(splash.frame ? splash.frame->alpha() : 0.0, 0.0) << "faded out";
    // The earlier request meets the minimum time on a later tick; and a second request comes.
    splash.clock.advance(3000);
    // Emitted by hand so that the tick reaches the closed splash before the event loop gets a
    // chance to delete it.
    AnimTimer::shared()->tick.emit();
    if (splash.frame)
        splash.frame->Destroy();
    if (splash.frame)
        splash.frame->close();
    EXPECT_TRUE(runEventLoopUntil([&splash] { return !splash.frame; }));
    EXPECT_EQ(splash.closedCount, 1);
}

TEST(SplashFrame, PicturesWithTransparentPixelsAreShapedAndStillClose)
{
    // A picture with a clear border, one wholly clear, and an area smaller than the picture.
    wxImage bordered = solidPicture(120, 80, *wxGREEN).ConvertToImage();
    // Clears a border of 10 pixels, leaving the columns 10 to 109 and the rows 10 to 69 opaque.
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 120; ++x) {
            if (x < 10 || y < 10 || x >= 110 || y >= 70)
                bordered.SetAlpha(x, y, 0);
        }
    }
    const struct
    {
        const char* what;
        wxBitmap picture;
        wxRect area;
    } cases[] = {
        {"a clear border", wxBitmap(bordered, 32), wxRect(0, 0, 1600, 1200)},
        {"wholly clear", solidPicture(60, 40, *wxBLUE, 0), wxRect(0, 0, 1600, 1200)},
        {"a smaller area", solidPicture(300, 200, *wxBLUE), wxRect(10, 20, 30, 40)},
    };
    for (const auto& c : cases) {
        TestSplash splash(c.picture, c.area);
        ASSERT_TRUE(splash.frame) << c.what;
        EXPECT_EQ(splash.frame->GetSize(), c.picture.GetSize()) << c.what;
        // The smaller area gives negative coordinates: 10 + (30 - 300) / 2 = -125 and 20 + (40 -
        // 200) / 2 = -60. The picture is neither moved into the area nor shrunk to it.
        EXPECT_EQ(splash.frame->GetPosition(),
                  wxPoint(c.area.x + (c.area.width - c.picture.GetWidth()) / 2,
                          c.area.y + (c.area.height - c.picture.GetHeight()) / 2))
            << c.what;
        splash.frame->fade(true);
        EXPECT_EQ(splash.frame->alpha(), 1.0) << c.what;
        EXPECT_TRUE(splash.frame->close()) << c.what;
        EXPECT_TRUE(runEventLoopUntil([&splash] { return !splash.frame; })) << c.what;
        EXPECT_EQ(splash.closedCount, 1) << c.what;
    }
}

TEST(SplashBitmapPainter, RectanglesWithoutPixelsInThePictureChangeNothing)
{
    // The picture starts fully clear, so a single pixel made opaque by one of the rectangles would
    // show in the count below.
    SplashBitmapPainter painter(solidPicture(40, 30, *wxBLACK, 0));
    painter.addOpaqueRect(wxRect(10, 10, -5, -5));   // a negative size
    painter.addOpaqueRect(wxRect(10, 10, 0, 8));     // no width
    painter.addOpaqueRect(wxRect(-50, -50, 50, 50)); // ends just before the picture
    painter.addOpaqueRect(wxRect(40, 0, 10, 30));    // starts just after it
    const std::unique_ptr<wxBitmap> finished = painter.finish();
    ASSERT_TRUE(finished && finished->IsOk());
    const wxImage image = finished->ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    const unsigned char* const alpha = image.GetAlpha();
    EXPECT_EQ(std::count(alpha, alpha + 40 * 30, 0), 40 * 30) << "every pixel keeps alpha 0";
}

TEST(SplashBitmapPainter, DrawVersionWritesTheBuildsVersionCentred)
{
    const wxBitmap picture = solidPicture(300, 60, wxColour(20, 40, 90));
    const wxRect r(0, 20, 300, 30);
    SplashBitmapPainter version(picture);
    version.drawVersion(r);
    SplashBitmapPainter written(picture);
    // Same picture, rectangle and font as the other painter, so equal output means that
    // drawVersion() is drawCentred() with the version text.
    written.drawCentred(r, buildVersionText());

    ASSERT_EQ(version.opaqueRects().size(), 1u);
    // Measured with the painter's own font. The literal has to be changed together with the
    // version constants.
    const wxSize extent = written.dc().GetTextExtent(L"2.4.2 build 522");
    EXPECT_EQ(buildVersionText(), L"2.4.2 build 522") << "the version of this build";
    EXPECT_EQ(version.opaqueRects().front(),
              wxRect(r.x + (r.width - extent.x) / 2, r.y + (r.height - extent.y) / 2, extent.x, extent.y));
    EXPECT_EQ(version.opaqueRects(), written.opaqueRects());

    const wxImage drawn = version.finish()->ConvertToImage();
    const wxImage expected = written.finish()->ConvertToImage();
    ASSERT_EQ(drawn.GetSize(), wxSize(300, 60));
    // GetData() holds three colour bytes per pixel and no alpha, hence 300 * 60 * 3.
    EXPECT_EQ(std::memcmp(drawn.GetData(), expected.GetData(), 300 * 60 * 3), 0) << "the same text in the same place";
    const wxImage untouched = picture.ConvertToImage();
    // Two painters that drew nothing would also agree, so the result must differ from the plain
    // picture too.
    EXPECT_NE(std::memcmp(drawn.GetData(), untouched.GetData(), 300 * 60 * 3), 0) << "something was drawn";
}

TEST(SplashBitmapPainter, FinishMakesEveryRecordedRectangleOpaqueClippedToThePicture)
{
    SplashBitmapPainter painter(solidPicture(100, 50, *wxBLACK, 0));
    // Drawing text records its rectangle as opaque. It comes first here, so front() below is the
    // text's.
    painter.drawCentred(wxRect(20, 10, 60, 30), L"Ag");
    // Clipped to the picture, this leaves 20 by 10 pixels in the lower right corner. The next one
    // leaves the pixels 0 to 4 in both directions, and the last one leaves none.
    painter.addOpaqueRect(wxRect(80, 40, 50, 50));
    painter.addOpaqueRect(wxRect(-5, -5, 10, 10));
    painter.addOpaqueRect(wxRect(300, 300, 10, 10));
    std::unique_ptr<wxBitmap> finished = painter.finish();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(finished->IsOk());
    EXPECT_EQ(finished->GetSize(), wxSize(100, 50));
    EXPECT_TRUE(finished->HasAlpha());

    const wxImage image = finished->ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    const wxRect bounds(0, 0, 100, 50);
    const wxRect text = painter.opaqueRects().front();
    ASSERT_FALSE(text.IsEmpty());
    for (const wxRect& rect : painter.opaqueRects()) {
        // Clipped here as well, so that GetAlpha() is not asked for pixels outside the image; a
        // rectangle wholly outside becomes empty and its loops do not run.
        const wxRect inside = rect.Intersect(bounds);
        for (int y = inside.y; y < inside.y + inside.height; ++y) {
            for (int x = inside.x; x < inside.x + inside.width; ++x)
                ASSERT_EQ(image.GetAlpha(x, y), 255) << x << "," << y;
        }
    }
    EXPECT_EQ(image.GetAlpha(99, 0), 0) << "untouched pixels keep their alpha";
    EXPECT_EQ(image.GetAlpha(0, 49), 0);
    EXPECT_EQ(image.GetAlpha(5, 5), 0) << "just beyond the clipped corner";
    EXPECT_EQ(image.GetAlpha(4, 4), 255);
}

TEST(SplashBitmapPainter, AnInvalidPictureGivesAnInvalidResult)
{
    SplashBitmapPainter painter{wxBitmap()};
    painter.drawVersion(wxRect(0, 0, 100, 20));
    painter.addOpaqueRect(wxRect(0, 0, 10, 10));
    std::unique_ptr<wxBitmap> finished = painter.finish();
    // The result is a bitmap object that is not valid, not a null pointer, so a caller has to ask
    // IsOk().
    ASSERT_TRUE(finished);
    EXPECT_FALSE(finished->IsOk());
}

TEST(SplashScreenshot, TheSplashWithItsVersionText)
{
    // A dark card with rounded-off corners: the corners are cut away with the window shape.
    constexpr int Width = 420;
    constexpr int Height = 240;
    wxImage card(Width, Height);
    card.InitAlpha();
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            card.SetRGB(x, y, static_cast<unsigned char>(30 + x * 60 / Width), 40, static_cast<unsigned char>(90 + y * 80 / Height));
            // Distance into the corner zone, 0 in between: x = 0 gives 20 and x = 19 gives 1,
            // mirrored by 419 and 400 on the right.
            const int dx = x < 20 ? 20 - x : (x >= Width - 20 ? x - (Width - 21) : 0);
            const int dy = y < 20 ? 20 - y : (y >= Height - 20 ? y - (Height - 21) : 0);
            // Clear outside a radius of 20, as 20 * 20 = 400. The corner (0, 0) gives 800 and is
            // cut, while the middle of the left edge gives exactly 400 and stays.
            card.SetAlpha(x, y, dx * dx + dy * dy > 400 ? 0 : 255);
        }
    }
    SplashBitmapPainter painter{wxBitmap(card, 32)};
    painter.dc().SetFont(painter.dc().GetFont().Scaled(2.0f));
    painter.drawCentred(wxRect(0, 60, Width, 60), L"ScreenMill");
    // Back from the doubled title font, so that the version text is drawn at the normal size.
    painter.dc().SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    painter.setTextColour(wxColour(200, 210, 255));
    painter.drawVersion(wxRect(0, 150, Width, 30));
    std::unique_ptr<wxBitmap> picture = painter.finish();

    TestSplash splash(*picture, wxRect(0, 0, 1600, 1200));
    // A splash is shown fully transparent, so without this the screenshot would not show it.
    splash.frame->setAlpha(1.0);
    testsupport::saveScreenshot(splash.frame.get(), "splash_with_version");
    EXPECT_EQ(splash.frame->GetPosition(), wxPoint(590, 480));
}

} // namespace
