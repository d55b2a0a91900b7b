// Definition documents for the KYN tests and the fuzz seeds: a document with objects of every
// kind, memory writes and reads through the dispatch, and the one comparison of two documents
// (their writes at a version, and what the completion derives).
#pragma once

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_category.h"
#include "model/kelmcom_datastream.h"
#include "model/kelmcom_ecufixed.h"
#include "model/kelmcom_enumeration.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_parametertable.h"
#include "model/kelmcom_profile.h"
#include "model/kelmcom_region.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_userscalar.h"

#include "base/kelm_string.h"
#include "units/kelm_unitsxml.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kelmcom::testing {

// Each number is one more than the last two digits of its name: KynV313 is 14, KynV320 is 21. They
// rise with the version, so the tests below can use >= to mean "this version or a later one".
constexpr int KynV313 = 14;
constexpr int KynV315 = 16;
constexpr int KynV320 = 21;
constexpr int KynV321 = 22;
constexpr int KynV322 = 23;
constexpr int KynV323 = 24;
constexpr int KynV324 = 25;
constexpr int KynV325 = 26;
constexpr int KynV326 = 27;
constexpr int KynV330 = 31;
constexpr int KynV331 = 32;
constexpr int KynV334 = 35;

struct WrittenKyn
{
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> warnings;
};

// The document is not const because transfer serves both directions: the archive, not the
// document, decides whether members are written or read. The listener is connected before the
// transfer, as a warning raised earlier would otherwise be missed.
inline WrittenKyn writeKyn(Kyn& document, int version)
{
    KynArchive archive;
    archive.setVersion(version);
    WrittenKyn out;
    archive.warningSignal().connect([&out](const kelm::String& text) { out.warnings.push_back(text.toUtf8()); });
    document.transfer(archive);
    out.bytes = archive.finish();
    return out;
}

// Takes the bytes by value, so a caller can keep its own copy or move it in. No version is set on
// the archive here, unlike in writeKyn.
inline void readKyn(Kyn& document, std::vector<std::uint8_t> bytes, std::uint32_t mode = KynArchive::Reading)
{
    KynArchive archive(std::move(bytes), mode);
    document.transfer(archive);
}

// The list takes ownership, so the returned reference lasts only as long as the list keeps the
// item. The cast relies on append handing back the very item it was given, which is why Item must
// be the type created here.
template <class Item>
Item& appendItem(KynItemList& list, const wchar_t* name)
{
    auto* item = static_cast<Item*>(list.append(std::make_unique<Item>()));
    item->setName(name);
    return *item;
}

// Objects of every kind; the members a version cannot hold are left out, so the document
// writes at that version without a warning.
inline void fillSampleDocument(Kyn& document, int version)
{
    document.setEcuName(L"SAMPLE");
    document.setEcuVersion(L"0.1");
    document.endianMode = 1;
    document.trimsEnabled = 1;
    document.registers[0].setRef({0x10, 1, 0});
    document.registers[1].setRef({0x11, 1, 0});
    document.logBuffer.setRef({0x200, 1, 0});
    document.logBuffer.setLength(64);
    document.fixedTexts[1].setRef({0x300, 1, 0});
    document.fixedTexts[1].setLength(16);

    // The end address is the last one inside the region: 0x1000 + 0x1000 - 1 = 0x1FFF, and for the
    // next region 0x4000 + 0x1000 - 1 = 0x4FFF. Change start, size and end together.
    auto& calibration = appendItem<Region>(document.regions, L"Calibration");
    calibration.size = 0x1000;
    calibration.start = {0x1000, 1, 0};
    calibration.end = {0x1FFF, 1, 0};
    auto& code = appendItem<Region>(document.regions, L"Code");
    code.size = 0x1000;
    code.start = {0x4000, 1, 0};
    code.end = {0x4FFF, 1, 0};
    code.regionKind = 8;

    auto& scalar = appendItem<UserScalar>(document.userScalars, L"Pressure");
    scalar.setGain(kelm::NumberValue::fromDouble(2.0));
    auto& states = appendItem<Enumeration>(document.enumerations, L"States");
    states.entries.push_back({kelm::NumberValue(0, kelm::NumberValue::Int32), L"Off"});
    states.entries.push_back({kelm::NumberValue(1, kelm::NumberValue::Int32), L"On"});
    auto& text = appendItem<EcuString>(document.ecuStrings, L"Serial");
    text.setRef({0x1100, 1, 0});
    text.setLength(12);

    // Boost at 0x1010 lies in the Calibration region and Idle at 0x4010 in the Code region, so the
    // sample has a parameter in each.
    auto& boost = appendItem<Parameter>(document.parameters, L"Boost");
    boost.setRef({0x1010, 2, 0});
    boost.multiplier = 0.5;
    auto& idle = appendItem<Parameter>(document.parameters, L"Idle");
    idle.setRef({0x4010, 1, 0});
    auto& mode = appendItem<Option>(document.options, L"Mode");
    mode.setRef({0x1020, 1, 0});
    // Refers to an enumeration by index. 0 is States as long as the list was empty on entry, so an
    // enumeration appended before it would change what this option points to.
    mode.setEnumerationRef(0);
    auto& curve = appendItem<Table>(document.tables, L"Curve");
    curve.setRef({0x1200, 1, 0});
    curve.tableAxis().count = 8;
    auto& fuel = appendItem<Map>(document.maps, L"Fuel");
    fuel.setRef({0x1400, 1, 0});
    fuel.xAxis().count = 4;
    fuel.yAxis().count = 4;

    document.hasDataStream = 1;
    // The stream is filled in before it is handed over, because the local pointer is empty after
    // the move. The hasDataStream flag is set by hand next to it, and the two belong together.
    auto stream = std::make_unique<DataStream>();
    stream->setName(L"Stream");
    stream->setRef({0x1800, 2, 0});
    document.setDataStream(std::move(stream));
    document.security.setEnabled(true);

    auto& learn = appendItem<LogMap>(document.logMaps, L"Learn");
    learn.setMapBase(0);
    auto& group = appendItem<ParameterTable>(document.parameterTables, L"Group");
    // The count passed below must match this array. The indices 0 and 1 fit the two parameters
    // appended above, Boost and Idle.
    const std::int16_t members[] = {0, 1};
    group.setParameters(2, members);

    // The version blocks add up instead of excluding each other. Version 25 (KynV324) passes the
    // tests for 16, 23, 24 and 25 but not the one for 27, so it gets everything except the last
    // block.
    if (version >= KynV315) {
        document.auxValues = {7, 9};
        document.auxText = L"aux";
        appendItem<Profile>(document.profiles, L"Road");
    }
    if (version >= KynV322)
        appendItem<Category>(document.categories, L"Engine");
    if (version >= KynV323) {
        document.loggingSize = 4096;
        Connection link;
        link.name = L"Serial";
        link.number = 3;
        link.texts = {L"COM1"};
        link.protocol = ProtocolSettings::ofId(ProtocolSettings::NoProtocolId);
        document.connections.push_back(link);
        document.blocks.push_back({L"UNSECURE_PAGES", L"0x10"});
        document.blocks.push_back({L"NOTES", L"kept", L"as is"});
    }
    if (version >= KynV324) {
        document.protocol = ProtocolSettings::ofId(ProtocolSettings::KelmExtendedId);
        document.protocol.maxReadSize = 64;
        document.protocol.maxWriteSize = 8;
        document.auxText2 = L"aux2";
        // There is a connection to change, because a version of at least 25 has also passed the
        // test for 24 that pushed one. At exactly 24 the connection keeps the NoProtocolId
        // settings.
        document.connections.front().protocol = ProtocolSettings::ofId(ProtocolSettings::XcpId);
    }
    if (version >= KynV326) {
        document.registers[5].setRef({0x20, 2, 0});
        document.fixedTexts[4].setRef({0x320, 1, 0});
        document.fixedTexts[4].setLength(4);
    }
}

// The space after each number keeps neighbours apart: positions 1 and 12 give "1 12 ", while 11
// and 2 give "11 2 ". An empty list gives an empty text, and lists of different lengths give
// different texts.
inline std::string positionsOf(const KynItemList& list)
{
    std::string out;
    for (const auto& item : list)
        out += std::to_string(item->position()) + " ";
    return out;
}

// Empty when the two documents write the same bytes at the version and agree in what the
// completion derives; otherwise the first difference found.
inline std::string documentDifference(Kyn& first, Kyn& second, int version)
{
    // The checks don't stop at the first mismatch: each adds its own line and the next still runs,
    // so one result can report several differences.
    std::ostringstream out;
    if (first.ecuName != second.ecuName || first.ecuVersion != second.ecuVersion)
        out << "header names differ\n";
    if (first.identity.toText() != second.identity.toText())
        out << "identity " << first.identity.toText() << " vs " << second.identity.toText() << "\n";
    // Sizes are compared first because the loop indexes the second list with the bounds of the
    // first.
    if (first.unsecuredPages.size() != second.unsecuredPages.size())
        out << "unsecured pages differ\n";
    else
        for (std::size_t i = 0; i < first.unsecuredPages.size(); ++i)
            if (!(first.unsecuredPages[i] == second.unsecuredPages[i]))
                out << "unsecured page " << i << " differs\n";
    // Both arrays must name the lists in the same order, since they are compared by index. The
    // message gives that index, so "positions of list 1 differ" is about the parameters. A new
    // list has to go into both arrays at the same place.
    const KynItemList* firstLists[] = {&first.options, &first.parameters, &first.tables, &first.maps,
                                       &first.regions, &first.userScalars, &first.ecuStrings, &first.logMaps,
                                       &first.enumerations, &first.parameterTables, &first.profiles, &first.categories};
    const KynItemList* secondLists[] = {&second.options, &second.parameters, &second.tables, &second.maps,
                                        &second.regions, &second.userScalars, &second.ecuStrings, &second.logMaps,
                                        &second.enumerations, &second.parameterTables, &second.profiles,
                                        &second.categories};
    for (std::size_t i = 0; i < std::size(firstLists); ++i)
        if (positionsOf(*firstLists[i]) != positionsOf(*secondLists[i]))
            out << "positions of list " << i << " differ\n";
    // Stops at the shorter list so that both lookups stay in range. A difference in length has
    // already shown up in the positions above.
    for (int i = 0; i < first.options.size() && i < second.options.size(); ++i)
        if (first.optionAt(i)->governsNames != second.optionAt(i)->governsNames ||
            first.optionAt(i)->defaultRaw != second.optionAt(i)->defaultRaw)
            out << "option " << i << " differs in its derived state\n";
    if (kelm::units::toXml(first.unitSystem->units()) != kelm::units::toXml(second.unitSystem->units()))
        out << "unit systems differ\n";
    // Both documents are written at the same version, or the bytes could differ for that reason
    // alone. Only the bytes are compared; the warnings of the two writes are not.
    const WrittenKyn firstBytes = writeKyn(first, version);
    const WrittenKyn secondBytes = writeKyn(second, version);
    if (firstBytes.bytes != secondBytes.bytes) {
        // Finds the first differing byte, testing both bounds before it indexes. When one write is
        // a prefix of the other, it ends at the shorter size: 100 and 104 bytes with equal
        // beginnings report byte 100.
        std::size_t at = 0;
        while (at < firstBytes.bytes.size() && at < secondBytes.bytes.size() &&
               firstBytes.bytes[at] == secondBytes.bytes[at])
            ++at;
        out << "writes differ from byte " << at << " (sizes " << firstBytes.bytes.size() << " and "
            << secondBytes.bytes.size() << ")\n";
    }
    return out.str();
}

} // namespace kelmcom::testing
