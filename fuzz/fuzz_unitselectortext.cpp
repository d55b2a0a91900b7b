// Text a user types into the unit selector, through its typed-text rule and its completion
// row filter over the built-in units, and any texts as a quantity and units of the units
// overview. The first byte chooses: bit 0 accepts unknown units, bit 1 the overview route.
// - The typed text selects the empty unit, a known unit by its own identifier, the typed
//   identifier when unknown units are accepted, or the previous unit; nothing throws.
// - The row filter keeps no unit none of whose unit id, quantity id and name starts with the
//   text (ASCII letters compared without their case), and always keeps the no-unit row.
// - The overview, wrapped in a root element, parses as well-formed XML once its own line
//   breaks ("<br>") are closed and the named references it writes are spelled as numbers
//   (those of control characters, which HTML takes and XML does not, as U+FFFD): no inserted
//   text adds or breaks markup.
#include "fuzz_support.h"

#include "rules/channeleditors_unitselectorrules.h"

#include "xml/kelm_xmlescape.h"

#include <wx/init.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

using kelm::String;
using kelm::units::Unit;
using kelm::units::UnitID;
using kelm::units::UnitsModel;

namespace {

// 'A'..'Z' to 'a'..'z', as the filter compares; anything else stays.
std::wstring lowerAscii(const String& text)
{
    std::wstring out = text.ToStdWstring();
    for (wchar_t& c : out)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return out;
}

bool startsWithLower(const String& text, const std::wstring& prefix)
{
    return lowerAscii(text).compare(0, prefix.size(), prefix) == 0 && text.size() >= prefix.size();
}

void checkTypedText(const String& typed, bool accept)
{
    const UnitsModel& units = kelm::units::builtinUnits();
    const UnitID current(L"speed:km/h");
    const UnitID result = vlx::unitFromTypedText(units, typed, current, accept);
    const Unit* found = units.findUnit(result);
    const bool known = found != nullptr && found->id == result;
    const bool asTyped = accept && result == UnitID(typed);
    if (typed.empty())
        FUZZ_CHECK(result.isEmpty(), "an empty text selects no unit");
    else
        FUZZ_CHECK(known || asTyped || result == current,
                   "typed " + fuzz::hex(typed.ToStdWstring()) + " gave " + result.toString().toUtf8());
    if (!accept && !typed.empty())
        FUZZ_CHECK(known || result == current, "an unknown unit kept without accepting unknown units");
    // The field and its tool tip have a text for whatever was selected.
    static_cast<void>(vlx::unitFieldText(units, result));
    static_cast<void>(vlx::unitToolTip(units, result));

    const std::wstring prefix = lowerAscii(typed);
    FUZZ_CHECK(vlx::completionRowPasses(vlx::UnitsAutoCompleteModelItem{}, typed), "the no-unit row always stays");
    for (const kelm::units::UnitQuantity* quantity : units) {
        for (const Unit& unit : quantity->units) {
            if (!vlx::completionRowPasses(vlx::UnitsAutoCompleteModelItem{&unit}, typed) || typed.empty())
                continue;
            FUZZ_CHECK(startsWithLower(unit.id.unit, prefix) || startsWithLower(unit.id.quantity, prefix) ||
                           startsWithLower(unit.name, prefix),
                       "kept " + unit.id.toString().toUtf8() + " for " + fuzz::hex(typed.ToStdWstring()));
        }
    }
}

// The length of "&#x" hexadecimal digits ";" at the start of text; 0 when it is none.
std::size_t numberReferenceLength(std::wstring_view text)
{
    if (text.size() < 4 || text.compare(0, 3, L"&#x") != 0)
        return 0;
    std::size_t at = 3;
    while (at < text.size() && std::iswxdigit(text[at]))
        ++at;
    return at > 3 && at < text.size() && text[at] == L';' ? at + 1 : 0;
}

// The overview's own void element closed, and each named reference its escaping wrote
// spelled as the number XML knows.
std::wstring asXml(const String& html)
{
    const std::wstring text = html.ToStdWstring();
    std::wstring out;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, 4, L"<br>") == 0) {
            out += L"<br/>";
            at += 4;
            continue;
        }
        if (text[at] == L'&') {
            const std::wstring_view rest(text.data() + at, text.size() - at);
            if (const auto reference = kelm::readXmlReference(rest, kelm::XmlEntityNames::Table)) {
                // A control character is no character of XML, though HTML shows its reference:
                // it stays a reference, to the replacement character.
                const auto code = static_cast<std::uint32_t>(reference->character);
                const bool xmlChar = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code != 0xFFFE && code != 0xFFFF);
                out += L"&#" + std::to_wstring(xmlChar ? code : 0xFFFDu) + L";";
                at += reference->length;
                continue;
            }
            // A number no character has (0, a surrogate): still a reference, never markup.
            if (const std::size_t end = numberReferenceLength(rest); end != 0) {
                out += L"&#65533;";
                at += end;
                continue;
            }
        }
        out += text[at++];
    }
    return out;
}

void checkOverview(fuzz::Input& input)
{
    const auto someText = [&input] { return String::fromUtf8(input.text(40)); };
    UnitsModel units;
    kelm::units::UnitQuantity* quantity = units.addQuantity(someText(), someText());
    const std::size_t count = input.below(4);
    for (std::size_t n = 0; n < count; ++n) {
        Unit unit(someText(), someText(), someText(), 1, 0);
        std::vector<String> aliases;
        for (std::size_t a = input.below(3); a > 0; --a)
            aliases.push_back(someText());
        quantity->addUnit(Unit(unit, aliases));
    }
    const String application = someText();
    for (const bool coloured : {false, true}) {
        const std::optional<vlx::UnitsOverviewColours> colours =
            coloured ? std::optional(vlx::UnitsOverviewColours{someText(), someText(), someText(), someText()}) : std::nullopt;
        const String html = vlx::unitsOverviewHtml(units, application, colours);
        const std::wstring xml = L"<root>" + asXml(html) + L"</root>";
        const wxString text(xml);
        wxStringInputStream stream(text);
        wxXmlDocument document;
        const wxLogNull quiet;
        FUZZ_CHECK(document.Load(stream), "not well-formed: " + String(xml).toUtf8().substr(0, 400));
        FUZZ_CHECK(!coloured || html.find(L"bgcolor=\"") != String::npos, "the coloured form names its colours");
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        selectedSeed(0, "km"),
        selectedSeed(1, "furlongs"),
        selectedSeed(0, "speed:km/h"),
        selectedSeed(1, "a:b:c:d"),
        selectedSeed(0, ""),
        selectedSeed(0, "\xF0\x9F\x98\x80:\xC2\xB0" "C"),
        selectedSeed(2, "\x05q<1>\x06Q & A\x02\x04<b>\x03it's\x02u1\x01\x02x&\x03Mill\x07#FFFFFF"),
        selectedSeed(3, "\x03\xC2\xB5s\x00\x01\x02\x05\"'<>&"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const wxInitializer toolkit;
    fuzz::Input input(data, size);
    const std::uint8_t choice = input.byte();
    if ((choice & 2) != 0) {
        checkOverview(input);
        return 0;
    }
    checkTypedText(String::fromUtf8(fuzz::Input::asText(input.rest())), (choice & 1) != 0);
    return 0;
}
