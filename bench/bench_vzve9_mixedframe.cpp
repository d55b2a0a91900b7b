// The display's frame with every gauge kind, against the floor of any frame.
//
// BM_AggClearFill: an 800 x 480 blue-first 24-bit surface cleared and filled with AGG's base
// renderer, the floor of any frame.
//
// BM_MixedFrame/60: 60 gauges on screen 0 as BM_FrameRender runs them (one iteration: a new CAN
// frame for every input, then update passes until one frame is presented into the host's
// 1280 x 720 frame): the mix of bars, values, texts, limiters, warnings and bit gauges, with
// round tachos, needles over 200 x 200 PNG faces and bitmap-select gauges in the place of some
// of them. Goal on the release build: at least 300 frames per second on one core and at most
// 7 times BM_AggClearFill, which it measures beside itself and prints as a ratio.
//
// Gauge kinds that come later add their rows to the mix here.
#include "vzve9_fakehost.h"
#include "vzve9_gaugegrid.h"
#include "vzve9_pngmake.h"
#include "vzve9_setupimage.h"

#include "plugin/vzve9_simplugin.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_gaugelist.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_screenmgr.h"

#include <agg_pixfmt_rgb.h>
#include <agg_renderer_base.h>
#include <agg_rendering_buffer.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using namespace vzve9;
using setupimage::Section;

constexpr int Width = 800;
constexpr int Height = 480;
constexpr int FaceSide = 200;
constexpr int SelectorSide = 70;

// The surface cleared to black and filled with one colour, as often as asked.
struct ClearFill
{
    ClearFill() : bytes(std::size_t(Width) * 3 * Height), rows(bytes.data(), Width, Height, Width * 3), pixels(rows), base(pixels) {}

    void run()
    {
        base.clear(agg::rgba8(0, 0, 0));
        base.copy_bar(0, 0, Width - 1, Height - 1, agg::rgba8(0x20, 0x40, 0x80));
    }

    std::vector<std::uint8_t> bytes;
    agg::rendering_buffer rows;
    agg::pixfmt_bgr24 pixels;
    agg::renderer_base<agg::pixfmt_bgr24> base;
};

void BM_AggClearFill(benchmark::State& state)
{
    ClearFill surface;
    for (auto _ : state) {
        surface.run();
        benchmark::DoNotOptimize(surface.bytes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AggClearFill);

// Seconds of one clear and fill, measured here so that the frame's ratio compares runs of
// the same moment on the same core.
double clearFillSeconds()
{
    ClearFill surface;
    constexpr int Runs = 200;
    surface.run();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Runs; ++i) {
        surface.run();
        benchmark::DoNotOptimize(surface.bytes.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / Runs;
}

// The kinds of this benchmark beyond the grid's, by type code.
constexpr std::uint16_t RoundTachoCode = 11;
constexpr std::uint16_t NeedleCode = 28;
constexpr std::uint16_t SelectedBitmapCode = 9;

// Where the channels beyond the CAN ones lie, for a page of `gauges` positions and
// `selectors` bitmap-select gauges.
struct Channels
{
    std::uint16_t face;
    std::uint16_t firstPicture;
    std::uint16_t secondPicture;
    std::uint16_t firstSelector;
    std::uint16_t count;
};

Section mixedGaugeOf(std::uint16_t code, std::uint16_t position, std::uint16_t selector, const Channels& channels)
{
    const std::uint16_t x = gaugegrid::cellX(position);
    const std::uint16_t y = gaugegrid::cellY(position);
    Section gauge;
    switch (code) {
    case RoundTachoCode:
        gauge.value(1020, code);
        gaugegrid::font(gauge);
        gauge.value(1022, x).value(1023, std::min<int>(y, Height - 160)).value(1044, 160).real(1005, 0).real(1006, 240)
            .real(1035, 20).value(1036, 2).text(1016, "###").value(1032, 0xFFFF).value(1033, 0x2104)
            .value(1034, 0xF800).value(1043, 0xFFE0);
        gaugegrid::input(gauge, position, 1);
        return gauge;
    case NeedleCode:
        gauge.value(1020, code)
            .value(1022, std::min<int>(x, Width - FaceSide))
            .value(1023, std::min<int>(y, Height - FaceSide))
            .value(1020, FaceSide)
            .value(1021, FaceSide)
            .value(8010, FaceSide / 2)
            .value(8011, FaceSide / 2)
            .value(8012, 10)
            .value(1044, 90)
            .value(8013, 45)
            .value(8014, 315)
            .real(1005, 0)
            .real(1006, 255)
            .value(8022, 0xFFFF)
            .value(6086, 1)
            .value(1032, 0x07E0);
        gaugegrid::input(gauge, position, 1);
        gaugegrid::input(gauge, channels.face, 69);
        return gauge;
    case SelectedBitmapCode:
        gauge.value(1020, code).value(1022, x).value(1023, y).value(1020, SelectorSide).value(1021, SelectorSide);
        gaugegrid::input(gauge, static_cast<std::uint16_t>(channels.firstSelector + selector), 1);
        return gauge;
    default:
        return gaugegrid::gaugeOf(code, position);
    }
}

void BM_MixedFrame(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0)) / 60;
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::vector<std::uint8_t> face((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (face.empty()) {
        state.SkipWithError("DejaVu Sans is missing");
        return;
    }
    struct Share
    {
        std::uint16_t code;
        int count;
    } const shares[] = {{3, 6},  {4, 6},  {1, 4},  {2, 4},  {6, 12},
                        {7, 8},  {8, 6},  {12, 4}, {39, 2}, {RoundTachoCode, 3},
                        {NeedleCode, 3}, {SelectedBitmapCode, 2}};
    std::vector<std::uint16_t> codes;
    for (int round = 0; round < scale; ++round)
        for (const Share& share : shares)
            for (int i = 0; i < share.count; ++i)
                codes.push_back(share.code);
    // The warnings first, so that the texts over them draw later.
    std::stable_partition(codes.begin(), codes.end(), [](std::uint16_t code) { return code == 12; });
    const auto selectors = static_cast<std::uint16_t>(std::count(codes.begin(), codes.end(), SelectedBitmapCode));
    const auto cans = static_cast<std::uint16_t>(codes.size());
    const Channels channels{cans, static_cast<std::uint16_t>(cans + 1), static_cast<std::uint16_t>(cans + 2),
                            static_cast<std::uint16_t>(cans + 3), static_cast<std::uint16_t>(cans + 3 + selectors)};

    FakeRigHost host;
    FirmwareShutdown();
    simulatorClose();
    Section connection;
    connection.value(1091, 4);
    Section page;
    page.value(1029, 0).type(109, static_cast<std::uint16_t>(codes.size()));
    std::uint16_t selector = 0;
    std::vector<std::uint16_t> selectorInputs;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const auto position = static_cast<std::uint16_t>(i);
        page.sub(mixedGaugeOf(codes[i], position, selector, channels));
        if (codes[i] == SelectedBitmapCode) {
            selectorInputs.push_back(position);
            ++selector;
        }
    }
    setupimage::Image image;
    image.count(143, 1).count(105, 2).count(107, channels.count);
    image.section(connection).section(page).section(gaugegrid::fontPage(face));
    for (std::uint16_t i = 0; i < cans; ++i)
        image.section(gaugegrid::canChannel(i));
    Section faceChannel = setupimage::channel(17);
    faceChannel.data(pngmake::rgb(FaceSide, FaceSide, [](int x, int y) {
        const int dx = x - FaceSide / 2, dy = y - FaceSide / 2;
        return (dx * dx + dy * dy) / 400 % 2 == 0 ? 0x303030u : 0x606060u;
    }));
    image.section(faceChannel);
    for (const std::uint32_t colour : {0x0000FFu, 0xFF8000u}) {
        Section picture = setupimage::channel(17);
        picture.data(pngmake::rgb(SelectorSide, SelectorSide, [colour](int, int) { return colour; }));
        image.section(picture);
    }
    for (const std::uint16_t input : selectorInputs) {
        // Entries for 0 and 1: a CAN value of 1 chooses the second picture, any other the first.
        Section select = setupimage::channel(34);
        select.value(1041, 2).real(1056, 0).real(1056, 1);
        select.reference(input, 1, "can").reference(channels.firstPicture, 69, "first")
            .reference(channels.secondPicture, 1000, "second");
        image.section(select);
    }
    image.place(host);
    SimPlugin* plugin = simulatorInit(host.host());
    if (!plugin || !plugin->vtbl->start(plugin)) {
        state.SkipWithError("the firmware did not boot");
        return;
    }
    if (firmwareScreenMgr()->gaugeList().count() != static_cast<std::int16_t>(codes.size())
        || firmwareOutputMgr()->channelCount() != channels.count) {
        state.SkipWithError("the screen did not load every gauge and channel");
        return;
    }
    std::uint8_t turn = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ++turn;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const std::uint8_t data[8] = {static_cast<std::uint8_t>(turn * 7 + i * 13)};
            host.pushCanFrame(0, gaugegrid::FirstIdentifier + static_cast<std::uint32_t>(i), data, 8);
        }
        host.timerEvent(plugin, 1);
        const std::uint32_t presented = host.presents();
        while (host.presents() == presented)
            plugin->vtbl->update(plugin);
        benchmark::DoNotOptimize(host.frame());
        benchmark::ClobberMemory();
    }
    const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                         / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    const double floor = clearFillSeconds();
    state.counters["agg_clear_fill_us"] = floor * 1e6;
    state.counters["ratio_to_agg_clear_fill"] = frame / floor;
    FirmwareShutdown();
    simulatorClose();
}
BENCHMARK(BM_MixedFrame)->Arg(60);

}   // namespace
