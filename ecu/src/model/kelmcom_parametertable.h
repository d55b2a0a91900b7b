// ParameterTable: several parameters of the document behind one axis, so that they read and
// print like the elements of one table: element i is the parameter at position i of its list.
#pragma once

#include "model/kelmcom_axis.h"
#include "model/kelmcom_kynitem.h"

#include "data/kelm_numbervalue.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace kelmcom {

class EcuObject;
class KynArchive;
class Parameter;

class ParameterTable : public KynItem
{
public:
    // Width of the name field before V3.23.
    static constexpr int LegacyNameWidth = 64;

    ParameterTable();
    ParameterTable(const ParameterTable& other);

    void accept(kelm::Visitor& visitor) override;
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<ParameterTable>(*this); }
    ParameterTable* asParameterTable() override { return this; }
    int kind() const override { return KindParameterTable; }

    int childCount() const override { return 1; }
    int elementCount(ICalibration* calibration) const override;
    MetaObject* childAt(int index) const override { return index == 0 ? m_axis.get() : nullptr; }

    // The value operations are the selected parameter's: by the first position of the element
    // index, else the first parameter; without one, those of an object without a value.
    kelm::NumberValue readRaw(ICalibration* calibration, const ElementIndex& element,
                              std::uint8_t* state = nullptr) const override;
    kelm::NumberValue stepValue(const kelm::NumberValue& value, int steps) const override;
    kelm::NumberValue rawToPhysical(const kelm::NumberValue& raw) const override;
    kelm::NumberValue physicalToRaw(const kelm::NumberValue& physical) const override;
    kelm::String valueToText(const kelm::NumberValue& value) const override;
    kelm::NumberValue textToValue(const kelm::String& text, bool* ok) const override;
    std::pair<kelm::NumberValue, kelm::NumberValue> rawRange() const override;
    std::pair<double, double> physicalRange() const override;
    // The first parameter's; float64 without one.
    int rawType() const override;
    // Read and converted by the element's own parameter: the table's parameters need not share
    // a scaling.
    kelm::NumberValue readPhysical(ICalibration* calibration, const ElementIndex& element) const override;
    kelm::String readText(ICalibration* calibration, const ElementIndex& element) const override;

    // 0 the dynamic-name option, 1 the axis's input parameter, from 2 the parameters in list
    // order (null past the list or where an index resolves to none).
    int dependencyCount() const override { return static_cast<int>(m_indices.size()) + 2; }
    MetaObject* getDependency(int index) const override;

    // Attaches the table and its axis and resolves the parameters again.
    void setDocument(Kyn* document) override;

    const std::vector<std::int16_t>& parameterIndices() const noexcept { return m_indices; }
    // One entry per index: the document's parameter, null for a negative or unknown index.
    // Found again after the document's lists changed, so no entry outlives its parameter.
    const std::vector<Parameter*>& parameters() const;
    // The parameter at a position of the list; null outside it.
    Parameter* parameterAt(int position) const;
    // A count of 0 (its low 16 bits) empties the list; otherwise the list becomes the first
    // count indices. Resolves again.
    void setParameters(std::uint32_t count, std::span<const std::int16_t> indices);

    Axis& axis() noexcept { return *m_axis; }
    const Axis& axis() const noexcept { return *m_axis; }
    void setFixedStart(double value) { m_axis->setFixedStart(value); }
    void setFixedOffset(double value) { m_axis->setFixedOffset(value); }
    // Stored 16-bit signed, sign-extended.
    void setBreakpointIndex(std::int16_t index) noexcept { m_axis->breakpointIndex = index; }
    EcuObject* inputParameter(ICalibration* calibration = nullptr) const;

    // Renumbering: the parameter indices follow the parameters (resolved again); the axis's
    // breakpoint index, option and user scalar references as the axis renumbers them.
    void optionIndexChanged(const std::vector<int>& newIndex) override;
    void parameterIndexChanged(const std::vector<int>& newIndex) override;
    void tableIndexChanged(const std::vector<int>& newIndex) override;
    void userScalarIndexChanged(const std::vector<int>& newIndex) override;

    // Name (64-byte OEM text before V3.23, else KYN string); from V3.23 the axis record, before
    // it the axis start and offset as f64; u16 index count; the breakpoint index (i16 before
    // V3.15, i32 from V3.15 to V3.22, in the axis record after); the indices as i16. Reading
    // resolves again.
    void serialize(KynArchive& archive);

private:
    void resolve();
    // Refills the entries from the indices; the stamp of the document's lists they were found in.
    void findEntries() const;
    // The parameter of a value operation; null for none.
    Parameter* selected(const ElementIndex& element) const;

    std::vector<std::int16_t> m_indices;
    mutable std::vector<Parameter*> m_parameters;
    mutable const Kyn* m_foundIn = nullptr;
    mutable std::uint64_t m_foundAt = 0;
    // Owned; a pointer so that the axis keeps its address when the table is moved.
    std::unique_ptr<Axis> m_axis;
};

} // namespace kelmcom
