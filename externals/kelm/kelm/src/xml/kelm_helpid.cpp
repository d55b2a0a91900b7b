/*
 * Fills a registry of help entries from XML and looks them up by id. loadHelpTexts chooses the
 * source bytes, HelpIdRegistry::loadXml turns them into a String, and HelpXmlParser parses that
 * into itself and passes each item to HelpIdRegistry::add. add() merges into an entry that exists
 * already, which is how an entry made blank by findOrInsert later receives its texts at the same
 * address. helpEntryForId and findHelpEntry use the registry of instance(), while loads work on
 * the one they are given.
 */
#include "xml/kelm_helpid.h"

#include "base/kelm_narrowcast.h"
#include "base/kelm_stringarg.h"
#include "system/kelm_fileio.h"
#include "system/kelm_path.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_xmlcodec.h"

#include <array>
#include <string_view>
#include <utility>

namespace kelm {

namespace {

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// The element names of help XML; codes 1 to 3 name no value of an item.
enum class HelpElement { None, Resources, Id, Item, Title, Tip, Status, Help, Context };

// The match is exact, case included: "tip" gives Tip, while "Tip" gives None, and parse() then
// skips that element.
HelpElement helpElementOf(const String& name)
{
    static constexpr std::array<std::pair<std::wstring_view, HelpElement>, 8> Table = {{
        {L"resources", HelpElement::Resources},
        {L"id", HelpElement::Id},
        {L"item", HelpElement::Item},
        {L"title", HelpElement::Title},
        {L"tip", HelpElement::Tip},
        {L"status", HelpElement::Status},
        {L"help", HelpElement::Help},
        {L"context", HelpElement::Context},
    }};
    const std::wstring_view text(name.wc_str(), name.length());
    for (const auto& [elementName, element] : Table)
        if (elementName == text)
            return element;
    return HelpElement::None;
}

// The text nodes in document order, "\n" for each "br", nested elements by the same rule.
void collectText(const DomComposite& element, String& out)
{
    // Appends to out without clearing it, which the recursion needs; callers clear it first. CDATA
    // and comment nodes answer neither asText() nor asElement() and add nothing.
    for (const auto& child : element.children()) {
        if (const DomText* text = child->asText()) {
            out += text->text();
        } else if (const DomElement* nested = child->asElement()) {
            if (nested->name() == L"br")
                out += L'\n';
            else
                collectText(*nested, out);
        }
    }
}

// Only the text nodes directly under the element pass the hook, so markup is never translated.
void translateDirectTexts(DomElement& element)
{
    // Each text node is a lookup of its own: a tip broken by one "br" asks translate() for two
    // separate strings, not for the joined one. Text inside nested elements stays as it is.
    for (const auto& child : element.children())
        if (DomText* text = child->asText())
            text->setText(translate(text->text()));
}

String contentAsXml(const DomElement& element)
{
    XmlCodec codec;
    String out;
    codec.writeChildrenToString(element, out);
    return out;
}

// Accepts one optional sign and then at least one digit from 0 to 9: "12", "+12" and "-5" pass,
// while "", "-", "1 2" and "0x10" fail. The size of the number is not checked here.
bool isDecimalNumber(std::wstring_view text)
{
    if (!text.empty() && (text.front() == L'+' || text.front() == L'-'))
        text.remove_prefix(1);
    if (text.empty())
        return false;
    for (const wchar_t ch : text)
        if (ch < L'0' || ch > L'9')
            return false;
    return true;
}

// The whole text, white space around it aside, must be the number: the number reader alone
// would take "12x" as 12.
std::int32_t readContext(const String& text)
{
    // Trimmed on a copy, so that the exception quotes the text as it was passed in.
    String trimmed = text;
    trimmed.Trim(true).Trim(false);
    if (!isDecimalNumber(std::wstring_view(trimmed.wc_str(), trimmed.length())))
        throw BadStringConversion(
            translate(L"Converting: \"%1\" to type: %2").arg(text).arg(compilerTypeName<std::int32_t>()));
    return StringToInt32(trimmed, nullptr, 10);
}

// A file of nothing but white space, after a byte-order mark, holds no texts: it is as empty
// as no file at all, and taking it would only lose the built-in texts.
bool holdsText(std::string_view bytes)
{
    // The mark is taken off first, because its bytes are not blanks: a file of the mark and two
    // newlines would otherwise count as text. Empty input gives false.
    if (bytes.starts_with(Utf8ByteOrderMark))
        bytes.remove_prefix(Utf8ByteOrderMark.size());
    return bytes.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

} // namespace

// ---- HelpIdRegistry ----

HelpIdRegistry& HelpIdRegistry::instance()
{
    static HelpIdRegistry registry;
    return registry;
}

void HelpIdRegistry::loadXml(const char* first, const char* last)
{
    std::string_view bytes;
    // A null start or a range that does not run forward is taken as empty text instead of being
    // measured.
    if (first != nullptr && last > first)
        bytes = std::string_view(first, static_cast<std::size_t>(last - first));
    // Editors on Windows start a UTF-8 file with a byte-order mark, which is no XML text.
    if (bytes.starts_with(Utf8ByteOrderMark))
        bytes.remove_prefix(Utf8ByteOrderMark.size());
    HelpXmlParser parser(*this, String::fromUtf8(bytes.data(), bytes.size()));
    parser.parse();
}

// The entry comes by value so its strings can be moved into the map. Merging example: a stored
// title "Save" with context 12, given an entry with an empty title, the tip "Save file" and
// context -1, keeps title and context and gains the tip. A load can therefore replace a text but
// not blank it.
HelpIdData& HelpIdRegistry::add(const std::string& id, HelpIdData entry)
{
    entry.id = id;
    const auto found = m_entries.find(id);
    if (found == m_entries.end()) {
        // Refused before anything is inserted, so the map is unchanged when this throws.
        if (m_rejectNewIds)
            throw Exception(translate(L"Help ID '%0' is invalid").arg(String::fromUtf8(id)));
        return m_entries.emplace(id, std::move(entry)).first->second;
    }
    HelpIdData& stored = found->second;
    for (auto field : {&HelpIdData::title, &HelpIdData::tip, &HelpIdData::status, &HelpIdData::help})
        if (!(entry.*field).empty())
            stored.*field = std::move(entry.*field);
    // 0 counts as a real context number; only negative values, such as the default -1, leave the
    // stored one alone.
    if (entry.context >= 0)
        stored.context = entry.context;
    return stored;
}

HelpIdData* HelpIdRegistry::find(std::string_view id)
{
    const auto found = m_entries.find(id);
    return found != m_entries.end() ? &found->second : nullptr;
}

const HelpIdData* HelpIdRegistry::find(std::string_view id) const
{
    const auto found = m_entries.find(id);
    return found != m_entries.end() ? &found->second : nullptr;
}

HelpIdData& HelpIdRegistry::findOrInsert(std::string_view id)
{
    // The map's transparent comparison accepts the string_view directly; a std::string is built
    // only when an entry has to be inserted. Inserting into a std::map leaves references to its
    // other entries valid.
    auto found = m_entries.find(id);
    if (found == m_entries.end())
        found = m_entries.emplace(std::string(id), HelpIdData{}).first;
    HelpIdData& entry = found->second;
    // Also covers the entry just inserted, whose id is still empty at this point.
    if (entry.id.empty())
        entry.id = std::string(id);
    return entry;
}

// Unlike findHelpEntry, a miss adds nothing to the registry.
HelpIdData& helpEntryForId(std::string_view id)
{
    HelpIdData* entry = HelpIdRegistry::instance().find(id);
    if (entry == nullptr)
        throw HelpIdNotFoundException(
            translate(L"Help ID not found: %0").arg(String::fromUtf8(id.data(), id.size())));
    return *entry;
}

HelpIdData& findHelpEntry(std::string_view id)
{
    return HelpIdRegistry::instance().findOrInsert(id);
}

// ---- HelpXmlParser ----

HelpXmlParser::HelpXmlParser(HelpIdRegistry& registry, const String& text) : m_registry(registry), m_text(text) {}

void HelpXmlParser::parse()
{
    XmlCodec codec;
    // The parser is itself the Dom that receives the document, so document() below reads what this
    // call built.
    const DomParseResult parsed = codec.parseString(*this, m_text);
    if (!parsed.ok)
        throw Exception(translate(L"Failed to parse help xml line %0 col %1").arg(parsed.line).arg(parsed.column));

    DomElement* resources = document().findChildElement(L"resources");
    if (resources == nullptr)
        throw Exception(translate(L"Failed to parse help xml: resources section not found"));

    bool found = false;
    const String& translateText = resources->attribute(L"translate", &found);
    // Translation is on unless the attribute turns it off, and StringToBool runs only when the
    // attribute is there.
    const bool translateTexts = !found || StringToBool(translateText);

    for (const auto& node : resources->children()) {
        DomElement* item = node->asElement();
        if (item == nullptr || item->name() != L"item")
            continue;
        // Fresh for each item: values the item leaves out stay empty, or -1 for the context, which
        // add() reads as "keep what is stored".
        HelpIdData entry;
        bool hasId = false;
        const String& id = item->attribute(L"id", &hasId);
        if (!hasId)
            throw Exception(translate(L"Help system parse error: <item> is missing id attibute"));

        for (const auto& valueNode : item->children()) {
            DomElement* value = valueNode->asElement();
            if (value == nullptr)
                continue;
            const HelpElement element = helpElementOf(value->name());
            if (element == HelpElement::None)
                continue;
            // Changes the document's own text nodes, so it must come before the switch, where the
            // values are collected from them.
            if (translateTexts)
                translateDirectTexts(*value);
            switch (element) {
            case HelpElement::Title:
                // Cleared so that a repeated element replaces the earlier one: titles "A" and "B"
                // in one item give "B", not "AB".
                entry.title.clear();
                collectText(*value, entry.title);
                break;
            case HelpElement::Tip:
                entry.tip.clear();
                collectText(*value, entry.tip);
                break;
            case HelpElement::Status:
                entry.status.clear();
                collectText(*value, entry.status);
                break;
            case HelpElement::Help:
                entry.help = contentAsXml(*value);
                break;
            case HelpElement::Context: {
                String text;
                collectText(*value, text);
                entry.context = readContext(text);
                break;
            }
            // These names are in the table but carry no value within an item, so such a child
            // leaves the entry unchanged.
            case HelpElement::None:
            case HelpElement::Resources:
            case HelpElement::Id:
            case HelpElement::Item:
                break;
            }
        }
        // An id that occurs twice is merged, with the later non-empty texts winning. While
        // rejectNewIds is set, an unknown id throws here and the items after it are not read.
        m_registry.add(id.toUtf8(), std::move(entry));
    }
}

// ---- Start-up load ----

void loadHelpTexts(std::span<const std::uint8_t> builtInBytes, const String& programFolder,
                   HelpIdRegistry& registry)
{
    if (builtInBytes.empty())
        throw ResourceNotFoundException(translate(L"Could not load help resource"));
    // Copied into a string of its own, because the override may take its place below.
    std::string text(reinterpret_cast<const char*>(builtInBytes.data()), builtInBytes.size());
    // An override beside the program replaces the built-in texts as a whole; an empty, blank
    // or unreadable one leaves them.
    std::string override = ReadFileBytes(JoinPath(programFolder, L"help.xml"));
    if (holdsText(override))
        text = std::move(override);
    // The pointers refer to text, which outlives the call. An override that holds text but does
    // not parse throws from here; the built-in texts are not tried in its place.
    registry.loadXml(text.data(), text.data() + text.size());
}

} // namespace kelm
