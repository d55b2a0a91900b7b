// ComType: the typed value object behind parameters, options, tables, maps and data streams:
// the scaling of its raw values, its enumeration or user scalar, its display format, and the
// conversions between raw values, physical values and texts.
#pragma once

#include "comms/kelmcom_ecucomcode.h"
#include "model/kelmcom_ecuobject.h"
#include "model/kelmcom_functiontable.h"
#include "model/kelmcom_optionpinkinds.h"
#include "model/kelmcom_valueformat.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_numbervalue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kelmcom {

class Enumeration;
class KynArchive;
class UserScalar;

// A fixed OEM field of a record; a longer text is written cut to the width, with the warning
// "'%0' cut to %1 characters for this KYN version".
void transferCutOemText(KynArchive& archive, kelm::String& text, int width);

// Unit, quantity and a third text.
struct UnitDescriptor
{
    kelm::String unit;
    kelm::String quantity;
    kelm::String name;
    bool operator==(const UnitDescriptor&) const = default;

    // From V3.24 unit and quantity as KYN strings; V3.23 the unit; before, the unit as a
    // 6-byte OEM text (reading clears both first).
    void serialize(KynArchive& archive);
};

class ComType : public EcuObject
{
public:
    // Fixed OEM widths of the legacy name, units and format fields.
    static constexpr int NameWidth = 20;
    static constexpr int UnitsWidth = 5;
    static constexpr int FormatWidth = 12;

    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<ComType>(*this); }

    UnitDescriptor unitDescriptor;
    double multiplier = 1.0;
    double offset = 0.0;
    // 0: none.
    double denominator = 0.0;
    bool noRounding = false;
    // 0..3; carried, not interpreted by the conversions.
    std::uint16_t roundingMode = 0;
    bool hasFunctionTable = false;
    kelm::RCPtr<FunctionTable> table;
    double lowerLimit = 0.0;
    double upperLimit = 0.0;
    bool conversionFlag = false;
    bool parameterLinked = false;

    std::int16_t userScalarRef() const noexcept { return m_userScalarRef; }
    void setUserScalarRef(std::int16_t index) noexcept { m_userScalarRef = index; }
    std::int32_t enumerationRef() const noexcept { return m_enumerationRef; }
    // An enumeration of 0 or more clears the user scalar: the enumeration wins.
    void setEnumerationRef(std::int32_t index) noexcept;
    kelm::String formatText() const override { return m_formatText; }
    // A non-empty text also compiles the display format.
    void setFormatText(const kelm::String& text);

    // The common fields in one call, texts cut to their OEM widths; the user scalar is set
    // before the enumeration, so an enumeration wins.
    void setScaling(const kelm::String& name, const kelm::String& units, const DataRef& ref, double gain,
                    double valueOffset, std::uint32_t flags, std::uint64_t bitmask, bool useBitmask,
                    std::uint16_t rounding, double lower, double upper, std::int16_t userScalar,
                    std::int32_t enumeration, const kelm::String& format, bool linked);

    bool isParameterLinked() const override { return parameterLinked; }
    const FunctionTable* functionTable() const override { return hasFunctionTable ? table.get() : nullptr; }
    int decimalPlaces() const override;

    // 0 the dynamic-name option, 1 the user scalar, 2 the enumeration.
    int dependencyCount() const override { return 3; }
    MetaObject* getDependency(int index) const override;
    Enumeration* enumeration() const;
    // The referenced user scalar while it is enabled; the conversions then go through it.
    UserScalar* activeUserScalar() const;

    // The attributes "out_pin", "a2d_in", "pwm_sel" and "swt_in" decide when present (a text
    // that is no boolean counts as true); otherwise the active calibration's option groups.
    bool isOutPinOption() const;
    bool isA2dOption() const;
    bool isPwmOption() const;
    bool isSwitchInputOption() const;
    // The first kind that applies; None without any.
    PinKind pinKind() const;

    // Run once after loading: drops the cached links and resolves the start and step objects
    // of every axis. Kinds with more links extend it.
    virtual void resolveLinks();
    // Renumbering: the user scalar reference (the cached user scalar dropped), the dynamic-name
    // option, and each axis's references of the list that changed.
    void optionIndexChanged(const std::vector<int>& newIndex) override;
    void parameterIndexChanged(const std::vector<int>& newIndex) override;
    void tableIndexChanged(const std::vector<int>& newIndex) override;
    void userScalarIndexChanged(const std::vector<int>& newIndex) override;

    // The code of the element's reference; empty for a width that has no size code.
    EcuComCode ecuCode() const;

    // Up to V3.15 the 124-byte value-object record (the multiplier written divided by the
    // denominator); from V3.16 ours (see ecu/README.md). Texts longer than a fixed field are cut
    // with one warning.
    void serialize(KynArchive& archive);
    // The 75-byte core of V3.05 and V3.06 (write only): name of 19 characters and a zero byte,
    // units of 5 and a zero byte, the 10-byte legacy reference, then as the legacy record up to
    // the display limits.
    void writeV306(KynArchive& archive) const;
    static constexpr std::uint32_t V306CoreSize = 75;
    // The function table record after a record that announced one: written from the held table,
    // read into a new one.
    void transferFunctionTable(KynArchive& archive);
    void readFunctionTable(KynArchive& archive);
    // Total size of the legacy record.
    static constexpr std::uint32_t LegacyRecordSize = 124;

    kelm::NumberValue rawToPhysical(const kelm::NumberValue& raw) const override;
    kelm::NumberValue physicalToRaw(const kelm::NumberValue& physical) const override;
    kelm::String valueToText(const kelm::NumberValue& raw) const override;
    kelm::NumberValue textToValue(const kelm::String& text, bool* ok) const override;
    std::pair<kelm::NumberValue, kelm::NumberValue> rawRange() const override;
    std::pair<double, double> physicalRange() const override;

protected:
    void transferTableFlag(KynArchive& archive);

private:
    template <class Visit>
    void forEachAxis(Visit visit) const;
    OptionPinKinds* pinKinds() const;
    bool attributeOrGroup(const wchar_t* attribute, bool (OptionPinKinds::*group)(const ComType&) const) const;

    // The bit mask selects exactly one bit: the value shows as "ON" or "OFF".
    bool isTwoState() const noexcept;
    double scale() const noexcept;

    std::int16_t m_userScalarRef = -1;
    std::int32_t m_enumerationRef = -1;
    kelm::String m_formatText;
    std::optional<ValueFormat> m_format;
};

} // namespace kelmcom
