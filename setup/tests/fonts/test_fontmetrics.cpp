// Font metrics: the cache of one text, line counting with a crop height, and how bitmap
// and vector fonts measure.
#include "fonts/setup_fontmanager.h"
#include "fonts/test_fontconfigscope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector, not an error. Measurers and engines are
// handed pointers into the result, so it has to stay alive as long as they do.
std::vector<std::uint8_t> dejaVuSansBytes()
{
    std::ifstream in(DejaVuFolder + "/DejaVuSans.ttf", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts the measurements that reach the font.
class CountingMeasurer : public GaugeTextMeasurer
{
public:
    // The unnamed namespace keeps this class apart from the one of the same name in the other font
    // test, which reports a different height.
    explicit CountingMeasurer(int& extentCalls) : m_extentCalls(extentCalls) {}

    TextExtent extent(const kelm::String& text) override
    {
        ++m_extentCalls;
        // 17 differs from the font size of 18 used below, so a height taken from the font instead
        // of the measurer would show.
        return {static_cast<int>(text.length()) * 10, 17};
    }
    int lineHeight() override { return 17; }

private:
    int& m_extentCalls;
};

// A cropY of 0 means no crop height.
kelm::GaugeFont croppedFont(std::int16_t cropY)
{
    kelm::GaugeFont font(L"DejaVu Sans", 18);
    font.cropY = cropY;
    return font;
}

// The height is the crop times one more than the number of line feeds: "A\n\nB\n" has 3, so crop 5
// gives 4 * 5 = 20. The empty text still counts as one line.
TEST(FontMetrics, CropHeightTimesLinesReplacesTheMeasuredHeight)
{
    struct Case
    {
        std::int16_t cropY;
        const wchar_t* text;
        int height;
    };
    const Case cases[] = {
        {0, L"A\nB", 17},      // without a crop height a line feed is only a character
        {20, L"A\nB", 40},
        {20, L"A", 20},
        {5, L"A\n\nB\n", 20},  // every line feed adds a line, trailing ones too
        {7, L"", 7},
        {-3, L"A\nB", -6},     // a negative crop is taken as it stands
    };
    for (const Case& c : cases) {
        int calls = 0;
        FontMetricsImplWxGdi metrics(croppedFont(c.cropY), std::make_unique<CountingMeasurer>(calls));
        kelm::String text(c.text);
        TextExtent extent = metrics.textExtent(text);
        EXPECT_EQ(extent.height, c.height) << "crop " << c.cropY << " text " << text.toUtf8();
        // Cropping leaves the width alone, and line feeds count as characters: "A\nB" is 30 wide.
        EXPECT_EQ(extent.width, static_cast<int>(text.length()) * 10) << text.toUtf8();
        // Any crop other than 0 replaces the line height, a negative one included.
        EXPECT_EQ(metrics.lineHeight(), c.cropY != 0 ? c.cropY : 17);
        EXPECT_EQ(metrics.textHeight(), metrics.lineHeight());
    }
}

// The engine's fractional width is cut towards zero, not rounded, while the height is the same 21
// for every text.
TEST(VectorTextMeasurer, DejaVuSansAt18PixelsIsTwentyOneHighAndTruncatesTheEngineWidth)
{
    const std::vector<std::uint8_t> bytes = dejaVuSansBytes();
    ASSERT_FALSE(bytes.empty());
    kelm::GaugeFont font(L"DejaVu Sans", 18);
    font.embedded = true;
    VectorTextMeasurer measurer(font, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(measurer.lineHeight(), 21);

    FreeTypeTextEngine engine;
    int index = engine.addFont("DejaVu Sans", bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // Must be the same size as the measurer's font, or the widths could not be compared.
    ASSERT_TRUE(engine.selectFont(index, 18, 0));
    for (const char* text : {"AV", "Hello, World", "A\nB", "\xC3\xA9t\xC3\xA9"}) {
        TextExtent extent = measurer.extent(kelm::String::fromUtf8(text));
        double width = engine.textWidth(text);
        EXPECT_EQ(extent.width, static_cast<int>(std::trunc(width))) << text;
        EXPECT_GT(extent.width, 0) << text;
        EXPECT_EQ(extent.height, 21) << text;   // one line height, line feeds or not
    }
    // An empty text has no width but keeps the full line height.
    EXPECT_EQ(measurer.extent(L""), (TextExtent{0, 21}));
}

// The measurer can be constructed over unusable data and then reports zeros, so its user needs no
// separate check.
TEST(VectorTextMeasurer, WithoutAUsableFileEverythingMeasuresZero)
{
    const std::vector<std::uint8_t> garbage(4096, 0x5A);
    const std::vector<std::uint8_t> bytes = dejaVuSansBytes();
    kelm::GaugeFont font(L"DejaVu Sans", 18);
    font.embedded = true;
    struct Case
    {
        const char* what;
        const std::uint8_t* data;
        std::uint32_t size;
        std::uint32_t faceIndex;
    };
    const Case cases[] = {
        {"no file", nullptr, 0, 0},
        {"bytes FreeType refuses", garbage.data(), static_cast<std::uint32_t>(garbage.size()), 0},
        {"a truncated file", bytes.data(), 200, 0},
        {"a face the file lacks", bytes.data(), static_cast<std::uint32_t>(bytes.size()), 5},
    };
    for (const Case& c : cases) {
        // The index goes in through the font, so it is set before the measurer is made. The
        // complete file fails only because of index 5, as index 0 is the one measured in the test
        // above.
        font.freetypeFaceIndex = c.faceIndex;
        VectorTextMeasurer measurer(font, c.data, c.size);
        EXPECT_EQ(measurer.lineHeight(), 0) << c.what;
        EXPECT_EQ(measurer.extent(L"AB"), (TextExtent{0, 0})) << c.what;
    }
}

// The metrics are shared and must hold what they measure with, since the manager that made them is
// gone by the time they are asked.
TEST(FontManagerMetrics, MetricsOutliveTheirManager)
{
    // A plain TEST has no fixture to restrict Fontconfig, so it does so itself, and for longer
    // than the manager lives.
    FontConfigScope fontConfig({DejaVuFolder});
    std::shared_ptr<FontMetricsImpl> bitmap;
    std::shared_ptr<FontMetricsImpl> vector;
    {
        FontManagerWx manager(nullptr, FontManagerWx::Mode::Screen);
        bitmap = manager.metrics(kelm::GaugeFont(L"DejaVu Sans", 18));
        kelm::GaugeFont vectorFont(L"DejaVuSans.ttf", 18);
        vectorFont.embedded = true;
        vectorFont.cropY = 9;
        vector = manager.metrics(vectorFont);
    }
    EXPECT_EQ(bitmap->lineHeight(), 18);
    EXPECT_GT(bitmap->textExtent(L"Hello").width, 0);
    // There is no resource access, so the height comes from the crop alone: 2 lines of 9.
    EXPECT_EQ(vector->textExtent(L"A\nB").height, 18);
}

} // namespace
