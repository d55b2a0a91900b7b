/*
 * Matches completion rows against a query and works out list selection and height, all without
 * state. The matching functions compare units as given, so callers pass both row texts and query
 * through asciiLower() first.
 */
#include "gui/choosers/kelm_gui_completionmatch.h"

#include "gui/edits/kelm_gui_choicelogic.h"

#include <algorithm>
#include <limits>

namespace kelm::gui::wx {

std::wstring asciiLower(std::wstring_view text)
{
    std::wstring lower(text);
    for (wchar_t& c : lower)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return lower;
}

bool completionKeeps(std::wstring_view lowerText, std::wstring_view lowerQuery)
{
    // An empty query is found in any text, so it keeps every row that is not empty.
    return !lowerText.empty() && lowerText.find(lowerQuery) != std::wstring_view::npos;
}

std::size_t commonPrefixLength(std::wstring_view a, std::wstring_view b)
{
    const auto [endA, endB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return static_cast<std::size_t>(endA - a.begin());
}

// One pass tracks the longest shared start. For "apple", "apricot", "april", query "apx" shares 2
// with each row, and ties move the candidate on to "april". Query "apr" stops at "apricot": 3
// units are shared, and no later row can beat the whole query.
int bestPrefixMatch(const std::vector<std::wstring>& lowerTexts, int selectedRow, std::wstring_view lowerQuery)
{
    int candidate = -1;
    std::size_t best = 0;
    if (selectedRow >= 0 && static_cast<std::size_t>(selectedRow) < lowerTexts.size()) {
        const std::wstring& selected = lowerTexts[static_cast<std::size_t>(selectedRow)];
        if (!selected.empty() && !lowerQuery.empty()) {
            candidate = selectedRow;
            best = commonPrefixLength(selected, lowerQuery);
        }
    }
    bool exact = false;
    for (std::size_t row = 0; row < lowerTexts.size(); ++row) {
        const std::wstring& text = lowerTexts[row];
        if (text == lowerQuery) {
            if (!exact)
                candidate = static_cast<int>(row);
            exact = true;
            continue;
        }
        if (text.size() <= best || lowerQuery.size() <= best)
            continue;
        const std::size_t shared = commonPrefixLength(text, lowerQuery);
        // While best is 0, a row sharing nothing still becomes the candidate.
        if (shared >= best) {
            best = shared;
            if (!exact)
                candidate = static_cast<int>(row);
        }
    }
    return candidate;
}

int nearestMatch(const std::vector<std::wstring>& lowerTexts, std::wstring_view lowerQuery)
{
    int candidate = -1;
    int best = std::numeric_limits<int>::max();
    for (std::size_t row = 0; row < lowerTexts.size(); ++row) {
        // A row cannot win at a distance it would only tie, so the search stops there.
        const int distance = editDistance(lowerTexts[row], lowerQuery, best);
        if (distance < best) {
            best = distance;
            candidate = static_cast<int>(row);
        }
    }
    return candidate;
}

int completionListMove(int rows, int selectedRow, int delta)
{
    if (rows <= 0)
        return -1;
    if (selectedRow < 0)
        return delta < 0 ? rows - 1 : 0;
    // Widened so that a large delta cannot overflow before clamping: row 3 of 5 moved by 10 gives
    // 13, then row 4.
    const long long moved = static_cast<long long>(selectedRow) + delta;
    return static_cast<int>(std::clamp<long long>(moved, 0, rows - 1));
}

int completionListHeight(int rows, int maxRows, int rowHeight, int rowSpacing)
{
    // Spacing counts for each visible row, the last included: 3 rows of 18 with spacing 1 give 3 *
    // 19 + 2 = 59.
    return std::min(rows, maxRows) * (rowHeight + rowSpacing) + 2;
}

} // namespace kelm::gui::wx
