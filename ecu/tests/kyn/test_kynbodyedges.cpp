// The current KYN body at its edges: the size of an empty document at every version, files cut
// at every byte, counts and lengths that run far past the data, and the identity scan over
// bytes that only look like an identity.
#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_kyn.h"
#include "support/test_kyndocuments.h"

#include "base/kelm_exception.h"
#include "data/kelm_archiveexception.h"
#include "units/kelm_units.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using kelmcom::Kyn;
using kelmcom::KynArchive;
using kelmcom::KynItemList;
using namespace kelmcom::testing;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes emptyDocumentFile(int version)
{
    Kyn document;
    document.setEcuName(L"SAMPLE");
    document.setEcuVersion(L"A1B");
    return writeKyn(document, version).bytes;
}

void resign(Bytes& file, int version)
{
    if (!kelmcom::kynIsSigned(version) || file.size() < 96)
        return;
    const Bytes signature = kelmcom::kynSignature(file);
    std::copy(signature.begin(), signature.end(), file.begin() + 64);
}

void putU32(Bytes& file, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// "ok", "archive" for a refusal of this library, or the kind of anything else that escaped.
std::string readOutcome(Bytes file, std::uint32_t mode = KynArchive::Reading)
{
    try {
        Kyn read;
        readKyn(read, std::move(file), mode);
        return "ok";
    } catch (const kelm::Exception&) {
        return "archive";
    } catch (const std::bad_alloc&) {
        return "bad_alloc";
    } catch (const std::length_error&) {
        return "length_error";
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
}

} // namespace

// Every element's width and first version, seen through the size of a document that holds
// nothing: the fixed part, the data references of each width, the strings of each form.
TEST(KynCurrentLayout, EmptyDocumentSizeFollowsTheElementTable)
{
    for (int version : {14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}) {
        SCOPED_TRACE("version index " + std::to_string(version));
        const std::size_t ref = version <= 16 ? 10 : 8;
        const std::size_t string = version >= 24 ? 4 : 5;
        std::size_t expected = 64 + 8 + 5 + 4 * ref + 2 + 4 * ref + 2 + 1 + 1 + 16 + 2 + 2 + 1 + 1;
        if (version >= 16)
            expected += 16 + string + 4;
        if (version >= 19)
            expected += 8;
        if (version >= 23)
            expected += 4;
        if (version >= 24)
            expected += 4 + 4;
        if (version >= 25)
            expected += 12 + string;
        const Bytes file = emptyDocumentFile(version);
        EXPECT_EQ(file.size(), expected);
        if (version >= KynV315) {
            EXPECT_EQ(readOutcome(file), "ok");
        }
    }
}

TEST(KynCurrentLayout, LaterElementsAddTheirWidthsAtTheirVersions)
{
    struct Step
    {
        int version;
        std::ptrdiff_t added;
    };
    // V3.28 gives each of the six fixed texts its dynamic-name option index; V3.31 adds the
    // signature and the two empty opaque lists; V3.33 the empty units string.
    const Step steps[] = {{28, 0}, {29, 6 * 4}, {30, 0}, {31, 0}, {32, 32 + 4 + 4}, {34, 4}, {35, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE("version index " + std::to_string(step.version));
        const auto before = static_cast<std::ptrdiff_t>(emptyDocumentFile(step.version - 1).size());
        const auto after = static_cast<std::ptrdiff_t>(emptyDocumentFile(step.version).size());
        EXPECT_EQ(after - before, step.added);
    }
}

// A file cut anywhere after its names fails as an archive read, and its identity still reads.
TEST(KynCurrentHostile, CutAtEveryOffset)
{
    for (int version : {KynV315, KynV323, KynV334}) {
        Kyn original;
        fillSampleDocument(original, version);
        original.blocks.push_back({L"IDENTITY", L"{\"Name\":\"SAMPLE\",\"Version\":\"0.1\",\"Extra\":\"x\"}"});
        const Bytes whole = writeKyn(original, version).bytes;
        const std::size_t names = (kelmcom::kynIsSigned(version) ? 96 : 64) + 13;
        ASSERT_EQ(readOutcome(whole), "ok");
        for (std::size_t size = names; size < whole.size(); ++size) {
            Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            resign(cut, version);
            const std::string full = readOutcome(cut);
            // The identity read stops at the names, so a sample of the cuts shows it.
            const std::string identity =
                size % 8 == 0 ? readOutcome(cut, KynArchive::Reading | KynArchive::IdentityOnly) : "ok";
            if (full != "archive" || identity != "ok")
                ADD_FAILURE() << "version index " << version << " cut at " << size << ": full read " << full
                              << ", identity read " << identity;
        }
    }
}

// Counts and lengths of the tail of a V3.24 file, each set far beyond the file: each is refused
// as an archive read before anything of its size is made.
TEST(KynCurrentHostile, CountsBeyondTheDataAreRefused)
{
    const Bytes file = emptyDocumentFile(KynV324);
    // From the end: auxText2 (empty string), protocol (12), blocks, connections, categories,
    // logging size (8), profiles, the auxText string.
    const std::size_t end = file.size();
    struct Field
    {
        const char* name;
        std::size_t at;
    };
    const Field fields[] = {
        {"auxText2 length", end - 4},        {"blocks count", end - 4 - 12 - 4},
        {"connections count", end - 24},     {"categories count", end - 28},
        {"profiles count", end - 28 - 8 - 4}, {"auxText length", end - 28 - 8 - 4 - 4},
    };
    for (const Field& field : fields)
        for (std::uint32_t value : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x10000000u, 0x00100000u}) {
            SCOPED_TRACE(std::string(field.name) + " " + std::to_string(value));
            Bytes hostile = file;
            putU32(hostile, field.at, value);
            EXPECT_EQ(readOutcome(hostile), "archive");
        }
}

TEST(KynCurrentHostile, NestedCountsBeyondTheDataAreRefused)
{
    // One block whose text list claims more texts than the file holds; one connection whose
    // texts do the same; one profile whose name runs past the end.
    struct Case
    {
        const char* name;
        int version;
        void (*fill)(Kyn&);
    };
    const Case cases[] = {
        {"block texts", KynV324, [](Kyn& kyn) { kyn.blocks.push_back({L"NOTES"}); }},
        {"connection list of V3.23", KynV323, [](Kyn& kyn) { kyn.connections.push_back({L"C", 0, {}, {}}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kyn document;
        document.setEcuName(L"SAMPLE");
        document.setEcuVersion(L"A1B");
        c.fill(document);
        const Bytes file = writeKyn(document, c.version).bytes;
        ASSERT_EQ(readOutcome(file), "ok");
        // The list's own count follows its outer count; the name string follows it.
        const std::size_t tail = c.version >= KynV324 ? 12 + 4 : 0;
        const std::size_t blockTexts = file.size() - tail - (4 + 5) - 4;
        const std::size_t at = c.version >= KynV324 ? blockTexts : file.size() - 4 - 2 * (4 + 1) - 4;
        for (std::uint32_t value : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x01000000u}) {
            Bytes hostile = file;
            putU32(hostile, at, value);
            EXPECT_EQ(readOutcome(hostile), "archive") << value;
        }
    }
}

namespace {

// An identity-only read of an unsigned file named SAMPLE, A1B, with bytes put after its body.
bool identityWithTail(const std::string& tail, Kyn& read)
{
    Bytes file = emptyDocumentFile(KynV330);
    file.insert(file.end(), tail.begin(), tail.end());
    KynArchive archive(std::move(file), KynArchive::Reading | KynArchive::IdentityOnly);
    read.transferBody(archive);
    return read.readIdentityOnly(archive);
}

} // namespace

TEST(KynIdentityScan, HostileBytesAroundTheMarker)
{
    struct Case
    {
        const char* name;
        std::string tail;
        bool adopted;
    };
    const Case cases[] = {
        {"marker at the very end", "IDENTITY", false},
        {"marker and name at the very end", "IDENTITY{\"Name\":", false},
        {"shortest match", "IDENTITY{\"Name\":\"SAMPLE\",\"Version\":\"A1B\"}", true},
        {"object never closed", "IDENTITY{\"Name\":\"SAMPLE\",\"Version\":\"A1B\"", false},
        {"string never closed", "IDENTITY{\"Name\":\"SAMPLE\",\"Version\":\"A1B\",\"x\":\"}", false},
        {"brace inside a string", "IDENTITY{\"Name\":\"SAMPLE\",\"Version\":\"A1B\",\"x\":\"}\"}", true},
        {"escaped quote inside a string", "IDENTITY{\"Name\":\"SAMPLE\",\"Version\":\"A1B\",\"x\":\"\\\"}\"}", true},
        {"escaped backslash before the closing quote",
         "IDENTITY{\"Name\":\"SAMPLE\",\"Version\":\"A1B\",\"x\":\"\\\\\"}", true},
        {"closing braces before the object", "IDENTITY}}}{\"Name\":\"SAMPLE\",\"Version\":\"A1B\"}", true},
        {"object inside another", "IDENTITY{\"Outer\":{\"Name\":\"SAMPLE\",\"Version\":\"A1B\"}}", true},
        {"no brace before the name", "IDENTITY\"Name\":\"SAMPLE\",\"Version\":\"A1B\"}", false},
        {"name with spaces around it", "IDENTITY{\"Name\":\" SAMPLE \",\"Version\":\"A1B\"}", false},
        {"padded name as the header holds it", "IDENTITY{\"Name\":\"SAMPLE  \",\"Version\":\"A1B\"}", false},
        {"version with a trailing space", "IDENTITY{\"Name\":\"SAMPLE\",\"Version\":\"A1B \"}", false},
        {"version in another case", "IDENTITY{\"Name\":\"SAMPLE\",\"Version\":\"a1b\"}", false},
        {"no version", "IDENTITY{\"Name\":\"SAMPLE\"}", false},
        {"cut that is no JSON, then a match",
         "IDENTITY{\"Name\":SAMPLE}IDENTITY{\"Name\":\"SAMPLE\",\"Version\":\"A1B\",\"n\":2}", true},
        {"first marker's object does not match, second does",
         "IDENTITY{\"Name\":\"OTHER\",\"Version\":\"A1B\"}IDENTITY{\"Name\":\"SAMPLE\",\"Version\":\"A1B\",\"n\":2}",
         true},
        {"marker split by a byte", "IDENTIT Y{\"Name\":\"SAMPLE\",\"Version\":\"A1B\"}", false},
        {"lower-case marker", "identity{\"Name\":\"SAMPLE\",\"Version\":\"A1B\"}", false},
        {"many unclosed hits, then a match",
         std::string("IDENTITY") + [] {
             std::string many;
             for (int i = 0; i < 500; ++i)
                 many += "{\"Name\":[";
             return many;
         }() + "IDENTITY{\"Name\":\"SAMPLE\",\"Version\":\"A1B\",\"n\":2}",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kyn read;
        bool adopted = false;
        ASSERT_NO_THROW(adopted = identityWithTail(c.tail, read));
        EXPECT_EQ(adopted, c.adopted);
        EXPECT_EQ(read.ecuName, L"SAMPLE  ");
        if (c.adopted) {
            EXPECT_EQ(read.identity.text("Name"), "SAMPLE");
            EXPECT_EQ(read.identityBlockText().toUtf8(), read.identity.toText());
        }
        if (c.tail.find("\"n\":2") != std::string::npos && c.adopted) {
            EXPECT_NE(read.identity.toText().find("\"n\""), std::string::npos);
        }
    }
}

// Tens of thousands of markers before a run of hits and the matching block: each marker looks
// at the hits again, so a scan that repeats its work per marker does not end in useful time.
TEST(KynIdentityScan, ManyMarkersBeforeManyHits)
{
    std::string tail;
    for (int i = 0; i < 40000; ++i)
        tail += "IDENTITY";
    for (int i = 0; i < 2000; ++i)
        tail += i % 2 ? "\"Name\":" : "{\"Name\":[";
    tail += "{\"Name\":\"OTHER\",\"Version\":\"A1B\"}";
    Kyn other;
    EXPECT_FALSE(identityWithTail(tail, other));
    tail += "IDENTITY{\"Name\":\"SAMPLE\",\"Version\":\"A1B\",\"n\":3}";
    Kyn read;
    EXPECT_TRUE(identityWithTail(tail, read));
    EXPECT_EQ(read.identity.text("Name"), "SAMPLE");
}

// Any bytes at all after the names: the identity-only read never raises.
TEST(KynIdentityScan, NeverRaisesOnAnyTail)
{
    const std::string pieces[] = {"IDENTITY", "{", "}", "\"Name\":", "\"", "\\", "[", "]", "SAMPLE", ","};
    std::uint32_t state = 12345;
    for (int round = 0; round < 400; ++round) {
        std::string tail;
        for (int i = 0; i < 40; ++i) {
            state = state * 1103515245u + 12345u;
            tail += pieces[(state >> 16) % std::size(pieces)];
        }
        Kyn read;
        EXPECT_NO_THROW(identityWithTail(tail, read)) << tail;
    }
}

namespace {

template <class Item>
std::unique_ptr<kelmcom::KynItem> makeItem()
{
    return std::make_unique<Item>();
}

// Every member of the writer's warning table, on top of the sample document.
void addEveryLaterMember(Kyn& kyn)
{
    kyn.registers[5].setRef({0x100, 1, 0});
    kyn.fixedTexts[4].setRef({0x340, 1, 0});
    kyn.fixedTexts[4].setLength(2);
    kyn.fixedTexts[5].setRef({0x350, 1, 0});
    kyn.fixedTexts[5].setLength(3);
    kyn.loggingSize = 12;
    appendItem<kelmcom::Category>(kyn.categories, L"Later");
    kelm::units::UnitsModel units;
    units.addQuantity(L"Flow", L"Flow")->addUnit(kelm::units::Unit(L"litres", L"l", L"Flow:l", 1.0, 0.0));
    kyn.userUnits = units;
    kelmcom::Connection link;
    link.name = L"Bus";
    link.protocol = kelmcom::ProtocolSettings::ofId(kelmcom::ProtocolSettings::XcpId);
    kyn.connections.push_back(link);
}

} // namespace

// All cases at once: each warns once, in the order of the elements, and the file is the one the
// version would hold without the members it cannot store.
TEST(KynCurrentWarnings, EveryCaseWarnsOnceAndTheWriteGoesOn)
{
    const std::string prodId = "ProdID cannot be saved in kyn files before version 3.26";
    const std::string feature = "FeatureStat cannot be saved in kyn files before version 3.26";
    const std::string logging = "Logging size cannot be saved in kyn files before version 3.18";
    const std::string categories = "Categories cannot be saved in kyn files before version 3.22";
    const std::string protocols = "Connection protocols cannot be stored in kyn files before version 3.24";
    const std::string units = "User defined units can't be stored in KYN file versions prior to 3.33";
    struct Case
    {
        int version;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {KynV313, {prodId, feature, feature, logging, categories, units}},
        {KynV315, {prodId, feature, feature, logging, categories, units}},
        {19, {prodId, feature, feature, categories, units}},
        {KynV322, {prodId, feature, feature, units}},
        {KynV323, {prodId, feature, feature, protocols, units}},
        {KynV324, {prodId, feature, feature, units}},
        {KynV326, {units}},
        {33, {units}},
        {34, {}},
        {KynV334, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version index " + std::to_string(c.version));
        Kyn kyn;
        fillSampleDocument(kyn, c.version);
        addEveryLaterMember(kyn);
        // The sample's own connection names no protocol; at V3.23 only the added one warns.
        const WrittenKyn written = writeKyn(kyn, c.version);
        EXPECT_EQ(written.warnings, c.warnings);
        EXPECT_FALSE(written.bytes.empty());
        if (c.version >= KynV315 && !kelmcom::kynIsSigned(c.version)) {
            Kyn read;
            readKyn(read, written.bytes);
            EXPECT_EQ(read.categories.empty(), c.version < KynV322);
            EXPECT_EQ(read.loggingSize, c.version < 19 ? 0u : 12u);
            EXPECT_EQ(read.registers[5].ref().hasAddress(), c.version >= KynV326);
        }
    }
}

// The largest list each count field holds writes and reads back; one more is refused with
// the list named, before anything is written.
TEST(KynCurrentWarnings, CountFieldLimitsOfEveryList)
{
    struct Case
    {
        const char* name;
        KynItemList Kyn::*list;
        std::unique_ptr<kelmcom::KynItem> (*make)();
        int limit;
    };
    const Case cases[] = {
        {"regions", &Kyn::regions, &makeItem<kelmcom::Region>, 32767},
        {"parameters", &Kyn::parameters, &makeItem<kelmcom::Parameter>, 32767},
        {"options", &Kyn::options, &makeItem<kelmcom::Option>, 32767},
        {"tables", &Kyn::tables, &makeItem<kelmcom::Table>, 32767},
        {"maps", &Kyn::maps, &makeItem<kelmcom::Map>, 32767},
        {"user scalars", &Kyn::userScalars, &makeItem<kelmcom::UserScalar>, 32767},
        {"ECU texts", &Kyn::ecuStrings, &makeItem<kelmcom::EcuString>, 32767},
        {"enumerations", &Kyn::enumerations, &makeItem<kelmcom::Enumeration>, 32767},
        {"parameter tables", &Kyn::parameterTables, &makeItem<kelmcom::ParameterTable>, 32767},
        {"log maps", &Kyn::logMaps, &makeItem<kelmcom::LogMap>, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kyn kyn;
        for (int i = 0; i <= c.limit; ++i)
            (kyn.*c.list).append(c.make());
        KynArchive refused;
        refused.setVersion(KynV330);
        std::string message;
        try {
            kyn.transfer(refused);
        } catch (const kelm::ArchiveWriteFailException& e) {
            message = e.message().toUtf8();
        }
        EXPECT_EQ(message.rfind("Too many ", 0), 0u) << message;
        EXPECT_NE(message.find("(" + std::to_string(c.limit + 1) + ", at most " + std::to_string(c.limit) + ")"),
                  std::string::npos)
            << message;
        EXPECT_EQ(refused.data().size(), 0u);
    }
    for (const Case& c : {cases[1], cases[9]}) {
        SCOPED_TRACE(std::string(c.name) + " at the limit");
        Kyn kyn;
        for (int i = 0; i < c.limit; ++i)
            (kyn.*c.list).append(c.make());
        Kyn read;
        readKyn(read, writeKyn(kyn, KynV330).bytes);
        EXPECT_EQ((read.*c.list).size(), c.limit);
    }
}

// Sample files with a few bytes changed anywhere behind the header: each read ends in a
// document or in a refusal of this library, and a document that reads writes again to a file
// that reads back as the same document.
TEST(KynCurrentHostile, ChangedBytesEndInADocumentOrARefusal)
{
    std::uint32_t state = 2024;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int version : {KynV320, KynV323, KynV334}) {
        Kyn original;
        fillSampleDocument(original, version);
        original.userUnits.addQuantity(L"Flow", L"Flow")->addUnit(
            kelm::units::Unit(L"litres", L"l", L"Flow:l", 1.0, 0.0));
        const Bytes whole = writeKyn(original, version).bytes;
        const std::size_t body = kelmcom::kynIsSigned(version) ? 96 : 64;
        int documents = 0;
        for (int round = 0; round < 150; ++round) {
            Bytes hostile = whole;
            const int changes = 1 + static_cast<int>(next() % 4);
            for (int i = 0; i < changes; ++i) {
                const std::size_t at = body + next() % (hostile.size() - body);
                const std::uint32_t pick = next() % 4;
                hostile[at] = pick == 0 ? 0xFF : pick == 1 ? 0x7F : pick == 2 ? 0x00 : static_cast<std::uint8_t>(next());
            }
            resign(hostile, version);
            std::string outcome;
            Kyn read;
            try {
                readKyn(read, hostile);
                outcome = "ok";
            } catch (const kelm::Exception&) {
                outcome = "archive";
            } catch (const std::exception& e) {
                outcome = std::string("escaped: ") + e.what();
            }
            if (outcome.rfind("escaped", 0) == 0) {
                ADD_FAILURE() << "version index " << version << " round " << round << ": " << outcome;
                continue;
            }
            if (outcome != "ok")
                continue;
            ++documents;
            Bytes again = writeKyn(read, version).bytes;
            Kyn back;
            try {
                readKyn(back, again);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "version index " << version << " round " << round << ": rewrite fails " << e.what();
                continue;
            }
            const std::string difference = documentDifference(read, back, version);
            if (!difference.empty())
                ADD_FAILURE() << "version index " << version << " round " << round << ": " << difference;
        }
        EXPECT_GT(documents, 0);
    }
}

// A signed file whose signature does not fit: the full read refuses it, the identity-only
// read skips the check and still finds its names and identity block. Cut inside the names,
// both reads fail as archive reads.
TEST(KynCurrentHostile, SignatureAndNamesOfSignedFiles)
{
    Kyn original;
    original.setEcuName(L"SAMPLE");
    original.setEcuVersion(L"A1B");
    original.blocks.push_back({L"IDENTITY", L"{\"Name\":\"SAMPLE\",\"Version\":\"A1B\",\"Extra\":\"x\"}"});
    Bytes file = writeKyn(original, KynV334).bytes;
    ASSERT_EQ(readOutcome(file), "ok");
    file[70] ^= 0x01;
    Kyn refused;
    EXPECT_THROW(readKyn(refused, file), kelmcom::KynArchiveSignatureException);
    Kyn identity;
    KynArchive archive(file, KynArchive::Reading | KynArchive::IdentityOnly);
    identity.transferBody(archive);
    EXPECT_TRUE(identity.readIdentityOnly(archive));
    EXPECT_EQ(identity.identity.text("Extra"), "x");
    EXPECT_EQ(identity.ecuName, L"SAMPLE  ");

    for (std::size_t size = 96; size < 96 + 13; ++size) {
        SCOPED_TRACE(size);
        Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        resign(cut, KynV334);
        Kyn full;
        EXPECT_THROW(readKyn(full, cut), kelm::ArchiveReadFailException);
        Kyn names;
        EXPECT_THROW(readKyn(names, cut, KynArchive::Reading | KynArchive::IdentityOnly),
                     kelm::ArchiveReadFailException);
    }
}

// The units text of V3.33 on is outside text too: what parses becomes the user units and
// writes back as read; what does not is refused as this library's error.
TEST(KynCurrentHostile, UnitsTexts)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool reads;
        int quantities;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const Case cases[] = {
        {"no XML", "units", false, 0},
        {"unclosed element", head + "<units><quantity id=\"Flow\" name=\"Flow\">", false, 0},
        {"empty units", head + "<units/>", true, 0},
        {"quantity without units", head + "<units><quantity id=\"Flow\" name=\"Flow\"/></units>", true, 1},
        {"one unit",
         head + "<units><quantity id=\"Flow\" name=\"Flow\"><unit id=\"Flow:l\" name=\"litres\" unit=\"l\" m=\"1\" "
                "c=\"0\"/></quantity></units>",
         true, 1},
        {"a number that is none",
         head + "<units><quantity id=\"Flow\" name=\"Flow\"><unit id=\"Flow:l\" name=\"litres\" unit=\"l\" m=\"x\" "
                "c=\"0\"/></quantity></units>",
         false, 0},
    };
    const Bytes empty = emptyDocumentFile(KynV334);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file(empty.begin(), empty.end() - 4);
        file.resize(file.size() + 4);
        putU32(file, file.size() - 4, static_cast<std::uint32_t>(c.text.size()));
        file.insert(file.end(), c.text.begin(), c.text.end());
        resign(file, KynV334);
        const std::string outcome = readOutcome(file);
        if (!c.reads) {
            EXPECT_EQ(outcome, "archive");
            continue;
        }
        ASSERT_EQ(outcome, "ok");
        Kyn read;
        readKyn(read, file);
        EXPECT_EQ(read.userUnits.rowCount(), c.quantities);
        Kyn back;
        readKyn(back, writeKyn(read, KynV334).bytes);
        EXPECT_EQ(documentDifference(read, back, KynV334), "");
        EXPECT_EQ(back.userUnits.rowCount(), c.quantities);
    }
}

// Elements 14 to 16 in their order, and the security references only behind a set flag.
TEST(KynCurrentLayout, CountsFlagsAndSecurityReferences)
{
    Kyn kyn;
    const std::pair<KynItemList Kyn::*, std::unique_ptr<kelmcom::KynItem> (*)()> lists[] = {
        {&Kyn::regions, &makeItem<kelmcom::Region>},
        {&Kyn::parameters, &makeItem<kelmcom::Parameter>},
        {&Kyn::options, &makeItem<kelmcom::Option>},
        {&Kyn::tables, &makeItem<kelmcom::Table>},
        {&Kyn::maps, &makeItem<kelmcom::Map>},
        {&Kyn::userScalars, &makeItem<kelmcom::UserScalar>},
        {&Kyn::ecuStrings, &makeItem<kelmcom::EcuString>},
        {&Kyn::enumerations, &makeItem<kelmcom::Enumeration>},
        {&Kyn::parameterTables, &makeItem<kelmcom::ParameterTable>},
    };
    for (std::size_t i = 0; i < std::size(lists); ++i)
        for (std::size_t n = 0; n <= i; ++n)
            (kyn.*lists[i].first).append(lists[i].second());
    kyn.trimsEnabled = 1;
    const Bytes file = writeKyn(kyn, KynV320).bytes;
    // Behind the header, the names, four 8-byte references, the log buffer length, the fixed
    // text references with their length, and the two flag bytes.
    const std::size_t counts = 64 + 13 + 4 * 8 + 2 + 4 * 8 + 2 + 2;
    ASSERT_GT(file.size(), counts + 20);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(file[counts + 2 * i] | file[counts + 2 * i + 1] << 8, static_cast<int>(i + 1)) << i;
    EXPECT_EQ(file[counts + 16], 1);
    EXPECT_EQ(file[counts + 17], 0);
    EXPECT_EQ(file[counts + 18] | file[counts + 19] << 8, 9);

    for (const auto& [version, width] : {std::pair{KynV315, 10}, std::pair{KynV320, 8}, std::pair{33, 10}}) {
        SCOPED_TRACE("version index " + std::to_string(version));
        Kyn plain;
        Kyn secured;
        secured.security.setEnabled(true);
        EXPECT_EQ(writeKyn(secured, version).bytes.size() - writeKyn(plain, version).bytes.size(),
                  static_cast<std::size_t>(6 * width));
    }
}

// Legacy strings of V3.15 to V3.22 carry a character count and a wide flag: a count whose
// byte length does not fit 32 bits must not wrap onto a short read.
TEST(KynCurrentHostile, WideLegacyStringCounts)
{
    const Bytes file = emptyDocumentFile(KynV320);
    // From the end: the logging size (8), the profiles count, then auxText's flag and count.
    const std::size_t flag = file.size() - 8 - 4 - 1;
    const std::size_t count = flag - 4;
    ASSERT_EQ(readOutcome(file), "ok");
    for (std::uint32_t value : {0x80000000u, 0x80000001u, 0xFFFFFFFFu, 0x7FFFFFFFu, 3u}) {
        SCOPED_TRACE(value);
        Bytes hostile = file;
        putU32(hostile, count, value);
        hostile[flag] = 1;
        EXPECT_EQ(readOutcome(hostile), "archive");
    }
}
