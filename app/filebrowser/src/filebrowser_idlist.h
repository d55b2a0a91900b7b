// Item identifier lists of the file browser's namespace. A list is a run of records, each a
// u16 little-endian byte count (counting itself) and content, ended by 00 00; the list of
// no records is the root. Content here: one kind byte, then UTF-8 (see IdKind).
// Lists are owned byte values; "null" (no list) is an empty optional.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

using IdListBytes = std::vector<std::uint8_t>;
using IdList = std::optional<IdListBytes>;
using IdListView = std::span<const std::uint8_t>;

namespace IdKind {
constexpr std::uint8_t Place = 1;       // "home", "desktop", …, "computer", "network"
constexpr std::uint8_t Mount = 2;       // an absolute mount point, under Computer
constexpr std::uint8_t Component = 3;   // one file-name component
} // namespace IdKind

// Smallest record: the count and the kind byte.
constexpr std::size_t MinRecordSize = 3;
constexpr std::size_t TerminatorSize = 2;

// Byte size including the terminator; 0 for null or a malformed list (a record shorter
// than MinRecordSize or running past the end, or no terminator).
std::size_t idListSize(const IdList& list);
std::size_t idListSize(IdListView bytes);
// Number of records; 0 for null, empty or malformed.
std::size_t idListCount(const IdList& list);
std::size_t idListCount(IdListView bytes);
// The last record as a one-record list; the list itself when it has none; null when
// null or malformed.
IdList idListLast(const IdList& list);
// Offset of the record after the one at offset; nullopt when offset is not a record.
std::optional<std::size_t> idListNext(IdListView bytes, std::size_t offset);
// The same, but nullopt also when the next record is the terminator.
std::optional<std::size_t> idListNextRecord(IdListView bytes, std::size_t offset);

// Copy of a well-formed list (cut after its terminator); null for null or malformed.
IdList idListClone(const IdList& list);
// Copy without its last record; the root stays the root.
IdList idListCloneParent(const IdList& list);
// The records of first (null counts as empty) followed by second with its terminator;
// null when second is null or either is malformed.
IdList idListCombine(const IdList& first, const IdList& second);
// A zero-filled block of the size.
IdListBytes idListAllocZeroed(std::size_t size);

// One record's kind and content, as read by the namespace.
struct IdRecord
{
    std::uint8_t kind = 0;
    std::string content;
};
// The records of a well-formed list; nullopt when malformed.
std::optional<std::vector<IdRecord>> idListRecords(const IdList& list);
// A list of the records; a record whose content does not fit a u16 count gives null.
IdList idListFromRecords(const std::vector<IdRecord>& records);

} // namespace kelm
