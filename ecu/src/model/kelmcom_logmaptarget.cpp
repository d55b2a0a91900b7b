/*
 * Presents the desired values for a log map's cells through the same item interface as the log map
 * itself. Nearly all queries first ask for the resolved target map and forward to it; without one,
 * cell values come from the calibration's target storage and scaling comes from the log parameter.
 * refresh() makes that choice by looking up the "target_map" property, and it must run again after
 * the property changes. The log map is held by plain pointer and has to outlive this object and
 * its copies.
 */
#include "model/kelmcom_logmaptarget.h"

#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_table.h"

#include "base/kelm_logging.h"

namespace kelmcom {

namespace {

int cellColumn(const ElementIndex& element)
{
    return element.empty() ? 0 : element[0];
}

int cellRow(const ElementIndex& element)
{
    return element.size() < 2 ? 0 : element[1];
}

} // namespace

// Document and name are copied once, and refresh() does not update them. The log map pointer must
// be set before refresh(), which reads the property, the document and the axes through it.
LogMapTarget::LogMapTarget(LogMap& logMap) : m_logMap(&logMap)
{
    setDocument(logMap.document());
    setName(logMap.displayName(nullptr));
    refresh();
}

LogMapTarget::~LogMapTarget() = default;

Map* LogMapTarget::targetMap() const
{
    return m_targetMap.get();
}

void LogMapTarget::refresh()
{
    // An empty property drops the map, and the object falls back to the calibration's target
    // values.
    const kelm::String wanted = m_logMap->property(L"target_map");
    if (wanted.isEmpty()) {
        m_targetMap = nullptr;
        return;
    }
    // A map that still exists under the wanted name is kept without another lookup, and its sizes
    // are not compared again. A renamed or deleted map fails this test and is searched for anew.
    if (const Map* present = targetMap(); present && present->displayName(nullptr) == wanted)
        return;
    const Kyn* owner = m_logMap->document();
    KynItem* found = owner ? owner->maps.find(wanted) : nullptr;
    // The pointer is assigned before the map is checked, so each refusal below has to reset it;
    // otherwise the queries would forward to a map of another shape.
    m_targetMap = found ? found->asMap() : nullptr;
    Map* map = targetMap();
    if (!map)
        return;
    const int dimensions = m_logMap->childCount();
    auto logged = [] { return kelm::logging::Logger::instance(); };
    if (map->childCount() != dimensions) {
        m_targetMap = nullptr;
        if (auto logger = logged())
            logger->log(kelm::logging::Level::Error, "LogMapTarget: Target map '", wanted,
                        "' dimensionality does not match log map '", m_logMap->displayName(nullptr), "'.");
        return;
    }
    // Axes are compared by position, because the same element index is used for both maps: with a
    // 16 by 12 log map, a 16 by 12 target is accepted and a 12 by 16 one is refused at axis 0.
    for (int i = 0; i < dimensions; ++i) {
        const MetaObject* own = m_logMap->childAt(i);
        const MetaObject* other = map->axis(i);
        if (!own || !other || own->elementCount(nullptr) != other->elementCount(nullptr)) {
            m_targetMap = nullptr;
            if (auto logger = logged())
                logger->log(kelm::logging::Level::Error, "LogMapTarget: Target map '", wanted, "' axis ", i,
                            " size does not match log map '", m_logMap->displayName(nullptr), "'.");
            return;
        }
    }
}

void LogMapTarget::accept(kelm::Visitor& visitor)
{
    if (!kelm::visitAs<LogMapTarget>(visitor, *this))
        KynItem::accept(visitor);
}

// Gives the log map and not this object, which derives from KynItem directly and is no LogMapBase
// itself.
LogMapBase* LogMapTarget::asLogMapBase()
{
    return m_logMap;
}

int LogMapTarget::childCount() const
{
    const Map* map = targetMap();
    return map ? map->childCount() : m_logMap->childCount();
}

int LogMapTarget::elementCount(ICalibration* calibration) const
{
    const Map* map = targetMap();
    return map ? map->elementCount(calibration) : m_logMap->elementCount(calibration);
}

bool LogMapTarget::isWritable() const
{
    const Map* map = targetMap();
    // The calibration's target values count as writable; a resolved map decides for itself.
    return map ? map->isWritable() : true;
}

MetaObject* LogMapTarget::childAt(int index) const
{
    const Map* map = targetMap();
    return map ? map->axis(index) : m_logMap->childAt(index);
}

kelm::NumberValue LogMapTarget::readRaw(ICalibration* calibration, const ElementIndex& element,
                                        std::uint8_t* state) const
{
    if (const Map* map = targetMap())
        return map->readRaw(calibration, element, state);
    const Kyn* owner = m_logMap->document();
    ICalibration* in = calibration ? calibration : owner ? owner->activeCalibration() : nullptr;
    if (!in)
        return {};
    // Target values in the calibration carry no state, so 0 is reported, even when the read below
    // fails. Without a calibration the caller's variable is left untouched.
    if (state)
        *state = 0;
    kelm::NumberValue value;
    if (!in->getLogMapTarget(m_logMap, cellColumn(element), cellRow(element), &value))
        return {};
    return value;
}

bool LogMapTarget::writeRaw(ICalibration* calibration, const kelm::NumberValue& value, const ElementIndex& element,
                            std::uint8_t state)
{
    if (Map* map = targetMap())
        return map->writeRaw(calibration, value, element, state);
    const Kyn* owner = m_logMap->document();
    ICalibration* in = calibration ? calibration : owner ? owner->activeCalibration() : nullptr;
    // The value is handed over in its own type, not narrowed to float as LogMap::writeRaw does,
    // and the state argument has no effect on this path.
    return in && in->setLogMapTarget(m_logMap, cellColumn(element), cellRow(element), value);
}

kelm::NumberValue LogMapTarget::stepValue(const kelm::NumberValue& value, int steps) const
{
    if (const Map* map = targetMap())
        return map->stepValue(value, steps);
    const Parameter* parameter = m_logMap->logParameter();
    return parameter ? parameter->stepValue(value, steps) : value;
}

kelm::NumberValue LogMapTarget::rawToPhysical(const kelm::NumberValue& raw) const
{
    if (const Map* map = targetMap())
        return map->rawToPhysical(raw);
    const Parameter* parameter = m_logMap->logParameter();
    return parameter ? parameter->rawToPhysical(raw) : raw;
}

kelm::NumberValue LogMapTarget::physicalToRaw(const kelm::NumberValue& physical) const
{
    if (const Map* map = targetMap())
        return map->physicalToRaw(physical);
    const Parameter* parameter = m_logMap->logParameter();
    return parameter ? parameter->physicalToRaw(physical) : physical;
}

kelm::String LogMapTarget::valueToText(const kelm::NumberValue& value) const
{
    if (const Map* map = targetMap())
        return map->valueToText(value);
    const Parameter* parameter = m_logMap->logParameter();
    return parameter ? parameter->valueToText(value) : kelm::String();
}

kelm::NumberValue LogMapTarget::textToValue(const kelm::String& text, bool* ok) const
{
    // Empty text gets no special treatment here, unlike in LogMap::textToValue; the map or the
    // parameter decides what it means.
    if (const Map* map = targetMap())
        return map->textToValue(text, ok);
    if (const Parameter* parameter = m_logMap->logParameter())
        return parameter->textToValue(text, ok);
    if (ok)
        *ok = false;
    return {};
}

std::pair<kelm::NumberValue, kelm::NumberValue> LogMapTarget::rawRange() const
{
    if (const Map* map = targetMap())
        return map->rawRange();
    if (const Parameter* parameter = m_logMap->logParameter())
        return parameter->rawRange();
    return {kelm::NumberValue(0, kelm::NumberValue::UInt8), kelm::NumberValue(255, kelm::NumberValue::UInt8)};
}

std::pair<double, double> LogMapTarget::physicalRange() const
{
    if (const Map* map = targetMap())
        return map->physicalRange();
    if (const Parameter* parameter = m_logMap->logParameter())
        return parameter->physicalRange();
    // Equals the raw fallback range, as rawToPhysical returns its input unchanged when there is
    // neither a map nor a parameter.
    return {0.0, 255.0};
}

int LogMapTarget::dependencyCount() const
{
    const Map* map = targetMap();
    // The three extra slots are the name option, the log map and the target map. A map with 4
    // dependencies gives 7, and indexes 3 to 6 lead to its dependencies 0 to 3.
    return map ? map->dependencyCount() + 3 : 2;
}

MetaObject* LogMapTarget::getDependency(int index) const
{
    if (index < 0)
        return nullptr;
    if (index == 0)
        return KynItem::getDependency(0);
    if (index == 1)
        return m_logMap;
    // Without a map, index 2 and everything above it give null.
    Map* map = targetMap();
    if (index == 2)
        return map;
    return map ? map->getDependency(index - 3) : nullptr;
}

int LogMapTarget::rawType() const
{
    if (const Map* map = targetMap())
        return map->rawType();
    const Parameter* parameter = m_logMap->logParameter();
    return parameter ? parameter->rawType() : kelm::NumberValue::Float;
}

kelm::NumberValue LogMapTarget::readPhysical(ICalibration* calibration, const ElementIndex& element) const
{
    if (const Map* map = targetMap())
        return map->readPhysical(calibration, element);
    // No map is resolved at this point, so readRaw takes its calibration path and the log
    // parameter does the scaling.
    const kelm::NumberValue raw = readRaw(calibration, element);
    const Parameter* parameter = m_logMap->logParameter();
    return parameter ? parameter->rawToPhysical(raw) : raw;
}

} // namespace kelmcom
