#include "document/setup_nodearena.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define SETUP_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define SETUP_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define SETUP_POISON(at, size) ((void)(at), (void)(size))
#define SETUP_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

namespace {

constexpr std::size_t Alignment = alignof(std::max_align_t);

constexpr std::size_t roundUp(std::size_t size)
{
    return (size + Alignment - 1) / Alignment * Alignment;
}

} // namespace

struct SetupNodeArena::Chunk
{
    // The nodes carved from the chunk, and one more while an arena still fills it.
    std::atomic<std::size_t> live{1};
    std::size_t capacity;
};

namespace {

struct alignas(Alignment) Header
{
    SetupNodeArena::Chunk* chunk;
    // The block's bytes after the header, for the sanitizer's poisoning.
    std::size_t size;
};

constexpr std::size_t ChunkHead = roundUp(sizeof(SetupNodeArena::Chunk));

std::byte* bytesOf(SetupNodeArena::Chunk* chunk)
{
    return reinterpret_cast<std::byte*>(chunk) + ChunkHead;
}

void releaseChunk(SetupNodeArena::Chunk* chunk) noexcept
{
    if (chunk->live.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const std::size_t capacity = chunk->capacity;
    chunk->~Chunk();
    SETUP_UNPOISON(chunk, ChunkHead + capacity);
    ::operator delete(static_cast<void*>(chunk));
}

} // namespace

SetupNodeArena::~SetupNodeArena()
{
    if (m_chunk)
        releaseChunk(m_chunk);
}

void SetupNodeArena::startChunk(std::size_t block)
{
    std::size_t capacity = m_chunk ? std::min(m_capacity * 2, MaxChunkBytes) : FirstChunkBytes;
    while (capacity < block)
        capacity *= 2;
    // Made before the old chunk is given up, so that a failure leaves the arena as it was.
    auto* fresh = new (::operator new(ChunkHead + capacity)) Chunk{{1}, capacity};
    SETUP_POISON(bytesOf(fresh), capacity);
    if (m_chunk)
        releaseChunk(m_chunk);
    m_chunk = fresh;
    m_used = 0;
    m_capacity = capacity;
}

void* SetupNodeArena::allocate(std::size_t size)
{
    const std::size_t block = sizeof(Header) + roundUp(size);
    if (block > MaxChunkBytes)
        return allocateSingle(size);
    // Once per chunk: out of the way of the nodes carved from it.
    if (!m_chunk || m_used + block > m_capacity) [[unlikely]]
        startChunk(block);
    std::byte* const at = bytesOf(m_chunk) + m_used;
    m_used += block;
    SETUP_UNPOISON(at, block);
    m_chunk->live.fetch_add(1, std::memory_order_relaxed);
    auto* header = new (at) Header{m_chunk, block - sizeof(Header)};
    return header + 1;
}

void* SetupNodeArena::allocateSingle(std::size_t size)
{
    auto* header = new (::operator new(sizeof(Header) + size)) Header{nullptr, size};
    return header + 1;
}

void SetupNodeArena::deallocate(void* object) noexcept
{
    if (!object)
        return;
    Header* const header = static_cast<Header*>(object) - 1;
    Chunk* const chunk = header->chunk;
    if (!chunk) {
        ::operator delete(static_cast<void*>(header));
        return;
    }
    // A freed block stays in its chunk until the chunk goes: a node read after its delete is
    // caught by the sanitizer as it would be on the heap.
    SETUP_POISON(header, sizeof(Header) + header->size);
    releaseChunk(chunk);
}
