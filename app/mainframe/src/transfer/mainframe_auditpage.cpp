/*
 * Builds a Mermaid flow graph of a setup's channels as one HTML string, writes it to a file named
 * after the setup and opens that file. Control runs from writeAuditReport, which picks the folder,
 * through writeAuditPage to auditPage, which walks the channels with writeChannel and writeInputs.
 * Both append to one shared PageWriter, which also hands out the node identifiers. Gauges and
 * inputs that are not channels are gathered in two ItemSets during the walk. Their node lines
 * follow after the last channel, so a gauge met from several channels gets one node line from its
 * set.
 */
#include "transfer/mainframe_auditpage.h"

#include "transfer/mainframe_shellopen.h"

#include "document/setup_node.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "system/kelm_atomicfile.h"
#include "system/kelm_path.h"
#include "system/kelm_winapiexception.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mainframe {

namespace {

using ItemPtr = kelm::RCPtr<SetupItem>;

constexpr std::uint16_t FirstInputReference = 1;
constexpr std::uint16_t LastInputReference = 64;
// A channel's source (its sensor), drawn apart from its inputs.
constexpr std::uint16_t SourceReference = 65;

bool resolves(const ItemPtr& item)
{
    return item && item->isAttached();
}

// Items kept at most once, in the order they were first added.
class ItemSet
{
public:
    void add(const ItemPtr& item)
    {
        // insert answers false for a pointer already seen, so a duplicate leaves the list and its
        // order untouched.
        if (m_seen.insert(item.get()).second)
            m_items.push_back(item);
    }
    const std::vector<ItemPtr>& items() const { return m_items; }

private:
    // Bare addresses work as keys because m_items holds an ItemPtr to each of these items, so no
    // address can be freed and reused while the set lives.
    std::unordered_set<const SetupItem*> m_seen;
    std::vector<ItemPtr> m_items;
};

// Label text made safe for a double-quoted Mermaid string inside an HTML <pre>.
std::string escaped(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        // One pass over the input, so the "&" and "#" that a replacement brings in are not escaped
        // again: a"b#c becomes a#quot;b#35;c. Bytes of multi-byte UTF-8 characters match no case
        // and are copied unchanged.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "#quot;"; break;
        // Mermaid reads "#...;" as a character code: a literal one is written as its code.
        case '#': out += "#35;"; break;
        case '\n':
        case '\r':
        case '\t': out += ' '; break;
        default: out += c;
        }
    }
    return out;
}

// The name as the ANSI code page holds it, back in UTF-8.
std::string ansiName(SetupItem& item)
{
    std::wstring name;
    item.getUtf16(VID_NAME, name);
    return kelm::String::fromCodePage(kelm::CodePage::Ansi, kelm::String(name).toAnsi()).toUtf8();
}

std::string units(SetupItem& item)
{
    std::string text;
    item.getUtf8(VID_UNITS, text);
    return text;
}

std::string label(SetupItem& item)
{
    std::string text = ansiName(item);
    const std::string itemUnits = units(item);
    // A name Oil with units bar gives "Oil [bar]"; without units the brackets are left out too.
    if (!itemUnits.empty())
        text += " [" + itemUnits + "]";
    return text;
}

// The first page above the gauge: its number, else its place among the pages; -1 outside
// every page.
long pageNumberOf(const SetupItem& gauge)
{
    // The search starts at the parent and stops at the first page, so with nested pages the
    // innermost one counts.
    for (ItemPtr at = gauge.parentItem(); at; at = at->parentItem()) {
        if (at->typeId() != TID_SCREEN_PAGES)
            continue;
        std::uint16_t number = 0;
        // The index below serves both when no number is stored and when reading it fails. The
        // number is unsigned, so a stored one cannot be mistaken for -1.
        if (at->hasValue(VID_IDNUM) && at->getValue(VID_IDNUM, &number, sizeof number))
            return number;
        return at->indexInGroup();
    }
    return -1;
}

class PageWriter
{
public:
    void line(const std::string& text)
    {
        m_page += text;
        m_page += '\n';
    }

    const std::string& id(const SetupItem& item)
    {
        // try_emplace adds an empty text for a new item, and size() already counts it: the first
        // item gets _1, the tenth _A, the seventeenth _11.
        const auto [at, added] = m_ids.try_emplace(&item);
        if (added) {
            char digits[20];
            std::snprintf(digits, sizeof digits, "_%X", static_cast<unsigned>(m_ids.size()));
            at->second = digits;
        }
        // References into an unordered_map survive rehashing, so edge can hold one identifier
        // while the other is being added.
        return at->second;
    }

    // open and close: "(" ")", "[" "]", "[/" "/]", "{{" "}}".
    void node(const SetupItem& item, const char* open, const std::string& text, const char* close)
    {
        line(id(item) + open + "\"" + escaped(text) + "\"" + close);
    }

    void edge(const SetupItem& from, const SetupItem& to) { line(id(from) + " --> " + id(to)); }

    // Moves the text out, so this has to be the last call on the writer.
    std::string take() { return std::move(m_page); }

private:
    std::string m_page;
    // Keyed by address, so the items must stay alive while the page is being written.
    std::unordered_map<const SetupItem*, std::string> m_ids;
};

void writeHeader(PageWriter& page)
{
    page.line("<!DOCTYPE html>");
    page.line("<html>");
    page.line("<head>");
    page.line("<meta charset=\"utf-8\">");
    page.line(std::string("<link rel=\"stylesheet\" type=\"text/css\" href=\"") + AuditMermaidStyleUrl + "\">");
    page.line(std::string("<script src=\"") + AuditMermaidScriptUrl + "\"></script>");
    page.line("<script>mermaid.initialize({");
    page.line("    startOnLoad:true,");
    page.line("});</script>");
    page.line("</head>");
    page.line("<body>");
    page.line("<pre class=\"mermaid\">");
    // What is appended after this line is read as graph text, so the header has to come before the
    // first node or edge.
    page.line("graph LR;");
}

// The inputs 1 to 64 of item into target: each one an edge, and those that are not channels
// also among the other inputs.
void writeInputs(PageWriter& page, SetupItem& item, SetupItem& target, ItemSet& others)
{
    for (std::uint16_t reference = FirstInputReference; reference <= LastInputReference; ++reference) {
        const ItemPtr input = item.getReference(reference);
        if (!resolves(input))
            continue;
        // Channels stay out of the set because writeChannel gives them their own node shape; the
        // edge is drawn either way.
        if (input->typeId() != TID_OUTPUT)
            others.add(input);
        page.edge(*input, target);
    }
}

void writeChannel(PageWriter& page, SetupItem& channel, ItemSet& others, ItemSet& gauges)
{
    const std::string channelLabel = label(channel);
    page.node(channel, "(", channelLabel, ")");
    writeInputs(page, channel, channel, others);

    if (const kelm::RCPtr<SetupGroup> members = channel.childGroup(TID_GROUP, false)) {
        for (std::int32_t position = 0; position < members->size(); ++position) {
            const ItemPtr member = members->itemAt(position);
            if (!resolves(member))
                continue;
            // The position counts skipped members too: if member 1 does not resolve, the labels
            // end in Group.0 and Group.2.
            page.node(*member, "[", channelLabel + ":Group." + std::to_string(position), "]");
            page.edge(channel, *member);
            writeInputs(page, *member, *member, others);
        }
    }

    if (const ItemPtr source = channel.getReference(SourceReference); resolves(source)) {
        std::string text = ansiName(*source);
        // Without a type name the source's own name stands alone.
        if (const char* const typeName = tidName(source->typeId()))
            text = std::string(typeName) + ": " + text;
        page.node(*source, "[/", text, "/]");
        // This arrow leaves the channel, unlike those of the inputs, which end at it.
        page.edge(channel, *source);
    }

    // The gauge is looked for one level up, as the parent of the dependent record. Two records of
    // one gauge give two edges but one entry in gauges.
    for (const ItemPtr& record : channel.collectDependents()) {
        const ItemPtr holder = record ? record->parentItem() : ItemPtr();
        if (!resolves(holder) || holder->typeId() != TID_GAUGE)
            continue;
        gauges.add(holder);
        page.edge(channel, *holder);
    }
}

} // namespace

std::string auditPage(SetupItem* channelsItem)
{
    PageWriter page;
    writeHeader(page);
    ItemSet others;
    ItemSet gauges;
    const kelm::RCPtr<SetupGroup> channels = channelsItem != nullptr ? channelsItem->childGroup(TID_OUTPUT, false) : nullptr;
    if (channels) {
        for (std::int32_t index = 0; index < channels->size(); ++index) {
            if (const ItemPtr channel = channels->itemAt(index); resolves(channel))
                writeChannel(page, *channel, others, gauges);
        }
    }
    // Mermaid accepts an edge to an identifier that is declared later, so these lines can follow
    // the edges and still set shape and label.
    for (const ItemPtr& other : others.items())
        page.node(*other, "[", label(*other), "]");
    for (const ItemPtr& gauge : gauges.items()) {
        page.node(*gauge, "{{", "Gauge: " + label(*gauge) + " - screen " + std::to_string(pageNumberOf(*gauge)),
                  "}}");
    }
    return page.take();
}

kelm::String auditFileName(const kelm::String& setupFilePath)
{
    std::wstring name = setupFilePath.ToStdWstring();
    const std::size_t slash = name.find_last_of(L"/\\");
    if (slash != std::wstring::npos)
        name.erase(0, slash + 1);
    if (name.empty())
        return L"audit.htm";
    // Only the last extension goes: C:\Setups\car.v2.cfg becomes car.v2.htm. The folder was cut
    // off before, so a dot in its name is not found here.
    if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos)
        name.erase(dot);
    return kelm::String(name) + L".htm";
}

kelm::String writeAuditPage(Setup& setup, const kelm::String& setupFilePath, const kelm::String& folder)
{
    const kelm::RCPtr<SetupItemImpl> channelsItem = setup.setupItem();
    const std::string text = auditPage(channelsItem.get());
    const kelm::String path = kelm::JoinPath(folder, auditFileName(setupFilePath));
    if (const int error = kelm::writeFileAtomically(path, text.data(), text.size()); error != 0)
        throw kelm::WinApiException(kelm::translate(L"Could not write the file %0").arg(path), error);
    return path;
}

void writeAuditReport(Setup* setup, const kelm::String& setupFilePath)
{
    if (setup == nullptr)
        return;
    const kelm::String path = writeAuditPage(*setup, setupFilePath, kelm::DocumentsPath(L"Audit", true));
    openWithShell(path);
}

} // namespace mainframe
