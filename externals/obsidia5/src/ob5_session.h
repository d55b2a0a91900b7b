#pragma once

#include "ob5_node.h"
#include "ob5_references.h"
#include "ob5_value.h"

#include <obsidia5/obsidia5.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ob5 {

// One store: a tree of items under a root of TID 0, with the bookkeeping around it. Every
// change of the tree goes through this class, which hands out and takes back the handle
// slots of items and tells the reference index what changed. Read-only use may come from
// several threads at once; state that reads fill in on demand is locked.
// The bookmarks of a session by number. Numbers only grow, so the entries stand in number
// order in one vector: a new bookmark appends, a look-up searches by halves, and a removed
// one leaves a gap that is swept out once gaps make up half the entries.
class BookmarkTable
{
public:
    void add(std::int32_t number, std::uint32_t slot, std::uint32_t generation);
    // The item's (slot, generation); false when the number has no bookmark.
    bool find(std::int32_t number, std::uint32_t& slot, std::uint32_t& generation) const;
    // False when the number has no bookmark.
    bool remove(std::int32_t number);
    void clear() noexcept;

private:
    struct Entry
    {
        std::int32_t number;
        std::uint32_t slot;
        std::uint32_t generation;
        bool live;
    };
    std::vector<Entry>::iterator lookUp(std::int32_t number);
    std::vector<Entry>::const_iterator lookUp(std::int32_t number) const;

    std::vector<Entry> m_entries;
    std::size_t m_gaps = 0;
};

class Session
{
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    OB5_Session handle() const noexcept;
    std::uint32_t slot() const noexcept { return m_slot; }
    // Called once by the registry after it gave the session its slot.
    void setSlot(std::uint32_t slot, std::uint32_t generation);

    std::atomic<std::int32_t> refCount{0};
    std::atomic<bool> undoEnabled{true};
    // Of the file the session was opened from; 0 for a new session.
    std::atomic<std::int32_t> fileType{0};

    Node& root() noexcept { return *m_root; }

    // ---- structure; each leaves the tree unchanged when it throws ----
    void appendItems(Node& parent, std::uint16_t tid, std::int32_t count);
    void deleteItem(Node& item);
    void deleteItems(Node& parent, std::uint16_t tid);
    void moveItem(Node& parent, std::uint16_t tid, std::int32_t from, std::int32_t to);
    void changeTid(Node& item, std::uint16_t tid);
    // Attaches a tree built outside any session as `parent`'s last child of its TID.
    Node& adopt(Node& parent, std::unique_ptr<Node> subtree);
    // Moves the values and children of a tree built outside any session into `target`:
    // values of the same VID are replaced in place, others appended, children appended.
    void merge(Node& target, std::unique_ptr<Node> source);
    // Replaces the whole tree (an open): every handle of the old tree becomes detached and
    // every bookmark goes. `reader` reads the new tree's file-held values; `image` holds
    // the bytes its borrowed values point into.
    // `nodes`, when not empty, lists every node of the new tree once, in any order: they
    // are attached without a walk. `byTid`, when given, holds every node of the new tree by
    // TID in pre-order (see ReferenceIndex::adoptItemsByTid).
    void replaceContent(std::unique_ptr<Node> root, std::shared_ptr<const BlockReader> reader,
                        std::shared_ptr<const void> image = nullptr, std::span<Node* const> nodes = {},
                        std::shared_ptr<const ItemsByTid> byTid = nullptr);

    // ---- values ----
    void setValue(Node& item, std::uint16_t vid, Value&& value);
    // A copy of `bytes`.
    void setValue(Node& item, std::uint16_t vid, std::span<const std::uint8_t> bytes)
    {
        if (item.values.hasRoom())
            item.values.setCopy(vid, bytes);
        else
            setValueWithoutRoom(item, vid, bytes);
        m_references.valueChanged(item, vid, m_access);
    }
    // All or nothing, in the order given.
    void setValues(Node& item, std::vector<std::pair<std::uint16_t, Value>>& values);
    // The item's values become exactly these, in this order.
    void replaceValues(Node& item, std::vector<std::pair<std::uint16_t, Value>>& values);
    void deleteValue(Node& item, std::uint16_t vid);
    const ValueAccess& access() const noexcept { return m_access; }
    ValueAccess& access() noexcept { return m_access; }

    ReferenceIndex& references() noexcept { return m_references; }

    // ---- bookmarks ----
    std::int32_t createBookmark(const Node& item);
    // The bookmarked item; throws OB5_E_NOT_FOUND when the bookmark or its item is gone.
    Node& bookmark(std::int32_t number) const;
    void removeBookmark(std::int32_t number);

    // ---- last error ----
    void setError(std::int32_t code, std::string_view text) noexcept;
    void clearError() noexcept;
    std::int32_t errorCode() const;
    std::string errorText() const;

private:
    // Gives every node of the subtree a slot and this session, all or nothing.
    void attach(Node& subtree);
    void attach(std::span<Node* const> subtrees);
    // The same for every node listed, each once, with nothing of their subtrees.
    void attachEach(std::span<Node* const> nodes);
    // Gives one node the slot the table handed out, and this session.
    Node* take(Node& node, std::uint32_t slot, std::uint32_t generation) noexcept
    {
        node.m_slot = slot;
        node.m_generation = generation;
        node.m_session = this;
        return &node;
    }
    // Takes back the slots of every node of the subtree. Cannot fail.
    static void releaseSlots(Node& subtree) noexcept;
    // The same for a tree that goes: takes back the slots of the subtree and destroys all
    // below it, in one walk, each slot before its node. The subtree is left without
    // children and outside the session.
    static void releaseAndEmpty(Node& subtree) noexcept;
    // setValue where the item's table has no room left.
    void setValueWithoutRoom(Node& item, std::uint16_t vid, std::span<const std::uint8_t> bytes);

    std::unique_ptr<Node> m_root;
    // appendItems' lists, empty between calls.
    std::vector<std::unique_ptr<Node>> m_appending;
    std::vector<Node*> m_appendingRaw;
    ValueAccess m_access;
    ReferenceIndex m_references;
    // By TID (folded), how many values the last table of such an item held when it had to
    // grow past its size (at most twice the first size): the next one starts that large, as
    // items of one type tend to hold the same values. 0 until one had to grow.
    std::array<std::uint8_t, 256> m_tableSizes{};
    std::uint32_t m_slot = 0;
    std::uint32_t m_generation = 0;

    mutable std::mutex m_bookmarkMutex;
    BookmarkTable m_bookmarks;
    std::int32_t m_nextBookmark = 1;

    mutable std::mutex m_errorMutex;
    std::int32_t m_errorCode = OB5_OK;
    std::string m_errorText;
};

}
