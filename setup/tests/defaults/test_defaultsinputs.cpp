#include "defaults/test_defaultsfixture.h"

#include "base/kelm_exception.h"

#include <gmock/gmock.h>

using namespace defaultstest;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

ScaledAnalogue scaledAnalogue(std::int32_t input, const std::string& name)
{
    ScaledAnalogue entry;
    entry.analogue_channel = input;
    entry.name = name;
    entry.scale = {0.5, -1.0};
    entry.units = "pressure:bar";
    return entry;
}

} // namespace

TEST_F(DefaultsTest, AnalogueInputsByNameForm)
{
    struct Case
    {
        std::uint16_t analogue;
        const char* ad;
        const char* raw;
    } cases[] = {
        {3, "A03 A/D", "A03 Raw"},
        {0, "A00 A/D", "A00 Raw"},
        {12, "A12 A/D", "A12 Raw"},
        {9, "A09 A/D", "A09 Raw"},
        {10, "A10 A/D", "A10 Raw"},
    };
    for (const Case& c : cases) {
        session.reset();
        display.analogues = {c.analogue};
        createSetup();
        const OB5_Item ad = named(TID_A2D, c.ad);
        ASSERT_NE(ad, nullptr) << c.ad;
        EXPECT_EQ(number<std::uint16_t>(ad, VID_IDNUM), c.analogue) << c.ad;
        const OB5_Item raw = output(c.raw);
        ASSERT_NE(raw, nullptr) << c.raw;
        EXPECT_EQ(OB5_getReference(raw, 1), ad) << c.raw;
        EXPECT_EQ(OB5_getReference(raw, 65), named(TID_SCALAR, "x1 scalar")) << c.raw;
        EXPECT_EQ(OB5_getItemCount(setup(), TID_A2D), 1) << c.ad;
    }
    EXPECT_EQ(number<double>(named(TID_SCALAR, "x1 scalar"), VID_MULTIPLIER), 1.0);
}

TEST_F(DefaultsTest, StoredOneDigitInputsAreKeptAsTheyAre)
{
    display.analogues = {3};
    storedSetup();
    const OB5_Item ad = addNamed(setup(), TID_A2D, "A3 A/D");
    const OB5_Item raw = addNamed(setup(), TID_OUTPUT, "A3 Raw");
    ensureSetup();

    EXPECT_THAT(childNames(setup(), TID_A2D), ElementsAre("A3 A/D"));
    EXPECT_EQ(output("A03 Raw"), nullptr);
    EXPECT_EQ(OB5_valueHandle(ad, VID_IDNUM), nullptr);
    // A raw output without references is not linked again.
    EXPECT_EQ(OB5_getItemCount(raw, TID_REFERENCE), 0);
}

TEST_F(DefaultsTest, StoredInputsUnderEitherNameForm)
{
    // Analogue 5; what a stored setup holds, and what the ensure pass leaves.
    struct Case
    {
        const char* what;
        std::vector<std::string> storedAds, storedRaws;
        std::vector<std::string> ads, raws;
        const char* linkedAd;   // the A/D item a raw output made now refers to; null: none made
    } cases[] = {
        {"two-digit A/D only", {"A05 A/D"}, {}, {"A05 A/D"}, {"A05 Raw"}, "A05 A/D"},
        {"one-digit A/D only", {"A5 A/D"}, {}, {"A5 A/D"}, {"A05 Raw"}, "A5 A/D"},
        {"two-digit raw only", {}, {"A05 Raw"}, {"A05 A/D"}, {"A05 Raw"}, nullptr},
        {"one-digit raw only", {}, {"A5 Raw"}, {"A05 A/D"}, {"A5 Raw"}, nullptr},
        // The one-digit form is looked up first; the other stays as the user left it.
        {"both forms", {"A05 A/D", "A5 A/D"}, {"A5 Raw", "A05 Raw"}, {"A05 A/D", "A5 A/D"}, {"A5 Raw", "A05 Raw"},
         nullptr},
    };
    display.analogues = {5};
    for (const Case& c : cases) {
        session.reset();
        storedSetup();
        for (const std::string& name : c.storedAds)
            addNamed(setup(), TID_A2D, name);
        for (const std::string& name : c.storedRaws)
            addNamed(setup(), TID_OUTPUT, name);
        ensureSetup();
        EXPECT_EQ(childNames(setup(), TID_A2D), c.ads) << c.what;
        std::vector<std::string> raws;
        for (const std::string& name : childNames(setup(), TID_OUTPUT)) {
            if (name.starts_with("A") && name.ends_with(" Raw"))
                raws.push_back(name);
        }
        EXPECT_EQ(raws, c.raws) << c.what;
        for (const std::string& raw : c.raws) {
            const bool made = c.linkedAd != nullptr;
            EXPECT_EQ(OB5_getReference(output(raw), 1), made ? named(TID_A2D, c.linkedAd) : nullptr) << c.what;
            EXPECT_EQ(OB5_getReference(output(raw), 65), made ? named(TID_SCALAR, "x1 scalar") : nullptr) << c.what;
        }
    }
}

TEST_F(DefaultsTest, SpeedInputs)
{
    display.nSpeeds = 0;
    createSetup();
    EXPECT_EQ(OB5_getItemCount(setup(), TID_SPEED_SSR), 0);

    // Display type 3 numbers its second input 4.
    for (const std::uint16_t type : {25, 3}) {
        session.reset();
        display.displayTypeId = type;
        display.nSpeeds = 2;
        createSetup();
        EXPECT_THAT(childNames(setup(), TID_SPEED_SSR), ElementsAre("Speed Input 1", "Speed Input 2"));
        EXPECT_EQ(number<std::uint16_t>(named(TID_SPEED_SSR, "Speed Input 1"), VID_IDNUM), 1);
        EXPECT_EQ(number<std::uint16_t>(named(TID_SPEED_SSR, "Speed Input 2"), VID_IDNUM), type == 3 ? 4 : 2);
        const OB5_Item raw = output("Speed 2 Raw");
        EXPECT_EQ(OB5_getReference(raw, 1), named(TID_SPEED_SSR, "Speed Input 2"));
        EXPECT_EQ(OB5_getReference(raw, 65), named(TID_SCALAR, "x1 scalar"));
    }

    // A speed input found is left with its output as it is.
    ASSERT_EQ(OB5_deleteItem(output("Speed 1 Raw")), OB5_OK);
    ensureSetup();
    EXPECT_EQ(output("Speed 1 Raw"), nullptr);
}

TEST_F(DefaultsTest, ButtonInputsAreLinkedOnEveryPass)
{
    display.buttons = {{1000, "Reset Button A/D", "Reset Button"}, {1001, "Select Button A/D", "Select Button"}};
    storedSetup();
    // An A/D item of the name anywhere below the setup item serves.
    const OB5_Item group = addChild(setup(), TID_GROUP);
    const OB5_Item nested = addNamed(group, TID_A2D, "Select Button A/D");
    ensureSetup();

    const OB5_Item resetAd = named(TID_A2D, "Reset Button A/D");
    EXPECT_EQ(number<std::uint16_t>(resetAd, VID_IDNUM), 1000);
    EXPECT_EQ(named(TID_A2D, "Select Button A/D"), nullptr);
    EXPECT_EQ(OB5_getReference(output("Reset Button"), 1), resetAd);
    EXPECT_EQ(OB5_getReference(output("Select Button"), 1), nested);

    const OB5_Item other = addNamed(setup(), TID_SCALAR, "Other");
    ASSERT_EQ(OB5_createReference(output("Reset Button"), 65, VID_NAME, other), OB5_OK);
    ensureSetup();
    EXPECT_EQ(OB5_getReference(output("Reset Button"), 65), named(TID_SCALAR, "x1 scalar"));
}

// Each button output's source is the converter a search of the whole setup finds first in
// pre-order, wherever the converters lie: nested in a group listed before the setup's own
// converters, two of one name side by side, one inside another converter ahead of a later
// sibling of the name, a name only a different case matches, and a missing name two buttons
// share, whose converter made for the first serves the second.
TEST_F(DefaultsTest, ButtonConvertersAreTheFirstOfTheirNameInPreOrder)
{
    display.buttons = {{1000, "Nested", "Out Nested"},  {1001, "Twice", "Out Twice"},
                       {1002, "Inner", "Out Inner"},    {1003, "Missing", "Out Missing"},
                       {1004, "Missing", "Out Again"},  {1005, "Cased", "Out Cased"}};
    storedSetup();
    const OB5_Item group = addChild(setup(), TID_GROUP);
    const OB5_Item nested = addNamed(group, TID_A2D, "Nested");
    addNamed(setup(), TID_A2D, "Nested");
    const OB5_Item twice = addNamed(setup(), TID_A2D, "Twice");
    addNamed(setup(), TID_A2D, "Twice");
    const OB5_Item outer = addNamed(setup(), TID_A2D, "Outer");
    const OB5_Item inner = addNamed(outer, TID_A2D, "Inner");
    addNamed(setup(), TID_A2D, "Inner");
    addNamed(setup(), TID_A2D, "cased");
    ASSERT_EQ(OB5_findUtf8(setup(), TID_A2D, VID_NAME, "Nested"), nested);
    ASSERT_EQ(OB5_findUtf8(setup(), TID_A2D, VID_NAME, "Inner"), inner);
    ASSERT_EQ(OB5_findUtf8(setup(), TID_A2D, VID_NAME, "Cased"), nullptr);
    ensureSetup();

    const OB5_Item made = named(TID_A2D, "Missing");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(number<std::uint16_t>(made, VID_IDNUM), 1003);
    EXPECT_EQ(countNamed(setup(), TID_A2D, "Missing"), 1);
    const OB5_Item cased = named(TID_A2D, "Cased");
    ASSERT_NE(cased, nullptr);
    const std::pair<const char*, OB5_Item> sources[] = {{"Out Nested", nested}, {"Out Twice", twice},
                                                        {"Out Inner", inner},   {"Out Missing", made},
                                                        {"Out Again", made},    {"Out Cased", cased}};
    for (const auto& [outputName, source] : sources)
        EXPECT_EQ(OB5_getReference(output(outputName), 1), source) << outputName;
}

TEST_F(DefaultsTest, ScaledAnalogueConversions)
{
    display.analogues = {1};
    ScaledAnalogue linear = scaledAnalogue(1, "Linear");
    ScaledAnalogue table = scaledAnalogue(1, "Table");
    table.function_raws = {0, 10, 20};
    table.function_reals = {5, 6, 7};
    ScaledAnalogue bit = scaledAnalogue(1, "Bit");
    bit.bitMask = 0x80;
    ScaledAnalogue halfTable = scaledAnalogue(1, "Half table");
    halfTable.function_raws = {0, 10};
    display.scaledAnalogues = {linear, table, bit, halfTable};
    createSetup();

    const OB5_Item raw = output("A01 Raw");
    for (const char* name : {"Linear", "Table", "Bit", "Half table"}) {
        EXPECT_EQ(OB5_getReference(output(name), 1), raw) << name;
        EXPECT_EQ(Obsidia5::getUtf8(output(name), VID_UNITS), "pressure:bar") << name;
        EXPECT_EQ(number<std::uint8_t>(output(name), VID_PREDEFINED), 1) << name;
    }
    const OB5_Item scalar = named(TID_SCALAR, "Linear");
    EXPECT_EQ(OB5_getReference(output("Linear"), 65), scalar);
    EXPECT_EQ(number<double>(scalar, VID_MULTIPLIER), 0.5);
    EXPECT_EQ(number<double>(scalar, VID_OFFSET), -1.0);
    // A table needs both lists; with one of them empty the scaling serves.
    EXPECT_EQ(OB5_getReference(output("Half table"), 65), named(TID_SCALAR, "Half table"));

    const OB5_Item function = named(TID_FUNCTION, "Table");
    EXPECT_EQ(OB5_getReference(output("Table"), 65), function);
    EXPECT_EQ(number<std::uint8_t>(function, VID_PREDEFINED), 1);
    ASSERT_EQ(OB5_getItemCount(function, TID_FT_IOPAIR), 3);
    EXPECT_EQ(number<double>(OB5_getItem(function, TID_FT_IOPAIR, 2), VID_FTI_DOUBLE), 20.0);
    EXPECT_EQ(number<double>(OB5_getItem(function, TID_FT_IOPAIR, 2), VID_FTO_DOUBLE), 7.0);

    const OB5_Item bitmask = named(TID_BITMASK, "Bit");
    EXPECT_EQ(OB5_getReference(output("Bit"), 65), bitmask);
    EXPECT_EQ(number<std::uint32_t>(bitmask, VID_LONG_BITMASK), 0x80u);

    // Units are written on every pass; the scaling only when it differs.
    OB5_setUtf8(output("Linear"), VID_UNITS, "pressure:psi");
    ensureSetup();
    EXPECT_EQ(Obsidia5::getUtf8(output("Linear"), VID_UNITS), "pressure:bar");
    EXPECT_TRUE(checks.infos().empty());
}

TEST_F(DefaultsTest, ScaledAnalogueWaitsForItsRawOutput)
{
    display.scaledAnalogues = {scaledAnalogue(6, "Fuel"), scaledAnalogue(-1, "Nowhere")};
    createSetup();
    const OB5_Item fuel = output("Fuel");
    ASSERT_NE(fuel, nullptr);
    EXPECT_EQ(OB5_getItemCount(fuel, TID_REFERENCE), 0);
    EXPECT_EQ(OB5_valueHandle(fuel, VID_UNITS), nullptr);
    EXPECT_EQ(named(TID_SCALAR, "Fuel"), nullptr);
    // A negative input number skips the channel altogether.
    EXPECT_EQ(output("Nowhere"), nullptr);

    // The raw output appears (under its one-digit name): the next pass completes the channel.
    addNamed(setup(), TID_OUTPUT, "A6 Raw");
    ensureSetup();
    EXPECT_EQ(OB5_getReference(fuel, 1), output("A6 Raw"));
    EXPECT_EQ(OB5_getReference(fuel, 65), named(TID_SCALAR, "Fuel"));
    EXPECT_EQ(Obsidia5::getUtf8(fuel, VID_UNITS), "pressure:bar");
}

TEST_F(DefaultsTest, RetiredOutputsHandTheirReferrersOver)
{
    display.analogues = {2};
    ScaledAnalogue entry = scaledAnalogue(2, "Supply Voltage");
    entry.aliases = {"Old Supply", "User Supply"};
    display.scaledAnalogues = {entry};
    storedSetup();
    const OB5_Item old = addNamed(setup(), TID_OUTPUT, "Old Supply");
    setNumber(old, VID_PREDEFINED, std::uint8_t{1});
    const OB5_Item user = addNamed(setup(), TID_OUTPUT, "User Supply");
    // Each referrer keeps its own reference id.
    const std::pair<const char*, std::uint16_t> referrerIds[] = {{"Gauge channel", 3}, {"Logic", 1}, {"Alarm", 65}};
    std::vector<OB5_Item> referrers;
    for (const auto& [name, referenceId] : referrerIds) {
        referrers.push_back(addNamed(setup(), TID_SCALAR, name));
        ASSERT_EQ(OB5_createReference(referrers.back(), referenceId, VID_NAME, old), OB5_OK);
    }
    const OB5_Item userReferrer = addNamed(setup(), TID_SCALAR, "Mine");
    ASSERT_EQ(OB5_createReference(userReferrer, 1, VID_NAME, user), OB5_OK);
    ensureSetup();

    EXPECT_TRUE(OB5_isItemDetached(old));
    const OB5_Item current = output("Supply Voltage");
    for (std::size_t i = 0; i < referrers.size(); ++i) {
        const std::uint16_t referenceId = referrerIds[i].second;
        EXPECT_EQ(OB5_getReference(referrers[i], referenceId), current) << referenceId;
        EXPECT_EQ(referenceName(referrers[i], referenceId), "Supply Voltage") << referenceId;
        EXPECT_EQ(OB5_getItemCount(referrers[i], TID_REFERENCE), 1) << referenceId;
    }
    // Not made by the builder: stays, and so do its referrers.
    EXPECT_FALSE(OB5_isItemDetached(user));
    EXPECT_EQ(OB5_getReference(userReferrer, 1), user);
}

TEST_F(DefaultsTest, FunctionTables)
{
    storedSetup();
    SetupDefaultsBuilder builder(session, SetupTypeId, display);
    const OB5_Item function = addNamed(setup(), TID_FUNCTION, "Table");
    for (int i = 0; i < 7; ++i) {
        const OB5_Item pair = addChild(function, TID_FT_IOPAIR);
        setNumber(pair, VID_FTI_WORD, static_cast<std::uint16_t>(i));
    }
    const std::vector<double> inputs = {1, 2, 3, 4, 5};
    const std::vector<double> outputs = {10, 20, 30, 40, 50};
    builder.setFunctionTable(function, inputs, outputs);
    ASSERT_EQ(OB5_getItemCount(function, TID_FT_IOPAIR), 5);
    for (std::int32_t i = 0; i < 5; ++i) {
        const OB5_Item pair = OB5_getItem(function, TID_FT_IOPAIR, i);
        EXPECT_THAT(Obsidia5::getValueList(pair), ElementsAre(VID_FTI_DOUBLE, VID_FTO_DOUBLE)) << i;
        EXPECT_EQ(number<double>(pair, VID_FTI_DOUBLE), inputs[static_cast<std::size_t>(i)]);
        EXPECT_EQ(number<double>(pair, VID_FTO_DOUBLE), outputs[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(number<std::uint8_t>(function, VID_PREDEFINED), 1);

    // The word form keeps pairs of the right count and does not mark the function.
    const OB5_Item words = addNamed(setup(), TID_FUNCTION, "Words");
    const OB5_Item kept = addChild(words, TID_FT_IOPAIR);
    addChild(words, TID_FT_IOPAIR);
    const std::vector<std::uint16_t> raws = {100, 200};
    builder.setFunctionTable(words, raws, std::vector<double>{-1, 1});
    EXPECT_EQ(OB5_getItem(words, TID_FT_IOPAIR, 0), kept);
    EXPECT_EQ(number<std::uint16_t>(OB5_getItem(words, TID_FT_IOPAIR, 1), VID_FTI_WORD), 200);
    EXPECT_EQ(number<double>(OB5_getItem(words, TID_FT_IOPAIR, 1), VID_FTO_DOUBLE), 1.0);
    EXPECT_EQ(OB5_valueHandle(words, VID_PREDEFINED), nullptr);

    // Lists of different lengths are a fault of the definition, and nothing is written.
    EXPECT_THROW(builder.setFunctionTable(function, inputs, std::vector<double>{1, 2}), kelm::InternalException);
    EXPECT_EQ(OB5_getItemCount(function, TID_FT_IOPAIR), 5);
    display.analogues = {1};
    ScaledAnalogue uneven = scaledAnalogue(1, "Uneven");
    uneven.function_raws = {1, 2, 3};
    uneven.function_reals = {1, 2};
    display.scaledAnalogues = {uneven};
    EXPECT_THROW(ensureSetup(), kelm::InternalException);
}

TEST_F(DefaultsTest, TheSharedIdentityScalar)
{
    storedSetup();
    // Two of the current name: the one with the higher index stays.
    const OB5_Item lower = addNamed(setup(), TID_SCALAR, "x1 scalar");
    addNamed(setup(), TID_SCALAR, "Other");
    const OB5_Item higher = addNamed(setup(), TID_SCALAR, "x1 scalar");
    SetupDefaultsBuilder builder(session, SetupTypeId, display);
    EXPECT_EQ(builder.x1Scalar(), higher);
    EXPECT_TRUE(OB5_isItemDetached(lower));
    EXPECT_THAT(childNames(setup(), TID_SCALAR), ElementsAre("Other", "x1 scalar"));
}

// A name is its stored bytes up to the first zero byte: the scan for duplicates must count
// exactly the scalars whose names read so, however the bytes run past the name.
TEST_F(DefaultsTest, DuplicateIdentityScalarsAreThoseWhoseStoredNameReadsAsIt)
{
    using namespace std::string_literals;
    struct Case
    {
        std::string stored;
        bool isTheName;
    } cases[] = {
        {"x1 scalar"s, true},
        {"x1 scalar\0"s, true},
        {"x1 scalar\0tail"s, true},
        {"x1 scalarX"s, false},
        {"x1 scalar "s, false},
        {"x1 scala"s, false},
        {"x1 scal\0r"s, false},
        {"X1 scalar"s, false},
        {"x1 scalar x1 scalar"s, false},
        {""s, false},
    };
    for (const Case& c : cases) {
        session.reset();
        storedSetup();
        // The odd one first and a plain one last: the last of the name stays.
        const OB5_Item odd = addChild(setup(), TID_SCALAR);
        ASSERT_EQ(OB5_setValue(odd, VID_NAME, c.stored.data(), c.stored.size()), OB5_OK) << c.stored;
        addNamed(setup(), TID_SCALAR, "Other");
        const OB5_Item last = addNamed(setup(), TID_SCALAR, "x1 scalar");
        SetupDefaultsBuilder builder(session, SetupTypeId, display);
        EXPECT_EQ(builder.x1Scalar(), last) << c.stored;
        EXPECT_EQ(OB5_isItemDetached(odd) != 0, c.isTheName) << c.stored;
        EXPECT_FALSE(OB5_isItemDetached(last)) << c.stored;
        EXPECT_EQ(OB5_getItemCount(setup(), TID_SCALAR), c.isTheName ? 2 : 3) << c.stored;
    }
}

TEST_F(DefaultsTest, TheOldSpellingOfTheIdentityScalarIsRenamedWithItsReferences)
{
    storedSetup();
    const OB5_Item old = addNamed(setup(), TID_SCALAR, "x1 Scalar");
    setNumber(old, VID_MULTIPLIER, 1.0);
    const OB5_Item raw = addNamed(setup(), TID_OUTPUT, "A1 Raw");
    ASSERT_EQ(OB5_createReference(raw, 65, VID_NAME, old), OB5_OK);
    const OB5_Item deep = addNamed(addChild(setup(), TID_GROUP), TID_OUTPUT, "Deep");
    ASSERT_EQ(OB5_createReference(deep, 65, VID_NAME, old), OB5_OK);

    SetupDefaultsBuilder builder(session, SetupTypeId, display);
    EXPECT_EQ(builder.x1Scalar(), old);
    EXPECT_EQ(nameOf(old), "x1 scalar");
    EXPECT_EQ(OB5_getItemCount(setup(), TID_SCALAR), 1);
    EXPECT_EQ(OB5_getReference(raw, 65), old);
    EXPECT_EQ(referenceName(raw, 65), "x1 scalar");
    EXPECT_EQ(referenceName(deep, 65), "x1 scalar");

    // Once per builder: an old spelling appearing later is left to the next builder.
    const OB5_Item later = addNamed(setup(), TID_SCALAR, "x1 Scalar");
    builder.x1Scalar();
    EXPECT_EQ(nameOf(later), "x1 Scalar");
    SetupDefaultsBuilder next(session, SetupTypeId, display);
    EXPECT_EQ(next.x1Scalar(), later);
    EXPECT_TRUE(OB5_isItemDetached(old));
}

// The first scalar whose stored name reads as the old spelling takes the current one and then
// counts among the scalars of that name, in its place: of all of them the last one stays.
TEST_F(DefaultsTest, TheOldSpellingJoinsTheScalarsOfTheCurrentNameInItsPlace)
{
    using namespace std::string_literals;
    struct Case
    {
        const char* what;
        std::vector<std::string> stored;
        // The scalars left, by their indices in stored, with their names.
        std::vector<std::pair<std::size_t, std::string>> left;
    } cases[] = {
        {"the old one last", {"x1 scalar"s, "x1 Scalar"s}, {{1, "x1 scalar"}}},
        {"the old one first", {"x1 Scalar"s, "x1 scalar"s}, {{1, "x1 scalar"}}},
        {"the old one between", {"x1 scalar"s, "x1 Scalar"s, "Other"s, "x1 scalar"s}, {{2, "Other"}, {3, "x1 scalar"}}},
        {"bytes past the old name", {"x1 scalar"s, "x1 Scalar\0tail"s}, {{1, "x1 scalar"}}},
        {"only the first old one", {"x1 Scalar"s, "x1 Scalar"s}, {{0, "x1 scalar"}, {1, "x1 Scalar"}}},
        {"not the old name", {"x1 Scalar "s, "x1 scalar"s, "X1 Scalar"s}, {{0, "x1 Scalar "}, {1, "x1 scalar"}, {2, "X1 Scalar"}}},
        {"the old one alone", {"Other"s, "x1 Scalar"s}, {{0, "Other"}, {1, "x1 scalar"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.reset();
        storedSetup();
        std::vector<OB5_Item> scalars;
        for (const std::string& bytes : c.stored) {
            scalars.push_back(addChild(setup(), TID_SCALAR));
            ASSERT_EQ(OB5_setValue(scalars.back(), VID_NAME, bytes.data(), bytes.size()), OB5_OK);
        }
        SetupDefaultsBuilder builder(session, SetupTypeId, display);
        builder.x1Scalar();
        std::vector<std::pair<std::size_t, std::string>> left;
        for (std::size_t i = 0; i < scalars.size(); ++i) {
            if (!OB5_isItemDetached(scalars[i]))
                left.emplace_back(i, nameOf(scalars[i]));
        }
        EXPECT_EQ(left, c.left);
    }
}

TEST_F(DefaultsTest, ScalingWithSignAndItsMessage)
{
    storedSetup();
    checks.addAdhocInfo(L"earlier", nullptr);
    SetupDefaultsBuilder builder(session, SetupTypeId, display);
    builder.setCheckModel(&checks);
    const OB5_Item made = builder.ensureScaling("GPS", 0.1, 0.0, false);
    EXPECT_EQ(number<std::uint8_t>(made, VID_SIGNED), 1);
    // A scalar made now is not reported; one changed later is, once per change.
    EXPECT_EQ(builder.ensureScaling("GPS", 0.1, 0.0, true), made);
    EXPECT_EQ(number<std::uint8_t>(made, VID_SIGNED), 0);
    EXPECT_EQ(builder.ensureScaling("GPS", 0.1, 0.0, true), made);
    EXPECT_THAT(infoTexts(checks), ElementsAre("earlier", "Updated predefined scaling GPS"));

    // The form without a sign leaves VID_SIGNED as it is. The change is reported again: the
    // same message, filed anew in its row.
    const auto postedAt = [this] {
        for (const auto& row : checks.rows())
            if (row->text == kelm::String(L"Updated predefined scaling GPS"))
                return row->generation;
        return std::uint64_t{0};
    };
    const std::uint64_t before = postedAt();
    builder.ensureScaling("GPS", 0.1, 2.0);
    EXPECT_EQ(number<std::uint8_t>(made, VID_SIGNED), 0);
    EXPECT_EQ(number<double>(made, VID_OFFSET), 2.0);
    EXPECT_GT(postedAt(), before);
    EXPECT_EQ(checks.infos().size(), 2u);
}
