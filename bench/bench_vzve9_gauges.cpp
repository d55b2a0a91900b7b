// The display's frame rate with real gauge kinds: a screen 0 of segmented straight bars, wedge
// bars, value gauges in DejaVu Sans 24 px, text gauges, round-lamp limiters, warnings and bit
// gauges, each fed by a CAN receive channel of its own through the fake host. One iteration
// queues a new frame for every identifier, lets the firmware take them, then runs update
// passes until one 800 x 480 frame is presented into the host's 1280 x 720 frame. The goal
// for 60 gauges is 300 frames per second on one core; 120 doubles every count.
#include "vzve9_fakehost.h"
#include "vzve9_gaugegrid.h"
#include "vzve9_setupimage.h"

#include "plugin/vzve9_simplugin.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_gaugelist.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_screenmgr.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using namespace vzve9;
using setupimage::Section;

void BM_FrameRender(benchmark::State& state)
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
    } const shares[] = {{3, 8}, {4, 8}, {1, 4}, {2, 4}, {6, 16}, {7, 8}, {8, 6}, {12, 4}, {39, 2}};
    std::vector<std::uint16_t> codes;
    // The warnings first, so that the texts over them draw later.
    for (int round = 0; round < scale; ++round)
        for (const Share& share : shares)
            for (int i = 0; i < share.count; ++i)
                codes.push_back(share.code);
    std::stable_partition(codes.begin(), codes.end(), [](std::uint16_t code) { return code == 12; });

    FakeRigHost host;
    FirmwareShutdown();
    simulatorClose();
    Section connection;
    connection.value(1091, 4);
    Section page;
    page.value(1029, 0).type(109, static_cast<std::uint16_t>(codes.size()));
    for (std::size_t i = 0; i < codes.size(); ++i)
        page.sub(gaugegrid::gaugeOf(codes[i], static_cast<std::uint16_t>(i)));
    setupimage::Image image;
    image.count(143, 1).count(105, 2).count(107, static_cast<std::uint16_t>(codes.size()));
    image.section(connection).section(page).section(gaugegrid::fontPage(face));
    for (std::size_t i = 0; i < codes.size(); ++i)
        image.section(gaugegrid::canChannel(static_cast<std::uint16_t>(i)));
    image.place(host);
    SimPlugin* plugin = simulatorInit(host.host());
    if (!plugin || !plugin->vtbl->start(plugin)) {
        state.SkipWithError("the firmware did not boot");
        return;
    }
    // Every gauge made and wired to its channel, or the figure would measure less.
    if (firmwareScreenMgr()->gaugeList().count() != static_cast<std::int16_t>(codes.size())
        || firmwareOutputMgr()->channelCount() != codes.size()) {
        state.SkipWithError("the screen did not load every gauge and channel");
        return;
    }
    std::uint8_t turn = 0;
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
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    FirmwareShutdown();
    simulatorClose();
}
BENCHMARK(BM_FrameRender)->Arg(60)->Arg(120);

}   // namespace
