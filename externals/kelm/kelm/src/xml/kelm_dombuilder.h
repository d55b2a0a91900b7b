// DomBuilder: appends nodes to a kelm::Dom at a write position, a stack of open composites
// that starts at the document node. The text codec builds parsed documents with it and the
// XML archive builds the documents it saves.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace kelm {

class Dom;
class DomComposite;
class DomElement;

class DomBuilder
{
public:
    using Unescaper = std::function<String(const String&)>;

    DomBuilder() = default;
    // Empties the document and puts the write position at its document node.
    explicit DomBuilder(Dom& dom);
    void reset(Dom& dom);
    // Puts the write position at the composite, changing nothing in the document.
    void startAt(DomComposite& composite) { m_open.assign(1, &composite); }

    // Applied to texts and attribute values before they are stored; none by default.
    void setUnescaper(Unescaper unescaper) { m_unescaper = std::move(unescaper); }

    // The flags of the text nodes made from now on.
    bool verbatim = false;
    bool protectBlanks = true;

    DomComposite& current() const { return *m_open.back(); }
    std::size_t depth() const noexcept { return m_open.size() - 1; }

    // A new element in the current composite, which it then becomes.
    DomElement& startElement(const String& name);
    // Stores the attribute on the current element; nothing at the document node.
    void setAttribute(const String& name, const String& value);
    void addText(const String& text);
    // Appended to the last child when that is CDATA already: a section split at "]]>"
    // comes back whole.
    void addCData(const String& text);
    void addComment(const String& text);
    // The parent becomes current again; false at the document node.
    bool endElement();

private:
    String unescaped(const String& text) const { return m_unescaper ? m_unescaper(text) : text; }

    std::vector<DomComposite*> m_open;
    Unescaper m_unescaper;
};

} // namespace kelm
