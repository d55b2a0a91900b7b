// The picture and colour channels: PNG files and raw 16-bit pixels decoded into blue-first
// pictures that carry their length, handed to gauges and channels as they register; the
// bitmap selector's choices, show times, flashing and self-test picture over its periodic
// calls; the colour gradient and the colour inputs that read what it publishes.
#include "channel_fixture.h"
#include "gaugekinds_fixture.h"
#include "systemchannels_fixture.h"
#include "vzve9_pngmake.h"

#include "base/vzve9_picture.h"
#include "channels/vzve9_channelcolour.h"
#include "channels/vzve9_channelfactory.h"
#include "channels/vzve9_pictures.h"
#include "system/vzve9_smallgauges.h"
#include "system/vzve9_textgauges.h"
#include "system/vzve9_valuegauge.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using pngmake::Bytes;
using pngmake::Colour;
using vzve9::BitmapOutput;
using vzve9::BMSelectOutput;
using vzve9::ColourGradientOutput;
using vzve9::Picture;

// Sends a two-byte record, low byte first, built by shifts so the machine's own byte order plays
// no part. setRecord gets a bare pointer here, so the payload must be as wide as the channel
// expects for that id.
void u16Record(vzve9::Output& channel, std::uint16_t id, std::uint16_t value)
{
    const std::uint8_t payload[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    channel.setRecord(id, payload);
}

// The four-byte counterpart, also low byte first: the value 4 goes out as 04 00 00 00.
void u32Record(vzve9::Output& channel, std::uint16_t id, std::uint32_t value)
{
    std::uint8_t payload[4];
    for (int i = 0; i < 4; ++i)
        payload[i] = static_cast<std::uint8_t>(value >> (8 * i));
    channel.setRecord(id, payload);
}

// Unlike the integer records, the eight bytes of the double are copied as they lie in memory, so
// the record has the machine's own byte order.
void realRecord(vzve9::Output& channel, std::uint16_t id, double value)
{
    std::uint8_t payload[8];
    std::memcpy(payload, &value, sizeof payload);
    channel.setRecord(id, payload);
}

// The data as the setup gives a bitmap channel: its length, then the bytes.
void giveData(BitmapOutput& channel, const Bytes& data)
{
    // The length has to go first, because the data record below is only a pointer and carries no
    // size. This record also frees any picture the channel still holds, so giving data twice
    // replaces the first picture.
    u32Record(channel, 1066, static_cast<std::uint32_t>(data.size()));
    channel.setRecord(1063, data.data());
}

// A channel that has taken its data but has not been started: init is left to the caller.
// Undecodable data still yields a channel, one whose picture() is null, so tests check that before
// reading pixels.
std::unique_ptr<BitmapOutput> bitmapOf(const Bytes& data)
{
    auto channel = std::make_unique<BitmapOutput>("", 1);
    giveData(*channel, data);
    return channel;
}

// The pixels as 0x00RRGGBB, read from the blue-first bytes.
std::vector<std::uint32_t> coloursOf(const Picture& picture)
{
    std::vector<std::uint32_t> out;
    // The bound i + 2 keeps the last read inside the buffer, and leftover bytes that make no full
    // triple are ignored. The bytes 00 00 FF come out as 0xFF0000, red.
    for (std::size_t i = 0; i + 2 < picture.length; i += 3)
        out.push_back(std::uint32_t{picture.pixels[i + 2]} << 16 | std::uint32_t{picture.pixels[i + 1]} << 8
                      | picture.pixels[i]);
    return out;
}

// Raw 5-6-5 pixels as the setup stores them, low byte first.
Bytes rawPixels(std::initializer_list<std::uint16_t> words)
{
    Bytes out;
    for (std::uint16_t w : words) {
        // The cast keeps the low eight bits, so 0x07E0 is stored as E0 07.
        out.push_back(static_cast<std::uint8_t>(w));
        out.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return out;
}

// Patches a chunk's four data bytes at offset and writes its CRC anew, as a file that lies
// consistently would.
void patchChunk(Bytes& png, std::size_t chunkStart, std::size_t offset, std::uint32_t value)
{
    // Chunk data starts eight bytes into the chunk, after the four-byte length and the four-byte
    // type. PNG integers are high byte first, hence the shift that falls from 24 to 0.
    for (int i = 0; i < 4; ++i)
        png[chunkStart + 8 + offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    // The length field lies before the patched bytes and is unchanged by the loop above, so it
    // still tells where the data ends.
    const std::uint32_t length = std::uint32_t{png[chunkStart]} << 24 | std::uint32_t{png[chunkStart + 1]} << 16
                                 | std::uint32_t{png[chunkStart + 2]} << 8 | png[chunkStart + 3];
    // A PNG CRC covers the type and the data but not the length field, so it starts four bytes in
    // and runs over length + 4 bytes: 17 for the 13 data bytes of an IHDR.
    const uLong crc = crc32(0, png.data() + chunkStart + 4, static_cast<uInt>(length + 4));
    for (int i = 0; i < 4; ++i)
        png[chunkStart + 8 + length + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
}

// Where the first chunk of a type starts in the file.
std::size_t chunkAt(const Bytes& png, const char* type)
{
    // The walk starts behind the eight-byte signature, and the bound makes sure a whole length and
    // type can be read.
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::uint32_t length = std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16
                                     | std::uint32_t{png[at + 2]} << 8 | png[at + 3];
        if (std::memcmp(png.data() + at + 4, type, 4) == 0)
            return at;
        // Length, type and CRC take four bytes each besides the data. An IHDR of 13 data bytes
        // takes 25, so the chunk after it starts at 33.
        at += 12 + length;
    }
    // The file size stands for "not found". A caller has to rule it out before indexing with the
    // result.
    return png.size();
}

// Sets only the colour layout and the sample depth. The remaining options keep their defaults, and
// palette cases add their entries to the returned copy.
pngmake::Options layout(Colour colour, int bitDepth = 8)
{
    pngmake::Options options;
    options.colour = colour;
    options.bitDepth = bitDepth;
    return options;
}

// A gauge that keeps every picture it is given, with its tag.
class PictureGauge final : public RecordingGauge
{
public:
    // The pointer goes through asPicture on arrival, so data that is no live picture is kept as a
    // null entry instead of being dropped. The size of the list therefore counts all calls.
    void setData(const void* data, std::uint32_t tag) noexcept override
    {
        pictures.push_back({vzve9::asPicture(data), tag});
    }
    // The picture the gauge holds now: the last one given.
    const Picture* shown() const { return pictures.empty() ? nullptr : pictures.back().first; }

    // In the order given. The second half is the tag that came along: the tests see 2 for a bitmap
    // channel's fixed picture and 1 for one the selector chose at run time.
    std::vector<std::pair<const Picture*, std::uint32_t>> pictures;
};

// A channel that keeps every picture it is given, with the RID.
class PictureConsumer final : public vzve9::Output
{
public:
    using Output::Output;
    // The middle argument is ignored. The RID kept is the one the consumer was registered under,
    // which lets a test see that it comes back unchanged.
    void setData(const void* data, std::uint32_t, std::uint16_t rid) noexcept override
    {
        pictures.push_back({vzve9::asPicture(data), rid});
    }
    std::vector<std::pair<const Picture*, std::uint16_t>> pictures;
};

// Each case encodes its samples to a PNG, feeds that to a channel and compares size, byte length
// and colours. SCOPED_TRACE puts the case's name into a failure message.
TEST(BitmapOutput, PngFilesOfEveryLayoutBecomeBlueFirstPixelsWithTheirSize)
{
    const std::uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    struct Case
    {
        const char* name;
        int width, height;
        pngmake::Options options;
        std::vector<std::uint16_t> samples;
        std::vector<std::uint32_t> expected;
    };
    const pngmake::Options rgba = layout(Colour::Rgba);
    const pngmake::Options rgb16 = layout(Colour::Rgb, 16);
    const pngmake::Options grey = layout(Colour::Grey);
    const pngmake::Options grey1 = layout(Colour::Grey, 1);
    const pngmake::Options grey16 = layout(Colour::Grey, 16);
    const pngmake::Options greyAlpha = layout(Colour::GreyAlpha);
    pngmake::Options palette = layout(Colour::Palette, 2);
    // Three entries at two bits per pixel, so index 3 has no colour; the samples use only 0 to 2.
    palette.palette = {0x123456, 0xABCDEF, 0x00FF7F};
    pngmake::Options clearPalette = layout(Colour::Palette, 8);
    clearPalette.palette = {0x808000, 0x0080FF};
    // One entry fully clear and one half clear. The expected colours are the plain palette
    // entries, so transparency is dropped and not blended with a background.
    clearPalette.paletteAlpha = {0, 128};
    // Samples are listed per channel in row order. Sixteen-bit samples keep their high byte and
    // are not rounded: 0x12FF gives 0x12, where rounding to eight bits would give 0x13. One-bit
    // grey is stretched to the full range, so 1 becomes 0xFF.
    const std::vector<Case> cases = {
        {"RGB", 2, 1, {}, {255, 0, 0, 0, 0, 255}, {red, blue}},
        {"RGBA, alpha dropped", 2, 1, rgba, {255, 0, 0, 0, 0, 255, 0, 128}, {red, green}},
        {"16-bit RGB", 1, 1, rgb16, {0xFFFF, 0x80FF, 0x0001}, {0xFF8000}},
        {"grey", 2, 1, grey, {0x40, 0xC0}, {0x404040, 0xC0C0C0}},
        {"1-bit grey", 3, 1, grey1, {0, 1, 0}, {0, 0xFFFFFF, 0}},
        {"16-bit grey", 1, 1, grey16, {0x12FF}, {0x121212}},
        {"grey and alpha", 1, 2, greyAlpha, {0x80, 0, 0x20, 255}, {0x808080, 0x202020}},
        {"2-bit palette", 3, 1, palette, {2, 0, 1}, {0x00FF7F, 0x123456, 0xABCDEF}},
        {"palette with transparency", 2, 1, clearPalette, {0, 1}, {0x808000, 0x0080FF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = pngmake::encode(c.width, c.height, c.options, c.samples);
        ASSERT_FALSE(png.empty());
        auto channel = bitmapOf(png);
        const Picture* picture = channel->picture();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
        // Three bytes a pixel with no padding at the row ends; code that steps through rows relies
        // on it.
        EXPECT_EQ(picture->length, std::size_t(c.width) * std::size_t(c.height) * 3);
        EXPECT_EQ(coloursOf(*picture), c.expected);
        EXPECT_EQ(vzve9::asPicture(picture), picture) << "announced to the receivers";
    }

    // Red then blue: the six bytes blue, green, red of each.
    auto twoPixels = bitmapOf(pngmake::rgb(2, 1, [](int x, int) { return x == 0 ? 0xFF0000u : 0x0000FFu; }));
    ASSERT_NE(twoPixels->picture(), nullptr);
    // Read straight from the buffer, because coloursOf already assumes the blue-first order and
    // would hide a mistake shared with the decoder.
    const std::vector<std::uint8_t> bytes(twoPixels->picture()->pixels, twoPixels->picture()->pixels + 6);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}));

    // Interlaced: every pass lands in its place.
    const auto pattern = [](int x, int y) { return std::uint32_t(x * 20) << 16 | std::uint32_t(y * 20) << 8 | std::uint32_t(x ^ y); };
    // Neither 11 nor 9 is a multiple of the 8 by 8 interlace block, so the passes end in partial
    // blocks. Each pixel's colour differs from the others (x * 20 reaches 200 and y * 20 reaches
    // 160, so neither overflows its byte), and a misplaced pixel shows.
    auto plain = bitmapOf(pngmake::rgb(11, 9, pattern));
    auto interlaced = bitmapOf(pngmake::rgb(11, 9, pattern, true));
    ASSERT_NE(plain->picture(), nullptr);
    ASSERT_NE(interlaced->picture(), nullptr);
    std::vector<std::uint32_t> expected;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x)
            expected.push_back(pattern(x, y));
    EXPECT_EQ(coloursOf(*plain->picture()), expected);
    EXPECT_EQ(coloursOf(*interlaced->picture()), expected);
}

// Each damaged file is given to a channel that already shows a good picture, so the test covers
// both the refusal and the withdrawal of the earlier picture.
TEST(BitmapOutput, DamagedHugeOrShortPngDataGivesNoPicture)
{
    const Bytes good = pngmake::rgb(16, 16, [](int x, int y) { return std::uint32_t(x * 16 + y); });
    ASSERT_GT(good.size(), 60u);
    const std::size_t header = chunkAt(good, "IHDR");
    const std::size_t data = chunkAt(good, "IDAT");
    ASSERT_LT(data, good.size());

    // Keeps the IDAT chunk's length and type and the first four bytes of its data, so the header
    // reads well and the file ends in the middle of the compressed pixels.
    Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(data + 12));
    Bytes huge = good;
    // patchChunk renews the CRC after each change, so the header stays well formed and cannot be
    // refused for its checksum.
    patchChunk(huge, header, 0, 100000);
    patchChunk(huge, header, 4, 100000);
    Bytes wide = good;
    patchChunk(wide, header, 0, vzve9::BitmapOutput::MaxSide + 1);
    Bytes badHeaderCrc = good;
    // Eight bytes of length and type plus 13 of data lead to the first byte of the IHDR's stored
    // CRC. The header fields themselves stay correct.
    badHeaderCrc[header + 8 + 13] ^= 0x01;
    Bytes badDataCrc = good;
    // The other way round: the first data byte of the IDAT is changed and the stored CRC is left
    // alone.
    badDataCrc[data + 8] ^= 0x55;
    // Eight bytes could also be read as four raw pixels. Expecting no picture shows that the
    // signature alone marks the data as PNG, with no fallback to raw pixels.
    const Bytes signature(good.begin(), good.begin() + 8);
    const Bytes signaturePlusOne(good.begin(), good.begin() + 9);
    const struct
    {
        const char* name;
        // A reference, so the named byte vectors above have to outlive the table. A temporary put
        // here would dangle.
        const Bytes& bytes;
    } cases[] = {
        {"cut in the image data", truncated},
        {"a header claiming 100000 x 100000", huge},
        {"one column past the limit", wide},
        {"a header of a bad CRC", badHeaderCrc},
        {"image data of a bad CRC", badDataCrc},
        {"the signature alone", signature},
        {"the signature and one byte", signaturePlusOne},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A channel that held a good picture before the bad data keeps nothing of it.
        auto channel = bitmapOf(good);
        ASSERT_NE(channel->picture(), nullptr);
        // The address is kept only to ask asPicture about it later. Once new data has been given,
        // nothing may read through it.
        const Picture* before = channel->picture();
        giveData(*channel, c.bytes);
        EXPECT_EQ(channel->picture(), nullptr);
        EXPECT_EQ(vzve9::asPicture(before), nullptr) << "the old picture is withdrawn";
        EXPECT_FALSE(channel->init());
    }

    // The limit itself is a picture.
    const Bytes widest = pngmake::rgb(static_cast<int>(vzve9::BitmapOutput::MaxSide), 1, [](int, int) { return 0x010203u; });
    auto limit = bitmapOf(widest);
    ASSERT_NE(limit->picture(), nullptr);
    EXPECT_EQ(limit->picture()->width, 4096);
}

// A five-bit field v becomes v << 3 | v >> 2 and the six-bit green becomes v << 2 | v >> 4, so a
// full field reaches 0xFF. For 0x8410 red and blue are 16, giving 0x84, and green is 32, giving
// 0x82: 0x848284.
TEST(BitmapOutput, RawPixelsWidenEachFieldByRepeatingItsTopBits)
{
    const struct
    {
        const char* name;
        Bytes data;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"pure green and pure blue", rawPixels({0x07E0, 0x001F}), {0x00FF00, 0x0000FF}},
        {"red, grey and a dark one", rawPixels({0xF800, 0x8410, 0x0821}), {0xFF0000, 0x848284, 0x080408}},
        {"an odd last byte is no pixel", Bytes{0xFF, 0xFF, 0x1F}, {0xFFFFFF}},
        {"one byte", Bytes{0x1F}, {}},
        {"nothing", Bytes{}, {}},
        // Eight bytes that are not the PNG signature are four pixels.
        {"eight bytes", rawPixels({0x0000, 0xFFFF, 0x001F, 0xF800}), {0x000000, 0xFFFFFF, 0x0000FF, 0xFF0000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto channel = bitmapOf(c.data);
        // An empty expectation means no picture at all, not a picture of zero pixels, and such a
        // channel refuses to start.
        if (c.expected.empty()) {
            EXPECT_EQ(channel->picture(), nullptr);
            EXPECT_FALSE(channel->init());
            continue;
        }
        ASSERT_NE(channel->picture(), nullptr);
        // The integer division comes first and drops an odd last byte: three bytes of data are one
        // pixel, so the length is 3.
        EXPECT_EQ(channel->picture()->length, c.data.size() / 2 * 3);
        EXPECT_FALSE(channel->picture()->knowsSize()) << "raw pixels bring no size";
        EXPECT_EQ(coloursOf(*channel->picture()), c.expected);
    }
    // Stored 00 F8: blue, green, red = 00 00 FF.
    auto red = bitmapOf(Bytes{0x00, 0xF8});
    ASSERT_NE(red->picture(), nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(red->picture()->pixels, red->picture()->pixels + 3),
              (std::vector<std::uint8_t>{0x00, 0x00, 0xFF}));
}

// Follows one picture through its life: handed over on registration, handed to consumers again by
// init, then withdrawn when a new length record arrives.
TEST(BitmapOutput, GivesItsPictureToEachGaugeAndConsumerAsItRegistersAndFreesItOnANewLength)
{
    auto channel = bitmapOf(rawPixels({0x07E0, 0x07E0}));
    const Picture* picture = channel->picture();
    ASSERT_NE(picture, nullptr);
    PictureGauge gauge;
    ASSERT_TRUE(channel->addGauge(&gauge, 0, 1));
    ASSERT_EQ(gauge.pictures.size(), 1u);
    EXPECT_EQ(gauge.pictures[0], std::make_pair(picture, std::uint32_t{2})) << "a fixed picture, at once";
    PictureConsumer consumer;
    ASSERT_TRUE(channel->addConsumer(&consumer, 0, 1003));
    ASSERT_EQ(consumer.pictures.size(), 1u);
    EXPECT_EQ(consumer.pictures[0], std::make_pair(picture, std::uint16_t{1003}));
    EXPECT_TRUE(channel->init());
    // init passes the picture to consumers a second time, under the same RID. The count of the
    // gauge, checked after the update pass below, stays at one.
    ASSERT_EQ(consumer.pictures.size(), 2u);
    EXPECT_EQ(consumer.pictures[1].second, 1003);
    // Nothing is republished by the passes.
    EXPECT_FALSE(channel->calculate());
    EXPECT_EQ(gauge.pictures.size(), 1u);

    // A new length frees the picture; receivers no longer take what they were given.
    u32Record(*channel, 1066, 4);
    // The old data was four bytes long as well, so the record frees the picture even when the
    // length does not change.
    EXPECT_EQ(channel->picture(), nullptr);
    EXPECT_EQ(vzve9::asPicture(picture), nullptr);
    PictureGauge late;
    channel->addGauge(&late, 0, 1);
    // A gauge that registers while there is no picture is not called at all, not even with a null
    // pointer.
    EXPECT_TRUE(late.pictures.empty());
    EXPECT_FALSE(channel->init());

    // Texts and frames handed to a picture receiver are not pictures.
    vzve9::BitmapGauge bitmap(0, 9);
    const char text[] = "not a picture";
    // Tag 2 is also what a fixed picture arrives with, so the tag cannot tell text from pictures;
    // the receiver has to judge the pointer.
    bitmap.setData(text, 2);
    EXPECT_EQ(bitmap.picture, nullptr);
}

// The setup may wire a picture channel to a text or frame receiver: it passes no text there.
TEST(BitmapOutput, TextAndFrameReceiversTakeNoPicture)
{
    auto channel = bitmapOf(rawPixels({0x07E0, 0x07E0}));
    const Picture* picture = channel->picture();
    ASSERT_NE(picture, nullptr);
    vzve9::ValueGauge value(0, 6);
    value.setData("12", 0);
    // The text set just before makes the refusal visible: had the gauge taken the picture's bytes
    // as text, "12" would be gone.
    value.setData(picture, 2);
    EXPECT_STREQ(value.text, "12");
    vzve9::ECUTextGauge text(0, 13);
    text.setData(picture, 2);
    EXPECT_EQ(text.hasText, 0);
    // The same tag as the refused picture, now with a real text, so the refusal above was not
    // caused by the tag.
    text.setData("HOT", 2);
    EXPECT_STREQ(text.text, "HOT");
}

TEST(BitmapOutput, TheFactoryBuildsThePictureAndColourKinds)
{
    // The code table and the factory are asked separately, since a kind listed as built is of no
    // use if the factory returns null for it. The casts below then check the concrete types.
    for (std::uint16_t code : {std::uint16_t{17}, std::uint16_t{34}, std::uint16_t{242}}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(vzve9::channelCodeKind(code), vzve9::ChannelCode::Built);
        EXPECT_NE(vzve9::ChannelFactory(code, nullptr, 1), nullptr);
    }
    EXPECT_NE(dynamic_cast<BitmapOutput*>(vzve9::ChannelFactory(17, nullptr, 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<BMSelectOutput*>(vzve9::ChannelFactory(34, nullptr, 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<ColourGradientOutput*>(vzve9::ChannelFactory(242, nullptr, 1).get()), nullptr);
}

// Bitmap and cross-hair gauges larger than their pictures draw only what the pictures hold.
class PictureDrawTest : public GaugeKindTest
{
};

// Runs both gauge kinds over two pictures, one that knows its size and one of raw pixels that does
// not. Each holds 100 pixels for a gauge of 100 by 100, so drawing the full area would read far
// past the 300 bytes.
TEST_F(PictureDrawTest, AGaugeLargerThanItsPictureDrawsOnlyThePicturesPixels)
{
    // All hundred colours differ, and the smallest is 0x200000, so none equals the 0x000001 handed
    // to staticPixels below.
    const auto colourAt = [](int x, int y) { return 0x200000u + std::uint32_t(x) * 0x10000u + std::uint32_t(y * 10); };
    auto png = bitmapOf(pngmake::rgb(10, 10, colourAt));
    // 200 bytes of raw pixels: 100 pixels, one row of the gauge's 100.
    Bytes raw;
    for (int i = 0; i < 100; ++i) {
        raw.push_back(0x1F);
        raw.push_back(0x00);
    }
    auto row = bitmapOf(raw);
    ASSERT_NE(png->picture(), nullptr);
    ASSERT_NE(row->picture(), nullptr);
    // 200 bytes are 100 pixels of two bytes, widened to three bytes each.
    ASSERT_EQ(row->picture()->length, 300u);

    for (const bool crossHair : {false, true}) {
        SCOPED_TRACE(crossHair ? "cross-hair" : "bitmap");
        for (BitmapOutput* channel : {png.get(), row.get()}) {
            std::unique_ptr<vzve9::Gauge> gauge = crossHair ? vzve9::makeXHairGauge(0, 15) : vzve9::makeBitmapGauge(0, 9);
            gaugekinds::u16(*gauge, 1022, 50);
            gaugekinds::u16(*gauge, 1023, 60);
            gaugekinds::u16(*gauge, 1020, 100);
            gaugekinds::u16(*gauge, 1021, 100);
            // Registered after the picture was decoded: it arrives with the registration.
            ASSERT_TRUE(channel->addGauge(gauge.get(), 0, 1));
            const gaugekinds::Pixels drawn = staticPixels(*gauge, 0x000001);
            gaugekinds::Pixels expected;
            if (channel == png.get()) {
                for (int y = 0; y < 10; ++y)
                    for (int x = 0; x < 10; ++x) {
                        expected.insert({50 + x, 60 + y});
                        EXPECT_EQ(screen->pixel(50 + x, 60 + y), colourAt(x, y)) << x << ',' << y;
                    }
            } else {
                // Raw pixels bring no width, so the gauge's own width of 100 lays them out, and
                // they fill exactly its top row.
                for (int x = 0; x < 100; ++x)
                    expected.insert({50 + x, 60});
                // The last pixel of that row: 50 + 99.
                EXPECT_EQ(screen->pixel(149, 60), 0x0000FFu);
            }
            EXPECT_EQ(drawn, expected);
            // The gauge is destroyed at the end of this iteration while the channel lives on into
            // the next round, so it must be unregistered first or the channel would keep a
            // dangling pointer.
            channel->removeGauge(gauge.get());
        }
    }
}

// The bitmap selector over three pictures of its own colours, its periodic calls made by a
// system state every 5 ms, and a gauge that shows what it is given.
class BitmapSelectTest : public testing::Test
{
protected:
    static constexpr std::uint32_t Colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};

    void SetUp() override
    {
        // The count comes before the values because it sets the table's size and empties it. The
        // values then fill the entries in the order of their records.
        u16Record(select, 1041, 3);
        for (double value : {0.0, 5.0, 7.0})
            realRecord(select, 1056, value);
        for (int k = 0; k < 3; ++k) {
            const std::uint16_t rgb565 = k == 0 ? 0x001F : k == 1 ? 0x07E0 : 0xF800;
            pictures[k] = bitmapOf(rawPixels({rgb565}));
            // Registering the selector as a consumer hands it the picture at once. The RID names
            // the entry: 69 for the first, then 1000 and 1001.
            pictures[k]->addConsumer(&select, 0, k == 0 ? 69 : static_cast<std::uint16_t>(999 + k));
        }
        ASSERT_TRUE(select.addGauge(&gauge, 0, 1));
    }

    // Starts the selector and makes one update pass. The self-test cases call init by themselves
    // instead, to see what it shows before a pass.
    void start()
    {
        ASSERT_TRUE(select.init());
        pass();
    }
    // The counter moved on with the periodic calls, one update pass each 5 ms.
    void run(std::uint32_t ms)
    {
        // Time goes in whole 5 ms steps, so other lengths are rounded up: 7 would run 10 ms. The
        // clock moves before the pass, so the pass sees what the periodic calls have just decided.
        for (std::uint32_t i = 0; i < ms; i += 5) {
            display.advance(5);
            pass();
        }
    }
    void pass() { select.calculate(); }
    // Stamped with the current counter. The tests look at the result only after a run has moved
    // the clock and made a pass.
    void give(double value) { select.setValue(value, display.state.millisecondCounter, 1); }
    // The index of the picture the gauge shows, -1 for none.
    int shown() const
    {
        // Compares addresses, not pixels, so the pictures must not be decoded anew while a test
        // runs.
        for (int k = 0; k < 3; ++k)
            if (gauge.shown() == pictures[k]->picture())
                return k;
        return -1;
    }

    // Declared ahead of the selector so that it is destroyed after it: a started selector holds a
    // slot in this state's periodic list and gives it up on destruction.
    systemtest::Display display;
    BMSelectOutput select{"", 5};
    std::unique_ptr<BitmapOutput> pictures[3];
    PictureGauge gauge;
};

TEST_F(BitmapSelectTest, ValuesMatchedAfterRoundingSelectTheirPictureAndOthersReturnToTheFirst)
{
    start();
    EXPECT_EQ(shown(), 0) << "the initial picture";
    ASSERT_EQ(gauge.pictures.back().second, 1u) << "chosen at run time";
    const std::size_t before = gauge.pictures.size();
    // Unmatched while picture 0 is shown: nothing changes.
    give(6);
    run(10);
    // Counts the calls, because giving picture 0 again would look the same in shown().
    EXPECT_EQ(gauge.pictures.size(), before);
    // Inputs are rounded to the nearest whole number before the lookup in 0, 5, 7: 5.4 and 4.6
    // both become 5, 6.6 and 7.49 become 7. The rounded 6 and -3 match nothing and fall back to
    // picture 0.
    const struct
    {
        double value;
        int picture;
    } steps[] = {{5.4, 1}, {4.6, 1}, {6.6, 2}, {6.0, 0}, {7.49, 2}, {-3, 0}, {5, 1}};
    for (const auto& step : steps) {
        give(step.value);
        run(5);
        EXPECT_EQ(shown(), step.picture) << step.value;
        EXPECT_EQ(select.selected(), step.picture) << step.value;
    }
    // Consumers receive nothing; the channel stays registered as a periodic object.
    EXPECT_EQ(display.state.periodicCount, 1);
}

TEST_F(BitmapSelectTest, AShowTimeReturnsTheFirstPictureAfterItUntilANewValueSelectsAgain)
{
    // Show times fill the entries in order: none for the first picture and 2 s for the one
    // selected by 5.
    realRecord(select, 12000, 0.0);
    realRecord(select, 12000, 2.0);
    start();
    give(5);
    run(5);
    ASSERT_EQ(shown(), 1);
    run(2000);
    EXPECT_EQ(shown(), 1) << "still within the show time";
    run(10);
    EXPECT_EQ(shown(), 0) << "after the show time";
    give(5);
    run(100);
    EXPECT_EQ(shown(), 0) << "the same value selects nothing new";
    // A detour over another value is needed, because after the show time has run out a repeated 5
    // does not count as a change.
    give(0);
    run(5);
    give(5);
    run(5);
    EXPECT_EQ(shown(), 1) << "a new value selects again";
}

TEST_F(BitmapSelectTest, OnAndOffTimesAlternateTheSelectedPictureWithTheFirst)
{
    for (int k = 0; k < 3; ++k) {
        // One record for each entry, including the zeros; without them the half seconds would land
        // in the first entry instead of the third.
        realRecord(select, 12001, k == 2 ? 0.5 : 0.0);
        realRecord(select, 12002, k == 2 ? 0.5 : 0.0);
    }
    start();
    give(7);
    run(5);
    ASSERT_EQ(shown(), 2);
    // Looked at 100, 350, 600, ... ms after the selection: 500 ms on (the phase up to 500
    // shows it), 500 ms off.
    std::vector<int> seen;
    run(100);
    seen.push_back(shown());
    for (int step = 1; step < 8; ++step) {
        run(250);
        seen.push_back(shown());
    }
    // The samples at 850, 1100, 1350, 1600 and 1850 ms complete the series: off, on, on, off, off.
    // Each lies at least 100 ms from a phase change, so a few 5 ms steps of offset do not alter
    // the outcome.
    EXPECT_EQ(seen, (std::vector<int>{2, 2, 0, 0, 2, 2, 0, 0}));
}

TEST_F(BitmapSelectTest, ASelfTestDelayShowsTheSelfTestPictureUntilItEnds)
{
    // Picture 2 for the self-test, a delay of 3 s and picture 1 as the initial one. The two
    // pictures differ, so the change at the end is visible.
    u32Record(select, 10050, 2);
    realRecord(select, 13512, 3.0);
    realRecord(select, 12007, 1.0);
    ASSERT_TRUE(select.init());
    EXPECT_TRUE(select.selfTestShowing());
    EXPECT_EQ(shown(), 2) << "from the start";
    // 2990 ms is just short of the delay, and the 20 ms after it lead to 3010, just past it.
    run(2990);
    EXPECT_EQ(shown(), 2);
    run(20);
    EXPECT_FALSE(select.selfTestShowing());
    EXPECT_EQ(shown(), 1) << "then the initial picture";
}

TEST_F(BitmapSelectTest, AValueDuringTheSelfTestShowsWhenItEnds)
{
    u32Record(select, 10050, 2);
    realRecord(select, 13512, 1.0);
    ASSERT_TRUE(select.init());
    // The value is held back, not lost. No initial picture is set here, so picture 1 at the end
    // can only come from this value; without it picture 0 would show.
    give(5);
    run(500);
    EXPECT_EQ(shown(), 2);
    run(600);
    EXPECT_EQ(shown(), 1);
}

TEST_F(BitmapSelectTest, RecordsFillNoMoreThanTheCountAndHoldTimesToSixteenBits)
{
    BMSelectOutput table{"", 6};
    u16Record(table, 1041, 2);
    for (double value : {1.9, -2.7, 99.0})
        realRecord(table, 1056, value);
    realRecord(table, 12000, 40.0);     // 40 s: held at 32767 ms
    realRecord(table, 12000, -1.0);     // negative: none
    realRecord(table, 12001, 0.0004);   // below a millisecond
    realRecord(table, 12002, 1e300);
    ASSERT_EQ(table.count(), 2);
    // Table values are cut towards zero, 1.9 to 1 and -2.7 to -2, while the inputs compared with
    // them are rounded. The third value, 99, finds no room in a table of two.
    EXPECT_EQ(table.entry(0).value, 1);
    EXPECT_EQ(table.entry(1).value, -2);
    // Times arrive in seconds and are kept in milliseconds: 40 s would be 40000, above the signed
    // 16-bit limit of 32767.
    EXPECT_EQ(table.entry(0).showTime, 32767);
    EXPECT_EQ(table.entry(1).showTime, 0);
    EXPECT_EQ(table.entry(0).onTime, 0);
    EXPECT_EQ(table.entry(0).offTime, 32767);
    // A new count empties the tables.
    u16Record(table, 1041, 4);
    EXPECT_EQ(table.entry(0).value, 0);
    EXPECT_EQ(table.entry(0).showTime, 0);
    EXPECT_EQ(table.entry(3).picture, nullptr);
    // An initial index past the table is its last picture; none below it.
    realRecord(table, 12007, 9.0);
    realRecord(table, 13512, 0.0);
    table.init();
    // Index 9 in a table of four is brought down to 3, even though no pictures have been given.
    EXPECT_EQ(table.selected(), 3);
    BMSelectOutput empty{"", 7};
    realRecord(empty, 12007, -4.0);
    empty.init();
    EXPECT_EQ(empty.selected(), 0);
    // With no count record the table is empty, so taking a value and making a pass must work
    // without touching an entry.
    empty.setValue(3, 0, 1);
    EXPECT_TRUE(empty.calculate());
}

TEST_F(BitmapSelectTest, ATwentyFirstPeriodicObjectFailsItsInitAndEveryOneLeavesWithItsChannel)
{
    std::vector<std::unique_ptr<BMSelectOutput>> others;
    // The fixture's selector is not started: the system state's 20 slots go to these.
    for (int i = 0; i < vzve9::SystemState::MaxPeriodic; ++i) {
        others.push_back(std::make_unique<BMSelectOutput>("", static_cast<std::uint16_t>(10 + i)));
        EXPECT_TRUE(others.back()->init()) << i;
    }
    EXPECT_FALSE(select.init());
    EXPECT_FALSE(select.init()) << "once: a later init answers the same";
    // Destroying the channels returns their slots. The fixture's selector failed to get one, so
    // the count drops to zero and not to one.
    others.clear();
    EXPECT_EQ(display.state.periodicCount, 0);
}

// ---- the colour gradient and its receivers

std::uint32_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // A published colour sits in the low half of the double's bit pattern, so as a number it is
    // vanishingly small. EXPECT is used because ASSERT cannot return from a function that yields a
    // value.
    EXPECT_EQ(bits >> 32, 0u) << "the high 32 bits of a published colour";
    return static_cast<std::uint32_t>(bits);
}

// A chain of probe input, gradient and recording gauge, linked on construction, so that a test
// only has to send the records and start the channel.
struct GradientRig
{
    GradientRig()
    {
        // The link is made from both ends: the gradient learns its source, and the input learns
        // whom to pass its values to.
        channel.addSource(&input, 1);
        input.addConsumer(&channel, 0, 1);
        channel.addGauge(&gauge, 0, 2);
    }
    // The colour published for an input value.
    std::uint32_t colourAt(double value)
    {
        // Emptied first, so that the size check below proves one publication per input value.
        gauge.values.clear();
        input.emit(value, 77);
        // The input's pass has to come before the gradient's, which returns false as long as no
        // value has reached it.
        input.calculate();
        EXPECT_TRUE(channel.calculate());
        EXPECT_EQ(gauge.values.size(), 1u);
        // Calling back() on an empty list would be undefined, and the failed expectation above
        // does not leave the function. The value returned matches none of the colours the tests
        // expect.
        if (gauge.values.empty())
            return 0xDEADBEEF;
        // The input's time stamp has to come through the gradient unchanged.
        EXPECT_EQ(gauge.values.back().time, 77u);
        EXPECT_EQ(gauge.values.back().rid, 2);
        return bitsOf(gauge.values.back().value);
    }

    ProbeChannel input;
    ColourGradientOutput channel{"", 9};
    RecordingGauge gauge;
};

TEST(ColourGradientOutput, ABuiltInSchemeGivesItsEndColoursAtTheRangeEnds)
{
    GradientRig rig;
    realRecord(rig.channel, 1005, 0);
    realRecord(rig.channel, 1006, 100);
    u32Record(rig.channel, 10045, 1);
    EXPECT_FALSE(rig.channel.calculate()) << "not started";
    ASSERT_TRUE(rig.channel.init());
    EXPECT_FALSE(rig.channel.calculate()) << "no value yet";
    EXPECT_EQ(rig.colourAt(0), 0x0000FFu);
    EXPECT_EQ(rig.colourAt(100), 0xFF0000u);
    EXPECT_EQ(rig.colourAt(50), 0x00FF00u);
    // A value below the range takes the colour of its lower end; nothing is extrapolated.
    EXPECT_EQ(rig.colourAt(-5), 0x0000FFu);
    EXPECT_EQ(rig.channel.colour(), 0x0000FFu);
}

TEST(ColourGradientOutput, StopsReadInEitherOrderMixTheirColours)
{
    // Stop colours red in the low byte: 0x0000FF is red, 0xFF0000 blue.
    const struct
    {
        const char* name;
        bool colourFirst;
    } orders[] = {{"colour, position", true}, {"position, colour", false}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        GradientRig rig;
        realRecord(rig.channel, 1005, 0);
        realRecord(rig.channel, 1006, 100);
        // With 13 the gradient uses the stops sent below, where 1 in the previous test chose a
        // built-in scheme.
        u32Record(rig.channel, 10045, 13);
        // Positions are fractions of the input range, so 0.0 belongs to the input 0 and 1.0 to the
        // input 100.
        const std::pair<std::uint32_t, double> stops[] = {{0x0000FF, 0.0}, {0xFF0000, 1.0}};
        for (const auto& [colour, position] : stops) {
            // A stop is complete once both its halves have arrived, whichever comes first, so the
            // two orders must give the same gradient.
            if (order.colourFirst) {
                u32Record(rig.channel, 10004, colour);
                realRecord(rig.channel, 1056, position);
            } else {
                realRecord(rig.channel, 1056, position);
                u32Record(rig.channel, 10004, colour);
            }
        }
        // A colour left without its position adds nothing.
        u32Record(rig.channel, 10004, 0x00FF00);
        ASSERT_TRUE(rig.channel.init());
        ASSERT_EQ(rig.channel.gradient().stopCount(), 2u);
        // Red and blue change places on the way out: stops have red in the low byte, published
        // colours have it in the high one.
        EXPECT_EQ(rig.colourAt(0), 0xFF0000u);
        EXPECT_EQ(rig.colourAt(100), 0x0000FFu);
        // Halfway, 127.5 is cut to 127, which is 0x7F; rounding would give 0x80.
        EXPECT_EQ(rig.colourAt(50), 0x7F007Fu);
    }
}

class ColourInputTest : public GaugeKindTest
{
};

TEST_F(ColourInputTest, AColourChannelsNumberIsItsColourWhileOtherCodesKeepTheirMeaning)
{
    const double published = vzve9::colourAsChannelValue(0x3366CC);
    EXPECT_EQ(vzve9::colourOfChannelValue(published), 0x3366CCu);
    // Ordinary numbers must not pass for colours, not even 0x3366CC sent as a plain number, whose
    // bit pattern is quite different. 0.0 is the edge case: its upper half is zero as in a
    // published colour, yet it counts as no colour.
    for (double other : {0.0, -0.0, 1.0, 63488.0, 0x3366CC * 1.0, -1.0})
        EXPECT_FALSE(vzve9::colourOfChannelValue(other).has_value()) << other;

    // The value gauge draws its text in the channel's colour.
    vzve9::ValueGauge value(0, 6);
    gaugekinds::sansFont(value, 24);
    gaugekinds::u16(value, 1022, 300);
    gaugekinds::u16(value, 1023, 100);
    gaugekinds::u8(value, 6013, 1);
    // The gauge needs a value to draw before its colour can be seen in the pixels.
    value.setValue(88, 0, 1);
    value.setValue(published, 0, vzve9::ValueGauge::ColourRid);
    EXPECT_EQ(value.currentColour, 0x3366CCu);
    // Called for its drawing alone. The search below then looks for the exact colour in the back
    // buffer, which blended glyph edges would not match.
    dynamicPixels(value);
    EXPECT_FALSE(ofColour(*back, 0x3366CC).empty()) << "glyph cores in the channel's colour";
    // An RGB565 code on the same input: red.
    value.setValue(63488, 0, vzve9::ValueGauge::ColourRid);
    // 63488 is 0xF800, the full red field of a 5-6-5 code, widened to 0xFF0000.
    EXPECT_EQ(value.currentColour, 0xFF0000u);

    vzve9::ECUTextGauge text(0, 13);
    gaugekinds::u8(text, 6013, 1);
    text.setValue(published, 0, 2);
    EXPECT_EQ(text.colour.currentColour, 0x3366CCu);
    text.setValue(63488, 0, 2);
    EXPECT_EQ(text.colour.currentColour, 0xFF0000u);

    // The warning gauge's codes are 24-bit colours: both read as the colour itself.
    vzve9::WarningGauge warning(0, 12);
    gaugekinds::u8(warning, 6013, 1);
    warning.setValue(published, 0, 1);
    EXPECT_EQ(warning.currentFill, 0x3366CCu);
    // The same number, 63488, that the other two gauges turn into red. Here it stays 0x00F800, a
    // green, because this gauge does not read 5-6-5 codes.
    warning.setValue(0x00F800, 0, 1);
    EXPECT_EQ(warning.currentFill, 0x00F800u);
}

}   // namespace
