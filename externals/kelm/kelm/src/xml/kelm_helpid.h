// The help texts of the designer's controls and commands: one process-wide registry from help
// id ("actions/fileSave", "gaugeClass/Needle") to its help entry, filled from help XML:
//
//     <resources translate="true">
//         <item id="gaugeClass/Shape">
//             <title>Shape</title><tip>Displays a<br/>static shape</tip>
//             <status>...</status><help>markup <b>kept</b></help><context>12</context>
//         </item>
//     </resources>
//
// Static tables take references to entries (findHelpEntry) before any file is loaded; loads
// later fill those same entries, and no entry is ever removed, so the references stay valid.
// GUI thread only; the map has no lock, only the creation of the registry is thread-safe.
#pragma once

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "xml/kelm_dom.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace kelm {

// One help entry.
struct HelpIdData
{
    std::string id;           // UTF-8
    String title;             // the label a window takes when not empty
    String tip;               // tool tip; may hold "\n"
    String status;            // status-bar text
    String help;              // longer help, kept as XML text with its markup
    std::int32_t context = -1;  // help context number; -1 when none
};

// helpEntryForId of an id the registry does not hold.
KELM_DECLARE_EXCEPTION(HelpIdNotFoundException, Exception);

class HelpIdRegistry
{
public:
    // Byte-wise order of the UTF-8 ids.
    using Map = std::map<std::string, HelpIdData, std::less<>>;
    using const_iterator = Map::const_iterator;

    // A registry of its own (tests); the process uses instance().
    HelpIdRegistry() = default;
    HelpIdRegistry(const HelpIdRegistry&) = delete;
    HelpIdRegistry& operator=(const HelpIdRegistry&) = delete;

    // Created on first use, thread-safely; lives until the process ends.
    static HelpIdRegistry& instance();

    // Parses UTF-8 help XML (HelpXmlParser; a leading byte-order mark is skipped) and adds every
    // item in document order. Errors are kelm::Exception with the parser's texts, or the
    // conversion errors of "translate" and "context"; the items added before the error stay.
    void loadXml(const char* first, const char* last);

    // Stores the entry under the id (its id field becomes the id). A new id is inserted, or
    // refused with kelm::Exception "Help ID '%0' is invalid" while rejectNewIds is set. An
    // existing entry is merged: each text only when the new one is not empty, the context only
    // when the new one is 0 or more. Returns the stored entry.
    HelpIdData& add(const std::string& id, HelpIdData entry);

    // The entry of the id, or null.
    HelpIdData* find(std::string_view id);
    const HelpIdData* find(std::string_view id) const;

    // The entry of the id; a missing one is inserted with empty texts and context -1 (also
    // while rejectNewIds is set). An entry whose id is empty gets the given id.
    HelpIdData& findOrInsert(std::string_view id);

    bool rejectNewIds() const noexcept { return m_rejectNewIds; }
    void setRejectNewIds(bool reject) noexcept { m_rejectNewIds = reject; }

    // The entries in id order.
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    std::size_t size() const noexcept { return m_entries.size(); }

private:
    Map m_entries;
    bool m_rejectNewIds = false;
};

// The entry of the id in the process registry; HelpIdNotFoundException "Help ID not found: %0"
// when it holds none.
HelpIdData& helpEntryForId(std::string_view id);

// HelpIdRegistry::instance().findOrInsert(id): what the static help-id tables hold on to.
HelpIdData& findHelpEntry(std::string_view id);

// Reads one help XML text into a registry. The parser is the document the text is parsed into.
class HelpXmlParser : public Dom
{
public:
    HelpXmlParser(HelpIdRegistry& registry, const String& text);

    // Parses the text and adds its items to the registry, each as soon as it is read.
    // kelm::Exception "Failed to parse help xml line %0 col %1", "Failed to parse help xml:
    // resources section not found", "Help system parse error: <item> is missing id attibute".
    void parse();

private:
    HelpIdRegistry& m_registry;
    String m_text;
};

// The start-up load: the help text is the built-in document, or the file "help.xml" of the
// program folder when that holds more than white space and a byte-order mark (it replaces the
// built-in texts as a whole; a blank file is taken as empty); then the registry loads it. Empty built-in bytes: ResourceNotFoundException "Could not load help
// resource", before anything is read.
void loadHelpTexts(std::span<const std::uint8_t> builtInBytes, const String& programFolder,
                   HelpIdRegistry& registry = HelpIdRegistry::instance());

} // namespace kelm
