#include "model/kelmcom_table.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_option.h"

#include "text/kelm_stringconvert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelmcom {

namespace {

void writeFloat32(KynArchive& archive, double value)
{
    // Through NumberValue: a double past the float range has no defined static_cast.
    kelm::NumberValue narrow = kelm::NumberValue::fromDouble(value);
    narrow.convertTo(kelm::NumberValue::Float);
    auto bits = static_cast<std::uint32_t>(narrow.payload());
    archive.transfer32(bits);
}

// A 16-bit reference widened on reading, so 0xFFFF is -1.
void transferShortIndex(KynArchive& archive, std::int32_t& index)
{
    auto narrow = static_cast<std::int16_t>(index);
    archive.transfer16(narrow);
    if (archive.isReading())
        index = narrow;
}

void writeIndex32(KynArchive& archive, std::int32_t index)
{
    auto wide = static_cast<std::int32_t>(static_cast<std::int16_t>(index));
    archive.transfer32(wide);
}

// Truncated toward zero and saturated; NaN gives 0.
std::int32_t truncated(const kelm::NumberValue& value)
{
    if (kelm::NumberValue::isFloatingType(value.type())) {
        const double x = value.toDouble();
        if (std::isnan(x))
            return 0;
        constexpr double Low = std::numeric_limits<std::int32_t>::min();
        constexpr double High = std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(std::trunc(std::clamp(x, Low, High)));
    }
    // Wide integers saturate like reals instead of keeping their low 32 bits.
    constexpr std::int64_t Low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t High = std::numeric_limits<std::int32_t>::max();
    kelm::NumberValue wide = value;
    if (!kelm::NumberValue::isSignedType(value.type())) {
        wide.convertTo(kelm::NumberValue::UInt64);
        return static_cast<std::int32_t>(std::min<std::uint64_t>(wide.payload(), High));
    }
    wide.convertTo(kelm::NumberValue::Int64);
    return static_cast<std::int32_t>(std::clamp(static_cast<std::int64_t>(wide.payload()), Low, High));
}

void writeAxisV306(KynArchive& archive, const Axis& axis, bool wide)
{
    if (wide) {
        std::uint32_t count = axis.count;
        std::uint32_t flags = axis.flags;
        archive.transfer32(count);
        archive.transfer32(flags);
    } else {
        auto count = static_cast<std::uint16_t>(axis.count);
        auto flags = static_cast<std::uint16_t>(axis.flags);
        archive.transfer16(count);
        archive.transfer16(flags);
    }
    writeFloat32(archive, axis.start);
    writeFloat32(archive, axis.offset);
    auto index = static_cast<std::uint16_t>(axis.breakpointIndex);
    archive.transfer16(index);
}

template <class Visit>
void forEachListItem(const Kyn& document, Visit visit)
{
    for (const KynItemList* list :
         {&document.options, &document.parameters, &document.tables, &document.maps, &document.regions,
          &document.userScalars, &document.ecuStrings, &document.logMaps, &document.enumerations,
          &document.parameterTables, &document.profiles, &document.categories})
        for (const auto& item : *list)
            if (visit(*item))
                return;
}

} // namespace

namespace axisfields {

void setMode(Axis& axis, std::uint8_t mode)
{
    axis.flags = (axis.flags & ~0xFFu) | mode;
}

void setStart(Axis& axis, const kelm::NumberValue& value)
{
    axis.start = axis.startFromObject() ? truncated(value) : value.toDouble();
}

void setOffset(Axis& axis, const kelm::NumberValue& value)
{
    axis.offset = axis.stepFromObject() ? truncated(value) : value.toDouble();
}

void setUserScalar(Axis& axis, std::int32_t index)
{
    axis.userScalarRef = index < 0 || index > 0x7FFF ? -1 : index;
}

} // namespace axisfields

Table::Table() : m_axis(std::make_unique<Axis>()) {}

Table::Table(const Table& other)
    : ComType(other), m_axis(std::make_unique<Axis>(*other.m_axis)), m_axisSource(other.m_axisSource),
      m_inverted(other.m_inverted)
{
}

Table::~Table() = default;

void Table::accept(kelm::Visitor& visitor)
{
    if (!kelm::visitAs<Table>(visitor, *this))
        ComType::accept(visitor);
}

int Table::dependencyCount() const
{
    return ComType::dependencyCount() + m_axis->dependencyCount();
}

MetaObject* Table::getDependency(int index) const
{
    const int own = ComType::dependencyCount();
    if (index < own)
        return ComType::getDependency(index);
    return m_axis->getDependency(index - own);
}

bool Table::isInvertedLookup() const
{
    if (m_inverted == 0 || m_inverted == 1)
        return m_inverted == 1;
    bool inverted = false;
    if (hasProperty(L"invert_lookup")) {
        bool isBoolean = false;
        const bool value = kelm::StringToBool(property(L"invert_lookup"), &isBoolean);
        inverted = !isBoolean || value;
    } else {
        if (m_axisSource != 0 && m_axisSource != 1) {
            bool used = false;
            if (const Kyn* owner = document())
                forEachListItem(*owner, [&](const KynItem& item) {
                    for (int i = 0; i < item.childCount() && !used; ++i)
                        if (const auto* each = dynamic_cast<const Axis*>(item.childAt(i)))
                            used = each->breakpointTable(nullptr) == this;
                    return used;
                });
            m_axisSource = used ? 1 : 0;
        }
        inverted = m_axisSource == 1;
    }
    m_inverted = inverted ? 1 : 0;
    return inverted;
}

void Table::setDocument(Kyn* document)
{
    ComType::setDocument(document);
    m_axis->setDocument(document);
}

void Table::resolveLinks()
{
    ComType::resolveLinks();
    const kelm::String wanted = property(L"axis_x_param_cc");
    if (wanted.isEmpty())
        return;
    m_axis->inputOption = -1;
    const Kyn* owner = document();
    if (!owner)
        return;
    for (int i = 0; i < static_cast<int>(owner->options.size()); ++i)
        if (owner->options.at(i)->displayName(nullptr) == wanted) {
            m_axis->inputOption = i;
            return;
        }
}

bool Table::axisUsesOption() const noexcept
{
    return m_axis->inputOption >= 0 || m_axis->sourceOption >= 0 || m_axis->startFromObject() ||
           m_axis->stepFromObject();
}

void Table::serialize(KynArchive& archive)
{
    ComType::serialize(archive);
    m_axis->serializeTableForm(archive);
    transferShortIndex(archive, m_axis->userScalarRef);
    transferFunctionTable(archive);
}

void Table::serializeKyn(KynArchive& archive)
{
    ComType::serialize(archive);
    m_axis->serializeKyn(archive);
    transferFunctionTable(archive);
}

void Table::writeV306(KynArchive& archive) const
{
    ComType::writeV306(archive);
    archive.transferPadding(3);
    writeAxisV306(archive, *m_axis, false);
    writeIndex32(archive, userScalarRef());
    std::int32_t axisScalar = m_axis->userScalarRef;
    archive.transfer32(axisScalar);
    // The V3.06 reader takes the function table the record announces.
    if (hasFunctionTable && table)
        table->transferKyn(archive);
}

Map::Map() : m_axes{std::make_unique<Axis>(), std::make_unique<Axis>()} {}

Map::Map(const Map& other)
    : ComType(other), m_axes{std::make_unique<Axis>(*other.m_axes[0]), std::make_unique<Axis>(*other.m_axes[1])},
      m_mapCode(other.m_mapCode), m_settings(other.m_settings)
{
}

Map::~Map() = default;

void Map::accept(kelm::Visitor& visitor)
{
    if (!kelm::visitAs<Map>(visitor, *this))
        ComType::accept(visitor);
}

int Map::dependencyCount() const
{
    return ComType::dependencyCount() + m_axes[0]->dependencyCount() + m_axes[1]->dependencyCount();
}

MetaObject* Map::getDependency(int index) const
{
    const int own = ComType::dependencyCount();
    if (index < own)
        return ComType::getDependency(index);
    const int x = index - own;
    if (x < m_axes[0]->dependencyCount())
        return m_axes[0]->getDependency(x);
    return m_axes[1]->getDependency(x - m_axes[0]->dependencyCount());
}

void Map::setDocument(Kyn* document)
{
    ComType::setDocument(document);
    for (auto& each : m_axes)
        each->setDocument(document);
}

MetaObject* Map::axis(int index) const
{
    return index == 0 || index == 1 ? m_axes[static_cast<std::size_t>(index)].get() : nullptr;
}

Axis* Map::axisOrNull(int index) noexcept
{
    return index == 0 || index == 1 ? m_axes[static_cast<std::size_t>(index)].get() : nullptr;
}

bool Map::setMapCode(std::uint8_t code) noexcept
{
    if (code >= MapCodeLimit)
        return false;
    m_mapCode = code;
    return true;
}

void Map::setElementCount(int axis, std::uint16_t count)
{
    if (Axis* each = axisOrNull(axis))
        each->count = count;
}

void Map::setAxisMode(int axis, std::uint8_t mode)
{
    if (Axis* each = axisOrNull(axis))
        axisfields::setMode(*each, mode);
}

void Map::setAxisStart(int axis, const kelm::NumberValue& value)
{
    if (Axis* each = axisOrNull(axis))
        axisfields::setStart(*each, value);
}

void Map::setAxisOffset(int axis, const kelm::NumberValue& value)
{
    if (Axis* each = axisOrNull(axis))
        axisfields::setOffset(*each, value);
}

void Map::setBreakpointIndex(int axis, std::int32_t index)
{
    if (Axis* each = axisOrNull(axis))
        each->breakpointIndex = index;
}

void Map::setAxisUserScalar(int axis, std::int32_t index)
{
    if (Axis* each = axisOrNull(axis))
        axisfields::setUserScalar(*each, index);
}

void Map::serialize(KynArchive& archive)
{
    ComType::serialize(archive);
    m_axes[0]->serializeMapForm(archive);
    m_axes[1]->serializeMapForm(archive);
    for (std::int32_t& setting : m_settings)
        archive.transfer32(setting);
    archive.transfer8(m_mapCode);
    transferShortIndex(archive, m_axes[0]->userScalarRef);
    transferShortIndex(archive, m_axes[1]->userScalarRef);
    transferFunctionTable(archive);
}

void Map::serializeKyn(KynArchive& archive)
{
    ComType::serialize(archive);
    std::uint16_t code = m_mapCode;
    archive.transfer16(code);
    if (archive.isReading())
        m_mapCode = static_cast<std::uint8_t>(code);
    m_axes[0]->serializeKyn(archive);
    m_axes[1]->serializeKyn(archive);
    for (std::int32_t& setting : m_settings)
        archive.transfer32(setting);
    transferFunctionTable(archive);
}

void Map::writeV306(KynArchive& archive) const
{
    ComType::writeV306(archive);
    archive.transferPadding(3);
    writeAxisV306(archive, *m_axes[0], true);
    writeAxisV306(archive, *m_axes[1], true);
    for (std::int32_t setting : m_settings)
        archive.transfer32(setting);
    std::uint8_t code = m_mapCode;
    archive.transfer8(code);
    writeIndex32(archive, userScalarRef());
    writeIndex32(archive, m_axes[0]->userScalarRef);
    writeIndex32(archive, m_axes[1]->userScalarRef);
    // The V3.06 reader takes the function table the record announces.
    if (hasFunctionTable && table)
        table->transferKyn(archive);
}

} // namespace kelmcom
