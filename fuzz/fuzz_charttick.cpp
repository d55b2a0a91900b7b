// Chart axes and line sampling from the numbers users type into conversions: any range, pixel
// length and format gives a bounded set of ticks whose iteration ends, labels of sane length
// and positions that fit an int; any parameter range and step gives a bounded, finite sampling
// that ends at the parameter end. A new generator measures "00" on the screen: run it under
// xvfb-run.
#include "fuzz_support.h"

#include "gui/charts/kelm_gui_wx_axistickgen.h"
#include "gui/charts/kelm_gui_wx_chart2d.h"

#include <wx/app.h>
#include <wx/init.h>

#if __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#endif

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

namespace {

using namespace kelm::gui::wx;

// Text extents without a font: 7 pixels a character, 13 high.
class FixedMetrics : public AxisTickGenMetrics
{
public:
    void begin() override { ++m_depth; }
    void end() override { --m_depth; }
    wxSize textExtent(const kelm::String& text) override { return wxSize(7 * static_cast<int>(text.length()), 13); }
    int depth() const { return m_depth; }

private:
    int m_depth = 0;
};

// Raw doubles reach NaN and infinities; the table reaches the edges that matter more often.
double number(fuzz::Input& in)
{
    static constexpr double Special[] = {0.0,     1.0,     -1.0,    0.5,     5.0,    600.0,   3600.0, 1e300,
                                         -1e300,  1e-300,  4.9e-324, 1e15,   1e9,    -3.5,    3.5,    59.96,
                                         std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    if (in.flag())
        return Special[in.below(std::size(Special))];
    return in.value<double>();
}

std::string describe(double min, double max, unsigned length)
{
    return std::to_string(min) + " to " + std::to_string(max) + " on " + std::to_string(length);
}

// Started once: a generator measures its default label spacing on the screen. The toolkit
// and the font configuration keep some of what they allocate at start beyond their own
// reach, so this runs with leak tracking off, and measures once so that no input pays for it.
void startToolkit()
{
    static const bool started = [] {
#if __has_include(<sanitizer/lsan_interface.h>)
        __lsan_disable();
#endif
        static int argc = 1;
        static char name[] = "fuzz_charttick";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp()); // the toolkit owns its application object
        const bool ok = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
        if (ok)
            AxisTickGen warm;
#if __has_include(<sanitizer/lsan_interface.h>)
        __lsan_enable();
#endif
        return ok;
    }();
    if (!started)
        std::abort();
}

void ticks(fuzz::Input& in)
{
    startToolkit();
    const double min = number(in);
    const double max = number(in);
    const unsigned length = in.flag() ? in.value<unsigned>() : static_cast<unsigned>(in.below(2000));
    const bool time = in.flag();
    const bool horizontal = in.flag();
    const bool logarithmic = in.flag();
    auto metrics = std::make_shared<FixedMetrics>();
    AxisTickGen gen;
    gen.setLabelSpacing(40 + static_cast<int>(in.below(200)), 40 + static_cast<int>(in.below(200)));
    gen.setAutoDecimals(in.flag());
    gen.setRotatedLabels(in.flag());
    gen.setup(min, max, length, metrics, time, horizontal, logarithmic);
    const std::string what = describe(min, max, length);
    FUZZ_CHECK(metrics->depth() == 0, "begin without end for " + what);
    FUZZ_CHECK(gen.tickCount() >= 0 && gen.tickCount() <= 100000, "tick count " + std::to_string(gen.tickCount()) + " for " + what);
    FUZZ_CHECK(gen.labelSkip() >= 1, "label skip below 1 for " + what);

    gen.restart();
    bool minor = false;
    bool labelled = false;
    int position = 0;
    int reported = 0;
    while (gen.next(minor, labelled, position)) {
        ++reported;
        FUZZ_CHECK(reported <= gen.tickCount() + 1, "the iteration does not end for " + what);
        if (labelled) {
            const kelm::String text = gen.labelText(reported - 1);
            FUZZ_CHECK(text.length() < 400, "a label of " + std::to_string(text.length()) + " characters for " + what);
        }
    }
    (void)gen.zeroPosition();
    FUZZ_CHECK(gen.longestLabel().length() < 400, "a longest label too long for " + what);
}

void sampling(fuzz::Input& in)
{
    const double start = number(in);
    const double end = number(in);
    const double step = number(in);
    std::size_t count = 0;
    double last = std::numeric_limits<double>::quiet_NaN();
    bool finite = true;
    ChartLayer2DLine::sampleParameters(start, end, step, [&](double t) {
        ++count;
        finite = finite && std::isfinite(t);
        last = t;
    });
    const std::string what = std::to_string(start) + " to " + std::to_string(end) + " by " + std::to_string(step);
    FUZZ_CHECK(count <= ChartLayer2DLine::MaxSamples + 1, std::to_string(count) + " samples for " + what);
    FUZZ_CHECK(finite, "a sample that is not finite for " + what);
    if (std::isfinite(start) && std::isfinite(end))
        FUZZ_CHECK(count >= 1 && last == end, "the sampling does not end at the end for " + what);
    else
        FUZZ_CHECK(count == 0, "samples of a range that is not finite for " + what);
}

} // namespace

namespace fuzz {

std::vector<Bytes> seeds()
{
    return {Bytes{0, 0, 0, 0, 0}, Bytes{0, 1, 13, 1, 14, 0, 200, 0, 0, 0}, Bytes{1, 1, 0, 1, 4, 1, 0},
            Bytes{0, 1, 5, 1, 6, 1, 0xff, 0xff, 0xff, 0x7f, 1, 0, 0}};
}

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    if (in.flag())
        sampling(in);
    else
        ticks(in);
    return 0;
}
