// EcuIdentity: member access, parsing and writing, and the version text.
#include "identity/kelmcom_ecuidentity.h"

#include <gtest/gtest.h>

#include <string>

using kelmcom::EcuIdentity;

namespace {

EcuIdentity parsed(const std::string& json)
{
    EcuIdentity identity;
    EXPECT_TRUE(identity.parse(json)) << json;
    return identity;
}

} // namespace

TEST(EcuIdentity, MembersOfEveryKind)
{
    const EcuIdentity identity = parsed(R"({"Name":"ECU1","LegacyIdentity":true,"ModelVersion":[],"Any":null})");
    EXPECT_TRUE(identity.has("Name"));
    EXPECT_TRUE(identity.has("LegacyIdentity"));
    EXPECT_TRUE(identity.has("Any")) << "present whatever its kind";
    EXPECT_FALSE(identity.has("Version"));
    EXPECT_EQ(identity.text("Name"), "ECU1");
    EXPECT_EQ(identity.text("LegacyIdentity"), "") << "not a text";
    EXPECT_EQ(identity.text("ModelVersion"), "");
    EXPECT_EQ(identity.text("Version"), "");
}

TEST(EcuIdentity, SetMemberReplacesAValueOfAnyKind)
{
    EcuIdentity identity = parsed(R"({"Version":{"major":1},"Name":"A"})");
    identity.setMember("Version", "2.0");
    identity.setMember("DisplayName", "Engine");
    EXPECT_EQ(identity.text("Version"), "2.0");
    EXPECT_EQ(identity.toText(), R"({"Version":"2.0","Name":"A","DisplayName":"Engine"})");
}

TEST(EcuIdentity, ParseKeepsTheIdentityWhenTheTextIsNoObject)
{
    EcuIdentity identity = parsed(R"({"Name":"kept"})");
    for (const char* text : {"[1,2]", "\"Name\"", "{\"Name\":", ""}) {
        EXPECT_FALSE(identity.parse(text)) << text;
        EXPECT_EQ(identity.text("Name"), "kept") << text;
    }
    EXPECT_TRUE(identity.parse("{}"));
    EXPECT_FALSE(identity.has("Name"));

    // What it writes reads back into the same identity.
    const EcuIdentity written = parsed(R"({"Name":"Ä \"q\"","Flag":false,"List":[{"n":"a","v":"1"}]})");
    EXPECT_EQ(parsed(written.toText()), written);
}

TEST(EcuIdentity, VersionText)
{
    struct Case
    {
        const char* json;
        std::string want;
    } cases[] = {
        {R"({"ProjectName":"Engine_v1.2"})", "v1.2"},
        {R"({"ProjectName":"E_vX"})", "vX"},
        {R"({"ProjectName":"A_v1_v2"})", "v1_v2"},   // the first "_v"
        {R"({"ProjectName":"MOD_3","ModuleName":"MOD"})", "3"},
        {R"({"ProjectName":"MOD_3","ModuleName":"MODULE"})", ""},
        {R"({"ProjectName":"Engine"})", ""},
        {R"({"ProjectName":"","ModuleName":""})", ""},
        {R"({"Version":"1.0","VirtualVersion":"V2"})", "V2"},   // the virtual version wins
        {R"({"Version":"","ProjectName":"Engine_v1.2"})", ""},  // present, even empty
        {R"({"Version":7,"ModuleVersion":"m3","ProjectVersion":"p4"})", "m3"},   // not a text
        {R"({"ProjectVersion":"p4","ProjectName":"Engine_v1.2"})", "p4"},
        {"{}", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.json).versionText(), c.want) << c.json;
}

TEST(EcuIdentity, FromANameAndAVersion)
{
    const EcuIdentity identity = EcuIdentity::fromNameAndVersion(L"Motor \u00c4", L"1.02");
    EXPECT_EQ(identity.text("Name"), "Motor \xc3\x84");
    EXPECT_EQ(identity.text("Version"), "1.02");
    EXPECT_EQ(identity.text("DefinitionType"), "kyn");
    EXPECT_EQ(identity.versionText(), "1.02");
    EXPECT_EQ(identity.object().size(), 3u);
}
