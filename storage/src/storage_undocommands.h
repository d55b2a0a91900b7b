// The undo commands of store changes. Each command performs its change while it is being
// constructed and afterwards replays it backwards (undo) and forwards (redo), undo first.
// A command never keeps an item handle: items are deleted and recreated between replays, so
// it keeps the interned path of the item it acted on and finds the item again through its
// proxy at every replay.
#pragma once

#include "storage_itempath.h"

#include "base/kelm_string.h"
#include "core/kelm_command.h"

#include <obsidia5/obsidia5.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ObsidiaUndoProxy;

// The children a replay changed, passed to the item notifications. A move passes its source
// index as first and its destination index as last.
struct ItemRange
{
    std::uint16_t tid = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;

    friend bool operator==(const ItemRange&, const ItemRange&) = default;
};

// A value's bytes; values of up to 8 bytes (every numeric value) stay inline, without an
// allocation.
class UndoValueBytes
{
public:
    static constexpr std::size_t InlineCapacity = 8;

    void assign(const void* data, std::size_t size);
    // Makes room for size bytes and answers where to write them.
    std::uint8_t* resize(std::size_t size);
    void clear() { resize(0); }

    const std::uint8_t* data() const { return m_size <= InlineCapacity ? m_inline.data() : m_heap.data(); }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool isInline() const { return m_heap.capacity() == 0; }

    friend bool operator==(const UndoValueBytes& a, const UndoValueBytes& b);

private:
    std::array<std::uint8_t, InlineCapacity> m_inline{};
    std::vector<std::uint8_t> m_heap;
    std::size_t m_size = 0;
};

class ObsidiaUndoCmd : public kelm::Command
{
public:
    // Asked once, when the proxy submits the command: a command that left the store as it
    // was is dropped and not counted.
    virtual bool hasEffect() const;

    ObsidiaUndoProxy* proxy() const { return m_proxy; }
    const std::shared_ptr<const Obsidia5::ItemPath>& path() const { return m_path; }
    std::int64_t revision() const { return m_revision; }

protected:
    // Records the proxy's current path and revision.
    explicit ObsidiaUndoCmd(ObsidiaUndoProxy& proxy);

    // Every replay: the before-change signal, then the command's item made current (a path
    // that leads nowhere throws ObsidiaError before anything changes). Answers that item.
    OB5_Item beginReplay();
    // After the change: the revision of the state the replay returned to, then the
    // after-change signal. The caller notifies the listeners next. When changes that were
    // not recorded came after the command, the state is one the store never had: it takes a
    // new revision, and the command keeps both sides' revisions for its next replays.
    void endReplay(bool redo);

    ObsidiaUndoProxy& proxyRef() const { return *m_proxy; }
    bool sameTarget(const ObsidiaUndoCmd& other) const
    {
        return m_proxy == other.m_proxy && m_path == other.m_path;
    }
    // After absorbing an earlier command, undo goes back to the revision before that one,
    // while redo still gives the revision after this one: compaction must not change the
    // revision a replay of the macro leaves, or undoing back to the saved state would still
    // read as modified.
    // A change not recorded between the two leaves the merged command's undo side unknown.
    void absorbRevision(const ObsidiaUndoCmd& earlier)
    {
        m_revision = earlier.m_revision;
        m_unrecordedChanges = earlier.m_unrecordedChanges;
    }

private:
    friend class ObsidiaUndoProxy;
    // The proxy counts the command: the new revision, which its redo gives back, and the
    // proxy's count of changes not recorded at that moment.
    void counted(std::int64_t revision, std::uint64_t unrecordedChanges)
    {
        m_redoRevision = revision;
        m_unrecordedChanges = unrecordedChanges;
    }

    ObsidiaUndoProxy* m_proxy;
    std::shared_ptr<const Obsidia5::ItemPath> m_path;
    std::int64_t m_revision;
    std::int64_t m_redoRevision;
    std::uint64_t m_unrecordedChanges = 0;
};

class ObsidiaUndoCmdInsertValue : public ObsidiaUndoCmd
{
public:
    // size 0 deletes the value. A failed write throws ObsidiaError
    // "ObsidiaUndoCmdInsertValue: failed".
    ObsidiaUndoCmdInsertValue(ObsidiaUndoProxy& proxy, std::uint16_t vid, const void* data, std::size_t size);
    // The constructor's change on the current item with nothing kept to undo it, for a proxy
    // that records nothing; answers what hasEffect would.
    static bool perform(ObsidiaUndoProxy& proxy, std::uint16_t vid, const void* data, std::size_t size);

    void redo() override;
    void undo() override;
    // Absorbs an earlier plain set of the same value of the same item: its old bytes become
    // this command's.
    bool mergeWith(kelm::Command* other) override;
    kelm::String text() const override;
    bool hasEffect() const override;

    std::uint16_t vid() const { return m_vid; }
    const UndoValueBytes& oldBytes() const { return m_oldBytes; }
    const UndoValueBytes& newBytes() const { return m_newBytes; }

private:
    void write(const UndoValueBytes& bytes);
    void replay(bool redo);

    std::uint16_t m_vid;
    UndoValueBytes m_oldBytes;
    UndoValueBytes m_newBytes;
};

class ObsidiaUndoCmdDeleteValue : public ObsidiaUndoCmdInsertValue
{
public:
    ObsidiaUndoCmdDeleteValue(ObsidiaUndoProxy& proxy, std::uint16_t vid);

    kelm::String text() const override;
};

class ObsidiaUndoCmdInsertData : public ObsidiaUndoCmd
{
public:
    // Writes the data block (VID_DATA with its size as VID_DATA_SIZE); size 0 deletes both.
    // A refused write throws ObsidiaError "ObsidiaUndoCmdInsertData: failed".
    ObsidiaUndoCmdInsertData(ObsidiaUndoProxy& proxy, std::uint32_t size, const void* data);
    // The constructor's write with nothing kept to undo it; a block write always counts.
    static void perform(ObsidiaUndoProxy& proxy, std::uint32_t size, const void* data);

    void redo() override;
    void undo() override;
    kelm::String text() const override;

private:
    void swap();

    std::vector<std::uint8_t> m_data;   // the block the next replay writes
    std::uint32_t m_size;
};

class ObsidiaUndoCmdInsertString : public ObsidiaUndoCmd
{
public:
    void redo() override;
    void undo() override;
    kelm::String text() const override;
    bool hasEffect() const override;

    // Writes the stored text and keeps the text it replaced in its place.
    virtual void swapValue(OB5_Item item) = 0;

    std::uint16_t vid() const { return m_vid; }
    bool existed() const { return m_existed; }

protected:
    ObsidiaUndoCmdInsertString(ObsidiaUndoProxy& proxy, std::uint16_t vid);

    // The earlier command when it is of exactly this command's class, for the same proxy,
    // value and path; its existed flag becomes this one's (see the .cpp).
    template <class Self>
    const Self* mergeCandidate(kelm::Command* other);

    std::uint16_t m_vid;
    bool m_existed;
    bool m_changed = false;
};

class ObsidiaUndoCmdInsertStringRaw : public ObsidiaUndoCmdInsertString
{
public:
    ObsidiaUndoCmdInsertStringRaw(ObsidiaUndoProxy& proxy, std::uint16_t vid, const char* text);
    // The constructor's change with nothing kept to undo it; answers what hasEffect would.
    static bool perform(ObsidiaUndoProxy& proxy, std::uint16_t vid, const char* text);

    bool mergeWith(kelm::Command* other) override;
    void swapValue(OB5_Item item) override;

private:
    std::string m_text;
};

class ObsidiaUndoCmdInsertStringUTF8 : public ObsidiaUndoCmdInsertString
{
public:
    ObsidiaUndoCmdInsertStringUTF8(ObsidiaUndoProxy& proxy, std::uint16_t vid, const char* text);
    static bool perform(ObsidiaUndoProxy& proxy, std::uint16_t vid, const char* text);

    bool mergeWith(kelm::Command* other) override;
    void swapValue(OB5_Item item) override;

private:
    std::string m_text;
};

class ObsidiaUndoCmdInsertStringUTF16 : public ObsidiaUndoCmdInsertString
{
public:
    ObsidiaUndoCmdInsertStringUTF16(ObsidiaUndoProxy& proxy, std::uint16_t vid, const wchar_t* text);
    static bool perform(ObsidiaUndoProxy& proxy, std::uint16_t vid, const wchar_t* text);

    bool mergeWith(kelm::Command* other) override;
    void swapValue(OB5_Item item) override;

private:
    std::wstring m_text;
};

class ObsidiaUndoCmdAppendItem : public ObsidiaUndoCmd
{
public:
    // Appends one child of tid to the current item; a refusal throws ObsidiaError.
    ObsidiaUndoCmdAppendItem(ObsidiaUndoProxy& proxy, std::uint16_t tid);
    // The constructor's append with nothing kept to undo it; an append always counts.
    static void perform(ObsidiaUndoProxy& proxy, std::uint16_t tid);

    void redo() override;
    void undo() override;
    kelm::String text() const override;

private:
    std::uint16_t m_tid;
    std::uint16_t m_count = 1;
};

// A command that keeps a removed item as a storage session saved into memory.
class ObsidiaUndoCmdSerialized : public ObsidiaUndoCmd
{
public:
    std::uint16_t tid() const { return m_tid; }

protected:
    ObsidiaUndoCmdSerialized(ObsidiaUndoProxy& proxy, std::uint16_t tid);

    // Saves the proxy's current item, with everything below it, into the buffer.
    void serialize();
    // Appends the saved item as the last child of its tid of the command's item.
    void deserialize();
    // Serializes the child, then deletes it; the parent is current again afterwards.
    void serializeAndDelete(OB5_Item parent, OB5_Item child);

    std::uint16_t m_tid;
    std::vector<std::uint8_t> m_buffer;   // keeps its capacity between replays
};

class ObsidiaUndoCmdInsertItemFrom : public ObsidiaUndoCmdSerialized
{
public:
    // Appends a deep copy of source (of any session) to the current item.
    ObsidiaUndoCmdInsertItemFrom(ObsidiaUndoProxy& proxy, OB5_Item source);

    void redo() override;
    void undo() override;
    kelm::String text() const override;
};

class ObsidiaUndoCmdDeleteItem : public ObsidiaUndoCmdSerialized
{
public:
    // Deletes the current item's child (tid, index); a missing child throws ObsidiaError
    // before anything changes.
    ObsidiaUndoCmdDeleteItem(ObsidiaUndoProxy& proxy, std::uint16_t tid, std::int32_t index);

    void redo() override;
    void undo() override;
    kelm::String text() const override;

    std::int32_t index() const { return m_index; }

private:
    void deleteChild();

    std::int32_t m_index;
};

class ObsidiaUndoCmdMoveItem : public ObsidiaUndoCmd
{
public:
    // Moves the current item's child (tid, from) to index to.
    ObsidiaUndoCmdMoveItem(ObsidiaUndoProxy& proxy, std::uint16_t tid, std::uint16_t from, std::uint16_t to);

    void redo() override;
    void undo() override;
    kelm::String text() const override;
    bool hasEffect() const override;

private:
    void move(std::uint16_t from, std::uint16_t to);

    std::uint16_t m_tid;
    std::uint16_t m_from;
    std::uint16_t m_to;
};
