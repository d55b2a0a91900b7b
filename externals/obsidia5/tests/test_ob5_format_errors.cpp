#include "ob5_image.h"
#include "test_ob5_format_tree.h"

#include "testsupport.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>

namespace image = ob5::image;
using namespace ob5test;

namespace {

// Offsets of this tree's records, fixed by the layout (header 120 bytes, item records 10,
// value records 7 plus their bytes or a 16-byte block reference):
//   120 root: depth 0, TID 0, 1 value          130 VID 1002 "ab"
//   139 item: depth 1, TID 5, 2 values         149 VID 1 (4 bytes)   160 VID 2 (block of 8)
//   183 item: depth 1, TID 6                    193 item: depth 2, TID 7
//   203 structure checksum                      211 block area (8 bytes), end of file 219
constexpr std::size_t kRootAt = 120;
constexpr std::size_t kRootValueAt = 130;
constexpr std::size_t kItem5At = 139;
constexpr std::size_t kValue1At = 149;
constexpr std::size_t kValue2At = 160;
constexpr std::size_t kItem6At = 183;
constexpr std::size_t kItem7At = 193;
constexpr std::size_t kStructureChecksumAt = 203;
constexpr std::size_t kBlockAreaAt = 211;
constexpr std::size_t kFileSize = 219;
// The block reference of VID 2 follows its value record.
constexpr std::size_t kValue2BlockRefAt = kValue2At + image::kValueRecordSize;
constexpr std::uint64_t kThreshold = 4;

Bytes smallImage()
{
    Tree t;
    t.setValue(Tree::kRoot, 1002, bytesOf("ab"));
    const std::size_t five = t.append(Tree::kRoot, 5);
    t.setValue(five, 1, {1, 2, 3, 4});
    t.setValue(five, 2, patternBytes(8, 1));
    t.append(t.append(Tree::kRoot, 6), 7);
    Bytes image = save(t, {image::kFileTypePlain, kThreshold});
    EXPECT_EQ(image.size(), kFileSize);
    return image;
}

void expectRefused(const Loaded& loaded, image::ErrorCode code, const std::string& text)
{
    EXPECT_EQ(loaded.result.error.code, code);
    EXPECT_NE(loaded.result.error.text.find(text), std::string::npos) << loaded.result.error.text;
    EXPECT_EQ(loaded.discards, 1) << "a failed read must tell its builder to discard";
    EXPECT_EQ(loaded.callsAfterDiscard, 0);
}

// An edit behind intact checksums: the edited image is resealed, then refused with the text
// by a whole read and by a streamed one.
void expectEditRefused(const Bytes& intact, const std::function<void(Bytes&)>& edit, const std::string& text)
{
    Bytes edited = intact;
    edit(edited);
    reseal(edited);
    expectRefused(load(edited), image::ErrorCode::kCorrupt, text);
    expectRefused(load(edited, image::ReadMode::kStreamed), image::ErrorCode::kCorrupt, text);
}

std::string signature(const std::string& version)
{
    return "OBSIDIA v" + version + std::string(image::kMarker);
}

Bytes header(const std::string& signatureText, std::uint32_t binaryVersion, std::size_t size = image::kHeaderSize)
{
    Bytes bytes(size, 0);
    std::copy(signatureText.begin(), signatureText.end(), bytes.begin());
    if (size >= image::kVersionOffset + 4)
        write32(bytes, image::kVersionOffset, binaryVersion);
    return bytes;
}

} // namespace

TEST(Ob5FormatErrors, RecognisesWhatIsNotOneOfOurStores)
{
    const std::string foreign(image::foreignFormatText());
    EXPECT_NE(foreign.find("Windows version"), std::string::npos);
    EXPECT_NE(foreign.find("XML setup file"), std::string::npos);

    struct Case
    {
        const char* name;
        Bytes bytes;
        image::ErrorCode code;
        std::string text;
    } cases[] = {
        {"empty", {}, image::ErrorCode::kNotAStore, "the file is empty"},
        {"XML", bytesOf("<?xml version=\"1.0\"?><display_setup/>"), image::ErrorCode::kNotAStore, "\"OBSIDIA\""},
        {"lower case", header("obsidia v1" + std::string(image::kMarker), 1), image::ErrorCode::kNotAStore,
         "\"OBSIDIA\""},
        {"Windows header", header("OBSIDIA v5.20\x1a", 0x0520), image::ErrorCode::kForeignFormat, foreign},
        {"magic, then other text", bytesOf("OBSIDIA-STORE-FILE-0000000000000000000000000000"),
         image::ErrorCode::kForeignFormat, foreign},
        {"version without marker", header("OBSIDIA v1\r\n", 1), image::ErrorCode::kForeignFormat, foreign},
        {"version 2", header(signature("2"), 2), image::ErrorCode::kNewerVersion,
         "format version 2 is newer than this program reads"},
        {"version 4000000", header(signature("4000000"), 4000000), image::ErrorCode::kNewerVersion,
         "format version 4000000 is newer than this program reads"},
        {"newer version, short file", header(signature("3"), 3, 40), image::ErrorCode::kNewerVersion,
         "format version 3 is newer"},
        {"version text and number differ", header(signature("1"), 2), image::ErrorCode::kCorrupt, "differs"},
        {"version 0", header(signature("0"), 0), image::ErrorCode::kCorrupt, "format version 0"},
        {"prefix of the magic", bytesOf("OBSI"), image::ErrorCode::kCorrupt, "truncated"},
        {"prefix of the marker", bytesOf("OBSIDIA v1 SM-st"), image::ErrorCode::kCorrupt, "truncated"},
        {"signature only", header(signature("1"), 1, 32), image::ErrorCode::kCorrupt, "truncated"},
        {"header of zeros", header(signature("1"), 1), image::ErrorCode::kCorrupt, "header checksum mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(load(c.bytes), c.code, c.text);
    }
}

// Edits behind intact checksums: each reaches one of the reader's own bounds and rules,
// the ones a writer bug or a forged file would hit.
TEST(Ob5FormatErrors, RefusesBrokenStructureBehindValidChecksums)
{
    struct Case
    {
        const char* name;
        std::function<void(Bytes&)> edit;
        std::string text;
    } cases[] = {
        {"depth jumps two levels", [](Bytes& b) { write32(b, kItem7At + image::kItemDepthOffset, 3); },
         "more than one level down"},
        {"second root",
         [](Bytes& b) {
             write32(b, kItem6At + image::kItemDepthOffset, 0);
             write16(b, kItem6At + image::kItemTidOffset, 0);
         },
         "second root item"},
        {"root with a TID", [](Bytes& b) { write16(b, kRootAt + image::kItemTidOffset, 9); }, "not the root"},
        {"TID 0 child", [](Bytes& b) { write16(b, kItem6At + image::kItemTidOffset, 0); }, "type id 0 below the root"},
        {"group split",
         [](Bytes& b) {
             write32(b, kItem7At + image::kItemDepthOffset, 1);
             write16(b, kItem7At + image::kItemTidOffset, 5);
         },
         "not grouped together"},
        {"VID twice", [](Bytes& b) { write16(b, kValue2At + image::kValueVidOffset, 1); }, "already holds VID 1"},
        {"value count past the end", [](Bytes& b) { write32(b, kItem5At + image::kItemValueCountOffset, 0x10000000); },
         "announces 268435456 values"},
        {"value count above the header's", [](Bytes& b) { write32(b, kItem7At + image::kItemValueCountOffset, 1); },
         "announces 1 values"},
        {"value size past the end", [](Bytes& b) { write32(b, kRootValueAt + image::kValueSizeOffset, 0xFFFFFFFF); },
         "value of VID 1002 at offset 130 runs past the end of the structure section"},
        {"unknown storage", [](Bytes& b) { b[kValue1At + image::kValueStorageOffset] = 7; }, "unknown storage 7"},
        {"block moved", [](Bytes& b) { write64(b, kValue2BlockRefAt + image::kBlockRefOffsetOffset, 212); },
         "should start at offset 211, not 212"},
        {"block past the end of the file", [](Bytes& b) { write32(b, kValue2At + image::kValueSizeOffset, 9); },
         "value of VID 2 at offset 160: its block (9 bytes at offset 211) runs past the end of the file"},
        {"empty block", [](Bytes& b) { write32(b, kValue2At + image::kValueSizeOffset, 0); }, "an empty block"},
        {"block smaller than the area",
         [](Bytes& b) {
             write32(b, kValue2At + image::kValueSizeOffset, 7);
             write64(b, kValue2BlockRefAt + image::kBlockRefChecksumOffset, XXH3_64bits(&b[kBlockAreaAt], 7));
         },
         "do not fill the block area"},
        {"signature padding", [](Bytes& b) { b[image::kSignatureSize - 1] = 'x'; }, "after the signature text"},
        {"one item more announced", [](Bytes& b) { write64(b, image::kItemCountOffset, 5); },
         "holds 4 items, the header announces 5"},
        {"one item fewer announced", [](Bytes& b) { write64(b, image::kItemCountOffset, 3); },
         "is more than the 3 the header announces"},
        {"items that cannot fit", [](Bytes& b) { write64(b, image::kItemCountOffset, 9); }, "cannot fit"},
        {"value count", [](Bytes& b) { write64(b, image::kValueCountOffset, 2); }, "announces 2 values"},
        {"block count", [](Bytes& b) { write64(b, image::kBlockCountOffset, 2); }, "2 blocks"},
        {"file type", [](Bytes& b) { write32(b, image::kFileTypeOffset, 5); }, "unknown file type 5"},
        {"reserved field", [](Bytes& b) { b[image::kReservedOffset] = 1; }, "reserved field"},
        {"structure longer", [](Bytes& b) { write64(b, image::kStructureLengthOffset, 500); }, "structure section"},
        {"block area moved", [](Bytes& b) { write64(b, image::kBlockAreaOffsetOffset, 210); }, "block area"},
        {"file size larger", [](Bytes& b) { write64(b, image::kFileSizeOffset, kFileSize + 1); },
         "truncated: 219 of 220 bytes"},
        {"file size smaller", [](Bytes& b) { write64(b, image::kFileSizeOffset, kFileSize - 1); },
         "1 unexpected bytes follow the end of the image"},
        {"bytes appended", [](Bytes& b) { b.push_back(0); }, "unexpected bytes follow"},
    };
    const Bytes intact = smallImage();
    ASSERT_TRUE(load(intact).result.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectEditRefused(intact, c.edit, c.text);
    }
}

// Values stored inline are checked in one pass that leaves any other record to the full
// check: a fault at any place of a run must be found and named by the record it lies in.
TEST(Ob5FormatErrors, NamesTheFaultyRecordAnywhereInARunOfInlineValues)
{
    // The root's records: item at 120, then VID 10 (1 byte) at 130, VID 11 (3) at 138,
    // VID 12 (1) at 148, VID 13 (2) at 156; one child item at 165.
    Tree t;
    t.setValue(Tree::kRoot, 10, {1});
    t.setValue(Tree::kRoot, 11, {1, 2, 3});
    t.setValue(Tree::kRoot, 12, {4});
    t.setValue(Tree::kRoot, 13, {5, 6});
    t.append(Tree::kRoot, 5);
    const Bytes intact = save(t, {image::kFileTypePlain, 1024});
    const Loaded whole = load(intact);
    ASSERT_TRUE(whole.result.ok()) << whole.result.error.text;
    EXPECT_TRUE(whole.tree == t);

    struct Case
    {
        const char* name;
        std::function<void(Bytes&)> edit;
        std::string text;
    } cases[] = {
        {"first VID again last", [](Bytes& b) { write16(b, 156 + image::kValueVidOffset, 10); },
         "value of VID 10 at offset 156: the item at offset 120 already holds VID 10"},
        {"neighbour's VID again", [](Bytes& b) { write16(b, 148 + image::kValueVidOffset, 11); },
         "value of VID 11 at offset 148: the item at offset 120 already holds VID 11"},
        {"unknown storage in the run", [](Bytes& b) { b[138 + image::kValueStorageOffset] = 9; },
         "value of VID 11 at offset 138: unknown storage 9"},
        {"first size past the end", [](Bytes& b) { write32(b, 130 + image::kValueSizeOffset, 0xFFFF); },
         "value of VID 10 at offset 130 runs past the end of the structure section"},
        {"size past the end within the run", [](Bytes& b) { write32(b, 148 + image::kValueSizeOffset, 40); },
         "value of VID 12 at offset 148 runs past the end of the structure section"},
        {"size past the end by one", [](Bytes& b) { write32(b, 156 + image::kValueSizeOffset, 13); },
         "value of VID 13 at offset 156 runs past the end of the structure section"},
        {"last size into the next item", [](Bytes& b) { write32(b, 156 + image::kValueSizeOffset, 3); },
         "runs past the end of the structure section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectEditRefused(intact, c.edit, c.text);
    }
}

TEST(Ob5FormatErrors, NamesTheChecksumThatFailed)
{
    struct Case
    {
        const char* name;
        std::size_t offset;
        std::string text;
        bool streamedNotices;
    } cases[] = {
        {"header", image::kItemCountOffset, "header checksum mismatch", true},
        {"structure", kRootValueAt + image::kValueRecordSize, "structure checksum mismatch", true},
        {"structure checksum itself", kStructureChecksumAt + 2, "structure checksum mismatch", true},
        {"block", kFileSize - 3, "value of VID 2 at offset 160: block checksum mismatch (8 bytes at offset 211)",
         false},
    };
    const Bytes intact = smallImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = intact;
        damaged[c.offset] ^= 0x20;
        expectRefused(load(damaged), image::ErrorCode::kCorrupt, c.text);
        const Loaded streamed = load(damaged, image::ReadMode::kStreamed);
        EXPECT_EQ(streamed.result.ok(), !c.streamedNotices) << streamed.result.error.text;
    }
}

// Every prefix of an image, through memory and through a file: nothing shorter than the
// whole image is taken for one.
TEST(Ob5FormatErrors, RefusesEveryTruncation)
{
    const Bytes intact = smallImage();
    const testsupport::TempDir dir;
    const std::string path = (dir / "cut.ob5").string();
    testsupport::writeFile(path, std::string(intact.begin(), intact.end()));
    const image::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(fd);
    for (std::size_t length = intact.size(); length-- > 0;) {
        SCOPED_TRACE("length " + std::to_string(length));
        const Bytes cut(intact.begin(), intact.begin() + static_cast<std::ptrdiff_t>(length));
        for (const image::ReadMode mode : {image::ReadMode::kFull, image::ReadMode::kStreamed}) {
            const Loaded loaded = load(cut, mode);
            EXPECT_FALSE(loaded.result.ok());
            EXPECT_FALSE(loaded.result.error.text.empty());
            EXPECT_EQ(loaded.discards, 1);
        }
        ASSERT_EQ(::ftruncate(fd.get(), static_cast<off_t>(length)), 0);
        const image::Result<image::FdSource> source = image::FdSource::open(fd.get());
        ASSERT_TRUE(source.ok());
        const Loaded fromFile = load(source.value);
        EXPECT_FALSE(fromFile.result.ok());
        EXPECT_EQ(fromFile.result.error.text, load(cut).result.error.text);
    }
}

// Seeded damage of every kind. Without resealing every change must be caught by a
// checksum; with resealing the reader may accept a changed image, but only one it would
// have written itself, and it never crashes or half-delivers.
TEST(Ob5FormatErrors, SurvivesSeededCorruption)
{
    Tree t;
    t.setValue(Tree::kRoot, 1002, bytesOf("root"));
    for (std::uint16_t i = 0; i < 6; ++i) {
        const std::size_t child = t.append(Tree::kRoot, static_cast<std::uint16_t>(100 + i % 3 * 7));
        t.setValue(child, static_cast<std::uint16_t>(1000 + i), patternBytes(i * 5u, i));
        t.append(child, 112);
    }
    const image::WriteOptions options{image::kFileTypePlain, 12};
    const Bytes intact = save(t, options);
    const std::string signatureText(intact.begin(), intact.begin() + image::kSignatureSize);

    std::mt19937 random(20240611);
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    int accepted = 0;
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Bytes bytes = intact;
        const int kind = round % 5;
        if (kind == 0) {
            for (std::size_t flips = 1 + below(3); flips-- > 0;)
                bytes[below(bytes.size())] ^= static_cast<std::uint8_t>(1 + below(255));
        } else if (kind == 1 || kind == 2) {
            // Counts and lengths overwritten with values chosen to hurt: huge, zero, off by one.
            const std::uint64_t values[] = {0, 1, 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull, 0x7FFFFFFF, bytes.size(),
                                            bytes.size() + 1, static_cast<std::uint64_t>(below(1 << 20))};
            const std::size_t at = below(bytes.size() - 8);
            const std::uint64_t value = values[below(std::size(values))];
            if (below(2) == 0)
                write32(bytes, at, static_cast<std::uint32_t>(value));
            else
                write64(bytes, at, value);
        } else if (kind == 3) {
            bytes.resize(below(2 * intact.size()));
            for (std::uint8_t& b : bytes)
                b = static_cast<std::uint8_t>(below(256));
            if (below(2) == 0 && bytes.size() >= image::kSignatureSize)
                std::copy(signatureText.begin(), signatureText.end(), bytes.begin());
        } else {
            bytes[image::kHeaderSize + below(bytes.size() - image::kHeaderSize)] ^= 0x01;
        }
        if (bytes == intact)
            continue;
        const bool resealed = kind == 2 || kind == 4;
        if (resealed && bytes.size() >= image::kHeaderSize)
            reseal(bytes);

        const Loaded loaded = load(bytes);
        if (loaded.result.ok()) {
            ASSERT_TRUE(resealed) << "a change passed every checksum";
            EXPECT_EQ(loaded.discards, 0);
            EXPECT_TRUE(save(loaded.tree, {loaded.result.value.fileType, options.blockThreshold}) == bytes)
                << "an accepted image is one the writer would write";
            ++accepted;
            continue;
        }
        EXPECT_FALSE(loaded.result.error.text.empty());
        EXPECT_EQ(loaded.discards, 1);
        EXPECT_EQ(loaded.callsAfterDiscard, 0);
    }
    // Resealed flips inside value bytes make valid images: the comparison above did run.
    EXPECT_GT(accepted, 0);
}
