// The display setup binary of a stored setup (the layout: records/setup_binaryrecords.h). The
// writer reads the store only: the connections, the screen pages with their gauges and keypad
// events, the channels (outputs) the pages use, each written once and addressed by its index,
// and the font tables the export left under the display root.
#pragma once

#include "fonts/setup_fontchecks.h"

#include "storage_session.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

// A value the display cannot read: a text too long for its length field, a fixed-width value
// stored with another size. Nothing is truncated; the export fails.
KELM_DECLARE_EXCEPTION(SetupBinaryError, kelm::Exception);

// Writes the binary of the store's setup to the path. False, and no file made or changed,
// when the store has no display root or it has no page. Failures throw: a store the display
// cannot read (SetupBinaryError, std::domain_error "File position truncation.") before the
// path is touched, the file stream's errors after the partial file is removed. The image is
// built in memory and written at once. Warnings (circular channel references) go to the
// sink, else the log.
bool writeSetupBinary(const kelm::String& path, const Obsidia5::Session& session, ExportMessageSink* sink = nullptr);

// The VID_OUTPUT_TYPE code of a channel's sensor TID; unlisted TIDs are their own code.
std::uint16_t outputTypeForTid(std::uint16_t tid);

// Positions by item, filed once each: open addressing in one array, so filing an item
// allocates nothing past the array's growth. A null item is filed like any other.
class ItemPositions
{
public:
    // The position filed for the item, -1 for none.
    int find(OB5_Item item) const
    {
        if (item == nullptr)
            return m_nullPosition;
        if (m_slots.empty())
            return -1;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = firstSlot(item);; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.item == item)
                return slot.position;
            if (slot.item == nullptr)
                return -1;
        }
    }
    // Files the position unless the item has one; answers the position filed.
    int insert(OB5_Item item, int position);
    // Room for `count` items in all, so that filing up to that many makes no more room.
    void reserve(std::size_t count);
    std::size_t size() const { return m_count; }

private:
    struct Slot
    {
        OB5_Item item = nullptr;
        int position = -1;
    };
    std::size_t firstSlot(OB5_Item item) const
    {
        // Fibonacci hashing of the address: the top bits of the product pick the slot.
        const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item));
        return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    // At least `slots` slots (a power of two), the filed items moved over.
    void growTo(std::size_t slots);

    // A power of two of slots, at most half of them used; an empty slot holds no item.
    std::vector<Slot> m_slots;
    unsigned m_shift = 64;
    std::size_t m_count = 0;
    int m_nullPosition = -1;
};

// Items in the order they were registered; an item's position is its index in its group.
struct ItemIndexList
{
    std::vector<OB5_Item> items;
    ItemPositions positions;

    // The new position, or the existing one.
    int add(OB5_Item item);
    // Room for `count` items in all, so that adding up to that many moves nothing.
    void reserve(std::size_t count)
    {
        items.reserve(count);
        positions.reserve(count);
    }
    std::size_t size() const { return items.size(); }
};

// The position of a registered item, -1 for one never registered.
inline int indexOf(const ItemIndexList& list, OB5_Item item)
{
    return list.positions.find(item);
}

// The growing image of the binary: written at a position that can move back to patch a
// length or an index. Offsets beyond 32 bits are refused where the format stores them.
// Writes within the room already made are inline copies: the writer makes one to a few
// small writes per record.
class SetupBinaryImage
{
public:
    void write(const void* bytes, std::size_t count)
    {
        if (m_position <= m_size && count <= m_capacity - m_position) {
            if (count != 0)
                std::memcpy(m_room.get() + m_position, bytes, count);
            m_position += count;
            m_size = std::max(m_size, m_position);
            return;
        }
        writeBeyondRoom(bytes, count);
    }
    void writeU8(std::uint8_t value) { write(&value, 1); }
    void writeU16(std::uint16_t value)
    {
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
        write(bytes, sizeof bytes);
    }
    void writeU32(std::uint32_t value)
    {
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                       static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        write(bytes, sizeof bytes);
    }
    void seek(std::size_t position) { m_position = position; }
    void seekEnd() { m_position = m_size; }
    std::size_t position() const { return m_position; }
    std::size_t size() const { return m_size; }
    // Room for `count` bytes at the end, for the caller to fill and keep with append; null
    // unless the position is at the end. Valid until the next write.
    std::uint8_t* roomAtEnd(std::size_t count)
    {
        if (m_position != m_size)
            return nullptr;
        if (count > m_capacity - m_size)
            grow(m_size + count);
        return m_room.get() + m_size;
    }
    // Keeps `count` bytes of the room filled in at the end.
    void append(std::size_t count)
    {
        m_size += count;
        m_position = m_size;
    }
    // The bytes written, valid until the next write.
    std::span<const std::uint8_t> view() const { return {m_room.get(), m_size}; }
    // A copy of them.
    std::vector<std::uint8_t> bytes() const { return {m_room.get(), m_room.get() + m_size}; }

private:
    // A write past the end of what was written (the gap a seek left reads as zeros) or one
    // that needs more room.
    void writeBeyondRoom(const void* bytes, std::size_t count);
    void grow(std::size_t needed);

    // Only the first m_size bytes of the room were written.
    std::unique_ptr<std::uint8_t[]> m_room;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
    std::size_t m_position = 0;
};

// The offset as the format stores it; std::domain_error "File position truncation." when it
// does not fit 32 bits.
std::uint32_t filePosition(std::size_t offset);

// A u32 placeholder and where it stands.
struct LengthField
{
    SetupBinaryImage* image;
    std::size_t position;
};

// Writes a u32 placeholder for a length filled in later.
LengthField beginLength(SetupBinaryImage& image);
// Fills the placeholder with the bytes written after it (p - s - 4, little-endian) and
// returns to the current position p.
void patchLength(const LengthField& field);

class SetupBinaryWriter
{
public:
    SetupBinaryWriter(const Obsidia5::Session& session, ExportMessageSink* sink);
    ~SetupBinaryWriter();
    SetupBinaryWriter(const SetupBinaryWriter&) = delete;
    SetupBinaryWriter& operator=(const SetupBinaryWriter&) = delete;

    // The image of the setup; false when there is no display root or no page.
    bool build();
    // Valid until the writer writes again.
    std::span<const std::uint8_t> image() const { return m_image.view(); }

    // One stored value as its record payload (without the id). A value the item lacks is
    // written as zeros of its width (a text: length 1 and one zero byte).
    void writeValue(OB5_Item item, std::uint16_t vid);
    // The item's values in the store's order, each as id and payload.
    void writeAllValues(OB5_Item item);
    // The item's value ids in the store's order without the long texts (1135, 4000 to 5999)
    // and the ids listed; kept in the scratch list the writer reuses.
    const std::vector<std::uint16_t>& valueIdsExcept(OB5_Item item, std::span<const std::uint16_t> except);
    // The records of valueIdsExcept.
    void writeValuesExcept(OB5_Item item, std::span<const std::uint16_t> except);

    // An output's sensor part by its sensor TID; TID_ERROR_STRING outputs have their own.
    void writeSensor(OB5_Item sensor, std::uint16_t sensorTid);

private:
    // How listed values are written besides their stored bytes.
    enum Conversions : unsigned
    {
        AsStored = 0,
        // Pages, gauges and groups: colours in RGB565 under their display ids, font
        // addresses as their table's file offset.
        ColoursAndFonts = 1,
        // An output's own values: its CAN identifiers in the display's byte order.
        CanForms = 2,
    };
    struct IndexPatch
    {
        std::size_t offset;
        int position;  // in the output group; -1 for no target
    };
    struct FontAddress
    {
        std::size_t offset;
        std::uint32_t table;
    };

    // Reads one value into m_read: from the held values when the item's are held, else by
    // itself. False when the item lacks it.
    bool readValue(OB5_Item item, std::uint16_t vid);
    // The values of one item read in one call, held while that item is written; scopes
    // nest, the innermost is asked first.
    struct HeldValues;
    class HoldValues;
    const HeldValues* heldValuesOf(OB5_Item item) const;
    // A fixed-width value the writer reads to build a record of its own: false when absent,
    // SetupBinaryError when stored with another width.
    bool readFixed(OB5_Item item, std::uint16_t vid, void* out, std::size_t width);
    void writeRecord(OB5_Item item, std::uint16_t vid, std::uint16_t asId);
    void writePayload(OB5_Item item, std::uint16_t vid, std::uint16_t asId, bool present);
    void writeListed(OB5_Item item, std::span<const std::uint16_t> vids, unsigned conversions);
    // One listed value; `held` its bytes when the caller has them, else it is read.
    void writeListedValue(OB5_Item item, std::uint16_t vid, unsigned conversions, const std::span<const std::uint8_t>* held);
    // The item's values in the store's order, from its held values when they can be held:
    // all of them, or those valueIdsExcept lists.
    void writeValuesOf(OB5_Item item, std::span<const std::uint16_t> except, bool withLongTexts, unsigned conversions);
    const std::vector<std::uint16_t>& allValueIds(OB5_Item item);
    void writeU16Record(std::uint16_t id, std::uint16_t value)
    {
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                                       static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
        m_image.write(bytes, sizeof bytes);
    }
    void writeTextRecord(std::uint16_t id, OB5_Item item, std::uint16_t vid);
    void writeDataRecords(OB5_Item item);
    void writeCanRows(OB5_Item item, std::uint8_t connection);
    void writeCanOutput(OB5_Item item, std::uint16_t asId);
    void writeExtCanOutput(OB5_Item item, std::uint16_t asId);
    void writeRefIndexPlaceholder(OB5_Item target);
    // A reference row's text record (VID_STR_REF from VID_NAME, else VID_FILE_NAME); false,
    // and nothing written, when the record holds neither.
    bool writeRowText(OB5_Item reference);
    // The same from VID_NAME alone.
    bool writeNameRowText(OB5_Item reference);
    // A short-text record of a value read straight into the image; false, and nothing
    // written, when the item lacks the value.
    bool writeShortTextRecord(OB5_Item item, std::uint16_t vid, std::uint16_t asId);
    void writeGaugeRowAfterText(OB5_Item target, std::uint16_t role, std::uint8_t rate);
    void writeOutputRowAfterText(OB5_Item target, std::uint16_t role);
    void writeStandardRows(OB5_Item output);
    [[noreturn]] void failSize(OB5_Item item, std::uint16_t vid, std::size_t size, std::size_t expected) const;
    [[noreturn]] void failText(OB5_Item item, std::uint16_t vid, std::size_t size, std::size_t limit) const;

    void collectConnectionKinds();
    void collectMonitoredSources();
    void writeConnections();
    void writeBackups();
    void writePage(OB5_Item page);
    // A gauge the page's counts show without groups is not asked for them.
    void writeGauge(OB5_Item gauge, bool mayHaveGroups);
    void writeKeypadEvent(OB5_Item event);
    void discover();
    int addOutput(OB5_Item item);
    // The output's place in the list, listing a live output not yet there; -1 for none.
    int outputPosition(OB5_Item target);
    void writeSource(OB5_Item source);
    void writeFlag(OB5_Item flag);
    void writeItem(OB5_Item item);
    void writeOutput(OB5_Item output);
    void writeErrorString(OB5_Item output, OB5_Item sensor);
    void writeReferencePart(OB5_Item output, OB5_Item sensor, std::uint16_t sensorTid);
    void writeFontTables();

    // The role references of an item (an output or a group of one), listed and resolved
    // once per build: a range of the writer's list of them, which grows as items are listed.
    struct References;
    struct ReferenceRange
    {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    ReferenceRange referencesOf(OB5_Item item);

    std::uint8_t connectionKindOfSource(OB5_Item source, int* position) const;
    int outputIndexOf(OB5_Item target) const;
    kelm::String describe(OB5_Item item) const;

    Obsidia5::Session m_session;
    ExportMessageSink* m_sink;
    OB5_Item m_root = nullptr;
    OB5_Item m_setup = nullptr;
    SetupBinaryImage m_image;
    std::vector<std::uint8_t> m_buffer;
    // The bytes of the last readValue: in m_buffer or in held values.
    std::span<const std::uint8_t> m_read;
    std::vector<std::unique_ptr<HeldValues>> m_held;
    std::size_t m_heldCount = 0;
    std::vector<std::uint16_t> m_vids;
    std::vector<std::uint8_t> m_connectionKinds;
    ItemIndexList m_sources;
    ItemIndexList m_flags;
    ItemIndexList m_items;
    ItemIndexList m_outputs;
    std::unique_ptr<References> m_references;
    std::vector<FontAddress> m_fontAddresses;
    std::vector<IndexPatch> m_indexPatches;
};
