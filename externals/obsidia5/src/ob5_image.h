#pragma once

#include "ob5_bytesource.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The store file format: a tree of items and values as bytes, and back.
//
// All numbers little-endian, no padding anywhere. The same tree always gives the same
// bytes: nothing depends on time, addresses or hash order. Every byte is under a checksum
// (XXH3-64), so reading a whole image finds any change.
//
// Header, kHeaderSize (120) bytes:
//     0  32  signature: "OBSIDIA v", the format version in decimal, kMarker, then NUL bytes
//    32   4  format version (the same number as in the text; this field never moves)
//    36   4  header size (120)
//    40   4  file type (0, or 21 for a document opened and saved as type 21)
//    44   4  zero
//    48   8  file size
//    56   8  structure offset (= header size)
//    64   8  structure length, its trailing checksum included
//    72   8  block area offset (= structure offset + structure length)
//    80   8  block area length (file size - block area offset)
//    88   8  item count (the root included)
//    96   8  value count (held in the structure and in blocks)
//   104   8  block count
//   112   8  checksum of bytes 0 to 111
//
// Structure section: the items in pre-order, the root first, then the checksum of all the
// section's bytes before it (8 bytes). The children of an item follow it grouped by type
// id, the groups in the item's type list order, so appending children in file order
// rebuilds both the type list and the child order.
//   item:   u32 depth (root 0, never more than one below the previous item), u16 type id
//           (0 for the root only), u32 value count, then the values in stored order
//   value:  u16 value id (unique within its item), u8 storage, u32 size, then
//           storage 0: the size bytes
//           storage 1: u64 block offset, u64 checksum of the block's bytes
//
// Block area: the bytes of the values stored as blocks (those larger than the writer's
// block threshold), back to back in the order of the structure, none empty.
namespace ob5::image {

inline constexpr std::string_view kMagic = "OBSIDIA";
inline constexpr std::string_view kSignaturePrefix = "OBSIDIA v";
// Line ends and ^Z make a transfer that rewrites text or stops at end-of-file marks break
// the marker, not the data.
inline constexpr std::string_view kMarker = " SM-store\r\n\x1a\n";
inline constexpr std::uint32_t kFormatVersion = 1;

inline constexpr std::size_t kSignatureSize = 32;
inline constexpr std::size_t kVersionOffset = 32;
inline constexpr std::size_t kHeaderSizeOffset = 36;
inline constexpr std::size_t kFileTypeOffset = 40;
inline constexpr std::size_t kReservedOffset = 44;
inline constexpr std::size_t kFileSizeOffset = 48;
inline constexpr std::size_t kStructureOffsetOffset = 56;
inline constexpr std::size_t kStructureLengthOffset = 64;
inline constexpr std::size_t kBlockAreaOffsetOffset = 72;
inline constexpr std::size_t kBlockAreaLengthOffset = 80;
inline constexpr std::size_t kItemCountOffset = 88;
inline constexpr std::size_t kValueCountOffset = 96;
inline constexpr std::size_t kBlockCountOffset = 104;
inline constexpr std::size_t kHeaderChecksumOffset = 112;
inline constexpr std::size_t kHeaderSize = 120;

inline constexpr std::size_t kChecksumSize = 8;

// Item record: u32 depth, u16 type id, u32 value count.
inline constexpr std::size_t kItemDepthOffset = 0;
inline constexpr std::size_t kItemTidOffset = 4;
inline constexpr std::size_t kItemValueCountOffset = 6;
inline constexpr std::size_t kItemRecordSize = 10;

// Value record: u16 value id, u8 storage, u32 size; the bytes or a block reference follow.
inline constexpr std::size_t kValueVidOffset = 0;
inline constexpr std::size_t kValueStorageOffset = 2;
inline constexpr std::size_t kValueSizeOffset = 3;
inline constexpr std::size_t kValueRecordSize = 7;
inline constexpr std::uint8_t kStorageInline = 0;
inline constexpr std::uint8_t kStorageBlock = 1;

// The record of a value stored inline and its bytes, at `at`; answers where the next
// record goes.
inline std::uint8_t* putInlineValueRecord(std::uint8_t* at, std::uint16_t vid, const std::uint8_t* bytes,
                                          std::uint32_t size) noexcept
{
    at[kValueVidOffset] = static_cast<std::uint8_t>(vid);
    at[kValueVidOffset + 1] = static_cast<std::uint8_t>(vid >> 8);
    at[kValueStorageOffset] = kStorageInline;
    for (std::size_t i = 0; i < 4; ++i)
        at[kValueSizeOffset + i] = static_cast<std::uint8_t>(size >> (8 * i));
    copyBytes(at + kValueRecordSize, bytes, size);
    return at + kValueRecordSize + size;
}

// Block reference, after the value record of a value stored as a block.
inline constexpr std::size_t kBlockRefOffsetOffset = 0;
inline constexpr std::size_t kBlockRefChecksumOffset = 8;
inline constexpr std::size_t kBlockReferenceSize = 16;

static_assert(kItemValueCountOffset + 4 == kItemRecordSize);
static_assert(kValueSizeOffset + 4 == kValueRecordSize);
static_assert(kBlockRefChecksumOffset + kChecksumSize == kBlockReferenceSize);
static_assert(kHeaderChecksumOffset + kChecksumSize == kHeaderSize);

inline constexpr std::uint32_t kFileTypePlain = 0;
inline constexpr std::uint32_t kFileType21 = 21;

inline constexpr std::uint64_t kDefaultBlockThreshold = 1024 * 1024;

// Where a value stored as a block lies in its file.
struct BlockRef
{
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t checksum = 0; // XXH3-64 of the block's bytes
};

struct SourceItem
{
    std::uint16_t tid = 0;
    std::uint32_t depth = 0;
    std::uint32_t valueCount = 0;
};

struct SourceValue
{
    std::uint16_t vid = 0;
    std::uint32_t size = 0;
    // The value's bytes, or null when they stay elsewhere (a block left in its file): the
    // writer then asks TreeSource::readValue for them.
    const std::uint8_t* bytes = nullptr;
    // For bytes that stay elsewhere: their XXH3-64 when known (the block's checksum). The
    // writer checks it while it copies them, so a save never passes on a damaged block.
    std::optional<std::uint64_t> checksum;
};

// The tree a save pulls from: a pre-order walk, the root first (type id 0, depth 0), the
// children of each item grouped by type id in type list order, each group in child order.
// The writer walks more than once; the tree must not change until the save returns.
class TreeSource
{
public:
    virtual ~TreeSource() = default;

    virtual void rewind() = 0;
    // The next item of the walk, which becomes the current item; nothing after the last.
    virtual std::optional<SourceItem> nextItem() = 0;
    // The current item's value at index (0 to valueCount - 1), in stored order.
    virtual SourceValue value(std::uint32_t index) = 0;
    // All of the current item's values at once (out holds valueCount entries), for sources
    // that give them quicker than one call each.
    virtual void values(std::span<SourceValue> out)
    {
        for (std::uint32_t i = 0; i < out.size(); ++i)
            out[i] = value(i);
    }
    // Bytes of the current item's value at index whose SourceValue::bytes is null. False
    // when they cannot be read.
    virtual bool readValue(std::uint32_t index, std::uint64_t offset, std::span<std::uint8_t> dst) = 0;
    // Whether the VIDs of each item are known to differ, so that a save need not check.
    virtual bool distinctVids() const { return false; }
    // For the layout of an image: the bytes of the current item's values added up, when the
    // source vouches that their VIDs differ and none of them is larger than
    // `blockThreshold`, so that they need not be asked for one by one; else nothing.
    virtual std::optional<std::uint64_t> valueBytes(std::uint64_t blockThreshold)
    {
        static_cast<void>(blockThreshold);
        return std::nullopt;
    }
    // The current item's value records exactly as a save would write them, when the source
    // holds them that way (an item read from an image and unchanged since) and none of its
    // values is larger than `blockThreshold`; else empty, and the values are asked for one
    // by one.
    virtual std::span<const std::uint8_t> valueRecords(std::uint64_t blockThreshold)
    {
        static_cast<void>(blockThreshold);
        return {};
    }
    // For the common item, whose values all lie in memory and none of them is larger than
    // `blockThreshold`, when the source vouches that their VIDs differ: the byte length of
    // their records, which putInlineRecords then writes without a SourceValue each; else
    // nothing, and the values are asked for otherwise.
    virtual std::optional<std::uint64_t> inlineRecordsLength(std::uint64_t blockThreshold)
    {
        static_cast<void>(blockThreshold);
        return std::nullopt;
    }
    // The records inlineRecordsLength measured, at `at`.
    virtual void putInlineRecords(std::uint8_t* at) { static_cast<void>(at); }
};

// The bit of a VID in a 16-bit filter of the VIDs an item holds: a lookup of a VID whose bit
// is clear needs to read none of the item's values.
constexpr std::uint16_t vidFilterBit(std::uint16_t vid) noexcept
{
    return static_cast<std::uint16_t>(1u << (vid % 16));
}

// The tree a read pushes into, in the order of the file: beginItem in pre-order (the root
// first with type id 0, depth 0; the parent of an item at depth d is the last item begun at
// depth d - 1), then that item's values in stored order. When a read fails, the builder is
// told to discard: everything delivered until then must be thrown away.
class TreeBuilder
{
public:
    virtual ~TreeBuilder() = default;

    // How many items the image announces, told before the first of them (a damaged image
    // may hold fewer, and then fails).
    virtual void expectItems(std::uint64_t count) { static_cast<void>(count); }
    virtual void beginItem(std::uint16_t tid, std::uint32_t depth) = 0;
    // How many values the item just begun holds, told before the first of them, so that
    // a builder can size its containers once.
    virtual void expectValues(std::uint32_t count) { static_cast<void>(count); }
    // Offered first for an item with values, all of them stored in the structure section:
    // their `count` checked records, the largest value holding `largest` bytes, the
    // `vidFilterBit` of every record's VID set in `vidBits`. A builder that takes them
    // answers true and is given no values of that item one by one. The bytes lie in the
    // source's view of the structure.
    virtual bool valueRecords(std::span<const std::uint8_t> records, std::uint32_t count, std::uint32_t largest,
                              std::uint16_t vidBits)
    {
        static_cast<void>(records);
        static_cast<void>(count);
        static_cast<void>(largest);
        static_cast<void>(vidBits);
        return false;
    }
    // The bytes are valid only during the call.
    virtual void value(std::uint16_t vid, std::span<const std::uint8_t> bytes) = 0;
    // Streamed reads only: a value left in the file, checked to lie inside it.
    virtual void blockValue(std::uint16_t vid, const BlockRef& block) = 0;
    virtual void discard() noexcept = 0;
};

struct WriteOptions
{
    std::uint32_t fileType = kFileTypePlain;
    // Values of more bytes than this go to the block area.
    std::uint64_t blockThreshold = kDefaultBlockThreshold;
};

// The exact byte count writeImage will write, found without reading any value's bytes.
Result<std::uint64_t> imageSize(TreeSource& source, const WriteOptions& options);

// Writes the image of the tree. A sink that cannot take the whole image refuses before
// anything is written.
Error writeImage(TreeSource& source, ByteSink& sink, const WriteOptions& options);

enum class ReadMode {
    // Every check made; block values delivered as bytes through TreeBuilder::value.
    kFull,
    // Header and structure checked, blocks checked to lie inside the file and delivered as
    // BlockRefs; their bytes are read later (readBlock, readRange).
    kStreamed,
};

struct ImageInfo
{
    std::uint32_t formatVersion = 0;
    std::uint32_t fileType = 0;
    std::uint64_t fileSize = 0;
    std::uint64_t itemCount = 0;
    std::uint64_t valueCount = 0;
    std::uint64_t blockCount = 0;
};

// Reads an image into the builder. On failure the builder has been told to discard.
Result<ImageInfo> readImage(const ByteSource& source, TreeBuilder& builder, ReadMode mode);

// A whole block into dst (exactly block.length bytes), its checksum checked.
Error readBlock(const ByteSource& source, const BlockRef& block, std::span<std::uint8_t> dst);

// Part of a block, unchecked: min(dst.size(), block.length - offset) bytes from offset within
// the block (0 at or past its end). The count copied.
Result<std::size_t> readRange(const ByteSource& source, const BlockRef& block, std::uint64_t offset,
                              std::span<std::uint8_t> dst);

// The message for a file that begins "OBSIDIA" but is not one of ours.
std::string_view foreignFormatText();

}
