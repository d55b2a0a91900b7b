// The version dispatch of KYN files: the header chooses the body's reader, the archive's
// version its writer.
#include "archive/kelmcom_kynarchive.h"
#include "kyn/kelmcom_kynlegacy.h"
#include "model/kelmcom_kyn.h"

#include "base/kelm_string.h"
#include "data/kelm_archiveexception.h"

namespace kelmcom {

namespace {

// Index 15 lies between V3.13 and V3.15 and belongs to the missing V3.14, so the current range
// starts one above it.
constexpr int FirstCurrent = 16; // V3.15
constexpr int V313 = 14;

bool isCurrent(int version) noexcept
{
    return version >= FirstCurrent && version <= KynCurrentVersion;
}

kelm::String headerTextOf(int version)
{
    if (const char* text = kynVersionHeader(version))
        return kelm::String(text);
    // V3.14 has no header; the name tells the user which version was asked for.
    if (version == KynMissingV3_14)
        return kelm::String(L"KELM INI File V3.14");
    return kelm::String::number(version);
}

} // namespace

// Reading tries the current reader, then the table of legacy bodies; what neither accepts ends in
// an exception. Writing follows the same pattern with the version already set in the archive.
bool Kyn::transferBody(KynArchive& archive)
{
    if (archive.isReading()) {
        archive.readHeader();
        const int version = archive.version();
        if (isCurrent(version))
            return readCurrent(archive);
        if (version == KynObsidiaVersion)
            throw KynArchiveObsidiaNotSupportedException();
        // V3.13 is read here through its table row although writeCurrent writes it. A row without
        // a read function is refused by its version name.
        if (const LegacyKynBody* body = legacyKynBody(version); body && body->readable) {
            if (body->read)
                return body->read(*this, archive);
            throw KynArchiveVersionNotSupportedException(headerTextOf(version));
        }
        // No known body fits, so the message shows the header bytes themselves.
        throw KynArchiveVersionNotSupportedException(kynHeaderDisplayText(archive.headerBytes()));
    }
    const int version = archive.version();
    if (version == V313 || isCurrent(version))
        return writeCurrent(archive);
    if (const LegacyKynBody* body = legacyKynBody(version); body && body->writable && body->write)
        return body->write(*this, archive);
    if (version != KynMissingV3_14 && kynVersionHeader(version))
        archive.writeHeader();
    throw KynArchiveVersionNotSupportedException(headerTextOf(version));
}

// Turns a false result into the exception for the direction in hand, so callers need not look at a
// result.
void Kyn::transfer(KynArchive& archive)
{
    const bool reading = archive.isReading();
    if (!transferBody(archive)) {
        if (reading)
            throw kelm::ArchiveReadFailException();
        throw kelm::ArchiveWriteFailException();
    }
    if (!reading)
        return;
    // An identity-only read stopped after name and version, so the lists completeLoad would work
    // on were never filled.
    if ((archive.mode() & KynArchive::IdentityOnly) != 0)
        readIdentityOnly(archive);
    else
        completeLoad();
}

} // namespace kelmcom
