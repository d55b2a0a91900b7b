// Load completion against its whole tables: every pin and source of the two ECU types, every
// region kind, odd block contents, and a completion run again over a completed document.
#include "model/kelmcom_kyn.h"

#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_region.h"
#include "support/test_kyndocuments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

using kelmcom::DataRef;
using kelmcom::Kyn;
using kelmcom::Option;
using kelmcom::Parameter;
using kelmcom::Region;
using namespace kelmcom::testing;

namespace {

struct Pin
{
    int number;
    const wchar_t* input;
    const wchar_t* pullup;
};

const Pin pinTable[] = {
    {1, L"Knock 2", L"0"},
    {2, L"Knock", L"0"},
    {3, L"Oxygen 2", L"47000"},
    {4, L"Oxygen 1", L"47000"},
    {5, L"MAP", L"47000"},
    {6, L"Pedal 2", L"47000"},
    {7, L"Pedal 1", L"47000"},
    {8, L"Air Intake Temperature", L"4700"},
    {9, L"Active Throttle 2", L"47000"},
    {10, L"Active Throttle 1", L"47000"},
    {11, L"Coolant Temperature", L"2200"},
    {12, L"MAF", L"47000"},
    {13, L"IGSWT", L"0"},
    {14, L"PWR", L"0"},
    {15, L"", L"4700"},
    {16, L"", L"4700"},
    {17, L"", L"4700"},
    {18, L"Active Throttle 3", L"47000"},
    {19, L"Active Throttle 4", L"47000"},
};

kelm::String pinName(int pin)
{
    std::wstring name = L"Analog ";
    if (pin < 10)
        name += L'0';
    return kelm::String(name + std::to_wstring(pin));
}

Region& addRegion(Kyn& kyn, std::uint32_t start, std::uint32_t size, std::uint8_t kind)
{
    auto& region = appendItem<Region>(kyn.regions, L"R");
    region.size = size;
    region.start = {start, 1, 0};
    region.end = {start + size - 1, 1, 0};
    region.regionKind = kind;
    return region;
}

} // namespace

TEST(KynCompletionTables, EveryPinOfBothEcuTypes)
{
    for (const wchar_t* ecu : {L"BXQ16", L"BXQ-HZ-1"}) {
        Kyn kyn;
        kyn.setEcuName(ecu);
        for (const Pin& pin : pinTable)
            appendItem<Parameter>(kyn.parameters, pinName(pin.number).c_str());
        // Names that serve no pin: no padding, pins outside the table.
        for (const wchar_t* name : {L"Analog 5", L"Analog 00", L"Analog 20", L"Analog 05 "})
            appendItem<Parameter>(kyn.parameters, name);
        kyn.completeLoad();
        for (const Pin& pin : pinTable) {
            SCOPED_TRACE(kelm::String(ecu).toUtf8() + " pin " + std::to_string(pin.number));
            const kelmcom::KynItem* parameter = kyn.parameters.at(pin.number - 1);
            EXPECT_EQ(parameter->hasProperty(L"input_name"), pin.input[0] != 0);
            EXPECT_EQ(parameter->property(L"input_name"), pin.input);
            EXPECT_EQ(parameter->property(L"pullup"), pin.pullup);
        }
        for (int i = 19; i < kyn.parameters.size(); ++i) {
            SCOPED_TRACE(kyn.parameters.at(i)->name().toUtf8());
            EXPECT_FALSE(kyn.parameters.at(i)->hasProperty(L"input_name"));
            EXPECT_FALSE(kyn.parameters.at(i)->hasProperty(L"pullup"));
        }
    }
}

TEST(KynCompletionTables, EverySourceOption)
{
    struct Source
    {
        const wchar_t* name;
        std::uint8_t pin;
    };
    const Source sources[] = {{L"AIT source", 8}, {L"Coolant source", 11}, {L"MAP source", 5}, {L"MAP2 source", 5}};
    for (std::uint32_t size : {1u, 2u, 3u}) {
        Kyn kyn;
        kyn.setEcuName(L"BXQ-HZ-1");
        for (const Source& source : sources) {
            auto& option = appendItem<Option>(kyn.options, source.name);
            option.setRef({0x100, size, 0});
            option.setByteOrder(2);
        }
        appendItem<Option>(kyn.options, L"TPS source").setRef({0x200, 1, 0});
        kyn.completeLoad();
        for (std::size_t i = 0; i < std::size(sources); ++i) {
            SCOPED_TRACE(kelm::String(sources[i].name).toUtf8() + " of size " + std::to_string(size));
            const Option* option = kyn.optionAt(static_cast<int>(i));
            const std::vector<std::uint8_t> expected =
                size == 1   ? std::vector<std::uint8_t>{sources[i].pin}
                : size == 2 ? std::vector<std::uint8_t>{0, sources[i].pin}
                            : std::vector<std::uint8_t>{};
            EXPECT_EQ(option->defaultRaw, expected);
            EXPECT_EQ(option->property(L"a2d_in"), L"1");
        }
        EXPECT_TRUE(kyn.optionAt(4)->defaultRaw.empty());
        EXPECT_FALSE(kyn.optionAt(4)->hasProperty(L"a2d_in"));
    }
}

// Which regions keep calibration data, both for the objects' flag and for the look-up.
TEST(KynCompletionTables, EveryRegionKind)
{
    for (int kind = 0; kind <= 10; ++kind) {
        for (bool enabled : {true, false}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + (enabled ? "" : ", disabled"));
            Kyn kyn;
            addRegion(kyn, 0x1000, 0x100, static_cast<std::uint8_t>(kind)).setEnabled(enabled);
            // A later region over the same addresses does not count: the first one decides.
            addRegion(kyn, 0x1000, 0x100, 0);
            auto& inside = appendItem<Parameter>(kyn.parameters, L"Inside");
            inside.setRef({0x1010, 1, 0});
            auto& outside = appendItem<Parameter>(kyn.parameters, L"Outside");
            outside.setRef({0x3000, 1, 0});
            outside.setFlags(outside.flags() | Parameter::FlagInCalibration);
            kyn.completeLoad();
            const bool keeps = enabled && kind != 5 && kind != 8 && kind <= 7;
            EXPECT_EQ((inside.flags() & Parameter::FlagInCalibration) != 0, keeps);
            EXPECT_EQ(outside.flags() & Parameter::FlagInCalibration, 0u);
            EXPECT_EQ(kyn.isOutsideCalibration({0x1010, 1, 0}), kind == 5 || kind == 8);
            EXPECT_TRUE(kyn.isOutsideCalibration({0x3000, 1, 0}));
        }
    }
}

TEST(KynBlocksOdd, UnsecuredPageValues)
{
    struct Case
    {
        const char* name;
        std::vector<kelm::String> values;
        std::vector<DataRef> pages;
    };
    const Case cases[] = {
        {"empty value", {L""}, {}},
        {"duplicates each give a page", {L"3", L"3"}, {{0x300, 256, 0}, {0x300, 256, 0}}},
        {"hex in lower case", {L"0xffffff"}, {{0xFFFFFF00, 256, 0}}},
        {"hex of the dollar form", {L"$10"}, {{0x1000, 256, 0}}},
        {"page zero", {L"0"}, {{0, 256, 0}}},
        {"largest decimal page", {L"16777215"}, {{0xFFFFFF00, 256, 0}}},
        {"a negative number", {L"-1"}, {}},
        {"beyond 32 bits", {L"4294967296"}, {}},
        {"all 32 bits", {L"0xFFFFFFFF"}, {}},
        {"bare hex marker", {L"0x"}, {}},
        {"skipped values keep the order of the rest", {L"x", L"2", L"", L"1"}, {{0x200, 256, 0}, {0x100, 256, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kyn kyn;
        std::vector<kelm::String> block{L"UNSECURE_PAGES"};
        block.insert(block.end(), c.values.begin(), c.values.end());
        kyn.blocks = {{L"UNSECURE_PAGES "}, block};
        kyn.readUnsecuredPages();
        EXPECT_EQ(kyn.unsecuredPages, c.pages);
    }
}

TEST(KynBlocksOdd, CustomerAndConstantValues)
{
    struct Customer
    {
        const wchar_t* value;
        bool customer;
    };
    const Customer customers[] = {{L"", true},    {L" no ", false}, {L"N", false},   {L"FALSE", false},
                                  {L"2", true},   {L"off", true},   {L"-1", true},   {L"t", true}};
    for (const Customer& c : customers) {
        SCOPED_TRACE(kelm::String(c.value).toUtf8());
        Kyn kyn;
        kyn.blocks = {{L"CUSTOMER_KYN", c.value, L"no"}};
        EXPECT_EQ(kyn.isCustomerDefinition(), c.customer);
    }

    Kyn kyn;
    kyn.blocks = {{L"SYSTEM_CONSTANTS", L"A", L"", L" A", L"2", L"", L"3", L"A", L"4"}};
    std::unordered_map<std::string, std::string> constants;
    kyn.systemConstants(constants);
    EXPECT_EQ(constants, (std::unordered_map<std::string, std::string>{{"A", ""}, {" A", "2"}, {"", "3"}}));
}

TEST(KynBlocksOdd, IdentityBlockOfOddShapes)
{
    struct Case
    {
        const char* name;
        std::vector<kelm::String> block;
        std::string extra;
    };
    const Case cases[] = {
        {"name only", {L"IDENTITY"}, ""},
        {"empty value", {L"IDENTITY", L""}, ""},
        {"more than one value", {L"IDENTITY", L"{\"Extra\":\"e\"}", L"tail", L"more"}, "e"},
        {"not JSON", {L"IDENTITY", L"{Name"}, ""},
        {"an array", {L"IDENTITY", L"[1,2]"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kyn kyn;
        kyn.setEcuName(L"ECU");
        kyn.setEcuVersion(L"V1");
        kyn.blocks = {{L"OTHER", L"o"}, c.block};
        kyn.completeIdentity();
        ASSERT_EQ(kyn.blocks.size(), 2u);
        EXPECT_EQ(kyn.blocks[0], (std::vector<kelm::String>{L"OTHER", L"o"}));
        ASSERT_EQ(kyn.blocks[1].size(), 2u);
        EXPECT_EQ(kyn.blocks[1][1].toUtf8(), kyn.identity.toText());
        EXPECT_EQ(kyn.identity.text("Name"), "ECU     ");
        EXPECT_EQ(kyn.identity.text("Version"), "V1   ");
        EXPECT_EQ(kyn.identity.text("DefinitionType"), "kyn");
        EXPECT_EQ(kyn.identity.text("Extra"), c.extra);
    }
}

// A completed document of an ECU type with defaults, blocks and every derived flag, completed
// again: nothing it derives moves, and no default is added twice.
TEST(KynCompletionTables, SecondRunOverDefaultsAndBlocks)
{
    Kyn kyn;
    fillSampleDocument(kyn, KynV334);
    kyn.setEcuName(L"BXQ16");
    for (const Pin& pin : pinTable)
        appendItem<Parameter>(kyn.parameters, pinName(pin.number).c_str());
    auto& source = appendItem<Option>(kyn.options, L"MAP source");
    source.setRef({0x1030, 2, 0});
    appendItem<kelmcom::LogMap>(kyn.logMaps, L"Lambda");
    kyn.blocks.push_back({L"IDENTITY", L"{\"Name\":\"X\",\"Extra\":1}"});
    kyn.blocks.push_back({L"UNSECURE_PAGES", L"0x20", L"0x20"});
    kyn.tableAt(0)->setDynamicNameOption(0);
    kyn.completeLoad();
    const WrittenKyn first = writeKyn(kyn, KynV334);
    const auto blocks = kyn.blocks;
    const auto pages = kyn.unsecuredPages;
    const std::string identity = kyn.identity.toText();
    const auto units = kelm::units::toXml(kyn.unitSystem->units());
    std::vector<std::uint32_t> flags;
    for (int i = 0; i < kyn.parameters.size(); ++i)
        flags.push_back(kyn.parameterAt(i)->flags());

    kyn.completeLoad();
    EXPECT_EQ(writeKyn(kyn, KynV334).bytes, first.bytes);
    EXPECT_EQ(kyn.blocks, blocks);
    EXPECT_EQ(kyn.unsecuredPages, pages);
    EXPECT_EQ(kyn.identity.toText(), identity);
    EXPECT_EQ(kelm::units::toXml(kyn.unitSystem->units()), units);
    for (int i = 0; i < kyn.parameters.size(); ++i)
        EXPECT_EQ(kyn.parameterAt(i)->flags(), flags[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(source.defaultRaw, (std::vector<std::uint8_t>{0x05, 0x00}));
}

// The look-ups of the defaults take the items' other names too: the log map case-sensitively,
// pins and sources whatever the case.
TEST(KynCompletionTables, DefaultsFindItemsByTheirOtherNames)
{
    Kyn kyn;
    kyn.setEcuName(L"BXQ16");
    auto& learn = appendItem<kelmcom::LogMap>(kyn.logMaps, L"O2 Learn");
    learn.setIdentifier(L"Lambda");
    auto& learnLower = appendItem<kelmcom::LogMap>(kyn.logMaps, L"O2 Trim");
    learnLower.setDisplayIdentifier(L"LAMBDA");
    auto& pedal = appendItem<Parameter>(kyn.parameters, L"Pedal input");
    pedal.setLongIdentifier(L"analog 07");
    auto& source = appendItem<Option>(kyn.options, L"Manifold source");
    source.setIdentifier(L"MAP2 SOURCE");
    source.setRef({0x100, 1, 0});
    kyn.completeLoad();
    EXPECT_EQ(learn.property(L"target_map"), L"Lambda Target");
    EXPECT_FALSE(learnLower.hasProperty(L"target_map"));
    EXPECT_EQ(pedal.property(L"input_name"), L"Pedal 1");
    EXPECT_EQ(pedal.property(L"pullup"), L"47000");
    EXPECT_EQ(source.defaultRaw, (std::vector<std::uint8_t>{5}));
    EXPECT_EQ(source.property(L"a2d_in"), L"1");
}
