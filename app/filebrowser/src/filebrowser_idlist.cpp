/*
 * Reads and builds identifier lists purely as bytes, without asking whether the items exist. One
 * checked walk over the records measures a list and finds its last record; copying, cutting and
 * joining rely on its result, so a malformed list ends in null or 0 before any byte is copied.
 * Bytes after the terminator are ignored and not carried into copies.
 */
#include "filebrowser_idlist.h"

#include <limits>

namespace kelm {

namespace {

// Gives 0 for the terminator and also where fewer than two bytes are left; a caller that must tell
// the two apart checks the room first, as walk() does.
std::size_t recordSizeAt(IdListView bytes, std::size_t offset)
{
    if (offset > bytes.size() || bytes.size() - offset < TerminatorSize)   // no overflow for any offset
        return 0;
    return static_cast<std::size_t>(bytes[offset]) | (static_cast<std::size_t>(bytes[offset + 1]) << 8);
}

struct Walk
{
    bool valid = false;
    std::size_t size = 0;
    std::size_t count = 0;
    std::size_t lastOffset = 0;   // of the last record, or of the terminator
};

// The bytes 05 00 03 61 62 00 00 give size 7, count 1 and lastOffset 0: one record of five bytes,
// then the terminator.
Walk walk(IdListView bytes)
{
    Walk w;
    std::size_t offset = 0;
    for (;;) {
        // Must come before the size is read: a cut-off end also reads as 0 and would pass for a
        // terminator.
        if (offset + TerminatorSize > bytes.size())
            return {};
        const std::size_t size = recordSizeAt(bytes, offset);
        if (size == 0)
            break;
        if (size < MinRecordSize || size > bytes.size() - offset)
            return {};
        w.lastOffset = offset;
        ++w.count;
        offset += size;
    }
    // With no record, idListLast() then copies just the terminator and idListCloneParent() keeps
    // nothing in front of it.
    if (w.count == 0)
        w.lastOffset = offset;
    w.valid = true;
    w.size = offset + TerminatorSize;
    return w;
}

IdListView view(const IdList& list)
{
    return list ? IdListView(*list) : IdListView();
}

} // namespace

std::size_t idListSize(IdListView bytes) { return walk(bytes).size; }
std::size_t idListSize(const IdList& list) { return list ? idListSize(view(list)) : 0; }
std::size_t idListCount(IdListView bytes) { return walk(bytes).count; }
std::size_t idListCount(const IdList& list) { return list ? idListCount(view(list)) : 0; }

IdList idListLast(const IdList& list)
{
    if (!list)
        return std::nullopt;
    const Walk w = walk(*list);
    if (!w.valid)
        return std::nullopt;
    return IdListBytes(list->begin() + static_cast<std::ptrdiff_t>(w.lastOffset),
                       list->begin() + static_cast<std::ptrdiff_t>(w.size));
}

std::optional<std::size_t> idListNext(IdListView bytes, std::size_t offset)
{
    const std::size_t size = recordSizeAt(bytes, offset);
    // The terminator reads as 0, below the minimum, so it has no next record. An offset past the
    // end also reads as 0 and stops here before the subtraction could wrap.
    if (size < MinRecordSize || size > bytes.size() - offset)
        return std::nullopt;
    return offset + size;
}

std::optional<std::size_t> idListNextRecord(IdListView bytes, std::size_t offset)
{
    const auto next = idListNext(bytes, offset);
    if (!next || recordSizeAt(bytes, *next) == 0)
        return std::nullopt;
    return next;
}

IdList idListClone(const IdList& list)
{
    if (!list)
        return std::nullopt;
    const Walk w = walk(*list);
    if (!w.valid)
        return std::nullopt;
    return IdListBytes(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(w.size));
}

IdList idListCloneParent(const IdList& list)
{
    if (!list)
        return std::nullopt;
    const Walk w = walk(*list);
    if (!w.valid)
        return std::nullopt;
    IdListBytes out(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(w.lastOffset));
    out.resize(out.size() + TerminatorSize, 0);
    return out;
}

IdList idListCombine(const IdList& first, const IdList& second)
{
    if (!second)
        return std::nullopt;
    // A null first list stands in as a bare terminator, which leaves no bytes once the terminator
    // is taken off.
    const Walk a = first ? walk(*first) : Walk{true, TerminatorSize, 0, 0};
    const Walk b = walk(*second);
    if (!a.valid || !b.valid)
        return std::nullopt;
    // The first list loses its terminator: lists of 7 and 6 bytes join to 7 - 2 + 6 = 11.
    IdListBytes out = idListAllocZeroed(a.size - TerminatorSize + b.size);
    if (first)
        std::copy(first->begin(), first->begin() + static_cast<std::ptrdiff_t>(a.size - TerminatorSize), out.begin());
    std::copy(second->begin(), second->begin() + static_cast<std::ptrdiff_t>(b.size),
              out.begin() + static_cast<std::ptrdiff_t>(a.size - TerminatorSize));
    return out;
}

IdListBytes idListAllocZeroed(std::size_t size) { return IdListBytes(size, 0); }

std::optional<std::vector<IdRecord>> idListRecords(const IdList& list)
{
    // The loop below has no bounds checks of its own; it relies on this walk having found every
    // record whole, at least three bytes long, and a terminator at the end.
    if (!list || !walk(*list).valid)
        return std::nullopt;
    std::vector<IdRecord> records;
    std::size_t offset = 0;
    for (std::size_t size; (size = recordSizeAt(*list, offset)) != 0; offset += size) {
        IdRecord r;
        r.kind = (*list)[offset + 2];
        r.content.assign(reinterpret_cast<const char*>(list->data()) + offset + 3, size - 3);
        records.push_back(std::move(r));
    }
    return records;
}

IdList idListFromRecords(const std::vector<IdRecord>& records)
{
    IdListBytes out;
    for (const IdRecord& r : records) {
        const std::size_t size = 3 + r.content.size();
        // The count includes its own two bytes and the kind byte, so content can be at most 65532
        // bytes long.
        if (size > std::numeric_limits<std::uint16_t>::max())
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(size & 0xff));
        out.push_back(static_cast<std::uint8_t>(size >> 8));
        out.push_back(r.kind);
        out.insert(out.end(), r.content.begin(), r.content.end());
    }
    out.resize(out.size() + TerminatorSize, 0);
    return out;
}

} // namespace kelm
