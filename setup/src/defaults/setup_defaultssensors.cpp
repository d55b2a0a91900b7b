// The display's own measurements (thermocouple, board temperature, supply voltage) and its
// state values (current page, free storage, ...) as predefined output channels named after
// the display.
#include "defaults/setup_defaultsbuilder.h"

#include "defaults/setup_defaultsstorage.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_narrowcast.h"

#include <array>
#include <cstdint>
#include <string>

using defaults::isAlive;

namespace {

constexpr std::uint16_t OutputTypeChannel = 1;

// Token codes of the display's maths items.
constexpr std::uint16_t OperatorInput = 0;
constexpr std::uint16_t OperatorMultiply = 3;

// One token of a maths item: an operator code, or a number.
struct MathsToken
{
    bool isNumber;
    std::uint16_t code;
    double number;
};

constexpr MathsToken op(std::uint16_t code)
{
    return {false, code, 0.0};
}

constexpr MathsToken number(double value)
{
    return {true, 0, value};
}

// The cold-junction compensation of the thermocouple, from the two raw inputs.
constexpr MathsToken ColdJunctionProgram[] = {
    op(5), op(5), op(OperatorInput), op(2), number(327.0), op(6), op(OperatorMultiply),
    number(0.20625), op(6), op(1), op(OperatorInput),
};

// Compensated raw counts to degrees Celsius.
constexpr std::array<std::uint16_t, 13> ThermocoupleRaws = {
    0, 65, 205, 368, 535, 692, 1085, 1755, 2445, 3109, 3726, 3812, 4010,
};
constexpr std::array<double, 13> ThermocoupleCelsius = {
    -80.0, -30.0, 0.0, 50.0, 100.0, 150.0, 300.0, 500.0, 700.0, 900.0, 1100.0, 1135.0, 1200.0,
};

constexpr double BatteryMultiplier = 0.0043478;
constexpr double BatteryOffset = 0.55;
constexpr double KibToMib = 1.0 / 1024.0;

constexpr std::uint16_t UsageTimeInfo = 2;
constexpr std::uint16_t StorageFreeInfo = 5;

// Internal inputs are addressed by one byte; a larger number in a display definition raises
// kelm::narrow_cast_error.
std::uint8_t internalInput(std::int32_t analogue)
{
    return kelm::narrow_cast<std::uint8_t>(analogue);
}

} // namespace

void SetupDefaultsBuilder::ensureThermocouple()
{
    if (m_display.thermocoupleAnalogue < 0 || m_display.internalTempAnalogue < 0)
        return;
    const Ensured program = ensureNamedItem(TID_MATHS, displayName("Thermocouple CJC"));
    if (program.created) {
        for (const MathsToken& token : ColdJunctionProgram) {
            const OB5_Item group = Obsidia5::appendItem(program.item, TID_GROUP);
            if (token.isNumber)
                defaults::setDouble(group, VID_DOUBLE, token.number);
            else
                defaults::setU16(group, VID_OPERATOR, token.code);
        }
    }

    const OB5_Item internalRaw = findRawOutput(internalInput(m_display.internalTempAnalogue));
    const OB5_Item thermocoupleRaw = findRawOutput(internalInput(m_display.thermocoupleAnalogue));
    const OB5_Item compensated = ensureOutput(displayName("Thermocouple Raw"), OutputTypeChannel).item;
    setReference(compensated, SourceReference, internalRaw);
    setReference(compensated, SecondSourceReference, thermocoupleRaw);
    setReference(compensated, ConversionReference, program.item);

    const OB5_Item linearisation = ensureNamedItem(TID_FUNCTION, displayName("Thermocouple")).item;
    setFunctionTable(linearisation, std::span<const std::uint16_t>(ThermocoupleRaws),
                     std::span<const double>(ThermocoupleCelsius));

    const OB5_Item output = ensureOutput(displayName("Thermocouple"), OutputTypeChannel).item;
    setReference(output, SourceReference, compensated);
    setReference(output, ConversionReference, linearisation);
}

void SetupDefaultsBuilder::ensureInternalTemperature()
{
    if (m_display.internalTempAnalogue < 0)
        return;
    const OB5_Item output = ensureOutput(displayName("Internal Temp."), OutputTypeChannel).item;
    // Only missing links are filled in: a conversion or source the user chose stays.
    if (!isAlive(OB5_getReference(output, ConversionReference))) {
        const Ensured scalar = ensureNamedItem(TID_SCALAR, displayName("Internal T"));
        if (scalar.created) {
            defaults::setDouble(scalar.item, VID_MULTIPLIER, m_display.internalTempScale);
            defaults::setDouble(scalar.item, VID_OFFSET, m_display.internalTempOffset);
        }
        setReference(output, ConversionReference, scalar.item);
    }
    if (!isAlive(OB5_getReference(output, SourceReference)))
        setReference(output, SourceReference, findRawOutput(internalInput(m_display.internalTempAnalogue)));
}

void SetupDefaultsBuilder::ensureBatteryVoltage()
{
    if (m_display.batteryAnalogue < 0)
        return;
    const OB5_Item output = ensureOutput(displayName("Battery Volts"), OutputTypeChannel).item;
    // The battery channel is always linked to its own conversion and raw input, also in a new
    // setup, whose output has no references yet.
    const Ensured scalar = ensureNamedItem(TID_SCALAR, displayName("Volts"));
    if (scalar.created) {
        defaults::setDouble(scalar.item, VID_MULTIPLIER, BatteryMultiplier);
        defaults::setDouble(scalar.item, VID_OFFSET, BatteryOffset);
    }
    setReference(output, ConversionReference, scalar.item);
    setReference(output, SourceReference, findRawOutput(internalInput(m_display.batteryAnalogue)));
}

void SetupDefaultsBuilder::ensureDisplayInfo()
{
    for (const std::uint16_t type : m_display.listA) {
        const std::string name = DisplayDefinition::deviceInfoChannelName(type);
        // A type without a name has no channel to make.
        if (name.empty())
            continue;
        const OB5_Item source = ensureNamedItem(TID_DISPLAY_INFO, name + "_Raw").item;
        Obsidia5::setU16IfChanged(source, VID_DISPLAY_INFO_TYPE, type);
        const OB5_Item output = ensureOutput(name, OutputTypeChannel).item;
        setReference(output, SourceReference, source);
        setReference(output, ConversionReference, x1Scalar());

        if (type == UsageTimeInfo) {
            OB5_setUtf8(output, VID_UNITS, "time:h");
        } else if (type == StorageFreeInfo) {
            OB5_setUtf8(output, VID_UNITS, "data_size:KiB");
            const OB5_Item inMib = ensureOutput(name + " M", OutputTypeChannel).item;
            OB5_setUtf8(inMib, VID_UNITS, "data_size:MiB");
            setReference(inMib, SourceReference, output);
            const Ensured scalar = ensureNamedItem(TID_SCALAR, "d1024 scalar");
            if (scalar.created)
                defaults::setDouble(scalar.item, VID_MULTIPLIER, KibToMib);
            setReference(inMib, ConversionReference, scalar.item);
        }
    }
}
