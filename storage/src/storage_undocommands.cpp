/*
 * Applies undoable edits to storage items: a concrete command makes its change while it is
 * constructed and keeps what undo and redo need. Replays run between beginReplay, which puts the
 * proxy on the recorded path, and endReplay, which settles the revision; listeners are told
 * afterwards. Value commands keep old and new bytes, data and string commands swap one kept copy
 * with the item, and item commands keep positions or a serialized copy. The perform functions make
 * the same change without keeping anything for undo.
 */
#include "storage_undocommands.h"

#include "storage_error.h"
#include "storage_ids.h"
#include "storage_items.h"
#include "storage_undoproxy.h"
#include "storage_undosuspension.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <typeinfo>
#include <utility>

using Obsidia5::LegacySession;

namespace {

// The location borrows data, which must outlive the engine calls that use it. It serves as the
// source for opening and inserting and as the destination when a session is saved to memory.
OB5_Location memoryLocation(const void* data, std::size_t size)
{
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = size;
    location.pointer = data;
    return location;
}

// An absent value leaves out with size 0, which writeValue takes as a delete. That is how undo
// removes a value that was not there before.
void readValueBytes(OB5_Item item, std::uint16_t vid, UndoValueBytes& out)
{
    out.clear();
    if (!OB5_valueHandle(item, vid))
        return;
    const std::uint32_t size = OB5_getValueSize(item, vid);
    const std::uint32_t copied = OB5_getValue(item, vid, out.resize(size), size);
    // Cut to what was really copied, so a short read leaves no unwritten tail in the saved bytes.
    out.resize(std::min(size, copied));
}

// Whether the value's stored bytes differ from these (size 0: whether it holds any), with
// one read where the old bytes are not kept: they are read one byte past the new size, so an
// old value of another size shows as a read of another length.
bool storedBytesDiffer(OB5_Item item, std::uint16_t vid, const void* data, std::size_t size)
{
    if (size == 0)
        return OB5_getValueSize(item, vid) != 0;
    std::array<std::uint8_t, 64> near;
    std::vector<std::uint8_t> far;
    std::uint8_t* old = near.data();
    // One byte more than size is needed: 63 bytes read 64 and fit the array, 64 bytes read 65 and
    // go to the heap.
    if (size >= near.size()) {
        far.resize(size + 1);
        old = far.data();
    }
    const std::uint32_t read = OB5_getValue(item, vid, old, size + 1);
    // The length is tested first, so memcmp only looks at bytes the engine has filled.
    return read != size || std::memcmp(old, data, size) != 0;
}

// size 0 deletes the value.
void writeValue(ObsidiaUndoProxy& proxy, std::uint16_t vid, const void* data, std::size_t size)
{
    OB5_Item item = proxy.currentItem();
    // The local lives to the end of the function, so it spans the engine call on either branch.
    const ObsidiaUndoSuspension suspension(item);
    if (size == 0) {
        if (OB5_deleteValue(item, vid) != OB5_OK)
            throw ObsidiaError(proxy.session());
    } else if (OB5_setValue(item, vid, data, size) != OB5_OK) {
        throw ObsidiaError(L"ObsidiaUndoCmdInsertValue: failed", proxy.session());
    }
}

void appendChildren(ObsidiaUndoProxy& proxy, OB5_Item parent, std::uint16_t tid, std::uint16_t count)
{
    const ObsidiaUndoSuspension suspension(parent);
    if (OB5_appendItems(parent, tid, count) != OB5_OK)
        throw ObsidiaError(proxy.session());
}

} // namespace

// ---- UndoValueBytes ----

void UndoValueBytes::assign(const void* data, std::size_t size)
{
    // Size 0 must not reach memcpy, as data may be null then: the delete command passes exactly
    // that.
    if (size != 0)
        std::memcpy(resize(size), data, size);
    else
        clear();
}

// Uses the inline array up to InlineCapacity and the heap block above it, with m_size telling
// which one is live. Shrinking keeps the bytes that remain, but growing from the inline array to
// the heap does not carry the old bytes over, so the caller has to fill the buffer after such a
// growth.
std::uint8_t* UndoValueBytes::resize(std::size_t size)
{
    if (size > InlineCapacity) {
        // Shrinking inside the heap block keeps the bytes already there.
        m_heap.resize(size);
        m_size = size;
        return m_heap.data();
    }
    // m_size still holds the old size here and shows that the live bytes are in the heap block, so
    // it may only be updated after this copy. The new size is at most InlineCapacity, so the copy
    // stays inside both buffers.
    if (m_size > InlineCapacity)
        std::copy_n(m_heap.data(), size, m_inline.data());
    m_size = size;
    return m_inline.data();
}

bool operator==(const UndoValueBytes& a, const UndoValueBytes& b)
{
    // Equal sizes are established first, so the comparison cannot run past the end of b.
    return a.size() == b.size() && std::equal(a.data(), a.data() + a.size(), b.data());
}

// ---- ObsidiaUndoCmd ----

ObsidiaUndoCmd::ObsidiaUndoCmd(ObsidiaUndoProxy& proxy)
    : m_proxy(&proxy), m_path(proxy.currentPath()), m_revision(proxy.revision()), m_redoRevision(m_revision)
{
}

// The default for commands that do not compare old and new state; the value, string and move
// commands answer for themselves.
bool ObsidiaUndoCmd::hasEffect() const
{
    return true;
}

// Announces the change before the proxy moves, then answers the item at the recorded path. The
// value ids and child positions a command keeps are relative to that item, so a replay has to
// start here.
OB5_Item ObsidiaUndoCmd::beginReplay()
{
    m_proxy->beforeChange.emit();
    m_proxy->positionOn(m_path);
    return m_proxy->currentItem();
}

// Gives the proxy the revision that belongs to the state just reached. While the count of
// unrecorded changes is the one this command knows, its two stored revisions still name the states
// before and after it, and the matching one is set again.
void ObsidiaUndoCmd::endReplay(bool redo)
{
    ObsidiaUndoProxy& proxy = *m_proxy;
    if (m_unrecordedChanges == proxy.unrecordedChanges()) {
        proxy.setRevision(redo ? m_redoRevision : m_revision);
    } else {
        // Otherwise the state reached is a new one, and both ends are recorded afresh. If the
        // proxy stands at 7 and an undo takes 8, m_revision becomes 8 and m_redoRevision 7, so a
        // redo straight afterwards returns to 7.
        const std::int64_t left = proxy.revision();
        const std::int64_t reached = proxy.takeNewRevision();
        m_revision = redo ? left : reached;
        m_redoRevision = redo ? reached : left;
        m_unrecordedChanges = proxy.unrecordedChanges();
    }
    proxy.afterChange.emit();
}

// ---- ObsidiaUndoCmdInsertValue, ObsidiaUndoCmdDeleteValue ----

ObsidiaUndoCmdInsertValue::ObsidiaUndoCmdInsertValue(ObsidiaUndoProxy& proxy, std::uint16_t vid, const void* data,
                                                     std::size_t size)
    : ObsidiaUndoCmd(proxy), m_vid(vid)
{
    // The old bytes have to be read before the write replaces them. The new ones are copied, since
    // redo needs them after the caller's data may be gone.
    readValueBytes(proxy.currentItem(), vid, m_oldBytes);
    m_newBytes.assign(data, size);
    write(m_newBytes);
}

// Makes the set or delete without saving the old bytes and answers whether the stored value
// changed.
bool ObsidiaUndoCmdInsertValue::perform(ObsidiaUndoProxy& proxy, std::uint16_t vid, const void* data,
                                        std::size_t size)
{
    OB5_Item item = proxy.currentItem();
    if (size == 0) {
        // Asked before the delete, after which the old bytes could no longer be looked at.
        const bool changed = storedBytesDiffer(item, vid, data, size);
        writeValue(proxy, vid, data, size);
        return changed;
    }
    // The engine compares in place while it writes: most writes go this way (every one of a
    // setup built for an import), and a read of the old bytes first cost as much again.
    std::int32_t changed = 0;
    const ObsidiaUndoSuspension suspension(item);
    if (OB5_setValueNotingChange(item, vid, data, size, &changed) != OB5_OK)
        throw ObsidiaError(L"ObsidiaUndoCmdInsertValue: failed", proxy.session());
    return changed != 0;
}

// Serves the constructor and both replay directions; empty bytes delete the value.
void ObsidiaUndoCmdInsertValue::write(const UndoValueBytes& bytes)
{
    writeValue(proxyRef(), m_vid, bytes.data(), bytes.size());
}

void ObsidiaUndoCmdInsertValue::replay(bool redo)
{
    beginReplay();
    write(redo ? m_newBytes : m_oldBytes);
    endReplay(redo);
    // Listeners are called after endReplay, so they find both the value and the revision already
    // in place.
    proxyRef().notifyListeners([this](ObsidiaUndoListener& listener) { listener.valueChanged(path(), m_vid); });
}

void ObsidiaUndoCmdInsertValue::redo()
{
    replay(true);
}

void ObsidiaUndoCmdInsertValue::undo()
{
    replay(false);
}

bool ObsidiaUndoCmdInsertValue::mergeWith(kelm::Command* other)
{
    // Exactly a set: a set never absorbs a delete, whose undo must bring the value back.
    if (!other || typeid(*other) != typeid(ObsidiaUndoCmdInsertValue))
        return false;
    const auto& earlier = static_cast<const ObsidiaUndoCmdInsertValue&>(*other);
    if (!sameTarget(earlier) || earlier.m_vid != m_vid)
        return false;
    // This command is the later of the two: it keeps its own new bytes and takes over the earlier
    // old ones. A change from 1 to 2 followed by one from 2 to 3 becomes 1 to 3, and a single undo
    // returns to 1.
    m_oldBytes = earlier.m_oldBytes;
    absorbRevision(earlier);
    return true;
}

kelm::String ObsidiaUndoCmdInsertValue::text() const
{
    return kelm::translate(L"Set Value (%0)").arg(m_vid);
}

// Compares the two ends, not the steps between: after a merge of 1 to 2 and 2 to 1 both sides are
// equal and nothing counts as changed.
bool ObsidiaUndoCmdInsertValue::hasEffect() const
{
    return !(m_oldBytes == m_newBytes);
}

// A delete is a set of no bytes: the base reads the old value, then its empty new bytes make the
// write a delete. Redo and undo need nothing more, and the separate type is what the typeid test
// in mergeWith tells apart from a set.
ObsidiaUndoCmdDeleteValue::ObsidiaUndoCmdDeleteValue(ObsidiaUndoProxy& proxy, std::uint16_t vid)
    : ObsidiaUndoCmdInsertValue(proxy, vid, nullptr, 0)
{
}

kelm::String ObsidiaUndoCmdDeleteValue::text() const
{
    return kelm::translate(L"Delete Value (%0)").arg(vid());
}

// ---- ObsidiaUndoCmdInsertData ----

namespace {

// Writes a data block, or deletes it with its size when empty. The engine's refusal is
// checked: a write that did not happen must not be recorded as done.
void writeDataBlock(ObsidiaUndoProxy& proxy, const void* data, std::size_t size)
{
    OB5_Item item = proxy.currentItem();
    const ObsidiaUndoSuspension suspension(item);
    if (size == 0) {
        // The first refusal ends the condition, so the size value is not touched when the data
        // could not be deleted.
        if (OB5_deleteValue(item, VID_DATA) != OB5_OK
            || OB5_deleteValue(item, VID_DATA_SIZE) != OB5_OK)
            throw ObsidiaError(L"ObsidiaUndoCmdInsertData: failed", proxy.session());
        return;
    }
    const OB5_Location location = memoryLocation(data, size);
    if (OB5_insertData(item, &location, 0) != OB5_OK)
        throw ObsidiaError(L"ObsidiaUndoCmdInsertData: failed", proxy.session());
}

void writeDataBlock(ObsidiaUndoProxy& proxy, const std::vector<std::uint8_t>& block)
{
    writeDataBlock(proxy, block.data(), block.size());
}

} // namespace

ObsidiaUndoCmdInsertData::ObsidiaUndoCmdInsertData(ObsidiaUndoProxy& proxy, std::uint32_t size, const void* data)
    : ObsidiaUndoCmd(proxy), m_size(size)
{
    // The block is copied before the item is read or written, so data may even point into the
    // content being replaced.
    std::vector<std::uint8_t> block;
    if (size != 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        block.assign(bytes, bytes + size);
    }
    // Only the old block is kept. The new one lives in the item, and undo reads it back from there
    // before overwriting it.
    proxy.readData(m_data);
    writeDataBlock(proxy, block);
}

// Hands the caller's bytes to the engine without copying them or reading the old block, so it has
// no answer on whether the content changed.
void ObsidiaUndoCmdInsertData::perform(ObsidiaUndoProxy& proxy, std::uint32_t size, const void* data)
{
    writeDataBlock(proxy, data, size);
}

// Undo and redo are the same exchange, because m_data holds whichever block is not in the item at
// the moment.
void ObsidiaUndoCmdInsertData::swap()
{
    std::vector<std::uint8_t> current;
    proxyRef().readData(current);
    writeDataBlock(proxyRef(), m_data);
    // Replaced only after the write succeeded; when the engine refuses, m_data still holds the
    // block that was to be written.
    m_data = std::move(current);
}

void ObsidiaUndoCmdInsertData::redo()
{
    beginReplay();
    swap();
    endReplay(true);
    proxyRef().notifyListeners(
        [this](ObsidiaUndoListener& listener) { listener.valueChanged(path(), VID_DATA); });
}

void ObsidiaUndoCmdInsertData::undo()
{
    beginReplay();
    swap();
    endReplay(false);
    proxyRef().notifyListeners(
        [this](ObsidiaUndoListener& listener) { listener.valueChanged(path(), VID_DATA); });
}

kelm::String ObsidiaUndoCmdInsertData::text() const
{
    return kelm::translate(L"Insert Data (%0 bytes)").arg(m_size);
}

// ---- ObsidiaUndoCmdInsertString and its three forms ----

ObsidiaUndoCmdInsertString::ObsidiaUndoCmdInsertString(ObsidiaUndoProxy& proxy, std::uint16_t vid)
    : ObsidiaUndoCmd(proxy), m_vid(vid), m_existed(OB5_valueHandle(proxy.currentItem(), vid) != nullptr)
{
}

void ObsidiaUndoCmdInsertString::redo()
{
    OB5_Item item = beginReplay();
    swapValue(item);
    endReplay(true);
    proxyRef().notifyListeners([this](ObsidiaUndoListener& listener) { listener.valueChanged(path(), m_vid); });
}

// The swap runs even when the value did not exist before: it saves the new text for a later redo
// and writes the empty old one. The value left by that is then deleted, so the item ends without
// it, as it began.
void ObsidiaUndoCmdInsertString::undo()
{
    OB5_Item item = beginReplay();
    swapValue(item);
    const ObsidiaUndoSuspension suspension(item);
    if (!m_existed && OB5_deleteValue(item, m_vid) != OB5_OK)
        throw ObsidiaError(proxyRef().session());
    endReplay(false);
    proxyRef().notifyListeners([this](ObsidiaUndoListener& listener) { listener.valueChanged(path(), m_vid); });
}

kelm::String ObsidiaUndoCmdInsertString::text() const
{
    return kelm::translate(L"Insert String");
}

// Creating a value is an effect even with an empty text, where old and new text compare equal.
bool ObsidiaUndoCmdInsertString::hasEffect() const
{
    return m_changed || !m_existed;
}

// Self is matched exactly, so raw, UTF-8 and UTF-16 commands do not merge with one another even on
// the same value id. On a match the presence flag and the revision are already taken over, and the
// calling form only has to fetch the earlier text; a null answer leaves this command unchanged.
template <class Self>
const Self* ObsidiaUndoCmdInsertString::mergeCandidate(kelm::Command* other)
{
    if (!other || typeid(*other) != typeid(Self))
        return nullptr;
    const auto& earlier = static_cast<const Self&>(*other);
    if (!sameTarget(earlier) || earlier.m_vid != m_vid)
        return nullptr;
    // The earlier command saw the state before the pair: had it created the value, undoing
    // the pair must remove the value again rather than leave it empty.
    m_existed = earlier.m_existed;
    absorbRevision(earlier);
    return &earlier;
}

namespace {

// The shared step of the three string forms: read the old text, write the new one, and
// throw when the engine refused the write.
template <class Text, class Read, class Write>
Text exchangeText(ObsidiaUndoProxy& proxy, OB5_Item item, std::uint16_t vid, const Text& text, Read read,
                  Write write)
{
    // The old text reaches the caller only after a successful write, so a throw during a replay
    // leaves the command's m_text as it was.
    Text old;
    read(item, vid, old);
    const ObsidiaUndoSuspension suspension(item);
    if (write(item, vid, text.c_str()) != OB5_OK)
        throw ObsidiaError(proxy.session());
    return old;
}

std::int32_t writeRaw(OB5_Item item, std::uint16_t vid, const char* text)
{
    // The text's length is not passed on; a size argument of 0 leaves the size to the engine.
    return OB5_setValue(item, vid, text, 0);
}

// The constructors' steps in their order (presence, old text, write), without a copy of the
// new text; answers what hasEffect would.
template <class Char, class Read, class Write>
bool writeTextInPlace(ObsidiaUndoProxy& proxy, std::uint16_t vid, const Char* text, Read read, Write write)
{
    OB5_Item item = proxy.currentItem();
    // The read answers whether the value is there.
    std::basic_string<Char> old;
    const bool existed = read(item, vid, old);
    const ObsidiaUndoSuspension suspension(item);
    if (write(item, vid, text) != OB5_OK)
        throw ObsidiaError(proxy.session());
    // An absent value reads as an empty text, so comparing alone would call the creation of an
    // empty value no change.
    return !existed || old != text;
}

// getUtf8 has more than one form.
const auto readUtf8 = static_cast<bool (*)(OB5_Item, std::uint16_t, std::string&)>(Obsidia5::getUtf8);

} // namespace

// m_text brings the new text into the write and holds the old one when the constructor is done. A
// null text is treated as an empty one, so it writes an empty value and does not delete.
ObsidiaUndoCmdInsertStringRaw::ObsidiaUndoCmdInsertStringRaw(ObsidiaUndoProxy& proxy, std::uint16_t vid,
                                                             const char* text)
    : ObsidiaUndoCmdInsertString(proxy, vid), m_text(text ? text : "")
{
    std::string old = exchangeText(proxy, proxy.currentItem(), vid, m_text, Obsidia5::getRawString, writeRaw);
    // Has to be decided before the move below, the last point where both texts are at hand.
    m_changed = old != m_text;
    m_text = std::move(old);
}

bool ObsidiaUndoCmdInsertStringRaw::perform(ObsidiaUndoProxy& proxy, std::uint16_t vid, const char* text)
{
    return writeTextInPlace(proxy, vid, text ? text : "", Obsidia5::getRawString, writeRaw);
}

bool ObsidiaUndoCmdInsertStringRaw::mergeWith(kelm::Command* other)
{
    const auto* earlier = mergeCandidate<ObsidiaUndoCmdInsertStringRaw>(other);
    if (!earlier)
        return false;
    // In an applied command m_text is the text to go back to. After a to b and b to c it becomes
    // a, while c stays in the item until undo reads it from there.
    m_text = earlier->m_text;
    return true;
}

void ObsidiaUndoCmdInsertStringRaw::swapValue(OB5_Item item)
{
    // The text just read becomes the one the opposite replay will write.
    m_text = exchangeText(proxyRef(), item, m_vid, m_text, Obsidia5::getRawString, writeRaw);
}

// Proceeds as the raw form does, but through the UTF-8 calls. The old text is read first, and that
// read throws std::domain_error for VID_VERSION, so nothing has been written by then.
ObsidiaUndoCmdInsertStringUTF8::ObsidiaUndoCmdInsertStringUTF8(ObsidiaUndoProxy& proxy, std::uint16_t vid,
                                                               const char* text)
    : ObsidiaUndoCmdInsertString(proxy, vid), m_text(text ? text : "")
{
    std::string old = exchangeText(proxy, proxy.currentItem(), vid, m_text,
                                   readUtf8, OB5_setUtf8);
    m_changed = old != m_text;
    m_text = std::move(old);
}

bool ObsidiaUndoCmdInsertStringUTF8::perform(ObsidiaUndoProxy& proxy, std::uint16_t vid, const char* text)
{
    return writeTextInPlace(proxy, vid, text ? text : "", readUtf8, OB5_setUtf8);
}

bool ObsidiaUndoCmdInsertStringUTF8::mergeWith(kelm::Command* other)
{
    const auto* earlier = mergeCandidate<ObsidiaUndoCmdInsertStringUTF8>(other);
    if (!earlier)
        return false;
    m_text = earlier->m_text;
    return true;
}

void ObsidiaUndoCmdInsertStringUTF8::swapValue(OB5_Item item)
{
    m_text = exchangeText(proxyRef(), item, m_vid, m_text,
                          readUtf8, OB5_setUtf8);
}

ObsidiaUndoCmdInsertStringUTF16::ObsidiaUndoCmdInsertStringUTF16(ObsidiaUndoProxy& proxy, std::uint16_t vid,
                                                                 const wchar_t* text)
    : ObsidiaUndoCmdInsertString(proxy, vid), m_text(text ? text : L"")
{
    // The old text stays in wide characters, so undo writes it back through the same UTF-16 call
    // without a conversion.
    std::wstring old = exchangeText(proxy, proxy.currentItem(), vid, m_text, Obsidia5::getUtf16, OB5_setUtf16);
    m_changed = old != m_text;
    m_text = std::move(old);
}

bool ObsidiaUndoCmdInsertStringUTF16::perform(ObsidiaUndoProxy& proxy, std::uint16_t vid, const wchar_t* text)
{
    return writeTextInPlace(proxy, vid, text ? text : L"", Obsidia5::getUtf16, OB5_setUtf16);
}

bool ObsidiaUndoCmdInsertStringUTF16::mergeWith(kelm::Command* other)
{
    const auto* earlier = mergeCandidate<ObsidiaUndoCmdInsertStringUTF16>(other);
    if (!earlier)
        return false;
    m_text = earlier->m_text;
    return true;
}

void ObsidiaUndoCmdInsertStringUTF16::swapValue(OB5_Item item)
{
    m_text = exchangeText(proxyRef(), item, m_vid, m_text, Obsidia5::getUtf16, OB5_setUtf16);
}

// ---- ObsidiaUndoCmdAppendItem ----

ObsidiaUndoCmdAppendItem::ObsidiaUndoCmdAppendItem(ObsidiaUndoProxy& proxy, std::uint16_t tid)
    : ObsidiaUndoCmd(proxy), m_tid(tid)
{
    // Redo appends and undo removes m_count children, so the number appended here has to be that
    // same one.
    appendChildren(proxy, proxy.currentItem(), tid, m_count);
}

void ObsidiaUndoCmdAppendItem::perform(ObsidiaUndoProxy& proxy, std::uint16_t tid)
{
    appendChildren(proxy, proxy.currentItem(), tid, 1);
}

void ObsidiaUndoCmdAppendItem::redo()
{
    OB5_Item parent = beginReplay();
    appendChildren(proxyRef(), parent, m_tid, m_count);
    // Counted after the append, when the new children are the last ones: with 5 in all and m_count
    // 2 the range is 3 to 4.
    const std::int32_t n = OB5_getItemCount(parent, m_tid);
    endReplay(true);
    const ItemRange range{m_tid, n - m_count, n - 1};
    proxyRef().notifyListeners([&](ObsidiaUndoListener& listener) { listener.itemsInserted(path(), range); });
}

void ObsidiaUndoCmdAppendItem::undo()
{
    OB5_Item parent = beginReplay();
    const std::int32_t n = OB5_getItemCount(parent, m_tid);
    // Fewer children than this command added means the item is not in the state it left behind, so
    // it stops before deleting any.
    if (n < m_count)
        throw kelm::InternalException(kelm::translate(L"ObsidiaUndoCmdAppendItem: Unexpected item count for %0")
                                          .arg(m_tid));
    const ObsidiaUndoSuspension suspension(parent);
    // Goes from the last child down, so a deletion does not shift the ones still to come: with n 5
    // and m_count 2 it takes 4, then 3.
    for (std::int32_t index = n - 1; index >= n - m_count; --index) {
        OB5_Item child = OB5_getItem(parent, m_tid, index);
        // A child that cannot be deleted is logged, and the loop goes on with the next.
        if (!child || OB5_deleteItem(child) != OB5_OK)
            Obsidia5::logItemDeleteFailure(m_tid, index);
    }
    endReplay(false);
    // n is still the count from before the deletions, so the range names the positions the
    // children had.
    const ItemRange range{m_tid, n - m_count, n - 1};
    proxyRef().notifyListeners([&](ObsidiaUndoListener& listener) { listener.itemsRemoved(path(), range); });
}

kelm::String ObsidiaUndoCmdAppendItem::text() const
{
    return kelm::translate(L"Insert Items (%0)").arg(m_tid);
}

// ---- ObsidiaUndoCmdSerialized ----

ObsidiaUndoCmdSerialized::ObsidiaUndoCmdSerialized(ObsidiaUndoProxy& proxy, std::uint16_t tid)
    : ObsidiaUndoCmd(proxy), m_tid(tid)
{
}

// Copies the proxy's current item into a temporary session and saves that session to m_buffer. The
// caller has to make the wanted item current first.
void ObsidiaUndoCmdSerialized::serialize()
{
    LegacySession fresh;
    if (!OB5_copyItem(proxyRef().currentItem(), OB5_getRoot(fresh.handle())))
        throw ObsidiaError(proxyRef().session());
    const std::uint64_t size = OB5_saveSize(fresh.handle(), nullptr);
    // Asks for at least double the capacity, so that repeated use seldom reallocates: from 100, a
    // size of 120 reserves 200 and a size of 300 reserves 300.
    if (m_buffer.capacity() < size)
        m_buffer.reserve(std::max<std::uint64_t>(2 * m_buffer.capacity(), size));
    m_buffer.resize(size);
    // Built after the resize, because it holds the buffer's pointer and size.
    OB5_Location location = memoryLocation(m_buffer.data(), m_buffer.size());
    if (fresh.save(location) != OB5_OK)
        throw ObsidiaError(fresh);
}

void ObsidiaUndoCmdSerialized::deserialize()
{
    LegacySession fresh;
    // The buffer is opened before the target item is touched, so one that does not open leaves the
    // tree as it was.
    if (fresh.open(memoryLocation(m_buffer.data(), m_buffer.size())) != OB5_OK)
        throw ObsidiaError(L"Obsidia failed to open buffer.", fresh);
    proxyRef().positionOn(path());
    const ObsidiaUndoSuspension suspension(proxyRef().currentItem());
    if (!OB5_copyItem(OB5_getRoot(fresh.handle()), proxyRef().currentItem()))
        throw ObsidiaError(proxyRef().session());
    // Emptied only once the copy has succeeded; until then it is the sole record of the item.
    m_buffer.clear();
}

// serialize works on the proxy's current item, so the child is made current for it. The parent is
// put back before the deletion, or the proxy would be left on a deleted item. Saving comes first,
// so a failure there throws with the child still in the tree.
void ObsidiaUndoCmdSerialized::serializeAndDelete(OB5_Item parent, OB5_Item child)
{
    ObsidiaUndoProxy& owner = proxyRef();
    owner.setCurrentItem(child);
    serialize();
    owner.setCurrentItem(parent);
    const ObsidiaUndoSuspension suspension(child);
    if (OB5_deleteItem(child) != OB5_OK)
        throw ObsidiaError(owner.session());
}

// ---- ObsidiaUndoCmdInsertItemFrom ----

ObsidiaUndoCmdInsertItemFrom::ObsidiaUndoCmdInsertItemFrom(ObsidiaUndoProxy& proxy, OB5_Item source)
    : ObsidiaUndoCmdSerialized(proxy, OB5_getTid(source, nullptr))
{
    // Nothing is serialized yet: the inserted copy is in the tree, and undo saves it just before
    // removing it.
    const ObsidiaUndoSuspension suspension(proxy.currentItem());
    if (!OB5_copyItem(source, proxy.currentItem()))
        throw ObsidiaError(proxy.session());
}

void ObsidiaUndoCmdInsertItemFrom::redo()
{
    OB5_Item parent = beginReplay();
    deserialize();
    // The restored item is the last of its type, so the count after the copy gives its position as
    // n - 1.
    const std::int32_t n = OB5_getItemCount(parent, m_tid);
    endReplay(true);
    const ItemRange range{m_tid, n - 1, n - 1};
    proxyRef().notifyListeners([&](ObsidiaUndoListener& listener) { listener.itemsInserted(path(), range); });
}

void ObsidiaUndoCmdInsertItemFrom::undo()
{
    OB5_Item parent = beginReplay();
    proxyRef().invalidatePath();
    const std::int32_t n = OB5_getItemCount(parent, m_tid);
    // The item is found by position alone, as the last of its type, so later changes to these
    // children must have been undone first.
    OB5_Item child = OB5_getItem(parent, m_tid, n - 1);
    if (!child)
        throw ObsidiaError(L"Obsidia failed to open redo buffer.", proxyRef().session());
    serializeAndDelete(parent, child);
    endReplay(false);
    const ItemRange range{m_tid, n - 1, n - 1};
    proxyRef().notifyListeners([&](ObsidiaUndoListener& listener) { listener.itemsRemoved(path(), range); });
}

kelm::String ObsidiaUndoCmdInsertItemFrom::text() const
{
    return kelm::translate(L"Insert Item (%0)").arg(m_tid);
}

// ---- ObsidiaUndoCmdDeleteItem ----

ObsidiaUndoCmdDeleteItem::ObsidiaUndoCmdDeleteItem(ObsidiaUndoProxy& proxy, std::uint16_t tid, std::int32_t index)
    : ObsidiaUndoCmdSerialized(proxy, tid), m_index(index)
{
    deleteChild();
}

// Shared by the constructor and redo. The child is serialized anew each time, since undo empties
// the buffer when it restores the item.
void ObsidiaUndoCmdDeleteItem::deleteChild()
{
    ObsidiaUndoProxy& owner = proxyRef();
    owner.invalidatePath();
    OB5_Item parent = owner.currentItem();
    OB5_Item child = OB5_getItem(parent, m_tid, m_index);
    if (!child)
        throw ObsidiaError(owner.session());
    serializeAndDelete(parent, child);
}

void ObsidiaUndoCmdDeleteItem::redo()
{
    beginReplay();
    deleteChild();
    endReplay(true);
    const ItemRange range{m_tid, m_index, m_index};
    proxyRef().notifyListeners([&](ObsidiaUndoListener& listener) { listener.itemsRemoved(path(), range); });
}

void ObsidiaUndoCmdDeleteItem::undo()
{
    OB5_Item parent = beginReplay();
    // Counted before the copy, so the restored child arrives at index n. With 4 children left and
    // m_index 1, it comes in at 4 and is then moved to 1.
    const std::int32_t n = OB5_getItemCount(parent, m_tid);
    deserialize();
    // The suspension inside deserialize ended when it returned, so the move needs one of its own.
    const ObsidiaUndoSuspension suspension(parent);
    if (OB5_getItem(parent, m_tid, n) && OB5_moveItem(parent, m_tid, n, m_index) != OB5_OK)
        throw ObsidiaError(proxyRef().session());
    endReplay(false);
    const ItemRange range{m_tid, m_index, m_index};
    proxyRef().notifyListeners([&](ObsidiaUndoListener& listener) { listener.itemsInserted(path(), range); });
}

kelm::String ObsidiaUndoCmdDeleteItem::text() const
{
    return kelm::translate(L"Delete Item (%0)").arg(m_tid);
}

// ---- ObsidiaUndoCmdMoveItem ----

ObsidiaUndoCmdMoveItem::ObsidiaUndoCmdMoveItem(ObsidiaUndoProxy& proxy, std::uint16_t tid, std::uint16_t from,
                                               std::uint16_t to)
    : ObsidiaUndoCmd(proxy), m_tid(tid), m_from(from), m_to(to)
{
    move(from, to);
}

// Positions count among the children of type m_tid below the current item. Undo passes the same
// pair reversed: a move from 1 to 4 is taken back by one from 4 to 1.
void ObsidiaUndoCmdMoveItem::move(std::uint16_t from, std::uint16_t to)
{
    ObsidiaUndoProxy& owner = proxyRef();
    OB5_Item parent = owner.currentItem();
    const ObsidiaUndoSuspension suspension(parent);
    // The child at from is looked up first, so the engine is not asked to move one it does not
    // give.
    if (!OB5_getItem(parent, m_tid, from) || OB5_moveItem(parent, m_tid, from, to) != OB5_OK)
        throw ObsidiaError(owner.session());
}

void ObsidiaUndoCmdMoveItem::redo()
{
    beginReplay();
    move(m_from, m_to);
    endReplay(true);
    // Here the range carries source and destination, not first and last, so its second number may
    // be larger than its third.
    const ItemRange range{m_tid, m_from, m_to};
    proxyRef().notifyListeners([&](ObsidiaUndoListener& listener) { listener.itemMoved(path(), range); });
}

void ObsidiaUndoCmdMoveItem::undo()
{
    beginReplay();
    move(m_to, m_from);
    endReplay(false);
    const ItemRange range{m_tid, m_to, m_from};
    proxyRef().notifyListeners([&](ObsidiaUndoListener& listener) { listener.itemMoved(path(), range); });
}

kelm::String ObsidiaUndoCmdMoveItem::text() const
{
    return kelm::translate(L"Move Item (%0) from %1 to %2").arg(m_tid).arg(m_from).arg(m_to);
}

bool ObsidiaUndoCmdMoveItem::hasEffect() const
{
    // A move onto its own place still goes through the engine; it is only reported as having no
    // effect.
    return m_from != m_to;
}
