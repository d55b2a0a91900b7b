#include "gui/paint/kelm_gui_wx_ellipsis.h"

#include "test_gui_app.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>

using kelm::String;
using namespace kelm::gui::wx;

namespace {

// Ten pixels per character, the ellipsis included.
int tenPerCharacter(const String& text)
{
    return static_cast<int>(text.length()) * 10;
}

// Ten pixels per character and a narrow ellipsis of four.
int narrowEllipsis(const String& text)
{
    int width = 0;
    for (const wxUniChar ch : text)
        width += ch == EllipsisChar ? 4 : 10;
    return width;
}

int nothingIsWide(const String& /*text*/)
{
    return 0;
}

String withEllipsis(const wchar_t* text)
{
    String result(text);
    result.Replace(L"~", String(1, EllipsisChar));
    return result;
}

struct Case
{
    const wchar_t* text;
    int width;
    const wchar_t* truncated;   // truncateWithEllipsis; "~" is the ellipsis
    const wchar_t* copy;        // truncatedWithEllipsis
};

void expectTruncation(const TextMeasurer& measure, const Case& c)
{
    String inPlace(c.text);
    truncateWithEllipsis(inPlace, c.width, measure);
    EXPECT_EQ(inPlace, withEllipsis(c.truncated)) << c.text << " at " << c.width;
    EXPECT_EQ(truncatedWithEllipsis(String(c.text), c.width, measure), withEllipsis(c.copy)) << c.text << " at " << c.width;
}

TEST(Ellipsis, AppendsTheSingleEllipsisCharacter)
{
    EXPECT_EQ(appendEllipsis(L"Wait"), String(L"Wait\u2026"));
    EXPECT_EQ(appendEllipsis(L""), String(L"\u2026"));
}

TEST(Ellipsis, TruncatesPlainTextAtTheEnd)
{
    const Case cases[] = {
        {L"abcdef", 60, L"abcdef", L"abcdef"},              // fits exactly
        {L"abcdef", 100, L"abcdef", L"abcdef"},             // fits
        {L"a", 0, L"", L""},                                // cut to no characters, then it fits
        {L"a", 5, L"a", L"a"},                              // one character is never shortened
        {L"abcdef", 59, L"abcd~", L"abcd~"},
        {L"abcdefghij", 55, L"abcd~", L"abcd~"},
        {L"abcdef", -1, L"", L""},                          // a negative width
        {L"", 0, L"", L""},
        {L"", 30, L"", L""},
        {L"ab", 15, L"~", L"a~"},                           // the copy keeps one character more
        {L"abc", 15, L"a~", L"a~"},                         // neither goes below one and "~"
        {L"abcdefghijklmnopqrstuvwxyz", 3, L"a~", L"a~"},   // cut to 3 characters first
        {L"Supercalifragilistic", 95, L"Supercal~", L"Supercal~"},
    };
    for (const Case& c : cases)
        expectTruncation(&tenPerCharacter, c);
}

TEST(Ellipsis, TheCopysFirstCandidateKeepsOneCharacterMore)
{
    // With an ellipsis narrower than a character the first candidates differ in what fits.
    const Case cases[] = {
        {L"abcdefghij", 99, L"abcdefgh~", L"abcdefghi~"},
        {L"abcdefghij", 94, L"abcdefgh~", L"abcdefghi~"},
        {L"abcdefghij", 93, L"abcdefgh~", L"abcdefgh~"},
    };
    for (const Case& c : cases)
        expectTruncation(&narrowEllipsis, c);
}

// Narrow and wide letters, so the average width misjudges where a text's cut falls.
int proportional(const String& text)
{
    int width = 0;
    for (const wxUniChar ch : text)
        width += ch == EllipsisChar ? 8 : ch == L'i' || ch == L'l' ? 3 : ch == L'm' || ch == L'W' ? 14 : 7;
    return width;
}

// The copy's rule measured from the top: the text less one character, then one less, down to
// one character and "…".
String longestFittingFromTheTop(const String& text, int maxWidth, const TextMeasurer& measure)
{
    String kept = text.Left(text.length() - 1);
    String candidate = appendEllipsis(kept);
    while (measure(candidate) > maxWidth && kept.length() >= 2) {
        kept.RemoveLast();
        candidate = appendEllipsis(kept);
    }
    return candidate;
}

// What the copy gives at every width, against the rule measured from the top.
void expectTheLongestFittingAtEveryWidth(const String& text, const TextMeasurer& measure)
{
    for (int width = 0; width <= measure(text) + 1; ++width) {
        String cut(text);
        if (cut.length() > static_cast<std::size_t>(width))
            cut.Truncate(static_cast<std::size_t>(width));
        const String want =
            cut.length() <= 1 || measure(cut) <= width ? cut : longestFittingFromTheTop(cut, width, measure);
        EXPECT_EQ(truncatedWithEllipsis(text, width, measure), want) << text << " at " << width;
    }
}

TEST(Ellipsis, TheCopyFindsTheLongestFittingCandidateAtEveryWidth)
{
    const wchar_t* const texts[] = {
        L"Channel 12345.3", L"iiiiiiiiiiiiiiiWWWWWWWWWW", L"WWWWWWWWWWiiiiiiiiiiiiiii", L"milliliter mmm",
        L"ab", L"abc",
    };
    const TextMeasurer measurers[] = {&proportional, &tenPerCharacter, &narrowEllipsis};
    for (const TextMeasurer& measure : measurers)
        for (const wchar_t* text : texts)
            expectTheLongestFittingAtEveryWidth(String(text), measure);
}

// Ten pixels a character, eight for "…", but a lam followed by an alef joins it in one narrow
// sign of six: the text grows narrower by a character, as fonts draw it.
int lamAlef(const String& text)
{
    int width = 0;
    for (std::size_t i = 0; i < text.length(); ++i) {
        if (text[i] == L'\u0644' && i + 1 < text.length() && text[i + 1] == L'\u0627') {
            width += 6;
            ++i;
        } else
            width += text[i] == EllipsisChar ? 8 : 10;
    }
    return width;
}

TEST(Ellipsis, TheCopyFindsTheLongestFittingCandidateWhereWidthsShrinkWithLength)
{
    // Where a character joins the one before it, a candidate one longer can be narrower: the
    // longest that fits may lie above one that does not, whether the guess falls above or
    // below it.
    const wchar_t* const texts[] = {
        L"\u0633\u0644\u0627\u0645",                                    // salam: lam-alef at the third
        L"\u0633\u0644\u0627\u0645 WWWWWWWWWWWW",                       // the guess falls short of it
        L"ab\u0644\u0627\u0644\u0627\u0644\u0627\u0644\u0627 iiiiiiii",  // several in a row
    };
    for (const wchar_t* text : texts)
        expectTheLongestFittingAtEveryWidth(String(text), &lamAlef);
}

TEST(Ellipsis, TheCopyFindsTheLongestFittingCandidateInARealFont)
{
    // The default font shapes these as its texts are drawn: joined Arabic letters, combining
    // accents, a right-to-left word amid left-to-right ones, and Latin text as a control.
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    dc.SetFont(*wxNORMAL_FONT);
    const TextMeasurer measure = dcTextMeasurer(dc);
    const wchar_t* const texts[] = {
        L"\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645",
        L"\u0633\u0644\u0627\u0645 WWWWWWWWWWWWWWWW",
        L"Cafe\u0301 cre\u0300me bru\u0302le\u0301e",
        L"abc \u05e9\u05dc\u05d5\u05dd def",
        L"AVAVA To Ty Wa iiiiWWWW",
    };
    for (const wchar_t* text : texts)
        expectTheLongestFittingAtEveryWidth(String(text), measure);
}

TEST(Ellipsis, TheCopyMeasuresOnlyCandidatesNearTheCut)
{
    // 60 characters cut to 10: measuring down from the top would take 50 candidates.
    int calls = 0;
    const TextMeasurer counting = [&calls](const String& text) {
        ++calls;
        return tenPerCharacter(text);
    };
    const String text(60, L'x');
    EXPECT_EQ(truncatedWithEllipsis(text, 110, counting), String(10, L'x') + String(1, EllipsisChar));
    EXPECT_LE(calls, 4);
}

TEST(Ellipsis, AMeasurerThatAnswersZeroLeavesEveryTextAsItIs)
{
    const Case cases[] = {
        {L"abcdef", 10, L"abcdef", L"abcdef"},
        {L"abcdef", 3, L"abc", L"abc"},   // still at most one character per pixel
        {L"abcdef", 0, L"", L""},
    };
    for (const Case& c : cases)
        expectTruncation(&nothingIsWide, c);
}

TEST(Ellipsis, ShortensPathsInTheMiddle)
{
    const struct
    {
        const wchar_t* path;
        int width;
        const wchar_t* shortened;
    } cases[] = {
        {L"C:\\Projects\\Motorsport\\Season 2024\\dash.ksm", 250, L"C:\\~\\Season 2024\\dash.ksm"},
        {L"C:\\Projects\\Motorsport\\Season 2024\\dash.ksm", 430, L"C:\\Projects\\Motorsport\\Season 2024\\dash.ksm"},
        {L"C:\\Projects\\Motorsport\\Season 2024\\dash.ksm", 429, L"C:\\~ojects\\Motorsport\\Season 2024\\dash.ksm"},
        // A last character of the middle that does not fit goes too.
        {L"C:\\Projects\\Motorsport\\Season 2024\\dash.ksm", 130, L"C:\\~\\dash.ksm"},
        {L"C:\\Projects\\Motorsport\\Season 2024\\dash.ksm", 140, L"C:\\~4\\dash.ksm"},
        {L"/home/kim/setups/dash.ksm", 150, L"/~tups/dash.ksm"},
        {L"abcdefghijklmnop", 80, L"~jklmnop"},
        {L"abcdefghijklmnop", 160, L"abcdefghijklmnop"},
        // The file name alone does not fit beside the ellipsis: the drive stays and the rest
        // is shortened from its start.
        {L"C:\\averyveryverylongname.ksm", 100, L"C:\\~me.ksm"},
        {L"\\averyveryverylongname.ksm", 100, L"\\~name.ksm"},
        {L"///", 30, L"///"},
        {L"///", 20, L"~/"},
        {L"///", 0, L"~"},
        {L"\\\\", 10, L"~"},
        {L"", 0, L""},
        {L"", 50, L""},
        {L"C:\\dir\\file.txt", -1, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortenPath(c.path, c.width, &tenPerCharacter), withEllipsis(c.shortened)) << c.path << " at " << c.width;

    for (const wchar_t* path : {L"C:\\dir\\file.txt", L"///", L"abc"})
        EXPECT_EQ(shortenPath(path, 0, &nothingIsWide), String(path)) << "everything fits";
}

TEST(Ellipsis, APathsPiecesAreMeasuredOnceEach)
{
    std::map<std::wstring, int> measured;
    const TextMeasurer counting = [&measured](const String& text) {
        ++measured[text.ToStdWstring()];
        return tenPerCharacter(text);
    };
    PathEllipsizer ellipsizer(counting, 250);
    EXPECT_EQ(ellipsizer.shorten(L"C:\\Projects\\Motorsport\\Season 2024\\dash.ksm"),
              withEllipsis(L"C:\\~\\Season 2024\\dash.ksm"));
    EXPECT_EQ(ellipsizer.head(), L"C:\\");
    EXPECT_EQ(ellipsizer.tail(), L"\\dash.ksm");
    EXPECT_EQ(ellipsizer.middle(), L"\\Season 2024");
    EXPECT_TRUE(ellipsizer.shortened());
    EXPECT_EQ(measured[std::wstring(1, EllipsisChar)], 1);
    EXPECT_EQ(measured[L"C:\\"], 1);
    EXPECT_EQ(measured[L"\\dash.ksm"], 1);
}

TEST(Ellipsis, ADeviceContextMeasuresInItsFont)
{
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    const String text = L"A fairly long label for a narrow column";
    const int full = dc.GetTextExtent(text).x;
    ASSERT_GT(full, 40);
    String cut = text;
    truncateWithEllipsis(cut, full / 2, dc);
    EXPECT_LE(dc.GetTextExtent(cut).x, full / 2);
    EXPECT_EQ(cut.Last(), EllipsisChar);
    EXPECT_EQ(truncatedWithEllipsis(text, full, dc), text);
    const String path = shortenPath(L"/home/kim/setups/season/dash.ksm", dc.GetTextExtent(L"/home/dash.ksm").x, dc);
    EXPECT_TRUE(path.EndsWith(L"/dash.ksm")) << path;
    EXPECT_TRUE(path.StartsWith(L"/")) << path;
}

} // namespace

TEST(WrapText, BreaksAtSpacesAndInsideWordsWiderThanTheLine)
{
    struct Case
    {
        const wchar_t* text;
        int width;
        const wchar_t* want;
    };
    // Ten pixels per character: a width of 50 holds five characters.
    const Case cases[] = {
        {L"", 50, L""},
        {L"short", 50, L"short"},
        {L"ab cd", 50, L"ab cd"},
        {L"ab cd ef", 50, L"ab cd\nef"},
        {L"one two three", 70, L"one two\nthree"},
        {L"  spaced   out  ", 60, L"spaced\nout"},
        {L"abcdefghijkl", 50, L"abcde\nfghij\nkl"},
        {L"abcdefg hi", 50, L"abcde\nfg hi"},
        {L"a\nb c", 50, L"a\nb c"},
        {L"logo-100x50.png", 60, L"logo-1\n00x50.\npng"},
        {L"xyz", 0, L"x\ny\nz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrapText(c.text, c.width, tenPerCharacter), String(c.want)) << String(c.text) << " at " << c.width;
}

TEST(WrapText, EveryLineFitsInARealFont)
{
    wxBitmap bitmap(200, 50);
    wxMemoryDC dc(bitmap);
    dc.SetFont(*wxNORMAL_FONT);
    const String wrapped = wrapText(L"Graphic with a rather long name.png", 60, dc);
    size_t start = 0;
    int lines = 0;
    while (start <= wrapped.length()) {
        size_t end = wrapped.find(L'\n', start);
        if (end == String::npos)
            end = wrapped.length();
        const String line = wrapped.Mid(start, end - start);
        EXPECT_LE(dc.GetTextExtent(line).x, 60) << line;
        EXPECT_FALSE(line.empty());
        ++lines;
        start = end + 1;
    }
    EXPECT_GT(lines, 1);
}
