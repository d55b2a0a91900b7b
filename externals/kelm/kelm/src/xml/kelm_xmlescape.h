// The entity table of the designer's XML text: which characters are written as references
// and which references are read back. Only the built-in names and numeric references are
// known; any other "&name;" stays in the text as written.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace kelm {

// The names a reader knows.
enum class XmlEntityNames
{
    // The compact document's nine, in any letter case: amp, lt, gt, apos, quot, and nbsp
    // (a blank), tab, cr, lf.
    Document,
    // The text codec's, exact: the five XML names, nbsp (a blank), cr, lf, tab, dollar and
    // the Latin-1 names from iexcl (U+00A1) to yuml (U+00FF).
    Codec,
};

struct XmlReference
{
    char32_t character;
    std::size_t length;   // of the whole reference, "&" and ";" included
};

// The reference at the start of text (which starts with "&"): a known name, or a decimal
// ("&#65;") or hexadecimal ("&#x41;", lower-case x) number of a character (not 0, not a
// surrogate, not beyond U+10FFFF). Nothing for anything else, which then stays as written.
std::optional<XmlReference> readXmlReference(std::string_view text, XmlEntityNames names);
std::optional<XmlReference> readXmlReference(std::wstring_view text, XmlEntityNames names);

// Replaces the double quote, ampersand, apostrophe, less-than and greater-than signs by their
// names, and every other control character than TAB, LF and CR and every character above
// U+007F by "&#x", upper-case hexadecimal digits and ";". Characters in keep stay as they are.
String xmlEscape(const String& text, std::wstring_view keep = {});

// Decodes the references readXmlReference knows in the codec's table, left to right, each
// once; any other "&" stays.
String xmlUnescape(const String& text);

} // namespace kelm
