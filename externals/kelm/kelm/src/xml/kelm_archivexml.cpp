/*
 * Maps the archive operations onto one DOM document. Loading parses the text into the document and
 * then walks it with a cursor; saving fills the document through a builder, and close() or
 * toString() turns it into text at the end. The same operations serve the archive and its
 * mementos, steered by the loading flag, the open attribute and the count of missing elements in
 * m_state. Each beginElement needs its endElement, even when it returned false, or later reads
 * happen at the wrong depth.
 */
#include "xml/kelm_archivexml.h"

#include "base/kelm_codepage.h"
#include "base/kelm_logging.h"
#include "base/kelm_miscexceptions.h"
#include "data/kelm_archiveexception.h"
#include "data/kelm_stream.h"
#include "data/kelm_textencoding.h"
#include "system/kelm_path.h"
#include "system/kelm_winapiexception.h"
#include "xml/kelm_xmlcodec.h"

#include <algorithm>
#include <fstream>
#include <ios>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace kelm {

namespace {

constexpr int Utf16BigEndian = 1201;

String withPath(const String& message, const String& path)
{
    return path.empty() ? message : message + L"\n" + path;
}

} // namespace

// --- DomCursor -------------------------------------------------------------------------

void DomCursor::reset(Dom& dom)
{
    // The first level stands on an entry of the list that holds the document node, not inside it,
    // so the first descend searches that entry's children.
    m_levels.clear();
    DomChildList& container = dom.document().parent()->children();
    m_levels.push_back({&container, container.begin(), {}, {}});
}

bool DomCursor::isAtEnd() const
{
    if (m_levels.empty())
        return true;
    const Level& level = m_levels.back();
    // The null test must come first: a level pushed with no list has an iterator that belongs to
    // no container and may not be compared.
    return level.list == nullptr || level.position == level.list->end();
}

DomNode* DomCursor::current() const
{
    return isAtEnd() ? nullptr : m_levels.back().position->get();
}

DomChildList* DomCursor::childrenOfCurrent() const
{
    DomNode* node = current();
    DomComposite* composite = node == nullptr ? nullptr : node->asComposite();
    return composite == nullptr ? nullptr : &composite->children();
}

// A null list makes a level that stands nowhere: the inside of a node without children.
bool DomCursor::push(DomChildList* list, DomChildList::iterator position)
{
    // The new level remembers nothing, so an element that is entered starts with its own children
    // from the beginning.
    m_levels.push_back({list, position, {}, {}});
    return !isAtEnd();
}

bool DomCursor::descend(const String& name)
{
    DomChildList* children = childrenOfCurrent();
    if (children == nullptr)
        return push(nullptr, {});
    Level& level = m_levels.back();
    auto remembered = std::find_if(level.remembered.begin(), level.remembered.end(),
                                   [&name](const auto& entry) { return entry.first == name; });
    // With children a, b, a, the first descend("a") enters the first child, the second one, after
    // leave, enters the third, and a further one finds nothing. The names are tracked apart, so
    // reading b in between does not disturb the sequence.
    auto it = remembered == level.remembered.end() ? children->begin() : std::next(remembered->second);
    for (; it != children->end(); ++it) {
        const DomElement* element = (*it)->asElement();
        if (element != nullptr && element->name() == name)
            break;
    }
    // A miss leaves the remembered position alone, so asking again also fails instead of starting
    // over. The level at the end is still pushed, and the caller has to leave it.
    if (it != children->end()) {
        if (remembered == level.remembered.end())
            level.remembered.emplace_back(name, it);
        else
            remembered->second = it;
        // The level is updated before push, because push may grow the vector and leave this
        // reference dangling.
        level.lastEntered = it;
    }
    return push(children, it);
}

bool DomCursor::descendFirst()
{
    DomChildList* children = childrenOfCurrent();
    // Success or not, one level is pushed, so the depth grows by one either way; descendNext
    // differs here. Only lastEntered is set, not the list of names, so a later descend by name
    // still starts at the first child.
    if (children == nullptr || children->empty())
        return push(nullptr, {});
    m_levels.back().lastEntered = children->begin();
    return push(children, children->begin());
}

bool DomCursor::descendNext()
{
    DomChildList* children = childrenOfCurrent();
    if (children == nullptr)
        return false;
    Level& level = m_levels.back();
    // lastEntered is also set by descend, so the two ways of reading mix: with children a, b, c,
    // descendNext after descend("b") and leave enters c.
    const auto next = level.lastEntered ? std::next(*level.lastEntered) : children->begin();
    if (next == children->end())
        return false;
    level.lastEntered = next;
    return push(children, next);
}

void DomCursor::leave()
{
    if (m_levels.size() > 1)
        m_levels.pop_back();
}

// --- The operations -----------------------------------------------------------------------

template <class Base>
bool XmlArchiveOperations<Base>::beginElement(const wchar_t* name)
{
    // When saving, an open attribute can only take text, so an element inside it is refused before
    // the builder is touched.
    if (!m_state.loading) {
        if (!m_state.openAttribute.empty())
            throw ArchiveException(translate(L"Attribute '%1' may not have children").arg(m_state.openAttribute));
        m_state.builder.startElement(String(name));
        return true;
    }
    // Inside a missing element nothing is looked up any more; the count alone tracks the nesting,
    // so a caller may run through its whole structure without testing each result.
    if (m_state.missingDepth != 0) {
        ++m_state.missingDepth;
        return false;
    }
    if (m_state.cursor.descend(String(name)))
        return true;
    // The failed descend has pushed a level at its end; the count of 1 stands for that level,
    // which endElement pops.
    m_state.missingDepth = 1;
    return false;
}

template <class Base>
void XmlArchiveOperations<Base>::endElement()
{
    if (!m_state.loading) {
        m_state.builder.endElement();
        return;
    }
    // Only the outermost missing element has a level on the cursor. For a missing a with b begun
    // inside it the count goes 1, 2; the first endElement makes it 1 and returns, the second makes
    // it 0 and goes on to leave.
    if (m_state.missingDepth != 0 && --m_state.missingDepth != 0)
        return;
    m_state.cursor.leave();
}

template <class Base>
bool XmlArchiveOperations<Base>::hasElement(const wchar_t* name)
{
    // Answers true when saving, so code that guards an optional element with this test also writes
    // it.
    if (!m_state.loading)
        return true;
    const DomNode* node = m_state.missingDepth == 0 ? m_state.cursor.current() : nullptr;
    const DomComposite* composite = node == nullptr ? nullptr : node->asComposite();
    // Looks at the children by name alone, without the cursor's remembered positions, so it stays
    // true after the last element of that name has been read.
    return composite != nullptr && composite->findChildElement(String(name)) != nullptr;
}

template <class Base>
bool XmlArchiveOperations<Base>::beginCData()
{
    if (m_state.cdataOpen)
        throw ArchiveException(translate(L"CDATA sections may not be nested."));
    // Matters to write only; read takes plain text and CDATA alike, whatever this flag says.
    m_state.cdataOpen = true;
    return true;
}

template <class Base>
void XmlArchiveOperations<Base>::endCData()
{
    m_state.cdataOpen = false;
}

template <class Base>
bool XmlArchiveOperations<Base>::beginAttribute(const wchar_t* name)
{
    // A missing attribute is not opened. A read that ignores the false result would therefore take
    // the element's own text instead of an attribute value.
    if (m_state.loading && !hasAttribute(name))
        return false;
    m_state.openAttribute = String(name);
    return true;
}

template <class Base>
bool XmlArchiveOperations<Base>::hasAttribute(const wchar_t* name)
{
    if (!m_state.loading)
        return true;
    const DomNode* node = m_state.missingDepth == 0 ? m_state.cursor.current() : nullptr;
    bool found = false;
    if (node != nullptr)
        node->attribute(String(name), &found);
    return found;
}

template <class Base>
bool XmlArchiveOperations<Base>::enterFirstChild()
{
    if (!m_state.loading || m_state.missingDepth != 0)
        return false;
    return m_state.cursor.descendFirst();
}

template <class Base>
bool XmlArchiveOperations<Base>::enterNextChild()
{
    if (!m_state.loading || m_state.missingDepth != 0)
        return false;
    return m_state.cursor.descendNext();
}

template <class Base>
String XmlArchiveOperations<Base>::currentElementName()
{
    if (!m_state.loading || m_state.missingDepth != 0)
        return {};
    const DomNode* node = m_state.cursor.current();
    const DomElement* element = node == nullptr ? nullptr : node->asElement();
    return element == nullptr ? String() : element->name();
}

template <class Base>
void XmlArchiveOperations<Base>::read(String& text)
{
    // Each early return leaves text as the caller passed it, so a default set beforehand survives
    // a missing element or attribute.
    if (m_state.missingDepth != 0)
        return;
    const DomNode* node = m_state.cursor.current();
    if (node == nullptr)
        return;
    if (!m_state.openAttribute.empty()) {
        bool found = false;
        const String& value = node->attribute(m_state.openAttribute, &found);
        if (found)
            text = value;
        return;
    }
    // Only the first child of an element counts: in <a>x<b/></a> it is the text x, while for
    // <a><b/>x</a> or an empty element the argument stays unchanged. When the cursor already
    // stands on a text or CDATA node, that node is read directly.
    if (const DomComposite* composite = node->asElement(); composite != nullptr && composite->hasChildren())
        node = composite->children().front().get();
    if (const DomText* value = node->asText())
        text = value->text();
    else if (const DomCDATA* section = node->asCDATA())
        text = section->text();
}

template <class Base>
void XmlArchiveOperations<Base>::write(const String& text)
{
    if (m_state.loading)
        return;
    // The open attribute is tested first, so its value goes to the attribute even while a CDATA
    // section is open.
    if (!m_state.openAttribute.empty())
        m_state.builder.setAttribute(m_state.openAttribute, text);
    else if (m_state.cdataOpen)
        m_state.builder.addCData(text);
    else
        m_state.builder.addText(text);
}

template <class Base>
void XmlArchiveOperations<Base>::writeComment(const String& text)
{
    if (!m_state.loading)
        m_state.builder.addComment(text);
}

// The header declares these two instantiations extern and the member bodies exist only here, so
// another Base needs its own line or it will not link.
template class XmlArchiveOperations<Archive>;
template class XmlArchiveOperations<ArchiveMemento>;

// --- ArchiveXml ---------------------------------------------------------------------------

ArchiveXml::ArchiveXml(int mode) : XmlArchiveOperations((mode | Text) & ~Typed, 0)
{
    initialise(mode);
}

ArchiveXml::ArchiveXml(std::istream& input, int mode) : XmlArchiveOperations(input, (mode | Text) & ~Typed)
{
    initialise(mode);
    if (isLoading())
        load(input);
}

ArchiveXml::ArchiveXml(std::ostream& output, int mode) : XmlArchiveOperations(output, (mode | Text) & ~Typed)
{
    initialise(mode);
}

// When loading, m_save gets an empty path, so a file that is only read is never set up as a save
// target.
ArchiveXml::ArchiveXml(const String& path, int mode)
    : XmlArchiveOperations((mode | Text) & ~Typed, 0), m_save((mode & Load) != 0 ? String() : path)
{
    initialise(mode);
    m_targetPath = path;
    setFileName(path);
    // Must be set before load, which adds this name to the messages of its exceptions.
    m_state.fileName = path;
    if (!isLoading()) {
        if (const int error = m_save.openFile(); error != 0)
            throw ArchiveInvalidFileException(translate(L"Failed to open \"%1\" for writing. Win32 last error: %2")
                                                  .arg(path)
                                                  .arg(SystemErrorText(error)));
        return;
    }
    auto file = std::make_unique<std::ifstream>(fsPath(path), std::ios::binary);
    if (!*file)
        throw ArchiveInvalidFileException(translate(L"Failed to open \"%1\" for reading").arg(path));
    // Taken before the move: file is null afterwards, while the stream object stays where it is
    // and the reference remains good.
    std::istream& input = *file;
    attachOwnedStream(std::move(file), &input, nullptr);
    load(input);
}

ArchiveXml::~ArchiveXml()
{
    if (isLoading() || !m_save.savesAtDestruction())
        return;
    try {
        close();
    } catch (const std::exception& e) {
        // The logger may be absent, in which case only the warning below reports the failure.
        if (const auto logger = logging::Logger::instance())
            logger->log(logging::Level::Error, "ArchiveXml::~ArchiveXml: ", e.what());
        try {
            warning(translate(L"Failed to write to \"%0\")").arg(m_targetPath));
        } catch (...) {
            // A listener's failure cannot leave a destructor.
        }
    }
}

void ArchiveXml::initialise(int mode)
{
    m_state.loading = (mode & Load) != 0;
    m_state.builder.reset(*m_state.document);
    m_state.cursor.reset(*m_state.document);
    setCodePage(static_cast<int>(CodePage::Utf8));
}

void ArchiveXml::load(std::istream& input)
{
    try {
        const int mark = detectByteOrderMark(input);
        // Latin1 as the result of the detection is recorded as UTF-8, the encoding XML assumes
        // when nothing else is stated; another mark becomes the code page as it is.
        setCodePage(mark == static_cast<int>(CodePage::Latin1) ? static_cast<int>(CodePage::Utf8) : mark);
        XmlCodec codec;
        if (mark == static_cast<int>(CodePage::Utf16LE) || mark == Utf16BigEndian || mark == 12000 || mark == 12001) {
            // Text with a wide mark is decoded by its mark; a byte-level declaration check
            // cannot apply to it. UTF-32 is refused by the decoder ("Unhandled codepage").
            String text;
            decodeStreamText(input, text, mark);
            codec.readText(*m_state.document, text);
        } else {
            codec.readStream(*m_state.document, input);
        }
        restartPositions();
    } catch (ArchiveException& e) {
        if (!m_state.fileName.empty())
            e.appendMessage(L"\n" + m_state.fileName);
        // Rethrows the caught object itself, so a more derived type and the appended path both
        // reach the caller; throwing e would cut it down to a plain ArchiveException.
        throw;
    } catch (const DomXmlException& e) {
        throw ArchiveCorruptedException(translate(L"Corrupted XML Archive:\n\n\"%0\"\n\n").arg(m_state.fileName) +
                                        e.message());
    } catch (const Exception& e) {
        throw ArchiveException(withPath(e.message(), m_state.fileName));
    } catch (const std::ios_base::failure&) {
        // The file buffer throws when a read fails (a folder opens, then cannot be read).
        throw ArchiveReadFailException(
            withPath(translate(L"Unexpected end of file or read failure"), m_state.fileName));
    }
}

void ArchiveXml::parse(const String& text)
{
    try {
        // Only DomXmlException is translated here; other exceptions pass through as they are,
        // unlike in load.
        XmlCodec().readText(*m_state.document, text);
    } catch (const DomXmlException& e) {
        throw ArchiveCorruptedException(translate(L"Corrupted XML Archive:\n\n\"%0\"\n\n").arg(m_state.fileName) +
                                        e.message());
    }
    restartPositions();
}

void ArchiveXml::restartPositions()
{
    // The cursor holds iterators into the document's child lists, so it has to start afresh once
    // parsing has filled the document. The remembered names go with the old levels, and a missing
    // element still being counted is forgotten.
    m_state.cursor.reset(*m_state.document);
    m_state.builder.startAt(m_state.document->document());
    m_state.missingDepth = 0;
}

std::string ArchiveXml::documentBytes()
{
    XmlCodec codec;
    codec.setNewlines(m_state.newlines);
    codec.setIndentStep(m_state.indentStep);
    codec.setUseTabs(m_state.useTabs);
    std::ostringstream text;
    codec.writeToStream(*m_state.document, text);
    return text.str();
}

void ArchiveXml::close()
{
    // The loading test comes first, so beginSave, which lets only one call through, is not even
    // asked for an archive that reads.
    if (isLoading() || !m_save.beginSave())
        return;
    if (m_save.hasFile()) {
        m_save.writeFile([this](TStream& stream) {
            // The text is made inside the callback, so a failure while serialising passes through
            // writeFile as well and not only a failed write.
            const std::string bytes = documentBytes();
            stream.write(bytes.data(), bytes.size());
        });
        return;
    }
    // An in-memory archive has neither file nor stream; its text is fetched with toString instead.
    if (outputStream() == nullptr)
        return;
    const std::string bytes = documentBytes();
    outputStream()->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (outputStream()->fail())
        throw ArchiveWriteFailException(translate(L"Failed writing to file"));
}

void ArchiveXml::toString(String& out, bool useLayout)
{
    XmlCodec codec;
    // Without useLayout the codec's own defaults apply, and the archive's newline, indent and tab
    // settings are ignored.
    if (useLayout) {
        codec.setNewlines(m_state.newlines);
        codec.setIndentStep(m_state.indentStep);
        codec.setUseTabs(m_state.useTabs);
    }
    codec.writeToString(*m_state.document, out);
}

void ArchiveXml::setOption(int option)
{
    Archive::setOption(option);
    // Any non-zero option turns the flag on, and a later call with 0 turns it off again.
    m_state.builder.protectBlanks = option != 0;
}

RCPtr<ArchiveMemento> ArchiveXml::createMemento()
{
    return RCPtr<ArchiveMemento>(new ArchiveXmlMemento(*this));
}

// --- ArchiveXmlMemento ----------------------------------------------------------------------

ArchiveXmlMemento::ArchiveXmlMemento(const ArchiveXml& source)
    : XmlArchiveOperations(static_cast<const Archive&>(source))
{
    // The copied state shares the document but has its own cursor, with the names already
    // remembered. Reads here go on from where the archive stood without moving the archive, and
    // the shared pointer keeps alive the nodes that the copied iterators refer to.
    m_state = source.state();
}

ArchiveXmlMemento::ArchiveXmlMemento(const ArchiveXmlMemento& source)
    : XmlArchiveOperations(static_cast<const Archive&>(source))
{
    // The cast above selects the constructor that takes an Archive, which leaves m_state with a
    // new, empty document; this assignment is what brings over the shared document and the
    // position.
    m_state = source.m_state;
}

void ArchiveXmlMemento::setOption(int option)
{
    Archive::setOption(option);
}

RCPtr<ArchiveMemento> ArchiveXmlMemento::createMemento()
{
    return {};
}

void ArchiveXmlMemento::replayInto(Archive& target)
{
    // A memento made inside a missing element has no content to give. Otherwise the node is
    // written without moving the cursor, so the same memento can be replayed again.
    if (m_state.missingDepth != 0)
        return;
    if (const DomNode* node = m_state.cursor.current())
        node->serializeContent(target);
}

RCPtr<ArchiveMemento> ArchiveXmlMemento::clone()
{
    return RCPtr<ArchiveMemento>(new ArchiveXmlMemento(*this));
}

String ArchiveXmlMemento::toXmlString()
{
    // The layout is fixed here and does not follow the archive's own settings, so a memento of an
    // archive without newlines still gives text with line breaks.
    XmlCodec codec;
    codec.setNewlines(true);
    codec.setIndentStep(4);
    String out;
    codec.writeToString(*m_state.document, out);
    return out;
}

} // namespace kelm
