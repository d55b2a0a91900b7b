#include "ob5_persist.h"

#include "ob5_atomicfile.h"
#include "ob5_session.h"
#include "ob5_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>

namespace ob5 {

namespace {

std::string num(std::uint64_t n)
{
    return std::to_string(n);
}

[[noreturn]] void failWith(const image::Error& error, const std::string& context)
{
    fail(errorCodeOf(error.code), context + error.text);
}

std::string pathOf(const OB5_Location& location)
{
    if (!location.pointer)
        fail(OB5_E_INVALID_ARGUMENT, "a null path");
    std::string path = text::utf8FromWide(static_cast<const wchar_t*>(location.pointer));
    if (path.empty())
        fail(OB5_E_INVALID_ARGUMENT, "an empty path");
    return path;
}

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// The memory block of a kind 8 location. The record's pointer is const for opening; a save
// writes through it.
std::span<std::uint8_t> memoryOf(const OB5_Location& location)
{
    if (!location.pointer && location.size > 0)
        fail(OB5_E_INVALID_ARGUMENT, "a memory block of " + num(location.size) + " bytes at null");
    if (!location.pointer)
        return {};
    return {static_cast<std::uint8_t*>(const_cast<void*>(location.pointer)), static_cast<std::size_t>(location.size)};
}

image::UniqueFd openPath(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the file type is refused next.
    image::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        fail(OB5_E_FILE, "cannot open " + quoted(path) + ": " + image::systemErrorText(errno));
    return fd;
}

// A descriptor of our own on the caller's file, so that the caller may close theirs.
image::UniqueFd duplicate(std::int64_t handle)
{
    if (handle < 0 || handle > INT_MAX)
        fail(OB5_E_INVALID_ARGUMENT, "descriptor " + std::to_string(handle) + " is not a file descriptor");
    image::UniqueFd fd(::fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0));
    if (!fd)
        fail(OB5_E_FILE, "cannot use descriptor " + std::to_string(handle) + ": " + image::systemErrorText(errno));
    return fd;
}

struct ReadTree
{
    // Declared first so that it goes last: the values of the tree borrow its bytes.
    std::shared_ptr<const void> image;
    std::unique_ptr<Node> root;
    // Every node of the tree, and the same by TID.
    std::vector<Node*> nodes;
    std::shared_ptr<const ItemsByTid> byTid;
    std::uint32_t fileType = 0;
};

// Reads the whole image into a new tree; nothing of the session is touched. The image's
// structure (and in a full read its blocks) is copied into memory once, and the values
// longer than fit inside a value point into that copy, which the tree then keeps.
ReadTree readTree(const image::ByteSource& source, image::ReadMode mode, const std::string& name)
{
    image::RetainingSource kept(source);
    NodeTreeBuilder builder(&kept);
    const ListArena::Scope lists(builder.lists());
    const image::Result<image::ImageInfo> read = image::readImage(kept, builder, mode);
    if (!read.ok())
        failWith(read.error, "cannot open " + name + ": ");
    // Kept only when values point into it.
    ReadTree tree{builder.borrowed() ? kept.release() : nullptr, builder.finish(), {}, {}, read.value.fileType};
    tree.byTid = builder.itemsByTid();
    tree.nodes = builder.takeNodes();
    if (!tree.root)
        fail(OB5_E_INTERNAL, "cannot open " + name + ": the read gave no root item");
    return tree;
}

void install(Session& session, ReadTree tree, std::shared_ptr<const BlockReader> reader)
{
    session.replaceContent(std::move(tree.root), std::move(reader), std::move(tree.image), tree.nodes,
                           std::move(tree.byTid));
    session.fileType.store(static_cast<std::int32_t>(tree.fileType));
}

void openFile(Session& session, image::UniqueFd fd, const std::string& name, bool streamed)
{
    const image::Result<image::FdSource> source = image::FdSource::open(fd.get());
    if (!source.ok())
        failWith(source.error, "cannot open " + name + ": ");
    ReadTree tree = readTree(source.value, streamed ? image::ReadMode::kStreamed : image::ReadMode::kFull, name);
    std::shared_ptr<const BlockReader> reader;
    if (streamed)
        reader = std::make_shared<FileBlockReader>(std::move(fd), source.value);
    install(session, std::move(tree), std::move(reader));
}

// A failed save: the writer reports only that a value could not be fetched, the source
// knows why (a damaged or shortened file).
[[noreturn]] void failSave(const image::Error& error, const SessionTreeSource& source, const std::string& context)
{
    if (error.code == image::ErrorCode::kIo && source.readFailure())
        fail(source.readFailure()->code(), context + error.text + ": " + source.readFailure()->what());
    failWith(error, context);
}

}

std::int32_t errorCodeOf(image::ErrorCode code) noexcept
{
    switch (code) {
    case image::ErrorCode::kNone:
        return OB5_OK;
    case image::ErrorCode::kCorrupt:
        return OB5_E_CORRUPT_FILE;
    case image::ErrorCode::kNotAStore:
    case image::ErrorCode::kForeignFormat:
        return OB5_E_FOREIGN_FORMAT;
    case image::ErrorCode::kNewerVersion:
        return OB5_E_NEWER_FORMAT;
    case image::ErrorCode::kIo:
        return OB5_E_FILE;
    case image::ErrorCode::kBufferTooSmall:
        return OB5_E_BUFFER_TOO_SMALL;
    case image::ErrorCode::kInvalidArgument:
        return OB5_E_INVALID_ARGUMENT;
    case image::ErrorCode::kNoMemory:
        return OB5_E_OUT_OF_MEMORY;
    case image::ErrorCode::kInvalidTree:
    case image::ErrorCode::kFailed:
        break;
    }
    return OB5_E_INTERNAL;
}

// ---- SessionTreeSource ----

void SessionTreeSource::rewind()
{
    m_atStart = true;
    m_path.clear();
    m_current = nullptr;
}

std::optional<image::SourceItem> SessionTreeSource::nextItem()
{
    Node* node = nullptr;
    if (m_atStart) {
        m_atStart = false;
        node = &m_root;
    }
    // The next item is the next child of the deepest item on the path that has one left.
    while (!node && !m_path.empty()) {
        Ancestor& above = m_path.back();
        if (above.group == above.node->groupCount()) {
            m_path.pop_back();
            continue;
        }
        const auto children = above.node->groupChildren(above.group);
        node = children[above.index].get();
        // The next sibling's values are read soon after this item's.
        if (above.index + 1 < children.size())
            children[above.index + 1]->values.prefetch();
        if (++above.index == children.size()) {
            ++above.group;
            above.index = 0;
        }
    }
    if (!node)
        return std::nullopt;
    const auto depth = static_cast<std::uint32_t>(m_path.size());
    m_path.push_back({node, 0, 0});
    m_current = node;
    m_record = node->values.records().data();
    m_recordIndex = 0;
    return image::SourceItem{node->tid(), depth, static_cast<std::uint32_t>(node->values.size())};
}

std::optional<std::uint64_t> SessionTreeSource::valueBytes(std::uint64_t blockThreshold)
{
    const ValueTable& values = m_current->values;
    if (values.inImage()) {
        if (blockThreshold < image::kDefaultBlockThreshold)
            return std::nullopt;
        return values.records().size() - values.size() * image::kValueRecordSize;
    }
    std::uint64_t bytes = 0;
    std::uint32_t largest = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t size = values.value(i).size();
        bytes += size;
        largest = std::max(largest, size);
    }
    if (largest > blockThreshold)
        return std::nullopt;
    return bytes;
}

std::span<const std::uint8_t> SessionTreeSource::valueRecords(std::uint64_t blockThreshold)
{
    // Tables are left in an image only when none of their values would become a block at
    // the usual threshold.
    if (blockThreshold < image::kDefaultBlockThreshold)
        return {};
    return m_current->values.records();
}

std::optional<std::uint64_t> SessionTreeSource::inlineRecordsLength(std::uint64_t blockThreshold)
{
    // Tables in an image give their records whole (valueRecords) or one by one.
    const ValueTable& values = m_current->values;
    if (values.inImage())
        return std::nullopt;
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Value& v = values.value(i);
        if (v.size() > blockThreshold || !m_access.memoryOf(v))
            return std::nullopt;
        length += image::kValueRecordSize + v.size();
    }
    return length;
}

void SessionTreeSource::putInlineRecords(std::uint8_t* at)
{
    m_current->values.forEach([&](std::uint16_t vid, const Value& v) {
        at = image::putInlineValueRecord(at, vid, m_access.memoryOf(v), v.size());
        return true;
    });
}

image::SourceValue SessionTreeSource::value(std::uint32_t index)
{
    const ValueTable& values = m_current->values;
    if (values.inImage()) {
        if (index < m_recordIndex) {
            m_record = values.records().data();
            m_recordIndex = 0;
        }
        ImageRecord record = readImageRecord(m_record);
        for (; m_recordIndex < index; ++m_recordIndex) {
            m_record = record.next;
            record = readImageRecord(m_record);
        }
        return image::SourceValue{record.vid, record.size, record.bytes, std::nullopt};
    }
    const Value& v = values.value(index);
    image::SourceValue out{values.vid(index), v.size(), m_access.memoryOf(v), std::nullopt};
    if (!out.bytes) {
        if (const FileBlock* block = m_access.fileBlockOf(v))
            out.checksum = block->checksum;
    }
    return out;
}

void SessionTreeSource::values(std::span<image::SourceValue> out)
{
    const ValueTable& values = m_current->values;
    if (values.inImage()) {
        image::TreeSource::values(out);
        return;
    }
    image::SourceValue* to = out.data();
    values.forEach([&](std::uint16_t vid, const Value& v) {
        const std::uint8_t* bytes = m_access.memoryOf(v);
        const FileBlock* block = bytes ? nullptr : m_access.fileBlockOf(v);
        *to++ = {vid, v.size(), bytes, block ? std::optional(block->checksum) : std::nullopt};
        return true;
    });
}

bool SessionTreeSource::readValue(std::uint32_t index, std::uint64_t offset, std::span<std::uint8_t> dst)
{
    try {
        // Asked for only when value() gave no bytes: never for values still in an image.
        const Value& v = m_current->values.value(index);
        return m_access.read(v, offset, dst.data(), dst.size()) == dst.size();
    } catch (const Error& e) {
        m_readFailure = e;
        return false;
    }
}

// ---- NodeTreeBuilder ----

void NodeTreeBuilder::expectItems(std::uint64_t count)
{
    m_nodes.expect(count);
    // As NodeMaker::expect: a header cannot make us reserve much more than the file holds.
    m_made.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, std::uint64_t{1} << 20)));
}

void NodeTreeBuilder::beginItem(std::uint16_t tid, std::uint32_t depth)
{
    if (depth == 0) {
        if (m_root)
            fail(OB5_E_INTERNAL, "a second root item");
        m_root = m_nodes.make(tid);
        m_made.push_back(m_root.get());
        open(m_root.get());
        return;
    }
    if (depth > m_depth)
        fail(OB5_E_INTERNAL, "an item at depth " + num(depth) + " without a parent");
    // Written out rather than through closeDeeperThan and open: this runs once per item.
    while (m_depth > depth)
        closeItem(m_open[--m_depth]);
    Open& parent = m_open[depth - 1];
    if (!parent.children.empty() && parent.children.back()->tid() != tid)
        parent.groupEnds.push_back(parent.children.size());
    std::unique_ptr<Node> node = m_nodes.make(tid);
    Node* added = node.get();
    m_made.push_back(added);
    parent.children.push_back(std::move(node));
    if (m_depth == m_open.size())
        m_open.push_back({added, {}, {}});
    else
        m_open[m_depth].node = added;
    ++m_depth;
}

void NodeTreeBuilder::open(Node* node)
{
    if (m_depth == m_open.size())
        m_open.push_back({node, {}, {}});
    else
        m_open[m_depth].node = node;
    ++m_depth;
}

void NodeTreeBuilder::expectValues(std::uint32_t count)
{
    innermost().node->values.reserveExactly(count);
}

bool NodeTreeBuilder::valueRecords(std::span<const std::uint8_t> records, std::uint32_t count,
                                   std::uint32_t largest, std::uint16_t vidBits)
{
    // Left in the image only where the image is kept, and only values that a save writes
    // into the structure again (see SessionTreeSource::valueRecords).
    if (!m_kept || largest > image::kDefaultBlockThreshold || records.size() > UINT32_MAX || !m_kept->keeps(records))
        return false;
    innermost().node->values.adoptRecords(records, count, vidBits);
    m_borrowed = true;
    return true;
}

// The reader has checked that no VID comes twice in one item.
void NodeTreeBuilder::value(std::uint16_t vid, std::span<const std::uint8_t> bytes)
{
    const bool borrow = bytes.size() > Value::kInlineSize && m_kept && m_kept->keeps(bytes);
    m_borrowed = m_borrowed || borrow;
    innermost().node->values.append(vid, borrow ? Value::borrowed(bytes) : Value::copyOf(bytes));
}

void NodeTreeBuilder::blockValue(std::uint16_t vid, const image::BlockRef& block)
{
    if (block.length > kMaxValueSize)
        fail(OB5_E_CORRUPT_FILE, "a block of " + num(block.length) + " bytes");
    const FileBlock held{block.offset, static_cast<std::uint32_t>(block.length), block.checksum};
    innermost().node->values.append(vid, Value::inFile(held));
}

void NodeTreeBuilder::discard() noexcept
{
    m_open.clear();
    m_depth = 0;
    m_root.reset();
    m_made.clear();
}


std::shared_ptr<const ItemsByTid> NodeTreeBuilder::itemsByTid() const
{
    // The nodes were made in the order of the file, which is pre-order.
    auto byTid = std::make_shared<ItemsByTid>();
    for (Node* node : m_made)
        byTid->add(*node);
    return byTid;
}

void NodeTreeBuilder::closeDeeperThan(std::size_t depth)
{
    while (m_depth > depth + 1) {
        closeItem(innermost());
        --m_depth;
    }
}

std::unique_ptr<Node> NodeTreeBuilder::finish()
{
    if (!m_root)
        return nullptr;
    closeDeeperThan(0);
    closeItem(m_open.front());
    m_open.clear();
    m_depth = 0;
    return std::move(m_root);
}

// ---- FileBlockReader ----

void FileBlockReader::read(const FileBlock& block, std::uint64_t offset, void* dst, std::size_t count) const
{
    const image::BlockRef ref{block.offset, block.length, block.checksum};
    const std::span<std::uint8_t> out(static_cast<std::uint8_t*>(dst), count);
    if (offset == 0 && count == block.length) {
        if (const image::Error error = image::readBlock(m_source, ref, out); !error.ok())
            failWith(error, "");
        return;
    }
    const image::Result<std::size_t> read = image::readRange(m_source, ref, offset, out);
    if (!read.ok())
        failWith(read.error, "");
    if (read.value != count)
        fail(OB5_E_INTERNAL, "a read of " + num(count) + " bytes at offset " + num(offset) + " of a block of "
                                 + num(block.length) + " bytes");
}

// ---- open, save, size ----

void openStore(Session& session, const OB5_Location& location)
{
    const bool streamed = (location.kind & OB5_LOCATION_STREAMED) != 0;
    switch (location.kind & ~std::uint32_t{OB5_LOCATION_STREAMED}) {
    case OB5_LOCATION_FILE: {
        const std::string path = pathOf(location);
        openFile(session, openPath(path), quoted(path), streamed);
        return;
    }
    case OB5_LOCATION_DESCRIPTOR:
        openFile(session, duplicate(location.handle), "descriptor " + std::to_string(location.handle), streamed);
        return;
    case OB5_LOCATION_MEMORY: {
        // Memory is read whole whatever the flag says: the caller's block need not outlive
        // the call.
        const image::MemorySource source(memoryOf(location));
        install(session, readTree(source, image::ReadMode::kFull, "the memory block"), nullptr);
        return;
    }
    default:
        fail(OB5_E_INVALID_ARGUMENT, "location kind " + num(location.kind) + " is not known");
    }
}

void saveStore(Session& session, const OB5_Location& location, std::uint32_t fileType)
{
    SessionTreeSource source(session.root(), session.access());
    const image::WriteOptions options{fileType, image::kDefaultBlockThreshold};
    const auto write = [&](image::ByteSink& sink) { return image::writeImage(source, sink, options); };
    switch (location.kind) {
    case OB5_LOCATION_FILE: {
        const image::Error error = image::saveFileAtomically(pathOf(location), write);
        if (!error.ok())
            failSave(error, source, "");
        return;
    }
    case OB5_LOCATION_MEMORY: {
        const std::span<std::uint8_t> target = memoryOf(location);
        // Blocks read from the session's file can fail half way; the image is then built
        // aside so the caller's buffer keeps what it held. Other saves cannot fail once the
        // sink has accepted the size.
        std::vector<std::uint8_t> staging;
        if (session.access().hasReader()) {
            const image::Result<std::uint64_t> size = image::imageSize(source, options);
            if (size.ok() && size.value <= target.size())
                staging.resize(static_cast<std::size_t>(size.value));
        }
        const bool staged = !staging.empty();
        image::MemorySink sink(staged ? std::span<std::uint8_t>(staging) : target);
        const image::Error error = write(sink);
        if (!error.ok())
            failSave(error, source, "cannot save into the memory block: ");
        if (staged)
            std::copy(staging.begin(), staging.end(), target.begin());
        return;
    }
    default:
        fail(OB5_E_INVALID_ARGUMENT,
             "location kind " + num(location.kind) + " cannot be saved to: a save takes kind 2 (a file) or 8 (memory)");
    }
}

std::uint64_t storeSize(Session& session)
{
    SessionTreeSource source(session.root(), session.access());
    const image::Result<std::uint64_t> size = image::imageSize(source, {});
    if (!size.ok())
        failWith(size.error, "");
    return size.value;
}

}
