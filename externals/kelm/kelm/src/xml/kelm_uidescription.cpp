/*
 * Names the kinds of menu items and writes one help entry as a JSON object, leaving out its empty
 * texts.
 */
#include "xml/kelm_uidescription.h"

namespace kelm {

std::string menuItemKindName(int kind)
{
    switch (kind) {
    case -1: return "separator";
    case 0: return "normal";
    case 1: return "check";
    case 2: return "radio";
    default: return {};
    }
}

void writeHelpIdEntry(JsonWriterBase& writer, const String& id, const HelpIdTexts& texts)
{
    const auto putIfAny = [&writer](const char* key, const String& text) {
        // Returning before putKey matters: a key already written would stand in the object without
        // its value.
        if (text.empty())
            return;
        writer.putKey(key);
        writer.putString(text.toUtf8());
    };
    writer.beginObject();
    putIfAny("id", id);
    putIfAny("title", texts.title);
    putIfAny("tip", texts.tip);
    putIfAny("status", texts.status);
    putIfAny("help", texts.help);
    writer.endObject();
}

} // namespace kelm
