#include "base/kelmcom_pinmatcher.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelmcom;

namespace {

struct MatchCase
{
    const char* pattern;
    const char* text;
    bool matches;
};

} // namespace

TEST(PinNameMatcher, WildcardsMatchWholeNamesWithoutRegardToCase)
{
    const MatchCase cases[] = {
        {"Analog $N", "ANALOG 12", true},
        {"Analog $N", "Analog ", false},
        {"Analog $N", "Analog 1x", false},
        {"S$?", "S1", true},
        {"S$?", "S12", false},
        {"S$?", "S", false},
        {"$$x", "$x", true},
        {"$$x", "x", false},
        {"a$*", "a", false},   // a run at the very end takes at least one character
        {"a$*", "ab", true},
        {"$*b", "b", true},    // elsewhere it may take none
        {"x$*y$*z", "xyyz", true},
        {"x$+y", "xy", false},
        {"x$+y", "xqqy", true},
        {"in$Nout", "in007out", true},
        {"Option", "option", true},
        {"Option", "Options", false},
    };
    for (const MatchCase& c : cases) {
        BytePinNameMatcher bytes;
        bytes.add(c.pattern);
        EXPECT_EQ(bytes.match(c.text) != 0, c.matches) << c.pattern << " / " << c.text;
        PinNameMatcher wide;
        wide.add(kelm::String::fromUtf8(c.pattern));
        EXPECT_EQ(wide.match(kelm::String::fromUtf8(c.text)) != 0, c.matches) << c.pattern << " / " << c.text;
    }
}

TEST(PinNameMatcher, HandlesAreStableAndTheFirstMatchWins)
{
    BytePinNameMatcher matcher;
    const auto any = matcher.add("inj_$*");
    const auto digits = matcher.add("inj_$N");
    EXPECT_NE(any, 0U);
    EXPECT_NE(digits, any);
    EXPECT_EQ(matcher.add("inj_$*"), any);
    EXPECT_EQ(matcher.size(), 2U);
    EXPECT_EQ(matcher.match("inj_12"), any);
    EXPECT_EQ(matcher.match("other"), 0U);
    matcher.clear();
    EXPECT_EQ(matcher.match("inj_12"), 0U);
}

TEST(PinNameMatcher, ABadEscapeIsRefused)
{
    BytePinNameMatcher matcher;
    try {
        matcher.add("$x");
        FAIL() << "no exception";
    } catch (const kelm::Exception& failure) {
        EXPECT_EQ(failure.message(), kelm::String(L"Unexpected character after '$' (x)"));
    }
    PinNameMatcher wide;
    EXPECT_THROW(wide.add(kelm::String(L"ok$")), kelm::Exception);
    EXPECT_TRUE(wide.empty());
}

TEST(PinNameMatcher, ManyWildcardsOverALongNameStayBounded)
{
    // Without a bound on the ways followed this pattern would track every split of the name;
    // with it, a pattern that needs more than six ways at once misses.
    BytePinNameMatcher matcher;
    matcher.add("$*a$*a$*a$*a$*a$*a$*a$*b");
    const std::string name(100000, 'a');
    EXPECT_EQ(matcher.match(name), 0U);
    EXPECT_EQ(matcher.match("aaaaaaab"), 0U);
    BytePinNameMatcher two;
    two.add("$*a$*b");
    EXPECT_NE(two.match("xxaxxb"), 0U);
    EXPECT_EQ(two.match(name), 0U);
}

TEST(TemplatePattern, RegexCapturesAndExpansion)
{
    PinNameCaptures captures;
    EXPECT_TRUE(regexMatch(patternToRegex("inj_$N"), "INJ_12", captures));
    ASSERT_EQ(captures.size(), 2U);
    EXPECT_EQ(captures[1], "12");
    EXPECT_EQ(pinNameExpand(captures, "Injector $1"), "Injector 12");

    // Specials of regular expressions are themselves; "$$" is a dollar.
    EXPECT_TRUE(regexMatch(patternToRegex("a.b($+)$$"), "a.b(xy)$", captures));
    EXPECT_EQ(captures[1], "xy");
    EXPECT_FALSE(regexMatch(patternToRegex("a.b"), "axb", captures));
    EXPECT_TRUE(regexMatch(patternToRegex("$*-$?"), "left-r", captures));
    ASSERT_EQ(captures.size(), 3U);
    EXPECT_EQ(captures[1], "left");
    EXPECT_EQ(captures[2], "r");

    const PinNameCaptures two{"ab-cd", "ab", "cd"};
    struct Case
    {
        const char* text;
        const char* expanded;
    };
    const Case cases[] = {
        {"$1+$2", "ab+cd"}, {"$$1", "$1"},   {"[$&]", "[ab-cd]"}, {"$`$'", ""},     {"$0 $00", "$0 $00"},
        {"$9", ""},         {"$12", "ab2"},  {"$x", "$x"},        {"end$", "end$"}, {"$02", "cd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pinNameExpand(two, c.text), c.expanded) << c.text;
}

TEST(TemplatePattern, LongNamesAndWildcardCounts)
{
    PinNameCaptures captures;
    const std::regex any = patternToRegex("$*");
    EXPECT_TRUE(regexMatch(any, std::string(MaxTemplateNameLength, 'a'), captures));
    EXPECT_FALSE(regexMatch(any, std::string(MaxTemplateNameLength + 1, 'a'), captures));
    EXPECT_TRUE(captures.empty());
    EXPECT_EQ(wildcardCount("a$N$*$+$?$$b$"), 4U);
}

TEST(TemplatePattern, ANameAMatcherTakesAlsoMatchesTheExpression)
{
    // Line breaks are ordinary characters to the matchers; the expression must agree, or it
    // fails only after trying every split of the name.
    const std::string longName = std::string(120, 'a') + "\n" + std::string(120, 'b');
    struct Case
    {
        const char* pattern;
        std::string name;
        std::vector<std::string> captures;
    };
    const Case cases[] = {
        {"$*-$+", "a\nb-c\r", {"a\nb", "c\r"}},
        {"x$?y", "x\ny", {"\n"}},
        {"$+$+$+", longName, {std::string(120, 'a') + "\n" + std::string(118, 'b'), "b", "b"}},
    };
    for (const Case& c : cases) {
        BytePinNameMatcher matcher;
        matcher.add(c.pattern);
        ASSERT_NE(matcher.match(c.name), 0U) << c.pattern;
        PinNameCaptures captures;
        ASSERT_TRUE(regexMatch(patternToRegex(c.pattern), c.name, captures)) << c.pattern;
        EXPECT_EQ(std::vector<std::string>(captures.begin() + 1, captures.end()), c.captures) << c.pattern;
    }
}
