// Region: a memory region of a definition: where it lies, whether and how it is checksummed,
// and whether calibrations keep its bytes.
#pragma once

#include "model/kelmcom_kynitem.h"

#include "base/kelmcom_dataref.h"

#include <cstdint>
#include <memory>

namespace kelmcom {

class ICalibration;
class KynArchive;

class Region : public KynItem
{
public:
    enum ChecksumType : std::uint32_t { Additive = 0, Crc = 1, Discontinuous = 2, NoChecksum = 3 };

    void accept(kelm::Visitor& visitor) override;
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<Region>(*this); }
    int kind() const override { return KindOther; }

    std::uint32_t size = 0;
    DataRef start;
    // The last element; for a checksummed region the checksum's address and width.
    DataRef end;
    DataRef third;
    // 0..8: 5 and 8 lie outside the calibration data.
    std::uint8_t regionKind = 0;
    std::uint32_t checksumType = Additive;
    // 0 the document's, 1 least significant byte first, 2 most significant first.
    std::uint32_t endianMode = 0;
    bool present = true;

    bool isEnabled() const noexcept { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    bool carriesCalibrationData() const noexcept { return regionKind != 5 && regionKind != 8; }

    // In the region's extension, from the start address through the last byte of the end
    // reference; a region of size 0 or without an end reference contains nothing.
    bool contains(std::uint32_t address, std::uint16_t extension = 0) const noexcept;
    // Recomputes the cached range; the byte order falls back to the document's.
    void refreshLayout(ICalibration* calibration) override;
    std::uint8_t effectiveByteOrder() const noexcept { return m_byteOrder; }

    // The stored checksum at the end reference, in the region's byte order as it is now.
    bool readChecksum(ICalibration& calibration, std::uint32_t& value) const;
    bool writeChecksum(ICalibration& calibration, std::uint32_t value) const;

    // Below V3.19 the 43-byte record in both directions (reading derives the end reference
    // from start and size); from V3.19 the full record with the extended fields.
    void serialize(KynArchive& archive);
    // The 43-byte legacy record: u16 size, the name as at most 19 OEM characters and a zero
    // byte in 20 bytes, start and third reference in the legacy form, the kind as one byte.
    void writeLegacy(KynArchive& archive);
    static constexpr std::size_t LegacyRecordSize = 43;

private:
    // Own order, else the document's, else most significant first.
    std::uint8_t currentByteOrder() const noexcept;

    bool m_enabled = true;
    std::uint8_t m_byteOrder = 2;
};

} // namespace kelmcom
