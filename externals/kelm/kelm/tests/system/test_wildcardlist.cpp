/*
 * Table tests for WildcardMatch, which compares one name with one pattern, and for WildcardList,
 * which splits a text at semicolons and accepts a name that fits at least one part. The rows fix
 * the rules: a pattern must cover the whole name, case is ignored, '*' takes a run of any length
 * and '?' exactly one character.
 */
#include "system/kelm_wildcardlist.h"

#include <gtest/gtest.h>

using kelm::String;
using kelm::WildcardList;

TEST(WildcardMatch, StarQuestionMarkAndCase)
{
    // The "*ab" row needs a retry: with '*' empty, 'a' fits but 'b' meets the second 'a' of "aab",
    // so '*' must take one character and the rest be compared again.
    struct Case { const wchar_t* pattern; const wchar_t* name; bool want; } cases[] = {
        {L"*.png", L"a.PNG", true},
        {L"*.PNG", L"shot.png", true},
        {L"*.png", L".png", true},                 // '*' takes the empty run
        {L"*.png", L"a.png.bak", false},
        {L"*.png", L"apng", false},
        {L"*", L"", true},
        {L"*", L"anything at all", true},
        {L"**", L"x", true},
        {L"?", L"", false},
        {L"?", L"x", true},
        {L"?", L"xy", false},
        {L"log???.txt", L"log007.txt", true},
        {L"log???.txt", L"log07.txt", false},
        {L"a*b*c", L"aXbYbZc", true},              // the first 'b' is not the one that fits
        {L"a*b*c", L"aXbYcZ", false},
        {L"*ab", L"aab", true},
        {L"*a*", L"bbb", false},
        {L"", L"", true},
        {L"", L"x", false},
        {L"x", L"", false},
        {L"report.pdf", L"REPORT.PDF", true},
        {L"[ab].txt", L"[AB].txt", true},           // brackets are plain characters
        {L"[ab].txt", L"a.txt", false},
        {L"\u00e4*.png", L"\u00c4rger.PNG", true},  // beyond ASCII, whatever the C locale says
        {L"*\u03a9", L"\u03c9", true},
        {L"stra\u00dfe", L"STRASSE", false},        // one character never matches two
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::WildcardMatch(c.pattern, c.name), c.want)
            << String(c.pattern).toUtf8() << " / " << String(c.name).toUtf8();
}

TEST(WildcardList, SplitsAtSemicolonsAndDropsEmptyParts)
{
    // Each part is compared with the whole name. ";;*.gif;" yields three empty parts and "*.gif",
    // and only the last one counts.
    struct Case { const wchar_t* patterns; const wchar_t* name; bool want; } cases[] = {
        {L"*.png;*.JPG", L"a.PNG", true},
        {L"*.png;*.JPG", L"b.jpg", true},
        {L"*.png;*.JPG", L"c.gif", false},
        {L";;*.gif;", L"c.gif", true},
        {L"*.png; *.gif", L"c.gif", false},          // parts are not trimmed
        {L"*.png; *.gif", L" c.gif", true},
        {L"a.txt;b.txt", L"a.txt;b.txt", false},     // ';' always separates
    };
    for (const auto& c : cases)
        EXPECT_EQ(WildcardList(c.patterns).matchesAny(c.name), c.want)
            << String(c.patterns).toUtf8() << " / " << String(c.name).toUtf8();
}

TEST(WildcardList, EmptyListMatchesNothing)
{
    for (const wchar_t* patterns : {L"", L";", L";;;"}) {
        const WildcardList list(patterns);
        EXPECT_TRUE(list.empty()) << String(patterns).toUtf8();
        // The empty name is the telling case: an empty pattern matches it, so a list that kept its
        // empty parts would return true here.
        EXPECT_FALSE(list.matchesAny(L"")) << String(patterns).toUtf8();
        EXPECT_FALSE(list.matchesAny(L"a.png")) << String(patterns).toUtf8();
    }
    // A default-constructed list behaves like one built from an empty text.
    EXPECT_FALSE(WildcardList().matchesAny(L"a"));
}
