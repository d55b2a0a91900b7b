/*
 * Turns a tree of items into a DOM and a DOM back into items, with the codec doing the step
 * between DOM and markup text. Both directions walk depth first over a stack of frames, each frame
 * remembering which child comes next. Writing finishes the DOM before it produces text, while
 * reading changes the target item as it walks. Single values pass through valueToText and
 * setValueFromText; the data block is handled here as Base64.
 */
#include "storage_xml.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_xmltext.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "codec/kelm_base64.h"
#include "xml/kelm_dom.h"
#include "xml/kelm_markuptokenizer.h"
#include "xml/kelm_xmlcodec.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace {

// Written for an item of type id 0. On reading, it means that the content belongs to the target
// item and that no child is created.
constexpr const wchar_t* RootElementName = L"obsidia";
// Tells a value element from a child item. readChild tests for it before it looks a name up as a
// type.
constexpr const wchar_t* ValuePrefix = L"v:";
constexpr const wchar_t* DataElementName = L"v:data";
// The value type of the data block (OB5_vidType).
constexpr int DataBlockValueType = 9;
// With tab indentation the writer puts one tab per step of this size.
constexpr int IndentStep = 2;

kelm::XmlCodec documentCodec()
{
    kelm::XmlCodec codec;
    codec.setNewlines(true);
    codec.setUseTabs(true);
    codec.setIndentStep(IndentStep);
    return codec;
}

// ---- Writing ----

void checkDepth(int depth)
{
    // The top element has depth 1, and a depth equal to the limit still passes.
    if (depth > kelm::MaxMarkupDepth)
        throw kelm::Exception(kelm::translate(L"XML nesting too deep"));
}

// The item's values into its element, which stands at depth.
void writeValues(OB5_Item item, kelm::DomElement& element, int depth)
{
    for (const std::uint16_t vid : Obsidia5::getValueList(item)) {
        if (valueTypeOfVid(vid) != DataBlockValueType) {
            element.setAttribute(shortVidName(vid), valueToText(item, vid));
            continue;
        }
        // The data element nests one step deeper than its item, so it needs a check of its own: an
        // item exactly at the limit is accepted, but not if it has a data block.
        checkDepth(depth + 1);
        kelm::DomElement* data = element.addChildElement(DataElementName);
        const std::vector<std::uint8_t> bytes = Obsidia5::getBytes(item, vid);
        if (!bytes.empty()) {
            kelm::String text;
            kelm::base64Encode(bytes.data(), bytes.size(), text);
            data->appendChild(std::make_unique<kelm::DomCDATA>(text));
        }
    }
}

// The children of one item still to be written, type id by type id.
struct WriteFrame
{
    // Not owned: the element belongs to the document, which outlives the stack of frames.
    kelm::DomElement* element;
    int depth;
    std::vector<std::uint16_t> typeIds;
    std::size_t typeIndex = 0;
    Obsidia5::ItemIterator children;
};

// The first type id is read before the list is moved into the frame. An item without children gets
// an iterator for type 0 that nextChild does not ask, because its index already equals the size of
// the list.
WriteFrame writeFrame(OB5_Item item, kelm::DomElement& element, int depth)
{
    std::vector<std::uint16_t> typeIds = Obsidia5::getTypeList(item);
    const std::uint16_t first = typeIds.empty() ? 0 : typeIds.front();
    return WriteFrame{&element, depth, std::move(typeIds), 0, Obsidia5::ItemIterator(item, first)};
}

// The next child of the frame's item; null when all are written.
OB5_Item nextChild(WriteFrame& frame)
{
    // Drains one type after the other. With type ids 3 and 7 the iterator for 3 runs until it
    // gives null, then one for 7 takes its place; when that ends too, the index is 2 and each
    // later call answers null at once.
    while (frame.typeIndex < frame.typeIds.size()) {
        if (const OB5_Item child = frame.children.next())
            return child;
        // The index is raised before the test, so after the last type no id past the end of the
        // list is read.
        if (++frame.typeIndex < frame.typeIds.size())
            frame.children = Obsidia5::ItemIterator(frame.children.parent(), frame.typeIds[frame.typeIndex]);
    }
    return nullptr;
}

void buildDocument(OB5_Item item, kelm::Dom& dom)
{
    const std::uint16_t tid = Obsidia5::getTid(item);
    kelm::DomElement* top = dom.document().addChildElement(tid == 0 ? kelm::String(RootElementName) : shortTidName(tid));
    writeValues(item, *top, 1);
    std::vector<WriteFrame> stack;
    stack.push_back(writeFrame(item, *top, 1));
    while (!stack.empty()) {
        // This reference points into the vector, and the push_back at the end of the loop may move
        // the frames. Everything needed from the frame is therefore taken before that call.
        WriteFrame& frame = stack.back();
        const OB5_Item child = nextChild(frame);
        if (child == nullptr) {
            stack.pop_back();
            continue;
        }
        const int depth = frame.depth + 1;
        checkDepth(depth);
        // The child does not have to be asked for its type: nextChild leaves the iterator at the
        // type that gave the child.
        kelm::DomElement* element = frame.element->addChildElement(shortTidName(frame.children.typeId()));
        writeValues(child, *element, depth);
        stack.push_back(writeFrame(child, *element, depth));
    }
}

// ---- Reading ----

[[noreturn]] void throwError(const wchar_t* text)
{
    throw kelm::Exception(kelm::translate(text));
}

// An id of 0 stands for an unknown name, so "_0" is refused like a misspelt one, and so is
// "_65536", which becomes 0 when cut to 16 bits.
void setValueByName(OB5_Item item, const kelm::String& name, const kelm::String& text)
{
    const std::uint16_t vid = vidFromShortName(name);
    if (vid == 0)
        throw kelm::Exception(kelm::translate(L"Unrecognised value ID: ") + name);
    setValueFromText(item, vid, text);
}

// The texts and CDATA sections of the element, in order.
kelm::String textContent(const kelm::DomElement& element)
{
    kelm::String text;
    // Nodes that are neither text nor CDATA, such as nested elements, add nothing to the result.
    for (const std::unique_ptr<kelm::DomNode>& child : element.children()) {
        if (const kelm::DomText* part = child->asText())
            text += part->text();
        else if (const kelm::DomCDATA* section = child->asCDATA())
            text += section->text();
    }
    return text;
}

// Looks at the first child alone, which must be the CDATA section; a text node in front of it is
// refused.
void readDataBlock(OB5_Item item, const kelm::DomElement& element)
{
    if (element.children().empty())
        throwError(L"Invalid data node");
    const kelm::DomCDATA* section = element.children().front()->asCDATA();
    if (section == nullptr)
        throwError(L"Invalid data node (not CDATA)");
    const std::vector<std::uint8_t> bytes = kelm::base64Decode(section->text());
    // A section that decodes to no bytes stores nothing, so a block the item already holds stays.
    if (bytes.empty())
        return;
    OB5_Location block{};
    block.kind = OB5_LOCATION_MEMORY;
    block.size = bytes.size();
    block.pointer = bytes.data();
    OB5_insertData(item, &block, 0);
}

// A child element of the item: a value, or a new last child item, which it answers.
OB5_Item readChild(OB5_Item item, const kelm::DomElement& element)
{
    const kelm::String& name = element.name();
    // The data block is picked out first because its content is Base64. From any other value
    // element the prefix is cut, so "v:NAME" is looked up as "NAME".
    if (name.startsWith(ValuePrefix)) {
        if (name == DataElementName)
            readDataBlock(item, element);
        else
            setValueByName(item, name.mid(kelm::String(ValuePrefix).length()), textContent(element));
        // Null tells the caller not to descend: the content of a value element has been used up
        // here.
        return nullptr;
    }
    const std::uint16_t tid = tidFromShortName(name);
    if (tid == 0)
        throw kelm::Exception(kelm::translate(L"Unrecognised type ID: ") + name);
    const OB5_Item child = Obsidia5::appendItem(item, tid);
    if (child == nullptr || OB5_isItemDetached(child))
        throwError(L"Failed to insert item.");
    return child;
}

// The child elements of one element still to be read into its item.
struct ReadFrame
{
    const kelm::DomElement* element;
    // Stays valid during the walk because the DOM is not changed while it is read.
    kelm::DomChildList::const_iterator next;
    OB5_Item item;
};

// The element's attributes and everything below it into the item.
void readElement(OB5_Item item, const kelm::DomElement& element)
{
    std::vector<ReadFrame> stack;
    // Attributes are stored on entry, before any child element is read. If a value is given both
    // as an attribute and as a "v:" element, the element is stored later and wins.
    const auto enter = [&stack](OB5_Item target, const kelm::DomElement& source) {
        for (const kelm::DomElement::Attribute& attribute : source.attributes())
            setValueByName(target, attribute.first, attribute.second);
        stack.push_back(ReadFrame{&source, source.children().begin(), target});
    };
    enter(item, element);
    while (!stack.empty()) {
        ReadFrame& frame = stack.back();
        if (frame.next == frame.element->children().end()) {
            stack.pop_back();
            continue;
        }
        // The iterator moves on before the child is handled. Entering the child pushes a frame,
        // which may move the vector and end the life of the frame reference, so the frame is not
        // touched after that.
        const kelm::DomElement* child = (*frame.next++)->asElement();
        if (child == nullptr)
            continue;
        if (const OB5_Item created = readChild(frame.item, *child))
            enter(created, *child);
    }
}

void readDocument(OB5_Item item, const kelm::Dom& dom)
{
    for (const std::unique_ptr<kelm::DomNode>& node : dom.document().children()) {
        const kelm::DomElement* element = node->asElement();
        if (element == nullptr)
            continue;
        // The name has this meaning at the top level alone; deeper down it is looked up as a type
        // name like any other. A "v:" element at the top level sets a value of the target item,
        // and the null answer leaves nothing more to read.
        if (element->name() == RootElementName) {
            readElement(item, *element);
        } else if (const OB5_Item created = readChild(item, *element)) {
            readElement(created, *element);
        }
    }
}

} // namespace

namespace ObsidiaXmlExport {

kelm::String write(OB5_Item item)
{
    kelm::Dom dom;
    buildDocument(item, dom);
    kelm::String text;
    documentCodec().writeToString(dom, text);
    return text;
}

void write(OB5_Item item, std::ostream& out)
{
    kelm::Dom dom;
    buildDocument(item, dom);
    documentCodec().writeToStream(dom, out);
}

} // namespace ObsidiaXmlExport

namespace ObsidiaXmlImport {

void parse(OB5_Item item, const kelm::String& text)
{
    kelm::Dom dom;
    // Parsing ends before the item is first touched, so a syntax error cannot leave half a
    // document in it.
    documentCodec().readText(dom, text);
    readDocument(item, dom);
}

void parse(OB5_Item item, std::istream& in)
{
    kelm::Dom dom;
    documentCodec().readStream(dom, in);
    readDocument(item, dom);
}

} // namespace ObsidiaXmlImport
