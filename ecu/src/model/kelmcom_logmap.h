// LogMap: binds one logged parameter to the cells of a map of the same definition (its map
// base) with the settings under which logged data is gathered; the cell values live in the
// calibration. Values read and print like values of the log parameter.
#pragma once

#include "model/kelmcom_kynitem.h"

#include "base/kelm_string.h"
#include "data/kelm_numbervalue.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelm {
class Archive;
}

namespace kelmcom {

class KynArchive;
class LogMapTarget;
class Map;
class Parameter;

// What a log map and the objects that stand for it share: asLogMapBase leads to the log map.
class LogMapBase : public KynItem
{
public:
    LogMapBase() = default;
    LogMapBase(const LogMapBase&) = default;
};

class LogMap : public LogMapBase
{
public:
    // The filter types, as "filter_type" names them.
    enum FilterType : std::int32_t
    {
        Proportional = 0,
        BellShaped = 1,
    };
    // Up to V3.15 the record is padded to this size.
    static constexpr std::uint32_t LegacyRecordSize = 227;

    // Defaults and a fresh UUID text; no target.
    LogMap();
    // A copy of the settings; the copy makes its own target when asked.
    LogMap(const LogMap& other);
    ~LogMap() override;

    void accept(kelm::Visitor& visitor) override;
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<LogMap>(*this); }
    LogMap* asLogMap() override { return this; }
    LogMapBase* asLogMapBase() override { return this; }
    // Kind 3 the UUID text.
    kelm::String text(int kind) const override;
    // The dimensions of the map base; 0 without one.
    int childCount() const override;
    int elementCount(ICalibration* calibration) const override;
    bool isWritable() const override { return true; }
    MetaObject* childAt(int index) const override;
    // The cell's value while its weight is above 0; empty otherwise or without a log parameter.
    kelm::NumberValue readRaw(ICalibration* calibration, const ElementIndex& element,
                              std::uint8_t* state = nullptr) const override;
    // Stores the value as a float with weight 0.
    bool writeRaw(ICalibration* calibration, const kelm::NumberValue& value, const ElementIndex& element,
                  std::uint8_t state = KeepState) override;
    // The rest forwards to the log parameter, the value first converted to its raw type.
    kelm::NumberValue stepValue(const kelm::NumberValue& value, int steps) const override;
    kelm::NumberValue rawToPhysical(const kelm::NumberValue& raw) const override;
    kelm::NumberValue physicalToRaw(const kelm::NumberValue& physical) const override;
    kelm::String valueToText(const kelm::NumberValue& value) const override;
    kelm::NumberValue textToValue(const kelm::String& text, bool* ok) const override;
    std::pair<kelm::NumberValue, kelm::NumberValue> rawRange() const override;
    std::pair<double, double> physicalRange() const override;
    // 0 dynamic-name option, 1 map base, 2 log parameter, 3 secondary, 4 tertiary.
    int dependencyCount() const override { return 5; }
    MetaObject* getDependency(int index) const override;
    int rawType() const override;
    kelm::NumberValue readPhysical(ICalibration* calibration, const ElementIndex& element) const override;
    int decimalPlaces() const override;
    int kind() const override { return KindLogMap; }
    void refreshTarget() override;

    void parameterIndexChanged(const std::vector<int>& newIndex) override;
    void mapIndexChanged(const std::vector<int>& newIndex) override;

    Map* mapBase() const;
    Parameter* logParameter() const;
    // Null while has-secondary (has-tertiary) is false.
    Parameter* secondaryParameter() const;
    Parameter* tertiaryParameter() const;
    // Made on first request and kept.
    LogMapTarget* target();

    // The settings; name, UUID and target are not compared, and a NaN is never equal.
    bool operator==(const LogMap& other) const;

    // The "logmap" archive form: references by display name, attributes read only when
    // present, "filter_type" by name.
    void serializeArchive(kelm::Archive& archive);
    // The KYN record; the tertiary reference and the UUID are not part of it.
    void serializeKyn(KynArchive& archive);

    std::int32_t mapBaseIndex() const noexcept { return m_mapBase; }
    std::int32_t logParameterIndex() const noexcept { return m_logParameter; }
    std::int32_t removeTime() const noexcept { return m_removeTime; }
    std::int32_t weightTime() const noexcept { return m_weightTime; }
    bool hasSecondary() const noexcept { return m_hasSecondary; }
    std::int32_t secondaryIndex() const noexcept { return m_secondary; }
    double secondaryMinimum() const noexcept { return m_secondaryMin; }
    double secondaryMaximum() const noexcept { return m_secondaryMax; }
    bool hasTertiary() const noexcept { return m_hasTertiary; }
    std::int32_t tertiaryIndex() const noexcept { return m_tertiary; }
    double tertiaryMinimum() const noexcept { return m_tertiaryMin; }
    double tertiaryMaximum() const noexcept { return m_tertiaryMax; }
    std::uint16_t siteAccuracy() const noexcept { return m_siteAccuracy; }
    std::uint16_t weightFor100Percent() const noexcept { return m_weight100; }
    std::int32_t filterType() const noexcept { return m_filterType; }
    std::uint16_t filterLimit() const noexcept { return m_filterLimit; }
    bool useModMap() const noexcept { return m_useModMap; }
    // Absolute, percent, absolute negative, percent negative.
    const std::array<double, 4>& changeLimits() const noexcept { return m_changeLimits; }
    const kelm::String& uuid() const noexcept { return m_uuid; }

    void setMapBase(std::int32_t index) noexcept { m_mapBase = index; }
    void setLogParameter(std::int32_t index) noexcept { m_logParameter = index; }
    // A negative time stores 0.
    void setRemoveTime(std::int32_t ms) noexcept { m_removeTime = ms < 0 ? 0 : ms; }
    void setWeightTime(std::int32_t ms) noexcept { m_weightTime = ms < 0 ? 0 : ms; }
    // has-secondary follows the index.
    void setSecondary(std::int32_t index) noexcept;
    void setSecondaryWindow(double minimum, double maximum) noexcept;
    void setTertiary(std::int32_t index) noexcept;
    void setTertiaryWindow(double minimum, double maximum) noexcept;
    // Capped at 100.
    void setSiteAccuracy(std::uint16_t percent) noexcept;
    void setWeightFor100Percent(std::uint16_t percent) noexcept;
    void setFilterLimit(std::uint16_t limit) noexcept;
    // Above 1 stores 1.
    void setFilterType(std::int32_t type) noexcept;
    void setUseModMap(bool use) noexcept { m_useModMap = use; }
    void setChangeLimits(const std::array<double, 4>& limits) noexcept { m_changeLimits = limits; }

private:
    ICalibration* calibrationFor(ICalibration* calibration) const;
    Parameter* parameterAt(std::int32_t index) const;
    // A non-empty value in the log parameter's raw type.
    kelm::NumberValue forParameter(const kelm::NumberValue& value, const Parameter& parameter) const;
    void resolveReferences(const kelm::String& mapName, const kelm::String& logName, const kelm::String& secondaryName,
                           const kelm::String& tertiaryName);

    std::int32_t m_mapBase = 0;
    std::int32_t m_logParameter = -1;
    std::int32_t m_removeTime = 200;
    std::int32_t m_weightTime = 400;
    bool m_hasSecondary = false;
    std::int32_t m_secondary = -1;
    double m_secondaryMin = 0.0;
    double m_secondaryMax = 0.0;
    bool m_hasTertiary = false;
    std::int32_t m_tertiary = -1;
    double m_tertiaryMin = 0.0;
    double m_tertiaryMax = 0.0;
    std::uint16_t m_siteAccuracy = 75;
    std::uint16_t m_weight100 = 25;
    std::int32_t m_filterType = Proportional;
    std::uint16_t m_filterLimit = 10;
    bool m_useModMap = false;
    std::array<double, 4> m_changeLimits{10.0, 50.0, 10.0, 50.0};
    std::unique_ptr<LogMapTarget> m_target;
    kelm::String m_uuid;
};

} // namespace kelmcom
