// Lists of texts written as one line: items between separators, an item that holds the
// separator or a double quote written in double quotes with its quotes doubled, so that the
// line can be split back into the same items.
#pragma once

#include "base/kelm_string.h"

namespace kelm {

// Appends text to list: the separator first unless the list is empty, then the text, quoted
// when it holds the separator or a double quote. An empty separator never quotes for itself.
void appendListItem(String& list, const String& text, const String& separator);

} // namespace kelm
