// The objects the readers of KYN files before V3.15 build, one call each, and what they derive
// after a read.
#include "model/kelmcom_kynfactories.h"

#include "archive/kelmcom_kynarchive.h"
#include "comms/kelmcom_protocol.h"
#include "model/kelmcom_datastream.h"
#include "model/kelmcom_ecufixed.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_parametertable.h"
#include "model/kelmcom_region.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_userscalar.h"

#include "data/kelm_numbervalue.h"

#include <memory>

namespace kelmcom {

namespace {

constexpr std::uint16_t HighestRoundingMode = 3;

void applyScaling(ComType& object, Kyn& document, const LegacyValueFields& fields)
{
    object.setDocument(&document);
    const std::uint32_t flags =
        (fields.readOnly ? EcuObject::FlagReadOnly : 0u) | (fields.isSigned ? EcuObject::FlagSigned : 0u);
    const std::uint16_t rounding = fields.roundingMode > HighestRoundingMode ? 0 : fields.roundingMode;
    object.setScaling(fields.name, fields.units, fields.ref, fields.multiplier, fields.offset, flags, fields.bitmask,
                      fields.hasBitmask, rounding, fields.lowerLimit, fields.upperLimit,
                      legacyListRef(fields.userScalar), legacyListRef(fields.enumeration), fields.format,
                      fields.parameterLinked);
    object.noRounding = fields.noRounding;
    object.conversionFlag = fields.conversionFlag;
}

// The function table follows its object's record at once.
void readAnnouncedTable(ComType& object, KynArchive& archive, const LegacyValueFields& fields)
{
    object.hasFunctionTable = false;
    if (fields.hasFunctionTable)
        object.readFunctionTable(archive);
}

kelm::NumberValue float64(float value)
{
    return kelm::NumberValue::fromDouble(static_cast<double>(value));
}

} // namespace

std::unique_ptr<Parameter> Kyn::makeLegacyParameter(Kyn& document, KynArchive& archive,
                                                    const LegacyValueFields& fields, std::uint16_t mapRef,
                                                    std::uint16_t trimKind)
{
    auto parameter = std::make_unique<Parameter>();
    applyScaling(*parameter, document, fields);
    readAnnouncedTable(*parameter, archive, fields);
    parameter->mapRef = mapRef;
    parameter->trimKind = static_cast<std::uint8_t>(trimKind);
    return parameter;
}

std::unique_ptr<Option> Kyn::makeLegacyOption(Kyn& document, KynArchive& archive, const LegacyValueFields& fields)
{
    auto option = std::make_unique<Option>();
    option->governsNames = false;
    applyScaling(*option, document, fields);
    readAnnouncedTable(*option, archive, fields);
    return option;
}

std::unique_ptr<Table> Kyn::makeLegacyTable(Kyn& document, KynArchive& archive, const LegacyValueFields& fields,
                                            const LegacyAxisFields& axis, std::int16_t axisUserScalar)
{
    auto table = std::make_unique<Table>();
    applyScaling(*table, document, fields);
    readAnnouncedTable(*table, archive, fields);
    table->setElementCount(axis.count);
    // The mode first: it decides whether start and offset are integers.
    table->setAxisMode(axis.mode);
    table->setAxisStart(float64(axis.start));
    table->setAxisOffset(float64(axis.offset));
    table->setBreakpointIndex(axis.breakpointIndex);
    table->setAxisUserScalar(axisUserScalar);
    return table;
}

std::unique_ptr<Map> Kyn::makeLegacyMap(Kyn& document, KynArchive& archive, const LegacyValueFields& fields,
                                        const LegacyAxisFields& x, const LegacyAxisFields& y,
                                        const std::array<std::int32_t, 3>& settings, std::uint8_t mapCode,
                                        std::int16_t xUserScalar, std::int16_t yUserScalar)
{
    auto map = std::make_unique<Map>();
    applyScaling(*map, document, fields);
    readAnnouncedTable(*map, archive, fields);
    const LegacyAxisFields* axes[] = {&x, &y};
    for (int i = 0; i < 2; ++i) {
        const LegacyAxisFields& axis = *axes[i];
        map->setElementCount(i, axis.count);
        map->setAxisMode(i, axis.mode);
        map->setAxisStart(i, float64(axis.start));
        map->setAxisOffset(i, float64(axis.offset));
        map->setBreakpointIndex(i, axis.breakpointIndex);
    }
    map->setAxisUserScalar(0, xUserScalar);
    map->setAxisUserScalar(1, yUserScalar);
    map->setMapSettings(settings[0], settings[1], settings[2]);
    map->setMapCode(mapCode);   // 128 and above keep the map's code
    return map;
}

std::unique_ptr<DataStream> Kyn::makeLegacyDataStream(Kyn& document, const kelm::String& name,
                                                      const kelm::String& units, const DataRef& ref, bool readOnly,
                                                      std::uint16_t count)
{
    auto stream = std::make_unique<DataStream>();
    stream->setDocument(&document);
    DataRef wide = ref;
    wide.size = 2;
    stream->setScaling(name, units, wide, 1.0, 0.0, readOnly ? EcuObject::FlagReadOnly : 0u, 0, false, 0, 0.0, 0.0,
                       -1, -1, kelm::String(), false);
    stream->streamAxis().count = count;
    return stream;
}

std::unique_ptr<UserScalar> Kyn::makeLegacyUserScalar(Kyn& document, const kelm::String& name,
                                                      const kelm::String& units, double multiplier, double offset,
                                                      bool floatingInput, bool hasFunctionTable)
{
    auto scalar = std::make_unique<UserScalar>();
    scalar->setDocument(&document);
    scalar->setLegacy(name, units, multiplier, offset, floatingInput, hasFunctionTable);
    return scalar;
}

std::unique_ptr<ParameterTable> Kyn::makeLegacyParameterTable(Kyn& document, std::int16_t count,
                                                              std::span<const std::int16_t> entries,
                                                              std::int16_t value, const kelm::String& name,
                                                              double fixedStart, double fixedOffset)
{
    auto table = std::make_unique<ParameterTable>();
    table->setDocument(&document);
    table->setName(name);
    table->setFixedStart(fixedStart);
    table->setFixedOffset(fixedOffset);
    table->setParameters(count < 0 ? 0u : static_cast<std::uint32_t>(count), entries);
    table->setBreakpointIndex(value);
    return table;
}

std::unique_ptr<Region> Kyn::makeLegacyRegion(Kyn& document, std::uint16_t size, const DataRef& start,
                                              const DataRef& third, const kelm::String& name, std::uint8_t kind)
{
    auto region = std::make_unique<Region>();
    region->setDocument(&document);
    region->size = size;
    region->setName(name);
    region->start = start;
    region->start.size = 1;
    region->end = DataRef{start.address + size - 1, 1, start.extension};
    region->third = third;
    region->regionKind = kind;
    region->checksumType = Region::Additive;
    return region;
}

DataRef Kyn::decodeLegacyComCode(std::uint8_t first, std::uint8_t second)
{
    // The code is the start of a compact frame of the 13-bit protocol; a first byte without
    // bit 7 starts some other frame and names no value.
    constexpr std::uint8_t FrameBit = 0x80;
    if ((first & FrameBit) == 0)
        return DataRef{0, 1, 0};
    const std::uint8_t code[] = {first, second};
    const ProtocolSettings& settings = ProtocolSettings::ofId(ProtocolSettings::Kelm13bitId);
    ProtocolCommand frame;
    settings.protocol->decode(settings, code, &frame, nullptr);
    if (frame.address < 0)
        return DataRef{0, 1, 0};
    return DataRef{static_cast<std::uint32_t>(frame.address), frame.size == 2 ? 2u : 1u, 0};
}

void Kyn::deriveTrimKinds()
{
    if (trimsEnabled == 0)
        return;
    for (int i = 0; i < parameters.size(); ++i) {
        Parameter* parameter = parameterAt(i);
        if (parameter->mapRef == 0 || parameter->mapRef > maps.size())
            continue;
        const kelm::String name = mapAt(parameter->mapRef - 1)->displayName(nullptr);
        parameter->trimKind = name == kelm::String(L"Fuel") || name == kelm::String(L"Fuel throttle") ? 1 : 2;
    }
}

std::unique_ptr<EcuString> EcuString::create(Kyn& document, const kelm::String& name, const DataRef& ref,
                                             bool readOnly, std::uint16_t length)
{
    auto text = std::make_unique<EcuString>();
    text->setDocument(&document);
    text->setName(name);
    text->setRef(ref);
    text->setFlags(readOnly ? FlagReadOnly : 0u);
    text->setLength(length);
    return text;
}

} // namespace kelmcom
