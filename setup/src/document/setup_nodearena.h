// Memory for setup nodes. Opening a setup of thousands of channels makes tens of thousands of
// nodes at once; a load carves them one after another from large chunks instead of asking the
// heap for each. Nodes are counted and may outlive the load and the setup that made them (a
// dialog or an undo step holds one), so every chunk counts the nodes carved from it and is
// freed with the last of them, whichever thread drops it.
//
// Each block carries a header naming its chunk, or none for a node made on its own (an
// insert, an undo), so that one deallocation serves both.
#pragma once

#include <cstddef>

class SetupNodeArena
{
public:
    SetupNodeArena() = default;
    // Gives up the chunk being filled; the nodes already made keep it.
    ~SetupNodeArena();
    SetupNodeArena(const SetupNodeArena&) = delete;
    SetupNodeArena& operator=(const SetupNodeArena&) = delete;

    // Room for an object of `size` bytes, aligned as new would align it. Throws
    // std::bad_alloc.
    void* allocate(std::size_t size);
    // Room for one object outside any arena.
    static void* allocateSingle(std::size_t size);
    // Frees what either allocation returned.
    static void deallocate(void* object) noexcept;

    // Usable bytes of the first chunk and of the largest. Chunks grow from one to the next,
    // so that the load of a small subtree (an undo putting back an item) keeps no large chunk
    // alive, and a large load makes few. An object too large for a chunk is allocated on its
    // own.
    static constexpr std::size_t FirstChunkBytes = 2 * 1024;
    static constexpr std::size_t MaxChunkBytes = 64 * 1024;

    struct Chunk;

private:
    // A new chunk with room for at least `block` bytes, the current one given up.
    [[gnu::noinline]] void startChunk(std::size_t block);

    Chunk* m_chunk = nullptr;
    std::size_t m_used = 0;
    std::size_t m_capacity = 0;
};

// The allocation functions of a node class: `new T(...)` makes a node on its own,
// `new (arena) T(...)` one in the arena, and `delete` frees either.
#define SETUP_NODE_ALLOCATION                                                                       \
    static void* operator new(std::size_t size) { return SetupNodeArena::allocateSingle(size); }    \
    static void* operator new(std::size_t size, SetupNodeArena& arena) { return arena.allocate(size); } \
    static void operator delete(void* object) noexcept { SetupNodeArena::deallocate(object); }      \
    static void operator delete(void* object, SetupNodeArena&) noexcept { SetupNodeArena::deallocate(object); }
