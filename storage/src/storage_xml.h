// The XML form of a storage item with all its values and descendants: the clipboard text of
// copied sensors and gauge fonts and the text form of the sensor library.
//
// One element per item, named by the item's short type name ("obsidia" for a session root).
// Each value is an attribute named by its short value name holding the value's text, except
// the data block, which is a child element "v:data" holding one CDATA section of its Base64
// text (empty block: an empty element). Child items follow as child elements, grouped by type
// id in the engine's order. On reading, a child element "v:" and a short value name is one
// more value, given as the element's text. The document is UTF-8 with the declaration, one
// element per line, one tab per nesting level.
//
// Any depth of items is walked without recursion. The XML reader refuses markup nested
// deeper than kelm::MaxMarkupDepth elements, so writing an item whose elements would nest
// deeper throws kelm::Exception "XML nesting too deep" and writes nothing.
#pragma once

#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <iosfwd>

namespace ObsidiaXmlExport {

kelm::String write(OB5_Item item);
// The UTF-8 bytes, written only once the whole document is made.
void write(OB5_Item item, std::ostream& out);

} // namespace ObsidiaXmlExport

// Adds the document's content to the item: an element "obsidia" puts its content into the
// item itself, any other top-level element becomes a new last child. Nothing in the item is
// removed; a value read again replaces the one held.
//
// Text that does not parse throws kelm::DomXmlException and adds nothing. Content errors
// throw kelm::Exception and stop the reading, keeping what was added before them: "Unrecognised
// type ID: " or "Unrecognised value ID: " and the name, "Failed to insert item.", "Invalid
// data node" (an empty "v:data"), "Invalid data node (not CDATA)", "Type conversion error",
// and "bad Base64 sequence".
namespace ObsidiaXmlImport {

void parse(OB5_Item item, const kelm::String& text);
// The stream's declaration may name the encoding; UTF-8 otherwise.
void parse(OB5_Item item, std::istream& in);

} // namespace ObsidiaXmlImport
