/*
 * Turns Dom trees into XML text and XML text into Dom trees. Writing recurses through writeNode,
 * which appends to one string while m_indent carries the current depth; writeToStream then encodes
 * that string. Reading looks at the declaration first to settle the code page, decodes the
 * remaining bytes and steps a tokenizer over the text, whose handler drives a DomBuilder. The two
 * directions depend on each other: the reader folds blanks before it decodes references, so the
 * writer sends blanks that must survive as references.
 */
#include "xml/kelm_xmlcodec.h"

#include "base/kelm_codepage.h"
#include "base/kelm_miscexceptions.h"
#include "data/kelm_textencoding.h"
#include "xml/kelm_dom.h"
#include "xml/kelm_dombuilder.h"
#include "xml/kelm_markuptokenizer.h"
#include "xml/kelm_xmlescape.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace kelm {

namespace {

constexpr std::wstring_view CDataOpen = L"<![CDATA[";
constexpr std::wstring_view CDataClose = L"]]>";
// "]]>" inside a section: the section ends after "]]" and a new one starts with ">".
constexpr std::wstring_view CDataCloseInside = L"]]]]><![CDATA[>";
constexpr int Utf16BigEndian = 1201;
constexpr int Ucs4LittleEndian = 12000;
constexpr int Ucs4BigEndian = 12001;
constexpr int FirstIsoCodePage = 28591;
constexpr int LastIsoCodePage = 28605;

bool isBlank(wchar_t c)
{
    return c == 9 || c == 10 || c == 13 || c == 32;
}

// Both byte orders of UTF-16, and of UCS-4, share one name. A page without a name here gives an
// empty string.
const wchar_t* encodingName(int codePage)
{
    switch (codePage) {
    case static_cast<int>(CodePage::Utf16LE):
    case Utf16BigEndian: return L"UTF-16";
    case Ucs4LittleEndian:
    case Ucs4BigEndian: return L"UCS-4";
    case static_cast<int>(CodePage::Latin1): return L"ISO-8859-1";
    case static_cast<int>(CodePage::Utf8): return L"UTF-8";
    default: return L"";
    }
}

// The code page a declaration's encoding names; 0 for a name not handled here.
int codePageOfEncoding(std::string_view name)
{
    // The comparison is case-sensitive: "utf-8" gives 0, and the caller then keeps the page it
    // had.
    if (name == "UTF-8")
        return static_cast<int>(CodePage::Utf8);
    constexpr std::string_view Iso = "ISO-8859-";
    if (name.substr(0, Iso.size()) != Iso)
        return 0;
    const std::string_view part = name.substr(Iso.size());
    int number = 0;
    for (const char c : part) {
        // The bound on number is tested before another digit is added, so a long run of digits
        // cannot overflow it.
        if (c < '0' || c > '9' || number > 99)
            return 0;
        number = number * 10 + (c - '0');
    }
    // ISO-8859-12 was never published.
    if (part.empty() || number < 1 || number == 12 || FirstIsoCodePage - 1 + number > LastIsoCodePage)
        return 0;
    // "ISO-8859-1" gives 28591 and "ISO-8859-15" gives 28605, the last page accepted.
    return FirstIsoCodePage - 1 + number;
}

// The text codec's reading of texts and attribute values: CR, LF and TAB become blanks,
// blank runs collapse, then references are decoded: the table's and the codec's own "&tab;",
// "&cr;" and "&lf;", which its writer uses for those characters in protected text.
String unescapeText(const String& text)
{
    // The order matters: were references decoded first, the TAB behind "&tab;" would be turned
    // into a blank as well.
    std::wstring units = text.ToStdWstring();
    for (wchar_t& c : units)
        if (c == L'\r' || c == L'\n' || c == L'\t')
            c = L' ';
    return xmlUnescape(collapseBlanks(String(units)), XmlEntityNames::Codec);
}

// The tokenizer's handler over one decoded text. Markup the reader skips (a declaration,
// a processing instruction) splits a text in two: the pieces are gathered and read as the
// one text they are once written.
class DomParseHandler
{
public:
    // Keeps references to the text and the builder, so both have to outlive the handler. The
    // offsets given to its methods index this same text.
    DomParseHandler(const std::wstring& text, DomBuilder& builder) : m_text(text), m_builder(builder) {}

    void startTag(std::size_t begin, std::size_t end)
    {
        // The gathered text belongs to the element open until now, so it has to be added before
        // the new one starts.
        flushText();
        m_builder.startElement(span(begin, end));
    }
    // Kept until attributeValue or attributeWithoutValue supplies the other half.
    void attributeName(std::size_t begin, std::size_t end) { m_attribute = span(begin, end); }
    void attributeWithoutValue() { m_builder.setAttribute(m_attribute, String()); }
    void attributeValue(std::size_t begin, std::size_t end, const MarkupSpanFlags&)
    {
        refuseUnreferable(begin, end);
        m_builder.setAttribute(m_attribute, span(begin, end));
    }
    void text(std::size_t begin, std::size_t end, const MarkupSpanFlags&)
    {
        refuseUnreferable(begin, end);
        // Only gathered here, since more of the same text may follow skipped markup; flushText
        // makes the node.
        m_pendingText.append(m_text, begin, end - begin);
    }
    void cdata(std::size_t begin, std::size_t end)
    {
        flushText();
        m_builder.addCData(span(begin, end));
    }
    void comment(std::size_t begin, std::size_t end)
    {
        // A comment becomes a node of its own, so the text before it ends here to keep the order
        // of the children.
        flushText();
        m_builder.addComment(span(begin, end));
    }
    void endTag(std::size_t begin, std::size_t end)
    {
        flushText();
        // A tree with mismatched tags would be silently wrong: such text is refused.
        const DomElement* element = m_builder.current().asElement();
        // An empty span closes the current element whatever its name is. A closing tag with no
        // element open also fails.
        if (element == nullptr || (begin != end && element->name() != span(begin, end)))
            m_failed = true;
        else
            m_builder.endElement();
    }
    // A declaration met inside the text changes nothing, because the text is already decoded.
    void pseudoAttribute(std::size_t, std::size_t, std::size_t, std::size_t) {}

    // The text gathered since the last other node; blank text is dropped.
    void flushText()
    {
        // True for an empty string as well, so calling this with nothing gathered adds no node.
        const bool blank = std::all_of(m_pendingText.begin(), m_pendingText.end(), [](wchar_t c) { return isBlank(c); });
        if (!blank)
            m_builder.addText(String(m_pendingText));
        m_pendingText.clear();
    }

    bool failed() const noexcept { return m_failed; }

private:
    String span(std::size_t begin, std::size_t end) const { return String(m_text.data() + begin, end - begin); }

    // A NUL or a lone surrogate standing in a text or a value is no XML, and the writer could
    // give it back only as a reference, which reads as text: such a document is refused, so
    // that what is read is what a write and a read give again. Sections carry any character.
    void refuseUnreferable(std::size_t begin, std::size_t end)
    {
        // Looks at the characters as written, before references are decoded. The flag does not
        // stop the tokenizer itself; parseString asks for it after each step.
        for (std::size_t at = begin; at < end; ++at)
            if (!isReferableCharacter(static_cast<char32_t>(m_text[at])))
                m_failed = true;
    }

    const std::wstring& m_text;
    DomBuilder& m_builder;
    String m_attribute;
    std::wstring m_pendingText;
    bool m_failed = false;
};

// Reads the pseudo-attributes of an XML declaration.
class DeclarationHandler
{
public:
    // The code page is written through the reference, and an encoding that is not recognised
    // leaves the caller's value in place.
    DeclarationHandler(const std::string& text, int& codePage) : m_text(text), m_codePage(codePage) {}

    void pseudoAttribute(std::size_t nameBegin, std::size_t nameEnd, std::size_t valueBegin, std::size_t valueEnd)
    {
        const std::string_view name(m_text.data() + nameBegin, nameEnd - nameBegin);
        const std::string_view value(m_text.data() + valueBegin, valueEnd - valueBegin);
        if (name == "encoding")
            if (const int codePage = codePageOfEncoding(value); codePage != 0)
                m_codePage = codePage;
    }
    // The tokenizer calls its handler by these names; for a declaration only pseudoAttribute has
    // work to do.
    void startTag(std::size_t, std::size_t) {}
    void attributeName(std::size_t, std::size_t) {}
    void attributeWithoutValue() {}
    void attributeValue(std::size_t, std::size_t, const MarkupSpanFlags&) {}
    void text(std::size_t, std::size_t, const MarkupSpanFlags&) {}
    void cdata(std::size_t, std::size_t) {}
    void comment(std::size_t, std::size_t) {}
    void endTag(std::size_t, std::size_t) {}

private:
    const std::string& m_text;
    int& m_codePage;
};

// The declaration's bytes when the stream starts with "<?xml" (up to its "?>"); otherwise
// the bytes read, which then belong to the text.
std::string readDeclaration(std::istream& in, bool& found)
{
    constexpr std::string_view Start = "<?xml";
    std::string bytes;
    found = false;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        bytes += static_cast<char>(c);
        // The first five bytes are compared one by one as they arrive. At the first difference the
        // bytes so far go back to the caller, the differing one included: for "<settings>" that is
        // "<s", which the caller puts in front of the rest.
        if (bytes.size() <= Start.size()) {
            if (bytes.back() != Start[bytes.size() - 1])
                return bytes;
            continue;
        }
        if (bytes.back() == '>' && bytes[bytes.size() - 2] == '?') {
            found = true;
            return bytes;
        }
    }
    // The stream ended before "?>". With "<?xml" complete, the bytes still count as a declaration;
    // a shorter beginning such as "<?x" counts as text.
    found = bytes.size() > Start.size() || bytes == Start;
    return bytes;
}

bool isIsoCodePage(int codePage)
{
    return codePage >= FirstIsoCodePage && codePage <= LastIsoCodePage;
}

} // namespace

String replaceAll(const String& text, std::wstring_view what, std::wstring_view with)
{
    const std::wstring& units = text.ToStdWstring();
    // An empty search text has to be turned away, since it would be found again and again without
    // moving forward.
    if (what.empty() || units.find(what) == std::wstring::npos)
        return text;
    std::wstring out;
    out.reserve(units.size());
    for (std::size_t at = 0;;) {
        const std::size_t found = units.find(what, at);
        if (found == std::wstring::npos) {
            out.append(units, at, std::wstring::npos);
            break;
        }
        out.append(units, at, found - at);
        out += with;
        // Goes on behind the match in the source, so replaced text is not searched again: with "
        // " replaced by " &nbsp;", three blanks become " &nbsp; ".
        at = found + what.size();
    }
    return String(out);
}

// Keeps the first blank of a run, also at the start and the end; nothing is trimmed. Other white
// space is left alone, which is why unescapeText turns it into blanks beforehand.
String collapseBlanks(const String& text)
{
    std::wstring out;
    const std::wstring& units = text.ToStdWstring();
    out.reserve(units.size());
    for (const wchar_t c : units)
        if (c != L' ' || out.empty() || out.back() != L' ')
            out += c;
    return String(out);
}

void XmlCodec::escapeText(const String& in, String& out, bool attributeMode, bool protectBlanks) const
{
    // Has to come first: the references put in below would otherwise have their own "&" escaped.
    out = xmlEscape(in, attributeMode ? std::wstring_view(L"'") : std::wstring_view(L"'\""));
    // The test for an empty string also guards the access to out[0] below.
    if (!protectBlanks || out.empty())
        return;
    // TAB, LF and CR would come back as blanks: they travel by name.
    if (m_protectedText)
        out = replaceAll(replaceAll(replaceAll(out, L"\t", L"&tab;"), L"\n", L"&lf;"), L"\r", L"&cr;");
    // Leaves no two blanks side by side for the reader to fold: "a   b" with three blanks becomes
    // "a &nbsp; b".
    out = replaceAll(out, L"  ", L" &nbsp;");
    // A blank at either end is written as a reference too. Left plain, a text of a single blank
    // would be dropped by the reader as blank text.
    if (out[0] == L' ')
        out = L"&nbsp;" + out.mid(1);
    if (out.length() > 1 && out[out.length() - 1] == L' ')
        out = out.mid(0, out.length() - 1) + L"&nbsp;";
}

String XmlCodec::escape(const String& text) const
{
    String out;
    escapeText(text, out, false, true);
    return out;
}

void XmlCodec::writeDeclaration(String& out) const
{
    out += L"<?xml version=\"1.0\" encoding=\"";
    out += encodingName(m_codePage);
    out += L"\" standalone=\"yes\" ?>";
    if (m_newlines)
        out += L'\n';
}

void XmlCodec::writeToString(const Dom& dom, String& out)
{
    out.clear();
    // The depth lives in the codec, not in the call, so each of the public write functions starts
    // it at the margin again.
    m_indent = 0;
    if (m_declaration)
        writeDeclaration(out);
    writeNode(dom.document(), out);
}

void XmlCodec::writeToStream(const Dom& dom, std::ostream& out)
{
    String text;
    writeToString(dom, text);
    std::vector<std::uint8_t> bytes;
    EncodeString(text, bytes, static_cast<unsigned>(m_codePage));
    // The encoder ends its bytes with a terminator that a file does not carry.
    const std::size_t terminator = m_codePage == static_cast<int>(CodePage::Utf16LE) ? 2 : 1;
    // Without this test the subtraction would wrap around on an empty result.
    if (bytes.size() >= terminator)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() - terminator));
}

void XmlCodec::writeNodeToString(const DomNode& node, String& out)
{
    out.clear();
    m_indent = 0;
    writeNode(node, out);
}

// Writes the children one after another at depth 0, without the tags of the composite itself.
void XmlCodec::writeChildrenToString(const DomComposite& composite, String& out)
{
    out.clear();
    m_indent = 0;
    for (const std::unique_ptr<DomNode>& child : composite.children())
        writeNode(*child, out);
}

void XmlCodec::writeIndent(String& out)
{
    // The depth grows only in the branch of writeNode that writes line breaks. Without them it
    // stays 0, so callers need not check m_newlines before calling.
    if (m_indent <= 0)
        return;
    // The indentation is rebuilt only when the depth differs from that of the last call; siblings
    // reuse it.
    if (m_indent != m_cachedIndent || m_indentText.empty()) {
        m_cachedIndent = m_indent;
        // m_indent counts columns, so tabs are found by dividing by the step: 8 columns with a
        // step of 4 give two tabs. The max avoids dividing by zero.
        if (m_useTabs)
            m_indentText = String(static_cast<std::size_t>(m_indent / std::max(m_indentStep, 1)), L'\t');
        else
            m_indentText = String(static_cast<std::size_t>(m_indent), L' ');
    }
    out += m_indentText;
}

void XmlCodec::writeText(const String& text, bool verbatim, bool protectBlanks, String& out)
{
    // With escaping off, parseString installs no unescaper either, so text passes unchanged in
    // both directions.
    if (verbatim || !m_escaping) {
        out += text;
        return;
    }
    String escaped;
    escapeText(text, escaped, false, protectBlanks);
    out += escaped;
}

void XmlCodec::writeNode(const DomNode& node, String& out)
{
    if (const DomText* text = node.asText()) {
        writeIndent(out);
        writeText(text->text(), text->verbatim, text->protectBlanks, out);
        if (m_newlines)
            out += L'\n';
        return;
    }
    if (const DomCDATA* cdata = node.asCDATA()) {
        // data() ends in a zero here because the view covers a whole literal.
        out += CDataOpen.data();
        // "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>": two sections, "a]]" and ">b", which
        // together give the original text.
        out += replaceAll(cdata->text(), CDataClose, CDataCloseInside);
        out += CDataClose.data();
        if (m_newlines)
            out += L'\n';
        return;
    }
    const DomComposite* composite = node.asComposite();
    if (composite == nullptr)
        return;   // comments are not written
    const DomElement* element = node.asElement();
    // A composite that is no element has no tags of its own, so its children are written at the
    // current depth.
    if (element == nullptr) {
        for (const std::unique_ptr<DomNode>& child : composite->children())
            writeNode(*child, out);
        return;
    }
    writeIndent(out);
    out += L'<';
    out += element->name();
    for (const DomElement::Attribute& attribute : element->attributes()) {
        String value;
        escapeText(attribute.second, value, true, true);
        out += L' ';
        out += attribute.first;
        out += L"=\"";
        out += value;
        out += L'"';
    }
    const DomChildList& children = composite->children();
    if (children.empty()) {
        out += L"/>";
    } else {
        out += L'>';
        // A text that is the only child stays on the line of its tags, because the reader would
        // take an added line break and indentation as part of the text.
        const DomText* onlyText = children.size() == 1 ? children.front()->asText() : nullptr;
        if (onlyText != nullptr) {
            const std::size_t before = out.length();
            writeText(onlyText->text(), onlyText->verbatim, onlyText->protectBlanks, out);
            // The search starts at before, so line breaks written earlier do not count, nor does
            // one sent as "&lf;".
            if (m_newlines && out.find(L'\n', before) != String::npos)
                writeIndent(out);
        } else if (m_newlines) {
            out += L'\n';
            // Raised for the children and lowered again before the closing tag, which therefore
            // lines up with the opening one.
            m_indent += m_indentStep;
            for (const std::unique_ptr<DomNode>& child : children)
                writeNode(*child, out);
            m_indent -= m_indentStep;
            writeIndent(out);
        } else {
            for (const std::unique_ptr<DomNode>& child : children)
                writeNode(*child, out);
        }
        out += L"</";
        out += element->name();
        out += L'>';
    }
    if (m_newlines)
        out += L'\n';
}

DomParseResult XmlCodec::parseString(Dom& dom, const String& text)
{
    DomBuilder builder(dom);
    if (m_escaping)
        builder.setUnescaper(unescapeText);
    const std::wstring& units = text.ToStdWstring();
    DomParseHandler handler(units, builder);
    MarkupTokenizer<wchar_t, DomParseHandler> tokenizer(handler);
    DomParseResult result;
    // Lines count from 1. The column is the number of characters before the current one in its
    // line, so it is 0 at the start, and CR is not counted.
    int line = 1;
    int column = 0;
    std::size_t at = 0;
    for (; at < units.size(); ++at) {
        const wchar_t c = units[at];
        // Leaving the loop here keeps at below the size even when the last character fails, which
        // is how the check after the loop recognises it.
        if (!tokenizer.step(c, at) || handler.failed())
            break;
        if (c == L'\n') {
            ++line;
            column = 0;
        } else if (c != L'\r') {
            ++column;
        }
    }
    // Text behind the last tag has no later node that would cause it to be added.
    handler.flushText();
    // Fails when the loop stopped early, when elements are still open, or when the text ends in
    // the middle of markup. In the last two cases the position is the end of the text.
    if (at < units.size() || tokenizer.openCount() != 0 || !tokenizer.atRest()) {
        result.ok = false;
        result.line = line;
        result.column = column;
    }
    return result;
}

DomParseResult XmlCodec::readText(Dom& dom, const String& text)
{
    const DomParseResult result = parseString(dom, text);
    if (!result.ok && m_throwOnError)
        throw DomXmlException(result.line, result.column);
    return result;
}

DomParseResult XmlCodec::readStream(Dom& dom, std::istream& in)
{
    dom.clear();
    // The codec's own page is the default; a declaration overrides it for this read alone, as the
    // member is not changed.
    int codePage = m_codePage;
    bool declared = false;
    std::string bytes = readDeclaration(in, declared);
    if (declared) {
        DeclarationHandler handler(bytes, codePage);
        MarkupTokenizer<char, DeclarationHandler> tokenizer(handler);
        for (std::size_t i = 0; i < bytes.size() && tokenizer.step(bytes[i], i); ++i) {
        }
        // A declaration is not decoded as text, while bytes that were none stay as the beginning
        // of it. Positions in errors thus count from behind the "?>"; the line break after it is
        // still counted, so line numbers fit the file when the declaration takes one line.
        bytes.clear();
    }
    bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    String text;
    if (isIsoCodePage(codePage)) {
        text = String(codePageToWide(bytes.data(), bytes.size(), static_cast<unsigned>(codePage)));
    } else {
        std::istringstream rest(std::move(bytes));
        decodeStreamText(rest, text, codePage);
    }
    return readText(dom, text);
}

} // namespace kelm
