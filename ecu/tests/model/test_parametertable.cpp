// Parameter tables: resolution of the index list, value operations forwarded to the parameter an
// element selects (and the answers without one), dependencies, renumbering and the three
// record forms.
#include "model/kelmcom_parametertable.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"

#include "model/test_recordingcalibration.h"

#include "data/kelm_archiveexception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using kelm::NumberValue;
using kelmcom::DataRef;
using kelmcom::Kyn;
using kelmcom::KynArchive;
using kelmcom::Parameter;
using kelmcom::ParameterTable;

namespace {

// The archive's number is one above the minor version, so V3.12 is 13. The values lie on both
// sides of the changes in the record: the index widens at V315, and the name and axis change form
// at V323.
constexpr int V312 = 13;
constexpr int V313 = 14;
constexpr int V315 = 16;
constexpr int V322 = 23;
constexpr int V323 = 24;
constexpr int V334 = 35;

// A document with parameters 0..count-1, each one byte at 0x10 + i.
kelm::RefCountedGuardedPtr<Kyn> documentWithParameters(int count)
{
    // The addresses make the parameters easy to tell apart in the recorded memory: parameter 3 is
    // the byte at 0x13. The counted pointer keeps the document alive for the caller.
    kelm::RefCountedGuardedPtr<Kyn> document(new Kyn);
    for (int i = 0; i < count; ++i) {
        auto parameter = std::make_unique<Parameter>();
        parameter->setName(kelm::String(L"P") + kelm::String::number(i));
        parameter->setRef(DataRef{0x10u + static_cast<std::uint32_t>(i), 1, 0});
        document->parameters.append(std::move(parameter));
    }
    return document;
}

// Appends a table to the document and returns a plain pointer to it. The document's list owns the
// table, so the pointer is good while the table stays in that list.
ParameterTable* addTable(Kyn& document, std::vector<std::int16_t> indices)
{
    auto table = std::make_unique<ParameterTable>();
    table->setName(L"Sensors");
    table->setParameters(static_cast<std::uint32_t>(indices.size()), indices);
    return static_cast<ParameterTable*>(document.parameterTables.append(std::move(table)));
}

// The result of one write: the bytes of the record and the warnings raised on the way.
struct Written
{
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> warnings;
};

Written written(ParameterTable& table, int version)
{
    KynArchive writer;
    writer.setVersion(version);
    Written out;
    // Connected before serialize, because the warnings are emitted while the record is being
    // written. The handler holds out by reference and is meant for this call alone.
    writer.warningSignal().connect([&out](const kelm::String& text) { out.warnings.push_back(text.toUtf8()); });
    table.serialize(writer);
    out.bytes = writer.finish();
    return out;
}

// Joins the parts in the given order, so an expected record can be spelled out field by field.
std::vector<std::uint8_t> bytesOf(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST(ParameterTable, ResolvesIndicesAgainstItsDocument)
{
    // The document has parameters 0 to 4. Index 3 therefore resolves, while -1 stands for no
    // parameter and 7 lies past the end. Both give null but keep their place, so the list and the
    // axis still count three elements.
    auto document = documentWithParameters(5);
    ParameterTable* table = addTable(*document, {3, -1, 7});
    ASSERT_EQ(document->parameterTableAt(0), table);
    EXPECT_EQ(document->parameterTableAt(1), nullptr);
    EXPECT_EQ(table->parameters(), (std::vector<Parameter*>{document->parameterAt(3), nullptr, nullptr}));
    EXPECT_EQ(table->axis().count, 3u);
    EXPECT_EQ(table->elementCount(nullptr), 3);
    EXPECT_EQ(table->childCount(), 1);
    EXPECT_EQ(table->childAt(0), &table->axis());
    EXPECT_EQ(table->childAt(1), nullptr);

    // Detached, the entries stay empty; attached to another document they are its parameters.
    ParameterTable copy(*table);
    // Detaching drops the resolved parameters but not the indices. That is why 7, which found
    // nothing among five parameters, finds one as soon as the copy is attached to a document with
    // eight.
    copy.setDocument(nullptr);
    EXPECT_EQ(copy.parameters(), (std::vector<Parameter*>{nullptr, nullptr, nullptr}));
    auto larger = documentWithParameters(8);
    copy.setDocument(larger.get());
    EXPECT_EQ(copy.parameters(), (std::vector<Parameter*>{larger->parameterAt(3), nullptr, larger->parameterAt(7)}));

    // A copy of the document resolves against its own parameters.
    const Kyn documentCopy(*document);
    ASSERT_NE(documentCopy.parameterTableAt(0), nullptr);
    // Pointers are compared here, so a copied table that still pointed at the original document's
    // parameters would fail.
    EXPECT_EQ(documentCopy.parameterTableAt(0)->parameters(),
              (std::vector<Parameter*>{documentCopy.parameterAt(3), nullptr, nullptr}));

    // Three indices are offered with a count of two, so the first two are taken and the axis
    // shrinks along with the list.
    const std::vector<std::int16_t> indices{1, 2, 4};
    table->setParameters(2, indices);
    EXPECT_EQ(table->parameterIndices(), (std::vector<std::int16_t>{1, 2}));
    EXPECT_EQ(table->axis().count, 2u);
    // Only the low 16 bits of the count count: 0x10000 empties the list.
    table->setParameters(0x10000, indices);
    EXPECT_TRUE(table->parameterIndices().empty());
    EXPECT_TRUE(table->parameters().empty());
    EXPECT_EQ(table->axis().count, 0u);
}

TEST(ParameterTable, ValueOperationsAreTheSelectedParameters)
{
    auto document = documentWithParameters(5);
    ParameterTable* table = addTable(*document, {3, -1, 4});
    Parameter* third = document->parameterAt(3);
    Parameter* fourth = document->parameterAt(4);
    // Parameter 3 turns a raw 20 into 20 * 0.5 + 10 = 20, so its raw and physical values happen to
    // agree. Parameter 4 turns 7 into 14, which shows that the conversion follows the element.
    third->multiplier = 0.5;
    third->offset = 10;
    fourth->multiplier = 2;
    kelmcom::testing::RecordingCalibration calibration(document.get());
    // The keys are addresses: 0x13 and 0x14 are the bytes of parameters 3 and 4.
    calibration.bytes = {{0x13, 20}, {0x14, 7}};

    struct Case
    {
        kelmcom::ElementIndex element;
        int type;
        double raw;
        double physical;
        const char* text;
    } cases[] = {
        {{}, NumberValue::UInt8, 20, 20, "20"},
        {{0}, NumberValue::UInt8, 20, 20, "20"},
        {{1}, NumberValue::None, 0, 0, ""},
        // Each element converts by its own parameter.
        {{2}, NumberValue::UInt8, 7, 14, "14"},
        {{3}, NumberValue::None, 0, 0, ""},
        {{-1}, NumberValue::None, 0, 0, ""},
        // The position is taken as 16-bit signed.
        {{0x10000}, NumberValue::UInt8, 20, 20, "20"},
        {{0x10002}, NumberValue::UInt8, 7, 14, "14"},
    };
    for (const auto& c : cases) {
        const std::string at = c.element.empty() ? "none" : std::to_string(c.element[0]);
        // An empty element index reads the same as position 0. Position 1 holds -1, and 3 and -1
        // lie outside the list, so these three give a value of type None. Position 0x10002 keeps
        // its low 16 bits, 2, and so reads parameter 4.
        const NumberValue raw = table->readRaw(&calibration, c.element);
        EXPECT_EQ(raw.type(), c.type) << at;
        if (c.type == NumberValue::None)
            continue;
        EXPECT_EQ(raw.toDouble(), c.raw) << at;
        EXPECT_EQ(table->readPhysical(&calibration, c.element).toDouble(), c.physical) << at;
        EXPECT_EQ(table->readText(&calibration, c.element).toUtf8(), c.text) << at;
    }
    EXPECT_EQ(table->readText(&calibration, {1}).toUtf8(), "");

    // Operations without an element are the first parameter's.
    const NumberValue twenty(20, NumberValue::UInt8);
    EXPECT_EQ(table->rawToPhysical(twenty).toDouble(), 20.0);
    EXPECT_EQ(table->valueToText(twenty).toUtf8(), "20");
    bool ok = false;
    // Text is parsed as a physical value and converted back to raw: (25 - 10) / 0.5 = 30.
    EXPECT_EQ(table->textToValue(L"25", &ok).toDouble(), 30.0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(table->physicalToRaw(NumberValue::fromDouble(25)).toDouble(), 30.0);
    EXPECT_EQ(table->rawType(), NumberValue::UInt8);
    EXPECT_EQ(table->rawRange().second.toDouble(), 255.0);
    // The raw limits 0 and 255 pass through the conversion of parameter 3: 0 * 0.5 + 10 = 10 and
    // 255 * 0.5 + 10 = 137.5.
    EXPECT_EQ(table->physicalRange(), (std::pair{10.0, 137.5}));
    // Steps count in raw units, so two steps from 20 give 22, whatever the multiplier.
    EXPECT_EQ(table->stepValue(twenty, 2).toDouble(), 22.0);
}

TEST(ParameterTable, WithoutAParameterAnswersAsAnObjectWithoutValue)
{
    auto document = documentWithParameters(2);
    // There are two ways to have no first parameter: an empty list, and a list whose entries
    // resolve to nothing, here -1 and an index past the two parameters. Both must answer alike.
    for (ParameterTable* table : {addTable(*document, {}), addTable(*document, {-1, 9})}) {
        EXPECT_EQ(table->rawType(), NumberValue::Double);
        const auto [low, high] = table->rawRange();
        EXPECT_EQ(low.type(), NumberValue::Int32);
        EXPECT_EQ(low.toDouble(), 0.0);
        EXPECT_EQ(high.type(), NumberValue::Int32);
        EXPECT_EQ(high.toDouble(), 1.0);
        EXPECT_EQ(table->physicalRange(), (std::pair{0.0, 1.0}));
        EXPECT_EQ(table->readRaw(nullptr, {}).type(), NumberValue::None);
        const NumberValue five(5, NumberValue::UInt8);
        // Without a parameter the conversions hand the value back unchanged, type included, while
        // text and parsing yield nothing.
        EXPECT_EQ(table->rawToPhysical(five), five);
        EXPECT_EQ(table->physicalToRaw(five), five);
        EXPECT_EQ(table->valueToText(five).toUtf8(), "");
        // Starts as true, so the check below fails if textToValue leaves the flag untouched.
        bool ok = true;
        EXPECT_EQ(table->textToValue(L"5", &ok).type(), NumberValue::None);
        EXPECT_FALSE(ok);
        // Stepping needs no parameter: 5 - 2 = 3.
        EXPECT_EQ(table->stepValue(five, -2).toDouble(), 3.0);
    }
}

TEST(ParameterTable, Dependencies)
{
    auto document = documentWithParameters(5);
    ParameterTable* table = addTable(*document, {3, -1, 7});
    // The option is named by index before it exists. The lookup happens when the dependency is
    // asked for, so appending the option afterwards is enough.
    table->setDynamicNameOption(0);
    document->options.append(std::make_unique<kelmcom::Option>());
    table->setBreakpointIndex(2);
    // One place for the name option, one for the axis's input parameter and one for each of the
    // three entries make five, in that order.
    EXPECT_EQ(table->dependencyCount(), 5);
    EXPECT_EQ(table->getDependency(-1), nullptr);
    EXPECT_EQ(table->getDependency(0), document->optionAt(0));
    EXPECT_EQ(table->getDependency(1), document->parameterAt(2));   // the axis's input parameter
    EXPECT_EQ(table->inputParameter(), document->parameterAt(2));
    EXPECT_EQ(table->getDependency(2), document->parameterAt(3));
    // Entries that resolve to nothing keep their place as null. Leaving them out would shift the
    // places of the entries behind them.
    EXPECT_EQ(table->getDependency(3), nullptr);
    EXPECT_EQ(table->getDependency(4), nullptr);
    EXPECT_EQ(table->getDependency(5), nullptr);   // past the list: null, no throw

    // The breakpoint index is stored 16-bit signed.
    table->setBreakpointIndex(static_cast<std::int16_t>(0xFFFF));
    // 0xFFFF as a signed 16-bit number is -1, so the axis has no input parameter and its place in
    // the dependencies becomes null.
    EXPECT_EQ(table->axis().breakpointIndex, -1);
    EXPECT_EQ(table->getDependency(1), nullptr);
}

TEST(ParameterTable, RenumberingFollowsTheLists)
{
    auto document = documentWithParameters(5);
    ParameterTable* table = addTable(*document, {3, 1, -1});
    for (int i = 0; i < 3; ++i)
        document->options.append(std::make_unique<kelmcom::Option>());
    table->setDynamicNameOption(2);
    table->axis().inputOption = 1;
    table->axis().breakpointIndex = 3;
    table->axis().userScalarRef = 0;

    // Parameter 1 removed, the others moved up; the table's entries and the axis follow.
    auto shorter = documentWithParameters(4);
    // Attached to the shorter document first, so that the renumbered indices resolve against the
    // list they now describe.
    table->setDocument(shorter.get());
    // The vector is looked up by old index and holds the new one, with -1 for a removed parameter.
    // Entry 3 becomes 2, entry 1 becomes -1, an entry that was already -1 stays so, and the axis's
    // index 3 becomes 2.
    table->parameterIndexChanged({0, -1, 1, 2, 3});
    EXPECT_EQ(table->parameterIndices(), (std::vector<std::int16_t>{2, -1, -1}));
    EXPECT_EQ(table->parameters(), (std::vector<Parameter*>{shorter->parameterAt(2), nullptr, nullptr}));
    EXPECT_EQ(table->axis().breakpointIndex, 2);
    // Table moves leave the parameter index of an axis that is not in table mode alone.
    table->tableIndexChanged({5, 5, 5, 5});
    EXPECT_EQ(table->axis().breakpointIndex, 2);

    // Old option 2 moves to 1 and old option 1 to 0, so the table's own name option and the axis's
    // input option both have to be passed through the same vector.
    table->optionIndexChanged({2, 0, 1});
    EXPECT_EQ(table->dynamicNameOption(), 1);
    EXPECT_EQ(table->axis().inputOption, 0);
    table->userScalarIndexChanged({-1});
    EXPECT_EQ(table->axis().userScalarRef, -1);
    // The table refers to no maps through its entries, so a map renumbering must leave them as
    // they are.
    table->mapIndexChanged({3});
    EXPECT_EQ(table->parameterIndices(), (std::vector<std::int16_t>{2, -1, -1}));
}

TEST(ParameterTableRecords, FieldWidthsByVersion)
{
    auto document = documentWithParameters(5);
    ParameterTable* table = addTable(*document, {3, -2});
    table->setFixedStart(1.5);
    table->setFixedOffset(0.25);
    // A negative index shows the width of its field: FD FF in two bytes up to V313, sign-extended
    // to FD FF FF FF in four from V315.
    table->setBreakpointIndex(-3);

    // The old forms store the name in a fixed field of 64 bytes, filled up with zeros.
    std::vector<std::uint8_t> name(64, 0);
    std::memcpy(name.data(), "Sensors", 7);
    // The doubles 1.5 and 0.25, low byte first. They follow the name directly in the old forms.
    const std::vector<std::uint8_t> startOffset = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 0, 0, 0xD0, 0x3F};
    const std::vector<std::uint8_t> count = {2, 0};
    const std::vector<std::uint8_t> indices = {3, 0, 0xFE, 0xFF};
    EXPECT_EQ(written(*table, V322).bytes, bytesOf({name, startOffset, count, {0xFD, 0xFF, 0xFF, 0xFF}, indices}));
    EXPECT_EQ(written(*table, V315).bytes, bytesOf({name, startOffset, count, {0xFD, 0xFF, 0xFF, 0xFF}, indices}));
    EXPECT_EQ(written(*table, V313).bytes, bytesOf({name, startOffset, count, {0xFD, 0xFF}, indices}));

    // From V3.23 the name is a string and the axis its full record, which holds the index.
    const Written current = written(*table, V323);
    KynArchive axisWriter;
    axisWriter.setVersion(V323);
    // The axis is written from a copy, so the table under test is not touched by building the
    // expected bytes.
    kelmcom::Axis axis = table->axis();
    axis.serializeKyn(axisWriter);
    const std::vector<std::uint8_t> axisBytes = axisWriter.finish();
    KynArchive nameWriter;
    nameWriter.setVersion(V323);
    nameWriter.writeString(L"Sensors");
    // The index no longer stands between the count and the entries, because it is already part of
    // the axis record.
    EXPECT_EQ(current.bytes, bytesOf({nameWriter.finish(), axisBytes, count, indices}));
}

TEST(ParameterTableRecords, RoundTripsInEveryForm)
{
    auto document = documentWithParameters(5);
    ParameterTable* table = addTable(*document, {4, -1, 0});
    table->setFixedStart(-2.5);
    table->setFixedOffset(3.0);
    table->setBreakpointIndex(-7);
    for (int version : {V312, V313, V315, V322, V323, V334}) {
        const Written out = written(*table, version);
        // A name this short fits the fixed field, so even the old forms have nothing to warn
        // about.
        EXPECT_TRUE(out.warnings.empty()) << version;
        KynArchive reader(out.bytes);
        reader.setVersion(version);
        auto read = std::make_unique<ParameterTable>();
        read->serialize(reader);
        EXPECT_EQ(reader.position(), out.bytes.size()) << version;
        // The table just read holds indices alone. Appending it to the same document lets it
        // resolve them, and its parameter pointers can then be compared with those of the
        // original.
        auto* attached = static_cast<ParameterTable*>(document->parameterTables.append(std::move(read)));
        EXPECT_EQ(attached->name(), table->name()) << version;
        EXPECT_EQ(attached->parameterIndices(), table->parameterIndices()) << version;
        EXPECT_EQ(attached->parameters(), table->parameters()) << version;
        // Whole axes are compared, so the start, offset and index kept by the old forms must be
        // enough to restore this one, with the remaining fields at their defaults.
        EXPECT_EQ(attached->axis(), table->axis()) << version;
    }
}

TEST(ParameterTableRecords, LongNamesAreCutWithOneWarning)
{
    ParameterTable table;
    table.setName(kelm::String(std::wstring(70, L'n')));
    const Written out = written(table, V322);
    ASSERT_EQ(out.warnings.size(), 1u);
    // The warning quotes the full name of 70 characters, while the record keeps 64.
    EXPECT_EQ(out.warnings[0], "'" + std::string(70, 'n') + "' cut to 64 characters for this KYN version");
    KynArchive reader(out.bytes);
    reader.setVersion(V322);
    ParameterTable read;
    read.serialize(reader);
    // All 64 bytes are used, so no zero ends the name. The reader has to stop at the end of the
    // field.
    EXPECT_EQ(read.name(), kelm::String(std::wstring(64, L'n')));
}

TEST(ParameterTableRecords, BadInputFails)
{
    ParameterTable table;
    const std::vector<std::int16_t> indices{1, 2, 3};
    table.setParameters(3, indices);
    for (int version : {V313, V322, V334}) {
        std::vector<std::uint8_t> bytes = written(table, version).bytes;
        // Cut inside the indices, and a count far beyond the bytes that follow.
        for (std::size_t cut : {std::size_t{1}, std::size_t{3}}) {
            // Three indices make up the last six bytes. Cutting one byte leaves half of the third
            // index, and cutting three leaves half of the second.
            const std::vector<std::uint8_t> shorter(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(cut));
            KynArchive reader(shorter);
            reader.setVersion(version);
            ParameterTable read;
            EXPECT_THROW(read.serialize(reader), kelm::ArchiveReadFailException) << version;
        }
        // Steps back from the end over three indices (6 bytes), the count (2) and the breakpoint
        // index between them: 2 bytes before V315, 4 up to V322, none from V323. For V322 the
        // record has 64 + 16 + 2 + 4 + 6 = 92 bytes, so the count is at 92 - 12 = 80, right after
        // name, start and offset.
        const std::size_t countAt = bytes.size() - 6 - 2 - (version < V315 ? 2 : version < V323 ? 4 : 0);
        // Both bytes at FF announce 65535 entries, or 131070 bytes, where six follow.
        bytes[countAt] = 0xFF;
        bytes[countAt + 1] = 0xFF;
        KynArchive reader(bytes);
        reader.setVersion(version);
        ParameterTable read;
        EXPECT_THROW(read.serialize(reader), kelm::ArchiveReadFailException) << version;
        // A failed read must not leave a partly filled or oversized list behind.
        EXPECT_TRUE(read.parameterIndices().empty()) << version;
    }
}

TEST(ParameterTable, NoStaleParameterAfterTheListIsEmptied)
{
    auto document = documentWithParameters(3);
    ParameterTable* table = addTable(*document, {0, 2});
    kelmcom::testing::RecordingCalibration calibration(document.get());
    calibration.bytes = {{0x10, 9}};
    // This read succeeds through parameter 0, so a table that kept the pointer it used would be
    // caught once the list is cleared.
    ASSERT_EQ(table->readRaw(&calibration, {}).toDouble(), 9.0);

    document->parameters.clear();
    // The indices 0 and 2 survive the clearing. They just resolve to nothing, and the answers
    // below are those of a table without a parameter.
    EXPECT_EQ(table->parameters(), (std::vector<Parameter*>{nullptr, nullptr}));
    EXPECT_EQ(table->readRaw(&calibration, {}).type(), NumberValue::None);
    EXPECT_EQ(table->rawType(), NumberValue::Double);
    EXPECT_EQ(table->getDependency(2), nullptr);

    // Parameters appended again are found at their indices.
    auto again = std::make_unique<Parameter>();
    again->setRef(DataRef{0x10, 1, 0});
    auto* first = static_cast<Parameter*>(document->parameters.append(std::move(again)));
    // Nothing was set on the table in between. Index 0 finds the new object through the document's
    // current list.
    EXPECT_EQ(table->parameterAt(0), first);
    EXPECT_EQ(table->readRaw(&calibration, {}).toDouble(), 9.0);
}

TEST(ParameterTable, RenumberingPastTheIndexWidthLeavesNone)
{
    auto document = documentWithParameters(5);
    ParameterTable* table = addTable(*document, {2, 3, 4});
    // Cut to 16 bits, 0x10003 would be 3 and so point at a real but wrong parameter, and 40000
    // would turn negative. Entry 4 keeps its index and shows that valid moves still work beside
    // the lost ones.
    std::vector<int> newIndex{0, 1, 0x10003, 40000, 4};
    table->parameterIndexChanged(newIndex);
    // A 16-bit index cannot hold the new places: none, never another parameter.
    EXPECT_EQ(table->parameterIndices(), (std::vector<std::int16_t>{-1, -1, 4}));
    EXPECT_EQ(table->parameters(), (std::vector<Parameter*>{nullptr, nullptr, document->parameterAt(4)}));

    Parameter* parameter = document->parameterAt(0);
    parameter->setUserScalarRef(1);
    // The same rule for a parameter's scalar reference: 0x10001 cut to 16 bits would be 1, which
    // looks like a reference that had not moved.
    parameter->userScalarIndexChanged({0, 0x10001});
    EXPECT_EQ(parameter->userScalarRef(), -1);
}
