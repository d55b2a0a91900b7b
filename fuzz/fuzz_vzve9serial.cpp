// The display plug-in's serial data source on any connection options and any received bytes:
// the input chooses a decoder, the records of its connection section (read through a setup image
// as the boot reads them) and chunks of bytes fed to it with resets between them. Oracle: every
// read below index 64 stays inside the table (0 past its count); fed bytes that start no frame,
// the decoder leaves any frame in progress within a bounded count; and a valid frame fed next is
// decoded exactly, with its time.
#include "fuzz_support.h"

#include "vzve9_fakehost.h"
#include "vzve9_setupimage.h"

#include "host/vzve9_host.h"
#include "system/vzve9_serialsources.h"
#include "system/vzve9_setupreader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

using vzve9::CommsDataStore;

constexpr std::uint8_t Types[] = {CommsDataStore::KelmType, CommsDataStore::Pi3Type, CommsDataStore::GpsType,
                                  CommsDataStore::TextType};
constexpr std::uint16_t OptionIds[] = {6013, 6018, 6019, 6020, 1091, 6024};
constexpr std::uint16_t Reads = 64;

// One host for the process (its region is large); each run replaces what the last left in it.
FakeRigHost& host()
{
    static FakeRigHost fake;
    return fake;
}

// The reader state of one run over its image in region 1.
struct Placed
{
    explicit Placed(const setupimage::Bytes& image)
    {
        static std::size_t last = 0;
        std::uint8_t* region = host().region1();
        std::memset(region, 0, last);
        last = std::min(image.size(), FakeRigHost::RegionBytes);
        std::memcpy(region, image.data(), last);
        vzve9::SetupFileReader::resetProcessState();
        vzve9::registerHost(host().host());
    }
    ~Placed()
    {
        vzve9::registerHost(nullptr);
        vzve9::SetupFileReader::resetProcessState();
    }
    Placed(const Placed&) = delete;
    Placed& operator=(const Placed&) = delete;
};

void checkReads(const CommsDataStore& decoder, const std::string& detail)
{
    for (std::uint16_t i = 0; i < Reads; ++i) {
        const vzve9::TimedField field = decoder.value(i);
        FUZZ_CHECK(field.time == decoder.lastFrameTime(), "a field with another time: " + detail);
        if (i >= decoder.count() || !decoder.received())
            FUZZ_CHECK(field.value == 0, "a field past the count or before a frame reads non-zero: " + detail);
    }
}

// The framing of the binary decoder: its sync, checksum rule and frame length.
struct KelmRule
{
    std::uint8_t sync = 0x55;
    bool syncInSum = true;
    bool subtractive = false;
    std::uint16_t length = 10;
};

std::vector<std::uint8_t> kelmFrame(const KelmRule& rule, const std::vector<std::uint8_t>& data)
{
    std::uint8_t sum = 0;
    const auto add = [&](std::uint8_t b) { sum = static_cast<std::uint8_t>(rule.subtractive ? sum - b : sum + b); };
    if (rule.syncInSum)
        add(rule.sync);
    for (const std::uint8_t b : data)
        add(b);
    std::vector<std::uint8_t> frame{rule.sync};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(sum);
    return frame;
}

}   // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    const auto seed = [](std::uint8_t type, std::string_view bytes) {
        Bytes out{type, 0};
        out.push_back(static_cast<std::uint8_t>(bytes.size()));
        out.push_back(0);
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    };
    return {
        seed(0, std::string("\x55\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x8A", 12)),
        seed(1, std::string("\xFF\x00\x12\x34\x56\x78\x9A\xBC\xDE\xF0\x11\x48", 12)),
        seed(2, "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"),
        seed(2, "$GPRMC,123520,A,5130.5,S,00012.34,W,022.4,084.46,230394,003.1,W*6A"),
        seed(3, "hello"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::uint8_t type = Types[in.below(std::size(Types))];
    const std::size_t connection = in.below(3);

    // Connections before it are CAN ones, so the boot's choice falls on this one.
    setupimage::Image image;
    image.count(143, static_cast<std::uint16_t>(connection + 1)).count(107, 0);
    for (std::size_t i = 0; i < connection; ++i) {
        setupimage::Section can;
        can.value(1091, 7);
        image.section(can);
    }
    setupimage::Section section;
    section.value(1091, type);
    const std::size_t options = in.below(6);
    for (std::size_t i = 0; i < options; ++i) {
        const std::uint16_t id = OptionIds[in.below(std::size(OptionIds))];
        section.value(id, id == 1091 ? type : in.value<std::uint16_t>());
    }
    image.section(section);
    const Placed placed(image.build());

    std::uint32_t clock = 1;
    vzve9::SerialDataSource source(static_cast<std::uint32_t>(connection) * 256 + type, clock);
    CommsDataStore* decoder = source.decoder();
    FUZZ_CHECK(decoder && decoder->commsType() == type, "the connection's type built no decoder of it");
    const std::string detail = "type " + std::to_string(type);

    // Chunks of bytes, each preceded by its length, a reset flag and a clock step.
    while (!in.empty()) {
        const std::size_t length = in.byte();
        if (in.flag())
            decoder->reset();
        clock += in.byte();
        for (const std::uint8_t b : in.take(length))
            decoder->feed(b);
        checkReads(*decoder, detail);
    }

    // Bytes that start no frame: every decoder leaves the frame in progress.
    const std::uint8_t filler = type == CommsDataStore::GpsType ? 'x' : static_cast<std::uint8_t>(decoder->syncByte() + 1);
    const std::size_t bound = std::size_t{CommsDataStore::FrameCapacity} * (CommsDataStore::FrameCapacity + 1);
    for (std::size_t fed = 0; decoder->inFrame(); ++fed) {
        FUZZ_CHECK(fed < bound, "the decoder never leaves its frame: " + detail);
        decoder->feed(filler);
    }

    clock += 1000;
    switch (type) {
    case CommsDataStore::KelmType: {
        // A frame by the options the decoder took, its data any bytes, syncs among them.
        const auto& kelm = static_cast<const vzve9::KelmCds&>(*decoder);
        const KelmRule rule{kelm.syncByte(), kelm.syncInSum(), kelm.subtractive(), kelm.count()};
        std::vector<std::uint8_t> payload(rule.length);
        for (std::size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<std::uint8_t>(i % 3 == 0 ? rule.sync : i * 37);
        for (const std::uint8_t b : kelmFrame(rule, payload))
            decoder->feed(b);
        FUZZ_CHECK(decoder->lastFrameTime() == clock && !decoder->inFrame(), "a valid binary frame was not taken: " + detail);
        for (std::uint16_t i = 0; i < rule.length; ++i)
            FUZZ_CHECK(decoder->value(i).value == payload[i], "a binary frame decoded wrongly: " + detail);
        break;
    }
    case CommsDataStore::Pi3Type: {
        std::vector<std::uint8_t> frame = {0xFF, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11};
        frame.push_back(static_cast<std::uint8_t>(std::accumulate(frame.begin(), frame.end(), 0)));
        for (const std::uint8_t b : frame)
            decoder->feed(b);
        FUZZ_CHECK(decoder->lastFrameTime() == clock, "a valid 12-byte frame was not taken: " + detail);
        const std::uint16_t want[] = {0x1234, 0x56, 0x789A, 0xBC, 0xDE, 0xF0, 0x11};
        for (std::uint16_t i = 0; i < std::size(want); ++i)
            FUZZ_CHECK(decoder->value(i).value == want[i], "a 12-byte frame decoded wrongly: " + detail);
        break;
    }
    case CommsDataStore::GpsType: {
        const std::string_view sentence = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
        for (const char c : sentence)
            decoder->feed(static_cast<std::uint8_t>(c));
        FUZZ_CHECK(decoder->lastFrameTime() == clock, "a valid GGA sentence was not taken: " + detail);
        const std::pair<std::uint16_t, std::uint16_t> want[] = {{0, 4807}, {1, 380}, {2, 1131}, {3, 0}, {4, 1},
                                                                {7, 8},    {8, 48},  {13, 0},   {16, 5454}};
        for (const auto& [index, value] : want)
            FUZZ_CHECK(decoder->value(index).value == value, "a GGA sentence decoded wrongly: " + detail);
        break;
    }
    default:
        FUZZ_CHECK(!decoder->received(), "the text decoder took a frame");
        break;
    }
    checkReads(*decoder, detail);
    return 0;
}
