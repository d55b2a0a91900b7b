/*
 * Feeds literal texts to kelm::VersionNumber, through its constructor or parse(), and checks the
 * two numbers, the separator and the text it reports afterwards. A successful parse keeps the text
 * exactly as given, while a failed one leaves both numbers at -1 and the text empty. Comparison
 * comes in three kinds: operator== looks at the numbers alone, operator< also weighs the separator
 * and validity, and lessByNumbers leaves the separator out again. Each test builds its own
 * objects, so the tests can run in any order.
 */
#include "data/kelm_versionnumber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using kelm::VersionNumber;

TEST(VersionNumber, ParsesValidTexts)
{
    // Text before the first digit is skipped, and leading zeros count for nothing in the numbers:
    // "v 10-0007" gives 10, '-' and 7. The last row holds the largest 32-bit int on both sides.
    struct Case { const char* text; int major; char separator; int minor; } cases[] = {
        {"01V00", 1, 'V', 0},
        {"rel2.13", 2, '.', 13},
        {"1.9", 1, '.', 9},
        {"1_2", 1, '_', 2},
        {"v 10-0007", 10, '-', 7},
        {"2147483647.2147483647", 2147483647, '.', 2147483647},
    };
    for (const auto& c : cases) {
        const VersionNumber v(c.text);
        EXPECT_TRUE(v.isValid()) << c.text;
        EXPECT_EQ(v.majorNumber(), c.major) << c.text;
        EXPECT_EQ(v.separator(), c.separator) << c.text;
        EXPECT_EQ(v.minorNumber(), c.minor) << c.text;
        EXPECT_EQ(v.text(), c.text);
    }
}

TEST(VersionNumber, RejectsOtherForms)
{
    // A valid text has two runs of digits with one character between them and nothing after the
    // second. "1.2a" fails on its tail, "1.x3" on the two characters between the runs, and "V.1"
    // because it has a single run.
    const char* texts[] = {
        "1.2.3", "12", "1.", "", "abc", "1.2a", "1.x3", "V.1",
        "2147483648.0", "1.99999999999",   // would not fit an int
    };
    for (const char* text : texts) {
        // A new object is valid, so the checks below prove that parse() itself writes the invalid
        // state.
        VersionNumber v;
        EXPECT_FALSE(v.parse(text)) << text;
        EXPECT_FALSE(v.isValid()) << text;
        EXPECT_EQ(v.majorNumber(), -1) << text;
        EXPECT_EQ(v.minorNumber(), -1) << text;
        EXPECT_EQ(v.text(), "") << text;
    }
}

TEST(VersionNumber, FailedParseForgetsEarlierVersion)
{
    VersionNumber v("3.4");
    ASSERT_TRUE(v.isValid());
    EXPECT_FALSE(v.parse("3.4.5"));
    EXPECT_FALSE(v.isValid());
    EXPECT_EQ(v.text(), "");
    // An earlier failure does not stick: the same object becomes valid again with the next good
    // text.
    EXPECT_TRUE(v.parse("5.6"));
    EXPECT_EQ(v.majorNumber(), 5);
    EXPECT_EQ(v.text(), "5.6");
}

TEST(VersionNumber, DefaultIsZeroZero)
{
    const VersionNumber v;
    EXPECT_TRUE(v.isValid());
    EXPECT_EQ(v.majorNumber(), 0);
    EXPECT_EQ(v.minorNumber(), 0);
    EXPECT_EQ(v.separator(), 0);
    EXPECT_EQ(v.text(), "");
    // The separators (0 and '.') and the texts differ here, but equality does not read them.
    EXPECT_EQ(v, VersionNumber("0.0"));
}

TEST(VersionNumber, EqualityByNumbersOnly)
{
    EXPECT_EQ(VersionNumber("1.2"), VersionNumber("1_2"));
    EXPECT_EQ(VersionNumber("01V02"), VersionNumber("x1.2"));
    EXPECT_NE(VersionNumber("1.2"), VersionNumber("1.3"));
    EXPECT_NE(VersionNumber("1.2"), VersionNumber("2.2"));
}

TEST(VersionNumber, Ordering)
{
    struct Case { const char* a; const char* b; bool less; } cases[] = {
        {"1.9", "1.10", true},     // numbers, not texts
        {"1.10", "1.9", false},
        {"1.99", "2.0", true},
        {"1.2", "1_2", true},      // '.' before '_' when the numbers agree
        {"1_2", "1.2", false},
        {"1.2", "1.2", false},
        {"bad", "0.0", true},      // any valid version is greater than any invalid one
        {"0.0", "bad", false},
        {"bad", "1.2.3", false},   // two invalid versions: equal empty texts
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionNumber(c.a) < VersionNumber(c.b), c.less) << c.a << " < " << c.b;
}

// A sorted list of versions: invalid ones first, then by numbers and separator.
TEST(VersionNumber, SortsMixedVersions)
{
    std::vector<kelm::VersionNumber> versions;
    for (const char* text : {"2.0", "1_2", "1.10", "x", "0001.0002", "1.9", "01V00", "1.2.3", "10.0", "1-2"})
        versions.emplace_back(text);
    // "x" and "1.2.3" are equivalent to each other. std::sort may swap them, which cannot show
    // because both have an empty text.
    std::sort(versions.begin(), versions.end());
    std::vector<std::string> order;
    for (const auto& v : versions)
        order.push_back(v.text());
    // Among the three versions 1 and 2 the separator decides: '-' is 45, '.' is 46 and '_' is 95.
    EXPECT_EQ(order, (std::vector<std::string>{"", "", "01V00", "1-2", "0001.0002", "1_2", "1.9", "1.10", "2.0", "10.0"}));
}

// Reparsing replaces every part of the earlier version, the separator included.
TEST(VersionNumber, ReparseReplacesEveryPart)
{
    const struct Case { const char* first; const char* second; int major; char separator; int minor; } cases[] = {
        {"1.2", "3_4", 3, '_', 4},
        {"01V00", "ver 7-8", 7, '-', 8},
        {"bad", "5.6", 5, '.', 6},
    };
    for (const auto& c : cases) {
        kelm::VersionNumber v(c.first);
        EXPECT_TRUE(v.parse(c.second)) << c.second;
        EXPECT_EQ(v.majorNumber(), c.major) << c.second;
        EXPECT_EQ(v.separator(), c.separator) << c.second;
        EXPECT_EQ(v.minorNumber(), c.minor) << c.second;
        EXPECT_EQ(v.text(), c.second);
    }
}

// The literals are split after \xB7 because a hex escape would take in the following 2 as a
// further digit. As a signed char the byte is 183 - 256 = -73, below '.' at 46.
TEST(VersionNumber, SeparatorOrdersAsSignedChar)
{
    // A byte above 127 is negative as a signed char and orders before '.'.
    EXPECT_TRUE(VersionNumber("1\xB7" "2") < VersionNumber("1.2"));
    EXPECT_FALSE(VersionNumber("1.2") < VersionNumber("1\xB7" "2"));
}

TEST(VersionNumber, NumbersOnlyOrderingIgnoresSeparator)
{
    // False in both directions means the two are equivalent in this ordering.
    EXPECT_FALSE(VersionNumber::lessByNumbers(VersionNumber("1.2"), VersionNumber("1_2")));
    EXPECT_FALSE(VersionNumber::lessByNumbers(VersionNumber("1_2"), VersionNumber("1.2")));
    EXPECT_TRUE(VersionNumber::lessByNumbers(VersionNumber("1.9"), VersionNumber("1.10")));
    EXPECT_TRUE(VersionNumber::lessByNumbers(VersionNumber("1.10"), VersionNumber("2.0")));
}

TEST(VersionNumber, StreamsItsText)
{
    std::ostringstream out;
    out << VersionNumber("rel2.13") << '|' << VersionNumber("1.2.3");
    // An invalid version streams its empty text, so nothing follows the bar.
    EXPECT_EQ(out.str(), "rel2.13|");
}
