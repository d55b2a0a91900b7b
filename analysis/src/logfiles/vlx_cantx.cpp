#include "logfiles/vlx_cantx.h"

#include "logfiles/vlx_stfformat.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_stringarg.h"
#include "text/kelm_texthelpers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vlx {

namespace {

// A value stored with another size, wider ones included, counts as absent here. One byte
// more is asked for than the value has, so one look-up tells a wider value apart.
template <class T>
T numberOr(OB5_Item item, std::uint16_t vid, T fallback)
{
    unsigned char bytes[sizeof(T) + 1];
    if (OB5_getValue(item, vid, bytes, sizeof(bytes)) != sizeof(T))
        return fallback;
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// The name of a row's item, read as UTF-8 as the engine keeps it. Plain ASCII, the usual case,
// reads the same in every decoding the engine applies (UTF-8, and code page 1252 for bytes that
// are not UTF-8), so a short one is taken straight from the stored bytes up to their first NUL
// in a single read, without the engine's decoded copy; anything else goes through the engine's
// reading. The buffers keep their room from one row to the next.
kelm::String readName(OB5_Item item)
{
    thread_local std::string buffer;
    thread_local std::wstring wide;
    std::array<unsigned char, 128> room;
    const std::uint32_t size = OB5_getValue(item, VID_NAME, room.data(), room.size());
    if (size == 0)
        return kelm::String();
    const unsigned char* const stored = room.data();
    const unsigned char* const textEnd = std::find(stored, stored + size, static_cast<unsigned char>(0));
    // A full buffer without a NUL may hold only the start of the text.
    const bool whole = size < room.size() || textEnd != stored + size;
    if (whole && std::all_of(stored, textEnd, [](unsigned char c) { return c < 0x80; })) {
        // Copied in place: an assignment from narrow iterators would build a temporary first.
        wide.resize(static_cast<std::size_t>(textEnd - stored));
        std::copy(stored, textEnd, wide.begin());
        return kelm::String(wide.data(), wide.size());
    }
    if (buffer.capacity() < 128)
        buffer.reserve(128);
    if (!Obsidia5::getUtf8(item, VID_NAME, buffer))
        return kelm::String();
    return kelm::String::fromUtf8(buffer);
}

template <class T>
void writeNumber(OB5_Item item, std::uint16_t vid, T value)
{
    OB5_setValue(item, vid, &value, sizeof(value));
}

// Stored as the engine stores any text: UTF-8 up to the first NUL, and a NUL. Plain ASCII, the
// usual case, is those same bytes, so it goes in as they are from a buffer kept from one row to
// the next, without the engine's converted copy; anything else goes through the engine.
void writeText(OB5_Item item, std::uint16_t vid, const kelm::String& text)
{
    thread_local std::string narrow;
    const wchar_t* const wide = text.wc_str();
    const wchar_t* const end = std::find(wide, wide + text.length(), L'\0');
    if (std::all_of(wide, end, [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x80; })) {
        narrow.resize(static_cast<std::size_t>(end - wide) + 1);
        std::transform(wide, end, narrow.begin(), [](wchar_t c) { return static_cast<char>(c); });
        narrow.back() = '\0';
        OB5_setValue(item, vid, narrow.data(), narrow.size());
        return;
    }
    OB5_setUtf16(item, vid, text.wc_str());
}

bool isAttached(OB5_Item item)
{
    return item != nullptr && !OB5_isItemDetached(item);
}

// The row's bound item when it is an attached child of parent. A row moved or shared here from
// another place still holds the item there; a save writes only below the item it is given, so
// such a row gets a new item and its old place is left as it is.
OB5_Item boundChildOf(const ItemBookmark& binding, OB5_Item parent)
{
    OB5_Item item = binding.isBound() ? binding.item() : nullptr;
    return isAttached(item) && OB5_getParent(item) == parent ? item : nullptr;
}

// Each row of the list into its bound item, or into a new child of the type that it is then
// bound to; the item then moves to the row's position among its siblings.
template <class List>
void saveRows(List& list, OB5_Item parent, std::uint16_t typeId)
{
    // The rows without an attached item get theirs in one append, in row order. The new items
    // are taken before any of them moves. The bound items found here serve the writing below,
    // so that each bookmark is looked up once.
    // A list of new rows only keeps no such table.
    std::int32_t unbound = 0;
    std::vector<OB5_Item> bound;
    for (int row = 0; row < list.rowCount(); ++row) {
        const auto& object = list.rowAt(row);
        if (!object)
            continue;
        OB5_Item item = boundChildOf(object->binding, parent);
        if (item != nullptr) {
            if (bound.empty())
                bound.resize(static_cast<std::size_t>(list.rowCount()), nullptr);
            bound[static_cast<std::size_t>(row)] = item;
        } else {
            ++unbound;
        }
    }
    std::vector<OB5_Item> fresh;
    OB5_Session session = nullptr;
    if (unbound > 0) {
        session = OB5_getItemSession(parent);
        const std::int32_t first = OB5_getItemCount(parent, typeId);
        if (OB5_appendItems(parent, typeId, unbound) == OB5_OK) {
            fresh.reserve(static_cast<std::size_t>(unbound));
            for (std::int32_t i = 0; i < unbound; ++i)
                fresh.push_back(OB5_getItem(parent, typeId, first + i));
        }
    }
    std::size_t nextFresh = 0;

    for (int row = 0; row < list.rowCount(); ++row) {
        const auto& object = list.rowAt(row);
        if (!object)
            continue;
        OB5_Item item = bound.empty() ? nullptr : bound[static_cast<std::size_t>(row)];
        // A row object that stands in the list twice was bound at its first row just now.
        if (item == nullptr)
            item = boundChildOf(object->binding, parent);
        if (item == nullptr) {
            item = nextFresh < fresh.size() ? fresh[nextFresh++] : nullptr;
            if (item == nullptr)
                continue;
            object->binding.bind(item, session);
        }
        object->save(item);
        std::int32_t index = -1;
        OB5_getTid(item, &index);
        if (index >= 0 && index != row)
            OB5_moveItem(OB5_getParent(item), typeId, index, row);
    }
    // A row object that stands in the list twice took one item; the other goes again.
    for (std::size_t i = nextFresh; i < fresh.size(); ++i)
        OB5_deleteItem(fresh[i]);
}

// The memory of the row objects one load makes, taken from the heap in large chunks: a load
// makes tens of thousands of small objects, and one heap call for each was a quarter of its
// time. Each row's control block holds the arena through its allocator, so the arena goes with
// the last row made from it; a row dropped earlier leaves its room unused until then.
// Only the thread that loads takes room from it.
class RowArena
{
public:
    void* take(std::size_t size, std::size_t alignment)
    {
        std::size_t skip = (alignment - reinterpret_cast<std::uintptr_t>(m_next) % alignment) % alignment;
        if (m_next == nullptr || skip + size > m_left) {
            // Chunks grow from a few rows for a small load to 64 KiB.
            m_chunkSize = std::min<std::size_t>(m_chunkSize * 2, MaxChunk);
            const std::size_t chunk = std::max(m_chunkSize, size + alignment);
            m_chunks.push_back(std::make_unique_for_overwrite<std::byte[]>(chunk));
            m_next = m_chunks.back().get();
            m_left = chunk;
            skip = (alignment - reinterpret_cast<std::uintptr_t>(m_next) % alignment) % alignment;
        }
        std::byte* const taken = m_next + skip;
        m_next = taken + size;
        m_left -= skip + size;
        return taken;
    }

private:
    // Below the size the heap serves by mapping fresh pages for each chunk.
    static constexpr std::size_t MaxChunk = std::size_t{64} * 1024;

    std::vector<std::unique_ptr<std::byte[]>> m_chunks;
    std::byte* m_next = nullptr;
    std::size_t m_left = 0;
    std::size_t m_chunkSize = 2048;
};

template <class T>
class RowAllocator
{
public:
    using value_type = T;

    explicit RowAllocator(std::shared_ptr<RowArena> arena) noexcept : m_arena(std::move(arena)) {}
    template <class U>
    RowAllocator(const RowAllocator<U>& other) noexcept : m_arena(other.arena())
    {
    }

    T* allocate(std::size_t count) { return static_cast<T*>(m_arena->take(count * sizeof(T), alignof(T))); }
    // The room comes back with the whole arena.
    void deallocate(T* /*room*/, std::size_t /*count*/) noexcept {}

    const std::shared_ptr<RowArena>& arena() const noexcept { return m_arena; }

    template <class U>
    bool operator==(const RowAllocator<U>& other) const noexcept
    {
        return m_arena == other.arena();
    }

private:
    std::shared_ptr<RowArena> m_arena;
};

// The arena of the load running on this thread: the outermost list load makes one, and the
// lists it loads below take from the same.
class RowArenaScope
{
public:
    RowArenaScope()
    {
        if (!current) {
            current = std::make_shared<RowArena>();
            m_owner = true;
        }
    }
    RowArenaScope(const RowArenaScope&) = delete;
    RowArenaScope& operator=(const RowArenaScope&) = delete;
    ~RowArenaScope()
    {
        if (m_owner)
            current.reset();
    }

    const std::shared_ptr<RowArena>& arena() const noexcept { return current; }

private:
    static thread_local std::shared_ptr<RowArena> current;
    bool m_owner = false;
};

thread_local std::shared_ptr<RowArena> RowArenaScope::current;

} // namespace

struct CanTxRowLoader
{
    template <class Row>
    static void load(Row& row, OB5_Item item, OB5_Session session)
    {
        row.loadIn(item, session);
    }
};

namespace {

// A new row object loaded from each attached child of the type, in storage order.
template <class Row, class List>
void loadRows(List& list, OB5_Item parent, std::uint16_t typeId)
{
    const RowArenaScope scope;
    const RowAllocator<Row> allocator(scope.arena());
    OB5_Session const session = OB5_getItemSession(parent);
    // A load writes nothing, so the children counted stay attached throughout; the count is
    // the 16-bit field of every stored child count.
    const auto count = static_cast<std::uint16_t>(std::max(OB5_getItemCount(parent, typeId), 0));
    list.rows().reserve(count);
    for (std::int32_t index = 0; index < count; ++index) {
        OB5_Item child = OB5_getItem(parent, typeId, index);
        if (child == nullptr)
            break;
        auto row = std::allocate_shared<Row>(allocator);
        CanTxRowLoader::load(*row, child, session);
        list.append(std::move(row));
    }
}

// Empties a list for a load. The rows are unbound first: a load writes nothing, so the rows it
// drops must not delete their items (two items of one bus would otherwise delete each other's).
template <class List>
void clearUnbound(List& list)
{
    for (const auto& row : list.rows()) {
        if (row)
            row->unbindAll();
    }
    list.clear();
}

} // namespace

// ---- ItemBookmark ----------------------------------------------------------------------

ItemBookmark::~ItemBookmark()
{
    removeBookmark();
    if (m_session != nullptr)
        OB5_remRefCount(m_session);
}

void ItemBookmark::removeBookmark() noexcept
{
    if (m_session != nullptr && m_bookmark >= 0)
        OB5_removeBookmark(m_session, m_bookmark);
    m_bookmark = -1;
}

void ItemBookmark::bind(OB5_Item item)
{
    bind(item, OB5_getItemSession(item));
}

void ItemBookmark::bind(OB5_Item item, OB5_Session session)
{
    removeBookmark();
    if (session != nullptr)
        OB5_addRefCount(session);
    if (m_session != nullptr)
        OB5_remRefCount(m_session);
    m_session = session;
    if (m_session == nullptr)
        return;
    // The engine answers 0 when it cannot bookmark the item.
    const std::int32_t number = OB5_createBookmark(item);
    m_bookmark = number > 0 ? number : -1;
}

void ItemBookmark::unbind() noexcept
{
    removeBookmark();
}

OB5_Item ItemBookmark::item() const
{
    if (m_session == nullptr || m_bookmark < 0)
        return nullptr;
    return OB5_getBookmark(m_session, m_bookmark);
}

void ItemBookmark::deleteBoundItem() noexcept
{
    OB5_Item bound = item();
    if (!isAttached(bound))
        return;
    removeBookmark();
    OB5_deleteItem(bound);
}

// ---- Traits ----------------------------------------------------------------------------

kelm::String CanTxSubSignalModelTraits::roleText(const Row& row, int role)
{
    return row && role == kelm::ValueRole::DisplayText ? row->name : kelm::String();
}

kelm::String CanTxSubSignalModelTraits::getDisplayText(const Row& row, int /*column*/) const
{
    return roleText(row, kelm::ValueRole::DisplayText);
}

kelm::String CanTxSignalModelTraits::roleText(const Row& row, int role)
{
    if (!row)
        return kelm::String();
    if (role == kelm::ValueRole::DisplayText)
        return row->name;
    if (role == kelm::ValueRole::EditText)
        return row->aliasText();
    return kelm::String();
}

kelm::String CanTxSignalModelTraits::getDisplayText(const Row& row, int /*column*/) const
{
    return roleText(row, kelm::ValueRole::DisplayText);
}

kelm::String CanTxMessageModelTraits::roleText(const Row& row, int role)
{
    if (!row || role != kelm::ValueRole::DisplayText)
        return kelm::String();
    return kelm::formatCanId(row->identifier, kelm::CanIdDecimal);
}

kelm::String CanTxMessageModelTraits::getDisplayText(const Row& row, int /*column*/) const
{
    return roleText(row, kelm::ValueRole::DisplayText);
}

// ---- Aliases ---------------------------------------------------------------------------

CanTxSubSignal::~CanTxSubSignal()
{
    binding.deleteBoundItem();
}

void CanTxSubSignal::load(OB5_Item item)
{
    loadIn(item, OB5_getItemSession(item));
}

void CanTxSubSignal::loadIn(OB5_Item item, OB5_Session session)
{
    binding.bind(item, session);
    name = readName(item);
    bitMask = numberOr<std::uint64_t>(item, VID_BITMASK_64, 0);
}

void CanTxSubSignal::save(OB5_Item item)
{
    writeText(item, VID_NAME, name);
    writeNumber<std::uint64_t>(item, VID_BITMASK_64, bitMask);
}

kelm::String CanTxSubSignal::text() const
{
    return kelm::String(L"0x%0: %1").argHex(static_cast<std::int64_t>(bitMask)).arg(name);
}

// ---- Signals ---------------------------------------------------------------------------

CanTxSignal::~CanTxSignal()
{
    binding.deleteBoundItem();
}

void CanTxSignal::load(OB5_Item item)
{
    loadIn(item, OB5_getItemSession(item));
}

void CanTxSignal::loadIn(OB5_Item item, OB5_Session session)
{
    clearUnbound(aliases);
    binding.bind(item, session);
    name = readName(item);
    identifier = numberOr<std::uint16_t>(item, VID_IDNUM, 0);
    startBit = numberOr<std::uint8_t>(item, VID_CAN_DBC_START_BIT, 0);
    length = numberOr<std::uint8_t>(item, VID_CAN_DBC_LENGTH, 0);
    dataType = numberOr<std::uint8_t>(item, VID_CAN_DBC_DATA_TYPE, 0);
    littleEndian = numberOr<std::uint8_t>(item, VID_LITTLE_ENDIAN, 0) != 0;
    loadRows<CanTxSubSignal>(aliases, item, TID_ALIAS);
}

void CanTxSignal::save(OB5_Item item)
{
    writeText(item, VID_NAME, name);
    writeNumber<std::uint16_t>(item, VID_IDNUM, identifier);
    writeNumber<std::uint8_t>(item, VID_CAN_DBC_START_BIT, startBit);
    writeNumber<std::uint8_t>(item, VID_CAN_DBC_LENGTH, length);
    writeNumber<std::uint8_t>(item, VID_CAN_DBC_DATA_TYPE, dataType);
    writeNumber<std::uint8_t>(item, VID_LITTLE_ENDIAN, littleEndian ? 1 : 0);
    saveRows(aliases, item, TID_ALIAS);
}

void CanTxSignal::unbindAll() noexcept
{
    binding.unbind();
    for (const auto& alias : aliases.rows()) {
        if (alias)
            alias->unbindAll();
    }
}

kelm::String CanTxSignal::aliasText() const
{
    kelm::String text;
    for (const auto& alias : aliases.rows()) {
        if (!alias)
            continue;
        if (!text.empty())
            text += L"\r\n";
        text += alias->text();
    }
    return text;
}

// ---- Messages --------------------------------------------------------------------------

CanTxMessage::~CanTxMessage()
{
    binding.deleteBoundItem();
}

void CanTxMessage::load(OB5_Item item)
{
    loadIn(item, OB5_getItemSession(item));
}

void CanTxMessage::loadIn(OB5_Item item, OB5_Session session)
{
    clearUnbound(signalList);
    stf::readCanId(item, stf::CanCodeValues, identifier);
    dlc = numberOr<std::uint8_t>(item, VID_CAN_DLC, 0);
    period = numberOr<std::uint16_t>(item, VID_MILLISECS, 0);
    binding.bind(item, session);
    loadRows<CanTxSignal>(signalList, item, TID_SIGNAL);
}

void CanTxMessage::save(OB5_Item item)
{
    writeText(item, VID_NAME, kelm::String(L"Message: %1").arg(kelm::formatCanId(identifier)));
    stf::writeCanId(item, stf::CanCodeValues, identifier);
    writeNumber<std::uint8_t>(item, VID_CAN_DLC, dlc);
    writeNumber<std::uint16_t>(item, VID_MILLISECS, period);
    saveRows(signalList, item, TID_SIGNAL);
}

void CanTxMessage::unbindAll() noexcept
{
    binding.unbind();
    for (const auto& signal : signalList.rows()) {
        if (signal)
            signal->unbindAll();
    }
}

// ---- Channels --------------------------------------------------------------------------

CanTxChannel::~CanTxChannel()
{
    binding.deleteBoundItem();
}

void CanTxChannel::load(OB5_Item item)
{
    loadIn(item, OB5_getItemSession(item));
}

void CanTxChannel::loadIn(OB5_Item item, OB5_Session session)
{
    clearUnbound(messages);
    binding.bind(item, session);
    bus = numberOr<std::uint16_t>(item, VID_IDNUM, 0) & 0xFF;
    loadRows<CanTxMessage>(messages, item, TID_MESSAGE);
}

void CanTxChannel::save(OB5_Item item)
{
    writeText(item, VID_NAME, kelm::String(L"CAN TX %1").arg(bus + 1));
    writeNumber<std::uint16_t>(item, VID_IDNUM, static_cast<std::uint16_t>(bus));
    saveRows(messages, item, TID_MESSAGE);
}

void CanTxChannel::unbindAll() noexcept
{
    binding.unbind();
    for (const auto& message : messages.rows()) {
        if (message)
            message->unbindAll();
    }
}

// ---- The set ---------------------------------------------------------------------------

CanTxSet::CanTxSet(CanTxSet&& other) noexcept
    : enabled(other.enabled)
    , channels(std::move(other.channels))
{
    other.channels.clear();
}

CanTxSet& CanTxSet::operator=(CanTxSet&& other) noexcept
{
    if (this != &other) {
        unbindAll();
        enabled = other.enabled;
        channels = std::move(other.channels);
        other.channels.clear();
    }
    return *this;
}

CanTxSet::~CanTxSet()
{
    unbindAll();
}

std::shared_ptr<CanTxChannel> CanTxSet::channel(std::uint8_t bus)
{
    std::shared_ptr<CanTxChannel>& held = channels[bus];
    if (!held)
        held = std::make_shared<CanTxChannel>(bus);
    return held;
}

void CanTxSet::unbindAll() noexcept
{
    for (const auto& [bus, held] : channels) {
        if (held)
            held->unbindAll();
    }
}

void CanTxSet::clear()
{
    unbindAll();
    channels.clear();
}

void CanTxSet::load(OB5_Item sessionItem)
{
    clear();
    enabled = false;
    OB5_Item set = stf::firstAttachedChild(sessionItem, TID_CAN_TRANSMIT);
    if (set == nullptr)
        return;
    enabled = numberOr<std::uint8_t>(set, VID_ENABLED, 0) != 0;
    Obsidia5::ItemIterator children(set, TID_CHANNEL);
    while (OB5_Item child = children.next()) {
        const auto bus = static_cast<std::uint8_t>(numberOr<std::uint16_t>(child, VID_IDNUM, 0) & 0xFF);
        channel(bus)->load(child);
    }
}

void CanTxSet::save(OB5_Item sessionItem)
{
    OB5_Item set = OB5_getItem(sessionItem, TID_CAN_TRANSMIT, 0);
    if (set == nullptr)
        set = Obsidia5::appendItem(sessionItem, TID_CAN_TRANSMIT);
    if (!isAttached(set))
        return;
    writeNumber<std::uint8_t>(set, VID_ENABLED, enabled ? 1 : 0);
    for (const auto& [bus, held] : channels) {
        if (!held)
            continue;
        OB5_Item item = boundChildOf(held->binding, set);
        if (item == nullptr) {
            item = Obsidia5::appendItem(set, TID_CHANNEL);
            if (!isAttached(item))
                continue;
            // Bound, so that the next save writes the same item instead of another one.
            held->binding.bind(item);
        }
        held->save(item);
    }
}

// ---- Comparison ------------------------------------------------------------------------

namespace {

template <class List, class Same>
bool sameRows(const List& a, const List& b, Same same)
{
    if (a.rowCount() != b.rowCount())
        return false;
    for (int row = 0; row < a.rowCount(); ++row) {
        const auto& x = a.rowAt(row);
        const auto& y = b.rowAt(row);
        if (!x || !y) {
            if (x != y)
                return false;
        } else if (!same(*x, *y)) {
            return false;
        }
    }
    return true;
}

bool sameAlias(const CanTxSubSignal& a, const CanTxSubSignal& b)
{
    return a.name == b.name && a.bitMask == b.bitMask;
}

bool sameSignal(const CanTxSignal& a, const CanTxSignal& b)
{
    return a.name == b.name && a.identifier == b.identifier && a.startBit == b.startBit && a.length == b.length &&
           a.dataType == b.dataType && a.littleEndian == b.littleEndian && sameRows(a.aliases, b.aliases, sameAlias);
}

bool sameMessage(const CanTxMessage& a, const CanTxMessage& b)
{
    return a.identifier == b.identifier && a.dlc == b.dlc && a.period == b.period &&
           sameRows(a.signalList, b.signalList, sameSignal);
}

bool sameChannel(const CanTxChannel& a, const CanTxChannel& b)
{
    return a.bus == b.bus && sameRows(a.messages, b.messages, sameMessage);
}

} // namespace

bool sameContent(const CanTxSet& a, const CanTxSet& b)
{
    if (a.enabled != b.enabled || a.channels.size() != b.channels.size())
        return false;
    auto x = a.channels.begin();
    auto y = b.channels.begin();
    for (; x != a.channels.end(); ++x, ++y) {
        if (x->first != y->first)
            return false;
        if (!x->second || !y->second) {
            if (x->second != y->second)
                return false;
        } else if (!sameChannel(*x->second, *y->second)) {
            return false;
        }
    }
    return true;
}

} // namespace vlx
