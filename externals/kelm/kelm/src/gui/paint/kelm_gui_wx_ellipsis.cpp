#include "gui/paint/kelm_gui_wx_ellipsis.h"

#include <wx/dc.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kelm::gui::wx {

namespace {

constexpr const wchar_t* Separators = L"\\/";

// The text cut to maxWidth characters: every character is at least a pixel wide.
void cutToCharacterCount(String& text, int maxWidth)
{
    if (text.length() > static_cast<std::size_t>(maxWidth))
        text.Truncate(static_cast<std::size_t>(maxWidth));
}

// Whether a text may hold characters that a font shapes together with their neighbours
// (combining marks, joining and reordering scripts, ligatures of emoji): there a longer text can
// be narrower than a shorter one, as a lam that joins the alef after it is.
bool mayShapeAcrossCharacters(const String& text)
{
    return std::any_of(text.begin(), text.end(), [](const wxUniChar ch) { return ch.GetValue() >= 0x300; });
}

} // namespace

TextMeasurer dcTextMeasurer(wxDC& dc)
{
    return [&dc](const String& text) { return dc.GetTextExtent(text).x; };
}

String appendEllipsis(const String& text)
{
    String result = text;
    result += EllipsisChar;
    return result;
}

void truncateWithEllipsis(String& text, int maxWidth, wxDC& dc)
{
    truncateWithEllipsis(text, maxWidth, dcTextMeasurer(dc));
}

void truncateWithEllipsis(String& text, int maxWidth, const TextMeasurer& measure)
{
    if (maxWidth < 0) {
        text.clear();
        return;
    }
    cutToCharacterCount(text, maxWidth);
    if (text.length() <= 1 || measure(text) <= maxWidth)
        return;
    std::size_t kept = text.length() - 2;
    text = appendEllipsis(text.Left(kept));
    while (measure(text) > maxWidth && kept > 1) {
        --kept;
        text.Remove(kept, 2);
        text += EllipsisChar;
    }
}

String truncatedWithEllipsis(String text, int maxWidth, wxDC& dc)
{
    return truncatedWithEllipsis(std::move(text), maxWidth, dcTextMeasurer(dc));
}

String truncatedWithEllipsis(String text, int maxWidth, const TextMeasurer& measure)
{
    if (maxWidth < 0)
        return String();
    cutToCharacterCount(text, maxWidth);
    if (text.length() <= 1)
        return text;
    const int whole = measure(text);
    if (whole <= maxWidth)
        return text;
    // The candidates keep `kept` characters and add "…", from one character less than the text
    // down to one: the longest that fits, else the shortest. A candidate is no narrower than a
    // shorter one, so the walk starts where the average character width puts the cut (less one
    // character for the ellipsis) and goes up or down from there, rather than measuring every
    // length from the top.
    const std::size_t longest = text.length() - 1;
    const auto candidate = [&text](std::size_t kept) { return appendEllipsis(text.Left(kept)); };
    const auto fits = [&](std::size_t kept) { return measure(candidate(kept)) <= maxWidth; };
    if (mayShapeAcrossCharacters(text)) {
        // Widths need not grow with the length: every candidate from the top.
        std::size_t kept = longest;
        while (kept > 1 && !fits(kept))
            --kept;
        return candidate(kept);
    }
    const auto estimate = static_cast<long long>(text.length()) * maxWidth / whole - 1;
    std::size_t kept = static_cast<std::size_t>(std::clamp<long long>(estimate, 1, static_cast<long long>(longest)));
    if (fits(kept)) {
        while (kept < longest && fits(kept + 1))
            ++kept;
    } else {
        // One character and "…" is the answer whether it fits or not.
        while (kept > 1) {
            --kept;
            if (kept == 1 || fits(kept))
                break;
        }
    }
    return candidate(kept);
}

namespace {

// A word wider than the line, cut into pieces of as many characters as fit (one at least).
void breakWord(const String& word, int maxWidth, const TextMeasurer& measure, std::vector<String>& lines)
{
    String rest = word;
    while (!rest.empty()) {
        std::size_t count = 1;
        while (count < rest.length() && measure(rest.Left(count + 1)) <= maxWidth)
            ++count;
        lines.push_back(rest.Left(count));
        rest = rest.Mid(count);
    }
}

void wrapParagraph(const String& paragraph, int maxWidth, const TextMeasurer& measure, std::vector<String>& lines)
{
    String line;
    bool lineStarted = false;
    std::size_t start = 0;
    while (start <= paragraph.length()) {
        std::size_t end = paragraph.find(L' ', start);
        if (end == String::npos)
            end = paragraph.length();
        const String word = paragraph.Mid(start, end - start);
        start = end + 1;
        if (word.empty())
            continue;   // runs of spaces, and spaces at either end, break nothing of their own
        const String joined = lineStarted ? line + L" " + word : word;
        if (measure(joined) <= maxWidth) {
            line = joined;
            lineStarted = true;
            continue;
        }
        if (lineStarted)
            lines.push_back(line);
        line.clear();
        lineStarted = false;
        if (measure(word) <= maxWidth) {
            line = word;
            lineStarted = true;
        } else {
            breakWord(word, maxWidth, measure, lines);
            // The last piece starts the next line, so that a short word may join it.
            line = lines.back();
            lines.pop_back();
            lineStarted = true;
        }
    }
    lines.push_back(line);
}

} // namespace

String wrapText(const String& text, int maxWidth, const TextMeasurer& measure)
{
    std::vector<String> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(L'\n', start);
        wrapParagraph(text.Mid(start, end == String::npos ? String::npos : end - start), maxWidth, measure, lines);
        if (end == String::npos)
            break;
        start = end + 1;
    }
    String result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            result += L"\n";
        result += lines[i];
    }
    return result;
}

String wrapText(const String& text, int maxWidth, wxDC& dc)
{
    return wrapText(text, maxWidth, dcTextMeasurer(dc));
}

String shortenPath(const String& path, int maxWidth, wxDC& dc)
{
    return shortenPath(path, maxWidth, dcTextMeasurer(dc));
}

String shortenPath(const String& path, int maxWidth, const TextMeasurer& measure)
{
    return PathEllipsizer(measure, maxWidth).shorten(path);
}

PathEllipsizer::PathEllipsizer(const TextMeasurer& measure, int maxWidth)
    : m_measure(measure), m_maxWidth(maxWidth), m_ellipsis(1, EllipsisChar)
{
}

int PathEllipsizer::ellipsisWidth()
{
    if (!m_ellipsisWidth)
        m_ellipsisWidth = m_measure(m_ellipsis);
    return *m_ellipsisWidth;
}

int PathEllipsizer::frameWidth()
{
    if (!m_headWidth)
        m_headWidth = m_head.empty() ? 0 : m_measure(m_head);
    if (!m_tailWidth)
        m_tailWidth = m_tail.empty() ? 0 : m_measure(m_tail);
    return *m_headWidth + ellipsisWidth() + *m_tailWidth;
}

String PathEllipsizer::shorten(const String& path)
{
    m_head.clear();
    m_tail.clear();
    m_middle = path;
    m_shortened = false;
    m_headWidth.reset();
    m_tailWidth.reset();
    if (m_maxWidth < 0)
        return String();
    // Nothing to take out of a path that fits as it is.
    if (m_measure(path) <= m_maxWidth)
        return path;

    const std::size_t last = m_middle.find_last_of(Separators);
    if (last != String::npos) {
        const String part = m_middle.Mid(last);
        const int width = m_measure(part);
        if (ellipsisWidth() + width <= m_maxWidth) {
            m_tail = part;
            m_tailWidth = width;
            m_middle.Truncate(last);
        }
    }
    const std::size_t first = m_middle.find_first_of(Separators);
    if (first != String::npos) {
        const String part = m_middle.Left(first + 1);
        const int width = m_measure(part);
        if (width + ellipsisWidth() + (m_tailWidth ? *m_tailWidth : 0) <= m_maxWidth) {
            m_head = part;
            m_headWidth = width;
            m_middle.Remove(0, first + 1);
        }
    }

    if (m_middle.length() > static_cast<std::size_t>(m_maxWidth)) {
        m_middle = m_middle.Right(static_cast<std::size_t>(m_maxWidth));
        m_shortened = true;
    }
    // Down to an empty middle: a last character that does not fit would leave the result
    // wider than the width, beside an ellipsis that already says something is missing.
    for (;;) {
        if (frameWidth() > m_maxWidth)
            m_middle.clear();
        if (m_middle.empty() || frameWidth() + m_measure(m_middle) <= m_maxWidth)
            break;
        m_middle.Remove(0, 1);
        m_shortened = true;
    }

    String result = m_head;
    if (m_shortened)
        result += m_ellipsis;
    result += m_middle;
    result += m_tail;
    return result;
}

} // namespace kelm::gui::wx
