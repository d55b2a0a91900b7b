// The choice controls' rules without a window: type-ahead matching (best edit distance and
// first character), the multi-character type-ahead buffer, the wheel accumulator, the
// colours and geometry of the dark combo face, the drop-down's fitted size and the slider's
// fraction arithmetic.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace kelm::gui::wx {

// The text of row i of a list of count rows.
using RowText = std::function<std::wstring(int row)>;

// Insert, delete and substitute cost 1; string units compared exactly, no case folding or
// normalisation (a character outside the BMP is one unit here, two in UTF-16). Two rows of memory.
int editDistance(std::wstring_view a, std::wstring_view b);
// The same, but limit once the distance is known to reach it (the smaller of the two).
int editDistance(std::wstring_view a, std::wstring_view b, int limit);
// Words are maximal runs of units other than U+0020.
int wordCount(std::wstring_view text);
// text cut at the space that follows its words-th word; shorter texts stay whole.
std::wstring_view leadingWords(std::wstring_view text, int words);

// The row whose text, cut after as many words as text has, is nearest to text; the first on
// ties; -1 without rows.
int findBestMatch(int count, const RowText& rowText, std::wstring_view text);
// The first non-empty row after current (wrapping round to current itself) whose first unit
// is c; when none, findBestMatch of c alone.
int findByFirstChar(int count, const RowText& rowText, int current, wchar_t c);

// Characters typed for multi-character type-ahead; a key more than timeout ms after the one
// before starts again. Stamps come from the key events.
class TypeAheadBuffer
{
public:
    static constexpr long DefaultTimeout = 2000;

    // Every key of the read-only control passes here: a stamp that went backwards (a new
    // clock) becomes the reference.
    void noteStamp(long stamp) noexcept
    {
        if (stamp < m_lastKeyTime)
            m_lastKeyTime = stamp;
    }
    // Adds c typed at stamp and returns the buffer.
    const std::wstring& add(long stamp, wchar_t c);

    const std::wstring& text() const noexcept { return m_buffer; }
    long lastKeyTime() const noexcept { return m_lastKeyTime; }
    long timeout = DefaultTimeout;

private:
    std::wstring m_buffer;
    long m_lastKeyTime = 0;
};

// Wheel rotation summed until it reaches a whole delta. add gives the rows to move: rotation
// away from the user (positive) moves towards row 0.
class WheelAccumulator
{
public:
    int add(int rotation, int delta) noexcept;
    int remainder() const noexcept { return m_sum; }
    void reset() noexcept { m_sum = 0; }

private:
    int m_sum = 0;
};

// The one accumulator that every ComboBox of the process shares.
WheelAccumulator& comboWheelAccumulator();

// State bits of the dark combo face.
enum ComboFaceState : int
{
    ComboFocusWithin = 2,
    ComboPopupShown = 4,
    ComboMouseInside = 16
};

struct ComboThemeColours
{
    wxColour background;
    wxColour text;
    wxColour border;
    wxColour arrow;
    wxColour buttonFace;
};

// The window's own colours and whether it is enabled; system gives a system colour by index.
ComboThemeColours comboThemeColours(const wxColour& windowBackground, const wxColour& windowForeground,
                                    bool enabled, int bits, const std::function<wxColour(int)>& system);

struct ComboFaceGeometry
{
    wxPoint textAt;
    wxRect button;
    wxRect border;
    std::array<wxPoint, 4> arrow;   // closed: the last point is the first
};

// client: the client area; textHeight: the height of the shown text; charWidth: the DC's
// character width, the text's left margin.
ComboFaceGeometry comboFaceGeometry(const wxRect& client, int buttonWidth, int textHeight, int charWidth);

// The drop-down list's size: at least minWidth and the list's best width, at most maxHeight
// and no taller than the list needs.
wxSize fittedPopupSize(const wxSize& listBest, int minWidth, int maxHeight);

// (value - minimum) / range; 0 for an empty range.
double sliderFraction(int value, int minimum, int maximum);
// minimum + range * fraction, truncated toward zero.
int sliderValueFromFraction(int minimum, int maximum, double fraction);

} // namespace kelm::gui::wx
