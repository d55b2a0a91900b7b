// The C interface: values, texts and data blocks.

#include "ob5_call.h"
#include "ob5_datafile.h"
#include "ob5_registry.h"
#include "ob5_session.h"
#include "ob5_text.h"
#include "ob5_vidtable.h"

#include <obsidia5/obsidia5_walks.h>

#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

using ob5::Call;
using ob5::Node;
using ob5::Session;
using ob5::Value;

namespace {

// OB5_insertData keeps these two in step: the first holds a block's bytes, the second their number
// as a 4-byte integer. An empty block deletes both.
constexpr uint16_t kDataVid = 1063;
constexpr uint16_t kDataSizeVid = 1066;

// Kept apart from checkSize so that the message is only built when a size is refused.
[[noreturn]] void tooLarge(uint64_t size)
{
    ob5::fail(OB5_E_TOO_LARGE, "a value of " + std::to_string(size) + " bytes: a value holds at most 4294967295 bytes");
}

// Inline: every set passes here.
void checkSize(uint64_t size)
{
    // The limit also lets sizes that passed this check be returned as uint32_t without losing
    // bits.
    if (size > ob5::kMaxValueSize) [[unlikely]]
        tooLarge(size);
}

// Only a view: the caller's memory has to outlive the span.
std::span<const uint8_t> bytesOf(const void* data, size_t size)
{
    return {static_cast<const uint8_t*>(data), size};
}

// The number of bytes setValue stores when given a size of 0.
size_t implicitSize(uint16_t vid, const void* data)
{
    // A declared size of 0 means the type has no fixed length. Any other size is taken as it is,
    // so `data` must have that many readable bytes.
    if (const uint32_t declared = ob5::declaredSize(ob5::vidTypeCode(vid)))
        return declared;
    // Without a fixed length the data is taken for a zero-terminated string and the terminator is
    // stored with it: "abc" gives 4 bytes.
    return std::strlen(static_cast<const char*>(data)) + 1;
}

// The bytes a value write stores, after the checks every write makes of its arguments.
std::span<const uint8_t> writtenBytes(uint16_t vid, const void* data, size_t size)
{
    checkSize(size);
    // Null is refused even with a size of 0, because that size makes implicitSize read through the
    // pointer.
    if (!data)
        ob5::fail(OB5_E_INVALID_ARGUMENT, "null data");
    // A size of 0 asks for the implicit size, which is at least 1, so no empty value can be
    // written this way.
    const size_t stored = size != 0 ? size : implicitSize(vid, data);
    // The first check saw only the caller's size; a length measured by strlen has to pass as well.
    checkSize(stored);
    return bytesOf(data, stored);
}

// Stores a UTF-8 text with its terminator, which therefore counts towards the size limit and shows
// up in the value's size.
void setText(Node& node, uint16_t vid, std::string stored)
{
    stored.push_back('\0');
    checkSize(stored.size());
    node.session()->setValue(node, vid, bytesOf(stored.data(), stored.size()));
}

// Returns the length of the whole text in units of Char, without the terminator, however much
// fitted. "hello" with a capacity of 3 writes "hel" with no terminator and returns 5; with a
// capacity of 6 it writes all five and the terminator. A result equal to or above the capacity
// thus tells the caller that the buffer is not terminated.
template <class Text, class Char>
uint32_t copyText(const Text& text, Char* buffer, size_t capacity)
{
    // A null buffer is fine with a capacity of 0: nothing is written and the caller learns the
    // length to allocate for.
    if (!buffer && capacity > 0)
        ob5::fail(OB5_E_INVALID_ARGUMENT, "null buffer with a capacity of " + std::to_string(capacity));
    checkSize(text.size());
    const size_t n = std::min(text.size(), capacity);
    std::copy_n(text.data(), n, buffer);
    if (n < capacity)
        buffer[n] = Char{};
    return static_cast<uint32_t>(text.size());
}

// Reads a value as text in one of the two encodings the interface offers: `copy` puts the
// stored bytes' text into the buffer as copyText does.
template <class Char, class Copy>
uint32_t readText(const char* function, OB5_Item item, uint16_t vid, Char* buffer, size_t capacity, Copy copy)
{
    Call call(function);
    return call.answer<uint32_t>(0, [&]() -> uint32_t {
        const Node& node = call.item(item);
        const auto value = node.values.find(vid);
        // A missing value gives 0, just as an empty text does, but leaves the buffer untouched,
        // without even a terminator.
        if (!value)
            return 0;
        // `bytes` has to stay alive until `copy` is done, since the view handed over refers to it.
        const ob5::ValueBytes bytes = node.session()->access().bytes(*value);
        return copy(bytes.view(), buffer, capacity);
    });
}

// The bytes of a data record: a memory block (kind 8) or the content of a file (kind 2).
std::vector<uint8_t> dataRecordBytes(const OB5_Location& record)
{
    // The kind decides how `pointer` is read: as the bytes themselves or as a wide-character path.
    // For a file the record's size is not looked at.
    switch (record.kind) {
    case OB5_LOCATION_MEMORY: {
        checkSize(record.size);
        if (record.size > 0 && !record.pointer)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "a memory block of " + std::to_string(record.size) + " bytes at null");
        const auto bytes = bytesOf(record.pointer, record.size);
        return {bytes.begin(), bytes.end()};
    }
    case OB5_LOCATION_FILE:
        if (!record.pointer)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "a null file path");
        return ob5::readDataFile(ob5::text::utf8FromWide(static_cast<const wchar_t*>(record.pointer)));
    default:
        ob5::fail(OB5_E_INVALID_ARGUMENT, "data record kind " + std::to_string(record.kind) + " is not known");
    }
}

}

extern "C" {

int32_t OB5_vidType(uint16_t vid)
{
    return ob5::vidTypeCode(vid);
}

// The second argument is ignored. 0 stands for a type without a fixed size, the case in which
// implicitSize measures a string instead.
uint32_t OB5_vidSize(uint16_t vid, int32_t /*flag*/)
{
    return ob5::declaredSize(ob5::vidTypeCode(vid));
}

int32_t OB5_isVariableSize(uint16_t vid)
{
    return ob5::isVariableSizeCode(ob5::vidTypeCode(vid)) ? 1 : 0;
}

int32_t OB5_isLongVariableSize(uint16_t vid)
{
    return ob5::isLongVariableSizeCode(ob5::vidTypeCode(vid)) ? 1 : 0;
}

// With a size of 0 the type of the VID decides how many bytes are read from `data`; see
// implicitSize.
int32_t OB5_setValue(OB5_Item item, uint16_t vid, const void* data, size_t size)
{
    Call call("OB5_setValue");
    return call.status([&] {
        Node& node = call.item(item);
        node.session()->setValue(node, vid, writtenBytes(vid, data, size));
    });
}

// Writes the value in any case and reports whether the stored bytes became different. A change is
// reported only after a successful write, so a failed call leaves `*changed` at 0.
int32_t OB5_setValueNotingChange(OB5_Item item, uint16_t vid, const void* data, size_t size, int32_t* changed)
{
    // Done before the item is even looked up, so the caller finds a defined number when the handle
    // is refused.
    if (changed)
        *changed = 0;
    Call call("OB5_setValueNotingChange");
    return call.status([&] {
        Node& node = call.item(item);
        const auto bytes = writtenBytes(vid, data, size);
        const size_t stored = bytes.size();
        // Stays true when there was no value or one of another length, so only values of equal
        // size have their bytes compared. Going from 4 bytes to 5 needs no read at all.
        bool differs = true;
        if (const auto value = node.values.find(vid); value && value->size() == stored) {
            const ob5::ValueAccess& access = node.session()->access();
            // Bytes already in memory are compared in place; null here means they have to be
            // fetched through `access`.
            if (const uint8_t* held = access.memoryOf(*value)) {
                differs = std::memcmp(held, bytes.data(), stored) != 0;
            } else {
                // File bytes not read yet: a read that fails counts as a change, as it would
                // for a reader comparing through OB5_getValue.
                try {
                    differs = !std::ranges::equal(access.bytes(*value).span(), bytes);
                } catch (...) {
                    differs = true;
                }
            }
        }
        // The write must come after the comparison, which needs the old bytes.
        node.session()->setValue(node, vid, bytes);
        if (changed)
            *changed = differs ? 1 : 0;
    });
}

uint32_t OB5_getValue(OB5_Item item, uint16_t vid, void* buffer, size_t size)
{
    Call call("OB5_getValue");
    return call.answer<uint32_t>(0, [&]() -> uint32_t {
        const Node& node = call.item(item);
        const auto value = node.values.find(vid);
        // Checked before the buffer, so asking for a missing value with a null buffer gives 0 and
        // no error.
        if (!value)
            return 0;
        if (!buffer && size > 0)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "null buffer with a size of " + std::to_string(size));
        return node.session()->access().read(*value, 0, buffer, size);
    });
}

// Reads several values of one item while resolving the handle only once. A missing VID is no
// error: its entry keeps `copied` at 0 and the loop goes on. A failure ends the loop, with earlier
// entries filled and later ones still at 0.
int32_t OB5_getValues(OB5_Item item, OB5_ValueRead* reads, int32_t count)
{
    Call call("OB5_getValues");
    // Outside the call's body, so that the counts are cleared even when the item is refused. The
    // null and negative cases are skipped here and reported below.
    if (reads && count > 0) {
        for (int32_t at = 0; at < count; ++at)
            reads[at].copied = 0;
    }
    return call.status([&] {
        const Node& node = call.item(item);
        if (count < 0)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "a negative count of " + std::to_string(count));
        if (!reads && count > 0)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "null reads with a count of " + std::to_string(count));
        const ob5::ValueAccess& access = node.session()->access();
        for (int32_t at = 0; at < count; ++at) {
            OB5_ValueRead& read = reads[at];
            const auto value = node.values.find(read.vid);
            if (!value)
                continue;
            if (!read.buffer && read.size > 0)
                ob5::fail(OB5_E_INVALID_ARGUMENT, "null buffer with a size of " + std::to_string(read.size));
            read.copied = access.read(*value, 0, read.buffer, read.size);
        }
    });
}

uint32_t OB5_getValueSize(OB5_Item item, uint16_t vid)
{
    Call call("OB5_getValueSize");
    return call.answer<uint32_t>(0, [&] {
        const auto value = call.item(item).values.find(vid);
        return value ? value->size() : 0;
    });
}

// The handle is made from the node and the VID, not from the bytes. It is given out only if the
// value exists now, but OB5_readValue looks the value up again on each read.
OB5_Value OB5_valueHandle(OB5_Item item, uint16_t vid)
{
    Call call("OB5_valueHandle");
    return call.answer<OB5_Value>(nullptr, [&] {
        const Node& node = call.item(item);
        return node.values.find(vid) ? ob5::valueHandle(node, vid) : nullptr;
    });
}

int32_t OB5_deleteValue(OB5_Item item, uint16_t vid)
{
    Call call("OB5_deleteValue");
    return call.status([&] {
        Node& node = call.item(item);
        node.session()->deleteValue(node, vid);
    });
}

// Returns the number of values the item has, not the number copied: with 5 values and a capacity
// of 3, three VIDs are written and 5 is returned. A null buffer just asks for the count, and the
// capacity is then ignored.
int32_t OB5_getValueList(OB5_Item item, uint16_t* buffer, int32_t capacity)
{
    Call call("OB5_getValueList");
    return call.answer<int32_t>(0, [&] {
        const ob5::ValueTable& values = call.item(item).values;
        const auto count = static_cast<int32_t>(values.size());
        if (!buffer)
            return count;
        if (capacity < 0)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "a capacity of " + std::to_string(capacity));
        int32_t copied = 0;
        values.forEach([&](uint16_t vid, const Value&) {
            // Returning false ends the iteration. The test comes before the write, so a capacity
            // of 0 writes nothing.
            if (copied == capacity)
                return false;
            buffer[copied++] = vid;
            return true;
        });
        return count;
    });
}

int32_t OB5_insertData(OB5_Item item, const OB5_Location* block, int32_t mode)
{
    Call call("OB5_insertData");
    return call.status([&] {
        Node& node = call.item(item);
        if (!block)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "null data record");
        if (mode != 0)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "mode " + std::to_string(mode) + " is not known");
        // The whole block is fetched before the node is touched, so an unreadable file or a bad
        // record leaves the old data in place.
        const std::vector<uint8_t> bytes = dataRecordBytes(*block);
        Session& session = *node.session();
        // An empty block is stored as no block: both values go, rather than leaving a size of 0
        // behind.
        if (bytes.empty()) {
            session.deleteValue(node, kDataVid);
            session.deleteValue(node, kDataSizeVid);
            return;
        }
        const auto size = static_cast<uint32_t>(bytes.size());
        // Lowest byte first, spelled out by shifts so that the stored form does not depend on the
        // machine's byte order: 300 becomes 2C 01 00 00.
        const uint8_t sizeBytes[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                                      static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
        std::vector<std::pair<uint16_t, Value>> values;
        values.reserve(2);
        values.emplace_back(kDataVid, Value::copyOf(bytes));
        values.emplace_back(kDataSizeVid, Value::copyOf(sizeBytes));
        // Both values go to the session in one call, so the data and its size are handed over as a
        // pair.
        session.setValues(node, values);
    });
}

// Null means there is no such value, or that the call failed.
const void* OB5_getValuePtr(OB5_Item item, uint16_t vid)
{
    Call call("OB5_getValuePtr");
    return call.answer<const void*>(nullptr, [&]() -> const void* {
        const Node& node = call.item(item);
        const auto value = node.values.find(vid);
        return value ? node.session()->access().pin(*value) : nullptr;
    });
}

// Reads part of a value through a handle from OB5_valueHandle, starting at `offset`. Unlike
// OB5_getValue, a missing value is an error here, because the handle was given out for one that
// existed.
uint32_t OB5_readValue(OB5_Session session, OB5_Value value, uint64_t offset, void* dst, size_t count)
{
    Call call("OB5_readValue");
    return call.answer<uint32_t>(0, [&] {
        Session& s = call.session(session);
        uint16_t vid = 0;
        // valueItem also fills in `vid`, so it has to run before the lookup below.
        const Node& node = call.valueItem(value, vid);
        // The read goes through the access object of `s`, so the node has to belong to that very
        // session.
        if (node.session() != &s)
            ob5::fail(OB5_E_WRONG_SESSION, "the value handle belongs to another session");
        const auto v = node.values.find(vid);
        if (!v)
            ob5::fail(OB5_E_NOT_FOUND, "the item no longer has a value of VID " + std::to_string(vid));
        if (!dst && count > 0)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "null destination for " + std::to_string(count) + " bytes");
        return s.access().read(*v, offset, dst, count);
    });
}

// The hash covers the stored bytes alone, including a text's terminator, and neither the VID nor
// the item. Equal bytes therefore hash alike wherever they are. 0 is returned when there is no
// value.
uint64_t OB5_getValueHash(OB5_Item item, uint16_t vid)
{
    Call call("OB5_getValueHash");
    return call.answer<uint64_t>(0, [&]() -> uint64_t {
        const Node& node = call.item(item);
        const auto value = node.values.find(vid);
        if (!value)
            return 0;
        const ob5::ValueBytes bytes = node.session()->access().bytes(*value);
        return XXH3_64bits(bytes.span().data(), bytes.span().size());
    });
}

int32_t OB5_setUtf8(OB5_Item item, uint16_t vid, const char* text)
{
    Call call("OB5_setUtf8");
    return call.status([&] {
        Node& node = call.item(item);
        if (!text)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "null text");
        // The text goes through sanitizeUtf8 before it is stored, so the stored bytes can differ
        // from the ones passed in.
        setText(node, vid, ob5::text::sanitizeUtf8(text));
    });
}

int32_t OB5_setUtf16(OB5_Item item, uint16_t vid, const wchar_t* text)
{
    Call call("OB5_setUtf16");
    return call.status([&] {
        Node& node = call.item(item);
        if (!text)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "null text");
        // Nearly every text is a short ASCII one, whose UTF-8 form is its units as bytes:
        // stored from the stack, without a conversion or an allocation.
        std::array<uint8_t, 64> ascii;
        size_t n = 0;
        // Subtracting 1 in unsigned arithmetic tests both ends at once: 0 wraps to 0xFFFFFFFF and
        // stops the loop, 1 to 0x7F pass, and 0x80 gives 0x7F and stops it. The bound on `n` keeps
        // one place free for the terminator.
        while (n + 1 < ascii.size() && static_cast<uint32_t>(text[n]) - 1 < 0x7F) {
            ascii[n] = static_cast<uint8_t>(text[n]);
            ++n;
        }
        // True only if the loop stopped at the end of the text. With 63 ASCII characters `n` is 63
        // and all 64 bytes are stored; a longer text, or one with a character above 0x7F, is
        // converted from its start below.
        if (text[n] == L'\0') {
            ascii[n] = 0;
            node.session()->setValue(node, vid, std::span<const uint8_t>(ascii.data(), n + 1));
            return;
        }
        setText(node, vid, ob5::text::utf8FromWide(text));
    });
}

// Capacity and result count bytes of UTF-8, without the terminator.
uint32_t OB5_getUtf8(OB5_Item item, uint16_t vid, char* buffer, size_t capacity)
{
    return readText("OB5_getUtf8", item, vid, buffer, capacity, [](std::string_view stored, char* out, size_t room) {
        return copyText(ob5::text::utf8FromStored(stored), out, room);
    });
}

// Capacity and result count wchar_t units, not bytes.
uint32_t OB5_getUtf16(OB5_Item item, uint16_t vid, wchar_t* buffer, size_t capacity)
{
    // Nearly every name and label is ASCII: widened straight into the buffer.
    return readText("OB5_getUtf16", item, vid, buffer, capacity, [](std::string_view stored, wchar_t* out, size_t room) {
        // ASCII has one unit per character in both encodings, so copying the bytes into wide units
        // is the whole conversion and the length stays the same.
        if (const std::optional<std::string_view> ascii = ob5::text::asciiFromStored(stored))
            return copyText(*ascii, out, room);
        return copyText(ob5::text::wideFromStored(stored), out, room);
    });
}

// Calls the visitor for each variable-size value met on a pre-order walk from `start`. The visitor
// runs in the middle of the walk over the live nodes and tables, not over a copy of them.
int32_t OB5_visitVariableValues(OB5_Item start, OB5_ValueVisitor visit, void* context)
{
    Call call("OB5_visitVariableValues");
    return call.status([&] {
        Node& root = call.item(start);
        if (!visit)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "a null visitor");
        const ob5::ValueAccess& access = root.session()->access();
        ob5::forEachPreOrder(root, true, [&](Node& node) {
            const OB5_Item item = ob5::itemHandle(node);
            node.values.forEach([&](uint16_t vid, const Value& value) {
                // Returning true moves on to the next value; false would end this node's
                // iteration.
                if (!ob5::isAnyVariableSizeVid(vid))
                    return true;
                // Lives only for this one value, so the visitor must copy whatever it wants to
                // keep after it returns.
                const ob5::ValueBytes bytes = access.bytes(value);
                const std::span<const uint8_t> stored = bytes.span();
                visit(context, item, vid, stored.data(), static_cast<uint32_t>(stored.size()));
                return true;
            });
            return true;
        });
    });
}

// Passes on the values of this one item, of fixed and variable size alike, with the handle the
// caller gave. As in OB5_visitVariableValues, the bytes are meant for the duration of the
// visitor's call.
int32_t OB5_visitValues(OB5_Item item, OB5_ValueVisitor visit, void* context)
{
    Call call("OB5_visitValues");
    return call.status([&] {
        Node& node = call.item(item);
        if (!visit)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "a null visitor");
        const ob5::ValueAccess& access = node.session()->access();
        node.values.forEach([&](uint16_t vid, const Value& value) {
            const ob5::ValueBytes bytes = access.bytes(value);
            const std::span<const uint8_t> stored = bytes.span();
            visit(context, item, vid, stored.data(), static_cast<uint32_t>(stored.size()));
            return true;
        });
    });
}

// Looks up one VID in each of the children that `children(tid)` gives, in their order. Children
// without that value are passed over silently, so the visitor may be called fewer times than there
// are children, or not at all.
int32_t OB5_visitChildValues(OB5_Item item, uint16_t tid, uint16_t vid, OB5_ValueVisitor visit, void* context)
{
    Call call("OB5_visitChildValues");
    return call.status([&] {
        const Node& parent = call.item(item);
        if (!visit)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "a null visitor");
        const ob5::ValueAccess& access = parent.session()->access();
        const auto children = parent.children(tid);
        // The nodes are asked for some children ahead: most of a walk's time otherwise goes
        // to waiting for them one by one. A child's values and handle lie in its first 64
        // bytes, so only their lines are asked for: the rest of the node would only crowd
        // out the requests that matter.
        constexpr std::size_t kAhead = 6;
        const auto prefetchHead = [](const Node& node) {
            const auto* at = reinterpret_cast<const char*>(&node);
            __builtin_prefetch(at);
            // A node need not start on a cache line boundary, so its first 64 bytes can span two
            // lines; this asks for the one with the last byte.
            __builtin_prefetch(at + 63);
        };
        // Primes the window, since the main loop only asks for the child six places ahead. With 10
        // children this covers 0 to 5, and the loop's first four rounds ask for 6 to 9.
        for (std::size_t i = 0; i < children.size() && i < kAhead; ++i)
            prefetchHead(*children[i]);
        for (std::size_t i = 0; i < children.size(); ++i) {
            const Node* child = children[i].get();
            if (i + kAhead < children.size())
                prefetchHead(*children[i + kAhead]);
            const auto value = child->values.find(vid);
            if (!value)
                continue;
            const ob5::ValueBytes bytes = access.bytes(*value);
            const std::span<const uint8_t> stored = bytes.span();
            visit(context, ob5::itemHandle(*child), vid, stored.data(), static_cast<uint32_t>(stored.size()));
        }
    });
}

}
