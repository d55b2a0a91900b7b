// The compact XML document. Whatever parses must read: every text and attribute value
// decodes (or refuses invalid UTF-8 with kelm::Exception) with and without its reference and
// blank steps. A parsed document written out must parse again and write the same bytes; laid
// out, it must read as the same tree.
#include "fuzz_support.h"
#include "fuzz_text.h"

#include "base/kelm_exception.h"
#include "data/kelm_stream.h"
#include "xml/kelm_xmldoc.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using kelm::XmlDoc;
using kelm::XmlNodeIndex;
namespace Kind = kelm::XmlNodeKind;

// Keeps one input's walk short whatever the document holds.
constexpr std::size_t MaxNodesWalked = 20000;

// Bytes for a message: printable ASCII as it is, others as \xNN.
std::string printable(std::string_view bytes)
{
    std::string out;
    char escape[5];
    for (const char c : bytes.substr(0, 400)) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            std::snprintf(escape, sizeof escape, "\\x%02X", b);
            out += escape;
        }
    }
    return out;
}

// The span as read normally; the other read flags are only exercised.
std::string readSpan(const XmlDoc& doc, XmlNodeIndex node, kelm::XmlSpan span)
{
    std::string normal;
    for (const unsigned flags : {kelm::XmlReadFlag::NoReferences, kelm::XmlReadFlag::NoNormalizing, 0u}) {
        std::string utf8;
        try {
            doc.readSpanUtf8(node, span, utf8, flags);
        } catch (const kelm::Exception&) {
            // invalid UTF-8 in a span to decode: the stored bytes stand for it
            return "!" + doc.spanBytes(span);
        }
        FUZZ_CHECK(flags != 0 || (doc.flags(node) & kelm::XmlNodeFlag::Escaped) != 0 || utf8 == doc.spanBytes(span),
                   "a span without references reads as other bytes: " + fuzz::hex(utf8));
        normal = std::move(utf8);
    }
    return normal;
}

// Reads every node and gives the tree as read: kinds, names, attributes and texts. Texts
// beside the root element are no XML content, and the reader drops one at the very end of
// the bytes, so they are read but left out; looseText tells whether there were any.
std::string walk(const XmlDoc& doc, bool& looseText)
{
    constexpr XmlNodeIndex Close = 0xFFFFFFFF;
    struct Pending
    {
        XmlNodeIndex node;
        bool atTop;   // a child of the document node
    };
    looseText = false;
    std::string tree;
    std::vector<Pending> pending{{0, false}};
    std::size_t walked = 0;
    bool lastWasText = false;
    while (!pending.empty() && walked++ < MaxNodesWalked) {
        const Pending next = pending.back();
        const XmlNodeIndex node = next.node;
        pending.pop_back();
        if (node == Close) {
            lastWasText = false;
            tree += "}";
            continue;
        }
        FUZZ_CHECK(node < doc.nodeCount(), "a link leads past the nodes");
        const std::uint8_t kind = doc.kind(node);
        if (kind != Kind::Text && kind != Kind::CData)
            lastWasText = false;
        if (kind == Kind::Text || kind == Kind::CData) {
            const bool afterText = lastWasText;
            const std::string text = readSpan(doc, node, doc.textSpan(node));
            if (kind == Kind::Text && next.atTop) {
                looseText = true;
            } else {
                // A text split by markup the reader skips is one text, as it reads once written.
                FUZZ_CHECK(!(kind == Kind::Text && afterText), "two texts side by side: " + text);
                tree += std::to_string(kind) + ":'" + text + "'";
                lastWasText = kind == Kind::Text;
            }
            continue;
        }
        tree += std::to_string(kind) + ":";
        if (kind == Kind::Element || kind == Kind::ProcessingInstruction)
            tree += doc.spanBytes(doc.nameSpan(node));
        if (kind == Kind::Element) {
            for (XmlNodeIndex a = doc.firstAttribute(node); a != 0 && walked++ < MaxNodesWalked; a = doc.nextSibling(a)) {
                FUZZ_CHECK(doc.kind(a) == Kind::Attribute, "an attribute list holds another kind");
                tree += " " + doc.spanBytes(doc.nameSpan(a)) + "=\"" + readSpan(doc, a, doc.attributeValueSpan(a)) + "\"";
            }
        }
        if (kind == Kind::Document || kind == Kind::Element) {
            tree += "{";
            pending.push_back({Close, false});
            const std::size_t first = pending.size();
            for (XmlNodeIndex c = doc.firstChild(node); c != 0 && pending.size() < MaxNodesWalked; c = doc.nextSibling(c))
                pending.push_back({c, kind == Kind::Document});
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
        }
    }
    return tree;
}

std::string written(const XmlDoc& doc, bool layout)
{
    kelm::TStdStringStream stream;
    kelm::XmlDocWriter writer(stream, 61);
    writer.declaration = layout;
    writer.newlines = layout;
    writer.indentWidth = layout ? 1 : 0;
    writer.write(doc);
    return stream.takeString();
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // The first byte: bit 0 blank preservation, bit 1 a writer with declaration and layout.
    const auto seed = [](std::uint8_t flags, std::string_view text) {
        Bytes out{flags};
        out.insert(out.end(), text.begin(), text.end());
        return out;
    };
    return {seed(0, R"(<?xml version="1.0" encoding="UTF-8"?><a x="1" y='2' z><b>t&amp;&#x41;&#66;&nbsp;</b></a>)"),
            seed(2, "<a><b>t</b><!-- c --><![CDATA[d]]>e<pre>  x  y </pre></a>"),
            seed(1, "<a>  \t two   blanks &TAB;&lf;&Cr; </a>"),
            seed(0, "<a b=\"&lt;&gt;&quot;&apos;\xc3\xa4\"/><!DOCTYPE x><?pi data?>"),
            seed(3, "<a><b><c><d/></c></b></a>"), seed(0, "<a>\xff\xfe&#xD800;</a>"), seed(0, "<a><b></a>"),
            seed(0, "<a v=\"x\ty\" w=x\vy><b>x\ty</b><c>x\ty&amp;</c><d>x\ny\rz</d></a>"),
            seed(2, "<a>x\ty<b/>x\ty&amp;</a>"), seed(0, "<a>Oil<!x> Pressure</a>"),
            seed(2, "<a>Oil<?p?> Pressure<b/>x<!y> <?z a='1'?>y&amp;<!--c-->z</a>tail<!w>end"),
            seed(1, "<pre> a <!x> <?p?>\tb </pre>")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::uint8_t flags = input.byte();
    const auto rest = input.rest();
    const char* begin = reinterpret_cast<const char*>(rest.data());

    XmlDoc doc;
    doc.setPreserveBlanks((flags & 1) != 0);
    if (!doc.parseBytes(begin, begin + rest.size()).ok)
        return 0;
    bool looseText = false;
    const std::string tree = walk(doc, looseText);

    // Laid out, the blanks the layout adds into mixed content become part of its texts (so
    // only the tree read back is compared), and significant where blanks are preserved.
    const bool layout = (flags & 2) != 0 && !doc.preserveBlanks();
    const std::string first = written(doc, layout);
    XmlDoc again;
    again.setPreserveBlanks(doc.preserveBlanks());
    const kelm::XmlParseResult result = again.parseBytes(first.data(), first.data() + first.size());
    FUZZ_CHECK(result.ok, "a written document does not parse (" + result.message.toUtf8() + "): " + fuzz::hex(first));
    bool looseTextAgain = false;
    const std::string treeAgain = walk(again, looseTextAgain);
    if (layout || looseText) {
        // A span read without decoding is not checked for UTF-8, so layout blanks that make a
        // text need decoding can turn a readable text into a refused one: only valid UTF-8 is
        // compared.
        if (fuzz::strictUtf8(std::string_view(begin, rest.size())))
            FUZZ_CHECK(treeAgain == tree,
                       "a written document reads as another tree: " + printable(tree) + " became " + printable(treeAgain));
    } else {
        const std::string second = written(again, layout);
        FUZZ_CHECK(second == first, "a written document writes other bytes after a trip: " + fuzz::hex(first)
                                        + " then " + fuzz::hex(second));
    }
    return 0;
}
