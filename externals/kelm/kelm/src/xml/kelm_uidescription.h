// The pieces of the help-generation descriptions of the user interface that need no window:
// the names of menu item kinds and the list of registered help identifiers. The application
// assembles the documents with a JsonWriter of indent 4, quoted keys and standard JSON.
#pragma once

#include "base/kelm_string.h"
#include "xml/kelm_jsonwriter.h"

#include <string>

namespace kelm {

// -1 "separator", 0 "normal", 1 "check", 2 "radio"; "" for any other kind (no "kind" is then
// written).
std::string menuItemKindName(int kind);

// The texts registered with one help identifier.
struct HelpIdTexts
{
    String title;
    String tip;
    String status;
    String help;
};

// The objects of writeHelpIds, one per entry.
void writeHelpIdEntry(JsonWriterBase& writer, const String& id, const HelpIdTexts& texts);

// The key "helpIds" and an array with one object per entry, in the order of the ordered
// entries (identifier to texts): "id", "title", "tip", "status" and "help", each only when its
// text is not empty, as UTF-8.
template <class OrderedEntries>
void writeHelpIds(JsonWriterBase& writer, const OrderedEntries& entries)
{
    writer.beginArray("helpIds");
    for (const auto& [id, texts] : entries)
        writeHelpIdEntry(writer, id, texts);
    writer.endArray();
}

} // namespace kelm
