/*
 * Turns the display setup held in an Obsidia5 store into one binary image in memory, then writes
 * that image to a file. Lengths, the output count, gauge indexes and font addresses go out as
 * provisional values and are patched once known. Pages are written first because their rows
 * register the outputs they show; discover() then follows those outputs to the sources, flags and
 * items behind them, and only then are the output sections written, since an index counts through
 * all four lists. Values travel through m_read: readValue() fills it and writePayload() consumes
 * it, so no other read may come between the two.
 */
#include "export/setup_binarywriter.h"

#include "fonts/setup_fonttables.h"

#include "storage_ids.h"
#include "storage_children.h"
#include "storage_items.h"

#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "system/kelm_fileops.h"
#include "system/kelm_filestream.h"

#include <obsidia5/obsidia5_records.h>
#include <obsidia5/obsidia5_walks.h>
#include <setup_binaryrecords.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using setupbinary::PayloadKind;
using setupbinary::payloadClass;

// A gauge row holds this until it is patched and keeps it when its target has no position. build()
// also passes it as the limit for the output total, so the highest real index is 0x7FFE.
constexpr std::uint16_t NoGaugeTarget = 0x7FFF;
// Rows inside output sections are written after discovery, with their final index at once, so this
// value is never patched.
constexpr std::uint16_t NoOutputTarget = 0xFFFF;
// Stands for a stored kind of 0 or none, for the single connection of a setup without connections,
// and for a source that belongs to no listed connection.
constexpr std::uint8_t DefaultConnectionKind = 3;
// Not a CAN kind for isCanKind(), yet its monitored sources are collected as for CAN, and its
// sources get a type code of their own.
constexpr std::uint8_t OwnConnectionKind = 255;
// For a source of this kind writeReferencePart() writes neither a code record nor CAN rows.
constexpr std::uint8_t SerialWithoutCodeKind = 5;
// This reference decides the type of an output. writeStandardRows() writes no row for it.
constexpr std::uint16_t SensorRole = 65;
constexpr std::uint16_t SourceRole = 1;
constexpr std::uint16_t KeypadTargetRole = 66;
// Neither listed nor shown: discover() keeps such a target out of m_items, and writeStandardRows()
// skips its row.
constexpr std::uint16_t UnlistedRole = 70;
// The same value closes a gauge's group as opens it; the record id tells begin from end.
constexpr std::uint16_t GroupMarkerValue = 110;
// With this gradient the values and groups come from the sensor as well as the output; see
// writeReferencePart().
constexpr std::uint16_t GradientWithSensorValues = 14;

// VID_OUTPUT_TYPE codes that do not come from the sensor TID table.
constexpr std::uint16_t CanSourceType = 19;
constexpr std::uint16_t OwnSourceType = 51;
constexpr std::uint16_t SerialSourceType = 3;
constexpr std::uint16_t FlagType = 13;
// Written directly for an output without references, which has no sensor whose TID could be looked
// up.
constexpr std::uint16_t BitmapType = 17;

// A colour changes its id together with its width: the store keeps four bytes under one id, the
// image holds two bytes under another.
struct ColourId
{
    std::uint16_t stored;
    std::uint16_t written;
};

// Consulted only when ColoursAndFonts is asked for; in any other listing these ids take the
// ordinary path.
constexpr ColourId ColourIds[] = {
    {VID_TEXT_RGB, VID_TEXT_COLOUR},     {VID_BK_RGB, VID_BK_COLOUR},         {VID_LINE_RGB, VID_LINE_COLOUR},
    {VID_FILL_RGB, VID_FILL_COLOUR},     {VID_SCREEN_RGB, VID_SCREEN_COLOUR}, {VID_WARNING_RGB, VID_WARNING_COLOUR},
};

// One row of the translation from a sensor's TID to the code written as VID_OUTPUT_TYPE.
struct OutputType
{
    std::uint16_t tid;
    std::uint16_t code;
};

// The order does not matter, but each TID is used as an array index below, so it must be under
// 256. A TID without a row here is written as its own number.
constexpr OutputType OutputTypes[] = {
    {TID_SOURCE, 3},               {TID_SCALAR, 1},               {TID_FUNCTION, 2},             {TID_MAX, 4},
    {TID_MIN, 5},                  {TID_AVERAGE, 6},              {TID_LIMIT_FILTER, 7},         {TID_RATE_FILTER, 8},
    {TID_BIT_STRING, 10},          {TID_ERROR_STRING, 11},        {TID_FORMAT, 12},              {TID_FLAGS, 13},
    {TID_TIME_SENSOR, 14},         {TID_COMSTR, 15},              {TID_BITMASK, 16},             {TID_MATHS, 18},
    {TID_ALARM, 9},                {TID_BITMAP, 17},              {TID_FUEL, 20},                {TID_DIST_COUNTDOWN, 22},
    {TID_TIME_OF_DAY, 23},         {TID_STOPWATCH, 24},           {TID_USER_MODIFIER, 25},       {TID_PX11_DISTANCE, 21},
    {TID_PULSE_COUNTER, 26},       {TID_FREEZE, 27},              {TID_A2D, 28},                 {TID_BACKUP_SENSOR, 29},
    {TID_DIFFERENTIATOR, 30},      {TID_INTEGRATOR, 31},          {TID_IF_SENSOR, 32},           {TID_HISTORY_STRING, 33},
    {TID_BITMAP_SEL, 34},          {TID_CASE, 35},                {TID_A2D_12458, 36},           {TID_A2D_SERIAL, 37},
    {TID_FAN, 38},                 {TID_EVENT_MGR, 39},           {TID_CAN_OUTPUT_SSR, 40},      {TID_LAP_TIME_SSR, 41},
    {TID_TIME_FILTER_SSR, 42},     {TID_VRQ9_SHIFT_GPI_SSR, 44},  {TID_VRQ9_TEXT_SSR, 45},       {TID_TXT_MSG_SSR, 46},
    {TID_SPEED_SSR, 47},           {TID_ETA_SSR, 49},             {TID_VIVUR_CAN_MGR, 50},       {TID_VRQ8_SSR, 52},
    {TID_TOGGLE_SSR, 53},          {TID_ODOMETER_SSR, 54},
};

// Sensor TIDs of the writer's own sections.
constexpr std::uint16_t BitmapSelectorTid = TID_BITMAP_SEL;
constexpr std::uint16_t CaseTid = TID_CASE;
constexpr std::uint16_t CanOutputTid = TID_CAN_OUTPUT_SSR;
constexpr std::uint16_t TextMessageTid = TID_VRQ9_TEXT_SSR;
constexpr std::uint16_t GpsManagerTid = TID_GPS_MGR_SSR;
constexpr std::uint16_t ColourGradientTid = TID_COLOUR_GRADIENT;

// The writer changes nothing in the store, so every item the engine hands it during a build
// (a child, a resolved target) stays live: only a missing one is not.
bool isLive(OB5_Item item)
{
    return item != nullptr;
}

// The children of one TID; none for a detached item. The children of a live item are live.
std::vector<OB5_Item> childrenOf(OB5_Item item, std::uint16_t tid)
{
    std::vector<OB5_Item> children;
    Obsidia5::getChildren(item, tid, children);
    return children;
}

// An empty value counts as present, because the handle is asked for and not the size.
bool has(OB5_Item item, std::uint16_t vid)
{
    return OB5_valueHandle(item, vid) != nullptr;
}

// Gives nothing when the value is missing or is not exactly two bytes long.
std::optional<std::uint16_t> u16Of(OB5_Item item, std::uint16_t vid)
{
    std::uint16_t value = 0;
    if (!Obsidia5::getValueExact(item, vid, &value, sizeof value))
        return std::nullopt;
    return value;
}

// The fallback covers a value of another size as well as a missing one, so a badly sized value
// does not stop the export here.
std::uint8_t u8Or(OB5_Item item, std::uint16_t vid, std::uint8_t fallback)
{
    std::uint8_t value = 0;
    return Obsidia5::getValueExact(item, vid, &value, sizeof value) ? value : fallback;
}

// Decides whether a source is written with CAN rows and whether its connection can be monitored.
// The kinds 3, 5 and 255 named above all fall to the default.
bool isCanKind(std::uint8_t kind)
{
    switch (kind) {
    case 1:
    case 2:
    case 4:
    case 6:
    case 7:
    case 8:
        return true;
    default:
        return false;
    }
}

// Both ends of the range count. Values with these ids are dropped by the listings that take
// exceptions, even when the exceptions do not name them.
bool isLongTextId(std::uint16_t vid)
{
    return vid == VID_LONG_VARSTR || (vid >= 4000 && vid <= 5999);
}

// The pointer leads into the constant table, so it may be kept; null means the id is no colour.
const ColourId* colourOf(std::uint16_t vid)
{
    for (const ColourId& colour : ColourIds) {
        if (colour.stored == vid)
            return &colour;
    }
    return nullptr;
}

// Red sits in the lowest stored byte, and the top byte is ignored. 0x00336699 has red 0x99, green
// 0x66 and blue 0x33, which become 0x9800, 0x0320 and 0x0006, together 0x9B26.
std::uint16_t rgb565(std::uint32_t stored)
{
    const std::uint32_t red = stored & 0xFF;
    const std::uint32_t green = (stored >> 8) & 0xFF;
    const std::uint32_t blue = (stored >> 16) & 0xFF;
    return static_cast<std::uint16_t>((red & 0xF8) << 8 | (green & 0xFC) << 3 | blue >> 3);
}

// Throws instead of cutting the number, since a wrapped count would make the reader expect fewer
// entries than follow. A count equal to the limit passes.
std::uint16_t countUpTo(std::size_t count, std::uint16_t limit)
{
    if (count > limit)
        throw SetupBinaryError(kelm::translate(L"Too many items for the display: %0 (at most %1).")
                                   .arg(static_cast<unsigned long long>(count))
                                   .arg(static_cast<unsigned>(limit)));
    return static_cast<std::uint16_t>(count);
}

std::uint16_t count16(std::size_t count)
{
    return countUpTo(count, std::numeric_limits<std::uint16_t>::max());
}

// One reference record with its role and the first record of that role, which is the one
// the role resolves through (as OB5_getReference answers): a role held twice names one item.
struct RoleReference
{
    // Several records of one item may share a role; they are kept as separate entries.
    std::uint16_t role;
    // Supplies the row's text and the named TID, which are read from this very record even when
    // the role is repeated.
    OB5_Item record;
    // Differs from record only when an earlier record of the same item has the same role.
    OB5_Item resolving;
    // Noted at the first ask: the writer changes nothing, so a held reference stays true.
    mutable OB5_Item target = nullptr;
    // Kept apart from target because null is a valid answer that must not be asked for again. A
    // copied entry takes the noted answer along, but what the copy notes later does not come back
    // to the original.
    mutable bool resolved = false;
    // The outer optional tells whether VID_REF was read, the inner one whether it held a TID.
    mutable std::optional<std::optional<std::uint16_t>> targetTid;
};

// The item a role resolves to, straight from its record: the owner's records are not
// scanned again.
OB5_Item targetOf(const RoleReference& reference)
{
    if (!reference.resolved) {
        reference.target = OB5_resolveRecord(reference.resolving);
        reference.resolved = true;
    }
    return reference.target;
}

// The TID the record names (VID_REF); none when absent or of another size.
std::optional<std::uint16_t> targetTidOf(const RoleReference& reference)
{
    if (!reference.targetTid)
        reference.targetTid = u16Of(reference.record, VID_REF);
    return *reference.targetTid;
}

// Files one reference record with its role among an item's, which start at `first`; a
// later record of a role resolves through the first one.
void addRoleReference(std::vector<RoleReference>& refs, std::size_t first, std::uint16_t role, OB5_Item record)
{
    // The vector may hold the records of other items ahead of `first`; their roles must not count
    // as earlier ones of this item.
    const auto begin = refs.begin() + static_cast<std::ptrdiff_t>(first);
    const auto earlier = std::find_if(begin, refs.end(), [&](const RoleReference& r) { return r.role == role; });
    // Taken before the entry is appended, because growing the vector would invalidate `earlier`.
    const OB5_Item resolving = earlier != refs.end() ? earlier->resolving : record;
    RoleReference& ref = refs.emplace_back();
    ref.role = role;
    ref.record = record;
    ref.resolving = resolving;
}

// Appends the reference records of an item that have a role, in the order of its children.
void appendRoleReferences(OB5_Item item, std::vector<RoleReference>& refs)
{
    struct Listing
    {
        // The engine's callback gets one context pointer, so the vector and the item's start
        // travel together.
        std::vector<RoleReference>* refs;
        std::size_t first;
    };
    Listing listing{&refs, refs.size()};
    // The roles of all records in one engine call; a record whose role is shorter than two
    // bytes has none, as a single read would answer.
    const auto add = [](void* context, OB5_Item record, std::uint16_t, const void* bytes, std::uint32_t size) {
        if (size < sizeof(std::uint16_t))
            return;
        std::uint16_t role = 0;
        // Copied bytewise, as nothing promises that the engine's bytes are aligned for a 16-bit
        // read.
        std::memcpy(&role, bytes, sizeof role);
        const auto& to = *static_cast<Listing*>(context);
        addRoleReference(*to.refs, to.first, role, record);
    };
    if (OB5_visitChildValues(item, TID_REFERENCE, VID_RID, add, &listing) == OB5_OK)
        return;
    // Record by record, as childrenOf lists them (up to the first missing or detached one),
    // so that a failing read answers as it always did.
    refs.erase(refs.begin() + static_cast<std::ptrdiff_t>(listing.first), refs.end());
    // What the visit had added before it failed is dropped above, or those records would be listed
    // twice. Entries of other items, ahead of `first`, stay.
    const std::int32_t count = OB5_getItemCount(item, TID_REFERENCE);
    for (std::int32_t i = 0; i < count; ++i) {
        const OB5_Item ref = OB5_getItem(item, TID_REFERENCE, i);
        if (ref == nullptr || OB5_isItemDetached(ref) != 0)
            break;
        // A record without a readable role is passed over, and the listing goes on with the next
        // one.
        if (const auto role = u16Of(ref, VID_RID))
            addRoleReference(refs, listing.first, *role, ref);
    }
}

// The references by ascending role (stable for equal roles). An item holds a handful, so
// an insertion sort, which needs no buffer, is the cheaper stable sort here.
void sortByRole(std::vector<RoleReference>& refs)
{
    // The strict comparison stops at an equal role, which keeps the sort stable: the roles 65, 1,
    // 66, 1 become 1, 1, 65, 66, with the earlier 1 still in front.
    for (std::size_t i = 1; i < refs.size(); ++i) {
        for (std::size_t j = i; j > 0 && refs[j].role < refs[j - 1].role; --j)
            std::swap(refs[j], refs[j - 1]);
    }
}

// The TID of the first reference of role 65 (the output's sensor); 0 without one.
std::uint16_t sensorTidOf(std::span<const RoleReference> refs)
{
    // The first record of the role settles the answer: when its TID is missing the result is 0,
    // and no later record of that role is tried.
    for (const RoleReference& ref : refs) {
        if (ref.role == SensorRole)
            return targetTidOf(ref).value_or(0);
    }
    return 0;
}

// The item role 65 resolves to (the output's sensor); null without one.
OB5_Item sensorOf(std::span<const RoleReference> refs)
{
    // The result can be null even when the role is there, if its record resolves to nothing;
    // writeOutput() then falls back to the output itself.
    for (const RoleReference& ref : refs) {
        if (ref.role == SensorRole)
            return targetOf(ref);
    }
    return nullptr;
}

// Orders reals with NaN after every number, so a sort stays well defined.
bool realLess(double a, double b)
{
    // A NaN on the right is greater than any number, and two NaN compare as equal. So 1, NaN, -2
    // sort to -2, 1, NaN.
    if (std::isnan(b))
        return !std::isnan(a);
    if (std::isnan(a))
        return false;
    return a < b;
}

// A given sink replaces the logger; with neither of them the message is dropped.
void report(ExportMessageSink* sink, kelm::logging::Level level, const kelm::String& message)
{
    if (sink != nullptr)
        sink->report(level, message);
    else if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, message.toUtf8());
}

} // namespace

namespace {

// OutputTypes by TID (every listed TID is below 256; no code is 0), asked once per output.
constexpr std::size_t OutputTypeTableSize = 256;

// Evaluated at compile time, so a TID of 256 or more in the list stops the build instead of
// writing past the table.
constexpr std::array<std::uint16_t, OutputTypeTableSize> buildOutputTypeTable()
{
    std::array<std::uint16_t, OutputTypeTableSize> table{};
    for (const OutputType& type : OutputTypes)
        table[type.tid] = type.code;
    return table;
}

constexpr std::array<std::uint16_t, OutputTypeTableSize> OutputTypeTable = buildOutputTypeTable();

} // namespace

std::uint16_t outputTypeForTid(std::uint16_t tid)
{
    // Entries without a code are zero from the initialisation, which is why zero means unlisted.
    // TID_MATHS gives 18; an unlisted or large TID comes back unchanged.
    if (tid < OutputTypeTableSize && OutputTypeTable[tid] != 0)
        return OutputTypeTable[tid];
    return tid;
}

// A hash table with linear probing and the item pointer as key. The first position filed for an
// item wins: a later insert returns that one and ignores its own argument.
int ItemPositions::insert(OB5_Item item, int position)
{
    if (item == nullptr) {
        // A null item marks a free slot in the table, so the null key needs a place outside it; a
        // negative number there means it was not filed yet.
        if (m_nullPosition < 0) {
            m_nullPosition = position;
            ++m_count;
        }
        return m_nullPosition;
    }
    // At most half the slots are used, so the probing below always meets a free one and ends. With
    // 16 slots the eighth entry still fits, and the ninth finds 18 > 16 and doubles the table; an
    // empty table starts at 16.
    if ((m_count + 1) * 2 > m_slots.size())
        growTo(std::max<std::size_t>(16, m_slots.size() * 2));
    // Works as a remainder only because the number of slots is a power of two.
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = firstSlot(item);; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.item == item)
            return slot.position;
        if (slot.item == nullptr) {
            slot = {item, position};
            ++m_count;
            return position;
        }
    }
}

// Makes the table big enough for the given count at once: 100 items need 200 slots, rounded up to
// 256. A table that is large enough already is left alone.
void ItemPositions::reserve(std::size_t count)
{
    // At most half of the slots used, as filing keeps them.
    if (count * 2 > m_slots.size())
        growTo(std::bit_ceil(std::max<std::size_t>(16, count * 2)));
}

// The number of slots must be a power of two, which both the mask and the shift rely on. Each
// entry is filed anew, because its first slot depends on the table's size.
void ItemPositions::growTo(std::size_t slots)
{
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(slots));
    // Shifting a 64-bit number right by this leaves as many bits as a slot index has: 16 slots
    // give a shift of 60 and four remaining bits.
    m_shift = 64 - static_cast<unsigned>(std::countr_zero(m_slots.size()));
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.item == nullptr)
            continue;
        // The old entries are distinct, so the search looks only for a free slot and compares no
        // items; the count stays as it was.
        std::size_t i = firstSlot(slot.item);
        while (m_slots[i].item != nullptr)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

// Offers the next free position. An item listed before answers with a smaller one, so getting the
// offered number back proves that it is new and must be appended.
int ItemIndexList::add(OB5_Item item)
{
    const int next = static_cast<int>(items.size());
    const int position = positions.insert(item, next);
    if (position == next)
        items.push_back(item);
    return position;
}

void SetupBinaryImage::grow(std::size_t needed)
{
    // Doubling keeps the copies of a growing image linear in its size; the room is not
    // zeroed: only what was written is copied and read. The first room holds a large
    // setup's image whole: a block this size is mapped, and pages never written cost nothing.
    constexpr std::size_t FirstRoom = 1024 * 1024;
    // The needed size wins when doubling is not enough, for example for one very large data value.
    // Otherwise the room goes from 1 MiB to 2 and then 4.
    const std::size_t capacity = std::max({needed, m_capacity * 2, FirstRoom});
    auto room = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    // Before the first write there is no old room to copy from.
    if (m_size != 0)
        std::memcpy(room.get(), m_room.get(), m_size);
    m_room = std::move(room);
    m_capacity = capacity;
}

// Writes at the current position, which may lie inside the image, at its end or beyond it, and
// leaves the position after the last byte written.
void SetupBinaryImage::writeBeyondRoom(const void* bytes, std::size_t count)
{
    // An empty write changes nothing, not even after a seek beyond the end: the gap is filled only
    // when bytes follow it.
    if (count == 0)
        return;
    const std::size_t end = m_position + count;
    if (end > m_capacity)
        grow(end);
    // Bytes between the old end and the new position were never written and the room is not
    // zeroed, so they are cleared here.
    if (m_position > m_size)
        std::memset(m_room.get() + m_size, 0, m_position - m_size);
    std::memcpy(m_room.get() + m_position, bytes, count);
    // Patching inside the image must not shorten it, hence the larger of the two ends.
    m_size = std::max(m_size, end);
    m_position = end;
}

// Serves as a check as well: some callers drop the result and want only the exception for an
// offset that does not fit 32 bits.
std::uint32_t filePosition(std::size_t offset)
{
    if (offset > std::numeric_limits<std::uint32_t>::max())
        throw std::domain_error("File position truncation.");
    return static_cast<std::uint32_t>(offset);
}

// Reserves the four bytes of a length and remembers where they are. Fields may nest, as a gauge's
// does inside its page's.
LengthField beginLength(SetupBinaryImage& image)
{
    const LengthField field{&image, image.position()};
    image.writeU32(0);
    return field;
}

// Must be called with the position at the end of the section. The length leaves out its own four
// bytes: a field at 10 in a section ending at 30 gets 30 - 10 - 4 = 16.
void patchLength(const LengthField& field)
{
    const std::size_t end = field.image->position();
    const std::uint32_t length = filePosition(end - field.position - 4);
    filePosition(end);
    field.image->seek(field.position);
    field.image->writeU32(length);
    // Back to the end, or whatever is written next would overwrite the section's content.
    field.image->seek(end);
}

// Keeps the reference records of outputs and groups in one flat vector. Items are known by a range
// of indexes and not by pointers, because listing another item may move the vector.
struct SetupBinaryWriter::References
{
    // Every listed item's references, item after item.
    std::vector<RoleReference> all;
    // Entry n belongs to the item filed with position n in rangeOf; the two must grow together.
    std::vector<ReferenceRange> ranges;
    // Item -> its entry in ranges.
    ItemPositions rangeOf;
    // Sorted copies for the rows of one gauge and of one output, reused.
    std::vector<RoleReference> gauge;
    // Copies, because discovery and the rows of groups read `all` in the order of the children,
    // which sorting in place would destroy.
    std::vector<RoleReference> rows;
    // The walk of addOutput, reused. A frame holds its output's range, not its references:
    // listing a new output may move them.
    struct Frame
    {
        OB5_Item output;
        ReferenceRange refs;
        // The next reference to follow, so that the walk takes up an output where it left it once
        // a target is done.
        std::size_t next = 0;
    };
    std::vector<Frame> stack;

    // The span points into `all`, so listing a new item may leave it dangling; callers copy it or
    // finish with it first.
    std::span<const RoleReference> of(ReferenceRange range) const { return {all.data() + range.first, range.count}; }
    // Valid until the next item is listed.
    const RoleReference& at(ReferenceRange range, std::size_t i) const { return all[range.first + i]; }
};

// Defined here because the owned helper structs are complete only in this file, which their
// deletion requires.
SetupBinaryWriter::~SetupBinaryWriter() = default;

SetupBinaryWriter::SetupBinaryWriter(const Obsidia5::Session& session, ExportMessageSink* sink)
    : m_session(session), m_sink(sink), m_references(std::make_unique<References>())
{
}

// ---- Values ----

namespace {

// Most values are numbers of a fixed width: those are copied without a call.
inline void copyValue(std::uint8_t* to, const void* from, std::uint32_t size)
{
    switch (size) {
    // An empty value copies nothing, so its pointer is not looked at.
    case 0:
        return;
    case 1:
        std::memcpy(to, from, 1);
        return;
    case 2:
        std::memcpy(to, from, 2);
        return;
    case 4:
        std::memcpy(to, from, 4);
        return;
    case 8:
        std::memcpy(to, from, 8);
        return;
    default:
        std::memcpy(to, from, size);
        return;
    }
}

} // namespace

// All values of one item, taken in a single engine call: the ids with their sizes in stored order,
// and the bytes packed behind one another.
struct SetupBinaryWriter::HeldValues
{
    struct Entry
    {
        std::uint16_t vid;
        // An offset and not a pointer, since the bytes move when their room grows.
        std::uint32_t offset;
        std::uint32_t size;
    };
    OB5_Item item = nullptr;
    // The first `count` entries are the item's; the room is kept from item to item.
    std::vector<Entry> room;
    // Counted apart from room.size(), so that the vectors keep their length and need no refilling
    // for the next item.
    std::size_t count = 0;
    // The values' bytes one after another in the first `used` bytes; the room is kept from
    // item to item.
    std::vector<std::uint8_t> bytes;
    std::size_t used = 0;

    std::span<const Entry> entries() const { return {room.data(), count}; }

    // False when the item's values cannot all be read: it is then read value by value, as
    // before, and a failing read answers as it always did.
    bool load(OB5_Item from)
    {
        // Set even if the visit fails. That does no harm, as HoldValues does not count a failed
        // load and heldValuesOf() looks only at counted ones.
        item = from;
        count = 0;
        used = 0;
        return OB5_visitValues(from, add, this) == OB5_OK;
    }

    // Called for every value the writer holds: growing is kept out of its way.
    static void add(void* context, OB5_Item, std::uint16_t vid, const void* data, std::uint32_t size)
    {
        auto& held = *static_cast<HeldValues*>(context);
        // The free room is found by subtraction, which cannot wrap because `used` never exceeds
        // the size of the bytes.
        if (held.count == held.room.size() || size > held.bytes.size() - held.used) [[unlikely]] {
            held.addAfterGrowing(vid, data, size);
            return;
        }
        // The offset is noted before `used` moves on: a two-byte value followed by a four-byte one
        // gets the offsets 0 and 2, and `used` ends at 6.
        held.room[held.count++] = {vid, static_cast<std::uint32_t>(held.used), size};
        std::uint8_t* to = held.bytes.data() + held.used;
        held.used += size;
        copyValue(to, data, size);
    }

    [[gnu::noinline]] void addAfterGrowing(std::uint16_t vid, const void* data, std::uint32_t size)
    {
        if (count == room.size())
            room.resize(std::max<std::size_t>(16, room.size() * 2));
        // At least doubled and at least 256 bytes, but as much as needed for a single large value.
        if (size > bytes.size() - used)
            bytes.resize(std::max({used + size, bytes.size() * 2, std::size_t{256}}));
        // Both conditions for growing are now false, so this second call stores the value and
        // cannot come back here.
        add(this, nullptr, vid, data, size);
    }

    const Entry* find(std::uint16_t vid) const
    {
        for (const Entry& entry : entries()) {
            if (entry.vid == vid)
                return &entry;
        }
        return nullptr;
    }

    // Valid until the next load or until the bytes grow.
    std::span<const std::uint8_t> bytesOf(const Entry& entry) const
    {
        return {bytes.data() + entry.offset, entry.size};
    }
};

// Holds an item's values for the scope unless they are held already. The writer changes
// nothing in the store, so held values stay true while the scope lasts.
class SetupBinaryWriter::HoldValues
{
public:
    // Holds nest like a stack. Inside one, readValue() answers for the item without asking the
    // engine.
    HoldValues(SetupBinaryWriter& writer, OB5_Item item) : m_writer(writer)
    {
        // The item is held by the innermost scope: nothing is pushed, and the destructor leaves
        // the outer hold in place.
        if (writer.m_heldCount > 0 && writer.m_held[writer.m_heldCount - 1]->item == item)
            return;
        // Entries stay in m_held after their scope and lend their room to the next item. They sit
        // behind pointers, so growing the vector does not move values in use.
        if (writer.m_heldCount == writer.m_held.size())
            writer.m_held.push_back(std::make_unique<HeldValues>());
        HeldValues& held = *writer.m_held[writer.m_heldCount];
        // Without a complete load the item is not counted as held, and each read goes to the
        // engine.
        if (!held.load(item))
            return;
        ++writer.m_heldCount;
        m_pushed = true;
    }
    ~HoldValues()
    {
        if (m_pushed) {
            --m_writer.m_heldCount;
            // The entry remains for reuse, so it must no longer answer to the old item.
            m_writer.m_held[m_writer.m_heldCount]->item = nullptr;
        }
    }
    // A copy would release the same hold twice.
    HoldValues(const HoldValues&) = delete;
    HoldValues& operator=(const HoldValues&) = delete;

private:
    SetupBinaryWriter& m_writer;
    bool m_pushed = false;
};

// Searches the active holds from the innermost outwards; null means the item must be read from the
// engine.
const SetupBinaryWriter::HeldValues* SetupBinaryWriter::heldValuesOf(OB5_Item item) const
{
    for (std::size_t i = m_heldCount; i > 0; --i) {
        if (m_held[i - 1]->item == item)
            return m_held[i - 1].get();
    }
    return nullptr;
}

// Returns whether the value exists and leaves its bytes in m_read, empty for a missing one. The
// view lasts only until the next read, which may reuse or move the buffer behind it.
bool SetupBinaryWriter::readValue(OB5_Item item, std::uint16_t vid)
{
    if (const HeldValues* held = heldValuesOf(item)) {
        const HeldValues::Entry* entry = held->find(vid);
        m_read = entry != nullptr ? held->bytesOf(*entry) : std::span<const std::uint8_t>();
        return entry != nullptr;
    }
    // One read into the room kept from earlier reads: an answer shorter than the room is the
    // whole value; only a full one needs the size, and only an empty one the handle (to tell
    // an empty value from a missing one).
    constexpr std::size_t KeptRoom = 256;
    if (m_buffer.size() < KeptRoom)
        m_buffer.resize(KeptRoom);
    std::size_t read = OB5_getValue(item, vid, m_buffer.data(), m_buffer.size());
    // A full buffer may mean a cut value. For 300 bytes the first read gives 256, the size says
    // 300, and the value is read again into a larger buffer; exactly 256 bytes need no second
    // read.
    if (read == m_buffer.size()) {
        const std::size_t size = OB5_getValueSize(item, vid);
        if (size > m_buffer.size()) {
            m_buffer.resize(size);
            read = OB5_getValue(item, vid, m_buffer.data(), m_buffer.size());
        }
    }
    const bool present = read > 0 || OB5_valueHandle(item, vid) != nullptr;
    m_read = std::span<const std::uint8_t>(m_buffer.data(), read);
    return present;
}

// Names an item for messages: a page by its number, anything else by its kind with the quoted
// name, or with its position when it has no name.
kelm::String SetupBinaryWriter::describe(OB5_Item item) const
{
    std::int32_t position = 0;
    const std::uint16_t tid = OB5_getTid(item, &position);
    if (tid == TID_SCREEN_PAGES)
        return kelm::translate(L"page %0").arg(static_cast<int>(pageNumberOf(item).value_or(position)));
    const char* name = tidName(tid);
    const kelm::String kind = name != nullptr ? kelm::String::fromUtf8(name) : kelm::String(std::to_wstring(tid));
    const std::string text = Obsidia5::getUtf8(item, VID_NAME);
    if (!text.empty())
        return kind + L" \"" + kelm::String::fromUtf8(text) + L"\"";
    return kind + L" " + std::to_wstring(position);
}

namespace {

kelm::String vidText(std::uint16_t vid)
{
    const char* name = vidName(vid);
    return name != nullptr ? kelm::String::fromUtf8(name) : kelm::String(std::to_wstring(vid));
}

} // namespace

// Does not return. Callers rely on that and copy a fixed number of bytes right after the check.
void SetupBinaryWriter::failSize(OB5_Item item, std::uint16_t vid, std::size_t size, std::size_t expected) const
{
    throw SetupBinaryError(kelm::translate(L"Value of unexpected size: %0 of %1 holds %2 bytes (the display reads %3).")
                               .arg(vidText(vid))
                               .arg(describe(item))
                               .arg(static_cast<unsigned long long>(size))
                               .arg(static_cast<unsigned long long>(expected)));
}

// The size reported is that of the stored text, not the padded length a long text would take in
// the image.
void SetupBinaryWriter::failText(OB5_Item item, std::uint16_t vid, std::size_t size, std::size_t limit) const
{
    throw SetupBinaryError(kelm::translate(L"Text too long for the display: %0 of %1 holds %2 bytes (at most %3).")
                               .arg(vidText(vid))
                               .arg(describe(item))
                               .arg(static_cast<unsigned long long>(size))
                               .arg(static_cast<unsigned long long>(limit)));
}

// A missing value returns false and leaves `out` untouched, so callers set their default
// beforehand. A value of another width is an error and not treated as missing.
bool SetupBinaryWriter::readFixed(OB5_Item item, std::uint16_t vid, void* out, std::size_t width)
{
    if (!readValue(item, vid))
        return false;
    if (m_read.size() != width)
        failSize(item, vid, m_read.size(), width);
    std::memcpy(out, m_read.data(), width);
    return true;
}

// Writes the bytes in m_read in the form that asId calls for; vid and item serve only the error
// messages. The caller must have written the id already.
void SetupBinaryWriter::writePayload(OB5_Item item, std::uint16_t vid, std::uint16_t asId, bool present)
{
    // Source of the zeros for missing values, so a fixed payload may not be wider than these eight
    // bytes.
    static constexpr std::array<std::uint8_t, 8> Zeros{};
    const setupbinary::PayloadClass payload = payloadClass(asId);
    const std::size_t size = m_read.size();
    switch (payload.kind) {
    case PayloadKind::TypeRecord:
    case PayloadKind::Fixed:
    case PayloadKind::DataSize:
        // A missing value still takes its full width: the image holds no length for it, and a
        // reader would otherwise lose its place.
        if (!present) {
            m_image.write(Zeros.data(), payload.width);
            return;
        }
        if (size != payload.width)
            failSize(item, vid, size, payload.width);
        m_image.write(m_read.data(), size);
        return;
    case PayloadKind::ShortText:
        // A missing text becomes an empty one with its terminating zero, hence the length of 1.
        if (!present) {
            m_image.writeU8(1);
            m_image.writeU8(0);
            return;
        }
        // The length has to fit its single byte; a longer text is refused and not cut.
        if (size > setupbinary::ShortTextMax)
            failText(item, vid, size, setupbinary::ShortTextMax);
        m_image.writeU8(static_cast<std::uint8_t>(size));
        m_image.write(m_read.data(), size);
        return;
    case PayloadKind::LongText: {
        if (!present) {
            m_image.writeU16(1);
            m_image.writeU8(0);
            return;
        }
        // A text of 100 bytes keeps its length. One of 200 (0xC8) has the bit set and becomes (200
        // + 255) & ~255 = 256, followed by 56 zeros; 384 (0x180) becomes 512.
        std::size_t length = size;
        // The display refuses a length whose low byte has bit 7 set; zeros after the text's
        // own zero are read as part of the stored value, so such a text grows to the next
        // multiple of 256.
        if ((length & setupbinary::LongTextUnreadableBit) != 0)
            length = (length + 0xFF) & ~std::size_t{0xFF};
        // Checked after the rounding, which can lift a length over the limit.
        if (length > setupbinary::LongTextMax)
            failText(item, vid, size, setupbinary::LongTextMax);
        m_image.writeU16(static_cast<std::uint16_t>(length));
        m_image.write(m_read.data(), size);
        for (std::size_t i = size; i < length; ++i)
            m_image.writeU8(0);
        return;
    }
    case PayloadKind::Data:
        // No length goes with the bytes, so a data size record has to stand before them;
        // writeDataRecords() sees to that.
        m_image.write(m_read.data(), size);
        return;
    default:
        // Reached only by a caller that did not check the id; listings filter theirs with
        // isValueRecord() first.
        throw std::logic_error("writePayload: identifier without a value payload");
    }
}

// Writes the payload alone, without an id in front of it.
void SetupBinaryWriter::writeValue(OB5_Item item, std::uint16_t vid)
{
    const bool present = readValue(item, vid);
    writePayload(item, vid, vid, present);
}

// Reads vid but writes it as asId, whose payload class applies. A missing value is written as
// zeros or an empty text, so callers that want no record then must ask has() first.
void SetupBinaryWriter::writeRecord(OB5_Item item, std::uint16_t vid, std::uint16_t asId)
{
    const bool present = readValue(item, vid);
    m_image.writeU16(asId);
    writePayload(item, vid, asId, present);
}

void SetupBinaryWriter::writeTextRecord(std::uint16_t id, OB5_Item item, std::uint16_t vid)
{
    writeRecord(item, vid, id);
}

// False when the reference has neither text; nothing is written then, and callers leave out the
// index and role as well. An empty VID_NAME counts as present, so the file name is not tried.
bool SetupBinaryWriter::writeRowText(OB5_Item reference)
{
    // The text a reference row shows: VID_NAME, else VID_FILE_NAME. Each is read once: the
    // read that finds it present also fills the payload.
    return writeShortTextRecord(reference, VID_NAME, VID_STR_REF) ||
           writeShortTextRecord(reference, VID_FILE_NAME, VID_STR_REF);
}

// The function below writes a one-byte length itself, which would be wrong for another payload
// class.
static_assert(payloadClass(VID_STR_REF).kind == PayloadKind::ShortText, "row texts are short texts");

// Reads the text straight into the free room behind the image, which saves a copy. This works only
// for an item whose values are not held and while there is room; otherwise the usual read and
// payload are used.
bool SetupBinaryWriter::writeShortTextRecord(OB5_Item item, std::uint16_t vid, std::uint16_t asId)
{
    // Id, length byte and up to one byte more than a short text holds, so that a longer one
    // shows.
    constexpr std::size_t Head = 3;
    constexpr std::size_t Room = Head + setupbinary::ShortTextMax + 1;
    std::uint8_t* room = heldValuesOf(item) == nullptr ? m_image.roomAtEnd(Room) : nullptr;
    if (room == nullptr) {
        if (!readValue(item, vid))
            return false;
        m_image.writeU16(asId);
        writePayload(item, vid, asId, true);
        return true;
    }
    // Nothing belongs to the image before append(), so a missing value or an exception leaves no
    // half record behind.
    const std::size_t read = OB5_getValue(item, vid, room + Head, Room - Head);
    if (read == 0 && OB5_valueHandle(item, vid) == nullptr)
        return false;
    // The room takes one byte more than the limit, so a text that is too long shows here; its true
    // size is asked only for the message.
    if (read > setupbinary::ShortTextMax)
        failText(item, vid, OB5_getValueSize(item, vid), setupbinary::ShortTextMax);
    // The id goes low byte first, followed by the length byte.
    room[0] = static_cast<std::uint8_t>(asId);
    room[1] = static_cast<std::uint8_t>(asId >> 8);
    room[2] = static_cast<std::uint8_t>(read);
    m_image.append(Head + read);
    return true;
}

// Unlike writeRowText(), it does not fall back to the file name: a reference without VID_NAME gets
// no row.
bool SetupBinaryWriter::writeNameRowText(OB5_Item reference)
{
    // One read both tells whether the name is there and fills the payload.
    return writeShortTextRecord(reference, VID_NAME, VID_STR_REF);
}

// Size first, then the data, the order the walker insists on. Missing data becomes a size of 0 and
// an empty data record.
void SetupBinaryWriter::writeDataRecords(OB5_Item item)
{
    readValue(item, VID_DATA);
    // The data's own length, whatever the store keeps in VID_DATA_SIZE or where.
    m_image.writeU16(VID_DATA_SIZE);
    m_image.writeU32(filePosition(m_read.size()));
    m_image.writeU16(VID_DATA);
    m_image.write(m_read.data(), m_read.size());
}

// The result is the shared m_vids, which the next call overwrites; whoever keeps the list across
// other calls has to copy it.
const std::vector<std::uint16_t>& SetupBinaryWriter::allValueIds(OB5_Item item)
{
    if (const HeldValues* held = heldValuesOf(item)) {
        m_vids.clear();
        for (const HeldValues::Entry& entry : held->entries())
            m_vids.push_back(entry.vid);
    } else {
        Obsidia5::getValueList(item, m_vids);
    }
    return m_vids;
}

// Filters the shared list in place. Long texts go too, whether or not `except` names them.
const std::vector<std::uint16_t>& SetupBinaryWriter::valueIdsExcept(OB5_Item item, std::span<const std::uint16_t> except)
{
    allValueIds(item);
    std::erase_if(m_vids, [except](std::uint16_t vid) {
        return isLongTextId(vid) || std::find(except.begin(), except.end(), vid) != except.end();
    });
    return m_vids;
}

void SetupBinaryWriter::writeListed(OB5_Item item, std::span<const std::uint16_t> vids, unsigned conversions)
{
    for (const std::uint16_t vid : vids)
        writeListedValue(item, vid, conversions, nullptr);
}

// Writes one value in the form the conversions ask for. `held` points to its bytes if they are at
// hand; null means they are read from the item.
void SetupBinaryWriter::writeListedValue(OB5_Item item, std::uint16_t vid, unsigned conversions,
                                         const std::span<const std::uint8_t>* held)
{
    // Keeps ids without a value payload away from writePayload(), which throws on them.
    if (!setupbinary::isValueRecord(vid))
        return;  // ids the display does not read
    if (vid == VID_DATA_SIZE)
        return;  // written with its data
    if (vid == VID_DATA) {
        writeDataRecords(item);
        return;
    }
    // Fills m_read only in the branches that convert the bytes themselves; the others do their own
    // reading.
    const auto load = [&] {
        if (held != nullptr)
            m_read = *held;
        else
            readValue(item, vid);
    };
    if ((conversions & ColoursAndFonts) != 0) {
        if (const ColourId* colour = colourOf(vid)) {
            load();
            // The four bytes are copied into an integer below, so the size must be checked first.
            if (m_read.size() != 4)
                failSize(item, vid, m_read.size(), 4);
            std::uint32_t stored = 0;
            std::memcpy(&stored, m_read.data(), 4);
            writeU16Record(colour->written, rgb565(stored));
            return;
        }
        if (vid == VID_FONT_ADDR) {
            load();
            if (m_read.size() != 4)
                failSize(item, vid, m_read.size(), 4);
            std::uint32_t table = 0;
            std::memcpy(&table, m_read.data(), 4);
            m_image.writeU16(vid);
            // Noted after the id is written, so the offset is that of the four bytes to patch.
            m_fontAddresses.push_back({m_image.position(), table});
            // The stored number of the font table holds the place; writeFontTables() replaces it
            // by the file offset of the table with that number. A number without a table stays as
            // it is.
            m_image.writeU32(table);
            return;
        }
    }
    if ((conversions & CanForms) != 0) {
        // Under CanForms the id stays the same, and only the order of the bytes changes.
        if (vid == VID_CAN_OUTPUT) {
            writeCanOutput(item, VID_CAN_OUTPUT);
            return;
        }
        if (vid == VID_EXT_CAN_OUTPUT) {
            writeExtCanOutput(item, VID_EXT_CAN_OUTPUT);
            return;
        }
    }
    if (held == nullptr) {
        writeRecord(item, vid, vid);
        return;
    }
    // writePayload() takes its bytes from m_read, so they are put there without a further read.
    m_read = *held;
    m_image.writeU16(vid);
    writePayload(item, vid, vid, true);
}

// With withLongTexts set nothing is left out: `except` is then ignored as well.
void SetupBinaryWriter::writeValuesOf(OB5_Item item, std::span<const std::uint16_t> except, bool withLongTexts,
                                      unsigned conversions)
{
    const HoldValues hold(*this, item);
    // Still null when the values could not be loaded together; they are then listed and read one
    // by one.
    const HeldValues* held = heldValuesOf(item);
    if (held == nullptr) {
        writeListed(item, withLongTexts ? allValueIds(item) : valueIdsExcept(item, except), conversions);
        return;
    }
    // Straight from the held values, in their order: the ids valueIdsExcept would list.
    for (const HeldValues::Entry& entry : held->entries()) {
        if (!withLongTexts && (isLongTextId(entry.vid) || std::find(except.begin(), except.end(), entry.vid) != except.end()))
            continue;
        const std::span<const std::uint8_t> bytes = held->bytesOf(entry);
        writeListedValue(item, entry.vid, conversions, &bytes);
    }
}

// Long texts included and nothing converted: colours and CAN identifiers go out as they are
// stored.
void SetupBinaryWriter::writeAllValues(OB5_Item item)
{
    writeValuesOf(item, {}, true, AsStored);
}

void SetupBinaryWriter::writeValuesExcept(OB5_Item item, std::span<const std::uint16_t> except)
{
    writeValuesOf(item, except, false, AsStored);
}

// ---- CAN identifiers ----

void SetupBinaryWriter::writeCanOutput(OB5_Item item, std::uint16_t asId)
{
    // The value is read from VID_CAN_OUTPUT whatever asId says; writeCanRows() has it written as
    // VID_CANCODE.
    const bool present = readValue(item, VID_CAN_OUTPUT);
    if (present && m_read.size() != 2)
        failSize(item, VID_CAN_OUTPUT, m_read.size(), 2);
    // Stays 0 when the item has no identifier. A stored 0x0123 is written as the bytes 01 23.
    std::uint16_t stored = 0;
    if (present)
        std::memcpy(&stored, m_read.data(), 2);
    // High byte first.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(stored >> 8), static_cast<std::uint8_t>(stored)};
    m_image.writeU16(asId);
    m_image.write(bytes, sizeof bytes);
}

void SetupBinaryWriter::writeExtCanOutput(OB5_Item item, std::uint16_t asId)
{
    const bool present = readValue(item, VID_EXT_CAN_OUTPUT);
    if (present && m_read.size() != 4)
        failSize(item, VID_EXT_CAN_OUTPUT, m_read.size(), 4);
    // For example, 0x12345678 is written as 56 78 12 34, and a missing identifier as four zeros.
    std::uint32_t stored = 0;
    if (present)
        std::memcpy(&stored, m_read.data(), 4);
    // Each 16-bit half high byte first, the low half first.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(stored >> 8), static_cast<std::uint8_t>(stored),
                                   static_cast<std::uint8_t>(stored >> 24), static_cast<std::uint8_t>(stored >> 16)};
    m_image.writeU16(asId);
    m_image.write(bytes, sizeof bytes);
}

// Writes identifier, port and remaining values, in that order. The connection is counted from 1,
// so callers pass its position plus one.
void SetupBinaryWriter::writeCanRows(OB5_Item item, std::uint8_t connection)
{
    // VID_CAN_OUTPUT decides: without it the extended form is written, as zeros if that is missing
    // too.
    const bool standard = has(item, VID_CAN_OUTPUT);
    if (standard)
        writeCanOutput(item, VID_CANCODE);
    else
        writeExtCanOutput(item, VID_EXT_CAN_CODE);
    m_image.writeU16(VID_CAN_PORT);
    m_image.writeU8(connection);
    if (standard) {
        // The identifier has just been written as VID_CANCODE, so it does not appear a second time
        // among the other values.
        static constexpr std::uint16_t Except[] = {VID_NAME, VID_CAN_OUTPUT, VID_EXT_CAN_CODE, VID_CANCODE};
        writeValuesExcept(item, Except);
    } else {
        static constexpr std::uint16_t Except[] = {VID_NAME, VID_CAN_OUTPUT, VID_EXT_CAN_CODE};
        writeValuesExcept(item, Except);
    }
}

// ---- References ----

int SetupBinaryWriter::outputPosition(OB5_Item target)
{
    // An output already listed was live when it was added.
    const int position = indexOf(m_outputs, target);
    // Adding may list a whole chain of outputs in front of the target. Positions given out before
    // stay true, because the list only grows at its end.
    if (position < 0 && isLive(target))
        return addOutput(target);
    // Counts within m_outputs only, and is negative for a null target; build() adds the lengths of
    // the other lists when it patches.
    return position;
}

void SetupBinaryWriter::writeRefIndexPlaceholder(OB5_Item target)
{
    const int position = outputPosition(target);
    m_image.writeU16(VID_REF_INDEX);
    // The position is taken between id and value, so the patch hits the two bytes of the index.
    m_indexPatches.push_back({m_image.position(), position});
    m_image.writeU16(NoGaugeTarget);
}

void SetupBinaryWriter::writeGaugeRowAfterText(OB5_Item target, std::uint16_t role, std::uint8_t rate)
{
    // The target's index (patched once every output is listed), the role and the rate: a
    // gauge's every row, so its records go in one write.
    const int position = outputPosition(target);
    // Ids and values low byte first, 11 bytes in all. The rate is a single byte.
    const std::uint8_t row[] = {
        static_cast<std::uint8_t>(VID_REF_INDEX), static_cast<std::uint8_t>(VID_REF_INDEX >> 8),
        static_cast<std::uint8_t>(NoGaugeTarget), static_cast<std::uint8_t>(NoGaugeTarget >> 8),
        static_cast<std::uint8_t>(VID_RID),       static_cast<std::uint8_t>(VID_RID >> 8),
        static_cast<std::uint8_t>(role),          static_cast<std::uint8_t>(role >> 8),
        static_cast<std::uint8_t>(VID_REL_RATE),  static_cast<std::uint8_t>(VID_REL_RATE >> 8),
        rate,
    };
    // The row starts at the current position and its index follows the two bytes of the id, hence
    // the 2. This must be noted before the row is written.
    m_indexPatches.push_back({m_image.position() + 2, position});
    m_image.write(row, sizeof row);
}

// Counts through the lists in the order build() writes them. With 3 sources, 2 flags and 4 items,
// position 5 among the outputs is index 14. The answer holds only after discover(), since a longer
// list shifts all that follow it.
int SetupBinaryWriter::outputIndexOf(OB5_Item target) const
{
    if (!isLive(target))
        return -1;
    std::size_t before = 0;
    for (const ItemIndexList* group : {&m_sources, &m_flags, &m_items, &m_outputs}) {
        const int position = indexOf(*group, target);
        // An item that stands in two of the lists answers with its place in the earlier one.
        if (position >= 0)
            return static_cast<int>(before) + position;
        before += group->size();
    }
    return -1;
}

// The lists are complete by the time output sections are written, so the index needs no patch.
void SetupBinaryWriter::writeOutputRowAfterText(OB5_Item target, std::uint16_t role)
{
    const int index = outputIndexOf(target);
    writeU16Record(VID_REF_INDEX, index < 0 ? NoOutputTarget : static_cast<std::uint16_t>(index));
    writeU16Record(VID_RID, role);
}

// Writes the reference rows by ascending role, except that role 1 goes first. The sensor and the
// unlisted role get no row.
void SetupBinaryWriter::writeStandardRows(OB5_Item output)
{
    const ReferenceRange range = referencesOf(output);
    std::vector<RoleReference>& refs = m_references->rows;
    const std::span<const RoleReference> listed = m_references->of(range);
    refs.assign(listed.begin(), listed.end());
    sortByRole(refs);
    // Searched for and not taken from the front, because a role of 0 would sort before it.
    const auto first = std::find_if(refs.begin(), refs.end(), [](const auto& ref) { return ref.role == SourceRole; });
    // Only the first record of role 1 makes a row, and only with a VID_NAME; the loop below skips
    // that role entirely.
    if (first != refs.end() && writeNameRowText(first->record))
        writeOutputRowAfterText(targetOf(*first), SourceRole);
    for (const RoleReference& ref : refs) {
        if (ref.role == SourceRole || ref.role == SensorRole || ref.role == UnlistedRole)
            continue;
        if (writeRowText(ref.record))
            writeOutputRowAfterText(targetOf(ref), ref.role);
    }
}

// ---- Groups of outputs ----

SetupBinaryWriter::ReferenceRange SetupBinaryWriter::referencesOf(OB5_Item item)
{
    // An output is walked when it is discovered, again for what it uses and when it is
    // written (a group when it is discovered and written): its records are listed and
    // resolved once.
    References& references = *m_references;
    // A negative answer means that the item was not listed yet.
    if (const int listed = references.rangeOf.find(item); listed >= 0)
        return references.ranges[static_cast<std::size_t>(listed)];
    // Filed with the index the range is about to get, so the range must be pushed before another
    // item is listed.
    references.rangeOf.insert(item, static_cast<int>(references.ranges.size()));
    const std::size_t first = references.all.size();
    appendRoleReferences(item, references.all);
    const ReferenceRange range{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(references.all.size() - first)};
    references.ranges.push_back(range);
    return range;
}

// Returns the item's position in m_outputs and lists it first if necessary, after all the outputs
// it depends on.
int SetupBinaryWriter::addOutput(OB5_Item item)
{
    if (const int position = indexOf(m_outputs, item); position >= 0)
        return position;
    // Only a true output has references to follow; anything else a row points to is listed as it
    // is.
    if (OB5_getTid(item, nullptr) != TID_OUTPUT)
        return m_outputs.add(item);
    // Depth first, without recursion: every output stands after the outputs it refers to.
    // Only the references naming outputs are followed.
    using Frame = References::Frame;
    const auto frameOf = [this](OB5_Item output) { return Frame{output, referencesOf(output)}; };
    std::vector<Frame>& stack = m_references->stack;
    // The stack is shared, so the walk must not call addOutput() again; it adds to m_outputs
    // directly.
    stack.clear();
    stack.push_back(frameOf(item));
    // The outputs in progress are those on the stack; a chain of outputs is short, so looking
    // through it is cheaper than keeping a set beside it.
    const auto inProgress = [&stack](OB5_Item output) {
        return std::any_of(stack.begin(), stack.end(), [output](const Frame& f) { return f.output == output; });
    };
    // If A refers to B and C, and B refers to D, the order becomes D, B, C, A.
    while (!stack.empty()) {
        // The frame reference does not survive a push or pop, so each pass ends right after one.
        Frame& frame = stack.back();
        // All references are followed, so everything this output needs is listed before it.
        if (frame.next == frame.refs.count) {
            m_outputs.add(frame.output);
            stack.pop_back();
            continue;
        }
        // Moved on before a target is pushed, or the walk would meet the same reference again on
        // its return.
        const RoleReference& ref = m_references->at(frame.refs, frame.next++);
        if (targetTidOf(ref) != TID_OUTPUT)
            continue;
        const OB5_Item target = targetOf(ref);
        if (!isLive(target) || indexOf(m_outputs, target) >= 0)
            continue;
        // For A to B to A, the reference back to A is met while A is still on the stack. It is
        // skipped, B is listed, and then A.
        if (inProgress(target)) {
            // A loop of outputs: the back edge is left out, each output is still written once.
            report(m_sink, kelm::logging::Level::Warning,
                   kelm::translate(L"Setup export: Circular channel reference: %0").arg(describe(target)));
            continue;
        }
        // The record announces an output, but the resolved item decides: if it is something else,
        // it is listed without a walk.
        if (OB5_getTid(target, nullptr) != TID_OUTPUT) {
            m_outputs.add(target);
            continue;
        }
        stack.push_back(frameOf(target));
    }
    return indexOf(m_outputs, item);
}

// Collects what the outputs refer to. The list grows while it is being walked: outputs found here
// are appended and visited in a later pass, so the size is asked each time.
void SetupBinaryWriter::discover()
{
    for (std::size_t i = 0; i < m_outputs.size(); ++i) {
        // Copied, because adding outputs may move the list.
        const OB5_Item output = m_outputs.items[i];
        // By index: adding an output lists its references, which may move these.
        const ReferenceRange refs = referencesOf(output);
        const std::uint16_t sensorTid = sensorTidOf(m_references->of(refs));
        // With such a sensor all references of the output take the branch for the sensor role, and
        // their targets are not collected directly.
        const bool flagged = sensorTid == TID_ERROR_STRING || sensorTid == TID_COMSTR;
        for (std::size_t r = 0; r < refs.count; ++r) {
            const RoleReference& ref = m_references->at(refs, r);
            // Role and TID are copied out, since listing a group below may move the record that
            // `ref` points to.
            const std::uint16_t role = ref.role;
            const std::optional<std::uint16_t> tid = targetTidOf(ref);
            if (!tid)
                continue;
            if (role == SensorRole || flagged) {
                if (*tid == TID_ERROR_STRING || *tid == CanOutputTid || *tid == TextMessageTid) {
                    // For these sensors the inputs hang on the output's groups and not on the
                    // output. Going through them more than once does no harm, as the lists ignore
                    // items they hold already.
                    for (const OB5_Item group : childrenOf(output, TID_GROUP)) {
                        const ReferenceRange groupRefs = referencesOf(group);
                        for (std::size_t g = 0; g < groupRefs.count; ++g) {
                            // Fetched by index on each pass, because addOutput() may have moved
                            // the references.
                            const RoleReference& groupRef = m_references->at(groupRefs, g);
                            const std::optional<std::uint16_t> groupTid = targetTidOf(groupRef);
                            if (!groupTid || (*groupTid != TID_OUTPUT && *groupTid != TID_SOURCE))
                                continue;
                            const OB5_Item target = targetOf(groupRef);
                            if (!isLive(target))
                                continue;
                            if (*groupTid == TID_OUTPUT)
                                addOutput(target);
                            else
                                m_sources.add(target);
                        }
                    }
                } else if (*tid == TID_COMSTR) {
                    // Leaves the loop over the references: writeReferencePart() writes the code of
                    // this output's source inside the output's own section, so the source is not
                    // listed for it.
                    break;
                }
                continue;
            }
            const OB5_Item target = targetOf(ref);
            if (!isLive(target))
                continue;
            switch (*tid) {
            case TID_OUTPUT:
                addOutput(target);
                break;
            case TID_SOURCE:
                m_sources.add(target);
                break;
            case TID_FLAGS:
                m_flags.add(target);
                break;
            default:
                // No standard row shows the unlisted role, so its target needs no section.
                if (role != UnlistedRole)
                    m_items.add(target);
                break;
            }
        }
    }
}

// ---- Sections ----

void SetupBinaryWriter::collectConnectionKinds()
{
    m_connectionKinds.clear();
    for (const OB5_Item connection : childrenOf(m_setup, TID_CONNECTION)) {
        const std::uint8_t kind = u8Or(connection, VID_CONNECTION, 0);
        // One entry per connection, in the order of the children: the position is later matched
        // against that of the EQUIP_EXTERNAL parent of a source.
        m_connectionKinds.push_back(kind == 0 ? DefaultConnectionKind : kind);
    }
    // The header count comes from this list, so a setup without connections still announces one.
    if (m_connectionKinds.empty())
        m_connectionKinds.push_back(DefaultConnectionKind);
}

// Adds all sources of a monitored CAN or own connection, used by a page or not. It needs the
// connection kinds, which must be collected first.
void SetupBinaryWriter::collectMonitoredSources()
{
    const std::vector<OB5_Item> connections = childrenOf(m_setup, TID_CONNECTION);
    for (std::size_t c = 0; c < connections.size(); ++c) {
        const std::uint8_t kind = m_connectionKinds[c];
        if (!isCanKind(kind) && kind != OwnConnectionKind)
            continue;
        // Only "all used" without "any" leads on; a missing flag counts as 0, so a connection
        // without either one is skipped.
        if (u8Or(connections[c], VID_MONITOR_ANY_CAN, 0) != 0 || u8Or(connections[c], VID_MONITOR_ALL_USED_CAN, 0) == 0)
            continue;
        // The equipment belonging to a connection is the one at the same position below the root.
        const OB5_Item external = OB5_getItem(m_root, EQUIP_EXTERNAL, static_cast<std::int32_t>(c));
        if (!isLive(external))
            continue;
        for (const OB5_Item source : childrenOf(external, TID_SOURCE))
            m_sources.add(source);
    }
}

// Runs over the kinds and not over the connections, so that the number of sections matches the
// header count.
void SetupBinaryWriter::writeConnections()
{
    const std::vector<OB5_Item> connections = childrenOf(m_setup, TID_CONNECTION);
    for (std::size_t i = 0; i < m_connectionKinds.size(); ++i) {
        const LengthField section = beginLength(m_image);
        if (i < connections.size()) {
            writeAllValues(connections[i]);
        } else {
            // The assumed connection of a setup without any: its kind is the only thing to tell.
            m_image.writeU16(VID_CONNECTION);
            m_image.writeU8(m_connectionKinds[i]);
        }
        m_image.writeU16(setupbinary::EndOfListId);
        patchLength(section);
    }
}

// A backup without a name still gets its section, holding only the end of its list, because the
// header has counted it.
void SetupBinaryWriter::writeBackups()
{
    for (const OB5_Item backup : childrenOf(m_setup, TID_BACKUP)) {
        const LengthField section = beginLength(m_image);
        if (has(backup, VID_NAME))
            writeRecord(backup, VID_NAME, VID_NAME);
        m_image.writeU16(setupbinary::EndOfListId);
        patchLength(section);
    }
}

// The page's length spans its own records and the sections of its gauges and keypad events, so it
// is patched last.
void SetupBinaryWriter::writePage(OB5_Item page)
{
    const LengthField section = beginLength(m_image);
    const std::vector<OB5_Item> gauges = childrenOf(page, TID_GAUGE);
    const std::vector<OB5_Item> events = childrenOf(page, TID_KEYPAD_EVENT);
    // The counts come before the page's values, telling how many sections follow the end of the
    // page's list.
    writeU16Record(setupbinary::GaugesRecord, count16(gauges.size()));
    writeU16Record(setupbinary::KeypadEventsRecord, count16(events.size()));
    writeValuesOf(page, {}, true, ColoursAndFonts);
    m_image.writeU16(setupbinary::EndOfListId);
    // Most gauges have no groups: which ones do is asked once for the page.
    std::vector<std::int32_t> groupCounts;
    Obsidia5::getChildCounts(page, TID_GAUGE, TID_GROUP, groupCounts);
    // If the answer is shorter than the list of gauges, the rest are taken to have groups; that
    // costs a lookup but loses none.
    for (std::size_t g = 0; g < gauges.size(); ++g)
        writeGauge(gauges[g], g >= groupCounts.size() || groupCounts[g] != 0);
    std::vector<std::pair<std::uint32_t, OB5_Item>> byPriority;
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        // An event without a priority takes its own index instead. Priorities of 5, none and 0
        // give the keys 5, 1 and 0, so the events are written in reverse.
        const std::optional<std::uint16_t> priority = u16Of(events[i], VID_PRIORITY);
        byPriority.emplace_back(priority ? *priority : static_cast<std::uint32_t>(i), events[i]);
    }
    std::stable_sort(byPriority.begin(), byPriority.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [priority, event] : byPriority)
        writeKeypadEvent(event);
    patchLength(section);
}

// Writes values, groups and then reference rows of one gauge. Each row registers its target as an
// output, which is how outputs get listed in the first place.
void SetupBinaryWriter::writeGauge(OB5_Item gauge, bool mayHaveGroups)
{
    // The reads and listings of this gauge below are served from one load.
    const HoldValues hold(*this, gauge);
    const LengthField section = beginLength(m_image);
    // The gauge type goes first and is left out of the listing that follows. The payload uses the
    // bytes this read has just left in m_read.
    if (readValue(gauge, VID_GAUGE)) {
        m_image.writeU16(VID_GAUGE);
        writePayload(gauge, VID_GAUGE, VID_GAUGE, true);
    }
    static constexpr std::uint16_t GaugeExcept[] = {VID_NAME, VID_REL_RATE, VID_GAUGE};
    writeValuesOf(gauge, GaugeExcept, false, ColoursAndFonts);
    // Not written as a value of the gauge but repeated in each of its rows; 0 when it is missing.
    std::uint8_t rate = 0;
    readFixed(gauge, VID_REL_RATE, &rate, sizeof rate);
    const std::vector<OB5_Item> groups = mayHaveGroups ? childrenOf(gauge, TID_GROUP) : std::vector<OB5_Item>();
    if (!groups.empty()) {
        writeU16Record(VID_COUNT, count16(groups.size()));
        static constexpr std::uint16_t GroupExcept[] = {VID_NAME};
        for (std::size_t g = 0; g < groups.size(); ++g) {
            writeU16Record(VID_BEGIN_GROUP_TID, GroupMarkerValue);
            writeValuesOf(groups[g], GroupExcept, false, ColoursAndFonts);
            const OB5_Item first = OB5_getItem(groups[g], TID_REFERENCE, 0);
            // The text comes from the group's first reference and the target from its role 1. The
            // role written is the number of the group counted from 1, so the third group gets 3.
            if (isLive(first) && writeNameRowText(first))
                writeGaugeRowAfterText(OB5_getReference(groups[g], 1), static_cast<std::uint16_t>(g + 1), rate);
            writeU16Record(VID_END_GROUP_TID, GroupMarkerValue);
        }
    }
    // A buffer of its own: writing rows may list new outputs, which moves `all` but not this
    // vector.
    std::vector<RoleReference>& refs = m_references->gauge;
    refs.clear();
    appendRoleReferences(gauge, refs);
    sortByRole(refs);
    for (const RoleReference& ref : refs) {
        // A reference without any text makes no row, and its target is then not registered through
        // it either.
        if (writeRowText(ref.record))
            writeGaugeRowAfterText(targetOf(ref), ref.role, rate);
    }
    m_image.writeU16(setupbinary::EndOfListId);
    patchLength(section);
}

// Only the event's first reference makes a row, and only if it has a name; the event's own values
// follow in either case.
void SetupBinaryWriter::writeKeypadEvent(OB5_Item event)
{
    const LengthField section = beginLength(m_image);
    const OB5_Item first = OB5_getItem(event, TID_REFERENCE, 0);
    if (isLive(first) && writeNameRowText(first)) {
        writeRefIndexPlaceholder(OB5_getReference(event, KeypadTargetRole));
        writeRecord(first, VID_RID, VID_RID);
    }
    static constexpr std::uint16_t Except[] = {VID_NAME};
    writeValuesExcept(event, Except);
    m_image.writeU16(setupbinary::EndOfListId);
    patchLength(section);
}

// The position is that of the source's EQUIP_EXTERNAL parent directly below the root, or -1 for
// any other parent. It may lie beyond the connections, in which case the kind is the default.
std::uint8_t SetupBinaryWriter::connectionKindOfSource(OB5_Item source, int* position) const
{
    *position = -1;
    const OB5_Item parent = OB5_getParent(source);
    // Needed apart from the result, since the position is handed on only when the parent has the
    // right TID and place.
    std::int32_t index = -1;
    if (parent != nullptr && OB5_getParent(parent) == m_root && OB5_getTid(parent, &index) == EQUIP_EXTERNAL)
        *position = index;
    // A source beyond the connections has no kind of its own: it is taken as a serial one.
    if (*position < 0 || static_cast<std::size_t>(*position) >= m_connectionKinds.size())
        return DefaultConnectionKind;
    return m_connectionKinds[static_cast<std::size_t>(*position)];
}

void SetupBinaryWriter::writeSource(OB5_Item source)
{
    const LengthField section = beginLength(m_image);
    int position = -1;
    const std::uint8_t kind = connectionKindOfSource(source, &position);
    const bool can = isCanKind(kind);
    // CAN kinds give 19, the own kind 51, and all others 3.
    writeU16Record(VID_OUTPUT_TYPE, can ? CanSourceType : kind == OwnConnectionKind ? OwnSourceType : SerialSourceType);
    writeRecord(source, VID_NAME, VID_NAME);
    // A CAN kind is returned only for a position within the connections, so position + 1 is at
    // least 1 here.
    if (can)
        writeCanRows(source, static_cast<std::uint8_t>(position + 1));
    else
        writeRecord(source, VID_IDNUM, VID_IDNUM);
    m_image.writeU16(setupbinary::EndOfListId);
    patchLength(section);
}

// Both records are written even if the flag lacks the value, so the section has a fixed shape.
void SetupBinaryWriter::writeFlag(OB5_Item flag)
{
    const LengthField section = beginLength(m_image);
    writeU16Record(VID_OUTPUT_TYPE, FlagType);
    writeRecord(flag, VID_NAME, VID_NAME);
    writeRecord(flag, VID_STATUS_FLAGS, VID_STATUS_FLAGS);
    m_image.writeU16(setupbinary::EndOfListId);
    patchLength(section);
}

void SetupBinaryWriter::writeItem(OB5_Item item)
{
    const HoldValues hold(*this, item);
    const LengthField section = beginLength(m_image);
    writeU16Record(VID_OUTPUT_TYPE, outputTypeForTid(OB5_getTid(item, nullptr)));
    // A copy, so that the loop does not depend on the shared list staying as it is.
    const std::vector<std::uint16_t> vids = allValueIds(item);
    for (const std::uint16_t vid : vids) {
        // The file name takes the place of the name in the image.
        if (vid == VID_FILE_NAME)
            writeRecord(item, vid, VID_NAME);
        else
            writeListed(item, std::span(&vid, 1), AsStored);
    }
    m_image.writeU16(setupbinary::EndOfListId);
    patchLength(section);
}

// Writes what the sensor itself contributes to an output's section; writeReferencePart() adds what
// hangs on the output.
void SetupBinaryWriter::writeSensor(OB5_Item sensor, std::uint16_t sensorTid)
{
    switch (sensorTid) {
    case TID_ERROR_STRING:
        // writeOutput() sends error strings to writeErrorString(), so arriving here is a
        // programming error.
        throw std::logic_error("writeSensor: unexpected TID_ERROR_STRING");
    case TID_FUNCTION: {
        // VID_COUNT is left out because the number of pairs actually found is written further
        // down.
        static constexpr std::uint16_t Except[] = {VID_NAME, VID_COUNT, VID_MIN, VID_MAX, VID_UUID_STR, VID_CATEGORY};
        writeValuesExcept(sensor, Except);
        std::vector<std::pair<double, double>> pairs;
        for (const OB5_Item pair : childrenOf(sensor, TID_FT_IOPAIR)) {
            double input = 0;
            double output = 0;
            // A 16-bit input is preferred and widened; the double is read only without it. If both
            // are missing, the input stays 0.
            if (std::int16_t word = 0; readFixed(pair, VID_FTI_WORD, &word, sizeof word))
                input = word;
            else
                readFixed(pair, VID_FTI_DOUBLE, &input, sizeof input);
            readFixed(pair, VID_FTO_DOUBLE, &output, sizeof output);
            pairs.emplace_back(input, output);
        }
        // Ascending by input with NaN at the end; pairs with equal inputs keep their order.
        std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return realLess(a.first, b.first); });
        writeU16Record(VID_COUNT, count16(pairs.size()));
        for (const auto& [input, output] : pairs) {
            m_image.writeU16(VID_FTI_DOUBLE);
            m_image.write(&input, sizeof input);
            m_image.writeU16(VID_FTO_DOUBLE);
            m_image.write(&output, sizeof output);
        }
        return;
    }
    case TID_BIT_STRING: {
        const std::vector<OB5_Item> groups = childrenOf(sensor, TID_GROUP);
        std::vector<std::pair<std::uint16_t, OB5_Item>> byPriority;
        // A group without a priority counts as 0 and so goes to the front.
        for (const OB5_Item group : groups)
            byPriority.emplace_back(u16Of(group, VID_PRIORITY).value_or(0), group);
        std::stable_sort(byPriority.begin(), byPriority.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        writeU16Record(VID_COUNT, count16(groups.size()));
        for (const auto& [priority, group] : byPriority) {
            // The text is written as VID_VARSTR even when it comes from the group's name.
            writeTextRecord(VID_VARSTR, group, has(group, VID_VARSTR) ? VID_VARSTR : VID_NAME);
            if (has(group, VID_BITMASK))
                writeRecord(group, VID_BITMASK, VID_BITMASK);
            else if (has(group, VID_LONG_BITMASK))
                writeRecord(group, VID_LONG_BITMASK, VID_LONG_BITMASK);
        }
        return;
    }
    case TID_MATHS:
    case TID_ALARM:
    case BitmapSelectorTid:
    case GpsManagerTid: {
        const std::vector<OB5_Item> groups = childrenOf(sensor, TID_GROUP);
        writeU16Record(VID_COUNT, count16(groups.size()));
        for (const OB5_Item group : groups)
            writeAllValues(group);
        return;
    }
    case TID_BITMAP:
        // A name that is empty or holds only its terminating zero is not written. The payload
        // below uses the bytes of this read.
        if (readValue(sensor, VID_FILE_NAME) && !m_read.empty() && m_read.front() != 0) {
            m_image.writeU16(VID_NAME);
            writePayload(sensor, VID_FILE_NAME, VID_NAME, true);
        }
        // Asked first because writeDataRecords() would write a size of 0 for missing data.
        if (OB5_getValueSize(sensor, VID_DATA) > 0)
            writeDataRecords(sensor);
        return;
    // writeReferencePart() decides whether the sensor's values belong in the section and writes
    // them there.
    case ColourGradientTid:
        return;
    default: {
        static constexpr std::uint16_t Except[] = {VID_NAME};
        writeValuesExcept(sensor, Except);
        return;
    }
    }
}

// Writes the part of an output's section that depends on its references and groups. It has to
// follow writeSensor(), whose records come first.
void SetupBinaryWriter::writeReferencePart(OB5_Item output, OB5_Item sensor, std::uint16_t sensorTid)
{
    switch (sensorTid) {
    case TID_COMSTR: {
        const OB5_Item source = OB5_getReference(output, SourceRole);
        if (!isLive(source))
            return;
        int position = -1;
        const std::uint8_t kind = connectionKindOfSource(source, &position);
        if (kind == DefaultConnectionKind) {
            // A missing code is written as 0. The bytes go high byte first, so 0x0123 becomes 01
            // 23.
            std::uint16_t code = 0;
            readFixed(source, VID_COMCODE, &code, sizeof code);
            const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
            m_image.writeU16(VID_COMCODE);
            m_image.write(bytes, sizeof bytes);
        } else if (kind != SerialWithoutCodeKind) {
            writeCanRows(source, static_cast<std::uint8_t>(position + 1));
        }
        return;
    }
    case CaseTid: {
        const std::vector<OB5_Item> groups = childrenOf(output, TID_GROUP);
        writeU16Record(VID_COUNT, count16(groups.size()));
        for (const OB5_Item group : groups) {
            if (has(group, VID_DOUBLE))
                writeRecord(group, VID_DOUBLE, VID_DOUBLE);
        }
        std::vector<RoleReference>& refs = m_references->rows;
        const std::span<const RoleReference> listed = m_references->of(referencesOf(output));
        refs.assign(listed.begin(), listed.end());
        sortByRole(refs);
        // Roles 1 to n belong to the n groups. A role that is missing or has no name leaves no
        // row; the role written in each row tells which group it belongs to.
        for (std::size_t i = 1; i <= groups.size(); ++i) {
            const auto ref = std::find_if(refs.begin(), refs.end(), [i](const auto& r) { return r.role == i; });
            if (ref != refs.end() && writeNameRowText(ref->record))
                writeOutputRowAfterText(targetOf(*ref), ref->role);
        }
        return;
    }
    case CanOutputTid:
    case TextMessageTid: {
        const std::vector<OB5_Item> groups = childrenOf(output, TID_GROUP);
        writeU16Record(VID_COUNT, count16(groups.size()));
        static constexpr std::uint16_t Except[] = {VID_NAME, VID_VARSTR};
        for (std::size_t g = 0; g < groups.size(); ++g) {
            for (const RoleReference& ref : m_references->of(referencesOf(groups[g]))) {
                // The role is shifted by the group's index: role 1 of the first group stays 1, and
                // role 1 of the third is written as 3.
                if (writeNameRowText(ref.record))
                    writeOutputRowAfterText(targetOf(ref), static_cast<std::uint16_t>(g + ref.role));
            }
            if (has(groups[g], VID_VARSTR))
                writeRecord(groups[g], VID_VARSTR, VID_VARSTR);
            writeValuesExcept(groups[g], Except);
        }
        return;
    }
    case ColourGradientTid: {
        std::uint32_t gradient = 0;
        // A missing gradient, one of another size and any other value all count as without the
        // sensor's values.
        const bool withSensor = Obsidia5::getValueExact(output, VID_COLOUR_GRADIENT, &gradient, sizeof gradient) &&
                                gradient == GradientWithSensorValues;
        if (withSensor) {
            static constexpr std::uint16_t SensorExcept[] = {VID_NAME};
            static constexpr std::uint16_t OutputExcept[] = {VID_COLOUR_GRADIENT};
            writeValuesExcept(sensor, SensorExcept);
            writeValuesExcept(output, OutputExcept);
        }
        writeStandardRows(output);
        const std::vector<OB5_Item> groups = childrenOf(withSensor ? sensor : output, TID_GROUP);
        // Without groups even the count record is left out, unlike the branches above that write a
        // count of 0.
        if (!groups.empty()) {
            writeU16Record(VID_COUNT, count16(groups.size()));
            for (const OB5_Item group : groups)
                writeAllValues(group);
        }
        return;
    }
    default:
        writeStandardRows(output);
        return;
    }
}

// The output's groups choose texts and formats from the sensor's groups. The rows come last, after
// the sensor's own values.
void SetupBinaryWriter::writeErrorString(OB5_Item output, OB5_Item sensor)
{
    const std::vector<OB5_Item> groups = childrenOf(output, TID_GROUP);
    const std::vector<OB5_Item> sensorGroups = childrenOf(sensor, TID_GROUP);
    writeU16Record(VID_COUNT, count16(groups.size()));
    for (const OB5_Item group : groups) {
        // Counts from 0 into the sensor's groups; a missing number selects the first.
        const std::uint16_t index = u16Of(group, VID_IDNUM).value_or(0);
        // A number beyond the sensor's groups gives null, which writes no text and the default
        // format, so the group still has its format record.
        const OB5_Item sensorGroup = index < sensorGroups.size() ? sensorGroups[index] : nullptr;
        if (sensorGroup != nullptr && has(sensorGroup, VID_VARSTR))
            writeRecord(sensorGroup, VID_VARSTR, VID_VARSTR);
        if (sensorGroup != nullptr && has(sensorGroup, VID_FORMAT)) {
            writeRecord(sensorGroup, VID_FORMAT, VID_FORMAT);
        } else {
            // The display's default format: "#" with its zero.
            static constexpr std::uint8_t DefaultFormat[] = {2, '#', 0};
            m_image.writeU16(VID_FORMAT);
            m_image.write(DefaultFormat, sizeof DefaultFormat);
        }
    }
    if (has(sensor, VID_VARSTR))
        writeRecord(sensor, VID_VARSTR, VID_VARSTR);
    static constexpr std::uint16_t Except[] = {VID_NAME, VID_VARSTR};
    writeValuesExcept(sensor, Except);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (const RoleReference& ref : m_references->of(referencesOf(groups[g]))) {
            // Numbered as for CAN outputs: the group's index added to the role.
            if (writeNameRowText(ref.record))
                writeOutputRowAfterText(targetOf(ref), static_cast<std::uint16_t>(g + ref.role));
        }
    }
}

void SetupBinaryWriter::writeOutput(OB5_Item output)
{
    const LengthField section = beginLength(m_image);
    // Until a reference says otherwise the output is its own sensor and a bitmap, so writeSensor()
    // reads the picture from the output itself.
    std::uint16_t sensorTid = TID_BITMAP;
    OB5_Item sensor = output;
    // Listed role references show there are records; only an output without any is asked.
    if (referencesOf(output).count == 0 && OB5_getItemCount(output, TID_REFERENCE) == 0) {
        // Without references the item is a bitmap a gauge shows directly.
        writeU16Record(VID_OUTPUT_TYPE, BitmapType);
    } else {
        const std::span<const RoleReference> refs = m_references->of(referencesOf(output));
        sensorTid = sensorTidOf(refs);
        // A sensor that cannot be resolved leaves the output in its place, while the type still
        // follows the TID named by the reference.
        if (const OB5_Item target = sensorOf(refs); isLive(target))
            sensor = target;
        writeU16Record(VID_OUTPUT_TYPE, outputTypeForTid(sensorTid));
        // Ends with this block; what the functions below read from the output comes from the
        // engine again.
        const HoldValues hold(*this, output);
        writeRecord(output, VID_NAME, VID_NAME);
        static constexpr std::uint16_t Except[] = {VID_NAME, VID_OUTPUT_TYPE};
        writeValuesOf(output, Except, false, CanForms);
    }
    // An error string mixes records of the sensor and the output group by group, so it has one
    // function for both parts.
    if (sensorTid == TID_ERROR_STRING) {
        writeErrorString(output, sensor);
    } else {
        writeSensor(sensor, sensorTid);
        writeReferencePart(output, sensor, sensorTid);
    }
    m_image.writeU16(setupbinary::EndOfListId);
    patchLength(section);
}

// Runs after the main length is patched, so the tables lie behind it. Tables are numbered by their
// order as children, which is what the font addresses stored.
void SetupBinaryWriter::writeFontTables()
{
    const std::vector<OB5_Item> tables = childrenOf(m_setup, TID_FONT_TABLE);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        // Patching the addresses of the previous table has moved the position back into the image.
        m_image.seekEnd();
        while (m_image.position() % setupbinary::FontTableAlignment != 0)
            m_image.writeU8(0);
        const std::uint32_t offset = filePosition(m_image.position());
        readValue(tables[t], VID_DATA);
        m_image.write(m_read.data(), m_read.size());
        // Checks that the end of the table can still be expressed in 32 bits.
        filePosition(m_image.position());
        for (const FontAddress& address : m_fontAddresses) {
            if (address.table == t) {
                m_image.seek(address.offset);
                m_image.writeU32(offset);
            }
        }
    }
    m_image.seekEnd();
}

// False means there is nothing to export: no root, no display setup or no pages. Values that do
// not fit the format throw instead.
bool SetupBinaryWriter::build()
{
    m_root = OB5_getRoot(m_session.handle());
    m_setup = m_root != nullptr ? findDisplayRoot(m_root) : nullptr;
    if (m_setup == nullptr)
        return false;
    const std::vector<OB5_Item> pages = childrenOf(m_setup, TID_SCREEN_PAGES);
    if (pages.empty())
        return false;
    // The kinds must be there before the monitored sources, which look them up by position.
    collectConnectionKinds();
    collectMonitoredSources();
    // Most of what the pages use are the outputs, each listed once with its references:
    // their tables are made that size at once instead of growing step by step.
    const auto outputs = static_cast<std::size_t>(std::max(0, OB5_getItemCount(m_setup, TID_OUTPUT)));
    m_outputs.reserve(outputs);
    m_references->rangeOf.reserve(outputs);
    m_references->ranges.reserve(outputs);

    m_image.write(setupbinary::Magic.data(), setupbinary::MagicSize);
    const LengthField main = beginLength(m_image);
    writeU16Record(setupbinary::ConnectionsRecord, count16(m_connectionKinds.size()));
    const std::size_t backups = childrenOf(m_setup, TID_BACKUP).size();
    // The backups record is the one header count that is left out when it is zero.
    if (backups != 0)
        writeU16Record(setupbinary::BackupsRecord, count16(backups));
    writeU16Record(setupbinary::PagesRecord, count16(pages.size()));
    m_image.writeU16(setupbinary::OutputsRecord);
    // Taken after the id, at the two bytes that get the total once every list is complete.
    const std::size_t outputCountAt = m_image.position();
    m_image.writeU16(0);
    m_image.writeU16(setupbinary::EndOfListId);

    writeConnections();
    writeBackups();
    for (const OB5_Item page : pages)
        writePage(page);
    // Between pages and outputs by necessity: it starts from what the pages registered, and no
    // output row may be written before the lists stop growing.
    discover();
    // This order must match outputIndexOf() and the sum below, or the indexes would name the wrong
    // sections.
    for (const ItemIndexList* group : {&m_sources, &m_flags, &m_items}) {
        for (std::size_t i = 0; i < group->size(); ++i) {
            const OB5_Item item = group->items[i];
            if (group == &m_sources)
                writeSource(item);
            else if (group == &m_flags)
                writeFlag(item);
            else
                writeItem(item);
        }
    }
    for (std::size_t i = 0; i < m_outputs.size(); ++i)
        writeOutput(m_outputs.items[i]);
    // Closed here, while the position is at the end of the last output and before any seeking.
    patchLength(main);

    const std::size_t before = m_sources.size() + m_flags.size() + m_items.size();
    // Indexes run from 0 to total - 1; a gauge row reads 0x7FFF as no target, so the last
    // index must stay below it.
    const std::uint16_t total = countUpTo(before + m_outputs.size(), NoGaugeTarget);
    m_image.seek(outputCountAt);
    m_image.writeU16(total);
    // A gauge row knew only the position among the outputs: with 9 entries in the other lists,
    // position 5 becomes index 14.
    for (const IndexPatch& patch : m_indexPatches) {
        m_image.seek(patch.offset);
        m_image.writeU16(patch.position < 0 ? NoGaugeTarget : static_cast<std::uint16_t>(before + patch.position));
    }
    writeFontTables();
    return true;
}

// The image is complete in memory before the file is opened, so a failing build leaves a file
// already at that path untouched.
bool writeSetupBinary(const kelm::String& path, const Obsidia5::Session& session, ExportMessageSink* sink)
{
    SetupBinaryWriter writer(session, sink);
    if (!writer.build())
        return false;
    const std::span<const std::uint8_t> image = writer.image();
    kelm::TFileStream file(path, kelm::FileHandle::Write | kelm::FileHandle::Create);
    try {
        file.write(image.data(), image.size());
        file.close();
    } catch (...) {
        // Closed before the deletion, so that the half-written file can be removed; the caller
        // still gets the original exception.
        file.close();
        kelm::FileDelete(path);
        throw;
    }
    return true;
}
