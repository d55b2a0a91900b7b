// Delimited fields of the receive page's copy: the separator only between fields, quoting
// exactly for the separator and double quotes, inner quotes doubled.
#include "receive/can_delimitedfield.h"

#include <gtest/gtest.h>

using kelm::String;

TEST(CanDelimitedField, QuotesOnlyFieldsHoldingTheSeparatorOrAQuote)
{
    String line;
    appendDelimitedField(line, String(L"a"), L'\t');
    EXPECT_EQ(L"a", line.toStdWString());
    appendDelimitedField(line, String(L"b\tc"), L'\t');
    EXPECT_EQ(L"a\t\"b\tc\"", line.toStdWString());
    appendDelimitedField(line, String(L"say \"hi\""), L'\t');
    EXPECT_EQ(L"a\t\"b\tc\"\t\"say \"\"hi\"\"\"", line.toStdWString());
    appendDelimitedField(line, String(L"two\nlines"), L'\t');
    EXPECT_EQ(L"a\t\"b\tc\"\t\"say \"\"hi\"\"\"\ttwo\nlines", line.toStdWString());

    // Another separator: a tab is then plain text, a comma is quoted.
    String csv;
    appendDelimitedField(csv, String(L"x\ty"), L',');
    appendDelimitedField(csv, String(L"1,5"), L',');
    EXPECT_EQ(L"x\ty,\"1,5\"", csv.toStdWString());

    // A lone quote, and an empty field after a field.
    String quote;
    appendDelimitedField(quote, String(L"\""), L'\t');
    appendDelimitedField(quote, String(), L'\t');
    EXPECT_EQ(L"\"\"\"\"\t", quote.toStdWString());
}
