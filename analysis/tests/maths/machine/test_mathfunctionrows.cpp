/*
 * Checks the built-in math functions and the lookup by name against a table of call texts,
 * argument counts and requirement bits written out here by hand. The tests derive the rest from
 * that table: the name is the part of the call text before the parenthesis, and the argument names
 * are the identifiers inside it. Lookup results are compared by address with the records of the
 * shared function list, so finding an equal copy would not pass. Loops index from 0, while failure
 * messages and the set of exempt rows count from 1. Adding, removing or moving a function means
 * changing the table, the exempt rows and the count of distinct names together.
 */
#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/language/vlx_mathfunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

using kelm::String;
using vlx::MathFunction;

namespace {

// One expected entry. The position in the array matters as much as the values, because the tests
// pair entry i with the built-in function and the list row of the same index.
struct Row
{
    const wchar_t* signature;
    // A value of -1 marks a function that takes a list of any length, as "max" and "avg" do; other
    // rows give the exact count.
    std::int32_t argCount;
    // A sum of bit flags, so one row can carry several: 13 is 8 + 4 + 1 and 18 is 16 + 2.
    std::uint32_t requirements;
};

// Every built-in function in list order; the comments count rows from 1.
constexpr Row Rows[] = {
    {L"abs(x)", 1, 0},
    {L"sin(x)", 1, 0},
    {L"cos(x)", 1, 0},
    {L"tan(x)", 1, 0},
    {L"asin(x)", 1, 0},  // 5
    {L"acos(x)", 1, 0},
    {L"atan(x)", 1, 0},
    {L"atan2(y, x)", 2, 0},
    {L"sinh(x)", 1, 0},
    {L"cosh(x)", 1, 0},  // 10
    {L"tanh(x)", 1, 0},
    {L"asinh(x)", 1, 0},
    {L"acosh(x)", 1, 0},
    {L"atanh(x)", 1, 0},
    {L"pow(x, y)", 2, 0},  // 15
    {L"exp(x)", 1, 0},
    {L"ln(x)", 1, 0},
    {L"log(x)", 1, 0},
    {L"log10(x)", 1, 0},
    {L"log2(x)", 1, 0},  // 20
    {L"floor(x)", 1, 0},
    {L"ceil(x)", 1, 0},
    {L"frac(x)", 1, 0},
    {L"sqr(x)", 1, 0},
    {L"sqrt(x)", 1, 0},  // 25
    {L"int(x)", 1, 0},
    {L"uint(x)", 1, 0},
    {L"bool(x)", 1, 0},
    {L"real(x)", 1, 0},
    {L"raw(x)", 1, 0},  // 30
    {L"round(x)", 1, 0},
    {L"degtorad(x)", 1, 0},
    {L"radtodeg(x)", 1, 0},
    {L"max(x1 [, x2...,xN])", -1, 0},
    {L"min(x1 [, x2...,xN])", -1, 0},  // 35
    {L"sgn(x)", 1, 0},
    {L"mod(x, y)", 2, 0},
    {L"mask(nbits)", 1, 0},
    {L"mask(nbits,shl)", 2, 0},
    {L"combine(msb,lsb,lsb_bits)", 3, 0},  // 40
    {L"combine8(msb,lsb)", 2, 0},
    {L"combine16(msb,lsb)", 2, 0},
    {L"combine16_float32(msb,lsb)", 2, 0},
    {L"reinterpret_float32(value)", 1, 0},
    {L"reinterpret_float64(value)", 1, 0},  // 45
    {L"reinterpret_int(value)", 1, 0},
    {L"reinterpret_uint(value)", 1, 0},
    {L"complement(value,nbits)", 2, 0},
    {L"eswap16(value)", 1, 0},
    {L"eswap32(value)", 1, 0},  // 50
    {L"eswap64(value)", 1, 0},
    {L"bitrev8(value)", 1, 0},
    {L"bitrev16(value)", 1, 0},
    {L"bitrev32(value)", 1, 0},
    {L"bitrev64(value)", 1, 0},  // 55
    {L"invalid()", 0, 0},
    {L"is_valid(expr)", 1, 0},
    {L"rational1(x, a, b, c, d)", 5, 0},
    {L"near(x, tolerance)", 2, 0},
    {L"not_near(x, tolerance)", 2, 0},  // 60
    {L"clamp(x, min, max)", 3, 0},
    {L"can_decode_le(offset, nbits, w1, w2, w3, w4, words_bigendian)", 7, 0},
    {L"can_decode_be(offset, nbits, w1, w2, w3, w4, words_bigendian)", 7, 0},
    {L"avg(value1 [,value2...,valueN])", -1, 0},
    {L"avg_nonzero(value1 [,value2...,valueN])", -1, 0},  // 65
    {L"if(x, true_expr, false_expr)", 3, 0},
    {L"usecs()", 0, 1},
    {L"msecs()", 0, 1},
    {L"seconds()", 0, 1},
    {L"sample_pos()", 0, 1},  // 70
    {L"sample_count()", 0, 1},
    {L"sample_count(channel)", 1, 1},
    {L"rate_hz()", 0, 1},
    {L"rate_hz(channel)", 1, 1},
    {L"rate_seconds()", 0, 1},  // 75
    {L"rate_seconds(channel)", 1, 1},
    {L"metres_abs()", 0, 9},
    {L"lap()", 0, 5},
    {L"lap_start_seconds()", 0, 5},
    {L"lap_end_seconds()", 0, 5},  // 80
    {L"lap_seconds()", 0, 5},
    {L"lap_start_metres()", 0, 13},
    {L"lap_end_metres()", 0, 13},
    {L"lap_metres()", 0, 13},
    {L"layer_seconds()", 0, 5},  // 85
    {L"layer_metres()", 0, 13},
    {L"is_lap_start()", 0, 5},
    {L"lap_duration_seconds()", 0, 5},
    {L"lap_duration_seconds(lap)", 1, 5},
    {L"integrate(expr)", 1, 2},  // 90
    {L"integrate(expr, reset)", 2, 2},
    {L"integrate_lap(expr)", 1, 6},
    {L"integrate_add(expr)", 1, 2},
    {L"integrate_sum(expr)", 1, 2},
    {L"derivative(expr)", 1, 2},  // 95
    {L"derivative(expr, window)", 2, 2},
    {L"delta(expr)", 1, 2},
    {L"abs_delta(expr)", 1, 2},
    {L"declick(expr, threshold, max_width)", 3, 2},
    {L"declick_if(expr, condition)", 2, 2},  // 100
    {L"prev(expr)", 1, 2},
    {L"prev()", 0, 2},
    {L"at_sample(expr, sample)", 2, 2},
    {L"at_seconds(expr, seconds)", 2, 2},
    {L"at_seconds_lerp(expr, seconds)", 2, 2},  // 105
    {L"filter_lp(expr, hz)", 2, 18},
    {L"filter_lp(expr, hz, taps)", 3, 18},
    {L"filter_hp(expr, hz)", 2, 18},
    {L"filter_hp(expr, hz, taps)", 3, 18},
    {L"filter_bs(expr, a_hz, b_hz)", 3, 18},  // 110
    {L"filter_bs(expr, a_hz, b_hz, taps)", 4, 18},
    {L"filter_bp(expr, a_hz, b_hz)", 3, 18},
    {L"filter_bp(expr, a_hz, b_hz, taps)", 4, 18},
    {L"filter_gaussian(expr)", 1, 18},
    {L"filter_gaussian(expr, taps)", 2, 18},  // 115
    {L"filter_avg(expr)", 1, 18},
    {L"filter_avg(expr, taps)", 2, 18},
    {L"gps_haversine_metres(lon1, lat1, lon2, lat2)", 4, 0},
    {L"gps_haversine_delta(lon, lat, limit)", 3, 2},
    {L"noise(x)", 1, 0},  // 120
    {L"noise_gaussian(x)", 1, 0},
    {L"g_correct_x(x, y, z, cx, cy, cz, r)", 7, 0},
    {L"g_correct_y(x, y, z, cx, cy, cz, r)", 7, 0},
    {L"g_correct_z(x, y, z, cx, cy, cz, r)", 7, 0},
    {L"layer(expr1) expr2", 1, 0},  // 125
};

// Taken from the array itself, so a new row is counted without a second edit.
constexpr std::size_t RowCount = std::size(Rows);

// Cuts at the first parenthesis, which also works for a call text that goes on after the closing
// one: "layer(expr1) expr2" gives "layer".
std::wstring nameOf(const Row& row)
{
    const std::wstring signature = row.signature;
    return signature.substr(0, signature.find(L'('));
}

// The identifiers written between the parentheses of a call text.
std::vector<std::wstring> argumentNames(const Row& row)
{
    const std::wstring signature = row.signature;
    const std::size_t open = signature.find(L'(');
    // The length leaves out both parentheses: in "sin(x)" they stand at 3 and 5, so 5 - 3 - 1 = 1
    // character is taken. For "usecs()" the length is 0 and no names result.
    const std::wstring inside = signature.substr(open + 1, signature.find(L')') - open - 1);
    // Brackets, dots, commas and spaces fall between matches, so "x1 [, x2...,xN]" yields x1, x2
    // and xN. The expression is static because building it for each row would be needless work.
    static const std::wregex identifier(L"[A-Za-z_][A-Za-z0-9_]*");
    std::vector<std::wstring> names;
    // The iterator refers into the searched string, which therefore has to be a named local that
    // outlives the loop.
    for (std::wsregex_iterator it(inside.begin(), inside.end(), identifier), end; it != end; ++it)
        names.push_back(it->str());
    return names;
}

const vlx::ConstMathFunctionModel& list()
{
    return *vlx::mathFunctionList();
}

// The bare pointer serves for comparing identity with a lookup result. The list keeps the record
// alive, so the caller must not delete it.
const MathFunction* listRow(std::size_t index)
{
    return list().rowAt(static_cast<int>(index)).get();
}

} // namespace

TEST(BuiltinMathFunctionRows, FollowTheFunctionListInOrder)
{
    // A fatal check, since the loop below would otherwise index one of the two tables past its end
    // when their sizes differ.
    ASSERT_EQ(vlx::builtinMathFunctionCount(), RowCount);
    for (std::size_t i = 0; i < RowCount; ++i) {
        const MathFunction& function = vlx::builtinMathFunctionAt(i);
        // Adds the row number, counted from 1 like the comments in the table, to a failure inside
        // the loop.
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        EXPECT_EQ(function.signature(), String(Rows[i].signature));
        EXPECT_EQ(function.name(), String(nameOf(Rows[i])));
        EXPECT_EQ(function.argCount(), Rows[i].argCount);
        EXPECT_EQ(function.requirements(), Rows[i].requirements);
    }
}

TEST(BuiltinMathFunctionRows, HelpTextsNameTheArgumentsInQuotes)
{
    // Rows whose help text is kept word for word from earlier releases, in their own style.
    const std::set<std::size_t> keptAsWritten = {43, 62, 63, 66, 119, 121, 122, 123, 124, 125};
    for (std::size_t i = 0; i < RowCount; ++i) {
        // The set holds row numbers from 1, hence the + 1 on the index.
        if (keptAsWritten.contains(i + 1))
            continue;
        const std::wstring text = vlx::builtinMathFunctionAt(i).description().ToStdWstring();
        SCOPED_TRACE(testing::Message() << "row " << i + 1 << ": " << String(text).ToStdString());
        // Rows without arguments give an empty list, so for them only the sentence count is
        // checked.
        std::vector<std::wstring> names = argumentNames(Rows[i]);
        // Of a list of any length, its first and last names.
        if (Rows[i].argCount < 0)
            names = {names.front(), names.back()};
        // The quotes are part of the search, so an argument "x" is not taken as named just because
        // some word contains that letter.
        for (const std::wstring& name : names)
            EXPECT_NE(text.find(L"'" + name + L"'"), std::wstring::npos) << String(name).ToStdString();
        // One or two sentences.
        std::size_t sentences = 0;
        // A full stop ends a sentence only at the end of the text or before a space or line break;
        // the one inside "0.5" does not count.
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == L'.' && (at + 1 == text.size() || text[at + 1] == L' ' || text[at + 1] == L'\n'))
                ++sentences;
        }
        EXPECT_GE(sentences, 1u);
        EXPECT_LE(sentences, 2u);
    }
}

TEST(FindMathFunction, FindsEveryRowByItsNameAndCount)
{
    ASSERT_EQ(list().rowCount(), static_cast<int>(RowCount));
    for (std::size_t i = 0; i < RowCount; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        const String name(nameOf(Rows[i]));
        // Rows that take any count are tried with none, one and larger numbers of arguments; the
        // other rows are tried with their own count only. Names shared by two rows, such as "mask"
        // with 1 and 2, thus have to lead to the right one of the two.
        const std::vector<std::int32_t> counts =
            Rows[i].argCount < 0 ? std::vector<std::int32_t>{0, 1, 8, 40} : std::vector{Rows[i].argCount};
        for (const std::int32_t count : counts)
            EXPECT_EQ(vlx::findMathFunction(list(), name, count).function, listRow(i)) << count << " arguments";
    }
}

TEST(FindMathFunction, AnUnacceptedCountGivesTheCountsOfTheName)
{
    // Collects what the rows of one name accept. The pointer stays null unless one of them takes
    // any count.
    struct Counts
    {
        std::int32_t least = 0;
        std::int32_t most = 0;
        const MathFunction* any = nullptr;
    };
    std::map<std::wstring, Counts> byName;
    for (std::size_t i = 0; i < RowCount; ++i) {
        // An existing entry is left as it is, so the first row of a name seeds both limits and
        // later ones widen them: "prev" starts at 1 and 1, and its second row with 0 makes that 0
        // to 1.
        const auto [at, added] = byName.try_emplace(nameOf(Rows[i]), Counts{Rows[i].argCount, Rows[i].argCount});
        Counts& counts = at->second;
        counts.least = std::min(counts.least, Rows[i].argCount);
        counts.most = std::max(counts.most, Rows[i].argCount);
        if (Rows[i].argCount < 0)
            counts.any = listRow(i);
    }
    // The 125 rows contain 14 names that occur twice, which leaves 125 - 14 = 111.
    ASSERT_EQ(byName.size(), 111u);

    // No function takes nine arguments, so only a record that takes any count answers.
    for (const auto& [name, counts] : byName) {
        SCOPED_TRACE(String(name).ToStdString());
        const vlx::MathFunctionLookup found = vlx::findMathFunction(list(), String(name), 9);
        EXPECT_EQ(found.function, counts.any);
        EXPECT_TRUE(found.nameFound);
        // The limits are compared only when the lookup fails; a record that takes any count
        // answers the call itself.
        if (counts.any == nullptr) {
            EXPECT_EQ(found.minArgs, counts.least);
            EXPECT_EQ(found.lastArgs, counts.most);
        }
        // Names are compared exactly.
        String upper(name);
        // The names contain lower-case letters, so the upper-case form differs from each of them
        // and must not be found, whatever count is asked for.
        upper.MakeUpper();
        EXPECT_FALSE(vlx::findMathFunction(list(), upper, counts.least).nameFound);
        EXPECT_FALSE(vlx::findMathFunction(list(), String(name) + L"_", counts.least).nameFound);
    }
}
