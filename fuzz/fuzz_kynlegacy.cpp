// A KYN body of one of the older versions behind its header: the first byte chooses the
// version (V2.00 to V3.13), the rest is the body. The file is read fully and identity-only.
// Oracle: for the versions that are written (V3.06, V3.09 to V3.12) a document that reads,
// written again at that version and read back, equals the first read.
#include "fuzz_support.h"

#include "archive/kelmcom_kynarchive.h"
#include "kyn/test_kynlegacybytes.h"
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

constexpr int VersionCount = 15;

bool isWritten(int version)
{
    return version == 7 || (version >= 10 && version <= 13);
}

fuzz::Bytes fileOf(int version, const std::uint8_t* body, std::size_t size)
{
    fuzz::Bytes file(kelmcom::KynHeaderSize, ' ');
    const char* header = kelmcom::kynVersionHeader(version);
    std::memcpy(file.data(), header, std::strlen(header));
    file.insert(file.end(), body, body + size);
    return file;
}

// Every document starts as a copy of one new document: the copy shares its standard unit
// system instead of building one per run, and a read replaces it on completion anyway.
const Kyn& freshDocument()
{
    static const Kyn fresh;
    return fresh;
}

fuzz::Bytes seedOfFile(const fuzz::Bytes& file, int version)
{
    fuzz::Bytes seed{static_cast<std::uint8_t>(version)};
    seed.insert(seed.end(), file.begin() + static_cast<long>(kelmcom::KynHeaderSize), file.end());
    return seed;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    using namespace kelmcom::testing;
    std::vector<Bytes> out;
    // Files built byte by byte for every version, and documents the writers make.
    for (int version = 0; version < VersionCount; ++version)
        out.push_back(seedOfFile(kelmcom::legacytest::sampleLegacyFile(version), version));
    for (int version : {7, 10, 11, 12, 13, 14}) {
        Kyn sample;
        fillSampleDocument(sample, version);
        out.push_back(seedOfFile(writeKyn(sample, version).bytes, version));
        Kyn empty;
        out.push_back(seedOfFile(writeKyn(empty, version).bytes, version));
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int version = data[0] % VersionCount;
    const fuzz::Bytes file = fileOf(version, data + 1, size - 1);

    {
        Kyn identityOnly(freshDocument());
        try {
            kelmcom::testing::readKyn(identityOnly, file, KynArchive::Reading | KynArchive::IdentityOnly);
        } catch (const kelm::ArchiveReadFailException&) {
            // Only a body too short for the ECU name and version fails.
            FUZZ_CHECK(size - 1 < kelmcom::Kyn::EcuNameWidth + kelmcom::Kyn::EcuVersionWidth, "identity-only read");
        }
        FUZZ_CHECK(identityOnly.regions.empty() && identityOnly.parameters.empty(),
                   "identity-only read filled the lists");
    }

    Kyn first(freshDocument());
    try {
        kelmcom::testing::readKyn(first, file);
    } catch (const kelm::Exception&) {
        return 0;
    }
    if (!isWritten(version))
        return 0;
    kelmcom::testing::WrittenKyn written;
    try {
        written = kelmcom::testing::writeKyn(first, version);
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "a document that read cannot be written: " + e.message().toUtf8());
    }
    Kyn second(freshDocument());
    try {
        kelmcom::testing::readKyn(second, written.bytes);
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "a written document does not read: " + e.message().toUtf8());
    }
    const std::string difference = kelmcom::testing::documentDifference(first, second, version);
    FUZZ_CHECK(difference.empty(), difference);
    return 0;
}
