/*
 * Grows a document from calls made in document order: startElement pushes the new element,
 * endElement pops it, and the add methods append to whatever is on top. A builder made without a
 * document needs reset() or startAt() first, as current() reads the top of the stack.
 */
#include "xml/kelm_dombuilder.h"

#include "xml/kelm_dom.h"

namespace kelm {

DomBuilder::DomBuilder(Dom& dom)
{
    reset(dom);
}

void DomBuilder::reset(Dom& dom)
{
    dom.clear();
    // Fetched after dom.clear(), which replaces the document node; an earlier pointer would
    // dangle.
    m_open.assign(1, &dom.document());
}

DomElement& DomBuilder::startElement(const String& name)
{
    DomElement* element = current().addChildElement(name);
    m_open.push_back(element);
    return *element;
}

void DomBuilder::setAttribute(const String& name, const String& value)
{
    if (DomElement* element = current().asElement())
        element->setAttribute(name, unescaped(value));
}

void DomBuilder::addText(const String& text)
{
    auto node = std::make_unique<DomText>(unescaped(text));
    node->verbatim = verbatim;
    node->protectBlanks = protectBlanks;
    current().appendChild(std::move(node));
}

// The text is stored as given, without the unescaper, since entities have no meaning inside CDATA.
void DomBuilder::addCData(const String& text)
{
    DomChildList& children = current().children();
    if (!children.empty()) {
        if (DomCDATA* last = children.back()->asCDATA()) {
            last->appendText(text);
            return;
        }
    }
    current().appendChild(std::make_unique<DomCDATA>(text));
}

void DomBuilder::addComment(const String& text)
{
    current().appendChild(std::make_unique<DomComment>(text));
}

bool DomBuilder::endElement()
{
    // The bottom entry stays, so current() keeps a composite: after reset() and one startElement,
    // the first call returns true and the second false.
    if (m_open.size() <= 1)
        return false;
    m_open.pop_back();
    return true;
}

} // namespace kelm
