// The character steps under the XML readers. The first byte chooses:
// - even: references. Every "&" of the text is read as a reference with both entity tables,
//   from bytes and from wide text (which must agree on ASCII text); what is read must be a
//   character XML may hold and end at the ";" it claims. xmlUnescape, with the table's names
//   and with the codec's, must undo xmlEscape, which writes the table's names, but for the
//   characters no reference may name, which come back as the references written for them.
// - odd: UTF-8. The parser framework's decodeUtf8, stepped over the bytes, must give the
//   code page decoder's text (one U+FFFD per maximal invalid part), and the C library's
//   decoder's on valid UTF-8; appendUtf8 must give back the bytes of what decoded cleanly.
#include "fuzz_support.h"
#include "fuzz_text.h"

#include "base/kelm_codepage.h"
#include "base/kelm_string.h"
#include "xml/kelm_parserutf8.h"
#include "xml/kelm_xmlescape.h"

#include <algorithm>
#include <optional>

namespace {

using kelm::XmlEntityNames;
using kelm::XmlReference;

std::string describe(const std::optional<XmlReference>& r)
{
    return r ? std::to_string(static_cast<std::uint32_t>(r->character)) + "/" + std::to_string(r->length) : "none";
}

template <class View>
void checkReference(View text, const std::optional<XmlReference>& r)
{
    if (!r)
        return;
    const auto code = static_cast<std::uint32_t>(r->character);
    FUZZ_CHECK(code != 0 && (code < 0xD800 || code > 0xDFFF) && code <= 0x10FFFF,
               "a reference reads as a character XML cannot hold: " + describe(r));
    FUZZ_CHECK(r->length >= 3 && r->length <= text.size() && text[r->length - 1] == ';',
               "a reference claims a length it does not have: " + describe(r));
}

void checkReferences(const std::string& bytes)
{
    const std::wstring wide = kelm::String::fromUtf8(bytes).ToStdWstring();
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    for (const XmlEntityNames names : {XmlEntityNames::Document, XmlEntityNames::Table, XmlEntityNames::Codec}) {
        for (std::size_t at = bytes.find('&'); at != std::string::npos; at = bytes.find('&', at + 1)) {
            const std::string_view narrowText = std::string_view(bytes).substr(at);
            const std::optional<XmlReference> narrow = kelm::readXmlReference(narrowText, names);
            checkReference(narrowText, narrow);
            if (ascii) {
                const std::wstring_view wideText = std::wstring_view(wide).substr(at);
                const std::optional<XmlReference> fromWide = kelm::readXmlReference(wideText, names);
                checkReference(wideText, fromWide);
                FUZZ_CHECK(describe(narrow) == describe(fromWide),
                           "bytes and wide text read a reference differently: " + std::string(narrowText.substr(0, 40)));
            }
        }
    }
    // Every character a reference may name comes back; the others as their references.
    const kelm::String text(wide);
    const kelm::String back = fuzz::readBackOfEscaped(text);
    const kelm::String escaped = kelm::xmlEscape(text);
    FUZZ_CHECK(kelm::xmlUnescape(escaped) == back, "unescaping does not undo escaping: " + escaped.toUtf8());
    FUZZ_CHECK(kelm::xmlUnescape(escaped, XmlEntityNames::Codec) == back,
               "the codec's names do not undo escaping: " + escaped.toUtf8());
    // Unescaping never lengthens a text: each reference gives at most one unit.
    const kelm::String unescaped = kelm::xmlUnescape(text);
    FUZZ_CHECK(unescaped.length() <= text.length(), "unescaping lengthens a text");
}

void checkUtf8(const std::string& bytes)
{
    std::wstring stepped;
    std::string reencoded;
    bool clean = true;
    kelm::parsers::ByteRange range{bytes.data(), bytes.data() + bytes.size()};
    while (range.current != range.end) {
        const char* before = range.current;
        char32_t code = 0xABCDEF;
        const bool ok = kelm::parsers::decodeUtf8(code, range);
        FUZZ_CHECK(range.current > before && range.current <= range.end && range.current - before <= 4,
                   "a step moves wrongly: " + fuzz::hex(bytes));
        if (ok) {
            FUZZ_CHECK(code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF), "a valid step gives no character");
            kelm::parsers::appendUtf8(code, reencoded);
            FUZZ_CHECK(reencoded.compare(reencoded.size() - (range.current - before), std::string::npos, before,
                                         range.current - before)
                           == 0,
                       "a decoded character encodes to other bytes: " + fuzz::hex(bytes));
        } else {
            clean = false;
            FUZZ_CHECK(code == U'\uFFFD' || (code == 0xABCDEF && range.current == range.end),
                       "an invalid step gives neither U+FFFD nor a cut short end: " + fuzz::hex(bytes));
        }
        stepped += ok ? static_cast<wchar_t>(code) : L'\uFFFD';
    }
    char32_t code = 1;
    FUZZ_CHECK(kelm::parsers::decodeUtf8(code, range) && code == 0, "the end does not read as 0");

    FUZZ_CHECK(kelm::codePageToWide(bytes.data(), bytes.size(), 65001) == stepped,
               "the code page decoder and decodeUtf8 disagree: " + fuzz::hex(bytes));
    if (clean) {
        const std::optional<std::wstring> strict = fuzz::strictUtf8(bytes);
        FUZZ_CHECK(strict && *strict == stepped, "decodeUtf8 accepts what the C library refuses: " + fuzz::hex(bytes));
        FUZZ_CHECK(reencoded == bytes, "clean UTF-8 does not encode back to itself: " + fuzz::hex(bytes));
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    const auto seed = &selectedSeed;
    return {seed(0, "&amp;&LT;&lt;&#65;&#x41;&#X41;&#x10FFFF;&#x110000;&#xD800;&#0;&nbsp;&iexcl;&yuml;&dollar;&TAB;&x"),
            seed(0, "a < b & c > \"d\" 'e' \x01\x7f\xc3\xa4\xf0\x9f\x98\x80"),
            seed(0, "&#99999999999999999999;&#;&#x;&amp"),
            // Named characters of the table, written raw and by name: Latin-1, Greek, symbols,
            // special characters.
            seed(0, "\xc3\xa9\xce\xb1\xe2\x82\xac\xe2\x86\x92\xc5\x92\xe2\x80\x94\xe2\x99\xa6\xc2\xa0 $"),
            seed(0, "&eacute;&alpha;&Omega;&euro;&rarr;&OElig;&mdash;&diams;&thetasym;&tab;&cr;&lf;&amp;lt;AT&T &amp;"),
            seed(1, "plain \xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80"),
            seed(1, "\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80\xff\xe2\x82"), seed(1, "\xf0\x9f\x98")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const bool utf8 = input.flag();
    const std::string bytes = fuzz::Input::asText(input.rest());
    if (utf8)
        checkUtf8(bytes);
    else
        checkReferences(bytes);
    return 0;
}
