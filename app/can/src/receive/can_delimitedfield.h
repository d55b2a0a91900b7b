// One field of a delimited text line, as the receive page copies grid rows to the clipboard.
#pragma once

#include "base/kelm_string.h"

// Appends `field`, quoted (inner quotes doubled) exactly when it holds the separator or a
// double quote. The separator goes before the field only when the line is not empty.
void appendDelimitedField(kelm::String& line, const kelm::String& field, wchar_t separator);
