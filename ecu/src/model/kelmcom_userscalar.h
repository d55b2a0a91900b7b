// UserScalar: a named, reusable conversion from raw values to physical values: linear (a gain
// and an offset, fixed or taken from two options) or through a function table, chained onto a
// parent chosen by index or by an option's enumerated text, and converted into other units.
#pragma once

#include "model/kelmcom_comtype.h"
#include "model/kelmcom_functiontable.h"
#include "model/kelmcom_kynitem.h"
#include "model/kelmcom_rationalfunction.h"
#include "model/kelmcom_valueformat.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_numbervalue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelmcom {

class ICalibration;
class KynArchive;

// "Cannot set a circular user scalar reference".
class RecursiveUserScalarException : public kelm::NonFatalException
{
public:
    RecursiveUserScalarException();
};

class UserScalar : public KynItem
{
public:
    // A chain of parents never has more links than this.
    static constexpr int MaxChainLinks = 255;
    static constexpr int NameWidth = 20;
    static constexpr int UnitsWidth = 5;
    // Up to V3.15 the record is padded to this size before any function table.
    static constexpr std::uint32_t LegacyRecordSize = 207;
    static constexpr std::uint32_t V306RecordSize = 37;

    UserScalar();
    UserScalar(const UserScalar& other);
    ~UserScalar() override;

    void accept(kelm::Visitor& visitor) override;
    // A new user scalar made by assign.
    std::unique_ptr<MetaObject> clone() const override;
    UserScalar* asUserScalar() override { return this; }
    // 0 the display name, 4 the name.
    kelm::String text(int kind) const override;
    kelm::NumberValue rawToPhysical(const kelm::NumberValue& raw) const override { return toPhysical(raw, nullptr); }
    kelm::NumberValue physicalToRaw(const kelm::NumberValue& physical) const override { return toRaw(physical, nullptr); }
    // Leads with a number as the C library reads one in the "C" locale (0 without one); ok is
    // left as it was.
    kelm::NumberValue textToValue(const kelm::String& text, bool* ok) const override;
    // 0 dynamic-name option, 1 parent, 2 gain option, 3 offset option, 4 parent selector.
    int dependencyCount() const override { return 5; }
    MetaObject* getDependency(int index) const override;
    kelm::String units() const override { return units(nullptr).unit; }
    int rawType() const override { return kelm::NumberValue::Double; }
    kelm::String formatText() const override { return m_formatText; }
    bool rangeByConversion() const override { return m_rangeByConversion; }
    bool isFloatingPoint() const override { return isFloatingPoint(nullptr); }
    const FunctionTable* functionTable() const override { return m_hasFunctionTable ? m_table.get() : nullptr; }
    RationalFunction conversion() const override { return conversion(nullptr); }
    bool isHidden() const override { return m_hidden; }
    // Advances the document's revision.
    void setEnabled(bool enabled) override;
    int kind() const override { return KindUserScalar; }
    void resetCache() override;

    // Through the function table or gain and offset, then the parent, then the units; a
    // disabled scalar passes the value through.
    kelm::NumberValue toPhysical(const kelm::NumberValue& value, ICalibration* calibration) const;
    // The reverse, in reverse order.
    kelm::NumberValue toRaw(const kelm::NumberValue& value, ICalibration* calibration) const;
    // The overall gain (parents and units included) is at least 0.
    bool isIncreasing(ICalibration* calibration) const;
    UnitDescriptor units(ICalibration* calibration) const;
    bool isFloatingPoint(ICalibration* calibration) const;
    RationalFunction conversion(ICalibration* calibration) const;

    // The scalar the parent selector's enumerated text names, else the one at the parent index.
    UserScalar* parent(ICalibration* calibration) const;
    std::int32_t parentIndex() const noexcept { return m_parent; }
    // Throws RecursiveUserScalarException, keeping the old parent, when the chain from the new
    // parent comes back here or is longer than MaxChainLinks.
    void setParent(std::int32_t index);
    std::int32_t parentSelector() const noexcept { return m_parentSelector; }
    void setParentSelector(std::int32_t option);

    // The display format's text of the value; "-" without a format.
    void formatValue(kelm::String& text, const kelm::NumberValue& value) const;
    // The parent's when 0 or more, else the display format's decimals, else -1.
    int formatDecimals(ICalibration* calibration) const;

    bool isEnabled() const noexcept { return m_enabled; }
    const UnitDescriptor& baseUnits() const noexcept { return m_baseUnits; }
    const kelm::NumberValue& gain() const noexcept { return m_gain; }
    const kelm::NumberValue& offset() const noexcept { return m_offset; }
    bool floatingInput() const noexcept { return m_floatingInput; }
    const kelm::NumberValue& gainScale() const noexcept { return m_gainScale; }
    const kelm::NumberValue& gainAdd() const noexcept { return m_gainAdd; }
    const kelm::NumberValue& offsetScale() const noexcept { return m_offsetScale; }
    const kelm::NumberValue& offsetAdd() const noexcept { return m_offsetAdd; }
    bool gainMultiplies() const noexcept { return m_gainMultiplies; }
    bool offsetMultiplies() const noexcept { return m_offsetMultiplies; }
    std::int32_t gainOption() const noexcept { return m_gainOption; }
    std::int32_t offsetOption() const noexcept { return m_offsetOption; }
    bool hasGainOption() const noexcept { return m_gainOption >= 0; }
    bool hasOffsetOption() const noexcept { return m_offsetOption >= 0; }
    bool hasFunctionTable() const noexcept { return m_hasFunctionTable; }
    bool hasFormat() const noexcept { return m_format.has_value(); }
    const UnitDescriptor& dynamicUnits() const noexcept { return m_dynamicUnits; }
    const UnitDescriptor& unitsOverride() const noexcept { return m_unitsOverride; }

    // Each advances the document's revision.
    void setBaseUnits(const UnitDescriptor& units);
    void setFloatingInput(bool floating);
    void setGain(const kelm::NumberValue& value);
    void setOffset(const kelm::NumberValue& value);
    void setGainScale(const kelm::NumberValue& value);
    void setGainAdd(const kelm::NumberValue& value);
    void setGainMultiplies(bool multiplies);
    void setOffsetScale(const kelm::NumberValue& value);
    void setOffsetAdd(const kelm::NumberValue& value);
    void setOffsetMultiplies(bool multiplies);
    void setDynamicUnits(const UnitDescriptor& units);
    void setUnitsOverride(const UnitDescriptor& units);
    // Store the index only.
    void setGainOption(std::int32_t option) noexcept { m_gainOption = option; }
    void setOffsetOption(std::int32_t option) noexcept { m_offsetOption = option; }
    void setGainInputDefault(const kelm::NumberValue& value) { m_gainInputDefault = value; }
    void setOffsetInputDefault(const kelm::NumberValue& value) { m_offsetInputDefault = value; }
    // A null table clears has-function-table.
    void setFunctionTable(kelm::RCPtr<FunctionTable> table);
    // A non-empty text builds the display format.
    void setFormatText(const kelm::String& text);
    void setHidden(bool hidden) noexcept { m_hidden = hidden; }
    void setRangeByConversion(bool byConversion) noexcept { m_rangeByConversion = byConversion; }

    // Option renumbering: the dynamic-name option, gain, offset and selector options; user
    // scalar renumbering: the parent.
    void optionIndexChanged(const std::vector<int>& newIndex) override;
    void userScalarIndexChanged(const std::vector<int>& newIndex) override;

    // Copies what the other's conversion is made of (not its dynamic units or units override);
    // the parent through setParent.
    void assign(const UserScalar& other);
    // The form the legacy readers build: name cut to 19 characters, units to 5, enabled, no
    // options, parent or format, both multiply flags false.
    void setLegacy(const kelm::String& name, const kelm::String& units, double gain, double offset, bool floatingInput,
                   bool hasFunctionTable);

    // The function table record that follows an older record announcing one; like the record
    // itself it does not advance the document's revision.
    void readLegacyFunctionTable(KynArchive& archive);

    // The record of the archive's version; settings a version cannot hold are left out with a
    // warning each.
    void serialize(KynArchive& archive);
    // The 37-byte V3.06 record, then the function table when held.
    void writeV306(KynArchive& archive) const;

private:
    struct Cache
    {
        kelm::NumberValue gain;
        kelm::NumberValue offset;
        kelm::NumberValue unitsFactor = kelm::NumberValue::fromDouble(1.0);
        kelm::NumberValue unitsOffset = kelm::NumberValue::fromDouble(0.0);
        bool unitsIdentity = true;
    };

    // This scalar and its parents, each once: a walk that would meet a scalar again or take
    // more than MaxChainLinks links stops there and logs the scalar where it stopped.
    std::vector<const UserScalar*> chain(ICalibration* calibration) const;
    // Brings the caches of a chain up to date from its top down (each needs its parent's units)
    // and gives the units of each link.
    static std::vector<UnitDescriptor> prepare(const std::vector<const UserScalar*>& links, ICalibration* calibration);
    void refreshCache(ICalibration* calibration, const UnitDescriptor* parentUnits) const;
    // Whether the cache still holds for this calibration and revision (then prepare has
    // nothing to do for this link).
    bool cacheCurrent(ICalibration* calibration) const;
    // prepare, passed over when every link's cache holds: the units it gives are then unused.
    static void prepareConversion(const std::vector<const UserScalar*>& links, ICalibration* calibration);
    UnitDescriptor resultUnits(const UnitDescriptor* parentUnits) const;
    kelm::NumberValue optionInput(std::int32_t option, const kelm::NumberValue& fallback, double missing,
                                  ICalibration* calibration) const;
    void changed();
    void warnUnsupported(KynArchive& archive, int version) const;

    UnitDescriptor m_baseUnits;
    kelm::NumberValue m_gain;
    kelm::NumberValue m_offset;
    bool m_enabled = false;
    bool m_floatingInput = false;
    bool m_hasFunctionTable = false;
    kelm::RCPtr<FunctionTable> m_table;
    std::int32_t m_gainOption = -1;
    std::int32_t m_offsetOption = -1;
    kelm::NumberValue m_gainScale;
    kelm::NumberValue m_gainAdd;
    kelm::NumberValue m_offsetScale;
    kelm::NumberValue m_offsetAdd;
    bool m_gainMultiplies = true;
    bool m_offsetMultiplies = true;
    kelm::NumberValue m_gainInputDefault;
    kelm::NumberValue m_offsetInputDefault;
    kelm::String m_formatText;
    std::optional<ValueFormat> m_format;
    std::int32_t m_parent = -1;
    bool m_rangeByConversion = true;
    bool m_hidden = false;
    std::int32_t m_parentSelector = -1;
    UnitDescriptor m_dynamicUnits;
    UnitDescriptor m_unitsOverride;
    mutable kelm::NumberValue m_selectorValue;
    // The index the selector gave, found again in the list on use.
    mutable int m_selectedParent = -1;
    mutable Cache m_cache;
    // Set while the cache reads its options: an option that converts through this scalar
    // meets it passing values through instead of recursing.
    mutable bool m_busy = false;
};

} // namespace kelmcom
