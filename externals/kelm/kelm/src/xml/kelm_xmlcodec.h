// XmlCodec: a kelm::Dom to XML text and back, with the designer's escaping, encodings and
// layout. A value object: make one with the defaults, adjust it, call one operation.
#pragma once

#include "base/kelm_string.h"

#include <iosfwd>
#include <string_view>

namespace kelm {

class Dom;
class DomComposite;
class DomNode;

struct DomParseResult
{
    bool ok = true;
    int line = 0;     // from 1
    int column = 0;   // from 0
};

class XmlCodec
{
public:
    XmlCodec() = default;

    int codePage() const noexcept { return m_codePage; }
    void setCodePage(int codePage) noexcept { m_codePage = codePage; }
    bool throwOnError() const noexcept { return m_throwOnError; }
    void setThrowOnError(bool throwOnError) noexcept { m_throwOnError = throwOnError; }
    void setDeclaration(bool declaration) noexcept { m_declaration = declaration; }
    void setEscaping(bool escaping) noexcept { m_escaping = escaping; }
    void setNewlines(bool newlines) noexcept { m_newlines = newlines; }
    void setUseTabs(bool useTabs) noexcept { m_useTabs = useTabs; }
    void setIndentStep(int indentStep) noexcept { m_indentStep = indentStep; }
    // Protected text (the default) writes TAB, LF and CR by name so they survive the codec's
    // own blank collapsing when read back. Display text keeps them as they are, for a reader
    // such as an HTML view that treats them as white space and where "\n" is still there to
    // be turned into a line break.
    void setProtectedText(bool protectedText) noexcept { m_protectedText = protectedText; }
    bool protectedText() const noexcept { return m_protectedText; }

    // The declaration (when set) and the document node.
    void writeToString(const Dom& dom, String& out);
    // The same, encoded in the code page (1200, 28591 or 65001; others throw the encoder's
    // "Unsupported character encoding in 'EncodeString' function").
    void writeToStream(const Dom& dom, std::ostream& out);
    void writeNodeToString(const DomNode& node, String& out);
    void writeChildrenToString(const DomComposite& composite, String& out);

    // References for the characters XML text cannot hold as they are (the apostrophe, and
    // the double quote outside attributes, excepted); with protectBlanks doubled, leading and
    // trailing blanks as "&nbsp;" and, in protected text, TAB, LF and CR by name.
    void escapeText(const String& in, String& out, bool attributeMode, bool protectBlanks) const;
    String escape(const String& text) const;

    // Parse errors are results; the Dom keeps what was built before the error. Nesting
    // deeper than MaxMarkupDepth, an end tag that does not match its start tag, an end tag
    // without a start tag and text that ends inside markup are errors too.
    DomParseResult parseString(Dom& dom, const String& text);
    // An XML declaration first may name the encoding ("UTF-8", "ISO-8859-1" to
    // "ISO-8859-15"); the rest is decoded and parsed. A failure throws DomXmlException when
    // throwOnError is set.
    DomParseResult readStream(Dom& dom, std::istream& in);
    // Parses text already decoded, throwing like readStream.
    DomParseResult readText(Dom& dom, const String& text);

private:
    void writeNode(const DomNode& node, String& out);
    void writeText(const String& text, bool verbatim, bool protectBlanks, String& out);
    void writeIndent(String& out);
    void writeDeclaration(String& out) const;

    int m_codePage = 65001;
    bool m_throwOnError = true;
    bool m_newlines = false;
    bool m_declaration = true;
    bool m_escaping = true;
    bool m_protectedText = true;
    int m_indentStep = 4;
    bool m_useTabs = true;
    int m_indent = 0;
    int m_cachedIndent = 0;
    String m_indentText;
};

// Every occurrence, left to right; replacements are not scanned again.
String replaceAll(const String& text, std::wstring_view what, std::wstring_view with);
// Every run of blanks becomes one blank.
String collapseBlanks(const String& text);

} // namespace kelm
