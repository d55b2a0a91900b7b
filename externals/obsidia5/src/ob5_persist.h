#pragma once

#include "ob5_bytesource.h"
#include "ob5_error.h"
#include "ob5_image.h"
#include "ob5_itemsbytid.h"
#include "ob5_node.h"
#include "ob5_value.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Between a session and the store file format: opening into a session, saving it, and
// reading the values a streamed session left in its file.
namespace ob5 {

class Session;

// The OB5_E_ code for a failure of the file format.
std::int32_t errorCodeOf(image::ErrorCode code) noexcept;

// A session's tree as the image writer walks it: pre-order, the children of an item group
// by group in type list order. Values still in the session's file are not read here: the
// writer fetches them and checks them against their block checksum.
class SessionTreeSource final : public image::TreeSource
{
public:
    SessionTreeSource(Node& root, const ValueAccess& access) : m_root(root), m_access(access) {}

    void rewind() override;
    std::optional<image::SourceItem> nextItem() override;
    image::SourceValue value(std::uint32_t index) override;
    void values(std::span<image::SourceValue> out) override;
    // A table never holds a VID twice.
    bool distinctVids() const override { return true; }
    std::optional<std::uint64_t> valueBytes(std::uint64_t blockThreshold) override;
    std::span<const std::uint8_t> valueRecords(std::uint64_t blockThreshold) override;
    std::optional<std::uint64_t> inlineRecordsLength(std::uint64_t blockThreshold) override;
    void putInlineRecords(std::uint8_t* at) override;
    bool readValue(std::uint32_t index, std::uint64_t offset, std::span<std::uint8_t> dst) override;

    // Why the last fetch that answered false failed: the writer knows only that it did.
    const std::optional<Error>& readFailure() const noexcept { return m_readFailure; }

private:
    // An item on the way down to the current one, and where its children stand.
    struct Ancestor
    {
        Node* node;
        std::size_t group;
        std::size_t index;
    };

    Node& m_root;
    const ValueAccess& m_access;
    bool m_atStart = true;
    // The current item and its ancestors, the root first: the walk needs no search.
    std::vector<Ancestor> m_path;
    Node* m_current = nullptr;
    // For a current item whose values are still in an image: the record of the value at
    // m_recordIndex, so that values asked for in order are found without a scan.
    const std::uint8_t* m_record = nullptr;
    std::uint32_t m_recordIndex = 0;
    std::optional<Error> m_readFailure;
};

// Builds a tree outside any session from an image as it is read; Session::replaceContent
// takes the result. Needs no recursion however deep the file nests.
class NodeTreeBuilder final : public image::TreeBuilder
{
public:
    // Values whose bytes lie in what `kept` keeps borrow them instead of copying them; the
    // tree must then not outlive the kept copies.
    explicit NodeTreeBuilder(const image::RetainingSource* kept = nullptr) : m_kept(kept) {}

    void expectItems(std::uint64_t count) override;
    void beginItem(std::uint16_t tid, std::uint32_t depth) override;
    void expectValues(std::uint32_t count) override;
    bool valueRecords(std::span<const std::uint8_t> records, std::uint32_t count, std::uint32_t largest,
                      std::uint16_t vidBits) override;
    void value(std::uint16_t vid, std::span<const std::uint8_t> bytes) override;
    void blockValue(std::uint16_t vid, const image::BlockRef& block) override;
    void discard() noexcept override;

    // The tree read, once the read succeeded; null when nothing was read.
    std::unique_ptr<Node> finish();
    // Every node of the tree finish gave by TID, each TID's in pre-order; before takeNodes.
    std::shared_ptr<const ItemsByTid> itemsByTid() const;
    // Every node of the tree finish gave, each once, so that attaching it needs no walk.
    std::vector<Node*> takeNodes() noexcept { return std::move(m_made); }
    // Whether a value of the tree points into the kept copies.
    bool borrowed() const noexcept { return m_borrowed; }
    // Where the tree's lists are to come from while it is read (see ListArena::Scope).
    ListArena& lists() noexcept { return m_lists; }


private:
    // An item whose children are still arriving. They are gathered and handed over once
    // the item is done, all groups at once: appended one by one, a long group would be
    // copied over and over as it grows, and every list would be sized by a guess.
    struct Open
    {
        Node* node;
        std::vector<std::unique_ptr<Node>> children;
        // Where each group of the children but the last ends.
        std::vector<std::size_t> groupEnds;
    };

    static void closeItem(Open& open)
    {
        if (open.children.empty())
            return;
        // A failure here fails the read, and discard drops the lists.
        open.groupEnds.push_back(open.children.size());
        open.node->takeChildren(open.children, open.groupEnds);
        open.groupEnds.clear();
    }
    void closeDeeperThan(std::size_t depth);

    const image::RetainingSource* m_kept;
    bool m_borrowed = false;
    ListArena m_lists;
    NodeMaker m_nodes;
    std::unique_ptr<Node> m_root;
    // Every node made, in the order made.
    std::vector<Node*> m_made;
    // The last item begun at each depth, the root first: the first m_depth entries. The
    // entries after them are kept with their emptied lists, so that their room is made once
    // per depth rather than once per item.
    std::vector<Open> m_open;
    std::size_t m_depth = 0;
    Open& innermost() noexcept { return m_open[m_depth - 1]; }
    void open(Node* node);
};

// Reads the blocks a streamed session left in its file, through a descriptor of its own.
// pread keeps no shared position, so any number of threads may read at once; a file that
// shrank gives an error, never a signal.
class FileBlockReader final : public BlockReader
{
public:
    FileBlockReader(image::UniqueFd fd, const image::FdSource& source) : m_fd(std::move(fd)), m_source(source) {}

    void read(const FileBlock& block, std::uint64_t offset, void* dst, std::size_t count) const override;

private:
    image::UniqueFd m_fd;
    image::FdSource m_source;
};

// Replaces the session's content with the store at `location` (kinds 2, 4 and 8, with or
// without the streamed flag). A failure leaves the session as it was.
void openStore(Session& session, const OB5_Location& location);

// Writes the session's store to a file (kind 2, atomically) or a memory block (kind 8).
void saveStore(Session& session, const OB5_Location& location, std::uint32_t fileType);

// The exact byte count of a save.
std::uint64_t storeSize(Session& session);

}
