// A list of opaque records that definitions carry from V3.31: pairs of texts this library
// keeps and writes back unchanged without interpreting them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelmcom {

class KynArchive;

struct OpaqueRecordList
{
    static constexpr std::uint32_t MaxCount = 1'048'576;

    // Each record: two UTF-8 texts.
    std::vector<std::pair<std::string, std::string>> records;

    // u32 count, then per record two KYN strings. A count above MaxCount is refused with
    // kelm::ArchiveException; a writer refuses before it writes the count, so no list is ever
    // half written.
    void serialize(KynArchive& archive);
};

} // namespace kelmcom
