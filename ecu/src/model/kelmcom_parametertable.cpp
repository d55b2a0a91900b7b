/*
 * Presents a row of parameters as one table, where an element position picks the parameter that
 * does the reading and converting. The table stores indices into the document's parameter list and
 * caches the pointers they lead to; parameters() refreshes that cache when the document or its
 * address stamp differs from the last look-up. Whatever changes the indices or the document ends
 * in resolve(), which also keeps the axis count equal to the number of indices. Reading and
 * writing share serialize, which branches on the archive version.
 */
#include "model/kelmcom_parametertable.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_comtype.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_parameter.h"

#include "data/kelm_archiveexception.h"

#include <algorithm>

namespace kelmcom {

namespace {

// Version indices.
constexpr int V315 = 16;
constexpr int V323 = 24;

} // namespace

ParameterTable::ParameterTable() : m_axis(std::make_unique<Axis>()) {}

// The axis is duplicated, so the two tables don't share its settings.
ParameterTable::ParameterTable(const ParameterTable& other)
    : KynItem(other), m_indices(other.m_indices), m_axis(std::make_unique<Axis>(*other.m_axis))
{
    // The copy's own entries: the same parameters while it shares the document.
    resolve();
}

void ParameterTable::accept(kelm::Visitor& visitor)
{
    // When the visitor does not take a ParameterTable, it is offered the object as a KynItem.
    if (!kelm::visitAs<ParameterTable>(visitor, *this))
        KynItem::accept(visitor);
}

int ParameterTable::elementCount(ICalibration* calibration) const
{
    return m_axis->elementCount(calibration);
}

const std::vector<Parameter*>& ParameterTable::parameters() const
{
    const Kyn* owner = document();
    // Pointers are good only for the document and stamp they were found under. Without a document
    // the stamp is not read, and the entries are all null.
    if (owner != m_foundIn || (owner && owner->addressStamp().first != m_foundAt))
        findEntries();
    return m_parameters;
}

Parameter* ParameterTable::parameterAt(int position) const
{
    const std::vector<Parameter*>& entries = parameters();
    if (position < 0 || static_cast<std::size_t>(position) >= entries.size())
        return nullptr;
    return entries[static_cast<std::size_t>(position)];
}

Parameter* ParameterTable::selected(const ElementIndex& element) const
{
    if (element.empty())
        return parameterAt(0);
    // The position as a 16-bit signed number: a negative one selects none.
    return parameterAt(static_cast<std::int16_t>(element.front()));
}

kelm::NumberValue ParameterTable::readRaw(ICalibration* calibration, const ElementIndex& element,
                                          std::uint8_t* state) const
{
    // The element of the table is the whole (scalar) parameter.
    const Parameter* parameter = selected(element);
    return parameter ? parameter->readRaw(calibration, {}, state) : KynItem::readRaw(calibration, element, state);
}

kelm::NumberValue ParameterTable::readPhysical(ICalibration* calibration, const ElementIndex& element) const
{
    const Parameter* parameter = selected(element);
    // Without a parameter the empty value, not the first parameter's conversion of it.
    return parameter ? parameter->readPhysical(calibration, {}) : kelm::NumberValue();
}

kelm::String ParameterTable::readText(ICalibration* calibration, const ElementIndex& element) const
{
    const Parameter* parameter = selected(element);
    return parameter ? parameter->readText(calibration, {}) : kelm::String();
}

kelm::NumberValue ParameterTable::stepValue(const kelm::NumberValue& value, int steps) const
{
    // No element is passed here, so the first entry stands for the whole table; the conversions,
    // ranges and raw type below do the same. Where entries convert differently, only the calls
    // that take an element, such as readText, use the right one.
    const Parameter* parameter = selected({});
    return parameter ? parameter->stepValue(value, steps) : KynItem::stepValue(value, steps);
}

kelm::NumberValue ParameterTable::rawToPhysical(const kelm::NumberValue& raw) const
{
    const Parameter* parameter = selected({});
    return parameter ? parameter->rawToPhysical(raw) : raw;
}

kelm::NumberValue ParameterTable::physicalToRaw(const kelm::NumberValue& physical) const
{
    const Parameter* parameter = selected({});
    return parameter ? parameter->physicalToRaw(physical) : physical;
}

kelm::String ParameterTable::valueToText(const kelm::NumberValue& value) const
{
    const Parameter* parameter = selected({});
    return parameter ? parameter->valueToText(value) : KynItem::valueToText(value);
}

kelm::NumberValue ParameterTable::textToValue(const kelm::String& text, bool* ok) const
{
    const Parameter* parameter = selected({});
    return parameter ? parameter->textToValue(text, ok) : KynItem::textToValue(text, ok);
}

std::pair<kelm::NumberValue, kelm::NumberValue> ParameterTable::rawRange() const
{
    const Parameter* parameter = selected({});
    return parameter ? parameter->rawRange() : KynItem::rawRange();
}

std::pair<double, double> ParameterTable::physicalRange() const
{
    const Parameter* parameter = selected({});
    return parameter ? parameter->physicalRange() : KynItem::physicalRange();
}

int ParameterTable::rawType() const
{
    const Parameter* parameter = selected({});
    // An empty table, or one whose first entry is not found, reports Double rather than
    // MetaObject's None.
    return parameter ? parameter->rawType() : kelm::NumberValue::Double;
}

MetaObject* ParameterTable::getDependency(int index) const
{
    if (index < 0)
        return nullptr;
    if (index == 0)
        return KynItem::getDependency(0);
    if (index == 1)
        return inputParameter(nullptr);
    // Entries start at 2, after the base dependency and the input parameter. With three entries,
    // indices 2 to 4 reach them and 5 gives null, where MetaObject would throw.
    return parameterAt(index - 2);
}

void ParameterTable::setDocument(Kyn* document)
{
    // Dropped first, so no pointer into the former document remains while the base and the axis
    // switch over.
    m_parameters.clear();
    KynItem::setDocument(document);
    m_axis->setDocument(document);
    resolve();
}

void ParameterTable::resolve()
{
    findEntries();
    // Counts indices, not parameters found, so an entry that leads nowhere still keeps its place
    // on the axis.
    m_axis->count = static_cast<std::uint32_t>(m_indices.size());
}

void ParameterTable::findEntries() const
{
    const Kyn* owner = document();
    // One slot per index, null until found, keeps positions in step with m_indices even without a
    // document.
    m_parameters.assign(m_indices.size(), nullptr);
    if (owner)
        for (std::size_t i = 0; i < m_indices.size(); ++i)
            m_parameters[i] = owner->parameterAt(m_indices[i]);
    // Recorded after the look-up; parameters() compares both to decide whether to search again.
    m_foundIn = owner;
    m_foundAt = owner ? owner->addressStamp().first : 0;
}

void ParameterTable::setParameters(std::uint32_t count, std::span<const std::int16_t> indices)
{
    // Takes the low 16 bits of count and never more than the span holds: 65537 gives 1, and a
    // count of 3 with two indices gives 2.
    const std::size_t used = std::min<std::size_t>(count & 0xFFFF, indices.size());
    m_indices.assign(indices.begin(), indices.begin() + static_cast<std::ptrdiff_t>(used));
    resolve();
}

EcuObject* ParameterTable::inputParameter(ICalibration* calibration) const
{
    return m_axis->inputParameter(calibration);
}

void ParameterTable::optionIndexChanged(const std::vector<int>& newIndex)
{
    KynItem::optionIndexChanged(newIndex);
    m_axis->optionIndexChanged(newIndex);
}

void ParameterTable::parameterIndexChanged(const std::vector<int>& newIndex)
{
    for (std::int16_t& index : m_indices)
        renumberIndex(index, newIndex);
    m_axis->parameterIndexChanged(newIndex);
    // The cached pointers belong to the old numbers, so they are looked up again once the indices
    // are renumbered.
    resolve();
}

void ParameterTable::tableIndexChanged(const std::vector<int>& newIndex)
{
    m_axis->tableIndexChanged(newIndex);
}

void ParameterTable::userScalarIndexChanged(const std::vector<int>& newIndex)
{
    m_axis->userScalarIndexChanged(newIndex);
}

void ParameterTable::serialize(KynArchive& archive)
{
    const int version = archive.version();
    const bool reading = archive.isReading();

    // Works on a copy that serves both directions; only reading puts it back into the item.
    kelm::String itemName = name();
    if (version < V323)
        transferCutOemText(archive, itemName, LegacyNameWidth);
    else
        archive.transferString(itemName);
    if (reading)
        setName(itemName);

    // From V323 the axis stores itself as a whole. Older layouts hold only start and offset here
    // and the breakpoint index after the count.
    if (version >= V323) {
        m_axis->serializeKyn(archive);
    } else {
        double start = m_axis->start;
        double offset = m_axis->offset;
        archive.transferPair64(start, offset);
        if (reading) {
            m_axis->setFixedStart(start);
            m_axis->setFixedOffset(offset);
        }
    }

    // At most 65 535 indices fit the count; a longer list is cut.
    auto count = static_cast<std::uint16_t>(std::min<std::size_t>(m_indices.size(), 0xFFFF));
    // When reading, this replaces the value taken from the present list, and the steps below use
    // the count from the archive.
    archive.transfer16(count);

    if (version < V315) {
        // Layouts before V315 keep the breakpoint index in 16 bits; from V315 up to V323 it takes
        // 32.
        auto index = static_cast<std::int16_t>(m_axis->breakpointIndex);
        archive.transfer16(index);
        if (reading)
            m_axis->breakpointIndex = index;
    } else if (version < V323) {
        archive.transfer32(m_axis->breakpointIndex);
    }

    if (reading) {
        // Two bytes an index: a count beyond the rest fails before anything is allocated.
        if (std::size_t{count} * 2 > archive.remaining())
            throw kelm::ArchiveReadFailException();
        m_indices.assign(count, 0);
    }
    // Bounded by count, not by the list's size, so a cut list writes exactly as many indices as it
    // announced.
    for (std::uint16_t i = 0; i < count; ++i)
        archive.transfer16(m_indices[i]);
    // Has to wait until the indices are all in, since it looks up each one and sets the axis count
    // from them.
    if (reading)
        resolve();
}

} // namespace kelmcom
