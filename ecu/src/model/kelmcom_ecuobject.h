// EcuObject: a definition object whose value lies in ECU memory: its data reference (the
// stored size is one element's), flags, byte order, element addressing, the conversions between
// an EcuRaw and a NumberValue of its raw type, and its bit mask.
#pragma once

#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_kynitem.h"

#include "base/kelmcom_dataref.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kelmcom {

class KynArchive;

class EcuObject : public KynItem
{
public:
    static constexpr std::uint32_t FlagSigned = 0x01;
    static constexpr std::uint32_t FlagReadOnly = 0x02;
    static constexpr std::uint32_t FlagFloating = 0x04;
    // Set on objects that keep data in a calibration.
    static constexpr std::uint32_t FlagInCalibration = 0x80;

    // 0 the region's or the document's; 1 least significant byte first; 2 most significant.
    static constexpr std::uint8_t OwnerByteOrder = 0;
    static constexpr std::uint8_t LittleEndian = 1;
    static constexpr std::uint8_t BigEndian = 2;

    EcuObject() = default;
    EcuObject(const EcuObject&) = default;

    void accept(kelm::Visitor& visitor) override;
    EcuObject* asEcuObject() override { return this; }

    const DataRef& ref() const noexcept { return m_ref; }
    // Tells the document that its objects' places changed.
    void setRef(const DataRef& ref) noexcept;
    std::uint32_t flags() const noexcept { return m_flags; }
    void setFlags(std::uint32_t flags) noexcept { m_flags = flags; }
    bool isSigned() const noexcept { return (m_flags & FlagSigned) != 0; }
    bool isWritable() const override { return (m_flags & FlagReadOnly) == 0; }
    bool isFloatingPoint() const override { return (m_flags & FlagFloating) != 0; }
    std::uint8_t byteOrderSetting() const noexcept { return m_byteOrder; }
    void setByteOrder(std::uint8_t order) noexcept { m_byteOrder = order; }
    // Own, else the region's holding the address, else the document's (most significant first
    // without a document).
    std::uint8_t byteOrder() const;
    bool isEnabled() const noexcept { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    // 0: whole bytes; otherwise the bits of an element that belong to the object.
    std::uint64_t bitMask() const noexcept { return m_bitMask; }
    void setBitMask(std::uint64_t mask) noexcept { m_bitMask = mask; }

    // Float or double for a floating object of 4 or 8 bytes; the code kinds of 2, 3 or 4 bytes
    // when parameter-linked; otherwise by size and signedness.
    int rawType() const override;
    DataRef dataRef(ICalibration* calibration) const override;
    int elementCount(ICalibration* calibration) const override;
    MetaObject* childAt(int index) const override { return axis(index); }
    // Axis i of the object; none here.
    virtual MetaObject* axis(int /*index*/) const { return nullptr; }

    // Row-major over the axes: element (i0, i1) is at i0 * (count of axis 1) + i1.
    std::uint32_t linearPosition(const ElementIndex& element, ICalibration* calibration) const;
    // address + linear position * element size, the element's size.
    DataRef elementRef(const ElementIndex& element, ICalibration* calibration = nullptr) const;

    // The bytes in the object's byte order as a value of its raw type; a mask keeps its bits,
    // shifted down to bit 0.
    kelm::NumberValue rawToNumber(const EcuRaw& raw) const;
    // The value in the object's byte order, shifted up under the mask.
    EcuRaw numberToRaw(const kelm::NumberValue& value) const;
    // The mask as bytes of one element in the object's byte order; every bit without a mask.
    EcuRaw rawMask() const;

    kelm::NumberValue readRaw(ICalibration* calibration, const ElementIndex& element,
                              std::uint8_t* state = nullptr) const override;
    bool writeRaw(ICalibration* calibration, const kelm::NumberValue& value, const ElementIndex& element,
                  std::uint8_t state = KeepState) override;

    // The other ECU objects of the document whose data overlaps this object's, sorted by
    // identity; kept until the document's addresses or revision change (a copy finds its own).
    const std::vector<EcuObject*>& sameLocationObjects() const;

    // Name (KYN string), data reference, flags word u32, byte order u8, extended fields.
    void serializeRecord(KynArchive& archive);

protected:
    // The calibration to use: the one given, else the document's active one.
    ICalibration* calibrationFor(ICalibration* calibration) const;

private:
    DataRef m_ref;
    std::uint32_t m_flags = 0;
    std::uint8_t m_byteOrder = OwnerByteOrder;
    bool m_enabled = true;
    std::uint64_t m_bitMask = 0;

    // Found on first use; a copy of the object starts without it.
    struct SameLocation
    {
        SameLocation() = default;
        SameLocation(const SameLocation&) {}
        SameLocation& operator=(const SameLocation&) { return *this; }
        bool found = false;
        std::pair<std::uint64_t, std::int32_t> stamp{};
        std::vector<EcuObject*> objects;
    };
    mutable SameLocation m_sameLocation;
};

} // namespace kelmcom
