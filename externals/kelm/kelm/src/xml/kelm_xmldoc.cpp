#include "xml/kelm_xmldoc.h"

#include "base/kelm_narrowcast.h"
#include "base/kelm_utf8.h"
#include "data/kelm_stream.h"
#include "data/kelm_textencoding.h"
#include "system/kelm_filestream.h"
#include "xml/kelm_markuptokenizer.h"
#include "xml/kelm_parserutf8.h"
#include "xml/kelm_xmlescape.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelm {

namespace {

constexpr std::string_view Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";
// What the store puts before a ">" that follows "]]" in a CDATA text: the writer's enclosing
// section then ends and a new one begins, so "]]>" never ends a section early.
constexpr std::string_view CDataSplit = "]]><![CDATA[";

XmlParseResult failedLoad(const String& message)
{
    XmlParseResult result;
    result.ok = false;
    result.message = message;
    return result;
}

// Printable ASCII that no node kind escapes or normalizes, so that it is stored as it is:
// names and numbers, most of what archives write. Looked up in a table, one load per byte.
constexpr bool isPlainByte(unsigned char c)
{
    return c > 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'' && c != ']';
}

constexpr std::array<bool, 256> PlainBytes = [] {
    std::array<bool, 256> plain{};
    for (std::size_t c = 0; c < plain.size(); ++c)
        plain[c] = isPlainByte(static_cast<unsigned char>(c));
    return plain;
}();

// Escaping of one text for one node. Whole-text knowledge is needed for the first and
// last blank, so the input is whole code points: decoded from UTF-8 first, or ASCII bytes,
// which are their own code points and their own UTF-8.
class Escaper
{
public:
    Escaper(std::uint8_t kind, std::uint8_t flags) : m_kind(kind), m_flags(flags) {}

    // Into out, which is cleared first.
    template <class Char>
    void escape(std::basic_string_view<Char> text, std::string& out)
    {
        out.clear();
        out.reserve(text.size());
        if (m_kind == XmlNodeKind::CData)
            escapeCData(text, out);
        else if (m_kind == XmlNodeKind::Comment)
            for (const Char c : text)
                put(c, out);
        else
            escapeText(text, out);
    }

    // The stored text must take the decoding path: it holds a reference, or blanks that
    // reading normalizes (a text whose blanks were kept as they are).
    bool needsDecoding() const noexcept { return m_wroteReference || m_blanks.changes(); }

private:
    static void put(char32_t c, std::string& out) { parsers::appendUtf8(c, out); }
    static void put(char c, std::string& out) { out += c; }
    template <class Char>
    static std::uint32_t pointOf(Char c) noexcept
    {
        if constexpr (std::is_same_v<Char, char>)
            return static_cast<unsigned char>(c);
        else
            return static_cast<std::uint32_t>(c);
    }

    void reference(std::string_view text, std::string& out)
    {
        out += text;
        m_wroteReference = true;
    }

    // The reference a character of a stored text takes; empty when it stays as it is.
    static std::string_view referenceFor(std::uint32_t c, bool quoteEscape, bool blankEscape)
    {
        switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return quoteEscape ? "&quot;" : "";
        case '\'': return quoteEscape ? "&apos;" : "";
        case '\t': return blankEscape ? "&#x9;" : "";
        case '\n': return blankEscape ? "&#xA;" : "";
        case '\r': return blankEscape ? "&#xD;" : "";
        // Reading takes vertical tab and form feed for blanks too.
        case '\v': return blankEscape ? "&#xB;" : "";
        case '\f': return blankEscape ? "&#xC;" : "";
        default: return {};
        }
    }

    template <class Char>
    void escapeCData(std::basic_string_view<Char> text, std::string& out)
    {
        int brackets = 0;
        for (const Char c : text) {
            if (c == '>' && brackets >= 2)
                reference(CDataSplit, out);
            brackets = c == ']' ? brackets + 1 : 0;
            put(c, out);
        }
    }

    template <class Char>
    void escapeText(std::basic_string_view<Char> text, std::string& out)
    {
        const bool blankEscape = (m_flags & XmlNodeFlag::Pre) == 0;
        const bool quoteEscape = m_kind == XmlNodeKind::Attribute;
        bool plainBlank = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const Char c = text[i];
            if (c == ' ' && blankEscape) {
                // A first or last blank would be dropped when the text is read back: it
                // travels as a reference, which reading never normalizes.
                if (i == 0 || i + 1 == text.size()) {
                    reference("&#x20;", out);
                    m_blanks.takeReference();
                    plainBlank = false;
                } else if (plainBlank) {
                    reference("&nbsp;", out);
                    m_blanks.takeReference();
                    plainBlank = false;
                } else {
                    out += ' ';
                    m_blanks.take(' ');
                    plainBlank = true;
                }
                continue;
            }
            plainBlank = false;
            // A run of bytes that stay as they are goes over at once: to the blank check each
            // is only a character that is no blank.
            if constexpr (std::is_same_v<Char, char>) {
                std::size_t end = i;
                while (end < text.size() && PlainBytes[static_cast<unsigned char>(text[end])])
                    ++end;
                if (end != i) {
                    out.append(text.data() + i, end - i);
                    m_blanks.take(pointOf(text[end - 1]));
                    i = end - 1;
                    continue;
                }
            }
            if (const std::string_view name = referenceFor(pointOf(c), quoteEscape, blankEscape); !name.empty()) {
                reference(name, out);
                m_blanks.takeReference();
                continue;
            }
            m_blanks.take(pointOf(c));
            put(c, out);
        }
    }

    std::uint8_t m_kind;
    std::uint8_t m_flags;
    bool m_wroteReference = false;
    BlankNormalizingCheck m_blanks;
};

bool isPlainAscii(std::string_view utf8)
{
    for (const char byte : utf8)
        if (!PlainBytes[static_cast<unsigned char>(byte)])
            return false;
    return true;
}

// Plain bytes with single blanks between them, none first or last: the escaper stores such a
// text as it is for every node kind, without a reference and without a blank that reading
// would normalize. Names and values with words in them (channel names) are mostly of it.
bool isPlainWithInnerBlanks(std::string_view utf8)
{
    if (utf8.empty() || utf8.front() == ' ' || utf8.back() == ' ')
        return utf8.empty();
    bool previousBlank = false;
    for (const char byte : utf8) {
        if (byte == ' ') {
            if (previousBlank)
                return false;
            previousBlank = true;
        } else if (!PlainBytes[static_cast<unsigned char>(byte)]) {
            return false;
        } else {
            previousBlank = false;
        }
    }
    return true;
}

// Every byte below 0x80: each is a code point of its own, and valid UTF-8.
bool isAscii(std::string_view utf8)
{
    unsigned bits = 0;
    for (const char byte : utf8)
        bits |= static_cast<unsigned char>(byte);
    return bits < 0x80;
}

// The UTF-8 text as code points; false at the first invalid sequence.
bool decodeAll(std::string_view utf8, std::u32string& out)
{
    out.clear();
    out.reserve(utf8.size());
    parsers::ByteRange range{utf8.data(), utf8.data() + utf8.size()};
    while (range.current < range.end) {
        char32_t c = 0;
        if (!parsers::decodeUtf8(c, range))
            return false;
        out.push_back(c);
    }
    return true;
}

} // namespace

template <class Visit>
void XmlDoc::forEachPiece(XmlSpan span, Visit visit) const
{
    std::uint64_t at = span.offset;
    const std::uint64_t end = std::min<std::uint64_t>(at + span.length, m_byteCount);
    while (at < end) {
        const std::size_t within = at % BytesPerBlock;
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, BytesPerBlock - within));
        visit(std::string_view(m_byteBlocks[at / BytesPerBlock].data() + within, piece));
        at += piece;
    }
}

// The builder of a parsed document: the tokenizer's handler.

class XmlDocBuilder
{
public:
    // at: the parse's offset, the byte being read.
    XmlDocBuilder(XmlDoc& document, const std::uint64_t& at) : m_document(document), m_at(at)
    {
        m_lastAtDepth.push_back(0);
        m_lastRecords.push_back(&document.record(0));
    }

    void startTag(std::size_t begin, std::size_t end)
    {
        closeText();
        const XmlSpan name = spanOf(begin, end);
        XmlDoc::Record& element = addNode(XmlNodeKind::Element, name);
        if (name.length == PreName.size() && m_document.spanEquals(name, PreName))
            element.flags |= XmlNodeFlag::Pre;
        ++m_depth;
    }

    // The owner is an element, so the record is made in place, in front of its list.
    void attributeName(std::size_t begin, std::size_t end)
    {
        XmlDoc::Record& owner = currentRecord();
        XmlNodeIndex node = 0;
        XmlDoc::Record& fresh = m_document.appendRecord(XmlNodeKind::Attribute, node);
        const XmlSpan name = spanOf(begin, end);
        fresh.offset = name.offset;
        fresh.nameLength = static_cast<std::uint16_t>(name.length);
        fresh.next = owner.slotB;
        owner.slotB = node;
        m_attribute = &fresh;
    }

    void attributeWithoutValue()
    {
        if (m_attribute != nullptr)
            m_attribute->flags |= XmlNodeFlag::NoValue;
    }

    // XmlDoc::setAttributeValue and setFlags on the record itself.
    void attributeValue(std::size_t begin, std::size_t end, const MarkupSpanFlags& flags)
    {
        XmlDoc::Record* const attribute = std::exchange(m_attribute, nullptr);
        if (attribute == nullptr)
            return;
        if ((attribute->flags & XmlNodeFlag::NoValue) == 0) {
            const XmlSpan value = spanOf(begin, end);
            attribute->slotA = value.offset;
            attribute->slotB = value.length;
        }
        if (flags.hasReference || flags.needsNormalizing)
            attribute->flags |= XmlNodeFlag::Escaped;
        if (flags.singleQuoted)
            attribute->flags |= XmlNodeFlag::SingleQuoted;
    }

    void text(std::size_t begin, std::size_t end, const MarkupSpanFlags& flags)
    {
        const XmlSpan span = spanOf(begin, end);
        // Only what the store skips (a declaration, a processing instruction) can stand between
        // two texts: the second continues the first, blanks and all, as the written document
        // reads it.
        if (m_textRun != 0) {
            m_runPieces.push_back(span);
            return;
        }
        // The blanks between tags go, but in "pre" elements.
        if ((currentRecord().flags & XmlNodeFlag::Pre) == 0 && !flags.hasNonBlank)
            return;
        addText(span, flags);
    }

    void cdata(std::size_t begin, std::size_t end)
    {
        closeText();
        addNode(XmlNodeKind::CData, spanOf(begin, end));
    }

    void comment(std::size_t begin, std::size_t end)
    {
        closeText();
        addNode(XmlNodeKind::Comment, spanOf(begin, end));
    }

    void endTag(std::size_t begin, std::size_t end)
    {
        closeText();
        const XmlSpan span = spanOf(begin, end);
        if (m_depth == 0)
            fail(translate(L"Too many end tags (%0)"), span);
        if (!span.empty() && !endNameMatches(span))
            fail(translate(L"End tag does not match start tag (%0)"), span);
        --m_depth;
    }

    void pseudoAttribute(std::size_t, std::size_t, std::size_t, std::size_t) {}

    // The text being read is complete: one that came in pieces is stored once more, whole
    // (once per text, so a text split a thousand times is still copied once).
    void closeText()
    {
        if (m_runPieces.size() < 2) {
            m_textRun = 0;
            return;
        }
        joinText();
    }

private:
    static constexpr std::string_view PreName = "pre";

    // The text node for a text that is kept; out of line, as most texts of a saved document
    // are the blanks between its tags.
    [[gnu::noinline]] void addText(XmlSpan span, const MarkupSpanFlags& flags)
    {
        XmlDoc::Record& node = addNode(XmlNodeKind::Text, span);
        if (flags.hasReference || flags.needsNormalizing)
            node.flags |= XmlNodeFlag::Escaped;
        m_textRun = m_lastAtDepth[m_depth + 1];
        m_runPieces.assign(1, span);
    }

    // closeText for a text that came in pieces; kept out of line, as few texts do.
    [[gnu::noinline]] void joinText()
    {
        const XmlNodeIndex node = std::exchange(m_textRun, 0);
        std::string joined;
        for (const XmlSpan piece : m_runPieces)
            m_document.forEachPiece(piece, [&joined](std::string_view bytes) { joined += bytes; });
        m_runPieces.clear();
        BlankNormalizingCheck blanks;
        bool reference = false;
        for (const char c : joined) {
            if (c == '&') {
                reference = true;
                blanks.takeReference();
            } else {
                blanks.take(static_cast<unsigned char>(c));
            }
        }
        if (m_document.m_joinedTextsAt == XmlDoc::NoJoinedTexts)
            m_document.m_joinedTextsAt = m_document.m_byteCount;
        m_document.setName(node, m_document.appendRaw(joined));
        if (reference || blanks.changes())
            m_document.setFlags(node, XmlNodeFlag::Escaped);
    }

    static XmlSpan spanOf(std::size_t begin, std::size_t end)
    {
        return {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)};
    }

    XmlNodeIndex currentElement() const { return m_lastAtDepth[m_depth]; }
    XmlDoc::Record& currentRecord() const { return *m_lastRecords[m_depth]; }

    // The entry after depth d holds the last node added at depth d: appending goes after it
    // in constant time, and deeper entries are stale once a sibling follows. The record is
    // made and linked in place, as XmlDoc::insertAfter and addChild would for the parsed
    // kinds; records never move, so each entry keeps its record beside its index.
    XmlDoc::Record& addNode(std::uint8_t kind, XmlSpan span)
    {
        const std::size_t slot = m_depth + 1;
        XmlNodeIndex node = 0;
        XmlDoc::Record& fresh = m_document.appendRecord(kind, node);
        if (m_document.m_preserveBlanks)
            fresh.flags |= XmlNodeFlag::Pre;
        fresh.offset = span.offset;
        fresh.nameLength = static_cast<std::uint16_t>(span.length);
        if (kind >= XmlNodeKind::Text && kind <= XmlNodeKind::Comment)
            fresh.slotA = span.length;
        if (m_knownDepths > slot) {
            XmlDoc::Record& before = *m_lastRecords[slot];
            fresh.next = before.next;
            before.next = node;
        } else if (XmlDoc::Record& parent = currentRecord(); parent.slotA == 0) {
            parent.slotA = node;
        } else {
            m_document.record(m_document.lastChild(currentElement())).next = node;
        }
        if (m_lastAtDepth.size() <= slot) {
            m_lastAtDepth.resize(slot + 1);
            m_lastRecords.resize(slot + 1);
        }
        m_knownDepths = slot + 1;
        m_lastAtDepth[slot] = node;
        m_lastRecords[slot] = &fresh;
        return fresh;
    }

    // XmlDoc::nameEquals for the open element, on its record: the bytes of both names lie in
    // one block but where a name crosses into the next.
    bool endNameMatches(XmlSpan span) const
    {
        const XmlDoc::Record& element = currentRecord();
        if (element.nameLength != span.length)
            return false;
        const std::string_view own = m_document.contiguousView({element.offset, element.nameLength});
        const std::string_view end = m_document.contiguousView(span);
        if (own.size() == span.length && end.size() == span.length)
            return XmlDoc::bytesEqual(own.data(), end.data(), span.length);
        return m_document.nameEquals(currentElement(), span);
    }

    [[noreturn]] void fail(const String& message, XmlSpan name) const
    {
        XmlParseResult result;
        result.ok = false;
        result.message = message.arg(String::fromUtf8(m_document.spanBytes(name)));
        result.offset = name.offset;
        m_document.positionOf(m_at, result.line, result.column);
        throw XmlDocException(std::move(result));
    }

    XmlDoc& m_document;
    const std::uint64_t& m_at;
    std::vector<XmlNodeIndex> m_lastAtDepth;
    std::vector<XmlDoc::Record*> m_lastRecords;
    // The entries of both that hold a node; those past them are left from deeper nodes
    // before, kept so that they need not be made again.
    std::size_t m_knownDepths = 1;
    std::size_t m_depth = 0;
    // The attribute whose value comes next.
    XmlDoc::Record* m_attribute = nullptr;
    // The text node being read and the spans it was read from so far.
    XmlNodeIndex m_textRun = 0;
    std::vector<XmlSpan> m_runPieces;
};

XmlDocException::XmlDocException(XmlParseResult result) : Exception(result.message), m_result(std::move(result))
{
}

XmlDoc::XmlDoc()
{
    reset();
}

void XmlDoc::reset()
{
    m_byteCount = 0;
    m_nameSpans.fill({});
    m_namesByAddress.fill({});
    m_joinedTextsAt = NoJoinedTexts;
    m_parsedLength = 0;
    m_lineFeeds.clear();
    m_lineFeedsBuilt = false;
    m_nodeCount = 0;
    newRecord(XmlNodeKind::Document);
}

void XmlDoc::throwNodeOutOfRange()
{
    throw InternalException(L"XmlDoc: node index out of range");
}

XmlNodeIndex XmlDoc::newRecord(std::uint8_t kind)
{
    XmlNodeIndex node = 0;
    appendRecord(kind, node);
    return node;
}

XmlDoc::Record& XmlDoc::appendRecord(std::uint8_t kind, XmlNodeIndex& node)
{
    if (m_nodeCount == UINT32_MAX)
        throw narrow_cast_error("narrow_cast<unsigned int, unsigned __int64> failed");
    node = m_nodeCount;
    const std::size_t block = node / NodesPerBlock;
    if (block >= m_nodeBlocks.size()) [[unlikely]] {
        RecordBlock opened(std::allocator<Record>().allocate(NodesPerBlock));
        m_nodeBlocks.push_back(std::move(opened));
    }
    // Nodes come in order; after a reset the block's earlier records are made again.
    Record* const fresh = ::new (&m_nodeBlocks[block][node % NodesPerBlock]) Record{};
    ++m_nodeCount;
    fresh->kind = kind;
    return *fresh;
}

void XmlDoc::checkParent(XmlNodeIndex parent) const
{
    const std::uint8_t parentKind = kind(parent);
    if (parentKind != XmlNodeKind::Element && parentKind != XmlNodeKind::Document)
        throw Exception(L"Cannot add child to non element / document nodes");
}

XmlNodeIndex XmlDoc::addChild(XmlNodeIndex parent, std::uint8_t kind)
{
    checkParent(parent);
    const XmlNodeIndex node = newRecord(kind);
    if (m_preserveBlanks)
        setFlags(node, XmlNodeFlag::Pre);
    const XmlNodeIndex last = lastChild(parent);
    if (last == 0)
        record(parent).slotA = node;
    else
        record(last).next = node;
    return node;
}

XmlNodeIndex XmlDoc::addChild(XmlNodeIndex parent, std::uint8_t kind, XmlSpan name)
{
    const XmlNodeIndex node = addChild(parent, kind);
    setName(node, name);
    return node;
}

XmlNodeIndex XmlDoc::insertAfter(XmlNodeIndex sibling, std::uint8_t kind)
{
    const XmlNodeIndex node = newRecord(kind);
    if (m_preserveBlanks)
        setFlags(node, XmlNodeFlag::Pre);
    Record& before = record(sibling);
    record(node).next = before.next;
    before.next = node;
    return node;
}

XmlNodeIndex XmlDoc::insertAfter(XmlNodeIndex sibling, std::uint8_t kind, XmlSpan name)
{
    const XmlNodeIndex node = insertAfter(sibling, kind);
    setName(node, name);
    return node;
}

XmlNodeIndex XmlDoc::addAttribute(XmlNodeIndex owner)
{
    const std::uint8_t ownerKind = kind(owner);
    if (ownerKind != XmlNodeKind::Element && ownerKind != XmlNodeKind::Document &&
        ownerKind != XmlNodeKind::ProcessingInstruction)
        throw Exception(L"Cannot add child to non element / document / processing instruction nodes");
    const XmlNodeIndex node = newRecord(XmlNodeKind::Attribute);
    Record& ownerRecord = record(owner);
    record(node).next = ownerRecord.slotB;
    ownerRecord.slotB = node;
    return node;
}

XmlNodeIndex XmlDoc::addAttribute(XmlNodeIndex owner, XmlSpan name)
{
    const XmlNodeIndex node = addAttribute(owner);
    setName(node, name);
    return node;
}

XmlNodeIndex XmlDoc::addAttribute(XmlNodeIndex owner, XmlSpan name, XmlSpan value)
{
    const XmlNodeIndex node = addAttribute(owner, name);
    setAttributeValue(node, value);
    return node;
}

XmlNodeIndex XmlDoc::addAttributeNamed(XmlNodeIndex owner, std::string_view utf8Name)
{
    const XmlNodeIndex node = addAttribute(owner);
    setNameFromUtf8(node, utf8Name);
    return node;
}

void XmlDoc::setName(XmlNodeIndex node, XmlSpan span)
{
    Record& target = record(node);
    target.offset = span.offset;
    // Names are short; for the text kinds the full length lives in slot A.
    target.nameLength = static_cast<std::uint16_t>(span.length);
    if (target.kind >= XmlNodeKind::Text && target.kind <= XmlNodeKind::Comment)
        target.slotA = span.length;
}

void XmlDoc::setNameFromUtf8(XmlNodeIndex node, std::string_view utf8)
{
    // Writers name their nodes from a few literals and kept strings: the span the bytes at
    // that address took last is tried first. The address is only a hint, as the bytes there
    // may have changed: they are compared with the span's, and only a plain shared name is
    // kept by address, so equal bytes take the span the content's slot would give them.
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(utf8.data()));
    NameByAddress& known = m_namesByAddress[static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> (64 - NameAddressBits))];
    if (known.data == utf8.data() && known.span.length == utf8.size() && !utf8.empty()) {
        if (const std::string_view stored = contiguousView(known.span);
            stored.size() == utf8.size() && bytesEqual(stored.data(), utf8.data(), utf8.size())) {
            setName(node, known.span);
            return;
        }
    }
    if (utf8.empty() || utf8.size() > LongestSharedName || !isPlainAscii(utf8)) {
        setName(node, appendEscapedUtf8(node, utf8));
        return;
    }
    static_cast<void>(record(node));
    const std::size_t slot =
        (utf8.size() * 31U + static_cast<unsigned char>(utf8.front()) * 7U + static_cast<unsigned char>(utf8.back()) +
         static_cast<unsigned char>(utf8[utf8.size() / 2]) * 131U) %
        NameSlots;
    XmlSpan& shared = m_nameSpans[slot];
    if (shared.length != utf8.size() || contiguousView(shared) != utf8)
        shared = appendRaw(utf8);
    known = {utf8.data(), shared};
    setName(node, shared);
}

void XmlDoc::setAttributeValue(XmlNodeIndex attribute, XmlSpan value)
{
    Record& target = record(attribute);
    if (target.kind != XmlNodeKind::Attribute)
        throw Exception(L"Cannot set attribute value on non-attribute node");
    target.slotA = value.offset;
    target.slotB = value.length;
    if (!value.empty())
        clearNoValue(attribute);
}

void XmlDoc::copyNode(XmlNodeIndex target, XmlNodeIndex source)
{
    const Record from = record(source);
    if (record(target).kind != from.kind)
        throw Exception(L"Cannot copy a node into a node of another kind");
    Record& to = record(target);
    const std::uint32_t next = to.next;
    to = from;
    to.next = next;
    if (from.kind < XmlNodeKind::Document || from.kind > XmlNodeKind::Element)
        return;
    const bool children = from.kind != XmlNodeKind::ProcessingInstruction;
    if (children)
        to.slotA = 0;
    to.slotB = 0;
    // The copies go into target's lists, which lie outside source's: the walks of source's
    // lists see none of them.
    XmlNodeIndex previous = 0;
    for (XmlNodeIndex attribute = from.slotB; attribute != 0; attribute = record(attribute).next) {
        XmlNodeIndex copy = 0;
        Record& made = appendRecord(XmlNodeKind::Attribute, copy);
        made = record(attribute);
        made.next = 0;
        (previous == 0 ? record(target).slotB : record(previous).next) = copy;
        previous = copy;
    }
    previous = 0;
    for (XmlNodeIndex child = children ? from.slotA : 0; child != 0; child = record(child).next) {
        const XmlNodeIndex copy = newRecord(record(child).kind);
        (previous == 0 ? record(target).slotA : record(previous).next) = copy;
        copyNode(copy, child);
        previous = copy;
    }
}

XmlSpan XmlDoc::appendRaw(std::string_view bytes)
{
    // The new count fits in 32 bits, and with it the offset and the length.
    static_cast<void>(narrow_cast<std::uint32_t>(m_byteCount + bytes.size()));
    const auto offset = static_cast<std::uint32_t>(m_byteCount);
    const auto length = static_cast<std::uint32_t>(bytes.size());
    while (!bytes.empty()) {
        const std::size_t within = m_byteCount % BytesPerBlock;
        if (within == 0 && m_byteCount / BytesPerBlock >= m_byteBlocks.size())
            m_byteBlocks.emplace_back().reserve(BytesPerBlock);
        const std::size_t piece = std::min(bytes.size(), BytesPerBlock - within);
        // Bytes past the count (left by a reset or a new parse) are written over.
        std::vector<char>& block = m_byteBlocks[m_byteCount / BytesPerBlock];
        block.resize(within);
        block.insert(block.end(), bytes.data(), bytes.data() + piece);
        m_byteCount += piece;
        bytes.remove_prefix(piece);
    }
    return {offset, length};
}

XmlSpan XmlDoc::appendEscaped(XmlNodeIndex node, const String& text)
{
    return appendEscaped(node, text.ToStdWstring());
}

XmlSpan XmlDoc::appendEscaped(XmlNodeIndex node, const std::wstring& text)
{
    std::u32string points;
    points.reserve(text.size());
    for (const wchar_t unit : text)
        points.push_back(static_cast<char32_t>(static_cast<std::uint32_t>(unit)));
    return appendEscapedPoints(node, points);
}

XmlSpan XmlDoc::appendEscapedUtf8(XmlNodeIndex node, std::string_view utf8)
{
    if (isPlainWithInnerBlanks(utf8)) {
        static_cast<void>(record(node));
        return appendRaw(utf8);
    }
    // Names with blanks and texts with markup characters are ASCII still: escaped from their
    // bytes, without the code points' copy.
    if (isAscii(utf8))
        return appendEscapedText(node, utf8);
    std::u32string points;
    if (!decodeAll(utf8, points))
        throw Exception(L"Failed to escape string");
    return appendEscapedPoints(node, points);
}

XmlSpan XmlDoc::appendEscapedPoints(XmlNodeIndex node, const std::u32string& text)
{
    return appendEscapedText(node, std::u32string_view(text));
}

template <class Char>
XmlSpan XmlDoc::appendEscapedText(XmlNodeIndex node, std::basic_string_view<Char> text)
{
    const Record& target = record(node);
    Escaper escaper(target.kind, target.flags);
    escaper.escape(text, m_escaped);
    if (escaper.needsDecoding())
        setFlags(node, XmlNodeFlag::Escaped);
    return appendRaw(m_escaped);
}

XmlSpan XmlDoc::copySpanFrom(const XmlDoc& other, XmlSpan span)
{
    if (span.empty())
        return {narrow_cast<std::uint32_t>(m_byteCount), 0};
    return appendRaw(other.spanBytes(span));
}

XmlNodeIndex XmlDoc::lastChild(XmlNodeIndex node) const
{
    XmlNodeIndex child = firstChild(node);
    if (child == 0)
        return 0;
    while (const XmlNodeIndex next = record(child).next)
        child = next;
    return child;
}

// One look-up of each attribute's record for its name and successor.
XmlNodeIndex XmlDoc::findAttribute(XmlNodeIndex owner, std::string_view utf8Name) const
{
    for (XmlNodeIndex attribute = firstAttribute(owner); attribute != 0;) {
        const Record& current = record(attribute);
        if (current.nameLength == utf8Name.size() && spanEquals({current.offset, current.nameLength}, utf8Name))
            return attribute;
        attribute = current.next;
    }
    return 0;
}

bool XmlDoc::nameEquals(XmlNodeIndex node, XmlSpan span) const
{
    return spansEqual(nameSpan(node), span);
}

bool XmlDoc::spansEqual(XmlSpan a, XmlSpan b) const
{
    if (a.length != b.length)
        return false;
    if (a.offset == b.offset || a.length == 0)
        return true;
    if (const std::string_view bytes = contiguousView(b); bytes.size() == b.length)
        return spanEquals(a, bytes);
    return spanEquals(a, spanBytes(b));
}

bool XmlDoc::sameSubtree(XmlNodeIndex a, XmlNodeIndex b) const
{
    const auto sameNode = [this](XmlNodeIndex x, XmlNodeIndex y) {
        const Record& left = record(x);
        const Record& right = record(y);
        if (left.kind != right.kind || left.flags != right.flags)
            return false;
        switch (left.kind) {
        case XmlNodeKind::Text:
        case XmlNodeKind::CData:
        case XmlNodeKind::Comment:
            return spansEqual(textSpan(x), textSpan(y));
        case XmlNodeKind::Attribute:
            return spansEqual(nameSpan(x), nameSpan(y)) && spansEqual(attributeValueSpan(x), attributeValueSpan(y));
        default:
            return spansEqual(nameSpan(x), nameSpan(y));
        }
    };
    // A list of pairs still to compare: a deep tree costs no stack frame per level.
    std::vector<std::pair<XmlNodeIndex, XmlNodeIndex>> pending{{a, b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x == y)
            continue;
        if (!sameNode(x, y))
            return false;
        XmlNodeIndex left = firstAttribute(x);
        XmlNodeIndex right = firstAttribute(y);
        for (; left != 0 && right != 0; left = nextSibling(left), right = nextSibling(right)) {
            if (!sameNode(left, right))
                return false;
        }
        if (left != right)
            return false;
        left = firstChild(x);
        right = firstChild(y);
        for (; left != 0 && right != 0; left = nextSibling(left), right = nextSibling(right))
            pending.emplace_back(left, right);
        if (left != right)
            return false;
    }
    return true;
}

bool XmlDoc::piecesEqual(XmlSpan span, std::string_view bytes) const
{
    bool equal = true;
    std::size_t at = 0;
    forEachPiece(span, [&](std::string_view piece) {
        equal = equal && piece == bytes.substr(at, piece.size());
        at += piece.size();
    });
    return equal;
}

char XmlDoc::byteAt(std::uint64_t offset) const
{
    return m_byteBlocks[offset / BytesPerBlock][offset % BytesPerBlock];
}

int XmlDoc::lineOf(XmlNodeIndex node) const
{
    if (node == 0 || node >= m_nodeCount)
        return 0;
    const std::uint8_t nodeKind = kind(node);
    const XmlSpan span = nodeKind >= XmlNodeKind::Text && nodeKind <= XmlNodeKind::Comment ? textSpan(node)
                                                                                           : nameSpan(node);
    if (span.empty() || span.offset >= m_parsedLength)
        return 0;
    if (!m_lineFeedsBuilt) {
        m_lineFeeds.clear();
        forEachPiece({0, narrow_cast<std::uint32_t>(m_parsedLength)}, [this, at = std::uint64_t{0}](std::string_view piece) mutable {
            for (std::size_t i = 0; i < piece.size(); ++i)
                if (piece[i] == '\n')
                    m_lineFeeds.push_back(at + i);
            at += piece.size();
        });
        m_lineFeedsBuilt = true;
    }
    const auto before = std::lower_bound(m_lineFeeds.begin(), m_lineFeeds.end(), std::uint64_t{span.offset});
    return narrow_cast<int>(before - m_lineFeeds.begin()) + 1;
}

std::string XmlDoc::spanBytes(XmlSpan span) const
{
    std::string bytes;
    bytes.reserve(span.length);
    forEachPiece(span, [&bytes](std::string_view piece) { bytes += piece; });
    return bytes;
}

void XmlDoc::readSpanUtf8(XmlNodeIndex node, XmlSpan span, std::string& out, unsigned readFlags) const
{
    out.clear();
    appendSpanUtf8(node, span, out, readFlags);
}

void XmlDoc::appendSpanUtf8(XmlNodeIndex node, XmlSpan span, std::string& out, unsigned readFlags) const
{
    if (!isDecodedSpan(node, span)) {
        forEachPiece(span, [&out](std::string_view piece) { out += piece; });
        return;
    }
    if (kind(node) == XmlNodeKind::CData) {
        // Undoes the split the store made at every "]]>" of the text.
        const std::string stored = spanBytes(span);
        for (std::size_t at = 0; at < stored.size();) {
            const std::size_t split = stored.find(CDataSplit, at);
            out.append(stored, at, split == std::string::npos ? std::string::npos : split - at);
            at = split == std::string::npos ? stored.size() : split + CDataSplit.size();
        }
        return;
    }
    decodeSpan(span, out, readFlags);
}

void XmlDoc::decodeSpan(XmlSpan span, std::string& out, unsigned readFlags) const
{
    const bool references = (readFlags & XmlReadFlag::NoReferences) == 0;
    const bool normalize = (readFlags & XmlReadFlag::NoNormalizing) == 0 && !m_preserveBlanks;
    m_scratch = spanBytes(span);
    parsers::ByteRange range{m_scratch.data(), m_scratch.data() + m_scratch.size()};
    bool pendingBlank = false;
    bool atStart = true;
    auto put = [&](char32_t c) {
        if (pendingBlank && !atStart)
            out += ' ';
        pendingBlank = false;
        atStart = false;
        char bytes[4];
        out.append(bytes, writeUtf8Sequence(c, bytes));
    };
    while (range.current < range.end) {
        const char* at = range.current;
        char32_t c = 0;
        if (!parsers::decodeUtf8(c, range))
            throw Exception(L"Failed to read token (invalid UTF-8)");
        if (c == '&' && references) {
            const std::string_view rest(at, static_cast<std::size_t>(range.end - at));
            if (const std::optional<XmlReference> reference = readXmlReference(rest, XmlEntityNames::Document)) {
                put(reference->character);
                range.current = at + reference->length;
                continue;
            }
        }
        if (normalize && isReadBlank(c)) {
            pendingBlank = true;
            continue;
        }
        put(c);
    }
}

void XmlDoc::readSpanString(XmlNodeIndex node, XmlSpan span, String& out, unsigned readFlags) const
{
    out.clear();
    appendSpanString(node, span, out, readFlags);
}

void XmlDoc::appendSpanString(XmlNodeIndex node, XmlSpan span, String& out, unsigned readFlags) const
{
    std::string utf8;
    appendSpanUtf8(node, span, utf8, readFlags);
    out += String::fromUtf8(utf8);
}

XmlParseResult XmlDoc::loadFile(const String& path)
{
    reset();
    try {
        TFileStream stream(path, FileHandle::Read);
        const int codePage = detectByteOrderMark(stream);
        if (codePage != static_cast<int>(CodePage::Utf8) && codePage != static_cast<int>(CodePage::Latin1))
            return failedLoad(translate(L"Unsupported character encoding in file \"%0\"").arg(path));
        return loadStream(stream);
    } catch (const Exception& e) {
        return failedLoad(e.message());
    }
}

XmlParseResult XmlDoc::loadStream(TStream& stream)
{
    reset();
    try {
        const std::uint32_t remaining =
            narrow_cast<std::uint32_t>(std::max<std::int64_t>(stream.size() - stream.position(), 0));
        std::vector<char> buffer(std::min<std::size_t>(BytesPerBlock, remaining));
        for (std::size_t left = remaining; left > 0;) {
            const std::size_t piece = std::min(left, buffer.size());
            stream.read(buffer.data(), piece);
            appendRaw(std::string_view(buffer.data(), piece));
            left -= piece;
        }
    } catch (const Exception& e) {
        return failedLoad(e.message());
    } catch (const narrow_cast_error& e) {
        return failedLoad(String(e.what()));
    }
    return parse();
}

XmlParseResult XmlDoc::parseBytes(const char* begin, const char* end)
{
    reset();
    try {
        appendRaw(std::string_view(begin, static_cast<std::size_t>(end - begin)));
    } catch (const narrow_cast_error& e) {
        return failedLoad(String(e.what()));
    }
    return parse();
}

XmlParseResult XmlDoc::parse()
{
    // Nodes made by an earlier parse of the same bytes go; the bytes stay, but for the texts
    // that parse joined.
    m_nodeCount = 0;
    if (m_joinedTextsAt != NoJoinedTexts)
        m_byteCount = std::exchange(m_joinedTextsAt, NoJoinedTexts);
    m_nameSpans.fill({});
    newRecord(XmlNodeKind::Document);
    const std::uint64_t inputLength = m_byteCount;
    m_parsedLength = inputLength;
    m_lineFeeds.clear();
    m_lineFeedsBuilt = false;
    XmlParseResult result;
    std::uint64_t at = 0;
    XmlDocBuilder builder(*this, at);
    MarkupTokenizer<char, XmlDocBuilder> tokenizer(builder);
    try {
        // One block at a time; the tokenizer keeps its state across their ends.
        while (at < inputLength) {
            const std::uint64_t blockStart = at - at % BytesPerBlock;
            const std::uint64_t blockEnd = std::min<std::uint64_t>(blockStart + BytesPerBlock, inputLength);
            const char* const block = m_byteBlocks[at / BytesPerBlock].data();
            if (!tokenizer.feed(block + (at - blockStart), static_cast<std::size_t>(blockEnd - at), at))
                break;
        }
        builder.closeText();
    } catch (const XmlDocException& e) {
        return e.result();
    } catch (const narrow_cast_error& e) {
        // A joined text beyond the byte store's 4 GiB.
        return failedLoad(String(e.what()));
    } catch (const Exception& e) {
        result.ok = false;
        result.message = e.message();
        result.offset = static_cast<std::uint32_t>(at);
        positionOf(at, result.line, result.column);
        return result;
    }
    if (at < inputLength || tokenizer.openCount() != 0) {
        result.ok = false;
        result.message = translate(L"Parse Failure");
        result.offset = static_cast<std::uint32_t>(at);
        positionOf(at, result.line, result.column);
    }
    return result;
}

void XmlDoc::positionOf(std::uint64_t offset, int& line, int& column) const
{
    line = 1;
    column = 0;
    const std::uint64_t end = std::min(offset, m_byteCount);
    forEachPiece({0, static_cast<std::uint32_t>(end)}, [&line, &column](std::string_view piece) {
        for (const char c : piece) {
            if (c == '\n') {
                ++line;
                column = 0;
            } else if (c != '\r') {
                ++column;
            }
        }
    });
}

XmlDocWriter::XmlDocWriter(TStream& stream, std::size_t bufferCapacity)
    : m_stream(&stream), m_buffer(bufferCapacity), m_data(m_buffer.data()), m_capacity(bufferCapacity)
{
}

XmlDocWriter::XmlDocWriter(std::string& out) : m_out(&out)
{
}

namespace {

// Names, indents and values are mostly a few bytes long: copied by whole words that may
// overlap, they cost no call into the library's copy.
[[gnu::always_inline]] inline void copyBytes(char* to, const char* from, std::size_t count)
{
    if (count >= 8 && count <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4 && count < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else if (count < 4) {
        for (std::size_t at = 0; at < count; ++at)
            to[at] = from[at];
    } else {
        std::memcpy(to, from, count);
    }
}

// The attributes of one element fit here almost always; more go to the writer's list.
constexpr std::size_t InlineAttributes = 16;

} // namespace

[[gnu::always_inline]] inline void XmlDocWriter::put(std::string_view bytes)
{
    if (m_capacity != 0 && bytes.size() <= m_capacity - m_used) {
        copyBytes(m_data + m_used, bytes.data(), bytes.size());
        m_used += bytes.size();
        return;
    }
    putThrough(bytes);
}

[[gnu::always_inline]] inline char* XmlDocWriter::room(std::size_t count) noexcept
{
    return m_capacity != 0 && count <= m_capacity - m_used ? m_data + m_used : nullptr;
}

[[gnu::always_inline]] inline char* XmlDocWriter::placeBytes(char* at, std::string_view bytes) noexcept
{
    copyBytes(at, bytes.data(), bytes.size());
    return at + bytes.size();
}

[[gnu::always_inline]] inline void XmlDocWriter::putSpan(const XmlDoc& document, XmlSpan span)
{
    if (span.empty())
        return;
    if (const std::string_view bytes = document.contiguousView(span); bytes.size() == span.length) [[likely]] {
        put(bytes);
        return;
    }
    document.forEachPiece(span, [this](std::string_view piece) { put(piece); });
}

void XmlDocWriter::write(const XmlDoc& document)
{
    m_indent.clear();
    if (m_out != nullptr) {
        // Room the document's text most likely fits in, taken at once: its pages cost
        // nothing until written, and each growth would copy every byte written before.
        const std::uint64_t estimate = 2 * document.byteCount() + std::uint64_t{GatherBytesPerNode} * document.nodeCount();
        growGathered(static_cast<std::size_t>(std::min<std::uint64_t>(estimate, MostGatheredAtOnce)));
    }
    if (declaration) {
        put(Declaration);
        if (newlines)
            put("\n");
    }
    for (XmlNodeIndex child = document.firstChild(0); child != 0; child = document.nextSibling(child))
        writeNode(document, child);
    flushBuffer();
}

void XmlDocWriter::writeNode(const XmlDoc& document, XmlNodeIndex node)
{
    const std::uint8_t kind = document.kind(node);
    if (kind == XmlNodeKind::Element) {
        writeElement(document, node);
    } else if (kind == XmlNodeKind::Text) {
        putSpan(document, document.textSpan(node));
    } else if (kind == XmlNodeKind::CData || kind == XmlNodeKind::Comment) {
        put(m_indent);
        put(kind == XmlNodeKind::CData ? "<![CDATA[" : "<!--");
        putSpan(document, document.textSpan(node));
        put(kind == XmlNodeKind::CData ? "]]>" : "-->");
        if (newlines)
            put("\n");
    }
}

void XmlDocWriter::writeAttributes(const XmlDoc& document, XmlNodeIndex node)
{
    XmlNodeIndex attribute = document.firstAttribute(node);
    if (attribute == 0)
        return;
    // The list holds the newest first: collected, then written from its end, in creation
    // order. The few of an ordinary element stay on the stack.
    std::array<XmlNodeIndex, InlineAttributes> inlineList;
    std::size_t count = 0;
    for (; attribute != 0 && count < InlineAttributes; attribute = document.nextSibling(attribute))
        inlineList[count++] = attribute;
    const XmlNodeIndex* list = inlineList.data();
    if (attribute != 0) {
        std::vector<XmlNodeIndex>& attributes = m_attributes;
        attributes.assign(inlineList.begin(), inlineList.end());
        for (; attribute != 0; attribute = document.nextSibling(attribute))
            attributes.push_back(attribute);
        list = attributes.data();
        count = attributes.size();
    }
    for (std::size_t left = count; left != 0; --left) {
        // The name, value and flags from one look-up of the record.
        const XmlDoc::Record& current = document.record(list[left - 1]);
        const XmlSpan name{current.offset, current.nameLength};
        const XmlSpan value = current.kind == XmlNodeKind::Attribute ? XmlSpan{current.slotA, current.slotB} : XmlSpan{};
        const char quote = (current.flags & XmlNodeFlag::SingleQuoted) != 0 ? '\'' : '"';
        // A whole attribute whose bytes lie in one block each goes to the room in one piece.
        if (value.offset != 0) {
            const std::string_view nameBytes = document.contiguousView(name);
            const std::string_view valueBytes = document.contiguousView(value);
            if (nameBytes.size() == name.length && valueBytes.size() == value.length) {
                if (char* at = room(nameBytes.size() + valueBytes.size() + 4)) {
                    *at++ = ' ';
                    at = placeBytes(at, nameBytes);
                    *at++ = '=';
                    *at++ = quote;
                    at = placeBytes(at, valueBytes);
                    *at++ = quote;
                    m_used = static_cast<std::size_t>(at - m_data);
                    continue;
                }
            }
        }
        put(" ");
        putSpan(document, name);
        if (value.offset == 0) {
            // A bare last name needs a blank before "/>" or ">" to be read back.
            if (left == 1)
                put(" ");
            continue;
        }
        // A value read between apostrophes may hold double quotes: it goes back between
        // apostrophes.
        put(quote == '"' ? "=\"" : "='");
        putSpan(document, value);
        put(std::string_view(&quote, 1));
    }
}

void XmlDocWriter::writeElement(const XmlDoc& document, XmlNodeIndex node)
{
    // An element's record, and its first child's, are looked up once for all they hold.
    const XmlDoc::Record& element = document.record(node);
    const XmlSpan name{element.offset, element.nameLength};
    const std::string_view nameBytes = document.contiguousView(name);
    const bool nameWhole = nameBytes.size() == name.length;
    if (char* at = nameWhole ? room(m_indent.size() + 1 + nameBytes.size()) : nullptr) {
        at = placeBytes(at, m_indent);
        *at++ = '<';
        m_used = static_cast<std::size_t>(placeBytes(at, nameBytes) - m_data);
    } else {
        put(m_indent);
        put("<");
        putSpan(document, name);
    }
    // Slot B of an element is its newest attribute: most elements have none to collect.
    if (element.slotB != 0)
        writeAttributes(document, node);
    const XmlNodeIndex first = element.slotA;
    const XmlDoc::Record* const firstRecord = first == 0 ? nullptr : &document.record(first);
    if (first == 0) {
        put("/>");
    } else if (firstRecord->next == 0 && firstRecord->kind == XmlNodeKind::Text) {
        const XmlSpan text{firstRecord->offset, firstRecord->slotA};
        // A value element, most of a saved document: ">", its text, "</name>" and the line
        // end go into the room at once when the bytes lie in one block each.
        if (const std::string_view textBytes = document.contiguousView(text); nameWhole && textBytes.size() == text.length) {
            const bool indentFirst = newlines && indentWidth != 0 && !textBytes.empty() && textBytes.back() == '\n';
            const std::size_t count =
                textBytes.size() + nameBytes.size() + (indentFirst ? m_indent.size() : 0) + (newlines ? 5 : 4);
            if (char* at = room(count)) {
                *at++ = '>';
                at = placeBytes(at, textBytes);
                if (indentFirst)
                    at = placeBytes(at, m_indent);
                *at++ = '<';
                *at++ = '/';
                at = placeBytes(at, nameBytes);
                *at++ = '>';
                if (newlines)
                    *at++ = '\n';
                m_used = static_cast<std::size_t>(at - m_data);
                return;
            }
        }
        put(">");
        putSpan(document, text);
        bool endsWithLineFeed = false;
        if (!text.empty()) {
            // The text was just written from its bytes: a contiguous one shows its last byte.
            if (const std::string_view bytes = document.contiguousView(text); bytes.size() == text.length) {
                endsWithLineFeed = bytes.back() == '\n';
            } else {
                const std::uint64_t last = std::uint64_t{text.offset} + text.length - 1;
                endsWithLineFeed = last < document.byteCount() && document.byteAt(last) == '\n';
            }
        }
        if (newlines && indentWidth != 0 && endsWithLineFeed)
            put(m_indent);
        putClosingTag(document, name, nameBytes);
    } else {
        put(">");
        if (newlines) {
            put("\n");
            m_indent.append(indentWidth, indentChar);
        }
        for (XmlNodeIndex child = first; child != 0; child = document.nextSibling(child))
            writeNode(document, child);
        if (newlines) {
            m_indent.erase(m_indent.size() - std::min<std::size_t>(m_indent.size(), indentWidth));
            put(m_indent);
        }
        putClosingTag(document, name, nameBytes);
    }
    if (newlines)
        put("\n");
}

void XmlDocWriter::putClosingTag(const XmlDoc& document, XmlSpan name, std::string_view nameBytes)
{
    if (char* at = nameBytes.size() == name.length ? room(nameBytes.size() + 3) : nullptr) {
        *at++ = '<';
        *at++ = '/';
        at = placeBytes(at, nameBytes);
        *at++ = '>';
        m_used = static_cast<std::size_t>(at - m_data);
        return;
    }
    put("</");
    putSpan(document, name);
    put(">");
}

void XmlDocWriter::putThrough(std::string_view bytes)
{
    if (m_out != nullptr) {
        if (bytes.size() > m_capacity - m_used)
            growGathered(std::max({m_used + bytes.size(), 2 * m_capacity, FirstGathered}));
        if (!bytes.empty())
            std::memcpy(m_data + m_used, bytes.data(), bytes.size());
        m_used += bytes.size();
        return;
    }
    if (m_capacity == 0) {
        if (!bytes.empty())
            m_stream->write(bytes.data(), bytes.size());
        return;
    }
    while (!bytes.empty()) {
        if (m_used == m_capacity)
            flushBuffer();
        const std::size_t piece = std::min(bytes.size(), m_capacity - m_used);
        std::memcpy(m_data + m_used, bytes.data(), piece);
        m_used += piece;
        bytes.remove_prefix(piece);
    }
}

void XmlDocWriter::growGathered(std::size_t capacity)
{
    if (capacity <= m_capacity)
        return;
    // Never cleared: only the bytes written are read.
    std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_used != 0)
        std::memcpy(grown.get(), m_data, m_used);
    m_gathered = std::move(grown);
    m_data = m_gathered.get();
    m_capacity = capacity;
}

void XmlDocWriter::flushBuffer()
{
    if (m_out != nullptr) {
        m_out->append(m_data, m_used);
        m_used = 0;
        return;
    }
    if (m_used == 0)
        return;
    m_stream->write(m_buffer.data(), m_used);
    m_used = 0;
}

} // namespace kelm
