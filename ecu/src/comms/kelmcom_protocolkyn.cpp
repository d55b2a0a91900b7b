// The KYN record of the protocol settings, apart from the codecs so they need no archive.
#include "comms/kelmcom_protocol.h"

#include "archive/kelmcom_kynarchive.h"

#include <cstdint>

namespace kelmcom {

void ProtocolSettings::serialize(KynArchive& archive)
{
    std::int32_t protocolId = id();
    archive.transfer32(protocolId);
    if (archive.isReading())
        *this = ofId(protocolId);
    archive.transfer32(maxReadSize);
    archive.transfer32(maxWriteSize);
}

} // namespace kelmcom
