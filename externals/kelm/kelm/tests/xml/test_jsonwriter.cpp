/*
 * Pins down the text the JSON writer produces, character for character, and checks that the
 * readers take it back. Most tests hand a callable to a helper that runs it on a fresh writer over
 * a string and returns what was written, so each expectation starts from an empty writer. The
 * misuse and file tests build their own writers, because they look at state after a failure or at
 * another kind of output. Layout follows from the indent width, and the quoting of keys and texts
 * from two switches set before anything is written.
 */
#include "xml/kelm_jsonwriter.h"

#include "xml/kelm_jsonvalue.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

using kelm::JsonWriter;

namespace {

// An object with a scalar, an array of scalars and an object inside it.
void writeSample(kelm::JsonWriterBase& writer)
{
    writer.beginObject();
    writer.putKey("a");
    writer.putInteger(std::int32_t{1});
    // The overload with a name writes the key itself, so no putKey comes before it. The object
    // below is an array element and is opened without one.
    writer.beginArray("b");
    writer.putInteger(std::int32_t{1});
    writer.putInteger(std::uint32_t{2});
    writer.beginObject();
    writer.putKey("c");
    writer.putBool(true);
    writer.endObject();
    writer.endArray();
    writer.endObject();
}

// The string is declared before the writer, which appends to it, so it outlives the writer. With
// the default indent of 0 the text stays on one line.
template <class Action>
std::string writtenBy(Action action, std::int32_t indent = 0)
{
    std::string out;
    JsonWriter<std::string> writer(out, indent);
    action(writer);
    return out;
}

} // namespace

TEST(JsonWriter, Layouts)
{
    // With an indent, scalars of an array stay on the line of the bracket, while a nested object
    // and the closing bracket get lines of their own, and a newline follows the outermost close.
    // With 0 there are no line breaks at all, but the blank after each colon stays.
    EXPECT_EQ(writtenBy(writeSample, 4),
              "{\n    \"a\": 1,\n    \"b\": [1,2,\n        {\n            \"c\": true\n        }\n    ]\n}\n");
    EXPECT_EQ(writtenBy(writeSample, 0), R"({"a": 1,"b": [1,2,{"c": true}]})");
    // Whatever the layout, the text reads back.
    kelm::JsonObject read;
    EXPECT_EQ(read.parse(writtenBy(writeSample, 4)).code, 0);
    // toJsonText puts no blank after a colon, so this compares the content that was read and not
    // the writer's layout.
    EXPECT_EQ(read.toJsonText(), R"({"a":1,"b":[1,2,{"c":true}]})");
}

TEST(JsonWriter, Numbers)
{
    // The finite texts fit a rounding to sixteen decimals with trailing zeros cut back to one
    // digit. The double nearest 1.1 is about 8.9e-17 too large, which rounds up to a last digit of
    // 1; the excess in 0.1 is about 5.6e-18 and vanishes, as does 1e-17 as a whole.
    struct Case
    {
        double value;
        const char* text;
    } cases[] = {
        {100, "100.0"},
        {-0.5, "-0.5"},
        {1, "1.0"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {1.1, "1.1000000000000001"},
        {1e20, "100000000000000000000.0"},
        {1e-17, "0.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::jsonWriterNumberText(c.value), c.text) << c.value;

    // Written whole, far beyond the 128 bytes of a fixed buffer.
    for (const double big : {1e300, -std::numeric_limits<double>::max()}) {
        const std::string text = kelm::jsonWriterNumberText(big);
        EXPECT_TRUE(text.ends_with(".0")) << text;
        // Doubles of this size are whole numbers, so no digits are lost behind the point and the
        // text must give back exactly the same value.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), big);
    }
    // The largest double has 309 digits before the point; with the minus sign and ".0" that makes
    // 1 + 309 + 2 = 312.
    EXPECT_EQ(kelm::jsonWriterNumberText(-std::numeric_limits<double>::max()).size(), 312u);
}

// A number given as its text is placed like any other value: separators and key lines as
// for putNumber, the text itself unchanged.
TEST(JsonWriter, NumberTextIsWrittenAsItStands)
{
    const auto write = [](auto& w) {
        w.beginObject();
        w.putKey("w");
        // Unlike putNumber, which would write 800.0, this adds no decimals, and the zeros of
        // 0.500000 below are not trimmed either.
        w.putNumberText("800");
        w.beginArray("a");
        w.putNumberText("0.500000");
        w.putNumberText("-2");
        w.endArray();
        w.endObject();
    };
    EXPECT_EQ(writtenBy(write, 0), R"({"w": 800,"a": [0.500000,-2]})");
    EXPECT_EQ(writtenBy(write, 2), "{\n  \"w\": 800,\n  \"a\": [0.500000,-2\n  ]\n}\n");
}

TEST(JsonWriter, EscapesStrings)
{
    EXPECT_EQ(writtenBy([](auto& w) { w.putString("a\tb\"c\\d\n\r"); }), R"("a\tb\"c\\d\n\r")");
    EXPECT_EQ(kelm::escapeJsonText(std::string("\x01\x1F\x7F\xC3\xA9", 5)), "\\u0001\\u001F\x7F\xC3\xA9");
    // The explicit length keeps the zero byte in the string; built from the pointer alone it would
    // end after "a".
    EXPECT_EQ(kelm::escapeJsonText(std::string("a\0b", 3)), "a\\u0000b");
    // Every reader here reads the writer's escapes back.
    const std::string text = writtenBy([](auto& w) {
        w.beginArray();
        w.putString(std::string("\x01\t\x1F\"", 4));
        w.endArray();
    });
    kelm::JsonValue read;
    ASSERT_EQ(read.parse(text).code, 0) << text;
    EXPECT_EQ(read.asArray().at(0).asString(), std::string("\x01\t\x1F\"", 4));
}

TEST(JsonWriter, KeysAndTheRelaxedDialect)
{
    // Bare keys are on in both runs, so the difference between the two results comes from the
    // relaxed switch alone.
    const auto keysOf = [](bool relaxed) {
        return writtenBy([relaxed](auto& w) {
            w.setBareKeys(true);
            w.setRelaxed(relaxed);
            w.beginObject();
            for (const char* key : {"a b", "a_1", "a.b-c", "true", "1a", ""}) {
                w.putKey(key);
                w.putString(key);
            }
            w.endObject();
        });
    };
    // Without the relaxed dialect a_1 is the one key here that loses its quotes, and values keep
    // theirs. The relaxed dialect also bares a.b-c and applies the same choice to values; a blank,
    // a keyword, a leading digit or an empty text still forces quotes.
    EXPECT_EQ(keysOf(false), R"({"a b": "a b",a_1: "a_1","a.b-c": "a.b-c","true": "true","1a": "1a","": ""})");
    EXPECT_EQ(keysOf(true), R"({"a b": "a b",a_1: a_1,a.b-c: a.b-c,"true": "true","1a": "1a","": ""})");
}

TEST(JsonWriter, RelaxedTextWithIndentationReadsBack)
{
    const std::string text = writtenBy(
        [](auto& w) {
            w.setBareKeys(true);
            w.setRelaxed(true);
            w.beginObject();
            w.putKey("name");
            w.putString("gauge_1");
            w.beginArray("values");
            w.putNumber(1.5);
            w.putNumber(2);
            w.putString("x y");
            w.beginObject();
            w.putKey("null");
            w.putString("null");
            w.endObject();
            w.endArray();
            w.endObject();
        },
        4);
    // Relaxed text with an indent has no commas: members are parted by their line breaks and array
    // scalars by a blank. With an indent of 0 the relaxed text of the test above keeps its commas.
    EXPECT_EQ(text, "{\n    name: gauge_1\n    values: [1.5 2.0 \"x y\"\n        {\n            \"null\": \"null\"\n"
                    "        }\n    ]\n}\n");
    kelm::JsonObject read;
    ASSERT_EQ(read.parse(text).code, 0);
    EXPECT_EQ(read.toJsonText(), R"({"name":"gauge_1","values":[1.5,2,"x y",{"null":"null"}]})");
}

TEST(JsonWriter, Misuse)
{
    std::string out;
    JsonWriter<std::string> writer(out, 4);
    try {
        // Nothing is open yet, so closing must throw. The same writer is used on afterwards to
        // show that a refused call leaves it usable.
        writer.endArray();
        FAIL() << "nothing thrown";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "JsonWriter: endArray()/endObject() called too many times");
    }
    try {
        writer.putKey("a");
        FAIL() << "nothing thrown";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "JsonWriter::putKey depth == 0");
    }
    // Both refused calls must throw before they write anything.
    EXPECT_EQ(out, "");

    // Fills the nesting to its limit, so that the next begin call is the first one refused.
    for (std::size_t level = 0; level < JsonWriter<std::string>::MaxDepth; ++level)
        writer.beginArray();
    const std::string before = out;
    try {
        writer.beginArray();
        FAIL() << "nothing thrown";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid bitset position");
    }
    EXPECT_THROW(writer.beginObject("k"), std::out_of_range);
    // The refused beginObject must not leave its key "k" behind, and the depth below must not
    // count the refused calls.
    EXPECT_EQ(out, before);
    EXPECT_EQ(writer.depth(), 255u);
}

TEST(JsonWriter, WritesToAFile)
{
    const testsupport::TempDir dir;
    const kelm::String path = kelm::String::fromUtf8((dir / "ui.json").string());
    {
        // The inner block ends the writer first and the file after it, so the file is closed
        // before it is read back.
        kelm::FileHandle file(path, kelm::FileHandle::Create);
        JsonWriter<kelm::FileHandle> writer(file, 4);
        writeSample(writer);
    }
    // Binary mode keeps line ends untranslated, so the comparison sees the bytes as written.
    std::ifstream in(dir / "ui.json", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, writtenBy(writeSample, 4));
}

// Whatever the options, the written texts and keys read back as the same texts with the
// relaxed reader: a word the reader takes for a keyword or a number is quoted.
TEST(JsonWriter, BareWordsReadBackAsTheSameTexts)
{
    const char* const words[] = {"true", "false", "null", "1a", "9", "_x", "a.b-c", "a b", ""};
    for (const bool relaxed : {false, true}) {
        for (const std::int32_t indent : {0, 4}) {
            const std::string text = writtenBy(
                [relaxed, &words](auto& w) {
                    w.setBareKeys(true);
                    w.setRelaxed(relaxed);
                    w.beginObject();
                    for (const char* word : words) {
                        w.putKey(word);
                        w.putString(word);
                    }
                    w.endObject();
                },
                indent);
            kelm::JsonObject read;
            ASSERT_EQ(read.parse(text).code, 0) << text;
            // The count is asserted first, since the loop below indexes members() by the position
            // of each word.
            ASSERT_EQ(read.size(), std::size(words)) << text;
            for (std::size_t i = 0; i < std::size(words); ++i) {
                EXPECT_EQ(read.members()[i].first, words[i]) << text;
                EXPECT_EQ(read.members()[i].second.asString(), words[i]) << text;
            }
        }
    }
}
