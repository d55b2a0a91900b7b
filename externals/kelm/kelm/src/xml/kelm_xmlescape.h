// The entity table of the designer's XML text: which characters are written as references
// and which references are read back. The table holds the HTML 4.01 character entity names
// with "dollar" and "apos"; "nbsp" is the ordinary blank in this designer's files, not
// U+00A0. Any other "&name;" stays in the text as written.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace kelm {

// The names a reader knows.
enum class XmlEntityNames
{
    // The compact document's nine, in any letter case: amp, lt, gt, apos, quot, and nbsp
    // (a blank), tab, cr, lf.
    Document,
    // The entity table's, exact.
    Table,
    // The text codec's, exact: the table's, and tab, cr and lf, by which the codec carries
    // TAB, LF and CR through its blank collapsing.
    Codec,
};

struct XmlEntity
{
    std::string_view name;
    char32_t character;
};

// The table in its order: quot, dollar, amp, apos, lt, gt, nbsp, then HTML 4.01's Latin-1,
// symbol and Greek, and special character lists without the names already given. Where a
// character or a name repeats, the first row wins.
std::span<const XmlEntity> xmlEntityTable();

struct XmlReference
{
    char32_t character;
    std::size_t length;   // of the whole reference, "&" and ";" included
};

// Whether a character reference may name the character: every code point up to U+10FFFF
// but 0 and the surrogates. The control characters and U+FFFE and U+FFFF are taken, although
// XML does not allow them, because the writers here have always written them as references
// and files keep them. A reference to anything else names no character:
// it stays in the text as written, so that no reader hands on a NUL, which cuts a text short
// wherever it becomes a C string, or a lone surrogate.
constexpr bool isReferableCharacter(char32_t c) noexcept
{
    return c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The reference at the start of text (which starts with "&"): a known name, or a decimal
// ("&#65;") or hexadecimal ("&#x41;", lower-case x) number of a referable character.
// Nothing for anything else, which then stays as written.
std::optional<XmlReference> readXmlReference(std::string_view text, XmlEntityNames names);
std::optional<XmlReference> readXmlReference(std::wstring_view text, XmlEntityNames names);

// Replaces the double quote, ampersand, apostrophe, less-than and greater-than signs, every
// control character (DEL included) other than TAB, LF and CR, and every character above
// U+007F: by the
// table's reference where it has one ("&euro;"), else by "&#x", upper-case hexadecimal digits
// and ";". Characters in keep stay as they are. A character above U+FFFF is one unit of a
// String and one reference.
String xmlEscape(const String& text, std::wstring_view keep = {});

// One pass, left to right: from each "&" to the next ";" is one reference, decoded when it
// is the number of a referable character or a name of names, else copied as written; an "&"
// without a ";" after it ends the pass with the rest copied. Decoded text is never read
// again. Every text escaped comes back as itself but for the characters no reference may
// name (0, surrogates): those come back as the references xmlEscape wrote.
String xmlUnescape(const String& text, XmlEntityNames names = XmlEntityNames::Table);

// The text with the "&" of every numeric reference that names no referable character
// written as "&amp;", for a reader of markup that would decode it anyway (the HTML views):
// it then shows the reference as written. Other references and text are left as they are.
String protectUnreferableReferences(const String& markup);

} // namespace kelm
