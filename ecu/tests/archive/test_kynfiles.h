// Small KYN files of any version, built through the archive's own writer, for the archive's
// tests and as seeds of its fuzz target.
#pragma once

#include "archive/kelmcom_kynarchive.h"
#include "base/kelmcom_dataref.h"

#include <cstdint>
#include <vector>

namespace kelmcom::testing {

// Header, the signature field of a signed version, then one of each primitive: a string, a
// fixed ANSI text of 8 bytes, a data reference and a list of two strings.
inline std::vector<std::uint8_t> sampleKynFile(int version)
{
    KynArchive archive;
    archive.setVersion(version);
    archive.writeHeader();
    if (kynIsSigned(version))
        archive.transferPadding(KynSignatureSize);
    kelm::String name = L"Sample ECU \u00e9";
    archive.transferString(name);
    kelm::String fixed = L"FIXED";
    archive.transferFixedAnsiText(fixed, 8);
    DataRef ref{0x1234, 2, 0};
    writeDataRef(ref, archive);
    std::vector<kelm::String> list{L"one", L""};
    archive.transferStringList(list);
    return archive.finish();
}

} // namespace kelmcom::testing
