// The plug-in's simulated memories (flash, NAND, RAM): numbered byte regions the host keeps
// for it. A region lives in memory up to 64 MiB and in a paged temporary file above that.
// Region 1 holds the setup the host writes for the plug-in. Main thread only.
#pragma once

#include "memory/righost_pagedfilenand.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace righost {

class SimMemory
{
public:
    // Regions above this many bytes are file-backed; exactly 64 MiB still lives in memory.
    static constexpr std::uint64_t FileThreshold = 67108864;

    SimMemory() = default;
    SimMemory(const SimMemory&) = delete;
    SimMemory& operator=(const SimMemory&) = delete;

    // A region never shrinks: a size at or below the current one changes nothing. Growing
    // discards the content, and every byte reads as fill afterwards. Throws as
    // PagedFileNAND::create above the threshold.
    void create(std::uint32_t size, std::uint8_t fill);

    // offset + length beyond the size (computed without wrap-around) throws
    // std::runtime_error "SimMemory::write overrun" / "read" / "set" and moves nothing.
    void write(std::uint32_t offset, const void* source, std::uint32_t length);
    void read(std::uint32_t offset, void* destination, std::uint32_t length);
    void set(std::uint32_t offset, std::uint8_t value, std::uint32_t length);

    // The first byte of an in-memory region, valid until it grows. A file-backed or empty
    // region throws std::runtime_error "File based NAND simulation does not allow pointer
    // access".
    std::uint8_t* pointer();

    std::uint64_t size() const;
    bool fileBacked() const { return m_file.isOpen(); }
    const PagedFileNAND& fileStore() const { return m_file; }

private:
    std::vector<std::uint8_t> m_buffer;
    PagedFileNAND m_file;
};

// The region table: a region appears, empty, at the first use of its number.
class SimMemoryRegions
{
public:
    static constexpr std::uint32_t SetupRegion = 1;

    // Regions 2 and 3 start as 0x00, every other one as 0xFF (erased flash).
    static std::uint8_t fillFor(std::uint32_t region);

    // The region, created empty on first use.
    SimMemory& region(std::uint32_t number);

    // The operations the plug-in reaches through its host table.
    void memCreate(std::uint32_t region, std::uint32_t size);
    void memWrite(std::uint32_t region, std::uint32_t offset, const void* source, std::uint32_t length);
    void memRead(std::uint32_t region, std::uint32_t offset, void* destination, std::uint32_t length);
    // Only the low 8 bits of value are used.
    void memSet(std::uint32_t region, std::uint32_t offset, std::uint32_t value, std::uint32_t length);
    std::uint8_t* memPointer(std::uint32_t region);

    // Region 1, created on first use with the size memorySize answers (asked only while the
    // region is still empty; 0 creates nothing) and fill 0xFF.
    SimMemory& setupRegion(const std::function<std::uint32_t()>& memorySize);

    std::size_t count() const { return m_regions.size(); }

private:
    // Sparse by number, so a number near 2^32 costs one entry, and each region stays where
    // it is while others appear.
    std::map<std::uint32_t, std::unique_ptr<SimMemory>> m_regions;
};

} // namespace righost
