#include "calibration/kelmcom_regionchecksum.h"

#include "calibration/kelmcom_calibration.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_region.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "codec/kelm_crc.h"

#include <optional>

namespace kelmcom {

namespace {

constexpr std::uint32_t NoChecksumValue = 0xFFFFFFFF;

std::uint32_t sumWords(const std::uint8_t* bytes, std::size_t length, bool mostSignificantFirst) noexcept
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        const std::uint32_t word = mostSignificantFirst ? (std::uint32_t{bytes[i]} << 8) | bytes[i + 1]
                                                        : (std::uint32_t{bytes[i + 1]} << 8) | bytes[i];
        sum += word;
    }
    return sum;
}

// The region's order as it is now, as the region itself writes its checksum.
bool mostSignificantFirst(const Region& region, const Kyn& document) noexcept
{
    if (region.endianMode == 1 || region.endianMode == 2)
        return region.endianMode == 2;
    if (document.endianMode == 1 || document.endianMode == 2)
        return document.endianMode == 2;
    return true;
}

// The stored checksum as 32 bits: up to 8 bytes in the region's order, the low 32 bits kept.
std::optional<std::uint32_t> storedChecksum(Calibration& calibration, const Region& region, const Kyn& document)
{
    const DataRef& end = region.end;
    if (end.size > EcuRaw::MaxSize)
        return std::nullopt;
    const EcuRaw raw = calibration.rawValue(end, nullptr);
    const bool big = mostSignificantFirst(region, document);
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < raw.size(); ++i)
        bits |= std::uint64_t{raw[i]} << (8 * (big ? raw.size() - 1 - i : i));
    return static_cast<std::uint32_t>(bits);
}

} // namespace

bool RegionChecksumSequence::hasChecksum(const Kyn& definition, int regionIndex)
{
    const Region* region = definition.regionAt(regionIndex);
    return region && region->checksumType != Region::Discontinuous && region->checksumType != Region::NoChecksum &&
           region->end.size != 0 && region->end.hasAddress();
}

RegionChecksumSequence::RegionChecksumSequence(const Kyn& definition, int regionIndex)
    : m_definition(definition), m_current(regionIndex), m_first(regionIndex), m_last(regionIndex)
{
    const Region* region = definition.regionAt(regionIndex);
    if (regionIndex < 0 || !region)
        throw kelm::Exception(kelm::translate(L"RegionChecksumSequence: Invalid region index"));
    if (!hasChecksum(definition, regionIndex))
        throw kelm::Exception(kelm::translate(L"RegionChecksumSequence: Region does not have a checksum"));
    m_type = region->checksumType;
    m_width = region->end.size;
    m_byteOrder = region->endianMode != 0 ? region->endianMode : static_cast<std::uint32_t>(definition.endianMode);
    if (m_type == Region::Additive)
        m_value = 0;
    else if (m_type == Region::Crc)
        m_value = 0xFFFF;
    else
        throw kelm::Exception(kelm::translate(L"RegionChecksumSequence: Checksum type not handled"));
    while (m_first > 0 && definition.regionAt(m_first - 1)->checksumType == Region::Discontinuous)
        --m_first;
    m_current = m_first - 1;
}

bool RegionChecksumSequence::next() noexcept
{
    ++m_current;
    return m_current <= m_last;
}

bool RegionChecksumSequence::add(const std::uint8_t* bytes, std::size_t length) noexcept
{
    if (m_type == Region::Crc) {
        if (m_width != 2)
            return false;
        m_value = kelm::crc16Update(bytes, length, static_cast<std::uint16_t>(m_value));
        return true;
    }
    const std::uint64_t width = m_width == 0 ? 1 : m_width;
    if (width == 1) {
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < length; ++i)
            sum = static_cast<std::uint8_t>(sum + bytes[i]);
        m_value += sum;
    } else if (width == 2) {
        m_value += static_cast<std::uint16_t>(sumWords(bytes, length, m_byteOrder == 2));
    } else if (width == 4) {
        m_value += sumWords(bytes, length, m_byteOrder == 2);
    }
    if (width < 4)
        m_value &= (std::uint32_t{1} << (8 * width)) - 1;
    return true;
}

bool Calibration::computeChecksum(int regionIndex, std::uint32_t* checksum)
{
    std::uint32_t ignored = 0;
    std::uint32_t& out = checksum ? *checksum : ignored;
    out = NoChecksumValue;
    const Kyn* document = m_definition.get();
    if (!document)
        return false;
    std::optional<RegionChecksumSequence> sequence;
    try {
        sequence.emplace(*document, regionIndex);
    } catch (const kelm::Exception&) {
        return false;
    }
    while (sequence->next()) {
        const int k = sequence->current();
        const Region* region = document->regionAt(k);
        const std::uint32_t covered = region->end.size < region->size ? region->size - region->end.size : 0;
        if (static_cast<std::size_t>(k) >= m_regionData.size())
            return false;
        const auto& image = m_regionData[static_cast<std::size_t>(k)];
        if (image.size() < covered)
            return false;
        if (!sequence->add(image.data(), covered))
            return false;
    }
    out = sequence->value();
    return true;
}

bool Calibration::checksumsValid()
{
    Kyn* document = m_definition.get();
    if (!document)
        return true;
    for (int i = 0; i < document->regions.size(); ++i) {
        if (!RegionChecksumSequence::hasChecksum(*document, i))
            continue;
        std::uint32_t computed = NoChecksumValue;
        computeChecksum(i, &computed);
        const std::optional<std::uint32_t> stored = storedChecksum(*this, *document->regionAt(i), *document);
        if (!stored || *stored != computed)
            return false;
    }
    return true;
}

void Calibration::updateChecksums()
{
    Kyn* document = m_definition.get();
    if (!document)
        return;
    for (int i = 0; i < document->regions.size(); ++i) {
        if (!RegionChecksumSequence::hasChecksum(*document, i))
            continue;
        std::uint32_t computed = 0;
        if (!computeChecksum(i, &computed))
            continue;
        const Region& region = *document->regionAt(i);
        if (storedChecksum(*this, region, *document) != computed)
            region.writeChecksum(*this, computed);
    }
}

} // namespace kelmcom
