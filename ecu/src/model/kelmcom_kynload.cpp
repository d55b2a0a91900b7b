// The header fields of a read definition, the identity scan of identity-only reads, and the
// fixed completion sequence after a full read.
#include "model/kelmcom_kyn.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_comtype.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_region.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_userscalar.h"

#include "base/kelm_string.h"
#include "data/kelm_jsonscanner.h"
#include "text/kelm_numbertext.h"
#include "units/kelm_units.h"
#include "units/kelm_unitsystem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelmcom {

namespace {

// An identity text is small: a cut never looks further than this from its hit, so a file of
// many hits is scanned in linear time.
constexpr std::size_t MaxIdentityCut = 64 * 1024;

constexpr std::string_view IdentityMarker = "IDENTITY";
constexpr std::string_view NameKey = "\"Name\":";

kelm::String trimmedCopy(kelm::String text)
{
    return text.trimBoth();
}

struct PinDefault
{
    int pin;
    const wchar_t* inputName;
    double pullup;
};

constexpr PinDefault PinDefaults[] = {
    {1, L"Knock 2", 0},
    {2, L"Knock", 0},
    {3, L"Oxygen 2", 47000},
    {4, L"Oxygen 1", 47000},
    {5, L"MAP", 47000},
    {6, L"Pedal 2", 47000},
    {7, L"Pedal 1", 47000},
    {8, L"Air Intake Temperature", 4700},
    {9, L"Active Throttle 2", 47000},
    {10, L"Active Throttle 1", 47000},
    {11, L"Coolant Temperature", 2200},
    {12, L"MAF", 47000},
    {13, L"IGSWT", 0},
    {14, L"PWR", 0},
    {15, L"", 4700},
    {16, L"", 4700},
    {17, L"", 4700},
    {18, L"Active Throttle 3", 47000},
    {19, L"Active Throttle 4", 47000},
};

struct SourceDefault
{
    const wchar_t* option;
    std::uint8_t pin;
};

constexpr SourceDefault SourceDefaults[] = {
    {L"AIT source", 8},
    {L"Coolant source", 11},
    {L"MAP source", 5},
    {L"MAP2 source", 5},
};

// The bytes of the JSON object that starts at begin, up to where its nesting closes; empty
// when the scanner fails or the data (or the cut's limit) ends first.
std::string_view cutObject(std::span<const std::uint8_t> data, std::size_t begin)
{
    kelm::JsonScanner scanner([](kelm::JsonScanEvent) {}, kelm::JsonTextBuffer::Fixed);
    const std::size_t end = std::min(data.size(), begin + MaxIdentityCut);
    bool opened = false;
    for (std::size_t at = begin; at < end; ++at) {
        if (scanner.step(data[at]) != kelm::JsonScanner::StepOk)
            return {};
        if (scanner.depth() > 0)
            opened = true;
        else if (opened)
            return {reinterpret_cast<const char*>(data.data()) + begin, at + 1 - begin};
    }
    return {};
}

std::size_t findBytes(std::span<const std::uint8_t> data, std::size_t from, std::string_view what)
{
    if (from > data.size())
        return std::string_view::npos;
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    return bytes.find(what, from);
}

// The identity scan over the markers in file order. For one marker, the hits before the first
// brace after it all start their cut at the marker; every later hit starts at the nearest brace
// before it, which does not depend on the marker. So each later marker needs at most one new
// cut, and the first hit with a cut among the later ones is found by one cursor that only
// moves forward: the whole scan stays linear in the data however many markers and hits it has.
class IdentityScan
{
    // The first hit at or after a position that only grows: each search starts behind the
    // last hit it gave.
    struct Hits
    {
        std::size_t hit = std::string_view::npos;
        bool known = false;

        std::size_t next(std::span<const std::uint8_t> data, std::size_t from)
        {
            if (from >= data.size())
                return std::string_view::npos;
            if (!known || (hit != std::string_view::npos && hit < from)) {
                hit = findBytes(data, from, NameKey);
                known = true;
            }
            return hit;
        }
    };

public:
    explicit IdentityScan(std::span<const std::uint8_t> data) : m_data(data) {}

    // The first non-empty cut of a hit at or after from; from only grows from call to call.
    std::string_view identityAfter(std::size_t from)
    {
        if (m_data.size() - from < NameKey.size())
            return {};
        const std::size_t brace = nextBrace(from);
        const std::size_t hit = m_hits.next(m_data, from);
        if (hit == std::string_view::npos)
            return {};
        if (hit < brace) {
            const std::string_view cut = cutAt(from);
            if (!cut.empty())
                return cut;
        }
        return firstCutFrom(m_hitsAfterBrace.next(m_data, brace));
    }

private:
    // The first non-empty cut of the hits from hit on, each starting at its nearest brace.
    std::string_view firstCutFrom(std::size_t hit)
    {
        if (hit == std::string_view::npos)
            return {};
        if (m_cursorHit == std::string_view::npos || hit > m_cursorHit) {
            m_cursorHit = hit;
            m_cursorCut = {};
            for (; m_cursorHit != std::string_view::npos; m_cursorHit = findBytes(m_data, m_cursorHit + 1, NameKey)) {
                m_cursorCut = cutAt(braceBefore(m_cursorHit));
                if (!m_cursorCut.empty())
                    break;
            }
            if (m_cursorHit == std::string_view::npos)
                m_cursorHit = m_data.size();
        }
        // Every hit between hit and the cursor had an empty cut.
        return m_cursorCut;
    }

    // The nearest brace before a hit that follows a brace; asked in growing order.
    std::size_t braceBefore(std::size_t hit)
    {
        for (; m_braceScan < hit; ++m_braceScan)
            if (m_data[m_braceScan] == '{')
                m_lastBrace = m_braceScan;
        return m_lastBrace;
    }

    std::size_t nextBrace(std::size_t from)
    {
        if (m_brace == std::string_view::npos || m_brace < from) {
            m_brace = findBytes(m_data, from, "{");
            if (m_brace == std::string_view::npos)
                m_brace = m_data.size();
        }
        return m_brace;
    }


    std::string_view cutAt(std::size_t start)
    {
        if (const auto known = m_cuts.find(start); known != m_cuts.end())
            return known->second;
        const std::string_view cut = cutObject(m_data, start);
        m_cuts.emplace(start, cut);
        return cut;
    }

    std::span<const std::uint8_t> m_data;
    std::size_t m_brace = std::string_view::npos;
    Hits m_hits;
    Hits m_hitsAfterBrace;
    std::size_t m_cursorHit = std::string_view::npos;
    std::string_view m_cursorCut;
    std::size_t m_braceScan = 0;
    std::size_t m_lastBrace = 0;
    std::unordered_map<std::size_t, std::string_view> m_cuts;
};

} // namespace

void Kyn::setEcuName(const kelm::String& name)
{
    ecuName = name;
    padNames();
    identity.setMember("Name", ecuName.toUtf8());
}

void Kyn::setEcuVersion(const kelm::String& version)
{
    ecuVersion = version;
    versionTextCache = kelm::String();
    padNames();
    identity.setMember("Version", ecuVersion.toUtf8());
}

void Kyn::setLegacyMaxWriteSize(std::uint8_t flag)
{
    if (protocol.id() == ProtocolSettings::Kelm13bitId)
        protocol.maxWriteSize = (flag != 0 ? 1 : 0) + 1;
}

bool Kyn::readIdentityOnly(const KynArchive& archive)
{
    const std::span<const std::uint8_t> data = archive.data();
    const std::string name = trimmedCopy(ecuName).toUtf8();
    const std::string version = trimmedCopy(ecuVersion).toUtf8();
    IdentityScan scan(data);
    std::size_t from = 0;
    while (data.size() - from >= IdentityMarker.size()) {
        const std::size_t marker = findBytes(data, from, IdentityMarker);
        if (marker == std::string_view::npos)
            return false;
        from = marker + IdentityMarker.size();
        const std::string_view cut = scan.identityAfter(from);
        if (cut.empty())
            continue;
        EcuIdentity found;
        found.parse(cut);
        const std::string* foundName = found.findText("Name");
        const std::string* foundVersion = found.findText("Version");
        if (foundName && foundVersion && *foundName == name && *foundVersion == version) {
            adoptIdentity(found);
            return true;
        }
    }
    return false;
}

void Kyn::completeLoad()
{
    // ECU-type defaults: two ECU types whose definitions leave out the wiring of their pins.
    const kelm::String typeName = trimmedCopy(ecuName);
    if (!a2lFlag && (typeName == L"BXQ16" || typeName == L"BXQ-HZ-1")) {
        if (KynItem* lambda = logMaps.find(L"Lambda", MatchOptions{true, true}))
            lambda->setProperty(L"target_map", L"Lambda Target");
        for (const PinDefault& row : PinDefaults) {
            const kelm::String pinName =
                kelm::String(L"Analog ") + (row.pin < 10 ? kelm::String(L"0") : kelm::String()) +
                kelm::String::number(row.pin);
            KynItem* parameter = parameters.find(pinName);
            if (!parameter)
                continue;
            const kelm::String inputName(row.inputName);
            if (!parameter->hasProperty(L"input_name") && !inputName.isEmpty())
                parameter->setProperty(L"input_name", inputName);
            if (!parameter->hasProperty(L"pullup"))
                parameter->setProperty(L"pullup", kelm::doubleToString(row.pullup));
        }
        std::vector<Option*> sources;
        for (const SourceDefault& row : SourceDefaults) {
            KynItem* item = options.find(row.option);
            Option* option = item ? item->asOption() : nullptr;
            if (!option || option->isParameterLinked()) {
                sources.push_back(nullptr);
                continue;
            }
            sources.push_back(option);
            if (!option->defaultRaw.empty())
                continue;
            if (option->ref().size == 1)
                option->defaultRaw = {row.pin};
            else if (option->ref().size == 2)
                option->defaultRaw = option->byteOrderSetting() == EcuObject::BigEndian
                                         ? std::vector<std::uint8_t>{0, row.pin}
                                         : std::vector<std::uint8_t>{row.pin, 0};
        }
        for (Option* option : sources)
            if (option && !option->hasProperty(L"a2d_in"))
                option->setProperty(L"a2d_in", L"1");
    }

    // The unit system: the standard quantities, the user's quantities and units over them, then
    // the definition's own units merged in.
    kelm::units::UnitSystem system;
    for (const kelm::units::UnitQuantity* quantity : userUnits) {
        kelm::units::UnitQuantity* target = system.predefined().quantity(quantity->id);
        if (!target)
            target = system.addPredefinedQuantity(*quantity);
        for (const kelm::units::Unit& unit : quantity->units) {
            target->removeUnit(unit);
            target->addUnit(unit);
        }
    }
    system.setUserUnits(unitsModel);
    unitSystem = kelm::units::makeUnitSystem(system);
    for (const auto& item : userScalars)
        item->resetCache();

    completeIdentity();

    KynItemList* const walk[] = {&options,      &parameters,   &tables,          &maps,
                                 &regions,      &userScalars,  &ecuStrings,      &logMaps,
                                 &enumerations, &parameterTables, &profiles,     &categories};
    for (KynItemList* list : walk) {
        int position = 0;
        for (const auto& item : *list)
            item->setPosition(position++);
    }

    readUnsecuredPages();

    for (const auto& item : userScalars)
        item->setEnabled(true);
    for (const KynItemList* list : {&tables, &maps})
        for (const auto& item : *list)
            static_cast<ComType&>(*item).resolveLinks();

    for (const KynItemList* list : walk)
        for (const auto& item : *list) {
            EcuObject* object = item->asEcuObject();
            if (!object)
                continue;
            const Region* region = regionFor(object->ref().address, object->ref().extension);
            const bool inCalibration = region && region->isEnabled() && region->regionKind <= 7 &&
                                       region->regionKind != 5;
            object->setFlags(inCalibration ? object->flags() | EcuObject::FlagInCalibration
                                           : object->flags() & ~EcuObject::FlagInCalibration);
        }

    for (const KynItemList* list : walk)
        for (const auto& item : *list)
            if (Option* option = optionAt(item->dynamicNameOption()))
                option->governsNames = true;

    for (const auto& region : regions)
        region->refreshLayout(nullptr);
    for (const KynItemList* list : walk)
        for (const auto& item : *list)
            item->refreshLayout(nullptr);
}

} // namespace kelmcom
