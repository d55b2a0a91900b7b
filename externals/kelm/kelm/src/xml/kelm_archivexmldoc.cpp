#include "xml/kelm_archivexmldoc.h"

#include "base/kelm_logging.h"
#include "base/kelm_narrowcast.h"
#include "base/kelm_utf8.h"
#include "codec/kelm_base64.h"
#include "data/kelm_archiveexception.h"
#include "data/kelm_stream.h"
#include "text/kelm_numbertext.h"
#include "text/kelm_stringconvert.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

#include <locale.h>

namespace kelm {

namespace {

constexpr std::size_t WriterBufferSize = 32768;
constexpr int FloatDecimals = 9;
constexpr int DoubleDecimals = 16;

// Number text is always read in the classic "C" locale, whatever the process's locale.
locale_t classicLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// Fixed text of a real, trailing zeros removed but one kept after the point.
std::string fixedText(double value, int decimals)
{
    String wide;
    formatNumberTo(value, 'f', decimals, wide);
    // Digits, sign and point: the units narrowed are the UTF-8 bytes, without the code page
    // conversion; anything else takes it.
    std::string text(wide.length(), '\0');
    const wchar_t* const units = wide.wc_str();
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (static_cast<std::uint32_t>(units[at]) >= 0x80) {
            text = wide.toUtf8();
            break;
        }
        text[at] = static_cast<char>(units[at]);
    }
    if (text.find('.') == std::string::npos)
        return text;
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text += '0';
    return text;
}

// The room fixedView writes in: a double's longest fixed text with the decimals written here
// (309 digits, a sign, a point and 16 decimals) fits with room to spare.
using FixedBuffer = std::array<char, 512>;

// fixedText's bytes in the caller's room. The text formatNumberTo gives, digits, sign and point,
// is made here as the bytes it narrows to, without the wide text between; a value whose text
// does not fit (none does) takes fixedText itself.
std::string_view fixedView(double value, int decimals, FixedBuffer& buffer, std::string& fallback)
{
    // Most reals a document holds are whole numbers: below 2^53 their fixed text (every caller
    // asks for decimals) is the integer's digits and ".0", without the decimals formatted and
    // cut off again. Negative
    // zero keeps its sign through the general path.
    constexpr double ExactWholeNumbers = 9007199254740992.0;
    if (value > -ExactWholeNumbers && value < ExactWholeNumbers && (value != 0 || !std::signbit(value))) {
        const auto whole = static_cast<long long>(value);
        if (static_cast<double>(whole) == value) {
            char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size() - 2, whole).ptr;
            *end++ = '.';
            *end++ = '0';
            return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
        }
    }
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc()) {
        fallback = fixedText(value, decimals);
        return fallback;
    }
    char* end = written.ptr;
    if (std::find(buffer.data(), end, '.') == end)
        return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
    while (end[-1] == '0')
        --end;
    // A point left last had zeros after it: the one kept goes where the first of them was.
    if (end[-1] == '.')
        *end++ = '0';
    return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

template <class T>
std::string decimalText(T value)
{
    return std::to_string(value);
}

} // namespace

// --- XmlChildNames ----------------------------------------------------------------------

XmlChildNames::XmlChildNames(const XmlDoc& document, XmlNodeIndex parent)
{
    // Each element child's name number, in document order, then the elements grouped by name.
    std::size_t children = 0;
    for (XmlNodeIndex child = document.firstChild(parent); child != 0; child = document.nextSibling(child))
        children += document.kind(child) == XmlNodeKind::Element ? 1 : 0;
    m_nameInOrder.reserve(children);
    m_names.reserve(children);
    std::size_t slots = 8;
    while (slots < 2 * children)
        slots *= 2;
    m_slots.assign(slots, 0);
    for (XmlNodeIndex child = document.firstChild(parent); child != 0; child = document.nextSibling(child)) {
        if (document.kind(child) != XmlNodeKind::Element)
            continue;
        const XmlSpan span = document.nameSpan(child);
        std::string_view bytes = document.nameView(child);
        if (bytes.size() != span.length)
            bytes = m_ownedNames.emplace_front(document.spanBytes(span));
        std::uint32_t& slot = m_slots[slotOf(bytes)];
        if (slot == 0) {
            m_names.push_back({bytes, 0, 0});
            slot = static_cast<std::uint32_t>(m_names.size());
        }
        ++m_names[slot - 1].count;
        m_nameInOrder.push_back(slot - 1);
    }
    std::uint32_t first = 0;
    for (Name& name : m_names) {
        name.first = first;
        first += name.count;
        name.count = 0;
    }
    m_elements.resize(children);
    std::size_t at = 0;
    for (XmlNodeIndex child = document.firstChild(parent); child != 0; child = document.nextSibling(child)) {
        if (document.kind(child) != XmlNodeKind::Element)
            continue;
        Name& name = m_names[m_nameInOrder[at++]];
        m_elements[name.first + name.count++] = child;
    }
}

namespace {

// A hash of a name from its length and its first and last eight bytes, which overlap in
// short names: element names are a few bytes long, and names that differ only further
// inside cost a probe more, never a wrong answer.
std::size_t nameHash(std::string_view name) noexcept
{
    const std::size_t length = name.size();
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    if (length >= 8) {
        std::memcpy(&head, name.data(), 8);
        std::memcpy(&tail, name.data() + length - 8, 8);
    } else if (length >= 4) {
        std::uint32_t head4 = 0;
        std::uint32_t tail4 = 0;
        std::memcpy(&head4, name.data(), 4);
        std::memcpy(&tail4, name.data() + length - 4, 4);
        head = head4;
        tail = tail4;
    } else {
        for (const char byte : name)
            head = head << 8 | static_cast<unsigned char>(byte);
    }
    const std::uint64_t mixed = head * 0x9E3779B97F4A7C15ULL ^ (tail + length) * 0xC2B2AE3D27D4EB4FULL;
    return static_cast<std::size_t>(mixed ^ mixed >> 29);
}

} // namespace

// Linear probing from the name's hash; the table is never full.
std::uint32_t XmlChildNames::slotOf(std::string_view name) const noexcept
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = nameHash(name) & mask;
    while (m_slots[slot] != 0) {
        const std::string_view bytes = m_names[m_slots[slot] - 1].bytes;
        if (bytes.size() == name.size() && XmlDoc::bytesEqual(bytes.data(), name.data(), name.size()))
            break;
        slot = (slot + 1) & mask;
    }
    return static_cast<std::uint32_t>(slot);
}

std::uint32_t XmlChildNames::find(std::string_view name) const
{
    const std::uint32_t slot = m_slots[slotOf(name)];
    return slot == 0 ? NoName : slot - 1;
}

// --- XmlDocCursor -----------------------------------------------------------------------

void XmlDocCursor::Frame::reset(XmlNodeIndex at) noexcept
{
    node = at;
    lastEntered = 0;
    lastAdded = 0;
    remembered.clear();
    inOrder = true;
    ordered = 0;
    scanned = 0;
    names.reset();
    nextOfName.clear();
}

XmlDocCursor::XmlDocCursor() : m_frames(1)
{
}

XmlDocCursor::XmlDocCursor(const XmlDocCursor& source)
    : m_frames(source.m_frames.begin(), source.m_frames.begin() + static_cast<std::ptrdiff_t>(source.m_top) + 1),
      m_top(source.m_top)
{
}

XmlDocCursor& XmlDocCursor::operator=(const XmlDocCursor& source)
{
    if (this != &source) {
        XmlDocCursor copy(source);
        *this = std::move(copy);
    }
    return *this;
}

std::size_t XmlDocCursor::rememberedPlace(const XmlDoc& document, std::string_view name) const
{
    const std::vector<XmlNodeIndex>& remembered = m_frames[m_top].remembered;
    std::size_t place = 0;
    while (place < remembered.size() && !document.nameEquals(remembered[place], name))
        ++place;
    return place;
}

XmlNodeIndex XmlDocCursor::nextNamed(const XmlDoc& document, std::string_view name)
{
    Frame& frame = m_frames[m_top];
    m_found = 0;
    if (!frame.names) {
        // In order, the name's last element entered, if any, lies before the run's end, and
        // every element up to the end was entered: the next one of the name follows the end.
        const bool inOrder = frame.inOrder;
        const std::size_t place = inOrder ? 0 : rememberedPlace(document, name);
        XmlNodeIndex child = inOrder                          ? (frame.ordered != 0 ? document.nextSibling(frame.ordered)
                                                                                    : document.firstChild(frame.node))
                             : place < frame.remembered.size() ? document.nextSibling(frame.remembered[place])
                                                               : document.firstChild(frame.node);
        std::uint32_t passed = 0;
        child = document.findElementFrom(child, name, passed);
        frame.scanned += passed;
        if (frame.scanned > ScanBeforeIndex)
            index(document, frame);
        if (!frame.names) {
            // The remembered place is known only outside the run.
            if (!inOrder) {
                m_found = child;
                m_foundPlace = static_cast<std::uint32_t>(place);
            }
            return child;
        }
    }
    const std::uint32_t number = frame.names->find(name);
    if (number == XmlChildNames::NoName)
        return 0;
    const std::span<const XmlNodeIndex> elements = frame.names->elements(number);
    const std::uint32_t place = frame.nextOfName[number];
    if (place >= elements.size())
        return 0;
    m_found = elements[place];
    m_foundName = number;
    m_foundPlace = place;
    return m_found;
}

bool XmlDocCursor::hasNamed(const XmlDoc& document, std::string_view name) const
{
    const Frame& frame = m_frames[m_top];
    if (frame.names)
        return frame.names->find(name) != XmlChildNames::NoName;
    std::uint32_t passed = 0;
    return document.findElementFrom(document.firstChild(frame.node), name, passed) != 0;
}

// The children entered so far carry their places over from the remembered list, or from the
// in-order run, in which every element up to its end was entered once, in document order:
// each name then goes on after as many of its elements as the run holds.
void XmlDocCursor::index(const XmlDoc& document, Frame& frame)
{
    auto names = std::make_shared<const XmlChildNames>(document, frame.node);
    frame.nextOfName.assign(names->nameCount(), 0);
    if (frame.inOrder) {
        frame.inOrder = false;
        const std::span<const std::uint32_t> nameInOrder = names->namesInOrder();
        std::size_t at = 0;
        for (XmlNodeIndex child = frame.ordered != 0 ? document.firstChild(frame.node) : 0; child != 0;
             child = document.nextSibling(child)) {
            if (document.kind(child) == XmlNodeKind::Element)
                ++frame.nextOfName[nameInOrder[at++]];
            if (child == frame.ordered)
                break;
        }
        frame.names = std::move(names);
        frame.remembered.clear();
        return;
    }
    frame.names = std::move(names);
    for (const XmlNodeIndex child : frame.remembered)
        recordEntered(document, frame, child);
    frame.remembered.clear();
}

void XmlDocCursor::recordEntered(const XmlDoc& document, Frame& frame, XmlNodeIndex node)
{
    if (document.kind(node) != XmlNodeKind::Element)
        return;
    if (frame.names) {
        std::uint32_t number = 0;
        std::uint32_t place = 0;
        if (node == m_found) {
            number = m_foundName;
            place = m_foundPlace;
        } else {
            const XmlSpan span = document.nameSpan(node);
            const std::string_view view = document.nameView(node);
            number = frame.names->find(view.size() == span.length ? view : std::string_view(document.spanBytes(span)));
            if (number == XmlChildNames::NoName)
                return;
            const std::span<const XmlNodeIndex> elements = frame.names->elements(number);
            place = static_cast<std::uint32_t>(std::find(elements.begin(), elements.end(), node) - elements.begin());
        }
        frame.nextOfName[number] = place + 1;
        return;
    }
    if (frame.inOrder) {
        XmlNodeIndex next = frame.ordered != 0 ? document.nextSibling(frame.ordered) : document.firstChild(frame.node);
        while (next != 0 && document.kind(next) != XmlNodeKind::Element)
            next = document.nextSibling(next);
        if (next == node) {
            frame.ordered = node;
            return;
        }
        leaveOrder(document, frame);
    }
    std::vector<XmlNodeIndex>& remembered = frame.remembered;
    if (node != m_found) {
        remember(document, remembered, node);
        return;
    }
    const auto same =
        remembered.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(m_foundPlace, remembered.size()));
    if (same == remembered.end()) {
        remembered.insert(remembered.begin(), node);
    } else {
        std::rotate(remembered.begin(), same, same + 1);
        remembered.front() = node;
    }
}

void XmlDocCursor::remember(const XmlDoc& document, std::vector<XmlNodeIndex>& remembered, XmlNodeIndex node)
{
    const XmlSpan name = document.nameSpan(node);
    const auto same = std::find_if(remembered.begin(), remembered.end(),
                                   [&](XmlNodeIndex child) { return document.nameEquals(child, name); });
    if (same == remembered.end()) {
        remembered.insert(remembered.begin(), node);
    } else {
        std::rotate(remembered.begin(), same, same + 1);
        remembered.front() = node;
    }
}

// The run's elements entered one after the other, as they were.
void XmlDocCursor::leaveOrder(const XmlDoc& document, Frame& frame)
{
    if (!frame.inOrder)
        return;
    frame.inOrder = false;
    if (frame.ordered == 0)
        return;
    for (XmlNodeIndex child = document.firstChild(frame.node); child != 0; child = document.nextSibling(child)) {
        if (document.kind(child) == XmlNodeKind::Element)
            remember(document, frame.remembered, child);
        if (child == frame.ordered)
            break;
    }
}

void XmlDocCursor::enter(const XmlDoc& document, XmlNodeIndex node)
{
    Frame& parent = m_frames[m_top];
    parent.lastEntered = node;
    recordEntered(document, parent, node);
    m_found = 0;
    if (++m_top == m_frames.size())
        m_frames.emplace_back();
    m_frames[m_top].reset(node);
}

void XmlDocCursor::enterAdded(XmlNodeIndex node)
{
    m_frames[m_top].lastEntered = node;
    m_found = 0;
    if (++m_top == m_frames.size())
        m_frames.emplace_back();
    m_frames[m_top].reset(node);
}

void XmlDocCursor::moveTo(const XmlDoc& document, XmlNodeIndex node)
{
    // Another node's children: the old node's index does not hold them.
    Frame& frame = m_frames[m_top];
    // The remembered children stay with the frame, as outside a run.
    leaveOrder(document, frame);
    frame.node = node;
    frame.scanned = 0;
    frame.names.reset();
    frame.nextOfName.clear();
    m_found = 0;
    if (m_top > 0)
        m_frames[m_top - 1].lastEntered = node;
}

void XmlDocCursor::leave() noexcept
{
    m_found = 0;
    if (m_top > 0)
        --m_top;
}

// --- ArchiveXmlDoc --------------------------------------------------------------------------

ArchiveXmlDoc::ArchiveXmlDoc(const String& fileName, int mode)
    : ArchiveMemento(mode | Text | Typed, 0),
      m_document(std::make_shared<XmlDoc>()),
      m_save((mode & Load) != 0 ? String() : fileName)
{
    setFileName(fileName);
    if (isLoading()) {
        const XmlParseResult result = m_document->loadFile(fileName);
        if (!result.ok)
            throwCorrupted(result);
    }
}

ArchiveXmlDoc::ArchiveXmlDoc(int mode) : ArchiveMemento(mode | Text | Typed, 0), m_document(std::make_shared<XmlDoc>())
{
}

ArchiveXmlDoc::ArchiveXmlDoc(std::shared_ptr<XmlDoc> document, int mode)
    : ArchiveMemento(mode | Text | Typed, 0),
      m_document(document ? std::move(document) : std::make_shared<XmlDoc>())
{
    if (!isLoading())
        m_document->reset();
}

ArchiveXmlDoc::ArchiveXmlDoc(const ArchiveXmlDoc& source)
    : ArchiveMemento(source),
      m_document(source.m_document),
      m_cursor(source.m_cursor),
      m_name(source.m_name),
      m_value(source.m_value),
      m_openAttribute(source.m_openAttribute),
      m_openCData(source.m_openCData),
      m_missingDepth(source.m_missingDepth),
      m_newlines(source.m_newlines),
      m_indentChar(source.m_indentChar),
      m_indentWidth(source.m_indentWidth),
      m_booleanWords(source.m_booleanWords),
      m_lenientNumbers(source.m_lenientNumbers),
      m_oddNumber(source.m_oddNumber)
{
}

ArchiveXmlDoc::~ArchiveXmlDoc()
{
    if (!m_save.hasFile() || !m_save.savesAtDestruction())
        return;
    try {
        close();
    } catch (const std::exception& e) {
        if (const auto logger = logging::Logger::instance())
            logger->log(logging::Level::Error, "ArchiveXmlDoc::~ArchiveXmlDoc: ", e.what());
    }
}

void ArchiveXmlDoc::throwCorrupted(const XmlParseResult& result) const
{
    String message = translate(L"Corrupted XML Archive:\n\n\"%0\"\n\n").arg(fileName());
    message += result.message;
    message += translate(L"\n\nline: %0, col: %1").arg(result.line).arg(result.column);
    throw ArchiveCorruptedException(message);
}

void ArchiveXmlDoc::parse(const char* begin, const char* end)
{
    const XmlParseResult result = m_document->parseBytes(begin, end);
    m_cursor = XmlDocCursor();
    m_lastRead = 0;
    m_openAttribute = 0;
    m_openCData = 0;
    m_missingDepth = 0;
    if (!result.ok)
        throwCorrupted(result);
}

void ArchiveXmlDoc::close()
{
    if (!m_save.hasFile() || !m_save.beginSave())
        return;
    m_save.writeFile([this](TStream& stream) { save(stream); });
}

void ArchiveXmlDoc::save(TStream& stream)
{
    XmlDocWriter writer(stream, WriterBufferSize);
    writeWith(writer);
}

void ArchiveXmlDoc::writeWith(XmlDocWriter& writer)
{
    writer.declaration = true;
    writer.newlines = m_newlines;
    writer.indentChar = m_indentChar;
    writer.indentWidth = m_newlines ? static_cast<unsigned>(m_indentWidth) : 0;
    writer.write(*m_document);
}

void ArchiveXmlDoc::toUtf8(std::string& out)
{
    // Written into out itself, not through a buffer and a stream.
    out.clear();
    XmlDocWriter writer(out);
    writeWith(writer);
}

void ArchiveXmlDoc::toString(String& out)
{
    std::string utf8;
    toUtf8(utf8);
    out = String::fromUtf8(utf8);
}

String ArchiveXmlDoc::toXmlString()
{
    String out;
    toString(out);
    return out;
}

namespace {

void nameUtf8Into(const wchar_t* name, std::string& out)
{
    // Element and attribute names are ASCII almost always: one byte per unit. Once the length
    // is known, the test and the narrowing are loops of known length that the compiler
    // vectorizes.
    const std::size_t length = name != nullptr ? std::wcslen(name) : 0;
    std::uint32_t units = 0;
    for (std::size_t at = 0; at < length; ++at)
        units |= static_cast<std::uint32_t>(name[at]);
    if (units < 0x80) {
        out.resize(length);
        for (std::size_t at = 0; at < length; ++at)
            out[at] = static_cast<char>(name[at]);
        return;
    }
    out.clear();
    for (; *name != 0; ++name) {
        char bytes[4];
        out.append(bytes, writeUtf8Sequence(static_cast<char32_t>(static_cast<std::uint32_t>(*name)), bytes));
    }
}

} // namespace

std::string ArchiveXmlDoc::nameUtf8(const wchar_t* name)
{
    std::string bytes;
    nameUtf8Into(name, bytes);
    return bytes;
}

const std::string& ArchiveXmlDoc::nameBytes(const wchar_t* name)
{
    nameUtf8Into(name, m_name);
    return m_name;
}

// Appending walks no sibling list when the child added last is known to be the last child.
XmlNodeIndex ArchiveXmlDoc::appendChild(std::uint8_t kind)
{
    XmlDoc& document = *m_document;
    const XmlNodeIndex last = m_cursor.lastAdded();
    const XmlNodeIndex node = last != 0 && document.nextSibling(last) == 0 ? document.insertAfter(last, kind)
                                                                          : document.addChild(m_cursor.current(), kind);
    m_cursor.setLastAdded(node);
    return node;
}

void ArchiveXmlDoc::writeCopyOf(XmlNodeIndex node)
{
    XmlDoc& document = *m_document;
    document.copyNode(appendChild(document.kind(node)), node);
}

bool ArchiveXmlDoc::beginElement(const wchar_t* name)
{
    return beginElement(std::string_view(nameBytes(name)));
}

bool ArchiveXmlDoc::beginElement(std::string_view utf8)
{
    XmlDoc& document = *m_document;
    if (!isLoading()) {
        const XmlNodeIndex element = appendChild(XmlNodeKind::Element);
        document.setNameFromUtf8(element, utf8);
        m_cursor.enterAdded(element);
        return true;
    }
    if (m_missingDepth != 0) {
        ++m_missingDepth;
        return false;
    }
    if (const XmlNodeIndex child = m_cursor.nextNamed(document, utf8)) {
        m_cursor.enter(document, child);
        return true;
    }
    m_missingDepth = 1;
    return false;
}

void ArchiveXmlDoc::endElement()
{
    if (m_missingDepth != 0)
        --m_missingDepth;
    else
        m_cursor.leave();
}

bool ArchiveXmlDoc::hasElement(const wchar_t* name)
{
    return hasElement(std::string_view(nameBytes(name)));
}

bool ArchiveXmlDoc::hasElement(std::string_view utf8)
{
    if (m_missingDepth != 0)
        return false;
    return m_cursor.hasNamed(*m_document, utf8);
}

bool ArchiveXmlDoc::beginAttribute(const wchar_t* name)
{
    return beginAttribute(std::string_view(nameBytes(name)));
}

bool ArchiveXmlDoc::beginAttribute(std::string_view utf8)
{
    if (!isLoading()) {
        m_openAttribute = m_document->addAttributeNamed(m_cursor.current(), utf8);
        return true;
    }
    if (m_missingDepth != 0)
        return false;
    m_openAttribute = m_document->findAttribute(m_cursor.current(), utf8);
    return m_openAttribute != 0;
}

std::optional<std::string_view> ArchiveXmlDoc::plainAttributeValue(std::string_view name)
{
    // The open attribute, if any, ends as a serializeAttribute would end it.
    m_openAttribute = 0;
    if (m_missingDepth != 0)
        return std::nullopt;
    const XmlDoc& document = *m_document;
    const XmlNodeIndex attribute = document.findAttribute(m_cursor.current(), name);
    if (attribute == 0)
        return std::nullopt;
    const XmlSpan span = document.attributeValueSpan(attribute);
    const std::string_view bytes = document.spanView(attribute, span);
    if (bytes.size() != span.length)
        return std::nullopt;
    for (const char byte : bytes) {
        if (static_cast<std::uint32_t>(static_cast<unsigned char>(byte)) - 1U >= 0x7FU)
            return std::nullopt;
    }
    m_lastRead = m_cursor.current();
    return bytes;
}

void ArchiveXmlDoc::writePlainAttribute(std::string_view name, std::string_view ascii)
{
    m_openAttribute = m_document->addAttributeNamed(m_cursor.current(), name);
    writeValue(ascii);
    m_openAttribute = 0;
}

bool ArchiveXmlDoc::hasAttribute(const wchar_t* name)
{
    return m_missingDepth == 0 && m_document->findAttribute(m_cursor.current(), nameBytes(name)) != 0;
}

bool ArchiveXmlDoc::beginCData()
{
    XmlDoc& document = *m_document;
    if (!isLoading()) {
        m_openCData = appendChild(XmlNodeKind::CData);
        m_cursor.enter(document, m_openCData);
        return true;
    }
    if (m_missingDepth != 0)
        return false;
    const XmlNodeIndex first = document.firstChild(m_cursor.current());
    for (XmlNodeIndex child = first; child != 0; child = document.nextSibling(child)) {
        if (document.kind(child) == XmlNodeKind::CData) {
            m_openCData = child;
            m_cursor.enter(document, child);
            return true;
        }
    }
    return false;
}

void ArchiveXmlDoc::endCData()
{
    if (m_openCData == 0)
        return;
    m_openCData = 0;
    m_cursor.leave();
}

bool ArchiveXmlDoc::enterFirstChild()
{
    if (m_missingDepth != 0) {
        ++m_missingDepth;
        return false;
    }
    const XmlNodeIndex first = m_document->firstChild(m_cursor.current());
    if (first == 0) {
        m_missingDepth = 1;
        return false;
    }
    m_cursor.enter(*m_document, first);
    return true;
}

bool ArchiveXmlDoc::enterNextChild()
{
    if (m_missingDepth != 0)
        return false;
    const XmlDoc& document = *m_document;
    const XmlNodeIndex last = m_cursor.lastEntered();
    const XmlNodeIndex next = last != 0 ? document.nextSibling(last) : document.firstChild(m_cursor.current());
    if (next == 0)
        return false;
    m_cursor.enter(document, next);
    return true;
}

int ArchiveXmlDoc::currentLine() const
{
    return m_document->lineOf(m_cursor.current());
}

int ArchiveXmlDoc::lastReadLine() const
{
    return m_document->lineOf(m_lastRead);
}

String ArchiveXmlDoc::currentElementName()
{
    const XmlDoc& document = *m_document;
    const XmlNodeIndex node = m_cursor.current();
    if (m_missingDepth != 0 || document.kind(node) != XmlNodeKind::Element)
        return {};
    return String::fromUtf8(document.spanBytes(document.nameSpan(node)));
}

void ArchiveXmlDoc::writeComment(const String& text)
{
    const std::wstring& units = text.ToStdWstring();
    const bool dashAtAnEnd = !units.empty() && (units.front() == L'-' || units.back() == L'-');
    const bool invalid = dashAtAnEnd || units.find(L"--") != std::wstring::npos;
    if (invalid)
        throw ArchiveException(translate(L"Invalid comment: \"%0\"").arg(text));
    const XmlNodeIndex comment = appendChild(XmlNodeKind::Comment);
    m_document->setName(comment, m_document->appendEscaped(comment, text));
}

void ArchiveXmlDoc::setOption(int option)
{
    Archive::setOption(option);
    m_document->setPreserveBlanks(option == 0);
}

RCPtr<ArchiveMemento> ArchiveXmlDoc::createMemento()
{
    return RCPtr<ArchiveMemento>(new ArchiveXmlDoc(*this));
}

RCPtr<ArchiveMemento> ArchiveXmlDoc::clone()
{
    return createMemento();
}

// --- Values ---------------------------------------------------------------------------------

bool ArchiveXmlDoc::readValue()
{
    if (m_missingDepth != 0)
        return false;
    const XmlDoc& document = *m_document;
    m_lastRead = m_cursor.current();
    m_value.clear();
    try {
        if (m_openAttribute != 0) {
            document.readSpanUtf8(m_openAttribute, document.attributeValueSpan(m_openAttribute), m_value);
            return true;
        }
        const XmlNodeIndex node = m_cursor.current();
        // Sections the writer split at "]]>" follow each other: they read as one text.
        const auto appendSections = [&](XmlNodeIndex first) {
            XmlNodeIndex last = first;
            document.appendSpanUtf8(first, document.textSpan(first), m_value);
            for (XmlNodeIndex next = document.nextSibling(first);
                 next != 0 && document.kind(next) == XmlNodeKind::CData; next = document.nextSibling(next)) {
                document.appendSpanUtf8(next, document.textSpan(next), m_value);
                last = next;
            }
            return last;
        };
        switch (document.kind(node)) {
        case XmlNodeKind::Text: document.readSpanUtf8(node, document.textSpan(node), m_value); break;
        case XmlNodeKind::CData: m_cursor.moveTo(*m_document, appendSections(node)); break;
        case XmlNodeKind::Element: {
            const XmlNodeIndex first = document.firstChild(node);
            const std::uint8_t kind = first == 0 ? 0 : document.kind(first);
            if (kind == XmlNodeKind::CData)
                appendSections(first);
            else if (kind == XmlNodeKind::Text || kind == XmlNodeKind::Comment)
                document.readSpanUtf8(first, document.textSpan(first), m_value);
            else if (kind == XmlNodeKind::Element)
                m_value = document.spanBytes(document.nameSpan(first));
            break;
        }
        default: break;
        }
    } catch (const ArchiveException&) {
        throw;
    } catch (const Exception& e) {
        // A damaged text in a loaded file surfaces as the archive's own error.
        throw ArchiveCorruptedException(fileName().empty() ? e.message() : e.message() + L"\n" + fileName());
    }
    return true;
}

void ArchiveXmlDoc::writeValue(std::string_view utf8)
{
    XmlDoc& document = *m_document;
    if (m_openAttribute != 0) {
        document.setAttributeValue(m_openAttribute, document.appendEscapedUtf8(m_openAttribute, utf8));
    } else if (m_openCData != 0) {
        document.setName(m_openCData, document.appendEscapedUtf8(m_openCData, utf8));
    } else {
        const XmlNodeIndex text = appendChild(XmlNodeKind::Text);
        document.setName(text, document.appendEscapedUtf8(text, utf8));
    }
}

void ArchiveXmlDoc::read(String& text)
{
    // Most texts read are attribute values, or an element's one text, that lie in one block of
    // the document, need no decoding and are ASCII: their units are the bytes widened, written
    // straight into text without the copy into m_value and the string the decoder makes. NUL
    // and every byte above 0x7F take the general path, so the text is the same either way.
    XmlNodeIndex source = m_missingDepth == 0 ? m_openAttribute : 0;
    XmlSpan span;
    const XmlDoc& document = *m_document;
    if (source != 0) {
        span = document.attributeValueSpan(source);
    } else if (const XmlNodeIndex current = m_cursor.current();
               m_missingDepth == 0 && document.kind(current) == XmlNodeKind::Element) {
        // readValue's text of an element: its first child's, when that is a text.
        if (const XmlNodeIndex first = document.firstChild(current);
            first != 0 && document.kind(first) == XmlNodeKind::Text) {
            source = first;
            span = document.textSpan(first);
        }
    }
    if (source != 0) {
        const std::string_view bytes = document.spanView(source, span);
        constexpr std::size_t StackUnits = 256;
        if (bytes.size() == span.length && bytes.size() <= StackUnits) {
            bool plain = true;
            for (const char byte : bytes)
                plain &= static_cast<std::uint32_t>(static_cast<unsigned char>(byte)) - 1U < 0x7FU;
            if (plain) {
                m_lastRead = m_cursor.current();
                wchar_t units[StackUnits];
                for (std::size_t at = 0; at < bytes.size(); ++at)
                    units[at] = static_cast<wchar_t>(bytes[at]);
                text.wxString::assign(units, bytes.size());
                return;
            }
        }
    }
    if (readValue())
        text = String::fromUtf8(m_value);
}

void ArchiveXmlDoc::write(const String& text)
{
    // Values are ASCII almost always: their bytes are the units narrowed, which costs less
    // than the code page conversion and its string. NUL and every unit above 0x7F take the
    // conversion, so the bytes are the same either way.
    const wchar_t* const units = text.wc_str();
    const std::size_t length = text.length();
    // A short text is narrowed and tested in one pass; the bytes are used only when it is plain.
    constexpr std::size_t StackBytes = 256;
    if (length <= StackBytes) {
        char bytes[StackBytes];
        bool plain = true;
        for (std::size_t at = 0; at < length; ++at) {
            plain &= static_cast<std::uint32_t>(units[at]) - 1U < 0x7FU;
            bytes[at] = static_cast<char>(units[at]);
        }
        if (plain)
            writeValue(std::string_view(bytes, length));
        else
            writeValue(text.toUtf8());
        return;
    }
    bool plain = true;
    for (std::size_t at = 0; at < length; ++at)
        plain &= static_cast<std::uint32_t>(units[at]) - 1U < 0x7FU;
    if (!plain) {
        writeValue(text.toUtf8());
        return;
    }
    std::string bytes(length, '\0');
    for (std::size_t at = 0; at < length; ++at)
        bytes[at] = static_cast<char>(units[at]);
    writeValue(bytes);
}

void ArchiveXmlDoc::read(std::wstring& text)
{
    if (readValue())
        text = String::fromUtf8(m_value).ToStdWstring();
}

void ArchiveXmlDoc::write(const std::wstring& text)
{
    write(String(text));
}

void ArchiveXmlDoc::readUtf8(std::string& utf8)
{
    if (readValue())
        utf8 = m_value;
}

void ArchiveXmlDoc::writeUtf8(const std::string& utf8)
{
    writeValue(utf8);
}

void ArchiveXmlDoc::readBase64(TStream& target)
{
    if (m_missingDepth != 0)
        return;
    const XmlDoc& document = *m_document;
    const XmlNodeIndex node = m_cursor.current();
    std::string bytes;
    if (m_openAttribute == 0 && document.kind(node) == XmlNodeKind::Text)
        bytes = document.spanBytes(document.textSpan(node));
    else if (readValue())
        bytes = m_value;
    TConstMemRefStream source(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    base64DecodeStream(source, target);
}

void ArchiveXmlDoc::write(bool value)
{
    writeValue(value ? "1" : "0");
}

void ArchiveXmlDoc::write(char value)
{
    writeValue(std::string_view(&value, 1));
}

void ArchiveXmlDoc::write(signed char value)
{
    writeValue(decimalText(static_cast<int>(value)));
}

void ArchiveXmlDoc::write(unsigned char value)
{
    writeValue(decimalText(static_cast<unsigned>(value)));
}

void ArchiveXmlDoc::write(short value)
{
    writeValue(decimalText(static_cast<int>(value)));
}

void ArchiveXmlDoc::write(unsigned short value)
{
    // The archive text of a 16-bit word is its decimal digits.
    writeValue(decimalText(static_cast<unsigned>(value)));
}

void ArchiveXmlDoc::write(int value)
{
    writeValue(decimalText(value));
}

void ArchiveXmlDoc::write(unsigned int value)
{
    writeValue(decimalText(value));
}

void ArchiveXmlDoc::write(long long value)
{
    writeValue(decimalText(value));
}

void ArchiveXmlDoc::write(unsigned long long value)
{
    writeValue(decimalText(value));
}

void ArchiveXmlDoc::write(long value)
{
    writeValue(decimalText(value));
}

void ArchiveXmlDoc::write(unsigned long value)
{
    writeValue(decimalText(value));
}

void ArchiveXmlDoc::write(float value)
{
    FixedBuffer buffer;
    std::string fallback;
    writeValue(fixedView(value, FloatDecimals, buffer, fallback));
}

void ArchiveXmlDoc::write(double value)
{
    FixedBuffer buffer;
    std::string fallback;
    writeValue(fixedView(value, DoubleDecimals, buffer, fallback));
}

void ArchiveXmlDoc::write(long double value)
{
    FixedBuffer buffer;
    std::string fallback;
    writeValue(fixedView(static_cast<double>(value), DoubleDecimals, buffer, fallback));
}

void ArchiveXmlDoc::read(bool& value)
{
    if (!readValue())
        return;
    if (m_value == "1" || m_value == "true") {
        value = true;
    } else if (m_value == "0" || m_value == "false") {
        value = false;
    } else if (m_booleanWords) {
        bool ok = false;
        const bool read = StringToBool(String::fromUtf8(m_value), &ok);
        if (!ok)
            throw ArchiveException(translate(L"Invalid boolean value"));
        value = read;
    } else {
        throw ArchiveException(translate(L"Invalid boolean value"));
    }
}

void ArchiveXmlDoc::read(char& value)
{
    if (!readValue())
        return;
    if (m_value.empty())
        throw ArchiveException(translate(L"Invalid char value"));
    value = m_value.front();
}

namespace {

bool isBlank(char ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

template <class T>
[[noreturn]] void throwNoNumber(const std::string& text)
{
    throw BadStringConversion(
        translate("Converting: \"%1\" to type: %2").arg(String::fromUtf8(text)).arg(compilerTypeName<T>()));
}

// Where the number of an integer text starts: after leading blanks and a sign. Hexadecimal
// with "0x" there, decimal otherwise.
std::size_t integerStart(const std::string& text, int& base)
{
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    std::size_t digits = start;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-'))
        ++digits;
    base = text.compare(digits, 2, "0x") == 0 ? 16 : 10;
    return start;
}

// A value with no text, as an empty element, is read like a missing one.
bool blankText(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), isBlank);
}

// Only blanks may follow the number, and there must have been one.
bool wholeNumber(const std::string& text, const char* start, const char* end)
{
    if (end == start)
        return false;
    for (const char* p = end; p != text.c_str() + text.size(); ++p)
        if (!isBlank(*p))
            return false;
    return true;
}

} // namespace

bool ArchiveXmlDoc::acceptOddNumber(const std::string& text, bool converted)
{
    if (m_oddNumber)
        m_oddNumber(text);
    return converted;
}

// The whole text must be a number that T holds (lenient numbers relax only the "whole"):
// blanks around it are allowed, anything else raises BadStringConversion and leaves the value as it was (a truncated or wrapped value
// would be stored as if it had been read correctly). A blank text leaves the value as it was.
template <class T>
void ArchiveXmlDoc::readSigned(T& value)
{
    if (!readValue() || blankText(m_value))
        return;
    const std::string& text = m_value;
    int base = 10;
    const char* start = text.c_str() + integerStart(text, base);
    char* end = nullptr;
    errno = 0;
    const long long number = ::strtoll_l(start, &end, base, classicLocale());
    if (errno == ERANGE || number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max())
        throwNoNumber<T>(text);
    if (!wholeNumber(text, start, end)) {
        if (!m_lenientNumbers)
            throwNoNumber<T>(text);
        if (!acceptOddNumber(text, end != start))
            return;
    }
    value = static_cast<T>(number);
}

template <class T>
void ArchiveXmlDoc::readUnsigned(T& value)
{
    if (!readValue() || blankText(m_value))
        return;
    const std::string& text = m_value;
    int base = 10;
    const char* start = text.c_str() + integerStart(text, base);
    // The C conversion negates a negative text into a large unsigned value.
    if (*start == '-')
        throwNoNumber<T>(text);
    char* end = nullptr;
    errno = 0;
    const unsigned long long number = ::strtoull_l(start, &end, base, classicLocale());
    if (errno == ERANGE || number > std::numeric_limits<T>::max())
        throwNoNumber<T>(text);
    if (!wholeNumber(text, start, end)) {
        if (!m_lenientNumbers)
            throwNoNumber<T>(text);
        if (!acceptOddNumber(text, end != start))
            return;
    }
    value = static_cast<T>(number);
}

// "nan" and "inf" are numbers; a finite text beyond the type's range is not.
template <class T>
void ArchiveXmlDoc::readFloating(T& value)
{
    if (!readValue() || blankText(m_value))
        return;
    const std::string& text = m_value;
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double number = ::strtod_l(start, &end, classicLocale());
    const bool overflow = errno == ERANGE && std::isinf(number);
    if (overflow || (std::isfinite(number) && std::fabs(number) > static_cast<double>(std::numeric_limits<T>::max())))
        throwNoNumber<T>(text);
    if (!wholeNumber(text, start, end)) {
        if (!m_lenientNumbers)
            throwNoNumber<T>(text);
        if (!acceptOddNumber(text, end != start))
            return;
    }
    value = static_cast<T>(number);
}

void ArchiveXmlDoc::read(signed char& value)
{
    readSigned(value);
}

void ArchiveXmlDoc::read(unsigned char& value)
{
    readUnsigned(value);
}

void ArchiveXmlDoc::read(short& value)
{
    readSigned(value);
}

void ArchiveXmlDoc::read(unsigned short& value)
{
    readUnsigned(value);
}

void ArchiveXmlDoc::read(int& value)
{
    readSigned(value);
}

void ArchiveXmlDoc::read(unsigned int& value)
{
    readUnsigned(value);
}

void ArchiveXmlDoc::read(long long& value)
{
    readSigned(value);
}

void ArchiveXmlDoc::read(unsigned long long& value)
{
    readUnsigned(value);
}

void ArchiveXmlDoc::read(long& value)
{
    readSigned(value);
}

void ArchiveXmlDoc::read(unsigned long& value)
{
    readUnsigned(value);
}

void ArchiveXmlDoc::read(float& value)
{
    readFloating(value);
}

void ArchiveXmlDoc::read(double& value)
{
    readFloating(value);
}

void ArchiveXmlDoc::read(long double& value)
{
    readFloating(value);
}

// --- Replay -------------------------------------------------------------------------------

namespace {

// Copies the attributes and children of source's node below target's node, bytes and flags
// as stored.
// The nodes of a list, taken before anything is added: a document replayed into itself
// must not copy what the copy adds.
std::vector<XmlNodeIndex> listOf(const XmlDoc& document, XmlNodeIndex first)
{
    std::vector<XmlNodeIndex> nodes;
    for (XmlNodeIndex node = first; node != 0; node = document.nextSibling(node))
        nodes.push_back(node);
    return nodes;
}

void copyContent(const XmlDoc& source, XmlNodeIndex from, XmlDoc& target, XmlNodeIndex to)
{
    const std::vector<XmlNodeIndex> attributes = listOf(source, source.firstAttribute(from));
    // Oldest first, so the target's newest-first list ends in the source's order.
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
        const XmlNodeIndex copy = target.addAttribute(to, target.copySpanFrom(source, source.nameSpan(*it)));
        const XmlSpan value = source.attributeValueSpan(*it);
        if (value.offset != 0)
            target.setAttributeValue(copy, target.copySpanFrom(source, value));
        target.setFlags(copy, source.flags(*it));
    }
    XmlNodeIndex last = 0;
    for (const XmlNodeIndex child : listOf(source, source.firstChild(from))) {
        const std::uint8_t kind = source.kind(child);
        last = last == 0 ? target.addChild(to, kind) : target.insertAfter(last, kind);
        const XmlSpan span = kind == XmlNodeKind::Element ? source.nameSpan(child) : source.textSpan(child);
        target.setName(last, target.copySpanFrom(source, span));
        target.setFlags(last, source.flags(child));
        if (kind == XmlNodeKind::Element)
            copyContent(source, child, target, last);
    }
}

} // namespace

void ArchiveXmlDoc::replayThrough(Archive& target, XmlNodeIndex node)
{
    const XmlDoc& document = *m_document;
    String text;
    const std::vector<XmlNodeIndex> attributes = listOf(document, document.firstAttribute(node));
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
        document.readSpanString(*it, document.nameSpan(*it), text);
        target.beginAttribute(text.wc_str());
        document.readSpanString(*it, document.attributeValueSpan(*it), text);
        target.write(text);
        target.endAttribute();
    }
    for (const XmlNodeIndex child : listOf(document, document.firstChild(node))) {
        switch (document.kind(child)) {
        case XmlNodeKind::Element: {
            document.readSpanString(child, document.nameSpan(child), text);
            const ArchiveElement element(target, text.wc_str());
            replayThrough(target, child);
            break;
        }
        case XmlNodeKind::Text:
            document.readSpanString(child, document.textSpan(child), text);
            target.write(text);
            break;
        case XmlNodeKind::CData:
            document.readSpanString(child, document.textSpan(child), text);
            target.beginCData();
            target.write(text);
            target.endCData();
            break;
        case XmlNodeKind::Comment:
            document.readSpanString(child, document.textSpan(child), text);
            target.writeComment(text);
            break;
        default: break;
        }
    }
}

void ArchiveXmlDoc::replayInto(Archive& target)
{
    if (m_missingDepth != 0)
        return;
    if (auto* other = dynamic_cast<ArchiveXmlDoc*>(&target)) {
        copyContent(*m_document, m_cursor.current(), *other->m_document, other->m_cursor.current());
        other->m_cursor.setLastAdded(0);
        return;
    }
    replayThrough(target, m_cursor.current());
}

} // namespace kelm
