#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "text/kelm_stringconvert.h"
#include "base/kelm_stringstream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <stdexcept>
#include <string>

using kelm::String;

TEST(StringNumber, IntegersInEveryBase)
{
    struct Case
    {
        String got;
        const wchar_t* want;
    } cases[] = {
        {String::number(-1, 16), L"FFFFFFFF"},
        {String::number(-1, 2), L"11111111111111111111111111111111"},
        {String::number(-1, 10), L"-1"},
        {String::number(-1LL, 16), L"FFFFFFFFFFFFFFFF"},
        {String::number(std::numeric_limits<int>::min(), 10), L"-2147483648"},
        {String::number(std::numeric_limits<long long>::min(), 10), L"-9223372036854775808"},
        {String::number(std::numeric_limits<long>::min(), 16), L"8000000000000000"},
        {String::number(std::numeric_limits<unsigned long long>::max(), 10), L"18446744073709551615"},
        {String::number(std::numeric_limits<unsigned int>::max(), 2), L"11111111111111111111111111111111"},
        {String::number(std::uint16_t{0xFFFF}, 2), L"1111111111111111"},
        {String::number(std::uint16_t{0xBEEF}, 16), L"BEEF"},
        {String::number(std::uint16_t{65535}, 10), L"65535"},
        {String::number(0xABCDEFUL, 16), L"ABCDEF"},
        {String::number(5u, 2), L"101"},
        {String::number(1234567890L, 10), L"1234567890"},
        {String::number(8, 8), L"10"},
        {String::number(-8, 8), L"37777777770"},
        {String::number(8ULL, 8), L"10"},
        {String::number(42, 7), L"???42"},
        {String::number(-42LL, 3), L"???" L"-42"},   // split: "??-" would be a trigraph
        {String::number(1234567, 0), L"???1234567"},   // never grouped, whatever the locale
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.want;
}

TEST(StringNumber, ZeroInEveryBase)
{
    for (const int base : {2, 8, 10, 16}) {
        EXPECT_EQ(String::number(0, base), L"0") << base;
        EXPECT_EQ(String::number(0ULL, base), L"0") << base;
        EXPECT_EQ(String::number(std::uint16_t{0}, base), L"0") << base;
    }
}

TEST(StringNumber, Doubles)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value;
        char format;
        int precision;
        const wchar_t* want;
    } cases[] = {
        {0.1, 'g', -1, L"0.1"},
        {1.0 / 3.0, 'g', -1, L"0.3333333333"},
        {1234567890123.0, 'g', -1, L"1.23456789e+12"},   // zeros trimmed, exponent kept
        {1e20, 'G', -1, L"1E+20"},
        {1e-5, 'g', -1, L"1e-05"},
        {1.5, 'f', -1, L"1.5"},
        {100.0, 'f', -1, L"100"},                         // integer zeros survive
        {0.0, 'f', -1, L"0"},
        {-2.5, 'f', -1, L"-2.5"},
        {123456.0, 'e', -1, L"1.23456e+05"},
        {100000.0, 'e', -1, L"1e+05"},
        {100000.0, 'E', -1, L"1E+05"},
        {2.0, 'f', 2, L"2.00"},                           // a given precision is left as written
        {100000.0, 'e', 2, L"1.00e+05"},
        {123456.0, 'E', 3, L"1.235E+05"},
        {0.000123, 'G', 2, L"0.00012"},
        {1.0, 'x', 3, L"1"},                              // any other letter is general
        {1.25, 'q', -1, L"1.25"},
        {inf, 'g', -1, L"inf"},
        {-inf, 'G', -1, L"-INF"},
        {std::numeric_limits<double>::quiet_NaN(), 'f', -1, L"nan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String::number(c.value, c.format, c.precision), c.want)
            << c.value << " " << c.format << " " << c.precision;
}

TEST(StringNumber, PrecisionCappedAt128)
{
    EXPECT_EQ(String::number(1.0 / 3.0, 'f', 500).length(), 2u + 128u);
    EXPECT_EQ(String::number(1.0 / 3.0, 'f', 128), String::number(1.0 / 3.0, 'f', 129));
}

namespace {

// A locale that writes numbers the way many users' locales do: comma point, grouped.
template <typename CharT>
class CommaNumpunct : public std::numpunct<CharT>
{
protected:
    CharT do_decimal_point() const override { return CharT(','); }
    CharT do_thousands_sep() const override { return CharT('.'); }
    std::string do_grouping() const override { return "\3"; }
};

std::locale commaLocale()
{
    // std::locale takes ownership of facets handed over as pointers.
    const std::locale withChar(std::locale::classic(), new CommaNumpunct<char>);
    return std::locale(withChar, new CommaNumpunct<wchar_t>);
}

class GlobalLocale
{
public:
    explicit GlobalLocale(const std::locale& locale) : m_previous(std::locale::global(locale)) {}
    ~GlobalLocale() { std::locale::global(m_previous); }
    GlobalLocale(const GlobalLocale&) = delete;
    GlobalLocale& operator=(const GlobalLocale&) = delete;

private:
    std::locale m_previous;
};

void expectClassicNumbers()
{
    EXPECT_EQ(String::number(1234.5, 'f', 2), L"1234.50");
    EXPECT_EQ(String::number(1234.5, 'f', -1), L"1234.5");
    EXPECT_EQ(String::number(1234567, 8), L"4553207");
    EXPECT_EQ(String::number(1234567, 5), L"???1234567");
    EXPECT_DOUBLE_EQ(kelm::StringToDouble(L"1234.5"), 1234.5);
    EXPECT_EQ(kelm::StringToInt32(L"1234567"), 1234567);
    String trimmed = L"2.500";
    kelm::TrimTrailingZeros(trimmed);
    EXPECT_EQ(trimmed, L"2.5");
}

} // namespace

TEST(StringNumber, ClassicLocaleWhateverTheGlobalOne)
{
    const GlobalLocale comma(commaLocale());
    expectClassicNumbers();
}

// scripts/install-deps generates the locale, so its absence is a failure, not a reason to skip.
TEST(StringNumber, ClassicLocaleUnderGermanLocale)
{
    std::locale german;
    try {
        german = std::locale("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        FAIL() << "de_DE.UTF-8 is not installed: run scripts/install-deps";
    }
    const GlobalLocale global(german);
    expectClassicNumbers();
}

TEST(StringStream, AppendsToTarget)
{
    String target = L"ab";
    {
        kelm::StringStream stream(target);
        stream << L'c' << L"de" << 12 << L' ' << 2.5;
        EXPECT_EQ(target, L"abcde12 2.5");   // no put area: visible at once
    }
    EXPECT_EQ(target, L"abcde12 2.5");
}

namespace {

class OpenStringStreamBuf : public kelm::StringStreamBuf<wchar_t>
{
public:
    using kelm::StringStreamBuf<wchar_t>::StringStreamBuf;
    using kelm::StringStreamBuf<wchar_t>::overflow;
};

} // namespace

TEST(StringStream, EndOfFileIsIgnoredAsSuccess)
{
    using Traits = std::char_traits<wchar_t>;
    String target;
    OpenStringStreamBuf buffer(target);
    EXPECT_FALSE(Traits::eq_int_type(buffer.overflow(Traits::eof()), Traits::eof()));
    EXPECT_EQ(buffer.overflow(Traits::to_int_type(L'x')), Traits::to_int_type(L'x'));
    EXPECT_EQ(target, L"x");
}

TEST(StringStream, DecimalPointIsCachedForTheProcess)
{
    String target;
    kelm::StringStream classic(target);
    EXPECT_EQ(kelm::decimalPoint(classic), L'.');
    kelm::StringStream comma(target);
    comma.imbue(commaLocale());
    EXPECT_EQ(kelm::decimalPoint(comma), L'.');
}

TEST(TrimTrailingZeros, FixedNotationTexts)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* want;
    } cases[] = {
        {L"1.2500", L"1.25"}, {L"3.000", L"3"}, {L"100", L"100"}, {L"100.0", L"100"},
        {L"0.0", L"0"},       {L"-0.50", L"-0.5"}, {L"", L""},    {L"1e+00", L"1e+00"},
    };
    for (const Case& c : cases) {
        String text = c.text;
        kelm::TrimTrailingZeros(text);
        EXPECT_EQ(text, c.want) << c.text;
    }
}

namespace {

const wchar_t* fakePointer(std::uintptr_t address)
{
    return reinterpret_cast<const wchar_t*>(address);
}

String invalidRangeMessage(const wchar_t* first, const wchar_t* last)
{
    try {
        kelm::StringView view(first, last);
    } catch (const kelm::InternalException& e) {
        return e.message();
    }
    return L"<no exception>";
}

} // namespace

TEST(StringView, ValidRanges)
{
    const kelm::StringView nulls(nullptr, nullptr);
    EXPECT_TRUE(nulls.empty());
    EXPECT_EQ(nulls.toString(), L"");

    const wchar_t text[] = L"abc";
    const kelm::StringView empty(text, text);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(kelm::StringView(text, text + 3).toString(), L"abc");
}

TEST(StringView, InvalidRangesRaise)
{
    EXPECT_EQ(invalidRangeMessage(fakePointer(0x2000), fakePointer(0x1000)),
              L"StringView: invalid range: 0x2000...0x1000");
    EXPECT_EQ(invalidRangeMessage(nullptr, fakePointer(0x10)), L"StringView: invalid range: 0x00...0x10");
    EXPECT_EQ(invalidRangeMessage(fakePointer(0x123456789A), nullptr),
              L"StringView: invalid range: 0x000000123456789A...0x00");
}

TEST(StringView, TakeUntilAndTakeChar)
{
    const wchar_t text[] = L"ab%c";
    kelm::StringView view(text, text + 4);
    EXPECT_EQ(view.takeUntil(L'%').toString(), L"ab");
    EXPECT_EQ(view.toString(), L"c");
    EXPECT_EQ(view.takeChar(), L'c');
    EXPECT_TRUE(view.empty());
    EXPECT_EQ(view.takeChar(), L'\0');

    const wchar_t plain[] = L"abc";
    kelm::StringView whole(plain, plain + 3);
    EXPECT_EQ(whole.takeUntil(L'%').toString(), L"abc");
    EXPECT_TRUE(whole.empty());
    EXPECT_EQ(whole.begin(), plain + 3);

    const wchar_t last[] = L"ab%";
    kelm::StringView trailing(last, last + 3);
    EXPECT_EQ(trailing.takeUntil(L'%').toString(), L"ab");
    EXPECT_TRUE(trailing.empty());
}
