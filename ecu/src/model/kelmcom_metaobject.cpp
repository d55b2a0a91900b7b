/*
 * Supplies the neutral behaviour of an object without a value: reads come back empty, writes are
 * refused and texts are blank. The combined operations writeText, readPhysical and readText are
 * built from virtual primitives such as readRaw, writeRaw and textToValue, so a class that
 * overrides the primitives gets matching combined operations without touching them. Range errors
 * from getDependency go through one shared helper that does not return.
 */
#include "model/kelmcom_metaobject.h"

#include <stdexcept>
#include <string>

namespace kelmcom {

void MetaObject::accept(kelm::Visitor& visitor)
{
    kelm::visitAs<MetaObject>(visitor, *this);
}

kelm::String MetaObject::text(int /*kind*/) const
{
    return name();
}

int MetaObject::elementCount(ICalibration* /*calibration*/) const
{
    return 1;
}

MetaObject* MetaObject::childAt(int /*index*/) const
{
    return nullptr;
}

kelm::NumberValue MetaObject::readRaw(ICalibration*, const ElementIndex&, std::uint8_t*) const
{
    return {};
}

bool MetaObject::writeRaw(ICalibration*, const kelm::NumberValue&, const ElementIndex&, std::uint8_t)
{
    return false;
}

kelm::NumberValue MetaObject::stepValue(const kelm::NumberValue& value, int steps) const
{
    // The argument is const and step changes its object in place, so a copy is stepped.
    kelm::NumberValue stepped = value;
    stepped.step(steps);
    return stepped;
}

kelm::String MetaObject::valueToText(const kelm::NumberValue&) const
{
    return {};
}

kelm::NumberValue MetaObject::textToValue(const kelm::String&, bool* ok) const
{
    // Callers may pass null for ok when they don't need the outcome.
    if (ok)
        *ok = false;
    return {};
}

std::pair<kelm::NumberValue, kelm::NumberValue> MetaObject::rawRange() const
{
    return {kelm::NumberValue::fromInt64(0, kelm::NumberValue::Int32),
            kelm::NumberValue::fromInt64(1, kelm::NumberValue::Int32)};
}

MetaObject* MetaObject::getDependency(int index) const
{
    if (index < 0)
        return nullptr;
    // No index from 0 up is valid here, as dependencyCount is 0; the helper is [[noreturn]], so no
    // return has to follow.
    throwDependencyRange("MetaObject");
}

void MetaObject::throwDependencyRange(const char* className)
{
    throw std::out_of_range(std::string(className) + "::getDependency");
}

DataRef MetaObject::dataRef(ICalibration*) const
{
    return {};
}

kelm::String MetaObject::units() const
{
    return {};
}

bool MetaObject::writeText(ICalibration* calibration, const kelm::String& text, const ElementIndex& element,
                           std::uint8_t state)
{
    bool ok = false;
    const kelm::NumberValue value = textToValue(text, &ok);
    // The && keeps writeRaw from running when the text did not parse, so a bad text changes
    // nothing.
    return ok && writeRaw(calibration, value, element, state);
}

kelm::NumberValue MetaObject::readPhysical(ICalibration* calibration, const ElementIndex& element) const
{
    return rawToPhysical(readRaw(calibration, element));
}

kelm::String MetaObject::readText(ICalibration* calibration, const ElementIndex& element) const
{
    return valueToText(readRaw(calibration, element));
}

kelm::String MetaObject::formatText() const
{
    return {};
}

kelm::String MetaObject::displayName(ICalibration*) const
{
    return name();
}

kelm::String MetaObject::name() const
{
    return {};
}

} // namespace kelmcom
