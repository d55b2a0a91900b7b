#include "memory/righost_simmemory.h"

#include <cstring>
#include <stdexcept>

namespace righost {

namespace {

constexpr std::uint8_t ZeroFill = 0x00;
constexpr std::uint8_t ErasedFill = 0xFF;

bool beyond(std::uint32_t offset, std::uint32_t length, std::uint64_t size)
{
    return std::uint64_t{offset} + length > size;
}

} // namespace

void SimMemory::create(std::uint32_t size, std::uint8_t fill)
{
    if (this->size() >= size)
        return;
    m_buffer = {};
    m_file.close();
    if (size > FileThreshold)
        m_file.create(size, fill);
    else
        m_buffer.assign(size, fill);
}

std::uint64_t SimMemory::size() const
{
    return m_file.size() != 0 ? m_file.size() : m_buffer.size();
}

void SimMemory::write(std::uint32_t offset, const void* source, std::uint32_t length)
{
    if (beyond(offset, length, size()))
        throw std::runtime_error("SimMemory::write overrun");
    if (length == 0)
        return;
    if (fileBacked())
        m_file.write(offset, source, length);
    else
        std::memcpy(m_buffer.data() + offset, source, length);
}

void SimMemory::read(std::uint32_t offset, void* destination, std::uint32_t length)
{
    if (beyond(offset, length, size()))
        throw std::runtime_error("SimMemory::read overrun");
    if (length == 0)
        return;
    if (fileBacked())
        m_file.read(offset, destination, length);
    else
        std::memcpy(destination, m_buffer.data() + offset, length);
}

void SimMemory::set(std::uint32_t offset, std::uint8_t value, std::uint32_t length)
{
    if (beyond(offset, length, size()))
        throw std::runtime_error("SimMemory::set overrun");
    if (length == 0)
        return;
    if (fileBacked())
        m_file.set(offset, value, length);
    else
        std::memset(m_buffer.data() + offset, value, length);
}

std::uint8_t* SimMemory::pointer()
{
    if (fileBacked() || m_buffer.empty())
        throw std::runtime_error("File based NAND simulation does not allow pointer access");
    return m_buffer.data();
}

// ---------------------------------------------------------------------------------------

std::uint8_t SimMemoryRegions::fillFor(std::uint32_t region)
{
    return region == 2 || region == 3 ? ZeroFill : ErasedFill;
}

SimMemory& SimMemoryRegions::region(std::uint32_t number)
{
    std::unique_ptr<SimMemory>& slot = m_regions[number];
    if (!slot)
        slot = std::make_unique<SimMemory>();
    return *slot;
}

void SimMemoryRegions::memCreate(std::uint32_t number, std::uint32_t size)
{
    region(number).create(size, fillFor(number));
}

void SimMemoryRegions::memWrite(std::uint32_t number, std::uint32_t offset, const void* source, std::uint32_t length)
{
    region(number).write(offset, source, length);
}

void SimMemoryRegions::memRead(std::uint32_t number, std::uint32_t offset, void* destination, std::uint32_t length)
{
    region(number).read(offset, destination, length);
}

void SimMemoryRegions::memSet(std::uint32_t number, std::uint32_t offset, std::uint32_t value, std::uint32_t length)
{
    region(number).set(offset, static_cast<std::uint8_t>(value & 0xFF), length);
}

std::uint8_t* SimMemoryRegions::memPointer(std::uint32_t number)
{
    return region(number).pointer();
}

SimMemory& SimMemoryRegions::setupRegion(const std::function<std::uint32_t()>& memorySize)
{
    SimMemory& setup = region(SetupRegion);
    if (setup.size() == 0 && memorySize) {
        const std::uint32_t size = memorySize();
        if (size != 0)
            setup.create(size, ErasedFill);
    }
    return setup;
}

} // namespace righost
