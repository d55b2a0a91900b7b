#include "model/kelmcom_opaquerecords.h"

#include "archive/kelmcom_kynarchive.h"

#include "base/kelm_stringarg.h"

namespace kelmcom {

namespace {

[[noreturn]] void refuseCount()
{
    throw kelm::ArchiveException(kelm::translate(L"Archive appears to be corrupted"));
}

} // namespace

void OpaqueRecordList::serialize(KynArchive& archive)
{
    if (!archive.isReading() && records.size() > MaxCount)
        refuseCount();
    std::uint32_t count = static_cast<std::uint32_t>(records.size());
    archive.transfer32(count);
    if (count > MaxCount)
        refuseCount();
    if (archive.isReading())
    {
        // Every record holds two counts of four bytes at least.
        if (count > archive.remaining() / 8)
            throw kelm::ArchiveReadFailException();
        // Grown by the records read, so a forged count makes no more than its bytes back.
        records.clear();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            auto& [first, second] = records.emplace_back();
            archive.transferUtf8Text(first);
            archive.transferUtf8Text(second);
        }
        return;
    }
    for (auto& [first, second] : records)
    {
        archive.transferUtf8Text(first);
        archive.transferUtf8Text(second);
    }
}

} // namespace kelmcom
