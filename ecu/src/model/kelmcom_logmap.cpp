/*
 * Ties the cells of a base map to one logged parameter and answers value queries for them.
 * References are kept as indexes into the owning document and looked up on each use, so without a
 * document they give null. A cell's raw value comes from the calibration as a float, is converted
 * to the log parameter's raw type and is then scaled or printed by that parameter. Two serializers
 * store the settings: the archive form refers to maps and parameters by name, the KYN record by
 * index.
 */
#include "model/kelmcom_logmap.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_logmaptarget.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_table.h"

#include "data/kelm_archive.h"
#include "data/kelm_enumnametable.h"
#include "data/kelm_uuid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace kelmcom {

// serializeArchive writes these texts as filter_type in the non-binary form and turns them back
// into the number, so changing one leaves existing text archives with a name the table no longer
// holds.
void fillEnumNames(kelm::EnumNameTable<LogMap::FilterType>& table)
{
    table.add(LogMap::Proportional, L"Proportional");
    table.add(LogMap::BellShaped, L"Bell Shaped");
    table.setDefaultValue(LogMap::Proportional);
}

namespace {

// Version indices.
constexpr int V316 = 17;
// Both indices are compared directly with archive.version(): at 23 the name is still a cut text of
// NameWidth, at 24 it is an ordinary string.
constexpr int V323 = 24;
constexpr int NameWidth = 20;

// Missing coordinates count as 0: an empty element addresses column 0, row 0, while {3} addresses
// column 3, row 0 and {3, 2} column 3, row 2.
int cellColumn(const ElementIndex& element)
{
    return element.empty() ? 0 : element[0];
}

int cellRow(const ElementIndex& element)
{
    return element.size() < 2 ? 0 : element[1];
}

// Neither may be NaN.
bool sameNumber(double a, double b)
{
    return !std::isnan(a) && !std::isnan(b) && a == b;
}

// A float for the calibration's cell: floating kinds narrowed (saturated), integers by value.
float cellValue(const kelm::NumberValue& value)
{
    // Works on a copy because convertTo changes the value in place. After the conversion the low
    // 32 bits of the payload are the float's bit pattern, so 1.5 is held as 0x3FC00000 and
    // bit_cast gives 1.5 back.
    kelm::NumberValue narrow = value;
    narrow.convertTo(kelm::NumberValue::Float);
    return std::bit_cast<float>(static_cast<std::uint32_t>(narrow.payload()));
}

// The first item whose display name or an alternative name equals the text, letter case aside.
int indexByName(const KynItemList& list, const kelm::String& text)
{
    // An empty name stands for no reference. Without this check it could match an item whose own
    // name is blank and bind to it.
    if (text.isEmpty())
        return -1;
    // List order decides before the kind of name: an alternative name of item 2 wins over the
    // display name of item 5.
    for (int i = 0; i < list.size(); ++i) {
        const KynItem* item = list.at(i);
        if (item->displayName(nullptr).CmpNoCase(text) == 0)
            return i;
        for (const kelm::String& alias : item->alternativeNames())
            if (alias.CmpNoCase(text) == 0)
                return i;
    }
    return -1;
}

} // namespace

// Loading a "uuidstr" attribute replaces this UUID; reading a KYN record leaves it as it is.
LogMap::LogMap() : m_uuid(kelm::Uuid(kelm::Uuid::Create).toString()) {}

// Written out because the unique_ptr member cannot be copied. m_target is left out, since a target
// points back at the log map it was made for. A new setting must be added to this list, or clone()
// loses it. The UUID is copied as well, so a clone carries the same text as its source.
LogMap::LogMap(const LogMap& other)
    : LogMapBase(other), m_mapBase(other.m_mapBase), m_logParameter(other.m_logParameter),
      m_removeTime(other.m_removeTime), m_weightTime(other.m_weightTime), m_hasSecondary(other.m_hasSecondary),
      m_secondary(other.m_secondary), m_secondaryMin(other.m_secondaryMin), m_secondaryMax(other.m_secondaryMax),
      m_hasTertiary(other.m_hasTertiary), m_tertiary(other.m_tertiary), m_tertiaryMin(other.m_tertiaryMin),
      m_tertiaryMax(other.m_tertiaryMax), m_siteAccuracy(other.m_siteAccuracy), m_weight100(other.m_weight100),
      m_filterType(other.m_filterType), m_filterLimit(other.m_filterLimit), m_useModMap(other.m_useModMap),
      m_changeLimits(other.m_changeLimits), m_uuid(other.m_uuid)
{
}

// Defined here, where LogMapTarget is a complete type; the header merely declares it, and
// unique_ptr cannot delete an incomplete type.
LogMap::~LogMap() = default;

void LogMap::accept(kelm::Visitor& visitor)
{
    if (!kelm::visitAs<LogMap>(visitor, *this))
        KynItem::accept(visitor);
}

kelm::String LogMap::text(int kind) const
{
    return kind == 3 ? m_uuid : KynItem::text(kind);
}

Map* LogMap::mapBase() const
{
    const Kyn* owner = document();
    return owner ? owner->mapAt(m_mapBase) : nullptr;
}

Parameter* LogMap::parameterAt(std::int32_t index) const
{
    const Kyn* owner = document();
    return owner ? owner->parameterAt(index) : nullptr;
}

Parameter* LogMap::logParameter() const
{
    return parameterAt(m_logParameter);
}

Parameter* LogMap::secondaryParameter() const
{
    return m_hasSecondary ? parameterAt(m_secondary) : nullptr;
}

Parameter* LogMap::tertiaryParameter() const
{
    return m_hasTertiary ? parameterAt(m_tertiary) : nullptr;
}

// The target takes its document and name from this log map when it is built, so both should be set
// before the first call. The returned pointer stays owned by the log map and dies with it.
LogMapTarget* LogMap::target()
{
    if (!m_target)
        m_target = std::make_unique<LogMapTarget>(*this);
    return m_target.get();
}

// Without a target there is nothing to do, because a new one resolves its map in its constructor.
void LogMap::refreshTarget()
{
    if (m_target)
        m_target->refresh();
}

// An explicit calibration wins, and null selects the document's active one. The result can still
// be null, which is why readRaw and writeRaw check it.
ICalibration* LogMap::calibrationFor(ICalibration* calibration) const
{
    if (calibration)
        return calibration;
    const Kyn* owner = document();
    return owner ? owner->activeCalibration() : nullptr;
}

// The two dimensions are the column and row that address a cell. LogMapTarget::refresh compares
// this count with the target map's, so without a base map a two-axis target is refused.
int LogMap::childCount() const
{
    return mapBase() ? 2 : 0;
}

int LogMap::elementCount(ICalibration* calibration) const
{
    const Map* base = mapBase();
    return base ? base->elementCount(calibration) : 0;
}

MetaObject* LogMap::childAt(int index) const
{
    const Map* base = mapBase();
    return base ? base->axis(index) : nullptr;
}

kelm::NumberValue LogMap::readRaw(ICalibration* calibration, const ElementIndex& element, std::uint8_t* state) const
{
    if (!logParameter())
        return {};
    ICalibration* in = calibrationFor(calibration);
    if (!in)
        return {};
    float value = 0.0f;
    float weight = 0.0f;
    // A NaN weight also fails the comparison and reads as empty. With weight 0.5 the value is
    // returned unscaled; with weight 0 the result is empty even though the call succeeded. The
    // const_cast is there because this method is const and the calibration takes a non-const log
    // map.
    if (!in->logMapCell(const_cast<LogMap*>(this), cellColumn(element), cellRow(element), &value, &weight, state) ||
        !(weight > 0.0f))
        return {};
    return kelm::NumberValue::fromFloat(value);
}

bool LogMap::writeRaw(ICalibration* calibration, const kelm::NumberValue& value, const ElementIndex& element,
                      std::uint8_t state)
{
    ICalibration* in = calibrationFor(calibration);
    // The weight passed is 0, the very weight at which readRaw reports a cell as empty. Without a
    // calibration the result is false.
    return in && in->setLogMapCell(this, cellColumn(element), cellRow(element), cellValue(value), 0.0f, state);
}

// Needed because readRaw returns a float whatever type the parameter uses: for a UInt8 parameter,
// 12.0 becomes the integer 12 before it is scaled or printed. An empty value stays empty, and a
// parameter of raw type None leaves the value unconverted.
kelm::NumberValue LogMap::forParameter(const kelm::NumberValue& value, const Parameter& parameter) const
{
    kelm::NumberValue converted = value;
    const int type = parameter.rawType();
    if (converted.type() != kelm::NumberValue::None && type != kelm::NumberValue::None)
        converted.convertTo(type);
    return converted;
}

kelm::NumberValue LogMap::stepValue(const kelm::NumberValue& value, int steps) const
{
    const Parameter* parameter = logParameter();
    return parameter ? parameter->stepValue(forParameter(value, *parameter), steps) : value;
}

kelm::NumberValue LogMap::rawToPhysical(const kelm::NumberValue& raw) const
{
    const Parameter* parameter = logParameter();
    if (raw.type() == kelm::NumberValue::None || !parameter)
        return raw;
    return parameter->rawToPhysical(forParameter(raw, *parameter));
}

kelm::NumberValue LogMap::physicalToRaw(const kelm::NumberValue& physical) const
{
    const Parameter* parameter = logParameter();
    if (physical.type() == kelm::NumberValue::None || !parameter)
        return physical;
    // The value is not passed through forParameter here: it is physical, and forcing it into the
    // raw type first could cut it, for instance 12.5 with a UInt8 parameter.
    return parameter->physicalToRaw(physical);
}

kelm::String LogMap::valueToText(const kelm::NumberValue& value) const
{
    const Parameter* parameter = logParameter();
    if (value.type() == kelm::NumberValue::None || !parameter)
        return {};
    return parameter->valueToText(forParameter(value, *parameter));
}

kelm::NumberValue LogMap::textToValue(const kelm::String& text, bool* ok) const
{
    // Empty text is valid input and gives an empty value even without a log parameter. Other text
    // needs the parameter to parse it and fails without one.
    if (text.isEmpty()) {
        if (ok)
            *ok = true;
        return {};
    }
    if (const Parameter* parameter = logParameter())
        return parameter->textToValue(text, ok);
    if (ok)
        *ok = false;
    return {};
}

std::pair<kelm::NumberValue, kelm::NumberValue> LogMap::rawRange() const
{
    if (const Parameter* parameter = logParameter())
        return parameter->rawRange();
    return {kelm::NumberValue(0, kelm::NumberValue::UInt8), kelm::NumberValue(255, kelm::NumberValue::UInt8)};
}

std::pair<double, double> LogMap::physicalRange() const
{
    if (const Parameter* parameter = logParameter())
        return parameter->physicalRange();
    return {0.0, 1.0};
}

MetaObject* LogMap::getDependency(int index) const
{
    if (index < 0)
        return nullptr;
    // The slots are fixed: an unset reference gives null in its own slot and does not shift the
    // later ones, so callers must accept null. An index of 5 or more ends in throwDependencyRange.
    switch (index) {
    case 0: return KynItem::getDependency(0);
    case 1: return mapBase();
    case 2: return logParameter();
    case 3: return secondaryParameter();
    case 4: return tertiaryParameter();
    default: throwDependencyRange("LogMap");
    }
}

int LogMap::rawType() const
{
    const Parameter* parameter = logParameter();
    return parameter ? parameter->rawType() : kelm::NumberValue::Float;
}

kelm::NumberValue LogMap::readPhysical(ICalibration* calibration, const ElementIndex& element) const
{
    const kelm::NumberValue raw = readRaw(calibration, element);
    const Parameter* parameter = logParameter();
    // An empty cell is returned as it is and does not reach the parameter's scaling.
    if (raw.type() == kelm::NumberValue::None || !parameter)
        return raw;
    return parameter->rawToPhysical(forParameter(raw, *parameter));
}

int LogMap::decimalPlaces() const
{
    const Parameter* parameter = logParameter();
    return parameter ? parameter->decimalPlaces() : KynItem::decimalPlaces();
}

void LogMap::parameterIndexChanged(const std::vector<int>& newIndex)
{
    // The references are plain indexes, so this has to run whenever the parameter list is
    // renumbered; otherwise they would silently name other parameters.
    renumberIndex(m_logParameter, newIndex);
    // The tertiary reference follows too, so a moved parameter never leaves it stale.
    for (auto [index, has] : {std::pair{&m_secondary, &m_hasSecondary}, std::pair{&m_tertiary, &m_hasTertiary}}) {
        // The flag is derived again from the new index, so a reference that has become negative is
        // also switched off.
        renumberIndex(*index, newIndex);
        *has = *index >= 0;
    }
}

void LogMap::mapIndexChanged(const std::vector<int>& newIndex)
{
    renumberIndex(m_mapBase, newIndex);
}

// Any negative index is stored as -1: -7 gives -1 with the flag off, 0 gives 0 with the flag on.
// Two unset references therefore compare equal in operator==, which looks at both fields.
void LogMap::setSecondary(std::int32_t index) noexcept
{
    m_secondary = index < 0 ? -1 : index;
    m_hasSecondary = index >= 0;
}

void LogMap::setTertiary(std::int32_t index) noexcept
{
    m_tertiary = index < 0 ? -1 : index;
    m_hasTertiary = index >= 0;
}

void LogMap::setSecondaryWindow(double minimum, double maximum) noexcept
{
    m_secondaryMin = minimum;
    m_secondaryMax = maximum;
}

void LogMap::setTertiaryWindow(double minimum, double maximum) noexcept
{
    m_tertiaryMin = minimum;
    m_tertiaryMax = maximum;
}

void LogMap::setSiteAccuracy(std::uint16_t percent) noexcept
{
    m_siteAccuracy = std::min<std::uint16_t>(percent, 100);
}

void LogMap::setWeightFor100Percent(std::uint16_t percent) noexcept
{
    m_weight100 = std::min<std::uint16_t>(percent, 100);
}

void LogMap::setFilterLimit(std::uint16_t limit) noexcept
{
    m_filterLimit = std::min<std::uint16_t>(limit, 100);
}

void LogMap::setFilterType(std::int32_t type) noexcept
{
    m_filterType = type > 1 ? 1 : type;
}

// A log map with a NaN among its windows or change limits is unequal even to itself. A new setting
// has to be added here as well as to the copy constructor.
bool LogMap::operator==(const LogMap& other) const
{
    for (std::size_t i = 0; i < m_changeLimits.size(); ++i)
        if (!sameNumber(m_changeLimits[i], other.m_changeLimits[i]))
            return false;
    return m_mapBase == other.m_mapBase && m_logParameter == other.m_logParameter &&
           m_removeTime == other.m_removeTime && m_weightTime == other.m_weightTime &&
           m_hasSecondary == other.m_hasSecondary && m_secondary == other.m_secondary &&
           sameNumber(m_secondaryMin, other.m_secondaryMin) && sameNumber(m_secondaryMax, other.m_secondaryMax) &&
           m_hasTertiary == other.m_hasTertiary && m_tertiary == other.m_tertiary &&
           sameNumber(m_tertiaryMin, other.m_tertiaryMin) && sameNumber(m_tertiaryMax, other.m_tertiaryMax) &&
           m_siteAccuracy == other.m_siteAccuracy && m_weight100 == other.m_weight100 &&
           m_filterType == other.m_filterType && m_filterLimit == other.m_filterLimit &&
           m_useModMap == other.m_useModMap;
}

void LogMap::resolveReferences(const kelm::String& mapName, const kelm::String& logName,
                               const kelm::String& secondaryName, const kelm::String& tertiaryName)
{
    // The names are looked up in the document's lists, so the log map must belong to a document
    // before it is loaded; without one the references keep their previous indexes.
    const Kyn* owner = document();
    if (!owner)
        return;
    // An empty or unknown name gives -1, so loading clears such a reference instead of keeping the
    // old one. The setters keep the two has flags in step with the indexes.
    setSecondary(indexByName(owner->parameters, secondaryName));
    setTertiary(indexByName(owner->parameters, tertiaryName));
    m_logParameter = indexByName(owner->parameters, logName);
    m_mapBase = indexByName(owner->maps, mapName);
}

void LogMap::serializeArchive(kelm::Archive& archive)
{
    const bool loading = archive.isLoading();
    // Names stand for the references because an index has meaning just within one document. When
    // loading they start empty, and an absent attribute leaves them so.
    kelm::String mapName;
    kelm::String logName;
    kelm::String secondaryName;
    kelm::String tertiaryName;
    if (!loading) {
        auto nameOf = [](const KynItem* item) { return item ? item->displayName(nullptr) : kelm::String(); };
        mapName = nameOf(mapBase());
        logName = nameOf(logParameter());
        secondaryName = nameOf(secondaryParameter());
        tertiaryName = nameOf(tertiaryParameter());
    }
    // Starts from the current name, so an archive without this attribute leaves the name
    // unchanged.
    kelm::String itemName = name();
    archive.serializeAttribute(L"name", itemName);
    archive.serializeAttribute(L"uuidstr", m_uuid);
    archive.serializeAttribute(L"remove_time_ms", m_removeTime);
    archive.serializeAttribute(L"weight_time_ms", m_weightTime);
    archive.serializeAttribute(L"secondary_param_min", m_secondaryMin);
    archive.serializeAttribute(L"secondary_param_max", m_secondaryMax);
    archive.serializeAttribute(L"tertiary_param_min", m_tertiaryMin);
    archive.serializeAttribute(L"tertiary_param_max", m_tertiaryMax);
    archive.serializeAttribute(L"site_accuracy_percent", m_siteAccuracy);
    archive.serializeAttribute(L"weight_100_percent", m_weight100);
    archive.serializeAttribute(L"filter_limit", m_filterLimit);
    if (archive.isBinary()) {
        archive.serializeAttribute(L"filter_type", m_filterType);
    } else {
        // Text archives hold the name, such as "Bell Shaped" for 1, where binary ones hold the
        // number. The member is assigned after a successful read, so a missing attribute keeps the
        // current type.
        const auto& names = kelm::EnumNameTable<FilterType>::instance();
        kelm::String filterName = names.nameOf(static_cast<FilterType>(m_filterType));
        if (archive.serializeAttribute(L"filter_type", filterName) && loading)
            m_filterType = names.valueOf(filterName);
    }
    archive.serializeAttribute(L"use_mod_map", m_useModMap);
    archive.serializeAttribute(L"max_absolute_change", m_changeLimits[0]);
    archive.serializeAttribute(L"max_percent_change", m_changeLimits[1]);
    archive.serializeAttribute(L"max_absolute_change_neg", m_changeLimits[2]);
    archive.serializeAttribute(L"max_percent_change_neg", m_changeLimits[3]);
    archive.serializeAttribute(L"map_base", mapName);
    archive.serializeAttribute(L"log_param", logName);
    archive.serializeAttribute(L"secondary_param", secondaryName);
    archive.serializeAttribute(L"tertiary_param", tertiaryName);
    if (loading) {
        setName(itemName);
        resolveReferences(mapName, logName, secondaryName, tertiaryName);
    }
}

void LogMap::serializeKyn(KynArchive& archive)
{
    const bool reading = archive.isReading();
    // Taken before the name, so that the padding at the end is measured over the whole record.
    const std::uint32_t start = archive.position();
    kelm::String itemName = name();
    if (archive.version() < V323)
        transferCutOemText(archive, itemName, NameWidth);
    else
        archive.transferString(itemName);
    // The same calls read and write, and their order and widths are the record format. Moving or
    // resizing one would make existing records unreadable.
    archive.transfer32(m_mapBase);
    archive.transfer32(m_logParameter);
    archive.transfer32(m_removeTime);
    archive.transfer32(m_weightTime);
    // The record has no flag for the secondary parameter: an unset one is written as -1, and after
    // reading the flag follows from the sign. The local copy keeps writing from changing the
    // member.
    std::int32_t secondary = m_hasSecondary ? m_secondary : -1;
    archive.transfer32(secondary);
    archive.transfer64(m_secondaryMin);
    archive.transfer64(m_secondaryMax);
    archive.transfer16(m_siteAccuracy);
    archive.transfer16(m_weight100);
    archive.transfer32(m_filterType);
    archive.transfer16(m_filterLimit);
    archive.transfer8(m_useModMap);
    for (double& limit : m_changeLimits)
        archive.transfer64(limit);
    // The fields after the name take 79 bytes, so with a 20-byte name 99 are used and 128 are
    // padded. The subtraction is unsigned: a record that grew beyond LegacyRecordSize would wrap
    // to a huge count, so new fields must fit within the padding or be left out for these
    // versions.
    if (archive.version() < V316)
        archive.transferPadding(LegacyRecordSize - (archive.position() - start));
    if (reading) {
        setName(itemName);
        m_secondary = secondary;
        m_hasSecondary = secondary >= 0;
    }
}

} // namespace kelmcom
