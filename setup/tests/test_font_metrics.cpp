// Font metrics: the cache of one text, line counting with a crop height, and how bitmap
// and vector fonts measure.
#include "setup_font_manager.h"
#include "setup_setup.h"
#include "test_fontconfig_scope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<std::uint8_t> dejaVuSansBytes()
{
    std::ifstream in(DejaVuFolder + "/DejaVuSans.ttf", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts the measurements that reach the font.
class CountingMeasurer : public GaugeTextMeasurer
{
public:
    explicit CountingMeasurer(int& extentCalls) : m_extentCalls(extentCalls) {}

    TextExtent extent(const kelm::String& text) override
    {
        ++m_extentCalls;
        return {static_cast<int>(text.length()) * 10, 17};
    }
    int lineHeight() override { return 17; }

private:
    int& m_extentCalls;
};

kelm::GaugeFont croppedFont(std::int16_t cropY)
{
    kelm::GaugeFont font(L"DejaVu Sans", 18);
    font.cropY = cropY;
    return font;
}

TEST(FontMetrics, SameTextTwiceIsMeasuredOnceAndOnlyTheLastTextIsKept)
{
    int calls = 0;
    FontMetricsImplWxGdi metrics(croppedFont(0), std::make_unique<CountingMeasurer>(calls));
    EXPECT_EQ(metrics.textExtent(L"AB"), (TextExtent{20, 17}));
    EXPECT_EQ(metrics.textExtent(L"AB"), (TextExtent{20, 17}));
    EXPECT_EQ(calls, 1);
    metrics.textExtent(L"ABC");
    metrics.textExtent(L"AB");
    EXPECT_EQ(calls, 3);
    // Letter case makes a different text.
    metrics.textExtent(L"ab");
    EXPECT_EQ(calls, 4);
}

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
        EXPECT_EQ(extent.width, static_cast<int>(text.length()) * 10) << text.toUtf8();
        EXPECT_EQ(metrics.lineHeight(), c.cropY != 0 ? c.cropY : 17);
        EXPECT_EQ(metrics.textHeight(), metrics.lineHeight());
    }
}

TEST(FontMetrics, CharWidthIsTheWidthOfTheOneCharacterText)
{
    int calls = 0;
    FontMetricsImplWxGdi metrics(croppedFont(0), std::make_unique<CountingMeasurer>(calls));
    EXPECT_EQ(metrics.charWidth(L'W'), 10);
}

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
    ASSERT_TRUE(engine.selectFont(index, 18, 0));
    for (const char* text : {"AV", "Hello, World", "A\nB", "\xC3\xA9t\xC3\xA9"}) {
        TextExtent extent = measurer.extent(kelm::String::fromUtf8(text));
        double width = engine.textWidth(text);
        EXPECT_EQ(extent.width, static_cast<int>(std::trunc(width))) << text;
        EXPECT_GT(extent.width, 0) << text;
        EXPECT_EQ(extent.height, 21) << text;   // one line height, line feeds or not
    }
    EXPECT_EQ(measurer.extent(L""), (TextExtent{0, 21}));
}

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
        font.freetypeFaceIndex = c.faceIndex;
        VectorTextMeasurer measurer(font, c.data, c.size);
        EXPECT_EQ(measurer.lineHeight(), 0) << c.what;
        EXPECT_EQ(measurer.extent(L"AB"), (TextExtent{0, 0})) << c.what;
    }
}

// Hands out DejaVu Sans for one font name and remembers what it was asked for.
class FontFileDouble : public ISetupResourceAccess
{
public:
    FontFileDouble() : m_bytes(dejaVuSansBytes()) {}

    const DisplayDefinition& displayDefinition() const override { return m_display; }
    FontData fontData(const kelm::String& fontName, std::int32_t style) const override
    {
        asked.emplace_back(fontName, style);
        if (fontName != L"DejaVuSans.ttf")
            return {};
        return {m_bytes.data(), static_cast<std::uint32_t>(m_bytes.size()), 0};
    }

    mutable std::vector<std::pair<kelm::String, std::int32_t>> asked;

private:
    DisplayDefinition m_display;
    std::vector<std::uint8_t> m_bytes;
};

kelm::GaugeFont vectorFont(const wchar_t* name, std::int16_t cropY = 0)
{
    kelm::GaugeFont font(name, 18);
    font.embedded = true;
    font.embeddedDisplayName = L"DejaVu Sans";
    font.embeddedRefIndex = 3;
    font.cropY = cropY;
    return font;
}

TEST(FontManagerMetrics, VectorFontsMeasureTheEmbeddedFileOfTheirNameAndReferenceIndex)
{
    FontConfigScope fontConfig({DejaVuFolder});
    FontFileDouble files;
    FontManagerWx manager(&files, FontManagerWx::Mode::Screen);

    FontData data = manager.fontData(vectorFont(L"DejaVuSans.ttf"));
    EXPECT_NE(data.data, nullptr);
    ASSERT_FALSE(files.asked.empty());
    EXPECT_EQ(files.asked.back(), std::make_pair(kelm::String(L"DejaVuSans.ttf"), std::int32_t{3}));

    std::shared_ptr<FontMetricsImpl> metrics = manager.metrics(vectorFont(L"DejaVuSans.ttf"));
    EXPECT_EQ(metrics->lineHeight(), 21);
    TextExtent extent = metrics->textExtent(L"AV");
    EXPECT_GT(extent.width, 0);
    EXPECT_EQ(extent.height, 21);
    EXPECT_EQ(metrics->textExtent(L"A\nB").height, 21);
}

TEST(FontManagerMetrics, VectorFontWithoutItsFileMeasuresZeroUnlessCropped)
{
    FontConfigScope fontConfig({DejaVuFolder});
    FontFileDouble files;
    FontManagerWx withFiles(&files, FontManagerWx::Mode::Screen);
    FontManagerWx withoutAccess(nullptr, FontManagerWx::Mode::Display);

    EXPECT_EQ(withoutAccess.fontData(vectorFont(L"DejaVuSans.ttf")).data, nullptr);
    EXPECT_EQ(withoutAccess.fontData(vectorFont(L"DejaVuSans.ttf")).size, 0u);

    for (FontManagerWx* manager : {&withFiles, &withoutAccess}) {
        const wchar_t* name = manager == &withFiles ? L"NotEmbedded.ttf" : L"DejaVuSans.ttf";
        std::shared_ptr<FontMetricsImpl> plain = manager->metrics(vectorFont(name));
        EXPECT_EQ(plain->textExtent(L"AB"), (TextExtent{0, 0}));
        EXPECT_EQ(plain->lineHeight(), 0);

        std::shared_ptr<FontMetricsImpl> cropped = manager->metrics(vectorFont(name, 12));
        EXPECT_EQ(cropped->lineHeight(), 12);
        EXPECT_EQ(cropped->textExtent(L"AB"), (TextExtent{0, 12}));
        EXPECT_EQ(cropped->textExtent(L"A\nB"), (TextExtent{0, 24}));
    }
}

TEST(FontManagerMetrics, BitmapFontsMeasureTheWholeTextAsOneNativeLine)
{
    FontConfigScope fontConfig({DejaVuFolder});
    FontManagerWx manager(nullptr, FontManagerWx::Mode::Display);
    kelm::GaugeFont font(L"DejaVu Sans", 18);
    std::shared_ptr<NativeFont> native = manager.createFont(font);
    ASSERT_TRUE(native && native->isOk());

    std::shared_ptr<FontMetricsImpl> metrics = manager.metrics(font);
    EXPECT_EQ(metrics->lineHeight(), 18);
    std::optional<TextExtent> expected = native->textExtent(L"A\nB");
    ASSERT_TRUE(expected);
    EXPECT_EQ(metrics->textExtent(L"A\nB"), *expected);
    EXPECT_EQ(expected->height, 18);
    EXPECT_GT(expected->width, native->textExtent(L"AB")->width);   // the line feed has a width

    font.cropY = 20;
    std::shared_ptr<FontMetricsImpl> cropped = manager.metrics(font);
    EXPECT_EQ(cropped->textExtent(L"A\nB"), (TextExtent{expected->width, 40}));
    EXPECT_EQ(cropped->lineHeight(), 20);
}

TEST(FontManagerMetrics, MetricsOutliveTheirManager)
{
    FontConfigScope fontConfig({DejaVuFolder});
    std::shared_ptr<FontMetricsImpl> bitmap;
    std::shared_ptr<FontMetricsImpl> vector;
    {
        FontFileDouble files;
        FontManagerWx manager(&files, FontManagerWx::Mode::Screen);
        bitmap = manager.metrics(kelm::GaugeFont(L"DejaVu Sans", 18));
        vector = manager.metrics(vectorFont(L"NotEmbedded.ttf", 9));
    }
    EXPECT_EQ(bitmap->lineHeight(), 18);
    EXPECT_GT(bitmap->textExtent(L"Hello").width, 0);
    EXPECT_EQ(vector->textExtent(L"A\nB").height, 18);
}

} // namespace
