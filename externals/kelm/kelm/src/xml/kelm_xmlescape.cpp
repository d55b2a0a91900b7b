/*
 * Turns characters into XML references and back, for narrow and wide text. Names come from a fixed
 * table, indexed once in both directions, and from two short lists; which of them apply depends on
 * the XmlEntityNames value the caller passes. Reading runs through one path: the text between "&"
 * and ";" is taken as a number or a name, and what cannot be read yields nothing, so that callers
 * can leave it as written. The whole-text functions copy unchanged runs in one piece and return
 * their argument when there is nothing to change. They share no state but the index, which is
 * constant once built.
 */
#include "xml/kelm_xmlescape.h"

#include "base/kelm_utf8.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace kelm {

namespace {

// A reference longer than this is no reference for readXmlReference (and stays as written):
// the longest name has 8 letters, so only numbers padded with dozens of zeros reach it.
constexpr std::size_t MaxReferenceLength = 72;

// Letter case matters here: "Alpha" is 913 and "alpha" is 945. "nbsp" stands for a plain space,
// 32, so it is only ever read: xmlEscape leaves spaces alone and writes U+00A0, which has no row,
// as "&#xA0;". A new row needs a larger array size, since surplus rows do not compile and a size
// too large leaves blank entries at the end.
constexpr std::array<XmlEntity, 254> EntityTable = {{
    {"quot", 34}, {"dollar", 36}, {"amp", 38}, {"apos", 39}, {"lt", 60}, {"gt", 62}, {"nbsp", 32},
    // Latin-1, from U+00A1 ("nbsp" is above).
    {"iexcl", 161}, {"cent", 162}, {"pound", 163}, {"curren", 164}, {"yen", 165}, {"brvbar", 166},
    {"sect", 167}, {"uml", 168}, {"copy", 169}, {"ordf", 170}, {"laquo", 171}, {"not", 172}, {"shy", 173},
    {"reg", 174}, {"macr", 175}, {"deg", 176}, {"plusmn", 177}, {"sup2", 178}, {"sup3", 179},
    {"acute", 180}, {"micro", 181}, {"para", 182}, {"middot", 183}, {"cedil", 184}, {"sup1", 185},
    {"ordm", 186}, {"raquo", 187}, {"frac14", 188}, {"frac12", 189}, {"frac34", 190}, {"iquest", 191},
    {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194}, {"Atilde", 195}, {"Auml", 196}, {"Aring", 197},
    {"AElig", 198}, {"Ccedil", 199}, {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202}, {"Euml", 203},
    {"Igrave", 204}, {"Iacute", 205}, {"Icirc", 206}, {"Iuml", 207}, {"ETH", 208}, {"Ntilde", 209},
    {"Ograve", 210}, {"Oacute", 211}, {"Ocirc", 212}, {"Otilde", 213}, {"Ouml", 214}, {"times", 215},
    {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219}, {"Uuml", 220}, {"Yacute", 221},
    {"THORN", 222}, {"szlig", 223}, {"agrave", 224}, {"aacute", 225}, {"acirc", 226}, {"atilde", 227},
    {"auml", 228}, {"aring", 229}, {"aelig", 230}, {"ccedil", 231}, {"egrave", 232}, {"eacute", 233},
    {"ecirc", 234}, {"euml", 235}, {"igrave", 236}, {"iacute", 237}, {"icirc", 238}, {"iuml", 239},
    {"eth", 240}, {"ntilde", 241}, {"ograve", 242}, {"oacute", 243}, {"ocirc", 244}, {"otilde", 245},
    {"ouml", 246}, {"divide", 247}, {"oslash", 248}, {"ugrave", 249}, {"uacute", 250}, {"ucirc", 251},
    {"uuml", 252}, {"yacute", 253}, {"thorn", 254}, {"yuml", 255},
    // Symbols and Greek.
    {"fnof", 402},
    {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917}, {"Zeta", 918},
    {"Eta", 919}, {"Theta", 920}, {"Iota", 921}, {"Kappa", 922}, {"Lambda", 923}, {"Mu", 924}, {"Nu", 925},
    {"Xi", 926}, {"Omicron", 927}, {"Pi", 928}, {"Rho", 929}, {"Sigma", 931}, {"Tau", 932},
    {"Upsilon", 933}, {"Phi", 934}, {"Chi", 935}, {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949}, {"zeta", 950},
    {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954}, {"lambda", 955}, {"mu", 956}, {"nu", 957},
    {"xi", 958}, {"omicron", 959}, {"pi", 960}, {"rho", 961}, {"sigmaf", 962}, {"sigma", 963}, {"tau", 964},
    {"upsilon", 965}, {"phi", 966}, {"chi", 967}, {"psi", 968}, {"omega", 969}, {"thetasym", 977},
    {"upsih", 978}, {"piv", 982},
    {"bull", 8226}, {"hellip", 8230}, {"prime", 8242}, {"Prime", 8243}, {"oline", 8254}, {"frasl", 8260},
    {"weierp", 8472}, {"image", 8465}, {"real", 8476}, {"trade", 8482}, {"alefsym", 8501},
    {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595}, {"harr", 8596}, {"crarr", 8629},
    {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658}, {"dArr", 8659}, {"hArr", 8660},
    {"forall", 8704}, {"part", 8706}, {"exist", 8707}, {"empty", 8709}, {"nabla", 8711}, {"isin", 8712},
    {"notin", 8713}, {"ni", 8715}, {"prod", 8719}, {"sum", 8721}, {"minus", 8722}, {"lowast", 8727},
    {"radic", 8730}, {"prop", 8733}, {"infin", 8734}, {"ang", 8736}, {"and", 8743}, {"or", 8744},
    {"cap", 8745}, {"cup", 8746}, {"int", 8747}, {"there4", 8756}, {"sim", 8764}, {"cong", 8773},
    {"asymp", 8776}, {"ne", 8800}, {"equiv", 8801}, {"le", 8804}, {"ge", 8805}, {"sub", 8834},
    {"sup", 8835}, {"nsub", 8836}, {"sube", 8838}, {"supe", 8839}, {"oplus", 8853}, {"otimes", 8855},
    {"perp", 8869}, {"sdot", 8901},
    {"lceil", 8968}, {"rceil", 8969}, {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 9001}, {"rang", 9002},
    {"loz", 9674}, {"spades", 9824}, {"clubs", 9827}, {"hearts", 9829}, {"diams", 9830},
    // Special characters ("quot", "amp", "lt" and "gt" are above).
    {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376}, {"circ", 710},
    {"tilde", 732}, {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205},
    {"lrm", 8206}, {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216}, {"rsquo", 8217},
    {"sbquo", 8218}, {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224},
    {"Dagger", 8225}, {"permil", 8240}, {"lsaquo", 8249}, {"rsaquo", 8250}, {"euro", 8364},
}};

// The compact document's names, read in any letter case.
constexpr std::array<XmlEntity, 9> DocumentEntities = {{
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

// The codec's names beside the table's.
constexpr std::array<XmlEntity, 3> CodecEntities = {{
    {"tab", '\t'},
    {"cr", '\r'},
    {"lf", '\n'},
}};

// EntityTable indexed both ways, so that neither escaping nor reading has to search its rows. The
// extra names of DocumentEntities and CodecEntities are not in it.
struct EntityMaps
{
    std::unordered_map<char32_t, std::wstring> references;   // code to "&name;"
    // The transparent std::less<> lets find take a string_view without building a std::string for
    // each look-up.
    std::map<std::string, char32_t, std::less<>> codes;       // name to code

    EntityMaps()
    {
        for (const XmlEntity& entity : EntityTable) {
            std::wstring reference = L"&";
            reference.append(entity.name.begin(), entity.name.end());
            reference += L';';
            // try_emplace keeps the first entry, so if two rows shared a code, the earlier name
            // would be the one written, while both names could still be read.
            references.try_emplace(entity.character, std::move(reference));
            codes.try_emplace(std::string(entity.name), entity.character);
        }
    }
};

const EntityMaps& entityMaps()
{
    // Built on the first call, which C++ makes happen once even when several threads arrive
    // together; the references handed out stay valid until the program ends.
    static const EntityMaps maps;
    return maps;
}

// Folds ASCII letters only and ignores the locale, so bytes of 0x80 and above compare as they are.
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

// Document looks in its own nine names alone, in any letter case, so "&LT;" is read but "&alpha;"
// is not. Other values look in the table with exact case, and Codec then tries its three
// additional names.
std::optional<char32_t> namedCharacter(std::string_view name, XmlEntityNames names)
{
    if (names == XmlEntityNames::Document) {
        for (const XmlEntity& entity : DocumentEntities)
            if (equalsIgnoringCase(entity.name, name))
                return entity.character;
        return std::nullopt;
    }
    const auto& codes = entityMaps().codes;
    if (const auto found = codes.find(name); found != codes.end())
        return found->second;
    if (names == XmlEntityNames::Codec)
        for (const XmlEntity& entity : CodecEntities)
            if (entity.name == name)
                return entity.character;
    return std::nullopt;
}

// The value of one digit, or -1 when it is none in that base: "a" gives 10, which passes for base
// 16 and is refused for base 10.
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

// A number that names no referable character reads as nothing: such a reference stays as
// written.
std::optional<char32_t> numericCharacter(const auto& digits, int base)
{
    // "&#;" and "&#x;" arrive here without digits; without this test they would read as character
    // 0.
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const auto unit : digits) {
        const int digit = digitValue(static_cast<std::uint32_t>(unit), base);
        if (digit < 0)
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Tested after each digit rather than at the end, so value stays small however many digits
        // follow and cannot wrap round to a valid code. Leading zeros do no harm.
        if (value > MaxCodePoint)
            return std::nullopt;
    }
    const auto character = static_cast<char32_t>(value);
    if (!isReferableCharacter(character))
        return std::nullopt;
    return character;
}

// The character of the text between "&" and ";".
template <class Char>
std::optional<char32_t> referencedCharacter(std::basic_string_view<Char> body, XmlEntityNames names)
{
    if (body.empty())
        return std::nullopt;
    // Only a small x marks a hexadecimal number. "#X41" goes to the decimal branch, where "X" is
    // no digit, and so reads as nothing.
    if (body[0] == '#') {
        if (body.size() > 1 && body[1] == 'x')
            return numericCharacter(body.substr(2), 16);
        return numericCharacter(body.substr(1), 10);
    }
    std::string name;
    name.reserve(body.size());
    for (const Char unit : body) {
        // Names are plain ASCII. The test must come before the cast to char, which could otherwise
        // cut a wide unit down to a letter and match a name by accident. A negative char becomes a
        // large number here and is refused too.
        if (static_cast<std::uint32_t>(unit) >= 0x80)
            return std::nullopt;
        name += static_cast<char>(unit);
    }
    return namedCharacter(name, names);
}

// Reads a reference at the very start of text. For "&lt;b" the semicolon is at 3, the body is
// "lt", and the result is "<" with a length of 4, the units the caller has to step over.
template <class Char>
std::optional<XmlReference> readReference(std::basic_string_view<Char> text, XmlEntityNames names)
{
    if (text.empty() || text[0] != '&')
        return std::nullopt;
    // The search sees the first 72 units only, so a lone "&" in a long text costs a short look and
    // not a scan to the end. The semicolon has to be among those units.
    const std::size_t semicolon = text.substr(0, MaxReferenceLength).find(static_cast<Char>(';'));
    // A semicolon at 1 is "&;", which has no body.
    if (semicolon == std::basic_string_view<Char>::npos || semicolon < 2)
        return std::nullopt;
    const std::optional<char32_t> character = referencedCharacter(text.substr(1, semicolon - 1), names);
    if (!character)
        return std::nullopt;
    return XmlReference{*character, semicolon + 1};
}

// Quotes, markup characters, control characters, DEL and everything beyond ASCII are written as
// references. Tab, line feed and carriage return stay as they are.
bool needsEscape(std::uint32_t c)
{
    switch (c) {
    case '"':
    case '&':
    case '\'':
    case '<':
    case '>': return true;
    case '\t':
    case '\n':
    case '\r': return false;
    default: return c < 0x20 || c >= 0x7F;
    }
}

} // namespace

// The view covers static storage and follows the order of the rows; it does not include the names
// of the two short lists.
std::span<const XmlEntity> xmlEntityTable()
{
    return EntityTable;
}

std::optional<XmlReference> readXmlReference(std::string_view text, XmlEntityNames names)
{
    return readReference(text, names);
}

std::optional<XmlReference> readXmlReference(std::wstring_view text, XmlEntityNames names)
{
    return readReference(text, names);
}

// Units found in keep pass through even when they would need escaping. For "a<b" with an empty
// keep, the "<" at 1 flushes "a", sets runStart to 2 and adds "&lt;"; the tail "b" follows after
// the loop.
String xmlEscape(const String& text, std::wstring_view keep)
{
    static constexpr wchar_t HexDigits[] = L"0123456789ABCDEF";
    const auto& references = entityMaps().references;
    const std::wstring& units = text.ToStdWstring();
    const std::wstring_view view(units);
    std::wstring out;
    out.reserve(units.size());
    std::size_t runStart = 0;
    for (std::size_t at = 0; at < view.size(); ++at) {
        const wchar_t unit = view[at];
        const auto c = static_cast<std::uint32_t>(unit);
        if (!needsEscape(c) || keep.find(unit) != std::wstring_view::npos)
            continue;
        out.append(view.substr(runStart, at - runStart));
        runStart = at + 1;
        // A name is preferred; a unit without one gets a hexadecimal number in capitals without
        // leading zeros.
        if (const auto found = references.find(static_cast<char32_t>(c)); found != references.end()) {
            out += found->second;
            continue;
        }
        std::wstring digits;
        // The lowest four bits come first, so each digit goes in front of those before it. The
        // test for empty digits gives the value 0 its one digit.
        for (std::uint32_t value = c; value != 0 || digits.empty(); value >>= 4)
            digits.insert(digits.begin(), HexDigits[value & 0xF]);
        out += L"&#x" + digits + L";";
    }
    // After any replacement runStart is at least 1, so 0 means that nothing was escaped and the
    // text can be returned as it came.
    if (runStart == 0)
        return text;
    out.append(view.substr(runStart));
    return String(out);
}

// Decodes in a single pass and never looks again at what it produced: "&amp;lt;" becomes "&lt;"
// and not "<". The 72-unit limit of readXmlReference does not apply here.
String xmlUnescape(const String& text, XmlEntityNames names)
{
    const std::wstring& units = text.ToStdWstring();
    if (units.find(L'&') == std::wstring::npos)
        return text;
    const std::wstring_view view(units);
    std::wstring out;
    out.reserve(units.size());
    std::size_t at = 0;
    while (at < view.size()) {
        const std::size_t ampersand = view.find(L'&', at);
        if (ampersand == std::wstring_view::npos)
            break;
        out.append(view.substr(at, ampersand - at));
        const std::size_t semicolon = view.find(L';', ampersand + 1);
        // Without a semicolon after this ampersand no later one can end a reference either; the
        // rest, from the ampersand on, is copied after the loop.
        if (semicolon == std::wstring_view::npos) {
            at = ampersand;
            break;
        }
        const std::wstring_view body = view.substr(ampersand + 1, semicolon - ampersand - 1);
        // A body that reads as no character is copied with its "&" and ";", and the search goes on
        // behind the semicolon in both cases.
        if (const std::optional<char32_t> character = referencedCharacter(body, names))
            out += static_cast<wchar_t>(*character);
        else
            out.append(view.substr(ampersand, semicolon + 1 - ampersand));
        at = semicolon + 1;
    }
    out.append(view.substr(std::min(at, view.size())));
    return String(out);
}

// Replaces the "&" of a numeric reference that numericCharacter refuses with "&amp;", so that it
// reads as literal text. "&#12z;" becomes "&amp;#12z;", as "z" is no decimal digit. Named
// references are not touched.
String protectUnreferableReferences(const String& markup)
{
    const std::wstring& units = markup.ToStdWstring();
    if (units.find(L"&#") == std::wstring::npos)
        return markup;
    const std::wstring_view view(units);
    std::wstring out;
    out.reserve(units.size());
    std::size_t at = 0;
    // The search resumes one unit on, not behind the semicolon, so a "&#" inside a refused body is
    // judged by itself: in "&#&#65;" the first is refused and the second is then tested with the
    // body "65".
    for (std::size_t ampersand = view.find(L"&#"); ampersand != std::wstring_view::npos;
         ampersand = view.find(L"&#", ampersand + 1)) {
        const std::size_t semicolon = view.find(L';', ampersand);
        if (semicolon == std::wstring_view::npos)
            break;
        // Whatever the letter case of the x, and whatever follows the digits: a reader that
        // decodes more forms than ours must not find a character where we find none.
        std::wstring_view body = view.substr(ampersand + 2, semicolon - ampersand - 2);
        int base = 10;
        if (!body.empty() && (body[0] == L'x' || body[0] == L'X')) {
            base = 16;
            body.remove_prefix(1);
        }
        if (numericCharacter(body, base))
            continue;
        out.append(view.substr(at, ampersand - at));
        out += L"&amp;";
        // Only the ampersand has been replaced; the "#" and what follows are copied with the next
        // run or the tail. This also makes at non-zero, which tells the test after the loop that
        // something changed.
        at = ampersand + 1;
    }
    if (at == 0)
        return markup;
    out.append(view.substr(at));
    return String(out);
}

} // namespace kelm
