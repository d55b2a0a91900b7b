/*
 * Checks the archive class by saving values to in-memory streams or lists, comparing the stored
 * form, and loading it back through a second archive. Three subclasses stand between the tests and
 * the base: one supplies a stream for encoded strings, one swaps strings for list entries and logs
 * structure calls, and one only tallies reads and writes. Most binary cases compare exact bytes or
 * a round trip, while the text cases queue strings before loading and inspect them after saving.
 * Damaged or truncated input must end in an exception, with begin and end calls still paired.
 */
#include "data/kelm_archive.h"
#include "text/kelm_stringconvert.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

using kelm::Archive;
using kelm::String;
using testsupport::thrownMessage;

namespace {

constexpr int BinarySave = Archive::Save | 8;
constexpr int BinaryLoad = Archive::Load | 8;

// Takes ints so that values above 127, such as 0xE9, can be listed without a narrowing error where
// char is signed; the cast keeps the low eight bits.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (const int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// A binary archive with encoded strings over a stream it owns.
class EncodedArchive : public Archive
{
public:
    EncodedArchive(int mode, const std::string& content) : Archive(mode, 1)
    {
        // The base is constructed before the stream exists, so the stream is attached in the body.
        // Its raw pointer is taken first because the unique_ptr is empty once it has been moved
        // from.
        auto stream = std::make_unique<std::stringstream>(content);
        m_stream = stream.get();
        attachOwnedStream(std::move(stream), m_stream, m_stream);
    }
    std::string content() const { return m_stream->str(); }
    std::stringstream& stream() { return *m_stream; }

private:
    // Does not own the stream; ownership passes to the base in the constructor, so the pointer
    // must not be used after the archive is gone.
    std::stringstream* m_stream = nullptr;
};

// A text archive whose strings go to and come from a list, with its structure calls counted.
class RecordingArchive : public Archive
{
public:
    explicit RecordingArchive(int mode) : Archive(mode | Archive::Text, 0) {}

    // Loading takes from the front and saving appends at the back, so entries stand in transfer
    // order. A test must queue at least as many texts as it loads, since front() on an empty deque
    // is undefined.
    std::deque<String> texts;
    std::vector<std::string> calls;
    int elementsPresent = 0;   // how many beginElement calls answer true

    void read(String& text) override
    {
        text = texts.front();
        texts.pop_front();
    }
    // Overriding one overload hides the base's others by name, so the using declarations below
    // bring them back; without them write('A') could not reach the character overload.
    void write(const String& text) override { texts.push_back(text); }
    using Archive::read;
    using Archive::write;

    // Logs the call and leaves the formatting to the base, whose text then arrives in texts
    // through the string overload. An entry in calls therefore shows that the typed operation was
    // used.
    void write(double value) override
    {
        calls.push_back("typed double");
        Archive::write(value);
    }

    // Logs the attempt whatever the answer, and ignores the element name. With elementsPresent at
    // 2, the first two calls answer true and the third false, yet three "begin" entries are
    // logged.
    bool beginElement(const wchar_t*) override
    {
        calls.push_back("begin");
        if (elementsPresent == 0)
            return false;
        --elementsPresent;
        return true;
    }
    void endElement() override { calls.push_back("end"); }
};

// A structured archive recording attribute calls; attributes exist only when saving.
class StructuredRecording : public RecordingArchive
{
public:
    using RecordingArchive::RecordingArchive;
    bool hasStructure() override { return true; }
    // Because the answer is false when loading, a container being loaded finds no "length" and has
    // to go on until beginElement answers false.
    bool beginAttribute(const wchar_t* name) override
    {
        calls.push_back("attribute " + String(name).toUtf8());
        return !isLoading();
    }
    void endAttribute() override { calls.push_back("end attribute"); }
};

// Stores the value twice, first through write and then through serialize, so both routes can be
// compared byte for byte and read back in the same order. The size argument is the stored width of
// one copy: for a short it is 2 and the stream must hold 4 bytes.
template <class T>
void expectBinaryRoundTrip(T value, std::size_t size)
{
    SCOPED_TRACE(typeid(T).name());
    std::ostringstream out;
    {
        Archive archive(out, BinarySave);
        archive.write(value);
        // serialize works in both directions and takes a modifiable reference, so it is given a
        // copy.
        T helperValue = value;
        archive.serialize(helperValue);
    }
    // An assertion rather than an expectation, because splitting the output into halves makes
    // sense only when the total is right.
    ASSERT_EQ(out.str().size(), 2 * size);
    EXPECT_EQ(out.str().substr(0, size), out.str().substr(size));
    std::istringstream in(out.str());
    Archive archive(in, BinaryLoad);
    T back{};
    archive.read(back);
    EXPECT_EQ(back, value);
    T helperBack{};
    archive.serialize(helperBack);
    EXPECT_EQ(helperBack, value);
}

} // namespace

TEST(ArchiveBinary, EveryScalarTravelsWithItsWidth)
{
    expectBinaryRoundTrip(true, 1);
    expectBinaryRoundTrip('x', 1);
    expectBinaryRoundTrip(static_cast<signed char>(-5), 1);
    expectBinaryRoundTrip(static_cast<unsigned char>(250), 1);
    expectBinaryRoundTrip(static_cast<short>(-12345), 2);
    expectBinaryRoundTrip(static_cast<unsigned short>(54321), 2);
    expectBinaryRoundTrip(-123456789, 4);
    expectBinaryRoundTrip(4000000000U, 4);
    expectBinaryRoundTrip(std::int32_t{-7}, 4);
    expectBinaryRoundTrip(std::uint32_t{0xFFFFFFFF}, 4);
    expectBinaryRoundTrip(std::int64_t{-0x123456789ABCDEF}, 8);
    expectBinaryRoundTrip(std::uint64_t{0xFEDCBA9876543210}, 8);
    expectBinaryRoundTrip(-0x123456789ABLL, 8);
    expectBinaryRoundTrip(0xFEDCBA98765ULL, 8);
    // The last argument is the width in the stream, not sizeof: long is expected to take 8 bytes
    // even on platforms where it has 4, and long double 8 where it has more. The value 0.5 is
    // exact in a double, so it survives that narrowing.
    expectBinaryRoundTrip(-5L, 8);
    expectBinaryRoundTrip(5UL, 8);
    expectBinaryRoundTrip(1.5F, 4);
    expectBinaryRoundTrip(-2.25e300, 8);
    expectBinaryRoundTrip(0.5L, 8);
}

TEST(ArchiveBinary, KnownBytes)
{
    std::ostringstream out;
    Archive archive(out, BinarySave);
    archive.write(std::int32_t{0x01020304});
    archive.write(String(L"AB"));
    archive.setWideStrings(false);
    archive.write(String(L"\u00e9"));
    // Integers are little-endian, so 0x01020304 gives 4, 3, 2, 1. A string is a four-byte count, a
    // flag byte, then its characters: flag 1 with two bytes per unit for "AB", flag 0 with one
    // byte for the accented letter.
    EXPECT_EQ(out.str(), bytes({4, 3, 2, 1, 2, 0, 0, 0, 1, 'A', 0, 'B', 0, 1, 0, 0, 0, 0, 0xE9}));
}

TEST(ArchiveBinary, StringsRoundTripWithBothWideFlags)
{
    std::wstring longText;
    for (int i = 0; i < 100000; ++i)
        longText.push_back(i % 7 == 0 ? L'\u00e9' : static_cast<wchar_t>(L'a' + i % 26));
    // Each character here fits in one byte, so these texts survive with wide strings off. The euro
    // sign, the emoji and the Chinese character do not fit and are added for the wide pass alone.
    const std::vector<String> narrowable = {String(), String(longText), String(L"x")};
    for (const bool wide : {true, false}) {
        std::vector<String> texts = narrowable;
        if (wide)
            texts.push_back(String(L"\u20ac \U0001F600 \u4e2d"));
        std::ostringstream out;
        Archive writer(out, BinarySave);
        writer.setWideStrings(wide);
        for (const String& text : texts)
            writer.write(text);
        std::istringstream in(out.str());
        // The reader is not told which wide setting was used; it has to follow the flag stored
        // with each string.
        Archive reader(in, BinaryLoad);
        for (const String& text : texts) {
            // Starting from other text shows that reading an empty string clears the target
            // instead of leaving it alone.
            String back = L"stale";
            reader.read(back);
            EXPECT_EQ(back, text) << "wide " << wide << " length " << text.length();
        }
        // Reaching the end exactly shows that the reader consumed as many bytes as the writer
        // produced.
        EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
    }
}

TEST(ArchiveBinary, SupplementaryCharacterCountsTwoUnits)
{
    std::ostringstream out;
    Archive archive(out, BinarySave);
    archive.write(String(L"\U0001F600"));
    // U+1F600 becomes the surrogate pair D83D DE00, stored low byte first. The count is 2 even
    // where wchar_t holds the character in a single element.
    EXPECT_EQ(out.str(), bytes({2, 0, 0, 0, 1, 0x3D, 0xD8, 0x00, 0xDE}));
}

TEST(ArchiveBinary, EncodedStringsRoundTrip)
{
    EncodedArchive writer(BinarySave, {});
    writer.setCodePage(65001);
    writer.write(String(L"gr\u00fc\u00df"));
    writer.write(String());
    // The four plain bytes are the count: g and r take one byte each, the two non-ASCII letters
    // two each, and the terminator one, which makes 7.
    EXPECT_EQ(writer.content().substr(0, 4), bytes({7, 0, 0, 0}));   // UTF-8 bytes and a NUL
    EncodedArchive reader(BinaryLoad, writer.content());
    reader.setCodePage(65001);
    String back, empty = L"stale";
    reader.read(back);
    reader.read(empty);
    EXPECT_EQ(back, String(L"gr\u00fc\u00df"));
    EXPECT_TRUE(empty.empty());
}

// A damaged count is refused before anything is allocated; the largest allowed count is read
// until the data runs out.
TEST(ArchiveBinary, StringCountsAreCapped)
{
    // The count is little-endian, so these bytes are 0x08000001, one more than the largest
    // accepted value, 2 to the power 27.
    const std::string tooLarge = bytes({0x01, 0, 0, 0x08}) + "abc";   // 134,217,729
    const std::string largest = bytes({0x00, 0, 0, 0x08}) + "abc";    // 134,217,728
    for (const bool encoded : {true, false}) {
        SCOPED_TRACE(encoded ? "encoded" : "plain");
        // Encoded strings have no flag byte after the count, so it is inserted for the plain
        // layout alone.
        const std::string flag = encoded ? "" : bytes({1});
        {
            EncodedArchive encodedArchive(BinaryLoad, tooLarge.substr(0, 4) + flag + "abc");
            std::istringstream in(tooLarge.substr(0, 4) + flag + "abc");
            Archive plainArchive(in, BinaryLoad);
            Archive& archive = encoded ? static_cast<Archive&>(encodedArchive) : plainArchive;
            String text;
            EXPECT_EQ(thrownMessage([&] { archive.read(text); }), String(L"Archive appears to be corrupted"));
            std::istream& stream = encoded ? static_cast<std::istream&>(encodedArchive.stream()) : in;
            // Position 4 shows that the refusal came straight after the count, before the flag
            // byte or any character was read. It also shows the stream had not failed, as tellg
            // would then return -1.
            EXPECT_EQ(stream.tellg(), std::streampos(4));
        }
        {
            EncodedArchive encodedArchive(BinaryLoad, largest.substr(0, 4) + flag + "abc");
            std::istringstream in(largest.substr(0, 4) + flag + "abc");
            Archive plainArchive(in, BinaryLoad);
            Archive& archive = encoded ? static_cast<Archive&>(encodedArchive) : plainArchive;
            String text;
            EXPECT_THROW(archive.read(text), kelm::ArchiveReadFailException);
        }
    }
}

TEST(ArchiveBinary, InputEndingInsideACountFails)
{
    // Two of the count's four bytes are present; below, an int gets three of its four. A partly
    // read number must raise an error and not pass as a value.
    std::istringstream in(bytes({5, 0}));
    Archive archive(in, BinaryLoad);
    String text;
    EXPECT_EQ(thrownMessage([&] { archive.read(text); }), String(L"Unexpected end of file or read failure"));
    std::istringstream in2(bytes({5, 0, 0}));
    Archive archive2(in2, BinaryLoad);
    int value = 0;
    EXPECT_THROW(archive2.read(value), kelm::ArchiveReadFailException);
}

TEST(ArchiveBinary, MissingStreamsAreReported)
{
    std::istringstream in;
    Archive reader(in, BinaryLoad);
    EXPECT_EQ(thrownMessage([&] { reader.write(1); }), String(L"Attempted to get invalid output stream"));
    std::ostringstream out;
    Archive writer(out, BinarySave);
    int value = 0;
    EXPECT_EQ(thrownMessage([&] { writer.read(value); }), String(L"Attempted to get invalid input stream"));
}

TEST(ArchiveBinary, ContainersRoundTrip)
{
    std::vector<String> names = {L"one", L"", L"three"};
    std::vector<std::int32_t> numbers = {1, -2, 3};
    std::map<std::int32_t, String> table = {{1, L"a"}, {7, L"b"}};
    std::ostringstream out;
    {
        Archive archive(out, BinarySave);
        archive.serializeSequence(names);
        archive.serializeSequence(numbers);
        archive.serializeMap(table);
    }
    std::istringstream in(out.str());
    Archive archive(in, BinaryLoad);
    // The old entries here and in the map must be gone after loading; merging would leave "stale"
    // or key 9 behind and fail the comparison.
    std::vector<String> namesBack = {L"stale"};
    std::vector<std::int32_t> numbersBack;
    std::map<std::int32_t, String> tableBack = {{9, L"stale"}};
    archive.serializeSequence(namesBack);
    archive.serializeSequence(numbersBack);
    archive.serializeMap(tableBack);
    EXPECT_EQ(namesBack, names);
    EXPECT_EQ(numbersBack, numbers);
    EXPECT_EQ(tableBack, table);
}

// A count of four thousand million entries must end at the data's end, not in an allocation.
TEST(ArchiveBinary, HostileContainerCountEndsAtStreamEnd)
{
    // After the count, the eight remaining bytes form one complete 64-bit element, so the failure
    // comes at the second. The map data below holds a key but no value, so it ends in the middle
    // of its first entry.
    std::istringstream in(bytes({0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0, 0}));
    Archive archive(in, BinaryLoad);
    std::vector<std::int64_t> values;
    EXPECT_THROW(archive.serializeSequence(values), kelm::ArchiveReadFailException);
    // The capacity bound shows that the claimed count was not used as a reservation size.
    EXPECT_LE(values.capacity(), std::size_t{Archive::MaxReserve});

    std::istringstream mapIn(bytes({0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}));
    Archive mapArchive(mapIn, BinaryLoad);
    std::map<std::int32_t, std::int32_t> table;
    EXPECT_THROW(mapArchive.serializeMap(table), kelm::ArchiveReadFailException);
}

// In a binary archive the transfer helpers for named children, attributes and character data
// return false and leave the value alone, although the presence queries answer true. The stream
// position of 0 confirms that no byte was consumed.
TEST(ArchiveBinary, StructureCallsTransferNothing)
{
    std::istringstream in(bytes({1, 0, 0, 0}));
    Archive archive(in, BinaryLoad);
    int value = 42;
    String text = L"kept";
    EXPECT_FALSE(archive.hasStructure());
    EXPECT_FALSE(archive.serializeChild(L"child", value));
    EXPECT_FALSE(archive.serializeAttribute(L"attr", value));
    EXPECT_FALSE(archive.serializeCData(L"data", text));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(text, String(L"kept"));
    EXPECT_TRUE(archive.hasElement(L"child"));
    EXPECT_TRUE(archive.hasAttribute(L"attr"));
    EXPECT_FALSE(archive.createMemento());
    EXPECT_EQ(in.tellg(), std::streampos(0));
}

TEST(ArchiveBinary, WarningReachesTheSignal)
{
    std::ostringstream out;
    Archive archive(out, BinarySave);
    String heard;
    struct Receiver : kelm::GuardedObject
    {
        String* target = nullptr;
        void onWarning(const String& text) { *target = text; }
    } receiver;
    // Must be set before the warning is raised, because onWarning writes through it.
    receiver.target = &heard;
    archive.warningSignal().connect(&receiver, &Receiver::onWarning);
    archive.warning(L"careful");
    EXPECT_EQ(heard, String(L"careful"));
}

TEST(ArchiveText, HelperLoadsDoubleAndBoolText)
{
    struct Case
    {
        const wchar_t* text;
        // Text after the number is ignored, as in "1.5kg", leading blanks are skipped, and empty
        // text gives 0. Infinity is accepted in any of the letter cases listed.
        double want;
    } cases[] = {
        {L"1.5kg", 1.5}, {L"", 0.0}, {L"  -2.5", -2.5}, {L"INF", INFINITY}, {L"+Inf", INFINITY}, {L"-inf", -INFINITY},
    };
    for (const auto& c : cases) {
        RecordingArchive archive(Archive::Load);
        archive.texts.push_back(c.text);
        // A start value of 7 differs from each expected result, so the empty text has to store its
        // 0 to pass.
        double value = 7;
        archive.serialize(value);
        EXPECT_EQ(value, c.want) << c.text;
    }
    RecordingArchive nanArchive(Archive::Load);
    nanArchive.texts.push_back(L"NaN");
    double nan = 0;
    nanArchive.serialize(nan);
    // NaN compares unequal even to itself, so it cannot join the table above.
    EXPECT_TRUE(std::isnan(nan));

    RecordingArchive bad(Archive::Load);
    bad.texts.push_back(L"abc");
    double unchanged = 3;
    EXPECT_EQ(thrownMessage([&] { bad.serialize(unchanged); }), String(L"Converting: \"abc\" to type: double"));

    RecordingArchive bools(Archive::Load);
    bools.texts = {L" Yes ", L"2", L"0", L"maybe"};
    bool flag = false;
    bools.serialize(flag);
    EXPECT_TRUE(flag);
    // Cleared so that the next true can come only from loading "2", which shows that a nonzero
    // number counts as true.
    flag = false;
    bools.serialize(flag);
    EXPECT_TRUE(flag);
    bools.serialize(flag);
    EXPECT_FALSE(flag);
    EXPECT_THROW(bools.serialize(flag), kelm::BadStringConversion);
}

TEST(ArchiveText, HelperSavesShortestFixedText)
{
    RecordingArchive archive(Archive::Save);
    for (double value : {2.5, 3.0, 100.0, 0.1, 1.0e-15, -1.0e-15, 123456.125, 1.25e-10})
        archive.serialize(value);
    bool yes = true, no = false;
    archive.serialize(yes);
    archive.serialize(no);
    // Fixed notation without trailing zeros: 1.25e-10 is written out in full, while 1.0e-15 is too
    // small for the digits kept and becomes 0, its negative keeping the sign as -0.
    const std::deque<String> want = {L"2.5", L"3", L"100", L"0.1", L"0", L"-0", L"123456.125", L"0.000000000125", L"1", L"0"};
    EXPECT_EQ(archive.texts, want);
    EXPECT_TRUE(archive.calls.empty());   // not a typed archive: the helper made the text
}

TEST(ArchiveText, TypedArchiveFormatsItself)
{
    RecordingArchive archive(Archive::Save | Archive::Typed);
    double value = 2.5;
    archive.serialize(value);
    // With the Typed flag, serialize hands the double to the archive's own write. Without it, as
    // in the test before, the helper builds the text and this log stays empty.
    EXPECT_EQ(archive.calls, std::vector<std::string>{"typed double"});
    // The scalar operation's own text is the default stream form.
    EXPECT_EQ(archive.texts, std::deque<String>{L"2.5"});
}

TEST(ArchiveText, ScalarTextForms)
{
    RecordingArchive writer(Archive::Save);
    writer.write('A');
    writer.write(static_cast<unsigned char>(200));
    writer.write(1.0e10F);
    writer.write(-3);
    writer.write(std::uint64_t{18446744073709551615ULL});
    // A char is stored as a character but an unsigned char as a number. The float uses exponent
    // form, unlike the fixed text that serialize makes for doubles.
    const std::deque<String> want = {L"A", L"200", L"1e+10", L"-3", L"18446744073709551615"};
    EXPECT_EQ(writer.texts, want);

    RecordingArchive reader(Archive::Load);
    // Both 0x and $ introduce hexadecimal, so "$1F" is 31, and empty text gives 0. The last
    // entry's magnitude is one above the largest long long, so converting the digits first and
    // negating afterwards would overflow.
    reader.texts = {L"A", L"4294967295", L"0x10", L"", L"$1F", L"-9223372036854775808"};
    char ch = 0;
    std::uint32_t large = 0;
    int hex = 0, empty = 5, dollar = 0;
    long long lowest = 0;
    reader.read(ch);
    reader.read(large);
    reader.read(hex);
    reader.read(empty);
    reader.read(dollar);
    reader.read(lowest);
    EXPECT_EQ(ch, 'A');
    EXPECT_EQ(large, 4294967295U);
    EXPECT_EQ(hex, 16);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(dollar, 31);
    EXPECT_EQ(lowest, std::numeric_limits<long long>::min());
}

// A text-mode stream archive keeps the binary string layout and puts each value's text in it.
TEST(ArchiveText, StreamArchiveInTextMode)
{
    std::ostringstream out;
    {
        Archive archive(out, Archive::Save | Archive::Text);
        int number = 0x10;
        double real = 2.5;
        archive.serialize(number);
        archive.serialize(real);
    }
    // 0x10 is the number 16, stored as a two-character string: count 2, wide flag 1, then '1' and
    // '6' with a zero byte each. "2.5" follows with count 3.
    EXPECT_EQ(out.str(), bytes({2, 0, 0, 0, 1, '1', 0, '6', 0, 3, 0, 0, 0, 1, '2', 0, '.', 0, '5', 0}));
    std::istringstream in(out.str());
    Archive archive(in, Archive::Load | Archive::Text);
    int number = 0;
    double real = 0;
    archive.serialize(number);
    archive.serialize(real);
    EXPECT_EQ(number, 16);
    EXPECT_EQ(real, 2.5);
}

TEST(ArchiveElements, ChildCursorKeepsCallsPaired)
{
    RecordingArchive archive(Archive::Load);
    archive.elementsPresent = 2;
    {
        kelm::ArchiveChildElementCursor cursor(L"item", archive);
        EXPECT_TRUE(cursor.nextChildElement());
        EXPECT_TRUE(cursor.nextChildElement());
        EXPECT_FALSE(cursor.nextChildElement());
        EXPECT_EQ(cursor.count(), 2);
    }
    // The failed third begin also gets its end, and each end comes before the next begin. The
    // cursor's count stays at 2 because it covers found children only.
    const std::vector<std::string> want = {"begin", "end", "begin", "end", "begin", "end"};
    EXPECT_EQ(archive.calls, want);

    RecordingArchive early(Archive::Load);
    early.elementsPresent = 1;
    {
        kelm::ArchiveChildElementCursor cursor(L"item", early);
        EXPECT_TRUE(cursor.nextChildElement());
    }
    // Leaving the scope with a child still open must close it, so a loop over children may stop
    // early. The log is compared after the scope for that reason.
    EXPECT_EQ(early.calls, (std::vector<std::string>{"begin", "end"}));
}

TEST(ArchiveElements, MissingChildLeavesValueAndStillEnds)
{
    RecordingArchive archive(Archive::Load);
    int value = 9;
    EXPECT_FALSE(archive.serializeChild(L"gone", value));
    EXPECT_EQ(value, 9);
    EXPECT_EQ(archive.calls, (std::vector<std::string>{"begin", "end"}));

    RecordingArchive present(Archive::Load);
    present.elementsPresent = 1;
    present.texts = {L"maybe"};
    bool flag = false;
    // The conversion throws while the element is open; the end call must still happen, or the
    // archive would stay inside the child.
    EXPECT_THROW(present.serializeChild(L"flag", flag), kelm::BadStringConversion);
    EXPECT_EQ(present.calls, (std::vector<std::string>{"begin", "end"}));
}

TEST(ArchiveElements, StructuredContainerRule)
{
    StructuredRecording empty(Archive::Save);
    std::vector<std::int32_t> none;
    empty.serializeSequence(none);
    // An empty sequence leaves no trace at all, not even a length of 0.
    EXPECT_TRUE(empty.calls.empty());
    EXPECT_TRUE(empty.texts.empty());

    StructuredRecording saving(Archive::Save);
    // Needed for saving too, since beginElement answers false once this reaches 0. It has to match
    // the number of items.
    saving.elementsPresent = 2;
    std::vector<std::int32_t> two = {7, 8};
    saving.serializeSequence(two);
    const std::vector<std::string> wantCalls = {"attribute length", "end attribute", "begin", "end", "begin", "end"};
    EXPECT_EQ(saving.calls, wantCalls);
    EXPECT_EQ(saving.texts, (std::deque<String>{L"2", L"7", L"8"}));

    // A layout without "length" keeps only the items.
    StructuredRecording unmeasured(Archive::Save);
    unmeasured.elementsPresent = 2;
    unmeasured.serializeSequence(two, Archive::ContainerLength::Omitted);
    EXPECT_EQ(unmeasured.calls, (std::vector<std::string>{"begin", "end", "begin", "end"}));
    EXPECT_EQ(unmeasured.texts, (std::deque<String>{L"7", L"8"}));

    // Without "length" every item is read; an entry that fails to load is removed again.
    StructuredRecording loading(Archive::Load);
    loading.elementsPresent = 3;
    loading.texts = {L"1", L"abc", L"3"};
    std::vector<std::int32_t> items = {99};
    EXPECT_THROW(loading.serializeSequence(items), kelm::BadStringConversion);
    // The old 99 is gone, 1 was loaded, and the slot for "abc" was taken out again when its
    // conversion threw. The third text is not reached.
    EXPECT_EQ(items, std::vector<std::int32_t>{1});
    const auto count = [&](const char* name) { return std::count(loading.calls.begin(), loading.calls.end(), name); };
    EXPECT_EQ(count("begin"), count("end"));
}

namespace {

// Records which way each transfer goes, whatever path the helper takes: raw bytes, the typed
// operations or the value's text.
class DirectionArchive : public Archive
{
public:
    // No stream is attached; the overrides below take the transfers themselves.
    explicit DirectionArchive(int mode) : Archive(mode, 0) {}

    int reads = 0;
    int writes = 0;

    void readBytes(char* data, int count) override
    {
        ++reads;
        // Bytes of 1 make a valid true for a bool and, for the other types tested, a value
        // different from the start value: a 32-bit integer becomes 0x01010101.
        std::fill(data, data + count, static_cast<char>(1));
    }
    void writeBytes(const char*, int) override { ++writes; }
    void read(String& text) override
    {
        ++reads;
        text = L"1";
    }
    void write(const String&) override { ++writes; }
    // The typed overrides cover the four types the direction test uses. Another type would run the
    // base's overload and might not be counted as one typed transfer.
    void read(bool& value) override { typedRead(value); }
    void read(unsigned char& value) override { typedRead(value); }
    void read(unsigned int& value) override { typedRead(value); }
    void read(double& value) override { typedRead(value); }
    void write(bool) override { ++writes; }
    void write(unsigned char) override { ++writes; }
    void write(unsigned int) override { ++writes; }
    void write(double) override { ++writes; }
    using Archive::read;
    using Archive::write;

private:
    template <class T>
    void typedRead(T& value)
    {
        ++reads;
        value = T(1);
    }
};

// Runs one save and one load on separate archives. The start value must differ from what each
// loading path yields, so 1 or true would fail the last check even with correct loading.
template <class T>
void expectDirection(int mode, T start)
{
    SCOPED_TRACE(std::string(typeid(T).name()) + " mode " + std::to_string(mode));
    DirectionArchive saving(mode | Archive::Save);
    T kept = start;
    saving.serialize(kept);
    EXPECT_EQ(kept, start) << "saving changed the value";
    EXPECT_EQ(saving.reads, 0);
    // At least one, since the number of calls a path makes per value is not part of the rule.
    EXPECT_GE(saving.writes, 1);

    DirectionArchive loading(mode | Archive::Load);
    T loaded = start;
    loading.serialize(loaded);
    EXPECT_EQ(loading.writes, 0) << "loading wrote";
    EXPECT_GE(loading.reads, 1);
    EXPECT_NE(loaded, start) << "loading did not store what it read";
}

} // namespace

// The direction flag alone picks the read or the write, on every path.
TEST(ArchiveDirection, LoadingNeverWritesAndSavingNeverChangesTheValue)
{
    // The cast gives the list entries one common type, int, which a braced list in a range-based
    // for requires.
    for (const int mode : {8, static_cast<int>(Archive::Text), Archive::Text | Archive::Typed}) {
        expectDirection<std::uint32_t>(mode, 0xABCD0000u);
        expectDirection<bool>(mode, false);
        expectDirection<std::uint8_t>(mode, std::uint8_t{200});
        expectDirection<double>(mode, -7.25);
    }
}
