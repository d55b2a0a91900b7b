// One input tick of a simulation session, as the GUI thread runs it every 100 ms: a setup of
// 500 CAN channels in 100 frames on the two buses (every value changed each tick, so every
// frame goes out), an OBDII responder of 40 PIDs answering one functional request for all of
// them, and 16 A2D inputs, encoded, marked and stepped into a recording link (target: below
// 1 ms). Against a plain loop that reads the same 500 channel values and shifts them into 100
// payloads; the tick's "ratio_to_plain" counter is its time over the loop's (target: at most 5).
#include "can/simulator_canbus.h"
#include "can/simulator_canframes.h"
#include "can/simulator_hostlink.h"
#include "can/simulator_obdresponder.h"
#include "peripherals/simulator_a2dinputs.h"

#include "can/setup_cansetupsignal.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "data/kelm_variant.h"
#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Frames = 100;
constexpr int SignalsPerFrame = 5;
constexpr int Channels = Frames * SignalsPerFrame;
constexpr int ObdPids = 40;
constexpr int AnalogueInputs = 16;
constexpr int PlainRounds = 200;

class CountingLink final : public SimHostLink
{
public:
    void sendCanFrame(const Message::CanFrame& frame) override { checksum += frame.identifier + frame.data[0]; ++frames; }
    void sendSerialData(const Message::SerialData& data) override { checksum += data.data.size(); }
    void sendRegisterValue(const Message::RegisterValue& value) override { checksum += value.code; ++frames; }

    std::uint64_t checksum = 0;
    std::size_t frames = 0;
};

// The session's inputs over one setup made once.
struct Inputs
{
    std::shared_ptr<SetupModel> setup;
    std::vector<SetupChannel*> raw;
    std::unique_ptr<SimCanBusPair> pair;
    SimObdResponder responder;
    SimA2dInputs a2d;
    Message::CanFrame request;
};

Inputs& inputs()
{
    static Inputs made = [] {
        Inputs in;
        const SetupCompanionFactories saved = setupCompanionFactories();
        installUnifiedChannelModelCompanion();
        in.setup = newSetupModel(15);
        // Five 8-bit signals a frame, frames alternating between the buses.
        std::vector<kelm::RCPtr<SetupItem>> sources;
        for (int i = 0; i < Channels; ++i) {
            const int frame = i / SignalsPerFrame;
            CanSetupSignal signal =
                CanSetupSignal::create(*in.setup, frame % 2, kelm::String::fromUtf8("S" + std::to_string(i)));
            signal.setCanId(static_cast<std::uint32_t>(0x100 + frame));
            signal.setByteOrder(false);
            signal.setDataType(1);
            signal.setBitLength(8);
            signal.setStartBit(static_cast<std::uint16_t>(8 * (i % SignalsPerFrame)));
            sources.push_back(signal.sourceItem());
        }
        in.setup->flushNodeEvents();
        for (const kelm::RCPtr<SetupItem>& source : sources)
            in.raw.push_back(in.setup->channelOf(source).get());
        in.pair = std::make_unique<SimCanBusPair>();
        in.pair->rebuild(*in.setup);
        // The PIDs of the responder and the analogue inputs read the first channels.
        const CanDbcData twoBytes{32, 16, CanDbcData::UnsignedInteger, false, 0};
        for (int p = 0; p < ObdPids; ++p)
            in.responder.addSignal(static_cast<std::uint8_t>(1 + p + p / 31), 0x7E0,
                                   {twoBytes, kelm::GuardedPtr<SetupChannel>(in.raw[static_cast<std::size_t>(p)])});
        for (int a = 0; a < AnalogueInputs; ++a)
            in.a2d.add(kelm::GuardedPtr<SetupChannel>(in.raw[static_cast<std::size_t>(a)]), static_cast<std::uint16_t>(a));
        in.request.identifier = SimObdResponder::FunctionalStandardId;
        in.request.length = 8;
        in.request.data = {0x07, 0x01, 0x0C, 0x0D, 0x05, 0x0B, 0x10, 0x11};
        setupCompanionFactories() = saved;
        return in;
    }();
    return made;
}

void changeValues(Inputs& in, std::uint32_t round)
{
    for (std::size_t i = 0; i < in.raw.size(); ++i)
        in.raw[i]->setSimulatedInputValue(kelm::Variant(static_cast<std::uint32_t>((round + i) & 0xFF)));
}

// The plain loop: the same channel values read and shifted into 100 payloads.
void packPlain(Inputs& in, std::array<std::uint64_t, Frames>& payloads)
{
    for (int i = 0; i < Channels; ++i) {
        std::uint64_t& payload = payloads[static_cast<std::size_t>(i / SignalsPerFrame)];
        const unsigned shift = 8u * static_cast<unsigned>(i % SignalsPerFrame);
        const std::uint64_t value = simulatedRawValue(*in.raw[static_cast<std::size_t>(i)]).toUInt64() & 0xFF;
        payload = (payload & ~(std::uint64_t{0xFF} << shift)) | (value << shift);
    }
    benchmark::DoNotOptimize(payloads.data());
}

double plainSecondsPerRound(Inputs& in)
{
    std::array<std::uint64_t, Frames> payloads{};
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < PlainRounds; ++round)
        packPlain(in, payloads);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / PlainRounds;
}

void InputTick(benchmark::State& state)
{
    Inputs& in = inputs();
    CountingLink link;
    std::uint32_t round = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeValues(in, ++round);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        in.pair->markAllDue();
        in.pair->encodeAll();
        in.responder.onFrame(in.request);
        for (Message::CanFrame answer : in.responder.takeAnswers())
            link.sendCanFrame(answer);
        in.pair->step(link);
        in.a2d.step(link, [](std::uint16_t) { return true; });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    benchmark::DoNotOptimize(link.checksum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    if (state.iterations() > 0) {
        state.counters["frames_per_tick"] = static_cast<double>(link.frames) / static_cast<double>(state.iterations());
        state.counters["ratio_to_plain"] = (seconds / static_cast<double>(state.iterations())) / plainSecondsPerRound(in);
    }
}
BENCHMARK(InputTick)->Unit(benchmark::kMicrosecond);

void PlainPacking(benchmark::State& state)
{
    Inputs& in = inputs();
    std::array<std::uint64_t, Frames> payloads{};
    for (auto _ : state)
        packPlain(in, payloads);
}
BENCHMARK(PlainPacking)->Unit(benchmark::kMicrosecond);

} // namespace
