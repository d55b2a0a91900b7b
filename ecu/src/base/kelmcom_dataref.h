// DataRef: where a value of a definition lies in ECU memory: address, size in bytes and address
// extension.
#pragma once

#include <compare>
#include <cstdint>

namespace kelmcom {

struct DataRef
{
    static constexpr std::uint32_t NoAddress = 0xFFFFFFFF;

    std::uint32_t address = NoAddress;
    std::uint32_t size = 0;
    std::uint16_t extension = 0;

    bool hasAddress() const noexcept { return address != NoAddress; }

    // One number for the whole address space: the extension above the 32-bit address.
    std::uint64_t linearPosition() const noexcept
    {
        return (std::uint64_t{extension} << 48) | address;
    }

    bool operator==(const DataRef&) const = default;
    // By extension, then address; the size breaks ties so the order agrees with ==.
    std::strong_ordering operator<=>(const DataRef& other) const noexcept
    {
        if (const auto order = extension <=> other.extension; order != 0)
            return order;
        if (const auto order = address <=> other.address; order != 0)
            return order;
        return size <=> other.size;
    }
};

} // namespace kelmcom
