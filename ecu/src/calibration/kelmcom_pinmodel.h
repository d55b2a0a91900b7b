// Pin models: a calibration's lists of the ECU's numbered analog inputs, output pins, PWM
// outputs and switch inputs. Each is an item model with one row per value (its name in the
// definition, how the calibration uses the pin, the pull-up and the connector pin) and
// translates between an option's value and its text.
#pragma once

#include "edx/kelmcom_pindescription.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "model/kelm_model.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kelmcom {

class ICalibration;
class MetaObject;

struct PinModelEntry
{
    PinModelEntry() = default;
    PinModelEntry(std::int32_t value, const kelm::String& text);
    PinModelEntry(std::int32_t value, const kelm::String& name, const kelm::String& text);
    PinModelEntry(std::int32_t value, const kelm::String& name, const kelm::String& text, std::uint64_t nameMask);

    std::int32_t value = 0;
    kelm::String name;
    kelm::String text;
    // Switch rows named by a single-bit object: that object's mask.
    std::uint64_t nameMask = 0;
    MetaObject* sourceObject = nullptr;
    // Switch rows: the bit of the group object the row stands for.
    std::uint64_t sourceBit = 0;
    kelm::String stateText;
    // PWM rows: the option that routes the PWM channel to an output.
    MetaObject* routingObject = nullptr;
    PinDescription description;
    kelm::String connectorPin;
    kelm::String shortLabel;
    kelm::String longLabel;
};

class PinModel : public kelm::Model
{
public:
    static constexpr int ColumnCount = 4;

    ~PinModel() override;

    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    std::optional<kelm::ModelColour> attribute(const kelm::ModelIndex& index, int role) const override;
    int rowCount(const kelm::ModelIndex& parent) const override;
    int columnCount(const kelm::ModelIndex& parent) const override;
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;

    virtual bool allowsInversion(std::int32_t value) const;
    bool isInverted(std::int32_t value) const { return value < 0 && allowsInversion(value); }
    virtual void rebuild() = 0;

    // The row's entry, its details computed when they are not current; null outside the rows.
    const PinModelEntry* entryAt(int row) const;
    int entryCount() const noexcept { return static_cast<int>(m_entries.size()); }
    // The row text, "!… (Inverted)" around it for an inverted value, or the number.
    kelm::String textForValue(std::int32_t value) const;
    // 0 when the text names no row; found tells the two apart.
    std::int32_t valueForText(const kelm::String& text, bool* found = nullptr) const;
    // Every row loses its details; they are computed again when next read.
    void invalidate();
    bool isInvalidated() const noexcept { return m_invalidated; }

    std::int32_t lowestValue() const noexcept { return m_lowest; }
    std::int32_t highestValue() const noexcept { return m_highest; }

protected:
    explicit PinModel(ICalibration* calibration);

    virtual void computeEntry(PinModelEntry& entry) const = 0;
    // Empties the details of the entry and updates its description with the pin found, or with
    // a fresh pin when none is; true when the calibration has an extension.
    bool computeFromPin(PinModelEntry& entry, const std::shared_ptr<EcuDefExtension::Pin>& found,
                        EcuDefExtension::Pin& fresh) const;
    void clearDetails(PinModelEntry& entry) const;
    EcuDefExtension* extension() const;
    ICalibration* calibration() const { return m_calibration.get(); }
    // Each entry's value; with negated, also -v for every v whose negation is not yet a key.
    void rebuildIndex(bool negated);

    std::vector<PinModelEntry>& entries() noexcept { return m_entries; }
    void setRange(std::int32_t lowest, std::int32_t highest) noexcept
    {
        m_lowest = lowest;
        m_highest = highest;
    }

private:
    void onRegionDataChanged();
    void onExtensionChanged();

    kelm::GuardedPtr<ICalibration> m_calibration;
    mutable bool m_invalidated = false;
    mutable std::vector<PinModelEntry> m_entries;
    std::unordered_map<std::int32_t, std::size_t> m_valueIndex;
    std::int32_t m_lowest = -128;
    std::int32_t m_highest = 127;
};

class A2DPinModel : public PinModel
{
public:
    explicit A2DPinModel(ICalibration* calibration);
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;
    bool allowsInversion(std::int32_t) const override { return false; }
    void rebuild() override;

protected:
    void computeEntry(PinModelEntry& entry) const override;
};

class OutPinModel : public PinModel
{
public:
    explicit OutPinModel(ICalibration* calibration);
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;
    bool allowsInversion(std::int32_t value) const override { return value != 0; }
    void rebuild() override;

protected:
    void computeEntry(PinModelEntry& entry) const override;
};

class PwmPinModel : public PinModel
{
public:
    explicit PwmPinModel(ICalibration* calibration);
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;
    bool allowsInversion(std::int32_t value) const override { return value != 0; }
    void rebuild() override;

protected:
    void computeEntry(PinModelEntry& entry) const override;
};

class SwitchModel : public PinModel
{
public:
    // Group objects are looked up as "Switches#1" … "Switches#17", then "Switches group 1" …
    static constexpr int GroupObjects = 17;

    explicit SwitchModel(ICalibration* calibration);
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;
    bool allowsInversion(std::int32_t value) const override { return value != 0 && value != -128; }
    void rebuild() override;

protected:
    void computeEntry(PinModelEntry& entry) const override;
};

} // namespace kelmcom
