#include "logfiles/vlx_stfformat.h"

#include "logfiles/test_stfsession.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "codec/kelm_digest.h"

#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace vlx;
using namespace vlx::stf;
using stftest::addChild;
using stftest::hasValue;
using stftest::setNumber;
using stftest::storedNumber;

namespace {

const Clock Millisecond{1, 1000};

std::string exceptionText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const kelm::Exception& error) {
        return error.message().toUtf8();
    }
    return "(no exception)";
}

} // namespace

TEST_F(StfSessionTest, SessionItemIsTheFirstAttachedEquipmentItemSkippingExternal)
{
    OB5_Item external = addChild(root(), EQUIP_EXTERNAL);
    OB5_Item logger = addChild(root(), EQUIP_PX11);
    addChild(root(), EQUIP_ZQ9);
    EXPECT_NE(external, nullptr);
    EXPECT_EQ(findSessionItem(root()), logger);
    EXPECT_EQ(sessionItem(root()), logger);

    ASSERT_EQ(OB5_deleteItem(logger), OB5_OK);
    EXPECT_EQ(OB5_getTid(findSessionItem(root()), nullptr), EQUIP_ZQ9);
}

TEST_F(StfSessionTest, RootWithoutSessionItemIsNoLog)
{
    for (const std::uint16_t kind : {EQUIP_EXTERNAL, EQUIP_FQN_LOGGER}) {
        Obsidia5::Session session;
        OB5_Item top = OB5_getRoot(session.handle());
        addChild(top, kind);
        EXPECT_EQ(findSessionItem(top), nullptr) << kind;
        EXPECT_EQ(exceptionText([&] { sessionItem(top); }), "Invalid log file format.");
    }
}

TEST(StfFormat, EquipmentFamilies)
{
    for (std::uint16_t kind = 0; kind <= 33; ++kind) {
        EXPECT_EQ(isBeaconFamily(kind), kind == 25 || kind == 28 || kind == 30 || kind == 31) << kind;
        EXPECT_EQ(isLegacyFamily(kind), kind == 3 || kind == 12 || kind == 15 || kind == 16) << kind;
        EXPECT_EQ(isExternalSourceKind(kind), kind == 23 || kind == 26) << kind;
        EXPECT_EQ(isFixedTableKind(kind), kind == 3 || kind == 10 || kind == 22 || kind == 12) << kind;
    }
}

TEST_F(StfSessionTest, ReadsRatesByTheFirstRuleThatApplies)
{
    struct Case
    {
        const char* what;
        std::int64_t rate64;        // -1: absent
        std::int32_t micro;         // 0: absent
        int absRate;                // -1: absent
        Clock clock;
        RateSpec expected;
    };
    const Case cases[] = {
        {"ticks times the clock", 5, 0, -1, {2, 10000}, {RateSpec::Fixed, 10, 10000}},
        {"ticks win over the others", 3, 7000, 2, Millisecond, {RateSpec::Fixed, 3, 1000}},
        {"zero ticks are off", 0, 7000, 2, Millisecond, RateSpec::ofKind(RateSpec::Off)},
        {"microseconds", -1, 1500, 5, Millisecond, {RateSpec::Fixed, 1500, 1000000}},
        {"variable", -1, -1, -1, Millisecond, RateSpec::ofKind(RateSpec::Variable)},
        {"undefined", -1, -2, -1, Millisecond, RateSpec::ofKind(RateSpec::Undefined)},
        {"constant", -1, -3, -1, Millisecond, RateSpec::ofKind(RateSpec::Constant)},
        {"zero microseconds fall through", -1, 0, 3, Millisecond, {RateSpec::Fixed, 10, 1000}},
        {"interval code 0", -1, 0, 0, Millisecond, {RateSpec::Fixed, 1, 1000}},
        {"interval code 16 is 300 s", -1, 0, 16, Millisecond, {RateSpec::Fixed, 300000, 1000}},
        {"interval code 17 is no rate", -1, 0, 17, Millisecond, RateSpec::ofKind(RateSpec::Off)},
        {"nothing counts as 255", -1, 0, -1, Millisecond, RateSpec::ofKind(RateSpec::Off)},
    };
    for (const Case& c : cases) {
        OB5_Item item = addChild(root(), TID_OUTPUT);
        if (c.rate64 >= 0)
            setNumber<std::int64_t>(item, VID_RATE_64, c.rate64);
        if (c.micro != 0)
            setNumber<std::int32_t>(item, VID_RATE_MICROSEC, c.micro);
        if (c.absRate >= 0)
            setNumber<std::uint8_t>(item, VID_ABS_RATE, static_cast<std::uint8_t>(c.absRate));
        const RateSpec rate = readRate(item, c.clock);
        EXPECT_EQ(rate.kind, c.expected.kind) << c.what;
        EXPECT_EQ(rate.value, c.expected.value) << c.what;
        EXPECT_EQ(rate.unitsPerSecond, c.expected.unitsPerSecond) << c.what;
    }
}

TEST_F(StfSessionTest, RateValuesOfAnotherSizeAreAbsent)
{
    OB5_Item item = addChild(root(), TID_OUTPUT);
    setNumber<std::int32_t>(item, VID_RATE_64, 5);          // 4 bytes, not 8
    setNumber<std::int16_t>(item, VID_RATE_MICROSEC, -4);   // 2 bytes, not 4
    setNumber<std::uint8_t>(item, VID_ABS_RATE, 3);
    const RateSpec rate = readRate(item, Millisecond);
    EXPECT_EQ(rate, (RateSpec{RateSpec::Fixed, 10, 1000}));
}

TEST_F(StfSessionTest, UnknownNegativeMicrosecondsAreRefused)
{
    OB5_Item item = addChild(root(), TID_OUTPUT);
    setNumber<std::int32_t>(item, VID_RATE_MICROSEC, -4);
    EXPECT_EQ(exceptionText([&] { readRate(item, Millisecond); }), "Unknown log rate -4");
}

TEST_F(StfSessionTest, TickProductsBeyond64BitsReadInLowestTermsOrUndefined)
{
    OB5_Item item = addChild(root(), TID_OUTPUT);
    setNumber<std::int64_t>(item, VID_RATE_64, std::int64_t{1} << 62);
    EXPECT_EQ(readRate(item, {4, 1001}).kind, RateSpec::Undefined);
    // 2^62 x 4 / 8 = 2^61: fits once the common factor is gone.
    const RateSpec reduced = readRate(item, {4, 8});
    EXPECT_EQ(reduced.kind, RateSpec::Fixed);
    EXPECT_EQ(reduced.value, std::int64_t{1} << 61);
    EXPECT_EQ(reduced.unitsPerSecond, 1);
}

TEST_F(StfSessionTest, WritesFixedRates)
{
    OB5_Item ms = addChild(root(), TID_OUTPUT);
    writeRate(ms, {RateSpec::Fixed, 1500, 1000000}, Millisecond);
    EXPECT_FALSE(hasValue(ms, VID_ABS_RATE));
    EXPECT_EQ(storedNumber<std::int32_t>(ms, VID_RATE_MICROSEC), 1500);
    EXPECT_FALSE(hasValue(ms, VID_RATE_64));

    OB5_Item table = addChild(root(), TID_OUTPUT);
    writeRate(table, {RateSpec::Fixed, 10, 1000}, Millisecond);
    EXPECT_EQ(storedNumber<std::uint8_t>(table, VID_ABS_RATE, 99), 3);
    EXPECT_EQ(storedNumber<std::int32_t>(table, VID_RATE_MICROSEC), 10000);
    EXPECT_FALSE(hasValue(table, VID_RATE_64));

    OB5_Item fine = addChild(root(), TID_OUTPUT);
    writeRate(fine, {RateSpec::Fixed, 10, 1000}, {1, 10000});
    EXPECT_EQ(storedNumber<std::int64_t>(fine, VID_RATE_64), 100);
    EXPECT_EQ(storedNumber<std::uint8_t>(fine, VID_ABS_RATE, 99), 3);

    // An item that had ticks keeps them with a millisecond clock (in any terms).
    OB5_Item kept = addChild(root(), TID_OUTPUT);
    setNumber<std::int64_t>(kept, VID_RATE_64, 1);
    writeRate(kept, {RateSpec::Fixed, 20, 1000}, {2, 2000});
    EXPECT_EQ(storedNumber<std::int64_t>(kept, VID_RATE_64), 20);
}

TEST_F(StfSessionTest, WritesTheKindsWithoutInterval)
{
    const struct
    {
        std::uint8_t kind;
        std::int32_t micro;
    } cases[] = {{RateSpec::Variable, -1}, {RateSpec::Undefined, -2}, {RateSpec::Constant, -3}};
    for (const auto& c : cases) {
        OB5_Item item = addChild(root(), TID_OUTPUT);
        setNumber<std::int64_t>(item, VID_RATE_64, 4);
        setNumber<std::uint8_t>(item, VID_ABS_RATE, 2);
        writeRate(item, RateSpec::ofKind(c.kind), {1, 10000});
        EXPECT_FALSE(hasValue(item, VID_RATE_64));
        EXPECT_FALSE(hasValue(item, VID_ABS_RATE));
        EXPECT_EQ(storedNumber<std::int32_t>(item, VID_RATE_MICROSEC), c.micro);
    }
    OB5_Item off = addChild(root(), TID_OUTPUT);
    writeRate(off, {RateSpec::Fixed, 10, 1000}, {1, 10000});
    writeRate(off, RateSpec::ofKind(RateSpec::Off), {1, 10000});
    EXPECT_FALSE(hasValue(off, VID_RATE_64));
    EXPECT_FALSE(hasValue(off, VID_ABS_RATE));
    EXPECT_FALSE(hasValue(off, VID_RATE_MICROSEC));

    OB5_Item burst = addChild(root(), TID_OUTPUT);
    EXPECT_EQ(exceptionText([&] { writeRate(burst, {RateSpec::Burst, 10, 1000}, Millisecond); }),
              "stf::File::writeRate: Log rate type not handled.");
}

TEST_F(StfSessionTest, LongIntervalsAreKeptInTicksRatherThanCut)
{
    OB5_Item item = addChild(root(), TID_OUTPUT);
    const RateSpec month{RateSpec::Fixed, 3000000, 1};   // beyond 2^31 microseconds
    writeRate(item, month, Millisecond);
    EXPECT_FALSE(hasValue(item, VID_RATE_MICROSEC));
    EXPECT_TRUE(readRate(item, Millisecond).equals(month));
}

TEST_F(StfSessionTest, NegativeIntervalsAreNeverStoredAsOtherKinds)
{
    OB5_Item item = addChild(root(), TID_OUTPUT);
    writeRate(item, {RateSpec::Fixed, -2, 1000}, Millisecond);
    EXPECT_FALSE(hasValue(item, VID_RATE_MICROSEC));   // -2000 would read as a refused kind
    EXPECT_EQ(storedNumber<std::int64_t>(item, VID_RATE_64), -2);
    EXPECT_TRUE(readRate(item, Millisecond).equals({RateSpec::Fixed, -2, 1000}));
}

TEST_F(StfSessionTest, EveryKindWrittenReadsBack)
{
    const RateSpec rates[] = {
        RateSpec::ofKind(RateSpec::Off),      RateSpec::ofKind(RateSpec::Variable),
        RateSpec::ofKind(RateSpec::Constant), RateSpec::ofKind(RateSpec::Undefined),
        {RateSpec::Fixed, 1, 1000},           {RateSpec::Fixed, 300000, 1000},
        {RateSpec::Fixed, 1500, 1000000},     {RateSpec::Fixed, 3, 1},
    };
    for (const Clock& clock : {Millisecond, Clock{1, 10000}, Clock{1, 3}}) {
        for (const RateSpec& rate : rates) {
            OB5_Item item = addChild(root(), TID_OUTPUT);
            writeRate(item, rate, clock);
            const RateSpec back = readRate(item, clock);
            EXPECT_TRUE(back.equals(rate)) << int(rate.kind) << " " << rate.value << "/" << rate.unitsPerSecond
                                           << " clock 1/" << clock.denominator << " read " << back.value << "/"
                                           << back.unitsPerSecond;
        }
    }
}

TEST_F(StfSessionTest, TicksAreTruncatedButNeverZero)
{
    OB5_Item item = addChild(root(), TID_OUTPUT);
    writeRate(item, {RateSpec::Fixed, 1, 2}, {1, 3});
    EXPECT_EQ(storedNumber<std::int64_t>(item, VID_RATE_64), 1);
    EXPECT_EQ(readRate(item, {1, 3}), (RateSpec{RateSpec::Fixed, 1, 3}));

    // A millisecond at a clock of a third of a second: no ticks, the microseconds keep it.
    writeRate(item, {RateSpec::Fixed, 1, 1000}, {1, 3});
    EXPECT_FALSE(hasValue(item, VID_RATE_64));
    EXPECT_EQ(storedNumber<std::int32_t>(item, VID_RATE_MICROSEC), 1000);
    EXPECT_TRUE(readRate(item, {1, 3}).equals({RateSpec::Fixed, 1, 1000}));
}

TEST_F(StfSessionTest, ClockOfTheSessionItem)
{
    OB5_Item item = addChild(root(), EQUIP_ZQ9);
    EXPECT_TRUE(readClock(item).isOneMillisecond());
    setNumber<std::int64_t>(item, VID_RATE_64, 2);
    setNumber<std::int64_t>(item, VID_RATE_DIVISOR_64, 2000);
    const Clock clock = readClock(item);
    EXPECT_EQ(clock.numerator, 2);
    EXPECT_EQ(clock.denominator, 2000);
    EXPECT_TRUE(clock.isOneMillisecond());
    EXPECT_FALSE((Clock{1, 10000}).isOneMillisecond());
    EXPECT_FALSE((Clock{0, 0}).isOneMillisecond());
}

TEST_F(StfSessionTest, IdentifiersInBothStoredForms)
{
    kelm::Uuid id(kelm::Uuid::Create);
    OB5_Item packed = addChild(root(), TID_OUTPUT);
    ASSERT_TRUE(writeIdentifier(packed, id));
    EXPECT_EQ(OB5_getValueSize(packed, VID_UUID_STR), 33U);
    std::string stored(33, '\0');
    OB5_getValue(packed, VID_UUID_STR, stored.data(), stored.size());
    EXPECT_EQ(stored, id.toPacked() + '\0');

    OB5_Item braced = addChild(root(), TID_OUTPUT);
    stftest::setRaw(braced, VID_UUID_STR, id.toBracedString().toUtf8());
    OB5_Item plain = addChild(root(), TID_OUTPUT);
    stftest::setRaw(plain, VID_UUID_STR, id.toNarrowString() + '\0');
    EXPECT_EQ(readIdentifier(packed), id);
    EXPECT_EQ(readIdentifier(braced), id);
    EXPECT_EQ(readIdentifier(plain), id);
}

TEST_F(StfSessionTest, UnreadableIdentifiersAreNone)
{
    for (const std::string& text : {std::string("{not-a-uuid-at-all-but-long-enough!!}"),
                                    std::string("0123456789ABCDEF0123456789ABCDEZ"), std::string("12"),
                                    std::string(200, 'A')}) {
        OB5_Item item = addChild(root(), TID_OUTPUT);
        stftest::setRaw(item, VID_UUID_STR, text);
        EXPECT_TRUE(readIdentifier(item).isNull()) << text;
    }
    EXPECT_TRUE(readIdentifier(addChild(root(), TID_OUTPUT)).isNull());
}

TEST_F(StfSessionTest, CanIdentifiersAreShiftedAndOneFormReplacesTheOther)
{
    OB5_Item item = addChild(root(), TID_SOURCE);
    ASSERT_TRUE(writeCanId(item, CanCodeValues, 0x123));
    EXPECT_EQ(OB5_getValueSize(item, VID_CANCODE), 2U);
    EXPECT_EQ(storedNumber<std::uint16_t>(item, VID_CANCODE), 0x2460);
    EXPECT_FALSE(hasValue(item, VID_EXT_CAN_CODE));

    ASSERT_TRUE(writeCanId(item, CanCodeValues, 0x1FFFFFFF | CanIdExtended));
    EXPECT_EQ(OB5_getValueSize(item, VID_EXT_CAN_CODE), 4U);
    EXPECT_EQ(storedNumber<std::uint32_t>(item, VID_EXT_CAN_CODE), 0xFFFFFFF8U);
    EXPECT_FALSE(hasValue(item, VID_CANCODE));
    std::uint32_t id = 0;
    ASSERT_TRUE(readCanId(item, CanCodeValues, id));
    EXPECT_EQ(id, 0x1FFFFFFF | CanIdExtended);

    ASSERT_TRUE(writeCanId(item, CanCodeValues, 0x7FF));
    EXPECT_FALSE(hasValue(item, VID_EXT_CAN_CODE));
    ASSERT_TRUE(readCanId(item, CanCodeValues, id));
    EXPECT_EQ(id, 0x7FFU);
}

TEST_F(StfSessionTest, ExtendedCanIdentifierWinsAndNeitherLeavesTheIdAlone)
{
    OB5_Item both = addChild(root(), TID_SOURCE);
    setNumber<std::uint16_t>(both, VID_CAN_OUTPUT, 0x2460);
    setNumber<std::uint32_t>(both, VID_EXT_CAN_OUTPUT, 0x100 << 3);
    std::uint32_t id = 0;
    ASSERT_TRUE(readCanId(both, CanOutputValues, id));
    EXPECT_EQ(id, 0x100 | CanIdExtended);

    OB5_Item protectedOnly = addChild(root(), TID_SOURCE);
    setNumber<std::uint16_t>(protectedOnly, VID_PROTECTED_CANCODE, 0x2460);
    EXPECT_FALSE(readCanId(protectedOnly, CanCodeValues, id));
    ASSERT_TRUE(readCanId(protectedOnly, ProtectedCanCodeValues, id));
    EXPECT_EQ(id, 0x123U);

    OB5_Item wrongSize = addChild(root(), TID_SOURCE);
    setNumber<std::uint8_t>(wrongSize, VID_CANCODE, 0x20);
    id = 77;
    EXPECT_FALSE(readCanId(wrongSize, CanCodeValues, id));
    EXPECT_EQ(id, 77U);
}

TEST(StfFormat, SampleTypeCodes)
{
    EXPECT_EQ(sampleTypeOfCode(9), (SampleType{130, false}));
    EXPECT_EQ(sampleTypeOfCode(8), (SampleType{130, true}));
    EXPECT_EQ(sampleTypeOfCode(35), (SampleType{17, false}));
    EXPECT_EQ(sampleTypeOfCode(99), (SampleType{0, false}));
    EXPECT_EQ(sampleTypeOfCode(0), (SampleType{72, false}));
    EXPECT_EQ(sampleTypeOfCode(33), (SampleType{72, true}));
    EXPECT_EQ(sampleTypeOfCode(23), (SampleType{3, true}));
    for (std::uint8_t code = 12; code <= 18; ++code)
        EXPECT_EQ(sampleTypeOfCode(code).type, 0) << int(code);

    EXPECT_EQ(sampleTypeOfDbcType(0, 2), 0x82);
    EXPECT_EQ(sampleTypeOfDbcType(1, 3), 3);
    EXPECT_EQ(sampleTypeOfDbcType(2, 4), 68);
    EXPECT_EQ(sampleTypeOfDbcType(2, 8), 0);
    EXPECT_EQ(sampleTypeOfDbcType(3, 8), 72);
    EXPECT_EQ(sampleTypeOfDbcType(1, 9), 0);
    EXPECT_EQ(sampleTypeOfDbcType(4, 4), 0);
}

TEST(StfFormat, LegacyLapMarkCodes)
{
    const std::pair<int, int> cases[] = {{7, 32},   {5, 32},   {35, 32},  {4, 4},     {36, 36},  {45, 42},
                                         {46, 46},  {40, 42},  {53, 53},  {231, 233}, {236, 233}, {237, 237},
                                         {0, 0},    {255, 255}};
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(mapLegacyLapMarkCode(static_cast<std::uint8_t>(code)), expected) << code;
}

TEST_F(StfSessionTest, LapMarksReadWithDefaultsAndTheLegacyMap)
{
    OB5_Item bare = addChild(root(), TID_LAPMARK);
    setNumber<std::uint8_t>(bare, VID_LMCODE, 7);
    const LapMarkRecord mark = readLapMark(bare);
    EXPECT_EQ(mark.code, 32);
    EXPECT_EQ(mark.extendedType, -1);
    EXPECT_TRUE(mark.enabled);
    EXPECT_TRUE(mark.visible);
    EXPECT_FALSE(mark.lapFlag);
    EXPECT_EQ(mark.bookmark, -1);
    EXPECT_FALSE(mark.identifier.isNull());

    OB5_Item low = addChild(root(), TID_LAPMARK);
    setNumber<std::uint8_t>(low, VID_LMCODE, 2);
    EXPECT_FALSE(readLapMark(low).enabled);

    OB5_Item typed = addChild(root(), TID_LAPMARK);
    setNumber<std::uint8_t>(typed, VID_LMCODE, 7);
    setNumber<std::uint8_t>(typed, VID_MARKER_TYPE_EX, 3);
    EXPECT_EQ(readLapMark(typed).code, 7);
    setNumber<std::uint8_t>(typed, VID_MARKER_TYPE_EX, 255);
    EXPECT_EQ(readLapMark(typed).code, 32);
}

TEST_F(StfSessionTest, LapMarkWrittenReadsBack)
{
    LapMarkRecord mark;
    mark.milliseconds = 999;
    mark.seconds = 59;
    mark.minutes = 58;
    mark.hours = 23;
    mark.day = 31;
    mark.month = 12;
    mark.year = 2026;
    mark.code = 42;
    mark.runTime = 0xFFFFFFFF;
    mark.enabled = true;
    mark.visible = false;
    mark.lapFlag = true;
    mark.name = L"Start \u00e9";
    mark.extendedType = 4;
    OB5_Item item = addChild(root(), TID_LAPMARK);
    writeLapMark(item, mark);
    EXPECT_FALSE(hasValue(item, VID_LONG_VARSTR));
    const LapMarkRecord back = readLapMark(item);
    EXPECT_EQ(back.milliseconds, 999);
    EXPECT_EQ(back.year, 2026);
    EXPECT_EQ(back.month, 12);
    EXPECT_EQ(back.runTime, 0xFFFFFFFFU);
    EXPECT_EQ(back.code, 42);
    EXPECT_EQ(back.extendedType, 4);
    EXPECT_FALSE(back.visible);
    EXPECT_TRUE(back.lapFlag);
    EXPECT_EQ(back.name, mark.name);
    EXPECT_TRUE(back.description.empty());

    mark.extendedType = -1;
    writeLapMark(item, mark);
    EXPECT_FALSE(hasValue(item, VID_MARKER_TYPE_EX));
}

TEST(StfFormat, FileKeyIsFortyUpperHexDigitsFromTheTwoTexts)
{
    const std::string key = fileKey();
    ASSERT_EQ(key.size(), 40U);
    EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(fileKey(), key);

    const std::string a = "{00000000-0000-0000-0000-000000000001}";
    const std::string b = "{00000000-0000-0000-0000-000000000002}";
    EXPECT_FALSE(setFileKeyTexts("not braced", b));
    EXPECT_FALSE(setFileKeyTexts(a, "{00000000-0000-0000-0000-00000000000G}"));
    EXPECT_EQ(fileKey(), key);
    ASSERT_TRUE(setFileKeyTexts(a, b));
    const std::string other = fileKey();
    EXPECT_NE(other, key);
    // SHA-1 of the two texts one after the other.
    kelm::Sha1 digest;
    digest.update((a + b).data(), a.size() + b.size());
    std::string expected;
    for (const std::uint8_t byte : digest.final()) {
        static constexpr char Digits[] = "0123456789ABCDEF";
        expected += Digits[byte >> 4];
        expected += Digits[byte & 15];
    }
    EXPECT_EQ(other, expected);
    ASSERT_TRUE(setFileKeyTexts("{4BD42A05-E8EF-4D90-8CCD-2BC87B404957}", "{1A879331-B33E-46FE-8479-72AE79B44D9A}"));
    EXPECT_EQ(fileKey(), key);
}

TEST(StfFormat, OptionsOfOpenAndSave)
{
    const FileOptions open = FileOptions::forOpen();
    ASSERT_EQ(open.size(), 2U);
    EXPECT_EQ(open.data()[0].id, 3U);
    EXPECT_EQ(open.data()[0].value, 0U);
    EXPECT_EQ(open.data()[1].id, 2U);
    EXPECT_EQ(open.data()[1].value, 40U);
    EXPECT_EQ(std::string(static_cast<const char*>(open.data()[1].pointer), 40), fileKey());

    EXPECT_EQ(FileOptions::forSave(21).data()[0].value, 1U);
    EXPECT_EQ(FileOptions::forSave(0).data()[0].value, 0U);

    // A copy points at its own key.
    const FileOptions copy = FileOptions::forSave(21);
    FileOptions assigned = FileOptions::forOpen();
    assigned = copy;
    EXPECT_NE(assigned.data()[1].pointer, copy.data()[1].pointer);
    EXPECT_EQ(std::string(static_cast<const char*>(assigned.data()[1].pointer), 40), fileKey());
}

TEST_F(StfSessionTest, OpenAndSaveWithTheOptionsNeverLogTheKey)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    addChild(root(), EQUIP_ZQ9);
    const FileOptions save = FileOptions::forSave(OB5_fileType(m_session.handle()));
    const std::uint64_t size = OB5_saveSize(m_session.handle(), nullptr);
    ASSERT_GT(size, 0U);
    std::string bytes(size, '\0');
    OB5_Location memory{OB5_LOCATION_MEMORY, 0, size, {bytes.data()}, 0, 0};
    ASSERT_EQ(OB5_save(m_session.handle(), &memory, save.data(), save.size()), OB5_OK);
    Obsidia5::Session other;
    const FileOptions open = FileOptions::forOpen();
    ASSERT_EQ(OB5_open(other.handle(), &memory, open.data(), open.size()), OB5_OK);
    EXPECT_NE(findSessionItem(OB5_getRoot(other.handle())), nullptr);
    // A failing read that logs must not carry it either.
    OB5_Item item = addChild(root(), TID_OUTPUT);
    setNumber<std::int32_t>(item, VID_RATE_MICROSEC, -9);
    EXPECT_THROW(readRate(item, Millisecond), kelm::Exception);
    const std::string key = fileKey();
    for (const std::string& line : log->lines)
        EXPECT_EQ(line.find(key), std::string::npos) << line;
}

// ---- Stored forms against fixed byte vectors ----------------------------------------------

namespace {

// The identifier {00112233-4455-6677-8899-AABBCCDDEEFF}: its first three fields little-endian
// in memory, then the last eight bytes as they stand.
constexpr const char* KnownPacked = "33221100554477668899AABBCCDDEEFF";

std::string storedBytes(OB5_Item item, std::uint16_t vid)
{
    std::string bytes(OB5_getValueSize(item, vid), '\0');
    if (!bytes.empty())
        OB5_getValue(item, vid, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

} // namespace

TEST_F(StfSessionTest, IdentifierTextsOfEveryStoredFormReadAsOneIdentifier)
{
    OB5_Item reference = addChild(root(), TID_OUTPUT);
    stftest::setRaw(reference, VID_UUID_STR, std::string(KnownPacked) + '\0');
    const kelm::Uuid id = readIdentifier(reference);
    ASSERT_FALSE(id.isNull());

    const std::string forms[] = {
        std::string(KnownPacked),                                   // 32 digits without the NUL
        "33221100554477668899aabbccddeeff" + std::string(1, '\0'),  // lower-case digits
        "{00112233-4455-6677-8899-AABBCCDDEEFF}",                   // braced, 38 bytes
        "{00112233-4455-6677-8899-aabbccddeeff}" + std::string(1, '\0'),
        "00112233-4455-6677-8899-AABBCCDDEEFF",                     // plain, 36 bytes
        "00112233-4455-6677-8899-aabbccddeeff" + std::string(1, '\0'),
    };
    for (const std::string& form : forms) {
        OB5_Item item = addChild(root(), TID_OUTPUT);
        stftest::setRaw(item, VID_UUID_STR, form);
        EXPECT_EQ(readIdentifier(item), id) << form;
    }

    // Written back: the 32 upper-case digits of the bytes in memory order and a NUL.
    OB5_Item written = addChild(root(), TID_OUTPUT);
    ASSERT_TRUE(writeIdentifier(written, id));
    EXPECT_EQ(storedBytes(written, VID_UUID_STR), std::string(KnownPacked) + '\0');
}

TEST_F(StfSessionTest, HostileIdentifierTextsAreNoneAndChangeNothing)
{
    const std::string hostile[] = {
        std::string(33, '\0'),
        std::string(31, 'A') + std::string(1, '\0') + "A",       // a NUL inside the digits
        "{00112233-4455-6677-8899-AABBCCDDEEF}",                  // one digit short
        "{00112233-4455-6677-8899-AABBCCDDEEFFF}",                // one digit too many
        "(00112233-4455-6677-8899-AABBCCDDEEFF)",
        "{00112233-4455-6677-8899-AABBCCDDEEFG}",
        "00112233+4455+6677+8899+AABBCCDDEEFF",
        std::string(100000, '{'),
    };
    for (const std::string& text : hostile) {
        OB5_Item item = addChild(root(), TID_OUTPUT);
        stftest::setRaw(item, VID_UUID_STR, text);
        EXPECT_TRUE(readIdentifier(item).isNull()) << text.substr(0, 40);
        EXPECT_EQ(storedBytes(item, VID_UUID_STR), text) << "a read wrote the value";
    }
}

TEST_F(StfSessionTest, RatesAgainstTheStoredValues)
{
    struct Case
    {
        const char* what;
        std::int64_t ticks;      // VID_RATE_64, -1 absent
        std::int64_t micro;      // VID_RATE_MICROSEC, INT64_MIN absent
        int absRate;             // VID_ABS_RATE, -1 absent
        RateSpec expected;
    };
    constexpr std::int64_t None = std::numeric_limits<std::int64_t>::min();
    const Case cases[] = {
        {"abs 0", -1, None, 0, {RateSpec::Fixed, 1, 1000}},
        {"abs 13", -1, None, 13, {RateSpec::Fixed, 30000, 1000}},
        {"abs 16", -1, None, 16, {RateSpec::Fixed, 300000, 1000}},
        {"abs 17", -1, None, 17, RateSpec::ofKind(RateSpec::Off)},
        {"nothing", -1, None, -1, RateSpec::ofKind(RateSpec::Off)},
        {"micro 0 falls through", -1, 0, 4, {RateSpec::Fixed, 20, 1000}},
        {"micro beats abs", -1, 1500, 3, {RateSpec::Fixed, 1500, 1000000}},
        {"micro -1", -1, -1, 3, RateSpec::ofKind(RateSpec::Variable)},
        {"micro -2", -1, -2, -1, RateSpec::ofKind(RateSpec::Undefined)},
        {"micro -3", -1, -3, -1, RateSpec::ofKind(RateSpec::Constant)},
        {"ticks beat micro", 7, 1500, 3, {RateSpec::Fixed, 7, 1000}},
        {"zero ticks", 0, 1500, 3, RateSpec::ofKind(RateSpec::Off)},
    };
    for (const Case& c : cases) {
        OB5_Item item = addChild(root(), TID_SOURCE);
        if (c.ticks >= 0)
            setNumber<std::int64_t>(item, VID_RATE_64, c.ticks);
        if (c.micro != None)
            setNumber<std::int32_t>(item, VID_RATE_MICROSEC, static_cast<std::int32_t>(c.micro));
        if (c.absRate >= 0)
            setNumber<std::uint8_t>(item, VID_ABS_RATE, static_cast<std::uint8_t>(c.absRate));
        const RateSpec rate = readRate(item, Millisecond);
        EXPECT_EQ(rate.kind, c.expected.kind) << c.what;
        if (rate.kind == RateSpec::Fixed) {
            EXPECT_EQ(rate.value, c.expected.value) << c.what;
            EXPECT_EQ(rate.unitsPerSecond, c.expected.unitsPerSecond) << c.what;
        }
    }
}

TEST_F(StfSessionTest, UnknownNegativeMicrosecondsNameTheirValue)
{
    for (const std::int32_t micro : {-4, -5, -1000, std::numeric_limits<std::int32_t>::min()}) {
        OB5_Item item = addChild(root(), TID_SOURCE);
        setNumber<std::int32_t>(item, VID_RATE_MICROSEC, micro);
        EXPECT_EQ(exceptionText([&] { readRate(item, Millisecond); }), "Unknown log rate " + std::to_string(micro));
    }
}

TEST_F(StfSessionTest, RateWritesOfTheFormat)
{
    struct Case
    {
        const char* what;
        RateSpec rate;
        Clock clock;
        bool hadTicks;
        std::int64_t ticks;   // -1: no VID_RATE_64 afterwards
        int absRate;          // -1: none
        std::int64_t micro;   // INT64_MIN: none
    };
    constexpr std::int64_t None = std::numeric_limits<std::int64_t>::min();
    const Case cases[] = {
        {"1.5 ms", {RateSpec::Fixed, 3, 2000}, Millisecond, false, -1, -1, 1500},
        {"10 ms, ms clock", {RateSpec::Fixed, 10, 1000}, Millisecond, false, -1, 3, 10000},
        {"10 ms, ms clock in other terms", {RateSpec::Fixed, 10, 1000}, {3, 3000}, false, -1, 3, 10000},
        {"10 ms, ticks kept", {RateSpec::Fixed, 10, 1000}, Millisecond, true, 10, 3, 10000},
        {"10 ms, 0.1 ms clock", {RateSpec::Fixed, 10, 1000}, {1, 10000}, false, 100, 3, 10000},
        {"300 s", {RateSpec::Fixed, 300, 1}, Millisecond, false, -1, 16, 300000000},
        {"3 ms, not in the table", {RateSpec::Fixed, 3, 1000}, Millisecond, false, -1, -1, 3000},
        {"2.5 us truncated", {RateSpec::Fixed, 5, 2000000}, Millisecond, false, -1, -1, 2},
        {"variable", RateSpec::ofKind(RateSpec::Variable), Millisecond, true, -1, -1, -1},
        {"undefined", RateSpec::ofKind(RateSpec::Undefined), Millisecond, true, -1, -1, -2},
        {"constant", RateSpec::ofKind(RateSpec::Constant), Millisecond, true, -1, -1, -3},
        {"off", RateSpec::ofKind(RateSpec::Off), Millisecond, true, -1, -1, None},
    };
    for (const Case& c : cases) {
        OB5_Item item = addChild(root(), TID_SOURCE);
        // Stale values of another rate, all three.
        setNumber<std::int64_t>(item, VID_RATE_64, 77);
        setNumber<std::uint8_t>(item, VID_ABS_RATE, 9);
        setNumber<std::int32_t>(item, VID_RATE_MICROSEC, 4321);
        if (!c.hadTicks)
            OB5_deleteValue(item, VID_RATE_64);
        writeRate(item, c.rate, c.clock);
        EXPECT_EQ(hasValue(item, VID_RATE_64), c.ticks >= 0) << c.what;
        if (c.ticks >= 0) {
            EXPECT_EQ(OB5_getValueSize(item, VID_RATE_64), 8U) << c.what;
            EXPECT_EQ(storedNumber<std::int64_t>(item, VID_RATE_64), c.ticks) << c.what;
        }
        EXPECT_EQ(hasValue(item, VID_ABS_RATE), c.absRate >= 0) << c.what;
        if (c.absRate >= 0) {
            EXPECT_EQ(OB5_getValueSize(item, VID_ABS_RATE), 1U) << c.what;
            EXPECT_EQ(storedNumber<std::uint8_t>(item, VID_ABS_RATE), c.absRate) << c.what;
        }
        EXPECT_EQ(hasValue(item, VID_RATE_MICROSEC), c.micro != None) << c.what;
        if (c.micro != None) {
            EXPECT_EQ(OB5_getValueSize(item, VID_RATE_MICROSEC), 4U) << c.what;
            EXPECT_EQ(storedNumber<std::int32_t>(item, VID_RATE_MICROSEC), c.micro) << c.what;
        }
    }
}

TEST_F(StfSessionTest, RatesOfEveryKindSurviveHostileClocks)
{
    const Clock clocks[] = {{1, 1000}, {1, 10000}, {0, 1000}, {1, 0}, {-1, 1000}, {1, -1000},
                            {std::numeric_limits<std::int64_t>::max(), 1},
                            {1, std::numeric_limits<std::int64_t>::min()}};
    const RateSpec rates[] = {{RateSpec::Fixed, 10, 1000},
                              {RateSpec::Fixed, 1, 0},
                              {RateSpec::Fixed, -5, 1000},
                              {RateSpec::Fixed, std::numeric_limits<std::int64_t>::max(), 1},
                              {RateSpec::Fixed, 1, std::numeric_limits<std::int64_t>::max()},
                              {RateSpec::Fixed, std::numeric_limits<std::int64_t>::min(), -1},
                              RateSpec::ofKind(RateSpec::Off),
                              RateSpec::ofKind(RateSpec::Constant)};
    for (const Clock& clock : clocks) {
        for (const RateSpec& rate : rates) {
            OB5_Item item = addChild(root(), TID_SOURCE);
            writeRate(item, rate, clock);
            // Whatever is stored reads without a throw: nothing written is one of the refused
            // negative microsecond counts.
            EXPECT_NO_THROW(readRate(item, clock)) << clock.numerator << "/" << clock.denominator;
            if (hasValue(item, VID_RATE_MICROSEC)) {
                const std::int32_t micro = storedNumber<std::int32_t>(item, VID_RATE_MICROSEC);
                EXPECT_TRUE(micro > 0 || micro == -1 || micro == -2 || micro == -3) << micro;
            }
        }
    }
}

TEST_F(StfSessionTest, SessionItemSearchOfTheFormat)
{
    struct Case
    {
        std::vector<std::uint16_t> kinds;
        int expected;   // the kind found, or -1
    };
    const Case cases[] = {
        {{EQUIP_EXTERNAL, EQUIP_PX11}, EQUIP_PX11},
        {{EQUIP_EXTERNAL}, -1},
        {{EQUIP_FQN_LOGGER}, -1},
        {{EQUIP_ECU_LOGGER}, EQUIP_ECU_LOGGER},
        {{EQUIP_ECU_LOGGER, EQUIP_ZQ9, EQUIP_ZQ05}, EQUIP_ZQ05},
        {{TID_OUTPUT, TID_NOTES, TID_ACL}, -1},
    };
    for (const Case& c : cases) {
        Obsidia5::Session session;
        OB5_Item top = OB5_getRoot(session.handle());
        for (const std::uint16_t kind : c.kinds)
            addChild(top, kind);
        OB5_Item found = findSessionItem(top);
        if (c.expected < 0) {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(exceptionText([&] { sessionItem(top); }), "Invalid log file format.");
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(OB5_getTid(found, nullptr), c.expected);
        }
    }
}

TEST_F(StfSessionTest, LapMarkCodesMapOnlyWithoutAnExtendedType)
{
    struct Case
    {
        int code;
        int extendedType;   // -1 absent
        int expected;
    };
    const Case cases[] = {
        {7, -1, 32},   {5, -1, 32},   {35, -1, 32},  {4, -1, 4},    {36, -1, 36},  {39, -1, 39},
        {40, -1, 42},  {45, -1, 42},  {46, -1, 46},  {47, -1, 49},  {236, -1, 233}, {237, -1, 237},
        {255, -1, 255}, {7, 255, 32}, {7, 0, 7},     {45, 3, 45},
    };
    for (const Case& c : cases) {
        OB5_Item item = addChild(root(), TID_LAPMARK);
        setNumber<std::uint8_t>(item, VID_LMCODE, static_cast<std::uint8_t>(c.code));
        if (c.extendedType >= 0)
            setNumber<std::uint8_t>(item, VID_MARKER_TYPE_EX, static_cast<std::uint8_t>(c.extendedType));
        const LapMarkRecord mark = readLapMark(item);
        EXPECT_EQ(mark.code, c.expected) << c.code << " ext " << c.extendedType;
        EXPECT_EQ(mark.extendedType, c.extendedType) << c.code;
    }
}

TEST_F(StfSessionTest, LapMarkValuesTooShortKeepTheirDefaults)
{
    OB5_Item item = addChild(root(), TID_LAPMARK);
    setNumber<std::uint8_t>(item, VID_YEAR, 24);            // 1 byte where 2 belong
    setNumber<std::uint8_t>(item, VID_MILLISECS, 9);
    setNumber<std::uint8_t>(item, VID_LMCODE, 1);
    setNumber<std::uint16_t>(item, VID_RUNTIME, 99);        // 2 where 4 belong
    const LapMarkRecord mark = readLapMark(item);
    EXPECT_EQ(mark.year, 0);
    EXPECT_EQ(mark.milliseconds, 0);
    EXPECT_EQ(mark.code, 1);
    EXPECT_FALSE(mark.enabled);   // code 1 is below 3
    EXPECT_TRUE(mark.visible);
    EXPECT_EQ(mark.runTime, 0U);
    EXPECT_EQ(mark.extendedType, -1);
    EXPECT_FALSE(mark.identifier.isNull());
    EXPECT_NE(readLapMark(item).identifier, mark.identifier);
}

TEST(StfFormat, SampleTypeCodesOfTheFormatTable)
{
    // code, raw type, big-endian
    const std::tuple<int, int, bool> table[] = {
        {0, 72, false},   {1, 68, false},   {2, 4, true},     {3, 4, false},   {4, 132, true},
        {5, 132, false},  {6, 2, true},     {7, 2, false},    {8, 130, true},  {9, 130, false},
        {10, 129, false}, {11, 1, false},   {19, 8, true},    {20, 8, false},  {21, 136, true},
        {22, 136, false}, {23, 3, true},    {24, 3, false},   {25, 131, true}, {26, 131, false},
        {27, 34, false},  {28, 35, false},  {29, 36, false},  {30, 34, true},  {31, 35, true},
        {32, 36, true},   {33, 72, true},   {34, 68, true},   {35, 17, false}, {12, 0, false},
        {18, 0, false},   {36, 0, false},   {99, 0, false},   {255, 0, false},
    };
    for (const auto& [code, type, big] : table) {
        const SampleType sample = sampleTypeOfCode(static_cast<std::uint8_t>(code));
        EXPECT_EQ(sample.type, type) << code;
        EXPECT_EQ(sample.bigEndian, big) << code;
    }
}
