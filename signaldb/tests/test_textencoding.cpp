// The three Latin-1 and UTF-8 conversions, byte by byte, malformed input included.
#include "sdb_textencoding.h"

#include <gtest/gtest.h>

#include <string>

using namespace sdb::dbc;

namespace {

std::string readLatin1(const std::string& text)
{
    std::string out = "left over";
    latin1ToUtf8(text, out);
    return out;
}

std::string readUtf8(const std::string& text)
{
    std::string out = "left over";
    utf8ToLatin1(text, out);
    return out;
}

} // namespace

TEST(DbcTextEncoding, Latin1ReadAsUtf8)
{
    struct Case
    {
        std::string in;
        std::string want;
    } cases[] = {
        {"", ""},
        {"plain\r\t", "plain\r\t"},
        {"\xE9", "\xC3\xA9"},
        {"\x80\xBF\xC0\xFF", "\xC2\x80\xC2\xBF\xC3\x80\xC3\xBF"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readLatin1(c.in), c.want) << c.in;
}

TEST(DbcTextEncoding, Utf8ReadAsLatin1KeepsOnlyTwoByteSequences)
{
    struct Case
    {
        std::string in;
        std::string want;
    } cases[] = {
        {"", ""},
        {"ascii", "ascii"},
        {"\xC3\xA9", "\xE9"},
        {"\xC2\x80", "\x80"},
        // The byte after the lead is taken whatever it is, and the value cut to 8 bits.
        {"\xC3" "A", "\xC1"},
        {"\xDF\xBF", "\xFF"},
        // Longer sequences, stray continuation bytes and a lead at the end are dropped.
        {"x\xE2\x82\xACy", "xy"},
        {"\xF0\x9F\x98\x80", ""},
        {"\x80\xBF", ""},
        {"end\xC3", "end"},
        {"\xF8\xFF!", "!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readUtf8(c.in), c.want) << c.in;
}

TEST(DbcTextEncoding, Utf8WrittenAsLatin1)
{
    struct Case
    {
        std::string in;
        std::string want;
    } cases[] = {
        {"", ""},
        {"ascii\n", "ascii\n"},
        {"\xC3\xA4", "\xE4"},
        {"\xE2\x82\xAC", "_"},
        {"\xF0\x9F\x98\x80", "_"},
        // Continuation bytes are not checked: the sequence is taken by its lead byte.
        {"\xC3" "A", "\xC1"},
        {"\xE0\x83\xA9", "\xE9"},
        // Bytes that start no complete sequence are dropped.
        {"a\x80" "b", "ab"},
        {"a\xC3", "a"},
        {"\xE2\x82", ""},
        {"\xF8\xFF" "c", "c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8ToLatin1ForWriting(c.in), c.want) << c.in;
}

TEST(DbcTextEncoding, CompleteSequencesDecodeAloneAsInALine)
{
    const std::string texts[] = {"a\xC3", "\xE2\x82", "x\x80y", "\xC3\xA9\xE2\x82\xAC", "\xF0\x9F\x98"};
    for (const std::string& text : texts) {
        const std::string complete = completeUtf8Sequences(text);
        EXPECT_EQ(utf8ToLatin1ForWriting(complete), utf8ToLatin1ForWriting(text)) << text;
        // Followed by a quote, the quote survives the conversion of the whole line.
        EXPECT_EQ(utf8ToLatin1ForWriting(complete + "\";"), utf8ToLatin1ForWriting(text) + "\";") << text;
    }
    EXPECT_EQ(completeUtf8Sequences("\xC3\xA9\xE2\x82\xAC"), "\xC3\xA9\xE2\x82\xAC");
}
