// ECU identities parsed from any text: a text that does not parse leaves the identity as it
// was; every derived text and the comparison with a fixed set of identities answer without
// failing; a parsed identity writes a text that parses back into an equal identity.
#include "fuzz_support.h"

#include "identity/kelmcom_ecuidentity.h"

#include <string>
#include <vector>

using kelmcom::EcuIdentity;

namespace {

const char* const Fixed[] = {
    R"({"Name":"ECU1","Version":"1.0"})",
    R"({"Name":"ECU1","Version":"1.0","ModelBuildID":"abc","LegacyIdentity":true})",
    R"({"DefinitionType":"A2L","ProjectName":"P_v1","EPK":"e","ForceMatch":true})",
    R"({"IsXcpConnect":true,"XcpStationID":"S","FileName":"f.a2l"})",
    R"({"IsXcpIPDetectExtended":true,"EPK":"e","URL":"u"})",
    R"({"IsXcpIPDetectStandard":true,"XcpStationID":"S","FileSha1":"00"})",
    "{}",
};

std::vector<EcuIdentity> fixedIdentities()
{
    std::vector<EcuIdentity> identities;
    for (const char* text : Fixed) {
        EcuIdentity identity;
        identity.parse(text);
        identities.push_back(identity);
    }
    return identities;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    std::vector<Bytes> out;
    for (const char* text : Fixed)
        out.push_back(bytesOf(text));
    out.push_back(bytesOf(R"({"Name":" ECU ","Version":"1.0","ModelVersion":[{"n":"b","v":"2"},{"n":"a","v":"1"},3],"AccessLevel":"Tuner"})"));
    out.push_back(bytesOf(R"({"DisplayName":" D ","ProjectName":"MOD_3","ModuleName":"MOD","Path":"/x/y.KYN"})"));
    out.push_back(bytesOf(R"([{"Name":"array root"}])"));
    out.push_back(bytesOf(R"({"Name":{"deep":[[[[{"x":1e300}]]]]},"Version":true})"));
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<EcuIdentity> fixed = fixedIdentities();
    const std::string text = fuzz::Input::asText({data, size});

    EcuIdentity identity = fixed[size % fixed.size()];
    const EcuIdentity before = identity;
    if (!identity.parse(text)) {
        FUZZ_CHECK(identity == before, "a refused text changed the identity: " + identity.toText());
        return 0;
    }
    (void)identity.displayText();
    (void)identity.displayTextOrUnknown();
    (void)identity.versionText();
    (void)identity.buildId();
    (void)identity.name();
    (void)identity.modelVersions();
    (void)identity.pathExtension();
    for (const EcuIdentity& other : fixed) {
        (void)identity.matches(other);
        (void)other.matches(identity);
    }
    FUZZ_CHECK(identity.matches(identity) == identity.matches(EcuIdentity(identity)), "matching is not by value");

    const std::string written = identity.toText();
    EcuIdentity back;
    FUZZ_CHECK(back.parse(written), "a written identity does not parse: " + fuzz::hex(written));
    FUZZ_CHECK(back == identity, "an identity reads back changed: " + fuzz::hex(written));
    FUZZ_CHECK(back.toText() == written, "a written identity is not stable: " + fuzz::hex(written));
    return 0;
}
