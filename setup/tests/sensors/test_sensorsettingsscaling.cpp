// Settings of scaling, filter, calculation and timer channels exchanged with the XML archive of
// a setup: every class round trip into a fresh setup, the clamps, the bit mask, the time
// filter's kind names, the maths script with its terms and the case list.
#include "model/setup_setupfactory.h"
#include "sensors/setup_sensorproperties.h"
#include "sensors/setup_sensorsettingsscaling.h"
#include "sensors/test_sensorsettingsfixture.h"

#include "storage_ids.h"

#include "data/kelm_archiveexception.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_archivexmldoc.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using Value = std::variant<double, std::uint8_t, std::uint16_t, std::uint32_t, const wchar_t*>;

struct Setting
{
    std::uint16_t vid;
    Value value;
};

void store(SetupItem& item, const Setting& setting)
{
    std::visit(
        [&](auto v) {
            if constexpr (std::is_same_v<decltype(v), const wchar_t*>)
                item.setString(setting.vid, kelm::String(v));
            else
                item.insertValueT(setting.vid, v);
        },
        setting.value);
}

bool holds(SetupItem& item, const Setting& setting)
{
    return std::visit(
        [&](auto v) {
            if constexpr (std::is_same_v<decltype(v), const wchar_t*>) {
                return item.hasValue(setting.vid) && item.getString(setting.vid) == kelm::String(v);
            } else {
                decltype(v) held{};
                return item.getValueTP(setting.vid, held) && held == v;
            }
        },
        setting.value);
}

std::vector<std::uint8_t> bytesOf(SetupItem& item, std::uint16_t vid)
{
    std::vector<std::uint8_t> bytes;
    item.getBytes(vid, bytes);
    return bytes;
}

// The terms of a maths sensor as words: "in" for an input, the operator code, "{value}" for a
// constant; "?" for a child holding neither or both.
std::vector<std::string> termWords(SetupItem& sensor)
{
    std::vector<std::string> words;
    for (std::int32_t i = 0; i < sensor.childCount(TID_GROUP); ++i) {
        const kelm::RCPtr<SetupItem> child = sensor.childAt(TID_GROUP, i);
        std::uint16_t op = 0;
        double value = 0.0;
        const bool hasOp = child->getValueTP(VID_OPERATOR, op);
        const bool hasValue = child->getValueTP(VID_DOUBLE, value);
        if (hasOp == hasValue)
            words.emplace_back("?");
        else if (hasValue)
            words.push_back("{" + std::to_string(value) + "}");
        else
            words.push_back(op == 0 ? "in" : std::to_string(op));
    }
    return words;
}

// The input references (ids 1 to 64) of a channel item as (id, VID_REF, VID_NAME), in order.
struct InputRecord
{
    std::uint16_t rid;
    std::uint16_t type;
    std::string name;

    friend bool operator==(const InputRecord&, const InputRecord&) = default;
};

std::vector<InputRecord> inputRecords(SetupItem& channel)
{
    std::vector<InputRecord> records;
    for (std::int32_t i = 0; i < channel.childCount(TID_REFERENCE); ++i) {
        const kelm::RCPtr<SetupItem> record = channel.childAt(TID_REFERENCE, i);
        std::uint16_t rid = 0;
        std::uint16_t type = 0;
        record->getValueTP(VID_RID, rid);
        record->getValueTP(VID_REF, type);
        if (rid >= 1 && rid <= 64)
            records.push_back({rid, type, record->getString(VID_NAME).toUtf8()});
    }
    return records;
}

} // namespace

// The shared settings fixture under the name these tests have always had.
using ScalingSettingsTest = SensorSettingsTest;

// ---- Every class: written, then read into a fresh setup, on the item it belongs to ----

TEST_F(ScalingSettingsTest, EverySettingTravelsToAFreshSetupOnItsOwnItem)
{
    enum class On { Sensor, Channel };
    struct Row
    {
        std::uint16_t typeId;
        On on;
        std::vector<Setting> settings;
    };
    const std::vector<Row> rows = {
        {TID_SCALAR, On::Sensor,
         {{VID_MULTIPLIER, 2.5}, {VID_OFFSET, -1.25}, {VID_RECIPROCAL, std::uint8_t{1}}, {VID_SIGNED, std::uint8_t{1}}}},
        {TID_BITMASK, On::Sensor, {{VID_LONG_BITMASK, std::uint32_t{0x12345678}}}},
        {TID_COMSTR, On::Sensor, {{VID_COUNT, std::uint16_t{12}}}},
        {TID_LIMIT_FILTER, On::Sensor, {{VID_MIN, -5.5}, {VID_MAX, 250.0}}},
        {TID_RATE_FILTER, On::Sensor, {{VID_FILTER_RATE, 42.0}}},
        {TID_TIME_FILTER_SSR, On::Sensor,
         {{VID_ROLLING_MODIFIER, std::uint16_t{3}}, {VID_UPDATE_PERIOD, std::uint16_t{20}},
          {VID_ROLLING_PERIOD, std::uint16_t{4000}}}},
        {TID_TIMEOUT_SSR, On::Channel, {{VID_DOUBLE, -7.5}, {VID_MILLISECS, std::uint16_t{1500}}}},
        {TID_VALUE_OUT_OF_RANGE, On::Channel,
         {{VID_DOUBLE, 3.25}, {VID_COMPARATOR, std::uint8_t{5}}, {VID_VARSTR, L"Sensor fault \u00b0C"}}},
        {TID_MIN, On::Channel, {{VID_RESET_TYPE, std::uint16_t{3}}}},
        {TID_MAX, On::Channel, {{VID_RESET_TYPE, std::uint16_t{4}}}},
        {TID_AVERAGE, On::Channel, {{VID_RESET_TYPE, std::uint16_t{1}}}},
        {TID_DIFFERENTIATOR, On::Sensor, {{VID_RATE, 0.25}}},
        {TID_ON_CHANGE, On::Channel,
         {{VID_MILLISECS, std::uint16_t{1200}}, {VID_TIME_DELAY_MS, std::uint16_t{700}}, {VID_DIRECTION, std::uint8_t{2}}}},
        {TID_TOGGLE_SSR, On::Channel, {{VID_BOOL, std::uint8_t{1}}}},
        {TID_FUEL, On::Channel, {{VID_SIGNED, std::uint8_t{0}}, {VID_RESET_VALUE, 55.5}}},
        {TID_PX11_DISTANCE, On::Channel, {{VID_RESOLUTION, 0.5}, {VID_RESET_VALUE, 20.0}}},
        {TID_DIST_COUNTDOWN, On::Channel, {{VID_DOUBLE, 12.5}, {VID_RESOLUTION, 0.25}, {VID_RESET_VALUE, 30.0}}},
        {TID_USER_MODIFIER, On::Channel,
         {{VID_DOUBLE, 1.5}, {VID_RESOLUTION, 0.125}, {VID_MIN, -2.0}, {VID_MAX, 4.0}, {VID_BOOL, std::uint8_t{1}},
          {VID_WRAP_AROUND, std::uint8_t{1}}, {VID_ALWAYS_USE_DEFAULT, std::uint8_t{1}}}},
        {TID_AUDIO_CONTROL, On::Channel, {{VID_TYPE, std::uint32_t{70000}}, {VID_MILLISECS, std::uint16_t{250}}}},
        {TID_PX_TIMER_SSR, On::Channel,
         {{VID_HOURS, std::uint8_t{2}}, {VID_MINUTES, std::uint8_t{59}}, {VID_SECONDS, std::uint8_t{30}},
          {VID_MILLISECS, std::uint16_t{999}}, {VID_WORD, std::uint16_t{250}}}},
        {TID_PERFORMANCE_TIMER, On::Channel,
         {{VID_COMPARATOR, std::uint8_t{1}}, {VID_COMPARATOR2, std::uint8_t{4}}, {VID_LOW, 10.0}, {VID_HIGH, 100.0},
          {VID_OPERATOR, std::uint16_t{2}}}},
        {TID_LAP_TIME_SSR, On::Channel, {{VID_TRACK_WIDTH_M, std::uint32_t{25}}, {VID_LAP_PREDICT_MODE, std::uint8_t{1}}}},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "type id " << row.typeId);
        Channel source = pairOf(row.typeId);
        SetupItem& sourceHolder = row.on == On::Sensor ? *source.sensor : *source.item;
        edit([&] {
            for (const Setting& setting : row.settings)
                store(sourceHolder, setting);
        });
        std::vector<std::vector<std::uint8_t>> expected;
        for (const Setting& setting : row.settings)
            expected.push_back(bytesOf(sourceHolder, setting.vid));
        const std::string text = exportChannel(source);

        useSetup(newSetupModel(DisplayType));
        Channel target = pairOf(row.typeId);
        SetupItem& holder = row.on == On::Sensor ? *target.sensor : *target.item;
        SetupItem& other = row.on == On::Sensor ? *target.item : *target.sensor;
        std::vector<std::vector<std::uint8_t>> otherBefore;
        for (const Setting& setting : row.settings)
            otherBefore.push_back(bytesOf(other, setting.vid));
        importChannel(text, target);

        for (std::size_t i = 0; i < row.settings.size(); ++i) {
            const std::uint16_t vid = row.settings[i].vid;
            EXPECT_EQ(bytesOf(holder, vid), expected[i]) << "value id " << vid << " in " << text;
            EXPECT_EQ(bytesOf(other, vid), otherBefore[i]) << "value id " << vid << " on the other item";
        }
    }
}

// ---- The rule through these classes ----

TEST_F(ScalingSettingsTest, ClampedSettingsStoreTheirLimit)
{
    struct Case
    {
        std::uint16_t typeId;
        bool onChannel;
        std::string element;
        std::string text;
        std::uint16_t vid;
        std::uint16_t stored;
    };
    const Case cases[] = {
        {TID_TIMEOUT_SSR, true, "timeout_ms", "65000", VID_MILLISECS, 60000},
        {TID_TIMEOUT_SSR, true, "timeout_ms", "60000", VID_MILLISECS, 60000},
        {TID_TIMEOUT_SSR, true, "timeout_ms", "0", VID_MILLISECS, 0},
        {TID_TIME_FILTER_SSR, false, "rolling_period_ms", "9000", VID_ROLLING_PERIOD, 5000},
        {TID_TIME_FILTER_SSR, false, "update_period_ms", "6000", VID_UPDATE_PERIOD, 5000},
        {TID_TIME_FILTER_SSR, false, "update_period_ms", "5000", VID_UPDATE_PERIOD, 5000},
        // Not clamped: the on-change revert timeout shares the value id.
        {TID_ON_CHANGE, true, "revert_timeout_ms", "65000", VID_MILLISECS, 65000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element + " " + c.text);
        Channel pair = pairOf(c.typeId);
        const std::string setting = "<" + c.element + ">" + c.text + "</" + c.element + ">";
        importChannel(c.onChannel ? channelXml(setting) : channelXml({}, setting), pair);
        SetupItem& holder = c.onChannel ? *pair.item : *pair.sensor;
        EXPECT_EQ(setuptest::number16(holder, c.vid), c.stored);
    }
}

TEST_F(ScalingSettingsTest, MissingSettingsAreNeitherWrittenNorRead)
{
    Channel pair = pairOf(TID_VALUE_OUT_OF_RANGE);
    const std::string text = exportChannel(pair);
    for (const char* element : {"<value>", "<comparator>", "<error_text>"})
        EXPECT_EQ(text.find(element), std::string::npos) << element << " in " << text;

    const std::int64_t revision = model().revision();
    importChannel(text, pair);
    EXPECT_EQ(model().revision(), revision);
    EXPECT_FALSE(pair.item->hasValue(VID_COMPARATOR));
    EXPECT_FALSE(pair.item->hasValue(VID_VARSTR));
}

TEST_F(ScalingSettingsTest, AMalformedSettingStopsTheReadWithTheEarlierSettingsKept)
{
    enum class Raised { None, Archive, Conversion };
    struct Case
    {
        std::uint16_t typeId;
        bool onChannel;
        std::vector<Setting> before;
        std::string settings;
        Raised raised;
        // Held afterwards: the settings read before the malformed one, and those it kept.
        std::vector<Setting> after;
        std::vector<std::uint16_t> absent;
    };
    const Case cases[] = {
        {TID_SCALAR, false,
         {{VID_RECIPROCAL, std::uint8_t{0}}, {VID_SIGNED, std::uint8_t{0}}},
         "<factor>2.5</factor><reciprocal>maybe</reciprocal><signed>1</signed>", Raised::Archive,
         {{VID_MULTIPLIER, 2.5}, {VID_RECIPROCAL, std::uint8_t{0}}, {VID_SIGNED, std::uint8_t{0}}}, {}},
        {TID_SCALAR, false,
         {{VID_OFFSET, 0.5}, {VID_SIGNED, std::uint8_t{0}}},
         "<factor>2.5</factor><offset>1,5</offset><signed>1</signed>", Raised::Conversion,
         {{VID_MULTIPLIER, 2.5}, {VID_OFFSET, 0.5}, {VID_SIGNED, std::uint8_t{0}}}, {}},
        {TID_TIMEOUT_SSR, true,
         {{VID_MILLISECS, std::uint16_t{1500}}},
         "<default_value>4.5</default_value><timeout_ms>70000</timeout_ms>", Raised::Conversion,
         {{VID_DOUBLE, 4.5}, {VID_MILLISECS, std::uint16_t{1500}}}, {}},
        {TID_BITMASK, false,
         {{VID_BITMASK, std::uint16_t{0x00FF}}},
         "<mask>4294967296</mask>", Raised::Conversion,
         {{VID_BITMASK, std::uint16_t{0x00FF}}}, {VID_LONG_BITMASK}},
        {TID_TIME_FILTER_SSR, false,
         {{VID_UPDATE_PERIOD, std::uint16_t{20}}},
         "<filter_type>avg</filter_type><update_period_ms>-5</update_period_ms>"
         "<rolling_period_ms>100</rolling_period_ms>",
         Raised::Conversion,
         {{VID_ROLLING_MODIFIER, std::uint16_t{2}}, {VID_UPDATE_PERIOD, std::uint16_t{20}}}, {VID_ROLLING_PERIOD}},
        {TID_PX_TIMER_SSR, true,
         {{VID_MINUTES, std::uint8_t{5}}},
         "<hours>2</hours><minutes>256</minutes><seconds>3</seconds>", Raised::Conversion,
         {{VID_HOURS, std::uint8_t{2}}, {VID_MINUTES, std::uint8_t{5}}}, {VID_SECONDS}},
        {TID_LAP_TIME_SSR, true,
         {},
         "<track_width_m>25 m</track_width_m>", Raised::Conversion,
         {}, {VID_TRACK_WIDTH_M}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Channel pair = pairOf(c.typeId);
        SetupItem& holder = c.onChannel ? *pair.item : *pair.sensor;
        edit([&] {
            for (const Setting& setting : c.before)
                store(holder, setting);
        });
        Raised raised = Raised::None;
        try {
            importChannel(c.onChannel ? channelXml(c.settings) : channelXml({}, c.settings), pair);
        } catch (const kelm::BadStringConversion&) {
            raised = Raised::Conversion;
        } catch (const kelm::ArchiveException&) {
            raised = Raised::Archive;
        }
        EXPECT_EQ(raised, c.raised);
        for (const Setting& setting : c.after)
            EXPECT_TRUE(holds(holder, setting)) << "value id " << setting.vid;
        for (const std::uint16_t vid : c.absent)
            EXPECT_FALSE(holder.hasValue(vid)) << "value id " << vid;
    }
}

// ---- Bit mask ----

TEST_F(ScalingSettingsTest, TheMaskIsAlwaysWrittenFromTheWidestMaskHeld)
{
    struct Case
    {
        std::optional<std::uint32_t> longMask;
        std::optional<std::uint16_t> shortMask;
        std::string element;
    };
    const Case cases[] = {
        {std::nullopt, std::uint16_t{0x00FF}, "<mask>255</mask>"},
        {std::uint32_t{0x10000}, std::uint16_t{0x00FF}, "<mask>65536</mask>"},
        {std::uint32_t{0}, std::uint16_t{0x00FF}, "<mask>0</mask>"},
        {std::nullopt, std::nullopt, "<mask>0</mask>"},
    };
    for (const Case& c : cases) {
        Channel pair = pairOf(TID_BITMASK);
        edit([&] {
            if (c.longMask)
                pair.sensor->insertValueT(VID_LONG_BITMASK, *c.longMask);
            if (c.shortMask)
                pair.sensor->insertValueT(VID_BITMASK, *c.shortMask);
        });
        const std::string text = exportChannel(pair);
        EXPECT_NE(text.find(c.element), std::string::npos) << text;
    }
}

TEST_F(ScalingSettingsTest, ReadingAMaskLeavesOnlyThe32BitMask)
{
    struct Case
    {
        std::string sensorSettings;
        std::uint32_t stored;
    };
    const Case cases[] = {
        {"<mask>255</mask>", 255},
        {"<mask>4294967295</mask>", 0xFFFFFFFF},
        // Always stored: an archive without the mask clears it.
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensorSettings);
        Channel pair = pairOf(TID_BITMASK);
        edit([&] {
            pair.sensor->insertValueT(VID_BITMASK, std::uint16_t{0x00FF});
            pair.sensor->insertValueT(VID_LONG_BITMASK, std::uint32_t{7});
        });
        importChannel(channelXml({}, c.sensorSettings), pair);
        std::uint32_t mask = 1;
        EXPECT_TRUE(pair.sensor->getValueTP(VID_LONG_BITMASK, mask));
        EXPECT_EQ(mask, c.stored);
        EXPECT_FALSE(pair.sensor->hasValue(VID_BITMASK));
    }
}

// ---- Time filter kind ----

TEST_F(ScalingSettingsTest, TheTimeFilterKindIsWrittenByName)
{
    const std::pair<std::optional<std::uint16_t>, const char*> cases[] = {
        {std::nullopt, "max"}, {std::uint16_t{0}, "max"}, {std::uint16_t{1}, "min"},
        {std::uint16_t{2}, "avg"}, {std::uint16_t{3}, "hold"}, {std::uint16_t{9}, "unknown"},
    };
    for (const auto& [stored, name] : cases) {
        Channel pair = pairOf(TID_TIME_FILTER_SSR);
        edit([&] {
            if (stored)
                pair.sensor->insertValueT(VID_ROLLING_MODIFIER, *stored);
            else
                pair.sensor->deleteValue(VID_ROLLING_MODIFIER);
        });
        const std::string text = exportChannel(pair);
        EXPECT_NE(text.find(std::string("<filter_type>") + name + "</filter_type>"), std::string::npos) << text;
    }
}

TEST_F(ScalingSettingsTest, TheTimeFilterKindIsReadByNameIgnoringCase)
{
    struct Case
    {
        std::optional<std::string> element;
        std::uint16_t stored;
    };
    const Case cases[] = {
        {"HoLd", 3}, {"holds", 0}, {"  avg", 2}, {"\tMIN", 1}, {"max", 0},
        {"unknown", 0}, {"", 0}, {"ho ld", 0}, {std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element.value_or("(absent)"));
        Channel pair = pairOf(TID_TIME_FILTER_SSR);
        edit([&] { pair.sensor->insertValueT(VID_ROLLING_MODIFIER, std::uint16_t{2}); });
        const std::string setting = c.element ? "<filter_type>" + *c.element + "</filter_type>" : std::string();
        importChannel(channelXml({}, setting), pair);
        EXPECT_EQ(setuptest::number16(*pair.sensor, VID_ROLLING_MODIFIER), c.stored);
        EXPECT_TRUE(pair.sensor->hasValue(VID_ROLLING_MODIFIER));
    }
}

// ---- Maths ----

class MathSettingsTest : public ScalingSettingsTest
{
protected:
    MathSettingsTest() : m_pair(pairOf(TID_MATHS, "Sum")) {}

    void readScript(const std::string& script)
    {
        importChannel(channelXml({}, "<script>" + script + "</script>"), m_pair);
    }

    std::string writtenScript()
    {
        const std::string text = exportChannel(m_pair);
        kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
        archive.parse(text.data(), text.data() + text.size());
        kelm::String script = L"(absent)";
        const kelm::ArchiveElementScope channelScope(archive, archive.beginElement(L"channel"));
        const kelm::ArchiveElementScope sensorScope(archive, archive.beginElement(L"sensor"));
        archive.serializeChild(L"script", script);
        return script.toUtf8();
    }

    SetupItem& sensor() { return *m_pair.sensor; }

    // The constants of the terms, exactly.
    std::vector<double> constants()
    {
        std::vector<double> values;
        for (std::int32_t i = 0; i < sensor().childCount(TID_GROUP); ++i) {
            double value = 0.0;
            if (sensor().childAt(TID_GROUP, i)->getValueTP(VID_DOUBLE, value))
                values.push_back(value);
        }
        return values;
    }

    Channel m_pair;
};

TEST_F(MathSettingsTest, ReadingAScriptStoresItsTextAndItsTerms)
{
    struct Case
    {
        std::string script;
        std::vector<std::string> terms;
    };
    const Case cases[] = {
        {"$1 - ($2 + $3)", {"in", "2", "5", "in", "1", "in", "6"}},
        {"$1 * 0.5", {"in", "3", "{0.500000}"}},
        {"$1", {"in"}},
    };
    // Ten stale terms first, so that the group has to shrink.
    edit([&] { writeFormulaTerms(sensor(), std::vector<vlx::ObsidiaMath::FormulaTerm>(10, {1, 0.0})); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        readScript(c.script);
        EXPECT_EQ(sensor().getString(VID_MATH_FUNCTION_SRC).toUtf8(), c.script);
        EXPECT_EQ(termWords(sensor()), c.terms);
    }
}

TEST_F(MathSettingsTest, AScriptThatDoesNotCompileKeepsTheTermsAndStoresTheText)
{
    readScript("$1 + 2");
    const std::vector<std::string> compiled = termWords(sensor());
    ASSERT_EQ(compiled, (std::vector<std::string>{"in", "1", "{2.000000}"}));
    for (const char* broken : {"$1 +", "($1", "nosuchfunction($1)", "$1 $2"}) {
        SCOPED_TRACE(broken);
        readScript(broken);
        EXPECT_EQ(sensor().getString(VID_MATH_FUNCTION_SRC).toUtf8(), broken);
        EXPECT_EQ(termWords(sensor()), compiled);
    }
}

TEST_F(MathSettingsTest, ReadingTheStoredTextAgainRebuildsStaleTerms)
{
    edit([&] {
        sensor().setString(VID_MATH_FUNCTION_SRC, L"$1 + 2");
        writeFormulaTerms(sensor(), {{0, 0.0}, {3, 0.0}, {vlx::ObsidiaMath::ConstantTerm, 7.0}});
    });
    readScript("$1 + 2");
    EXPECT_EQ(termWords(sensor()), (std::vector<std::string>{"in", "1", "{2.000000}"}));
    EXPECT_EQ(sensor().getString(VID_MATH_FUNCTION_SRC), kelm::String(L"$1 + 2"));
}

TEST_F(MathSettingsTest, TheScriptIsWrittenFromTheFirstTextHeld)
{
    edit([&] {
        sensor().setString(VID_LONG_VARSTR, L"$1 * 3");
        sensor().setString(VID_MATH_FUNCTION_SRC, L"$1 + 1");
    });
    EXPECT_EQ(writtenScript(), "$1 + 1");
    edit([&] { sensor().deleteValue(VID_MATH_FUNCTION_SRC); });
    EXPECT_EQ(writtenScript(), "$1 * 3");
    edit([&] { sensor().deleteValue(VID_LONG_VARSTR); });
    // Neither text nor terms: the element is there, empty.
    EXPECT_EQ(writtenScript(), "");
}

TEST_F(MathSettingsTest, ASensorWithTermsOnlyWritesTheirExactText)
{
    // Terms as a script compiles them, then the texts removed. 0.1 has no short fixed form:
    // only the exact printer gives it back unchanged.
    edit([&] {
        ASSERT_TRUE(applyMathScript(sensor(), L"$1 * 0.1 - $2 / 3"));
        sensor().deleteValue(VID_MATH_FUNCTION_SRC);
    });
    const std::vector<std::string> before = termWords(sensor());
    const std::vector<double> constantsBefore = constants();
    const std::string script = writtenScript();
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(mathScriptText(sensor()).toUtf8(), script);

    useSetup(newSetupModel(DisplayType));
    m_pair = pairOf(TID_MATHS, "Sum");
    readScript(script);
    EXPECT_EQ(termWords(sensor()), before) << script;
    EXPECT_EQ(constants(), constantsBefore) << script;
    EXPECT_THAT(constantsBefore, testing::Contains(0.1));
}

// The terms of every script that compiles carry it whole: with its texts gone, the sensor
// exports a script that reads back to the same terms. A script they could not carry, such as
// a history function over a window that is not constant, is refused and writes no terms.
TEST_F(MathSettingsTest, EveryCompiledScriptExportsFromItsTermsAlone)
{
    for (const char* script : {"derivative($1, 0.5)", "integrate($1 + $2, 1)", "2 * filter_avg($1 - $2, 3)",
                               "derivative($1, $2 * 0)", "max($1, 2, $2)", "integrate_lap(x)"}) {
        SCOPED_TRACE(script);
        useSetup(newSetupModel(DisplayType));
        m_pair = pairOf(TID_MATHS, "Sum");
        edit([&] {
            ASSERT_TRUE(applyMathScript(sensor(), kelm::String::fromUtf8(script)));
            sensor().deleteValue(VID_MATH_FUNCTION_SRC);
        });
        const std::vector<std::string> before = termWords(sensor());
        const std::string written = writtenScript();
        ASSERT_FALSE(written.empty());
        useSetup(newSetupModel(DisplayType));
        m_pair = pairOf(TID_MATHS, "Sum");
        readScript(written);
        EXPECT_EQ(termWords(sensor()), before) << written;
    }
    edit([&] { ASSERT_TRUE(applyMathScript(sensor(), L"$1 + 2")); });
    const std::vector<std::string> kept = termWords(sensor());
    std::string inputs = "$1";
    for (int i = 1; i < 65; ++i)
        inputs += " + $1";
    for (const std::string& script : {std::string("derivative($1, $2)"), std::string("integrate($1, $2 + 1)"),
                                      std::string("sin($1, $2)"), std::string("min($1)"), std::string("1; 2"),
                                      // More input terms than the channel has reference rows.
                                      inputs, std::string("sgn(sgn(sgn(sgn(sgn(sgn(sgn($1)))))))")}) {
        SCOPED_TRACE(script);
        edit([&] { EXPECT_FALSE(applyMathScript(sensor(), kelm::String::fromUtf8(script))); });
        EXPECT_EQ(termWords(sensor()), kept);
    }
}

TEST_F(MathSettingsTest, UnreadableTermsWriteAnEmptyScript)
{
    // An operator with nothing to work on.
    edit([&] { writeFormulaTerms(sensor(), {{3, 0.0}, {3, 0.0}}); });
    EXPECT_EQ(writtenScript(), "");
}

// ---- Case ----

class CaseSettingsTest : public ScalingSettingsTest
{
protected:
    CaseSettingsTest() : m_pair(pairOf(TID_CASE, "Selector")) {}

    void readCases(const std::string& cases)
    {
        importChannel(channelXml(cases), m_pair);
    }

    SetupItem& channel() { return *m_pair.item; }

    std::vector<double> outputs()
    {
        std::vector<double> values;
        for (std::int32_t i = 0; i < channel().childCount(TID_GROUP); ++i) {
            double value = std::numeric_limits<double>::quiet_NaN();
            channel().childAt(TID_GROUP, i)->getValueTP(VID_DOUBLE, value);
            values.push_back(value);
        }
        return values;
    }

    Channel m_pair;
};

TEST_F(CaseSettingsTest, ReadingCasesReplacesTheCasesAndTheirInputs)
{
    const kelm::RCPtr<SetupItem> sensorBefore = channel().getReference(SensorReference);
    ASSERT_TRUE(sensorBefore);
    std::uint16_t input = 0;
    for (const char* name : {"Oil", "Water", "Fuel"})
        connect(m_pair.item, ++input, output(name));
    edit([&] { channel().childGroup(TID_GROUP, true)->insertAt(-1); });
    const std::string cases = R"(<case in="Oil" out="10"/><case in="Gear" in_type="161" out="20"/>)";

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        readCases(cases);
        EXPECT_EQ(outputs(), (std::vector<double>{10.0, 20.0}));
        EXPECT_EQ(inputRecords(channel()),
                  (std::vector<InputRecord>{{1, TID_OUTPUT, "Oil"}, {2, TID_A2D, "Gear"}}));
        EXPECT_EQ(channel().getReference(SensorReference), sensorBefore);
    }
}

TEST_F(CaseSettingsTest, MoreCasesThanInputsLeaveTheSensorReferenceAlone)
{
    const kelm::RCPtr<SetupItem> sensorBefore = channel().getReference(SensorReference);
    std::string cases;
    for (int i = 0; i < 70; ++i)
        cases += R"(<case in="Oil" out=")" + std::to_string(i) + R"("/>)";
    readCases(cases);
    EXPECT_EQ(outputs().size(), 64U);
    const std::vector<InputRecord> inputs = inputRecords(channel());
    ASSERT_EQ(inputs.size(), 64U);
    EXPECT_EQ(inputs.back().rid, 64);
    EXPECT_EQ(channel().getReference(SensorReference), sensorBefore);
}

TEST_F(CaseSettingsTest, CasesTravelToAFreshSetupWithTheirInputs)
{
    const kelm::RCPtr<SetupItem> oil = output("Oil");
    const kelm::RCPtr<SetupItem> gear = analogue("Gear", 3);
    connect(m_pair.item, 1, oil);
    connect(m_pair.item, 2, gear);
    edit([&] {
        const kelm::RCPtr<SetupGroup> group = channel().childGroup(TID_GROUP, true);
        group->insertAt(-1)->insertValueT(VID_DOUBLE, 5.5);
        // Entries without a value stand for their place: 1.0 and 2.0.
        group->insertAt(-1);
        group->insertAt(-1);
    });
    const std::string text = exportChannel(m_pair);
    // The usual input type is left out; the others, and a case without input (0), are written.
    EXPECT_NE(text.find(R"(in="Oil")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(in_type="161")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(in_type="0")"), std::string::npos) << text;
    EXPECT_EQ(text.find(R"(in_type="107")"), std::string::npos) << text;

    useSetup(newSetupModel(DisplayType));
    m_pair = pairOf(TID_CASE, "Selector");
    const kelm::RCPtr<SetupItem> newOil = output("Oil");
    const kelm::RCPtr<SetupItem> newGear = analogue("Gear", 3);
    importChannel(text, m_pair);

    EXPECT_EQ(outputs(), (std::vector<double>{5.5, 1.0, 2.0}));
    EXPECT_EQ(inputRecords(channel()),
              (std::vector<InputRecord>{{1, TID_OUTPUT, "Oil"}, {2, TID_A2D, "Gear"}, {3, 0, ""}}));
    EXPECT_EQ(channel().getReference(1), newOil);
    EXPECT_EQ(channel().getReference(2), newGear);
}
