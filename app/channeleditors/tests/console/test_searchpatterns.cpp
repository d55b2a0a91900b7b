// The channel lists' search: the patterns a search text gives, the wildcard matcher on its own
// and against a plain backtracking matcher over random names and patterns.
#include "rules/channeleditors_searchpatterns.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using channeleditors::matchesAnyPattern;
using channeleditors::matchesPattern;
using channeleditors::searchPatterns;
using kelm::String;

namespace {

std::vector<std::string> patternsOf(const wchar_t* text)
{
    std::vector<std::string> out;
    for (const String& pattern : searchPatterns(String(text)))
        out.push_back(pattern.toUtf8());
    return out;
}

// The rule as written: "?" one character, "*" tried empty first, then one more character at
// a time; other characters equal after upper-casing a to z.
bool reference(const std::wstring& name, std::size_t n, const std::wstring& pattern, std::size_t p)
{
    if (p == pattern.size())
        return n == name.size();
    if (pattern[p] == L'*')
        return reference(name, n, pattern, p + 1) || (n < name.size() && reference(name, n + 1, pattern, p));
    if (n == name.size())
        return false;
    const auto up = [](wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; };
    if (pattern[p] != L'?' && up(pattern[p]) != up(name[n]))
        return false;
    return reference(name, n + 1, pattern, p + 1);
}

} // namespace

TEST(SearchPatterns, TheTextIsTrimmedWrappedInStarsAndSplitAtSemicolons)
{
    using Patterns = std::vector<std::string>;
    struct Case
    {
        const wchar_t* text;
        Patterns want;
    };
    const Case cases[] = {
        {L"eng", {"*eng*"}},
        {L"  eng\t", {"*eng*"}},
        {L"*eng*", {"*eng*"}},
        {L"**eng", {"**eng*"}},   // "***eng*": one pass leaves "**"
        {L"ab;xy", {"*ab", "xy*"}},
        {L";ab;;xy;", {"*", "ab", "xy", "*"}},
        {L";", {"*", "*"}},
        {L"", {}},
        {L"   ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(patternsOf(c.text), c.want) << String(c.text).toUtf8();
}

TEST(SearchPatterns, NamesTheSearchShowsAndHides)
{
    struct Case
    {
        const wchar_t* search;
        const wchar_t* name;
        bool shown;
    };
    const Case cases[] = {
        {L"eng", L"Engine Speed", true},
        {L"eng", L"ENG TEMP", true},
        {L"eng", L"Oil", false},
        {L" eng ", L"ENG TEMP", true},
        {L"*eng*", L"Engine Speed", true},
        {L"e?g", L"Engine", true},
        {L"e?g", L"Egg", true},
        {L"e?g", L"Eg", false},
        {L"ab;xy", L"crab", true},
        {L"ab;xy", L"xylophone", true},
        {L"ab;xy", L"abacus", false},
        {L"ab;xy", L"taxy", false},
        // Only a to z fold: other letters must match exactly.
        {L"\u00E4l", L"\u00C4L", false},
        {L"\u00E4l", L"\u00E4L", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesAnyPattern(String(c.name), searchPatterns(String(c.search))), c.shown)
            << String(c.search).toUtf8() << " / " << String(c.name).toUtf8();
    }
    EXPECT_FALSE(matchesAnyPattern(String(L"anything"), {})) << "no pattern matches nothing";
}

TEST(SearchPatterns, TheMatcherAgreesWithBacktrackingOverRandomNamesAndPatterns)
{
    std::mt19937 random(20240517);
    const std::wstring nameLetters = L"abAB_";
    const std::wstring patternLetters = L"aAb*?_";
    for (int round = 0; round < 20000; ++round) {
        std::wstring name;
        std::wstring pattern;
        const int nameLength = static_cast<int>(random() % 9);
        const int patternLength = static_cast<int>(random() % 8);
        for (int i = 0; i < nameLength; ++i)
            name += nameLetters[random() % nameLetters.size()];
        for (int i = 0; i < patternLength; ++i)
            pattern += patternLetters[random() % patternLetters.size()];
        ASSERT_EQ(matchesPattern(String(name), String(pattern)), reference(name, 0, pattern, 0))
            << String(name).toUtf8() << " / " << String(pattern).toUtf8();
    }
}

TEST(SearchPatterns, ManyStarsStayFast)
{
    // A backtracking walk would try every split of the name among the stars.
    const String name(std::wstring(4000, L'a'));
    EXPECT_FALSE(matchesPattern(name, String(L"*a*a*a*a*a*a*a*a*a*a*b")));
    EXPECT_TRUE(matchesPattern(name, String(L"*a*a*a*a*a*a*a*a*a*a*")));
}
