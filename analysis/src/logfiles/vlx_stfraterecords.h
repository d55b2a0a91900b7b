// The sources' rate records (TID_ZQ11RECTAB, keyed by the source's name): the one rule by
// which the reader finds a source's record and the writer decides which sources need one, so
// that a file saved and saved again reads back with the same rates.
#pragma once

#include "logdata/vlx_logdatarate.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <cstddef>
#include <cstdint>

namespace vlx::stf {

// The rate of a source the session holds no record of: a zero source's samples come at
// irregular times, any other source has none.
inline RateSpec rateWithoutRecord(std::uint16_t sourceType) noexcept
{
    return RateSpec::ofKind(sourceType == TID_ZERO_SOURCE ? RateSpec::Variable : RateSpec::Off);
}

// Whether the writer stores a record of the source: for every rate but Off, for an Off rate
// that the reader would not derive without one, and for each source whose name another source
// shares (the reader pairs them with the records of that name in turn).
inline bool writesRateRecord(const RateSpec& rate, std::uint16_t sourceType, bool nameShared) noexcept
{
    return rate.kind != RateSpec::Off || !(rateWithoutRecord(sourceType) == rate) || nameShared;
}

// The record of the occurrence-th source of that name (0 for the first), in the order the
// sources are read: the record of that rank among those of the name, or the first of the name
// where the session holds fewer; null when it holds none.
inline OB5_Item rateRecordOf(OB5_Item session, const kelm::String& name, std::size_t occurrence)
{
    OB5_Item first = OB5_findShallowUtf16(session, TID_ZQ11RECTAB, VID_NAME, name.ToStdWstring().c_str());
    if (occurrence == 0 || first == nullptr)
        return first;
    std::size_t rank = 0;
    const std::int32_t count = OB5_getItemCount(session, TID_ZQ11RECTAB);
    for (std::int32_t i = 0; i < count; ++i) {
        OB5_Item record = OB5_getItem(session, TID_ZQ11RECTAB, i);
        if (record == nullptr || Obsidia5::getUtf8String(record, VID_NAME) != name)
            continue;
        if (rank++ == occurrence)
            return record;
    }
    return first;
}

} // namespace vlx::stf
