#include "ob5_value.h"

#include "ob5_error.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <cstring>

namespace ob5 {

static_assert(sizeof(Value) == 24, "a value stays three words: sessions hold millions");

void Value::reset() noexcept
{
    if (m_kind == Kind::kHeap)
        delete[] m_storage.heap;
    else if (m_kind == Kind::kInFile)
        delete m_storage.file;
    m_kind = Kind::kInline;
    m_size = 0;
}

Value Value::copyToHeap(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > kMaxValueSize)
        fail(OB5_E_TOO_LARGE, "a value holds at most 4294967295 bytes");
    auto heap = std::make_unique_for_overwrite<std::uint8_t[]>(bytes.size());
    std::memcpy(heap.get(), bytes.data(), bytes.size());
    Value v;
    v.m_storage.heap = heap.release();
    v.m_kind = Kind::kHeap;
    v.m_size = static_cast<std::uint32_t>(bytes.size());
    return v;
}

Value Value::copyOf(std::string_view bytes)
{
    return copyOf(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Value Value::inFile(const FileBlock& block)
{
    Value v;
    auto in = std::make_unique<InFile>();
    in->block = block;
    v.m_storage.file = in.release();
    v.m_kind = Kind::kInFile;
    v.m_size = block.length;
    return v;
}

Value Value::borrowed(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > kMaxValueSize)
        fail(OB5_E_TOO_LARGE, "a value holds at most 4294967295 bytes");
    Value v;
    v.m_storage.borrowed = bytes.data();
    v.m_kind = Kind::kBorrowed;
    v.m_size = static_cast<std::uint32_t>(bytes.size());
    return v;
}

const BlockReader& ValueAccess::reader() const
{
    if (!m_reader)
        fail(OB5_E_INTERNAL, "a value lies in a file, but the session has no file to read it from");
    return *m_reader;
}

std::vector<std::uint8_t> ValueAccess::readWhole(const FileBlock& block) const
{
    std::vector<std::uint8_t> bytes(block.length);
    reader().read(block, 0, bytes.data(), bytes.size());
    return bytes;
}

ValueBytes ValueAccess::bytesFromFile(const Value& value) const
{
    return ValueBytes(readWhole(value.file()->block));
}

std::uint32_t ValueAccess::readFromFile(const Value& value, std::uint64_t offset, void* dst,
                                        std::uint32_t count) const
{
    reader().read(value.file()->block, offset, dst, count);
    return count;
}

const std::uint8_t* ValueAccess::pin(const Value& value) const
{
    if (const std::uint8_t* memory = value.memory())
        return memory;
    // Readers may pin the same value at once: the first one loads, the others find it.
    const std::lock_guard lock(m_loadMutex);
    Value::InFile& in = *value.file();
    if (const std::uint8_t* loaded = in.loadedBytes.load(std::memory_order_acquire))
        return loaded;
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(in.block.length, 1));
    reader().read(in.block, 0, buffer.get(), in.block.length);
    in.loaded = std::move(buffer);
    in.loadedBytes.store(in.loaded.get(), std::memory_order_release);
    return in.loaded.get();
}

Value ValueAccess::copy(const Value& value, const ValueAccess& target) const
{
    if (value.isInFile() && m_reader && m_reader == target.m_reader)
        return Value::inFile(value.file()->block);
    // Within one session the image stays as long as the copy can: no need to copy bytes.
    if (value.m_kind == Value::Kind::kBorrowed && &target == this)
        return Value::borrowed({value.m_storage.borrowed, value.size()});
    return inMemory(value);
}

Value ValueAccess::inMemory(const Value& value) const
{
    const ValueBytes b = bytes(value);
    return Value::copyOf(b.span());
}

Value ValueAccess::intoMemory(Value& value) const
{
    Value::InFile* in = value.file();
    if (!in || !in->loaded)
        return inMemory(value);
    Value moved;
    moved.m_size = value.m_size;
    moved.m_storage.heap = in->loaded.release();
    moved.m_kind = Value::Kind::kHeap;
    in->loadedBytes.store(nullptr, std::memory_order_release);
    return moved;
}

const FileBlock* ValueAccess::fileBlockOf(const Value& value) const noexcept
{
    const Value::InFile* in = value.file();
    return in ? &in->block : nullptr;
}



FoundValue ValueTable::findInRecords(std::uint16_t vid, std::uint32_t index, const std::uint8_t* at) const noexcept
{
    for (std::uint32_t i = index; i < m_size; ++i) {
        const ImageRecord record = readImageRecord(at);
        if (record.vid == vid) {
            noteNextRecord(i + 1, record.next);
            return FoundValue(record.bytes, record.size);
        }
        at = record.next;
    }
    return FoundValue();
}

void ValueTable::reallocate(std::size_t capacity)
{
    if (capacity > UINT32_MAX)
        throw std::bad_alloc();
    auto buffer = std::make_unique_for_overwrite<std::byte[]>(bufferSize(capacity));
    auto* values = reinterpret_cast<Value*>(buffer.get());
    auto* vids = reinterpret_cast<std::uint16_t*>(buffer.get() + capacity * sizeof(Value));
    if (m_size > 0) {
        std::memcpy(vids, vidData(), m_size * sizeof(std::uint16_t));
        Value* old = valueData();
        for (std::uint32_t i = 0; i < m_size; ++i) {
            std::construct_at(values + i, std::move(old[i]));
            std::destroy_at(old + i);
        }
    }
    delete[] m_buffer;
    m_buffer = buffer.release();
    m_capacity = static_cast<std::uint32_t>(capacity);
}

void ValueTable::copyRecords(std::size_t extra, std::int32_t without)
{
    const std::size_t capacity = std::size_t{m_size} + extra;
    if (capacity > UINT32_MAX)
        throw std::bad_alloc();
    auto buffer = std::make_unique_for_overwrite<std::byte[]>(bufferSize(capacity));
    auto* values = reinterpret_cast<Value*>(buffer.get());
    auto* vids = reinterpret_cast<std::uint16_t*>(buffer.get() + capacity * sizeof(Value));
    const std::uint8_t* at = m_records;
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < m_size; ++i) {
        const ImageRecord record = readImageRecord(at);
        at = record.next;
        if (record.vid == without)
            continue;
        vids[kept] = record.vid;
        m_vidFilter |= filterBit(record.vid);
        std::construct_at(values + kept, Value::borrowed(record.bytes, record.size));
        ++kept;
    }
    m_size = kept;
    m_buffer = buffer.release();
    m_capacity = static_cast<std::uint32_t>(capacity);
    m_inImage = false;
    m_owning = false;
}

void ValueTable::set(std::uint16_t vid, Value&& value)
{
    makeOwn(1);
    const std::ptrdiff_t p = position(vid);
    if (p >= 0)
        replaceAt(static_cast<std::size_t>(p), std::move(value));
    else
        append(vid, std::move(value));
}

void ValueTable::setCopyElsewhere(std::uint16_t vid, std::span<const std::uint8_t> bytes)
{
    makeOwn(1);
    const std::ptrdiff_t p = position(vid);
    // The bytes may lie in this very table: copied before it changes.
    if (p >= 0)
        replaceAt(static_cast<std::size_t>(p), Value::copyOf(bytes));
    else
        append(vid, Value::copyOf(bytes));
}

bool ValueTable::erase(std::uint16_t vid)
{
    if (m_inImage) {
        const std::uint8_t* at = m_records;
        for (std::uint32_t i = 0; i < m_size; ++i) {
            const ImageRecord record = readImageRecord(at);
            if (record.vid != vid) {
                at = record.next;
                continue;
            }
            if (m_size > 1 && (i == 0 || i == m_size - 1)) {
                // The first or the last record: the run of records the table reads from
                // narrows, and the table stays in the image.
                const auto length = static_cast<std::uint32_t>(record.next - at);
                if (i == 0)
                    m_records = record.next;
                m_capacity -= length;
                --m_size;
                m_nextRecord.store(0, std::memory_order_relaxed);
                return true;
            }
            // Copied without it: nothing behind it to move up.
            copyRecords(0, vid);
            return true;
        }
        return false;
    }
    const std::ptrdiff_t p = position(vid);
    if (p < 0)
        return false;
    std::uint16_t* vids = vidData();
    Value* values = valueData();
    for (std::uint32_t i = static_cast<std::uint32_t>(p) + 1; i < m_size; ++i) {
        vids[i - 1] = vids[i];
        values[i - 1] = std::move(values[i]);
    }
    std::destroy_at(values + m_size - 1);
    --m_size;
    return true;
}

void ValueTable::reserveExtra(std::size_t extra)
{
    makeOwn(extra);
    const std::size_t wanted = m_size + extra;
    if (wanted <= m_capacity)
        return;
    reallocate(std::max({wanted, std::size_t{m_size} * 2, kFirstCapacity}));
}

void ValueTable::reserveExactly(std::size_t count)
{
    makeOwn(count > m_size ? count - m_size : 0);
    if (count > m_capacity)
        reallocate(count);
}

void ValueTable::append(std::uint16_t vid, Value&& value)
{
    if (m_inImage || m_size == m_capacity)
        reserveExtra(1);
    m_owning = m_owning || value.ownsMemory();
    vidData()[m_size] = vid;
    m_vidFilter |= filterBit(vid);
    std::construct_at(valueData() + m_size, std::move(value));
    ++m_size;
}

void ValueTable::clear() noexcept
{
    if (m_inImage) {
        m_buffer = nullptr;
        m_capacity = 0;
        m_inImage = false;
    } else if (m_owning) {
        // Values that own nothing end with their storage.
        Value* values = valueData();
        for (std::uint32_t i = 0; i < m_size; ++i)
            std::destroy_at(values + i);
    }
    m_size = 0;
    m_owning = false;
    m_vidFilter = 0;
}

void ValueTable::release() noexcept
{
    clear();
    delete[] m_buffer;
    m_buffer = nullptr;
    m_capacity = 0;
}

}
