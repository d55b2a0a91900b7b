/*
 * Keeps an XML document as a tree in which composites own their children and each child holds a
 * plain pointer back to its parent. appendChild sets that pointer and swapChildren repairs it
 * after an exchange, so remove() can find the owning list. Lookup and path functions walk direct
 * children by name, clone() and serialize() descend recursively, and clear() takes a tree apart
 * with a work list instead. A Dom wraps the tree in a container whose first child is the document
 * node, and the free functions at the end run a fresh XmlCodec over it for files and strings.
 */
#include "xml/kelm_dom.h"

#include "data/kelm_archive.h"
#include "system/kelm_atomicfile.h"
#include "system/kelm_path.h"
#include "xml/kelm_xmlcodec.h"

#include <fstream>
#include <ios>
#include <sstream>

namespace kelm {

namespace {

// attribute() returns a reference, so a miss needs an object that outlives the call; this one is
// created on first use and shared by later misses.
const String& emptyText()
{
    static const String empty;
    return empty;
}

} // namespace

DomNode::~DomNode() = default;

void DomNode::clear()
{
}

const String& DomNode::attribute(const String&, bool* found) const
{
    if (found != nullptr)
        *found = false;
    return emptyText();
}

// A node without its own override writes just its content. DomRoot relies on this: its children go
// into the archive with no element around them.
void DomNode::serialize(Archive& archive) const
{
    serializeContent(archive);
}

void DomNode::serializeContent(Archive&) const
{
}

void DomNode::remove()
{
    // The parent destroys this object inside the call, so nothing may touch a member afterwards.
    if (m_parent != nullptr)
        m_parent->removeChild(this);
}

DomComposite::~DomComposite()
{
    // Must run before m_children is destroyed: the list's own destructor would delete each child
    // from within its parent's, one stack level per tree level.
    clear();
}

// Traced for a child b that holds c: pending starts as {b}; b is popped, c moves into pending, and
// b dies childless at the end of that pass; the next pass does the same with c. Stack use stays
// the same however deep the tree is.
void DomComposite::clear()
{
    // Grandchildren are moved out before their parent goes, so destroying never recurses.
    std::vector<std::unique_ptr<DomNode>> pending;
    for (std::unique_ptr<DomNode>& child : m_children)
        pending.push_back(std::move(child));
    m_children.clear();
    while (!pending.empty()) {
        std::unique_ptr<DomNode> node = std::move(pending.back());
        pending.pop_back();
        if (DomComposite* composite = node->asComposite()) {
            for (std::unique_ptr<DomNode>& child : composite->m_children)
                pending.push_back(std::move(child));
            // The moves leave null pointers in the list. They must go before node is destroyed,
            // because its destructor calls clear() again and would call asComposite() through
            // them.
            composite->m_children.clear();
        }
    }
}

void DomComposite::serializeContent(Archive& archive) const
{
    for (const std::unique_ptr<DomNode>& child : m_children)
        child->serialize(archive);
}

// The node must not be null. Its parent pointer is set first, since node is empty once it has been
// moved into the list. The returned pointer stays good while the child remains in a tree, as later
// insertions do not move the node itself.
DomNode* DomComposite::appendChild(std::unique_ptr<DomNode> node)
{
    node->m_parent = this;
    m_children.push_back(std::move(node));
    return m_children.back().get();
}

DomElement* DomComposite::addChildElement(const String& name)
{
    return static_cast<DomElement*>(appendChild(std::make_unique<DomElement>(name)));
}

// Looks at direct children only and gives the first match in document order. Text, CDATA and
// comment nodes answer null to asElement() and are passed over.
DomElement* DomComposite::findChildElement(const String& name) const
{
    for (const std::unique_ptr<DomNode>& child : m_children) {
        DomElement* element = child->asElement();
        if (element != nullptr && element->name() == name)
            return element;
    }
    return nullptr;
}

void DomComposite::removeChild(const DomNode* node)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() == node) {
            // Ownership leaves the list before the node is destroyed, so the list is already
            // complete without it when the node's destructor runs at the return.
            const std::unique_ptr<DomNode> removed = std::move(*it);
            m_children.erase(it);
            return;
        }
    }
}

void DomComposite::swapChildren(DomComposite& other)
{
    m_children.swap(other.m_children);
    // Swapping the lists moves ownership but not the back pointers; without both loops remove()
    // would ask the wrong parent and find nothing.
    for (std::unique_ptr<DomNode>& child : m_children)
        child->m_parent = this;
    for (std::unique_ptr<DomNode>& child : other.m_children)
        child->m_parent = &other;
}

// For "a/b" below a composite that has "a" but no "b", the first pass finds a and steps into it,
// the second creates b there, and b is returned. On a DomRoot an empty path gives null, because
// asElement() is null there.
DomElement* DomComposite::ensurePath(const String& path)
{
    DomComposite* at = this;
    DomElement* element = asElement();
    if (path.empty())
        return element;
    for (const String& part : splitString(path, L'/', true)) {
        element = at->findChildElement(part);
        if (element == nullptr)
            element = at->addChildElement(part);
        at = element;
    }
    return element;
}

DomElement* DomComposite::findPath(const String& path) const
{
    const DomComposite* at = this;
    const DomElement* element = asElement();
    if (path.empty())
        return const_cast<DomElement*>(element);
    for (const String& part : splitString(path, L'/', true)) {
        DomElement* found = at->findChildElement(part);
        if (found == nullptr)
            return nullptr;
        at = found;
        element = found;
    }
    // Const covers this composite's own state only: child elements are handed out modifiable, and
    // the cast does the same for this element on an empty path.
    return const_cast<DomElement*>(element);
}

// Copies go behind any children already present. Each child's clone() comes back through here for
// its own children, and appendChild gives every copy its new parent.
void DomComposite::cloneChildrenFrom(const DomComposite& source)
{
    for (const std::unique_ptr<DomNode>& child : source.m_children)
        appendChild(child->clone());
}

std::unique_ptr<DomNode> DomRoot::clone() const
{
    auto copy = std::make_unique<DomRoot>();
    copy->cloneChildrenFrom(*this);
    return copy;
}

std::unique_ptr<DomNode> DomElement::clone() const
{
    auto copy = std::make_unique<DomElement>(m_name);
    // The vector is copied as a whole, so the attributes keep their order in the copy.
    copy->m_attributes = m_attributes;
    copy->cloneChildrenFrom(*this);
    return copy;
}

const String& DomElement::attribute(const String& name, bool* found) const
{
    for (const Attribute& attribute : m_attributes) {
        if (attribute.first == name) {
            if (found != nullptr)
                *found = true;
            return attribute.second;
        }
    }
    // The base version sets found to false and returns the shared empty text. An attribute that is
    // present but empty therefore differs from a missing one only through found.
    return DomNode::attribute(name, found);
}

// A replaced value keeps its place: setting a=1, b=2 and then a=3 leaves a=3, b=2 in that order.
void DomElement::setAttribute(const String& name, const String& value)
{
    for (Attribute& attribute : m_attributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    }
    m_attributes.emplace_back(name, value);
}

void DomElement::serialize(Archive& archive) const
{
    // A missing element is ended at once and its content read where the archive stands; a
    // found one is ended also when its content throws.
    const bool entered = archive.beginElement(m_name.wc_str());
    if (!entered)
        archive.endElement();
    const ArchiveElementScope element(archive, entered);
    serializeContent(archive);
}

void DomElement::serializeContent(Archive& archive) const
{
    // Attributes go out ahead of the children because in XML they belong to the start tag, which
    // is finished once content follows.
    for (const Attribute& attribute : m_attributes) {
        archive.beginAttribute(attribute.first.wc_str());
        archive.write(attribute.second);
        archive.endAttribute();
    }
    DomComposite::serializeContent(archive);
}

std::unique_ptr<DomNode> DomText::clone() const
{
    auto copy = std::make_unique<DomText>(m_text);
    // The constructor takes only the text, so the flags are carried over by hand; a flag left out
    // here would fall back to its default in every copy.
    copy->verbatim = verbatim;
    copy->protectBlanks = protectBlanks;
    return copy;
}

// Only the text reaches the archive; verbatim and protectBlanks are not passed on this way.
void DomText::serialize(Archive& archive) const
{
    archive.write(m_text);
}

std::unique_ptr<DomNode> DomCDATA::clone() const
{
    return std::make_unique<DomCDATA>(m_text);
}

void DomCDATA::serialize(Archive& archive) const
{
    archive.beginCData();
    archive.write(m_text);
    archive.endCData();
}

std::unique_ptr<DomNode> DomComment::clone() const
{
    return std::make_unique<DomComment>(m_text);
}

void DomComment::serialize(Archive& archive) const
{
    archive.writeComment(m_text);
}

Dom::Dom()
{
    clear();
}

// The container must hold a DomRoot in front whenever document() is called, so a new one follows
// at once. References to the old document node or to anything below it are invalid after this
// call.
void Dom::clear()
{
    m_container.clear();
    m_container.appendChild(std::make_unique<DomRoot>());
}

DomRoot& Dom::document()
{
    // The cast holds because Dom::clear() puts a DomRoot in front and the constructor calls it
    // before anyone can ask for the document.
    return static_cast<DomRoot&>(*m_container.children().front());
}

const DomRoot& Dom::document() const
{
    return static_cast<const DomRoot&>(*m_container.children().front());
}

DomParseResult loadDomFile(Dom& dom, const String& path)
{
    // Opened before dom is emptied, so a path that cannot be opened leaves the document as it was;
    // later failures come after the old content is gone. Binary mode passes the bytes on without
    // newline conversion.
    std::ifstream in(fsPath(path), std::ios::binary);
    if (!in)
        throw Exception(translate(L"Could not open file for reading: %0").arg(path));
    dom.clear();
    XmlCodec codec;
    try {
        return codec.readStream(dom, in);
    } catch (const std::ios_base::failure&) {
        // The file buffer throws when a read fails (a folder opens, then cannot be read).
        throw Exception(translate(L"Could not open file for reading: %0").arg(path));
    }
}

void saveDomFile(const Dom& dom, const String& path)
{
    // Opening comes first, so a path that cannot be written fails before the document is turned
    // into text.
    AtomicFileWriter writer;
    if (writer.open(path) != 0)
        throw Exception(translate(L"Could not open file for writing: %0").arg(path));
    std::ostringstream text;
    XmlCodec codec;
    codec.writeToStream(dom, text);
    const std::string bytes = text.str();
    // commit() runs only when write() returned 0, so incomplete bytes are never put in place of
    // the old file.
    if (writer.write(bytes.data(), bytes.size()) != 0 || writer.commit() != 0)
        throw Exception(translate(L"Could not write file: %0").arg(path));
}

DomParseResult parseDomString(Dom& dom, const String& text)
{
    XmlCodec codec;
    return codec.parseString(dom, text);
}

String domNodeToString(const DomNode& node)
{
    XmlCodec codec;
    String out;
    codec.writeNodeToString(node, out);
    return out;
}

String domChildrenToString(const DomComposite& composite)
{
    XmlCodec codec;
    String out;
    codec.writeChildrenToString(composite, out);
    return out;
}

} // namespace kelm
