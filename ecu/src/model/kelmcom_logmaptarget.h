// LogMapTarget: the values a log map's cells are steered towards: the map that the log map's
// attribute "target_map" names when its axes have the log map's sizes, else the calibration's
// target values, scaled like the log parameter.
#pragma once

#include "model/kelmcom_kynitem.h"

#include "core/kelm_guardedobject.h"

#include <memory>

namespace kelmcom {

class LogMap;
class Map;

class LogMapTarget : public KynItem
{
public:
    // Named and placed like the log map; resolves the target map once.
    explicit LogMapTarget(LogMap& logMap);
    // Shares the guarded pointer.
    LogMapTarget(const LogMapTarget& other) = default;
    ~LogMapTarget() override;

    // Finds the map again when "target_map" changed; a map of other dimensions or axis sizes
    // is refused with an error line.
    void refresh();
    LogMap& logMap() const noexcept { return *m_logMap; }
    // Null when none is resolved or the map is gone.
    Map* targetMap() const;

    void accept(kelm::Visitor& visitor) override;
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<LogMapTarget>(*this); }
    LogMapTarget* asLogMapTarget() override { return this; }
    LogMapBase* asLogMapBase() override;
    int childCount() const override;
    int elementCount(ICalibration* calibration) const override;
    bool isWritable() const override;
    MetaObject* childAt(int index) const override;
    kelm::NumberValue readRaw(ICalibration* calibration, const ElementIndex& element,
                              std::uint8_t* state = nullptr) const override;
    bool writeRaw(ICalibration* calibration, const kelm::NumberValue& value, const ElementIndex& element,
                  std::uint8_t state = KeepState) override;
    kelm::NumberValue stepValue(const kelm::NumberValue& value, int steps) const override;
    kelm::NumberValue rawToPhysical(const kelm::NumberValue& raw) const override;
    kelm::NumberValue physicalToRaw(const kelm::NumberValue& physical) const override;
    kelm::String valueToText(const kelm::NumberValue& value) const override;
    kelm::NumberValue textToValue(const kelm::String& text, bool* ok) const override;
    std::pair<kelm::NumberValue, kelm::NumberValue> rawRange() const override;
    std::pair<double, double> physicalRange() const override;
    // 2 without a target map, else 3 plus the map's.
    int dependencyCount() const override;
    // 0 dynamic-name option, 1 the log map, 2 the target map, then the map's dependencies.
    MetaObject* getDependency(int index) const override;
    int rawType() const override;
    kelm::NumberValue readPhysical(ICalibration* calibration, const ElementIndex& element) const override;
    int kind() const override { return KindLogMapTarget; }

private:
    LogMap* m_logMap;
    kelm::GuardedPtr<Map> m_targetMap;
};

} // namespace kelmcom
