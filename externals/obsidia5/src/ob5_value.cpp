#include "ob5_value.h"

#include "ob5_error.h"

#include <algorithm>
#include <cstring>

namespace ob5 {

Value Value::copyOf(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > kMaxValueSize)
        fail(OB5_E_TOO_LARGE, "a value holds at most 4294967295 bytes");
    Value v;
    v.m_size = static_cast<std::uint32_t>(bytes.size());
    if (bytes.size() <= kInlineSize) {
        Inline in{};
        std::copy(bytes.begin(), bytes.end(), in.begin());
        v.m_bytes = in;
        return v;
    }
    auto heap = std::make_unique_for_overwrite<std::uint8_t[]>(bytes.size());
    std::memcpy(heap.get(), bytes.data(), bytes.size());
    v.m_bytes = std::move(heap);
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
    v.m_size = block.length;
    v.m_bytes = std::move(in);
    return v;
}

bool Value::isInFile() const noexcept
{
    return std::holds_alternative<std::unique_ptr<InFile>>(m_bytes);
}

const std::uint8_t* Value::memory() const noexcept
{
    if (const auto* in = std::get_if<Inline>(&m_bytes))
        return in->data();
    if (const auto* heap = std::get_if<std::unique_ptr<std::uint8_t[]>>(&m_bytes))
        return heap->get();
    return std::get<std::unique_ptr<InFile>>(m_bytes)->loadedBytes.load(std::memory_order_acquire);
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

ValueBytes ValueAccess::bytes(const Value& value) const
{
    if (const std::uint8_t* memory = value.memory())
        return ValueBytes(std::span(memory, value.size()));
    return ValueBytes(readWhole(std::get<std::unique_ptr<Value::InFile>>(value.m_bytes)->block));
}

std::uint32_t ValueAccess::read(const Value& value, std::uint64_t offset, void* dst, std::size_t count) const
{
    if (offset >= value.size() || count == 0)
        return 0;
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, value.size() - offset));
    if (const std::uint8_t* memory = value.memory()) {
        std::memcpy(dst, memory + offset, n);
        return n;
    }
    reader().read(std::get<std::unique_ptr<Value::InFile>>(value.m_bytes)->block, offset, dst, n);
    return n;
}

const std::uint8_t* ValueAccess::pin(const Value& value) const
{
    if (const std::uint8_t* memory = value.memory())
        return memory;
    // Readers may pin the same value at once: the first one loads, the others find it.
    const std::lock_guard lock(m_loadMutex);
    Value::InFile& in = *std::get<std::unique_ptr<Value::InFile>>(value.m_bytes);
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
        return Value::inFile(std::get<std::unique_ptr<Value::InFile>>(value.m_bytes)->block);
    return inMemory(value);
}

Value ValueAccess::inMemory(const Value& value) const
{
    const ValueBytes b = bytes(value);
    return Value::copyOf(b.span());
}

Value ValueAccess::intoMemory(Value& value) const
{
    auto* in = std::get_if<std::unique_ptr<Value::InFile>>(&value.m_bytes);
    if (!in || !(*in)->loaded)
        return inMemory(value);
    Value moved;
    moved.m_size = value.m_size;
    moved.m_bytes = std::move((*in)->loaded);
    (*in)->loadedBytes.store(nullptr, std::memory_order_release);
    return moved;
}

const FileBlock* ValueAccess::fileBlockOf(const Value& value) const noexcept
{
    const auto* in = std::get_if<std::unique_ptr<Value::InFile>>(&value.m_bytes);
    return in ? &(*in)->block : nullptr;
}

const Value* ValueTable::find(std::uint16_t vid) const noexcept
{
    const std::ptrdiff_t p = position(vid);
    return p < 0 ? nullptr : &m_values[static_cast<std::size_t>(p)];
}

std::ptrdiff_t ValueTable::position(std::uint16_t vid) const noexcept
{
    const auto it = std::find(m_vids.begin(), m_vids.end(), vid);
    return it == m_vids.end() ? -1 : it - m_vids.begin();
}

void ValueTable::set(std::uint16_t vid, Value&& value)
{
    const std::ptrdiff_t p = position(vid);
    if (p >= 0) {
        m_values[static_cast<std::size_t>(p)] = std::move(value);
        return;
    }
    reserveExtra(1);
    m_vids.push_back(vid);
    m_values.push_back(std::move(value));
}

bool ValueTable::erase(std::uint16_t vid)
{
    const std::ptrdiff_t p = position(vid);
    if (p < 0)
        return false;
    m_vids.erase(m_vids.begin() + p);
    m_values.erase(m_values.begin() + p);
    return true;
}

void ValueTable::reserveExtra(std::size_t extra)
{
    const std::size_t wanted = m_vids.size() + extra;
    if (wanted <= m_vids.capacity() && wanted <= m_values.capacity())
        return;
    const std::size_t grown = std::max(wanted, m_vids.size() * 2);
    m_vids.reserve(grown);
    m_values.reserve(grown);
}

void ValueTable::clear() noexcept
{
    m_vids.clear();
    m_values.clear();
}

}
