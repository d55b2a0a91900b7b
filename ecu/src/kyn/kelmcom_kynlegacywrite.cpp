// The writers of KYN files V3.06 and V3.09 to V3.12: the header, the preface of the version and
// each list in the record form its readers take.
#include "archive/kelmcom_kynarchive.h"
#include "kyn/kelmcom_kyncounts.h"
#include "model/kelmcom_comstring.h"
#include "model/kelmcom_datastream.h"
#include "model/kelmcom_ecufixed.h"
#include "model/kelmcom_enumeration.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_region.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_userscalar.h"

#include "base/kelm_string.h"
#include "text/kelm_stringconvert.h"

#include <cstddef>
#include <cstdint>

namespace kelmcom {

namespace {

// These are the archive's own version numbers, one above the minor number: 3.06 is 7, 3.12 is 13.
// They rise with the version, so the writer can test them with >= and <.
constexpr int V306 = 7;
constexpr int V309 = 10;
constexpr int V310 = 11;
constexpr int V312 = 13;

// The readers take the counts as signed.
constexpr std::uint32_t MaxCount = 32767;
// The log map count goes out as one byte and the other counts as two, which makes the signed
// limits 127 and 32767.
constexpr std::uint32_t MaxLogMapCount = 127;

// Text 1 goes last because its length is written straight after the four references.
constexpr std::size_t FixedTextOrder[] = {0, 2, 3, 1};

void writeRef(const EcuObject& object, KynArchive& archive)
{
    DataRef ref = object.ref();
    writeDataRefComCode(ref, archive);
}

void write16(KynArchive& archive, std::uint32_t value)
{
    // The cast keeps the low 16 bits, so 65537 would go out as 1; list counts are held to 32767
    // beforehand.
    auto word = static_cast<std::uint16_t>(value);
    archive.transfer16(word);
}

void write8(KynArchive& archive, std::uint32_t value)
{
    auto byte = static_cast<std::uint8_t>(value);
    archive.transfer8(byte);
}

// The ECU text record of V3.06 to V3.08: the 75-byte core, then the length at position 78.
void writeEcuTextV306(const EcuString& text, KynArchive& archive)
{
    // The text borrows the record core of a temporary ComString; of its flags only signed and
    // read-only are carried over.
    legacy::ComString carrier;
    carrier.setDocument(text.document());
    carrier.setName(text.displayName(nullptr));
    carrier.setRef(text.ref());
    carrier.setFlags(text.flags() & (EcuObject::FlagSigned | EcuObject::FlagReadOnly));
    carrier.writeV306(archive);
    archive.transferPadding(3);
    write16(archive, text.length());
}

// Hands each item to write in list order. The cast is unchecked, so the Item named by the caller
// must be the type the list really holds.
template <class Item, class Write>
void writeList(const KynItemList& list, Write write)
{
    for (const auto& item : list)
        write(static_cast<Item&>(*item));
}

} // namespace

// One sequence serves all five versions; the archive's version picks the optional fields and the
// record form of each list. Fields go out strictly in statement order, so moving a statement moves
// its bytes in the file.
bool Kyn::writeLegacy(KynArchive& archive)
{
    const int version = archive.version();
    const bool withEnumerations = version >= V309;
    // The counts are checked before writeHeader, ahead of any output of this function.
    // Enumerations and log maps are checked only from V3.09 on, since V3.06 gets neither.
    refuseOversizedList(L"regions", static_cast<std::size_t>(regions.size()), MaxCount);
    refuseOversizedList(L"parameters", static_cast<std::size_t>(parameters.size()), MaxCount);
    refuseOversizedList(L"options", static_cast<std::size_t>(options.size()), MaxCount);
    refuseOversizedList(L"tables", static_cast<std::size_t>(tables.size()), MaxCount);
    refuseOversizedList(L"maps", static_cast<std::size_t>(maps.size()), MaxCount);
    refuseOversizedList(L"user scalars", static_cast<std::size_t>(userScalars.size()), MaxCount);
    refuseOversizedList(L"ECU texts", static_cast<std::size_t>(ecuStrings.size()), MaxCount);
    if (withEnumerations) {
        refuseOversizedList(L"enumerations", static_cast<std::size_t>(enumerations.size()), MaxCount);
        refuseOversizedList(L"log maps", static_cast<std::size_t>(logMaps.size()), MaxLogMapCount);
    }

    archive.writeHeader();
    // The transfers work on local copies, which keeps the document's own strings out of their
    // reach.
    kelm::String name = ecuName;
    kelm::String versionText = ecuVersion;
    archive.transferFixedAnsiText(name, EcuNameWidth);
    archive.transferFixedAnsiText(versionText, EcuVersionWidth);
    for (std::size_t i = 0; i < 3; ++i)
        writeRef(registers[i], archive);
    writeRef(logBuffer, archive);
    write16(archive, logBuffer.length());
    for (std::size_t text : FixedTextOrder)
        writeRef(fixedTexts[text], archive);
    write16(archive, fixedTexts[1].length());
    // Present from V3.10 on, this byte reduces the write size to yes or no: a size of 1 gives 0, a
    // size of 2 or more gives 1.
    if (version >= V310)
        write8(archive, protocol.maxWriteSize >= 2 ? 1 : 0);
    // These counts stand together ahead of the records, and in a different order: user scalars are
    // counted sixth but written second.
    for (const KynItemList* list : {&regions, &parameters, &options, &tables, &maps, &userScalars, &ecuStrings})
        write16(archive, static_cast<std::uint32_t>(list->size()));
    if (withEnumerations)
        write16(archive, static_cast<std::uint32_t>(enumerations.size()));
    write8(archive, trimsEnabled);
    // A flag without a stream would announce a record that never follows.
    const bool withStream = hasDataStream != 0 && dataStream();
    write8(archive, withStream ? 1 : 0);

    // Only V3.10 and V3.12 keep a twentieth name character of a region.
    const bool fullRegionNames = version == V310 || version == V312;
    writeList<Region>(regions, [&](Region& region) {
        if (fullRegionNames)
            region.serialize(archive);
        else
            region.writeLegacy(archive);
    });
    writeList<UserScalar>(userScalars, [&](UserScalar& scalar) {
        if (version == V306)
            scalar.writeV306(archive);
        else
            scalar.serialize(archive);
    });
    if (withEnumerations)
        writeList<Enumeration>(enumerations, [&](Enumeration& enumeration) { enumeration.write(archive); });
    writeList<EcuString>(ecuStrings, [&](EcuString& text) {
        if (version == V306)
            writeEcuTextV306(text, archive);
        else
            text.serializeLegacy(archive);
    });
    // Parameters have three forms: one for V3.06, one shared by V3.09 to V3.11, and one for V3.12.
    writeList<Parameter>(parameters, [&](Parameter& parameter) {
        if (version == V306)
            parameter.writeV306(archive);
        else if (version < V312)
            parameter.writeV309(archive);
        else
            parameter.serialize(archive);
    });
    writeList<Option>(options, [&](Option& option) {
        if (version == V306)
            option.writeV306(archive);
        else
            option.serialize(archive);
    });
    writeList<Table>(tables, [&](Table& table) {
        if (version == V306)
            table.writeV306(archive);
        else
            table.serialize(archive);
    });
    writeList<Map>(maps, [&](Map& map) {
        if (version == V306)
            map.writeV306(archive);
        else
            map.serialize(archive);
    });
    if (withStream) {
        // The older readers build the stream without a function table and read none.
        DataStream stream(*dataStream());
        // The warning must come before the flag is cleared below, as it tests that same flag.
        // Clearing it on the copy leaves the document's stream as it was.
        if (stream.hasFunctionTable && stream.table)
            archive.warning(
                kelm::translate(L"Data stream function tables cannot be saved in kyn files before version 3.15"));
        stream.hasFunctionTable = false;
        if (version == V306) {
            // The record of V3.03 to V3.08: the core, then the element count at position 78.
            stream.writeV306(archive);
            archive.transferPadding(3);
            write16(archive, stream.streamAxis().count);
        } else {
            stream.serializeKyn(archive);
        }
    }
    // V3.06 ends with the data stream; the security block and the log maps belong to V3.09 and
    // later.
    if (version == V306)
        return true;

    // The byte is written either way, but the character references follow only when it is 1.
    write8(archive, security.enabled() ? 1 : 0);
    if (security.enabled())
        for (int i = 0; i < Security::CharacterCount; ++i) {
            DataRef ref = security.at(i)->ref();
            // Before V3.12 the characters go through the reference writer that warns about an
            // address extension.
            if (version == V312)
                writeDataRefComCode(ref, archive);
            else
                writeDataRef(ref, archive);
        }
    // Log maps carry their count right before their records, unlike the lists counted together
    // above.
    write8(archive, static_cast<std::uint32_t>(logMaps.size()));
    writeList<LogMap>(logMaps, [&](LogMap& map) { map.serializeKyn(archive); });
    return true;
}

// The five entry points run the same code: the version written comes from archive.version(), so
// the archive must already be set to the version the caller wants.
bool Kyn::writeV306(KynArchive& archive) { return writeLegacy(archive); }
bool Kyn::writeV309(KynArchive& archive) { return writeLegacy(archive); }
bool Kyn::writeV310(KynArchive& archive) { return writeLegacy(archive); }
bool Kyn::writeV311(KynArchive& archive) { return writeLegacy(archive); }
bool Kyn::writeV312(KynArchive& archive) { return writeLegacy(archive); }

} // namespace kelmcom
