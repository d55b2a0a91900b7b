// The XML text codec and the settings archive over its Dom. The first byte chooses the
// reader: text (parseString), a byte stream with its declared encoding (readStream), or the
// settings archive loading a stream. A tree that was read is written (plain or laid out) and
// read again: it must read and give the same tree (comments are not written; laid out, the
// blanks at the ends of texts are the layout's), and unless laid out the
// text settles after one trip. Every text is also escaped as protected and as display text
// (TAB, LF and CR kept as they are): the entity table's reader must give it back from either,
// and display text must hold no markup character.
#include "fuzz_support.h"
#include "fuzz_text.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "xml/kelm_archivexml.h"
#include "xml/kelm_dom.h"
#include "xml/kelm_xmlcodec.h"
#include "xml/kelm_xmlescape.h"

#include <algorithm>
#include <sstream>

namespace {

using kelm::Archive;
using kelm::Dom;
using kelm::DomNode;
using kelm::String;
using kelm::XmlCodec;

// A text form of the tree as the writer keeps it: every name, attribute, text, CDATA section
// and element. Comments are not written, so they are left out, and the texts on either side
// of one become one text, as do CDATA sections. Laid out, the blanks at the ends of texts and their runs belong to
// the layout, so they are trimmed and collapsed. Texts beside the root element are no XML
// content (and the reader drops one at the very end of the text), so they are left out.
// As read back, a text or value holds each character no reference may name as the reference
// written for it.
class TreeText
{
public:
    TreeText(bool layout, bool readBack) : m_layout(layout), m_readBack(readBack) {}

    void add(const DomNode& node)
    {
        if (const kelm::DomText* text = node.asText()) {
            // Laid out, texts that a comment kept apart come on lines of their own.
            if (m_inText && m_layout)
                m_pending += L' ';
            m_pending += shown(text->text());
            m_inText = true;
            m_afterCData = false;
            return;
        }
        if (node.asComment() != nullptr)
            return;
        endText();
        if (const kelm::DomCDATA* cdata = node.asCDATA()) {
            // The writer splits a section holding "]]>" in two and the reader joins sections
            // that follow each other, so sections with nothing written between them are one.
            if (m_afterCData)
                m_out.pop_back();
            else
                m_out += L"[";
            m_out += cdata->text().ToStdWstring() + L"]";
            m_afterCData = true;
            return;
        }
        m_afterCData = false;
        if (const kelm::DomComposite* composite = node.asComposite()) {
            if (const kelm::DomElement* element = node.asElement()) {
                m_out += element->name().ToStdWstring();
                for (const auto& [name, value] : element->attributes())
                    m_out += L" " + name.ToStdWstring() + L"=\"" + shown(value) + L"\"";
            }
            m_out += L"{";
            for (const auto& child : composite->children())
                if (node.asElement() != nullptr || child->asText() == nullptr)
                    add(*child);
            endText();
            m_afterCData = false;
            m_out += L"}";
        }
    }

    const std::wstring& text() const { return m_out; }

private:
    std::wstring shown(const String& text) const
    {
        return (m_readBack ? fuzz::readBackOfEscaped(text) : text).ToStdWstring();
    }

    void endText()
    {
        if (!m_inText)
            return;
        std::wstring text;
        if (m_layout) {
            for (const wchar_t c : m_pending) {
                const bool blank = c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
                if (!blank)
                    text += c;
                else if (!text.empty() && text.back() != L' ')
                    text += L' ';
            }
            if (!text.empty() && text.back() == L' ')
                text.pop_back();
        } else {
            text = m_pending;
        }
        m_out += L"'" + text + L"'";
        m_pending.clear();
        m_inText = false;
    }

    bool m_layout;
    bool m_readBack;
    bool m_inText = false;
    bool m_afterCData = false;
    std::wstring m_pending;
    std::wstring m_out;
};

std::wstring dump(const Dom& dom, bool layout, bool readBack = false)
{
    TreeText tree(layout, readBack);
    tree.add(dom.document());
    return tree.text();
}

std::string utf8(const std::wstring& text)
{
    return String(text).toUtf8();
}

String written(const Dom& dom, bool layout)
{
    XmlCodec codec;
    codec.setNewlines(layout);
    codec.setDeclaration(layout);
    String out;
    codec.writeToString(dom, out);
    return out;
}

void checkTrip(const Dom& dom, bool layout)
{
    const String first = written(dom, layout);
    Dom back;
    XmlCodec codec;
    codec.setThrowOnError(false);
    FUZZ_CHECK(codec.parseString(back, first).ok, "a written tree does not read: " + first.toUtf8());
    FUZZ_CHECK(dump(back, layout) == dump(dom, layout, true), "a written tree reads as another tree: "
                                                                  + utf8(dump(dom, layout, true)) + " became "
                                                                  + utf8(dump(back, layout)) + " through "
                                                                  + first.toUtf8());
    const bool looseText = std::any_of(dom.document().children().begin(), dom.document().children().end(),
                                       [](const auto& child) { return child->asText() != nullptr; });
    if (layout || looseText)
        return;
    // An element with an empty text writes as a start and an end tag and reads back without
    // the text, so the text settles after one trip.
    const String second = written(back, layout);
    Dom third;
    FUZZ_CHECK(codec.parseString(third, second).ok, "a written tree does not read: " + second.toUtf8());
    FUZZ_CHECK(written(third, layout) == second, "a tree writes another text after two trips: " + second.toUtf8());
}

void checkEscaping(const String& text)
{
    XmlCodec codec;
    // Characters no reference may name come back as the references written for them.
    const String back = fuzz::readBackOfEscaped(text);
    const String protectedText = codec.escape(text);
    FUZZ_CHECK(kelm::xmlUnescape(protectedText, kelm::XmlEntityNames::Codec) == back,
               "protected text does not read back: " + protectedText.toUtf8());
    codec.setProtectedText(false);
    const String display = codec.escape(text);
    FUZZ_CHECK(kelm::xmlUnescape(display, kelm::XmlEntityNames::Table) == back,
               "display text does not read back: " + display.toUtf8());
    FUZZ_CHECK(display.find_first_of(L"<>") == String::npos, "display text holds markup: " + display.toUtf8());
}

void readArchive(const std::string& bytes)
{
    std::istringstream in(bytes);
    try {
        kelm::ArchiveXml archive(in, Archive::Load);
        String text;
        if (archive.enterFirstChild()) {
            archive.read(text);
            while (archive.enterNextChild()) {
                archive.read(text);
                archive.endElement();
            }
        }
        archive.endElement();
        String out;
        archive.toString(out, true);
    } catch (const kelm::Exception&) {
        // unparsable text
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // The first byte: 0 text, 1 a byte stream, 2 the settings archive; bit 2 a laid-out writer.
    const auto seed = &selectedSeed;
    return {seed(0, R"(<a x="1" y='&lt;&amp;&quot;'><b>t&#x41;&#66;&nbsp;&eacute;&dollar;</b><!--c--><![CDATA[d]]></a>)"),
            seed(4, "<a>  two  blanks <b/> </a>"),
            seed(1, "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><a>\xa4\xe9</a>"),
            seed(1, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xc3\xa4\xf0\x9f\x98\x80</a>"),
            seed(5, "\xef\xbb\xbf<a b=\"\xc3\xa9\"/>"),
            seed(2, "<settings><recent><file>a.scm</file><file>b.scm</file></recent><w v=\"1\"/></settings>"),
            seed(0, "<a><b></a>"), seed(0, "<?pi x?><!DOCTYPE a><a/>")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::uint8_t selector = input.byte();
    std::string bytes = fuzz::Input::asText(input.rest());
    const bool layout = (selector & 4) != 0;

    Dom dom;
    XmlCodec codec;
    codec.setThrowOnError(false);
    // A raw NUL is no XML character in a parser's input: kept out of the texts the oracle parses.
    if (selector % 3 != 2)
        std::erase(bytes, '\0');
    if (selector % 3 != 2)
        checkEscaping(String::fromUtf8(bytes));
    switch (selector % 3) {
    case 0:
        if (!codec.parseString(dom, String::fromUtf8(bytes)).ok)
            return 0;
        break;
    case 1: {
        std::istringstream in(bytes);
        if (!codec.readStream(dom, in).ok)
            return 0;
        break;
    }
    default:
        readArchive(bytes);
        return 0;
    }
    checkTrip(dom, layout);
    return 0;
}
