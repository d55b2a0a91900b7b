#include "xml/kelm_xmlescape.h"

#include "base/kelm_utf8.h"

#include <array>
#include <cstdint>
#include <string>

namespace kelm {

namespace {

// A reference longer than this is no reference (and stays as written): the longest name has
// 6 letters, so only numbers padded with dozens of zeros reach it.
constexpr std::size_t MaxReferenceLength = 72;

struct Entity
{
    std::string_view name;
    char32_t character;
};

constexpr std::array<Entity, 9> DocumentEntities = {{
    {"amp", '&'},
    {"lt", '<'},
    {"gt", '>'},
    {"apos", '\''},
    {"quot", '"'},
    {"nbsp", ' '},
    {"tab", '\t'},
    {"cr", '\r'},
    {"lf", '\n'},
}};

// From U+00A1; "nbsp" is not among them: it is a blank in this designer's files, not U+00A0,
// and the names above are looked up first.
constexpr std::array<std::string_view, 95> Latin1Names = {
    "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",
    "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34",
    "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave",
    "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve",
    "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",
    "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",
    "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
    "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};
constexpr char32_t FirstLatin1Name = 0xA1;

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowered(a[i]) != lowered(b[i]))
            return false;
    return true;
}

std::optional<char32_t> namedCharacter(std::string_view name, XmlEntityNames names)
{
    for (const Entity& entity : DocumentEntities) {
        const bool anyCase = names == XmlEntityNames::Document;
        if (anyCase ? equalsIgnoringCase(entity.name, name) : entity.name == name)
            return entity.character;
    }
    if (names == XmlEntityNames::Document)
        return std::nullopt;
    if (name == "dollar")
        return U'$';
    for (std::size_t i = 0; i < Latin1Names.size(); ++i)
        if (Latin1Names[i] == name)
            return static_cast<char32_t>(FirstLatin1Name + i);
    return std::nullopt;
}

int digitValue(std::uint32_t c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = static_cast<int>(c - '0');
    else if (c >= 'a' && c <= 'f')
        value = static_cast<int>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        value = static_cast<int>(c - 'A' + 10);
    return value < base ? value : -1;
}

std::optional<char32_t> numericCharacter(const auto& digits, int base)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const auto unit : digits) {
        const int digit = digitValue(static_cast<std::uint32_t>(unit), base);
        if (digit < 0)
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > MaxCodePoint)
            return std::nullopt;
    }
    const auto character = static_cast<char32_t>(value);
    if (character == 0 || !isUtf8Encodable(character))
        return std::nullopt;
    return character;
}

template <class Char>
std::optional<XmlReference> readReference(std::basic_string_view<Char> text, XmlEntityNames names)
{
    if (text.empty() || text[0] != '&')
        return std::nullopt;
    const std::size_t semicolon = text.substr(0, MaxReferenceLength).find(static_cast<Char>(';'));
    if (semicolon == std::basic_string_view<Char>::npos || semicolon < 2)
        return std::nullopt;
    const std::basic_string_view<Char> body = text.substr(1, semicolon - 1);
    std::optional<char32_t> character;
    if (body[0] == '#') {
        if (body.size() > 1 && body[1] == 'x')
            character = numericCharacter(body.substr(2), 16);
        else
            character = numericCharacter(body.substr(1), 10);
    } else {
        std::string name;
        for (const Char unit : body) {
            if (static_cast<std::uint32_t>(unit) >= 0x80)
                return std::nullopt;
            name += static_cast<char>(unit);
        }
        character = namedCharacter(name, names);
    }
    if (!character)
        return std::nullopt;
    return XmlReference{*character, semicolon + 1};
}

std::string_view entityName(char32_t c)
{
    switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return {};
    }
}

bool needsEscape(char32_t c)
{
    return !entityName(c).empty() || (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F || c > 0x7F;
}

} // namespace

std::optional<XmlReference> readXmlReference(std::string_view text, XmlEntityNames names)
{
    return readReference(text, names);
}

std::optional<XmlReference> readXmlReference(std::wstring_view text, XmlEntityNames names)
{
    return readReference(text, names);
}

String xmlEscape(const String& text, std::wstring_view keep)
{
    static constexpr wchar_t HexDigits[] = L"0123456789ABCDEF";
    const std::wstring& units = text.ToStdWstring();
    std::wstring out;
    out.reserve(units.size());
    for (const wchar_t unit : units) {
        const auto c = static_cast<char32_t>(static_cast<std::uint32_t>(unit));
        if (!needsEscape(c) || keep.find(unit) != std::wstring_view::npos) {
            out += unit;
            continue;
        }
        if (const std::string_view name = entityName(c); !name.empty()) {
            out.append(name.begin(), name.end());
            continue;
        }
        std::wstring digits;
        for (std::uint32_t value = c; value != 0 || digits.empty(); value >>= 4)
            digits.insert(digits.begin(), HexDigits[value & 0xF]);
        out += L"&#x" + digits + L";";
    }
    return String(out);
}

String xmlUnescape(const String& text)
{
    const std::wstring& units = text.ToStdWstring();
    if (units.find(L'&') == std::wstring::npos)
        return text;
    std::wstring out;
    out.reserve(units.size());
    const std::wstring_view view(units);
    for (std::size_t at = 0; at < view.size();) {
        if (view[at] == L'&') {
            const std::optional<XmlReference> reference = readXmlReference(view.substr(at), XmlEntityNames::Codec);
            if (reference) {
                out += static_cast<wchar_t>(reference->character);
                at += reference->length;
                continue;
            }
        }
        out += view[at++];
    }
    return String(out);
}

} // namespace kelm
