// The display plug-in's CAN side on arbitrary frames and channel records: the bus manager on
// speed codes from the input, CAN number, text and transmit channels built from records of the
// input, then frames of any bus, identifier word and length delivered as the host's ISR mode
// does, with update passes and transmit passes between them. Nothing may be written past an
// entry's 8 bytes or a text's buffer (the sanitizers watch), every entry read takes at most 8
// bytes, texts stay terminated inside their length, and every frame leaving has at most 8 bytes
// and an identifier in the pipe's form.
#include "fuzz_support.h"

#include "vzve9_fakehost.h"

#include "can/vzve9_cansim.h"
#include "channels/vzve9_canoutput.h"
#include "channels/vzve9_cantxoutput.h"
#include "channels/vzve9_channelcan.h"
#include "channels/vzve9_channelclock.h"
#include "host/vzve9_host.h"
#include "plugin/vzve9_simplugin.h"
#include "system/vzve9_canbusmanager.h"
#include "system/vzve9_firmware.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MaxChannels = 6;
constexpr std::size_t MaxRecords = 24;
constexpr std::size_t MaxFrames = 200;
constexpr std::size_t HostRenewal = 256;

// The records the three kinds take, so most picks land on one.
constexpr std::uint16_t RecordIds[] = {1059, 1143, 1125, 1090, 10030, 6013, 6073, 6074, 6075, 6077, 6078,
                                       10034, 6006, 10035, 12007, 1041, 1015, 8004, 8005, 1124, 1144, 1050, 6072};

bool pipeForm(std::uint32_t word)
{
    return word <= vzve9::CanStandardMask || (word & ~vzve9::CanExtendedMask) == 0;
}

std::unique_ptr<vzve9::Output> build(fuzz::Input& in)
{
    std::unique_ptr<vzve9::Output> channel;
    switch (in.below(3)) {
    case 0:
        channel = std::make_unique<vzve9::CanOutput>("", 0);
        break;
    case 1:
        channel = std::make_unique<vzve9::ECUStrOutput>("", 0);
        break;
    default:
        channel = std::make_unique<vzve9::CanTxOutput>("", 0);
        break;
    }
    const std::size_t records = in.below(MaxRecords + 1);
    for (std::size_t r = 0; r < records; ++r) {
        const std::uint16_t id = RecordIds[in.below(std::size(RecordIds))];
        // Every payload has room for the widest record (a double).
        std::uint8_t payload[8] = {};
        const auto bytes = in.take(8);
        std::memcpy(payload, bytes.data(), bytes.size());
        channel->setRecord(id, payload);
    }
    return channel;
}

void checkText(const vzve9::Output& channel)
{
    const auto* text = dynamic_cast<const vzve9::ECUStrOutput*>(&channel);
    if (!text || !text->text())
        return;
    const std::size_t length = text->textLength();
    FUZZ_CHECK(text->text()[length] == 0 && text->text()[length + 1] == 0, "text end overwritten");
}

}   // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    auto u32 = [](fuzz::Bytes& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    std::vector<fuzz::Bytes> out;
    // Speed codes 4 and 8; one number channel of 0x123 on bus 1, then a frame of it.
    fuzz::Bytes number = {4, 8, 1, 0, 3};
    // records: 1059 = 0x6024, 1125 = 1, 1090 = 3
    number.insert(number.end(),
                  {0, 0x24, 0x60, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0});
    number.push_back(0);
    u32(number, 0x123);
    number.push_back(64);
    for (int i = 0; i < 64; ++i)
        number.push_back(static_cast<std::uint8_t>(i));
    out.push_back(number);
    // A text channel of 10 bytes and an extended frame.
    fuzz::Bytes text = {1, 1, 1, 1, 4, 1, 1, 0xB3, 0xC0, 0x91, 0xA2, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0,
                        15, 10, 0, 0, 0, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0};
    text.push_back(0);
    u32(text, 0x32345678);
    text.push_back(8);
    for (int i = 0; i < 8; ++i)
        text.push_back(static_cast<std::uint8_t>('A' + i));
    out.push_back(text);
    // A transmit channel every 2 ms.
    fuzz::Bytes transmit = {2, 0, 1, 2, 3, 15, 1, 0,  0, 0, 0, 0, 0, 0, 17, 10,
                            0, 0, 0, 0, 0, 0,  0, 21, 1, 0, 0, 0, 0, 0, 0,  0};
    for (int i = 0; i < 5; ++i)
        transmit.insert(transmit.end(), {0, 0, 0, 0, 0, 0, 19});
    out.push_back(transmit);
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A new host every so many inputs, so what it records does not pile up over a run.
    static std::unique_ptr<FakeRigHost> host;
    static SimPlugin* plugin = nullptr;
    static std::size_t inputs = 0;
    if (!host || ++inputs % HostRenewal == 0) {
        vzve9::FirmwareShutdown();
        vzve9::simulatorClose();
        host = std::make_unique<FakeRigHost>();
        plugin = vzve9::simulatorInit(host->host());
        FUZZ_CHECK(plugin != nullptr, "the plug-in refused the host");
    }
    FakeRigHost& fake = *host;
    const std::size_t transmitsBefore = fake.canTransmits().size();
    fuzz::Input in(data, size);
    std::uint32_t now = 0;
    vzve9::setChannelClock(&now);
    {
        const std::uint8_t speed0 = in.byte(), speed1 = in.byte();
        vzve9::CanBusManager manager(speed0, speed1, 0, 0);
        vzve9::setChannelCanBus(&manager);
        std::vector<std::unique_ptr<vzve9::Output>> channels;
        const std::size_t count = in.below(MaxChannels + 1);
        for (std::size_t i = 0; i < count; ++i) {
            channels.push_back(build(in));
            channels.back()->init();
        }
        for (std::size_t f = 0; f < MaxFrames && !in.empty(); ++f) {
            const std::uint8_t bus = static_cast<std::uint8_t>(in.below(4));
            const auto word = in.value<std::uint32_t>();
            FakeRigHost::CanFrame frame;
            frame.bus = bus;
            frame.identifier = word;
            frame.length = in.byte();
            const auto bytes = in.take(std::min<std::size_t>(frame.length, frame.data.size()));
            std::memcpy(frame.data.data(), bytes.data(), bytes.size());
            fake.pushCanFdFrame(frame);
            fake.deliverCanIsr(plugin);
            for (std::uint16_t b = 0; b < vzve9::CanBusCount; ++b) {
                if (const vzve9::CanSim* controller = vzve9::canSimForBus(b))
                    FUZZ_CHECK(controller->lastReadLength() <= vzve9::CanDataBytes, "entry read past 8 bytes");
            }
            const std::uint32_t elapsed = 1 + in.below(20);
            for (std::uint32_t t = 0; t < elapsed; ++t) {
                ++now;
                manager.transmitDrain(now);
                if (now % 5 == 1)
                    manager.transmitSchedule(now);
            }
            for (const auto& channel : channels) {
                channel->calculate();
                checkText(*channel);
            }
            manager.updateStatusFlags();
        }
        const auto& transmits = fake.canTransmits();
        for (std::size_t t = transmitsBefore; t < transmits.size(); ++t) {
            FUZZ_CHECK(transmits[t].length <= vzve9::CanDataBytes, "frame longer than 8 bytes left");
            FUZZ_CHECK(pipeForm(transmits[t].identifier),
                       "identifier not in the pipe form: " + std::to_string(transmits[t].identifier));
        }
        for (const auto& channel : channels)
            channel->detach();
        channels.clear();
        vzve9::setChannelCanBus(nullptr);
    }
    vzve9::setChannelClock(nullptr);
    return 0;
}
