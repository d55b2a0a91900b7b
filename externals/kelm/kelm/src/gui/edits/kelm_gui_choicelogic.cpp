/*
 * Holds the arithmetic and matching rules of the choice controls as functions of their arguments,
 * apart from two small accumulating classes. Row searches fetch texts through a callback:
 * findByFirstChar looks for an exact first unit and falls back on findBestMatch, which compares
 * the leading words of each row by editDistance. TypeAheadBuffer and WheelAccumulator carry typed
 * characters and wheel rotation from one event to the next. The rest computes combo colours,
 * geometry and popup size, and converts between slider values and fractions.
 */
#include "gui/edits/kelm_gui_choicelogic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace kelm::gui::wx {

int editDistance(std::wstring_view a, std::wstring_view b)
{
    return editDistance(a, b, std::numeric_limits<int>::max());
}

int editDistance(std::wstring_view a, std::wstring_view b, int limit)
{
    // The distance is the same in both directions, so the swap only keeps the rows short and the
    // size difference below from wrapping.
    if (a.size() < b.size())
        std::swap(a, b);
    // Every unit of the longer text beyond the shorter one costs an insertion at least.
    if (static_cast<std::size_t>(std::max(limit, 0)) <= a.size() - b.size())
        return limit;
    // b is the shorter text: two rows of its length.
    std::vector<int> previous(b.size() + 1);
    std::vector<int> current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        int rowMinimum = current[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            // The three candidates are dropping a unit of a, inserting a unit of b, and
            // substituting or keeping one. For "cat" and "cut" only the middle unit costs, which
            // gives 1.
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitute});
            rowMinimum = std::min(rowMinimum, current[j]);
        }
        // The distance never falls below a row's smallest entry.
        if (rowMinimum >= limit)
            return limit;
        // The finished row becomes previous, which is why the result is read from previous after
        // the loop.
        previous.swap(current);
    }
    return std::min(previous[b.size()], limit);
}

int wordCount(std::wstring_view text)
{
    int words = 0;
    bool inWord = false;
    for (const wchar_t unit : text) {
        const bool space = unit == L' ';
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return words;
}

// Returns a view into text, so the caller's string must outlive it. Leading spaces stay in the
// result: " red green blue" cut to two words is " red green".
std::wstring_view leadingWords(std::wstring_view text, int words)
{
    if (words <= 0)
        return text.substr(0, 0);
    int seen = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool space = text[i] == L' ';
        if (space && inWord && seen >= words)
            return text.substr(0, i);
        if (!space && !inWord)
            ++seen;
        inWord = !space;
    }
    return text;
}

int findBestMatch(int count, const RowText& rowText, std::wstring_view text)
{
    const int words = wordCount(text);
    int best = -1;
    int bestDistance = 0;
    // Stops at the first row with distance 0, since no later row can be strictly better.
    for (int row = 0; row < count && (best < 0 || bestDistance > 0); ++row) {
        const std::wstring full = rowText(row);
        // Only a strictly smaller distance replaces the best row, so the work may stop there.
        const int limit = best < 0 ? std::numeric_limits<int>::max() : bestDistance;
        // Cutting the row lets a partly typed entry match a longer one: "gren" is compared with
        // "green" of "green apple", at distance 1. An empty text cuts each row to nothing, so row
        // 0 wins.
        const int distance = editDistance(leadingWords(full, words), text, limit);
        if (best < 0 || distance < bestDistance) {
            best = row;
            bestDistance = distance;
        }
    }
    return best;
}

int findByFirstChar(int count, const RowText& rowText, int current, wchar_t c)
{
    // With five rows and current 2 the order is 3, 4, 0, 1, 2. A start equal to count wraps to row
    // 0 through the modulo, which is not reached when count is 0 or less.
    const int start = std::clamp(current + 1, 0, std::max(count, 0));
    for (int step = 0; step < count; ++step) {
        const int row = (start + step) % count;
        const std::wstring text = rowText(row);
        if (!text.empty() && text[0] == c)
            return row;
    }
    const wchar_t single[] = {c, L'\0'};
    return findBestMatch(count, rowText, std::wstring_view(single, 1));
}

const std::wstring& TypeAheadBuffer::add(long stamp, wchar_t c)
{
    noteStamp(stamp);
    // A gap of exactly timeout still continues the text. A stamp that went backwards has just
    // become the reference, so its gap is 0 and c is appended.
    if (stamp - m_lastKeyTime > timeout)
        m_buffer.clear();
    m_buffer.push_back(c);
    m_lastKeyTime = stamp;
    return m_buffer;
}

int WheelAccumulator::add(int rotation, int delta) noexcept
{
    // Summed before the test, so small turns add up: with delta 120, rotations of 50 and 80 give 0
    // and then -1, leaving 10. Turning back first uses up the remainder.
    m_sum += rotation;
    if (delta <= 0 || std::abs(m_sum) < delta)
        return 0;
    const int rows = m_sum / delta;
    m_sum %= delta;
    return -rows;
}

WheelAccumulator& comboWheelAccumulator()
{
    static WheelAccumulator accumulator;
    return accumulator;
}

ComboThemeColours comboThemeColours(const wxColour& windowBackground, const wxColour& windowForeground,
                                    bool enabled, int bits, const std::function<wxColour(int)>& system)
{
    ComboThemeColours colours;
    colours.background = windowBackground;
    colours.buttonFace = windowBackground;
    colours.text = enabled ? windowForeground : system(17);
    colours.border = system(16);
    colours.arrow = system(16);
    // Focus must be applied first, because the popup and mouse states below copy the border colour
    // into the background. An open popup takes precedence over the mouse being inside.
    if ((bits & ComboFocusWithin) != 0) {
        colours.border = system(13);
        colours.arrow = system(13);
    }
    if ((bits & ComboPopupShown) != 0) {
        colours.background = colours.border;
        colours.arrow = system(14);
        colours.buttonFace = system(13);
    } else if ((bits & ComboMouseInside) != 0) {
        colours.background = colours.border;
        colours.arrow = system(13);
    }
    return colours;
}

ComboFaceGeometry comboFaceGeometry(const wxRect& client, int buttonWidth, int textHeight, int charWidth)
{
    const int x0 = client.x;
    const int y0 = client.y;
    const int width = client.width;
    const int height = client.height;
    ComboFaceGeometry face;
    face.textAt = wxPoint(charWidth, y0 + (height - textHeight) / 2);
    face.button = wxRect(x0 + width - buttonWidth, y0, buttonWidth, height);
    face.border = wxRect(x0, y0, width, height);
    // The arrow is half the button wide and a quarter of it high. For a 100 by 20 client at the
    // origin and a 16 wide button, q is 4 and the points are (88,8), (96,8), (92,12) and (88,8).
    const int q = buttonWidth / 4;
    const wxPoint offset(x0 + width - buttonWidth + q, y0 + (height - q) / 2);
    face.arrow = {offset + wxPoint(0, 0), offset + wxPoint(2 * q, 0), offset + wxPoint(q, q), offset + wxPoint(0, 0)};
    return face;
}

// A list wanting 80 by 400 with minWidth 120 and maxHeight 300 gets 120 by 300; the width has no
// upper limit.
wxSize fittedPopupSize(const wxSize& listBest, int minWidth, int maxHeight)
{
    return wxSize(std::max(minWidth, listBest.x), std::min(listBest.y, maxHeight));
}

double sliderFraction(int value, int minimum, int maximum)
{
    // In 64 bits: the widest int range overflows int.
    const long long range = static_cast<long long>(maximum) - minimum;
    if (range == 0)
        return 0.0;
    // Not clamped: a value outside the range gives a fraction below 0 or above 1. A reversed range
    // works too, as both differences change sign.
    return static_cast<double>(static_cast<long long>(value) - minimum) / static_cast<double>(range);
}

int sliderValueFromFraction(int minimum, int maximum, double fraction)
{
    // A fraction that is no number gives the minimum; beyond int the value saturates, as a
    // cast out of range is undefined.
    if (std::isnan(fraction))
        return minimum;
    const double value = minimum + (static_cast<double>(maximum) - minimum) * fraction;
    // An infinite fraction over an empty range multiplies 0 by infinity, which is again no number,
    // so the first test alone is not enough.
    if (std::isnan(value))
        return minimum;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace kelm::gui::wx
