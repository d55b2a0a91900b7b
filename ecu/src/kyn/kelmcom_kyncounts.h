// The limits of the counted lists of KYN files, checked before the first byte of a write: a
// count cut to its field would leave the records out of step with it.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_archiveexception.h"
#include "text/kelm_stringconvert.h"

#include <cstddef>
#include <cstdint>

namespace kelmcom {

inline void refuseOversizedList(const wchar_t* listName, std::size_t count, std::uint32_t limit)
{
    if (count <= limit)
        return;
    throw kelm::ArchiveWriteFailException(kelm::translate(L"Too many %0 for a KYN file (%1, at most %2)")
                                              .arg(kelm::String(listName))
                                              .arg(kelm::String::number(static_cast<unsigned long long>(count)))
                                              .arg(kelm::String::number(static_cast<unsigned long long>(limit))));
}

} // namespace kelmcom
