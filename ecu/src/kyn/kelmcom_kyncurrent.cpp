// The KYN body of V3.13 and V3.15 to V3.34: one element order for both directions, each
// element present from its version on.
#include "archive/kelmcom_kynarchive.h"
#include "kyn/kelmcom_kyncounts.h"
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
#include "data/kelm_archiveexception.h"
#include "text/kelm_stringconvert.h"
#include "units/kelm_unitsxml.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

namespace kelmcom {

namespace {

// Version indices are the minor number plus one for V3.xx: V3.15 is 16, V3.26 is 27. The version
// tests below compare these indices, not the digits in the header text.
constexpr int V315 = 16;
constexpr int V318 = 19;
constexpr int V322 = 23;
constexpr int V323 = 24;
constexpr int V324 = 25;
constexpr int V326 = 27;
constexpr int V333 = 34;
constexpr int V313 = 14;

// Index into registers of the ProdID reference. Registers 0 to 2 are stored in every version of
// this body, this one from V3.26 on.
constexpr int ProdIdRegister = 5;
// The largest value of a signed 16-bit count. A list of 32768 would be stored as -32768, which
// transferShortCount refuses on reading.
constexpr std::uint32_t MaxShortCount = 32767;
// Log maps are counted in one unsigned byte, so their limit is far below that of the other lists.
constexpr std::uint32_t MaxLogMapCount = 255;

// Fixed texts 1, 3, 4 and 2: the order of their references before V3.26.
constexpr std::size_t LegacyFixedTextOrder[] = {0, 2, 3, 1};
// Fixed texts 1, 3, 4, 2, 5 and 6 as whole texts from V3.26.
constexpr std::size_t FixedTextOrder[] = {0, 2, 3, 1, 4, 5};

// Works on a copy of the reference in both directions. The object is touched when reading alone,
// so writing a document leaves its references unchanged.
void transferRef(EcuObject& object, KynArchive& archive)
{
    DataRef reference = object.ref();
    writeDataRef(reference, archive);
    if (archive.isReading())
        object.setRef(reference);
}

// The count as its signed 16-bit field; a negative one marks a corrupt file.
std::int16_t transferShortCount(KynArchive& archive, const KynItemList& list)
{
    // When writing, the cast relies on writeCurrent having refused lists above MaxShortCount. When
    // reading, the list's own size plays no part and the count comes from the file.
    std::int16_t count = archive.isReading() ? 0 : static_cast<std::int16_t>(list.size());
    archive.transfer16(count);
    if (count < 0)
        throw kelm::ArchiveReadFailException();
    return count;
}

// Reading appends count new objects, each owned by the document before it reads itself;
// writing transfers the list's own.
template <class Item, class Transfer>
void transferItems(KynArchive& archive, KynItemList& list, int count, Transfer transfer)
{
    // Writing walks the list itself and ignores count, which is why writeCurrent passes 0
    // throughout. The static_cast requires that the list holds nothing but objects of type Item.
    if (!archive.isReading()) {
        for (const auto& item : list)
            transfer(static_cast<Item&>(*item));
        return;
    }
    // A count of 0 appends nothing. If a record throws halfway, the objects appended so far,
    // including the incomplete one, stay in the document's list.
    for (int i = 0; i < count; ++i) {
        KynItem* added = list.append(std::make_unique<Item>());
        transfer(static_cast<Item&>(*added));
    }
}

// A u32 count read is never trusted beyond the bytes that could back it.
std::uint32_t transferLongCount(KynArchive& archive, std::size_t size)
{
    // The size argument matters for writing only; the reading calls pass 0.
    std::uint32_t count = archive.isReading() ? 0 : static_cast<std::uint32_t>(size);
    archive.transfer32(count);
    // An entry takes at least one byte, so a count above the bytes left cannot be genuine: 5000
    // entries with 300 bytes remaining are refused before any object is created.
    if (archive.isReading() && count > archive.remaining())
        throw kelm::ArchiveReadFailException();
    return count;
}

bool hasQuantities(const kelm::units::UnitsModel& units)
{
    return units.begin() != units.end();
}

} // namespace

// Has two layouts. From V3.24 the members are stored one by one with the protocol settings; before
// that they are folded into a single string list, which has no place for the protocol. The Kyn
// body stores connections from V3.23 on, so there the list form serves V3.23 alone.
void Connection::serialize(KynArchive& archive)
{
    if (archive.version() >= V324) {
        archive.transferString(name);
        archive.transfer32(number);
        archive.transferStringList(texts);
        protocol.serialize(archive);
        return;
    }
    // The list form puts the name at entry 0, the number as decimal text at entry 1 and the texts
    // behind them: name "Main", number 3 and texts "a" and "b" become "Main", "3", "a", "b".
    std::vector<kelm::String> list;
    if (!archive.isReading()) {
        if (protocol.id() != ProtocolSettings::NoProtocolId)
            archive.warning(kelm::translate(L"Connection protocols cannot be stored in kyn files before version 3.24"));
        list.push_back(name);
        list.push_back(kelm::String::number(number));
        list.insert(list.end(), texts.begin(), texts.end());
    }
    archive.transferStringList(list);
    // Everything below unpacks the list into the members, which a write must leave alone.
    if (!archive.isReading())
        return;
    // The list may be shorter than a writer makes it. An empty one gives an empty name, and a list
    // without entry 1 leaves the number at 0.
    name = list.empty() ? kelm::String() : list[0];
    number = 0;
    if (list.size() >= 2) {
        // Digits up to the first other character; a text without leading digits is 0.
        bool ok = false;
        const std::uint32_t digits = kelm::StringToUInt32(list[1], &ok, 10);
        number = ok ? static_cast<std::int32_t>(digits) : 0;
    }
    // With fewer than three entries the range is empty and the texts are cleared; begin() + 2 on a
    // list of one entry would lie beyond its end.
    texts.assign(list.size() > 2 ? list.begin() + 2 : list.end(), list.end());
    // The list says nothing about a protocol, so one left from earlier content is reset rather
    // than kept.
    protocol = ProtocolSettings::ofId(ProtocolSettings::NoProtocolId);
}

// Reads V3.15 and later, the versions transferBody sends here. The elements have no tags or
// lengths of their own to resynchronise on, so each one must be read in the order writeCurrent
// stores it and under the same version test; one element skipped or added shifts everything after
// it.
bool Kyn::readCurrent(KynArchive& archive)
{
    const int version = archive.version();
    // The body starts at a fixed offset, so reading does not depend on where the header check left
    // the position.
    archive.setPosition(static_cast<std::uint32_t>(KynHeaderSize));
    // Signed versions hold the signature between header and name. It must be consumed even for an
    // identity-only read, as the name follows it directly.
    if (kynIsSigned(version))
        archive.read(signature.data(), signature.size());
    kelm::String name;
    kelm::String versionText;
    archive.transferFixedAnsiText(name, EcuNameWidth);
    archive.transferFixedAnsiText(versionText, EcuVersionWidth);
    setEcuName(name);
    setEcuVersion(versionText);
    completeIdentity();
    // Name and version are enough for this mode. Returning true counts as success in
    // Kyn::transfer, which then goes on to readIdentityOnly; false would make it throw.
    if ((archive.mode() & KynArchive::IdentityOnly) != 0)
        return true;

    if (kynIsSigned(version)) {
        opaqueRecords[0].serialize(archive);
        opaqueRecords[1].serialize(archive);
    }
    for (int i = 0; i < 3; ++i)
        transferRef(registers[static_cast<std::size_t>(i)], archive);
    transferRef(logBuffer, archive);
    // ProdID sits between the log buffer's reference and its length, not beside the other
    // registers.
    if (version >= V326)
        transferRef(registers[ProdIdRegister], archive);
    std::uint16_t logBufferLength = 0;
    archive.transfer16(logBufferLength);
    logBuffer.setLength(logBufferLength);
    // Before V3.26 the fixed texts are bare references, and a length is stored for text 2 alone,
    // after all four. From V3.26 each text brings its own record, and texts 5 and 6 join.
    if (version < V326) {
        for (std::size_t text : LegacyFixedTextOrder)
            transferRef(fixedTexts[text], archive);
        std::uint16_t length = 0;
        archive.transfer16(length);
        fixedTexts[1].setLength(length);
    } else {
        for (std::size_t text : FixedTextOrder)
            fixedTexts[text].serializeKyn(archive);
    }
    std::uint8_t wideWrites = 0;
    archive.transfer8(wideWrites);
    setLegacyMaxWriteSize(wideWrites);
    std::uint8_t bigEndian = 0;
    archive.transfer8(bigEndian);
    // The file holds a flag, the member a mode: nonzero becomes 2, zero becomes 1. writeCurrent
    // maps 2 back to 1 and any other mode to 0.
    endianMode = bigEndian != 0 ? 2 : 1;

    // The counts come together ahead of the records and in another order than these: parameters
    // are second among the counts but fifth among the records. They are kept in locals until their
    // list's turn comes.
    const int regionCount = transferShortCount(archive, regions);
    const int parameterCount = transferShortCount(archive, parameters);
    const int optionCount = transferShortCount(archive, options);
    const int tableCount = transferShortCount(archive, tables);
    const int mapCount = transferShortCount(archive, maps);
    const int userScalarCount = transferShortCount(archive, userScalars);
    const int textCount = transferShortCount(archive, ecuStrings);
    const int enumerationCount = transferShortCount(archive, enumerations);
    archive.transfer8(trimsEnabled);
    archive.transfer8(hasDataStream);
    const int parameterTableCount = transferShortCount(archive, parameterTables);

    transferItems<Region>(archive, regions, regionCount, [&](Region& item) { item.serialize(archive); });
    transferItems<UserScalar>(archive, userScalars, userScalarCount,
                              [&](UserScalar& item) { item.serialize(archive); });
    // Enumerations have a layout of their own before V3.18, with separate read and write methods;
    // from V3.18 one serialize serves both directions.
    transferItems<Enumeration>(archive, enumerations, enumerationCount, [&](Enumeration& item) {
        if (version < V318)
            item.read(archive);
        else
            item.serialize(archive);
    });
    transferItems<EcuString>(archive, ecuStrings, textCount, [&](EcuString& item) {
        item.setLength(0);
        if (version < V326)
            item.serializeLegacy(archive);
        else
            item.serializeKyn(archive);
    });
    transferItems<Parameter>(archive, parameters, parameterCount,
                             [&](Parameter& item) { item.serialize(archive); });
    transferItems<Option>(archive, options, optionCount, [&](Option& item) {
        item.governsNames = false;
        item.serialize(archive);
    });
    transferItems<Table>(archive, tables, tableCount, [&](Table& item) { item.serialize(archive); });
    transferItems<Map>(archive, maps, mapCount, [&](Map& item) { item.serialize(archive); });
    if (hasDataStream != 0) {
        // The stream is handed to the document first and then reads itself in place, as the list
        // items do.
        setDataStream(std::make_unique<DataStream>());
        dataStream()->serialize(archive);
    }
    security.serializeKyn(archive);
    // An unsigned byte cannot be negative, so this count needs no check of the kind
    // transferShortCount makes.
    std::uint8_t logMapCount = 0;
    archive.transfer8(logMapCount);
    transferItems<LogMap>(archive, logMaps, logMapCount, [&](LogMap& item) { item.serializeKyn(archive); });
    transferItems<ParameterTable>(archive, parameterTables, parameterTableCount,
                                  [&](ParameterTable& item) { item.serialize(archive); });

    // These elements need no version test here because they exist from V3.15, the oldest version
    // this reader gets. writeCurrent does test, since it also writes V3.13.
    archive.transferPair64(auxValues[0], auxValues[1]);
    archive.transferString(auxText);
    // A profile is stored as its name alone, so reading creates an otherwise default Profile for
    // each name.
    const std::uint32_t profileCount = transferLongCount(archive, 0);
    for (std::uint32_t i = 0; i < profileCount; ++i) {
        kelm::String profileName = archive.readString();
        KynItem* profile = profiles.append(std::make_unique<Profile>());
        profile->setName(profileName);
    }
    if (version >= V318)
        archive.transfer64(loggingSize);
    if (version >= V322) {
        // Unlike the lists above, categories have their count directly in front of their records,
        // as a 32-bit value.
        const std::uint32_t categoryCount = transferLongCount(archive, 0);
        transferItems<Category>(archive, categories, static_cast<int>(categoryCount),
                                [&](Category& item) { item.serialize(archive); });
    }
    if (version >= V323) {
        archive.transferList(connections, [](KynArchive& a, Connection& connection) { connection.serialize(a); });
        archive.transferList(blocks, [](KynArchive& a, std::vector<kelm::String>& block) { a.transferStringList(block); });
    }
    if (version >= V324) {
        protocol.serialize(archive);
        archive.transferString(auxText2);
    }
    if (version >= V333) {
        // Units travel as XML text. The model is cleared before the text is looked at, so a file
        // with an empty text ends up without user units instead of keeping earlier ones.
        const kelm::String unitsText = archive.readString();
        userUnits.clear();
        if (!unitsText.isEmpty())
            kelm::units::fromXml(userUnits, unitsText);
    }
    completeLoad();
    return true;
}

// Writes V3.13 and V3.15 onward in the order the readers expect, V3.13 being read back by
// readLegacy. Too long a list or too new a version is refused with an exception; members that an
// older version has no place for are mostly reported as warnings, and the file is written without
// them.
bool Kyn::writeCurrent(KynArchive& archive)
{
    const int version = archive.version();
    // Versions from V4.00 have a different body. The message shows the header text, or the bare
    // index when the version has none.
    if (version >= KynV4_00) {
        const char* header = kynVersionHeader(version);
        throw KynArchiveVersionNotSupportedException(header ? kelm::String(header) : kelm::String::number(version));
    }
    // Refused before the first byte: a count cut to its field would leave the records out of
    // step with it.
    refuseOversizedList(L"regions", static_cast<std::size_t>(regions.size()), MaxShortCount);
    refuseOversizedList(L"parameters", static_cast<std::size_t>(parameters.size()), MaxShortCount);
    refuseOversizedList(L"options", static_cast<std::size_t>(options.size()), MaxShortCount);
    refuseOversizedList(L"tables", static_cast<std::size_t>(tables.size()), MaxShortCount);
    refuseOversizedList(L"maps", static_cast<std::size_t>(maps.size()), MaxShortCount);
    refuseOversizedList(L"user scalars", static_cast<std::size_t>(userScalars.size()), MaxShortCount);
    refuseOversizedList(L"ECU texts", static_cast<std::size_t>(ecuStrings.size()), MaxShortCount);
    refuseOversizedList(L"enumerations", static_cast<std::size_t>(enumerations.size()), MaxShortCount);
    refuseOversizedList(L"parameter tables", static_cast<std::size_t>(parameterTables.size()), MaxShortCount);
    refuseOversizedList(L"log maps", static_cast<std::size_t>(logMaps.size()), MaxLogMapCount);

    archive.writeHeader();
    // The place of the signature is filled with padding; the signature member is not written.
    // Without these bytes the name would not be where readCurrent looks for it.
    if (kynIsSigned(version))
        archive.transferPadding(KynSignatureSize);
    // The archive's transfer calls take their values by reference because they also read, so the
    // write hands them local copies here and for the plain values further down.
    kelm::String name = ecuName;
    kelm::String versionText = ecuVersion;
    archive.transferFixedAnsiText(name, EcuNameWidth);
    archive.transferFixedAnsiText(versionText, EcuVersionWidth);
    if (kynIsSigned(version)) {
        opaqueRecords[0].serialize(archive);
        opaqueRecords[1].serialize(archive);
    }
    for (int i = 0; i < 3; ++i)
        transferRef(registers[static_cast<std::size_t>(i)], archive);
    transferRef(logBuffer, archive);
    if (version >= V326)
        transferRef(registers[ProdIdRegister], archive);
    else if (registers[ProdIdRegister].ref().hasAddress())
        archive.warning(kelm::translate(L"ProdID cannot be saved in kyn files before version 3.26"));
    std::uint16_t logBufferLength = logBuffer.length();
    archive.transfer16(logBufferLength);
    if (version < V326) {
        for (std::size_t text : LegacyFixedTextOrder)
            transferRef(fixedTexts[text], archive);
        std::uint16_t length = fixedTexts[1].length();
        archive.transfer16(length);
        // Texts 5 and 6 have no place in the older form. The warning is given for each of them
        // that has both an address and a length, so there may be two.
        for (std::size_t text : {std::size_t{4}, std::size_t{5}})
            if (fixedTexts[text].ref().hasAddress() && fixedTexts[text].length() != 0)
                archive.warning(kelm::translate(L"FeatureStat cannot be saved in kyn files before version 3.26"));
    } else {
        for (std::size_t text : FixedTextOrder)
            fixedTexts[text].serializeKyn(archive);
    }
    // The flag keeps one distinction, sizes below 2 against 2 and more: a size of 4 is stored as
    // 1, the same as a size of 2.
    std::uint8_t wideWrites = protocol.maxWriteSize >= 2 ? 1 : 0;
    archive.transfer8(wideWrites);
    std::uint8_t bigEndian = endianMode == 2 ? 1 : 0;
    archive.transfer8(bigEndian);

    // This order must stay that of the counts in readCurrent; a swap would still write without
    // error and would be noticed only when reading.
    for (const KynItemList* list : {&regions, &parameters, &options, &tables, &maps, &userScalars, &ecuStrings,
                                    &enumerations})
        transferShortCount(archive, *list);
    archive.transfer8(trimsEnabled);
    // A flag without a stream would announce a record that never follows.
    std::uint8_t streamFlag = hasDataStream != 0 && dataStream() ? 1 : 0;
    archive.transfer8(streamFlag);
    transferShortCount(archive, parameterTables);

    transferItems<Region>(archive, regions, 0, [&](Region& item) { item.serialize(archive); });
    transferItems<UserScalar>(archive, userScalars, 0, [&](UserScalar& item) { item.serialize(archive); });
    transferItems<Enumeration>(archive, enumerations, 0, [&](Enumeration& item) {
        if (version < V318)
            item.write(archive);
        else
            item.serialize(archive);
    });
    transferItems<EcuString>(archive, ecuStrings, 0, [&](EcuString& item) {
        if (version < V326)
            item.serializeLegacy(archive);
        else
            item.serializeKyn(archive);
    });
    transferItems<Parameter>(archive, parameters, 0, [&](Parameter& item) { item.serialize(archive); });
    transferItems<Option>(archive, options, 0, [&](Option& item) { item.serialize(archive); });
    transferItems<Table>(archive, tables, 0, [&](Table& item) { item.serialize(archive); });
    transferItems<Map>(archive, maps, 0, [&](Map& item) { item.serialize(archive); });
    if (streamFlag != 0) {
        // The V3.13 record goes through serializeKyn on a copy, so clearing the function table
        // flag does not alter the document. readDataStream for V3.13 reads one fixed record and
        // goes straight on to the security flag, so extra bytes would be taken for that flag.
        if (version == V313) {
            // The V3.13 reader takes no function table after the stream's record.
            DataStream stream(*dataStream());
            if (stream.hasFunctionTable)
                archive.warning(
                    kelm::translate(L"Data stream function tables cannot be saved in kyn files before version 3.15"));
            stream.hasFunctionTable = false;
            stream.serializeKyn(archive);
        } else {
            dataStream()->serialize(archive);
        }
    }
    security.serializeKyn(archive);
    // The cast loses nothing, as lists above 255 log maps were refused before the header was
    // written.
    std::uint8_t logMapCount = static_cast<std::uint8_t>(logMaps.size());
    archive.transfer8(logMapCount);
    transferItems<LogMap>(archive, logMaps, 0, [&](LogMap& item) { item.serializeKyn(archive); });
    transferItems<ParameterTable>(archive, parameterTables, 0, [&](ParameterTable& item) { item.serialize(archive); });

    // A V3.13 body ends with the parameter tables, and readLegacy reads nothing beyond them.
    if (version >= V315) {
        std::uint64_t first = auxValues[0];
        std::uint64_t second = auxValues[1];
        archive.transferPair64(first, second);
        kelm::String text = auxText;
        archive.transferString(text);
        transferLongCount(archive, static_cast<std::size_t>(profiles.size()));
        for (const auto& profile : profiles)
            archive.writeString(profile->name());
    }
    // A size of 0 equals having none, so older versions lose nothing then and no warning is given.
    if (version >= V318) {
        std::uint64_t size = loggingSize;
        archive.transfer64(size);
    } else if (loggingSize != 0) {
        archive.warning(kelm::translate(L"Logging size cannot be saved in kyn files before version 3.18"));
    }
    if (version >= V322) {
        transferLongCount(archive, static_cast<std::size_t>(categories.size()));
        transferItems<Category>(archive, categories, 0, [&](Category& item) { item.serialize(archive); });
    } else if (!categories.empty()) {
        archive.warning(kelm::translate(L"Categories cannot be saved in kyn files before version 3.22"));
    }
    if (version >= V323) {
        // Copied whole because transferList and the serialize calls work on modifiable elements.
        // For V3.23 Connection::serialize also warns here about each connection that has a
        // protocol.
        std::vector<Connection> connectionCopy = connections;
        archive.transferList(connectionCopy, [](KynArchive& a, Connection& connection) { connection.serialize(a); });
        std::vector<std::vector<kelm::String>> blockCopy = blocks;
        archive.transferList(blockCopy, [](KynArchive& a, std::vector<kelm::String>& block) { a.transferStringList(block); });
    }
    if (version >= V324) {
        ProtocolSettings settings = protocol;
        settings.serialize(archive);
        kelm::String text = auxText2;
        archive.transferString(text);
    }
    // A model without quantities is stored as an empty text, which readCurrent takes as no units
    // without calling the XML parser.
    if (version >= V333)
        archive.writeString(hasQuantities(userUnits) ? kelm::units::toXml(userUnits) : kelm::String());
    else if (hasQuantities(userUnits))
        archive.warning(kelm::translate(L"User defined units can't be stored in KYN file versions prior to 3.33"));
    return true;
}

} // namespace kelmcom
