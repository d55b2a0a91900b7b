#pragma once

#include "ob5_image.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace ob5 {

inline constexpr std::uint64_t kMaxValueSize = 0xFFFFFFFFu;

// Where the bytes of a value that stayed in the session's file lie.
struct FileBlock
{
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    std::uint64_t checksum = 0;
};

// Reads the bytes of values that stayed in a file. Reads may run on several threads at
// once, so an implementation keeps no shared position.
class BlockReader
{
public:
    virtual ~BlockReader() = default;

    // Copies `count` bytes of the block starting `offset` bytes into it; the range lies
    // inside the block. A read of the whole block checks the block's checksum. Throws
    // ob5::Error when the file cannot be read or the check fails.
    virtual void read(const FileBlock& block, std::uint64_t offset, void* dst, std::size_t count) const = 0;
};

// The bytes of one value, in one of four places: up to 16 bytes inside the value itself
// (no allocation), a heap block, the image of the session's file loaded by an open
// (borrowed: the session keeps that image for as long as its tree lives), or a block of
// the session's file. Only ValueAccess reads them, so that file-held bytes are found
// wherever bytes are read. A tagged union of 24 bytes: a session holds millions of these.
class Value
{
public:
    static constexpr std::size_t kInlineSize = 16;

    Value() noexcept : m_storage{} {}
    ~Value()
    {
        // Inline and borrowed bytes own nothing; a tree release passes over millions.
        if (ownsMemory())
            reset();
    }
    Value(Value&& other) noexcept : m_storage(other.m_storage), m_size(other.m_size), m_kind(other.m_kind)
    {
        other.m_kind = Kind::kInline;
        other.m_size = 0;
    }
    Value& operator=(Value&& other) noexcept
    {
        if (this != &other) {
            if (ownsMemory())
                reset();
            m_storage = other.m_storage;
            m_size = other.m_size;
            m_kind = other.m_kind;
            other.m_kind = Kind::kInline;
            other.m_size = 0;
        }
        return *this;
    }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    // Throws OB5_E_TOO_LARGE above 2^32-1 bytes.
    static Value copyOf(std::span<const std::uint8_t> bytes)
    {
        if (bytes.size() > kInlineSize)
            return copyToHeap(bytes);
        return Value(bytes);
    }
    // Bytes that fit inside the value: at most kInlineSize.
    static Value inlineCopyOf(std::span<const std::uint8_t> bytes) noexcept { return Value(bytes); }
    static Value copyOf(std::string_view bytes);
    static Value inFile(const FileBlock& block);
    // Bytes that stay where they are: the caller sees to it that they outlive the value
    // (they lie in an image a session keeps). Changing the value replaces it, so the bytes
    // themselves are never written.
    static Value borrowed(std::span<const std::uint8_t> bytes);
    static Value borrowed(const std::uint8_t* bytes, std::uint32_t size) noexcept { return Value(bytes, size); }

    std::uint32_t size() const noexcept { return m_size; }
    bool isInFile() const noexcept { return m_kind == Kind::kInFile; }
    // Whether destroying the value frees anything.
    bool ownsMemory() const noexcept { return m_kind == Kind::kHeap || m_kind == Kind::kInFile; }

private:
    friend class ValueAccess;

    enum class Kind : std::uint8_t { kInline, kHeap, kInFile, kBorrowed };

    struct InFile
    {
        FileBlock block;
        // Filled once when a caller needs the bytes in memory; set under the session's
        // load lock, read without it.
        std::unique_ptr<std::uint8_t[]> loaded;
        std::atomic<const std::uint8_t*> loadedBytes{nullptr};
    };

    union Storage
    {
        std::uint8_t bytes[kInlineSize];
        std::uint8_t* heap;
        InFile* file;
        const std::uint8_t* borrowed;
    };

    Value(const std::uint8_t* borrowed, std::uint32_t size) noexcept : m_size(size), m_kind(Kind::kBorrowed)
    {
        m_storage.borrowed = borrowed;
    }
    explicit Value(std::span<const std::uint8_t> inlineBytes) noexcept
        : m_storage{}, m_size(static_cast<std::uint32_t>(inlineBytes.size()))
    {
        image::copyBytes(m_storage.bytes, inlineBytes.data(), inlineBytes.size());
    }
    // Throws OB5_E_TOO_LARGE above 2^32-1 bytes.
    static Value copyToHeap(std::span<const std::uint8_t> bytes);
    // The bytes when they are in memory (loaded file bytes count), else null.
    const std::uint8_t* memory() const noexcept
    {
        // Short values, held inside, are the most common by far.
        if (m_kind == Kind::kInline) [[likely]]
            return m_storage.bytes;
        switch (m_kind) {
        case Kind::kInline:
            return m_storage.bytes;
        case Kind::kHeap:
            return m_storage.heap;
        case Kind::kBorrowed:
            return m_storage.borrowed;
        case Kind::kInFile:
            break;
        }
        return m_storage.file->loadedBytes.load(std::memory_order_acquire);
    }
    // The file part of a value that is in a file, else null.
    InFile* file() const noexcept { return m_kind == Kind::kInFile ? m_storage.file : nullptr; }
    void reset() noexcept;

    Storage m_storage;
    std::uint32_t m_size = 0;
    Kind m_kind = Kind::kInline;
};

// A value's bytes for reading: a view of bytes in memory, or a checked copy read from the
// file. The view is valid while the value is unchanged.
class ValueBytes
{
public:
    ValueBytes() = default;
    explicit ValueBytes(std::span<const std::uint8_t> view) : m_view(view) {}
    explicit ValueBytes(std::vector<std::uint8_t>&& copy) : m_copy(std::move(copy)), m_view(m_copy) {}
    ValueBytes(ValueBytes&& other) noexcept = default;
    ValueBytes& operator=(ValueBytes&&) = delete;

    std::span<const std::uint8_t> span() const noexcept { return m_view; }
    std::string_view view() const noexcept
    {
        return {reinterpret_cast<const char*>(m_view.data()), m_view.size()};
    }

private:
    std::vector<std::uint8_t> m_copy;
    std::span<const std::uint8_t> m_view;
};

// The one way to the bytes of a session's values. Memory-held bytes are read in place;
// file-held bytes go through the session's BlockReader.
class ValueAccess
{
public:
    ValueAccess() = default;
    ValueAccess(const ValueAccess&) = delete;
    ValueAccess& operator=(const ValueAccess&) = delete;

    // The reader for this session's file values; null when the session has no file.
    void setReader(std::shared_ptr<const BlockReader> reader) { m_reader = std::move(reader); }
    bool hasReader() const noexcept { return m_reader != nullptr; }
    // The loaded image the session's borrowed values point into; the former one is handed
    // back so that it can outlive the values that still point into it.
    std::shared_ptr<const void> exchangeImage(std::shared_ptr<const void> image) noexcept
    {
        return std::exchange(m_image, std::move(image));
    }

    ValueBytes bytes(const Value& value) const
    {
        // Bytes in memory, the usual case, are viewed here; file bytes are read out of line.
        if (const std::uint8_t* memory = value.memory()) [[likely]]
            return ValueBytes(std::span(memory, value.size()));
        return bytesFromFile(value);
    }
    // Copies up to `count` bytes from `offset`; returns how many were copied.
    std::uint32_t read(const Value& value, std::uint64_t offset, void* dst, std::size_t count) const
    {
        if (offset >= value.size() || count == 0)
            return 0;
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, value.size() - offset));
        const std::uint8_t* memory = value.memory();
        if (!memory)
            return readFromFile(value, offset, dst, n);
        image::copyBytes(static_cast<std::uint8_t*>(dst), memory + offset, n);
        return n;
    }
    // The bytes in memory; a file value is loaded first and keeps the loaded copy.
    const std::uint8_t* pin(const Value& value) const;
    // A copy of the value for a session read through `target`. File bytes stay in the
    // file when both read the same file.
    Value copy(const Value& value, const ValueAccess& target) const;
    // The value with its bytes in memory (file bytes read and checked).
    Value inMemory(const Value& value) const;
    // The same for a value about to be replaced by the result: bytes already loaded for a
    // caller of pin() move over, so the pointer that caller holds stays valid.
    Value intoMemory(Value& value) const;
    // For a save that copies file bytes itself: the bytes when they are in memory (loaded
    // file bytes count), else null; and where a value that is not in memory lies.
    const std::uint8_t* memoryOf(const Value& value) const noexcept { return value.memory(); }
    const FileBlock* fileBlockOf(const Value& value) const noexcept;

private:
    std::uint32_t readFromFile(const Value& value, std::uint64_t offset, void* dst, std::uint32_t count) const;
    std::vector<std::uint8_t> readWhole(const FileBlock& block) const;
    ValueBytes bytesFromFile(const Value& value) const;
    const BlockReader& reader() const;

    std::shared_ptr<const BlockReader> m_reader;
    std::shared_ptr<const void> m_image;
    mutable std::mutex m_loadMutex;
};

// A value a table found: the table's own, or for a table still in a loaded image one made
// on the spot that borrows the image's bytes (and owns nothing). Valid while the table is
// unchanged, like the value itself. Every lookup makes one: the value is reached through
// one pointer, and a made value, owning nothing, is never destroyed. It points into itself,
// so it is neither copied nor moved (a table's find hands it over in place).
class FoundValue
{
public:
    FoundValue() noexcept {}
    explicit FoundValue(const Value* own) noexcept : m_value(own) {}
    // A value borrowing `size` bytes at `bytes`, made in place.
    FoundValue(const std::uint8_t* bytes, std::uint32_t size) noexcept : m_value(&m_made)
    {
        ::new (static_cast<void*>(&m_made)) Value(Value::borrowed(bytes, size));
    }
    ~FoundValue() {}
    FoundValue(const FoundValue&) = delete;
    FoundValue& operator=(const FoundValue&) = delete;

    explicit operator bool() const noexcept { return m_value != nullptr; }
    const Value& operator*() const noexcept { return *m_value; }
    const Value* operator->() const noexcept { return m_value; }
    // The value, or null when none was found.
    const Value* get() const noexcept { return m_value; }

private:
    const Value* m_value = nullptr;
    // Made only for a value borrowing an image's bytes, which owns nothing to free.
    union {
        Value m_made;
    };
};

// An item's values in the order their VIDs were first set. Overwriting a value keeps its
// place; a VID set again after a delete goes last. Callers persist and rely on this order.
//
// A table filled by an open may instead stay as the value records of the image it was read
// from (see ob5_image.h): its values are read from there, and its first change turns it into
// a table of its own whose values still borrow the image's bytes. So an opened store costs
// little more than its image, and pointers into unchanged values stay valid.
class ValueTable
{
public:
    // Items usually get several values one by one: a table starts with room for a few.
    static constexpr std::size_t kFirstCapacity = 8;

    ValueTable() noexcept : m_buffer(nullptr) {}
    ~ValueTable()
    {
        // A table left in an image, or one that never held a value, owns nothing: a tree
        // release passes over thousands of them.
        if (ownsBuffer())
            release();
    }
    ValueTable(const ValueTable&) = delete;
    ValueTable& operator=(const ValueTable&) = delete;

    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    // Whether the values are still the records of a loaded image.
    bool inImage() const noexcept { return m_inImage; }
    // Whether one more value fits without a new allocation.
    bool hasRoom() const noexcept { return !m_inImage && m_size < m_capacity; }
    // Entries the table has room for; 0 for a table in an image.
    std::size_t capacity() const noexcept { return m_inImage ? 0 : m_capacity; }
    // The records of a table still in an image, else empty.
    std::span<const std::uint8_t> records() const noexcept
    {
        return m_inImage ? std::span(m_records, m_capacity) : std::span<const std::uint8_t>();
    }

    // The own table's scan and the image's guess are made inline; a search of the image's
    // records is not.
    FoundValue find(std::uint16_t vid) const noexcept;
    // Asks for the values to be brought near the processor: a walk that will read them
    // next does so while it is busy with others.
    void prefetch() const noexcept
    {
        constexpr std::size_t kLine = 64;
        constexpr std::size_t kMost = 16 * kLine; // a long value is read in a stream anyway
        const std::byte* at = m_inImage ? reinterpret_cast<const std::byte*>(m_records) : m_buffer;
        const std::size_t length = std::min(m_inImage ? m_capacity : bufferSize(m_capacity), kMost);
        for (std::size_t offset = 0; offset < length; offset += kLine)
            __builtin_prefetch(at + offset);
    }

    template <class Visit>
    bool forEach(Visit&& visit) const
    {
        if (m_inImage)
            return forEachRecord(visit);
        const std::uint16_t* vids = vidData();
        const Value* values = valueData();
        for (std::uint32_t i = 0; i < m_size; ++i) {
            if (!visit(vids[i], values[i]))
                return false;
        }
        return true;
    }

    template <class Visit>
    void forEachVid(Visit&& visit) const
    {
        forEach([&](std::uint16_t vid, const Value&) {
            visit(vid);
            return true;
        });
    }

    void set(std::uint16_t vid, Value&& value);
    // The same with a copy of `bytes`, made in its place.
    void setCopy(std::uint16_t vid, std::span<const std::uint8_t> bytes)
    {
        // The usual case, a new VID with a short value and room left, is made here in place
        // (a value held inside owns nothing); all else out of line.
        if (bytes.size() <= Value::kInlineSize && !m_inImage && m_size < m_capacity && position(vid) < 0) {
            ::new (static_cast<void*>(valueData() + m_size)) Value(Value::inlineCopyOf(bytes));
            vidData()[m_size] = vid;
            m_vidFilter |= filterBit(vid);
            ++m_size;
            return;
        }
        setCopyElsewhere(vid, bytes);
    }
    bool erase(std::uint16_t vid);
    // Room for `extra` more VIDs: the next sets of that many new VIDs cannot fail.
    void reserveExtra(std::size_t extra);
    // Room for exactly `count` values in all, for a table filled once (an open).
    void reserveExactly(std::size_t count);
    // Adds a VID known to be absent, after the others.
    void append(std::uint16_t vid, Value&& value);
    // The values become the `count` checked value records in `records`, none stored as a
    // block, which must outlive the table; the table must be empty. `vidBits` has the
    // `image::vidFilterBit` of every record's VID set: a lookup of a VID whose bit is clear
    // touches none of them.
    void adoptRecords(std::span<const std::uint8_t> records, std::uint32_t count, std::uint16_t vidBits) noexcept
    {
        if (m_inImage || ownsBuffer())
            release();
        m_records = records.data();
        m_capacity = static_cast<std::uint32_t>(records.size());
        m_size = count;
        m_inImage = true;
        m_vidFilter = vidBits;
        m_nextRecord.store(0, std::memory_order_relaxed);
    }
    // A table of its own: values in an image become values borrowing its bytes.
    void makeOwn() { makeOwn(0); }
    void clear() noexcept;
    // For changes by position: the table must be its own (makeOwn).
    std::uint16_t vid(std::size_t position) const noexcept { return vidData()[position]; }
    const Value& value(std::size_t position) const noexcept { return valueData()[position]; }
    // For a change in place; the table then counts the value as one that may own memory.
    Value& changeableValue(std::size_t position) noexcept
    {
        m_owning = true;
        return valueData()[position];
    }
    // Replaces the bytes of the value at `position`; its place and VID stay.
    void replaceAt(std::size_t position, Value&& value) noexcept
    {
        m_owning = m_owning || value.ownsMemory();
        valueData()[position] = std::move(value);
    }
    // Moves the value out, leaving an empty one in its place.
    Value takeValue(std::size_t position) noexcept { return std::move(valueData()[position]); }
    void swap(ValueTable& other) noexcept
    {
        std::swap(m_buffer, other.m_buffer);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_owning, other.m_owning);
        std::swap(m_inImage, other.m_inImage);
        std::swap(m_vidFilter, other.m_vidFilter);
        const std::uint32_t hint = m_nextRecord.load(std::memory_order_relaxed);
        m_nextRecord.store(other.m_nextRecord.load(std::memory_order_relaxed), std::memory_order_relaxed);
        other.m_nextRecord.store(hint, std::memory_order_relaxed);
    }

private:
    template <class Visit>
    bool forEachRecord(Visit& visit) const;
    // Notes where the record after the one found at `index` starts; offsets and indexes too
    // large to note are not noted.
    void noteNextRecord(std::uint32_t index, const std::uint8_t* next) const noexcept
    {
        const auto offset = static_cast<std::size_t>(next - m_records);
        const bool fits = index < 0xFF && offset < (std::size_t{1} << 24);
        m_nextRecord.store(fits ? static_cast<std::uint32_t>(offset << 8 | index) : 0, std::memory_order_relaxed);
    }
    // The records from the one at `index`, which starts at `at`, to the last.
    FoundValue findInRecords(std::uint16_t vid, std::uint32_t index, const std::uint8_t* at) const noexcept;
    static std::uint16_t filterBit(std::uint16_t vid) noexcept { return image::vidFilterBit(vid); }
    // For a table of its own.
    std::ptrdiff_t position(std::uint16_t vid) const noexcept
    {
        // A new VID is the usual case, and most are told apart without a scan.
        if ((m_vidFilter & filterBit(vid)) == 0)
            return -1;
        const std::uint16_t* vids = vidData();
        for (std::uint32_t i = 0; i < m_size; ++i) {
            if (vids[i] == vid)
                return i;
        }
        return -1;
    }
    void setCopyElsewhere(std::uint16_t vid, std::span<const std::uint8_t> bytes);
    void makeOwn(std::size_t extra)
    {
        if (m_inImage)
            copyRecords(extra);
    }
    // Turns a table in an image into one of its own with room for `extra` more values,
    // leaving out the value of VID `without` when there is one (-1: none).
    void copyRecords(std::size_t extra, std::int32_t without = -1);
    // The bytes of a buffer of `capacity` entries.
    static std::size_t bufferSize(std::size_t capacity) noexcept
    {
        return capacity * (sizeof(Value) + sizeof(std::uint16_t));
    }
    // Moves the table into a buffer of `capacity` entries (at least its size).
    void reallocate(std::size_t capacity);
    // Destroys the values and frees the buffer.
    void release() noexcept;
    bool ownsBuffer() const noexcept { return !m_inImage && m_buffer; }
    Value* valueData() const noexcept
    {
        return m_buffer ? std::launder(reinterpret_cast<Value*>(m_buffer)) : nullptr;
    }
    std::uint16_t* vidData() const noexcept
    {
        return reinterpret_cast<std::uint16_t*>(m_buffer + m_capacity * sizeof(Value));
    }

    union {
        // One allocation per item: the values, then the VIDs, dense, so that a lookup scans
        // them alone.
        std::byte* m_buffer;
        // The value records of a table in an image.
        const std::uint8_t* m_records;
    };
    std::uint32_t m_size = 0;
    // Entries of the buffer; for a table in an image, the byte length of its records.
    std::uint32_t m_capacity = 0;
    // Whether a value may own memory. When none does, clearing passes over the values
    // instead of touching each: a released tree of opened values frees in bulk.
    bool m_owning = false;
    bool m_inImage = false;
    // Bit (VID % 16) set for every VID the table holds (and perhaps for some it held), so
    // that a lookup of a VID whose bit is clear needs no scan.
    std::uint16_t m_vidFilter = 0;
    // For a table in an image: where the record after the one last found starts, as
    // (byte offset << 8 | index), so that values read in their order are found without a
    // scan. Concurrent readers may each write it: it is one word, always a record of this
    // table's, and only a guess that a lookup checks.
    mutable std::atomic<std::uint32_t> m_nextRecord{0};
};

// One value record of a loaded image, checked when it was read.
struct ImageRecord
{
    std::uint16_t vid;
    std::uint32_t size;
    const std::uint8_t* bytes;
    const std::uint8_t* next;
};

inline ImageRecord readImageRecord(const std::uint8_t* record) noexcept
{
    const auto byte = [record](std::size_t at) { return std::uint32_t{record[at]}; };
    const auto vid = static_cast<std::uint16_t>(byte(image::kValueVidOffset) | byte(image::kValueVidOffset + 1) << 8);
    const std::uint32_t size = byte(image::kValueSizeOffset) | byte(image::kValueSizeOffset + 1) << 8
                               | byte(image::kValueSizeOffset + 2) << 16 | byte(image::kValueSizeOffset + 3) << 24;
    const std::uint8_t* bytes = record + image::kValueRecordSize;
    return {vid, size, bytes, bytes + size};
}

inline FoundValue ValueTable::find(std::uint16_t vid) const noexcept
{
    if (!m_inImage) {
        const std::ptrdiff_t p = position(vid);
        return FoundValue(p < 0 ? nullptr : &valueData()[p]);
    }
    if ((m_vidFilter & filterBit(vid)) == 0)
        return FoundValue();
    // Tried first: the record after the one found last, as values are mostly read in
    // their order.
    const std::uint32_t hint = m_nextRecord.load(std::memory_order_relaxed);
    const std::uint32_t index = hint & 0xFF;
    if (index < m_size) {
        const ImageRecord record = readImageRecord(m_records + (hint >> 8));
        if (record.vid == vid) {
            noteNextRecord(index + 1, record.next);
            return FoundValue(record.bytes, record.size);
        }
        if (index == 0)
            return findInRecords(vid, 1, record.next);
    }
    // Then the first, when the guess named another: readers that come back to an item read
    // its first value again (a record's id) more often than any other. A table in an image
    // holds one record at least.
    const ImageRecord first = readImageRecord(m_records);
    if (first.vid == vid) {
        noteNextRecord(1, first.next);
        return FoundValue(first.bytes, first.size);
    }
    return findInRecords(vid, 1, first.next);
}

template <class Visit>
bool ValueTable::forEachRecord(Visit& visit) const
{
    const std::uint8_t* at = m_records;
    for (std::uint32_t i = 0; i < m_size; ++i) {
        const ImageRecord record = readImageRecord(at);
        const Value value = Value::borrowed(record.bytes, record.size);
        if (!visit(record.vid, value))
            return false;
        at = record.next;
    }
    return true;
}

}
