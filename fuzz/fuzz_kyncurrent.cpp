// A KYN body of one of the current versions behind a valid header: the first byte chooses
// the version (V3.15 to V3.34), the rest is the body. Signed versions are signed with the
// configured key, so the body is reached. The file is read fully and identity-only.
// Oracle: a document that reads, written again at the same version and read back, equals the
// first read (their writes and what the completion derives).
#include "fuzz_support.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_kyn.h"
#include "support/test_kyndocuments.h"

#include "base/kelm_exception.h"
#include "data/kelm_archiveexception.h"

#include <cstring>
#include <string>
#include <vector>

using kelmcom::Kyn;
using kelmcom::KynArchive;

namespace {

constexpr int FirstVersion = 16;
constexpr int VersionCount = 20;

std::size_t bodyOffset(int version)
{
    return kelmcom::kynIsSigned(version) ? kelmcom::KynSignedBodyOffset : kelmcom::KynHeaderSize;
}

fuzz::Bytes fileOf(int version, const std::uint8_t* body, std::size_t size)
{
    fuzz::Bytes file(kelmcom::KynHeaderSize, ' ');
    const char* header = kelmcom::kynVersionHeader(version);
    std::memcpy(file.data(), header, std::strlen(header));
    file.resize(bodyOffset(version), 0);
    file.insert(file.end(), body, body + size);
    if (kelmcom::kynIsSigned(version)) {
        const std::vector<std::uint8_t> signature = kelmcom::kynSignature(file);
        std::copy(signature.begin(), signature.end(), file.begin() + kelmcom::KynSignatureOffset);
    }
    return file;
}

// A seed: the version's selector and the body of a document the test helpers write.
fuzz::Bytes seedOf(Kyn& document, int version)
{
    const fuzz::Bytes file = kelmcom::testing::writeKyn(document, version).bytes;
    fuzz::Bytes seed{static_cast<std::uint8_t>(version - FirstVersion)};
    seed.insert(seed.end(), file.begin() + static_cast<long>(bodyOffset(version)), file.end());
    return seed;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    using namespace kelmcom::testing;
    std::vector<Bytes> out;
    for (int version : {KynV315, 17, 19, KynV320, KynV322, KynV323, KynV324, KynV326, KynV331, 33, KynV334}) {
        Kyn sample;
        fillSampleDocument(sample, version);
        out.push_back(seedOf(sample, version));
        Kyn empty;
        out.push_back(seedOf(empty, version));
    }
    Kyn pins;
    fillSampleDocument(pins, KynV334);
    pins.setEcuName(L"BXQ16");
    appendItem<kelmcom::Parameter>(pins.parameters, L"Analog 05");
    appendItem<kelmcom::Option>(pins.options, L"MAP source").setRef({0x10, 2, 0});
    pins.blocks.push_back({L"IDENTITY", L"{\"Name\":\"BXQ16\",\"Version\":\"0.1\"}"});
    pins.blocks.push_back({L"CUSTOMER_KYN", L"no"});
    pins.blocks.push_back({L"SYSTEM_CONSTANTS", L"A", L"1"});
    out.push_back(seedOf(pins, KynV334));
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int version = FirstVersion + data[0] % VersionCount;
    const fuzz::Bytes file = fileOf(version, data + 1, size - 1);

    {
        Kyn identityOnly;
        try {
            kelmcom::testing::readKyn(identityOnly, file, KynArchive::Reading | KynArchive::IdentityOnly);
        } catch (const kelm::ArchiveReadFailException&) {
            // Only a body too short for the ECU name and version fails.
            FUZZ_CHECK(size - 1 < kelmcom::Kyn::EcuNameWidth + kelmcom::Kyn::EcuVersionWidth, "identity-only read");
        }
        FUZZ_CHECK(identityOnly.parameters.empty(), "identity-only read filled the lists");
    }

    Kyn first;
    try {
        kelmcom::testing::readKyn(first, file);
    } catch (const kelm::Exception&) {
        return 0;
    }
    Kyn second;
    kelmcom::testing::WrittenKyn written;
    try {
        written = kelmcom::testing::writeKyn(first, version);
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "a document that read cannot be written: " + e.message().toUtf8());
    }
    try {
        kelmcom::testing::readKyn(second, written.bytes);
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "a written document does not read: " + e.message().toUtf8());
    }
    const std::string difference = kelmcom::testing::documentDifference(first, second, version);
    FUZZ_CHECK(difference.empty(), difference);
    return 0;
}
