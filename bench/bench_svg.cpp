// SVG icons: a set of 27 icon documents parsed and drawn at the three icon sizes, one busy
// icon drawn at the six display scales, and a large document read in one pass. The icons are
// generated, the same on every run: the program's own icon set takes their place once its
// files ship.
#include "gui/icons/kelm_gui_svgdocument.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using kelm::gui::wx::SvgDocument;
using kelm::gui::wx::SvgRect;

// Shapes of an icon in a 24 x 24 view box: curved paths, strokes, rounded rectangles,
// circles, and fills of both gradient kinds.
class IconWriter
{
public:
    explicit IconWriter(unsigned seed) : m_random(seed) {}

    std::string icon(int paths)
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">\n<defs>\n";
        text += "<linearGradient id=\"lin\" x1=\"0\" y1=\"0\" x2=\"24\" y2=\"24\" gradientUnits=\"userSpaceOnUse\">"
                "<stop offset=\"0\" style=\"stop-color:#3a7bd5;stop-opacity:1\"/>"
                "<stop offset=\"0.6\" style=\"stop-color:#00d2ff\"/>"
                "<stop offset=\"1\" stop-color=\"#ffffff\"/></linearGradient>\n";
        text += "<radialGradient id=\"rad\" cx=\"12\" cy=\"12\" r=\"10\" gradientUnits=\"userSpaceOnUse\">"
                "<stop offset=\"0\" stop-color=\"#ffe000\"/><stop offset=\"1\" stop-color=\"#799f0c\"/>"
                "</radialGradient>\n";
        text += "<linearGradient id=\"lin2\" xlink:href=\"#lin\" x1=\"0\" y1=\"24\" x2=\"24\" y2=\"0\" "
                "gradientTransform=\"rotate(15, 12, 12)\"/>\n</defs>\n";
        text += "<g transform=\"translate(0.5,0.5)\" stroke-linejoin=\"round\">\n";
        for (int i = 0; i < paths; ++i)
            text += shape(i);
        text += "</g>\n</svg>\n";
        return text;
    }

    // One path of lines and curves around a point of the view box, as the parts of an icon
    // are: a few units across, not spanning the whole icon.
    std::string pathData()
    {
        const double cx = std::uniform_real_distribution<double>(5.0, 19.0)(m_random);
        const double cy = std::uniform_real_distribution<double>(5.0, 19.0)(m_random);
        const auto at = [&] { return near(cx) + "," + near(cy); };
        std::string d = "M " + at();
        for (int i = 0; i < 3; ++i)
            d += " C " + at() + " " + at() + " " + at();
        d += " l " + offset() + "," + offset() + " h " + offset() + " v " + offset();
        d += " Q " + at() + " " + at() + " Z";
        return d;
    }

private:
    std::string shape(int i)
    {
        static const char* const Colours[] = {"#2e3440", "#bf616a", "#a3be8c", "steelblue", "rgb(235,203,139)"};
        const std::string colour = Colours[i % 5];
        char buffer[256];
        switch (i % 6) {
        case 0:
            return "<path d=\"" + pathData() + "\" fill=\"" + colour + "\"/>\n";
        case 1:
            return "<path d=\"" + pathData() + "\" fill=\"none\" stroke=\"" + colour +
                   "\" stroke-width=\"1.5\" stroke-linecap=\"round\"/>\n";
        case 2:
            std::snprintf(buffer, sizeof buffer,
                          "<rect x=\"%s\" y=\"%s\" width=\"6\" height=\"4\" rx=\"1.5\" style=\"fill:url(#lin);"
                          "stroke:#222;stroke-width:0.75\"/>\n",
                          number().c_str(), number().c_str());
            return buffer;
        case 3:
            std::snprintf(buffer, sizeof buffer, "<circle cx=\"%s\" cy=\"%s\" r=\"2.5\" fill=\"url(#rad)\"/>\n",
                          number().c_str(), number().c_str());
            return buffer;
        case 4:
            return "<path d=\"" + pathData() + "\" fill=\"url(#lin2)\" fill-opacity=\"0.8\" transform=\"rotate(" +
                   std::to_string(i * 7 % 360) + ", 12, 12)\"/>\n";
        default:
            std::snprintf(buffer, sizeof buffer,
                          "<polygon points=\"%s,%s %s,%s %s,%s\" fill=\"%s\" stroke=\"#000\" "
                          "stroke-width=\"0.5\"/>\n",
                          number().c_str(), number().c_str(), number().c_str(), number().c_str(), number().c_str(),
                          number().c_str(), colour.c_str());
            return buffer;
        }
    }

    std::string number()
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f", std::uniform_real_distribution<double>(1.0, 23.0)(m_random));
        return buffer;
    }
    std::string near(double centre)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f",
                      centre + std::uniform_real_distribution<double>(-4.5, 4.5)(m_random));
        return buffer;
    }
    std::string offset()
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f", std::uniform_real_distribution<double>(-3.0, 3.0)(m_random));
        return buffer;
    }

    std::mt19937 m_random;
};

// 27 icons of 24 to 48 paths each.
std::vector<std::string> iconSet()
{
    std::vector<std::string> icons;
    for (unsigned i = 0; i < 27; ++i)
        icons.push_back(IconWriter(100 + i).icon(24 + static_cast<int>(i % 25)));
    return icons;
}

void drawAt(SvgDocument& document, unsigned size, std::vector<std::uint8_t>& pixels)
{
    pixels.assign(std::size_t(size) * size * 4, 0);
    document.draw(pixels.data(), size, size, static_cast<int>(size * 4), SvgDocument::PixelLayout::Rgba32,
                  {0.0, 0.0, double(size), double(size)});
}

// The whole set, every icon read and drawn at 16, 24 and 32 pixels: one iteration is the set.
void SvgIconSetParseAndDraw(benchmark::State& state)
{
    const std::vector<std::string> icons = iconSet();
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        for (const std::string& text : icons) {
            SvgDocument document;
            document.load(text);
            for (unsigned size : {16u, 24u, 32u})
                drawAt(document, size, pixels);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(icons.size()));
}
BENCHMARK(SvgIconSetParseAndDraw)->Unit(benchmark::kMillisecond);

// One icon of 60 paths read and drawn at 100, 125, 150, 200, 300 and 400 % of 24 pixels.
void SvgIconAtDisplayScales(benchmark::State& state)
{
    const std::string text = IconWriter(7).icon(60);
    const unsigned size = static_cast<unsigned>(24 * state.range(0) / 100);
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        SvgDocument document;
        document.load(text);
        drawAt(document, size, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(std::to_string(size) + " px");
}
BENCHMARK(SvgIconAtDisplayScales)->Arg(100)->Arg(125)->Arg(150)->Arg(200)->Arg(300)->Arg(400)->Unit(
    benchmark::kMicrosecond);

// A document of many paths, 500 KB, read in one pass.
void SvgLargeDocumentParse(benchmark::State& state)
{
    IconWriter writer(11);
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">\n";
    while (text.size() < 500 * 1024)
        text += "<path d=\"" + writer.pathData() + "\" fill=\"#336699\" stroke=\"black\" stroke-width=\"0.5\"/>\n";
    text += "</svg>\n";
    for (auto _ : state) {
        SvgDocument document;
        document.load(text);
        benchmark::DoNotOptimize(document.renderer().path_count());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(SvgLargeDocumentParse)->Unit(benchmark::kMillisecond);

// Hostile text of many gradients and many paths naming them: drawing grows with their sum,
// not their product.
void SvgManyGradientsDraw(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::string text = "<svg viewBox=\"0 0 16 16\">";
    for (int i = 0; i < count; ++i)
        text += "<linearGradient id=\"g" + std::to_string(i) + "\"/>";
    for (int i = 0; i < count; ++i)
        text += "<path d=\"M0 0h1v1z\" fill=\"url(#g" + std::to_string(count - 1 - i) + ")\"/>";
    text += "</svg>";
    SvgDocument document;
    document.load(text);
    std::vector<std::uint8_t> pixels;
    for (auto _ : state) {
        drawAt(document, 16, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(std::to_string(text.size() / 1024) + " KB");
}
BENCHMARK(SvgManyGradientsDraw)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace
