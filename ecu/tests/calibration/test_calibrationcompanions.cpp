// What a calibration keeps besides its memory image: log-map cells, targets and counters,
// output names, notes, settings, system constants and the extension runtime.
#include "calibration/kelmcom_calibration.h"

#include "edx/kelmcom_edxextension.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_table.h"

#include "calibration/test_calibrationdocument.h"

#include "base/kelm_exception.h"
#include "data/kelm_variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using kelmcom::Calibration;
using kelmcom::ChangeDetail;
using kelmcom::DataRef;
using kelmcom::ExtensionFileSource;
using kelmcom::LogMap;
using kelmcom::Map;
using kelmcom::Parameter;
using kelm::NumberValue;

namespace {

// One region; maps of given sizes and log maps on them, each with its own log parameter.
struct LogMapDocument : kelmcom::testing::CalibrationDocument
{
    // Covers 0x1000 to 0x1FFF, which holds the log parameters and options the tests place there.
    LogMapDocument() { addRegion({.start = 0x1000, .size = 0x1000}); }

    // Returns the index in the document's map list, which is how a log map names its base. x is
    // the count of the first cell index and y that of the second. The map gets no memory
    // reference, as the cells depend on its axis counts alone.
    int addMap(const kelm::String& name, int x, int y)
    {
        auto map = std::make_unique<Map>();
        map->setName(name);
        map->xAxis().count = x;
        map->yAxis().count = y;
        document->maps.append(std::move(map));
        return static_cast<int>(document->maps.size()) - 1;
    }

    // A log map on the map whose log parameter has the given element size.
    LogMap& addLogMap(const kelm::String& name, int map, std::uint32_t parameterSize)
    {
        Parameter& parameter = addParameter(name + L" value", DataRef{0x1000, parameterSize, 0});
        auto logMap = std::make_unique<LogMap>();
        logMap->setName(name);
        logMap->setMapBase(map);
        // Relies on addParameter having put the new parameter at the end of the list. Its element
        // size decides the size of the targets.
        logMap->setLogParameter(static_cast<int>(document->parameters.size()) - 1);
        (void)parameter;
        // The local pointer is empty after the move, so the object is reached through what append
        // returns. It belongs to the document.
        return *static_cast<LogMap*>(document->logMaps.append(std::move(logMap)));
    }
};

// Records what the calibration announces from its construction on, so tests create it after their
// setup writes. The slots capture this, and the object has to stay in place while the calibration
// can emit.
struct Told
{
    std::vector<std::tuple<LogMap*, int, int>> cells;
    int changes = 0;
    std::vector<std::vector<ChangeDetail>> region;
    std::vector<std::vector<ChangeDetail>> all;
    int properties = 0;

    explicit Told(Calibration& calibration)
    {
        calibration.logMapChanged.connect([this](LogMap* m, int i, int j) { cells.emplace_back(m, i, j); });
        calibration.regionDataChanged.connect([this](const std::vector<ChangeDetail>& b) { region.push_back(b); });
        calibration.dataChanged.connect([this](const std::vector<ChangeDetail>& b) { all.push_back(b); });
        calibration.propertiesChanged.connect([this](kelmcom::ICalibration*) { ++properties; });
    }
};

// Value, weight and state of a cell are compared with the stored ones, and a change is announced
// with the log map and both indexes.
TEST(CalibrationLogMapCells, StatesLocksAndChanges)
{
    LogMapDocument d;
    LogMap& logMap = d.addLogMap(L"Learn", d.addMap(L"Base", 4, 3), 1);
    auto calibration = d.calibrate();
    Told told(*calibration);

    ASSERT_TRUE(calibration->setLogMapCell(&logMap, 1, 2, 2.5f, 0.5f, 5));
    EXPECT_EQ(told.cells.size(), 1u);
    float value = 0;
    float weight = 0;
    std::uint8_t state = 0;
    ASSERT_TRUE(calibration->logMapCell(&logMap, 1, 2, &value, &weight, &state));
    EXPECT_EQ(value, 2.5f);
    EXPECT_EQ(weight, 0.5f);
    EXPECT_EQ(state, 5);
    // The index is j + i times the second dimension.
    EXPECT_EQ(calibration->logMapRecords().at(&logMap).cells[2 + 1 * 3].value, 2.5f);

    // State 31 differs from 5, so the cell counts as changed, but the state stays.
    ASSERT_TRUE(calibration->setLogMapCell(&logMap, 1, 2, 2.5f, 0.5f, 31));
    EXPECT_EQ(told.cells.size(), 2u);
    ASSERT_TRUE(calibration->logMapCell(&logMap, 1, 2, nullptr, nullptr, &state));
    EXPECT_EQ(state, 5);
    // The same value and state again changes nothing; a NaN always does.
    ASSERT_TRUE(calibration->setLogMapCell(&logMap, 1, 2, 2.5f, 0.5f, 5));
    EXPECT_EQ(told.cells.size(), 2u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(calibration->setLogMapCell(&logMap, 1, 2, nan, 0.5f, 5));
    // NaN does not compare equal to itself, so even the second write of the same NaN is taken for
    // a change and announced, which brings the count from 2 to 4.
    ASSERT_TRUE(calibration->setLogMapCell(&logMap, 1, 2, nan, 0.5f, 5));
    EXPECT_EQ(told.cells.size(), 4u);

    // A locked cell refuses.
    ASSERT_TRUE(calibration->setLogMapCell(&logMap, 0, 0, 1.0f, 1.0f, kelmcom::StateLockedBit | 3));
    // Unlike writeBytes, which skips locked bytes and returns true, a write to a locked cell
    // returns false.
    EXPECT_FALSE(calibration->setLogMapCell(&logMap, 0, 0, 9.0f, 1.0f, 3));
    ASSERT_TRUE(calibration->logMapCell(&logMap, 0, 0, &value, nullptr, nullptr));
    EXPECT_EQ(value, 1.0f);

    // Counters.
    ASSERT_TRUE(calibration->setLogMapModCell(&logMap, 3, 0, -7));
    int counter = 0;
    ASSERT_TRUE(calibration->logMapModCell(&logMap, 3, 0, &counter));
    EXPECT_EQ(counter, -7);
    EXPECT_EQ(told.cells.back(), std::make_tuple(&logMap, 3, 0));
}

// Each index is checked against its own dimension before a cell is touched, and a log map without
// a base has no cells at all.
TEST(CalibrationLogMapCells, OutsideTheMapBaseEverythingFails)
{
    LogMapDocument d;
    LogMap& logMap = d.addLogMap(L"Learn", d.addMap(L"Base", 4, 3), 1);
    LogMap& baseless = d.addLogMap(L"Nowhere", 7, 1);
    auto calibration = d.calibrate();
    int counter = 0;
    NumberValue target;
    // The flat index would not do as a check: (0, 3) gives 3 on the 4 by 3 base, which is the
    // index of cell (1, 0).
    for (const auto& [i, j] : {std::pair{4, 0}, {0, 3}, {-1, 0}, {0, -1}}) {
        SCOPED_TRACE(testing::Message() << i << "," << j);
        // The outputs may be null, so the refusal has to come from the indexes.
        EXPECT_FALSE(calibration->logMapCell(&logMap, i, j, nullptr, nullptr, nullptr));
        EXPECT_FALSE(calibration->setLogMapCell(&logMap, i, j, 1, 1, 1));
        EXPECT_FALSE(calibration->setLogMapModCell(&logMap, i, j, 1));
        EXPECT_FALSE(calibration->getLogMapTarget(&logMap, i, j, &target));
    }
    EXPECT_FALSE(calibration->logMapCell(&baseless, 0, 0, nullptr, nullptr, nullptr));
    EXPECT_FALSE(calibration->logMapModCell(&baseless, 0, 0, &counter));
    EXPECT_FALSE(calibration->logMapCell(nullptr, 0, 0, nullptr, nullptr, nullptr));
}

// 65535 * 65535 is 4294836225, more than the 2147483647 an int holds. The calibration is still
// made, with an empty record, and even cell (0, 0) is refused.
TEST(CalibrationLogMapCells, AHugeMapBaseGetsNoData)
{
    LogMapDocument d;
    LogMap& logMap = d.addLogMap(L"Huge", d.addMap(L"Huge", 65535, 65535), 1);
    auto calibration = d.calibrate();
    EXPECT_TRUE(calibration->logMapRecords().at(&logMap).cells.empty());
    EXPECT_FALSE(calibration->setLogMapCell(&logMap, 0, 0, 1, 1, 1));
    EXPECT_FALSE(calibration->logMapCell(&logMap, 0, 0, nullptr, nullptr, nullptr));
}

TEST(CalibrationLogMapCells, AHugeMappedLogMapGetsNoData)
{
    // The target map is compared with the map base cell for cell: neither count fits an int.
    LogMapDocument d;
    const int base = d.addMap(L"Huge", 65535, 65535);
    d.addMap(L"Wanted", 65535, 65535);
    LogMap& logMap = d.addLogMap(L"Huge", base, 1);
    // The target map is found by this name. It is set before calibrate(), which builds the
    // records.
    logMap.setProperty(L"target_map", L"Wanted");
    auto calibration = d.calibrate();
    EXPECT_TRUE(calibration->logMapRecords().at(&logMap).cells.empty());
    EXPECT_FALSE(calibration->setLogMapCell(&logMap, 0, 0, 1, 1, 1));
    std::vector<std::uint8_t> bytes;
    // Saving has to get along with a log map whose record is empty.
    EXPECT_EQ(calibration->saveToBuffer(bytes, nullptr), Calibration::SaveOk);
    d.document->setActiveCalibration(nullptr);
}

// The element count stops at the largest int instead of wrapping to a negative number, and saving
// and comparing have to cope with a map that reaches far past the region's 0x1000 bytes.
TEST(CalibrationLogMapCells, AMapOfMoreElementsThanAnIntHoldsIsIndexedAndSaved)
{
    LogMapDocument d;
    Map& huge = *static_cast<Map*>(d.document->mapAt(d.addMap(L"Huge", 65535, 65535)));
    huge.setRef(DataRef{0x1000, 1, 0});
    // Without the flag the map would not be among the objects of the calibration, and the calls
    // below would pass it by.
    huge.setFlags(huge.flags() | kelmcom::EcuObject::FlagInCalibration);
    EXPECT_EQ(huge.elementCount(nullptr), std::numeric_limits<int>::max());
    auto calibration = d.calibrate();
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(calibration->saveToBuffer(bytes, nullptr), Calibration::SaveOk);
    // Nothing was written, so the huge map must not be reported, including its elements past the
    // end of the image.
    EXPECT_TRUE(calibration->changedObjects().empty());
    d.document->setActiveCalibration(nullptr);
}

// The target takes the log parameter's element size, except that 1 byte becomes 2. Sizes 2 and 4
// give the unsigned type of that width, and size 3 has type number 3.
TEST(CalibrationLogMapTargets, ElementSizesAndTypes)
{
    struct Case
    {
        std::uint32_t parameterSize;
        std::uint64_t targetSize;
        int targetType;
    };
    // An 8-bit type is widened to signed 16 bits.
    for (const Case c : {Case{1, 2, NumberValue::Int16}, Case{2, 2, NumberValue::UInt16}, Case{3, 3, 3},
                         Case{4, 4, NumberValue::UInt32}}) {
        SCOPED_TRACE(c.parameterSize);
        LogMapDocument d;
        LogMap& logMap = d.addLogMap(L"Learn", d.addMap(L"Base", 2, 2), c.parameterSize);
        auto calibration = d.calibrate();
        const Calibration::LogMapData& record = calibration->logMapRecords().at(&logMap);
        EXPECT_EQ(record.targetSize, c.targetSize);
        EXPECT_EQ(record.targetType, c.targetType);
        // Targets are raw bytes, one element after the other: 4 cells of 2 bytes make 8, of 3
        // bytes 12.
        EXPECT_EQ(record.targets.size(), 4 * c.targetSize);
        EXPECT_EQ(record.modCounters.size(), 4u);
        EXPECT_EQ(record.cellStates.size(), 4u);
    }
}

// A target of 3 bytes fits no integer type, so it is packed by hand, and the place of each byte
// matters.
TEST(CalibrationLogMapTargets, BytesAreLeastSignificantFirst)
{
    LogMapDocument d;
    LogMap& logMap = d.addLogMap(L"Learn", d.addMap(L"Base", 2, 2), 3);
    auto calibration = d.calibrate();
    Told told(*calibration);
    // More payload than the element holds: only its low 3 bytes are stored.
    ASSERT_TRUE(calibration->setLogMapTarget(&logMap, 1, 0, NumberValue(0xAA030201, NumberValue::UInt32)));
    const auto& targets = calibration->logMapRecords().at(&logMap).targets;
    // Cell (1, 0) of the 2 by 2 base has index 0 + 1 * 2 = 2 and starts at byte 2 * 3 = 6. Payload
    // 0xAA030201 leaves 1, 2, 3 there.
    EXPECT_EQ(std::vector<std::uint8_t>(targets.begin() + 6, targets.begin() + 9),
              (std::vector<std::uint8_t>{1, 2, 3}));
    // Byte 9 is the first of cell (1, 1). The fourth payload byte, 0xAA, would land here if it
    // were stored.
    EXPECT_EQ(targets[9], 0);
    NumberValue target;
    ASSERT_TRUE(calibration->getLogMapTarget(&logMap, 1, 0, &target));
    // Read back from 3 bytes, the payload has lost its top byte.
    EXPECT_EQ(target.payload(), 0x030201u);
    EXPECT_EQ(target.type(), 3);
    EXPECT_EQ(told.cells, (std::vector<std::tuple<LogMap*, int, int>>{{&logMap, 1, 0}}));
}

// With a target map the targets are not in the log map's record, so reading and writing them
// through the log map throws instead of returning false.
TEST(CalibrationLogMapTargets, AMappedLogMapKeepsItsTargetsInTheMap)
{
    LogMapDocument d;
    const int base = d.addMap(L"Base", 2, 2);
    // Has the same 2 by 2 size as the base, as the two maps are compared cell for cell.
    d.addMap(L"Wanted", 2, 2);
    LogMap& logMap = d.addLogMap(L"Learn", base, 1);
    logMap.setProperty(L"target_map", L"Wanted");
    auto calibration = d.calibrate();
    NumberValue target;
    try {
        calibration->getLogMapTarget(&logMap, 0, 0, &target);
        FAIL() << "no exception";
    } catch (const kelm::Exception& e) {
        EXPECT_STREQ(e.what(), "getLogMapTarget not supported for mapped logmaps");
    }
    try {
        calibration->setLogMapTarget(&logMap, 0, 0, NumberValue(1, NumberValue::UInt8));
        FAIL() << "no exception";
    } catch (const kelm::Exception& e) {
        EXPECT_STREQ(e.what(), "setLogMapTarget not supported for mapped logmaps");
    }
    // Outside the map base the cell is refused before the target is asked.
    EXPECT_FALSE(calibration->getLogMapTarget(&logMap, 5, 0, &target));
}

TEST(CalibrationLogMapCells, ResetStatesFillsEveryCellAndTellsEachLogMapOnce)
{
    LogMapDocument d;
    LogMap& first = d.addLogMap(L"First", d.addMap(L"A", 2, 3), 1);
    LogMap& second = d.addLogMap(L"Second", d.addMap(L"B", 3, 1), 2);
    auto calibration = d.calibrate();
    ASSERT_TRUE(calibration->setLogMapCell(&first, 1, 1, 1, 1, 4));
    // Gives one cell another state than its neighbours and happens before the listener exists, so
    // it is not among the recorded changes.
    Told told(*calibration);
    calibration->resetStates(9);
    for (LogMap* logMap : {&first, &second})
        for (const std::uint8_t state : calibration->logMapRecords().at(logMap).cellStates)
            EXPECT_EQ(state, 9);
    // The indexes -1, -1 stand for the whole log map, so a listener must not use them to address a
    // cell.
    EXPECT_EQ(told.cells, (std::vector<std::tuple<LogMap*, int, int>>{{&first, -1, -1}, {&second, -1, -1}}));
}

// The records are copied by value. Both calibrations share the definition, so the same log map
// pointer finds the record in either of them.
TEST(CalibrationLogMapCells, TheCopyKeepsTheCellsAndNotes)
{
    LogMapDocument d;
    LogMap& logMap = d.addLogMap(L"Learn", d.addMap(L"Base", 2, 2), 1);
    auto calibration = d.calibrate();
    ASSERT_TRUE(calibration->setLogMapCell(&logMap, 1, 1, 3.0f, 2.0f, 6));
    calibration->setNotes(L"checked");
    kelm::RefCountedGuardedPtr<Calibration> copy(calibration->clone());
    float value = 0;
    ASSERT_TRUE(copy->logMapCell(&logMap, 1, 1, &value, nullptr, nullptr));
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(copy->notes(), kelm::String(L"checked"));
    // The records are the copy's own.
    ASSERT_TRUE(copy->setLogMapCell(&logMap, 1, 1, 4.0f, 2.0f, 6));
    ASSERT_TRUE(calibration->logMapCell(&logMap, 1, 1, &value, nullptr, nullptr));
    EXPECT_EQ(value, 3.0f);
    // The copy became the active calibration when it was cloned; this takes it out of the document
    // before the pointers go.
    d.document->setActiveCalibration(nullptr);
}

// Output names are part of the content, so a change raises the revision like a write does. They
// have no address, so both signals carry an empty batch.
TEST(CalibrationOutputNames, EachChangeCountsARevisionAndTellsBothSignals)
{
    LogMapDocument d;
    auto calibration = d.calibrate();
    Told told(*calibration);
    int revision = calibration->revision();
    // Compares with the revision seen last and then moves it on, so a call covers what happened
    // since the one before. An empty last batch shows that the step came from a name and not from
    // memory.
    auto expectStep = [&](const char* what, bool stepped) {
        SCOPED_TRACE(what);
        EXPECT_EQ(calibration->revision(), revision + (stepped ? 1 : 0));
        revision = calibration->revision();
        const std::size_t expected = told.region.size();
        EXPECT_EQ(told.all.size(), expected);
        if (stepped) {
            ASSERT_FALSE(told.region.empty());
            EXPECT_TRUE(told.region.back().empty());
            EXPECT_TRUE(told.all.back().empty());
        }
    };
    calibration->setOutputName(L"Out1", L"Fan");
    expectStep("set", true);
    calibration->setOutputName(L"Out2", L"Pump");
    calibration->setOutputName(L"Out1", L"Fan2");
    // Three changes, three emissions. A changed value counts like a new name.
    EXPECT_EQ(told.region.size(), 3u);
    EXPECT_EQ(calibration->outputNameCount(), 2);
    // Setting a known name replaces the value and keeps its position.
    EXPECT_EQ(calibration->outputAt(0), (kelmcom::StringPair{L"Out1", L"Fan2"}));
    // The two changes above were made without expectStep, so the base has to be taken again.
    revision = calibration->revision();
    calibration->setOutputName(L"Out1", L"Fan2");
    expectStep("equal value", false);
    // Names compare with case.
    EXPECT_EQ(calibration->outputValue(L"out1"), kelm::String());
    calibration->removeOutputName(L"Out1");
    expectStep("remove", true);
    // Removing the first entry moved the second to index 0.
    EXPECT_EQ(calibration->outputValueAt(0), kelm::String(L"Pump"));
    calibration->removeOutputName(L"Out1");
    expectStep("remove absent", false);
    calibration->clearOutputNames();
    expectStep("clear", true);
    EXPECT_EQ(calibration->outputNameCount(), 0);
    calibration->clearOutputNames();
    expectStep("clear empty", false);
    // An index past the end gives an empty pair and no failure.
    EXPECT_EQ(calibration->outputAt(5), kelmcom::StringPair());

    // This text takes the same path as the names: one revision and an empty batch.
    calibration->setUserScalarText(L"units");
    expectStep("user-scalar text", true);
    EXPECT_EQ(calibration->userScalarText(), kelm::String(L"units"));
}

TEST(CalibrationNotes, ChangedNotesTellThePropertiesListeners)
{
    LogMapDocument d;
    auto calibration = d.calibrate();
    Told told(*calibration);
    EXPECT_TRUE(calibration->setNotes(L"first"));
    // The same text again is accepted with true, but the listeners are not told a second time.
    EXPECT_TRUE(calibration->setNotes(L"first"));
    EXPECT_EQ(told.properties, 1);
    EXPECT_EQ(calibration->notes(), kelm::String(L"first"));
}

// The result of setValue says whether the value changed, and the listeners are told in just those
// cases.
TEST(CalibrationSettings, SetReadAndRemove)
{
    LogMapDocument d;
    auto calibration = d.calibrate();
    Told told(*calibration);
    // An absent key with an empty value: nothing to change, but the key is entered.
    EXPECT_FALSE(calibration->setValue(L"Empty", kelm::Variant()));
    EXPECT_EQ(calibration->settings().count(L"Empty"), 1u);
    EXPECT_EQ(told.properties, 0);

    EXPECT_TRUE(calibration->setValue(L"Key", kelm::Variant(12)));
    EXPECT_FALSE(calibration->setValue(L"Key", kelm::Variant(12)));
    EXPECT_EQ(told.properties, 1);
    EXPECT_EQ(calibration->value(L"Key", kelm::Variant(0)), kelm::Variant(12));
    // The second argument is what comes back for a key that is absent.
    EXPECT_EQ(calibration->value(L"Other", kelm::Variant(3)), kelm::Variant(3));
    // An empty value removes the key.
    EXPECT_TRUE(calibration->setValue(L"Key", kelm::Variant()));
    EXPECT_EQ(calibration->settings().count(L"Key"), 0u);
    EXPECT_EQ(told.properties, 2);
    calibration->setValue(L"Gone", kelm::Variant(1));
    calibration->remove(L"Gone");
    EXPECT_EQ(calibration->settings().count(L"Gone"), 0u);
    // Setting the key accounts for the third notification, as it did for the other key, so
    // remove() itself tells nobody.
    EXPECT_EQ(told.properties, 3);
}

TEST(CalibrationSystemConstants, DefinitionFirstThenTheExtension)
{
    LogMapDocument d;
    // The first string names the block and the rest are pairs of name and value. The first value
    // of a repeated name wins, so a is 1 and not 3, and a last name without a value is dropped.
    d.document->blocks.push_back({L"SYSTEM_CONSTANTS", L"a", L"1", L"b", L"2", L"a", L"3", L"lonely"});
    auto calibration = d.calibrate();
    ASSERT_NE(calibration->systemConstant("a"), nullptr);
    EXPECT_EQ(*calibration->systemConstant("a"), "1");
    EXPECT_EQ(calibration->systemConstant("lonely"), nullptr);
    // Names compare with case.
    EXPECT_EQ(calibration->systemConstant("A"), nullptr);

    int rebuilt = 0;
    calibration->extensionChanged.connect([&] { ++rebuilt; });
    calibration->setExtensionFiles({std::make_shared<ExtensionFileSource>(
        R"({system_constants: [{id: "b", value: "20"}, {id: "c", value: "30"}]})", L"extra.edx", "")});
    calibration->rebuildExtension();
    EXPECT_EQ(rebuilt, 1);
    ASSERT_NE(calibration->extension(), nullptr);
    // The extension replaces the value of b, adds c and leaves a from the definition as it was.
    EXPECT_EQ(calibration->systemConstants(),
              (kelmcom::ICalibration::SystemConstants{{"a", "1"}, {"b", "20"}, {"c", "30"}}));
}

// Rebuilding twice must not append twice: the description is written to the shared object, so a
// rebuild that started from its own result would double the text. The channel name finds the
// parameter regardless of case.
TEST(CalibrationExtension, AnExtendHandsItsDescriptionToTheObjectOnce)
{
    LogMapDocument d;
    Parameter& speed = d.addParameter(L"Speed", DataRef{0x1000, 1, 0});
    speed.setDescription(L"Road speed.");
    auto calibration = d.calibrate();
    calibration->setExtensionFiles({std::make_shared<ExtensionFileSource>(
        R"({extend: [{channel: "SPEED", description: {text: " Filtered.", append: true}}]})", L"d.edx", "")});
    calibration->rebuildExtension();
    calibration->rebuildExtension();
    EXPECT_EQ(speed.description(), kelm::String(L"Road speed. Filtered."));
}

// Descriptions live in the definition's objects, which outlast an extension and are shared by
// calibrations. A rebuild therefore has to begin with the text the definition had, whichever
// calibration or extension changed it last.
TEST(CalibrationExtension, RebuildsStartFromTheDefinitionsOwnDescription)
{
    LogMapDocument d;
    Parameter& speed = d.addParameter(L"Speed", DataRef{0x1000, 1, 0});
    speed.setDescription(L"Road speed.");
    auto calibration = d.calibrate();
    auto file = [](const char* text) { return std::make_shared<ExtensionFileSource>(text, L"d.edx", ""); };
    // Two appending extends on one object, rebuilt again and again.
    calibration->setExtensionFiles({file(R"({extend: [{channel: "SPEED", description: {text: " Filtered.", append: true}},
                                                      {channel: "SPEED", description: {text: " Smoothed.", append: true}}]})")});
    for (int k = 0; k < 3; ++k)
        calibration->rebuildExtension();
    // Both extends apply in file order, and three rebuilds give the same text as one.
    EXPECT_EQ(speed.description(), kelm::String(L"Road speed. Filtered. Smoothed."));
    // Another extension appends to the definition's text, not to the former extension's.
    calibration->setExtensionFiles(
        {file(R"({extend: [{channel: "SPEED", description: {text: " Averaged.", append: true}}]})")});
    calibration->rebuildExtension();
    EXPECT_EQ(speed.description(), kelm::String(L"Road speed. Averaged."));
    // A second calibration of the definition with the same extension appends nothing more.
    auto second = d.calibrate();
    // Takes the same file sources, so the rebuild meets an object that already carries this
    // extension's text.
    second->setExtensionFiles(calibration->extensionFiles());
    second->rebuildExtension();
    EXPECT_EQ(speed.description(), kelm::String(L"Road speed. Averaged."));
    calibration->setExtensionFiles({});
    // Setting the empty list is followed by a rebuild, which puts the definition's own text back.
    calibration->rebuildExtension();
    EXPECT_EQ(speed.description(), kelm::String(L"Road speed."));
    d.document->setActiveCalibration(nullptr);
}

// Writing one option can switch another through a function: X1 is enabled while the option On A is
// set. The switched object is announced by its range although its byte was not written.
TEST(CalibrationExtension, ObjectsTheFunctionsSwitchAreFlushedAfterTheWrite)
{
    LogMapDocument d;
    // The return type is spelled out because a deduced one would drop the reference and hand back
    // a copy, and isEnabled() would then be asked of the wrong object.
    auto addOption = [&](const wchar_t* name, std::uint32_t address) -> kelmcom::Option& {
        auto option = std::make_unique<kelmcom::Option>();
        option->setName(name);
        option->setRef(DataRef{address, 1, 0});
        option->setFlags(option->flags() | kelmcom::EcuObject::FlagInCalibration);
        return *static_cast<kelmcom::Option*>(d.document->options.append(std::move(option)));
    };
    addOption(L"On A", 0x1010);
    kelmcom::Option& controlled = addOption(L"X1", 0x1020);
    auto calibration = d.calibrate();
    d.document->setActiveCalibration(calibration.get());
    calibration->setExtensionFiles({std::make_shared<ExtensionFileSource>(
        R"({functions: {id: "A", enable_if: {option: "On A"}, options: ["X1"]}})", L"f.edx", "")});
    calibration->rebuildExtension();
    // The byte of On A is still 0 in the fresh image, so the rebuild switches X1 off.
    EXPECT_FALSE(controlled.isEnabled());

    // Created after the rebuild, so the batches below are those caused by the write.
    Told told(*calibration);
    const std::uint8_t on = 1;
    calibration->writeBytes(DataRef{0x1010, 1, 0}, &on, kelmcom::KeepState);
    EXPECT_TRUE(controlled.isEnabled());
    // The rebuild queued the object it switched off; the write's flush takes it along, and
    // the object switched on again follows in a flush of its own.
    ASSERT_EQ(told.region.size(), 2u);
    EXPECT_EQ(told.region[0], (std::vector<ChangeDetail>{{0x1020, 1, 0}, {0x1010, 1, 0}}));
    EXPECT_EQ(told.region[1], (std::vector<ChangeDetail>{{0x1020, 1, 0}}));
    d.document->setActiveCalibration(nullptr);
}

} // namespace
