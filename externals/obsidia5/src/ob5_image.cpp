#include "ob5_image.h"

#include <xxhash.h>
#if defined(__x86_64__)
// Whole images are hashed on every save and open: the XXH3 calls below then pick the
// widest vector unit the processor has at run time (AVX2, AVX-512) instead of SSE2.
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace ob5::image {

namespace {

// Thrown inside this file only; every public function turns it back into its Error.
struct Failure
{
    Error error;
};

[[noreturn]] void fail(ErrorCode code, std::string text)
{
    throw Failure{{code, std::move(text)}};
}

[[noreturn]] void corrupt(std::string text)
{
    fail(ErrorCode::kCorrupt, std::move(text));
}

void check(const Error& error)
{
    if (!error.ok())
        throw Failure{error};
}

std::string num(std::uint64_t n)
{
    return std::to_string(n);
}

void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get32(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::uint64_t get64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::uint64_t hashOf(std::span<const std::uint8_t> bytes)
{
    return XXH3_64bits(bytes.data(), bytes.size());
}

class Hasher
{
public:
    Hasher() : m_state(XXH3_createState())
    {
        if (!m_state)
            throw std::bad_alloc();
        XXH3_64bits_reset(m_state.get());
    }

    void reset() { XXH3_64bits_reset(m_state.get()); }
    void update(std::span<const std::uint8_t> bytes) { XXH3_64bits_update(m_state.get(), bytes.data(), bytes.size()); }
    std::uint64_t digest() const { return XXH3_64bits_digest(m_state.get()); }

private:
    struct Free
    {
        void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
    };
    std::unique_ptr<XXH3_state_t, Free> m_state;
};

bool isKnownFileType(std::uint32_t type)
{
    return type == kFileTypePlain || type == kFileType21;
}

std::array<std::uint8_t, kSignatureSize> signatureBytes()
{
    std::string text(kSignaturePrefix);
    text += num(kFormatVersion);
    text += kMarker;
    std::array<std::uint8_t, kSignatureSize> bytes{};
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

// The walk rules both sides enforce: the root first and only once, depths that grow by
// one step at most, no type id 0 below the root, and the children of one parent grouped
// by type id (a type id whose group has ended does not come back).
class PreorderChecker
{
public:
    // Takes the next item when it is the first child of its parent or of its previous
    // sibling's type id, the usual case; false when add must judge it.
    bool addUsual(std::uint16_t tid, std::uint32_t depth)
    {
        if (depth == 0 || tid == 0 || depth > m_levels.size())
            return false;
        Level& parent = m_levels[depth - 1];
        if (parent.hasChildren && parent.groupTid != tid)
            return false;
        parent.hasChildren = true;
        parent.groupTid = tid;
        const Level child{m_count, parent.closedFrom + parent.closedCount, 0, 0, false};
        // Only ever shrinks here: no room is made, unlike resize.
        m_levels.erase(m_levels.begin() + depth, m_levels.end());
        m_levels.push_back(child);
        ++m_count;
        return true;
    }

    // What is wrong with the next item, or empty.
    std::string add(std::uint16_t tid, std::uint32_t depth)
    {
        if (m_count == 0) {
            if (tid != 0 || depth != 0)
                return "the first item is not the root (type id 0 at depth 0)";
            m_levels.push_back({});
            m_count = 1;
            return {};
        }
        if (depth == 0)
            return "a second root item";
        if (tid == 0)
            return "an item of type id 0 below the root";
        if (depth > m_levels.size())
            return "depth " + num(depth) + " follows depth " + num(m_levels.size() - 1) + " (more than one level down)";
        m_levels.resize(depth);
        Level& parent = m_levels.back();
        if (parent.hasChildren && parent.groupTid != tid) {
            closeGroup(parent);
            if (isClosed(parent, tid))
                return "the children of type id " + num(tid) + " of one item are not grouped together";
        }
        parent.hasChildren = true;
        parent.groupTid = tid;
        m_levels.push_back({m_count, parent.closedFrom + parent.closedCount, 0, 0, false});
        ++m_count;
        return {};
    }

    std::uint64_t count() const { return m_count; }

private:
    struct Level
    {
        std::uint64_t ordinal = 0;
        // The item's ended groups: m_closed[closedFrom, closedFrom + closedCount).
        std::size_t closedFrom = 0;
        // An item has children of 65 535 TIDs at most.
        std::uint32_t closedCount = 0;
        std::uint16_t groupTid = 0;
        bool hasChildren = false;
    };

    // Up to this many ended groups an item's are searched one by one; past it they are
    // looked up in m_closedGroups, so that an item of thousands of groups stays linear.
    static constexpr std::size_t kScannedGroups = 16;

    static std::uint64_t groupKey(std::uint64_t ordinal, std::uint16_t tid) { return (ordinal << 16) | tid; }

    // The current group of `level`, the deepest open item, has ended.
    void closeGroup(Level& level)
    {
        // Nothing deeper is open any more: what lies past the item's own ended groups was
        // its children's.
        m_closed.resize(level.closedFrom + level.closedCount);
        m_closed.push_back(level.groupTid);
        ++level.closedCount;
        if (level.closedCount == kScannedGroups + 1) {
            for (std::size_t i = level.closedFrom; i < m_closed.size(); ++i)
                m_closedGroups.insert(groupKey(level.ordinal, m_closed[i]));
        } else if (level.closedCount > kScannedGroups) {
            m_closedGroups.insert(groupKey(level.ordinal, level.groupTid));
        }
    }

    bool isClosed(const Level& level, std::uint16_t tid) const
    {
        if (level.closedCount > kScannedGroups)
            return m_closedGroups.contains(groupKey(level.ordinal, tid));
        const std::uint16_t* first = m_closed.data() + level.closedFrom;
        const std::uint16_t* last = first + level.closedCount;
        return std::find(first, last, tid) != last;
    }

    std::vector<Level> m_levels; // the open ancestors of the next item, the root first
    // The TIDs of the ended groups of the open ancestors, the root's first: each item's lie
    // together, and go when the walk leaves it.
    std::vector<std::uint16_t> m_closed;
    // The ended groups of items with more than kScannedGroups of them. Grows as such groups
    // end: most items have children of one type id, so a table sized by the item count
    // would mostly stand empty.
    std::unordered_set<std::uint64_t> m_closedGroups;
    std::uint64_t m_count = 0;
};

// The value ids seen on one item. Each id is stamped with the item it was last seen on, so
// that moving on to the next item costs nothing however many ids the last one held. The
// stamps grow to the largest id seen: an image of one small item (an undo step) clears a
// few hundred bytes, not room for every possible id.
class VidSet
{
public:
    // False when the id was already there.
    bool insert(std::uint16_t vid)
    {
        if (vid >= m_stamps.size()) [[unlikely]]
            grow(vid);
        std::uint16_t& stamp = m_stamps[vid];
        if (stamp == m_current)
            return false;
        stamp = m_current;
        return true;
    }

    // Inserts of one item in a row, nothing else touching the set meanwhile: the stamps are
    // held where the loop keeps them, not read back from the set after every store.
    class Run
    {
    public:
        explicit Run(VidSet& set) noexcept
            : m_set(set), m_stamps(set.m_stamps.data()), m_known(set.m_stamps.size()), m_current(set.m_current)
        {
        }
        bool insert(std::uint16_t vid)
        {
            if (vid >= m_known) [[unlikely]] {
                m_set.grow(vid);
                m_stamps = m_set.m_stamps.data();
                m_known = m_set.m_stamps.size();
            }
            std::uint16_t& stamp = m_stamps[vid];
            if (stamp == m_current)
                return false;
            stamp = m_current;
            return true;
        }

    private:
        VidSet& m_set;
        std::uint16_t* m_stamps;
        std::size_t m_known;
        const std::uint16_t m_current;
    };

    void clear()
    {
        if (++m_current != 0)
            return;
        // Wrapped around: stamps of long ago would look current again.
        std::fill(m_stamps.begin(), m_stamps.end(), std::uint16_t{0});
        m_current = 1;
    }

private:
    // New stamps are 0, which no item is.
    void grow(std::uint16_t vid)
    {
        std::size_t size = std::max<std::size_t>(m_stamps.size() * 2, 256);
        while (size <= vid)
            size *= 2;
        m_stamps.resize(std::min<std::size_t>(size, 65536));
    }

    std::vector<std::uint16_t> m_stamps;
    std::uint16_t m_current = 1;
};

// ---- Writing ----

struct Layout
{
    std::uint64_t items = 0;
    std::uint64_t values = 0;
    std::uint64_t blocks = 0;
    std::uint64_t structureLength = 0;
    std::uint64_t blockAreaLength = 0;

    std::uint64_t blockAreaOffset() const { return kHeaderSize + structureLength; }
    std::uint64_t total() const { return blockAreaOffset() + blockAreaLength; }
};

bool isBlock(const SourceValue& value, const WriteOptions& options)
{
    return value.size > options.blockThreshold;
}

[[noreturn]] void invalidTree(std::uint64_t ordinal, const std::string& what)
{
    fail(ErrorCode::kInvalidTree, "item " + num(ordinal) + " of the tree walk: " + what);
}

void checkFileType(const WriteOptions& options)
{
    if (!isKnownFileType(options.fileType))
        fail(ErrorCode::kInvalidArgument, "file type " + num(options.fileType) + " is not one this program writes");
}

// Checks a source's walk item by item and adds up the layout of its image.
class LayoutCounter
{
public:
    explicit LayoutCounter(const WriteOptions& options) : m_options(options) {}

    void addItem(const SourceItem& item)
    {
        if (!m_walk.addUsual(item.tid, item.depth)) {
            if (const std::string wrong = m_walk.add(item.tid, item.depth); !wrong.empty())
                invalidTree(m_walk.count(), wrong);
        }
        m_layout.structureLength += kItemRecordSize;
        m_layout.values += item.valueCount;
    }

    // The current item's values when the source vouches for them (their records as a save
    // writes them, or their byte total); false when it does not.
    bool addVouchedValues(TreeSource& source, std::uint32_t count)
    {
        if (const std::span<const std::uint8_t> records = source.valueRecords(m_options.blockThreshold);
            !records.empty()) {
            m_layout.structureLength += records.size();
            return true;
        }
        if (const std::optional<std::uint64_t> bytes = source.valueBytes(m_options.blockThreshold)) {
            m_layout.structureLength += std::uint64_t{count} * kValueRecordSize + *bytes;
            return true;
        }
        return false;
    }

    // The current item's values one by one, their VIDs checked.
    void addValues(std::span<const SourceValue> values)
    {
        m_vids.clear();
        for (const SourceValue& value : values) {
            if (!m_vids.insert(value.vid))
                invalidTree(m_walk.count() - 1, "VID " + num(value.vid) + " appears twice");
            m_layout.structureLength += kValueRecordSize;
            if (isBlock(value, m_options)) {
                ++m_layout.blocks;
                m_layout.blockAreaLength += value.size;
                m_layout.structureLength += kBlockReferenceSize;
            } else {
                m_layout.structureLength += value.size;
            }
        }
    }

    // Value records of the current item, none of them a block, whose VIDs the source
    // vouches for: `bytes` in all.
    void addRecords(std::uint64_t bytes) { m_layout.structureLength += bytes; }

    bool hasBlocks() const { return m_layout.blocks > 0; }

    Layout finish()
    {
        m_layout.items = m_walk.count();
        if (m_layout.items == 0)
            fail(ErrorCode::kInvalidTree, "the tree walk gave no root item");
        m_layout.structureLength += kChecksumSize;
        return m_layout;
    }

private:
    const WriteOptions& m_options;
    Layout m_layout;
    PreorderChecker m_walk;
    VidSet m_vids;
};

Layout computeLayout(TreeSource& source, const WriteOptions& options)
{
    checkFileType(options);
    LayoutCounter counter(options);
    std::vector<SourceValue> values;
    source.rewind();
    while (const std::optional<SourceItem> item = source.nextItem()) {
        counter.addItem(*item);
        if (item->valueCount == 0 || counter.addVouchedValues(source, item->valueCount))
            continue;
        values.resize(item->valueCount);
        source.values(values);
        counter.addValues(values);
    }
    return counter.finish();
}

// Gathers small writes into large ones, and hashes what passes while asked to. The
// hashing is done on whole buffers: per record it would cost more than the copying.
//
// The sink is given whole pieces of kPieceSize bytes, one or more at a time (only the last
// write may end inside a piece), so every write starts at a multiple of kPieceSize: a file system then caches the image in
// large pages instead of a run of small ones, which costs less to write, to sync and to
// drop when the file is replaced. The buffer holds a piece and what a last record ran past
// it; the piece goes out on the next call, once that record has been filled in.
class Output
{
public:
    explicit Output(ByteSink& sink) : m_sink(sink) {}

    void put(std::span<const std::uint8_t> bytes)
    {
        drain();
        m_written += bytes.size();
        if (bytes.size() <= kPieceSize - m_fill) {
            reserve(m_fill + bytes.size());
            if (!bytes.empty())
                std::memcpy(m_buffer.data() + m_fill, bytes.data(), bytes.size());
            m_fill += bytes.size();
            return;
        }
        // Tops the buffer up to a whole piece; whole pieces after that go out as they are.
        const std::size_t topUp = kPieceSize - m_fill;
        reserve(kPieceSize);
        std::memcpy(m_buffer.data() + m_fill, bytes.data(), topUp);
        m_fill = kPieceSize;
        drain();
        bytes = bytes.subspan(topUp);
        if (const std::size_t whole = bytes.size() / kPieceSize * kPieceSize; whole > 0) {
            if (m_hashing)
                m_hash.update(bytes.first(whole));
            check(m_sink.write(bytes.first(whole)));
            bytes = bytes.subspan(whole);
        }
        if (!bytes.empty())
            std::memcpy(m_buffer.data(), bytes.data(), bytes.size());
        m_fill = bytes.size();
    }

    // Where the next `n` bytes go when they fit the buffer, which counts them as written;
    // else null and nothing happens. Valid until the next call.
    std::uint8_t* room(std::size_t n)
    {
        if (n > kPieceSize)
            return nullptr;
        drain();
        reserve(m_fill + n);
        std::uint8_t* at = m_buffer.data() + m_fill;
        m_fill += n;
        m_written += n;
        return at;
    }

    // Everything buffered to the sink.
    void flush()
    {
        drain();
        hashBuffered();
        if (m_fill > 0)
            check(m_sink.write(std::span(m_buffer).first(m_fill)));
        m_fill = 0;
        m_hashedUpTo = 0;
    }

    void startHash()
    {
        hashBuffered();
        m_hash.reset();
        m_hashing = true;
    }

    std::uint64_t stopHash()
    {
        hashBuffered();
        m_hashing = false;
        return m_hash.digest();
    }

    std::uint64_t written() const { return m_written; }

private:
    static constexpr std::size_t kPieceSize = 256 * 1024;

    // Most images are a few hundred bytes (an item saved for undo): the buffer grows to what
    // is used, up to two pieces, instead of being cleared whole for each of them.
    void reserve(std::size_t end)
    {
        if (end <= m_buffer.size())
            return;
        m_buffer.resize(std::min(std::max({end, 2 * m_buffer.size(), std::size_t{4096}}), 2 * kPieceSize));
    }

    // Sends the buffered piece once it is whole and keeps what lies past it.
    void drain()
    {
        if (m_fill < kPieceSize)
            return;
        hashBuffered();
        check(m_sink.write(std::span(m_buffer).first(kPieceSize)));
        m_fill -= kPieceSize;
        std::memmove(m_buffer.data(), m_buffer.data() + kPieceSize, m_fill);
        m_hashedUpTo = m_fill;
    }

    // Brings the hash up to the end of the buffer; bytes buffered while not hashing are
    // passed over.
    void hashBuffered()
    {
        if (m_hashing)
            m_hash.update(std::span(m_buffer).subspan(m_hashedUpTo, m_fill - m_hashedUpTo));
        m_hashedUpTo = m_fill;
    }

    ByteSink& m_sink;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_fill = 0;
    std::size_t m_hashedUpTo = 0;
    Hasher m_hash;
    bool m_hashing = false;
    std::uint64_t m_written = 0;
};

// A block as the structure announced it, for the pass that copies the blocks.
struct PlannedBlock
{
    std::uint64_t size = 0;
    std::uint64_t checksum = 0;
};

class Writer
{
public:
    Writer(TreeSource& source, ByteSink& sink, const WriteOptions& options)
        : m_source(source), m_out(sink), m_options(options)
    {
    }

    // The image of a tree whose layout is known.
    void run(const Layout& layout)
    {
        m_layout = layout;
        writeHeader();
        writeStructure(nullptr);
        writeBlocks();
        m_out.flush();
        if (m_out.written() != m_layout.total())
            fail(ErrorCode::kInvalidTree, "the tree changed while it was saved");
    }

    // The image in one walk, for a sink that can rewrite: the layout is counted while the
    // structure is written, and the header written last. False, with the image unfinished,
    // when a value turns out to be a block: where the blocks go depends on the length of
    // the whole structure.
    bool runWithoutLayout(ByteSink& sink)
    {
        checkFileType(m_options);
        LayoutCounter counter(m_options);
        m_out.put(std::array<std::uint8_t, kHeaderSize>{});
        if (!writeStructure(&counter))
            return false;
        m_layout = counter.finish();
        m_out.flush();
        check(sink.rewrite(0, header()));
        return true;
    }

private:
    static constexpr std::size_t kChunkSize = 1024 * 1024;

    std::array<std::uint8_t, kHeaderSize> header() const
    {
        std::array<std::uint8_t, kHeaderSize> h{};
        const auto signature = signatureBytes();
        std::copy(signature.begin(), signature.end(), h.begin());
        put32(&h[kVersionOffset], kFormatVersion);
        put32(&h[kHeaderSizeOffset], kHeaderSize);
        put32(&h[kFileTypeOffset], m_options.fileType);
        put64(&h[kFileSizeOffset], m_layout.total());
        put64(&h[kStructureOffsetOffset], kHeaderSize);
        put64(&h[kStructureLengthOffset], m_layout.structureLength);
        put64(&h[kBlockAreaOffsetOffset], m_layout.blockAreaOffset());
        put64(&h[kBlockAreaLengthOffset], m_layout.blockAreaLength);
        put64(&h[kItemCountOffset], m_layout.items);
        put64(&h[kValueCountOffset], m_layout.values);
        put64(&h[kBlockCountOffset], m_layout.blocks);
        put64(&h[kHeaderChecksumOffset], hashOf(std::span(h).first(kHeaderChecksumOffset)));
        return h;
    }

    void writeHeader() { m_out.put(header()); }

    // With a counter, the walk is checked and counted as it goes, and a block ends it
    // (false); without, the layout is known and blocks get their places.
    bool writeStructure(LayoutCounter* counter)
    {
        m_out.startHash();
        std::uint64_t nextBlock = counter ? 0 : m_layout.blockAreaOffset();
        std::uint64_t items = 0;
        m_source.rewind();
        while (const std::optional<SourceItem> item = m_source.nextItem()) {
            ++items;
            if (counter)
                counter->addItem(*item);
            std::array<std::uint8_t, kItemRecordSize> record{};
            put32(&record[kItemDepthOffset], item->depth);
            put16(&record[kItemTidOffset], item->tid);
            put32(&record[kItemValueCountOffset], item->valueCount);
            m_out.put(record);
            if (item->valueCount == 0)
                continue;
            if (const std::span<const std::uint8_t> records = m_source.valueRecords(m_options.blockThreshold);
                !records.empty()) {
                if (counter)
                    counter->addVouchedValues(m_source, item->valueCount);
                m_out.put(records);
                continue;
            }
            if (const std::optional<std::uint64_t> length = m_source.inlineRecordsLength(m_options.blockThreshold)) {
                if (std::uint8_t* at = m_out.room(*length)) {
                    if (counter)
                        counter->addRecords(*length);
                    m_source.putInlineRecords(at);
                    continue;
                }
            }
            m_values.resize(item->valueCount);
            m_source.values(m_values);
            std::uint64_t recordBytes = 0;
            bool blocks = false;
            bool inMemory = true;
            for (const SourceValue& value : m_values) {
                recordBytes += kValueRecordSize + value.size;
                blocks = blocks || isBlock(value, m_options);
                inMemory = inMemory && value.bytes;
            }
            if (counter) {
                if (!m_source.distinctVids())
                    counter->addValues(m_values);
                else if (!blocks)
                    counter->addRecords(recordBytes);
                if (blocks)
                    return false;
            }
            // The common item: all its records in one piece of the buffer.
            if (!blocks && inMemory) {
                if (std::uint8_t* at = m_out.room(recordBytes)) {
                    for (const SourceValue& value : m_values)
                        at = putInlineRecord(at, value);
                    continue;
                }
            }
            for (std::uint32_t i = 0; i < item->valueCount; ++i)
                writeValueRecord(i, m_values[i], nextBlock);
        }
        if (!counter && (items != m_layout.items || m_blocks.size() != m_layout.blocks))
            fail(ErrorCode::kInvalidTree, "the tree changed while it was saved");
        std::array<std::uint8_t, kChecksumSize> checksum{};
        put64(checksum.data(), m_out.stopHash());
        m_out.put(checksum);
        return true;
    }

    // The record of a value held in memory and stored inline, at `at`; answers where the
    // next one goes.
    static std::uint8_t* putInlineRecord(std::uint8_t* at, const SourceValue& value)
    {
        return putInlineValueRecord(at, value.vid, value.bytes, value.size);
    }

    void writeValueRecord(std::uint32_t index, const SourceValue& value, std::uint64_t& nextBlock)
    {
        const bool block = isBlock(value, m_options);
        if (!block && value.bytes) {
            if (std::uint8_t* at = m_out.room(kValueRecordSize + value.size)) {
                putInlineRecord(at, value);
                return;
            }
        }
        std::array<std::uint8_t, kValueRecordSize> record{};
        put16(&record[kValueVidOffset], value.vid);
        record[kValueStorageOffset] = block ? kStorageBlock : kStorageInline;
        put32(&record[kValueSizeOffset], value.size);
        m_out.put(record);
        if (!block) {
            copyValue(index, value, nullptr);
            return;
        }
        const std::uint64_t checksum = blockChecksum(index, value);
        std::array<std::uint8_t, kBlockReferenceSize> ref{};
        put64(&ref[kBlockRefOffsetOffset], nextBlock);
        put64(&ref[kBlockRefChecksumOffset], checksum);
        m_out.put(ref);
        m_blocks.push_back({value.size, checksum});
        nextBlock += value.size;
    }

    std::uint64_t blockChecksum(std::uint32_t index, const SourceValue& value)
    {
        if (value.bytes)
            return hashOf({value.bytes, value.size});
        if (value.checksum)
            return *value.checksum;
        Hasher hash;
        forEachFetchedChunk(index, value, [&](std::span<const std::uint8_t> chunk) { hash.update(chunk); });
        return hash.digest();
    }

    // The value's bytes to the output; fetched bytes also through `hash` when given.
    void copyValue(std::uint32_t index, const SourceValue& value, Hasher* hash)
    {
        if (value.bytes) {
            m_out.put({value.bytes, value.size});
            return;
        }
        forEachFetchedChunk(index, value, [&](std::span<const std::uint8_t> chunk) {
            if (hash)
                hash->update(chunk);
            m_out.put(chunk);
        });
    }

    template <class Consume>
    void forEachFetchedChunk(std::uint32_t index, const SourceValue& value, Consume&& consume)
    {
        if (m_chunk.empty() && value.size > 0)
            m_chunk.resize(kChunkSize);
        for (std::uint64_t offset = 0; offset < value.size;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, value.size - offset));
            const std::span<std::uint8_t> chunk(m_chunk.data(), n);
            if (!m_source.readValue(index, offset, chunk))
                fail(ErrorCode::kIo,
                     "the bytes of VID " + num(value.vid) + " could not be read at offset " + num(offset));
            consume(chunk);
            offset += n;
        }
    }

    void writeBlocks()
    {
        if (m_blocks.empty())
            return;
        std::size_t next = 0;
        m_source.rewind();
        while (const std::optional<SourceItem> item = m_source.nextItem()) {
            if (item->valueCount == 0 || !m_source.valueRecords(m_options.blockThreshold).empty())
                continue;
            m_values.resize(item->valueCount);
            m_source.values(m_values);
            for (std::uint32_t i = 0; i < item->valueCount; ++i) {
                const SourceValue& value = m_values[i];
                if (!isBlock(value, m_options))
                    continue;
                if (next >= m_blocks.size() || m_blocks[next].size != value.size)
                    fail(ErrorCode::kInvalidTree, "the tree changed while it was saved");
                copyBlock(i, value, m_blocks[next++].checksum);
            }
        }
    }

    // Fetched bytes are hashed again while copied: the file they come from may have been
    // damaged or changed since the checksum was taken.
    void copyBlock(std::uint32_t index, const SourceValue& value, std::uint64_t checksum)
    {
        if (value.bytes) {
            copyValue(index, value, nullptr);
            return;
        }
        Hasher hash;
        copyValue(index, value, &hash);
        if (hash.digest() != checksum)
            corrupt("block of VID " + num(value.vid) + " (" + num(value.size)
                    + " bytes) does not match its checksum: its file is damaged or has changed");
    }

    TreeSource& m_source;
    Output m_out;
    const WriteOptions& m_options;
    Layout m_layout;
    std::vector<PlannedBlock> m_blocks;
    std::vector<std::uint8_t> m_chunk;
    std::vector<SourceValue> m_values; // the current item's
};

// ---- Reading ----

struct Header
{
    std::uint32_t fileType = 0;
    std::uint64_t fileSize = 0;
    std::uint64_t structureOffset = 0;
    std::uint64_t structureLength = 0;
    std::uint64_t blockAreaOffset = 0;
    std::uint64_t blockAreaLength = 0;
    std::uint64_t items = 0;
    std::uint64_t values = 0;
    std::uint64_t blocks = 0;
};

[[noreturn]] void truncated(std::uint64_t size, std::uint64_t needed)
{
    corrupt("the file is truncated: " + num(size) + " bytes, but its header alone takes " + num(needed));
}

// The text version of a signature that is ours; fails for anything else. A prefix of our
// signature cut short counts as a truncated file of ours.
std::uint32_t checkSignature(std::span<const std::uint8_t> head, std::uint64_t fileSize)
{
    const auto text = [&](std::size_t from, std::size_t n) {
        return std::string_view(reinterpret_cast<const char*>(head.data()) + from, n);
    };
    const auto cutShort = [&] { truncated(fileSize, kHeaderSize); };
    if (head.empty())
        fail(ErrorCode::kNotAStore, "the file is empty");
    const std::size_t magic = std::min(head.size(), kMagic.size());
    if (text(0, magic) != kMagic.substr(0, magic))
        fail(ErrorCode::kNotAStore, "not a store file: it does not begin with \"OBSIDIA\"");
    const auto foreign = [] { fail(ErrorCode::kForeignFormat, std::string(foreignFormatText())); };
    std::size_t pos = magic;
    const std::size_t prefix = std::min(head.size(), kSignaturePrefix.size());
    if (text(pos, prefix - pos) != kSignaturePrefix.substr(pos, prefix - pos))
        foreign();
    pos = prefix;
    if (pos < kSignaturePrefix.size())
        cutShort();
    std::uint32_t version = 0;
    std::size_t digits = 0;
    for (; pos < head.size() && head[pos] >= '0' && head[pos] <= '9'; ++pos, ++digits) {
        if (digits == 9)
            foreign();
        version = version * 10 + static_cast<std::uint32_t>(head[pos] - '0');
    }
    if (pos == head.size())
        cutShort();
    if (digits == 0)
        foreign();
    const std::size_t marker = std::min(head.size() - pos, kMarker.size());
    if (text(pos, marker) != kMarker.substr(0, marker))
        foreign();
    if (marker < kMarker.size() || head.size() < kSignatureSize)
        cutShort();
    return version;
}

Header readHeader(const ByteSource& source)
{
    const std::uint64_t size = source.size();
    std::array<std::uint8_t, kHeaderSize> h{};
    const auto headLength = static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeaderSize));
    check(source.read(0, std::span(h).first(headLength)));

    const std::uint32_t textVersion = checkSignature(std::span(h).first(std::min(headLength, kSignatureSize)), size);
    if (headLength < kVersionOffset + 4)
        truncated(size, kHeaderSize);
    const std::uint32_t version = get32(&h[kVersionOffset]);
    if (version != textVersion)
        corrupt("header damaged: format version " + num(version) + " differs from the version text "
                + num(textVersion));
    if (version > kFormatVersion)
        fail(ErrorCode::kNewerVersion, "format version " + num(version) + " is newer than this program reads");
    if (version != kFormatVersion)
        corrupt("format version " + num(version) + " is not one this program wrote");
    if (headLength < kHeaderSize)
        truncated(size, kHeaderSize);
    if (get64(&h[kHeaderChecksumOffset]) != hashOf(std::span(h).first(kHeaderChecksumOffset)))
        corrupt("header checksum mismatch");
    if (const auto signature = signatureBytes(); !std::equal(signature.begin(), signature.end(), h.begin()))
        corrupt("header damaged: bytes after the signature text are not zero");

    Header header;
    header.fileType = get32(&h[kFileTypeOffset]);
    header.fileSize = get64(&h[kFileSizeOffset]);
    header.structureOffset = get64(&h[kStructureOffsetOffset]);
    header.structureLength = get64(&h[kStructureLengthOffset]);
    header.blockAreaOffset = get64(&h[kBlockAreaOffsetOffset]);
    header.blockAreaLength = get64(&h[kBlockAreaLengthOffset]);
    header.items = get64(&h[kItemCountOffset]);
    header.values = get64(&h[kValueCountOffset]);
    header.blocks = get64(&h[kBlockCountOffset]);

    if (get32(&h[kHeaderSizeOffset]) != kHeaderSize || get32(&h[kReservedOffset]) != 0)
        corrupt("header damaged: unexpected header size or reserved field");
    if (!isKnownFileType(header.fileType))
        corrupt("header damaged: unknown file type " + num(header.fileType));
    if (header.fileSize > size)
        corrupt("the file is truncated: " + num(size) + " of " + num(header.fileSize) + " bytes");
    if (header.fileSize < size)
        corrupt(num(size - header.fileSize) + " unexpected bytes follow the end of the image at offset "
                + num(header.fileSize));
    const std::uint64_t minimalStructure = kItemRecordSize + kChecksumSize;
    if (header.structureOffset != kHeaderSize || header.structureLength < minimalStructure
        || header.structureLength > size - kHeaderSize)
        corrupt("header damaged: the structure section (" + num(header.structureLength) + " bytes at offset "
                + num(header.structureOffset) + ") does not fit the file");
    if (header.blockAreaOffset != header.structureOffset + header.structureLength
        || header.blockAreaLength != size - header.blockAreaOffset)
        corrupt("header damaged: the block area (" + num(header.blockAreaLength) + " bytes at offset "
                + num(header.blockAreaOffset) + ") does not fit the file");
    const std::uint64_t records = header.structureLength - kChecksumSize;
    if (header.items == 0 || header.items > records / kItemRecordSize
        || header.values > (records - header.items * kItemRecordSize) / kValueRecordSize)
        corrupt("header damaged: " + num(header.items) + " items and " + num(header.values)
                + " values cannot fit a structure section of " + num(header.structureLength) + " bytes");
    if (header.blocks > header.values || header.blocks > header.blockAreaLength
        || (header.blocks == 0) != (header.blockAreaLength == 0))
        corrupt("header damaged: " + num(header.blocks) + " blocks cannot fill a block area of "
                + num(header.blockAreaLength) + " bytes");
    return header;
}

class Reader
{
public:
    Reader(const ByteSource& source, TreeBuilder& builder, ReadMode mode)
        : m_source(source), m_builder(builder), m_mode(mode)
    {
    }

    ImageInfo run()
    {
        m_header = readHeader(m_source);
        loadStructure();
        m_builder.expectItems(m_header.items);
        parseStructure();
        return {kFormatVersion, m_header.fileType, m_header.fileSize, m_header.items, m_header.values, m_header.blocks};
    }

private:
    void loadStructure()
    {
        m_structure = m_source.view(m_header.structureOffset, m_header.structureLength);
        if (m_structure.empty()) {
            m_structureCopy.resize(m_header.structureLength);
            check(m_source.read(m_header.structureOffset, m_structureCopy));
            m_structure = m_structureCopy;
        }
        const std::size_t records = m_structure.size() - kChecksumSize;
        if (get64(&m_structure[records]) != hashOf(m_structure.first(records)))
            corrupt("structure checksum mismatch");
        m_structure = m_structure.first(records);
    }

    std::uint64_t fileOffset() const { return m_header.structureOffset + m_pos; }
    std::size_t remaining() const { return m_structure.size() - m_pos; }

    // The next n bytes of the structure; `what` (a text, or a function giving one) names
    // them when they run past its end.
    template <class What>
    const std::uint8_t* take(std::size_t n, const What& what)
    {
        if (n > remaining()) {
            if constexpr (std::is_invocable_v<What>)
                corrupt(what() + " runs past the end of the structure section");
            else
                corrupt(std::string(what) + " at offset " + num(fileOffset())
                        + " runs past the end of the structure section");
        }
        const std::uint8_t* p = m_structure.data() + m_pos;
        m_pos += n;
        return p;
    }

    void parseStructure()
    {
        m_nextBlock = m_header.blockAreaOffset;
        while (m_pos < m_structure.size())
            parseItem();
        if (m_walk.count() != m_header.items)
            corrupt("the structure section holds " + num(m_walk.count()) + " items, the header announces "
                    + num(m_header.items));
        if (m_values != m_header.values)
            corrupt("the structure section holds " + num(m_values) + " values, the header announces "
                    + num(m_header.values));
        if (m_blocks != m_header.blocks || m_nextBlock != m_header.fileSize)
            corrupt("the blocks of the structure section do not fill the block area: " + num(m_blocks)
                    + " blocks end at offset " + num(m_nextBlock) + ", the header announces " + num(m_header.blocks)
                    + " blocks ending at " + num(m_header.fileSize));
    }

    void parseItem()
    {
        const std::uint64_t at = fileOffset();
        const std::uint8_t* record = take(kItemRecordSize, "item");
        const std::uint32_t depth = get32(record + kItemDepthOffset);
        const std::uint16_t tid = get16(record + kItemTidOffset);
        const std::uint32_t valueCount = get32(record + kItemValueCountOffset);
        if (m_walk.count() == m_header.items)
            corrupt("item at offset " + num(at) + " is more than the " + num(m_header.items) + " the header announces");
        if (!m_walk.addUsual(tid, depth)) {
            if (const std::string wrong = m_walk.add(tid, depth); !wrong.empty())
                corrupt("item at offset " + num(at) + ": " + wrong);
        }
        // Multiplied, not divided: the same bound, without a division per item.
        if (std::uint64_t{valueCount} * kValueRecordSize > remaining() || valueCount > m_header.values - m_values)
            corrupt("item at offset " + num(at) + " announces " + num(valueCount)
                    + " values, more than the file holds");
        m_builder.beginItem(tid, depth);
        // Every record is checked first; then the builder may take them as they lie.
        m_vids.clear();
        const std::size_t first = m_pos;
        std::uint32_t largest = 0;
        std::uint16_t vidBits = 0;
        bool blocks = false;
        for (std::uint32_t i = checkInlineValues(valueCount, largest, vidBits); i < valueCount; ++i)
            checkValue(at, largest, vidBits, blocks);
        m_values += valueCount;
        const std::span<const std::uint8_t> records = m_structure.subspan(first, m_pos - first);
        if (valueCount > 0 && !blocks && m_builder.valueRecords(records, valueCount, largest, vidBits))
            return;
        m_builder.expectValues(valueCount);
        deliverValues(records, valueCount);
    }

    // Checks the item's values from the current record on for as long as they are whole,
    // stored inline and of VIDs not seen on the item: the usual case, without the error
    // texts checkValue is ready to make. Stops at the first other record, which checkValue
    // then takes (and, where it is wrong, names); gives the number of records checked.
    std::uint32_t checkInlineValues(std::uint32_t count, std::uint32_t& largest, std::uint16_t& vidBits)
    {
        const std::uint8_t* const start = m_structure.data();
        const std::size_t end = m_structure.size();
        std::size_t pos = m_pos;
        VidSet::Run vids(m_vids);
        // In locals: the stamps are stored through a pointer that could reach the callers'.
        std::uint32_t runLargest = largest;
        std::uint16_t runVidBits = vidBits;
        std::uint32_t i = 0;
        for (; i < count; ++i) {
            if (end - pos < kValueRecordSize)
                break;
            const std::uint8_t* record = start + pos;
            const std::uint32_t size = get32(record + kValueSizeOffset);
            const std::uint16_t vid = get16(record + kValueVidOffset);
            if (record[kValueStorageOffset] != kStorageInline || size > end - pos - kValueRecordSize
                || !vids.insert(vid))
                break;
            runLargest = std::max(runLargest, size);
            runVidBits |= vidFilterBit(vid);
            pos += kValueRecordSize + size;
        }
        m_pos = pos;
        largest = runLargest;
        vidBits = runVidBits;
        return i;
    }

    // A function giving the name of the value whose record starts at the file offset.
    static auto valueName(std::uint16_t vid, std::uint64_t at)
    {
        return [vid, at] { return "value of VID " + num(vid) + " at offset " + num(at); };
    }

    void checkValue(std::uint64_t itemOffset, std::uint32_t& largest, std::uint16_t& vidBits, bool& blocks)
    {
        const std::uint64_t at = fileOffset();
        const std::uint8_t* record = take(kValueRecordSize, "value");
        const std::uint16_t vid = get16(record + kValueVidOffset);
        const std::uint8_t storage = record[kValueStorageOffset];
        const std::uint32_t size = get32(record + kValueSizeOffset);
        // Made only for an error text: a string per value would cost more than the parse.
        const auto name = valueName(vid, at);
        if (!m_vids.insert(vid))
            corrupt(name() + ": the item at offset " + num(itemOffset) + " already holds VID " + num(vid));
        vidBits |= vidFilterBit(vid);
        if (storage == kStorageInline) {
            take(size, name);
            largest = std::max(largest, size);
            return;
        }
        if (storage != kStorageBlock)
            corrupt(name() + ": unknown storage " + num(storage));
        const std::uint8_t* ref = take(kBlockReferenceSize, name);
        checkBlock(name, {get64(ref + kBlockRefOffsetOffset), size, get64(ref + kBlockRefChecksumOffset)});
        blocks = true;
    }

    template <class Name>
    void checkBlock(const Name& name, const BlockRef& block)
    {
        if (block.length == 0)
            corrupt(name() + ": an empty block");
        if (m_blocks == m_header.blocks)
            corrupt(name() + ": more blocks than the " + num(m_header.blocks) + " the header announces");
        if (block.offset != m_nextBlock)
            corrupt(name() + ": its block should start at offset " + num(m_nextBlock) + ", not " + num(block.offset));
        if (block.length > m_header.fileSize - block.offset)
            corrupt(name() + ": its block (" + num(block.length) + " bytes at offset " + num(block.offset)
                    + ") runs past the end of the file");
        m_nextBlock += block.length;
        ++m_blocks;
    }

    // The checked records of one item, value by value.
    void deliverValues(std::span<const std::uint8_t> records, std::uint32_t count)
    {
        const std::uint8_t* record = records.data();
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint16_t vid = get16(record + kValueVidOffset);
            const std::uint32_t size = get32(record + kValueSizeOffset);
            const std::uint8_t* data = record + kValueRecordSize;
            if (record[kValueStorageOffset] == kStorageInline) {
                m_builder.value(vid, {data, size});
                record = data + size;
                continue;
            }
            const std::uint64_t at = m_header.structureOffset + static_cast<std::uint64_t>(record - m_structure.data());
            deliverBlock(vid, valueName(vid, at), {get64(data + kBlockRefOffsetOffset), size,
                                                   get64(data + kBlockRefChecksumOffset)});
            record = data + kBlockReferenceSize;
        }
    }

    template <class Name>
    void deliverBlock(std::uint16_t vid, const Name& name, const BlockRef& block)
    {
        if (m_mode == ReadMode::kStreamed) {
            m_builder.blockValue(vid, block);
            return;
        }
        std::span<const std::uint8_t> bytes = m_source.view(block.offset, block.length);
        if (bytes.empty()) {
            m_blockCopy.resize(block.length);
            check(m_source.read(block.offset, m_blockCopy));
            bytes = m_blockCopy;
        }
        if (hashOf(bytes) != block.checksum)
            corrupt(name() + ": block checksum mismatch (" + num(block.length) + " bytes at offset "
                    + num(block.offset) + ")");
        m_builder.value(vid, bytes);
    }

    const ByteSource& m_source;
    TreeBuilder& m_builder;
    const ReadMode m_mode;
    Header m_header;
    std::span<const std::uint8_t> m_structure; // the records, without the trailing checksum
    std::vector<std::uint8_t> m_structureCopy;
    std::vector<std::uint8_t> m_blockCopy;
    std::size_t m_pos = 0;
    PreorderChecker m_walk;
    VidSet m_vids;
    std::uint64_t m_values = 0;
    std::uint64_t m_blocks = 0;
    std::uint64_t m_nextBlock = 0;
};

// Runs `body`, turning whatever it throws into an Error.
template <class Body>
Error guarded(Body&& body) noexcept
{
    try {
        body();
        return {};
    } catch (const Failure& failure) {
        return failure.error;
    } catch (const std::bad_alloc&) {
        return {ErrorCode::kNoMemory, "out of memory"};
    } catch (const std::exception& e) {
        return {ErrorCode::kFailed, e.what()};
    } catch (...) {
        return {ErrorCode::kFailed, "unknown failure"};
    }
}

}

Result<std::uint64_t> imageSize(TreeSource& source, const WriteOptions& options)
{
    Result<std::uint64_t> result;
    result.error = guarded([&] { result.value = computeLayout(source, options).total(); });
    return result;
}

Error writeImage(TreeSource& source, ByteSink& sink, const WriteOptions& options)
{
    return guarded([&] {
        // Most trees hold no block: written in one walk where the sink allows.
        if (sink.canRewrite()) {
            if (Writer(source, sink, options).runWithoutLayout(sink))
                return;
            check(sink.restart());
        }
        const Layout layout = computeLayout(source, options);
        check(sink.begin(layout.total()));
        Writer(source, sink, options).run(layout);
    });
}

Result<ImageInfo> readImage(const ByteSource& source, TreeBuilder& builder, ReadMode mode)
{
    Result<ImageInfo> result;
    result.error = guarded([&] { result.value = Reader(source, builder, mode).run(); });
    if (!result.ok()) {
        builder.discard();
        result.value = {};
    }
    return result;
}

Error readBlock(const ByteSource& source, const BlockRef& block, std::span<std::uint8_t> dst)
{
    if (dst.size() != block.length)
        return {ErrorCode::kInvalidArgument, "a block of " + num(block.length) + " bytes cannot be read into "
                                                + num(dst.size()) + " bytes"};
    if (Error error = source.read(block.offset, dst); !error.ok())
        return error;
    if (hashOf(dst) != block.checksum)
        return {ErrorCode::kCorrupt, "block checksum mismatch (" + num(block.length) + " bytes at offset "
                                        + num(block.offset) + ")"};
    return {};
}

Result<std::size_t> readRange(const ByteSource& source, const BlockRef& block, std::uint64_t offset,
                              std::span<std::uint8_t> dst)
{
    if (offset >= block.length)
        return {};
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(dst.size(), block.length - offset));
    if (Error error = source.read(block.offset + offset, dst.first(n)); !error.ok())
        return {0, error};
    return {n, {}};
}

std::string_view foreignFormatText()
{
    return "not a file of this program: files of the Windows version cannot be read; "
           "setups come over through the XML setup file";
}

}
