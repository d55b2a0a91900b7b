// The completion list's rules without a window: which rows a query keeps, which kept row is the
// best match for it, where the list's keys move the selection and how tall the list is. Texts
// are compared after lower-casing the ASCII letters only, so the answer does not follow the
// user's locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::gui::wx {

// 'A'..'Z' become 'a'..'z'; every other unit stays.
std::wstring asciiLower(std::wstring_view text);

// A row's (lower-cased) text keeps it for a (lower-cased) query: not empty and containing it.
bool completionKeeps(std::wstring_view lowerText, std::wstring_view lowerQuery);

// The length of the shared start of a and b.
std::size_t commonPrefixLength(std::wstring_view a, std::wstring_view b);

// Prefix mode over lower-cased row texts: the selected row (-1 for none) starts as the
// candidate with its shared start as the length to beat; an exact row wins and stays; otherwise
// the last row with the longest shared start, the first among those holding the whole query.
// -1 when there is no candidate.
int bestPrefixMatch(const std::vector<std::wstring>& lowerTexts, int selectedRow, std::wstring_view lowerQuery);

// Nearest mode: the row of smallest edit distance to the query, the earliest on ties; -1
// without rows.
int nearestMatch(const std::vector<std::wstring>& lowerTexts, std::wstring_view lowerQuery);

// The row a move by delta selects in a list of rows: from the selected row clamped to the
// list; without a selection the last row for a negative delta, else row 0. -1 for no rows.
int completionListMove(int rows, int selectedRow, int delta);

// The list's height: min(rows, maxRows) rows of rowHeight plus spacing, and 2 for the border.
int completionListHeight(int rows, int maxRows, int rowHeight, int rowSpacing);

} // namespace kelm::gui::wx
