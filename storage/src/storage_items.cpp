#include "storage_items.h"

#include "storage_ids.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace Obsidia5 {

namespace {

// The engine's version value is binary; read as text it would come out as garbage.
void refuseVersion(std::uint16_t vid, const char* message)
{
    if (vid == VID_VERSION)
        throw std::domain_error(message);
}

// Reads into a buffer on the stack, which holds every name and unit text; only a longer text
// is read a second time, into a string of its length. A text ends at its first NUL.
template <class Char, class Read>
bool readText(OB5_Item item, std::uint16_t vid, std::basic_string<Char>& out, Read read)
{
    std::array<Char, 256> local;
    const std::uint32_t length = read(item, vid, local.data(), local.size());
    if (length == 0) {
        out.clear();
        return OB5_valueHandle(item, vid) != nullptr;
    }
    if (length <= local.size()) {
        out.assign(local.data(), length);
    } else {
        out.assign(length, Char{});
        read(item, vid, out.data(), out.size());
    }
    const auto end = out.find(Char{});
    if (end != std::basic_string<Char>::npos)
        out.resize(end);
    return true;
}

template <class List>
void readIdList(OB5_Item item, std::vector<std::uint16_t>& out, List list)
{
    const std::int32_t count = list(item, nullptr, 0);
    out.assign(count > 0 ? static_cast<std::size_t>(count) : 0, 0);
    if (out.empty())
        return;
    const std::int32_t filled = list(item, out.data(), static_cast<std::int32_t>(out.size()));
    if (filled >= 0 && static_cast<std::size_t>(filled) < out.size())
        out.resize(static_cast<std::size_t>(filled));
}

std::int32_t childCount(OB5_Item item, std::uint16_t typeId)
{
    return std::max(OB5_getItemCount(item, typeId), 0);
}

template <class T>
bool setIfChanged(OB5_Item item, std::uint16_t vid, T value)
{
    T stored{};
    if (getValueExact(item, vid, &stored, sizeof(T)) && stored == value)
        return false;
    return OB5_setValue(item, vid, &value, sizeof(T)) == OB5_OK;
}

template <class T>
T getOr(OB5_Item item, std::uint16_t vid, T fallback, bool* found)
{
    T value{};
    const bool read = getValueExact(item, vid, &value, sizeof(T));
    if (found)
        *found = read;
    return read ? value : fallback;
}

} // namespace

bool getValueExact(OB5_Item item, std::uint16_t vid, void* buffer, std::size_t size)
{
    return size != 0 && OB5_getValue(item, vid, buffer, size) == size;
}

void readStoredValues(OB5_Item item, std::span<OB5_ValueRead> reads)
{
    for (OB5_ValueRead& read : reads)
        read.copied = 0;
    // A failure leaves the failing read and the later ones at 0: they read as absent.
    if (item && !reads.empty())
        OB5_getValues(item, reads.data(), static_cast<std::int32_t>(reads.size()));
}

bool setByteIfChanged(OB5_Item item, std::uint16_t vid, std::uint8_t value)
{
    return setIfChanged(item, vid, value);
}

bool setFlagIfChanged(OB5_Item item, std::uint16_t vid, bool value)
{
    return setIfChanged(item, vid, static_cast<std::uint8_t>(value ? 1 : 0));
}

bool setU16IfChanged(OB5_Item item, std::uint16_t vid, std::uint16_t value)
{
    return setIfChanged(item, vid, value);
}

bool setU32IfChanged(OB5_Item item, std::uint16_t vid, std::uint32_t value)
{
    return setIfChanged(item, vid, value);
}

bool setDoubleIfChanged(OB5_Item item, std::uint16_t vid, double value)
{
    return setIfChanged(item, vid, value);
}

std::uint32_t getU32Or(OB5_Item item, std::uint16_t vid, std::uint32_t fallback, bool* found)
{
    return getOr(item, vid, fallback, found);
}

std::uint16_t getU16Or(OB5_Item item, std::uint16_t vid, std::uint16_t fallback)
{
    return getOr(item, vid, fallback, nullptr);
}

bool getUtf8(OB5_Item item, std::uint16_t vid, std::string& out)
{
    refuseVersion(vid, "getUtf8(VID_VERSION) not allowed");
    return readText(item, vid, out, OB5_getUtf8);
}

std::string getUtf8(OB5_Item item, std::uint16_t vid)
{
    std::string text;
    getUtf8(item, vid, text);
    return text;
}

bool getUtf16(OB5_Item item, std::uint16_t vid, std::wstring& out)
{
    refuseVersion(vid, "getUtf16(VID_VERSION) not allowed");
    return readText(item, vid, out, OB5_getUtf16);
}

bool getUtf8String(OB5_Item item, std::uint16_t vid, kelm::String& out)
{
    std::wstring text;
    if (!getUtf16(item, vid, text))
        return false;
    out = kelm::String(text);
    return true;
}

kelm::String getUtf8String(OB5_Item item, std::uint16_t vid)
{
    kelm::String text;
    getUtf8String(item, vid, text);
    return text;
}

bool getRawString(OB5_Item item, std::uint16_t vid, std::string& out)
{
    const std::uint32_t size = OB5_getValueSize(item, vid);
    if (size == 0) {
        out.clear();
        return OB5_valueHandle(item, vid) != nullptr;
    }
    out.assign(size, '\0');
    out.resize(OB5_getValue(item, vid, out.data(), out.size()));
    const auto end = out.find('\0');
    if (end != std::string::npos)
        out.resize(end);
    return true;
}

std::vector<std::uint8_t> getBytes(OB5_Item item, std::uint16_t vid)
{
    std::vector<std::uint8_t> bytes(OB5_getValueSize(item, vid));
    if (!bytes.empty())
        bytes.resize(OB5_getValue(item, vid, bytes.data(), bytes.size()));
    return bytes;
}

void getValueList(OB5_Item item, std::vector<std::uint16_t>& out)
{
    readIdList(item, out, OB5_getValueList);
}

std::vector<std::uint16_t> getValueList(OB5_Item item)
{
    std::vector<std::uint16_t> ids;
    getValueList(item, ids);
    return ids;
}

void getTypeList(OB5_Item item, std::vector<std::uint16_t>& out)
{
    readIdList(item, out, OB5_getTypeList);
}

std::vector<std::uint16_t> getTypeList(OB5_Item item)
{
    std::vector<std::uint16_t> ids;
    getTypeList(item, ids);
    return ids;
}

OB5_Item getParent(OB5_Item item)
{
    return OB5_getParent(item);
}

std::uint16_t getTid(OB5_Item item)
{
    return OB5_getTid(item, nullptr);
}

OB5_Item childAt(OB5_Item item, std::uint16_t typeId, std::int32_t index)
{
    if (index < 0 || index >= childCount(item, typeId))
        return nullptr;
    return OB5_getItem(item, typeId, index);
}

OB5_Item firstChild(OB5_Item item, std::uint16_t typeId)
{
    return childAt(item, typeId, 0);
}

OB5_Item appendItem(OB5_Item item, std::uint16_t typeId)
{
    if (OB5_appendItems(item, typeId, 1) != OB5_OK)
        return nullptr;
    return childAt(item, typeId, childCount(item, typeId) - 1);
}

ItemIterator::ItemIterator(OB5_Item parent, std::uint16_t typeId)
    // The count is a 16-bit field of the design, as in every stored child count.
    : m_parent(parent), m_typeId(typeId), m_count(static_cast<std::uint16_t>(childCount(parent, typeId)))
{
}

OB5_Item ItemIterator::next()
{
    if (m_index < 0)
        m_index = 0;
    if (m_index < m_count) {
        m_current = OB5_getItem(m_parent, m_typeId, m_index);
        if (m_current && !OB5_isItemDetached(m_current)) {
            ++m_index;
            return m_current;
        }
    }
    m_current = nullptr;
    return nullptr;
}

ItemIterator ItemIterator::begin() const
{
    ItemIterator first = *this;
    first.m_index = -1;
    first.m_current = nullptr;
    first.next();
    return first;
}

void ItemIterator::erase()
{
    // m_index is the position after the current child: lowered by one it is the position the
    // following child moves up to. Without a current child nothing was deleted, and lowering
    // the position would visit the previous child again.
    if (m_count == 0 || m_index <= 0 || !m_current)
        return;
    OB5_deleteItem(m_current);
    --m_count;
    --m_index;
    m_current = m_index < m_count ? OB5_getItem(m_parent, m_typeId, m_index) : nullptr;
}

bool itemsEqualDeep(OB5_Item a, OB5_Item b)
{
    // A work list instead of recursion: a store read from a file may nest arbitrarily deep.
    std::vector<std::pair<OB5_Item, OB5_Item>> pending{{a, b}};
    std::vector<std::uint16_t> typeIds;
    while (!pending.empty()) {
        const auto [left, right] = pending.back();
        pending.pop_back();
        getTypeList(left, typeIds);
        for (const std::uint16_t typeId : typeIds) {
            if (OB5_getItemCount(left, typeId) != OB5_getItemCount(right, typeId))
                return false;
        }
        for (const std::uint16_t typeId : typeIds) {
            for (std::int32_t index = childCount(left, typeId) - 1; index >= 0; --index) {
                OB5_Item leftChild = OB5_getItem(left, typeId, index);
                OB5_Item rightChild = OB5_getItem(right, typeId, index);
                if (!OB5_areValuesEqual(leftChild, rightChild))
                    return false;
                pending.emplace_back(leftChild, rightChild);
            }
        }
    }
    return true;
}

namespace {

// Size 0 makes the engine read the value id's declared size from the argument: a value id
// declared wider than the value, or of variable size, would read past it, so such a value id
// is refused.
template <class T>
bool setDeclared(OB5_Item item, std::uint16_t vid, T value)
{
    if (OB5_vidSize(vid, 0) != sizeof(value))
        return false;
    return OB5_setValue(item, vid, &value, 0) == OB5_OK;
}

} // namespace

bool setValueU8(OB5_Item item, std::uint16_t vid, std::uint8_t value)
{
    return setDeclared(item, vid, value);
}

bool setValueU16(OB5_Item item, std::uint16_t vid, std::uint16_t value)
{
    return setDeclared(item, vid, value);
}

bool setValueDouble(OB5_Item item, std::uint16_t vid, double value)
{
    return setDeclared(item, vid, value);
}

} // namespace Obsidia5
