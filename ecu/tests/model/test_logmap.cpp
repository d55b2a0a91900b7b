// Log maps and their targets: defaults and setter rules, cells read and written through a
// calibration, forwarding to the log parameter, dependencies, equality, the archive and KYN
// forms, and the target's choice between a target map and the calibration's target values.
#include "model/kelmcom_logmap.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_logmaptarget.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_table.h"

#include "model/test_recordingcalibration.h"
#include "testsupport_logging.h"

#include "base/kelm_exception.h"
#include "data/kelm_archiveexception.h"
#include "xml/kelm_archivexml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using kelm::NumberValue;
using kelmcom::Kyn;
using kelmcom::KynArchive;
using kelmcom::LogMap;
using kelmcom::LogMapTarget;
using kelmcom::Map;

namespace {

constexpr int V315 = 16;
constexpr int V322 = 23;
constexpr int V323 = 24;
constexpr int V334 = 35;

// Cells, weights, states and target values per log map.
class LogMapCalibration : public kelmcom::testing::RecordingCalibration
{
public:
    using RecordingCalibration::RecordingCalibration;
    using Key = std::tuple<const LogMap*, int, int>;
    struct Cell
    {
        float value = 0.0f;
        float weight = 0.0f;
        std::uint8_t state = 0;
    };
    std::map<Key, Cell> cells;
    std::map<Key, NumberValue> targets;

    bool logMapCell(LogMap* logMap, int i, int j, float* value, float* weight, std::uint8_t* state) override
    {
        const auto found = cells.find({logMap, i, j});
        if (found == cells.end())
            return false;
        *value = found->second.value;
        *weight = found->second.weight;
        if (state)
            *state = found->second.state;
        return true;
    }
    bool setLogMapCell(LogMap* logMap, int i, int j, float value, float weight, std::uint8_t state) override
    {
        Cell& cell = cells[{logMap, i, j}];
        cell.value = value;
        cell.weight = weight;
        if (state != kelmcom::KeepState)
            cell.state = state;
        return true;
    }
    bool getLogMapTarget(LogMap* logMap, int i, int j, NumberValue* target) override
    {
        const auto found = targets.find({logMap, i, j});
        if (found == targets.end())
            return false;
        *target = found->second;
        return true;
    }
    bool setLogMapTarget(LogMap* logMap, int i, int j, const NumberValue& target) override
    {
        targets[{logMap, i, j}] = target;
        return true;
    }
};

// Parameters "Lambda" (1 byte, gain 0.01) and "Rpm"; maps "Base" (16 x 12) and "Wanted";
// option "Bank" governs "Wanted"; one log map on "Base".
struct Document
{
    Document()
    {
        for (const wchar_t* name : {L"Lambda", L"Rpm", L"Load"}) {
            auto parameter = std::make_unique<kelmcom::Parameter>();
            parameter->setName(name);
            parameter->setRef(kelmcom::DataRef{0x10, 1, 0});
            parameter->multiplier = 0.01;
            kyn->parameters.append(std::move(parameter));
        }
        auto option = std::make_unique<kelmcom::Option>();
        option->setName(L"Bank");
        kyn->options.append(std::move(option));
        for (const wchar_t* name : {L"Base", L"Wanted"}) {
            auto map = std::make_unique<Map>();
            map->setName(name);
            map->xAxis().count = 16;
            map->yAxis().count = 12;
            kyn->maps.append(std::move(map));
        }
        kyn->mapAt(1)->setDynamicNameOption(0);
        logMap = static_cast<LogMap*>(kyn->logMaps.append(std::make_unique<LogMap>()));
        logMap->setName(L"Lambda learn");
        kyn->setActiveCalibration(&calibration);
    }
    ~Document() { kyn->setActiveCalibration(nullptr); }

    kelm::RefCountedGuardedPtr<Kyn> kyn{new Kyn};
    LogMapCalibration calibration{kyn.get()};
    LogMap* logMap = nullptr;
};

std::vector<std::uint8_t> writtenKyn(LogMap& logMap, int version)
{
    KynArchive writer;
    writer.setVersion(version);
    logMap.serializeKyn(writer);
    return writer.finish();
}

} // namespace

TEST(LogMap, DefaultsAndSetterRules)
{
    LogMap fresh;
    EXPECT_EQ(fresh.mapBaseIndex(), 0);
    EXPECT_EQ(fresh.logParameterIndex(), -1);
    EXPECT_EQ(fresh.removeTime(), 200);
    EXPECT_EQ(fresh.weightTime(), 400);
    EXPECT_EQ(fresh.siteAccuracy(), 75);
    EXPECT_EQ(fresh.weightFor100Percent(), 25);
    EXPECT_EQ(fresh.filterType(), LogMap::Proportional);
    EXPECT_EQ(fresh.filterLimit(), 10);
    EXPECT_EQ(fresh.changeLimits(), (std::array<double, 4>{10.0, 50.0, 10.0, 50.0}));
    EXPECT_EQ(fresh.uuid().length(), 36u);
    EXPECT_EQ(fresh.text(3), fresh.uuid());
    EXPECT_NE(LogMap().uuid(), fresh.uuid());
    EXPECT_EQ(fresh.kind(), kelmcom::KindLogMap);

    fresh.setRemoveTime(-5);
    EXPECT_EQ(fresh.removeTime(), 0);
    fresh.setSiteAccuracy(250);
    EXPECT_EQ(fresh.siteAccuracy(), 100);
    fresh.setFilterLimit(101);
    EXPECT_EQ(fresh.filterLimit(), 100);
    fresh.setFilterType(7);
    EXPECT_EQ(fresh.filterType(), 1);
    fresh.setSecondary(2);
    EXPECT_TRUE(fresh.hasSecondary());
    fresh.setSecondary(-1);
    EXPECT_FALSE(fresh.hasSecondary());
}

TEST(LogMap, WithoutALogParameterCellsAreEmpty)
{
    Document doc;
    LogMap& m = *doc.logMap;
    doc.calibration.cells[{&m, 0, 0}] = {0.5f, 1.0f, 3};
    EXPECT_EQ(m.readRaw(nullptr, {}).type(), NumberValue::None);
    EXPECT_EQ(m.valueToText(NumberValue::fromFloat(0.5f)), L"");
    EXPECT_EQ(m.rawRange(), (std::pair{NumberValue(0, NumberValue::UInt8), NumberValue(255, NumberValue::UInt8)}));
    EXPECT_EQ(m.physicalRange(), (std::pair{0.0, 1.0}));
    EXPECT_EQ(m.rawType(), NumberValue::Float);
    bool ok = true;
    EXPECT_EQ(m.textToValue(L"1", &ok).type(), NumberValue::None);
    EXPECT_FALSE(ok);
    EXPECT_EQ(m.childCount(), 2);
    EXPECT_EQ(m.elementCount(nullptr), 16 * 12);
    EXPECT_EQ(m.childAt(1), &doc.kyn->mapAt(0)->yAxis());
}

TEST(LogMap, CellsThroughTheCalibrationAndTheLogParameter)
{
    Document doc;
    LogMap& m = *doc.logMap;
    m.setLogParameter(0);
    doc.calibration.cells[{&m, 3, 2}] = {80.0f, 0.0f, 1};
    // Weight 0: empty although a value is stored.
    EXPECT_EQ(m.readRaw(nullptr, {3, 2}).type(), NumberValue::None);
    doc.calibration.cells[{&m, 3, 2}].weight = 0.5f;
    std::uint8_t state = 0;
    EXPECT_EQ(m.readRaw(nullptr, {3, 2}, &state), NumberValue::fromFloat(80.0f));
    EXPECT_EQ(state, 1);
    EXPECT_NEAR(m.readPhysical(nullptr, {3, 2}).toDouble(), 0.8, 1e-12);
    EXPECT_EQ(m.valueToText(NumberValue::fromFloat(80.0f)), L"0.8");
    EXPECT_EQ(m.rawType(), NumberValue::UInt8);

    ASSERT_TRUE(m.writeRaw(nullptr, NumberValue::fromDouble(42.25), {1, 1}, 5));
    const auto& written = doc.calibration.cells[LogMapCalibration::Key{&m, 1, 1}];
    EXPECT_EQ(written.value, 42.25f);
    EXPECT_EQ(written.weight, 0.0f);
    EXPECT_EQ(written.state, 5);
    ASSERT_TRUE(m.writeRaw(nullptr, NumberValue::fromInt64(-3, NumberValue::Int16), {}, kelmcom::KeepState));
    EXPECT_EQ((doc.calibration.cells[{&m, 0, 0}].value), -3.0f);

    bool ok = false;
    EXPECT_EQ(m.textToValue(L"", &ok).type(), NumberValue::None);
    EXPECT_TRUE(ok);
    // No calibration: nothing to read or write.
    doc.kyn->setActiveCalibration(nullptr);
    EXPECT_EQ(m.readRaw(nullptr, {3, 2}).type(), NumberValue::None);
    EXPECT_FALSE(m.writeRaw(nullptr, NumberValue::fromFloat(1.0f), {}));
}

TEST(LogMap, DependenciesAndRenumbering)
{
    Document doc;
    LogMap& m = *doc.logMap;
    m.setLogParameter(0);
    m.setTertiary(2);
    EXPECT_EQ(m.getDependency(1), doc.kyn->mapAt(0));
    EXPECT_EQ(m.getDependency(2), doc.kyn->parameterAt(0));
    EXPECT_EQ(m.getDependency(4), doc.kyn->parameterAt(2));
    // A stored secondary index without has-secondary is no dependency.
    m.setSecondary(1);
    m.setSecondary(-1);
    EXPECT_EQ(m.getDependency(3), nullptr);
    EXPECT_EQ(m.getDependency(-1), nullptr);
    EXPECT_THROW(m.getDependency(5), std::out_of_range);

    m.setSecondary(1);
    m.parameterIndexChanged({2, 0, 1});
    EXPECT_EQ(m.logParameterIndex(), 2);
    EXPECT_EQ(m.secondaryIndex(), 0);
    EXPECT_EQ(m.tertiaryIndex(), 1);
    m.parameterIndexChanged({0, -1, 1});
    EXPECT_FALSE(m.hasTertiary());
    m.mapIndexChanged({1, 0});
    EXPECT_EQ(m.mapBaseIndex(), 1);
    EXPECT_EQ(doc.kyn->logMapAt(0), &m);
    EXPECT_EQ(doc.kyn->findItem(kelmcom::KindLogMap, L"lambda LEARN"), &m);
}

TEST(LogMap, EqualityComparesTheSettingsOnly)
{
    LogMap a;
    LogMap b;
    a.setName(L"One");
    b.setName(L"Two");
    EXPECT_TRUE(a == b);
    b.setFilterLimit(11);
    EXPECT_FALSE(a == b);
    b.setFilterLimit(10);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    a.setChangeLimits({10.0, nan, 10.0, 50.0});
    b.setChangeLimits({10.0, nan, 10.0, 50.0});
    EXPECT_FALSE(a == b);
    a.setChangeLimits({10.0, 50.0, 10.0, 50.0});
    a.setTertiaryWindow(0.0, nan);
    EXPECT_FALSE(a == a);
}

TEST(LogMapRecords, KynFormInEveryVersion)
{
    LogMap m;
    m.setName(L"Lambda learn");
    m.setMapBase(1);
    m.setLogParameter(2);
    m.setSecondary(0);
    m.setSecondaryWindow(1.5, 2.5);
    m.setTertiary(1);
    m.setFilterType(1);
    m.setUseModMap(true);
    m.setChangeLimits({1, 2, 3, 4});
    EXPECT_EQ(writtenKyn(m, V315).size(), LogMap::LegacyRecordSize);
    EXPECT_EQ(writtenKyn(m, V322).size(), 99u);
    const auto current = writtenKyn(m, V323);
    // A length-prefixed name, no longer a fixed field.
    ASSERT_FALSE(current.empty());
    EXPECT_NE(current[0], 'L');
    EXPECT_NE(current.size(), 99u);
    for (int version : {V315, V322, V323, V334}) {
        const auto bytes = writtenKyn(m, version);
        KynArchive reader(bytes);
        reader.setVersion(version);
        LogMap back;
        const kelm::String uuid = back.uuid();
        back.serializeKyn(reader);
        EXPECT_EQ(reader.position(), bytes.size()) << version;
        EXPECT_EQ(back.name(), L"Lambda learn") << version;
        EXPECT_EQ(back.tertiaryIndex(), -1) << version;
        EXPECT_EQ(back.uuid(), uuid) << version;
        back.setTertiary(1);
        EXPECT_TRUE(back == m) << version;
        const std::vector<std::uint8_t> cutShort(bytes.begin(), bytes.end() - 1);
        KynArchive shortReader(cutShort);
        shortReader.setVersion(version);
        LogMap partial;
        EXPECT_THROW(partial.serializeKyn(shortReader), kelm::ArchiveException) << version;
    }
}

namespace {

kelm::String savedXml(LogMap& m)
{
    kelm::ArchiveXml archive(kelm::Archive::Save);
    archive.beginElement(L"logmap");
    m.serializeArchive(archive);
    archive.endElement();
    kelm::String text;
    archive.toString(text, false);
    return text;
}

void loadXml(LogMap& m, const kelm::String& text)
{
    kelm::ArchiveXml archive(kelm::Archive::Load);
    archive.parse(text);
    archive.beginElement(L"logmap");
    m.serializeArchive(archive);
    archive.endElement();
}

} // namespace

TEST(LogMapRecords, ArchiveFormByNames)
{
    struct Case
    {
        const char* attributes;
        std::int32_t filterType;
        bool hasSecondary;
        std::int32_t secondary;
    };
    for (const Case& c : {Case{"filter_type=\"Bell Shaped\"", 1, false, -1},
                          Case{"filter_type=\"bell shaped\" secondary_param=\"RPM\"", 1, true, 1},
                          Case{"filter_type=\"Gaussian\" secondary_param=\"Nobody\"", 0, false, -1},
                          Case{"filter_type=\"Proportional\" secondary_param=\"\"", 0, false, -1}}) {
        Document doc;
        doc.logMap->setFilterType(1);
        loadXml(*doc.logMap, kelm::String::FromUTF8((std::string("<logmap ") + c.attributes + "/>").c_str()));
        EXPECT_EQ(doc.logMap->filterType(), c.filterType) << c.attributes;
        EXPECT_EQ(doc.logMap->hasSecondary(), c.hasSecondary) << c.attributes;
        EXPECT_EQ(doc.logMap->secondaryIndex(), c.secondary) << c.attributes;
        // Absent attributes leave the settings.
        EXPECT_EQ(doc.logMap->removeTime(), 200) << c.attributes;
    }

    Document doc;
    LogMap& m = *doc.logMap;
    m.setLogParameter(0);
    m.setTertiary(2);
    m.setFilterType(1);
    m.setSiteAccuracy(60);
    m.setChangeLimits({1.5, 2, 3, 4});
    const kelm::String text = savedXml(m);
    EXPECT_NE(text.find(L"filter_type=\"Bell Shaped\""), kelm::String::npos) << text;
    EXPECT_NE(text.find(L"map_base=\"Base\""), kelm::String::npos) << text;
    auto* copy = static_cast<LogMap*>(doc.kyn->logMaps.append(std::make_unique<LogMap>()));
    loadXml(*copy, text);
    EXPECT_TRUE(*copy == m);
    EXPECT_EQ(copy->uuid(), m.uuid());
    EXPECT_EQ(copy->name(), m.name());
}

TEST(LogMapTarget, CalibrationTargetsWithoutATargetMap)
{
    Document doc;
    LogMap& m = *doc.logMap;
    LogMapTarget* target = m.target();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(m.target(), target);
    EXPECT_EQ(target->asLogMapBase(), &m);
    EXPECT_EQ(target->kind(), kelmcom::KindLogMapTarget);
    EXPECT_EQ(target->name(), L"Lambda learn");
    doc.calibration.targets[{&m, 2, 1}] = NumberValue::fromInt64(77, NumberValue::Int16);
    std::uint8_t state = 9;
    EXPECT_EQ(target->readRaw(nullptr, {2, 1}, &state), NumberValue::fromInt64(77, NumberValue::Int16));
    EXPECT_EQ(state, 0);
    EXPECT_EQ(target->rawRange(), (std::pair{NumberValue(0, NumberValue::UInt8), NumberValue(255, NumberValue::UInt8)}));
    EXPECT_EQ(target->rawType(), NumberValue::Float);
    EXPECT_EQ(target->dependencyCount(), 2);
    EXPECT_EQ(target->getDependency(1), &m);
    EXPECT_EQ(target->getDependency(3), nullptr);
    EXPECT_TRUE(target->writeRaw(nullptr, NumberValue::fromFloat(0.5f), {4, 4}));
    EXPECT_EQ((doc.calibration.targets[{&m, 4, 4}]), NumberValue::fromFloat(0.5f));
    EXPECT_EQ(doc.kyn->findItem(kelmcom::KindLogMapTarget, L"Lambda learn"), target);
    // With a log parameter the value is passed on as it is.
    m.setLogParameter(0);
    EXPECT_NEAR(target->readPhysical(nullptr, {2, 1}).toDouble(), 0.77, 1e-12);
}

TEST(LogMapTarget, TargetMapMustHaveTheLogMapsShape)
{
    Document doc;
    LogMap& m = *doc.logMap;
    doc.kyn->mapAt(1)->yAxis().count = 16;
    m.setProperty(L"target_map", L"wanted");
    auto log = std::make_shared<testsupport::RecordedLog>();
    {
        testsupport::ScopedLogger scoped(testsupport::recordingLogger(log));
        EXPECT_EQ(m.target()->targetMap(), nullptr);
    }
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("LogMapTarget: Target map 'wanted' axis 1 size does not match log map 'Lambda learn'."),
              std::string::npos)
        << log->lines[0];

    // The right shape: the map, kept on a refresh with the same text (its display name is its
    // name while the document does not name items by their options).
    doc.kyn->dynamicNames = false;
    doc.kyn->mapAt(1)->yAxis().count = 12;
    m.setProperty(L"target_map", L"Wanted");
    m.refreshTarget();
    Map* wanted = doc.kyn->mapAt(1);
    ASSERT_EQ(m.target()->targetMap(), wanted);
    // With the property unchanged the map is kept without a new look-up or check: even a
    // shape that no longer fits stays until the text changes.
    wanted->yAxis().count = 16;
    m.refreshTarget();
    EXPECT_EQ(m.target()->targetMap(), wanted);
    m.setProperty(L"target_map", L"WANTED");
    m.refreshTarget();
    EXPECT_EQ(m.target()->targetMap(), nullptr);
    wanted->yAxis().count = 12;
    m.refreshTarget();
    ASSERT_EQ(m.target()->targetMap(), wanted);
    LogMapTarget* target = m.target();
    EXPECT_EQ(target->dependencyCount(), wanted->dependencyCount() + 3);
    EXPECT_EQ(target->getDependency(2), wanted);
    EXPECT_EQ(target->getDependency(3), doc.kyn->options.at(0));
    EXPECT_EQ(target->childAt(0), &wanted->xAxis());
    // A copy shares the map.
    auto copy = target->clone();
    EXPECT_EQ(copy->asLogMapTarget()->targetMap(), wanted);
    // No such map, or no property: the calibration's values.
    m.setProperty(L"target_map", L"");
    m.refreshTarget();
    EXPECT_EQ(target->targetMap(), nullptr);
}

TEST(LogMapTarget, DimensionalityLineAndAMapThatGoes)
{
    Document doc;
    LogMap& m = *doc.logMap;
    doc.kyn->dynamicNames = false;
    // Without a map base the log map has no dimensions to match.
    m.setMapBase(-1);
    m.setProperty(L"target_map", L"Wanted");
    auto log = std::make_shared<testsupport::RecordedLog>();
    {
        testsupport::ScopedLogger scoped(testsupport::recordingLogger(log));
        EXPECT_EQ(m.target()->targetMap(), nullptr);
    }
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("LogMapTarget: Target map 'Wanted' dimensionality does not match log map 'Lambda learn'."),
              std::string::npos)
        << log->lines[0];
    EXPECT_EQ(m.target()->dependencyCount(), 2);

    // Without an open log the refusal writes nothing and still refuses.
    m.setProperty(L"target_map", L"wanted");
    m.refreshTarget();
    EXPECT_EQ(m.target()->targetMap(), nullptr);

    // The right shape, then the document's maps go: the target forgets the map and falls back
    // to the calibration's values.
    m.setMapBase(0);
    m.setProperty(L"target_map", L"Wanted");
    m.refreshTarget();
    ASSERT_EQ(m.target()->targetMap(), doc.kyn->mapAt(1));
    doc.calibration.targets[{&m, 1, 1}] = NumberValue::fromFloat(3.5f);
    doc.kyn->maps.clear();
    EXPECT_EQ(m.target()->targetMap(), nullptr);
    EXPECT_EQ(m.target()->readRaw(nullptr, {1, 1}), NumberValue::fromFloat(3.5f));
    EXPECT_EQ(m.target()->dependencyCount(), 2);
    EXPECT_EQ(m.target()->childCount(), 0);
}

TEST(LogMap, ACopyHasATargetOfItsOwn)
{
    Document doc;
    LogMap& m = *doc.logMap;
    LogMapTarget* original = m.target();
    auto copy = m.clone();
    auto* other = static_cast<LogMap*>(copy.get());
    EXPECT_TRUE(*other == m);
    EXPECT_EQ(other->uuid(), m.uuid());
    LogMapTarget* own = other->target();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, original);
    EXPECT_EQ(own->asLogMapBase(), other);
    EXPECT_EQ(&own->logMap(), other);
    EXPECT_EQ(&original->logMap(), &m);
}

// Values reaching a log map from editors and logged data: every forwarded operation takes any
// number into the log parameter's one-byte raw type without an undefined conversion.
TEST(LogMap, HostileValuesForwardToTheLogParameter)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const NumberValue values[] = {NumberValue::fromDouble(1e300),
                                  NumberValue::fromDouble(-1e300),
                                  NumberValue::fromDouble(inf),
                                  NumberValue::fromDouble(-inf),
                                  NumberValue::fromDouble(std::numeric_limits<double>::quiet_NaN()),
                                  NumberValue::fromFloat(-0.5f),
                                  NumberValue::fromInt64(std::numeric_limits<std::int64_t>::min()),
                                  NumberValue(~std::uint64_t{0}, NumberValue::UInt64),
                                  NumberValue()};
    Document doc;
    LogMap& m = *doc.logMap;
    m.setLogParameter(0);
    for (const NumberValue& value : values) {
        SCOPED_TRACE(testing::Message() << int(value.type()) << " " << value.toDouble());
        for (const int steps : {1, -1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
            (void)m.stepValue(value, steps);
            (void)m.target()->stepValue(value, steps);
        }
        (void)m.rawToPhysical(value);
        (void)m.physicalToRaw(value);
        (void)m.valueToText(value);
        (void)m.target()->rawToPhysical(value);
        (void)m.target()->physicalToRaw(value);
        (void)m.target()->valueToText(value);
        (void)m.writeRaw(nullptr, value, {2, 2});
        (void)m.readPhysical(nullptr, {2, 2});
        (void)m.target()->writeRaw(nullptr, value, {2, 2});
        (void)m.target()->readPhysical(nullptr, {2, 2});
    }
    bool ok = false;
    for (const wchar_t* text : {L"1e400", L"-inf", L"nan", L"99999999999999999999", L"-"}) {
        (void)m.textToValue(text, &ok);
        (void)m.target()->textToValue(text, &ok);
    }
}

// Calibration files travel inside logs: any attribute text either reads or fails with the
// archive's error, and a log map read from it compares and writes.
TEST(LogMapRecords, HostileAttributeTextsReadOrFailWithTheArchiveError)
{
    const char* attributes[] = {"remove_time_ms",        "weight_time_ms",      "secondary_param_min",
                                "tertiary_param_max",    "site_accuracy_percent", "weight_100_percent",
                                "filter_limit",          "filter_type",         "use_mod_map",
                                "max_absolute_change",   "max_percent_change_neg", "map_base",
                                "log_param",             "secondary_param",     "tertiary_param",
                                "name",                  "uuidstr"};
    const char* texts[] = {"abc", "", "-1", "99999999999999999999", "1e999", "-1e999", "nan", "0x10", " 7 ", "7abc",
                           "&#1;", "\xC3\xA9", "65536", "-2147483649"};
    for (const char* attribute : attributes) {
        for (const char* text : texts) {
            SCOPED_TRACE(testing::Message() << attribute << "=\"" << text << "\"");
            Document doc;
            try {
                loadXml(*doc.logMap,
                        kelm::String::FromUTF8((std::string("<logmap ") + attribute + "=\"" + text + "\"/>").c_str()));
            } catch (const kelm::Exception&) {
                continue;
            } catch (const std::exception& e) {
                ADD_FAILURE() << "not the archive's error: " << e.what();
                continue;
            }
            LogMap& m = *doc.logMap;
            (void)(m == m);
            auto* again = static_cast<LogMap*>(doc.kyn->logMaps.append(std::make_unique<LogMap>()));
            loadXml(*again, savedXml(m));
            EXPECT_EQ(again->name(), m.name());
            EXPECT_EQ(again->uuid(), m.uuid());
            EXPECT_EQ(again->filterType(), m.filterType());
            EXPECT_EQ(again->siteAccuracy(), m.siteAccuracy());
            EXPECT_EQ(again->mapBaseIndex(), m.mapBaseIndex());
        }
    }
}
