// kelm::ArchiveXmlDoc: the archive over the compact kelm::XmlDoc, which writes and reads the
// XML export of a setup. It formats every scalar itself (Archive::Text | Archive::Typed),
// keeps values as UTF-8 text, and is its own memento: a copy shares the document and
// copies only the position, so a loader can read one element again or replay it elsewhere.
#pragma once

#include "data/kelm_archive.h"
#include "xml/kelm_archivexmlsave.h"
#include "xml/kelm_xmldoc.h"

#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

class TStream;

// The element children of one node grouped by name, each name's in document order, with a
// hash table over the names: a look-up by name costs the same however many siblings there are.
class XmlChildNames
{
public:
    XmlChildNames(const XmlDoc& document, XmlNodeIndex parent);

    static constexpr std::uint32_t NoName = ~std::uint32_t{0};
    // The name's number, or NoName when no element child has it.
    std::uint32_t find(std::string_view name) const;
    std::uint32_t nameCount() const noexcept { return static_cast<std::uint32_t>(m_names.size()); }
    // The name's elements in document order.
    std::span<const XmlNodeIndex> elements(std::uint32_t name) const noexcept
    {
        return {m_elements.data() + m_names[name].first, m_names[name].count};
    }
    // Each element child's name number, in document order.
    std::span<const std::uint32_t> namesInOrder() const noexcept { return m_nameInOrder; }

private:
    struct Name
    {
        std::string_view bytes;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    std::uint32_t slotOf(std::string_view name) const noexcept;

    std::vector<Name> m_names;
    std::vector<XmlNodeIndex> m_elements;
    std::vector<std::uint32_t> m_nameInOrder;
    // Name numbers + 1 by hash, 0 where free; a power of two at least twice the names.
    std::vector<std::uint32_t> m_slots;
    // The names that do not lie in one block of the document's bytes; a list, so that they
    // never move, and one that costs nothing while empty, as it nearly always is.
    std::forward_list<std::string> m_ownedNames;
};

// The position inside an XmlDoc: one frame per entered node, the document node's at the
// bottom. A frame remembers, per element name entered below it, the child of that name
// entered last, so repeated reads of one name go through that name's elements in order
// whatever other elements were entered in between. While a frame's elements are entered in
// document order from the first, as a file written by the same code is read, the last of them
// stands for all: every name's next element lies after it.
class XmlDocCursor
{
public:
    XmlDocCursor();
    // A copy takes the entered frames only, not the storage kept above them.
    XmlDocCursor(const XmlDocCursor& source);
    XmlDocCursor& operator=(const XmlDocCursor& source);
    XmlDocCursor(XmlDocCursor&&) noexcept = default;
    XmlDocCursor& operator=(XmlDocCursor&&) noexcept = default;

    XmlNodeIndex current() const noexcept { return m_frames[m_top].node; }
    // The child entered last below the current node, of any kind; 0 when none.
    XmlNodeIndex lastEntered() const noexcept { return m_frames[m_top].lastEntered; }
    // The first element child of that name after the one of that name entered last (after
    // none: the first); 0 when there is none.
    XmlNodeIndex nextNamed(const XmlDoc& document, std::string_view name);
    // Whether any element child of the current node has that name.
    bool hasNamed(const XmlDoc& document, std::string_view name) const;
    // The child added last below the current node while saving; 0 when unknown.
    XmlNodeIndex lastAdded() const noexcept { return m_frames[m_top].lastAdded; }
    void setLastAdded(XmlNodeIndex node) noexcept { m_frames[m_top].lastAdded = node; }

    // Enters node, a child of the current node, and records it in the current frame.
    void enter(const XmlDoc& document, XmlNodeIndex node);
    // Enters node, a child just added below the current node while saving. What a frame
    // remembers of its entered children serves only the searches by name of a load, which a
    // saving archive never makes: the frame keeps the entered child alone.
    void enterAdded(XmlNodeIndex node);
    // Moves the current frame to node, a later sibling, recording it as entered.
    void moveTo(const XmlDoc& document, XmlNodeIndex node);
    // Leaves the current node; the document node's frame is never left.
    void leave() noexcept;

private:
    // Siblings a frame's name searches may pass over before the frame indexes its children
    // by name: small elements never pay for an index, large ones stop paying for scans.
    static constexpr std::uint32_t ScanBeforeIndex = 32;

    struct Frame
    {
        XmlNodeIndex node = 0;
        XmlNodeIndex lastEntered = 0;
        XmlNodeIndex lastAdded = 0;
        // Before the frame is indexed: the child entered last per name, most recent first;
        // kept empty while inOrder holds.
        std::vector<XmlNodeIndex> remembered;
        // Whether the elements entered so far are the first ones in document order, each
        // entered once, the last of them ordered (0 while none).
        bool inOrder = true;
        XmlNodeIndex ordered = 0;
        std::uint32_t scanned = 0;
        // Once indexed: the children by name (shared by copies, which never change it) and,
        // per name, the place in its elements after the one entered last.
        std::shared_ptr<const XmlChildNames> names;
        std::vector<std::uint32_t> nextOfName;

        void reset(XmlNodeIndex at) noexcept;
    };

    // The place in the remembered list of the child of that name; the list's size when none.
    std::size_t rememberedPlace(const XmlDoc& document, std::string_view name) const;
    void index(const XmlDoc& document, Frame& frame);
    // Ends the frame's in-order run: the remembered list it stood for is filled.
    static void leaveOrder(const XmlDoc& document, Frame& frame);
    static void remember(const XmlDoc& document, std::vector<XmlNodeIndex>& remembered, XmlNodeIndex node);
    void recordEntered(const XmlDoc& document, Frame& frame, XmlNodeIndex node);

    // Frames above the top keep their storage for the next enter.
    std::vector<Frame> m_frames;
    std::size_t m_top = 0;
    // The child nextNamed found last with what its search learnt: in an indexed frame its
    // name's number and its place in that name's elements, otherwise the place of its name
    // in the remembered list. Entering it needs no second look-up.
    XmlNodeIndex m_found = 0;
    std::uint32_t m_foundName = 0;
    std::uint32_t m_foundPlace = 0;
};

class ArchiveXmlDoc : public ArchiveMemento
{
public:
    // Loading reads the file at once; text that cannot be loaded throws
    // ArchiveCorruptedException. Saving writes the file on close().
    ArchiveXmlDoc(const String& fileName, int mode);
    // In memory.
    explicit ArchiveXmlDoc(int mode);
    // In memory over the caller's document, which saving empties first: a caller that makes
    // many small documents keeps one, and its storage, for all of them. Null: a new one.
    ArchiveXmlDoc(std::shared_ptr<XmlDoc> document, int mode);
    // A saving archive with a file that was not closed writes it now; a failure is logged,
    // never thrown (call close() to learn of it). An archive left by an exception writes
    // nothing: its document may be half built, and the file keeps what it held.
    ~ArchiveXmlDoc() override;

    // Replaces the document by the parsed bytes; failure as for a file.
    void parse(const char* begin, const char* end);
    // Writes the file atomically (a temporary file beside it, renamed over it when complete);
    // a failure throws ArchiveWriteFailException naming the path and leaves the old file.
    // Only the archive made with the file name writes it, and only once.
    void close();
    void save(TStream& stream);
    void toUtf8(std::string& out);
    void toString(String& out);
    void setNewlines(bool newlines) noexcept { m_newlines = newlines; }
    // Indent characters (tabs) per element level when writing; 0 writes none.
    void setIndentWidth(int width) noexcept { m_indentWidth = width < 0 ? 0 : width; }
    int indentWidth() const noexcept { return m_indentWidth; }
    // Set: booleans also read as the words and numbers StringToBool takes ("yes", "T",
    // "2" ...); any other text still raises "Invalid boolean value".
    void setBooleanWords(bool on) noexcept { m_booleanWords = on; }
    bool booleanWords() const noexcept { return m_booleanWords; }
    // Called with the text of a number value that was not wholly a number while numbers
    // are read leniently.
    using OddNumberHandler = std::function<void(const std::string& utf8Text)>;
    // Set: a number text that holds a number followed by other characters reads as that
    // number, and one that starts with no number leaves the value unchanged; each such text
    // is passed to the handler. A number out of the target's range, or a minus sign for an
    // unsigned target, still raises BadStringConversion. Off: every such text raises.
    void setLenientNumbers(bool on, OddNumberHandler handler = {})
    {
        m_lenientNumbers = on;
        m_oddNumber = std::move(handler);
    }
    bool lenientNumbers() const noexcept { return m_lenientNumbers; }
    // The line of the parsed text on which the current node (the open attribute's owner)
    // starts; 0 when there is none or the node was not parsed.
    int currentLine() const;
    // The line of the node whose value was read last (of an attribute's owner); 0 when none
    // was read. A failed read leaves it on the value that failed.
    int lastReadLine() const;
    // The current value decoded as Base64 into target.
    void readBase64(TStream& target);

    const std::shared_ptr<XmlDoc>& document() const noexcept { return m_document; }
    const XmlDocCursor& cursor() const noexcept { return m_cursor; }

    bool hasStructure() override { return true; }
    bool beginElement(const wchar_t* name) override;
    void endElement() override;
    bool hasElement(const wchar_t* name) override;
    bool beginAttribute(const wchar_t* name) override;

    // The UTF-8 bytes a wide element or attribute name is stored and looked up by: the name
    // up to its first NUL, each unit one code point.
    static std::string nameUtf8(const wchar_t* name);
    // The same operations by a name given as those bytes: a caller that names its elements by
    // literals, or keeps its names converted, saves a conversion on every call.
    bool beginElement(std::string_view name);
    bool hasElement(std::string_view name);
    bool beginAttribute(std::string_view name);
    using Archive::serializeAttribute;
    using Archive::serializeChild;
    template <class T>
    bool serializeAttribute(std::string_view name, T& value);
    template <class T>
    bool serializeChild(std::string_view name, T& value);
    // A value whose kind its caller knows (a number, a colour) goes between the attribute and
    // its bytes without the text. Loading: the value of the current node's attribute of that
    // name, marked read as read marks it, when read(String&) would take its bytes unit by unit
    // (in one block of the document, needing no decoding, ASCII without NUL); none when the
    // attribute is missing or its text needs the general reading. The bytes live as long as
    // the document.
    std::optional<std::string_view> plainAttributeValue(std::string_view name);
    // Saving: the attribute of that name with those bytes, ASCII without NUL, as its value,
    // which the file holds as it holds write(String&) of their text.
    void writePlainAttribute(std::string_view name, std::string_view ascii);
    // Saving: a copy of a node written before (an element with everything below it) as the
    // current node's next child, which writes as the node does.
    void writeCopyOf(XmlNodeIndex node);
    bool inAttribute() override { return m_openAttribute != 0; }
    void endAttribute() override { m_openAttribute = 0; }
    bool hasAttribute(const wchar_t* name) override;
    bool beginCData() override;
    void endCData() override;
    bool enterFirstChild() override;
    bool enterNextChild() override;
    String currentElementName() override;
    void writeComment(const String& text) override;
    void setOption(int option) override;
    RCPtr<ArchiveMemento> createMemento() override;

    void read(String& text) override;
    void write(const String& text) override;
    void read(std::wstring& text) override;
    void write(const std::wstring& text) override;
    void readUtf8(std::string& utf8) override;
    void writeUtf8(const std::string& utf8) override;

    void write(bool value) override;
    void write(char value) override;
    void write(signed char value) override;
    void write(unsigned char value) override;
    void write(short value) override;
    void write(unsigned short value) override;
    void write(int value) override;
    void write(unsigned int value) override;
    void write(long long value) override;
    void write(unsigned long long value) override;
    void write(long value) override;
    void write(unsigned long value) override;
    void write(float value) override;
    void write(double value) override;
    void write(long double value) override;

    void read(bool& value) override;
    void read(char& value) override;
    void read(signed char& value) override;
    void read(unsigned char& value) override;
    void read(short& value) override;
    void read(unsigned short& value) override;
    void read(int& value) override;
    void read(unsigned int& value) override;
    void read(long long& value) override;
    void read(unsigned long long& value) override;
    void read(long& value) override;
    void read(unsigned long& value) override;
    void read(float& value) override;
    void read(double& value) override;
    void read(long double& value) override;

    // Into another ArchiveXmlDoc the current node's attributes and children are copied as
    // stored; into any other archive they go through its operations, attributes in creation
    // order.
    void replayInto(Archive& target) override;
    RCPtr<ArchiveMemento> clone() override;
    String toXmlString() override;

private:
    // The document with the archive's layout settings.
    void writeWith(XmlDocWriter& writer);

    ArchiveXmlDoc(const ArchiveXmlDoc& source);

    // nameUtf8 into m_name.
    const std::string& nameBytes(const wchar_t* name);
    XmlNodeIndex appendChild(std::uint8_t kind);
    // The current value as UTF-8 into m_value; false inside a missing element.
    bool readValue();
    void writeValue(std::string_view utf8);
    template <class T>
    void readSigned(T& value);
    template <class T>
    void readUnsigned(T& value);
    template <class T>
    void readFloating(T& value);
    // Lenient numbers: passes the odd text on; false when the value must stay as it is.
    bool acceptOddNumber(const std::string& text, bool converted);
    void replayThrough(Archive& target, XmlNodeIndex node);
    [[noreturn]] void throwCorrupted(const XmlParseResult& result) const;

    std::shared_ptr<XmlDoc> m_document;
    XmlDocCursor m_cursor;
    std::string m_name;
    std::string m_value;
    XmlNodeIndex m_openAttribute = 0;
    XmlNodeIndex m_openCData = 0;
    XmlNodeIndex m_lastRead = 0;
    int m_missingDepth = 0;
    bool m_newlines = true;
    char m_indentChar = '\t';
    int m_indentWidth = 0;
    bool m_booleanWords = false;
    bool m_lenientNumbers = false;
    OddNumberHandler m_oddNumber;
    // Only the archive made with the file name writes it; its copies have no file.
    XmlArchiveSave m_save;
};

// As Archive's, by the name's UTF-8 bytes.
template <class T>
bool ArchiveXmlDoc::serializeAttribute(std::string_view name, T& value)
{
    return serializeAttributeOf(*this, name, value);
}

template <class T>
bool ArchiveXmlDoc::serializeChild(std::string_view name, T& value)
{
    return serializeChildOf(*this, name, value);
}

// Walks the child elements of one name as ArchiveChildElementCursor does, by the name's
// UTF-8 bytes.
using ArchiveXmlChildElementCursor = BasicChildElementCursor<ArchiveXmlDoc, std::string>;

} // namespace kelm
