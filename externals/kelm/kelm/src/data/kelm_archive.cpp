/*
 * Moves scalars and strings between memory and a byte stream, with readBytes and writeBytes as the
 * only places here that touch the stream. A binary archive copies each scalar's bytes, while a
 * text archive turns the scalar into a String and sends it through the virtual string operations.
 * Strings have two layouts, encoded or plain, chosen by m_encodedStrings, and both start with a
 * raw 32-bit count. Nothing in the stream marks the mode, the layout or the code page, so reader
 * and writer must agree on them beforehand. The scratch string and the two buffers are shared by
 * successive calls. Element and attribute calls do nothing here and exist for subclasses to
 * override.
 */
#include "data/kelm_archive.h"

#include "base/kelm_codepage.h"
#include "base/kelm_narrowcast.h"
#include "text/kelm_numbertext.h"
#include "text/kelm_stringconvert.h"
#include "base/kelm_stringstream.h"

#include <bit>
#include <climits>
#include <cstring>
#include <iomanip>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>

namespace kelm {

static_assert(std::endian::native == std::endian::little, "archive bytes are the in-memory little-endian bytes");

namespace {

constexpr unsigned AnsiCodePage = 1252;
// Large reads grow the buffer by this much at a time, so a false count costs no memory.
constexpr std::size_t ReadChunk = 65536;

// The classic locale keeps digit grouping and decimal commas out of the text. Floating-point
// values get the stream's default six significant digits, so 3.14159265 becomes "3.14159".
String numberText(const auto& value)
{
    std::wostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return String(stream.str());
}

// The character itself: its byte widened with sign to one UTF-16 unit.
String charText(char value)
{
    // Byte 0xE9 is -23 as a signed char and so becomes unit 0xFFE9, not 0x00E9. parseScalar keeps
    // only the low byte, which gives 0xE9 back.
    const auto unit = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(value)));
    return String(std::wstring(1, static_cast<wchar_t>(unit)));
}

// The helpers' double: fixed with 14 decimals, trailing zeros and point removed.
String fixedDoubleText(double value)
{
    constexpr int ArchiveDecimals = 14;
    String text;
    formatNumberTo(value, 'f', ArchiveDecimals, text);
    TrimTrailingZeros(text);
    return text;
}

// Stream extraction in the classic locale (leading blanks skipped, anything after the number
// ignored), then the four special words.
double parseArchiveDouble(const String& text)
{
    // Empty text has to be caught here, because extraction from an empty stream fails and would
    // lead to the exception below.
    if (text.empty())
        return 0.0;
    std::istringstream stream(ToAnsi(text.wc_str(), text.length()));
    stream.imbue(std::locale::classic());
    double value = 0.0;
    if (stream >> value)
        return value;
    if (ParseSpecialDouble(text, value))
        return value;
    throw BadStringConversion(translate(L"Converting: \"%1\" to type: %2").arg(text).arg("double"));
}

// Plain char is a type of its own and travels as a character, the other two char types as numbers:
// 65 is "A" as a char and "65" as an unsigned char.
template <class T>
String scalarText(T value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? String(L"1") : String(L"0");
    else if constexpr (std::is_same_v<T, char>)
        return charText(value);
    else if constexpr (std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>)
        return numberText(static_cast<int>(value));
    else
        return numberText(value);
}

template <class T>
T parseScalar(const String& text)
{
    if constexpr (std::is_same_v<T, bool>) {
        return StringToBool(text);
    } else if constexpr (std::is_same_v<T, char>) {
        return text.empty() ? char{0} : static_cast<char>(static_cast<std::uint32_t>(text[0]) & 0xFF);
    } else if constexpr (std::is_same_v<T, float>) {
        return StringToFloat(text);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(StringToDouble(text));
    } else if constexpr (sizeof(T) == 8) {
        // This size test has to come after the floating-point test, since a double is eight bytes
        // too. Testing the size rather than the type covers long and long long in one branch.
        if constexpr (std::is_signed_v<T>)
            return static_cast<T>(StringToInt64(text));
        else
            return static_cast<T>(StringToUInt64(text));
    } else if constexpr (std::is_signed_v<T>) {
        // Narrower types go through the 32-bit parser and keep its low bits: a result of 65537
        // becomes 1 in a short.
        return static_cast<T>(StringToInt32(text));
    } else {
        return static_cast<T>(StringToUInt32(text));
    }
}

// UTF-16LE bytes of the text; characters above U+FFFF become surrogate pairs.
std::vector<std::uint8_t> utf16LeBytes(const String& text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.length() * 2);
    for (const wchar_t ch : text.ToStdWstring()) {
        const Utf16Units utf16 = utf16Units(ch);
        for (int i = 0; i < utf16.count; ++i) {
            // The low byte goes first: U+20AC gives AC 20, and U+1F600, split into D83D DE00,
            // gives 3D D8 00 DE.
            bytes.push_back(static_cast<std::uint8_t>(utf16.units[i] & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(utf16.units[i] >> 8));
        }
    }
    return bytes;
}

// Surrogate pairs join into one character; a lone surrogate stays the unit it is.
String fromUtf16Le(const std::vector<std::uint8_t>& bytes)
{
    std::wstring text;
    text.reserve(bytes.size() / 2);
    // Steps over whole units, so a single byte left at the end is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<std::uint32_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const auto low = static_cast<std::uint32_t>(bytes[i + 2] | (bytes[i + 3] << 8));
            if (low >= 0xDC00 && low < 0xE000) {
                // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step
                // below skips the low unit, which would otherwise be added again as a character.
                text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                i += 2;
                continue;
            }
        }
        text.push_back(static_cast<wchar_t>(unit));
    }
    return String(text);
}

// One 1252 byte per character, so the count written always matches the bytes that follow.
std::string ansiBytes(const String& text)
{
    const std::wstring wide = text.ToStdWstring();
    std::string whole = wideToCodePage(wide.data(), wide.size(), AnsiCodePage);
    // Equal sizes are taken as one byte per character. Otherwise the text is converted again one
    // character at a time, and a character that does not give exactly one byte becomes '?'.
    if (whole.size() == wide.size())
        return whole;
    std::string bytes;
    bytes.reserve(wide.size());
    for (const wchar_t ch : wide) {
        const std::string one = wideToCodePage(&ch, 1, AnsiCodePage);
        bytes.push_back(one.size() == 1 ? one[0] : '?');
    }
    return bytes;
}

} // namespace

// The Load bit alone decides the direction, so a mode with both Load and Save loads. An archive is
// binary unless the Text bit is set.
Archive::Archive(int mode, int encodedStrings)
    : m_mode(mode), m_loading((mode & Load) != 0), m_binary((mode & Text) == 0), m_encodedStrings(encodedStrings)
{
}

// The stream constructors pass 0 for encodedStrings and so use the plain string layout. Only one
// stream pointer is set, and a transfer in the other direction throws.
Archive::Archive(std::istream& input, int mode) : Archive(mode, 0)
{
    m_input = &input;
}

Archive::Archive(std::ostream& output, int mode) : Archive(mode, 0)
{
    m_output = &output;
}

Archive::~Archive() = default;

void Archive::attachOwnedStream(std::unique_ptr<std::ios> stream, std::istream* input, std::ostream* output)
{
    // Moving the unique_ptr does not move the stream object, so input and output still point into
    // it. A stream owned before is destroyed here, which is why both pointers are replaced
    // straight after.
    m_ownedStream = std::move(stream);
    m_input = input;
    m_output = output;
}

void Archive::readBytes(char* data, int count)
{
    // The stream is checked before the count, so a missing stream throws even for a request of
    // zero bytes.
    if (m_input == nullptr)
        throw ArchiveException(translate(L"Attempted to get invalid input stream"));
    if (count <= 0)
        return;
    m_input->read(data, count);
    // A short read is an error, not a partial result: asking for 4 bytes when 3 remain throws.
    if (m_input->fail() || m_input->gcount() != count)
        throw ArchiveReadFailException();
}

void Archive::writeBytes(const char* data, int count)
{
    if (m_output == nullptr)
        throw ArchiveException(translate(L"Attempted to get invalid output stream"));
    if (count <= 0)
        return;
    m_output->write(data, count);
    if (m_output->fail())
        throw ArchiveWriteFailException();
}

void Archive::read(String& text)
{
    if (m_encodedStrings != 0)
        readEncoded(text);
    else
        readPlain(text);
}

void Archive::write(const String& text)
{
    if (m_encodedStrings != 0)
        writeEncoded(text);
    else
        writePlain(text);
}

// Goes through the virtual String operation, so a subclass that overrides that one also governs
// this form. The UTF-8 pair below works the same way.
void Archive::read(std::wstring& text)
{
    String value;
    read(value);
    text = value.ToStdWstring();
}

void Archive::write(const std::wstring& text)
{
    write(String(text));
}

void Archive::readUtf8(std::string& utf8)
{
    String value;
    read(value);
    utf8 = value.toUtf8();
}

void Archive::writeUtf8(const std::string& utf8)
{
    write(String::fromUtf8(utf8));
}

// Writes nothing, because the byte layout has no mark for a comment and a reader would take its
// bytes for the next value.
void Archive::writeComment(const String&)
{
}

std::uint32_t Archive::readStringCount()
{
    std::uint32_t count = 0;
    readRaw(count);
    // Checked before anything is allocated: a damaged count must not reserve gigabytes.
    if (count > MaxStringCount)
        throw ArchiveException(translate(L"Archive appears to be corrupted"));
    return count;
}

// A count of 150000 is read as 65536, 65536 and 18928 bytes. If the stream ends early, readBytes
// throws and out has grown by at most one piece beyond the data that arrived.
void Archive::readChunked(std::vector<std::uint8_t>& out, std::size_t count)
{
    out.clear();
    while (out.size() < count) {
        const std::size_t offset = out.size();
        const std::size_t piece = std::min(ReadChunk, count - offset);
        out.resize(offset + piece);
        readBytes(reinterpret_cast<char*>(out.data() + offset), static_cast<int>(piece));
    }
}

void Archive::readEncoded(String& text)
{
    text.clear();
    const std::uint32_t count = readStringCount();
    if (count == 0)
        return;
    readChunked(m_readBuffer, count);
    // The code page is not stored with the string, so setCodePage must have been given the
    // writer's value before this read.
    DecodeString(text, m_readBuffer.data(), m_readBuffer.size(), static_cast<unsigned>(m_codePage));
}

void Archive::writeEncoded(const String& text)
{
    EncodeString(text, m_writeBuffer, static_cast<unsigned>(m_codePage));
    // The count is the number of encoded bytes, not of characters. Empty text writes the count
    // alone.
    writeRaw(narrow_cast<std::uint32_t>(m_writeBuffer.size()));
    const char* data = reinterpret_cast<const char*>(m_writeBuffer.data());
    for (std::size_t offset = 0; offset < m_writeBuffer.size();) {
        // writeBytes takes an int, so a larger buffer is split into pieces that fit.
        const std::size_t piece = std::min<std::size_t>(INT_MAX, m_writeBuffer.size() - offset);
        writeBytes(data + offset, static_cast<int>(piece));
        offset += piece;
    }
}

void Archive::readPlain(String& text)
{
    text.clear();
    const std::uint32_t count = readStringCount();
    bool wide = false;
    // The flag is read even when the count is zero, because writePlain writes it for empty text
    // too. Returning earlier would leave that byte to be read as the start of the next value.
    readRaw(wide);
    if (count == 0)
        return;
    if (wide) {
        // For wide text the count is in UTF-16 units, two bytes each. The product is formed in
        // size_t.
        readChunked(m_readBuffer, std::size_t{count} * 2);
        text = fromUtf16Le(m_readBuffer);
        return;
    }
    readChunked(m_readBuffer, count);
    text = String(codePageToWide(reinterpret_cast<const char*>(m_readBuffer.data()), count, AnsiCodePage));
}

// The order is count, flag, characters. "Hi" is 02 00 00 00 01 48 00 69 00 when wide and 02 00 00
// 00 00 48 69 when narrow. A character above U+FFFF counts as two units in the wide form.
void Archive::writePlain(const String& text)
{
    bool wide = m_wideStrings;
    if (wide) {
        const std::vector<std::uint8_t> bytes = utf16LeBytes(text);
        auto count = narrow_cast<std::uint32_t>(bytes.size() / 2);
        writeRaw(count);
        writeRaw(wide);
        writeBytes(reinterpret_cast<const char*>(bytes.data()), narrow_cast<int>(bytes.size()));
        return;
    }
    const std::string bytes = ansiBytes(text);
    auto count = narrow_cast<std::uint32_t>(bytes.size());
    writeRaw(count);
    writeRaw(wide);
    writeBytes(bytes.data(), narrow_cast<int>(bytes.size()));
}

// A bool is always one byte of 0 or 1, and a long double is shortened to a double, so neither
// depends on the platform's size for the type.
template <class T>
void Archive::writeRaw(T value)
{
    if constexpr (std::is_same_v<T, bool>) {
        const char byte = value ? 1 : 0;
        writeBytes(&byte, 1);
    } else if constexpr (std::is_same_v<T, long double>) {
        writeRaw(static_cast<double>(value));
    } else {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        writeBytes(bytes, sizeof(T));
    }
}

// The bytes land in a local first, so value keeps its old content when readBytes throws. For a
// bool, any byte other than zero is true.
template <class T>
void Archive::readRaw(T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        char byte = 0;
        readBytes(&byte, 1);
        value = byte != 0;
    } else if constexpr (std::is_same_v<T, long double>) {
        double shortened = 0.0;
        readRaw(shortened);
        value = shortened;
    } else {
        char bytes[sizeof(T)];
        readBytes(bytes, sizeof(T));
        std::memcpy(&value, bytes, sizeof(T));
    }
}

// In a text archive a double takes the short stream form here, whereas saveText writes 14
// decimals: one third is "0.333333" from write and "0.33333333333333" from serialize.
template <class T>
void Archive::writeScalar(T value)
{
    if (m_binary)
        writeRaw(value);
    else
        write(scalarText(value));
}

template <class T>
void Archive::readScalar(T& value)
{
    if (m_binary) {
        readRaw(value);
        return;
    }
    m_scratch.clear();
    read(m_scratch);
    value = parseScalar<T>(m_scratch);
}

template <class T>
void Archive::saveText(T value)
{
    if constexpr (std::is_same_v<T, double>)
        m_scratch = fixedDoubleText(value);
    else
        m_scratch = scalarText(value);
    write(m_scratch);
}

// Only double has its own parser, matching the special case in saveText; float and long double go
// through parseScalar.
template <class T>
void Archive::loadText(T& value)
{
    m_scratch.clear();
    read(m_scratch);
    if constexpr (std::is_same_v<T, double>)
        value = parseArchiveDouble(m_scratch);
    else
        value = parseScalar<T>(m_scratch);
}

// Besides defining the two virtual overrides for a type, this instantiates the four templates that
// the header's serialize calls. Their bodies are in this source file, so other sources could not
// link without these instantiations.
#define KELM_ARCHIVE_SCALAR(T)                                                                                         \
    void Archive::write(T value) { writeScalar(value); }                                                               \
    void Archive::read(T& value) { readScalar(value); }                                                                \
    template void Archive::writeRaw<T>(T);                                                                             \
    template void Archive::readRaw<T>(T&);                                                                             \
    template void Archive::saveText<T>(T);                                                                             \
    template void Archive::loadText<T>(T&);

// The list has to cover the types of the ArchiveScalar concept. A type added there but not here
// would compile in serialize and then fail to link.
KELM_ARCHIVE_SCALAR(bool)
KELM_ARCHIVE_SCALAR(char)
KELM_ARCHIVE_SCALAR(signed char)
KELM_ARCHIVE_SCALAR(unsigned char)
KELM_ARCHIVE_SCALAR(short)
KELM_ARCHIVE_SCALAR(unsigned short)
KELM_ARCHIVE_SCALAR(int)
KELM_ARCHIVE_SCALAR(unsigned int)
KELM_ARCHIVE_SCALAR(long long)
KELM_ARCHIVE_SCALAR(unsigned long long)
KELM_ARCHIVE_SCALAR(long)
KELM_ARCHIVE_SCALAR(unsigned long)
KELM_ARCHIVE_SCALAR(float)
KELM_ARCHIVE_SCALAR(double)
KELM_ARCHIVE_SCALAR(long double)

#undef KELM_ARCHIVE_SCALAR

bool Archive::hasStructure()
{
    // False sends serializeSequence and serializeMap to their counted form, without "length" or
    // "item".
    return false;
}

bool Archive::beginElement(const wchar_t*)
{
    // With false from here, serializeChild transfers nothing and leaves the value untouched. The
    // matching endElement is still called, so it has to accept that.
    return false;
}

void Archive::endElement()
{
}

bool Archive::hasElement(const wchar_t*)
{
    // Answers true although beginElement answers false, so this result does not mean that an
    // element can be entered. hasAttribute and beginAttribute differ in the same way.
    return true;
}

bool Archive::beginCData()
{
    return false;
}

void Archive::endCData()
{
}

bool Archive::beginAttribute(const wchar_t*)
{
    return false;
}

bool Archive::inAttribute()
{
    return false;
}

void Archive::endAttribute()
{
}

bool Archive::hasAttribute(const wchar_t*)
{
    return true;
}

void Archive::warning(const String& text)
{
    m_warningSignal.emit(text);
}

RCPtr<ArchiveMemento> Archive::createMemento()
{
    return {};
}

bool Archive::enterFirstChild()
{
    return false;
}

bool Archive::enterNextChild()
{
    return false;
}

String Archive::currentElementName()
{
    return {};
}

void Archive::setOption(int option)
{
    m_option = option;
}

void Archive::serializeText(String& text)
{
    if (m_loading)
        read(text);
    else
        write(text);
}

void Archive::serializeValue(std::string& utf8)
{
    if (m_loading)
        readUtf8(utf8);
    else
        writeUtf8(utf8);
}

bool Archive::serializeCData(const wchar_t* name, String& text)
{
    // The scope is opened before beginElement so that endElement also runs when the element is
    // missing. In this base class beginElement returns false, so the text is neither read nor
    // written.
    ArchiveElementScope scope(*this, true);
    if (!beginElement(name))
        return false;
    beginCData();
    serializeText(text);
    endCData();
    return true;
}

} // namespace kelm
