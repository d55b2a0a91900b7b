// Helpers for the engine's tests: a session held for one test, readers that turn values
// and whole trees into plain data so that tests compare them in one expression, and the
// little-endian fields of store images for tests that edit the bytes.
#pragma once

#include "ob5_image.h"

#include <obsidia5/obsidia5.h>

#include <xxhash.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ob5test {

using Bytes = std::vector<uint8_t>;

// The path must outlive the record.
inline OB5_Location fileLocation(const std::wstring& path, uint32_t kind = OB5_LOCATION_FILE)
{
    OB5_Location location{};
    location.kind = kind;
    location.pointer = path.c_str();
    return location;
}

inline OB5_Location memoryLocation(const void* bytes, size_t size)
{
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = size;
    location.pointer = bytes;
    return location;
}

inline OB5_Location descriptorLocation(int fd, uint32_t kind = OB5_LOCATION_DESCRIPTOR)
{
    OB5_Location location{};
    location.kind = kind;
    location.handle = fd;
    return location;
}

constexpr uint16_t kTidGauge = 109;
constexpr uint16_t kTidScalar = 101;
constexpr uint16_t kTidGroup = 110;
constexpr uint16_t kTidPages = 105;
constexpr uint16_t kTidReference = 112;
constexpr uint16_t kTidOther = 102;
constexpr uint16_t kVidName = 1002;
constexpr uint16_t kVidRef = 1024;
constexpr uint16_t kVidIdNum = 1029;
constexpr uint16_t kVidRid = 1052;
constexpr uint16_t kVidData = 1063;
constexpr uint16_t kVidDataSize = 1066;
constexpr uint16_t kVidUuid = 2005;

// A session holding one reference, released at the end of the scope.
class Store
{
public:
    Store() : m_session(OB5_newSession()) { OB5_addRefCount(m_session); }
    ~Store()
    {
        if (m_session)
            OB5_remRefCount(m_session);
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    OB5_Session session() const { return m_session; }
    OB5_Item root() const { return OB5_getRoot(m_session); }
    std::string error() const { return OB5_lastErrorString(m_session); }
    // Drops the reference now; the session goes with it.
    void release()
    {
        OB5_remRefCount(m_session);
        m_session = nullptr;
    }

private:
    OB5_Session m_session;
};

// Appends one child and answers it.
inline OB5_Item append(OB5_Item parent, uint16_t tid)
{
    if (OB5_appendItems(parent, tid, 1) != 0)
        return nullptr;
    return OB5_getItem(parent, tid, OB5_getItemCount(parent, tid) - 1);
}

inline OB5_Item appendNamed(OB5_Item parent, uint16_t tid, const char* name)
{
    OB5_Item item = append(parent, tid);
    OB5_setUtf8(item, kVidName, name);
    return item;
}

inline Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

inline std::vector<uint8_t> bytes(OB5_Item item, uint16_t vid)
{
    std::vector<uint8_t> out(OB5_getValueSize(item, vid));
    out.resize(OB5_getValue(item, vid, out.data(), out.size()));
    return out;
}

inline std::string utf8(OB5_Item item, uint16_t vid)
{
    std::string out(OB5_getUtf8(item, vid, nullptr, 0), '\0');
    OB5_getUtf8(item, vid, out.data(), out.size());
    return out;
}

inline std::wstring wide(OB5_Item item, uint16_t vid)
{
    std::wstring out(OB5_getUtf16(item, vid, nullptr, 0), L'\0');
    OB5_getUtf16(item, vid, out.data(), out.size());
    return out;
}

inline std::vector<uint16_t> typeList(OB5_Item item)
{
    std::vector<uint16_t> out(static_cast<size_t>(OB5_getTypeList(item, nullptr, 0)));
    OB5_getTypeList(item, out.data(), static_cast<int32_t>(out.size()));
    return out;
}

inline std::vector<uint16_t> valueList(OB5_Item item)
{
    std::vector<uint16_t> out(static_cast<size_t>(OB5_getValueList(item, nullptr, 0)));
    OB5_getValueList(item, out.data(), static_cast<int32_t>(out.size()));
    return out;
}

// The records that name the target, as findAllReferences lists them.
inline std::vector<OB5_Item> referencesTo(OB5_Item target)
{
    std::vector<OB5_Item> out(static_cast<size_t>(OB5_findAllReferences(target, nullptr, 0, 0)));
    OB5_findAllReferences(target, out.data(), static_cast<int32_t>(out.size()), 0);
    return out;
}

inline std::vector<uint8_t> u16(uint16_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

// The subtree in pre-order (an item, then its children TID by TID in type list order, each
// TID by index), read through the public calls only. Iterative, for very deep trees.
inline std::vector<OB5_Item> preOrder(OB5_Item start)
{
    std::vector<OB5_Item> out;
    std::vector<OB5_Item> pending{start};
    while (!pending.empty()) {
        OB5_Item item = pending.back();
        pending.pop_back();
        out.push_back(item);
        const std::vector<uint16_t> tids = typeList(item);
        for (auto t = tids.rbegin(); t != tids.rend(); ++t) {
            for (int32_t i = OB5_getItemCount(item, *t); i-- > 0;)
                pending.push_back(OB5_getItem(item, *t, i));
        }
    }
    return out;
}

// The whole subtree as text: one line per item in pre-order with its depth, TID, index and
// values (VID and bytes in hex), so that two trees compare as two strings. Iterative, so
// it copes with very deep trees.
inline std::string dump(OB5_Item start)
{
    static constexpr const char* kDigits = "0123456789abcdef";
    std::string out;
    std::vector<std::pair<OB5_Item, int>> pending{{start, 0}};
    while (!pending.empty()) {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        int32_t index = 0;
        const uint16_t tid = OB5_getTid(item, &index);
        out += std::to_string(depth) + " " + std::to_string(tid) + "#" + std::to_string(index);
        for (const uint16_t vid : valueList(item)) {
            out += " " + std::to_string(vid) + "=";
            for (const uint8_t b : bytes(item, vid)) {
                out += kDigits[b >> 4];
                out += kDigits[b & 15];
            }
        }
        out += "\n";
        const std::vector<uint16_t> tids = typeList(item);
        for (auto t = tids.rbegin(); t != tids.rend(); ++t) {
            for (int32_t i = OB5_getItemCount(item, *t); i-- > 0;)
                pending.emplace_back(OB5_getItem(item, *t, i), depth + 1);
        }
    }
    return out;
}

// ---- fields of a store image, little-endian as the format stores them ----
// An offset outside the bytes throws std::out_of_range.

template <class T>
T readLe(const Bytes& bytes, size_t offset)
{
    uint64_t value = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        value = (value << 8) | bytes.at(offset + i);
    return static_cast<T>(value);
}

template <class T>
void writeLe(Bytes& bytes, size_t offset, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

inline uint16_t read16(const Bytes& bytes, size_t offset) { return readLe<uint16_t>(bytes, offset); }
inline uint32_t read32(const Bytes& bytes, size_t offset) { return readLe<uint32_t>(bytes, offset); }
inline uint64_t read64(const Bytes& bytes, size_t offset) { return readLe<uint64_t>(bytes, offset); }
inline void write16(Bytes& bytes, size_t offset, uint16_t value) { writeLe(bytes, offset, value); }
inline void write32(Bytes& bytes, size_t offset, uint32_t value) { writeLe(bytes, offset, value); }
inline void write64(Bytes& bytes, size_t offset, uint64_t value) { writeLe(bytes, offset, value); }

// Where the structure section of an image ends, its checksum included, by its header.
inline uint64_t structureEnd(const Bytes& image)
{
    return read64(image, ob5::image::kStructureOffsetOffset) + read64(image, ob5::image::kStructureLengthOffset);
}

// The checksums made to fit again after a deliberate edit, so that the edit reaches the
// checks behind them. The structure's is left alone when the header no longer places the
// section inside the bytes.
inline void resealHeader(Bytes& image)
{
    write64(image, ob5::image::kHeaderChecksumOffset, XXH3_64bits(image.data(), ob5::image::kHeaderChecksumOffset));
}

inline void resealStructure(Bytes& image)
{
    const uint64_t start = read64(image, ob5::image::kStructureOffsetOffset);
    const uint64_t length = read64(image, ob5::image::kStructureLengthOffset);
    if (length < ob5::image::kChecksumSize || start > image.size() || length > image.size() - start)
        return;
    const size_t records = static_cast<size_t>(length) - ob5::image::kChecksumSize;
    write64(image, static_cast<size_t>(start) + records, XXH3_64bits(image.data() + start, records));
}

inline void reseal(Bytes& image)
{
    resealStructure(image);
    resealHeader(image);
}

}
