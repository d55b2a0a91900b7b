// ECU identities parsed from any text: a text that does not parse leaves the identity as it
// was; every derived text and the comparison with a fixed set of identities answer without
// failing; a parsed identity of well-formed UTF-8 writes a text that parses back into an
// identity with the same text (numbers aside) and the same answers.
#include "fuzz_support.h"

#include "identity/kelmcom_ecuidentity.h"

#include <string>
#include <vector>

using kelmcom::EcuIdentity;

namespace {

// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t c = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Numbers mean nothing to an identity, and the JSON writer does not keep their kind (a whole
// double is written as an integer) nor always their value (an infinity).
bool hasNumber(const kelm::JsonValue& value)
{
    switch (value.kind()) {
    case kelm::JsonValue::Kind::Number:
        return true;
    case kelm::JsonValue::Kind::Array:
        for (const kelm::JsonValue& item : value.asArray())
            if (hasNumber(item))
                return true;
        return false;
    case kelm::JsonValue::Kind::Object:
        for (const auto& [key, member] : value.asObject().members())
            if (hasNumber(member))
                return true;
        return false;
    default:
        return false;
    }
}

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
    const bool numbers = hasNumber(kelm::JsonValue(identity.object()));
    EcuIdentity back;
    const bool parsedBack = back.parse(written);
    FUZZ_CHECK(parsedBack || numbers, "a written identity does not parse: " + fuzz::hex(written));
    if (!parsedBack || !isUtf8(text))
        return 0;   // bytes that are no UTF-8 are written as U+FFFD
    FUZZ_CHECK(numbers || back.toText() == written, "a written identity is not stable: " + fuzz::hex(written));
    FUZZ_CHECK(back.displayText() == identity.displayText() && back.versionText() == identity.versionText() &&
                   back.buildId() == identity.buildId() && back.isKyn() == identity.isKyn() &&
                   back.modelVersions() == identity.modelVersions(),
               "an identity reads back changed: " + fuzz::hex(written));
    for (const EcuIdentity& other : fixed)
        FUZZ_CHECK(back.matches(other) == identity.matches(other), "an identity reads back changed: " + fuzz::hex(written));
    return 0;
}
