// The display plug-in's setup reader on any bytes in memory region 1: the header check, every
// open operation, a walk of every section and sub-section, and the channel loading of every
// index, with everything handed out lying inside the region; then the firmware booted on the
// bytes, loading every screen with a few update passes after each. A first byte of 0 instead
// builds channel sections of records from the input and reads them back unchanged; a first
// byte of 1 makes gauges of the factory's kinds and feeds them records, values, texts,
// pictures, ticks and drawing passes from the input, on full-size layers fenced by guards; a
// first byte of 2 makes the channels that read the firmware's own figures, the clocks, the text
// channels and the picture and colour channels, and feeds them records, texts, picture data,
// pictures, values, times, events, bus and log states, periodic calls and passes; a first byte
// of 3 drives the events channel of a booted setup.
#include "fuzz_support.h"

#include "vzve9_dialpage.h"
#include "vzve9_fakehost.h"
#include "vzve9_recordinggauge.h"
#include "vzve9_setupimage.h"

#include "base/vzve9_clocktime.h"
#include "base/vzve9_numbers.h"
#include "base/vzve9_picture.h"
#include "channels/vzve9_channelcan.h"
#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_channelfactory.h"
#include "channels/vzve9_channelscreen.h"
#include "channels/vzve9_channelsystem.h"
#include "channels/vzve9_gauge.h"
#include "channels/vzve9_output.h"
#include "channels/vzve9_pictures.h"
#include "host/vzve9_host.h"
#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_gaugelist.h"
#include "plugin/vzve9_simplugin.h"
#include "system/vzve9_channelbridge.h"
#include "system/vzve9_datamgr.h"
#include "system/vzve9_eventmgr.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_setupreader.h"
#include "system/vzve9_standins.h"
#include "system/vzve9_systemstate.h"

#include "setup_binaryrecords.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using vzve9::SetupFileReader;
using vzve9::SetupValue;

namespace {

constexpr std::size_t MaxChannelLoads = 300;

class NullGauge final : public vzve9::Gauge
{
public:
    void drawStatic() noexcept override {}
    void drawDynamic() noexcept override {}
    void setValue(double, std::uint32_t, std::uint16_t) noexcept override {}
    int setRecord(std::uint16_t, const void*) noexcept override { return 0; }
};

FakeRigHost& host()
{
    static FakeRigHost fake;
    return fake;
}

// Replaces what the last input left in region 1.
void place(const std::uint8_t* data, std::size_t size)
{
    static std::size_t last = 0;
    std::uint8_t* region = host().region1();
    std::memset(region, 0xFF, last);
    last = std::min(size, FakeRigHost::RegionBytes);
    std::memcpy(region, data, last);
}

void checkInside(const SetupValue& value, const std::uint8_t* buffer)
{
    const std::uint8_t* region = host().region1();
    if (value.id == setupbinary::DataId) {
        FUZZ_CHECK(value.data >= region && value.data + value.length <= region + FakeRigHost::RegionBytes,
                   "data block outside the region");
    } else if (value.fitted) {
        FUZZ_CHECK(value.data == buffer && value.length <= 256, "payload outside the buffer");
    }
}

void walk(SetupFileReader& reader)
{
    std::uint8_t buffer[256];
    SetupValue value;
    for (int i = 0; i < 100000 && reader.nextValue(value, buffer, sizeof buffer); ++i)
        checkInside(value, buffer);
}

void walkSubSections(SetupFileReader& reader, bool events)
{
    if (!(events ? reader.openEventSections() : reader.openGaugeSections()))
        return;
    int guard = 0;
    do
        walk(reader);
    while (++guard < 70000 && (events ? reader.nextEventSection() : reader.nextSection()));
}

void readEverything()
{
    SetupFileReader::resetProcessState();
    SetupFileReader reader;
    if (!reader.checkHeader())
        return;
    const int channels = reader.openOutputSection();
    for (int index = 0; index <= std::min(channels, 2000); ++index) {
        if (reader.openChannelSection(index)) {
            walk(reader);
            reader.rewindSection();
            walk(reader);
        }
    }
    for (int index = 0; index < 64 && reader.openConnectionSection(index); ++index)
        walk(reader);
    for (std::uint16_t screen : {0, 1, 2, 7, 32767}) {
        if (!reader.openScreenSection(screen))
            continue;
        walk(reader);
        reader.pushPosition();
        walkSubSections(reader, false);
        reader.popPosition();
        walkSubSections(reader, true);
    }

    std::unique_ptr<vzve9::OutputMgr> manager = vzve9::OutputMgr::create();
    if (!manager)
        return;
    SetupFileReader shared;
    if (!shared.checkHeader())
        return;
    manager->setReader(&shared);
    std::uint8_t buffer[256];
    std::vector<std::unique_ptr<NullGauge>> gauges;
    const std::size_t loads = std::min<std::size_t>(static_cast<std::size_t>(std::max(channels, 0)) + 1,
                                                    MaxChannelLoads);
    for (std::size_t index = 0; index < loads; ++index) {
        auto gauge = std::make_unique<NullGauge>();
        if (vzve9::Output* channel = manager->getChannel(gauge.get(), buffer, static_cast<std::uint16_t>(index), 0, 1))
            gauge->addInput(channel, 1);
        gauges.push_back(std::move(gauge));
    }
    manager->channelPass(nullptr);
    for (const auto& gauge : gauges) {
        for (vzve9::Output* channel : gauge->inputs())
            manager->releaseGaugeChannel(gauge.get(), channel);
    }
    FUZZ_CHECK(manager->channelCount() == 0, "channels left after every gauge went");
    FUZZ_CHECK(!shared.popPosition(), "loader left a saved position");
}

// The firmware on the bytes: the boot loads screen 0, then every other screen is requested
// in turn, the pages the setup has each followed by one draw cycle of update passes.
void bootAndLoadScreens()
{
    // Gauges that draw, under codes the input may name: static, dynamic and ticking.
    static const bool kinds = gaugetest::registerRecorderKind(gaugetest::RecorderCode, 3)
                              && gaugetest::registerRecorderKind(gaugetest::RecorderCode + 1, 0)
                              && gaugetest::registerRecorderKind(gaugetest::RecorderCode + 2, 0, true);
    FUZZ_CHECK(kinds, "recorder kinds");
    vzve9::registerHost(nullptr);
    SimPlugin* plugin = vzve9::simulatorInit(host().host());
    FUZZ_CHECK(plugin != nullptr, "the plug-in refused the host");
    FUZZ_CHECK(plugin->vtbl->start(plugin), "boot");
    vzve9::ScreenMgr* screens = vzve9::firmwareScreenMgr();
    FUZZ_CHECK(screens != nullptr, "no screen manager after the boot");
    auto passes = [&] {
        for (int i = 0; i < 3; ++i) {
            plugin->vtbl->tick(plugin);
            plugin->vtbl->update(plugin);
        }
    };
    passes();
    SetupFileReader pages;
    const bool setup = pages.checkHeader();
    for (int screen = 0; screen <= vzve9::SplashScreen + 1; ++screen) {
        const int n = screen <= vzve9::SplashScreen ? screen : vzve9::FontScreen;
        screens->requestedScreen = static_cast<std::uint16_t>(n);
        // Every load runs; the draw cycles, which cost the same for every absent screen, run
        // after the pages the setup has and a few others.
        const bool present = setup && pages.openScreenSection(static_cast<std::uint16_t>(n));
        if (!present && n % 64 != 0 && n != vzve9::SplashScreen && n != vzve9::FontScreen) {
            screens->takeScreenRequest();
            FUZZ_CHECK(screens->currentScreen == n, "current screen after request " + std::to_string(n));
            continue;
        }
        plugin->vtbl->update(plugin);
        FUZZ_CHECK(screens->requestedScreen == 0, "request not taken");
        FUZZ_CHECK(screens->currentScreen == (n <= vzve9::SplashScreen ? n : vzve9::SplashScreen),
                   "current screen after request " + std::to_string(n));
        FUZZ_CHECK(vzve9::firmwareSystemState()->latchEnabled == 1, "latch left closed");
        passes();
        FUZZ_CHECK(vzve9::lcd_flip_flag() == 0 || vzve9::lcd_flip_flag() == 1, "flip flag");
    }
    vzve9::FirmwareShutdown();
    vzve9::simulatorClose();
    FUZZ_CHECK(gaugetest::liveRecorders().empty(), "gauges left after the shutdown");
    gaugetest::clearJournal();
}

// Channel sections of records chosen by the input, written and read back.
void roundTrip(fuzz::Input& input)
{
    struct Written
    {
        std::uint16_t id;
        fuzz::Bytes payload;
    };
    static constexpr std::uint16_t Ids[] = {1009, 1010, 1011, 1029, 1002, 1135, 1108, 1151, 1155, 6013,
                                            8000, 10016, 12000, 2005, 4500, 1000};
    const std::size_t sections = 1 + input.below(8);
    std::vector<std::vector<Written>> expected(sections);
    setupimage::Image image;
    image.count(setupbinary::OutputsRecord, static_cast<std::uint16_t>(sections));
    for (auto& records : expected) {
        setupimage::Section section = setupimage::channel(1);
        records.push_back({1040, {1, 0}});
        const std::size_t count = input.below(12);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t id = Ids[input.below(std::size(Ids))];
            const setupbinary::PayloadClass payload = setupbinary::payloadClass(id);
            if (payload.kind == setupbinary::PayloadKind::Fixed) {
                const std::uint64_t bits = input.value<std::uint64_t>();
                section.value(id, bits);
                fuzz::Bytes bytes;
                for (std::uint8_t b = 0; b < payload.width; ++b)
                    bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
                records.push_back({id, bytes});
            } else {
                std::string text = input.text(payload.kind == setupbinary::PayloadKind::LongText ? 300 : 127);
                // A long text whose low length byte has bit 7 set cannot be read back.
                while (payload.kind == setupbinary::PayloadKind::LongText && (text.size() & 0x80))
                    text.pop_back();
                section.text(id, text);
                records.push_back({id, fuzz::Bytes(text.begin(), text.end())});
            }
        }
        image.section(section);
    }
    const fuzz::Bytes bytes = image.build();
    place(bytes.data(), bytes.size());
    SetupFileReader::resetProcessState();
    SetupFileReader reader;
    FUZZ_CHECK(reader.checkHeader(), "header of a built image");
    FUZZ_CHECK(reader.openOutputSection() == static_cast<int>(sections), "channel count");
    for (std::size_t s = 0; s < sections; ++s) {
        FUZZ_CHECK(reader.openChannelSection(static_cast<int>(s)), "open section " + std::to_string(s));
        std::uint8_t buffer[512];
        SetupValue value;
        for (const Written& record : expected[s]) {
            FUZZ_CHECK(reader.nextValue(value, buffer, sizeof buffer), "record " + std::to_string(record.id));
            FUZZ_CHECK(value.id == record.id && value.length == record.payload.size()
                           && std::equal(record.payload.begin(), record.payload.end(), value.data),
                       "record " + std::to_string(record.id) + " read back as " + std::to_string(value.id));
        }
        FUZZ_CHECK(!reader.nextValue(value, buffer, sizeof buffer) && value.id == 0, "end of section");
    }
}

// The font page: a TrueType face, the same name again, a font without data and a sub-section
// of another kind; screen 0 with a gauge that names the face and a bitmap font image placed
// after the setup, at the offset its 10012 record gives.
fuzz::Bytes fontPageSeed()
{
    using setupimage::Section;
    // Past the setup, whose face is some 250 KB.
    constexpr std::uint32_t BitmapOffset = 0x48000;
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf", std::ios::binary);
    const fuzz::Bytes face((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Section page, font, again, nameless, other;
    font.value(1020, 10).text(1037, "Mono").data(face);
    again.value(1020, 10).text(1037, "Mono").data(fuzz::Bytes(64, 0x11));
    nameless.value(1020, 10).text(1037, "No data");
    other.value(1020, 6).text(1037, "Value");
    page.value(1029, 32767).type(109, 4);
    page.sub(font).sub(again).sub(nameless).sub(other);
    Section base, gauge;
    base.value(1029, 0).type(109, 1);
    gauge.value(1020, 6).text(1037, "Mono").value(6098, 0).value(8001, 20).value(10012, BitmapOffset)
        .value(10061, 0);
    base.sub(gauge);
    setupimage::Image image;
    image.count(105, 2).section(base).section(page);
    fuzz::Bytes out = image.build();
    // A bitmap font of 16 x 16 cells: sheet 256 x 224, a few glyphs and ink, run-length coded.
    fuzz::Bytes decoded(2696 + 224 * 32, 0);
    auto put = [&decoded](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            decoded[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(0, 256);
    put(4, 224);
    for (std::size_t cell = 0; cell < 224; ++cell) {
        put(8 + 12 * cell, 1);
        put(12 + 12 * cell, 12);
        put(16 + 12 * cell, 1);
    }
    std::fill(decoded.begin() + 3210, decoded.begin() + 3212, 0xF0);
    fuzz::Bytes code;
    for (std::size_t at = 0; at < decoded.size();) {
        std::size_t run = 1;
        while (at + run < decoded.size() && run < 256 && decoded[at + run] == decoded[at])
            ++run;
        code.push_back(decoded[at]);
        if (run > 1) {
            code.push_back(decoded[at]);
            code.push_back(static_cast<std::uint8_t>(run - 1));
        }
        at += run;
    }
    if (out.size() > BitmapOffset)
        return out;
    out.resize(BitmapOffset, 0xFF);
    out.resize(BitmapOffset + 8);
    const auto n = static_cast<std::uint32_t>(decoded.size());
    const auto length = static_cast<std::uint32_t>(code.size() + 8);
    for (int i = 0; i < 4; ++i) {
        out[BitmapOffset + i] = static_cast<std::uint8_t>(n >> (8 * i));
        out[BitmapOffset + 4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    out.insert(out.end(), code.begin(), code.end());
    return out;
}

// Gauges of the built kinds on layers 0, 2 and 3 of the screen's size, each between guard
// bytes that no drawing may touch.
void gaugeKinds(fuzz::Input& input)
{
    static constexpr std::int16_t Codes[] = {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 28, 31, 36, 37, 39};
    static constexpr std::uint16_t Ids[] = {
        1005, 1006, 1007, 1016, 1020, 1021, 1022, 1023, 1029, 1032, 1033, 1034, 1035, 1036, 1037, 1041,
        1043, 1044, 1045, 1046, 1060, 1061, 1067, 1075, 1100, 1101, 1102, 1103, 1105, 1107, 1139, 1141,
        6012, 6013, 6028, 6029, 6036, 6037, 6038, 6039, 6048, 6049, 6087, 6088, 6098, 6101, 6106, 6107,
        6113, 6115, 6116, 8001, 8005, 8023, 8044, 10012, 10016, 10041, 10046, 10047, 12000, 12004, 12006,
        1036, 1075, 6086, 8010, 8011, 8012, 8013, 8014, 8022};
    static constexpr std::uint16_t Rids[] = {0, 1, 2, 22, 23, 24, 75, 76, 100, 101, 200, 301, 302};
    constexpr std::size_t Guard = 4096;
    constexpr std::size_t LayerBytes = std::size_t(800) * 3 * 480;
    constexpr std::uint8_t GuardByte = 0xA5;
    // Pictures as channels hand them out: raw pixels as large as the screen, a short raw block
    // and one of a size of its own; gauges larger than a picture read only what it holds.
    static const fuzz::Bytes pixels(LayerBytes, 0x3C);
    static vzve9::Picture pictures[] = {
        {pixels.data(), pixels.size(), 0, 0},
        {pixels.data(), 10, 0, 0},
        {pixels.data(), std::size_t(37) * 23 * 3, 37, 23},
    };
    static const bool announced = [] {
        for (const vzve9::Picture& picture : pictures)
            vzve9::announcePicture(&picture);
        return true;
    }();
    static_cast<void>(announced);
    static std::vector<fuzz::Bytes> layers(3, fuzz::Bytes(LayerBytes + 2 * Guard, GuardByte));
    vzve9::lcd_reset_state();
    const std::uint8_t indices[] = {0, 2, 3};
    for (std::size_t i = 0; i < 3; ++i) {
        std::fill(layers[i].begin() + Guard, layers[i].end() - Guard, 0);
        FUZZ_CHECK(vzve9::lcd_layer_setup(indices[i], layers[i].data() + Guard, 24, 0, 0, 800, 480), "layer");
    }
    {
        vzve9::GaugeList list;
        const std::size_t count = 1 + input.below(4);
        for (std::size_t i = 0; i < count; ++i)
            list.create(Codes[input.below(std::size(Codes))], 0);
        for (int op = 0; op < 96 && !input.empty(); ++op) {
            vzve9::Gauge* gauge = list.count() > 0 ? list.gaugeAt(static_cast<std::int16_t>(input.below(
                                                         static_cast<std::size_t>(list.count()))))
                                                   : nullptr;
            if (!gauge)
                break;
            switch (input.below(7)) {
            case 0: {
                const std::uint16_t id = Ids[input.below(std::size(Ids))];
                const setupbinary::PayloadClass kind = setupbinary::payloadClass(id);
                if (kind.kind == setupbinary::PayloadKind::Fixed) {
                    const auto bits = input.value<std::uint64_t>();
                    gauge->setRecord(id, &bits);
                } else {
                    const std::string text = input.text(200);
                    gauge->setRecord(id, text.c_str());
                }
                break;
            }
            case 1:
                gauge->setValue(input.value<double>(), input.value<std::uint32_t>(), Rids[input.below(std::size(Rids))]);
                break;
            case 2: {
                const std::string text = input.text(120);
                gauge->setData(text.c_str(), input.value<std::uint32_t>());
                break;
            }
            case 3:
                gauge->setData(&pictures[input.below(std::size(pictures))], 1 + static_cast<std::uint32_t>(input.below(2)));
                break;
            case 4: {
                vzve9::ClockTime time = input.value<vzve9::ClockTime>();
                gauge->setTime(&time, 0, 1);
                break;
            }
            case 5:
                list.tickAll(input.value<std::uint32_t>());
                break;
            default:
                vzve9::lcd_set_flip_flag(static_cast<int>(input.below(2)));
                list.drawScreen(0, static_cast<std::int32_t>(input.below(5)));
                list.regionRedrawn(input.value<std::int16_t>(), input.value<std::int16_t>(), input.value<std::int16_t>(),
                                   input.value<std::int16_t>());
                break;
            }
        }
        vzve9::lcd_set_flip_flag(0);
        list.drawScreen(0, 1);
    }
    for (const fuzz::Bytes& layer : layers) {
        FUZZ_CHECK(std::all_of(layer.begin(), layer.begin() + Guard, [](std::uint8_t b) { return b == GuardByte; })
                       && std::all_of(layer.end() - Guard, layer.end(), [](std::uint8_t b) { return b == GuardByte; }),
                   "a gauge drew outside its layer");
    }
    vzve9::lcd_reset_state();
}

// A CAN bus whose status words the input sets, for the status-flag channel.
class StatusBus final : public vzve9::CanChannelBus
{
public:
    bool addReceiver(vzve9::Output*, vzve9::CanIdentifier, std::uint8_t, std::uint16_t) noexcept override
    {
        return false;
    }
    bool removeReceiver(vzve9::Output*, vzve9::CanIdentifier, std::uint8_t) noexcept override { return false; }
    bool setTransmit(vzve9::CanIdentifier, std::uint8_t, const std::uint8_t*, std::uint8_t,
                     std::uint16_t) noexcept override
    {
        return false;
    }
    bool removeTransmit(vzve9::CanIdentifier, std::uint8_t) noexcept override { return false; }
    std::uint16_t statusWord(std::uint8_t bus) const noexcept override { return bus < 2 ? status[bus] : 1; }
    std::uint16_t status[2] = {0, 0};
};

// The system value, trip and clock channels over a bridge to a system state and data manager
// of their own, with a gauge and a consumer on each.
void systemChannels(fuzz::Input& input)
{
    static constexpr std::uint16_t Codes[] = {3,  10, 11, 13, 17, 20, 21, 22,  23,  24,  25,
                                              27, 28, 34, 41, 47, 49, 216, 217, 238, 242};
    static constexpr std::uint16_t Ids[] = {1005, 1006, 1009, 1011, 1029, 1041, 1048, 1049, 1050, 1056, 1066,
                                            1067, 1068, 1069, 1070, 1089, 1140, 1145, 1148, 6006, 6010, 6011,
                                            6013, 6035, 6084, 6099, 6103, 8025, 10004, 10016, 10036, 10045,
                                            10050, 12000, 12001, 12002, 12007, 13512};
    // Text records, handed out ended by a zero as the reader does.
    static constexpr std::uint16_t TextIds[] = {1007, 1016};
    static constexpr std::uint16_t Rids[] = {0, 1, 2, 3, 4, 67, 68, 69, 70, 999, 1000, 1001, 1002, 32000};
    vzve9::SystemState state;
    vzve9::DataMgr data;
    vzve9::SerialDataSource serial(0, state.millisecondCounter);
    vzve9::FlashDevice flash;
    vzve9::LogMemory log(flash, &data, &serial, state);
    vzve9::LapTimer lap(state.millisecondCounter);
    lap.setLogMemory(&log);
    vzve9::SpeedInputTable speeds{};
    vzve9::SystemChannelBridge bridge(state, &data, &serial, &log, &speeds, &lap);
    StatusBus bus;
    vzve9::setChannelSystem(&bridge);
    vzve9::setChannelClock(&state.millisecondCounter);
    vzve9::setChannelCanBus(&bus);
    {
        NullGauge gauge;
        std::vector<std::unique_ptr<vzve9::Output>> channels;
        const std::size_t count = 1 + input.below(4);
        for (std::size_t i = 0; i < count; ++i) {
            auto channel = vzve9::ChannelFactory(Codes[input.below(std::size(Codes))], nullptr, static_cast<std::uint16_t>(i));
            FUZZ_CHECK(channel != nullptr, "a built kind gave no channel");
            channel->addGauge(&gauge, 0, 1);
            if (!channels.empty()) {
                channel->addSource(channels.back().get(), static_cast<std::uint16_t>(1 + input.below(2)));
                channels.back()->addConsumer(channel.get(), 0, channel->sources().back().rid);
            }
            channels.push_back(std::move(channel));
        }
        for (int op = 0; op < 128 && !input.empty(); ++op) {
            vzve9::Output& channel = *channels[input.below(channels.size())];
            switch (input.below(11)) {
            case 9: {
                const std::string text = input.text(input.below(2) ? 40 : 33000);
                channel.setRecord(TextIds[input.below(std::size(TextIds))], text.c_str());
                break;
            }
            case 0: {
                const std::uint16_t id = Ids[input.below(std::size(Ids))];
                const auto bits = input.value<std::uint64_t>();
                channel.setRecord(id, &bits);
                break;
            }
            case 1:
                channel.setValue(input.value<double>(), input.value<std::uint32_t>(), Rids[input.below(std::size(Rids))]);
                break;
            case 2: {
                const vzve9::ClockTime time = input.value<vzve9::ClockTime>();
                channel.setTime(&time, input.value<std::uint32_t>(), 1);
                break;
            }
            case 3:
                if (auto* events = dynamic_cast<vzve9::EventOutput*>(&channel))
                    events->onEvent(static_cast<std::int16_t>(input.below(40)));
                break;
            case 4:
                channel.init();
                break;
            case 5:
                state.runningClock = input.value<vzve9::ClockTime>();
                state.millisecondCounter += static_cast<std::uint32_t>(input.below(100000));
                data.inputRecord.words[input.below(16)] = input.value<std::int16_t>();
                data.switchRecord[input.below(5)] = input.value<std::uint32_t>();
                state.inputSampler.freshInputs = static_cast<std::uint8_t>(input.below(2));
                bus.status[input.below(2)] = input.value<std::uint16_t>();
                break;
            case 6:
                for (int slot = 0; slot < state.periodicCount; ++slot)
                    state.periodicChannels[slot]->setInteger(0, state.millisecondCounter, 0);
                break;
            case 7: {
                // Picture data as the reader hands it out: the block exactly as long as its
                // length record says.
                const std::span<const std::uint8_t> taken = input.take(input.below(600));
                const fuzz::Bytes block(taken.begin(), taken.end());
                const auto length = static_cast<std::uint32_t>(block.size());
                channel.setRecord(1066, &length);
                channel.setRecord(1063, block.data());
                break;
            }
            case 8: {
                // A picture of another channel, or a text, under a picture RID or another.
                vzve9::Output& other = *channels[input.below(channels.size())];
                const vzve9::Picture* picture =
                    dynamic_cast<vzve9::BitmapOutput*>(&other) ? static_cast<vzve9::BitmapOutput&>(other).picture() : nullptr;
                const std::string text = input.text(16);
                channel.setData(picture ? static_cast<const void*>(picture) : text.c_str(), input.value<std::uint32_t>(),
                                Rids[input.below(std::size(Rids))]);
                break;
            }
            default:
                channels.front()->updateNow();
                break;
            }
        }
        for (auto& channel : channels)
            channel->detach();
        channels.clear();
        FUZZ_CHECK(state.periodicCount == 0, "a deleted clock is still periodic");
    }
    vzve9::setChannelCanBus(nullptr);
    vzve9::setChannelClock(nullptr);
    vzve9::setChannelSystem(nullptr);
    vzve9::forgetChannelPointers();
}

}   // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    using setupimage::Section;
    std::vector<fuzz::Bytes> out;
    setupimage::Image chain;
    Section zero = setupimage::channel(1), one = setupimage::channel(2), two = setupimage::channel(1);
    zero.real(1011, 0.5).reference(1, 1);
    one.value(1041, 2).real(1026, 0).real(1026, 10).real(1031, 0).real(1031, 100).reference(2, 1);
    two.reference(0, 1);
    Section connection;
    connection.value(1091, 12);
    Section screen;
    screen.value(1029, 0).type(109, 1).type(152, 1);
    Section gauge, event;
    gauge.value(1020, 10).reference(0, 1);
    event.value(1138, 1);
    screen.sub(gauge).sub(event);
    chain.count(143, 1).count(105, 1).count(107, 3).section(connection).section(screen).section(zero).section(one).section(two);
    out.push_back(chain.build());
    // Two screens of drawing gauges with inputs and keypad events, a colour and a name.
    setupimage::Image screens;
    Section base, five, input = setupimage::channel(1);
    base.value(1029, 0).type(109, 2).type(152, 1).value(1060, 0x001F).text(2001, "fuzz.px");
    Section still, moving, key;
    still.value(1020, 100).value(1022, 10).value(1023, 10).value(1020, 50).value(1021, 40).value(1034, 0xF800);
    moving.value(1020, 102).value(1022, 700).value(1023, 400).value(1020, 200).value(1021, 200).value(1034, 0x07E0)
        .reference(0, 1, "in").value(1014, 2);
    key.text(1039, "in").value(1029, 1).value(1138, 2).value(1139, 5).value(8000, 0);
    base.sub(still).sub(moving).sub(key);
    five.value(1029, 5).type(109, 1);
    Section fiveGauge;
    fiveGauge.value(1020, 101).value(1022, 0).value(1023, 0).value(1020, 800).value(1021, 480).value(1034, 0x001F)
        .reference(0, 2, "in").value(1014, 0);
    five.sub(fiveGauge);
    screens.count(105, 2).count(107, 1).section(base).section(five).section(input);
    out.push_back(screens.build());
    setupimage::Image data;
    Section picture = setupimage::channel(17);
    picture.data(fuzz::Bytes(40, 0x5A)).text(1135, "note");
    data.count(107, 1).section(picture);
    out.push_back(data.build());
    out.push_back(fuzz::Bytes{0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    out.push_back(fontPageSeed());
    // Gauge kinds: a bar, a value gauge and a limiter given records, values and passes.
    fuzz::Bytes kinds{1, 2, 2, 6, 7};
    for (std::uint8_t op = 0; op < 40; ++op) {
        kinds.push_back(op % 3);
        kinds.push_back(op % 7);
        for (int b = 0; b < 8; ++b)
            kinds.push_back(static_cast<std::uint8_t>(op * 37 + b * 11));
    }
    out.push_back(kinds);
    // The sweep tacho and the menu among the kinds.
    fuzz::Bytes aggKinds{1, 2, 15, 14};
    for (std::uint8_t op = 0; op < 40; ++op) {
        aggKinds.push_back(op % 7);
        aggKinds.push_back(static_cast<std::uint8_t>(op * 13));
        for (int b = 0; b < 8; ++b)
            aggKinds.push_back(static_cast<std::uint8_t>(op * 29 + b * 7));
    }
    out.push_back(aggKinds);
    // System and clock channels in a chain, given records, values, events and passes.
    fuzz::Bytes clocks{2, 3, 5, 1, 8, 0};
    for (std::uint8_t op = 0; op < 60; ++op) {
        clocks.push_back(op % 4);
        clocks.push_back(op % 8);
        for (int b = 0; b < 8; ++b)
            clocks.push_back(static_cast<std::uint8_t>(op * 41 + b * 3));
    }
    out.push_back(clocks);
    // A setup whose channels are the new kinds, shown on screen 0.
    setupimage::Image figures;
    Section figureScreen;
    figureScreen.value(1029, 0).type(109, 3);
    for (std::uint16_t i = 0; i < 3; ++i) {
        Section g;
        g.value(1020, 100).reference(i, 1);
        figureScreen.sub(g);
    }
    Section stopwatch = setupimage::channel(24), distance = setupimage::channel(21), eta = setupimage::channel(49);
    distance.real(1140, 0.5);
    eta.reference(1, 1).reference(0, 2);
    figures.count(105, 1).count(107, 3).section(figureScreen).section(stopwatch).section(distance).section(eta);
    out.push_back(figures.build());
    // The page of dials: both tachos, the picture channels with a PNG and raw pixels, the
    // selector and the gradient.
    std::ifstream sans("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    out.push_back(dialpage::image(fuzz::Bytes((std::istreambuf_iterator<char>(sans)), std::istreambuf_iterator<char>())));
    // Picture and colour channels in a chain, given records, picture data, pictures and passes.
    fuzz::Bytes pictureChannels{2, 3, 1, 10, 17};
    for (std::uint8_t op = 0; op < 60; ++op) {
        pictureChannels.push_back(op % 4);
        pictureChannels.push_back(static_cast<std::uint8_t>(op % 10));
        for (int b = 0; b < 8; ++b)
            pictureChannels.push_back(static_cast<std::uint8_t>(op * 23 + b * 5));
    }
    out.push_back(pictureChannels);
    // The events channel: registrations, frames, keys, triggers, ticks and passes.
    fuzz::Bytes eventOps{3, 2, 3, 0, 0, 0};
    for (std::uint8_t op = 0; op < 80; ++op) {
        eventOps.push_back(op % 11);
        for (int b = 0; b < 12; ++b)
            eventOps.push_back(static_cast<std::uint8_t>(op * 29 + b * 7));
    }
    out.push_back(eventOps);
    return out;
}

// The events channel of a booted setup (screen 0's hidden gauge on it, a toggle channel for
// channel events, pages 1 and 2), driven by the input: records, registrations for several
// screens, CAN frames on its ports, values on ports 1 to 3, key states and hold times, event
// gauge triggers, ticks, update passes and screen removals. Every screen posted or requested
// must be one the input could have named, and no registration outlives its screen.
void eventsChannel(fuzz::Input& input)
{
    static constexpr std::uint16_t Ids[] = {1059, 1143, 1125, 1067, 6013, 8002, 10008, 8015, 10032, 8016, 10033, 1029};
    using setupimage::Section;
    Section channel = setupimage::channel(vzve9::EventMgr::TypeCode);
    for (std::size_t i = 0, n = input.below(6); i < n; ++i)
        channel.value(Ids[input.below(std::size(Ids))], input.value<std::uint32_t>());
    Section connection;
    connection.value(1091, 4);
    auto page = [](std::uint16_t screen, bool hidden) {
        Section s;
        s.value(1029, screen);
        if (hidden) {
            Section gauge;
            gauge.value(1020, 10).value(1022, 0).value(1023, 0).value(1020, 4).value(1021, 4);
            gauge.reference(0, 1, "ev").value(1014, 3);
            s.type(109, 1);
            s.sub(gauge);
        }
        return s;
    };
    setupimage::Image image;
    image.count(105, 3).count(107, 2).count(143, 1);
    image.section(page(0, true)).section(page(1, false)).section(page(2, false));
    image.section(channel).section(setupimage::channel(53)).section(connection);
    const fuzz::Bytes bytes = image.build();
    place(bytes.data(), bytes.size());
    vzve9::registerHost(nullptr);
    SimPlugin* plugin = vzve9::simulatorInit(host().host());
    FUZZ_CHECK(plugin != nullptr && plugin->vtbl->start(plugin), "boot");
    auto* events = dynamic_cast<vzve9::EventMgr*>(vzve9::eventsChannel());
    FUZZ_CHECK(events != nullptr, "no events channel");
    vzve9::SystemState& state = *vzve9::firmwareSystemState();
    vzve9::ScreenMgr& screens = *vzve9::firmwareScreenMgr();
    vzve9::OutputMgr& outputs = *vzve9::firmwareOutputMgr();
    // 0 is "none"; 1 the first screen; 253 the splash.
    std::vector<bool> allowed(0x10000, false);
    allowed[0] = allowed[1] = allowed[vzve9::SplashScreen] = true;
    // A selection steps back one at a time from wherever a frame or a value put it, and
    // forward up to 16: every screen from 1 to the highest selection is reachable.
    int highest = 16;
    auto allowSelection = [&](int selection) {
        highest = std::max(highest, selection);
        for (int s = 1; s <= highest; ++s)
            allowed[s] = true;
    };
    std::uint8_t buffer[256] = {};
    for (int op = 0; op < 200 && !input.empty(); ++op) {
        switch (input.below(11)) {
        case 0: {
            const auto target = input.value<std::uint16_t>();
            allowed[target] = true;
            events->addScreenEvent(static_cast<std::uint16_t>(input.below(8)), static_cast<std::uint16_t>(input.below(40)),
                                   static_cast<std::uint16_t>(input.below(4)), static_cast<std::uint16_t>(input.below(4)),
                                   target);
            break;
        }
        case 1:
            outputs.loadEventChannel(buffer, static_cast<std::uint16_t>(input.below(3)),
                                     static_cast<std::uint8_t>(input.below(40)), static_cast<std::uint8_t>(input.below(8)),
                                     static_cast<std::uint16_t>(input.below(4)), static_cast<std::int16_t>(input.below(4)));
            break;
        case 2: {
            std::uint8_t frame[8];
            for (std::uint8_t& b : frame)
                b = input.value<std::uint8_t>();
            allowSelection(frame[3] + 1);
            events->setData(frame, input.value<std::uint32_t>(), static_cast<std::uint16_t>(input.below(4)));
            break;
        }
        case 3: {
            const double value = input.value<double>();
            allowSelection((vzve9::truncateSaturating<std::int32_t>(value) & 0xFF) + 1);
            events->setValue(value, input.value<std::uint32_t>(), static_cast<std::uint16_t>(input.below(5)));
            break;
        }
        case 4:
            events->keyInput(input.value<std::uint8_t>(), input.value<std::uint16_t>());
            break;
        case 5:
            events->queueEvent(static_cast<std::uint16_t>(input.below(8)), vzve9::EventMgr::TriggerPress);
            break;
        case 6:
            for (std::size_t i = 0, n = input.below(300); i < n; ++i)
                plugin->vtbl->tick(plugin);
            break;
        case 7:
            plugin->vtbl->update(plugin);
            break;
        case 8:
            events->removeScreen(static_cast<std::uint16_t>(1 + input.below(3)));
            break;
        case 9:
            events->setSplashTime(static_cast<std::uint32_t>(input.below(5000)));
            break;
        default: {
            vzve9::DataMgr& data = *vzve9::firmwareDataMgr();
            data.switchesSampled = static_cast<std::uint8_t>(input.below(2));
            data.inputRecord.stamp = input.value<std::uint32_t>();
            data.switchRecord[1] = input.value<std::uint32_t>();
            break;
        }
        }
        FUZZ_CHECK(events->queued() <= vzve9::EventMgr::QueueSize, "queue past its size");
        FUZZ_CHECK(allowed[state.postedScreen], "posted screen " + std::to_string(state.postedScreen));
        FUZZ_CHECK(allowed[screens.requestedScreen], "requested screen " + std::to_string(screens.requestedScreen));
    }
    for (std::uint16_t screen = 0; screen < 4; ++screen)
        events->removeScreen(screen);
    FUZZ_CHECK(events->registrations().empty(), "registrations left after every screen went");
    vzve9::FirmwareShutdown();
    vzve9::simulatorClose();
    vzve9::registerHost(host().host());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vzve9::registerHost(host().host());
    if (size > 0 && data[0] == 0) {
        fuzz::Input input(data + 1, size - 1);
        roundTrip(input);
    } else if (size > 0 && data[0] == 1) {
        fuzz::Input input(data + 1, size - 1);
        gaugeKinds(input);
    } else if (size > 0 && data[0] == 2) {
        fuzz::Input input(data + 1, size - 1);
        systemChannels(input);
    } else if (size > 0 && data[0] == 3) {
        fuzz::Input input(data + 1, size - 1);
        eventsChannel(input);
    } else {
        place(data, size);
        readEverything();
        bootAndLoadScreens();
        vzve9::registerHost(host().host());
    }
    vzve9::registerHost(nullptr);
    return 0;
}
