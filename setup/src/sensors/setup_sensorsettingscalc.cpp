// The settings of maths and case channels, which are structures rather than single values: the
// maths script with the formula terms compiled from it, and the list of cases with their inputs.
#include "sensors/setup_sensorsettingsscaling.h"

#include "document/setup_node.h"

#include "storage_ids.h"

#include "maths/language/vlx_displaybuilder.h"
#include "maths/language/vlx_formulareader.h"
#include "maths/language/vlx_mathexception.h"

#include <cstdint>
#include <optional>

using vlx::ObsidiaMath::FormulaTerm;

namespace {

// Input references of a channel item; the sensor is 65.
constexpr std::uint16_t FirstInputReference = 1;
constexpr std::uint16_t LastInputReference = 64;
// The type id "in_type" stands for when the attribute is absent: an output channel.
constexpr std::uint16_t DefaultCaseInputType = TID_OUTPUT;

std::optional<double> storedDouble(SetupItem& item, std::uint16_t vid)
{
    double value = 0.0;
    if (!item.getValueTP(vid, value))
        return std::nullopt;
    return value;
}

std::optional<std::uint16_t> storedWord(SetupItem& item, std::uint16_t vid)
{
    std::uint16_t value = 0;
    if (!item.getValueTP(vid, value))
        return std::nullopt;
    return value;
}

// Writes only what differs, so an unchanged formula records nothing.
void storeWord(SetupItem& item, std::uint16_t vid, std::uint16_t value)
{
    if (storedWord(item, vid) != value)
        item.insertValueT(vid, value);
}

void writeTerm(SetupItem& child, const FormulaTerm& term)
{
    if (term.code > vlx::ObsidiaMath::ConstantTerm)
        return;
    if (term.code == vlx::ObsidiaMath::ConstantTerm) {
        // A stored NaN compares unequal and is rewritten.
        if (storedDouble(child, VID_DOUBLE) != term.value)
            child.insertValueT(VID_DOUBLE, term.value);
        child.deleteValue(VID_OPERATOR);
        return;
    }
    // Inputs are stored as operator 0: the display numbers them by their order of appearance.
    storeWord(child, VID_OPERATOR, term.code < 1 ? std::uint16_t{0} : static_cast<std::uint16_t>(term.code));
    child.deleteValue(VID_DOUBLE);
}

} // namespace

// ---- Maths ----

kelm::String mathScriptText(SetupItem& sensor)
{
    if (kelm::String text = sensor.getString(VID_MATH_FUNCTION_SRC); !text.isEmpty())
        return text;
    if (kelm::String text = sensor.getString(VID_LONG_VARSTR); !text.isEmpty())
        return text;
    vlx::ObsidiaMath::SensorInfoRecord record;
    record.loadFormula(sensor.storageItem());
    try {
        vlx::ObsidiaMath::AstContext context;
        if (!vlx::ObsidiaMath::FormulaTermReader::readFormula(record, context).ok)
            return {};
        kelm::String text;
        // Exact literals, so that reading the script back gives the same constants.
        context.toText(text, &record.inputNames, true);
        return text;
    } catch (const vlx::MathVMException&) {
        return {};
    }
}

bool applyMathScript(SetupItem& sensor, const kelm::String& script)
{
    vlx::ObsidiaMath::AstContext context;
    const vlx::MathParseResult result = vlx::ObsidiaMath::compileDisplayMaths(script, context, nullptr);
    if (!result.ok || !context.errors().empty())
        return false;
    std::vector<FormulaTerm> terms;
    try {
        context.toTerms(terms);
    } catch (const vlx::MathVMException&) {
        // A tree the display cannot express keeps the terms it had.
        return false;
    }
    writeFormulaTerms(sensor, terms);
    return true;
}

void writeFormulaTerms(SetupItem& sensor, const std::vector<FormulaTerm>& terms)
{
    const kelm::RCPtr<SetupGroup> group = sensor.childGroup(TID_GROUP, true);
    if (!group)
        return;
    const auto count = static_cast<std::int32_t>(terms.size());
    while (group->size() > count)
        group->removeAt(group->size() - 1);
    while (group->size() < count) {
        if (!group->insertAt(-1))
            return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        if (const kelm::RCPtr<SetupItem> child = group->itemAt(i))
            writeTerm(*child, terms[static_cast<std::size_t>(i)]);
    }
}

void MathSensorProperties::serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const
{
    kelm::String text;
    if (!archive.isLoading()) {
        // Written also when empty: an empty script is a script.
        text = mathScriptText(sensor);
        archive.serializeChild(L"script", text);
        return;
    }
    if (!archive.serializeChild(L"script", text))
        return;
    storeSetting(script, sensor, text);
    // The terms are rebuilt even when the text was stored already: they may be stale.
    applyMathScript(sensor, text);
}

void MathSensorProperties::serializeChannel(kelm::ArchiveXmlDoc&, SetupItem&) const {}

// ---- Case ----

void CaseSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void CaseSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    if (!archive.isLoading()) {
        const kelm::RCPtr<SetupGroup> cases = channel.childGroup(TID_GROUP, false);
        const std::int32_t count = cases ? cases->size() : 0;
        for (std::int32_t index = 0; index < count; ++index) {
            const kelm::RCPtr<SetupItem> entry = cases->itemAt(index);
            const auto n = static_cast<std::uint16_t>(index + 1);
            double out = static_cast<double>(index);
            if (entry)
                out = storedDouble(*entry, VID_DOUBLE).value_or(out);
            kelm::String in;
            if (const kelm::RCPtr<SetupItem> source = channel.getReference(n))
                in = source->getString(VID_NAME);
            std::uint16_t inType = 0;
            if (const kelm::RCPtr<SetupItem> record = channel.findLocalUInt16(TID_REFERENCE, VID_RID, n))
                inType = storedWord(*record, VID_REF).value_or(0);

            const kelm::ArchiveElement element(archive, L"case");
            archive.serializeAttribute(L"in", in);
            if (inType != DefaultCaseInputType)
                archive.serializeAttribute(L"in_type", inType);
            archive.serializeAttribute(L"out", out);
        }
        return;
    }

    // The cases and the inputs are one list: old inputs left behind would give a re-read
    // channel duplicate reference ids and inputs no case uses.
    for (std::int32_t index = channel.childCount(TID_REFERENCE) - 1; index >= 0; --index) {
        const kelm::RCPtr<SetupItem> record = channel.childAt(TID_REFERENCE, index);
        const std::optional<std::uint16_t> rid = record ? storedWord(*record, VID_RID) : std::nullopt;
        if (rid && *rid >= FirstInputReference && *rid <= LastInputReference)
            channel.removeChild(TID_REFERENCE, index);
    }
    const kelm::RCPtr<SetupGroup> cases = channel.childGroup(TID_GROUP, true);
    if (!cases)
        return;
    cases->removeAll();

    kelm::ArchiveChildElementCursor cursor(L"case", archive);
    std::uint16_t n = 0;
    while (cursor.nextChildElement()) {
        ++n;
        kelm::String in;
        std::uint16_t inType = DefaultCaseInputType;
        double out = 0.0;
        archive.serializeAttribute(L"in", in);
        archive.serializeAttribute(L"in_type", inType);
        archive.serializeAttribute(L"out", out);
        if (n > LastInputReference)
            continue;
        if (const kelm::RCPtr<SetupItem> entry = cases->insertAt(-1))
            entry->insertValueT(VID_DOUBLE, out);
        if (const kelm::RCPtr<SetupItem> record = channel.insertChild(TID_REFERENCE, -1)) {
            record->insertValueT(VID_RID, n);
            record->insertValueT(VID_REF, inType);
            record->setString(VID_NAME, in);
        }
    }
}
