// The function table's clipboard text: the copied form, a paste of what spreadsheets give
// (headers, blanks, CR/LF mixes, commas, extra columns), the refusals that paste nothing, and
// the copy then paste of random tables giving the same entries.
#include "sensors/setup_functiontableclipboard.h"

#include "data/kelm_numbervalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using kelm::NumberValue;

namespace {

using Entry = FunctionTable::Entry;

// The real is a double even when it is whole, while the caller picks the type of the raw, which is
// what a paste decides from the number.
Entry entry(NumberValue raw, double real)
{
    return {raw, NumberValue::fromDouble(real)};
}

NumberValue int32(std::int32_t value)
{
    return NumberValue::fromInt64(value, NumberValue::Int32);
}

std::string copied(const std::vector<Entry>& entries)
{
    return functionTableClipboardText(entries).toUtf8();
}

std::vector<Entry> pasted(const std::string& text)
{
    return functionTableFromClipboardText(kelm::String::fromUtf8(text));
}

// Same kinds, same payloads: numbers exactly.
bool sameEntries(const std::vector<Entry>& a, const std::vector<Entry>& b)
{
    // Order and number type count: an Int32 4 and a double 4.0 are different here, which lets the
    // cases check the type a paste chose.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].raw.type() != b[i].raw.type() || a[i].raw.payload() != b[i].raw.payload() ||
            a[i].real.type() != b[i].real.type() || a[i].real.payload() != b[i].real.payload())
            return false;
    return true;
}

} // namespace

// An empty table still gives the header line. The last case shows why ten digits are not always
// enough: 0.1 + 0.2 would shorten to 0.3, which reads back as another double.
TEST(FunctionTableClipboard, CopyWritesTheHeaderAndTenDigitGeneralNumbers)
{
    EXPECT_EQ(copied({}), "Raw\tReal\n");
    EXPECT_EQ(copied({entry(int32(3), 7), entry(NumberValue::fromDouble(4.25), 8)}), "Raw\tReal\n3\t7\n4.25\t8\n");
    // General notation turns to an exponent below -4 or from the precision upwards: 1e-7 has
    // exponent -7, and 1e12 has 12, which is not below the ten digits.
    EXPECT_EQ(copied({entry(int32(-40), 1e-7), entry(NumberValue::fromDouble(1e12), 0.5)}),
              "Raw\tReal\n-40\t1e-07\n1e+12\t0.5\n");
    // A number that ten digits would change is written in full.
    EXPECT_EQ(copied({entry(NumberValue::fromDouble(0.1 + 0.2), 1.0 / 3)}),
              "Raw\tReal\n0.30000000000000004\t0.3333333333333333\n");
}

TEST(FunctionTableClipboard, PasteReadsWhatSpreadsheetsGive)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<Entry> expected;
    };
    // A paste is all or nothing: one bad line empties the result even when the lines before it
    // were good, as in "1\t2\n3\n". The result is also empty when there was nothing to paste, so
    // it does not tell the two apart. In "  7 , 8 ,9" the raw is 7, the real is 8 and the third
    // column is dropped. 3000000000 exceeds 2147483647 and stays a double, while -2147483648 just
    // fits an Int32.
    const std::vector<Case> cases = {
        {"the copied form", "Raw\tReal\n1\t10\n2.5\t20\n",
         {entry(int32(1), 10), entry(NumberValue::fromDouble(2.5), 20)}},
        {"a negative first raw is data, not a header", "-5\t1\n0\t2\n", {entry(int32(-5), 1), entry(int32(0), 2)}},
        {"CR, LF, CRLF and blank lines", "In\tOut\r\n\r\n1\t2\r3\t4\n\n \t \n5\t6",
         {entry(int32(1), 2), entry(int32(3), 4), entry(int32(5), 6)}},
        {"spaces, commas and extra columns", "  7 , 8 ,9\n+10\t-1.5e3\tx\n", {entry(int32(7), 8), entry(int32(10), -1500)}},
        {"a whole raw beyond 32 bits stays a float64", "3000000000\t1\n-2147483648\t2\n",
         {entry(NumberValue::fromDouble(3e9), 1), entry(int32(std::numeric_limits<std::int32_t>::min()), 2)}},
        {"a whole number written with a fraction is whole", "4.0\t1\n", {entry(int32(4), 1)}},
        {"only a header", "Raw\tReal\n", {}},
        {"empty", "", {}},
        {"a later line with a word", "Raw\tReal\n1\t2\nthree\t4\n", {}},
        {"a second header line", "Raw\tReal\nRaw\tReal\n1\t2\n", {}},
        {"one field", "1\t2\n3\n", {}},
        {"a number with trailing text", "1\t2\n3x\t4\n", {}},
        {"a decimal comma splits the field", "1,5\n", {entry(int32(1), 5)}},
        {"nan", "1\tnan\n", {}},
        {"infinity", "inf\t1\n", {}},
        {"beyond float64", "1\t1e400\n", {}},
        {"hexadecimal", "0x10\t1\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameEntries(pasted(c.text), c.expected)) << c.what;
}

TEST(FunctionTableClipboard, PasteRefusesMoreThanTheLineCap)
{
    std::string text = "Raw\tReal\n";
    // Starts at 1 because the header counts towards the cap: the text then has exactly the
    // permitted number of lines and one entry fewer.
    for (std::size_t line = 1; line < FunctionTableClipboardMaxLines; ++line)
        text += "1\t1\n";
    EXPECT_EQ(pasted(text).size(), FunctionTableClipboardMaxLines - 1);
    text += "2\t2\n";
    // One line beyond the cap refuses the whole text; it is not cut down to the lines that would
    // fit.
    EXPECT_TRUE(pasted(text).empty());
}

TEST(FunctionTableClipboard, CopyThenPasteGivesTheSameRandomTables)
{
    // The fixed seed makes a failing table come up again on the next run with the same standard
    // library.
    std::mt19937_64 random(212);
    std::uniform_int_distribution<std::int32_t> wholes(std::numeric_limits<std::int32_t>::min(),
                                                       std::numeric_limits<std::int32_t>::max());
    std::uniform_int_distribution<std::uint64_t> bits;
    // Draws raw bit patterns, so very small and very large magnitudes and long fractions turn up,
    // which a uniform range of numbers would hardly produce. Patterns with all exponent bits set,
    // about 1 in 2048, are infinities or NaN; a paste refuses those, so they are drawn again.
    const auto finiteDouble = [&] {
        for (;;) {
            const std::uint64_t word = bits(random);
            double value = 0;
            static_assert(sizeof(value) == sizeof(word));
            std::memcpy(&value, &word, sizeof(value));
            if (std::isfinite(value))
                return value;
        }
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<Entry> table;
        // Sizes run from 0 to 19, so the table with only a header is covered as well.
        const int size = static_cast<int>(bits(random) % 20);
        for (int i = 0; i < size; ++i) {
            // Raws as the reader makes them: whole numbers within 32 bits are Int32.
            double rawNumber = finiteDouble();
            NumberValue raw = bits(random) % 2 == 0 ? int32(wholes(random)) : NumberValue::fromDouble(rawNumber);
            // A whole double such as 4.0 is copied as "4" and pasted as an Int32, so the expected
            // raw must become one too or the types would differ. The type is tested first because
            // rawNumber is unrelated to a raw drawn as Int32. The range is tested before the cast,
            // since converting a double outside it is undefined.
            if (raw.type() == NumberValue::Double && std::trunc(rawNumber) == rawNumber &&
                rawNumber >= std::numeric_limits<std::int32_t>::min() &&
                rawNumber <= std::numeric_limits<std::int32_t>::max())
                raw = int32(static_cast<std::int32_t>(rawNumber));
            table.push_back({raw, NumberValue::fromDouble(finiteDouble())});
        }
        const std::vector<Entry> back = pasted(copied(table));
        // Stops at the first table that differs and prints its copied text.
        ASSERT_TRUE(sameEntries(back, table)) << copied(table);
    }
}
