#include "model/kelmcom_axis.h"

#include "archive/kelmcom_kynarchive.h"
#include "comms/kelmcom_ecucomcode.h"
#include "model/kelmcom_ecuobject.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_userscalar.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace kelmcom {

namespace {

// The first version of our own axis records (V3.16).
constexpr int FirstOwnRecordVersion = 17;

void transferFloat32(KynArchive& archive, double& value)
{
    // Through NumberValue: a double past the float range has no defined static_cast.
    kelm::NumberValue narrow = kelm::NumberValue::fromDouble(value);
    narrow.convertTo(kelm::NumberValue::Float);
    auto bits = static_cast<std::uint32_t>(narrow.payload());
    archive.transfer32(bits);
    if (archive.isReading())
        value = std::bit_cast<float>(bits);
}

// An index stored in a double travels as i32: out-of-range and NaN values become -1.
void transferIndex(KynArchive& archive, double& value)
{
    std::int32_t index = -1;
    if (std::isfinite(value) && value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max())
        index = static_cast<std::int32_t>(value);
    archive.transfer32(index);
    if (archive.isReading())
        value = index;
}

template <class Narrow>
void transferNarrow(KynArchive& archive, std::uint32_t& value)
{
    Narrow narrow = static_cast<Narrow>(value);
    archive.transfer16(narrow);
    if (archive.isReading())
        value = narrow;
}

MetaObject* optionAt(const Kyn* document, double index)
{
    if (!document || !(index >= 0.0) || index >= document->options.size())
        return nullptr;
    return document->options.at(static_cast<int>(index));
}

// An axis whose breakpoint table's axis leads back to it would recurse without end.
constexpr int MaxTableChain = 8;

// The code an option's current value holds: the code kinds by their packed form, any other
// number by its width (2 bytes the 13-bit form, 3 the 3-byte form, else the 4-byte form).
EcuComCode codeOfValue(const kelm::NumberValue& value)
{
    const int type = value.type();
    if (type == kelm::NumberValue::None || kelm::NumberValue::isFloatingType(type))
        return {};
    const std::uint64_t bits = value.payload();
    switch (type == kelm::NumberValue::Code16 || type == kelm::NumberValue::Code24 || type == kelm::NumberValue::Code32
                ? type - kelm::NumberValue::Code16 + 2
                : kelm::NumberValue::byteSize(type)) {
    case 1:
    case 2:
        return EcuComCode::fromComCode13(static_cast<std::uint16_t>(bits));
    case 3:
        return EcuComCode::fromPacked24(static_cast<std::uint32_t>(bits & 0xFFFFFF));
    default:
        return EcuComCode::fromPacked(static_cast<std::uint32_t>(bits));
    }
}

// The code of an option's current value; empty without the option.
EcuComCode optionCode(const Kyn* document, std::int32_t option, ICalibration* calibration)
{
    const MetaObject* object = document ? document->options.at(option) : nullptr;
    return object ? codeOfValue(object->readRaw(calibration, {})) : EcuComCode();
}

void renumberStored(double& value, const std::vector<int>& newIndex)
{
    if (value >= 0.0 && value < static_cast<double>(newIndex.size()))
        value = newIndex[static_cast<std::size_t>(value)];
}

} // namespace

int Axis::elementCount(ICalibration* /*calibration*/) const
{
    return static_cast<int>(std::min<std::uint32_t>(count, std::numeric_limits<int>::max()));
}

MetaObject* Axis::getDependency(int index) const
{
    if (index < 0)
        return nullptr;
    if (index > 2)
        throwDependencyRange("Axis");
    if (!m_document)
        return nullptr;
    switch (index) {
    case 0: return m_document->options.at(inputOption);
    case 1: return m_document->options.at(sourceOption);
    default: return m_document->userScalars.at(userScalarRef);
    }
}

bool Axis::startFromObject() const noexcept
{
    return (flags & FlagsValid) ? (flags & StartFromObject) != 0 : flags == LegacyIntegerMode;
}

bool Axis::stepFromObject() const noexcept
{
    return (flags & FlagsValid) ? (flags & StepFromObject) != 0 : flags == LegacyIntegerMode;
}

bool Axis::breakpointsFromTable() const noexcept
{
    return (flags & FlagsValid) ? (flags & BreakpointsFromTable) != 0 : flags == LegacyTableMode;
}

void Axis::resolveLinks()
{
    findLinks();
}

void Axis::findLinks() const
{
    startObject = startFromObject() ? optionAt(m_document, start) : nullptr;
    stepObject = stepFromObject() ? optionAt(m_document, offset) : nullptr;
    m_linksIn = m_document;
    m_linksAt = m_document ? m_document->addressStamp().first : 0;
}

void Axis::refreshLinks() const
{
    // The options found before may be gone or belong to another document.
    if (m_linksIn && (m_linksIn != m_document || m_document->addressStamp().first != m_linksAt))
        findLinks();
}

void Axis::setFixedStart(double value)
{
    if (startFromObject())
        throw kelm::Exception(kelm::translate(L"Cannot set fixed start on Axis that uses a start option"));
    start = value;
}

void Axis::setFixedOffset(double value)
{
    if (stepFromObject())
        throw kelm::Exception(kelm::translate(L"Cannot set fixed offset on Axis that uses a offset option"));
    offset = value;
}

MetaObject* Axis::breakpointTable(ICalibration* calibration) const
{
    if (!breakpointsFromTable() || !m_document)
        return nullptr;
    if (sourceOption < 0)
        return m_document->tables.at(breakpointIndex);
    const EcuComCode code = optionCode(m_document, sourceOption, calibration);
    if (code.isEmpty() || code.sizeCode() == 0)
        return nullptr;
    const DataRef wanted = code.toDataRef();
    for (const auto& item : m_document->tables)
        if (const EcuObject* table = item->asEcuObject(); table && table->ref() == wanted)
            return item.get();
    return nullptr;
}

EcuObject* Axis::inputParameter(ICalibration* calibration) const
{
    return inputParameter(calibration, 0);
}

EcuObject* Axis::inputParameter(ICalibration* calibration, int depth) const
{
    if (!m_document)
        return nullptr;
    if (inputOption >= 0)
        return m_document->parameterByComCode(optionCode(m_document, inputOption, calibration));
    if (breakpointsFromTable()) {
        const MetaObject* table = breakpointTable(calibration);
        const auto* tableAxis = table ? dynamic_cast<const Axis*>(table->childAt(0)) : nullptr;
        return tableAxis && depth < MaxTableChain ? tableAxis->inputParameter(calibration, depth + 1) : nullptr;
    }
    KynItem* parameter = m_document->parameters.at(breakpointIndex);
    return parameter ? parameter->asEcuObject() : nullptr;
}

void Axis::optionIndexChanged(const std::vector<int>& newIndex)
{
    renumberIndex(inputOption, newIndex);
    renumberIndex(sourceOption, newIndex);
    if (startFromObject())
        renumberStored(start, newIndex);
    if (stepFromObject())
        renumberStored(offset, newIndex);
    // The objects follow the indices; a removed option leaves none.
    resolveLinks();
}

void Axis::parameterIndexChanged(const std::vector<int>& newIndex)
{
    if (!breakpointsFromTable())
        renumberIndex(breakpointIndex, newIndex);
}

void Axis::tableIndexChanged(const std::vector<int>& newIndex)
{
    if (breakpointsFromTable())
        renumberIndex(breakpointIndex, newIndex);
}

void Axis::userScalarIndexChanged(const std::vector<int>& newIndex)
{
    renumberIndex(userScalarRef, newIndex);
}

kelm::NumberValue Axis::converted(const kelm::NumberValue& value) const
{
    // A user scalar, once the document holds it, is the axis's conversion.
    if (const UserScalar* scalar = m_document ? m_document->userScalarAt(userScalarRef) : nullptr)
        return scalar->toPhysical(value, nullptr);
    return conversionActive ? valueConversion.evaluate(value) : value;
}

kelm::NumberValue Axis::breakpointStart(ICalibration* calibration) const
{
    refreshLinks();
    if (startFromObject())
        return startObject ? startObject->readPhysical(calibration, {}) : kelm::NumberValue();
    return converted(kelm::NumberValue::fromDouble(start));
}

kelm::NumberValue Axis::breakpointStep(ICalibration* calibration) const
{
    refreshLinks();
    if (stepFromObject())
        return stepObject ? stepObject->readPhysical(calibration, {}) : kelm::NumberValue();
    const kelm::NumberValue step = kelm::NumberValue::fromDouble(offset == 0.0 ? 1.0 : offset);
    if (!conversionActive && !(m_document && m_document->userScalarAt(userScalarRef)))
        return step;
    // Measured in converted units, also when the conversion has an offset.
    return converted(step) - converted(kelm::NumberValue::fromInt64(0, kelm::NumberValue::Int32));
}

kelm::NumberValue Axis::breakpointValue(std::uint32_t index, ICalibration* calibration) const
{
    const kelm::NumberValue first = breakpointStart(calibration);
    if (index == 0)
        return first;
    return first + breakpointStep(calibration) * kelm::NumberValue(index, kelm::NumberValue::UInt32);
}

void Axis::serializeRecord(KynArchive& archive, bool wide, bool withUserScalar)
{
    if (wide) {
        archive.transfer32(count);
        archive.transfer32(flags);
    } else {
        transferNarrow<std::uint16_t>(archive, count);
        transferNarrow<std::uint16_t>(archive, flags);
    }
    if (archive.version() < FirstOwnRecordVersion && !withUserScalar) {
        transferFloat32(archive, start);
        transferFloat32(archive, offset);
        std::uint16_t index = static_cast<std::uint16_t>(breakpointIndex);
        archive.transfer16(index);
        // A list reference with bit 15 set is none.
        if (archive.isReading())
            breakpointIndex = (index & 0x8000) ? -1 : index;
        return;
    }
    // The flags were read above, so both directions pick the same widths.
    if (startFromObject())
        transferIndex(archive, start);
    else
        archive.transfer64(start);
    if (stepFromObject())
        transferIndex(archive, offset);
    else
        archive.transfer64(offset);
    archive.transfer32(breakpointIndex);
    archive.transfer32(inputOption);
    archive.transfer32(sourceOption);
    if (withUserScalar)
        archive.transfer32(userScalarRef);
}

void Axis::serializeTableForm(KynArchive& archive)
{
    serializeRecord(archive, false, false);
}

void Axis::serializeMapForm(KynArchive& archive)
{
    serializeRecord(archive, true, false);
}

void Axis::serializeKyn(KynArchive& archive)
{
    serializeRecord(archive, true, true);
}

bool Axis::operator==(const Axis& other) const
{
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    return count == other.count && flags == other.flags && same(start, other.start) &&
           same(offset, other.offset) && breakpointIndex == other.breakpointIndex &&
           userScalarRef == other.userScalarRef && inputOption == other.inputOption &&
           sourceOption == other.sourceOption && valueConversion == other.valueConversion &&
           conversionActive == other.conversionActive;
}

} // namespace kelmcom
