#include "model/kelmcom_calibrationinterface.h"

#include "model/kelmcom_ecuobject.h"

#include "base/kelm_stringarg.h"

#include <cstring>
#include <stdexcept>

namespace kelmcom {

EcuRaw::EcuRaw(const std::uint8_t* bytes, std::size_t count)
{
    setSize(count);
    if (count != 0)
        std::memcpy(m_bytes.data(), bytes, count);
}

void EcuRaw::setSize(std::size_t count)
{
    if (count > MaxSize)
        throwInvalidSize();
    for (std::size_t i = count; i < MaxSize; ++i)
        m_bytes[i] = 0;
    m_size = static_cast<std::uint8_t>(count);
}

void EcuRaw::throwInvalidSize()
{
    throw std::domain_error("Invalid size for kelmcom::EcuRaw");
}

ICalibration::ICalibration() = default;

ICalibration::ICalibration(const ICalibration& other)
    : RefCountedGuardedObject(), ISettings(other), destroying(other.destroying.clone()),
      regionDataChanged(other.regionDataChanged.clone()), otherDataChanged(other.otherDataChanged.clone()),
      dataChanged(other.dataChanged.clone()), logMapChanged(other.logMapChanged.clone()),
      propertiesChanged(other.propertiesChanged.clone()), extensionChanged(other.extensionChanged.clone()),
      refreshRequested(other.refreshRequested.clone()), m_callback(other.m_callback),
      m_writeFilter(other.m_writeFilter ? other.m_writeFilter->clone() : nullptr)
{
}

ICalibration::~ICalibration()
{
    emitDestroying();
}

void ICalibration::emitDestroying() noexcept
{
    if (m_destroyingEmitted)
        return;
    m_destroyingEmitted = true;
    try
    {
        destroying.emit(this);
    }
    catch (...)
    {
        // A listener's failure must not stop the calibration going.
    }
}

ICalibration::Callback ICalibration::setCallback(Callback function)
{
    Callback before = std::move(m_callback);
    m_callback = std::move(function);
    return before;
}

ICalibration::Callback ICalibration::callback() const
{
    return m_callback;
}

void ICalibration::requestRefresh()
{
    refreshRequested.emit();
}

bool ICalibration::setValue(const kelm::String&, const kelm::Variant&)
{
    throw kelm::Exception(kelm::translate(L"ICalibration::setValueForKey Not implemented"));
}

kelm::Variant ICalibration::value(const kelm::String&, const kelm::Variant&)
{
    throw kelm::Exception(kelm::translate(L"ICalibration::valueForKey Not implemented"));
}

void ICalibration::remove(const kelm::String&)
{
    throw kelm::Exception(kelm::translate(L"ICalibration::clearValueForKey Not implemented"));
}

kelm::NumberValue ICalibration::readObjectRaw(const EcuObject& object, const std::vector<int>& element,
                                             std::uint8_t* state)
{
    return object.rawToNumber(rawValue(object.elementRef(element, this), state));
}

kelm::NumberValue ICalibration::loadedObjectRaw(const EcuObject& object, const std::vector<int>& element)
{
    return object.rawToNumber(loadedRawValue(object.elementRef(element, this)));
}

bool ICalibration::writeObjectRaw(EcuObject& object, const kelm::NumberValue& value, const std::vector<int>& element,
                                  std::uint8_t state)
{
    kelm::NumberValue written = value;
    if (m_writeFilter && !m_writeFilter->filter(written, object, element))
        return false;
    return setRawValue(object.elementRef(element, this), object.numberToRaw(written), object.rawMask(), state);
}

EcuRaw NullCalibration::rawValue(const DataRef&, std::uint8_t* state)
{
    if (state)
        *state = ReadState;
    return {};
}

bool NullCalibration::readBytes(const DataRef& ref, std::uint8_t* data, std::uint8_t* states)
{
    if (data && ref.size != 0)
        std::memset(data, 0, ref.size);
    if (states && ref.size != 0)
        std::memset(states, 0, ref.size);
    return true;
}

EcuRaw NullCalibration::loadedRawValueInRegion(const DataRef&, bool* inRegion)
{
    if (inRegion)
        *inRegion = false;
    return {};
}

const ICalibration::SystemConstants& NullCalibration::systemConstants()
{
    static const SystemConstants empty;
    return empty;
}

} // namespace kelmcom
