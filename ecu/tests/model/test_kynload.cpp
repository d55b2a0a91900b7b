// Load completion: the identity scan of identity-only reads, the pin and source defaults of
// two ECU types, the unit system, the derived flags, and a second run that changes nothing.
#include "model/kelmcom_kyn.h"

#include "archive/kelmcom_kynarchive.h"
#include "support/test_kyndocuments.h"

#include "units/kelm_units.h"
#include "units/kelm_unitsxml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using kelmcom::Kyn;
using kelmcom::KynArchive;
using kelmcom::Option;
using kelmcom::Parameter;
using namespace kelmcom::testing;

namespace {

// An identity-only read of a V3.34 file whose blocks are given.
bool identityOnly(Kyn& read, const wchar_t* version, const std::vector<std::vector<kelm::String>>& blocks)
{
    Kyn written;
    written.setEcuName(L"SAMPLE");
    written.setEcuVersion(version);
    written.blocks = blocks;
    KynArchive archive(writeKyn(written, KynV334).bytes, KynArchive::Reading | KynArchive::IdentityOnly);
    read.transferBody(archive);
    return read.readIdentityOnly(archive);
}

kelm::units::UnitsModel flowUnits()
{
    kelm::units::UnitsModel units;
    kelm::units::UnitQuantity* flow = units.addQuantity(L"Flow", L"Flow");
    flow->addUnit(kelm::units::Unit(L"litres per minute", L"l/min", L"Flow:l/min", 1.0, 0.0));
    flow->addUnit(kelm::units::Unit(L"litres per hour", L"l/h", L"Flow:l/h", 60.0, 0.0));
    return units;
}

Kyn& withPins(Kyn& kyn, const wchar_t* ecuName)
{
    kyn.setEcuName(ecuName);
    appendItem<Parameter>(kyn.parameters, L"Analog 05").setProperty(L"input_name", L"Mine");
    for (const wchar_t* name : {L"Analog 01", L"Analog 15", L"Analog 16", L"Analog 17", L"analog 19"})
        appendItem<Parameter>(kyn.parameters, name);
    appendItem<kelmcom::LogMap>(kyn.logMaps, L"Lambda");
    appendItem<kelmcom::LogMap>(kyn.logMaps, L"lambda");
    return kyn;
}

} // namespace

TEST(KynIdentityScan, AdoptsTheFirstBlockThatMatchesTheHeader)
{
    Kyn read;
    const bool found = identityOnly(read, L"A1B",
                                    {{L"IDENTITY", L"{\"Name\":\"OTHER\",\"Version\":\"A1B\"}"},
                                     {L"IDENTITY", L"{\"Name\":\"SAMPLE\",\"Version\":\"A1B\",\"Build\":\"2\"}"}});
    EXPECT_TRUE(found);
    EXPECT_EQ(read.identity.text("Build"), "2");
    EXPECT_EQ(read.identity.text("Name"), "SAMPLE");
    EXPECT_EQ(read.identityBlockText().toUtf8(), read.identity.toText());
    EXPECT_TRUE(read.parameters.empty());
}

TEST(KynIdentityScan, ComparesExactly)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<kelm::String>> blocks;
        bool found;
    };
    const Case cases[] = {
        {"version in another case", {{L"IDENTITY", L"{\"Name\":\"SAMPLE\",\"Version\":\"a1b\"}"}}, false},
        {"name with its padding", {{L"IDENTITY", L"{\"Name\":\"SAMPLE  \",\"Version\":\"A1B\"}"}}, false},
        {"no marker", {{L"OTHER", L"{\"Name\":\"SAMPLE\",\"Version\":\"A1B\"}"}}, false},
        {"nested object", {{L"IDENTITY", L"{\"Outer\":{\"Name\":\"SAMPLE\",\"Version\":\"A1B\"}}"}}, true},
        {"broken first hit", {{L"IDENTITY", L"\"Name\": [} {\"Name\":\"SAMPLE\",\"Version\":\"A1B\"}"}}, true},
        {"unclosed", {{L"IDENTITY", L"{\"Name\":\"SAMPLE\",\"Version\":\"A1B\""}}, false},
        {"not json", {{L"IDENTITY", L"{\"Name\": SAMPLE}"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kyn read;
        EXPECT_EQ(identityOnly(read, L"A1B", c.blocks), c.found);
        EXPECT_EQ(read.identity.has("DefinitionType"), !c.found);
    }
}

TEST(KynIdentityScan, ManyHitsWithoutAnIdentityEndInFalse)
{
    std::wstring hostile = L"IDENTITY";
    for (int i = 0; i < 2000; ++i)
        hostile += L"{\"Name\":[[[[IDENTITY";
    Kyn read;
    EXPECT_FALSE(identityOnly(read, L"A1B", {{L"NOTES", hostile}}));
}

TEST(KynCompletion, PinDefaultsOfTheTwoEcuTypes)
{
    struct Case
    {
        const wchar_t* name;
        bool a2l;
        bool defaults;
    };
    const Case cases[] = {{L"BXQ16", false, true},   {L"BXQ16   ", false, true}, {L"BXQ-HZ-1", false, true},
                          {L"bxq16", false, false},  {L"BXQ16", true, false},    {L"BXQ17", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(kelm::String(c.name).toUtf8() + (c.a2l ? " a2l" : ""));
        Kyn kyn;
        kyn.a2lFlag = c.a2l;
        withPins(kyn, c.name).completeLoad();
        kelmcom::KynItem* pin5 = kyn.parameters.at(0);
        EXPECT_EQ(pin5->property(L"input_name"), L"Mine");
        EXPECT_EQ(pin5->property(L"pullup"), c.defaults ? L"47000" : L"");
        EXPECT_EQ(kyn.parameters.at(1)->property(L"input_name"), c.defaults ? L"Knock 2" : L"");
        EXPECT_EQ(kyn.parameters.at(1)->property(L"pullup"), c.defaults ? L"0" : L"");
        for (int i = 2; i <= 4; ++i) {
            EXPECT_FALSE(kyn.parameters.at(i)->hasProperty(L"input_name"));
            EXPECT_EQ(kyn.parameters.at(i)->property(L"pullup"), c.defaults ? L"4700" : L"");
        }
        EXPECT_EQ(kyn.parameters.at(5)->property(L"input_name"), c.defaults ? L"Active Throttle 4" : L"");
        EXPECT_EQ(kyn.logMaps.at(0)->property(L"target_map"), c.defaults ? L"Lambda Target" : L"");
        EXPECT_FALSE(kyn.logMaps.at(1)->hasProperty(L"target_map"));
    }
}

TEST(KynCompletion, PinParametersAreFoundWhateverTheirCase)
{
    Kyn kyn;
    kyn.setEcuName(L"BXQ16");
    appendItem<Parameter>(kyn.parameters, L"ANALOG 05");
    appendItem<kelmcom::LogMap>(kyn.logMaps, L"lambda");
    kyn.completeLoad();
    EXPECT_EQ(kyn.parameters.at(0)->property(L"input_name"), L"MAP");
    EXPECT_EQ(kyn.parameters.at(0)->property(L"pullup"), L"47000");
    EXPECT_FALSE(kyn.logMaps.at(0)->hasProperty(L"target_map"));
}

TEST(KynCompletion, SourceDefaultsFollowSizeAndByteOrder)
{
    struct Case
    {
        const char* name;
        std::uint32_t size;
        std::uint8_t order;
        bool linked;
        std::vector<std::uint8_t> existing;
        std::vector<std::uint8_t> expected;
        const wchar_t* a2dIn;
    };
    const Case cases[] = {
        {"two bytes, high first", 2, 2, false, {}, {0x00, 0x05}, L"1"},
        {"two bytes, low first", 2, 1, false, {}, {0x05, 0x00}, L"1"},
        {"two bytes, owner's order", 2, 0, false, {}, {0x05, 0x00}, L"1"},
        {"one byte", 1, 2, false, {}, {0x05}, L"1"},
        {"four bytes", 4, 2, false, {}, {}, L"1"},
        {"a default of its own", 2, 2, false, {9}, {9}, L"1"},
        {"parameter-linked", 2, 2, true, {}, {}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kyn kyn;
        kyn.setEcuName(L"BXQ16");
        auto& source = appendItem<Option>(kyn.options, L"MAP source");
        source.setRef({0x100, c.size, 0});
        source.setByteOrder(c.order);
        source.parameterLinked = c.linked;
        source.defaultRaw = c.existing;
        auto& unrelated = appendItem<Option>(kyn.options, L"MAP sources");
        unrelated.setRef({0x102, 1, 0});
        kyn.completeLoad();
        EXPECT_EQ(source.defaultRaw, c.expected);
        EXPECT_EQ(source.property(L"a2d_in"), c.a2dIn);
        EXPECT_TRUE(unrelated.defaultRaw.empty());
        EXPECT_FALSE(unrelated.hasProperty(L"a2d_in"));
    }
    Kyn kept;
    kept.setEcuName(L"BXQ-HZ-1");
    auto& coolant = appendItem<Option>(kept.options, L"coolant SOURCE");
    coolant.setRef({0x100, 1, 0});
    coolant.setProperty(L"a2d_in", L"0");
    kept.completeLoad();
    EXPECT_EQ(coolant.defaultRaw, (std::vector<std::uint8_t>{11}));
    EXPECT_EQ(coolant.property(L"a2d_in"), L"0");
}

TEST(KynCompletion, DerivedStateOfALoadedDocument)
{
    Kyn original;
    fillSampleDocument(original, KynV334);
    original.regions.append(std::make_unique<kelmcom::Region>());
    auto* disabled = original.regionAt(2);
    disabled->size = 0x100;
    disabled->start = {0x6000, 1, 0};
    disabled->end = {0x60FF, 1, 0};
    appendItem<Parameter>(original.parameters, L"Hidden").setRef({0x6010, 1, 0});
    original.tableAt(0)->setDynamicNameOption(0);
    original.userScalarAt(0)->setEnabled(false);
    Kyn read;
    readKyn(read, writeKyn(original, KynV334).bytes);
    // A region's enabled flag is not stored: a region disabled after loading drops its objects.
    EXPECT_NE(read.parameterAt(2)->flags() & kelmcom::EcuObject::FlagInCalibration, 0u);
    read.regionAt(2)->setEnabled(false);
    read.completeLoad();

    EXPECT_TRUE(read.isOutsideCalibration({0x4010, 1, 0}));
    EXPECT_FALSE(read.isOutsideCalibration({0x1010, 1, 0}));
    EXPECT_TRUE(read.isOutsideCalibration({0x9000, 1, 0}));
    const auto inCalibration = [&](int parameter) {
        return (read.parameterAt(parameter)->flags() & kelmcom::EcuObject::FlagInCalibration) != 0;
    };
    EXPECT_TRUE(inCalibration(0));
    EXPECT_FALSE(inCalibration(1));
    EXPECT_FALSE(inCalibration(2));
    EXPECT_TRUE(read.optionAt(0)->governsNames);
    EXPECT_TRUE(read.userScalarAt(0)->isEnabled());
    ASSERT_EQ(read.unsecuredPages.size(), 1u);
    EXPECT_EQ(read.unsecuredPages[0], (kelmcom::DataRef{0x1000, 256, 0}));
    for (int i = 0; i < read.parameters.size(); ++i)
        EXPECT_EQ(read.parameters.at(i)->position(), i);
}

TEST(KynCompletion, UserUnitsJoinTheUnitSystem)
{
    Kyn original;
    original.userUnits = flowUnits();
    const WrittenKyn written = writeKyn(original, KynV334);
    EXPECT_TRUE(written.warnings.empty());
    EXPECT_EQ(writeKyn(original, 33).warnings,
              std::vector<std::string>{"User defined units can't be stored in KYN file versions prior to 3.33"});
    Kyn read;
    readKyn(read, written.bytes);
    ASSERT_EQ(read.userUnits.rowCount(), 1);
    const kelm::units::UnitQuantity* flow = read.unitSystem->quantity(L"Flow");
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->units.size(), 2u);
    EXPECT_NE(read.unitSystem, original.unitSystem);
    EXPECT_EQ(Kyn().unitSystem->quantity(L"Flow"), nullptr);
}

TEST(KynCompletion, SecondRunChangesNothing)
{
    for (int version : {KynV320, KynV334}) {
        SCOPED_TRACE(version);
        Kyn original;
        fillSampleDocument(original, version);
        original.userUnits = flowUnits();
        original.tableAt(0)->setDynamicNameOption(0);
        original.blocks.push_back({L"CUSTOMER_KYN"});
        const std::vector<std::uint8_t> bytes = writeKyn(original, version).bytes;
        Kyn once;
        readKyn(once, bytes);
        Kyn twice;
        readKyn(twice, bytes);
        const auto blocksBefore = twice.blocks;
        const auto unitsBefore = kelm::units::toXml(twice.unitSystem->units());
        twice.completeLoad();
        EXPECT_EQ(documentDifference(once, twice, version), "");
        EXPECT_EQ(twice.blocks, blocksBefore);
        EXPECT_EQ(kelm::units::toXml(twice.unitSystem->units()), unitsBefore);
        EXPECT_TRUE(twice.identity.flag("RestrictedAccess") || version < KynV323);
    }
}

TEST(KynCompletion, HeaderSettersKeepTheIdentityInStep)
{
    Kyn kyn;
    kyn.versionText();
    kyn.setEcuName(L"ECU");
    kyn.setEcuVersion(L"1.2");
    EXPECT_EQ(kyn.ecuName, L"ECU     ");
    EXPECT_EQ(kyn.identity.text("Name"), "ECU     ");
    EXPECT_EQ(kyn.identity.text("Version"), "1.2  ");
    EXPECT_EQ(kyn.versionText(), L"1.2  ");
    Kyn a2l;
    a2l.a2lFlag = true;
    a2l.setEcuName(L"LONG ECU NAME");
    EXPECT_EQ(a2l.ecuName, L"LONG ECU NAME");
}
