// kelm::XmlDoc: the compact XML document behind the document archive (the XML export of a
// setup). The text is kept once, as UTF-8 bytes, in a byte store of 1 MiB blocks; every node
// is a 20-byte record in a node store whose blocks never move, so a node's index is stable
// for the document's life. Records refer to their names and texts by spans into the byte
// store. Text is stored escaped and decoded (references, blank runs) only when read.
#pragma once

#include "base/kelm_exception.h"
#include "base/kelm_string.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

class TStream;

using XmlNodeIndex = std::uint32_t;

// Node kinds as stored in a record.
namespace XmlNodeKind {
inline constexpr std::uint8_t Document = 1;
inline constexpr std::uint8_t ProcessingInstruction = 2;
inline constexpr std::uint8_t Element = 3;
inline constexpr std::uint8_t Text = 4;
inline constexpr std::uint8_t CData = 5;
inline constexpr std::uint8_t Comment = 6;
inline constexpr std::uint8_t Attribute = 7;
} // namespace XmlNodeKind

namespace XmlNodeFlag {
inline constexpr std::uint8_t Escaped = 1;        // the text must be decoded when read
inline constexpr std::uint8_t Pre = 2;            // blanks are significant
inline constexpr std::uint8_t SingleQuoted = 4;   // the parsed value stood between apostrophes
inline constexpr std::uint8_t NoValue = 8;        // an attribute without a value
} // namespace XmlNodeFlag

namespace XmlReadFlag {
inline constexpr unsigned NoReferences = 1;   // references stay as written
inline constexpr unsigned NoNormalizing = 2;  // blank runs stay as written
} // namespace XmlReadFlag

// A piece of the byte store; length 0 means no text.
struct XmlSpan
{
    std::uint32_t offset = 0;
    std::uint32_t length = 0;

    bool empty() const noexcept { return length == 0; }
};

struct XmlParseResult
{
    bool ok = true;
    String message;
    std::uint32_t offset = 0;   // where parsing stopped
    int line = 0;               // from 1
    int column = 0;             // from 0
};

class XmlDocException : public Exception
{
public:
    explicit XmlDocException(XmlParseResult result);
    const XmlParseResult& result() const noexcept { return m_result; }

private:
    XmlParseResult m_result;
};

class XmlDoc
{
public:
    // A power of two: finding a node's record takes a shift and a mask.
    static constexpr std::uint32_t NodesPerBlock = 65536;
    static constexpr std::size_t BytesPerBlock = 1048576;

    XmlDoc();
    XmlDoc(const XmlDoc&) = delete;
    XmlDoc& operator=(const XmlDoc&) = delete;

    // An empty byte store and the document node alone.
    void reset();

    // Set: nodes added with addChild get the Pre flag, and reading never normalizes blanks.
    bool preserveBlanks() const noexcept { return m_preserveBlanks; }
    void setPreserveBlanks(bool preserve) noexcept { m_preserveBlanks = preserve; }

    // --- Building; each returns the new node. Errors are kelm::Exception. ---

    // The last child of a document or element node (the sibling list is walked).
    XmlNodeIndex addChild(XmlNodeIndex parent, std::uint8_t kind);
    XmlNodeIndex addChild(XmlNodeIndex parent, std::uint8_t kind, XmlSpan name);
    // Right after sibling, in constant time.
    XmlNodeIndex insertAfter(XmlNodeIndex sibling, std::uint8_t kind);
    XmlNodeIndex insertAfter(XmlNodeIndex sibling, std::uint8_t kind, XmlSpan name);
    // In front of the owner's attribute list (newest first; writers restore creation order).
    XmlNodeIndex addAttribute(XmlNodeIndex owner);
    XmlNodeIndex addAttribute(XmlNodeIndex owner, XmlSpan name);
    XmlNodeIndex addAttribute(XmlNodeIndex owner, XmlSpan name, XmlSpan value);
    XmlNodeIndex addAttributeNamed(XmlNodeIndex owner, std::string_view utf8Name);

    // The name span; for texts, CDATA sections and comments the text span.
    void setName(XmlNodeIndex node, XmlSpan span);
    void setNameFromUtf8(XmlNodeIndex node, std::string_view utf8);
    void setAttributeValue(XmlNodeIndex attribute, XmlSpan value);

    // Makes target, a node of source's kind, a copy of source with its attributes and every
    // node below it, in their orders and with their flags; the copies share source's stored
    // bytes, so the writer gives the same text for both. Target keeps its place among its
    // siblings; it must not lie below source.
    void copyNode(XmlNodeIndex target, XmlNodeIndex source);

    XmlSpan appendRaw(std::string_view bytes);
    // The escaped form of the text for node (which must exist: the rules depend on it); sets
    // Escaped on node when a reference was written. Wide text is taken one unit per code
    // point; a unit without a UTF-8 form throws parsers::EncodingException. Invalid UTF-8
    // throws kelm::Exception "Failed to escape string".
    XmlSpan appendEscaped(XmlNodeIndex node, const String& text);
    XmlSpan appendEscaped(XmlNodeIndex node, const std::wstring& text);
    XmlSpan appendEscapedUtf8(XmlNodeIndex node, std::string_view utf8);
    XmlSpan copySpanFrom(const XmlDoc& other, XmlSpan span);

    std::uint8_t flags(XmlNodeIndex node) const { return record(node).flags; }
    void setFlags(XmlNodeIndex node, std::uint8_t bits) { record(node).flags |= bits; }
    void clearNoValue(XmlNodeIndex node) { record(node).flags &= static_cast<std::uint8_t>(~XmlNodeFlag::NoValue); }

    // --- Navigation; 0 means no node. ---

    // Defined below the class: readers call them for every node they pass.
    std::uint32_t nodeCount() const noexcept { return m_nodeCount; }
    std::uint8_t kind(XmlNodeIndex node) const { return record(node).kind; }
    XmlSpan nameSpan(XmlNodeIndex node) const;
    // Texts, CDATA sections and comments.
    XmlSpan textSpan(XmlNodeIndex node) const;
    XmlSpan attributeValueSpan(XmlNodeIndex attribute) const;
    XmlNodeIndex firstChild(XmlNodeIndex node) const;
    XmlNodeIndex firstAttribute(XmlNodeIndex node) const;
    XmlNodeIndex nextSibling(XmlNodeIndex node) const;
    XmlNodeIndex lastChild(XmlNodeIndex node) const;
    // The newest attribute of that name.
    XmlNodeIndex findAttribute(XmlNodeIndex owner, std::string_view utf8Name) const;
    // The first element named those bytes among node and the siblings after it; 0 when there
    // is none. passed grows by the siblings stepped over (all of them when none is found).
    XmlNodeIndex findElementFrom(XmlNodeIndex node, std::string_view name, std::uint32_t& passed) const;
    // The node's name bytes when they lie in one block of the store, as spanView gives an
    // element's; otherwise empty. Names are never decoded.
    std::string_view nameView(XmlNodeIndex node) const;
    // Defined below the class: readers compare names for every sibling they pass.
    bool nameEquals(XmlNodeIndex node, std::string_view bytes) const;
    bool nameEquals(XmlNodeIndex node, XmlSpan span) const;
    bool spanEquals(XmlSpan span, std::string_view bytes) const;
    // Whether the two nodes hold the same: kinds, flags, names, texts and attribute values
    // byte for byte, attributes and children in the same orders, all the way down. A text
    // written another way (an entity for a character, other quotes) differs.
    bool sameSubtree(XmlNodeIndex a, XmlNodeIndex b) const;
    // Whether count bytes at a and b are the same. Names are a few bytes long: compared by
    // whole words that may overlap, they cost no call into the library's comparison.
    static bool bytesEqual(const char* a, const char* b, std::size_t count) noexcept;

    // --- Reading. readFlags are XmlReadFlag bits. ---

    // The bytes when they lie in one block and need no decoding; otherwise empty.
    std::string_view spanView(XmlNodeIndex node, XmlSpan span) const;
    // Decodes an Escaped text's or attribute value's span, otherwise copies the bytes.
    // Invalid UTF-8 in a span to decode throws kelm::Exception "Failed to read token
    // (invalid UTF-8)".
    void readSpanUtf8(XmlNodeIndex node, XmlSpan span, std::string& out, unsigned readFlags = 0) const;
    void appendSpanUtf8(XmlNodeIndex node, XmlSpan span, std::string& out, unsigned readFlags = 0) const;
    void readSpanString(XmlNodeIndex node, XmlSpan span, String& out, unsigned readFlags = 0) const;
    void appendSpanString(XmlNodeIndex node, XmlSpan span, String& out, unsigned readFlags = 0) const;

    // --- Loading: each resets the document first and never throws. ---

    // A UTF-8 mark or none; any other mark is refused.
    XmlParseResult loadFile(const String& path);
    // From the stream's position to its end.
    XmlParseResult loadStream(TStream& stream);
    XmlParseResult parseBytes(const char* begin, const char* end);
    // Runs the tokenizer and builder over the byte store. A text split by what the store skips
    // is stored once more, whole, after the parsed bytes; parsing again drops those copies
    // with the nodes that used them.
    XmlParseResult parse();

    // The bytes of a span, copied however the store holds them.
    std::string spanBytes(XmlSpan span) const;
    std::uint64_t byteCount() const noexcept { return m_byteCount; }

    // The line (from 1) of the parsed text on which the node's name (a text's first byte)
    // starts: line feeds before it are counted, so a CR LF pair is one line end. 0 for a node
    // built in memory, one without a span, or any node of a document that was not parsed.
    int lineOf(XmlNodeIndex node) const;

private:
    friend class XmlDocWriter;
    friend class XmlDocBuilder;

    struct Record
    {
        std::uint8_t kind = 0;
        std::uint8_t flags = 0;
        std::uint16_t nameLength = 0;
        std::uint32_t offset = 0;
        std::uint32_t next = 0;
        std::uint32_t slotA = 0;
        std::uint32_t slotB = 0;
    };
    static_assert(sizeof(Record) == 20, "a node record is 20 bytes");

    Record& record(XmlNodeIndex node);
    const Record& record(XmlNodeIndex node) const;
    [[noreturn]] static void throwNodeOutOfRange();
    XmlNodeIndex newRecord(std::uint8_t kind);
    // newRecord's record itself, which stays where it is for the document's life.
    Record& appendRecord(std::uint8_t kind, XmlNodeIndex& node);
    XmlSpan appendEscapedPoints(XmlNodeIndex node, const std::u32string& text);
    // Char is char for ASCII bytes, char32_t for code points.
    template <class Char>
    XmlSpan appendEscapedText(XmlNodeIndex node, std::basic_string_view<Char> text);
    void checkParent(XmlNodeIndex parent) const;
    bool spansEqual(XmlSpan a, XmlSpan b) const;
    // spanEquals for a span whose bytes do not lie in one block.
    bool piecesEqual(XmlSpan span, std::string_view bytes) const;
    char byteAt(std::uint64_t offset) const;
    // The span's bytes when they lie in one block of the store; otherwise empty.
    std::string_view contiguousView(XmlSpan span) const noexcept;
    // The line (from 1) and column a parse failure at offset names: a line feed starts a
    // line, a carriage return takes no column. Counted only when a parse fails.
    void positionOf(std::uint64_t offset, int& line, int& column) const;
    // Calls visit(piece) for the span's bytes, one piece per block it touches.
    template <class Visit>
    void forEachPiece(XmlSpan span, Visit visit) const;
    bool isDecodedSpan(XmlNodeIndex node, XmlSpan span) const;
    void decodeSpan(XmlSpan span, std::string& out, unsigned readFlags) const;

    // A block of records is storage for NodesPerBlock of them, each made in place when its
    // node is added (or added again after a reset).
    struct RecordBlockFree
    {
        void operator()(Record* records) const noexcept { std::allocator<Record>().deallocate(records, NodesPerBlock); }
    };
    using RecordBlock = std::unique_ptr<Record[], RecordBlockFree>;

    // Each block is taken whole when it is opened, so its records and bytes never move, and
    // filled as nodes and bytes come: a small document touches little of its first block.
    std::vector<RecordBlock> m_nodeBlocks;
    std::uint32_t m_nodeCount = 0;
    std::vector<std::vector<char>> m_byteBlocks;
    std::uint64_t m_byteCount = 0;
    mutable std::string m_scratch;
    // The escaped form of the text being appended, kept for the next one's storage.
    std::string m_escaped;
    bool m_preserveBlanks = false;
    // Where the texts joined by the last parse begin in the byte store; NoJoinedTexts when
    // it joined none.
    static constexpr std::uint64_t NoJoinedTexts = ~std::uint64_t{0};
    std::uint64_t m_joinedTextsAt = NoJoinedTexts;
    // The bytes the last parse read; lines are counted in them only.
    std::uint64_t m_parsedLength = 0;
    // The offsets of the parsed text's line feeds in order, built on the first lineOf.
    mutable std::vector<std::uint64_t> m_lineFeeds;
    mutable bool m_lineFeedsBuilt = false;
    // Plain ASCII names set before, by a hash of their bytes: a saved document names
    // thousands of nodes with a few dozen names, and a name found here takes the bytes it
    // already has in the store. A slot is only a hint: its bytes are compared before use.
    static constexpr std::size_t NameSlots = 256;
    static constexpr std::size_t LongestSharedName = 64;
    std::array<XmlSpan, NameSlots> m_nameSpans{};
    // The shared name set last from bytes at an address, by a hash of the address.
    struct NameByAddress
    {
        const char* data = nullptr;
        XmlSpan span;
    };
    static constexpr std::size_t NameAddressBits = 8;
    std::array<NameByAddress, std::size_t{1} << NameAddressBits> m_namesByAddress{};
};

inline XmlDoc::Record& XmlDoc::record(XmlNodeIndex node)
{
    if (node >= m_nodeCount) [[unlikely]]
        throwNodeOutOfRange();
    return m_nodeBlocks[node / NodesPerBlock][node % NodesPerBlock];
}

inline const XmlDoc::Record& XmlDoc::record(XmlNodeIndex node) const
{
    if (node >= m_nodeCount) [[unlikely]]
        throwNodeOutOfRange();
    return m_nodeBlocks[node / NodesPerBlock][node % NodesPerBlock];
}

// Defined here: every comparison, read and write of a span asks it first.
inline std::string_view XmlDoc::contiguousView(XmlSpan span) const noexcept
{
    const std::uint64_t end = std::uint64_t{span.offset} + span.length;
    if (span.empty() || end > m_byteCount || span.offset / BytesPerBlock != (end - 1) / BytesPerBlock)
        return {};
    return {m_byteBlocks[span.offset / BytesPerBlock].data() + span.offset % BytesPerBlock, span.length};
}

inline XmlSpan XmlDoc::nameSpan(XmlNodeIndex node) const
{
    const Record& source = record(node);
    return {source.offset, source.nameLength};
}

inline XmlSpan XmlDoc::textSpan(XmlNodeIndex node) const
{
    const Record& source = record(node);
    if (source.kind < XmlNodeKind::Text || source.kind > XmlNodeKind::Comment)
        return {};
    return {source.offset, source.slotA};
}

inline XmlSpan XmlDoc::attributeValueSpan(XmlNodeIndex attribute) const
{
    const Record& source = record(attribute);
    if (source.kind != XmlNodeKind::Attribute)
        return {};
    return {source.slotA, source.slotB};
}

inline XmlNodeIndex XmlDoc::firstChild(XmlNodeIndex node) const
{
    const Record& source = record(node);
    return source.kind == XmlNodeKind::Document || source.kind == XmlNodeKind::Element ? source.slotA : 0;
}

inline XmlNodeIndex XmlDoc::firstAttribute(XmlNodeIndex node) const
{
    const Record& source = record(node);
    return source.kind >= XmlNodeKind::Document && source.kind <= XmlNodeKind::Element ? source.slotB : 0;
}

inline XmlNodeIndex XmlDoc::nextSibling(XmlNodeIndex node) const
{
    return node == 0 ? 0 : record(node).next;
}

[[gnu::always_inline]] inline bool XmlDoc::bytesEqual(const char* a, const char* b, std::size_t count) noexcept
{
    if (count >= 8 && count <= 16) {
        std::uint64_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        std::memcpy(&a0, a, 8);
        std::memcpy(&a1, a + count - 8, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&b1, b + count - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (count >= 4 && count < 8) {
        std::uint32_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        std::memcpy(&a0, a, 4);
        std::memcpy(&a1, a + count - 4, 4);
        std::memcpy(&b0, b, 4);
        std::memcpy(&b1, b + count - 4, 4);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (count < 4) {
        for (std::size_t at = 0; at < count; ++at)
            if (a[at] != b[at])
                return false;
        return true;
    }
    return std::memcmp(a, b, count) == 0;
}

inline bool XmlDoc::spanEquals(XmlSpan span, std::string_view bytes) const
{
    if (span.length != bytes.size())
        return false;
    if (const std::string_view own = contiguousView(span); own.size() == span.length)
        return bytesEqual(own.data(), bytes.data(), bytes.size());
    return piecesEqual(span, bytes);
}

// Defined here: readers ask them for every value they take as it stands.
inline bool XmlDoc::isDecodedSpan(XmlNodeIndex node, XmlSpan span) const
{
    const Record& source = record(node);
    if ((source.flags & XmlNodeFlag::Escaped) == 0 || span.empty())
        return false;
    if (source.kind == XmlNodeKind::Text || source.kind == XmlNodeKind::CData)
        return span.offset == source.offset && span.length == source.slotA;
    if (source.kind == XmlNodeKind::Attribute)
        return span.offset == source.slotA && span.length == source.slotB;
    return false;
}

inline std::string_view XmlDoc::spanView(XmlNodeIndex node, XmlSpan span) const
{
    if (span.empty() || isDecodedSpan(node, span))
        return {};
    return contiguousView(span);
}

inline std::string_view XmlDoc::nameView(XmlNodeIndex node) const
{
    return contiguousView(nameSpan(node));
}

inline bool XmlDoc::nameEquals(XmlNodeIndex node, std::string_view bytes) const
{
    return spanEquals(nameSpan(node), bytes);
}

// One look-up of each sibling's record for its kind, name and successor.
inline XmlNodeIndex XmlDoc::findElementFrom(XmlNodeIndex node, std::string_view name, std::uint32_t& passed) const
{
    for (; node != 0; ++passed) {
        const Record& sibling = record(node);
        if (sibling.kind == XmlNodeKind::Element && sibling.nameLength == name.size() &&
            spanEquals({sibling.offset, sibling.nameLength}, name))
            return node;
        node = sibling.next;
    }
    return 0;
}

// Writes a document as XML text to a stream through an output buffer.
class XmlDocWriter
{
public:
    bool declaration = true;
    bool newlines = true;
    char indentChar = '\t';
    unsigned indentWidth = 0;

    // bufferCapacity 0 writes straight to the stream.
    XmlDocWriter(TStream& stream, std::size_t bufferCapacity);
    // Appends to out: the text is gathered in a buffer that is never cleared first, sized
    // for the document, and appended to out when each write ends.
    explicit XmlDocWriter(std::string& out);

    // Stream errors propagate; what was buffered before them is lost.
    void write(const XmlDoc& document);

private:
    void writeNode(const XmlDoc& document, XmlNodeIndex node);
    void writeElement(const XmlDoc& document, XmlNodeIndex node);
    void writeAttributes(const XmlDoc& document, XmlNodeIndex node);
    // Most pieces fit in the buffer's room and are copied there at once; the rest go
    // through putThrough, which flushes a full buffer.
    void put(std::string_view bytes);
    void putThrough(std::string_view bytes);
    void putSpan(const XmlDoc& document, XmlSpan span);
    // Where count bytes fit at once without a flush or growth; null when they do not.
    char* room(std::size_t count) noexcept;
    // The bytes copied to at, which room gave; returns the end of the copy.
    static char* placeBytes(char* at, std::string_view bytes) noexcept;
    // "</name>"; nameBytes are the name's bytes when they lie in one block, else empty.
    void putClosingTag(const XmlDoc& document, XmlSpan name, std::string_view nameBytes);
    void flushBuffer();
    // The gathering buffer of a writer to out, with room for capacity bytes at least; the
    // bytes written keep their places.
    void growGathered(std::size_t capacity);

    // Stored bytes and nodes are weighed so that the text of an ordinary document fits:
    // each node adds its markup, indent and a closing name to the bytes it names.
    static constexpr unsigned GatherBytesPerNode = 24;
    static constexpr std::uint64_t MostGatheredAtOnce = std::uint64_t{1} << 28;
    static constexpr std::size_t FirstGathered = 4096;

    // One of the two is set.
    TStream* m_stream = nullptr;
    std::string* m_out = nullptr;
    std::vector<char> m_buffer;
    std::unique_ptr<char[]> m_gathered;
    // The room at m_data, the stream's buffer or the gathering buffer, holds m_capacity
    // bytes, of which the first m_used are written.
    char* m_data = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
    std::string m_indent;
    // The attributes of the element being written, newest first; kept for the next element.
    std::vector<XmlNodeIndex> m_attributes;
};

} // namespace kelm
