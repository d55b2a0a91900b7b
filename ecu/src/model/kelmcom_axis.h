// Axis: the axis of a table, map, data stream or parameter table: its element count, mode
// flags, start and step (constants or the current values of two options), breakpoint index,
// option and user scalar references, and the value conversion of its breakpoints.
#pragma once

#include "model/kelmcom_metaobject.h"
#include "model/kelmcom_rationalfunction.h"

#include "data/kelm_numbervalue.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelmcom {

class EcuObject;
class ICalibration;
class KynArchive;

class Axis : public MetaObject
{
public:
    // Legacy modes (bit 12 clear): 1 start and step from their objects, 2 breakpoints from a table.
    static constexpr std::uint32_t LegacyIntegerMode = 1;
    static constexpr std::uint32_t LegacyTableMode = 2;
    // With FlagsValid set, bits 9, 10 and 11 replace the legacy modes.
    static constexpr std::uint32_t StartFromObject = 0x200;
    static constexpr std::uint32_t StepFromObject = 0x400;
    static constexpr std::uint32_t BreakpointsFromTable = 0x800;
    static constexpr std::uint32_t FlagsValid = 0x1000;

    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<Axis>(*this); }
    Kyn* document() const override { return m_document; }
    // The element count (at most the largest int).
    int elementCount(ICalibration* calibration) const override;
    void setDocument(Kyn* document) { m_document = document; }
    // 0 the input option, 1 the source option, 2 the user scalar (null when none).
    int dependencyCount() const override { return 3; }
    MetaObject* getDependency(int index) const override;

    std::uint32_t count = 0;
    std::uint32_t flags = 0;
    // In integer mode the index of the start (step) option in the document's options;
    // otherwise the constant start (step).
    double start = 0.0;
    double offset = 0.0;
    // A parameter or table index, by mode.
    std::int32_t breakpointIndex = 0;
    std::int32_t userScalarRef = -1;
    std::int32_t inputOption = -1;
    std::int32_t sourceOption = -1;
    // Not owned; resolveLinks sets them from the document's options in integer mode, and the
    // breakpoints find them again once the document's lists have changed since.
    mutable MetaObject* startObject = nullptr;
    mutable MetaObject* stepObject = nullptr;
    RationalFunction valueConversion;
    bool conversionActive = false;

    bool startFromObject() const noexcept;
    bool stepFromObject() const noexcept;
    bool breakpointsFromTable() const noexcept;

    void resolveLinks();
    // Refused while an option supplies the value.
    void setFixedStart(double value);
    void setFixedOffset(double value);

    // In table mode the table whose breakpoints the axis shows: with a source option the table
    // whose data reference is the code of the option's current value, else the table at the
    // breakpoint index. Null otherwise or when none fits.
    MetaObject* breakpointTable(ICalibration* calibration) const;
    // The parameter that positions the axis: with an input option the parameter of the code
    // of the option's current value; else in table mode the breakpoint table's axis's; else
    // the parameter at the breakpoint index.
    EcuObject* inputParameter(ICalibration* calibration) const;

    // Renumbering after a list of the document changed: newIndex[old] is the new index, -1 for
    // a removed item. Options: the input and source option and, in integer mode, the start and
    // step options (re-resolved); parameters or tables: the breakpoint index, by mode.
    void optionIndexChanged(const std::vector<int>& newIndex);
    void parameterIndexChanged(const std::vector<int>& newIndex);
    void tableIndexChanged(const std::vector<int>& newIndex);
    void userScalarIndexChanged(const std::vector<int>& newIndex);

    kelm::NumberValue breakpointStart(ICalibration* calibration) const;
    kelm::NumberValue breakpointStep(ICalibration* calibration) const;
    // start + index · step; index 0 never reads the step.
    kelm::NumberValue breakpointValue(std::uint32_t index, ICalibration* calibration) const;

    // Up to V3.15: u16 count, u16 flags, f32 start, f32 offset, u16 breakpoint index. From
    // V3.16 count and flags keep those widths, then start and offset (i32 when taken from an
    // object, else f64), breakpoint index, input and source option as i32.
    void serializeTableForm(KynArchive& archive);
    // The table form with u32 count and flags.
    void serializeMapForm(KynArchive& archive);
    // The V3.16 map form in every version, followed by the user scalar reference (i32).
    void serializeKyn(KynArchive& archive);

    bool operator==(const Axis& other) const;

private:
    void serializeRecord(KynArchive& archive, bool wide, bool withUserScalar);
    kelm::NumberValue converted(const kelm::NumberValue& value) const;
    EcuObject* inputParameter(ICalibration* calibration, int depth) const;

    // Finds the start and step objects again when the lists changed since resolveLinks.
    void refreshLinks() const;
    void findLinks() const;

    Kyn* m_document = nullptr;
    // Where and when resolveLinks found the objects; null while they were set by hand.
    mutable const Kyn* m_linksIn = nullptr;
    mutable std::uint64_t m_linksAt = 0;
};

} // namespace kelmcom
