// A function table as clipboard text, as spreadsheets exchange it: the header line "Raw\tReal"
// and one line per entry, raw and real separated by a tab, every line ended by "\n". The
// reader takes what spreadsheets and other programs give: CR, LF or both, blank lines, fields
// split by tabs, spaces or commas, extra columns, an optional header line. Every number comes
// back as it was written, so a copy and a paste give the same table.
#pragma once

#include "sensors/setup_functiontable.h"

#include "base/kelm_string.h"

#include <cstddef>
#include <vector>

// The most lines a paste reads; longer text pastes nothing.
inline constexpr std::size_t FunctionTableClipboardMaxLines = 1'000'000;

// What a paste shows when the text gives no entries.
kelm::String functionTableClipboardRefusal();

// Each raw and real as a float64 in the general format with ten significant digits, or with
// as many as it takes to read back as the same number.
kelm::String functionTableClipboardText(const std::vector<FunctionTable::Entry>& entries);

// The entries of the text, in its order: the raw a signed 32-bit value when it is a whole
// number within 32 bits, else a float64; the real a float64. The first line is a header when
// its first field is not a number. Empty, for the refusal, when the text is empty, has more
// than FunctionTableClipboardMaxLines lines, or has a later line without two finite numbers
// as its first two fields.
std::vector<FunctionTable::Entry> functionTableFromClipboardText(const kelm::String& text);
