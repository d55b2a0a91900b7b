// EcuIdentity: member access, parsing and writing, and the version text.
#include "identity/kelmcom_ecuidentity.h"

#include <gtest/gtest.h>

#include <map>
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

TEST(EcuIdentity, FlagsAndTextLookUps)
{
    EcuIdentity identity = parsed(R"({"LegacyIdentity":true,"Off":false,"Word":"true","EPK":"e1","Number":1})");
    EXPECT_TRUE(identity.flag("LegacyIdentity"));
    EXPECT_FALSE(identity.flag("Off"));
    EXPECT_FALSE(identity.flag("Word")) << "a text is no boolean";
    EXPECT_FALSE(identity.flag("Missing"));
    ASSERT_NE(identity.findText("EPK"), nullptr);
    EXPECT_EQ(*identity.findText("EPK"), "e1");
    EXPECT_EQ(identity.findText("Number"), nullptr);
    EXPECT_EQ(identity.findText("Missing"), nullptr);

    identity.setFlag("Word");
    EXPECT_TRUE(identity.flag("Word"));
    EXPECT_EQ(identity.findText("Word"), nullptr);
    EXPECT_EQ(identity.epk(), "e1");
}

TEST(EcuIdentity, DerivedTexts)
{
    const EcuIdentity identity =
        parsed(R"({"Name":" \u0000ECU 1\t\u0000","Version":"1.0","VirtualVersion":"V","Path":"/defs/Motor.KYN"})");
    EXPECT_EQ(identity.rawName(), std::string(" \0ECU 1\t\0", 9));
    EXPECT_EQ(identity.name(), "ECU 1");
    EXPECT_EQ(identity.version(), "1.0");
    EXPECT_EQ(identity.virtualVersion(), "V");
    EXPECT_EQ(identity.pathExtension(), "kyn");
    EXPECT_EQ(parsed(R"({"Path":"/a.b/file"})").pathExtension(), "");
    EXPECT_EQ(parsed(R"({"Path":7})").pathExtension(), "");
    EXPECT_EQ(parsed(R"({"FileName":"x.A2L"})").extensionOf("FileName"), "a2l");
}

TEST(EcuIdentity, BuildIdTakesTheFirstTextMember)
{
    struct Case
    {
        const char* json;
        std::string want;
    } cases[] = {
        {R"({"ModelBuildID":"b","Version":"v","EPK":"e","FileSha1":"s"})", "b"},
        {R"({"ModelBuildID":1,"Version":"v","EPK":"e"})", "v"},   // not a text
        {R"({"Version":"","EPK":"e"})", ""},                       // present, even empty
        {R"({"EPK":"e","FileSha1":"s"})", "e"},
        {R"({"FileSha1":"s"})", "s"},
        {"{}", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.json).buildId(), c.want) << c.json;
}

TEST(EcuIdentity, ModelVersionsSkipMalformedEntries)
{
    const EcuIdentity identity = parsed(
        R"({"ModelVersion":[{"n":"b","v":"2"},3,{"n":"a"},{"n":"c","v":5},{"n":"a","v":"1"},{"n":"b","v":"9"}]})");
    const std::map<std::string, std::string> want{{"a", "1"}, {"b", "9"}};
    EXPECT_EQ(identity.modelVersions(), want);
    EXPECT_TRUE(parsed(R"({"ModelVersion":{"n":"a","v":"1"}})").modelVersions().empty());
}

TEST(EcuIdentity, DisplayText)
{
    struct Case
    {
        const char* json;
        std::string want;
    } cases[] = {
        {R"({"Name":" ECU ","Version":"1.0","ModelVersion":[{"n":"b","v":"2"},{"n":"a","v":"1"}],"AccessLevel":"Tuner"})",
         "ECU-1.0 SL-1/2 - Tuner"},
        {R"({"Name":"ECU"})", "ECU"},
        {R"({"Name":"\u0000 ECU","Version":" 2 "})", "ECU-2"},
        {R"({"Name":"ECU","Version":"1","VirtualVersion":"V9","ModelVersion":[{"n":"a","v":"1"}]})", "ECU-V9"},
        {R"({"Name":"ECU","AccessLevel":"Tuner"})", "ECU- - Tuner"},
        {R"({"DisplayName":" Motor ","Name":"ECU","Version":"1.0"})", "Motor-1.0"},
        {R"({"DisplayName":"Motor","Name":"ECU"})", "Motor"},
        {R"({"DisplayName":"  ","Name":"ECU","Version":"1"})", "ECU-1"},   // an empty display name
        {R"({"ProjectName":"P_v2","EPK":"e"})", "P_v2"},
        {R"({"XcpStationID":"S","ProjectName":"P"})", "S"},
        {R"({"ECU":5,"FileName":"f"})", ""},   // the first present member, whatever its kind
        {R"({"EPK":"e"})", "e"},
        {"{}", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.json).displayText(), c.want) << c.json;
    EXPECT_EQ(EcuIdentity().displayTextOrUnknown(), "Unknown");
    EXPECT_EQ(parsed(R"({"Name":"ECU"})").displayTextOrUnknown(), "ECU");
}

TEST(EcuIdentity, IsKyn)
{
    struct Case
    {
        const char* json;
        bool want;
    } cases[] = {
        {R"({"DefinitionType":"KYN"})", true},
        {R"({"DefinitionType":"A2L","Version":"1"})", false},
        {R"({"DefinitionType":"","Path":"/x/def.Kyn"})", true},
        {R"({"Path":"/x/def.a2l","Version":"1"})", false},
        {R"({"Version":"1"})", true},
        {R"({"ProjectName":"P_v1"})", true},
        {R"({"Name":"ECU"})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.json).isKyn(), c.want) << c.json;
}

TEST(EcuIdentity, Matches)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool want;
    } cases[] = {
        // KYN identities: trimmed names and version texts, else the build.
        {R"({"Name":"ECU1    ","Version":"1"})", R"({"Name":"ECU1","Version":"1"})", true},
        {R"({"Name":"ECU1","Version":"1"})", R"({"Name":"ECU1","Version":"2"})", false},
        {R"({"Name":"E","Version":"1","ModelBuildID":"x"})", R"({"Name":"E","Version":"1"})", false},
        {R"({"Name":"E","Version":"1","ModelBuildID":"x","LegacyIdentity":true})", R"({"Name":"E","Version":"1"})", true},
        {R"({"Name":"E","Version":"1","ModelBuildID":"x"})", R"({"Name":"E","Version":"1","ModelBuildID":"y"})", false},
        {R"({"Name":"A","Version":"1","ModelBuildID":"abc"})", R"({"Name":"B","Version":"2","ModelBuildID":"abc"})", true},
        {R"({"Name":"A","Version":"1","ModelBuildID":""})", R"({"Name":"B","Version":"2","ModelBuildID":""})", false},
        // A KYN identity never matches another kind.
        {R"({"Name":"E","Version":"1"})", R"({"Name":"E","DefinitionType":"A2L","ForceMatch":true})", false},
        // Neither is KYN.
        {R"({"Name":"A","Any":null})", R"({"Name":"B"})", true},
        {R"({"Name":"A"})", R"({"Name":"B","ForceMatch":false})", true},
        {R"({"FileSha1":"s","EPK":"1"})", R"({"FileSha1":"s","EPK":"2"})", true},
        {R"({"EPK":"1","FileName":"f"})", R"({"EPK":"2","FileName":"f"})", false},
        {R"({"IsXcpIPDetectStandard":1,"XcpStationID":"S"})", R"({"IsXcpIPDetectStandard":1,"XcpStationID":"S"})", true},
        {R"({"IsXcpIPDetectStandard":1,"FileName":"f"})", R"({"IsXcpIPDetectStandard":1,"FileName":"f"})", false},
        {R"({"IsXcpIPDetectExtended":1,"EPK":"e","URL":"u"})", R"({"IsXcpIPDetectExtended":1,"EPK":"e"})", false},
        {R"({"IsXcpIPDetectExtended":1,"EPK":"e","URL":"u"})", R"({"IsXcpIPDetectExtended":1,"EPK":"e","URL":"u"})", true},
        {R"({"IsXcpIPDetectExtended":1,"XcpStationID":"S"})", R"({"IsXcpIPDetectStandard":1,"XcpStationID":"S"})", true},
        // Over XCP a file name may name the other's EPK; the connecting side may be either.
        {R"({"EPK":"e"})", R"({"IsXcpConnect":1,"FileName":"e"})", true},
        {R"({"IsXcpConnect":1,"XcpStationID":"P"})", R"({"ProjectName":"P"})", true},
        {R"({"FileName":"e"})", R"({"EPK":"e"})", false},
        // Project and module members.
        {R"({"ProjectName":"P","ModuleName":"M1"})", R"({"ProjectName":"P","ModuleName":"M2"})", false},
        {R"({"ProjectName":"P","FileName":"x"})", R"({"ProjectName":"P","FileName":"y"})", true},
        {R"({"FileName":"f"})", R"({"FileName":"f"})", true},
        {R"({"FileName":""})", R"({"FileName":""})", false},
        {R"({"Name":"A"})", R"({"Name":"A"})", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parsed(c.a).matches(parsed(c.b)), c.want) << c.a << " / " << c.b;
        EXPECT_EQ(parsed(c.b).matches(parsed(c.a)), c.want) << c.b << " / " << c.a;
    }
}

// The comparison rules apply in their order: an earlier rule decides before a later one looks.
TEST(EcuIdentity, MatchRulesDecideInTheirOrder)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool want;
    } cases[] = {
        // KYN: the build must agree before names are compared; equal names then suffice.
        {R"({"Name":"A","Version":"1","ModelBuildID":""})", R"({"Name":"A","Version":"1","ModelBuildID":""})", true},
        {R"({"Name":"A","Version":"1","ModelBuildID":"x"})", R"({"Name":"A","Version":"1","ModelBuildID":"x"})", true},
        {R"({"Name":"A","Version":"1","ModelBuildID":"x","LegacyIdentity":true})",
         R"({"Name":"A","Version":"1","ModelBuildID":"y"})", true},
        {R"({"Name":"A","Version":"1","ModelBuildID":"x","LegacyIdentity":true})",
         R"({"Name":"B","Version":"1","ModelBuildID":"y"})", false},
        {R"({"Name":"A","Version":"1","ModelBuildID":"x","LegacyIdentity":"true"})",
         R"({"Name":"A","Version":"1"})", false},   // a text is no flag
        {R"({"Name":"\u0000A\t","Version":"1"})", R"({"Name":"A","Version":"1"})", true},
        {R"({"Name":"A","Path":"/d/a.KYN"})", R"({"Name":"A","DefinitionType":"kyn"})", true},
        {R"({"Name":"A","ProjectName":"A_v2"})", R"({"Name":"A","Version":"v2"})", true},
        // Neither KYN: ForceMatch before the EPK, the EPK before the XCP rules.
        {R"({"EPK":"1","ForceMatch":0})", R"({"EPK":"2"})", true},
        {R"({"IsXcpIPDetectStandard":1,"XcpStationID":"S","EPK":"1"})",
         R"({"IsXcpIPDetectStandard":1,"XcpStationID":"S","EPK":"2"})", false},
        {R"({"IsXcpIPDetectStandard":1,"XcpStationID":""})", R"({"IsXcpIPDetectStandard":1,"XcpStationID":""})", false},
        {R"({"IsXcpIPDetectExtended":1})", R"({"IsXcpIPDetectExtended":1})", true},   // nothing to disagree on
        {R"({"IsXcpIPDetectExtended":1,"XcpStationID":"S","POD":"p"})", R"({"IsXcpIPDetectExtended":1,"XcpStationID":"S"})",
         false},
        {R"({"IsXcpIPDetectExtended":1,"ECU":""})", R"({"IsXcpIPDetectExtended":1,"ECU":""})", false},
        {R"({"IsXcpIPDetectExtended":1,"ProjectName":"P"})", R"({"IsXcpIPDetectExtended":1,"ProjectName":"Q"})", true},
        // Over XCP each pair is tried both ways round.
        {R"({"IsXcpConnect":1,"ECU":"e"})", R"({"EPK":"e"})", true},
        {R"({"IsXcpConnect":1,"EPK":"e"})", R"({"ECU":"e"})", true},
        {R"({"IsXcpConnect":1,"ProjectName":"P"})", R"({"XcpStationID":"P"})", true},
        {R"({"IsXcpConnect":1,"EPK":"e"})", R"({"EPK":"e"})", true},
        {R"({"IsXcpConnect":1,"ECU":"e"})", R"({"ProjectName":"e"})", false},
        {R"({"IsXcpConnect":1,"ModuleName":"M"})", R"({"ModuleName":"M"})", true},
        // Project and module members: a key in only one is not compared; one disagreement ends it.
        {R"({"ProjectName":"P","ModuleName":"M"})", R"({"ProjectName":"P"})", true},
        {R"({"ModuleLongID":"L","FileName":"f"})", R"({"ModuleLongID":"K","FileName":"f"})", false},
        {R"({"ProjectVersion":"","FileName":"f"})", R"({"ProjectVersion":"","FileName":"f"})", true},
        {R"({"ProjectVersion":"","FileName":"f"})", R"({"ProjectVersion":"","FileName":"g"})", false},
        {R"({"ProjectName":7})", R"({"ProjectName":"7"})", false},   // a number is no text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parsed(c.a).matches(parsed(c.b)), c.want) << c.a << " / " << c.b;
        EXPECT_EQ(parsed(c.b).matches(parsed(c.a)), c.want) << c.b << " / " << c.a;
    }
}

// Texts from logs and other processes: any JSON gives a usable identity, wrong kinds read as
// absent texts or false.
TEST(EcuIdentity, HostileTextsGiveAUsableIdentity)
{
    const std::string deep = "{\"Name\":" + std::string(50000, '[') + std::string(50000, ']') + "}";
    const std::string wide = [] {
        std::string text = "{\"ModelVersion\":[";
        for (int i = 0; i < 2000; ++i)
            text += std::string(i == 0 ? "" : ",") + "{\"n\":\"" + std::to_string(i % 100) + "\",\"v\":\"" +
                    std::to_string(i) + "\"}";
        return text + "],\"Name\":\"E\"}";
    }();
    const char* kinds = R"({"Name":{"x":1},"Version":[1],"DisplayName":5,"AccessLevel":true,"ModelVersion":"a",)"
                        R"("DefinitionType":null,"Path":false,"EPK":{},"ModelBuildID":[],"LegacyIdentity":1})";
    for (const std::string& text : {deep, wide, std::string(kinds), std::string("{\"Name\":\"\\ud800\"}"),
                                    std::string("{\"Name\":\"a\",\"Name\":\"b\"}")}) {
        EcuIdentity identity;
        identity.parse(text);
        (void)identity.displayTextOrUnknown();
        (void)identity.versionText();
        (void)identity.buildId();
        (void)identity.modelVersions();
        (void)identity.isKyn();
        (void)identity.matches(identity);
        EcuIdentity back;
        EXPECT_TRUE(back.parse(identity.toText()));
        EXPECT_EQ(back, identity);
    }
    EcuIdentity identity;
    EXPECT_TRUE(identity.parse(kinds));
    EXPECT_EQ(identity.displayText(), "");
    EXPECT_EQ(identity.rawName(), "");
    EXPECT_EQ(identity.versionText(), "");
    EXPECT_EQ(identity.buildId(), "");
    EXPECT_EQ(identity.pathExtension(), "");
    EXPECT_FALSE(identity.flag("LegacyIdentity"));
    EXPECT_TRUE(identity.modelVersions().empty());
    EXPECT_FALSE(identity.isKyn());

    identity.parse(wide);
    EXPECT_EQ(identity.modelVersions().size(), 100u);
    EXPECT_EQ(identity.modelVersions().at("0"), "1900") << "the later entry of a name wins";
}

TEST(EcuIdentity, DisplayTextParts)
{
    struct Case
    {
        const char* json;
        std::string want;
    } cases[] = {
        {R"({"Name":"ECU\u0000","Version":"1"})", std::string("ECU\0-1", 6)},   // trailing zeros stay
        {R"({"Name":" \t ECU","Version":"1","AccessLevel":5})", "ECU-1"},     // access level not a text
        {R"({"Name":"E","VirtualVersion":"V","AccessLevel":"T"})", "E-V - T"},
        {R"({"Name":"E","ModelVersion":[{"n":"a","v":"1"}]})", "E- SL-1"},
        {R"({"Name":"E","ProjectName":"P_v3"})", "E-v3"},
        {R"({"DisplayName":"D","ProjectName":"P_v3","AccessLevel":"T","ModelVersion":[{"n":"a","v":"1"}]})", "D-v3"},
        {R"({"DisplayName":"D","VirtualVersion":" V ","Version":"1"})", "D- V "},
        {R"({"DisplayName":7,"Name":"N"})", "N"},
        {R"({"Name":7,"XcpStationID":"S"})", ""},   // "Name" present: no stand-in member
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.json).displayText(), c.want) << c.json;
}
