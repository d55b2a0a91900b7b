// ICO reading over fixtures built here: one PNG entry and two DIB entries, and the ways a file
// can lie about itself.

#include "gui/icons/kelm_gui_wx_icoreader.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "gui/icons/kelm_gui_wx_iconsources.h"

#include "test_icofixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace kelm::gui::wx;

namespace {

using namespace testgui::ico;

// The widths 32, 16 and 48 give the scale test below its numbers. The second argument of each
// builder is a shade that the pixel checks read back, as blue from a DIB entry and as red from a
// PNG one.
Bytes threeImages()
{
    // Not in width order on purpose.
    return icoFile({dibBytes(32, 200), pngBytes(16, 100), dibBytes(48, 50)});
}

// Turns the outcome into text, so a table row can hold its expected result as a string. Only
// kelm::Exception is caught; an exception of another type leaves this function and fails the
// calling test.
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const kelm::Exception& e) {
        return e.message().toUtf8();
    }
    return "no exception";
}

TEST(IcoReader, ReadsPngAndDibEntriesInDirectoryOrder)
{
    const std::vector<wxImage> images = readIcoImages(threeImages());
    // An ASSERT, since the lines below index the vector and must not run on a shorter one.
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].GetSize(), wxSize(32, 32));
    EXPECT_EQ(images[1].GetSize(), wxSize(16, 16));
    EXPECT_EQ(images[2].GetSize(), wxSize(48, 48));
    EXPECT_EQ(images[0].GetBlue(3, 3), 200);
    EXPECT_EQ(images[1].GetRed(3, 3), 100);
    // The top right pixel, in the last column of the first row.
    EXPECT_EQ(images[2].GetBlue(47, 0), 50);
}

TEST(IcoReader, EntriesOfSizeZeroAreSkipped)
{
    Bytes file = icoFile({pngBytes(16, 1), pngBytes(24, 2)});
    // The directory header takes 6 bytes and each entry 16, with the data size at offset 8 of the
    // entry. Byte 14 is therefore the size of entry 1. Zero there drops the entry without an
    // error, and the 24 pixel image of entry 2 is what remains.
    putDword(file, 6 + 8, 0);
    const std::vector<wxImage> images = readIcoImages(file);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].GetWidth(), 24);
}

// Entry numbers in the messages count from one. Each file about a bad entry has its fault in the
// second, so a reader that reported the wrong number, or returned the images before the fault,
// would fail here.
TEST(IcoReader, RefusesWhatIsNotAnIcoOrLiesAboutItsEntries)
{
    const Bytes good = icoFile({pngBytes(16, 1), pngBytes(16, 2)});
    // Works on a copy, so each row starts from the same good file with one field changed. 6 + 16 +
    // 8 and 6 + 16 + 12 are the size and the offset of entry 2.
    const auto withDword = [&](std::size_t at, std::uint32_t value) {
        Bytes file = good;
        putDword(file, at, value);
        return file;
    };
    Bytes truncated = good;
    truncated.resize(good.size() - 10);
    Bytes oddDepth = dibBytes(16, 1);
    // Offset 14 of the DIB header is the bit count, and 13 is not a depth the format knows.
    putWord(oddDepth, 14, 13);
    const Bytes notAnImage = icoFile({pngBytes(16, 1), oddDepth});
    // The first entry is empty; the second lies beyond the end.
    Bytes shortDirectory(6 + 16, 0);
    // Type 1 and a count of 2, but the 22 bytes hold the header and one entry only; entry 2 would
    // need bytes 22 to 37. The skipped entry 1 still counts in the numbering, so the message names
    // entry 2.
    putWord(shortDirectory, 2, 1);
    putWord(shortDirectory, 4, 2);

    // The two largest values are there for the sum of offset and size. In 32 bits, an offset plus
    // 0xFFFFFFFF wraps to the offset minus one, and 0xFFFFFFF0 plus 16 wraps to 0, so a bounds
    // check that added them in that width would accept both.
    const struct
    {
        const char* name;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"type 2", icoFile({pngBytes(16, 1)}, 2), "File is not a recognised ICO format"},
        {"shorter than a header", Bytes{0, 0, 1}, "File is not a recognised ICO format"},
        {"offset past the data", withDword(6 + 16 + 12, static_cast<std::uint32_t>(good.size() + 1)), "Could not load Icon entry 2"},
        {"offset near 4 GiB", withDword(6 + 16 + 12, 0xFFFFFFF0U), "Could not load Icon entry 2"},
        {"size past the data", withDword(6 + 16 + 8, 0xFFFFFFFFU), "Could not load Icon entry 2"},
        {"last entry cut short", truncated, "Could not load Icon entry 2"},
        {"bytes no decoder takes", notAnImage, "Could not load Icon entry 2"},
        {"directory beyond the data", shortDirectory, "Could not load Icon entry 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf([&] { readIcoImages(c.bytes); }), c.message) << c.name;
}

// The directory ends at 6 + 16 * count. For 4095 entries that is 65526, which fits in 16 bits, so
// reading goes on and fails at entry 1 because nothing follows the header. For 4096 it is 65542,
// past 65535, and the narrowing throws before an entry is looked at.
TEST(IcoReader, DirectoryMustEndWithinSixteenBits)
{
    Bytes header(6, 0);
    putWord(header, 2, 1);
    putWord(header, 4, 4095);
    EXPECT_EQ(messageOf([&] { readIcoImages(header); }), "Could not load Icon entry 1");
    putWord(header, 4, 4096);
    EXPECT_THROW(readIcoImages(header), kelm::narrow_cast_error);
}

TEST(IcoReader, AHugeDeclaredImageIsRefusedBeforeDecoding)
{
    Bytes dib = dibBytes(16, 1);
    // Offset 4 is the width. 2147483647 columns by 16 rows would be more than 34 thousand million
    // pixels, while the entry holds data for 256.
    putDword(dib, 4, 0x7FFFFFFF);
    EXPECT_EQ(messageOf([&] { readIcoImages(icoFile({dib})); }), "Could not load Icon entry 1");
}

// The good first entry does not rescue the file: one refused entry fails the whole read. The limit
// itself is pinned by the header test further down.
TEST(IcoReader, APngEntryPastThePixelLimitFailsAsItsEntry)
{
    EXPECT_EQ(messageOf([&] { readIcoImages(icoFile({pngBytes(8, 1), pngClaimingSize(100000, 100000)})); }),
              "Could not load Icon entry 2");
    EXPECT_EQ(messageOf([&] { readIcoImages(icoFile({pngBytes(8, 1), pngJustPastTheLimit()})); }),
              "Could not load Icon entry 2");
}

// An 8-bit entry whose colour table is shorter than its pixels can name: the decoder would look
// pixel 200 up past a table of four colours.
TEST(IcoReader, AnEntryWhoseColourTableIsShortFailsAsItsEntry)
{
    constexpr int side = 16;
    constexpr std::uint32_t colours = 4;
    // The mask has one bit per pixel, so 16 pixels need 2 bytes, and rows are padded to a multiple
    // of 4.
    const std::size_t maskRowBytes = 4;
    // Header 40, table 16, pixels 256 and mask 64 bytes, 376 in all. The order matters, as the
    // offsets below are built from it.
    Bytes dib(40 + colours * 4 + side * side + maskRowBytes * side, 0);
    putDword(dib, 0, 40);
    putDword(dib, 4, side);
    // In an icon the DIB height counts the colour rows and the mask rows together, so 16 rows are
    // declared as 32.
    putDword(dib, 8, side * 2);
    putWord(dib, 12, 1);
    putWord(dib, 14, 8);
    putDword(dib, 32, colours);
    std::fill(dib.begin() + 40 + colours * 4, dib.begin() + 40 + colours * 4 + side * side, 200);
    EXPECT_EQ(messageOf([&] { readIcoImages(icoFile({pngBytes(8, 1), dib})); }), "Could not load Icon entry 2");

    // With the table its depth asks for, the same pixels load.
    putDword(dib, 32, 0);
    // A colour count of 0 stands for the full table of the depth, 256 entries at 8 bits. The 252
    // missing ones are 1008 bytes, put in behind the first four so that pixels and mask move back
    // unchanged.
    dib.insert(dib.begin() + 40 + colours * 4, (256 - colours) * 4, 0);
    const std::vector<wxImage> images = readIcoImages(icoFile({dib}));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].GetSize(), wxSize(side, side));
}

// The one size check every reader of outside images runs before decoding.
TEST(ImageHeaderLimits, RefusesHeadersOfNoPixelsOrTooManyBeforeDecoding)
{
    // A BMP file header then a DIB header, of the info (40) or core (12) form.
    const auto bmp = [](std::uint32_t headerSize, std::int32_t width, std::int32_t height) {
        // The buffer has the same 54 bytes for both forms. The bit count stays 0, and the plain
        // rows below are still accepted, so this check does not judge the depth as such.
        Bytes bytes(14 + 40, 0);
        bytes[0] = 'B';
        bytes[1] = 'M';
        putDword(bytes, 14, headerSize);
        // The core form keeps its sizes in 16-bit words at 18 and 20, the info form in signed
        // 32-bit fields at 18 and 22. A negative height can thus be given only in the info form.
        if (headerSize == 12) {
            putWord(bytes, 18, static_cast<std::uint16_t>(width));
            putWord(bytes, 20, static_cast<std::uint16_t>(height));
        } else {
            putDword(bytes, 18, static_cast<std::uint32_t>(width));
            putDword(bytes, 22, static_cast<std::uint32_t>(height));
        }
        return bytes;
    };
    const auto paletted = [&bmp](std::uint16_t bits, std::uint32_t colours) {
        Bytes bytes = bmp(40, 16, 16);
        putWord(bytes, 14 + 14, bits);
        putDword(bytes, 14 + 32, colours);
        return bytes;
    };
    const auto cut = [](Bytes bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // The limit is 4096 * 4096 = 16777216 pixels, itself allowed. 0x10000 squared is 2^32, which
    // wraps to 0 in 32 bits, and INT32_MIN has no positive counterpart to negate to. Cutting at 48
    // splits the colour count at bytes 46 to 49, and cutting at 25 splits the height at 22 to 25.
    // A table must cover its depth: 15 of 16 colours is refused and 2 of 2 accepted, while 24-bit
    // pixels look nothing up.
    const struct
    {
        const char* name;
        Bytes bytes;
        // True means only that the header gives no ground to refuse. Bytes that are neither PNG
        // nor BMP, and an empty buffer, pass on to whatever decodes them.
        bool accepted;
    } cases[] = {
        {"png", pngBytes(16, 1), true},
        {"png of exactly the limit", pngClaimingSize(4096, 4096), true},
        {"png one row past the limit", pngClaimingSize(4096, 4097), false},
        {"png claiming 100000 x 100000", pngClaimingSize(100000, 100000), false},
        {"png whose product overflows 32 bits", pngClaimingSize(0x10000, 0x10000), false},
        {"png of width 0", pngClaimingSize(0, 16), false},
        {"png cut inside its header", cut(pngBytes(16, 1), 20), false},
        // The decoder reads a chunk's claimed length whatever follows, and past the last chunk.
        {"png whose data chunk claims more bytes than follow", pngWithChunkLength(pngBytes(16, 1), "IDAT", 0x5A5A5A5A),
         false},
        {"png whose data chunk claims 2^31 bytes", pngWithChunkLength(pngBytes(16, 1), "IDAT", 0x80000000), false},
        {"png whose end chunk claims a byte", pngWithChunkLength(pngBytes(16, 1), "IEND", 1), false},
        {"png without its end chunk", cut(pngBytes(16, 1), pngBytes(16, 1).size() - 12), false},
        {"png with bytes after its end chunk", [] { Bytes b = pngBytes(16, 1); b.resize(b.size() + 5, 0xFF); return b; }(),
         true},
        {"bmp", bmp(40, 16, 16), true},
        {"bmp of top-down rows", bmp(40, 16, -16), true},
        {"bmp of negative width", bmp(40, -16, 16), false},
        {"bmp of height 0", bmp(40, 16, 0), false},
        {"bmp of the most negative height", bmp(40, 16, INT32_MIN), false},
        {"bmp claiming 100000 x 100000", bmp(40, 100000, 100000), false},
        {"8-bit bmp of a full table", paletted(8, 256), true},
        {"8-bit bmp whose table is given by its depth", paletted(8, 0), true},
        {"8-bit bmp of four colours", paletted(8, 4), false},
        {"4-bit bmp of fifteen colours", paletted(4, 15), false},
        {"1-bit bmp of two colours", paletted(1, 2), true},
        {"24-bit bmp naming four colours", paletted(24, 4), true},
        {"info bmp cut inside its colour count", cut(bmp(40, 16, 16), 14 + 34), false},
        {"core bmp", bmp(12, 16, 16), true},
        {"core bmp of width 0", bmp(12, 0, 16), false},
        {"core bmp claiming 65535 x 65535", bmp(12, 65535, 65535), false},
        {"bmp cut inside its header", cut(bmp(40, 16, 16), 25), false},
        {"other bytes, for their decoder", Bytes{'G', 'I', 'F', '8', '9', 'a'}, true},
        {"nothing", Bytes{}, true},
    };
    // For the empty row data() may be null, so the size has to be looked at before the first byte.
    for (const auto& c : cases)
        EXPECT_EQ(imageHeaderWithinLimits(c.bytes.data(), c.bytes.size()), c.accepted) << c.name;
}

// DIB headers that lie: each entry loads as an image of positive size or fails as its entry,
// and never reads or allocates past what it holds.
TEST(IcoReader, HostileDibHeadersLoadOrFailAsTheirEntry)
{
    // Where a size is given, the declared height is halved: -32 gives 16 rows, 33 rounds down to
    // 16, and 16 gives 8.
    const struct
    {
        const char* name;
        // Offset within the DIB, not within the icon file.
        std::size_t at;
        std::uint32_t value;
        bool word;
        wxSize size; // (0, 0): either outcome, but no other
    } cases[] = {
        {"top-down rows", 8, static_cast<std::uint32_t>(-32), false, wxSize(16, 16)},
        {"odd height", 8, 33, false, wxSize(16, 16)},
        {"height of the colour rows only", 8, 16, false, wxSize(16, 8)},
        {"smallest height", 8, 0x80000000U, false, {}},
        {"height 0", 8, 0, false, {}},
        {"height 1", 8, 1, false, {}},
        {"width 0", 4, 0, false, {}},
        {"negative width", 4, static_cast<std::uint32_t>(-16), false, {}},
        {"header size past the entry", 0, 0xFFFFFFFFU, false, {}},
        {"header size of the core form", 0, 12, false, {}},
        {"header size 0", 0, 0, false, {}},
        {"eight bits with a huge palette", 14, 8, true, {}},
        {"palette count past the entry", 32, 0xFFFFFFFFU, false, {}},
        {"compression of an unknown kind", 16, 77, false, {}},
        {"bit fields without masks", 16, 3, false, {}},
        {"zero planes", 12, 0, true, {}},
        {"bit count 0", 14, 0, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes dib = dibBytes(16, 9);
        if (c.word)
            putWord(dib, c.at, static_cast<std::uint16_t>(c.value));
        else
            putDword(dib, c.at, c.value);
        // A row holds one change, and this case needs two: 8 bits and a count of 0x00FFFFFF
        // colours, a table of almost 64 MiB at 4 bytes each. The match is by name, so renaming the
        // row alone would silently drop the second change.
        if (std::string(c.name) == "eight bits with a huge palette")
            putDword(dib, 32, 0x00FFFFFFU);
        const Bytes file = icoFile({pngBytes(8, 1), dib});
        // Stays empty when the read throws, as the assignment in the lambda is then never reached.
        std::vector<wxImage> images;
        const std::string message = messageOf([&] { images = readIcoImages(file); });
        if (c.size != wxSize()) {
            EXPECT_EQ(message, "no exception") << c.name;
            ASSERT_EQ(images.size(), 2u) << c.name;
            EXPECT_EQ(images[1].GetSize(), c.size) << c.name;
            continue;
        }
        if (message == "no exception") {
            ASSERT_EQ(images.size(), 2u) << c.name;
            EXPECT_GT(images[1].GetWidth(), 0) << c.name;
            EXPECT_GT(images[1].GetHeight(), 0) << c.name;
        } else {
            EXPECT_EQ(message, "Could not load Icon entry 2") << c.name;
        }
    }
}

// Scales are percentages of the base size, listed in rising order whatever the file order. With -1
// or 0 the smallest image is the base: 16, 32 and 48 become 100, 200 and 300. With 32 they become
// 50, 100 and 150. The base scale is that of the largest entry in each row.
TEST(IconSourceIco, EntryScalesFollowTheBaseSize)
{
    const struct
    {
        int baseSize;
        std::vector<int> scales;
        int baseScale;
    } cases[] = {
        {-1, {100, 200, 300}, 300},
        {0, {100, 200, 300}, 300},
        {32, {50, 100, 150}, 150},
        {16, {100, 200, 300}, 300},
    };
    for (const auto& c : cases) {
        const IconSourceIco source(threeImages(), c.baseSize);
        std::vector<int> scales;
        for (const auto& entry : source.entries())
            scales.push_back(entry.scale);
        EXPECT_EQ(scales, c.scales) << c.baseSize;
        EXPECT_EQ(source.baseScale(), c.baseScale) << c.baseSize;
        EXPECT_DOUBLE_EQ(source.entries().back().bitmap.GetScaleFactor(), c.scales.back() / 100.0);
    }
    IconSourceIco source(threeImages(), 32);
    EXPECT_EQ(source.bitmap(100).GetWidth(), 32);
    // 300 percent of 32 is 96, twice the width of the largest entry, so this bitmap has to be
    // scaled up.
    EXPECT_EQ(source.bitmap(300).GetWidth(), 96);

    // Equality takes in the file bytes and the base size. The bitmaps that source has already
    // handed out make no difference.
    EXPECT_TRUE(IconSourceIco(threeImages(), 32).equals(source));
    EXPECT_FALSE(IconSourceIco(threeImages(), 16).equals(source));
    EXPECT_FALSE(IconSourceIco(icoFile({pngBytes(16, 3)}), 32).equals(source));
}

} // namespace
