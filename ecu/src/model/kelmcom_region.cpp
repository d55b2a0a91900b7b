#include "model/kelmcom_region.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_kyn.h"

namespace kelmcom {

void Region::accept(kelm::Visitor& visitor)
{
    if (!kelm::visitAs<Region>(visitor, *this))
        KynItem::accept(visitor);
}

bool Region::contains(std::uint32_t address, std::uint16_t extension) const noexcept
{
    // A region of size 0, or one without an end, holds nothing.
    if (size == 0 || !start.hasAddress() || !end.hasAddress() || extension != start.extension)
        return false;
    const std::uint64_t last = std::uint64_t{end.address} + (end.size == 0 ? 0 : end.size - 1);
    return address >= start.address && address <= last;
}

std::uint8_t Region::currentByteOrder() const noexcept
{
    if (endianMode == 1 || endianMode == 2)
        return static_cast<std::uint8_t>(endianMode);
    if (const Kyn* doc = document(); doc && (doc->endianMode == 1 || doc->endianMode == 2))
        return static_cast<std::uint8_t>(doc->endianMode);
    return 2;
}

void Region::refreshLayout(ICalibration* /*calibration*/)
{
    m_byteOrder = currentByteOrder();
}

bool Region::readChecksum(ICalibration& calibration, std::uint32_t& value) const
{
    if (!end.hasAddress() || end.size == 0 || end.size > 4)
        return false;
    const EcuRaw raw = calibration.rawValue(end, nullptr);
    if (raw.size() != end.size)
        return false;
    // The order as it is now: a calibration checks its checksums before any layout refresh.
    const std::uint8_t order = currentByteOrder();
    value = 0;
    for (std::size_t i = 0; i < raw.size(); ++i)
        value |= std::uint32_t{raw[i]} << (8 * (order == 2 ? raw.size() - 1 - i : i));
    return true;
}

bool Region::writeChecksum(ICalibration& calibration, std::uint32_t value) const
{
    if (!end.hasAddress() || end.size == 0 || end.size > 4)
        return false;
    const std::uint8_t order = currentByteOrder();
    EcuRaw raw;
    EcuRaw mask;
    raw.setSize(end.size);
    mask.setSize(end.size);
    for (std::size_t i = 0; i < end.size; ++i)
    {
        raw.data()[order == 2 ? end.size - 1 - i : i] = static_cast<std::uint8_t>(value >> (8 * i));
        mask.data()[i] = 0xFF;
    }
    return calibration.setRawValue(end, raw, mask, KeepState);
}

namespace {

constexpr int V3_19 = 20;
constexpr int LegacyNameWidth = 20;

// A legacy reference of one byte at the address: the form keeps only 1 or 2 bytes.
DataRef legacyStart(const DataRef& ref)
{
    return DataRef{ref.address, 1, ref.extension};
}

} // namespace

void Region::serialize(KynArchive& archive)
{
    if (archive.version() < V3_19)
    {
        std::uint16_t size16 = static_cast<std::uint16_t>(size);   // 16 bits is all the record has
        archive.transfer16(size16);
        kelm::String text = name();
        archive.transferFixedOemText(text, LegacyNameWidth);
        DataRef first = archive.isReading() ? DataRef{} : legacyStart(start);
        writeDataRefComCode(first, archive);
        writeDataRefComCode(third, archive);
        archive.transfer8(regionKind);
        if (archive.isReading())
        {
            size = size16;
            setName(text);
            start = first;
            start.size = 1;
            end = start;
            end.address = start.address + size - 1;
            checksumType = Additive;
        }
        return;
    }
    kelm::String text = name();
    archive.transferString(text);
    if (archive.isReading())
        setName(text);
    archive.transfer32(size);
    writeDataRef(start, archive);
    writeDataRef(end, archive);
    writeDataRef(third, archive);
    archive.transfer8(regionKind);
    archive.transfer32(checksumType);
    archive.transfer32(endianMode);
    archive.transfer8(present);
    serializeExtendedFields(archive);
}

void Region::writeLegacy(KynArchive& archive)
{
    std::uint16_t size16 = static_cast<std::uint16_t>(size);
    archive.transfer16(size16);
    kelm::String text = name().mid(0, LegacyNameWidth - 1);
    archive.transferFixedOemText(text, LegacyNameWidth);
    DataRef first = legacyStart(start);
    writeDataRefComCode(first, archive);
    DataRef other = third;
    writeDataRefComCode(other, archive);
    archive.transfer8(regionKind);
}

} // namespace kelmcom
