// kelm::Dom: the tree-shaped XML document of the per-user files and the XML archive. Each
// node is owned by its parent composite; the Dom owns the whole tree and is shared by an
// intrusive count (the XML archive and its mementos hold one document together).
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstddef>
#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace kelm {

class Archive;
class DomComposite;
class DomElement;
class DomText;
class DomCDATA;
class DomComment;
class DomNode;

using DomChildList = std::list<std::unique_ptr<DomNode>>;

class DomNode
{
public:
    virtual ~DomNode();
    DomNode(const DomNode&) = delete;
    DomNode& operator=(const DomNode&) = delete;

    // A deep copy, not attached anywhere.
    virtual std::unique_ptr<DomNode> clone() const = 0;
    // Composites drop their children; text nodes empty their text.
    virtual void clear();

    virtual DomComposite* asComposite() { return nullptr; }
    virtual const DomComposite* asComposite() const { return nullptr; }
    virtual DomElement* asElement() { return nullptr; }
    virtual const DomElement* asElement() const { return nullptr; }
    virtual DomText* asText() { return nullptr; }
    virtual const DomText* asText() const { return nullptr; }
    virtual DomCDATA* asCDATA() { return nullptr; }
    virtual const DomCDATA* asCDATA() const { return nullptr; }
    virtual DomComment* asComment() { return nullptr; }
    virtual const DomComment* asComment() const { return nullptr; }

    // The first attribute of that name (exact); the shared empty text when there is none.
    virtual const String& attribute(const String& name, bool* found = nullptr) const;
    virtual bool hasChildren() const { return false; }

    // Writes the node into any archive through its structure operations.
    virtual void serialize(Archive& archive) const;
    virtual void serializeContent(Archive& archive) const;

    DomComposite* parent() const noexcept { return m_parent; }
    // Asks the parent to remove (and so delete) this node; nothing without a parent.
    void remove();

protected:
    DomNode() = default;

private:
    friend class DomComposite;
    DomComposite* m_parent = nullptr;
};

class DomComposite : public DomNode
{
public:
    // Children are destroyed without recursion, so no depth of tree can exhaust the stack.
    ~DomComposite() override;

    void clear() override;
    DomComposite* asComposite() override { return this; }
    const DomComposite* asComposite() const override { return this; }
    bool hasChildren() const override { return !m_children.empty(); }
    void serializeContent(Archive& archive) const override;

    const DomChildList& children() const noexcept { return m_children; }
    DomChildList& children() noexcept { return m_children; }
    std::size_t childCount() const noexcept { return m_children.size(); }

    // Takes ownership and appends; returns the node.
    DomNode* appendChild(std::unique_ptr<DomNode> node);
    DomElement* addChildElement(const String& name);
    DomElement* findChildElement(const String& name) const;
    // Deletes the node when it is a child; otherwise does nothing.
    void removeChild(const DomNode* node);
    void swapChildren(DomComposite& other);

    // Splits at "/" and walks child elements by name from here; ensurePath creates the
    // missing ones, findPath gives null at the first missing one. An empty part names an
    // element with an empty name. An empty path gives this composite when it is an element.
    DomElement* ensurePath(const String& path);
    DomElement* findPath(const String& path) const;

protected:
    DomComposite() = default;
    // Clones of every child of the source, in order.
    void cloneChildrenFrom(const DomComposite& source);

private:
    DomChildList m_children;
};

// A nameless container: the document node, and the container inside a Dom.
class DomRoot : public DomComposite
{
public:
    DomRoot() = default;
    std::unique_ptr<DomNode> clone() const override;
};

class DomElement : public DomComposite
{
public:
    using Attribute = std::pair<String, String>;

    explicit DomElement(const String& name) : m_name(name) {}
    std::unique_ptr<DomNode> clone() const override;

    DomElement* asElement() override { return this; }
    const DomElement* asElement() const override { return this; }
    const String& attribute(const String& name, bool* found = nullptr) const override;
    void serialize(Archive& archive) const override;
    void serializeContent(Archive& archive) const override;

    const String& name() const noexcept { return m_name; }
    const std::vector<Attribute>& attributes() const noexcept { return m_attributes; }
    // Replaces the value of the first attribute of that name, or appends one.
    void setAttribute(const String& name, const String& value);

private:
    String m_name;
    std::vector<Attribute> m_attributes;
};

class DomText : public DomNode
{
public:
    explicit DomText(const String& text) : m_text(text) {}
    std::unique_ptr<DomNode> clone() const override;
    void clear() override { m_text.clear(); }
    DomText* asText() override { return this; }
    const DomText* asText() const override { return this; }
    void serialize(Archive& archive) const override;

    const String& text() const noexcept { return m_text; }
    void setText(const String& text) { m_text = text; }
    // Written without escaping.
    bool verbatim = false;
    // Leading, trailing and doubled blanks are written as "&nbsp;".
    bool protectBlanks = true;

private:
    String m_text;
};

class DomCDATA : public DomNode
{
public:
    explicit DomCDATA(const String& text) : m_text(text) {}
    std::unique_ptr<DomNode> clone() const override;
    void clear() override { m_text.clear(); }
    DomCDATA* asCDATA() override { return this; }
    const DomCDATA* asCDATA() const override { return this; }
    void serialize(Archive& archive) const override;

    const String& text() const noexcept { return m_text; }
    void appendText(const String& text) { m_text += text; }

private:
    String m_text;
};

class DomComment : public DomNode
{
public:
    explicit DomComment(const String& text) : m_text(text) {}
    std::unique_ptr<DomNode> clone() const override;
    void clear() override { m_text.clear(); }
    DomComment* asComment() override { return this; }
    const DomComment* asComment() const override { return this; }
    void serialize(Archive& archive) const override;

    const String& text() const noexcept { return m_text; }

private:
    String m_text;
};

class Dom : public RCObject
{
public:
    Dom();
    Dom(const Dom&) = delete;
    Dom& operator=(const Dom&) = delete;

    // A new, empty document node.
    void clear();
    DomRoot& document();
    const DomRoot& document() const;

private:
    DomRoot m_container;
};

struct DomParseResult;

// The document helpers, each with a default text codec. loadDomFile throws kelm::Exception
// "Could not open file for reading: %0" and, for text that cannot be parsed,
// DomXmlException. saveDomFile replaces the file atomically (a failure leaves the old one)
// and throws kelm::Exception "Could not open file for writing: %0" or "Could not write
// file: %0".
DomParseResult loadDomFile(Dom& dom, const String& path);
void saveDomFile(const Dom& dom, const String& path);
DomParseResult parseDomString(Dom& dom, const String& text);
String domNodeToString(const DomNode& node);
String domChildrenToString(const DomComposite& composite);

} // namespace kelm
