// Making a text fit a width in pixels: plain texts are cut at the end and get a trailing
// ellipsis (U+2026); file paths keep their first component and their file name and lose
// characters from the middle; a text wraps into lines of a width. Widths come from a measurer: a device context's text extent in
// its current font, or any other function (tests measure a fixed width per character).
#pragma once

#include "base/kelm_string.h"

#include <functional>
#include <optional>

class wxDC;

namespace kelm::gui::wx {

inline constexpr wchar_t EllipsisChar = L'\u2026';

// The width in pixels of a text.
using TextMeasurer = std::function<int(const String& text)>;
// The text extent's width in the DC's current font; the DC must outlive the measurer.
TextMeasurer dcTextMeasurer(wxDC& dc);

// text followed by "…".
String appendEllipsis(const String& text);

// In place: a negative width empties the text; a text that fits, or has at most one
// character, stays; otherwise it is cut and ends in "…", losing one more character while it is
// too wide and more than one is left. A text of more characters than maxWidth is first cut to
// maxWidth characters.
void truncateWithEllipsis(String& text, int maxWidth, wxDC& dc);
void truncateWithEllipsis(String& text, int maxWidth, const TextMeasurer& measure);

// The same as a copy, whose first candidate keeps one character more (the text less its last
// character, then "…"): the longest candidate that fits, else one character and "…", even when
// that is too wide. In texts of Latin letters, digits and signs (nothing from U+0300 up) a longer
// candidate is no narrower than a shorter one, so only the candidates around the fitting length
// are measured; other texts are measured from the top.
String truncatedWithEllipsis(String text, int maxWidth, wxDC& dc);
String truncatedWithEllipsis(String text, int maxWidth, const TextMeasurer& measure);

// The text broken into lines no wider than maxWidth, joined with "\n": its own line breaks
// stay, each line takes as many words (split at spaces) as fit, and a word wider than a line
// is broken between characters, at least one character to a line. The spaces at a break are
// dropped.
String wrapText(const String& text, int maxWidth, const TextMeasurer& measure);
String wrapText(const String& text, int maxWidth, wxDC& dc);

// A path that fits comes back unchanged. Otherwise the file name (from the last separator,
// "\" or "/") and the first component (up to and including the first separator) are kept while
// they fit around "…", and the middle loses characters from its start: "C:\…\Season 2024\x.ksm".
// A negative width gives the empty text.
String shortenPath(const String& path, int maxWidth, wxDC& dc);
String shortenPath(const String& path, int maxWidth, const TextMeasurer& measure);

// The state of shortenPath. The widths of the head, the tail and the ellipsis are measured
// once each; the path's width is the sum of its pieces' widths.
class PathEllipsizer
{
public:
    PathEllipsizer(const TextMeasurer& measure, int maxWidth);

    String shorten(const String& path);

    const String& head() const noexcept { return m_head; }
    const String& middle() const noexcept { return m_middle; }
    const String& tail() const noexcept { return m_tail; }
    bool shortened() const noexcept { return m_shortened; }

private:
    int ellipsisWidth();
    // head + "…" + tail.
    int frameWidth();

    const TextMeasurer& m_measure;
    int m_maxWidth;
    String m_head;
    String m_middle;
    String m_tail;
    String m_ellipsis;
    bool m_shortened = false;
    std::optional<int> m_headWidth;
    std::optional<int> m_tailWidth;
    std::optional<int> m_ellipsisWidth;
};

} // namespace kelm::gui::wx
