/*
 * Gives a definition object its view of ECU memory: where its elements lie, how their bytes become
 * numbers and back, and which calibration they are read from. The stored reference describes one
 * element; the axes supply the counts that widen it to the whole object or offset it to a single
 * element. Raw conversion depends on the resolved byte order, the type derived from size and
 * flags, and the bit mask, so reading and writing must apply these in mirrored order. Address
 * changes are reported to the document, whose stamp controls the cached list of overlapping
 * objects.
 */
#include "model/kelmcom_ecuobject.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_region.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kelmcom {

namespace {

constexpr int MaxAxes = 5;

std::uint64_t signExtend(std::uint64_t value, unsigned bits)
{
    if (bits == 0 || bits >= 64)
        return value;
    // Flipping the sign bit and subtracting it carries the sign upwards: for 0xF3 in 8 bits, 0xF3
    // ^ 0x80 is 0x73, and 0x73 - 0x80 is -13. Higher bits are cleared first so they cannot disturb
    // this.
    const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
    value &= (sign << 1) - 1;
    return (value ^ sign) - sign;
}

} // namespace

void EcuObject::accept(kelm::Visitor& visitor)
{
    if (!kelm::visitAs<EcuObject>(visitor, *this))
        KynItem::accept(visitor);
}

std::uint8_t EcuObject::byteOrder() const
{
    // The most specific setting wins: the object's own order, then its region's, then the
    // document's. Big-endian is the fallback, so callers get one of the two orders.
    if (m_byteOrder == LittleEndian || m_byteOrder == BigEndian)
        return m_byteOrder;
    if (const Kyn* doc = document())
    {
        if (const Region* region = doc->regionFor(m_ref.address, m_ref.extension))
            if (region->endianMode == LittleEndian || region->endianMode == BigEndian)
                return static_cast<std::uint8_t>(region->endianMode);
        if (doc->endianMode == LittleEndian || doc->endianMode == BigEndian)
            return static_cast<std::uint8_t>(doc->endianMode);
    }
    return BigEndian;
}

int EcuObject::rawType() const
{
    // The order of the tests matters: floating point wins over parameter-linked, and that over
    // plain integers. A linked size of 2, 3 or 4 gives Code16, Code16 + 1 or Code16 + 2. Plain
    // sizes 5 to 7 use the 8-byte type.
    const std::uint32_t size = m_ref.size;
    if (isFloatingPoint() && (size == 4 || size == 8))
        return size == 4 ? kelm::NumberValue::Float : kelm::NumberValue::Double;
    if (isParameterLinked() && size >= 2 && size <= 4)
        return kelm::NumberValue::Code16 + static_cast<int>(size) - 2;
    if (size == 0 || size > 8)
        return kelm::NumberValue::None;
    const int bytes = size > 4 ? 8 : static_cast<int>(size);
    return isSigned() ? kelm::NumberValue::signedType(bytes) : bytes;
}

DataRef EcuObject::dataRef(ICalibration* calibration) const
{
    DataRef whole = m_ref;
    // A hostile definition's sizes are cut to what a reference holds instead of wrapping.
    const std::uint64_t size = std::uint64_t{m_ref.size} * static_cast<std::uint64_t>(std::max(elementCount(calibration), 0));
    whole.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max()));
    return whole;
}

int EcuObject::elementCount(ICalibration* calibration) const
{
    // Two axes of 65535 elements already exceed an int: the count saturates.
    constexpr std::int64_t Most = std::numeric_limits<int>::max();
    std::int64_t count = 1;
    // An object without axes counts as one element, and one empty axis makes the whole count 0.
    // Both factors fit an int, so the 64-bit product cannot overflow before it is capped.
    for (int i = 0; i < MaxAxes; ++i)
        if (const MetaObject* a = axis(i))
            count = std::min(count * std::max(a->elementCount(calibration), 0), Most);
    return static_cast<int>(count);
}

std::uint32_t EcuObject::linearPosition(const ElementIndex& element, ICalibration* calibration) const
{
    // The last index varies fastest. With axes of 4 and 3 elements, {2,1} gives 2, then 2 * 3 + 1
    // = 7. Indexes are not checked here: {0,3} would land on 3, the place of {1,0}, so callers
    // must keep each one below its axis length.
    std::uint32_t position = 0;
    for (std::size_t k = 0; k < element.size(); ++k)
    {
        const MetaObject* a = axis(static_cast<int>(k));
        const auto count = static_cast<std::uint32_t>(a ? a->elementCount(calibration) : 1);
        position = position * count + static_cast<std::uint32_t>(element[k]);
    }
    return position;
}

DataRef EcuObject::elementRef(const ElementIndex& element, ICalibration* calibration) const
{
    DataRef ref = m_ref;
    // Without an address the reference is returned unchanged, so an offset cannot turn the
    // no-address marker into a real-looking address. Position 7 with 2-byte elements adds 14.
    if (ref.hasAddress())
        ref.address += linearPosition(element, calibration) * m_ref.size;
    return ref;
}

kelm::NumberValue EcuObject::rawToNumber(const EcuRaw& raw) const
{
    const std::size_t size = raw.size();
    if (size == 0)
        return {};
    const bool big = byteOrder() == BigEndian;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        const std::size_t shift = 8 * (big ? size - 1 - i : i);
        bits |= std::uint64_t{raw[i]} << shift;
    }
    unsigned width = static_cast<unsigned>(8 * size);
    // The field is moved down to bit 0 and its width replaces the byte width, so the sign is taken
    // from the field's own top bit. Mask 0x0FF0 turns 0x0F30 into 0xF3 with width 8, which a
    // signed type reads as -13.
    if (m_bitMask != 0)
    {
        bits = (bits & m_bitMask) >> std::countr_zero(m_bitMask);
        width = static_cast<unsigned>(std::popcount(m_bitMask));
    }
    const int type = rawType();
    if (type == kelm::NumberValue::Float)
        return kelm::NumberValue::fromFloat(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    if (type == kelm::NumberValue::Double)
        return kelm::NumberValue::fromDouble(std::bit_cast<double>(bits));
    if (kelm::NumberValue::isSignedType(type))
        return kelm::NumberValue::fromInt64(static_cast<std::int64_t>(signExtend(bits, width)), type);
    return kelm::NumberValue(bits, type);
}

EcuRaw EcuObject::numberToRaw(const kelm::NumberValue& value) const
{
    const std::size_t size = m_ref.size;
    if (size > EcuRaw::MaxSize)
        EcuRaw::throwInvalidSize();
    const int type = rawType();
    std::uint64_t bits = 0;
    if (type == kelm::NumberValue::Float) {
        // Through NumberValue: a double past the float range has no defined static_cast.
        kelm::NumberValue narrow = value;
        narrow.convertTo(kelm::NumberValue::Float);
        bits = static_cast<std::uint32_t>(narrow.payload());
    }
    else if (type == kelm::NumberValue::Double)
        bits = std::bit_cast<std::uint64_t>(value.toDouble());
    else
    {
        kelm::NumberValue converted = value;
        if (type != kelm::NumberValue::None)
            converted.convertTo(type);
        bits = converted.payload();
    }
    // Mirrors the read: the value moves up to the mask's lowest bit, and what does not fit is cut
    // off. With mask 0x0FF0, 0x23 becomes 0x0230.
    if (m_bitMask != 0)
        bits = (bits << std::countr_zero(m_bitMask)) & m_bitMask;
    EcuRaw raw;
    raw.setSize(size);
    const bool big = byteOrder() == BigEndian;
    for (std::size_t i = 0; i < size; ++i)
        raw.data()[big ? size - 1 - i : i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return raw;
}

EcuRaw EcuObject::rawMask() const
{
    const std::size_t size = m_ref.size;
    if (size > EcuRaw::MaxSize)
        EcuRaw::throwInvalidSize();
    EcuRaw raw;
    raw.setSize(size);
    const bool big = byteOrder() == BigEndian;
    // Uses the byte placement of numberToRaw, so each mask byte lines up with its data byte.
    // Without a bit mask every bit belongs to the object.
    for (std::size_t i = 0; i < size; ++i)
        raw.data()[big ? size - 1 - i : i] =
            m_bitMask == 0 ? 0xFF : static_cast<std::uint8_t>(m_bitMask >> (8 * i));
    return raw;
}

ICalibration* EcuObject::calibrationFor(ICalibration* calibration) const
{
    // A calibration passed in takes precedence over the document's active one. The result can be
    // null, which callers must check.
    if (calibration)
        return calibration;
    const Kyn* doc = document();
    return doc ? doc->activeCalibration() : nullptr;
}

kelm::NumberValue EcuObject::readRaw(ICalibration* calibration, const ElementIndex& element,
                                     std::uint8_t* state) const
{
    ICalibration* used = calibrationFor(calibration);
    return used ? used->readObjectRaw(*this, element, state) : kelm::NumberValue();
}

bool EcuObject::writeRaw(ICalibration* calibration, const kelm::NumberValue& value, const ElementIndex& element,
                         std::uint8_t state)
{
    ICalibration* used = calibrationFor(calibration);
    return used && used->writeObjectRaw(*this, value, element, state);
}

void EcuObject::serializeRecord(KynArchive& archive)
{
    // The order of these transfers is the record layout, so reading and writing share it. The name
    // needs a local because it is changed only through its setter.
    kelm::String text = name();
    archive.transferString(text);
    if (archive.isReading())
        setName(text);
    writeDataRef(m_ref, archive);
    archive.transfer32(m_flags);
    archive.transfer8(m_byteOrder);
    serializeExtendedFields(archive);
}

void EcuObject::setRef(const DataRef& ref) noexcept
{
    m_ref = ref;
    if (Kyn* owner = document())
        owner->addressesChanged();
}

const std::vector<EcuObject*>& EcuObject::sameLocationObjects() const
{
    const Kyn* owner = document();
    // Clearing the found flag forces a new search once the object has a document again.
    if (!owner) {
        m_sameLocation.objects.clear();
        m_sameLocation.found = false;
        return m_sameLocation.objects;
    }
    // The list is rebuilt only when the document's stamp has moved. Callers get a reference to the
    // cache itself, so its contents may change on a later call.
    if (!m_sameLocation.found || m_sameLocation.stamp != owner->addressStamp()) {
        m_sameLocation.objects = owner->objectsOverlapping(dataRef(nullptr));
        // The search covers this object's own range, so the object is removed from its own list.
        std::erase(m_sameLocation.objects, const_cast<EcuObject*>(this));
        m_sameLocation.found = true;
        m_sameLocation.stamp = owner->addressStamp();
    }
    return m_sameLocation.objects;
}

} // namespace kelmcom
