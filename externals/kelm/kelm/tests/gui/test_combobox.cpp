// Combo boxes: the window-free type-ahead, wheel and face rules first, then the windows
// driven through their handlers.
#include "test_combosupport.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/edits/kelm_gui_choicelogic.h"
#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

using namespace kelm::gui::wx;
using kelm::String;
using testgui::Events;
using testgui::Owned;
using testgui::SelectionJournal;

namespace {

// The returned function keeps a reference to the vector, not a copy, so the vector must outlive
// it. The row is not range-checked: the caller has to stay within 0 and size - 1.
RowText rowsOf(const std::vector<std::wstring>& rows)
{
    return [&rows](int row) { return rows[static_cast<std::size_t>(row)]; };
}

// A braced list passed as rows is a temporary that lives until the end of the calling expression.
// That covers the search, so the reference held by rowsOf stays valid.
int bestMatch(const std::vector<std::wstring>& rows, const std::wstring& text)
{
    return findBestMatch(static_cast<int>(rows.size()), rowsOf(rows), text);
}

} // namespace

TEST(ComboTypeAhead, EditDistance)
{
    // Insertions, deletions and substitutions cost one each. "kitten" to "sitting" is k to s, e to
    // i and a g added: 3. "flaw" to "lawn" drops the f and adds an n: 2.
    struct Case { const wchar_t* a; const wchar_t* b; int want; } cases[] = {
        {L"", L"", 0}, {L"abc", L"", 3}, {L"", L"ab", 2}, {L"kitten", L"sitting", 3},
        {L"flaw", L"lawn", 2}, {L"a", L"A", 1},   // case counts
        {L"\u00e9", L"e\u0301", 2},              // UTF-16 units, no normalisation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(editDistance(c.a, c.b), c.want) << c.a << " / " << c.b;
        // The distance is symmetric, so swapping the arguments must not change it.
        EXPECT_EQ(editDistance(c.b, c.a), c.want);
        // With a limit the result is the smaller of limit and distance. The loop runs from 0 to
        // one past the distance: for "kitten" the limits 0, 1, 2, 3, 4 give 0, 1, 2, 3, 3. A
        // caller can therefore tell only "at least limit" when the two are equal.
        for (int limit = 0; limit <= c.want + 1; ++limit)
            EXPECT_EQ(editDistance(c.a, c.b, limit), std::min(limit, c.want)) << c.a << " / " << c.b << " limit " << limit;
    }
}

TEST(ComboTypeAhead, LeadingWords)
{
    // The cut falls directly after the last counted word. Blanks before and between the counted
    // words stay, blanks after them go: two words of "  lead  two  three" are "  lead  two".
    // Asking for more words than there are returns the whole text.
    struct Case { const wchar_t* text; int words; const wchar_t* want; } cases[] = {
        {L"Engine speed fast", 1, L"Engine"}, {L"Engine speed fast", 2, L"Engine speed"},
        {L"Engine", 2, L"Engine"}, {L"  lead  two  three", 2, L"  lead  two"},
        {L"a b", 0, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(leadingWords(c.text, c.words)), c.want) << c.text;
    // Leading, trailing and doubled blanks add no empty words to the count.
    EXPECT_EQ(wordCount(L" two  words "), 2);
    EXPECT_EQ(wordCount(L""), 0);
}

TEST(ComboTypeAhead, BestMatchComparesAsManyWordsAsTyped)
{
    const std::vector<std::wstring> rows = {L"Oil pressure", L"Oil temperature", L"Water temperature", L"Fuel"};
    // One word was typed, so the rows are cut to "Oil", "Oil", "Water" and "Fuel". "Water" is 2
    // edits from "Wat", "Oil" is 3 and "Fuel" is 4.
    EXPECT_EQ(bestMatch(rows, L"Wat"), 2);
    // Cut to one word, both "Oil" rows would tie and row 0 would win. Cut to two words, row 1 is a
    // single edit away.
    EXPECT_EQ(bestMatch(rows, L"Oil temperatur"), 1);   // two words compared, not just "Oil"
    // "Fuel" needs 6 edits, because its e can be kept. "Oil pressure" needs 7 and "Oil
    // temperature" 8, so sharing the typed prefix gives a row no advantage of its own.
    EXPECT_EQ(bestMatch(rows, L"Oil tem"), 3);          // "Fuel" is fewer edits than either whole pair
    EXPECT_EQ(bestMatch(rows, L"Oil"), 0);        // first row on ties
    EXPECT_EQ(bestMatch(rows, L"oil"), 0);        // distance 1 beats the rest
    // With no rows there is nothing to choose, and the answer is -1, the same value that stands
    // for no selection.
    EXPECT_EQ(bestMatch({}, L"x"), -1);
    // Later rows only replace the best with a strictly smaller distance, bounded or not.
    EXPECT_EQ(bestMatch({L"abcd", L"abce", L"abcf"}, L"abcx"), 0);
    // Row 0 is 6 edits away, row 1 matches exactly, and row 2 only equals that distance, so row 1
    // stays the best.
    EXPECT_EQ(bestMatch({L"zzzzzz", L"abcx", L"abcx"}, L"abcx"), 1);
}

TEST(ComboTypeAhead, FirstCharacterWrapsAfterTheCurrentRow)
{
    const std::vector<std::wstring> rows = {L"Alpha", L"Bravo", L"", L"Beta", L"Charlie", L"Baker"};
    const RowText text = rowsOf(rows);
    // The search starts at the row after current, wraps at the end and finishes on current itself.
    // From row 1 it tries 2, 3, 4, 5, 0, 1, so 'B' finds "Beta" at 3. Repeating a key thus steps
    // through the rows that share a first letter.
    struct Case { int current; wchar_t c; int want; } cases[] = {
        {-1, L'B', 1}, {1, L'B', 3}, {3, L'B', 5},
        {5, L'B', 1},   // the last "B" row wraps to the first
        {0, L'A', 0},   // the current row is searched last
        {0, L'b', 2},   // exact units: no row starts with 'b'; the empty row is nearest to "b"
    };
    for (const auto& c : cases)
        EXPECT_EQ(findByFirstChar(static_cast<int>(rows.size()), text, c.current, c.c), c.want) << c.current;
    // Nothing starts with 'Z': the smallest edit distance to "Z" (the empty row is 1 away).
    EXPECT_EQ(findByFirstChar(static_cast<int>(rows.size()), text, 0, L'Z'), 2);
    EXPECT_EQ(findByFirstChar(0, text, -1, L'A'), -1);
    const std::vector<std::wstring> words = {L"Alpha", L"Bravo", L"Qx"};
    // No row starts with a small x, so the distance decides: "Qx" is 1 edit from "x", while
    // "Alpha" and "Bravo" are 5 each.
    EXPECT_EQ(findByFirstChar(3, rowsOf(words), -1, L'x'), 2);
}

TEST(ComboTypeAhead, HostileRows)
{
    // In UTF-16 this character and the next one share their high surrogate and differ only in the
    // low one (DE00 and DE01). A comparison that stopped at the first unit would see a tie and
    // pick row 0.
    const std::wstring grin = L"\U0001F600";   // outside the BMP
    const std::wstring beam = L"\U0001F601";
    // Two traces: "  Oil temp" is cut to "  Oil", which is 2 edits from "Oil", so the exact row 1
    // wins. "Oil\ttemp" counts as a single word and is compared whole, 5 edits from "Oil", so
    // "Oilx" wins with 1.
    struct Case { std::vector<std::wstring> rows; std::wstring text; int want; } cases[] = {
        {{L"", L"a"}, L"a", 1},
        {{L"   ", L"x"}, L"x", 1},                  // a row of blanks has no word: compared whole
        {{L"abc", L"ABC"}, L"ABC", 1},              // case-sensitive
        {{L"  Oil temp", L"Oil"}, L"Oil", 1},        // leading blanks stay in the cut row
        {{L"Oil\ttemp", L"Oilx"}, L"Oil", 1},       // only U+0020 separates words
        {{L"Oil\u00A0temp", L"Oilx"}, L"Oil", 1},
        {{grin, beam}, beam, 1},
        {{beam + L" x", grin + L" x"}, grin, 1},
        {{L"b", L"c"}, L" ", 0},                     // no word typed: every row ties
        {{L"Oil temp", L"Oil"}, L"Oil ", 0},         // a trailing blank still counts one word
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(bestMatch(cases[i].rows, cases[i].text), cases[i].want) << "case " << i;
}

TEST(ComboTypeAhead, FirstCharacterEdges)
{
    const std::vector<std::wstring> rows = {L"", L"b", L"B", L"", L"Bx"};
    const RowText text = rowsOf(rows);
    // Any negative current row acts like none, and the search begins at row 0. From row 4, the
    // last one, it wraps over 0 and 1 to the "B" in row 2.
    struct Case { int current; wchar_t c; int want; } cases[] = {
        {-1, L'B', 2}, {2, L'B', 4}, {4, L'B', 2},
        {10, L'B', 2},    // a current row beyond the rows searches from row 0
        {-5, L'b', 1},
        {1, L'b', 1},     // only the current row matches: it is found last
        {0, L'\0', 0},    // no row starts with NUL; nearest to it is an empty row
    };
    for (const auto& c : cases)
        EXPECT_EQ(findByFirstChar(static_cast<int>(rows.size()), text, c.current, c.c), c.want) << c.current << " " << int(c.c);
    const std::vector<std::wstring> blanks = {L"", L"", L""};
    EXPECT_EQ(findByFirstChar(3, rowsOf(blanks), 1, L'A'), 0);   // all one edit away: the first row
}

TEST(ComboTypeAhead, BufferStartsAgainAfterTheTimeout)
{
    // The pause is measured from the previous key, not from the first. The key at 4500 comes 3500
    // ms after the first one but only 2000 ms after the second, so the text goes on.
    TypeAheadBuffer buffer;
    EXPECT_EQ(buffer.add(1000, L'o'), L"o");
    EXPECT_EQ(buffer.add(2500, L'i'), L"oi");
    EXPECT_EQ(buffer.add(4500, L'l'), L"oil");   // 2000 ms exactly still continues
    EXPECT_EQ(buffer.add(6501, L'x'), L"x");     // more than 2000 ms: a new buffer
    // A clock that went back: the new stamp is the reference, the buffer goes on.
    buffer.noteStamp(10);
    EXPECT_EQ(buffer.lastKeyTime(), 10);
    // The pause is now 20 - 10 = 10 ms, measured from the noted stamp, so the 'y' joins the 'x'
    // that was already there.
    EXPECT_EQ(buffer.add(20, L'y'), L"xy");
}

// Many long one-word rows against a short typed buffer: the two-row distance keeps memory
// linear; the test only has to end.
TEST(ComboTypeAhead, ManyLongRowsFinish)
{
    std::vector<std::wstring> rows(10000, std::wstring(200, L'r'));
    // Against "qqr" this row needs only the 197 missing characters. Row 8888 has a single q and
    // needs 198, and the plain rows need 199, so there is one clear winner among near ties.
    rows[7777] = L"qq" + std::wstring(198, L'r');
    rows[8888] = L"q" + std::wstring(199, L'r');
    EXPECT_EQ(bestMatch(rows, L"qqr"), 7777);
    // The search begins at row 7778 and meets 8888 before it would wrap round to 7777, which also
    // starts with q.
    EXPECT_EQ(findByFirstChar(static_cast<int>(rows.size()), rowsOf(rows), 7777, L'q'), 8888);
    // No row contains an x, so the 200-character rows are all 200 edits away and the first one
    // wins the tie.
    EXPECT_EQ(findByFirstChar(static_cast<int>(rows.size()), rowsOf(rows), 0, L'x'), 0);
}

TEST(ComboWheel, AccumulatesToWholeDeltas)
{
    WheelAccumulator wheel;
    EXPECT_EQ(wheel.add(40, 120), 0);
    EXPECT_EQ(wheel.add(40, 120), 0);
    // The sum reaches 3 * 40 = 120, one whole delta. The step has the opposite sign of the
    // rotation: turning up gives a negative step, because row numbers grow downwards.
    EXPECT_EQ(wheel.add(40, 120), -1);   // the third event: one row towards row 0
    EXPECT_EQ(wheel.remainder(), 0);
    // 250 holds two whole deltas of 120, so two rows at once, and the 10 left over is kept for the
    // next event.
    EXPECT_EQ(wheel.add(-250, 120), 2);   // the remainder keeps the sign of the sum
    EXPECT_EQ(wheel.remainder(), -10);
    // A delta of 0 cannot be divided by, so the call has to answer 0 before it gets that far.
    EXPECT_EQ(wheel.add(10, 0), 0);       // no delta: nothing moves
}

TEST(ComboFace, ColoursByState)
{
    const auto system = [](int index) { return wxColour(static_cast<unsigned char>(index), 0, 0); };
    const wxColour back(1, 2, 3);
    const wxColour fore(4, 5, 6);
    const wxColour c13 = system(13);
    const wxColour c14 = system(14);
    const wxColour c16 = system(16);
    // The border is colour 13 with the focus inside and 16 otherwise. The background takes the
    // border's colour once the popup is open or the mouse is inside, and is back at other times.
    // An open popup alone sets the button face to 13 and the arrow to 14; without it the arrow is
    // 13 on focus or hover and 16 at rest. Being disabled changes the text.
    struct Case { int bits; bool enabled; wxColour background, text, border, arrow, face; } cases[] = {
        {0, true, back, fore, c16, c16, back},
        {0, false, back, system(17), c16, c16, back},
        {ComboFocusWithin, true, back, fore, c13, c13, back},
        {ComboPopupShown, true, c16, fore, c16, c14, c13},
        {ComboFocusWithin | ComboPopupShown, true, c13, fore, c13, c14, c13},
        {ComboMouseInside, true, c16, fore, c16, c13, back},
        {ComboFocusWithin | ComboMouseInside, true, c13, fore, c13, c13, back},
        {ComboPopupShown | ComboMouseInside, true, c16, fore, c16, c14, c13},   // popup wins over hover
    };
    for (const auto& c : cases) {
        const ComboThemeColours colours = comboThemeColours(back, fore, c.enabled, c.bits, system);
        EXPECT_EQ(colours.background, c.background) << c.bits;
        EXPECT_EQ(colours.text, c.text) << c.bits;
        EXPECT_EQ(colours.border, c.border) << c.bits;
        EXPECT_EQ(colours.arrow, c.arrow) << c.bits;
        EXPECT_EQ(colours.buttonFace, c.face) << c.bits;
    }
}

TEST(ComboFace, Geometry)
{
    const ComboFaceGeometry face = comboFaceGeometry(wxRect(0, 0, 120, 24), 20, 14, 7);
    // The text is centred vertically: (24 - 14) / 2 = 5. The 7 is the left margin, and the button
    // takes the rightmost 20 pixels, from x 100.
    EXPECT_EQ(face.textAt, wxPoint(7, 5));
    EXPECT_EQ(face.button, wxRect(100, 0, 20, 24));
    EXPECT_EQ(face.border, wxRect(0, 0, 120, 24));
    // q = 5: a downward triangle 2q wide at the button's x + q.
    EXPECT_EQ(face.arrow[0], wxPoint(105, 9));
    EXPECT_EQ(face.arrow[1], wxPoint(115, 9));
    EXPECT_EQ(face.arrow[2], wxPoint(110, 14));
    // The fourth point repeats the first, so that drawing the points as a line closes the outline.
    EXPECT_EQ(face.arrow[3], face.arrow[0]);
}

TEST(ComboPopupSize, FitsTheRows)
{
    // The width grows to the requested 120 but never shrinks below what the rows need, as the 300
    // in the next case shows. The height is the rows' own, cut at 400.
    EXPECT_EQ(fittedPopupSize(wxSize(80, 60), 120, 400), wxSize(120, 60));   // three rows, not 400 px
    EXPECT_EQ(fittedPopupSize(wxSize(300, 900), 120, 400), wxSize(300, 400));
}

namespace {

// Only the key code is filled in; m_uniChar stays 0, so a test that depends on the typed character
// sets it itself. The stamp matters to the type-ahead buffer, which measures pauses with it.
wxKeyEvent keyDown(int keyCode, int modifiers = 0, long stamp = 0)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = keyCode;
    event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
    event.m_altDown = (modifiers & wxMOD_ALT) != 0;
    event.SetTimestamp(stamp);
    return event;
}

// A parent panel that records the navigation its children ask for.
struct ComboFixture : ::testing::Test
{
    // The frame has to be declared before the panel, because members are initialised in that order
    // and the panel needs its parent. wxWidgets deletes child windows with their parent, which is
    // why the panel and the combos are held by plain pointers.
    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"Combo")};
    wxPanel* panel = new wxPanel(frame.get());
    std::vector<std::string> navigation;

    ComboFixture()
    {
        // The handler does not call Skip, so the request ends here: it is recorded and the focus
        // stays where it is.
        panel->Bind(wxEVT_NAVIGATION_KEY, [this](wxNavigationKeyEvent& event) {
            navigation.push_back(std::string(event.GetDirection() ? "forward" : "backward") +
                                 (event.IsFromTab() ? " tab" : ""));
        });
    }

    // The combo belongs to the panel, so callers must not delete it unless that is what they are
    // testing.
    ComboBox* readOnly(const std::vector<String>& rows)
    {
        auto* const combo = new ComboBox(panel, wxCB_READONLY);
        combo->appendItems(rows);
        return combo;
    }
};

} // namespace

TEST_F(ComboFixture, ReportsEachSelectionChangeOnce)
{
    ComboBox* const combo = readOnly({L"Alpha", L"Bravo", L"Charlie"});
    // The journal connects after the rows were appended and sees only what follows. One change
    // gives three entries in a fixed order: index, text, item.
    SelectionJournal journal(*combo);
    combo->selectRow(1);
    EXPECT_EQ(journal.take(), (Events{"index 1", "text Bravo", "item Bravo"}));
    EXPECT_EQ(combo->GetValue(), "Bravo");
    combo->selectRow(1);   // already selected
    combo->syncSelection();
    EXPECT_TRUE(journal.take().empty());

    // Removing the rows also drops the selection, which is reported as -1 with empty texts. The
    // second clear below starts from no selection and therefore has nothing to report.
    combo->clear();
    EXPECT_EQ(journal.take(), (Events{"index -1", "text ", "item "}));
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(combo->popup()->hoverRow, -1);
    combo->clear();
    EXPECT_TRUE(journal.take().empty());
}

TEST_F(ComboFixture, OutOfRangeIsRefusedQuietly)
{
    ComboBox* const combo = readOnly({L"Alpha", L"Bravo"});
    SelectionJournal journal(*combo);
    // The result says whether the selection changed, so a row that does not exist and a row
    // already chosen both answer false.
    EXPECT_FALSE(combo->setSelection(2));
    EXPECT_FALSE(combo->setSelection(-1));   // already none
    EXPECT_EQ(combo->itemText(-1), "");
    EXPECT_EQ(combo->itemText(2), "");
    EXPECT_EQ(combo->clientObject(0), nullptr);   // rows without client data
    // The pointer is only a recognisable value to compare. Nothing may dereference it.
    combo->append(L"Data", reinterpret_cast<void*>(std::uintptr_t{42}));
    EXPECT_EQ(combo->clientObject(2), reinterpret_cast<void*>(std::uintptr_t{42}));
    EXPECT_EQ(combo->clientObject(3), nullptr);
    EXPECT_EQ(combo->clientObject(-1), nullptr);
    // A move is clamped to the rows instead of being refused: +10 from no selection ends on the
    // last row, 2, and -10 from there ends on row 0.
    combo->moveSelection(10);
    EXPECT_EQ(combo->currentRow(), 2);
    combo->moveSelection(-10);
    EXPECT_EQ(combo->currentRow(), 0);
    EXPECT_EQ(journal.take(), (Events{"index 2", "text Data", "item Data", "index 0", "text Alpha", "item Alpha"}));
}

TEST_F(ComboFixture, SlotDestroyingTheComboStopsTheLaterSignals)
{
    ComboBox* const combo = readOnly({L"Alpha", L"Bravo"});
    int later = 0;
    // This slot deletes the sender in the middle of a report. The combo must notice after the
    // first signal that it is gone and touch no member afterwards, or the two later signals would
    // be read from freed memory.
    combo->currentIndexChanged.connect([combo](int) { delete combo; });
    combo->currentTextChanged.connect([&later](const String&) { ++later; });
    combo->itemSelected.connect([&later](const String&, void*) { ++later; });
    combo->selectRow(1);
    EXPECT_EQ(later, 0);
    // A wxWindow takes itself off its parent's list when destroyed, so an empty list shows that
    // the combo is really gone.
    EXPECT_EQ(panel->GetChildren().GetCount(), 0u);
}

TEST_F(ComboFixture, TypeAheadByFirstCharacter)
{
    ComboBox* const combo = readOnly({L"Alpha", L"Bravo", L"Beta", L"QZ"});
    combo->selectRow(2);   // the last row starting with "B"
    wxKeyEvent b = keyDown('B');
    // The search goes over rows 3 and 0 and arrives at "Bravo" in row 1.
    combo->onKeyDown(b);
    EXPECT_EQ(combo->currentRow(), 1);
    wxKeyEvent z = keyDown('Z');   // no row starts with it: nearest to "Z"
    combo->onKeyDown(z);
    // "QZ" is 1 edit from "Z", against 4 for "Beta" and 5 for the other two.
    EXPECT_EQ(combo->currentRow(), 3);
    EXPECT_TRUE(z.GetSkipped());
}

TEST_F(ComboFixture, TypeAheadOnlyWhenReadOnly)
{
    // Without wxCB_READONLY the letters belong to the text field, so a key must not move the
    // selection.
    auto* const combo = new ComboBox(panel);
    combo->appendItems({L"Alpha", L"Bravo"});
    wxKeyEvent b = keyDown('B');
    combo->onKeyDown(b);
    EXPECT_EQ(combo->currentRow(), -1);
}

TEST_F(ComboFixture, MultiCharacterTypeAhead)
{
    ComboBox* const combo = readOnly({L"OIL PRESSURE", L"OIL TEMP", L"W"});
    combo->multiCharTypeAhead = true;
    long stamp = 10000;
    for (const int key : {'O', 'I', 'L', ' ', 'T'}) {
        // The keys are 300 ms apart, well inside the 2000 ms that keep the buffer going.
        wxKeyEvent event = keyDown(key, 0, stamp += 300);
        combo->onKeyDown(event);
    }
    EXPECT_EQ(combo->typeAhead().text(), L"OIL T");
    // "OIL TEMP" is 3 edits from "OIL T" and "OIL PRESSURE" is 8.
    EXPECT_EQ(combo->currentRow(), 1);   // two words compared: "OIL TEMP" beats "OIL PRESSURE"

    // One millisecond beyond the limit, counted from the last key, so the earlier text is dropped
    // and "W" is matched alone.
    wxKeyEvent late = keyDown('W', 0, stamp + 2001);
    combo->onKeyDown(late);
    EXPECT_EQ(combo->typeAhead().text(), L"W");
    EXPECT_EQ(combo->currentRow(), 2);
}

TEST_F(ComboFixture, TabNavigation)
{
    ComboBox* const combo = readOnly({L"Alpha"});
    wxKeyEvent controlTab = keyDown(WXK_TAB, wxMOD_CONTROL);
    combo->onKeyDown(controlTab);
    // Ctrl+Tab is swallowed: it is not passed on, and it asks for no navigation either.
    EXPECT_FALSE(controlTab.GetSkipped());
    EXPECT_TRUE(navigation.empty());

    wxKeyEvent shiftTab = keyDown(WXK_TAB, wxMOD_SHIFT);
    combo->onKeyDown(shiftTab);
    wxKeyEvent tab = keyDown(WXK_TAB);
    combo->onKeyDown(tab);
    EXPECT_EQ(navigation, (std::vector<std::string>{"backward tab", "forward tab"}));
}

TEST_F(ComboFixture, EnterEmitsOrMovesOn)
{
    auto* const combo = new ComboBox(panel);
    int entered = 0;
    wxCommandEvent textEnter(wxEVT_TEXT_ENTER);
    // This move carries no Tab mark, so it is recorded as plain "forward", unlike the moves in the
    // Tab test.
    combo->onTextEnter(textEnter);   // nobody listens: the focus moves on
    EXPECT_EQ(navigation, (std::vector<std::string>{"forward"}));
    combo->enterPressed.connect([&entered] { ++entered; });
    combo->onTextEnter(textEnter);
    // Enter can arrive as a text event or as a key. Both ways reach the same signal, and once a
    // slot is connected neither moves the focus, so the navigation list keeps its single entry.
    wxKeyEvent enter = keyDown(WXK_RETURN);
    combo->onKeyDown(enter);
    EXPECT_EQ(entered, 2);
    EXPECT_EQ(navigation.size(), 1u);
}

TEST_F(ComboFixture, ArrowKeysAndAltDown)
{
    ComboBox* const combo = readOnly({L"Alpha", L"Bravo"});
    // The popup opened by Alt+Down further on needs a visible parent.
    frame->Show();
    wxKeyEvent down = keyDown(WXK_DOWN);
    combo->onKeyDown(down);
    // The first Down goes from no selection to row 0, the second to row 1.
    combo->onKeyDown(down);
    EXPECT_EQ(combo->currentRow(), 1);
    wxKeyEvent up = keyDown(WXK_UP);
    combo->onKeyDown(up);
    EXPECT_EQ(combo->currentRow(), 0);
    wxKeyEvent altDown = keyDown(WXK_DOWN, wxMOD_ALT);
    combo->onKeyDown(altDown);
    EXPECT_TRUE(combo->IsPopupShown());
    // With Alt held, Down opens the list and leaves the row alone.
    EXPECT_EQ(combo->currentRow(), 0);
    combo->HidePopup();
}

TEST_F(ComboFixture, NativeLeavesDownToTheControl)
{
    auto* const combo = new ComboBoxNative(panel, wxCB_READONLY);
    combo->appendItems({L"Alpha", L"Bravo"});
    SelectionJournal journal(*combo);
    wxKeyEvent down = keyDown(WXK_DOWN);
    combo->onKeyDown(down);
    // The skipped event is left to the native control. The handler is called directly here, so
    // that control never receives the key and the selection stays empty.
    EXPECT_TRUE(down.GetSkipped());
    EXPECT_EQ(combo->currentRow(), -1);
    wxKeyEvent b = keyDown('B');
    combo->onKeyDown(b);
    EXPECT_EQ(journal.take(), (Events{"index 1", "text Bravo", "item Bravo"}));
    wxKeyEvent up = keyDown(WXK_UP);
    combo->onKeyDown(up);
    // Unlike Down, Up is handled by the class itself and moves from row 1 to row 0.
    EXPECT_EQ(combo->currentRow(), 0);
    int entered = 0;
    combo->enterPressed.connect([&entered] { ++entered; });
    wxKeyEvent enter = keyDown(WXK_NUMPAD_ENTER);
    combo->onKeyDown(enter);
    EXPECT_EQ(entered, 1);
    combo->setValueSilently(L"Bravo");
    combo->syncSelection();
    // Whatever the first sync reported is thrown away. The check is that a second sync, with
    // nothing changed in between, stays silent.
    journal.take();
    combo->syncSelection();
    EXPECT_TRUE(journal.take().empty());
}

TEST_F(ComboFixture, WheelMovesOneRowPerDelta)
{
    ComboBox* const combo = readOnly({L"Alpha", L"Bravo", L"Charlie"});
    auto* const other = readOnly({L"Alpha", L"Bravo"});
    combo->selectRow(0);
    // Rotation left over from an earlier test would otherwise make the first step come too early.
    comboWheelAccumulator().reset();
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -40;   // towards the user: down the list
    wheel.m_wheelDelta = 120;
    combo->onMouseWheel(wheel);
    combo->onMouseWheel(wheel);
    EXPECT_EQ(combo->currentRow(), 0);
    combo->onMouseWheel(wheel);
    EXPECT_EQ(combo->currentRow(), 1);
    // The sum is shared by every combo of the process.
    combo->onMouseWheel(wheel);
    combo->onMouseWheel(wheel);
    // Two events on the first combo and this one add up to -120. The combo that receives the
    // completing event moves, here from no selection to row 0, and the first one stays at row 1.
    other->onMouseWheel(wheel);
    EXPECT_EQ(other->currentRow(), 0);
    EXPECT_EQ(combo->currentRow(), 1);
    wheel.m_wheelRotation = 120;
    combo->onMouseWheel(wheel);
    EXPECT_EQ(combo->currentRow(), 0);
}

TEST_F(ComboFixture, SetValueText)
{
    ComboBox* const fixed = readOnly({L"Alpha", L"Bravo"});
    fixed->selectRow(1);
    SelectionJournal fixedJournal(*fixed);
    EXPECT_TRUE(fixed->setValueText(L"Alpha"));
    EXPECT_EQ(fixedJournal.take(), (Events{"index 0", "text Alpha", "item Alpha"}));
    // A read-only combo cannot show a text that is not a row, so it falls back to no selection.
    // That is a change and returns true; the next unknown text finds nothing selected already and
    // returns false.
    EXPECT_TRUE(fixed->setValueText(L"Zulu"));
    EXPECT_EQ(fixed->GetValue(), "");
    EXPECT_EQ(fixedJournal.take(), (Events{"index -1", "text ", "item "}));
    EXPECT_FALSE(fixed->setValueText(L"Yankee"));

    auto* const editable = new ComboBox(panel);
    editable->appendItems({L"Alpha", L"Bravo"});
    editable->selectRow(1);
    SelectionJournal journal(*editable);
    // An editable combo keeps the foreign text and reports it with index -1, as there is no row
    // behind it.
    EXPECT_TRUE(editable->setValueText(L"Zulu"));
    EXPECT_EQ(editable->GetValue(), "Zulu");
    EXPECT_EQ(journal.take(), (Events{"index -1", "text Zulu", "item Zulu"}));
    EXPECT_TRUE(editable->setValueText(L"Alpha"));   // a row's text reports that row
    EXPECT_EQ(journal.take(), (Events{"index 0", "text Alpha", "item Alpha"}));
    EXPECT_FALSE(editable->setValueText(L"Alpha"));
}

// The user typed a row's text into an editable combo; the code then shows that text. The
// row under it changed, so it is reported, once.
TEST_F(ComboFixture, EditableRowChangeUnderTheSameTextIsReported)
{
    auto* const editable = new ComboBox(panel);
    editable->appendItems({L"Alpha", L"Bravo"});
    editable->selectRow(0);
    SelectionJournal journal(*editable);
    // ChangeValue sends no text event, so the combo still holds row 0 while the field already
    // reads "Bravo". Comparing texts alone would find no difference and miss the new row.
    editable->GetTextCtrl()->ChangeValue(L"Bravo");
    EXPECT_TRUE(editable->setValueText(L"Bravo"));
    EXPECT_EQ(editable->currentRow(), 1);
    EXPECT_EQ(journal.take(), (Events{"index 1", "text Bravo", "item Bravo"}));
    editable->syncSelection();
    EXPECT_FALSE(editable->setValueText(L"Bravo"));
    EXPECT_TRUE(journal.take().empty());
}

TEST_F(ComboFixture, OpenListKeysChooseOnce)
{
    ComboBox* const combo = readOnly({L"Alpha", L"Bravo", L"Charlie"});
    SelectionJournal journal(*combo);
    ListViewComboPopup* const list = combo->popup();
    EXPECT_EQ(list->GetName(), "listBox");
    EXPECT_EQ(list->GetId(), 1);
    wxKeyEvent down = keyDown(WXK_DOWN);
    list->onKeyDown(down);
    // Hovering is separate from selecting: the keys move hoverRow only, and the journal stays
    // empty until Enter or a mouse release takes that row over.
    list->onKeyDown(down);
    list->onKeyDown(down);
    list->onKeyDown(down);   // stops at the last row
    EXPECT_EQ(list->hoverRow, 2);
    EXPECT_TRUE(journal.take().empty());   // moving in the list chooses nothing
    wxKeyEvent shifted = keyDown(WXK_UP, wxMOD_SHIFT);
    list->onKeyDown(shifted);
    // With Shift held the list does not use the arrow and passes it on.
    EXPECT_TRUE(shifted.GetSkipped());
    wxKeyEvent enter = keyDown(WXK_RETURN);
    list->onKeyDown(enter);
    EXPECT_EQ(journal.take(), (Events{"index 2", "text Charlie", "item Charlie"}));
    EXPECT_EQ(combo->GetValue(), "Charlie");

    // Press and release choose the hover row.
    list->hoverRow = 0;
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    list->onLeftDown(press);
    wxMouseEvent release(wxEVT_LEFT_UP);
    list->onLeftUp(release);
    EXPECT_EQ(journal.take(), (Events{"index 0", "text Alpha", "item Alpha"}));
}

TEST_F(ComboFixture, HoverFollowsTheMouseInTheOpenList)
{
    ComboBox* const combo = readOnly({L"Alpha", L"Bravo", L"Charlie"});
    frame->Show();
    // The list has to be laid out on screen before a mouse position can be mapped to a row, so the
    // test waits in the event loop for the frame and then for the popup.
    ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return frame->IsShownOnScreen(); }));
    combo->ShowPopup();
    ASSERT_TRUE(testsupport::runEventLoopUntil([combo] { return combo->IsPopupShown(); }));
    ListViewComboPopup* const list = combo->popup();
    testsupport::runEventLoopUntil([list] { return list->IsShownOnScreen(); });
    // The measured height is three rows plus 4 pixels that belong to no row, so those come off
    // before dividing.
    const int rowHeight = (listRowsHeight(list) - 4) / 3;
    SelectionJournal journal(*combo);
    wxMouseEvent motion(wxEVT_MOTION);
    // One and a half row heights down is the middle of row 1. With rows of 20 pixels that is y 30,
    // far enough from both edges for a small offset not to matter.
    motion.SetPosition(wxPoint(10, rowHeight + rowHeight / 2));
    list->onMotion(motion);
    EXPECT_EQ(list->hoverRow, 1);
    EXPECT_TRUE(motion.GetSkipped());
    EXPECT_TRUE(journal.take().empty());   // hovering chooses nothing
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    list->onLeftDown(press);
    wxMouseEvent release(wxEVT_LEFT_UP);
    list->onLeftUp(release);
    // The release both chooses the hovered row and closes the list.
    EXPECT_FALSE(combo->IsPopupShown());
    EXPECT_EQ(journal.take(), (Events{"index 1", "text Bravo", "item Bravo"}));
}

TEST_F(ComboFixture, PopupFitsItsRows)
{
    ComboBox* const combo = readOnly({L"Alpha", L"Bravo", L"Charlie"});
    ListViewComboPopup* const list = combo->popup();
    // The arguments are minimum width, preferred height and maximum height. The preferred 400 is
    // not used when the rows need less, while the maximum is binding, as the last check shows with
    // 30.
    const wxSize size = list->GetAdjustedSize(150, 400, 400);
    EXPECT_EQ(size.x, std::max(150, list->GetBestSize().x));
    EXPECT_LT(size.y, 400);
    const int three = listRowsHeight(list);
    EXPECT_EQ(size.y, three);
    combo->appendItems({L"Delta"});
    EXPECT_GT(listRowsHeight(list), three);   // every row counts
    EXPECT_EQ(list->GetAdjustedSize(150, 400, 30).y, 30);
}

TEST_F(ComboFixture, ItemsBestSizeFollowsTheWidestRow)
{
    ComboBox* const combo = readOnly({L"A"});
    const wxSize narrow = combo->itemsBestSize();
    combo->appendItems({L"A much longer row of text"});
    const wxSize wide = combo->itemsBestSize();
    EXPECT_GT(wide.x, narrow.x);
    // Only the width depends on the rows; the height is that of the closed control.
    EXPECT_EQ(wide.y, narrow.y);
    combo->fitMinSizeToItems();
    EXPECT_EQ(combo->GetMinSize(), wide);
}

TEST_F(ComboFixture, DoubleClickCyclesThroughTheRows)
{
    auto* const combo = new ComboBox(panel, L"Bravo", {L"Alpha", L"Bravo"});
    EXPECT_EQ(combo->currentRow(), 1);
    EXPECT_EQ(combo->lastSelection(), 1);   // the constructor's value is reported
    combo->enableDoubleClickCycling();
    // If two handlers were bound, one double click would step twice, from row 1 to 0 and back to
    // 1, and the first check below would fail.
    combo->enableDoubleClickCycling();   // bound once, not twice
    SelectionJournal journal(*combo);
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetEventObject(combo->GetTextCtrl());
    // The click is sent to the inner text field, because in an editable combo that is the window
    // the user actually hits.
    combo->GetTextCtrl()->ProcessWindowEvent(click);
    EXPECT_EQ(combo->currentRow(), 0);   // from the last row back to the first
    combo->GetTextCtrl()->ProcessWindowEvent(click);
    EXPECT_EQ(combo->currentRow(), 1);
    EXPECT_EQ(journal.take(), (Events{"index 0", "text Alpha", "item Alpha", "index 1", "text Bravo", "item Bravo"}));
}

TEST_F(ComboFixture, KeepsTextEntryKeys)
{
    ComboBox* const combo = readOnly({L"A"});
    wxKeyEvent letter = keyDown('A');
    letter.m_uniChar = L'a';
    wxKeyEvent tab = keyDown(WXK_TAB);
    wxKeyEvent alt = keyDown('A', wxMOD_ALT);
    alt.m_uniChar = L'a';
    // A plain character is kept for the combo. Tab is given up so that it can move the focus, and
    // so is a letter with Alt.
    EXPECT_TRUE(combo->keepsKey(letter));
    EXPECT_FALSE(combo->keepsKey(tab));
    EXPECT_FALSE(combo->keepsKey(alt));
}

namespace {

// Draws a face on black into a bitmap and returns its pixels.
wxImage drawnFace(const String& value, const String& hint, bool border)
{
    wxBitmap bitmap(120, 24, 24);
    wxMemoryDC dc(bitmap);
    // The parts get clearly different colours, so a pixel tells what painted it: red is text, blue
    // the border, green the arrow and dark grey the button.
    ComboThemeColours colours;
    colours.background = *wxBLACK;
    colours.text = wxColour(255, 0, 0);
    colours.border = wxColour(0, 0, 255);
    colours.arrow = wxColour(0, 255, 0);
    colours.buttonFace = wxColour(40, 40, 40);
    dc.SetFont(wxFont(wxFontInfo(12)));
    drawComboFace(dc, wxRect(0, 0, 120, 24), colours, value, hint, 20, border);
    // The bitmap must be released from the DC before it is read, since wxWidgets does not allow a
    // selected bitmap to be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

bool anyPixel(const wxImage& image, const wxRect& area, bool (*test)(unsigned char, unsigned char, unsigned char))
{
    for (int y = area.y; y < area.GetBottom(); ++y)
        for (int x = area.x; x < area.GetRight(); ++x)
            if (test(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)))
                return true;
    return false;
}

bool reddish(unsigned char r, unsigned char g, unsigned char b)
{
    // The thresholds leave room for smoothed glyph edges on black, and a grey can never pass,
    // because its three channels are equal.
    return r > 100 && g < 60 && b < 60;
}

bool lit(unsigned char r, unsigned char g, unsigned char b)
{
    // Any clearly visible colour passes. The button face does too, as 3 * 40 = 120, so the
    // searched area has to end before the button.
    return r + g + b > 90;
}

} // namespace

// The light face of a read-only combo: GTK's own painting, plus the hint when nothing is
// selected.
TEST(ComboFacePainting, ReadOnlyHintInTheLightTheme)
{
    const testgui::ScopedTheme scopedTheme(0);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Hint"));
    auto* const combo = new ComboBox(frame.get(), wxCB_READONLY);
    combo->appendItems({L"Port 1", L"Port 2"});
    // Both images start from the same white ground at the same size, so that a difference can only
    // come from what the combo painted.
    const auto painted = [combo] {
        wxBitmap bitmap(160, 24, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        combo->popup()->PaintComboControl(dc, wxRect(0, 0, 160, 24));
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    };
    const auto differing = [](const wxImage& a, const wxImage& b) {
        int count = 0;
        // Both images must have the same size, since the loops take their bounds from the first. A
        // pixel counts once, however many of its channels differ.
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x)
                count += a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                                 a.GetBlue(x, y) != b.GetBlue(x, y)
                             ? 1
                             : 0;
        return count;
    };
    const wxImage bare = painted();
    combo->setHint(L"Choose a port");
    EXPECT_GT(differing(painted(), bare), 20);
    combo->selectRow(0);   // a value hides the hint
    const wxImage valued = painted();
    combo->setHint(L"");
    // With a row selected the hint is not painted, so removing it must leave the picture identical
    // to the last pixel.
    EXPECT_EQ(differing(painted(), valued), 0);
}

TEST(ComboFacePainting, HintBorderAndArrow)
{
    // 120 pixels less the 20 of the button: the area holds only text and never the button or the
    // arrow.
    const wxRect textArea(0, 0, 100, 24);
    // Value and hint are both given here, and red pixels show that the value is the one drawn.
    const wxImage valued = drawnFace(L"MMMM", L"hint", false);
    EXPECT_TRUE(anyPixel(valued, textArea, reddish));

    // An empty value shows the hint in the grey text colour, not the text colour.
    const wxColour grey = systemColour(17);
    const wxImage hinted = drawnFace(L"", L"MMMM", false);
    EXPECT_FALSE(anyPixel(hinted, textArea, reddish));
    EXPECT_TRUE(anyPixel(hinted, textArea, lit));
    // This guards the test itself: if the hint colour were the same red, the missing red pixels
    // above would prove nothing.
    EXPECT_NE(grey, wxColour(255, 0, 0));

    // The border: blue along the edges only when asked for (the pen may be smoothed).
    const wxImage bordered = drawnFace(L"", L"", true);
    // The points lie on the left, top and bottom edges. The image without a border serves as the
    // comparison and must have no blue there.
    for (const wxPoint at : {wxPoint(0, 12), wxPoint(60, 0), wxPoint(60, 23)}) {
        EXPECT_EQ(valued.GetBlue(at.x, at.y), 0) << at.x << "," << at.y;
        EXPECT_GT(bordered.GetBlue(at.x, at.y), 100) << at.x << "," << at.y;
        EXPECT_LT(bordered.GetRed(at.x, at.y), 60) << at.x << "," << at.y;
    }

    // q = 5: the triangle spans x 105..115 from y 9 down to its apex at (110, 14).
    EXPECT_EQ(wxColour(valued.GetRed(110, 11), valued.GetGreen(110, 11), valued.GetBlue(110, 11)), wxColour(0, 255, 0));
    // This point is inside the triangle's bounding box but outside the triangle: at y 13, four
    // pixels below the top, it spans only x 109 to 111. A filled rectangle would fail here.
    EXPECT_EQ(wxColour(valued.GetRed(106, 13), valued.GetGreen(106, 13), valued.GetBlue(106, 13)), wxColour(40, 40, 40));
    EXPECT_EQ(wxColour(valued.GetRed(102, 2), valued.GetGreen(102, 2), valued.GetBlue(102, 2)), wxColour(40, 40, 40));
}

namespace {

// Screenshots for people; nothing compares pixels. The dark shots use the desktop theme's
// colours with the dark overrides.
void shootCombos(bool dark)
{
    // The colours are set before the window exists, and both guards outlive it, because locals are
    // destroyed in reverse order.
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme scopedTheme(dark ? 1 : 0);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Combo boxes"));
    frame->SetPosition(wxPoint(60, 60));
    frame->SetBackgroundColour(systemColour(15));
    auto* const column = new wxBoxSizer(wxVERTICAL);
    auto* const fixed = new ComboBox(frame.get(), wxCB_READONLY);
    fixed->appendItems({L"Kilometres per hour", L"Miles per hour", L"Metres per second", L"Knots"});
    fixed->selectRow(1);
    auto* const hinted = new ComboBox(frame.get(), wxCB_READONLY);
    hinted->appendItems({L"Port 1", L"Port 2"});
    hinted->setHint(L"Choose a port");
    auto* const editable = new ComboBox(frame.get());
    editable->appendItems({L"100", L"250", L"500"});
    // 125 is not among the rows, so the shot shows free text in an editable combo.
    editable->setValueText(L"125");
    auto* const native = new ComboBoxNative(frame.get(), wxCB_READONLY);
    native->appendItems({L"Name", L"Date"});
    native->selectRow(0);
    // The element type is spelled out because the list mixes ComboBox and ComboBoxNative pointers,
    // from which no common type would be deduced.
    for (wxWindow* const combo : std::initializer_list<wxWindow*>{fixed, hinted, editable, native})
        column->Add(combo, 0, wxEXPAND | wxALL, 8);
    column->AddSpacer(160);   // room for the open list inside the shot
    frame->SetSizer(column);
    frame->SetSize(wxSize(320, 360));
    frame->Layout();
    frame->Show();
    // A failed ASSERT only returns from this function, which must return void for that reason.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return frame->IsShownOnScreen(); }));
    const std::string theme = dark ? "dark" : "light";
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), "combobox_closed_" + theme).empty());
    fixed->ShowPopup();
    testsupport::runEventLoopUntil([fixed] { return fixed->IsPopupShown(); });
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), "combobox_open_list_" + theme).empty());
    // The popup is closed while its combo still exists, before the frame is destroyed at the end
    // of the scope.
    fixed->HidePopup();
}

} // namespace

TEST(ComboScreenshots, ClosedAndOpenLight)
{
    shootCombos(false);
}

TEST(ComboScreenshots, ClosedAndOpenDark)
{
    shootCombos(true);
}
