#include "data/kelm_varianttext.h"

#include "base/kelm_codepage.h"
#include "base/kelm_stringarg.h"
#include "base/kelm_utf8.h"
#include "data/kelm_archive.h"
#include "data/kelm_archiveexception.h"
#include "data/kelm_jsonexception.h"
#include "data/kelm_jsonscanner.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

namespace {

constexpr wchar_t UpperHexDigits[] = L"0123456789ABCDEF";

void appendUnicodeEscape(std::wstring& out, char16_t unit)
{
    out += L"\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += UpperHexDigits[(unit >> shift) & 0xF];
}

String decodeUtf8(std::string_view bytes)
{
    return String::fromUtf8(bytes.data(), bytes.size());
}

// Digits that overflow saturate, as the C library's readers do; no digits at all read 0.
std::uint64_t readUnsigned(std::string_view digits, int base)
{
    std::uint64_t value = 0;
    const std::errc error = std::from_chars(digits.data(), digits.data() + digits.size(), value, base).ec;
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<std::uint64_t>::max();
    return error == std::errc() ? value : 0;
}

// Number text never depends on the process locale; overflow gives an infinity.
double readDouble(std::string_view text)
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string terminated(text);
    return strtod_l(terminated.c_str(), nullptr, classic);
}

// Number texts come from the scanner: an optional "-", then digits with an optional fraction
// and exponent, or "0x" and hexadecimal digits. A hexadecimal text stays an integer even when
// its digits hold an "E".
Variant numberValue(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view unsignedText = negative ? text.substr(1) : text;
    const bool hex = unsignedText.size() >= 2 && unsignedText[0] == '0'
        && (unsignedText[1] == 'x' || unsignedText[1] == 'X');
    if (!hex && text.find_first_of(".eE") != std::string_view::npos)
        return Variant(readDouble(text));

    const std::uint64_t magnitude = hex ? readUnsigned(unsignedText.substr(2), 16) : readUnsigned(unsignedText, 10);
    if (!negative)
        return Variant(magnitude);
    constexpr std::uint64_t Int64MinMagnitude = std::uint64_t{1} << 63;
    const std::int64_t value = magnitude >= Int64MinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                                              : -static_cast<std::int64_t>(magnitude);
    if (value >= std::numeric_limits<std::int32_t>::min())
        return Variant(static_cast<std::int32_t>(value));
    return Variant(value);
}

// Builds a variant from the scanner's events. The stack holds the places being filled,
// starting with the result; it is empty once the outermost value is finished. A place is
// either waiting for its value or an open container whose elements are being read: only an
// open container takes elements, so a place that held a list before (the target, or a map
// entry whose key repeats) is replaced rather than appended to. A pointer to an array
// element stays valid because nothing is appended to an array while one of its elements is
// on the stack.
class VariantBuilder
{
public:
    explicit VariantBuilder(Variant& root) : m_stack{Place{&root, false}} {}

    void receive(JsonScanEvent event, const JsonScanner& scanner)
    {
        if (m_failed)
            return;
        if (m_stack.empty()) {
            m_failed = true;
            return;
        }
        switch (event) {
        case JsonScanEvent::ObjectBegin:
            enterArrayElement();
            open(Variant(VariantMap{}));
            return;
        case JsonScanEvent::ArrayBegin:
            enterArrayElement();
            open(Variant(VariantArray{}));
            return;
        case JsonScanEvent::ObjectEnd:
        case JsonScanEvent::ArrayEnd:
            pop();
            return;
        case JsonScanEvent::Key:
            enterKey(scanner.text());
            return;
        case JsonScanEvent::Scalar:
            enterArrayElement();
            *m_stack.back().value = scalarValue(scanner);
            pop();
            return;
        }
        m_failed = true;
    }

    bool failed() const { return m_failed; }
    bool rootFinished() const { return m_rootFinished; }

private:
    struct Place
    {
        Variant* value;
        bool open;
    };

    void open(Variant container)
    {
        *m_stack.back().value = std::move(container);
        m_stack.back().open = true;
    }

    void enterArrayElement()
    {
        if (!m_stack.back().open)
            return;
        if (VariantArray* array = m_stack.back().value->asArray()) {
            array->emplace_back();
            m_stack.push_back(Place{&array->back(), false});
        }
    }

    void enterKey(std::string_view key)
    {
        VariantMap* map = m_stack.back().open ? m_stack.back().value->asMap() : nullptr;
        if (map == nullptr) {
            m_failed = true;
            return;
        }
        Variant& entry = (*map)[decodeUtf8(key)];
        entry = Variant();
        m_stack.push_back(Place{&entry, false});
    }

    void pop()
    {
        m_stack.pop_back();
        if (m_stack.empty())
            m_rootFinished = true;
    }

    static Variant scalarValue(const JsonScanner& scanner)
    {
        switch (scanner.valueKind()) {
        case JsonValueKind::String:
            return Variant(decodeUtf8(scanner.text()));
        case JsonValueKind::Number:
            return numberValue(scanner.text());
        case JsonValueKind::True:
            return Variant(true);
        case JsonValueKind::False:
            return Variant(false);
        case JsonValueKind::Null:
            return Variant();
        default:
            throw JsonUnhandledValueType();
        }
    }

    std::vector<Place> m_stack;
    bool m_failed = false;
    bool m_rootFinished = false;
};

class JsonTextWriter
{
public:
    // Deeper text could not be read back: the scanner refuses a 65th open container.
    static constexpr unsigned MaxDepth = JsonScanner::MaxDepth;

    bool write(const Variant& value, unsigned depth)
    {
        switch (value.kind()) {
        case VariantKind::Empty:
        case VariantKind::Null:
            m_out += L"null";
            return true;
        case VariantKind::Bool:
            m_out += value.toBool() ? L"true" : L"false";
            return true;
        case VariantKind::Int32:
        case VariantKind::UInt32:
        case VariantKind::Hex:
            m_out += value.toString().ToStdWstring();
            return true;
        case VariantKind::Double:
        case VariantKind::Float:
            writeReal(value);
            return true;
        case VariantKind::Int64:
        case VariantKind::UInt64:
        case VariantKind::Colour:
        case VariantKind::String:
        case VariantKind::Utf8:
        case VariantKind::Bytes:
            writeQuoted(value.toString());
            return true;
        case VariantKind::Map:
            return depth < MaxDepth && writeMap(*value.asMap(), depth + 1);
        case VariantKind::Array:
            return depth < MaxDepth && writeArray(*value.asArray(), depth + 1);
        default:
            return false;
        }
    }

    String text() const { return String(m_out); }

private:
    void writeQuoted(const String& text)
    {
        m_out += L'"';
        m_out += toHexText(text).ToStdWstring();
        m_out += L'"';
    }

    // The scanner reads neither "nan" and "inf" nor an exponent without a fraction ("1e+20"),
    // and reads digits alone as an integer: non-finite values go out quoted, and a real
    // without a fraction gets a ".0" before its exponent or at its end ("3.0"). A whole
    // number's text is its integer form, which has no negative zero: the sign is put back.
    void writeReal(const Variant& value)
    {
        const String text = value.toString();
        // Quoted so the text stays valid; every NaN is written "nan" because the text of
        // one with its sign bit set ("-nan") does not read back as a number.
        if (std::isnan(value.toDouble())) {
            writeQuoted(L"nan");
            return;
        }
        if (!std::isfinite(value.toDouble())) {
            writeQuoted(text);
            return;
        }
        std::wstring number = text.ToStdWstring();
        if (number.find(L'.') == std::wstring::npos) {
            const std::size_t exponent = number.find_first_of(L"eE");
            if (exponent != std::wstring::npos) {
                number.insert(exponent, L".0");
            } else {
                if (std::signbit(value.toDouble()) && number.front() != L'-')
                    number.insert(0, 1, L'-');
                number += L".0";
            }
        }
        m_out += number;
    }

    bool writeMap(const VariantMap& map, unsigned depth)
    {
        m_out += L'{';
        bool first = true;
        for (const auto& [key, entry] : map) {
            if (!first)
                m_out += L',';
            first = false;
            writeQuoted(key);
            m_out += L':';
            if (!write(entry, depth))
                return false;
        }
        m_out += L'}';
        return true;
    }

    bool writeArray(const VariantArray& array, unsigned depth)
    {
        m_out += L'[';
        bool first = true;
        for (const Variant& element : array) {
            if (!first)
                m_out += L',';
            first = false;
            if (!write(element, depth))
                return false;
        }
        m_out += L']';
        return true;
    }

    std::wstring m_out;
};

} // namespace

String toHexText(const String& text)
{
    const std::wstring units = text.ToStdWstring();
    std::wstring out;
    out.reserve(units.size());
    for (const wchar_t ch : units) {
        switch (ch) {
        case L'"':
            out += L"\\\"";
            continue;
        case L'\\':
            out += L"\\\\";
            continue;
        case L'\t':
            out += L"\\t";
            continue;
        case L'\n':
            out += L"\\n";
            continue;
        case L'\r':
            out += L"\\r";
            continue;
        default:
            break;
        }
        const auto code = static_cast<std::uint32_t>(ch);
        if (code >= 32 && code <= 127) {
            out += ch;
            continue;
        }
        const Utf16Units utf16 = utf16Units(ch);
        for (int i = 0; i < utf16.count; ++i)
            appendUnicodeEscape(out, utf16.units[i]);
    }
    return String(out);
}

VariantScanStatus runVariantJsonScan(const wchar_t* first, const wchar_t* last, Variant& target)
{
    VariantBuilder builder(target);
    JsonScanner scanner([&builder, &scanner](JsonScanEvent event) { builder.receive(event, scanner); },
                        JsonTextBuffer::Growing);
    VariantScanStatus result;
    int stepResult = JsonScanner::StepOk;
    for (const wchar_t* p = first; p != last && stepResult == JsonScanner::StepOk; ++p) {
        if (*p == L'\n') {
            ++result.line;
            result.column = 0;
        } else if (*p != L'\r') {
            ++result.column;
        }
        // Lone surrogates and values beyond U+10FFFF have no UTF-8 form: they become U+FFFD.
        char bytes[4];
        const std::size_t count = writeUtf8Sequence(static_cast<char32_t>(static_cast<std::uint32_t>(*p)), bytes);
        for (std::size_t i = 0; i < count && stepResult == JsonScanner::StepOk; ++i)
            stepResult = scanner.step(static_cast<unsigned char>(bytes[i]));
        if (builder.failed())
            stepResult = JsonScanner::StepFailed;
    }
    // The end of the text flushes a number or word still pending.
    if (stepResult == JsonScanner::StepOk)
        stepResult = scanner.step(0);
    result.valueComplete = builder.rootFinished();
    const bool failed = stepResult != JsonScanner::StepOk || scanner.failed() || builder.failed();
    result.status = failed || !result.valueComplete ? JsonScanner::StepFailed : JsonScanner::StepOk;
    return result;
}

String VariantToJsonText(const Variant& value, bool* ok)
{
    JsonTextWriter writer;
    const bool written = writer.write(value, 0);
    if (ok != nullptr)
        *ok = written;
    return written ? writer.text() : String();
}

Variant ParseVariantText(const String& text, bool* ok)
{
    Variant result;
    const std::wstring units = text.ToStdWstring();
    const VariantScanStatus status = runVariantJsonScan(units.data(), units.data() + units.size(), result);
    if (ok != nullptr)
        *ok = status.status == 0;
    return result;
}

VariantMap parseVariantMap(const String& text, bool* ok)
{
    Variant result;
    const std::wstring units = text.ToStdWstring();
    const VariantScanStatus status = runVariantJsonScan(units.data(), units.data() + units.size(), result);
    VariantMap* map = result.asMap();
    const bool found = map != nullptr && status.valueComplete;
    if (ok != nullptr)
        *ok = found;
    return found ? std::move(*map) : VariantMap();
}

void Variant::serialize(Archive& archive)
{
    if (!archive.isLoading()) {
        bool ok = false;
        String text = VariantToJsonText(*this, &ok);
        if (!ok)
            throw ArchiveException(
                translate(L"Value of kind %1 has no text form to write").arg(static_cast<int>(m_kind)));
        archive.serializeText(text);
        return;
    }
    String text;
    archive.serializeText(text);
    if (text.empty()) {
        clear();
        return;
    }
    bool ok = false;
    Variant read = ParseVariantText(text, &ok);
    if (!ok)
        throw ArchiveException(translate(L"Not a value text: \"%1\"").arg(text));
    *this = std::move(read);
}

} // namespace kelm
