// The named blocks of a definition: identity, customer marker, system constants and
// unsecured pages, each read from the first block of its name.
#include "model/kelmcom_kyn.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

using kelmcom::DataRef;
using kelmcom::Kyn;

namespace {

using Block = std::vector<kelm::String>;
using Constants = std::unordered_map<std::string, std::string>;

} // namespace

TEST(KynBlocks, CustomerMarker)
{
    struct Case
    {
        const char* name;
        std::vector<Block> blocks;
        bool customer;
    };
    const Case cases[] = {
        {"no block", {}, false},
        {"no value", {{L"CUSTOMER_KYN"}}, true},
        {"no", {{L"CUSTOMER_KYN", L"no"}}, false},
        {"NO", {{L"CUSTOMER_KYN", L"NO"}}, false},
        {"zero", {{L"CUSTOMER_KYN", L"0"}}, false},
        {"yes", {{L"CUSTOMER_KYN", L"yes"}}, true},
        {"maybe", {{L"CUSTOMER_KYN", L"maybe"}}, true},
        {"first block wins", {{L"CUSTOMER_KYN", L"f"}, {L"CUSTOMER_KYN"}}, false},
        {"name in another case", {{L"customer_kyn"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kyn kyn;
        kyn.blocks = c.blocks;
        EXPECT_EQ(kyn.isCustomerDefinition(), c.customer);
        kyn.completeIdentity();
        EXPECT_EQ(kyn.identity.has("RestrictedAccess"), c.customer);
        EXPECT_EQ(kyn.identity.flag("RestrictedAccess"), c.customer);
    }
}

TEST(KynBlocks, SystemConstants)
{
    struct Case
    {
        const char* name;
        std::vector<Block> blocks;
        Constants expected;
    };
    const Case cases[] = {
        {"pairs and a lone name", {{L"SYSTEM_CONSTANTS", L"A", L"1", L"B"}}, {{"A", "1"}, {"Kept", "k"}}},
        {"first occurrence wins", {{L"SYSTEM_CONSTANTS", L"A", L"1", L"A", L"2"}}, {{"A", "1"}, {"Kept", "k"}}},
        {"known names keep their value", {{L"SYSTEM_CONSTANTS", L"Kept", L"new"}}, {{"Kept", "k"}}},
        {"only the name", {{L"SYSTEM_CONSTANTS"}}, {{"Kept", "k"}}},
        {"second block ignored", {{L"SYSTEM_CONSTANTS", L"A", L"1"}, {L"SYSTEM_CONSTANTS", L"B", L"2"}},
         {{"A", "1"}, {"Kept", "k"}}},
        {"UTF-8", {{L"SYSTEM_CONSTANTS", L"\u00b5", L"\u00e9"}}, {{"\xc2\xb5", "\xc3\xa9"}, {"Kept", "k"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kyn kyn;
        kyn.blocks = c.blocks;
        Constants constants{{"Kept", "k"}};
        kyn.systemConstants(constants);
        EXPECT_EQ(constants, c.expected);
    }
    Kyn none;
    EXPECT_EQ(none.systemConstantsBlock(), nullptr);
}

TEST(KynBlocks, UnsecuredPages)
{
    struct Case
    {
        const char* name;
        Block block;
        std::vector<DataRef> pages;
    };
    const Case cases[] = {
        {"hex, decimal and a word", {L"UNSECURE_PAGES", L"0x10", L"3", L"x"}, {{0x1000, 256, 0}, {0x300, 256, 0}}},
        {"past the address space", {L"UNSECURE_PAGES", L"0x1000000", L"16777216"}, {}},
        {"the last page", {L"UNSECURE_PAGES", L"0xFFFFFF"}, {{0xFFFFFF00, 256, 0}}},
        {"no values", {L"UNSECURE_PAGES"}, {}},
        {"another block", {L"SECURE_PAGES", L"1"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kyn kyn;
        kyn.unsecuredPages = {{0x8000, 256, 0}};
        kyn.blocks = {c.block};
        kyn.readUnsecuredPages();
        EXPECT_EQ(kyn.unsecuredPages, c.pages);
    }
}

TEST(KynBlocks, IdentityBlockText)
{
    Kyn kyn;
    EXPECT_EQ(kyn.identityBlockText(), L"");
    kyn.blocks = {{L"NOTES"}, {L"IDENTITY"}};
    EXPECT_EQ(kyn.identityBlockText(), L"");
    kyn.setIdentityBlockText(L"{}");
    EXPECT_EQ(kyn.blocks[1], (Block{L"IDENTITY", L"{}"}));
    kyn.blocks[1] = {L"IDENTITY", L"a", L"b", L"c"};
    kyn.setIdentityBlockText(L"{\"x\":1}");
    EXPECT_EQ(kyn.blocks[1], (Block{L"IDENTITY", L"{\"x\":1}"}));
    Kyn fresh;
    fresh.blocks = {{L"NOTES"}};
    fresh.setIdentityBlockText(L"t");
    EXPECT_EQ(fresh.blocks.back(), (Block{L"IDENTITY", L"t"}));
    EXPECT_EQ(fresh.blocks.size(), 2u);
}

TEST(KynBlocks, CompletedIdentity)
{
    struct Case
    {
        const char* name;
        bool a2l;
        std::vector<Block> blocks;
        const char* definitionType;
        const char* extra;
    };
    const Case cases[] = {
        {"no block", false, {}, "kyn", ""},
        {"no block, A2L", true, {}, "A2L", ""},
        {"other name", false, {{L"IDENTITY", L"{\"Name\":\"OTHER\",\"Extra\":\"e\"}"}}, "kyn", "e"},
        {"own type kept", false, {{L"IDENTITY", L"{\"DefinitionType\":\"edx\"}"}}, "edx", ""},
        {"no JSON", false, {{L"IDENTITY", L"not json"}}, "kyn", ""},
        {"root no object", false, {{L"IDENTITY", L"[1,2]"}}, "kyn", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kyn kyn;
        kyn.a2lFlag = c.a2l;
        kyn.setEcuName(L"ECU");
        kyn.setEcuVersion(L"2.0");
        kyn.identity = {};
        kyn.blocks = c.blocks;
        kyn.completeIdentity();
        EXPECT_EQ(kyn.identity.text("Name"), kyn.ecuName.toUtf8());
        EXPECT_EQ(kyn.identity.text("Version"), kyn.ecuVersion.toUtf8());
        EXPECT_EQ(kyn.identity.text("DefinitionType"), c.definitionType);
        EXPECT_EQ(kyn.identity.text("Extra"), c.extra);
        EXPECT_EQ(kyn.identityBlockText().toUtf8(), kyn.identity.toText());
    }
}

TEST(KynBlocks, OnlyTheFirstIdentityBlockIsReadAndRewritten)
{
    Kyn kyn;
    kyn.setEcuName(L"ECU");
    const Block second{L"IDENTITY", L"{\"Name\":\"SECOND\",\"Second\":\"s\"}"};
    kyn.blocks = {{L"IDENTITY", L"{\"Name\":\"FIRST\",\"First\":\"f\"}"}, second};
    kyn.completeIdentity();
    EXPECT_EQ(kyn.identity.text("First"), "f");
    EXPECT_FALSE(kyn.identity.has("Second"));
    EXPECT_EQ(kyn.blocks[1], second);
    EXPECT_NE(kyn.blocks[0][1].toUtf8().find("\"ECU     \""), std::string::npos);
}

TEST(KynBlocks, UnchangedIdentityLeavesTheBlockAlone)
{
    Kyn kyn;
    kyn.completeIdentity();
    const kelm::String text = kyn.identityBlockText();
    kyn.blocks[0].push_back(L"trailing");
    kyn.completeIdentity();
    EXPECT_EQ(kyn.blocks[0], (Block{L"IDENTITY", text, L"trailing"}));
}

TEST(KynBlocks, AdoptedIdentityIsStoredAsText)
{
    Kyn kyn;
    kelmcom::EcuIdentity adopted;
    adopted.setMember("Name", "\u00c4CU");
    kyn.adoptIdentity(adopted);
    EXPECT_EQ(kyn.identity, adopted);
    EXPECT_EQ(kyn.identityBlockText(), kelm::String::fromUtf8(adopted.toText()));
}
