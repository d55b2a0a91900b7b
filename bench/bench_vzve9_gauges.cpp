// The display's frame rate with real gauge kinds: a screen 0 of segmented straight bars, wedge
// bars, value gauges in DejaVu Sans 24 px, text gauges, round-lamp limiters, warnings and bit
// gauges, each fed by a CAN receive channel of its own through the fake host. One iteration
// queues a new frame for every identifier, lets the firmware take them, then runs update
// passes until one 800 x 480 frame is presented into the host's 1280 x 720 frame. The goal
// for 60 gauges is 300 frames per second on one core; 120 doubles every count.
#include "vzve9_fakehost.h"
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

constexpr std::uint16_t FirstIdentifier = 0x100;

// The identifier as the CAN channel's record stores it.
constexpr std::uint16_t storedStandard(std::uint32_t id)
{
    const std::uint32_t shifted = (id << 5) & 0xFFFF;
    return static_cast<std::uint16_t>((shifted >> 8) | ((shifted & 0xFF) << 8));
}

void font(Section& gauge)
{
    gauge.text(1037, "Sans").value(6098, 1).value(8001, 24);
}

void input(Section& gauge, std::uint16_t channel, std::uint16_t rid)
{
    gauge.text(1039, "can").value(8000, channel).value(1052, rid).value(1014, 0);
}

// The gauge of one kind in the grid cell of its position (10 columns of 80 x 80).
Section gaugeOf(std::uint16_t code, std::uint16_t position)
{
    const auto x = static_cast<std::uint16_t>(position % 10 * 80);
    const auto y = static_cast<std::uint16_t>(position / 10 * 80 % 480);
    Section gauge;
    gauge.value(1020, code);
    std::uint16_t rid = 1;
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
        gauge.value(1022, x).value(1023, y).value(1020, 70).value(1021, 70).real(1006, 255).real(1035, 16)
            .value(1032, 0xFFFF).value(1033, 0x2104).value(1034, 0x07E0).value(6088, 1);
        break;
    case 6:
        font(gauge);
        gauge.value(1022, x + 76).value(1023, y + 20).text(1016, "###.#").value(1043, 0xFFFF);
        break;
    case 7:
        font(gauge);
        gauge.value(1022, x).value(1023, y + 20).text(1007, "TEXT").value(1043, 0xFFE0);
        rid = 2;
        break;
    case 8:
        gauge.value(1022, x).value(1023, y + 30).value(1044, 14).value(1041, 4).real(1045, 0).real(1046, 50)
            .value(6013, 1).value(1032, 0xFFFF).value(1033, 0x2104).value(1034, 0xF800);
        break;
    case 12:
        gauge.value(1022, x).value(1023, y).value(1020, 70).value(1021, 70).value(1033, 0x0010).value(1034, 0xF800);
        break;
    default:   // bit gauge
        gauge.value(1022, x).value(1023, y).value(1020, 15).value(1021, 15).value(1041, 4).value(1033, 0x2104)
            .value(1034, 0xFFE0);
        for (std::uint32_t mask : {1u, 2u, 4u, 8u})
            gauge.value(10016, mask);
        break;
    }
    input(gauge, position, rid);
    return gauge;
}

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
        page.sub(gaugeOf(codes[i], static_cast<std::uint16_t>(i)));
    Section fonts, sans;
    sans.value(1020, 10).text(1037, "Sans").data(face);
    fonts.value(1029, 32767).type(109, 1);
    fonts.sub(sans);
    setupimage::Image image;
    image.count(143, 1).count(105, 2).count(107, static_cast<std::uint16_t>(codes.size()));
    image.section(connection).section(page).section(fonts);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        Section can = setupimage::channel(19);
        can.value(1059, storedStandard(FirstIdentifier + static_cast<std::uint32_t>(i))).value(1125, 1).value(1090, 1);
        image.section(can);
    }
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
            host.pushCanFrame(0, FirstIdentifier + static_cast<std::uint32_t>(i), data, 8);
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
