// The version dispatch: which versions are read and written here, and what the others raise.
#include "archive/kelmcom_kynarchive.h"
#include "kyn/kelmcom_kynlegacy.h"
#include "model/kelmcom_kyn.h"
#include "support/test_kyndocuments.h"

#include "data/kelm_archiveexception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using kelmcom::Kyn;
using kelmcom::KynArchive;
using namespace kelmcom::testing;

namespace {

// Pads the text with spaces to the 64 bytes of a file header, with no terminating zero and no body
// behind it. The text must not exceed 64 characters, because the copy does not check its length.
std::vector<std::uint8_t> headerOnly(const char* text)
{
    std::vector<std::uint8_t> bytes(64, ' ');
    std::memcpy(bytes.data(), text, std::strlen(text));
    return bytes;
}

// Only the named exception type is caught; one of another type leaves the helper and fails the
// test. The "(no exception)" result lets EXPECT_NE ask for the type alone, without pinning the
// message.
template <class Exception>
std::string readFailure(std::vector<std::uint8_t> bytes)
{
    Kyn kyn;
    try {
        readKyn(kyn, std::move(bytes));
    } catch (const Exception& e) {
        return e.message().toUtf8();
    }
    return "(no exception)";
}

// The size is taken after the exception, so it shows how far the writer got before it refused.
// When nothing is thrown, the caller's value stays as it was.
std::string writeFailure(int version, std::size_t* written = nullptr)
{
    Kyn kyn;
    KynArchive archive;
    archive.setVersion(version);
    try {
        kyn.transfer(archive);
    } catch (const kelmcom::KynArchiveVersionNotSupportedException& e) {
        if (written)
            *written = archive.data().size();
        return e.message().toUtf8();
    }
    return "(no exception)";
}

} // namespace

TEST(KynDispatch, ReadsRefuseWhatNoReaderTakes)
{
    // V3.14 never existed; its header is no version.
    EXPECT_EQ(readFailure<kelmcom::KynArchiveVersionNotSupportedException>(headerOnly("KELM INI File V3.14")),
              "KYN file version not supported (KELM INI File V3.14)");
    // The older versions have readers: a header alone ends in the body's read failure.
    EXPECT_NE(readFailure<kelm::ArchiveReadFailException>(headerOnly("KELM INI File V3.05")), "(no exception)");
    EXPECT_NE(readFailure<kelm::ArchiveReadFailException>(headerOnly("KELM INI File V3.13")), "(no exception)");
    EXPECT_EQ(readFailure<kelmcom::KynArchiveVersionNotSupportedException>(headerOnly("KELM INI File V4.00\x01")),
              "KYN file version not supported (KELM INI File V4.00)");
    EXPECT_NE(readFailure<kelmcom::KynArchiveObsidiaNotSupportedException>(headerOnly("OBSIDIA")),
              "(no exception)");
    // One byte short of a whole header, so the read ends before there is a version to judge.
    EXPECT_NE(readFailure<kelm::ArchiveReadFailException>(std::vector<std::uint8_t>(63, ' ')), "(no exception)");
}

TEST(KynDispatch, WritesRefuseWhatNoWriterMakes)
{
    std::size_t written = 0;
    // Index 15 is V3.14, refused before a single byte goes out; the versions in the loop below are
    // refused only once their header is written.
    EXPECT_EQ(writeFailure(15, &written), "KYN file version not supported (KELM INI File V3.14)");
    EXPECT_EQ(written, 0u);
    for (int version : {0, 5, 6, 8, 9, kelmcom::KynV4_00}) {
        SCOPED_TRACE(version);
        // Reset so that the size left by the previous version cannot satisfy the check.
        written = 0;
        EXPECT_EQ(writeFailure(version, &written),
                  std::string("KYN file version not supported (") + kelmcom::kynVersionHeader(version) + ")");
        EXPECT_EQ(written, kelmcom::KynHeaderSize);
    }
}

TEST(KynDispatch, CurrentWriterServesV313AndV315OnWards)
{
    // Index 14 is V3.13, which has a legacy reader but is absent from the writable legacy
    // versions, so its writer is tested here.
    for (int version = 14; version <= kelmcom::KynCurrentVersion; ++version) {
        if (version == 15)
            continue;
        Kyn kyn;
        const WrittenKyn written = writeKyn(kyn, version);
        ASSERT_GE(written.bytes.size(), kelmcom::KynHeaderSize) << version;
        EXPECT_EQ(kelmcom::parseKynVersionHeader(written.bytes), version);
    }
}

TEST(KynDispatch, LegacyTableNamesTheOlderVersions)
{
    int readable = 0;
    std::vector<int> writable;
    for (const kelmcom::LegacyKynBody& body : kelmcom::legacyKynBodies()) {
        readable += body.readable ? 1 : 0;
        if (body.writable)
            writable.push_back(body.version);
    }
    EXPECT_EQ(readable, 15);
    // The comparison also fixes the table's order: V3.06, then V3.09 to V3.12.
    EXPECT_EQ(writable, (std::vector<int>{7, 10, 11, 12, 13}));
    EXPECT_EQ(kelmcom::legacyKynBody(16), nullptr);
}
