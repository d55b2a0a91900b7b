#include "base/kelm_codepage.h"

#include "base/kelm_exception.h"
#include "base/kelm_utf8.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <utility>

namespace kelm {

namespace {

constexpr unsigned AnsiCodePage = CodePage::Windows1252;
// Converted here like little-endian UTF-16: the C library's converter skips one byte of a unit
// it refuses (a lone surrogate) and then reads every unit after it out of step.
constexpr unsigned Utf16BigEndian = 1201;
constexpr unsigned OemCodePage = CodePage::Oem437;
constexpr char DefaultChar = '?';
constexpr wchar_t ReplacementChar = L'\uFFFD';
const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);

unsigned resolve(unsigned codePage)
{
    if (codePage == CodePage::Ansi)
        return AnsiCodePage;
    if (codePage == CodePage::Oem)
        return OemCodePage;
    return codePage;
}

// glibc's name for a Windows code page; unknown numbers fail to open and convert to nothing.
std::string iconvName(unsigned codePage)
{
    switch (codePage) {
    case CodePage::Utf8: return "UTF-8";
    case CodePage::Latin1: return "ISO-8859-1";
    case 20127: return "ASCII";
    default: break;
    }
    if (codePage >= 28592 && codePage <= 28605)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

// Five bytes that 1252 leaves undefined; Windows maps them to the C1 controls of the same
// value, and stored texts rely on them surviving a round trip.
bool isUndefined1252(std::uint32_t value)
{
    return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

iconv_t openConverter(unsigned codePage, bool encoding)
{
    const std::string name = iconvName(codePage);
    return encoding ? iconv_open(name.c_str(), "WCHAR_T") : iconv_open("WCHAR_T", name.c_str());
}

// Set when this thread's cache is gone: texts are still converted while thread-local and
// static objects are destroyed (an exception logged from a destructor), with descriptors
// opened for the one call.
thread_local bool t_cacheDestroyed = false;

// iconv descriptors carry conversion state and are not thread-safe: each thread keeps its own.
class ConverterCache
{
public:
    ConverterCache() = default;
    ConverterCache(const ConverterCache&) = delete;
    ConverterCache& operator=(const ConverterCache&) = delete;
    ~ConverterCache()
    {
        t_cacheDestroyed = true;
        for (const Entry& entry : m_entries)
            if (entry.converter != NoConverter)
                iconv_close(entry.converter);
    }

    // NoConverter when glibc does not know the code page.
    iconv_t get(unsigned codePage, bool encoding)
    {
        for (const Entry& entry : m_entries)
            if (entry.codePage == codePage && entry.encoding == encoding)
                return entry.converter;
        const iconv_t converter = openConverter(codePage, encoding);
        m_entries.push_back({codePage, encoding, converter});
        return converter;
    }

private:
    struct Entry
    {
        unsigned codePage;
        bool encoding;
        iconv_t converter;
    };
    std::vector<Entry> m_entries;
};

// A descriptor reset to its initial state for one conversion.
class Converter
{
public:
    Converter(unsigned codePage, bool encoding)
    {
        if (t_cacheDestroyed) {
            m_descriptor = openConverter(codePage, encoding);
            m_owned = true;
        } else {
            thread_local ConverterCache cache;
            m_descriptor = cache.get(codePage, encoding);
        }
        if (m_descriptor != NoConverter)
            iconv(m_descriptor, nullptr, nullptr, nullptr, nullptr);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter()
    {
        if (m_owned && m_descriptor != NoConverter)
            iconv_close(m_descriptor);
    }

    bool valid() const { return m_descriptor != NoConverter; }
    iconv_t descriptor() const { return m_descriptor; }

private:
    iconv_t m_descriptor = NoConverter;
    bool m_owned = false;
};

struct Progress
{
    std::size_t produced = 0;   // output units written
    std::size_t consumed = 0;   // input units read
};

// UTF-8 is converted here rather than by iconv: glibc accepts sequences beyond U+10FFFF.

// Never more units than bytes: out holds length units. Each invalid piece becomes one U+FFFD.
std::size_t decodeUtf8(const char* bytes, std::size_t length, wchar_t* out)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t produced = 0;
    for (std::size_t pos = 0; pos < length;) {
        const Utf8Sequence sequence = readUtf8Sequence(in + pos, length - pos);
        pos += sequence.length;
        out[produced++] = static_cast<wchar_t>(sequence.codePoint);
    }
    return produced;
}

char32_t codePointOf(wchar_t unit)
{
    return static_cast<char32_t>(static_cast<std::uint32_t>(unit));
}

std::size_t utf8Length(const wchar_t* text, std::size_t length)
{
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < length; ++i)
        bytes += utf8SequenceLength(codePointOf(text[i]));
    return bytes;
}

// Writes exactly utf8Length(text, length) bytes. Surrogates and values beyond U+10FFFF have
// no UTF-8 form and become U+FFFD.
void encodeUtf8(const wchar_t* text, std::size_t length, char* out)
{
    for (std::size_t i = 0; i < length; ++i)
        out += writeUtf8Sequence(codePointOf(text[i]), out);
}

// Decodes as much as fits into room units; an invalid sequence becomes U+FFFD.
Progress decodeSome(iconv_t cd, unsigned codePage, const char* bytes, std::size_t length,
                    wchar_t* out, std::size_t room)
{
    char* in = const_cast<char*>(bytes);   // iconv's signature; the input is not written
    std::size_t inLeft = length;
    char* outPos = reinterpret_cast<char*>(out);
    std::size_t outLeft = room * sizeof(wchar_t);
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPos, &outLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG || outLeft < sizeof(wchar_t))
            break;
        const auto* bad = reinterpret_cast<const unsigned char*>(in);
        std::size_t skip = 1;
        wchar_t replacement = ReplacementChar;
        if (codePage == AnsiCodePage && isUndefined1252(*bad))
            replacement = static_cast<wchar_t>(*bad);
        else if (errno == EINVAL)
            skip = inLeft;   // a truncated multi-byte sequence at the end
        std::memcpy(outPos, &replacement, sizeof(wchar_t));
        outPos += sizeof(wchar_t);
        outLeft -= sizeof(wchar_t);
        in += skip;
        inLeft -= skip;
    }
    return {room - outLeft / sizeof(wchar_t), length - inLeft};
}

// Encodes as much as fits into room bytes; a character without a narrow form becomes "?".
Progress encodeSome(iconv_t cd, unsigned codePage, const wchar_t* text, std::size_t length,
                    char* out, std::size_t room)
{
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(text));
    std::size_t inLeft = length * sizeof(wchar_t);
    char* outPos = out;
    std::size_t outLeft = room;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPos, &outLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            break;
        wchar_t bad = 0;
        std::memcpy(&bad, in, sizeof(wchar_t));
        std::string_view replacement(&DefaultChar, 1);
        char undefinedByte = 0;
        if (codePage == AnsiCodePage && isUndefined1252(static_cast<std::uint32_t>(bad))) {
            undefinedByte = static_cast<char>(bad);
            replacement = std::string_view(&undefinedByte, 1);
        }
        if (outLeft < replacement.size())
            break;
        std::memcpy(outPos, replacement.data(), replacement.size());
        outPos += replacement.size();
        outLeft -= replacement.size();
        in += sizeof(wchar_t);
        inLeft -= sizeof(wchar_t);
    }
    return {room - outLeft, length - inLeft / sizeof(wchar_t)};
}

// Room is kept for the two-byte terminator the archive codec appends.
template <typename Bytes>
Bytes encodeUtf16(const wchar_t* text, std::size_t length)
{
    Bytes out;
    out.reserve(length * 2 + 2);
    for (std::size_t i = 0; i < length; ++i) {
        const Utf16Units utf16 = utf16Units(text[i]);
        for (int u = 0; u < utf16.count; ++u) {
            out.push_back(static_cast<typename Bytes::value_type>(utf16.units[u] & 0xFF));
            out.push_back(static_cast<typename Bytes::value_type>(utf16.units[u] >> 8));
        }
    }
    return out;
}

bool isTagCharacter(wchar_t ch)
{
    const auto code = static_cast<std::uint32_t>(ch);
    return code >= 0xE0000 && code <= 0xE007F;
}

bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Joins valid surrogate pairs; lone surrogates and NUL units are kept as they are.
std::wstring decodeUtf16Units(const std::uint8_t* bytes, std::size_t unitCount)
{
    std::wstring out;
    out.reserve(unitCount);
    auto unitAt = [bytes](std::size_t i) {
        return static_cast<std::uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    };
    for (std::size_t i = 0; i < unitCount; ++i) {
        const std::uint32_t unit = unitAt(i);
        if (isHighSurrogate(unit) && i + 1 < unitCount && isLowSurrogate(unitAt(i + 1))) {
            const std::uint32_t low = unitAt(++i);
            out.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
        } else {
            out.push_back(static_cast<wchar_t>(unit));
        }
    }
    return out;
}

std::wstring decodeUtf16(const char* bytes, std::size_t length)
{
    std::wstring out = decodeUtf16Units(reinterpret_cast<const std::uint8_t*>(bytes), length / 2);
    if (length % 2 != 0)
        out.push_back(ReplacementChar);
    return out;
}

template <typename Bytes>
void swapUnitBytes(Bytes& bytes)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

bool isArchiveCodePage(unsigned codePage)
{
    return codePage == CodePage::Utf16LE || codePage == CodePage::Latin1 || codePage == CodePage::Utf8;
}

void dropTrailingNul(std::string& text)
{
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
}

void dropTrailingNul(std::wstring& text)
{
    if (!text.empty() && text.back() == L'\0')
        text.pop_back();
}

// The encoded bytes, converted straight into the result.
template <typename Bytes>
Bytes encodeAs(const wchar_t* text, std::size_t length, unsigned codePage)
{
    Bytes out;
    if (text == nullptr || length == 0)
        return out;
    codePage = resolve(codePage);
    if (codePage == CodePage::Utf16LE || codePage == Utf16BigEndian) {
        out = encodeUtf16<Bytes>(text, length);
        if (codePage == Utf16BigEndian)
            swapUnitBytes(out);
        return out;
    }
    if (codePage == CodePage::Utf8) {
        out.resize(utf8Length(text, length));
        encodeUtf8(text, length, reinterpret_cast<char*>(out.data()));
        return out;
    }
    const Converter converter(codePage, true);
    if (!converter.valid())
        return out;
    // The C library drops the Unicode tag characters without an error; no code page holds
    // them, so they become "?" like every other character it cannot hold.
    std::wstring withoutTags;
    if (std::any_of(text, text + length, isTagCharacter)) {
        withoutTags.assign(text, length);
        std::replace_if(withoutTags.begin(), withoutTags.end(), isTagCharacter, static_cast<wchar_t>(DefaultChar));
        text = withoutTags.data();
    }
    // Enough for single-byte code pages; multi-byte ones grow as they need.
    out.resize(length + 8);
    std::size_t produced = 0;
    std::size_t consumed = 0;
    while (consumed < length) {
        if (out.size() - produced < 8)
            out.resize(out.size() * 2 + 8);
        const Progress step = encodeSome(converter.descriptor(), codePage, text + consumed,
                                         length - consumed,
                                         reinterpret_cast<char*>(out.data()) + produced,
                                         out.size() - produced);
        produced += step.produced;
        consumed += step.consumed;
        if (consumed < length && step.consumed == 0 && step.produced == 0)
            out.resize(out.size() * 2 + 8);
    }
    out.resize(produced);
    return out;
}

} // namespace

std::string wideToCodePage(const wchar_t* text, std::size_t length, unsigned codePage)
{
    return encodeAs<std::string>(text, length, codePage);
}

std::size_t utf8ToWide(const char* bytes, std::size_t length, wchar_t* out)
{
    return bytes == nullptr || length == 0 ? 0 : decodeUtf8(bytes, length, out);
}

std::wstring codePageToWide(const char* bytes, std::size_t length, unsigned codePage)
{
    if (bytes == nullptr || length == 0)
        return {};
    codePage = resolve(codePage);
    if (codePage == CodePage::Utf16LE)
        return decodeUtf16(bytes, length);
    if (codePage == Utf16BigEndian) {
        std::string units(bytes, length);
        swapUnitBytes(units);
        return decodeUtf16(units.data(), units.size());
    }
    // Every code page here gives at most one character per byte, replacements included.
    std::wstring out(length, L'\0');
    if (codePage == CodePage::Utf8) {
        out.resize(decodeUtf8(bytes, length, out.data()));
        return out;
    }
    const Converter converter(codePage, false);
    if (!converter.valid())
        return {};
    std::size_t produced = 0;
    std::size_t consumed = 0;
    while (consumed < length) {
        if (out.size() - produced < 2)
            out.resize(out.size() * 2 + 2);
        const Progress step = decodeSome(converter.descriptor(), codePage, bytes + consumed, length - consumed,
                                         out.data() + produced, out.size() - produced);
        produced += step.produced;
        consumed += step.consumed;
        if (consumed < length && step.consumed == 0 && step.produced == 0)
            out.resize(out.size() * 2 + 2);
    }
    out.resize(produced);
    return out;
}

void WideToBytes(unsigned codePage, std::vector<std::uint8_t>& out, const wchar_t* text,
                 std::size_t length)
{
    out = encodeAs<std::vector<std::uint8_t>>(text, length, codePage);
    if (out.empty() || out.back() != 0)
        out.push_back(0);
}

void BytesToWide(unsigned codePage, String& out, const std::uint8_t* bytes, std::size_t length)
{
    BytesToWide(codePage, out, reinterpret_cast<const char*>(bytes), length);
}

void BytesToWide(unsigned codePage, String& out, const char* bytes, std::size_t length)
{
    const std::wstring text = codePageToWide(bytes, length, codePage);
    out.wxString::assign(text.c_str(), std::wcslen(text.c_str()));
}

void WideToNarrowN(unsigned codePage, std::string& out, const wchar_t* text, std::size_t length)
{
    out = wideToCodePage(text, length, codePage);
    dropTrailingNul(out);
}

void NarrowToWideN(unsigned codePage, std::wstring& out, const char* text, std::size_t length)
{
    out = codePageToWide(text, length, codePage);
    dropTrailingNul(out);
}

void WideToNarrow(unsigned codePage, std::string& out, const wchar_t* text)
{
    if (text == nullptr) {
        out.clear();
        return;
    }
    out = wideToCodePage(text, std::wcslen(text), codePage);
}

void NarrowToWide(unsigned codePage, std::wstring& out, const char* text)
{
    if (text == nullptr) {
        out.clear();
        return;
    }
    out = codePageToWide(text, std::strlen(text), codePage);
}

std::wstring AnsiToWide(const char* text)
{
    std::wstring out;
    NarrowToWide(CodePage::Ansi, out, text);
    return out;
}

std::wstring AnsiToWide(const char* text, std::size_t length)
{
    std::wstring out;
    NarrowToWideN(CodePage::Ansi, out, text, length);
    return out;
}

std::string ToAnsi(const wchar_t* text, std::size_t count)
{
    return wideToCodePage(text, count, CodePage::Ansi);
}

std::string ToOem(const String& text)
{
    const std::wstring& units = text.ToStdWstring();
    return wideToCodePage(units.c_str(), std::wcslen(units.c_str()), CodePage::Oem);
}

void WideToUtf8Buffer(ByteBuffer& buffer, const wchar_t* text)
{
    const std::size_t length = text == nullptr ? 0 : std::wcslen(text);
    const std::uint64_t needed = utf8Length(text, length) + 1;
    if (needed > buffer.capacity) {
        // The old content is overwritten anyway: no copy.
        buffer.size = 0;
        buffer.reserve(std::max(needed, 2 * buffer.capacity));
    }
    encodeUtf8(text, length, buffer.data.get());
    buffer.data[needed - 1] = '\0';
    buffer.size = needed;
}

// A rejected code page leaves the output as it was.
void EncodeString(const String& text, std::vector<std::uint8_t>& out, unsigned codePage)
{
    if (text.empty()) {
        out.clear();
        return;
    }
    if (!isArchiveCodePage(codePage))
        throw Exception(String(L"Unsupported character encoding in 'EncodeString' function"));
    const std::wstring& units = text.ToStdWstring();
    if (codePage != CodePage::Utf16LE) {
        WideToBytes(codePage, out, units.data(), units.size());
        return;
    }
    out = encodeUtf16<std::vector<std::uint8_t>>(units.data(), units.size());
    out.push_back(0);
    out.push_back(0);
}

void DecodeString(String& out, const std::uint8_t* bytes, std::size_t count, unsigned codePage)
{
    if (!isArchiveCodePage(codePage))
        throw Exception(String(L"Unsupported character encoding in 'DecodeString' function"));
    if (bytes == nullptr)
        count = 0;
    if (codePage == CodePage::Utf16LE) {
        const std::wstring text = decodeUtf16Units(bytes, count / 2);
        out.wxString::assign(text.data(), text.size());
        return;
    }
    BytesToWide(codePage, out, bytes, count);
}

} // namespace kelm
