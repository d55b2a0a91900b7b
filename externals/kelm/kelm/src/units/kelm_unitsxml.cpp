#include "units/kelm_unitsxml.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_archive.h"
#include "xml/kelm_archivexml.h"

#include <charconv>
#include <cmath>
#include <map>
#include <cstddef>
#include <iterator>
#include <type_traits>

namespace kelm::units {

namespace {

// The fields of a quantity element other than its units.
struct QuantityHeader
{
    String id;
    String name;
    bool override = false;
    String description;
    Attributes attributes;
};

// Written as the shortest text that reads back as the same double: the archive's own double
// text keeps 14 decimals, which would turn 1.05702341e-16 into 0. Read as the archive reads
// any double.
void transferFactor(Archive& archive, const wchar_t* name, double& value)
{
    if (archive.isLoading()) {
        archive.serializeAttribute(name, value);
        return;
    }
    // Every NaN is written "nan": the text of one with its sign bit set does not read back.
    String text(L"nan");
    if (!std::isnan(value)) {
        char digits[32];
        const std::to_chars_result written = std::to_chars(std::begin(digits), std::end(digits), value);
        text = String::fromUtf8(digits, static_cast<std::size_t>(written.ptr - digits));
    }
    archive.serializeAttribute(name, text);
}

// "description" as one CDATA section, written only when not empty.
void transferDescription(Archive& archive, String& description)
{
    if (archive.isLoading() || !description.empty())
        archive.serializeCData(L"description", description);
}

// A list or map as "item" children of the named element, written only when not empty and
// without the container rule's "length", which this layout does not have. Without structure
// the container rule's count and entries stand in for the element.
template <class Container>
void transferItems(Archive& archive, const wchar_t* name, Container& items)
{
    const auto transfer = [&archive, &items] {
        if constexpr (std::is_same_v<Container, Attributes>)
            archive.serializeMap(items, Archive::ContainerLength::Omitted);
        else
            archive.serializeSequence(items, Archive::ContainerLength::Omitted);
    };
    if (!archive.hasStructure()) {
        transfer();
        return;
    }
    if (!archive.isLoading() && items.empty())
        return;
    ArchiveElementScope scope(archive, true);
    if (archive.beginElement(name))
        transfer();
}

void transferHeader(Archive& archive, QuantityHeader& header)
{
    archive.serializeAttribute(L"id", header.id);
    archive.serializeAttribute(L"name", header.name);
    if (archive.isLoading())
        archive.serializeAttribute(L"override", header.override);
    transferDescription(archive, header.description);
    transferItems(archive, L"attributes", header.attributes);
}

// The attributes and children of one "unit" element; reading leaves the identifier text in
// idText for the caller to parse.
void transferUnit(Archive& archive, Unit& unit, String& idText)
{
    const bool loading = archive.isLoading();
    archive.serializeAttribute(L"id", idText);
    if (loading) {
        archive.serializeAttribute(L"long_name", unit.name);
        archive.serializeAttribute(L"display_unit", unit.symbol);
    }
    archive.serializeAttribute(L"name", unit.name);
    archive.serializeAttribute(L"unit", unit.symbol);
    transferFactor(archive, L"m", unit.m);
    transferFactor(archive, L"c", unit.c);
    // Only a relative unit has a pair of its own.
    const bool relative = loading || !unit.rel.empty();
    if (relative) {
        transferFactor(archive, L"rel_m", unit.rel_m);
        transferFactor(archive, L"rel_c", unit.rel_c);
        archive.serializeAttribute(L"rel", unit.rel);
    }
    if (loading)
        archive.serializeAttribute(L"user_src", unit.rel);
    transferDescription(archive, unit.description);
    transferItems(archive, L"attributes", unit.attributes);
    transferItems(archive, L"aliases", unit.aliases);
}

void saveQuantities(Archive& archive, const UnitsModel& model)
{
    for (const UnitQuantity* quantity : model) {
        ArchiveElementScope quantityScope(archive, true);
        if (!archive.beginElement(L"quantity"))
            continue;
        QuantityHeader header{quantity->id, quantity->name, false, quantity->description, quantity->attributes};
        transferHeader(archive, header);
        for (const Unit& unit : quantity->units) {
            ArchiveElementScope unitScope(archive, true);
            if (!archive.beginElement(L"unit"))
                continue;
            Unit copy = unit;
            String idText = unit.id.toString();
            transferUnit(archive, copy, idText);
        }
    }
}

Unit readUnit(Archive& archive)
{
    // A factor the element does not give stays 0: not known yet, for the conversion to
    // complete.
    Unit unit;
    unit.m = 0.0;
    unit.c = 0.0;
    unit.rel_m = 0.0;
    unit.rel_c = 0.0;
    String idText;
    transferUnit(archive, unit, idText);
    unit.id.parse(idText);
    if (unit.rel.find(L':') != String::npos) {
        const UnitID rel(unit.rel);
        if (rel.quantity != unit.id.quantity)
            throw Exception(L"relative unit quanitity does not match unit ID");
        unit.rel = rel.unit;
    }
    unit.isUser = true;
    return unit;
}

void loadQuantities(Archive& archive, UnitsModel& model)
{
    ArchiveChildElementCursor quantities(L"quantity", archive);
    while (quantities.nextChildElement()) {
        QuantityHeader header;
        transferHeader(archive, header);
        if (header.id.empty()) {
            archive.warning(translate(L"Loading units: Ignored 'quantity' with empty 'id' attribute"));
            continue;
        }
        UnitQuantity* const quantity = model.addQuantity(header.id, header.name);
        quantity->attributes = std::move(header.attributes);
        quantity->emitReset();
        quantity->description = std::move(header.description);
        quantity->emitReset();
        ArchiveChildElementCursor units(L"unit", archive);
        while (units.nextChildElement())
            quantity->addUnit(readUnit(archive));
        quantity->override = header.override;
    }
}

} // namespace

void serializeUnits(Archive& archive, UnitsModel& model)
{
    if (archive.isLoading())
        loadQuantities(archive, model);
    else
        saveQuantities(archive, model);
}

String toXml(const UnitsModel& model)
{
    ArchiveXml archive(Archive::Save);
    {
        ArchiveElementScope root(archive, true);
        if (archive.beginElement(L"units"))
            saveQuantities(archive, model);
    }
    String text;
    archive.toString(text, true);
    return text;
}

void fromXml(UnitsModel& model, const String& text)
{
    ArchiveXml archive(Archive::Load);
    archive.warningSignal().connect([](const String& warning) {
        if (const auto logger = logging::Logger::instance())
            logger->log(logging::Level::Warning, warning);
    });
    archive.parse(text);
    ArchiveElementScope root(archive, true);
    if (archive.beginElement(L"units"))
        loadQuantities(archive, model);
}

} // namespace kelm::units
