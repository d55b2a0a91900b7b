// The chart renderer against a golden image of its own drawing (no text: text depends on the
// installed fonts), and the chart view in a frame with a status bar as the top window.

#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/charts/kelm_gui_wx_chart2dview.h"
#include "gui/charts/kelm_gui_wx_chartrenderer.h"

#include "testsupport.h"
#include "testsupport_gui.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/rawbmp.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/statusbr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// Draws into bitmaps off screen and compares pixels, then drives a real view in a frame and reads
// its status bar. The renderer tests bracket their drawing with begin() and end() and read the
// bitmap after that. The line test draws the layer's reduced points and the full samples through
// the same routine, so just the points can differ. The fixture makes its frame the application's
// top window, because the cursor text goes to that window's status bar. Its tests add a layer,
// call show() to lay out and paint, and use the plot rectangle after that.
constexpr int FixtureTolerance = 4;
// A chord stands within 1/32 pixel of the points it replaces, which moves an antialiased edge
// by up to 8 of 255 levels, and the joins beside it by about as much again (12 measured).
constexpr int ReducedLineTolerance = 16;

wxColour pixelAt(const wxBitmap& bitmap, int x, int y)
{
    // Each call converts the whole bitmap, which is fine for single probes but slow in a loop over
    // pixels.
    const wxImage image = bitmap.ConvertToImage();
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// A fixed sequence of the renderer's drawing slots, as a chart uses them.
wxImage renderSlots()
{
    wxBitmap bitmap(240, 160, 24);
    ChartRendererGC renderer;
    renderer.begin(bitmap);
    EXPECT_EQ(renderer.targetSize(), wxSize(240, 160));
    renderer.setBrush(wxColour(238, 238, 238));
    renderer.fillTarget();
    renderer.setBrush(wxColour(255, 255, 255));
    renderer.fillRectangle(20, 10, 200, 110);
    renderer.setPen(wxColour(40, 40, 200), 1.0);
    // Half-pixel corners put the centre of a 1 pixel pen on pixel centres, so the edges fall on
    // single rows and columns instead of spreading over two.
    renderer.strokeRectangle(30.5, 20.5, 40, 30);
    // A layer's line: clipped to the plot, width 2, then the clip set back.
    renderer.clip(wxRect(20, 10, 200, 110));
    renderer.setPen(wxColour(255, 0, 0), 2.0);
    // The ends at x 10 and 230 and the corner at y 0 lie outside the plot on purpose, so the clip
    // has something to cut off.
    const std::vector<wxPoint2DDouble> zigzag = {{10, 100}, {60, 30}, {110, 110}, {160, 0}, {230, 80}};
    renderer.polyline(zigzag.data(), zigzag.size());
    renderer.setPen(wxColour(0, 150, 0), 2.0);
    const std::vector<wxPoint2DDouble> steps = {{30, 110}, {70, 110}, {70, 90}, {120, 90}, {120, 70}, {200, 70}};
    renderer.polyline(steps.data(), steps.size());
    // The frame drawn at 19, 9 and the star around y 140 lie outside the plot and would be cut off
    // if its clip stayed.
    renderer.clip(wxRect(0, 0, 240, 160));
    // Device-context drawing lands over what the graphics context drew before it.
    renderer.setPen(wxColour(0, 0, 0), 1.0);
    renderer.dcLine(wxPoint(20, 60), wxPoint(220, 60));
    // The plot covers x 20 to 219 and y 10 to 119, so this frame runs one pixel outside it on each
    // side.
    renderer.dcStrokeRectangle(19, 9, 202, 112);
    renderer.setBrush(wxColour(200, 200, 0));
    renderer.dcFillRectangle(180, 100, 30, 15);
    // A translated, odd-even filled polygon: the inner pentagon of the star stays empty.
    renderer.translate(120, 140);
    renderer.setBrush(wxColour(120, 0, 160));
    std::vector<wxPoint2DDouble> star;
    for (int i = 0; i < 5; ++i) {
        // Steps of 144 degrees join every second corner of a pentagon, starting at the top, so the
        // outline crosses itself and encloses its centre twice.
        const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        star.emplace_back(18 * std::cos(angle), 18 * std::sin(angle));
    }
    renderer.fillPolygon(star.data(), star.size());
    // Drawing has to be finished before the bitmap is read.
    renderer.end();
    return bitmap.ConvertToImage();
}

} // namespace

TEST(ChartRendererGC, DrawsTheGoldenImage)
{
    const wxImage image = renderSlots();
    EXPECT_EQ(testgui::compareWithFixture(image, "charts", "renderer", FixtureTolerance), "");
    // The clip keeps the wide line inside the plot: the margin above it stays the target's.
    EXPECT_EQ(wxColour(image.GetRed(160, 3), image.GetGreen(160, 3), image.GetBlue(160, 3)), wxColour(238, 238, 238));
    // Odd-even: the star's centre is not filled.
    EXPECT_EQ(wxColour(image.GetRed(120, 141), image.GetGreen(120, 141), image.GetBlue(120, 141)), wxColour(238, 238, 238));
}

TEST(ChartRendererGC, DeviceContextLinesTakeThePenSetLast)
{
    // A red line on row 10, then something else, then a line on row 30 (on the second target
    // when the renderer moved to it): the second line must have the colour the case wants.
    const wxColour background(255, 255, 255);
    const wxColour red(255, 0, 0);
    const wxColour blue(0, 0, 255);
    // between runs after the first line and may change the pen, draw or switch the target. What it
    // draws stays at x 50 and beyond, clear of the probes at x 20.
    struct Case
    {
        const char* what;
        std::function<void(ChartRendererGC&, wxBitmap& second)> between;
        wxColour want;
        bool onSecond = false;
    } cases[] = {
        {"the same pen", [](ChartRendererGC&, wxBitmap&) {}, red},
        {"a new pen", [&](ChartRendererGC& r, wxBitmap&) { r.setPen(blue, 1.0); }, blue},
        {"after a filled rectangle", [](ChartRendererGC& r, wxBitmap&) {
             r.setBrush(wxColour(0, 200, 0));
             r.dcFillRectangle(50, 40, 10, 10);
         }, red},
        {"a new pen after a stroked rectangle", [&](ChartRendererGC& r, wxBitmap&) {
             r.dcStrokeRectangle(50, 40, 10, 10);
             r.setPen(blue, 1.0);
         }, blue},
        {"a line of the graphics context between", [](ChartRendererGC& r, wxBitmap&) {
             r.line(50, 45, 60, 45);
         }, red},
        {"a new target", [](ChartRendererGC& r, wxBitmap& second) {
             r.end();
             // No pen is set after the switch: the red one has to carry over to the new target.
             r.begin(second);
         }, red, true},
    };
    for (const Case& c : cases) {
        wxBitmap first(64, 48, 24);
        wxBitmap second(64, 48, 24);
        ChartRendererGC renderer;
        // Both targets start white, so a line that lands on the wrong one shows up in the last
        // check.
        for (wxBitmap* bitmap : {&second, &first}) {
            renderer.begin(*bitmap);
            renderer.setBrush(background);
            renderer.fillTarget();
            renderer.end();
        }
        renderer.begin(first);
        renderer.setPen(red, 1.0);
        renderer.dcLine(wxPoint(0, 10), wxPoint(40, 10));
        c.between(renderer, second);
        renderer.dcLine(wxPoint(0, 30), wxPoint(40, 30));
        renderer.end();
        EXPECT_EQ(pixelAt(first, 20, 10), red) << c.what;
        EXPECT_EQ(pixelAt(c.onSecond ? second : first, 20, 30), c.want) << c.what;
        // Row 30 of the other bitmap must stay empty, which proves that the second line went to
        // the current target and to no other.
        EXPECT_EQ(pixelAt(c.onSecond ? first : second, 20, 30), background) << c.what;
    }
}

TEST(ChartRendererGC, MeasuresTextOutsideBeginAndEnd)
{
    ChartRendererGC renderer;
    renderer.setFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT), *wxBLACK);
    const wxSize two = renderer.textExtent(L"00");
    const wxSize four = renderer.textExtent(L"0000");
    EXPECT_GT(two.GetWidth(), 0);
    // Widths are whole pixels, so rounding can cost one: 12.3 becomes 13 and 24.6 becomes 25,
    // which is 2 * 13 - 1.
    EXPECT_GE(four.GetWidth(), 2 * two.GetWidth() - 1);
    EXPECT_EQ(renderer.textHeight(), renderer.textExtent(L"8y").GetHeight());
    EXPECT_EQ(renderer.targetSize(), wxSize(0, 0));
    // Drawing without a target is ignored.
    renderer.fillTarget();
    renderer.dcLine(wxPoint(0, 0), wxPoint(5, 5));
}

// The line a layer draws, and the same samples drawn without reduction, on the renderer.
struct LineCase
{
    const char* what;
    // The curve as a function of the parameter, which is also X; a NaN breaks the line there.
    std::function<double(double)> y;
    double yMin, yMax;
    double end, step;
    // False means step mode, where the line runs level to the next sample and then jumps.
    bool straight = true;
    // The largest share of the samples drawn.
    double drawnShare = 0.1;
};

// Every sample of the layer's data in pixels, with corners in step mode, split where a value
// is not finite: the line before any reduction.
std::vector<std::vector<wxPoint2DDouble>> fullLines(const ChartLayer2DLine& layer)
{
    const ChartDataSet& data = *layer.dataSet();
    std::vector<std::vector<wxPoint2DDouble>> lines(1);
    // Uses the layer's own sampling and mapping, so the comparison sees the same parameters and
    // the same pixels and differs just in what was left out.
    ChartLayer2DLine::sampleParameters(data.parameterStart, data.parameterEnd, data.step, [&](double t) {
        const wxPoint2DDouble p(layer.xMapping().map(data.xColumn()->value(t)),
                                layer.yMapping().map(data.yColumn()->value(t)));
        if (!std::isfinite(p.m_x) || !std::isfinite(p.m_y)) {
            // Several bad samples in a row make a single break, since an empty line is already
            // waiting for the next good point.
            if (!lines.back().empty())
                lines.emplace_back();
            return;
        }
        // The corner has the new X and the old Y. The first point of a line has no point before it
        // and so gets no corner.
        if (!layer.straightSegments() && !lines.back().empty())
            lines.back().emplace_back(p.m_x, lines.back().back().m_y);
        lines.back().push_back(p);
    });
    return lines;
}

wxImage drawLines(const std::vector<std::vector<wxPoint2DDouble>>& lines, const wxRect& plot)
{
    // Leaves room to the right of the plot and below it, so anything drawn past the clip there
    // would be in the image.
    wxBitmap bitmap(plot.GetRight() + 20, plot.GetBottom() + 20, 24);
    ChartRendererGC renderer;
    renderer.begin(bitmap);
    renderer.setBrush(*wxWHITE);
    renderer.fillTarget();
    renderer.clip(plot);
    renderer.setPen(wxColour(255, 0, 0), ChartLayer2DLine::DefaultLineWidth);
    for (const auto& line : lines)
        renderer.polyline(line.data(), line.size());
    renderer.end();
    return bitmap.ConvertToImage();
}

// The largest difference of any channel of any pixel.
int largestDifference(const wxImage& a, const wxImage& b)
{
    if (a.GetSize() != b.GetSize())
        return 256;
    const unsigned char* p = a.GetData();
    const unsigned char* q = b.GetData();
    int largest = 0;
    // wxImage keeps three bytes a pixel, red, green and blue, row after row.
    for (int i = 0; i < a.GetWidth() * a.GetHeight() * 3; ++i)
        largest = std::max(largest, std::abs(int(p[i]) - int(q[i])));
    return largest;
}

// Each curve runs twice, with X known to be the parameter and with X as any function. The chart
// lays out and paints once to fill the layer's points, then those points and the unreduced samples
// are drawn alike and compared pixel by pixel.
TEST(ChartLayer2DLine, ReducedLineDrawsTheSamePixelsAsTheFullLine)
{
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    // The spikes last one or two samples, so a reduction that skips samples would lose them. The
    // noise turns by 12345.678 * 5e-4 = 6.173 radians a sample, 0.11 short of a full turn, so the
    // samples show a wave of about 57 samples: 0.0285 in X, or 0.86 pixel at 30 pixels a unit. It
    // may therefore keep 0.2 of its points.
    const LineCase cases[] = {
        {"sine", [](double t) { return std::sin(t * 3.0); }, -1.2, 1.2, 10.0, 5e-4},
        {"steep sine", [](double t) { return std::sin(t * 40.0); }, -1.2, 1.2, 10.0, 5e-4},
        {"steps", [](double t) { return std::floor(t * 2.0) / 20.0; }, -0.1, 1.1, 10.0, 1e-3, false},
        {"stairs of a sine", [](double t) { return std::sin(t); }, -1.2, 1.2, 10.0, 2e-2, false},
        {"spikes", [](double t) { return std::fmod(t, 0.731) < 6e-4 ? 40.0 : std::cos(t); }, -1.5, 1.5, 10.0, 5e-4},
        {"NaN breaks", [](double t) { return std::fmod(t, 1.3) < 0.05 ? NaN : std::sin(t * 5.0); }, -1.2, 1.2, 10.0, 5e-4},
        {"off the plot", [](double t) { return 3.0 * std::sin(t * 2.0); }, -1.0, 1.0, 10.0, 5e-4},
        // A period about a pixel wide: its turns stay.
        {"noise", [](double t) { return std::sin(t * 12345.678) * std::sin(t * 0.3); }, -1.2, 1.2, 10.0, 5e-4, true, 0.2},
        {"sparse", [](double t) { return std::sin(t); }, -1.2, 1.2, 10.0, 0.25},
        // Rising on both sides of a bend inside one column.
        {"kink", [](double t) { return std::max(0.1 * t, 30.0 * t - 150.7) - 1.0; }, -1.2, 1.2, 10.0, 5e-4},
    };
    for (const LineCase& c : cases) {
        for (const bool xIsParameter : {true, false}) {
            auto x = std::make_shared<ChartAxis>();
            x->rangeMax = 10.0;
            auto y = std::make_shared<ChartAxis>();
            y->horizontal = false;
            y->rangeMin = c.yMin;
            y->rangeMax = c.yMax;
            auto data = std::make_shared<ChartDataSet>();
            // Both give X = t, but the lambda is a different callable from ChartDataSet::identity,
            // so the layer has no sign that X is the parameter.
            const ChartDataSet::Function parameter =
                xIsParameter ? ChartDataSet::Function(ChartDataSet::identity) : [](double t) { return t; };
            data->columns.push_back({parameter, parameter, x});
            // The third curve property, the inverse, is missing for Y: drawing needs just the
            // forward direction.
            data->columns.push_back({c.y, nullptr, y});
            data->parameterEnd = c.end;
            data->step = c.step;
            Chart2D chart;
            auto layer = std::make_shared<ChartLayer2DLine>(data);
            layer->setStraightSegments(c.straight);
            chart.addLayer(layer);

            wxBitmap bitmap(360, 240, 24);
            ChartRendererGC renderer;
            renderer.begin(bitmap);
            // Layout comes before paint and takes the renderer too, as the room for labels depends
            // on its text sizes. plotRect() is read after both.
            chart.layout(wxRect(0, 0, 360, 240), renderer);
            chart.paint(renderer);
            renderer.end();
            const wxRect plot = chart.plotRect();
            // A plot squeezed to almost nothing would make two blank images that match.
            ASSERT_GT(plot.width, 100) << c.what;

            std::vector<std::vector<wxPoint2DDouble>> reduced;
            const auto& points = layer->points();
            const auto& starts = layer->lineStarts();
            // lineStarts() holds the index of each line's first point in the one shared list; a
            // line ends where the next begins, and the last at the end of the list.
            for (std::size_t i = 0; i < starts.size(); ++i)
                reduced.emplace_back(points.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                                     i + 1 < starts.size() ? points.begin() + static_cast<std::ptrdiff_t>(starts[i + 1])
                                                           : points.end());
            const auto full = fullLines(*layer);
            std::size_t fullCount = 0;
            for (const auto& line : full)
                fullCount += line.size();
            // A step of 5e-4 over 0 to 10 gives about 20000 samples for fewer than 360 columns, of
            // which at most a tenth may stay. The two coarse cases, with steps of 0.02 and 0.25,
            // have too few samples to demand a saving.
            if (c.step < 0.01) {
                EXPECT_LT(static_cast<double>(points.size()), c.drawnShare * static_cast<double>(fullCount))
                    << c.what << ": the line is not reduced";
            }

            const wxImage want = drawLines(full, plot);
            const wxImage got = drawLines(reduced, plot);
            const int difference = largestDifference(want, got);
            EXPECT_LE(difference, ReducedLineTolerance) << c.what << (xIsParameter ? " (X the parameter)" : "");
            // Both images are kept on a failure, because the largest difference alone doesn't say
            // where the lines part.
            if (difference > ReducedLineTolerance) {
                std::filesystem::create_directories(testsupport::screenshotFolder());
                want.SaveFile(wxString((testsupport::screenshotFolder() / (std::string("reduced_") + c.what + "_full.png")).string()), wxBITMAP_TYPE_PNG);
                got.SaveFile(wxString((testsupport::screenshotFolder() / (std::string("reduced_") + c.what + "_drawn.png")).string()), wxBITMAP_TYPE_PNG);
            }
        }
    }
}

class Chart2DViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<Owned<wxFrame>>(new wxFrame(nullptr, wxID_ANY, L"Chart", wxPoint(40, 40), wxSize(520, 400)));
        frame()->CreateStatusBar();
        // setMainStatusText() writes to the status bar of the top window, so without this the
        // cursor text would go nowhere.
        wxTheApp->SetTopWindow(frame());
        // The frame is the parent and deletes the view with itself, so m_view is a plain pointer
        // and must not be used after TearDown().
        m_view = new Chart2DView(frame());
        auto* const sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_view, 1, wxEXPAND);
        frame()->SetSizer(sizer);
    }

    void TearDown() override
    {
        // The application must not keep a pointer to the frame once it is gone.
        wxTheApp->SetTopWindow(nullptr);
        m_frame.reset();
    }

    wxFrame* frame() const { return m_frame->get(); }
    std::string status() const { return frame()->GetStatusBar()->GetStatusText(0).ToStdString(); }

    // What the channel editors set up: X the identity both ways over 0 to 5, Y = 2x.
    void addConversion()
    {
        auto data = std::make_shared<ChartDataSet>();
        auto x = std::make_shared<ChartAxis>();
        x->rangeMax = 5;
        x->title = L"Input";
        auto y = std::make_shared<ChartAxis>();
        y->horizontal = false;
        y->verticalTitle = true;
        y->rangeMax = 10;
        y->title = L"Output";
        const auto identity = [](double v) { return v; };
        data->columns.push_back({identity, identity, x});
        // The inverse of Y is v / 2, to match 2 * t; with the range 0 to 10 the line runs from
        // corner to corner.
        data->columns.push_back({[](double t) { return 2 * t; }, [](double v) { return v / 2; }, y});
        data->parameterEnd = 5;
        data->step = 1;
        m_view->chart().addLayer(std::make_shared<ChartLayer2DLine>(data));
        // Comes after the layer is added, so that the colours are applied to the complete chart.
        m_view->refreshColours();
    }

    // The canvas paints its base layer into a bitmap of the view's size.
    wxBitmap paintOnce()
    {
        const wxSize size = m_view->GetClientSize();
        // A bitmap needs at least one pixel each way, and the view may have been shrunk to
        // nothing.
        wxBitmap target(std::max(size.GetWidth(), 1), std::max(size.GetHeight(), 1), 24);
        wxMemoryDC dc(target);
        m_view->canvas().paint(dc, false);
        // Deselects the bitmap so that it can be read and returned freely.
        dc.SelectObject(wxNullBitmap);
        return target;
    }

    // The plot rectangle comes from a paint, hence the paint here before anything asks for it. A
    // failing ASSERT leaves just this function, and the calling test goes on.
    void show()
    {
        frame()->Show();
        frame()->Layout();
        paintOnce();
        // The cursor tests need the middle pixel of the plot to be exactly half way.
        if (m_view->chart().plotRect().width % 2 != 0) {
            // One more pixel of frame width makes an odd plot width even. With 430 pixels the
            // middle is 215 / 430 * 5 = 2.5, but with 431 it would be 2.494.
            frame()->SetSize(frame()->GetSize() + wxSize(1, 0));
            frame()->Layout();
            // The layer painted at the old size has to be thrown away, or the new paint could
            // reuse it.
            m_view->canvas().invalidateAll();
            paintOnce();
        }
        ASSERT_EQ(m_view->chart().plotRect().width % 2, 0);
    }

    std::unique_ptr<Owned<wxFrame>> m_frame;
    Chart2DView* m_view = nullptr;
};

TEST_F(Chart2DViewTest, MotionShowsTheValuesUnderTheMouse)
{
    addConversion();
    show();
    const wxRect plot = m_view->chart().plotRect();
    ASSERT_GT(plot.width, 100);

    // A text already there proves that the motion replaced it, or cleared it further down.
    frame()->SetStatusText(L"old", 0);
    testgui::sendMouse(m_view, wxEVT_MOTION, wxPoint(plot.x + plot.width / 2, plot.y + plot.height / 2));
    EXPECT_EQ(status(), "X = 2.5, Y = 5");

    // Over the axes, the titles or the margin: cleared. One pixel around the plot still counts.
    for (const wxPoint& outside : {wxPoint(2, 2), wxPoint(plot.x - 3, plot.y + 10), wxPoint(plot.x + 10, plot.GetBottom() + 5)}) {
        frame()->SetStatusText(L"old", 0);
        testgui::sendMouse(m_view, wxEVT_MOTION, outside);
        EXPECT_EQ(status(), "") << outside.x << ", " << outside.y;
    }
    testgui::sendMouse(m_view, wxEVT_MOTION, wxPoint(plot.x, plot.y));
    // This is the top left corner, where the Y axis reads 10. Y is thus the line's value at the
    // mouse's X and does not depend on the mouse's height.
    EXPECT_EQ(status(), "X = 0, Y = 0");
    testgui::sendMouse(m_view, wxEVT_MOTION, wxPoint(plot.x - 1, plot.y));
    // One pixel is 5 / width in X and 10 / width in Y. At 430 pixels that is 0.0116 and 0.0233,
    // shown as 0.01 and 0.02. The texts hold for plots of a little over 400 up to 666 pixels.
    EXPECT_EQ(status(), "X = -0.01, Y = -0.02");
    testgui::sendMouse(m_view, wxEVT_MOTION, wxPoint(plot.x - 2, plot.y));
    EXPECT_EQ(status(), "");

    testgui::sendMouse(m_view, wxEVT_MOTION, wxPoint(plot.x + plot.width / 2, plot.y + 1));
    // There must be a text first, or the check after the mouse leaves would pass without anything
    // being cleared.
    ASSERT_NE(status(), "");
    testgui::sendMouse(m_view, wxEVT_LEAVE_WINDOW, wxPoint(-1, -1));
    EXPECT_EQ(status(), "");
}

TEST_F(Chart2DViewTest, WithoutLayersNothingIsWritten)
{
    show();
    const wxRect plot = m_view->chart().plotRect();
    frame()->SetStatusText(L"", 0);
    testgui::sendMouse(m_view, wxEVT_MOTION, wxPoint(plot.x + plot.width / 2, plot.y + plot.height / 2));
    EXPECT_EQ(status(), "");
    // Asks the view directly, since an empty status bar alone can't tell an empty text from an
    // event that did not arrive.
    EXPECT_EQ(m_view->cursorText(wxPoint(plot.x + 5, plot.y + 5)), "");
}

TEST_F(Chart2DViewTest, RefreshColoursPaintsTheNewBackground)
{
    addConversion();
    show();
    m_view->SetBackgroundColour(wxColour(10, 200, 30));
    m_view->SetForegroundColour(wxColour(200, 10, 30));
    // The chart has a palette of its own, and this call brings the view's new colours into it.
    m_view->refreshColours();
    EXPECT_EQ(m_view->chart().palette()[Chart2D::Background], wxColour(10, 200, 30));
    EXPECT_EQ(m_view->chart().palette()[Chart2D::Text], wxColour(200, 10, 30));
    const wxBitmap shown = paintOnce();
    // Checks the cached layer and the bitmap painted from it separately, so a stale cache and a
    // wrong copy can be told apart.
    EXPECT_EQ(pixelAt(m_view->canvas().baseLayer().bitmap.bitmap(), 1, 1), wxColour(10, 200, 30));
    EXPECT_EQ(pixelAt(shown, 1, 1), wxColour(10, 200, 30));
    // The plot keeps the theme's plot background.
    const wxRect plot = m_view->chart().plotRect();
    // Two pixels in from the corner keeps clear of the plot's edge, and the line starts at the
    // opposite corner, bottom left.
    EXPECT_EQ(pixelAt(shown, plot.x + 2, plot.y + 2), m_view->chart().palette()[Chart2D::PlotBackground]);
}

TEST_F(Chart2DViewTest, BadDataAndEmptySizesPaintWithoutThrowing)
{
    // Each part is bad in its own way: an infinite start, a range without extent, a step that is
    // not a number and a root that is NaN below 2.5. Layout, paint and mouse have to cope with all
    // of them together.
    auto data = std::make_shared<ChartDataSet>();
    auto x = std::make_shared<ChartAxis>();
    x->rangeMin = -std::numeric_limits<double>::infinity();
    x->rangeMax = 1e300;
    auto y = std::make_shared<ChartAxis>();
    y->horizontal = false;
    y->rangeMin = y->rangeMax = 3;
    data->columns.push_back({[](double t) { return t; }, nullptr, x});
    data->columns.push_back({[](double t) { return std::sqrt(t - 2.5); }, nullptr, y});
    data->parameterEnd = 1e300;
    data->step = std::numeric_limits<double>::quiet_NaN();
    m_view->chart().addLayer(std::make_shared<ChartLayer2DLine>(data));
    show();
    testgui::sendMouse(m_view, wxEVT_MOTION, wxPoint(100, 100));
    m_view->SetMinSize(wxSize(0, 0));
    // Takes the view out of the sizer without deleting it, so a later layout can't give it its
    // size back.
    frame()->GetSizer()->Clear();
    m_view->SetSize(0, 0);
    m_view->canvas().invalidateAll();
    EXPECT_NO_THROW(paintOnce());
    // With no plot area left, turning a pixel into a value has nothing to divide by, and the event
    // still has to pass.
    testgui::sendMouse(m_view, wxEVT_MOTION, wxPoint(0, 0));
}

namespace {

void shootChartView(bool dark)
{
    // Colours and theme are set before the frame is made. Being locals declared first, they are
    // also destroyed last and outlive the windows that use them.
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme theme(dark ? 1 : 0);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Chart", wxPoint(60, 60), wxSize(520, 400)));
    frame->CreateStatusBar();
    auto* const view = new Chart2DView(frame.get());
    auto data = std::make_shared<ChartDataSet>();
    auto x = std::make_shared<ChartAxis>();
    x->rangeMin = -1;
    x->rangeMax = 5;
    x->title = L"Input (V)";
    auto y = std::make_shared<ChartAxis>();
    y->horizontal = false;
    y->verticalTitle = true;
    y->rangeMin = -20;
    y->rangeMax = 120;
    y->title = L"Output (kPa)";
    data->columns.push_back({[](double t) { return t; }, [](double v) { return v; }, x});
    // Leaves the range at both ends, with about -31 at t = -1 and 125 at t = 5 against -20 to 120,
    // so the picture also shows the line cut at the plot's edge.
    data->columns.push_back({[](double t) { return 25 * t - 5 + 8 * std::sin(3 * t); }, nullptr, y});
    data->parameterStart = -1;
    data->parameterEnd = 5;
    // 6 / 0.01 makes about 600 samples, enough for the sine to look smooth.
    data->step = 0.01;
    view->chart().addLayer(std::make_shared<ChartLayer2DLine>(data));
    view->refreshColours();
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    // An empty result means that no picture was saved.
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), dark ? "chartview_dark" : "chartview").empty());
}

} // namespace

TEST(Chart2DViewScreenshots, LightAndDark)
{
    shootChartView(false);
    shootChartView(true);
}

TEST(MainStatusText, NeedsATopFrameWithAStatusBar)
{
    Owned<wxFrame> bare(new wxFrame(nullptr, wxID_ANY, L"No status bar"));
    Owned<wxFrame> framed(new wxFrame(nullptr, wxID_ANY, L"Status bar"));
    // Two fields, so the test can see that the text goes to the first and leaves the second alone.
    framed->CreateStatusBar(2);
    framed->SetStatusText(L"kept", 1);
    wxTheApp->SetTopWindow(bare.get());
    // The top frame has no status bar, so the text is dropped and does not find its way to the
    // other frame.
    setMainStatusText(L"lost");
    EXPECT_EQ(framed->GetStatusBar()->GetStatusText(0), "");
    wxTheApp->SetTopWindow(framed.get());
    setMainStatusText(L"shown");
    EXPECT_EQ(framed->GetStatusBar()->GetStatusText(0), "shown");
    EXPECT_EQ(framed->GetStatusBar()->GetStatusText(1), "kept");
    // Cleared before the frames go out of scope, so no later test meets a top window that is gone.
    wxTheApp->SetTopWindow(nullptr);
}
