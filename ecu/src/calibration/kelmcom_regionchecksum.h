// RegionChecksumSequence: the regions one checksum covers (the discontinuous regions before a
// checksummed one, then that region) and the running value folded over their bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelmcom {

class Kyn;

class RegionChecksumSequence
{
public:
    // kelm::Exception for an index outside the regions, a region without a checksum and a
    // checksum type other than sum and CRC.
    RegionChecksumSequence(const Kyn& definition, int regionIndex);

    // Advances; false once past the checksummed region.
    bool next() noexcept;
    // False when the kind cannot be computed (a CRC of any width but 2).
    bool add(const std::uint8_t* bytes, std::size_t length) noexcept;

    int current() const noexcept { return m_current; }
    int first() const noexcept { return m_first; }
    int last() const noexcept { return m_last; }
    std::uint32_t value() const noexcept { return m_value; }

    // Neither discontinuous nor unchecked, with an end reference of a size and an address.
    static bool hasChecksum(const Kyn& definition, int regionIndex);

private:
    const Kyn& m_definition;
    int m_current;
    int m_first;
    int m_last;
    std::uint32_t m_type;
    std::uint64_t m_width;
    std::uint32_t m_byteOrder;
    std::uint32_t m_value;
};

} // namespace kelmcom
